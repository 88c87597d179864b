// Axis and general parameter sets: the built-in default and limit tables, the
// drive-family limits, the limit operations, the PC tool's read and write
// operations and the reset of all retained data to defaults.
#include "axes/parameter_sets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "axes/axis_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/process_image.h"
#include "platform/shared.h"

namespace {

// The resets of retained data that the layers above register.
std::atomic<tStandardDatenLoeschung> programmVerzeichnisLoeschung{nullptr};
// Holds the reset of the sequence strings. It stays nullptr until
// AblaufStringLoeschungRegistrieren stores one, and Loeschen skips a nullptr, so step 7 of
// SetzeStandardDaten then clears nothing through it.
std::atomic<tStandardDatenLoeschung> ablaufStringLoeschung{nullptr};

// Loads the pointer once into a local, so the null check and the call use the same function even
// if a registration replaces it in between.
void Loeschen(const std::atomic<tStandardDatenLoeschung>& loeschung) {
    const tStandardDatenLoeschung l = loeschung.load();
    if (l != nullptr) l();
}

}  // namespace

// A later registration replaces the earlier one. Passing nullptr turns the program-directory reset
// in SetzeStandardDaten off, because Loeschen skips a null pointer.
void ProgrammVerzeichnisLoeschungRegistrieren(tStandardDatenLoeschung loeschung) {
    programmVerzeichnisLoeschung = loeschung;
}

// Same rule as the program-directory registration, for the reset that SetzeStandardDaten runs as
// step 7.
void AblaufStringLoeschungRegistrieren(tStandardDatenLoeschung loeschung) { ablaufStringLoeschung = loeschung; }

// ---- axis parameter tables -------------------------------------------------------------

namespace {

using tTabelle = std::array<tAchsParameterZeile, ANZAHL_AP_PARAMETER>;
// The bound of rows without a real limit. Grenzen also returns -GROSS..GROSS for every parameter
// that a type does not check, except parameter index 4.
constexpr float GROSS = 8000000.0f;

// The helper takes the default first, but the row is filled as {minimum, default, maximum}. Keep
// the argument order when adding rows.
constexpr void Zeile(tTabelle& t, int i, float vorgabe, float minimum, float maximum) {
    t[static_cast<size_t>(i)] = {minimum, vorgabe, maximum};
}
// Both ends are inclusive: Zeilen(t, 33, 35, ...) writes rows 33, 34 and 35.
constexpr void Zeilen(tTabelle& t, int von, int bis, float vorgabe, float minimum, float maximum) {
    for (int i = von; i <= bis; ++i) Zeile(t, i, vorgabe, minimum, maximum);
}

// The rows every table shares; the drive-family columns below overwrite the
// rows that differ.
constexpr tTabelle Grundtabelle() {
    // Value-initialised, so any row that no call below writes keeps minimum, default and maximum
    // at 0.
    tTabelle t{};
    // Rows 0..109 start at default 0 with range -GROSS..GROSS. Each later call overwrites whole
    // rows, so the order of calls matters: the last write to a row wins.
    Zeilen(t, 0, 109, 0.0f, -GROSS, GROSS);
    // Speeds and ramps: their limits are computed from the drive family.
    Zeilen(t, 0, 5, 0.0f, 0.0f, GROSS);
    // Row 65 gets the same 0..GROSS range as the speeds and ramps. Grenzen computes its range
    // together with row 5.
    Zeile(t, 65, 0.0f, 0.0f, GROSS);
    // Rows 9 and 10 keep the base range here. MitRqZeilen and AllgemeineTabelle narrow them later
    // for their own tables.
    Zeile(t, 9, 0.0f, -GROSS, GROSS);
    Zeile(t, 10, 0.0f, -GROSS, GROSS);
    Zeile(t, 23, 0.0f, 0.0f, 1.0f);          // count direction reversed
    Zeile(t, 24, 0.0f, 0.0f, 1.0f);
    Zeile(t, 27, 0.0f, 0.0f, 1.0f);          // limit-switch polarity (orbiDYN)
    Zeile(t, 28, 0.0f, 0.0f, 65535.0f);      // number shown in the Modbus axis registers
    Zeile(t, 29, 0.0f, 0.0f, 255.0f);
    Zeile(t, 30, 0.0f, 0.0f, 1.0f);
    Zeile(t, 31, 0.0f, 0.0f, 1.0f);          // limit-switch polarity
    Zeilen(t, 33, 35, 0.0f, 0.0f, 255.0f);   // bytes for the drive modules
    Zeile(t, 52, 0.0f, 0.0f, 4.0f);          // axis group
    Zeilen(t, 53, 55, 0.0f, 0.0f, 8192.0f);  // status outputs
    Zeile(t, 56, 0.0f, 0.0f, 255.0f);
    Zeilen(t, 57, 60, 0.0f, 0.0f, 8192.0f);  // control inputs
    Zeile(t, 66, 0.0f, 0.0f, 32.0f);         // gantry role
    Zeilen(t, 68, 69, 0.0f, 0.0f, 8192.0f);  // gantry limit-switch input and output
    // Besides rows 99..104, this is the only base row whose minimum is above 0, so its default of
    // 0.1 lies inside 0.0005..1.
    Zeile(t, 70, 0.1f, 0.0005f, 1.0f);       // fraction used by the PC manual mode
    Zeilen(t, 71, 73, 0.0f, 0.0f, 1.0f);
    Zeile(t, 74, 0.0f, 0.0f, 100.0f);        // x 92682.0 stays inside 32 bits
    Zeile(t, 75, 0.0f, 0.0f, 1.0f);
    Zeile(t, 76, 0.0f, 0.0f, 100000.0f);     // x 10000.0 stays inside 32 bits
    Zeile(t, 77, 0.0f, 0.0f, 255.0f);
    Zeilen(t, 78, 80, 0.0f, 0.0f, 8192.0f);  // motor-variant inputs
    Zeile(t, 81, 0.0f, 0.0f, 1.0f);          // control inputs are markers
    Zeile(t, 84, 0.0f, 0.0f, 5.0f);          // rotary mode
    Zeile(t, 85, 0.0f, 0.0f, 65535.0f);
    Zeile(t, 86, 0.0f, 0.0f, 1.0f);          // in-position window check
    Zeilen(t, 91, 92, 0.0f, 0.0f, 1.0f);
    // The twelve kinoTAR S2 tuning values; the last six are factors whose
    // denominators must never be 0.
    Zeilen(t, 93, 95, 1.0f, 0.0f, GROSS);
    Zeile(t, 96, 1.0f, 0.0f, 3.0f);          // scale selection when parameter 91 is set
    Zeilen(t, 97, 98, 0.0f, -GROSS, GROSS);
    // Rows 99..104 are the six factors named above. A minimum of 1 means a value that passes the
    // range check can never be a zero denominator.
    Zeile(t, 99, 4096.0f, 1.0f, GROSS);
    Zeile(t, 100, 625.0f, 1.0f, GROSS);
    Zeile(t, 101, 24576.0f, 1.0f, GROSS);
    Zeile(t, 102, 1.0f, 1.0f, GROSS);
    Zeile(t, 103, 1536.0f, 1.0f, GROSS);
    Zeile(t, 104, 1.0f, 1.0f, GROSS);
    return t;
}

// One drive-family column of the default tables.
struct tSpalte {
    // p0..p5 and p65 carry only defaults, and those rows keep the base range 0..GROSS. Every other
    // member is a whole row that replaces the base row of the same number.
    float p0, p1, p2, p3, p4, p5, p65;
    tAchsParameterZeile p6, p7, p8, p22, p25, p49, p50, p51, p62, p63, p64;
};

// Starts from the base table, so every row that tSpalte does not name keeps its base default and
// range.
constexpr tTabelle Tabelle(const tSpalte& s) {
    tTabelle t = Grundtabelle();
    const float vorgaben[] = {s.p0, s.p1, s.p2, s.p3, s.p4, s.p5};
    // Only fDefault is written for rows 0..5, so their minimum and maximum stay 0 and GROSS from
    // Grundtabelle.
    for (int i = 0; i < 6; ++i) t[static_cast<size_t>(i)].fDefault = vorgaben[i];
    t[65].fDefault = s.p65;
    t[6] = s.p6;
    t[7] = s.p7;
    t[8] = s.p8;
    t[22] = s.p22;
    t[25] = s.p25;
    t[49] = s.p49;
    t[50] = s.p50;
    t[51] = s.p51;
    t[62] = s.p62;
    t[63] = s.p63;
    t[64] = s.p64;
    return t;
}

// Builds a row from (default, minimum, maximum) in that order. WEG gives a default with the
// unlimited range -GROSS..GROSS.
constexpr tAchsParameterZeile Z(float vorgabe, float minimum, float maximum) { return {minimum, vorgabe, maximum}; }
constexpr tAchsParameterZeile WEG(float vorgabe) { return Z(vorgabe, -GROSS, GROSS); }

// The RQ3/RQ8 linear drives (and the virtual axis sharing their table) check
// parameters 9, 10 and 26 in the ranges of the general limits table.
constexpr tTabelle MitRqZeilen(tTabelle t) {
    // Overwrites rows 9, 10 and 26 with the ranges that AllgemeineGrenzTabelle sets. Each default
    // equals its minimum, so the default set passes the check.
    Zeile(t, 9, 2.0f, 2.0f, 12.0f);
    Zeile(t, 10, 2.0f, 2.0f, 12.0f);
    Zeile(t, 26, 200.0f, 200.0f, 500.0f);
    return t;
}

// The initialiser follows tSpalte's member order: defaults p0..p5, then p65, then rows 6, 7, 8,
// 22, 25, 49, 50, 51, 62, 63 and 64. Here row 6 defaults to 10000 in 1..1000000, and row 8
// defaults to 100.
constexpr tTabelle TABELLE_11 = Tabelle({100, 10, 5, 1, 1, 2000, 2000, Z(10000, 1, 1000000), WEG(0), WEG(100),
                                         Z(1, 0, 15), Z(4096, 200, 20000), Z(4, 0, 4), Z(3, 0, 4), Z(10, 0, GROSS),
                                         Z(300, 0, 10000), Z(100, 0, 10000), Z(1, 0, 100)});
// Row 6 defaults to 4.096 in 1..100000. Row 22 defaults to 17 but also accepts values down to -4.
constexpr tTabelle TABELLE_12 = Tabelle({5000, 500, 100, 50, 1, 4096, 4096, Z(4.096f, 1, 100000), WEG(0), WEG(10000),
                                         Z(17, -4, 35), Z(4096, 200, 20000), Z(4, 0, 4), Z(3, 0, 4), Z(10, 0, GROSS),
                                         Z(300, 0, 10000), Z(100, 0, 10000), Z(0, 0, 100)});
// TabellenIndex maps both types 15 and 30 to this table. MitRqZeilen runs on the finished table,
// so its rows 9, 10 and 26 override what Tabelle set.
constexpr tTabelle TABELLE_15_30 =
    MitRqZeilen(Tabelle({600, 100, 50, 10, 1, 2000, 2000, Z(64, 0.001f, 100000), WEG(0), WEG(10000), Z(17, 17, 35),
                         Z(3200, 200, 3200), Z(1, 0, 4), Z(1, 0, 4), Z(0, 0, GROSS), Z(300, 0, 10000),
                         Z(100, 0, 10000), Z(0, 0, 100)}));
// Row 25 defaults to 2000 in 30..60000, and row 64 defaults to 3.
constexpr tTabelle TABELLE_16 = Tabelle({100, 10, 5, 1, 1, 2000, 2000, Z(200, 1, 100000), WEG(0), WEG(100),
                                         Z(17, 0, 35), Z(2000, 30, 60000), Z(4, 0, 4), Z(3, 0, 4), Z(10, 0, GROSS),
                                         Z(300, 0, 10000), Z(100, 0, 10000), Z(3, 0, 100)});
// Used for every kinoTAR S2 type through TabellenIndex 4. Its row 65 default of 20000 differs from
// row 5's 2000, and row 25 ranges 1..65536.
constexpr tTabelle TABELLE_S2 = Tabelle({600, 100, 50, 10, 1, 2000, 20000, Z(100, 0.001f, 100000), WEG(0), WEG(1000),
                                         Z(17, -35, 35), Z(10000, 1, 65536), Z(1, 0, 4), Z(3, 0, 4),
                                         Z(10000, 0, GROSS), Z(300, 0, 10000), Z(100, 0, 10000), Z(3, 0, 100)});
// Row 1 defaults to 50, row 5 to 1000 and row 65 to 10000. Row 25 defaults to 4000.
constexpr tTabelle TABELLE_22 = Tabelle({100, 50, 10, 1, 1, 1000, 10000, Z(200, 1, 100000), WEG(0), WEG(10000),
                                         Z(17, -35, 35), Z(4000, 200, 20000), Z(4, 0, 4), Z(3, 0, 4), Z(10, 0, GROSS),
                                         Z(300, 0, 10000), Z(100, 0, 10000), Z(0, 0, 100)});
// Holds the same column values as TABELLE_11, but it is a separate table in the array, so the two
// can diverge.
constexpr tTabelle TABELLE_23 = Tabelle({100, 10, 5, 1, 1, 2000, 2000, Z(10000, 1, 1000000), WEG(0), WEG(100),
                                         Z(1, 0, 15), Z(4096, 200, 20000), Z(4, 0, 4), Z(3, 0, 4), Z(10, 0, GROSS),
                                         Z(300, 0, 10000), Z(100, 0, 10000), Z(1, 0, 100)});
// Matches TABELLE_15_30 except for the row 6 default, which is 40 instead of 64.
constexpr tTabelle TABELLE_31 =
    MitRqZeilen(Tabelle({600, 100, 50, 10, 1, 2000, 2000, Z(40, 0.001f, 100000), WEG(0), WEG(10000), Z(17, 17, 35),
                         Z(3200, 200, 3200), Z(1, 0, 4), Z(1, 0, 4), Z(0, 0, GROSS), Z(300, 0, 10000),
                         Z(100, 0, 10000), Z(0, 0, 100)}));
// Row 25 is pinned to 1000..1000, so only 1000 passes its check. The speed defaults are fractions
// (1, 0.5, 0.2 and 0.01).
constexpr tTabelle TABELLE_32 = Tabelle({1, 0.5f, 0.2f, 0.01f, 1, 10, 10, Z(1000, 0.001f, 10000), WEG(0), WEG(10000),
                                         Z(17, 17, 35), Z(1000, 1000, 1000), Z(1, 0, 4), Z(1, 0, 4), Z(0, 0, GROSS),
                                         Z(300, 0, 10000), Z(100, 0, 10000), Z(0, 0, 100)});
// Row 22 is pinned to 0 and row 25 to 400. Rows 7 and 8 have ±1000 here, but Grenzen replaces them
// with the drive's travel range once fSkalierung is positive.
constexpr tTabelle TABELLE_34 = Tabelle({2, 2, 1, 0.5f, 1, 10, 10, Z(400, 1, 10000), Z(0, -1000, 1000),
                                         Z(10, -1000, 1000), Z(0, 0, 0), Z(400, 400, 400), Z(2, 0, 4), Z(1, 0, 4),
                                         Z(0, 0, GROSS), Z(0, 0, 10000), Z(0, 0, 10000), Z(0, 0, 100)});

// The general table: the defaults of every drive type without a table of its own.
constexpr tTabelle AllgemeineTabelle() {
    // Row 22 defaults to 2 in 0..6 and row 51 defaults to 100. The calls below widen rows so that
    // their default of 0 lies inside the range.
    tTabelle t = Tabelle({600, 100, 50, 10, 1, 2000, 2000, Z(100, 0.001f, 100000), WEG(0), WEG(1000), Z(2, 0, 6),
                          Z(4096, 200, 20000), Z(4, 0, 4), Z(3, 0, 4), Z(100, 0, GROSS), Z(300, 0, 10000),
                          Z(100, 0, 10000), Z(0, 0, 100)});
    // Lowers the minimum to 0 so the default 0 stays inside the range. AllgemeineGrenzTabelle
    // raises it again to 2 for checking.
    Zeile(t, 9, 0.0f, 0.0f, 12.0f);
    Zeile(t, 10, 0.0f, 0.0f, 12.0f);
    Zeile(t, 26, 0.0f, 0.0f, 500.0f);
    Zeile(t, 27, 0.0f, 0.0f, 255.0f);
    Zeilen(t, 30, 31, 0.0f, 0.0f, 255.0f);
    return t;
}
// Used by AchsParameterVorgaben for every type that TabellenIndex maps to -1.
constexpr tTabelle TABELLE_ALLGEMEIN = AllgemeineTabelle();

// The general limits table: the ranges of the general table except for a
// handful of rows.
constexpr tTabelle AllgemeineGrenzTabelle() {
    // A copy of the general table, so the defaults are identical. Only the ranges below change,
    // and AchsParameterGrenzen uses them for types without a table.
    tTabelle t = TABELLE_ALLGEMEIN;
    t[9].fMinimum = 2.0f;
    t[9].fMaximum = 12.0f;
    t[10].fMinimum = 2.0f;
    t[10].fMaximum = 12.0f;
    // Row 22 narrows to 1..2, against 0..6 in the general table.
    t[22].fMinimum = 1.0f;
    t[22].fMaximum = 2.0f;
    t[26].fMinimum = 200.0f;
    t[26].fMaximum = 500.0f;
    // Rows 27, 30, 31 and 33..35 become switches limited to 0..1.
    for (int i : {27, 30, 31, 33, 34, 35}) {
        t[static_cast<size_t>(i)].fMinimum = 0.0f;
        t[static_cast<size_t>(i)].fMaximum = 1.0f;
    }
    // Row 81 is pinned to 0..0, so only 0 passes its check.
    t[81].fMinimum = 0.0f;
    t[81].fMaximum = 0.0f;
    return t;
}

// ---- which parameters are checked ------------------------------------------------------

constexpr bool S2(int typ) { return IstKinoTarS2Typ(typ); }
// Both ends are inclusive.
constexpr bool In(int typ, int von, int bis) { return typ >= von && typ <= bis; }

// Types outside 11..34 are never checked. The listed indices are checked for every type 11..34,
// and the others depend on the type. For example, Geprueft(23, 16) is true and Geprueft(23, 12) is
// false. Index 4 matches no case and none of the ranges, so it is always false.
constexpr bool Geprueft(int index, int typ) {
    if (typ < 11 || typ > 34) return false;
    // Members of the s2 family are types 17..21, 24..29 and 33.
    const bool s2Familie = In(typ, 17, 21) || In(typ, 24, 29) || typ == 33;  // 26 included, as the rows name it
    switch (index) {
        case 0: case 1: case 2: case 5: case 6: case 7: case 8:
        case 49: case 50: case 51: case 52: case 53: case 54:
        case 56: case 57: case 58: case 59: case 60: case 61: case 62: case 63:
            return true;
        case 3:
            return typ == 11 || In(typ, 16, 34);
        case 9: case 10: case 14: case 24: case 26: case 30:
            return typ == 30 || typ == 31;
        case 22:
            return In(typ, 11, 31) || typ == 33;
        case 23:
            return typ == 15 || typ == 16 || In(typ, 30, 32) || typ == 34;
        case 25:
            return In(typ, 16, 21) || typ == 30 || typ == 31 || typ == 33 || typ == 34;
        case 27:
            return In(typ, 16, 21) || In(typ, 24, 31) || typ == 33;
        case 28:
            return typ == 11 || typ == 17 || In(typ, 30, 32) || typ == 34;
        case 29:
            return typ == 12 || In(typ, 17, 29) || typ == 33;
        case 31:
            return typ == 11 || In(typ, 15, 21) || In(typ, 24, 31) || typ == 33;
        case 32:
            return In(typ, 16, 31) || typ == 33;
        case 55:
            return In(typ, 17, 22) || typ == 24 || typ == 25 || typ == 32 || typ == 33;
        case 64:
            return In(typ, 11, 21) || In(typ, 24, 29) || typ == 33;
        case 65:
            return In(typ, 11, 29) || typ == 32 || typ == 33;
        case 81:
            return In(typ, 11, 33);
        case 82:
            return s2Familie || typ == 32;
        case 94: case 95:
            return s2Familie || typ == 34;
        default:
            break;
    }
    // Indices that reach this line without a case are checked only for the s2 family. For example,
    // Geprueft(96, 34) is false, while Geprueft(94, 34) is true through its case.
    if (In(index, 66, 80) || In(index, 83, 86) || In(index, 91, 93) || In(index, 96, 104)) return s2Familie;
    return false;
}

constexpr std::array<std::array<uint8_t, 35>, ANZAHL_AP_PARAMETER> GueltigTabelle() {
    std::array<std::array<uint8_t, 35>, ANZAHL_AP_PARAMETER> t{};
    for (int i = 0; i < ANZAHL_AP_PARAMETER; ++i)
        for (int typ = 0; typ < 35; ++typ) t[static_cast<size_t>(i)][static_cast<size_t>(typ)] = Geprueft(i, typ) ? 1 : 0;
    return t;
}

}  // namespace

// The first ten positions are the indices that TabellenIndex returns (0..9), so reordering this
// list means changing TabellenIndex as well. The last two are reached only through
// AP_TABELLE_ALLGEMEIN and AP_TABELLE_ALLGEMEINE_GRENZEN.
const std::array<std::array<tAchsParameterZeile, ANZAHL_AP_PARAMETER>, ANZAHL_AP_TABELLEN> AchsParameterDefaultTabelle = {
    TABELLE_11, TABELLE_12, TABELLE_15_30, TABELLE_16, TABELLE_S2, TABELLE_22,
    TABELLE_23, TABELLE_31, TABELLE_32, TABELLE_34, TABELLE_ALLGEMEIN, AllgemeineGrenzTabelle()};

const std::array<std::array<uint8_t, 35>, ANZAHL_AP_PARAMETER> ParameterGueltigTabelle = GueltigTabelle();

// ---- general parameter table -------------------------------------------------------------

namespace {

// Unlike Zeile, the lambda takes (minimum, default, maximum) in field order, and both ends of
// von..bis are inclusive.
constexpr std::array<tAllgParameterZeile, ANZAHL_ALLG_PARAMETER> AllgTabelle() {
    std::array<tAllgParameterZeile, ANZAHL_ALLG_PARAMETER> t{};
    auto zeilen = [&t](int von, int bis, int32_t minimum, int32_t vorgabe, int32_t maximum) {
        for (int i = von; i <= bis; ++i) t[static_cast<size_t>(i)] = {minimum, vorgabe, maximum};
    };
    // The language defaults to 1 in 1..2.
    zeilen(0, 0, 1, 1, 2);           // language
    zeilen(1, 1, 0, 0, 16);          // axis count
    zeilen(2, 6, 0, 0, 8192);        // quit input, external stop, -, error outputs off/on
    zeilen(7, 7, 0, 0, 1);
    zeilen(8, 8, 0, 0, 0);
    zeilen(9, 9, 0, 0, 8);
    zeilen(10, 10, 0, 0, 7);
    zeilen(11, 11, 0, 0, 4);
    zeilen(12, 12, 0, 0, 1);
    zeilen(13, 13, 0, 0, 0);
    zeilen(14, 15, 0, 0, 8192);
    zeilen(16, 16, 0, 0, 123);
    zeilen(17, 17, 0, 0, 2);
    // Defaults to 1, which is also its maximum.
    zeilen(18, 18, 0, 1, 1);
    zeilen(19, 19, 0, 0, 0);
    zeilen(20, 21, 0, 0, 255);
    zeilen(22, 22, 0, 0, 512);       // remote console 1: marker word, N-register, marker word
    zeilen(23, 23, 0, 0, 8192);
    zeilen(24, 24, 0, 0, 512);
    zeilen(25, 25, 0, 0, 512);       // remote console 2
    zeilen(26, 26, 0, 0, 8192);
    zeilen(27, 27, 0, 0, 512);
    zeilen(28, 28, 0, 1, 1);
    zeilen(29, 29, 0, 0, 8192);
    // Rows 30..32 default to 4, 51 and 22, each with a maximum of 32767. Only rows 30 and 31
    // require at least 1.
    zeilen(30, 30, 1, 4, 32767);
    zeilen(31, 31, 1, 51, 32767);
    zeilen(32, 32, 0, 22, 32767);
    zeilen(33, 33, 0, 1, 1);
    zeilen(34, 34, 0, 0, 1);
    zeilen(35, 36, 0, 0, 0);
    zeilen(37, 37, 0, 0, 1);
    zeilen(38, 41, 0, 0, 8192);
    zeilen(42, 42, 0, 0, 1);
    zeilen(43, 46, 0, 0, 8192);
    // Rows 47 and 48 both default to 4, which is also their maximum.
    zeilen(47, 48, 0, 4, 4);
    // Rows 49..52 together hold operator console 1's address bytes, defaulting to 127, 0, 0 and 1.
    zeilen(49, 49, 0, 127, 255);     // operator console 1: 127.0.0.1
    zeilen(50, 50, 0, 0, 255);
    zeilen(51, 51, 0, 0, 255);
    zeilen(52, 52, 0, 1, 255);
    zeilen(53, 68, 0, 0, 255);       // operator consoles 2 to 5
    // Row 69 is pinned to 0..0.
    zeilen(69, 69, 0, 0, 0);
    return t;
}

}  // namespace

const std::array<tAllgParameterZeile, ANZAHL_ALLG_PARAMETER> AllgParameterTabelle = AllgTabelle();

// ---- drive-family limits ---------------------------------------------------------------------

namespace {

// Seven words per family. Grenzen reads word 0 as the highest speed and word 1 as the lowest, word
// 3 as the highest start-stop value, and words 4 and 5 as the highest and lowest ramp, scaled by
// 1000.
constexpr int32_t GRENZEN_12[7] = {8388607, 70, 1, 1677721, 8388607, 1, 1};
constexpr int32_t GRENZEN_VIRTUELL[7] = {80000, 1, 1, 16000, 8388607, 1, 1};         // 15, 30, 31
constexpr int32_t GRENZEN_S2[7] = {8388607, 1, 1, 1677721, 8388607, 1, 1};            // kinoTAR S2, 22
constexpr int32_t GRENZEN_32[7] = {10000, 1, 1, 2000, 100, 1, 1};
constexpr int32_t GRENZEN_34[7] = {4000, 80, 1, 800, 8388607, 1, 1};

}  // namespace

// The LinMot modules' limits (E1100 type 11 and type 16, B1100 type 23).
const int32_t LinMotE1100_Grenzen[7] = {134217727, 100, 100, 26843545, 8388607, 1, 1};
const int32_t LinMotB1100_Grenzen[7] = {134217727, 100, 100, 26843545, 8388607, 1, 1};

// The working record of type 32. It starts with the same numbers as GRENZEN_32, and Grenzen and
// the family-limit look-up read it instead of the constant record.
std::atomic<int32_t> AntriebsFamilienGrenzenKopie32[7] = {10000, 1, 1, 2000, 100, 1, 1};

// Returns nullptr for every type not listed; callers treat nullptr as "no family". The E1100 and
// B1100 records hold the same numbers but are separate arrays.
const int32_t* AntriebsFamilienGrenzen(int32_t typ) {
    if (typ == 11 || typ == 16) return LinMotE1100_Grenzen;
    if (typ == 23) return LinMotB1100_Grenzen;
    if (typ == 12) return GRENZEN_12;
    if (typ == 15 || typ == 30 || typ == 31) return GRENZEN_VIRTUELL;
    if (typ == 22 || IstKinoTarS2Typ(typ)) return GRENZEN_S2;
    if (typ == 32) return GRENZEN_32;
    if (typ == 34) return GRENZEN_34;
    return nullptr;
}

// Copies GRENZEN_32 back into the working record, replacing any values written there since.
void AntriebsFamilienGrenzenInitialisieren() {
    for (int i = 0; i < 7; ++i) AntriebsFamilienGrenzenKopie32[i] = GRENZEN_32[i];
}

// Returns 0 both when the type has no family and when the word lies outside 0..6. Only the
// optional hatFamilie flag tells the first case apart.
int32_t AntriebsFamilienGrenzWort(int32_t typ, int wort, bool* hatFamilie) {
    const int32_t* satz = AntriebsFamilienGrenzen(typ);
    if (hatFamilie != nullptr) *hatFamilie = satz != nullptr;
    if (satz == nullptr || wort < 0 || wort >= 7) return 0;
    return satz[wort];
}

// ---- table look-ups --------------------------------------------------------------------------

namespace {

// Types without a case and not of the kinoTAR S2 kind give -1, which makes callers use the general
// tables.
int TabellenIndex(int32_t typ) {
    switch (typ) {
        case 11: return 0;
        case 12: return 1;
        case 15: case 30: return 2;
        case 16: return 3;
        case 22: return 5;
        case 23: return 6;
        case 31: return 7;
        case 32: return 8;
        case 34: return 9;
        default: return IstKinoTarS2Typ(typ) ? 4 : -1;
    }
}

bool IndexGueltig(int index) { return index >= 0 && index < ANZAHL_AP_PARAMETER; }
bool AchseGueltig(int achse) { return achse >= 0 && achse < ANZAHL_ACHSEN; }

// Does no range check on the axis; each caller in this file checks the axis or the parameter
// number first.
int32_t KonfigurierterTyp(int achse) {
    return static_cast<int32_t>(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse]));
}

// Reads the stored value of parameter index `index` (0-based) of the axis's parameter block,
// without checking the index.
float Parameter(int achse, int index) { return Lade(HoleAntriebsParameterBlock(achse)->fP[index]); }

// A usable divisor: finite and above 0.
bool Teiler(float wert) { return std::isfinite(wert) && wert > 0.0f; }

}  // namespace

// Never returns nullptr: an unmapped type gets the general table.
const tAchsParameterZeile* AchsParameterVorgaben(int32_t typ) {
    const int t = TabellenIndex(typ);
    return AchsParameterDefaultTabelle[static_cast<size_t>(t < 0 ? AP_TABELLE_ALLGEMEIN : t)].data();
}

// Same mapping as AchsParameterVorgaben, but unmapped types get the general limits table with its
// narrower ranges.
const tAchsParameterZeile* AchsParameterGrenzen(int32_t typ) {
    const int t = TabellenIndex(typ);
    return AchsParameterDefaultTabelle[static_cast<size_t>(t < 0 ? AP_TABELLE_ALLGEMEINE_GRENZEN : t)].data();
}

// An out-of-range index or a type outside 0..34 counts as not checked.
bool AchsParameterGeprueft(int32_t typ, int index) {
    if (!IndexGueltig(index) || typ < 0 || typ > 34) return false;
    return ParameterGueltigTabelle[static_cast<size_t>(index)][static_cast<size_t>(typ)] != 0;
}

// Accepts 0..ANZAHL_EA_WORTE*16 inclusive. A NaN fails both comparisons and is rejected.
bool EaNummerGueltig(float wert) { return wert >= 0.0f && wert <= static_cast<float>(ANZAHL_EA_WORTE * 16); }

// ---- default set ---------------------------------------------------------------------------------

namespace {

// Shows the axis 1-based, so axis 0 gets the suffix "1". The copy stops at 33 characters, so the
// zero-filled last byte always terminates the string.
void NameSetzen(char (&ziel)[34], const char* anfang, int achse) {
    const std::string text = std::string(anfang) + std::to_string(achse + 1);
    std::memset(ziel, 0, sizeof ziel);
    std::memcpy(ziel, text.data(), std::min(text.size(), sizeof ziel - 1));
}

}  // namespace

// An invalid axis leaves everything unchanged. Every parameter takes its default from the table of
// the axis's configured drive type; after that, type 34 overrides parameters 59 and 60.
void AchsParameterSatz(int achse) {
    if (!AchseGueltig(achse)) return;
    const int32_t typ = KonfigurierterTyp(achse);
    const tAchsParameterZeile* tabelle = AchsParameterVorgaben(typ);
    AntriebsParameterBlock* satz = HoleAntriebsParameterBlock(achse);
    for (int i = 0; i < ANZAHL_AP_PARAMETER; ++i) Speichere(satz->fP[i], tabelle[i].fDefault);
    if (typ == 34) {
        // OFF and ON inputs: the fifth digital input of the axis's own drive.
        const float eingang = static_cast<float>(4101 + 64 * achse);
        Speichere(satz->fP[59], eingang);
        Speichere(satz->fP[60], eingang);
    }
    NameSetzen(Konfiguration.ParametersatzNamen[achse], "Name Parametersatz Achse ", achse);
    NameSetzen(Konfiguration.AntriebsNamen[achse], "Name Antrieb Achse ", achse);
}

// Copies the table's minimum, default and maximum into the retained arrays. AllgParameterZugriff
// later checks writes against these stored limits.
void SetzeAllgParameterDefault() {
    for (int i = 0; i < ANZAHL_ALLG_PARAMETER; ++i) {
        const tAllgParameterZeile& z = AllgParameterTabelle[static_cast<size_t>(i)];
        Speichere(AllgParameterMin[i], z.lMinimum);
        Speichere(AllgParameter[i], z.lDefault);
        Speichere(AllgParameterMax[i], z.lMaximum);
    }
}

// ---- limits ----------------------------------------------------------------------------------

namespace {

struct tGrenzen {
    float fMin;
    float fMax;
};

// The status output and control input numbers (53-55, 57-60) of a type that
// checks them end at the last bit of the 8192-bit images.
bool HatEaHoechstwert(int index) { return (index >= 53 && index <= 55) || (index >= 57 && index <= 60); }

// Unchecked parameters other than index 4 report -GROSS..GROSS. The speed, start-stop and ramp
// ranges come from the family words divided by parameter 6 (s) or 25 (r). When there is no family
// or the divisor is unusable, the limits table row is used unchanged.
tGrenzen Grenzen(int achse, int index) {
    const int32_t typ = KonfigurierterTyp(achse);
    const tAchsParameterZeile& zeile = AchsParameterGrenzen(typ)[index];
    const tGrenzen tabelle{zeile.fMinimum, zeile.fMaximum};

    const bool geprueft = AchsParameterGeprueft(typ, index);
    // The start-stop speed has no check of its own, but its range is always
    // reported from the family's highest start-stop speed.
    if (!geprueft && index != 4) return {-GROSS, GROSS};

    const AchsData& a = atA[achse];
    const int32_t* g = AntriebsFamilienGrenzen(typ);
    // A vennaFLUX axis is limited by what its drive reported (the working
    // copy its module fills), every other family by its constant record.
    auto wort = [typ](int w) {
        return static_cast<float>(typ == 32 ? AntriebsFamilienGrenzenKopie32[w].load()
                                            : AntriebsFamilienGrenzWort(typ, w));
    };
    const float s = Parameter(achse, 6);
    const float r = Parameter(achse, 25);

    if (index >= 0 && index <= 3) {
        if (typ == 34) {
            if (!Teiler(s)) return tabelle;
            // For example, 3000 revolutions per minute with r = 400 and s = 400 gives 3000 × 400 /
            // 24000 = 50. The minimum is then 20 %, which is 10.
            const float maximum = static_cast<float>(a.DrehzahlProMinuteLinkslaufMax.load()) * r / (s * 60.0f);
            return {0.2f * maximum, maximum};
        }
        if (g == nullptr || !Teiler(s)) return tabelle;
        // For example, type 12 with s = 4.096 gives 70 / 4.096 ≈ 17.09 up to 8388607 / 4.096 ≈
        // 2048000.
        return {wort(1) / s, wort(0) / s};
    }
    if (index == 4) {
        if (g == nullptr || !Teiler(r)) return tabelle;
        // For example, type 12 with r = 4096 gives 0 up to 1677721 / 4096 ≈ 409.6.
        return {0.0f, wort(3) / r};
    }
    if (index == 5 || index == 65) {
        if (g == nullptr || !Teiler(s)) return tabelle;
        // For example, type 12 with s = 4.096 gives 1 × 1000 / 4.096 ≈ 244.1 up to 8388607 × 1000
        // / 4.096 ≈ 2.05e9.
        return {wort(5) * 1000.0f / s, wort(4) * 1000.0f / s};
    }
    if ((index == 7 || index == 8) && typ == 34) {
        const float skalierung = a.fSkalierung.load();
        if (!Teiler(skalierung)) return tabelle;
        // The drive's travel range in increments is converted to user units. For example,
        // -100000..100000 with a scale of 100 gives -1000..1000.
        return {static_cast<float>(a.lKvlVerfahrBereichMin.load()) / skalierung,
                static_cast<float>(a.lKvlVerfahrBereichMax.load()) / skalierung};
    }
    // Keeps the table minimum but sets the maximum to the last bit number of the images.
    if (HatEaHoechstwert(index)) return {tabelle.fMin, static_cast<float>(ANZAHL_EA_WORTE * 16)};
    return tabelle;
}

}  // namespace

// An invalid axis or index reports 0 rather than a range.
float AchsParameterMax(int achse, int index) {
    if (!AchseGueltig(achse) || !IndexGueltig(index)) return 0.0f;
    return Grenzen(achse, index).fMax;
}

// An invalid axis or index reports 0.
float AchsParameterMin(int achse, int index) {
    if (!AchseGueltig(achse) || !IndexGueltig(index)) return 0.0f;
    return Grenzen(achse, index).fMin;
}

int32_t AchsMaxGeschwindigkeit(int achse) {
    if (!AchseGueltig(achse)) return 0;
    const AchsData& a = atA[achse];
    const int32_t typ = KonfigurierterTyp(achse);
    // Types 11 and 23 return the constant directly. Type 16 reaches the same value through family
    // word 0.
    if (typ == 11 || typ == 23) return 134217727;
    if (typ == 34) {
        if (a.bParameterUebernommen.load() == 0) return AntriebsFamilienGrenzWort(34, 0);
        // Once parameters are applied, the value is revolutions per minute × increments per
        // revolution / 60, computed in 64 bits and saturated. For example, 3000 × 4096 / 60 =
        // 204800.
        return SaettigeInt64ZuInt32(static_cast<int64_t>(a.DrehzahlProMinuteLinkslaufMax.load()) *
                                    a.lInkrementeProUmdrehung.load() / 60);
    }
    // A type without a family gives 0.
    if (AntriebsFamilienGrenzen(typ) == nullptr) return 0;
    return AntriebsFamilienGrenzWort(typ, 0);
}

int32_t AchsMinGeschwindigkeit(int achse) {
    if (!AchseGueltig(achse)) return 0;
    const AchsData& a = atA[achse];
    const int32_t typ = KonfigurierterTyp(achse);
    if (typ == 11 || typ == 23) return 1;
    if (typ == 34) {
        if (a.bParameterUebernommen.load() == 0) return AntriebsFamilienGrenzWort(34, 1);
        // 20 % of the maximum: 204800 gives 40960.
        return SaettigeZuInt32(0.2 * static_cast<double>(AchsMaxGeschwindigkeit(achse)));
    }
    if (AntriebsFamilienGrenzen(typ) == nullptr) return 0;
    return AntriebsFamilienGrenzWort(typ, 1);
}

// ---- PC tool operations ---------------------------------------------------------------------

int32_t AchsParameterZugriff(bool schreiben, uint32_t achse, uint32_t parameter, float wert, float* antwort) {
    // Axis and parameter numbers are 1-based and checked in this order, so a wrong axis is
    // reported even when the number is also wrong.
    if (achse < 1 || achse > static_cast<uint32_t>(ANZAHL_ACHSEN)) return PARAMETER_ACHSE_FALSCH;
    if (parameter < 1 || parameter > static_cast<uint32_t>(ANZAHL_AP_PARAMETER)) return PARAMETER_NUMMER_FALSCH;
    const int a = static_cast<int>(achse) - 1;
    const int index = static_cast<int>(parameter) - 1;
    AntriebsParameterBlock* satz = HoleAntriebsParameterBlock(a);

    if (schreiben) {
        const int32_t typ = KonfigurierterTyp(a);
        const bool geprueft = AchsParameterGeprueft(typ, index);
        // An input or output number that the type does not check is stored as
        // it is too: parameter application refuses a set whose numbers lie
        // outside the images.
        if (geprueft) {
            const tGrenzen g = Grenzen(a, index);
            // Bounds are inclusive. A NaN fails both comparisons, so the negated test rejects it.
            if (!(g.fMin <= wert && wert <= g.fMax)) return PARAMETER_WERT_FALSCH;
        }
        Speichere(satz->fP[index], wert);
        // Only a checked parameter marks the axis changed, while every write requests saving the
        // configuration.
        if (geprueft) atA[a].bKVLParameterGeaendert = 1;
        KonfigurationSpeichernAnfordern();
    } else if (index == 72) {
        // Reading parameter 73 first refreshes the stored value from the axis's absolute-encoder
        // flag, so the reply follows the drive state.
        Speichere(satz->fP[72], atA[a].bAbsolutGeber.load() != 0 ? 1.0f : 0.0f);
    }
    // After a write, this returns the stored value, which is the accepted one.
    if (antwort != nullptr) *antwort = Lade(satz->fP[index]);
    return PARAMETER_OK;
}

namespace {

int32_t AchsGrenzeLesen(bool schreiben, uint32_t achse, uint32_t parameter, float* antwort, bool maximum) {
    if (achse < 1 || achse > static_cast<uint32_t>(ANZAHL_ACHSEN)) return PARAMETER_ACHSE_FALSCH;
    if (parameter < 1 || parameter > static_cast<uint32_t>(ANZAHL_AP_PARAMETER)) return PARAMETER_NUMMER_FALSCH;
    // Limits are read-only, but the axis and number checks come first, so a write with a bad
    // number reports the number error.
    if (schreiben) return PARAMETER_NUR_LESEN;
    const int a = static_cast<int>(achse) - 1;
    const int index = static_cast<int>(parameter) - 1;
    if (antwort != nullptr) *antwort = maximum ? AchsParameterMax(a, index) : AchsParameterMin(a, index);
    return PARAMETER_OK;
}

int32_t AllgGrenzeLesen(bool schreiben, uint32_t parameter, int32_t* antwort, bool maximum) {
    if (parameter < 1 || parameter > static_cast<uint32_t>(ANZAHL_ALLG_PARAMETER)) return ALLG_PARAMETER_NUMMER_FALSCH;
    if (schreiben) return PARAMETER_NUR_LESEN;
    const int index = static_cast<int>(parameter) - 1;
    if (antwort != nullptr) *antwort = Lade(maximum ? AllgParameterMax[index] : AllgParameterMin[index]);
    return PARAMETER_OK;
}

// General parameters that hold an input, output, marker-word or register
// number: besides the stored limits their value must fit the table's range,
// so a configuration file with other limits cannot make them index outside
// the images.
bool IstAllgIndexParameter(int index) {
    return (index >= 2 && index <= 6) || index == 14 || index == 15 || (index >= 22 && index <= 27) ||
           index == 29 || (index >= 38 && index <= 41) || (index >= 43 && index <= 46);
}

}  // namespace

int32_t AchsParameterMaxZugriff(bool schreiben, uint32_t achse, uint32_t parameter, float* antwort) {
    return AchsGrenzeLesen(schreiben, achse, parameter, antwort, true);
}

int32_t AchsParameterMinZugriff(bool schreiben, uint32_t achse, uint32_t parameter, float* antwort) {
    return AchsGrenzeLesen(schreiben, achse, parameter, antwort, false);
}

int32_t AllgParameterZugriff(bool schreiben, uint32_t parameter, int32_t wert, int32_t* antwort) {
    if (parameter < 1 || parameter > static_cast<uint32_t>(ANZAHL_ALLG_PARAMETER)) return ALLG_PARAMETER_NUMMER_FALSCH;
    const int index = static_cast<int>(parameter) - 1;
    if (schreiben) {
        // The stored limits are checked first. For example, with a stored maximum of 9000, 8500
        // passes here but fails the table check below for an index parameter, whose table maximum
        // is 8192.
        if (wert < Lade(AllgParameterMin[index]) || wert > Lade(AllgParameterMax[index])) return PARAMETER_WERT_FALSCH;
        const tAllgParameterZeile& z = AllgParameterTabelle[static_cast<size_t>(index)];
        if (IstAllgIndexParameter(index) && (wert < z.lMinimum || wert > z.lMaximum)) return PARAMETER_WERT_FALSCH;
        switch (index) {
            // These writes pass the checks and request saving, but the value is not stored, so the
            // reply returns the unchanged one.
            case 1: case 14: case 15: case 16:
                break;  // kept by the controller itself
            case 20: case 21:
                // Stored only while the current value is 0, so the first non-zero value sticks and
                // later writes leave it.
                if (Lade(AllgParameter[index]) == 0) Speichere(AllgParameter[index], wert);
                break;
            default:
                Speichere(AllgParameter[index], wert);
                break;
        }
        KonfigurationSpeichernAnfordern();
    }
    // The reply is the stored value, which after a refused case 1/14/15/16 write still differs
    // from `wert`.
    if (antwort != nullptr) *antwort = Lade(AllgParameter[index]);
    return PARAMETER_OK;
}

int32_t AllgParameterMaxZugriff(bool schreiben, uint32_t parameter, int32_t* antwort) {
    return AllgGrenzeLesen(schreiben, parameter, antwort, true);
}

int32_t AllgParameterMinZugriff(bool schreiben, uint32_t parameter, int32_t* antwort) {
    return AllgGrenzeLesen(schreiben, parameter, antwort, false);
}

// ---- reset of all retained data --------------------------------------------------------------------

namespace {

// Zeroes every character of the name and the type.
void SlotLeeren(tProgrammNamensSlot& slot) {
    for (char& c : slot.acName) Speichere(c, 0);
    for (char& c : slot.acTyp) Speichere(c, 0);
}

// Each column kind is optional; a null pointer skips it. Cells per kind are rows × columns of that
// kind, and text cells are cleared character by character.
void DatenTabellenLoeschen() {
    for (int t = 0; t < ANZAHL_DATENTABELLEN; ++t) {
        const tDatenTabelle& d = DatenTabellen[t];
        const uint32_t zeilen = d.lZeilen;
        if (d.pInt != nullptr)
            for (uint32_t i = 0; i < zeilen * d.lSpaltenInt; ++i) Speichere(d.pInt[i], 0);
        if (d.pFloat != nullptr)
            for (uint32_t i = 0; i < zeilen * d.lSpaltenFloat; ++i) Speichere(d.pFloat[i], 0.0f);
        if (d.pByte != nullptr)
            for (uint32_t i = 0; i < zeilen * d.lSpaltenByte; ++i) Speichere(d.pByte[i], 0);
        if (d.pText82 != nullptr)
            for (uint32_t i = 0; i < zeilen * d.lSpaltenText82; ++i)
                for (char& c : d.pText82[i]) Speichere(c, 0);
        if (d.pText22 != nullptr)
            for (uint32_t i = 0; i < zeilen * d.lSpaltenText22; ++i)
                for (char& c : d.pText22[i]) Speichere(c, 0);
    }
}

}  // namespace

// The argument is not used. The steps below clear the retained data and store defaults in the
// numbered order.
void SetzeStandardDaten(uint8_t) {
    // 1.-3.: program directory, general parameters, input image.
    Loeschen(programmVerzeichnisLoeschung);
    SetzeAllgParameterDefault();
    EingaengeLoeschen();
    // 4.: the default set of every axis for its configured drive type.
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) AchsParameterSatz(a);
    // 5.: outputs off, every output group marked changed so that the modules
    // receive the zeros.
    for (auto& w : Ausgaenge) w = 0;
    // The 1-based numbers run up to ANZAHL_EA_WORTE*16, the same upper bound that EaNummerGueltig
    // accepts.
    for (uint32_t n = 1; n <= ANZAHL_EA_WORTE * 16u; ++n) AusgangSetzenAscii(n, '0');
    // 6.: markers and registers.
    if (Merker != nullptr)
        for (int i = 0; i < ANZAHL_MERKER_WORTE; ++i) Speichere(Merker[i], 0);
    // An area whose pointer is null is skipped; the same holds for the N-registers and the string
    // variables.
    if (RRegister != nullptr)
        for (int i = 0; i < ANZAHL_R_REGISTER; ++i) Speichere(RRegister[i], 0.0f);
    if (NRegister != nullptr)
        for (int i = 0; i < ANZAHL_N_REGISTER; ++i) Speichere(NRegister[i], 0);
    // 7.: the string variables and the own string of every sequence slot.
    if (StringVariablen != nullptr)
        for (int i = 0; i < ANZAHL_STRINGVARIABLEN; ++i)
            for (char& c : StringVariablen[i]) Speichere(c, 0);
    // Runs only if a reset was registered; otherwise the sequence strings keep their content.
    Loeschen(ablaufStringLoeschung);
    // 8.: program names, the parameter-file name and the free text slots.
    for (int i = 0; i < 7; ++i) SlotLeeren(ProgrammNamen[i]);
    // sizeof counts the terminating zero, so the loop copies 12 characters plus the zero byte.
    constexpr char PARAMETERDATEI[] = "STANDARD.PAR";
    for (size_t i = 0; i < sizeof PARAMETERDATEI; ++i) Speichere(ProgrammNamen[PN_PARAMETERDATEI].acName[i], PARAMETERDATEI[i]);
    // Empties the configuration's PC program-name slots in the same way as the seven program
    // names.
    for (auto& slot : Konfiguration.PcProgrammNamen) SlotLeeren(slot);
    // 9.: every cell of the four DATA tables.
    DatenTabellenLoeschen();
}
