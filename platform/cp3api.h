// The panel platform library: battery-backed RAM, battery state and the CAN
// controller's register window.
//
// Here the battery-backed RAM lives in two copies. The live copy is a file in
// shared memory (/dev/shm, or TVX_SHM; named after the data folder), mapped
// MAP_SHARED and locked in memory, so an access never waits for the disk and
// whatever the controller writes survives a kill of the process. A copying
// thread of normal priority writes it to "<data>/battery.ram" once per second
// when it changed, and at exit, as an atomic write: after a power loss at most
// the last second is missing. At start the newer copy is taken: the live copy
// while the disk copy is one it wrote itself, else the disk copy (the live copy
// is gone after a power loss; a disk copy put in place meanwhile wins). Where
// no shared memory can be had, the disk file is mapped itself.
// The area is created zero-filled, grown to the PLC share when it is smaller
// and never shrunk.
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
// Tests: the block allocation of the area fails with this errno (0: the file
// system decides again), as on a full file system.
void Cp3BelegungsFehlerSetzen(int fehler);
// Tests: every copy of the area to the disk fails with this errno, as on a
// full file system (0: the file system decides again).
void Cp3SchreibFehlerSetzen(int fehler);
// Told, in the copying thread (or at program end), when a copy of the area to
// the disk fails after the last one landed (with its errno), and when a copy
// lands after such a failure (with 0). A failing copy is tried again every
// second. Registered by a higher layer at start-up.
using Cp3KopierMelder = void (*)(int fehler);
void Cp3KopierMelderSetzen(Cp3KopierMelder melder);
// Asks for the area to be copied to the disk; returns at once, without a lock
// (the copying thread does the work; the control cycle calls it).
void Cp3Synchronisieren();
// Copies the area to the disk now and waits for it (program end); the area
// stays mapped.
void Cp3Sichern();
// Program end: copies the area to the disk and, once the disk copy holds it
// (written, synced and renamed), removes the live copy; when the copy fails
// the live copy stays and the next start takes it. The copying thread makes
// this copy, next after the one it may be making; the end waits for it at
// most `grenzeMs`. A copy that has not landed by then (a stalled disk) is
// left under way and said so on stderr: the live copy stays, and the next
// start takes it. True when the copy was made within the bound (landed or
// failed). The area stays mapped for the threads that still run (what they
// write after this is not copied).
constexpr int CP3_ENDE_GRENZE_MS = 5000;
bool Cp3Beenden(int grenzeMs = CP3_ENDE_GRENZE_MS);
// Writes the area to the disk, waits for it, unmaps it and removes the live
// copy (tests that start the controller again in one process or change the
// data folder).
void Cp3Freigeben();
