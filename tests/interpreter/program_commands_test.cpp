// Program commands by name: jumps to a source line, names computed from a
// number or a STRING for SUB, RUN, SLEEP and CANCEL, the CASE forms that act
// on programs, and the queries over the slots. Program texts go through the
// real store; the test steps the interpreter itself.
#include <cstring>

#include "interpreter/flow.h"
#include "interpreter/operands.h"
#include "interpreter/step.h"
#include "interpreter_fixture.h"

namespace {

class Programmbefehle : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SimulationBeenden();
    }

    // The record the slot will run next, or null.
    static const uint16_t* Naechster(int32_t ablauf) { return BefehlAnOffset(Lade(atAblaufKontext[ablauf].pBefehl)); }

    static void StringSetzen(int nummer, const char* text) {
        std::strncpy(StringVariablen[nummer - 1], text, STRINGVARIABLE_LAENGE - 1);
    }
};

// JMP-LINE.N1 goes to the first record of the line N1 names, or of the next
// line that holds one; backwards from the program start. Lines outside
// 1..9989, or beyond the last record, raise 532 and the slot stays.
TEST_F(Programmbefehle, JumpToTheLineInAnNRegister) {
    ASSERT_EQ(Anmelden("ZL", "ZNC",
                       "T1\r"              // 1
                       "JMP-LINE.N1\r"     // 2
                       "T2\r"              // 3
                       ";nur ein Kommentar\r"  // 4
                       "T4\r"              // 5
                       "END\r"),           // 6
              0)
        << acKompilerFehlerText;
    const struct {
        int32_t n1;
        int16_t zielZeile;  // 0: error 532, the slot stays on the JMP
    } faelle[] = {{3, 3}, {4, 5}, {5, 5}, {6, 6}, {1, 1}, {2, 2},
                  {0, 0}, {-7, 0}, {7, 0}, {9989, 0}, {9990, 0}, {65539, 0}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.n1);
        AlleAblaeufeLeeren();
        FehlerLoeschen();
        Starten(1, "ZL");
        // Put the slot on the JMP (line 2) as if T1 had run out.
        const uint16_t* erster = Naechster(1);
        ASSERT_NE(erster, nullptr);
        const uint16_t* b = erster;
        while (b[0] != 0 && b[2] != 2) b += b[1];
        ASSERT_EQ(b[0], 435);
        Speichere(atAblaufKontext[1].pBefehl, OffsetVonBefehl(b));
        Speichere(atAblaufKontext[1].sZeile, int16_t{2});
        NRegister[0] = f.n1;
        AblaufInterpreterSchritt();
        if (f.zielZeile == 0) {
            EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_WERT_AUSSERHALB_BEREICH);
            EXPECT_EQ(Naechster(1), b);
        } else {
            EXPECT_EQ(lAblaufFehlernummer.load(), 0);
            ASSERT_NE(Naechster(1), nullptr);
            EXPECT_EQ(static_cast<int16_t>(Naechster(1)[2]), f.zielZeile);
        }
    }
}

// An N operand that cannot be resolved leaves the jump undone.
TEST_F(Programmbefehle, JumpToALineThroughABadIndirectRegisterRaisesItsOperandError) {
    ASSERT_EQ(Anmelden("ZI", "ZNC", "JMP-LINE.N!1\rEND\r"), 0) << acKompilerFehlerText;
    NRegister[0] = 9000;  // N!1 names N9000: out of range
    Starten(1, "ZI");
    AblaufInterpreterSchritt();
    EXPECT_GE(lAblaufFehlernummer.load(), 519);
    EXPECT_LE(lAblaufFehlernummer.load(), 522);
    EXPECT_EQ(Ip(1, "ZI"), 0);
}

// SUB with a name from a number: N1 formatted with the format index (0 plain,
// m zero-padded to m digits); the type behind it must match.
TEST_F(Programmbefehle, SubWithANameFromANumber) {
    ASSERT_EQ(Anmelden("007", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("7", "ZAB", "END\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("RUF", "ZNC",
                       "SUB.N1.3\r"      // 1: "007"
                       "SUB.N1\r"        // 2: "7"
                       "SUB.N1.3.ZNC\r"  // 3: "007" of type ZNC
                       "SUB.N1.ZNC\r"    // 4: "7" is a ZAB: 572
                       "END\r"),
              0)
        << acKompilerFehlerText;
    NRegister[0] = 7;
    Starten(2, "RUF");
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(atAblauf[2].cAufrufTiefe.load(), 1);
    EXPECT_STREQ(atAblaufKontext[2].acName, "007");
    AblaufInterpreterSchritt();  // END of 007: back behind line 1
    AblaufInterpreterSchritt();
    EXPECT_STREQ(atAblaufKontext[2].acName, "7");
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_STREQ(atAblaufKontext[2].acName, "007");
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHE_PROGRAMMTYPE);
    EXPECT_STREQ(atAblaufKontext[2].acName, "RUF");
    EXPECT_EQ(atAblauf[2].cAufrufTiefe.load(), 0);
}

// SUB with a name from a STRING: upper case, cut at the first blank; other
// characters than letters, digits, "_" and "-" raise 581.
TEST_F(Programmbefehle, SubWithANameFromAStringIsUpperCaseUpToTheBlank) {
    ASSERT_EQ(Anmelden("UNTER_1", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("RUF", "ZNC", "SUB.S3\rSUB.S0\rSUB.S4\rEND\r"), 0) << acKompilerFehlerText;
    StringSetzen(3, "unter_1 und mehr");
    StringSetzen(4, "UNTER/1");
    Starten(2, "RUF");
    std::strcpy(atAblauf[2].acString, "Unter_1");
    AblaufInterpreterSchritt();
    EXPECT_STREQ(atAblaufKontext[2].acName, "UNTER_1");
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_STREQ(atAblaufKontext[2].acName, "UNTER_1");
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_ZEICHEN_IM_NAMEN);
    EXPECT_EQ(atAblauf[2].cAufrufTiefe.load(), 0);
}

// At call depth 16 every computed SUB form raises 515 and stays.
TEST_F(Programmbefehle, ComputedSubsAtDepthSixteenRaise515) {
    ASSERT_EQ(Anmelden("TIEF", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    for (const char* zeile : {"SUB.N1\r", "SUB.S1\r", "SUB.S0\r"}) {
        SCOPED_TRACE(zeile);
        AlleAblaeufeLeeren();
        FehlerLoeschen();
        const int32_t r = SucheProgrammIndex("RUF");
        if (r >= 0) LoescheProgramm("RUF");
        ASSERT_EQ(Anmelden("RUF", "ZNC", std::string(zeile) + "END\r"), 0) << acKompilerFehlerText;
        NRegister[0] = 1;
        StringSetzen(1, "TIEF");
        Starten(5, "RUF");
        std::strcpy(atAblauf[5].acString, "TIEF");
        atAblauf[5].cAufrufTiefe = 16;
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_SCHACHTELTIEFE_ZU_GROSS);
        EXPECT_EQ(Ip(5, "RUF"), 0);
    }
}

// RUN, SLEEP and CANCEL with the name in the slot's own STRING or a STRING
// variable; the type must match.
TEST_F(Programmbefehle, RunSleepCancelWithNamesFromStrings) {
    ASSERT_EQ(Anmelden("ARBEIT", "ZNC", "$L\rT1\rJMP L\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("CTL", "ZNC", "RUN.S0\rSLEEP.S2.ZNC\rRUN.S2\rCANCEL.S0\rRUN.S2.ZAB\rEND\r"), 0)
        << acKompilerFehlerText;
    StringSetzen(2, "Arbeit");
    Starten(0, "CTL");
    std::strcpy(atAblauf[0].acString, "arbeit  weiterer Text");
    AblaufInterpreterSchritt();  // RUN.S0
    ASSERT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(atAblauf[1].bLaeuft.load(), 1);
    EXPECT_STREQ(atAblauf[1].acProgrammName, "ARBEIT");
    AblaufInterpreterSchritt();  // SLEEP.S2.ZNC
    EXPECT_EQ(atAblauf[1].bSchlaeft.load(), 1);
    AblaufInterpreterSchritt();  // RUN.S2 resumes
    EXPECT_EQ(atAblauf[1].bLaeuft.load(), 1);
    AblaufInterpreterSchritt();  // CANCEL.S0
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 0);
    AblaufInterpreterSchritt();  // RUN.S2.ZAB: ARBEIT is a ZNC
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHE_PROGRAMMTYPE);
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 0);
    EXPECT_EQ(Lade(atAblaufKontext[0].sZeile), 5);
}

// A look-up by name with a type, and the search in the slots, find only
// programs with word code: a text program's row is missing (513), whatever
// type is asked for.
TEST_F(Programmbefehle, ARowWithoutWordCodeIsNotFoundByName) {
    ASSERT_EQ(Anmelden("TEXTE", "ZTX", "EINE ZEILE\r"), 0) << acKompilerFehlerText;
    ASSERT_GE(SucheProgrammIndex("TEXTE"), 0);
    ASSERT_EQ(SucheProgrammCode("TEXTE", nullptr, nullptr), nullptr);
    char name[ABLAUF_NAME_GROESSE] = {};
    int32_t zeile = -1;
    const struct {
        const char* was;
        int32_t (*suche)(char*, int32_t*);
        int32_t ergebnis;
    } faelle[] = {
        {"name check as ZTX", [](char* n, int32_t*) { return PruefeProgrammname(n, "texte", PROGRAMMTYP_ZTX); }, 0},
        {"name check as ZNC", [](char* n, int32_t*) { return PruefeProgrammname(n, "texte", PROGRAMMTYP_ZNC); }, 0},
        {"search in the slots", [](char*, int32_t* z) { return SucheProgrammInAblaeufen("TEXTE", z); }, 1},
    };
    for (const auto& f : faelle) {
        FehlerLoeschen();
        EXPECT_EQ(f.suche(name, &zeile), f.ergebnis) << f.was;
        EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_PROGRAMM_NICHT_VORHANDEN) << f.was;
    }
    EXPECT_EQ(zeile, -1);
    // Started by a computed name with a type, the row is missing (not of
    // another type).
    ASSERT_EQ(Anmelden("CTL", "ZNC", "RUN.S2.ZNC\rEND\r"), 0) << acKompilerFehlerText;
    StringSetzen(2, "TEXTE");
    FehlerLoeschen();
    Starten(0, "CTL");
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_PROGRAMM_NICHT_VORHANDEN);
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 0);
}

// CASE.RUN., CASE.SLEEP. and CASE.CANCEL. act on the selected name; a
// selector outside the list takes ELSE; a RUN of a running program raises 561
// and stays.
TEST_F(Programmbefehle, CaseFormsActOnTheSelectedProgram) {
    ASSERT_EQ(Anmelden("P1", "ZNC", "$L\rT1\rJMP L\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("P2", "ZNC", "$L\rT1\rJMP L\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("CTL", "ZNC",
                       "CASE.RUN.N1\r(P1)\r(P2)\rELSE W\r"       // 1-4
                       "CASE.SLEEP.N2\r(P1)\r(P2)\rELSE W\r"     // 5-8
                       "CASE.CANCEL.N3\r(P1)\r(P2)\rELSE W\r"    // 9-12
                       "$W\rCASE.RUN.N4\r(P1)\rELSE E\r"         // 13-16
                       "$E\rEND\r"),
              0)
        << acKompilerFehlerText;
    NRegister[0] = 2;  // RUN P2
    NRegister[1] = 2;  // SLEEP P2
    NRegister[2] = 3;  // CANCEL: outside, ELSE W
    NRegister[3] = 1;  // RUN P1 ...
    Starten(0, "CTL");
    AblaufInterpreterSchritt();
    EXPECT_EQ(atAblauf[1].bLaeuft.load(), 1);
    EXPECT_STREQ(atAblauf[1].acProgrammName, "P2");
    AblaufInterpreterSchritt();
    EXPECT_EQ(atAblauf[1].bSchlaeft.load(), 1);
    AblaufInterpreterSchritt();  // CANCEL with 3: to W, nothing cancelled
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 1);
    AblaufInterpreterSchritt();  // the label W and the CASE.RUN. of P1
    AblaufInterpreterSchritt();
    EXPECT_STREQ(atAblauf[2].acProgrammName, "P1");
    EXPECT_EQ(atAblauf[2].bLaeuft.load(), 1);

    // Again with P1 running: 561, the slot stays on its CASE.
    AlleAblaeufeLeeren();
    FehlerLoeschen();
    NRegister[0] = 1;
    Starten(0, "CTL");
    Starten(3, "P1");
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_RUN_LAEUFT_SCHON);
    EXPECT_EQ(Ip(0, "CTL"), 0);
}

// The status of a program: 2 running, 3 in a slot and not running, 1 only
// stored (slot 64 is not searched), 0 unknown. The free-slot count and the
// search of a program in the slots and their call stacks.
TEST_F(Programmbefehle, StatusFreeSlotsAndTheSearchInTheSlots) {
    ASSERT_EQ(Anmelden("LAEUFT", "ZNC", "SUB INNEN\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("INNEN", "ZNC", "T100\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("RUHT", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("SONDER", "ZNC", "T100\rEND\r"), 0) << acKompilerFehlerText;
    Starten(0, "LAEUFT");
    Starten(7, "RUHT");
    atAblauf[7].bLaeuft = 0;
    Starten(64, "SONDER");
    const int32_t freiVorher = AnzahlFreieAblaeufe();
    EXPECT_EQ(freiVorher, 62);
    AblaufInterpreterSchritt();  // LAEUFT calls INNEN at line 1
    AblaufInterpreterSchritt();  // and INNEN waits on its timer
    const struct {
        const char* name;
        int32_t status;
    } faelle[] = {{"LAEUFT", 2}, {"RUHT", 3}, {"SONDER", 1}, {"INNEN", 1}, {"NIRGENDS", 0}};
    for (const auto& f : faelle) EXPECT_EQ(ProgrammStatus(f.name), f.status) << f.name;

    int32_t zeile = -1;
    lAktuellerAblauf = 0;
    EXPECT_EQ(SucheProgrammInAblaeufen("INNEN", &zeile), 0);
    EXPECT_EQ(zeile, 1);  // INNEN is current in slot 0, at its line 1
    EXPECT_EQ(SucheProgrammInAblaeufen("LAEUFT", &zeile), 0);
    EXPECT_EQ(zeile, 1);  // on the call stack: the line of the call
    Speichere(atAblaufKontext[64].sZeile, int16_t{5});
    EXPECT_EQ(SucheProgrammInAblaeufen("SONDER", &zeile), 0);
    EXPECT_EQ(zeile, 5);  // slot 64 is searched here
    EXPECT_EQ(SucheProgrammInAblaeufen("RUHT", &zeile), 0);
    EXPECT_EQ(SucheProgrammInAblaeufen("NIRGENDS", &zeile), 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_PROGRAMM_NICHT_VORHANDEN);
    FehlerLoeschen();
    EXPECT_EQ(SucheProgrammInAblaeufen("", &zeile), 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_WERT_AUSSERHALB_BEREICH);
}

}  // namespace
