// The numeric commands: N-Register (signed 32-bit) and R-Register (float)
// assignment, conversion and arithmetic, bitwise logic, the mathematical
// functions (trigonometry in degrees), comparisons into a marker, bit fields
// between a register and outputs, markers or inputs, the loops DEC. and INC.,
// the waits on a register value, the XOR checksum of a STRING and the line
// queries. Executors are registered by RegistriereNumerikBefehle
// (interpreter/executors.h).
//
// Integer arithmetic wraps around in two's complement; -2147483648 / -1 gives
// -2147483648 and ABS. of -2147483648 stays -2147483648. A float converted to
// an integer is truncated toward zero and saturates: NaN gives 0, values at or
// beyond the 32-bit range give -2147483648 or 2147483647.
#pragma once
#include <cstdint>

constexpr int32_t FEHLER_WERT_ZU_KLEIN = 517;
constexpr int32_t FEHLER_STRING_ZU_LANG = 574;

// Real to signed 32-bit integer: truncated toward zero, saturating, NaN -> 0.
int32_t FloatZuInt32(float wert);
// Integer to BCD: the decimal text ("%d", its last 8 characters when longer),
// each character contributing its low nibble (a minus sign gives 0xD).
uint32_t ZahlZuBcd(int32_t wert);

// The marker target of words w and w + 1 of a record: a direct marker word
// 0..511 with its bit 0..15, an indirect marker (word 0x2000..0x5FFF, resolved
// into word and bit; 519/520 raised by the resolver) or a local bit (0x6000 +
// 0..15). A direct word or bit outside the image, or a local code beyond the
// 16 local bits, raises 520. False after an error.
bool MerkerZiel(const uint16_t* befehl, int w, uint16_t& wort, uint16_t& bit);
// Sets or clears a marker target resolved by MerkerZiel.
void MerkerZielSchreiben(uint16_t wort, uint16_t bit, bool wert);
