// Unit 99, the system unit, on both servers: the register walks, the text
// registers, the requests it writes and the console handshake.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "interpreter/slots.h"
#include "modbus_test_hilfen.h"
#include "platform/shared.h"
#include "service/pc_protocol.h"
#include "support/error_history_stand_in.h"

using namespace modbus_test;

namespace {

constexpr int ANDERE = 5;

// Puts back everything that the tests of unit 99 read or write: mode, error numbers and texts,
// every start, stop and acknowledge request, the stop flags and each console's page, handshake and
// language fields. Console addresses and access counts are left as they are. Without this, a
// request set by one test or table case would show up in the next.
void ZustandLoeschen() {
    Betriebsart = 0;
    Fehlernummer = 0;
    lAblaufFehlernummer = 0;
    Fehlermeldungstext[0] = '\0';
    acAblaufFehlerText[0] = '\0';
    cAutomatikStartAnforderung = 0;
    bAutomatikStopAnforderung = 0;
    bAblaufQuittierAnforderung = 0;
    bQuittierAnforderung = 0;
    bSlaveStartAnforderung = 0;
    bSlaveStopAnforderung = 0;
    sToolStartAnforderung = 0;
    sEditorStartAnforderung = 0;
    AutomatikAktiv = 0;
    for (auto& m : MaschinenSteuerblock.abStopMerker) m = 0;
    for (auto& u : MaschinenSteuerblock.abStopUrsache) u = 0;
    for (tBedienkonsole& k : BedienkonsoleData) {
        k.wAbbildBildNummer = 0;
        k.wSeriellerMeldeKanal = 0;
        k.cAbbildRegister8 = 0;
        k.wAbbildDerSprachenNummer = 0;
        k.bKonsoleNeuVerbunden = 0;
    }
}

// SetUp saves parameter 0 with its limits, parameter 23, the serial number and the NRegister
// pointer, then puts in known values. TearDown puts the saved ones back in the same places.
class SystemUnit : public ::testing::Test {
protected:
    void SetUp() override {
        ZustandLoeschen();
        sprache = Lade(AllgParameter[0]);
        minimum = Lade(AllgParameterMin[0]);
        maximum = Lade(AllgParameterMax[0]);
        meldekanal = Lade(AllgParameter[23]);
        // Language limits 1 and 2, so the language test has 0 and 3 just outside them.
        Speichere(AllgParameterMin[0], 1);
        Speichere(AllgParameterMax[0], 2);
        // Parameter 23 at 0 selects no N-register, so register 9 is not mirrored unless a test
        // sets it.
        Speichere(AllgParameter[23], 0);
        std::strcpy(seriennummer, acSeriennummer);
        nRegister = NRegister;
        // NRegister points at the fixture's own array, so a test sets N-register values without
        // touching the real ones.
        NRegister = nWerte;
        // Tuesday, 8 December 2026, 18:22:09.
        const SYSTEMTIME zeit{2026, 12, 2, 8, 18, 22, 9, 0};
        // A fixed local time makes FC3 register 200 read a known value. As in ZeitBcd's local
        // layout, it reads "26 12 08 18 22 09 02 00": year mod 100, month, day, hour, minute and
        // second in BCD, then day of week 2, then 0.
        LokaleZeitFestlegen(&zeit);
    }
    void TearDown() override {
        ZustandLoeschen();
        Speichere(AllgParameter[0], sprache);
        Speichere(AllgParameterMin[0], minimum);
        Speichere(AllgParameterMax[0], maximum);
        Speichere(AllgParameter[23], meldekanal);
        std::strcpy(acSeriennummer, seriennummer);
        NRegister = nRegister;
        // A null pointer ends the fixed time, so later code reads the clock again.
        LokaleZeitFestlegen(nullptr);
    }
    // Data bytes of a read reply (from byte 9), after checking its header.
    static Bytes Daten(const Bytes& antwort) {
        // A reply shorter than the header gives no data; a 9-byte reply such as an exception also
        // gives none.
        if (antwort.size() < 9) return {};
        return Bytes(antwort.begin() + 9, antwort.end());
    }
    // Saved in SetUp and restored in TearDown.
    int32_t sprache = 0, minimum = 0, maximum = 0, meldekanal = 0;
    char seriennummer[256] = {};
    int32_t* nRegister = nullptr;
    // Stands in for the N-registers while NRegister points here.
    int32_t nWerte[ANZAHL_N_REGISTER] = {};
};

// Calls with false and 1 serve the request on the data server's copy for console record 1, whose
// fields fill registers 7 to 9.
TEST_F(SystemUnit, Fc3RegisterWalksOfTheDataServer) {
    Betriebsart = 9;
    Fehlernummer = 0x12345;  // 32-bit values go as their low 16 bits
    lAblaufFehlernummer = 517;
    tBedienkonsole& k = BedienkonsoleData[1];
    k.wAbbildBildNummer = 12;
    k.cAbbildRegister8 = 0x5A;
    k.wSeriellerMeldeKanal = 0x8004;
    const struct {
        const char* name;
        uint16_t start, anzahl;
        std::string daten;
    } faelle[] = {
        {"state and errors", 0, 3, "00 09 23 45 02 05"},
        {"page block from 7", 7, 5, "00 0C 00 5A 80 04 00 00 00 00"},
        {"page block cut by the count", 7, 1, "00 0C"},
        {"walk from 0 passes into the page block", 5, 5, "00 00 00 00 00 0C 00 5A 80 04"},
        {"8 as start", 8, 3, "00 5A 80 04 00 00"},
        {"9 as start walks on", 9, 2, "80 04 00 00"},
        {"local time, whatever the count", 200, 4, "26 12 08 18 22 09 02 00"},
        {"walk into the time", 199, 2, "00 00 26 12 08 18 22 09 02 00"},
        {"count 0", 0, 0, ""},
        {"negative count", 0, 0xFFFF, ""},
    };
    for (const auto& f : faelle) {
        const Bytes a = Bearbeiten(Anfrage(99, 3, f.start, f.anzahl), false, 1);
        EXPECT_EQ(Hex(Daten(a)), f.daten) << f.name;
        // Every reply keeps function code 3, and its byte count equals the data length. For the
        // empty cases the count is 0.
        EXPECT_EQ(a[7], 3) << f.name;
        EXPECT_EQ(a[8], Daten(a).size()) << f.name;
    }
}

// While the automatic runs, a read that starts at register 7 reloads register 9 from the
// N-register chosen by parameter 23. With 5 it reads nWerte[4], so 0x12345 becomes 0x2345, which
// is also stored in the record.
TEST_F(SystemUnit, TheCommandWordMirrorsAnNRegisterWhileTheAutomaticRuns) {
    BedienkonsoleData[1].wSeriellerMeldeKanal = 7;
    nWerte[4] = 0x12345;
    Speichere(AllgParameter[23], 5);
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 3, 7, 3), false, 1))), "00 00 00 00 00 07") << "automatic off";
    AutomatikAktiv = 1;
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 3, 8, 2), false, 1))), "00 00 00 07") << "no mirror from 8";
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 3, 7, 3), false, 1))), "00 00 00 00 23 45");
    EXPECT_EQ(BedienkonsoleData[1].wSeriellerMeldeKanal.load(), 0x2345);
    // A number with no N-register leaves register 9 and the record as they were.
    Speichere(AllgParameter[23], 9000);  // no such N-register: nothing mirrored
    BedienkonsoleData[1].wSeriellerMeldeKanal = 7;
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 3, 7, 3), false, 1))), "00 00 00 00 00 07");
}

TEST_F(SystemUnit, Fc4TextsTimeAndSystemBlock) {
    Betriebsart = 1;
    Fehlernummer = 100;
    std::strcpy(Fehlermeldungstext, "E100 Konsole");
    std::strcpy(acAblaufFehlerText, "Ablauf");
    std::strcpy(acSeriennummer, "4711");
    BedienkonsoleData[ANDERE].wAbbildDerSprachenNummer = 2;

    // 200 registers would be 400 bytes, but the byte count is 255 and the length field 258 (unit,
    // function, count and 255 data bytes). The error text follows, ended by a zero.
    Bytes a = Bearbeiten(Anfrage(99, 4, 1000, 200));
    ASSERT_EQ(a.size(), 264u);
    EXPECT_EQ(a[8], 255);
    EXPECT_EQ((a[4] << 8) | a[5], 258);
    EXPECT_EQ(std::string(a.begin() + 9, a.begin() + 21), "E100 Konsole");
    EXPECT_EQ(a[21], 0);

    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 4, 2000, 4)))), "41 62 6C 61 75 66 00 00");
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 4, 4000, 2)))), "36 2E 32 35");
    // 40 registers ask for 80 bytes; only 64 come.
    EXPECT_EQ(Daten(Bearbeiten(Anfrage(99, 4, 3000, 40))).size(), 64u) << "serial number capped at 64";
    // Mode 1, error 100, then 0.
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 4, 0, 3)))), "00 01 00 64 00 00");
    // A call with only the request serves record ANDERE, whose language 2 is read back here.
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 4, 100, 1)))), "00 02");

    // The system block is 646 data bytes. That is 8 bytes of registers, the error and sequence
    // texts at 255 bytes each, then two 64-byte texts. So the reply is 655 bytes with length field
    // 649, and the texts start at the offsets below.
    a = Bearbeiten(Anfrage(99, 4, 10000, 1));
    ASSERT_EQ(a.size(), 655u);
    EXPECT_EQ(a[8], 255);
    EXPECT_EQ((a[4] << 8) | a[5], 649);
    EXPECT_EQ(Hex(Bytes(a.begin() + 9, a.begin() + 21)), "00 01 00 01 00 64 00 00 45 31 30 30");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a[9 + 8 + 255])), "Ablauf");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a[9 + 8 + 510])), "6.25");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a[9 + 8 + 574])), "4711");
}

// 2043 registers are 4086 data bytes, 4095 with the 9-byte header. One register more gets
// exception 3.
TEST_F(SystemUnit, ReadsThatWouldOverrunTheTransmitAreaGetException3) {
    const struct {
        uint8_t fc;
        uint16_t start, anzahl;
        bool ausnahme;
    } faelle[] = {
        {3, 201, 2043, false},  // 4086 data bytes fit
        {3, 201, 2044, true},
        {3, 7, 30000, true},
        {4, 6000, 2043, false},
        {4, 6000, 3000, true},
        {4, 10001, 32767, true},
    };
    for (const auto& f : faelle) {
        const Bytes a = Bearbeiten(Anfrage(99, f.fc, f.start, f.anzahl));
        if (f.ausnahme) {
            // The exception reply has the function code plus 0x80 and code 3.
            EXPECT_EQ(Hex(a), "01 02 00 00 00 03 63 " + std::string(f.fc == 3 ? "83" : "84") + " 03") << f.start;
        } else {
            EXPECT_EQ(a.size(), 9u + 2u * f.anzahl) << f.start;
        }
    }
}

// Each case starts from cleared state and sets the mode and error. It then checks every request
// flag, so a write that sets a flag it should not also fails.
TEST_F(SystemUnit, Fc6Requests) {
    const struct {
        const char* name;
        uint32_t betriebsart;
        int32_t fehler;
        uint16_t reg, wert;
        uint8_t start, stop, brk, quitt, slaveStart, slaveStop;
    } faelle[] = {
        {"start in basic mode", 1, 0, 3, 1, 5, 0, 0, 0, 0, 0},
        {"start in the automatic's stop path", 15, 0, 3, 1, 5, 0, 0, 0, 0, 0},
        {"start with value 0", 1, 0, 3, 0, 0, 0, 0, 0, 0, 0},
        {"start with a negative value", 1, 0, 3, 0xFFFF, 0, 0, 0, 0, 0, 0},
        {"start with a system error", 1, 321, 3, 1, 0, 0, 0, 0, 0, 0},
        {"start in manual mode", 2, 0, 3, 1, 0, 0, 0, 0, 0, 0},
        {"stop", 11, 0, 4, 1, 0, 1, 0, 0, 0, 0},
        {"break", 11, 0, 5, 2, 0, 0, 1, 0, 0, 0},
        {"acknowledge", 9, 300, 6, 1, 0, 0, 0, 1, 0, 0},
        {"slave start", 1, 0, 18, 1, 0, 0, 0, 0, 1, 0},
        {"slave start with an error", 1, 300, 18, 1, 0, 0, 0, 0, 0, 0},
        {"slave stop", 31, 0, 19, 1, 0, 0, 0, 0, 0, 1},
        {"nothing at register 20", 1, 0, 20, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& f : faelle) {
        ZustandLoeschen();
        Betriebsart = f.betriebsart;
        Fehlernummer = f.fehler;
        // The slave stop case starts with a slave start request standing; the expected 0 shows the
        // stop clears it.
        if (f.reg == 19) bSlaveStartAnforderung = 1;
        const Bytes a = Bearbeiten(Anfrage(99, 6, f.reg, f.wert), false, 1);
        EXPECT_EQ(a.size(), 12u) << f.name;
        EXPECT_EQ(cAutomatikStartAnforderung.load(), f.start) << f.name;
        // Stop flag 2 is set exactly when a start request is.
        EXPECT_EQ(MaschinenSteuerblock.abStopMerker[2].load(), f.start != 0 ? 1 : 0) << f.name;
        EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[0].load(), f.stop) << f.name;
        EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[11].load(), f.brk) << f.name;
        EXPECT_EQ(bQuittierAnforderung.load(), f.quitt) << f.name;
        EXPECT_EQ(bAblaufQuittierAnforderung.load(), f.quitt) << f.name;
        EXPECT_EQ(bAutomatikStopAnforderung.load(), f.quitt) << f.name;
        EXPECT_EQ(bSlaveStartAnforderung.load(), f.slaveStart) << f.name;
        EXPECT_EQ(bSlaveStopAnforderung.load(), f.slaveStop) << f.name;
    }
}

// Language 2 lies within the limits 1 to 2 and goes to both parameter 0 and record 1. Each refused
// value leaves both at 2.
TEST_F(SystemUnit, LanguageIsTakenOnlyWithinTheLimitsOfParameter0) {
    Speichere(AllgParameter[0], 1);
    Bearbeiten(Anfrage(99, 6, 100, 2), false, 1);
    EXPECT_EQ(BedienkonsoleData[1].wAbbildDerSprachenNummer.load(), 2);
    EXPECT_EQ(Lade(AllgParameter[0]), 2);
    for (uint16_t falsch : {uint16_t{0}, uint16_t{3}, uint16_t{0x20}, uint16_t{0xFFFF}}) {
        Bearbeiten(Anfrage(99, 6, 100, falsch), false, 1);
        EXPECT_EQ(Lade(AllgParameter[0]), 2) << falsch;
        EXPECT_EQ(BedienkonsoleData[1].wAbbildDerSprachenNummer.load(), 2) << falsch;
    }
}

// A newly connected console's first page report stores the page and sets channel 0x7FF9. It clears
// the new flag and resets its language. Once the console writes 0 to register 9, the next report
// compares languages. Record 0 has 1 and the record has 0, so the channel gets 0x7FDF plus 1 and
// the language is copied.
TEST_F(SystemUnit, PageHandshakeOfAnExtensionConsole) {
    tBedienkonsole& k = BedienkonsoleData[1];
    k.bKonsoleNeuVerbunden = 1;  // newly connected
    BedienkonsoleData[0].wAbbildDerSprachenNummer = 1;
    Bearbeiten(Anfrage(99, 6, 7, 22), false, 1);
    EXPECT_EQ(k.wAbbildBildNummer.load(), 22);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x7FF9);
    EXPECT_EQ(k.bKonsoleNeuVerbunden.load(), 0);
    EXPECT_EQ(k.wAbbildDerSprachenNummer.load(), 0);

    Bearbeiten(Anfrage(99, 6, 9, 0), false, 1);  // the console took the command
    Bearbeiten(Anfrage(99, 6, 7, 23), false, 1);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x7FDF + 1);
    EXPECT_EQ(k.wAbbildDerSprachenNummer.load(), 1);

    Bearbeiten(Anfrage(99, 6, 9, 0), false, 1);
    Bearbeiten(Anfrage(99, 6, 7, 24), false, 1);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0) << "same language: nothing to say";
    EXPECT_EQ(k.wAbbildBildNummer.load(), 24);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// Record ANDERE has no console address, so its page report raises error 210. The error history
// index shows how often it was entered.
TEST_F(SystemUnit, APageReportOfAClientThatIsNoConsoleRaisesError210Once) {
    FehlerHistorieErsatz historie;
    Bearbeiten(Anfrage(99, 6, 7, 22), false, ANDERE);
    EXPECT_EQ(Fehlernummer.load(), 210);
    EXPECT_EQ(BedienkonsoleData[ANDERE].wAbbildBildNummer.load(), 0) << "the page is not stored";
    EXPECT_EQ(*pFehlerHistorieIndex, 1);
    Bearbeiten(Anfrage(99, 6, 7, 23), false, ANDERE);
    EXPECT_EQ(*pFehlerHistorieIndex, 1) << "raised once while 210 stands";
    // FC16 to register 7 from such a client: no error, nothing stored.
    Fehlernummer = 0;
    // The reply alone shows nothing; the checks show that no error was raised and that no page was
    // stored.
    Bearbeiten(Fc16(99, 7, {5}), false, ANDERE);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(BedienkonsoleData[ANDERE].wAbbildBildNummer.load(), 0);
}

// Values {1, 1} from register 3 give a start request 5 in mode 1 and stop cause 0. Values from 5
// give a break, an acknowledge, page 33, a skipped register 8 and a channel of 0x8001.
TEST_F(SystemUnit, Fc16WritesEachValueToItsRegister) {
    Betriebsart = 1;
    Bytes a = Bearbeiten(Fc16(99, 3, {1, 1}), false, 1);
    EXPECT_EQ(Hex(a), "01 02 00 00 00 06 63 10 00 03 00 02");
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 5);
    EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[0].load(), 1);

    ZustandLoeschen();
    Bearbeiten(Fc16(99, 5, {1, 1, 33, 0, 0x8001}), false, 1);
    EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[11].load(), 1);
    EXPECT_EQ(bQuittierAnforderung.load(), 1);
    EXPECT_EQ(BedienkonsoleData[1].wAbbildBildNummer.load(), 33);
    EXPECT_EQ(BedienkonsoleData[1].wSeriellerMeldeKanal.load(), 0x8001);
    EXPECT_EQ(BedienkonsoleData[1].cAbbildRegister8.load(), 0) << "register 8 is not served by FC16";
}

TEST_F(SystemUnit, Fc16NeverAnswersAnExceptionAndAByteCountOf128WritesNothing) {
    Betriebsart = 1;
    Bytes kurz = Fc16(99, 4, {1, 1});
    kurz[12] = 40;  // announces 40 bytes, 4 arrived: the two values are taken
    kurz[11] = 7;   // the count field plays no part
    // The reply repeats the start and the changed count field 7. Registers 4 and 5 take the two
    // values, and register 3 is not written.
    EXPECT_EQ(Hex(Bearbeiten(kurz, false, 1)), "01 02 00 00 00 06 63 10 00 04 00 07");
    EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[0].load(), 1);
    EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[11].load(), 1);
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);

    // 64 values (byte count 128, a negative signed byte): answered, nothing written.
    Bytes lang = Anfrage(99, 16, 3, 64);
    lang.push_back(128);
    for (int i = 0; i < 64; ++i) {
        lang.push_back(0);
        lang.push_back(1);
    }
    // The length field counts the bytes after it: 6 fewer than the whole request.
    lang[5] = static_cast<uint8_t>(lang.size() - 6);
    EXPECT_EQ(Bearbeiten(lang, false, 1).size(), 12u);
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
}

// BCD of the 8 time bytes as the unit sends them.
std::string ZeitBcd(const SYSTEMTIME& t, bool system) {
    // Each value mod 100 in BCD, so 26 becomes 0x26. The system form starts with the century, 20,
    // then the year, 26.
    auto bcd = [](int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); };
    const Bytes b = system ? Bytes{bcd(t.wYear / 100), bcd(t.wYear % 100), bcd(t.wMonth), bcd(t.wDay), bcd(t.wHour),
                                   bcd(t.wMinute), bcd(t.wSecond), static_cast<uint8_t>(t.wDayOfWeek)}
                           : Bytes{bcd(t.wYear % 100), bcd(t.wMonth), bcd(t.wDay), bcd(t.wHour), bcd(t.wMinute),
                                   bcd(t.wSecond), static_cast<uint8_t>(t.wDayOfWeek), 0};
    return Hex(b);
}

// FC4 register 200 gives the system time (UTC), FC3 register 200 the local
// time, on a controller whose time zone lies five hours east of UTC.
TEST_F(SystemUnit, Fc4Register200GivesTheSystemTimeAndFc3TheLocalTime) {
    // Without the fixed time both clocks are read.
    LokaleZeitFestlegen(nullptr);
    const char* tzVorher = std::getenv("TZ");
    const std::string tzAlt = tzVorher != nullptr ? tzVorher : "";
    // In a POSIX TZ string the offset is west of UTC, so -5 places local time five hours east of
    // it.
    setenv("TZ", "TVX-5", 1);
    tzset();
    bool gleich = false;
    for (int versuch = 0; versuch < 5 && !gleich; ++versuch) {
        SYSTEMTIME utc{};
        SYSTEMTIME lokal{};
        GetSystemTime(&utc);
        GetLocalTime(&lokal);
        const std::string daten = Hex(Daten(Bearbeiten(Anfrage(99, 4, 200, 4))));
        const std::string konsole = Hex(Daten(Bearbeiten(Anfrage(99, 4, 200, 4), true)));
        const std::string lokalGelesen = Hex(Daten(Bearbeiten(Anfrage(99, 3, 200, 4))));
        SYSTEMTIME nachher{};
        GetSystemTime(&nachher);
        // The clocks and the three reads must fall in one second, or the BCD values cannot match;
        // up to five tries.
        if (nachher.wSecond != utc.wSecond) continue;  // a second passed: again
        gleich = true;
        EXPECT_EQ((lokal.wHour + 24 - utc.wHour) % 24, 5);
        EXPECT_EQ(daten, ZeitBcd(utc, true));
        EXPECT_EQ(konsole, ZeitBcd(utc, true));
        EXPECT_EQ(lokalGelesen, ZeitBcd(lokal, false));
    }
    EXPECT_TRUE(gleich);
    // TZ is put back, or removed if it was unset, and tzset makes the change count.
    if (tzVorher != nullptr) {
        setenv("TZ", tzAlt.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// With true the request is served on the system console's copy, which uses record 0 and has its
// own registers 14 to 16.
TEST_F(SystemUnit, TheSystemConsoleCopyServesItsOwnRegisterSet) {
    tBedienkonsole& k = BedienkonsoleData[0];
    k.wAbbildBildNummer = 4;
    k.cAbbildRegister8 = 2;
    k.wSeriellerMeldeKanal = 0x8005;
    bPcNichtVerbunden = 1;
    bBatterieLeer = 1;
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 3, 7, 4), true))), "00 04 00 02 80 05 00 00");
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 3, 14, 2), true))), "00 01 00 00");
    // On this copy, registers 0 to 2 give a reply with byte count 0.
    EXPECT_EQ(Hex(Bearbeiten(Anfrage(99, 3, 0, 3), true)), "01 02 00 00 00 03 63 03 00") << "a read without data";
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 4, 14, 4), true))), "00 01 00 00 00 00 00 01");
    EXPECT_EQ(Hex(Daten(Bearbeiten(Anfrage(99, 4, 10000, 2), true))), "00 00 00 00") << "no system block";

    FehlerHistorieErsatz historie;
    // The page is stored, but the channel stays as it was: the system console has no handshake.
    Bearbeiten(Anfrage(99, 6, 7, 30), true);
    EXPECT_EQ(k.wAbbildBildNummer.load(), 30);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8005) << "no handshake on the system console";
    EXPECT_EQ(Fehlernummer.load(), 0);
    Bearbeiten(Anfrage(99, 6, 15, 2), true);
    Bearbeiten(Anfrage(99, 6, 16, 3), true);
    EXPECT_EQ(sToolStartAnforderung.load(), 2);
    EXPECT_EQ(sEditorStartAnforderung.load(), 3);
    Betriebsart = 1;
    // Register 18 gives no slave start on this copy, even in mode 1 with no error.
    Bearbeiten(Anfrage(99, 6, 18, 1), true);
    EXPECT_EQ(bSlaveStartAnforderung.load(), 0) << "register 18 is the data server's";
    // Register 6 acknowledges. The 40 meant for register 7 is not stored, so the page stays 30.
    Bearbeiten(Fc16(99, 6, {1, 40}), true);
    EXPECT_EQ(bQuittierAnforderung.load(), 1);
    EXPECT_EQ(k.wAbbildBildNummer.load(), 30) << "FC16 serves registers 3 to 6 only";
    bPcNichtVerbunden = 1;
    bBatterieLeer = 0;
}

}  // namespace
