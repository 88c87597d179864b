// The 1-ms control cycle: the cycle body, the counters that are the time bases
// of the whole system, the cycle-time statistics and the console watchdog.
#pragma once
#include <atomic>
#include <cstdint>

struct tZyklusZaehler {
    std::atomic<int32_t> lTeiler10ms;
    std::atomic<int32_t> WarteZaehler10ms;
    std::atomic<uint32_t> lZyklusTick;
    std::atomic<uint32_t> Millisekundenzaehler;
    std::atomic<uint32_t> lZaehler10ms1;
    std::atomic<uint32_t> lZaehler10ms2;
    std::atomic<uint32_t> lZaehler10ms3;
    std::atomic<uint32_t> lZaehler10ms;
    std::atomic<int32_t> lHalbsekundenZaehler;
    std::atomic<int32_t> lSekundenTeiler;
    std::atomic<uint32_t> Betriebssekunden;
};
extern tZyklusZaehler ZyklusZaehler;

// Cycle-time statistics in microseconds.
extern std::atomic<uint32_t> Zykluszeit;
extern std::atomic<uint32_t> ZykluszeitMax;
extern std::atomic<uint32_t> ZykluszeitSumme;
extern std::atomic<uint32_t> ZykluszeitAnzahl;

extern std::atomic<uint8_t> bHeartbeatFaellig;
extern std::atomic<uint8_t> bBatterieLeer;

// Console watchdog.
extern std::atomic<int32_t> VaduvLebenszeichen;
extern std::atomic<int32_t> lVaduvLebenszeichenStart;
extern std::atomic<int32_t> lVaduvLebenszeichenMinimum;

uint32_t ThreadZyklus(void* argument);
void Zyklus1ms();
// One pass of the cycle thread without its wait: the body, then the sequence
// step, the slave step or the output flush, then the statistics. The
// simulation runs it once per simulated millisecond.
void ZyklusDurchlauf();
// Step 5 of a pass: enters one pass duration into the statistics.
void ZyklusStatistikEintragen(uint32_t mikrosekunden);
void InitZyklusZaehler();
void PruefeVaduvLebenszeichen();
