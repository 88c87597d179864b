// COB-ID routing table: one entry per 11-bit COB-ID saying which parser takes
// a received frame (its kind) and which record the parser works on (node
// record, user channel, object-server context or counter channel). Each node
// family has a setter that writes the routes of its frames; the receive path
// never searches.
//
// Entries are written by the start-up, the operating-mode thread and the
// control cycle and read by the interrupt thread and the control cycle: each
// entry is one atomic 32-bit word, so a reader always sees a kind together
// with its own index.
#pragma once
#include <atomic>
#include <cstdint>

struct tCobIdArt {
    uint8_t cArt;     // routing kind, 0 = no route
    uint8_t cFrei;
    uint16_t wIndex;  // record the parser works on
};
static_assert(sizeof(tCobIdArt) == 4);
static_assert(std::atomic<tCobIdArt>::is_always_lock_free);

constexpr uint32_t ANZAHL_COB_IDS = 2048;
extern std::atomic<tCobIdArt> CobIdArtTabelle[ANZAHL_COB_IDS];

// Routing kinds.
enum CanRoutingArt : uint8_t {
    CAN_ART_KEINE = 0,
    CAN_ART_SYNC = 1,
    CAN_ART_SDO_ANTWORT = 2,
    CAN_ART_IO_EMCY = 3,
    CAN_ART_IO_HEARTBEAT = 4,
    CAN_ART_IO_TPDO1 = 5,
    CAN_ART_IO_TPDO2 = 6,
    CAN_ART_IO_TPDO3 = 7,
    CAN_ART_IO_TPDO4 = 8,
    CAN_ART_IO_ANALOG = 9,
    CAN_ART_KANAL_EMCY = 15,
    CAN_ART_KANAL_NODEGUARD = 16,
    CAN_ART_KANAL_SDO = 17,
    CAN_ART_KANAL_TPDO1 = 18,
    CAN_ART_KANAL_TPDO2 = 19,
    CAN_ART_KANAL_TPDO3 = 20,
    CAN_ART_KANAL_TPDO4 = 21,
    CAN_ART_SERVER_EMCY = 22,
    CAN_ART_SERVER_HEARTBEAT = 23,
    CAN_ART_SERVER_ANFRAGE = 24,
    CAN_ART_TYP11_TPDO1 = 25,
    CAN_ART_TYP11_TPDO2 = 26,
    CAN_ART_TYP11_EMCY = 27,
    CAN_ART_TYP12_TPDO1 = 28,
    CAN_ART_TYP12_TPDO2 = 29,
    CAN_ART_TYP12_EMCY = 30,
    CAN_ART_TYP16_TPDO1 = 34,
    CAN_ART_TYP16_TPDO2 = 35,
    CAN_ART_TYP16_EMCY = 36,
    CAN_ART_ZAEHLER1 = 37,
    CAN_ART_ZAEHLER2 = 38,
    CAN_ART_IO_ZUSATZ_PDO2 = 39,
    CAN_ART_IO_ZUSATZ_PDO3 = 40,
    CAN_ART_KINOTAR_TPDO1 = 43,
    CAN_ART_KINOTAR_TPDO2 = 44,
    CAN_ART_KINOTAR_TPDO3 = 45,
    CAN_ART_KINOTAR_EMCY = 46,
    CAN_ART_KINOTAR_HEARTBEAT = 47,
    CAN_ART_TYP22_TPDO1 = 48,
    CAN_ART_TYP22_TPDO2 = 49,
    CAN_ART_TYP22_EMCY = 50,
    CAN_ART_TYP11_HEARTBEAT = 51,
    CAN_ART_TYP23_TPDO1 = 52,
    CAN_ART_TYP23_TPDO2 = 53,
    CAN_ART_TYP23_EMCY = 54,
    CAN_ART_TYP23_HEARTBEAT = 55,
    CAN_ART_PNOZ_TPDO1 = 57,
    CAN_ART_PNOZ_TPDO2 = 58,
    CAN_ART_PNOZ_TPDO34 = 59,
    CAN_ART_PNOZ_HEARTBEAT = 60,
    CAN_ART_TYP30_TPDO1 = 61,
    CAN_ART_TYP30_EMCY = 63,
    CAN_ART_KINOTAR_TPDO4 = 64,
    CAN_ART_TYP32_TPDO1 = 65,
    CAN_ART_TYP32_EMCY = 67,
    CAN_ART_RFID_EMCY = 68,
    CAN_ART_RFID_TPDO1 = 69,
    CAN_ART_RFID_TPDO2 = 70,
    CAN_ART_RFID_TPDO3 = 71,
    CAN_ART_RFID_TPDO4 = 72,
    CAN_ART_RFID_HEARTBEAT = 73,
    CAN_ART_TYP34_TPDO1 = 74,
    CAN_ART_TYP34_EMCY = 76,
    CAN_ART_TYP34_HEARTBEAT = 77,
};

// The route of a COB-ID (only its low 11 bits count).
inline tCobIdArt CanRouteHolen(uint32_t cobId) {
    return CobIdArtTabelle[cobId & (ANZAHL_COB_IDS - 1)].load(std::memory_order_acquire);
}
// Writes one route (only the low 11 bits of the COB-ID count).
void CanRouteSetzen(uint32_t cobId, uint8_t art, uint16_t index);

// True for the NMT error-control kinds (heartbeat, boot-up, node guard) of a
// node record: 4, 47, 51, 55, 60, 73, 77.
bool CanIstHeartbeatArt(uint8_t art);

// Setters. n is the node id (CAN-ID); a node id outside 1..127 writes
// nothing. Each returns 0.
int CanRoutingTabelleInitialisieren();
int CanSetzeRoutingKanal(uint32_t n);  // n = 49..52, else nothing
int CanSetzeRoutingServer(uint32_t n, uint32_t kontext);
int CanSetzeRoutingIoModul(uint32_t n);
int CanSetzeRoutingRfid(uint32_t n);
int CanSetzeRoutingKINOTARS2(uint32_t n);
int CanSetzeRoutingTyp11(uint32_t n);
int CanSetzeRoutingTyp12(uint32_t n);
int CanSetzeRoutingTyp16(uint32_t n);
int CanSetzeRoutingTyp22(uint32_t n);
int CanSetzeRoutingTyp23(uint32_t n);
int CanSetzeRoutingTyp30(uint32_t n);
int CanSetzeRoutingTyp31(uint32_t n);
int CanSetzeRoutingTyp32(uint32_t n);
int CanSetzeRoutingTyp34(uint32_t n);
int CanSetzeRoutingPnoz();
int CanSetzeRoutingSdo(uint32_t n);
int CanSetzeRoutingSdoIo(uint32_t n);
int CanLoescheRouting(uint32_t n);
