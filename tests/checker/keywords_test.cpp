// The keyword table, the permission per program type and the recogniser.
#include <set>
#include <string>

#include "checker_fixture.h"

namespace {

// Each field is BEFEHL_LAENGE bytes: 1 to 15 characters followed by NULs to the end. strnlen keeps
// the length read inside the field, and ASSERT stops at the first bad field.
TEST(BefehlsTabelle, FelderSindNulAufgefuellt) {
    std::set<std::string> texte;
    for (int32_t code = 0; code < ANZAHL_BEFEHLE; ++code) {
        const char* feld = BefehlsTabelle[code];
        const size_t laenge = strnlen(feld, BEFEHL_LAENGE);
        ASSERT_GE(laenge, 1u) << code;
        ASSERT_LE(laenge, 15u) << code;
        for (size_t i = laenge; i < BEFEHL_LAENGE; ++i) ASSERT_EQ(feld[i], 0) << code;
        // The set collapses duplicates, so the size check below fails if two codes share a text.
        texte.insert(feld);
    }
    EXPECT_EQ(texte.size(), 182u);  // every keyword once
    // The permission rows lie directly behind the keywords.
    EXPECT_EQ(reinterpret_cast<const char*>(&BefehlErlaubtTabelle[0][0]),
              reinterpret_cast<const char*>(&BefehlsTabelle[0][0]) + 182 * 16);
}

// Fixed texts at chosen codes pin the numbering, so inserting or moving a keyword shifts at least
// one anchor.
TEST(BefehlsTabelle, AnkerTexte) {
    const struct {
        int32_t code;
        const char* text;
    } faelle[] = {{0, ";"},           {1, "A"},           {12, "$"},       {13, "END"},
                  {21, "CASE.CANCEL."}, {49, "PARAMETER.KT."}, {70, "ENVELOPE"}, {71, "-71-"},
                  {73, "-73-"},       {74, "G11."},       {100, "G401.1"}, {126, "G604."},
                  {127, "G01"},       {153, "G123Q.A"},   {180, "G300.ERROR."}, {181, "G535."}};
    for (const auto& f : faelle) EXPECT_STREQ(BefehlsTabelle[f.code], f.text) << f.code;
    // 74..126 in ascending numeric order of the G number.
    int vorher = 0;
    for (int32_t code = 74; code <= 126; ++code) {
        // stoi reads the digits after the leading G and stops at the first non-digit, for example
        // "G11." gives 11 and "G401.1" gives 401; GE allows equal numbers in a row.
        const int nummer = std::stoi(BefehlsTabelle[code] + 1);
        EXPECT_GE(nummer, vorher) << code;
        vorher = nummer;
    }
}

// Permission per program type, by the rules written out independently.
TEST(BefehlErlaubtTabelle, ErlaubnisJeProgrammtyp) {
    // The codes refused in ZNC, ZAB and ZNX alike.
    const std::set<int32_t> ueberallVerboten = {41,  49,  55,  56,  67,  71,  72,  73,  84,  90,
                                                105, 106, 107, 108, 119, 120, 121, 128, 154, 155};
    // The only keyword codes ZAD permits, 26 in all.
    const std::set<int32_t> zad = {0,  3,  4,  5,  7,  8,  9,  10, 12,  13,  16,  28,  29,
                                   30, 31, 32, 33, 34, 35, 36, 75, 122, 123, 124, 125, 126};
    for (int32_t code = 0; code < ANZAHL_BEFEHL_ERLAUBT_ZEILEN; ++code) {
        // Codes from 182 upward are not keywords; they pass in ZNC, ZAB, ZNX and ZTX and are
        // refused in ZAD, which is why "XYZ" gives 183 in ZTX but -1 in ZAD below.
        const bool keinBefehl = code >= 182;
        const int32_t allgemein = keinBefehl ? 1 : (ueberallVerboten.count(code) ? 0 : 1);
        EXPECT_EQ(BefehlErlaubt(code, TYP_ZNC), allgemein) << code;
        EXPECT_EQ(BefehlErlaubt(code, TYP_ZAB), allgemein) << code;
        EXPECT_EQ(BefehlErlaubt(code, TYP_ZNX), allgemein) << code;
        EXPECT_EQ(BefehlErlaubt(code, TYP_ZTX), keinBefehl ? 1 : 0) << code;
        EXPECT_EQ(BefehlErlaubt(code, TYP_ZAD), keinBefehl ? 0 : (zad.count(code) ? 1 : 0)) << code;
        // The types without a column permit nothing.
        for (int32_t typ : {TYP_ZDR, TYP_ZXM, TYP_DEL, 8, -1, 1000}) EXPECT_EQ(BefehlErlaubt(code, typ), 0);
    }
    int32_t zadAnzahl = 0;
    // Counts the table's own ZAD column, independently of BefehlErlaubt, against the 26 codes of
    // the zad set.
    for (int32_t code = 0; code < 182; ++code) zadAnzahl += BefehlErlaubtTabelle[code][TYP_ZAD];
    EXPECT_EQ(zadAnzahl, 26);
}

class Erkenner : public CheckerTest {};

// typ is written to lAktuellerProgrammTyp; code is the expected result of ErkenneBefehl, which is
// the keyword code, 183 when nothing matches, or -1 when the keyword is refused for the type;
// fehler is then 0, 16 or 17.
struct tErkennung {
    const char* text;
    int32_t typ;
    int32_t code;
    int32_t fehler;
    // A start of 2 for "  END" shows that the cursor moves past the leading blanks.
    long start;  // keyword start (pcKompilerQuelle)
    // On a refusal the end still marks the keyword, for example 2 for "AD1", while a line that
    // matches nothing ends at the line end.
    long ende;   // pcBefehlsEnde; -1 = the end of the line (pcZeilenEnde)
};

// The shortest keyword that fits wins: "MESSAGE.1" and "MODBUS.1" both give code 5 with the end at
// column 1, and "STORESTART" gives 27 with the end at 5.
TEST_F(Erkenner, KuerzesterTreffer) {
    const tErkennung faelle[] = {
        // empty statements in every checked type
        {"", TYP_ZNC, 0, 0, 0, -1},
        {" \t  ", TYP_ZAB, 0, 0, 0, -1},
        {"; comment", TYP_ZNX, 0, 0, 0, -1},
        {"  ;", TYP_ZAD, 0, 0, 0, -1},
        // the operand letters decide at their second character
        {"A1:=5", TYP_ZNC, 1, 0, 0, 1},
        {"AX:=5", TYP_ZNC, 1, 0, 0, 1},
        {"ABORT.A1", TYP_ZNC, 54, 0, 0, 6},
        {"AND I1.1", TYP_ZNC, 29, 0, 0, 3},
        {"AND-LD", TYP_ZNC, 29, 0, 0, 3},
        {"OR-LD", TYP_ZNC, 30, 0, 0, 2},
        {"N!5:=1", TYP_ZNC, 7, 0, 0, 1},
        {"NL3:=1", TYP_ZNC, 7, 0, 0, 1},
        {"N12:=1", TYP_ZNC, 7, 0, 0, 1},
        {"NOT M5", TYP_ZNC, 34, 0, 0, 3},
        {"R!2:=1", TYP_ZNC, 8, 0, 0, 1},
        {"RUN PROG", TYP_ZNC, 24, 0, 0, 3},
        {"RES M1", TYP_ZNC, 36, 0, 0, 3},
        {"S12:=S1", TYP_ZNC, 9, 0, 0, 1},
        {"I5.1", TYP_ZNC, 3, 0, 0, 1},
        {"O5.1", TYP_ZNC, 4, 0, 0, 1},
        {"IPOEND", TYP_ZNC, 44, 0, 0, 6},
        {"ON.A1", TYP_ZNC, 51, 0, 0, 3},
        {"OFF.A1", TYP_ZNC, 52, 0, 0, 4},
        {"SM5.1", TYP_ZNC, 53, 0, 0, 2},
        {"SSI", TYP_ZNC, 50, 0, 0, 3},
        {"SUB PROG", TYP_ZNC, 11, 0, 0, 3},
        {"SCREENPW.5", TYP_ZNC, 65, 0, 0, 9},
        {"SCREEN.5", TYP_ZNC, 63, 0, 0, 7},
        // any other first character: compared alone first
        {"M100.1", TYP_ZNC, 5, 0, 0, 1},
        {"MESSAGE.1", TYP_ZNC, 5, 0, 0, 1},
        {"MODBUS.1", TYP_ZNC, 5, 0, 0, 1},
        {"T5", TYP_ZNC, 6, 0, 0, 1},
        {"TCPL1.SEND", TYP_ZNC, 6, 0, 0, 1},
        {"STORESTART", TYP_ZNC, 27, 0, 0, 5},
        {"STOREEND", TYP_ZNC, 27, 0, 0, 5},
        {"STOP", TYP_ZNC, 38, 0, 0, 4},
        {"START.A1", TYP_ZNC, 37, 0, 0, 5},
        {"DATA1.1.N1:=5", TYP_ZNC, 45, 0, 0, 2},
        {"DEC.N1 X", TYP_ZNC, 14, 0, 0, 4},
        {"$LOOP", TYP_ZNC, 12, 0, 0, 1},
        {"(A)", TYP_ZNC, 22, 0, 0, 1},
        {"END", TYP_ZNC, 13, 0, 0, 3},
        {"ELSE X", TYP_ZNC, 23, 0, 0, 4},
        {"CASE.JMP.N1", TYP_ZNC, 16, 0, 0, 9},
        {"CASE.CANCEL.N1", TYP_ZNC, 21, 0, 0, 12},
        {"FILE.USB.X", TYP_ZNC, 69, 0, 0, 9},
        {"PARAMETER.LT.A1", TYP_ZNC, 57, 0, 0, 13},
        {"  END", TYP_ZNC, 13, 0, 2, 5},
        // numbered commands: the digit run first
        {"G21 M5.1 L", TYP_ZNC, 75, 0, 0, 3},
        {"G22 M5.1 L", TYP_ZNC, 76, 0, 0, 3},
        {"G11.1", TYP_ZNC, 74, 0, 0, 4},
        {"G01 A1", TYP_ZNC, 127, 0, 0, 3},
        {"G210.A1", TYP_ZNC, 93, 0, 0, 6},
        {"G123Q.A1 I1.1", TYP_ZNC, 153, 0, 0, 7},
        {"G123.A1 I1.1", TYP_ZNC, 85, 0, 0, 6},
        {"G300.ERROR.CODE", TYP_ZNC, 180, 0, 0, 11},
        {"G401.1", TYP_ZNC, 100, 0, 0, 6},
        {"G604.N1.1.1", TYP_ZAD, 126, 0, 0, 5},
        // the keyword start stays where the scan began for I, O, S, N, R and G
        {"  N5:=1", TYP_ZNC, 7, 0, 0, 3},
        {"\tG21 M5.1 L", TYP_ZNC, 75, 0, 0, 4},
        // nothing recognised
        {"S!3", TYP_ZNC, 183, 16, 0, -1},
        {"G2 M5", TYP_ZNC, 183, 16, 0, -1},
        {"end", TYP_ZNC, 183, 16, 0, -1},
        {"g21", TYP_ZNC, 183, 16, 0, -1},
        {"XYZ", TYP_ZNC, 183, 16, 0, -1},
        {"  XYZ", TYP_ZNC, 183, 16, 2, -1},
        {"XYZ", TYP_ZTX, 183, 16, 0, -1},
        // refused for the program type
        {"AD1", TYP_ZNC, -1, 17, 0, 2},
        {"AD1", TYP_ZAB, -1, 17, 0, 2},
        {"AD1", TYP_ZNX, -1, 17, 0, 2},
        {"AD1", TYP_ZAD, -1, 17, 0, 2},
        {"-71-", TYP_ZNC, -1, 17, 0, 4},
        {"G120", TYP_ZNC, -1, 17, 0, 4},
        {"G501", TYP_ZAB, -1, 17, 0, 4},
        {"T5", TYP_ZAD, -1, 17, 0, 1},
        {"XYZ", TYP_ZAD, -1, 17, 0, -1},
        {"END", TYP_ZTX, -1, 17, 0, 3},
        {"", TYP_ZTX, -1, 17, 0, -1},
        {"END", TYP_ZDR, -1, 17, 0, 3},
        {"END", TYP_DEL, -1, 17, 0, 3},
        // ZAD permits its 26 keywords
        {"END", TYP_ZAD, 13, 0, 0, 3},
        {"LD I1.1", TYP_ZAD, 28, 0, 0, 2},
        {"G21 I1.1 L", TYP_ZAD, 75, 0, 0, 3},
        {"CASE.JMP.N1", TYP_ZAD, 16, 0, 0, 9},
        {"CASE.SUB.N1", TYP_ZAD, -1, 17, 0, 9},
    };
    for (const auto& f : faelle) {
        // Cursor appends a CR, sets pcZeilenEnde just past it and clears the error.
        Cursor(f.text);
        // The type is set after Cursor because the permission check inside ErkenneBefehl reads it.
        lAktuellerProgrammTyp = f.typ;
        const int32_t code = ErkenneBefehl();
        EXPECT_EQ(code, f.code) << '"' << f.text << "\" type " << f.typ;
        EXPECT_EQ(lKompilerFehler, f.fehler) << f.text;
        EXPECT_EQ(Spalte(), f.start) << f.text;
        // For -1 the expected end is the line length plus 1, for example 4 for "XYZ" and 1 for "".
        const long ende = f.ende < 0 ? static_cast<long>(pcZeilenEnde - ZeilenAnfang()) : f.ende;
        EXPECT_EQ(EndeSpalte(), ende) << f.text;
    }
}

// A pre-set error of 31 must survive a successful recognition of END, which is why callers reset
// lKompilerFehler themselves.
TEST_F(Erkenner, FehlerWirdNichtGeloescht) {
    Cursor("END");
    lKompilerFehler = 31;
    EXPECT_EQ(ErkenneBefehl(), 13);
    EXPECT_EQ(lKompilerFehler, 31);
}

// The candidate grows to 30 characters (31 with a first operand letter or "G")
// and no further.
TEST_F(Erkenner, KandidatIstBegrenzt) {
    // Forty Q's stop at column 30 and give 183 with error 16.
    Cursor(std::string(40, 'Q'));
    EXPECT_EQ(ErkenneBefehl(), 183);
    EXPECT_EQ(lKompilerFehler, 16);
    EXPECT_EQ(EndeSpalte(), 30);

    // A leading A allows one character more, so the end lands at column 31.
    Cursor("A" + std::string(40, 'Q'));
    EXPECT_EQ(ErkenneBefehl(), 183);
    EXPECT_EQ(EndeSpalte(), 31);

    Cursor("G" + std::string(40, '1'));
    EXPECT_EQ(ErkenneBefehl(), 183);
    EXPECT_EQ(lKompilerFehler, 16);
    EXPECT_EQ(EndeSpalte(), 31);

    // G, then 29 digits and one Q, reaches the limit of 31 even though letters follow the digits.
    Cursor("G" + std::string(29, '1') + "QQQQ");
    EXPECT_EQ(ErkenneBefehl(), 183);
    EXPECT_EQ(EndeSpalte(), 31);
}

// The scan never reads behind pcZeilenEnde, even where the bytes behind it
// would complete a keyword.
TEST_F(Erkenner, LiestNichtUeberDasZeilenende) {
    // A plain array without a CR; the byte 'D' behind pcZeilenEnde would complete END if the scan
    // read it.
    const char text[] = "ENDX";
    pcKompilerQuelle = text;
    pcZeilenEnde = text + 2;  // "EN"
    lKompilerFehler = 0;
    EXPECT_EQ(ErkenneBefehl(), 183);
    EXPECT_EQ(lKompilerFehler, 16);
    // The candidate ends at the set line end, not at the 'D'.
    EXPECT_EQ(pcBefehlsEnde, text + 2);

    const char a[] = "A1";
    pcKompilerQuelle = a;
    // With "A1:=5" the A is recognised as code 1, but here the A alone, with no second character
    // in range, gives 183.
    pcZeilenEnde = a + 1;  // the digit lies behind the end
    lKompilerFehler = 0;
    EXPECT_EQ(ErkenneBefehl(), 183);

    const char g[] = "G21";
    pcKompilerQuelle = g;
    // "G21" would be code 75; with only "G2" in range the result is 183.
    pcZeilenEnde = g + 2;  // "G2"
    lKompilerFehler = 0;
    EXPECT_EQ(ErkenneBefehl(), 183);
    EXPECT_EQ(pcBefehlsEnde, g + 2);
}

}  // namespace
