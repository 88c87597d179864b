// Compile handlers of the axis start conditions (G123, G123Q), the
// interpolation block (G01, G160-G162, FB, IPOEND, G144, G145), the slot
// switch G11 and the bus-terminal statements (G190-G192).
//
// Axis word: the axis number - 1 ("X" 0xFFFE). Labels are label numbers at
// words 4-5 until the link pass puts the distance there; names are 20-byte
// upper-case fields; literals are float bits unless noted.
//
//   G123.A{n} {I|O|M}{b}.{v}     173, 8 {axis, b, v, image reference};  A0: 172 {0, ...}
//   G123Q.A{n} ...               160, 8 {axis, b, v, image reference};  A0: 161 {0, ...}
//   G01 block                    274, 275, 276 per line (successor flag), 277 at its end
//   G160.-G162.                  316/318/320 (literal) or 317/319/321 (N), 8 words
//   FB[.{n}]:=value / R{k}       282, 6 {n (4 without), value} / 281, 6 {n, R, 0}
//   IPOEND.N{a}.N{b}             336, 6 {a-1, b-1, 0}
//   G144. a, b / G145. a, b      499, 512, 500 / 501, 502, 6 words {a-1, b-1, 0}
//   G11.0 / G11.{other}          287, 4 {0} / 288, 4 {0}
//   G190.{a}.N{b}                529, 10 {a-1, 0, 0, 0, b-1, 0, 0}; 530 the same
//   G191.{a}.{b}.{c}.{d}.N{e}    531, 10 {a-1, b, c, d, e-1, 0, 0}; 532 the same
//   G192.{a}.{b}.{c}.{d}.N{k}    533, 10 {a-1, b, c, d, k-1, 0, 0}; 535 the same
//   G192.{a}.{b}.{c}.{d}.{v}     534, 10 {a-1, b, c, d, 0, v (32 bits)}; 535 the same
#include <cstring>
#include <initializer_list>

#include "axes/axis_record.h"
#include "checker/checker.h"
#include "drives/servo/program_names.h"
#include "programs/compile_axes.h"
#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t G01_SLOTS = 4;
constexpr uint8_t LEER = 0xFF;

// Four bytes as two words, the first byte in the low half of the first word.
void SchreibeBytes(const uint8_t (&b)[G01_SLOTS]) {
    SchreibeWort(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    SchreibeWort(static_cast<uint16_t>(b[2] | (b[3] << 8)));
}

uint16_t AbbildVonBuchstabe(char buchstabe) {
    switch (buchstabe) {
        case 'I': return ABBILD_EINGAENGE;
        case 'O': return ABBILD_AUSGAENGE;
        case 'M': return ABBILD_MERKER;
        default: return 0;
    }
}

// Moves the cursor behind the CR that ends the current line (counting it).
void ZeileUeberspringen() {
    while (pcKompilerQuelle < pcZeilenEnde && *pcKompilerQuelle != '\r' && *pcKompilerQuelle != 0) ++pcKompilerQuelle;
    if (pcKompilerQuelle < pcZeilenEnde && *pcKompilerQuelle == '\r') {
        ++pcKompilerQuelle;
        ++wKompilerZeile;
    }
}

// True when nothing but blanks, TABs and a comment follow on the line.
bool RestDerZeileLeer() {
    const char* p = pcKompilerQuelle;
    while (p < pcZeilenEnde && (*p == ' ' || *p == '\t')) ++p;
    return p >= pcZeilenEnde || *p == ';' || *p == '\r' || *p == '\n' || *p == 0;
}

bool UeberGrenze(const uint8_t* grenze) {
    return grenze != nullptr && reinterpret_cast<const uint8_t*>(pwKompilerCode) >= grenze;
}

}  // namespace

// ---- start conditions ---------------------------------------------------------------------------

void Kompiliere_G123(int32_t code) {
    const bool zweiteForm = code == BEFEHL_G123Q_A;
    pcKompilerQuelle = pcBefehlsEnde;
    bool null = false;
    const uint16_t achse = HoleAchsWort(&null);
    uint16_t opcode = zweiteForm ? OP_G123Q_ACHSE : OP_G123_ACHSE;
    if (null) opcode = zweiteForm ? OP_G123Q_ALLE : OP_G123_ALLE;
    ++pcKompilerQuelle;  // the blank
    const uint16_t abbild = AbbildVonBuchstabe(*pcKompilerQuelle);
    ++pcKompilerQuelle;
    const auto bit = static_cast<uint16_t>(HoleRegisterNummer());
    ++pcKompilerQuelle;  // "."
    const uint16_t wert = *pcKompilerQuelle == '1' ? 1 : 0;
    ++pcKompilerQuelle;
    SchreibeKopf(opcode, 8);
    SchreibeWort(null ? 0 : achse);
    SchreibeWort(bit);
    SchreibeWort(wert);
    SchreibeWort(0);  // the image's first word
    SchreibeWort(abbild);
}

// ---- interpolation block ------------------------------------------------------------------------

namespace {

// One G01 line: per slot (axis - 1) mod 4 the axis index, whether it is used,
// the kind of its value (0 literal, 1 R, 2 FB*R, 255 none) and the value.
struct tG01Zeile {
    uint16_t typ = 0;
    uint8_t achsen[G01_SLOTS] = {LEER, LEER, LEER, LEER};
    uint8_t benutzt[G01_SLOTS] = {};
    uint8_t art[G01_SLOTS] = {LEER, LEER, LEER, LEER};
    uint16_t operand[G01_SLOTS] = {};
    float wert[G01_SLOTS] = {};
};

// Reads the items " A{n}:=..." behind the keyword G01.
tG01Zeile LeseG01Zeile() {
    tG01Zeile z;
    while (pcKompilerQuelle[0] == ' ' && pcKompilerQuelle[1] == 'A') {
        pcKompilerQuelle += 2;
        const int32_t achse = HoleDezimal();
        pcKompilerQuelle += 2;  // ":="
        const int32_t slot = achse >= 1 ? (achse - 1) % G01_SLOTS : 0;
        if (*pcKompilerQuelle == 'F') {
            pcKompilerQuelle += 4;  // "FB*R"
            z.operand[slot] = static_cast<uint16_t>(HoleRegisterNummer() - 1);
            z.art[slot] = 2;
            z.wert[slot] = 0.0f;
        } else if (*pcKompilerQuelle == 'R') {
            z.operand[slot] = HoleRegisterOperand();
            z.art[slot] = 1;
            z.wert[slot] = 0.0f;
        } else {
            z.operand[slot] = 0;
            z.wert[slot] = HoleRealZahl();
            z.art[slot] = 0;
        }
        z.achsen[slot] = static_cast<uint8_t>(achse - 1);
        z.benutzt[slot] = 1;
        z.typ = static_cast<uint16_t>(KonfigurierterAntriebsTyp(achse - 1));
    }
    return z;
}

// The two block headers: {drive type, axis bytes, used bytes, kind bytes}.
void SchreibeBlockKopf(uint16_t opcode, const tG01Zeile& z) {
    uint8_t achsen[G01_SLOTS];
    for (int32_t s = 0; s < G01_SLOTS; ++s) {
        achsen[s] = z.typ <= 3 ? static_cast<uint8_t>(4 * z.typ + s) : z.achsen[s];
    }
    SchreibeKopf(opcode, 10);
    SchreibeWort(z.typ);
    SchreibeBytes(achsen);
    SchreibeBytes(z.benutzt);
    SchreibeBytes(z.art);
}

// One line of the block: {successor flag, drive type, axis bytes, 0, four slot
// entries {used, kind, register operand, literal}}. Returns the record's start.
uint16_t* SchreibeG01Zeile(const tG01Zeile& z) {
    uint16_t* anfang = pwKompilerCode;
    SchreibeKopf(OP_G01_ZEILE, 24);
    SchreibeWort(0);
    SchreibeWort(z.typ);
    SchreibeBytes(z.achsen);
    SchreibeWort(0);
    for (int32_t s = 0; s < G01_SLOTS; ++s) {
        SchreibeWort(static_cast<uint16_t>(z.benutzt[s] | (z.art[s] << 8)));
        SchreibeWort(z.operand[s]);
        SchreibeReal(z.wert[s]);
    }
    return anfang;
}

bool GleicheSlots(const tG01Zeile& a, const tG01Zeile& b) {
    return std::memcmp(a.benutzt, b.benutzt, sizeof a.benutzt) == 0 && a.typ == b.typ;
}

}  // namespace

void Kompiliere_G01(const uint8_t* grenze) {
    pcKompilerQuelle = pcBefehlsEnde;
    const tG01Zeile erste = LeseG01Zeile();
    SchreibeBlockKopf(OP_G01_BLOCK_KOPF_1, erste);
    SchreibeBlockKopf(OP_G01_BLOCK_KOPF_2, erste);
    uint16_t* letzteZeile = SchreibeG01Zeile(erste);
    if (UeberGrenze(grenze)) {
        lKompilerFehler = KF_ZU_WENIG_SPEICHER;
        return;
    }
    ZeileUeberspringen();
    for (;;) {
        if (pcKompilerQuelle >= pcZeilenEnde || *pcKompilerQuelle == 0) break;
        const char* zeilenAnfang = pcKompilerQuelle;
        const int32_t code = ErkenneFolgebefehl();
        if (code == BEFEHL_LEER) {
            ZeileUeberspringen();
            continue;
        }
        if (code == BEFEHL_G160 || code == BEFEHL_G161 || code == BEFEHL_G162 || code == BEFEHL_FB) {
            if (code == BEFEHL_FB) {
                Kompiliere_FB();
            } else {
                Kompiliere_G16x(code);
            }
            if (lKompilerFehler != 0) return;
            if (UeberGrenze(grenze)) {
                lKompilerFehler = KF_ZU_WENIG_SPEICHER;
                return;
            }
            // A further statement on the line ends the block, so that the
            // driver compiles it rather than the block skipping it.
            if (!RestDerZeileLeer()) break;
            ZeileUeberspringen();
            continue;
        }
        if (code == BEFEHL_G01) {
            pcKompilerQuelle = pcBefehlsEnde;
            const tG01Zeile z = LeseG01Zeile();
            if (!GleicheSlots(z, erste)) {
                // A new block: the driver compiles this line again, from the
                // end of the previous line on.
                pcKompilerQuelle = zeilenAnfang - 1;
                --wKompilerZeile;
                break;
            }
            letzteZeile[3] = 1;
            letzteZeile = SchreibeG01Zeile(z);
            if (UeberGrenze(grenze)) {
                lKompilerFehler = KF_ZU_WENIG_SPEICHER;
                return;
            }
            ZeileUeberspringen();
            continue;
        }
        // Any other statement ends the block; the driver compiles it.
        break;
    }
    SchreibeKopf(OP_G01_BLOCK_ENDE, 10);
    pwKompilerCode[-1] = static_cast<uint16_t>(wKompilerZeile - 1);
    SchreibeWort(erste.typ);
    SchreibeWort(0);
    SchreibeWort(0);
    SchreibeBytes(erste.benutzt);
    SchreibeWort(0);
    SchreibeWort(0);
}

void Kompiliere_G16x(int32_t code) {
    // By the keyword (G160., G161., G162.): the literal form, the N form.
    static constexpr uint16_t OPCODES[3][2] = {
        {OP_G160_KONST, OP_G160_N}, {OP_G161_KONST, OP_G161_N}, {OP_G162_KONST, OP_G162_N}};
    const int32_t n = code - BEFEHL_G160;  // 0, 1, 2
    pcKompilerQuelle = pcBefehlsEnde;
    const bool register_ = *pcKompilerQuelle == 'N';
    const uint16_t opcode = OPCODES[n][register_ ? 1 : 0];
    const uint16_t wert = register_ ? HoleRegisterOperand() : static_cast<uint16_t>(HoleGanzzahl());
    ++pcKompilerQuelle;  // "."
    const char buchstabe = *pcKompilerQuelle;
    const uint16_t abbild = buchstabe == 'M' || buchstabe == 'O' ? AbbildVonBuchstabe(buchstabe) : 0;
    ++pcKompilerQuelle;
    const int32_t bit = HoleRegisterNummer();
    const int32_t index = bit >= 1 ? bit - 1 : 0;
    ++pcKompilerQuelle;  // "."
    const uint16_t zustand = static_cast<uint16_t>(*pcKompilerQuelle & 1);
    ++pcKompilerQuelle;
    SchreibeKopf(opcode, 8);
    SchreibeWort(wert);
    SchreibeWort(abbild != 0 ? static_cast<uint16_t>(index / 16) : 0);
    SchreibeWort(abbild);
    SchreibeWort(static_cast<uint16_t>(index % 16));
    SchreibeWort(static_cast<uint16_t>(zustand << 8));  // byte 15
}

void Kompiliere_FB() {
    pcKompilerQuelle = pcBefehlsEnde;
    uint16_t nummer = 4;
    if (*pcKompilerQuelle == '.') {
        ++pcKompilerQuelle;
        nummer = static_cast<uint16_t>(HoleDezimal());
    }
    pcKompilerQuelle += 2;  // ":="
    if (*pcKompilerQuelle == 'R') {
        SchreibeKopf(OP_FB_R, 6);
        SchreibeWort(nummer);
        SchreibeWort(HoleRegisterOperand());
        SchreibeWort(0);
    } else {
        SchreibeKopf(OP_FB_KONST, 6);
        SchreibeWort(nummer);
        SchreibeRealLiteral();
    }
}

namespace {
// Two numbers a and b, each optionally behind an "N", with one separator
// between them and one before the first.
void LeseZweiNummern(uint16_t& a, uint16_t& b) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (*pcKompilerQuelle == '.') ++pcKompilerQuelle;
    if (*pcKompilerQuelle == 'N') ++pcKompilerQuelle;
    a = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    ++pcKompilerQuelle;
    if (*pcKompilerQuelle == 'N') ++pcKompilerQuelle;
    b = static_cast<uint16_t>(HoleRegisterNummer() - 1);
}

// The two numbers written into a record of each of `opcodes` (6: a, b, 0).
void KompiliereZweiNummern(std::initializer_list<uint16_t> opcodes) {
    uint16_t a = 0;
    uint16_t b = 0;
    LeseZweiNummern(a, b);
    for (const uint16_t opcode : opcodes) {
        SchreibeKopf(opcode, 6);
        SchreibeWort(a);
        SchreibeWort(b);
        SchreibeWort(0);
    }
}
}  // namespace

void Kompiliere_IPOEND() { KompiliereZweiNummern({OP_IPOEND}); }

void Kompiliere_G144() { KompiliereZweiNummern({OP_G144_1, OP_G144_2, OP_G144_3}); }

void Kompiliere_G145() { KompiliereZweiNummern({OP_G145_1, OP_G145_2}); }

// G182. and G183. are refused in every program type and never reach here.
void Kompiliere_G182() { lKompilerFehler = KF_UNBEKANNTER_BEFEHL; }
void Kompiliere_G183() { lKompilerFehler = KF_UNBEKANNTER_BEFEHL; }

// ---- slot switch and bus terminals --------------------------------------------------------------

void Kompiliere_G11() {
    pcKompilerQuelle = pcBefehlsEnde;
    const bool null = *pcKompilerQuelle == '0';
    ++pcKompilerQuelle;
    Schreibe4(null ? OP_ZEILEN_ANZEIGE_AUS : OP_ZEILEN_ANZEIGE_EIN, 0);
}

namespace {
// A bus-terminal record {opcode, 10, line, w[0..6]} and its companion with the same words.
void SchreibeKlemmenPaar(uint16_t opcode, uint16_t zweiter, const uint16_t (&w)[7]) {
    for (const uint16_t op : {opcode, zweiter}) {
        SchreibeKopf(op, 10);
        for (const uint16_t wort : w) SchreibeWort(wort);
    }
}

// The node (stored as n - 1) and the three numbers of a bus-terminal statement,
// each number behind one separator.
struct tKlemme {
    uint16_t knoten, a, b, c;
};
tKlemme LeseKlemme() {
    pcKompilerQuelle = pcBefehlsEnde;
    tKlemme k{};
    k.knoten = static_cast<uint16_t>(HoleDezimal() - 1);
    for (uint16_t* zahl : {&k.a, &k.b, &k.c}) {
        ++pcKompilerQuelle;
        *zahl = static_cast<uint16_t>(HoleDezimal());
    }
    return k;
}
}  // namespace

void Kompiliere_G190() {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto knoten = static_cast<uint16_t>(HoleDezimal() - 1);
    pcKompilerQuelle += 2;  // ".N"
    const auto r = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    SchreibeKlemmenPaar(OP_G190_ANZAHL_BUSKLEMMEN, OP_G190_WARTE, {knoten, 0, 0, 0, r, 0, 0});
}

void Kompiliere_G191() {
    const tKlemme k = LeseKlemme();
    pcKompilerQuelle += 2;  // ".N"
    const auto r = static_cast<uint16_t>(HoleRegisterNummer() - 1);
    SchreibeKlemmenPaar(OP_G191_REGISTER_LESEN, OP_G191_WARTE, {k.knoten, k.a, k.b, k.c, r, 0, 0});
}

void Kompiliere_G192() {
    const tKlemme k = LeseKlemme();
    ++pcKompilerQuelle;
    if (*pcKompilerQuelle == 'N') {
        ++pcKompilerQuelle;
        const auto n = static_cast<uint16_t>(HoleRegisterNummer() - 1);
        SchreibeKlemmenPaar(OP_KLEMME_REGISTER_SCHREIBEN_N, OP_KLEMME_WARTE_GESCHRIEBEN,
                            {k.knoten, k.a, k.b, k.c, n, 0, 0});
        return;
    }
    const auto v = static_cast<uint32_t>(HoleGanzzahl());
    SchreibeKlemmenPaar(OP_KLEMME_REGISTER_SCHREIBEN_KONST, OP_KLEMME_WARTE_GESCHRIEBEN,
                        {k.knoten, k.a, k.b, k.c, 0, static_cast<uint16_t>(v & 0xFFFFu), static_cast<uint16_t>(v >> 16)});
}
