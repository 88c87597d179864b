// The checks of START and STOP: the machine forms are admitted in automatic
// programs only; the axis forms are handed to the axis statement checks.
#include <string>

#include "checker_fixture.h"

namespace {

using MaschinenPruefung = CheckerTest;

TEST_F(MaschinenPruefung, MachineFormsOnlyInAutomaticPrograms) {
    const struct {
        int32_t typ;
        const char* text;
        int32_t fehler;  // 0 = the line passes
        long spalte;
    } faelle[] = {
        {TYP_ZAB, "START", 0, 0},
        {TYP_ZAB, "STOP", 0, 0},
        {TYP_ZAB, "START ; Kommentar", 0, 0},
        {TYP_ZAB, "STOP END", 0, 0},
        {TYP_ZAB, "START\tSTOP", 0, 0},
        {TYP_ZAB, "STARTX", 31, 5},
        {TYP_ZAB, "STOPX", 31, 4},
        {TYP_ZNC, "START", 17, 5},
        {TYP_ZNC, "STOP", 17, 4},
        {TYP_ZNX, "STOP", 17, 4},
        {TYP_ZAD, "START", 17, 0},  // the permission table refuses the keyword
        // Axis forms: checked by the axis statements, in every type that permits the keyword.
        {TYP_ZAB, "START.A1", 0, 0},
        {TYP_ZNC, "STOP.AX", 0, 0},
        {TYP_ZNC, "STOP.B1", 28, 5},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        SCOPED_TRACE(f.typ);
        lAktuellerProgrammTyp = f.typ;
        lKompilerFehler = 0;
        const int32_t ok = Zeile(f.text);
        EXPECT_EQ(lKompilerFehler, f.fehler);
        EXPECT_EQ(ok, f.fehler == 0 ? 1 : 0);
        if (f.fehler != 0) {
            EXPECT_EQ(pcKompilerQuelle - acZeilenPuffer, f.spalte);
        }
    }
}

// The message marks the column behind the keyword for the type refusal.
TEST_F(MaschinenPruefung, RefusalMessageMarksTheKeywordEnd) {
    lAktuellerProgrammTyp = TYP_ZNC;
    EXPECT_EQ(Programm("START\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 17);
    const std::string m = Meldung();
    EXPECT_NE(m.find("\n-----+\n"), std::string::npos) << m;
}

}  // namespace
