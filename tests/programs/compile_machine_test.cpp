// The machine forms of START and STOP compile to one record each; the axis
// forms go to the axis handlers.
#include "programs_fixture.h"

namespace {

using MaschinenKompilerTest = ProgrammSpeicherTest;
using W = std::vector<uint16_t>;

TEST_F(MaschinenKompilerTest, MachineFormsCompileToTheirRecords) {
    ASSERT_EQ(Anmelden("AUTO", "ZAB", "START\rSTOP ; halt\rSTART STOP\rEND\r"), 0) << acKompilerFehlerText;
    const W erwartet = {195, 4, 1, 0, 196, 4, 2, 0, 195, 4, 3, 0, 196, 4, 3, 0, 13, 4, 4, 0, 0};
    EXPECT_EQ(Code(0), erwartet);
}

TEST_F(MaschinenKompilerTest, MachineFormsRefusedOutsideAutomaticPrograms) {
    // Program P registered as ZNC refuses the machine form with error 17 and registers no program,
    // while AUTO as ZAB above accepts it.
    EXPECT_NE(Anmelden("P", "ZNC", "START\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 17);
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
}

TEST_F(MaschinenKompilerTest, AxisFormsAreHandedToTheAxisHandlers) {
    // Drive type 11 for the first drive, saved before and restored right after the registration,
    // so the assertions below cannot leave it changed; A1 compiles to 1 and AX to 0xFFFE.
    const uint32_t vorher = Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]);
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[0], 11u);
    const int32_t ergebnis = Anmelden("P", "ZAB", "START.A1 STOP.AX\rEND\r");
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[0], vorher);
    ASSERT_EQ(ergebnis, 0) << acKompilerFehlerText;
    const W erwartet = {451, 4, 1, 0, 459, 4, 1, 0, 453, 4, 1, 0xFFFE, 461, 4, 1, 0xFFFE, 13, 4, 2, 0, 0};
    EXPECT_EQ(Code(0), erwartet);
}

}  // namespace
