// The ports of the benchmarks. TVX_PORT_BASE moves the fixed ports 502, 11000
// and 11001; a benchmark takes a base from its process id, so that benchmarks
// run side by side (and tests) rarely meet, and every moved port, with room
// for two more bases above it, stays inside the valid range. A benchmark
// whose server cannot start says so and ends with a non-zero exit code
// instead of printing figures of nothing.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// The highest fixed port the controller moves.
constexpr int HOECHSTER_FESTER_PORT = 11001;
// Bases are multiples of 3 from 20000: a benchmark may use base + 1 and
// base + 2 for a second controller or a reference server.
constexpr int PORT_BASIS_ANFANG = 20000;
constexpr int PORT_BASIS_ANZAHL = (65535 - HOECHSTER_FESTER_PORT - 2 - PORT_BASIS_ANFANG) / 3;

// The base for `kennung` (the process id by default).
inline int PortBasis(long kennung) {
    return PORT_BASIS_ANFANG + static_cast<int>(kennung % PORT_BASIS_ANZAHL) * 3;
}

// Chooses the base from the process id and sets TVX_PORT_BASE; returns it.
inline int PortBasisSetzen() {
    const int basis = PortBasis(static_cast<long>(getpid()));
    setenv("TVX_PORT_BASE", std::to_string(basis).c_str(), 1);
    return basis;
}

// A server the benchmark needs did not start: says so and ends the program.
[[noreturn]] inline void ServerFehlt(const char* benchmark, const char* server, int port) {
    std::fprintf(stderr, "%s: the %s on port %d did not start; no figures\n", benchmark, server, port);
    std::fflush(nullptr);
    std::_Exit(2);
}

}  // namespace bench
