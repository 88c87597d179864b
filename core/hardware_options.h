// The hardware-options file "TORVEX_HardwareOptions.ini".
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> CanBaudrateEinstellung;
extern std::atomic<uint32_t> lDebugInfoAuswahl;
extern std::atomic<int32_t> lDebugInfoIndex;

// Resets the three settings above to their defaults: baud setting 2, selection 0, index -1.
void LeseHardwareOptionen();
