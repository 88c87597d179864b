// A stop during a set home, through the axis layer and a drive module: the
// simulated RQ3 on node 1 acknowledges the set home's homing code but never
// reports it done, so the axis waits in "homing running". The axis's stop
// reaches the module, which stops the drive and answers "homing stopped";
// the axis rests stopped instead of waiting for good.
#include <gtest/gtest.h>

#include <memory>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/errors.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/node_states.h"
#include "drives/cia402/rq3.h"
#include "sim/devices.h"
#include "recorded_module_fixture.h"

namespace {

class ReferenzpunktSetzenStopp : public AufgezeichnetesModulTest {
protected:
    void TearDown() override {
        ModulAnhalten();
        geraet.reset();
        Aufraeumen();
    }
    std::unique_ptr<SimRq3> geraet;
};

TEST_F(ReferenzpunktSetzenStopp, AStopEndsASetHomeStillWaiting) {
    ModulStarten(30, RQ3_Zustandsmaschine, [&] { geraet = std::make_unique<SimRq3>(1); });
    ASSERT_TRUE(WarteAufAntwort(RQ3_IST_INITIALISIERT, ANTW_INITIALISIERT, 20000)) << Spur();
    ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 3000)) << Spur();
    ASSERT_EQ(AchsenSchalteEin(1), 0);
    ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_IST_ON; }, 2000)) << Spur();

    geraet->ReferenzNieFertigSetzen(true);
    atA[0].fReferenzSetzPosition = 10.0f;
    atA[0].bSetzeReferenzpunkt = 1;
    ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_REFERENZFAHRT_LAEUFT; }, 2000)) << Spur();
    ASSERT_EQ(atA[0].bKVLReferenzfahrtArt.load(), 2);
    // The set home waits for the drive.
    ASSERT_FALSE(WarteAuf([] { return atA[0].lStatus.load() != AS_ACHSE_REFERENZFAHRT_LAEUFT; }, 1000)) << Spur();
    EXPECT_EQ(Knoten(), RQ3_MACHE_REFERENZFAHRT);

    AchsenSetzeStopAnforderung(1, 1);
    ASSERT_TRUE(WarteAufAntwort(RQ3_IST_EINGESCHALTET, ANTW_REFERENZFAHRT_GESTOPPT, 2000)) << Spur();
    ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT; }, 1000))
        << atA[0].lStatus.load();
    EXPECT_EQ(atA[0].bKVLSollGestopptWerden.load(), 0);
    EXPECT_EQ(atA[0].bReferenziert.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

}  // namespace
