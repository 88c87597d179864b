// The program's entry and the main window (a terminal status display here):
// the start-up in its fixed order, the state line, the status lines and their
// colours.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/main_window.h"

// Exit codes of the program: 0 after the exit request, SIGINT or SIGTERM;
// a refused start ends with the code of its cause.
enum : int {
    ENDE_NORMAL = 0,
    ENDE_BATTERIE_RAM = 1,        // the battery-backed area cannot be opened or carved
    ENDE_CAN = 2,                 // the CAN interface named for the run cannot be opened
    ENDE_DATENORDNER_BELEGT = 3,  // another controller runs on the same data folder
    ENDE_DATENORDNER_FEHLER = 4,  // the data folder or its lock file cannot be created
};

// Takes the data folder for this process before anything is written: locks it
// (a second controller on the same folder is refused with a message naming
// the folder) and removes the temporary files of interrupted atomic writes.
// Returns 0, or ENDE_DATENORDNER_BELEGT / ENDE_DATENORDNER_FEHLER after the
// message. Runs once; later calls return the first result.
int DatenordnerUebernehmen();

// The start-up of the main window's creation. Returns 0 when it ran, -1 when
// the start was refused (the carve of the battery-backed area failed and
// nothing else ran, or the CAN interface could not be opened).
int HauptfensterErzeugen();
// The exit code of the cause of the last refused start-up (ENDE_...), 0 when
// the last one ran.
int StartAbbruchGrund();
// Steps 1 to 10 of the start-up (everything but the threads), with the same
// result; tests run the start-up through it without threads.
int HauptfensterStartschritte();
// Step 11: the nine long-running threads, each created suspended, given its
// priority and resumed, in their fixed order.
void ThreadsErzeugen();
// Takes the data folder, runs the start-up, then waits for the end of the
// program. Returns the quit code, or the code of the cause of a refused start.
int WinMain();
