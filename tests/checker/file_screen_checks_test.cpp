// The checks of the user-file, text-program, message-history and console
// statements: the forms that pass and the error of each refused form.
#include <string>
#include <vector>

#include "checker_fixture.h"

namespace {

// Unlike the fixture's tZeilenFall, this type carries no column, so only the error and the return
// value are compared.
struct tFall {
    const char* text;
    int32_t fehler;  // 0 = the line passes
};

// Adds a line-by-line checker to CheckerTest, like DatenTabellenPruefung, but without the column
// check.
class DateiKonsolenPruefung : public CheckerTest {
protected:
    // Lines are checked with Zeile, outside the program check, so failure targets such as FEHLER
    // need no label.
    void PruefeZeilen(const std::vector<tFall>& faelle) {
        for (const tFall& f : faelle) {
            SCOPED_TRACE(f.text);
            const int32_t ok = Zeile(f.text);
            // The error is not reset here, because Zeile is relied on to start each line from the
            // SetUp state or the previous line's outcome; every listed line either passes or sets
            // its own code.
            EXPECT_EQ(lKompilerFehler, f.fehler) << Meldung();
            // 1 is expected exactly when no error is expected.
            EXPECT_EQ(ok, f.fehler == 0 ? 1 : 0);
        }
    }
};

// S0 to S64 pass and S65 gives 21; an N register where a text register belongs gives 4 as the
// first operand of OPEN and 72 as the second operand of COPY, and both entries hold the text "'S'
// expected".
TEST_F(DateiKonsolenPruefung, FileStatements) {
    PruefeZeilen({
        {"FILE.USB.CREATE.S1.FEHLER", 0},
        {"FILE.USB.OPEN.S1.FEHLER", 0},
        {"FILE.USB.OPENREAD.S0.FEHLER", 0},
        {"FILE.USB.WRITE.S64.FEHLER", 0},
        {"FILE.USB.WRITELN.S2.FEHLER", 0},
        {"FILE.USB.WRITELN.ENVELOPE2.FEHLER", 0},
        {"FILE.USB.COPY.S1.S2.FEHLER", 0},
        {"FILE.USB.CLOSE", 0},
        {"FILE.USB.CLOSE ; comment", 0},
        {"FILE.USB.OPEN.S65.FEHLER", 21},
        {"FILE.USB.OPEN.N1.FEHLER", 4},
        {"FILE.USB.OPEN.S1", 23},
        {"FILE.USB.DELETE.S1.FEHLER", 16},
        {"FILE.USB.WRITELN.EXTRA.FEHLER", 16},
        {"FILE.USB.WRITELN.ENVELOPE3.FEHLER", 21},
        {"FILE.USB.COPY.S1.N2.FEHLER", 72},
        {"FILE.USB.COPY.S1S2.FEHLER", 23},
        {"FILE.USB.COPY.S1.S65.FEHLER", 21},
    });
}

// The G172 line number passes at 9990 and is refused with 21 at both 9991 and 0; a missing final
// field gives 23 in both G170 and G172.
TEST_F(DateiKonsolenPruefung, TextProgramStatements) {
    PruefeZeilen({
        {"G170.N1.N2.N3.DATEI", 0},
        {"G170.N1.N2.N3.S4", 0},
        {"G171.NL1.N!2.N3.DATEI", 0},
        {"G170.N1.N2", 23},
        {"G170.R1.N2.N3.DATEI", 43},
        {"G170.N1.N2.N3.S65", 21},
        {"G172.9990.S1.DATEI", 0},
        {"G172.N5.S2.S3", 0},
        {"G173.1.S0.TEXT", 0},
        {"G172.9991.S1.DATEI", 21},
        {"G172.0.S1.DATEI", 21},
        {"G172.5.N1.DATEI", 4},
        {"G172.5.S1", 23},
    });
}

// The first SCREEN field passes from 0 to 4 and gives 21 at 5; a second field of 0 gives 21, and
// MESSAGE accepts up to 32767 but not 32768.
TEST_F(DateiKonsolenPruefung, MessageHistoryAndConsoleStatements) {
    PruefeZeilen({
        {"MSG.HISTORY.CLEAR", 0},
        {"MSG.HISTORY.ADD.9990.MELDUNGEN", 0},
        {"MSG.HISTORY.ADD.N4.MELDUNGEN", 0},
        {"MSG.HISTORY.ADD.0.MELDUNGEN", 21},
        {"MSG.HISTORY.ADD5.TEXTE", 23},
        {"MSG.HISTORY.DROP", 16},
        {"SCREEN.4.10000", 0},
        {"SCREEN.0.N7", 0},
        {"SCREEN.5.1", 21},
        {"SCREEN.A.1", 19},
        {"SCREEN.1.0", 21},
        {"SCREEN.1", 23},
        {"SCREENPW.1.5.FEHLER", 0},
        {"SCREENPW.1.5", 23},
        {"MESSAGE.0.0", 0},
        {"MESSAGE.4.32767", 0},
        {"MESSAGE.4.32768", 21},
        {"MESSAGE.X.1", 19},
    });
}

}  // namespace

namespace {

// Index 1 and 2 pass and 3 gives 21; after AD, the EVENT source needs an N operand (R5 gives 43)
// and the VALUE source needs an R operand (N5 gives 35); the row "(0 , 10 , 5)" also passes as a
// line of its own.
TEST_F(DateiKonsolenPruefung, EnvelopeStatements) {
    PruefeZeilen({
        {"ENVELOPE1.INIT", 0},
        {"ENVELOPE2.INIT.END", 0},
        {"ENVELOPE1.EVENT:=TIME.N5", 0},
        {"ENVELOPE2.VALUE:=VALUE.SR650.R1", 0},
        {"ENVELOPE1.EVENT:=VALUE.R1.R2", 0},
        {"ENVELOPE1.EVENT:=VALUE.AD64.N2", 0},
        {"ENVELOPE1.VALUE:=VALUE.AD1.R2", 0},
        {"ENVELOPE1.VALUE:=VALUE.R1.R2", 0},
        {"ENVELOPE1.EVENT.OFFSET:=R3", 0},
        {"ENVELOPE2.VALUE.OFFSET:=R3", 0},
        {"ENVELOPE1.CURVE.CLEAR", 0},
        {"ENVELOPE1.START", 0},
        {"ENVELOPE1.STOP", 0},
        {"ENVELOPE2.SCALE.VADUV70", 0},
        {"ENVELOPE3.INIT", 21},
        {"ENVELOPE1.EVENT:=VALUE.AD1.R5", 43},
        {"ENVELOPE1.VALUE:=VALUE.AD1.N5", 35},
        {"ENVELOPE1.VALUE:=VALUE.SR651.R1", 21},
        {"ENVELOPE1.EVENT:=VALUE.AD65.N1", 21},
        {"ENVELOPE1.EVENT:=CLOCK.N1", 16},
        {"ENVELOPE1.VALUE:=TIME.N1", 16},
        {"ENVELOPE1.RESET", 16},
        {"(0 , 10 , 5)", 0},
    });
}

}  // namespace
