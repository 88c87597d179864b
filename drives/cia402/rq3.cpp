// RQ3 / RQ8 drive module (drive types 30 and 31).
#include "drives/cia402/rq3.h"

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/transmit.h"
#include "core/errors.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/intake.h"
#include "drives/cia402/module_fields.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/node_states.h"
#include "drives/cia402/parsers.h"

// Builds one SDO list entry from the object index, the subindex, the byte size and the value, cast
// to uint32_t; the remaining fields are zero or empty.
#define RQ3_E(index, sub, groesse, wert) {index, sub, 0, static_cast<uint32_t>(wert), groesse, 0, {}}
// The configuration written while the node is pre-operational (state RQ3_SET_PDO_MAPPING), in
// table order: transmission type 1 for TPDO1 (0x1800 sub 2), which in CiA 301 means one TPDO per
// SYNC, then three manufacturer values in 0x2000.
const tSDOListenEintrag RQ3_KonfigurationsTabelle[RQ3_ANZAHL_KONFIGURATION] = {
    RQ3_E(0x1800, 2, 1, 1),
    RQ3_E(0x2000, 18, 4, 3),
    RQ3_E(0x2000, 2, 4, 80000),
    RQ3_E(0x2000, 1, 4, 800),
};
#undef RQ3_E

// The names AntriebNamePasst is given before the node is set to pre-operational; a matching 0x1000
// profile alone is not enough to continue.
const char* const RQ3_GeraeteNamen[RQ3_ANZAHL_GERAETENAMEN] = {"RQ3-24", "RQ3-80", "RQ8-80"};

namespace {

using namespace antrieb;

// The type byte expected in 0x1000 besides profile 402.
constexpr uint8_t PROFIL_TYP_LINEAR = 4;
// Default step limit: Stufe decrements the timer once per call, so 1000 is counted in calls of the
// state machine, not in milliseconds.
constexpr int32_t BEFEHL_ZEITLIMIT = 1000;
// The longer limit used for the stop and clear codes.
constexpr int32_t STOPP_ZEITLIMIT = 5000;
// Passed to the SYNC answer check as its limit.
constexpr int8_t SYNC_GRENZE = 3;

// Only the low byte of sKVLStatus counts; RQ3_TPDO1Empfangen stores byte 7 of the frame there.
uint8_t Status(const AchsData& a) { return static_cast<uint8_t>(a.sKVLStatus.load()); }
// The command code the drive echoes back, taken from byte 6 of TPDO1.
uint8_t Echo(const AchsData& a) { return a.bKVLModesOfOperation.load(); }

// One RPDO1 with the given target and speed; on success the step timer is
// set and the sub-step moves on.
bool SendenMit(tMCSD& k, AchsData& a, uint8_t code, int32_t ziel, int32_t geschwindigkeit, int32_t weiter,
               int32_t zeit = BEFEHL_ZEITLIMIT) {
    // The result of the transmit call (0 means queued) decides whether AntriebGesendet sets the
    // timer to zeit and moves the sub-step to weiter.
    return AntriebGesendet(k, RQ3_SendeFahrbefehl(a.lKnotenIndex, ziel, geschwindigkeit, code) == 0, zeit, weiter);
}
bool Senden(tMCSD& k, AchsData& a, uint8_t code, int32_t weiter, int32_t zeit = BEFEHL_ZEITLIMIT) {
    // Takes the axis's current target and speed, so a plain command code still carries valid
    // motion values in its frame.
    return SendenMit(k, a, code, a.lZielPosition.load(), a.lGeschwindigkeit.load(), weiter, zeit);
}

// One wait stage: the timer is decremented first; when its value before was
// below 1 the command has timed out (state 27). Otherwise true when the
// condition holds.
bool Stufe(tMCSD& k, bool bedingung) {
    // Post-decrement: with the timer at 1000 the calls see 1000 down to 1 and pass, and the 1001st
    // sees 0 and times out. The time-out is checked before the condition, so a condition met on
    // that call is lost.
    if (k.lSchrittTimeout-- < 1) {
        Gehe(k, RQ3_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
        return false;
    }
    return bedingung;
}
// Acknowledged means two things at once: the drive echoes this code in byte 6 and sets its
// acknowledge bit.
bool Quittiert(const AchsData& a, uint8_t code) { return Echo(a) == code && (Status(a) & RQ3_ST_QUITTUNG) != 0; }
// Done is only the done bit; it is not tied to any code.
bool Fertig(const AchsData& a) { return (Status(a) & RQ3_ST_FERTIG) != 0; }

// Checks the stored profile fields; used again in state RQ3_SET_ENTER_PREOPERATIONAL_NODE without
// a new read.
bool ProfilPasst(const tMCSD& k) {
    return k.wGeraeteProfilNummer == PROFIL_CIA402 && k.cGeraeteProfilType == PROFIL_TYP_LINEAR &&
           k.cGeraeteProfilZusatz == 0;
}

// Check (state 2): 0x1000 of profile 402, type byte 4 and a zero top byte.
bool ProfilGelesenPasst(tMCSD& k) {
    // The profile is stored before the comparison so that the later pre-operational state can test
    // the same values.
    AntriebProfilSpeichern(k);
    return ProfilPasst(k);
}

// ---- intake ----------------------------------------------------------------------------------

constexpr tAntriebAnnahme ANNAHME = {
    RQ3_ERKANNT,
    RQ3_HOLE_VOM_SLAVE_DEVICE_TYPE,
    RQ3_PRUEFE_OB_DEVICE_TYPE_DA,
    RQ3_SET_ENTER_PREOPERATIONAL_NODE,
    RQ3_MACHE_FREIGABE_DER_ACHSE,
    RQ3_MACHE_ZURUECKSETZEN_FREIGABE_DER_ACHSE,
    RQ3_MACHE_RESET_LEISTUNGSTEIL,
    RQ3_MOVE_ACHSE,
    RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT,
    RQ3_UEBERTRAGE_NEUE_ACHSWERTE,
    RQ3_LadeRampe,
    RQ3_LadeAchsParameter,
    true,
    true,
};

// The parameter requests of the states 13 and 15, in the order of the table.
bool ParameterRuhe(tMCSD& k, AchsData& a, bool eingeschaltet) {
    // Ramps and general parameters come first. Of the two requests below, G143 wins when both are
    // pending and sends 0 to subindex 72; G142 sends 1.
    if (AntriebNimmRampenOderParameter(k, a, ANNAHME, eingeschaltet)) return true;
    if (AntriebNimm(a.bG143Anforderung)) {
        RQ3_LadeSubindex72(0, k, a);
    } else if (AntriebNimm(a.bG142Anforderung)) {
        RQ3_LadeSubindex72(1, k, a);
    } else {
        // Nothing was taken: the caller's state stays as it is.
        return false;
    }
    // Both requests leave through the same list state, which goes back to the calling state when
    // the list is done.
    AntriebListeBeginnen(k, RQ3_UEBERTRAGE_NEUE_ACHSWERTE);
    return true;
}

// Request intake for the current state, run before the working step of every call; requests
// outside the states listed are left for later.
void Annahme(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case RQ3_IST_IN_GRUNDSTELLUNG:
            AntriebNimmIdentifizierenOderPruefen(k, a, ANNAHME);
            break;
        case RQ3_ERKANNT:
            AntriebAnnahmeErkannt(k, a, ANNAHME);
            break;
        case RQ3_IST_INITIALISIERT:
            if (!AntriebAnnahmeInitialisiert(k, a, ANNAHME)) ParameterRuhe(k, a, false);
            break;
        case RQ3_MACHE_FREIGABE_DER_ACHSE:
            AntriebAnnahmeFreigabe(k, a, ANNAHME);
            break;
        case RQ3_IST_EINGESCHALTET:
            // The empty branches are intended: the tests are tried in priority order, and the
            // first that takes a request ends the chain (generic enabled handling, then homing,
            // then parameters).
            if (AntriebAnnahmeEingeschaltet(k, a, ANNAHME)) {
            } else if (AntriebNimmReferenzfahrt(k, a, RQ3_LadeReferenzfahrtParameter, RQ3_LadeReferenzpunktSetzen,
                                                RQ3_LADE_PARAMETER_FUER_REFERENZFAHRT)) {
            } else {
                ParameterRuhe(k, a, true);
            }
            break;
        case RQ3_MACHE_REFERENZFAHRT:
            AntriebNimmReferenzfahrtStopp(k, a, RQ3_STOPPE_REFERENZFAHRT);
            break;
        case RQ3_MOVE_ACHSE:
            // During a move, stop and quick-stop requests go first; only when neither is taken may
            // parameters be changed on the fly.
            if (!AntriebNimmStopp(k, a, RQ3_STOPPE_ACHSE, RQ3_QUICKSTOPP_ACHSE)) AntriebParameterFahrt(k, a, ANNAHME);
            break;
        case RQ3_MOVE_ACHSE_POSITION_ERREICHT:
            AntriebParameterFahrt(k, a, ANNAHME);
            break;
        case RQ3_SDO_KOMMUNIKATIONS_ERROR:
        case RQ3_KOMMUNIKATIONS_TIME_OUT_ERROR:
        case RQ3_FEHLER_LEISTUNGSTEIL:
        case RQ3_TIME_OUT_BEI_SYNC_MESSAGE_ERKANNT:
            AntriebAnnahmeFehler(k, a, ANNAHME);
            break;
        case RQ3_INIT_SDO_KOMMUNIKATIONS_ERROR:
            // After an SDO error during initialisation, the check goes back to the recognised
            // state rather than to a working state.
            AntriebNimmPruefen(k, a, RQ3_ERKANNT, ANNAHME);
            break;
        default:
            break;
    }
}

// ---- working states ----------------------------------------------------------------------------

void Freigabe(tMCSD& k, AchsData& a) {
    // Enable sequence: a pending fault is first cleared with the reset code (sub-steps 1 and 2),
    // then the enable code is sent (3) and acknowledged (4). Done in 5 ends in the enabled state.
    // Without a fault, sub-step 0 jumps straight to 3.
    switch (Sub(k)) {
        case 0:
            if (a.bKVLFehler.load() == 0) {
                SubSetzen(k, 3);
            } else {
                Senden(k, a, RQ3_CODE_FEHLER_RESET, 1);
            }
            break;
        case 1:
            if (Stufe(k, Quittiert(a, RQ3_CODE_FEHLER_RESET))) SubSetzen(k, 2);
            break;
        case 2:
            if (Stufe(k, Fertig(a))) SubSetzen(k, 3);
            break;
        case 3:
            Senden(k, a, RQ3_CODE_FREIGABE, 4);
            break;
        case 4:
            if (Stufe(k, Quittiert(a, RQ3_CODE_FREIGABE))) SubSetzen(k, 5);
            break;
        case 5:
            if (Stufe(k, Fertig(a))) {
                AntriebFreigabeFertig(k, a, RQ3_IST_EINGESCHALTET);
            }
            break;
        default:
            // An unknown sub-step restarts the whole sequence at 0.
            SubSetzen(k, 0);
            break;
    }
}

// Disable: the lock code is sent from any sub-step other than 1 and 2, then must be acknowledged
// and reported done before the axis counts as initialised.
void Abschalten(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if (Stufe(k, Quittiert(a, RQ3_CODE_SPERREN))) SubSetzen(k, 2);
            break;
        case 2:
            if (Stufe(k, Fertig(a))) {
                AntriebAbschaltenFertig(k, a, RQ3_IST_INITIALISIERT);
            }
            break;
        default:
            Senden(k, a, RQ3_CODE_SPERREN, 1);
            break;
    }
}

// Homing: the homing code with acknowledge and done, an optional travel to the reference point,
// then setting the position to it (code POSITION_SETZEN). The waits for done after homing and
// after the travel have no time-out.
void Referenzfahrt(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if (Stufe(k, Quittiert(a, RQ3_CODE_REFERENZFAHRT))) SubSetzen(k, 2);
            break;
        case 2:  // no time-out: a homing run takes its time
            if (Fertig(a)) {
                // Example: method 2, or an offset of 0, skips the travel and goes to 11. Method 1
                // with offset 200 travels first (6).
                const bool ohneVersatz = a.bKVLReferenzfahrtArt.load() == 2 || a.lReferenzOffset.load() == 0;
                SubSetzen(k, ohneVersatz ? 11 : 6);
            }
            break;
        case 6:
            // The travel uses the second homing speed, not the axis speed.
            SendenMit(k, a, RQ3_CODE_FAHREN, a.lReferenzpunkt.load(), a.lKVLReferenzGeschwindigkeit2.load(), 7);
            break;
        case 7:
            if (Stufe(k, Quittiert(a, RQ3_CODE_FAHREN))) SubSetzen(k, 8);
            break;
        case 8:  // no time-out
            if (Fertig(a)) SubSetzen(k, 11);
            break;
        case 11:
            // The position set is lReferenzpunkt itself; the homing list wrote lReferenzpunkt
            // minus the offset to subindex 65.
            SendenMit(k, a, RQ3_CODE_POSITION_SETZEN, a.lReferenzpunkt.load(), a.lGeschwindigkeit.load(), 12);
            break;
        case 12:
            // Here acknowledge and done must both be set at once, not one after the other as in
            // the other stages.
            if (Stufe(k, Echo(a) == RQ3_CODE_POSITION_SETZEN &&
                             (Status(a) & (RQ3_ST_QUITTUNG | RQ3_ST_FERTIG)) == (RQ3_ST_QUITTUNG | RQ3_ST_FERTIG))) {
                SubSetzen(k, 5);
            }
            break;
        case 5:
            // The referenced flag is set before the state change and the status report, so a
            // reader of lStatus already sees the axis as referenced.
            a.bKVLReferenziert = 1;
            Gehe(k, RQ3_IST_EINGESCHALTET);
            a.lStatus = ANTW_REFERENZFAHRT_BEENDET;
            break;
        default:
            a.bKVLReferenziert = 0;
            // The flag is cleared as soon as the run starts, so an interrupted run leaves the axis
            // unreferenced.
            a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
            Senden(k, a, RQ3_CODE_REFERENZFAHRT, 1);
            break;
    }
}

// Stopping a homing run: the stop code with the longer limit, then only its echo is awaited, with
// no acknowledge or done bit.
void ReferenzfahrtStoppen(tMCSD& k, AchsData& a) {
    if (Sub(k) != 1) {
        Senden(k, a, RQ3_CODE_STOPP, 1, STOPP_ZEITLIMIT);
        return;
    }
    if (Stufe(k, Echo(a) == RQ3_CODE_STOPP)) {
        // Overwrites the stored status until the next TPDO1 replaces it. The actual frequency is
        // taken from the commanded speed.
        a.sKVLStatus = 6;
        a.lKVLAktuellFrequenz = a.lGeschwindigkeit.load();
        Gehe(k, RQ3_IST_EINGESCHALTET);
        a.lStatus = ANTW_REFERENZFAHRT_GESTOPPT;
    }
}

// Move: the move code with its acknowledge sets lStatus to running. After that, and with no
// time-out, the state waits for done and resends the frame whenever a new speed is flagged.
void Fahren(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if (Stufe(k, Quittiert(a, RQ3_CODE_FAHREN))) {
                a.lStatus = ANTW_LAEUFT;
                SubSetzen(k, 2);
            }
            break;
        case 2:  // no time-out: the move takes its time
            if (a.bKVLNeueGeschwindigkeit.load() != 0 &&
                RQ3_SendeFahrbefehl(a.lKnotenIndex, a.lZielPosition.load(), a.lGeschwindigkeit.load(),
                                    RQ3_CODE_FAHREN) == 0) {
                // The flag is cleared only when the frame was queued, so a full transmit path is
                // retried on the next call.
                a.bKVLNeueGeschwindigkeit = 0;
            }
            if (Fertig(a)) {
                // The state is written directly rather than through Gehe, together with sub-step
                // 3, which PositionErreicht handles by its default case.
                k.lAktionUndKommunikationStatus = RQ3_MOVE_ACHSE_POSITION_ERREICHT;
                SubSetzen(k, 3);
            }
            break;
        default:
            Senden(k, a, RQ3_CODE_FAHREN, 1);
            break;
    }
}

// After the target is reached: the clear code is sent, and once it is echoed the arrival is
// reported and the axis returns to the enabled state.
void PositionErreicht(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 4:
            if (Stufe(k, Echo(a) == RQ3_CODE_LOESCHEN)) {
                AntriebZielErreichtMelden(a);
                SubSetzen(k, 5);
            }
            break;
        case 5:
            AntriebNachZielEingeschaltet(k, a, RQ3_IST_EINGESCHALTET);
            break;
        default:  // 3 and any other value
            Senden(k, a, RQ3_CODE_LOESCHEN, 4, STOPP_ZEITLIMIT);
            break;
    }
}

// Shared by stop and quick stop; only the code differs. The final wait needs done plus a new
// actual position, so the reported position is the one after standstill.
void Stoppen(tMCSD& k, AchsData& a, uint8_t code) {
    switch (Sub(k)) {
        case 1:
            if (Stufe(k, Quittiert(a, code))) SubSetzen(k, 2);
            break;
        case 2:  // no time-out
            if (Fertig(a) && a.bKVLNeueIstPosition.load() != 0) {
                Gehe(k, RQ3_IST_EINGESCHALTET);
                a.lStatus = ANTW_GESTOPPT;
            }
            break;
        default:
            Senden(k, a, code, 1);
            break;
    }
}

// Power-stage reset: code 11 with its acknowledge and done, then code 8.
// When the done of code 11 does not come in time, a drive that still
// reports its fault ends the reset as done (lStatus 78, initialised): the
// next enable sends code 11 first anyway, since its fault bit is set. One
// whose fault bit is clear has left the command undone, which is the
// communication time-out of every command.
void ResetLeistungsteil(tMCSD& k, AchsData& a) {
    // Sub-step 2 runs its own copy of the Stufe timer so that the time-out can end in two ways,
    // decided by the fault bit.
    switch (Sub(k)) {
        case 1:
            if (Stufe(k, Quittiert(a, RQ3_CODE_FEHLER_RESET))) SubSetzen(k, 2);
            break;
        case 2:
            if (k.lSchrittTimeout-- < 1) {
                if ((Status(a) & RQ3_ST_FEHLER) != 0) {
                    AntriebResetFertig(k, a, RQ3_IST_INITIALISIERT);
                } else {
                    Gehe(k, RQ3_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT);
                }
            } else if (Fertig(a)) {
                SubSetzen(k, 3);
            }
            break;
        case 3:
            // The lock code follows a successful reset, so the drive is left disabled like a
            // freshly initialised axis.
            Senden(k, a, RQ3_CODE_SPERREN, 4);
            break;
        case 4:
            if (Stufe(k, Echo(a) == RQ3_CODE_SPERREN &&
                             (Status(a) & (RQ3_ST_QUITTUNG | RQ3_ST_FERTIG)) == (RQ3_ST_QUITTUNG | RQ3_ST_FERTIG))) {
                AntriebResetFertig(k, a, RQ3_IST_INITIALISIERT);
            }
            break;
        default:
            Senden(k, a, RQ3_CODE_FEHLER_RESET, 1);
            break;
    }
}

// No SDO time-out report; the SYNC time-out reports in state 35 and waits in 34.
constexpr tAntriebMeldungen MELDUNGEN = {
    -1, -1,
    RQ3_SDO_KOMMUNIKATIONS_ERROR_ERKANNT, RQ3_SDO_KOMMUNIKATIONS_ERROR,
    RQ3_INIT_DO_KOMMUNIKATIONS_ERROR_ERKANNT, RQ3_INIT_SDO_KOMMUNIKATIONS_ERROR,
    RQ3_KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT, RQ3_KOMMUNIKATIONS_TIME_OUT_ERROR,
    RQ3_TIME_OUT_BEI_SYNC_MESSAGE, RQ3_TIME_OUT_BEI_SYNC_MESSAGE_ERKANNT,
};

// Working step for the current state. Error states and states not listed here go to the shared
// report handling with MELDUNGEN.
void Ausfuehren(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case RQ3_HOLE_VOM_SLAVE_DEVICE_TYPE:
            AntriebIdentifizieren(k, a);
            break;
        case RQ3_PRUEFE_OB_DEVICE_TYPE_DA:
            // Reads 0x1000 subindex 0; ProfilGelesenPasst decides, and a match leads to
            // RQ3_ERKANNT.
            AntriebPruefenMit(k, a, 0x1000, 0, RQ3_ERKANNT, ProfilGelesenPasst);
            break;
        case RQ3_SET_ENTER_PREOPERATIONAL_NODE:
            // Both the profile and the device name must match before the node is sent to
            // pre-operational.
            AntriebPreoperationalWennPasst(
                k, ProfilPasst(k) && AntriebNamePasst(k, RQ3_GeraeteNamen, RQ3_ANZAHL_GERAETENAMEN),
                RQ3_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE, 100);
            break;
        case RQ3_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                // RQ3_InitSdoTabelle supplies the configuration table as the init list once the
                // wait has run out.
                AntriebInitListeBeginnen(k, RQ3_InitSdoTabelle, RQ3_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE,
                                         RQ3_SET_PDO_MAPPING);
            }
            break;
        case RQ3_SET_PDO_MAPPING:
            // An error in this list goes to the init error state, which the intake sends back to
            // recognition.
            if (AntriebListeSchritt(k, RQ3_INIT_DO_KOMMUNIKATIONS_ERROR_ERKANNT)) Gehe(k, RQ3_SET_START_NODE);
            break;
        case RQ3_SET_START_NODE:
            AntriebStartNodeSenden(k, RQ3_WARTEZEIT_NACH_SET_START_NODE, 50);
            break;
        case RQ3_WARTEZEIT_NACH_SET_START_NODE:
            if (AntriebVerzoegerungAbgelaufen(k)) Gehe(k, RQ3_LESE_DRIVE_DATA_TRENNZEIT);
            break;
        case RQ3_LESE_DRIVE_DATA_TRENNZEIT:
            // The first RPDO1 after start is a lock command, sent only while the SYNC counter is
            // 0. A full transmit path keeps the state, so it is retried on the next call.
            if (a.cKVLSyncZaehler.load() == 0 &&
                RQ3_SendeFahrbefehl(a.lKnotenIndex, a.lZielPosition.load(), a.lGeschwindigkeit.load(),
                                    RQ3_CODE_SPERREN) == 0) {
                AntriebInitialisiertFertig(k, a, RQ3_IST_INITIALISIERT);
            }
            break;
        case RQ3_MACHE_FREIGABE_DER_ACHSE:
            Freigabe(k, a);
            break;
        case RQ3_IST_EINGESCHALTET:
            // A fault bit seen while enabled, without a running command, starts the fault
            // handling.
            if (a.bKVLFehler.load() != 0) Gehe(k, RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT);
            break;
        case RQ3_MACHE_ZURUECKSETZEN_FREIGABE_DER_ACHSE:
            Abschalten(k, a);
            break;
        case RQ3_LADE_PARAMETER_FUER_REFERENZFAHRT:
            if (AntriebReferenzListeSchritt(k, a, RQ3_SDO_KOMMUNIKATIONS_ERROR_ERKANNT)) {
                Gehe(k, RQ3_MACHE_REFERENZFAHRT);
            }
            break;
        case RQ3_MACHE_REFERENZFAHRT:
            Referenzfahrt(k, a);
            break;
        case RQ3_STOPPE_REFERENZFAHRT:
            ReferenzfahrtStoppen(k, a);
            break;
        case RQ3_MOVE_ACHSE:
            Fahren(k, a);
            break;
        case RQ3_MOVE_ACHSE_POSITION_ERREICHT:
            PositionErreicht(k, a);
            break;
        case RQ3_STOPPE_ACHSE:
            Stoppen(k, a, RQ3_CODE_STOPP);
            break;
        case RQ3_QUICKSTOPP_ACHSE:
            Stoppen(k, a, RQ3_CODE_SCHNELLHALT);
            break;
        case RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT:
            // Quick stop, sent once whatever the transmit path answers.
            RQ3_SendeFahrbefehl(a.lKnotenIndex, a.lZielPosition.load(), a.lGeschwindigkeit.load(),
                                RQ3_CODE_SCHNELLHALT);
            Gehe(k, RQ3_LEISTUNGSTEIL_HOLE_ERROR_CODE);
            break;
        case RQ3_LEISTUNGSTEIL_HOLE_ERROR_CODE:
            // Reports the drive code as error RQ3_FEHLERNUMMER and ends in the fault state; the
            // reset later returns to initialised.
            AntriebFehlerCodeMelden(k, a, RQ3_FEHLERNUMMER, RQ3_FEHLER_LEISTUNGSTEIL, RQ3_IST_INITIALISIERT);
            break;
        case RQ3_MACHE_RESET_LEISTUNGSTEIL:
            ResetLeistungsteil(k, a);
            break;
        case RQ3_UEBERTRAGE_NEUE_ACHSWERTE:
            if (AntriebListeSchritt(k, RQ3_SDO_KOMMUNIKATIONS_ERROR_ERKANNT)) {
                // Returns to the state that began the parameter list.
                AntriebZurueckNachListe(k);
            }
            break;
        default:
            AntriebMelden(k, a, MELDUNGEN);
            break;
    }
}

// Fills slot i of the node's own list with a 4-byte write to 0x2000; slot i must lie within
// atSDOListe. Negative values keep their bit pattern, so -1 is sent as 0xFFFFFFFF.
void Eintrag(tMCSD& k, int i, uint8_t sub, int32_t wert) {
    k.atSDOListe[i] = SdoListenEintrag(0x2000, sub, static_cast<uint32_t>(wert), 4);
}

// The product is formed in float and only then widened and saturated, so it carries float
// precision. Example: 2.5 × 1000 gives 2500.
int32_t Produkt(float a, float b) { return SaettigeZuInt32(static_cast<double>(a * b)); }

}  // namespace

// The wrapper receives FAHRT with its count 6, which matches the array, and the fault-detected
// state as its target.
void RQ3_Zustandsmaschine(tMCSD& k, AchsData& a) {
    // The history compares before the work of the call (after the intake,
    // so that a request taken shows as its own entry) and after it. The
    // quick stop takes the fault test of the stop: its last wait has no
    // time-out, so a drive that faults in it ends it in the fault read-out.
    static constexpr int32_t FAHRT[] = {RQ3_MACHE_REFERENZFAHRT, RQ3_STOPPE_REFERENZFAHRT, RQ3_MOVE_ACHSE,
                                        RQ3_STOPPE_ACHSE,        RQ3_MOVE_ACHSE_POSITION_ERREICHT,
                                        RQ3_QUICKSTOPP_ACHSE};
    Annahme(k, a);
    KvlStatusHistoriePruefen(k, a);
    AntriebAusfuehrenMitFahrfehler(k, a, Ausfuehren, FAHRT, 6, RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT);
    KvlStatusHistoriePruefen(k, a);
}

int32_t RQ3_PruefeSyncAntwort(tMCSD& k, int achse) {
    static constexpr int32_t AUSNAHMEN[] = {RQ3_TIME_OUT_BEI_SYNC_MESSAGE_ERKANNT,
                                            RQ3_INIT_DO_KOMMUNIKATIONS_ERROR_ERKANNT,
                                            RQ3_INIT_SDO_KOMMUNIKATIONS_ERROR};
    // The states in AUSNAHMEN are left out of the SYNC check; 3 is their count.
    return AntriebPruefeSyncAntwortVonIndex(k, achse, SYNC_GRENZE, AUSNAHMEN, 3, RQ3_TIME_OUT_BEI_SYNC_MESSAGE);
}

// The emergency frame goes to the shared handling for this axis index.
void RQ3_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { AntriebEmcyVonIndex(achse, t); }

// TPDO1 decoding: the position comes through the shared helper, byte 6 is the echoed code and byte
// 7 the status. An unknown axis or a null frame is ignored.
void RQ3_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    AntriebPositionEmpfangen(*a, *t);
    const uint8_t status = t->acDaten[7];
    a->bKVLModesOfOperation = t->acDaten[6];
    a->sKVLStatus = status;
    // Each flag keeps the masked bit itself rather than 0 or 1, so readers must test for nonzero.
    a->bKVLFehler = static_cast<uint8_t>(status & RQ3_ST_FEHLER);
    a->bKVLEndschalterPositiv = static_cast<uint8_t>(status & RQ3_ST_ENDSCHALTER_POS);
    a->bKVLEndschalterNegativ = static_cast<uint8_t>(status & RQ3_ST_ENDSCHALTER_NEG);
    a->bKVLAntriebReferenziert = static_cast<uint8_t>(status & RQ3_ST_REFERENZIERT);
    AntriebEingangsbyteSetzen(achse, status);
}

// RPDO1 layout: target in bytes 0-3, little-endian, then the speed's low 24 bits in bytes 4-6, and
// the code in byte 7. Example: speed 0x01234567 sends 67 45 23; the top byte is dropped. A
// negative node index returns 1 without sending.
int RQ3_SendeFahrbefehl(int32_t knotenIndex, int32_t ziel, int32_t geschwindigkeit, uint8_t code) {
    if (knotenIndex < 0) return 1;
    const uint32_t z = static_cast<uint32_t>(ziel);
    const uint32_t v = static_cast<uint32_t>(geschwindigkeit);
    const uint8_t d[8] = {static_cast<uint8_t>(z),      static_cast<uint8_t>(z >> 8), static_cast<uint8_t>(z >> 16),
                          static_cast<uint8_t>(z >> 24), static_cast<uint8_t>(v),      static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), code};
    return AntriebRpdoSenden(static_cast<uint32_t>(knotenIndex), 0x200, d, 8);
}

// ---- list builders ------------------------------------------------------------------------------------

int32_t RQ3_InitSdoTabelle(tMCSD& k) {
    // Points the node at the static configuration table, which holds four entries, and restarts
    // its sub-step; always returns 0.
    k.pSDOListe = RQ3_KonfigurationsTabelle;
    k.lSDOListenAnzahl = RQ3_ANZAHL_KONFIGURATION;
    k.lSDOSubStep = 0;
    return 0;
}

int32_t RQ3_LadeReferenzfahrtParameter(tMCSD& k, AchsData& a) {
    // The scaled reference point is stored on the axis, so the homing state can use it later for
    // the travel and the position set.
    a.lReferenzpunkt = Produkt(a.fReferenzpunkt.load(), a.fSkalierung.load());
    Eintrag(k, 0, 11, a.lReferenzfahrtMethode.load());
    // The difference is formed in 64 bits and then saturated. Example: point 1000 and offset 200
    // send 800; INT32_MIN minus 1 cannot wrap.
    Eintrag(k, 1, 65, SaettigeInt64ZuInt32(static_cast<int64_t>(a.lReferenzpunkt.load()) - a.lReferenzOffset.load()));
    CanSdoListeSetzen(k, k.atSDOListe, 2);
    return 0;
}

int32_t RQ3_LadeReferenzpunktSetzen(tMCSD& k, AchsData& a) {
    a.lReferenzpunkt = Produkt(a.fReferenzSetzPosition.load(), a.fSkalierung.load());
    // Sets method 35 and the scaled set position as the point, for a homing run that only sets the
    // reference.
    Eintrag(k, 0, 11, 35);
    Eintrag(k, 1, 65, a.lReferenzpunkt.load());
    CanSdoListeSetzen(k, k.atSDOListe, 2);
    return 0;
}

int32_t RQ3_LadeAchsParameter(tMCSD& k, AchsData& a) {
    // Axis parameters 9 and 10 are floats; their fraction counts.
    const int32_t p9 = SaettigeZuInt32(static_cast<double>(a.fAchsParameter9Kopie.load()) * 707.0);
    // The float parameters are multiplied in double before saturation, so a fraction such as 1.5
    // enters the product rather than being dropped first.
    const int32_t p10 = SaettigeZuInt32(static_cast<double>(a.fAchsParameter10Kopie.load()) * 707.0);
    // The homing point is recomputed here too, so subindex 65 matches the current scaling.
    a.lReferenzpunkt = Produkt(a.fReferenzpunkt.load(), a.fSkalierung.load());
    const struct {
        uint8_t sub;
        int32_t wert;
    } werte[RQ3_ANZAHL_ACHSPARAMETER] = {
        {1, a.lStartStopGeschwindigkeit.load()},
        {2, Produkt(a.fVerfahrGeschwindigkeit.load(), a.fSkalierung.load())},
        {7, p10},
        {8, p9},
        {9, p9},
        {16, a.lInkrementeProUmdrehung.load()},
        {12, a.lKVLReferenzGeschwindigkeit1.load()},
        {13, a.lKVLReferenzGeschwindigkeit2.load()},
        {5, a.lKVLBeschleunigung.load()},
        {17, a.lKVLNotVerzoegerung.load()},
        {3, a.bProfilTyp.load()},
        {67, static_cast<int8_t>(a.cAchsParameter24.load())},
        {68, a.lAchsParameter14.load()},
        {69, a.cAchsParameter30.load()},
        {64, a.bDrehrichtungUmkehr.load()},
        {66, a.cEndschalterOption.load()},
        {18, a.bEndschalterPolaritaet.load() != 0 ? 0 : 3},
        {65, a.lReferenzpunkt.load()},
        {72, 0},
    };
    // The initializer has 19 entries, written in the order shown; p9 goes to both subindex 8 and
    // subindex 9. Subindex 18 is 0 when the polarity flag is set and 3 otherwise. Subindex 72 is
    // cleared last.
    for (int i = 0; i < RQ3_ANZAHL_ACHSPARAMETER; ++i) Eintrag(k, i, werte[i].sub, werte[i].wert);
    CanSdoListeSetzen(k, k.atSDOListe, RQ3_ANZAHL_ACHSPARAMETER);
    return 0;
}

int32_t RQ3_LadeRampe(tMCSD& k, AchsData& a) {
    // The ramp update writes only the acceleration, subindex 5.
    Eintrag(k, 0, 5, a.lKVLBeschleunigung.load());
    CanSdoListeSetzen(k, k.atSDOListe, 1);
    return 0;
}

// wert is 0 or 1 from ParameterRuhe; the axis argument is not used.
int32_t RQ3_LadeSubindex72(int32_t wert, tMCSD& k, AchsData&) {
    Eintrag(k, 0, 72, wert);
    CanSdoListeSetzen(k, k.atSDOListe, 1);
    return 0;
}
