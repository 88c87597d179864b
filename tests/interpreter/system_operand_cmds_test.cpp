// The system-operand commands run through the interpreter step.
#include "interpreter_fixture.h"

#include "runtime/cycle.h"
#include "core/process_image.h"
#include "interpreter/system_operands.h"
#include "interpreter/flow.h"
#include "interpreter/step.h"

namespace {

// Fixture for the record tests. SetUp and TearDown both reset the cycle counters, the battery
// flag, the start marker and every analog output, so each test starts from the same globals and
// leaves none changed for the next.
class SystemOperandBefehle : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Zuruecksetzen();
    }
    void TearDown() override {
        Zuruecksetzen();
        InterpreterTest::TearDown();
    }
    static void Zuruecksetzen() {
        InitZyklusZaehler();
        bBatterieLeer = 0;
        Speichere(Systemkonfiguration.bStartMerker, 0);
        for (auto& a : AnalogAusgaenge) a = 0;
    }
    // One program of raw records followed by END, started in slot 2.
    static void Lauf(std::vector<uint16_t> code) {
        // The four words appended after the caller's records are the closing END record. The
        // caller's first record therefore stays at instruction offset 0, and the offsets the tests
        // expect are sums of the record lengths they pass.
        const uint16_t zeile = 9;
        for (uint16_t w : {uint16_t{13}, uint16_t{4}, zeile, uint16_t{0}}) code.push_back(w);
        RohProgramm("SYSOP", code);
        Starten(2, "SYSOP");
    }
};

// Marker 7 reads 1 when the battery is good, the inverse of bBatterieLeer. While the flag is 1 the
// wait record keeps the instruction pointer at 0 on every step. Once the flag is cleared, one step
// moves it past the four-word record to 4.
TEST_F(SystemOperandBefehle, WaitForSetMarkerStaysUntilTheMarkerIsSet) {
    Lauf({465, 4, 1, 7});
    bBatterieLeer = 1;
    for (int i = 0; i < 3; ++i) {
        AblaufInterpreterSchritt();
        EXPECT_EQ(Ip(2, "SYSOP"), 0);
    }
    bBatterieLeer = 0;
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(2, "SYSOP"), 4);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// 466 reads with clear-after-read: the start flag is taken by the first
// (waiting) read, so the second step finds it clear and goes on.
TEST_F(SystemOperandBefehle, WaitForClearMarkerConsumesTheStartFlag) {
    Lauf({466, 4, 1, 1});
    Speichere(Systemkonfiguration.bStartMerker, 1);
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(2, "SYSOP"), 0);
    // The waiting read already took the flag, even though the record has not advanced yet.
    EXPECT_EQ(Lade(Systemkonfiguration.bStartMerker), 0);
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(2, "SYSOP"), 4);
}

// Marker 8 is unassigned, so both wait opcodes must fail the same way. Each raises the
// out-of-range error, sets the error axis to -1, blames slot 2 and stays on its record.
TEST_F(SystemOperandBefehle, WaitOnAnUnassignedMarkerRaises532) {
    for (uint16_t op : {uint16_t{465}, uint16_t{466}}) {
        // The slots, the directory and the error state are cleared on each pass, so the second
        // opcode's run sees nothing left over from the first.
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        Lauf({op, 4, 1, 8});
        // The error axis is preset to a value other than -1, so the expectation below proves the
        // error overwrote it.
        lFehlerAchse = 3;
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_WERT_AUSSERHALB_BEREICH) << op;
        EXPECT_EQ(lFehlerAchse.load(), -1) << op;
        EXPECT_EQ(lFehlerAblauf.load(), 2) << op;
        EXPECT_EQ(Ip(2, "SYSOP"), 0) << op;
    }
}

TEST_F(SystemOperandBefehle, ReadingNRegistersTwoAndFourteenToSixteenRestartsTheirCounter) {
    // N 2 and N 14..16 each map to one free-running counter. The table keeps the address of each
    // counter so the test can check that only that one was restarted.
    const struct {
        uint16_t nummer;
        std::atomic<uint32_t>* zaehler;
    } faelle[] = {
        {2, &ZyklusZaehler.Millisekundenzaehler},
        {14, &ZyklusZaehler.lZaehler10ms1},
        {15, &ZyklusZaehler.lZaehler10ms2},
        {16, &ZyklusZaehler.lZaehler10ms3},
    };
    for (const auto& f : faelle) {
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        Lauf({227, 5, 1, 10, f.nummer});
        // The counters get distinct non-zero values after Lauf, so a restart of the wrong counter
        // would show as an unexpected zero.
        ZyklusZaehler.Millisekundenzaehler = 5000;
        ZyklusZaehler.lZaehler10ms1 = 501;
        ZyklusZaehler.lZaehler10ms2 = 502;
        ZyklusZaehler.lZaehler10ms3 = 503;
        const uint32_t vorher = f.zaehler->load();
        // A server read does not restart it.
        uint32_t wert = 0;
        ASSERT_EQ(LeseSystemNRegister(f.nummer, &wert), 0);
        EXPECT_EQ(wert, vorher);
        EXPECT_EQ(f.zaehler->load(), vorher);

        // The program read through opcode 227 stores the old value in N 10 and zeroes that one
        // counter. The record's five words move the pointer to 5.
        AblaufInterpreterSchritt();
        EXPECT_EQ(NRegister[10], static_cast<int32_t>(vorher)) << f.nummer;
        EXPECT_EQ(f.zaehler->load(), 0u) << f.nummer;
        EXPECT_EQ(Ip(2, "SYSOP"), 5);
        // The other counters run on.
        for (const auto& g : faelle) {
            if (g.zaehler != f.zaehler) {
                EXPECT_NE(g.zaehler->load(), 0u) << f.nummer << " / " << g.nummer;
            }
        }
    }
}

TEST_F(SystemOperandBefehle, ReadNRegisterIntoTargetsUnassignedGivesZero) {
    // The layout is 227, length, line, target, source. The first record copies N 4 into N 10. The
    // second copies unassigned N 609 into N 11, overwriting the preset 99 with 0. The third names
    // 0x4000, an immediate value, as its target.
    Lauf({227, 5, 1, 10, 4, 227, 5, 2, 11, 609, 227, 5, 3, 0x4000, 4});
    NRegister[11] = 99;
    AblaufInterpreterSchritt();
    // N 4 reads 62500, the same value the table test expects.
    EXPECT_EQ(NRegister[10], 62500);
    AblaufInterpreterSchritt();
    EXPECT_EQ(NRegister[11], 0);
    // Two five-word records have run, so the pointer is at 10.
    EXPECT_EQ(Ip(2, "SYSOP"), 10);
    // An immediate value is no target: the record raises and stays.
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_REGISTERNUMMER_ZU_GROSS);
    EXPECT_EQ(Ip(2, "SYSOP"), 10);
}

TEST_F(SystemOperandBefehle, ReadRRegisterIntoTargets) {
    // R 200 and R 201 scale analog outputs 0 and 1 by 1/3276.7, so 32767 reads 10.0. 0xFFFF is
    // taken as signed -1. Source 609 is unassigned and overwrites the preset 7.0 with 0. The
    // fourth record has the immediate target 0x4000 and fails.
    Lauf({324, 5, 1, 3, 200, 324, 5, 2, 4, 201, 324, 5, 3, 5, 609, 324, 5, 4, 0x4000, 200});
    AnalogAusgaenge[0] = 32767;
    AnalogAusgaenge[1] = 0xFFFF;
    RRegister[5] = 7.0f;
    for (int i = 0; i < 3; ++i) AblaufInterpreterSchritt();
    EXPECT_FLOAT_EQ(RRegister[3], 10.0f);
    EXPECT_FLOAT_EQ(RRegister[4], -1.0f / 3276.7f);
    EXPECT_EQ(RRegister[5], 0.0f);
    EXPECT_EQ(Ip(2, "SYSOP"), 15);
    AblaufInterpreterSchritt();
    EXPECT_NE(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Ip(2, "SYSOP"), 15);
}

// Through LeseSystemRRegister, R 0 and R 2 return RRegister[0] and RRegister[2] unchanged.
TEST_F(SystemOperandBefehle, SystemRRegistersZeroToTwoAreTheFirstRRegisters) {
    RRegister[0] = 1.5f;
    RRegister[2] = -8.0f;
    float w = 0.0f;
    ASSERT_EQ(LeseSystemRRegister(0, &w), 0);
    EXPECT_EQ(w, 1.5f);
    ASSERT_EQ(LeseSystemRRegister(2, &w), 0);
    EXPECT_EQ(w, -8.0f);
}

// G21/G22 read System-Merker through the family's reader, with clear-after-read.
TEST_F(SystemOperandBefehle, BitJumpsReadSystemMarkersThroughTheFamily) {
    // The start flag reads 1 once and then 0. 677 is unassigned and reads 0.
    ASSERT_NE(pSystemMerkerLesen, nullptr);
    Speichere(Systemkonfiguration.bStartMerker, 1);
    EXPECT_EQ(pSystemMerkerLesen(1), 1);
    EXPECT_EQ(pSystemMerkerLesen(1), 0);
    EXPECT_EQ(pSystemMerkerLesen(677), 0);
    bBatterieLeer = 0;
    EXPECT_EQ(pSystemMerkerLesen(7), 1);
}

TEST_F(SystemOperandBefehle, TheFourOpcodesHaveExecutors) {
    // Each of 227, 324, 465 and 466 must be registered with the interpreter's dispatch.
    for (int op : {227, 324, 465, 466}) EXPECT_TRUE(BefehlHatAusfuehrer(op)) << op;
}

}  // namespace
