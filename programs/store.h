// The program directory and program memory.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> lAnzahlProgramme;

// Type index of a message-text table (type "ZXM").
constexpr int32_t PROGRAMMTYP_ZXM = 6;

// The code area of the first stored program of that name, or null when no
// program has the name (the out arguments then stay untouched). `typIndex`
// gets the row's type index, `zeile` its row in the directory.
const uint8_t* SucheProgrammCode(const char* name, int32_t* typIndex, int32_t* zeile);
// Size in bytes of the code area of a directory row (from its first code word
// to its code end); 0 for a row without code or outside the directory.
uint32_t ProgrammCodeGroesse(int32_t zeile);
