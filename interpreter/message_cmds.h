// The message-history commands of the sequence language.
#pragma once
#include <cstdint>

// Each takes the instruction words (word 0 opcode, word 1 length in words,
// word 2 source line, operands from word 3) and returns the instruction length
// to go on, or 0 to stay on the instruction (a sequence error is then pending,
// or an operand resolver has raised its own).
int32_t MeldungsHistorieLoeschenBefehl(const uint16_t* befehl);   // 665
int32_t MeldungsHistorieEintragenBefehl(const uint16_t* befehl);  // 666
int32_t MeldungsNummerAlsString(const uint16_t* befehl);          // 667
int32_t MeldungsTextAlsString(const uint16_t* befehl);            // 668
int32_t MeldungsZeitAlsString(const uint16_t* befehl);            // 669
int32_t MeldungsNummerAlsN(const uint16_t* befehl);               // 670
int32_t ZXMTextAlsString(const uint16_t* befehl);                 // 671
int32_t ZXMTextMitPraefix(const uint16_t* befehl);                // 672

