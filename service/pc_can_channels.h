// The PC tool's services of the user CAN channels (class 9 subcommands 56 to
// 69): the displays of a channel's traffic, NMT, SDO read and write, RPDO
// send, and the device-profile report that the operating-mode thread runs.
#pragma once
#include <cstdint>

// Class 9 subcommands 56..69 (the request is in PcAuftrag); each answers itself
// or, for 69, hands the request to the operating-mode thread.
void PcCanKanalDienst(uint32_t sub);

// The services and displays below take the request from PcAuftrag; its index
// is the CAN-ID, and one outside 49..52 is answered with code 33.

// Displays of the channel's traffic in hex (subcommands 56 to 61): the last
// SDO request and answer with the abort explanation, RPDO n sent and TPDO n
// received, the last emergency frame. 0 after the reply, 1 after code 33.
int32_t CanKanalSdoAnzeigen();
int32_t CanKanalPdo1Anzeigen();
int32_t CanKanalPdo2Anzeigen();
int32_t CanKanalPdo3Anzeigen();
int32_t CanKanalPdo4Anzeigen();
int32_t CanKanalEmergencyAnzeigen();

// Requests on the channel's node (subcommands 62 to 68): an NMT command with
// the given command specifier, an SDO read or write, an RPDO send. Each
// answers with the status reply when the frame was queued (0) and refuses
// with code 33 or, when transmit object 7 is busy or the request is unusable,
// code 21 (1).
int32_t CanKanalNmtService(uint8_t kommando);
int32_t CanKanalSdoLesenService();
int32_t CanKanalSdoSchreibenService();
int32_t CanKanalPdoSendenService();

// Reads object 0x1000 of the channel node the PC tool asked for (the CAN-ID in
// wGeraeteProfilCanId) and sends the report. Run by the operating-mode thread.
void CanKanalGeraeteProfilAnzeigen();
