// The process image: inputs, outputs, their change flags, and the accessors.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int ANZAHL_EA_WORTE = 512;
extern std::atomic<uint16_t> Eingaenge[ANZAHL_EA_WORTE];
extern std::atomic<uint16_t> Ausgaenge[ANZAHL_EA_WORTE];
extern std::atomic<uint8_t> AusgangGeaendert[128];

void EingaengeLoeschen();
// Input bit n (1-based, 1..8192) as the character '1' or '0'.
char EingangLesenAscii(uint32_t n);
// Sends the changed outputs to the drives, I/O nodes and analogue outputs.
void AusgaengeAnModuleSenden();
