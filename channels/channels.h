// Communication channels of the sequence programs: serial ports, TCP links and
// the Modbus TCP client.
#pragma once
#include <cstdint>

uint32_t ThreadClientModbusTcpVerwaltung(void* argument);
uint32_t ThreadTcplVerwaltung(void* argument);
void SerielleEmpfangAlleLoeschen();
// Clears the end rules and flags of the ports, keeping their buffers.
void SerielleStatusAlleLoeschen();
// Start-up check of the configured serial ports against the ports present.
void SerielleSchnittstellenPruefen();
// Opens and configures the serial ports and starts their reader threads; a
// non-zero argument (re-initialisation) forgets the expected port kinds first.
// Returns 0 when every port opened, else 1.
int SerielleSchnittstellenOeffnen(uint8_t bTabelleNeu);
// One status report frame on the serial report channel.
void MeldekanalStatusSenden();
