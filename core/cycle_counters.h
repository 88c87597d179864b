// The counters of the control cycle that are the time bases of the whole
// system, its statistics and the life-sign words that other threads read. The
// cycle (runtime) advances them; every layer may read them.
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

// Node counter of the start sequence's identification requests (start step 4):
// the node record whose device type the next pass asks, 0..49.
extern std::atomic<int32_t> lIdentifikationsKnoten;
