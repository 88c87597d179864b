// The records of the CAN channel statements G701. to G754., with the label
// numbers of the start records kept and the wait records linked.
#include "programs_fixture.h"

namespace {

using CanKanalKompilerTest = ProgrammSpeicherTest;
using W = std::vector<uint16_t>;

// Returns anzahl words from index von, or an empty vector when that range runs past the end, so a
// short program fails the comparison instead of reading beyond it.
W Teil(const W& code, size_t von, size_t anzahl) {
    if (von + anzahl > code.size()) return {};
    return W(code.begin() + static_cast<long>(von), code.begin() + static_cast<long>(von + anzahl));
}

struct tFall {
    const char* text;
    // The records expected before the END record.
    W erwartet;  // the records before the END record
};

TEST_F(CanKanalKompilerTest, PlainRecords) {
    const tFall faelle[] = {
        {"G701.49", {355, 4, 1, 49}},
        {"G702.50", {356, 4, 1, 50}},
        {"G703.51", {357, 4, 1, 51}},
        {"G704.52", {358, 4, 1, 52}},
        {"G705.49", {359, 4, 1, 49}},
        {"G741.49.8", {364, 6, 1, 0, 8, 0}},
        {"G744.52.1", {367, 6, 1, 3, 1, 0}},
        {"G751.50.3", {368, 6, 1, 1, 3, 0}},
        {"G754.51.8", {371, 6, 1, 2, 8, 0}},
        {"G722.52 XYZ", {375, 14, 1, 3, 'X' | 'Y' << 8, 'Z', 0, 0, 0, 0, 0, 0, 0, 0}},
        {"G722.49 ABCDEFGHIJKLMNOPQRST", {375, 14, 1, 0, 'A' | 'B' << 8, 'C' | 'D' << 8, 'E' | 'F' << 8,
                                          'G' | 'H' << 8, 'I' | 'J' << 8, 'K' | 'L' << 8, 'M' | 'N' << 8,
                                          'O' | 'P' << 8, 'Q' | 'R' << 8, 'S' | 'T' << 8}},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.text);
        SpeicherZuruecksetzen();
        ASSERT_EQ(Anmelden("P", "ZNC", std::string(f.text) + "\rEND\r"), 0) << acKompilerFehlerText;
        const W code = Code(0);
        EXPECT_EQ(Teil(code, 0, f.erwartet.size()), f.erwartet);
        EXPECT_EQ(Teil(code, f.erwartet.size(), 5), (W{13, 4, 2, 0, 0}));
    }
}

// The wait records hold the distance to the record behind the label; the start records of
// G730./G731. keep the label number.
TEST_F(CanKanalKompilerTest, LinkedRecords) {
    ASSERT_EQ(Anmelden("P", "ZNC", "G711.50.N3 WAIT\r$WAIT\rEND\r"), 0) << acKompilerFehlerText;
    W code = Code(0);
    // 385 takes 4 words and 386 starts at word 4 with 8 words, the label record follows at 12 and
    // the next record at 16, so the distance word reads 16 - 4 = 12.
    EXPECT_EQ(Teil(code, 0, 12), (W{385, 4, 1, 1, 386, 8, 1, 0, 12, 0, 1, 2}));

    SpeicherZuruecksetzen();
    ASSERT_EQ(Anmelden("P", "ZNC", "G721.51 JA\r$JA\rEND\r"), 0) << acKompilerFehlerText;
    code = Code(0);
    EXPECT_EQ(Teil(code, 0, 8), (W{374, 8, 1, 0, 12, 0, 2, 0}));

    SpeicherZuruecksetzen();
    ASSERT_EQ(Anmelden("P", "ZNC", "G730.49.6041.0.2.N1.N2 ERR\r$ERR\rEND\r"), 0) << acKompilerFehlerText;
    code = Code(0);
    // Start record 360 keeps label number 1 in word 4, while wait record 361 at word 14 holds 18:
    // its 14 words plus the 4-word label record.
    EXPECT_EQ(Teil(code, 0, 14), (W{360, 14, 1, 0, 1, 0, 49, 0x6041, 0, 2, 0, 1, 0, 0}));
    EXPECT_EQ(Teil(code, 14, 14), (W{361, 14, 1, 0, 18, 0, 49, 0x6041, 0, 2, 0, 1, 0, 0}));

    SpeicherZuruecksetzen();
    ASSERT_EQ(Anmelden("P", "ZNC", "G731.51.607A.0.4.N1.-1000 ERR\r$ERR\rEND\r"), 0) << acKompilerFehlerText;
    code = Code(0);
    // The constant -1000 appears as 0xFC18, 0xFFFF, low word first.
    EXPECT_EQ(Teil(code, 0, 14), (W{362, 14, 1, 0, 1, 0, 51, 0x607A, 0, 4, 0, 0xFFFF, 0xFC18, 0xFFFF}));
    EXPECT_EQ(Teil(code, 14, 14), (W{363, 14, 1, 0, 18, 0, 51, 0x607A, 0, 4, 0, 0xFFFF, 0xFC18, 0xFFFF}));

    SpeicherZuruecksetzen();
    ASSERT_EQ(Anmelden("P", "ZNC", "$A\rG731.52.2000.1.1.N!5.NL2 A\rEND\r"), 0) << acKompilerFehlerText;
    code = Code(0);
    // The label record comes first, so its length word gives the index of the statement.
    const size_t satz = code[1];  // behind the label record
    EXPECT_EQ(Teil(code, satz, 14),
              (W{362, 14, 2, 0, 1, 0, 52, 0x2000, 1, 1, 0x2004, 0x6001, 0, 0}));
    // The label lies before the statement, so the wait record's distance back to the record behind
    // the label is negative: -14 is stored as 0xFFF2, 0xFFFF.
    EXPECT_EQ(Teil(code, satz + 14, 6), (W{363, 14, 2, 0, static_cast<uint16_t>(-14), 0xFFFF}));
}

}  // namespace
