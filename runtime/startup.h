// The program's entry and the main window (a terminal status display here):
// the start-up in its fixed order, the state line, the status lines and their
// colours.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/main_window.h"

// The start-up of the main window's creation. Returns 0 when it ran, -1 when
// the carve of the battery-backed area failed (nothing else ran).
int HauptfensterErzeugen();
// Steps 1 to 10 of the start-up (everything but the threads), with the same
// result; tests run the start-up through it without threads.
int HauptfensterStartschritte();
// Step 11: the nine long-running threads, each created suspended, given its
// priority and resumed, in their fixed order.
void ThreadsErzeugen();
// Runs the start-up, then waits for the end of the program. Returns the quit
// code, or 0 when the start-up failed.
int WinMain();
