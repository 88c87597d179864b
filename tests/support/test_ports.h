// Port bases of the tests that start servers.
#pragma once

#include <unistd.h>

#include <cstdint>

namespace test_ports {

// A controller listens on its base + 502, + 11000 and + 11001. Every base
// lies below Linux's ephemeral range (32768 and up), from which the kernel
// takes the local port of every client socket: a server port in that range
// can be held by another test's client before the server binds it. The
// lowest base keeps base + 502 above the privileged ports, the highest keeps
// base + 11001 below 32768.
constexpr int32_t BASIS_ANFANG = 600;
constexpr int32_t PLAETZE = 3500;

// What listens on the base: servers in the test process itself, or a
// controller executable the test starts.
enum class Art : int32_t { ImProzess = 0, Ausfuehrbar = 1 };

// Bases are 3 apart (the base + 502 of one never meets the base + 11000 or
// + 11001 of another), and the two kinds of one key take neighbouring
// places: processes that ctest starts side by side, with neighbouring ids,
// never share a port, and neither do a test's own servers and the
// executable it starts.
inline int32_t Basis(long schluessel, Art art) {
    const long platz = ((schluessel % PLAETZE) + PLAETZE) % PLAETZE;
    return BASIS_ANFANG + 3 * static_cast<int32_t>(2 * platz + static_cast<int32_t>(art));
}

inline int32_t ProzessBasis(Art art) { return Basis(static_cast<long>(getpid()), art); }

static_assert(BASIS_ANFANG + 502 > 1023, "no privileged port");
static_assert(BASIS_ANFANG + 3 * (2 * PLAETZE - 1) + 11001 < 32768, "below the ephemeral range");

}  // namespace test_ports
