// Companion processes: started from a program file with the command line
// split into arguments, polled without waiting (259 while running).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/companion.h"

namespace {

uint32_t EndeAbwarten(tProzessInfo& p) {
    for (int i = 0; i < 5000; ++i) {
        const uint32_t c = ProzessEndeCode(p);
        if (c != PROZESS_LAEUFT_NOCH) return c;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return PROZESS_LAEUFT_NOCH;
}

TEST(Begleitprozess, RunningGives259AndTheEndItsExitCode) {
    tProzessInfo p;
    ASSERT_TRUE(ProzessStarten("/bin/sleep", "2", p));  // long enough to be seen running on a loaded machine
    EXPECT_GT(p.lProzessId, 0);
    EXPECT_EQ(ProzessEndeCode(p), PROZESS_LAEUFT_NOCH);
    EXPECT_EQ(EndeAbwarten(p), 0u);
    EXPECT_EQ(ProzessEndeCode(p), 0u);  // the code stays once collected
    ProzessSchliessen(p);

    ASSERT_TRUE(ProzessStarten("/bin/false", "", p));
    EXPECT_EQ(EndeAbwarten(p), 1u);
}

TEST(Begleitprozess, AMissingOrNotExecutableFileIsNotStarted) {
    tProzessInfo p;
    EXPECT_FALSE(ProzessStarten("/nonexistent/TORVEX_Tool.exe", "DE TVX", p));
    EXPECT_EQ(p.lProzessId, 0);
    EXPECT_FALSE(ProzessStarten("/etc/hostname", "DE TVX", p));
}

}  // namespace
