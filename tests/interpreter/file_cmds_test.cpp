// The file statements end to end: program texts through check, compile and
// the interpreter, the requests served by the slot's real file worker, which
// the real creator thread starts, on files in the test's own data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "file_thread_start.h"
#include "interpreter/file_cmds.h"
#include "interpreter_fixture.h"
#include "programs/opcodes.h"
#include "programs/program_files.h"
#include "tests/support/thread_wakeups.h"

namespace {

namespace fs = std::filesystem;

class DateiBefehle : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        DateiThreadBereit();
        wurzel = ordner + "/HardDisk";
    }

    std::string wurzel;

    void Laden(const std::string& text) {
        ASSERT_EQ(Anmelden("MAIN", "ZNC", text), 0) << acKompilerFehlerText;
    }
    static void S(int n, const std::string& text) {
        char* s = HoleStringVariable(static_cast<int16_t>(n));
        std::memset(s, 0, ABLAUF_STRING_GROESSE);
        std::memcpy(s, text.data(), std::min<size_t>(text.size(), ABLAUF_STRING_GROESSE - 1));
    }
    // Runs MAIN in slot 0 until it sets N1.
    void Lauf() {
        NRegister[0] = 0;
        Starten(0, "MAIN");
        ASSERT_TRUE(DateiSchritteBis([] { return NRegister[0] != 0 || lAblaufFehlernummer.load() != 0; },
                                     [] { AblaufInterpreterSchritt(); }));
        ASSERT_EQ(lAblaufFehlernummer.load(), 0);
    }
    static int32_t Fehlernummer() { return atAblauf[0].Datei.lFehler.Nr.load(); }
    std::string Inhalt(const std::string& name) const {
        std::ifstream f(wurzel + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void Anlegen(const std::string& name, const std::string& inhalt) const {
        fs::create_directories(wurzel);
        std::ofstream(wurzel + "/" + name, std::ios::binary) << inhalt;
    }
};

// N1 = 1 on success, 2 at the error label with N2 = FILE.ERROR and S9 its
// text; the file is closed on both ways.
constexpr const char* FEHLER_TEIL = "$ERR\rN2:=FILE.ERROR\rS9:=FILE.ERROR\rFILE.USB.CLOSE\rN1:=2\rEND\r";

TEST_F(DateiBefehle, CreateEmptiesOpenAppendsAndBothCreateAMissingFile) {
    Anlegen("A.TXT", "OLD CONTENT");
    Laden(std::string("FILE.USB.CREATE.S1.ERR\rFILE.USB.WRITE.S2.ERR\rFILE.USB.CLOSE\r"
                      "FILE.USB.OPEN.S1.ERR\rFILE.USB.WRITELN.S2.ERR\rFILE.USB.CLOSE\r"
                      "FILE.USB.OPEN.S3.ERR\rFILE.USB.WRITELN.S4.ERR\rFILE.USB.CLOSE\r"
                      "FILE.USB.CREATE.S5.ERR\rFILE.USB.WRITE.S2.ERR\rFILE.USB.CLOSE\rN1:=1\rEND\r") +
          FEHLER_TEIL);
    S(1, "A.TXT");
    S(2, "xy");
    S(3, "B.TXT");
    S(4, "");
    S(5, "C.TXT");
    Lauf();
    EXPECT_EQ(NRegister[0], 1) << NRegister[1];
    EXPECT_EQ(Inhalt("A.TXT"), "xyxy\r\n");
    EXPECT_EQ(Inhalt("B.TXT"), "\r\n");  // WRITELN of an empty STRING writes the line end
    EXPECT_EQ(Inhalt("C.TXT"), "xy");
    EXPECT_EQ(atAblauf[0].Datei.lGeschrieben.load(), 2u);
}

// The creator thread and a slot's worker, their requests done, wait for the
// next one without waking.
TEST_F(DateiBefehle, IdleFileThreadsSleepUntilARequestIsPosted) {
    Laden(std::string("FILE.USB.CREATE.S1.ERR\rFILE.USB.CLOSE\rN1:=1\rEND\r") + FEHLER_TEIL);
    S(1, "IDLE.TXT");
    Lauf();
    ASSERT_EQ(NRegister[0], 1) << NRegister[1];
    ASSERT_TRUE(DateiSchritteBis([] { return DateiZeitLaeuft(atAblauf[0].Datei); }, [] {}));
    // Threads that looked for work every millisecond woke about 300 times each.
    EXPECT_LT(test_hilfe::WeckungenIn({"tvx-autofile", "tvx-file"}, 300), 10);
}

TEST_F(DateiBefehle, ReadOfAtMost8192Bytes) {
    Laden(std::string("FILE.USB.OPENREAD.S1.ERR\rN3:=FILE.USB.LINES.COUNT\rFILE.USB.CLOSE\r"
                      "N4:=FILE.USB.LINES.COUNT\rN1:=1\rEND\r"
                      "$ERR\rN2:=FILE.ERROR\rS2:=FILE.USB.READLINE.1.ERR2\rFILE.USB.CLOSE\rN1:=2\rEND\r"
                      "$ERR2\rN3:=FILE.ERROR\rFILE.USB.CLOSE\rN1:=3\rEND\r"));
    Anlegen("GROSS.TXT", std::string(8192, 'x'));
    S(1, "GROSS.TXT");
    Lauf();
    EXPECT_EQ(NRegister[0], 1);
    EXPECT_EQ(NRegister[2], 1);   // one line
    EXPECT_EQ(NRegister[3], -1);  // no data after the close

    Anlegen("GROSS.TXT", std::string(8193, 'x'));
    Lauf();
    EXPECT_EQ(NRegister[0], 3);
    EXPECT_EQ(NRegister[1], DATEI_FEHLER_ZU_GROSS);
    EXPECT_EQ(NRegister[2], DATEI_FEHLER_NICHT_GEOEFFNET);
}

TEST_F(DateiBefehle, LinesOfAReadFile) {
    Laden(std::string("FILE.USB.OPENREAD.S1.ERR\rN3:=FILE.USB.LINES.COUNT\rS2:=FILE.USB.READLINE.N5.ERR\r"
                      "FILE.USB.CLOSE\rN1:=1\rEND\r") +
          FEHLER_TEIL);
    Anlegen("Z.TXT", "A\r\nB\r\n" + std::string(79, 'c') + "\r\n" + std::string(80, 'e') + "\r\n" +
                         std::string(81, 'd') + "\r\n");
    S(1, "Z.TXT");
    struct Fall {
        int32_t zeile;
        int32_t ergebnis;  // N1
        int32_t fehler;
        std::string text;
    };
    const Fall faelle[] = {
        {1, 1, 0, "A"},
        {2, 1, 0, "B"},
        {3, 1, 0, std::string(79, 'c')},
        // 80 characters may be cut from a longer line: both jump and keep 80.
        {4, 2, DATEI_FEHLER_ZEILE_ZU_LANG, std::string(80, 'e')},
        {5, 2, DATEI_FEHLER_ZEILE_ZU_LANG, std::string(80, 'd')},
        {6, 1, 0, ""},
        {0, 2, DATEI_FEHLER_ZEILE_FEHLT, "?"},
        {7, 2, DATEI_FEHLER_ZEILE_FEHLT, "?"},
    };
    for (const Fall& f : faelle) {
        S(2, "?");
        NRegister[4] = f.zeile;
        Lauf();
        EXPECT_EQ(NRegister[0], f.ergebnis) << f.zeile;
        if (f.fehler != 0) {
            EXPECT_EQ(NRegister[1], f.fehler) << f.zeile;
        }
        EXPECT_EQ(std::string(HoleStringVariable(2)), f.text) << f.zeile;
    }
    EXPECT_EQ(NRegister[2], 5);

    Anlegen("Z.TXT", "A\r\nB\r\n");
    NRegister[4] = 3;
    Lauf();
    EXPECT_EQ(NRegister[2], 2);  // a last line ended by CR LF adds none
    EXPECT_EQ(NRegister[0], 1);
    EXPECT_STREQ(HoleStringVariable(2), "");
}

TEST_F(DateiBefehle, ASecondCreateWithoutCloseTimesOut) {
    Laden(std::string("FILE.USB.CREATE.S1.ERR\rFILE.USB.CREATE.S1.ERR\rN1:=1\rEND\r") + FEHLER_TEIL);
    S(1, "T.TXT");
    Lauf();
    EXPECT_EQ(NRegister[0], 2);
    EXPECT_EQ(NRegister[1], DATEI_FEHLER_TIMEOUT);
    EXPECT_STREQ(HoleStringVariable(9), "File.Fehler: Time Out bei Zugriff");
}

// Every file wait looks at the countdown first: run out, it times out with
// 100000 and jumps even when the worker has just finished the request; then it
// waits while the request or the worker's action is pending, and goes on when
// both are clear.
TEST_F(DateiBefehle, EveryWaitTestsTheCountdownBeforeTheDoneFlag) {
    const struct {
        uint16_t opcode;
        std::atomic<uint8_t> tAutomatikFile::*anforderung;
    } waits[] = {
        {OP_FILEUSB_WARTE_ERSTELLT, &tAutomatikFile::bErstellen},
        {OP_FILEUSB_WARTE_ANHAENGEN, &tAutomatikFile::bAnhaengen},
        {OP_FILEUSB_WARTE_GEOEFFNET, &tAutomatikFile::bLesen},
        {OP_FILEUSB_WARTE_GESCHRIEBEN, &tAutomatikFile::bSchreibeString},
        {OP_FILEUSB_WARTE_ZEILE_GESCHRIEBEN, &tAutomatikFile::bSchreibeZeile},
        {OP_FILEUSB_WARTE_KOPIERT, &tAutomatikFile::bKopieren},
        {OP_FILEUSB_WARTE_GESCHLOSSEN, &tAutomatikFile::bSchliessen},
    };
    const struct {
        const char* was;
        int32_t countdown;
        bool anforderung;
        bool inBearbeitung;
        int64_t ip;  // words from the code start after one step: 0 waits, 8 goes on, 12 jumps
        int32_t fehler;
    } faelle[] = {
        {"done, countdown run out", 0, false, false, 12, DATEI_FEHLER_TIMEOUT},
        {"done, countdown below 0", -3, false, false, 12, DATEI_FEHLER_TIMEOUT},
        {"pending, countdown run out", 0, true, false, 12, DATEI_FEHLER_TIMEOUT},
        {"worker busy", 1, false, true, 0, 0},
        {"request pending", 1, true, false, 0, 0},
        {"done", 1, false, false, 8, 0},
    };
    // A slot whose file worker no test starts: nothing serves the flags set here.
    constexpr int32_t SLOT = 60;
    int nummer = 0;
    for (const auto& w : waits) {
        for (const auto& f : faelle) {
            SCOPED_TRACE(std::to_string(w.opcode) + ": " + f.was);
            const std::string name = "W" + std::to_string(++nummer);
            RohProgramm(name.c_str(), {w.opcode, 8, 1, 0, 12, 0, 0, 0, 13, 4, 2, 0, 13, 4, 3, 0});
            AlleAblaeufeLeeren();
            Starten(SLOT, name.c_str());
            tAutomatikFile& d = atAblauf[SLOT].Datei;
            AutomatikFileFehlerSetzen(d, 0);
            d.*w.anforderung = f.anforderung ? 1 : 0;
            d.bAktionInBearbeitung = f.inBearbeitung ? 1 : 0;
            atAblauf[SLOT].lZaehler10ms = f.countdown;
            AblaufInterpreterSchritt();
            EXPECT_EQ(Ip(SLOT, name.c_str()), f.ip);
            EXPECT_EQ(d.lFehler.Nr.load(), f.fehler);
            d.*w.anforderung = 0;
            d.bAktionInBearbeitung = 0;
        }
    }
    AlleAblaeufeLeeren();
}

TEST_F(DateiBefehle, AnEmptyWriteFailsAtOnce) {
    Laden(std::string("FILE.USB.WRITE.S1.ERR\rN1:=1\rEND\r") + FEHLER_TEIL);
    S(1, "");
    Lauf();
    EXPECT_EQ(NRegister[0], 2);
    EXPECT_EQ(NRegister[1], DATEI_FEHLER_ZIELNAME);
    EXPECT_EQ(atAblauf[0].Datei.bSchreibeString.load(), 0);  // no request reached the worker
}

TEST_F(DateiBefehle, CopyOfAProgram) {
    Laden(std::string("FILE.USB.COPY.S1.S2.ERR\rN1:=1\rEND\r") + FEHLER_TEIL);
    ASSERT_EQ(SchreibeProgrammDatei(SucheProgrammIndex("MAIN")), 0);
    S(1, "KEIN.ZNC");
    S(2, "KOPIE.ZNC");
    Lauf();
    EXPECT_EQ(NRegister[0], 2);
    EXPECT_EQ(NRegister[1], DATEI_FEHLER_QUELLE_FEHLT);

    Anlegen("KOPIE.ZNC", "old and longer than the program");
    S(1, "main.znc");
    Lauf();
    EXPECT_EQ(NRegister[0], 1) << NRegister[1];
    std::ifstream f(ordner + "/FlashDrv/TORVEX/PROGRAMME/MAIN.ZNC", std::ios::binary);
    std::stringstream programm;
    programm << f.rdbuf();
    EXPECT_EQ(Inhalt("KOPIE.ZNC"), programm.str());
}

TEST_F(DateiBefehle, NamesThatLeaveTheUserFilesAreRefused) {
    Laden(std::string("FILE.USB.CREATE.S1.ERR\rFILE.USB.CLOSE\rN1:=1\rEND\r") + FEHLER_TEIL);
    for (const char* name : {"..\\ESCAPE.TXT", "../ESCAPE.TXT", "SUB\\..\\..\\ESCAPE.TXT", "\\ESCAPE.TXT",
                             "/ESCAPE.TXT", "C:ESCAPE.TXT", "..", "A?.TXT"}) {
        S(1, name);
        Lauf();
        EXPECT_EQ(NRegister[0], 2) << name;
        EXPECT_EQ(NRegister[1], DATEI_FEHLER_ZIELNAME) << name;
    }
    EXPECT_FALSE(fs::exists(ordner + "/ESCAPE.TXT"));
    EXPECT_FALSE(fs::exists(ordner + "/HardDisk/ESCAPE.TXT"));
    // A name with a folder part inside the user files is a name like any other.
    fs::create_directories(wurzel + "/SUB");
    S(1, "SUB\\IN.TXT");
    Lauf();
    EXPECT_EQ(NRegister[0], 1) << NRegister[1];
    EXPECT_TRUE(fs::exists(wurzel + "/SUB/IN.TXT"));
}

TEST(NutzerDateiname, RootAndRefusals) {
    char ziel[DATEI_NAME_GROESSE];
    ASSERT_TRUE(NutzerDateinameBilden(ziel, "LOG.TXT"));
    EXPECT_STREQ(ziel, "\\HardDisk\\LOG.TXT");
    EXPECT_TRUE(NutzerDateinameBilden(ziel, "A..B.TXT"));
    EXPECT_TRUE(NutzerDateinameBilden(ziel, "DIR/..X"));
    for (const char* name : {"", "..", "..\\", "A\\..", "A/../B", "\\X", "/X", "D:\\X", "X|Y"}) {
        EXPECT_FALSE(NutzerDateinameBilden(ziel, name)) << name;
    }
    EXPECT_FALSE(NutzerDateinameBilden(ziel, std::string(250, 'x').c_str()));
}

}  // namespace
