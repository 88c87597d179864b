// The start and end of the tests that power on the whole controller in
// simulated time: an empty data folder, the simulated clock and bus, the
// simulated devices of a bus description, the main window's start-up into
// the start sequence; at the end every global such a test changes goes back
// to a controller that has run its start (state 1, step 15) with no bus,
// no devices and no battery area mapped.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "interpreter/slots.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/start_sequence.h"
#include "runtime/startup.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shared.h"
#include "sim/devices.h"
#include "support/can_master_teardown.h"
#include "support/sim_can_bus_setup.h"
#include "support/temp_data_folder.h"

class SimGanzeSteuerung : public ::testing::Test {
protected:
    // The start of a test: no battery area mapped, an empty data folder for
    // it, and the simulated clock running `takt` every millisecond with the
    // CAN controller on the simulated bus.
    void Aufsetzen(TaktFunktion takt) {
        Cp3Freigeben();
        SichtenVergessen();
        ordner = FrischerDatenordner();
        DatenordnerVorbereiten();
        SimCanBusAufsetzen(takt);
    }

    void TearDown() override {
        DateiSchreibFehlerSetzen("", 0);
        bKonfigSpeicherFehler = 0;
        // An automatic that a failed test left running ends with the test.
        AutomatikAktiv = 0;
        cAutomatikStartAnforderung = 0;
        AblaeufeInitialisieren();
        FehlerStatusLoeschen();
        geraete.clear();
        CanMasterAbbauen();
        FehlerZustandLoeschen();
        for (tBedienkonsole& b : BedienkonsoleData) {
            b.wAbbildBildNummer = 0;
            b.wSeriellerMeldeKanal = 0;
            b.wAbbildDerSprachenNummer = 0;
        }
        bNeuinitialisierungAnforderung = 0;
        Betriebsart = 1;
        BetriebsartVorher = 1;
        Startsequenzschritt = 15;
        Neuinitialisierung = 0;
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Cp3Freigeben();
        SichtenVergessen();
        RegistryVergessen();
    }

    // The devices of `bus` (a TVX_SIM_BUS description, empty: none) powered
    // on anew; they boot (300 ms) before the controller starts.
    void GeraeteEinschalten(const char* bus) {
        geraete.clear();
        if (*bus == 0) return;
        std::string fehler;
        geraete = SimBusBestuecken(bus, &fehler);
        ASSERT_EQ(fehler, "");
        Sleep(400);
    }

    // The start-up of the window as at program load: battery area, folders,
    // runtime records, CAN master, stored configuration; then state 0 at
    // step `schritt` of the start sequence, with no error and the cycle
    // counters from their start.
    void HauptfensterStarten(uint32_t schritt) {
        Cp3Freigeben();
        SichtenVergessen();
        Cp3AnteileSetzen(207680, 131072);
        ASSERT_EQ(HauptfensterStartschritte(), 0);
        *pFehlerHistorieIndex = 0;
        FehlerZustandLoeschen();
        InitZyklusZaehler();
        Betriebsart = 0;
        BetriebsartVorher = 0;
        Startsequenzschritt = schritt;
    }

    std::string ordner;
    std::vector<std::unique_ptr<CanOpenSlave>> geraete;
};
