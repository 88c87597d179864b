// Compile handler of the RFID statement (the text has passed the check):
//   RFID{u}.{s}                  586, 6: u-1, s, 0
//   RFID{u}.DATA.{b}:=M{m}       594, 8: u-1, marker code, b-1, 1, 0
//   RFID{u}.DATA.{b}:=N{k}[.{c}] 592, 8: u-1, register code, b-1, c (4 without), 0
//   RFID{u}.DATA.{b}:=R{k}       593, 8: u-1, register code, b-1, 4, 0
//   RFID{u}.DATA.{b}:=S{k}.{c}   595, 8: u-1, k as written, b-1, c, 0
//   RFID{u}.WRITE.{label}        596, 6: u-1, 0, 0 and 597, 6: u-1, label (32 bits)
// A marker or register code is the number minus 1 with 0x2000 for "!" and
// 0x6000 for "L". Words without meaning are written as 0.
#include "checker/checker.h"
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

using nrs::HoleDezimal;
using nrs::HoleNummerMinusEins;
using nrs::HoleRegister;
using nrs::SchreibeLeer;
using nrs::Ueberspringe;
using nrs::ZeichenBei;

namespace {

constexpr uint16_t N_STANDARD_LAENGE = 4;
constexpr uint16_t R_LAENGE = 4;

void DatenRecord(uint16_t einheit) {
    Ueberspringe(5);  // DATA.
    const uint16_t byte = HoleNummerMinusEins();
    Ueberspringe(2);  // :=
    const char quelle = *pcKompilerQuelle;
    Ueberspringe(1);
    uint16_t opcode = 0;
    uint16_t operand = 0;
    uint16_t anzahl = 0;
    switch (quelle) {
        case 'M':
            opcode = OP_RFID_DATEN_AUS_M;
            operand = HoleRegister();
            anzahl = 1;
            break;
        case 'N':
            opcode = OP_RFID_DATEN_AUS_N;
            operand = HoleRegister();
            anzahl = N_STANDARD_LAENGE;
            if (*pcKompilerQuelle == '.') {
                Ueberspringe(1);
                anzahl = static_cast<uint16_t>(HoleDezimal());
            }
            break;
        case 'R':
            opcode = OP_RFID_DATEN_AUS_R;
            operand = HoleRegister();
            anzahl = R_LAENGE;
            break;
        case 'S':
            opcode = OP_RFID_DATEN_AUS_S;
            operand = static_cast<uint16_t>(HoleDezimal());
            Ueberspringe(1);
            anzahl = static_cast<uint16_t>(HoleDezimal());
            break;
        default:
            return;  // refused by the check
    }
    SchreibeKopf(opcode, 8);
    SchreibeWort(einheit);
    SchreibeWort(operand);
    SchreibeWort(byte);
    SchreibeWort(anzahl);
    SchreibeLeer(1);
}

}  // namespace

void Kompiliere_RFID() {
    Ueberspringe(4);  // RFID
    const uint16_t einheit = HoleNummerMinusEins();
    Ueberspringe(1);  // .
    const char c = *pcKompilerQuelle;
    if (c == '0' || c == '1') {
        Ueberspringe(1);
        SchreibeKopf(OP_RFID_WARTE_TAG, 6);
        SchreibeWort(einheit);
        SchreibeWort(static_cast<uint16_t>(c - '0'));
        SchreibeLeer(1);
        return;
    }
    if (c == 'D') {
        DatenRecord(einheit);
        return;
    }
    if (c == 'W') {
        Ueberspringe(6);  // WRITE.
        const int32_t marke = HoleSprungmarkenNummer();
        SchreibeKopf(OP_RFID_SCHREIBEN, 6);
        SchreibeWort(einheit);
        SchreibeLeer(2);
        SchreibeKopf(OP_RFID_WARTE_GESCHRIEBEN, 6);
        SchreibeWort(einheit);
        SchreibeLangwort(marke);
    }
}
