// The checks of the CAN channel statements G701. to G754., each line inside
// a whole program (so that jump targets are looked up).
#include <string>

#include "checker_fixture.h"

namespace {

using KanalPruefung = CheckerTest;

// Pairs one CAN statement with the error the whole-program check must leave in lKompilerFehler.
struct tFall {
    const char* zeile;
    // A nonzero code is compared exactly, so a line that fails with a different error still fails
    // the case.
    int32_t fehler;  // 0 = the program passes
};

// Jump targets named ENDE and ERR exist as labels, while names such as NIRGENDS have none; the
// table shows that G721 names are looked up as labels (UNTERPROGRAMM gives 38) and that G722 names
// are not (UNTERPROGRAMM passes).
TEST_F(KanalPruefung, FormsAndErrors) {
    const tFall faelle[] = {
        {"G701.49", 0},
        {"G705.52", 0},
        {"G702.50 ; Kommentar", 0},
        {"G701.48", 21},
        {"G701.53", 21},
        {"G701.49X", 31},
        {"G711.50.N3 ENDE", 0},
        {"G711.50.N3 NIRGENDS", 38},
        {"G711.50N3 ENDE", 23},
        {"G711.50.R3 ENDE", 43},
        {"G711.50.N0 ENDE", 19},
        {"G711.50.N3ENDE", 31},
        {"G711.50.N3", 31},
        {"G711.50.N3  ENDE", 30},
        {"G721.49 ENDE", 0},
        {"G721.49 UNTERPROGRAMM", 38},
        {"G722.49 UNTERPROGRAMM", 0},
        {"G722.49UNTERPROGRAMM", 31},
        {"G722.54 XYZ", 21},
        {"G730.50.6041.0.2.N1.N2 ENDE", 0},
        {"G730.50.0FFF.0.2.N1.N2 ENDE", 21},
        {"G730.50.8000.0.2.N1.N2 ENDE", 21},
        {"G730.50.6041.0.2.N1.N2ENDE", 31},
        {"G730.50.6041.0.2.N1.N2", 31},
        {"G730.50.6041.256.2.N1.N2 ENDE", 21},
        {"G730.50.6041.0.5.N1.N2 ENDE", 21},
        {"G730.50.6041.0.0.N1.N2 ENDE", 21},
        {"G730.50.6041.0.2.N1 ENDE", 23},
        {"G730.50.6041.0.2.1.N2 ENDE", 43},
        {"G731.50.2000.1.4.N1.-5 ENDE", 0},
        {"G731.51.607A.0.4.N1.-1000 ERR", 0},
        {"G731.51.607A.0.4.N1.N7 ERR", 0},
        {"G731.51.607A.0.4.N1.X ERR", 19},
        {"G731.51.607A.0.4.N1.-2147483648 ERR", 21},
        {"G741.49.8", 0},
        {"G754.52.1", 0},
        {"G744.50.9", 21},
        {"G751.50.0", 21},
        {"G752.50", 23},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.zeile);
        // The error is cleared before each case so that a code left by the previous case cannot be
        // read as this case's result.
        lKompilerFehler = 0;
        // For "G701.49" the checked text is "$ENDE\r$ERR\rG701.49\rEND\r"; SetzeText then adds the
        // NUL and the zero padding.
        const std::string text = std::string("$ENDE\r$ERR\r") + f.zeile + "\rEND\r";
        // The return value is not compared here; only the error code is compared.
        Programm(text);
        EXPECT_EQ(lKompilerFehler, f.fehler) << Meldung();
    }
}

}  // namespace
