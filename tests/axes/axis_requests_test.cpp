// The per-cycle loops over the axes, the all-axes services, the waits, the
// clearing services, the PLC control inputs and the motor variant.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "drives/cia402/modules.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "drives/servo/modules.h"
#include "runtime/drive_parameter_wiring.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "axis_cycle_fixture.h"

namespace {

constexpr int32_t TEST_TYP = 15;

// A drive that answers every command at once (moves take two steps).
struct tAntrieb {
    int lAufrufe = 0;
    int lFahrRest = 0;
    int lEinschaltRest = 0;  // calls an enable takes before it is answered
    // Meanwhile every lSchrittAlle-th call is an answered step of the
    // module's own bounded wait, lSchritte of them.
    int lSchrittAlle = 0;
    int lSchritte = 0;
    // At the end of that time the module ends the enable with its own error
    // (FEHLER_MODUL, value the axis number) instead of coming on.
    bool bFehlerStattEin = false;
};
constexpr int32_t FEHLER_MODUL = 325;
tAntrieb Antriebe[ANZAHL_ACHS_RECORDS];

void SofortAntrieb(tMCSD&, AchsData& a) {
    tAntrieb& t = Antriebe[a.lAchsIndex];
    ++t.lAufrufe;
    if (a.bKVLPruefeObSlaveDa.exchange(0) != 0) {
        a.bKVLMacheZuruecksetzenFreigabe = 0;
        a.lStatus = 4;
    } else if (a.bKVLStarteInitialisierung.exchange(0) != 0) {
        a.bKVLStarteHoleSlaveDeviceType = 0;
        a.lStatus = 6;
    } else if (a.bKVLMacheFreigabe.load() != 0 && t.lEinschaltRest > 0) {
        --t.lEinschaltRest;  // a drive slow to come on
        if (t.lSchritte > 0 && t.lAufrufe % t.lSchrittAlle == 0) {
            --t.lSchritte;
            a.lEinschaltFortschritt.fetch_add(1);
        }
    } else if (t.bFehlerStattEin && a.bKVLMacheFreigabe.exchange(0) != 0) {
        FehlerMitWertNummer(FEHLER_MODUL, a.lAchsIndex + 1);
    } else if (a.bKVLMacheFreigabe.exchange(0) != 0) {
        a.lStatus = 11;
    } else if (a.bKVLMacheZuruecksetzenFreigabe.exchange(0) != 0) {
        a.lStatus = 39;
    } else if (a.bKVLMacheResetLeistungsteil.exchange(0) != 0) {
        a.lStatus = 78;
    } else if (a.bKVLStarteAchse.exchange(0) != 0) {
        t.lFahrRest = 1000;
        a.lStatus = 18;
    } else if ((a.bKVLSollGestopptWerden.exchange(0) | a.bKVLSollGestopptWerden2.exchange(0)) != 0) {
        t.lFahrRest = 0;
        a.lStatus = 22;
    } else if (t.lFahrRest > 0 && --t.lFahrRest == 0) {
        a.lStatus = 19;
    }
}

int ZaehlAufrufe[ANZAHL_ACHS_RECORDS];
void ZaehlModul(tMCSD&, AchsData& a) { ++ZaehlAufrufe[a.lAchsIndex]; }

// The simulated control cycle: 1 ms per call; every tenth call is a 10-ms
// work with the state machines and the control-input check.
std::atomic<bool> TaktMitEingaengen{false};
std::atomic<bool> TaktLoeschtUebertragung{false};
std::atomic<int> TaktUebertragungNach{0};
void TestTakt() {
    ZyklusZaehler.lZyklusTick += 1;
    AchsenBearbeiteAntriebe();
    if (ZyklusZaehler.lZyklusTick.load() % 10 != 0) return;
    ZyklusZaehler.lZaehler10ms += 1;
    ZyklusZaehler.WarteZaehler10ms -= 1;
    AchsenBearbeiteZustandsmaschine();
    if (TaktMitEingaengen.load()) AchsenPruefeSteuerEingaenge();
    if (TaktLoeschtUebertragung.load() && --TaktUebertragungNach <= 0)
        for (auto& k : atMCSD) k.bUebertrageAntriebsparameter = 0;
}

// Switches the axes on (mode 1) and waits for them in simulated time: the
// wait's result, its time within [vonMs, bisMs) and the error it leaves.
void SchaltenEinUndWarten(int32_t ergebnis, uint64_t vonMs, uint64_t bisMs, int32_t fehler) {
    AchsenSchalteEin(1);
    SimulationStarten(TestTakt);
    const uint64_t start = SimulationsZeitMs();
    EXPECT_EQ(AchsenWarteBisEingeschaltet(1), ergebnis);
    const uint64_t dauer = SimulationsZeitMs() - start;
    SimulationBeenden();
    EXPECT_GE(dauer, vonMs);
    EXPECT_LT(dauer, bisMs);
    EXPECT_EQ(Fehlernummer.load(), fehler);
}

class AxisRequests : public AchsZyklusTest {
protected:
    void SetUp() override {
        AchsenBeendeIpoZuruecksetzen();
        for (auto& t : Antriebe) t = tAntrieb{};
        for (auto& z : ZaehlAufrufe) z = 0;
        for (auto& k : atMCSD) k.bUebertrageAntriebsparameter = 0;
        UmgebungAufbauen(4, TEST_TYP, SofortAntrieb);
        ZyklusZaehler.lZaehler10ms = 1000;
        ZyklusZaehler.lZyklusTick = 100000;
        TaktMitEingaengen = false;
        TaktLoeschtUebertragung = false;
    }
    void TearDown() override {
        if (SimulationAktiv()) SimulationBeenden();
        AchsenBeendeIpoZuruecksetzen();
        UmgebungAbbauen();
    }

    static AchsData& BereiteAchse(int i, int32_t status = 1, uint8_t freigabeMode = 1) {
        AchsData& a = atA[i];
        a.lAntriebstyp = TEST_TYP;
        a.bParameterUebernommen = 1;
        a.FreigabeMode = freigabeMode;
        a.lEinschaltVerzoegerung = 2;
        a.lAusschaltVerzoegerung = 1;
        a.fSkalierung = 1.0f;
        a.fVerschiebungsFenster = 1000.0f;
        a.lStatus = status;
        a.pGruppenStatus = &AchsGruppenStatusTabelle[0][i];
        return a;
    }

    // Runs the simulated cycle for `ms` milliseconds.
    static void Laufen(uint32_t ms) {
        SimulationStarten(TestTakt);
        Sleep(ms);
        SimulationBeenden();
    }
};

// ---- the per-cycle loops ---------------------------------------------------------------------------------

TEST_F(AxisRequests, DriveStepDispatchesByDriveType) {
    struct {
        int32_t typ;
        AntriebsModul modul;
    } const erwartet[] = {
        {11, LinMotE1100_Zustandsmaschine}, {12, Skarnavel_Zustandsmaschine}, {13, nullptr},
        {14, nullptr},                      {15, VIRTUELL_Zustandsmaschine},  {16, orbiDyn_Zustandsmaschine},
        {17, kinoTARS2_Zustandsmaschine},   {18, kinoTARS2_Zustandsmaschine}, {19, kinoTARS2_Zustandsmaschine},
        {20, kinoTARS2_Zustandsmaschine},   {21, kinoTARS2_Zustandsmaschine}, {22, EPOS_Zustandsmaschine},
        {23, LinMotB1100_Zustandsmaschine}, {24, kinoTARS2_Zustandsmaschine}, {25, kinoTARS2_Zustandsmaschine},
        {26, nullptr},                      {27, kinoTARS2_Zustandsmaschine}, {28, kinoTARS2_Zustandsmaschine},
        {29, kinoTARS2_Zustandsmaschine},   {30, RQ3_Zustandsmaschine},       {31, RQ3_Zustandsmaschine},
        {32, vennaFLUX_Zustandsmaschine},   {33, kinoTARS2_Zustandsmaschine}, {34, QJRT_Zustandsmaschine},
        {0, nullptr},                       {10, nullptr},                    {35, nullptr},
        {-5, nullptr},                      {1000, nullptr},
    };
    AntriebsModulRegistrieren(TEST_TYP, nullptr);
    for (const auto& e : erwartet) EXPECT_EQ(AntriebsModulFuerTyp(e.typ), e.modul) << e.typ;

    // Configured axes with a drive type run their module once per call.
    AntriebsModulRegistrieren(13, ZaehlModul);
    Speichere(Systemkonfiguration.lAnzahlAchsen, 3);
    atA[0].lAntriebstyp = 13;
    atA[1].lAntriebstyp = 0;
    atA[2].lAntriebstyp = 13;
    atA[3].lAntriebstyp = 13;  // beyond the axis count
    AchsenBearbeiteAntriebe();
    AchsenBearbeiteAntriebe();
    EXPECT_EQ(ZaehlAufrufe[0], 2);
    EXPECT_EQ(ZaehlAufrufe[1], 0);
    EXPECT_EQ(ZaehlAufrufe[2], 2);
    EXPECT_EQ(ZaehlAufrufe[3], 0);
    AntriebsModulRegistrieren(13, nullptr);
    EXPECT_EQ(AntriebsModulFuerTyp(13), nullptr);

    // A stored axis count above 16 reaches no record beyond the array.
    Speichere(Systemkonfiguration.lAnzahlAchsen, 1000);
    AchsenBearbeiteAntriebe();
    AchsenBearbeiteZustandsmaschine();
}

TEST_F(AxisRequests, StateMachineLoopRunsTheConfiguredAxesWithDriveType) {
    BereiteAchse(0);
    BereiteAchse(1).lAntriebstyp = 0;
    BereiteAchse(3);
    BereiteAchse(5);  // beyond the axis count of 4
    AchsenBearbeiteZustandsmaschine();
    EXPECT_EQ(atA[0].lStatus.load(), 3);
    EXPECT_EQ(atA[1].lStatus.load(), 1);
    EXPECT_EQ(atA[3].lStatus.load(), 3);
    EXPECT_EQ(atA[5].lStatus.load(), 1);
}

// ---- request setters -------------------------------------------------------------------------------------

TEST_F(AxisRequests, SwitchOnAndOffByEnableMode) {
    struct Fall {
        uint8_t modus;
        int32_t status;
        bool einAlle, einNurAuto, aus, reset, programmEin;
    };
    const Fall faelle[] = {
        {0, 13, false, false, false, false, false},
        {1, 13, true, true, true, false, false},
        {2, 13, true, false, true, false, false},
        {3, 13, true, true, false, false, false},   // on: the all-axes switch-off leaves it
        {3, 48, true, true, true, true, false},     // faulted: off and reset
        {3, 47, true, true, true, true, false},
        {4, 13, true, true, true, false, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE("mode " + std::to_string(f.modus) + " state " + std::to_string(f.status));
        for (int alle = 0; alle <= 1; ++alle) {
            InitAchsData(-1, 1);
            AchsData& a = BereiteAchse(0, f.status, f.modus);
            AchsenSchalteEin(alle);
            const bool ein = alle != 0 ? f.einAlle : f.einNurAuto;
            EXPECT_EQ(a.bSchalteEin.load(), ein ? 1 : 0) << alle;
            EXPECT_EQ(a.bUebernehmePositionUndEin.load(), ein ? 1 : 0) << alle;
        }
        InitAchsData(-1, 1);
        AchsData& a = BereiteAchse(0, f.status, f.modus);
        AchsenSchalteAus();
        EXPECT_EQ(a.bSchalteAus.load(), f.aus ? 1 : 0);
        EXPECT_EQ(a.bReset.load(), f.reset ? 1 : 0);

        InitAchsData(-1, 1);
        AchsData& b = BereiteAchse(0, f.status, f.modus);
        AchsenSchalteProgrammAchsenEin();
        EXPECT_EQ(b.bSchalteEin.load(), f.programmEin ? 1 : 0);
        AchsenSchalteProgrammAchsenAus();
        EXPECT_EQ(b.bSchalteAus.load(), f.programmEin ? 1 : 0);
    }
    // An axis without drive type is never touched.
    InitAchsData(-1, 1);
    AchsData& ohne = BereiteAchse(1);
    ohne.lAntriebstyp = 0;
    AchsenSchalteEin(1);
    EXPECT_EQ(ohne.bSchalteEin.load(), 0);
}

TEST_F(AxisRequests, StopSetters) {
    BereiteAchse(0);
    BereiteAchse(1).lAntriebstyp = 0;
    BereiteAchse(2);
    EXPECT_EQ(AchseSetzeStopAnforderung(0, 3), 1);
    EXPECT_EQ(atA[0].bStoppeAchse.load(), 3);
    EXPECT_EQ(AchseSetzeStopAnforderung(1, 3), 1);
    EXPECT_EQ(atA[1].bStoppeAchse.load(), 0) << "no drive type";
    EXPECT_EQ(AchseSetzeStopAnforderung(16, 3), 1);
    EXPECT_EQ(AchseSetzeStopAnforderung(-1, 3), 1);
    EXPECT_EQ(AchsenSetzeStopAnforderung(3, 1), 0);
    EXPECT_EQ(atA[2].bStoppeAchse.load(), 1);
    EXPECT_EQ(AchsenSetzeStopAnforderung(100, 1), 0);

    struct {
        uint8_t art, master, slave;
        bool gewaehlt;
    } const kopplung[] = {
        {0, 0, 0, true}, {1, 1, 0, true}, {1, 0, 1, false}, {2, 1, 0, true}, {2, 0, 0, false},
        {3, 0, 1, true}, {4, 0, 1, true}, {5, 0, 1, true},  {5, 1, 0, false}, {6, 1, 1, false},
    };
    for (const auto& k : kopplung) {
        InitAchsData(-1, 1);
        AchsData& a = BereiteAchse(0);
        a.cKopplungsArt = k.art;
        a.bGantryMaster = k.master;
        a.bGantrySlave = k.slave;
        EXPECT_EQ(AchsenStoppeNachKopplung(1, 2), 0);
        EXPECT_EQ(a.bStoppeAchse.load(), k.gewaehlt ? 2 : 0) << int(k.art);
        EXPECT_EQ(a.bStopNachKopplung.load(), k.gewaehlt ? 1 : 0) << int(k.art);
    }
}

TEST_F(AxisRequests, ResumeAfterSequenceStopByMode) {
    struct Fall {
        int32_t modus;
        int32_t gestoppt;
        uint8_t andererGrund;  // stop reason 4 also set
        uint8_t sperre;
        int8_t fortsetzen, referenz, uebernehmen;
        uint8_t abgelehnt, grund1;
    };
    const Fall faelle[] = {
        {0, 25, 0, 0, 0, 0, 0, 0, 0},
        {1, 26, 0, 0, 0, 0, 1, 0, 0},
        {1, 26, 1, 0, 0, 0, 0, 0, 0},
        {1, 37, 0, 0, 0, 1, 0, 0, 1},  // reason 1 is left as it is
        {1, 25, 0, 0, 1, 0, 0, 0, 0},
        {1, 25, 1, 0, 0, 0, 0, 1, 0},
        {2, 25, 0, 0, 1, 0, 0, 0, 0},
        {3, 37, 0, 0, 0, 1, 0, 0, 0},
        {3, 25, 1, 0, 0, 0, 0, 1, 0},
        {4, 25, 0, 0, 1, 0, 0, 0, 0},
        {4, 25, 0, 1, 0, 0, 0, 0, 1},  // group lock: nothing
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE("mode " + std::to_string(f.modus) + " stopped " + std::to_string(f.gestoppt));
        InitAchsData(-1, 1);
        AchsData& a = BereiteAchse(0, 25);
        a.Einschaltverfahrmode = f.modus;
        a.lStatusGestoppt = f.gestoppt;
        a.bGestopptDurch[1] = 1;
        a.bGestopptDurch[4] = f.andererGrund;
        a.bVerschoben = f.sperre;
        BereiteAchse(1, 25, 0).bGestopptDurch[1] = 1;  // FreigabeMode 0: untouched
        AchsenFortsetzenNachStop();
        EXPECT_EQ(a.bFortsetzen.load(), f.fortsetzen);
        EXPECT_EQ(a.bReferenzfahrtFortsetzen.load(), f.referenz);
        EXPECT_EQ(a.bUebernehmePositionUndEin.load(), f.uebernehmen);
        EXPECT_EQ(a.bStartAbgelehnt.load(), f.abgelehnt);
        EXPECT_EQ(a.bGestopptDurch[1].load(), f.grund1);
        EXPECT_EQ(atA[1].bGestopptDurch[1].load(), 1);
    }
}

// ---- queries and waits ------------------------------------------------------------------------------------

TEST_F(AxisRequests, QueriesOverTheAxes) {
    BereiteAchse(0, 13);
    BereiteAchse(1, 18).lAntriebstyp = 0;  // moving, but no drive type
    BereiteAchse(2, 20);
    EXPECT_EQ(AchsenAlleStehen(4), 1);
    atA[3].lAntriebstyp = TEST_TYP;
    atA[3].lStatus = 18;
    EXPECT_EQ(AchsenAlleStehen(3), 1);
    EXPECT_EQ(AchsenAlleStehen(4), 0);
    EXPECT_EQ(AchsenAlleStehen(100), 0);
    EXPECT_EQ(AchsenAlleStehen(-3), 1);

    // Program axes (FreigabeMode 4), with an axis without drive type between them.
    InitAchsData(-1, 1);
    BereiteAchse(0, 7, 4);
    BereiteAchse(1, 13, 4).lAntriebstyp = 0;
    BereiteAchse(2, 44, 4);
    BereiteAchse(3, 13, 1);
    EXPECT_EQ(AchsenProgrammAchsenSindAus(), 1);
    EXPECT_EQ(AchsenProgrammAchsenSindEin(), 0);
    atA[2].lStatus = 13;
    EXPECT_EQ(AchsenProgrammAchsenSindAus(), 0) << "the axis after the one without type counts";
    atA[0].lStatus = 13;
    EXPECT_EQ(AchsenProgrammAchsenSindEin(), 1);
    atA[2].lStatus = 7;
    EXPECT_EQ(AchsenProgrammAchsenSindEin(), 0);
    atA[2].bOffDurch[3] = 1;
    EXPECT_EQ(AchsenProgrammAchsenSindEin(), 1) << "switched off by the program on purpose";
}

TEST_F(AxisRequests, WaitUntilSwitchedOn) {
    BereiteAchse(0, 1, 1);
    BereiteAchse(1, 1, 2);
    BereiteAchse(2, 1, 3);
    BereiteAchse(3, 1, 4);
    Betriebsart = 10;  // no automatic switch-on of mode 3
    Laufen(200);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(atA[i].lStatus.load(), 7) << i;

    // Form 0 waits only for modes 1 and 4; the others stay disabled.
    AchsenSchalteEin(0);
    atA[2].bSchalteEin = 0;
    atA[2].bUebernehmePositionUndEin = 0;
    SimulationStarten(TestTakt);
    EXPECT_EQ(AchsenWarteBisEingeschaltet(0), 1);
    SimulationBeenden();
    EXPECT_EQ(atA[0].lStatus.load(), 13);
    EXPECT_EQ(atA[3].lStatus.load(), 13);
    EXPECT_EQ(atA[1].lStatus.load(), 7);
    EXPECT_EQ(atA[2].lStatus.load(), 7);

    // Form 1 waits for every mode but 0.
    AchsenSchalteEin(1);
    SimulationStarten(TestTakt);
    EXPECT_EQ(AchsenWarteBisEingeschaltet(1), 1);
    SimulationBeenden();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(atA[i].lStatus.load(), 13) << i;
}

TEST_F(AxisRequests, WaitUntilSwitchedOnEndsOnAnError) {
    BereiteAchse(0, 7, 1);
    atA[0].bOffDurch[1] = 1;  // the switch-on will be refused for good
    atA[0].bSchalteEin = 2;
    SimulationStarten(TestTakt);
    const uint64_t start = SimulationsZeitMs();
    lAblaufFehlernummer = 523;
    EXPECT_EQ(AchsenWarteBisEingeschaltet(1), 0);
    lAblaufFehlernummer = 0;
    Fehlernummer = 100;
    EXPECT_EQ(AchsenWarteBisEingeschaltet(1), 0);
    EXPECT_LT(SimulationsZeitMs() - start, 100u);
    SimulationBeenden();
    EXPECT_EQ(atA[0].lStatus.load(), 7);
}

// An axis that neither comes on nor raises an error: the wait gives up after
// 40 s with error 321 for each axis still off (1-based number), or at once,
// without an error, when the caller's request to give up comes.
TEST_F(AxisRequests, WaitUntilSwitchedOnIsBoundedAndCanBeGivenUp) {
    BereiteAchse(0, 7, 0);  // enable mode 0: not waited for
    BereiteAchse(1, 7, 4);
    atA[1].bOffDurch[1] = 1;  // the switch-on will be refused for good
    atA[1].bSchalteEin = 2;
    SimulationStarten(TestTakt);
    uint64_t start = SimulationsZeitMs();
    static std::atomic<bool> abbrechen{false};
    abbrechen = true;
    EXPECT_EQ(AchsenWarteBisEingeschaltet(1, [] { return abbrechen.load(); }), 0);
    EXPECT_LT(SimulationsZeitMs() - start, 10u);
    EXPECT_EQ(Fehlernummer.load(), 0);
    abbrechen = false;
    start = SimulationsZeitMs();
    EXPECT_EQ(AchsenWarteBisEingeschaltet(1, [] { return abbrechen.load(); }), 0);
    const uint64_t dauer = SimulationsZeitMs() - start;
    SimulationBeenden();
    EXPECT_GE(dauer, 40000u);
    EXPECT_LT(dauer, 40100u);
    EXPECT_EQ(Fehlernummer.load(), 321);
    EXPECT_EQ(atA[1].lStatus.load(), 7);
}

// A drive that takes its module's whole legal switch-on time (a kinoTAR S2
// polling its power stage up to 2000 times: about 34 s, up to 38 s with slow
// answers) is waited for: the axis comes on and the wait ends without 321.
TEST_F(AxisRequests, WaitUntilSwitchedOnWaitsForADriveWithinItsModulesSwitchOnTime) {
    for (const int ms : {25000, 34000, 38500}) {
        SCOPED_TRACE(ms);
        BereiteAchse(0, 7, 1);
        Antriebe[0].lEinschaltRest = ms;
        AchsenSchalteEin(1);
        SimulationStarten(TestTakt);
        const uint64_t start = SimulationsZeitMs();
        EXPECT_EQ(AchsenWarteBisEingeschaltet(1), 1);
        const uint64_t dauer = SimulationsZeitMs() - start;
        SimulationBeenden();
        EXPECT_GE(dauer, static_cast<uint64_t>(ms));
        EXPECT_EQ(atA[0].lStatus.load(), 13);
        EXPECT_EQ(Fehlernummer.load(), 0);
    }
}

// A drive slower than that whose module counts each answered step of its own
// bounded wait (a kinoTAR S2 whose drive answers its status reads slowly):
// each step starts the 40 s anew, so the axis that comes on after 70 s is
// waited for without 321, and one whose steps stop at 20 s is given up 40 s
// after its last step.
TEST_F(AxisRequests, WaitUntilSwitchedOnStartsAnewAtEachStepOfTheModulesOwnWait) {
    struct Fall {
        int einschaltMs;  // the enable's time
        int schritte;     // one step per second from its start
        int32_t ergebnis;
        uint64_t vonMs, bisMs;  // the wait's time
        int32_t fehler;
    };
    const Fall faelle[] = {
        {70000, 70, 1, 70000, 70200, 0},
        {120000, 20, 0, 60000, 60200, 321},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.einschaltMs);
        FehlerZustandLoeschen();
        BereiteAchse(0, 7, 1);
        atA[0].bKVLMacheFreigabe = 0;
        Antriebe[0] = tAntrieb{};
        Antriebe[0].lEinschaltRest = f.einschaltMs;
        Antriebe[0].lSchrittAlle = 1000;
        Antriebe[0].lSchritte = f.schritte;
        SchaltenEinUndWarten(f.ergebnis, f.vonMs, f.bisMs, f.fehler);
        EXPECT_EQ(atA[0].lStatus.load(), f.ergebnis == 1 ? 13 : 10) << "on, or still switching on";
    }
}

// Each axis has its own 40 s, started anew only by its own steps: an axis
// that never comes on and counts no step (an EPOS drive without its DC-link
// voltage) beside one whose module counts a step every second (a kinoTAR S2
// answering its status reads slowly) is named with 321 40 s after the start,
// however long the other still steps or whether it ends with its module's own
// error later; the stepping axis is not named and goes on switching on. Once
// the first axis is on, the stepping one alone is waited for until it is on.
TEST_F(AxisRequests, WaitUntilSwitchedOnBoundsEachAxisByItsOwnSteps) {
    struct Fall {
        const char* name;
        int eposEinMs;        // the first axis's enable time; 0: it never comes on
        int kinoEinMs;        // the second's, one step per second meanwhile
        bool kinoFehler;      // the second then ends with its module's error
        int32_t ergebnis;
        uint64_t vonMs, bisMs;  // the wait's time
        int32_t fehler;
        std::vector<int32_t> genannt;  // the axes named by 321
    };
    const Fall faelle[] = {
        {"EPOS never on, kinoTAR S2 on at 70 s", 0, 70000, false, 0, 40000, 40100, 321, {1}},
        {"EPOS never on, kinoTAR S2 fails at 100 s", 0, 100000, true, 0, 40000, 40100, 321, {1}},
        {"EPOS on at 30 s, kinoTAR S2 on at 70 s", 30000, 70000, false, 1, 70000, 70200, 0, {}},
    };
    FehlerHistorieEintrag historie[HISTORIE_LAENGE]{};
    int32_t historieIndex = 0;
    FehlerHistorieEintrag* const alteHistorie = FehlerHistorie;
    int32_t* const alterIndex = pFehlerHistorieIndex;
    FehlerHistorie = historie;
    pFehlerHistorieIndex = &historieIndex;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        FehlerZustandLoeschen();
        for (auto& e : historie) e = FehlerHistorieEintrag{};
        historieIndex = 0;
        for (int i = 0; i < 2; ++i) {
            BereiteAchse(i, 7, 1);
            atA[i].bKVLMacheFreigabe = 0;
            Antriebe[i] = tAntrieb{};
        }
        Antriebe[0].lEinschaltRest = f.eposEinMs > 0 ? f.eposEinMs : 1000000;
        Antriebe[1].lEinschaltRest = f.kinoEinMs;
        Antriebe[1].lSchrittAlle = 1000;
        Antriebe[1].lSchritte = f.kinoEinMs / 1000;
        Antriebe[1].bFehlerStattEin = f.kinoFehler;
        SchaltenEinUndWarten(f.ergebnis, f.vonMs, f.bisMs, f.fehler);
        std::vector<int32_t> genannt;
        for (const auto& e : historie)
            if (e.lFehlernummer == 321) genannt.push_back(e.lWert1);
        EXPECT_EQ(genannt, f.genannt);
        EXPECT_EQ(atA[1].lStatus.load(), f.ergebnis == 1 ? 13 : 10) << "on, or still switching on";
    }
    FehlerHistorie = alteHistorie;
    pFehlerHistorieIndex = alterIndex;
}

// The end of interpolation never waits inside the call; the caller calls it
// once per cycle until it answers 0.
TEST_F(AxisRequests, EndOfInterpolationIsNonBlocking) {
    BereiteAchse(0, 81);
    BereiteAchse(1, 13);
    BereiteAchse(2, 84);
    BereiteAchse(3, 81);
    EXPECT_EQ(AchsenBeendeIpoUndWarte(3), 1);
    EXPECT_EQ(atA[0].bIpoAbbrechen.load(), 1);
    EXPECT_EQ(atA[1].bIpoAbbrechen.load(), 0);
    // A stopped interpolation takes the abort at once and hands it to its drive.
    EXPECT_EQ(atA[2].lStatus.load(), 87);
    EXPECT_EQ(atA[2].bKVLIpoAbbrechen.load(), 1);
    EXPECT_EQ(atA[3].bIpoAbbrechen.load(), 0) << "beyond the first n axes";
    ZyklusZaehler.lZyklusTick += 5;
    EXPECT_EQ(AchsenBeendeIpoUndWarte(3), 1);
    atA[0].lStatus = 20;  // the drive modules answer between the cycles
    EXPECT_EQ(AchsenBeendeIpoUndWarte(3), 1);
    atA[2].lStatus = 20;
    EXPECT_EQ(AchsenBeendeIpoUndWarte(3), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);

    // Nothing interpolating: done at once.
    EXPECT_EQ(AchsenBeendeIpoUndWarte(3), 0);
}

TEST_F(AxisRequests, EndOfInterpolationTimesOutAfterThousandSecondsOfCycles) {
    BereiteAchse(0, 13);
    BereiteAchse(1, 81);
    EXPECT_EQ(AchsenBeendeIpoUndWarte(2), 1);
    ZyklusZaehler.lZyklusTick += 1000 * 1000;
    EXPECT_EQ(AchsenBeendeIpoUndWarte(2), 1) << "exactly 1000 s is not over the limit";
    ZyklusZaehler.lZyklusTick += 1;
    EXPECT_EQ(AchsenBeendeIpoUndWarte(2), 0);
    EXPECT_EQ(Fehlernummer.load(), 117);
    EXPECT_EQ(lFehlerAchse.load(), 1);
    // A new wait starts its own time.
    FehlerZustandLoeschen();
    EXPECT_EQ(AchsenBeendeIpoUndWarte(2), 1);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// ---- clearing and status outputs ---------------------------------------------------------------------------

TEST_F(AxisRequests, InitRequestsClearsRequestsAndLocks) {
    AchsData& a = BereiteAchse(0, 13);
    a.pGruppenSperre = &AchsGruppenSperre[1];
    AchsGruppenSperre[1] = 1;
    AchsGruppenSperre[3] = 1;
    AchsGruppenStatusTabelle[0][4] = 13;
    AchsGruppenStatusTabelle[2][4] = 13;
    a.bSchalteEin = 1;
    a.bStarteAchse = 3;
    a.bReferenzfahrt = 3;
    a.bFortsetzen = 3;
    a.bStoppeAchse = 3;  // not one of the requests this service clears
    a.bOffDurch[3] = 1;
    a.bGestopptDurch[7] = 1;
    a.bStartAbgelehnt = 1;
    a.bStopAnzeigeBlinken = 1;
    a.bVerschoben = 1;
    AchsenInitAnforderungen();
    EXPECT_EQ(a.bSchalteEin.load(), 0);
    EXPECT_EQ(a.bStarteAchse.load(), 0);
    EXPECT_EQ(a.bReferenzfahrt.load(), 0);
    EXPECT_EQ(a.bFortsetzen.load(), 0);
    EXPECT_EQ(a.bStoppeAchse.load(), 3);
    EXPECT_EQ(a.bOffDurch[3].load(), 0);
    EXPECT_EQ(a.bGestopptDurch[7].load(), 0);
    EXPECT_EQ(a.bStartAbgelehnt.load(), 0);
    EXPECT_EQ(a.bStopAnzeigeBlinken.load(), 0);
    EXPECT_EQ(a.bVerschoben.load(), 0);
    EXPECT_EQ(a.pGruppenSperre.load(), &a.bVerschoben);
    for (auto& s : AchsGruppenSperre) EXPECT_EQ(s.load(), 0);
    EXPECT_EQ(AchsGruppenStatusTabelle[0][4].load(), 13) << "the table of the ungrouped axes stays";
    EXPECT_EQ(AchsGruppenStatusTabelle[2][4].load(), 0);

    AchsAnforderungsTabellenLoeschen();
    EXPECT_EQ(AchsGruppenStatusTabelle[0][4].load(), 0);
}

TEST_F(AxisRequests, ClearRequestsOfAllRecords) {
    AchsData& a = BereiteAchse(0, 25, 2);
    AchsData& b = BereiteAchse(9, 25, 1);  // beyond the axis count: cleared too
    for (AchsData* p : {&a, &b}) {
        p->bStarteAchse = 3;
        p->bStoppeAchse = 3;
        p->bSchalteAus = 3;
        p->bSchalteEin = 3;
        p->bNeuStart = 1;
        p->lStatusVorher = 13;
        p->bOffDurch[0] = 1;
        p->bGestopptDurch[7] = 1;
        p->lStatusGestoppt = 25;
    }
    a.bSteuerEingaengeAusMerkern = 1;
    a.lStopEingang = 1;
    a.lStartEingang = 2;
    a.lAusEingang = 0;  // not configured: untouched
    a.lGestopptAusgang = 17;
    a.lSafeAusgang = 18;
    MerkerPuffer[0] = 0xFFFF;
    a.wStopEingangAlt = 1;
    b.wStopEingangAlt = 1;
    AchsenLoescheAnforderungen(11);
    for (AchsData* p : {&a, &b}) {
        EXPECT_EQ(p->bStarteAchse.load(), 0);
        EXPECT_EQ(p->bStoppeAchse.load(), 0);
        EXPECT_EQ(p->bSchalteAus.load(), 0);
        EXPECT_EQ(p->bNeuStart.load(), 0);
        EXPECT_EQ(p->lStatusVorher.load(), 0);
        EXPECT_EQ(p->bOffDurch[0].load(), 0);
        EXPECT_EQ(p->bGestopptDurch[7].load(), 0);
    }
    EXPECT_EQ(a.bSchalteEin.load(), 3) << "a switch-on is not among them";
    EXPECT_EQ(a.lStatusGestoppt.load(), 26) << "FreigabeMode 2 with art 11";
    EXPECT_EQ(b.lStatusGestoppt.load(), 0);
    EXPECT_EQ(MerkerPuffer[0], 0xFFFC) << "input markers 1, 2 cleared";
    EXPECT_EQ(MerkerPuffer[1] & 3u, 3u) << "status markers 17, 18 set";
    EXPECT_EQ(a.wStopEingangAlt.load(), 0xFFFF);
    EXPECT_EQ(b.wStopEingangAlt.load(), 1) << "last values only of configured axes";

    AchsenLoescheAnforderungen(10);
    EXPECT_EQ(a.lStatusGestoppt.load(), 0);
}

TEST_F(AxisRequests, ClearLocksAndWriteStatusBits) {
    AchsData& a = BereiteAchse(0, 44);
    a.bVerschoben = 1;
    AchsGruppenSperre[2] = 1;
    AchsenLoescheSperre();
    EXPECT_EQ(a.bVerschoben.load(), 0);
    EXPECT_EQ(AchsGruppenSperre[2].load(), 0);

    a.lGestopptAusgang = 1;
    a.lSafeAusgang = 2;
    a.lAusAusgang = 3;
    AchsData& b = BereiteAchse(1, 25);
    b.bSteuerEingaengeAusMerkern = 1;
    b.lGestopptAusgang = 33;
    b.lSafeAusgang = 34;
    b.lAusAusgang = 35;
    AchsenSchreibeStatusBits();
    EXPECT_EQ(Ausgaenge[0].load() & 7u, 6u) << "safe: safe and off-like, not stopped";
    EXPECT_EQ(MerkerPuffer[2] & 7u, 1u) << "stopped with move order, as markers";
    a.lStatus = 13;
    AchsenSchreibeStatusBits();
    EXPECT_EQ(Ausgaenge[0].load() & 7u, 0u);
}

// ---- PLC control inputs --------------------------------------------------------------------------------------

// Inputs 1..4 (word 0, bits 0..3) are STOP, START, OFF, ON of axis 0.
void SteuerEingaengeEinrichten(AchsData& a) {
    const uint16_t* wort = reinterpret_cast<const uint16_t*>(&Eingaenge[0]);
    a.bSteuerEingaengeAktiv = 1;
    a.lStopEingang = 1;
    a.pStopEingangWort = wort;
    a.wStopEingangMaske = 1;
    a.lStartEingang = 2;
    a.pStartEingangWort = wort;
    a.wStartEingangMaske = 2;
    a.lAusEingang = 3;
    a.pAusEingangWort = wort;
    a.wAusEingangMaske = 4;
    a.lEinEingang = 4;
    a.pEinEingangWort = wort;
    a.wEinEingangMaske = 8;
    a.wStopEingangAlt = 0xFFFF;
    a.wStartEingangAlt = 0xFFFF;
    a.wAusEingangAlt = 0xFFFF;
    a.wEinEingangAlt = 0xFFFF;
}
constexpr uint16_t STOP = 1, START = 2, AUS = 4, EIN = 8;

TEST_F(AxisRequests, StopInputLowWithStartHighStopsOnceAndBlinks) {
    AchsData& a = BereiteAchse(0, 13);
    SteuerEingaengeEinrichten(a);
    Eingaenge[0] = START | AUS;
    AchseDekodiereSteuerEingaenge(a);
    EXPECT_EQ(a.bStoppeAchse.load(), 4);
    EXPECT_EQ(a.bStopAnzeigeBlinken.load(), 1);
    a.bStoppeAchse = 0;
    AchseDekodiereSteuerEingaenge(a);
    EXPECT_EQ(a.bStoppeAchse.load(), 0) << "decoded once: nothing changed";

    // A pending stop request holds the decode back; the change stays to be seen.
    a.bStoppeAchse = 1;
    Eingaenge[0] = STOP | START | AUS;
    AchseDekodiereSteuerEingaenge(a);
    EXPECT_EQ(a.wStopEingangAlt.load(), 0);
    a.bStoppeAchse = 0;
    AchseDekodiereSteuerEingaenge(a);
    EXPECT_EQ(a.wStopEingangAlt.load(), 1);
    EXPECT_EQ(a.bStopAnzeigeBlinken.load(), 0);

    // In a transitional state nothing is decoded.
    a.lStatus = 9;
    Eingaenge[0] = START | AUS;
    AchseDekodiereSteuerEingaenge(a);
    EXPECT_EQ(a.bStoppeAchse.load(), 0);

    // Reason 4 already set: no new stop request.
    a.lStatus = 25;
    a.bGestopptDurch[4] = 1;
    AchseDekodiereSteuerEingaenge(a);
    EXPECT_EQ(a.bStoppeAchse.load(), 0);
    EXPECT_EQ(a.bStopAnzeigeBlinken.load(), 1);
}

TEST_F(AxisRequests, StartInputByMode) {
    struct Fall {
        int32_t modus;
        int32_t gestoppt;
        uint8_t referenziert, andererGrund, sperre;
        int8_t fortsetzen, referenz, uebernehmen;
        uint8_t abgelehnt, grund4;
    };
    const Fall faelle[] = {
        {0, 25, 1, 0, 0, 0, 0, 0, 0, 0},
        {1, 26, 1, 0, 0, 0, 0, 4, 0, 0},
        {1, 37, 1, 0, 0, 0, 4, 0, 0, 1},
        {1, 25, 1, 0, 0, 4, 0, 0, 0, 0},
        {1, 25, 1, 1, 0, 0, 0, 0, 1, 0},
        {2, 25, 1, 0, 0, 4, 0, 0, 0, 0},
        {2, 25, 0, 0, 0, 0, 0, 4, 0, 0},   // not referenced: take over and become ready
        {3, 37, 1, 0, 0, 0, 4, 0, 0, 1},
        {3, 25, 1, 1, 0, 0, 0, 0, 1, 0},
        {4, 25, 1, 0, 1, 0, 0, 0, 0, 1},   // group lock: nothing
        {4, 25, 1, 0, 0, 4, 0, 0, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE("mode " + std::to_string(f.modus) + " stopped " + std::to_string(f.gestoppt));
        InitAchsData(-1, 1);
        AchsData& a = BereiteAchse(0, 25);
        SteuerEingaengeEinrichten(a);
        a.Einschaltverfahrmode = f.modus;
        a.lStatusGestoppt = f.gestoppt;
        a.bReferenziert = f.referenziert;
        a.bGestopptDurch[4] = 1;
        a.bGestopptDurch[3] = f.andererGrund;
        a.bVerschoben = f.sperre;
        Eingaenge[0] = STOP | START | AUS;
        AchseDekodiereSteuerEingaenge(a);
        EXPECT_EQ(a.bFortsetzen.load(), f.fortsetzen);
        EXPECT_EQ(a.bReferenzfahrtFortsetzen.load(), f.referenz);
        EXPECT_EQ(a.bUebernehmePositionUndEin.load(), f.uebernehmen);
        EXPECT_EQ(a.bStartAbgelehnt.load(), f.abgelehnt);
        EXPECT_EQ(a.bGestopptDurch[4].load(), f.grund4);
    }
}

TEST_F(AxisRequests, OffAndOnInputs) {
    AchsData& a = BereiteAchse(0, 13);
    SteuerEingaengeEinrichten(a);
    // OFF low: stop and switch-off with code 5; ON high makes the off output blink.
    Eingaenge[0] = STOP | EIN;
    AchseDekodiereSteuerEingaenge(a);
    EXPECT_EQ(a.bStoppeAchse.load(), 5);
    EXPECT_EQ(a.bSchalteAus.load(), 5);
    EXPECT_EQ(a.bAusAnzeigeBlinken.load(), 1);

    // ON high on a disabled axis: switch-on with code 5, and the pair is
    // decoded again once the axis is on.
    InitAchsData(-1, 1);
    AchsData& b = BereiteAchse(0, 7);
    SteuerEingaengeEinrichten(b);
    b.Einschaltverfahrmode = 1;
    b.lStatusGestoppt = 25;
    b.bGestopptDurch[5] = 1;
    Eingaenge[0] = STOP | AUS | EIN;
    AchseDekodiereSteuerEingaenge(b);
    EXPECT_EQ(b.bSchalteEin.load(), 5);
    EXPECT_EQ(b.wEinEingangAlt.load(), 0xFF);
    b.lStatus = 25;  // on again, stopped with move order
    AchseDekodiereSteuerEingaenge(b);
    EXPECT_EQ(b.bSchalteEin.load(), 0) << "the pending switch-on with code 5 is withdrawn";
    EXPECT_EQ(b.bGestopptDurch[5].load(), 0);
    EXPECT_EQ(b.bFortsetzen.load(), 5);

    // Mode 4: resumed only when every axis of the group is on.
    InitAchsData(-1, 1);
    AchsData& c = BereiteAchse(0, 25);
    SteuerEingaengeEinrichten(c);
    c.Einschaltverfahrmode = 4;
    c.bReferenziert = 1;
    c.pGruppenStatusTabelle = &AchsGruppenStatusTabelle[1][0];
    AchsGruppenStatusTabelle[1][0] = 25;
    AchsGruppenStatusTabelle[1][1] = 7;  // another axis of the group, disabled
    Eingaenge[0] = STOP | AUS | EIN;
    AchseDekodiereSteuerEingaenge(c);
    EXPECT_EQ(c.bFortsetzen.load(), 0);
    EXPECT_EQ(c.wEinEingangAlt.load(), 0xFF);
    AchsGruppenStatusTabelle[1][1] = 13;
    AchseDekodiereSteuerEingaenge(c);
    EXPECT_EQ(c.bFortsetzen.load(), 5);
}

TEST_F(AxisRequests, MissingInputsNeitherStopNorSwitchOff) {
    AchsData& a = BereiteAchse(0, 13);
    SteuerEingaengeEinrichten(a);
    a.lStopEingang = 0;
    a.lAusEingang = 0;
    a.pStopEingangWort = &AchsDummyWort;
    a.pAusEingangWort = &AchsDummyWort;
    Eingaenge[0] = 0;
    AchseDekodiereSteuerEingaenge(a);
    EXPECT_EQ(a.bStoppeAchse.load(), 0);
    EXPECT_EQ(a.bSchalteAus.load(), 0);
}

// The inputs drive the axis through the whole cycle: switch on, start, stop,
// resume, switch off.
TEST_F(AxisRequests, ControlInputsSwitchAndMoveTheAxis) {
    AchsData& a = BereiteAchse(0);
    AchsData& andere = BereiteAchse(1);  // no inputs: stays disabled
    SteuerEingaengeEinrichten(a);
    a.Einschaltverfahrmode = 2;
    a.bReferenziert = 1;
    TaktMitEingaengen = true;
    Eingaenge[0] = STOP | AUS;
    Laufen(300);
    ASSERT_EQ(a.lStatus.load(), 7);
    EXPECT_EQ(a.bOffDurch[5].load(), 0);

    // ON high: switched on.
    Eingaenge[0] = STOP | AUS | EIN;
    Laufen(300);
    EXPECT_EQ(a.lStatus.load(), 13);
    EXPECT_EQ(andere.lStatus.load(), 7);

    // A move; STOP low stops it with code 4.
    a.lZielPosition = 500;
    a.bStarteAchse = 3;
    Laufen(30);
    ASSERT_EQ(a.lStatus.load(), 18);
    Eingaenge[0] = START | AUS | EIN;
    Laufen(100);
    EXPECT_EQ(a.lStatus.load(), 25);
    EXPECT_EQ(a.bGestopptDurch[4].load(), 1);
    // STOP high again with START high: the move resumes.
    Eingaenge[0] = STOP | START | AUS | EIN;
    Laufen(30);
    EXPECT_EQ(a.lStatus.load(), 18);
    EXPECT_EQ(a.bWiederanlauf.load(), 1);
    // OFF low: stopped and switched off.
    Eingaenge[0] = STOP | START | EIN;
    Laufen(300);
    EXPECT_EQ(a.lStatus.load(), 7);
    EXPECT_EQ(a.bOffDurch[5].load(), 1);
    // ON and OFF high again: switched on; ON still high resumes by the mode.
    Eingaenge[0] = STOP | START | AUS | EIN;
    Laufen(300);
    EXPECT_EQ(a.lStatus.load(), 18) << "resumed the move stopped by the switch-off";
}

// ---- motor variant -------------------------------------------------------------------------------------------

TEST_F(AxisRequests, MotorVariantFromInputs) {
    AchsData& a = atA[2];
    a.lMotorVarianteEingang1 = 17;
    a.lMotorVarianteEingang2 = 0;   // none: counts as not set
    a.lMotorVarianteEingang3 = 32;
    Eingaenge[1] = 0x8001;          // inputs 17 and 32
    EXPECT_EQ(AchseLeseMotorVariante(2), 5);
    EXPECT_EQ(a.lMotorVariante.load(), 5);
    a.lMotorVarianteEingang2 = 20000;  // outside the image: not set, no read beside it
    a.lMotorVarianteEingang1 = -3;
    EXPECT_EQ(AchseLeseMotorVariante(2), 4);
    EXPECT_EQ(AchseLeseMotorVariante(16), 0);
    atA[5].lMotorVarianteEingang1 = 32;
    AchsenBestimmeMotorVariante();
    EXPECT_EQ(atA[5].lMotorVariante.load(), 1);
    EXPECT_EQ(atA[2].lMotorVariante.load(), 4);
}

// Motor-variant texts that set nothing and request nothing: the tests below
// set the transfer requests themselves.
bool LeereMotorvariante(const char*, std::string& text) {
    text = "[CommObj]\r";
    return true;
}

TEST_F(AxisRequests, MotorVariantParametersWaitForTheTransfer) {
    kinoTARS2_TextSucheRegistrieren(LeereMotorvariante);
    atA[1].lMotorVariante = 3;
    atMCSD[1].bUebertrageAntriebsparameter = 1;
    TaktLoeschtUebertragung = true;
    TaktUebertragungNach = 50;  // 500 ms
    SimulationStarten(TestTakt);
    const uint64_t start = SimulationsZeitMs();
    MacheAktiviereAntriebsparameterDerMotorvariante();
    const uint64_t dauer = SimulationsZeitMs() - start;
    SimulationBeenden();
    KinoTarS2ParameterVerdrahten();
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_GE(dauer, 490u);
    EXPECT_LT(dauer, 1000u);
}

TEST_F(AxisRequests, MotorVariantParametersTimeOut) {
    kinoTARS2_TextSucheRegistrieren(LeereMotorvariante);
    atA[1].lMotorVariante = 3;
    atA[6].lMotorVariante = 1;
    atMCSD[6].bUebertrageAntriebsparameter = 1;
    SimulationStarten(TestTakt);
    const uint64_t start = SimulationsZeitMs();
    MacheAktiviereAntriebsparameterDerMotorvariante();
    const uint64_t dauer = SimulationsZeitMs() - start;
    SimulationBeenden();
    EXPECT_EQ(Fehlernummer.load(), 158);
    EXPECT_GE(dauer, 29990u);
    EXPECT_LT(dauer, 31000u);
    // Raised with the fixed value 17, whichever axis is still loading.
    EXPECT_STREQ(Fehlermeldungstext, "A17 - Time Out beim Laden Antriebsparameter");

    // With a system error set the service does nothing at all.
    SimulationStarten(TestTakt);
    const uint64_t start2 = SimulationsZeitMs();
    MacheAktiviereAntriebsparameterDerMotorvariante();
    EXPECT_EQ(SimulationsZeitMs() - start2, 0u);
    SimulationBeenden();
    KinoTarS2ParameterVerdrahten();
}

}  // namespace
