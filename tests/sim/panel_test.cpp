// The stand-in panel plays the system console's record the way the console
// server lets a real panel do it.
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/console.h"
#include "core/cycle.h"
#include "platform/shared.h"
#include "sim/panel.h"

namespace {

class SimPanel : public ::testing::Test {
protected:
    void SetUp() override {
        sprache = Lade(AllgParameter[0]);
        k.wAbbildBildNummer = 0;
        k.wAbbildDerSprachenNummer = 0;
        k.wSeriellerMeldeKanal = 0;
    }
    void TearDown() override {
        Speichere(AllgParameter[0], sprache);
        k.wAbbildBildNummer = 0;
        k.wAbbildDerSprachenNummer = 0;
        k.wSeriellerMeldeKanal = 0;
    }
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    int32_t sprache = 0;
};

TEST_F(SimPanel, ShowsTheBasicPageTakesCommandsAndFeedsTheWatchdog) {
    Speichere(AllgParameter[0], 1);
    VaduvLebenszeichen = -50;
    SimPanelRunde();
    EXPECT_EQ(k.wAbbildBildNummer.load(), 4);
    EXPECT_EQ(k.wAbbildDerSprachenNummer.load(), 1);
    EXPECT_EQ(VaduvLebenszeichen.load(), lVaduvLebenszeichenStart.load());

    k.wSeriellerMeldeKanal = SEITEN_ANFORDERUNG + 12;
    SimPanelRunde();
    EXPECT_EQ(k.wAbbildBildNummer.load(), 12);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0);

    k.wSeriellerMeldeKanal = SPRACH_ANFORDERUNG + 2;
    SimPanelRunde();
    EXPECT_EQ(k.wAbbildDerSprachenNummer.load(), 2);
    EXPECT_EQ(Lade(AllgParameter[0]), 2);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0);
}

}  // namespace
