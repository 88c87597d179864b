// Placeholder until this Part is built: keeps the records, does nothing.
#include "core/process_image.h"

std::atomic<uint16_t> Eingaenge[ANZAHL_EA_WORTE];
std::atomic<uint16_t> Ausgaenge[ANZAHL_EA_WORTE];
std::atomic<uint8_t> AusgangGeaendert[128];
void EingaengeLoeschen() {
    for (auto& w : Eingaenge) w = 0;
}
void AusgaengeAnModuleSenden() {}
