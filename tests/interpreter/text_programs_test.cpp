// G170. to G173. end to end: programs through check, compile and the
// interpreter, reading and writing text programs of the program store; the
// writes wait until the operating-mode thread's service has saved the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "interpreter_fixture.h"
#include "runtime/automatic.h"

namespace {

class TextProgramme : public InterpreterTest {
protected:
    void Laden(const std::string& text) { ASSERT_EQ(Anmelden("MAIN", "ZNC", text), 0) << acKompilerFehlerText; }
    static void S(int n, const std::string& text) {
        char* s = HoleStringVariable(static_cast<int16_t>(n));
        std::memset(s, 0, ABLAUF_STRING_GROESSE);
        std::memcpy(s, text.data(), std::min<size_t>(text.size(), ABLAUF_STRING_GROESSE - 1));
    }
    // Runs MAIN in slot 0 until it sets N10, a sequence error or n steps.
    static void Lauf(int schritte = 50) {
        NRegister[9] = 0;
        Starten(0, "MAIN");
        for (int i = 0; i < schritte && NRegister[9] == 0 && lAblaufFehlernummer.load() == 0; ++i) {
            AblaufInterpreterSchritt();
        }
    }
    static bool Merker1() { return (Merker[0] & 1) != 0; }
    static std::string Text(const char* name) {
        const char* t = SucheProgrammText(name);
        return t == nullptr ? std::string("<none>") : std::string(t);
    }
};

TEST_F(TextProgramme, ReadACharacter) {
    ASSERT_EQ(Anmelden("TEXT", "ZTX", "AB\rCD\r"), 0);
    Laden("G170.N1.N2.N3.TEXT\rM1:=SM6\rN10:=1\rEND\r");
    struct Fall {
        int32_t zeile, spalte, zeichen;
        bool fehler;
    };
    for (const Fall& f : {Fall{2, 1, 67, false}, Fall{1, 2, 66, false}, Fall{1, 3, 0, true}, Fall{3, 1, 0, true},
                          Fall{0, 1, 0, true}, Fall{1, 0, 0, true}}) {
        NRegister[0] = f.zeile;
        NRegister[1] = f.spalte;
        NRegister[2] = 99;
        Lauf();
        ASSERT_EQ(NRegister[9], 1);
        EXPECT_EQ(NRegister[2], f.zeichen) << f.zeile << "," << f.spalte;
        EXPECT_EQ(Merker1(), f.fehler) << f.zeile << "," << f.spalte;
    }
}

TEST_F(TextProgramme, ReadALineNamedInAStringInUpperCase) {
    ASSERT_EQ(Anmelden("LANG", "ZTX", std::string(85, 'x') + "\r\rKURZ\r"), 0);
    Laden("G172.N1.S2.S1\rM1:=SM6\rN10:=1\rEND\r");
    S(1, "lang");
    struct Fall {
        int32_t zeile;
        std::string text;
        bool fehler;
    };
    // Line 4 is the empty line after the last CR; line 5 lies beyond the text.
    for (const Fall& f : {Fall{1, std::string(80, 'x'), true}, Fall{2, "", false}, Fall{3, "KURZ", false},
                          Fall{4, "", false}, Fall{5, "?", true}}) {
        S(2, "?");
        NRegister[0] = f.zeile;
        Lauf();
        ASSERT_EQ(NRegister[9], 1);
        EXPECT_EQ(std::string(HoleStringVariable(2)), f.text) << f.zeile;
        EXPECT_EQ(Merker1(), f.fehler) << f.zeile;
    }
}

TEST_F(TextProgramme, WritesWaitForTheSaveAndChangeTheTextInPlace) {
    ASSERT_EQ(Anmelden("TEXT", "ZTX", "AB\rCDEF\rGH\r"), 0);
    const int32_t zeile = SucheProgrammIndex("TEXT");
    Laden("G171.N1.N2.N3.TEXT\rG173.2.S1.TEXT\rM1:=SM6\rN10:=1\rEND\r");
    NRegister[0] = 1;
    NRegister[1] = 2;
    NRegister[2] = 'z';
    S(1, "12");
    Lauf();
    EXPECT_EQ(NRegister[9], 0);  // waiting for the save of G171.
    EXPECT_EQ(Text("TEXT"), "Az\rCDEF\rGH\r");
    EXPECT_EQ(atAblauf[0].bProgrammSpeichern.load(), 1);
    EXPECT_EQ(atAblauf[0].lSpeicherZeile.load(), zeile);
    ProgrammSpeicherAnforderungenBearbeiten();
    for (int i = 0; i < 5; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(NRegister[9], 0);  // and of G173.
    EXPECT_EQ(atAblauf[0].bProgrammSpeichern.load(), 1);
    ProgrammSpeicherAnforderungenBearbeiten();
    for (int i = 0; i < 5 && NRegister[9] == 0; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(NRegister[9], 1);
    EXPECT_FALSE(Merker1());
    EXPECT_EQ(Text("TEXT"), "Az\r12  \rGH\r");
    const tTVXProgramm& z = TVXProgramme[zeile];
    EXPECT_EQ(z.cTextPruefsumme, XorPruefsumme8(ProgrammSpeicherAdresse(z.pAsciiA), ProgrammSpeicherAdresse(z.pAsciiE)));
    std::ifstream datei(ordner + "/FlashDrv/TORVEX/PROGRAMME/TEXT.ZTX", std::ios::binary);
    std::stringstream inhalt;
    inhalt << datei.rdbuf();
    EXPECT_NE(inhalt.str().find("12  "), std::string::npos);
}

// The save is handed over by the program's name: a delete through another
// door before the operating-mode thread's pass moves the rows down, and the
// file written is still the changed program's, not that of the row behind.
TEST_F(TextProgramme, ASaveAfterADeleteBeforeTheTextWritesTheChangedProgram) {
    ASSERT_EQ(Anmelden("VORN", "ZTX", "v\r"), 0);
    ASSERT_EQ(Anmelden("TEXT", "ZTX", "AB\r"), 0);
    ASSERT_EQ(Anmelden("HINTEN", "ZTX", "h\r"), 0);
    Laden("G171.N1.N2.N3.TEXT\rN10:=1\rEND\r");
    NRegister[0] = 1;
    NRegister[1] = 1;
    NRegister[2] = 'z';
    Lauf();
    ASSERT_EQ(atAblauf[0].bProgrammSpeichern.load(), 1);
    ASSERT_EQ(LoescheProgramm("VORN"), 0);
    ProgrammSpeicherAnforderungenBearbeiten();
    EXPECT_EQ(atAblauf[0].bProgrammSpeichern.load(), 0);
    const std::string programme = ordner + "/FlashDrv/TORVEX/PROGRAMME/";
    std::ifstream datei(programme + "TEXT.ZTX", std::ios::binary);
    std::stringstream inhalt;
    inhalt << datei.rdbuf();
    EXPECT_EQ(inhalt.str().substr(0, 3), "zB\r");
    EXPECT_FALSE(std::filesystem::exists(programme + "HINTEN.ZTX")) << "another row's file was written";

    // A program deleted before the pass has no file to write.
    Lauf();
    ASSERT_EQ(atAblauf[0].bProgrammSpeichern.load(), 1);
    ASSERT_EQ(LoescheProgramm("TEXT"), 0);
    ProgrammSpeicherAnforderungenBearbeiten();
    EXPECT_EQ(atAblauf[0].bProgrammSpeichern.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(programme + "TEXT.ZTX"));
    EXPECT_FALSE(std::filesystem::exists(programme + "HINTEN.ZTX"));
}

TEST_F(TextProgramme, LineEndsAndLongStrings) {
    ASSERT_EQ(Anmelden("TEXT", "ZTX", "AB\rCD\r"), 0);
    Laden("G171.N1.N2.N3.TEXT\rM1:=SM6\rN10:=1\rEND\r");
    for (int32_t zeichen : {10, 13, 0x100}) {
        NRegister[0] = 1;
        NRegister[1] = 1;
        NRegister[2] = zeichen;
        Lauf();
        EXPECT_EQ(NRegister[9], 1) << zeichen;  // nothing written, no wait
        EXPECT_TRUE(Merker1()) << zeichen;
    }
    EXPECT_EQ(Text("TEXT"), "AB\rCD\r");

    ASSERT_EQ(Anmelden("MAIN2", "ZNC", "G173.1.S1.TEXT\rN10:=1\rEND\r"), 0);
    S(1, "WXYZ");
    NRegister[9] = 0;
    Starten(1, "MAIN2");
    for (int i = 0; i < 5 && lAblaufFehlernummer.load() == 0; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 569);
    EXPECT_EQ(lAblaufFehlerWert.load(), 1);
    EXPECT_EQ(Text("TEXT"), "WX\rCD\r");  // the line's length written, the rest of the text kept
}

// The empty line after the last CR is a line: an empty STRING writes it (and
// the program waits for the save), anything longer does not fit; the line
// after it lies beyond the text.
TEST_F(TextProgramme, TheEmptyLineAfterTheLastCrIsWritten) {
    ASSERT_EQ(Anmelden("TEXT", "ZTX", "AB\rCD\r"), 0);
    Laden("G173.N1.S1.TEXT\rM1:=SM6\rN10:=1\rEND\r");
    struct Fall {
        int32_t zeile;
        std::string string;
        int32_t fehler;
    };
    for (const Fall& f : {Fall{3, "", 0}, Fall{3, "X", 569}, Fall{4, "", 569}}) {
        AlleAblaeufeLeeren();
        FehlerLoeschen();
        S(1, f.string);
        NRegister[0] = f.zeile;
        Lauf();
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler) << f.zeile << " " << f.string;
        if (f.fehler == 0) {
            EXPECT_EQ(NRegister[9], 0) << "no wait for the save";
            EXPECT_EQ(atAblauf[0].bProgrammSpeichern.load(), 1);
            ProgrammSpeicherAnforderungenBearbeiten();
            for (int i = 0; i < 5 && NRegister[9] == 0; ++i) AblaufInterpreterSchritt();
            EXPECT_EQ(NRegister[9], 1);
            EXPECT_FALSE(Merker1());
        }
        EXPECT_EQ(Text("TEXT"), "AB\rCD\r");
    }
}

TEST_F(TextProgramme, MissingProgramAndWrongType) {
    Laden("G172.1.S2.NIX\rN10:=1\rEND\r");
    Lauf();
    EXPECT_EQ(lAblaufFehlernummer.load(), 513);
    FehlerLoeschen();
    ASSERT_EQ(Anmelden("ANDERS", "ZNC", "N1:=1\rEND\r"), 0);
    ASSERT_EQ(Anmelden("MAIN3", "ZNC", "G172.1.S2.ANDERS\rN10:=1\rEND\r"), 0);
    NRegister[9] = 0;
    Starten(2, "MAIN3");
    for (int i = 0; i < 5 && lAblaufFehlernummer.load() == 0; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 564);
}

}  // namespace
