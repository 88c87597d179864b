// The panel platform library: battery-backed RAM, battery state and the CAN
// controller's register window.
//
// Here the battery-backed RAM is a file "<data>/battery.ram" mapped MAP_SHARED,
// so its contents survive a kill of the process; it is synced once per second
// (Cp3Synchronisieren, called by the control cycle's 1-s work) and at exit.
#pragma once
#include <cstdint>

struct REM_RAM_SEL {
    uint32_t lWort[8];  // word 2: PLC share in bytes, word 4: visualisation share
};

uint32_t CP3GetRemMemorySize();
void CP3GetRamSelection(REM_RAM_SEL* auswahl);
// Start of the PLC data area (the mapped file); null when it cannot be mapped.
uint8_t* CP3GetPLCDataPointer(uint32_t* reserviert);
int CP3BattLow();
void CP3DisableInts();
void CP3EnableInts();

// ---- settings of this platform (environment or tests) -------------------------
// Shares default to TVX_RAM_PLC / TVX_RAM_VISU or 262144 / 131072 bytes.
void Cp3AnteileSetzen(uint32_t plcAnteil, uint32_t visuAnteil);
// Battery low switch for tests.
void Cp3BatterieLeerSetzen(bool leer);
// Writes the mapped area back to its file.
void Cp3Synchronisieren();
// Unmaps the area (tests that start the controller again in one process).
void Cp3Freigeben();
