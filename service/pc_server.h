// The PC service protocol server on TCP port 11000.
#pragma once
#include <cstdint>

uint32_t ThreadPcSchnittstelle(void* argument);
// Start state of the request mailbox, the receive state and the protocol's flags.
void PcProtokollInitialisieren();
// Points the protocol's receive descriptor at [anfang, ende) in free program
// memory for a program download, and clears the protocol's flag behind it.
void PcEmpfangsBereichSetzen(uint8_t* anfang, uint8_t* ende);
