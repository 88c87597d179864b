// Compile handlers of the CAN channel statements G701. to G754. (the free
// CAN nodes 49 to 52). Records (v the node number 49..52):
//   G701.v .. G705.v          355..359, 4 {v}
//   G711.v.Nk label           385, 4 {v - 49}; 386, 8 {0, label (32 bits), v - 49, Nk}
//   G721.v label              374, 8 {0, label (32 bits), v - 49, 0}
//   G722.v name               375, 14 {v - 49, name in words 4..13}
//   G730.v.i.s.n.Na.Nb label  360, 14 {0, label, v, i, s, n, Na, Nb, 0, 0}; its copy with 361
//   G731.v.i.s.n.Na.Nk label  362, 14 {0, label, v, i, s, n, Na, Nk, 0, 0}; its copy with 363
//   G731.v.i.s.n.Na.c label   362, 14 {0, label, v, i, s, n, Na, 0xFFFF, c (32 bits)}; copy with 363
//   G741.v.n .. G744.v.n      364..367, 6 {v - 49, n, 0}
//   G751.v.n .. G754.v.n      368..371, 6 {v - 49, n, 0}
// A register operand is the written number minus 1 (with its "!" or "L"
// prefix). Words without meaning are written as 0. The link pass turns the
// label numbers of 361, 363, 374 and 386 into jump distances.
#include <cstring>

#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace {

constexpr uint16_t ERSTER_FREIER_KNOTEN = 49;
constexpr int SDO_SATZ_WORTE = 14;
constexpr uint16_t KONSTANTE = 0xFFFF;

uint16_t HoleKnoten() {
    pcKompilerQuelle = pcBefehlsEnde;
    return static_cast<uint16_t>(nrs::HoleDezimal());
}

// The register code of the register whose letter is at the cursor.
uint16_t HoleRegisterCode() {
    ++pcKompilerQuelle;
    return static_cast<uint16_t>(HoleRegisterNummer() - 1);
}

// The label behind the blank at the cursor.
int32_t HoleMarke() {
    ++pcKompilerQuelle;
    return HoleSprungmarkenNummer();
}

}  // namespace

void Kompiliere_G70x(uint16_t opcode) {
    const uint16_t knoten = HoleKnoten();
    SchreibeKopf(opcode, 4);
    SchreibeWort(knoten);
}

void Kompiliere_G711() {
    const uint16_t kanal = static_cast<uint16_t>(HoleKnoten() - ERSTER_FREIER_KNOTEN);
    ++pcKompilerQuelle;  // "."
    const uint16_t register_ = HoleRegisterCode();
    const int32_t marke = HoleMarke();
    SchreibeKopf(OP_G711_NODE_GUARD_SENDEN, 4);
    SchreibeWort(kanal);
    SchreibeKopf(OP_G711_NODE_GUARD_WARTEN, 8);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(kanal);
    SchreibeWort(register_);
}

void Kompiliere_G721() {
    const uint16_t kanal = static_cast<uint16_t>(HoleKnoten() - ERSTER_FREIER_KNOTEN);
    const int32_t marke = HoleMarke();
    SchreibeKopf(OP_G721_SPRINGE_WENN_EMPFANGEN, 8);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(kanal);
    SchreibeWort(0);
}

void Kompiliere_G722() {
    const uint16_t kanal = static_cast<uint16_t>(HoleKnoten() - ERSTER_FREIER_KNOTEN);
    ++pcKompilerQuelle;  // the blank
    SchreibeKopf(OP_G722_UNTERPROGRAMM_WENN_EMPFANGEN, 14);
    SchreibeWort(kanal);
    // The name as written, up to 20 characters, in zeroed words 4..13.
    char name[20] = {};
    for (int i = 0; i < 20; ++i) {
        const char c = *pcKompilerQuelle;
        if (pcKompilerQuelle >= pcZeilenEnde || c == 0 || c == ' ' || c == ';' || c == '\r' || c == '\n' ||
            c == '\t')
            break;
        name[i] = c;
        ++pcKompilerQuelle;
    }
    for (int w = 0; w < 10; ++w) {
        SchreibeWort(static_cast<uint16_t>(static_cast<uint8_t>(name[2 * w]) |
                                           (static_cast<uint16_t>(static_cast<uint8_t>(name[2 * w + 1])) << 8)));
    }
}

namespace {

// G730. and G731.: the SDO record and its copy with the wait opcode.
void KompiliereSdo(uint16_t opcode, uint16_t warteOpcode, bool schreiben) {
    const uint16_t knoten = HoleKnoten();
    ++pcKompilerQuelle;
    const auto index = static_cast<uint16_t>(HoleHexZahl());
    ++pcKompilerQuelle;
    const auto sub = static_cast<uint16_t>(nrs::HoleDezimal());
    ++pcKompilerQuelle;
    const auto laenge = static_cast<uint16_t>(nrs::HoleDezimal());
    ++pcKompilerQuelle;  // "."
    const uint16_t abbruchRegister = HoleRegisterCode();
    ++pcKompilerQuelle;  // "."
    uint16_t wertWort = 0;
    int32_t konstante = 0;
    if (!schreiben || *pcKompilerQuelle == 'N') {
        wertWort = HoleRegisterCode();
    } else {
        wertWort = KONSTANTE;
        konstante = HoleGanzzahl();
        if (lKompilerFehler != 0) return;
    }
    const int32_t marke = HoleMarke();

    uint16_t* satz = pwKompilerCode;
    SchreibeKopf(opcode, SDO_SATZ_WORTE);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(knoten);
    SchreibeWort(index);
    SchreibeWort(sub);
    SchreibeWort(laenge);
    SchreibeWort(abbruchRegister);
    SchreibeWort(wertWort);
    SchreibeLangwort(wertWort == KONSTANTE && schreiben ? konstante : 0);
    std::memcpy(pwKompilerCode, satz, SDO_SATZ_WORTE * sizeof(uint16_t));
    pwKompilerCode[0] = warteOpcode;
    pwKompilerCode += SDO_SATZ_WORTE;
}

}  // namespace

void Kompiliere_G730() { KompiliereSdo(OP_G730_SDO_STARTEN, OP_G730_SDO_WARTEN, false); }
void Kompiliere_G731() { KompiliereSdo(OP_G731_SDO_STARTEN, OP_G731_SDO_WARTEN, true); }

namespace {
void KompiliereKanalZahl(uint16_t opcode) {
    const uint16_t kanal = static_cast<uint16_t>(HoleKnoten() - ERSTER_FREIER_KNOTEN);
    ++pcKompilerQuelle;
    const auto n = static_cast<uint16_t>(nrs::HoleDezimal());
    SchreibeKopf(opcode, 6);
    SchreibeWort(kanal);
    SchreibeWort(n);
    SchreibeWort(0);
}
}  // namespace

void Kompiliere_G74x(uint16_t opcode) { KompiliereKanalZahl(opcode); }
void Kompiliere_G75x(uint16_t opcode) { KompiliereKanalZahl(opcode); }
