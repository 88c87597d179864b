/*
 * Starts a companion program with posix_spawn and reads its end by polling waitpid without
 * blocking. ProzessStarten fills the tProzessInfo with the child's pid. ProzessEndeCode caches the
 * exit code once it is collected.
 */
#include "platform/companion.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

extern char** environ;

bool ProzessStarten(const std::string& programm, const char* kommandozeile, tProzessInfo& info) {
    info = tProzessInfo{};
    std::vector<std::string> teile;
    teile.push_back(programm);
    std::string wort;
    // Splits at single blanks only, so runs of blanks give no empty argument: "a  b" becomes
    // {programm, "a", "b"}, with the program path as argv[0].
    for (const char* p = kommandozeile; p != nullptr && *p != 0; ++p) {
        if (*p == ' ') {
            if (!wort.empty()) teile.push_back(wort);
            wort.clear();
        } else {
            wort += *p;
        }
    }
    if (!wort.empty()) teile.push_back(wort);
    std::vector<char*> argv;
    // The pointers stay valid because teile is not changed after this point.
    for (std::string& t : teile) argv.push_back(t.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t aktionen;
    if (posix_spawn_file_actions_init(&aktionen) != 0) return false;
    // In the child, every descriptor from 3 upward is closed, leaving only the standard three.
    posix_spawn_file_actions_addclosefrom_np(&aktionen, 3);
    pid_t pid = 0;
    const int fehler = posix_spawn(&pid, programm.c_str(), &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (fehler != 0) return false;
    info.lProzessId = static_cast<int32_t>(pid);
    return true;
}

uint32_t ProzessEndeCode(tProzessInfo& info) {
    // The cached result is needed because waitpid reaps the child only once; a later call would
    // fail.
    if (info.bBeendet) return info.lEndeCode;
    if (info.lProzessId <= 0) return 0;
    int status = 0;
    const pid_t r = waitpid(static_cast<pid_t>(info.lProzessId), &status, WNOHANG);
    if (r == 0) return PROZESS_LAEUFT_NOCH;
    info.bBeendet = true;
    if (r < 0) {
        info.lEndeCode = 0;  // already collected elsewhere: it has ended
    } else if (WIFEXITED(status)) {
        info.lEndeCode = static_cast<uint32_t>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        // For example, a SIGKILL (9) gives 137.
        info.lEndeCode = 128u + static_cast<uint32_t>(WTERMSIG(status));
    }
    // An exit code of 259 cannot come from a process (0..255), so it never
    // looks like "still running".
    return info.lEndeCode;
}

void ProzessSchliessen(tProzessInfo& info) { info = tProzessInfo{}; }
