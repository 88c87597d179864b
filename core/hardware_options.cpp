// The hardware-options file; its reader comes with later work, until then the
// defaults hold.
#include "core/hardware_options.h"

std::atomic<uint32_t> CanBaudrateEinstellung{2};
std::atomic<uint32_t> lDebugInfoAuswahl{0};
std::atomic<int32_t> lDebugInfoIndex{-1};
void LeseHardwareOptionen() {
    CanBaudrateEinstellung = 2;
    lDebugInfoAuswahl = 0;
    lDebugInfoIndex = -1;
}
