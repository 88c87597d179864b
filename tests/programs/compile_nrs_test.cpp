// The compile handlers of the N, R and S statements: the words each form
// compiles to, the compile errors, and the words a statement must never leave
// to chance.
//
// The texts go straight through the compile driver (registered as text
// programs, which are not checked), so every form compiles here whatever the
// checks of the statements accept on this machine.
#include <cmath>

#include "compile_fixture.h"

namespace {

using namespace codeworte;

// Runs statement texts through the text fixture with a system configuration the tests may change,
// since each change is undone in TearDown.
class NrsKompilerTest : public TextKompilerTest {
protected:
    // Copy of the whole configuration taken in SetUp and written back in TearDown, so the analog
    // input kinds and drive types set by single tests never reach the next test.
    tSystemkonfiguration gemerkt_{};

    void SetUp() override {
        TextKompilerTest::SetUp();
        gemerkt_ = Systemkonfiguration;
        // Kind 0 on every analog channel lets AD and ENC forms compile; NErrors and RErrors set
        // kind 1 on one channel to get error 7.
        for (auto& art : Systemkonfiguration.lAnalogEingangArt) art = 0;
        // The TC records carry node index 39, one less than this CAN-ID, so the expected words of
        // the TC cases rest on this value.
        Systemkonfiguration.lCanIdProzessregler = 40;
    }
    void TearDown() override {
        // Restored before the base fixture's TearDown, the reverse of the order in SetUp.
        Systemkonfiguration = gemerkt_;
        TextKompilerTest::TearDown();
    }

    // A text that must not compile and the lKompilerFehler value it must leave.
    struct FehlerFall {
        std::string text;
        int32_t fehler;
    };
    // Kompilieren gives no words when the driver fails, so each case checks both the empty result
    // and the error number; a text that compiles fails the first expectation.
    void PruefeFehler(const std::vector<FehlerFall>& faelle) {
        for (const FehlerFall& f : faelle) {
            EXPECT_EQ(Kompilieren(f.text), W{}) << f.text;
            EXPECT_EQ(lKompilerFehler, f.fehler) << f.text;
        }
    }
};

// ---- N ------------------------------------------------------------------------------------------

TEST_F(NrsKompilerTest, NConstantsWaitsAndExpressions) {
    PruefeFaelle({
        {"N1:=5", W{21, 6, 1, 0} + L(5)},
        {"N1:=-5", W{21, 6, 1, 0, 0xFFFB, 0xFFFF}},
        {"N1:=16#10", W{21, 6, 1, 0} + L(16)},
        {"N1:=2#101", W{21, 6, 1, 0} + L(5)},
        {"N1:=16#FFFFFFFF", W{21, 6, 1, 0} + L(-1)},
        {"N1:=5-N2", W{508, 8, 1, 0} + L(5) + W{1, 0}},
        {"N2:=-100000/N!3", W{509, 8, 1, 1} + L(-100000) + W{0x2002, 0}},
        {"N1.5", W{445, 6, 1, 0} + L(5)},
        {"NL3.-70000", W{445, 6, 1, 0x6002} + L(-70000)},
        {"N1.N7", W{446, 6, 1, 0, 6, 0}},
        {"N!3:=N5", W{23, 6, 1, 0x2002, 4, 0}},
        {"N8192:=N1 ", W{23, 6, 1, 0x1FFF, 0, 0}},
        {"NL2:=NL1+N4", W{38, 6, 1, 0x6001, 0x6000, 3}},
        {"N1:=N2-N3", W{39, 6, 1, 0, 1, 2}},
        {"N1:=N2*N!3", W{40, 6, 1, 0, 1, 0x2002}},
        {"N1:=N2/NL3", W{41, 6, 1, 0, 1, 0x6002}},
        {"N1:=N2&N3", W{425, 6, 1, 0, 1, 2}},
        {"N1:=N2|N3", W{427, 6, 1, 0, 1, 2}},
        {"N1:=N2^N3", W{429, 6, 1, 0, 1, 2}},
        {"N1:=N2+-7", W{34, 8, 1, 0, 1, 0} + L(-7)},
        {"N1:=N2-3", W{35, 8, 1, 0, 1, 0} + L(3)},
        {"N1:=N2*+4", W{36, 8, 1, 0, 1, 0} + L(4)},
        {"N1:=N2/100000", W{37, 8, 1, 0, 1, 0} + L(100000)},
        {"N1:=N2&16#FF00", W{424, 8, 1, 0, 1, 0} + L(0xFF00)},
        {"N1:=N2|2#11", W{426, 8, 1, 0, 1, 0} + L(3)},
        {"N1:=N2^-1", W{428, 8, 1, 0, 1, 0} + L(-1)},
    });
}

TEST_F(NrsKompilerTest, NNamedSources) {
    // Literal numbers in the operand words carry the immediate flag K (GET.3 gives K + 3),
    // registers their index. Names such as main_1 are upper-cased and NUL-filled to 20 bytes, so
    // the record grows to 14 words. PEA4 gives two records, the request 351 and the read 352.
    PruefeFaelle({
        {"N1:=ABS.N2", W{73, 6, 1, 0, 1, 0}},
        {"N1:=AD7", W{441, 6, 1, 0, 6, 0}},
        {"N1:=A3", W{226, 6, 1, 0, 2, 0}},
        {"N1:=CHN", W{250, 4, 1, 0}},
        {"N1:=CNT2", W{484, 6, 1, 0, 1, 0}},
        {"N1:=DATA2.5.N3", W{612, 8, 1, 1, K + 5, 2, 0, 0}},
        {"N4:=DATA4.NL2.N1", W{612, 8, 1, 3, 0x6001, 0, 3, 0}},
        {"N1:=ENVELOPE2.RESULT.MAX", W{692, 6, 1, 1, 0, 0}},
        {"N1:=ENVELOPE2.RESULT.MIN", W{693, 6, 1, 1, 0, 0}},
        {"N3:=ENVELOPE1.CURVE.COUNT", W{690, 6, 1, 0, 2, 0}},
        {"N1:=FILE.ERROR", W{664, 4, 1, 0}},
        {"N1:=FILE.USB.LINES.COUNT", W{716, 4, 1, 0}},
        {"N1:=GET.3.N2", W{254, 6, 1, 0, K + 3, 1}},
        {"N1:=GETI.N5.4", W{376, 6, 1, 0, 4, K + 4}},
        {"N1:=LENGTH.S0", W{394, 6, 1, 0, 0, 0}},
        {"N1:=LENGTH.S12", W{394, 6, 1, 0, 12, 0}},
        {"N1:=LINE", W{432, 4, 1, 0}},
        {"N1:=LINE.S5", W{433, 6, 1, 0, 4, 0}},
        {"N1:=LINE.main_1", W{434, 14, 1, 0} + T("MAIN_1", 20)},
        {"N1:=MSG.HISTORY.3.CODE", W{670, 6, 1, 0, K + 3, 0}},
        {"N1:=MSG.HISTORY.N9.CODE", W{670, 6, 1, 0, 8, 0}},
        {"N1:=POS.2.N3", W{253, 6, 1, 0, K + 2, 2}},
        {"N1:=PROGSTAT.N4", W{377, 6, 1, 0, 3, 0}},
        {"N1:=PROGSTAT.N4.3", W{377, 6, 1, 0, 3, 3}},
        {"N1:=PROGSTAT.S0", W{379, 4, 1, 0}},
        {"N1:=PROGSTAT.S12", W{378, 6, 1, 0, 11, 0}},
        {"N1:=PROGSTAT.NAME1", W{313, 14, 1, 0} + T("NAME1", 20)},
        {"N1:=PROGSTAT.abcdefghijklmnopqrst", W{313, 14, 1, 0} + T("ABCDEFGHIJKLMNOPQRST", 20)},
        {"N2:=PEA4", W{351, 4, 1, 3, 352, 6, 1, 1, 3, 0}},
        {"N1:=R5", W{25, 6, 1, 0, 4, 0}},
        {"N1:=RL2", W{25, 6, 1, 0, 0x6001, 0}},
        {"N1:=RFID3.DATA.1.2", W{589, 8, 1, 2, 0, 0, 2, 0}},
        {"N1:=RFID3.DATA.509.4.S", W{589, 8, 1, 2, 0, 508, 4, 1}},
        {"N1:=RFID3.DATA.7.3.U", W{589, 8, 1, 2, 0, 6, 3, 0}},
        {"N1:=RFID2.ERROR.EMERGENCY", W{598, 8, 1, 1, 0, 0, 0, 0}},
        {"N1:=RFID2.ERROR.MANUFACTURER", W{599, 8, 1, 1, 0, 0, 0, 0}},
        {"N1:=SN7", W{227, 6, 1, 0, 6, 0}},
        {"N1:=SSI2", W{350, 6, 1, 0, 1, 0}},
        {"N1:=SCREEN.3", W{523, 6, 1, 0, 3, 0}},
        {"N1:=XOR.S3", W{467, 6, 1, 0, 3, 0}},
    });
}

TEST_F(NrsKompilerTest, NTcpLinkForms) {
    // The link number goes in minus one (TCPL2 gives 1, TCPL16 gives 15). In the RECEIVE.DATA
    // forms the word before the last 0 is 1 for signed and 0 for .U, signed being the default; a
    // left-out byte count compiles as K + 4.
    PruefeFaelle({
        {"N1:=TCPL2.SEND.ERROR.CODE", W{705, 6, 1, 0, 1, 0}},
        {"N1:=TCPL2.SEND.ERROR.LINE", W{706, 6, 1, 0, 1, 0}},
        {"N1:=TCPL2.RECEIVE.ERROR.CODE", W{707, 6, 1, 0, 1, 0}},
        {"N1:=TCPL2.RECEIVE.ERROR.LINE", W{708, 6, 1, 0, 1, 0}},
        {"N1:=TCPL16.ERROR.CODE", W{646, 6, 1, 0, 15, 0}},
        {"N1:=TCPL2.ERROR.LINE", W{647, 6, 1, 0, 1, 0}},
        {"N5:=TCPL3.RECEIVE.DATA.LENGTH", W{637, 10, 1, 2, 0, 0, 0, 4, 0, 0}},
        {"N5:=TCPL2.RECEIVE.DATA.5.2", W{638, 10, 1, 1, K + 5, 0, K + 2, 4, 1, 0}},
        {"N5:=TCPL2.RECEIVE.DATA.5.2.U", W{638, 10, 1, 1, K + 5, 0, K + 2, 4, 0, 0}},
        {"N5:=TCPL2.RECEIVE.DATA.N3.N4.S", W{638, 10, 1, 1, 2, 0, 3, 4, 1, 0}},
        // The byte count may be left out: all four bytes.
        {"N5:=TCPL2.RECEIVE.DATA.4096", W{638, 10, 1, 1, K + 4096, 0, K + 4, 4, 1, 0}},
        {"N5:=TCPL2.RECEIVE.DATA.5.U", W{638, 10, 1, 1, K + 5, 0, K + 4, 4, 0, 0}},
    });
}

// GETM: the first and last marker word of the range, their masks and the
// references of the words f, f + 1 and l.
TEST_F(NrsKompilerTest, NMarkerScan) {
    // The last operand picks the opcode: .0 gives 295 and .1 gives 296. The first bit fixes word
    // index and mask: GETM.5.16 starts in word 0 with mask 0xFFF0 (bits 4 to 15), and GETM.20.23
    // in word 1 with mask 0x0078 (bits 3 to 6).
    PruefeFaelle({
        {"N1:=GETM.16.17.1", W{296, 14, 1, 0, 0, 0x8000} + L(0) + L(1) + L(1) + W{0, 0x0001}},
        {"N1:=GETM.1.16.0", W{295, 14, 1, 0, 0, 0xFFFF} + L(0) + L(1) + L(0) + W{0xFFFF, 0xFFFF}},
        {"N1:=GETM.5.16.1", W{296, 14, 1, 0, 0, 0xFFF0} + L(0) + L(1) + L(0) + W{0xFFFF, 0xFFFF}},
        {"N1:=GETM.20.23.0", W{295, 14, 1, 0, 1, 0x0078} + L(1) + L(2) + L(1) + W{0xFFFF, 0x007F}},
        {"N1:=GETM.8100.8192.1", W{296, 14, 1, 0, 506, 0xFFF8} + L(506) + L(507) + L(511) + W{4, 0xFFFF}},
        {"N!2:=GETM.1.129.0", W{295, 14, 1, 0x2001, 0, 0xFFFF} + L(0) + L(1) + L(8) + W{7, 0x0001}},
    });
}

// Drive parameters and process-controller parameters: a request record and
// the record that waits for its answer.
TEST_F(NrsKompilerTest, NAndRRequestWithWait) {
    // The request 421 carries the axis minus one (A2 gives 1); the wait record that follows is 422
    // for an N target and 423 for an R target and holds the target register, e.g. 0x6001 for RL2.
    // TC forms use 473 and 474 for N, 475 and 476 for R.
    PruefeFaelle({
        {"N1:=PARAMETER.LT.A2.RunModeSelection", W{421, 6, 1, 1, 0x1450, 0, 422, 6, 1, 0, 1, 0}},
        {"N3:=PARAMETER.S2.A3.MOTOR_TEMPERATURE",
         W{421, 10, 1, 2, 0x847C, 0, 4, 1} + L(16) + W{422, 6, 1, 2, 2, 0}},
        {"R3:=PARAMETER.S2.A1.POWER_STAGE_TEMPERATURE",
         W{421, 10, 1, 0, 0x6510, 49, 2, 0} + L(0) + W{423, 6, 1, 2, 0, 0}},
        {"RL2:=PARAMETER.LT.A16.RunModeSelection", W{421, 6, 1, 15, 0x1450, 0, 423, 6, 1, 0x6001, 15, 0}},
        {"R1:=PEA2", W{351, 4, 1, 1, 353, 6, 1, 0, 1, 0}},
        // Node index 39 (the controller on CAN-ID 40), identifier, channel, target as 32 bits.
        {"N1:=TC4.SP", W{473, 8, 1, 39, 9334, 4} + L(0) + W{474, 8, 1, 39, 9334, 4} + L(0)},
        {"NL1:=TC30.YPID", W{473, 8, 1, 39, 9407, 30} + L(0x6000) + W{474, 8, 1, 39, 9407, 30} + L(0x6000)},
        {"R1:=TC2.X_EFF", W{475, 8, 1, 39, 13504, 2} + L(0) + W{476, 8, 1, 39, 13504, 2} + L(0)},
        {"R!9:=TC1.SP_HI", W{475, 8, 1, 39, 13418, 1} + L(0x2008) + W{476, 8, 1, 39, 13418, 1} + L(0x2008)},
    });
}

// COPY and FILE.USB.READLINE. name a label: the link pass turns its number
// into the distance to the record behind the label record.
TEST_F(NrsKompilerTest, FormsWithLabelsLink) {
    // Worked distances: COPY.1.10 is a 10-word record followed by the 4-word label record, hence
    // 14. In the backward case the label record covers words 0 to 3 and COPY starts at word 10,
    // hence 4 - 10 = -6. READLINE's 8 words plus the label record give 12.
    PruefeFaelle({
        {"N1:=COPY.1.10 LBL\r$LBL", W{248, 10, 1, 0} + L(14) + W{0, K + 1, K + 10, 0} + W{12, 4, 2, 1}},
        {"$LBL\rN1:=5\rR2:=COPY.N1.N2 LBL", W{12, 4, 1, 1} + W{21, 6, 2, 0} + L(5) + W{249, 10, 3, 0} + L(-6) + W{1, 0, 1, 0}},
        {"S1:=FILE.USB.READLINE.5.LBL\r$LBL", W{325, 8, 1, 1} + L(12) + W{K + 5, 0} + W{12, 4, 2, 1}},
    });
}

TEST_F(NrsKompilerTest, NErrors) {
    // Kind 1 on channel index 6 (AD7) makes that channel refuse with error 7.
    Systemkonfiguration.lAnalogEingangArt[6] = 1;
    // Error 21 stands for a value out of range (channel 0, negative or too large numbers, a
    // reversed or too long GETM range), 53 for an unknown source name, 66 for an unknown parameter
    // or controller identifier, and 16 for the remaining refused forms.
    PruefeFehler({
        {"N1:=AD7", 7},                     // a channel of the old hardware
        {"N1:=AD0", 21},                    // no such channel
        {"N1:=ENVELOPE1.CURVE.MAX", 16},
        {"N1:=EX", 16},
        {"N1:=SX1", 16},
        {"N1:=?", 53},
        {"N1:=Q", 53},
        {"N1:=FILE.X", 53},
        {"N1:=PX", 53},
        {"N1:=LX", 53},
        {"N1:=LINE.S0", 21},                // record 433 has no code for the own string
        {"N1:=PARAMETER.LT.A1.runmodeselection", 66},
        {"N1:=PARAMETER.S2.A1.NO_SUCH_OBJECT", 66},
        {"N1:=TC1.NOPE", 66},
        {"N1:=GET.9000.1", 21},             // 9000 does not fit the immediate code
        {"N1:=POS.-1.2", 21},
        {"N1:=GETM.0.5.1", 21},
        {"N1:=GETM.8100.8193.1", 21},
        {"N1:=GETM.5.4.1", 21},
        {"N1:=5000000000", 21},
    });
    // Any other kind compiles.
    Systemkonfiguration.lAnalogEingangArt[6] = 2;
    // After kind 2 is set, AD7 compiles to the same record it gives with kind 0 in NNamedSources.
    EXPECT_EQ(Kompilieren("N1:=AD7"), (W{441, 6, 1, 0, 6, 0}));
}

// ---- R ------------------------------------------------------------------------------------------

TEST_F(NrsKompilerTest, RConstantsAndExpressions) {
    // R constants are stored as float bits, low word first: 2.5 is 0x40200000, so the words are
    // 0x0000 and 0x4020. Register-constant forms use opcodes 26 to 29 with 8 words,
    // register-register forms 30 to 33 with 6, and a constant before the operator gives 510 and
    // 511. A trailing blank leaves the copy record 22 unchanged.
    PruefeFaelle({
        {"R1:=2.5", W{20, 6, 1, 0, 0x0000, 0x4020}},
        {"R1:=-1", W{20, 6, 1, 0, 0x0000, 0xBF80}},
        {"R1:=+.5", W{20, 6, 1, 0} + F(0.5f)},
        {"R1:=1.5-R2", W{510, 8, 1, 0} + F(1.5f) + W{1, 0}},
        {"R1:=-8000000/RL1", W{511, 8, 1, 0} + F(-8000000.0f) + W{0x6000, 0}},
        {"R1:=R2*3", W{28, 8, 1, 0, 1, 0} + F(3.0f)},
        {"R1:=R2+0.25", W{26, 8, 1, 0, 1, 0} + F(0.25f)},
        {"R1:=R2--1.5", W{27, 8, 1, 0, 1, 0} + F(-1.5f)},
        {"R1:=R2/+2", W{29, 8, 1, 0, 1, 0} + F(2.0f)},
        {"R1:=R2*R3", W{32, 6, 1, 0, 1, 2}},
        {"R1:=R2+R!3", W{30, 6, 1, 0, 1, 0x2002}},
        {"R1:=R2-RL3", W{31, 6, 1, 0, 1, 0x6002}},
        {"R1:=R2/R3", W{33, 6, 1, 0, 1, 2}},
        {"R1:=R2 ", W{22, 6, 1, 0, 1, 0}},
        {"R1:=R2", W{22, 6, 1, 0, 1, 0}},
        {"RL1:=R!4", W{22, 6, 1, 0x6000, 0x2003, 0}},
    });
}

TEST_F(NrsKompilerTest, RFunctions) {
    // Each function has a register opcode and the next one for a constant (TAN 61 and 62, SIN 63
    // and 64), except ABS, INT, FRAC and SQRT, which RErrors refuses with constants.
    // MATHE.FUNCTION puts target 8 (R9) and five operand references into one 10-word record.
    PruefeFaelle({
        {"R1:=ABS.R2", W{74, 6, 1, 0, 1, 0}},
        {"R1:=INT.R2", W{58, 6, 1, 0, 1, 0}},
        {"R1:=FRAC.R2", W{59, 6, 1, 0, 1, 0}},
        {"R1:=SQRT.R2", W{60, 6, 1, 0, 1, 0}},
        {"R1:=TAN.R2", W{61, 6, 1, 0, 1, 0}},
        {"R1:=TAN.45", W{62, 6, 1, 0} + F(45.0f)},
        {"R1:=SIN.RL2", W{63, 6, 1, 0, 0x6001, 0}},
        {"R1:=SIN.90", W{64, 6, 1, 0} + F(90.0f)},
        {"R1:=COS.R2", W{65, 6, 1, 0, 1, 0}},
        {"R1:=COS.-60", W{66, 6, 1, 0} + F(-60.0f)},
        {"R1:=ATAN.R2", W{67, 6, 1, 0, 1, 0}},
        {"R1:=ATAN.0.5", W{68, 6, 1, 0} + F(0.5f)},
        {"R1:=ASIN.R2", W{69, 6, 1, 0, 1, 0}},
        {"R1:=ASIN.0.5", W{70, 6, 1, 0} + F(0.5f)},
        {"R1:=ACOS.R!2", W{71, 6, 1, 0, 0x2001, 0}},
        {"R1:=ACOS.1", W{72, 6, 1, 0} + F(1.0f)},
        {"R9:=MATHE.FUNCTION.ACOS1.R1.R2.RL3.R!4.R5", W{717, 10, 1, 8, 0, 1, 0x6002, 0x2003, 4, 0}},
    });
}

TEST_F(NrsKompilerTest, RSources) {
    // AX compiles to 0xFFFE and A2 to 1, the axis index the RA forms also use; the number behind
    // RA goes in minus one (RA16.111 gives 15 and 110).
    PruefeFaelle({
        {"R1:=AD3", W{442, 6, 1, 0, 2, 0}},
        {"R1:=AX", W{75, 6, 1, 0, 0xFFFE, 0}},
        {"R1:=A2", W{75, 6, 1, 0, 1, 0}},
        {"R1:=DATA1.2.R3", W{615, 8, 1, 0, K + 2, 2, 0, 0}},
        {"R1:=DATA3.N!2.R1", W{615, 8, 1, 2, 0x2001, 0, 0, 0}},
        {"R1:=ENVELOPE1.CURVE.N3.EVENT", W{694, 6, 1, 0, 0, 2}},
        {"R1:=ENVELOPE1.CURVE.N3.VALUE", W{695, 6, 1, 0, 0, 2}},
        {"R1:=ENVELOPE2.CURVE.NL3.MAX", W{696, 6, 1, 1, 0, 0x6002}},
        {"R1:=ENVELOPE2.CURVE.N!3.MIN", W{697, 6, 1, 1, 0, 0x2002}},
        {"R1:=FA3", W{430, 6, 1, 0, 2, 0}},
        {"R1:=FBA6", W{431, 6, 1, 0, 1, 5}},
        {"R1:=FBA4", W{431, 6, 1, 0, 3, 3}},
        {"R1:=FB", W{387, 4, 1, 0}},
        {"R1:=N5", W{24, 6, 1, 0, 4, 0}},
        {"R1:=N!5", W{24, 6, 1, 0, 0x2004, 0}},
        {"R1:=RFID2.DATA.5", W{590, 8, 1, 1, 0, 4, 4, 0}},
        {"R5:=RAX.7", W{165, 6, 1, 4, 0xFFFE, 6}},
        {"R5:=RA2.7", W{165, 6, 1, 4, 1, 6}},
        {"R5:=RA16.111", W{165, 6, 1, 4, 15, 110}},
        {"R1:=SR3", W{324, 6, 1, 0, 2, 0}},
        {"R1:=TCPL4.RECEIVE.DATA.N2", W{639, 10, 1, 3, 1, 0, 4, 0, 0, 0}},
        {"R1:=TCPL1.RECEIVE.DATA.4096", W{639, 10, 1, 0, K + 4096, 0, 4, 0, 0, 0}},
    });
}

TEST_F(NrsKompilerTest, RErrors) {
    // Kind 1 on channel index 1 makes AD2 refuse with error 7, while AD65 is out of range (21).
    Systemkonfiguration.lAnalogEingangArt[1] = 1;
    PruefeFehler({
        {"R1:=ENC1", 7},
        {"R1:=AD2", 7},
        {"R1:=AD65", 21},
        {"R1:=EX", 53},
        {"R1:=ENVELOPE1.CURVE.N1.FOO", 53},
        {"R1:=ABS.5", 35},                  // these functions exist for registers only
        {"R1:=INT.-2.5", 35},
        {"R1:=FRAC.1", 35},
        {"R1:=SQRT.4", 35},
        {"R1:=MODBUS.1.3.100", 53},         // no record reads a Modbus value
        {"R1:=?", 53},
        {"R1:=X", 53},
        {"R1:=FX", 53},
        {"R1:=PX", 53},
        {"R1:=SX", 53},
        {"R1:=TX", 53},
        {"R1:=TC1.DIGOUT1", 66},            // no real identifier
        {"R1:=PARAMETER.S2.A1.SAMPLE_MODEX", 66},
        {"R1:=DATA1.9000.R1", 21},
    });
}

// ---- S ------------------------------------------------------------------------------------------

TEST_F(NrsKompilerTest, SLiterals) {
    // S0 has record 391 without a target; other strings use 392 with the number minus one (S3
    // gives 2, S64 gives 63). The text with its NUL is filled to a multiple of 4 bytes: "ABC"
    // needs 4 bytes and a 6-word record, "ABCD" 8 bytes and 8 words. Semicolon, blank and "$"
    // inside the quotes stay part of the literal.
    PruefeFaelle({
        {"S0:=\"AB\"", W{391, 6, 1, 0} + T("AB", 4)},
        {"S3:=\"ABC\"", W{392, 6, 1, 2} + T("ABC", 4)},
        {"S3:=\"ABCD\"", W{392, 8, 1, 2} + T("ABCD", 8)},
        {"S64:=\"\"", W{392, 6, 1, 63, 0, 0}},
        {"S1:=\"a;b c$\"", W{392, 8, 1, 0} + T("a;b c$", 8)},
        {"S1:=S2+\"X\"", W{568, 8, 1, 1, 2, 0} + T("X", 4)},
        {"S0:=S0+\"1234567\"", W{568, 10, 1, 0, 0, 0} + T("1234567", 8)},
        // The longest literal: 80 characters, 84 bytes with the NUL and fill.
        {"S1:=\"" + std::string(80, 'Z') + "\"", W{392, 46, 1, 0} + T(std::string(80, 'Z'), 84)},
        // Windows-1252 bytes are kept as they stand.
        {"S2:=\"\xC4\xFC\"", W{392, 6, 1, 1} + T("\xC4\xFC", 4)},
    });
}

TEST_F(NrsKompilerTest, SFormattedAndConcatenated) {
    // These records take the string numbers as written (S5 gives 5, S64+S64 gives 64, 64, 64). A
    // left-out N format compiles as 0x4001, a left-out R width and precision as 0x4000 each; given
    // ones as K + value, e.g. R2.8.3 gives K + 8 and K + 3.
    PruefeFaelle({
        {"S5:=N7", W{395, 6, 1, 5, 6, 0x4001}},
        {"S5:=N7.4", W{395, 6, 1, 5, 6, 0x4004}},
        {"S5:=NL7.N2", W{395, 6, 1, 5, 0x6006, 1}},
        {"S1:=N2+S3", W{398, 6, 1, 1, 1, 3}},
        {"S5:=R2", W{396, 8, 1, 5, 1, 0x4000, 0x4000, 0}},
        {"S5:=R2.8.3", W{396, 8, 1, 5, 1, K + 8, K + 3, 0}},
        {"S5:=R!2.N1.N2", W{396, 8, 1, 5, 0x2001, 0, 1, 0}},
        {"S1:=R2+S0", W{397, 6, 1, 1, 1, 0}},
        {"S1:=S0", W{252, 6, 1, 1, 0, 0}},
        {"S0:=S1+S2", W{401, 6, 1, 0, 1, 2}},
        {"S1:=S2+R3", W{399, 8, 1, 1, 2, 2, 0x4000, 0x4000}},
        {"S1:=S2+R3.10.2", W{399, 8, 1, 1, 2, 2, K + 10, K + 2}},
        {"S1:=S2+N3", W{400, 8, 1, 1, 2, 2, 0x4001, 0}},
        {"S1:=S2+N3.5", W{400, 8, 1, 1, 2, 2, K + 5, 0}},
        {"S64:=S64+S64", W{401, 6, 1, 64, 64, 64}},
        {"S1:=COPY.2.N3", W{393, 6, 1, 1, K + 2, 2}},
    });
}

TEST_F(NrsKompilerTest, SSourcesAndSymbols) {
    // The name field fills the TEXT records to 18 words: record 671 has 6 header words and a
    // 24-byte name, 672 with its extra source word 7 and 22 bytes. T.I8192 goes in as 8191, T.M!5
    // as 0x2004; CHN.12 keeps 12 as written.
    PruefeFaelle({
        {"S1:=AX", W{561, 4, 1, 1}},
        {"S0:=CHN", W{251, 4, 1, 0}},
        {"S0:=CHN.12", W{349, 4, 1, 12}},
        {"S1:=DATA4.5.CS3", W{621, 8, 1, 3, K + 5, 2, 1, 0}},
        {"S1:=DATA4.N2.S3", W{619, 8, 1, 3, 1, 2, 1, 0}},
        {"S1:=FILE.ERROR", W{674, 4, 1, 1}},
        {"S1:=MSG.HISTORY.3.CODE", W{667, 6, 1, 1, K + 3, 0}},
        {"S1:=MSG.HISTORY.3.TEXT", W{668, 6, 1, 1, K + 3, 0}},
        {"S1:=MSG.HISTORY.N4.TIME", W{669, 6, 1, 1, 3, 0}},
        {"S1:=RFID2.UID", W{587, 6, 1, 1, 1, 0}},
        {"S1:=RFID2.DATA.10.20", W{588, 8, 1, 1, 1, 9, 20, 0}},
        {"S1:=TEXT.0.5.msgs", W{671, 18, 1, 1, K + 0, K + 5} + T("MSGS", 24)},
        {"S1:=S2+TEXT.1.N4.Texte_1", W{672, 18, 1, 1, 2, K + 1, 3} + T("TEXTE_1", 22)},
        {"S1:=TCPL2.ERROR.TEXT", W{648, 10, 1, 1, 0, 0, 0, 1, 0, 0}},
        {"S1:=TCPL2.SEND.ERROR.TEXT", W{703, 10, 1, 1, 0, 0, 0, 1, 0, 0}},
        {"S1:=TCPL2.RECEIVE.ERROR.TEXT", W{704, 10, 1, 1, 0, 0, 0, 1, 0, 0}},
        {"S1:=TCPL2.RECEIVE.DATA.3.N4", W{641, 10, 1, 1, K + 3, 0, 3, 1, 0, 0}},
        {"S1:=T.AX", W{561, 4, 1, 1}},
        {"S2:=T.A3", W{562, 6, 1, 2, 2, 0}},
        {"S2:=T.R3", W{563, 6, 1, 2, 2, 0}},
        {"S2:=T.N3", W{564, 6, 1, 2, 2, 0}},
        {"S2:=T.I8192", W{565, 6, 1, 2, 8191, 0}},
        {"S2:=T.O3", W{566, 6, 1, 2, 2, 0}},
        {"S1:=T.M!5", W{567, 6, 1, 1, 0x2004, 0}},
        {"S1:=S2+T.AX", W{569, 6, 1, 1, 2, 0}},
        {"S1:=S2+T.A2", W{570, 6, 1, 1, 2, 1}},
        {"S1:=S2+T.R!2", W{571, 6, 1, 1, 2, 0x2001}},
        {"S1:=S2+T.N!3", W{572, 6, 1, 1, 2, 0x2002}},
        {"S1:=S2+T.I2", W{573, 6, 1, 1, 2, 1}},
        {"S1:=S2+T.O2", W{574, 6, 1, 1, 2, 1}},
        {"S1:=S2+T.M2", W{575, 6, 1, 1, 2, 1}},
    });
}

// TIME: a start record, then one record per field with the separator that
// stood before it.
TEST_F(NrsKompilerTest, STimeFields) {
    // The field opcodes are fixed per field (YEAR 303, MONTH 304, DAY 305, HOUR 306, MIN 307, SEC
    // 308), and the records follow the order of the text; the first field's record carries 0 as
    // its separator.
    PruefeFaelle({
        {"S0:=TIME.HOUR:MIN:SEC", W{302, 4, 1, 0, 306, 4, 1, 0, 307, 4, 1, ':', 308, 4, 1, ':'}},
        {"S0:=TIME.YEAR-MONTH-DAY", W{302, 4, 1, 0, 303, 4, 1, 0, 304, 4, 1, '-', 305, 4, 1, '-'}},
        {"S0:=TIME_WD_YD.W", W{302, 4, 1, 0, 309, 4, 1, 0, 310, 4, 1, '_', 311, 4, 1, '.'}},
        {"S0:=TIME.SEC", W{302, 4, 1, 0, 308, 4, 1, 0}},
        // The form ends at a blank; a statement may follow on the line.
        {"S0:=TIME.DAY.MONTH N1:=2", W{302, 4, 1, 0, 305, 4, 1, 0, 304, 4, 1, '.'} + W{21, 6, 1, 0} + L(2)},
    });
}

TEST_F(NrsKompilerTest, SErrors) {
    // Error 42 stands both for a missing closing quote and for 81 characters, one beyond the
    // longest literal of SLiterals.
    PruefeFehler({
        {"S1:=\"" , 42},                    // no closing quote
        {"S1:=\"" + std::string(81, 'A') + "\"", 42},
        {"S1:=?", 53},
        {"S1:=FILE.X", 53},
        {"S1:=S2+X", 53},
        {"S1:=T.L5", 53},
        {"S1:=S2+T.Q1", 53},
        {"S1:=TEXT.0.9990.MSGS", 21},      // 9990 does not fit the immediate code
        {"S1:=COPY.-1.2", 21},
    });
}

// ---- statements in a row ------------------------------------------------------------------------

// Several statements on one line and over lines: each handler leaves the
// cursor behind its statement, the records carry their lines.
TEST_F(NrsKompilerTest, StatementsFollowEachOther) {
    PruefeFaelle({
        {"N1:=5 N2:=N1+1 ; comment\rR1:=N2 R2:=R1*0.5\rS0:=N2.3 S1:=S0+\"x\"",
         W{21, 6, 1, 0} + L(5) + W{34, 8, 1, 1, 0, 0} + L(1) + W{24, 6, 2, 0, 1, 0} + W{28, 8, 2, 1, 0, 0} +
             F(0.5f) + W{395, 6, 3, 0, 1, K + 3} + W{568, 8, 3, 1, 0, 0} + T("x", 4)},
        {"N1:=R5 N2:=A3\tS0:=CHN", W{25, 6, 1, 0, 4, 0, 226, 6, 1, 1, 2, 0, 251, 4, 1, 0}},
        {"N1:=PEA1 R1:=TC1.SP N3.N4",
         W{351, 4, 1, 0, 352, 6, 1, 0, 0, 0} + W{475, 8, 1, 39, 13430, 1} + L(0) + W{476, 8, 1, 39, 13430, 1} +
             L(0) + W{446, 6, 1, 2, 3, 0}},
    });
}

}  // namespace

namespace {

// A program of the three families through the whole registration: the checks
// accept it and the handlers read every statement as far as the checks did,
// so the records follow each other line by line and END closes the code.
TEST_F(NrsKompilerTest, CheckedProgramCompilesLineByLine) {
    // The first drive gets type 11 before the checked registration; TearDown restores it.
    Systemkonfiguration.AntriebsTypInKonfiguration[0] = 11;
    const std::string text =
        "N1:=16#1F N2:=2#101\r"
        "N3:=N1&N2 N4:=N3|8 N5:=N4^N1\r"
        "N6:=-7/N5 N6.N7\r"
        "R1:=SIN.90 R2:=R1*2.5 R3:=ATAN.R2\r"
        "R4:=N6 R5:=R4/R3\r"
        "S1:=\"ABC\" S2:=S1+N3.4 S0:=S2+R5.8.2\r"
        "S0:=TIME.HOUR:MIN\r"
        "N8:=PARAMETER.LT.A1.RunModeSelection\r"
        "N9:=LENGTH.S2 N10:=XOR.S1\r"
        "END\r";
    // ZNC, unlike the ZTX texts of Kompilieren, runs the statement checks before compiling, so a
    // form the checks refuse fails here.
    ASSERT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
    const W erwartet =
        W{21, 6, 1, 0} + L(31) + W{21, 6, 1, 1} + L(5) +                                 // line 1
        W{425, 6, 2, 2, 0, 1} + W{426, 8, 2, 3, 2, 0} + L(8) + W{429, 6, 2, 4, 3, 0} +   // line 2
        W{509, 8, 3, 5} + L(-7) + W{4, 0} + W{446, 6, 3, 5, 6, 0} +                      // line 3
        W{64, 6, 4, 0} + F(90.0f) + W{28, 8, 4, 1, 0, 0} + F(2.5f) + W{67, 6, 4, 2, 1, 0} +
        W{24, 6, 5, 3, 5, 0} + W{33, 6, 5, 4, 3, 2} +
        W{392, 6, 6, 0} + T("ABC", 4) + W{400, 8, 6, 2, 1, 2, K + 4, 0} + W{399, 8, 6, 0, 2, 4, K + 8, K + 2} +
        W{302, 4, 7, 0, 306, 4, 7, 0, 307, 4, 7, ':'} +
        W{421, 6, 8, 0, 0x1450, 0, 422, 6, 8, 7, 0, 0} +
        W{394, 6, 9, 8, 2, 0} + W{467, 6, 9, 9, 1, 0} +
        W{13, 4, 10, 0, 0};
    EXPECT_EQ(Code(0), erwartet);
}

}  // namespace
