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

// ---- device module steps (node cycle, I/O pass) -------------------------------------
// One step of the node's machine per call, never waiting; argument the node
// record (16..48).
struct tMCSD;
void CANIO_Zustandsmaschine(tMCSD& knoten);  // I/O module types 1..6, 9, 11, 13
void KsVarioKnoten(tMCSD& knoten);           // type 7
void PnozMultiKnoten(tMCSD& knoten);         // type 10, the safety relay
void DtmZustandsmaschine(tMCSD& knoten);     // type 12, RFID units

// ---- object server --------------------------------------------------------------------
// One context per remote console, context k for CAN-ID 63 - k.
struct tCanServerKontext {
    std::atomic<int32_t> lServerStatus;  // 0 idle, 1 request to work on, 2 answer to send
};
constexpr int ANZAHL_CAN_SERVER_KONTEXTE = 4;
extern tCanServerKontext CanServerData[ANZAHL_CAN_SERVER_KONTEXTE];
// One step of a context whose state is not 0; called by the node cycle after
// node record 48. Always 0.
int CanServerBearbeiten(tCanServerKontext& kontext);
