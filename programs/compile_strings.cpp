// Compile handler of the S statements.
//
// k is the target string number as written (0 the slot's own string, 1..64
// the string variables), j and i source string numbers as written; s the
// register operand of an N or R register; p, q, w, d, g, x value operands;
// "n-1" a number stored minus 1; "0" a word without meaning. An inline text is
// the literal's characters, a NUL and NUL bytes up to a multiple of 4 bytes
// (T bytes for L characters: the smallest multiple of 4 above L).
//
//   S0:="..."                 391, T/2 + 4: 0, text
//   S{k}:="..." (k from 1)    392, T/2 + 4: k-1, text
//   S{k}:=AX, T.AX            561, 4: k
//   S0:=CHN, CHN.{n}          251, 4: 0 / 349, 4: n raw
//   S{k}:=COPY.{p}.{q}        393, 6: k, p, q
//   S{k}:=DATA{n}.{p}.S{l}, .CS{l}                  619, 621, 8: n-1, p, l-1, k, 0
//   S{k}:=FILE.ERROR          674, 4: k
//   S{k}:=FILE.USB.READLINE.{p} label               325, 8: k, label, p, 0
//   S{k}:=MSG.HISTORY.{p}.CODE / .TEXT / .TIME     667 / 668 / 669, 6: k, p, 0
//   S{k}:=N{s}[.{w}]          395, 6: k, s, w (0x4001 without)
//   S{k}:=N{s}+S{j}           398, 6: k, s, j
//   S{k}:=RFID{u}.UID         587, 6: u-1, k, 0
//   S{k}:=RFID{u}.DATA.{a}.{l}                      588, 8: u-1, k, a-1, l raw, 0
//   S{k}:=R{s}[.{w}.{d}]      396, 8: k, s, w, d (0x4000, 0x4000 without), 0
//   S{k}:=R{s}+S{j}           397, 6: k, s, j
//   S{k}:=S{j}                252, 6: k, j, 0
//   S{k}:=S{j}+R{s}[.{w}.{d}] 399, 8: k, j, s, w, d (0x4000, 0x4000 without)
//   S{k}:=S{j}+"..."          568, T/2 + 6: k, j, 0, text
//   S{k}:=S{j}+N{s}[.{w}]     400, 8: k, j, s, w (0x4001 without), 0
//   S{k}:=S{j}+S{i}           401, 6: k, j, i
//   S{k}:=S{j}+TEXT.{g}.{x}.{name}                  672, 18: k, j, g, x, name (22 bytes)
//   S{k}:=S{j}+T.AX           569, 6: k, j, 0
//   S{k}:=S{j}+T.A/R/N/I/O/M{n}                     570/571/572/573/574/575, 6: k, j, n-1
//   S{k}:=TEXT.{g}.{x}.{name} 671, 18: k, g, x, name (24 bytes)
//   S{k}:=TCPL{n}.ERROR.TEXT / .SEND.ERROR.TEXT / .RECEIVE.ERROR.TEXT
//                             648 / 703 / 704, 10: n-1, 0, 0, 0, k, 0, 0
//   S{k}:=TCPL{n}.RECEIVE.DATA.{p}.{w}              641, 10: n-1, p, 0, w, k, 0, 0
//   S{k}:=T.A/R/N/I/O/M{n}    562/563/564/565/566/567, 6: k, n-1, 0
//   S0:=TIME.f1 s f2 ...      302, 4: 0; then per field 302 + code, 4: the separator before it (0 first)
//
// In T.M, T.N and T.R the "!" of an indirect operand adds 0x2000 as for a register.
#include <cstring>

#include "checker/readers.h"
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

using namespace nrs;

namespace {

// The longest string literal: the string variables hold 80 characters.
constexpr int32_t MAX_LITERAL = 80;
// Date and time records: the start record OP_ZEIT_START clears the own string;
// each field record has the opcode OP_ZEIT_START + the field's code.

// The string literal at the cursor (on its opening quote) as inline text:
// the characters, a NUL and NUL bytes up to a multiple of 4. A literal longer than the string variables hold, or without its
// closing quote, is error 42 and writes nothing.
void SchreibeInlineText() {
    Ueberspringe(1);
    const char* anfang = pcKompilerQuelle;
    int32_t laenge = 0;
    while (laenge <= MAX_LITERAL && ZeichenBei(laenge) != 0 && ZeichenBei(laenge) != '"') ++laenge;
    if (ZeichenBei(laenge) != '"' || laenge > MAX_LITERAL) {
        lKompilerFehler = KF_ZEILE_ZU_LANG;
        return;
    }
    Ueberspringe(laenge + 1);
    const int32_t bytes = (laenge + 1 + 3) / 4 * 4;
    char puffer[MAX_LITERAL + 4] = {};
    std::memcpy(puffer, anfang, static_cast<size_t>(laenge));
    for (int32_t i = 0; i < bytes; i += 2) {
        uint16_t w = 0;
        std::memcpy(&w, puffer + i, 2);
        SchreibeWort(w);
    }
}

// A record whose length depends on an inline text at its end: the header is
// written first and its length word once the text is known.
uint16_t* SchreibeKopfOffen(uint16_t opcode) {
    uint16_t* kopf = pwKompilerCode;
    SchreibeKopf(opcode, 0);
    return kopf;
}

// Sets the length word of a record opened with SchreibeKopfOffen; the record
// is dropped again when its text was refused.
void SchliesseKopf(uint16_t* kopf) {
    if (lKompilerFehler != 0) {
        pwKompilerCode = kopf;
        return;
    }
    kopf[BEFEHL_LAENGE_WORT] = static_cast<uint16_t>(pwKompilerCode - kopf);
}

void Schreibe3(uint16_t opcode, uint16_t a, uint16_t b, uint16_t c) {
    SchreibeKopf(opcode, 6);
    SchreibeWort(a);
    SchreibeWort(b);
    SchreibeWort(c);
}

// The opcodes of the symbol forms by operand letter, in the order A, R, N, I, O, M.
using tSymbolOpcodes = uint16_t[6];
constexpr tSymbolOpcodes KOMMENTAR_OPCODES = {OP_KOMMENTAR_ACHSE,   OP_KOMMENTAR_R_REGISTER, OP_KOMMENTAR_N_REGISTER,
                                              OP_KOMMENTAR_EINGANG, OP_KOMMENTAR_AUSGANG,    OP_KOMMENTAR_MERKER};
constexpr tSymbolOpcodes S_PLUS_KOMMENTAR_OPCODES = {
    OP_S_PLUS_KOMMENTAR_ACHSE,   OP_S_PLUS_KOMMENTAR_R_REGISTER, OP_S_PLUS_KOMMENTAR_N_REGISTER,
    OP_S_PLUS_KOMMENTAR_EINGANG, OP_S_PLUS_KOMMENTAR_AUSGANG,    OP_S_PLUS_KOMMENTAR_MERKER};

// The opcode of a symbol form by its operand letter; 0 for none.
uint16_t SymbolOpcode(char buchstabe, const tSymbolOpcodes& opcodes) {
    switch (buchstabe) {
        case 'A': return opcodes[0];
        case 'R': return opcodes[1];
        case 'N': return opcodes[2];
        case 'I': return opcodes[3];
        case 'O': return opcodes[4];
        case 'M': return opcodes[5];
        default: return 0;
    }
}

// The operand of a symbol form, the cursor on its letter: n - 1, with the "!"
// of an indirect M, N or R operand.
uint16_t HoleSymbolOperand(char buchstabe) {
    Ueberspringe(1);
    if (buchstabe == 'M' || buchstabe == 'N' || buchstabe == 'R') return HoleRegister();
    return HoleNummerMinusEins();
}

// T.{operand} with the cursor behind "T.": OP_GEWAEHLTE_ACHSE (T.AX) or a
// comment form.
void KompiliereSymbol(uint16_t ziel) {
    const char buchstabe = ZeichenBei(0);
    if (buchstabe == 'A' && ZeichenBei(1) == 'X') {
        Ueberspringe(2);
        SchreibeKopf(OP_GEWAEHLTE_ACHSE, 4);
        SchreibeWort(ziel);
        return;
    }
    const uint16_t opcode = SymbolOpcode(buchstabe, KOMMENTAR_OPCODES);
    if (opcode == 0) {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        return;
    }
    Schreibe3(opcode, ziel, HoleSymbolOperand(buchstabe), 0);
}

// S{j}+T.{operand}, the cursor behind "T.": OP_S_PLUS_GEWAEHLTE_ACHSE (T.AX)
// or a comment form.
void KompiliereAnhangSymbol(uint16_t ziel, uint16_t quelle) {
    const char buchstabe = ZeichenBei(0);
    if (buchstabe == 'A' && ZeichenBei(1) == 'X') {
        Ueberspringe(2);
        Schreibe3(OP_S_PLUS_GEWAEHLTE_ACHSE, ziel, quelle, 0);
        return;
    }
    const uint16_t opcode = SymbolOpcode(buchstabe, S_PLUS_KOMMENTAR_OPCODES);
    if (opcode == 0) {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        return;
    }
    Schreibe3(opcode, ziel, quelle, HoleSymbolOperand(buchstabe));
}

// Width and decimals of a formatted real: ".w.d", each optional; 0x4000 when absent.
void HoleBreiteUndStellen(uint16_t* breite, uint16_t* stellen) {
    *breite = OPERAND_KONSTANTE;
    *stellen = OPERAND_KONSTANTE;
    if (*pcKompilerQuelle != '.') return;
    Ueberspringe(1);
    *breite = HoleWert();
    if (*pcKompilerQuelle != '.') return;
    Ueberspringe(1);
    *stellen = HoleWert();
}

// Width of a formatted integer: ".w"; 0x4001 (width 1) when absent.
uint16_t HoleBreite() {
    if (*pcKompilerQuelle != '.') return OPERAND_KONSTANTE + 1;
    Ueberspringe(1);
    return HoleWert();
}

// MSG.HISTORY.{p}.CODE / .TEXT / .TIME
void KompiliereMSG(uint16_t ziel) {
    Ueberspringe(12);  // MSG.HISTORY.
    const uint16_t eintrag = HoleWert();
    uint16_t opcode = OP_MELDUNGS_TEXT_ALS_STRING;                        // TEXT
    if (ZeichenBei(1) == 'C') opcode = OP_MELDUNGS_NUMMER_ALS_STRING;     // CODE
    else if (ZeichenBei(2) == 'I') opcode = OP_MELDUNGS_ZEIT_ALS_STRING;  // TIME
    Ueberspringe(5);
    Schreibe3(opcode, ziel, eintrag, 0);
}

void KompiliereC(uint16_t ziel) {
    if (ZeichenBei(1) == 'H') {  // CHN
        Ueberspringe(3);
        if (*pcKompilerQuelle == '.') {
            Ueberspringe(1);
            SchreibeKopf(OP_SER_EMPFANG_STRING_N, 4);
            SchreibeWort(static_cast<uint16_t>(HoleDezimal()));
            return;
        }
        SchreibeKopf(OP_SER_EMPFANG_STRING, 4);
        SchreibeWort(0);
        return;
    }
    Ueberspringe(5);  // COPY.
    const uint16_t start = HoleWert();
    Ueberspringe(1);
    const uint16_t laenge = HoleWert();
    Schreibe3(OP_TEILTEXT, ziel, start, laenge);
}

void KompiliereDATA(uint16_t ziel) {
    Ueberspringe(4);  // DATA
    const uint16_t tabelle = HoleNummerMinusEins();
    Ueberspringe(1);
    const uint16_t zeile = HoleWert();
    Ueberspringe(1);
    uint16_t opcode = OP_S_DATA_STRING_ZELLE;  // S column
    if (*pcKompilerQuelle == 'C') {
        opcode = OP_S_DATA_TEXT_ZELLE;  // CS column
        Ueberspringe(2);
    } else {
        Ueberspringe(1);
    }
    const uint16_t spalte = HoleNummerMinusEins();
    SchreibeKopf(opcode, 8);
    SchreibeWort(tabelle);
    SchreibeWort(zeile);
    SchreibeWort(spalte);
    SchreibeWort(ziel);
    SchreibeWort(0);
}

void KompiliereFILE(uint16_t ziel) {
    if (UeberspringeText("FILE.ERROR")) {
        SchreibeKopf(OP_S_FILE_FEHLER_TEXT, 4);
        SchreibeWort(ziel);
        return;
    }
    if (!UeberspringeText("FILE.USB.READLINE.")) {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        return;
    }
    const uint16_t zeile = HoleWert();
    Ueberspringe(1);
    const int32_t marke = HoleSprungmarkenNummer();
    SchreibeKopf(OP_S_FILE_ZEILE, 8);
    SchreibeWort(ziel);
    SchreibeLangwort(marke);
    SchreibeWort(zeile);
    SchreibeWort(0);
}

void KompiliereN(uint16_t ziel) {
    Ueberspringe(1);
    const uint16_t s = HoleRegister();
    if (*pcKompilerQuelle == '+' && ZeichenBei(1) == 'S') {
        Ueberspringe(2);
        Schreibe3(OP_N_PLUS_S, ziel, s, static_cast<uint16_t>(HoleDezimal()));
        return;
    }
    Schreibe3(OP_N_TEXT, ziel, s, HoleBreite());
}

void KompiliereR(uint16_t ziel) {
    if (ZeichenBei(1) == 'F') {  // RFID
        Ueberspringe(4);
        const uint16_t einheit = HoleNummerMinusEins();
        if (ZeichenBei(1) == 'U') {  // .UID
            Ueberspringe(4);
            Schreibe3(OP_S_RFID_UID, einheit, ziel, 0);
            return;
        }
        Ueberspringe(6);  // .DATA.
        const uint16_t adresse = HoleNummerMinusEins();
        Ueberspringe(1);
        const auto anzahl = static_cast<uint16_t>(HoleDezimal());
        SchreibeKopf(OP_S_RFID_DATEN, 8);
        SchreibeWort(einheit);
        SchreibeWort(ziel);
        SchreibeWort(adresse);
        SchreibeWort(anzahl);
        SchreibeWort(0);
        return;
    }
    Ueberspringe(1);
    const uint16_t s = HoleRegister();
    if (*pcKompilerQuelle == '+' && ZeichenBei(1) == 'S') {
        Ueberspringe(2);
        Schreibe3(OP_R_PLUS_S, ziel, s, static_cast<uint16_t>(HoleDezimal()));
        return;
    }
    uint16_t breite = 0, stellen = 0;
    HoleBreiteUndStellen(&breite, &stellen);
    SchreibeKopf(OP_R_TEXT, 8);
    SchreibeWort(ziel);
    SchreibeWort(s);
    SchreibeWort(breite);
    SchreibeWort(stellen);
    SchreibeWort(0);
}

// TEXT.{g}.{x}.{name}, the cursor behind "TEXT.".
void HoleTextNummern(uint16_t* sprache, uint16_t* nummer) {
    *sprache = HoleWert();
    Ueberspringe(1);
    *nummer = HoleWert();
    Ueberspringe(1);
}

// S{j} with its optional appended part.
void KompiliereS(uint16_t ziel) {
    Ueberspringe(1);
    const auto quelle = static_cast<uint16_t>(HoleDezimal());
    if (*pcKompilerQuelle != '+') {
        Schreibe3(OP_STRING_KOPIE, ziel, quelle, 0);
        return;
    }
    switch (ZeichenBei(1)) {
        case 'R': {
            Ueberspringe(2);
            const uint16_t s = HoleRegister();
            uint16_t breite = 0, stellen = 0;
            HoleBreiteUndStellen(&breite, &stellen);
            SchreibeKopf(OP_S_PLUS_R, 8);
            SchreibeWort(ziel);
            SchreibeWort(quelle);
            SchreibeWort(s);
            SchreibeWort(breite);
            SchreibeWort(stellen);
            return;
        }
        case '"': {
            Ueberspringe(1);
            uint16_t* kopf = SchreibeKopfOffen(OP_S_PLUS_LITERAL);
            SchreibeWort(ziel);
            SchreibeWort(quelle);
            SchreibeWort(0);
            SchreibeInlineText();
            SchliesseKopf(kopf);
            return;
        }
        case 'N': {
            Ueberspringe(2);
            const uint16_t s = HoleRegister();
            const uint16_t breite = HoleBreite();
            SchreibeKopf(OP_S_PLUS_N, 8);
            SchreibeWort(ziel);
            SchreibeWort(quelle);
            SchreibeWort(s);
            SchreibeWort(breite);
            SchreibeWort(0);
            return;
        }
        case 'S':
            Ueberspringe(2);
            Schreibe3(OP_S_PLUS_S, ziel, quelle, static_cast<uint16_t>(HoleDezimal()));
            return;
        case 'T':
            if (ZeichenBei(2) == 'E') {  // +TEXT.
                Ueberspringe(6);
                uint16_t sprache = 0, nummer = 0;
                HoleTextNummern(&sprache, &nummer);
                SchreibeKopf(OP_ZXM_TEXT_MIT_PRAEFIX, 18);
                SchreibeWort(ziel);
                SchreibeWort(quelle);
                SchreibeWort(sprache);
                SchreibeWort(nummer);
                SchreibeNamensFeld(22);
                return;
            }
            Ueberspringe(3);  // +T.
            KompiliereAnhangSymbol(ziel, quelle);
            return;
        default:
            lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
            return;
    }
}

// TCPL{n}. and its word.
void KompiliereTCPL(uint16_t ziel) {
    const uint16_t verbindung = HoleTcplVerbindung();
    uint16_t opcode = 0;
    if (*pcKompilerQuelle == 'E') {
        Ueberspringe(10);  // ERROR.TEXT
        opcode = OP_S_TCPL_FEHLER_TEXT;
    } else {
        opcode = OpcodeNachText(
            {{"SEND.ERROR.TEXT", OP_S_TCPL_FEHLER_TEXT_SEND}, {"RECEIVE.ERROR.TEXT", OP_S_TCPL_FEHLER_TEXT_RECEIVE}});
    }
    if (opcode != 0) {
        SchreibeTcplAbfrage(opcode, verbindung, ziel);
        return;
    }
    Ueberspringe(13);  // RECEIVE.DATA.
    const uint16_t position = HoleWert();
    Ueberspringe(1);
    const uint16_t anzahl = HoleWert();
    SchreibeTcplLesen(OP_S_TCPL_LESEN, verbindung, position, anzahl, ziel, 0);
}

// TIME and its fields, the cursor on the "T". The records always build the
// slot's own string.
void KompiliereTIME() {
    Ueberspringe(5);  // TIME and the separator before the first field
    SchreibeKopf(OP_ZEIT_START, 4);
    SchreibeWort(0);
    char trenner = 0;
    for (;;) {
        const int32_t feld = ErkenneZeitFeld(0);
        if (feld == 0) break;
        // A field list that would run into the end of program memory.
        if (reinterpret_cast<const uint8_t*>(pwKompilerCode + 4) > pKompilerGrenze) {
            lKompilerFehler = KF_ZU_WENIG_SPEICHER;
            return;
        }
        SchreibeKopf(static_cast<uint16_t>(OP_ZEIT_START + feld), 4);
        SchreibeWort(static_cast<uint8_t>(trenner));
        const char c = ZeichenBei(0);
        if (c != '.' && c != ':' && c != '-' && c != '_') break;
        trenner = c;
        Ueberspringe(1);
    }
}

void KompiliereT(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'E': {  // TEXT.
            Ueberspringe(5);
            uint16_t sprache = 0, nummer = 0;
            HoleTextNummern(&sprache, &nummer);
            SchreibeKopf(OP_ZXM_TEXT_ALS_STRING, 18);
            SchreibeWort(ziel);
            SchreibeWort(sprache);
            SchreibeWort(nummer);
            SchreibeNamensFeld(24);
            return;
        }
        case 'C': KompiliereTCPL(ziel); return;
        case '.':
            Ueberspringe(2);
            KompiliereSymbol(ziel);
            return;
        default: KompiliereTIME(); return;
    }
}

}  // namespace

void Kompiliere_S() {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto ziel = static_cast<uint16_t>(HoleDezimal());
    Ueberspringe(2);  // :=
    switch (ZeichenBei(0)) {
        case 'M': KompiliereMSG(ziel); return;
        case 'C': KompiliereC(ziel); return;
        case '"': {
            const bool eigener = ziel == 0;
            uint16_t* kopf = SchreibeKopfOffen(eigener ? OP_S0_LITERAL : OP_S_LITERAL);
            SchreibeWort(eigener ? 0 : static_cast<uint16_t>(ziel - 1));
            SchreibeInlineText();
            SchliesseKopf(kopf);
            return;
        }
        case 'A':  // AX
            Ueberspringe(2);
            SchreibeKopf(OP_GEWAEHLTE_ACHSE, 4);
            SchreibeWort(ziel);
            return;
        case 'D': KompiliereDATA(ziel); return;
        case 'F': KompiliereFILE(ziel); return;
        case 'N': KompiliereN(ziel); return;
        case 'R': KompiliereR(ziel); return;
        case 'S': KompiliereS(ziel); return;
        case 'T': KompiliereT(ziel); return;
        default: lKompilerFehler = KF_UNBEKANNTER_BEFEHL; return;
    }
}
