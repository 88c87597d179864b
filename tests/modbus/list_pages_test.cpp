// Units 140 to 148, the list pages of the system console: the item counts and
// the selected item, the row numbers and paging commands, the values, symbols
// and comments of the rows, the writes of outputs, markers, N-, R-registers
// and STRINGs, and hostile counts, rows and selections.
#include <bit>

#include "core/battery_area.h"
#include "core/process_image.h"
#include "core/symbols.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

class ListenSeite : public ModbusEinheiten {
protected:
    // Markers are zeroed before and after each test because the write tests set some, and the last
    // test expects all 8192 to be clear.
    void SetUp() override {
        ModbusEinheiten::SetUp();
        std::memset(Merker, 0, sizeof(uint16_t) * ANZAHL_MERKER_WORTE);
    }
    void TearDown() override {
        std::memset(Merker, 0, sizeof(uint16_t) * ANZAHL_MERKER_WORTE);
        ModbusEinheiten::TearDown();
    }

    // Page commands and reads on one system-console connection.
    struct Sitzung {
        Client c{FreierKonsolenPort(), LOOPBACK};
        void Setze(uint8_t unit, uint16_t reg, uint16_t v) {
            const Bytes a = Anfrage(unit, 6, reg, v);
            EXPECT_TRUE(SchreibAntwort(c.Frage(a), a)) << int(unit) << " " << reg;
        }
        void Schreibe(const Bytes& a) { EXPECT_TRUE(SchreibAntwort(c.Frage(a), a)) << Hex(a); }
        // fc lets a test read with FC4 as well as FC3.
        Bytes Lies(uint8_t unit, uint16_t reg, uint16_t anzahl, uint8_t fc = 3) {
            return LeseDaten(c.Frage(Anfrage(unit, fc, reg, anzahl)));
        }
        uint16_t Wort(uint8_t unit, uint16_t reg) {
            const Bytes d = Lies(unit, reg, 1);
            return d.size() == 2 ? static_cast<uint16_t>(d[0] << 8 | d[1]) : 0xDEAD;
        }
        // Rows shown R and first row F.
        void Seite(uint8_t unit, uint16_t zeilen, uint16_t erste) {
            Setze(unit, 100, zeilen);
            Setze(unit, 101, erste);
        }
    };
};

// Registers 0 to 2 of unit 140 hold three things: the item count 0x2000 = 8192, the selection (1
// after start), and the value of the selected item. That item is input 0, whose value follows the
// input as it changes.
TEST_F(ListenSeite, AfterStartUnit140ReadsItsItemsSelectionOneAndInput1) {
    EingangSetzen(0, 1);
    Sitzung s;
    EXPECT_EQ(Hex(s.Lies(140, 0, 3)), "20 00 00 01 00 01");
    EXPECT_EQ(Hex(s.Lies(140, 0, 3, 4)), "20 00 00 01 00 01");
    EingangSetzen(0, 0);
    EXPECT_EQ(Hex(s.Lies(140, 2, 1)), "00 00");
}

// Input 8191 is item 8192, the last one. Reading row-number registers 1000 to 8000 raises R to 8,
// so the largest F is 8192 - 8 + 1 = 8185, and the end command 104 lands there. Row 8 then reads
// number 8192 and value 1.
TEST_F(ListenSeite, ReadingRowNumbersRaisesTheRowsAndTheEndShowsTheLastItem) {
    EingangSetzen(8191, 1);
    Sitzung s;
    s.Seite(140, 0, 1);
    EXPECT_EQ(s.Wort(140, 1000), 1);
    for (uint16_t z = 1; z <= 8; ++z) EXPECT_EQ(s.Wort(140, static_cast<uint16_t>(z * 1000)), z);
    EXPECT_EQ(s.Wort(140, 100), 8);
    EXPECT_EQ(s.Wort(140, 102), 8185);
    s.Setze(140, 104, 77);
    EXPECT_EQ(s.Wort(140, 101), 8185);
    EXPECT_EQ(s.Wort(140, 104), 77);
    EXPECT_EQ(s.Wort(140, 8000), 8192);
    EXPECT_EQ(Hex(s.Lies(140, 8000, 2)), "20 00 00 01");
    // A lower count written to register 100 shrinks R; reading does not.
    s.Setze(140, 100, 3);
    // With F still 8185 and R = 3, row 2 is number 8186.
    EXPECT_EQ(s.Wort(140, 2000), 8186);
    EXPECT_EQ(s.Wort(140, 100), 3);
    EingangSetzen(8191, 0);
}

// Each case sets R = 8 and F = 600, sends one command and checks the new F. Forward 100 stops at
// 667 on unit 146 and at 643 on 147 and 148, but reaches 700 on 140. Back 601 stops at 1, and the
// jump on 142 keeps 9999.
TEST_F(ListenSeite, ScrollCommandsStopAtTheUnitsLastPage) {
    struct Fall {
        uint8_t unit;
        uint16_t befehl, v, erwartet;
    };
    const Fall faelle[] = {
        {146, 105, 100, 667}, {147, 105, 100, 643}, {148, 105, 100, 643}, {140, 105, 100, 700},
        {146, 106, 601, 1},   {147, 106, 599, 1},   {141, 106, 10, 590},  {142, 103, 9999, 9999},
        {146, 104, 0, 667},   {143, 104, 0, 8185},
    };
    Sitzung s;
    for (const Fall& f : faelle) {
        s.Seite(f.unit, 8, 600);
        s.Setze(f.unit, f.befehl, f.v);
        EXPECT_EQ(s.Wort(f.unit, 101), f.erwartet) << int(f.unit) << " " << f.befehl;
        EXPECT_EQ(s.Wort(f.unit, f.befehl), f.v);
    }
}

// Unit 143 shows N-registers, two registers each with the low word first, so 65538 = 0x00010002
// reads 00 02 00 01. Selection 2 is read at registers 2 and 3, and row 1 with F = 1 at registers
// 1001 and 1002.
TEST_F(ListenSeite, RegisterValuesReadAsLowAndHighWord) {
    Sitzung s;
    s.Seite(143, 10, 1);
    s.Setze(143, 1, 2);
    for (const auto& [wert, hex] : {std::pair<int32_t, const char*>{-1, "FF FF FF FF"}, {65538, "00 02 00 01"}}) {
        NRegister[0] = wert;
        NRegister[1] = wert;
        EXPECT_EQ(Hex(s.Lies(143, 1001, 2)), hex);
        EXPECT_EQ(Hex(s.Lies(143, 2, 2)), hex);
    }
    EXPECT_EQ(Hex(s.Lies(143, 1001, 1)), "00 02");
    EXPECT_EQ(Hex(s.Lies(143, 1002, 1)), "00 01");
    EXPECT_EQ(Hex(s.Lies(143, 3, 1)), "00 01");
    RRegister[4] = 1.5f;
    // With F = 3, row 3 is item 5, RRegister[4], in the same low-then-high order.
    s.Seite(144, 10, 3);
    const Bytes d = s.Lies(144, 3001, 2);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(Gleitkomma(d, 0), 1.5f);
}

TEST_F(ListenSeite, Fc16WritesNAndRRegistersOfARowOrTheSelection) {
    Sitzung s;
    s.Seite(143, 10, 10);
    // Row 2 with F = 10 is item 11, NRegister[10]. Selection 7 writes NRegister[6], where 0xFFFE,
    // 0xFFFF makes -2.
    s.Schreibe(Fc16(143, 2001, {0x0005, 0x0000}));
    EXPECT_EQ(NRegister[10], 5);
    s.Setze(143, 1, 7);
    s.Schreibe(Fc16(143, 2, {0xFFFE, 0xFFFF}));
    EXPECT_EQ(NRegister[6], -2);
    s.Setze(144, 1, 9);
    s.Schreibe(Fc16(144, 2, {Tief(2.25f), Hoch(2.25f)}));
    EXPECT_EQ(RRegister[8], 2.25f);
    // Units without register writes answer the write reply and change nothing.
    s.Setze(147, 1, 1);
    s.Schreibe(Fc16(141, 2, {1, 1}));
    s.Schreibe(Fc16(147, 2, {1, 1}));
    EXPECT_EQ(AusgangLesen(0), 0);
}

TEST_F(ListenSeite, Fc6SetsOrClearsOutputsAndMarkersByTheLowByte) {
    Sitzung s;
    // On unit 141, selection 5 is output 4, and only the low byte counts: 0x0001 sets it and
    // 0x0100 clears it. On unit 142, row 3 with F = 20 is item 22, marker 21.
    s.Setze(141, 1, 5);
    s.Setze(141, 2, 0x0001);
    EXPECT_EQ(AusgangLesen(4), 1);
    s.Setze(141, 2, 0x0100);
    EXPECT_EQ(AusgangLesen(4), 0);
    s.Seite(142, 10, 20);
    s.Setze(142, 3001, 0x00FF);
    EXPECT_EQ(MerkerLesen(21), 1);
    EXPECT_EQ(Hex(s.Lies(142, 3001, 1)), "00 01");
    // Inputs are not written.
    s.Setze(140, 2, 1);
    s.Seite(140, 10, 1);
    s.Setze(140, 1001, 1);
    EXPECT_EQ(EingangLesen(0), 0);
    EXPECT_EQ(EingangLesen(1), 0);
}

TEST_F(ListenSeite, CommentsAndSymbolsAreTheRecordsBytes) {
    // The record is saved and refilled with 'x', so the bytes after each string's NUL are known.
    // Row 3 with F = 3 is Eingaenge[4].
    tSymbolSatz alt = Symboltabelle.Eingaenge[4];
    std::memset(&Symboltabelle.Eingaenge[4], 'x', sizeof(tSymbolSatz));
    std::strcpy(Symboltabelle.Eingaenge[4].acSymbol, "TASTER");
    std::strcpy(Symboltabelle.Eingaenge[4].acKommentar, "Taster links");
    Sitzung s;
    s.Seite(140, 10, 3);
    const auto* satz = reinterpret_cast<const uint8_t*>(&Symboltabelle.Eingaenge[4]);
    // A row's 100 registers answer the record's bytes from offset 32, and its 200 registers from
    // offset 0, two bytes per register.
    EXPECT_EQ(s.Lies(140, 3100, 10), Bytes(satz + 32, satz + 52));
    EXPECT_EQ(s.Lies(140, 3100, 50), Bytes(satz + 32, satz + 112));
    EXPECT_EQ(s.Lies(140, 3200, 40), Bytes(satz, satz + 80));
    EXPECT_EQ(s.Lies(140, 3200, 3), Bytes(satz, satz + 6));
    // A read that runs into a text register answers no text.
    EXPECT_EQ(Hex(s.Lies(140, 3099, 2)), "00 00 00 00");
    Symboltabelle.Eingaenge[4] = alt;
}

TEST_F(ListenSeite, Unit145ReadsAndWritesTheSelectedString) {
    Sitzung s;
    // Selection 3 is StringVariablen[2]. The raw FC16 frame writes "ABC" at register 1000 (0x03E8)
    // with byte count 3, and the 'q' fill behind its NUL stays, as the 3-register read shows.
    s.Setze(145, 1, 3);
    std::memset(StringVariablen[2], 'q', STRINGVARIABLE_LAENGE);
    s.Schreibe(RohAnfrage(145, 16, {0x03, 0xE8, 0, 2, 3, 'A', 'B', 'C'}));
    EXPECT_EQ(std::string(StringVariablen[2]), "ABC");
    // Register 0 is the item count, 0x40 = 64, and register 1 is the selection.
    EXPECT_EQ(Hex(s.Lies(145, 0, 2)), "00 40 00 03");
    const Bytes text = s.Lies(145, 1000, 40);
    EXPECT_EQ(text, Bytes(StringVariablen[2], StringVariablen[2] + 80));
    EXPECT_EQ(Hex(s.Lies(145, 1000, 3)), "41 42 43 00 71 71");
    // Only register 1000 takes a text; FC6 only register 1.
    s.Schreibe(RohAnfrage(145, 16, {0x03, 0xE9, 0, 1, 2, 'Z', 'Z'}));
    s.Setze(145, 2, 9);
    EXPECT_EQ(std::string(StringVariablen[2]), "ABC");
    EXPECT_EQ(s.Wort(145, 1), 3);
    // An 80-byte text fills the record up to its NUL at 80; more is cut.
    Bytes lang = {0x03, 0xE8, 0, 60, 120};
    lang.resize(lang.size() + 120, 'L');
    s.Schreibe(RohAnfrage(145, 16, lang));
    EXPECT_EQ(std::string(StringVariablen[2]), std::string(80, 'L'));
}

TEST_F(ListenSeite, HostileCountsRowsAndSelectionsStayInsideTheData) {
    Sitzung s;
    // Counts up to 32,767 read at most 125 registers; 0 or less none.
    for (uint8_t unit = 140; unit <= 148; ++unit) {
        for (uint16_t c : {126, 1000, 32767}) EXPECT_EQ(s.Lies(unit, 0, c).size(), 250u) << int(unit) << " " << c;
        EXPECT_TRUE(s.Lies(unit, 0, 0xFFFF).empty());
        if (unit != 145) {
            // Row 1's text at register 1100 is capped at 80 bytes on every unit tested here.
            EXPECT_EQ(s.Lies(unit, 1100, 32767).size(), 80u);
        }
    }
    // Selections and first rows outside the items read as zeros and texts of zeros.
    const std::pair<uint8_t, uint16_t> aussen[] = {{140, 0}, {140, 8193}, {140, 0xFFFF}, {143, 0},
                                                   {143, 8193}, {146, 677}, {147, 651}, {148, 0xFFFF}};
    for (const auto& [unit, wert] : aussen) {
        // Each value goes in both as the selection and as F with R = 0, covering 0, one past the
        // last item and 0xFFFF.
        s.Setze(unit, 1, wert);
        s.Seite(unit, 0, wert);
        s.Setze(unit, 104, 0);  // F := K with R = 0
        s.Setze(unit, 101, wert);
        EXPECT_EQ(Hex(s.Lies(unit, 2, 2)), "00 00 00 00") << int(unit) << " " << wert;
        EXPECT_EQ(s.Lies(unit, 1100, 40), Bytes(80, 0));
        EXPECT_EQ(s.Lies(unit, 1200, 40), Bytes(80, 0));
        EXPECT_EQ(Hex(s.Lies(unit, 1001, 2)), "00 00 00 00");
    }
    // Writes to items that do not exist are ignored.
    std::memset(StringVariablen, 0, ANZAHL_STRINGVARIABLEN * STRINGVARIABLE_LAENGE);
    // 65 is one past the 64 strings of unit 145, and 0 and 0xFFFF are the ends of the range.
    for (uint16_t wert : {0, 65, 0xFFFF}) {
        s.Setze(145, 1, wert);
        s.Schreibe(RohAnfrage(145, 16, {0x03, 0xE8, 0, 2, 3, 'A', 'B', 'C'}));
        EXPECT_EQ(Hex(s.Lies(145, 1000, 2)), "00 00 00 00");
    }
    // The same out-of-range values, used as selection and as F on units 141, 142 and 143, aim at
    // outputs, markers and N-registers both by selection and by row.
    for (uint16_t wert : {0, 8193, 0xFFFF}) {
        s.Setze(141, 1, wert);
        s.Setze(141, 2, 1);
        s.Setze(143, 1, wert);
        s.Schreibe(Fc16(143, 2, {5, 0}));
        s.Seite(143, 0, wert);
        s.Schreibe(Fc16(143, 1001, {5, 0}));
        s.Seite(142, 0, wert);
        s.Setze(142, 1001, 1);
    }
    s.Seite(143, 0, 8192);
    s.Schreibe(Fc16(143, 2001, {5, 0}));  // item 8193
    // All writes above must have missed, so every string, N-register, output and marker is still
    // 0.
    for (int v = 0; v < ANZAHL_STRINGVARIABLEN; ++v) {
        for (int i = 0; i < STRINGVARIABLE_LAENGE; ++i) EXPECT_EQ(StringVariablen[v][i], 0) << v << " " << i;
    }
    for (int i = 0; i < ANZAHL_N_REGISTER; ++i) ASSERT_EQ(NRegister[i], 0) << i;
    for (int i = 0; i < 8192; ++i) {
        ASSERT_EQ(AusgangLesen(static_cast<uint32_t>(i)), 0) << i;
        ASSERT_EQ(MerkerLesen(static_cast<uint32_t>(i)), 0) << i;
    }
    // A request whose FC16 data is missing writes nothing.
    s.Setze(143, 1, 1);
    // This is a bare FC16 header with count 2 and no byte count or data. It is sent once before
    // and once after NRegister[0], the target of selection 1, is set to 9.
    Bytes kurz = Anfrage(143, 16, 2, 2);
    s.Schreibe(kurz);
    NRegister[0] = 9;
    s.Schreibe(kurz);
    EXPECT_EQ(NRegister[0], 9);
    // Other function codes answer the empty reply.
    EXPECT_TRUE(LeereAntwort(s.c.Frage(Anfrage(143, 5, 0, 0)), 5));
    s.Setze(140, 1, 1);  // as the listener left it
}

}  // namespace
