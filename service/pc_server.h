// The PC service protocol server on TCP port 11000.
#pragma once
#include <cstdint>

uint32_t ThreadPcSchnittstelle(void* argument);
// Start state of the request mailbox, the receive state and the protocol's flags.
void PcProtokollInitialisieren();
