// Compile handlers of the axis rest and position conditions (G211, G212,
// G221, G222, G230, G231).
//
// Axis word: the axis number - 1 ("X" 0xFFFE). Labels are label numbers at
// words 4-5 until the link pass puts the distance there; names are 20-byte
// upper-case fields; literals are float bits unless noted.
//
//   G211.A{n}.{s} label          211, 8 {0, label, s, axis};  A0: 210, 8 {0, label, s, 0}
//   G212.A{n}.{s} name           213, 16 {s, axis, name, 0};  A0: 212, 14 {s, name}
//   G221.{s}.A{n}.value label    215, 10 {0, label, s, axis, value};  R{k}: 214 {0, label, s, axis, R, 0}
//   G222.{s}.A{n}.value name     217, 18 {s, axis, 0, value, name};  R{k}: 216, 16 {s, axis, R, name}
//   G230.{s}.A{n}.value          219, 8 {s, axis, 0, value};  R{k}: 218, 6 {s, axis, R}
//   G231.A{n}.value              345, 6 {axis, value};  R{k}: 344, 6 {axis, R, 0}
#include <cstring>

#include "axes/axis_record.h"
#include "checker/checker.h"
#include "drives/servo/program_names.h"
#include "programs/compile_axes.h"
#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t NAME_WORTE = 10;  // a 20-byte name field

// The 20-byte upper-case name field at the write position.
void SchreibeName() {
    KopiereNameGross(reinterpret_cast<char*>(pwKompilerCode));
    pwKompilerCode += NAME_WORTE;
}

}  // namespace

// ---- rest and position conditions -------------------------------------------------------------

void Kompiliere_G211_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    const int32_t achse = HoleDezimal();
    ++pcKompilerQuelle;  // "."
    const auto zustand = static_cast<uint16_t>(HoleDezimal());
    ++pcKompilerQuelle;  // the blank before the label
    const int32_t marke = HoleSprungmarkenNummer();
    SchreibeKopf(achse == 0 ? OP_G211_ALLE : OP_G211_ACHSE, 8);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(zustand);
    SchreibeWort(achse == 0 ? 0 : static_cast<uint16_t>(achse - 1));
}

void Kompiliere_G212_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    const int32_t achse = HoleDezimal();
    ++pcKompilerQuelle;
    const auto zustand = static_cast<uint16_t>(HoleDezimal());
    ++pcKompilerQuelle;
    if (achse == 0) {
        SchreibeKopf(OP_G212_ALLE, 14);
        SchreibeWort(zustand);
        SchreibeName();
        return;
    }
    SchreibeKopf(OP_G212_ACHSE, 16);
    SchreibeWort(zustand);
    SchreibeWort(static_cast<uint16_t>(achse - 1));
    SchreibeName();
    SchreibeWort(0);  // keeps the record's length even
}

namespace {

// The common part of G221., G222. and G230.: the condition digit, ".A", the
// axis, "." and an R register or a literal.
struct tPositionsBedingung {
    uint16_t zustand;
    uint16_t achse;
    bool register_;
    uint16_t operand;
    float wert;
};

tPositionsBedingung LesePositionsBedingung() {
    tPositionsBedingung b{};
    pcKompilerQuelle = pcBefehlsEnde;
    b.zustand = static_cast<uint16_t>(HoleDezimal());
    pcKompilerQuelle += 2;  // ".A"
    b.achse = static_cast<uint16_t>(HoleDezimal() - 1);
    ++pcKompilerQuelle;  // "."
    b.register_ = *pcKompilerQuelle == 'R';
    if (b.register_) {
        b.operand = HoleRegisterOperand();
    } else {
        b.wert = HoleRealZahl();
    }
    return b;
}

// The head and words of a position condition: `opcodeR` of `laenge` words with
// the condition, the axis and the R operand, or `opcodeKonst` of laenge + 2
// words with the condition, the axis, 0 and the literal.
void SchreibePositionsBedingung(uint16_t opcodeR, uint16_t opcodeKonst, uint16_t laenge, const tPositionsBedingung& b) {
    if (b.register_) {
        SchreibeKopf(opcodeR, laenge);
        SchreibeWort(b.zustand);
        SchreibeWort(b.achse);
        SchreibeWort(b.operand);
    } else {
        SchreibeKopf(opcodeKonst, static_cast<uint16_t>(laenge + 2));
        SchreibeWort(b.zustand);
        SchreibeWort(b.achse);
        SchreibeWort(0);
        SchreibeReal(b.wert);
    }
}

}  // namespace

void Kompiliere_G221() {
    const tPositionsBedingung b = LesePositionsBedingung();
    ++pcKompilerQuelle;  // the blank before the label
    const int32_t marke = HoleSprungmarkenNummer();
    SchreibeKopf(b.register_ ? OP_G221_R : OP_G221_KONST, 10);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(b.zustand);
    SchreibeWort(b.achse);
    if (b.register_) {
        SchreibeWort(b.operand);
        SchreibeWort(0);
    } else {
        SchreibeReal(b.wert);
    }
}

void Kompiliere_G222() {
    const tPositionsBedingung b = LesePositionsBedingung();
    ++pcKompilerQuelle;  // the blank before the name
    SchreibePositionsBedingung(OP_G222_R, OP_G222_KONST, 16, b);
    SchreibeName();
}

void Kompiliere_G230() {
    SchreibePositionsBedingung(OP_G230_R, OP_G230_KONST, 6, LesePositionsBedingung());
}

void Kompiliere_G231_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto achse = static_cast<uint16_t>(HoleDezimal() - 1);
    ++pcKompilerQuelle;  // "."
    if (*pcKompilerQuelle == 'R') {
        SchreibeKopf(OP_G231_R, 6);
        SchreibeWort(achse);
        SchreibeWort(HoleRegisterOperand());
        SchreibeWort(0);
    } else {
        SchreibeKopf(OP_G231_KONST, 6);
        SchreibeWort(achse);
        SchreibeRealLiteral();
    }
}
