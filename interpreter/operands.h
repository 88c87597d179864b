// Operand resolution: the 16-bit operand codes of the word code turned into
// register, marker and STRING addresses or values, always in the context of
// the executing slot (lAktuellerAblauf); and the bit and name helpers that the
// executors of every family share.
//
// Operand code:
//   0x0000-0x1FFF  direct: register (or marker word) number c, counted from 0
//   0x2000-0x3FFF  indirect: register c - 0x2000 holds the number counted from 1
//                  (through an N-Register, for R operands through an R-Register)
//   0x4000-0x5FFF  immediate value c - 0x4000, for operands read as values
//   0x6000-0x600F  program-local variable c - 0x6000 of the executing program
//
// The resolvers raise their sequence errors inline (number, the program of
// the slot's context, the slot) and give null or 0; the executor then returns
// 0. 519/520: marker number too small/too high, 521/522: register number too
// small/too high. No resolver ever reads or writes outside the register,
// marker, STRING or local areas, whatever code a record holds.
#pragma once
#include <atomic>
#include <cstdint>

constexpr uint16_t OPERAND_KODE_INDIREKT = 0x2000;
constexpr uint16_t OPERAND_KODE_KONSTANTE = 0x4000;
constexpr uint16_t OPERAND_KODE_LOKAL = 0x6000;
// Marker operands: a marker word 0..511 (codes below 0x2000), an indirect
// marker 0x2000..0x5FFF (N-Register[code - 0x2000] holds the marker number
// 1..8192), a program-local bit of the executing slot from 0x6000 (0x6000..0x600F).
constexpr uint16_t MERKER_OPERAND_INDIREKT = 0x2000;
constexpr uint16_t MERKER_OPERAND_LOKAL = 0x6000;

constexpr int32_t FEHLER_MERKERNUMMER_ZU_KLEIN = 519;
constexpr int32_t FEHLER_MERKERNUMMER_ZU_GROSS = 520;
constexpr int32_t FEHLER_REGISTERNUMMER_ZU_KLEIN = 521;
constexpr int32_t FEHLER_REGISTERNUMMER_ZU_GROSS = 522;
constexpr int32_t FEHLER_WERT_AUSSERHALB_BEREICH = 532;

// Single-bit masks 1 << n and their complements, n = 0..15.
extern const uint16_t awBitMaske[16];
extern const uint16_t awBitMaskeInvers[16];

// ---- registers and values ------------------------------------------------------------------------
// Address of the N value of a reference (direct, indirect, local); null after
// 521/522. A negative code gives 521; an immediate code, a local code beyond
// the 16 locals and an indirect number above 8192 give 522.
int32_t* HoleNRegister(int16_t operand);
// The same over the R-Registers and the local reals; the indirect number is
// the R value truncated toward zero.
float* HoleRRegister(int16_t operand);
// The 0-based register number of a reference (the local index for a local
// code); 0 after an error.
int32_t HoleNRegisterNummer(int16_t operand);
int32_t HoleRRegisterNummer(int16_t operand);
// A value operand (direct, indirect, immediate, local) into *wert: 1, or 0
// after 521/522 with *wert unchanged.
int HoleOperandWert(uint16_t operand, int32_t* wert);
// As HoleOperandWert, with the value minus 1 (a 0-based index).
int HoleIndexOperand(uint16_t operand, int32_t* wert);
// STRING operand: 0 = the executing slot's own STRING, 1..64 = STRING variable
// n (82 bytes). Any other number raises 532 and gives null.
char* HoleStringVariable(int16_t operand);

// ---- markers and bits -------------------------------------------------------------------------------
// Resolves an indirect marker operand into its word index 0..511 and bit
// 0..15: 1 when done; a local code (and a direct word) gives 1 unchanged. A
// marker number below 1 raises sequence error 519, above 8192 error 520; then
// word and bit := 0 and the result is 0.
int LoeseIndirektenMerkerAuf(uint16_t* wort, uint16_t* bit);
// Word below 0x6000: the marker word masked with the bit (non-zero when set);
// a local code: the local bit (0 or 1). 0 for a word or bit out of range.
uint16_t MerkerOderLokalTesten(uint16_t wort, uint16_t bit);
// Word below 0x6000: sets (clears) the marker bit and returns the new word; a
// local code: the local bit := 1 (0). Out of range nothing is written (0).
uint16_t MerkerOderLokalSetzen(uint16_t wort, uint16_t bit);
uint16_t MerkerOderLokalLoeschen(uint16_t wort, uint16_t bit);
// Input / output word 0..511 masked with the bit; 0 out of range.
uint16_t EingangTesten(uint16_t wort, uint16_t bit);
uint16_t AusgangTesten(uint16_t wort, uint16_t bit);
// Sets / clears bit n (0..15) of the word; returns the word as it was before.
// A null word or a bit outside 0..15 changes nothing (0).
uint16_t SetzeBitInWort(uint16_t* wort, int bit);
uint16_t LoescheBitInWort(uint16_t* wort, int bit);
uint16_t SetzeBitInWort(std::atomic<uint16_t>* wort, int bit);
uint16_t LoescheBitInWort(std::atomic<uint16_t>* wort, int bit);
// 1 when bit n of the word is set, else 0.
int TesteBitInWort(const uint16_t* wort, int bit);
int TesteBitInWort(const std::atomic<uint16_t>* wort, int bit);

// ---- names and texts ----------------------------------------------------------------------------------
// Copies the 10 words (20 characters) of a name field and terminates it:
// `ziel` holds at least 22 bytes.
void KopiereName20(char* ziel, const uint16_t* quelle);
// The start of line n (from 0) of a text of CR-ended lines ending with NUL; a
// text with fewer lines gives the start of its last line (a CR just before the
// NUL starts no further line).
const char* SucheTextZeile(const char* text, int32_t zeile);
