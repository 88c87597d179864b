// The Modbus TCP servers; later work fills them in.
#include "modbus/servers.h"
#include "platform/platform.h"

tVaduvProgrammListe VaduvProgrammListe;

uint32_t ThreadVaduvModbusServer(void*) {
    for (;;) Sleep(1000);
}
uint32_t ThreadServerDataTCPModbusKommunikation(void*) {
    for (;;) Sleep(1000);
}
