// The PC tool's services of the user CAN channels.
#include "service/pc_can_channels.h"

#include "service/pc_protocol.h"

void PcCanKanalDienst(uint32_t) { PcAntwortFehler(0, PC_CODE_UNBEKANNT); }
void CanKanalGeraeteProfilAnzeigen() {}
