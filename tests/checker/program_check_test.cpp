// The whole-program check: line after line, END present, the line limit, labels
// defined once, the CASE block structure, and the messages of each.
#include <random>
#include <string>

#include "checker_fixture.h"
#include "interpreter/sequence.h"

namespace {

class ProgrammPruefung : public CheckerTest {};

TEST_F(ProgrammPruefung, GueltigesProgramm) {
    MaschinenSteuerblock.lGrundstellungZustand = 0;
    MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
    const char* position = "irgendwo";
    SetzeText("$LOOP\rJMP LOOP ; back\r  JMP-LINE.N5\rJMP ENDE\r\r; comment\r$ENDE END\r");
    pQuellPosition = position;
    EXPECT_EQ(SyntaxPruefungProgramm(), 1);
    EXPECT_EQ(lKompilerFehler, 0);
    EXPECT_STREQ(acKompilerFehlerText, "");
    // The position and the flags are restored; the basic-position program is held.
    EXPECT_EQ(pQuellPosition, position);
    EXPECT_EQ(bSprungzielPruefen, 0);
    EXPECT_EQ(bProgrammPruefungLaeuft, 0);
    EXPECT_EQ(bEndGefunden, 1);
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand, 8u);
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung, 20u);
}

// A jump to a name that is no label: error 38, the "+" under the first
// character of the name, the line number of the jump.
TEST_F(ProgrammPruefung, SprungzielFehlt) {
    EXPECT_EQ(Programm("END\r$LOOP\rJMP NOPE\r"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
    EXPECT_EQ(Meldung(), "TEST\n3\nJMP NOPE\r\n----+\nBranch mark not found");
    AllgParameter[0] = 1;
    EXPECT_EQ(Programm("END\rJMP LOO\r$LOOP\r"), 0);
    EXPECT_EQ(Meldung(), "TEST\n2\nJMP LOO\r\n----+\nSprungmarke nicht gefunden");
    // The label may stand anywhere in a line, but not behind a ";" or a TAB.
    EXPECT_EQ(Programm("JMP A\rJMP B\rEND $A ; $B\r"), 0);
    EXPECT_EQ(Meldung(), "TEST\n2\nJMP B\r\n----+\nSprungmarke nicht gefunden");
    EXPECT_EQ(Programm("JMP A\rEND\t$A\r"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
    // The program check stops at the first faulty line.
    EXPECT_EQ(Programm("END\rXYZ\rJMP NOPE\r"), 0);
    EXPECT_EQ(lKompilerFehler, 16);
    EXPECT_EQ(Meldung(), "TEST\n2\nXYZ\r\n+\nBefehl nicht bekannt");
}

TEST_F(ProgrammPruefung, EndFehlt) {
    EXPECT_EQ(Programm("$LOOP\rJMP LOOP\r; END\r"), 0);
    EXPECT_EQ(lKompilerFehler, 41);
    EXPECT_EQ(Meldung(), "TEST\n\n\n\nEnd command is missing");
    AllgParameter[0] = 1;
    EXPECT_EQ(Programm(""), 0);
    EXPECT_EQ(Meldung(), "TEST\n\n\n\nEndbefehl im Programm fehlt");
    // Checked outside the program check, END records nothing.
    bEndGefunden = 0;
    EXPECT_EQ(Zeile("END"), 1);
    EXPECT_EQ(bEndGefunden, 0);
}

TEST_F(ProgrammPruefung, HoechstensNeuntausendNeunhundertNeunzigZeilen) {
    std::string text = "END\r";
    for (int i = 1; i < 9990; ++i) text += ";\r";
    EXPECT_EQ(Programm(text), 1);
    EXPECT_EQ(Programm(text + "\r"), 0);
    EXPECT_EQ(lKompilerFehler, 1);
    EXPECT_EQ(Meldung(), "TEST\n\n\n\nmore then 9990 lines");
    AllgParameter[0] = 1;
    EXPECT_EQ(Programm(text + ";\r"), 0);
    EXPECT_EQ(Meldung(), "TEST\n\n\n\nmehr als 9990 Programmzeilen");
}

TEST_F(ProgrammPruefung, DoppelteSprungmarke) {
    EXPECT_EQ(Programm("$LOOP\rEND\r$LOOP\r"), 0);
    EXPECT_EQ(Meldung(), "TEST\n1, 3\n$LOOP\n-+\nDouble branch mark");
    EXPECT_EQ(lKompilerFehler, 0);  // the label scan leaves the error code alone
    AllgParameter[0] = 1;
    EXPECT_EQ(Programm("END\r\r$A $B\r$B\r"), 0);
    EXPECT_EQ(Meldung(), "TEST\n3, 4\n$B\n-+\nSprungmarke doppelt");
    // A TAB ends a name for the comparison but not for the message.
    AllgParameter[0] = 0;
    EXPECT_EQ(Programm("$LOOP\t; x\r$LOOP\rEND\r"), 0);
    EXPECT_EQ(Meldung(), "TEST\n1, 2\n$LOOP\t\n-+\nDouble branch mark");

    EXPECT_EQ(Programm("$LOOP\r$LOOP2\r$LOO\rEND\r"), 1);
    EXPECT_EQ(Programm("$LOOP\r; $LOOP\rEND ; $LOOP\r"), 1);
}

// Which duplicate the label scan reports when the text holds several, and the
// line numbers and the name it shows. The scan runs on the text alone, so the
// texts need not pass the line check.
struct tDoppelFall {
    const char* text;
    const char* meldung;  // between the program name and the error text; "" = passes
};

TEST_F(ProgrammPruefung, DoppelteSprungmarkeReihenfolgeUndZeilen) {
    const tDoppelFall faelle[] = {
        // the label defined first is reported, though another pair closes earlier
        {"$A\r$B\r$B\r$A\r", "1, 4\n$A"},
        {"$B\r$A\r$C\r$A\r$B\r", "1, 5\n$B"},
        // of three definitions the first two
        {"$A\r$A\r$A\r", "1, 2\n$A"},
        {"$X\r$Y\r$Y\r$X\r$Y\r", "1, 4\n$X"},
        // both on one line
        {"$A $A\r", "1, 1\n$A"},
        {"$A $B\r$C $B\r", "1, 2\n$B"},
        // comments, empty lines and leading blanks count as lines
        {"; c\r\r$X\r;\r  $X\r", "3, 5\n$X"},
        // a label behind a ";" of its line is no definition
        {"$A ; $A\r$A\r", "1, 2\n$A"},
        {"; $A\r$A\r", ""},
        {"$A ;$B\r$B\r", ""},
        // a TAB before the "$" does not hide it from this scan
        {"\t$A\r$A\r", "1, 2\n$A"},
        // ";" and TAB end a name for the comparison; the shown name ends at ";"
        // but not at a TAB
        {"$A;\r$A\r", "1, 2\n$A"},
        {"$A\tB\r$A\r", "1, 2\n$A\tB"},
        // a "$" inside a name starts a label of its own
        {"$A$B\r$B\r", "1, 2\n$B"},
        {"$A$B\r$A\r", ""},
        // names that only begin alike differ
        {"$AB\r$A\r$ABC\r$ABD\r", ""},
        // an empty name is a name
        {"$ x\r$ y\r", "1, 2\n$"},
    };
    for (const auto& f : faelle) {
        SetzeText(f.text);
        acKompilerFehlerText[0] = 0;
        const bool doppelt = f.meldung[0] != 0;
        EXPECT_EQ(SyntaxPruefungSprungmarken(), doppelt ? 0 : 1) << f.text;
        EXPECT_EQ(Meldung(), doppelt ? std::string("TEST\n") + f.meldung + "\n-+\nDouble branch mark" : "")
            << f.text;
    }
}

// The first line whose jump target is no label is reported, with the "+" under
// the first character of the name.
TEST_F(ProgrammPruefung, SprungzielFehltReihenfolgeUndSpalte) {
    const tDoppelFall faelle[] = {
        {"END\rJMP X\rJMP Y\r", "2\nJMP X\r\n----+"},
        {"END\rJMP Y\r$X\rJMP X\rJMP Z\r", "2\nJMP Y\r\n----+"},
        {"N1:=1 JMP NOPE\rEND\r", "1\nN1:=1 JMP NOPE\r\n----------+"},
        {"END\r  JMP NOPE ; c\r", "2\n  JMP NOPE ; c\r\n------+"},
        {"CASE.JMP.N1\r(A)\r(NOPE)\rELSE A\r$A END\r", "3\n(NOPE)\r\n-+"},
        {"CASE.JMP.N1\r(A)\rELSE NOPE\r$A END\r", "3\nELSE NOPE\r\n-----+"},
        // a label the target only begins with, or that begins with the target
        {"JMP LOOPS\r$LOOP\rEND\r", "1\nJMP LOOPS\r\n----+"},
        {"JMP LOO\r$LOOP\rEND\r", "1\nJMP LOO\r\n----+"},
        // a label only in a comment, or behind a ";" of its line
        {"JMP A\r; $A\rEND\r", "1\nJMP A\r\n----+"},
        {"JMP B\r$A ; $B\rEND\r", "1\nJMP B\r\n----+"},
        // found: before a ";" or a TAB, and a "$" inside a quoted text
        {"JMP A\r$A;\rEND\r", ""},
        {"JMP A\r$A\t; c\rEND\r", ""},
        {"JMP A\r$B $A\rEND\r", ""},
        {"JMP X\rS1:=\"$X \"\rEND\r", ""},
        {"$LOOP\rJMP LOOP\rEND\r", ""},
        // the lines are checked before the labels are compared
        {"$A\rJMP B\r$A\rEND\r", "2\nJMP B\r\n----+"},
    };
    for (const auto& f : faelle) {
        const bool fehlt = f.meldung[0] != 0;
        EXPECT_EQ(Programm(f.text), fehlt ? 0 : 1) << f.text;
        EXPECT_EQ(lKompilerFehler, fehlt ? 38 : 0) << f.text;
        EXPECT_EQ(Meldung(), fehlt ? std::string("TEST\n") + f.meldung + "\nBranch mark not found" : "") << f.text;
        lKompilerFehler = 0;
        acKompilerFehlerText[0] = 0;
    }
}

// A long program: every jump finds its label, the label defined first of two
// duplicates is reported, a missing target far down is found.
TEST_F(ProgrammPruefung, VieleSprungmarken) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "$L" + std::to_string(i) + "\rJMP L" + std::to_string(1999 - i) + "\r";
    }
    text += "END\r";
    EXPECT_EQ(Programm(text), 1);
    EXPECT_EQ(Programm(text + "$L1500\r$L700\r"), 0);
    EXPECT_EQ(Meldung(), "TEST\n1401, 4003\n$L700\n-+\nDouble branch mark");
    EXPECT_EQ(Programm(text + "JMP L1999\rJMP L2000\r"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
    EXPECT_EQ(Meldung(), "TEST\n4003\nJMP L2000\r\n----+\nBranch mark not found");
}

// The label checks of the program check against the plain searches, on random
// texts of "$", letters, blanks, ";", TAB and CR: the duplicate reported is the
// first label that SucheDoppelteSprungmarke finds again, and a jump target is
// missing exactly when SucheSprungmarke does not find it outside the check.
TEST_F(ProgrammPruefung, SprungmarkenWieDieSuchen) {
    std::mt19937 zufall(4711);
    const char zeichen[] = {'$', '$', 'A', 'B', ' ', ';', '\t', '\r'};
    std::uniform_int_distribution<size_t> wahl(0, sizeof zeichen - 1);
    std::uniform_int_distribution<int> laenge(0, 40);
    const char* const ziele[] = {"A", "B", "AB", "BA", "AA"};
    for (int fall = 0; fall < 3000; ++fall) {
        std::string text;
        for (int n = laenge(zufall); n > 0; --n) text += zeichen[wahl(zufall)];

        SetzeText(text);
        std::string erwartet;
        int32_t zeile = 1;
        for (const char* p = pQuelltextAnfang; p < pQuelltextEnde && erwartet.empty(); ++p) {
            if (*p == '\r') {
                ++zeile;
            } else if (*p == ';') {
                while (p + 1 < pQuelltextEnde && p[1] != '\r') ++p;
            } else if (*p == '$' && p + 1 < pQuelltextEnde) {
                const int32_t zweite = SucheDoppelteSprungmarke(p + 1, p + 1, zeile);
                if (zweite == 0) continue;
                const char* q = p + 1;
                while (*q != ' ' && *q != ';' && *q != '\r') ++q;
                erwartet = "TEST\n" + std::to_string(zeile) + ", " + std::to_string(zweite) + "\n$" +
                           std::string(p + 1, q) + "\n-+\nDouble branch mark";
            }
        }
        acKompilerFehlerText[0] = 0;
        EXPECT_EQ(SyntaxPruefungSprungmarken(), erwartet.empty() ? 1 : 0) << text;
        EXPECT_EQ(Meldung(), erwartet) << text;

        for (const char* ziel : ziele) {
            SetzeText(text);
            const bool gefunden = SucheSprungmarke(ziel) == 1;
            lKompilerFehler = 0;
            Programm(std::string("JMP ") + ziel + "\r" + text);
            EXPECT_EQ(lKompilerFehler == 38, !gefunden) << ziel << " in " << text;
        }
    }
}

// After the program check the labels are looked up in the text as it is then,
// though it lies where the checked text lay.
TEST_F(ProgrammPruefung, SprungmarkenNachDerPruefung) {
    EXPECT_EQ(Programm("$A\rJMP A\rEND\r"), 1);
    const char* anfang = pQuelltextAnfang;
    SetzeText("$B\rJMP B\rEND\r");
    ASSERT_EQ(pQuelltextAnfang, anfang);
    EXPECT_EQ(SucheSprungmarke("A"), 0);
    EXPECT_EQ(SucheSprungmarke("B"), 1);
    EXPECT_EQ(SyntaxPruefungSprungmarken(), 1);
}

TEST_F(ProgrammPruefung, SucheDoppelteSprungmarke) {
    SetzeText("$AB\r;$AB\r\r $AB;x\r$ABC\r");
    // From behind the first definition: the second stands on line 4.
    EXPECT_EQ(SucheDoppelteSprungmarke(pQuelltextAnfang + 1, pQuelltextAnfang + 1, 1), 4);
    // Counting from another line number.
    EXPECT_EQ(SucheDoppelteSprungmarke(pQuelltextAnfang + 1, pQuelltextAnfang + 1, 10), 13);
    // "$ABC" is another label.
    const char* abc = pQuelltextAnfang + 18;
    ASSERT_EQ(std::string(abc, 3), "ABC");
    EXPECT_EQ(SucheDoppelteSprungmarke(abc, abc, 5), 0);
    // A ";" before the start of the search does not hide a "$" behind it.
    SetzeText("$A;x $A\r$A\r");
    EXPECT_EQ(SucheDoppelteSprungmarke(pQuelltextAnfang + 4, pQuelltextAnfang + 1, 1), 1);
    EXPECT_EQ(SucheDoppelteSprungmarke(pQuelltextAnfang + 1, pQuelltextAnfang + 1, 1), 2);
}

struct tStrukturFall {
    const char* text;
    int32_t fehler;      // 0 = passes
    int32_t zeile;
    const char* rest;    // the rest of the line shown in the message
};

TEST_F(ProgrammPruefung, CaseStruktur) {
    const tStrukturFall faelle[] = {
        {"CASE.JMP.N1\r(A)\r(B)\rELSE C\rEND\r", 0, 0, ""},
        {"CASE.JMP.N1\r  (A)\r  (B)\r  ELSE C\r", 0, 0, ""},
        {"CASE.JMP.N1\r(A)\rELSE X\rCASE.SUB.N2\r(P)\rELSE Q\r", 0, 0, ""},
        {"N1:=1 CASE.RUN.N2\r(P)\rELSE Q END\r", 0, 0, ""},
        {"G21 I1.1 CASE.\rEND\r", 0, 0, ""},
        {"; CASE.\rEND ; ELSE X\r", 0, 0, ""},
        {"ELSEX\r", 0, 0, ""},
        // quoted texts are not looked at
        {"S1:=\"CASE.\"\rS2:=\"ELSE \"\rEND\r", 0, 0, ""},
        {"S1:=\"A\" CASE.JMP.N1\r(A)\r", 48, 3, ""},
        // faults
        {"CASE.JMP.N1\r(A)\r\r(B)\rELSE C\r", 49, 3, ""},
        {"CASE.JMP.N1\r(A)\r; c\r(B)\rELSE C\r", 49, 3, "; c"},
        {"CASE.JMP.N1\r\t(A)\rELSE C\r", 49, 2, "\t(A)"},
        {"CASE.JMP.N1\r  X (A)\rELSE C\r", 49, 2, "X (A)"},
        {"CASE.JMP.N1\r(A)\rEND\r", 48, 3, "END"},
        {"CASE.JMP.N1\r(A)\rELSX\r", 48, 3, "ELSX"},
        {"CASE.JMP.N1\r(A)\r", 48, 3, ""},
        {"CASE.JMP.N1", 48, 2, ""},
        {"N1:=1\rELSE X\r", 47, 2, "ELSE X"},
        {"END\rN1:=1 ELSE X\r", 47, 2, "ELSE X"},
    };
    for (const auto& f : faelle) {
        SetzeText(f.text);
        lKompilerFehler = 0;
        acKompilerFehlerText[0] = 0;
        const int32_t ergebnis = SyntaxPruefungCaseStruktur();
        EXPECT_EQ(ergebnis, f.fehler == 0 ? 1 : 0) << f.text;
        EXPECT_EQ(lKompilerFehler, f.fehler) << f.text;
        if (f.fehler != 0) {
            const std::string text = KompilerFehlerTexte[f.fehler].acEnglisch;
            EXPECT_EQ(Meldung(), "TEST\n" + std::to_string(f.zeile) + "\n" + f.rest + "\n+\n" + text) << f.text;
        }
    }
    EXPECT_STREQ(KompilerFehlerTexte[47].acEnglisch, "CASE cmd opening is missing");
    EXPECT_STREQ(KompilerFehlerTexte[48].acDeutsch, "CASE-Befehl Elsezweig fehlt");
}

// The program check runs the structure scan after the label scan.
TEST_F(ProgrammPruefung, ReihenfolgeDerGanztextPruefungen) {
    // END missing comes before the line count, duplicate labels before the structure.
    EXPECT_EQ(Programm("$A\r$A\r"), 0);
    EXPECT_EQ(lKompilerFehler, 41);
    EXPECT_EQ(SyntaxPruefungSprungmarken(), 0);
    EXPECT_EQ(Meldung(), "TEST\n1, 2\n$A\n-+\nDouble branch mark");
    EXPECT_EQ(SyntaxPruefungSprungmarken(), 0);
    SetzeText("$A\r$B\rEND\r");
    EXPECT_EQ(SyntaxPruefungSprungmarken(), 1);
}

}  // namespace
