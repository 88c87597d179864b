// The text lines of the console's history pages (units 170 and 171).
#pragma once
#include <cstdint>

// The line of error entry n (1 = newest; 0 and 50 the slot the next entry
// takes; beyond 50 an empty slot) into `ziel` (w + 1 bytes): its time, error
// number and text, or "----" for an empty slot, then seven blanks, filled with
// blanks or cut to w characters and NUL-terminated. Returns the line's length
// before it was filled or cut.
int32_t FehlerHistorieZeile(char* ziel, int32_t n, int32_t w);
// The same for message entry n: its time and message text.
int32_t MeldungsHistorieZeile(char* ziel, int32_t n, int32_t w);
