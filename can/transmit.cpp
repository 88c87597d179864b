// Frame transmission: the object choice over the five general transmit
// objects, the register sequences, NMT, SYNC, the master heartbeat, frames
// from templates, the baud-rate detection frames and the master start.
#include "can/transmit.h"

#include <mutex>

#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "core/config.h"
#include "platform/can_chip.h"
#include "platform/shared.h"
#include "platform/mutex.h"

std::atomic<uint8_t> bSyncAngefordert{0};
std::atomic<uint32_t> lBaudrateTelegrammZaehler{0};
std::atomic<uint32_t> lAnzahlSendeObjektBelegt{0};

namespace {

// Object choice plus register writes must not be entered by a second thread:
// between the free test and the final transmit request the object is ours.
PrioMutex SendeSperre;

// Register offsets within a message object.
constexpr uint32_t STEUER0 = 0;
constexpr uint32_t STEUER1 = 1;
constexpr uint32_t ARBITRATION0 = 2;
constexpr uint32_t ARBITRATION1 = 3;
constexpr uint32_t KONFIGURATION = 6;
constexpr uint32_t DATEN = 7;

constexpr uint32_t ObjektAdresse(uint32_t objekt) { return 0x10u * objekt; }

// The TxRqst pair of control 1 reads 01 (reset) when no transmission is pending.
bool ObjektFrei(uint32_t objekt) {
    const uint8_t steuer1 = CanRegisterLesen(ObjektAdresse(objekt) + STEUER1);
    return ((steuer1 >> 4) & 0x03) == 0x01;
}

uint32_t ObjektVonEintrag(int eintrag) { return CAN_ERSTES_SENDE_OBJEKT + static_cast<uint32_t>(eintrag); }

// Chooses the object for the key. -1 when none is usable.
int ObjektWaehlen(const uint8_t schluessel[2], bool* schonBelegt) {
    const int gefunden = CanSucheSendeObjekt(schluessel[0], schluessel[1]);
    if (gefunden >= 0) {
        // Frames of one key keep their order: only the object holding the key
        // may take the next one.
        *schonBelegt = true;
        return ObjektFrei(ObjektVonEintrag(gefunden)) ? gefunden : -1;
    }
    *schonBelegt = false;
    for (int eintrag = 0; eintrag < ANZAHL_CAN_SENDEOBJEKTE; ++eintrag) {
        if (ObjektFrei(ObjektVonEintrag(eintrag))) return eintrag;
    }
    return -1;
}

void Schreiben(uint32_t basis, uint32_t register_, uint8_t wert) { CanRegisterSchreiben(basis + register_, wert); }

void ArbitrationSchreiben(uint32_t basis, int eintrag, bool schonBelegt, const tCanSendeRahmen& rahmen) {
    Schreiben(basis, ARBITRATION0, rahmen.acArbitration[0]);
    Schreiben(basis, ARBITRATION1, rahmen.acArbitration[1]);
    if (!schonBelegt && !rahmen.ohneSchluessel) {
        CanSendeObjektBelegung[eintrag].cArbitration0 = rahmen.acSchluessel[0];
        CanSendeObjektBelegung[eintrag].cArbitration1 = rahmen.acSchluessel[1];
    }
}

void DatenSchreiben(uint32_t basis, const tCanSendeRahmen& rahmen, uint8_t anzahl) {
    if (anzahl > 8) anzahl = 8;
    for (uint32_t i = 0; i < anzahl; ++i) Schreiben(basis, DATEN + i, rahmen.acDaten[i]);
}

void RegisterFolgeSchreiben(int eintrag, bool schonBelegt, const tCanSendeRahmen& rahmen, CanSendeFolge folge) {
    const uint32_t basis = ObjektAdresse(ObjektVonEintrag(eintrag));
    switch (folge) {
        case CanSendeFolge::Allgemein:
            Schreiben(basis, STEUER0, 0x55);  // MsgVal, TXIE, RXIE, IntPnd reset
            Schreiben(basis, STEUER1, 0xD9);  // TxRqst reset, CPUUpd set, NewDat reset
            ArbitrationSchreiben(basis, eintrag, schonBelegt, rahmen);
            Schreiben(basis, STEUER0, 0x95);  // MsgVal set
            Schreiben(basis, STEUER1, 0xDA);  // CPUUpd set, NewDat set
            DatenSchreiben(basis, rahmen, rahmen.cDatenAnzahl);
            Schreiben(basis, KONFIGURATION, rahmen.cKonfiguration);
            Schreiben(basis, STEUER1, 0xE7);  // TxRqst set, CPUUpd reset
            break;
        case CanSendeFolge::Rpdo:
            Schreiben(basis, STEUER0, 0x55);
            Schreiben(basis, STEUER1, 0xD9);
            ArbitrationSchreiben(basis, eintrag, schonBelegt, rahmen);
            Schreiben(basis, STEUER0, 0x95);
            Schreiben(basis, STEUER1, 0x5A);  // RmtPnd and TxRqst reset, CPUUpd and NewDat set
            DatenSchreiben(basis, rahmen, 8);
            Schreiben(basis, KONFIGURATION, rahmen.cKonfiguration);
            Schreiben(basis, STEUER1, 0xE6);  // TxRqst set, CPUUpd reset, NewDat set
            break;
        case CanSendeFolge::Baudrate:
            Schreiben(basis, STEUER0, 0x55);
            Schreiben(basis, STEUER1, 0x59);  // RmtPnd and TxRqst reset, CPUUpd set, NewDat reset
            ArbitrationSchreiben(basis, eintrag, schonBelegt, rahmen);
            Schreiben(basis, STEUER0, 0xBF);  // MsgVal set, the other pairs unchanged
            Schreiben(basis, STEUER1, 0xFA);  // CPUUpd set, NewDat set
            DatenSchreiben(basis, rahmen, 8);
            Schreiben(basis, KONFIGURATION, 0x88);
            Schreiben(basis, STEUER1, 0xF7);  // CPUUpd reset
            Schreiben(basis, STEUER1, 0xE7);  // TxRqst set
            break;
    }
}

// A frame with the key of its own identifier.
tCanSendeRahmen RahmenFuer(uint16_t cobId, const uint8_t* daten, uint8_t anzahl, uint8_t dlc) {
    tCanSendeRahmen r{};
    r.acArbitration[0] = static_cast<uint8_t>((cobId >> 3) & 0xFF);
    r.acArbitration[1] = static_cast<uint8_t>((cobId & 0x07) << 5);
    r.acSchluessel[0] = r.acArbitration[0];
    r.acSchluessel[1] = r.acArbitration[1];
    if (anzahl > 8) anzahl = 8;
    for (uint8_t i = 0; i < anzahl; ++i) r.acDaten[i] = daten[i];
    r.cDatenAnzahl = anzahl;
    r.cKonfiguration = static_cast<uint8_t>(((dlc & 0x0F) << 4) | 0x08);
    return r;
}

int SendeNmt(uint8_t kommando, uint8_t knotenId) {
    const uint8_t daten[2] = {kommando, knotenId};
    tCanSendeRahmen r = RahmenFuer(0x000, daten, 2, 2);
    return CanRahmenSenden(r, CanSendeFolge::Allgemein);
}

// The baud-rate frame names the object it goes through: 100 for the object
// that already held its key, else the object's number 0..4.
void BaudrateObjektEintragen(int eintrag, bool schonBelegt, tCanSendeRahmen& rahmen, void*) {
    rahmen.acDaten[0] = schonBelegt ? 100 : static_cast<uint8_t>(eintrag);
}

}  // namespace

int CanSucheSendeObjekt(uint8_t schluessel0, uint8_t schluessel1) {
    for (int eintrag = 0; eintrag < ANZAHL_CAN_SENDEOBJEKTE; ++eintrag) {
        if (CanSendeObjektBelegung[eintrag].cArbitration0 == schluessel0 &&
            CanSendeObjektBelegung[eintrag].cArbitration1 == schluessel1) {
            return eintrag;
        }
    }
    return -1;
}

int CanRahmenSenden(tCanSendeRahmen& rahmen, CanSendeFolge folge, CanSendeVorbereitung vorbereitung,
                    void* kontext) {
    std::lock_guard<PrioMutex> sperre(SendeSperre);
    bool schonBelegt = false;
    const int eintrag = ObjektWaehlen(rahmen.acSchluessel, &schonBelegt);
    if (eintrag < 0) {
        lAnzahlSendeObjektBelegt.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    if (vorbereitung != nullptr) vorbereitung(eintrag, schonBelegt, rahmen, kontext);
    RegisterFolgeSchreiben(eintrag, schonBelegt, rahmen, folge);
    return 0;
}

// ---- network services --------------------------------------------------------------

int CanSyncAnfordern() {
    // Object 9 was prepared once by the controller set-up (COB-ID 0x080, DLC 0);
    // a request while the previous SYNC is still pending only sets TxRqst again.
    const uint32_t basis = ObjektAdresse(CAN_SYNC_OBJEKT);
    CanRegisterSchreiben(basis + STEUER1, 0xDE);  // TxRqst reset, NewDat set
    CanRegisterSchreiben(basis + STEUER1, 0xEF);  // TxRqst set
    bSyncAngefordert = 1;
    return 0;
}

int CanSendeHeartbeat() {
    // COB-ID 0x77E (the master's node id 126), state 5 = operational.
    const uint8_t daten[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    tCanSendeRahmen r = RahmenFuer(0x77E, daten, 8, 1);
    return CanRahmenSenden(r, CanSendeFolge::Allgemein);
}

int CanSetResetNode(uint8_t knotenId) { return SendeNmt(0x81, knotenId); }
int CanSetEnterPreoperationalNode(uint8_t knotenId) { return SendeNmt(0x80, knotenId); }
int CanSetStartNode(uint8_t knotenId) { return SendeNmt(0x01, knotenId); }

int CanSendeTelegramm(const CanTelegrammVorlage* vorlage) {
    if (vorlage == nullptr) return 1;
    tCanSendeRahmen r{};
    r.acSchluessel[0] = vorlage->acArbitration[0];
    r.acSchluessel[1] = vorlage->acArbitration[1];
    r.acArbitration[0] = vorlage->acArbitration[0];
    r.acArbitration[1] = vorlage->acArbitration[1];
    for (int i = 0; i < 8; ++i) r.acDaten[i] = vorlage->acDaten[i];
    r.cDatenAnzahl = 8;
    // A length above 8 is kept as the template says (the controller sends at
    // most eight bytes).
    r.cKonfiguration = static_cast<uint8_t>((vorlage->cLaenge * 16 + 8) & 0xFF);
    return CanRahmenSenden(r, CanSendeFolge::Allgemein);
}

int CanSendeBaudrateErkennungsPdo(uint32_t telegramm, uint32_t tick, uint32_t laufendeNummer) {
    const uint32_t c = laufendeNummer;
    tCanSendeRahmen r{};
    r.acArbitration[0] = static_cast<uint8_t>((((c & 0xF8) >> 3) + 0xA0) & 0xFF);
    r.acArbitration[1] = static_cast<uint8_t>((c * 32) & 0xE0);
    r.acSchluessel[0] = r.acArbitration[0];
    r.acSchluessel[1] = r.acArbitration[1];
    r.acDaten[1] = static_cast<uint8_t>(telegramm);
    r.acDaten[3] = static_cast<uint8_t>(tick & 0xFF);
    r.acDaten[7] = static_cast<uint8_t>(c & 0xFF);
    r.cDatenAnzahl = 8;
    r.cKonfiguration = 0x88;
    return CanRahmenSenden(r, CanSendeFolge::Baudrate, BaudrateObjektEintragen);
}

int CanMasterStarten() {
    CanRoutingTabelleInitialisieren();
    CanKnotenDatenInitialisieren();
    bSyncAngefordert = 0;
    // The controller at the configured bit rate; this also clears the send
    // keys and starts the interrupt handling (a thread in real time, a device
    // step in simulation).
    CanStarteMitBaudrate();
    Speichere(Systemkonfiguration.bCanProzessdaten, 1);
    // A CAN interface that was named but cannot be opened leaves the
    // controller without a bus: the start-up ends rather than run blind.
    return Can82527TransportVerfuegbar() ? 0 : 1;
}
