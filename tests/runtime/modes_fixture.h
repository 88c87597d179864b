// A small machine for the operating-mode tests: axis 1 a simulated EPOS2 drive
// on node 1 of the simulated bus, axes 2 and 3 virtual axes, axis 4 a
// simulated LinMot E1100 (type 11) on node 4; the real control
// cycle (ZyklusDurchlauf) runs once per simulated millisecond, and both Modbus
// servers listen on ports of this process (see tests/modbus/units_fixture.h).
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "../modbus/units_fixture.h"
#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/console.h"
#include "drives/cia402/epos.h"
#include "platform/can_chip.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "sim/can_bus.h"
#include "sim/cia402_drive.h"
#include "sim/devices.h"
#include "support/can_master_teardown.h"
#include "support/mode_requests_reset.h"
#include "support/slave_fields_reset.h"
#include "support/sim_wait.h"

class BetriebsartMaschine : public modbus_test::ModbusEinheiten {
protected:
    static constexpr int ANZAHL = 4;
    static constexpr int EPOS = 0;     // axis 1
    static constexpr int LINMOT = 3;   // axis 4
    static constexpr float ENDLAGE_MIN = -50.0f;
    static constexpr float ENDLAGE_MAX = 50.0f;

public:
    // The control cycle; the console's watchdog is fed as a live system
    // console would. While the clock is bound, each millisecond waits until a
    // peer thread (a tool) has granted it (see Gewaehren).
    static inline std::atomic<bool> gebunden{false};
    static inline std::atomic<uint64_t> erlaubt{0};
    static inline std::atomic<uint64_t> verbraucht{0};
    static void Takt() {
        while (gebunden.load() && verbraucht.load() >= erlaubt.load()) std::this_thread::yield();
        verbraucht.fetch_add(1);
        VaduvLebenszeichen = 1000;
        ZyklusDurchlauf();
    }
    // From a peer thread: lets the bound clock run `ms` milliseconds and waits
    // (at most 60 s of real time) until they have run.
    static void Gewaehren(uint64_t ms) {
        const uint64_t ziel = std::max(erlaubt.load(), verbraucht.load()) + ms;
        erlaubt = ziel;
        const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (verbraucht.load() < ziel && std::chrono::steady_clock::now() < grenze) std::this_thread::yield();
    }
    static void Binden() {
        erlaubt = verbraucht.load();
        gebunden = true;
    }
    static void Loesen() { gebunden = false; }
    // Runs `gegenueber` (a tool, a console) on a thread of its own with the
    // clock bound to it while this thread runs the operating-mode thread's
    // passes; once it is done the clock runs freely again, for at most
    // `runden` more passes until the operating state is back to 1.
    static void MitGegenueber(const std::function<void()>& gegenueber, int runden) {
        std::atomic<bool> fertig{false};
        Binden();
        std::thread t([&] {
            gegenueber();
            fertig = true;
            Loesen();
        });
        while (!fertig.load()) {
            BetriebsartDurchlauf();
            Sleep(10);
        }
        t.join();
        for (int i = 0; i < runden && Betriebsart.load() != 1; ++i) {
            BetriebsartDurchlauf();
            Sleep(10);
        }
    }

protected:

    void SetUp() override {
        ModbusEinheiten::SetUp();
        SimulationBeenden();
        bAntriebsfehlerInAchse = 0;
        AutomatikAktiv = 0;
        SlaveAktiv = 0;
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        Speichere(AllgParameter[0], 1);
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        tSystemkonfiguration& s = Systemkonfiguration;
        Speichere(s.lAnzahlAchsen, static_cast<uint32_t>(ANZAHL));
        Speichere(s.AntriebsTypInKonfiguration[0], static_cast<uint32_t>(EPOS_ANTRIEBSTYP));
        Speichere(s.bSyncFreigabe, 1);
        Speichere(s.bCanProzessdaten, 0);

        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        ASSERT_EQ(CanMasterStarten(), 0);
        antrieb = std::make_unique<SimCia402Antriebssim>(1, EposPersoenlichkeit(true));
        Speichere(s.AntriebsTypInKonfiguration[LINMOT], 11u);
        linmot = std::make_unique<SimLinMotE1100>(LINMOT + 1);
        for (int a = 1; a < LINMOT; ++a) {
            atMCSD[a].lType = 15;
            Speichere(s.AntriebsTypInKonfiguration[a], 15u);
            atA[a].lAntriebstyp = 15;
        }
        UebernehmeAntriebstypen();
        for (int a = 0; a < ANZAHL; ++a) {
            AchsParameterSatz(a);
            AntriebsParameterBlock* p = HoleAntriebsParameterBlock(a);
            Speichere(p->fP[7], ENDLAGE_MIN);
            Speichere(p->fP[8], ENDLAGE_MAX);
        }
        CanKnotenKonfigurieren(1);
        for (int a = 0; a < ANZAHL; ++a) ASSERT_EQ(UebernehmeAchsParameter(a), UEBERNAHME_OK) << a;
        MaschinenSteuerblock.lAnzahlAchsen = ANZAHL;
        MaschinenSteuerblock.lStopZustand = 0;
        // The slave-mode words outlive the axis initialisation.
        for (AchsData& a : atA) SlaveFelderLoeschen(a);
        tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
        k.wAbbildBildNummer = 0;

        Betriebsart = 1;
        BetriebsartVorher = 1;
        InitZyklusZaehler();
        SimulationStarten(Takt);
        ASSERT_TRUE(SimuliertBis([] {
            for (int a = 0; a < ANZAHL; ++a)
                if (AchseIstBereit(a) != 2) return false;
            return true;
        }, 20000)) << atA[0].lStatus.load() << " " << atA[1].lStatus.load();
    }

    void TearDown() override {
        Loesen();
        SimulationBeenden();
        SlaveAktiv = 0;
        bAntriebsfehlerInAchse = 0;
        antrieb.reset();
        linmot.reset();
        CanMasterAbbauen();
        InitAchsData(-1, 1);
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
        MaschinenSteuerblock.lAnzahlAchsen = 0;
        MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
        BetriebsartAnforderungenLoeschen();
        InitZyklusZaehler();
        BetriebsartVorher = 0;
        ModbusEinheiten::TearDown();
    }

    // Rounds of the operating-mode thread (a pass and its 10 ms) for `ms`
    // simulated milliseconds or until `fertig` holds.
    template <typename F>
    static bool Runden(F fertig, int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            if (fertig()) return true;
            BetriebsartDurchlauf();
            Sleep(10);
        }
        return fertig();
    }
    static void Warten(int ms) { Runden([] { return false; }, ms); }
    // As Runden, each round followed by a real millisecond, so that the
    // threads of tools and servers go on meanwhile.
    template <typename F>
    static bool EchtRunden(F fertig, int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            if (fertig()) return true;
            BetriebsartDurchlauf();
            Sleep(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return fertig();
    }
    // A key of the panel: a register of the system unit over the data server.
    static void Taste(uint16_t reg) { ASSERT_TRUE(DatenFc6(99, reg, 1)) << reg; }

    // A write reply or not, of one FC6 request on the data server.
    static bool DatenFc6(uint8_t unit, uint16_t reg, uint16_t wert) {
        const modbus_test::Bytes a = modbus_test::Anfrage(unit, 6, reg, wert);
        return SchreibAntwort(Daten(a), a);
    }
    // Registers of a read on the data server (FC3), as 16-bit words.
    static std::vector<uint16_t> DatenLesen(uint8_t unit, uint16_t reg, uint16_t anzahl) {
        const modbus_test::Bytes d = LeseDaten(Daten(modbus_test::Anfrage(unit, 3, reg, anzahl)));
        std::vector<uint16_t> w;
        for (size_t i = 0; i + 1 < d.size(); i += 2) w.push_back(static_cast<uint16_t>(d[i] << 8 | d[i + 1]));
        return w;
    }

    std::unique_ptr<SimCia402Antriebssim> antrieb;
    std::unique_ptr<SimLinMotE1100> linmot;
};
