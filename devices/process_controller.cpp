// The process controller machine: one PMA KSvario on an I/O node record.
//
// It identifies the controller (profile 401, name "KSvario"), puts it into
// pre-operational, writes its node-guarding list, starts it and then serves
// the parameter requests of the sequence statements by SDO, one per visit of
// the running state. Its process data run like those of a bus coupler.
#include "devices/process_controller.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "can/configuration.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/errors.h"
#include "core/history.h"
#include "devices/devices.h"
#include "devices/node_steps.h"
#include "platform/shared.h"

tPmaAuftraege atPmaAuftraege[ANZAHL_KNOTEN];

using namespace canio;

namespace {

constexpr uint16_t PROFIL_KSVARIO = 401;
constexpr const char* NAME_KSVARIO = "KSvario";
constexpr int32_t SDO_ZEIT = 1000;
constexpr int32_t RESET_WARTEZEIT = 4000;
constexpr int32_t PREOP_WARTEZEIT = 100;
constexpr int32_t START_WARTEZEIT = 50;
constexpr int32_t FEHLER_EMERGENCY = 323;
constexpr int32_t FEHLER_WERTEBEREICH = 532;
constexpr uint8_t SDO_SCHREIBEN = 0x23;
constexpr int32_t NAME_SEGMENTE_BIS = 53;  // name segments are taken while fewer characters are stored

std::atomic<PmaFertigMelder> gMelder{nullptr};

tPmaAuftraege& Auftraege(const tMCSD& k) {
    const uint32_t i = k.lKnotenIndex < static_cast<uint32_t>(ANZAHL_KNOTEN) ? k.lKnotenIndex : 0;
    return atPmaAuftraege[i];
}

void ParameterAnnehmen(tMCSD& k) {
    tPmaAuftraege& a = Auftraege(k);
    int32_t neu = 0;
    if (a.PmaSchreibeIntegerAuftrag.cAnforderung.load() != 0)
        neu = PMA_SDO_SCHREIBE_INTEGER;
    else if (a.PmaSchreibeFloatAuftrag.cAnforderung.load() != 0)
        neu = PMA_SDO_SCHREIBE_FLOAT;
    else if (a.PmaLeseIntegerAuftrag.cAnforderung.load() != 0)
        neu = PMA_SDO_LESE_INTEGER;
    else if (a.PmaLeseFloatAuftrag.cAnforderung.load() != 0)
        neu = PMA_SDO_LESE_FLOAT;
    if (neu != 0) Beginnen(k, neu, CANIO_IST_INITIALISIERT);
}

// An initialisation skips the reset; only one from an end state resets.
void AnforderungenAnnehmen(tMCSD& k) {
    if (StartAnforderungenAnnehmen(k, CANIO_IST_INITIALISIERT, CANIO_SET_ENTER_PREOPERATIONAL_NODE, IstEndZustand))
        ParameterAnnehmen(k);
}

bool IstKsVario(const tMCSD& k) {
    return k.wGeraeteProfilNummer == PROFIL_KSVARIO && std::strncmp(k.acDeviceName, NAME_KSVARIO, KNOTEN_TEXT_LAENGE) == 0;
}

// The common answer step of an access: the outcome ends the request. A read
// takes answer bytes 4..7 as they stand, whatever size the controller
// announced, and stores them into the request's register before the slot is
// told.
void ZugriffWarten(tMCSD& k, std::atomic<uint8_t>& anforderung, uint32_t ablauf, int art,
                   tPmaLeseAuftrag* lesen = nullptr) {
    const int ergebnis = CanSdoWarten(k);
    if (ergebnis == SDO_WARTEN) return;
    if (ergebnis != SDO_ERFOLG) {
        anforderung = 0;
        SdoFehlerZustand(k, ergebnis);
        return;
    }
    // A request the end of the automatic withdrew while its transfer ran:
    // the late answer neither writes the old statement's register nor marks
    // a slot done.
    if (anforderung.load() == 0) {
        Zurueck(k);
        return;
    }
    if (lesen != nullptr) {
        const uint8_t* a = k.acSDOAntwort;
        const uint32_t wert = static_cast<uint32_t>(a[4]) | static_cast<uint32_t>(a[5]) << 8 | static_cast<uint32_t>(a[6]) << 16 |
               static_cast<uint32_t>(a[7]) << 24;
        if (int32_t* ziel = lesen->plZiel.load(); art == PMA_LESE_INTEGER && ziel != nullptr)
            Speichere(*ziel, static_cast<int32_t>(wert));
        if (float* ziel = lesen->pfZiel.load(); art == PMA_LESE_FLOAT && ziel != nullptr)
            Speichere(*ziel, std::bit_cast<float>(wert));
    }
    PmaFertigMelden(ablauf, art);
    anforderung = 0;
    Zurueck(k);
}

void Lesen(tMCSD& k, tPmaLeseAuftrag& a, int art) {
    if (Schritt(k) == 0) {
        if (SdoLesen(k, a.wIndex, a.cSubIndex)) SchrittSetzen(k, 1);
        return;
    }
    ZugriffWarten(k, a.cAnforderung, a.lAblauf, art, &a);
}

// The identification ends: back to the state it came from.
void IdentifikationBeenden(tMCSD& k) {
    Zurueck(k);
    k.bStarteHoleSlaveDeviceType = 0;
}

// The answer to a segment of the controller's device name (identification,
// sub-step 5). While fewer than 53 characters are stored, a segment adds all
// seven data bytes of its frame, without looking at the segment's own count
// or the announced size; the NUL follows the last byte stored when the last
// segment has come. Otherwise as the other I/O modules: an abort ends the
// name where it stands, a time-out empties it.
void NamensSegmentWarten(tMCSD& k) {
    switch (CanSdoWarten(k)) {
        case SDO_ERFOLG: {
            const uint8_t* a = k.acSDOAntwort;
            int32_t p = std::clamp<int32_t>(k.lSDOSegmentZaehler, 0, KNOTEN_TEXT_LAENGE - 1);
            if (p < NAME_SEGMENTE_BIS) {
                for (int i = 1; i <= 7; ++i) k.acDeviceName[p++] = static_cast<char>(a[i]);
            }
            k.lSDOSegmentZaehler = p;
            if (SdoLetztesSegment(a)) {
                k.acDeviceName[p] = 0;
                IdentifikationBeenden(k);
            } else {
                SchrittSetzen(k, 4);
            }
            break;
        }
        case SDO_ABBRUCH:
            k.acDeviceName[std::clamp<int32_t>(k.lSDOSegmentZaehler, 0, KNOTEN_TEXT_LAENGE - 1)] = 0;
            IdentifikationBeenden(k);
            break;
        case SDO_ZEITUEBERSCHREITUNG:
            std::memset(k.acDeviceName, 0, sizeof k.acDeviceName);
            IdentifikationBeenden(k);
            break;
        default:
            break;
    }
}

// Integer writes go out as 16-bit downloads; a value that does not fit in
// 16 bits is noted in the error history (CAN-ID, object, value) as it leaves.
void Schreiben(tMCSD& k, tPmaSchreibAuftrag& a, int art) {
    if (Schritt(k) == 0) {
        const uint8_t groesse = art == PMA_SCHREIBE_INTEGER ? 2 : 4;
        CanSdoAnfrageLaden(k, SDO_SCHREIBEN, a.wIndex, a.cSubIndex, a.lWert, groesse, SDO_ZEIT);
        if (CanSendeSdoSchreiben(k) != 0) return;
        if (art == PMA_SCHREIBE_INTEGER) {
            const auto wert = static_cast<int32_t>(a.lWert);
            if (wert < -32768 || wert > 65535) FehlerHistorieEintragen(FEHLER_WERTEBEREICH, k.wKnotenId, a.wIndex, wert);
        }
        SchrittSetzen(k, 1);
        return;
    }
    ZugriffWarten(k, a.cAnforderung, a.lAblauf, art);
}

// The reset and pre-operational commands go only to a KSvario; another node
// goes back to state 0. Once the command is queued the step timer starts with
// `zeit` in state `warten`.
void KsVarioBefehl(tMCSD& k, int (*befehl)(uint8_t), int32_t zeit, int32_t warten) {
    if (!IstKsVario(k)) {
        Wechseln(k, CANIO_IST_IN_GRUNDSTELLUNG);
    } else if (befehl(static_cast<uint8_t>(k.wKnotenId)) == 0) {
        k.lSchrittTimeout = zeit;
        ZustandSetzen(k, warten);
    }
}

void EmergencyMelden(tMCSD& k) {
    FehlerMitDreiWertenNummerAn({k.wKnotenId, FEHLER_ACHSE_BLEIBT}, FEHLER_EMERGENCY, k.wKnotenId,
                                k.wEmergencyErrorCode, k.cEmergencyErrorRegister);
    SdoTraceSichern(k);
    k.lAktionUndKommunikationStatusGespeichert = CANIO_IST_INITIALISIERT;
    ZustandSetzen(k, CANIO_FEHLER_LEISTUNGSTEIL);
}

}  // namespace

void PmaFertigMelderRegistrieren(PmaFertigMelder melder) { gMelder = melder; }

void PmaFertigMelden(uint32_t ablauf, int art) {
    if (PmaFertigMelder m = gMelder.load(); m != nullptr) m(ablauf, art);
}

void PmaAuftraegeLoeschen() {
    for (tPmaAuftraege& a : atPmaAuftraege) {
        a.PmaLeseIntegerAuftrag.cAnforderung = 0;
        a.PmaLeseFloatAuftrag.cAnforderung = 0;
        a.PmaLeseIntegerAuftrag.plZiel = nullptr;
        a.PmaLeseFloatAuftrag.pfZiel = nullptr;
        a.PmaSchreibeIntegerAuftrag.cAnforderung = 0;
        a.PmaSchreibeFloatAuftrag.cAnforderung = 0;
    }
}

int KsVarioSdoListeLaden(tMCSD& k) {
    k.atSDOListe[0] = SdoListenEintrag(0x100D, 0, 5, 1);
    k.atSDOListe[1] = SdoListenEintrag(0x100C, 0, 500, 2);
    CanSdoListeSetzen(k, k.atSDOListe, 2);
    return 0;
}

void KsVarioKnoten(tMCSD& k) {
    AnforderungenAnnehmen(k);
    const auto id = static_cast<uint8_t>(k.wKnotenId);
    tPmaAuftraege& a = Auftraege(k);
    switch (Zustand(k)) {
        case CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE:
            if (Schritt(k) == 5)
                NamensSegmentWarten(k);
            else
                Identifizieren(k, false);
            break;
        case CANIO_PRUEFE_OB_DEVICE_TYPE_DA:
            AnwesenheitPruefen(k, IstIoProfil);
            break;
        case CANIO_SET_RESET_NODE:
            KsVarioBefehl(k, CanSetResetNode, RESET_WARTEZEIT, CANIO_WARTEZEIT_NACH_SET_RESET_NODE);
            break;
        case CANIO_WARTEZEIT_NACH_SET_RESET_NODE:
            if (WartezeitUm(k)) ZustandSetzen(k, CANIO_SET_ENTER_PREOPERATIONAL_NODE);
            break;
        case CANIO_SET_ENTER_PREOPERATIONAL_NODE:
            KsVarioBefehl(k, CanSetEnterPreoperationalNode, PREOP_WARTEZEIT,
                          CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE);
            break;
        case CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE:
            if (WartezeitUm(k)) {
                KsVarioSdoListeLaden(k);
                k.lAktionUndKommunikationStatusGespeichert = CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE;
                ZustandSetzen(k, CANIO_SET_PDO_MAPPING);
            }
            break;
        case CANIO_SET_PDO_MAPPING:
            if (ListeSenden(k, true)) {
                k.cRpdoLaenge[0] = 8;
                Wechseln(k, CANIO_SET_START_NODE);
            }
            break;
        case CANIO_SET_START_NODE:
            if (CanSetStartNode(id) == 0) {
                k.lSchrittTimeout = START_WARTEZEIT;
                ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_START_NODE);
            }
            break;
        case CANIO_WARTEZEIT_NACH_SET_START_NODE:
            if (WartezeitUm(k)) {
                ZustandSetzen(k, CANIO_IST_INITIALISIERT);
                k.bInitialisierungLaeuft = 0;
                k.cHeartbeatEmpfangen = 0;
            }
            break;
        case PMA_SDO_LESE_INTEGER:
            Lesen(k, a.PmaLeseIntegerAuftrag, PMA_LESE_INTEGER);
            break;
        case PMA_SDO_LESE_FLOAT:
            Lesen(k, a.PmaLeseFloatAuftrag, PMA_LESE_FLOAT);
            break;
        case PMA_SDO_SCHREIBE_INTEGER:
            Schreiben(k, a.PmaSchreibeIntegerAuftrag, PMA_SCHREIBE_INTEGER);
            break;
        case PMA_SDO_SCHREIBE_FLOAT:
            Schreiben(k, a.PmaSchreibeFloatAuftrag, PMA_SCHREIBE_FLOAT);
            break;
        case CANIO_SDO_TIME_OUT_ERROR_ERKANNT:
            SdoZeitFehler(k);
            break;
        case CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT:
            SdoKommunikationsFehler(k);
            break;
        case CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT:
            EmergencyMelden(k);
            break;
        default:
            break;
    }
}
