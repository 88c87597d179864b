// The per-axis command services: result codes, sequence errors, unit
// conversions by drive type, guarded divisors and saturated conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/parameter_sets.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/shared.h"

namespace {

// Axis states used below, with the properties the services ask for.
constexpr int32_t S_DISABLED = 7;      // off-like, not on
constexpr int32_t S_TRANSITION = 9;    // waiting for the drive module
constexpr int32_t S_ON = 13;           // on, at rest, in position
constexpr int32_t S_RUNNING = 18;      // on, moving
constexpr int32_t S_STOPPED = 25;      // on, stopped with move order
constexpr int32_t S_INIT = 5;          // not settled
constexpr int32_t S_FAULT = 48;        // fault
constexpr int32_t S_MEASURING = 62;    // measuring mode
constexpr int32_t S_IPO = 81;          // interpolating (moving)

// Fixture that rebuilds the shared axis records and configuration before and after each test. The
// records and system configuration are globals, so state left by one case would leak into the
// next. Loop tests call SetUp() again at the top of every case for this reason, because gtest runs
// it only once per TEST_F.
class AxisServices : public ::testing::Test {
protected:
    void SetUp() override {
        // Zeroes every record bytewise before InitAchsData, so fields that InitAchsData does not
        // set start at 0. Tests rely on this, for example when they expect lZielPosition to stay 0
        // on a refused target.
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        InitAchsData(-1, 1);
        FehlerZustandLoeschen();
        // Four configured axes with no configured drive types. ResetRequest relies on the count 4,
        // and FaultQueryUsesTheConfiguredType relies on the type 0.
        Speichere(Systemkonfiguration.lAnzahlAchsen, 4);
        for (auto& t : Systemkonfiguration.AntriebsTypInKonfiguration) Speichere(t, 0);
        // Runs after the configured types are written, so the family limits used by the ramp
        // checks (RampLimitsOfTheFamily) start from this state.
        AntriebsFamilienGrenzenInitialisieren();
    }
    void TearDown() override {
        // Puts the records and error state back, and drops the axis count to 0, so nothing set
        // here reaches other test suites.
        InitAchsData(-1, 1);
        FehlerZustandLoeschen();
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
    }

    // An axis that is on, at rest, referenced, with limits -100..100 user
    // units and a scale of 10 increments per unit.
    static AchsData& BereiteAchse(int i, int32_t typ = 22) {
        // lMaxGeschwindigkeit is INT32_MAX so that the speed maximum never interferes unless a
        // test lowers it. 4000 increments per revolution feed the speed and ramp conversions of
        // the revolution-based types.
        AchsData& a = atA[i];
        a.lAntriebstyp = typ;
        a.FreigabeMode = 1;
        a.lStatus = S_ON;
        a.fSkalierung = 10.0f;
        a.fSoftwareEndlageMin = -100.0f;
        a.fSoftwareEndlageMax = 100.0f;
        a.bReferenziert = 1;
        a.bPositionGueltig = 1;
        a.lMaxGeschwindigkeit = INT32_MAX;
        a.lInkrementeProUmdrehung = 4000;
        return a;
    }
};

// ---- program targets ----------------------------------------------------------------------

TEST_F(AxisServices, ProgramTargetResultCodes) {
    // One row per case. vorbereiten changes the ready axis into the situation under test. The
    // expected values cover the return code, the sequence and system error numbers, and whether a
    // start or a stop flag was raised.
    struct Fall {
        const char* was;
        std::function<void(AchsData&)> vorbereiten;
        float wert;
        int32_t ergebnis;
        int32_t ablaufFehler;  // sequence error number (0 none)
        int32_t systemFehler;  // system error number (0 none)
        bool gestartet;
        bool stopAngefordert;
    };
    // Worked example for the last two rows: lKVLIstPosition 1200 at scale 10 is 120 units, above
    // the limit of 100. A target of 110 lies closer to the range and is accepted. A target of 130
    // moves further out and is refused with 41 and sequence error 524.
    const Fall faelle[] = {
        {"ready, absolute target", [](AchsData&) {}, 50.0f, 0, 0, 0, true, false},
        {"gantry slave", [](AchsData& a) { a.bGantrySlave = 1; }, 50.0f, 59, 593, 0, false, false},
        {"disabled, type with module", [](AchsData& a) { a.lStatus = S_DISABLED; }, 50.0f, 55, 0, 325, false, false},
        {"disabled, type without module",
         [](AchsData& a) {
             // Type 13 is the drive type without a module. Here a disabled axis raises sequence
             // error 583 instead of system error 325.
             a.lStatus = S_DISABLED;
             a.lAntriebstyp = 13;
         },
         50.0f, 55, 583, 0, false, false},
        {"stopped: nothing done", [](AchsData& a) { a.lStatus = S_STOPPED; }, 50.0f, 0, 0, 0, false, false},
        {"moving: stop requested", [](AchsData& a) { a.lStatus = S_RUNNING; }, 50.0f, 42, 523, 0, false, true},
        {"own lock set", [](AchsData& a) { a.bVerschoben = 1; }, 50.0f, 56, 582, 0, false, false},
        {"group lock set",
         [](AchsData& a) {
             // The lock is reached through the pointer pGruppenSperre, so setting the shared
             // AchsGruppenSperre entry blocks the axis just as its own bVerschoben flag does.
             AchsGruppenSperre[1] = 1;
             a.pGruppenSperre = &AchsGruppenSperre[1];
         },
         50.0f, 56, 582, 0, false, false},
        {"not referenced", [](AchsData& a) { a.bReferenziert = 0; }, 50.0f, 43, 525, 0, false, false},
        {"gantry master, pair not referenced", [](AchsData& a) { a.bGantryMaster = 1; }, 50.0f, 43, 525, 0, false,
         false},
        {"gantry master, pair referenced",
         [](AchsData& a) {
             // A gantry master starts only when its pair is also referenced (bGantryReferenziert).
             // With only bGantryMaster set, the same call is refused with 43.
             a.bGantryMaster = 1;
             a.bGantryReferenziert = 1;
         },
         50.0f, 0, 0, 0, true, false},
        {"beyond the upper limit", [](AchsData&) {}, 100.5f, 41, 524, 0, false, false},
        {"below the lower limit", [](AchsData&) {}, -100.5f, 41, 524, 0, false, false},
        {"on the limit", [](AchsData&) {}, 100.0f, 0, 0, 0, true, false},
        {"standing beyond the limit, back toward the range",
         [](AchsData& a) { a.lKVLIstPosition = 1200; },  // 120 units
         110.0f, 0, 0, 0, true, false},
        {"standing beyond the limit, further out", [](AchsData& a) { a.lKVLIstPosition = 1200; }, 130.0f, 41, 524,
         0, false, false},
    };
    // SetUp() is repeated because the error numbers and flags are globals that the previous case
    // has already set.
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(1);
        f.vorbereiten(a);
        SCOPED_TRACE(f.was);
        EXPECT_EQ(AchseSetzeZielPositionProgramm(1, f.wert), f.ergebnis);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.ablaufFehler);
        EXPECT_EQ(Fehlernummer.load(), f.systemFehler);
        // lFehlerAchse is checked only when some error was raised. When neither error is expected,
        // its value is left unchecked.
        if (f.ablaufFehler != 0 || f.systemFehler != 0) {
            EXPECT_EQ(lFehlerAchse.load(), 1);
        }
        EXPECT_EQ(a.bStarteAchse.load() != 0, f.gestartet);
        EXPECT_EQ(a.bStoppeAchse.load() != 0, f.stopAngefordert);
        if (f.gestartet) {
            EXPECT_EQ(a.fZielPosition.load(), f.wert);
            // The increment target is the user value times the scale 10, truncated to int32.
            // Example: 50.0 gives 500.
            EXPECT_EQ(a.lZielPosition.load(), static_cast<int32_t>(f.wert * 10.0f));
        } else {
            // A refused or skipped call must leave the increment target at the 0 written by the
            // memset in SetUp.
            EXPECT_EQ(a.lZielPosition.load(), 0);
        }
    }
}

// Traces how the program target uses the offset and the last target, and how it sets the direction
// flag.
TEST_F(AxisServices, ProgramTargetRelativeWithOffsetAndDirection) {
    AchsData& a = BereiteAchse(0);
    a.fPositionsOffset = 5.0f;
    a.lKVLIstPosition = 300;  // 30 units
    // Absolute: the offset is subtracted.
    EXPECT_EQ(AchseSetzeZielPositionProgramm(0, 25.0f), 0);
    // 25 minus the offset 5 gives 20 units, which is 200 increments at scale 10. The test expects
    // direction 0 for this target, which lies below the actual 30 units.
    EXPECT_EQ(a.fZielPosition.load(), 20.0f);
    EXPECT_EQ(a.lZielPosition.load(), 200);
    EXPECT_EQ(a.cFahrtrichtung.load(), 0);
    // Relative to the last target.
    a.bStarteAchse = 0;
    a.bAbsolutMass = 0;
    EXPECT_EQ(AchseSetzeZielPositionProgramm(0, 15.0f), 0);
    // 20 + 15 = 35 units, which is 350 increments. Lying above the actual 30 units, this target
    // gives direction 1.
    EXPECT_EQ(a.fZielPosition.load(), 35.0f);
    EXPECT_EQ(a.lZielPosition.load(), 350);
    EXPECT_EQ(a.cFahrtrichtung.load(), 1);
    EXPECT_EQ(a.bStarteAchse.load(), 1);
}

// For a gantry follower in relative mode, the base is the demand position 400 / 10 = 40 units
// rather than the last target 70. The result 40 + 10 = 50 also shows that the offset 2 does not
// enter this sum.
TEST_F(AxisServices, GantryFollowerTakesTheDemandPositionAsBaseOfARelativeTarget) {
    AchsData& a = BereiteAchse(0);
    a.bAbsolutMass = 0;
    a.bGantryFolger = 1;
    a.fZielPosition = 70.0f;
    a.lPositionDemandValue = 400;  // 40 units
    a.fPositionsOffset = 2.0f;
    EXPECT_EQ(AchseSetzeZielPositionProgramm(0, 10.0f), 0);
    EXPECT_EQ(a.fZielPosition.load(), 50.0f);
}

TEST_F(AxisServices, RotaryAxisTargets) {
    // Rotary cases in relative mode. ziel seeds the last target, wert is the step, and neuesZiel
    // is the wrapped result. On refusal the old target must stay.
    struct Fall {
        uint16_t modus;
        float ziel;  // last target
        float wert;
        int32_t ergebnis;
        float neuesZiel;
    };
    // Span 200 (limits -100..100).
    const Fall faelle[] = {
        {4, 0.0f, 200.0f, 0, 0.0f},     // a whole turn: wraps back
        {4, 0.0f, 0.0f, 41, 0.0f},      // 0 is refused
        {4, 0.0f, -10.0f, 41, 0.0f},    // wrong direction
        {4, 0.0f, 200.5f, 41, 0.0f},    // more than a turn
        {4, 90.0f, 30.0f, 0, -80.0f},   // over the upper limit: wraps
        {4, 10.0f, 30.0f, 0, 40.0f},
        {5, 0.0f, -200.0f, 0, 0.0f},
        {5, 0.0f, 0.0f, 41, 0.0f},
        {5, -90.0f, -30.0f, 0, 80.0f},
        {5, 0.0f, 10.0f, 41, 0.0f},
    };
    // Worked wrap for mode 4: 90 + 30 = 120 is past the upper limit 100, so the span 200 is taken
    // off and gives -80. Mode 5 mirrors this: -90 - 30 = -120 gains 200 and gives 80. A step of
    // one full span returns to the start. Mode 4 refuses 0 and negative steps, and mode 5 refuses
    // 0 and positive steps.
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(2);
        a.bAbsolutMass = 0;
        a.wRundachsModus = f.modus;
        a.fZielPosition = f.ziel;
        SCOPED_TRACE(std::to_string(f.modus) + " " + std::to_string(f.ziel) + " " + std::to_string(f.wert));
        EXPECT_EQ(AchseSetzeZielPositionProgramm(2, f.wert), f.ergebnis);
        // Each refused rotary step sets sequence error 524. Each accepted one leaves the sequence
        // error at 0.
        EXPECT_EQ(lAblaufFehlernummer.load(), f.ergebnis == 0 ? 0 : 524);
        EXPECT_EQ(a.fZielPosition.load(), f.ergebnis == 0 ? f.neuesZiel : f.ziel);
    }
    // An absolute target on a rotary axis is checked against the limits.
    SetUp();
    // With bAbsolutMass left as set up, the value 150 is taken as absolute. No wrap is applied,
    // and 150 is refused against the limit 100.
    AchsData& a = BereiteAchse(2);
    a.wRundachsModus = 4;
    EXPECT_EQ(AchseSetzeZielPositionProgramm(2, 150.0f), 41);
}

// Runs the rows of ProgramTargetResultCodes through AchseSetzeZielPositionProgramm2. The gantry
// slave, lock and gantry pair checks pass here. The reference, state and range checks still refuse
// with the same codes.
TEST_F(AxisServices, SecondMoveFormSkipsTheGantrySlaveAndLockTests) {
    struct Fall {
        const char* was;
        std::function<void(AchsData&)> vorbereiten;
        int32_t ergebnis;
    };
    const Fall faelle[] = {
        {"gantry slave", [](AchsData& a) { a.bGantrySlave = 1; }, 0},
        {"locked", [](AchsData& a) { a.bVerschoben = 1; }, 0},
        {"gantry master, pair not referenced", [](AchsData& a) { a.bGantryMaster = 1; }, 0},
        {"not referenced", [](AchsData& a) { a.bReferenziert = 0; }, 43},
        {"disabled", [](AchsData& a) { a.lStatus = S_DISABLED; }, 55},
        {"moving", [](AchsData& a) { a.lStatus = S_RUNNING; }, 42},
        {"out of range", [](AchsData& a) { a.fSoftwareEndlageMax = 10.0f; }, 41},
    };
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(3);
        f.vorbereiten(a);
        SCOPED_TRACE(f.was);
        EXPECT_EQ(AchseSetzeZielPositionProgramm2(3, 20.0f), f.ergebnis);
        // Checks that the start flag follows the result, raised exactly when the call returns 0.
        EXPECT_EQ(a.bStarteAchse.load() != 0, f.ergebnis == 0);
    }
}

// ---- targets of the operating modes -------------------------------------------------------

TEST_F(AxisServices, ModeTargetResultCodes) {
    // modus 1 is an absolute target and 0 a target relative to the last one. stufe selects how
    // strict the checks are, as the rows show.
    struct Fall {
        const char* was;
        std::function<void(AchsData&)> vorbereiten;
        int modus;
        int stufe;
        float wert;
        int32_t ergebnis;
        bool gestartet;
    };
    // Check levels as the rows show them: level 0 needs neither a reference nor the limits. Level
    // 1 needs a valid position and keeps the limits. Level 2 needs bReferenziert, and a valid
    // position alone is not enough. In the last row, 60 + 50 = 110 is past 100.
    const Fall faelle[] = {
        {"absolute, level 2", [](AchsData&) {}, 1, 2, 50.0f, 0, true},
        {"not on", [](AchsData& a) { a.lStatus = S_DISABLED; }, 1, 0, 50.0f, 55, false},
        {"stopped", [](AchsData& a) { a.lStatus = S_STOPPED; }, 1, 0, 50.0f, 0, false},
        {"moving", [](AchsData& a) { a.lStatus = S_RUNNING; }, 1, 0, 50.0f, 42, false},
        {"locked", [](AchsData& a) { a.bVerschoben = 1; }, 1, 0, 50.0f, 56, false},
        {"level 1 without a valid position",
         [](AchsData& a) {
             a.bReferenziert = 0;
             a.bPositionGueltig = 0;
         },
         1, 1, 50.0f, 43, false},
        {"level 1 with a valid position", [](AchsData& a) { a.bReferenziert = 0; }, 1, 1, 50.0f, 0, true},
        {"level 2 with a valid position only", [](AchsData& a) { a.bReferenziert = 0; }, 1, 2, 50.0f, 43, false},
        {"level 0 accepts an unreferenced axis",
         [](AchsData& a) {
             a.bReferenziert = 0;
             a.bPositionGueltig = 0;
         },
         1, 0, 50.0f, 0, true},
        {"level 0 accepts a target outside the limits", [](AchsData&) {}, 1, 0, 500.0f, 0, true},
        {"level 1 refuses a target outside the limits", [](AchsData&) {}, 1, 1, 500.0f, 41, false},
        {"level 2 refuses a target below the limits", [](AchsData&) {}, 1, 2, -100.5f, 41, false},
        {"relative", [](AchsData& a) { a.fZielPosition = 40.0f; }, 0, 2, 50.0f, 0, true},
        {"relative beyond the limit", [](AchsData& a) { a.fZielPosition = 60.0f; }, 0, 2, 50.0f, 41, false},
    };
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(0);
        f.vorbereiten(a);
        // The target before the call is kept, because a refused call must leave it unchanged and a
        // relative one adds to it.
        const float altesZiel = a.fZielPosition.load();
        SCOPED_TRACE(f.was);
        EXPECT_EQ(AchseSetzeZielPosition(0, f.modus, f.stufe, f.wert), f.ergebnis);
        EXPECT_EQ(a.bStarteAchse.load() != 0, f.gestartet);
        EXPECT_EQ(a.fZielPosition.load(), f.gestartet ? (f.modus == 1 ? f.wert : altesZiel + f.wert) : altesZiel);
        // This service raises no sequence error.
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        EXPECT_EQ(Fehlernummer.load(), 0);
    }
}

// ---- speed ------------------------------------------------------------------------------------

TEST_F(AxisServices, SpeedConversionByDriveType) {
    // Which change flag the speed service raises: none, the new speed flag, or the axis parameter
    // flag.
    enum Kommando { KEINS, GESCHWINDIGKEIT, ACHSPARAMETER };
    struct Fall {
        int32_t typ;
        bool faehrt;
        int32_t ergebnis;
        // Worked values from g = 12345.6 x 10 = 123456 increments/s. Type 11 stores g / 10 =
        // 12345. Type 12 stores g x 60 / 4096 = 1808. Types 16, 22, 30, 31 and 34 store g x 60 /
        // 4000 = 1851, truncated from 1851.84. Types 15, 17, 32 and 33 store g itself.
        int32_t wert;  // lKVLAktuellFrequenz (g = 123456 increments/s)
        Kommando kommando;
    };
    // Scale 10, speed 12345.6 units/s: g = 123456; 4000 increments per revolution.
    const Fall faelle[] = {
        {11, false, 0, 12345, KEINS},
        {11, true, 0, 12345, GESCHWINDIGKEIT},
        {23, true, 0, 12345, GESCHWINDIGKEIT},
        {12, false, 0, 1808, KEINS},  // 123456 x 60 / 4096 = 1808.4
        {12, true, 0, 1808, GESCHWINDIGKEIT},
        {15, false, 0, 123456, GESCHWINDIGKEIT},
        {15, true, 0, 123456, GESCHWINDIGKEIT},  // the virtual axis reads increments/s in a move too
        {16, false, 0, 1851, KEINS},
        {16, true, 0, 1851, GESCHWINDIGKEIT},
        {22, false, 0, 1851, KEINS},
        {30, true, 0, 1851, GESCHWINDIGKEIT},
        {31, false, 0, 1851, KEINS},
        {34, false, 0, 1851, ACHSPARAMETER},
        {34, true, 0, 1851, GESCHWINDIGKEIT},
        {17, false, 0, 123456, GESCHWINDIGKEIT},
        {33, true, 0, 123456, GESCHWINDIGKEIT},
        {32, false, 0, 123456, GESCHWINDIGKEIT},
        {13, false, 0, 777, KEINS},  // no module: the drive value stays
        {13, true, 42, 777, KEINS},
    };
    // The drive value is preset to 777 so that a conversion that is skipped (type 13) can be told
    // apart from one that is done.
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(1, f.typ);
        a.lStatus = f.faehrt ? S_RUNNING : S_ON;
        a.lKVLAktuellFrequenz = 777;
        SCOPED_TRACE(std::to_string(f.typ) + (f.faehrt ? " moving" : " at rest"));
        // Type 13 accepts the speed at rest without touching the drive value. While moving it
        // returns 42 and stores nothing, so lGeschwindigkeit stays 0.
        EXPECT_EQ(AchseSetzeGeschwindigkeit(1, 12345.6f), f.ergebnis);
        EXPECT_EQ(a.lKVLAktuellFrequenz.load(), f.wert);
        EXPECT_EQ(a.bKVLNeueGeschwindigkeit.load(), f.kommando == GESCHWINDIGKEIT ? 1 : 0);
        EXPECT_EQ(a.bKVLNeueAchsparameter.load(), f.kommando == ACHSPARAMETER ? 1 : 0);
        if (f.ergebnis == 0) {
            EXPECT_EQ(a.lGeschwindigkeit.load(), 123456);
            EXPECT_FLOAT_EQ(a.fGeschwindigkeit.load(), 12345.6f);
        } else {
            EXPECT_EQ(a.lGeschwindigkeit.load(), 0);
        }
    }
}

// Type 11 stores the speed divided by 10 and split into two 16-bit halves.
TEST_F(AxisServices, LinMotSpeedIsSplitIntoHalves) {
    AchsData& a = BereiteAchse(0, 11);
    a.fSkalierung = 1.0f;
    // At scale 1, 1e7 / 10 = 1000000. Its high word goes to wKVLFrequenzHigh and its low word to
    // wKVLFrequenzLow.
    EXPECT_EQ(AchseSetzeGeschwindigkeit(0, 10000000.0f), 0);  // /10 = 1000000 = 0x000F4240
    EXPECT_EQ(a.wKVLFrequenzHigh.load(), 0x000F);
    EXPECT_EQ(a.wKVLFrequenzLow.load(), 0x4240);
}

// Type 32 hands on g unconverted, so the limits can be read directly in increments/s.
TEST_F(AxisServices, SpeedLimits) {
    AchsData& a = BereiteAchse(0, 32);
    a.lMaxGeschwindigkeit = 5000;
    a.lMinGeschwindigkeitTyp = 100;
    a.lGeschwindigkeit = 2000;
    a.fGeschwindigkeit = 200.0f;
    a.lKVLAktuellFrequenz = 2000;
    // Above the maximum: 41, nothing changed.
    EXPECT_EQ(AchseSetzeGeschwindigkeit(0, 500.1f), 41);
    EXPECT_EQ(a.lGeschwindigkeit.load(), 2000);
    EXPECT_EQ(a.fGeschwindigkeit.load(), 200.0f);
    EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 2000);
    EXPECT_EQ(a.bKVLNeueGeschwindigkeit.load(), 0);
    // On the maximum.
    EXPECT_EQ(AchseSetzeGeschwindigkeit(0, 500.0f), 0);
    EXPECT_EQ(a.lGeschwindigkeit.load(), 5000);
    // Below the type minimum: raised, the requested value is kept in user units.
    EXPECT_EQ(AchseSetzeGeschwindigkeit(0, 1.5f), 0);
    EXPECT_EQ(a.lGeschwindigkeit.load(), 100);
    EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 100);
    EXPECT_EQ(a.fGeschwindigkeit.load(), 1.5f);
}

// ---- ramps ------------------------------------------------------------------------------------

TEST_F(AxisServices, RampConversionByDriveType) {
    // The three ramp services: both ramps, acceleration only, and deceleration only.
    enum Dienst { RAMPEN, BESCHL, VERZ };
    enum Kommando { KEINS, RAMPEN_RUHE, RAMPEN_FAHRT, ACHSPARAMETER };
    struct Fall {
        int32_t typ;
        Dienst dienst;
        bool faehrt;
        // Both drive values start at -1, so a ramp that is not written shows as -1 and a written
        // one cannot be mistaken for an untouched field.
        int32_t beschleunigung;  // expected lKVLBeschleunigung (start value -1)
        int32_t verzoegerung;    // expected lKVLVerzoegerung (start value -1)
        Kommando kommando;
        uint8_t kommandoWert;
    };
    // Ramp 250 units/s^2, scale 10: v = 2500 / 1000 = 2 (truncated);
    // 4000 increments per revolution; fVerfahrGeschwindigkeit 300.
    const Fall faelle[] = {
        {11, RAMPEN, false, 20, -1, KEINS, 0},
        {11, RAMPEN, true, 20, -1, RAMPEN_FAHRT, 1},
        {23, VERZ, true, 20, -1, RAMPEN_FAHRT, 1},
        {12, RAMPEN, false, 36, -1, RAMPEN_RUHE, 1},  // 250 x 10 x 60 / 4096 = 36.6
        {12, BESCHL, true, 36, -1, RAMPEN_FAHRT, 1},
        {15, RAMPEN, false, 1200, -1, RAMPEN_RUHE, 1},  // 300 / 250 x 1000
        {30, VERZ, true, 1200, -1, RAMPEN_RUHE, 1},
        {31, BESCHL, false, 1200, -1, RAMPEN_RUHE, 1},
        {16, RAMPEN, false, 2, -1, ACHSPARAMETER, 2},
        {16, RAMPEN, true, 2, -1, ACHSPARAMETER, 3},
        {22, RAMPEN, false, 37, -1, RAMPEN_RUHE, 1},  // 250 x 10 x 60 / 4000 = 37.5
        {22, VERZ, true, 37, -1, RAMPEN_FAHRT, 1},
        {18, RAMPEN, false, 2, 2, RAMPEN_RUHE, 1},
        {18, BESCHL, false, 2, -1, RAMPEN_RUHE, 1},
        {18, VERZ, true, -1, 2, RAMPEN_RUHE, 1},
        {32, RAMPEN, false, 2000, 2000, RAMPEN_RUHE, 1},
        {34, BESCHL, true, 2000, -1, RAMPEN_RUHE, 1},
        {34, VERZ, false, -1, 2, RAMPEN_RUHE, 1},  // without the factor 1000
    };
    // Rows in brief: type 18 writes both values for AchseSetzeRampen and only its own side for the
    // other two services. Types 15, 30 and 31 write a time of 300 / 250 x 1000 = 1200 to the
    // acceleration field. Types 32 and 34 use v x 1000 = 2000, except type 34 deceleration, which
    // stores v = 2.
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(2, f.typ);
        a.lStatus = f.faehrt ? S_RUNNING : S_ON;
        a.fVerfahrGeschwindigkeit = 300.0f;
        a.lKVLBeschleunigung = -1;
        a.lKVLVerzoegerung = -1;
        SCOPED_TRACE(std::to_string(f.typ) + " service " + std::to_string(f.dienst));
        const int32_t ergebnis = f.dienst == RAMPEN   ? AchseSetzeRampen(2, 250.0f)
                                 : f.dienst == BESCHL ? AchseSetzeBeschleunigung(2, 250.0f)
                                                      : AchseSetzeVerzoegerung(2, 250.0f);
        EXPECT_EQ(ergebnis, 0);
        EXPECT_EQ(a.lKVLBeschleunigung.load(), f.beschleunigung);
        EXPECT_EQ(a.lKVLVerzoegerung.load(), f.verzoegerung);
        // Every type keeps the ramp in user units, and v = 250 x 10 / 1000 = 2.5 truncated to 2 in
        // lBeschleunigungInkremente.
        EXPECT_EQ(a.fBeschleunigungAktuell.load(), 250.0f);
        EXPECT_EQ(a.lBeschleunigungInkremente.load(), 2);
        EXPECT_EQ(a.bKVLNeueRampen.load(), f.kommando == RAMPEN_RUHE ? f.kommandoWert : 0);
        EXPECT_EQ(a.bKVLNeueRampenBeimFahren.load(), f.kommando == RAMPEN_FAHRT ? f.kommandoWert : 0);
        // kommandoWert is the flag value itself. Type 16 sets bKVLNeueAchsparameter to 2 at rest
        // and to 3 while moving, and the other types set 1.
        EXPECT_EQ(a.bKVLNeueAchsparameter.load(), f.kommando == ACHSPARAMETER ? f.kommandoWert : 0);
    }
}

TEST_F(AxisServices, RampLimitsOfTheFamily) {
    struct Fall {
        int32_t typ;
        // At scale 1000, v = ramp x 1000 / 1000 equals the ramp. This lets the rows put the family
        // bounds straight into user units: 0 fails the lower bound and 1 meets it. 8388000 passes
        // and 8389000 exceeds 8388607. Type 32 is bounded at 100 here.
        float rampe;  // scale 1000: v = ramp
        int32_t ergebnis;
    };
    const Fall faelle[] = {
        {22, 0.0f, 41},          // v = 0 below word 5
        {22, 1.0f, 0},           // word 5
        {22, 8388000.0f, 0},     // below word 4 (8388607)
        {22, 8389000.0f, 41},
        {34, 8388000.0f, 0},     // the type 34 record
        {34, 8389000.0f, 41},
        {32, 100.0f, 0},         // the working copy of type 32: word 4 = 100
        {32, 101.0f, 41},
        {11, -5.0f, 41},
    };
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(0, f.typ);
        a.fSkalierung = 1000.0f;
        SCOPED_TRACE(std::to_string(f.typ) + " " + std::to_string(f.rampe));
        EXPECT_EQ(AchseSetzeRampen(0, f.rampe), f.ergebnis);
        // Each refused ramp sets sequence error 532 and stores nothing, so the ramp, the drive
        // value and the change flag stay at their zeroed start.
        EXPECT_EQ(lAblaufFehlernummer.load(), f.ergebnis == 0 ? 0 : 532);
        if (f.ergebnis != 0) {
            EXPECT_EQ(a.fBeschleunigungAktuell.load(), 0.0f);
            EXPECT_EQ(a.lKVLBeschleunigung.load(), 0);
            EXPECT_EQ(a.bKVLNeueRampen.load(), 0);
        }
    }
}

// ---- guarded divisors and saturation ----------------------------------------------------------

TEST_F(AxisServices, ZeroIncrementsPerRevolutionNeverDivides) {
    // These types convert speed through lInkrementeProUmdrehung. With it at 0, the call returns 41
    // before dividing, and the preset 55, the speed and the flag stay as they were.
    for (int32_t typ : {16, 22, 30, 31, 34}) {
        SetUp();
        AchsData& a = BereiteAchse(0, typ);
        a.lStatus = S_RUNNING;
        a.lInkrementeProUmdrehung = 0;
        a.lKVLAktuellFrequenz = 55;
        SCOPED_TRACE(typ);
        EXPECT_EQ(AchseSetzeGeschwindigkeit(0, 100.0f), 41);
        EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 55);
        EXPECT_EQ(a.lGeschwindigkeit.load(), 0);
        EXPECT_EQ(a.bKVLNeueGeschwindigkeit.load(), 0);
    }
    // The virtual axis's speed needs no increments per revolution.
    SetUp();
    AchsData& v = BereiteAchse(0, 15);
    v.lStatus = S_RUNNING;
    v.lInkrementeProUmdrehung = 0;
    // Type 15 stores increments/s directly: 100 x 10 = 1000. A zero per-revolution count does not
    // matter here.
    EXPECT_EQ(AchseSetzeGeschwindigkeit(0, 100.0f), 0);
    EXPECT_EQ(v.lKVLAktuellFrequenz.load(), 1000);
    SetUp();
    AchsData& a = BereiteAchse(0, 22);
    a.lInkrementeProUmdrehung = 0;
    // The ramp conversion of type 22 divides by the same count, so a zero there is refused as
    // well.
    EXPECT_EQ(AchseSetzeRampen(0, 250.0f), 41);
    EXPECT_EQ(a.bKVLNeueRampen.load(), 0);
}

TEST_F(AxisServices, ZeroScaleNeverDivides) {
    AchsData& a = BereiteAchse(0, 22);
    a.lKVLIstPosition = 500;
    // 500 / 10 = 50 units while the scale is valid. That value is then the last one the zero-scale
    // calls keep.
    EXPECT_EQ(AchseHoleIstPosition(0), 50.0f);
    a.fSkalierung = 0.0f;
    a.lKVLIstPosition = 700;
    // The position in user units keeps its last value; no inf, no NaN.
    EXPECT_EQ(AchseHoleIstPosition(0), 50.0f);
    EXPECT_EQ(a.lIstPosition.load(), 700);
    a.lPositionDemandValue = 900;
    // The demand position query also returns the kept 50 units when the scale is 0.
    EXPECT_EQ(AchseHoleSollPosition(0), 50.0f);
    // Ramps give v = 0 (refused), speeds g = 0 (raised to the minimum).
    EXPECT_EQ(AchseSetzeRampen(0, 250.0f), 41);
    // With scale 0 the speed becomes g = 0. It is accepted with result 0 and stored as 0
    // increments/s.
    EXPECT_EQ(AchseSetzeGeschwindigkeit(0, 100.0f), 0);
    EXPECT_EQ(a.lGeschwindigkeit.load(), 0);
    // Type 15-family ramp times with a zero traverse speed are 0, not a fault.
    AchsData& v = BereiteAchse(1, 15);
    v.fSkalierung = 1000.0f;
    v.fVerfahrGeschwindigkeit = 0.0f;
    // A type-15 ramp is a time derived from the traverse speed. With that speed at 0, the time is
    // 0 and the call succeeds.
    EXPECT_EQ(AchseSetzeRampen(1, 5.0f), 0);
    EXPECT_EQ(v.lKVLBeschleunigung.load(), 0);
}

TEST_F(AxisServices, ConversionsSaturateAtTheInt32Limits) {
    AchsData& a = BereiteAchse(0, 22);
    a.fSkalierung = 1000.0f;
    // Targets.
    EXPECT_EQ(AchseSetzeZielPosition(0, 1, 0, 1e12f), 0);
    EXPECT_EQ(a.lZielPosition.load(), INT32_MAX);
    // The start flag is cleared between the two targets so that the second call is not treated as
    // a move already ordered.
    a.bStarteAchse = 0;
    EXPECT_EQ(AchseSetzeZielPosition(0, 1, 0, -1e12f), 0);
    EXPECT_EQ(a.lZielPosition.load(), INT32_MIN);
    // Distances.
    EXPECT_EQ(AchseSetzeBetragInkremente(0, -1e20f), 0);
    EXPECT_EQ(a.lBetragInkremente.load(), INT32_MAX);
    EXPECT_EQ(AchseSetzeBetragInkremente(0, -2.5f), 0);
    EXPECT_EQ(a.lBetragInkremente.load(), 2500);
    // Speeds: g saturates, and g x 60 does not wrap.
    a.fSkalierung = 1.0f;
    a.lInkrementeProUmdrehung = 1;
    EXPECT_EQ(AchseSetzeGeschwindigkeit(0, 1e15f), 0);
    EXPECT_EQ(a.lGeschwindigkeit.load(), INT32_MAX);
    EXPECT_EQ(a.lKVLAktuellFrequenz.load(), INT32_MAX);
    // The reversed LinMot position of the most negative count.
    AchsData& l = BereiteAchse(1, 11);
    l.bDrehrichtungUmkehr = 1;
    l.lKVLIstPosition = INT32_MIN;
    // The reversed LinMot position negates the count. Negating INT32_MIN does not fit in int32,
    // and the service returns INT32_MAX instead.
    EXPECT_EQ(AchseHoleIstPositionInkremente(1), INT32_MAX);
}

// ---- positions --------------------------------------------------------------------------------

TEST_F(AxisServices, ActualPositionByType) {
    struct Fall {
        int32_t typ;
        bool umkehr;
        int32_t erwartet;
    };
    // Reversal negates only for types 11 and 23, while type 22 keeps the count either way. Type 13
    // and type 0 return 0 whatever the count.
    const Fall faelle[] = {{22, false, 1234}, {22, true, 1234}, {11, true, -1234}, {23, true, -1234},
                           {11, false, 1234}, {13, false, 0},   {0, false, 0}};
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(0, f.typ);
        a.lKVLIstPosition = 1234;
        a.bDrehrichtungUmkehr = f.umkehr ? 1 : 0;
        EXPECT_EQ(AchseHoleIstPositionInkremente(0), f.erwartet) << f.typ;
    }
}

// Splits the actual position into raw increments, user units without offset, and the returned
// value with offset.
TEST_F(AxisServices, ActualPositionInUserUnits) {
    AchsData& a = BereiteAchse(0, 22);
    a.lKVLIstPosition = 255;
    a.fPositionsOffset = 1.5f;
    a.fZielPosition = 3.0f;
    // 255 / 10 = 25.5 units. Adding the offset 1.5 returns 27, while fIstPosition keeps 25.5
    // without the offset.
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 27.0f);
    EXPECT_EQ(a.lIstPosition.load(), 255);
    EXPECT_FLOAT_EQ(a.fIstPosition.load(), 25.5f);
    EXPECT_EQ(a.fZielPosition.load(), 3.0f);
    // Interpolating: the target follows the actual position.
    a.lStatus = S_IPO;
    AchseHoleIstPosition(0);
    EXPECT_FLOAT_EQ(a.fZielPosition.load(), 25.5f);
    // A type without module, at rest in position: the target is the position.
    AchsData& b = BereiteAchse(1, 14);
    b.fZielPosition = 42.0f;
    b.fPositionsOffset = 1.0f;
    EXPECT_EQ(AchseHoleIstPosition(1), 43.0f);
    b.bMesswertSperre = 1;
    EXPECT_EQ(AchseHoleIstPosition(1), 1.0f);
    // Demand position and limits with offset.
    a.lPositionDemandValue = -300;
    // -300 / 10 = -30, plus 1.5 gives -28.5. The demand query writes its increments into
    // lIstPosition. The limits are shifted by the same offset: -100 + 1.5 and 100 + 1.5.
    EXPECT_FLOAT_EQ(AchseHoleSollPosition(0), -28.5f);
    EXPECT_EQ(a.lIstPosition.load(), -300);
    EXPECT_FLOAT_EQ(AchseHoleSoftwareEndlageMin(0), -98.5f);
    EXPECT_FLOAT_EQ(AchseHoleSoftwareEndlageMax(0), 101.5f);
}

TEST_F(AxisServices, PositionTakeOver) {
    struct Fall {
        const char* was;
        int32_t status;
        uint8_t gespeichert;
        int8_t absolut;
        int32_t ergebnis;
        bool uebernommen;
        bool referenziert;
    };
    // Take-over rows: an absolute encoder with a retained reference takes the position, becomes
    // referenced and valid, and drops the offset even while disabled. An incremental encoder with
    // a retained reference takes nothing. A moving axis is refused with 42 and sequence error 523.
    const Fall faelle[] = {
        {"no retained reference", S_ON, 0, 0, 0, true, false},
        {"retained reference, absolute encoder", S_DISABLED, 1, 1, 0, true, true},
        {"retained reference, incremental encoder", S_ON, 1, 0, 0, false, false},
        {"moving", S_RUNNING, 0, 0, 42, false, false},
    };
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(4, 22);
        a.bReferenziert = 0;
        a.bPositionGueltig = 0;
        a.lStatus = f.status;
        a.bReferenzGespeichert = f.gespeichert;
        a.bAbsolutGeber = f.absolut;
        a.fPositionsOffset = 7.0f;
        a.lKVLIstPosition = 330;
        SCOPED_TRACE(f.was);
        EXPECT_EQ(AchseUebernehmePosition(4), f.ergebnis);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.ergebnis == 42 ? 523 : 0);
        EXPECT_EQ(a.lZielPosition.load(), f.uebernommen ? 330 : 0);
        // When taken, 330 increments become the target, which is 33 units at scale 10. The offset
        // 7 is not subtracted.
        EXPECT_FLOAT_EQ(a.fZielPosition.load(), f.uebernommen ? 33.0f : 0.0f);
        EXPECT_EQ(a.bReferenziert.load() != 0, f.referenziert);
        EXPECT_EQ(a.bPositionGueltig.load() != 0, f.referenziert);
        EXPECT_EQ(a.fPositionsOffset.load(), f.referenziert ? 0.0f : 7.0f);
    }
}

TEST_F(AxisServices, AllAxesPositionServices) {
    // Axis 9 lies beyond the configured count of 4 and still takes part, so these all-axes
    // services go by each record's drive type. Axis 5 has type 0 and is skipped.
    BereiteAchse(0, 22).lKVLIstPosition = 100;
    BereiteAchse(9, 15).lKVLIstPosition = 200;
    atA[5].lKVLIstPosition = 300;  // no drive type
    EXPECT_EQ(AchsenUebernehmePosition(), 0);
    EXPECT_EQ(atA[0].lZielPosition.load(), 100);
    EXPECT_EQ(atA[9].lZielPosition.load(), 200);
    EXPECT_EQ(atA[5].lZielPosition.load(), 0);
    EXPECT_EQ(AchsenSetzeZielAufIst(), 0);
    // The target of axis 9, 200 / 10 = 20 units, is kept as its stored position.
    EXPECT_EQ(atA[9].fGespeichertePosition.load(), 20.0f);
    for (AchsData& a : atA) a.fPositionsOffset = 3.0f;
    EXPECT_EQ(AchsenLoescheOffset(), 0);
    for (const AchsData& a : atA) EXPECT_EQ(a.fPositionsOffset.load(), 0.0f);
    // Axis 5 has no drive type, and the single-axis distance service returns 1 for it.
    EXPECT_EQ(AchseSetzeBetragInkremente(5, 1.0f), 1);  // no drive module
}

// ---- queries and requests ---------------------------------------------------------------------

TEST_F(AxisServices, Readiness) {
    struct Fall {
        int32_t typ;
        uint8_t freigabe;
        int32_t status;
        int32_t erwartet;
    };
    // Readiness rows: drive type 0 or FreigabeMode 0 gives 1. Among the tested states, the init,
    // transition and fault states and the state 500 give 0, and the disabled and on states give 2.
    const Fall faelle[] = {
        {0, 1, S_INIT, 1},        {22, 0, S_INIT, 1},      {22, 1, S_INIT, 0},  {22, 1, S_TRANSITION, 0},
        {22, 1, S_FAULT, 0},      {22, 1, S_DISABLED, 2},  {22, 1, S_ON, 2},    {22, 1, 500, 0},
    };
    for (const Fall& f : faelle) {
        SetUp();
        AchsData& a = BereiteAchse(0, f.typ);
        a.FreigabeMode = f.freigabe;
        a.lStatus = f.status;
        EXPECT_EQ(AchseIstBereit(0), f.erwartet) << f.typ << " " << int(f.freigabe) << " " << f.status;
    }
}

TEST_F(AxisServices, FaultQueryUsesTheConfiguredType) {
    AchsData& a = BereiteAchse(0, 22);
    // The query reads the type from Systemkonfiguration rather than from the record. While the
    // configured type is 0, the ready axis counts as not free of faults.
    EXPECT_EQ(AchseOhneStoerung(0), 0);  // not configured with a drive module
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[0], 22);
    EXPECT_EQ(AchseOhneStoerung(0), 1);
    a.bKVLFehler = 1;
    EXPECT_EQ(AchseOhneStoerung(0), 0);
    a.bKVLFehler = 0;
    a.lStatus = S_FAULT;
    EXPECT_EQ(AchseOhneStoerung(0), 0);
    // With the configured type 26 and an on axis without a fault flag, the query returns 0.
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[0], 26);
    a.lStatus = S_ON;
    EXPECT_EQ(AchseOhneStoerung(0), 0);
}

TEST_F(AxisServices, LimitSwitchQueries) {
    AchsData& a = BereiteAchse(0);
    EXPECT_EQ(AchsePosEndschalterFrei(0), 1);
    EXPECT_EQ(AchseNegEndschalterFrei(0), 1);
    // A set switch is any nonzero value, as 4 here shows, not just 1.
    a.bKVLEndschalterPositiv = 4;  // parsers store the masked bit
    EXPECT_EQ(AchsePosEndschalterFrei(0), 0);
    // Direction 1 checks the positive switch and direction 0 the negative one. Each call therefore
    // answers only for the switch in the current direction of travel.
    a.cFahrtrichtung = 1;
    EXPECT_EQ(AchseEndschalterInFahrtrichtungFrei(0), 0);
    a.cFahrtrichtung = 0;
    EXPECT_EQ(AchseEndschalterInFahrtrichtungFrei(0), 1);
    a.bKVLEndschalterNegativ = 1;
    EXPECT_EQ(AchseEndschalterInFahrtrichtungFrei(0), 0);
}

TEST_F(AxisServices, ResetRequest) {
    for (int i = 0; i < 6; ++i) BereiteAchse(i);
    atA[2].lAntriebstyp = 0;
    // Index -1 raises a reset on every axis below the configured count of 4 that has a drive type.
    // Axis 2 is skipped for its type 0 and axis 4 for the count.
    EXPECT_EQ(AchseSetzeResetAnforderung(-1), 0);
    EXPECT_EQ(atA[0].bReset.load(), 1);
    EXPECT_EQ(atA[1].bReset.load(), 1);
    EXPECT_EQ(atA[2].bReset.load(), 0);  // no drive type
    EXPECT_EQ(atA[3].bReset.load(), 1);
    EXPECT_EQ(atA[4].bReset.load(), 0);  // beyond the axis count 4
    // An explicit index of 5 is served even though it is beyond the configured count. Indices 16
    // and -7 return 0.
    EXPECT_EQ(AchseSetzeResetAnforderung(5), 0);
    EXPECT_EQ(atA[5].bReset.load(), 1);
    EXPECT_EQ(AchseSetzeResetAnforderung(16), 0);
    EXPECT_EQ(AchseSetzeResetAnforderung(-7), 0);
}

TEST_F(AxisServices, MeasuringModeMarker) {
    // The states 62, 66, 67 and 68 are the ones marked below. The on state is not.
    const int32_t zustaende[6] = {S_MEASURING, S_ON, 66, 67, 68, S_MEASURING};
    for (int i = 0; i < 6; ++i) BereiteAchse(i).lStatus = zustaende[i];
    // The argument 5 covers records 0 through 4, so the second measuring axis, at index 5, stays
    // unmarked. A value of 1000 still returns 0 and does reach record 5.
    EXPECT_EQ(AchsenMarkiereMessmode(5), 0);
    const int8_t erwartet[6] = {1, 0, 1, 1, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(atA[i].bMessmodeBeenden.load(), erwartet[i]) << i;
    EXPECT_EQ(AchsenMarkiereMessmode(1000), 0);
    EXPECT_EQ(atA[5].bMessmodeBeenden.load(), 1);
}

TEST_F(AxisServices, MeasuredPositionAndS2Values) {
    AchsData& s2 = BereiteAchse(0, 19);
    AchsData& andere = BereiteAchse(1, 22);
    s2.lMessposition = 4711;
    andere.lMessposition = 99;
    int32_t wert = -5;
    s2.bKVLHoleMessposition = 1;
    // Type 19 with a pending request returns -1 and leaves the output at -5. Once the flag clears,
    // it delivers 4711. A non-19 axis writes 0 in place of its own 99.
    EXPECT_EQ(AchseHoleMessposition(0, &wert), -1);
    EXPECT_EQ(wert, -5);
    s2.bKVLHoleMessposition = 0;
    EXPECT_EQ(AchseHoleMessposition(0, &wert), 0);
    EXPECT_EQ(wert, 4711);
    EXPECT_EQ(AchseHoleMessposition(1, &wert), 0);
    EXPECT_EQ(wert, 0);
    // Reading with clear returns the value and zeroes lMessposition, so a second read would give
    // 0.
    EXPECT_EQ(AchseHoleUndLoescheMessposition(0), 4711);
    EXPECT_EQ(s2.lMessposition.load(), 0);

    s2.lS2Wert = 12;
    EXPECT_EQ(AchseHoleS2Wert(0), 12);
    s2.bKVLNeuerStromwert = 1;
    andere.bKVLNeuerStromwert = 1;
    // A pending current value gives -1 only on the type 19 axis. The type 22 axis returns 0 with
    // the same flag set.
    EXPECT_EQ(AchseHoleS2Status(0), -1);
    EXPECT_EQ(AchseHoleS2Status(1), 0);
    s2.bKVLNeuerStromwert = 0;
    EXPECT_EQ(AchseHoleS2Status(0), 0);
}

TEST_F(AxisServices, AxisIndexOutsideTheRecordsTouchesNothing) {
    int32_t wert = 3;
    // Indices -1, 16 and 1000 must be refused before any record is touched. Services with a return
    // code return 41, and the queries return 0 or 0.0.
    for (int achse : {-1, 16, 1000}) {
        SCOPED_TRACE(achse);
        EXPECT_EQ(AchseSetzeGeschwindigkeit(achse, 1.0f), 41);
        EXPECT_EQ(AchseSetzeZielPosition(achse, 1, 0, 1.0f), 41);
        EXPECT_EQ(AchseSetzeZielPositionProgramm(achse, 1.0f), 41);
        EXPECT_EQ(AchseSetzeZielPositionProgramm2(achse, 1.0f), 41);
        EXPECT_EQ(AchseSetzeRampen(achse, 1.0f), 41);
        EXPECT_EQ(AchseUebernehmePosition(achse), 41);
        EXPECT_EQ(AchseHoleIstPosition(achse), 0.0f);
        EXPECT_EQ(AchseHoleMessposition(achse, &wert), 0);
        EXPECT_EQ(AchseOhneStoerung(achse), 0);
        EXPECT_EQ(AchsePosEndschalterFrei(achse), 0);
    }
    // The measured-position query must not write through the pointer for an index outside the
    // records, so wert keeps 3.
    EXPECT_EQ(wert, 3);
}

}  // namespace
