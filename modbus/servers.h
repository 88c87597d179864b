// The Modbus TCP servers: the console server (port 502) and the data server
// (port 11001).
#pragma once
#include <cstdint>

uint32_t ThreadVaduvModbusServer(void* argument);
uint32_t ThreadServerDataTCPModbusKommunikation(void* argument);
