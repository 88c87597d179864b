// CAN I/O devices and the object server; later work fills them in.
#include "devices/devices.h"

tRFIDGeraet RFIDGeraetData[16];

void CanServerInitialisieren() {}
void InitRFIDGeraetData() {
    for (auto& r : RFIDGeraetData) r.lType = 0;
}
