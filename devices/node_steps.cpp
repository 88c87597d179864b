// The steps shared by the machines of the CAN I/O modules, the safety relay,
// the process controller and the RFID units: request intake, SDO reads and
// waits, identification, presence check, the device-type reads after the
// reset, job lists and the SDO error states. Each call does at most one step
// and queues at most one frame; none waits.
#include "devices/node_steps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "can/classification.h"
#include "can/configuration.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "core/errors.h"
#include "devices/devices.h"

namespace canio {

namespace {

constexpr int32_t SDO_ZEIT = 1000;     // calls per SDO exchange
constexpr int32_t RESET_VERSUCHE = 10;  // device-type reads after the reset

constexpr uint8_t SDO_LESEN = 0x40;

constexpr uint16_t OBJ_GERAETETYP = 0x1000;
constexpr uint16_t OBJ_GERAETENAME = 0x1008;
constexpr uint16_t OBJ_HERSTELLER = 0x1018;

constexpr int32_t FEHLER_SDO_ZEIT = 301;

void ProfilSpeichern(tMCSD& k) {
    k.wGeraeteProfilNummer = static_cast<uint16_t>(k.acSDOAntwort[4] | k.acSDOAntwort[5] << 8);
    k.cGeraeteProfilType = k.acSDOAntwort[6];
    k.cGeraeteProfilZusatz = k.acSDOAntwort[7];
}

void NameLeeren(tMCSD& k) { std::memset(k.acDeviceName, 0, sizeof k.acDeviceName); }

void IdentifikationBeenden(tMCSD& k) {
    Zurueck(k);
    k.bStarteHoleSlaveDeviceType = 0;
}

// The name read is over: the identification ends, or goes on to the vendor
// id (sub-step 16) for a machine that checks it.
void NameFertig(tMCSD& k, bool herstellerLesen) {
    if (herstellerLesen)
        SchrittSetzen(k, 16);
    else
        IdentifikationBeenden(k);
}

// One segment answer of the device name: its data bytes (7 - n of them) are
// stored while the announced length lasts and the field has room; the name
// keeps at most 59 characters and its NUL.
void NamensSegmentSpeichern(tMCSD& k) {
    const uint8_t* a = k.acSDOAntwort;
    int32_t p = std::clamp<int32_t>(k.lSDOSegmentZaehler, 0, KNOTEN_TEXT_LAENGE - 1);
    const int daten = SdoSegmentLaenge(a);
    for (int i = 1; i <= daten; ++i) {
        const int32_t vorher = k.lSdoSegmentLaenge;
        k.lSdoSegmentLaenge = vorher - 1;
        if (vorher > 0 && p < KNOTEN_TEXT_LAENGE - 1) k.acDeviceName[p++] = static_cast<char>(a[i]);
    }
    k.acDeviceName[p] = 0;
    k.lSDOSegmentZaehler = p;
}

}  // namespace

bool IstEndZustand(int32_t z) {
    return z == CANIO_NODE_GUARD_ERROR || z == CANIO_SDO_TIME_OUT_ERROR || z == CANIO_SDO_KOMMUNIKATIONS_ERROR ||
           z == CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR || z == CANIO_FEHLER_LEISTUNGSTEIL;
}

// ---- requests ------------------------------------------------------------------------------

bool IdentifikationAnnehmen(tMCSD& k, int32_t z, bool auchPruefen) {
    if (k.bStarteHoleSlaveDeviceType.load() != 0) {
        k.lSchrittTimeout = 0;
        Beginnen(k, CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE, z);
        return true;
    }
    if (auchPruefen && k.bPruefeObSlaveDa.load() != 0) {
        k.lSDOListenPosition = 0;
        Beginnen(k, CANIO_PRUEFE_OB_DEVICE_TYPE_DA, z);
        return true;
    }
    return false;
}

bool InitialisierungAnnehmen(tMCSD& k, int32_t z, int32_t neu) {
    if (k.bStarteInitialisierung.load() == 0) return false;
    // Running is shown before the request is taken back: the start sequence
    // in another thread waits while either flag is set, and must never see
    // both clear before the node's block counts are read.
    k.bInitialisierungLaeuft = 1;
    k.bStarteInitialisierung = 0;
    Beginnen(k, neu, z);
    return true;
}

void EndZustandAnnehmen(tMCSD& k, int32_t z) {
    if (k.bPruefeObSlaveDa.load() != 0) {
        // Through state 0 to the presence check in the next call.
        k.lSDOListenPosition = 0;
        k.lAktionUndKommunikationStatusGespeichert = z;
        ZustandSetzen(k, CANIO_IST_IN_GRUNDSTELLUNG);
        return;
    }
    // A new initialisation resets the node first.
    InitialisierungAnnehmen(k, z, CANIO_SET_RESET_NODE);
}

bool StartAnforderungenAnnehmen(tMCSD& k, int32_t laufend, int32_t initialisierung, bool (*istEnde)(int32_t)) {
    const int32_t z = Zustand(k);
    if (z == CANIO_IST_IN_GRUNDSTELLUNG) {
        IdentifikationAnnehmen(k, z, true);
    } else if (z == CANIO_ERKANNT) {
        if (!IdentifikationAnnehmen(k, z, true)) InitialisierungAnnehmen(k, z, initialisierung);
    } else if (z == laufend) {
        // The presence check is not taken while the node runs.
        if (IdentifikationAnnehmen(k, z, false)) return false;
        return !InitialisierungAnnehmen(k, z, initialisierung);
    } else if (istEnde(z)) {
        EndZustandAnnehmen(k, z);
    }
    return false;
}

void AnforderungenLoeschen(tMCSD& k) {
    k.bPruefeObSlaveDa = 0;
    k.bStarteInitialisierung = 0;
    k.bInitialisierungLaeuft = 0;
}

void FehlerMitObjekt(tMCSD& k, int32_t nummer) {
    FehlerMitDreiWertenNummerAn({k.wKnotenId, FEHLER_ACHSE_BLEIBT}, nummer, k.wKnotenId, k.wSDOIndex, k.cSDOSubIndex);
}

// ---- SDO exchanges -------------------------------------------------------------------------

bool SdoLesen(tMCSD& k, uint16_t index, uint8_t sub) {
    CanSdoAnfrageLaden(k, SDO_LESEN, index, sub, 0, 0, SDO_ZEIT);
    return CanSendeSdoAnfrage(k) == 0;
}

void SdoFehlerZustand(tMCSD& k, int ergebnis) {
    if (ergebnis == SDO_ABBRUCH) Wechseln(k, CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT);
    if (ergebnis == SDO_ZEITUEBERSCHREITUNG) Wechseln(k, CANIO_SDO_TIME_OUT_ERROR_ERKANNT);
}

bool SdoAntwort(tMCSD& k) {
    const int ergebnis = CanSdoWarten(k);
    if (ergebnis == SDO_ERFOLG) return true;
    SdoFehlerZustand(k, ergebnis);
    return false;
}

// ---- start-up steps -------------------------------------------------------------------------

void Identifizieren(tMCSD& k, bool herstellerLesen) {
    switch (Schritt(k)) {
        case 0:
            if (SdoLesen(k, OBJ_GERAETETYP, 0)) SchrittSetzen(k, 1);
            break;
        case 1:
            switch (CanSdoWarten(k)) {
                case SDO_ERFOLG:
                    ProfilSpeichern(k);
                    SchrittSetzen(k, 2);
                    break;
                case SDO_ABBRUCH:
                case SDO_ZEITUEBERSCHREITUNG:
                    k.wGeraeteProfilNummer = 0;
                    k.cGeraeteProfilType = 0;
                    k.cGeraeteProfilZusatz = 0;
                    IdentifikationBeenden(k);
                    break;
                default:
                    break;
            }
            break;
        case 2:
            if (SdoLesen(k, OBJ_GERAETENAME, 0)) SchrittSetzen(k, 3);
            break;
        case 3:
            switch (CanSdoWarten(k)) {
                case SDO_ERFOLG: {
                    const uint8_t* a = k.acSDOAntwort;
                    NameLeeren(k);
                    if (const int n = SdoExpeditedLaenge(a); n > 0) {
                        // The whole name in the answer (0x43: four characters).
                        std::memcpy(k.acDeviceName, a + 4, static_cast<size_t>(n));
                        NameFertig(k, herstellerLesen);
                        break;
                    }
                    // A segmented upload follows; without a size the segments
                    // tell where the name ends.
                    const uint32_t groesse = SdoAbortCodeLesen(a + 4);
                    k.cSDOToggle = 0;
                    k.lSdoSegmentLaenge =
                        (a[0] & 0x01) != 0 ? static_cast<int32_t>(std::min<uint32_t>(groesse, INT32_MAX)) : INT32_MAX;
                    k.lSDOSegmentZaehler = 0;
                    SchrittSetzen(k, 4);
                    break;
                }
                case SDO_ABBRUCH:
                    NameLeeren(k);
                    NameFertig(k, herstellerLesen);
                    break;
                case SDO_ZEITUEBERSCHREITUNG:
                    NameLeeren(k);
                    IdentifikationBeenden(k);
                    break;
                default:
                    break;
            }
            break;
        case 4:
            k.wSDOIndex = OBJ_GERAETENAME;
            k.cSDOSubIndex = 0;
            if (CanSendeSdoSegmentAnfrage(k, SDO_ZEIT) == 0) SchrittSetzen(k, 5);
            break;
        case 5:
            switch (CanSdoWarten(k)) {
                case SDO_ERFOLG:
                    NamensSegmentSpeichern(k);
                    if (SdoLetztesSegment(k.acSDOAntwort)) {
                        k.acDeviceName[k.lSDOSegmentZaehler] = 0;
                        NameFertig(k, herstellerLesen);
                    } else {
                        SchrittSetzen(k, 4);
                    }
                    break;
                case SDO_ABBRUCH:
                    // An abort ends the name where it stands; its code is no text.
                    k.acDeviceName[std::clamp<int32_t>(k.lSDOSegmentZaehler, 0, KNOTEN_TEXT_LAENGE - 1)] = 0;
                    NameFertig(k, herstellerLesen);
                    break;
                case SDO_ZEITUEBERSCHREITUNG:
                    NameLeeren(k);
                    NameFertig(k, herstellerLesen);
                    break;
                default:
                    break;
            }
            break;
        case 16:
            if (herstellerLesen && SdoLesen(k, OBJ_HERSTELLER, 1)) SchrittSetzen(k, 17);
            if (!herstellerLesen) SchrittSetzen(k, 0);
            break;
        case 17:
            switch (CanSdoWarten(k)) {
                case SDO_ERFOLG:
                    k.lVendorID = SdoAbortCodeLesen(k.acSDOAntwort + 4);
                    k.bStarteHoleSlaveDeviceType = 0;
                    if (k.bPruefeObSlaveDa.load() != 0) {
                        // The presence check evaluates what was read.
                        k.lSDOListenPosition = 0;
                        Wechseln(k, CANIO_PRUEFE_OB_DEVICE_TYPE_DA);
                    } else {
                        Zurueck(k);
                    }
                    break;
                case SDO_ABBRUCH:
                case SDO_ZEITUEBERSCHREITUNG:
                    k.lVendorID = 0;
                    IdentifikationBeenden(k);
                    break;
                default:
                    break;
            }
            break;
        default:
            SchrittSetzen(k, 0);
            break;
    }
}

bool IstIoProfil(const tMCSD& k) { return k.wGeraeteProfilNummer == PROFIL_IO; }

void AnwesenheitPruefen(tMCSD& k, bool (*erkannt)(const tMCSD&)) {
    if (Schritt(k) == 0) {
        if (SdoLesen(k, OBJ_GERAETETYP, 0)) SchrittSetzen(k, 1);
        return;
    }
    switch (CanSdoWarten(k)) {
        case SDO_ERFOLG:
            ProfilSpeichern(k);
            if (!erkannt(k)) {
                Wechseln(k, CANIO_IST_IN_GRUNDSTELLUNG);
            } else {
                k.bPruefeObSlaveDa = 0;
                Wechseln(k, CANIO_ERKANNT);
            }
            break;
        case SDO_ABBRUCH:
        case SDO_ZEITUEBERSCHREITUNG:
            // The request stays set: the check starts again from the saved state.
            Zurueck(k);
            break;
        default:
            break;
    }
}

void NachResetPruefen(tMCSD& k, int32_t fehlerZustand) {
    switch (Schritt(k)) {
        case 0:
            if (WartezeitUm(k)) {
                k.lSDOListenPosition = RESET_VERSUCHE;
                SchrittSetzen(k, 1);
            }
            break;
        case 1:
            if (SdoLesen(k, OBJ_GERAETETYP, 0)) SchrittSetzen(k, 2);
            break;
        case 2:
            switch (CanSdoWarten(k)) {
                case SDO_ERFOLG:
                    Wechseln(k, CANIO_STARTE_INITIALISIERUNG);
                    break;
                case SDO_ABBRUCH:  // counts as a failed try, like no answer
                case SDO_ZEITUEBERSCHREITUNG:
                    k.lSDOListenPosition -= 1;
                    if (k.lSDOListenPosition > 0) {
                        SchrittSetzen(k, 1);
                    } else {
                        Wechseln(k, fehlerZustand);
                    }
                    break;
                default:
                    break;
            }
            break;
        default:
            SchrittSetzen(k, 0);
            break;
    }
}

bool ListeSenden(tMCSD& k, bool zeitFehler) {
    if (Schritt(k) > 1) SchrittSetzen(k, 0);
    switch (CanSdoListeBearbeiten(k)) {
        case SDO_LISTE_FERTIG:
            SchrittSetzen(k, 0);
            return true;
        case SDO_LISTE_ABBRUCH:
            Wechseln(k, CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT);
            break;
        case SDO_LISTE_ZEITUEBERSCHREITUNG:
            SchrittSetzen(k, 0);
            if (zeitFehler) {
                ZustandSetzen(k, CANIO_SDO_TIME_OUT_ERROR_ERKANNT);
            } else {
                // The same entry again, as often as it takes.
                k.lAnzahlWiederholenDaSdoPdoTimeout.fetch_add(1);
            }
            break;
        default:
            break;
    }
    return false;
}

// ---- error states ----------------------------------------------------------------------------

void SdoZeitFehler(tMCSD& k) {
    FehlerMitObjekt(k, FEHLER_SDO_ZEIT);
    ZustandSetzen(k, CANIO_SDO_TIME_OUT_ERROR);
}

void SdoKommunikationsFehler(tMCSD& k) {
    FehlerMitObjekt(k, SdoAbortFehlernummer(SdoAbortCodeLesen(k.acSDOAntwort + 4)));
    SdoTraceSichern(k);
    AnforderungenLoeschen(k);
    ZustandSetzen(k, CANIO_SDO_KOMMUNIKATIONS_ERROR);
}

}  // namespace canio
