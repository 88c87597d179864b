// The numeric commands run through the interpreter step: hand-built records
// (opcode, length, line, operands) followed by END in slot 2.
#include <bit>
#include <cmath>
#include <limits>

#include "core/process_image.h"
#include "interpreter/bit_fields.h"
#include "interpreter/numeric.h"
#include "interpreter/operands.h"
#include "interpreter/step.h"
#include "interpreter_fixture.h"

namespace {

using Worte = std::vector<uint16_t>;
// Written into the line word of every record that Satz builds; LineQueries reads it back through
// opcode 432 and expects exactly this value.
constexpr uint16_t ZEILE = 7;
// The 32-bit integer limits are the edges at which the tables below check wrap-around, saturation
// and the INT_MIN/-1 case.
constexpr int32_t INT_MIN32 = std::numeric_limits<int32_t>::min();
constexpr int32_t INT_MAX32 = std::numeric_limits<int32_t>::max();
const float NAN_F = std::numeric_limits<float>::quiet_NaN();

// Lo and Hi split a 32-bit literal into two record words, low word first, which is the order every
// builder below writes. For example, 0x80000001 becomes the words 0x0001 and 0x8000.
uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
// The float's bit pattern lets tests compare results exactly. This tells -0.0 apart from +0.0,
// which == cannot do.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Record builders by operand form.
Worte Satz(uint16_t op, Worte operanden) {
    // Every record starts with three header words: opcode, total length in words (the header plus
    // the operands), and line. F3 with its five operands is therefore 8 words long, and 8 is the
    // ip that a successful F3 step leaves behind.
    Worte w{op, static_cast<uint16_t>(3 + operanden.size()), ZEILE};
    w.insert(w.end(), operanden.begin(), operanden.end());
    return w;
}
// F1 carries a target and a 32-bit literal, which makes a 6-word record. The trigonometry table
// expects an ip of 6 for this reason.
Worte F1(uint16_t op, uint16_t t, uint32_t lit) { return Satz(op, {t, Lo(lit), Hi(lit)}); }
Worte F1(uint16_t op, uint16_t t, float lit) { return F1(op, t, Bits(lit)); }
// F2 carries a target and one source plus a zero word, so it is as long as F1.
Worte F2(uint16_t op, uint16_t t, uint16_t q) { return Satz(op, {t, q, 0}); }
// F3 carries a target, a source, a zero word and a literal, which makes an 8-word record.
Worte F3(uint16_t op, uint16_t t, uint16_t q, uint32_t lit) { return Satz(op, {t, q, 0, Lo(lit), Hi(lit)}); }
Worte F3(uint16_t op, uint16_t t, uint16_t q, float lit) { return F3(op, t, q, Bits(lit)); }
// F4 carries a target and two sources with no padding, which makes 6 words.
Worte F4(uint16_t op, uint16_t t, uint16_t q1, uint16_t q2) { return Satz(op, {t, q1, q2}); }
// F5 is F3 with the literal placed before the source, for the k-N2 and k/N2 forms.
Worte F5(uint16_t op, uint16_t t, uint32_t lit, uint16_t q) { return Satz(op, {t, Lo(lit), Hi(lit), q, 0}); }
Worte F5(uint16_t op, uint16_t t, float lit, uint16_t q) { return F5(op, t, Bits(lit), q); }
// F6 writes a result into a marker given by a marker word and a bit, and compares a register with
// a literal. The record is 8 words, the ip every comparison case expects.
Worte F6(uint16_t op, uint16_t mw, uint16_t mb, uint16_t r, uint32_t lit) { return Satz(op, {mw, mb, r, Lo(lit), Hi(lit)}); }
Worte F6(uint16_t op, uint16_t mw, uint16_t mb, uint16_t r, float lit) { return F6(op, mw, mb, r, Bits(lit)); }
// F7 is F6 with a second register in place of the literal, padded with a zero word to the same 8
// words.
Worte F7(uint16_t op, uint16_t mw, uint16_t mb, uint16_t r1, uint16_t r2) { return Satz(op, {mw, mb, r1, r2, 0}); }
// F8 gives the register, the first element counted from zero (19 for output 20) and the number of
// bits.
Worte F8(uint16_t op, uint16_t r, uint16_t erster, uint16_t anzahl) { return Satz(op, {r, erster, anzahl}); }
// Keeps the two's-complement bits of a negative literal. U(-1) is 0xFFFFFFFF, which splits into
// the words 0xFFFF and 0xFFFF.
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
// Concatenates records into one program. a is taken by value so both operands stay untouched.
Worte operator+(Worte a, const Worte& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every test here loads hand-built records as program NUM in slot 2. The checks read the global
// registers, markers and the process image directly.
class Numerik : public InterpreterTest {
protected:
    // Runs `code` (followed by END) in slot 2 for `schritte` steps; the words
    // the slot has moved on from its code start (0: it stayed on the first record).
    int64_t Lauf(Worte code, int schritte = 1) {
        // Slots, directory and error state are reset before each run. Without this, an error
        // number left by an earlier case would fail the next case's check.
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        for (uint16_t w : {uint16_t{13}, uint16_t{4}, uint16_t{99}, uint16_t{0}}) code.push_back(w);
        RohProgramm("NUM", code);
        Starten(2, "NUM");
        // Each step runs at most one record of the slot, so `schritte` is the number of records
        // that get the chance to run.
        for (int i = 0; i < schritte; ++i) AblaufInterpreterSchritt();
        // Ip gives the offset from the program's first word. The tests read 0 as "stayed on the
        // first record", as happens after a refused operation.
        return Ip(2, "NUM");
    }
    // The error number is atomic and is read with load(). It stays 0 while no error has been
    // raised since FehlerLoeschen.
    static int32_t Fehlernummer() { return lAblaufFehlernummer.load(); }
};

// ---- integer arithmetic ------------------------------------------------------------------------------

TEST_F(Numerik, IntegerArithmeticWrapsTruncatesAndRefusesDivisionByZero) {
    // Each case starts with N1 at 777, so a refused operation shows as 777. Worked numbers:
    // 65536*65536 = 2^32 wraps to 0, -7/2 truncates toward zero to -3, and INT_MIN/-1 gives
    // INT_MIN with no error. Division by zero is the only case in this table that raises an error.
    const struct {
        const char* fall;
        Worte satz;
        int32_t n2, n3;
        int32_t erwartet;  // N1 afterwards
        int32_t fehler;
    } faelle[] = {
        {"N1:=k", F1(21, 0, U(-123456)), 0, 0, -123456, 0},
        {"N1:=N2", F2(23, 0, 1), 99, 0, 99, 0},
        {"N1:=N2+k wraps", F3(34, 0, 1, U(1)), INT_MAX32, 0, INT_MIN32, 0},
        {"N1:=N2-k wraps", F3(35, 0, 1, U(1)), INT_MIN32, 0, INT_MAX32, 0},
        {"N1:=N2*k wraps", F3(36, 0, 1, U(65536)), 65536, 0, 0, 0},
        {"N1:=N2/k -7/2", F3(37, 0, 1, U(2)), -7, 0, -3, 0},
        {"N1:=N2/k 7/2", F3(37, 0, 1, U(2)), 7, 0, 3, 0},
        {"N1:=N2/0", F3(37, 0, 1, U(0)), 7, 0, 777, 532},
        {"N1:=N2/k min/-1", F3(37, 0, 1, U(-1)), INT_MIN32, 0, INT_MIN32, 0},
        {"N1:=N2+N3", F4(38, 0, 1, 2), 40, 2, 42, 0},
        {"N1:=N2-N3", F4(39, 0, 1, 2), 40, 50, -10, 0},
        {"N1:=N2*N3", F4(40, 0, 1, 2), -6, 7, -42, 0},
        {"N1:=N2/N3", F4(41, 0, 1, 2), -9, 4, -2, 0},
        {"N1:=N2/N3 by 0", F4(41, 0, 1, 2), -9, 0, 777, 532},
        {"N1:=N2&k", F3(424, 0, 1, 0xFF00FF00u), -1, 0, static_cast<int32_t>(0xFF00FF00u), 0},
        {"N1:=N2&N3", F4(425, 0, 1, 2), 0x0F0F, 0x00FF, 0x000F, 0},
        {"N1:=N2|k", F3(426, 0, 1, 0x80000000u), 1, 0, static_cast<int32_t>(0x80000001u), 0},
        {"N1:=N2|N3", F4(427, 0, 1, 2), 0x0F00, 0x00F0, 0x0FF0, 0},
        {"N1:=N2^k", F3(428, 0, 1, 0xFFFFFFFFu), 0x1234, 0, ~0x1234, 0},
        {"N1:=N2^N3", F4(429, 0, 1, 2), 0x0FF0, 0x00FF, 0x0F0F, 0},
        {"N1:=k-N2", F5(508, 0, U(10), 1), 25, 0, -15, 0},
        {"N1:=k-N2 wraps", F5(508, 0, U(INT_MIN32), 1), 1, 0, INT_MAX32, 0},
        {"N1:=k/N2", F5(509, 0, U(-100), 1), 7, 0, -14, 0},
        {"N1:=k/N2 by 0", F5(509, 0, U(100), 1), 0, 0, 777, 532},
        {"N1:=k/N2 min/-1", F5(509, 0, U(INT_MIN32), 1), -1, 0, INT_MIN32, 0},
        {"N1:=ABS.N2", F2(73, 0, 1), -5, 0, 5, 0},
        {"N1:=ABS.N2 min", F2(73, 0, 1), INT_MIN32, 0, INT_MIN32, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // The sentinel 777 shows that a division refused with error 532 leaves the target
        // unwritten.
        NRegister[0] = 777;
        NRegister[1] = f.n2;
        NRegister[2] = f.n3;
        const int64_t ip = Lauf(f.satz);
        EXPECT_EQ(NRegister[0], f.erwartet);
        EXPECT_EQ(Fehlernummer(), f.fehler);
        // A successful step moves onto END, one record length on. A failed step leaves the slot on
        // its first record, at 0.
        EXPECT_EQ(ip, f.fehler == 0 ? static_cast<int64_t>(f.satz.size()) : 0);
        if (f.fehler != 0) {
            // lFehlerAblauf names the slot that raised the error, here slot 2 where Lauf starts
            // NUM.
            EXPECT_EQ(lFehlerAblauf.load(), 2);
        }
    }
}

// ---- real arithmetic and conversions ---------------------------------------------------------------

TEST_F(Numerik, RealArithmeticAndConversions) {
    // The cases are checked in single precision. 16777217 does not fit in a float and rounds to
    // 16777216, and 16777216+1.0 stays 16777216. Division by -0.0 is refused like division by
    // +0.0, and the root of a negative number or of NaN raises 517 instead of 532.
    const struct {
        const char* fall;
        Worte satz;
        float r2, r3;
        int32_t n2;
        float erwartet;  // R1 afterwards
        int32_t fehler;
    } faelle[] = {
        {"R1:=x", F1(20, 0, -2.5f), 0, 0, 0, -2.5f, 0},
        {"R1:=R2", F2(22, 0, 1), 1.25f, 0, 0, 1.25f, 0},
        {"R1:=N2 rounds to nearest", F2(24, 0, 1), 0, 0, 16777217, 16777216.0f, 0},
        {"R1:=N2 negative", F2(24, 0, 1), 0, 0, -3, -3.0f, 0},
        {"R1:=R2+x single precision", F3(26, 0, 1, 1.0f), 16777216.0f, 0, 0, 16777216.0f, 0},
        {"R1:=R2-x", F3(27, 0, 1, 0.5f), 2.0f, 0, 0, 1.5f, 0},
        {"R1:=R2*x overflows to inf", F3(28, 0, 1, 1e30f), 1e30f, 0, 0, std::numeric_limits<float>::infinity(), 0},
        {"R1:=R2/x", F3(29, 0, 1, 4.0f), 1.0f, 0, 0, 0.25f, 0},
        {"R1:=R2/0.0", F3(29, 0, 1, 0.0f), 1.0f, 0, 0, 777.0f, 532},
        {"R1:=R2+R3", F4(30, 0, 1, 2), 0.1f, 0.2f, 0, 0.1f + 0.2f, 0},
        {"R1:=R2-R3", F4(31, 0, 1, 2), 0.5f, 2.0f, 0, -1.5f, 0},
        {"R1:=R2*R3", F4(32, 0, 1, 2), 3.0f, -0.5f, 0, -1.5f, 0},
        {"R1:=R2/R3", F4(33, 0, 1, 2), 1.0f, 3.0f, 0, 1.0f / 3.0f, 0},
        {"R1:=R2/R3 by -0.0", F4(33, 0, 1, 2), 1.0f, -0.0f, 0, 777.0f, 532},
        {"R1:=x-R2", F5(510, 0, 10.0f, 1), 2.5f, 0, 0, 7.5f, 0},
        {"R1:=x/R2", F5(511, 0, 1.0f, 1), 8.0f, 0, 0, 0.125f, 0},
        {"R1:=x/R2 by 0", F5(511, 0, 1.0f, 1), 0.0f, 0, 0, 777.0f, 532},
        {"R1:=INT.R2", F2(58, 0, 1), 2.9f, 0, 0, 2.0f, 0},
        {"R1:=INT.R2 negative", F2(58, 0, 1), -2.9f, 0, 0, -2.0f, 0},
        {"R1:=FRAC.R2", F2(59, 0, 1), -2.75f, 0, 0, -0.75f, 0},
        {"R1:=ABS.R2", F2(74, 0, 1), -3.5f, 0, 0, 3.5f, 0},
        {"R1:=SQRT.R2", F2(60, 0, 1), 2.0f, 0, 0, static_cast<float>(std::sqrt(2.0)), 0},
        {"R1:=SQRT.R2 of 0", F2(60, 0, 1), 0.0f, 0, 0, 0.0f, 0},
        {"R1:=SQRT.R2 of -1", F2(60, 0, 1), -1.0f, 0, 0, 777.0f, 517},
        {"R1:=SQRT.R2 of NaN", F2(60, 0, 1), NAN_F, 0, 0, 777.0f, 517},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // R1 starts at 777.0, so a refused case shows the unchanged target. N2 is loaded only for
        // the N-to-R conversion cases.
        RRegister[0] = 777.0f;
        RRegister[1] = f.r2;
        RRegister[2] = f.r3;
        NRegister[1] = f.n2;
        const int64_t ip = Lauf(f.satz);
        // The check compares bit patterns, so a result of -0.0 where +0.0 is expected would fail.
        // The streamed values explain a mismatch.
        EXPECT_EQ(Bits(RRegister[0]), Bits(f.erwartet)) << RRegister[0] << " != " << f.erwartet;
        EXPECT_EQ(Fehlernummer(), f.fehler);
        EXPECT_EQ(ip, f.fehler == 0 ? static_cast<int64_t>(f.satz.size()) : 0);
    }
}

// Signed zero and NaN pass through ABS., SQRT. and FRAC. as IEEE says.
TEST_F(Numerik, SignedZeroAndNaNPassThroughUnchanged) {
    // ABS of -0.0 is expected to keep the sign bit, so the bit comparison expects -0.0 and not
    // +0.0.
    RRegister[1] = -0.0f;
    Lauf(F2(74, 0, 1));
    EXPECT_EQ(Bits(RRegister[0]), Bits(-0.0f));
    Lauf(F2(60, 0, 1));  // -0.0 >= 0 passes the root
    EXPECT_EQ(Fehlernummer(), 0);
    EXPECT_EQ(Bits(RRegister[0]), Bits(-0.0f));
    // The NaN case checks only isnan, because the payload of the NaN that comes out is not
    // compared.
    RRegister[1] = NAN_F;
    Lauf(F2(74, 0, 1));
    EXPECT_TRUE(std::isnan(RRegister[0]));
    Lauf(F2(59, 0, 1));
    EXPECT_TRUE(std::isnan(RRegister[0]));
}

// Reals outside the integer range saturate, NaN gives 0: never a trap.
TEST_F(Numerik, RealToIntegerTruncatesAndSaturates) {
    // For each input, N1:=R2 (opcode 25) gives the saturated integer, and INT.R2 (opcode 58) must
    // equal that integer as a float. INT_MAX 2147483647 has no float of its own and rounds to
    // 2147483648.0f, which is why 3e9 and infinity expect that value.
    const struct {
        float r;
        int32_t n;
        float ganz;
    } faelle[] = {
        {-2.9f, -2, -2.0f},          {2.9f, 2, 2.0f},
        {NAN_F, 0, 0.0f},            {3e9f, INT_MAX32, 2147483648.0f},
        {-3e9f, INT_MIN32, -2147483648.0f}, {-2147483648.0f, INT_MIN32, -2147483648.0f},
        {std::numeric_limits<float>::infinity(), INT_MAX32, 2147483648.0f},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.r);
        RRegister[1] = f.r;
        Lauf(F2(25, 0, 1));  // N1:=R2
        EXPECT_EQ(NRegister[0], f.n);
        Lauf(F2(58, 0, 1));  // R1:=INT.R2
        // The comparison uses == on floats. This is enough here because no case in this table
        // expects NaN from INT.
        EXPECT_EQ(RRegister[0], f.ganz);
        EXPECT_EQ(Fehlernummer(), 0);
    }
    // 2147483520.0f is the largest float below 2^31. It converts exactly and is not pulled to
    // INT_MAX.
    EXPECT_EQ(FloatZuInt32(2147483520.0f), 2147483520);
}

// ---- functions in degrees ---------------------------------------------------------------------------

TEST_F(Numerik, TrigonometryInDegreesWithTheControllersConstants) {
    // toleranz 0 asks for a bit-exact result. The other cases allow a small band, for example
    // COS.90 is a tiny negative value and not zero. Arguments of ASIN or ACOS outside [-1, 1],
    // even by one ulp, raise 532.
    const struct {
        const char* fall;
        Worte satz;
        float r2;
        float erwartet;
        float toleranz;  // 0: bit-exact
        int32_t fehler;
    } faelle[] = {
        {"SIN.30.0", F1(64, 0, 30.0f), 0, 0.5f, 0, 0},
        {"SIN.R2", F2(63, 0, 1), 30.0f, 0.5f, 0, 0},
        {"COS.0", F1(66, 0, 0.0f), 0, 1.0f, 0, 0},
        {"COS.90.0 tiny negative", F1(66, 0, 90.0f), 0, -2.051e-10f, 0.001e-10f, 0},
        {"COS.R2 90", F2(65, 0, 1), 90.0f, -2.051e-10f, 0.001e-10f, 0},
        {"TAN.90.0 large negative", F1(62, 0, 90.0f), 0, -4.8756e9f, 0.0001e9f, 0},
        {"TAN.R2 45", F2(61, 0, 1), 45.0f, 1.0f, 1e-6f, 0},
        {"ATAN.1.0", F1(68, 0, 1.0f), 0, 45.0f, 0, 0},
        {"ATAN.R2", F2(67, 0, 1), -1.0f, -45.0f, 0, 0},
        {"ASIN.0.5 float product", F1(70, 0, 0.5f), 0, std::bit_cast<float>(0x41F00001u), 0, 0},
        {"ASIN.R2 0.5", F2(69, 0, 1), 0.5f, std::bit_cast<float>(0x41F00001u), 0, 0},
        {"ASIN.1.5", F1(70, 0, 1.5f), 0, 777.0f, 0, 532},
        {"ASIN.R2 just above 1", F2(69, 0, 1), 1.0000001f, 777.0f, 0, 532},
        {"ACOS.1.0", F1(72, 0, 1.0f), 0, 0.0f, 0, 0},
        {"ACOS.R2 -1", F2(71, 0, 1), -1.0f, 180.0f, 0.0001f, 0},
        {"ACOS.-1.5", F1(72, 0, -1.5f), 0, 777.0f, 0, 532},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        RRegister[0] = 777.0f;
        RRegister[1] = f.r2;
        const int64_t ip = Lauf(f.satz);
        // A zero tolerance compares bit patterns, so a result that is only close does not pass.
        if (f.toleranz == 0) {
            EXPECT_EQ(Bits(RRegister[0]), Bits(f.erwartet)) << RRegister[0];
        } else {
            EXPECT_NEAR(RRegister[0], f.erwartet, f.toleranz);
        }
        EXPECT_EQ(Fehlernummer(), f.fehler);
        // Both F1 and F2 records are 6 words long, so a successful case ends at 6.
        EXPECT_EQ(ip, f.fehler == 0 ? 6 : 0);
    }
}

// The five inputs go into R11..R15 (indices 10..14), and record 717 names those indices after the
// target. Worked case: the points (1,0) and (0,1) on the unit circle give 90 degrees. A zero in
// the fifth input, or a fifth input that makes the case comment's q negative, raises 532.
TEST_F(Numerik, ChordAngle) {
    const struct {
        float b, c, d, e, f;
        float erwartet;
        int32_t fehler;
    } faelle[] = {
        {1, 0, 0, 1, 2, 90.0f, 0},      // (1,0) and (0,1) on the unit circle
        {1, 1, 0, 0, 2, 0.0f, 0},       // the same point
        {1, -1, 0, 0, 2, 180.0f, 0},    // opposite points
        {1, 0, 0, 1, 0, 777.0f, 532},   // R[f] = 0
        {1, 0, 0, 1, 0.5f, 777.0f, 532},  // q = -3
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(::testing::Message() << f.b << " " << f.c << " " << f.d << " " << f.e << " " << f.f);
        RRegister[0] = 777.0f;
        const float werte[] = {f.b, f.c, f.d, f.e, f.f};
        // Copies the case's inputs into registers at indices 10 to 14, the register indices the
        // record names.
        for (int i = 0; i < 5; ++i) RRegister[10 + i] = werte[i];
        const int64_t ip = Lauf(Satz(717, {0, 10, 11, 12, 13, 14, 0xFFFF}));
        EXPECT_NEAR(RRegister[0], f.erwartet, 1e-4f);
        EXPECT_EQ(Fehlernummer(), f.fehler);
        // Record 717 has seven operands, 3+7 = 10 words, so success ends at 10.
        EXPECT_EQ(ip, f.fehler == 0 ? 10 : 0);
    }
}

// ---- comparisons into a marker ----------------------------------------------------------------------

TEST_F(Numerik, ComparisonsWriteTheMarkerEveryTime) {
    // Integer relations are signed, so 0 > -1 holds and INT_MIN < INT_MAX. Real relations follow
    // IEEE: +0 equals -0, a neighbouring float does not equal 0.1, and any relation with NaN is
    // false except <>.
    const struct {
        const char* fall;
        Worte satz;
        int32_t n1, n2;
        float r1, r2;
        bool gesetzt;
    } faelle[] = {
        {"N1=k", F6(50, 0, 3, 0, U(5)), 5, 0, 0, 0, true},
        {"N1=k no", F6(50, 0, 3, 0, U(6)), 5, 0, 0, 0, false},
        {"N1<>k", F6(51, 0, 3, 0, U(6)), 5, 0, 0, 0, true},
        {"N1>k signed", F6(52, 0, 3, 0, U(-1)), 0, 0, 0, 0, true},
        {"N1<k signed", F6(53, 0, 3, 0, U(1)), -1, 0, 0, 0, true},
        {"N1=N2", F7(54, 0, 3, 0, 1), 9, 9, 0, 0, true},
        {"N1<>N2", F7(55, 0, 3, 0, 1), 9, 9, 0, 0, false},
        {"N1>N2", F7(56, 0, 3, 0, 1), INT_MIN32, INT_MAX32, 0, 0, false},
        {"N1<N2", F7(57, 0, 3, 0, 1), INT_MIN32, INT_MAX32, 0, 0, true},
        {"R1=x +0 -0", F6(42, 0, 3, 0, -0.0f), 0, 0, 0.0f, 0, true},
        {"R1=x no tolerance", F6(42, 0, 3, 0, 0.1f), 0, 0, std::nextafter(0.1f, 1.0f), 0, false},
        {"R1<>x NaN", F6(43, 0, 3, 0, 1.0f), 0, 0, NAN_F, 0, true},
        {"R1>x NaN", F6(44, 0, 3, 0, 1.0f), 0, 0, NAN_F, 0, false},
        {"R1<x", F6(45, 0, 3, 0, 1.0f), 0, 0, 0.5f, 0, true},
        {"R1=R2 NaN", F7(46, 0, 3, 0, 1), 0, 0, NAN_F, NAN_F, false},
        {"R1<>R2 NaN", F7(47, 0, 3, 0, 1), 0, 0, NAN_F, NAN_F, true},
        {"R1>R2", F7(48, 0, 3, 0, 1), 0, 0, 2.0f, 1.0f, true},
        {"R1<R2", F7(49, 0, 3, 0, 1), 0, 0, 2.0f, 1.0f, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // Each case runs once over a cleared marker word and once over a full one. This proves the
        // comparison writes the bit whether the relation holds or not, and touches no other bit.
        // Example: starting from 0xFFFF, a false relation leaves 0xFFF7.
        for (const uint16_t vorher : {uint16_t{0x0000}, uint16_t{0xFFFF}}) {
            Merker[0] = vorher;
            NRegister[0] = f.n1;
            NRegister[1] = f.n2;
            RRegister[0] = f.r1;
            RRegister[1] = f.r2;
            // F6 and F7 records are both 8 words long, so every comparison finishes on END.
            EXPECT_EQ(Lauf(f.satz), 8);
            // Only bit 3 of marker word 0 follows the relation.
            const uint16_t erwartet = static_cast<uint16_t>(f.gesetzt ? (vorher | 0x0008) : (vorher & ~0x0008));
            EXPECT_EQ(Merker[0], erwartet);
        }
    }
}

// Marker n is bit (n-1)%16 of word (n-1)/16. Marker 17 is therefore bit 0 of word 1, as the
// indirect case expects.
TEST_F(Numerik, ComparisonMarkerTargetsIndirectLocalAndOutOfRange) {
    NRegister[0] = 5;
    // Indirect through N-Register 10 (index 9) holding 17: marker 17 = word 1, bit 0.
    NRegister[9] = 17;
    EXPECT_EQ(Lauf(F6(50, 0x2009, 0, 0, U(5))), 8);
    EXPECT_EQ(Merker[1], 0x0001);

    // The local bit 3 of the running program.
    Lauf(F6(50, 0x6003, 0, 0, U(5)));
    EXPECT_EQ(TVXProgramme[0].abLokaleMerker[3], 1);
    EXPECT_EQ(Merker[0], 0);

    // Indirect numbers must lie in 1..8192, and direct word, bit and local indices must stay
    // inside their images. Each refused case leaves the ip at 0 with its error and writes no
    // marker at all.
    const struct {
        uint16_t wort, bit;
        int32_t index;
        int32_t fehler;
    } fehler[] = {
        {0x2009, 0, 0, 519},     // indirect marker 0
        {0x2009, 0, 8193, 520},  // indirect marker 8193
        {512, 0, 1, 520},        // direct marker word beyond the image
        {0, 16, 1, 520},         // bit beyond the word
        {0x6010, 0, 1, 520},     // local bit 17
    };
    for (const auto& f : fehler) {
        SCOPED_TRACE(::testing::Message() << std::hex << f.wort << " " << f.bit);
        // The whole marker image is cleared so the check over every word catches a stray write
        // anywhere.
        std::memset(Merker, 0, sizeof(uint16_t) * ANZAHL_MERKER_WORTE);
        NRegister[9] = f.index;
        EXPECT_EQ(Lauf(F6(50, f.wort, f.bit, 0, U(5))), 0);
        EXPECT_EQ(Fehlernummer(), f.fehler);
        for (int w = 0; w < ANZAHL_MERKER_WORTE; ++w) ASSERT_EQ(Merker[w], 0) << w;
    }
}

// ---- operand resolution failures leave every target alone -------------------------------------------

TEST_F(Numerik, FailedOperandResolutionChangesNothing) {
    // Operand form 0x20nn reads the register at index nn as a register number. N5 holding 0 and N6
    // holding 8193 make indirect names out of range, and R7 holding 0.5 gives an R index that
    // truncates to 0.
    const struct {
        const char* fall;
        Worte satz;
        int32_t fehler;
    } faelle[] = {
        {"target indirect through 0", F3(34, 0x2004, 1, U(1)), 521},
        {"source indirect through 8193", F3(34, 0, 0x2005, U(1)), 522},
        {"second source negative code", F4(38, 0, 1, 0x8000), 521},
        {"immediate code as target", F1(21, 0x4005, U(1)), 522},
        {"local beyond 16", F1(21, 0x6010, U(1)), 522},
        {"R target indirect through R 0.5", F2(22, 0x2006, 1), 521},
        {"DEC counter indirect", Satz(198, {0, Lo(8), Hi(8), 0x2004, 0}), 521},
        {"wait register indirect", F1(445, 0x2005, U(0)), 522},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // These sentinels must come out unchanged, which shows that no target was written before
        // the refused operand was found.
        NRegister[0] = 777;
        NRegister[1] = 1;
        NRegister[4] = 0;
        NRegister[5] = 8193;
        RRegister[0] = 777.0f;
        RRegister[6] = 0.5f;
        EXPECT_EQ(Lauf(f.satz), 0);
        EXPECT_EQ(Fehlernummer(), f.fehler);
        EXPECT_EQ(NRegister[0], 777);
        EXPECT_EQ(RRegister[0], 777.0f);
        EXPECT_EQ(NRegister[1], 1);
    }
}

// The indirect number counts from 1. N5 holding 10 names N10 at index 9, which receives 41+1.
TEST_F(Numerik, IndirectAndLocalRegistersAreReached) {
    NRegister[4] = 10;  // N5 names N10 (index 9)
    NRegister[1] = 41;
    EXPECT_EQ(Lauf(F3(34, 0x2004, 1, U(1))), 8);
    EXPECT_EQ(NRegister[9], 42);

    // An indirect R name is truncated, so 2.9 in R5 names R2.
    RRegister[4] = 2.9f;  // R5 names R2 (index 1), truncated
    EXPECT_EQ(Lauf(F1(20, 0x2004, 1.5f)), 6);
    EXPECT_EQ(RRegister[1], 1.5f);

    // Program-local N and R: L1 := 5; L2 := L1 * 3; R-local 1 := L2 converted.
    Lauf(F1(21, 0x6000, U(5)) + F3(36, 0x6001, 0x6000, U(3)) + F2(24, 0x6000, 0x6001), 3);
    EXPECT_EQ(TVXProgramme[0].alLokaleN[1], 15);
    EXPECT_EQ(TVXProgramme[0].afLokaleR[0], 15.0f);
}

// No numeric record chains: one record per step.
TEST_F(Numerik, EachRecordEndsTheSlotsTurn) {
    NRegister[0] = 0;
    NRegister[1] = 0;
    const Worte code = F1(21, 0, U(1)) + F1(21, 1, U(2));
    // After one step the slot stands on the second record at word 6, and N2 has not yet changed.
    EXPECT_EQ(Lauf(code), 6);
    EXPECT_EQ(NRegister[0], 1);
    EXPECT_EQ(NRegister[1], 0);
    AblaufInterpreterSchritt();
    EXPECT_EQ(NRegister[1], 2);
}

// ---- bit fields ------------------------------------------------------------------------------------

TEST_F(Numerik, BcdOfNumbers) {
    // Numbers are encoded as BCD of their low eight decimal digits. A negative number with at most
    // seven digits gets D in the top nibble, so -5 gives 0xD5. With eight digits no nibble is left
    // for the sign, so -12345678 and INT_MIN (2147483648) lose their sign, and 123456789 keeps
    // only 23456789.
    const struct {
        int32_t wert;
        uint32_t bcd;
    } faelle[] = {
        {1234, 0x1234},          {99999999, 0x99999999u}, {123456789, 0x23456789},
        {-5, 0xD5},              {-12345678, 0x12345678}, {0, 0},
        {INT_MIN32, 0x47483648}, {-1234567, 0xD1234567u},
    };
    for (const auto& f : faelle) EXPECT_EQ(ZahlZuBcd(f.wert), f.bcd) << f.wert;
}

TEST_F(Numerik, BitFieldWritersToOutputsAndMarkers) {
    // Outputs and change flags are cleared so the change flags checked below can only have come
    // from these writes.
    for (auto& w : Ausgaenge) w = 0;
    for (auto& g : AusgangGeaendert) g = 0;
    // G601.N1.1.16 with N1 = 1234: 0x1234 on outputs 1..16, other bits of the word kept clear.
    Ausgaenge[0] = 0xFFFF;
    NRegister[0] = 1234;
    EXPECT_EQ(Lauf(F8(132, 0, 0, 16)), 6);
    EXPECT_EQ(Ausgaenge[0].load(), 0x1234);
    EXPECT_NE(AusgangGeaendert[0].load(), 0);

    // G600.R1.20.8 with R1 = -2.9: the pattern of -2 (0xFE) on outputs 20..27,
    // crossing from word 1 into word 1 only.
    RRegister[0] = -2.9f;
    // -2.9 truncates to -2, whose low eight bits are 0xFE. Zero-based output 19 is bit 3 of word
    // 1, which gives 0xFE<<3.
    EXPECT_EQ(Lauf(F8(131, 0, 19, 8)), 6);
    EXPECT_EQ(Ausgaenge[1].load(), 0xFE << 3);

    // G600.N1.63.4 crosses the group boundary (outputs 63..66 = words 3 and 4):
    // both groups are flagged.
    for (auto& g : AusgangGeaendert) g = 0;
    NRegister[0] = 0xF;
    // Four bits from zero-based 62 fill bits 14 and 15 of word 3 (0xC000) and bits 0 and 1 of word
    // 4 (0x0003). Word 3 raises change flag 0 and word 4 raises change flag 1.
    Lauf(F8(130, 0, 62, 4));
    EXPECT_EQ(Ausgaenge[3].load(), 0xC000);
    EXPECT_EQ(Ausgaenge[4].load(), 0x0003);
    EXPECT_NE(AusgangGeaendert[0].load(), 0);
    EXPECT_NE(AusgangGeaendert[1].load(), 0);

    // G602.N1.1.32 with a negative value fills 32 markers; G602.R with 32 bits too.
    NRegister[0] = -1;
    // All 32 bits of -1 fill words 0 and 1. The check on word 2 proves the field stops at its
    // length.
    Lauf(F8(134, 0, 0, 32));
    EXPECT_EQ(Merker[0], 0xFFFF);
    EXPECT_EQ(Merker[1], 0xFFFF);
    EXPECT_EQ(Merker[2], 0);
    RRegister[0] = 5.0f;
    // 5 is 0101, written into zero-based markers 8..11, which are bits 8..11 of the full word 0.
    // The word becomes 0xF5FF.
    Lauf(F8(135, 0, 8, 4));
    EXPECT_EQ(Merker[0], 0xF5FF);
}

TEST_F(Numerik, BitFieldReadersFromInputsAndMarkers) {
    for (auto& w : Eingaenge) w = 0;
    Eingaenge[0] = 0xFFFF;
    Eingaenge[1] = 0xFFFF;
    NRegister[0] = 0;
    // A 32-bit field read into N is the signed word, so 32 ones give -1.
    EXPECT_EQ(Lauf(F8(136, 0, 0, 32)), 6);  // G603.N1.1.32
    EXPECT_EQ(NRegister[0], -1);
    // The R form reads the same 32 bits as a signed value, -1.0. An 8-bit field from index 4 gives
    // the unsigned 255.
    Lauf(F8(137, 0, 0, 32));  // G603.R1.1.32
    EXPECT_EQ(RRegister[0], -1.0f);
    Lauf(F8(137, 0, 4, 8));
    EXPECT_EQ(RRegister[0], 255.0f);

    // Markers 10 and 12 set: three markers from 10 give 5.
    std::memset(Merker, 0, sizeof(uint16_t) * ANZAHL_MERKER_WORTE);
    // MerkerSetzen counts from zero here. Setting 9 and 11 makes the three bits from 9 read 1,0,1,
    // with the first marker as bit 0, which is 5.
    MerkerSetzen(9, 1);
    MerkerSetzen(11, 1);
    EXPECT_EQ(MerkerBitfeldLesen(9, 3), 5u);
    Lauf(F8(138, 0, 9, 3));
    EXPECT_EQ(NRegister[0], 5);
    Lauf(F8(139, 0, 9, 4));
    EXPECT_EQ(RRegister[0], 5.0f);
}

// Each field must lie wholly inside 8192 elements and hold 1 to 32 bits. For example, 8180+16
// passes the end, 33 bits are too many and 0 bits are refused. A refused field raises 532 and
// writes nothing at either end of the image, nor into the target register.
TEST_F(Numerik, BitFieldsOutsideTheImageAreRefusedWhole) {
    const struct {
        uint16_t op;
        uint16_t erster, anzahl;
    } faelle[] = {
        {130, 8180, 16}, {132, 8191, 2}, {134, 8160, 33}, {134, 0, 0}, {136, 8190, 4}, {139, 8185, 8},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(::testing::Message() << f.op << " " << f.erster << " " << f.anzahl);
        for (auto& w : Ausgaenge) w = 0;
        std::memset(Merker, 0, sizeof(uint16_t) * ANZAHL_MERKER_WORTE);
        NRegister[0] = -1;
        RRegister[0] = -1.0f;
        EXPECT_EQ(Lauf(F8(f.op, 0, f.erster, f.anzahl)), 0);
        EXPECT_EQ(Fehlernummer(), 532);
        EXPECT_EQ(Ausgaenge[511].load(), 0);
        EXPECT_EQ(Merker[511], 0);
        EXPECT_EQ(Merker[0], 0);
        EXPECT_EQ(NRegister[0], -1);
        EXPECT_EQ(RRegister[0], -1.0f);
    }
    // The last element of the image itself is reachable.
    NRegister[0] = 1;
    // 8191+1 ends exactly at the image's end, so the last bit (bit 15 of word 511) is set.
    EXPECT_EQ(Lauf(F8(134, 0, 8191, 1)), 6);
    EXPECT_EQ(Merker[511], 0x8000);
}

// ---- loops and waits -------------------------------------------------------------------------------

// N2 := N2 + 1, then DEC.N1 back to it: the body runs once more than the counter.
TEST_F(Numerik, DecLoopsWhileTheCounterIsAtLeastOne) {
    // The body is N2:=N2+1, and the DEC record jumps back to it. DEC decrements and jumps only
    // while the counter is at least 1. From 3 the counter goes 3→2→1→0 with jumps, then falls
    // through after four runs. A start at 0 or below runs the body once and keeps the counter.
    const struct {
        int32_t start;
        int32_t durchlaeufe;
        int32_t ende;
    } faelle[] = {{3, 4, 0}, {1, 2, 0}, {0, 1, 0}, {-5, 1, -5}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.start);
        NRegister[0] = f.start;
        NRegister[1] = 0;
        const Worte code = F3(34, 1, 1, U(1)) + Satz(198, {0, Lo(U(-8)), Hi(U(-8)), 0, 0});
        // Twenty steps cover the longest case, four runs of two records plus END.
        Lauf(code, 20);
        EXPECT_EQ(NRegister[1], f.durchlaeufe);
        EXPECT_EQ(NRegister[0], f.ende);
        // A cleared bBelegt shows that the slot reached END without an error stopping it.
        EXPECT_EQ(atAblauf[2].bBelegt.load(), 0);  // reached its END and ended
        EXPECT_EQ(Fehlernummer(), 0);
    }
}

// Each INC record is padded to 10 words, followed by N6:=1 at word 10 and END at word 16. An ip of
// 16 means N1 was below its limit, so it was incremented and the jump was taken. An ip of 10 means
// it fell through with N1 unchanged, so INT_MAX cannot overflow.
TEST_F(Numerik, IncJumpsWhileBelowTheLimit) {
    // The jump goes over a 6-word record to the END at word 16.
    const struct {
        const char* fall;
        Worte satz;
        int32_t n1, n2;
        int64_t ip;
        int32_t n1danach;
    } faelle[] = {
        {"INC.N1.10 at 9", Satz(199, {0, 16, 0, 0, 0, 10, 0}), 9, 0, 16, 10},
        {"INC.N1.10 at 10", Satz(199, {0, 16, 0, 0, 0, 10, 0}), 10, 0, 10, 10},
        {"INC.N1.-1 signed", Satz(199, {0, 16, 0, 0, 0, 0xFFFF, 0xFFFF}), -2, 0, 16, -1},
        {"INC.N1.N2 below", Satz(200, {0, 16, 0, 0, 1}), 3, 4, 16, 4},
        {"INC.N1.N2 at", Satz(200, {0, 16, 0, 0, 1}), 4, 4, 10, 4},
        {"INC.N1.N2 max", Satz(200, {0, 16, 0, 0, 1}), INT_MAX32, INT_MAX32, 10, INT_MAX32},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        NRegister[0] = f.n1;
        NRegister[1] = f.n2;
        Worte code = f.satz;
        code.resize(10, 0);
        // Word 1 is the length word. Setting it to 10 makes the padded record's end land on the N6
        // record.
        code[1] = 10;
        code = code + F1(21, 5, U(1));
        EXPECT_EQ(Lauf(code), f.ip);
        EXPECT_EQ(NRegister[0], f.n1danach);
    }
}

TEST_F(Numerik, RegisterWaitsStayUntilTheValueArrives) {
    NRegister[0] = 4;
    NRegister[1] = 5;
    for (const Worte& satz : {F1(445, 0, U(5)), F2(446, 0, 1)}) {
        NRegister[0] = 4;
        // Three steps with N1 at 4 keep the slot on its wait record at ip 0 with no error. After
        // N1 changes to 5, one more step moves on to END at 6.
        EXPECT_EQ(Lauf(satz, 3), 0);
        NRegister[0] = 5;  // another slot or a client writes it
        AblaufInterpreterSchritt();
        EXPECT_EQ(Ip(2, "NUM"), 6);
        EXPECT_EQ(Fehlernummer(), 0);
    }
}

// ---- STRING checksum and line queries ---------------------------------------------------------------

TEST_F(Numerik, XorChecksumOfAString) {
    const struct {
        uint16_t string;
        const char* text;
        int32_t erwartet;
    } faelle[] = {{0, "AB", 3}, {0, "", 0}, {5, "\xFF\x0F", 0xF0}, {64, "abc", 'a' ^ 'b' ^ 'c'}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        // With zero steps the program is only started, so the text is placed after the reset
        // inside Lauf and before the single step below.
        Lauf(F2(467, 0, f.string), 0);
        // Index 0 selects the slot's own STRING, and 1..64 select STRING variables 1..64.
        char* s = f.string == 0 ? atAblauf[2].acString : StringVariablen[f.string - 1];
        // The 82 bytes are cleared first so the text ends at its NUL and no leftover bytes enter
        // the XOR.
        std::memset(s, 0, 82);
        std::strcpy(s, f.text);
        NRegister[0] = -1;
        AblaufInterpreterSchritt();
        EXPECT_EQ(NRegister[0], f.erwartet);
        EXPECT_EQ(Ip(2, "NUM"), 6);
    }
    // A STRING written without a NUL ends with its 82 bytes.
    std::memset(StringVariablen[0], 0x01, 82);
    Lauf(F2(467, 0, 1));
    EXPECT_EQ(NRegister[0], 0);  // 82 bytes of 0x01
    // STRING 65 does not exist.
    NRegister[0] = -1;
    // Index 65 is refused with 532 before N1 is written, and the slot stays at ip 0.
    EXPECT_EQ(Lauf(F2(467, 0, 65)), 0);
    EXPECT_EQ(Fehlernummer(), 532);
    EXPECT_EQ(NRegister[0], -1);
}

TEST_F(Numerik, LineQueries) {
    // 432: its own line, sign-extended.
    Worte satz = Satz(432, {0});
    // The line word 0xFFFE is read as signed 16 bits, so N1 becomes -2.
    satz[2] = 0xFFFE;
    Lauf(satz);
    EXPECT_EQ(NRegister[0], -2);
    Lauf(Satz(432, {0}));
    EXPECT_EQ(NRegister[0], ZEILE);
}

TEST_F(Numerik, LineOfAProgramByNameInAStringOrInline) {
    // PROG runs in slot 5 at line 33; IDLE is stored but runs nowhere.
    auto vorbereiten = [&](const Worte& satz) {
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        FehlerLoeschen();
        Worte code = satz;
        for (uint16_t w : {uint16_t{13}, uint16_t{4}, uint16_t{99}, uint16_t{0}}) code.push_back(w);
        RohProgramm("NUM", code);
        RohProgramm("PROG", {21, 6, 33, 100, 0, 0, 13, 4, 34, 0});
        RohProgramm("IDLE", {13, 4, 1, 0});
        Starten(5, "PROG");
        Speichere(atAblaufKontext[5].sZeile, 33);
        atAblauf[5].bLaeuft = 0;  // held: it keeps its line
        Starten(2, "NUM");
        NRegister[0] = -7;
    };
    // Packs a name into 10 words (20 bytes), zero-padded, in memory byte order, as the inline name
    // of opcode 434.
    auto name = [](const char* n) {
        Worte w(10, 0);
        std::memcpy(w.data(), n, std::strlen(n));
        return w;
    };
    // Name lookup ignores case. A stored program that runs in no slot gives 0. An unknown name
    // raises 513 but still moves on to END, while an empty name raises 532. Index 0xFFFF selects
    // the slot's own STRING. The inline record is 3+11 = 14 words.
    const struct {
        const char* fall;
        const char* string1;  // STRING variable 1
        const char* eigener;  // the slot's own STRING
        Worte satz;
        int32_t erwartet;
        int32_t fehler;
        int64_t ip;
    } faelle[] = {
        {"LINE.S1 lower case", "prog", "", Satz(433, {0, 0, 0}), 33, 0, 6},
        {"LINE.S1 idle", "IDLE", "", Satz(433, {0, 0, 0}), 0, 0, 6},
        {"LINE.S1 unknown", "NIX", "", Satz(433, {0, 0, 0}), -7, 513, 6},
        {"LINE.S1 empty", "", "", Satz(433, {0, 0, 0}), -7, 532, 6},
        {"LINE.S0 own STRING", "", "Prog", Satz(433, {0, 0xFFFF, 0}), 33, 0, 6},
        {"LINE.S65", "", "", Satz(433, {0, 64, 0}), -7, 532, 0},
        {"LINE.PROG inline", "", "", Satz(434, [&] {
             Worte w{0};
             const Worte n = name("PROG");
             w.insert(w.end(), n.begin(), n.end());
             return w;
         }()), 33, 0, 14},
        {"LINE.NIX inline", "", "", Satz(434, [&] {
             Worte w{0};
             const Worte n = name("NIX");
             w.insert(w.end(), n.begin(), n.end());
             return w;
         }()), -7, 513, 14},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        vorbereiten(f.satz);
        std::memset(StringVariablen[0], 0, 82);
        // Clearing all 82 bytes before the copy keeps bytes 80 and 81 zero, which the 80-character
        // case after the loop depends on.
        std::strcpy(StringVariablen[0], f.string1);
        std::strcpy(atAblauf[2].acString, f.eigener);
        AblaufInterpreterSchritt();
        EXPECT_EQ(NRegister[0], f.erwartet);
        EXPECT_EQ(Fehlernummer(), f.fehler);
        EXPECT_EQ(Ip(2, "NUM"), f.ip);
    }
    // A name of 22 characters fills the whole look-up buffer and is not found.
    vorbereiten(Satz(433, {0, 0, 0}));
    std::memset(StringVariablen[0], 'A', 80);
    AblaufInterpreterSchritt();
    EXPECT_EQ(Fehlernummer(), 513);
}

}  // namespace

namespace {

// A program text checked, compiled and run in slot 1: the seven N operators,
// hexadecimal and binary literals, a DEC. loop, R functions in degrees, and
// STRING concatenation and formatting.
// A real literal without its integer part (".5") is a literal wherever the
// check lets it stand: first in the expression and behind an operator, never
// read as a register number.
TEST_F(Numerik, RealLiteralsWithoutIntegerPart) {
    // R3:=R2*.5 must give 1.5. If .5 were read as register 5, R3 would become R2*R5 = 300.
    const char* text =
        "R2:=3.0\r"
        "R5:=100.0\r"
        "R1:=.5\r"
        "R3:=R2*.5\r"
        "R4:=R2+.25\r"
        "R6:=-.5\r"
        "END\r";
    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    FehlerLoeschen();
    ASSERT_EQ(Anmelden("PUNKT", "ZNC", text), 0) << acKompilerFehlerText;
    Starten(1, "PUNKT");
    // Stepping stops as soon as the slot is freed, with at most 20 steps, so a program stuck in a
    // loop still ends the test.
    for (int i = 0; i < 20 && atAblauf[1].bBelegt.load() != 0; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(RRegister[0], 0.5f);
    EXPECT_EQ(RRegister[2], 1.5f);  // not R2*R5
    EXPECT_EQ(RRegister[3], 3.25f);
    EXPECT_EQ(RRegister[5], -0.5f);
}

// Worked values: 16#FF is 255 and 2#1010 is 10. From these, 255/10 = 25, 255&10 = 10, 255|256 =
// 511 and 255^10 = 245. The loop runs its body four times from N10 = 3, so N11 = 8. N3.5 formats
// 265 in width 5, R1.6.2 formats 0.5 as "  0.50", and LENGTH of "Wert=  265" is 10.
TEST_F(Numerik, ProgramTextRunsEndToEnd) {
    const char* text =
        "N1:=16#FF\r"
        "N2:=2#1010\r"
        "N3:=N1+N2\r"
        "N4:=N1-N2\r"
        "N5:=N1*N2\r"
        "N6:=N1/N2\r"
        "N7:=N1&N2\r"
        "N8:=N1|16#100\r"
        "N9:=N1^N2\r"
        "N10:=3\r"
        "N11:=0\r"
        "$LOOP\r"
        "N11:=N11+2\r"
        "DEC.N10 LOOP\r"
        "R1:=SIN.30.0\r"
        "R2:=ASIN.0.5\r"
        "R4:=90.0\r"
        "R3:=TAN.R4\r"
        "R5:=ATAN.1.0\r"
        "S1:=\"Wert=\"\r"
        "S2:=S1+N3.5\r"
        "S3:=S2+R1.6.2\r"
        "S4:=R5.8.3\r"
        "N12:=1000-N1\r"
        "N13:=LENGTH.S2\r"
        "N14:=R3\r"
        "END\r";
    AlleAblaeufeLeeren();
    VerzeichnisLeeren();
    FehlerLoeschen();
    ASSERT_EQ(Anmelden("ZAHLEN", "ZNC", text), 0) << acKompilerFehlerText;
    Starten(1, "ZAHLEN");
    // Sixty steps leave room for the 27 lines plus the three extra loop passes. The check that
    // follows proves END was reached.
    for (int i = 0; i < 60 && atAblauf[1].bBelegt.load() != 0; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 0);  // ran to its END
    EXPECT_EQ(NRegister[0], 255);
    EXPECT_EQ(NRegister[1], 10);
    EXPECT_EQ(NRegister[2], 265);
    EXPECT_EQ(NRegister[3], 245);
    EXPECT_EQ(NRegister[4], 2550);
    EXPECT_EQ(NRegister[5], 25);
    EXPECT_EQ(NRegister[6], 10);
    EXPECT_EQ(NRegister[7], 511);
    EXPECT_EQ(NRegister[8], 245);
    EXPECT_EQ(NRegister[9], 0);
    EXPECT_EQ(NRegister[10], 8);  // the body ran once more than the counter
    EXPECT_EQ(RRegister[0], 0.5f);
    EXPECT_EQ(Bits(RRegister[1]), 0x41F00001u);
    EXPECT_NEAR(RRegister[2], -4.8756e9f, 0.0001e9f);
    EXPECT_EQ(RRegister[4], 45.0f);
    EXPECT_STREQ(StringVariablen[0], "Wert=");
    EXPECT_STREQ(StringVariablen[1], "Wert=  265");
    EXPECT_STREQ(StringVariablen[2], "Wert=  265  0.50");
    EXPECT_STREQ(StringVariablen[3], "  45.000");
    EXPECT_EQ(NRegister[11], 745);
    EXPECT_EQ(NRegister[12], 10);
    // TAN.90 is about -4.9e9, which is beyond the integer range, so N14 saturates to INT_MIN, as
    // in RealToIntegerTruncatesAndSaturates.
    EXPECT_EQ(NRegister[13], -2147483647 - 1);  // TAN.90 beyond the integer range saturates
}

}  // namespace
