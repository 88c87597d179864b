// kinoTAR S2 user units: the feed-ratio fraction, the computed and the
// standard RS232-unit lists, and node state 96 sending them to a simulated
// kinoTAR S2 on node 1 (after the axis-parameter list in state 13, on request
// in state 15, refusals and lost answers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "drives/kinotar_s2_fixture.h"
#include "drives/servo/kinotar_s2_units.h"

namespace {

using Liste = std::vector<std::pair<uint32_t, uint32_t>>;

// Copies the first lAnzahlRS232Units entries that pRS232UnitsEintrag points at into (CommObj id,
// value) pairs, so a whole unit list can be compared in one EXPECT_EQ; a count of 0 gives an empty
// list.
Liste Einheiten(const AchsData& a) {
    Liste l;
    for (int i = 0; i < a.lAnzahlRS232Units; ++i) l.emplace_back(a.pRS232UnitsEintrag[i].lCommObjId, a.pRS232UnitsEintrag[i].lWert);
    return l;
}

// Each case passes a ratio to kinoTARS2_RS232Bruch and checks the result flag and, on success, the
// numerator and denominator, for example 0.125 giving 125 / 1000 and one third giving 333333 /
// 1000000.
TEST(KinoTarS2Einheiten, Bruchsuche) {
    struct Fall {
        const char* name;
        float r;
        bool ok;
        int32_t n, d;
    };
    const Fall faelle[] = {
        {"5 units", 5.0f, true, 5, 1},
        {"0.125", 0.125f, true, 125, 1000},
        {"1/3 stops at the largest denominator", 4096.0f / 12288.0f, true, 333333, 1000000},
        {"0.1 is not exact in single precision", 0.1f, true, 100000, 1000000},
        {"zero", 0.0f, true, 0, 1},
        {"negative half", -0.5f, true, -5, 10},
        {"numerator limit reached at once", 2.5e8f, true, 250000000, 1},
        {"numerator limit reached on the way", 12345.678f, true, 123456777, 10000},
        {"numerator beyond 32 bits", 1e10f, false, 0, 0},
        {"negative, too large for the last denominator", -3000.3f, false, 0, 0},
        {"infinite (scale 0)", std::numeric_limits<float>::infinity(), false, 0, 0},
        {"not a number (0 / 0)", std::numeric_limits<float>::quiet_NaN(), false, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Both outputs start at -7 so that a refused ratio which still wrote an output fails the
        // checks below, which expect -7 whenever ok is false.
        int32_t n = -7;
        int32_t d = -7;
        EXPECT_EQ(kinoTARS2_RS232Bruch(f.r, &n, &d), f.ok);
        EXPECT_EQ(n, f.ok ? f.n : -7);
        EXPECT_EQ(d, f.ok ? f.d : -7);
    }
}

// The axis's feed ratio and unit selection back to their defaults, its unit
// list empty.
void EinheitenZuruecksetzen(AchsData& a) {
    a.fInkrementeProUmdrehung = 0.0f;
    a.fSkalierung = 1.0f;
    a.sEinheitenAuswahl = 0;
    a.lCommObjWert822 = 0;
    a.lAnzahlRS232Units = 0;
    // The pointer goes back to the axis's own array; NachEinheitenAuswahl checks that loading the
    // list leaves it there.
    a.pRS232UnitsEintrag = a.atRS232UnitsListe;
}

class KinoTarS2EinheitenListe : public ::testing::Test {
protected:
    void SetUp() override {
        // Axis record 1 of the configuration is zeroed before and after each test because
        // NachEinheitenAuswahl writes CommObj 822's value into its bytes.
        std::memset(&Konfiguration.AchsDaten[1], 0, sizeof Konfiguration.AchsDaten[1]);
        EinheitenZuruecksetzen(atA[1]);
        // Sets the axis index to 1, the same index as the configuration record cleared above.
        atA[1].lAchsIndex = 1;
    }
    void TearDown() override {
        EinheitenZuruecksetzen(atA[1]);
        std::memset(&Konfiguration.AchsDaten[1], 0, sizeof Konfiguration.AchsDaten[1]);
    }
};

TEST_F(KinoTarS2EinheitenListe, NachEinheitenAuswahl) {
    // r = 4096 / 512 = 8 user units per revolution: d = 1, n = 8.
    struct Fall {
        uint16_t auswahl;
        uint32_t wert822;  // CommObj 822 in the axis's list
        int32_t e824, e825, e829, e830, e834, e835;
        uint32_t e822;
    };
    const Fall faelle[] = {
        {1, 0, 1, -6, 13, -6, 62, -3, 1},      {1, 2, 1, -6, 13, -6, 62, -3, 3},
        {0, 0x0F, 1, -6, 13, -6, 62, -3, 3},   {7, 1, 1, -6, 13, -6, 62, -3, 1},
        {2, 2, 1, -3, 13, -3, 62, 0, 3},       {3, 2, 12, 107, 41, 107, 61, 71, 0},
        {4, 2, 12, 104, 41, 106, 61, 70, 0},   {5, 2, 40, -3, 11, 102, 61, 72, 0},
    };
    AchsData& a = atA[1];
    for (const Fall& f : faelle) {
        // The trace joins selection and 822 value, so selection 5 with value 2 shows as 502.
        SCOPED_TRACE(f.auswahl * 100 + f.wert822);
        a.fInkrementeProUmdrehung = 4096.0f;
        a.fSkalierung = 512.0f;
        a.sEinheitenAuswahl = f.auswahl;
        // The case's 822 value is copied into bytes 8 to 11 of axis 1's configuration record, and
        // lCommObjWert822 is set to that offset, 8.
        std::memcpy(Konfiguration.AchsDaten[1].cDaten + 8, &f.wert822, 4);
        a.lCommObjWert822 = 8;
        ASSERT_EQ(kinoTARS2_LadeRS232Units(a), 0);
        // Negative table values are compared as their 32-bit unsigned patterns, the form the list
        // stores.
        auto u = [](int32_t w) { return static_cast<uint32_t>(w); };
        // 827, 832 and 837 hold the numerator 8 and 826 the denominator 1; 831 and 836 hold 60
        // times the denominator, 60 here and 60,000,000 in NachDerKonfiguration; 822 comes last.
        const Liste erwartet = {{824, u(f.e824)}, {825, u(f.e825)}, {826, 1},           {827, 8},
                                {828, 3},         {829, u(f.e829)}, {830, u(f.e830)}, {831, 60},
                                {832, 8},         {833, 3},         {834, u(f.e834)}, {835, u(f.e835)},
                                {836, 60},        {837, 8},         {838, 3},         {822, f.e822}};
        EXPECT_EQ(Einheiten(a), erwartet);
        EXPECT_EQ(a.pRS232UnitsEintrag, a.atRS232UnitsListe);
    }
    // -6 and -3 go out as 32-bit two's complement.
    a.sEinheitenAuswahl = 1;
    // The configuration still holds 822 = 2 from the last case, so selection 1 gives 825 = -6 and
    // 835 = -3, as in the table's second row.
    ASSERT_EQ(kinoTARS2_LadeRS232Units(a), 0);
    EXPECT_EQ(a.atRS232UnitsListe[1].lWert, 0xFFFFFFFAu);
    EXPECT_EQ(a.atRS232UnitsListe[11].lWert, 0xFFFFFFFDu);
}

TEST_F(KinoTarS2EinheitenListe, OhneVerhaeltnisBleibtDieListe) {
    AchsData& a = atA[1];
    ASSERT_EQ(kinoTARS2_LadeRS232UnitsStandard(a), 0);
    const Liste standard = {{316, 545}, {321, 3}, {322, 4}};
    EXPECT_EQ(Einheiten(a), standard);
    // The ratio is fInkrementeProUmdrehung / fSkalierung. A scale of 0 makes it infinite and 1e-30
    // makes it about 4.1e33, past 32 bits; both are refused like those fractions in Bruchsuche, so
    // the load returns 1 and the standard list stays.
    for (float skalierung : {0.0f, 1e-30f}) {
        a.fInkrementeProUmdrehung = 4096.0f;
        a.fSkalierung = skalierung;
        EXPECT_EQ(kinoTARS2_LadeRS232Units(a), 1) << skalierung;
        EXPECT_EQ(Einheiten(a), standard);
    }
}

// ---- on the simulated bus ----------------------------------------------------------------

constexpr uint32_t WERT_ZU_GROSS = 0x06090031;

class KinoTarS2EinheitenBus : public KinoTarS2Test {
protected:
    void TearDown() override {
        // The base clears the unit requests.
        EinheitenZuruecksetzen(atA[0]);
        KinoTarS2Test::TearDown();
    }

    // The unit writes the drive took.
    Liste Geschrieben() const {
        // Keeps only the drive's writes to 822 through 838 and to 316, 321 and 322, in the order
        // the drive took them.
        Liste l;
        for (const auto& s : antrieb->CommObjSchreibungen())
            if ((s.first >= 822 && s.first <= 838) || s.first == 316 || s.first == 321 || s.first == 322)
                l.push_back(s);
        return l;
    }
};

// After the configuration the axis-parameter list goes out in the next call,
// then the computed units: r = 4096 / 12288 = 1/3 revolution, d = 1,000,000.
TEST_F(KinoTarS2EinheitenBus, NachDerKonfiguration) {
    Aufbauen();
    AchsData& a = atA[0];
    a.fInkrementeProUmdrehung = 4096.0f;
    a.fSkalierung = 12288.0f;
    a.sEinheitenAuswahl = 2;
    ASSERT_NO_FATAL_FAILURE(Pruefen());
    a.bKVLStarteInitialisierung = 1;
    // Waits up to 30000 ms for status 6, when the node has reached state 13 after configuration.
    ASSERT_TRUE(WarteAuf([&] { return a.lStatus.load() == 6; }, 30000));
    EXPECT_EQ(Zustand(), 13);
    Sleep(1);
    EXPECT_EQ(Zustand(), 54);
    // Records the node states until the node is back in 13 with the request byte cleared.
    const auto weg = Weg([&] { return Zustand() == 13 && a.bKVLNeueRS232Units.load() == 0; }, 5000);
    EXPECT_EQ(weg, (std::vector<int32_t>{54, 13, 96, 13}));
    // With d = 1,000,000 and n = 333333 for one third, 831 and 836 become 60,000,000; selection 2
    // puts -3 into 825 and 830.
    const Liste erwartet = {{824, 1},        {825, 0xFFFFFFFD}, {826, 1000000},  {827, 333333}, {828, 3},
                            {829, 13},       {830, 0xFFFFFFFD}, {831, 60000000}, {832, 333333}, {833, 3},
                            {834, 62},       {835, 0},          {836, 60000000}, {837, 333333}, {838, 3},
                            {822, 1}};
    EXPECT_EQ(Geschrieben(), erwartet);
    EXPECT_EQ(antrieb->CommObj(836), 60000000u);
    // The count is zero again once the list has been sent.
    EXPECT_EQ(a.lAnzahlRS232Units, 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(a.lStatus.load(), 6);
}

TEST_F(KinoTarS2EinheitenBus, StandardListeImEingeschaltetenZustand) {
    Hochfahren(Stufe::Eingeschaltet);
    AchsData& a = atA[0];
    // Only the writes after this point are compared, because the enabled start-up already wrote
    // units.
    const size_t vorher = Geschrieben().size();
    a.bKVLRS232UnitsStandard = 1;
    const auto weg = Weg([&] { return Zustand() == 15 && a.bKVLRS232UnitsStandard.load() == 0; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{15, 96, 15}));
    const Liste alle = Geschrieben();
    EXPECT_EQ(Liste(alle.begin() + static_cast<long>(vorher), alle.end()), (Liste{{316, 545}, {321, 3}, {322, 4}}));
    EXPECT_EQ(a.lStatus.load(), 11);
    // Not taken at rest unenabled: the byte waits for state 15.
    a.bKVLMacheZuruecksetzenFreigabe = 1;
    ASSERT_TRUE(WarteAuf([&] { return Zustand() == 13; }, 3000));
    a.bKVLRS232UnitsStandard = 1;
    Sleep(20);
    EXPECT_EQ(Zustand(), 13);
    EXPECT_EQ(a.bKVLRS232UnitsStandard.load(), 1);
}

TEST_F(KinoTarS2EinheitenBus, Abweisungen) {
    struct Fall {
        const char* name;
        bool idAbweisen;  // the selection 0x2200 is refused, else the value of CommObj 826
        int32_t fehler;
        const char* text;
    };
    const Fall faelle[] = {
        {"value too high", false, 346, "A1 : AP value too high KONr=0x033A value=0xF4240"},
        // A drive that refuses the id selection does not keep the node in 96.
        {"id refused", true, 0, nullptr},
    };
    AchsData& a = atA[0];
    JeFall(faelle, Stufe::Initialisiert, [&](const Fall& f) {
        a.fInkrementeProUmdrehung = 4096.0f;
        a.fSkalierung = 12288.0f;
        a.sEinheitenAuswahl = 1;
        const size_t vorher = Geschrieben().size();
        if (f.idAbweisen) {
            // The drive refuses the 0x2200 selection with WERT_ZU_GROSS, so no unit write follows.
            antrieb->SdoAbortSetzen(0x2200, 0, WERT_ZU_GROSS, false, true);
        } else {
            // CommObj 826 is limited to 0..1000, so the denominator 1,000,000 (0xF4240, at KONr
            // 0x033A = 826 in the text) is refused after 824 and 825.
            antrieb->CommObjGrenzenSetzen(826, 0, 1000);
        }
        a.bKVLNeueRS232Units = 1;
        // The refusal leaves 96 for the error wait 61, with status 47 and node 1 named.
        const auto weg = Weg([&] { return Zustand() == 61; }, 3000);
        EXPECT_EQ(weg, (std::vector<int32_t>{13, 96, 61}));
        EXPECT_EQ(a.lStatus.load(), 47);
        EXPECT_EQ(lFehlerKnoten.load(), 1);
        if (f.text != nullptr) {
            EXPECT_EQ(Fehlernummer.load(), f.fehler);
            char text[256];
            HoleFehlermeldungstext(text, sizeof text);
            EXPECT_EQ(std::string(text), f.text);
            // 824 and 825 went out before.
            const Liste alle = Geschrieben();
            EXPECT_EQ(Liste(alle.begin() + static_cast<long>(vorher), alle.end()),
                      (Liste{{824, 1}, {825, 0xFFFFFFFA}}));
        } else {
            EXPECT_NE(Fehlernummer.load(), 0);
            EXPECT_EQ(Geschrieben().size(), vorher);
        }
        // The error wait takes a disable and goes to 13.
        a.bKVLMacheZuruecksetzenFreigabe = 1;
        EXPECT_TRUE(WarteAuf([] { return Zustand() == 13; }, 100));
        // The error state is cleared so the next case starts without an error number.
        FehlerZustandLoeschen();
    });
}

// A lost answer sends the entry again from its id; the list completes.
TEST_F(KinoTarS2EinheitenBus, VerloreneAntwortWiederholtDenEintrag) {
    Hochfahren(Stufe::Initialisiert);
    AchsData& a = atA[0];
    a.fInkrementeProUmdrehung = 4096.0f;
    a.fSkalierung = 512.0f;
    a.sEinheitenAuswahl = 5;
    // Drops one frame with id 0x581, the CANopen SDO answer of node 1, so one entry's answer never
    // arrives.
    SimBus().Verwerfen(0x581, 1);
    const int takte = gTakte;
    a.bKVLNeueRS232Units = 1;
    const auto weg = Weg([&] { return Zustand() == 13 && a.bKVLNeueRS232Units.load() == 0; }, 5000);
    EXPECT_EQ(weg, (std::vector<int32_t>{13, 96, 13}));
    // The answer wait of 1000 calls ran out once.
    EXPECT_GT(gTakte - takte, 1000);
    // Selection 5 puts 40 into 824, as in the table's last row, and 8 into 827, so the whole list
    // arrived.
    EXPECT_EQ(antrieb->CommObj(824), 40u);
    EXPECT_EQ(antrieb->CommObj(827), 8u);
    EXPECT_EQ(antrieb->CommObj(822), 0u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// No usable feed ratio: 347 names the numerator's CommObj, nothing is sent
// and the node stays in 13.
TEST_F(KinoTarS2EinheitenBus, SkalierungNull) {
    Hochfahren(Stufe::Initialisiert);
    AchsData& a = atA[0];
    const size_t vorher = Geschrieben().size();
    a.fInkrementeProUmdrehung = 4096.0f;
    a.fSkalierung = 0.0f;
    a.bKVLNeueRS232Units = 1;
    // Waits up to 100 ms for the request byte to clear, then 20 ms more to confirm the node never
    // leaves 13.
    const auto weg = Weg([&] { return a.bKVLNeueRS232Units.load() == 0; }, 100);
    Sleep(20);
    EXPECT_EQ(weg, (std::vector<int32_t>{13}));
    EXPECT_EQ(Zustand(), 13);
    EXPECT_EQ(Fehlernummer.load(), 347);
    char text[256];
    HoleFehlermeldungstext(text, sizeof text);
    // KONr 0x033B is 827, the numerator, reported with value 0.
    EXPECT_STREQ(text, "A1 : AP value too low KONr=0x033B value=0x0");
    EXPECT_EQ(Geschrieben().size(), vorher);
    // The axis status stays 6, the configured state from before the request.
    EXPECT_EQ(a.lStatus.load(), 6);
}

}  // namespace
