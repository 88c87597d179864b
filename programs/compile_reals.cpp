// Compile handler of the R statements.
//
// t is the register operand of the target; s, a, b register operands (of R
// registers, or of an N register where the form has N); c a real literal as an
// IEEE single (two words, low half first); p, q value operands; "n-1" a number
// stored minus 1; "0" a word without meaning.
//
//   R{t}:={c}                 20, 6: t, c
//   R{t}:={c}-R{s}, /R{s}     510, 511, 8: t, c, s, 0
//   R{t}:=R{a} op R{b}        6: t, a, b     op * 32, + 30, - 31, / 33
//   R{t}:=R{a} op {c}         8: t, a, 0, c  op * 28, + 26, - 27, / 29
//   R{t}:=R{a}                22, 6: t, a, 0
//   R{t}:=ABS.R{s}, INT.R{s}, FRAC.R{s}, SQRT.R{s}                74, 58, 59, 60, 6: t, s, 0
//   R{t}:=TAN., SIN., COS., ATAN., ASIN., ACOS. with R{s} / {c}
//         61/62, 63/64, 65/66, 67/68, 69/70, 71/72, 6: t, s, 0 / t, c
//   R{t}:=MATHE.FUNCTION.ACOS1.R{a1}.R{a2}.R{a3}.R{a4}.R{a5}      717, 10: t, a1..a5, 0
//   R{t}:=AD{n}               442, 6: t, n-1, 0 (error 7 on a channel of kind 1)
//   R{t}:=AX, A{n}            75, 6: t, 0xFFFE (the selected axis) or n-1, 0
//   R{t}:=COPY.{p}.{q} label  249, 10: 0, label, t, p, q, 0
//   R{t}:=DATA{n}.{p}.R{k}    615, 8: n-1, p, k-1, t, 0
//   R{t}:=ENVELOPE{e}.CURVE.N{s}.EVENT / .VALUE / .MAX / .MIN     694..697, 6: e-1, t, s
//   R{t}:=ENC{n}              error 7
//   R{t}:=FA{n}               430, 6: t, n-1, 0
//   R{t}:=FBA{n}              431, 6: t, (n-1) mod 4, n-1
//   R{t}:=FB                  387, 4: t
//   R{t}:=N{s}                24, 6: t, s, 0
//   R{t}:=PARAMETER.LT./S2.A{n}.{name}                            421 (6 / 10), then 423, 6: t, n-1, 0
//   R{t}:=PEA{n}              351, 4: n-1; then 353, 6: t, n-1, 0
//   R{t}:=RFID{u}.DATA.{a}    590, 8: u-1, t, a-1, 4, 0
//   R{t}:=RA{n}.{k}, RAX.{k}  165, 6: t, n-1 or 0xFFFE, k-1
//   R{t}:=SR{n}               324, 6: t, n-1, 0
//   R{t}:=TCPL{l}.RECEIVE.DATA.{p}                                639, 10: l-1, p, 0, 4, t, 0, 0
//   R{t}:=TC{k}.{name}        475, 8: node index, real id, k, t (32 bits); then the same as 476
#include <bit>
#include <cstring>

#include "checker/readers.h"
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

using namespace nrs;

namespace {

// The axis selected at run time (AX).
constexpr uint16_t ACHSE_AUSGEWAEHLT = 0xFFFE;

void SchreibeReal(float wert) {
    uint32_t bits = 0;
    std::memcpy(&bits, &wert, sizeof bits);
    SchreibeLangwort(static_cast<int32_t>(bits));
}

// A function of one R register only (ABS, INT, FRAC, SQRT): the cursor on its
// name, `laenge` the characters of the name and its ".". Its executors read a
// register, so a literal in that place is refused.
void KompiliereRegisterFunktion(uint16_t opcode, int32_t laenge, uint16_t ziel) {
    Ueberspringe(laenge);
    if (ZeichenBei(0) != 'R') {
        lKompilerFehler = KF_R_ERWARTET;
        return;
    }
    Ueberspringe(1);
    SchreibeZielOperand(opcode, ziel, HoleRegister());
}

// A function with a register form and a literal form (TAN, SIN, COS, ATAN,
// ASIN, ACOS): the cursor on its name.
void KompiliereWinkelFunktion(uint16_t opcodeRegister, uint16_t opcodeLiteral, int32_t laenge, uint16_t ziel) {
    Ueberspringe(laenge);
    if (ZeichenBei(0) == 'R') {
        Ueberspringe(1);
        SchreibeZielOperand(opcodeRegister, ziel, HoleRegister());
        return;
    }
    const float wert = HoleRealZahl();
    SchreibeKopf(opcodeLiteral, 6);
    SchreibeWort(ziel);
    SchreibeReal(wert);
}

// A real literal as the 32 bits of its IEEE single.
int32_t HoleRealBits() { return std::bit_cast<int32_t>(HoleRealZahl()); }

void KompiliereLiteral(uint16_t ziel) {
    KompiliereLiteralZuerst(ziel, HoleRealBits, {OP_R_LITERAL, OP_R_LITERAL_MINUS_R, OP_R_LITERAL_DURCH_R});
}

// The opcodes of an operator after R{a}: with an R register, with a literal.
bool RechenOpcodes(char op, uint16_t* mitRegister, uint16_t* mitLiteral) {
    switch (op) {
        case '*': *mitRegister = OP_R_MAL_R; *mitLiteral = OP_R_MAL_LITERAL; return true;
        case '+': *mitRegister = OP_R_PLUS_R; *mitLiteral = OP_R_PLUS_LITERAL; return true;
        case '-': *mitRegister = OP_R_MINUS_R; *mitLiteral = OP_R_MINUS_LITERAL; return true;
        case '/': *mitRegister = OP_R_DURCH_R; *mitLiteral = OP_R_DURCH_LITERAL; return true;
        default: return false;
    }
}

// The letter R of R{b} behind an operator.
void UeberspringeR() { Ueberspringe(1); }

// R{a} alone or with an operator and R{b} or a literal; the cursor on the R.
void KompiliereAusdruck(uint16_t ziel) {
    KompiliereRegisterAusdruck(ziel, {OP_R_AUS_R, RechenOpcodes, IstRealAnfang, HoleRealBits, UeberspringeR});
}

void KompiliereA(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'B': KompiliereRegisterFunktion(OP_R_BETRAG, 4, ziel); return;  // ABS.
        case 'C':  // ACOS.
            KompiliereWinkelFunktion(OP_R_ARKUS_KOSINUS_R, OP_R_ARKUS_KOSINUS_LITERAL, 5, ziel);
            return;
        case 'S':  // ASIN.
            KompiliereWinkelFunktion(OP_R_ARKUS_SINUS_R, OP_R_ARKUS_SINUS_LITERAL, 5, ziel);
            return;
        case 'T':  // ATAN.
            KompiliereWinkelFunktion(OP_R_ARKUS_TANGENS_R, OP_R_ARKUS_TANGENS_LITERAL, 5, ziel);
            return;
        case 'D': KompiliereAnalogEingang(OP_R_ANALOG_EINGANG, ziel); return;  // AD
        case 'X':
            Ueberspringe(2);
            SchreibeZielOperand(OP_R_IST_POSITION, ziel, ACHSE_AUSGEWAEHLT);
            return;
        default:
            Ueberspringe(1);
            SchreibeZielOperand(OP_R_IST_POSITION, ziel, HoleNummerMinusEins());
            return;
    }
}

void KompiliereC(uint16_t ziel) {
    if (ZeichenBei(2) != 'P') {
        KompiliereWinkelFunktion(OP_R_KOSINUS_R, OP_R_KOSINUS_LITERAL, 4, ziel);  // COS.
        return;
    }
    KompiliereSerielleKopie(OP_SER_EMPFANG_R, ziel);  // COPY.
}

void KompiliereE(uint16_t ziel) {
    if (ZeichenBei(1) == 'N' && ZeichenBei(2) == 'C') {
        lKompilerFehler = KF_ALTE_HARDWARE;  // ENC: an encoder of the old hardware
        return;
    }
    if (!UeberspringeText("ENVELOPE")) {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        return;
    }
    const uint16_t kanal = HoleNummerMinusEins();
    Ueberspringe(8);  // .CURVE.N
    const uint16_t punkt = HoleRegister();
    const uint16_t opcode = OpcodeNachText({{".EVENT", OP_R_ENVELOPE_PUNKT1},
                                            {".VALUE", OP_R_ENVELOPE_PUNKT2},
                                            {".MAX", OP_R_ENVELOPE_PUNKT3},
                                            {".MIN", OP_R_ENVELOPE_PUNKT4}});
    if (opcode == 0) {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        return;
    }
    SchreibeKopf(opcode, 6);
    SchreibeWort(kanal);
    SchreibeWort(ziel);
    SchreibeWort(punkt);
}

void KompiliereF(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'A':  // FA{n}
            Ueberspringe(2);
            SchreibeZielOperand(OP_R_GESCHWINDIGKEIT, ziel, HoleNummerMinusEins());
            return;
        case 'B':
            if (ZeichenBei(2) == 'A') {  // FBA{n}
                Ueberspringe(3);
                const uint16_t n = HoleNummerMinusEins();
                SchreibeKopf(OP_R_FBA, 6);
                SchreibeWort(ziel);
                SchreibeWort(static_cast<uint16_t>(n % 4));
                SchreibeWort(n);
                return;
            }
            Ueberspringe(2);  // FB
            SchreibeKopf(OP_R_FB, 4);
            SchreibeWort(ziel);
            return;
        case 'R': KompiliereRegisterFunktion(OP_R_BRUCHTEIL, 5, ziel); return;  // FRAC.
        default: lKompilerFehler = KF_UNBEKANNTER_BEFEHL; return;
    }
}

// MATHE.FUNCTION.ACOS1. and five R registers.
void KompiliereM(uint16_t ziel) {
    if (!UeberspringeText("MATHE.FUNCTION.ACOS1.R")) {
        lKompilerFehler = KF_UNBEKANNTER_BEFEHL;  // MODBUS.: no record reads a Modbus value
        return;
    }
    uint16_t register_[5] = {};
    register_[0] = HoleRegister();
    for (int i = 1; i < 5; ++i) {
        Ueberspringe(2);  // .R
        register_[i] = HoleRegister();
    }
    SchreibeKopf(OP_SEHNENWINKEL, 10);
    SchreibeWort(ziel);
    for (uint16_t r : register_) SchreibeWort(r);
    SchreibeWort(0);
}

void KompiliereR(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'F': {  // RFID{u}.DATA.{a}
            Ueberspringe(4);
            const uint16_t einheit = HoleNummerMinusEins();
            Ueberspringe(6);  // .DATA.
            const uint16_t adresse = HoleNummerMinusEins();
            SchreibeKopf(OP_R_RFID_DATEN, 8);
            SchreibeWort(einheit);
            SchreibeWort(ziel);
            SchreibeWort(adresse);
            SchreibeWort(4);
            SchreibeWort(0);
            return;
        }
        case 'A': {  // RA{n}.{k}, RAX.{k}
            Ueberspringe(2);
            uint16_t achse = ACHSE_AUSGEWAEHLT;
            if (ZeichenBei(0) == 'X') {
                Ueberspringe(1);
            } else {
                achse = HoleNummerMinusEins();
            }
            Ueberspringe(1);
            const uint16_t parameter = HoleNummerMinusEins();
            SchreibeKopf(OP_R_ACHS_PARAMETER, 6);
            SchreibeWort(ziel);
            SchreibeWort(achse);
            SchreibeWort(parameter);
            return;
        }
        default: KompiliereAusdruck(ziel); return;
    }
}

void KompiliereS(uint16_t ziel) {
    switch (ZeichenBei(1)) {
        case 'I': KompiliereWinkelFunktion(OP_R_SINUS_R, OP_R_SINUS_LITERAL, 4, ziel); return;  // SIN.
        case 'Q': KompiliereRegisterFunktion(OP_R_WURZEL, 5, ziel); return;                    // SQRT.
        case 'R':                                                                              // SR{n}
            Ueberspringe(2);
            SchreibeZielOperand(OP_R_SYSTEM_REGISTER, ziel, HoleNummerMinusEins());
            return;
        default: lKompilerFehler = KF_UNBEKANNTER_BEFEHL; return;
    }
}

void KompiliereT(uint16_t ziel) {
    if (VergleicheText("TCPL")) {
        const uint16_t verbindung = HoleTcplVerbindung();
        Ueberspringe(13);  // RECEIVE.DATA.
        const uint16_t position = HoleWert();
        SchreibeTcplLesen(OP_R_TCPL_LESEN, verbindung, position, 4, ziel, 0);
        return;
    }
    switch (ZeichenBei(1)) {
        case 'C': KompiliereReglerParameter(OP_R_TC_SDO_LESEN, OP_TC_WARTE_LESEN_R, true, ziel); return;
        case 'A': KompiliereWinkelFunktion(OP_R_TANGENS_R, OP_R_TANGENS_LITERAL, 4, ziel); return;  // TAN.
        default: lKompilerFehler = KF_UNBEKANNTER_BEFEHL; return;
    }
}

}  // namespace

void Kompiliere_R() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t ziel = HoleRegister();
    Ueberspringe(2);  // :=
    const char erstes = ZeichenBei(0);
    if (IstRealAnfang(erstes)) {
        KompiliereLiteral(ziel);
        return;
    }
    switch (erstes) {
        case 'A': KompiliereA(ziel); return;
        case 'C': KompiliereC(ziel); return;
        case 'D': KompiliereDatenZelle(OP_R_DATA_FLOAT_ZELLE, ziel); return;
        case 'E': KompiliereE(ziel); return;
        case 'F': KompiliereF(ziel); return;
        case 'I': KompiliereRegisterFunktion(OP_R_GANZTEIL, 4, ziel); return;  // INT.
        case 'M': KompiliereM(ziel); return;
        case 'N':
            Ueberspringe(1);
            SchreibeZielOperand(OP_R_AUS_N, ziel, HoleRegister());
            return;
        case 'P':
            switch (ZeichenBei(1)) {
                case 'A': KompiliereAntriebsParameter(OP_R_PARAMETER, ziel); return;
                case 'E': KompilierePositionsErfassung(OP_R_MESSPOSITION, ziel); return;
                default: lKompilerFehler = KF_UNBEKANNTER_BEFEHL; return;
            }
        case 'R': KompiliereR(ziel); return;
        case 'S': KompiliereS(ziel); return;
        case 'T': KompiliereT(ziel); return;
        default: lKompilerFehler = KF_UNBEKANNTER_BEFEHL; return;
    }
}
