// The axis step of the controller's end in simulated time: two EPOS drives
// on the simulated bus, one axis on a long move, the other jogging; the step
// the end runs before its final saves stops both and switches both drives
// off before it returns, so no power stage stays enabled once the process
// is gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "platform/platform.h"
#include "power_on_fixture.h"
#include "runtime/program_end.h"
#include "sim/cia402_drive.h"

namespace {

using Zustand = SimCia402Antriebssim::Geraetezustand;

class ProgrammEndeImGanzen : public SimSteuerung {
protected:
    void TearDown() override {
        AchsenAmEndeSperreLoesen();
        SimSteuerung::TearDown();
    }

    SimCia402Antriebssim& Antrieb(size_t i) { return *dynamic_cast<SimCia402Antriebssim*>(geraete[i].get()); }

    // Both axes on and homed (set home at 0), in basic mode.
    void AchsenBereit() {
        const char* bus = "epos:1 epos:2";
        Einschalten(bus);
        BisZumEnde();
        ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
        Laufen([] { return false; }, 2000);
        Einschalten(bus);
        BisZumEnde();
        ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
        Laufen([] { return false; }, 500);
        ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
        ASSERT_EQ(geraete.size(), 2u);
        ASSERT_EQ(AchsenSchalteEin(1), 0);
        ASSERT_TRUE(Laufen(
            [] { return atA[0].lStatus.load() == AS_ACHSE_IST_ON && atA[1].lStatus.load() == AS_ACHSE_IST_ON; },
            3000))
            << atA[0].lStatus.load() << " " << atA[1].lStatus.load();
        for (int i = 0; i < 2; ++i) {
            atA[i].fReferenzSetzPosition = 0.0f;
            atA[i].bSetzeReferenzpunkt = 1;
        }
        ASSERT_TRUE(Laufen(
            [] {
                return atA[0].lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG &&
                       atA[1].lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG;
            },
            3000))
            << atA[0].lStatus.load() << " " << atA[1].lStatus.load();
        Laufen([] { return false; }, 100);
    }
};

// The step with its own bounds, and with a stop bound that runs out at once
// (drives that do not stand in time): the switch-off comes regardless, and
// each axis takes it once its stop has ended.
// A third case: axes of FreigabeMode 3, which switch themselves on in basic
// mode, stay off as well.
struct tGrenzen {
    const char* name;
    int32_t stopMs;
    int32_t ausMs;
    bool selbstEin;  // both axes FreigabeMode 3
};
class ProgrammEndeGrenzen : public ProgrammEndeImGanzen, public ::testing::WithParamInterface<tGrenzen> {};

TEST_P(ProgrammEndeGrenzen, TheEndStopsAMovingAndAJoggingAxisAndSwitchesTheirDrivesOff) {
    const tGrenzen g = GetParam();
    ASSERT_NO_FATAL_FAILURE(AchsenBereit());
    // Axis 1 on a program's long move toward its upper software limit; axis
    // 2 jogging to its travel limit as the manual modes jog a CiA-402 drive
    // (a move to the software limit that runs until the key is let go).
    const float ziel = 0.9f * Lade(HoleAntriebsParameterBlock(0)->fP[8]);
    ASSERT_EQ(AchseSetzeZielPositionProgramm(0, ziel), ACHSE_OK) << lAblaufFehlernummer.load();
    ASSERT_EQ(AchseSetzeZielPosition(1, 1, 0, atA[1].fSoftwareEndlageMax.load()), ACHSE_OK);
    ASSERT_TRUE(Laufen(
        [] { return atA[0].lStatus.load() == AS_ACHSE_LAEUFT && atA[1].lStatus.load() == AS_ACHSE_LAEUFT; },
        2000))
        << atA[0].lStatus.load() << " " << atA[1].lStatus.load();
    Laufen([] { return false; }, 100);
    ASSERT_EQ(Antrieb(0).Zustand402(), Zustand::Freigegeben);
    ASSERT_EQ(Antrieb(1).Zustand402(), Zustand::Freigegeben);
    const int32_t vorher[2] = {Antrieb(0).Position(), Antrieb(1).Position()};
    Laufen([] { return false; }, 50);
    ASSERT_NE(Antrieb(0).Position(), vorher[0]) << "axis 1 does not move";
    ASSERT_NE(Antrieb(1).Position(), vorher[1]) << "axis 2 does not jog";
    Antrieb(0).ProtokollLoeschen();
    Antrieb(1).ProtokollLoeschen();
    if (g.selbstEin) {
        atA[0].FreigabeMode = 3;
        atA[1].FreigabeMode = 3;
    }

    // The end's axis step; the simulated clock runs only inside its waits.
    const uint64_t anfang = SimulationsZeitMs();
    const bool fertig = ProgrammEndeAchsenAbschalten(g.stopMs, g.ausMs);
    if (g.stopMs > 0) {
        EXPECT_TRUE(fertig);
    }
    EXPECT_LE(SimulationsZeitMs() - anfang, static_cast<uint64_t>(g.stopMs + g.ausMs + 100));

    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("drive " + std::to_string(i + 1));
        SimCia402Antriebssim& d = Antrieb(i);
        // The drive saw a halt or a quick stop, then lost its enable.
        bool halt = false;
        std::string verlauf;
        for (const auto& s : d.Controlwoerter()) {
            halt |= (s.controlword & 0x0100) != 0 || (s.controlword & 0x0004) == 0;
            verlauf += std::to_string(s.controlword) + " ";
        }
        EXPECT_TRUE(halt) << verlauf;
        const Zustand z = d.Zustand402();
        EXPECT_TRUE(z == Zustand::EinschaltenGesperrt || z == Zustand::Bereit)
            << "power stage state " << static_cast<int>(z) << ", controlwords " << verlauf;
        EXPECT_NE(AchseEigenschaft(atA[i], ASE_AUS), 0) << atA[i].lStatus.load();
    }
    // Nothing switches them on again while the process ends.
    const int32_t stand[2] = {Antrieb(0).Position(), Antrieb(1).Position()};
    for (int k = 0; k < 100; ++k) Runde();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(Antrieb(i).Zustand402(), Zustand::Freigegeben) << "drive " << i + 1;
        EXPECT_EQ(Antrieb(i).Position(), stand[i]) << "drive " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Grenzen, ProgrammEndeGrenzen,
                         ::testing::Values(tGrenzen{"OwnBounds", ENDE_STOP_GRENZE_MS, ENDE_AUS_GRENZE_MS, false},
                                           tGrenzen{"StopBoundRunsOut", 0, ENDE_AUS_GRENZE_MS, false},
                                           tGrenzen{"SelfSwitchingAxes", ENDE_STOP_GRENZE_MS, ENDE_AUS_GRENZE_MS,
                                                    true}),
                         [](const ::testing::TestParamInfo<tGrenzen>& i) { return std::string(i.param.name); });

}  // namespace
