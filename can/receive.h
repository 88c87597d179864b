// Receive ring and dispatch of received frames.
//
// The interrupt service (can/driver.h) is the only producer: it copies each
// frame of object 15 (EMCY, TPDOs, SDO answers) into the slot at the write
// index and then advances the index. The control cycle is the only consumer:
// CanEmpfangBearbeiten takes up to 20 frames per call, routes each by its
// COB-ID (can/routing.h) to the parser of its kind, clears the slot and
// advances the read index. Each index has one writer and is atomic, so no lock
// is needed. A full ring (1023 frames in flight) drops the newest frame: it is
// counted and reported as a lost frame (351); frames not yet read are never
// overwritten.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// A received frame as the parsers get it (16 bytes): data byte k at record
// byte 2 + k.
struct tCanEmpfangsTelegramm {
    uint8_t cArbitration0;  // COB-ID bits 10..3
    uint8_t cArbitration1;  // bits 7..5 = COB-ID bits 2..0
    uint8_t acDaten[8];
    uint8_t cLaenge;        // data length code as the controller gave it
    uint8_t acFrei[5];
};
static_assert(sizeof(tCanEmpfangsTelegramm) == 16);
static_assert(offsetof(tCanEmpfangsTelegramm, acDaten) == 2);
static_assert(offsetof(tCanEmpfangsTelegramm, cLaenge) == 10);

inline uint32_t CanTelegrammCobId(const tCanEmpfangsTelegramm& t) {
    return static_cast<uint32_t>(t.cArbitration0) * 8u + static_cast<uint32_t>(t.cArbitration1) / 32u;
}

constexpr uint32_t CAN_EMPFANGSRING_GROESSE = 1024;
constexpr uint32_t CAN_EMPFANG_BUDGET = 20;  // frames per dispatcher call

extern tCanEmpfangsTelegramm CanEmpfangsRing[CAN_EMPFANGSRING_GROESSE];
extern std::atomic<uint32_t> CanEmpfangSchreibIndex;  // written by the interrupt service only
extern std::atomic<uint32_t> CanEmpfangLeseIndex;     // written by the dispatcher only

// Function groups of the receive path (index of CanUnbekannteArtZaehler).
enum CanEmpfangsGruppe : int {
    CAN_GRUPPE_EMCY = 0,
    CAN_GRUPPE_TPDO1 = 1,
    CAN_GRUPPE_TPDO2 = 2,
    CAN_GRUPPE_TPDO3 = 3,
    CAN_GRUPPE_TPDO4 = 4,
    CAN_GRUPPE_SDO = 5,
    CAN_GRUPPE_SONST = 6,  // every other group: nothing is done
};
// Frames whose routing kind has no handler in their group (EMCY, TPDO1..4).
extern std::atomic<uint32_t> CanUnbekannteArtZaehler[5];
// Frames dropped because the ring was full.
extern std::atomic<uint32_t> lAnzahlCanEmpfangsRingVoll;
// Analogue-input PDOs of a node id without room in AnalogEingaenge (17..32).
extern std::atomic<uint32_t> lAnzahlCanAnalogPdoVerworfen;

// Function group of a frame from its arbitration byte 0.
CanEmpfangsGruppe CanEmpfangsGruppeVon(uint8_t arbitration0);

// ---- producer side (interrupt service) -------------------------------------------
// Clears every slot and sets both indexes to 0 (controller set-up; no frame
// may be in flight).
void CanEmpfangsRingLoeschen();
// The slot at the write index, to be filled before CanEmpfangsRingWeiter.
tCanEmpfangsTelegramm* CanEmpfangsRingSchreibPlatz();
// Publishes the filled slot. When the ring is full the frame is dropped
// instead: counted in lAnzahlCanEmpfangsRingVoll, reported as error 351
// (unless 351 is already the current error); returns false then.
bool CanEmpfangsRingWeiter();
// Error 351 for a frame lost on the way in, unless 351 is the current error
// already: through the sequence error text routine, so a sequence error
// still pending without its text becomes the current error instead; over an
// error whose text is made already 351 is raised with its own text.
void CanTelegrammVerlorenMelden();
// Frames waiting in the ring.
uint32_t CanEmpfangsRingBelegt();

// ---- consumer side (control cycle) -----------------------------------------------
// Dispatches up to 20 received frames.
void CanEmpfangBearbeiten();

// PDO copies of the dispatcher (each returns 0).
// TPDO1..4 of an I/O-type node: the first DLC bytes (DLC 1..8) into the node's
// input area at + 0, 8, 16, 24 bytes; DLC 0 or above 8 writes nothing.
int CanEmpfangTxPdo1(uint32_t cobId, const tCanEmpfangsTelegramm* telegramm);
int CanEmpfangTxPdo2(uint32_t cobId, const tCanEmpfangsTelegramm* telegramm);
int CanEmpfangTxPdo3(uint32_t cobId, const tCanEmpfangsTelegramm* telegramm);
int CanEmpfangTxPdo4(uint32_t cobId, const tCanEmpfangsTelegramm* telegramm);
// Analogue inputs on 0x1B0 + n: four little-endian 16-bit values into
// AnalogEingaenge words 4 (n - 17) .. + 3 whatever the DLC; only node ids
// 17..32 have room, other frames are dropped and counted.
int CanEmpfangAnalogPdo(uint32_t cobId, const tCanEmpfangsTelegramm* telegramm);
// Counter PDO of the first / second counter terminal of counter channel 0..31.
int CanEmpfangZaehlerPdo(uint32_t kanal, const tCanEmpfangsTelegramm* telegramm);
int CanEmpfangZaehlerPdo2(uint32_t kanal, const tCanEmpfangsTelegramm* telegramm);
// Safety relay TPDO3 / TPDO4: the 8 data bytes into PnozEingangsabbild words
// 8..11 / 12..15 (input words 328..331 / 332..335) whatever the DLC.
int CanEmpfangPnozTxPdo3(const tCanEmpfangsTelegramm* telegramm);
int CanEmpfangPnozTxPdo4(const tCanEmpfangsTelegramm* telegramm);

// Byte offset of a node's input area in Eingaenge (bytes, little-endian
// words), by node id 1..48 or 53; -1 for any other node id.
int32_t CanEingangsBereichByte(uint32_t knotenId);

// The handler the dispatcher uses for a kind in a group (its name, e.g.
// "EPOS_TPDO1Empfangen", "CanEmpfangTxPdo1", "SDO-Antwort", "Kanal-TPDO1"),
// or null when the kind has no handler there.
const char* CanEmpfangsHandlerName(CanEmpfangsGruppe gruppe, uint8_t art);

// The parsers of the drive and device modules (the axis and node records, the
// RFID units, the object server and the safety relay) are not built into the
// dispatcher: each module enters its own at start-up, for the kinds the
// dispatcher keeps open for them. The dispatcher checks the route index for
// the kind as before (axis kinds 0..15, I/O emergency 0..48, RFID kinds
// 32..47, object-server requests 0..3) and calls the parser with it; a kind
// whose parser has not been entered counts as unknown, like a kind without a
// handler.
using CanEmpfangsHandler = void (*)(uint32_t index, const tCanEmpfangsTelegramm* telegramm);
// Enters `handler` under `name` (kept, not copied) for kind `art` in `gruppe`;
// null takes it out again. False, and nothing changes, for a kind that is not
// open or has a built-in handler.
bool CanEmpfangsHandlerRegistrieren(CanEmpfangsGruppe gruppe, uint8_t art, const char* name,
                                    CanEmpfangsHandler handler);

// One row of a module's table of receive handlers; CAN_EMPFANGS_EINTRAG names
// the handler once, and the function's name is the handler's name.
struct tCanEmpfangsEintrag {
    CanEmpfangsGruppe gruppe;
    uint8_t art;
    const char* name;
    CanEmpfangsHandler handler;
};
#define CAN_EMPFANGS_EINTRAG(gruppe, art, funktion) \
    tCanEmpfangsEintrag { gruppe, art, #funktion, &funktion }
// Enters every row of a module's table.
template <size_t N>
void CanEmpfangsHandlerRegistrieren(const tCanEmpfangsEintrag (&tabelle)[N]) {
    for (const tCanEmpfangsEintrag& e : tabelle) CanEmpfangsHandlerRegistrieren(e.gruppe, e.art, e.name, e.handler);
}

// Test hook: called by the dispatcher for every frame it hands to a handler,
// just before the call, with the group, kind, route index, COB-ID, handler
// name and the slot. Null (default) = off.
using CanEmpfangsBeobachter = void (*)(CanEmpfangsGruppe gruppe, uint8_t art, uint32_t index, uint32_t cobId,
                                       const char* handler, const tCanEmpfangsTelegramm* telegramm);
void CanEmpfangsBeobachterSetzen(CanEmpfangsBeobachter beobachter);
