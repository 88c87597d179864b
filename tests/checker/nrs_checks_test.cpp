// The checks of the N, R and S statements and of the shared compound operands:
// every form that passes, and every error with the column at which the check
// stopped (the column that the error message marks).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "can/node_record.h"
#include "checker/operand_checks.h"
#include "checker/statement_checks.h"
#include "checker_fixture.h"
#include "core/battery_area.h"

namespace {

// The configuration of these tests: axes 1..3 with the drive types 11
// (lumoTAR E1100), 17 (kinoTAR S2) and 30; RFID unit 1 configured, unit 2 not;
// two counter channels and two SSI channels; the DATA tables as the start-up
// shapes them.
class NRSPruefung : public DatenTabellenPruefung {
protected:
    // Runs the base setup first, so the DATA tables and configuration it prepares exist before the
    // counter and SSI counts are changed. It then saves every node's type, because
    // GemeinsameOperanden writes atMCSD entries that TearDown must put back.
    void SetUp() override {
        DatenTabellenPruefung::SetUp();
        // lType is read through load(), so it is atomic; the plain values kept here are stored
        // back into it in TearDown.
        for (int i = 0; i < ANZAHL_KNOTEN; ++i) gemerkteTypen_[i] = atMCSD[i].lType.load();
        // With this count CNT1 to CNT32 pass and CNT33 fails with error 21 at column 7. In
        // DieKonfigurationEntscheidet a count of 0 makes CNT1 fail with error 17 instead.
        Systemkonfiguration.lAnzahlZaehlerKanaele = 2;
        // Two SSI channels admit SSI1 and SSI2 only: "N1:=SSI3" fails with error 21 at column 7,
        // the digit after "SSI". With 0, SSI1 fails the same way.
        Systemkonfiguration.lWort6228 = 2;  // SSI channels
    }
    // Undoes SetUp in reverse order: the node types are restored before the base class tears its
    // own state down.
    void TearDown() override {
        // Each node gets back the type saved in SetUp, so a test that changes a type does not
        // carry it into the next test.
        for (int i = 0; i < ANZAHL_KNOTEN; ++i) atMCSD[i].lType = gemerkteTypen_[i];
        DatenTabellenPruefung::TearDown();
    }

private:
    // One saved type per node, zero-initialised; the values mean something only after SetUp has
    // filled them.
    int32_t gemerkteTypen_[ANZAHL_KNOTEN]{};
};

// ---- N statements ------------------------------------------------------------------------------

TEST_F(NRSPruefung, NZuweisungenUndWarten) {
    // Each row holds the text, the expected error (0 means the line passes) and the column where
    // the check stopped. Example: "N1:=5+N2" stops at 5, the '+', because a constant may be
    // followed by '-' or '/' but not '+' or '*'. "N1:=5-3" gets past the '-' to column 6, then
    // fails with 43 because a register must follow. The constant range is symmetric: -2147483647
    // passes, and both 2147483648 and -2147483648 fail with 21 at column 4, where the number
    // starts.
    PruefeZeilen({
        // constants and the two operand forms of a constant
        {"N1:=5", 0, 0}, {"N1:=16#1F", 0, 0}, {"N1:=2#101", 0, 0}, {"N1:=-2147483647", 0, 0},
        {"N1:=+7", 0, 0}, {"N1:=5-N2", 0, 0}, {"N1:=5/NL2", 0, 0}, {"N1:=5 ; comment", 0, 0},
        {"N1:=5 N2:=6", 0, 0}, {"N1:=5+N2", 27, 5}, {"N1:=5*N2", 27, 5}, {"N1:=5X", 27, 5},
        {"N1:=5-3", 43, 6}, {"N1:=2147483648", 21, 4}, {"N1:=-2147483648", 21, 4},
        {"N1:=4294967297", 21, 4}, {"N1:=", 19, 4}, {"N1:=B", 19, 4}, {"N1:=16#", 19, 4},
        // register expressions
        {"N1:=N2", 0, 0}, {"N1:=N2+N3", 0, 0}, {"N1:=N!2|N3", 0, 0}, {"N1:=N2^-7", 0, 0},
        {"N1:=N2&16#FF", 0, 0}, {"N1:=NL2*NL3", 0, 0}, {"N1:=N2/-2147483647", 0, 0}, {"N1:=N2 N3:=1", 0, 0},
        {"N1:=N2%3", 27, 6}, {"N1:=N2+", 19, 7}, {"N1:=N0", 19, 5}, {"N1:=N2+N8193", 21, 8},
        // the target
        {"N!8192:=1", 0, 0}, {"NL16:=1", 0, 0}, {"N0:=1", 19, 1}, {"NL17:=1", 21, 2}, {"N8193:=1", 21, 1},
        {"N1 :=5", 25, 2}, {"N1=5", 25, 2}, {"N1:5", 25, 3},
        // waits
        {"N1.5", 0, 0}, {"N1.-5", 0, 0}, {"N1.N2", 0, 0}, {"N1.16#FF END", 0, 0}, {"N1.X", 19, 3},
        {"N1.2147483648", 21, 3}, {"N1.5X", 31, 4}, {"N1.N0", 19, 4},
    });
}

// Sources whose keyword starts with A to G. An out-of-range or missing number is reported at its
// first digit: "N1:=AD0" and "N1:=AD" both stop at column 6, just behind "AD".
TEST_F(NRSPruefung, NQuellenAbisG) {
    // Axis reads follow the three configured axes: A1 to A3 pass, A4 fails. COPY needs one blank
    // and then a target. "COPY.1.2" with nothing behind it fails with 31 at column 12, and two
    // blanks fail with 30 at column 13, just as "JMP  LOOP" does in the line check. DATA rows and
    // columns are checked against the table shapes of the base setup: DATA1.2 passes, DATA1.3
    // fails.
    PruefeZeilen({
        {"N1:=ABS.N2", 0, 0}, {"N1:=ABS.NL2", 0, 0}, {"N1:=ABX.N2", 16, 4}, {"N1:=ABS N2", 23, 7},
        {"N1:=ABS.R2", 43, 8}, {"N1:=AD64", 0, 0}, {"N1:=AD1", 0, 0}, {"N1:=AD0", 21, 6}, {"N1:=AD", 21, 6},
        {"N1:=AD65", 21, 6}, {"N1:=A1", 0, 0}, {"N1:=A3", 0, 0}, {"N1:=A4", 21, 5}, {"N1:=A17", 21, 5},
        {"N1:=AX", 16, 4}, {"N1:=A1X", 31, 6},
        {"N1:=CHN", 0, 0}, {"N1:=CHX", 52, 4}, {"N1:=CNT32", 0, 0}, {"N1:=CNT1", 0, 0}, {"N1:=CNT0", 21, 7},
        {"N1:=CNT33", 21, 7}, {"N1:=CNX1", 46, 4}, {"N1:=CX", 16, 4},
        {"N1:=COPY.0.82 LOOP", 0, 0}, {"N1:=COPY.N1.NL2 LOOP", 0, 0}, {"N1:=COPX.1.2 LOOP", 51, 5},
        {"N1:=COPY1.2 LOOP", 23, 8}, {"N1:=COPY.1 LOOP", 23, 10}, {"N1:=COPY.83.1 LOOP", 21, 9},
        {"N1:=COPY.1.2", 31, 12}, {"N1:=COPY.1.2  LOOP", 30, 13},
        {"N1:=DATA1.2.N4", 0, 0}, {"N1:=DATA4.N8192.N7", 0, 0}, {"N1:=DATA3.100.N1", 0, 0},
        {"N1:=DATA16#2.3.N5", 0, 0}, {"N1:=DATX1.1.N1", 16, 4}, {"N1:=DATA5.1.N1", 21, 8},
        {"N1:=DATA0.1.N1", 21, 8}, {"N1:=DATA.1.N1", 19, 8}, {"N1:=DATA1.3.N1", 21, 10},
        {"N1:=DATA1.0.N1", 21, 10}, {"N1:=DATA1.N0.N1", 21, 11}, {"N1:=DATA1.2.N5", 21, 13},
        {"N1:=DATA1.2.R1", 43, 12}, {"N1:=DATA1.2N1", 23, 11}, {"N1:=DATA1 2.N1", 23, 9},
        {"N1:=DATA1.2.N", 19, 13},
        {"N1:=ENVELOPE2.RESULT.MAX", 0, 0}, {"N1:=ENVELOPE1.RESULT.MIN", 0, 0},
        {"N1:=ENVELOPE1.CURVE.COUNT", 0, 0}, {"N1:=ENC1", 17, 4}, {"N1:=ENVELOPE3.RESULT.MAX", 21, 12},
        {"N1:=ENVELOPE0.RESULT.MAX", 21, 12}, {"N1:=ENVELOPE1.RESULT.AVG", 16, 13},
        {"N1:=ENVELOPE1", 16, 13}, {"N1:=EX", 16, 4},
        {"N1:=FILE.ERROR", 0, 0}, {"N1:=FILE.USB.LINES.COUNT", 0, 0}, {"N1:=FILE.WRONG", 16, 4},
        {"N1:=FILE.ERRORX", 31, 14},
        {"N1:=GET.82.4", 0, 0}, {"N1:=GETI.N5.N6", 0, 0}, {"N1:=GETM.100.228.1", 0, 0},
        {"N1:=GETM.8100.8192.0", 0, 0}, {"N1:=GETM.5.5.0", 0, 0}, {"N1:=GXT.1.2", 57, 4}, {"N1:=GETX.1.2", 16, 7},
        {"N1:=GET1.2", 23, 7}, {"N1:=GETI1.2", 23, 8}, {"N1:=GET.83.1", 21, 8}, {"N1:=GET.0.1", 21, 8},
        {"N1:=GET.1.5", 21, 10}, {"N1:=GET.1", 23, 9}, {"N1:=GETM.100.300.1", 21, 13},
        {"N1:=GETM.100.229.1", 21, 13}, {"N1:=GETM.100.99.1", 21, 13}, {"N1:=GETM.8100.8193.1", 21, 14},
        {"N1:=GETM.1.2.2", 21, 13}, {"N1:=GETM.0.1.1", 21, 9},
    });
}

// Sources from L to X. RFID1 is configured and RFID2 is not, so unit 2 fails with 21 at column 8.
// An RFID read of address and length must end within 512 bytes. 509.4 ends at 512 and passes, and
// 512.1 passes too, but 510.4 would end at 513 and fails with 73 at column 20, the length digit. A
// length of 0 or 5 is refused.
TEST_F(NRSPruefung, NQuellenLbisX) {
    // TCPL units run from 1 to 16. RECEIVE.DATA accepts an address up to 4096, an optional length
    // and an optional .U or .S suffix. Anything after the suffix fails with 31 at the column
    // behind it.
    PruefeZeilen({
        {"N1:=LENGTH.S0", 0, 0}, {"N1:=LENGTH.S64", 0, 0}, {"N1:=LENGTH.S65", 21, 12}, {"N1:=LENGTH.X1", 4, 11},
        {"N1:=LEN.S1", 16, 4}, {"N1:=LINE", 0, 0}, {"N1:=LINE.S64", 0, 0}, {"N1:=LINE.PROG_1", 0, 0},
        {"N1:=LINE.SUB", 0, 0}, {"N1:=LINE.S65", 21, 10}, {"N1:=LINE._X", 30, 9}, {"N1:=LIST", 16, 4},
        {"N1:=LX", 16, 4},
        {"N1:=MSG.HISTORY.50.CODE", 0, 0}, {"N1:=MSG.HISTORY.N3.CODE", 0, 0},
        {"N1:=MSG.HISTORY.51.CODE", 21, 16}, {"N1:=MSG.HISTORY.5CODE", 23, 17},
        {"N1:=MSG.HISTORY.5.TEXT", 16, 18}, {"N1:=MSG.HIST.5.CODE", 16, 4},
        {"N1:=PROGSTAT.NAME1", 0, 0}, {"N1:=PROGSTAT.N8192.20", 0, 0}, {"N1:=PROGSTAT.N5", 0, 0},
        {"N1:=PROGSTAT.S0", 0, 0}, {"N1:=PROGSTAT", 23, 12}, {"N1:=PROGSTAT.N8193", 21, 14},
        {"N1:=PROGSTAT.N5.21", 21, 16}, {"N1:=PROGSTAT.S65", 21, 14}, {"N1:=PROGSTAT.N5.X", 31, 15},
        {"N1:=PRGSTAT.X", 16, 4},
        {"N1:=POS.1.255", 0, 0}, {"N1:=POS.N1.N2", 0, 0}, {"N1:=PO.1.2", 50, 4}, {"N1:=POS1.2", 23, 7},
        {"N1:=POS.1.256", 21, 10}, {"N1:=POS.83.1", 21, 8},
        {"N1:=PEA3", 0, 0}, {"N1:=PEA4", 21, 7}, {"N1:=PEA", 21, 7}, {"N1:=PEB1", 16, 4}, {"N1:=PX", 16, 4},
        {"N1:=RFID1.DATA.509.4.S", 0, 0}, {"N1:=RFID1.DATA.1.2.U", 0, 0}, {"N1:=RFID1.DATA.1.2", 0, 0},
        {"N1:=RFID1.ERROR.EMERGENCY", 0, 0}, {"N1:=RFID1.ERROR.MANUFACTURER", 0, 0},
        {"N1:=RFID1.DATA.1.1", 0, 0}, {"N1:=RFID1.DATA.512.1", 0, 0},
        {"N1:=RFID1.DATA.510.4", 73, 20}, {"N1:=RFID1.DATA.1.5", 73, 18}, {"N1:=RFID1.DATA.1.0", 73, 17},
        {"N1:=RFID1.DATA.1.", 73, 17}, {"N1:=RFID1.DATA.1.U", 73, 17}, {"N1:=RFID1.DATA.1", 23, 16},
        {"N1:=RFID1.DATA.0.1", 23, 15}, {"N1:=RFID1.DATA.1.2.X", 16, 18}, {"N1:=RFID1.DATA.1.2X", 31, 18},
        {"N1:=RFID2.DATA.1.1", 21, 8}, {"N1:=RFID17.DATA.1.1", 21, 8}, {"N1:=RFID.DATA.1.1", 19, 8},
        {"N1:=RFID1DATA.1.1", 23, 9}, {"N1:=RFID1.ERROR.OTHER", 16, 16}, {"N1:=RFID1.UID", 16, 10},
        // an R register source ends without a separator test: the line goes on behind it
        {"N1:=R5", 0, 0}, {"N1:=R5 N2:=1", 0, 0}, {"N1:=R0", 19, 5}, {"N1:=R5X", 16, 6},
        {"N1:=SN650", 0, 0}, {"N1:=SN1", 0, 0}, {"N1:=SN651", 21, 6}, {"N1:=SN", 21, 6}, {"N1:=SSI2", 0, 0},
        {"N1:=SSI3", 21, 7}, {"N1:=SSI0", 21, 7}, {"N1:=SSX1", 43, 4}, {"N1:=SCREEN.4", 0, 0},
        {"N1:=SCREEN.5", 21, 11}, {"N1:=SCREEN5", 23, 10}, {"N1:=SX", 16, 4},
        {"N1:=TCPL16.ERROR.CODE", 0, 0}, {"N1:=TCPL1.ERROR.LINE", 0, 0}, {"N1:=TCPL1.SEND.ERROR.CODE", 0, 0},
        {"N1:=TCPL1.SEND.ERROR.LINE", 0, 0}, {"N1:=TCPL1.RECEIVE.DATA.LENGTH", 0, 0},
        {"N1:=TCPL1.RECEIVE.ERROR.CODE", 0, 0}, {"N1:=TCPL1.RECEIVE.ERROR.LINE", 0, 0},
        {"N1:=TCPL2.RECEIVE.DATA.5", 0, 0}, {"N1:=TCPL2.RECEIVE.DATA.5.2", 0, 0},
        {"N1:=TCPL2.RECEIVE.DATA.5.2.U", 0, 0}, {"N1:=TCPL2.RECEIVE.DATA.N5.S", 0, 0},
        {"N1:=TCPL2.RECEIVE.DATA.4096.N1.U", 0, 0}, {"N1:=TCPL3", 23, 9}, {"N1:=TCPL17.ERROR.CODE", 21, 8},
        {"N1:=TCPL0.ERROR.CODE", 21, 8}, {"N1:=TCPL1.ERROR.TEXT", 16, 10},
        {"N1:=TCPL1.RECEIVE.DATA.4097", 21, 23}, {"N1:=TCPL1.RECEIVE.DATA.5.5", 21, 25},
        {"N1:=TCPL1.RECEIVE.DATA.5.X", 19, 25}, {"N1:=TCPL1.RECEIVE.DATA.5.2.X", 31, 26},
        {"N1:=TC30.SP", 0, 0}, {"N1:=TC1.DIGOUT1", 0, 0}, {"N1:=TC1.BOOST", 0, 0}, {"N1:=TC31.SP", 21, 6},
        {"N1:=TC0.SP", 21, 6}, {"N1:=TC1.XYZ", 66, 8}, {"N1:=TC1.sp", 66, 8}, {"N1:=TC1SP", 23, 7},
        {"N1:=TC1._SP", 30, 8}, {"N1:=TIME", 16, 4}, {"N1:=TX", 16, 4},
        {"N1:=XOR.S64", 0, 0}, {"N1:=XOR.S0", 0, 0}, {"N1:=XOR.S65", 21, 9}, {"N1:=XOR S1", 23, 7},
        {"N1:=XOR.N1", 4, 8}, {"N1:=XAND", 16, 4},
    });
}

// The named drive parameters: the axis must carry the drive family, the name
// must be in the family's table (exactly, case included).
TEST_F(NRSPruefung, NAntriebsParameter) {
    // The family code must match the drive type configured for the axis. LT passes on A1 and fails
    // on A2 with 67 at column 18. S2 passes only on A2 and fails on A1 and A3. A4 and A17 fail
    // with the range error 21, because only three axes exist. The name is compared
    // case-sensitively, so "runmodeselection" fails with 66 at column 20.
    PruefeZeilen({
        {"N1:=PARAMETER.LT.A1.RunModeSelection", 0, 0},
        {"N1:=PARAMETER.S2.A2.SAMPLE_MODE", 0, 0},
        {"N1:=PARAMETER.S2.A2.SAMPLE_CONTROL", 0, 0},  // a read needs no write access
        {"N1:=PARAMETER.S2.A2.POSITION_ERROR_TOLERANCE_WINDOW", 0, 0},
        {"N1:=PARAMETER.LT.A1.RunModeSelection END", 0, 0},
        {"N1:=PARAMETER.XY.A1.NAME", 16, 14},
        {"N1:=PARAM.LT.A1.X", 16, 4},
        {"N1:=PARAMETER.LT.1.RunModeSelection", 28, 17},
        {"N1:=PARAMETER.LT.A2.RunModeSelection", 67, 18},
        {"N1:=PARAMETER.LT.A4.RunModeSelection", 21, 18},
        {"N1:=PARAMETER.LT.A17.RunModeSelection", 21, 18},
        {"N1:=PARAMETER.LT.A1.Speed", 66, 20},
        {"N1:=PARAMETER.LT.A1.runmodeselection", 66, 20},
        {"N1:=PARAMETER.LT.A1.", 66, 20},
        {"N1:=PARAMETER.LT.A1RunModeSelection", 23, 19},
        {"N1:=PARAMETER.S2.A.SAMPLE_MODE", 19, 18},
        {"N1:=PARAMETER.S2.1.SAMPLE_MODE", 28, 17},
        {"N1:=PARAMETER.S2.A5.SAMPLE_MODE", 21, 18},
        {"N1:=PARAMETER.S2.A1.SAMPLE_MODE", 67, 18},
        {"N1:=PARAMETER.S2.A3.SAMPLE_MODE", 67, 18},
        {"N1:=PARAMETER.S2.A2.sample_mode", 66, 20},
        {"N1:=PARAMETER.S2.A2.", 30, 20},
        {"N1:=PARAMETER.S2.A2 SAMPLE_MODE", 23, 19},
    });
}

// ---- R statements ------------------------------------------------------------------------------

TEST_F(NRSPruefung, RZuweisungen) {
    // R constants are limited to ±8000000: 8000001 fails with 21 at column 4. As with N, a
    // constant may be followed by '-' or '/' only. "R1.5" fails with 25 at column 2, because an R
    // target takes no wait form the way "N1.5" does.
    PruefeZeilen({
        // constants and expressions
        {"R1:=1.5", 0, 0}, {"R1:=-8000000", 0, 0}, {"R1:=8000000.0", 0, 0}, {"R1:=.5", 0, 0},
        {"R1:=1.5-R2", 0, 0}, {"R1:=1.5/RL2", 0, 0}, {"R1:=2 ; c", 0, 0}, {"R1:=8000001", 21, 4},
        {"R1:=-8000001", 21, 4}, {"R1:=1.2.3", 20, 4}, {"R1:=.", 20, 4}, {"R1:=", 20, 4},
        {"R1:=1.5+R2", 27, 7}, {"R1:=1.5*R2", 27, 7}, {"R1:=5-X", 35, 6}, {"R1:=5-R0", 19, 7},
        {"R1:=LOG.R2", 20, 4}, {"R1:=R2", 0, 0}, {"R1:=R2*R3", 0, 0}, {"R1:=R2*2.5", 0, 0},
        {"R1:=R!2-RL1", 0, 0}, {"R1:=R2/-3", 0, 0}, {"R1:=R2&R3", 27, 6}, {"R1:=R2+8000001", 21, 7},
        {"R1:=R2+X", 20, 7}, {"R1:=R0", 19, 5},
        // the target
        {"RL16:=1", 0, 0}, {"R!8192:=1", 0, 0}, {"R0:=1", 19, 1}, {"RL17:=1", 21, 2}, {"R1=1", 25, 2},
        {"R1.5", 25, 2},
        // math functions
        {"R1:=SQRT.R2", 0, 0}, {"R1:=ATAN.0.5", 0, 0}, {"R1:=ABS.-3", 0, 0}, {"R1:=ACOS.R1", 0, 0},
        {"R1:=ASIN.1", 0, 0}, {"R1:=COS.R1", 0, 0}, {"R1:=SIN.90", 0, 0}, {"R1:=TAN.R2", 0, 0},
        {"R1:=INT.R2", 0, 0}, {"R1:=FRAC.R2", 0, 0}, {"R1:=SQRT R2", 16, 4}, {"R1:=ABX.R1", 16, 4},
        {"R1:=SINX.R1", 16, 4}, {"R1:=TANH.R1", 16, 4}, {"R1:=IN.R1", 16, 4}, {"R1:=SQRT.X", 20, 9},
        {"R1:=SIN.8000001", 21, 8}, {"R1:=COS.R1X", 31, 10},
        // A
        {"R1:=AD64", 0, 0}, {"R1:=AD0", 21, 6}, {"R1:=AD65", 21, 6}, {"R1:=AX", 0, 0}, {"R1:=A3", 0, 0},
        {"R1:=A3 R2:=1", 0, 0}, {"R1:=A4", 21, 5}, {"R1:=AY", 19, 5}, {"R1:=A3X", 16, 6},
        // C, D
        {"R1:=COPY.1.2 LOOP", 0, 0}, {"R1:=CX", 51, 5}, {"R1:=COPY.1.2", 31, 12},
        {"R1:=DATA2.3.R5", 0, 0}, {"R1:=DATA4.N1.R7", 0, 0}, {"R1:=DATA1.1.N1", 35, 12},
        {"R1:=DATA1.1.R5", 21, 13}, {"R1:=DATA5.1.R1", 21, 8}, {"R1:=DATX", 16, 4},
        // E
        {"R1:=ENC16", 0, 0}, {"R1:=ENC1", 0, 0}, {"R1:=ENC0", 21, 7}, {"R1:=ENC17", 21, 7},
        {"R1:=ENVELOPE2.CURVE.NL3.MAX", 0, 0}, {"R1:=ENVELOPE1.CURVE.N1.EVENT", 0, 0},
        {"R1:=ENVELOPE1.CURVE.N1.VALUE", 0, 0}, {"R1:=ENVELOPE1.CURVE.N!1.MIN", 0, 0},
        {"R1:=ENVELOPE1.RESULT.MAX", 16, 13}, {"R1:=ENVELOPE1", 16, 13}, {"R1:=ENVELOPE1.CURVE.R1.MAX", 43, 20},
        {"R1:=ENVELOPE1.CURVE.N1.AVG", 16, 22}, {"R1:=ENVELOPE3.CURVE.N1.MAX", 21, 12}, {"R1:=EX", 16, 4},
        // F
        {"R1:=FA1", 0, 0}, {"R1:=FBA3", 0, 0}, {"R1:=FB", 0, 0}, {"R1:=FA", 19, 6}, {"R1:=FA4", 21, 6},
        {"R1:=FBA0", 21, 7}, {"R1:=FBX", 31, 6}, {"R1:=FX", 16, 4},
        // M
        {"R1:=MATHE.FUNCTION.ACOS1.R1.R2.R3.R4.R5", 0, 0}, {"R1:=MATHE.FUNCTION.ACOS1.R1.R2.R3.R4", 23, 36},
        {"R1:=MATHE.FUNCTION.ACOS1.R1.N2.R3.R4.R5", 35, 28}, {"R1:=MODBUS.247.43.65535", 0, 0},
        {"R1:=MODBUS.N1.N2.N3", 0, 0}, {"R1:=MODBUS.248.1.1", 21, 11}, {"R1:=MODBUS.1.44.1", 21, 13},
        {"R1:=MODBUS.1.1.65536", 21, 15}, {"R1:=MODBUS.1.1", 23, 14}, {"R1:=MX", 16, 4},
        // N: no separator test
        {"R1:=N5", 0, 0}, {"R1:=N5 R2:=N6", 0, 0}, {"R1:=N0", 19, 5}, {"R1:=N5X", 16, 6},
        // P
        {"R1:=PEA1", 0, 0}, {"R1:=PEA4", 21, 7}, {"R1:=PEX", 16, 4}, {"R1:=PAR.X", 16, 4},
        {"R1:=PARAMETER.LT.A1.RunModeSelection", 0, 0}, {"R1:=PARAMETER.S2.A2.MOTOR_TEMPERATURE", 0, 0},
        {"R1:=PARAMETER.XY.A1.NAME", 67, 14}, {"R1:=PARAMETER.LT.A2.RunModeSelection", 67, 18},
        {"R1:=PARAMETER.S2.A2.MOTOR", 66, 20},
        // R
        {"R1:=RFID1.DATA.509", 0, 0}, {"R1:=RFID1.DATA.510", 73, 18}, {"R1:=RFID1.DATA.0", 31, 15},
        {"R1:=RFID1.UID", 16, 10}, {"R1:=RFID2.DATA.1", 21, 8}, {"R1:=RAX.111", 0, 0}, {"R1:=RA3.111", 0, 0},
        {"R1:=RA3.112", 21, 8}, {"R1:=RAX.0", 21, 8}, {"R1:=RA4.1", 21, 6}, {"R1:=RA1 1", 23, 7},
        // S
        {"R1:=SR650", 0, 0}, {"R1:=SR651", 21, 6}, {"R1:=SX", 16, 4},
        // T
        {"R1:=TCPL1.RECEIVE.DATA.4096", 0, 0}, {"R1:=TCPL1.RECEIVE.DATA.N7", 0, 0},
        {"R1:=TCPL1.ERROR.CODE", 16, 10}, {"R1:=TCPL1.RECEIVE.DATA.0", 21, 23}, {"R1:=TCPL1.RECEIVE.DATA.1.2", 31, 24},
        {"R1:=TC1.SP", 0, 0}, {"R1:=TC1.X_EFF", 0, 0}, {"R1:=TC1.DIGOUT1", 43, 8}, {"R1:=TC1.BOOST", 43, 8},
        {"R1:=TC31.SP", 21, 6}, {"R1:=TC1.SPX", 66, 8}, {"R1:=TX", 16, 4},
    });
}

// ---- S statements ------------------------------------------------------------------------------

TEST_F(NRSPruefung, SZuweisungen) {
    // An 80-character literal is the longest that passes.
    const std::string achtzig(80, 'x');
    // "S1:=\"" takes columns 0 to 4 and the x's take columns 5 to 84, so the closing quote sits at
    // column 85.
    const std::string literal80 = "S1:=\"" + achtzig + "\"";
    // The extra 'y' lands at column 85, which is where error 42 is reported for the literal81 row.
    const std::string literal81 = "S1:=\"" + achtzig + "y\"";
    // The rows keep only c_str() pointers, so literal80 and literal81 must stay alive until
    // PruefeZeilen returns; as locals of this test they do. CHN and TIME may be assigned only to
    // S0: "S1:=CHN" and "S1:=TIME.HOUR" fail with 21 at column 1, the target number.
    PruefeZeilen({
        // literals
        {"S1:=\"ABC\"", 0, 0}, {"S1:=\"\"", 0, 0}, {"S1:=\"A;B\" ; c", 0, 0}, {literal80.c_str(), 0, 0},
        {literal81.c_str(), 42, 85}, {"S1:=\"ABC", 42, 8}, {"S1:=\"ABC\"X", 31, 9},
        // the target
        {"S0:=\"A\"", 0, 0}, {"S64:=\"A\"", 0, 0}, {"S65:=S1", 21, 1}, {"S1=\"A\"", 25, 2},
        // A, C
        {"S1:=AX", 0, 0}, {"S1:=AB", 16, 4}, {"S0:=CHN", 0, 0}, {"S0:=CHN.80", 0, 0}, {"S0:=CHN.1 S1:=S2", 0, 0},
        {"S1:=CHN", 21, 1}, {"S12:=CHN.5", 21, 1}, {"S0:=CHN.81", 21, 8}, {"S0:=CHN.0", 21, 8},
        {"S0:=CHNX", 31, 7}, {"S1:=COPY.0.82", 0, 0}, {"S1:=COPY.N1.N2", 0, 0}, {"S1:=COPY.1 2", 23, 10},
        {"S1:=COPY.83.1", 21, 9}, {"S1:=CX", 16, 4},
        // D
        {"S1:=DATA4.5.CS100", 0, 0}, {"S1:=DATA4.5.S1", 0, 0}, {"S1:=DATA4.N5.S1", 0, 0},
        {"S1:=DATA3.NL2.CS1", 0, 0}, {"S1:=DATA4.5.S2", 21, 13}, {"S1:=DATA0.1.S1", 21, 8},
        {"S1:=DATA.1.S1", 21, 8}, {"S1:=DATA5.1.S1", 21, 8}, {"S1:=DATA4.6.S1", 21, 10},
        {"S1:=DATA4.N0.S1", 19, 11}, {"S1:=DATA4.5.X1", 4, 12}, {"S1:=DATA4.5.CS101", 21, 14},
        {"S1:=DATA4 5", 23, 9}, {"S1:=DATA4.5S1", 23, 11}, {"S1:=DATX", 16, 4},
        // F
        {"S1:=FILE.ERROR", 0, 0}, {"S1:=FILE.ERROR ; comment", 0, 0}, {"S1:=FILE.ERRORX", 31, 14},
        {"S1:=FILE.USB.READLINE.5.LBL", 0, 0}, {"S1:=FILE.USB.READLINE.N5.LBL", 0, 0},
        {"S1:=FILE.USB.READLINE.0.LBL", 21, 22}, {"S1:=FILE.USB.READLINE.32768.LBL", 21, 22},
        {"S1:=FILE.USB.READLINE.5 LBL", 23, 23}, {"S1:=FILE.USB.READLINE.5._", 30, 24}, {"S1:=FILE.X", 16, 4},
        // M
        {"S1:=MSG.HISTORY.1.TIME", 0, 0}, {"S1:=MSG.HISTORY.50.CODE", 0, 0}, {"S1:=MSG.HISTORY.N1.TEXT", 0, 0},
        {"S1:=MSG.HISTORY.1.DATE", 16, 18}, {"S1:=MSG.HISTORY.0.TIME", 21, 16}, {"S1:=MSG.HISTORY.1TIME", 23, 17},
        {"S1:=MSG.X", 16, 4},
        // N
        {"S1:=N5", 0, 0}, {"S1:=N5+S64", 0, 0}, {"S1:=N5.20", 0, 0}, {"S1:=NL5.N2", 0, 0}, {"S1:=N5.0", 21, 7},
        {"S1:=N5+S65", 21, 8}, {"S1:=N5+X", 4, 7}, {"S1:=N5X", 31, 6}, {"S1:=N0", 19, 5},
        // R
        {"S1:=RFID1.UID", 0, 0}, {"S1:=RFID1.DATA.433.80", 0, 0}, {"S1:=RFID1.DATA.1.1", 0, 0},
        {"S1:=RFID1.DATA.434.80", 73, 21}, {"S1:=RFID1.DATA.1.81", 73, 19}, {"S1:=RFID1.DATA.1.0", 31, 17},
        {"S1:=RFID1.XYZ", 16, 10}, {"S1:=RFID2.UID", 21, 8},
        {"S1:=R5", 0, 0}, {"S1:=R5+S0", 0, 0}, {"S1:=R5.20.6", 0, 0}, {"S1:=R5.N1.N2", 0, 0},
        {"S1:=R5.10", 23, 9}, {"S1:=R5.21.1", 21, 7}, {"S1:=R5.1.7", 21, 9}, {"S1:=R5+X1", 4, 7},
        // S with one appended part
        {"S1:=S2", 0, 0}, {"S1:=S0", 0, 0}, {"S0:=S64+N3.5", 0, 0}, {"S1:=S2+N3", 0, 0}, {"S1:=S2+R3", 0, 0},
        {"S1:=S2+R3.10.2", 0, 0}, {"S1:=S2+\"AB\"", 0, 0}, {"S1:=S2+S3", 0, 0}, {"S1:=S2+S0", 0, 0},
        {"S1:=S2+TEXT.2.9990.MSGS", 0, 0}, {"S1:=S2+T.M!5", 0, 0}, {"S1:=S2+T.AX", 0, 0},
        {"S1:=S2+R3.10", 23, 12}, {"S1:=S2+X", 16, 7}, {"S1:=S2+TEXT.0.0.MESSAGES", 21, 14},
        {"S1:=S2+TX", 16, 7}, {"S1:=S2+S65", 21, 8}, {"S1:=S2+\"AB", 42, 10}, {"S1:=S65", 21, 5},
        {"S1:=SX", 19, 5}, {"S1:=S2+N3.21", 21, 10}, {"S1:=S2X", 31, 6},
        // T
        {"S1:=TEXT.0.0.MESSAGES", 0, 0}, {"S1:=TEXT.N1.N2.M", 0, 0}, {"S1:=TEXT.3.1.M", 21, 9},
        {"S1:=TEXT.0.9991.M", 21, 11}, {"S1:=TEXT.0.1", 23, 12}, {"S1:=TEXT.0.1._", 30, 13},
        {"S1:=TCPL1.ERROR.TEXT", 0, 0}, {"S1:=TCPL1.SEND.ERROR.TEXT", 0, 0},
        {"S1:=TCPL1.RECEIVE.ERROR.TEXT", 0, 0}, {"S1:=TCPL1.RECEIVE.DATA.1.80", 0, 0},
        {"S1:=TCPL16.RECEIVE.DATA.N1.N2", 0, 0}, {"S1:=TCPL1.RECEIVE.DATA.1.81", 21, 25},
        {"S1:=TCPL1.RECEIVE.DATA.1", 23, 24}, {"S1:=TCPL1.ERROR.CODE", 16, 10}, {"S1:=TCPL17.ERROR.TEXT", 21, 8},
        {"S1:=T.AX", 0, 0}, {"S1:=T.A16", 0, 0}, {"S1:=T.I8192", 0, 0}, {"S1:=T.O1", 0, 0}, {"S1:=T.N!8192", 0, 0},
        {"S1:=T.R1", 0, 0}, {"S1:=T.M1", 0, 0}, {"S1:=T.L5", 16, 6}, {"S1:=T.A17", 21, 7}, {"S1:=T.O8193", 21, 7},
        {"S1:=T.N!8193", 21, 8}, {"S1:=T.M0", 21, 7}, {"S1:=TX", 16, 4},
        // TIME
        {"S0:=TIME.HOUR:MIN:SEC", 0, 0}, {"S0:=TIME_YEAR-MONTH-DAY", 0, 0}, {"S0:=TIME.W ; c", 0, 0},
        {"S0:=TIME.YEAR.MONTH.DAY.HOUR.MIN.SEC.WD.YD.W", 0, 0},
        {"S0:=TIME.YEAR.MONTH.DAY.HOUR.MIN.SEC.WD.YD.W.W", 42, 44}, {"S1:=TIME.HOUR", 21, 1},
        {"S0:=TIME HOUR", 2, 8}, {"S0:=TIME", 2, 8}, {"S0:=TIME.HOURS", 3, 9}, {"S0:=TIME.MINUTE", 3, 9},
        {"S0:=TIME.HOUR/MIN", 2, 13}, {"S0:=TIME.HOUR5", 2, 13},
        // no row
        {"S1:=X", 16, 4}, {"S1:=5", 16, 4}, {"S1:=", 16, 4},
    });
}

// ---- the configuration decides -------------------------------------------------------------

TEST_F(NRSPruefung, DieKonfigurationEntscheidet) {
    // Counter reads need counter channels.
    Systemkonfiguration.lAnzahlZaehlerKanaele = 0;
    // With no counter channel, even CNT1 fails with error 17, not the range error 21 that CNT0
    // gets. The column is still 7.
    PruefeZeilen({{"N1:=CNT1", 17, 7}});
    // No SSI channel: every channel number is out of range.
    Systemkonfiguration.lWort6228 = 0;
    // With no SSI channel, every channel number, SSI1 included, fails as out of range.
    PruefeZeilen({{"N1:=SSI1", 21, 7}});
    // RFID unit 1 not configured, unit 16 configured.
    Systemkonfiguration.RfidTypInKonfiguration[0] = 0;
    // The RFID configuration array is indexed by unit minus 1: entry 0 is unit 1 and entry 15 is
    // unit 16.
    Systemkonfiguration.RfidTypInKonfiguration[15] = 3;
    // The unit check is the same in N, R and S sources. Unit 1 is now refused at column 8 in N and
    // S reads, and unit 16 passes in N and R reads.
    PruefeZeilen({{"N1:=RFID1.ERROR.EMERGENCY", 21, 8}, {"N1:=RFID16.ERROR.EMERGENCY", 0, 0},
                  {"R1:=RFID16.DATA.1", 0, 0}, {"S1:=RFID1.UID", 21, 8}});
    // DATA table shapes: table 2 without integer columns, table 1 with 10 rows.
    DatenTabellen[1].lSpaltenInt = 0;
    // DatenTabellen is indexed by table minus 1. Table 1 now has 10 rows, so DATA1.10 passes where
    // DATA1.3 failed before. Table 2 has no integer columns, so its N read fails at column 13, the
    // register, while its R read still passes.
    DatenTabellen[0].lZeilen = 10;
    PruefeZeilen({{"N1:=DATA2.1.N1", 21, 13}, {"R1:=DATA2.1.R5", 0, 0}, {"N1:=DATA1.10.N1", 0, 0},
                  {"S1:=DATA1.10.S4", 0, 0}});
    // Axis types: axis 2 becomes a lumoTAR, axis 3 a kinoTAR S2, axis 1 is removed.
    Systemkonfiguration.AntriebsTypInKonfiguration[1] = 11;
    // AntriebsTypInKonfiguration is indexed by axis minus 1. Type 33 admits the S2 family on axis
    // 3, as the passing R row below shows.
    Systemkonfiguration.AntriebsTypInKonfiguration[2] = 33;
    // A type of 0 removes axis 1. "N1:=A1" then fails with 21 at column 5, the way A4 did with
    // three axes, and RA1 and PARAMETER on A1 fail the same way.
    Systemkonfiguration.AntriebsTypInKonfiguration[0] = 0;
    PruefeZeilen({{"N1:=PARAMETER.LT.A2.RunModeSelection", 0, 0}, {"R1:=PARAMETER.S2.A3.SAMPLE_MODE", 0, 0},
                  {"N1:=PARAMETER.LT.A1.RunModeSelection", 21, 18}, {"N1:=A1", 21, 5}, {"R1:=RA1.1", 21, 6}});
}

// In the program check the jump targets of COPY and READLINE must be labels.
TEST_F(NRSPruefung, SprungzieleImProgramm) {
    // PruefeSprungziele checks the rows as part of a program, where jump targets are resolved.
    // LOOP passes, while NIX fails with error 38 at the column where the target begins: 13 after
    // "COPY.1.2 " and 24 after "READLINE.5.".
    PruefeSprungziele({
        {"N1:=COPY.1.2 LOOP", 0, 0}, {"N1:=COPY.1.2 NIX", 38, 13}, {"R1:=COPY.1.2 NIX", 38, 13},
        {"S1:=FILE.USB.READLINE.5.LOOP", 0, 0}, {"S1:=FILE.USB.READLINE.5.NIX", 38, 24},
        // a TEXT name is a program, not a label
        {"S1:=TEXT.0.1.NIX", 0, 0},
    });
}

// A program made of N, R and S lines, several statements to a line.
TEST_F(NRSPruefung, GanzesProgramm) {
    // Lines end with CR, and statements on one line are separated by blanks. The program must end
    // with END.
    const char* text =
        "N1:=5 N2:=N1*3 ; products\r"
        "R1:=N2 R2:=R1/2.5\r"
        "S0:=TIME.HOUR:MIN S1:=S0+N1.4\r"
        "N3.15\r"
        "END\r";
    // A pass returns 1. The message is streamed so that a failure shows what the checker reported.
    EXPECT_EQ(Programm(text), 1) << Meldung();
    // The message names the line and marks the column.
    EXPECT_EQ(Programm("N1:=5\rR1:=R2&R3\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 27);
    // The message carries the line number, the line with its CR, and a marker of six dashes and
    // '+'. Column 6 is the '&', the same column RZuweisungen expects for "R1:=R2&R3".
    EXPECT_NE(Meldung().find("\n2\nR1:=R2&R3\r\n------+\n"), std::string::npos) << Meldung();
}

// ---- shared operand checkers ---------------------------------------------------------------

struct tOperandFall {
    const char* text;
    // A checker that takes no arguments and reads from the position set by Cursor(). The loop
    // expects it to return 1 when it passes and 0 when it fails.
    int32_t (*pruefer)();
    int32_t fehler;
    // On success this is just past what was consumed, e.g. 12 for ".192.168.0.1". On failure it is
    // where the checker stopped.
    long spalte;  // column of the cursor afterwards
};

// In IP numbers the first octet may not be 0 (stop at column 1) and neither may the last (stop at
// 11), but the last may be 255. Modbus servers need a port from 1, given as a constant, and a unit
// up to 255. TCPL units run from 1 to 16, and the program type ending must be an upper-case ZNC,
// ZAB or ZNX.
TEST_F(NRSPruefung, GemeinsameOperanden) {
    // atMCSD is indexed by node number minus 1. PruefeCanIoKoppler accepts nodes of types 1 and 4.
    atMCSD[16].lType = 1;   // node 17: a bus coupler
    atMCSD[17].lType = 4;   // node 18: a bus coupler of the second kind
    // A node of type 2 is refused with error 71 at column 0, before anything is consumed.
    atMCSD[18].lType = 2;   // node 19: another I/O module
    // "16" and "33" are refused with 21 at column 0, and a register form such as "N17" with 19,
    // because a plain number is expected.
    const tOperandFall faelle[] = {
        {".192.168.0.1", PruefeIpNummer, 0, 12}, {".N1.N2.N3.N4", PruefeIpNummer, 0, 12},
        {".0.168.0.1", PruefeIpNummer, 21, 1}, {".192.168.0.0", PruefeIpNummer, 21, 11},
        {".192.168.0 1", PruefeIpNummer, 23, 10}, {".192.256.0.1", PruefeIpNummer, 21, 5},
        {".192.168.0.255", PruefeIpNummer, 0, 14}, {".1.0.0.N0", PruefeIpNummer, 19, 8},
        {".10.0.0.1.502.1", PruefeModbusServer, 0, 15}, {".10.0.0.1.65535.255", PruefeModbusServer, 0, 19},
        {".10.0.0.1.0.1", PruefeModbusServer, 21, 10}, {".10.0.0.1.502.256", PruefeModbusServer, 21, 14},
        {".10.0.0.1.N1.1", PruefeModbusServer, 21, 10}, {".10.0.0.1", PruefeModbusServer, 23, 9},
        {"TCPL16.", PruefeTcplVerbindung, 0, 7}, {"TCPL0.", PruefeTcplVerbindung, 21, 4},
        {"TCPL17.", PruefeTcplVerbindung, 21, 4}, {"TCPL1 ", PruefeTcplVerbindung, 23, 5},
        {"TCP1.", PruefeTcplVerbindung, 16, 0},
        {"RECEIVE.DATA.", PruefeReceiveData, 0, 13}, {"RECEIVE.DAT", PruefeReceiveData, 16, 0},
        {".ZNC", PruefeProgrammTypEndung, 0, 4}, {".ZAB", PruefeProgrammTypEndung, 0, 4},
        {".ZNX", PruefeProgrammTypEndung, 0, 4}, {".ZTX", PruefeProgrammTypEndung, 65, 1},
        {".ZAD", PruefeProgrammTypEndung, 65, 1}, {".znc", PruefeProgrammTypEndung, 65, 1},
        {"ZNC", PruefeProgrammTypEndung, 23, 0},
        {"RFID1.", PruefeRfidEinheit, 0, 6}, {"RFID2.", PruefeRfidEinheit, 21, 4},
        {"RFID0.", PruefeRfidEinheit, 21, 4}, {"RFID.", PruefeRfidEinheit, 19, 4},
        {"RFID1", PruefeRfidEinheit, 23, 5}, {"RFIX1.", PruefeRfidEinheit, 16, 0},
        {"17", PruefeCanIoKoppler, 0, 2}, {"18", PruefeCanIoKoppler, 0, 2}, {"19", PruefeCanIoKoppler, 71, 0},
        {"16", PruefeCanIoKoppler, 21, 0}, {"33", PruefeCanIoKoppler, 21, 0}, {"N17", PruefeCanIoKoppler, 19, 0},
    };
    // SCOPED_TRACE names the text in every failure, since the rows share one set of EXPECTs.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        // Cursor() places the checker's read position at the start of the text, from which
        // Spalte() later measures.
        Cursor(f.text);
        const int32_t ergebnis = f.pruefer();
        EXPECT_EQ(lKompilerFehler, f.fehler);
        EXPECT_EQ(ergebnis, f.fehler == 0 ? 1 : 0);
        // After a failure the column shows where the checker stopped. ".192.168.0.0" stops at 11,
        // the zero last octet; ".192.256.0.1" stops at 5, the second octet.
        EXPECT_EQ(Spalte(), f.spalte);
    }
}

// Each lambda captures wert and zweiter by reference, so the checker writes into these locals and
// the loop can read the result after the call.
TEST_F(NRSPruefung, OperandenMitWert) {
    int32_t wert = -1;
    int32_t zweiter = -1;
    const struct {
        const char* text;
        // std::function lets checkers with different parameters, such as limits, a table index or
        // a second output, sit in one table behind the same call.
        std::function<int32_t()> pruefer;
        int32_t fehler;
        long spalte;
        // A value of 0 means "not compared". Rows that store 0, such as ".S0" or "DATA.0",
        // therefore check only the error and the column.
        int32_t wert;  // the value stored (checked when the checker passed)
    } faelle[] = {
        {".N8192", [&] { return PruefePunktNRegister(&wert); }, 0, 6, 8192},
        {".N!5", [&] { return PruefePunktNRegister(&wert); }, 19, 2, 0},
        {".R5", [&] { return PruefePunktNRegister(&wert); }, 43, 1, 0},
        {"N5", [&] { return PruefePunktNRegister(&wert); }, 23, 0, 0},
        {".N5", [&] { return PruefePunktNSpalte(4, &wert); }, 21, 2, 0},
        {".N4", [&] { return PruefePunktNSpalte(4, &wert); }, 0, 3, 4},
        {".R16#3", [&] { return PruefePunktRSpalte(3, &wert); }, 0, 6, 3},
        {".N3", [&] { return PruefePunktRSpalte(3, &wert); }, 35, 1, 0},
        {".R8193", [&] { return PruefePunktRRegister(&wert); }, 21, 2, 0},
        {".S0", [&] { return PruefePunktString(0, &wert); }, 0, 3, 0},
        {".S0", [&] { return PruefePunktString(1, &wert); }, 21, 2, 0},
        {".S64", [&] { return PruefePunktString(1, &wert); }, 0, 4, 64},
        {".X1", [&] { return PruefePunktString(1, &wert); }, 72, 1, 0},
        {".-5", [&] { return PruefePunktZahl(-5, 5, &wert); }, 0, 3, -5},
        {".6", [&] { return PruefePunktZahl(-5, 5, &wert); }, 21, 1, 0},
        {".", [&] { return PruefePunktZahl(-5, 5, &wert); }, 19, 1, 0},
        {"DATA4.", [&] { return PruefeDatenTabelle(&wert); }, 0, 6, 4},
        {"DATA0.", [&] { return PruefeDatenTabelle(&wert); }, 21, 4, 0},
        {"DATA.", [&] { return PruefeDatenTabelle(&wert); }, 21, 4, 0},
        {"DATA5.", [&] { return PruefeDatenTabelle(&wert); }, 21, 4, 0},
        {"DATA1 ", [&] { return PruefeDatenTabelle(&wert); }, 23, 5, 0},
        {"DAT1.", [&] { return PruefeDatenTabelle(&wert); }, 16, 0, 0},
        {"100", [&] { return PruefeDatenZeile(2); }, 0, 3, 0},
        {"101", [&] { return PruefeDatenZeile(2); }, 21, 0, 0},
        {"NL3", [&] { return PruefeDatenZeile(0); }, 0, 3, 0},
        {"1", [&] { return PruefeDatenZeile(7); }, 21, 0, 0},  // no such table: no row
        {"DATA.12", [&] { return PruefeRfidDatenAdresse(&wert); }, 0, 7, 12},
        {"DATA.0", [&] { return PruefeRfidDatenAdresse(&wert); }, 0, 5, 0},
        {"DATA 1", [&] { return PruefeRfidDatenAdresse(&wert); }, 16, 0, 0},
        {"DATA.7.3", [&] { return PruefeRfidDatenBereich(&wert, &zweiter); }, 0, 8, 7},
        {"DATA.7 3", [&] { return PruefeRfidDatenBereich(&wert, &zweiter); }, 23, 6, 0},
    };
    // Same pattern as GemeinsameOperanden, with the stored value added.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        Cursor(f.text);
        // Resetting to -1 keeps a value left by an earlier row from passing for this row's result.
        wert = -1;
        const int32_t ergebnis = f.pruefer();
        EXPECT_EQ(lKompilerFehler, f.fehler);
        EXPECT_EQ(ergebnis, f.fehler == 0 ? 1 : 0);
        EXPECT_EQ(Spalte(), f.spalte);
        // Only passing rows with a nonzero expected value are compared. A failed checker may leave
        // wert at -1 or at anything else.
        if (f.fehler == 0 && f.wert != 0) {
            EXPECT_EQ(wert, f.wert);
        }
    }
    // The length of an RFID range is stored beside the address.
    Cursor("DATA.7.3");
    // Reset so that the 3 checked below can come only from this call, not from the matching row of
    // the table.
    zweiter = -1;
    ASSERT_EQ(PruefeRfidDatenBereich(&wert, &zweiter), 1);
    // "DATA.7.3" stores the address 7 in the first output and the length 3 in the second.
    EXPECT_EQ(zweiter, 3);
}

// The process controller's parameters are found by their exact name.
TEST_F(NRSPruefung, ReglerParameterTabelle) {
    // The table holds exactly 12 controller parameters.
    ASSERT_EQ(lTcParameterAnzahl, 12);
    // The lookup returns a pointer to the row, or nullptr when no name matches.
    const tTcParameter* sp = SucheTcParameter("SP");
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->wIntegerKennung, 9334);
    EXPECT_EQ(sp->wReellKennung, 13430);
    // SP may be written. The integer and real codes are compared as stored and are not interpreted
    // here.
    EXPECT_EQ(sp->bSchreibenErlaubt, 1);
    const tTcParameter* boost = SucheTcParameter("BOOST");
    ASSERT_NE(boost, nullptr);
    // BOOST has no real code, matching RZuweisungen, where "R1:=TC1.BOOST" fails with 43 while the
    // N read passes.
    EXPECT_EQ(boost->wReellKennung, 0);
    // The match is exact and case-sensitive: lower case misses.
    EXPECT_EQ(SucheTcParameter("sp"), nullptr);
    // A longer name does not match a shorter entry as a prefix.
    EXPECT_EQ(SucheTcParameter("SP_"), nullptr);
    EXPECT_EQ(SucheTcParameter(""), nullptr);
    // A null name is answered with nullptr rather than being dereferenced.
    EXPECT_EQ(SucheTcParameter(nullptr), nullptr);
}

}  // namespace
