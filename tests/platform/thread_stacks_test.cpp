// Thread stacks: each thread gets the size it asks for, an overflow ends in a
// crash at the guard page instead of running into other memory, and the depth
// measurement that sizes them sees how deep a thread went.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/platform.h"

namespace {

struct tArbeit {
    size_t tiefe = 0;  // bytes of stack the work uses
    std::atomic<bool> fertig{false};
};

// Uses `tiefe` bytes of its stack, then ends.
__attribute__((noinline)) void StapelBenutzen(size_t tiefe) {
    volatile unsigned char puffer[4096];
    for (size_t i = 0; i < sizeof puffer; i += 64) puffer[i] = 1;
    if (tiefe > sizeof puffer) StapelBenutzen(tiefe - sizeof puffer);
    puffer[0] = puffer[64];
}

uint32_t Arbeiten(void* p) {
    auto* a = static_cast<tArbeit*>(p);
    StapelBenutzen(a->tiefe);
    a->fertig = true;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

bool WartenBis(const std::atomic<bool>& fertig) {
    for (int i = 0; i < 5000 && !fertig.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return fertig.load();
}

const tStapelTiefe* Finden(const tStapelTiefe* tiefen, int n, const char* name) {
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(tiefen[i].name, name) == 0) return &tiefen[i];
    }
    return nullptr;
}

TEST(ThreadStapel, DieMessungSiehtWieTiefDerThreadGing) {
    StapelMessungEinschalten();
    static tArbeit flach, tief;
    flach.tiefe = 8 * 1024;
    tief.tiefe = 100 * 1024;
    ThreadFortsetzen(ThreadErzeugenAngehalten(Arbeiten, &flach, "t-flach", 256 * 1024));
    ThreadFortsetzen(ThreadErzeugenAngehalten(Arbeiten, &tief, "t-tief", 256 * 1024));
    ASSERT_TRUE(WartenBis(flach.fertig));
    ASSERT_TRUE(WartenBis(tief.fertig));
    static tStapelTiefe tiefen[512];
    const int n = StapelTiefen(tiefen, 512);
    const tStapelTiefe* f = Finden(tiefen, n, "t-flach");
    const tStapelTiefe* t = Finden(tiefen, n, "t-tief");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(t, nullptr);
    // The stack has the size asked for (less what the thread library keeps at its top).
    EXPECT_GE(t->groesse, StapelGroesse(256 * 1024) - 32 * 1024);
    EXPECT_LE(t->groesse, StapelGroesse(256 * 1024));
    EXPECT_GE(t->tiefe, 100u * 1024);
    EXPECT_LT(t->tiefe, t->groesse);
    EXPECT_GE(f->tiefe, 8u * 1024);
    EXPECT_LT(f->tiefe, 100u * 1024);
}

TEST(ThreadStapelDeathTest, EinUeberlaufEndetAnDerSchutzseite) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            static tArbeit zuTief;
            zuTief.tiefe = StapelGroesse(64 * 1024) + 64 * 1024;
            ThreadFortsetzen(ThreadErzeugenAngehalten(Arbeiten, &zuTief, "t-ueberlauf", 64 * 1024));
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::exit(0);  // not reached: the thread's overflow ends the process first
        },
        "");
}

}  // namespace
