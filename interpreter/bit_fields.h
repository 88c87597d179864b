// Bit fields over the process image: a number moved into or out of up to 32
// consecutive markers, inputs or outputs. Element first + i belongs to bit i
// of the number, so bit 0 goes to or comes from the first element.
//
// Elements are 0-based indexes 0..8191. A count outside 1..32 moves nothing
// (the readers give 0); elements beyond the image are neither read (they
// count as 0) nor written. The executors check the whole field before they
// call these, so that a field reaching past the image is refused as a whole.
#pragma once
#include <cstdint>

constexpr uint32_t MAX_BITFELD_ANZAHL = 32;

// The number whose bit i is marker (input) first + i, i = 0..n - 1.
uint32_t MerkerBitfeldLesen(uint32_t erster, uint32_t anzahl);
uint32_t EingangBitfeldLesen(uint32_t erster, uint32_t anzahl);
// Marker first + i := bit i of the value, i = 0..n - 1.
void MerkerBitfeldSchreiben(uint32_t wert, uint32_t erster, uint32_t anzahl);
// Output first + i := bit i of the value, with the change flag of every
// written output word's group set.
void AusgangBitfeldSchreiben(uint32_t wert, uint32_t erster, uint32_t anzahl);
// True when elements first .. first + count - 1 lie in the 8192-bit image and
// the count is 1..32.
bool BitfeldImBild(int64_t erster, int64_t anzahl);
