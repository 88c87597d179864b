// The user CAN channels on CAN-IDs 49 to 52: their records, the senders on
// message object 7 (SDO requests, NMT commands, RPDOs), the node-guard request
// from message object 6, the parking of object 7 and the texts that explain
// an SDO abort code.
#include "can/user_channels.h"

#include <cstring>
#include <mutex>

#include "can/driver.h"
#include "platform/mutex.h"

tCanKanal CanKanalData[ANZAHL_CAN_KANAELE];
std::atomic<uint16_t> CanNodeGuardAnstehend{0};

namespace {

// Object 7 is reached from the interpreter (control cycle, and the
// operating-mode thread for the basic-position program), the PC protocol
// thread and the operating-mode thread: its busy test and the register
// writes that follow must not interleave.
PrioMutex Objekt7Sperre;

constexpr uint32_t OBJEKT6 = 0x60;
constexpr uint32_t OBJEKT7 = 0x70;
constexpr uint32_t STEUER0 = 0;
constexpr uint32_t STEUER1 = 1;
constexpr uint32_t ARBITRATION0 = 2;
constexpr uint32_t ARBITRATION1 = 3;
constexpr uint32_t KONFIGURATION = 6;
constexpr uint32_t DATEN = 7;

void W(uint32_t adresse, uint8_t wert) { CanRegisterSchreiben(adresse, wert); }

// The TxRqst pair of control 1 reads 01 while no transmission is pending.
bool Objekt7Belegt() { return ((CanRegisterLesen(OBJEKT7 + STEUER1) >> 4) & 0x03) != 0x01; }

// The first register writes of a frame in object 7: its identifier.
void Objekt7Kopf(uint8_t arbitration0, uint8_t arbitration1) {
    W(OBJEKT7 + STEUER0, 0x55);  // MsgVal, TXIE, RXIE, IntPnd reset
    W(OBJEKT7 + STEUER1, 0xD9);  // TxRqst reset, CPUUpd set, NewDat reset
    W(OBJEKT7 + ARBITRATION0, arbitration0);
    W(OBJEKT7 + ARBITRATION1, arbitration1);
    W(OBJEKT7 + STEUER0, 0x95);  // MsgVal set
    W(OBJEKT7 + STEUER1, 0xDA);  // CPUUpd set, NewDat set
}

// The last writes: length code, direction transmit, and the request.
void Objekt7Senden(uint8_t dlc) {
    W(OBJEKT7 + KONFIGURATION, static_cast<uint8_t>(dlc * 16 + 8));
    W(OBJEKT7 + STEUER1, 0xE7);  // TxRqst set, CPUUpd reset
}

uint8_t Arbitration0Plus(const tCanKanal& kanal, uint8_t zusatz) {
    return static_cast<uint8_t>((kanal.acArbitration[0] + zusatz) & 0xFF);
}

// The SDO request of the record; the caller holds the lock.
int32_t SdoSenden(tCanKanal& kanal) {
    kanal.bSdoAntwortEmpfangen.store(0);
    if (Objekt7Belegt()) return 1;
    Objekt7Kopf(Arbitration0Plus(kanal, 0xC0), kanal.acArbitration[1]);

    const uint8_t laenge = kanal.cLaenge.load();
    uint8_t daten[8];
    daten[1] = static_cast<uint8_t>(kanal.wSdoIndex & 0xFF);
    daten[2] = static_cast<uint8_t>(kanal.wSdoIndex >> 8);
    daten[3] = kanal.cSdoSubIndex;
    // The size bits of an expedited download follow from the number of data
    // bytes (length - 4); the bytes beyond them go out as 0.
    uint8_t kommando = kanal.cSdoKommando;
    int bildBytes = 4;
    switch (laenge) {
        case 4: bildBytes = 1; break;
        case 5: kommando |= 0x0C; bildBytes = 2; break;
        case 6: kommando |= 0x08; bildBytes = 3; break;
        case 7: kommando |= 0x04; bildBytes = 4; break;
        default: break;
    }
    daten[0] = kommando;
    for (int i = 0; i < 4; ++i) daten[4 + i] = i < bildBytes ? kanal.acSdoAnfrage[4 + i] : 0;

    for (uint32_t i = 0; i < 8; ++i) W(OBJEKT7 + DATEN + i, daten[i]);
    std::memcpy(kanal.acSdoAnfrageGesendet, daten, 8);
    kanal.acLaengen[KANAL_LAENGE_SDO_ANFRAGE].store(laenge);
    Objekt7Senden(8);
    return 0;
}

// RPDO n (1..4) of the record; the caller holds the lock.
int32_t RpdoSenden(tCanKanal& kanal, int n) {
    if (n < 1 || n > 4) return 1;
    if (Objekt7Belegt()) return 1;
    static constexpr uint8_t ZUSATZ[4] = {0x40, 0x60, 0x80, 0xA0};
    Objekt7Kopf(Arbitration0Plus(kanal, ZUSATZ[n - 1]), kanal.acArbitration[1]);
    const uint8_t laenge = kanal.cLaenge.load();
    // The RPDO buffers hold 8 bytes: a longer length goes out as 8.
    const uint8_t dlc = laenge > 8 ? 8 : laenge;
    for (uint32_t i = 0; i < dlc; ++i) W(OBJEKT7 + DATEN + i, kanal.acRpdoDaten[n - 1][i]);
    kanal.acLaengen[KANAL_LAENGE_RPDO1 + 2 * (n - 1)].store(dlc);
    Objekt7Senden(dlc);
    return 0;
}

}  // namespace

void CanKanaeleInitialisieren() {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    for (int i = 0; i < ANZAHL_CAN_KANAELE; ++i) {
        tCanKanal& k = CanKanalData[i];
        const uint16_t id = static_cast<uint16_t>(49 + i);
        k.wCanId = id;
        k.acArbitration[0] = static_cast<uint8_t>(id >> 3);
        k.acArbitration[1] = static_cast<uint8_t>((id & 7) << 5);
        k.wSdoIndex = 0;
        k.cSdoSubIndex = 0;
        k.cSdoKommando = 0;
        k.cLaenge = 0;
        k.bSdoAntwortEmpfangen = 0;
        k.bNodeGuardAntwortEmpfangen = 0;
        k.cNodeGuardZustand = 0;
        k.bEmergencyEmpfangen = 0;
        k.cReserviert = 0;
        k.pWert = k.acSdoAnfrage + 4;
        std::memset(k.acSdoAnfrage, 0, sizeof k.acSdoAnfrage);
        std::memset(k.acSdoAnfrageGesendet, 0, sizeof k.acSdoAnfrageGesendet);
        std::memset(k.acRpdoDaten, 0, sizeof k.acRpdoDaten);
        std::memset(k.acSdoAntwort, 0, sizeof k.acSdoAntwort);
        std::memset(k.acTpdoDaten, 0, sizeof k.acTpdoDaten);
        std::memset(k.acEmergency, 0, sizeof k.acEmergency);
        for (auto& l : k.acLaengen) l = 0;
        k.cReserviert2 = 0;
    }
    CanNodeGuardAnstehend = 0;
}

tCanKanal* CanKanalVonCanId(uint32_t canId) {
    if (canId < 49 || canId > 52) return nullptr;
    return &CanKanalData[canId - 49];
}

int32_t CanKanalSendeSdo(tCanKanal& kanal) {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    return SdoSenden(kanal);
}

int32_t CanKanalSdoAnfordern(tCanKanal& kanal, uint8_t kommando, uint16_t index, uint8_t subIndex, uint8_t laenge,
                             uint32_t wert) {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    kanal.cSdoKommando = kommando;
    kanal.wSdoIndex = index;
    kanal.cSdoSubIndex = subIndex;
    kanal.cLaenge = laenge;
    // The value through the record's value pointer, as a 32-bit store.
    for (int i = 0; i < 4; ++i) kanal.acSdoAnfrage[4 + i] = static_cast<uint8_t>(wert >> (8 * i));
    return SdoSenden(kanal);
}

int32_t CanSendeNmtKommando(uint32_t canId, uint8_t kommando) {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    if (Objekt7Belegt()) return 1;
    Objekt7Kopf(0, 0);  // COB-ID 0x000
    W(OBJEKT7 + DATEN, kommando);
    W(OBJEKT7 + DATEN + 1, static_cast<uint8_t>(canId & 0xFF));
    Objekt7Senden(2);
    return 0;
}

int32_t CanKanalSendeRxPdo1(tCanKanal& kanal) {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    return RpdoSenden(kanal, 1);
}
int32_t CanKanalSendeRxPdo2(tCanKanal& kanal) {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    return RpdoSenden(kanal, 2);
}
int32_t CanKanalSendeRxPdo3(tCanKanal& kanal) {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    return RpdoSenden(kanal, 3);
}
int32_t CanKanalSendeRxPdo4(tCanKanal& kanal) {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    return RpdoSenden(kanal, 4);
}

int32_t CanKanalRxPdoSenden(tCanKanal& kanal, int n, const uint8_t* daten, uint8_t anzahl) {
    if (n < 1 || n > 4) return 1;
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    if (anzahl > 8) anzahl = 8;
    uint8_t* ziel = kanal.acRpdoDaten[n - 1];
    std::memset(ziel, 0, 8);
    if (daten != nullptr) std::memcpy(ziel, daten, anzahl);
    kanal.cLaenge = anzahl;
    return RpdoSenden(kanal, n);
}

void CanKanalSendeObjektParken() {
    std::lock_guard<PrioMutex> sperre(Objekt7Sperre);
    W(OBJEKT7 + STEUER0, 0x55);
    W(OBJEKT7 + STEUER1, 0x59);
    W(OBJEKT7 + ARBITRATION0, 0xC0);
    // The other arbitration bytes, the message configuration and the data.
    for (uint32_t r = ARBITRATION1; r < ARBITRATION1 + 12; ++r) W(OBJEKT7 + r, 0);
    W(OBJEKT7 + STEUER0, 0x97);
    W(OBJEKT7 + STEUER1, 0x55);
}

int32_t CanKanalSendeNodeGuard(tCanKanal& kanal) {
    uint16_t frei = 0;
    if (!CanNodeGuardAnstehend.compare_exchange_strong(frei, kanal.wCanId)) return 1;
    W(OBJEKT6 + STEUER0, 0x55);
    W(OBJEKT6 + STEUER1, 0x59);
    W(OBJEKT6 + ARBITRATION0, Arbitration0Plus(kanal, 0xE0));  // 0x700 + CAN-ID
    W(OBJEKT6 + ARBITRATION1, kanal.acArbitration[1]);
    W(OBJEKT6 + KONFIGURATION, 0x00);  // receive direction, DLC 0
    W(OBJEKT6 + STEUER1, 0x66);        // TxRqst set: the controller sends a remote frame
    // Valid with the receive interrupt on, so that the answer reaches the
    // interrupt service.
    W(OBJEKT6 + STEUER0, 0x9B);
    return 0;
}

int32_t CanKanalNodeGuardAbbrechen(tCanKanal& kanal) {
    uint16_t erwartet = kanal.wCanId;
    if (erwartet == 0 || !CanNodeGuardAnstehend.compare_exchange_strong(erwartet, 0)) return 1;
    return 0;
}

// ---- SDO abort explanations ------------------------------------------------------------------

const char* SdoAbortFehlerklasseText(uint8_t klasse) {
    switch (klasse) {
        case 5: return "Service Error";
        case 6: return "Access Error";
        case 8: return "Other Error";
        default: return "Error not defined";
    }
}

const char* SdoAbortFehlercodeText(uint8_t code) {
    switch (code) {
        case 1: return "Object Access unsuported";
        case 2: return "Object non exist";
        case 3: return "Parameter inconsistent";
        case 4: return "Illegal parameter";
        case 6: return "Hardware fault";
        case 7: return "Type conflict";
        default: return "Error not defined";
    }
}

const char* SdoAbortZusatzcodeText(uint16_t zusatz) {
    switch (zusatz) {
        case 0x10: return "Service parameter with an invalid value";
        case 0x11: return "Sub-Index does not exist";
        case 0x12: return "Length of serviceparameter too high";
        case 0x13: return "Length of serviceparameter too low";
        case 0x20:
        case 0x21:
        case 0x22: return "Service cannot currently be executed";
        case 0x30: return "Value range of parameter exceeded";
        case 0x31: return "Value of parameter too high";
        case 0x32: return "Value of parameter too low";
        case 0x36: return "Parameter value maximum is less than minimum";
        case 0x40: return "Incompatibility with other values";
        case 0x41: return "Data cannot be mapped to the PDO";
        case 0x42: return "PDO length exceeded";
        case 0x43: return "General parameter incompatibility reason";
        case 0x47: return "General inernal incompatibility in the reason";
        default: return "no precis details";
    }
}
