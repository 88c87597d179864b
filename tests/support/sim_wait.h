// Runs the simulated clock a millisecond at a time until a condition holds.
#pragma once
#include <functional>

#include "platform/platform.h"

// True as soon as `bedingung` holds, checked before each simulated
// millisecond and once more after the last of at most `maxMs`.
inline bool SimuliertBis(const std::function<bool()>& bedingung, int maxMs) {
    for (int i = 0; i < maxMs; ++i) {
        if (bedingung()) return true;
        Sleep(1);
    }
    return bedingung();
}
