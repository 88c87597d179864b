// Helpers shared by the compile handlers of the N, R and S statements
// (compile_numbers.cpp, compile_reals.cpp, compile_strings.cpp).
//
// The handlers run on checked text and tell the forms apart by single
// characters at fixed positions. The helpers here keep that trust from turning
// into harm when it is misplaced: a fixed skip never runs over a line end or
// the end of the text, a constant that the immediate operand code cannot hold
// is refused (error 21) instead of becoming a register or local operand, and a
// table look-up that finds nothing is refused instead of writing garbage.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace nrs {

// Moves the cursor on by up to `n` characters, stopping early on a NUL, CR or
// LF or at pcZeilenEnde.
void Ueberspringe(int32_t n);
// The character `n` positions behind the cursor, or 0 when a NUL, CR or LF (or
// pcZeilenEnde) comes first.
char ZeichenBei(int32_t n);
// Decimal digits at the cursor (none read as 0), as written.
int32_t HoleDezimal();
// A decimal number n stored as n - 1.
uint16_t HoleNummerMinusEins();
// The register operand of an N or R register: its number with the "!" (0x2000)
// or "L" (0x6000) prefix, minus 1. The register letter is not at the cursor.
uint16_t HoleRegister();
// A value operand: an N register gives its register code, an integer literal c
// gives 0x4000 + c; a literal outside 0..8191 is error 21 (the code would read
// as an indirect or local operand).
uint16_t HoleWert();
// Words that a record leaves without meaning are written as 0, so that the
// code (and its checksum) never depends on what program memory held before.
void SchreibeLeer(int32_t worte);
// A record of the common shape: `opcode`, 6 words: t, one operand, 0.
void SchreibeZielOperand(uint16_t opcode, uint16_t ziel, uint16_t operand);

// A keyword and the opcode it selects.
struct tTextOpcode {
    const char* text;
    uint16_t opcode;
};
// The opcode of the first keyword of `formen` that stands at the cursor (the
// cursor then behind it), or 0 when none does.
uint16_t OpcodeNachText(std::initializer_list<tTextOpcode> formen);

// TCPL{l}. with the cursor on the "T": l - 1, the cursor after the ".".
uint16_t HoleTcplVerbindung();
// The TCP link query record `opcode`, 10: l-1, 0, 0, 0, t, 0, 0.
void SchreibeTcplAbfrage(uint16_t opcode, uint16_t verbindung, uint16_t ziel);
// The TCP link receive record `opcode`, 10: l-1, p, 0, q, t, signed, 0.
void SchreibeTcplLesen(uint16_t opcode, uint16_t verbindung, uint16_t position, uint16_t anzahl, uint16_t ziel,
                       uint16_t mitVorzeichen);

// The opcodes of a literal first in an N or R statement: {c} alone (6: t, c),
// {c}-X{s} and {c}/X{s} (8: t, c, s, 0).
struct LiteralOpcodes {
    uint16_t literal;
    uint16_t minus;
    uint16_t durch;
};
// A literal first, the cursor on it. `holeLiteral` reads the literal as the 32
// bits of its two code words (an integer, or the bits of an IEEE single).
void KompiliereLiteralZuerst(uint16_t ziel, int32_t (*holeLiteral)(), const LiteralOpcodes& opcodes);

// The forms of X{a} alone or with an operator, for N or R registers X.
struct AusdruckFormen {
    // X{t}:=X{a}, 6: t, a, 0.
    uint16_t ausRegister;
    // The opcodes of `op` with a register X{b} (6: t, a, b) and with a literal
    // (8: t, a, 0, c); false when `op` is no operator of the form.
    bool (*rechenOpcodes)(char op, uint16_t* mitRegister, uint16_t* mitLiteral);
    // Whether a character starts a literal; reads the literal as the 32 bits
    // of its two code words.
    int32_t (*istLiteralAnfang)(char zeichen);
    int32_t (*holeLiteral)();
    // Steps over the register letter of X{b}.
    void (*ueberspringeBuchstabe)();
};
// X{a} alone or with an operator and X{b} or a literal; the cursor on the X.
void KompiliereRegisterAusdruck(uint16_t ziel, const AusdruckFormen& formen);

// AD{n}, the cursor on the "A": `opcode` (6: t, n-1, 0) for the analog input
// channel n, checked by AnalogKanalErlaubt.
void KompiliereAnalogEingang(uint16_t opcode, uint16_t ziel);
// COPY.{p}.{q} label, the cursor on the "C": the serial receive record
// `opcode`, 10: 0, label, t, p, q, 0.
void KompiliereSerielleKopie(uint16_t opcode, uint16_t ziel);
// DATA{n}.{p}.N{k} or .R{k}, the cursor on the "D": the cell record `opcode`,
// 8: n-1, p, k-1, t, 0.
void KompiliereDatenZelle(uint16_t opcode, uint16_t ziel);

// A name up to a blank, ";", CR, LF, TAB or ")", upper-cased into a zeroed
// field of `bytes` bytes (20, 22 or 24), written as bytes / 2 words.
void SchreibeNamensFeld(int32_t bytes);

// The analog input channel n (1..64) of an AD form: error 7 when the system
// configuration gives it the kind 1 (a channel of the old hardware), error 21
// for a channel outside 1..64. True when the form may be compiled.
bool AnalogKanalErlaubt(int32_t kanal);

// PARAMETER.LT.A{n}.{name} and PARAMETER.S2.A{n}.{name}, the cursor on the
// "P": the request record OP_PARAMETER_LESEN for the drive of axis n, then the
// wait record `warteOpcode` (OP_N_PARAMETER into an N register, OP_R_PARAMETER
// into an R register) with the target `ziel`. A name that the drive family's
// table does not hold is error 66.
void KompiliereAntriebsParameter(uint16_t warteOpcode, uint16_t ziel);
// The request record OP_PARAMETER_LESEN of the kinoTAR S2 form for axis word
// `achse` (n - 1) and an object of index, sub-index, size, conversion and factor.
void SchreibeS2Anfrage(uint16_t achse, uint16_t index, uint8_t subIndex, uint8_t groesse, uint8_t umrechnung,
                       uint32_t faktor);

// PEA{n}, the cursor on the "P": the request record OP_PEA_ANFORDERN for axis
// n, then the store record `speicherOpcode` (OP_N_MESSPOSITION into an N,
// OP_R_MESSPOSITION into an R register).
void KompilierePositionsErfassung(uint16_t speicherOpcode, uint16_t ziel);

// TC{k}.{name}, the cursor on the "T": the read request `opcode` to the
// process controller and its wait record `warteOpcode`, both of 8 words. The
// identifier is the row's integer one (`reell` false) or its real one (true);
// a name without such an identifier is error 66.
void KompiliereReglerParameter(uint16_t opcode, uint16_t warteOpcode, bool reell, uint16_t ziel);

// The integer (`reell` false) or real identifier of the process-controller
// parameter `name`, or 0 when the table has no such row or the row no such
// identifier.
uint16_t ReglerParameterKennung(const char* name, bool reell);

}  // namespace nrs
