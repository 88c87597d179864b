/*
 * Simulates a drive for an axis that has no hardware, so no bus traffic takes place. Each call
 * runs Annahme, which takes command bytes allowed in the current node state
 * (k.lAktionUndKommunikationStatus) and picks the next state, then Ausfuehrung, which does that
 * state's work and writes the answer to lStatus. Because both run in the same call, a request
 * taken by Annahme is mostly finished before the call returns.
 * lAktionUndKommunikationStatusGespeichert holds the state that identification and the fault path
 * return to. A command byte is either cleared when taken or left set until its work is done.
 */
#include "drives/servo/virtual_axis.h"

#include <atomic>

#include "axes/axis_record.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "drives/cia402/node_states.h"
#include "drives/servo/modules.h"

namespace {

// ---- small helpers over the two records --------------------------------------------------------

int32_t Zustand(const tMCSD& k) { return k.lAktionUndKommunikationStatus.load(); }

// New node state; the module has no sub-steps, so the sub-step stays 0.
void Gehe(tMCSD& k, int32_t zustand) {
    k.lAktionUndKommunikationStatus = zustand;
    k.lSDOSubStep = 0;
}

// New node state, remembering `gesichert` as the state to return to.
void GeheMitSicherung(tMCSD& k, int32_t gesichert, int32_t zustand) {
    k.lAktionUndKommunikationStatusGespeichert = gesichert;
    Gehe(k, zustand);
}

void Antwort(AchsData& a, int32_t status) { a.lStatus = status; }

// Takes a request byte: true (and the byte cleared) when it was set.
template <typename T>
bool Nimm(std::atomic<T>& byte) {
    // Any nonzero value counts as a request; the byte is cleared only in that case.
    if (byte.load() == 0) return false;
    byte = 0;
    return true;
}

// Disable in a state that is already disabled: 1 and 2 answer 39 at once,
// any value clears the byte.
bool DisableBeantworten(AchsData& a) {
    // A value of 3 or more is cleared without an answer. Returning true for any nonzero value ends
    // the callers' else-if chains, so the other requests wait for a later call.
    const uint8_t wert = a.bKVLMacheZuruecksetzenFreigabe.load();
    if (wert == 0) return false;
    if (wert == 1 || wert == 2) Antwort(a, AS_ACHSE_WURDE_DISABLED);
    a.bKVLMacheZuruecksetzenFreigabe = 0;
    return true;
}

// ---- command intake --------------------------------------------------------------------------------

// Identify and check requests of the idle and detected states.
bool IdentifizierenOderPruefen(tMCSD& k, AchsData& a, int32_t gesichert) {
    // The device-type request is checked first; if a presence check is also set, it waits for a
    // later call. Neither byte is cleared here, because Ausfuehrung clears it after answering.
    if (a.bKVLStarteHoleSlaveDeviceType.load() != 0) {
        k.lSchrittTimeout = 0;
        GeheMitSicherung(k, gesichert, RQ3_HOLE_VOM_SLAVE_DEVICE_TYPE);
        return true;
    }
    if (a.bKVLPruefeObSlaveDa.load() != 0) {
        // Zeroes the SDO list position for the presence check.
        k.lSDOListenPosition = 0;
        GeheMitSicherung(k, gesichert, RQ3_PRUEFE_OB_DEVICE_TYPE_DA);
        return true;
    }
    return false;
}

void Annahme(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case RQ3_IST_IN_GRUNDSTELLUNG:
            IdentifizierenOderPruefen(k, a, RQ3_IST_IN_GRUNDSTELLUNG);
            break;

        case RQ3_ERKANNT:
            // Identification takes priority over initialisation in the detected state.
            if (IdentifizierenOderPruefen(k, a, RQ3_ERKANNT)) break;
            // The initialise byte stays set until the initialisation is done.
            if (a.bKVLStarteInitialisierung.load() != 0)
                GeheMitSicherung(k, RQ3_ERKANNT, RQ3_LESE_DRIVE_DATA_TRENNZEIT);
            break;

        case RQ3_IST_INITIALISIERT:
            // The enable byte is not cleared here: Ausfuehrung reads its value (2 selects the
            // measure-mode answer) and clears it in the same call.
            if (a.bKVLMacheFreigabe.load() != 0) {
                GeheMitSicherung(k, RQ3_IST_INITIALISIERT, RQ3_MACHE_FREIGABE_DER_ACHSE);
            } else if (DisableBeantworten(a)) {
            } else if (Nimm(a.bKVLMacheResetLeistungsteil)) {
                Gehe(k, RQ3_MACHE_RESET_LEISTUNGSTEIL);
            } else {
                // Requests without work on a virtual drive, one per call, so
                // that the axis layer never waits for them.
                Nimm(a.bKVLStarteInitialisierung) || Nimm(a.bKVLPruefeObSlaveDa) || Nimm(a.bKVLNeueRampen) ||
                    Nimm(a.bKVLNeueAchsparameter) || Nimm(a.bG143Anforderung) || Nimm(a.bG142Anforderung);
            }
            break;

        case RQ3_MACHE_FREIGABE_DER_ACHSE:
            if (a.bKVLMacheZuruecksetzenFreigabe.load() != 0)
                GeheMitSicherung(k, RQ3_MACHE_FREIGABE_DER_ACHSE, RQ3_MACHE_ZURUECKSETZEN_FREIGABE_DER_ACHSE);
            else if (Nimm(a.bKVLMacheResetLeistungsteil))
                Gehe(k, RQ3_MACHE_RESET_LEISTUNGSTEIL);
            break;

        case RQ3_IST_EINGESCHALTET:
            // The order sets the priority when several requests are pending: disable, reset,
            // start, homing, new ramps, new axis parameters, then G143 and G142.
            if (a.bKVLMacheZuruecksetzenFreigabe.load() != 0) {
                GeheMitSicherung(k, RQ3_IST_EINGESCHALTET, RQ3_MACHE_ZURUECKSETZEN_FREIGABE_DER_ACHSE);
            } else if (Nimm(a.bKVLMacheResetLeistungsteil)) {
                Gehe(k, RQ3_MACHE_RESET_LEISTUNGSTEIL);
            } else if (a.bKVLStarteAchse.load() != 0 || a.bKVLStarteGeladeneAchse.load() != 0) {
                // Both start bytes are cleared together, so a start and a loaded start given at
                // once produce one move.
                a.lKVLZielPosition = a.lZielPosition.load();
                a.bKVLStarteAchse = 0;
                a.bKVLStarteGeladeneAchse = 0;
                a.bKVLNeueRampenBeimFahren = 0;
                Gehe(k, RQ3_MOVE_ACHSE);
            } else if (Nimm(a.bKVLMacheReferenzfahrt)) {
                // Homing run and set-home alike.
                Gehe(k, RQ3_LADE_PARAMETER_FUER_REFERENZFAHRT);
            } else if (Nimm(a.bKVLNeueRampen)) {
            } else if (Nimm(a.bKVLNeueAchsparameter)) {
                // New axis parameters also drop a pending ramp change that was requested during a
                // move.
                a.bKVLNeueRampenBeimFahren = 0;
            } else {
                Nimm(a.bG143Anforderung) || Nimm(a.bG142Anforderung);
            }
            break;

        case RQ3_MACHE_REFERENZFAHRT:
            if (Nimm(a.bKVLSollGestopptWerden)) Gehe(k, RQ3_STOPPE_REFERENZFAHRT);
            break;

        case RQ3_MOVE_ACHSE: {
            // Stop codes 3, 5 and 7 select the quick stop; any other nonzero code, for example 4,
            // selects the normal stop. Both answer the same way in Ausfuehrung.
            const int8_t stop = a.bKVLSollGestopptWerden.load();
            if (stop != 0) {
                a.bKVLSollGestopptWerden = 0;
                const bool schnell = stop == 3 || stop == 5 || stop == 7;
                Gehe(k, schnell ? RQ3_QUICKSTOPP_ACHSE : RQ3_STOPPE_ACHSE);
            } else if (Nimm(a.bKVLNeueAchsparameter)) {
                a.bKVLNeueRampenBeimFahren = 0;
            } else {
                Nimm(a.bKVLNeueRampenBeimFahren);
            }
            break;
        }

        case RQ3_FEHLER_LEISTUNGSTEIL:
            // A reset outranks every other request in the fault state. A presence check from here
            // leads to RQ3_ERKANNT, not back to the fault state.
            if (Nimm(a.bKVLMacheResetLeistungsteil)) {
                Gehe(k, RQ3_MACHE_RESET_LEISTUNGSTEIL);
            } else if (DisableBeantworten(a)) {
            } else if (Nimm(a.bKVLMacheFreigabe)) {
                // The fault is reported again.
                GeheMitSicherung(k, RQ3_FEHLER_LEISTUNGSTEIL, RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT);
            } else if (a.bKVLPruefeObSlaveDa.load() != 0) {
                k.lSDOListenPosition = 0;
                GeheMitSicherung(k, RQ3_FEHLER_LEISTUNGSTEIL, RQ3_PRUEFE_OB_DEVICE_TYPE_DA);
            }
            break;

        case RQ3_MOVE_ACHSE_POSITION_ERREICHT:
            // This state is seen here only in the call after Fahrschritt reached the target. A
            // ramp change pending at that point is turned into a new-speed request.
            if (Nimm(a.bKVLNeueAchsparameter)) {
                a.bKVLNeueRampenBeimFahren = 0;
            } else if (Nimm(a.bKVLNeueRampenBeimFahren)) {
                a.bKVLNeueGeschwindigkeit = 1;
            }
            break;

        default:
            break;  // a state without intake keeps its requests pending
    }
}

// ---- execution ----------------------------------------------------------------------------------------

// One millisecond of the simulated move. The sum is formed in 64 bits: a
// target near the ends of the 32-bit range must not overflow the position.
void Fahrschritt(tMCSD& k, AchsData& a) {
    // Every step of a move answers "running" until the target is reached.
    Antwort(a, AS_ACHSE_LAEUFT);
    const int64_t schritt = VIRTUELL_Schrittweite(a.lKVLAktuellFrequenz.load());
    const int64_t ziel = a.lZielPosition.load();
    int64_t position = a.lKVLIstPosition.load();
    // The direction comes from cFahrtrichtung, not from comparing position and target. Example:
    // speed 2500 gives a step of 2; from 0 towards 5 upward, the positions are 2, 4, then 6, which
    // is clamped to 5 and ends the move on the third call. A position already past the target in
    // the given direction is set to the target in one step.
    if (a.cFahrtrichtung.load() != 0) {
        position += schritt;
        if (position > ziel) {
            position = ziel;
            Gehe(k, RQ3_MOVE_ACHSE_POSITION_ERREICHT);
        }
    } else {
        position -= schritt;
        if (position < ziel) {
            position = ziel;
            Gehe(k, RQ3_MOVE_ACHSE_POSITION_ERREICHT);
        }
    }
    // The cast cannot lose value: position either equals ziel or lies between the old position and
    // ziel, and both are 32-bit values.
    a.lKVLIstPosition = static_cast<int32_t>(position);
}

void Ausfuehrung(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case RQ3_HOLE_VOM_SLAVE_DEVICE_TYPE:
            // Nothing to identify: no profile, no type bytes.
            k.wGeraeteProfilNummer = 0;
            k.cGeraeteProfilType = 0;
            k.cGeraeteProfilZusatz = 0;
            // Returns to the state saved by IdentifizierenOderPruefen, either idle or detected.
            Gehe(k, k.lAktionUndKommunikationStatusGespeichert.load());
            a.bKVLStarteHoleSlaveDeviceType = 0;
            break;

        case RQ3_PRUEFE_OB_DEVICE_TYPE_DA:
            // The presence check always finds the axis and always ends in the detected state, even
            // when it was started from the fault state.
            Gehe(k, RQ3_ERKANNT);
            Antwort(a, AS_ACHSE_IST_VORHANDEN);
            a.bKVLPruefeObSlaveDa = 0;
            break;

        case RQ3_LESE_DRIVE_DATA_TRENNZEIT:
            // Waits call after call until the parameter set is applied; the initialise byte stays
            // set meanwhile.
            if (a.bParameterUebernommen.load() == 0) break;
            // Initialisation zeroes the position and marks the axis as homed, both the drive flag
            // and the axis flag.
            a.lKVLIstPosition = 0;
            a.bKVLAntriebReferenziert = 1;
            a.bKVLReferenziert = 1;
            Antwort(a, AS_ACHSE_IST_INITIALISIERT);
            a.bKVLStarteInitialisierung = 0;
            Gehe(k, RQ3_IST_INITIALISIERT);
            break;

        case RQ3_MACHE_FREIGABE_DER_ACHSE: {
            Gehe(k, RQ3_IST_EINGESCHALTET);
            const uint8_t wert = a.bKVLMacheFreigabe.load();
            // Enable value 2 answers that the measure mode was deactivated; any other value
            // answers that the axis was switched on.
            Antwort(a, wert == 2 ? AS_ACHSE_MESSMODE_WURDE_DEAKTIVIERT : AS_ACHSE_WURDE_ON_GESCHALTET);
            a.bKVLMacheFreigabe = 0;
            break;
        }

        case RQ3_IST_EINGESCHALTET:
            // bKVLFehler is checked only while enabled. The fault path then takes one state per
            // call: fault detected, fetch error code, fault state with its answer, which takes
            // three calls in all.
            if (a.bKVLFehler.load() != 0) Gehe(k, RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT);
            break;

        case RQ3_MACHE_ZURUECKSETZEN_FREIGABE_DER_ACHSE: {
            Gehe(k, RQ3_IST_INITIALISIERT);
            const uint8_t wert = a.bKVLMacheZuruecksetzenFreigabe.load();
            // A value of 3 or more returns to initialised without an answer.
            if (wert == 1) Antwort(a, AS_ACHSE_WURDE_DISABLED);
            if (wert == 2) Antwort(a, AS_ACHSE_MESSMODE_WURDE_AKTIVIERT);
            a.bKVLMacheZuruecksetzenFreigabe = 0;
            break;
        }

        case RQ3_LADE_PARAMETER_FUER_REFERENZFAHRT:
            // This extra state makes a homing run take two calls: this one reaches the homing
            // state, and the next call completes it.
            Gehe(k, RQ3_MACHE_REFERENZFAHRT);
            break;

        case RQ3_MACHE_REFERENZFAHRT:
            // A homing run goes to the home position (axis parameter 61); a
            // set-home gives the axis its set-home position, in increments as
            // the drive modules' set-home lists compute it, and leaves the
            // home position as it is.
            a.lKVLIstPosition = a.bKVLReferenzfahrtArt.load() == 2
                                    ? SaettigeZuInt32(a.fReferenzSetzPosition.load() * a.fSkalierung.load())
                                    : a.lReferenzpunkt.load();
            // Both homing kinds set only bKVLReferenziert; bKVLAntriebReferenziert keeps the value
            // it got at initialisation.
            a.bKVLReferenziert = 1;
            Gehe(k, RQ3_IST_EINGESCHALTET);
            Antwort(a, AS_ACHSE_REFERENZFAHRT_BEENDET);
            break;

        case RQ3_STOPPE_REFERENZFAHRT:
            Gehe(k, RQ3_IST_EINGESCHALTET);
            // Stopping a homing run loads the move speed from the axis's lGeschwindigkeit.
            a.lKVLAktuellFrequenz = a.lGeschwindigkeit.load();
            Antwort(a, AS_ACHSE_REFERENZFAHRT_WURDE_GESTOPPT);
            break;

        case RQ3_MOVE_ACHSE:
            Fahrschritt(k, a);
            break;

        case RQ3_STOPPE_ACHSE:
        // A quick stop ends at once, just like a normal stop, and gives the same answer.
        case RQ3_QUICKSTOPP_ACHSE:
            Gehe(k, RQ3_IST_EINGESCHALTET);
            Antwort(a, AS_ACHSE_WURDE_GESTOPPT);
            break;

        case RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT:
            Gehe(k, RQ3_LEISTUNGSTEIL_HOLE_ERROR_CODE);
            break;

        case RQ3_MACHE_RESET_LEISTUNGSTEIL:
            // A reset always succeeds and goes to initialised, even from the enabled or fault
            // states, so a new enable is needed afterwards.
            Antwort(a, AS_MACHE_RESET_LEISTUNGSTEIL_IST_OK);
            Gehe(k, RQ3_IST_INITIALISIERT);
            break;

        case RQ3_LEISTUNGSTEIL_HOLE_ERROR_CODE:
            Gehe(k, RQ3_FEHLER_LEISTUNGSTEIL);
            // After the fault, the saved return state is initialised rather than the state the
            // fault came from.
            k.lAktionUndKommunikationStatusGespeichert = RQ3_IST_INITIALISIERT;
            Antwort(a, AS_ACHSE_STOERUNG_ERKANNT);
            break;

        case RQ3_MOVE_ACHSE_POSITION_ERREICHT:
            // A stop request still pending when the target is reached is answered as "stopped"
            // instead of "target reached".
            a.lKVLIstPosition = a.lZielPosition.load();
            Antwort(a, Nimm(a.bKVLSollGestopptWerden) ? AS_ACHSE_WURDE_GESTOPPT : AS_ACHSE_HAT_ZIELPOSITION_ERREICHT);
            Gehe(k, RQ3_IST_EINGESCHALTET);
            break;

        default:
            break;
    }
}

}  // namespace

int32_t VIRTUELL_Schrittweite(int32_t frequenz) {
    // Division truncates toward zero and anything below 1 becomes 1. For example, 2500 gives 2,
    // while 999, 0 and -5000 all give 1, so a move always advances.
    const int32_t schritt = frequenz / 1000;
    return schritt < 1 ? 1 : schritt;
}

void VIRTUELL_Zustandsmaschine(tMCSD& knoten, AchsData& achse) {
    KvlStatusHistoriePruefen(knoten, achse);
    // Intake must come before execution so that a request taken in this call is carried out in the
    // same call.
    Annahme(knoten, achse);
    Ausfuehrung(knoten, achse);
    KvlStatusHistoriePruefen(knoten, achse);
}
