// CAN I/O devices, RFID units and the object server.
#pragma once
#include <atomic>
#include <cstdint>

struct tRFIDGeraet {
    std::atomic<uint32_t> lType;  // 12 = DTM425
};
extern tRFIDGeraet RFIDGeraetData[16];

void CanServerInitialisieren();
void InitRFIDGeraetData();
