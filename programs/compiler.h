// The compiler: word-code records, operand encodings, the compile state, the
// readers the compile handlers share, the driver and the compile error message.
//
// Record: unsigned 16-bit words, word 0 the opcode (1..717), word 1 the length
// in words, word 2 the source line (from 1), words 3 and on the operands. A
// 32-bit value at words n and n+1 holds its low half in word n. The records of
// one statement add up to an even number of words, so every statement starts
// on a multiple of 4 bytes. A program's code ends with one 0 word.
//
// Operand codes: 0x0000-0x1FFF direct register or bit-word index k - 1 for
// operand k; 0x2000 + k - 1 indirect through N register k; 0x4000 + c an
// immediate constant c (0..8191); 0x6000 + k - 1 the program-local variable Lk.
#pragma once
#include <cstdint>

#include "checker/checker.h"

constexpr int BEFEHL_OPCODE = 0;
constexpr int BEFEHL_LAENGE_WORT = 1;
constexpr int BEFEHL_ZEILE = 2;

constexpr uint16_t OPERAND_INDIREKT = 0x2000;
constexpr uint16_t OPERAND_KONSTANTE = 0x4000;
constexpr uint16_t OPERAND_LOKAL = 0x6000;

// ---- compile state (one compilation at a time) --------------------------------------------
// Write position in the code; every handler appends there and moves it on.
extern uint16_t* pwKompilerCode;
// Current source line, from 1; word 2 of every record.
extern uint16_t wKompilerZeile;
// Number of "-" drawn before the "+" of an error message.
extern uint32_t lKompilerFehlerSpalte;
// Bit number left by a handler for SchreibeBitOperand (with its prefix value).
extern uint16_t wBitNummer;
// The driver's memory limit: a handler that writes many records checks its
// write position against it (error 5).
extern const uint8_t* pKompilerGrenze;

// Compiles the text of directory row `zeile` as program type `typ`: 1 on
// success (code, terminating 0 word, links and code checksum in place), 0 on
// failure with the message in acKompilerFehlerText.
int32_t KompiliereProgramm(int32_t zeile, int32_t typ);
// Builds acKompilerFehlerText for lKompilerFehler; n = 0 shows the current
// line and its text, any other n is shown as the line number. Returns the length.
int32_t KompilerFehlerMeldung(int32_t n);

// Holds the basic-position program's runner in its end state (8) with a
// restart delay of 20 ticks, while program memory changes (the hold that the
// sequence control registers, GrundstellungHalten in checker/checker.h).
void GrundstellungsStarterHalten();

// ---- readers (each reads at pcKompilerQuelle and leaves it behind what it read) -----------
// Optional "L" (adds 0x6000) or "!" (adds 0x2000), then decimal digits.
int16_t HoleRegisterNummer();
// "16#" and hexadecimal digits (A-F upper case), "2#" and binary digits, or an
// optional sign and decimal digits; a signed 32-bit value. A value beyond 32
// bits sets error 21 (the result is then 0).
int32_t HoleGanzzahl();
// An optional sign, then digits and "."; the decimal value as a float.
float HoleRealZahl();
// Up to 9 characters 0-9, A-F; the hexadecimal value cut to 16 bits.
int16_t HoleHexZahl();
// 1 for a digit, "+" or "-".
int32_t IstZahlAnfang(char zeichen);
// The first character of a real literal: as IstZahlAnfang, or the "." of
// a literal without an integer part (".5").
int32_t IstRealAnfang(char zeichen);
// A value operand: "N" and a register number gives its register code, anything
// else a constant c gives 0x4000 + c (cut to 16 bits).
uint16_t KodiereWertOperand();
// Appends the two bit-operand words of wBitNummer: (n - 1) / 16 and (n - 1) % 16
// for n up to 8192, else n - 1 and 0.
void SchreibeBitOperand();
// The process-data arrays a record can refer to; a reference holds the index of
// the word within its array.
enum tProzessDatenFeld : int32_t { FELD_MERKER = 0, FELD_AUSGAENGE = 1, FELD_AUSGANG_GEAENDERT = 2 };
// Appends the reference of word k / 16 of the array (32 bits), k % 16, and one
// more (zero) word: 4 words. k counts bits from 0.
void SchreibeBitAdresse(tProzessDatenFeld feld, uint32_t k);
// Fills a 20-byte field: zeroed, then the name up to a blank, ";", CR, LF, TAB,
// ")" or NUL, upper-cased (20 characters fill it without a NUL).
void KopiereNameGross(char* feld);

// ---- writing records ----------------------------------------------------------------------
// Appends one word / a 32-bit value (low half first) at pwKompilerCode.
void SchreibeWort(uint16_t wort);
void SchreibeLangwort(int32_t wert);
// Appends a record header: opcode, length, wKompilerZeile.
void SchreibeKopf(uint16_t opcode, uint16_t laenge);

// The opcodes whose executors take a jump distance of 32 bits; all others
// take 16 bits.
bool IstLangerSprungOpcode(uint16_t opcode);
