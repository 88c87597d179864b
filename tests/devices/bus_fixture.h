// A CAN master on the simulated bus for the RFID and object-server tests:
// one node cycle (receive dispatch, node passes, output flush) per simulated
// millisecond, a fresh battery-backed area with its error history, and a
// recording node on the bus.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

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
#include "support/sim_wait.h"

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
    SimulationStarten(takt);
    SimBus().Zuruecksetzen();
    Can82527TransportSetzen(SimCanBusTransport());
    Can82527Reset();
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

}  // namespace bustest
