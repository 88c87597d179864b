// The compiler driver, the flow handlers END, $ and JMP, the readers and the
// link pass: the words that programs compile to, and the compile errors.
#include "programs_fixture.h"

namespace {

using KompilerTest = ProgrammSpeicherTest;
using W = std::vector<uint16_t>;

uint16_t Xor16(const W& w) {
    uint16_t x = 0;
    for (uint16_t v : w) x ^= v;
    return x;
}

uint8_t Xor8(const uint8_t* a, size_t n) {
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= a[i];
    return x;
}

// "JMP E", "$E", "END": row 0 with 3 lines; the text area (13 bytes, NUL and
// two zero bytes) ends at offset 15, the code starts at 16: the jump (11, 6
// words, line 1, 0, then the distance 10 = its own length plus the label
// record's 4 words), the label record (12, 4, line 2, label number 1: the first
// "$" of the text), END (13, 4, line 3, 0) and the terminating 0 word.
TEST_F(KompilerTest, JumpLabelEndCompileToTheirWords) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "JMP E\r$E\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(lAnzahlProgramme.load(), 1);
    const tTVXProgramm& z = TVXProgramme[0];
    EXPECT_EQ(z.lZeilen, 3u);
    EXPECT_EQ(z.lTypIndex, 0u);
    EXPECT_EQ(z.pAsciiA, 0u);
    EXPECT_EQ(z.pAsciiE, 15u);
    EXPECT_EQ(z.lTextBytes, 15u);
    EXPECT_EQ(z.cTextPruefsumme, Xor8(pProgrammSpeicherAnfang, 16));
    EXPECT_EQ(z.bCode, 1);
    EXPECT_EQ(z.pCodeA, 16u);
    const W erwartet = {11, 6, 1, 0, 10, 0, 12, 4, 2, 1, 13, 4, 3, 0, 0};
    EXPECT_EQ(z.pCodeE, 16u + 2 * 14);
    EXPECT_EQ(Code(0), erwartet);
    EXPECT_EQ(z.wCodePruefsumme, Xor16(erwartet));
    EXPECT_EQ(ProgrammCodePruefsumme(0), Xor16(erwartet));
    EXPECT_EQ(NaechsteFreieAdresse(), 48u);
    EXPECT_EQ(SummeProgrammCode(), 14u);
    EXPECT_EQ(SummeProgrammTexte(), 15u);

    int32_t typ = -1, zeile = -1;
    const uint8_t* code = SucheProgrammCode("MAIN", &typ, &zeile);
    EXPECT_EQ(code, pProgrammSpeicherAnfang + 16);
    EXPECT_EQ(typ, 0);
    EXPECT_EQ(zeile, 0);
    EXPECT_EQ(ProgrammCodeGroesse(0), 28u);
}

// Forward and backward jumps, with and without the label index; a "$" in a
// comment before a definition takes the label's number.
TEST_F(KompilerTest, ForwardAndBackwardJumpsLink) {
    struct Fall {
        const char* text;
        W code;
    };
    const Fall faelle[] = {
        {"$A\rJMP B\r$B\rJMP A\rEND\r",
         {12, 4, 1, 1, 11, 6, 2, 0, 10, 0, 12, 4, 3, 2, 11, 6, 4, 0, 0xFFF6, 0xFFFF, 13, 4, 5, 0, 0}},
        {"; see $B\r$A\rJMP B\r$B\rJMP A\rEND\r",
         {12, 4, 2, 2, 11, 6, 3, 0, 10, 0, 12, 4, 4, 1, 11, 6, 5, 0, 0xFFF6, 0xFFFF, 13, 4, 6, 0, 0}},
        // Two jumps to one label: each distance from its own record.
        {"JMP L\rJMP L\r$L\rEND\r", {11, 6, 1, 0, 16, 0, 11, 6, 2, 0, 10, 0, 12, 4, 3, 1, 13, 4, 4, 0, 0}},
        // Labels and statements on one line; a label whose name begins like another.
        {"$LOOP2 JMP LOOP\r$LOOP END\r",
         {12, 4, 1, 1, 11, 6, 1, 0, 10, 0, 12, 4, 2, 2, 13, 4, 2, 0, 0}},
        // The line forms of JMP.
        {"JMP-LINE.N5\rJMP-LINE-IPO.NL3\rJMP-LINE.N!7\rEND\r",
         {435, 4, 1, 4, 436, 4, 2, 0x6002, 437, 4, 2, 0, 438, 4, 2, 0, 435, 4, 3, 0x2006, 13, 4, 4, 0, 0}},
    };
    for (bool index : {true, false}) {
        SprungmarkenIndexVerwenden(index);
        for (const Fall& f : faelle) {
            SpeicherZuruecksetzen();
            ASSERT_EQ(Anmelden("P", "ZNC", f.text), 0) << f.text << "\n" << acKompilerFehlerText;
            EXPECT_EQ(Code(0), f.code) << f.text << (index ? " (index)" : " (scan)");
            EXPECT_EQ(TVXProgramme[0].wCodePruefsumme, Xor16(f.code));
        }
    }
}

// The label number of the index agrees with the plain scan for names that
// begin alike, "$" inside names and comments, and names not in the text.
TEST_F(KompilerTest, LabelNumbersAgreeWithThePlainScan) {
    ASSERT_EQ(Anmelden("T", "ZTX", "; $B $A\r$A$B x\r$A\r$AB;c\r$B\tq\r$)\r"), 0);
    pQuelltextAnfang = reinterpret_cast<const char*>(pProgrammSpeicherAnfang);
    pQuelltextEnde = pQuelltextAnfang + TVXProgramme[0].pAsciiE;
    struct Fall {
        const char* verweis;
        int32_t nummer;
    };
    // "$" ordinals and the names behind them: 1 "B", 2 "A", 3 "A$B", 4 "B"
    // (inside "A$B"), 5 "A", 6 "AB", 7 "B", 8 ")".
    const Fall faelle[] = {{"B ", 1}, {"A\r", 2}, {"AB;", 6}, {"A$B ", 3}, {"C ", 0}, {"A)", 2}, {")", 0}};
    SprungmarkenIndexVerwerfen();
    for (const Fall& f : faelle) {
        for (bool index : {true, false}) {
            SprungmarkenIndexVerwenden(index);
            pcKompilerQuelle = f.verweis;
            EXPECT_EQ(HoleSprungmarkenNummer(), f.nummer) << f.verweis << index;
        }
    }
    EXPECT_EQ(SprungmarkenNummerDurchSuche(")", 1), 8);  // behind a "$" a ")" belongs to the name
    EXPECT_EQ(SprungmarkenNummerDurchSuche("", 0), 0);
}

// END has to be the last statement; empty and comment lines may follow it.
TEST_F(KompilerTest, LastStatementMustBeEnd) {
    EXPECT_EQ(Anmelden("OK", "ZNC", "$A\rEND\r\r; Kommentar $X\r   \r"), 0) << acKompilerFehlerText;
    EXPECT_EQ(Anmelden("P", "ZNC", "$A\rEND\r$B\r"), 'Q');
    EXPECT_EQ(lKompilerFehler, 54);
    EXPECT_STREQ(acKompilerFehlerText, "P\n4\n\n+\nletzter Befehl nicht END");
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
}

// A label number of 32,768 or more never matches its label record, whose word
// 3 is read as a signed 16-bit value: error 8, with the jump's line in the
// message.
TEST_F(KompilerTest, LabelNumberBeyondSixteenBitsFailsWithError8) {
    std::string text;
    const std::string dollars(200, '$');
    for (int i = 0; i < 164; ++i) text += ";" + dollars + "\r";  // 32,800 "$" in comments
    text += "JMP L\r$L\rEND\r";
    SprungmarkenIndexVerwenden(true);
    EXPECT_EQ(Anmelden("P", "ZNC", text), 'Q');
    EXPECT_EQ(lKompilerFehler, 8);
    EXPECT_STREQ(acKompilerFehlerText,
                 "P\n165\n\n+\nKompilerfehler --> bei der Entfernungsberechung das Srpungziel ncht gefunden");
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
}

// A compilation whose records reach to within 1000 bytes of the end of program
// memory fails with 5 after the statement that crossed the limit, and writes
// nothing past the end.
TEST_F(KompilerTest, CompilationStopsAtTheMemoryLimit) {
    // 200 lines "END": text 800 bytes, NUL and padding to offset 803; the code
    // starts at 804, 8 bytes per END. With 2604 bytes of memory the limit lies
    // at 1604, which the 100th END reaches.
    SpeicherAnlegen(2604);
    std::string text;
    for (int i = 0; i < 200; ++i) text += "END\r";
    EXPECT_EQ(Anmelden("P", "ZNC", text), 'Q');
    EXPECT_EQ(lKompilerFehler, 5);
    EXPECT_EQ(std::string(acKompilerFehlerText).substr(0, 7), "P\n100\nE");
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
    EXPECT_TRUE(WaechterUnberuehrt());
    EXPECT_EQ(NaechsteFreieAdresse(), 0u);

    // 99 lines compile.
    text.clear();
    for (int i = 0; i < 99; ++i) text += "END\r";
    EXPECT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
}

// The driver sleeps 1 ms before the 1001st pass and every 1001st after it, and
// the link pass yields once per record (both run the simulated cycle once).
TEST_F(KompilerTest, DriverPausesEveryThousandAndFirstPass) {
    struct Fall {
        int leerzeilen;
        uint64_t pausen;
    };
    // Passes: one per empty line, END, and END's line end.
    const Fall faelle[] = {{998, 0}, {999, 1}, {1999, 1}, {2000, 2}};
    for (const Fall& f : faelle) {
        SpeicherZuruecksetzen();
        ASSERT_EQ(Anmelden("P", "ZTX", std::string(static_cast<size_t>(f.leerzeilen), '\r') + "END\r"), 0);
        pQuelltextEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(TVXProgramme[0].pAsciiE));
        lAktuellerProgrammTyp = 0;
        takte = 0;
        ASSERT_EQ(KompiliereProgramm(0, 0), 1) << acKompilerFehlerText;
        EXPECT_EQ(takte, f.pausen + 1) << f.leerzeilen;  // + the link pass's one record
        EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), 8u);
        EXPECT_EQ(MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung.load(), 20u);
    }
}

// ---- readers ------------------------------------------------------------------------------

class LeserTest : public ProgrammSpeicherTest {
protected:
    uint16_t worte[16] = {};
    void SetUp() override {
        ProgrammSpeicherTest::SetUp();
        lKompilerFehler = 0;
        pwKompilerCode = worte;
    }
};

TEST_F(LeserTest, ValueOperandsEncode) {
    struct Fall {
        const char* text;
        uint16_t code;
        size_t gelesen;
    };
    const Fall faelle[] = {
        {"N!5 ", 0x2004, 3}, {"NL16;", 0x600F, 4}, {"N8192", 0x1FFF, 5}, {"N1", 0x0000, 2},
        {"8191 ", 0x5FFF, 4}, {"100", 0x4000 + 100, 3}, {"0", 0x4000, 1}, {"16#10", 0x4010, 5},
    };
    for (const Fall& f : faelle) {
        pcKompilerQuelle = f.text;
        EXPECT_EQ(KodiereWertOperand(), f.code) << f.text;
        EXPECT_EQ(static_cast<size_t>(pcKompilerQuelle - f.text), f.gelesen) << f.text;
    }
}

TEST_F(LeserTest, BitOperandsGiveWordAndBit) {
    struct Fall {
        uint16_t nummer;
        uint16_t a, b;
    };
    const Fall faelle[] = {{1, 0, 0},           {16, 0, 15},         {17, 1, 0},
                           {8192, 511, 15},     {0x6003, 0x6002, 0}, {0x2005, 0x2004, 0}};
    for (const Fall& f : faelle) {
        pwKompilerCode = worte;
        wBitNummer = f.nummer;
        SchreibeBitOperand();
        EXPECT_EQ(pwKompilerCode, worte + 2);
        EXPECT_EQ(worte[0], f.a) << f.nummer;
        EXPECT_EQ(worte[1], f.b) << f.nummer;
    }
    // A process-data reference: word index (32 bits), bit, one zero word.
    pwKompilerCode = worte;
    worte[3] = 0xFFFF;
    SchreibeBitAdresse(FELD_MERKER, 8191);
    EXPECT_EQ(pwKompilerCode, worte + 4);
    EXPECT_EQ((W{worte[0], worte[1], worte[2], worte[3]}), (W{511, 0, 15, 0}));
}

TEST_F(LeserTest, IntegerAndRealNumbers) {
    struct Fall {
        const char* text;
        int32_t wert;
        size_t gelesen;
        int32_t fehler;
    };
    const Fall faelle[] = {
        {"16#FF ", 255, 5, 0},
        {"2#101;", 5, 5, 0},
        {"-12", -12, 3, 0},
        {"+7x", 7, 2, 0},
        {"16#ff", 0, 3, 0},  // lower case is no hexadecimal digit
        {"16#FFFFFFFF", -1, 11, 0},
        {"2#11111111111111111111111111111111", -1, 34, 0},
        {"2147483647", 2147483647, 10, 0},
        {"-2147483648", INT32_MIN, 11, 0},
        {"2147483648", 0, 10, 21},
        {"4294967297", 0, 10, 21},
        {"16#1FFFFFFFF", 0, 12, 21},
        {"2#111111111111111111111111111111111", 0, 35, 21},
    };
    for (const Fall& f : faelle) {
        lKompilerFehler = 0;
        pcKompilerQuelle = f.text;
        EXPECT_EQ(HoleGanzzahl(), f.wert) << f.text;
        EXPECT_EQ(static_cast<size_t>(pcKompilerQuelle - f.text), f.gelesen) << f.text;
        EXPECT_EQ(lKompilerFehler, f.fehler) << f.text;
    }
    const char* real[] = {"1.5", "+.5", "-2.25 ", "3"};
    const float werte[] = {1.5f, 0.5f, -2.25f, 3.0f};
    for (int i = 0; i < 4; ++i) {
        pcKompilerQuelle = real[i];
        EXPECT_EQ(HoleRealZahl(), werte[i]) << real[i];
    }
    pcKompilerQuelle = "1A2B3 ";
    EXPECT_EQ(HoleHexZahl(), static_cast<int16_t>(0xA2B3));  // 0x1A2B3 cut to 16 bits
    EXPECT_EQ(IstZahlAnfang('7') + IstZahlAnfang('+') + IstZahlAnfang('-') + IstZahlAnfang('N'), 3);
    pcKompilerQuelle = "L12";
    EXPECT_EQ(HoleRegisterNummer(), 0x600C);
}

TEST_F(LeserTest, NameFieldIsUpperCasedAndZeroFilled) {
    char feld[24];
    std::memset(feld, 'x', sizeof feld);
    pcKompilerQuelle = "main_1 rest";
    KopiereNameGross(feld);
    EXPECT_EQ(std::string(feld, 20), std::string("MAIN_1") + std::string(14, '\0'));
    EXPECT_EQ(feld[20], 'x');
    EXPECT_STREQ(pcKompilerQuelle, " rest");
    pcKompilerQuelle = "ABCDEFGHIJKLMNOPQRST)";
    KopiereNameGross(feld);
    EXPECT_EQ(std::string(feld, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(pcKompilerQuelle, ")");
}

// ---- link pass on records written by hand ----------------------------------------------------

class VerlinkungTest : public ProgrammSpeicherTest {
protected:
    W code;
    // Places `code` (and the terminating 0 word) as the code of row 0.
    void Ablegen() {
        SpeicherZuruecksetzen();
        code.push_back(0);
        lAnzahlProgramme = 1;
        tTVXProgramm& z = TVXProgramme[0];
        z.bCode = 1;
        z.pCodeA = 64;
        z.pCodeE = 64 + 2 * static_cast<uint32_t>(code.size() - 1);
        std::memcpy(ProgrammSpeicherAdresse(64), code.data(), 2 * code.size());
        lKompilerFehler = 0;
    }
    uint16_t* Wort(size_t i) { return reinterpret_cast<uint16_t*>(ProgrammSpeicherAdresse(64)) + i; }
    int32_t Lang(size_t i) { return static_cast<int32_t>(*Wort(i) | (static_cast<uint32_t>(*Wort(i + 1)) << 16)); }
    void Fueller(size_t saetze) {
        for (size_t i = 0; i < saetze; ++i) code.insert(code.end(), {13, 4, 9, 0});
    }
};

// A distance beyond 16 bits is refused for a record whose executor takes 16
// bits (error 59), and linked for one that takes 32 bits.
TEST_F(VerlinkungTest, LongDistanceOnlyForThirtyTwoBitRecords) {
    for (bool index : {true, false}) {
        SprungmarkenIndexVerwenden(index);
        for (uint16_t opcode : {uint16_t{538}, uint16_t{11}, uint16_t{279}, uint16_t{653}, uint16_t{537}}) {
            code.clear();
            const bool feld67 = opcode == 279;
            if (feld67) {
                code = {opcode, 8, 1, 0, 0, 0, 5, 0};
            } else {
                code = {opcode, 6, 1, 0, 5, 0};
            }
            Fueller(10000);
            code.insert(code.end(), {12, 4, 2, 5, 13, 4, 3, 0});
            Ablegen();
            const int32_t ergebnis = KompilerEntfernungsberechnung(0);
            const int32_t distanz = static_cast<int32_t>(code.size() - 1 - 4);
            if (IstLangerSprungOpcode(opcode)) {
                EXPECT_EQ(ergebnis, 0) << opcode;
                EXPECT_EQ(Lang(4), distanz) << opcode;
            } else {
                EXPECT_EQ(ergebnis, 1) << opcode;
                EXPECT_EQ(lKompilerFehler, 59) << opcode;
                EXPECT_EQ(Lang(feld67 ? 6 : 4), 5) << opcode;  // left unlinked
            }
        }
        // Within 16 bits, backwards: a negative distance.
        code = {12, 4, 1, 7};
        Fueller(8000);
        code.insert(code.end(), {325, 6, 2, 0, 7, 0, 13, 4, 3, 0});
        Ablegen();
        EXPECT_EQ(KompilerEntfernungsberechnung(0), 0);
        EXPECT_EQ(Lang(4 + 32000 + 4), -32000);
    }
}

// The search for a label record examines at most 99,999 records.
TEST_F(VerlinkungTest, LabelSearchEndsAfter99999Records) {
    for (bool index : {true, false}) {
        SprungmarkenIndexVerwenden(index);
        for (size_t vorher : {size_t{99998}, size_t{99999}}) {
            code.clear();
            Fueller(vorher);
            code.insert(code.end(), {12, 4, 2, 3});  // record vorher + 1
            code.insert(code.end(), {13, 4, 3, 0, 11, 6, 4, 0, 3, 0, 13, 4, 5, 0});
            Ablegen();
            const int32_t ergebnis = KompilerEntfernungsberechnung(0);
            if (vorher == 99998) {
                EXPECT_EQ(ergebnis, 0);
                EXPECT_EQ(Lang(4 * vorher + 8 + 4), -4);
            } else {
                EXPECT_EQ(ergebnis, 4);
                EXPECT_EQ(lKompilerFehler, 8);
            }
        }
    }
}

// Runs of output and marker assignments get the chain flag in all records but
// the last; a CASE.JMP. table links the default and every entry.
TEST_F(VerlinkungTest, ChainFlagAndCaseTable) {
    code = {120, 6, 1, 0, 0, 7, 127, 6, 2, 0, 0, 7, 121, 6, 3, 0, 0, 7, 13, 4, 4, 0, 122, 6, 5, 0, 0, 7, 13, 4, 6, 0};
    Ablegen();
    EXPECT_EQ(KompilerEntfernungsberechnung(0), 0);
    EXPECT_EQ(*Wort(5), 1);
    EXPECT_EQ(*Wort(11), 1);
    EXPECT_EQ(*Wort(17), 7);   // the next record is no assignment
    EXPECT_EQ(*Wort(27), 7);

    // CASE.JMP. with 2 entries: default at words 6/7, entries at 8/9 and 10/11.
    code = {201, 12, 1, 4, 2, 0, 3, 0, 2, 0, 1, 0, 12, 4, 2, 1, 12, 4, 3, 2, 12, 4, 4, 3, 13, 4, 5, 0};
    Ablegen();
    EXPECT_EQ(KompilerEntfernungsberechnung(0), 0);
    EXPECT_EQ(Lang(6), 24);
    EXPECT_EQ(Lang(8), 20);
    EXPECT_EQ(Lang(10), 16);
}

}  // namespace
