// Operand resolution in the executing slot: direct, indirect, immediate and
// program-local codes, their sequence errors 519 to 522 (and 532 for STRING
// numbers), and the shared bit and name helpers.
#include <climits>
#include <cmath>
#include <limits>

#include "core/process_image.h"
#include "interpreter_fixture.h"

namespace {

// The slot under test; FehlerPruefen expects every raised error to name this slot and the program
// LOKAL.
constexpr int32_t SLOT = 7;

// Each test starts with LOKAL running in slot 7 as the executing slot, with its locals set to
// known values, so a local code reads a predictable register.
class Operanden : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        RohProgramm("LOKAL", {13, 4, 1, 0});
        Starten(SLOT, "LOKAL");
        // Local codes (0x6000 upwards) resolve in the executing slot's program; the tests reach
        // LOKAL's locals through directory row 0.
        lAktuellerAblauf = SLOT;
        lFehlerAchse = 3;  // the resolvers leave the axis alone
        // Local N i holds 100 + i and local R i holds 0.5 + i; for example, code 0x6002 reads 102.
        for (int i = 0; i < ANZAHL_LOKALE_VARIABLEN; ++i) {
            TVXProgramme[0].alLokaleN[i] = 100 + i;
            TVXProgramme[0].afLokaleR[i] = 0.5f + static_cast<float>(i);
        }
    }
    void TearDown() override {
        // Cleared so that no later test finds slot 7 still marked as executing.
        lAktuellerAblauf = -1;
        InterpreterTest::TearDown();
    }
    // Checks the error state after a resolution and clears it.
    static void FehlerPruefen(int32_t erwartet) {
        // The slot, program name and axis are checked only when an error is expected, because they
        // are recorded only along with a raised error.
        EXPECT_EQ(lAblaufFehlernummer.load(), erwartet);
        if (erwartet != 0) {
            EXPECT_EQ(lFehlerAblauf.load(), SLOT);
            EXPECT_STREQ(acFehlerProgramm, "LOKAL");
            EXPECT_EQ(lFehlerAchse.load(), 3);
        }
        FehlerZustandLoeschen();
        // The axis is set back to 3 after clearing, so the next check can again show that the
        // resolver left it unchanged.
        lFehlerAchse = 3;
    }
};

// ---- N and R references ------------------------------------------------------------------------------

TEST_F(Operanden, NReferencesByCode) {
    tTVXProgramm& z = TVXProgramme[0];
    const struct {
        uint16_t code;
        int32_t n5;        // N-Register 5 (index 4), the index register of 0x2004
        int32_t* adresse;  // expected, null for an error
        int32_t fehler;
        int32_t nummer;    // HoleNRegisterNummer
    } faelle[] = {
        {0x0000, 0, &NRegister[0], 0, 0},
        {0x1FFF, 0, &NRegister[8191], 0, 8191},
        {0x2004, 10, &NRegister[9], 0, 9},
        {0x2004, 8192, &NRegister[8191], 0, 8191},
        {0x2004, 0, nullptr, 521, 0},
        {0x2004, -5, nullptr, 521, 0},
        {0x2004, INT32_MIN, nullptr, 521, 0},
        {0x2004, 8193, nullptr, 522, 0},
        {0x2004, INT32_MAX, nullptr, 522, 0},
        {0x3FFF, 0, nullptr, 521, 0},          // N-Register 8192 holds 0
        {0x4019, 0, nullptr, 522, 0},          // an immediate names no register
        {0x6000, 0, &z.alLokaleN[0], 0, 0},
        {0x600F, 0, &z.alLokaleN[15], 0, 15},
        {0x6010, 0, nullptr, 522, 0},          // beyond the 16 locals
        {0xFFFF, 0, nullptr, 521, 0},          // negative as a signed code
        {0x8000, 0, nullptr, 521, 0},
    };
    // Each code goes through both the address resolver and the number resolver, and the same error
    // is expected from each; on failure the number comes back as 0. Example: 0x2004 with N5 = 10
    // names N10, which is index 9.
    for (const auto& f : faelle) {
        SCOPED_TRACE(::testing::Message() << std::hex << f.code << " N5=" << std::dec << f.n5);
        // The low bits of 0x2004 pick index 4, so N5 serves as the index register; its value is a
        // 1-based register number, and 0 or a negative value raises 521 while a value above 8192
        // raises 522.
        NRegister[4] = f.n5;
        // The uint16_t code is passed as int16_t, so 0x8000 and 0xFFFF arrive negative and raise
        // 521.
        EXPECT_EQ(HoleNRegister(static_cast<int16_t>(f.code)), f.adresse);
        FehlerPruefen(f.fehler);
        EXPECT_EQ(HoleNRegisterNummer(static_cast<int16_t>(f.code)), f.nummer);
        FehlerPruefen(f.fehler);
    }
}

TEST_F(Operanden, RReferencesIndirectThroughAnRRegisterTruncated) {
    tTVXProgramm& z = TVXProgramme[0];
    const struct {
        uint16_t code;
        float r5;
        float* adresse;
        int32_t fehler;
    } faelle[] = {
        {0x0003, 0.0f, &RRegister[3], 0},
        {0x2004, 2.9f, &RRegister[1], 0},
        {0x2004, 8192.7f, &RRegister[8191], 0},
        {0x2004, 1.0f, &RRegister[0], 0},
        {0x2004, 0.99f, nullptr, 521},
        {0x2004, -3.5f, nullptr, 521},
        {0x2004, std::numeric_limits<float>::quiet_NaN(), nullptr, 521},
        {0x2004, 8193.0f, nullptr, 522},
        {0x2004, 1e20f, nullptr, 522},
        {0x2004, -std::numeric_limits<float>::infinity(), nullptr, 521},
        {0x6001, 0.0f, &z.afLokaleR[1], 0},
        {0x4000, 0.0f, nullptr, 522},
    };
    // If N5's value (3) were used, 0x2004 would land on R3 (index 2) and not on RRegister[1], so
    // the 2.9f case tells the two sources apart.
    NRegister[4] = 3;  // an N value must not be used for R indirection
    for (const auto& f : faelle) {
        SCOPED_TRACE(::testing::Message() << std::hex << f.code << " R5=" << f.r5);
        // The R value is truncated to a 1-based number: 2.9 becomes 2 (index 1) and 8192.7 becomes
        // 8192 (index 8191); 0.99, negative values, NaN and minus infinity raise 521, while 1e20
        // raises 522.
        RRegister[4] = f.r5;
        EXPECT_EQ(HoleRRegister(static_cast<int16_t>(f.code)), f.adresse);
        FehlerPruefen(f.fehler);
    }
    RRegister[4] = 2.9f;
    // The number resolver returns the 0-based index: R5 = 2.9 gives 1, and local code 0x600A gives
    // 10.
    EXPECT_EQ(HoleRRegisterNummer(0x2004), 1);
    EXPECT_EQ(HoleRRegisterNummer(0x600A), 10);
    FehlerPruefen(0);
}

// ---- values --------------------------------------------------------------------------------------------

TEST_F(Operanden, ValueOperandsByCode) {
    NRegister[5] = -77;
    NRegister[9] = 1234;
    // Read only later by HoleIndexOperand(0x0000), where N1 = 1 gives index 0.
    NRegister[0] = 1;
    const struct {
        uint16_t code;
        int32_t n5;
        int ergebnis;
        int32_t wert;   // expected value (unchanged 4711 on failure)
        int32_t fehler;
    } faelle[] = {
        {0x4019, 0, 1, 25, 0},
        {0x4000, 0, 1, 0, 0},
        {0x5FFF, 0, 1, 8191, 0},
        {0x0005, 0, 1, -77, 0},
        {0x2004, 10, 1, 1234, 0},
        {0x2004, 0, 0, 4711, 521},
        {0x2004, 8193, 0, 4711, 522},
        {0x6002, 0, 1, 102, 0},
        {0x6010, 0, 0, 4711, 522},
        {0xFFFF, 0, 0, 4711, 522},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(::testing::Message() << std::hex << f.code);
        NRegister[4] = f.n5;
        int32_t wert = 4711;
        // An immediate carries its value in the low 13 bits: 0x4019 gives 25 and 0x5FFF gives
        // 8191. On failure the result is 0 and the output keeps 4711; here 0xFFFF raises 522, not
        // the 521 that HoleNRegister raises.
        EXPECT_EQ(HoleOperandWert(f.code, &wert), f.ergebnis);
        EXPECT_EQ(wert, f.wert);
        FehlerPruefen(f.fehler);
    }
    int32_t index = 0;
    // An index operand is the value minus one: immediate 25 gives 24.
    EXPECT_EQ(HoleIndexOperand(0x4019, &index), 1);
    EXPECT_EQ(index, 24);
    EXPECT_EQ(HoleIndexOperand(0x0000, &index), 1);
    EXPECT_EQ(index, 0);
    NRegister[0] = INT32_MIN;
    EXPECT_EQ(HoleIndexOperand(0x0000, &index), 1);
    // The test pins that N1 = INT32_MIN comes back as INT32_MAX.
    EXPECT_EQ(index, INT32_MAX);
    index = 99;
    NRegister[4] = 0;
    EXPECT_EQ(HoleIndexOperand(0x2004, &index), 0);
    // A failed index resolution leaves the output at its earlier 99.
    EXPECT_EQ(index, 99);
    FehlerPruefen(521);
}

// Without an executing program a local code finds no locals.
TEST_F(Operanden, LocalCodesWithoutAProgramRaiseAnError) {
    // With the slot's pointer to local N values cleared, local codes find nothing and raise 521.
    Speichere(atAblaufKontext[SLOT].plLokaleN, static_cast<int32_t*>(nullptr));
    int32_t wert = 5;
    EXPECT_EQ(HoleOperandWert(0x6000, &wert), 0);
    EXPECT_EQ(wert, 5);
    FehlerPruefen(521);
    EXPECT_EQ(HoleNRegister(0x6000), nullptr);
    FehlerPruefen(521);
    // With no executing slot, only the error number is checked, because FehlerPruefen's checks of
    // slot and program would not hold.
    lAktuellerAblauf = -1;
    EXPECT_EQ(HoleRRegister(0x6000), nullptr);
    EXPECT_EQ(lAblaufFehlernummer.load(), 521);
}

// ---- STRINGs --------------------------------------------------------------------------------------------

TEST_F(Operanden, StringOperandZeroIsTheSlotsOwnString) {
    // STRING 0 is the executing slot's own string; STRING n from 1 to 64 is StringVariablen[n -
    // 1].
    EXPECT_EQ(HoleStringVariable(0), atAblauf[SLOT].acString);
    EXPECT_EQ(HoleStringVariable(1), StringVariablen[0]);
    EXPECT_EQ(HoleStringVariable(64), StringVariablen[63]);
    FehlerPruefen(0);
    // Moving the executing slot to 2 shows that STRING 0 follows it. Slot 7 is restored before the
    // error cases, because FehlerPruefen expects SLOT.
    lAktuellerAblauf = 2;
    EXPECT_EQ(HoleStringVariable(0), atAblauf[2].acString);
    lAktuellerAblauf = SLOT;
    // Numbers outside 0 to 64, including negatives, give null and raise
    // FEHLER_WERT_AUSSERHALB_BEREICH.
    for (int16_t s : {65, -1, 32767, -32768}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(HoleStringVariable(s), nullptr);
        FehlerPruefen(FEHLER_WERT_AUSSERHALB_BEREICH);
    }
}

// ---- markers ----------------------------------------------------------------------------------------------

TEST_F(Operanden, IndirectMarkersResolveToWordAndBit) {
    const struct {
        int32_t n5;
        int ergebnis;
        uint16_t wort;
        uint16_t bit;
        int32_t fehler;
    } faelle[] = {
        {17, 1, 1, 0, 0},   {1, 1, 0, 0, 0},      {8192, 1, 511, 15, 0}, {16, 1, 0, 15, 0},
        {0, 0, 0, 0, 519},  {-9, 0, 0, 0, 519},   {8193, 0, 0, 0, 520},  {INT32_MAX, 0, 0, 0, 520},
        {INT32_MIN, 0, 0, 0, 519},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.n5);
        // The value in N5 is a 1-based marker number split into word (v - 1) / 16 and bit (v - 1)
        // % 16: 17 gives word 1, bit 0, and 8192 gives word 511, bit 15. Values of 0 or less raise
        // 519, values above 8192 raise 520, and on failure both outputs are set to 0.
        NRegister[4] = f.n5;
        uint16_t wort = 0x2004;
        uint16_t bit = 7;
        EXPECT_EQ(LoeseIndirektenMerkerAuf(&wort, &bit), f.ergebnis);
        EXPECT_EQ(wort, f.wort);
        EXPECT_EQ(bit, f.bit);
        FehlerPruefen(f.fehler);
    }
    // Local codes and direct words pass unchanged.
    for (uint16_t code : {uint16_t{0x6003}, uint16_t{0x0010}}) {
        uint16_t wort = code;
        uint16_t bit = 9;
        EXPECT_EQ(LoeseIndirektenMerkerAuf(&wort, &bit), 1);
        EXPECT_EQ(wort, code);
        EXPECT_EQ(bit, 9);
    }
    FehlerPruefen(0);
}

TEST_F(Operanden, MarkersAndLocalBitsAreSetTestedAndCleared) {
    tTVXProgramm& z = TVXProgramme[0];
    // Setting and clearing return the marker word after the change (0x8000, then 0x8001, then
    // 0x0001), while testing returns only the masked bit.
    EXPECT_EQ(MerkerOderLokalSetzen(3, 15), 0x8000);
    EXPECT_EQ(Merker[3], 0x8000);
    EXPECT_EQ(MerkerOderLokalSetzen(3, 0), 0x8001);
    EXPECT_EQ(MerkerOderLokalTesten(3, 15), 0x8000);
    EXPECT_EQ(TesteBitInWort(&Merker[3], 15), 1);
    EXPECT_EQ(MerkerOderLokalLoeschen(3, 15), 0x0001);
    EXPECT_EQ(MerkerOderLokalTesten(3, 15), 0);

    // A local marker is one byte per local: any bit number sets it to 1, testing it with bit 0
    // reads 1, and setting it returns 0.
    EXPECT_EQ(MerkerOderLokalSetzen(0x6002, 4), 0);
    EXPECT_EQ(z.abLokaleMerker[2], 1);
    EXPECT_EQ(MerkerOderLokalTesten(0x6002, 0), 1);
    MerkerOderLokalLoeschen(0x6002, 0);
    EXPECT_EQ(z.abLokaleMerker[2], 0);

    // Out of range: nothing written, 0.
    std::vector<uint16_t> vorher(Merker, Merker + ANZAHL_MERKER_WORTE);
    // Word 512, word 0x1FFF, bit 16, local 0x6010 and test word 600 each give 0; the markers
    // compared below and the local bytes show that nothing was written, and no error is raised.
    EXPECT_EQ(MerkerOderLokalSetzen(512, 0), 0);
    EXPECT_EQ(MerkerOderLokalSetzen(0x1FFF, 0), 0);
    EXPECT_EQ(MerkerOderLokalSetzen(3, 16), 0);
    EXPECT_EQ(MerkerOderLokalSetzen(0x6010, 0), 0);
    EXPECT_EQ(MerkerOderLokalTesten(600, 0), 0);
    EXPECT_EQ(std::vector<uint16_t>(Merker, Merker + ANZAHL_MERKER_WORTE), vorher);
    for (int i = 0; i < ANZAHL_LOKALE_VARIABLEN; ++i) EXPECT_EQ(z.abLokaleMerker[i], 0) << i;
    FehlerPruefen(0);
}

TEST_F(Operanden, BitHelpersOnWordsInputsAndOutputs) {
    uint16_t w = 0x0100;
    // SetzeBitInWort and LoescheBitInWort return the word as it was before the change. Bit 16
    // returns 0 and leaves the word as it was.
    EXPECT_EQ(SetzeBitInWort(&w, 3), 0x0100);
    EXPECT_EQ(w, 0x0108);
    EXPECT_EQ(LoescheBitInWort(&w, 8), 0x0108);
    EXPECT_EQ(w, 0x0008);
    EXPECT_EQ(TesteBitInWort(&w, 3), 1);
    EXPECT_EQ(TesteBitInWort(&w, 4), 0);
    EXPECT_EQ(SetzeBitInWort(&w, 16), 0);
    EXPECT_EQ(w, 0x0008);
    std::atomic<uint16_t> a{0};
    // The atomic overload follows the same rule: 0 was the word before bit 15 was set.
    EXPECT_EQ(SetzeBitInWort(&a, 15), 0);
    EXPECT_EQ(TesteBitInWort(&a, 15), 1);
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(awBitMaske[n], 1u << n);
        // Each inverse mask is the exact complement of its mask.
        EXPECT_EQ(static_cast<uint16_t>(awBitMaske[n] ^ awBitMaskeInvers[n]), 0xFFFF);
    }

    Eingaenge[2] = 0x0010;
    Ausgaenge[511] = 0x8000;
    // Input and output tests return the masked bit; word 512 and bit 20 give 0.
    EXPECT_EQ(EingangTesten(2, 4), 0x0010);
    EXPECT_EQ(EingangTesten(2, 5), 0);
    EXPECT_EQ(AusgangTesten(511, 15), 0x8000);
    EXPECT_EQ(AusgangTesten(512, 15), 0);
    EXPECT_EQ(EingangTesten(2, 20), 0);
    // Reset so that later tests find these words at zero.
    Eingaenge[2] = 0;
    Ausgaenge[511] = 0;
}

// ---- names and text lines ----------------------------------------------------------------------------------

TEST_F(Operanden, NamesAndTextLines) {
    const char quelle[20] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                             'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'};
    uint16_t woerter[10];
    std::memcpy(woerter, quelle, 20);
    char name[22];
    // The name is filled with 'x' first, so the two checks below show that the copy ends with
    // zeros at both byte 20 and byte 21.
    std::memset(name, 'x', sizeof name);
    KopiereName20(name, woerter);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(name[21], 0);

    const char* text = "A\rBB\rCCC\r";
    // Line n starts after the n-th CR; a request past the last line returns the start of the last
    // line. With no CR at all (the empty text), the text itself is returned.
    EXPECT_EQ(SucheTextZeile(text, 0), text);
    EXPECT_EQ(SucheTextZeile(text, 1), text + 2);
    EXPECT_EQ(SucheTextZeile(text, 2), text + 5);
    EXPECT_EQ(SucheTextZeile(text, 3), text + 5);  // the CR before the NUL starts no line
    EXPECT_EQ(SucheTextZeile(text, 99), text + 5);
    const char* ohneCr = "A\rB";
    EXPECT_EQ(SucheTextZeile(ohneCr, 5), ohneCr + 2);
    const char* leer = "";
    EXPECT_EQ(SucheTextZeile(leer, 3), leer);
}

}  // namespace
