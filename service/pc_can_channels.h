// The PC tool's services of the user CAN channels (class 9 subcommands 56 to
// 69): the displays of a channel's traffic, NMT, SDO read and write, RPDO
// send, and the device-profile report that the operating-mode thread runs.
#pragma once
#include <cstdint>

// Class 9 subcommands 56..69 (the request is in PcAuftrag); each answers itself
// or, for 69, hands the request to the operating-mode thread.
void PcCanKanalDienst(uint32_t sub);

// Reads object 0x1000 of the channel node the PC tool asked for (the CAN-ID in
// wGeraeteProfilCanId) and sends the report. Run by the operating-mode thread.
void CanKanalGeraeteProfilAnzeigen();
