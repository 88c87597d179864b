/*
 * Checks the date and number helpers. A local time fixed through LokaleZeitFestlegen is copied
 * into DatumUhrzeit by ZeitSchnappschuss, and TagDesJahres and Kalenderwoche read a fresh snapshot
 * with argument 1 or the stored one with 0. Week numbers are compared with an ISO 8601 reference
 * built on std::chrono for every day over about a century. FloatZuText is checked for its text,
 * its returned decimal count and the buffer end, and ZahlZuBcdStellen for its packed digits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/formatting.h"
#include "platform/platform.h"

namespace {

namespace chr = std::chrono;

// DatumUhrzeit is zeroed before and after each test so that no test reads a snapshot left by
// another.
class Formatting : public ::testing::Test {
protected:
    void SetUp() override { DatumUhrzeit = {}; }
    void TearDown() override {
        LokaleZeitFestlegen(nullptr);
        DatumUhrzeit = {};
    }
    // Fixes the platform's local time to a date; the weekday is the date's own.
    static void DatumFestlegen(int jahr, int monat, int tag, int stunde = 12, int minute = 34, int sekunde = 56) {
        const chr::year_month_day ymd{chr::year{jahr}, chr::month{static_cast<unsigned>(monat)},
                                      chr::day{static_cast<unsigned>(tag)}};
        SYSTEMTIME t{};
        t.wYear = static_cast<uint16_t>(jahr);
        t.wMonth = static_cast<uint16_t>(monat);
        t.wDay = static_cast<uint16_t>(tag);
        // c_encoding numbers Sunday 0 to Saturday 6, so the snapshot test expects 5 for a Friday;
        // milliseconds stay 0.
        t.wDayOfWeek = static_cast<uint16_t>(chr::weekday{chr::sys_days{ymd}}.c_encoding());
        t.wHour = static_cast<uint16_t>(stunde);
        t.wMinute = static_cast<uint16_t>(minute);
        t.wSecond = static_cast<uint16_t>(sekunde);
        LokaleZeitFestlegen(&t);
    }
};

// ISO 8601 week of a date: the week of its Thursday.
int IsoWoche(chr::sys_days tag) {
    // Moves to the Thursday of the Monday-based week; that Thursday's year owns the week, counted
    // in whole weeks from its 1 January plus one. Example: a Friday on 1 January has its Thursday
    // on 31 December of a 365-day year, 364 days in, and 364/7 = 52 plus one gives week 53.
    const unsigned iso = chr::weekday{tag}.iso_encoding();  // 1 Monday .. 7 Sunday
    const chr::sys_days donnerstag = tag + chr::days{4 - static_cast<int>(iso)};
    const chr::year jahr = chr::year_month_day{donnerstag}.year();
    const chr::sys_days neujahr{jahr / chr::January / 1};
    return static_cast<int>((donnerstag - neujahr).count() / 7) + 1;
}

TEST_F(Formatting, SnapshotTakesTheLocalTime) {
    DatumFestlegen(2024, 3, 1, 7, 8, 9);
    ZeitSchnappschuss();
    EXPECT_EQ(DatumUhrzeit.wSekunde, 9);
    EXPECT_EQ(DatumUhrzeit.wMinute, 8);
    EXPECT_EQ(DatumUhrzeit.wStunde, 7);
    EXPECT_EQ(DatumUhrzeit.wTag, 1);
    EXPECT_EQ(DatumUhrzeit.wMonat, 3);
    EXPECT_EQ(DatumUhrzeit.wJahr, 2024);
    EXPECT_EQ(DatumUhrzeit.wWochentag, 5);  // Friday
}

TEST_F(Formatting, DayOfTheYear) {
    struct Fall {
        int jahr, monat, tag, ergebnis;
    };
    // 1 March gives 61 in every listed year but 2023, which gives 60, and 31 December gives 366 or
    // 365.
    for (Fall f : {Fall{2024, 3, 1, 61}, Fall{2100, 3, 1, 61}, Fall{1900, 3, 1, 61}, Fall{2023, 3, 1, 60},
                   Fall{2023, 1, 1, 1}, Fall{2023, 2, 28, 59}, Fall{2024, 2, 29, 60}, Fall{2024, 12, 31, 366},
                   Fall{2023, 12, 31, 365}}) {
        DatumFestlegen(f.jahr, f.monat, f.tag);
        EXPECT_EQ(TagDesJahres(1), f.ergebnis) << f.jahr << "-" << f.monat << "-" << f.tag;
    }
}

// The clock now says 31 December, yet argument 0 reads the stored snapshot of 1 March, which is
// day 61 and week 9. Argument 1 takes a new snapshot and gives 366.
TEST_F(Formatting, WithoutSnapshotFlagTheLastSnapshotCounts) {
    DatumFestlegen(2024, 3, 1);
    ZeitSchnappschuss();
    DatumFestlegen(2024, 12, 31);
    EXPECT_EQ(TagDesJahres(0), 61);
    EXPECT_EQ(Kalenderwoche(0), 9);
    EXPECT_EQ(TagDesJahres(1), 366);
}

TEST_F(Formatting, WeekNumbers) {
    struct Fall {
        int jahr, monat, tag, woche;
    };
    for (Fall f : {Fall{2000, 1, 1, 52},    // Saturday
                   Fall{2000, 1, 2, 1},     // Sunday: the following Monday's week
                   Fall{2000, 1, 3, 1},     // Monday
                   Fall{2000, 1, 9, 2},     // Sunday
                   Fall{2021, 1, 1, 53},    // Friday
                   Fall{2020, 12, 31, 53},  // Thursday
                   Fall{2000, 12, 31, 53},  // Sunday
                   Fall{2024, 3, 1, 9}, Fall{2026, 12, 31, 53}, Fall{2027, 1, 1, 53}, Fall{2019, 12, 30, 1}}) {
        DatumFestlegen(f.jahr, f.monat, f.tag);
        EXPECT_EQ(Kalenderwoche(1), f.woche) << f.jahr << "-" << f.monat << "-" << f.tag;
    }
}

TEST_F(Formatting, WeekNumberIsIsoFromMondayToSaturday) {
    const chr::sys_days ende{chr::year{2100} / chr::January / 1};
    int sonntage = 0, sonntageWieMontag = 0;
    // Monday to Saturday must match IsoWoche exactly. Sundays are only counted, and the final
    // check allows fewer than ten of them to differ from the following Monday's week.
    for (chr::sys_days t{chr::year{1999} / chr::January / 1}; t < ende; t += chr::days{1}) {
        const chr::year_month_day ymd{t};
        DatumFestlegen(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                       static_cast<int>(static_cast<unsigned>(ymd.day())));
        const int woche = Kalenderwoche(1);
        ASSERT_GE(woche, 1);
        ASSERT_LE(woche, 53);
        if (chr::weekday{t} != chr::Sunday) {
            ASSERT_EQ(woche, IsoWoche(t)) << static_cast<int>(ymd.year()) << " day " << TagDesJahres(0);
        } else {
            ++sonntage;
            if (woche == IsoWoche(t + chr::days{1})) ++sonntageWieMontag;
        }
    }
    // Sundays mostly carry the following Monday's week.
    EXPECT_GT(sonntageWieMontag, sonntage - 10);
}

TEST_F(Formatting, FloatToText) {
    struct Fall {
        float wert;
        const char* text;
        int nachkomma;
    };
    // The text keeps eight characters besides a minus sign, so the decimals shrink as the integer
    // part grows: 9.5 keeps 6, 10.0 keeps 5 and 100.25 keeps 4. Seven-digit integers, larger
    // values, NaN and infinity end in a space and return 0.
    const Fall faelle[] = {
        {3.14159274f, "3.141593", 6},
        {1234567.0f, "1234567 ", 0},
        {-12.5f, "-12.50000", 5},
        {0.0f, "0.000000", 6},
        {-0.5f, "-0.500000", 6},
        {9.5f, "9.500000", 6},
        {-9.5f, "-9.500000", 6},
        {10.0f, "10.00000", 5},
        {99.5f, "99.50000", 5},
        {100.25f, "100.2500", 4},
        {-999.5f, "-999.5000", 4},
        {1000.5f, "1000.500", 3},
        {12345.5f, "12345.50", 2},
        {999999.5f, "999999.5", 1},
        {-1000000.0f, "-1000000 ", 0},
        {3.0e9f, "3000000000 ", 0},
        {2147483648.0f, "2147483648 ", 0},
        {-2147483648.0f, "-2147483648 ", 0},
        {2147483520.0f, "2147483520 ", 0},
        {std::numeric_limits<float>::quiet_NaN(), "nan ", 0},
        {std::numeric_limits<float>::infinity(), "inf ", 0},
        {-std::numeric_limits<float>::infinity(), "-inf ", 0},
    };
    for (const Fall& f : faelle) {
        char text[FLOAT_TEXT_LAENGE];
        // The 'x' fill shows that the function writes the terminator itself.
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(FloatZuText(f.wert, text), f.nachkomma) << f.text;
        EXPECT_STREQ(text, f.text);
    }
}

TEST_F(Formatting, LargestFloatsStayInsideTheBuffer) {
    // The expected text is printf's %.0f of the value plus a space. The 0x55 bytes from
    // FLOAT_TEXT_LAENGE on must stay unchanged, so even the longest text fits the declared length
    // with its terminator.
    for (float wert : {3.4e38f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}) {
        unsigned char puffer[FLOAT_TEXT_LAENGE + 16];
        std::memset(puffer, 0x55, sizeof(puffer));
        char* text = reinterpret_cast<char*>(puffer);
        EXPECT_EQ(FloatZuText(wert, text), 0);
        char digits[64];
        std::snprintf(digits, sizeof(digits), "%.0f ", static_cast<double>(wert));
        EXPECT_STREQ(text, digits);
        EXPECT_LT(std::strlen(text), static_cast<size_t>(FLOAT_TEXT_LAENGE));
        for (size_t i = FLOAT_TEXT_LAENGE; i < sizeof(puffer); ++i) ASSERT_EQ(puffer[i], 0x55) << i;
    }
}

TEST_F(Formatting, BcdPacking) {
    struct Fall {
        int32_t wert;
        int stellen;
        uint8_t b0, b1;  // b1 = 0xEE: not written
    };
    // Digits fill bytes in pairs, high nibble first, and an odd last digit sits alone in a low
    // nibble: 123 with 3 digits gives 0x12 0x03. At least one byte is written, and bytes past
    // (stellen+1)/2 keep 0xEE. With fewer digits than the value has, these cases expect the
    // leading ones, 12345 with 4 giving 0x12 0x34.
    for (Fall f : {Fall{59, 2, 0x59, 0xEE}, Fall{123, 3, 0x12, 0x03}, Fall{2024, 4, 0x20, 0x24}, Fall{7, 1, 0x07, 0xEE},
                   Fall{5, 2, 0x05, 0xEE}, Fall{7, 4, 0x00, 0x07}, Fall{9, 3, 0x00, 0x09}, Fall{0, 4, 0x00, 0x00},
                   Fall{12345, 4, 0x12, 0x34}, Fall{42, 1, 0x04, 0xEE}, Fall{42, 0, 0x00, 0xEE}}) {
        uint8_t ziel[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        ZahlZuBcdStellen(ziel, f.wert, f.stellen);
        EXPECT_EQ(ziel[0], f.b0) << f.wert << " with " << f.stellen << " digits";
        EXPECT_EQ(ziel[1], f.b1) << f.wert << " with " << f.stellen << " digits";
        EXPECT_EQ(ziel[2], 0xEE);
        EXPECT_EQ(ziel[3], 0xEE);
    }
}

}  // namespace
