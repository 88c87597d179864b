// Units 170 and 171, the history pages of the system console: the paging
// registers, the entry lines of the error history (with the drive families'
// fault texts) and of the message history, and hostile reads.
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/texts.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

// ZEIT is the local time every entry is stamped with while the fixture runs. ZEIT_TEXT is how that
// time starts each line, without milliseconds and with two blanks after it, so the tests find the
// error part at offset ZEIT_TEXT.size().
constexpr SYSTEMTIME ZEIT{2024, 3, 2, 5, 14, 7, 9, 250};
const std::string ZEIT_TEXT = "2024.03.05-14:07:09  ";

class HistorienEinheit : public ModbusEinheiten {
protected:
    // Pins the clock and saves AllgParameter[0] before setting it to 1, the language of the German
    // texts in the cases below. It also empties both rings and their write indices, so every test
    // starts with no entries.
    void SetUp() override {
        ModbusEinheiten::SetUp();
        LokaleZeitFestlegen(&ZEIT);
        sprache = AllgParameter[0];
        AllgParameter[0] = 1;
        std::memset(FehlerHistorie, 0, sizeof(FehlerHistorieEintrag) * HISTORIE_LAENGE);
        std::memset(MeldungsHistorie, 0, sizeof(MeldungsHistorieEintrag) * HISTORIE_LAENGE);
        *pFehlerHistorieIndex = 0;
        *pMeldungsHistorieIndex = 0;
    }
    void TearDown() override {
        AllgParameter[0] = sprache;
        LokaleZeitFestlegen(nullptr);
        ModbusEinheiten::TearDown();
    }

    // Page commands and reads on one system-console connection.
    struct Sitzung {
        Client c{FreierKonsolenPort(), LOOPBACK};
        void Setze(uint8_t unit, uint16_t reg, uint16_t v) {
            const Bytes a = Anfrage(unit, 6, reg, v);
            EXPECT_TRUE(SchreibAntwort(c.Frage(a), a)) << reg;
        }
        Bytes Lies(uint8_t unit, uint16_t reg, uint16_t anzahl) { return LeseDaten(c.Frage(Anfrage(unit, 3, reg, anzahl))); }
        std::string Text(uint8_t unit, uint16_t reg, uint16_t anzahl) {
            const Bytes d = Lies(unit, reg, anzahl);
            return std::string(d.begin(), d.end());
        }
        // Decodes one register with the high byte first. A reply without exactly two data bytes
        // gives 0xDEAD, which none of the expected values here equals.
        uint16_t Wort(uint8_t unit, uint16_t reg) {
            const Bytes d = Lies(unit, reg, 1);
            return d.size() == 2 ? static_cast<uint16_t>(d[0] << 8 | d[1]) : 0xDEAD;
        }
    };
    // Pads s with blanks up to width w, or cuts it at w: Gefuellt("----", 20) is four dashes and
    // 16 blanks, the empty row read with 10 registers.
    static std::string Gefuellt(const std::string& s, size_t w) {
        std::string t = s + "       ";
        t.resize(w, ' ');
        return t;
    }
    int32_t sprache = 0;
};

// Register 101 is the first row F, and row z's line starts at register z*1000+100. Forty registers
// give 80 characters. A new error moves the earlier line from row 1 to row 2 on the same
// connection, so the newest entry comes first.
TEST_F(HistorienEinheit, RowsShowTheNewestEntriesAndFollowANewError) {
    FehlerHistorieEintragen(101, 0, 0, 0);
    {
        Sitzung s;
        s.Setze(170, 101, 1);
        const std::string zeile = s.Text(170, 1100, 40);
        EXPECT_EQ(zeile.substr(0, ZEIT_TEXT.size() + 9), ZEIT_TEXT + ": E101 - ");
        FehlerHistorieEintragen(102, 0, 0, 0);
        EXPECT_EQ(s.Text(170, 1100, 40).substr(ZEIT_TEXT.size(), 9), ": E102 - ");
        EXPECT_EQ(s.Text(170, 2100, 40), zeile);
        // Row 2 and the rest show empty slots.
        EXPECT_EQ(s.Text(170, 3100, 10), Gefuellt("----", 20));
    }
}

// With F = 0 and no entries, every one of rows 1 to 10 on both units reads four dashes and blanks,
// 80 characters for 40 registers.
TEST_F(HistorienEinheit, AnEmptyHistoryReadsDashesAndBlanksInEveryRow) {
    Sitzung s;
    s.Setze(170, 101, 0);
    for (uint16_t unit : {170, 171}) {
        for (int zeile = 0; zeile < 10; ++zeile) {
            EXPECT_EQ(s.Text(static_cast<uint8_t>(unit), static_cast<uint16_t>((zeile + 1) * 1000 + 100), 40),
                      Gefuellt("----", 80))
                << unit << " " << zeile;
        }
    }
}

TEST_F(HistorienEinheit, EntryZeroIsTheSlotTheNextEntryTakes) {
    // A full ring: entry 0 (= 50) is the oldest, number 1 the newest.
    for (int i = 1; i <= 50; ++i) FehlerHistorieEintragen(100 + i, 0, 0, 0);
    Sitzung s;
    s.Setze(170, 101, 0);
    // Row 1's number register reads 0. With 50 entries in a full ring, slot 0 holds E101, the
    // oldest, and number 1 in row 2 is E150, the newest.
    EXPECT_EQ(s.Wort(170, 1000), 0);
    EXPECT_EQ(s.Text(170, 1100, 20).substr(ZEIT_TEXT.size(), 9), ": E101 - ");
    EXPECT_EQ(s.Text(170, 2100, 20).substr(ZEIT_TEXT.size(), 9), ": E150 - ");
    // Register 106 moves F back by its value but not below 1, so from 0 it lands on 1. The command
    // register then reads back the value written to it.
    s.Setze(170, 106, 1);
    EXPECT_EQ(s.Wort(170, 101), 1);
    EXPECT_EQ(s.Wort(170, 106), 1);
}

// Error lines behind the time: the number and the text with its values, the
// drive families' fault lines.
TEST_F(HistorienEinheit, ErrorLinesWithTheDriveFamiliesFaultTexts) {
    char plain332[256];
    HoleFehlerFormat(plain332, 332);
    struct Fall {
        int32_t nummer, a1, a2, a3, sprache;
        std::string text;
    };
    // The 326 case prints its second value in hex, so 0x21 shows as 21hex. The 332 cases choose
    // their text by the first value and the language. A first value of 0 gives the text exactly as
    // HoleFehlerFormat returns it.
    const Fall faelle[] = {
        {326, 3, 0x21, 0, 1, "E326 - A3 : 21hex - X3 Hall Sig Missing"},
        {332, 2, 7, 0, 1, "E332 - A2 : 7 - kein Fehlertext definiert"},
        {332, 2, 7, 0, 2, "E332 - A2 : 7 - no error inforsmtion defiened"},
        {332, 1, -4000, 0, 1, "E332 - A1 : -4000 - Schleppfehler"},
        {332, 1, -4000, 0, 2, "E332 - A1 : -4000 - Following difference Error"},
        {332, 0, 7, 0, 1, std::string("E332 - ") + plain332},
    };
    for (const Fall& f : faelle) {
        // Each case starts from an empty ring, so its error is the only entry and lands in row 1.
        std::memset(FehlerHistorie, 0, sizeof(FehlerHistorieEintrag) * HISTORIE_LAENGE);
        *pFehlerHistorieIndex = 0;
        AllgParameter[0] = f.sprache;
        FehlerHistorieEintragen(f.nummer, f.a1, f.a2, f.a3);
        Sitzung s;
        s.Setze(170, 101, 1);
        const std::string zeile = s.Text(170, 1100, 125);
        ASSERT_EQ(zeile.size(), 250u);
        EXPECT_EQ(zeile, Gefuellt(ZEIT_TEXT + ": " + f.text, 250)) << f.nummer << " " << f.a1;
    }
}

TEST_F(HistorienEinheit, ATextWithATextConversionIsFormattedSafely) {
    // Error texts are used as formats with three integers: a text that asks
    // for a string prints the number instead of reading memory.
    FehlerHistorieEintragen(152, 7, 0, 0);
    FehlerHistorieEintragen(323, 4, 5, 6);
    char format[256];
    HoleFehlerFormat(format, 323);
    char erwartet[300];
    // The expected line is built with TextFormatieren from the same format and values, so the
    // check does not rest on the wording of text 323.
    TextFormatieren(erwartet, sizeof erwartet, format, {4, 5, 6});
    Sitzung s;
    s.Setze(170, 101, 1);
    EXPECT_EQ(s.Text(170, 1100, 125), Gefuellt(ZEIT_TEXT + ": E323 - " + erwartet, 250));
    EXPECT_EQ(s.Text(170, 2100, 125), Gefuellt(ZEIT_TEXT + ": E152 - Ascii-Prog.: 7", 250));
}

// For c registers the reply is exactly 2*c characters, and they are the first 2*c of the full
// 250-character line read with 125 registers.
TEST_F(HistorienEinheit, ALineReadAnswersExactly2cCharacters) {
    FehlerHistorieEintragen(326, 3, 0x21, 0);
    Sitzung s;
    s.Setze(170, 101, 1);
    const std::string lang = s.Text(170, 1100, 125);
    for (uint16_t c : {1, 10, 40, 125}) {
        const std::string t = s.Text(170, 1100, c);
        EXPECT_EQ(t.size(), 2u * c);
        EXPECT_EQ(t, lang.substr(0, 2u * c));
    }
}

TEST_F(HistorienEinheit, AMessageOfADeletedProgramReadsTheNotFoundLine) {
    // The line is built at each read, so switching AllgParameter[0] to 2 turns the same entry into
    // its English text.
    TrageMeldungEin(5, "WEG");
    Sitzung s;
    s.Setze(171, 101, 1);
    EXPECT_EQ(s.Text(171, 1100, 40), Gefuellt(ZEIT_TEXT + "WEG.ZXM : 5 - kein Text definiert", 80));
    AllgParameter[0] = 2;
    EXPECT_EQ(s.Text(171, 1100, 40), Gefuellt(ZEIT_TEXT + "WEG.ZXM : 5 - no text defined", 80));
}

// Register 100 is R and 101 is F. Register 102 is the largest F. Registers 103 to 106 jump, go to
// the end, page forward and page back, and each of them reads back the value last written to it.
TEST_F(HistorienEinheit, PagingRegistersAndScrollCommands) {
    Sitzung s;
    s.Setze(171, 100, 0);
    s.Setze(171, 101, 1);
    // Reading rows 0..7 raises R to 8 and the largest first row to 51 - 8.
    for (uint16_t z = 1; z <= 8; ++z) EXPECT_EQ(s.Wort(171, static_cast<uint16_t>(z * 1000)), z);
    EXPECT_EQ(s.Wort(171, 100), 8);
    EXPECT_EQ(s.Wort(171, 102), 43);
    // Starting from F = 1, forward 1000 stops at 43 and back 5 gives 38. The jump to 7 gives 7,
    // and the end command gives 43 again.
    s.Setze(171, 105, 1000);
    EXPECT_EQ(s.Wort(171, 101), 43);
    s.Setze(171, 106, 5);
    EXPECT_EQ(s.Wort(171, 101), 38);
    s.Setze(171, 103, 7);
    EXPECT_EQ(s.Wort(171, 101), 7);
    s.Setze(171, 104, 9);
    EXPECT_EQ(s.Wort(171, 101), 43);
    const Bytes d = s.Lies(171, 100, 7);
    EXPECT_EQ(Hex(d), "00 08 00 2B 00 2B 00 07 00 09 03 E8 00 05");
    // FC16 and other function codes change nothing and answer their forms.
    const Bytes w = Fc16(171, 101, {3});
    EXPECT_TRUE(SchreibAntwort(s.c.Frage(w), w));
    EXPECT_EQ(s.Wort(171, 101), 43);
    EXPECT_TRUE(LeereAntwort(s.c.Frage(Anfrage(171, 5, 0, 0)), 5));
}

// F is jumped to values at and past the end of the ring, and every row must still answer 250
// characters.
TEST_F(HistorienEinheit, HostileReadsStayInsideTheRingAndTheReply) {
    FehlerHistorieEintragen(101, 0, 0, 0);
    Sitzung s;
    for (uint16_t f : {45, 50, 51, 1000, 0xFFFF}) {
        s.Setze(170, 103, f);
        for (uint16_t z = 1; z <= 10; ++z) {
            const std::string t = s.Text(170, static_cast<uint16_t>(z * 1000 + 100), 125);
            EXPECT_EQ(t.size(), 250u);
            // A row's number is F + z - 1 in 16 bits. F = 45 gives 51 at row 7, which is past 50,
            // so that row shows dashes. F = 0xFFFF wraps to 0 at row 2, which is a real slot and
            // is not checked.
            const int32_t n = static_cast<uint16_t>(f + z - 1);
            if (n > 50) {
                EXPECT_EQ(t, Gefuellt("----", 250)) << f << " " << z;
            }
        }
    }
    // Counts up to 32,767 read at most 125 registers; 0 or below read none.
    s.Setze(170, 101, 1);
    for (uint16_t c : {126, 254, 255, 1000, 32767}) {
        EXPECT_EQ(s.Text(170, 1100, c).size(), 250u) << c;
        EXPECT_EQ(s.Lies(170, 0, c).size(), 250u) << c;
    }
    // 0x8000 is the first count past 32,767.
    EXPECT_TRUE(s.Lies(170, 0, 0x8000).empty());
    EXPECT_TRUE(s.Lies(170, 0, 0).empty());
    // A read that runs into a line register does not answer the line.
    EXPECT_EQ(Hex(s.Lies(170, 1099, 2)), "00 00 00 00");
}

}  // namespace
