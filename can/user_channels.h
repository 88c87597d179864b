// The user CAN channels for CAN-IDs 49 to 52.
#pragma once
#include <atomic>
#include <cstdint>

// Channel record i serves CAN-ID 49 + i. The receive dispatcher (control
// cycle) stores answers, TPDOs and emergency frames: it writes the data first
// and then sets the flag; the interrupt service stores the node-guard answer.
constexpr int ANZAHL_CAN_KANAELE = 4;
// Index of the lengths in acLaengen.
enum CanKanalLaenge : int {
    KANAL_LAENGE_SDO_ANFRAGE = 0,
    KANAL_LAENGE_SDO_ANTWORT = 1,
    KANAL_LAENGE_RPDO1 = 2,  // RPDOn sent: 2 + 2 (n - 1)
    KANAL_LAENGE_TPDO1 = 3,  // TPDOn received: 3 + 2 (n - 1)
};
struct tCanKanal {
    uint16_t wCanId;                  // 49..52
    uint8_t acArbitration[2];         // CAN-ID >> 3, (CAN-ID & 7) << 5
    uint16_t wSdoIndex;
    uint8_t cSdoSubIndex;
    uint8_t cSdoKommando;             // 0x40 upload, 0x23 download
    std::atomic<uint8_t> cLaenge;     // request length; overwritten with the DLC of an SDO answer
    std::atomic<uint8_t> bSdoAntwortEmpfangen;
    std::atomic<uint8_t> bNodeGuardAntwortEmpfangen;
    std::atomic<uint8_t> cNodeGuardZustand;   // byte 0 of the node-guard answer
    std::atomic<uint8_t> bEmergencyEmpfangen;
    uint8_t cReserviert;
    uint8_t* pWert;                   // request bytes 4..7 of acSdoAnfrage
    uint8_t acSdoAnfrage[8];
    uint8_t acSdoAnfrageGesendet[8];
    uint8_t acRpdoDaten[4][8];
    uint8_t acSdoAntwort[8];
    uint8_t acTpdoDaten[4][8];
    uint8_t acEmergency[8];
    std::atomic<uint8_t> acLaengen[10];
    uint8_t cReserviert2;
};
extern tCanKanal CanKanalData[ANZAHL_CAN_KANAELE];
// CAN-ID of the one node-guard request in flight, 0 = none.
extern std::atomic<uint16_t> CanNodeGuardAnstehend;

// Every record to its start: CAN-ID and arbitration bytes, request fields,
// flags, buffers and lengths 0, value pointer at request bytes 4..7; no node
// guard pending. Called by the runtime-record initialisation.
void CanKanaeleInitialisieren();
// The channel of a CAN-ID 49..52, null for any other.
tCanKanal* CanKanalVonCanId(uint32_t canId);

// ---- senders on message object 7 ----------------------------------------------------------
// All user-channel frames go out through message object 7. It is busy while
// its transmit request is pending; every sender then returns 1 without
// writing. The busy test and the register writes run under one short lock
// (the interpreter, the PC protocol thread and the operating-mode thread all
// reach the object).

// SDO request of the record (index, subindex, command, length, request image);
// the answer flag is cleared first, also when the object is busy. The length
// decides the size bits of the command byte and which request bytes go out.
// 0 queued, 1 busy.
int32_t CanKanalSendeSdo(tCanKanal& kanal);
// The same with the request fields written under the object's lock first:
// command, index, subindex, length and the 32-bit value (little-endian into
// request bytes 4..7).
int32_t CanKanalSdoAnfordern(tCanKanal& kanal, uint8_t kommando, uint16_t index, uint8_t subIndex, uint8_t laenge,
                             uint32_t wert);
// NMT command (COB-ID 0, DLC 2: command specifier, node id). 0 queued, 1 busy.
int32_t CanSendeNmtKommando(uint32_t canId, uint8_t kommando);
// RPDO n of the record (COB-ID 0x200/0x300/0x400/0x500 + CAN-ID) with the
// record's length as DLC and that many bytes of the RPDO data (none for a
// length outside 1..8; a length above 8 goes out as DLC 8). 0 queued, 1 busy.
int32_t CanKanalSendeRxPdo1(tCanKanal& kanal);
int32_t CanKanalSendeRxPdo2(tCanKanal& kanal);
int32_t CanKanalSendeRxPdo3(tCanKanal& kanal);
int32_t CanKanalSendeRxPdo4(tCanKanal& kanal);
// RPDO n (1..4) with its data and length set under the object's lock first:
// the 8 data bytes cleared, `anzahl` (at most 8) bytes copied in, length
// field := anzahl. 0 queued, 1 busy (or n outside 1..4).
int32_t CanKanalRxPdoSenden(tCanKanal& kanal, int n, const uint8_t* daten, uint8_t anzahl);
// Parks message object 7 (start and end of the automatic).
void CanKanalSendeObjektParken();

// ---- node guard on message object 6 -------------------------------------------------------
// Remote request on 0x700 + CAN-ID from object 6; its answer comes into the
// same object and the interrupt service stores it. 0 requested, 1 another
// guard (of any channel) is pending.
int32_t CanKanalSendeNodeGuard(tCanKanal& kanal);
// 0 when the channel's pending node guard was cancelled, 1 when none of it was pending.
int32_t CanKanalNodeGuardAbbrechen(tCanKanal& kanal);

// ---- SDO abort explanations -----------------------------------------------------------------
// The texts of an abort code read as class (byte 7), code (byte 6) and
// additional code (bytes 4-5).
const char* SdoAbortFehlerklasseText(uint8_t klasse);
const char* SdoAbortFehlercodeText(uint8_t code);
const char* SdoAbortZusatzcodeText(uint16_t zusatz);
