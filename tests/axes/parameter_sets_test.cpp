// Axis and general parameter sets: default tables by drive family, computed
// limits, the PC tool's access codes, and the reset of all retained data in a
// carved battery-backed area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/parameter_sets.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/process_image.h"
#include "interpreter/slots.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shared.h"
#include "programs/store.h"

namespace {

// Writes the drive type of an axis into the system configuration through Speichere. The
// parameter-set and limit functions below choose their tables by this value.
void Typ(int achse, uint32_t typ) { Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[achse], typ); }
// Returns a reference into the axis's drive parameter block. Tests can read a parameter by its
// 0-based index and also overwrite it, e.g. P(0, 6) = 1000 before a limit query.
float& P(int achse, int index) { return HoleAntriebsParameterBlock(achse)->fP[index]; }

class ParameterSaetze : public ::testing::Test {
protected:
    // Resetting both before and after each test keeps axis records, types, tables and the store
    // counter of one test out of the next, since all of them are globals.
    void SetUp() override { Zuruecksetzen(); }
    void TearDown() override { Zuruecksetzen(); }
    static void Zuruecksetzen() {
        // Each axis record is zeroed byte by byte before InitAchsData runs on the whole set.
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        InitAchsData(-1, 1);
        // Type 0 has no column of its own, so every axis starts out on the general defaults.
        for (int a = 0; a < ANZAHL_ACHSEN; ++a) Typ(a, 0);
        std::memset(Konfiguration.AntriebsParameter, 0, sizeof Konfiguration.AntriebsParameter);
        std::memset(Konfiguration.AllgParameter, 0, sizeof Konfiguration.AllgParameter);
        std::memset(Konfiguration.AllgParameterMin, 0, sizeof Konfiguration.AllgParameterMin);
        std::memset(Konfiguration.AllgParameterMax, 0, sizeof Konfiguration.AllgParameterMax);
        // Runs after the parameter tables are cleared, so the drive-family limits are rebuilt from
        // scratch for every test.
        AntriebsFamilienGrenzenInitialisieren();
        // Later tests compare this counter with 0 and 10, so it must start at 0.
        KonfigSpeicherZaehler = 0;
    }
    // Axis `achse` with the default set of drive type `typ`.
    static void Achse(int achse, uint32_t typ) {
        // The type has to be stored first, because AchsParameterSatz loads the default set of the
        // axis's configured type.
        Typ(achse, typ);
        AchsParameterSatz(achse);
    }
};

// ---- default tables ----------------------------------------------------------------------

struct tErwartung {
    // Expected default and limit range of one parameter row.
    float vorgabe, minimum, maximum;
};
// One column of the table of telling rows, by drive family.
struct tSpalteErwartet {
    uint32_t typ;
    // p0 to p5 and p65 are compared as defaults only.
    float p0, p1, p2, p3, p4, p5, p65;
    // Each field is named after the 0-based parameter index it describes. These rows are compared
    // as defaults and also against the type's limit table.
    tErwartung p6, p7, p8, p22, p25, p49, p50, p51, p62, p63, p64;
};

// The wide range of plus or minus W is what the tables give rows with unrestricted values, e.g.
// indices 7 and 8 for most types.
constexpr float W = 8000000.0f;
// One column per drive type. Types 15 and 30, 17 and 33, and 11 and 23 carry identical values, so
// each pair is expected to behave alike.
const tSpalteErwartet SPALTEN[] = {
    {11, 100, 10, 5, 1, 1, 2000, 2000, {10000, 1, 1000000}, {0, -W, W}, {100, -W, W}, {1, 0, 15},
     {4096, 200, 20000}, {4, 0, 4}, {3, 0, 4}, {10, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {1, 0, 100}},
    {12, 5000, 500, 100, 50, 1, 4096, 4096, {4.096f, 1, 100000}, {0, -W, W}, {10000, -W, W}, {17, -4, 35},
     {4096, 200, 20000}, {4, 0, 4}, {3, 0, 4}, {10, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {0, 0, 100}},
    {15, 600, 100, 50, 10, 1, 2000, 2000, {64, 0.001f, 100000}, {0, -W, W}, {10000, -W, W}, {17, 17, 35},
     {3200, 200, 3200}, {1, 0, 4}, {1, 0, 4}, {0, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {0, 0, 100}},
    {30, 600, 100, 50, 10, 1, 2000, 2000, {64, 0.001f, 100000}, {0, -W, W}, {10000, -W, W}, {17, 17, 35},
     {3200, 200, 3200}, {1, 0, 4}, {1, 0, 4}, {0, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {0, 0, 100}},
    {16, 100, 10, 5, 1, 1, 2000, 2000, {200, 1, 100000}, {0, -W, W}, {100, -W, W}, {17, 0, 35},
     {2000, 30, 60000}, {4, 0, 4}, {3, 0, 4}, {10, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {3, 0, 100}},
    {17, 600, 100, 50, 10, 1, 2000, 20000, {100, 0.001f, 100000}, {0, -W, W}, {1000, -W, W}, {17, -35, 35},
     {10000, 1, 65536}, {1, 0, 4}, {3, 0, 4}, {10000, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {3, 0, 100}},
    {33, 600, 100, 50, 10, 1, 2000, 20000, {100, 0.001f, 100000}, {0, -W, W}, {1000, -W, W}, {17, -35, 35},
     {10000, 1, 65536}, {1, 0, 4}, {3, 0, 4}, {10000, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {3, 0, 100}},
    {22, 100, 50, 10, 1, 1, 1000, 10000, {200, 1, 100000}, {0, -W, W}, {10000, -W, W}, {17, -35, 35},
     {4000, 200, 20000}, {4, 0, 4}, {3, 0, 4}, {10, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {0, 0, 100}},
    {23, 100, 10, 5, 1, 1, 2000, 2000, {10000, 1, 1000000}, {0, -W, W}, {100, -W, W}, {1, 0, 15},
     {4096, 200, 20000}, {4, 0, 4}, {3, 0, 4}, {10, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {1, 0, 100}},
    {31, 600, 100, 50, 10, 1, 2000, 2000, {40, 0.001f, 100000}, {0, -W, W}, {10000, -W, W}, {17, 17, 35},
     {3200, 200, 3200}, {1, 0, 4}, {1, 0, 4}, {0, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {0, 0, 100}},
    {32, 1, 0.5f, 0.2f, 0.01f, 1, 10, 10, {1000, 0.001f, 10000}, {0, -W, W}, {10000, -W, W}, {17, 17, 35},
     {1000, 1000, 1000}, {1, 0, 4}, {1, 0, 4}, {0, 0, W}, {300, 0, 10000}, {100, 0, 10000}, {0, 0, 100}},
    {34, 2, 2, 1, 0.5f, 1, 10, 10, {400, 1, 10000}, {0, -1000, 1000}, {10, -1000, 1000}, {0, 0, 0},
     {400, 400, 400}, {2, 0, 4}, {1, 0, 4}, {0, 0, W}, {0, 0, 10000}, {0, 0, 10000}, {0, 0, 100}},
};

TEST_F(ParameterSaetze, DefaultColumnsOfEveryDriveFamily) {
    for (const tSpalteErwartet& s : SPALTEN) {
        // SCOPED_TRACE labels every failure inside the loop with the type, since the same
        // assertions run for each column.
        SCOPED_TRACE("drive type " + std::to_string(s.typ));
        // Axis 0 is reloaded with each type's default set in turn.
        Achse(0, s.typ);
        // Pairs of index and expected default. The index is stored as a float and cast back for P.
        const float vorgaben[][2] = {{0, s.p0}, {1, s.p1}, {2, s.p2}, {3, s.p3}, {4, s.p4}, {5, s.p5}, {65, s.p65}};
        for (const auto& v : vorgaben) EXPECT_FLOAT_EQ(P(0, static_cast<int>(v[0])), v[1]) << "index " << v[0];
        const std::pair<int, tErwartung> zeilen[] = {{6, s.p6},   {7, s.p7},   {8, s.p8},   {22, s.p22},
                                                     {25, s.p25}, {49, s.p49}, {50, s.p50}, {51, s.p51},
                                                     {62, s.p62}, {63, s.p63}, {64, s.p64}};
        // The limit table is looked up by type alone, independent of any axis.
        const tAchsParameterZeile* grenzen = AchsParameterGrenzen(static_cast<int32_t>(s.typ));
        for (const auto& [index, e] : zeilen) {
            EXPECT_FLOAT_EQ(P(0, index), e.vorgabe) << "index " << index;
            EXPECT_FLOAT_EQ(grenzen[index].fMinimum, e.minimum) << "index " << index;
            EXPECT_FLOAT_EQ(grenzen[index].fMaximum, e.maximum) << "index " << index;
        }
        // The I/O numbers and the kinoTAR S2 tuning values are the same for every type.
        for (int index : {53, 54, 55, 57, 58, 59, 60}) {
            // Type 34 gives indices 59 and 60 per-axis drive input numbers (see the next test), so
            // only those two are exempt from the zero default.
            if (s.typ == 34 && (index == 59 || index == 60)) continue;
            EXPECT_EQ(P(0, index), 0.0f);
            EXPECT_EQ(grenzen[index].fMaximum, 8192.0f);
        }
        // Expected values of indices 93 to 104, one entry each, shared by every column.
        const float s2[] = {1, 1, 1, 1, 0, 0, 4096, 625, 24576, 1, 1536, 1};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(P(0, 93 + i), s2[i]) << "index " << 93 + i;
    }
}

TEST_F(ParameterSaetze, TypesWithoutTableUseTheGeneralTables) {
    // None of these types has a column in SPALTEN. Each is expected to load the same general
    // defaults.
    for (uint32_t typ : {0u, 13u, 14u, 26u, 5u, 40u}) {
        SCOPED_TRACE("drive type " + std::to_string(typ));
        Achse(1, typ);
        const float vorgaben[][2] = {{0, 600}, {1, 100}, {2, 50}, {3, 10}, {4, 1}, {5, 2000}, {65, 2000},
                                     {6, 100}, {8, 1000}, {22, 2}, {25, 4096}, {49, 4}, {50, 3}, {51, 100},
                                     {62, 300}, {63, 100}, {64, 0}};
        for (const auto& v : vorgaben) EXPECT_FLOAT_EQ(P(1, static_cast<int>(v[0])), v[1]) << "index " << v[0];
    }
    // The limits come from the second general table: the general ranges with
    // a few rows of their own.
    const tAchsParameterZeile* allgemein = AchsParameterVorgaben(13);
    const tAchsParameterZeile* grenzen = AchsParameterGrenzen(13);
    const struct {
        int index;
        float minimum, maximum;
    } eigene[] = {{9, 2, 12}, {10, 2, 12}, {22, 1, 2}, {26, 200, 500}, {27, 0, 1}, {30, 0, 1},
                  {31, 0, 1}, {33, 0, 1},  {34, 0, 1},  {35, 0, 1},     {81, 0, 0}};
    for (const auto& e : eigene) {
        EXPECT_EQ(grenzen[e.index].fMinimum, e.minimum) << e.index;
        EXPECT_EQ(grenzen[e.index].fMaximum, e.maximum) << e.index;
    }
    for (int i = 0; i < ANZAHL_AP_PARAMETER; ++i) {
        bool eigen = false;
        // A linear search over the 11 entries of eigene is enough here.
        for (const auto& e : eigene) eigen = eigen || e.index == i;
        if (eigen) continue;
        EXPECT_EQ(grenzen[i].fMinimum, allgemein[i].fMinimum) << i;
        EXPECT_EQ(grenzen[i].fMaximum, allgemein[i].fMaximum) << i;
    }
    // Index 6 is also pinned to constants, so a change in the general table itself is caught as
    // well.
    EXPECT_FLOAT_EQ(grenzen[6].fMinimum, 0.001f);
    EXPECT_FLOAT_EQ(grenzen[6].fMaximum, 100000.0f);
}

TEST_F(ParameterSaetze, QjrtAxisGetsItsOwnDriveInputsAndNames) {
    // Axis 2 is the third axis. Its drive inputs are 4101 + 64 x 2 = 4229 at indices 59 and 60,
    // and its names carry the 1-based number 3.
    Achse(2, 34);
    EXPECT_EQ(P(2, 59), 4229.0f);
    EXPECT_EQ(P(2, 60), 4229.0f);
    EXPECT_STREQ(Konfiguration.ParametersatzNamen[2], "Name Parametersatz Achse 3");
    EXPECT_STREQ(Konfiguration.AntriebsNamen[2], "Name Antrieb Achse 3");
    // For axis 15: 4101 + 64 x 15 = 5061, and the name carries 16.
    Achse(15, 34);
    EXPECT_EQ(P(15, 59), 4101.0f + 64.0f * 15.0f);
    EXPECT_STREQ(Konfiguration.AntriebsNamen[15], "Name Antrieb Achse 16");
    // Another type keeps the zero default at index 59.
    Achse(3, 22);
    EXPECT_EQ(P(3, 59), 0.0f);
}

TEST_F(ParameterSaetze, CheckedParametersByDriveType) {
    const struct {
        int index;
        uint32_t typ;
        bool geprueft;
    } faelle[] = {
        {0, 11, true},   {0, 34, true},   {0, 10, false},  {4, 17, false},  {3, 12, false},  {3, 11, true},
        {3, 16, true},   {9, 30, true},   {9, 22, false},  {26, 31, true},  {22, 32, false}, {22, 33, true},
        {22, 31, true},  {23, 11, false}, {23, 15, true},  {23, 34, true},  {25, 15, false}, {25, 22, false},
        {25, 16, true},  {25, 34, true},  {27, 22, false}, {27, 24, true},  {28, 17, true},  {28, 18, false},
        {29, 12, true},  {29, 30, false}, {31, 12, false}, {31, 15, true},  {32, 15, false}, {32, 16, true},
        {55, 11, false}, {55, 22, true},  {55, 32, true},  {55, 23, false}, {64, 22, false}, {64, 33, true},
        {65, 30, false}, {65, 32, true},  {65, 29, true},  {72, 17, true},  {72, 22, false}, {81, 33, true},
        {81, 34, false}, {82, 32, true},  {82, 22, false}, {94, 34, true},  {93, 34, false}, {100, 25, true},
        {105, 17, false}, {40, 20, false}, {52, 26, true}, {56, 13, true},
    };
    // AchsParameterGeprueft answers per type and 0-based index. The limit tests below show a
    // checked parameter getting table limits at the PC tool and an unchecked one the wide range.
    for (const auto& f : faelle) EXPECT_EQ(AchsParameterGeprueft(static_cast<int32_t>(f.typ), f.index), f.geprueft)
        << "index " << f.index << " type " << f.typ;
}

// ---- general parameters -------------------------------------------------------------------

TEST_F(ParameterSaetze, GeneralParameterDefaults) {
    // Fills AllgParameter together with its min and max tables. The rows below pick out telling
    // entries.
    SetzeAllgParameterDefault();
    const struct {
        int index;
        int32_t minimum, vorgabe, maximum;
    } zeilen[] = {{0, 1, 1, 2},       {1, 0, 0, 16},      {2, 0, 0, 8192},    {7, 0, 0, 1},       {9, 0, 0, 8},
                  {10, 0, 0, 7},      {16, 0, 0, 123},    {18, 0, 1, 1},      {21, 0, 0, 255},    {22, 0, 0, 512},
                  {23, 0, 0, 8192},   {27, 0, 0, 512},    {28, 0, 1, 1},      {30, 1, 4, 32767},  {31, 1, 51, 32767},
                  {32, 0, 22, 32767}, {33, 0, 1, 1},      {36, 0, 0, 0},      {42, 0, 0, 1},      {46, 0, 0, 8192},
                  {47, 0, 4, 4},      {49, 0, 127, 255},  {50, 0, 0, 255},    {52, 0, 1, 255},    {68, 0, 0, 255},
                  {69, 0, 0, 0}};
    for (const auto& z : zeilen) {
        EXPECT_EQ(AllgParameterMin[z.index], z.minimum) << z.index;
        EXPECT_EQ(AllgParameter[z.index], z.vorgabe) << z.index;
        EXPECT_EQ(AllgParameterMax[z.index], z.maximum) << z.index;
    }
    // Every default must lie inside its own range, e.g. index 30: 1 <= 4 <= 32767.
    for (int i = 0; i < ANZAHL_ALLG_PARAMETER; ++i) {
        EXPECT_LE(AllgParameterMin[i], AllgParameter[i]) << i;
        EXPECT_LE(AllgParameter[i], AllgParameterMax[i]) << i;
    }
}

// ---- limits -------------------------------------------------------------------------------------

TEST_F(ParameterSaetze, ComputedSpeedAndRampLimits) {
    Achse(0, 32);
    // Speed and ramp limits scale with index 6. With 1000 there, index 0 tops out at 10000 / 1000
    // = 10.
    P(0, 6) = 1000.0f;
    EXPECT_FLOAT_EQ(AchsParameterMax(0, 0), 10.0f);   // 10000 / 1000
    EXPECT_FLOAT_EQ(AchsParameterMin(0, 3), 0.001f);  // 1 / 1000
    EXPECT_FLOAT_EQ(AchsParameterMax(0, 5), 100.0f);  // 100 x 1000 / 1000
    EXPECT_FLOAT_EQ(AchsParameterMax(0, 65), 100.0f);

    Achse(1, 17);
    // With index 25 at 10000, index 4 tops out at 1677721 / 10000 = 167.7721. Index 1's divisor
    // 100 equals the type-17 default at index 6.
    P(1, 25) = 10000.0f;
    EXPECT_FLOAT_EQ(AchsParameterMax(1, 4), 1677721.0f / 10000.0f);
    EXPECT_EQ(AchsParameterMin(1, 4), 0.0f);
    EXPECT_FLOAT_EQ(AchsParameterMax(1, 1), 8388607.0f / 100.0f);

    // Not checked for the type: the wide range.
    EXPECT_EQ(AchsParameterMax(0, 40), 8000000.0f);
    EXPECT_EQ(AchsParameterMin(0, 40), -8000000.0f);
    // A table limit.
    EXPECT_EQ(AchsParameterMax(1, 49), 4.0f);
}

// A vennaFLUX axis's limits at the PC tool follow what the drive reported
// into the type-32 working copy (highest speed 20000, highest ramp 300), in
// the answers and in the write checks; another family keeps its record.
TEST_F(ParameterSaetze, VennaFluxLimitsComeFromTheDrivesCopy) {
    // Both axes get 1000 at index 6, so the expected limits follow. Speeds: 20000 / 1000 = 20.
    // Ramps: 300 x 1000 / 1000 = 300.
    Achse(0, 32);
    P(0, 6) = 1000.0f;
    Achse(1, 17);
    P(1, 6) = 1000.0f;
    // Entries 0 and 4 of the copy hold the highest speed and ramp, per the comment above.
    AntriebsFamilienGrenzenKopie32[0] = 20000;
    AntriebsFamilienGrenzenKopie32[4] = 300;
    const struct {
        uint32_t achse, parameter;
        float maximum, minimum;
        float zuGross, erlaubt;
    } faelle[] = {
        {1, 1, 20.0f, 0.001f, 20.5f, 15.0f},     // traverse speed: 20000 / 1000
        {1, 4, 20.0f, 0.001f, 21.0f, 20.0f},     // creep speed
        {1, 6, 300.0f, 1.0f, 301.0f, 250.0f},    // ramp: 300 x 1000 / 1000
        {1, 66, 300.0f, 1.0f, 300.5f, 300.0f},   // second ramp
        {2, 1, 8388.607f, 0.001f, 8400.0f, 8000.0f},  // kinoTAR S2: its own record
    };
    // Each case checks the answered max and min, then a write just past the limit that must be
    // refused, then an accepted write that must be echoed.
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << "axis " << f.achse << " parameter " << f.parameter);
        float antwort = 0;
        // Access functions take 1-based axis and parameter numbers, so axis 1 parameter 1 is P(0,
        // 0).
        ASSERT_EQ(AchsParameterMaxZugriff(false, f.achse, f.parameter, &antwort), 0);
        EXPECT_FLOAT_EQ(antwort, f.maximum);
        ASSERT_EQ(AchsParameterMinZugriff(false, f.achse, f.parameter, &antwort), 0);
        EXPECT_FLOAT_EQ(antwort, f.minimum);
        EXPECT_EQ(AchsParameterZugriff(true, f.achse, f.parameter, f.zuGross, &antwort), 41);
        EXPECT_EQ(AchsParameterZugriff(true, f.achse, f.parameter, f.erlaubt, &antwort), 0);
        EXPECT_EQ(antwort, f.erlaubt);
    }
}

TEST_F(ParameterSaetze, QjrtLimitsComeFromTheDrive) {
    Achse(0, 34);
    // For type 34, the expected limits derive from the drive fields of the axis record set below.
    AchsData& a = atA[0];
    a.DrehzahlProMinuteLinkslaufMax = 3000;
    a.fSkalierung = 400.0f;
    a.lKvlVerfahrBereichMax = 40000;
    a.lKvlVerfahrBereichMin = -20000;
    // rated x r / (s x 60) = 3000 x 400 / (400 x 60) = 50, minimum 20 %.
    EXPECT_FLOAT_EQ(AchsParameterMax(0, 0), 50.0f);
    EXPECT_FLOAT_EQ(AchsParameterMin(0, 2), 10.0f);
    // Expected as the travel bounds over the scaling: 40000 / 400 = 100 and -20000 / 400 = -50.
    EXPECT_FLOAT_EQ(AchsParameterMax(0, 8), 100.0f);
    EXPECT_FLOAT_EQ(AchsParameterMin(0, 7), -50.0f);

    // Speed range of the drive type: fixed until the first application.
    EXPECT_EQ(AchsMaxGeschwindigkeit(0), 4000);
    EXPECT_EQ(AchsMinGeschwindigkeit(0), 80);
    // Once the parameters are taken over, the range follows the drive. The maximum is 3000 x 400 /
    // 60 = 20000 and the minimum is 20 % of it, 4000.
    a.bParameterUebernommen = 1;
    a.lInkrementeProUmdrehung = 400;
    EXPECT_EQ(AchsMaxGeschwindigkeit(0), 20000);
    EXPECT_EQ(AchsMinGeschwindigkeit(0), 4000);
}

TEST_F(ParameterSaetze, SpeedRangeByDriveType) {
    const struct {
        uint32_t typ;
        int32_t max, min;
    } faelle[] = {{11, 134217727, 1}, {23, 134217727, 1}, {16, 134217727, 100}, {12, 8388607, 70},
                  {15, 80000, 1},     {31, 80000, 1},     {22, 8388607, 1},     {27, 8388607, 1},
                  {32, 10000, 1},     {26, 0, 0},         {13, 0, 0},           {0, 0, 0}};
    for (const auto& f : faelle) {
        // Only the type changes. Axis 4 has no default set loaded, so the range depends on the
        // type alone.
        Typ(4, f.typ);
        EXPECT_EQ(AchsMaxGeschwindigkeit(4), f.max) << f.typ;
        EXPECT_EQ(AchsMinGeschwindigkeit(4), f.min) << f.typ;
    }
}

TEST_F(ParameterSaetze, DivisorsThatAreNotUsableGiveTableLimits) {
    Achse(0, 17);
    // The computed limits shown above divide by indices 6 and 25. With both at zero, only finite
    // results are required for the speed and ramp indices.
    P(0, 6) = 0.0f;
    P(0, 25) = 0.0f;
    for (int index : {0, 3, 4, 5, 65}) {
        EXPECT_TRUE(std::isfinite(AchsParameterMax(0, index))) << index;
        EXPECT_TRUE(std::isfinite(AchsParameterMin(0, index))) << index;
    }
}

// ---- PC tool operations ----------------------------------------------------------------------

TEST_F(ParameterSaetze, AxisParameterAccessCodes) {
    // Type 32 sets up the "value too high" case. Its default of 1000 at index 6 caps parameter 1
    // at 10000 / 1000 = 10, below the 20 written.
    Achse(0, 32);
    SetzeAllgParameterDefault();
    float antwort = -1.0f;
    int32_t lAntwort = -1;
    // Each case pairs a call with the code it must return. 32 means a bad axis number, 33 a bad
    // parameter number (0 or 111; 110 reads fine), 41 a value out of range, 20 a write to a min or
    // max, and 34 a bad general number (0 or 71).
    struct {
        const char* was;
        int32_t ergebnis;
        // The case lambdas capture nothing, so they convert to this plain function pointer.
        int32_t (*aufruf)(float*, int32_t*);
    } faelle[] = {
        {"axis 0", 32, [](float* a, int32_t*) { return AchsParameterZugriff(false, 0, 1, 0, a); }},
        {"axis 17", 32, [](float* a, int32_t*) { return AchsParameterZugriff(true, 17, 1, 0, a); }},
        {"parameter 0", 33, [](float* a, int32_t*) { return AchsParameterZugriff(false, 1, 0, 0, a); }},
        {"parameter 111", 33, [](float* a, int32_t*) { return AchsParameterZugriff(true, 1, 111, 0, a); }},
        {"value too high", 41, [](float* a, int32_t*) { return AchsParameterZugriff(true, 1, 1, 20.0f, a); }},
        {"read", 0, [](float* a, int32_t*) { return AchsParameterZugriff(false, 1, 110, 0, a); }},
        {"max of axis 17", 32, [](float* a, int32_t*) { return AchsParameterMaxZugriff(false, 17, 1, a); }},
        {"min of parameter 111", 33, [](float* a, int32_t*) { return AchsParameterMinZugriff(false, 1, 111, a); }},
        {"max write", 20, [](float* a, int32_t*) { return AchsParameterMaxZugriff(true, 1, 1, a); }},
        {"min write", 20, [](float* a, int32_t*) { return AchsParameterMinZugriff(true, 1, 1, a); }},
        {"general 0", 34, [](float*, int32_t* l) { return AllgParameterZugriff(false, 0, 0, l); }},
        {"general 71", 34, [](float*, int32_t* l) { return AllgParameterZugriff(true, 71, 0, l); }},
        {"general too high", 41, [](float*, int32_t* l) { return AllgParameterZugriff(true, 1, 3, l); }},
        {"general too low", 41, [](float*, int32_t* l) { return AllgParameterZugriff(true, 31, 0, l); }},
        {"general max write", 20, [](float*, int32_t* l) { return AllgParameterMaxZugriff(true, 1, l); }},
        {"general min 71", 34, [](float*, int32_t* l) { return AllgParameterMinZugriff(false, 71, l); }},
        {"general min write", 20, [](float*, int32_t* l) { return AllgParameterMinZugriff(true, 70, l); }},
    };
    for (const auto& f : faelle) {
        // The values are taken before each call to show that no case changes axis 1 parameter 1 or
        // general parameter 1.
        const float vorher = P(0, 0);
        const int32_t sprache = AllgParameter[0];
        EXPECT_EQ(f.aufruf(&antwort, &lAntwort), f.ergebnis) << f.was;
        EXPECT_EQ(P(0, 0), vorher) << f.was;          // a refusal changes nothing
        EXPECT_EQ(AllgParameter[0], sprache) << f.was;
    }
    // No case stored anything, so the store counter stays at 0.
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 0);  // nothing was written

    ASSERT_EQ(AchsParameterMaxZugriff(false, 1, 1, &antwort), 0);
    EXPECT_FLOAT_EQ(antwort, 10.0f);
    // General 31, index 30, keeps its default range of 1 to 32767.
    ASSERT_EQ(AllgParameterMaxZugriff(false, 31, &lAntwort), 0);
    EXPECT_EQ(lAntwort, 32767);
    ASSERT_EQ(AllgParameterMinZugriff(false, 31, &lAntwort), 0);
    EXPECT_EQ(lAntwort, 1);
}

TEST_F(ParameterSaetze, CheckedWriteSetsTheChangeFlagUncheckedIsStoredAsItIs) {
    Achse(0, 32);
    P(0, 6) = 1000.0f;
    float antwort = 0;
    // 20 is above the maximum of 10, so neither the change flag nor the store counter moves.
    EXPECT_EQ(AchsParameterZugriff(true, 1, 1, 20.0f, &antwort), 41);
    EXPECT_EQ(atA[0].bKVLParameterGeaendert.load(), 0);
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 0);

    // An accepted checked write stores the value, echoes it, sets the change flag and brings the
    // counter to 10.
    EXPECT_EQ(AchsParameterZugriff(true, 1, 1, 5.0f, &antwort), 0);
    EXPECT_EQ(P(0, 0), 5.0f);
    EXPECT_EQ(antwort, 5.0f);
    EXPECT_EQ(atA[0].bKVLParameterGeaendert.load(), 1);
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 10);

    atA[0].bKVLParameterGeaendert = 0;
    // Even values far outside plus or minus 8000000 are stored exactly as given, and the change
    // flag stays 0.
    EXPECT_EQ(AchsParameterZugriff(true, 1, 41, -7654321.5f, &antwort), 0);  // index 40: not checked
    EXPECT_EQ(P(0, 40), -7654321.5f);
    EXPECT_EQ(atA[0].bKVLParameterGeaendert.load(), 0);
    EXPECT_EQ(AchsParameterZugriff(true, 1, 41, 1e20f, &antwort), 0);
    EXPECT_EQ(P(0, 40), 1e20f);
}

TEST_F(ParameterSaetze, ReadOfAbsoluteEncoderParameterRefreshesIt) {
    Achse(5, 17);
    atA[5].bAbsolutGeber = 1;
    float antwort = 0;
    // Axis 6 parameter 73 is atA[5] at index 72. The read answers bAbsolutGeber and also writes it
    // into the parameter block.
    ASSERT_EQ(AchsParameterZugriff(false, 6, 73, 0, &antwort), 0);
    EXPECT_EQ(antwort, 1.0f);
    EXPECT_EQ(P(5, 72), 1.0f);
    atA[5].bAbsolutGeber = 0;
    ASSERT_EQ(AchsParameterZugriff(false, 6, 73, 0, &antwort), 0);
    EXPECT_EQ(antwort, 0.0f);
}

// Input and output numbers: a type that checks 53-55 or 57-60 limits them to
// 0..8192, one that checks 68, 69 or 78-80 to its table; a type that does not
// check the parameter reports +-8000000 and stores any value (parameter
// application refuses a set whose numbers lie outside the images).
TEST_F(ParameterSaetze, InputAndOutputNumbersAreLimitedWhereTheTypeChecksThem) {
    const struct {
        uint32_t typ;
        uint32_t parameter;
        float maximum, minimum;
        float wert;
        int32_t ergebnis;
    } faelle[] = {
        {11, 54, 8192.0f, 0.0f, 100000.0f, 41},  // index 53, checked for every type
        {11, 54, 8192.0f, 0.0f, 8192.0f, 0},
        {17, 58, 8192.0f, 0.0f, 8192.5f, 41},
        {17, 58, 8192.0f, 0.0f, -1.0f, 41},
        {17, 58, 8192.0f, 0.0f, 17.0f, 0},
        {32, 56, 8192.0f, 0.0f, 9000.0f, 41},    // index 55, checked for type 32
        {17, 69, 8192.0f, 0.0f, 8193.0f, 41},    // index 68: the kinoTAR S2 table
        {11, 56, 8000000.0f, -8000000.0f, 9000.0f, 0},   // index 55, not checked for type 11
        {11, 56, 8000000.0f, -8000000.0f, -1.0f, 0},
        {22, 69, 8000000.0f, -8000000.0f, 8193.0f, 0},   // index 68, not checked for type 22
        {12, 79, 8000000.0f, -8000000.0f, 65536.0f, 0},  // index 78, not checked for type 12
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << "type " << f.typ << " parameter " << f.parameter << " value " << f.wert);
        Achse(0, f.typ);
        // PC-tool numbers are 1-based, so the block index is one lower.
        const int index = static_cast<int>(f.parameter) - 1;
        const float vorher = P(0, index);
        float antwort = 0;
        ASSERT_EQ(AchsParameterMaxZugriff(false, 1, f.parameter, &antwort), 0);
        EXPECT_EQ(antwort, f.maximum);
        ASSERT_EQ(AchsParameterMinZugriff(false, 1, f.parameter, &antwort), 0);
        EXPECT_EQ(antwort, f.minimum);
        EXPECT_EQ(AchsParameterZugriff(true, 1, f.parameter, f.wert, &antwort), f.ergebnis);
        // A refused write leaves the previous value in place. An accepted one stores the exact
        // value.
        EXPECT_EQ(P(0, index), f.ergebnis == 0 ? f.wert : vorher);
    }
}

TEST_F(ParameterSaetze, GeneralParameterWrites) {
    SetzeAllgParameterDefault();
    int32_t antwort = -1;
    // The axis count is the controller's own: success, no change.
    AllgParameter[1] = 3;
    // Writing 7 to general 2 (index 1) is in range and reports success, yet 3 stays and is
    // answered. 17 exceeds the maximum of 16 and is refused.
    EXPECT_EQ(AllgParameterZugriff(true, 2, 7, &antwort), 0);
    EXPECT_EQ(AllgParameter[1], 3);
    EXPECT_EQ(antwort, 3);
    EXPECT_EQ(AllgParameterZugriff(true, 2, 17, &antwort), 41);
    // Numbers 15 to 17 accept a write of 1, yet each stays 0.
    for (uint32_t nummer : {15u, 16u, 17u}) {
        EXPECT_EQ(AllgParameterZugriff(true, nummer, 1, &antwort), 0);
        EXPECT_EQ(AllgParameter[nummer - 1], 0);
    }

    // General parameter 21 can be set once, never back to 0.
    EXPECT_EQ(AllgParameterZugriff(true, 21, 5, &antwort), 0);
    EXPECT_EQ(AllgParameter[20], 5);
    EXPECT_EQ(AllgParameterZugriff(true, 21, 0, &antwort), 0);
    EXPECT_EQ(AllgParameter[20], 5);
    EXPECT_EQ(antwort, 5);

    // Cleared so that the 10 seen next comes from this one write.
    KonfigSpeicherZaehler = 0;
    EXPECT_EQ(AllgParameterZugriff(true, 1, 2, &antwort), 0);
    EXPECT_EQ(AllgParameter[0], 2);
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 10);
    EXPECT_EQ(AllgParameterZugriff(false, 1, 0, &antwort), 0);
    EXPECT_EQ(antwort, 2);

    // An input number never leaves the image, even with wider stored limits
    // from a configuration file.
    AllgParameterMax[2] = 100000;
    // 9000 is refused despite the stored maximum of 100000. 8192 is the highest value accepted.
    EXPECT_EQ(AllgParameterZugriff(true, 3, 9000, &antwort), 41);
    EXPECT_EQ(AllgParameterZugriff(true, 3, 8192, &antwort), 0);
    EXPECT_EQ(AllgParameter[2], 8192);
}

// ---- reset of all retained data ---------------------------------------------------------------

class StandardDaten : public ParameterSaetze {
protected:
    // Each test gets its own data directory named after the suite and the test. It is removed
    // first, so files from an earlier run cannot be read.
    void SetUp() override {
        ParameterSaetze::SetUp();
        Cp3Freigeben();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        ordner = std::string(TVX_TEST_TMP) + "/" + info->test_suite_name() + "_" + info->name();
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner);
        DatenordnerSetzen(ordner);
        RegistryVergessen();
        // The battery-backed area of REMANENT_GROESSE bytes is set up before InitSpeicher, which
        // must report 1 for the views used below to exist.
        Cp3AnteileSetzen(REMANENT_GROESSE, 131072);
        ASSERT_EQ(InitSpeicher(), 1);
    }
    void TearDown() override {
        Cp3Freigeben();
        // The views set up by InitSpeicher are nulled after Cp3Freigeben, so no later test reaches
        // this test's area through them.
        RemanentBereich = nullptr;
        NRegister = nullptr;
        RRegister = nullptr;
        Merker = nullptr;
        StringVariablen = nullptr;
        pBetriebssekundenGespeichert = nullptr;
        pFehlerHistorieIndex = nullptr;
        FehlerHistorie = nullptr;
        pMeldungsHistorieIndex = nullptr;
        MeldungsHistorie = nullptr;
        // The DATA tables hold views too and are zeroed as a whole.
        std::memset(DatenTabellen, 0, sizeof DatenTabellen);
        RegistryVergessen();
        Cp3AnteileZuruecksetzen();
        std::memset(Konfiguration.ProgrammNamen, 0, sizeof Konfiguration.ProgrammNamen);
        std::memset(Konfiguration.PcProgrammNamen, 0, sizeof Konfiguration.PcProgrammNamen);
        // The image and name state changed by these tests is put back before the base reset runs.
        EingaengeLoeschen();
        for (auto& w : Ausgaenge) w = 0;
        for (auto& g : AusgangGeaendert) g = 0;
        ParameterSaetze::TearDown();
    }
    std::string ordner;
};

TEST_F(StandardDaten, ClearsEveryRetainedAreaAndNothingElse) {
    auto* basis = reinterpret_cast<uint8_t*>(RemanentBereich);
    // Every byte is filled with 0xAB, so a byte the reset clears reads 0 and an untouched one
    // keeps 0xAB.
    std::memset(basis, 0xAB, REMANENT_GROESSE);
    for (auto& w : Eingaenge) w = 0x5555;
    for (auto& w : Ausgaenge) w = 0xFFFF;
    for (auto& g : AusgangGeaendert) g = 0;
    // Name slots are filled with 'x' and 'y' so that clearing them is visible.
    for (auto& slot : Konfiguration.ProgrammNamen) std::memset(&slot, 'x', sizeof slot);
    for (auto& slot : Konfiguration.PcProgrammNamen) std::memset(&slot, 'y', sizeof slot);
    lAnzahlProgramme = 0;  // no program rows exist in this test process
    Typ(0, 17);
    Typ(1, 34);
    // -1 at index 0 of every axis reveals which axes get a default set back.
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) P(a, 0) = -1.0f;
    AllgParameter[0] = 2;
    // Changed general values show whether the defaults are restored.
    AllgParameterMax[30] = 5;

    SetzeStandardDaten(1);

    // Cleared ranges in the battery-backed area: registers, markers, strings and
    // the DATA cells; everything else (reserved bytes, operating seconds, the
    // histories) keeps its bytes.
    const struct {
        uint32_t von, bis;  // [von, bis)
    } geloescht[] = {{400, 400 + 4 * 8192},    {33208, 33208 + 4 * 8192}, {66016, 66016 + 1024},
                     {67060, 67060 + 5248},    {76608, 101902}};
    for (uint32_t i = 0; i < REMANENT_GROESSE; ++i) {
        bool drin = false;
        for (const auto& g : geloescht) drin = drin || (i >= g.von && i < g.bis);
        // Stops at the first wrong byte, so one bad range yields a single failure instead of
        // thousands.
        if (basis[i] != (drin ? 0 : 0xAB)) {
            ADD_FAILURE() << "byte " << i << " holds " << int(basis[i]);
            break;
        }
    }
    // A few cells by their views, too.
    EXPECT_EQ(NRegister[0], 0);
    EXPECT_EQ(NRegister[8191], 0);
    EXPECT_EQ(RRegister[4711], 0.0f);
    EXPECT_EQ(Merker[511], 0);
    EXPECT_EQ(StringVariablen[63][81], 0);
    EXPECT_EQ(DatenTabellen[3].pText22[4 * 100 + 99][21], 0);
    EXPECT_EQ(DatenTabellen[2].pFloat[99], 0.0f);
    // The histories keep the fill, so the first error number reads as four 0xAB bytes.
    EXPECT_EQ(FehlerHistorie[0].lFehlernummer, static_cast<int32_t>(0xABABABAB));

    // Images: inputs cleared, outputs off with every group marked changed.
    for (int w = 0; w < ANZAHL_EA_WORTE; ++w) {
        EXPECT_EQ(Eingaenge[w].load(), 0) << w;
        EXPECT_EQ(Ausgaenge[w].load(), 0) << w;
    }
    // Every one of the 128 change flags is expected set after the reset, though all were 0 before.
    for (int g = 0; g < 128; ++g) EXPECT_EQ(AusgangGeaendert[g].load(), 1) << g;

    // Program names, parameter file and free texts.
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
    for (int s = 0; s < 7; ++s) {
        const tProgrammNamensSlot& slot = Konfiguration.ProgrammNamen[s];
        // Only the parameter-file slot gets a name back. Every other slot and every type field is
        // empty.
        if (s == PN_PARAMETERDATEI) {
            EXPECT_STREQ(slot.acName, "STANDARD.PAR");
        } else {
            EXPECT_EQ(slot.acName[0], 0) << s;
        }
        EXPECT_EQ(slot.acTyp[0], 0) << s;
        EXPECT_EQ(Konfiguration.PcProgrammNamen[s].acName[0], 0) << s;
    }

    // Parameters: general defaults, every axis its default set.
    EXPECT_EQ(AllgParameter[0], 1);
    EXPECT_EQ(AllgParameterMax[30], 32767);
    EXPECT_EQ(P(0, 0), 600.0f);
    // Axis 1 is type 34: its default at index 0 is 2, and index 59 holds 4101 + 64 x 1 = 4165.
    EXPECT_EQ(P(1, 0), 2.0f);
    EXPECT_EQ(P(1, 59), 4165.0f);
    EXPECT_EQ(P(15, 0), 600.0f);  // no drive: the general defaults
}

// The program directory and the slots' own strings belong to the layers above;
// the reset reaches them through the resets those layers register.
TEST_F(StandardDaten, AlsoResetsTheDirectoryAndTheSlotStrings) {
    lAnzahlProgramme = 2;
    // A nonzero count and 's'-filled strings in the first, eighth and last slot make the reset's
    // reach visible.
    for (int a : {0, 7, ANZAHL_ABLAEUFE - 1}) std::memset(atAblauf[a].acString, 's', sizeof atAblauf[a].acString);

    SetzeStandardDaten(1);

    EXPECT_EQ(lAnzahlProgramme.load(), 0);
    for (const tAblauf& s : atAblauf) {
        // ASSERT stops at the first nonzero character instead of reporting every byte.
        for (char c : s.acString) ASSERT_EQ(c, 0);
    }
}

}  // namespace
