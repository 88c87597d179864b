// Parameter application: every family's default set applies, each check gives
// its result and message and leaves the record alone, the travel range, the
// drive values per family, refusals of parameters that would index outside an
// image or divide by zero, and the all-axes application.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "interpreter/sequence.h"
#include "platform/platform.h"
#include "platform/shared.h"

namespace {

// Stores the drive type through Speichere into the system configuration. Achse writes it before
// loading the default set, because the set it loads depends on it: TravelLimits finds a different
// P(0, 6) for each type.
void Typ(int achse, uint32_t typ) { Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[achse], typ); }
// Returns a reference into the axis's parameter block, so tests change one parameter in place and
// the next UebernehmeAchsParameter call reads the changed value.
float& P(int achse, int index) { return HoleAntriebsParameterBlock(achse)->fP[index]; }

class ParameterUebernahme : public ::testing::Test {
protected:
    // Clears all state before the simulation starts, so each test begins from zeroed records and
    // an empty error state.
    void SetUp() override {
        Zuruecksetzen();
        SimulationStarten(nullptr);
    }
    // Stops the simulation before clearing, so the next test finds the same zeroed state that
    // SetUp builds.
    void TearDown() override {
        SimulationBeenden();
        Zuruecksetzen();
    }
    // Loops that run one case per iteration call this too, so parameters or flags left by one case
    // cannot change the next one.
    static void Zuruecksetzen() {
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        InitAchsData(-1, 1);
        for (int a = 0; a < ANZAHL_ACHSEN; ++a) Typ(a, 0);
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
        std::memset(Konfiguration.AntriebsParameter, 0, sizeof Konfiguration.AntriebsParameter);
        AntriebsFamilienGrenzenInitialisieren();
        FehlerZustandLoeschen();
        // -1 marks an empty entry; the all-axes tests expect every entry to be -1 again after an
        // application, whether it succeeds or fails.
        for (auto& e : IpoAchsenTabelle) e = -1;
    }
    // Axis `achse` of drive type `typ` with its default set.
    static AchsData& Achse(int achse, uint32_t typ) {
        Typ(achse, typ);
        AchsParameterSatz(achse);
        return atA[achse];
    }
};

// Every type that has a family. Types 10, 13, 14, 26 and 35 are missing here, and the next test
// expects them to be refused.
const uint32_t ALLE_TYPEN[] = {11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                               25, 27, 28, 29, 30, 31, 32, 33, 34};

// Each family's default set must apply cleanly. The maximum speed is parameter 0 times the scale
// (parameter 6), saturated to int32: for example 200 x 200 = 40000 increments/s. The current speed
// starts equal to that maximum.
TEST_F(ParameterUebernahme, DefaultSetOfEveryFamilyApplies) {
    for (uint32_t typ : ALLE_TYPEN) {
        SCOPED_TRACE("drive type " + std::to_string(typ));
        // A fresh reset for each type, so parameters from the previous type's default set cannot
        // leak into this case.
        Zuruecksetzen();
        AchsData& a = Achse(3, typ);
        EXPECT_EQ(UebernehmeAchsParameter(3), 0);
        EXPECT_EQ(a.bParameterUebernommen.load(), 1);
        EXPECT_EQ(a.bKVLNeueAchsparameter.load(), 1);
        EXPECT_EQ(a.lAntriebstyp.load(), static_cast<int32_t>(typ));
        EXPECT_EQ(a.fSkalierung.load(), P(3, 6));
        EXPECT_EQ(a.lMaxGeschwindigkeit.load(), SaettigeZuInt32(P(3, 0) * P(3, 6)));
        EXPECT_EQ(a.lGeschwindigkeit.load(), a.lMaxGeschwindigkeit.load());
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    }
}

// An unknown type fails with 108 before anything is written. Unlike a failed check, it sets no
// message and leaves bParameterUebernommen at 0.
TEST_F(ParameterUebernahme, TypesWithoutFamilyAreRejectedUntouched) {
    for (uint32_t typ : {0u, 13u, 14u, 26u, 10u, 35u}) {
        AchsData& a = Achse(1, typ);
        // A marker value; if it survives the call, the scale was never overwritten.
        a.fSkalierung = 7.0f;
        EXPECT_EQ(UebernehmeAchsParameter(1), 108) << typ;
        EXPECT_EQ(a.bParameterUebernommen.load(), 0) << typ;
        EXPECT_EQ(a.fSkalierung.load(), 7.0f) << typ;
        EXPECT_EQ(a.bKVLNeueAchsparameter.load(), 0) << typ;
        EXPECT_EQ(lAblaufFehlernummer.load(), 0) << typ;
    }
    // Axis numbers -1 and 16 get the same result 108 as an unknown type.
    EXPECT_EQ(UebernehmeAchsParameter(-1), 108);
    EXPECT_EQ(UebernehmeAchsParameter(16), 108);
}

// Each check with its result and message; a failed check leaves the record as
// the previous application made it, apart from bParameterUebernommen.
struct tPruefFall {
    // Label shown by SCOPED_TRACE when a case fails.
    const char* was;
    uint32_t typ;
    // Changes the parameters of the axis number it is given, after a clean first application.
    std::function<void(int)> aendern;
    // Expected return value of UebernehmeAchsParameter.
    int32_t ergebnis;
    // Expected value of lAblaufFehlernummer after the failed call.
    int32_t meldung;
};

TEST_F(ParameterUebernahme, ChecksGiveTheirResultAndKeepTheRecord) {
    const tPruefFall faelle[] = {
        {"traverse speed too high (S2)", 17, [](int a) { P(a, 0) = 100000.0f; }, 96, 535},
        {"traverse speed too low", 22, [](int a) { P(a, 0) = 0.0f; }, 97, 536},
        {"reference speed too high", 22, [](int a) { P(a, 1) = 1e6f; }, 98, 537},
        {"reference speed too low", 12, [](int a) { P(a, 1) = 1.0f; }, 99, 538},
        {"manual speed too high", 16, [](int a) { P(a, 2) = 1e7f; }, 100, 539},
        {"manual speed too low", 22, [](int a) { P(a, 2) = 0.0f; }, 101, 540},
        {"creep speed too high", 15, [](int a) { P(a, 3) = 2000.0f; }, 102, 541},
        {"creep speed too low", 12, [](int a) { P(a, 3) = 1.0f; }, 103, 542},
        {"start-stop speed too high", 22, [](int a) { P(a, 4) = 10000.0f; }, 104, 543},
        {"ramp too high", 32, [](int a) { P(a, 5) = 200.0f; }, 106, 545},
        {"ramp too low", 22, [](int a) { P(a, 5) = 1.0f; }, 107, 546},
        {"ramp out of range, negative", 31, [](int a) { P(a, 5) = -2000.0f; }, 107, 546},
        {"S2 limit below -2^31",
         19,
         [](int a) {
             // The comma operator chains the writes. Speeds of 1 keep the speed checks passing.
             // The limit is scale x parameter 7 = 10000 x -300000 = -3e9, which is below -2^31
             // (about -2.147e9), so the range check gives 109.
             P(a, 0) = 1.0f, P(a, 1) = 1.0f, P(a, 2) = 1.0f, P(a, 3) = 1.0f, P(a, 5) = 1.0f;
             P(a, 6) = 10000.0f, P(a, 7) = -300000.0f, P(a, 8) = -299990.0f;
         },
         109, 567},
        {"S2 range over 31 bits",
         33,
         [](int a) { P(a, 7) = -20000000.0f, P(a, 8) = 20000000.0f; },
         109, 567},
        {"type 22 range over 31 bits", 22, [](int a) { P(a, 8) = 8000000.0f, P(a, 7) = -8000000.0f; }, 109, 567},
        {"type 12 range over 23 bits",
         12,
         [](int a) {
             // Scale 10000 with a range of 0..1000 gives 1e7 increments, more than 2^23 = 8388608.
             // Parameter 0 is lowered so the speed checks still pass and the range check is the
             // one that fails.
             P(a, 6) = 10000.0f, P(a, 0) = 500.0f, P(a, 7) = 0.0f, P(a, 8) = 1000.0f;
         },
         110, 570},
        {"type 11 range over 27 bits", 11, [](int a) { P(a, 8) = 13422.0f; }, 110, 570},
    };
    for (const tPruefFall& f : faelle) {
        SCOPED_TRACE(f.was);
        Zuruecksetzen();
        AchsData& a = Achse(2, f.typ);
        // A clean first application gives the baseline values that a failed check must leave
        // unchanged.
        ASSERT_EQ(UebernehmeAchsParameter(2), 0);
        const int32_t maxVorher = a.lMaxGeschwindigkeit.load();
        const float skalierungVorher = a.fSkalierung.load();
        const float wegVorher = a.fMaxWegPositiv.load();
        const int32_t rampeVorher = a.lBeschleunigungInkremente.load();
        // Both flags are cleared so the test can see that a failed check sets
        // bParameterUebernommen to 1 again but does not set bKVLNeueAchsparameter.
        a.bParameterUebernommen = 0;
        a.bKVLNeueAchsparameter = 0;
        // A pending start command; a successful application clears it (see
        // SuccessResetsPendingCommandsAndStartsFresh), but a failed one must not.
        a.bKVLStarteAchse = 1;

        f.aendern(2);
        EXPECT_EQ(UebernehmeAchsParameter(2), f.ergebnis);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.meldung);
        EXPECT_EQ(a.bParameterUebernommen.load(), 1);
        EXPECT_EQ(a.lMaxGeschwindigkeit.load(), maxVorher);
        EXPECT_EQ(a.fSkalierung.load(), skalierungVorher);
        EXPECT_EQ(a.fMaxWegPositiv.load(), wegVorher);
        EXPECT_EQ(a.lBeschleunigungInkremente.load(), rampeVorher);
        EXPECT_EQ(a.bKVLNeueAchsparameter.load(), 0);
        EXPECT_EQ(a.bKVLStarteAchse.load(), 1);  // no pending command cleared either
    }
}

TEST_F(ParameterUebernahme, SlowStartStopSpeedIsRaisedWithoutError) {
    AchsData& a = Achse(0, 12);
    // Far below the family's lowest start-stop speed. It is raised to 1 rather than refused.
    P(0, 4) = 0.001f;
    EXPECT_EQ(UebernehmeAchsParameter(0), 0);
    EXPECT_EQ(a.lStartStopGeschwindigkeit.load(), 1);  // g2 of the Skarnavel family
}

// Parameters 62 and 63 are divided by 10 and truncated, with a floor of 2 for the on delay and 1
// for the off delay. For example, 29 gives 2.9, truncated to 2; 19 gives 1; and 5 gives 0.5,
// raised to 1.
TEST_F(ParameterUebernahme, DelaysAndTheirMinimums) {
    const struct {
        float p62, p63;
        int32_t ein, aus;
    } faelle[] = {{15, 5, 2, 1}, {300, 100, 30, 10}, {0, 0, 2, 1}, {29, 19, 2, 1}, {10000, 10000, 1000, 1000}};
    for (const auto& f : faelle) {
        AchsData& a = Achse(0, 22);
        P(0, 62) = f.p62;
        P(0, 63) = f.p63;
        ASSERT_EQ(UebernehmeAchsParameter(0), 0);
        EXPECT_EQ(a.lEinschaltVerzoegerung.load(), f.ein) << f.p62;
        EXPECT_EQ(a.lAusschaltVerzoegerung.load(), f.aus) << f.p63;
    }
}

// When parameter 91 is non-zero, parameter 96 picks 10, 100 or 1000 for the values 1, 2 and 3; 0
// and 2.5 both give 1. When parameter 91 is 0, parameter 6 (100) is the scale whatever parameter
// 96 says.
TEST_F(ParameterUebernahme, ScaleChosenByParameter96) {
    const struct {
        float p91, p96, skalierung;
    } faelle[] = {{1, 1, 10}, {1, 2, 100}, {1, 3, 1000}, {1, 0, 1}, {1, 2.5f, 1}, {0, 2, 100}};
    for (const auto& f : faelle) {
        AchsData& a = Achse(0, 17);
        P(0, 6) = 100.0f;
        P(0, 91) = f.p91;
        P(0, 96) = f.p96;
        ASSERT_EQ(UebernehmeAchsParameter(0), 0) << f.p96;
        EXPECT_EQ(a.fSkalierung.load(), f.skalierung) << f.p91 << " " << f.p96;
        EXPECT_EQ(a.bSkalierungAusWahl.load(), f.p91 != 0 ? 1 : 0);
    }
}

TEST_F(ParameterUebernahme, ControlInputWordsAndMasks) {
    // A local marker image replaces the global pointer, so marker word addresses can be compared
    // exactly. The old pointer is restored at the end.
    uint16_t merker[ANZAHL_MERKER_WORTE] = {};
    uint16_t* const merkerVorher = Merker;
    Merker = merker;
    // The input image read as 16-bit words, the unit that input numbers count in.
    const auto* eingaenge = reinterpret_cast<const uint16_t*>(&Eingaenge[0]);

    AchsData& a = Achse(0, 22);
    // An input number n maps to word (n-1)/16 and bit (n-1)%16: 17 gives word 1, bit 0, and 8192
    // gives word 511, bit 15.
    P(0, 57) = 17;    // STOP: input word 1, bit 0
    P(0, 58) = 8192;  // START: word 511, bit 15
    P(0, 59) = 0;     // OFF: none
    P(0, 60) = 0;     // ON: none
    P(0, 68) = 0;
    ASSERT_EQ(UebernehmeAchsParameter(0), 0);
    EXPECT_EQ(a.pStopEingangWort.load(), eingaenge + 1);
    EXPECT_EQ(a.wStopEingangMaske.load(), 0x0001);
    EXPECT_EQ(a.pStartEingangWort.load(), eingaenge + 511);
    EXPECT_EQ(a.wStartEingangMaske.load(), 0x8000);
    // An unused OFF input reads the dummy word with mask 0xFFFF, while an unused ON input gets
    // mask 0. The two defaults differ.
    EXPECT_EQ(a.pAusEingangWort.load(), &AchsDummyWort);
    EXPECT_EQ(a.wAusEingangMaske.load(), 0xFFFF);
    EXPECT_EQ(a.pEinEingangWort.load(), &AchsDummyWort);
    EXPECT_EQ(a.wEinEingangMaske.load(), 0);
    EXPECT_EQ(a.pKopplungsEingangWort.load(), &AchsDummyWort);
    EXPECT_EQ(a.wKopplungsEingangMaske.load(), 0xFFFF);
    // Set because at least one of STOP, START, OFF and ON is configured.
    EXPECT_EQ(a.bSteuerEingaengeAktiv.load(), 1);

    // Markers chosen: the four inputs come from the markers, the gantry input
    // never does.
    P(0, 81) = 1;
    // Input 20 is word 1, bit 3, so the mask is 0x0008, now taken from the markers.
    P(0, 60) = 20;
    // Input 33 is word 2, bit 0. It still comes from the input image even though parameter 81
    // selects markers.
    P(0, 68) = 33;
    ASSERT_EQ(UebernehmeAchsParameter(0), 0);
    EXPECT_EQ(a.pStopEingangWort.load(), merker + 1);
    EXPECT_EQ(a.pEinEingangWort.load(), merker + 1);
    EXPECT_EQ(a.wEinEingangMaske.load(), 0x0008);
    EXPECT_EQ(a.pKopplungsEingangWort.load(), eingaenge + 2);
    EXPECT_EQ(a.wKopplungsEingangMaske.load(), 0x0001);

    // STOP, START and ON cleared (OFF is already 0). The active flag drops to 0 even though the
    // gantry input 68 is still set.
    P(0, 57) = P(0, 58) = P(0, 60) = 0;
    ASSERT_EQ(UebernehmeAchsParameter(0), 0);
    EXPECT_EQ(a.bSteuerEingaengeAktiv.load(), 0);
    Merker = merkerVorher;
}

// Group 2 uses lock entry 1 (group minus one), status row 2 and the column of axis 5.
TEST_F(ParameterUebernahme, AxisGroupPointers) {
    AchsData& a = Achse(5, 17);
    P(5, 52) = 2;
    ASSERT_EQ(UebernehmeAchsParameter(5), 0);
    EXPECT_EQ(a.pGruppenSperre.load(), &AchsGruppenSperre[1]);
    EXPECT_EQ(a.pGruppenStatusTabelle.load(), &AchsGruppenStatusTabelle[2][0]);
    EXPECT_EQ(a.pGruppenStatus.load(), &AchsGruppenStatusTabelle[2][5]);
    // Groups 0, 5 and -1 fall back to the axis's own bVerschoben as the lock and to status row 0.
    for (float gruppe : {0.0f, 5.0f, -1.0f}) {
        P(5, 52) = gruppe;
        ASSERT_EQ(UebernehmeAchsParameter(5), 0);
        EXPECT_EQ(a.pGruppenSperre.load(), &a.bVerschoben);
        EXPECT_EQ(a.pGruppenStatusTabelle.load(), &AchsGruppenStatusTabelle[0][0]);
        EXPECT_EQ(a.pGruppenStatus.load(), &AchsGruppenStatusTabelle[0][5]);
    }
}

TEST_F(ParameterUebernahme, SuccessResetsPendingCommandsAndStartsFresh) {
    AchsData& a = Achse(1, 17);
    // Pending commands, errors and modes are set so the test can see a successful application
    // reset each of them.
    a.bKVLStarteAchse = 1;
    a.bKVLSollGestopptWerden = 3;
    a.bKVLIpoStart = 1;
    a.bIpoAbbrechen = 1;
    a.lEingangsStop1Modus = 2;
    a.pEingangsStopWort = &AchsDummyWort;
    a.bPositionGueltig = 1;
    a.lKVLFehlerNummer = 582;
    a.fPositionsOffset = 3.0f;
    a.bAbsolutMass = 0;
    a.bG210Modus = 1;
    a.bReferenzfahrtGestartet = 1;
    a.lBetragInkremente = 77;
    ASSERT_EQ(UebernehmeAchsParameter(1), 0);
    EXPECT_EQ(a.bKVLStarteAchse.load(), 0);
    EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 0);
    EXPECT_EQ(a.bKVLIpoStart.load(), 0);
    EXPECT_EQ(a.bIpoAbbrechen.load(), 0);
    EXPECT_EQ(a.lEingangsStop1Modus.load(), 0);
    // The input-stop pointer goes back to input word 0.
    EXPECT_EQ(a.pEingangsStopWort.load(), reinterpret_cast<const uint16_t*>(&Eingaenge[0]));
    EXPECT_EQ(a.bPositionGueltig.load(), 0);
    EXPECT_EQ(a.lKVLFehlerNummer.load(), 0);
    EXPECT_EQ(a.fPositionsOffset.load(), 0.0f);
    EXPECT_EQ(a.bAbsolutMass.load(), 1);
    EXPECT_EQ(a.bG210Modus.load(), 0);
    EXPECT_EQ(a.bReferenzfahrtGestartet.load(), 0);
    EXPECT_EQ(a.lBetragInkremente.load(), 0);
    EXPECT_EQ(a.cPcAchsMerker.load(), 1);
    EXPECT_EQ(a.lBremsVerzoegerung.load(), 10);
    EXPECT_EQ(a.wKopplungsAusgangAlt.load(), 0x00FF);
    EXPECT_EQ(a.bErsteEinschaltung.load(), 1);
    EXPECT_EQ(a.lInPositionsFenster.load(), 100000);
    // Creep speed 10 user units/s, one revolution = 10000 / 100 = 100 units.
    EXPECT_EQ(a.fSchleichgangBegrenzt.load(), 10.0f);
    // Parameter 25 sets increments per revolution. With scale 100, one revolution becomes 500 /
    // 100 = 5 units, so the creep speed of 10 is capped at 5. The capped value is the smaller of
    // the two.
    P(1, 25) = 500.0f;  // one revolution = 5 units
    ASSERT_EQ(UebernehmeAchsParameter(1), 0);
    EXPECT_EQ(a.fSchleichgangBegrenzt.load(), 5.0f);
}

TEST_F(ParameterUebernahme, ConvertedFields) {
    AchsData& a = Achse(0, 17);
    // Position parameters are multiplied by the scale (100 for this type): 1.5 gives 150 and -2.25
    // gives -225.
    P(0, 32) = 1.5f;
    P(0, 61) = -2.25f;
    P(0, 74) = 2.0f;
    P(0, 76) = 0.5f;
    P(0, 75) = 1.0f;
    // Position range -10..20 also scales by 100, giving -1000 and 2000.
    P(0, 82) = -10.0f;
    P(0, 83) = 20.0f;
    P(0, 84) = 4.0f;
    P(0, 86) = 1.0f;
    P(0, 66) = 21.0f;
    // Truncated toward zero, so 3.9 gives 3.
    P(0, 49) = 3.9f;
    P(0, 28) = 7.0f;
    ASSERT_EQ(UebernehmeAchsParameter(0), 0);
    EXPECT_EQ(a.lReferenzOffset.load(), 150);
    EXPECT_EQ(a.lReferenzpunkt.load(), -225);
    EXPECT_EQ(a.lCommObj1476Wert.load(), 185364);
    EXPECT_EQ(a.lCommObj1477Wert.load(), 5000);
    EXPECT_EQ(a.cCommObj1475Bit8Setzen.load(), 1);
    EXPECT_EQ(a.lPositionsBereichMin.load(), -1000);
    EXPECT_EQ(a.lPositionsBereichMax.load(), 2000);
    EXPECT_EQ(a.wRundachsModus.load(), 4);
    EXPECT_EQ(a.bInPositionsFensterPruefen.load(), 1);
    EXPECT_EQ(a.cGantryRolle.load(), 21);
    EXPECT_EQ(a.FreigabeMode.load(), 3);  // truncated toward zero
    EXPECT_EQ(a.sEinheitenAuswahl.load(), 7);
    // Start-stop speed: 1 rev/s x 10000 increments / scale 100 = 100 units/s.
    EXPECT_EQ(a.fStartStopGeschwindigkeit.load(), 100.0f);
    EXPECT_EQ(a.lStartStopGeschwindigkeit.load(), 10000);
    // Derived without any parameter set in this test; the trailing note gives the factors.
    EXPECT_EQ(a.lOffRampe.load(), 2000);  // 20000 x 100 / 1000
    EXPECT_EQ(a.lMaxGeschwindigkeitTyp.load(), 8388607);
    EXPECT_EQ(a.lMinGeschwindigkeitTyp.load(), 1);

    // The kinoTAR S2 values are taken only for kinoTAR S2 types.
    AchsData& b = Achse(1, 22);
    // A marker value, kept because type 22 does not take parameter 74.
    b.lCommObj1476Wert = 99;
    P(1, 74) = 2.0f;
    ASSERT_EQ(UebernehmeAchsParameter(1), 0);
    EXPECT_EQ(b.lCommObj1476Wert.load(), 99);
    // A huge factor saturates instead of overflowing.
    AchsData& c = Achse(2, 18);
    // 1e9 times the conversion factor is far beyond int32, so the result saturates to INT32_MAX.
    P(2, 74) = 1e9f;
    ASSERT_EQ(UebernehmeAchsParameter(2), 0);
    EXPECT_EQ(c.lCommObj1476Wert.load(), INT32_MAX);
}

// The positive limit times the scale equals the type's increment limit. For types 16, 22 and 32 it
// is 8,000,000 (40000 x 200, 8000 x 1000). For types 11, 15 and 17 it is 2^27 (13421.7728 x 10000,
// 2097152 x 64, 1342177.28 x 100). For type 12 it is 8388600. The negative limit is always the
// positive one negated.
TEST_F(ParameterUebernahme, TravelLimits) {
    const struct {
        uint32_t typ;
        float skalierung, positiv;
    } faelle[] = {{16, 200, 40000}, {22, 200, 40000}, {32, 1000, 8000}, {12, 4.096f, 8388600 / 4.096f},
                  {11, 10000, 13421.7728f}, {15, 64, 2097152}, {17, 100, 1342177.28f}};
    for (const auto& f : faelle) {
        AchsData& a = Achse(0, f.typ);
        // Confirms each type's default scale before the limits are checked against it.
        ASSERT_EQ(P(0, 6), f.skalierung);
        ASSERT_EQ(UebernehmeAchsParameter(0), 0) << f.typ;
        EXPECT_FLOAT_EQ(a.fMaxWegPositiv.load(), f.positiv) << f.typ;
        EXPECT_FLOAT_EQ(a.fMaxWegNegativ.load(), -f.positiv) << f.typ;
    }
    // Type 34: the range the drive reported.
    AchsData& q = Achse(1, 34);
    // The drive's reported bounds are divided by one factor, 400 here: 40000 becomes 100 and -8000
    // becomes -20.
    q.lKvlVerfahrBereichMax = 40000;
    q.lKvlVerfahrBereichMin = -8000;
    ASSERT_EQ(UebernehmeAchsParameter(1), 0);
    EXPECT_FLOAT_EQ(q.fMaxWegPositiv.load(), 100.0f);
    EXPECT_FLOAT_EQ(q.fMaxWegNegativ.load(), -20.0f);
}

// The values each drive type gets for its drive.
TEST_F(ParameterUebernahme, DriveValuesByType) {
    {  // EPOS: revolutions per minute.
        AchsData& a = Achse(0, 22);
        P(0, 25) = 4000.0f;
        P(0, 6) = 200.0f;
        P(0, 0) = 200.0f;  // 40000 increments/s
        ASSERT_EQ(UebernehmeAchsParameter(0), 0);
        // 40000 increments/s x 60 / 4000 increments per revolution = 600 revolutions per minute.
        EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 600);
        EXPECT_EQ(a.lKVLReferenzGeschwindigkeit1.load(), 150);  // 10000 x 60 / 4000
        EXPECT_EQ(a.lKVLReferenzGeschwindigkeit2.load(), 3);    // 200 x 60 / 4000
        EXPECT_EQ(a.lKVLBeschleunigung.load(), 200);
        EXPECT_EQ(a.lKVLNotVerzoegerung.load(), 2000);
        EXPECT_EQ(a.bInPositionsFensterPruefen.load(), 0);
        // 0.1 x 200 = 20 increments/s, and 20 x 60 / 4000 = 0.3, which is raised to the minimum of
        // 1.
        P(0, 3) = 0.1f;  // 20 increments/s: below one revolution per minute, raised to 1
        ASSERT_EQ(UebernehmeAchsParameter(0), 0);
        EXPECT_EQ(a.lKVLReferenzGeschwindigkeit2.load(), 1);
    }
    {  // LinMot: speed words, ramp x 10.
        AchsData& a = Achse(1, 11);
        a.lKVLAktuellFrequenz = 1234;
        // With the type's scale of 10000, 1000 gives 10,000,000 increments/s. The two words hold a
        // tenth of that, 1,000,000, split into high and low 16 bits.
        P(1, 0) = 1000.0f;  // 10,000,000 increments/s
        ASSERT_EQ(UebernehmeAchsParameter(1), 0);
        EXPECT_EQ(a.wKVLFrequenzHigh.load(), 1000000 >> 16);
        EXPECT_EQ(a.wKVLFrequenzLow.load(), 1000000 & 0xFFFF);
        // This type writes its speed to the word pair and leaves the frequency field untouched.
        EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 1234);  // unchanged
        EXPECT_EQ(a.lKVLBeschleunigung.load(), 200000);
    }
    {  // Skarnavel: v x 60 / 4096.
        AchsData& a = Achse(2, 12);
        ASSERT_EQ(UebernehmeAchsParameter(2), 0);
        EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 20480 * 60 / 4096);
        // 204 x 60 / 4096 = 2.99, truncated to 2.
        EXPECT_EQ(a.lKVLReferenzGeschwindigkeit2.load(), 2);  // 204 x 60 / 4096
        EXPECT_EQ(a.lKVLBeschleunigung.load(), 16);
    }
    {  // RQ3 / RQ8 / virtual axis: ramp times and their rated values.
        const struct {
            uint32_t typ;
            int32_t nennwert;
        } rq[] = {{15, 2500}, {30, 2500}, {31, 8000}};
        for (const auto& f : rq) {
            AchsData& a = Achse(3, f.typ);
            // Parameter 65 is the OFF ramp. The emergency deceleration is 600 / 4000 x 1000 = 150,
            // and the acceleration uses the fixed 2000, giving 300.
            P(3, 65) = 4000.0f;
            ASSERT_EQ(UebernehmeAchsParameter(3), 0) << f.typ;
            EXPECT_EQ(a.lAntriebsNennwert.load(), f.nennwert) << f.typ;
            EXPECT_EQ(a.lKVLBeschleunigung.load(), 300) << f.typ;    // 600 / 2000 x 1000
            EXPECT_EQ(a.lKVLNotVerzoegerung.load(), 150) << f.typ;   // 600 / 4000 x 1000
            // For these types the drive frequency equals the axis maximum speed.
            EXPECT_EQ(a.lKVLAktuellFrequenz.load(), a.lMaxGeschwindigkeit.load()) << f.typ;
        }
    }
    {  // kinoTAR S2: rated values by type.
        const struct {
            uint32_t typ;
            int32_t nennwert;
        } s2[] = {{17, 5000}, {24, 5000},  {18, 10000}, {25, 10000}, {19, 7500}, {27, 7500},
                  {20, 15000}, {28, 15000}, {21, 20000}, {29, 20000}, {33, 50000}};
        for (const auto& f : s2) {
            AchsData& a = Achse(4, f.typ);
            ASSERT_EQ(UebernehmeAchsParameter(4), 0) << f.typ;
            EXPECT_EQ(a.lAntriebsNennwert.load(), f.nennwert) << f.typ;
            EXPECT_EQ(a.lKVLBeschleunigung.load(), 200) << f.typ;
            EXPECT_EQ(a.lKVLVerzoegerung.load(), 200) << f.typ;
            EXPECT_EQ(a.lKVLNotVerzoegerung.load(), 2000) << f.typ;
            EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 60000) << f.typ;
        }
    }
    {  // vennaFLUX: ramps x 1000.
        AchsData& a = Achse(5, 32);
        ASSERT_EQ(UebernehmeAchsParameter(5), 0);
        EXPECT_EQ(a.lKVLBeschleunigung.load(), 10000);
        EXPECT_EQ(a.lKVLVerzoegerung.load(), 10000);
        EXPECT_EQ(a.lKVLNotVerzoegerung.load(), 10000);
    }
    {  // QJRT: the drive reads its travel range.
        AchsData& a = Achse(6, 34);
        // A marker value; this type leaves the acceleration as it was.
        a.lKVLBeschleunigung = 42;
        ASSERT_EQ(UebernehmeAchsParameter(6), 0);
        EXPECT_EQ(a.bKVLParameterUebertragen.load(), 1);
        EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 800);
        EXPECT_EQ(a.lKVLBeschleunigung.load(), 42);
    }
    {  // orbiDYN.
        AchsData& a = Achse(7, 16);
        ASSERT_EQ(UebernehmeAchsParameter(7), 0);
        // 20000 x 60 / 2000 = 600.
        EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 20000 * 60 / 2000);
        EXPECT_EQ(a.bInPositionsFensterPruefen.load(), 0);
    }
}

// Parameters that would index outside an image or divide by zero are refused
// (result 111, message 151 naming the parameter), whatever the type's table
// says, and the record keeps its values.
TEST_F(ParameterUebernahme, IndexesAndDivisorsOutsideTheirRangeAreRefused) {
    // Each case writes one parameter that passes the type's own limits but would index outside the
    // input or output image, or make a divisor zero, negative or NaN.
    const struct {
        const char* was;
        uint32_t typ;
        int index;
        float wert;
    } faelle[] = {
        {"safe output beyond the image", 11, 55, 9000.0f},
        {"stopped output negative", 22, 53, -1.0f},
        {"STOP input beyond the image", 17, 57, 8193.0f},
        {"ON input NaN", 12, 60, NAN},
        {"gantry input negative", 17, 68, -5.0f},
        {"gantry output beyond", 22, 69, 70000.0f},
        {"motor variant input", 17, 78, 8193.0f},
        {"motor variant input 3", 11, 80, -100.0f},
        {"no encoder resolution (EPOS)", 22, 25, 0.0f},
        {"no encoder resolution (virtual)", 15, 25, 0.0f},
        {"negative encoder resolution (orbiDYN)", 16, 25, -2000.0f},
        {"OFF ramp 0 (RQ3)", 30, 65, 0.0f},
        {"OFF ramp 0 (virtual)", 15, 65, 0.0f},
        {"OFF ramp NaN (RQ8)", 31, 65, NAN},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        Zuruecksetzen();
        AchsData& a = Achse(4, f.typ);
        ASSERT_EQ(UebernehmeAchsParameter(4), 0);
        // Snapshots of an input pointer, an output index and a divisor-derived value, which the
        // refused application must not change.
        const auto* stopWort = a.pStopEingangWort.load();
        const int32_t safeVorher = a.lSafeAusgang.load();
        const int32_t inkrementeVorher = a.lInkrementeProUmdrehung.load();
        a.bKVLNeueAchsparameter = 0;

        P(4, f.index) = f.wert;
        EXPECT_EQ(UebernehmeAchsParameter(4), UEBERNAHME_PARAMETER_UNGUELTIG);
        EXPECT_EQ(lAblaufFehlernummer.load(), 151);
        // The reported value is the parameter index plus one, so index 55 is reported as 56.
        EXPECT_EQ(lAblaufFehlerWert.load(), f.index + 1);
        // Like a failed check, a refusal still marks the parameters as taken but sends nothing new
        // to the drive.
        EXPECT_EQ(a.bParameterUebernommen.load(), 1);
        EXPECT_EQ(a.bKVLNeueAchsparameter.load(), 0);
        EXPECT_EQ(a.pStopEingangWort.load(), stopWort);
        EXPECT_EQ(a.lSafeAusgang.load(), safeVorher);
        EXPECT_EQ(a.lInkrementeProUmdrehung.load(), inkrementeVorher);
    }

    // A negative scale with negated speeds passes every speed check, but is
    // never taken.
    Zuruecksetzen();
    AchsData& a = Achse(0, 15);
    // Negating parameters 0..3 and 5 along with the scale keeps every product positive, so the
    // speed checks pass. The negative scale is then refused as parameter 7 (index 6), and the
    // scale stays 1.0.
    for (int i : {0, 1, 2, 3, 5, 6}) P(0, i) = -P(0, i);
    EXPECT_EQ(UebernehmeAchsParameter(0), UEBERNAHME_PARAMETER_UNGUELTIG);
    EXPECT_EQ(lAblaufFehlerWert.load(), 7);
    EXPECT_EQ(a.fSkalierung.load(), 1.0f);
    // A scale of 0 fails the speed check first.
    P(0, 6) = 0.0f;
    // Negating again makes the speeds positive once more, but with a scale of 0 the traverse speed
    // becomes 0, so check 97 fires before the scale is looked at.
    for (int i : {0, 1, 2, 3, 5}) P(0, i) = -P(0, i);
    EXPECT_EQ(UebernehmeAchsParameter(0), 97);
}

TEST_F(ParameterUebernahme, AllAxesStopAtTheFirstFailure) {
    // Four axes: axis 1 has no drive and is skipped, and axis 2 is set to fail with 97.
    Speichere(Systemkonfiguration.lAnzahlAchsen, 4);
    Achse(0, 17);
    Achse(1, 0);  // no drive: skipped
    Achse(2, 22);
    Achse(3, 16);
    P(2, 0) = 0.0f;  // 97
    // An IPO entry is set so the test can see that the all-axes call clears the table even when it
    // stops early.
    IpoAchsenTabelle[1] = 3;
    EXPECT_EQ(UebernehmeAlleAchsParameter(), 97);
    // Axis 0 applies, axis 2 fails but is still marked taken, and axis 3 is never reached because
    // the call stops at the first failure.
    EXPECT_EQ(atA[0].bParameterUebernommen.load(), 1);
    EXPECT_EQ(atA[1].bParameterUebernommen.load(), 0);
    EXPECT_EQ(atA[2].bParameterUebernommen.load(), 1);
    EXPECT_EQ(atA[3].bParameterUebernommen.load(), 0);
    for (const auto& e : IpoAchsenTabelle) EXPECT_EQ(e.load(), -1);

    // With the speed restored, every axis applies and the table is cleared again.
    P(2, 0) = 100.0f;
    IpoAchsenTabelle[0] = 1;
    EXPECT_EQ(UebernehmeAlleAchsParameter(), 0);
    EXPECT_EQ(atA[3].bParameterUebernommen.load(), 1);
    for (const auto& e : IpoAchsenTabelle) EXPECT_EQ(e.load(), -1);
}

// Each axis applies cleanly on its own. The conflict shows up only in the gantry check that runs
// after all axes, giving result 113 and message 592.
TEST_F(ParameterUebernahme, AllAxesEndWithTheGantryCheck) {
    Speichere(Systemkonfiguration.lAnzahlAchsen, 2);
    Achse(0, 17);
    Achse(1, 17);
    P(0, 66) = 21;  // two masters of pair 2
    P(1, 66) = 21;
    EXPECT_EQ(UebernehmeAlleAchsParameter(), 113);
    EXPECT_EQ(lAblaufFehlernummer.load(), 592);
}

TEST_F(ParameterUebernahme, DriveFileDateCheck) {
    // The drive file is sent only when it is loaded, the mode is 3 and the date differs from the
    // stored one. When it is sent, the stored date becomes the new date. The history flag is
    // cleared in every case, and the result is always 0.
    const struct {
        uint8_t geladen;
        int32_t modus;
        const char* datum;
        const char* alt;
        bool senden;
    } faelle[] = {
        {1, 3, "24:01:02-10:00:00", "23:11:26-12:00:01", true},
        {1, 3, "23:11:26-12:00:01", "23:11:26-12:00:01", false},
        {0, 3, "24:01:02-10:00:00", "23:11:26-12:00:01", false},
        {1, 1, "24:01:02-10:00:00", "23:11:26-12:00:01", false},
    };
    for (const auto& f : faelle) {
        // The same record is reused without a reset; each iteration sets every field it checks.
        AchsData& a = atA[4];
        a.bAntriebsDateiGeladen = f.geladen;
        a.lAntriebsDateiModus = f.modus;
        std::strcpy(a.acAntriebsDateiDatum, f.datum);
        std::strcpy(a.acAntriebsDateiDatumAlt, f.alt);
        a.bKVLLadeAntriebsDatei = 0;
        a.bHistorieAktiv = 1;
        EXPECT_EQ(PruefeAntriebsDateiDatum(4), 0);
        EXPECT_EQ(a.bKVLLadeAntriebsDatei.load(), f.senden ? 1 : 0);
        EXPECT_STREQ(a.acAntriebsDateiDatumAlt, f.senden ? f.datum : f.alt);
        EXPECT_EQ(a.bHistorieAktiv.load(), 0);
    }
}

TEST_F(ParameterUebernahme, S2ValueOnlyForKinoTarS2) {
    AchsData& s2 = Achse(0, 20);
    ASSERT_EQ(UebernehmeAchsParameter(0), 0);
    // Only an axis of this family stores the value and raises the flag that tells the drive a new
    // value is waiting.
    EXPECT_EQ(AchseSetzeS2Wert(0, 150), 0);
    EXPECT_EQ(s2.lNeuerStromwert.load(), 150);
    EXPECT_EQ(s2.bKVLNeuerStromwert.load(), 1);

    AchsData& epos = Achse(1, 22);
    ASSERT_EQ(UebernehmeAchsParameter(1), 0);
    // Other types and the unknown axis 99 still return 0 but leave the record unchanged.
    EXPECT_EQ(AchseSetzeS2Wert(1, 150), 0);
    EXPECT_EQ(epos.lNeuerStromwert.load(), 0);
    EXPECT_EQ(epos.bKVLNeuerStromwert.load(), 0);
    EXPECT_EQ(AchseSetzeS2Wert(99, 1), 0);
}

}  // namespace
