// CAN I/O devices and the object server; later work fills them in.
#include "devices/devices.h"

tRFIDGeraet RFIDGeraetData[16];
uint8_t acCanServerTasten[20];
std::atomic<uint8_t> bCanServerTastenNeu{0};
std::atomic<uint8_t> bCanServerAnforderung5{0};
std::atomic<uint8_t> bZNXListeGueltig{0};

void CanServerInitialisieren() {}
void InitRFIDGeraetData() {
    for (auto& r : RFIDGeraetData) r.lType = 0;
}
