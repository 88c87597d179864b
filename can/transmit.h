// Frame transmission, NMT, SYNC and the master heartbeat.
//
// Every master frame (NMT, heartbeat, SDO requests, templates, baud-rate
// frames, PDOs) goes into one of the five general transmit objects 10..14 of
// the controller. A send key (the two arbitration bytes of an identifier) is
// kept per object; a frame whose key is held by an object goes only into that
// object, so frames with one key leave the bus in the order they were queued.
// The senders never wait for the bus: 0 = queued, 1 = no usable object, and
// the caller tries again in a later pass.
//
// The senders are called from the control cycle, the operating-mode thread and
// the interpreter; object choice and register writes run under one short lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- general transmit objects -------------------------------------------------------
// Objects 10..14; their send keys are CanSendeObjektBelegung (can/driver.h),
// cleared by the controller set-up and otherwise written only by the object
// choice below.
constexpr uint32_t CAN_ERSTES_SENDE_OBJEKT = 10;
constexpr uint32_t CAN_SYNC_OBJEKT = 9;

// Entry 0..4 of CanSendeObjektBelegung that holds the key, -1 for none.
int CanSucheSendeObjekt(uint8_t schluessel0, uint8_t schluessel1);

// The register sequence written into the chosen object.
enum class CanSendeFolge : uint8_t {
    Allgemein,  // NMT, heartbeat, SDO, templates, analogue and counter frames
    Rpdo,       // the RPDO senders (control 1 := 0x5A before the data, 0xE6 at the end)
    Baudrate,   // baud-rate detection frames
};

// One frame for the object choice.
struct tCanSendeRahmen {
    uint8_t acSchluessel[2];    // send key
    uint8_t acArbitration[2];   // identifier written into the object
    uint8_t acDaten[8];
    uint8_t cDatenAnzahl;       // data registers written, 0..8 (from data 0 on)
    uint8_t cKonfiguration;     // message configuration (DLC * 16 + 8)
    // A sender that leaves a fresh object's key as it was: the key is not
    // remembered for the object, so the next frame with this key may take
    // another free object instead of waiting for this one.
    bool ohneSchluessel = false;
};

// Called under the send lock once the object is chosen and before the
// registers are written: entry 0..4 and whether the key was already held
// there. May change the frame (the baud-rate frames put the object into the
// data) and do what must happen exactly when the frame is queued. It must not
// call a sender itself (the lock is not recursive).
using CanSendeVorbereitung = void (*)(int eintrag, bool schonBelegt, tCanSendeRahmen& rahmen, void* kontext);

// Object choice and register writes. 0 queued, 1 no usable object.
int CanRahmenSenden(tCanSendeRahmen& rahmen, CanSendeFolge folge, CanSendeVorbereitung vorbereitung = nullptr,
                    void* kontext = nullptr);

// ---- network services ------------------------------------------------------------------
// Set with each SYNC request; cleared by the master start and by the node
// supervision that consumes it.
extern std::atomic<uint8_t> bSyncAngefordert;
// Running number of the baud-rate detection frames.
extern std::atomic<uint32_t> lBaudrateTelegrammZaehler;

// Starts the master: routing table, node records, controller, interrupt thread
// (real time only), process data on. Always 0.
// 0 started; 1 when the CAN interface named for this run cannot be opened.
int CanMasterStarten();
// Requests transmission of object 9 (SYNC, COB-ID 0x080). Always 0.
int CanSyncAnfordern();
// Master heartbeat on 0x77E with state 5 (operational).
int CanSendeHeartbeat();
// NMT reset node (0x81), enter pre-operational (0x80), start remote node (0x01).
int CanSetResetNode(uint8_t knotenId);
int CanSetEnterPreoperationalNode(uint8_t knotenId);
int CanSetStartNode(uint8_t knotenId);

// Frame template: arbitration bytes, eight data bytes, length.
struct CanTelegrammVorlage {
    uint8_t acArbitration[2];
    uint8_t acDaten[8];
    uint8_t cLaenge;
};
static_assert(sizeof(CanTelegrammVorlage) == 11);
// The frame as the template says (all eight data bytes are written).
int CanSendeTelegramm(const CanTelegrammVorlage* vorlage);

// One baud-rate detection frame: number 1..4, the millisecond tick and the
// running number c (COB-ID 0x500 + c).
int CanSendeBaudrateErkennungsPdo(uint32_t telegramm, uint32_t tick, uint32_t laufendeNummer);

// ---- counters ----------------------------------------------------------------------------
// Frames refused because no object was usable (diagnostics).
extern std::atomic<uint32_t> lAnzahlSendeObjektBelegt;
