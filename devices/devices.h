// CAN I/O devices, RFID units and the object server.
#pragma once
#include <atomic>
#include <cstdint>

struct tRFIDGeraet {
    std::atomic<uint32_t> lType;  // 12 = DTM425
};
extern tRFIDGeraet RFIDGeraetData[16];

// The object server's key bytes (server object 0x2011) and its request flags;
// cleared by the runtime initialisation, no other start value.
extern uint8_t acCanServerTasten[20];
extern std::atomic<uint8_t> bCanServerTastenNeu;
extern std::atomic<uint8_t> bCanServerAnforderung5;
// The program-list flag shared by the object server and the ZNX program list:
// 1 when the list has been built.
extern std::atomic<uint8_t> bZNXListeGueltig;

void CanServerInitialisieren();
void InitRFIDGeraetData();
