// The node cycle: one step of each node's module per control cycle.
//
// The control cycle calls the drive pass and then the I/O pass (in the
// operating states that run the axis layer's drive step instead, only the I/O
// pass). Neither keeps state of its own; the modules count their waits in the
// node records and resume on the next call.
//
// Drive pass, node records 0..15 with axis record i beside node record i:
// type 0 and types from 100 on are skipped, 99 runs the identification with the
// node record alone, any other type runs the drive step the axis layer
// registered (AntriebsKnotenSchrittRegistrieren), which runs the drive module
// of the type (the same choice as the axis layer's own drive step); a type
// without a module is skipped, and so is a drive step in a cycle in which
// another thread holds the axis for a state-machine pass.
//
// I/O pass, node records 16..48: 1..6, 9, 11, 13 the I/O module machine, 7 the
// KSvario machine, 10 the safety relay, 12 the RFID unit, 99 the
// identification; any other type (8 included) nothing. Then the object-server
// contexts 0..3 whose state is not idle, in this order. The device layer
// builds its modules and the object server's step in at start-up
// (GeraeteModulEinbauen, ServerSchrittEinbauen).
#pragma once
#include <atomic>
#include <cstdint>

struct tMCSD;

// Both return 0.
int CanZyklusAntriebsknoten();
int CanZyklusIoKnoten();

// The type code that asks for the identification of a record.
constexpr int32_t KNOTEN_TYP_IDENTIFIZIEREN = 99;

// The drive pass's step of node record `index` (0..15) of drive type `typ`.
using AntriebsKnotenSchritt = void (*)(tMCSD& knoten, int index, int32_t typ);
// Sets the drive step; without one the drive pass only identifies.
void AntriebsKnotenSchrittRegistrieren(AntriebsKnotenSchritt schritt);

// A device module step (I/O pass): the node record alone.
using GeraeteModul = void (*)(tMCSD& knoten);
// The module the I/O pass runs for a node type; null for none.
GeraeteModul GeraeteModulFuerTyp(int32_t typ);
// The module of node type `typ` (1..98) as the device layer builds it in: the
// I/O pass's choice while no other module is registered for the type.
void GeraeteModulEinbauen(int32_t typ, GeraeteModul modul);
// Puts `modul` in place of the device module of node type `typ` (1..98) for the
// I/O pass, or back to the built-in choice with null. For simulated and test
// devices; drive modules are registered with the axis layer's
// AntriebsModulRegistrieren, which both drive passes use.
void GeraeteModulRegistrieren(int32_t typ, GeraeteModul modul);

// ---- object-server contexts -------------------------------------------------------------
// One context per remote console, context k for CAN-ID 63 - k. The request
// and answer fields and the selections belong to the object server (devices/).
struct tCanServerBitAuswahl {
    int32_t lBitNummer;  // 1..8192
    int32_t lWort;       // (bit number - 1) / 16
    int32_t lBit;        // (bit number - 1) % 16
    uint16_t wMaske;     // 1 << bit
};
struct tCanServerKontext {
    std::atomic<int32_t> lServerStatus;     // 0 idle, 1 request to work on, 2 answer to send
    std::atomic<int32_t> lPraesenzZaehler;  // 5 from the first request on
    int32_t lKontextIndex;                  // 0..3
    uint16_t wCanId;                        // 63 - context index
    uint8_t acArbitration[2];               // CAN-ID >> 3, (CAN-ID & 7) << 5
    uint8_t bSchreibZugriff;                // 1 for a write request
    uint8_t bNaechsterDurchlauf;            // set by the object map: the request is served again in the next pass
    int32_t lErgebnis;                      // 0 done, 1 unknown index, 2 unknown subindex, 3 value out of range
    uint8_t cAnfrageByte0;                  // request frame: command byte, index, subindex, data bytes 4..7
    uint8_t cAnfrageSubIndex;
    uint16_t wAnfrageIndex;
    uint8_t acAnfrageDaten[4];
    uint8_t cAntwortByte0;                  // answer frame
    uint8_t cAntwortSubIndex;
    uint16_t wAntwortIndex;
    uint8_t acAntwortDaten[4];
    char acServerText[81];                  // 80 characters for segment reads, and a NUL
    // Selections of the selector objects.
    int32_t lNRegisterAuswahl;    // 0-based
    int32_t lRRegisterAuswahl;    // 0-based
    tCanServerBitAuswahl tMerkerBit;
    tCanServerBitAuswahl tAusgangsBit;
    tCanServerBitAuswahl tEingangsBit;
    int32_t lMerkerWortBit;       // bit number 1..8192 of the selected marker word
    int32_t lMerkerWort;          // its word 0..511
    int32_t lSystemMerkerAuswahl;
    int32_t lSystemNRegisterAuswahl;
    int32_t lSystemRRegisterAuswahl;
    int32_t lStringAuswahl;       // 0-based
};
constexpr int ANZAHL_CAN_SERVER_KONTEXTE = 4;
extern tCanServerKontext CanServerData[ANZAHL_CAN_SERVER_KONTEXTE];

// The object-server step the I/O pass runs for a busy context (0..3).
using ServerSchritt = void (*)(int kontext);
// The object server's own step, built in by the device layer.
void ServerSchrittEinbauen(ServerSchritt schritt);
// Puts `schritt` in place of the server's own step; null returns to it. For tests.
void ServerSchrittRegistrieren(ServerSchritt schritt);
