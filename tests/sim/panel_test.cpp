// The stand-in panel is a Modbus TCP client of the console server: it is
// served as the system console, takes the command words the controller writes
// and keeps the console watchdog fed, all over a real loopback connection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "modbus/servers.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "platform/sockets.h"
#include "sim/panel.h"
#include "support/test_ports.h"

namespace {

void KonsolenServerStarten() {
    // The console server thread is started once per process and shared by all tests. The port base
    // is set in the environment before the thread is created and resumed.
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        const std::string basis = std::to_string(test_ports::ProzessBasis(test_ports::Art::ImProzess));
        setenv("TVX_PORT_BASE", basis.c_str(), 1);
        tThread* t = ThreadErzeugenAngehalten(ThreadVaduvModbusServer, nullptr, "t-vaduv");
        ThreadFortsetzen(t);
    });
}

// Runs rounds until one is served (the listener may not be up yet, or the
// server may still be ending the previous connection).
bool RundeBedient() {
    // 300 tries 10 ms apart give about three seconds.
    for (int i = 0; i < 300; ++i) {
        if (SimPanelRunde()) return true;
        Sleep(10);
    }
    return false;
}

// Saves the language parameter and its bounds, narrows the bounds to 1–2 and clears the console
// image fields. TearDown disconnects the panel and restores all of it.
class SimPanel : public ::testing::Test {
protected:
    void SetUp() override {
        KonsolenServerStarten();
        sprache = Lade(AllgParameter[0]);
        minimum = Lade(AllgParameterMin[0]);
        maximum = Lade(AllgParameterMax[0]);
        Speichere(AllgParameterMin[0], 1);
        Speichere(AllgParameterMax[0], 2);
        k.wAbbildBildNummer = 0;
        k.wAbbildDerSprachenNummer = 0;
        k.wSeriellerMeldeKanal = 0;
    }
    void TearDown() override {
        SimPanelTrennen();
        Speichere(AllgParameter[0], sprache);
        Speichere(AllgParameterMin[0], minimum);
        Speichere(AllgParameterMax[0], maximum);
        k.wAbbildBildNummer = 0;
        k.wAbbildDerSprachenNummer = 0;
        k.wSeriellerMeldeKanal = 0;
    }
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    int32_t sprache = 0, minimum = 0, maximum = 0;
};

TEST_F(SimPanel, ShowsTheBasicPageTakesCommandsAndFeedsTheWatchdog) {
    // A value far from the start value proves that the round reset the watchdog counter.
    VaduvLebenszeichen = -50;
    const uint32_t zugriffe = k.lAnzahlZugriff.load();
    ASSERT_TRUE(RundeBedient());
    EXPECT_EQ(k.wAbbildBildNummer.load(), 4);
    EXPECT_EQ(bVaduvSystemkonsoleVerbunden.load(), 1) << "served as the system console";
    EXPECT_EQ(VaduvLebenszeichen.load(), lVaduvLebenszeichenStart.load());
    EXPECT_GT(k.lAnzahlZugriff.load(), zugriffe);

    // For each case, the controller's command word is set, one round is served, and the panel must
    // clear the word.
    const struct {
        const char* name;
        uint16_t kommando;
        uint16_t seite;
        uint16_t sprache;
    } faelle[] = {
        {"page request", SEITEN_ANFORDERUNG + 12, 12, 0},
        {"language request", SPRACH_ANFORDERUNG + 2, 12, 2},
        {"a message number is taken and changes nothing", 517, 12, 2},
        {"back to the basic page", SEITEN_ANFORDERUNG + 4, 4, 2},
    };
    for (const auto& f : faelle) {
        k.wSeriellerMeldeKanal = f.kommando;
        ASSERT_TRUE(SimPanelRunde()) << f.name;
        EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0) << f.name;
        EXPECT_EQ(k.wAbbildBildNummer.load(), f.seite) << f.name;
        EXPECT_EQ(k.wAbbildDerSprachenNummer.load(), f.sprache) << f.name;
    }
    // The language request also reaches the controller's language parameter.
    EXPECT_EQ(Lade(AllgParameter[0]), 2) << "the console's language is the controller's";
}

TEST_F(SimPanel, ConnectsAgainAfterItsConnectionEnded) {
    // RundeBedient retries while the server is still ending the first connection.
    ASSERT_TRUE(RundeBedient());
    SimPanelTrennen();
    ASSERT_TRUE(RundeBedient());
    k.wSeriellerMeldeKanal = SEITEN_ANFORDERUNG + 7;
    ASSERT_TRUE(SimPanelRunde());
    EXPECT_EQ(k.wAbbildBildNummer.load(), 7);
    EXPECT_EQ(SimPanelSeite(), 7);
}

}  // namespace
