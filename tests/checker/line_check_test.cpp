// The line check: dispatch, the checks of END, "$" and JMP, the error report
// with its column marker in both languages, and the line length limit.
#include <algorithm>
#include <cstring>
#include <string>

#include "checker_fixture.h"

namespace {

class ZeilenPruefung : public CheckerTest {
protected:
    // The message of a line error as the checker builds it.
    static std::string ErwarteteMeldung(int32_t zeile, const std::string& text, long spalte, int32_t fehler,
                                        bool deutsch = false) {
        const TextSatzZweisprachig& t = KompilerFehlerTexte[fehler];
        return "TEST\n" + std::to_string(zeile) + "\n" + text + "\r\n" + std::string(spalte, '-') + "+\n" +
               (deutsch ? t.acDeutsch : t.acEnglisch);
    }
};

struct tZeilenFall {
    const char* text;
    int32_t typ;
    int32_t fehler;  // 0 = the line passes
    long spalte;
};

TEST_F(ZeilenPruefung, FehlerUndSpalte) {
    const tZeilenFall faelle[] = {
        // empty statements and comments
        {"", TYP_ZNC, 0, 0},
        {"   \t ", TYP_ZNC, 0, 0},
        {"; only a comment", TYP_ZNC, 0, 0},
        // END
        {"END", TYP_ZNC, 0, 0},
        {"END ; done", TYP_ZNC, 0, 0},
        {"END END", TYP_ZNC, 0, 0},
        {"  END", TYP_ZAD, 0, 0},
        {"ENDX", TYP_ZNC, 31, 3},
        {"END$LOOP", TYP_ZNC, 31, 3},
        {"END X", TYP_ZNC, 16, 4},
        {"end", TYP_ZNC, 16, 0},
        // labels
        {"$LOOP", TYP_ZNC, 0, 0},
        {"  $LOOP ;c", TYP_ZNC, 0, 0},
        {"$L-1_x", TYP_ZAD, 0, 0},
        {"$LOOP END", TYP_ZNC, 0, 0},
        {"$", TYP_ZNC, 30, 1},
        {"$_X", TYP_ZNC, 30, 1},
        {"$LO.OP", TYP_ZNC, 30, 3},
        {"$LOOP:", TYP_ZNC, 31, 5},
        {"$LOOP X", TYP_ZNC, 16, 6},
        {"$ABCDEFGHIJKLMNOPQRSTU", TYP_ZNC, 31, 21},
        // jumps (no label search outside the program check)
        {"JMP LOOP", TYP_ZNC, 0, 0},
        {"JMP LOOP ;c", TYP_ZAD, 0, 0},
        {"JMP LOOP END", TYP_ZNC, 0, 0},
        {"JMP", TYP_ZNC, 31, 3},
        {"JMP\tLOOP", TYP_ZNC, 31, 3},
        {"JMP.LOOP", TYP_ZNC, 31, 3},
        {"JMP  LOOP", TYP_ZNC, 30, 4},
        {"JMP LOOP X", TYP_ZNC, 16, 9},
        {"JMP LO!OP", TYP_ZNC, 30, 6},
        {"JMP-LINE.N5", TYP_ZNC, 0, 0},
        {"JMP-LINE.N!8192", TYP_ZNC, 0, 0},
        {"JMP-LINE-IPO.NL16", TYP_ZNC, 0, 0},
        {"JMP-LINE.N5 END", TYP_ZNC, 0, 0},
        {"JMP-LIME.N5", TYP_ZNC, 16, 4},
        {"JMP-LINE5", TYP_ZNC, 23, 8},
        {"JMP-LINE-IPX.N5", TYP_ZNC, 16, 9},
        {"JMP-LINE-.N5", TYP_ZNC, 16, 9},
        {"JMP-LINE.5", TYP_ZNC, 43, 9},
        {"JMP-LINE.N0", TYP_ZNC, 19, 10},
        {"JMP-LINE.N", TYP_ZNC, 19, 10},
        {"JMP-LINE.N8193", TYP_ZNC, 21, 10},
        {"JMP-LINE.NL17", TYP_ZNC, 21, 11},
        {"JMP-LINE.N5X", TYP_ZNC, 31, 11},
        // statements without operands, and those whose rest is not examined
        {"BREAK", TYP_ZAB, 0, 0},
        {"BREAK X", TYP_ZAB, 16, 6},
        {"BREAKX", TYP_ZNC, 31, 5},
        {"G401.1", TYP_ZNC, 0, 0},
        {"G401.1X", TYP_ZNC, 31, 6},
        {"G510.(&%$ whatever \"x\"", TYP_ZNC, 0, 0},
        {"G511.anything at all", TYP_ZNX, 0, 0},
        // unknown and refused keywords
        {"XYZ 5", TYP_ZNC, 16, 0},
        {"  XYZ", TYP_ZNC, 16, 2},
        {"AD1:=5", TYP_ZNC, 17, 0},
        {"G120", TYP_ZAB, 17, 0},
        {"T5", TYP_ZAD, 17, 0},
        {"XYZ", TYP_ZAD, 17, 0},
        {"END XYZ", TYP_ZAD, 17, 4},
        {"CASE.JMP.N1", TYP_ZNC, 0, 0},
        {"TCPL1.CLOSE", TYP_ZNC, 16, 6},
        {"O5.1", TYP_ZNC, 0, 0},
        {"M5.1", TYP_ZNC, 0, 0},
        {"G21 M5.1 LOOP", TYP_ZNC, 0, 0},
    };
    for (const auto& f : faelle) {
        lAktuellerProgrammTyp = f.typ;
        acKompilerFehlerText[0] = 0;
        const int32_t ergebnis = Zeile(f.text);
        EXPECT_EQ(ergebnis, f.fehler == 0 ? 1 : 0) << '"' << f.text << '"';
        EXPECT_EQ(lKompilerFehler, f.fehler) << '"' << f.text << '"';
        if (f.fehler != 0) {
            EXPECT_EQ(Meldung(), ErwarteteMeldung(1, f.text, f.spalte, f.fehler)) << '"' << f.text << '"';
        } else {
            EXPECT_EQ(Meldung(), "") << f.text;
        }
    }
}

// An unknown statement: the message in German with language parameter 1, in
// English with any other value.
TEST_F(ZeilenPruefung, UnbekannterBefehlZweisprachig) {
    AllgParameter[0] = 1;
    lSyntaxZeile = 7;
    SetzeText("  XYZ 5");
    ASSERT_EQ(SyntaxPruefungZeile(0), 0);
    EXPECT_EQ(Meldung(), "TEST\n7\n  XYZ 5\r\n--+\nBefehl nicht bekannt");

    for (int32_t sprache : {0, 2, -1}) {
        AllgParameter[0] = sprache;
        ASSERT_EQ(SyntaxPruefungZeile(0), 0);
        EXPECT_EQ(Meldung(), "TEST\n7\n  XYZ 5\r\n--+\nCommand not recognized") << sprache;
    }

    AllgParameter[0] = 1;
    lAktuellerProgrammTyp = TYP_ZAD;
    SetzeText("T5");
    ASSERT_EQ(SyntaxPruefungZeile(0), 0);
    EXPECT_EQ(Meldung(), "TEST\n7\nT5\r\n+\nBefehl nicht moeglich (Programmtype?)");
}

// Every check error of these statements reported in German, with its umlaut
// bytes and typos as stored.
TEST_F(ZeilenPruefung, DeutscheTexte) {
    AllgParameter[0] = 1;
    const tZeilenFall faelle[] = {{"ENDX", TYP_ZNC, 31, 3},        {"$", TYP_ZNC, 30, 1},
                                  {"JMP-LINE5", TYP_ZNC, 23, 8},   {"JMP-LINE.5", TYP_ZNC, 43, 9},
                                  {"JMP-LINE.N0", TYP_ZNC, 19, 10}, {"JMP-LINE.N9999", TYP_ZNC, 21, 10}};
    for (const auto& f : faelle) {
        lAktuellerProgrammTyp = f.typ;
        ASSERT_EQ(Zeile(f.text), 0) << f.text;
        EXPECT_EQ(Meldung(), ErwarteteMeldung(1, f.text, f.spalte, f.fehler, true)) << f.text;
    }
    EXPECT_STREQ(KompilerFehlerTexte[31].acDeutsch, "Leerzeichen erwartet");
    EXPECT_STREQ(KompilerFehlerTexte[53].acDeutsch, "Compiler meldet unbekannter Befehl");
}

// A line of 254 characters plus CR passes, one of 255 plus CR is refused with
// the marker in column 0 (only with a configuration of version 50000 or later).
TEST_F(ZeilenPruefung, Zeilenlaenge) {
    const std::string kommentar254 = "END ;" + std::string(249, 'x');
    ASSERT_EQ(kommentar254.size(), 254u);
    EXPECT_EQ(Zeile(kommentar254), 1);
    const std::string kommentar255 = kommentar254 + "x";
    EXPECT_EQ(Zeile(kommentar255), 0);
    EXPECT_EQ(lKompilerFehler, 42);
    // The marker stands in column 0; the line is shown as far as the message
    // buffer holds it besides the marker and the text.
    const std::string meldung = Meldung();
    const std::string schluss = "\n+\nLine too long";
    ASSERT_GT(meldung.size(), schluss.size());
    EXPECT_EQ(meldung.substr(meldung.size() - schluss.size()), schluss);
    const size_t gezeigt = std::min<size_t>(256, KOMPILER_FEHLER_TEXT_GROESSE - 1 - 7 - schluss.size());
    EXPECT_EQ(meldung, "TEST\n1\n" + (kommentar255 + "\r").substr(0, gezeigt) + schluss);

    // The limit also holds for types that are not checked.
    bSyntaxPruefen = 0;
    EXPECT_EQ(Zeile(kommentar255), 0);
    EXPECT_EQ(Zeile("XYZ"), 1);
    bSyntaxPruefen = 1;

    Systemkonfiguration.lKonfigurationsVersion = 49999;
    EXPECT_EQ(Zeile(kommentar255), 1);
}

// A line far longer than any buffer of the message: the message stays within
// acKompilerFehlerText, the line is shown cut, the marker and text follow.
TEST_F(ZeilenPruefung, LangeZeileBleibtImPuffer) {
    const std::string lang(300000, 'Q');
    EXPECT_EQ(Zeile(lang), 0);
    EXPECT_EQ(lKompilerFehler, 42);
    ASSERT_LT(strnlen(acKompilerFehlerText, KOMPILER_FEHLER_TEXT_GROESSE), KOMPILER_FEHLER_TEXT_GROESSE);
    const std::string schluss42 = "\n+\nLine too long";
    size_t gezeigt = std::min<size_t>(1024, KOMPILER_FEHLER_TEXT_GROESSE - 1 - 7 - schluss42.size());
    EXPECT_EQ(Meldung(), "TEST\n1\n" + std::string(gezeigt, 'Q') + schluss42);

    // With an old configuration the same line is checked: its keyword search
    // stops after 30 characters.
    Systemkonfiguration.lKonfigurationsVersion = 0;
    EXPECT_EQ(Zeile(lang), 0);
    EXPECT_EQ(lKompilerFehler, 16);
    const std::string schluss16 = "\n+\nCommand not recognized";
    gezeigt = std::min<size_t>(1024, KOMPILER_FEHLER_TEXT_GROESSE - 1 - 7 - schluss16.size());
    EXPECT_EQ(Meldung(), "TEST\n1\n" + std::string(gezeigt, 'Q') + schluss16);
}

// The program name that heads a message comes from the directory row.
TEST_F(ZeilenPruefung, ProgrammnameAusDemVerzeichnis) {
    std::strcpy(TVXProgramme[0].Name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(Zeile("ENDX"), 0);
    EXPECT_EQ(Meldung(), "ABCDEFGHIJKLMNOPQRST\n1\nENDX\r\n---+\nBlank expected");
}

}  // namespace
