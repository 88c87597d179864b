// Readers and writers shared by the compile handlers of the axis and drive
// statements. Each reader reads at pcKompilerQuelle and leaves the cursor
// behind what it read; the syntax check has accepted the text, so nothing is
// checked again.
#pragma once
#include <cstdint>

// Axis word of the panel-selected axis ("X").
constexpr uint16_t ACHSWORT_X = 0xFFFE;

// A record of four words {opcode, 4, line, axis}.
void Schreibe4(uint16_t opcode, uint16_t achse);
// Recognises the statement at the cursor without letting a failure of the
// recogniser count as a compile error (the caller only looks at the code).
int32_t ErkenneFolgebefehl();
// Decimal digits (none read as 0).
int32_t HoleDezimal();
// "X" gives ACHSWORT_X; else the axis number n gives n - 1 (0xFFFF for 0,
// which the all-axes forms test with `null`). `null` (optional) is set when
// the number was 0 or missing.
uint16_t HoleAchsWort(bool* null = nullptr);
// A register operand behind its letter (the letter is stepped over):
// number - 1 with the indirect or local flag.
uint16_t HoleRegisterOperand();
// Appends the float bits of a real literal read at the cursor (32 bits).
void SchreibeRealLiteral();
// Appends a float value as 32 bits.
void SchreibeReal(float wert);
// The drive type configured for axis index `achse` (0..15), 0 outside.
uint32_t KonfigurierterAntriebsTyp(int32_t achse);
// The axis indexes whose axis record has a drive type at compile time, in
// axis order; returns their number.
int32_t KonfigurierteAchsen(uint16_t (&achsen)[16]);
