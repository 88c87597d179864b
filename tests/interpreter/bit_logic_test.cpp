// Bit logic, the own-STRING byte and date commands and the DATA tables, run
// end to end: program text through the check and the compiler into the store,
// then through the interpreter step in simulation mode.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "core/formatting.h"
#include "core/process_image.h"
#include "interpreter/step.h"
#include "interpreter_fixture.h"

namespace {

constexpr int32_t SLOT = 2;

class BitLogik : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        for (auto& w : Eingaenge) w.store(0);
        for (auto& w : Ausgaenge) w.store(0);
        for (auto& g : AusgangGeaendert) g.store(0);
    }
    void TearDown() override {
        LokaleZeitFestlegen(nullptr);
        for (auto& w : Eingaenge) w.store(0);
        for (auto& w : Ausgaenge) w.store(0);
        for (auto& g : AusgangGeaendert) g.store(0);
        InterpreterTest::TearDown();
    }

    // Registers the lines (END appended) as a ZNC program and starts it in
    // the slot; the registration must pass the check and the compiler.
    void Laden(const std::string& zeilen) {
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        ASSERT_EQ(Anmelden("P", "ZNC", zeilen + "END\r"), 0) << acKompilerFehlerText;
        Starten(SLOT, "P");
    }
    static void Schritt() { AblaufInterpreterSchritt(); }
    static int64_t Position() { return Ip(SLOT, "P"); }
    static int8_t Akku() { return atAblauf[SLOT].LogikAkku.load(); }
    static int32_t Fehler() { return lAblaufFehlernummer.load(); }
    static std::string EigenerString() { return std::string(atAblauf[SLOT].acString); }
    static uint8_t Byte(int i) { return static_cast<uint8_t>(atAblauf[SLOT].acString[i]); }
    // Runs steps until the slot stands on END (the last record), at most n.
    void BisEnde(int n = 50) {
        for (int i = 0; i < n && Fehler() == 0; ++i) {
            Schritt();
            if (AmEnde()) return;
        }
    }
    static bool AmEnde() {
        const uint32_t ip = Lade(atAblaufKontext[SLOT].pBefehl);
        if (ip == KEINE_ADRESSE) return true;
        const auto* w = reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(ip));
        return w[0] == 13;
    }
};

TEST_F(BitLogik, RungTakesEffectInOneStepAndTheNextStatementWaits) {
    Laden("LD I1.1\rAND M5.0\rOUT O3\rOUT M7\rSET M20.M40\r");
    EingangSetzen(0, 1);
    Schritt();
    EXPECT_EQ(AusgangLesen(2), 1);
    EXPECT_EQ(MerkerLesen(6), 1);
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    // The chain word of the last OUT is 0: the range runs in the next step.
    EXPECT_EQ(MerkerLesen(19), 0);
    Schritt();
    EXPECT_EQ(MerkerLesen(19), 1);
    EXPECT_EQ(MerkerLesen(39), 1);
    EXPECT_EQ(MerkerLesen(40), 0);
    EXPECT_EQ(MerkerLesen(18), 0);
    EXPECT_EQ(Fehler(), 0);
}

// Every chain record of the input, output and marker kinds: LD, AND, OR and
// XOR, each asking for 0 and for 1, after a first term of 0 or 1. Input 1,
// output 1 and marker 1 are set; input 2 gives the first term.
TEST_F(BitLogik, ChainRecordsOfEveryOperandKind) {
    struct tFall {
        const char* op;
        int (*ergebnis)(int vorher, int term);
    };
    const tFall faelle[] = {
        {"LD", [](int, int t) { return t; }},
        {"AND", [](int v, int t) { return v & t; }},
        {"OR", [](int v, int t) { return v | t; }},
        {"XOR", [](int v, int t) { return v ^ t; }},
    };
    for (const char* art : {"I", "O", "M"}) {
        for (const tFall& f : faelle) {
            for (int soll = 0; soll <= 1; ++soll) {
                for (int vorher = 0; vorher <= 1; ++vorher) {
                    const std::string zeile = std::string(f.op) + " " + art + "1." + std::to_string(soll);
                    SCOPED_TRACE(zeile + " after " + std::to_string(vorher));
                    Laden("LD I2." + std::to_string(vorher) + "\r" + zeile + "\rOUT O9\r");
                    EingangSetzen(0, 1);
                    EingangSetzen(1, 1);
                    AusgangSetzen(0, 1);
                    MerkerSetzen(0, 1);
                    Schritt();
                    EXPECT_EQ(Fehler(), 0);
                    const int term = soll;  // the operand is 1: the term is 1 when 1 is asked for
                    EXPECT_EQ(AusgangLesen(8), f.ergebnis(vorher, term));
                }
            }
        }
    }
}

TEST_F(BitLogik, RungWithMarkerSetLeavesTheOutputsClear) {
    Laden("LD I1.1\rAND M5.0\rOUT O3\rNOT M7\r");
    EingangSetzen(0, 1);
    MerkerSetzen(4, 1);
    Schritt();
    EXPECT_EQ(AusgangLesen(2), 0);
    EXPECT_EQ(MerkerLesen(6), 1);
}

TEST_F(BitLogik, AccumulatorEdgeCases) {
    // Nine pushes: the first bit has left the accumulator.
    Laden("LD I1.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.0\rOUT O1\r");
    EingangSetzen(0, 1);
    Schritt();
    EXPECT_EQ(static_cast<uint8_t>(Akku()), 0x01);

    // AND-LD after eight pushes: the arithmetic shift keeps a copy of bit 7.
    Laden("LD I1.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.1\rLD I2.1\rAND-LD\rOUT O1\r");
    Schritt();
    EXPECT_EQ(static_cast<uint8_t>(Akku()), 0xC0);

    // XOR block form with bits 0 and 1 set: bit 0 = 0, shifted right by one.
    Laden("LD I1.1\rLD I1.1\rXOR-LD\rOUT O1\r");
    Schritt();
    EXPECT_EQ(Akku(), 0);
    EXPECT_EQ(AusgangLesen(0), 0);

    // OR-LD and the value-0 forms.
    Laden("LD I1.0\rLD I2.1\rOR-LD\rOUT O2\rXOR I1.1\rOUT O3\r");
    Schritt();
    Schritt();  // the OUT before the XOR ends the chain
    EXPECT_EQ(AusgangLesen(1), 0);
    EXPECT_EQ(AusgangLesen(2), 1);
}

TEST_F(BitLogik, SetOutputRangeOverThreeWords) {
    Laden("LD I1.1\rSET O13.O40\r");
    EingangSetzen(0, 1);
    Schritt();
    EXPECT_EQ(Ausgaenge[0].load(), 0xF000);
    EXPECT_EQ(Ausgaenge[1].load(), 0xFFFF);
    EXPECT_EQ(Ausgaenge[2].load(), 0x00FF);
    EXPECT_EQ(Ausgaenge[3].load(), 0);
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);

    // Words 3, 4 and 5 lie in the groups 0 and 1.
    for (auto& g : AusgangGeaendert) g.store(0);
    Laden("LD I1.1\rSET O49.O96\rRES O50.O95\r");
    Schritt();
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    EXPECT_EQ(AusgangGeaendert[1].load(), 1);
    EXPECT_EQ(Ausgaenge[3].load(), 0xFFFF);
    Schritt();
    EXPECT_EQ(Ausgaenge[3].load(), 0x0001);
    EXPECT_EQ(Ausgaenge[4].load(), 0x0000);
    EXPECT_EQ(Ausgaenge[5].load(), 0x8000);
}

TEST_F(BitLogik, SingleSetWithBitZeroClearStillFlagsTheGroup) {
    Laden("LD I1.1\rSET O70\rRES O71\r");
    Ausgaenge[4].store(0x0040);
    Schritt();
    EXPECT_EQ(Ausgaenge[4].load(), 0x0040);
    EXPECT_EQ(AusgangGeaendert[1].load(), 1);
}

TEST_F(BitLogik, IndirectMarkerOfZeroRaises519AndEndsTheChain) {
    Laden("LD I1.0\rXOR M!4.1\rOUT O1\r");
    NRegister[3] = 0;
    Schritt();
    EXPECT_EQ(Fehler(), 519);
    EXPECT_EQ(AusgangLesen(0), 0);
    EXPECT_EQ(Position(), 6);  // stays on the XOR
}

// M := system marker with an indirect target: a target that fails leaves a
// system marker that clears when read (601: new TPDO4 data of axis 1) set,
// so the statement takes it once the target resolves.
TEST_F(BitLogik, SystemMarkerIsReadOnlyOnceTheTargetResolves) {
    Laden("M!4:=SM601\r");
    atA[0].bTPDO4Empfangen = 1;
    NRegister[3] = 0;
    Schritt();
    EXPECT_EQ(Fehler(), 519);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(atA[0].bTPDO4Empfangen.load(), 1);

    FehlerLoeschen();
    NRegister[3] = 5;
    Schritt();
    EXPECT_EQ(Fehler(), 0);
    EXPECT_EQ(MerkerLesen(4), 1);
    EXPECT_EQ(atA[0].bTPDO4Empfangen.load(), 0);
    EXPECT_GT(Position(), 0);
}

TEST_F(BitLogik, WaitsAssignmentsAndCopies) {
    Laden("I3.1\rO5:=1\rM9:=I3\rO6:=M9\rM10:=O5\rO7:=I3\rM!1:=1\rML2:=M9\rO8:=ML2\rO9:=M!1\r"
          "G600.N2.17.8\rM9.0\r");
    NRegister[1] = 0xA5;
    NRegister[0] = 100;
    Schritt();
    EXPECT_EQ(Position(), 0);  // waits for input 3
    EingangSetzen(2, 1);
    BisEnde();
    EXPECT_EQ(AusgangLesen(4), 1);
    EXPECT_EQ(MerkerLesen(8), 1);
    EXPECT_EQ(AusgangLesen(5), 1);
    EXPECT_EQ(MerkerLesen(9), 1);
    EXPECT_EQ(AusgangLesen(6), 1);
    EXPECT_EQ(MerkerLesen(99), 1);
    EXPECT_EQ(AusgangLesen(8), 1);  // the marker whose number N1 holds
    EXPECT_EQ(Ausgaenge[1].load(), 0x00A5);
    EXPECT_EQ(AusgangLesen(7), 1);
    EXPECT_EQ(Fehler(), 0);
    // M9.0 waits while marker 9 is set.
    const int64_t warten = Position();
    Schritt();
    EXPECT_EQ(Position(), warten);
    MerkerSetzen(8, 0);
    Schritt();
    EXPECT_GT(Position(), warten);
}

TEST_F(BitLogik, FirstSetAndClearMarkerOfARange) {
    struct tFall {
        const char* text;
        int setzen;  // marker number from 1, 0 none
        int32_t erwartet;
    };
    const tFall faelle[] = {
        {"N1:=GETM.5.100.1\r", 100, 100}, {"N1:=GETM.5.100.1\r", 0, 0}, {"N1:=GETM.5.100.1\r", 4, 0},
        {"N1:=GETM.3.9.1\r", 9, 9},       {"N1:=GETM.17.32.1\r", 20, 20},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.text);
        std::memset(Merker, 0, sizeof(uint16_t) * ANZAHL_MERKER_WORTE);
        if (f.setzen > 0) MerkerSetzen(static_cast<uint32_t>(f.setzen - 1), 1);
        NRegister[0] = -1;
        Laden(f.text);
        Schritt();
        EXPECT_EQ(NRegister[0], f.erwartet);
    }
    // The first clear marker: all set but marker 50.
    std::memset(Merker, 0xFF, sizeof(uint16_t) * ANZAHL_MERKER_WORTE);
    MerkerSetzen(49, 0);
    Laden("N1:=GETM.1.64.0\r");
    Schritt();
    EXPECT_EQ(NRegister[0], 50);
}

TEST_F(BitLogik, PutGetAndPosOnTheOwnString) {
    NRegister[0] = 0x1234;
    Laden("PUT.1.2.N1\rN2:=GET.1.2\rPUTI.1.2.N1\rN3:=GET.1.2\rN4:=GETI.1.2\r");
    BisEnde();
    EXPECT_EQ(NRegister[1], 4660);
    EXPECT_EQ(Byte(0), 0x34);
    EXPECT_EQ(Byte(1), 0x12);
    EXPECT_EQ(NRegister[2], 0x3412);
    EXPECT_EQ(NRegister[3], 0x1234);

    RRegister[0] = 1.0f;
    Laden("PUT.1.4.R1\rPUTI.5.4.16#11223344\r");
    BisEnde();
    EXPECT_EQ(Byte(0), 0x3F);
    EXPECT_EQ(Byte(1), 0x80);
    EXPECT_EQ(Byte(2), 0x00);
    EXPECT_EQ(Byte(3), 0x00);
    EXPECT_EQ(Byte(4), 0x44);
    EXPECT_EQ(Byte(7), 0x11);

    NRegister[1] = 7;
    Laden("N2:=GET.79.2\r");
    BisEnde();
    EXPECT_EQ(NRegister[1], 0);
    EXPECT_EQ(Fehler(), 0);

    Laden("N2:=GET.81.1\r");
    Schritt();
    EXPECT_EQ(Fehler(), 532);

    Laden("N1:=POS.1.65\rN2:=POS.3.65\rN3:=POS.5.65\r");
    std::strcpy(atAblauf[SLOT].acString, "BANA");
    BisEnde();
    EXPECT_EQ(NRegister[0], 2);
    EXPECT_EQ(NRegister[1], 4);
    EXPECT_EQ(NRegister[2], 0);
}

TEST_F(BitLogik, PutWithACountOutsideOneToFourWritesNothingAndAFieldBeyondTheStringIsRefused) {
    NRegister[4] = 5;
    NRegister[0] = -1;
    Laden("PUT.2.N5.N1\rPUT.N6.2.N1\r");
    std::memset(atAblauf[SLOT].acString, 0, sizeof atAblauf[SLOT].acString);
    NRegister[5] = 82;  // position 82 with two bytes reaches behind the 82 bytes
    Schritt();
    EXPECT_EQ(Byte(1), 0);
    EXPECT_EQ(Fehler(), 0);
    Schritt();
    EXPECT_EQ(Fehler(), 532);
    EXPECT_EQ(Byte(81), 0);
}

SYSTEMTIME Zeit(uint16_t jahr, uint16_t monat, uint16_t tag, uint16_t wochentag, uint16_t h, uint16_t m,
                uint16_t s) {
    SYSTEMTIME t{};
    t.wYear = jahr;
    t.wMonth = monat;
    t.wDay = tag;
    t.wDayOfWeek = wochentag;
    t.wHour = h;
    t.wMinute = m;
    t.wSecond = s;
    return t;
}

TEST_F(BitLogik, DateAndTimeTexts) {
    struct tFall {
        SYSTEMTIME zeit;
        const char* text;
        const char* erwartet;
    };
    const tFall faelle[] = {
        {Zeit(2026, 12, 8, 2, 7, 5, 9), "S0:=TIME.DAY.MONTH.YEAR\r", "08.12.2026"},
        {Zeit(2026, 12, 8, 2, 7, 5, 9), "S0:=TIME.HOUR:MIN:SEC\r", "07:05:09"},
        {Zeit(2100, 3, 1, 1, 0, 0, 0), "S0:=TIME.YD\r", "061"},
        {Zeit(2028, 12, 31, 0, 0, 0, 0), "S0:=TIME.W\r", "53"},
        {Zeit(2024, 1, 7, 0, 0, 0, 0), "S0:=TIME.W-WD\r", "02-0"},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.text);
        LokaleZeitFestlegen(&f.zeit);
        Laden(f.text);
        BisEnde();
        EXPECT_EQ(EigenerString(), f.erwartet);
    }
}

// Cells of the DATA tables, written and read back by programs.
TEST_F(BitLogik, DataCellsWrittenAndReadBack) {
    const auto* bereich = reinterpret_cast<const uint8_t*>(RemanentBereich);
    ASSERT_NE(bereich, nullptr);
    std::vector<uint8_t> vorher(bereich, bereich + sizeof(tRemanentBereich));
    Laden("DATA4.5.M4:=1\rM1:=DATA4.5.M4\r");
    BisEnde();
    EXPECT_EQ(Fehler(), 0);
    EXPECT_EQ(MerkerLesen(0), 1);
    EXPECT_EQ(bereich[78011], 1);
    for (size_t i = 0; i < vorher.size(); ++i) {
        if (i != 78011 && i != offsetof(tRemanentBereich, Merker)) {
            ASSERT_EQ(bereich[i], vorher[i]) << "byte " << i;
        }
    }

    NRegister[0] = -77;
    RRegister[0] = 2.25f;
    std::strcpy(StringVariablen[1], std::string(90, 'x').c_str() + 10);  // 80 characters
    Laden(
        "DATA1.2.N4:=N1\rN2:=DATA1.2.N4\rDATA2.N5.R1:=2.5\rR2:=DATA2.N5.R1\rDATA3.100.R1:=R1\r"
        "R3:=DATA3.100.R1\rDATA1.1.S4:=S2\rS3:=DATA1.1.S4\rDATA4.5.CS100:=S2\rS4:=DATA4.5.CS100\r"
        "DATA3.1.S1:=S0\rS5:=DATA3.1.S1\rDATA2.3.N5:=-9\rN3:=DATA2.3.N5\r");
    NRegister[4] = 2;
    std::strcpy(atAblauf[SLOT].acString, "OWN");
    BisEnde();
    EXPECT_EQ(Fehler(), 0);
    EXPECT_EQ(NRegister[1], -77);
    EXPECT_EQ(RRegister[1], 2.5f);
    EXPECT_EQ(RRegister[2], 2.25f);
    EXPECT_EQ(std::string(StringVariablen[2]), std::string(80, 'x'));
    EXPECT_EQ(std::string(StringVariablen[3]), std::string(20, 'x'));
    EXPECT_EQ(std::string(StringVariablen[4]), "OWN");
    EXPECT_EQ(NRegister[2], -9);
}

TEST_F(BitLogik, DataRowOutOfRangeRaises700AndWritesNothing) {
    const auto* bereich = reinterpret_cast<const uint8_t*>(RemanentBereich);
    const std::vector<uint8_t> vorher(bereich + 77000, bereich + sizeof(tRemanentBereich));
    for (const char* text : {"DATA1.N1.N1:=5\r", "DATA1.N2.N1:=5\r", "DATA3.N3.M1:=1\r"}) {
        SCOPED_TRACE(text);
        NRegister[0] = 0;
        NRegister[1] = 3;
        NRegister[2] = 101;
        Laden(text);
        Schritt();
        EXPECT_EQ(Fehler(), 700);
        EXPECT_EQ(Position(), 0);
    }
    EXPECT_TRUE(std::equal(vorher.begin(), vorher.end(), bereich + 77000));
}

TEST_F(BitLogik, CellWithoutNulIsReadUpToTheCellSize) {
    std::memset(DatenTabellen[3].pText22[0], 'z', 22);
    Laden("S1:=DATA4.1.CS1\r");
    BisEnde();
    EXPECT_EQ(Fehler(), 0);
    EXPECT_EQ(std::string(StringVariablen[0]), std::string(22, 'z'));
}

TEST_F(BitLogik, CellValuesSurviveAKilledProcess) {
    int rohr[2];
    ASSERT_EQ(pipe(rohr), 0);
    const pid_t kind = fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        close(rohr[0]);
        NRegister[0] = 4242;
        Laden("DATA4.3.N7:=N1\rDATA4.5.M4:=1\r");
        BisEnde();
        const char bereit = Fehler() == 0 ? 'x' : 'f';
        if (write(rohr[1], &bereit, 1) != 1) _exit(3);
        for (;;) pause();
    }
    close(rohr[1]);
    char bereit = 0;
    ASSERT_EQ(read(rohr[0], &bereit, 1), 1);
    close(rohr[0]);
    kill(kind, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(bereit, 'x');

    // A fresh start: the views go and the area is carved again from its file.
    Cp3Freigeben();
    SichtenVergessen();
    Cp3AnteileSetzen(REMANENT_GROESSE, 131072);
    Cp3BatterieLeerSetzen(false);
    ASSERT_EQ(InitSpeicher(), 1);
    EXPECT_EQ(DatenTabellen[3].pInt[2 * 7 + 6], 4242);
    EXPECT_EQ(DatenTabellen[3].pByte[4 * 4 + 3], 1);
}

}  // namespace
