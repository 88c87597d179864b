// CAN I/O devices and the object server; later work fills them in.
#include "devices/devices.h"
#include "devices/parsers.h"

void CanServerInitialisieren() {}

// Receive parsers; until the device modules fill them in a received frame is
// taken and nothing is stored.
void DtmEmergencyEmpfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void DtmStatusEmpfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void DtmDatenEmpfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void DtmDaten2Empfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void DtmUidEmpfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void CanServerAnfrageEmpfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void CanServerEmergencyEmpfangen(const tCanEmpfangsTelegramm*) {}

// Device module steps; until a module exists its node gets no answer.
void DtmZustandsmaschine(tMCSD&) {}

// Object server; until it exists a busy context stays as it is.
int CanServerBearbeiten(tCanServerKontext&) { return 0; }
