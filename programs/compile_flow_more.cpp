// Compile handlers of the flow statements besides END, labels and JMP.
//
//   SUB name                 14, 14, line, name (22 bytes)
//   SUB.Nk[.m][.type]        380, 6, line, N operand of k, m, type selector
//   SUB.Sk[.type] (k 1..64)  381, 6, line, k - 1, type selector, 0
//   SUB.S0[.type]            382, 4, line, type selector
//   RUN/SLEEP/CANCEL name    15/16/17, 14, line, name (22 bytes)
//   RUN.Sk ...               518/519/520, 6, line, k - 1, type selector, 0
//   RUN.S0 ...               515/516/517, 4, line, type selector
//   STORE name               18, 14, line, name; then 524, 4, line, 0
//   STORE.Nk[.m][.type]      390, 6, line, N operand, m, type; then 524
//   STORE.Sk[.type]          389, 6, line, k - 1, 0, type; then 524
//   STORE.S0[.type]          388, 4, line, type; then 524
//   STORESTART / STOREEND    289 / 290, 4, line, 0
//   BREAK                    197, 4, line, 0
//   G21 bit label            81..86, 178/179, 600/601: 8 words, 0, label field, bit operand
//   G22 bit name             87..92, 180/181, 602/603: 16 words, bit operand, name (20 bytes), 0
//   G401.1                   188, 4, line, 0
//   G421.1.t label           189, 8, line, 0, t (32 bits), label number, 0
//   G421.1.Nk label          190, 6, line, N operand, label number, 0
//   G422.1./G423.1.t name    191/193, 16, line, 0, t (32 bits), name (20 bytes)
//   G422.1./G423.1.Nk name   192/194, 14, line, N operand, name (20 bytes)
//   DEC.Nk label             198, 8, line, 0, label field, N operand, 0
//   INC.Nk.c label           199, 10, line, 0, label field, N operand, 0, c (32 bits)
//   INC.Nk.Nm label          200, 8, line, 0, label field, N operand k, N operand m
//   CASE.JMP.Nk + lines      201, 8 + 2n, line, N operand, n, 0, default field, n label fields
//   CASE.SUB. etc. + lines   202..205 / 279, 8 + 10n, line, N operand, n, 0, default field, n names
//   Tn / TNk                 77, 6, line, 0, n (32 bits) / 78, 4, line, N operand; then 76, 4, line, 0
//
// Type selector: the third letter of the type written behind the operand, "C"
// 0 (ZNC), "B" 2 (ZAB), "X" 3 (ZNX), anything else 0xFFFF; without a type 0xFFFF
// (a program of any type).
#include <cstring>

#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"
#include "programs/store.h"

namespace {

constexpr uint16_t TYP_BELIEBIG = 0xFFFF;
// CASE limits: entries per block, and the room a CASE record leaves at the end
// of program memory.
constexpr uint16_t MAX_CASE_SPRUNG_EINTRAEGE = 500;
constexpr uint16_t MAX_CASE_NAMEN_EINTRAEGE = 1000;
constexpr uint32_t CASE_SPEICHER_RESERVE = 1000;

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// The type selector behind an operand; the cursor moves behind it.
uint16_t HoleTypWahl() {
    if (*pcKompilerQuelle != '.') return TYP_BELIEBIG;
    pcKompilerQuelle += 3;  // ".", and the first two letters of the type
    const char c = *pcKompilerQuelle;
    if (c == '\0' || c == '\r') return TYP_BELIEBIG;
    ++pcKompilerQuelle;
    switch (c) {
        case 'C': return 0;
        case 'B': return 2;
        case 'X': return 3;
        default: return TYP_BELIEBIG;
    }
}

// A name field of `woerter` words: zeroed, then the upper-cased name.
void SchreibeNamensFeld(int woerter) {
    char feld[22] = {};
    KopiereNameGross(feld);
    for (int i = 0; i < woerter; ++i) {
        uint16_t w = 0;
        std::memcpy(&w, feld + 2 * i, 2);
        SchreibeWort(w);
    }
}

uint16_t HoleNOperand() {
    if (*pcKompilerQuelle == 'N') ++pcKompilerQuelle;
    return static_cast<uint16_t>(HoleRegisterNummer() - 1);
}

uint16_t HoleDezimal() {
    int32_t zahl = 0;
    for (int stellen = 0; IstZiffer(*pcKompilerQuelle); ++pcKompilerQuelle, ++stellen) {
        if (stellen < 9) zahl = zahl * 10 + (*pcKompilerQuelle - '0');
    }
    return static_cast<uint16_t>(zahl);
}

// The opcodes of one program statement by its form.
struct tAufrufOpcodes {
    uint16_t name;     // the name written in the statement
    uint16_t nummer;   // the name from a number (0: no such form)
    uint16_t string;   // the name in a STRING variable 1..64
    uint16_t eigener;  // the name in the slot's own STRING
    bool store;        // the STRING form keeps the type in word 5 (STORE)
};

// SUB, RUN, SLEEP, CANCEL and STORE: the cursor behind the keyword.
void KompiliereProgrammAufruf(const tAufrufOpcodes& op) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (*pcKompilerQuelle == '.') {
        const char art = pcKompilerQuelle[1];
        if (op.nummer != 0 && art == 'N' && IstZiffer(pcKompilerQuelle[2])) {
            pcKompilerQuelle += 2;
            const auto operand = static_cast<uint16_t>(HoleRegisterNummer() - 1);
            uint16_t format = 0;
            if (*pcKompilerQuelle == '.' && IstZiffer(pcKompilerQuelle[1])) {
                ++pcKompilerQuelle;
                format = HoleDezimal();
            }
            const uint16_t typ = HoleTypWahl();
            SchreibeKopf(op.nummer, 6);
            SchreibeWort(operand);
            SchreibeWort(format);
            SchreibeWort(typ);
            return;
        }
        if (art == 'S' && IstZiffer(pcKompilerQuelle[2])) {
            pcKompilerQuelle += 2;
            const uint16_t nummer = HoleDezimal();
            const uint16_t typ = HoleTypWahl();
            if (nummer == 0) {
                SchreibeKopf(op.eigener, 4);
                SchreibeWort(typ);
                return;
            }
            SchreibeKopf(op.string, 6);
            SchreibeWort(static_cast<uint16_t>(nummer - 1));
            SchreibeWort(op.store ? 0 : typ);
            SchreibeWort(op.store ? typ : 0);
            return;
        }
    }
    ++pcKompilerQuelle;  // the separator or the "."
    SchreibeKopf(op.name, 14);
    SchreibeNamensFeld(11);
}

void SchreibeSpeicherEnde() {
    SchreibeKopf(OP_STORE_WARTE_ENDE, 4);
    SchreibeWort(0);
}

// The bit operand of G21/G22 with the opcode pair of its kind.
struct tBedingungsBit {
    uint16_t wort1;
    uint16_t wort2;
    int art;       // 0 input, 1 output, 2 marker, 3 system marker, 4 RFID
    bool zustand;  // the state digit is "1"
};

tBedingungsBit HoleBedingungsBit() {
    tBedingungsBit b{};
    const char c = *pcKompilerQuelle;
    if (c == 'S') {
        pcKompilerQuelle += 2;  // "SM"
        b.art = 3;
        b.wort1 = static_cast<uint16_t>(HoleGanzzahl());
    } else if (c == 'R') {
        pcKompilerQuelle += 4;  // "RFID"
        b.art = 4;
        b.wort1 = static_cast<uint16_t>(HoleDezimal() - 1);
    } else {
        ++pcKompilerQuelle;
        b.art = c == 'I' ? 0 : (c == 'O' ? 1 : 2);
        wBitNummer = static_cast<uint16_t>(HoleRegisterNummer());
        const uint16_t n = wBitNummer;
        if (n >= 1 && n <= 8192) {
            b.wort1 = static_cast<uint16_t>((n - 1) / 16);
            b.wort2 = static_cast<uint16_t>((n - 1) % 16);
        } else {
            b.wort1 = static_cast<uint16_t>(n - 1);
        }
    }
    ++pcKompilerQuelle;  // the "."
    b.zustand = *pcKompilerQuelle == '1';
    if (*pcKompilerQuelle != '\0' && *pcKompilerQuelle != '\r') ++pcKompilerQuelle;
    if (*pcKompilerQuelle == ' ' || *pcKompilerQuelle == '\t') ++pcKompilerQuelle;
    return b;
}

// Skips blanks and TABs, then 1 when the line holds "(" there.
bool IstEintragsZeile() {
    while (*pcKompilerQuelle == ' ' || *pcKompilerQuelle == '\t') ++pcKompilerQuelle;
    return *pcKompilerQuelle == '(';
}

// Behind the line end (CR, and an LF behind it); one line further.
void ZeileBeenden() {
    while (*pcKompilerQuelle != '\0' && *pcKompilerQuelle != '\r') ++pcKompilerQuelle;
    if (*pcKompilerQuelle == '\r') {
        ++pcKompilerQuelle;
        if (*pcKompilerQuelle == '\n') ++pcKompilerQuelle;
        ++wKompilerZeile;
    }
}

// A CASE record with its entry lines and the ELSE line. `namen`: entries are
// program names (10 words), else labels (2 words).
void KompiliereCase(uint16_t opcode, bool namen) {
    pcKompilerQuelle = pcBefehlsEnde;
    uint16_t* kopf = pwKompilerCode;
    SchreibeKopf(opcode, 8);
    SchreibeWort(HoleNOperand());
    uint16_t* anzahlWort = pwKompilerCode;
    SchreibeWort(0);
    SchreibeWort(0);
    uint16_t* standardFeld = pwKompilerCode;
    SchreibeLangwort(0);
    ZeileBeenden();

    const uint16_t grenze = namen ? MAX_CASE_NAMEN_EINTRAEGE : MAX_CASE_SPRUNG_EINTRAEGE;
    const uint8_t* speicherGrenze =
        pProgrammSpeicherEnde - (ProgrammSpeicherGroesse() > CASE_SPEICHER_RESERVE ? CASE_SPEICHER_RESERVE : 0);
    uint16_t anzahl = 0;
    while (*pcKompilerQuelle != '\0' && IstEintragsZeile()) {
        if (anzahl >= grenze) {
            lKompilerFehler = KF_ZU_VIELE_CASE;
            return;
        }
        if (reinterpret_cast<const uint8_t*>(pwKompilerCode) + 20 >= speicherGrenze) {
            lKompilerFehler = KF_ZU_WENIG_SPEICHER;
            return;
        }
        ++pcKompilerQuelle;  // "("
        if (namen) {
            SchreibeNamensFeld(10);
        } else {
            SchreibeLangwort(HoleSprungmarkenNummer());
        }
        ++anzahl;
        ZeileBeenden();
    }
    // The ELSE line: "ELSE" and the separator, then the default label; its
    // line end is the driver's.
    for (int i = 0; i < 5 && *pcKompilerQuelle != '\0' && *pcKompilerQuelle != '\r'; ++i) ++pcKompilerQuelle;
    const int32_t standard = HoleSprungmarkenNummer();
    standardFeld[0] = static_cast<uint16_t>(static_cast<uint32_t>(standard) & 0xFFFF);
    standardFeld[1] = static_cast<uint16_t>(static_cast<uint32_t>(standard) >> 16);
    *anzahlWort = anzahl;
    kopf[BEFEHL_LAENGE_WORT] = static_cast<uint16_t>(pwKompilerCode - kopf);
    if (opcode == OP_CASE_STORE) SchreibeSpeicherEnde();
}

}  // namespace

void Kompiliere_SUB() {
    KompiliereProgrammAufruf({OP_SUB, OP_SUB_NAME_NUMMER, OP_SUB_NAME_STRING, OP_SUB_NAME_TEXT, false});
}

void Kompiliere_RUN_SLEEP_CANCEL(int32_t code) {
    static constexpr tAufrufOpcodes FORMEN[] = {
        {OP_RUN, 0, OP_RUN_NAME_STRING, OP_RUN_NAME_EIGENER_STRING, false},
        {OP_SLEEP, 0, OP_SLEEP_NAME_STRING, OP_SLEEP_NAME_EIGENER_STRING, false},
        {OP_CANCEL, 0, OP_CANCEL_NAME_STRING, OP_CANCEL_NAME_EIGENER_STRING, false},
    };
    KompiliereProgrammAufruf(FORMEN[code - BEFEHL_RUN]);  // 0 RUN, 1 SLEEP, 2 CANCEL
}

void Kompiliere_STORE() {
    const char c = *pcBefehlsEnde;
    if (c == 'S' || c == 'E') {
        pcKompilerQuelle = pcBefehlsEnde + (c == 'S' ? 5 : 3);
        SchreibeKopf(c == 'S' ? OP_STORESTART : OP_STOREEND, 4);
        SchreibeWort(0);
        return;
    }
    KompiliereProgrammAufruf(
        {OP_STORE_SPEICHERN, OP_STORE_NAME_NUMMER, OP_STORE_NAME_STRING, OP_STORE_NAME_TEXT, true});
    SchreibeSpeicherEnde();
}

void Kompiliere_EinfachBefehl(uint16_t opcode) {
    pcKompilerQuelle = pcBefehlsEnde;
    SchreibeKopf(opcode, 4);
    SchreibeWort(0);
}

void Kompiliere_G21() {
    pcKompilerQuelle = pcBefehlsEnde + 1;
    const tBedingungsBit b = HoleBedingungsBit();
    static constexpr uint16_t OPCODES[5][2] = {{OP_G21_EINGANG_0, OP_G21_EINGANG_1},
                                               {OP_G21_AUSGANG_0, OP_G21_AUSGANG_1},
                                               {OP_G21_MERKER_0, OP_G21_MERKER_1},
                                               {OP_G21_SYSTEMMERKER_0, OP_G21_SYSTEMMERKER_1},
                                               {OP_G21_RFID_KEIN_TAG, OP_G21_RFID_TAG}};
    const int32_t marke = HoleSprungmarkenNummer();
    SchreibeKopf(OPCODES[b.art][b.zustand ? 1 : 0], 8);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(b.wort1);
    SchreibeWort(b.wort2);
}

void Kompiliere_G22() {
    pcKompilerQuelle = pcBefehlsEnde + 1;
    const tBedingungsBit b = HoleBedingungsBit();
    static constexpr uint16_t OPCODES[5][2] = {{OP_G22_EINGANG_0, OP_G22_EINGANG_1},
                                               {OP_G22_AUSGANG_0, OP_G22_AUSGANG_1},
                                               {OP_G22_MERKER_0, OP_G22_MERKER_1},
                                               {OP_G22_SYSTEMMERKER_0, OP_G22_SYSTEMMERKER_1},
                                               {OP_G22_RFID_KEIN_TAG, OP_G22_RFID_TAG}};
    SchreibeKopf(OPCODES[b.art][b.zustand ? 1 : 0], 16);
    SchreibeWort(b.wort1);
    SchreibeWort(b.wort2);
    SchreibeNamensFeld(10);
    SchreibeWort(0);
}

void Kompiliere_G401_1() { Kompiliere_EinfachBefehl(OP_G401_WATCHDOG_AUS); }

void Kompiliere_G421_1() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (IstZiffer(*pcKompilerQuelle)) {
        const int32_t zeit = HoleGanzzahl();
        ++pcKompilerQuelle;
        const int32_t marke = HoleSprungmarkenNummer();
        SchreibeKopf(OP_G421_SPRUNG_ZEIT_KONST, 8);
        SchreibeWort(0);
        SchreibeLangwort(zeit);
        SchreibeWort(static_cast<uint16_t>(marke));
        SchreibeWort(0);
        return;
    }
    const uint16_t operand = HoleNOperand();
    ++pcKompilerQuelle;
    const int32_t marke = HoleSprungmarkenNummer();
    SchreibeKopf(OP_G421_SPRUNG_ZEIT_N, 6);
    SchreibeWort(operand);
    SchreibeWort(static_cast<uint16_t>(marke));
    SchreibeWort(0);
}

void Kompiliere_G422_G423(uint16_t opcodeZeit, uint16_t opcodeN) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (IstZiffer(*pcKompilerQuelle)) {
        const int32_t zeit = HoleGanzzahl();
        ++pcKompilerQuelle;
        SchreibeKopf(opcodeZeit, 16);
        SchreibeWort(0);
        SchreibeLangwort(zeit);
        SchreibeNamensFeld(10);
        return;
    }
    const uint16_t operand = HoleNOperand();
    ++pcKompilerQuelle;
    SchreibeKopf(opcodeN, 14);
    SchreibeWort(operand);
    SchreibeNamensFeld(10);
}

void Kompiliere_DEC() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t operand = HoleNOperand();
    ++pcKompilerQuelle;
    const int32_t marke = HoleSprungmarkenNummer();
    SchreibeKopf(OP_DEC, 8);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(operand);
    SchreibeWort(0);
}

void Kompiliere_INC() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t operand = HoleNOperand();
    ++pcKompilerQuelle;  // "."
    if (*pcKompilerQuelle == 'N') {
        const uint16_t grenze = HoleNOperand();
        ++pcKompilerQuelle;
        const int32_t marke = HoleSprungmarkenNummer();
        SchreibeKopf(OP_INC_REGISTER, 8);
        SchreibeWort(0);
        SchreibeLangwort(marke);
        SchreibeWort(operand);
        SchreibeWort(grenze);
        return;
    }
    const int32_t grenze = HoleGanzzahl();
    ++pcKompilerQuelle;
    const int32_t marke = HoleSprungmarkenNummer();
    SchreibeKopf(OP_INC_LITERAL, 10);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(operand);
    SchreibeWort(0);
    SchreibeLangwort(grenze);
}

void Kompiliere_CASE_JMP() { KompiliereCase(OP_CASE_JMP, false); }

void Kompiliere_CASE_Programmaufruf(uint16_t opcode) { KompiliereCase(opcode, true); }

void Kompiliere_T() {
    const char* t = pcBefehlsEnde - 1;
    pcKompilerQuelle = pcBefehlsEnde;
    if (std::strncmp(pcKompilerQuelle, "CPL", 3) == 0) {
        pcKompilerQuelle = t;
        pcBefehlsEnde = t + 4;
        Kompiliere_TCPL();
        return;
    }
    if (*pcKompilerQuelle == 'C') {
        pcKompilerQuelle = t;
        pcBefehlsEnde = t + 2;
        Kompiliere_TC();
        return;
    }
    if (std::strncmp(pcKompilerQuelle, "IME", 3) == 0) {
        lKompilerFehler = KF_ALTE_HARDWARE;
        return;
    }
    if (*pcKompilerQuelle == 'N') {
        const uint16_t operand = HoleNOperand();
        SchreibeKopf(OP_T_REGISTER, 4);
        SchreibeWort(operand);
    } else {
        const int32_t zeit = HoleGanzzahl();
        SchreibeKopf(OP_T_KONSTANTE, 6);
        SchreibeWort(0);
        SchreibeLangwort(zeit);
    }
    SchreibeKopf(OP_T_WARTEN, 4);
    SchreibeWort(0);
}
