// The process image: 8192 input and 8192 output bits, the change flags of the
// output groups, the analogue values of the I/O modules, the bit accessors of
// inputs, outputs and markers, and the output flush to the CAN nodes.
//
// Bit numbering: bit number n (1..8192) is bit (n - 1) % 16 of word
// (n - 1) / 16, bit 0 the least significant; a 0-based index i = n - 1.
//
// Layout by device:
//   words 16k .. 16k + 15      I/O node CAN-ID 17 + k (record 16 + k), RPDO/TPDO 1..4,
//                              change flags 4k .. 4k + 3
//   words 256 + 4a .. + 3      drive of axis a + 1, change flag 64 + a
//   words 320 .. 335           safety relay (CAN-ID 53), change flags 80 .. 83
//   words 336 .. 511           no device; their change flags are never cleared
//
// Every number and index given to an accessor comes from programs, servers,
// files or the bus, so each is range-checked: a read outside the image yields
// 0 ('0' for the character forms), a write outside writes nothing.
//
// Concurrency: the words are atomics and each bit write is one atomic
// read-modify-write, so writers in different threads never lose each other's
// bits. The markers lie in the battery-backed area and are reached through
// std::atomic_ref.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int ANZAHL_EA_WORTE = 512;
constexpr uint32_t ANZAHL_EA_BITS = ANZAHL_EA_WORTE * 16u;  // 8192
constexpr int ANZAHL_AUSGANGS_GRUPPEN = ANZAHL_EA_WORTE / 4;  // 128 groups of four words

extern std::atomic<uint16_t> Eingaenge[ANZAHL_EA_WORTE];
extern std::atomic<uint16_t> Ausgaenge[ANZAHL_EA_WORTE];
// Entry g is non-zero when output words 4g..4g+3 were written since they were
// last sent. Every output write sets it, whether the bit changed or not.
extern std::atomic<uint16_t> AusgangGeaendert[ANZAHL_AUSGANGS_GRUPPEN];

// Change-flag groups of the devices.
constexpr int AUSGANGS_GRUPPE_ACHSE = 64;           // + axis index 0..15
constexpr int AUSGANGS_GRUPPE_SICHERHEITSRELAIS = 80;  // .. 83

// The safety relay's process image: words 320..335 of the inputs and of the
// outputs, 32 bytes each way, moved by its TPDO1..4 and RPDO1..4 in slices of
// eight bytes; frame byte i is byte i of its slice, so frame bytes 0 and 1
// form the slice's first word (byte 0 the low byte).
constexpr int PNOZ_ABBILD_WORT = 320;
inline constexpr std::atomic<uint16_t>* PnozEingangsabbild = &Eingaenge[PNOZ_ABBILD_WORT];
inline constexpr std::atomic<uint16_t>* PnozAusgangsabbild = &Ausgaenge[PNOZ_ABBILD_WORT];

// Analogue values: four words per I/O module, module k = node record 16 + k
// (node id 17 + k) owns words 4k .. 4k + 3; only node ids 17..32 have them.
constexpr int ANZAHL_ANALOG_MODULE = 16;
constexpr int ANZAHL_ANALOG_WORTE = 4 * ANZAHL_ANALOG_MODULE;
// Written by the analogue-input PDO receiver.
extern std::atomic<int16_t> AnalogEingaenge[ANZAHL_ANALOG_WORTE];
// Written by the analogue output statements and servers in this order: the
// word, the module's AnalogAusgangGeaendert, then bAnalogAusgangSenden. The
// flush sends the flagged modules.
extern std::atomic<uint16_t> AnalogAusgaenge[ANZAHL_ANALOG_WORTE];
extern std::atomic<uint8_t> AnalogAusgangGeaendert[ANZAHL_ANALOG_MODULE];
extern std::atomic<uint8_t> bAnalogAusgangSenden;

// ---- inputs ----------------------------------------------------------------------------
// All 512 input words := 0.
void EingaengeLoeschen();
// Input index i (0..8191): 0 or 1.
uint8_t EingangLesen(uint32_t i);
// Input bit n (1..8192) as the character '1' or '0'.
char EingangLesenAscii(uint32_t n);
// The input word holding bit n (1..8192).
uint16_t EingangsWortLesen(uint32_t n);
// Input index i (0..8191) := 1 if wert != 0, else 0.
void EingangSetzen(uint32_t i, uint8_t wert);

// ---- markers (battery-backed area; nothing is there before the carve) ------------------
// Marker index i (0..8191): 0 or 1.
uint8_t MerkerLesen(uint32_t i);
// Marker n (1..8192) as '1' or '0'.
char MerkerLesenAscii(uint32_t n);
// The marker word holding marker n (1..8192).
uint16_t MerkerWortLesen(uint32_t n);
// The marker word holding marker n (1..8192) := wort.
void MerkerWortSchreiben(uint32_t n, uint16_t wort);
// Marker index i (0..8191) := 1 if wert != 0, else 0; returns the new word
// (0 when nothing was written).
uint16_t MerkerSetzen(uint32_t i, uint8_t wert);
// Marker n (1..8192) := 0 for the character '0', else 1; returns the new
// marker word (0 when nothing was written).
uint16_t MerkerSetzenAscii(uint32_t n, char zeichen);

// ---- outputs -----------------------------------------------------------------------------
// Output index i (0..8191): 0 or 1.
uint8_t AusgangLesen(uint32_t i);
// Output bit n (1..8192) as '1' or '0'.
char AusgangLesenAscii(uint32_t n);
// The output word holding bit n (1..8192).
uint16_t AusgangsWortLesen(uint32_t n);
// Output index i (0..8191) := 1 if wert != 0, else 0; the change flag of its
// word := 1.
void AusgangSetzen(uint32_t i, uint8_t wert);
// Output bit n (1..8192) := 0 for the character '0', else 1; the change flag
// of its word := 1.
void AusgangSetzenAscii(uint32_t n, char zeichen);
// The output word holding bit n (1..8192) := wort; its change flag := 1.
void AusgangsWortSchreiben(uint32_t n, uint16_t wort);

// ---- any word ------------------------------------------------------------------------------
// Bit `bit` (0..15) of the 16-bit word at `wort` (an input, output or marker
// word): 0 or 1; 0 for a null pointer or a bit outside 0..15.
uint8_t BitImWortTesten(const uint16_t* wort, int bit);
