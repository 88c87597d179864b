// The operating state and the operating-mode thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/operating_state.h"

uint32_t ThreadBetriebsart(void* argument);
// One pass of the thread's loop without its Sleep(10).
void BetriebsartDurchlauf();


// The start of the automatic from basic mode, the automatic-start input and the
// end of the start sequence: clears the start request, the stop and sequence
// acknowledge requests and the servers' start, stop and quit bytes of the
// machine control block, enters state 10 and asks the system console for the
// automatic page (general parameter 32) when one is set. The start sequence also
// clears the two companion-program requests.
void StarteAutomatik(bool begleitAnforderungenLoeschen);

// ---- work of the modes that run inside a pass of the thread -----------------------
// The thread has already performed the on-entry action (BetriebsartVorher equals
// Betriebsart) when it calls them.

// State 10: one pass of the start of the automatic.
void AutomatikStartBearbeiten();
// States 11 to 13 and 15 to 19: file and console work while the automatic runs,
// and its end once the sequence control has cleared AutomatikAktiv.
void AutomatikBearbeiten();

// Companion programs: the tool and the editor.
enum : int { BEGLEITPROGRAMM_TOOL = 0, BEGLEITPROGRAMM_EDITOR = 1 };
// Launches the program that the request (sToolStartAnforderung or
// sEditorStartAnforderung) asks for; consumes the request and enters state 4
// when the program runs.
void StarteBegleitprogramm(int programm);
// State 4: polls the running program; back to state 2 when it has ended.
void BegleitprogrammBearbeiten();

// State 3: the panel's manual mode; returns when the panel ends it.
void ManuelleBedienungFahreAchsen();
// State 20: the PC tool's manual mode; returns when the tool ends it or falls
// silent, with Betriebsart set to 1.
void WINTVXManuell();
