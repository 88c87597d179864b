// Companion programs: the system console asks for the editor or the tool
// (unit 99, registers 15 and 16); the operating-mode thread starts the
// program file of the product folder as a real process, waits in state 4 and
// goes to state 2 when it has ended. The programs here are small shell
// scripts that note their arguments and run until the test lets them end.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../modbus/units_fixture.h"
#include "core/console.h"
#include "core/main_window.h"
#include "runtime/operating_mode.h"

using namespace modbus_test;

namespace {

class Begleitprogramm : public ModbusEinheiten {
protected:
    void SetUp() override {
        ModbusEinheiten::SetUp();
        Speichermedium = 0;
        BetriebsartVorher = 1;
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer = 0;
        Speichere(AllgParameter[2], 0);
    }
    void TearDown() override {
        for (const std::string& p : programme) std::ofstream(p + ".ende").put('x');
        sToolStartAnforderung = 0;
        sEditorStartAnforderung = 0;
        Speichermedium = 0;
        BetriebsartVorher = 0;
        ModbusEinheiten::TearDown();
    }

    // A program file in the product folder that writes its arguments to
    // <file>.args and ends (with code 0) once <file>.ende exists.
    std::string Programm(const std::string& ordner, const std::string& name) {
        const std::string pfad = this->ordner + "/" + ordner + "/TORVEX/" + name;
        std::filesystem::create_directories(this->ordner + "/" + ordner + "/TORVEX");
        {
            std::ofstream f(pfad);
            f << "#!/bin/sh\necho \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n"
                 "while [ ! -e \"$0.ende\" ]; do sleep 0.01; done\n";
        }
        chmod(pfad.c_str(), 0755);
        programme.push_back(pfad);
        return pfad;
    }
    // Passes of the operating-mode thread (in real time, since the program
    // is a real process) until `bedingung` holds.
    static bool PassenBis(const std::function<bool()>& bedingung) {
        for (int i = 0; i < 5000; ++i) {
            if (bedingung()) return true;
            BetriebsartDurchlauf();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return bedingung();
    }
    static std::string Argumente(const std::string& pfad) {
        std::string s;
        std::getline(std::ifstream(pfad + ".args"), s);
        return s;
    }
    static bool Existiert(const std::string& p) { return std::filesystem::exists(p); }

    std::vector<std::string> programme;
};

TEST_F(Begleitprogramm, EditorRequest3StartsTheEditorWithEnAndZtxAndEndsInState2) {
    const std::string editor = Programm("FlashDrv", "TORVEX_Editor.exe");
    Speichere(AllgParameter[0], 2);
    const Bytes a = Anfrage(99, 6, 16, 3);
    EXPECT_TRUE(SchreibAntwort(Konsole(a), a));
    EXPECT_EQ(sEditorStartAnforderung.load(), 3);
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 4u);
    EXPECT_EQ(sEditorStartAnforderung.load(), 0);
    ASSERT_TRUE(PassenBis([&] { return Existiert(editor + ".args"); }));
    EXPECT_EQ(Argumente(editor), "EN ZTX");
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 4u);  // still running
    std::ofstream(editor + ".ende").put('x');
    ASSERT_TRUE(PassenBis([] { return Betriebsart.load() == 2u; }));
}

TEST_F(Begleitprogramm, OtherRequestValuesGiveTvx) {
    const std::string editor = Programm("FlashDrv", "TORVEX_Editor.exe");
    Speichere(AllgParameter[0], 1);
    for (int16_t wert : {1, -1}) {
        std::filesystem::remove(editor + ".args");
        std::filesystem::remove(editor + ".ende");
        Betriebsart = 1;
        sEditorStartAnforderung = wert;
        BetriebsartDurchlauf();
        ASSERT_EQ(Betriebsart.load(), 4u) << wert;
        ASSERT_TRUE(PassenBis([&] { return Existiert(editor + ".args"); }));
        EXPECT_EQ(Argumente(editor), "DE TVX") << wert;
        std::ofstream(editor + ".ende").put('x');
        ASSERT_TRUE(PassenBis([] { return Betriebsart.load() == 2u; }));
    }
}

TEST_F(Begleitprogramm, ToolAndEditorTogetherStartTheToolAndClearTheEditorRequestAtItsEnd) {
    const std::string werkzeug = Programm("StorageCard", "TORVEX_Tool.exe");
    const std::string editor = Programm("StorageCard", "TORVEX_Editor.exe");
    Speichermedium = 2;
    Speichere(AllgParameter[0], 1);
    sToolStartAnforderung = 4;
    sEditorStartAnforderung = 5;
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 4u);
    EXPECT_EQ(sToolStartAnforderung.load(), 0);
    EXPECT_EQ(sEditorStartAnforderung.load(), 5);
    ASSERT_TRUE(PassenBis([&] { return Existiert(werkzeug + ".args"); }));
    EXPECT_EQ(Argumente(werkzeug), "DE ZAB");
    EXPECT_EQ(sEditorStartAnforderung.load(), 5);
    std::ofstream(werkzeug + ".ende").put('x');
    ASSERT_TRUE(PassenBis([] { return Betriebsart.load() == 2u; }));
    EXPECT_EQ(sEditorStartAnforderung.load(), 0);
    EXPECT_FALSE(Existiert(editor + ".args"));
}

TEST_F(Begleitprogramm, AMissingProgramFileConsumesTheRequestAndKeepsTheState) {
    for (uint32_t zustand : {1u, 2u}) {
        Betriebsart = zustand;
        BetriebsartVorher = zustand;
        sToolStartAnforderung = 2;
        BetriebsartDurchlauf();
        EXPECT_EQ(sToolStartAnforderung.load(), 0) << zustand;
        EXPECT_EQ(Betriebsart.load(), zustand);
    }
}

}  // namespace
