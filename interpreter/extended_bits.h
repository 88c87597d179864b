// The extended bit numbers of the sequence interpreter: markers, markers
// addressed through an N-register, and the program-local bits of the
// executing slot.
#pragma once
#include <cstdint>

// x 0..8191: marker index x; 8192..24575: the marker whose number (1..8192)
// stands in N-Register[x - 8192] (sequence error 519 below 1, 520 above 8192);
// 24576..24591: program-local bit x - 24576 of the executing slot's program.
constexpr uint32_t ERWEITERTES_BIT_INDIREKT = 8192;
constexpr uint32_t ERWEITERTES_BIT_LOKAL = 24576;
constexpr uint32_t ANZAHL_LOKALE_BITS = 16;
// 0 or 1; 0 after a sequence error and for numbers outside the ranges.
uint8_t BitLesenIndirekt(uint32_t x);
// Markers take wert as a flag (set if != 0); a local bit stores wert itself.
// Nothing is written after a sequence error or outside the ranges.
void BitSetzenIndirekt(uint32_t x, uint8_t wert);

