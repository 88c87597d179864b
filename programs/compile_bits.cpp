// Compile handlers of the statements on bits and the process image: the logic
// chain (LD, AND, OR, XOR and their block forms; OUT, NOT, SET, RES single and
// over ranges), the I, O, M and SM statements, PUT. and PUTI., the register
// blocks G600. to G604. and the DATA cell assignments (reached through DA).
//
// Records (words 0-2: opcode, length, line; a bit operand is two words
// (n - 1) / 16, (n - 1) % 16, or n - 1 and 0 for a local or indirect marker;
// a marker code is n - 1 with the prefixes 0x2000 ("!") and 0x6000 ("L")):
//   LD/AND/OR/XOR I, O, M    bit record, 6: bit operand, 0
//   LD/AND/OR/XOR SM, RFID   number record, 4: SM number as written, unit - 1
//   AND-LD, OR-LD, XOR-LD    118, 119, 408, 4: 0
//   OUT/NOT/SET/RES          120..127, 6: bit operand, chain word (set by the link pass)
//   SET/RES ranges           291..294, 18: masks and word references (below)
//   DATA{n}.{p}.{col}:=...   610..622, 14: n - 1, p, col - 1, source; literals in 8-9 / 10-11
//
// Words that a record leaves without meaning are written as 0, so that the
// code and its checksum never depend on what program memory held before.
#include <cstring>

#include "checker/checker.h"
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

using nrs::HoleDezimal;
using nrs::HoleWert;
using nrs::SchreibeLeer;
using nrs::Ueberspringe;

namespace {

// Every record length counts all of its words, the three header words included: a bit record is 3
// + 2 (bit operand) + 1 (zero) = 6 words.
constexpr uint16_t BIT_RECORD_LAENGE = 6;
// A header and one number word: 3 + 1 = 4.
constexpr uint16_t ZAHL_RECORD_LAENGE = 4;
// 3 header words, 1 first mask, 3 × (2 word reference + 2 flag words), 1 middle count and 1 last
// mask: 3 + 1 + 12 + 1 + 1 = 18.
constexpr uint16_t BEREICH_RECORD_LAENGE = 18;
// 3 header words, 4 words n, p, k, source, a zero word, then 2 + 2 literal words and 2 blank
// words: 3 + 4 + 1 + 6 = 14.
constexpr uint16_t DATA_RECORD_LAENGE = 14;
constexpr int32_t MAX_BEREICH_BITS = 1024;
// At most this many text characters are copied into a literal comparison; the buffer has four more
// bytes, all zero, which give the terminator and the padding.
constexpr size_t MAX_VERGLEICHSTEXT = 80;

// A marker (or register) number with its prefix: "!" 0x2000, "L" 0x6000. The
// form "!L" addresses the local marker.
uint16_t HoleMerkerNummer() {
    // For "!L" only the "!" is stepped over, so the number is read from the "L" on.
    if (*pcKompilerQuelle == '!' && pcKompilerQuelle[1] == 'L') ++pcKompilerQuelle;
    return static_cast<uint16_t>(HoleRegisterNummer());
}

// SchreibeBitOperand takes its number from the global wBitNummer, so the number is stored there
// right before each call.
void BitOperand(uint16_t nummer) {
    wBitNummer = nummer;
    SchreibeBitOperand();
}

// Header, the two-word bit operand and a zero word make the 6 words that BIT_RECORD_LAENGE
// announces.
void BitRecord(uint16_t opcode, uint16_t nummer) {
    SchreibeKopf(opcode, BIT_RECORD_LAENGE);
    BitOperand(nummer);
    SchreibeWort(0);
}

// The single word behind the header carries a number as the caller chose it: SM numbers as
// written, RFID units already reduced by 1, 0 for the block forms.
void ZahlRecord(uint16_t opcode, uint16_t wort3) {
    SchreibeKopf(opcode, ZAHL_RECORD_LAENGE);
    SchreibeWort(wort3);
}

// The state character behind a ".": "1" gives true, anything else false.
bool HoleZustand() {
    // The separator is stepped over unchecked; only the character after it counts.
    Ueberspringe(1);  // "."
    const bool eins = *pcKompilerQuelle == '1';
    Ueberspringe(1);
    return eins;
}

// Opcodes of one logic keyword per operand kind, for the states 1 and 0.
struct tLogikOpcodes {
    // LD is the only table that leaves this 0, so "LD-LD" is refused.
    uint16_t block;  // 0: no block form
    // Each pair is indexed by s: index 0 is the opcode for state 1, index 1 the one for state 0.
    uint16_t eingang[2], ausgang[2], merker[2], systemMerker[2], rfid[2];
};

constexpr tLogikOpcodes LD_OPCODES{0,
                                   {OP_LD_I_1, OP_LD_I_0},
                                   {OP_LD_O_1, OP_LD_O_0},
                                   {OP_LD_M_1, OP_LD_M_0},
                                   {OP_LD_SM_1, OP_LD_SM_0},
                                   {OP_LD_RFID_TAG, OP_LD_RFID_KEIN_TAG}};
constexpr tLogikOpcodes AND_OPCODES{OP_AND_LD,
                                    {OP_AND_I_1, OP_AND_I_0},
                                    {OP_AND_O_1, OP_AND_O_0},
                                    {OP_AND_M_1, OP_AND_M_0},
                                    {OP_AND_SM_1, OP_AND_SM_0},
                                    {OP_AND_RFID_TAG, OP_AND_RFID_KEIN_TAG}};
constexpr tLogikOpcodes OR_OPCODES{OP_OR_LD,
                                   {OP_OR_I_1, OP_OR_I_0},
                                   {OP_OR_O_1, OP_OR_O_0},
                                   {OP_OR_M_1, OP_OR_M_0},
                                   {OP_OR_SM_1, OP_OR_SM_0},
                                   {OP_OR_RFID_TAG, OP_OR_RFID_KEIN_TAG}};
// XOR has no RFID forms; the zero pair makes KompiliereLogik refuse "XOR RFID...".
constexpr tLogikOpcodes XOR_OPCODES{OP_XOR_LD,
                                    {OP_XOR_I_1, OP_XOR_I_0},
                                    {OP_XOR_O_1, OP_XOR_O_0},
                                    {OP_XOR_M_1, OP_XOR_M_0},
                                    {OP_XOR_SM_1, OP_XOR_SM_0},
                                    {0, 0}};

// All four logic keywords come through here. A "-" right behind the keyword selects the block form
// (AND-LD and the like), a blank selects an operand letter. An unknown letter, or a form whose
// opcode is 0 in the table, sets KF_UNBEKANNTER_BEFEHL and writes no record.
void KompiliereLogik(const tLogikOpcodes& ops) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (*pcKompilerQuelle == '-') {
        Ueberspringe(3);  // "-LD"
        if (ops.block == 0) {
            // LD-LD has no record; a statement must not vanish.
            lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
            return;
        }
        ZahlRecord(ops.block, 0);
        return;
    }
    Ueberspringe(1);  // the blank
    const char letter = *pcKompilerQuelle;
    Ueberspringe(1);
    switch (letter) {
        case 'I':
        case 'O':
        case 'M': {
            const uint16_t n = letter == 'M' ? HoleMerkerNummer() : static_cast<uint16_t>(HoleRegisterNummer());
            const int s = HoleZustand() ? 0 : 1;
            const uint16_t* paar = letter == 'I' ? ops.eingang : letter == 'O' ? ops.ausgang : ops.merker;
            BitRecord(paar[s], n);
            return;
        }
        case 'S': {
            Ueberspringe(1);  // "M"
            // The SM number goes into the record as written, unlike the RFID unit below, which is
            // stored minus 1.
            const auto n = static_cast<uint16_t>(HoleDezimal());
            const int s = HoleZustand() ? 0 : 1;
            ZahlRecord(ops.systemMerker[s], n);
            return;
        }
        case 'R': {
            Ueberspringe(3);  // "FID"
            const auto n = static_cast<uint16_t>(HoleDezimal() - 1);
            const int s = HoleZustand() ? 0 : 1;
            // Checked after the state is read, so a refused RFID operand has still moved the
            // cursor past the whole operand.
            if (ops.rfid[s] == 0) {
                lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
                return;
            }
            ZahlRecord(ops.rfid[s], n);
            return;
        }
        default: lKompilerFehler = KF_UNBEKANNTER_BEFEHL; return;
    }
}

// The operand of OUT, NOT, SET, RES behind the blank: the letter (O or M) and
// the number with its prefix.
char HoleAusgabeOperand(uint16_t* nummer) {
    Ueberspringe(1);  // the blank
    const char letter = *pcKompilerQuelle;
    Ueberspringe(1);
    *nummer = letter == 'M' ? HoleMerkerNummer() : static_cast<uint16_t>(HoleRegisterNummer());
    return letter;
}

// Any letter other than 'O' takes the marker opcode.
void KompiliereAusgabe(uint16_t opcodeAusgang, uint16_t opcodeMerker) {
    pcKompilerQuelle = pcBefehlsEnde;
    uint16_t n = 0;
    const char letter = HoleAusgabeOperand(&n);
    BitRecord(letter == 'O' ? opcodeAusgang : opcodeMerker, n);
}

// The range record of SET (setzen) or RES over bits a..b of the outputs or
// markers. References hold word and flag indexes.
void BereichRecord(uint16_t opcode, bool setzen, bool ausgaenge, uint32_t a, uint32_t b) {
    // f and l are the word indexes of the first and last bit, pa and pb their bit positions.
    // Example a = 5, b = 40: f = 0, pa = 4, l = 2, pb = 7.
    const uint32_t f = (a - 1) / 16;
    const uint32_t l = (b - 1) / 16;
    const uint32_t pa = (a - 1) % 16;
    const uint32_t pb = (b - 1) % 16;
    // For SET the masks have ones on the bits to set: for a = 5, b = 40 they are 0xFFF0 and
    // 0x00FF. For RES they have ones on the bits outside the range that are kept: 0x000F and
    // 0xFF00.
    auto erste = static_cast<uint16_t>(setzen ? (0xFFFFu << pa) & 0xFFFFu : (1u << pa) - 1u);
    const auto letzte = static_cast<uint16_t>(setzen ? (2u << pb) - 1u : (0xFFFEu << pb) & 0xFFFFu);
    // When the range lies in one word, both masks are merged into the first one. a = 3, b = 6
    // gives 0xFFFC & 0x003F = 0x003C for SET and 0x0003 | 0xFFC0 = 0xFFC3 for RES.
    if (f == l) erste = static_cast<uint16_t>(setzen ? erste & letzte : erste | letzte);
    // For outputs the flag entry is the word index divided by 4 as a long word. Markers get two
    // blank words instead, so the record keeps its 18 words either way.
    auto flagge = [&](uint32_t wort) {
        if (ausgaenge) {
            SchreibeLangwort(static_cast<int32_t>(wort / 4));
        } else {
            SchreibeLeer(2);
        }
    };
    SchreibeKopf(opcode, BEREICH_RECORD_LAENGE);
    SchreibeWort(erste);
    SchreibeLangwort(static_cast<int32_t>(f));
    flagge(f);
    // The reference to word f + 1, the first word between f and l, is written even when no such
    // word lies in the range.
    SchreibeLangwort(static_cast<int32_t>(f + 1));
    flagge(f + 1);
    SchreibeLangwort(static_cast<int32_t>(l));
    flagge(l);
    // The count of whole words between f and l. For a = 5, b = 40 it is 1. Two adjacent words give
    // 0. A range inside one word gives -1, stored as 0xFFFF.
    SchreibeWort(static_cast<uint16_t>(static_cast<int32_t>(l) - static_cast<int32_t>(f) - 1));
    SchreibeWort(letzte);
}

void KompiliereSetzenLoeschen(bool setzen) {
    pcKompilerQuelle = pcBefehlsEnde;
    uint16_t a = 0;
    const char letter = HoleAusgabeOperand(&a);
    const bool ausgang = letter == 'O';
    // Without a "." behind the number the statement addresses one bit and gets a plain bit record.
    if (*pcKompilerQuelle != '.') {
        const uint16_t opcode =
            setzen ? (ausgang ? OP_SET_O : OP_SET_M) : (ausgang ? OP_RES_O : OP_RES_M);
        BitRecord(opcode, a);
        return;
    }
    // The second operand's letter is not compared with the first; the first letter alone picks
    // output or marker.
    Ueberspringe(2);  // "." and the repeated letter
    const auto b = static_cast<uint16_t>(HoleRegisterNummer());
    // Only a plain range inside the image has masks and references.
    if (a < 1 || b < a || b > 8192 || b - a >= MAX_BEREICH_BITS) {
        lKompilerFehler = KF_BEREICH;
        return;
    }
    const uint16_t opcode = setzen ? (ausgang ? OP_SET_O_BEREICH : OP_SET_M_BEREICH)
                                   : (ausgang ? OP_RES_O_BEREICH : OP_RES_M_BEREICH);
    BereichRecord(opcode, setzen, ausgang, a, b);
}

// The comparison operator at the cursor: 0 "=", 1 "<>", 2 ">", 3 "<".
uint16_t HoleVergleich() {
    const char c = *pcKompilerQuelle;
    // "<>" is tested before the single characters, since a lone '<' would otherwise be taken as
    // operator 3.
    if (c == '<' && pcKompilerQuelle[1] == '>') {
        Ueberspringe(2);
        return 1;
    }
    Ueberspringe(1);
    // Any character other than '=' or '>' yields 3, so only '<' should reach this point.
    return c == '=' ? 0 : c == '>' ? 2 : 3;
}

// M{n}:=S{k}= followed by S{m} or by a quoted text.
void KompiliereStringVergleich(uint16_t merker) {
    Ueberspringe(1);  // "S"
    const auto k = static_cast<uint16_t>(HoleDezimal());
    Ueberspringe(1);  // "="
    if (*pcKompilerQuelle == 'S') {
        Ueberspringe(1);
        const auto m = static_cast<uint16_t>(HoleDezimal());
        SchreibeKopf(OP_S_GLEICH_S, 8);
        BitOperand(merker);
        SchreibeWort(k);
        SchreibeWort(m);
        SchreibeWort(0);
        return;
    }
    Ueberspringe(1);  // the opening quote
    char text[MAX_VERGLEICHSTEXT + 4] = {};
    size_t t = 0;
    // Copying stops at the closing quote, at the end of the line, at a zero byte or CR/LF, or
    // after MAX_VERGLEICHSTEXT characters.
    while (t < MAX_VERGLEICHSTEXT && pcKompilerQuelle < pcZeilenEnde && *pcKompilerQuelle != '"' &&
           *pcKompilerQuelle != 0 && *pcKompilerQuelle != '\r' && *pcKompilerQuelle != '\n') {
        text[t++] = *pcKompilerQuelle++;
    }
    Ueberspringe(1);  // the closing quote
    // The length is the text plus its terminating zero, rounded up to whole long words. Five
    // characters give 6 bytes, rounded up to 8. Eight characters give 9, rounded up to 12.
    const size_t bytes = (t + 1 + 3) / 4 * 4;
    // The 6 words are the header, the marker's bit operand and k; each further word holds two text
    // bytes, the first byte in the low half.
    SchreibeKopf(OP_S_GLEICH_LITERAL, static_cast<uint16_t>(6 + bytes / 2));
    BitOperand(merker);
    SchreibeWort(k);
    for (size_t i = 0; i < bytes; i += 2) {
        SchreibeWort(static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | (static_cast<uint8_t>(text[i + 1]) << 8)));
    }
}

// The source of M{n}:= at the cursor.
void KompiliereMerkerQuelle(uint16_t n) {
    // The target marker as a single code word, n - 1, used by the records below that do not take a
    // two-word bit operand.
    const auto code = static_cast<uint16_t>(n - 1);
    const char c = *pcKompilerQuelle;
    // The second character is read before the cursor moves, to tell SM from a string S and RFID
    // from a plain R register.
    const char zweites = pcKompilerQuelle[1];
    switch (c) {
        case '1': Ueberspringe(1); BitRecord(OP_M_SETZEN, n); return;
        case '0': Ueberspringe(1); BitRecord(OP_M_LOESCHEN, n); return;
        case 'I': {
            Ueberspringe(1);
            // An input source is one word, number - 1; O and M sources below are written as full
            // bit operands.
            const auto m = static_cast<uint16_t>(HoleDezimal() - 1);
            SchreibeKopf(OP_M_AUS_I, 6);
            BitOperand(n);
            SchreibeWort(m);
            return;
        }
        case 'O':
        case 'M': {
            Ueberspringe(1);
            const uint16_t m = c == 'M' ? HoleMerkerNummer() : static_cast<uint16_t>(HoleDezimal());
            SchreibeKopf(c == 'M' ? OP_M_AUS_M : OP_M_AUS_O, 8);
            BitOperand(n);
            BitOperand(m);
            SchreibeWort(0);
            return;
        }
        case 'S':
            if (zweites == 'M') {
                Ueberspringe(2);
                const auto m = static_cast<uint16_t>(HoleDezimal());
                SchreibeKopf(OP_M_AUS_SM, 6);
                BitOperand(n);
                SchreibeWort(m);
                return;
            }
            KompiliereStringVergleich(n);
            return;
        case 'N':
        case 'R': {
            if (c == 'R' && zweites == 'F') {
                Ueberspringe(4);  // "RFID"
                const auto u = static_cast<uint16_t>(HoleDezimal() - 1);
                Ueberspringe(6);  // ".DATA."
                const auto b = static_cast<uint16_t>(HoleDezimal() - 1);
                SchreibeKopf(OP_M_RFID_DATEN_BIT, 8);
                SchreibeWort(u);
                SchreibeWort(code);
                SchreibeWort(b);
                SchreibeWort(1);
                SchreibeWort(0);
                return;
            }
            Ueberspringe(1);
            const auto k = static_cast<uint16_t>(HoleRegisterNummer() - 1);
            const uint16_t op = HoleVergleich();
            // The comparison has a register on its right when that side starts with the same
            // letter as the left one (N with N, R with R); otherwise it is a literal.
            const bool register2 = *pcKompilerQuelle == c;
            uint16_t opcode = 0;
            if (c == 'N') {
                // Opcode = base + operator, so the four opcodes of each base must be consecutive
                // in the order "=", "<>", ">", "<".
                opcode = static_cast<uint16_t>((register2 ? OP_N_GLEICH_N : OP_N_GLEICH_LITERAL) + op);
            } else {
                opcode = static_cast<uint16_t>((register2 ? OP_R_GLEICH_R : OP_R_GLEICH_LITERAL) + op);
            }
            SchreibeKopf(opcode, 8);
            BitOperand(n);
            SchreibeWort(k);
            if (register2) {
                Ueberspringe(1);
                SchreibeWort(static_cast<uint16_t>(HoleRegisterNummer() - 1));
                SchreibeWort(0);
            } else if (c == 'N') {
                // An N literal is a 32-bit integer. An R literal is stored as its float bit
                // pattern, copied with memcpy. Both fill the same two words, so the record stays 8
                // words.
                SchreibeLangwort(HoleGanzzahl());
            } else {
                const float wert = HoleRealZahl();
                uint32_t bits = 0;
                std::memcpy(&bits, &wert, sizeof bits);
                SchreibeLangwort(static_cast<int32_t>(bits));
            }
            return;
        }
        case 'D': {
            Ueberspringe(4);  // "DATA"
            // Table number minus 1; the row comes from HoleWert and is written as that function
            // returns it.
            const auto t = static_cast<uint16_t>(HoleDezimal() - 1);
            Ueberspringe(1);
            const uint16_t zeile = HoleWert();
            Ueberspringe(2);  // ".M"
            const auto spalte = static_cast<uint16_t>(HoleDezimal() - 1);
            SchreibeKopf(OP_M_DATA_BIT_ZELLE, 8);
            SchreibeWort(t);
            SchreibeWort(zeile);
            SchreibeWort(spalte);
            SchreibeWort(code);
            SchreibeWort(0);
            return;
        }
        case 'E': {
            Ueberspringe(8);  // "ENVELOPE"
            const auto e = static_cast<uint16_t>(HoleDezimal() - 1);
            Ueberspringe(10);  // ".RESULT.OK"
            SchreibeKopf(OP_M_ENVELOPE_ERGEBNIS, 6);
            SchreibeWort(e);
            SchreibeWort(code);
            SchreibeWort(0);
            return;
        }
        case 'T': {
            const uint16_t l = nrs::HoleTcplVerbindung();
            Ueberspringe(13);  // "RECEIVE.DATA."
            const uint16_t i = HoleWert();
            nrs::SchreibeTcplLesen(OP_M_TCPL_EMPFANGSBYTE, l, i, 1, code, 0);
            return;
        }
        default:
            // Nothing the check lets through ends here; a statement must not vanish.
            lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
            return;
    }
}

// N or R, then three numbers, each behind one skipped character: the first two are stored minus 1,
// the third as written. Any other first letter sets KF_R_ERWARTET and writes nothing.
void KompiliereBlock(uint16_t opcodeN, uint16_t opcodeR) {
    pcKompilerQuelle = pcBefehlsEnde;
    const char letter = *pcKompilerQuelle;
    if (letter != 'N' && letter != 'R') {
        lKompilerFehler = KF_R_ERWARTET;
        return;
    }
    Ueberspringe(1);
    const auto s = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    Ueberspringe(1);
    const auto f = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    Ueberspringe(1);
    const auto k = static_cast<uint16_t>(HoleRegisterNummer());
    SchreibeKopf(letter == 'N' ? opcodeN : opcodeR, 6);
    SchreibeWort(s);
    SchreibeWort(f);
    SchreibeWort(k);
}

// PUT and PUTI share this path. Two values p and q come from HoleWert. An N or R source gives a
// 6-word record with the register minus 1. Anything else is read as an integer literal and gives
// an 8-word record with the literal in its last two words.
void KompilierePut(uint16_t opcodeN, uint16_t opcodeR, uint16_t opcodeKonstante) {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t p = HoleWert();
    Ueberspringe(1);
    const uint16_t q = HoleWert();
    Ueberspringe(1);
    const char letter = *pcKompilerQuelle;
    if (letter == 'N' || letter == 'R') {
        Ueberspringe(1);
        const auto s = static_cast<uint16_t>(HoleRegisterNummer() - 1);
        SchreibeKopf(letter == 'N' ? opcodeN : opcodeR, 6);
        SchreibeWort(p);
        SchreibeWort(q);
        SchreibeWort(s);
        return;
    }
    const int32_t c = HoleGanzzahl();
    SchreibeKopf(opcodeKonstante, 8);
    SchreibeWort(p);
    SchreibeWort(q);
    SchreibeWort(0);
    SchreibeLangwort(c);
}

}  // namespace

// Each wrapper only picks an opcode table or opcode pair; the parsing is shared.
void Kompiliere_LD() { KompiliereLogik(LD_OPCODES); }
void Kompiliere_AND() { KompiliereLogik(AND_OPCODES); }
void Kompiliere_OR() { KompiliereLogik(OR_OPCODES); }
void Kompiliere_XOR() { KompiliereLogik(XOR_OPCODES); }
void Kompiliere_OUT() { KompiliereAusgabe(OP_OUT_O, OP_OUT_M); }
void Kompiliere_NOT() { KompiliereAusgabe(OP_NOT_O, OP_NOT_M); }
void Kompiliere_SET() { KompiliereSetzenLoeschen(true); }
void Kompiliere_RES() { KompiliereSetzenLoeschen(false); }

void Kompiliere_I() {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto n = static_cast<uint16_t>(HoleDezimal());
    BitRecord(HoleZustand() ? OP_I_WARTE_1 : OP_I_WARTE_0, n);
}

void Kompiliere_SM() {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto n = static_cast<uint16_t>(HoleDezimal());
    ZahlRecord(HoleZustand() ? OP_SM_WARTE_GESETZT : OP_SM_WARTE_GELOESCHT, n);
}

void Kompiliere_O() {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto n = static_cast<uint16_t>(HoleDezimal());
    // "O{n}.{state}" produces a state record; otherwise ":=" and a source must follow.
    if (*pcKompilerQuelle == '.') {
        BitRecord(HoleZustand() ? OP_O_WARTE_1 : OP_O_WARTE_0, n);
        return;
    }
    Ueberspringe(2);  // ":="
    const char c = *pcKompilerQuelle;
    if (c == 'I' || c == 'M' || c == 'O') {
        Ueberspringe(1);
        const uint16_t m = c == 'M' ? HoleMerkerNummer() : static_cast<uint16_t>(HoleDezimal());
        SchreibeKopf(c == 'I' ? OP_O_AUS_I : c == 'M' ? OP_O_AUS_M : OP_O_AUS_O, 6);
        // Target and source are plain numbers minus 1, not two-word bit operands.
        SchreibeWort(static_cast<uint16_t>(n - 1));
        SchreibeWort(static_cast<uint16_t>(m - 1));
        SchreibeWort(0);
        return;
    }
    // Besides I, M and O sources, a '1' sets the output; any other character clears it.
    Ueberspringe(1);
    BitRecord(c == '1' ? OP_O_SETZEN : OP_O_LOESCHEN, n);
}

void Kompiliere_M() {
    pcKompilerQuelle = pcBefehlsEnde;
    const char c = *pcKompilerQuelle;
    // 'O', 'S' and 'E' are checked before a number is read. 'S' and 'E' hand over to the message
    // handlers with the cursor one character back, at pcBefehlsEnde - 1.
    if (c == 'O') {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        return;
    }
    if (c == 'S') {
        pcKompilerQuelle = pcBefehlsEnde - 1;
        Kompiliere_MSG_HISTORY();
        return;
    }
    if (c == 'E') {
        pcKompilerQuelle = pcBefehlsEnde - 1;
        Kompiliere_MESSAGE();
        return;
    }
    const uint16_t n = HoleMerkerNummer();
    // A "." after the number makes this a marker state record; otherwise ":=" and a source follow,
    // handled by KompiliereMerkerQuelle.
    if (*pcKompilerQuelle == '.') {
        BitRecord(HoleZustand() ? OP_M_WARTE_1 : OP_M_WARTE_0, n);
        return;
    }
    Ueberspringe(2);  // ":="
    KompiliereMerkerQuelle(n);
}

void Kompiliere_PUT() { KompilierePut(OP_PUT_N, OP_PUT_R, OP_PUT_KONST); }
void Kompiliere_PUTI() { KompilierePut(OP_PUTI_N, OP_PUTI_R, OP_PUTI_KONST); }
void Kompiliere_G600() { KompiliereBlock(OP_AUSGAENGE_AUS_N, OP_AUSGAENGE_AUS_R); }
void Kompiliere_G601() { KompiliereBlock(OP_AUSGAENGE_BCD_AUS_N, OP_AUSGAENGE_BCD_AUS_R); }
void Kompiliere_G602() { KompiliereBlock(OP_MERKER_AUS_N, OP_MERKER_AUS_R); }
void Kompiliere_G603() { KompiliereBlock(OP_N_AUS_EINGAENGEN, OP_R_AUS_EINGAENGEN); }
void Kompiliere_G604() { KompiliereBlock(OP_N_AUS_MERKERN, OP_R_AUS_MERKERN); }

// Unlike the other handlers this one does not reset the cursor to pcBefehlsEnde; it steps over
// "DATA" from wherever the cursor stands.
void Kompiliere_DATA() {
    Ueberspringe(4);  // "DATA"
    const auto n = static_cast<uint16_t>(HoleDezimal() - 1);
    Ueberspringe(1);
    const uint16_t p = HoleWert();
    Ueberspringe(1);
    const char art = *pcKompilerQuelle;
    // The column letter 'C' is followed by one more character before the column number, so it
    // skips two; N, R, M and S skip one.
    Ueberspringe(art == 'C' ? 2 : 1);
    const auto k = static_cast<uint16_t>(HoleDezimal() - 1);
    Ueberspringe(2);  // ":="
    const char quelle = *pcKompilerQuelle;
    uint16_t opcode = 0;
    uint16_t wort6 = 0;
    int32_t ganzzahl = 0;
    uint32_t reell = 0;
    // Each column kind accepts either its own register or marker letter, or a literal. S and C
    // always take a string number, stored as written. Another letter sets KF_UNBEKANNTER_BEFEHL
    // before any record is written.
    switch (art) {
        case 'N':
            if (quelle == 'N') {
                Ueberspringe(1);
                opcode = OP_DATA_INT_ZELLE_AUS_N;
                wort6 = static_cast<uint16_t>(HoleRegisterNummer() - 1);
            } else {
                opcode = OP_DATA_INT_ZELLE_AUS_KONST;
                ganzzahl = HoleGanzzahl();
            }
            break;
        case 'R':
            if (quelle == 'R') {
                Ueberspringe(1);
                opcode = OP_DATA_FLOAT_ZELLE_AUS_R;
                wort6 = static_cast<uint16_t>(HoleRegisterNummer() - 1);
            } else {
                opcode = OP_DATA_FLOAT_ZELLE_AUS_KONST;
                const float wert = HoleRealZahl();
                std::memcpy(&reell, &wert, sizeof reell);
            }
            break;
        case 'M':
            if (quelle == 'M') {
                Ueberspringe(1);
                opcode = OP_DATA_BIT_ZELLE_AUS_MERKER;
                wort6 = static_cast<uint16_t>(HoleDezimal() - 1);
            } else {
                opcode = OP_DATA_BIT_ZELLE_AUS_KONST;
                ganzzahl = HoleGanzzahl();
            }
            break;
        case 'S':
        case 'C':
            Ueberspringe(1);  // "S"
            opcode = art == 'S' ? OP_DATA_STRING_ZELLE_AUS_STRING : OP_DATA_TEXT_ZELLE_AUS_STRING;
            wort6 = static_cast<uint16_t>(HoleDezimal());
            break;
        default:
            // No record for another column letter; a statement must not vanish.
            lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
            return;
    }
    // All fields are written whatever the case, with unused ones left at 0, so every DATA record
    // has exactly 14 words.
    SchreibeKopf(opcode, DATA_RECORD_LAENGE);
    SchreibeWort(n);
    SchreibeWort(p);
    SchreibeWort(k);
    SchreibeWort(wort6);
    SchreibeWort(0);
    SchreibeLangwort(ganzzahl);
    SchreibeLangwort(static_cast<int32_t>(reell));
    SchreibeLeer(2);
}

void Kompiliere_DA() {
    // DATA lines arrive with the keyword code of DA.
    if (*pcBefehlsEnde == 'T') {
        Kompiliere_DATA();
        return;
    }
    Kompiliere_DA_Analog();
}
