// The program directory and program memory.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> lAnzahlProgramme;
