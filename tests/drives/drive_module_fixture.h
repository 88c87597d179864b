// The base of the drive-module tests that step one module directly: the CAN
// master on the simulated bus, stepped by the simulated clock as far as a
// drive needs it (receive dispatch, drive pass, a SYNC every 10 ms, the
// supervision once per second), and a battery-backed area of its own for the
// error history. The derived fixture sets up its axis, node and drive.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "axes/axis_record.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "sim/can_bus.h"
#include "support/sim_wait.h"

class AntriebsModulTest : public ::testing::Test {
public:
    // Simulated milliseconds since SetUp.
    static inline int gTakte = 0;

    static void Takt() {
        CanEmpfangBearbeiten();
        CanZyklusAntriebsknoten();
        ZyklusZaehler.lZyklusTick.fetch_add(1);
        ++gTakte;
        if (gTakte % 10 == 0) CanSyncAnfordern();
        if (gTakte % 1000 == 0) CanKnotenUeberwachen();
    }

protected:
    void SetUp() override {
        gTakte = 0;
        alteBetriebsart = Betriebsart.load();
        Betriebsart = 1;
        static tRemanentBereich* bereich = new tRemanentBereich{};
        alterBereich = RemanentBereich;
        alterIndex = pFehlerHistorieIndex;
        alteHistorie = FehlerHistorie;
        RemanentBereich = bereich;
        pFehlerHistorieIndex = &bereich->lFehlerHistorieIndex;
        FehlerHistorie = bereich->FehlerHistorie;
        *pFehlerHistorieIndex = 0;
        InitZyklusZaehler();
        bAntriebsfehlerInAchse = 0;

        SimulationStarten(Takt);
        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        ASSERT_EQ(CanMasterStarten(), 0);
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        FehlerZustandLoeschen();
    }

    // The bus and the master back to rest; called by the derived fixture's
    // TearDown after it has cleared its own records (the simulated drive
    // first).
    void BusBeenden() {
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
    }
    void BereichZurueck() {
        FehlerZustandLoeschen();
        RemanentBereich = alterBereich;
        pFehlerHistorieIndex = alterIndex;
        FehlerHistorie = alteHistorie;
        bAntriebsfehlerInAchse = 0;
        InitZyklusZaehler();
        Betriebsart = alteBetriebsart;
        SimulationBeenden();
    }

    // Axis 0 of drive type `typ` on node 1, its record and the node's in
    // state 0 (the derived fixture sets the routing and puts its drive on
    // the bus).
    static AchsData& AchseAufKnoten1(int32_t typ) {
        AchsData& a = atA[0];
        a.lAntriebstyp = typ;
        a.lAchsIndex = 0;
        a.lKnotenIndex = 0;
        a.lStatus = 0;
        tMCSD& k = atMCSD[0];
        k.lType = typ;
        k.lAktionUndKommunikationStatus = 0;
        k.lSDOSubStep = 0;
        return a;
    }
    // Axis 0 back to rest after the test: no drive type, state 0, and the
    // bring-up requests (identify, check, initialise, new axis parameters)
    // withdrawn; the derived fixture clears the further bytes it used.
    static AchsData& AchseZuruecksetzen() {
        AchsData& a = atA[0];
        a.lAntriebstyp = 0;
        a.lStatus = 0;
        for (auto* b : {&a.bKVLStarteHoleSlaveDeviceType, &a.bKVLPruefeObSlaveDa, &a.bKVLStarteInitialisierung,
                        &a.bKVLNeueAchsparameter})
            *b = 0;
        return a;
    }

    // Runs cycles until the condition holds; false after `ms` cycles.
    static bool WarteAuf(const std::function<bool()>& bedingung, int ms) { return SimuliertBis(bedingung, ms); }
    static int32_t Zustand() { return atMCSD[0].lAktionUndKommunikationStatus.load(); }

private:
    uint32_t alteBetriebsart = 0;
    tRemanentBereich* alterBereich = nullptr;
    int32_t* alterIndex = nullptr;
    FehlerHistorieEintrag* alteHistorie = nullptr;
};
