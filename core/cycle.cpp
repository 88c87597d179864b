// Placeholder until this Part is built.
#include "core/cycle.h"

// Has static storage, so every counter starts at zero; the statistics and the two flags on the
// next lines do too.
tZyklusZaehler ZyklusZaehler;
std::atomic<uint32_t> Zykluszeit, ZykluszeitMax, ZykluszeitSumme, ZykluszeitAnzahl;
std::atomic<uint8_t> bHeartbeatFaellig, bBatterieLeer;
// The watchdog count starts at 0, while its start and minimum values both begin at 100.
std::atomic<int32_t> VaduvLebenszeichen{0}, lVaduvLebenszeichenStart{100}, lVaduvLebenszeichenMinimum{100};
uint32_t ThreadZyklus(void*) { return 0; }
void Zyklus1ms() {}
void ZyklusDurchlauf() {}
void ZyklusStatistikEintragen(uint32_t) {}
void InitZyklusZaehler() {}
void PruefeVaduvLebenszeichen() {}
