// The clean end of the program (SIGINT, SIGTERM, the PC tool's end request),
// step by step, in this order:
//   1. the servers take no further request, so nothing from outside is
//      answered as done that the final saves do not hold;
//   2. every axis that moves is stopped and every drive switched off, so no
//      power stage stays enabled under a master that is gone;
//   3. the final configuration save and the last copy of the battery-backed
//      area.
// Each step is bounded; the threads keep running (the cycle runs the axes'
// stop and switch-off). A kill or a power loss runs none of this.
#pragma once
#include <cstdint>

constexpr int32_t ENDE_SERVER_GRENZE_MS = 1000;  // for a request being served
constexpr int32_t ENDE_STOP_GRENZE_MS = 2000;    // for the axes to stand
constexpr int32_t ENDE_AUS_GRENZE_MS = 1000;     // for the drives to be off

// Step 1: the Modbus servers (console and data) and the PC protocol server:
// every gate is closed first, then the requests under way in all of them are
// waited for within the one bound `grenzeMs`, then every listener and
// connection is shut down.
void ProgrammEndeServerSchliessen(int32_t grenzeMs = ENDE_SERVER_GRENZE_MS);
// Step 2: a stop on every axis, at most `stopGrenzeMs` for them to stand;
// then, whether they stand or not, the switch-off of every axis that is not
// off (one still stopping takes it once it stands), and at most `ausGrenzeMs`
// for them to be off. No FreigabeMode
// 3 axis switches itself on again afterwards. The waits count the control
// cycle's time (Sleep: in simulated time they run the cycle). True when every
// axis stood and every drive was off within the bounds.
bool ProgrammEndeAchsenAbschalten(int32_t stopGrenzeMs = ENDE_STOP_GRENZE_MS,
                                  int32_t ausGrenzeMs = ENDE_AUS_GRENZE_MS);
// Step 3: the final configuration save and battery copy, each bounded 5 s;
// what they leave is said on stderr without waiting for it.
void ProgrammEndeSichern();
// Steps 1 to 3.
void ProgrammEndeSchritte();
