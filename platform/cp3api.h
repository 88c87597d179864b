// The panel platform library: battery-backed RAM, battery state and the CAN
// controller's register window.
//
// Here the battery-backed RAM is a file "<data>/battery.ram" mapped MAP_SHARED,
// so its contents survive a kill of the process; it is synced once per second
// (Cp3Synchronisieren, called by the control cycle's 1-s work) and at exit
// (Cp3Freigeben). The file is created zero-filled, grown to the PLC share when
// it is smaller and never shrunk.
#pragma once
#include <cstdint>

struct REM_RAM_SEL {
    uint32_t lWort[8];  // word 2: PLC share in bytes, word 4: visualisation share
};

// Both shares together.
uint32_t CP3GetRemMemorySize();
void CP3GetRamSelection(REM_RAM_SEL* auswahl);
// Start of the PLC data area (the mapped file, PLC share bytes long); null when
// it cannot be mapped. Mapped once: later calls return the same address.
uint8_t* CP3GetPLCDataPointer(uint32_t* reserviert);
int CP3BattLow();
// Nominal base of the CAN controller's register window (platform/can_chip.h).
// The pointer only serves to form "base + offset" addresses: the registers are
// reached through Can82527Lesen / Can82527Schreiben, never through it. *wort is
// set to the window size.
volatile uint8_t* CP3BusModulPointer(uint32_t* wort);
// "Interrupts off": one process-wide recursive lock, also taken by the CAN
// controller model, so a register sequence between the two calls is not
// interleaved with the chip's own work.
void CP3DisableInts();
void CP3EnableInts();

// ---- settings of this platform (environment or tests) -------------------------
// Shares default to TVX_RAM_PLC / TVX_RAM_VISU or 262144 / 131072 bytes.
void Cp3AnteileSetzen(uint32_t plcAnteil, uint32_t visuAnteil);
// Back to the shares of the environment (tests).
void Cp3AnteileZuruecksetzen();
// Battery low switch for tests.
void Cp3BatterieLeerSetzen(bool leer);
// Asks for the mapped area to be written to the disk; returns at once (a
// thread of its own does the msync).
void Cp3Synchronisieren();
// Writes the area to the disk, waits for it and unmaps it (program end; tests
// that start the controller again in one process or change the data folder).
void Cp3Freigeben();
