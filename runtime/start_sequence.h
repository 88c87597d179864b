// The start sequence (operating state 0).
#pragma once
#include <atomic>
#include <cstdint>

#include "core/operating_state.h"

// State 0: the work of the current start step, one pass of the operating-mode
// thread.
void StartsequenzDurchlauf();
