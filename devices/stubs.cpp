// CAN I/O devices and the object server; later work fills them in.
#include "devices/devices.h"
#include "devices/parsers.h"

void CanServerInitialisieren() {}

// Receive parsers; until the device modules fill them in a received frame is
// taken and nothing is stored.
void CanServerAnfrageEmpfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void CanServerEmergencyEmpfangen(const tCanEmpfangsTelegramm*) {}

// Object server; until it exists a busy context stays as it is.
int CanServerBearbeiten(tCanServerKontext&) { return 0; }
