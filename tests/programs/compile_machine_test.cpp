// The machine forms of START and STOP compile to one record each; the axis
// forms end the registration with error 53 until their family is built.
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
    EXPECT_NE(Anmelden("P", "ZNC", "START\rEND\r"), 0);
    EXPECT_EQ(lKompilerFehler, 17);
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
}

TEST_F(MaschinenKompilerTest, AxisFormsAreNotBuiltYet) {
    for (const char* text : {"START.A1\rEND\r", "STOP.AX\rEND\r"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(Anmelden("P", "ZAB", text), 0);
        EXPECT_EQ(lKompilerFehler, 53);
        EXPECT_EQ(lAnzahlProgramme.load(), 0);
    }
}

}  // namespace
