// Placeholder until this Part is built.
#include "platform/cp3api.h"
#include <cstring>

uint32_t CP3GetRemMemorySize() { return 0; }
void CP3GetRamSelection(REM_RAM_SEL* a) { std::memset(a, 0, sizeof *a); }
uint8_t* CP3GetPLCDataPointer(uint32_t*) { return nullptr; }
int CP3BattLow() { return 0; }
void CP3DisableInts() {}
void CP3EnableInts() {}
void Cp3AnteileSetzen(uint32_t, uint32_t) {}
void Cp3BatterieLeerSetzen(bool) {}
void Cp3Synchronisieren() {}
void Cp3Freigeben() {}
