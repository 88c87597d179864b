/*
 * Defines the shared cycle counters, cycle-time statistics, heartbeat and battery flags, console
 * life-sign words and identification node counter; all start at zero except two life-sign limits
 * at 100.
 */
#include "core/cycle_counters.h"

tZyklusZaehler ZyklusZaehler;

std::atomic<uint32_t> Zykluszeit{0};
std::atomic<uint32_t> ZykluszeitMax{0};
std::atomic<uint32_t> ZykluszeitSumme{0};
std::atomic<uint32_t> ZykluszeitAnzahl{0};

std::atomic<uint8_t> bHeartbeatFaellig{0};
std::atomic<uint8_t> bBatterieLeer{0};

std::atomic<int32_t> VaduvLebenszeichen{0};
std::atomic<int32_t> lVaduvLebenszeichenStart{100};
std::atomic<int32_t> lVaduvLebenszeichenMinimum{100};

std::atomic<int32_t> lIdentifikationsKnoten{0};
