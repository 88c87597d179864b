// The register, string and bit units (100, 101, 103, 104, 105, 110, 120, 130,
// 131) over real loopback connections: a standard client (libmodbus) where the
// replies are standard, a raw client for the 80/81-byte STRING reads and the
// byte-exact layouts, and the limits that keep every write inside its area.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "core/battery_area.h"
#include "interpreter/step.h"
#include "platform/display.h"
#include "platform/shared.h"
#include "units_fixture.h"

#ifdef TVX_MIT_LIBMODBUS
#include <modbus.h>
#endif

using namespace modbus_test;

namespace {

// Adds nothing to the shared fixture. Each test gets the battery area, the cleared process image,
// basic mode and both servers from ModbusEinheiten.
class RegisterEinheiten : public ModbusEinheiten {};

// Takes a 1-based string number, so string n is StringVariablen[n - 1]. The whole area is zeroed
// first, which leaves a shorter text NUL-terminated.
void StringSetzen(int n, const std::string& text) {
    std::memset(StringVariablen[n - 1], 0, STRINGVARIABLE_LAENGE);
    std::memcpy(StringVariablen[n - 1], text.data(), text.size());
}

// ---- N- and R-registers ------------------------------------------------------------------------

TEST_F(RegisterEinheiten, NRegistersReadLowWordFirstAndWriteByTheByteCount) {
    // 258 is 0x0102, so the reply's first value reads 01 02 then 00 00 (low word first), and -1
    // gives FF FF FF FF.
    NRegister[0] = 258;
    NRegister[1] = -1;
    NRegister[8191] = 0x11223344;
    EXPECT_EQ(Hex(Daten(Anfrage(100, 3, 0, 4))), "01 02 00 00 00 0B 64 03 08 01 02 00 00 FF FF FF FF");
    // Start 16382 halves to index 8191, the last N-register. 0x11223344 comes back as its low word
    // 33 44 before 11 22.
    EXPECT_EQ(Hex(LeseDaten(Daten(Anfrage(100, 3, 16382, 2)))), "33 44 11 22");
    // Start 1 is index 0 as well (start / 2).
    EXPECT_EQ(Lang(LeseDaten(Daten(Anfrage(100, 3, 1, 2))), 0), 258u);
    // 126 registers are 63 values and 252 data bytes. The limits test below refuses 128 registers
    // (64 values) with exception 3.
    EXPECT_EQ(LeseDaten(Daten(Anfrage(100, 3, 0, 126))).size(), 252u);

    // FC16 start 10: index 5; byte count 8 writes N6 and N7 (indexes 5, 6),
    // byte count 6 (count 3) writes index 5 only.
    const Bytes acht = Fc16(100, 10, {0x5678, 0x1234, 0xFFFF, 0xFFFF});
    // Fc16 puts count 4 and byte count 8 into the request. The server takes the number of values
    // from the byte count, two registers per value.
    EXPECT_TRUE(SchreibAntwort(Daten(acht), acht));
    EXPECT_EQ(NRegister[5], 0x12345678);
    EXPECT_EQ(NRegister[6], -1);
    // Clearing both values shows that the shorter write below reaches index 5 alone: byte count 6
    // covers one whole value, and the third register is dropped.
    NRegister[5] = 0;
    NRegister[6] = 0;
    const Bytes sechs = Fc16(100, 10, {7, 0, 9});
    EXPECT_TRUE(SchreibAntwort(Daten(sechs), sechs));
    EXPECT_EQ(NRegister[5], 7);
    EXPECT_EQ(NRegister[6], 0);
}

TEST_F(RegisterEinheiten, RRegistersCarryTheirIeeeBitsLowWordFirst) {
    // Start 6 below halves to index 3, so the read returns R4 and R5 as 00 00 3F C0 and 00 00 C0
    // 10.
    RRegister[3] = 1.5f;  // 0x3FC00000
    RRegister[4] = -2.25f;
    const Bytes d = LeseDaten(Daten(Anfrage(101, 3, 6, 4)));
    EXPECT_EQ(Hex(d), "00 00 3F C0 00 00 C0 10");
    const uint32_t nan = 0x7FC00123;  // a NaN payload arrives unchanged
    // Start 20 halves to index 10. The NaN is passed as raw register halves, so any float
    // conversion on the way would show in the bit pattern compared below.
    const Bytes w = Fc16(101, 20, {Tief(123.25f), Hoch(123.25f), Tief(nan), Hoch(nan)});
    EXPECT_TRUE(SchreibAntwort(Daten(w), w));
    EXPECT_EQ(RRegister[10], 123.25f);
    EXPECT_EQ(std::bit_cast<uint32_t>(RRegister[11]), nan);
}

TEST_F(RegisterEinheiten, RegisterRequestsOutsideTheLimitsChangeNothing) {
    // Sentinels in the last value of both areas, plus the zero in NRegister[8190], let the checks
    // after the loop show that no refused request wrote anything.
    NRegister[8191] = 42;
    RRegister[8191] = 4.0f;
    const struct {
        const char* fall;
        Bytes anfrage;
        int ausnahme;
    } faelle[] = {
        {"64 values", Anfrage(100, 3, 0, 128), 3},
        {"index 8192", Anfrage(100, 3, 16384, 2), 2},
        {"last value past the end", Anfrage(100, 3, 16382, 4), 2},
        {"R start past the end", Anfrage(101, 3, 0xFFFE, 2), 2},
        {"FC16 past the end", Fc16(100, 16382, {1, 0, 2, 0}), 2},
        {"FC16 R past the end", Fc16(101, 16382, {1, 0, 2, 0}), 2},
        {"unit 104 past the end", Anfrage(104, 3, 8191, 1), 2},
        {"unit 104 64 registers", Anfrage(104, 3, 0, 64), 3},
        {"unit 104 FC16 past the end", Fc16(104, 16382, {1, 0, 2, 0}), 2},
    };
    // Every case goes to both servers, and both must give the same exception code: 3 for a count
    // over the limit, 2 for a range that leaves the area.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        EXPECT_EQ(Ausnahme(Daten(f.anfrage)), f.ausnahme);
        EXPECT_EQ(Ausnahme(Konsole(f.anfrage)), f.ausnahme);
    }
    EXPECT_EQ(NRegister[8190], 0);
    EXPECT_EQ(NRegister[8191], 42);
    EXPECT_EQ(RRegister[8191], 4.0f);
    // Function codes a register unit does not serve get the empty reply.
    EXPECT_TRUE(LeereAntwort(Daten(Anfrage(100, 4, 0, 2)), 4));
    EXPECT_TRUE(LeereAntwort(Daten(Anfrage(101, 6, 0, 2)), 6));
}

// Unit 104 takes the start as an N index directly and answers one register per two values. Start
// 8190 gives the low bytes 0x34 and 0xFE of 0x1234 and -2.
TEST_F(RegisterEinheiten, Unit104AnswersLowBytesOfRegisterPairsAndStoresNothing) {
    NRegister[8190] = 0x1234;
    NRegister[8191] = -2;
    NRegister[10] = 0x101;
    NRegister[11] = 0x202;
    NRegister[12] = 0x303;
    EXPECT_EQ(Hex(LeseDaten(Daten(Anfrage(104, 3, 8190, 1)))), "34 FE");
    // Count 2 from index 10 covers N11 to N14. The fourth value is 0 and yields the trailing 00.
    EXPECT_EQ(Hex(LeseDaten(Konsole(Anfrage(104, 3, 10, 2)))), "01 02 03 00");
    const Bytes w = Fc16(104, 20, {9, 9});
    // The write is acknowledged like any FC16 but leaves NRegister[10] as it was.
    EXPECT_TRUE(SchreibAntwort(Daten(w), w));
    EXPECT_EQ(NRegister[10], 0x101);
}

// ---- STRING variables ---------------------------------------------------------------------------

TEST_F(RegisterEinheiten, StringReadsAnswer80BytesWhenTheTextEndsAnd81WhenItDoesNot) {
    // The start register divided by 1000 picks the string. Starts 2000 to 2999 all address string
    // 2, and 3000 addresses string 3.
    StringSetzen(2, "AB");
    StringSetzen(3, std::string(80, 'x'));
    StringSetzen(4, "ABCDEF");
    const struct {
        const char* fall;
        uint16_t start, anzahl;
        size_t bytes;
        std::string anfang;
    } faelle[] = {
        {"short text", 2000, 40, 80, "AB"},
        {"any register of the string", 2999, 40, 80, "AB"},
        {"80 characters", 3000, 40, 81, std::string(80, 'x')},
        {"text longer than the count", 4000, 2, 81, "ABCD"},
        {"count beyond 40 is capped", 3000, 100, 81, std::string(80, 'x')},
        {"empty string", 5000, 1, 80, ""},
    };
    // Each case goes to both servers. The reply is 80 bytes when the text ends within the
    // registers asked for and 81 when it does not. For example, count 2 (four bytes) on "ABCDEF"
    // gives 81 bytes: "ABCD" followed by zeros.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        for (bool konsole : {false, true}) {
            const Bytes a = Anfrage(103, 3, f.start, f.anzahl);
            const Bytes antwort = konsole ? Konsole(a) : Daten(a);
            const Bytes d = LeseDaten(antwort);
            ASSERT_EQ(d.size(), f.bytes);
            // The byte-count field must equal the data length even when it is 81, which no whole
            // number of registers gives.
            EXPECT_EQ(antwort[8], f.bytes);
            EXPECT_EQ(std::string(d.begin(), d.begin() + static_cast<long>(f.anfang.size())), f.anfang);
            for (size_t i = f.anfang.size(); i < d.size(); ++i) EXPECT_EQ(d[i], 0) << i;
        }
    }
}

TEST_F(RegisterEinheiten, StringWritesStoreAtMost80CharactersAndANul) {
    StringSetzen(1, std::string(81, 'q'));
    // Start 0x03E8 is 1000, which addresses string 1. Count 45 and byte count 90 carry 90 digits,
    // ten more than the string keeps.
    Bytes lang = RohAnfrage(103, 16, {0x03, 0xE8, 0, 45, 90});
    for (int i = 0; i < 90; ++i) lang.push_back(static_cast<uint8_t>('0' + i % 10));
    LaengeSetzen(lang);
    EXPECT_TRUE(SchreibAntwort(Daten(lang), lang));
    // Only 80 characters are kept, followed by a NUL, so the 81 'q' set before are cut as well.
    EXPECT_EQ(std::strlen(StringVariablen[0]), 80u);
    EXPECT_EQ(std::string(StringVariablen[0], 10), "0123456789");
    EXPECT_EQ(StringVariablen[1][0], 0);  // the next string is untouched

    // Start 64999 addresses string 64, index 63. 'H' in the high byte of the first register makes
    // it the first character.
    const Bytes kurz = Fc16(103, 64999, {('H' << 8) | 'i', '!' << 8});
    EXPECT_TRUE(SchreibAntwort(Konsole(kurz), kurz));
    EXPECT_STREQ(StringVariablen[63], "Hi!");
}

TEST_F(RegisterEinheiten, SwappedStringsPutTheFirstCharacterInTheLowByte) {
    // Unit 105 swaps the two bytes of each register. "1234" therefore reads as 32 31 34 33, and a
    // register holding 'b' high and 'a' low stores "ab".
    StringSetzen(7, "1234");
    EXPECT_EQ(Hex(LeseDaten(Daten(Anfrage(105, 3, 7000, 2)))), "32 31 34 33");
    const Bytes w = Fc16(105, 8000, {('b' << 8) | 'a', ('d' << 8) | 'c'});
    EXPECT_TRUE(SchreibAntwort(Daten(w), w));
    EXPECT_STREQ(StringVariablen[7], "abcd");
    // Unit 105 is not served by the system console.
    EXPECT_EQ(Ausnahme(Konsole(Anfrage(105, 3, 7000, 2))), 2);
}

TEST_F(RegisterEinheiten, BadStringNumbersAreRefusedOnTheDataServerAndStandInOnTheConsole) {
    // 0 and 999 divide to string 0, and 65000 to string 65. The data server refuses all three with
    // exception 2, for reads and writes alike.
    for (uint16_t start : {0, 999, 65000}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(Ausnahme(Daten(Anfrage(103, 3, start, 10))), 2);
        EXPECT_EQ(Ausnahme(Daten(Fc16(103, start, {0x4142}))), 2);
        EXPECT_EQ(Ausnahme(Daten(Anfrage(105, 3, start, 10))), 2);
    }
    // The console serves the message text as the string and shows it.
    const Bytes d = LeseDaten(Konsole(Anfrage(103, 3, 65000, 40)));
    const std::string text = "65000 : Falsche String-Start-Adresse";
    ASSERT_EQ(d.size(), 80u);
    EXPECT_EQ(std::string(d.begin(), d.begin() + static_cast<long>(text.size())), text);
    char gezeigt[256];
    AnzeigeTextHolen(FELD_MELDUNGEN, gezeigt, sizeof gezeigt);
    EXPECT_EQ(std::string(gezeigt), text);
    // A write to a bad number on the console is answered and stores nothing.
    Bytes lang = RohAnfrage(103, 16, {0, 5, 0, 45, 90});
    lang.resize(lang.size() + 90, 'z');
    LaengeSetzen(lang);
    EXPECT_TRUE(SchreibAntwort(Konsole(lang), lang));
    for (int n = 0; n < ANZAHL_STRINGVARIABLEN; ++n) EXPECT_EQ(StringVariablen[n][0], 0) << n;
    // Another function code: the empty reply and the code in the message box.
    EXPECT_TRUE(LeereAntwort(Konsole(Anfrage(103, 4, 1000, 1)), 4));
    AnzeigeTextHolen(FELD_MELDUNGEN, gezeigt, sizeof gezeigt);
    EXPECT_STREQ(gezeigt, "4 : Falsche cVaduvModbusFunctionCode");
}

// ---- bits and marker words ---------------------------------------------------------------------

TEST_F(RegisterEinheiten, BitUnitsReadAndWriteSingleBitsAndMarkTheOutputGroup) {
    // A read from start 2 answers input 3 in its second register. Each bit takes one register,
    // with the value in the low byte.
    EingangSetzen(3, 1);
    MerkerSetzen(8191, 1);
    EXPECT_EQ(Hex(LeseDaten(Daten(Anfrage(110, 3, 2, 3)))), "00 00 00 01 00 00");
    EXPECT_EQ(Hex(LeseDaten(Daten(Anfrage(110, 4, 3, 1)))), "00 01");  // any code reads inputs
    EXPECT_EQ(Hex(LeseDaten(Konsole(Anfrage(130, 3, 8191, 1)))), "00 01");

    // Only the low byte of the FC6 value counts. 0x0100 clears input 8191 although the value is
    // not 0, and 1 sets it again.
    const Bytes letzter = Anfrage(110, 6, 8191, 0x0100);  // low byte 0: clears
    EingangSetzen(8191, 1);
    EXPECT_TRUE(SchreibAntwort(Daten(letzter), letzter));
    EXPECT_EQ(EingangLesen(8191), 0);
    EXPECT_TRUE(SchreibAntwort(Daten(Anfrage(110, 6, 8191, 1)), Anfrage(110, 6, 8191, 1)));
    EXPECT_EQ(EingangLesen(8191), 1);

    const Bytes drei = Fc16(120, 16, {1, 0, 1});
    // Output 17 is set and the change mark cleared first, so the FC16 is seen both clearing a bit
    // and raising the mark.
    AusgangSetzen(17, 1);
    AusgangGeaendert[0] = 0;
    EXPECT_TRUE(SchreibAntwort(Daten(drei), drei));
    EXPECT_EQ(AusgangLesen(16), 1);
    EXPECT_EQ(AusgangLesen(17), 0);
    EXPECT_EQ(AusgangLesen(18), 1);
    EXPECT_NE(AusgangGeaendert[0].load(), 0);  // words 0..3: bit 16 lies in word 1

    // Any nonzero low byte sets the marker; here 7 sets marker 100 to 1.
    const Bytes merker = Anfrage(130, 6, 100, 7);
    EXPECT_TRUE(SchreibAntwort(Konsole(merker), merker));
    EXPECT_EQ(MerkerLesen(100), 1);
}

TEST_F(RegisterEinheiten, TheSystemConsoleOnlyReadsInputs) {
    // FC6 on unit 110 of the console reads with the value as the count.
    EingangSetzen(0, 1);
    // The count of 2 reads inputs 0 and 1. Input 1 is checked to stay 0, so nothing was written.
    const Bytes d = LeseDaten(Konsole(Anfrage(110, 6, 0, 2)));
    EXPECT_EQ(Hex(d), "00 01 00 00");
    EXPECT_EQ(EingangLesen(1), 0);
    // Through the console an FC16 reads as well, here one input from start 0.
    EXPECT_EQ(Hex(LeseDaten(Konsole(Fc16(110, 0, {1})))), "00 01");
}

TEST_F(RegisterEinheiten, BitRequestsOutsideTheImageAreRefusedAndWriteNothing) {
    // Clears the last marker word so the checks after the loop see any bit that a refused request
    // wrote.
    MerkerWortSchreiben(8192, 0);
    const struct {
        const char* fall;
        Bytes anfrage;
        int ausnahme;
    } faelle[] = {
        {"FC6 bit 8192", Anfrage(110, 6, 8192, 1), 2},
        {"FC6 output 65535", Anfrage(120, 6, 65535, 1), 2},
        {"read past the end", Anfrage(130, 3, 8190, 3), 2},
        {"read 127 bits", Anfrage(120, 3, 0, 127), 3},
        // The values of an FC16 must all land inside the image, whatever
        // its count field says.
        {"FC16 three markers from 8190", Fc16(130, 8190, {1, 1, 1}), 2},
        {"FC16 outputs from 8191", Fc16(120, 8191, {1, 1}), 2},
        {"FC16 127 values", Fc16Viele(130, 0, 127, 1), 3},
        {"marker word 512", Anfrage(131, 6, 512, 1), 2},
        {"marker words past the end", Anfrage(131, 3, 500, 13), 2},
        {"64 marker words", Anfrage(131, 3, 0, 64), 3},
    };
    // Each case goes to the data server only. The three oversized counts (127 bits, 127 values, 64
    // marker words) get 3, and ranges leaving the image get 2.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        EXPECT_EQ(Ausnahme(Daten(f.anfrage)), f.ausnahme);
    }
    EXPECT_EQ(MerkerLesen(8190), 0);
    EXPECT_EQ(MerkerLesen(8191), 0);
    EXPECT_EQ(AusgangLesen(8191), 0);
    EXPECT_EQ(AusgangsWortLesen(8192), 0);
}

TEST_F(RegisterEinheiten, MarkerWordsReadAndWriteWholeWords) {
    // Unit 131 addresses whole 16-bit marker words and stores the full FC6 value in word 511.
    const Bytes w = Anfrage(131, 6, 511, 0xA55A);
    EXPECT_TRUE(SchreibAntwort(Daten(w), w));
    EXPECT_EQ(MerkerWortLesen(8192), 0xA55A);
    EXPECT_EQ(MerkerLesen(16 * 511 + 1), 1);
    MerkerWortSchreiben(1, 0x0102);
    EXPECT_EQ(Hex(LeseDaten(Konsole(Anfrage(131, 3, 0, 2)))), "01 02 00 00");
    EXPECT_EQ(Hex(LeseDaten(Daten(Anfrage(131, 3, 510, 2)))), "00 00 A5 5A");
    // FC16 is not served on marker words and gets the empty reply with code 16.
    EXPECT_TRUE(LeereAntwort(Daten(Fc16(131, 0, {1})), 16));
}

// ---- a standard client and a running program --------------------------------------------------

#ifdef TVX_MIT_LIBMODBUS

modbus_t* Verbinden(int unit) {
    // Connects to the data server with a three-second reply timeout. On any failure the context is
    // freed and nullptr returned, so callers only assert on the pointer.
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", DatenPort());
    if (ctx == nullptr) return nullptr;
    modbus_set_response_timeout(ctx, 3, 0);
    modbus_set_slave(ctx, unit);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return nullptr;
    }
    return ctx;
}

// Closes before freeing. Each test pairs every successful Verbinden with one Trennen.
void Trennen(modbus_t* ctx) {
    modbus_close(ctx);
    modbus_free(ctx);
}

// Wraps the interpreter step in a plain function so it can be passed to SimulationStarten.
void InterpreterTakt() { AblaufInterpreterSchritt(); }

// A program waits in a loop until N1 = 5 (CASE.JMP. on N1 back to the loop for
// every other value), then sets N2 := 7. A standard client
// writes N1 with function code 16 on unit 100 of the data server while the
// simulated clock steps the program.
TEST_F(RegisterEinheiten, AProgramWaitingForN1GoesOnWhenAClientWritesIt) {
    // Restarts the simulated clock with InterpreterTakt, so the program advances while the test
    // sleeps.
    SimulationBeenden();
    SimulationStarten(InterpreterTakt);
    // The CASE sends every value of N1 except 5 back to label L; 5 reaches W and sets N2 := 7. If
    // Anmelden fails, the compiler's error text is printed.
    ASSERT_EQ(Anmelden("WARTEN", "ZNC", "$L\rCASE.JMP.N1\r(L)\r(L)\r(L)\r(L)\r(W)\rELSE L\r$W\rN2:=7\rEND\r"), 0)
        << acKompilerFehlerText;
    Starten(1, "WARTEN");
    Sleep(20);
    // NRegister[1] is N2, still 0 while the program waits.
    EXPECT_EQ(Lade(NRegister[1]), 0);
    EXPECT_EQ(atAblauf[1].bLaeuft.load(), 1);

    modbus_t* ctx = Verbinden(100);
    ASSERT_NE(ctx, nullptr);
    const uint16_t vier[2] = {4, 0};
    // Registers 0 and 1 hold N1 low word first, so {4, 0} writes N1 = 4.
    ASSERT_EQ(modbus_write_registers(ctx, 0, 2, vier), 2);  // N1 = 4: still waiting
    Sleep(20);
    EXPECT_EQ(Lade(NRegister[1]), 0);
    const uint16_t fuenf[2] = {5, 0};
    ASSERT_EQ(modbus_write_registers(ctx, 0, 2, fuenf), 2);
    Sleep(20);
    EXPECT_EQ(Lade(NRegister[0]), 5);
    EXPECT_EQ(Lade(NRegister[1]), 7);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);

    // The program's result read back through the same client.
    uint16_t werte[4] = {};
    // Four registers cover N1 and N2; werte[0] and werte[2] are their low words.
    ASSERT_EQ(modbus_read_registers(ctx, 0, 4, werte), 4);
    EXPECT_EQ(werte[0], 5);
    EXPECT_EQ(werte[2], 7);
    Trennen(ctx);
}

TEST_F(RegisterEinheiten, AStandardClientReadsAndWritesRegistersStringsAndBits) {
    modbus_t* r = Verbinden(101);
    ASSERT_NE(r, nullptr);
    RRegister[0] = 3.14159f;
    uint16_t w[2] = {};
    ASSERT_EQ(modbus_read_registers(r, 0, 2, w), 2);
    // The two registers rebuild the float low word first, the same layout the raw tests of unit
    // 101 check.
    EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(w[0]) | static_cast<uint32_t>(w[1]) << 16), 3.14159f);
    const uint16_t zwei[2] = {Tief(-0.5f), Hoch(-0.5f)};
    ASSERT_EQ(modbus_write_registers(r, 2, 2, zwei), 2);
    EXPECT_EQ(RRegister[1], -0.5f);
    // Registers beyond the last R-register: exception 2 (illegal data address).
    uint16_t vier[4] = {};
    // Start 16382 is index 8191, so two values run past the area. libmodbus turns exception 2 into
    // -1 and sets errno to EMBXILADD.
    EXPECT_EQ(modbus_read_registers(r, 16382, 4, vier), -1);
    EXPECT_EQ(errno, EMBXILADD);
    Trennen(r);

    modbus_t* s = Verbinden(103);
    ASSERT_NE(s, nullptr);
    const uint16_t text[3] = {('O' << 8) | 'K', ('!' << 8), 0};
    // Start 10000 is string 10 (index 9). The three registers carry "OK!" and a terminating zero.
    ASSERT_EQ(modbus_write_registers(s, 10000, 3, text), 3);
    EXPECT_STREQ(StringVariablen[9], "OK!");
    Trennen(s);

    modbus_t* o = Verbinden(120);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(modbus_write_register(o, 40, 1), 1);
    EXPECT_EQ(AusgangLesen(40), 1);
    uint16_t bits[3] = {};
    // One register per output, so outputs 39 and 41 read 0 on either side of output 40.
    ASSERT_EQ(modbus_read_registers(o, 39, 3, bits), 3);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 1);
    EXPECT_EQ(bits[2], 0);
    EXPECT_EQ(modbus_write_register(o, 8192, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);
    Trennen(o);
}

#endif

}  // namespace
