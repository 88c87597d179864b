// Programs against one simulated drive on node 1 of the simulated bus: the
// control cycle runs the CAN master and the drive module, then the
// interpreter step and the axis state machines, as in the automatic.
#pragma once
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/config.h"
#include "interpreter/step.h"
#include "interpreter_fixture.h"
#include "platform/can_chip.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "sim/can_bus.h"
#include "sim/canopen_slave.h"

class AntriebsProgrammTest : public InterpreterTest {
protected:
    static void AntriebsTakt() {
        ZyklusDurchlauf();
        AblaufInterpreterSchritt();
        AchsenBearbeiteZustandsmaschine();
    }

    // One axis of drive type `typ` on node 1 with the simulated drive that
    // `erzeugen` builds on the reset bus; `parameter` may change the axis's
    // parameter block before it is applied. Runs the cycle until the axis is
    // disabled and the node is in state `initialisiert`.
    void AntriebStarten(int32_t typ, const std::function<std::unique_ptr<CanOpenSlave>()>& erzeugen,
                        int32_t initialisiert, const std::function<void()>& parameter = {}) {
        SimulationBeenden();
        alteBetriebsart_ = Betriebsart.load();
        bAntriebsfehlerInAchse = 0;
        AutomatikAktiv = 0;
        SlaveAktiv = 0;

        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        Speichere(AllgParameter[0], 1);
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        tSystemkonfiguration& s = Systemkonfiguration;
        Speichere(s.lAnzahlAchsen, 1u);
        Speichere(s.AntriebsTypInKonfiguration[0], static_cast<uint32_t>(typ));
        Speichere(s.bSyncFreigabe, 1);
        Speichere(s.bCanProzessdaten, 0);

        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        ASSERT_EQ(CanMasterStarten(), 0);
        geraet_ = erzeugen();

        UebernehmeAntriebstypen();
        AchsParameterSatz(0);
        if (parameter) parameter();
        CanKnotenKonfigurieren(1);
        ASSERT_EQ(UebernehmeAchsParameter(0), UEBERNAHME_OK) << lAblaufFehlernummer.load();
        MaschinenSteuerblock.lAnzahlAchsen = 1;
        MaschinenSteuerblock.lStopZustand = 0;

        Betriebsart = 1;
        InitZyklusZaehler();
        SimulationStarten(AntriebsTakt);
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 20000));
        ASSERT_TRUE(WarteAuf([=] { return atMCSD[0].lAktionUndKommunikationStatus.load() == initialisiert; }, 1000));
    }

    void TearDown() override {
        SimulationBeenden();
        geraet_.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        MaschinenSteuerblock.lAnzahlAchsen = 0;
        MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
        bAntriebsfehlerInAchse = 0;
        InitZyklusZaehler();
        Betriebsart = alteBetriebsart_;
        InterpreterTest::TearDown();
    }

    template <typename F>
    static bool WarteAuf(F bedingung, int ms) {
        for (int i = 0; i < ms; ++i) {
            if (bedingung()) return true;
            Sleep(1);
        }
        return bedingung();
    }
    // The current line of slot 0.
    static int32_t Zeile() { return Lade(atAblaufKontext[0].sZeile); }
    // A position in increments as the literal of a statement, in user units.
    static std::string Einheiten(int32_t inkremente) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(inkremente) / atA[0].fSkalierung.load());
        return text;
    }

private:
    std::unique_ptr<CanOpenSlave> geraet_;
    uint32_t alteBetriebsart_ = 0;
};
