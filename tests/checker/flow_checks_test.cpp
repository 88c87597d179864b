// The checks of the flow statements: every form that passes, and every error
// with the column at which the check stopped.
#include <string>

#include "checker_fixture.h"

namespace {

using FlowPruefung = CheckerTest;

struct tFall {
    const char* text;
    int32_t fehler;  // 0 = the line passes
    long spalte;
};

long PlusSpalte() { return pcKompilerQuelle - acZeilenPuffer; }

TEST_F(FlowPruefung, ZeilenFehlerUndSpalten) {
    const tFall faelle[] = {
        // SUB
        {"SUB UP", 0, 0}, {"SUB.UP", 0, 0}, {"SUB.S5", 0, 0}, {"SUB.S5.ZNC", 0, 0}, {"SUB.S0.ZAB", 0, 0},
        {"SUB.N5", 0, 0}, {"SUB.N5.7.ZNX", 0, 0}, {"SUB.N5.ZNC", 0, 0}, {"SUB.NAME", 0, 0},
        {"SUB UP END", 0, 0},
        {"SUBUP", 31, 3}, {"SUB", 31, 3}, {"SUB  UP", 30, 4}, {"SUB.S65", 21, 5}, {"SUB.S5.ZTX", 65, 7},
        {"SUB.S5ZNC", 31, 6}, {"SUB.N0", 21, 5}, {"SUB.N8193", 21, 5}, {"SUB.N5.21", 21, 7},
        {"SUB.UP.ZNC", 30, 6}, {"SUB.S2.ZAD", 65, 7},
        // RUN, SLEEP, CANCEL: no N form
        {"RUN OTHER", 0, 0}, {"SLEEP.S3", 0, 0}, {"CANCEL.S3.ZAB", 0, 0}, {"RUN.N5", 0, 0},
        {"RUN.N5.3", 30, 6}, {"CANCEL.S99", 21, 8},
        // G21, G22
        {"G21 M5.1 LOOP", 0, 0}, {"G21 I3.0 LOOP", 0, 0}, {"G21 O8192.1 LOOP", 0, 0}, {"G21 SM4.1 LOOP", 0, 0},
        {"G21 ML3.0 LOOP", 0, 0}, {"G21 M!5.1 LOOP", 0, 0}, {"G22 M5.1 ANY", 0, 0},
        {"G21 X5.1 LOOP", 16, 4}, {"G21 M5.1  LOOP", 30, 9}, {"G21M5.1 LOOP", 31, 3}, {"G21 I5 LOOP", 23, 6},
        {"G21 I5.2 LOOP", 22, 7}, {"G21 I0.1 LOOP", 19, 5}, {"G21 I8193.1 LOOP", 21, 5},
        {"G21 SX4.1 LOOP", 58, 5}, {"G22 M5.1 A.B", 30, 10},
        // T
        {"T65535", 0, 0}, {"T1", 0, 0}, {"TN10", 0, 0}, {"TNL3", 0, 0}, {"T100 END", 0, 0},
        {"T0", 21, 1}, {"T65536", 21, 1}, {"T", 21, 1}, {"TN0", 19, 2}, {"T5X", 31, 2},
        // INC., DEC.
        {"INC.N5.100 LOOP", 0, 0}, {"INC.N5.N6 LOOP", 0, 0}, {"INC.N5.-5 LOOP", 0, 0}, {"DEC.N5 LOOP", 0, 0},
        {"INC.N5 LOOP", 23, 6}, {"INC.N5.X LOOP", 19, 7}, {"INC.N5.5LOOP", 31, 8}, {"DEC.N0 LOOP", 19, 5},
        {"DEC.N5", 31, 6},
        // CASE lines
        {"CASE.JMP.N1", 0, 0}, {"CASE.SUB.N8192", 0, 0}, {"CASE.RUN.N0", 19, 10},
        {"(1 , 2 , 3)", 0, 0}, {"(1 , 2 , 3) ; c", 0, 0}, {"(1,2,3)", 31, 2}, {"(1 , 2 , 8000001)", 21, 9},
        {"(1 , 2 3)", 9, 7}, {"(UP)", 0, 0}, {"(UP) ;comment", 0, 0}, {"(UP) END", 36, 5}, {"(UP", 45, 3},
        {"()", 30, 1},
        // ELSE
        {"ELSE LOOP", 0, 0}, {"ELSELOOP", 31, 4}, {"ELSE", 31, 4},
        // G401.1, G421.1., G422.1., G423.1.
        {"G401.1", 0, 0}, {"G401.1X", 31, 6}, {"G421.1.100 LOOP", 0, 0}, {"G421.1.N3 LOOP", 0, 0},
        {"G422.1.5 UP", 0, 0}, {"G423.1.N3 UP", 0, 0}, {"G421.1.0 LOOP", 21, 7}, {"G421.1.65536 LOOP", 21, 7},
        {"G422.1.5UP", 31, 8}, {"G423.1.5 U.P", 30, 10},
        // BREAK
        {"BREAK", 0, 0}, {"BREAKX", 31, 5},
        // STORE
        {"STORESTART", 0, 0}, {"STOREEND", 0, 0}, {"STORE PARAMETERSATZ", 0, 0}, {"STORE.PARAMETERSATZ", 0, 0},
        {"STORE.N5.3.ZAB", 0, 0}, {"STORE.S2.ZNX", 0, 0}, {"STORE.S0", 0, 0},
        {"STORESTOP", 16, 5}, {"STORE.PARAMETERSATZ.ZNC", 30, 19}, {"STORE.S2.ZTX", 65, 9},
        {"STORE.S65", 21, 7}, {"STORE.N0", 21, 7}, {"STOREX", 31, 5},
        // I
        {"I5.1", 0, 0}, {"I5", 23, 2}, {"I5.2", 22, 3}, {"I8193.1", 21, 1}, {"I0.1", 19, 1},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.text);
        lKompilerFehler = 0;
        const int32_t ok = Zeile(f.text);
        EXPECT_EQ(lKompilerFehler, f.fehler);
        EXPECT_EQ(ok, f.fehler == 0 ? 1 : 0);
        if (f.fehler != 0) {
            EXPECT_EQ(PlusSpalte(), f.spalte);
        }
    }
}

// The RFID bit of G21 and G22: a configured unit, then 0 or 1.
TEST_F(FlowPruefung, RfidBitOfTheBitJumps) {
    for (auto& rfid : Systemkonfiguration.RfidTypInKonfiguration) rfid = 0;
    Systemkonfiguration.RfidTypInKonfiguration[0] = 1;
    const tFall faelle[] = {
        {"G21 RFID1.1 LOOP", 0, 0}, {"G22 RFID1.0 UP", 0, 0},   {"G21 RFID1.2 LOOP", 22, 10},
        {"G21 RFID2.1 LOOP", 21, 8}, {"G21 RFID1.1LOOP", 31, 11}, {"G21 RFID1 LOOP", 23, 9},
        {"G21 RFIDX.1 LOOP", 19, 8},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.text);
        lKompilerFehler = 0;
        const int32_t ok = Zeile(f.text);
        EXPECT_EQ(lKompilerFehler, f.fehler);
        EXPECT_EQ(ok, f.fehler == 0 ? 1 : 0);
        if (f.fehler != 0) {
            EXPECT_EQ(PlusSpalte(), f.spalte);
        }
    }
}

// In the program check the jump targets must be labels of the text; the "+"
// stands under the first character of the missing name.
TEST_F(FlowPruefung, SprungzieleMuessenMarkenSein) {
    PruefeSprungziele({
        {"G21 M5.1 LOOP", 0, 0}, {"G21 M5.1 NIX", 38, 9}, {"G22 M5.1 NIX", 0, 0}, {"INC.N5.3 NIX", 38, 9},
        {"DEC.N5 NIX", 38, 7}, {"G421.1.5 NIX", 38, 9}, {"G422.1.5 NIX", 0, 0}, {"ELSE NIX", 38, 5},
    });
    // A CASE.JMP. block checks its names as labels, the other blocks do not.
    EXPECT_EQ(Programm("$A\rCASE.JMP.N1\r(A)\r(B)\rELSE A\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 38);
    EXPECT_EQ(Programm("$A\rCASE.SUB.N1\r(A)\r(B)\rELSE A\rEND\r"), 1) << Meldung();
}

}  // namespace
