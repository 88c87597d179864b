// The PC protocol server; later work fills it in.
#include "platform/platform.h"
#include "service/pc_server.h"

uint32_t ThreadPcSchnittstelle(void*) {
    for (;;) Sleep(1000);
}
void PcProtokollInitialisieren() {}
void PcEmpfangsBereichSetzen(uint8_t*, uint8_t*) {}
