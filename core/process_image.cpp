// Placeholder until this Part is built: keeps the records, does nothing.
#include "core/process_image.h"

std::atomic<uint16_t> Eingaenge[ANZAHL_EA_WORTE];
std::atomic<uint16_t> Ausgaenge[ANZAHL_EA_WORTE];
std::atomic<uint8_t> AusgangGeaendert[128];
void EingaengeLoeschen() {
    for (auto& w : Eingaenge) w = 0;
}
void AusgaengeAnModuleSenden() {}
char EingangLesenAscii(uint32_t n) {
    if (n < 1 || n > ANZAHL_EA_WORTE * 16u) return '0';
    return ((Eingaenge[(n - 1) / 16].load() >> ((n - 1) % 16)) & 1u) ? '1' : '0';
}
