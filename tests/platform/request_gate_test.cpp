// The request gate of the servers for the end of the program: a closed gate
// takes nothing in, and the wait for the requests inside ends as soon as
// none is left or once its bound has passed on the monotonic clock.
#include <gtest/gtest.h>

#include <time.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/sockets.h"

namespace {

// While set, this thread's sleeps return at once, as on a machine whose
// sleeps end early: a wait that counts its sleeps instead of reading the
// clock then ends long before its bound.
thread_local bool schlafKurz = false;

}  // namespace

// Every sleep of this test program comes here; the other threads and the
// other tests sleep as asked.
extern "C" int nanosleep(const struct timespec* dauer, struct timespec* rest) {
    if (schlafKurz) return 0;
    const int fehler = clock_nanosleep(CLOCK_REALTIME, 0, dauer, rest);
    if (fehler == 0) return 0;
    errno = fehler;
    return -1;
}

namespace {

using Uhr = std::chrono::steady_clock;

// Waits with this thread's sleeps ending at once; returns the wait's result
// and the milliseconds it took on the clock.
bool WartenMitKurzemSchlaf(const AnfrageTor& tor, int32_t grenzeMs, int64_t& dauerMs) {
    const Uhr::time_point anfang = Uhr::now();
    schlafKurz = true;
    const bool leer = tor.LeerWarten(grenzeMs);
    schlafKurz = false;
    dauerMs = std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now() - anfang).count();
    return leer;
}

// A request held inside: the wait says so only after its whole bound has
// passed on the clock, however short its sleeps turn out.
TEST(AnfrageTor, TheWaitForARequestInsideLastsItsBoundOnTheClock) {
    AnfrageTor tor;
    ASSERT_TRUE(tor.Betreten());
    tor.Schliessen();
    for (const int32_t grenzeMs : {50, 300}) {
        SCOPED_TRACE(grenzeMs);
        int64_t dauerMs = 0;
        EXPECT_FALSE(WartenMitKurzemSchlaf(tor, grenzeMs, dauerMs));
        EXPECT_GE(dauerMs, grenzeMs);
    }
    tor.Verlassen();
}

// The request leaves while the end waits: the wait ends with true, not at
// its bound; a request refused by the closed gate does not count as inside.
TEST(AnfrageTor, TheWaitEndsOnceTheRequestInsideHasLeft) {
    AnfrageTor tor;
    ASSERT_TRUE(tor.Betreten());
    tor.Schliessen();
    EXPECT_TRUE(tor.Geschlossen());
    EXPECT_FALSE(tor.Betreten());
    std::thread anfrage([&tor] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        tor.Verlassen();
    });
    int64_t dauerMs = 0;
    EXPECT_TRUE(WartenMitKurzemSchlaf(tor, 60000, dauerMs));
    EXPECT_LT(dauerMs, 60000);
    anfrage.join();
}

}  // namespace
