// The start sequence (operating state 0).
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> Startsequenzschritt;
struct tStartsequenzName {
    uint32_t lSchritt;
    char acName[256];
};
constexpr int ANZAHL_STARTSEQUENZ_NAMEN = 16;
extern const tStartsequenzName StartsequenzNamen[ANZAHL_STARTSEQUENZ_NAMEN];
extern std::atomic<uint32_t> lVaduvSprache;

// State 0: the work of the current start step, one pass of the operating-mode
// thread.
void StartsequenzDurchlauf();
