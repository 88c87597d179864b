// Communication channels of the sequence programs: serial ports, TCP links and
// the Modbus TCP client.
#pragma once
#include <cstdint>

uint32_t ThreadClientModbusTcpVerwaltung(void* argument);
uint32_t ThreadTcplVerwaltung(void* argument);
void SerielleEmpfangAlleLoeschen();
// Start-up check of the configured serial ports against the ports present.
void SerielleSchnittstellenPruefen();
// Opens the serial ports again; a non-zero argument rebuilds their table
// first. Returns the number of ports opened.
int SerielleSchnittstellenOeffnen(uint8_t bTabelleNeu);
// One status report frame on the serial report channel.
void MeldekanalStatusSenden();
