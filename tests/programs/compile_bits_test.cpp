// The compile handlers of the bit statements, PUT./PUTI., G600. to G604. and
// the DATA cell assignments: the words each form compiles to. The texts go
// straight through the compile driver (registered as text programs, which are
// not checked); program memory behind the text holds 0xEEEE words first, so a
// word that a handler leaves unwritten shows.
#include <cstring>

#include "programs_fixture.h"

namespace {

using W = std::vector<uint16_t>;

// Returns a copy of a with b appended, so an expected record can be built from pieces such as
// W{291, 18, 1, 0xFFFF} + L(0).
W operator+(W a, const W& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Splits the two's-complement bits into two words, low word first: L(-3) gives 0xFFFD, 0xFFFF and
// L(63) gives 63, 0.
W L(int32_t wert) {
    const auto u = static_cast<uint32_t>(wert);
    return {static_cast<uint16_t>(u & 0xFFFF), static_cast<uint16_t>(u >> 16)};
}

// Copies the IEEE-754 bit pattern of the float and lays it out like L, low half first: 2.5f has
// the bits 0x40200000, so F(2.5f) gives 0x0000, 0x4020, the words the DATA2.N5.R1:=2.5 case
// expects.
W F(float wert) {
    uint32_t bits = 0;
    std::memcpy(&bits, &wert, sizeof bits);
    return L(static_cast<int32_t>(bits));
}

// The expectations write constant operands as K plus their value and register operands as their
// zero-based index: PUT.1.2.N5 expects K + 1, K + 2 and then 4.
const uint16_t K = 0x4000;

class BitKompilerTest : public ProgrammSpeicherTest {
protected:
    // Compiles `text` followed by END; the code words without the END record
    // and the terminating 0 word. Empty on failure.
    W Kompilieren(const std::string& text) {
        // Each case starts from reset memory, so the program is always row 0 and earlier cases
        // leave nothing behind.
        SpeicherZuruecksetzen();
        const std::string ganz = text + "\rEND\r";
        // A failed registration is reported here and yields an empty vector, so the caller's
        // comparison fails as well.
        if (Anmelden("P", "ZTX", ganz) != 0) {
            ADD_FAILURE() << "registration of " << text;
            return {};
        }
        const uint32_t frei = NaechsteFreieAdresse();
        // Fills 4096 bytes behind the registered text with 0xEE, so any word the handler skips
        // reads 0xEEEE and breaks the comparison.
        std::memset(ProgrammSpeicherAdresse(frei), 0xEE, 4096);
        // The text program is registered unchecked, so the driver's inputs are set by hand: the
        // end of row 0's text, program type 0 and a cleared error, so an error from an earlier
        // case does not carry over.
        pQuelltextEnde = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(TVXProgramme[0].pAsciiE));
        lAktuellerProgrammTyp = 0;
        lKompilerFehler = 0;
        // Any result other than 1 counts as a failed compile and gives an empty vector.
        if (KompiliereProgramm(0, 0) != 1) return {};
        W code = Code(0);
        size_t zeilen = 1;
        for (char c : text) zeilen += c == '\r';
        const W ende = {13, 4, static_cast<uint16_t>(zeilen + 1), 0, 0};
        // A missing END tail returns the whole code uncut, so the failing comparison shows every
        // word.
        if (code.size() < ende.size() || !std::equal(ende.begin(), ende.end(), code.end() - 5)) {
            ADD_FAILURE() << "no END record behind " << text;
            return code;
        }
        code.resize(code.size() - ende.size());
        return code;
    }

    struct Fall {
        std::string text;
        W code;
    };
    // Each case compiles in turn; a failure prints the source text and the compiler's error text.
    void PruefeFaelle(const std::vector<Fall>& faelle) {
        for (const Fall& f : faelle) EXPECT_EQ(Kompilieren(f.text), f.code) << f.text << "\n" << acKompilerFehlerText;
    }
};

// The third word of each record is its source line: the three OUT statements on separate lines
// give 1, 2 and 3.
TEST_F(BitKompilerTest, LogicChainRecords) {
    PruefeFaelle({
        {"LD I1.1", {101, 6, 1, 0, 0, 0}},
        {"LD I17.0", {100, 6, 1, 1, 0, 0}},
        {"LD ML3.1", {113, 6, 1, 0x6002, 0, 0}},
        {"LD M!5.1", {113, 6, 1, 0x2004, 0, 0}},
        {"LD SM0.1", {183, 4, 1, 0}},
        {"LD RFID2.1", {604, 4, 1, 1}},
        {"LD RFID2.0", {605, 4, 1, 1}},
        {"AND-LD", {118, 4, 1, 0}},
        {"OR-LD", {119, 4, 1, 0}},
        {"XOR-LD", {408, 4, 1, 0}},
        {"AND O20.0", {108, 6, 1, 1, 3, 0}},
        {"OR M16.1", {117, 6, 1, 0, 15, 0}},
        {"XOR I1.1", {409, 6, 1, 0, 0, 0}},
        {"XOR M3.0", {414, 6, 1, 0, 2, 0}},
        {"XOR SM5.1", {415, 4, 1, 5}},
        {"OR SM5.0", {186, 4, 1, 5}},
        {"OUT O1\rOUT O2\rOUT M3",
         W{120, 6, 1, 0, 0, 1} + W{120, 6, 2, 0, 1, 1} + W{121, 6, 3, 0, 2, 0}},
        {"NOT ML2", {123, 6, 1, 0x6001, 0, 0}},
        {"SET O5", {124, 6, 1, 0, 4, 0}},
        {"RES M!9", {127, 6, 1, 0x2008, 0, 0}},
        {"SET M1.M16", W{291, 18, 1, 0xFFFF} + L(0) + L(0) + L(1) + L(0) + L(0) + L(0) + W{0xFFFF, 0xFFFF}},
        {"SET M5.M20", W{291, 18, 1, 0xFFF0} + L(0) + L(0) + L(1) + L(0) + L(1) + L(0) + W{0, 0x000F}},
        {"RES M5.M5", W{292, 18, 1, 0xFFEF} + L(0) + L(0) + L(1) + L(0) + L(0) + L(0) + W{0xFFFF, 0xFFE0}},
        {"SET O1.O1024", W{293, 18, 1, 0xFFFF} + L(0) + L(0) + L(1) + L(0) + L(63) + L(15) + W{62, 0xFFFF}},
        {"RES O33.O100", W{294, 18, 1, 0x0000} + L(2) + L(0) + L(3) + L(0) + L(6) + L(1) + W{3, 0xFFF0}},
    });
}

// Compare forms put a constant as a 32-bit pair behind the registers, as in L(-3) or F(1.5f);
// string constants pack two characters per word, low byte first, and "ABCD" grows the record from
// 8 to 10 words.
TEST_F(BitKompilerTest, InputOutputAndMarkerRecords) {
    PruefeFaelle({
        {"I1.1", {2, 6, 1, 0, 0, 0}},
        {"I1.0", {1, 6, 1, 0, 0, 0}},
        {"O2.1", {3, 6, 1, 0, 1, 0}},
        {"O2.0", {4, 6, 1, 0, 1, 0}},
        {"O17:=1", {7, 6, 1, 1, 0, 0}},
        {"O17:=0", {8, 6, 1, 1, 0, 0}},
        {"O3:=I5", {407, 6, 1, 2, 4, 0}},
        {"O3:=O5", {405, 6, 1, 2, 4, 0}},
        {"O1:=ML2", {406, 6, 1, 0, 0x6001, 0}},
        {"O1:=M!4", {406, 6, 1, 0, 0x2003, 0}},
        {"M!3:=1", {9, 6, 1, 0x2002, 0, 0}},
        {"M3.1", {6, 6, 1, 0, 2, 0}},
        {"ML3.0", {5, 6, 1, 0x6002, 0, 0}},
        {"M3:=0", {10, 6, 1, 0, 2, 0}},
        {"M3:=I20", {404, 6, 1, 0, 2, 19}},
        {"M3:=O17", {402, 8, 1, 0, 2, 1, 0, 0}},
        {"M3:=M!2", {403, 8, 1, 0, 2, 0x2001, 0, 0}},
        {"M3:=SM12", {507, 6, 1, 0, 2, 12}},
        {"M1:=N5=-3", W{50, 8, 1, 0, 0, 4} + L(-3)},
        {"M1:=N5<>N6", {55, 8, 1, 0, 0, 4, 5, 0}},
        {"M1:=N5>16#10", W{52, 8, 1, 0, 0, 4} + L(16)},
        {"M1:=N5<N6", {57, 8, 1, 0, 0, 4, 5, 0}},
        {"M1:=R2<1.5", W{45, 8, 1, 0, 0, 1} + F(1.5f)},
        {"M1:=R2=R3", {46, 8, 1, 0, 0, 1, 2, 0}},
        {"M1:=S0=S4", {650, 8, 1, 0, 0, 0, 4, 0}},
        {"M1:=S0=\"AB\"", {651, 8, 1, 0, 0, 0, 'A' | ('B' << 8), 0}},
        {"M1:=S0=\"ABC\"", {651, 8, 1, 0, 0, 0, 'A' | ('B' << 8), 'C'}},
        {"M1:=S0=\"ABCD\"", {651, 10, 1, 0, 0, 0, 'A' | ('B' << 8), 'C' | ('D' << 8), 0, 0}},
        {"M1:=S0=\"\"", {651, 8, 1, 0, 0, 0, 0, 0}},
        {"M1:=DATA2.N7.M3", {616, 8, 1, 1, 6, 2, 0, 0}},
        {"M5:=ENVELOPE2.RESULT.OK", {691, 6, 1, 1, 4, 0}},
        {"M5:=RFID3.DATA.7", {591, 8, 1, 2, 4, 6, 1, 0}},
        {"M5:=TCPL2.RECEIVE.DATA.N3", {640, 10, 1, 1, 2, 0, 1, 4, 0, 0}},
        {"SM12.1", {465, 4, 1, 12}},
        {"SM0.0", {466, 4, 1, 0}},
    });
}

// Each DATA cell record here is 14 words, padded with zero words behind its fields: DATA1.2.N3:=N4
// has 7 fields and then W(7, 0).
TEST_F(BitKompilerTest, PutBlocksAndDataRecords) {
    PruefeFaelle({
        {"PUT.1.2.N5", {372, 6, 1, K + 1, K + 2, 4}},
        {"PUT.N3.4.R1", {471, 6, 1, 2, K + 4, 0}},
        {"PUT.5.4.16#12345678", {469, 8, 1, K + 5, K + 4, 0, 0x5678, 0x1234}},
        {"PUTI.1.2.N5", {373, 6, 1, K + 1, K + 2, 4}},
        {"PUTI.1.2.R5", {472, 6, 1, K + 1, K + 2, 4}},
        {"PUTI.82.1.-1", {470, 8, 1, K + 82, K + 1, 0, 0xFFFF, 0xFFFF}},
        {"G600.N1.17.8", {130, 6, 1, 0, 16, 8}},
        {"G600.R1.17.8", {131, 6, 1, 0, 16, 8}},
        {"G601.N2.1.4", {132, 6, 1, 1, 0, 4}},
        {"G602.R2.1.4", {135, 6, 1, 1, 0, 4}},
        {"G603.N2.1.4", {136, 6, 1, 1, 0, 4}},
        {"G604.RL2.1.32", {139, 6, 1, 0x6001, 0, 32}},
        {"DATA1.2.N3:=N4", W{610, 14, 1, 0, K + 2, 2, 3} + W(7, 0)},
        {"DATA1.2.N3:=-5", W{611, 14, 1, 0, K + 2, 2, 0, 0} + L(-5) + W(4, 0)},
        {"DATA2.N5.R1:=2.5", W{614, 14, 1, 1, 4, 0} + W(4, 0) + W{0x0000, 0x4020} + W(2, 0)},
        {"DATA2.1.R2:=R!3", W{613, 14, 1, 1, K + 1, 1, 0x2002} + W(7, 0)},
        {"DATA4.1.M2:=1", W{618, 14, 1, 3, K + 1, 1, 0, 0, 1, 0} + W(4, 0)},
        {"DATA4.1.M2:=M100", W{617, 14, 1, 3, K + 1, 1, 99} + W(7, 0)},
        {"DATA3.7.CS1:=S0", W{622, 14, 1, 2, K + 7, 0, 0} + W(7, 0)},
        {"DATA3.7.S1:=S12", W{620, 14, 1, 2, K + 7, 0, 12} + W(7, 0)},
    });
}

}  // namespace
