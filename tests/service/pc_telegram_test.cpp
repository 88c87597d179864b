// The telegrams of the PC protocol against golden byte sequences: nibble
// coding, check characters, the reply builders, the field copiers and the
// frame checks of the dispatcher.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/operating_mode.h"
#include "service/pc_client.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"

namespace {

using pcclient::Pruefzeichen;

// Copies the reply buffer up to PcAntwortLaenge() into a string, so embedded NULs and the exact
// length both take part in each comparison.
std::string Puffer() { return std::string(PcAntwortPuffer, PcAntwortLaenge()); }

// A golden reply: SOH, status, code characters, STX, data, ETX, check, EOT.
std::string Golden(char status, const std::string& code, const std::string& daten) {
    std::string t = std::string("\x01") + status + code + "\x02" + daten + "\x03";
    // The check characters come from the client's Pruefzeichen over SOH through ETX, and the EOT
    // follows them, so every builder below is held against the client's own computation of the
    // frame.
    return t + Pruefzeichen(t) + "\x04";
}

class PcTelegramm : public ::testing::Test {
protected:
    // Each test starts and ends from a reset protocol state, since the reply buffer, the receive
    // area and their flags are globals that would otherwise carry from one test into the next.
    void SetUp() override {
        PcProtokollInitialisieren();
        Betriebsart = 1;
    }
    void TearDown() override { PcProtokollInitialisieren(); }
};

struct WertFall {
    uint32_t wert;
    const char* zeichen;
};

// Each nibble travels as 0x30 | n, so 10 to 15 come out as ':' to '?'; for example 1000 = 0x3E8
// gives "000003>8", with 0xE as '>'.
TEST_F(PcTelegramm, ValuesTravelAsEightNibbleCharactersHighFirst) {
    const WertFall faelle[] = {
        {1000, "000003>8"},
        {0xFFFFFFFFu, "????????"},
        {10, "0000000:"},
        {0, "00000000"},
        {0x12345678, "12345678"},
        {0x80000000u, "80000000"},
        {0xABCDEF01u, ":;<=>?01"},
    };
    for (const auto& f : faelle) {
        char text[9];
        PcNibble8Schreiben(text, f.wert);
        EXPECT_STREQ(text, f.zeichen) << f.wert;
        EXPECT_EQ(PcNibble8Lesen(f.zeichen), f.wert) << f.zeichen;
        // The value reply carries exactly these characters.
        PcAntwortWert(0, f.wert);
        EXPECT_EQ(Puffer(), Golden('0', "000", f.zeichen)) << f.wert;
    }
    char vier[5];
    PcNibble4Schreiben(vier, 0xBEEF);
    EXPECT_STREQ(vier, ";>>?");
    // With the terminator overwritten, STREQ passes only if PcNibble4Schreiben writes its own NUL
    // after the four characters.
    vier[4] = 'x';
    PcNibble4Schreiben(vier, 7);
    EXPECT_STREQ(vier, "0007");
}

// For example "\x7F\x30\x3A\x3F" keeps 0xF, 0x0, 0xA, 0xF, giving 0xF0AF, while the two-character
// reader sees only 0xF0.
TEST_F(PcTelegramm, DecodersKeepOnlyTheLowNibbleOfEachCharacter) {
    struct {
        const char* text;
        uint32_t zwei, vier;
    } const faelle[] = {
        {"I9", 0x99, 0},        // 'I' is 0x49: low nibble 9
        {"0?", 0x0F, 0},
        {"a1b2", 0x11, 0x1122},  // 'a' 0x61, 'b' 0x62
        {"\x7F\x30\x3A\x3F", 0xF0, 0xF0AF},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(PcNibble2Lesen(f.text), f.zwei) << f.text;
        // Only the four-character texts go to PcNibble4Lesen, so no decoder reads past a text's
        // end.
        if (std::strlen(f.text) == 4) {
            EXPECT_EQ(PcNibble4Lesen(f.text), f.vier) << f.text;
        }
    }
    EXPECT_EQ(PcNibble8Lesen("????????"), 0xFFFFFFFFu);
}

// 601 = 0x259 gives "259", 30 = 0x1E gives "01>", 41 = 0x29 gives "029", and 0x1234 loses its top
// nibble to give "234"; the status character also keeps only its low nibble, so 0x18 travels as
// '8'.
TEST_F(PcTelegramm, CodesGoOutAsTheirLowTwelveBits) {
    struct {
        uint32_t status, code;
        const char* zeichen;
        char statusZeichen;
    } const faelle[] = {
        {0, 20, "014", '0'}, {0, 601, "259", '0'}, {0, 30, "01>", '0'},
        {8, 20, "014", '8'}, {0, 0x1234, "234", '0'}, {0x18, 17, "011", '8'},
    };
    for (const auto& f : faelle) {
        PcAntwortCode(f.status, f.code);
        EXPECT_EQ(Puffer(), Golden(f.statusZeichen, f.zeichen, "")) << f.code;
        // PcAntwortFehler must give byte for byte the telegram of PcAntwortCode.
        PcAntwortFehler(f.status, f.code);
        EXPECT_EQ(Puffer(), Golden(f.statusZeichen, f.zeichen, "")) << f.code;
    }
    PcAntwortCodeWert(0, 41, 1000);
    EXPECT_EQ(Puffer(), Golden('0', "029", "000003>8"));
}

TEST_F(PcTelegramm, AcknowledgeIsTenBytesWithCheckCharactersZeroZero) {
    const std::string quittung("\x01" "0000\x02\x03" "00\x04", 10);
    PcEmpfangsZustand.bPcAntwortFertig = 0;
    // The acknowledge carries the literal check characters "00" instead of a computed XOR; the
    // call returns the buffer and marks the reply as ready.
    ASSERT_EQ(PcAntwortQuittung(0), PcAntwortPuffer);
    EXPECT_EQ(Puffer(), quittung);
    EXPECT_EQ(PcAntwortLaenge(), 10u);
    EXPECT_EQ(PcAntwortPuffer[10], 0);  // the NUL ends it in the buffer
    EXPECT_EQ(PcEmpfangsZustand.bPcAntwortFertig.load(), 1);
    PcAntwortStatus(0);
    EXPECT_EQ(Puffer(), quittung);
}

TEST_F(PcTelegramm, EveryBuilderLeavesAClearedReceiveArea) {
    // The receive area is filled with 'x' and lFrei is set to a wrong value first, so the
    // expectations below pass only if the builder resets the area and its pointers itself.
    std::memset(acPcEmpfang, 'x', PC_EMPFANG_MAX);
    PcEmpfangsZustand.lFrei = 3;
    PcAntwortWert(0, 5);
    for (size_t i = 0; i < PC_EMPFANG_GROESSE; ++i) ASSERT_EQ(acPcEmpfang[i], 0) << i;
    EXPECT_EQ(PcEmpfangsZustand.pAnfang, acPcEmpfang);
    EXPECT_EQ(PcEmpfangsZustand.pEnde, acPcEmpfang);
    EXPECT_EQ(PcEmpfangsZustand.pLetztes, acPcEmpfang + 511);
    EXPECT_EQ(PcEmpfangsZustand.lFrei, 507u);
}

TEST_F(PcTelegramm, StreamedReplyChecksTheRunningXor) {
    PcAntwortBeginn();
    PcAntwortText("abc");
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
    // The XOR runs over every byte from SOH through ETX: SOH ^ '0' ^ '0' ^ '0' ^ '0' ^ STX is
    // 0x03, and the closing 0x03 is the ETX.
    const uint8_t x = 0x03 ^ 'a' ^ 'b' ^ 'c' ^ 0x03;
    std::string erwartet("\x01" "0000\x02" "abc\x03", 10);
    erwartet += static_cast<char>(0x30 | (x >> 4));
    erwartet += static_cast<char>(0x30 | (x & 15));
    erwartet += '\x04';
    EXPECT_EQ(Puffer(), erwartet);
    EXPECT_EQ(PcEmpfangsZustand.bPcAntwortFertig.load(), 1);

    // Built in place, the same text gives the same telegram.
    std::memset(PcAntwortPuffer, 0x55, 64);
    std::memcpy(PcAntwortPuffer, "\x01" "0000\x02" "abc\x03", 10);
    PcAntwortBccAbschluss(PcAntwortPuffer);
    EXPECT_EQ(Puffer(), erwartet);
}

TEST_F(PcTelegramm, AStreamedReplyThatDoesNotFitIsRefusedNotCut) {
    // The longest stored program text fits whole.
    std::string text(499998, 'A');
    PcAntwortBeginn();
    PcAntwortText(text.c_str());
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
    // The ten framing bytes are SOH, four status and code characters, STX, ETX, two check
    // characters and EOT, so the text starts at offset 6.
    ASSERT_EQ(PcAntwortLaenge(), 499998u + 10u);
    EXPECT_EQ(Puffer().substr(6, 5), "AAAAA");
    EXPECT_EQ(PcAntwortPuffer[6 + 499998], PC_ETX);

    // A text beyond the buffer becomes code 88, never a shortened text.
    std::string zuviel(PC_ANTWORT_GROESSE, 'B');
    PcAntwortBeginn();
    PcAntwortText(zuviel.c_str());
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
    EXPECT_EQ(Puffer(), Golden('0', "058", ""));

    // In place, a buffer without an ETX within its size is not sent as text.
    std::memset(PcAntwortPuffer, 'C', PC_ANTWORT_GROESSE);
    PcAntwortPuffer[0] = PC_SOH;
    PcAntwortBccAbschluss(PcAntwortPuffer);
    EXPECT_EQ(Puffer(), Golden('0', "058", ""));
}

// The copier returns where it stopped in the source: a name stops after 20 characters or at '.',
// ETX or NUL, an extension after 3 characters or at the same marks, and a field of 5 copies '.'
// and stops only at ETX, NUL or its length.
TEST_F(PcTelegramm, FieldCopiersStopWhereTheFormatSays) {
    struct {
        const char* quelle;
        int art;  // 0 name, 1 extension, 2 field of 5
        const char* kopie;
        size_t stopp;
    } const faelle[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXY.ZNC\x03", 0, "ABCDEFGHIJKLMNOPQRST", 20},  // 25 characters: stops at the 21st
        {"PROG.ZNC\x03", 0, "PROG", 4},
        {"PROG\x03", 0, "PROG", 4},
        {"PROG", 0, "PROG", 4},  // the end of the received text stops it too
        {"ZNCX.\x03", 1, "ZNC", 3},
        {"ZN\x03", 1, "ZN", 2},
        {"Z.C", 1, "Z", 1},
        {"ab.cdefg", 2, "ab.cd", 5},
        {"a\x03" "bc", 2, "a", 1},
    };
    for (const auto& f : faelle) {
        char ziel[32];
        // The 'z' filler makes STREQ fail if a copier leaves its copy unterminated.
        std::memset(ziel, 'z', sizeof ziel);
        const char* stopp = f.art == 0   ? PcNameKopieren(ziel, f.quelle)
                            : f.art == 1 ? PcExtensionKopieren(ziel, f.quelle)
                                         : PcFeldKopieren(ziel, f.quelle, 5);
        EXPECT_STREQ(ziel, f.kopie) << f.quelle;
        EXPECT_EQ(static_cast<size_t>(stopp - f.quelle), f.stopp) << f.quelle;
    }
}

TEST_F(PcTelegramm, OnlyTheEightTypeNamesAreProgramTypes) {
    for (const char* typ : {"ZNC", "ZTX", "ZAB", "ZNX", "ZAD", "ZDR", "ZXM", "DEL"}) EXPECT_EQ(PcDateiTypPruefen(typ), 1) << typ;
    // Only exact three-character upper-case matches count, so lower case, a prefix, a longer name
    // and the empty text are all refused.
    for (const char* typ : {"znc", "ZN", "ZNCX", "", "TXT", "ZNc"}) EXPECT_EQ(PcDateiTypPruefen(typ), 0) << typ;
}

// Each pair of characters gives one byte, "4142" giving "AB"; an odd count or more than 80 decoded
// characters is answered with 606 and leaves the target empty.
TEST_F(PcTelegramm, NibblePairTextsDecodeOrAreRefused) {
    char ziel[PC_NIBBLE_TEXT_MAX + 1];
    EXPECT_EQ(PcNibbleTextLesen(ziel, "4142\x03"), 0u);
    EXPECT_STREQ(ziel, "AB");
    EXPECT_EQ(PcNibbleTextLesen(ziel, "414\x03"), 606u);
    EXPECT_STREQ(ziel, "");
    const std::string achtzig(160, '4');
    EXPECT_EQ(PcNibbleTextLesen(ziel, achtzig.c_str()), 0u);
    EXPECT_EQ(std::strlen(ziel), 80u);
    const std::string zuviel(162, '4');
    EXPECT_EQ(PcNibbleTextLesen(ziel, zuviel.c_str()), 606u);
}

// The dispatcher's frame checks, on requests put into the receive area.
std::string Auswerten(const std::string& anfrage) {
    // The request ends at its first NUL, because pEnde is set from strnlen over at most
    // PC_EMPFANG_MAX bytes.
    PcEmpfangZuruecksetzen();
    std::memcpy(acPcEmpfang, anfrage.data(), std::min(anfrage.size(), PC_EMPFANG_MAX));
    PcEmpfangsZustand.pEnde = acPcEmpfang + strnlen(acPcEmpfang, PC_EMPFANG_MAX);
    PcEmpfangsZustand.bPcAntwortFertig = 0;
    PcBefehlAuswerten();
    return Puffer();
}

TEST_F(PcTelegramm, FrameChecksAnswerTheirCodes) {
    using pcclient::Anfrage;
    // The codes expected below are 18 ("012") without SOH, 17 ("011") without an ETX inside the
    // text, and 19 ("013") for an unknown class; class 15 answers code 0 with the value 1.
    struct {
        const char* name;
        std::string anfrage;
        std::string antwort;
    } const faelle[] = {
        {"no SOH", std::string("\x02" "0:00\x03" "00\x04"), Golden('0', "012", "")},
        {"no ETX", std::string("\x01" "1?00\x02\x04"), Golden('0', "011", "")},
        {"ETX beyond the text", std::string("\x01" "1?00"), Golden('0', "011", "")},
        {"unknown class 2", Anfrage(false, 2, 0, ""), Golden('0', "013", "")},
        {"unknown class 14", Anfrage(false, 14, 0, ""), Golden('0', "013", "")},
        {"class 15, state", Anfrage(false, 15, 0, ""), Golden('0', "000", "00000001")},
        // Wrong check characters are not looked at.
        {"wrong check", std::string("\x01" "1?00\x03" "::\x04"), Golden('0', "000", "00000001")},
        // 'O' (0x4F) selects class 15 like '?'.
        {"class by low nibble", std::string("\x01" "1O00\x03" "zz\x04"), Golden('0', "000", "00000001")},
    };
    for (const auto& f : faelle) {
        // The download flag is set before every case, and every case, refusals included, must set
        // bErledigtKopie.
        bPcDownloadAktiv = 1;
        EXPECT_EQ(Auswerten(f.anfrage), f.antwort) << f.name;
        EXPECT_EQ(PcEmpfangsZustand.bErledigtKopie.load(), 1) << f.name;
    }
    // The refusals 17, 18 and 19 leave download mode.
    for (const std::string& a : {std::string("\x02\x03"), std::string("\x01" "1"), Anfrage(false, 3, 0, "")}) {
        bPcDownloadAktiv = 1;
        Auswerten(a);
        EXPECT_EQ(bPcDownloadAktiv.load(), 0);
    }
}

}  // namespace
