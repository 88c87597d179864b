// A CAN master on the simulated bus for the device and object-server tests:
// one node cycle (receive dispatch, node passes, output flush) per simulated
// millisecond, a fresh battery-backed area with its error history, and a
// recording node on the bus; IoBusTest adds simulated devices and the steps
// that bring an I/O node up.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/main_window.h"
#include "core/process_image.h"
#include "interpreter/output_flush.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "sim/canopen_slave.h"
#include "support/sim_wait.h"
#include "support/sim_can_bus_setup.h"

namespace bustest {

inline int& Teiler10ms() {
    static int teiler = 10;
    return teiler;
}

inline void Takt() {
    CanEmpfangBearbeiten();
    CanZyklusAntriebsknoten();
    CanZyklusIoKnoten();
    AusgaengeAnModuleSenden();
    ZyklusZaehler.lZyklusTick.fetch_add(1);
    if (--Teiler10ms() <= 0) {
        Teiler10ms() = 10;
        ZyklusZaehler.WarteZaehler10ms.fetch_sub(1);
        ZyklusZaehler.lZaehler10ms.fetch_add(1);
    }
}

// The master on the simulated bus with `takt` as the simulated cycle.
inline void BusMasterStarten(void (*takt)()) {
    Teiler10ms() = 10;
    for (int32_t t = 1; t < KNOTEN_TYP_IDENTIFIZIEREN; ++t) GeraeteModulRegistrieren(t, nullptr);
    ServerSchrittRegistrieren(nullptr);
    InitZyklusZaehler();
    VaduvLebenszeichen = 1000000;
    SimCanBusAufsetzen(takt);
    Speichermedium = 0;
    ASSERT_EQ(CanMasterStarten(), 0);
    CanZaehlerDatenInitialisieren();
}

inline void BusMasterBeenden() {
    CanTreiberZuruecksetzen();
    SimBus().Zuruecksetzen();
    Can82527Reset();
    CanRoutingTabelleInitialisieren();
    CanKnotenDatenInitialisieren();
    CanZaehlerDatenInitialisieren();
    InitZyklusZaehler();
}

class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        alteBetriebsart_ = Betriebsart.load();
        Betriebsart = 1;
        bereich_ = std::make_unique<tRemanentBereich>();
        alterBereich_ = RemanentBereich;
        alterIndex_ = pFehlerHistorieIndex;
        alteHistorie_ = FehlerHistorie;
        alteNRegister_ = NRegister;
        alteRRegister_ = RRegister;
        alteMerker_ = Merker;
        alteStrings_ = StringVariablen;
        RemanentBereich = bereich_.get();
        pFehlerHistorieIndex = &bereich_->lFehlerHistorieIndex;
        FehlerHistorie = bereich_->FehlerHistorie;
        NRegister = bereich_->NRegister;
        RRegister = bereich_->RRegister;
        Merker = bereich_->Merker;
        StringVariablen = bereich_->StringVariablen;
        std::memset(&Systemkonfiguration, 0, sizeof Systemkonfiguration);
        BusMasterStarten(Takt);
        FehlerZustandLoeschen();
        pruefer = std::make_unique<cantest::Pruefer>();
        Sleep(2);
    }

    void TearDown() override {
        pruefer.reset();
        BusMasterBeenden();
        FehlerZustandLoeschen();
        std::memset(&Systemkonfiguration, 0, sizeof Systemkonfiguration);
        RemanentBereich = alterBereich_;
        pFehlerHistorieIndex = alterIndex_;
        FehlerHistorie = alteHistorie_;
        NRegister = alteNRegister_;
        RRegister = alteRRegister_;
        Merker = alteMerker_;
        StringVariablen = alteStrings_;
        Betriebsart = alteBetriebsart_;
        SimulationBeenden();
    }

    static bool Bis(const std::function<bool()>& bedingung, int maxMs) { return SimuliertBis(bedingung, maxMs); }

    std::unique_ptr<cantest::Pruefer> pruefer;

private:
    uint32_t alteBetriebsart_ = 0;
    std::unique_ptr<tRemanentBereich> bereich_;
    tRemanentBereich* alterBereich_ = nullptr;
    int32_t* alterIndex_ = nullptr;
    FehlerHistorieEintrag* alteHistorie_ = nullptr;
    int32_t* alteNRegister_ = nullptr;
    float* alteRRegister_ = nullptr;
    uint16_t* alteMerker_ = nullptr;
    char (*alteStrings_)[STRINGVARIABLE_LAENGE] = nullptr;
};

// One expedited SDO download the master sent: object, value, size.
struct Download {
    uint16_t index;
    uint8_t sub;
    uint32_t wert;
    uint8_t groesse;
    bool operator==(const Download&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Download& d) {
    char text[64];
    std::snprintf(text, sizeof text, "%04X:%u := 0x%X (%u)", d.index, d.sub, d.wert, d.groesse);
    return os << text;
}

// The bus with simulated devices on it and a clear process image.
class IoBusTest : public BusTest {
public:
    template <typename T, typename... A>
    T& Geraet(A&&... args) {
        auto g = std::make_unique<T>(std::forward<A>(args)...);
        T& r = *g;
        slaves.push_back(std::move(g));
        return r;
    }

protected:
    void SetUp() override {
        for (auto& w : Eingaenge) w = 0;
        for (auto& w : Ausgaenge) w = 0;
        for (auto& w : AusgangGeaendert) w = 0;
        for (auto& w : AnalogEingaenge) w = 0;
        BusTest::SetUp();
    }
    void TearDown() override {
        slaves.clear();
        BusTest::TearDown();
    }

    static tMCSD& K(uint8_t id) { return atMCSD[id - 1]; }

    // The node as the master's configuration leaves it: type, routes and the
    // identification, presence and initialisation requests.
    static void KnotenEinrichten(uint8_t id, int32_t typ) {
        tMCSD& k = K(id);
        k.lType = typ;
        CanSetzeRoutingIoModul(id);
        k.bPruefeObSlaveDa = 1;
        k.bStarteHoleSlaveDeviceType = 1;
        k.bStarteInitialisierung = 1;
    }

    static bool BisZustand(uint8_t id, int32_t zustand, int maxMs = 10000) {
        return Bis([&] { return K(id).lAktionUndKommunikationStatus.load() == zustand; }, maxMs);
    }

    // Powers the bus on, lets the devices boot and brings the node up.
    void Hochfahren(uint8_t id, int32_t typ) {
        Sleep(400);  // boot-up of the devices
        KnotenEinrichten(id, typ);
        ASSERT_TRUE(BisZustand(id, CANIO_IST_INITIALISIERT)) << K(id).lAktionUndKommunikationStatus.load();
    }

    // Expedited SDO downloads the master sent to node `id`, in order.
    std::vector<Download> Downloads(uint8_t id) const {
        std::vector<Download> r;
        for (const auto& e : pruefer->Mit(0x600u + id)) {
            const uint8_t cs = e.t.daten[0];
            if ((cs & 0xE3) != 0x23) continue;
            const uint8_t groesse = static_cast<uint8_t>(4 - ((cs >> 2) & 3));
            uint32_t wert = 0;
            for (int i = 0; i < groesse; ++i) wert |= static_cast<uint32_t>(e.t.daten[4 + i]) << (8 * i);
            r.push_back({static_cast<uint16_t>(e.t.daten[1] | e.t.daten[2] << 8), e.t.daten[3], wert, groesse});
        }
        return r;
    }

    size_t Anzahl(uint32_t cobId) const { return pruefer->Mit(cobId).size(); }

    std::vector<std::unique_ptr<CanOpenSlave>> slaves;
};

}  // namespace bustest
