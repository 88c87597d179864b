// The local time of the cycle's time stamps: from the kept offset to UTC,
// without the C library's time-zone lock.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

class LokaleZeitTest : public PlattformTest {};

int64_t Utc(int jahr, int monat, int tag, int stunde, int minute, int sekunde) {
    std::tm tm{};
    tm.tm_year = jahr - 1900;
    tm.tm_mon = monat - 1;
    tm.tm_mday = tag;
    tm.tm_hour = stunde;
    tm.tm_min = minute;
    tm.tm_sec = sekunde;
    return timegm(&tm);
}

bool WieDieBibliothek(int64_t utc, const SYSTEMTIME& zeit) {
    const time_t t = static_cast<time_t>(utc);
    std::tm tm{};
    localtime_r(&t, &tm);
    return zeit.wYear == tm.tm_year + 1900 && zeit.wMonth == tm.tm_mon + 1 && zeit.wDay == tm.tm_mday &&
           zeit.wDayOfWeek == tm.tm_wday && zeit.wHour == tm.tm_hour && zeit.wMinute == tm.tm_min &&
           zeit.wSecond == tm.tm_sec && zeit.wMilliseconds == 123;
}

// For zones with and without daylight saving time, refreshed before, at and
// after a change of the offset: every second of the kept hour reads as the
// C library reads it (the change at its exact second), and a moment outside
// the hour is left to the C library. In a child, as the zone is changed.
TEST_F(LokaleZeitTest, TheKeptOffsetReadsAsTheCLibraryAcrossAChangeOfTheOffset) {
    const int status = ImKind([] {
        struct tFall {
            const char* zone;
            int64_t auffrischen;
        };
        const int64_t fruehling = Utc(2026, 3, 29, 1, 0, 0);  // 02:00 CET becomes 03:00 CEST
        const int64_t herbst = Utc(2026, 10, 25, 1, 0, 0);    // 03:00 CEST becomes 02:00 CET
        const tFall faelle[] = {
            {"CET-1CEST,M3.5.0,M10.5.0/3", fruehling - 1800}, {"CET-1CEST,M3.5.0,M10.5.0/3", fruehling - 3599},
            {"CET-1CEST,M3.5.0,M10.5.0/3", fruehling},        {"CET-1CEST,M3.5.0,M10.5.0/3", herbst - 1},
            {"CET-1CEST,M3.5.0,M10.5.0/3", herbst + 600},     {"TVX-5", Utc(2024, 2, 29, 21, 30, 0)},
            {"UTC0", Utc(1999, 12, 31, 23, 59, 59)},          {"TVX+3:30", Utc(2038, 1, 19, 3, 14, 7)},
        };
        int fall = 0;
        for (const tFall& f : faelle) {
            ++fall;
            setenv("TZ", f.zone, 1);
            tzset();
            ZeitzoneAuffrischenFuer(f.auffrischen);
            for (int64_t s = f.auffrischen; s < f.auffrischen + 3600; s += 1) {
                SYSTEMTIME zeit{};
                if (!LokaleZeitOhneSperre(s, 123, &zeit)) return 10 * fall + 1;
                if (!WieDieBibliothek(s, zeit)) return 10 * fall + 2;
            }
            SYSTEMTIME zeit{};
            if (LokaleZeitOhneSperre(f.auffrischen + 3600, 0, &zeit)) return 10 * fall + 3;
            if (LokaleZeitOhneSperre(f.auffrischen - 1, 0, &zeit)) return 10 * fall + 4;
        }
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "case " << WEXITSTATUS(status) / 10 << ", check " << WEXITSTATUS(status) % 10;
}

// A thread holds the C library's time-zone lock (its tzset reads a zone file
// that is a pipe nobody writes yet): the local time inside a pass of the
// control cycle does not wait for it. In a child, as the zone is changed.
TEST_F(LokaleZeitTest, InACyclePassTheLocalTimeDoesNotWaitForTheCLibrarysTimeZoneLock) {
    const std::string rohr = Pfad("zone");
    ASSERT_EQ(mkfifo(rohr.c_str(), 0600), 0);
    const int status = ImKind([&rohr] {
        setenv("TZ", "TVX-5", 1);
        tzset();
        // For this second itself (a refresh of the parent's in the same
        // second would count as done).
        ZeitzoneAuffrischenFuer(std::time(nullptr));
        setenv("TZ", (":" + rohr).c_str(), 1);
        std::thread halter([] { tzset(); });  // opens the pipe under the lock: held until a writer comes
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::atomic<bool> fertig{false};
        SYSTEMTIME zeit{};
        std::thread durchlauf([&] {
            WeckenSammelnBeginnen();
            GetLocalTime(&zeit);
            WeckenSammelnEnde();
            fertig = true;
        });
        for (int ms = 0; ms < 2000 && !fertig.load(); ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool ohneWarten = fertig.load();
        // The writer comes and goes: the zone file is empty, tzset ends.
        const int fd = open(rohr.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
        halter.join();
        durchlauf.join();
        if (!ohneWarten) return 1;
        // Five hours east of UTC, as the kept offset says.
        SYSTEMTIME utc{};
        GetSystemTime(&utc);
        return (zeit.wHour + 24 - utc.wHour) % 24 == 5 ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the pass waited for the time-zone lock";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
