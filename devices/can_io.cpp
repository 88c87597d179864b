// The CAN I/O module machine: brings a CANopen bus coupler (node records
// 16..31) into operation and serves it afterwards.
//
// One call per 1-ms control cycle does at most one step and queues at most one
// frame; it never waits. The machine identifies the node, checks that it is
// there, resets it, reads its block counts, puts it into pre-operational,
// writes the configuration list of its module type (and, for the MBM-C, its
// analogue lists), starts it, asks its special terminals for their types and
// then stays in state 22, where it serves the counter, bus-terminal and
// terminal-register requests of the sequence statements. Faults end in one of
// the error states with a system error carrying the node's CAN-ID.
//
// The process data of a running node are moved by the master (input PDOs into
// Eingaenge, the output flush sends Ausgaenge); the heartbeat is watched by the
// master's once-per-second supervision.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "can/classification.h"
#include "can/configuration.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "devices/can_io_intern.h"
#include "devices/devices.h"
#include "devices/parsers.h"
#include "platform/shared.h"

#define CANIO_ZUSTAND(nummer, name) #nummer " " #name
const char CANIO_ZustandsNamen[CANIO_ANZAHL_ZUSTAENDE][CANIO_ZUSTANDS_NAMEN_LAENGE] = {
    CANIO_ZUSTAND(0, CANIO_IST_IN_GRUNDSTELLUNG),
    CANIO_ZUSTAND(1, CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE),
    CANIO_ZUSTAND(2, CANIO_PRUEFE_OB_DEVICE_TYPE_DA),
    CANIO_ZUSTAND(3, CANIO_ERKANNT),
    CANIO_ZUSTAND(4, CANIO_SET_RESET_NODE),
    CANIO_ZUSTAND(5, CANIO_WARTEZEIT_NACH_SET_RESET_NODE),
    CANIO_ZUSTAND(6, CANIO_STARTE_INITIALISIERUNG),
    CANIO_ZUSTAND(7, CANIO_GET_ANZAHL_INPUT_MODULE),
    CANIO_ZUSTAND(8, CANIO_GET_ANZAHL_16BIT_INPUT_MODULE),
    CANIO_ZUSTAND(9, CANIO_GET_ANZAHL_OUTPUT_MODULE),
    CANIO_ZUSTAND(10, CANIO_GET_ANZAHL_16BIT_OUTPUT_MODULE),
    CANIO_ZUSTAND(11, CANIO_GET_ANZAHL_AD_WANDLER),
    CANIO_ZUSTAND(12, CANIO_GET_ANZAHL_DA_WANDLER),
    CANIO_ZUSTAND(13, CANIO_GET_COUNTER_TYPE),
    CANIO_ZUSTAND(14, CANIO_GET_ANZAHL_COUNTER),
    CANIO_ZUSTAND(15, CANIO_SET_ENTER_PREOPERATIONAL_NODE),
    CANIO_ZUSTAND(16, CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE),
    CANIO_ZUSTAND(17, CANIO_SET_PDO_MAPPING),
    CANIO_ZUSTAND(18, CANIO_PRUEFE_OB_INIT_AD_WANDLER),
    CANIO_ZUSTAND(19, CANIO_PRUEFE_OB_INIT_DA_WANDLER),
    CANIO_ZUSTAND(20, CANIO_SET_START_NODE),
    CANIO_ZUSTAND(21, CANIO_WARTEZEIT_NACH_SET_START_NODE),
    CANIO_ZUSTAND(22, CANIO_IST_INITIALISIERT),
    CANIO_ZUSTAND(23, CANIO_WARTE_AUF_NODE_GUARD_ANTWORT),
    CANIO_ZUSTAND(24, CANIO_NODE_GUARD_ERROR_ERKANNT),
    CANIO_ZUSTAND(25, CANIO_NODE_GUARD_ERROR),
    CANIO_ZUSTAND(26, CANIO_INIT_AD_WANDLER),
    CANIO_ZUSTAND(27, CANIO_INIT_DA_WANDLER),
    CANIO_ZUSTAND(28, CANIO_SDO_TIME_OUT_ERROR_ERKANNT),
    CANIO_ZUSTAND(29, CANIO_SDO_TIME_OUT_ERROR),
    CANIO_ZUSTAND(30, CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT),
    CANIO_ZUSTAND(31, CANIO_SDO_KOMMUNIKATIONS_ERROR),
    CANIO_ZUSTAND(32, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT),
    CANIO_ZUSTAND(33, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR),
    CANIO_ZUSTAND(34, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT),
    CANIO_ZUSTAND(35, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT_MELDEN),
    CANIO_ZUSTAND(36, CANIO_FEHLER_LEISTUNGSTEIL),
    CANIO_ZUSTAND(37, PMA_SDO_LESE_INTEGER),
    CANIO_ZUSTAND(38, PMA_SDO_LESE_FLOAT),
    CANIO_ZUSTAND(39, PMA_SDO_SCHREIBE_INTEGER),
    CANIO_ZUSTAND(40, PMA_SDO_SCHREIBE_FLOAT),
    CANIO_ZUSTAND(41, CANIO_TxPDO2_SET_COUNTERA_WERT),
    CANIO_ZUSTAND(42, CANIO_TxPDO3_SET_COUNTERB_WERT),
    CANIO_ZUSTAND(43, CANIO_TxPDO2_SEND_COUNTERA_DATA),
    CANIO_ZUSTAND(44, CANIO_TxPDO3_SEND_COUNTERB_DATA),
    CANIO_ZUSTAND(45, CAN_ABC_MODBUS_HOLE_PDO_DATEN),
    CANIO_ZUSTAND(46, CANIO_FEHLER_NODEGUARDBUFFER_BELEGT_ERKANNT),
    CANIO_ZUSTAND(47, CANIO_NODEGUARD_KOMMUNIKATIONS_ERROR_ERKANNT),
    CANIO_ZUSTAND(48, CANIO_NODE_GUARD_ERROR_OPERATIONAL_MODE_ERKANNT),
    CANIO_ZUSTAND(49, CANIO_ANZAHL_BUSKLEMMEN_SOLLEN_GELESEN_WERDEN),
    CANIO_ZUSTAND(50, CANIO_REGISTERWERT_SOLL_GELESEN_WERDEN),
    CANIO_ZUSTAND(51, CANIO_REGISTERWERT_SOLL_BESCHRIEBEN_WERDEN),
};
#undef CANIO_ZUSTAND

namespace {

constexpr int32_t SDO_ZEIT = 1000;            // calls per SDO exchange
constexpr int32_t RESET_WARTEZEIT = 1000;      // calls after the reset command
constexpr int32_t RESET_VERSUCHE = 10;         // device-type reads after the reset
constexpr int32_t PREOP_WARTEZEIT = 100;       // calls after the pre-operational command
constexpr int32_t START_WARTEZEIT = 2000;      // calls waiting for the heartbeat after start node
constexpr int32_t ERSTE_ABFRAGE_ZEIT = 100;    // first special-terminal query
constexpr int32_t ABFRAGE_ZEIT = 1000;         // the other special-terminal queries
constexpr int32_t ZAEHLER_VORGABE_ZEIT = 1000;  // a whole counter preset
constexpr int32_t ZAEHLER_MODUS_ZEIT = 100;     // per counter-mode frame
constexpr int32_t EMCY_VERZOEGERUNG = 200;      // calls before an EMCY fault is reported

constexpr uint8_t SDO_LESEN = 0x40;
constexpr uint8_t SDO_SCHREIBEN_4 = 0x23;
constexpr uint8_t SDO_EXPEDITED_4 = 0x43;

constexpr uint16_t OBJ_GERAETETYP = 0x1000;
constexpr uint16_t OBJ_GERAETENAME = 0x1008;
constexpr uint16_t OBJ_HERSTELLER = 0x1018;
constexpr uint16_t OBJ_KLEMMENREGISTER = 0x4501;

constexpr uint32_t ZAEHLER_VORGABE_QUITTUNG = 0x04;  // status bit: preset acknowledged
constexpr uint8_t ZAEHLER_CODEWORT_REGISTER = 31;

constexpr int32_t FEHLER_SDO_ZEIT = 301;
constexpr int32_t FEHLER_KOMMUNIKATION = 310;
constexpr int32_t FEHLER_EMERGENCY = 323;

constexpr uint16_t EMCY_IGNORIERT_FESTO = 0x3320;

// Query frames of a special terminal, data bytes 0..5 (length 6).
constexpr uint8_t ABFRAGE_Q1 = 0x80;  // register 0
constexpr uint8_t ABFRAGE_Q2 = 0x88;  // register 8: the terminal type
constexpr uint8_t ABFRAGE_Q3 = 0x00;  // back to process data

int32_t Zustand(const tMCSD& k) { return k.lAktionUndKommunikationStatus.load(); }
void ZustandSetzen(tMCSD& k, int32_t z) { k.lAktionUndKommunikationStatus = z; }
int32_t Schritt(const tMCSD& k) { return k.lSDOSubStep.load(); }
void SchrittSetzen(tMCSD& k, int32_t s) { k.lSDOSubStep = s; }

// The saved state takes over again.
void Zurueck(tMCSD& k) {
    SchrittSetzen(k, 0);
    ZustandSetzen(k, k.lAktionUndKommunikationStatusGespeichert.load());
}

void InBetrieb(tMCSD& k) {
    ZustandSetzen(k, CANIO_IST_INITIALISIERT);
    k.lTime_CANIO_IST_INITIALISIERT = ZyklusZaehler.lZyklusTick.load();
    k.bInitialisierungLaeuft = 0;
}

// A new state with sub-step 0, remembering where the request came from.
void Beginnen(tMCSD& k, int32_t neu, int32_t gespeichert) {
    k.lAktionUndKommunikationStatusGespeichert = gespeichert;
    SchrittSetzen(k, 0);
    ZustandSetzen(k, neu);
}

// An SDO read of index:sub; true when queued.
bool SdoLesen(tMCSD& k, uint16_t index, uint8_t sub) {
    CanSdoAnfrageLaden(k, SDO_LESEN, index, sub, 0, 0, SDO_ZEIT);
    return CanSendeSdoAnfrage(k) == 0;
}

// A download of four bytes, sent with the command byte 0x23 as it stands.
bool SdoSchreiben4(tMCSD& k, uint16_t index, uint8_t sub, const uint8_t wert[4]) {
    const uint32_t w = static_cast<uint32_t>(wert[0]) | static_cast<uint32_t>(wert[1]) << 8 |
                       static_cast<uint32_t>(wert[2]) << 16 | static_cast<uint32_t>(wert[3]) << 24;
    CanSdoAnfrageLaden(k, SDO_SCHREIBEN_4, index, sub, w, 4, SDO_ZEIT);
    return CanSendeSdoAnfrage(k) == 0;
}

uint16_t AntwortWort(const tMCSD& k, int byte) {
    return static_cast<uint16_t>(k.acSDOAntwort[byte] | k.acSDOAntwort[byte + 1] << 8);
}

void ProfilSpeichern(tMCSD& k) {
    k.wGeraeteProfilNummer = AntwortWort(k, 4);
    k.cGeraeteProfilType = k.acSDOAntwort[6];
    k.cGeraeteProfilZusatz = k.acSDOAntwort[7];
}

void NameLeeren(tMCSD& k) { std::memset(k.acDeviceName, 0, sizeof k.acDeviceName); }

// N-register n := wert; a number outside the register file writes nothing.
void NRegisterSchreiben(uint32_t n, uint16_t wert) {
    if (NRegister == nullptr || n >= static_cast<uint32_t>(ANZAHL_N_REGISTER)) return;
    Speichere(NRegister[n], static_cast<int32_t>(wert));
}

bool ZaehlerKanalGueltig(uint32_t kanal) { return kanal < static_cast<uint32_t>(ANZAHL_ZAEHLER_KANAELE); }

// ---- error raising ----------------------------------------------------------------------------

void FehlerMitObjekt(tMCSD& k) {
    lFehlerKnoten = k.wKnotenId;
    FehlerMitDreiWerten(k.wKnotenId, k.wSDOIndex, k.cSDOSubIndex);
}

void AnforderungenLoeschen(tMCSD& k) {
    k.bPruefeObSlaveDa = 0;
    k.bStarteInitialisierung = 0;
    k.bInitialisierungLaeuft = 0;
}

// ---- request intake --------------------------------------------------------------------------

bool IstEndZustand(int32_t z) {
    return z == CANIO_NODE_GUARD_ERROR || z == CANIO_SDO_TIME_OUT_ERROR || z == CANIO_SDO_KOMMUNIKATIONS_ERROR ||
           z == CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR || z == CANIO_FEHLER_LEISTUNGSTEIL;
}

// Identification or presence check requested in state 0, 3 or 22.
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
    k.bStarteInitialisierung = 0;
    k.bInitialisierungLaeuft = 1;
    Beginnen(k, neu, z);
    return true;
}

// The requests of the sequence statements, in state 22.
void BetriebsAnforderungen(tMCSD& k) {
    if (k.bZaehler1Rohdaten.load() != 0) {
        if (!ZaehlerKanalGueltig(k.lZaehler1Kanal)) {
            // No counter record to report to: the request is dropped.
            k.bZaehler1Rohdaten = 0;
            return;
        }
        if (CanSendeZaehlerA(k) == 0) {
            k.lSchrittTimeout = ZAEHLER_VORGABE_ZEIT;
            Beginnen(k, CANIO_TxPDO2_SET_COUNTERA_WERT, CANIO_IST_INITIALISIERT);
        }
        return;
    }
    if (k.bZaehler2Rohdaten.load() != 0) {
        if (!ZaehlerKanalGueltig(k.lZaehler2Kanal)) {
            k.bZaehler2Rohdaten = 0;
            return;
        }
        if (CanSendeZaehlerB(k) == 0) {
            k.lSchrittTimeout = ZAEHLER_VORGABE_ZEIT;
            Beginnen(k, CANIO_TxPDO3_SET_COUNTERB_WERT, CANIO_IST_INITIALISIERT);
        }
        return;
    }
    if (k.cZaehler1AbfrageAnfordern.load() != 0) {
        k.lZaehler1AbfrageGesendet = 0;
        Beginnen(k, CANIO_TxPDO2_SEND_COUNTERA_DATA, CANIO_IST_INITIALISIERT);
        return;
    }
    if (k.cZaehler2AbfrageAnfordern.load() != 0) {
        k.lZaehler2AbfrageGesendet = 0;
        Beginnen(k, CANIO_TxPDO3_SEND_COUNTERB_DATA, CANIO_IST_INITIALISIERT);
        return;
    }
    if (k.bBusklemmenAnzahlLesen.load() != 0) {
        k.bBusklemmenAnzahlLesen = 0;
        Beginnen(k, CANIO_ANZAHL_BUSKLEMMEN_SOLLEN_GELESEN_WERDEN, CANIO_IST_INITIALISIERT);
        return;
    }
    if (k.bKlemmenRegisterLesen.load() != 0) {
        k.bKlemmenRegisterLesen = 0;
        Beginnen(k, CANIO_REGISTERWERT_SOLL_GELESEN_WERDEN, CANIO_IST_INITIALISIERT);
        return;
    }
    if (k.bKlemmenRegisterSchreiben.load() != 0) {
        k.bKlemmenRegisterSchreiben = 0;
        Beginnen(k, CANIO_REGISTERWERT_SOLL_BESCHRIEBEN_WERDEN, CANIO_IST_INITIALISIERT);
    }
}

void AnforderungenAnnehmen(tMCSD& k) {
    const int32_t z = Zustand(k);
    if (z == CANIO_IST_IN_GRUNDSTELLUNG) {
        IdentifikationAnnehmen(k, z, true);
    } else if (z == CANIO_ERKANNT) {
        if (!IdentifikationAnnehmen(k, z, true)) InitialisierungAnnehmen(k, z, CANIO_STARTE_INITIALISIERUNG);
    } else if (z == CANIO_IST_INITIALISIERT) {
        // The presence check is not taken while the node runs.
        if (IdentifikationAnnehmen(k, z, false)) return;
        if (InitialisierungAnnehmen(k, z, CANIO_STARTE_INITIALISIERUNG)) return;
        BetriebsAnforderungen(k);
    } else if (IstEndZustand(z)) {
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
}

// ---- identification and presence --------------------------------------------------------------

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

void Identifikation(tMCSD& k, bool herstellerLesen) {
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
                        SchrittSetzen(k, 0);
                        ZustandSetzen(k, CANIO_PRUEFE_OB_DEVICE_TYPE_DA);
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

void Anwesenheit(tMCSD& k) {
    if (Schritt(k) == 0) {
        if (SdoLesen(k, OBJ_GERAETETYP, 0)) SchrittSetzen(k, 1);
        return;
    }
    switch (CanSdoWarten(k)) {
        case SDO_ERFOLG:
            ProfilSpeichern(k);
            if (k.wGeraeteProfilNummer != PROFIL_IO) {
                SchrittSetzen(k, 0);
                ZustandSetzen(k, CANIO_IST_IN_GRUNDSTELLUNG);
            } else {
                k.bPruefeObSlaveDa = 0;
                SchrittSetzen(k, 0);
                ZustandSetzen(k, CANIO_ERKANNT);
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

// ---- reset and block counts --------------------------------------------------------------------

void ResetSenden(tMCSD& k) {
    if (CanSetResetNode(static_cast<uint8_t>(k.wKnotenId)) != 0) return;
    k.lSchrittTimeout = RESET_WARTEZEIT;
    SchrittSetzen(k, 0);
    ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_RESET_NODE);
}

void NachReset(tMCSD& k) {
    switch (Schritt(k)) {
        case 0: {
            const int32_t vorher = k.lSchrittTimeout;
            k.lSchrittTimeout = vorher - 1;
            if (vorher < 0) {
                k.lSDOListenPosition = RESET_VERSUCHE;
                SchrittSetzen(k, 1);
            }
            break;
        }
        case 1:
            if (SdoLesen(k, OBJ_GERAETETYP, 0)) SchrittSetzen(k, 2);
            break;
        case 2:
            switch (CanSdoWarten(k)) {
                case SDO_ERFOLG:
                    SchrittSetzen(k, 0);
                    ZustandSetzen(k, CANIO_STARTE_INITIALISIERUNG);
                    break;
                case SDO_ABBRUCH:  // counts as a failed try, like no answer
                case SDO_ZEITUEBERSCHREITUNG:
                    k.lSDOListenPosition -= 1;
                    if (k.lSDOListenPosition > 0) {
                        SchrittSetzen(k, 1);
                    } else {
                        SchrittSetzen(k, 0);
                        ZustandSetzen(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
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

struct tBlockLesen {
    int32_t zustand;
    uint16_t index;
    uint16_t tMCSD::*feld;
    int32_t naechster;
};
constexpr tBlockLesen BLOCK_LESEN[] = {
    {CANIO_GET_ANZAHL_INPUT_MODULE, 0x6000, &tMCSD::wAnzahlDigitalEinBloecke, CANIO_GET_ANZAHL_16BIT_INPUT_MODULE},
    {CANIO_GET_ANZAHL_16BIT_INPUT_MODULE, 0x6100, &tMCSD::wAnzahl16BitEinBloecke, CANIO_GET_ANZAHL_OUTPUT_MODULE},
    {CANIO_GET_ANZAHL_OUTPUT_MODULE, 0x6200, &tMCSD::wAnzahlDigitalAusBloecke, CANIO_GET_ANZAHL_16BIT_OUTPUT_MODULE},
    {CANIO_GET_ANZAHL_16BIT_OUTPUT_MODULE, 0x6300, &tMCSD::wAnzahl16BitAusBloecke, CANIO_GET_ANZAHL_AD_WANDLER},
    {CANIO_GET_ANZAHL_AD_WANDLER, 0x6401, &tMCSD::wAnzahlAdWandler, CANIO_GET_ANZAHL_DA_WANDLER},
    {CANIO_GET_ANZAHL_DA_WANDLER, 0x6411, &tMCSD::wAnzahlDaWandler, CANIO_GET_ANZAHL_COUNTER},
    {CANIO_GET_ANZAHL_COUNTER, 0x2C00, &tMCSD::wAnzahlSonderklemmen, CANIO_SET_ENTER_PREOPERATIONAL_NODE},
};

// Channel kinds of the node's analogue channels in the system configuration
// (only CAN-IDs 17..32 have channels).
void AnalogEingangsArtenSetzen(const tMCSD& k) {
    const uint32_t id = k.wKnotenId;
    if (id < 17 || id > 32) return;
    tSystemkonfiguration& s = Systemkonfiguration;
    for (uint32_t kanal = 1; kanal <= 4 && kanal <= k.wAnzahlAdWandler; ++kanal) {
        Speichere(s.lAnalogEingangArt[4 * (id - 17) + kanal - 1], 2u);
        Speichere(s.bAnalogEingaengeVorhanden, 1);
    }
}

void AnalogAusgangsArtenSetzen(const tMCSD& k) {
    const uint32_t id = k.wKnotenId;
    if (id < 17 || id > 32) return;
    tSystemkonfiguration& s = Systemkonfiguration;
    bool eines = false;
    for (uint32_t kanal = 1; kanal <= 4; ++kanal) {
        const bool ausgang = kanal <= k.wAnzahlDaWandler;
        Speichere(s.lAnalogAusgangVorhanden[4 * (id - 17) + kanal - 1], ausgang ? 1u : 0u);
        eines = eines || ausgang;
    }
    if (eines) Speichere(s.bAnalogAusgaengeVorhanden, 1);
}

void BlockAnzahlLesen(tMCSD& k, const tBlockLesen& b) {
    if (b.zustand == CANIO_GET_ANZAHL_COUNTER && k.lType.load() != IO_TYP_BK5120) {
        k.wAnzahlSonderklemmen = 0;
        SchrittSetzen(k, 0);
        ZustandSetzen(k, b.naechster);
        return;
    }
    if (Schritt(k) == 0) {
        if (SdoLesen(k, b.index, 0)) SchrittSetzen(k, 1);
        return;
    }
    switch (CanSdoWarten(k)) {
        case SDO_ERFOLG:
            k.*b.feld = k.acSDOAntwort[4];
            if (b.zustand == CANIO_GET_ANZAHL_AD_WANDLER) AnalogEingangsArtenSetzen(k);
            if (b.zustand == CANIO_GET_ANZAHL_DA_WANDLER) AnalogAusgangsArtenSetzen(k);
            SchrittSetzen(k, 0);
            ZustandSetzen(k, b.naechster);
            break;
        case SDO_ABBRUCH:
            k.*b.feld = 0;
            SchrittSetzen(k, 0);
            ZustandSetzen(k, b.naechster);
            break;
        case SDO_ZEITUEBERSCHREITUNG:
            // Back to where the initialisation was asked for; it stays running.
            Zurueck(k);
            break;
        default:
            break;
    }
}

// ---- configuration ------------------------------------------------------------------------------

void PreoperationalWarten(tMCSD& k) {
    const int32_t vorher = k.lSchrittTimeout;
    k.lSchrittTimeout = vorher - 1;
    if (vorher >= 0) return;
    CANIO_LadeKonfigurationsListe(k);
    k.lAktionUndKommunikationStatusGespeichert = Zustand(k);
    SchrittSetzen(k, 0);
    ZustandSetzen(k, CANIO_SET_PDO_MAPPING);
}

void PreoperationalSenden(tMCSD& k) {
    // The pause only begins once the command is queued.
    if (CanSetEnterPreoperationalNode(static_cast<uint8_t>(k.wKnotenId)) != 0) return;
    k.lSchrittTimeout = PREOP_WARTEZEIT;
    ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE);
    PreoperationalWarten(k);
}

// One step of a list transfer; true when the list is done.
bool ListeSenden(tMCSD& k, bool zeitFehler) {
    if (Schritt(k) > 1) SchrittSetzen(k, 0);
    switch (CanSdoListeBearbeiten(k)) {
        case SDO_LISTE_FERTIG:
            SchrittSetzen(k, 0);
            return true;
        case SDO_LISTE_ABBRUCH:
            SchrittSetzen(k, 0);
            ZustandSetzen(k, CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT);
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

void KonfigurationsListe(tMCSD& k) {
    if (!ListeSenden(k, false)) return;
    if (k.lType.load() == IO_TYP_IP1001) {
        k.cRpdoLaenge[0] = 0;
        k.wAnzahlAdWandler = 0;
        k.wAnzahlDaWandler = 0;
        k.wAnzahlSonderklemmen = 0;
        ZustandSetzen(k, CANIO_SET_START_NODE);
    } else {
        ZustandSetzen(k, CANIO_PRUEFE_OB_INIT_AD_WANDLER);
    }
}

void StartSenden(tMCSD& k) {
    if (CanSetStartNode(static_cast<uint8_t>(k.wKnotenId)) != 0) return;
    k.lSchrittTimeout = START_WARTEZEIT;
    k.cHeartbeatEmpfangen = 0;
    ZustandSetzen(k, CANIO_WARTEZEIT_NACH_SET_START_NODE);
}

void NachStart(tMCSD& k) {
    const int32_t vorher = k.lSchrittTimeout;
    k.lSchrittTimeout = vorher - 1;
    // A node that sends nothing is taken as running once the wait is over.
    if (vorher >= 1 && k.cHeartbeatEmpfangen.load() == 0) return;
    if (k.wAnzahlSonderklemmen != 0) {
        SchrittSetzen(k, 0);
        ZustandSetzen(k, CANIO_GET_COUNTER_TYPE);
    } else {
        InBetrieb(k);
    }
}

// ---- special terminals ---------------------------------------------------------------------------

// Terminal 0 (A) answers on 0x280 + id + 48 and listens on 0x300 + id + 48,
// terminal 1 (B) on 0x380 / 0x400 + id + 48.
std::atomic<uint8_t>& AntwortDa(tMCSD& k, int klemme) {
    return klemme == 0 ? k.bZusatzPdo2Empfangen : k.bZusatzPdo3Empfangen;
}
const uint8_t* Antwort(const tMCSD& k, int klemme) {
    return klemme == 0 ? k.acZusatzPdo2Daten : k.acZusatzPdo3Daten;
}

// A frame to the terminal: the template with the terminal's arbitration bytes.
int KlemmenTelegrammSenden(const tMCSD& k, int klemme, CanTelegrammVorlage t) {
    t.acArbitration[0] = static_cast<uint8_t>(k.acArbitration48[0] + (klemme == 0 ? 0x60 : 0x80));
    t.acArbitration[1] = k.acArbitration48[1];
    return CanSendeTelegramm(&t);
}

bool AbfrageSenden(tMCSD& k, int klemme, uint8_t steuer, int32_t zeit) {
    AntwortDa(k, klemme) = 0;
    CanTelegrammVorlage t{};
    t.acDaten[0] = steuer;
    t.cLaenge = 6;
    if (KlemmenTelegrammSenden(k, klemme, t) != 0) return false;
    k.lSchrittTimeout = zeit;
    return true;
}

void SonderklemmenTypen(tMCSD& k) {
    const int32_t s = Schritt(k);
    if (s < 0 || s > 11) {
        SchrittSetzen(k, 0);
        return;
    }
    const int klemme = s / 6;
    const bool da = AntwortDa(k, klemme).load() != 0;
    switch (s % 6) {
        case 0:
            if (AbfrageSenden(k, klemme, ABFRAGE_Q1, ERSTE_ABFRAGE_ZEIT)) SchrittSetzen(k, s + 1);
            break;
        case 1:
            // An unanswered first query only ends its wait.
            if (da || k.lSchrittTimeout < 1)
                SchrittSetzen(k, s + 1);
            else
                k.lSchrittTimeout -= 1;
            break;
        case 2:
        case 4:
            if (AbfrageSenden(k, klemme, s % 6 == 2 ? ABFRAGE_Q2 : ABFRAGE_Q3, ABFRAGE_ZEIT)) SchrittSetzen(k, s + 1);
            break;
        case 3:
            if (k.lSchrittTimeout < 1) {
                SchrittSetzen(k, 0);
                ZustandSetzen(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
            } else if (da) {
                const uint8_t* a = Antwort(k, klemme);
                const uint16_t typ = static_cast<uint16_t>(a[2] * 256 + a[1]);
                (klemme == 0 ? k.wSonderklemme1Typ : k.wSonderklemme2Typ) = typ;
                SchrittSetzen(k, s + 1);
            } else {
                k.lSchrittTimeout -= 1;
            }
            break;
        case 5:
            if (k.lSchrittTimeout < 1) {
                SchrittSetzen(k, 0);
                ZustandSetzen(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
            } else if (da) {
                if (klemme == 0 && k.wAnzahlSonderklemmen >= 2) {
                    SchrittSetzen(k, s + 1);
                } else {
                    SchrittSetzen(k, 0);
                    InBetrieb(k);
                }
            } else {
                k.lSchrittTimeout -= 1;
            }
            break;
        default:
            break;
    }
}

// ---- counter terminals ----------------------------------------------------------------------------

void ZaehlerVorgabe(tMCSD& k, int klemme) {
    const int32_t vorher = k.lSchrittTimeout;
    k.lSchrittTimeout = vorher - 1;
    if (vorher < 1) {
        SchrittSetzen(k, 0);
        ZustandSetzen(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
        return;
    }
    const uint32_t kanal = klemme == 0 ? k.lZaehler1Kanal : k.lZaehler2Kanal;
    if (!ZaehlerKanalGueltig(kanal)) {
        // The record was changed under the request: nothing to report to.
        (klemme == 0 ? k.bZaehler1Rohdaten : k.bZaehler2Rohdaten) = 0;
        Zurueck(k);
        return;
    }
    tCntDaten& r = atCntDaten[kanal];
    const bool quittiert = (r.cStatus.load() & ZAEHLER_VORGABE_QUITTUNG) != 0;
    if (Schritt(k) == 0) {
        if (!quittiert) return;
        const int gesendet = klemme == 0 ? CanSendeZaehlerADaten(k) : CanSendeZaehlerBDaten(k);
        if (gesendet == 0) SchrittSetzen(k, 1);
        return;
    }
    if (quittiert) return;
    (klemme == 0 ? k.bZaehler1Rohdaten : k.bZaehler2Rohdaten) = 0;
    r.cAnforderung = 1;
    Zurueck(k);
}

void ZaehlerModus(tMCSD& k, int klemme) {
    std::atomic<uint8_t>& anforderung = klemme == 0 ? k.cZaehler1AbfrageAnfordern : k.cZaehler2AbfrageAnfordern;
    int32_t& index = klemme == 0 ? k.lZaehler1AbfrageGesendet : k.lZaehler2AbfrageGesendet;
    const int32_t anzahl = klemme == 0 ? k.lZaehler1AbfrageAnzahl : k.lZaehler2AbfrageAnzahl;
    const CanTelegrammVorlage*& naechstes = klemme == 0 ? k.pZaehler1Abfrage : k.pZaehler2Abfrage;
    if (index >= anzahl || naechstes == nullptr) {
        anforderung = 0;
        Zurueck(k);
        return;
    }
    if (Schritt(k) == 0) {
        AntwortDa(k, klemme) = 0;
        if (KlemmenTelegrammSenden(k, klemme, *naechstes) != 0) return;
        naechstes += 1;
        index += 1;
        k.lSchrittTimeout = ZAEHLER_MODUS_ZEIT;
        SchrittSetzen(k, 1);
        return;
    }
    if (k.lSchrittTimeout < 1) {
        anforderung = 0;
        SchrittSetzen(k, 0);
        ZustandSetzen(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
    } else if (AntwortDa(k, klemme).load() != 0) {
        SchrittSetzen(k, 0);
    } else {
        k.lSchrittTimeout -= 1;
    }
}

// ---- bus terminals -------------------------------------------------------------------------------

// The common outcome of a bus-terminal SDO wait: true on success; time-out
// and abort lead to their error states.
bool KlemmenAntwort(tMCSD& k) {
    switch (CanSdoWarten(k)) {
        case SDO_ERFOLG:
            return true;
        case SDO_ABBRUCH:
            SchrittSetzen(k, 0);
            ZustandSetzen(k, CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT);
            return false;
        case SDO_ZEITUEBERSCHREITUNG:
            SchrittSetzen(k, 0);
            ZustandSetzen(k, CANIO_SDO_TIME_OUT_ERROR_ERKANNT);
            return false;
        default:
            return false;
    }
}

void BusklemmenAnzahl(tMCSD& k) {
    if (Schritt(k) == 0) {
        if (SdoLesen(k, OBJ_KLEMMENREGISTER, 0)) SchrittSetzen(k, 1);
        return;
    }
    if (!KlemmenAntwort(k)) return;
    NRegisterSchreiben(k.lBusklemmenAnzahlNRegister, AntwortWort(k, 4));
    Zurueck(k);
    k.bBusklemmenAnzahlGelesen = 1;
}

uint8_t KlemmenSub(const tMCSD& k) { return static_cast<uint8_t>(k.wKlemmenNummer & 0xFF); }
uint8_t KlemmenKanal(const tMCSD& k) { return static_cast<uint8_t>(k.wKlemmenKanal & 0xFF); }
uint8_t KlemmenRegister(const tMCSD& k) { return static_cast<uint8_t>(k.wKlemmenRegisterNummer & 0xFF); }

void RegisterLesen(tMCSD& k) {
    switch (Schritt(k)) {
        case 0: {
            const uint8_t wert[4] = {0, 0, KlemmenRegister(k), KlemmenKanal(k)};
            if (SdoSchreiben4(k, OBJ_KLEMMENREGISTER, KlemmenSub(k), wert)) SchrittSetzen(k, 1);
            break;
        }
        case 1:
            // The answer stays valid until the read is queued.
            if (KlemmenAntwort(k) && SdoLesen(k, OBJ_KLEMMENREGISTER, KlemmenSub(k))) SchrittSetzen(k, 2);
            break;
        case 2:
            if (!KlemmenAntwort(k)) break;
            NRegisterSchreiben(k.wKlemmenRegisterNRegister, AntwortWort(k, 4));
            Zurueck(k);
            k.bKlemmenRegisterGelesen = 1;
            break;
        default:
            SchrittSetzen(k, 0);
            break;
    }
}

void RegisterSchreiben(tMCSD& k) {
    const uint8_t kanal = static_cast<uint8_t>(KlemmenKanal(k) | 0x80);
    switch (Schritt(k)) {
        case 0: {
            // Code word 0x1235 into register 31 opens the terminal for writes.
            const uint8_t wert[4] = {0x35, 0x12, ZAEHLER_CODEWORT_REGISTER, kanal};
            if (SdoSchreiben4(k, OBJ_KLEMMENREGISTER, KlemmenSub(k), wert)) SchrittSetzen(k, 1);
            break;
        }
        case 1: {
            if (!KlemmenAntwort(k)) break;
            const uint32_t v = static_cast<uint32_t>(k.lKlemmenRegisterWert);
            const uint8_t wert[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), KlemmenRegister(k), kanal};
            if (SdoSchreiben4(k, OBJ_KLEMMENREGISTER, KlemmenSub(k), wert)) SchrittSetzen(k, 3);
            break;
        }
        case 3:
            if (!KlemmenAntwort(k)) break;
            Zurueck(k);
            k.bKlemmenRegisterGeschrieben = 1;
            break;
        default:
            SchrittSetzen(k, 0);
            break;
    }
}

// ---- error states --------------------------------------------------------------------------------

void SdoZeitFehler(tMCSD& k) {
    Fehlernummer = FEHLER_SDO_ZEIT;
    FehlerMitObjekt(k);
    ZustandSetzen(k, CANIO_SDO_TIME_OUT_ERROR);
}

void SdoKommunikationsFehler(tMCSD& k) {
    SdoAbortZuFehlernummer(k.acSDOAntwort + 4);
    FehlerMitObjekt(k);
    SdoTraceSichern(k);
    AnforderungenLoeschen(k);
    ZustandSetzen(k, CANIO_SDO_KOMMUNIKATIONS_ERROR);
}

void KommunikationsZeitFehler(tMCSD& k) {
    Fehlernummer = FEHLER_KOMMUNIKATION;
    FehlerMitObjekt(k);
    SdoTraceSichern(k);
    AnforderungenLoeschen(k);
    ZustandSetzen(k, CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR);
}

void EmergencyMelden(tMCSD& k) {
    const int32_t vorher = k.lSchrittTimeout;
    k.lSchrittTimeout = vorher - 1;
    if (vorher >= 0) return;
    Fehlernummer = FEHLER_EMERGENCY;
    lFehlerKnoten = k.wKnotenId;
    FehlerMitDreiWerten(k.wKnotenId, static_cast<int32_t>(k.lEmergencyDaten1), static_cast<int32_t>(k.lEmergencyDaten2));
    SdoTraceSichern(k);
    k.lAktionUndKommunikationStatusGespeichert = CANIO_IST_INITIALISIERT;
    ZustandSetzen(k, CANIO_FEHLER_LEISTUNGSTEIL);
}

}  // namespace

void CANIO_Zustandsmaschine(tMCSD& k) {
    AnforderungenAnnehmen(k);
    const int32_t z = Zustand(k);
    for (const tBlockLesen& b : BLOCK_LESEN) {
        if (b.zustand == z) {
            BlockAnzahlLesen(k, b);
            return;
        }
    }
    switch (z) {
        case CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE:
            Identifikation(k, false);
            break;
        case CANIO_PRUEFE_OB_DEVICE_TYPE_DA:
            Anwesenheit(k);
            break;
        case CANIO_SET_RESET_NODE:
            ResetSenden(k);
            break;
        case CANIO_WARTEZEIT_NACH_SET_RESET_NODE:
            NachReset(k);
            break;
        case CANIO_STARTE_INITIALISIERUNG:
            SchrittSetzen(k, 0);
            ZustandSetzen(k, CANIO_GET_ANZAHL_INPUT_MODULE);
            break;
        case CANIO_SET_ENTER_PREOPERATIONAL_NODE:
            PreoperationalSenden(k);
            break;
        case CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE:
            PreoperationalWarten(k);
            break;
        case CANIO_SET_PDO_MAPPING:
            KonfigurationsListe(k);
            break;
        case CANIO_PRUEFE_OB_INIT_AD_WANDLER:
            if (k.lType.load() == IO_TYP_MURR_MBM_C && k.wAnzahlAdWandler > 0) {
                CANIO_LadeAnalogEingangListe(k);
                ZustandSetzen(k, CANIO_INIT_AD_WANDLER);
            } else {
                ZustandSetzen(k, CANIO_PRUEFE_OB_INIT_DA_WANDLER);
            }
            break;
        case CANIO_PRUEFE_OB_INIT_DA_WANDLER:
            if (k.lType.load() == IO_TYP_MURR_MBM_C && k.wAnzahlDaWandler > 0) {
                CANIO_LadeAnalogAusgangListe(k);
                ZustandSetzen(k, CANIO_INIT_DA_WANDLER);
            } else {
                ZustandSetzen(k, CANIO_SET_START_NODE);
            }
            break;
        case CANIO_INIT_AD_WANDLER:
            if (ListeSenden(k, true)) ZustandSetzen(k, CANIO_PRUEFE_OB_INIT_DA_WANDLER);
            break;
        case CANIO_INIT_DA_WANDLER:
            if (ListeSenden(k, true)) ZustandSetzen(k, CANIO_SET_START_NODE);
            break;
        case CANIO_SET_START_NODE:
            StartSenden(k);
            break;
        case CANIO_WARTEZEIT_NACH_SET_START_NODE:
            NachStart(k);
            break;
        case CANIO_GET_COUNTER_TYPE:
            SonderklemmenTypen(k);
            break;
        case CANIO_TxPDO2_SET_COUNTERA_WERT:
            ZaehlerVorgabe(k, 0);
            break;
        case CANIO_TxPDO3_SET_COUNTERB_WERT:
            ZaehlerVorgabe(k, 1);
            break;
        case CANIO_TxPDO2_SEND_COUNTERA_DATA:
            ZaehlerModus(k, 0);
            break;
        case CANIO_TxPDO3_SEND_COUNTERB_DATA:
            ZaehlerModus(k, 1);
            break;
        case CANIO_ANZAHL_BUSKLEMMEN_SOLLEN_GELESEN_WERDEN:
            BusklemmenAnzahl(k);
            break;
        case CANIO_REGISTERWERT_SOLL_GELESEN_WERDEN:
            RegisterLesen(k);
            break;
        case CANIO_REGISTERWERT_SOLL_BESCHRIEBEN_WERDEN:
            RegisterSchreiben(k);
            break;
        case CANIO_SDO_TIME_OUT_ERROR_ERKANNT:
            SdoZeitFehler(k);
            break;
        case CANIO_SDO_KOMMUNIKATIONS_ERROR_ERKANNT:
            SdoKommunikationsFehler(k);
            break;
        case CANIO_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT:
            KommunikationsZeitFehler(k);
            break;
        case CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT:
            k.lSchrittTimeout = EMCY_VERZOEGERUNG;
            ZustandSetzen(k, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT_MELDEN);
            break;
        case CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT_MELDEN:
            EmergencyMelden(k);
            break;
        default:
            // Idle, running and end states only take requests; states of the
            // other I/O machines have no step here.
            break;
    }
}

void CANIO_EmergencyEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* t) {
    if (t == nullptr || knoten >= static_cast<uint32_t>(ANZAHL_KNOTEN)) return;
    tMCSD& k = atMCSD[knoten];
    const uint8_t* d = t->acDaten;
    k.wEmergencyErrorCode = static_cast<uint16_t>(d[0] | d[1] << 8);
    k.cEmergencyErrorRegister = d[2];
    std::memcpy(k.acEmergencyError, d, 8);
    k.lEmergencyDaten1 = static_cast<uint32_t>(d[0]) << 24 | static_cast<uint32_t>(d[1]) << 16 |
                         static_cast<uint32_t>(d[2]) << 8 | d[3];
    k.lEmergencyDaten2 = static_cast<uint32_t>(d[4]) << 24 | static_cast<uint32_t>(d[5]) << 16 |
                         static_cast<uint32_t>(d[6]) << 8 | d[7];
    if (k.wEmergencyErrorCode == 0) return;  // error reset

    const int32_t typ = k.lType.load();
    const int32_t z = Zustand(k);
    bool stoerung = false;
    if (typ == IO_TYP_FESTO_CPV || typ == IO_TYP_FESTO_FB14 || typ == IO_TYP_CTEU) {
        if (k.wEmergencyErrorCode == EMCY_IGNORIERT_FESTO) return;
        stoerung = z == CANIO_IST_INITIALISIERT || z == CANIO_WARTE_AUF_NODE_GUARD_ANTWORT;
    } else {
        stoerung = z == CANIO_GET_COUNTER_TYPE || z == CANIO_WARTEZEIT_NACH_SET_START_NODE ||
                   z == CANIO_IST_INITIALISIERT || z == CANIO_WARTE_AUF_NODE_GUARD_ANTWORT ||
                   z == CANIO_NODE_GUARD_ERROR;
    }
    if (stoerung) ZustandSetzen(k, CANIO_FEHLER_LEISTUNGSTEIL_ERKANNT);
}

namespace canio {
void Identifizieren(tMCSD& k, bool herstellerLesen) { Identifikation(k, herstellerLesen); }
void AnwesenheitPruefen(tMCSD& k) { Anwesenheit(k); }
bool ListeSenden(tMCSD& k, bool zeitFehler) { return ::ListeSenden(k, zeitFehler); }
void SdoZeitFehler(tMCSD& k) { ::SdoZeitFehler(k); }
void SdoKommunikationsFehler(tMCSD& k) { ::SdoKommunikationsFehler(k); }
}  // namespace canio
