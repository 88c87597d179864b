// The communication channels; later work fills them in.
#include "channels/channels.h"
#include "platform/platform.h"

uint32_t ThreadClientModbusTcpVerwaltung(void*) {
    for (;;) Sleep(1000);
}
uint32_t ThreadTcplVerwaltung(void*) {
    for (;;) Sleep(1000);
}
void SerielleEmpfangAlleLoeschen() {}
// No serial port is opened or checked until the serial channels are built.
void SerielleSchnittstellenPruefen() {}
int SerielleSchnittstellenOeffnen(uint8_t) { return 0; }
// The serial report channel sends nothing until it is built.
void MeldekanalStatusSenden() {}
