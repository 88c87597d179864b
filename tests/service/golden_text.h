// Formatting for the golden texts of the PC dump tests.
#pragma once
#include <cstdio>
#include <string>

namespace goldtext {

// printf-style formatting into a string (at most 511 characters).
inline std::string F(const char* format, auto... werte) {
    char puffer[512];
    std::snprintf(puffer, sizeof puffer, format, werte...);
    return puffer;
}

}  // namespace goldtext
