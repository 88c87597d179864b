// QJRT drive module (drive type 34).
#include "drives/cia402/qjrt.h"

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/intake.h"
#include "drives/cia402/module_fields.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/node_states.h"
#include "drives/cia402/parsers.h"
#include "platform/shared.h"

// The QJRT states carry the same names as those of the command-code drives.
const char QJRT_ZustandsNamen[QJRT_ANZAHL_ZUSTANDSNAMEN][80] = {RQ3_ZUSTANDS_LISTE(RQ3_ZUSTAND_TEXT)};

const char* QJRT_ZustandsName(int32_t zustand) {
    return AntriebZustandsName(QJRT_ZustandsNamen, zustand);
}

#define QJ_E(index, sub, groesse, wert) {index, sub, 0, static_cast<uint32_t>(wert), groesse, 0, {}}
const tSDOListenEintrag QJRT_InitTabelle[QJRT_ANZAHL_INIT] = {
    QJ_E(0x1800, 2, 1, 1),
    QJ_E(0x2010, 0, 2, 400),
    QJ_E(0x2011, 0, 2, 400),
    QJ_E(0x2005, 0, 2, 1000),
};
#undef QJ_E

namespace {

using namespace antrieb;

// Status word bits.
constexpr uint16_t ST_FERTIG = 0x0001;
constexpr uint16_t ST_SCHNELLHALT = 0x0002;
constexpr uint16_t ST_BEREIT = 0x0004;
constexpr uint16_t ST_FAEHRT = 0x0040;
constexpr uint16_t ST_ZIEL_AUSSERHALB = 0x1000;

// The fault bits in the order they are tested, with their drive codes.
struct tFehlerBit {
    uint16_t maske;
    uint16_t code;
};
constexpr tFehlerBit FEHLER_BITS[] = {
    {0x1000, 0xFF04}, {0x4000, 0xFF06}, {0x8000, 0xFF07}, {0x0080, 0xFF02}, {0x0400, 0xFF03}, {0x2000, 0xFF05},
};

constexpr int32_t BEFEHL_ZEITLIMIT = 1000;
constexpr int AP_VERFAHRBEREICH_WORT = 18;  // word of the axis parameter set that gets 0x2020

uint16_t St(const AchsData& a) { return a.sKVLStatus.load(); }
bool Befehl(const AchsData& a, uint16_t kommando, int32_t ziel) {
    return QJRT_SendeFahrbefehl(a.lKnotenIndex, ziel, kommando) == 0;
}
bool FrischePosition(AchsData& a) {
    if (a.bKVLNeueIstPosition.load() == 0) return false;
    a.bKVLNeueIstPosition = 0;
    return true;
}

// One transfer of sub-index 0 (0x23 download of `groesse` bytes or 0x40
// upload) over the sub-steps `sende` and `sende` + 1.
int Einzeln(tMCSD& k, uint8_t kommando, uint16_t index, uint32_t wert, uint8_t groesse, int32_t sende) {
    return AntriebSdoEinzeln(k, kommando, index, 0, wert, groesse, sende, sende + 1);
}

// The answer of an upload or download step: abort -> 25, time-out -> 27.
bool Fertig(tMCSD& k, int r) { return AntriebSdoFertig(k, r, QJ_SDO_FEHLER_ERKANNT, QJ_KOMM_TIMEOUT_ERKANNT); }

// A command sent: its answer is awaited in sub-step `weiter`.
bool Senden(tMCSD& k, const AchsData& a, uint16_t kommando, int32_t weiter) {
    return AntriebGesendet(k, Befehl(a, kommando, a.lZielPosition.load()), BEFEHL_ZEITLIMIT, weiter);
}
// The answer waits of the module end in the communication time-out.
bool Warten(tMCSD& k) { return AntriebAntwortAbwarten(k, QJ_KOMM_TIMEOUT_ERKANNT); }

// ---- intake ----------------------------------------------------------------------------------

// New ramps have no object of their own: an empty list.
int32_t LeereListe(tMCSD& k, AchsData&) { return QJRT_LeereSdoListe(k); }

constexpr tAntriebAnnahme ANNAHME = {
    QJ_ERKANNT,
    QJ_HOLE_DEVICE_TYPE,
    QJ_PRUEFE_DEVICE_TYPE,
    QJ_PREOPERATIONAL,
    QJ_FREIGABE,
    QJ_ZURUECKSETZEN_FREIGABE,
    QJ_RESET_LEISTUNGSTEIL,
    QJ_MOVE,
    QJ_FEHLER_ERKANNT,
    QJ_NEUE_ACHSWERTE,
    LeereListe,
    QJRT_LadeAntriebsParameter,
    false,
    false,
};

// The requests at rest: ramps and parameters, else a new read of the travel range.
void NimmRuhe(tMCSD& k, AchsData& a, bool eingeschaltet) {
    if (AntriebNimmRampenOderParameter(k, a, ANNAHME, eingeschaltet)) return;
    if (AntriebNimm(a.bKVLParameterUebertragen)) AntriebZustandMitSicherung(k, QJ_LESE_VERFAHRBEREICH);
}

void Annahme(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case QJ_GRUNDSTELLUNG:
            AntriebNimmIdentifizierenOderPruefen(k, a, ANNAHME);
            break;
        case QJ_ERKANNT:
            AntriebAnnahmeErkannt(k, a, ANNAHME);
            break;
        case QJ_LESE_TRENNZEIT:
            if (AntriebNimm(a.bKVLParameterUebertragen)) AntriebZustandMitSicherung(k, QJ_LESE_VERFAHRBEREICH);
            break;
        case QJ_INITIALISIERT:
            if (!AntriebAnnahmeInitialisiert(k, a, ANNAHME)) NimmRuhe(k, a, false);
            break;
        case QJ_FREIGABE:
            AntriebAnnahmeFreigabe(k, a, ANNAHME);
            break;
        case QJ_EINGESCHALTET:
            if (AntriebAnnahmeEingeschaltet(k, a, ANNAHME)) {
            } else if (a.bKVLMacheReferenzfahrt.load() != 0) {
                a.bKVLMacheReferenzfahrt = 0;
                QJRT_LadeReferenzfahrtParameter(k, a);
                AntriebZustand(k, QJ_LADE_REFERENZFAHRT);
            } else {
                NimmRuhe(k, a, true);
            }
            break;
        case QJ_MOVE:
            if (!AntriebNimmStopp(k, a, QJ_STOPPE_ACHSE, QJ_QUICKSTOPP)) AntriebParameterFahrt(k, a, ANNAHME);
            break;
        case QJ_SDO_TIMEOUT:
        case QJ_SDO_FEHLER:
        case QJ_KOMM_TIMEOUT:
        case QJ_FEHLER:
        case QJ_CW_TIMEOUT:
        case QJ_SYNC_TIMEOUT:
            AntriebAnnahmeFehler(k, a, ANNAHME);
            break;
        case QJ_INIT_SDO_FEHLER:
            AntriebNimmPruefen(k, a, QJ_ERKANNT, ANNAHME);
            break;
        case QJ_REMOTE_GESPERRT:
            AntriebAnnahmeRemoteGesperrt(k, a, ANNAHME);
            break;
        default:
            break;
    }
}

// ---- working states ----------------------------------------------------------------------------

// Check: the vendor of 0x1018:1.
bool HerstellerPasst(tMCSD& k) {
    k.lVendorID = AntriebSdoAntwortWert(k);
    return k.lVendorID == QJRT_HERSTELLER;
}

// A travel-range value in user units; without a scale the previous value stays.
void InBenutzerEinheiten(std::atomic<float>& ziel, int32_t wert, float skalierung) {
    if (skalierung != 0.0f) ziel = static_cast<float>(wert) / skalierung;
}

void VerfahrbereichLesen(tMCSD& k, AchsData& a) {
    static constexpr uint16_t OBJEKTE[4] = {0x2016, 0x2017, 0x2020, 0x2021};
    const int32_t schritt = Sub(k) / 2;
    if (schritt < 0 || schritt > 3) {
        SubSetzen(k, 0);
        return;
    }
    const int r = Einzeln(k, 0x40, OBJEKTE[schritt], 0, 0, schritt * 2);
    if (!Fertig(k, r)) return;
    const int32_t wert = static_cast<int32_t>(AntriebSdoAntwortWert(k));
    const float skalierung = a.fSkalierung.load();
    switch (schritt) {
        case 0:
            a.lKvlVerfahrBereichMax = wert;
            InBenutzerEinheiten(a.fMaxWegPositiv, wert, skalierung);
            break;
        case 1:
            a.lKvlVerfahrBereichMin = wert;
            InBenutzerEinheiten(a.fMaxWegNegativ, wert, skalierung);
            break;
        case 2:
            a.lKVLObjekt2020 = wert;
            if (AntriebsParameterBlock* p = HoleAntriebsParameterBlock(a.lAchsIndex)) {
                Speichere(p->fP[AP_VERFAHRBEREICH_WORT], static_cast<float>(wert));
            }
            break;
        default:
            // 0x2021 is the drive's highest speed in reverse (rpm): the speed
            // range of the axis is computed from it once its parameters apply.
            a.lKVLObjekt2021 = wert;
            a.DrehzahlProMinuteLinkslaufMax = wert;
            Gehe(k, k.lAktionUndKommunikationStatusGespeichert.load());
            return;
    }
    SubSetzen(k, (schritt + 1) * 2);
}

void Freigabe(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
            if (!Fehler(a)) {
                SubSetzen(k, 3);
            } else {
                Senden(k, a, QJRT_KOMMANDO_HALT, 1);
            }
            break;
        case 1:  // a fault that does not clear is read out
            if (AntriebAntwortAbwarten(k, QJ_FEHLER_ERKANNT) && !Fehler(a)) SubSetzen(k, 2);
            break;
        case 2:
            if (Warten(k) && (St(a) & ST_BEREIT) != 0) SubSetzen(k, 3);
            break;
        case 3:
            AntriebTimerSetzen(k, BEFEHL_ZEITLIMIT);
            SubSetzen(k, 4);
            break;
        case 4:
            SubSetzen(k, 5);
            break;
        case 5:
            AntriebFreigabeFertig(k, a, QJ_EINGESCHALTET);
            break;
        default:
            SubSetzen(k, 0);
            break;
    }
}

void Abschalten(tMCSD& k, AchsData& a) {
    if (Sub(k) < 2) {
        SubSetzen(k, Sub(k) < 0 ? 0 : Sub(k) + 1);
        return;
    }
    AntriebAbschaltenFertig(k, a, QJ_INITIALISIERT);
}

// A homing run and set home take the same road; the position sent is the
// home position for a homing run and the set-home position for set home.
// The set-home position is a field of its own that G26 and the PC tool's
// manual mode write: it holds whatever the last set home was given (0 after
// a start). A homing run that sent it too would home the drive to that
// value instead of the configured home position (axis parameter 61), the
// position that programs read as the home position and that every other
// family's homing run goes to; so the homing run keeps parameter 61.
float ReferenzfahrtZiel(const AchsData& a) {
    return a.bKVLReferenzfahrtArt.load() == 2 ? a.fReferenzSetzPosition.load() : a.fReferenzpunkt.load();
}

void Referenzfahrt(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
            a.lReferenzpunkt = SaettigeZuInt32(ReferenzfahrtZiel(a) * a.fSkalierung.load());
            [[fallthrough]];
        case 1:
            if (Fertig(k, Einzeln(k, 0x23, 0x2003, static_cast<uint32_t>(a.lReferenzpunkt.load()), 4, 0))) {
                SubSetzen(k, 2);
            }
            break;
        case 2:
        case 3:
            if (Fertig(k, Einzeln(k, 0x40, 0x2004, 0, 0, 2))) {
                a.lKVLObjekt2004 = static_cast<int32_t>(AntriebSdoAntwortWert(k));
                SubSetzen(k, 4);
            }
            break;
        case 4:
        case 5:
            if (Fertig(k, Einzeln(k, 0x23, 0x2004, static_cast<uint32_t>(a.lKVLObjekt2004.load()), 4, 4))) {
                SubSetzen(k, 6);
            }
            break;
        case 6:
        case 7:
            if (Fertig(k, Einzeln(k, 0x23, 0x204F, 1, 2, 6))) {
                k.lAnzahlWiederholungen = QJRT_REFERENZ_ABFRAGEN;
                SubSetzen(k, 8);
            }
            break;
        case 8:
        case 9:
            if (!Fertig(k, Einzeln(k, 0x40, 0x204F, 0, 0, 8))) break;
            if (k.acSDOAntwort[4] == 0) {
                a.bKVLParameterUebertragen = 1;
                Gehe(k, QJ_EINGESCHALTET);
                a.lStatus = ANTW_REFERENZFAHRT_BEENDET;
            } else if (--k.lAnzahlWiederholungen <= 0) {
                Gehe(k, QJ_SDO_FEHLER_ERKANNT);
            } else {
                SubSetzen(k, 8);
            }
            break;
        default:
            SubSetzen(k, 0);
            break;
    }
}

void Fahren(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
            if (Senden(k, a, QJRT_KOMMANDO_FAHREN, 1)) a.bKVLNeueIstPosition = 0;
            break;
        case 1:
        case 2:
            if (Warten(k) && FrischePosition(a)) SubSetzen(k, Sub(k) + 1);
            break;
        case 3:
            if (!Warten(k)) break;
            if ((St(a) & ST_ZIEL_AUSSERHALB) != 0) {
                Gehe(k, QJ_FEHLER_ERKANNT);
            } else if ((St(a) & (ST_FAEHRT | ST_FERTIG)) != 0) {
                a.lStatus = ANTW_LAEUFT;
                SubSetzen(k, 4);
            }
            break;
        case 4:  // no time-out
            if ((St(a) & ST_FERTIG) != 0) {
                Gehe(k, QJ_EINGESCHALTET);
                a.lStatus = ANTW_ZIEL_ERREICHT;
            }
            break;
        default:
            SubSetzen(k, 0);
            break;
    }
}

// Halt: command 0, the drive stops moving, then one fresh position frame.
// A frame that does not come within the count ends with the communication
// time-out, as the module's other waits do.
void Anhalten(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if (Warten(k) && (St(a) & ST_FAEHRT) == 0) {
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 2);
            }
            break;
        case 2:
            if (Warten(k) && a.bKVLNeueIstPosition.load() != 0) {
                Gehe(k, QJ_EINGESCHALTET);
                a.lStatus = ANTW_GESTOPPT;
            }
            break;
        default:
            Senden(k, a, QJRT_KOMMANDO_HALT, 1);
            break;
    }
}

// Quick stop: command 0, the drive shows its quick stop (bit 1), then ready
// (bit 2) and a position frame. The last wait has a count of its own and
// ends on a drive fault as well: a drive that faults or falls silent while
// it stops is reported instead of holding the axis.
void Schnellhalt(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if (Warten(k) && (St(a) & ST_SCHNELLHALT) != 0 && a.bKVLModesOfOperation.load() == 0) {
                AntriebTimerSetzen(k, BEFEHL_ZEITLIMIT);
                SubSetzen(k, 2);
            }
            break;
        case 2:
            if (Fehler(a)) {
                Gehe(k, QJ_FEHLER_ERKANNT);
            } else if (Warten(k) && (St(a) & ST_BEREIT) != 0 && a.bKVLNeueIstPosition.load() != 0) {
                Gehe(k, QJ_EINGESCHALTET);
                a.lStatus = ANTW_GESTOPPT;
            }
            break;
        default:
            Senden(k, a, QJRT_KOMMANDO_HALT, 1);
            break;
    }
}

constexpr tAntriebMeldungen MELDUNGEN = {
    QJ_SDO_TIMEOUT_ERKANNT, QJ_SDO_TIMEOUT,
    QJ_SDO_FEHLER_ERKANNT, QJ_SDO_FEHLER,
    QJ_INIT_SDO_FEHLER_ERKANNT, QJ_INIT_SDO_FEHLER,
    QJ_KOMM_TIMEOUT_ERKANNT, QJ_KOMM_TIMEOUT,
    QJ_SYNC_TIMEOUT_ERKANNT, QJ_SYNC_TIMEOUT,
};

void Ausfuehren(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case QJ_HOLE_DEVICE_TYPE:
            AntriebIdentifizieren(k, a);
            break;
        case QJ_PRUEFE_DEVICE_TYPE:
            AntriebPruefenMit(k, a, 0x1018, 1, QJ_ERKANNT, HerstellerPasst);
            break;
        case QJ_PREOPERATIONAL:
            AntriebPreoperationalSenden(k, QJ_WARTE_PREOPERATIONAL, 100);
            break;
        case QJ_WARTE_PREOPERATIONAL:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                AntriebInitListeBeginnen(k, QJRT_InitSdoTabelle, QJ_WARTE_PREOPERATIONAL, QJ_PDO_MAPPING);
            }
            break;
        case QJ_PDO_MAPPING:
            if (AntriebListeSchritt(k, QJ_INIT_SDO_FEHLER_ERKANNT)) Gehe(k, QJ_START_NODE);
            break;
        case QJ_START_NODE:
            AntriebStartNodeSenden(k, QJ_WARTE_START_NODE, 50);
            break;
        case QJ_WARTE_START_NODE:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                Gehe(k, QJ_LESE_TRENNZEIT);
                a.bKVLParameterUebertragen = 1;
            }
            break;
        case QJ_LESE_TRENNZEIT:
            if (a.cKVLSyncZaehler.load() == 0 && Befehl(a, QJRT_KOMMANDO_HALT, 0)) {
                AntriebInitialisiertFertig(k, a, QJ_INITIALISIERT);
            }
            break;
        case QJ_LESE_VERFAHRBEREICH:
            VerfahrbereichLesen(k, a);
            break;
        case QJ_FREIGABE:
            Freigabe(k, a);
            break;
        case QJ_EINGESCHALTET:
            if (Fehler(a)) Gehe(k, QJ_FEHLER_ERKANNT);
            break;
        case QJ_ZURUECKSETZEN_FREIGABE:
            Abschalten(k, a);
            break;
        case QJ_LADE_REFERENZFAHRT:
            if (AntriebListeSchritt(k, QJ_SDO_FEHLER_ERKANNT, ANTRIEB_LISTE_WIEDERHOLEN, true)) {
                Gehe(k, QJ_REFERENZFAHRT);
            }
            break;
        case QJ_REFERENZFAHRT:
            Referenzfahrt(k, a);
            break;
        case QJ_MOVE:
            Fahren(k, a);
            break;
        case QJ_STOPPE_ACHSE:
            Anhalten(k, a);
            break;
        case QJ_QUICKSTOPP:
            Schnellhalt(k, a);
            break;
        case QJ_FEHLER_ERKANNT:
            // Command 0, sent once whatever the transmit path answers.
            Befehl(a, QJRT_KOMMANDO_HALT, a.lZielPosition.load());
            Gehe(k, QJ_MELDE_FEHLER);
            break;
        case QJ_MELDE_FEHLER:
            AntriebMeldeAntriebsfehlerUndWarte(k, a, QJRT_FEHLERNUMMER, a.cErrorcode.load(), QJ_FEHLER,
                                               QJ_INITIALISIERT);
            break;
        case QJ_RESET_LEISTUNGSTEIL:
            if (Sub(k) == 0) {
                Senden(k, a, QJRT_KOMMANDO_HALT, 1);
            } else {
                a.bKVLFehler = 0;
                a.cErrorcode = 0;
                AntriebResetFertig(k, a, QJ_INITIALISIERT);
            }
            break;
        case QJ_NEUE_ACHSWERTE:
            if (AntriebListeSchritt(k, QJ_SDO_FEHLER_ERKANNT, ANTRIEB_LISTE_WIEDERHOLEN, true)) {
                AntriebZurueckNachListe(k);
            }
            break;
        default:
            AntriebMelden(k, a, MELDUNGEN);
            break;
    }
}

void Eintrag(tMCSD& k, int i, uint16_t index, int32_t wert, uint8_t groesse) {
    k.atSDOListe[i] = SdoListenEintrag(index, 0, static_cast<uint32_t>(wert), groesse);
}

}  // namespace

void QJRT_Zustandsmaschine(tMCSD& k, AchsData& a) {
    KvlStatusHistorieEintragen(k, a);
    static constexpr int32_t FAHRT[] = {QJ_MOVE, QJ_STOPPE_ACHSE};
    Annahme(k, a);
    AntriebAusfuehrenMitFahrfehler(k, a, Ausfuehren, FAHRT, 2, QJ_FEHLER_ERKANNT);
    KvlStatusHistorieEintragen(k, a);
}

namespace {

// The states that report an error on their next call and move on, or that
// rest after a failed initialisation: a lost drive leaves them alone.
bool MeldetOderRuht(int32_t zustand) {
    switch (zustand) {
        case QJ_SDO_TIMEOUT_ERKANNT:
        case QJ_SDO_FEHLER_ERKANNT:
        case QJ_KOMM_TIMEOUT_ERKANNT:
        case QJ_FEHLER_ERKANNT:
        case QJ_MELDE_FEHLER:
        case QJ_INIT_SDO_FEHLER_ERKANNT:
        case QJ_INIT_SDO_FEHLER:
        case QJ_REMOTE_GESPERRT:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The heartbeat supervision: every heartbeat sets the node's mark to 2; the
// third run after the last heartbeat raises 378 once. The drive is then lost
// (its position frames have stopped as well): the node leaves its work or
// its error wait for the SYNC time-out state, which reports 305 for the axis
// with lStatus 47 and waits there, so that no list entry, homing or stop
// waits for the drive for ever; the acknowledge of 305 checks and
// initialises the node again.
int32_t QJRT_PruefeHeartbeat(tMCSD& k, int achse) {
    if (Zustand(k) < QJ_INITIALISIERT) return 0;
    uint8_t wert = k.cHeartbeatEmpfangen.load();
    while (wert != 0) {
        if (k.cHeartbeatEmpfangen.compare_exchange_weak(wert, static_cast<uint8_t>(wert - 1))) return 0;
    }
    // The loss is reported once; the node waits for the acknowledge.
    if (Zustand(k) == QJ_SYNC_TIMEOUT || Zustand(k) == QJ_SYNC_TIMEOUT_ERKANNT) return 0;
    if (Fehlernummer.load() != QJRT_FEHLER_HEARTBEAT) {
        k.lTime_CAN_ERROR_HEARTBEAT_TIME_OUT = ZyklusZaehler.lZyklusTick.load();
        k.lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT = static_cast<uint32_t>(Zustand(k));
        FehlerMitWertNummerAn({KnotenId(k), FEHLER_ACHSE_BLEIBT}, QJRT_FEHLER_HEARTBEAT, KnotenId(k));
        SdoTraceSichern(k);
    }
    if (MeldetOderRuht(Zustand(k))) return 0;
    if (AchsData* a = AntriebAchseVonIndex(static_cast<uint32_t>(achse))) a->bKVLSyncTimeout = 1;
    AntriebZustandMitSicherung(k, QJ_SYNC_TIMEOUT_ERKANNT);
    return 0;
}

void QJRT_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    AntriebPositionEmpfangen(*a, *t, 4);
    a->bKVLModesOfOperation = 0;
    const uint16_t status = static_cast<uint16_t>(d[0] | d[1] << 8);
    a->sKVLStatus = status;
    const uint16_t alt = a->sKVLStatusAlt.load();
    for (const tFehlerBit& b : FEHLER_BITS) {
        if ((status & b.maske) != 0 && (alt & b.maske) == 0) {
            a->bKVLFehler = 1;
            a->cErrorcode = b.code;
        }
    }
    a->sKVLStatusAlt = status;
    a->bKVLEndschalterPositiv = 0;
    a->bKVLEndschalterNegativ = 0;
    a->bKVLAntriebReferenziert = 1;
    AntriebEingangswortSetzen(achse, status);
}

int QJRT_SendeFahrbefehl(int32_t knotenIndex, int32_t ziel, uint16_t kommando) {
    if (knotenIndex < 0) return 1;
    const uint32_t z = static_cast<uint32_t>(ziel);
    const uint8_t d[8] = {static_cast<uint8_t>(kommando), static_cast<uint8_t>(kommando >> 8), 0, 0,
                          static_cast<uint8_t>(z),        static_cast<uint8_t>(z >> 8),
                          static_cast<uint8_t>(z >> 16),  static_cast<uint8_t>(z >> 24)};
    return AntriebRpdoSenden(static_cast<uint32_t>(knotenIndex), 0x200, d, 8);
}

// ---- list builders ------------------------------------------------------------------------------------

int32_t QJRT_InitSdoTabelle(tMCSD& k) {
    k.pSDOListe = QJRT_InitTabelle;
    k.lSDOListenAnzahl = QJRT_ANZAHL_INIT;
    k.lSDOSubStep = 0;
    return 0;
}

int32_t QJRT_LadeReferenzfahrtParameter(tMCSD& k, AchsData& a) {
    Eintrag(k, 0, 0x202C, a.bDrehrichtungUmkehr.load() != 0 ? 1 : 0, 2);
    Eintrag(k, 1, 0x2004, 0, 4);
    Eintrag(k, 2, 0x2028, 102400, 4);
    Eintrag(k, 3, 0x2016, 101200, 4);
    Eintrag(k, 4, 0x2017, 1200, 4);
    Eintrag(k, 5, 0x2006, 2, 2);
    CanSdoListeSetzen(k, k.atSDOListe, 6);
    return 0;
}

int32_t QJRT_LadeAntriebsParameter(tMCSD& k, AchsData& a) {
    AntriebDrehzahlSetzen(a);
    Eintrag(k, 0, 0x202C, a.bDrehrichtungUmkehr.load() != 0 ? 1 : 0, 2);
    Eintrag(k, 1, 0x2012, a.lKVLAktuellFrequenz.load(), 2);
    CanSdoListeSetzen(k, k.atSDOListe, 2);
    return 0;
}

int32_t QJRT_LeereSdoListe(tMCSD& k) {
    CanSdoListeSetzen(k, k.atSDOListe, 0);
    return 0;
}
