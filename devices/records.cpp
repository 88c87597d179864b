// The records of the RFID units and of the CAN object server for a remote
// console: the units' types and states, the console's key bytes and requests,
// and the state of the program list it pages through.
#include "devices/devices.h"

tRFIDGeraet RFIDGeraetData[16];
uint8_t acCanServerTasten[20];
std::atomic<uint8_t> bCanServerTastenNeu{0};
std::atomic<uint8_t> bCanServerAnforderung5{0};
std::atomic<uint8_t> bZNXListeGueltig{0};
tZNXListenZustand ZNXListenZustand;
