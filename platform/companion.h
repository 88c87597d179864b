// Companion programs: a separate process started from a program file, and
// its exit code read while polling (259 while it still runs).
#pragma once
#include <cstdint>
#include <string>

// The exit code of a process that has not ended yet.
constexpr uint32_t PROZESS_LAEUFT_NOCH = 259;

struct tProzessInfo {
    int32_t lProzessId = 0;   // 0: no process
    bool bBeendet = false;    // its end has been collected
    uint32_t lEndeCode = 0;   // the exit code once it ended
};

// Starts the program file `programm` (a Linux path) as a process of its own;
// the command line is split at blanks into its arguments. The process
// inherits no file descriptor but the standard ones and gets the
// controller's environment. False (and `info` empty) when it cannot be
// started: a missing or not executable file, no memory.
bool ProzessStarten(const std::string& programm, const char* kommandozeile, tProzessInfo& info);
// PROZESS_LAEUFT_NOCH while the process runs, else its exit code (128 plus the
// signal number when a signal ended it). Never waits.
uint32_t ProzessEndeCode(tProzessInfo& info);
// Forgets the process (it keeps running when it has not ended).
void ProzessSchliessen(tProzessInfo& info);
