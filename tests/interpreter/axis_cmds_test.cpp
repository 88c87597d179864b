// The axis commands run by the interpreter step against real axes: 16 virtual
// axes on an empty bus (drive type 15), brought up by the axis state machine,
// with one simulated millisecond = the drive steps, the interpreter step and
// one pass of the axis state machines, in the order of the automatic's cycle.
// Programs are hand-built records in the word layouts of the compiler.
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "axes/state_machine.h"
#include "can/configuration.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/process_image.h"
#include "runtime/runtime_init.h"
#include "interpreter/axis_cmds.h"
#include "interpreter/operands.h"
#include "interpreter/step.h"
#include "programs/compile_handlers.h"
#include "interpreter_fixture.h"

namespace {

// ---- records --------------------------------------------------------------------------------------

using Worte = std::vector<uint16_t>;

uint16_t Lo(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return static_cast<uint16_t>(u & 0xFFFF);
}
uint16_t Hi(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return static_cast<uint16_t>(u >> 16);
}
uint16_t LoI(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF); }
uint16_t HiI(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16); }

Worte operator+(Worte a, const Worte& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record with the line number `zeile`: opcode, length, line, operands.
Worte Satz(uint16_t opcode, uint16_t zeile, std::initializer_list<uint16_t> operanden) {
    Worte w{opcode, static_cast<uint16_t>(3 + operanden.size()), zeile};
    w.insert(w.end(), operanden);
    return w;
}
Worte Ende(uint16_t zeile) { return Satz(13, zeile, {0}); }
// A1:=x as the compiler writes it (150 and its wait 152).
Worte Fahre(uint16_t zeile, uint16_t achse, float x) {
    return Satz(150, zeile, {achse, Lo(x), Hi(x)}) + Satz(152, zeile, {achse});
}

// ---- the cycle --------------------------------------------------------------------------------------

void AchsTakt() {
    const uint32_t tick = ZyklusZaehler.lZyklusTick.fetch_add(1) + 1;
    if (tick % 10 == 0) ZyklusZaehler.lZaehler10ms.fetch_add(1);
    CanZyklusAntriebsknoten();
    AblaufInterpreterSchritt();
    AchsenBearbeiteZustandsmaschine();
}

class AchsBefehle : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SimulationBeenden();
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        ZyklusZaehler.lZyklusTick = 0;
        ZyklusZaehler.lZaehler10ms = 0;
        for (auto& w : Eingaenge) w = 0;
        for (auto& w : Ausgaenge) w = 0;
        wAusgewaehlteAchse = 0;
        MaschinenSteuerblock.lStopZustand = 0;
        SimulationStarten(AchsTakt);

        ErzeugeVirtuelleAchsen();
        UebernehmeAntriebstypen();
        CanKnotenKonfigurieren(1);
        for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a) ASSERT_EQ(UebernehmeAchsParameter(a), UEBERNAHME_OK) << a;
        MaschinenSteuerblock.lAnzahlAchsen = 2;
        ASSERT_TRUE(LaufeBis([] {
            for (const AchsData& a : atA)
                if (a.lStatus.load() != AS_IST_DISABLED) return false;
            return true;
        }));
    }
    void TearDown() override {
        SimulationBeenden();
        MaschinenSteuerblock.lStopZustand = 0;
        MaschinenSteuerblock.lAnzahlAchsen = 0;
        // Registering a program holds the basic-position runner for a while.
        MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
        ZyklusZaehler.lZyklusTick = 0;
        ZyklusZaehler.lZaehler10ms = 0;
        wAusgewaehlteAchse = 0;
        for (auto& w : Eingaenge) w = 0;
        for (auto& w : Ausgaenge) w = 0;
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        InterpreterTest::TearDown();
    }

    static bool LaufeBis(const std::function<bool()>& fertig, int grenze = 20000) {
        for (int ms = 0; ms < grenze; ++ms) {
            if (fertig()) return true;
            Sleep(1);
        }
        return fertig();
    }
    static int32_t Status(int achse) { return atA[achse].lStatus.load(); }
    static bool InRuheFuerTest(int achse) {
        return !AchsStatusFaehrt(Status(achse)) && AchsStatusIstInPosition(Status(achse));
    }

    // Switches the axis on and marks it referenced (as a homing run would).
    static void Einschalten(int achse) {
        atA[achse].bSchalteEin = 1;
        ASSERT_TRUE(LaufeBis([=] { return Status(achse) == AS_ACHSE_IST_ON; })) << Status(achse);
        atA[achse].bReferenziert = 1;
    }
    // Speed in user units per second through the axis service.
    static void Geschwindigkeit(int achse, float v) { ASSERT_EQ(AchseSetzeGeschwindigkeit(achse, v), ACHSE_OK); }

    // Registers the code as program P and starts it in slot 0.
    void Programm(const Worte& code, const char* name = "P") {
        RohProgramm(name, code);
        Starten(0, name);
    }
    // The slot's position in words from the start of P.
    static int64_t Stelle() { return Ip(0, "P"); }
    static bool AmEnde(int64_t endeStelle) { return Stelle() == endeStelle; }
};

// ---- moves -------------------------------------------------------------------------------------------------

// A1:=100: the program stays on the in-position wait while the axis moves and
// goes on only when the axis is in position at 100.
TEST_F(AchsBefehle, MoveGoesOnOnlyWhenTheAxisIsInPosition) {
    Einschalten(0);
    Geschwindigkeit(0, 50.0f);
    Programm(Fahre(1, 0, 100.0f) + Ende(2));

    Sleep(2);
    EXPECT_EQ(Stelle(), 6) << "on the wait";
    EXPECT_TRUE(AchsStatusFaehrt(Status(0))) << Status(0);
    std::vector<int32_t> zustaende;
    ASSERT_TRUE(LaufeBis([&] {
        if (Stelle() == 6 && (zustaende.empty() || zustaende.back() != Status(0))) zustaende.push_back(Status(0));
        return Stelle() == 10;
    }));
    EXPECT_EQ(Status(0), AS_ACHSE_IST_IN_POSITION);
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 100.0f);
    EXPECT_FLOAT_EQ(atA[0].fZielPosition.load(), 100.0f);
    // While the slot waited, the axis was in position only in the last cycle
    // (the state machine runs after the interpreter step).
    ASSERT_FALSE(zustaende.empty());
    EXPECT_EQ(zustaende.back(), AS_ACHSE_IST_IN_POSITION);
    zustaende.pop_back();
    for (int32_t s : zustaende) EXPECT_FALSE(AchsStatusIstInPosition(s)) << s;
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// A1:=100 A2:=R3 as a group: presets and starts run in one step, so both axes
// start in the same cycle; then the waits follow axis by axis.
TEST_F(AchsBefehle, GroupStartsBothAxesInOneStep) {
    Einschalten(0);
    Einschalten(1);
    Geschwindigkeit(0, 100.0f);
    Geschwindigkeit(1, 100.0f);
    RRegister[2] = 40.0f;
    Programm(Satz(271, 1, {0, Lo(100.0f), Hi(100.0f)}) + Satz(270, 1, {1, 2, 0}) + Satz(272, 1, {0}) +
             Satz(272, 1, {1}) + Satz(152, 1, {0}) + Satz(152, 1, {1}) + Ende(2));

    Sleep(1);
    EXPECT_EQ(Stelle(), 20) << "presets and starts in one step";
    EXPECT_TRUE(AchsStatusFaehrt(Status(0))) << Status(0);
    EXPECT_TRUE(AchsStatusFaehrt(Status(1))) << Status(1);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 24; }));  // axis 1 waited for, axis 2 is already there
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 100.0f);
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(1), 40.0f);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 28; }));
}

// When axis 2 of a group is not ready, axis 1 (whose preset has set its start)
// starts alone, and the program waits on the preset of axis 2.
TEST_F(AchsBefehle, GroupMemberNotReadyHoldsTheGroupAfterTheFirstStarts) {
    Einschalten(0);
    Geschwindigkeit(0, 100.0f);
    Programm(Satz(271, 1, {0, Lo(50.0f), Hi(50.0f)}) + Satz(271, 1, {1, Lo(50.0f), Hi(50.0f)}) +
             Satz(272, 1, {0}) + Satz(272, 1, {1}) + Ende(2));
    Sleep(3);
    EXPECT_EQ(Stelle(), 6);
    EXPECT_EQ(atA[1].bStartAbgelehnt.load(), 1);
    EXPECT_TRUE(AchsStatusFaehrt(Status(0)));
    EXPECT_EQ(Status(1), AS_IST_DISABLED);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// Refusals of a single move: the error raised, the slot on its record, the
// axis not moving. An axis that is off or faulted is no error: the move waits
// with the refusal flag set.
TEST_F(AchsBefehle, SingleMoveRefusalsAndWaits) {
    struct Fall {
        const char* name;
        std::function<void()> vorbereiten;
        int32_t fehler;
        bool abgelehnt;
    };
    const Fall faelle[] = {
        {"not referenced", [] { atA[0].bReferenziert = 0; }, 525, false},
        {"displaced", [] { atA[0].bVerschoben = 1; }, 582, false},
        {"gantry slave", [] { atA[0].bGantrySlave = 1; }, 593, false},
        {"beyond the upper limit", [] { atA[0].fSoftwareEndlageMax = 50.0f; }, 524, false},
        {"measuring mode", [] { atA[0].lStatus = AS_ACHSE_MESSMODE_AKTIV; }, 586, false},
        {"switched off",
         [] {
             atA[0].bSchalteAus = 1;
             Sleep(50);
         },
         0, true},
        {"faulted", [] { atA[0].lStatus = AS_ACHSE_IST_GESTOERT; }, 0, true},
        {"abandon pending", [] { atA[0].bUebernehmePositionUndEin = 1; }, 0, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TearDown();
        SetUp();
        Einschalten(0);
        f.vorbereiten();
        atA[0].bStartAbgelehnt = 0;
        const float vorher = AchseHoleIstPosition(0);
        Programm(Fahre(1, 0, 100.0f) + Ende(2));
        // Without the state machine: one interpreter step, as the cycle would.
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        EXPECT_EQ(Stelle(), 0);
        EXPECT_EQ(atA[0].bStartAbgelehnt.load(), f.abgelehnt ? 1 : 0);
        if (f.fehler != 0) {
            EXPECT_EQ(lFehlerAchse.load(), 0);
        }
        EXPECT_EQ(atA[0].bStarteAchse.load(), 0);
        EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), vorher);
    }
}

// A move while the axis still runs a previous target is refused with 523.
TEST_F(AchsBefehle, MoveWhileMovingRaises523) {
    Einschalten(0);
    Geschwindigkeit(0, 10.0f);
    Programm(Satz(207, 1, {0}) + Fahre(2, 0, 100.0f) + Fahre(3, 0, 200.0f) + Ende(4));
    ASSERT_TRUE(LaufeBis([] { return lAblaufFehlernummer.load() != 0; }, 50));
    EXPECT_EQ(lAblaufFehlernummer.load(), 523);
    EXPECT_EQ(Stelle(), 14) << "on the second move";
}

// AX:=A2 selects axis 2 for the X forms; X without a drive type on the
// selected axis raises 108 as sequence and as system error.
TEST_F(AchsBefehle, SelectedAxisAndXWithoutDriveType) {
    Einschalten(1);
    Geschwindigkeit(1, 100.0f);
    Programm(Satz(678, 1, {1, 0, 0}) + Fahre(2, ACHSWORT_X, 30.0f) + Satz(678, 3, {15, 0, 0}) +
             Fahre(4, ACHSWORT_X, 30.0f) + Ende(5));
    atA[15].lAntriebstyp = 0;
    ASSERT_TRUE(LaufeBis([] { return lAblaufFehlernummer.load() != 0; }, 2000));
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(1), 30.0f);
    EXPECT_EQ(wAusgewaehlteAchse.load(), 16);
    EXPECT_EQ(lAblaufFehlernummer.load(), 108);
    EXPECT_EQ(Fehlernummer.load(), 108);
    EXPECT_EQ(lFehlerAchse.load(), 15);
    EXPECT_EQ(Stelle(), 22);
}

// While the stop machine runs, the holding executors do nothing.
TEST_F(AchsBefehle, MovesHoldWhileTheStopMachineRuns) {
    Einschalten(0);
    MaschinenSteuerblock.lStopZustand = 3;
    Programm(Fahre(1, 0, 10.0f) + Ende(2));
    Sleep(5);
    EXPECT_EQ(Stelle(), 0);
    EXPECT_EQ(Status(0), AS_ACHSE_IST_ON);
    MaschinenSteuerblock.lStopZustand = 0;
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 10; }));
}

// ---- positioning mode, actual position, speed -----------------------------------------------------------------

// G91.A1 then A1:=10 twice moves by 10 and 10 again; G90.A1 then twice to 10.
TEST_F(AchsBefehle, RelativeAndAbsoluteTargets) {
    struct Fall {
        uint16_t opcode;
        float erwartet;
    };
    for (const Fall f : {Fall{171, 20.0f}, Fall{169, 10.0f}, Fall{170, 20.0f}, Fall{168, 10.0f}}) {
        SCOPED_TRACE(f.opcode);
        TearDown();
        SetUp();
        Einschalten(0);
        Geschwindigkeit(0, 100.0f);
        const bool alle = f.opcode == 168 || f.opcode == 170;
        Programm(Satz(f.opcode, 1, {0}) + Fahre(2, 0, 10.0f) + Fahre(3, 0, 10.0f) + Ende(4));
        ASSERT_TRUE(LaufeBis([] { return Stelle() == 24; }));
        EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), f.erwartet);
        if (alle) {
            EXPECT_EQ(atA[1].bAbsolutMass.load(), atA[0].bAbsolutMass.load());
        }
        EXPECT_EQ(atA[2].bAbsolutMass.load(), 1) << "beyond the configured axes";
    }
}

// G29: the offset makes the last target (literal form) or the measured
// position (R forms) read as the given value.
TEST_F(AchsBefehle, SetActualPositionForms) {
    Einschalten(0);
    Geschwindigkeit(0, 100.0f);
    Programm(Fahre(1, 0, 25.0f) + Ende(2));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 10; }));
    RRegister[4] = 7.0f;
    RRegister[5] = 2.0f;
    struct Fall {
        Worte satz;
        float offset;
    };
    const Fall faelle[] = {
        {Satz(154, 1, {0, Lo(100.0f), Hi(100.0f)}), 100.0f - 25.0f},
        {Satz(155, 1, {0, 4, 0}), 7.0f - 25.0f},
        {Satz(439, 1, {0, 4, 5}), 7.0f - 2.0f},
        {Satz(440, 1, {0, Lo(9.0f), Hi(9.0f), Lo(4.0f), Hi(4.0f), 0}), 5.0f},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.satz[0]);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        atA[0].fPositionsOffset = -1.0f;
        Programm(f.satz + Ende(2));
        AblaufInterpreterSchritt();
        EXPECT_EQ(Stelle(), f.satz[1]);
        EXPECT_FLOAT_EQ(atA[0].fPositionsOffset.load(), f.offset);
    }
    // The measured position with the offset of the last form.
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 30.0f);
}

// FA: on an axis that is off the statement waits without an error; a speed
// above the axis maximum raises 532.
TEST_F(AchsBefehle, SpeedWaitsForTheAxisAndRefusesTooHighValues) {
    Programm(Satz(163, 1, {0, Lo(12.0f), Hi(12.0f)}) + Satz(163, 2, {0, Lo(1.0e9f), Hi(1.0e9f)}) + Ende(3));
    Sleep(5);
    EXPECT_EQ(Stelle(), 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    Einschalten(0);
    ASSERT_TRUE(LaufeBis([] { return lAblaufFehlernummer.load() != 0; }, 50));
    EXPECT_FLOAT_EQ(atA[0].fGeschwindigkeit.load(), 12.0f);
    EXPECT_EQ(lAblaufFehlernummer.load(), 532);
    EXPECT_EQ(Stelle(), 6);
}

// ---- homing and reference point ----------------------------------------------------------------------------

// G25.A1 homes the axis through its states; the program goes on when the
// axis is referenced at rest.
TEST_F(AchsBefehle, HomingRunThroughItsStates) {
    Einschalten(0);
    atA[0].bReferenziert = 0;
    Programm(Satz(157, 1, {0}) + Satz(158, 1, {0}) + Satz(159, 1, {0, 0xFFF8, 0}) + Ende(2));
    std::vector<int32_t> gesehen;
    ASSERT_TRUE(LaufeBis([&] {
        if (gesehen.empty() || gesehen.back() != Status(0)) gesehen.push_back(Status(0));
        return Stelle() == 14;
    }));
    EXPECT_EQ(Status(0), AS_ACHSE_REFERENZFAHRT_FERTIG);
    EXPECT_EQ(atA[0].bReferenziert.load(), 1);
    // Through the homing states (the run itself from state 30 on).
    std::string verlauf;
    for (int32_t z : gesehen) verlauf += std::to_string(z) + " ";
    EXPECT_NE(std::find(gesehen.begin(), gesehen.end(), AS_ACHSE_REFERENZFAHRT_WURDE_GESTARTET), gesehen.end())
        << verlauf;
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// G25.A1 on a moving axis: system error 523 with the axis number, and the
// program stays.
TEST_F(AchsBefehle, HomingWhileMovingRaisesTheSystemError) {
    Einschalten(0);
    Geschwindigkeit(0, 10.0f);
    Programm(Satz(207, 1, {0}) + Fahre(2, 0, 100.0f) + Satz(157, 3, {0}) + Ende(4));
    ASSERT_TRUE(LaufeBis([] { return Fehlernummer.load() != 0; }, 50));
    EXPECT_EQ(Fehlernummer.load(), 523);
    EXPECT_EQ(lFehlerAchse.load(), 0);
    EXPECT_STREQ(acFehlerProgramm, "P");
    EXPECT_EQ(Stelle(), 14);
    EXPECT_EQ(atA[0].bReferenzfahrt.load(), 0);
}

// G26.A1.5: sets the reference point with the set-home position 5, and the
// home position of a homing run (axis parameter 61) stays; on an axis in the
// measuring mode 586 at once; on an axis that is off it still sets the
// request.
TEST_F(AchsBefehle, ReferencePoint) {
    Einschalten(0);
    atA[0].bReferenziert = 0;
    atA[0].fReferenzpunkt = 2.0f;
    const int32_t heim = static_cast<int32_t>(2.0f * atA[0].fSkalierung.load());
    atA[0].lReferenzpunkt = heim;
    Programm(Satz(327, 1, {0, Lo(5.0f), Hi(5.0f)}) + Satz(329, 1, {0}) + Satz(330, 1, {0}) + Ende(2));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 14; }));
    EXPECT_EQ(atA[0].bReferenziert.load(), 1);
    EXPECT_FLOAT_EQ(atA[0].fReferenzSetzPosition.load(), 5.0f);
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 5.0f);
    EXPECT_FLOAT_EQ(atA[0].fReferenzpunkt.load(), 2.0f);
    EXPECT_EQ(atA[0].lReferenzpunkt.load(), heim);

    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    Programm(Satz(327, 1, {1, 0, 0}) + Ende(2));
    AblaufInterpreterSchritt();
    EXPECT_EQ(atA[1].bSetzeReferenzpunkt.load(), 1) << "axis 2 is off";
    EXPECT_EQ(Stelle(), 6);

    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    atA[1].lStatus = AS_ACHSE_MESSMODE_AKTIV;
    atA[1].bSetzeReferenzpunkt = 0;
    Programm(Satz(327, 1, {1, 0, 0}) + Ende(2));
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 586);
    EXPECT_EQ(atA[1].bSetzeReferenzpunkt.load(), 0);
}

// ---- stopping, resuming, abandoning ---------------------------------------------------------------------------

// G210.A1, A1:=100, STOP.A1, START.A1, G213.A1: the stop interrupts the move,
// the resume restarts it, and the rest wait ends at the target.
TEST_F(AchsBefehle, StopAndResumeRestartTheMove) {
    Einschalten(0);
    Geschwindigkeit(0, 50.0f);
    atA[0].Einschaltverfahrmode = 1;
    Programm(Satz(207, 1, {0}) + Fahre(2, 0, 100.0f) + Satz(453, 3, {0}) + Satz(461, 3, {0}) +
             Satz(451, 4, {0}) + Satz(459, 4, {0}) + Satz(209, 5, {0}) + Ende(6));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 22; }, 100)) << "on START.A1";
    EXPECT_EQ(Status(0), AS_IST_GESTOPPT_MIT_FAHRAUFTRAG);
    EXPECT_EQ(atA[0].bGestopptDurch[2].load(), 1);
    const float gestopptBei = AchseHoleIstPosition(0);
    EXPECT_LT(gestopptBei, 100.0f);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 30; }, 50)) << "resumed";
    EXPECT_EQ(atA[0].bGestopptDurch[2].load(), 0);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 34; }));
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 100.0f);
    EXPECT_EQ(atA[0].bG210Modus.load(), 0);
}

// START.A1 while another party (the operator, index 1) also holds the axis:
// refused, and the resume wait passes at once without a move.
TEST_F(AchsBefehle, ResumeRefusedWhileAnotherPartyHoldsTheAxis) {
    Einschalten(0);
    Geschwindigkeit(0, 50.0f);
    atA[0].Einschaltverfahrmode = 1;
    Programm(Satz(207, 1, {0}) + Fahre(2, 0, 100.0f) + Satz(453, 3, {0}) + Satz(461, 3, {0}) + Ende(4));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 22; }, 100));
    atA[0].bGestopptDurch[1] = 1;
    AlleAblaeufeLeeren();
    Programm(Satz(451, 1, {0}) + Satz(459, 1, {0}) + Ende(2), "Q");
    Sleep(2);
    EXPECT_EQ(Ip(0, "Q"), 8);
    EXPECT_EQ(atA[0].bStartAbgelehnt.load(), 1);
    EXPECT_EQ(atA[0].bFortsetzen.load(), 0);
    EXPECT_EQ(Status(0), AS_IST_GESTOPPT_MIT_FAHRAUFTRAG);
}

// The resume request by Einschaltverfahrmode and stop state (one step, the
// state machine not run): which request byte START.A1 sets.
TEST_F(AchsBefehle, ResumeRequestByModeAndStopState) {
    struct Fall {
        int32_t modus;
        int32_t gestoppt;
        uint8_t referenziert;
        uint8_t sperre;
        int8_t fortsetzen, referenzFortsetzen, abbruch;
        uint8_t gestopptDurch2;
    };
    const Fall faelle[] = {
        {0, 25, 1, 0, 0, 0, 0, 0},  {1, 25, 1, 0, 2, 0, 0, 0},  {1, 26, 1, 0, 0, 0, 1, 0},
        {1, 37, 1, 0, 0, 2, 0, 1},  {2, 25, 1, 0, 2, 0, 0, 0},  {2, 25, 0, 0, 0, 0, 1, 0},
        {3, 37, 0, 0, 0, 2, 0, 0},  {4, 25, 1, 0, 2, 0, 0, 0},  {4, 25, 1, 1, 0, 0, 0, 1},
        {7, 25, 1, 0, 0, 0, 0, 1},
    };
    Einschalten(0);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << "mode " << f.modus << " stop state " << f.gestoppt);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        AchsData& a = atA[0];
        a.lStatus = f.gestoppt == 37 ? AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT : AS_IST_GESTOPPT_MIT_FAHRAUFTRAG;
        a.lStatusGestoppt = f.gestoppt;
        a.Einschaltverfahrmode = f.modus;
        a.bReferenziert = f.referenziert;
        a.bVerschoben = f.sperre;
        a.bGestopptDurch[2] = 1;
        a.bFortsetzen = 0;
        a.bReferenzfahrtFortsetzen = 0;
        a.bUebernehmePositionUndEin = 0;
        Programm(Satz(451, 1, {0}) + Ende(2));
        AblaufInterpreterSchritt();
        EXPECT_EQ(Stelle(), 4);
        EXPECT_EQ(a.bFortsetzen.load(), f.fortsetzen);
        EXPECT_EQ(a.bReferenzfahrtFortsetzen.load(), f.referenzFortsetzen);
        EXPECT_EQ(a.bUebernehmePositionUndEin.load(), f.abbruch);
        EXPECT_EQ(a.bGestopptDurch[2].load(), f.gestopptDurch2);
    }
}

// STOP.A1 on an axis in position: the stop wait goes on once the state
// machine reports state 26; ABORT.A1 then drops the stopped state, its wait
// goes on once the request is consumed, and the axis is on again.
TEST_F(AchsBefehle, StopAtRestThenAbandon) {
    Einschalten(0);
    Programm(Satz(453, 1, {0}) + Satz(461, 1, {0}) + Satz(464, 2, {0}) + Satz(528, 2, {0}) + Ende(3));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 8; }, 10));
    EXPECT_EQ(Status(0), AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 16; }, 50));
    EXPECT_EQ(atA[0].bGestopptDurch[2].load(), 0);
    ASSERT_TRUE(LaufeBis([] { return Status(0) == AS_ACHSE_IST_ON; }, 100));
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// ABORT.A1 while the stop request is still pending waits; on a moving axis 523.
TEST_F(AchsBefehle, AbandonWaitsForAPendingStopAndRefusesAMovingAxis) {
    Einschalten(0);
    atA[0].bStoppeAchse = 1;
    Programm(Satz(464, 1, {0}) + Ende(2));
    AblaufInterpreterSchritt();
    EXPECT_EQ(Stelle(), 0);
    EXPECT_EQ(atA[0].bUebernehmePositionUndEin.load(), 0);
    atA[0].bStoppeAchse = 0;
    atA[0].lStatus = AS_ACHSE_LAEUFT;
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 523);
    EXPECT_EQ(Stelle(), 0);
}

// OFF.A1 switches the axis off; ON.A1 switches it on again and resumes.
TEST_F(AchsBefehle, SwitchOffAndOn) {
    Einschalten(0);
    atA[0].Einschaltverfahrmode = 1;
    Programm(Satz(456, 1, {0}) + Satz(462, 1, {0}) + Satz(455, 2, {0}) + Satz(463, 2, {0}) + Satz(452, 2, {0}) +
             Satz(460, 2, {0}) + Ende(3));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 8; }, 500));
    EXPECT_TRUE(AchsStatusIstAus(Status(0))) << Status(0);
    EXPECT_EQ(atA[0].bOffDurch[3].load(), 1);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 24; }, 2000));
    EXPECT_EQ(Status(0), AS_ACHSE_IST_ON);
    EXPECT_EQ(atA[0].bOffDurch[3].load(), 0);
}

// ON.A1 while another party's switch-on request is pending waits until that
// request has been consumed.
TEST_F(AchsBefehle, SwitchOnWaitsForAPendingRequest) {
    atA[0].bSchalteEin = 5;
    Programm(Satz(455, 1, {0}) + Ende(2));
    AblaufInterpreterSchritt();
    EXPECT_EQ(Stelle(), 0);
    EXPECT_EQ(atA[0].bSchalteEin.load(), 5);
    // The state machine takes the pending request; then the statement's own.
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 4; }, 50));
    EXPECT_EQ(atA[0].bOffDurch[5].load(), 0);
}

// Masked STOP and OFF: every listed axis gets the request.
TEST_F(AchsBefehle, MaskForms) {
    // Axes 1 and 3 (bytes 8 and 10).
    Programm(Satz(346, 1, {0, 0x0001, 0x0001, 0, 0, 0, 0, 0, 0}) + Satz(348, 2, {0, 0x0100, 0, 0, 0, 0, 0, 0, 0x0100}) +
             Ende(3));
    // Only the interpreter: the requests stay for inspection.
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        SCOPED_TRACE(i);
        const bool gestoppt = i == 0 || i == 2;
        const bool aus = i == 1 || i == 15;
        EXPECT_EQ(atA[i].bStoppeAchse.load(), gestoppt ? 2 : (aus ? 3 : 0));
        EXPECT_EQ(atA[i].bSchalteAus.load(), aus ? 3 : 0);
    }
}

// G140.A1 disables into the measuring mode, G141.A1 enables again; G141.A1 on
// an axis that is off raises 590, G140.A1 on a moving axis 523.
TEST_F(AchsBefehle, MeasuringMode) {
    Einschalten(0);
    Programm(Satz(479, 1, {0}) + Satz(480, 1, {0}) + Satz(481, 2, {0}) + Satz(482, 2, {0}) + Ende(3));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 8; }, 2000));
    EXPECT_TRUE(AchsStatusIstMessmode(Status(0))) << Status(0);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 16; }, 2000));
    EXPECT_FALSE(AchsStatusIstMessmode(Status(0))) << Status(0);

    struct Fall {
        uint16_t opcode;
        int32_t status;
        int32_t gestoppt;
        int32_t fehler;
    };
    for (const Fall f : {Fall{481, AS_IST_DISABLED, 0, 590}, Fall{481, AS_ACHSE_LAEUFT, 0, 523},
                         Fall{481, AS_IST_GESTOPPT_MIT_FAHRAUFTRAG, 25, 584}, Fall{479, AS_ACHSE_LAEUFT, 0, 523},
                         Fall{479, AS_IST_GESTOPPT_MIT_FAHRAUFTRAG, 25, 584}}) {
        SCOPED_TRACE(testing::Message() << f.opcode << " in state " << f.status);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerZustandLoeschen();
        atA[1].lStatus = f.status;
        atA[1].lStatusGestoppt = f.gestoppt;
        Programm(Satz(f.opcode, 1, {1}) + Ende(2));
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        EXPECT_EQ(lFehlerAchse.load(), 1);
        EXPECT_EQ(Stelle(), 0);
    }
}

// G142.A/G143.A set the RQ3/RQ8 switch bytes (the virtual axis clears them);
// the all-axes forms raise 590 with axis 0; SSI never finishes.
TEST_F(AchsBefehle, SwitchBytesAllAxesFormsAndSsi) {
    Programm(Satz(175, 1, {0}) + Satz(177, 2, {1}) + Ende(3));
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(atA[0].bG142Anforderung.load(), 1);
    EXPECT_EQ(atA[1].bG143Anforderung.load(), 1);
    EXPECT_TRUE(LaufeBis([] { return atA[0].bG142Anforderung.load() == 0 && atA[1].bG143Anforderung.load() == 0; }, 50));

    for (uint16_t opcode : {174, 176}) {
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerZustandLoeschen();
        Programm(Satz(opcode, 1, {0}) + Ende(2));
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), 590) << opcode;
        EXPECT_EQ(lFehlerAchse.load(), 0);
    }
    for (uint16_t opcode : {447, 448, 449, 450, 350}) {
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerZustandLoeschen();
        Programm(Satz(opcode, 1, {0, 4, 0}) + Ende(2));
        Sleep(5);
        EXPECT_EQ(Stelle(), 0) << opcode;
        EXPECT_EQ(lAblaufFehlernummer.load(), 0) << opcode;
    }
}

// ---- rest waits and position conditions -------------------------------------------------------------------------

// G221.1.A1.x.L jumps when the actual position is greater than x, G221.0 when
// it is less; equality never jumps. The jump skips a marker-setting N record.
TEST_F(AchsBefehle, PositionComparisonJumpsOnlyOnStrictInequality) {
    Einschalten(0);
    Geschwindigkeit(0, 100.0f);
    Programm(Fahre(1, 0, 100.0f) + Ende(2));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 10; }));
    struct Fall {
        uint16_t bedingung;
        float wert;
        bool springt;
    };
    for (const Fall f : {Fall{1, 100.0f, false}, Fall{0, 100.0f, false}, Fall{1, 99.5f, true}, Fall{0, 99.5f, false},
                         Fall{0, 100.5f, true}, Fall{1, 100.5f, false}}) {
        for (bool register_ : {false, true}) {
            SCOPED_TRACE(testing::Message() << "condition " << f.bedingung << " value " << f.wert << " R " << register_);
            AlleAblaeufeLeeren();
            VerzeichnisLeeren();
            RRegister[9] = f.wert;
            // Jump distance 14: from the 214/215 record over the END behind it.
            const Worte sprung = register_ ? Satz(214, 1, {0, 14, 0, f.bedingung, 0, 9, 0})
                                           : Satz(215, 1, {0, 14, 0, f.bedingung, 0, Lo(f.wert), Hi(f.wert)});
            Programm(sprung + Ende(2) + Ende(3));
            AblaufInterpreterSchritt();
            EXPECT_EQ(Stelle(), f.springt ? 14 : 10);
        }
    }
}

// G222 calls the sub-program when the comparison holds and returns behind
// it; G230 waits until the position has passed the value.
TEST_F(AchsBefehle, PositionCallAndWait) {
    Einschalten(0);
    Geschwindigkeit(0, 100.0f);
    RohProgramm("SUBPRG", Satz(678, 1, {8, 0, 0}) + Ende(2));  // AX:=A9
    auto name = [] {
        Worte n(10, 0);
        std::memcpy(n.data(), "SUBPRG", 6);
        return n;
    };
    Worte g222 = Satz(217, 3, {1, 0, 0, Lo(50.0f), Hi(50.0f)}) + name();
    g222[1] = 18;
    Programm(Satz(207, 1, {0}) + Fahre(2, 0, 100.0f) + g222 + Satz(219, 4, {1, 0, 0, Lo(60.0f), Hi(60.0f)}) +
             g222 + Ende(5));
    // The first G222 sees the axis at the start: no call.
    ASSERT_TRUE(LaufeBis([] { return Stelle() >= 32; }, 20));
    EXPECT_EQ(wAusgewaehlteAchse.load(), 0);
    // G230 passes beyond 60; the second G222 calls the sub-program.
    ASSERT_TRUE(LaufeBis([] { return wAusgewaehlteAchse.load() == 9; }, 3000));
    EXPECT_GT(AchseHoleIstPosition(0), 60.0f);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 58; }, 50));
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 0);
}

// G211.A and G211.A0 jump on rest; G231.A waits until the remaining distance
// is small enough.
TEST_F(AchsBefehle, RestJumpsAndRemainingDistance) {
    Einschalten(0);
    Einschalten(1);
    struct Fall {
        Worte satz;
        int32_t status0;
        bool springt;
    };
    const Fall faelle[] = {
        {Satz(211, 1, {0, 12, 0, 1, 0}), AS_ACHSE_IST_IN_POSITION, true},
        {Satz(211, 1, {0, 12, 0, 1, 0}), AS_ACHSE_LAEUFT, false},
        {Satz(211, 1, {0, 12, 0, 0, 0}), AS_ACHSE_LAEUFT, true},
        {Satz(210, 1, {0, 12, 0, 1, 0}), AS_ACHSE_IST_ON, true},
        {Satz(210, 1, {0, 12, 0, 1, 0}), AS_ACHSE_LAEUFT, false},
        {Satz(210, 1, {0, 12, 0, 0, 0}), AS_ACHSE_LAEUFT, true},
        {Satz(210, 1, {0, 12, 0, 0, 0}), AS_ACHSE_IST_ON, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.satz[0] << " condition " << f.satz[6] << " state " << f.status0);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        atA[0].lStatus = f.status0;
        Programm(f.satz + Ende(2) + Ende(3));
        AblaufInterpreterSchritt();
        EXPECT_EQ(Stelle(), f.springt ? 12 : 8);
    }

    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    atA[0].lStatus = AS_ACHSE_IST_ON;
    Geschwindigkeit(0, 100.0f);
    Programm(Satz(207, 1, {0}) + Fahre(2, 0, 100.0f) + Satz(345, 3, {0, Lo(5.0f), Hi(5.0f)}) + Ende(4));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 20; }, 3000));
    const float bei = AchseHoleIstPosition(0);
    EXPECT_GE(bei, 95.0f);
    EXPECT_LT(bei, 96.0f);
}

// G213.A0 waits for every configured, switchable axis at rest and clears the
// flags of G210.A0; G212.A0.1.SUB calls the sub-program once when all axes
// are in position and the program continues behind the statement.
TEST_F(AchsBefehle, AllAxesRestWaitAndCall) {
    Einschalten(0);
    Einschalten(1);
    Geschwindigkeit(0, 100.0f);
    Geschwindigkeit(1, 50.0f);
    RohProgramm("SUBPRG", Satz(678, 1, {8, 0, 0}) + Ende(2));  // AX:=A9
    Worte name(10, 0);
    std::memcpy(name.data(), "SUBPRG", 6);
    Worte aufruf = Satz(212, 5, {1}) + name;
    aufruf[1] = 14;
    // 206 (0), 150/152 axis 1 (4), 150/152 axis 2 (14), 208 (24), 212 (28), END (42).
    Programm(Satz(206, 1, {0}) + Fahre(2, 0, 10.0f) + Fahre(3, 1, 10.0f) + Satz(208, 4, {0}) + aufruf + Ende(6));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 24; }, 20));
    EXPECT_EQ(atA[0].bG210Modus.load(), 1);
    EXPECT_TRUE(AchsStatusFaehrt(Status(1)));
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 28; }));
    EXPECT_TRUE(InRuheFuerTest(0));
    EXPECT_TRUE(InRuheFuerTest(1));
    EXPECT_EQ(atA[0].bG210Modus.load(), 0);
    EXPECT_EQ(atA[1].bG210Modus.load(), 0);
    EXPECT_EQ(atA[2].bG210Modus.load(), 0) << "beyond the configured axes";
    ASSERT_TRUE(LaufeBis([] { return wAusgewaehlteAchse.load() == 9 && Stelle() == 42; }, 20));
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// The axis opcodes without executor end with 514: the all-axes G123Q.A, the
// interpolation block and the path ramps.
TEST_F(AchsBefehle, OpcodesWithoutExecutorRaise514) {
    for (uint16_t opcode : {161, 162, 274, 276, 277, 283, 284, 336}) {
        SCOPED_TRACE(opcode);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerZustandLoeschen();
        Programm(Satz(opcode, 1, {0, 0, 0}) + Ende(2));
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_UNBEKANNTER_BEFEHL);
        EXPECT_EQ(Stelle(), 0);
    }
}

// ---- start conditions ----------------------------------------------------------------------------------------

// G123.A1 M17.1: with marker 17 clear, A1:=100 goes on at once without moving
// and clears the condition, so the next A1:=100 moves; with it set the move
// runs, and clearing the marker during the move stops the axis.
TEST_F(AchsBefehle, StartConditionOnAMarker) {
    Einschalten(0);
    Geschwindigkeit(0, 50.0f);
    const Worte bedingung = Satz(173, 1, {0, 17, 1, 0, ABBILD_MERKER});
    Programm(bedingung + Fahre(2, 0, 100.0f) + Fahre(3, 0, 20.0f) + Ende(4));
    Sleep(3);
    EXPECT_EQ(Stelle(), 18) << "the move was skipped";
    EXPECT_EQ(atA[0].bEingangsStopAusgeloest.load(), 1);
    EXPECT_EQ(atA[0].lEingangsStop1Modus.load(), 0);
    EXPECT_EQ(atA[0].bStartAbgelehnt.load(), 0);
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 28; }));
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 20.0f);

    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    Merker[1] = 0x0001;  // marker 17
    Programm(bedingung + Fahre(2, 0, 100.0f) + Ende(3));
    ASSERT_TRUE(LaufeBis([] { return AchseHoleIstPosition(0) > 50.0f; }));
    EXPECT_EQ(atA[0].lEingangsStop1Modus.load(), 2) << "running";
    Merker[1] = 0;
    ASSERT_TRUE(LaufeBis([] { return !AchsStatusFaehrt(Status(0)); }, 100));
    EXPECT_EQ(atA[0].bEingangsStopAusgeloest.load(), 1);
    EXPECT_LT(AchseHoleIstPosition(0), 100.0f);
}

// Bit numbers of the conditions: word and bit of the image, direct and
// through an N-Register; the all-axes form arms every configured axis.
TEST_F(AchsBefehle, StartConditionBitAddresses) {
    struct Fall {
        uint16_t opcode;
        uint16_t operand;
        int32_t n1;
        uint16_t basis;
        uint16_t abbild;
        const uint16_t* wort;
        int8_t bit;
        int32_t fehler;
    };
    const auto* eingaenge = reinterpret_cast<const uint16_t*>(&Eingaenge[0]);
    const auto* ausgaenge = reinterpret_cast<const uint16_t*>(&Ausgaenge[0]);
    const Fall faelle[] = {
        {173, 16, 0, 0, ABBILD_MERKER, Merker + 0, 15, 0},
        {173, 17, 0, 0, ABBILD_MERKER, Merker + 1, 0, 0},
        {173, 17, 0, 3, ABBILD_MERKER, Merker + 4, 0, 0},
        {172, 3, 0, 0, ABBILD_EINGAENGE, eingaenge + 0, 2, 0},
        {160, 8192 - 1, 0, 0, ABBILD_AUSGAENGE, ausgaenge + 511, 14, 0},
        {173, 8192, 0, 0, ABBILD_EINGAENGE, eingaenge + 511, 15, 0},  // the last bit is direct
        {173, 0x2000 + 1, 40, 0, ABBILD_EINGAENGE, eingaenge + 2, 7, 0},
        {173, 0x2000 + 1, 0, 0, ABBILD_EINGAENGE, nullptr, 0, 519},
        {173, 0x2000 + 1, 8193, 0, ABBILD_EINGAENGE, nullptr, 0, 520},
        {173, 8192 - 1, 0, 1, ABBILD_AUSGAENGE, nullptr, 0, 520},
        {173, 5, 0, 0, 9, nullptr, 0, 532},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.opcode << " operand " << f.operand);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerZustandLoeschen();
        for (AchsData& a : atA) {
            a.lEingangsStop1Modus = 0;
            a.lEingangsStop2Modus = 0;
        }
        NRegister[0] = f.n1;
        Programm(Satz(f.opcode, 1, {0, f.operand, 1, f.basis, f.abbild}) + Ende(2));
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        if (f.fehler != 0) {
            EXPECT_EQ(Stelle(), 0);
            EXPECT_EQ(atA[0].lEingangsStop1Modus.load(), 0);
            continue;
        }
        EXPECT_EQ(Stelle(), 8);
        const int bis = f.opcode == 172 ? 2 : 1;
        for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
            const bool bewaffnet = i < bis;
            EXPECT_EQ(atA[i].lEingangsStop1Modus.load(), bewaffnet && f.opcode != 160 ? 1 : 0) << i;
            EXPECT_EQ(atA[i].lEingangsStop2Modus.load(), bewaffnet && f.opcode == 160 ? 1 : 0) << i;
            if (!bewaffnet) continue;
            EXPECT_EQ(atA[i].pEingangsStopWort.load(), f.wort) << i;
            EXPECT_EQ(atA[i].cEingangsStopBit.load(), f.bit) << i;
            EXPECT_EQ(atA[i].cEingangsStopPegel.load(), 1) << i;
        }
    }
}

// ---- axis values, axis parameters, drive parameters -------------------------------------------------------------

// RA1.9:=500 (index 8) sets the upper limit and clears the offset; reading
// index 8 then yields 500; index 4 (no field) raises 514.
TEST_F(AchsBefehle, AxisParameterWriteAndRead) {
    atA[0].fPositionsOffset = 3.0f;
    RRegister[1] = 2.5f;
    Programm(Satz(335, 1, {0, 8, 0, Lo(500.0f), Hi(500.0f)}) + Satz(165, 2, {0, 0, 8}) + Satz(334, 3, {0, 61, 1}) +
             Satz(165, 4, {2, 0, 61}) + Satz(335, 5, {0, 4, 0, Lo(1.0f), Hi(1.0f)}) + Ende(6));
    for (int i = 0; i < 6; ++i) AblaufInterpreterSchritt();
    EXPECT_FLOAT_EQ(atA[0].fSoftwareEndlageMax.load(), 500.0f);
    EXPECT_FLOAT_EQ(atA[0].fPositionsOffset.load(), 0.0f);
    EXPECT_FLOAT_EQ(Lade(HoleAntriebsParameterBlock(0)->fP[8]), 500.0f);
    EXPECT_FLOAT_EQ(RRegister[0], 500.0f);
    EXPECT_FLOAT_EQ(atA[0].fReferenzpunkt.load(), 2.5f);
    EXPECT_EQ(atA[0].lReferenzpunkt.load(), static_cast<int32_t>(2.5f * atA[0].fSkalierung.load()));
    EXPECT_FLOAT_EQ(RRegister[2], 2.5f);
    EXPECT_EQ(lAblaufFehlernummer.load(), 514);
    EXPECT_EQ(lFehlerAchse.load(), 0);
    EXPECT_EQ(Stelle(), 26);
}

// R:=A, N:=A, R:=FA read the axis; PEA gives 0 on a type without capture.
TEST_F(AchsBefehle, AxisValuesIntoRegisters) {
    Einschalten(0);
    Geschwindigkeit(0, 100.0f);
    wAusgewaehlteAchse = 1;
    Programm(Fahre(1, 0, 12.5f) + Satz(75, 2, {0, ACHSWORT_X, 0}) + Satz(226, 3, {1, 0, 0}) +
             Satz(430, 4, {3, 0, 0}) + Satz(351, 5, {0}) + Satz(352, 5, {2, 0, 0}) + Ende(6));
    NRegister[2] = 77;
    ASSERT_TRUE(LaufeBis([] { return Stelle() == 38; }));
    EXPECT_FLOAT_EQ(RRegister[0], 12.5f);
    EXPECT_EQ(NRegister[1], atA[0].lIstPosition.load());
    EXPECT_EQ(NRegister[1], static_cast<int32_t>(12.5f * atA[0].fSkalierung.load()));
    EXPECT_FLOAT_EQ(RRegister[3], 100.0f);
    EXPECT_EQ(NRegister[2], 0);
}

// Drive parameters of a kinoTAR S2 axis (its module is played by the test):
// the write fills the request, the wait holds while it is pending; the read
// converts: -25 / 10 = -2, a factor of 0 leaves the value, x * factor.
TEST_F(AchsBefehle, DriveParameterRequestsAndConversions) {
    AchsData& a = atA[4];
    a.lAntriebstyp = 17;  // kinoTAR S2, no module step runs for it here
    NRegister[6] = -7;
    Programm(Satz(417, 1, {4, 0x2011, 3, 4, 6}) + Satz(420, 1, {4}) + Ende(2));
    AblaufInterpreterSchritt();
    EXPECT_EQ(a.lParameterIndex.load(), 0x2011);
    EXPECT_EQ(a.bParameterSubIndex.load(), 3);
    EXPECT_EQ(a.bParameterGroesse.load(), 4);
    EXPECT_EQ(a.lParameterWert.load(), -7);
    EXPECT_EQ(a.bKVLSendeParameter.load(), 1);
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(Stelle(), 8);
    a.bKVLSendeParameter = 0;
    AblaufInterpreterSchritt();
    EXPECT_EQ(Stelle(), 12);

    struct Fall {
        uint16_t umrechnung;
        int32_t faktor;
        int32_t gelesen;
        int32_t erwartet;
    };
    for (const Fall f : {Fall{1, 10, -25, -2}, Fall{1, 0, -25, -25}, Fall{2, 3, -25, -75}, Fall{0, 10, 99, 99},
                         Fall{1, -1, INT32_MIN, INT32_MIN}, Fall{9, 10, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << "conversion " << f.umrechnung << " factor " << f.faktor);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        Programm(Satz(421, 1, {4, 0x6064, 0, 4, f.umrechnung, LoI(f.faktor), HiI(f.faktor)}) +
                 Satz(422, 1, {0, 4, 0}) + Satz(421, 2, {4, 0x6064, 0, 4, f.umrechnung, LoI(f.faktor), HiI(f.faktor)}) +
                 Satz(423, 2, {0, 4, 0}) + Ende(3));
        AblaufInterpreterSchritt();
        EXPECT_EQ(a.bKVLHoleParameter.load(), 1);
        AblaufInterpreterSchritt();
        EXPECT_EQ(Stelle(), 10) << "waits for the drive";
        a.lParameterWert = f.gelesen;
        a.bKVLHoleParameter = 0;
        AblaufInterpreterSchritt();
        EXPECT_EQ(NRegister[0], f.erwartet);
        AblaufInterpreterSchritt();
        a.bKVLHoleParameter = 0;
        AblaufInterpreterSchritt();
        EXPECT_FLOAT_EQ(RRegister[0], static_cast<float>(f.erwartet));
        EXPECT_EQ(Stelle(), 32);
    }
}

// A coupled kinoTAR S2 axis: a move first has the synchronous position read
// (requested once) and waits for it; switching the synchronisation off (0 to
// 0x202F) waits for the write and the position, then takes the drive's
// demand position as target.
TEST_F(AchsBefehle, KinoTarS2SynchronousPosition) {
    AchsData& a = atA[6];
    a.lAntriebstyp = 17;  // no module step runs for it here: the test plays it
    a.lStatus = AS_ACHSE_IST_ON;
    a.bReferenziert = 1;
    a.bKVLZielRelativZurSynchronlage = 1;  // targets relative to the synchronous position
    a.bKVLSynchronlageGueltig = 0;
    Programm(Fahre(1, 6, 10.0f) + Satz(419, 2, {6, 0x202F, 0, 4, 0, 0, 0}) + Satz(420, 2, {6}) + Ende(3));
    AblaufInterpreterSchritt();
    EXPECT_EQ(a.bKVLAktualisiereSynchronlage.load(), 1);
    a.bKVLAktualisiereSynchronlage = 2;  // taken by the module: not raised again
    AblaufInterpreterSchritt();
    EXPECT_EQ(a.bKVLAktualisiereSynchronlage.load(), 2);
    EXPECT_EQ(Stelle(), 0);
    EXPECT_EQ(a.bStarteAchse.load(), 0);
    a.bKVLSynchronlageGueltig = 1;
    AblaufInterpreterSchritt();
    EXPECT_EQ(Stelle(), 6);
    EXPECT_EQ(a.bStarteAchse.load(), 1);

    a.bG210Modus = 1;
    AblaufInterpreterSchritt();  // the in-position wait
    a.bKVLSynchronlageGueltig = 0;
    AblaufInterpreterSchritt();  // 419: the write request
    EXPECT_EQ(a.bKVLSendeParameter.load(), 1);
    EXPECT_EQ(a.lParameterWert.load(), 0);
    a.bKVLSendeParameter = 0;
    AblaufInterpreterSchritt();
    EXPECT_EQ(Stelle(), 20) << "waits for the synchronous position";
    a.lPositionDemandValue = SaettigeZuInt32(4.0 * a.fSkalierung.load());
    a.bKVLSynchronlageGueltig = 1;
    AblaufInterpreterSchritt();
    EXPECT_EQ(Stelle(), 24);
    EXPECT_FLOAT_EQ(a.fZielPosition.load(), 4.0f);
    EXPECT_EQ(a.lZielPosition.load(), a.lPositionDemandValue.load());
}

// Float values of the LT forms become integers truncated toward zero and
// saturated: an R-Register far beyond 32 bits gives the limit, NaN gives 0.
TEST_F(AchsBefehle, DriveParameterValuesSaturate) {
    AchsData& a = atA[3];
    a.lAntriebstyp = 11;
    struct Fall {
        float wert;
        int32_t erwartet;
    };
    for (const Fall f : {Fall{-2.9f, -2}, Fall{1.0e20f, INT32_MAX}, Fall{-1.0e20f, INT32_MIN},
                         Fall{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(f.wert);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        RRegister[5] = f.wert;
        Programm(Satz(418, 1, {3, 0x1450, 5}) + Satz(419, 2, {3, 0x1450, 0, Lo(f.wert), Hi(f.wert)}) + Ende(3));
        AblaufInterpreterSchritt();
        EXPECT_EQ(a.lParameterWert.load(), f.erwartet);
        EXPECT_EQ(a.lParameterIndex.load(), 0x1450);
        a.lParameterWert = 12345;
        AblaufInterpreterSchritt();
        EXPECT_EQ(a.lParameterWert.load(), f.erwartet);
    }
}

// G101.: 571 on a drive that is not kinoTAR S2, 532 outside 1..300 (also
// through an N-Register holding 0), and the wait for the transfer.
TEST_F(AchsBefehle, CurrentValueOfAKinoTarS2Drive) {
    atA[5].lAntriebstyp = 17;
    NRegister[0] = 0;
    struct Fall {
        Worte satz;
        int32_t fehler;
    };
    const Fall faelle[] = {
        {Satz(224, 1, {0, 150, 0}), 571},
        {Satz(225, 1, {5, 0, 0}), 532},
        {Satz(224, 1, {5, 301, 0}), 532},
    };
    for (const Fall& f : faelle) {
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerZustandLoeschen();
        Programm(f.satz + Ende(2));
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler) << f.satz[0];
        EXPECT_EQ(Stelle(), 0);
    }
    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    FehlerZustandLoeschen();
    Programm(Satz(224, 1, {5, 150, 0}) + Satz(354, 1, {5}) + Ende(2));
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Stelle(), 6) << "waits while the value is transferred";
    atA[5].bKVLNeuerStromwert = 0;
    AblaufInterpreterSchritt();
    EXPECT_EQ(Stelle(), 10);
}

// Axis words that name no axis record are refused, never used as an index.
TEST_F(AchsBefehle, AxisWordsOutsideTheRecordsAreRefused) {
    for (uint16_t opcode : {150, 152, 207, 209, 327, 335, 417, 421, 453, 479}) {
        SCOPED_TRACE(opcode);
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerZustandLoeschen();
        Programm(Satz(opcode, 1, {16, 0, 0, 0, 0, 0, 0}) + Ende(2));
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), 532);
        EXPECT_EQ(Stelle(), 0);
    }
}

// ---- programs from text ----------------------------------------------------------------------------------------
// The same commands from program text, checked and compiled by the program
// store: the records of the compiler meet the executors.

class AchsProgramme : public AchsBefehle {
protected:
    // Registers the text as program P and starts it in slot 0.
    void Text(const std::string& text) {
        ASSERT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
        Starten(0, "P");
    }
    static int32_t Zeile() { return Lade(atAblaufKontext[0].sZeile); }
};

// A1:=100 waits for the axis in position; with G210.A1 the A statement goes
// on at once and the rest wait G213.A1 holds the program until the axis is
// at 100.
TEST_F(AchsProgramme, MoveAndRestWaitHoldTheProgramUntilTheAxisIsThere) {
    struct Fall {
        const char* text;
        int32_t warteZeile;
        int32_t endeZeile;
    };
    for (const Fall& f : {Fall{"A1:=100\rEND\r", 1, 2}, Fall{"G210.A1\rA1:=100\rG213.A1\rEND\r", 3, 4}}) {
        SCOPED_TRACE(f.text);
        TearDown();
        SetUp();
        Einschalten(0);
        Geschwindigkeit(0, 50.0f);
        Text(f.text);
        Sleep(5);
        EXPECT_EQ(Zeile(), f.warteZeile);
        ASSERT_TRUE(LaufeBis([&] {
            if (Zeile() == f.endeZeile) return true;
            // Not yet there: the program still waits.
            EXPECT_EQ(Zeile(), f.warteZeile);
            return false;
        }));
        EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 100.0f);
        EXPECT_EQ(Status(0), AS_ACHSE_IST_IN_POSITION);
        EXPECT_EQ(atA[0].bG210Modus.load(), 0);
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    }
}

// A1:=100 A2:=R3 starts both axes in one step.
TEST_F(AchsProgramme, GroupLineStartsBothAxesInOneStep) {
    Einschalten(0);
    Einschalten(1);
    Geschwindigkeit(0, 100.0f);
    Geschwindigkeit(1, 100.0f);
    RRegister[2] = 30.0f;
    Text("A1:=100 A2:=R3\rEND\r");
    Sleep(1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_TRUE(AchsStatusFaehrt(Status(0))) << Status(0);
    EXPECT_TRUE(AchsStatusFaehrt(Status(1))) << Status(1);
    EXPECT_EQ(Zeile(), 1);
    ASSERT_TRUE(LaufeBis([] { return Zeile() == 2; }));
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 100.0f);
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(1), 30.0f);
}

// G25.A1 homes the axis through its states and goes on when it is referenced.
TEST_F(AchsProgramme, HomingThroughItsStates) {
    Einschalten(0);
    atA[0].bReferenziert = 0;
    Text("G25.A1\rEND\r");
    std::vector<int32_t> gesehen;
    ASSERT_TRUE(LaufeBis([&] {
        if (gesehen.empty() || gesehen.back() != Status(0)) gesehen.push_back(Status(0));
        return Zeile() == 2;
    }));
    EXPECT_NE(std::find(gesehen.begin(), gesehen.end(), AS_ACHSE_REFERENZFAHRT_WURDE_GESTARTET), gesehen.end());
    EXPECT_EQ(Status(0), AS_ACHSE_REFERENZFAHRT_FERTIG);
    EXPECT_EQ(atA[0].bReferenziert.load(), 1);
    // Referenced now: a move is taken.
    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    Geschwindigkeit(0, 100.0f);
    Text("A1:=10\rEND\r");
    ASSERT_TRUE(LaufeBis([] { return Zeile() == 2; }));
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 10.0f);
}

// STOP.A1 interrupts the move, START.A1 restarts it.
TEST_F(AchsProgramme, StopAndResumeRestartTheMove) {
    Einschalten(0);
    Geschwindigkeit(0, 50.0f);
    atA[0].Einschaltverfahrmode = 1;
    Text("G210.A1\rA1:=100\rSTOP.A1\rSTART.A1\rG213.A1\rEND\r");
    bool gestoppt = false;
    ASSERT_TRUE(LaufeBis([&] {
        gestoppt = gestoppt || Status(0) == AS_IST_GESTOPPT_MIT_FAHRAUFTRAG;
        return Zeile() == 6;
    }));
    EXPECT_TRUE(gestoppt);
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 100.0f);
    EXPECT_EQ(atA[0].bGestopptDurch[2].load(), 0);
}

// G123.A1 M17.1 with marker 17 clear: A1:=100 is skipped and the condition
// cleared, so the next A1:=20 moves.
TEST_F(AchsProgramme, StartConditionSkipsTheMove) {
    Einschalten(0);
    Geschwindigkeit(0, 100.0f);
    Text("G123.A1 M17.1\rA1:=100\rA1:=20\rEND\r");
    // The skipped move never set its target (a move that ran would also be
    // stopped at once by the condition, so the position alone tells little).
    float hoechste = 0.0f;
    float hoechstesZiel = 0.0f;
    ASSERT_TRUE(LaufeBis([&] {
        hoechste = std::max(hoechste, AchseHoleIstPosition(0));
        hoechstesZiel = std::max(hoechstesZiel, atA[0].fZielPosition.load());
        return Zeile() == 4;
    }));
    EXPECT_FLOAT_EQ(hoechste, 20.0f);
    EXPECT_FLOAT_EQ(hoechstesZiel, 20.0f);
    EXPECT_EQ(atA[0].bEingangsStopAusgeloest.load(), 1);
    EXPECT_EQ(atA[0].lEingangsStop1Modus.load(), 0);
}

// G221.1.A1.{x} SKIP: no jump when the position equals x, a jump when it is
// greater.
TEST_F(AchsProgramme, PositionJumpNotOnEquality) {
    struct Fall {
        const char* wert;
        float ende;
    };
    for (const Fall f : {Fall{"100", 50.0f}, Fall{"99.5", 100.0f}}) {
        SCOPED_TRACE(f.wert);
        TearDown();
        SetUp();
        Einschalten(0);
        Geschwindigkeit(0, 100.0f);
        Text(std::string("A1:=100\rG221.1.A1.") + f.wert + " SKIP\rA1:=50\r$SKIP\rEND\r");
        ASSERT_TRUE(LaufeBis([] { return Zeile() == 5; }));
        EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), f.ende);
    }
}

// RA1.9:=500 writes the upper limit and clears the offset.
TEST_F(AchsProgramme, AxisParameterWritesTheLimitAndClearsTheOffset) {
    atA[0].fPositionsOffset = 12.0f;
    Text("RA1.9:=500\rR1:=RA1.9\rEND\r");
    ASSERT_TRUE(LaufeBis([] { return Zeile() == 3; }, 10));
    EXPECT_FLOAT_EQ(atA[0].fSoftwareEndlageMax.load(), 500.0f);
    EXPECT_FLOAT_EQ(atA[0].fPositionsOffset.load(), 0.0f);
    EXPECT_FLOAT_EQ(RRegister[0], 500.0f);
}

// A move of an axis that is not referenced: 525. Of an axis that is off or
// faulted: no error, the statement waits with the refusal flag.
TEST_F(AchsProgramme, MovesOfAxesThatCannotMove) {
    struct Fall {
        const char* name;
        std::function<void()> vorbereiten;
        int32_t fehler;
    };
    const Fall faelle[] = {
        {"not referenced", [] { Einschalten(0); atA[0].bReferenziert = 0; }, 525},
        {"switched off", [] {}, 0},
        {"faulted", [] { Einschalten(0); atA[0].lStatus = AS_ACHSE_IST_GESTOERT; }, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TearDown();
        SetUp();
        f.vorbereiten();
        Text("A1:=100\rEND\r");
        Sleep(20);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        EXPECT_EQ(Zeile(), 1);
        EXPECT_EQ(atA[0].bStartAbgelehnt.load(), f.fehler == 0 ? 1 : 0);
        EXPECT_FALSE(AchsStatusFaehrt(Status(0)));
    }
}

// After a run: the state of the axes and of the slot.
TEST_F(AchsProgramme, AxisAndSlotStateAfterTheRun) {
    Einschalten(0);
    Einschalten(1);
    Text("FA1:=100\rFA2:=80\rG91.A2\rA1:=30 A2:=40\rA2:=5\rG29.A1.0\rEND\r");
    ASSERT_TRUE(LaufeBis([] { return Zeile() == 7; }));
    struct Achse {
        int index;
        int32_t status;
        float ist;
        float ziel;
        float offset;
        float geschwindigkeit;
        int8_t absolut;
    };
    for (const Achse& e : {Achse{0, AS_ACHSE_IST_IN_POSITION, 0.0f, 30.0f, -30.0f, 100.0f, 1},
                           Achse{1, AS_ACHSE_IST_IN_POSITION, 45.0f, 45.0f, 0.0f, 80.0f, 0},
                           Achse{2, AS_IST_DISABLED, 0.0f, 0.0f, 0.0f, 0.0f, 1}}) {
        SCOPED_TRACE(e.index);
        const AchsData& a = atA[e.index];
        EXPECT_EQ(a.lStatus.load(), e.status);
        EXPECT_FLOAT_EQ(AchseHoleIstPosition(e.index), e.ist);
        EXPECT_FLOAT_EQ(a.fZielPosition.load(), e.ziel);
        EXPECT_FLOAT_EQ(a.fPositionsOffset.load(), e.offset);
        if (e.geschwindigkeit != 0.0f) {
            EXPECT_FLOAT_EQ(a.fGeschwindigkeit.load(), e.geschwindigkeit);
        }
        EXPECT_EQ(a.bAbsolutMass.load(), e.absolut);
        EXPECT_EQ(a.bStartAbgelehnt.load(), 0);
        EXPECT_EQ(a.bStarteAchse.load(), 0);
        EXPECT_EQ(a.bStoppeAchse.load(), 0);
        EXPECT_EQ(a.bWiederanlauf.load(), 0);
    }
    const tAblauf& slot = atAblauf[0];
    EXPECT_EQ(slot.bBelegt.load(), 1);
    EXPECT_EQ(slot.cAufrufTiefe.load(), 0);
    EXPECT_EQ(Zeile(), 7);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.bAblauf0Beendet.load(), 1);
}

}  // namespace
