// The checks of the bit and process-image statements, PUT./PUTI., DATA, G11.
// and SM: every form that passes, and every error with the column at which the
// check stopped (the column that the error message marks).
#include <cstring>
#include <string>
#include <vector>

#include "checker/statement_checks.h"
#include "checker_fixture.h"
#include "core/battery_area.h"

namespace {

using BitPruefung = DatenTabellenPruefung;

// Each entry gives a line, the expected error (0 when it passes) and the column where the check
// stopped. Bit numbers run 0 and 1 for inputs and outputs, and indices start at 1, so "I0.1" and
// "I5.2" fail. "M5:=S1=" followed by a quoted literal passes with 79 characters; with 80 it fails
// at column 87, which is 8 for the prefix plus 79, the first character over the limit.
TEST_F(BitPruefung, InputsOutputsAndMarkers) {
    PruefeZeilen({
        {"I5.1", 0, 0}, {"I5", 23, 2}, {"I5.2", 22, 3}, {"I8193.1", 21, 1}, {"I0.1", 19, 1},
        {"O5.1", 0, 0}, {"O5:=1", 0, 0}, {"O5:=0", 0, 0}, {"O5:=M3", 0, 0}, {"O5:=ML3", 0, 0},
        {"O5:=M!3", 0, 0}, {"O5:=I8192", 0, 0}, {"O5:=O2", 0, 0}, {"O5:=ML17", 21, 6},
        {"O5 ", 24, 2}, {"O5:=2", 22, 4}, {"O0.1", 19, 1}, {"O8193.1", 21, 1}, {"O5.3", 22, 3},
        {"M5.1", 0, 0}, {"M5:=N3>100", 0, 0}, {"M5:=N3", 26, 6}, {"M5:=N3<>N4", 0, 0},
        {"M5:=R1<1.5", 0, 0}, {"M5:=R1=R2", 0, 0}, {"M5:=S1=\"ABC\"", 0, 0}, {"M5:=S1=S2", 0, 0},
        {"M5:=S1=\"" + std::string(79, 'X') + "\"", 0, 0},
        {"M5:=S1=\"" + std::string(80, 'X') + "\"", 42, 87}, {"M5:=S1=\"AB", 42, 10},
        {"M5:=S1S2", 26, 6}, {"M5:=SM676", 0, 0}, {"M5:=SM677", 21, 6},
        {"MODE", 16, 1}, {"M!L3.1", 0, 0}, {"ML16.1", 0, 0}, {"ML17.1", 21, 2},
        {"M5", 25, 2}, {"M5:=1", 0, 0}, {"M5:=7", 22, 4}, {"M5:=I3", 0, 0}, {"M5:=M!3", 0, 0},
        {"M5:=DATA2.N7.M3", 0, 0}, {"M5:=DATA1.3.M1", 21, 10}, {"M5:=DATA2.1.N3", 58, 12},
        {"M5:=ENVELOPE1.RESULT.OK", 0, 0}, {"M5:=ENVELOPE3.RESULT.OK", 21, 12},
        {"M5:=RFID1.DATA.512", 0, 0}, {"M5:=RFID1.DATA.513", 73, 15},
        {"M5:=TCPL1.RECEIVE.DATA.4096", 0, 0}, {"M5:=TCPL1.RECEIVE.DATA.4097", 21, 23},
    });
}

// In "LD I1.1 AND I2.1" the check stops at column 8, while the same line with two spaces before
// AND passes. The ranges of SET and RES may end up to 1023 past their start, as M10 to M1033 and
// O1 to O1024 show, but may not end before it, as in "SET M20.M19". The last field of G600 may not
// exceed 32.
TEST_F(BitPruefung, LogicChain) {
    PruefeZeilen({
        {"LD I1.1", 0, 0}, {"LD I1.1 AND I2.1", 31, 8}, {"LD I1.1  AND I2.1", 0, 0},
        {"AND-LD", 0, 0}, {"OR-LD", 0, 0}, {"XOR-LD", 0, 0}, {"AND-XY", 16, 3},
        {"LD X1.1", 16, 3}, {"LDI1.1", 31, 2}, {"OR M!5.0", 0, 0}, {"AND ML2.1", 0, 0},
        {"XOR O7.0", 0, 0}, {"LD SM676.1", 0, 0}, {"LD SM677.1", 21, 5}, {"OR O5", 23, 5},
        {"LD RFID1.1", 0, 0}, {"XOR RFID1.1", 16, 4},
        {"OUT O3", 0, 0}, {"OUT M7", 0, 0}, {"NOT ML16", 0, 0}, {"OUT M!8192", 0, 0},
        {"OUT M5.1", 31, 6}, {"OUT X5", 16, 4}, {"OUT O0", 21, 5}, {"OUT O8193", 21, 5}, {"OUTO3", 31, 3},
        {"SET M10.M1033", 0, 0}, {"SET M10.M1034", 21, 9}, {"SET M10.O20", 58, 8},
        {"RES O1.O1024", 0, 0}, {"RES O5.M9", 16, 7}, {"SET M20.M19", 21, 9}, {"SET ML2.ML3", 31, 7},
        {"G600.N5.100.32", 0, 0}, {"G600.X5.100.32", 35, 5}, {"G600.N5.100.33", 21, 12},
        {"G604.RL2.1.32", 0, 0}, {"G601.N5.0.1", 21, 8}, {"G602.N5", 23, 7},
    });
}

// For PUT, the second field passes at 4 and fails at 5 (column 6). The first field passes at 82
// and fails at 83. DATA checks its table number, then the index, then the element and its assigned
// value, and the column moves right along the line in that order.
TEST_F(BitPruefung, PutDataG11AndSm) {
    PruefeZeilen({
        {"PUT.1.4.N7", 0, 0}, {"PUTI.82.1.-1", 0, 0}, {"PUT.N3.N4.R5", 0, 0},
        {"PUT.83.1.0", 21, 4}, {"PUT.1.5.0", 21, 6}, {"PUT.1.4", 23, 7},
        {"DATA1.2.N4:=-7", 0, 0}, {"DATA3.100.M1:=1", 0, 0}, {"DATA4.5.CS100:=S0", 0, 0},
        {"DATA2.N5.R1:=2.5", 0, 0}, {"DATA4.5.M4:=M8192", 0, 0}, {"DATA1.1.S4:=S64", 0, 0},
        {"DATA1.3.N1:=0", 21, 6}, {"DATA1.1.M1:=2", 22, 12}, {"DATA0.1.N1:=0", 21, 4},
        {"DATA1.1.N5:=0", 21, 9}, {"DATA1.1.N1=0", 25, 10}, {"DATA1.1.S1:=N1", 16, 12},
        {"DATA1.1.X1:=0", 16, 7}, {"DATA1.1", 23, 7},
        {"G11.1", 0, 0}, {"G11.0", 0, 0}, {"G11.2", 22, 4},
        {"SM676.1", 0, 0}, {"SM677.1", 21, 2}, {"SM5", 23, 3},
    });
}

}  // namespace
