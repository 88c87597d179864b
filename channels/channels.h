// Communication channels of the sequence programs: serial ports, TCP links and
// the Modbus TCP client.
#pragma once
#include <cstdint>

uint32_t ThreadClientModbusTcpVerwaltung(void* argument);
uint32_t ThreadTcplVerwaltung(void* argument);
void SerielleEmpfangAlleLoeschen();
