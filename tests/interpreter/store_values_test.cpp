// STORE writes the current register values back into a stored program: into
// its word code (the next run starts with them) and into its text in place
// (the file shows them), and waits until the operating-mode thread has
// written the program file.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/formatting.h"
#include "interpreter/flow.h"
#include "interpreter_fixture.h"
#include "programs/program_files.h"

namespace {

class StoreWerte : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SimulationBeenden();
    }

    static std::string Text(const char* name) {
        const tTVXProgramm& z = TVXProgramme[SucheProgrammIndex(name)];
        const auto* p = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(z.pAsciiA));
        return std::string(p, z.pAsciiE - z.pAsciiA);
    }
    std::string Datei(const char* name) const {
        std::ifstream f(ordner + "/FlashDrv/TORVEX/PROGRAMME/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Runs STORE in slot 1 as the interpreter and the operating-mode thread
    // do: the STORE step, the file write the slot asks for, the wait's end.
    void StoreAusfuehren(const char* programm) {
        ASSERT_EQ(Anmelden("SAVE", "ZNC", std::string("STORE ") + programm + "\rEND\r"), 0) << acKompilerFehlerText;
        Starten(1, "SAVE");
        AblaufInterpreterSchritt();
        ASSERT_EQ(atAblauf[1].bProgrammSpeichern.load(), 1);
        AblaufInterpreterSchritt();  // the wait for the file stays
        EXPECT_EQ(atAblauf[1].bBelegt.load(), 1);
        ASSERT_EQ(SchreibeProgrammDatei(atAblauf[1].lSpeicherZeile.load()), 0);
        atAblauf[1].bProgrammSpeichern = 0;
        AblaufInterpreterSchritt();  // wait over, END
        AblaufInterpreterSchritt();
        EXPECT_EQ(atAblauf[1].bBelegt.load(), 0);
    }
};

// N and R value lines get the register values, padded with blanks to the
// field; a comment after the value stays; the code gets them too.
TEST_F(StoreWerte, NAndRValueLinesAreRewrittenInCodeTextAndFile) {
    ASSERT_EQ(Anmelden("VALS", "ZNC",
                       "N5:=1234\r"
                       "R2:=0.0000000000 ;Startwert\r"
                       "END\r"),
              0)
        << acKompilerFehlerText;
    NRegister[4] = 123;
    RRegister[1] = 2.25f;
    StoreAusfuehren("VALS");
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.bStoreErgebnis.load(), 1);

    char r[FLOAT_TEXT_LAENGE];
    FloatZuText(2.25f, r);
    std::string rFeld = "0.0000000000 ";
    std::string rText = r;
    rText.resize(rFeld.size(), ' ');
    const std::string erwartet = "N5:=123 \rR2:=" + rText + ";Startwert\rEND\r";
    EXPECT_EQ(Text("VALS").substr(0, erwartet.size()), erwartet);
    EXPECT_NE(Datei("VALS.ZNC").find("N5:=123 "), std::string::npos);
    EXPECT_NE(Datei("VALS.ZNC").find("R2:=" + rText + ";Startwert"), std::string::npos);

    // The code starts with the stored values: run VALS with cleared registers.
    NRegister[4] = 0;
    RRegister[1] = 0;
    Starten(2, "VALS");
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(NRegister[4], 123);
    EXPECT_EQ(RRegister[1], 2.25f);
}

// A value that does not fit its field raises 569 with the line; the lines
// that fit are still rewritten; STOREEND keeps the values behind it, and
// STORESTART takes them up again.
TEST_F(StoreWerte, FieldsTooShortRaise569AndStoreEndKeepsItsLines) {
    ASSERT_EQ(Anmelden("VALS", "ZNC",
                       "N5:=7\r"       // 1: one character, 123 does not fit
                       "N6:=1000\r"    // 2
                       "STOREEND\r"    // 3
                       "N7:=1000\r"    // 4: kept
                       "STORESTART\r"  // 5
                       "N8:=1000\r"    // 6
                       "END\r"),
              0)
        << acKompilerFehlerText;
    NRegister[4] = 123;
    NRegister[5] = 45;
    NRegister[6] = 46;
    NRegister[7] = 47;
    ASSERT_EQ(Anmelden("SAVE", "ZNC", "STORE VALS\rEND\r"), 0) << acKompilerFehlerText;
    Starten(1, "SAVE");
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 569);
    EXPECT_EQ(lAblaufFehlerWert.load(), 1);
    EXPECT_EQ(MaschinenSteuerblock.bStoreErgebnis.load(), 0);
    EXPECT_EQ(atAblauf[1].bProgrammSpeichern.load(), 1);  // the file is still written
    const std::string text = Text("VALS");
    EXPECT_NE(text.find("N5:=7\r"), std::string::npos);
    EXPECT_NE(text.find("N6:=45  \r"), std::string::npos);
    EXPECT_NE(text.find("N7:=1000\r"), std::string::npos);
    EXPECT_NE(text.find("N8:=47  \r"), std::string::npos);

    // In the code, N5 took the value (the code has no field to overflow),
    // N7 behind STOREEND kept its constant.
    NRegister[4] = NRegister[5] = NRegister[6] = NRegister[7] = 0;
    AlleAblaeufeLeeren();
    FehlerLoeschen();
    Starten(2, "VALS");
    for (int i = 0; i < 8; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(NRegister[4], 123);
    EXPECT_EQ(NRegister[5], 45);
    EXPECT_EQ(NRegister[6], 1000);
    EXPECT_EQ(NRegister[7], 47);
}

// STORE of a program that does not exist raises 513 and writes nothing.
TEST_F(StoreWerte, StoreOfAMissingProgramRaises513) {
    ASSERT_EQ(Anmelden("SAVE", "ZNC", "STORE FEHLT\rEND\r"), 0) << acKompilerFehlerText;
    Starten(1, "SAVE");
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_PROGRAMM_NICHT_VORHANDEN);
    EXPECT_EQ(atAblauf[1].bProgrammSpeichern.load(), 0);
}

}  // namespace
