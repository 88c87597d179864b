// The lexical primitives and operand readers: accepted texts, limits, prefixes,
// overflow, the error code and the column on which each failure leaves the cursor.
#include <climits>
#include <functional>

#include "checker_fixture.h"

namespace {

// Adds nothing to CheckerTest. Cursor, Spalte and EndeSpalte, called on the fixture below, place a
// text under the scan and report where the readers left off.
class Leser : public CheckerTest {};

// One row of a reader table: the text put under the cursor, the reader to run on it, and the
// result, error code and cursor column expected afterwards.
struct tLeserFall {
    const char* text;
    // A std::function, so plain readers such as PruefeTrennzeichen and lambdas that bind arguments
    // or out-pointers fit in the same table.
    std::function<int32_t()> leser;
    int32_t ergebnis;  // the reader's result
    int32_t fehler;    // lKompilerFehler afterwards
    long spalte;       // column of the cursor afterwards
};

// Runs each row in order on the shared globals. It clears nothing between rows. A row expecting
// error 0 follows rows that set 21 or 31, so Cursor or the reader must leave lKompilerFehler at 0.
void PruefeFaelle(Leser& t, const std::vector<tLeserFall>& faelle) {
    for (const auto& f : faelle) {
        t.Cursor(f.text);
        const int32_t ergebnis = f.leser();
        // The text is printed in quotes, so a failing row whose text is empty or begins with a
        // blank or TAB can still be told apart.
        EXPECT_EQ(ergebnis, f.ergebnis) << '"' << f.text << '"';
        EXPECT_EQ(lKompilerFehler, f.fehler) << '"' << f.text << '"';
        EXPECT_EQ(t.Spalte(), f.spalte) << '"' << f.text << '"';
    }
}

// In the table, "<>" moves the cursor two columns but "<=" only one. "!5" and "  X" fail with
// error 0. ErkenneZeitFeld reports "MINUTE" as error 3 only when its argument is 1, and it refuses
// "min" in lower case.
TEST_F(Leser, Elementar) {
    // Room for 20 characters and the terminator. The rows show PruefeName stopping after 20
    // characters, with "ABCDEFGHIJKLMNOPQRSTU" ending at column 20.
    char name[21];
    // Empty text and ";" pass the separator check without moving, while a blank or TAB is
    // consumed. A name may begin with a digit ("7UP)" stops at 3) but not with "_" or a blank.
    // "AB.C" fails with the cursor left at the ".", column 2.
    PruefeFaelle(*this, {
        // separator
        {"", PruefeTrennzeichen, 1, 0, 0},
        {";x", PruefeTrennzeichen, 1, 0, 0},
        {" X", PruefeTrennzeichen, 1, 0, 1},
        {"\tX", PruefeTrennzeichen, 1, 0, 1},
        {"X", PruefeTrennzeichen, 0, 31, 0},
        // names
        {"A-1_b", [&] { return PruefeName(name); }, 1, 0, 5},
        {"ABCDEFGHIJKLMNOPQRST", [&] { return PruefeName(name); }, 1, 0, 20},
        {"ABCDEFGHIJKLMNOPQRSTU", [&] { return PruefeName(name); }, 1, 0, 20},
        {"7UP)", [&] { return PruefeName(name); }, 1, 0, 3},
        {"LOOP:X", [&] { return PruefeName(name); }, 1, 0, 4},
        {"_ABC", [&] { return PruefeName(name); }, 0, 30, 0},
        {"", [&] { return PruefeName(name); }, 0, 30, 0},
        {" ABC", [&] { return PruefeName(name); }, 0, 30, 0},
        {"AB.C", [&] { return PruefeName(name); }, 0, 30, 2},
        // assignment, comparison, time fields and separators
        {":=5", PruefeZuweisung, 1, 0, 2},
        {":5", PruefeZuweisung, 0, 25, 1},
        {"=5", PruefeZuweisung, 0, 25, 0},
        {"<>5", PruefeVergleichsOperator, 1, 0, 2},
        {"<=5", PruefeVergleichsOperator, 1, 0, 1},
        {">5", PruefeVergleichsOperator, 1, 0, 1},
        {"!5", PruefeVergleichsOperator, 0, 0, 0},
        {"MIN.", [] { return ErkenneZeitFeld(1); }, ZEIT_MIN, 0, 3},
        {"YEAR", [] { return ErkenneZeitFeld(1); }, ZEIT_YEAR, 0, 4},
        {"W:", [] { return ErkenneZeitFeld(1); }, ZEIT_W, 0, 1},
        {"MINUTE", [] { return ErkenneZeitFeld(1); }, 0, 3, 0},
        {"MINUTE", [] { return ErkenneZeitFeld(0); }, 0, 0, 0},
        {"min", [] { return ErkenneZeitFeld(1); }, 0, 3, 0},
        {".", PruefeZeitTrenner, 1, 0, 1},
        {"_", PruefeZeitTrenner, 1, 0, 1},
        {"/", PruefeZeitTrenner, 0, 2, 0},
        {" , 5", PruefeKommaTrenner, 1, 0, 3},
        {",", PruefeKommaTrenner, 0, 31, 0},
        {"  ,", PruefeKommaTrenner, 0, 9, 1},
        {" ,5", PruefeKommaTrenner, 0, 31, 2},
        {"  \t; x", RestZeileLeer, 1, 0, 3},
        {"  X", RestZeileLeer, 0, 0, 2},
    });
    // After a name the cursor stops at the blank, and the next line expects pcBefehlsEnde to equal
    // pcKompilerQuelle there.
    Cursor("A-1_b X");
    ASSERT_EQ(PruefeName(name), 1);
    EXPECT_STREQ(name, "A-1_b");
    EXPECT_EQ(pcBefehlsEnde, pcKompilerQuelle);
    // A name of 21 characters leaves its last one to the separator check.
    Cursor("ABCDEFGHIJKLMNOPQRSTU");
    // The 21st character "U" is not copied and stays under the cursor, so the separator check that
    // follows fails with error 31.
    ASSERT_EQ(PruefeName(name), 1);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(PruefeTrennzeichen(), 0);
    EXPECT_EQ(lKompilerFehler, 31);
}

// VergleicheText only compares and leaves the cursor at column 0. UeberspringeText moves past the
// word, and only on a match. "LINES" fails against "LINE.N5" because "." differs from "S".
TEST_F(Leser, TextVergleich) {
    Cursor("LINE.N5");
    EXPECT_EQ(VergleicheText("LINE"), 1);
    EXPECT_EQ(Spalte(), 0);
    EXPECT_EQ(VergleicheText("LINES"), 0);
    EXPECT_EQ(UeberspringeText("LINX"), 0);
    EXPECT_EQ(Spalte(), 0);
    EXPECT_EQ(UeberspringeText("LINE"), 1);
    EXPECT_EQ(Spalte(), 4);
    // The comparison stops at the end of the scan.
    const char text[] = "LINE";
    // Setting pcZeilenEnde to text + 3 leaves only "LIN" inside the scan, so "LINE" cannot match,
    // though the array holds it.
    pcKompilerQuelle = text;
    pcZeilenEnde = text + 3;
    EXPECT_EQ(VergleicheText("LINE"), 0);

    // KopiereWort is given at most 7 here and writes a terminator, so 8 bytes suffice.
    char wort[8];
    Cursor("ABCDEFGHIJ");
    // It returns the count copied and moves the cursor by that count, cutting "ABCDEFGHIJ" at 5.
    EXPECT_EQ(KopiereWort(wort, 5), 5);
    EXPECT_STREQ(wort, "ABCDE");
    EXPECT_EQ(Spalte(), 5);
    Cursor("AB;CD");
    // The copy stops at ";" with 2 characters, though 7 were allowed.
    EXPECT_EQ(KopiereWort(wort, 7), 2);
    EXPECT_STREQ(wort, "AB");
}

// In the Ganzzahlen table, the forms "676", "16#2A4" (2*256 + 10*16 + 4) and "2#1010100100" (512 +
// 128 + 32 + 4) all read 676, the inclusive upper bound. Failing rows leave the cursor at column
// 0.
TEST_F(Leser, Ganzzahlen) {
    int32_t wert = 0;
    // The inner lambda copies min and max, because the outer lambda's parameters end when it
    // returns. Only wert is shared by reference.
    auto bereich = [&](int32_t min, int32_t max) { return [&wert, min, max] { return PruefeGanzzahlBereich(min, max, &wert); }; };
    // Error 19 covers no digits ("X", "16#", "2#2", lower-case hex). Error 21 covers out of range
    // and overflow: "4294967297" would wrap to 1, inside the range, yet it is refused.
    // "16#FFFFFFFF" passes as a bit pattern, while "16#100000000" does not.
    PruefeFaelle(*this, {
        {"676", bereich(0, 676), 1, 0, 3},
        {"16#2A4", bereich(0, 676), 1, 0, 6},
        {"2#1010100100", bereich(0, 676), 1, 0, 12},
        {"677", bereich(0, 676), 0, 21, 0},
        {"16#2A5", bereich(0, 676), 0, 21, 0},
        {"X", bereich(0, 676), 0, 19, 0},
        {"16#", bereich(0, 676), 0, 19, 0},
        {"16#G", bereich(0, 676), 0, 19, 0},
        {"2#", bereich(0, 676), 0, 19, 0},
        {"2#2", bereich(0, 676), 0, 19, 0},
        {"-5", bereich(-5, 5), 1, 0, 2},
        {"+5", bereich(-5, 5), 1, 0, 2},
        {"-6", bereich(-5, 5), 0, 21, 0},
        {"+", bereich(0, 5), 1, 0, 1},  // a lone sign reads as 0
        // 32-bit limits; beyond them the literal is refused, never wrapped
        {"2147483647", bereich(INT_MIN, INT_MAX), 1, 0, 10},
        {"-2147483648", bereich(INT_MIN, INT_MAX), 1, 0, 11},
        {"2147483648", bereich(INT_MIN, INT_MAX), 0, 21, 0},
        {"-2147483649", bereich(INT_MIN, INT_MAX), 0, 21, 0},
        {"4294967297", bereich(INT_MIN, INT_MAX), 0, 21, 0},
        {"99999999999999999999999", bereich(INT_MIN, INT_MAX), 0, 21, 0},
        {"16#7FFFFFFF", bereich(INT_MIN, INT_MAX), 1, 0, 11},
        {"16#FFFFFFFF", bereich(INT_MIN, INT_MAX), 1, 0, 11},
        {"16#100000000", bereich(INT_MIN, INT_MAX), 0, 21, 0},
        {"16#ffff", bereich(INT_MIN, INT_MAX), 0, 19, 0},
    });
    // Eight hex F's fill all 32 bits, which gives -1 in an int32_t.
    Cursor("16#FFFFFFFF");
    ASSERT_EQ(PruefeGanzzahlBereich(INT_MIN, INT_MAX, &wert), 1);
    EXPECT_EQ(wert, -1);
    // 32 binary digits fill the value; a 33rd is left unread.
    Cursor("2#" + std::string(33, '1'));
    ASSERT_EQ(LeseZahlLiteral(&wert), 1);
    EXPECT_EQ(wert, -1);
    EXPECT_EQ(EndeSpalte(), 34);
    EXPECT_EQ(Spalte(), 0);
    // A 1 followed by 31 zeros sets only the sign bit, which gives INT_MIN.
    Cursor("2#10000000000000000000000000000000");
    ASSERT_EQ(LeseZahlLiteral(&wert), 1);
    EXPECT_EQ(wert, INT_MIN);
    // At most 20 characters of a decimal literal are read.
    Cursor("-0000000000000000012345");
    ASSERT_EQ(LeseZahlLiteral(&wert), 1);
    EXPECT_EQ(EndeSpalte(), 20);
    EXPECT_EQ(wert, -12);
    // The value is stored even when it lies outside the range.
    Cursor("677");
    EXPECT_EQ(PruefeGanzzahlBereich(0, 676, &wert), 0);
    EXPECT_EQ(wert, 677);

    // LeseGanzzahl: up to 9 digits, no sign, the cursor stays.
    Cursor("1234567890");
    EXPECT_EQ(LeseGanzzahl(), 123456789);
    EXPECT_EQ(EndeSpalte(), 9);
    EXPECT_EQ(Spalte(), 0);
    Cursor("-5");
    EXPECT_EQ(LeseGanzzahl(), 0);
    EXPECT_EQ(EndeSpalte(), 0);

    // LeseHexzahl: up to 9 digits 0-9, A-F; 2^31 and more is error 21.
    const struct {
        const char* text;
        int32_t wert;
        int32_t fehler;
        long ende;
    } hex[] = {{"7FFFFFFF", 0x7FFFFFFF, 0, 8}, {"6041.", 0x6041, 0, 4},     {"80000000", 0, 21, 8},
               {"FFFFFFFFF", 0, 21, 9},        {"1234567890", 0, 21, 9},  {"abc", 0, 0, 0},
               {"0FFFG", 0xFFF, 0, 4}};
    for (const auto& h : hex) {
        Cursor(h.text);
        EXPECT_EQ(LeseHexzahl(), h.wert) << h.text;
        EXPECT_EQ(lKompilerFehler, h.fehler) << h.text;
        EXPECT_EQ(EndeSpalte(), h.ende) << h.text;
    }
}

// In the rows the first character is stepped over. "A12" passes at column 3, and "A17" fails with
// 21, leaving the cursor behind the "A" at column 1. The Punkt readers require the "." and give
// error 23 at column 0 without it.
TEST_F(Leser, DezimalUndHex) {
    int32_t wert = -1;
    PruefeFaelle(*this, {
        {"A12", [&] { return PruefeDezimalBereich(1, 1, 16, &wert); }, 1, 0, 3},
        {"A17", [&] { return PruefeDezimalBereich(1, 1, 16, &wert); }, 0, 21, 1},
        {"A", [] { return PruefeDezimalBereich(1, 0, 16); }, 1, 0, 1},  // no digit reads as 0
        {"A", [] { return PruefeDezimalNachZeichen(1, 16); }, 0, 21, 1},
        {".7", [] { return PruefePunktDezimal(1, 7); }, 1, 0, 2},
        {".8", [] { return PruefePunktDezimal(1, 7); }, 0, 21, 1},
        {"7", [] { return PruefePunktDezimal(1, 7); }, 0, 23, 0},
        {".6041", [] { return PruefePunktHexzahl(0x1000, 0x7FFF); }, 1, 0, 5},
        {".0FFF", [] { return PruefePunktHexzahl(0x1000, 0x7FFF); }, 0, 21, 1},
        {".8000", [] { return PruefePunktHexzahl(0x1000, 0x7FFF); }, 0, 21, 1},
        {"6041", [] { return PruefePunktHexzahl(0x1000, 0x7FFF); }, 0, 23, 0},
    });
    // The digits behind the "." are returned through the out-pointer, here 12.
    Cursor(".12");
    ASSERT_EQ(PruefePunktDezimalWert(0, 20, &wert), 1);
    EXPECT_EQ(wert, 12);
}

// "5.", ".5" and a lone "+" pass, and "-0.25 " stops before the blank. Error 20 covers "." and
// "-." alone and a second point. The bound 10000000 is accepted, while 0.0004 and 8000000.5 lie
// outside and are error 21.
TEST_F(Leser, ReelleZahlen) {
    float wert = 0;
    auto lesen = [&] { return LeseReelleZahl(&wert); };
    PruefeFaelle(*this, {
        {"1.5", lesen, 1, 0, 3},
        {"-0.25 ", lesen, 1, 0, 5},
        {".5", lesen, 1, 0, 2},
        {"5.", lesen, 1, 0, 2},
        {"+", lesen, 1, 0, 1},
        {".", lesen, 0, 20, 0},
        {"-.", lesen, 0, 20, 0},
        {"1.2.3", lesen, 0, 20, 0},
        {"X", lesen, 0, 20, 0},
        {"0.0004", [] { return PruefeReelleZahlBereich(0.0005f, 10000000.0f); }, 0, 21, 0},
        {"10000000", [] { return PruefeReelleZahlBereich(0.0005f, 10000000.0f); }, 1, 0, 8},
        {"8000000.5", [] { return PruefeReelleZahlBereich(-8000000.0f, 8000000.0f); }, 0, 21, 0},
        {"-8000000", [] { return PruefeReelleZahlBereich(-8000000.0f, 8000000.0f); }, 1, 0, 8},
    });
    Cursor("-0.25");
    ASSERT_EQ(LeseReelleZahl(&wert), 1);
    EXPECT_FLOAT_EQ(wert, -0.25f);
    // Unlike LeseZahlLiteral, this reader moves the cursor, here to the 20-character limit, and it
    // converts only those 20 digits.
    Cursor("12345678901234567890123");  // at most 20 characters
    ASSERT_EQ(LeseReelleZahl(&wert), 1);
    EXPECT_EQ(Spalte(), 20);
    EXPECT_FLOAT_EQ(wert, 12345678901234567890.0f);
}

// PruefeZahl returns 1 for an integer and 2 for a real, each checked against its own pair of
// bounds. "X" is no number at all and gives 0 with error 0, while "+-1" is error 20.
TEST_F(Leser, PruefeZahl) {
    int32_t ganz = 0;
    float reell = 0;
    auto zahl = [&] { return PruefeZahl(&ganz, &reell, -100, 100, -1.0f, 1.0f); };
    PruefeFaelle(*this, {
        {"12 ", zahl, 1, 0, 2},
        {"0.5 ", zahl, 2, 0, 3},
        {"1.2.3", zahl, 0, 20, 0},
        {"+-1", zahl, 0, 20, 0},
        {".", zahl, 0, 20, 0},
        {"X", zahl, 0, 0, 0},
        {"101", zahl, 0, 21, 0},
        {"1.5", zahl, 0, 21, 0},
        {"4294967297", [&] { return PruefeZahl(&ganz, &reell, INT_MIN, INT_MAX, -1.0f, 1.0f); }, 0, 21, 0},
    });
    // Each kind lands in its own out-pointer: 12 in ganz, -0.75 in reell.
    Cursor("12");
    ASSERT_EQ(zahl(), 1);
    EXPECT_EQ(ganz, 12);
    Cursor("-0.75");
    ASSERT_EQ(zahl(), 2);
    EXPECT_FLOAT_EQ(reell, -0.75f);
}

// After a bit operand a trailing blank is consumed ("I5.1 X" ends at 5), but ";" is not. A
// character joined to it is error 31 at column 4. Indexes run from 1 to 8192, and "!" before the
// number is accepted. PruefeMerkerBit refuses "ML" with error 17 when its argument is 0.
TEST_F(Leser, Operanden) {
    // Error 23 marks a missing "." and error 22 a bit number the rows refuse ("I5.2", "SM5.7"). SM
    // takes 0 to 676, also as hex. Wrong prefixes give their own codes: 43 for ".R5", 35 for R, 58
    // for markers and 72 behind ".". Empty text passes PruefeNOderDezimal at column 0.
    PruefeFaelle(*this, {
        // input and output bits
        {"I5.1", PruefeBitOperand, 1, 0, 4},
        {"I5.1 X", PruefeBitOperand, 1, 0, 5},
        {"I1.1;c", PruefeBitOperand, 1, 0, 4},
        {"I1.1X", PruefeBitOperand, 0, 31, 4},
        {"I0.1", PruefeBitOperand, 0, 19, 1},
        {"I.1", PruefeBitOperand, 0, 19, 1},
        {"I8192.0", PruefeBitOperand, 1, 0, 7},
        {"I8193.1", PruefeBitOperand, 0, 21, 1},
        {"I5", PruefeBitOperand, 0, 23, 2},
        {"I5.2", PruefeBitOperand, 0, 22, 3},
        {"IL5.1", PruefeBitOperand, 0, 19, 1},
        // marker bits
        {"ML3.1", [] { return PruefeMerkerBit(0); }, 0, 17, 1},
        {"ML3.1", [] { return PruefeMerkerBit(1); }, 1, 0, 5},
        {"ML17.1", [] { return PruefeMerkerBit(1); }, 0, 21, 2},
        {"M!8192.1", [] { return PruefeMerkerBit(0); }, 1, 0, 8},
        {"M8192.1", [] { return PruefeMerkerBit(0); }, 1, 0, 7},
        {"M8193.1", [] { return PruefeMerkerBit(0); }, 0, 21, 1},
        {"M5.2", [] { return PruefeMerkerBit(0); }, 0, 22, 3},
        {"M5", [] { return PruefeMerkerBit(0); }, 0, 23, 2},
        // system markers
        {"SM676.1", PruefeSystemMerker, 1, 0, 7},
        {"SM0.0", PruefeSystemMerker, 1, 0, 5},
        {"SM16#2A4.1", PruefeSystemMerker, 1, 0, 10},
        {"SM677.1", PruefeSystemMerker, 0, 21, 2},
        {"SX1.1", PruefeSystemMerker, 0, 58, 1},
        {"SMX.1", PruefeSystemMerker, 0, 19, 2},
        {"SM5", PruefeSystemMerker, 0, 23, 3},
        {"SM5.7", PruefeSystemMerker, 0, 22, 4},
        // registers
        {"N5", PruefeNRegister, 1, 0, 2},
        {"N!8192", PruefeNRegister, 1, 0, 6},
        {"NL16", PruefeNRegister, 1, 0, 4},
        {"NL17", PruefeNRegister, 0, 21, 2},
        {"N0", PruefeNRegister, 0, 19, 1},
        {"N", PruefeNRegister, 0, 19, 1},
        {"R8193", PruefeRRegister, 0, 21, 1},
        {".N5", [] { return PruefeNOperand(1); }, 1, 0, 3},
        {"N5", [] { return PruefeNOperand(1); }, 0, 23, 0},
        {".R5", [] { return PruefeNOperand(1); }, 0, 43, 1},
        {"N5", [] { return PruefeROperand(0); }, 0, 35, 0},
        {"R!5", [] { return PruefeROperand(0); }, 1, 0, 3},
        {"X1", [] { return PruefeMerkerOperand(0); }, 0, 58, 0},
        {"ML2", [] { return PruefeMerkerOperand(0); }, 1, 0, 3},
        {"N5", [] { return PruefeNOderLiteral(1, 100); }, 1, 0, 2},
        {"100", [] { return PruefeNOderLiteral(1, 100); }, 1, 0, 3},
        {"101", [] { return PruefeNOderLiteral(1, 100); }, 0, 21, 0},
        {"X", [] { return PruefeNOderLiteral(1, 100); }, 0, 19, 0},
        {".N5", [] { return PruefePunktNOderLiteral(1, 100); }, 1, 0, 3},
        {"N5", [] { return PruefePunktNOderLiteral(1, 100); }, 0, 23, 0},
        {"82", [] { return PruefeNOderDezimal(0, 82); }, 1, 0, 2},
        {"83", [] { return PruefeNOderDezimal(0, 82); }, 0, 21, 0},
        {"N3", [] { return PruefeNOderDezimal(0, 82); }, 1, 0, 2},
        {"", [] { return PruefeNOderDezimal(0, 82); }, 1, 0, 0},
        {"R5", [] { return PruefeROderReal(-1.0f, 1.0f); }, 1, 0, 2},
        {"0.5", [] { return PruefeROderReal(-1.0f, 1.0f); }, 1, 0, 3},
        {"1.5", [] { return PruefeROderReal(-1.0f, 1.0f); }, 0, 21, 0},
        {"1..5", [] { return PruefeROderReal(-1.0f, 1.0f); }, 0, 20, 0},
        {"-8000000", PruefeRegisterOderGrenzwert, 1, 0, 8},
        {"8000001", PruefeRegisterOderGrenzwert, 0, 21, 0},
        // string operands
        {"S64", [] { return PruefeSOperand(0, 64); }, 1, 0, 3},
        {"S65", [] { return PruefeSOperand(0, 64); }, 0, 21, 1},
        {"X1", [] { return PruefeSOperand(0, 64); }, 0, 4, 0},
        {"CS3", [] { return PruefeCSOperand(1, 100); }, 1, 0, 3},
        {"S3", [] { return PruefeCSOperand(1, 100); }, 0, 4, 0},
        {".S5", [] { return PruefePunktSOperand(0, 64, nullptr); }, 1, 0, 3},
        {".X5", [] { return PruefePunktSOperand(0, 64, nullptr); }, 0, 72, 1},
        {".S", [] { return PruefePunktSOperand(0, 64, nullptr); }, 0, 19, 2},
        {"S5", [] { return PruefePunktSOperand(0, 64, nullptr); }, 0, 23, 0},
        {".CS5", [] { return PruefePunktCSOperand(1, 100, nullptr); }, 1, 0, 4},
        {".S5", [] { return PruefePunktCSOperand(1, 100, nullptr); }, 0, 72, 1},
        // markers behind a "."
        {".M1", [] { return PruefePunktMerker(nullptr); }, 1, 0, 3},
        {"M1", [] { return PruefePunktMerker(nullptr); }, 0, 23, 0},
        {".X1", [] { return PruefePunktMerker(nullptr); }, 0, 58, 1},
        {".M", [] { return PruefePunktMerker(nullptr); }, 0, 19, 2},
        {".M8193", [] { return PruefePunktMerker(nullptr); }, 0, 21, 2},
        {".M50", [] { return PruefePunktMerkerBereich(1, 40, nullptr); }, 0, 21, 2},
    });
    // Empty text passes with value 0 and no move. ".7" stores 7. ".N3" is read as a register to
    // column 3. ".11" exceeds 10 and is error 21.
    int32_t wert = 0;
    Cursor("");
    EXPECT_EQ(PruefePunktNOderLiteralWert(1, 10, &wert), 1);
    EXPECT_EQ(wert, 0);
    EXPECT_EQ(Spalte(), 0);
    Cursor(".7");
    EXPECT_EQ(PruefePunktNOderLiteralWert(1, 10, &wert), 1);
    EXPECT_EQ(wert, 7);
    Cursor(".N3");
    EXPECT_EQ(PruefePunktNOderLiteralWert(1, 10, &wert), 1);
    EXPECT_EQ(Spalte(), 3);
    Cursor(".11");
    EXPECT_EQ(PruefePunktNOderLiteralWert(1, 10, &wert), 0);
    EXPECT_EQ(lKompilerFehler, 21);
}

// Axes 1..3 are configured with the drive types 11, 17 and 30.
TEST_F(Leser, Achsen) {
    // "A3." stops before the ".". "A4" and "A17" are error 21, since only 1 to 3 are configured.
    // "AX" returns -2. PruefeAchseVomTyp(17) accepts only A2 and gives A1 error 67.
    // PruefeAchsnummerOderX accepts "0" and empty text only when its argument is 0.
    PruefeFaelle(*this, {
        {"A1", PruefeAchse, 1, 0, 2},
        {"A3.", PruefeAchse, 3, 0, 2},
        {"B1", PruefeAchse, 0, 28, 0},
        {"A", PruefeAchse, 0, 19, 1},
        {"A0", PruefeAchse, 0, 21, 1},
        {"A4", PruefeAchse, 0, 21, 1},
        {"A17", PruefeAchse, 0, 21, 1},
        {"X2", PruefeAchsnummer, 2, 0, 2},
        {"AX", PruefeAchseOderAX, -2, 0, 2},
        {"A2", PruefeAchseOderAX, 2, 0, 2},
        {"XX", PruefeAchseOderAX, 0, 28, 0},
        {"A2", [] { return PruefeAchseVomTyp(17); }, 2, 0, 2},
        {"A1", [] { return PruefeAchseVomTyp(17); }, 0, 67, 1},
        {"A4", [] { return PruefeAchseVomTyp(17); }, 0, 21, 1},
        {"B2", [] { return PruefeAchseVomTyp(17); }, 0, 28, 0},
        {"X", [] { return PruefeAchsnummerOderX(1); }, 1, 0, 1},
        {"0", [] { return PruefeAchsnummerOderX(0); }, 1, 0, 1},
        {"", [] { return PruefeAchsnummerOderX(0); }, 1, 0, 0},
        {"0", [] { return PruefeAchsnummerOderX(1); }, 0, 21, 0},
        {"3", [] { return PruefeAchsnummerOderX(1); }, 1, 0, 1},
        {"5", [] { return PruefeAchsnummerOderX(0); }, 0, 21, 0},
        {"X", [] { return PruefeAchsnummerOhneBuchstabe(0); }, 1, 0, 0},
        {"16", [] { return PruefeAchsnummerOhneBuchstabe(1); }, 0, 21, 0},
    });
    // The drive type of the axis comes back through the pointer: 30 for A3.
    uint32_t typ = 0;
    Cursor("A3");
    EXPECT_EQ(PruefeAchseMitTyp(&typ), 3);
    EXPECT_EQ(typ, 30u);
    // An axis whose drive type is 0 in the configuration is no axis.
    Systemkonfiguration.AntriebsTypInKonfiguration[2] = 0;
    // Index 2 of AntriebsTypInKonfiguration was just cleared, and A3 is now error 21. These lines
    // pair index 2 with A3, and the next lines pair index 15 with A16.
    Cursor("A3");
    EXPECT_EQ(PruefeAchse(), 0);
    EXPECT_EQ(lKompilerFehler, 21);
    // A nonzero type at index 15 makes A16 an axis, past the three of the fixture.
    Systemkonfiguration.AntriebsTypInKonfiguration[15] = 11;
    Cursor("A16");
    EXPECT_EQ(PruefeAchse(), 16);
}

// SucheSprungmarke finds a label ending at ";", TAB or the text end ("ENDE" has no CR). It misses
// prefixes, labels in comments, an empty name, and "$TAB", whose "$" follows a TAB.
TEST_F(Leser, SprungzieleUndMarken) {
    SetzeText("$LOOP\r X $MID;c\r; $KOMM\r\t$TAB\rA $TAB2\t\r$L-1 \r$ENDE");
    const struct {
        const char* name;
        int32_t gefunden;
    } marken[] = {{"LOOP", 1}, {"LOO", 0},  {"LOOPS", 0}, {"MID", 1},  {"KOMM", 0},
                  {"TAB", 0},  {"TAB2", 1}, {"L-1", 1},   {"ENDE", 1}, {"", 0}};
    for (const auto& m : marken) EXPECT_EQ(SucheSprungmarke(m.name), m.gefunden) << m.name;

    // With the flag set, PruefeSprungziel looks the target up. Its first argument chooses what
    // must precede the name: a blank for 1, "." for 2, nothing for 0. A second argument of 0 lets
    // an unknown target pass. Error 38 leaves the cursor at the name, and two blanks are error 30
    // at column 1.
    bSprungzielPruefen = 1;
    PruefeFaelle(*this, {
        {" LOOP", [] { return PruefeSprungziel(1, 1); }, 1, 0, 5},
        {" NOPE", [] { return PruefeSprungziel(1, 1); }, 0, 38, 1},
        {" NOPE", [] { return PruefeSprungziel(1, 0); }, 1, 0, 5},
        {"LOOP", [] { return PruefeSprungziel(1, 1); }, 0, 31, 0},
        {".LOOP", [] { return PruefeSprungziel(2, 1); }, 1, 0, 5},
        {" LOOP", [] { return PruefeSprungziel(2, 1); }, 0, 23, 0},
        {"MID", [] { return PruefeSprungziel(0, 1); }, 1, 0, 3},
        {"  LOOP", [] { return PruefeSprungziel(1, 1); }, 0, 30, 1},
    });
    // Outside the program check no label is looked up.
    bSprungzielPruefen = 0;
    // With the flag cleared, the unknown target "NOPE" passes.
    Cursor(" NOPE");
    EXPECT_EQ(PruefeSprungziel(1, 1), 1);
}

// The text holds $LOOP, so only LOOP is a known target. Copy rows fail at the column of the fault:
// 23 for a missing ".", 21 for 83, 38 at the target and 30 at "!". PruefeRFunktion gives an
// unknown or dotless name error 16 at column 0, and "SIN.9000000" error 21 at column 4.
TEST_F(Leser, OperandGruppen) {
    SetzeText("$LOOP\r");
    bSprungzielPruefen = 1;
    PruefeFaelle(*this, {
        {"OPY.N1.82 LOOP", PruefeCopyOperanden, 1, 0, 14},
        {"OPY.0.N8192 LOOP ", PruefeCopyOperanden, 1, 0, 17},
        {"OPX.1.2 LOOP", PruefeCopyOperanden, 0, 51, 0},
        {"OPY1.2 LOOP", PruefeCopyOperanden, 0, 23, 3},
        {"OPY.83.2 LOOP", PruefeCopyOperanden, 0, 21, 4},
        {"OPY.1 LOOP", PruefeCopyOperanden, 0, 23, 5},
        {"OPY.1.2 NOPE", PruefeCopyOperanden, 0, 38, 8},
        {"OPY.1.2 LOOPX!", PruefeCopyOperanden, 0, 30, 13},
        {"SQRT.R5", PruefeRFunktion, 1, 0, 7},
        {"ATAN.-0.5;", PruefeRFunktion, 1, 0, 9},
        {"SQRX.R5", PruefeRFunktion, 0, 16, 0},
        {"SIN5", PruefeRFunktion, 0, 16, 0},
        {"SIN.9000000", PruefeRFunktion, 0, 21, 4},
        {"COS.R5X", PruefeRFunktion, 0, 31, 6},
    });
}

}  // namespace
