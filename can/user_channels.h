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

void CanKanaeleInitialisieren();
// Reads the device profile of the channel node the PC tool asked for and sends
// the report to the PC tool.
void CanKanalGeraeteProfilAnzeigen();
// Parks message object 7 of the user CAN channels (start and end of the automatic).
void CanKanalSendeObjektParken();
// 0 when the channel's pending node guard was cancelled, 1 when none of it was pending.
int32_t CanKanalNodeGuardAbbrechen(tCanKanal& kanal);
