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
// The remote console's view of the sorted ZNX program list (ProgrammIndexListe).
struct tZNXListenZustand {
    std::atomic<uint32_t> lAnzahl;          // entries of the list
    std::atomic<uint32_t> lErsteZeile;      // first shown line
    std::atomic<uint32_t> lAnzahlMarkiert;  // count of marked lines
    uint8_t abMarkiert[10];                 // line marks
    char acSuchText[44];                    // typed search text, up to 18 characters
};
extern tZNXListenZustand ZNXListenZustand;

void CanServerInitialisieren();
void InitRFIDGeraetData();
