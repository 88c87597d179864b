// The 1-ms control cycle, run pass by pass on the simulated clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "axes/state_machine.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "runtime/start_sequence.h"
#include "interpreter/sequence.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "support/temp_data_folder.h"

namespace {

// Clears the run flag, 10-ms counter and watchdog time of every slot, so no slot left running by
// an earlier test keeps being counted down by the passes of the next one.
void AblaeufeLeeren() {
    for (tAblauf& a : atAblauf) {
        a.bLaeuft = 0;
        a.lZaehler10ms = 0;
        a.lWatchdogZeit = 0;
    }
}

// Each test gets its own empty data folder named after it and a freshly carved area. Shared
// controller state is put back to a known start, and the simulation is started with
// ZyklusDurchlauf as its pass, so each simulated millisecond of Sleep runs exactly one pass
// (Sleep(1) moves Millisekundenzaehler by one).
class ZyklusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept so TearDown can point the platform back at the folder that was in use before.
        alterOrdner = Datenordner();
        ordner = std::string(TVX_TEST_TMP) + "/cycle/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removed first so that files left by an earlier run of the same test cannot feed
        // InitSpeicher.
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner);
        // The old area is released before the folder changes, so InitSpeicher below carves the
        // area from the new folder.
        Cp3Freigeben();
        DatenordnerSetzen(ordner);
        Cp3AnteileSetzen(REMANENT_GROESSE, 131072);
        Cp3BatterieLeerSetzen(false);
        ASSERT_EQ(InitSpeicher(), 1);

        // State 1 is one of the states (0, 1, 9) in which the console watchdog does not run, so a
        // test meets error 100 only when it picks another state.
        Betriebsart = 1;
        Startsequenzschritt = 1;
        AutomatikAktiv = 0;
        SlaveAktiv = 0;
        FehlerZustandLoeschen();
        InitZyklusZaehler();
        ZyklusZaehler.lSekundenTeiler = 0;
        ZyklusZaehler.Betriebssekunden = 0;
        ZyklusStatistikZuruecksetzen();
        bHeartbeatFaellig = 0;
        bBatterieLeer = 0;
        // Falls by one per 10-ms work, so 1000000 would take 10000 s to run out, far beyond any
        // test here.
        VaduvLebenszeichen = 1000000;  // a console that is alive
        // Tracks the lowest value the console counter has reached; a test sees it follow the
        // counter below zero.
        lVaduvLebenszeichenMinimum = 100;
        lIdentifikationsKnoten = 0;
        lBaudrateTelegrammZaehler = 0;
        MaschinenSteuerblock.lGrundstellungZustand = 0;
        AblaeufeLeeren();
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        // From here on the passes run inside each Sleep, so anything set after this line is seen
        // by the next pass.
        SimulationStarten(ZyklusDurchlauf);
    }

    void TearDown() override {
        // Stopped first so that no pass runs while the shared state below is half reset.
        SimulationBeenden();
        Betriebsart = 0;
        Startsequenzschritt = 1;
        FehlerZustandLoeschen();
        AblaeufeLeeren();
        MaschinenSteuerblock.lGrundstellungZustand = 0;
        VaduvLebenszeichen = 0;
        lVaduvLebenszeichenMinimum = 100;
        InitZyklusZaehler();
        ZyklusZaehler.Betriebssekunden = 0;
        ZyklusZaehler.lSekundenTeiler = 0;
        Cp3BatterieLeerSetzen(false);
        Cp3Freigeben();
        SichtenVergessen();
        Cp3AnteileZuruecksetzen();
        DatenordnerSetzen(alterOrdner);
    }

    std::string ordner;
    std::string alterOrdner;
};

// The threads of this process by their ids.
std::vector<std::string> ThreadListe() {
    // Each entry of /proc/self/task is one thread of this process, named by its id.
    std::vector<std::string> liste;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        liste.push_back(e.path().filename().string());
    }
    // Sorted so that two lists compare equal whatever order the directory yields.
    std::sort(liste.begin(), liste.end());
    return liste;
}

// Every thread the passes need exists once the area is mapped: ten seconds of
// passes, with their 1-s work asking for the disk copy, create none.
TEST_F(ZyklusTest, NoThreadIsCreatedDuringTenSecondsOfPasses) {
    // Taken after SetUp, so threads made while mapping the area are already in the list.
    const std::vector<std::string> vorher = ThreadListe();
    // Ten thousand passes, so the 1-s work runs ten times, as the next line checks.
    Sleep(10000);
    EXPECT_EQ(ZyklusZaehler.Betriebssekunden.load(), 10u);
    EXPECT_EQ(ThreadListe(), vorher);
}

TEST_F(ZyklusTest, TenMillisecondWorkRunsOnEveryTenthPass) {
    for (uint32_t pass = 1; pass <= 250; ++pass) {
        Sleep(1);
        SCOPED_TRACE(pass);
        EXPECT_EQ(ZyklusZaehler.Millisekundenzaehler.load(), pass);
        EXPECT_EQ(ZyklusZaehler.lZyklusTick.load(), pass);
        EXPECT_EQ(ZyklusZaehler.lZaehler10ms.load(), pass / 10);
        EXPECT_EQ(ZyklusZaehler.lZaehler10ms1.load(), pass / 10);
        EXPECT_EQ(ZyklusZaehler.lZaehler10ms2.load(), pass / 10);
        EXPECT_EQ(ZyklusZaehler.lZaehler10ms3.load(), pass / 10);
        // Starts at zero and keeps falling below it: at pass 250 it reads -25.
        EXPECT_EQ(ZyklusZaehler.WarteZaehler10ms.load(), -static_cast<int32_t>(pass / 10));
        // The divider counts down from 10 and is reloaded on the pass that runs the 10-ms work:
        // pass 7 gives 3, pass 10 gives 10 again.
        EXPECT_EQ(ZyklusZaehler.lTeiler10ms.load(), pass % 10 == 0 ? 10 : 10 - static_cast<int32_t>(pass % 10));
    }
}

TEST_F(ZyklusTest, ProgrammableCountersRestartedByAReaderKeepCounting) {
    Sleep(35);
    // At pass 35 this counter stands at 3; the passes 36 to 55 hold two 10-ms works (40 and 50),
    // hence 2.
    ZyklusZaehler.lZaehler10ms2 = 0;  // a program statement read it
    ZyklusZaehler.Millisekundenzaehler = 0;
    Sleep(20);
    EXPECT_EQ(ZyklusZaehler.lZaehler10ms2.load(), 2u);
    EXPECT_EQ(ZyklusZaehler.lZaehler10ms1.load(), 5u);
    EXPECT_EQ(ZyklusZaehler.Millisekundenzaehler.load(), 20u);
    // The running counters are never restarted.
    EXPECT_EQ(ZyklusZaehler.lZaehler10ms.load(), 5u);
    EXPECT_EQ(ZyklusZaehler.lZyklusTick.load(), 55u);
}

TEST_F(ZyklusTest, HeartbeatBecomesDueOnPassThreeAndThenEvery498Passes) {
    const std::vector<uint32_t> faellig = {3, 501, 999, 1497};
    for (uint32_t pass = 1; pass <= 1600; ++pass) {
        // Cleared before every pass, so a 1 can only come from the pass just run.
        bHeartbeatFaellig = 0;
        Sleep(1);
        const bool erwartet = std::find(faellig.begin(), faellig.end(), pass) != faellig.end();
        SCOPED_TRACE(pass);
        // The half-second counter reads 497 exactly after the due passes, which are 498 apart.
        EXPECT_EQ(ZyklusZaehler.lHalbsekundenZaehler.load() == 497, erwartet);
        // None of these passes runs the 10-ms work, so the flag is still up.
        EXPECT_EQ(bHeartbeatFaellig.load(), erwartet ? 1 : 0);
    }
}

TEST_F(ZyklusTest, BusyWaitOfOneSecondReachesZeroAndKeepsFalling) {
    // After pass 7, the next 999 passes run the 10-ms work at passes 10 to 1000, 100 times,
    // bringing 100 to 0. Pass 1007 runs none, and passes 1008 to 2007 run it 100 more times,
    // reaching -100.
    Sleep(7);  // any phase of the 10-ms divider
    ZyklusZaehler.WarteZaehler10ms = 100;
    Sleep(999);
    EXPECT_GE(ZyklusZaehler.WarteZaehler10ms.load(), 0);
    Sleep(1);
    EXPECT_EQ(ZyklusZaehler.WarteZaehler10ms.load(), 0);
    Sleep(1000);
    EXPECT_EQ(ZyklusZaehler.WarteZaehler10ms.load(), -100);
}

TEST_F(ZyklusTest, CountdownsStopAtTheLowestValueInsteadOfWrapping) {
    // State 2 is outside 0, 1 and 9, so the console watchdog runs and its counter is counted down
    // too.
    Betriebsart = 2;
    ZyklusZaehler.WarteZaehler10ms = INT32_MIN + 1;
    VaduvLebenszeichen = INT32_MIN + 1;
    atAblauf[5].bLaeuft = 1;
    atAblauf[5].lZaehler10ms = INT32_MIN;
    // Two 10-ms works reach INT32_MIN; the other three of the five in 50 passes leave it there.
    atAblauf[5].lWatchdogZeit = INT32_MIN + 2;
    Sleep(50);
    EXPECT_EQ(ZyklusZaehler.WarteZaehler10ms.load(), INT32_MIN);
    EXPECT_EQ(VaduvLebenszeichen.load(), INT32_MIN);
    EXPECT_EQ(lVaduvLebenszeichenMinimum.load(), INT32_MIN);
    EXPECT_EQ(atAblauf[5].lZaehler10ms.load(), INT32_MIN);
    EXPECT_EQ(atAblauf[5].lWatchdogZeit.load(), INT32_MIN);
    EXPECT_EQ(Fehlernummer.load(), 100);  // the silent console is still seen
}

TEST_F(ZyklusTest, StatisticsRestartAfterTenThousandPasses) {
    ZyklusStatistikZuruecksetzen();
    uint32_t summe = 0;
    for (uint32_t i = 1; i <= 9999; ++i) {
        // One long pass (900 us) at entry 4000 becomes the maximum; every other entry is 3 to 7
        // us, so the sum stays far below the uint32 range.
        const uint32_t us = i == 4000 ? 900 : 3 + i % 5;
        ZyklusStatistikEintragen(us);
        summe += us;
    }
    EXPECT_EQ(ZykluszeitAnzahl.load(), 9999u);
    ZyklusStatistikEintragen(11);  // the 10,000th pass still adds
    summe += 11;
    EXPECT_EQ(ZykluszeitAnzahl.load(), 10000u);
    EXPECT_EQ(ZykluszeitSumme.load(), summe);
    EXPECT_EQ(ZykluszeitMax.load(), 900u);

    // The 10,001st entry: count, sum and maximum start again from this entry alone, dropping the
    // earlier maximum of 900.
    ZyklusStatistikEintragen(40);  // restarts with its own duration
    EXPECT_EQ(ZykluszeitAnzahl.load(), 1u);
    EXPECT_EQ(ZykluszeitSumme.load(), 40u);
    EXPECT_EQ(ZykluszeitMax.load(), 40u);

    ZyklusStatistikEintragen(7);
    EXPECT_EQ(ZykluszeitAnzahl.load(), 2u);
    EXPECT_EQ(ZykluszeitSumme.load(), 47u);
    EXPECT_EQ(ZykluszeitMax.load(), 40u);
}

TEST_F(ZyklusTest, SimulatedPassesTakeNoTime) {
    Sleep(25);
    // The simulated clock does not advance within a pass, so each measured duration is 0 while the
    // count still grows by one per pass.
    EXPECT_EQ(Zykluszeit.load(), 0u);
    EXPECT_EQ(ZykluszeitAnzahl.load(), 25u);
    EXPECT_EQ(ZykluszeitSumme.load(), 0u);
    EXPECT_EQ(ZykluszeitMax.load(), 0u);
}

TEST_F(ZyklusTest, IdentificationAsksEveryNodeRecordOnePerPass) {
    Betriebsart = 0;
    // In step 3 the first pass moves on to step 4 and restarts the node number at 0, discarding
    // the 77.
    Startsequenzschritt = 3;
    lIdentifikationsKnoten = 77;
    // Any value other than 100, so the 100 checked later can only come from the move to step 5.
    ZyklusZaehler.WarteZaehler10ms = 7;
    Sleep(1);
    EXPECT_EQ(Startsequenzschritt.load(), 4u);
    EXPECT_EQ(lIdentifikationsKnoten.load(), 0);
    for (int32_t knoten = 0; knoten < 49; ++knoten) {
        Sleep(1);
        SCOPED_TRACE(knoten);
        // One node record is asked per pass, so after the nth of these passes the number reads n.
        EXPECT_EQ(lIdentifikationsKnoten.load(), knoten + 1);
        EXPECT_EQ(Startsequenzschritt.load(), 4u);
    }
    EXPECT_NE(ZyklusZaehler.WarteZaehler10ms.load(), 100);
    Sleep(1);  // the pass after the 49th request
    EXPECT_EQ(Startsequenzschritt.load(), 5u);
    // The move to step 5 loads the wait with 100 10-ms units, that is one second.
    EXPECT_EQ(ZyklusZaehler.WarteZaehler10ms.load(), 100);
    EXPECT_EQ(lIdentifikationsKnoten.load(), 49);
    Sleep(20);
    EXPECT_EQ(Startsequenzschritt.load(), 5u);
    EXPECT_EQ(lIdentifikationsKnoten.load(), 49);
}

TEST_F(ZyklusTest, IdentificationStepMovesOnlyFromTheStepItSaw) {
    // The operating-mode thread may have moved on (a re-initialisation): the
    // cycle leaves such a step alone.
    Betriebsart = 0;
    // Only a pass that finds step 4 moves the step on; from 8 nothing changes, even though all 49
    // nodes have been asked.
    Startsequenzschritt = 8;
    lIdentifikationsKnoten = 49;
    Sleep(3);
    EXPECT_EQ(Startsequenzschritt.load(), 8u);
}

TEST_F(ZyklusTest, BaudRateFramesAdvanceTheRunningNumberByFourPerPass) {
    struct Fall {
        uint32_t vorher;
        uint32_t nachher;
    };
    // While the number is at most 60 a pass adds 4 (57 to 61, 60 to 64); above 60 it restarts at 0
    // (61, 64, 200).
    const Fall faelle[] = {{1, 5}, {57, 61}, {60, 64}, {61, 0}, {64, 0}, {200, 0}};
    Betriebsart = 0;
    Startsequenzschritt = 2;
    for (const Fall& f : faelle) {
        lBaudrateTelegrammZaehler = f.vorher;
        Sleep(1);
        EXPECT_EQ(lBaudrateTelegrammZaehler.load(), f.nachher) << f.vorher;
    }
    // Outside step 2 no frame is sent.
    Startsequenzschritt = 1;
    lBaudrateTelegrammZaehler = 9;
    Sleep(5);
    EXPECT_EQ(lBaudrateTelegrammZaehler.load(), 9u);
}

TEST_F(ZyklusTest, ConsoleWatchdogAndStarterByOperatingState) {
    for (uint32_t zustand = 0; zustand <= 45; ++zustand) {
        SCOPED_TRACE(zustand);
        // Basic states; the watchdog is off in them and the starter is left as it was.
        const bool grundstellung = zustand == 0 || zustand == 1 || zustand == 9;
        const bool automatik = (zustand >= 11 && zustand <= 13) || (zustand >= 15 && zustand <= 19);
        const bool waechter = !grundstellung;
        const bool starterBeendet = !grundstellung && !automatik;

        FehlerZustandLoeschen();
        Betriebsart = zustand;
        Startsequenzschritt = 1;
        // The one 10-ms work of these ten passes takes 0 to -1, which raises error 100 where the
        // watchdog runs.
        VaduvLebenszeichen = 0;  // a silent console
        lVaduvLebenszeichenMinimum = 100;
        // Set to 3 here, it is changed to 8 by the pass outside the basic and automatic states.
        MaschinenSteuerblock.lGrundstellungZustand = 3;
        // Restarts the 10-ms divider, so the ten passes below hold exactly one 10-ms work.
        InitZyklusZaehler();
        Sleep(10);

        EXPECT_EQ(Fehlernummer.load(), waechter ? 100 : 0);
        EXPECT_EQ(VaduvLebenszeichen.load(), waechter ? -1 : 0);
        EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), starterBeendet ? 8u : 3u);
    }
}

// The axis state machines of the 10-ms work by operating state (and, in state
// 0, by start step): a pass of the machine records the axis's state in its
// history, so a history entry shows whether the machine ran.
TEST_F(ZyklusTest, AxisStateMachinesRunInTheStatesOfTheTenMillisecondTable) {
    struct tFall {
        uint32_t zustand;
        uint32_t schritt;
    };
    std::vector<tFall> faelle;
    for (uint32_t schritt : {1u, 7u, 8u, 10u, 13u, 14u, 15u}) faelle.push_back({0, schritt});
    for (uint32_t zustand = 1; zustand <= 45; ++zustand) faelle.push_back({zustand, 1});
    auto laeuft = [](const tFall& f) {
        switch (f.zustand) {
            // In state 0 the machines run only in start steps 8 to 13.
            case 0: return f.schritt >= 8 && f.schritt <= 13;
            case 1: case 2: case 3: case 9: case 10: case 20: case 30: case 31: case 32: case 33: case 35:
            case 37: case 39:
                return true;
            default: return false;
        }
    };
    Speichere(Systemkonfiguration.lAnzahlAchsen, 1);
    AchsData& a = atA[0];
    a.lAntriebstyp = 15;
    a.lStatus = AS_NOP_NICHT_INSTALLIERT;
    // With history on, a run of the machine writes the axis state into cStatus, which is how the
    // check below sees that it ran.
    a.bHistorieAktiv = 1;
    for (const tFall& f : faelle) {
        SCOPED_TRACE(testing::Message() << "state " << f.zustand << " step " << f.schritt);
        FehlerZustandLoeschen();
        Betriebsart = f.zustand;
        Startsequenzschritt = f.schritt;
        a.cStatus[0] = 0xEE;  // no state has this low byte here
        InitZyklusZaehler();
        Sleep(10);
        EXPECT_EQ(a.cStatus[0].load() != 0xEE, laeuft(f));
    }
    // The axis is put back to no drive and no history, so that later tests find no configured
    // axis.
    a.bHistorieAktiv = 0;
    a.lAntriebstyp = 0;
    for (auto& c : a.cStatus) c = 0;
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
}

TEST_F(ZyklusTest, SilentConsoleRaisesErrorHundredAfterOneSecond) {
    Betriebsart = 2;
    // 100 units of 10 ms: after 1000 passes it is exactly 0, still without error; the raise comes
    // only below zero, at -1.
    VaduvLebenszeichen = 100;
    std::strcpy(Fehlermeldungstext, "vorher");
    Sleep(1000);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(VaduvLebenszeichen.load(), 0);
    EXPECT_EQ(lVaduvLebenszeichenMinimum.load(), 0);
    Sleep(10);
    EXPECT_EQ(Fehlernummer.load(), 100);
    EXPECT_STRNE(Fehlermeldungstext, "vorher");  // raised with its text
    EXPECT_EQ(lVaduvLebenszeichenMinimum.load(), -1);

    // While the error stands it is not raised again.
    std::strcpy(Fehlermeldungstext, "unveraendert");
    Sleep(50);
    EXPECT_STREQ(Fehlermeldungstext, "unveraendert");
    // Five more 10-ms works take the minimum from -1 to -6 while the text stays as written.
    EXPECT_EQ(lVaduvLebenszeichenMinimum.load(), -6);

    // Acknowledged while the console stays silent: raised again.
    FehlerZustandLoeschen();
    Sleep(10);
    EXPECT_EQ(Fehlernummer.load(), 100);

    // Another pending error is replaced.
    Fehlernummer = 309;
    std::strcpy(Fehlermeldungstext, "anderer Fehler");
    Sleep(10);
    EXPECT_EQ(Fehlernummer.load(), 100);
    EXPECT_STRNE(Fehlermeldungstext, "anderer Fehler");

    // A console that speaks again reloads the counter; no new raise.
    FehlerZustandLoeschen();
    for (int i = 0; i < 30; ++i) {
        // Reloaded every 50 passes, it only falls to 95 between reloads and never reaches zero.
        VaduvLebenszeichen = 100;
        Sleep(50);
    }
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(ZyklusTest, OperatingSecondsFollowIntoTheBatteryArea) {
    ZyklusZaehler.Betriebssekunden = 41;
    // Cleared so that the stored 42 below can only come from this test's second.
    Speichere(*pBetriebssekundenGespeichert, 0);
    Sleep(999);
    EXPECT_EQ(ZyklusZaehler.Betriebssekunden.load(), 41u);
    // Passes 1 to 999 hold 99 10-ms works; the 100th, at pass 1000, completes the second and
    // restarts the divider.
    EXPECT_EQ(ZyklusZaehler.lSekundenTeiler.load(), 99);
    Sleep(1);
    EXPECT_EQ(ZyklusZaehler.Betriebssekunden.load(), 42u);
    EXPECT_EQ(ZyklusZaehler.lSekundenTeiler.load(), 0);
    uint32_t gespeichert = 0;
    std::memcpy(&gespeichert, reinterpret_cast<const uint8_t*>(RemanentBereich) + 72392, 4);
    EXPECT_EQ(gespeichert, 42u);
    EXPECT_EQ(bBatterieLeer.load(), 0);

    // A flat battery does not stop the storing: the seconds reach 45 after three more seconds,
    // while bBatterieLeer shows the state within a second.
    Cp3BatterieLeerSetzen(true);
    Sleep(3000);
    std::memcpy(&gespeichert, reinterpret_cast<const uint8_t*>(RemanentBereich) + 72392, 4);
    EXPECT_EQ(gespeichert, 45u);
    EXPECT_EQ(bBatterieLeer.load(), 1);
    Cp3BatterieLeerSetzen(false);
    Sleep(1000);
    EXPECT_EQ(bBatterieLeer.load(), 0);
}

TEST_F(ZyklusTest, OperatingSecondsSurviveARestartOfTheArea) {
    ZyklusZaehler.Betriebssekunden = 7;
    Sleep(2000);
    ASSERT_EQ(ZyklusZaehler.Betriebssekunden.load(), 9u);
    // Power cycle: the area is unmapped and carved again from its file.
    SimulationBeenden();
    Cp3Freigeben();
    SichtenVergessen();
    // Zeroed in memory, so the 9 below can only come from the area loaded again from its file.
    ZyklusZaehler.Betriebssekunden = 0;
    ASSERT_EQ(InitSpeicher(), 1);
    EXPECT_EQ(ZyklusZaehler.Betriebssekunden.load(), 9u);
    // Started again so that TearDown finds a running simulation to stop.
    SimulationStarten(ZyklusDurchlauf);
}

TEST_F(ZyklusTest, RunningSlotsCountDownEveryTenMilliseconds) {
    atAblauf[0].bLaeuft = 1;
    atAblauf[0].lZaehler10ms = 5;
    atAblauf[0].lWatchdogZeit = 7;
    // A running slot starting at 0 and 0 goes below zero: -1 after one 10-ms work.
    atAblauf[64].bLaeuft = 1;
    atAblauf[1].lZaehler10ms = 5;  // not running
    atAblauf[1].lWatchdogZeit = 5;
    Sleep(10);
    EXPECT_EQ(atAblauf[0].lZaehler10ms.load(), 4);
    EXPECT_EQ(atAblauf[0].lWatchdogZeit.load(), 6);
    EXPECT_EQ(atAblauf[64].lZaehler10ms.load(), -1);
    EXPECT_EQ(atAblauf[64].lWatchdogZeit.load(), -1);
    EXPECT_EQ(atAblauf[1].lZaehler10ms.load(), 5);
    EXPECT_EQ(atAblauf[1].lWatchdogZeit.load(), 5);
    // Pass 19 runs no 10-ms work; pass 20 does, taking 4 to 3 and 6 to 5.
    Sleep(9);
    EXPECT_EQ(atAblauf[0].lZaehler10ms.load(), 4);
    Sleep(1);
    EXPECT_EQ(atAblauf[0].lZaehler10ms.load(), 3);
    EXPECT_EQ(atAblauf[0].lWatchdogZeit.load(), 5);
    atAblauf[0].bLaeuft = 0;
    Sleep(50);
    EXPECT_EQ(atAblauf[0].lZaehler10ms.load(), 3);
}

TEST_F(ZyklusTest, ThreadLoopRunsOnePassPerTickAndWatchesEachPass) {
    // Without a registered pass the simulated waits only let time pass, so the
    // loop's own passes are the only ones.
    SimulationBeenden();
    // With no pass registered, only ZyklusThreadSchleife runs passes here, each ending with the
    // callback and the measurement it took.
    SimulationStarten(nullptr);
    struct Zaehler {
        std::atomic<bool> weiter{true};
        int durchlaeufe = 0;
    } z;
    const uint64_t start = SimulationsZeitMs();
    ZyklusThreadSchleife(
        z.weiter,
        [](const tZyklusMessung& m, void* k) {
            auto* zz = static_cast<Zaehler*>(k);
            EXPECT_EQ(m.lZykluszeitUs, 0u);
            EXPECT_LE(m.lWeckzeitNs, m.lEndeNs);
            // Cleared on the 30th call, the loop ends after that pass, so exactly 30 passes ran,
            // one simulated millisecond each.
            if (++zz->durchlaeufe == 30) zz->weiter = false;
        },
        &z);
    EXPECT_EQ(z.durchlaeufe, 30);
    EXPECT_EQ(ZyklusZaehler.Millisekundenzaehler.load(), 30u);
    EXPECT_EQ(ZykluszeitAnzahl.load(), 30u);
    EXPECT_EQ(SimulationsZeitMs() - start, 30u);
}

}  // namespace
