// The process image: inputs, outputs, their change flags, and the accessors.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int ANZAHL_EA_WORTE = 512;
extern std::atomic<uint16_t> Eingaenge[ANZAHL_EA_WORTE];
extern std::atomic<uint16_t> Ausgaenge[ANZAHL_EA_WORTE];
extern std::atomic<uint8_t> AusgangGeaendert[128];
// Analogue inputs: four words per I/O module, node id n (17..32) at words
// 4 (n - 17) .. + 3; written by the analogue-input PDO receiver.
constexpr int ANZAHL_ANALOG_WORTE = 64;
extern std::atomic<int16_t> AnalogEingaenge[ANZAHL_ANALOG_WORTE];

void EingaengeLoeschen();
// Input bit n (1-based, 1..8192) as the character '1' or '0'.
char EingangLesenAscii(uint32_t n);
// Sends the changed outputs to the drives, I/O nodes and analogue outputs.
void AusgaengeAnModuleSenden();
// Output bit n (1-based, 1..8192) := 0 for the character '0', else 1; the
// change flag of its word := 1. A number outside 1..8192 writes nothing.
void AusgangSetzenAscii(uint32_t n, char zeichen);
// Marker n (1-based, 1..8192) := 0 for the character '0', else 1; returns the
// new marker word (0 and nothing written for a number outside 1..8192 or
// while the battery-backed area is not carved).
uint16_t MerkerSetzenAscii(uint32_t n, char zeichen);
// Bit `bit` (0..15) of the 16-bit word at `wort` (an input, output or marker
// word): 0 or 1; 0 for a null pointer or a bit outside 0..15.
uint8_t BitImWortTesten(const uint16_t* wort, int bit);
