// The wake-ups of named threads of this process, from /proc: how a test sees
// that a thread sleeps until work comes instead of looking every millisecond.
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

namespace test_hilfe {

// Context switches (voluntary and forced) so far of every thread of this
// process whose name is one of `namen`.
inline long ThreadWeckungen(std::initializer_list<const char*> namen) {
    long summe = 0;
    std::error_code f;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", f)) {
        std::string name;
        std::getline(std::ifstream(e.path() / "comm"), name);
        bool gesucht = false;
        for (const char* n : namen) gesucht = gesucht || name == n;
        if (!gesucht) continue;
        std::ifstream status(e.path() / "status");
        std::string zeile;
        while (std::getline(status, zeile)) {
            if (zeile.find("ctxt_switches:") != std::string::npos) summe += std::stol(zeile.substr(zeile.find(':') + 1));
        }
    }
    return summe;
}

// The wake-ups of those threads over `ms` milliseconds of real time.
inline long WeckungenIn(std::initializer_list<const char*> namen, int ms) {
    const long vorher = ThreadWeckungen(namen);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return ThreadWeckungen(namen) - vorher;
}

}  // namespace test_hilfe
