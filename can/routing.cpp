// The COB-ID routing table and its setters.
#include "can/routing.h"

#include <initializer_list>

// One entry per 11-bit COB-ID, indexed directly by the identifier. For the setters in this file,
// every base plus a node id of at most 127 stays below 0x800 (the largest is 0x700 + 127 = 0x77F),
// so the mask in CanRouteSetzen never folds one of their routes onto another entry.
std::atomic<tCobIdArt> CobIdArtTabelle[ANZAHL_COB_IDS];

namespace {

// Function codes of the CANopen predefined connection set.
constexpr uint32_t EMCY = 0x080;
constexpr uint32_t TPDO1 = 0x180;
constexpr uint32_t TPDO2 = 0x280;
constexpr uint32_t TPDO3 = 0x380;
constexpr uint32_t TPDO4 = 0x480;
constexpr uint32_t SDO_ANTWORT = 0x580;
constexpr uint32_t NMT_FEHLERKONTROLLE = 0x700;
// The analogue inputs and the extra TPDOs of an I/O module use node id + 48.
constexpr uint32_t ANALOG = 0x1B0;
constexpr uint32_t ZUSATZ_PDO2 = 0x2B0;
constexpr uint32_t ZUSATZ_PDO3 = 0x3B0;

// A node id whose routes stay inside their function groups.
bool KnotenIdGueltig(uint32_t n) { return n >= 1 && n <= 127; }

// Node id 1 maps to record 0 and 127 to record 126. Callers check the id with KnotenIdGueltig
// first, because id 0 would wrap to 65535.
uint16_t RecordIndex(uint32_t n) { return static_cast<uint16_t>(n - 1); }

struct Route {
    uint32_t basis;
    uint8_t art;
};

// Writes every route of the list at its base + n, in list order and all with the same index. Each
// COB-ID has one entry, so a later setter that touches the same identifier replaces the earlier
// route.
void RoutenSetzen(uint32_t n, uint16_t index, std::initializer_list<Route> routen) {
    for (const Route& r : routen) CanRouteSetzen(r.basis + n, r.art, index);
}

// EMCY, TPDO1, TPDO2 and the SDO answer of a drive family.
int AntriebSetzen(uint32_t n, uint8_t emcy, uint8_t tpdo1, uint8_t tpdo2) {
    if (!KnotenIdGueltig(n)) return 0;
    // For node 5, the entries 0x085, 0x185, 0x285 and 0x585 get the family's kinds, all with
    // record 4. TPDO3, TPDO4 and 0x705 are left as they were.
    RoutenSetzen(n, RecordIndex(n), {{EMCY, emcy}, {TPDO1, tpdo1}, {TPDO2, tpdo2}, {SDO_ANTWORT, CAN_ART_SDO_ANTWORT}});
    return 0;
}

}  // namespace

void CanRouteSetzen(uint32_t cobId, uint8_t art, uint16_t index) {
    // The kind, a zero spare byte and the index are stored as one word with release order. This
    // pairs with the acquire load in CanRouteHolen, so a reader gets both fields from the same
    // store.
    CobIdArtTabelle[cobId & (ANZAHL_COB_IDS - 1)].store(tCobIdArt{art, 0, index}, std::memory_order_release);
}

// True exactly for the seven kinds that the node-record setters write at 0x700 + n. The channel
// node-guard and server heartbeat kinds, whose index is a channel or a context, give false.
bool CanIstHeartbeatArt(uint8_t art) {
    switch (art) {
        case CAN_ART_IO_HEARTBEAT:
        case CAN_ART_KINOTAR_HEARTBEAT:
        case CAN_ART_TYP11_HEARTBEAT:
        case CAN_ART_TYP23_HEARTBEAT:
        case CAN_ART_PNOZ_HEARTBEAT:
        case CAN_ART_RFID_HEARTBEAT:
        case CAN_ART_TYP34_HEARTBEAT:
            return true;
        default:
            return false;
    }
}

int CanRoutingTabelleInitialisieren() {
    // Every entry is first cleared to kind 0, so any COB-ID that no setter writes stays without a
    // route.
    for (auto& eintrag : CobIdArtTabelle) eintrag.store(tCobIdArt{0, 0, 0}, std::memory_order_relaxed);
    // A SYNC of another device arrives in the EMCY group; it is ignored.
    CanRouteSetzen(EMCY, CAN_ART_SYNC, 0);
    // Node ids 49..52 become channels 0..3. Then come the four object servers: node 63 gets
    // context 0, counting down to node 60 with context 3.
    for (uint32_t n = 49; n <= 52; ++n) CanSetzeRoutingKanal(n);
    CanSetzeRoutingServer(63, 0);
    CanSetzeRoutingServer(62, 1);
    CanSetzeRoutingServer(61, 2);
    CanSetzeRoutingServer(60, 3);
    return 0;
}

int CanSetzeRoutingKanal(uint32_t n) {
    if (n < 49 || n > 52) return 0;  // the user channels' CAN-IDs
    // The index is the channel, n - 49: node 49 is channel 0 and node 52 is channel 3. The range
    // check above keeps this subtraction from wrapping.
    RoutenSetzen(n, static_cast<uint16_t>(n - 49),
                 {{EMCY, CAN_ART_KANAL_EMCY},
                  {TPDO1, CAN_ART_KANAL_TPDO1},
                  {TPDO2, CAN_ART_KANAL_TPDO2},
                  {TPDO3, CAN_ART_KANAL_TPDO3},
                  {TPDO4, CAN_ART_KANAL_TPDO4},
                  {SDO_ANTWORT, CAN_ART_KANAL_SDO},
                  {NMT_FEHLERKONTROLLE, CAN_ART_KANAL_NODEGUARD}});
    return 0;
}

int CanSetzeRoutingServer(uint32_t n, uint32_t kontext) {
    if (!KnotenIdGueltig(n)) return 0;
    // The index here is the server context, not n - 1. TPDO2 and the SDO answer are written as no
    // route, which removes whatever an earlier setter had put on 0x280 + n and 0x580 + n.
    RoutenSetzen(n, static_cast<uint16_t>(kontext),
                 {{EMCY, CAN_ART_SERVER_EMCY},
                  {TPDO1, CAN_ART_SERVER_ANFRAGE},
                  {TPDO2, CAN_ART_KEINE},
                  {SDO_ANTWORT, CAN_ART_KEINE},
                  {NMT_FEHLERKONTROLLE, CAN_ART_SERVER_HEARTBEAT}});
    return 0;
}

int CanSetzeRoutingIoModul(uint32_t n) {
    if (!KnotenIdGueltig(n)) return 0;
    // Ten routes in all. Besides the four TPDOs, the module has three more on node id + 48: node 5
    // uses 0x1B5, 0x2B5 and 0x3B5, which are also TPDO1..3 of node 53, so whichever setter runs
    // last owns those entries.
    RoutenSetzen(n, RecordIndex(n),
                 {{EMCY, CAN_ART_IO_EMCY},
                  {TPDO1, CAN_ART_IO_TPDO1},
                  {TPDO2, CAN_ART_IO_TPDO2},
                  {TPDO3, CAN_ART_IO_TPDO3},
                  {TPDO4, CAN_ART_IO_TPDO4},
                  {ANALOG, CAN_ART_IO_ANALOG},
                  {ZUSATZ_PDO2, CAN_ART_IO_ZUSATZ_PDO2},
                  {ZUSATZ_PDO3, CAN_ART_IO_ZUSATZ_PDO3},
                  {SDO_ANTWORT, CAN_ART_SDO_ANTWORT},
                  {NMT_FEHLERKONTROLLE, CAN_ART_IO_HEARTBEAT}});
    return 0;
}

int CanSetzeRoutingRfid(uint32_t n) {
    if (!KnotenIdGueltig(n)) return 0;
    RoutenSetzen(n, RecordIndex(n),
                 {{EMCY, CAN_ART_RFID_EMCY},
                  {TPDO1, CAN_ART_RFID_TPDO1},
                  {TPDO2, CAN_ART_RFID_TPDO2},
                  {TPDO3, CAN_ART_RFID_TPDO3},
                  {TPDO4, CAN_ART_RFID_TPDO4},
                  {SDO_ANTWORT, CAN_ART_SDO_ANTWORT},
                  {NMT_FEHLERKONTROLLE, CAN_ART_RFID_HEARTBEAT}});
    return 0;
}

int CanSetzeRoutingKINOTARS2(uint32_t n) {
    if (!KnotenIdGueltig(n)) return 0;
    RoutenSetzen(n, RecordIndex(n),
                 {{EMCY, CAN_ART_KINOTAR_EMCY},
                  {TPDO1, CAN_ART_KINOTAR_TPDO1},
                  {TPDO2, CAN_ART_KINOTAR_TPDO2},
                  {TPDO3, CAN_ART_KINOTAR_TPDO3},
                  {TPDO4, CAN_ART_KINOTAR_TPDO4},
                  {SDO_ANTWORT, CAN_ART_SDO_ANTWORT},
                  {NMT_FEHLERKONTROLLE, CAN_ART_KINOTAR_HEARTBEAT}});
    return 0;
}

int CanSetzeRoutingTyp11(uint32_t n) {
    // AntriebSetzen checks the id itself, but the heartbeat route is written separately and needs
    // its own check.
    AntriebSetzen(n, CAN_ART_TYP11_EMCY, CAN_ART_TYP11_TPDO1, CAN_ART_TYP11_TPDO2);
    if (KnotenIdGueltig(n)) CanRouteSetzen(NMT_FEHLERKONTROLLE + n, CAN_ART_TYP11_HEARTBEAT, RecordIndex(n));
    return 0;
}

int CanSetzeRoutingTyp23(uint32_t n) {
    AntriebSetzen(n, CAN_ART_TYP23_EMCY, CAN_ART_TYP23_TPDO1, CAN_ART_TYP23_TPDO2);
    if (KnotenIdGueltig(n)) CanRouteSetzen(NMT_FEHLERKONTROLLE + n, CAN_ART_TYP23_HEARTBEAT, RecordIndex(n));
    return 0;
}

int CanSetzeRoutingTyp12(uint32_t n) {
    // Families 12, 22 and 16 get no route at 0x700 + n, so that entry keeps what it had.
    return AntriebSetzen(n, CAN_ART_TYP12_EMCY, CAN_ART_TYP12_TPDO1, CAN_ART_TYP12_TPDO2);
}

int CanSetzeRoutingTyp22(uint32_t n) {
    return AntriebSetzen(n, CAN_ART_TYP22_EMCY, CAN_ART_TYP22_TPDO1, CAN_ART_TYP22_TPDO2);
}

int CanSetzeRoutingTyp16(uint32_t n) {
    return AntriebSetzen(n, CAN_ART_TYP16_EMCY, CAN_ART_TYP16_TPDO1, CAN_ART_TYP16_TPDO2);
}

namespace {
// EMCY, TPDO1 and the SDO answer (the families without a routed TPDO2).
int AntriebOhneTpdo2Setzen(uint32_t n, uint8_t emcy, uint8_t tpdo1) {
    if (!KnotenIdGueltig(n)) return 0;
    RoutenSetzen(n, RecordIndex(n), {{EMCY, emcy}, {TPDO1, tpdo1}, {SDO_ANTWORT, CAN_ART_SDO_ANTWORT}});
    return 0;
}
}  // namespace

// The families without TPDO2 also get no heartbeat route here, apart from Typ34 below.
int CanSetzeRoutingTyp30(uint32_t n) { return AntriebOhneTpdo2Setzen(n, CAN_ART_TYP30_EMCY, CAN_ART_TYP30_TPDO1); }

int CanSetzeRoutingTyp31(uint32_t n) { return AntriebOhneTpdo2Setzen(n, CAN_ART_TYP30_EMCY, CAN_ART_TYP30_TPDO1); }

int CanSetzeRoutingTyp32(uint32_t n) { return AntriebOhneTpdo2Setzen(n, CAN_ART_TYP32_EMCY, CAN_ART_TYP32_TPDO1); }

int CanSetzeRoutingTyp34(uint32_t n) {
    AntriebOhneTpdo2Setzen(n, CAN_ART_TYP34_EMCY, CAN_ART_TYP34_TPDO1);
    if (KnotenIdGueltig(n)) CanRouteSetzen(NMT_FEHLERKONTROLLE + n, CAN_ART_TYP34_HEARTBEAT, RecordIndex(n));
    return 0;
}

int CanSetzeRoutingPnoz() {
    // The safety relay sits on CAN-ID 53, node record 48.
    constexpr uint16_t INDEX = 48;
    // The six COB-IDs are the standard bases + 53 (0x1B5 = 0x180 + 53, 0x735 = 0x700 + 53), but
    // the record is 48 rather than RecordIndex(53) = 52. TPDO3 and TPDO4 share one kind, and no
    // EMCY route is written.
    CanRouteSetzen(0x1B5, CAN_ART_PNOZ_TPDO1, INDEX);
    CanRouteSetzen(0x2B5, CAN_ART_PNOZ_TPDO2, INDEX);
    CanRouteSetzen(0x3B5, CAN_ART_PNOZ_TPDO34, INDEX);
    CanRouteSetzen(0x4B5, CAN_ART_PNOZ_TPDO34, INDEX);
    CanRouteSetzen(0x5B5, CAN_ART_SDO_ANTWORT, INDEX);
    CanRouteSetzen(0x735, CAN_ART_PNOZ_HEARTBEAT, INDEX);
    return 0;
}

int CanSetzeRoutingSdo(uint32_t n) {
    if (!KnotenIdGueltig(n)) return 0;
    // Writes only the SDO answer; the other routes of n are left untouched.
    CanRouteSetzen(SDO_ANTWORT + n, CAN_ART_SDO_ANTWORT, RecordIndex(n));
    return 0;
}

int CanSetzeRoutingSdoIo(uint32_t n) {
    // Record 48 is the safety relay on CAN-ID 53.
    if (n == 49) {
        // Node id 49 is taken as the safety relay: its answers come on 0x5B5 into record 48, and
        // 0x5B1 is not written.
        CanRouteSetzen(SDO_ANTWORT + 53, CAN_ART_SDO_ANTWORT, 48);
        return 0;
    }
    return CanSetzeRoutingSdo(n);
}

int CanLoescheRouting(uint32_t n) {
    if (!KnotenIdGueltig(n)) return 0;
    // Only TPDO1, TPDO2 and the SDO answer are cleared, to kind 0 with index 0. EMCY, TPDO3/4, the
    // +48 routes and 0x700 + n keep their routes.
    RoutenSetzen(n, 0, {{TPDO1, CAN_ART_KEINE}, {TPDO2, CAN_ART_KEINE}, {SDO_ANTWORT, CAN_ART_KEINE}});
    return 0;
}
