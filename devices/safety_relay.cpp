// The safety relay machine: one PILZ PNOZmulti on CAN-ID 53 (node record 48).
//
// It identifies the relay (device type 0, one of its two names and its vendor
// id), resets it, writes the heartbeat list of two entries and starts it. The
// 32 bytes of process data each way are moved by the master (TPDO3/4, RPDOs)
// and by the two TPDO parsers here; the heartbeat is watched by the master.
#include <cstdint>
#include <cstring>

#include "can/configuration.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "devices/devices.h"
#include "devices/node_steps.h"
#include "devices/parsers.h"
#include "devices/process_controller.h"

using namespace canio;

namespace {

constexpr uint32_t PNOZ_HERSTELLER = 393;
constexpr const char* PNOZ_NAMEN[] = {"PNOZ m ES CANopen", "PNOZmulti mc6p CANopen"};
constexpr int32_t RESET_WARTEZEIT = 1000;
constexpr int32_t PREOP_WARTEZEIT = 100;
constexpr int32_t START_WARTEZEIT = 2000;
constexpr int32_t FEHLER_SDO_ABBRUCH = 302;

// A presence check always runs the whole identification first.
void AnforderungenAnnehmen(tMCSD& k) {
    const int32_t z = Zustand(k);
    if (z == CANIO_IST_IN_GRUNDSTELLUNG) {
        if (k.bStarteHoleSlaveDeviceType.load() != 0 || k.bPruefeObSlaveDa.load() != 0) {
            k.lSchrittTimeout = 0;
            Beginnen(k, CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE, z);
        }
    } else if (z == CANIO_ERKANNT) {
        if (IdentifikationAnnehmen(k, z, false)) return;
        if (k.bPruefeObSlaveDa.load() != 0) {
            k.lSDOListenPosition = 0;
            Beginnen(k, CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE, z);
            return;
        }
        InitialisierungAnnehmen(k, z, CANIO_STARTE_INITIALISIERUNG);
    } else if (z == CANIO_IST_INITIALISIERT) {
        if (IdentifikationAnnehmen(k, z, false)) return;
        InitialisierungAnnehmen(k, z, CANIO_STARTE_INITIALISIERUNG);
    } else if (IstEndZustand(z)) {
        EndZustandAnnehmen(k, z);
    }
}

bool IstPnozName(const char* name) {
    for (const char* n : PNOZ_NAMEN) {
        if (std::strncmp(name, n, KNOTEN_TEXT_LAENGE) == 0) return true;
    }
    return false;
}

void Anwesenheit(tMCSD& k) {
    k.bPruefeObSlaveDa = 0;
    const bool pnoz = k.wGeraeteProfilNummer == 0 && k.cGeraeteProfilType == 0 && IstPnozName(k.acDeviceName) &&
                      k.lVendorID == PNOZ_HERSTELLER;
    Wechseln(k, pnoz ? CANIO_ERKANNT : CANIO_IST_IN_GRUNDSTELLUNG);
}

void PreoperationalWarten(tMCSD& k) {
    if (!WartezeitUm(k)) return;
    PnozSdoListeLaden(k);
    k.lAktionUndKommunikationStatusGespeichert = Zustand(k);
    ZustandSetzen(k, CANIO_SET_PDO_MAPPING);
}

void AbbruchFehler(tMCSD& k) {
    FehlerMitDreiWertenNummerAn({KNOTEN_ID_SICHERHEITSRELAIS, FEHLER_ACHSE_BLEIBT}, FEHLER_SDO_ABBRUCH,
                                KNOTEN_ID_SICHERHEITSRELAIS, k.wSDOIndex, k.cSDOSubIndex);
    SdoTraceSichern(k);
    AnforderungenLoeschen(k);
    ZustandSetzen(k, CANIO_SDO_KOMMUNIKATIONS_ERROR);
}

// The frame's 8 data bytes into the four words of its slice of PnozEingangsabbild.
void EingangsScheibe(std::atomic<uint16_t>* worte, const tCanEmpfangsTelegramm* t) {
    if (t == nullptr) return;
    for (int i = 0; i < 4; ++i) {
        worte[i] = static_cast<uint16_t>(t->acDaten[2 * i] | t->acDaten[2 * i + 1] << 8);
    }
}

}  // namespace

int PnozSdoListeLaden(tMCSD& k) {
    k.atSDOListe[0] = SdoListenEintrag(0x1016, 1, 0x007E07D0, 4);
    k.atSDOListe[1] = SdoListenEintrag(0x1017, 0, 402, 2);
    CanSdoListeSetzen(k, k.atSDOListe, 2);
    return 0;
}

void PnozMultiKnoten(tMCSD& k) {
    AnforderungenAnnehmen(k);
    const uint8_t id = KNOTEN_ID_SICHERHEITSRELAIS;
    switch (Zustand(k)) {
        case CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE:
            Identifizieren(k, true);
            break;
        case CANIO_PRUEFE_OB_DEVICE_TYPE_DA:
            Anwesenheit(k);
            break;
        case CANIO_SET_RESET_NODE:
            if (CanSetResetNode(id) == 0) {
                k.lSchrittTimeout = RESET_WARTEZEIT;
                ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_RESET_NODE);
            }
            break;
        case CANIO_WARTEZEIT_NACH_SET_RESET_NODE:
            if (WartezeitUm(k)) ZustandSetzen(k, CANIO_STARTE_INITIALISIERUNG);
            break;
        case CANIO_STARTE_INITIALISIERUNG:
            ZustandSetzen(k, CANIO_SET_ENTER_PREOPERATIONAL_NODE);
            break;
        case CANIO_SET_ENTER_PREOPERATIONAL_NODE:
            if (CanSetEnterPreoperationalNode(id) == 0) {
                k.lSchrittTimeout = PREOP_WARTEZEIT;
                ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE);
                PreoperationalWarten(k);
            }
            break;
        case CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE:
            PreoperationalWarten(k);
            break;
        case CANIO_SET_PDO_MAPPING:
            if (ListeSenden(k, false)) ZustandSetzen(k, CANIO_SET_START_NODE);
            break;
        case CANIO_SET_START_NODE:
            if (CanSetStartNode(id) == 0) {
                k.lSchrittTimeout = START_WARTEZEIT;
                k.cHeartbeatEmpfangen = 0;
                ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_START_NODE);
            }
            break;
        case CANIO_WARTEZEIT_NACH_SET_START_NODE: {
            const int32_t vorher = Herunterzaehlen(k);
            if (k.cHeartbeatEmpfangen.load() != 0 && vorher >= 1) {
                k.bInitialisierungLaeuft = 0;
                ZustandSetzen(k, CANIO_IST_INITIALISIERT);
            } else if (vorher < 1) {
                // A relay without heartbeat is taken as running; its
                // supervision starts as if one had just come.
                k.bInitialisierungLaeuft = 0;
                k.cHeartbeatEmpfangen = 2;
                ZustandSetzen(k, CANIO_IST_INITIALISIERT);
            }
            break;
        }
        case CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT:
            AbbruchFehler(k);
            break;
        default:
            // Idle, running and end states only take requests.
            break;
    }
}

void CanEmpfangPnozTxPdo1(const tCanEmpfangsTelegramm* t) { EingangsScheibe(PnozEingangsabbild, t); }
void CanEmpfangPnozTxPdo2(const tCanEmpfangsTelegramm* t) { EingangsScheibe(PnozEingangsabbild + 4, t); }
