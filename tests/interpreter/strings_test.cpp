// The STRING commands run through the interpreter step: hand-built records
// followed by END in slot 2.
#include <bit>
#include <string>

#include "core/symbols.h"
#include "interpreter/operands.h"
#include "interpreter/step.h"
#include "interpreter/strings.h"
#include "interpreter_fixture.h"

namespace {

using Worte = std::vector<uint16_t>;
// Third word of every record Satz builds; END records get 99 instead, so the two line numbers
// never match.
constexpr uint16_t ZEILE = 7;
// An operand word without this bit names a register instead: in the N1.N3 case, operand 2 reads
// NRegister[2], which the loop sets to 4, so the width is 4.
constexpr uint16_t K = 0x4000;  // immediate value operand

// The second word is the record's full length in words, three header words plus the operands.
// Satz(252, {1, 2, 0}) gives {252, 6, 7, 1, 2, 0}, and Schritt then expects the slot to have moved
// 6 words.
Worte Satz(uint16_t op, Worte operanden) {
    Worte w{op, static_cast<uint16_t>(3 + operanden.size()), ZEILE};
    w.insert(w.end(), operanden.begin(), operanden.end());
    return w;
}
// A record with a literal text after its operands: NUL-terminated, padded
// with NUL to a multiple of 4 bytes.
Worte SatzMitText(uint16_t op, Worte operanden, const std::string& text) {
    // The NUL is always appended, even when the text is already word-aligned: "OK" plus NUL plus
    // one pad byte fills 4 bytes, and "" still gives 4 NUL bytes.
    std::string bytes = text;
    bytes.push_back('\0');
    while (bytes.size() % 4 != 0) bytes.push_back('\0');
    // Bytes go two per word, low byte first. Padding to a multiple of 4 keeps the size even, so
    // bytes[i + 1] is always in range, and the text always adds an even number of words.
    for (size_t i = 0; i < bytes.size(); i += 2)
        operanden.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                                  (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return Satz(op, operanden);
}

// The tests load one hand-built record into slot 2, run one interpreter step, and compare the
// string fields, registers, error number and slot position.
class Strings : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        InitSymboltabellen();
    }
    void TearDown() override {
        // Parameter 0 goes back to 1 and the symbol tables are rebuilt, undoing the 2 that
        // CommentsInEnglish sets, so later tests expect default texts like "Eingang 5" again.
        Speichere(AllgParameter[0], 1);
        InitSymboltabellen();
        InterpreterTest::TearDown();
    }

    // Puts `code` (followed by END) into slot 2 without running it.
    void Laden(Worte code) {
        // Every case reloads. The slots, the program directory and the error are all cleared, so
        // nothing a previous case left behind is seen.
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        for (uint16_t w : {uint16_t{13}, uint16_t{4}, uint16_t{99}, uint16_t{0}}) code.push_back(w);
        RohProgramm("STR", code);
        // Starten only puts STR into slot 2; nothing runs until Schritt.
        Starten(2, "STR");
    }
    // One step; the words the slot has moved on.
    int64_t Schritt() {
        AblaufInterpreterSchritt();
        // After a record that runs, this equals the record's length. After a refused one it stays
        // 0, because the slot stays on the record.
        return Ip(2, "STR");
    }
    int64_t Lauf(Worte code) {
        Laden(std::move(code));
        return Schritt();
    }

    // String number 0 is slot 2's own string, and n from 1 up is StringVariablen[n - 1], so S1 is
    // entry 0.
    static char* Str(int n) { return n == 0 ? atAblauf[2].acString : StringVariablen[n - 1]; }
    static void Setze(int n, const std::string& text) {
        // The whole field is cleared before the copy, so the text ends with a NUL only because the
        // text is shorter than the field.
        char* s = Str(n);
        std::memset(s, 0, STRINGVARIABLE_LAENGE);
        std::memcpy(s, text.data(), text.size());
    }
    // Reading stops after 82 bytes even when there is no NUL, so a field filled to the end still
    // gives a bounded string.
    static std::string Text(int n) { return std::string(Str(n), strnlen(Str(n), 82)); }
    static int32_t Fehlernummer() { return lAblaufFehlernummer.load(); }
};

// ---- numbers into texts ----------------------------------------------------------------------------

TEST_F(Strings, NumbersFormattedIntoTexts) {
    const struct {
        const char* fall;
        Worte satz;
        int32_t n1;
        float r1;
        const char* s2;
        // Free format (width 0 and decimals 0) may leave a trailing blank, as in "1234567 ".
        const char* erwartet;  // S1 afterwards; nullptr: 532, S1 unchanged
    } faelle[] = {
        {"S1:=N1.5", Satz(395, {1, 0, K + 5}), 42, 0, "", "   42"},
        {"S1:=N1.5 never cut", Satz(395, {1, 0, K + 5}), -123456, 0, "", "-123456"},
        {"S1:=N1 width 1", Satz(395, {1, 0, K + 1}), 42, 0, "", "42"},
        {"S1:=N1.0", Satz(395, {1, 0, K + 0}), -42, 0, "", "-42"},
        {"S1:=N1.N3 width from a register", Satz(395, {1, 0, 2}), 42, 0, "", "  42"},
        {"S1:=N1.20", Satz(395, {1, 0, K + 20}), INT32_MIN, 0, "", "         -2147483648"},
        {"S1:=N1.21", Satz(395, {1, 0, K + 21}), 42, 0, "", nullptr},
        {"S1:=R1.8.2", Satz(396, {1, 0, K + 8, K + 2, 0}), 0, 3.14159f, "", "    3.14"},
        {"S1:=R1.8.4", Satz(396, {1, 0, K + 8, K + 4, 0}), 0, 3.14159f, "", nullptr},
        {"S1:=R1.21.0", Satz(396, {1, 0, K + 21, K + 0, 0}), 0, 3.14159f, "", nullptr},
        {"S1:=R1.0.9", Satz(396, {1, 0, K + 0, K + 9, 0}), 0, 3.14159f, "", nullptr},
        {"S1:=R1", Satz(396, {1, 0, K + 0, K + 0, 0}), 0, 3.14159f, "", "3.141590"},
        {"S1:=R1 seven digits", Satz(396, {1, 0, K + 0, K + 0, 0}), 0, 1234567.0f, "", "1234567 "},
        {"S1:=R1 negative", Satz(396, {1, 0, K + 0, K + 0, 0}), 0, -98.5f, "", "-98.50000"},
        {"S1:=R1.1.0", Satz(396, {1, 0, K + 1, K + 0, 0}), 0, 7.75f, "", "8"},
        {"S1:=R1.6.3 negative", Satz(396, {1, 0, K + 6, K + 3, 0}), 0, -1.0f, "", "-1.000"},
        {"S1:=N1+S2", Satz(398, {1, 0, 2}), -7, 0, "ab", "-7ab"},
        {"S1:=R1+S2", Satz(397, {1, 0, 2}), 0, 3.14159f, "x", "3.141590x"},
        {"S1:=R1+S2 no decimals", Satz(397, {1, 0, 2}), 0, 1234567.0f, "x", "1234567 x"},
        {"S1:=S2+N1.4", Satz(400, {1, 2, 0, K + 4, 0}), 42, 0, "N=", "N=  42"},
        {"S1:=S2+N1.21", Satz(400, {1, 2, 0, K + 21, 0}), 42, 0, "N=", nullptr},
        {"S1:=S2+R1.6.1", Satz(399, {1, 2, 0, K + 6, K + 1}), 0, 3.14159f, "R=", "R=   3.1"},
        {"S1:=S2+R1", Satz(399, {1, 2, 0, K + 0, K + 0}), 0, 0.5f, "R=", "R=0.500000"},
        {"S1:=S2+R1.2.5", Satz(399, {1, 2, 0, K + 2, K + 5}), 0, 0.5f, "R=", nullptr},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Laden(f.satz);
        Setze(1, "alt");
        Setze(2, f.s2);
        // N1 and R1 are entry 0 of their arrays. NRegister[2] is N3, the register the
        // register-width case reads.
        NRegister[0] = f.n1;
        NRegister[2] = 4;
        RRegister[0] = f.r1;
        const int64_t ip = Schritt();
        if (f.erwartet != nullptr) {
            EXPECT_EQ(Text(1), f.erwartet);
            EXPECT_EQ(ip, static_cast<int64_t>(f.satz.size()));
            EXPECT_EQ(Fehlernummer(), 0);
        } else {
            // A refused record leaves S1's old text, reports 532 and does not move the slot.
            EXPECT_EQ(Text(1), "alt");
            EXPECT_EQ(ip, 0);
            EXPECT_EQ(Fehlernummer(), 532);
        }
    }
}

// Composed texts up to 80 characters are stored; 81 raise 574 and keep the old text.
TEST_F(Strings, ConcatenationsLongerThan80RaiseAndKeepTheTarget) {
    const std::string s40(40, 'a');
    const std::string s41(41, 'b');
    const std::string s75(75, 'c');
    const struct {
        const char* fall;
        Worte satz;
        std::string s2, s3;
        int32_t fehler;
        std::string erwartet;
    } faelle[] = {
        {"40+40", Satz(401, {1, 2, 3}), s40, s40, 0, s40 + s40},
        {"40+41", Satz(401, {1, 2, 3}), s40, s41, 574, "alt"},
        {"75+N.5", Satz(400, {1, 2, 0, K + 5, 0}), s75, "", 0, s75 + "   42"},
        {"75+N.6", Satz(400, {1, 2, 0, K + 6, 0}), s75, "", 574, "alt"},
        {"75+R.8.2", Satz(399, {1, 2, 1, K + 8, K + 2}), s75, "", 574, "alt"},
        {"N+75: 77 fit", Satz(398, {1, 0, 2}), s75, "", 0, "42" + s75},
        {"R+75", Satz(397, {1, 1, 2}), s75, "", 574, "alt"},
        {"75+literal 5", SatzMitText(568, {1, 2, 0}, "12345"), s75, "", 0, s75 + "12345"},
        {"75+literal 6", SatzMitText(568, {1, 2, 0}, "123456"), s75, "", 574, "alt"},
        {"80+empty", Satz(401, {1, 2, 3}), s40 + s40, "", 0, s40 + s40},
        {"own STRING as target", Satz(401, {0, 2, 3}), "x", "y", 0, "xy"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Laden(f.satz);
        // For these records the first operand names the target string directly, with 0 being the
        // own string.
        const int ziel = f.satz[3];
        Setze(ziel, "alt");
        // Byte 80 stays 0 from Setze's clear. The marker in byte 81 shows that no write, not even
        // an 80-character result, reaches past byte 80.
        Str(ziel)[81] = 'Q';  // byte 81 is never written
        Setze(2, f.s2);
        Setze(3, f.s3);
        NRegister[0] = 42;
        RRegister[1] = 2.5f;
        const int64_t ip = Schritt();
        EXPECT_EQ(Text(ziel), f.erwartet);
        EXPECT_EQ(Fehlernummer(), f.fehler);
        EXPECT_EQ(ip, f.fehler == 0 ? static_cast<int64_t>(f.satz.size()) : 0);
        EXPECT_EQ(Str(ziel)[80], 0);
        EXPECT_EQ(Str(ziel)[81], 'Q');
        // The rest of the first 80 bytes is cleared behind the text.
        for (size_t i = f.erwartet.size(); i < 80; ++i) ASSERT_EQ(Str(ziel)[i], 0) << i;
    }
}

// ---- copies, literals, substrings, length ------------------------------------------------------------

TEST_F(Strings, CopyTakesExactly80Bytes) {
    Laden(Satz(252, {1, 2, 0}));
    std::memset(Str(1), 'x', 82);
    Setze(2, "kurz");
    std::memcpy(Str(2) + 10, "REST", 4);  // behind the NUL
    Str(2)[80] = 'Y';
    Str(2)[81] = 'Z';
    EXPECT_EQ(Schritt(), 6);
    EXPECT_EQ(Text(1), "kurz");
    EXPECT_EQ(std::memcmp(Str(1) + 10, "REST", 4), 0);
    EXPECT_EQ(Str(1)[80], 'x');
    EXPECT_EQ(Str(1)[81], 'x');
}

// Opcode 391 writes the own string S0. Opcode 392 counts its operand from 0, so 63 is S64 and 64,
// meaning S65, is refused with 532. Texts are cut to 80 characters.
TEST_F(Strings, LiteralTextsAreStoredAndBounded) {
    const std::string lang(100, 'L');
    const struct {
        const char* fall;
        Worte satz;
        int ziel;
        std::string erwartet;
        int32_t fehler;
    } faelle[] = {
        {"S0:=text", SatzMitText(391, {0}, "Hallo"), 0, "Hallo", 0},
        {"S1:=text", SatzMitText(392, {0}, "Welt!"), 1, "Welt!", 0},
        {"S64:=empty", SatzMitText(392, {63}, ""), 64, "", 0},
        {"S2:=100 characters is cut to 80", SatzMitText(392, {1}, lang), 2, std::string(80, 'L'), 0},
        {"S0:=100 characters", SatzMitText(391, {0}, lang), 0, std::string(80, 'L'), 0},
        {"S65:=text", SatzMitText(392, {64}, "x"), 64, std::string(80, '#'), 532},
        // Damaged code: no NUL before the record ends; the text stops with the record.
        {"S1:=text without NUL", Satz(392, {0, 0x4241, 0x4443, 0x4645}), 1, "ABCDEF", 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Laden(f.satz);
        // The target is filled with '#' and the neighbour S3 holds "nachbar". This shows both a
        // refused write (S65 leaves S64 as '#') and that a long text stops at 80 without touching
        // byte 81 or S3.
        std::memset(Str(f.ziel), '#', 80);
        Str(f.ziel)[80] = 0;
        Str(f.ziel)[81] = 'Q';
        Setze(3, "nachbar");
        const int64_t ip = Schritt();
        EXPECT_EQ(Text(f.ziel), f.erwartet);
        EXPECT_EQ(Fehlernummer(), f.fehler);
        EXPECT_EQ(ip, f.fehler == 0 ? static_cast<int64_t>(f.satz.size()) : 0);
        EXPECT_EQ(Str(f.ziel)[81], 'Q');
        EXPECT_EQ(Text(3), "nachbar");
    }
}

// Positions are counted from 1 in the own string "ABCDEFGHIJ". COPY.3.4 starts at C, giving
// "CDEF". COPY.9.5 asks for 5 but only "IJ" is left. Position or length 0 or above 80 is refused
// with 532.
TEST_F(Strings, SubstringOfTheOwnString) {
    const struct {
        const char* fall;
        uint16_t ziel, p, l;
        const char* erwartet;  // nullptr: 532
    } faelle[] = {
        {"COPY.3.4", 1, K + 3, K + 4, "CDEF"},
        {"COPY.9.5", 1, K + 9, K + 5, "IJ"},
        {"COPY.1.80", 1, K + 1, K + 80, "ABCDEFGHIJ"},
        {"COPY.11.1 behind the text", 1, K + 11, K + 1, ""},
        {"COPY.0.4", 1, K + 0, K + 4, nullptr},
        {"COPY.81.1", 1, K + 81, K + 1, nullptr},
        {"COPY.1.0", 1, K + 1, K + 0, nullptr},
        {"COPY.1.81", 1, K + 1, K + 81, nullptr},
        {"COPY.N3.2 position from a register", 1, 2, K + 2, "DE"},
        {"S0:=COPY.2.3 in place", 0, K + 2, K + 3, "BCD"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Laden(Satz(393, {f.ziel, f.p, f.l}));
        Setze(0, "ABCDEFGHIJ");
        // Setting the target is skipped in the in-place case, because it would overwrite the
        // source text.
        if (f.ziel != 0) Setze(f.ziel, "alt");
        NRegister[2] = 4;
        const int64_t ip = Schritt();
        if (f.erwartet != nullptr) {
            EXPECT_EQ(Text(f.ziel), f.erwartet);
            EXPECT_EQ(ip, 6);
            // The test also requires every byte behind the result, up to byte 80, to be cleared,
            // not only the terminating NUL.
            for (size_t i = std::strlen(f.erwartet); i < 81; ++i) ASSERT_EQ(Str(f.ziel)[i], 0) << i;
        } else {
            EXPECT_EQ(Text(f.ziel), "alt");
            EXPECT_EQ(Fehlernummer(), 532);
            EXPECT_EQ(ip, 0);
        }
    }
}

// Opcode 394 writes the length of the string named by its second operand into N1. The case with 82
// characters and no NUL counts as 80.
TEST_F(Strings, LengthOfAString) {
    const struct {
        std::string text;
        int32_t laenge;
    } faelle[] = {{"", 0}, {"abc", 3}, {std::string(80, 'x'), 80}, {std::string(82, 'y'), 80}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.laenge);
        for (uint16_t s : {uint16_t{0}, uint16_t{7}}) {
            Laden(Satz(394, {0, s, 0}));
            std::memcpy(Str(s), f.text.data(), f.text.size());
            // For the 82-byte text nothing is cleared (82 - 82 = 0), so the field has no NUL at
            // all.
            std::memset(Str(s) + f.text.size(), 0, 82 - f.text.size());
            NRegister[0] = -1;
            EXPECT_EQ(Schritt(), 6);
            EXPECT_EQ(NRegister[0], f.laenge);
        }
    }
}

// The checks cover a target, a source and the length operand being 65, 100 or 0xFFFF. Each is
// refused with 532 before anything is written: S1 and N1 keep their values.
TEST_F(Strings, StringOperandsOutside0To64AreRefused) {
    for (const Worte& satz : {Satz(401, {1, 2, 65}), Satz(401, {0xFFFF, 2, 3}), Satz(252, {1, 100, 0}),
                              Satz(394, {0, 65, 0})}) {
        SCOPED_TRACE(satz[0]);
        Laden(satz);
        Setze(1, "alt");
        NRegister[0] = -1;
        EXPECT_EQ(Schritt(), 0);
        EXPECT_EQ(Fehlernummer(), 532);
        EXPECT_EQ(Text(1), "alt");
        EXPECT_EQ(NRegister[0], -1);
    }
}

// ---- comment texts ---------------------------------------------------------------------------------------

TEST_F(Strings, CommentTextsOfOperands) {
    // Symbol indexes count from 0, so entry 4 of the outputs is the text that T.O5 reads, and
    // entry 9 of the N registers is N10.
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_AUSGAENGE, 4, SYMBOL_FELD_KOMMENTAR2, "Band ein"), 0);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_ACHSEN, 2, SYMBOL_FELD_KOMMENTAR2, "Hubachse"), 0);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_N_REGISTER, 9, SYMBOL_FELD_KOMMENTAR2, "Stueckzahl"), 0);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_N_REGISTER, 0, SYMBOL_FELD_KOMMENTAR2, "erstes N"), 0);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_R_REGISTER, 1, SYMBOL_FELD_KOMMENTAR2, "Laenge"), 0);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_MERKER, 16, SYMBOL_FELD_KOMMENTAR2, "Tuer zu"), 0);
    // The 100-character comment for I8 comes back cut to 80 in the T.I8 case.
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_EINGAENGE, 7, SYMBOL_FELD_KOMMENTAR2, std::string(100, 'E').c_str()),
              0);
    const std::string s75(75, 's');
    const struct {
        const char* fall;
        Worte satz;
        std::string erwartet;
        int32_t fehler;
        bool weiter;
    } faelle[] = {
        {"T.I5 default", Satz(565, {1, 4}), "Eingang 5", 0, true},
        {"T.O5 set by SYMBOL", Satz(566, {1, 4}), "Band ein", 0, true},
        {"T.O6 empty", Satz(566, {1, 5}), "", 0, true},
        {"T.A3", Satz(562, {1, 2}), "Hubachse", 0, true},
        {"T.N10", Satz(564, {1, 9}), "Stueckzahl", 0, true},
        {"T.!N5 -> N10", Satz(564, {1, 0x2004}), "Stueckzahl", 0, true},
        {"T.!N6 holding 0 uses record 0", Satz(564, {1, 0x2005}), "erstes N", 521, true},
        {"T.!R7 -> R2 (2.9 truncated)", Satz(563, {1, 0x2006}), "Laenge", 0, true},
        {"T.M17", Satz(567, {1, 16}), "Tuer zu", 0, true},
        {"T.I8 long comment cut to 80", Satz(565, {1, 7}), std::string(80, 'E'), 0, true},
        {"T.A17", Satz(562, {1, 16}), "alt", 532, false},
        {"T.I8193", Satz(565, {1, 8192}), "alt", 532, false},
        {"S2+T.O5", Satz(574, {1, 2, 4}), "pre:Band ein", 0, true},
        {"S2+T.I5", Satz(573, {1, 2, 4}), "pre:Eingang 5", 0, true},
        {"S2+T.A3", Satz(570, {1, 2, 2}), "pre:Hubachse", 0, true},
        {"S2+T.!N5", Satz(572, {1, 2, 0x2004}), "pre:Stueckzahl", 0, true},
        {"S2+T.R2", Satz(571, {1, 2, 1}), "pre:Laenge", 0, true},
        {"S2+T.M17", Satz(575, {1, 2, 16}), "pre:Tuer zu", 0, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Laden(f.satz);
        Setze(1, "alt");
        Setze(2, "pre:");
        // N5 holds 10 and N6 holds 0 for the indirect 0x2004 and 0x2005 operands. R7 holds 2.9,
        // which the 0x2006 case truncates to R2. In the N6 case the text of record 0 is still
        // written and the slot moves on, but error 521 is set.
        NRegister[4] = 10;
        NRegister[5] = 0;
        RRegister[6] = 2.9f;
        const int64_t ip = Schritt();
        EXPECT_EQ(Text(1), f.erwartet);
        EXPECT_EQ(Fehlernummer(), f.fehler);
        EXPECT_EQ(ip, f.weiter ? static_cast<int64_t>(f.satz.size()) : 0);
    }
    // An appended comment that makes the text longer than 80 characters.
    Laden(Satz(574, {1, 2, 4}));
    Setze(1, "alt");
    // "pre:" would fit, but 75 blanks plus "Band ein" make 83 characters, so the record is refused
    // with 574 and S1 stays "alt".
    Setze(2, s75);
    EXPECT_EQ(Schritt(), 0);
    EXPECT_EQ(Fehlernummer(), 574);
    EXPECT_EQ(Text(1), "alt");
}

TEST_F(Strings, CommentsInEnglish) {
    // Parameter 0 set to 2, followed by rebuilding the tables, gives the English default texts.
    // TearDown puts it back.
    Speichere(AllgParameter[0], 2);
    InitSymboltabellen();
    Lauf(Satz(565, {1, 4}));
    EXPECT_EQ(Text(1), "input 5");
}

// No axis is selected on the panel: a single blank, and the appending form
// leaves S2 as it is.
TEST_F(Strings, SelectedAxisWithNoneSelected) {
    // The slot moves 4 words for the one-operand form and 6 for the appending form. Neither form
    // raises an error when no axis is selected.
    Laden(Satz(561, {1}));
    Setze(1, "alt");
    EXPECT_EQ(Schritt(), 4);
    EXPECT_EQ(Text(1), " ");
    Laden(Satz(569, {1, 2, 0}));
    Setze(1, "alt");
    Setze(2, "Achse:");
    EXPECT_EQ(Schritt(), 6);
    EXPECT_EQ(Text(1), "Achse:");
    EXPECT_EQ(Fehlernummer(), 0);
}

// ---- comparisons -----------------------------------------------------------------------------------------

TEST_F(Strings, ComparisonIntoAMarkerIsExactAndCaseSensitive) {
    const struct {
        const char* fall;
        Worte satz;
        const char* s1;
        const char* s2;
        bool gleich;
    } faelle[] = {
        {"equal", Satz(650, {0, 5, 1, 2, 0}), "Teil A", "Teil A", true},
        {"letter case", Satz(650, {0, 5, 1, 2, 0}), "Teil A", "teil a", false},
        {"trailing blank", Satz(650, {0, 5, 1, 2, 0}), "Teil A", "Teil A ", false},
        {"both empty", Satz(650, {0, 5, 1, 2, 0}), "", "", true},
        {"literal equal", SatzMitText(651, {0, 5, 1}, "OK"), "OK", "", true},
        {"literal differs", SatzMitText(651, {0, 5, 1}, "OK"), "OK!", "", false},
        {"literal empty", SatzMitText(651, {0, 5, 1}, ""), "", "", true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // Each case runs with the marker word all clear and all set. This shows that the bit is
        // both set and cleared to the result, and that the other 15 bits keep their state.
        for (uint16_t vorher : {uint16_t{0}, uint16_t{0xFFFF}}) {
            Laden(f.satz);
            Setze(1, f.s1);
            Setze(2, f.s2);
            Merker[0] = vorher;
            EXPECT_EQ(Schritt(), static_cast<int64_t>(f.satz.size()));
            EXPECT_EQ(Merker[0] & 0x20, f.gleich ? 0x20 : 0);
            EXPECT_EQ(Merker[0] & ~0x20, vorher & ~0x20);
        }
    }
    // A local marker target, and an indirect one that fails.
    Laden(Satz(650, {0x6002, 0, 1, 2, 0}));
    Setze(1, "x");
    Setze(2, "x");
    Schritt();
    EXPECT_EQ(TVXProgramme[0].abLokaleMerker[2], 1);
    Laden(Satz(650, {0x2003, 0, 1, 2, 0}));
    NRegister[3] = 0;
    Merker[0] = 0;
    EXPECT_EQ(Schritt(), 0);
    EXPECT_EQ(Fehlernummer(), 519);
    EXPECT_EQ(Merker[0], 0);
}

// ---- line display --------------------------------------------------------------------------------------

TEST_F(Strings, LineDisplaySwitchActsOnSlot0Only) {
    Laden(Satz(288, {0}));
    // Laden clears the directory, so MAIN has to be registered again after each Laden, never
    // before it.
    RohProgramm("MAIN", {13, 4, 1, 0});
    Starten(0, "MAIN");
    atAblauf[0].bLaeuft = 0;  // slot 0 holds its context while slot 2 runs G11.1
    Speichere(atAblaufKontext[0].sZeile, 12);
    atAblauf[0].lAngezeigteZeile = 12;
    atAblauf[0].pZeilenText = KEINE_ADRESSE;

    // Not allowed (slot 0 does not run the automatic program): nothing changes.
    atAblauf[0].bZeilenAnzeigeErlaubt = 0;
    EXPECT_EQ(Schritt(), 4);
    EXPECT_EQ(atAblauf[0].bZeilenAnzeige.load(), 0);
    EXPECT_EQ(atAblauf[0].pZeilenText.load(), KEINE_ADRESSE);
    EXPECT_EQ(Lade(atAblaufKontext[0].sZeile), 12);

    // Allowed: on, at the text of MAIN, starting afresh.
    Laden(Satz(288, {0}));
    RohProgramm("MAIN", {13, 4, 1, 0});
    Starten(0, "MAIN");
    atAblauf[0].bLaeuft = 0;
    Speichere(atAblaufKontext[0].sZeile, 12);
    atAblauf[0].lAngezeigteZeile = 12;
    atAblauf[0].bZeilenAnzeigeErlaubt = 1;
    EXPECT_EQ(Schritt(), 4);
    EXPECT_EQ(atAblauf[0].bZeilenAnzeige.load(), 1);
    EXPECT_EQ(atAblauf[0].bZeilenTextGefunden.load(), 1);
    // When switching on is allowed, the display starts at the first byte of MAIN's text, and both
    // the context line and the shown line are reset to 0.
    EXPECT_EQ(atAblauf[0].pZeilenText.load(), TVXProgramme[SucheProgrammIndex("MAIN")].pAsciiA);
    EXPECT_EQ(Lade(atAblaufKontext[0].sZeile), 0);
    EXPECT_EQ(atAblauf[0].lAngezeigteZeile.load(), 0);

    // Allowed, but MAIN's text is not found: no text, not the one shown before.
    Laden(Satz(288, {0}));
    RohProgramm("MAIN", {13, 4, 1, 0});
    Starten(0, "MAIN");
    atAblauf[0].bLaeuft = 0;
    atAblauf[0].bZeilenAnzeigeErlaubt = 1;
    atAblauf[0].pZeilenText = TVXProgramme[SucheProgrammIndex("MAIN")].pAsciiA;
    atAblauf[0].bZeilenTextGefunden = 1;
    // With MAIN's status set to 2, the step here finds no text. The pointer set just before is
    // cleared, so no stale text from an earlier display is shown.
    TVXProgramme[SucheProgrammIndex("MAIN")].cStatus = 2;
    EXPECT_EQ(Schritt(), 4);
    EXPECT_EQ(atAblauf[0].bZeilenAnzeige.load(), 1);
    EXPECT_EQ(atAblauf[0].bZeilenTextGefunden.load(), 0);
    EXPECT_EQ(atAblauf[0].pZeilenText.load(), KEINE_ADRESSE);

    // G11.0 switches it off again.
    Laden(Satz(287, {0}));
    atAblauf[0].bZeilenAnzeige = 1;
    // G11.0 clears the display flag and moves the slot 4 words. It does not need the allowed flag.
    EXPECT_EQ(Schritt(), 4);
    EXPECT_EQ(atAblauf[0].bZeilenAnzeige.load(), 0);
}

}  // namespace
