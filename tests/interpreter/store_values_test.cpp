// STORE writes the current register values back into a stored program: into
// its word code (the next run starts with them) and into its text in place
// (the file shows them), and waits until the operating-mode thread has
// written the program file.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/formatting.h"
#include "core/process_image.h"
#include "interpreter/flow.h"
#include "interpreter_fixture.h"
#include "programs/opcodes.h"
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
    std::string Datei(const std::string& name) const {
        std::ifstream f(ordner + "/FlashDrv/TORVEX/PROGRAMME/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // A program whose line 1 is the marker line "M<n>:=<0|1>" and line 2 END:
    // registered as the N line of the same shape, whose text and record are
    // then made the marker line's (the record of "Mn:=1" is opcode 9, length
    // 6, line, the marker's word and bit, 0; of "Mn:=0" opcode 10).
    static void MerkerZeileAnmelden(const char* name, const char* zeile) {
        std::string nZeile = zeile;
        nZeile[0] = 'N';
        ASSERT_EQ(Anmelden(name, "ZNC", nZeile + "\rEND\r"), 0) << acKompilerFehlerText;
        const tTVXProgramm& z = TVXProgramme[SucheProgrammIndex(name)];
        reinterpret_cast<char*>(ProgrammSpeicherAdresse(z.pAsciiA))[0] = 'M';
        auto* befehl = reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(z.pCodeA));
        ASSERT_EQ(befehl[0], OP_N_LITERAL);
        ASSERT_EQ(befehl[1], 6);
        const int n = std::atoi(zeile + 1);
        const char wert = zeile[std::strlen(zeile) - 1];
        befehl[0] = wert == '1' ? OP_M_SETZEN : OP_M_LOESCHEN;
        befehl[3] = static_cast<uint16_t>((n - 1) / 16);
        befehl[4] = static_cast<uint16_t>((n - 1) % 16);
        befehl[5] = 0;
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

// Marker and STRING value lines, and the field-length refusals: each line is
// line 1 of its own program, STOREd from slot 1; the text, the file and the
// code (a run of the stored program with cleared values) are each checked.
TEST_F(StoreWerte, MarkerAndStringLinesAndFieldLengthRefusals) {
    struct tFall {
        const char* name;      // program name
        const char* zeile;     // line 1 as downloaded
        void (*werte)();       // the values STORE takes
        const char* erwartet;  // line 1 after STORE
        int32_t fehler;        // 0, or 569 for line 1
        void (*loeschen)();    // clears the values before the stored program runs (null: no run)
        bool (*gelaufen)();    // the values the stored code gave
    };
    static const tFall faelle[] = {
        {"VALM1", "M5:=0", [] { MerkerSetzen(4, 1); }, "M5:=1", 0, nullptr, nullptr},
        {"VALM2", "M6:=1", [] { MerkerSetzen(5, 0); }, "M6:=0", 0, nullptr, nullptr},
        {"VALM3", "M7:=1", [] { MerkerSetzen(6, 1); }, "M7:=1", 0, nullptr, nullptr},
        {"VALS1", "S2:=\"abcdefgh\"", [] { std::strcpy(StringVariablen[1], "xy"); }, "S2:=\"xy      \"", 0,
         [] { std::memset(StringVariablen[1], 0, STRINGVARIABLE_LAENGE); },
         [] { return std::string(StringVariablen[1]) == "xy"; }},
        // A STRING exactly as long as its field fits.
        {"VALS2", "S3:=\"abc\"", [] { std::strcpy(StringVariablen[2], "xyz"); }, "S3:=\"xyz\"", 0,
         [] { std::memset(StringVariablen[2], 0, STRINGVARIABLE_LAENGE); },
         [] { return std::string(StringVariablen[2]) == "xyz"; }},
        // One character longer than the field: refused, the line stays.
        {"VALS3", "S3:=\"abc\"", [] { std::strcpy(StringVariablen[2], "wxyz"); }, "S3:=\"abc\"", 569, nullptr,
         nullptr},
        // The own STRING cannot be stored.
        {"VALS4", "S0:=\"abc\"", [] {}, "S0:=\"abc\"", 569, nullptr, nullptr},
        // A number exactly as long as its field is refused (no room is left).
        {"VALN1", "N5:=12", [] { NRegister[4] = 99; }, "N5:=12", 569, nullptr, nullptr},
        {"VALN2", "N5:=12", [] { NRegister[4] = 7; }, "N5:=7 ", 0, [] { NRegister[4] = 0; },
         [] { return NRegister[4] == 7; }},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        AlleAblaeufeLeeren();
        FehlerLoeschen();
        if (f.zeile[0] == 'M') {
            MerkerZeileAnmelden(f.name, f.zeile);
        } else {
            ASSERT_EQ(Anmelden(f.name, "ZNC", std::string(f.zeile) + "\rEND\r"), 0) << acKompilerFehlerText;
        }
        f.werte();
        const std::string speichert = std::string("S") + f.name;
        ASSERT_EQ(Anmelden(speichert.c_str(), "ZNC", std::string("STORE ") + f.name + "\rEND\r"), 0)
            << acKompilerFehlerText;
        Starten(1, speichert.c_str());
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        if (f.fehler != 0) {
            EXPECT_EQ(lAblaufFehlerWert.load(), 1);
        }
        EXPECT_EQ(MaschinenSteuerblock.bStoreErgebnis.load(), f.fehler == 0 ? 1 : 0);
        ASSERT_EQ(atAblauf[1].bProgrammSpeichern.load(), 1);
        ASSERT_EQ(SchreibeProgrammDatei(atAblauf[1].lSpeicherZeile.load()), 0);
        atAblauf[1].bProgrammSpeichern = 0;
        const std::string erwartet = std::string(f.erwartet) + "\rEND\r";
        EXPECT_EQ(Text(f.name).substr(0, erwartet.size()), erwartet);
        EXPECT_EQ(Datei(std::string(f.name) + ".ZNC").substr(0, erwartet.size()), erwartet);
        if (f.zeile[0] == 'M') {
            // The record's opcode follows the marker: 9 set, 10 clear.
            const tTVXProgramm& z = TVXProgramme[SucheProgrammIndex(f.name)];
            const auto* befehl = reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(z.pCodeA));
            EXPECT_EQ(befehl[0], f.erwartet[4] == '1' ? OP_M_SETZEN : OP_M_LOESCHEN);
        }
        if (f.loeschen == nullptr) continue;

        AlleAblaeufeLeeren();
        FehlerLoeschen();
        f.loeschen();
        Starten(2, f.name);
        for (int i = 0; i < 4; ++i) AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        EXPECT_TRUE(f.gelaufen());
    }
}

// A line that begins like a value line but names no register or marker
// number, or one outside 1..8192, is refused with 569 and left as it stands,
// rather than rewritten with the value of a register that does not exist;
// the value lines after it are still rewritten.
TEST_F(StoreWerte, LinesWithoutAValidNumberAreRefusedUnchanged) {
    struct tFall {
        const char* name;
        const char* zeile;   // line 1 as downloaded (null: see text)
        const char* text;    // line 1 as it stands in the text, when not `zeile`
    };
    static const tFall faelle[] = {
        {"VALX1", "RES M20.M40", nullptr},    // R without a number
        {"VALX2", "MESSAGE.0.0", nullptr},    // M without a number
        {"VALX3", "N5:=1234", "N9999:=1"},    // a number beyond the registers
        {"VALX4", "N5:=1234", "N0:=1234"},
        {"VALX5", "N5:=1234", "M0:=1234"},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        AlleAblaeufeLeeren();
        FehlerLoeschen();
        ASSERT_EQ(Anmelden(f.name, "ZNC", std::string(f.zeile) + "\rN6:=1000\rEND\r"), 0) << acKompilerFehlerText;
        const std::string zeile = f.text != nullptr ? f.text : f.zeile;
        if (f.text != nullptr) {
            const tTVXProgramm& z = TVXProgramme[SucheProgrammIndex(f.name)];
            std::memcpy(ProgrammSpeicherAdresse(z.pAsciiA), f.text, std::strlen(f.text));
        }
        NRegister[5] = 45;
        const std::string speichert = std::string("S") + f.name;
        ASSERT_EQ(Anmelden(speichert.c_str(), "ZNC", std::string("STORE ") + f.name + "\rEND\r"), 0)
            << acKompilerFehlerText;
        Starten(1, speichert.c_str());
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), 569);
        EXPECT_EQ(lAblaufFehlerWert.load(), 1);
        EXPECT_EQ(MaschinenSteuerblock.bStoreErgebnis.load(), 0);
        const std::string erwartet = zeile + "\rN6:=45  \rEND\r";
        EXPECT_EQ(Text(f.name).substr(0, erwartet.size()), erwartet);
    }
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
