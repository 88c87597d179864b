// The parameter classes 7, 8 and 11 of the PC protocol: request telegrams go
// through the dispatcher, the replies are compared byte for byte.
#include <gtest/gtest.h>

#include "support/serial_peer.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "axes/parameter_sets.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/shared.h"
#include "core/errors.h"
#include "core/history.h"
#include "platform/sockets.h"
#include "service/pc_client.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"
#include "service/pc_server_thread.h"
#include "support/temp_data_folder.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// ---- telegrams ---------------------------------------------------------------------------------------------

std::string Nibbles(uint32_t wert, int stellen) {
    // Each 4-bit group, from high to low, becomes 0x30 plus its value, so 10 to 15 become ':' to
    // '?' and not A to F. Bits above `stellen` × 4 are dropped. For example, Nibbles(31, 4) is
    // "001?".
    std::string s;
    for (int i = stellen - 1; i >= 0; --i) s += static_cast<char>(0x30 + ((wert >> (4 * i)) & 15u));
    return s;
}

// XOR of every character from the first up to and including the first ETX; whatever follows ETX
// does not count.
char Bcc(const std::string& t) {
    uint8_t x = 0;
    for (char c : t) {
        x ^= static_cast<uint8_t>(c);
        if (c == '\x03') break;
    }
    return static_cast<char>(x);
}

// A whole telegram: the frame from SOH up to and including ETX, then the check
// characters and EOT.
std::string Rahmen(const std::string& bisEtx) {
    const uint8_t x = static_cast<uint8_t>(Bcc(bisEtx));
    std::string t = bisEtx;
    t += static_cast<char>(0x30 | (x >> 4));
    t += static_cast<char>(0x30 | (x & 15));
    t += '\x04';
    return t;
}

// Request of a class: direction, class, subcommand and the fields after it.
std::string Anfrage(bool schreiben, int klasse, uint32_t sub, const std::string& felder) {
    // The direction character is '0' for a write and '1' for a read. The class is one character,
    // 0x30 plus its number, so class 11 is ';'. The subcommand takes two nibbles: 241 becomes
    // "?1".
    std::string t = "\x01";
    t += schreiben ? '0' : '1';
    t += static_cast<char>(0x30 + klasse);
    t += Nibbles(sub, 2) + felder + "\x03";
    return Rahmen(t);
}
// Index in 4 characters, STX, value.
std::string Index4(uint32_t index, uint32_t wert) { return Nibbles(index, 4) + "\x02" + Nibbles(wert, 8); }
// Second index and index in 2 characters each, STX, value.
std::string Index22(uint32_t index2, uint32_t index, uint32_t wert) {
    // The second index, an axis or port, comes before the index.
    return Nibbles(index2, 2) + Nibbles(index, 2) + "\x02" + Nibbles(wert, 8);
}

// Status '0', code "000", STX, then the value in 8 nibbles; negative values travel as their 32-bit
// pattern.
std::string WertAntwort(uint32_t wert) { return Rahmen("\x01" "0000\x02" + Nibbles(wert, 8) + "\x03"); }
std::string CodeAntwort(uint32_t code, char status = '0') {
    // The status character, the code in three nibbles and an empty data field. Code 606 (0x25E),
    // for example, is "25>".
    return Rahmen(std::string("\x01") + status + Nibbles(code, 3) + "\x02\x03");
}
// The text goes between STX and ETX unencoded.
std::string TextAntwort(const std::string& text) { return Rahmen("\x01" "0000\x02" + text + "\x03"); }

// Serves one request as the server does and returns the reply it would send.
std::string Senden(const std::string& anfrage) {
    // The dispatcher runs synchronously in the test thread, without a socket. Each telegram has to
    // fit in acPcEmpfang.
    PcEmpfangZuruecksetzen();
    std::memcpy(acPcEmpfang, anfrage.data(), anfrage.size());
    PcEmpfangsZustand.pEnde = acPcEmpfang + anfrage.size();
    // The ready flag is cleared first, so the check after the call shows that this request
    // produced the reply.
    PcEmpfangsZustand.bPcAntwortFertig = 0;
    PcEmpfangsZustand.bAuftragNeu = 1;
    PcBefehlAuswerten();
    EXPECT_EQ(PcEmpfangsZustand.bPcAntwortFertig.load(), 1) << "no reply";
    // The reply is taken from the server's own buffer with its current length, so its framing
    // comes from the server and not from the test.
    return std::string(PcAntwortPuffer, PcAntwortLaenge());
}

// Float values travel as their IEEE bit pattern in 8 nibbles: a write of Bits(2.5f) reads back as
// 2.5f in the configuration.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

const char* const PRODUKT = "FlashDrv\\TORVEX\\";

class PcParameterTest : public ::testing::Test {
protected:
    // The order matters: shared memory is released and views are forgotten before a fresh data
    // folder is prepared, and InitSpeicher must return 1 before the configuration and the defaults
    // are set on it.
    void SetUp() override {
        Cp3Freigeben();
        SichtenVergessen();
        FrischerDatenordner();
        DatenordnerVorbereiten();
        std::strcpy(wcProduktPfad, PRODUKT);
        Cp3AnteileSetzen(262144, 131072);
        ASSERT_EQ(InitSpeicher(), 1);
        std::memset(&Konfiguration, 0, sizeof Konfiguration);
        Konfiguration.System.lKonfigurationsVersion = KONFIGURATIONS_VERSION;
        SetzeAllgParameterDefault();
        KonfigSpeicherZaehler = 0;
        // State 1 is one of the states in which class 7 is served.
        Betriebsart = 1;
        // Writes answer with this result field, so every test starts at 0, and a first write
        // replies with 0.
        PcAuftrag.lErgebnis = 0;
        PcEmpfangZuruecksetzen();
    }
    void TearDown() override {
        Cp3Freigeben();
        SichtenVergessen();
        Cp3AnteileZuruecksetzen();
        std::memset(&Konfiguration, 0, sizeof Konfiguration);
        KonfigSpeicherZaehler = 0;
        Betriebsart = 0;
        // Tests set drive types on axes; resetting all of them keeps those types from reaching
        // later tests.
        for (auto& a : atA) a.lAntriebstyp = 0;
    }
    // A missing file leaves the stream unopened and gives an empty vector, which the save test
    // takes to mean "not yet saved".
    static std::vector<uint8_t> KonfigDatei() {
        std::ifstream datei(LinuxPfad(std::string(PRODUKT) + KONFIGURATIONS_DATEINAME), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>());
    }
};

// ---- general parameters --------------------------------------------------------------------------------------

TEST_F(PcParameterTest, GeneralParameterReadsWritesAndLimits) {
    struct Fall {
        const char* name;
        bool schreiben;
        uint32_t sub;
        uint32_t index;
        uint32_t wert;
        std::string antwort;
    };
    // Parameter 31: minimum 1, default 4, maximum 32767.
    const Fall faelle[] = {
        {"read default", false, 0, 31, 0, WertAntwort(4)},
        {"maximum", false, 1, 31, 0, WertAntwort(32767)},
        {"minimum", false, 2, 31, 0, WertAntwort(1)},
        {"write above the maximum", true, 0, 31, 32768, CodeAntwort(41)},
        {"write below the minimum", true, 0, 31, 0, CodeAntwort(41)},
        {"write the maximum", true, 1, 31, 5, CodeAntwort(20)},
        {"write the minimum", true, 2, 31, 5, CodeAntwort(20)},
        {"number 0", false, 0, 0, 0, CodeAntwort(34)},
        {"number 71", true, 0, 71, 5, CodeAntwort(34)},
        {"maximum of 71", false, 1, 71, 0, CodeAntwort(34)},
        {"unknown subcommand", false, 4, 1, 0, CodeAntwort(19)},
        {"subcommand 239", false, 239, 1, 0, CodeAntwort(19)},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(Senden(Anfrage(f.schreiben, 7, f.sub, Index4(f.index, f.wert))), f.antwort) << f.name;
    }
    // Numbers are 1-based, so parameter 31 is AllgParameter[30]; the two refused writes must leave
    // its default of 4.
    EXPECT_EQ(AllgParameter[30], 4) << "a refused write changed the parameter";
}

// A write answers with the result field as the last read left it (here the
// language, 1), and the written value reads back.
TEST_F(PcParameterTest, GeneralParameterWriteReadsBack) {
    // The read of parameter 1 leaves 1 in the result field, and the following write replies with
    // it.
    ASSERT_EQ(Senden(Anfrage(false, 7, 0, Index4(1, 0))), WertAntwort(1));  // language: 1
    EXPECT_EQ(Senden(Anfrage(true, 7, 0, Index4(31, 500))), WertAntwort(1));
    EXPECT_EQ(AllgParameter[30], 500);
    EXPECT_EQ(Senden(Anfrage(false, 7, 0, Index4(31, 0))), WertAntwort(500));
    // Class 11 subcommand 5 with second index 0 reads the same general parameter 31.
    EXPECT_EQ(Senden(Anfrage(false, 11, 5, Index22(0, 31, 0))), WertAntwort(500));
}

// Every write of classes 7 and 8 answers with the result field as the last
// read left it: nothing clears it per request, so a tool that has read N17
// finds N17's value in the reply of its next write.
TEST_F(PcParameterTest, WriteRepliesCarryTheResultTheLastReadLeft) {
    // Type 16 with parameter set 0 gives axis 1 a valid parameter 1, so writing it back unchanged
    // is accepted.
    Systemkonfiguration.AntriebsTypInKonfiguration[0] = 16;
    AchsParameterSatz(0);
    const uint32_t parameter1 = Bits(Konfiguration.AntriebsParameter[0].fP[0]);
    struct Fall {
        const char* name;
        int klasse;
        uint32_t sub;
        std::string felder;
    };
    const Fall faelle[] = {
        {"general parameter", 7, 0, Index4(31, 500)},
        {"COM port setting", 7, 3, Index22(2, 2, 3)},
        {"marker word", 7, 240, Index4(17, 0x8001)},
        {"N-register", 7, 241, Index4(8192, static_cast<uint32_t>(-5))},
        {"R-register", 7, 242, Index4(8192, Bits(-1.5f))},
        {"marker", 7, 244, Index4(18, 1)},
        {"axis parameter", 8, 0, Index22(1, 1, parameter1)},
        {"parameter sets applied", 8, 255, Index22(0, 0, 0)},
    };
    // 0xFFFFFFFB (-5) shows that the sign bits reach the reply unchanged.
    for (const uint32_t gelesen : {0x1234u, 0xFFFFFFFBu}) {
        Speichere(NRegister[16], static_cast<int32_t>(gelesen));
        for (const Fall& f : faelle) {
            // Each write is preceded by a read of N17, which is NRegister[16], so the reply must
            // carry exactly that value.
            ASSERT_EQ(Senden(Anfrage(false, 7, 241, Index4(17, 0))), WertAntwort(gelesen)) << f.name;
            EXPECT_EQ(Senden(Anfrage(true, f.klasse, f.sub, f.felder)), WertAntwort(gelesen)) << f.name;
        }
    }
}

// A written parameter reaches the configuration file about one second later,
// not before.
TEST_F(PcParameterTest, WriteIsSavedToTheConfigurationFileOneSecondLater) {
    // The result field is still 0 from SetUp. The countdown is set to 10 steps, the failure
    // message counts each one as 100 ms, and nothing is written before the tenth.
    ASSERT_EQ(Senden(Anfrage(true, 7, 0, Index4(31, 1234))), WertAntwort(0));
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 10);
    for (int schritt = 1; schritt < 10; ++schritt) {
        KonfigurationSpeichernSchritt();
        ASSERT_TRUE(KonfigDatei().empty()) << "saved after " << schritt * 100 << " ms";
    }
    KonfigurationSpeichernSchritt();
    const std::vector<uint8_t> datei = KonfigDatei();
    ASSERT_EQ(datei.size(), KONFIGURATIONS_GROESSE);
    int32_t gespeichert = 0;
    // Parameter 31 is the 31st int32 of AllgParameter, 30 × 4 bytes in.
    std::memcpy(&gespeichert, datei.data() + offsetof(tKonfigurationsBlock, AllgParameter) + 30 * 4, 4);
    EXPECT_EQ(gespeichert, 1234);

    // An axis parameter written with class 8 is saved the same way.
    std::filesystem::remove(LinuxPfad(std::string(PRODUKT) + KONFIGURATIONS_DATEINAME));
    ASSERT_EQ(Senden(Anfrage(true, 8, 0, Index22(3, 40, Bits(2.5f)))), WertAntwort(0));
    for (int schritt = 0; schritt < 10; ++schritt) KonfigurationSpeichernSchritt();
    const std::vector<uint8_t> zweite = KonfigDatei();
    ASSERT_EQ(zweite.size(), KONFIGURATIONS_GROESSE);
    float wert = 0;
    // Axis 3 parameter 40 is AntriebsParameter[2].fP[39]; the test takes each axis's block in the
    // file as 440 bytes.
    std::memcpy(&wert, zweite.data() + offsetof(tKonfigurationsBlock, AntriebsParameter) + 2 * 440 + 39 * 4, 4);
    EXPECT_EQ(wert, 2.5f);

    // The system value 22 of class 0 likewise, and a start that loads the
    // file finds it.
    std::filesystem::remove(LinuxPfad(std::string(PRODUKT) + KONFIGURATIONS_DATEINAME));
    ASSERT_EQ(Senden(Anfrage(true, 0, 22, Index4(1, 3))), WertAntwort(3));
    for (int schritt = 0; schritt < 10; ++schritt) KonfigurationSpeichernSchritt();
    const std::vector<uint8_t> dritte = KonfigDatei();
    ASSERT_EQ(dritte.size(), KONFIGURATIONS_GROESSE);
    uint32_t systemWert = 0;
    std::memcpy(&systemWert,
                dritte.data() + offsetof(tKonfigurationsBlock, System) + offsetof(tSystemkonfiguration, lSystemWert22),
                4);
    EXPECT_EQ(systemWert, 3u);
    // The memory value is changed to 2 first, so only a load from the file can bring back 3.
    Speichere(Systemkonfiguration.lSystemWert22, 2);
    ASSERT_EQ(LadeKonfiguration(), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.lSystemWert22), 3u);
}

// Only a change arms the deferred save: reads and refused writes leave the
// countdown as it was, and an accepted write never moves a running countdown
// later (a tool that polls its parameter page or keeps writing would
// otherwise hold the save off for as long as it runs).
TEST_F(PcParameterTest, OnlyAnAcceptedWriteArmsTheSaveAndNeverLater) {
    // Axis 3 needs a drive type so that its drive name can be written.
    atA[2].lAntriebstyp = 17;  // axis 3, a kinoTAR S2 drive
    Systemkonfiguration.ComPortEinstellungen.lComTyp[1] = 3;
    const std::string nameAchse3 = Nibbles(1, 2) + Nibbles(3, 2) + "\x02";
    struct Fall {
        const char* name;
        int32_t vorher;  // the countdown before the request
        std::string anfrage;
        int32_t nachher;
    };
    // Reads and refused writes (parameter 99, baud 8, axis 17, system value 5) leave the countdown
    // alone. An accepted write with the countdown at 0 sets it to 10; with a save pending it keeps
    // the running value.
    const Fall faelle[] = {
        {"general parameter read", 0, Anfrage(false, 7, 0, Index4(31, 0)), 0},
        {"general parameter read, save pending", 4, Anfrage(false, 7, 0, Index4(31, 0)), 4},
        {"general parameter 99 written", 0, Anfrage(true, 7, 0, Index4(99, 1)), 0},
        {"general parameter written", 0, Anfrage(true, 7, 0, Index4(31, 1234)), 10},
        {"general parameter written, save pending", 4, Anfrage(true, 7, 0, Index4(31, 1235)), 4},
        {"COM setting read", 0, Anfrage(false, 7, 3, Index22(2, 2, 0)), 0},
        {"COM baud 8 written", 0, Anfrage(true, 7, 3, Index22(2, 2, 8)), 0},
        {"COM baud written", 0, Anfrage(true, 7, 3, Index22(2, 2, 3)), 10},
        {"COM baud written, save pending", 2, Anfrage(true, 7, 3, Index22(2, 2, 4)), 2},
        {"axis parameter read", 0, Anfrage(false, 8, 0, Index22(3, 40, 0)), 0},
        {"axis 17 written", 0, Anfrage(true, 8, 0, Index22(17, 40, Bits(2.5f))), 0},
        {"axis parameter written", 0, Anfrage(true, 8, 0, Index22(3, 40, Bits(2.5f))), 10},
        {"axis parameter written, save pending", 7, Anfrage(true, 8, 0, Index22(3, 40, Bits(3.5f))), 7},
        {"parameter-set name read", 0, Anfrage(false, 8, 32, nameAchse3), 0},
        {"drive name read", 0, Anfrage(false, 8, 33, nameAchse3), 0},
        {"drive name written", 0, Anfrage(true, 8, 33, nameAchse3 + "NEU"), 10},
        {"drive name written, save pending", 1, Anfrage(true, 8, 33, nameAchse3 + "NEUER"), 1},
        {"system value 22 read", 0, Anfrage(false, 0, 22, Index4(1, 0)), 0},
        {"system value 22 written 5", 0, Anfrage(true, 0, 22, Index4(1, 5)), 0},
        {"system value 22 written", 0, Anfrage(true, 0, 22, Index4(1, 3)), 10},
        {"system value 22 written, save pending", 6, Anfrage(true, 0, 22, Index4(1, 4)), 6},
    };
    for (const Fall& f : faelle) {
        KonfigSpeicherZaehler = f.vorher;
        Senden(f.anfrage);
        EXPECT_EQ(KonfigSpeicherZaehler.load(), f.nachher) << f.name;
    }
    // Writes accepted while a save was pending still changed the configuration; only the countdown
    // stayed.
    EXPECT_EQ(Konfiguration.AllgParameter[30], 1235);
    EXPECT_EQ(Systemkonfiguration.ComPortEinstellungen.lComBaudCode[1], 4u);
    EXPECT_EQ(Konfiguration.AntriebsParameter[2].fP[39], 3.5f);
    EXPECT_STREQ(Konfiguration.AntriebsNamen[2], "NEUER");
    EXPECT_EQ(Lade(Systemkonfiguration.lSystemWert22), 4u);
}

// Class 7 is refused outside the operating states 1, 4 and 9 with the status
// character '8'; classes 8 and 11 are served in any state.
TEST_F(PcParameterTest, Class7OnlyInBasicStates) {
    // In these states both a read and a write of class 7 get status '8' and code 20, while the
    // class 11 read of parameter 31 still returns its default 4.
    for (uint32_t zustand : {0u, 2u, 3u, 10u, 20u, 35u}) {
        Betriebsart = zustand;
        EXPECT_EQ(Senden(Anfrage(false, 7, 3, Index22(1, 2, 0))), CodeAntwort(20, '8')) << zustand;
        EXPECT_EQ(Senden(Anfrage(true, 7, 241, Index4(1, 7))), CodeAntwort(20, '8')) << zustand;
        EXPECT_EQ(Senden(Anfrage(false, 11, 5, Index22(0, 31, 0))), WertAntwort(4)) << zustand;
    }
    // The refused write of 7 to N1 left NRegister[0] at 0.
    EXPECT_EQ(Lade(NRegister[0]), 0);
    for (uint32_t zustand : {1u, 4u, 9u}) {
        Betriebsart = zustand;
        EXPECT_EQ(Senden(Anfrage(false, 7, 0, Index4(31, 0))), WertAntwort(4)) << zustand;
    }
}

// ---- axis parameters -------------------------------------------------------------------------------------------

TEST_F(PcParameterTest, AxisParameterReadsWritesAndRanges) {
    Systemkonfiguration.AntriebsTypInKonfiguration[0] = 16;
    AchsParameterSatz(0);
    // A parameter the type checks against its limits.
    int index = -1;
    for (int i = 0; i < ANZAHL_AP_PARAMETER && index < 0; ++i) {
        if (AchsParameterGeprueft(16, i) && AchsParameterMax(0, i) < 1e6f) index = i;
    }
    ASSERT_GE(index, 0);
    // Protocol parameter numbers are 1-based: p is index + 1.
    const uint32_t p = static_cast<uint32_t>(index + 1);
    const float max = AchsParameterMax(0, index);
    const float min = AchsParameterMin(0, index);
    const float vorher = Konfiguration.AntriebsParameter[0].fP[index];

    EXPECT_EQ(Senden(Anfrage(false, 8, 1, Index22(1, p, 0))), WertAntwort(Bits(max)));
    EXPECT_EQ(Senden(Anfrage(false, 8, 2, Index22(1, p, 0))), WertAntwort(Bits(min)));
    EXPECT_EQ(Senden(Anfrage(true, 8, 1, Index22(1, p, 0))), CodeAntwort(20));
    // The value above the maximum is refused with 41, and the stored value stays as it was.
    EXPECT_EQ(Senden(Anfrage(true, 8, 0, Index22(1, p, Bits(max * 2 + 1)))), CodeAntwort(41));
    EXPECT_EQ(Konfiguration.AntriebsParameter[0].fP[index], vorher);
    EXPECT_EQ(Senden(Anfrage(false, 8, 0, Index22(1, p, 0))), WertAntwort(Bits(vorher)));
    // A write's reply carries the result field as the read before it left it.
    EXPECT_EQ(Senden(Anfrage(true, 8, 0, Index22(1, p, Bits(max)))), WertAntwort(Bits(vorher)));
    EXPECT_EQ(Senden(Anfrage(false, 8, 0, Index22(1, p, 0))), WertAntwort(Bits(max)));
    EXPECT_EQ(Senden(Anfrage(false, 11, 6, Index22(1, p, 0))), WertAntwort(Bits(max)));

    struct Fall {
        const char* name;
        int klasse;
        bool schreiben;
        uint32_t sub, achse, parameter;
        uint32_t code;
    };
    // Axis 0 or 17 gets 32, parameter 0 or 111 gets 33, unknown subcommands get 19, and writes to
    // class 11 get 20.
    const Fall faelle[] = {
        {"axis 17", 8, false, 0, 17, 1, 32},          {"axis 0", 8, true, 0, 0, 1, 32},
        {"parameter 0", 8, false, 0, 1, 0, 33},       {"parameter 111", 8, false, 1, 1, 111, 33},
        {"class 11 axis 17", 11, false, 6, 17, 1, 32}, {"class 11 written", 11, true, 5, 0, 31, 20},
        {"class 11 sub 7", 11, false, 7, 1, 1, 19},   {"class 11 write of 6", 11, true, 6, 1, 1, 20},
        {"drive file info", 8, false, 224, 0, 1, 21}, {"sub 225", 8, false, 225, 0, 1, 21},
        {"drive parameter entry", 8, false, 16, 1, 1, 47},
        // The names and the transfer take the axis from the index, not the second index.
        {"set name", 8, true, 32, 1, 17, 32},         {"drive name", 8, false, 33, 17, 1, 47},
        {"transfer", 8, true, 252, 1, 17, 32},        {"transfer, axis 0", 8, true, 252, 1, 0, 32},
        {"sub 3", 8, false, 3, 1, 1, 19},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(Senden(Anfrage(f.schreiben, f.klasse, f.sub, Index22(f.achse, f.parameter, 0))), CodeAntwort(f.code))
            << f.name;
    }
}

TEST_F(PcParameterTest, ANameWriteGoesToTheAxisOfTheIndex) {
    atA[2].lAntriebstyp = 17;  // axis 3, a kinoTAR S2 drive
    // Subcommand 32 writes the parameter-set name and 33 the drive name, both taken from the
    // index, 3, so they land in entry [2]. The text after STX is sent as it stands.
    for (const uint32_t sub : {32u, 33u}) {
        EXPECT_EQ(Senden(Anfrage(true, 8, sub, Nibbles(1, 2) + Nibbles(3, 2) + "\x02" + "NAME" + std::to_string(sub))),
                  CodeAntwort(0))
            << sub;
    }
    EXPECT_STREQ(Konfiguration.ParametersatzNamen[2], "NAME32");
    EXPECT_STREQ(Konfiguration.AntriebsNamen[2], "NAME33");
    // Entry [0] stays empty, so the second index 1 did not choose the axis.
    EXPECT_STREQ(Konfiguration.ParametersatzNamen[0], "");
    // The name writes start the deferred save like any other accepted write.
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 10);
}

TEST_F(PcParameterTest, DriveFileInformationIsATextReply) {
    atA[1].lAntriebstyp = 16;
    atA[1].bAntriebsDateiGeladen = 1;
    std::strcpy(atA[1].acAntriebsDateiDatum, "2024-03-05");
    // Index 2 is atA[1]: the reply is the drive type and the file date separated by ';', sent as
    // plain text.
    EXPECT_EQ(Senden(Anfrage(false, 8, 224, Index22(0, 2, 0))), TextAntwort("16;2024-03-05"));
    atA[1].bAntriebsDateiGeladen = 0;
    // Axis 17 is refused with 32.
    EXPECT_EQ(Senden(Anfrage(false, 8, 224, Index22(0, 17, 0))), CodeAntwort(32));
}

// ---- process data -------------------------------------------------------------------------------------------

// An N-register written with subcommand 241 reads back.
TEST_F(PcParameterTest, NRegisterWriteReadsBack) {
    // The read of N17 returns 0 at first, then 77 after the register is stored, so the next write
    // replies with 77.
    ASSERT_EQ(Senden(Anfrage(false, 7, 241, Index4(17, 0))), WertAntwort(0));
    Speichere(NRegister[16], 77);
    ASSERT_EQ(Senden(Anfrage(false, 7, 241, Index4(17, 0))), WertAntwort(77));
    // The write's reply carries the result field, as the read of N17 left it.
    EXPECT_EQ(Senden(Anfrage(true, 7, 241, Index4(8192, static_cast<uint32_t>(-5)))), WertAntwort(77));
    // N8192 is NRegister[8191], the highest number accepted; 8193 is refused in the next test.
    EXPECT_EQ(NRegister[8191], -5);
    EXPECT_EQ(Senden(Anfrage(false, 7, 241, Index4(8192, 0))), WertAntwort(static_cast<uint32_t>(-5)));
    EXPECT_EQ(Senden(Anfrage(false, 7, 241, Index4(8192, 0))), WertAntwort(0xFFFFFFFBu));
}

TEST_F(PcParameterTest, ProcessDataNumbersOutsideTheirRange) {
    struct Fall {
        uint32_t sub;
        uint32_t code;
    };
    // Numbers 0, 8193 and 0xFFFF are refused in both directions, with a code per subcommand: 37
    // for marker words and markers, 38 for N-registers, 39 for R-registers.
    for (const Fall& f : {Fall{240, 37}, Fall{241, 38}, Fall{242, 39}, Fall{244, 37}}) {
        for (uint32_t n : {0u, 8193u, 0xFFFFu}) {
            EXPECT_EQ(Senden(Anfrage(false, 7, f.sub, Index4(n, 0))), CodeAntwort(f.code)) << f.sub << " " << n;
            EXPECT_EQ(Senden(Anfrage(true, 7, f.sub, Index4(n, 1))), CodeAntwort(f.code)) << f.sub << " " << n;
        }
    }
    // None of the refused marker writes changed a marker word.
    for (int i = 0; i < ANZAHL_MERKER_WORTE; ++i) ASSERT_EQ(Merker[i], 0) << i;
    // String variables 0 and 65 get code 40; variable 64 is read in a later test.
    EXPECT_EQ(Senden(Anfrage(true, 7, 243, Index4(65, 0))), CodeAntwort(40));
    EXPECT_EQ(Senden(Anfrage(false, 7, 243, Index4(0, 0))), CodeAntwort(40));
}

TEST_F(PcParameterTest, MarkersAndRRegisters) {
    // Marker 18 is bit 1 of word 1; the word of marker 17..32.
    EXPECT_EQ(Senden(Anfrage(true, 7, 244, Index4(18, 7))), WertAntwort(0));
    EXPECT_EQ(Merker[1], 0x0002);
    EXPECT_EQ(Senden(Anfrage(false, 7, 244, Index4(18, 0))), WertAntwort(1));
    EXPECT_EQ(Senden(Anfrage(false, 7, 240, Index4(32, 0))), WertAntwort(2));
    // A write's reply carries the result field as the last read left it.
    EXPECT_EQ(Senden(Anfrage(true, 7, 240, Index4(17, 0x1238001))), WertAntwort(2));
    EXPECT_EQ(Merker[1], 0x8001);
    // Writing 0 to marker 17 clears bit 0, leaving 0x8000, and marker 32, bit 15, reads 1.
    EXPECT_EQ(Senden(Anfrage(true, 7, 244, Index4(17, 0))), WertAntwort(2));
    EXPECT_EQ(Merker[1], 0x8000);
    EXPECT_EQ(Senden(Anfrage(false, 7, 244, Index4(32, 0))), WertAntwort(1));

    // The reply carries 1, the value the marker-32 read left.
    EXPECT_EQ(Senden(Anfrage(true, 7, 242, Index4(8192, Bits(-1.5f)))), WertAntwort(1));
    EXPECT_EQ(RRegister[8191], -1.5f);
    EXPECT_EQ(Senden(Anfrage(false, 7, 242, Index4(8192, 0))), WertAntwort(Bits(-1.5f)));
}

// ---- string variables -------------------------------------------------------------------------------------------

std::string StringSchreiben(uint32_t n, const std::string& text) {
    // The text after STX is two characters per byte, in the same encoding as Nibbles.
    return Anfrage(true, 7, 243, Nibbles(n, 4) + "\x02" + text);
}

TEST_F(PcParameterTest, StringVariableWrites) {
    struct Fall {
        const char* name;
        std::string text;
        std::string antwort;
        std::string inhalt;  // the decoded bytes at the start of the variable
    };
    // Each pair of '5' characters encodes 0x55.
    const std::string achtzig(160, '5');  // 80 x 'U'
    // An odd count or more than 80 bytes gets code 606, but the whole bytes before the error are
    // still stored. "q:=?" decodes by low nibbles: 1 and A give 0x1A, D and F give 0xDF.
    const Fall faelle[] = {
        {"three bytes", "414243", WertAntwort(0), "ABC"},
        {"odd count", "41424", CodeAntwort(606), "AB"},
        {"empty", "", WertAntwort(0), ""},
        {"80 bytes", achtzig, WertAntwort(0), std::string(80, 'U')},
        {"81 bytes", achtzig + "41", CodeAntwort(606), std::string(80, 'U')},
        {"nibbles by low bits", "q:=?", WertAntwort(0), "\x1A\xDF"},
    };
    for (const Fall& f : faelle) {
        // The fill with 'x' shows which bytes a write touched: bytes up to 80 must become 0 and
        // byte 81 must stay 'x'.
        std::memset(StringVariablen[4], 'x', STRINGVARIABLE_LAENGE);
        EXPECT_EQ(Senden(StringSchreiben(5, f.text)), f.antwort) << f.name;
        EXPECT_EQ(std::string(StringVariablen[4], f.inhalt.size()), f.inhalt) << f.name;
        for (size_t i = f.inhalt.size(); i <= 80; ++i) ASSERT_EQ(StringVariablen[4][i], 0) << f.name << " byte " << i;
        EXPECT_EQ(StringVariablen[4][81], 'x') << f.name << ": byte 82 is not the text's";
        // The neighbouring variables 4 and 6 must stay zero, so the write stays within its own
        // variable.
        EXPECT_EQ(StringVariablen[3][0], 0) << f.name;
        EXPECT_EQ(StringVariablen[5][0], 0) << f.name;
    }
}

TEST_F(PcParameterTest, StringVariableReadSendsAllEightyBytes) {
    std::memcpy(StringVariablen[63], "Hi\0\xFF", 4);
    const std::string erwartet = "486900??" + std::string(152, '0');
    EXPECT_EQ(Senden(Anfrage(false, 7, 243, Index4(64, 0))), TextAntwort(erwartet));
}

// ---- COM port settings ---------------------------------------------------------------------------------------------

TEST_F(PcParameterTest, ComPortSettingsComeFromTheConfiguration) {
    tComPortEinstellungen& com = Systemkonfiguration.ComPortEinstellungen;
    com.lComTyp[1] = 3;
    com.lComBaudCode[1] = 6;
    com.lComFormatCode[1] = 1;
    com.lComHandshake[1] = 0;
    struct Fall {
        const char* name;
        bool schreiben;
        uint32_t port, einstellung, wert;
        std::string antwort;
    };
    // Port 2 uses entry [1]. Setting 1 is the kind, 2 baud, 3 format, 4 handshake, 5 end
    // character, and 6 reads 0. Baud 0 and 8, format 13 and handshake 2 are refused with 41. Ports
    // 0 and 5 and settings 0 and 7 get 34. A write of the kind is answered but leaves the kind
    // unchanged.
    const Fall faelle[] = {
        {"kind", false, 2, 1, 0, WertAntwort(3)},
        {"baud", false, 2, 2, 0, WertAntwort(6)},
        {"format", false, 2, 3, 0, WertAntwort(1)},
        {"handshake", false, 2, 4, 0, WertAntwort(0)},
        {"end character", false, 2, 5, 0, WertAntwort(0)},
        {"setting 6", false, 2, 6, 0, WertAntwort(0)},
        {"write baud 3", true, 2, 2, 3, WertAntwort(0)},
        {"read baud back", false, 2, 2, 0, WertAntwort(3)},
        {"baud 8", true, 2, 2, 8, CodeAntwort(41)},
        {"baud 0", true, 2, 2, 0, CodeAntwort(41)},
        // A write's reply carries the result field as the last read left it.
        {"format 12", true, 2, 3, 12, WertAntwort(3)},
        {"format 13", true, 2, 3, 13, CodeAntwort(41)},
        {"handshake 2", true, 2, 4, 2, CodeAntwort(41)},
        {"handshake 1", true, 2, 4, 1, WertAntwort(3)},
        {"kind is read-only", true, 2, 1, 9, WertAntwort(3)},
        {"port 0", false, 0, 2, 0, CodeAntwort(34)},
        {"port 5", true, 5, 2, 3, CodeAntwort(34)},
        {"setting 0", false, 1, 0, 0, CodeAntwort(34)},
        {"setting 7", false, 1, 7, 0, CodeAntwort(34)},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(Senden(Anfrage(f.schreiben, 7, 3, Index22(f.port, f.einstellung, f.wert))), f.antwort) << f.name;
    }
    EXPECT_EQ(com.lComTyp[1], 3u);
    EXPECT_EQ(com.lComBaudCode[1], 3u);
    EXPECT_EQ(com.lComFormatCode[1], 12u);
    EXPECT_EQ(com.lComHandshake[1], 1u);
    EXPECT_EQ(com.lComBaudCode[0], 0u);
    // Entry [0] is untouched, and the accepted writes started the deferred save.
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 10);
}

// On an open port (a pseudo-terminal) a written baud or format is applied at
// once, a handshake only when it becomes 1; the class 9 port services reach
// the port's buffer and line.
TEST_F(PcParameterTest, ComSettingsAndServicesOnAnOpenPort) {
    SeriellePtys ptys;
    // Mask 0x2 creates a pseudo-terminal for port 2 only; its handle is looked up by index 1.
    ptys.Anlegen(0x2);  // port 2
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 1);
    const tSeriellHandle h = SeriellerPortHandle(1);
    ASSERT_GE(h, 0);
    struct Fall {
        const char* name;
        uint32_t einstellung, wert;
        uint32_t baud;  // the rate asked of the line afterwards
        uint8_t dtr;
    };
    const Fall faelle[] = {
        {"handshake 0 stored, not applied", 4, 0, 9600, SER_DTR_AUS},
        {"handshake 1 applied", 4, 1, 9600, SER_DTR_HANDSHAKE},
        {"handshake 0 again: the line keeps 1", 4, 0, 9600, SER_DTR_HANDSHAKE},
        {"baud 3 applied", 2, 3, 1200, SER_DTR_AUS},
        {"format 5 applied", 3, 5, 1200, SER_DTR_AUS},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(Senden(Anfrage(true, 7, 3, Index22(2, f.einstellung, f.wert))), WertAntwort(0)) << f.name;
        // What the port last asked of the line shows whether a write was applied at once.
        const tSeriellEinstellung e = ptys.backend.Verlangt(h);
        EXPECT_EQ(e.lBaud, f.baud) << f.name;
        EXPECT_EQ(e.cDtr, f.dtr) << f.name;
    }
    // After the last handshake write the stored value is 0; applying baud and format took that 0
    // along, so DTR returned to off. Format 5 gives even parity.
    EXPECT_EQ(Systemkonfiguration.ComPortEinstellungen.lComHandshake[1], 0u);
    EXPECT_EQ(ptys.backend.Verlangt(h).cParitaet, SER_PARITAET_GERADE);
    // Setting 5: the end character, sign-extended.
    ASSERT_EQ(SerielleEndeKennungSetzen(1, 2, 1, -5), 0);
    // The end character -5 is reported sign-extended as 0xFFFFFFFB, and '\r' as 13.
    EXPECT_EQ(Senden(Anfrage(false, 7, 3, Index22(2, 5, 0))), WertAntwort(0xFFFFFFFBu));
    ASSERT_EQ(SerielleEndeKennungSetzen(1, 2, 1, '\r'), 0);
    EXPECT_EQ(Senden(Anfrage(false, 7, 3, Index22(2, 5, 0))), WertAntwort(13));
    // 27: the decoded text goes to the peer; 26: the buffer as 160 nibbles.
    EXPECT_EQ(Senden(Anfrage(true, 9, 27, Nibbles(2, 4) + "\x02" + "48690=0:")), WertAntwort(0));
    EXPECT_EQ(ptys.Empfangen(1, 4), "Hi\r\n");
    ptys.Senden(1, "OK\r");
    // The read waits until the port reports status 1, so the peer's three bytes are in the buffer.
    ASSERT_TRUE(Abwarten([] { return SerielleEmpfangStatus(1) == 1; }));
    // "4?4;0=" is "OK\r", followed by 77 zero bytes in 154 nibbles, 80 bytes in all.
    EXPECT_EQ(Senden(Anfrage(false, 9, 26, Index4(2, 0))), TextAntwort("4?4;0=" + std::string(154, '0')));
    // 25 clears it; 24 applies the stored settings; ports outside 1..4: 601;
    // a port that is not open: 603 / 602 / 207.
    EXPECT_EQ(Senden(Anfrage(false, 9, 25, Index4(2, 0))), WertAntwort(0));
    // Clearing empties the buffer but leaves the receive status at 1.
    EXPECT_EQ(SerielleEmpfangStatus(1), 1);
    EXPECT_EQ(Senden(Anfrage(false, 9, 26, Index4(2, 0))), TextAntwort(std::string(160, '0')));
    EXPECT_EQ(Senden(Anfrage(false, 9, 24, Index4(2, 0))), WertAntwort(0));
    EXPECT_EQ(Senden(Anfrage(false, 9, 24, Index4(5, 0))), CodeAntwort(601));
    EXPECT_EQ(Senden(Anfrage(false, 9, 25, Index4(0, 0))), CodeAntwort(601));
    // Port 1 has no pseudo-terminal and is not open, so clearing gets 603, applying 602 and
    // sending 207.
    EXPECT_EQ(Senden(Anfrage(false, 9, 25, Index4(1, 0))), CodeAntwort(603));
    EXPECT_EQ(Senden(Anfrage(false, 9, 24, Index4(1, 0))), CodeAntwort(602));
    EXPECT_EQ(Senden(Anfrage(true, 9, 27, Nibbles(1, 4) + "\x02" + "41")), CodeAntwort(207));
    ptys.Abbauen();
}

// ---- over a real connection ----------------------------------------------------------------------------------------

// The same requests through the protocol server on a loopback connection.
class PcParameterUeberSocket : public PcParameterTest {
protected:
    PcServerFaden server;
    uint16_t port = 0;

    void SetUp() override {
        PcParameterTest::SetUp();
        // The reply wait and idle times are set before the protocol is initialised and the server
        // started.
        lPcAntwortWartezeitMs = 20000;
        lPcLeerlaufZeitMs = 10000;
        PcProtokollInitialisieren();
        // Starten is given 5000, and Port() reports the port it actually listens on, which the
        // client then connects to.
        ASSERT_TRUE(server.Starten(5000)) << "the server found no port";
        port = server.Port();
    }
    void TearDown() override {
        server.Stoppen();
        PcParameterTest::TearDown();
    }
};

TEST_F(PcParameterUeberSocket, ParametersRegistersAndHistoryOverTheConnection) {
    using namespace pcclient;
    Client c(port);
    ASSERT_TRUE(c.Verbunden());
    // A general parameter written and read back, a refused value.
    EXPECT_EQ(c.Frage(Anfrage(true, 7, 0, IndexWert(31, 321))).roh, WertAntwort(0));
    EXPECT_EQ(c.Frage(Anfrage(false, 7, 0, IndexWert(31, 0))).roh, WertAntwort(321));
    EXPECT_EQ(c.Frage(Anfrage(true, 7, 0, IndexWert(31, 40000))).roh, CodeAntwort(41));
    // An N-register written with subcommand 241 reads back; index 8193 is refused.
    // The write's reply carries the result field as the read before it left it.
    EXPECT_EQ(c.Frage(Anfrage(true, 7, 241, IndexWert(100, 0xFFFFFFF6u))).roh, WertAntwort(321));
    EXPECT_EQ(c.Frage(Anfrage(false, 7, 241, IndexWert(100, 0))).roh, WertAntwort(0xFFFFFFF6u));
    EXPECT_EQ(c.Frage(Anfrage(false, 7, 241, IndexWert(8193, 0))).roh, CodeAntwort(38));
    // Class 9 subcommand 6 reads the same N-register 100.
    EXPECT_EQ(c.Frage(Anfrage(false, 9, 6, IndexWert(100, 0))).roh, WertAntwort(0xFFFFFFF6u));
    // Axis 17 and class 11 written.
    EXPECT_EQ(c.Frage(Anfrage(false, 8, 0, Nibbles(17, 2) + Nibbles(1, 2) + STX)).roh, CodeAntwort(32));
    EXPECT_EQ(c.Frage(Anfrage(true, 11, 5, Nibbles(0, 2) + Nibbles(31, 2) + STX + Nibbles(1, 8))).roh,
              CodeAntwort(20));
    // The error history: the texts of the entries, newest first.
    FehlerHistorieEintragen(60, 0, 0, 0);
    // The second entry is the newer one, so its text must come before the first entry's in the
    // class 0 subcommand 6 reply.
    FehlerHistorieEintragen(151, 2, 9, 0);
    // A CAN channel read-out of a CAN-ID that is no user channel.
    EXPECT_EQ(c.Frage(Anfrage(false, 9, 60, IndexWert(1, 0))).roh, CodeAntwort(33));
    const Antwort text = c.Frage(Anfrage(false, 0, 6, IndexWert(1, 0)));
    ASSERT_TRUE(text.Ok());
    const size_t neu = text.daten.find(":E151 - A2 Parameter 9 ausserhalb Bereich\r\n");
    const size_t alt = text.daten.find(":E060 - ");
    ASSERT_NE(neu, std::string::npos);
    ASSERT_NE(alt, std::string::npos);
    // The newer entry's offset must be lower than the older's, showing that the history is listed
    // newest first.
    EXPECT_LT(neu, alt);
}

}  // namespace
