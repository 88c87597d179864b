// The system operands read as tables against the records behind them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "axes/axis_record.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "interpreter/system_operands.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/store.h"

namespace {

// Zeroes every axis field these tests set, on every axis record, and releases every group lock.
// fSkalierung is reset to 1.0 rather than 0, so the demand-position scaling divides by a normal
// factor unless a test chooses 0.
void AchsenLeeren() {
    for (AchsData& a : atA) {
        a.lStatus = 0;
        a.bReferenziert = 0;
        a.bPositionGueltig = 0;
        a.bVerschoben = 0;
        a.lAchsGruppe = 0;
        a.bGantryReferenziert = 0;
        a.bEingangsStopAusgeloest = 0;
        a.bTPDO4Empfangen = 0;
        a.AnalogInput0 = 0;
        a.TorqueActualValue = 0;
        a.fGespeichertePosition = 0.0f;
        a.fZielPosition = 0.0f;
        a.lPositionDemandValue = 0;
        a.fSkalierung = 1.0f;
        a.bG143Anforderung = 0;
    }
    for (auto& s : AchsGruppenSperre) s = 0;
}

// The first axis state that has property byte p set / clear.
int32_t StatusMit(int p, bool gesetzt) {
    for (int32_t s = 0; s < ANZAHL_ACHS_STATUS; ++s)
        if ((AchsStatusEigenschaften[s][p] != 0) == gesetzt) return s;
    ADD_FAILURE() << "no state for property " << p;
    return 0;
}

// The destination is prefilled with 0xAA, so a reader that left it untouched would not pass as 0.
// The return code is ignored here, so unassigned numbers can be read too.
uint8_t Merker(uint32_t n, uint8_t loeschen = 0) {
    uint8_t w = 0xAA;
    LeseSystemMerker(loeschen, n, &w);
    return w;
}
// Unlike Merker, NReg and RReg also fail the test unless the number is assigned (return code 0).
uint32_t NReg(uint32_t n) {
    uint32_t w = 0xDEADBEEF;
    EXPECT_EQ(LeseSystemNRegister(n, &w), 0) << n;
    return w;
}
float RReg(uint32_t n) {
    float w = -12345.0f;
    EXPECT_EQ(LeseSystemRRegister(n, &w), 0) << n;
    return w;
}

class SystemOperanden : public ::testing::Test {
protected:
    void SetUp() override { Leeren(); }
    void TearDown() override { Leeren(); }
    // Resets every record the tests write. lAktuellerAblauf = -1 means no slot is executing, which
    // the logic-read test relies on.
    static void Leeren() {
        AchsenLeeren();
        Speichere(Systemkonfiguration.bStartMerker, 0);
        InitZyklusZaehler();
        bBatterieLeer = 0;
        MaschinenSteuerblock.bStoreErgebnis = 0;
        MaschinenSteuerblock.bGrundstellungBeendet = 0;
        for (auto& a : AnalogAusgaenge) a = 0;
        for (auto& c : atCntDaten) c.lZaehlerstand = 0;
        // Only atMCSD 24..27 are reset, the records whose lType the N-register table sets.
        for (int k = 24; k < 28; ++k) atMCSD[k].lType = 0;
        FehlerZustandLoeschen();
        AblaeufeInitialisieren();
        lAktuellerAblauf = -1;
    }
};

// Every axis family of the System-Merker: only the addressed axis's number
// reads the property, its neighbours in the family do not.
TEST_F(SystemOperanden, AxisMarkerFamiliesReadTheirAxisOnly) {
    // Each family is a run of consecutive marker numbers. anfang + k reads the property of atA[k].
    // setzen switches the property on or off for one axis. eigenschaft builds a setter that picks
    // a status with or without the given property byte.
    struct Familie {
        uint32_t anfang;
        std::function<void(AchsData&, bool)> setzen;
    };
    auto eigenschaft = [](int p) {
        return [p](AchsData& a, bool an) { a.lStatus = StatusMit(p, an); };
    };
    const std::vector<Familie> familien = {
        {11, [](AchsData& a, bool an) { a.bEingangsStopAusgeloest = an; }},  // move skipped by its start condition
        {31, eigenschaft(ASE_EIN)},
        {51, [](AchsData& a, bool an) { a.bReferenziert = an; }},
        {71, [](AchsData& a, bool an) { a.bPositionGueltig = an; }},
        {91, eigenschaft(ASE_FAEHRT)},
        {111, eigenschaft(ASE_GESTOPPT)},
        {131, eigenschaft(ASE_DISABLED)},
        {151, eigenschaft(ASE_SAFE)},
        {171, eigenschaft(ASE_AUS)},
        {191, [](AchsData& a, bool an) { a.bVerschoben = an; }},
        {211, eigenschaft(ASE_IPO)},
        {231, eigenschaft(ASE_STOERUNG)},
        {251, eigenschaft(ASE_IN_POSITION)},
        {271, [](AchsData& a, bool an) { a.bGantryReferenziert = an ? 1 : 0; }},
        {601, [](AchsData& a, bool an) { a.bTPDO4Empfangen = an ? 7 : 0; }},  // any non-zero reads 1
    };
    for (const Familie& f : familien) {
        // Axes 0, 9 and 15 check both ends and the middle of each family.
        for (int achse : {0, 9, 15}) {
            // Clearing the property on all axes first leaves exactly the addressed axis with it.
            for (AchsData& a : atA) f.setzen(a, false);
            f.setzen(atA[achse], true);
            for (int k = 0; k < ANZAHL_ACHS_RECORDS; ++k)
                EXPECT_EQ(Merker(f.anfang + static_cast<uint32_t>(k)), k == achse ? 1 : 0)
                    << "marker " << f.anfang + static_cast<uint32_t>(k) << " axis " << achse + 1;
        }
    }
}

TEST_F(SystemOperanden, SingleMarkersFollowTheirRecords) {
    struct Fall {
        uint32_t nummer;
        std::function<void()> setzen;
    };
    // Markers 47..50 read bits 3..6 of lZaehler10ms. The case for 50 also sets bits 0, 1, 2 and 7,
    // to show that only bit 6 counts there. Markers 207 and 210 read the locks of groups 1 and 4.
    const std::vector<Fall> faelle = {
        {1, [] { Speichere(Systemkonfiguration.bStartMerker, 1); }},
        {4, [] { MaschinenSteuerblock.bStoreErgebnis = 1; }},
        {47, [] { ZyklusZaehler.lZaehler10ms = 1u << 3; }},
        {48, [] { ZyklusZaehler.lZaehler10ms = 1u << 4; }},
        {49, [] { ZyklusZaehler.lZaehler10ms = 1u << 5; }},
        {50, [] { ZyklusZaehler.lZaehler10ms = (1u << 6) | 0x87u; }},
        {67, [] { MaschinenSteuerblock.bGrundstellungBeendet = 1; }},
        {207, [] { AchsGruppenSperre[0] = 1; }},
        {210, [] { AchsGruppenSperre[3] = 1; }},
    };
    for (const Fall& f : faelle) {
        // Each case starts from a full reset, so the previous case's record cannot make its marker
        // read 1.
        Leeren();
        // Reading 0 before the record is set shows that the 1 below comes from the record itself.
        EXPECT_EQ(Merker(f.nummer), 0) << f.nummer;
        f.setzen();
        EXPECT_EQ(Merker(f.nummer), 1) << f.nummer;
    }
    // Battery good is the inverse of the empty flag.
    bBatterieLeer = 0;
    EXPECT_EQ(Merker(7), 1);
    bBatterieLeer = 1;
    EXPECT_EQ(Merker(7), 0);
    // A free slot among the first 64.
    EXPECT_EQ(Merker(68), 1);
    for (int a = 0; a < 64; ++a) atAblauf[a].bBelegt = 1;
    EXPECT_EQ(Merker(68), 0);
    // Square waves: 47 toggles every 8 counts.
    ZyklusZaehler.lZaehler10ms = 7;
    EXPECT_EQ(Merker(47), 0);
    ZyklusZaehler.lZaehler10ms = 8;
    EXPECT_EQ(Merker(47), 1);
    ZyklusZaehler.lZaehler10ms = 16;
    EXPECT_EQ(Merker(47), 0);
    // The selected axis's properties (311..317); none selected reads 0.
    wAusgewaehlteAchse = 3;
    atA[2].lStatus = StatusMit(ASE_EIN, true);
    EXPECT_EQ(Merker(311), 1);
    wAusgewaehlteAchse = 17;
    EXPECT_EQ(Merker(311), 0);
    wAusgewaehlteAchse = 0;
    AchsenLeeren();
    // Always-0 and not-present numbers are assigned and read 0.
    for (uint32_t n : {2u, 3u, 5u, 6u, 10u, 27u, 30u, 291u, 311u, 317u, 500u, 501u, 565u, 641u, 653u, 661u, 676u}) {
        uint8_t w = 0xAA;
        EXPECT_EQ(LeseSystemMerker(0, n, &w), 0) << n;
        EXPECT_EQ(w, 0) << n;
    }
}

TEST_F(SystemOperanden, UnassignedNumbersReadZeroWithTheirCodes) {
    // An unassigned number writes 0 and returns SYSTEM_MERKER_UNBELEGT, also when clear-after-read
    // is requested. Each table has its own gaps: 653 reads 0 as a marker but is unassigned as an N
    // register.
    for (uint32_t n : {0u, 8u, 9u, 69u, 70u, 87u, 318u, 499u, 510u, 566u, 600u, 617u, 644u, 677u, 0xFFFFFFFFu}) {
        uint8_t w = 0xAA;
        EXPECT_EQ(LeseSystemMerker(1, n, &w), SYSTEM_MERKER_UNBELEGT) << n;
        EXPECT_EQ(w, 0) << n;
    }
    for (uint32_t n : {18u, 23u, 29u, 46u, 66u, 86u, 94u, 146u, 264u, 364u, 464u, 566u, 609u, 629u, 616u, 636u,
                       643u, 653u, 0x80000000u}) {
        uint32_t w = 0xDEADBEEF;
        EXPECT_EQ(LeseSystemNRegister(n, &w), SYSTEM_N_REGISTER_UNBELEGT) << n;
        EXPECT_EQ(w, 0u) << n;
    }
    for (uint32_t n : {3u, 29u, 46u, 66u, 166u, 199u, 264u, 609u, 629u, 640u, 643u, 650u, 653u, 0xFFFFFFFFu}) {
        float w = 5.0f;
        EXPECT_EQ(LeseSystemRRegister(n, &w), SYSTEM_R_REGISTER_UNBELEGT) << n;
        EXPECT_EQ(w, 0.0f) << n;
    }
    // A null destination is tolerated.
    EXPECT_EQ(LeseSystemMerker(0, 7, nullptr), 0);
    EXPECT_EQ(LeseSystemNRegister(4, nullptr), 0);
    EXPECT_EQ(LeseSystemRRegister(677, nullptr), SYSTEM_R_REGISTER_UNBELEGT);
}

TEST_F(SystemOperanden, ClearAfterReadTakesTheValueThenClears) {
    // Start flag: a server read (no clear) leaves it, the program read takes it.
    Speichere(Systemkonfiguration.bStartMerker, 1);
    EXPECT_EQ(Merker(1, 0), 1);
    EXPECT_EQ(Merker(1, 1), 1);
    EXPECT_EQ(Merker(1, 1), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.bStartMerker), 0);

    // New drive data of axis 16.
    atA[15].bTPDO4Empfangen = 1;
    EXPECT_EQ(Merker(616, 0), 1);
    EXPECT_EQ(Merker(616, 1), 1);
    EXPECT_EQ(Merker(616, 1), 0);

    // Displacement: axes 2 and 5 in group 3, both displaced; axis 7 without a group.
    atA[1].lAchsGruppe = 3;
    atA[4].lAchsGruppe = 3;
    atA[1].bVerschoben = 1;
    atA[4].bVerschoben = 1;
    atA[6].bVerschoben = 1;
    AchsGruppenSperre[2] = 1;
    EXPECT_EQ(Merker(192, 1), 1);
    EXPECT_EQ(atA[1].bVerschoben.load(), 0);
    EXPECT_EQ(AchsGruppenSperre[2].load(), 1);  // axis 5 is still displaced
    EXPECT_EQ(Merker(209), 1);
    EXPECT_EQ(Merker(195, 1), 1);
    EXPECT_EQ(AchsGruppenSperre[2].load(), 0);
    EXPECT_EQ(Merker(209), 0);
    EXPECT_EQ(Merker(192, 1), 0);
    EXPECT_EQ(Merker(197, 1), 1);
    EXPECT_EQ(Merker(197, 1), 0);
    for (const auto& sperre : AchsGruppenSperre) EXPECT_EQ(sperre.load(), 0);
    // A group number outside 1..4 touches no lock.
    atA[8].lAchsGruppe = 77;
    atA[8].bVerschoben = 1;
    AchsGruppenSperre[3] = 1;
    EXPECT_EQ(Merker(199, 1), 1);
    EXPECT_EQ(AchsGruppenSperre[3].load(), 1);
}

TEST_F(SystemOperanden, NRegistersReadTheirRecords) {
    ZyklusZaehler.Betriebssekunden = 1234;
    ZyklusZaehler.lSekundenTeiler = 57;
    ZyklusZaehler.Millisekundenzaehler = 98765;
    // N 3 is the cycle time sum divided by the count. With a count of 0 it reads the sum itself,
    // 9000. With a count of 10 the table expects 900.
    ZykluszeitSumme = 9000;
    ZykluszeitAnzahl = 0;
    EXPECT_EQ(NReg(3), 9000u);
    ZykluszeitAnzahl = 10;
    ZykluszeitMax = 444;
    ZyklusZaehler.lZaehler10ms1 = 11;
    ZyklusZaehler.lZaehler10ms2 = 22;
    ZyklusZaehler.lZaehler10ms3 = 33;
    // acSeriennummer is a global buffer, so it is saved here and restored at the end for the other
    // tests.
    char alteSeriennummer[sizeof acSeriennummer];
    std::memcpy(alteSeriennummer, acSeriennummer, sizeof acSeriennummer);
    std::strcpy(acSeriennummer, "004711-B");
    BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildDerSprachenNummer = 2;
    lAktuellerAblauf = 5;
    Fehlernummer = 321;
    lAblaufFehlernummer = 532;
    lFehlerAchse = 6;
    lFehlerAblauf = 9;
    MaschinenSteuerblock.lStopUrsache = 7;
    MaschinenSteuerblock.lStopZustand = 3;
    VaduvLebenszeichen = 88;
    lVaduvLebenszeichenMinimum = 41;
    const int32_t programme = lAnzahlProgramme.load();
    atA[3].lStatus = StatusMit(ASE_STATUSKLASSE, true);
    atMCSD[26].lType = 17;
    atCntDaten[15].lZaehlerstand = -2;
    AnalogAusgaenge[63] = 0xFFFF;
    atAblauf[63].lZaehler10ms = -4;
    atAblauf[0].lWatchdogZeit = 250;
    atA[8].AnalogInput0 = 1500;
    atA[9].AnalogInput0 = 1600;
    atA[10].AnalogInput0 = 1700;
    atA[9].TorqueActualValue = -300;
    atA[15].TorqueActualValue = 99;

    // Negative record values come back as two's complement: -2 reads 0xFFFFFFFE and -300 reads
    // 0xFFFFFED4. N 5 takes the leading digits of "004711-B", 4711. An analog output of 0xFFFF
    // reads 0xFFFF here, whereas the R registers treat it as -1.
    const struct {
        uint32_t nummer;
        uint32_t wert;
    } faelle[] = {
        {0, 1234},  {1, 12345},  {2, 98765}, {3, 900}, {4, 62500}, {5, 4711}, {6, 0}, {7, 2}, {8, 5},
        {9, 321},   {10, 532},   {11, 7},    {12, 9},  {13, 444},  {14, 11},  {15, 22}, {16, 33},
        {17, static_cast<uint32_t>(programme)}, {19, 7}, {20, 3}, {21, 88}, {22, 41}, {30, 0}, {45, 0},
        {49, 0},    {50, 0},     {65, 0},    {67, 64}, {73, AchsStatusEigenschaften[atA[3].lStatus][ASE_STATUSKLASSE]},
        {72, AchsStatusEigenschaften[0][ASE_STATUSKLASSE]},
        {92, 17},   {91, 0},     {125, 0xFFFFFFFEu}, {130, 0}, {145, 0}, {190, 0}, {192, 0},
        {263, 0xFFFF}, {200, 0}, {363, 0xFFFFFFFCu}, {400, 250}, {500, 0}, {522, 0}, {565, 0},
        {608, 1500}, {619, 1600}, {610, 1700}, {639, 0xFFFFFED4u}, {615, 0}, {635, 99},
        {640, 0},   {652, 0},
    };
    for (const auto& f : faelle) EXPECT_EQ(NReg(f.nummer), f.wert) << "N " << f.nummer;

    // No axis concerned: 0.
    lFehlerAchse = -1;
    EXPECT_EQ(NReg(11), 0u);
    // Reading never restarts a counter.
    EXPECT_EQ(NReg(2), 98765u);
    EXPECT_EQ(NReg(14), 11u);
    EXPECT_EQ(ZyklusZaehler.Millisekundenzaehler.load(), 98765u);
    std::memcpy(acSeriennummer, alteSeriennummer, sizeof acSeriennummer);
}

TEST_F(SystemOperanden, RRegistersReadTheirRecords) {
    // R 92 is atA[2]'s demand value divided by its scale, 2000 / 100 = 20. A scale of 0 (atA[5], R
    // 95) reads 0. R 200..263 divide outputs by 3276.7, with 0x8000 as -32768. R 619 and R 600
    // divide the analog inputs 2500 and -1000 by 1000.
    atA[0].fGespeichertePosition = 12.5f;
    atA[15].fZielPosition = -3.25f;
    atA[2].lPositionDemandValue = 2000;
    atA[2].fSkalierung = 100.0f;
    atA[5].fSkalierung = 0.0f;
    atA[5].lPositionDemandValue = 5;
    AnalogAusgaenge[0] = 32767;
    AnalogAusgaenge[1] = 0xFFFF;
    AnalogAusgaenge[63] = 0x8000;
    atA[9].AnalogInput0 = 2500;
    atA[0].AnalogInput0 = -1000;
    atA[9].TorqueActualValue = 77;
    const struct {
        uint32_t nummer;
        float wert;
    } faelle[] = {
        {50, 12.5f},  {51, 0.0f},    {85, -3.25f}, {92, 20.0f},  {95, 0.0f},  {30, 0.0f},   {45, 0.0f},
        {130, 0.0f},  {165, 0.0f},   {200, 10.0f}, {201, -1.0f / 3276.7f}, {263, -32768.0f / 3276.7f},
        {619, 2.5f},  {600, -1.0f},  {639, 77.0f}, {620, 0.0f},  {641, 0.0f}, {652, 0.0f},
    };
    for (const auto& f : faelle) EXPECT_FLOAT_EQ(RReg(f.nummer), f.wert) << "R " << f.nummer;
}

// A read of the demand position (R 90..105) raises the G143 request byte of
// its axis, and of no other; no other R register touches it.
TEST_F(SystemOperanden, DemandPositionReadRaisesTheAxissG143Request) {
    // Collects the indices of every axis whose G143 request byte is set.
    auto gesetzt = [] {
        std::vector<int> achsen;
        for (int k = 0; k < ANZAHL_ACHS_RECORDS; ++k)
            if (atA[k].bG143Anforderung.load() != 0) achsen.push_back(k);
        return achsen;
    };
    // 89 and 106 sit just outside the demand-position range and must raise no request.
    for (uint32_t n : {0u, 50u, 70u, 89u, 106u, 110u, 125u, 130u, 150u, 600u, 641u}) {
        float w = 0.0f;
        LeseSystemRRegister(n, &w);
        EXPECT_EQ(gesetzt(), std::vector<int>{}) << "R " << n;
    }
    for (int k = 0; k < ANZAHL_ACHS_RECORDS; ++k) {
        // Each pass clears every request first, so the single index found can only come from this
        // read.
        AchsenLeeren();
        RReg(90 + static_cast<uint32_t>(k));
        EXPECT_EQ(gesetzt(), std::vector<int>{k}) << "R " << 90 + k;
    }
}

// For number 0, the accumulator of the executing slot decides: 3 reads 1 and 2 reads 0. With no
// slot executing it reads 0. Other numbers go through the marker read with clearing, so the start
// flag reads 1 and then 0, while 677 and -5 read 0.
TEST_F(SystemOperanden, LogicReadGivesTheAccumulatorForZeroAndClearsOtherwise) {
    lAktuellerAblauf = 4;
    atAblauf[4].LogikAkku = 3;
    EXPECT_EQ(LeseSystemMerkerBefehl(0), 1);
    atAblauf[4].LogikAkku = 2;
    EXPECT_EQ(LeseSystemMerkerBefehl(0), 0);
    lAktuellerAblauf = -1;
    EXPECT_EQ(LeseSystemMerkerBefehl(0), 0);  // no slot executing
    Speichere(Systemkonfiguration.bStartMerker, 1);
    EXPECT_EQ(LeseSystemMerkerBefehl(1), 1);
    EXPECT_EQ(LeseSystemMerkerBefehl(1), 0);
    EXPECT_EQ(LeseSystemMerkerBefehl(677), 0);
    EXPECT_EQ(LeseSystemMerkerBefehl(-5), 0);
}

TEST_F(SystemOperanden, VersionAndSerialTextConversions) {
    // The version text gives the whole part times 10000 plus the fraction scaled the same way.
    // DezimalPraefix reads only leading digits: a space or sign first gives 0, an overflow
    // saturates at 0xFFFFFFFF, and null gives 0.
    EXPECT_EQ(VersionsNummer("6.25"), 62500u);
    EXPECT_EQ(VersionsNummer("7"), 70000u);
    EXPECT_EQ(VersionsNummer(""), 0u);
    EXPECT_EQ(DezimalPraefix("123abc"), 123u);
    EXPECT_EQ(DezimalPraefix(" 12"), 0u);
    EXPECT_EQ(DezimalPraefix("-5"), 0u);
    EXPECT_EQ(DezimalPraefix("99999999999"), 0xFFFFFFFFu);
    EXPECT_EQ(DezimalPraefix(nullptr), 0u);
}

}  // namespace
