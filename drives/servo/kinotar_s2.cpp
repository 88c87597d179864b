// kinoTAR S2 module: the state machine, its command intake and the dispatch
// of the node states; the helpers of the SDO and PDO handshakes and the
// motion supervision that the state files share.
#include "drives/servo/kinotar_s2.h"

#include <cmath>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2_intern.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "drives/servo/kinotar_s2_units.h"
#include "drives/servo/modules.h"
#include "platform/shared.h"

namespace kinotars2 {

namespace {

// Command byte of the CANopen SDO upload, used by Lesen.
constexpr uint8_t SDO_LESEN = 0x40;
// Error numbers that the limit switch and blocked-direction states hand to EndschalterFehler, each
// state with its own code word.
constexpr int32_t FEHLER_ENDSCHALTER_POSITIV = 529;
constexpr int32_t FEHLER_ENDSCHALTER_NEGATIV = 530;
constexpr int32_t FEHLER_RICHTUNG_POSITIV = 596;
constexpr int32_t FEHLER_RICHTUNG_NEGATIV = 597;
// Written by CommObjSchreiben at sub-index 0 with 4 bytes; Auswahl is its partner and writes to
// COMMOBJ_AUSWAHL.
constexpr uint16_t COMMOBJ_SCHREIBEN = 0x2214;

}  // namespace

void Nach(tMCSD& k, int32_t zustand) { AntriebZustand(k, zustand); }
// Only the state is saved: lSDOSubStepAlt keeps what it held, and Zurueck would restore that value
// along with it.
void Sichern(tMCSD& k) { k.lAktionUndKommunikationStatusGespeichert = Zustand(k); }
void SichernSub(tMCSD& k) { k.lSDOSubStepAlt = Sub(k); }

// True only in the error waits 31, 33, 35 and 45 while the saved state is one of the two
// configuration checks; every other state gives false at once.
bool WartetNachKonfigurationsfehler(const tMCSD& k) {
    // The configuration runs with the saved state 88 (or 89 after a
    // parameter transfer at the first start) until the node is initialised.
    const int32_t gesichert = k.lAktionUndKommunikationStatusGespeichert.load();
    switch (Zustand(k)) {
        case 31:
        case 33:
        case 35:
        case 45:
            return gesichert == KT_PRUEFE_PREOPERATIONAL || gesichert == KT_PRUEFE_OPERATIONAL;
        default:
            return false;
    }
}
// Goes to `zustand` for a request served in between: its end (Zurueck)
// returns to this state and sub-step.
void Einschieben(tMCSD& k, int32_t zustand) {
    // Sub-step and state are both saved before the jump, because Nach changes the state and saving
    // after it would keep the new one.
    SichernSub(k);
    Sichern(k);
    Nach(k, zustand);
}
int32_t KnotenNr(const tMCSD& k) { return static_cast<int32_t>(k.wKnotenId); }
// Back to the saved state and sub-step (the end of a state that served a
// request in between).
void Zurueck(tMCSD& k) {
    // The state is written directly rather than through Nach, then the sub-step is taken from
    // lSDOSubStepAlt.
    k.lAktionUndKommunikationStatus = k.lAktionUndKommunikationStatusGespeichert.load();
    SubSetzen(k, k.lSDOSubStepAlt);
}

// Sends one SDO request; true when queued (the sub-step may advance).
bool Lesen(tMCSD& k, uint16_t index, uint8_t sub) {
    // An upload passes value 0 and size 0; SDO_ZEIT is handed over as the wait.
    CanSdoAnfrageLaden(k, SDO_LESEN, index, sub, 0, 0, SDO_ZEIT);
    return CanSendeSdoAnfrage(k) == 0;
}
bool Schreiben(tMCSD& k, uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse) {
    // A 4-byte write passes size 0 to CanSdoAnfrageLaden and other sizes as they are: 4 becomes 0,
    // 2 stays 2.
    CanSdoAnfrageLaden(k, SDO_SCHREIBEN, index, sub, wert, groesse == 4 ? 0 : groesse, SDO_ZEIT);
    return CanSendeSdoSchreiben(k) == 0;
}
bool ListenEintragSchreiben(tMCSD& k, const tSDOListenEintrag& e) {
    return Schreiben(k, e.wIndex, e.cSubIndex, e.lWert, e.cLaenge);
}
uint32_t Antwort(const tMCSD& k) { return AntriebSdoAntwortWert(k); }

// Statusword waits: the timer is tested before it is counted down.
bool TimerAbgelaufen(tMCSD& k) { return k.lSchrittTimeout-- <= 0; }

// Node 5 gives {5, 4}.
tFehlerOrt KnotenFehlerOrt(const tMCSD& k) { return {KnotenNr(k), KnotenNr(k) - 1}; }

// ---- motion supervision ----

// The supervision at the top of the motion states' bodies. It only sets the
// node state (the sub-step stays): the rest of the body still runs in the
// same call, and a state the body sets there wins; the state reached then
// finds the condition again where it supervises it.
void Ueberwachen(tMCSD& k, AchsData& a, unsigned art) {
    // The interlock counter is only counted up here: with the interlock held and the counter
    // starting at 0, the 1001st call sets KT_FREIGABE_FEHLT. Later checks overwrite the state, so
    // the last one that fires wins: limit switch or direction block over fault or gantry error
    // over the enable checks.
    if (a.bKVLInterlock.load() != 0) {
        if (a.lInterlockZaehler.fetch_add(1) + 1 > 1000) k.lAktionUndKommunikationStatus = KT_FREIGABE_FEHLT;
    } else if ((art & MIT_EINSCHALTSPERRE) != 0 && (a.sKVLStatus.load() & 0x4F) == 0x40) {
        k.lAktionUndKommunikationStatus = KT_FREIGABE_FEHLT;
    }
    if (a.bKVLFehler.load() != 0) {
        k.lAktionUndKommunikationStatus = KT_LEISTUNGSTEIL_FEHLER;
    } else if (a.bKVLGantrySchleppfehler.load() != 0) {
        k.lAktionUndKommunikationStatus = KT_GANTRY_SCHLEPPFEHLER;
    }
    if ((art & MIT_ENDSCHALTER) != 0) {
        // A nonzero cFahrtrichtung counts as positive. Only the switch of the running direction is
        // checked, and a direction block only when that switch did not fire.
        const bool positiv = a.cFahrtrichtung.load() != 0;
        if (positiv && a.bKVLEndschalterPositiv.load() != 0) {
            k.lAktionUndKommunikationStatus = KT_ENDSCHALTER_POSITIV;
        } else if (!positiv && a.bKVLEndschalterNegativ.load() != 0) {
            k.lAktionUndKommunikationStatus = KT_ENDSCHALTER_NEGATIV;
        } else if ((art & MIT_RICHTUNGSSPERRE) != 0) {
            if (positiv && a.bSperreCode689.load() != 0) k.lAktionUndKommunikationStatus = KT_RICHTUNG_POSITIV_GESPERRT;
            if (!positiv && a.bSperreCode688.load() != 0) k.lAktionUndKommunikationStatus = KT_RICHTUNG_NEGATIV_GESPERRT;
        }
    }
}

void KommunikationTimeout(tMCSD& k) {
    // State and sub-step go to their own time-out fields, not to the saved fields that Zurueck
    // uses.
    k.lStatusBeiTimeout = Zustand(k);
    k.lSubStepBeiTimeout = Sub(k);
    Nach(k, KT_KOMM_TIMEOUT_ERKANNT);
}

// Counts one repetition of a handshake step off: true while any is left.
bool WiederholungUebrig(tMCSD& k) { return k.lAnzahlWiederholenDaSdoPdoTimeout.fetch_sub(1) - 1 > 0; }

// A handshake step that ran out: again from sub-step `sub` while
// repetitions are left, else the communication time-out.
void WiederholenOderTimeout(tMCSD& k, int32_t sub) {
    // The counter is counted down before the test: starting from 3, the calls see 2 and 1 and
    // repeat, and the third sees 0 and leads to the time-out.
    if (WiederholungUebrig(k)) {
        SubSetzen(k, sub);
    } else {
        KommunikationTimeout(k);
    }
}

bool Rpdo(AchsData& a, uint16_t cw, uint8_t modus) { return kinoTARS2_SendeRPDO1(a, cw, modus) == 0; }

// Sends the controlword; once it is queued the step waits in sub-step `sub`
// with the step timer at `zeit`. True when sent.
bool RpdoWarten(tMCSD& k, AchsData& a, uint16_t cw, int32_t sub, int32_t zeit, uint8_t modus) {
    // When the frame is not queued, timer and sub-step stay as they are, so the caller's sub-step
    // sends again on the next call.
    if (!Rpdo(a, cw, modus)) return false;
    k.lSchrittTimeout = zeit;
    SubSetzen(k, sub);
    return true;
}

// SDO wait with the common paths (abort -> 32, time-out -> 30). True on ok.
bool WarteOk(tMCSD& k, int* ergebnis) {
    // Any other result of CanSdoWarten leaves the state alone and returns false, so the step keeps
    // waiting.
    const int r = CanSdoWarten(k);
    if (ergebnis != nullptr) *ergebnis = r;
    if (r == SDO_ERFOLG) return true;
    if (r == SDO_ABBRUCH) Nach(k, KT_SDO_FEHLER_ERKANNT);
    if (r == SDO_ZEITUEBERSCHREITUNG) Nach(k, KT_SDO_TIMEOUT_ERKANNT);
    return false;
}

// ---- lists, values and CommObj access ----

void TimeoutWiederholung(tMCSD& k, int32_t sub) {
    SubSetzen(k, sub);
    // Counts the repetition up, the opposite direction to WiederholungUebrig.
    k.lAnzahlWiederholenDaSdoPdoTimeout.fetch_add(1);
}

// SDO wait of the list and value transfers: true on ok; an abort goes to
// state `beiAbbruch`, a time-out sends the request again from sub-step
// `nochmal` (counted as a repetition).
bool WarteOderWiederhole(tMCSD& k, int32_t beiAbbruch, int32_t nochmal) {
    // Shaped like WarteOk, but the abort state is the caller's, and a time-out resends from
    // `nochmal` instead of going to the time-out state.
    const int r = CanSdoWarten(k);
    if (r == SDO_ERFOLG) return true;
    if (r == SDO_ABBRUCH) {
        Nach(k, beiAbbruch);
    } else if (r == SDO_ZEITUEBERSCHREITUNG) {
        TimeoutWiederholung(k, nochmal);
    }
    return false;
}

// One call of sending the node's own list (atSDOListe) entry by entry:
// sub-step 0 writes the entry at lSDOListenPosition, 1 awaits its answer (an
// abort goes to state 32, a time-out writes the entry again). After an
// answered entry the list rests one call in sub-step 2, with
// `zweiRuheaufrufe` two (sub-steps 2 and 4). True when the list is done.
bool EigeneListeSenden(tMCSD& k, bool zweiRuheaufrufe) {
    // A count of 0, or a list already sent in full, gives true without any SDO. Trace for 2
    // entries with one rest call and prompt answers: sub-steps 0 (write), 1 (position becomes 1),
    // 2, then 0, 1 (position becomes 2), 2; the seventh call returns true.
    if (k.lSDOListenPosition >= k.lSDOListenAnzahl) return true;
    switch (Sub(k)) {
        case 0:
            if (ListenEintragSchreiben(k, k.atSDOListe[k.lSDOListenPosition])) SubSetzen(k, 1);
            return false;
        case 1:
            if (WarteOderWiederhole(k, KT_SDO_FEHLER_ERKANNT, 0)) {
                ++k.lSDOListenPosition;
                SubSetzen(k, 2);
            }
            return false;
        case 2:
            SubSetzen(k, zweiRuheaufrufe ? 4 : 0);
            return false;
        default:
            // Any other sub-step, 4 included, leads back to 0.
            SubSetzen(k, 0);
            return false;
    }
}

void ListeStarten(tMCSD& k, int32_t anzahl) { CanSdoListeSetzen(k, k.atSDOListe, anzahl); }

void Eintrag(tMCSD& k, int& i, uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse) {
    // Writes slot i and moves i on, so consecutive calls fill the list in order and i ends as the
    // count for ListeStarten.
    k.atSDOListe[i++] = SdoListenEintrag(index, sub, wert, groesse);
}

// The float is widened to double before SaettigeZuInt32.
int32_t FloatWert(float f) { return SaettigeZuInt32(static_cast<double>(f)); }
// Keeps the bit pattern: -1 becomes 0xFFFFFFFF.
uint32_t U(int32_t w) { return static_cast<uint32_t>(w); }

bool Auswahl(tMCSD& k, uint32_t id) { return Schreiben(k, COMMOBJ_AUSWAHL, 0, id, 4); }
bool CommObjSchreiben(tMCSD& k, uint32_t wert) { return Schreiben(k, COMMOBJ_SCHREIBEN, 0, wert, 4); }

// ---- intake rows shared by several states ----

namespace {

bool AnnahmeProgramm(tMCSD& k, AchsData& a, bool messposition) {
    // Checked in this order: measured position (only where messposition is true), then sending,
    // then fetching; the flag that led here is not cleared in this function.
    if (messposition && a.bKVLHoleMessposition.load() != 0) {
        Einschieben(k, KT_MESSPOSITION);
        return true;
    }
    if (a.bKVLSendeParameter.load() != 0) {
        Einschieben(k, KT_PROGRAMM_SCHREIBEN);
        return true;
    }
    if (a.bKVLHoleParameter.load() != 0) {
        Einschieben(k, KT_PROGRAMM_LESEN);
        return true;
    }
    return false;
}

bool AnnahmeHoleParameter(tMCSD& k) {
    if (k.bHoleAntriebsparameter.load() == 0) return false;
    // ParameterAuftragBeginnen runs before the jump, as it does in the transfer and name rows.
    ParameterAuftragBeginnen(k);
    Einschieben(k, KT_HOLE_ANTRIEBSPARAMETER);
    return true;
}

bool AnnahmeUebertrageParameter(tMCSD& k, AchsData& a) {
    if (k.bUebertrageAntriebsparameter.load() == 0) return false;
    // Unlike Einschieben, only the state is saved, and bKVLNachParameterUebertragung is raised
    // before the transfer state is entered.
    Sichern(k);
    a.bKVLNachParameterUebertragung = 1;
    ParameterAuftragBeginnen(k);
    Nach(k, KT_PARAMETER_MIT_RESTART);
    return true;
}

bool AnnahmeNamen(tMCSD& k) {
    if (k.bLeseParametersatzName.load() == 0 && k.bLeseAntriebsName.load() == 0) return false;
    ParameterAuftragBeginnen(k);
    // When both flags are set, the parameter set name is read first.
    Einschieben(k, k.bLeseParametersatzName.load() != 0 ? KT_LESE_PARAMETERSATZ_NAME : KT_LESE_ANTRIEBS_NAME);
    return true;
}

bool AnnahmeAusgaenge(tMCSD& k, AchsData& a) {
    if (a.bDigitaleAusgaengeSenden.load() == 0) return false;
    Einschieben(k, KT_DIGITALE_AUSGAENGE);
    // The flag is cleared after the jump, so a request raised again later is kept for a later
    // intake.
    a.bDigitaleAusgaengeSenden = 0;
    return true;
}

bool AnnahmeSynchronisation(tMCSD& k, AchsData& a) {
    const int8_t auftrag = a.bKVLGantryAuftrag.load();
    if (auftrag == 0) return false;
    // Values of 10 and above switch on; every other nonzero value, negative ones included,
    // switches off: 12 gives KT_SYNCHRONISATION_EIN, 3 gives KT_SYNCHRONISATION_AUS.
    Einschieben(k, auftrag >= 10 ? KT_SYNCHRONISATION_EIN : KT_SYNCHRONISATION_AUS);
    return true;
}

bool AnnahmeSynchronlage(tMCSD& k, AchsData& a) {
    if (a.bKVLAktualisiereSynchronlage.load() == 0) return false;
    Einschieben(k, KT_SYNCHRONLAGE);
    return true;
}

bool AnnahmeStromwert(tMCSD& k, AchsData& a) {
    if (a.bKVLNeuerStromwert.load() == 0) return false;
    Einschieben(k, KT_NEUER_STROMWERT);
    return true;
}

bool AnnahmePcSdo(tMCSD& k) {
    const uint8_t auftrag = k.bPcSdoAuftrag.load();
    if (auftrag == 0) return false;
    // 1 writes; every other nonzero value reads.
    Einschieben(k, auftrag == 1 ? KT_PC_SDO_SCHREIBEN : KT_PC_SDO_LESEN);
    return true;
}

bool AnnahmeReset(tMCSD& k, AchsData& a) {
    // No state is saved before the reset state is entered.
    if (a.bKVLMacheResetLeistungsteil.load() == 0) return false;
    a.bKVLMacheResetLeistungsteil = 0;
    Nach(k, KT_RESET_LEISTUNGSTEIL);
    return true;
}

bool AnnahmeAbschalten(tMCSD& k, AchsData& a) {
    if (a.bKVLMacheZuruecksetzenFreigabe.load() == 0) return false;
    Sichern(k);
    Nach(k, KT_ABSCHALTEN);
    return true;
}

bool AnnahmePruefen(tMCSD& k, AchsData& a) {
    if (a.bKVLPruefeObSlaveDa.load() == 0) return false;
    // The list position is set back to 0 before the check.
    k.lSDOListenPosition = 0;
    Sichern(k);
    Nach(k, KT_PRUEFE_DEVICE_TYPE);
    return true;
}

// New axis parameters at rest or after a move (the ramps of a move are part
// of them).
bool AnnahmeAchsparameter(tMCSD& k, AchsData& a) {
    if (a.bKVLNeueAchsparameter.load() == 0) return false;
    kinoTARS2_LadeAchsParameter(k, a);
    Sichern(k);
    Nach(k, KT_ACHSWERTE);
    a.bKVLNeueAchsparameter = 0;
    // Ramps pending for a move are dropped too, since the axis parameters carry them.
    a.bKVLNeueRampenBeimFahren = 0;
    return true;
}

bool AnnahmeRampen(tMCSD& k, AchsData& a) {
    if (a.bKVLNeueRampen.load() == 0) return false;
    kinoTARS2_LadeBeschleunigungen(k, a);
    Sichern(k);
    Nach(k, KT_ACHSWERTE);
    a.bKVLNeueRampen = 0;
    return true;
}

// New ramps while the axis runs: sent in between, the move goes on.
bool AnnahmeRampenBeimFahren(tMCSD& k, AchsData& a) {
    if (a.bKVLNeueRampenBeimFahren.load() == 0) return false;
    kinoTARS2_LadeBeschleunigungen(k, a);
    Einschieben(k, KT_ACHSWERTE);
    a.bKVLNeueRampenBeimFahren = 0;
    return true;
}

bool AnnahmeGeschwindigkeit(tMCSD& k, AchsData& a) {
    if (a.bKVLNeueGeschwindigkeit.load() == 0) return false;
    // Saved with Sichern only, not inserted; a new speed during a move goes through KT_MOVE_NEUE_V
    // instead.
    Sichern(k);
    Nach(k, KT_NEUE_GESCHWINDIGKEIT);
    a.bKVLNeueGeschwindigkeit = 0;
    return true;
}

// A homing request: its list (reference point set directly for 2, else the
// homing parameters) is loaded and the request answered as running; the
// caller sends the node to the homing states.
bool ReferenzfahrtAnnehmen(tMCSD& k, AchsData& a) {
    const int8_t art = a.bKVLMacheReferenzfahrt.load();
    if (art == 0) return false;
    // 2 loads the reference point list; any other nonzero value, negative ones included, loads the
    // homing parameters.
    if (art == 2) {
        kinoTARS2_LadeReferenzpunktSetzen(k, a);
    } else {
        kinoTARS2_LadeReferenzfahrtParameter(k, a);
    }
    a.bKVLMacheReferenzfahrt = 0;
    a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
    return true;
}

// Rows of the interpolation states 67, 69 and 73.
void AnnahmeIpo(tMCSD& k, AchsData& a) {
    const int32_t z = Zustand(k);
    // One row acts per call, in this order: stop only while running, continue only when stopped,
    // enable only when off, end in the other two states, abort in all three, disable only when
    // stopped, and otherwise outputs. The stop flag is not cleared here.
    if (z == KT_IPO_LAEUFT && a.bKVLIpoStop.load() != 0) {
        k.lAktionUndKommunikationStatus = KT_IPO_STOPP;
        return;
    }
    if (z == KT_IPO_GESTOPPT && a.bKVLIpoFortsetzen.load() != 0) {
        k.lAktionUndKommunikationStatus = KT_IPO_LAEUFT;
        a.lStatus = ANTW_IPO_LAEUFT;
        a.bKVLIpoFortsetzen = 0;
        return;
    }
    if (z == KT_IPO_IST_AUS && a.bKVLMacheFreigabe.load() != 0) {
        a.bKVLMacheFreigabe = 0;
        Nach(k, KT_IPO_EIN);
        return;
    }
    if (z != KT_IPO_IST_AUS && a.bKVLIpoBeenden.load() != 0) {
        Nach(k, KT_IPO_BEENDEN);
        return;
    }
    if (a.bKVLIpoAbbrechen.load() != 0) {
        Nach(k, KT_IPO_ABBRECHEN);
        return;
    }
    if (z == KT_IPO_GESTOPPT && a.bKVLMacheZuruecksetzenFreigabe.load() != 0) {
        a.bKVLMacheZuruecksetzenFreigabe = 0;
        Nach(k, KT_IPO_AUS);
        return;
    }
    AnnahmeAusgaenge(k, a);
}

// Rows of the gantry states 82 and 86.
void AnnahmeGantry(tMCSD& k, AchsData& a) {
    const bool slave = Zustand(k) == KT_GANTRY_EIN;
    // KT_GANTRY_EIN takes the full set of rows, while KT_MGANTRY_EIN only takes disable, reset,
    // outputs, synchronisation and PC SDO. An enable request in KT_GANTRY_EIN is dropped.
    if (slave && a.bKVLMacheFreigabe.load() != 0) {
        a.bKVLMacheFreigabe = 0;
        return;
    }
    if (AnnahmeAbschalten(k, a) || AnnahmeReset(k, a)) return;
    if (!slave) {
        if (AnnahmeAusgaenge(k, a) || AnnahmeSynchronisation(k, a)) return;
        AnnahmePcSdo(k);
        return;
    }
    // A start request leads to the gantry correction; its flag is left set here.
    if (a.bKVLStarteAchse.load() != 0) {
        Nach(k, KT_GANTRY_KORREKTUR);
        return;
    }
    if (AnnahmeHoleParameter(k) || AnnahmeStromwert(k, a) || AnnahmeAchsparameter(k, a)) return;
    if (AnnahmeProgramm(k, a, true) || AnnahmePcSdo(k) || AnnahmeAusgaenge(k, a) || AnnahmeSynchronisation(k, a))
        return;
    if (ReferenzfahrtAnnehmen(k, a)) {
        Nach(k, KT_REFERENZ_COMMOBJ);
        return;
    }
    AnnahmeSynchronlage(k, a);
}

// Intake of the error waits (31, 33, 35, 37, 40, 45, 61).
void AnnahmeFehlerwarten(tMCSD& k, AchsData& a) {
    if (WartetNachKonfigurationsfehler(k)) {
        // Only the check leads on, to "ERKANNT", where the initialise request
        // configures the node again; the other requests stay pending.
        if (a.bKVLPruefeObSlaveDa.load() != 0) {
            // The saved state is set to KT_ERKANNT so the check ends there rather than in the
            // configuration state; sub-step and list position start again at 0.
            k.lSDOListenPosition = 0;
            SubSetzen(k, 0);
            k.lAktionUndKommunikationStatusGespeichert = KT_ERKANNT;
            Nach(k, KT_PRUEFE_DEVICE_TYPE);
        }
        return;
    }
    if (AnnahmeHoleParameter(k) || AnnahmeUebertrageParameter(k, a) || AnnahmeReset(k, a)) return;
    // Values 1 to 3 answer the axis as disabled, other values are cleared without an answer; the
    // state is written directly, without Sichern.
    if (const uint8_t art = a.bKVLMacheZuruecksetzenFreigabe.load(); art != 0) {
        if (art == 1 || art == 2 || art == 3) a.lStatus = ANTW_DISABLED;
        a.bKVLMacheZuruecksetzenFreigabe = 0;
        k.lAktionUndKommunikationStatus = KT_IST_INITIALISIERT;
        return;
    }
    // An enable request during an error wait leads to the power stage fault state, with the wait
    // state saved.
    if (a.bKVLMacheFreigabe.load() != 0) {
        Sichern(k);
        a.bKVLMacheFreigabe = 0;
        k.lAktionUndKommunikationStatus = KT_LEISTUNGSTEIL_FEHLER;
        return;
    }
    if (AnnahmePruefen(k, a) || AnnahmePcSdo(k) || AnnahmeAusgaenge(k, a)) return;
    AnnahmeSynchronisation(k, a);
}

// ---- command intake ----

// Identification and check requests (states 0 and 3). True when one was taken.
bool AnnahmeGrundstellung(tMCSD& k, AchsData& a) {
    if (a.bKVLStarteHoleSlaveDeviceType.load() != 0) {
        // The step timer is zeroed before identification starts.
        k.lSchrittTimeout = 0;
        Sichern(k);
        Nach(k, KT_HOLE_DEVICE_TYPE);
        return true;
    }
    return AnnahmePruefen(k, a);
}

// Rows served at rest, configured (state 13).
void AnnahmeInitialisiert(tMCSD& k, AchsData& a) {
    // Enable comes first; a disable request at rest is only answered, with no change of state.
    if (a.bKVLMacheFreigabe.load() != 0) {
        Sichern(k);
        Nach(k, KT_FREIGABE);
        return;
    }
    if (const uint8_t art = a.bKVLMacheZuruecksetzenFreigabe.load(); art != 0) {
        if (art == 1 || art == 2 || art == 3) a.lStatus = ANTW_DISABLED;
        a.bKVLMacheZuruecksetzenFreigabe = 0;
        return;
    }
    if (AnnahmeReset(k, a) || AnnahmeSynchronisation(k, a) || AnnahmeSynchronlage(k, a)) return;
    // Initialise and check requests are consumed without action in this state.
    if (a.bKVLStarteInitialisierung.load() != 0) {
        a.bKVLStarteInitialisierung = 0;
        return;
    }
    if (a.bKVLPruefeObSlaveDa.load() != 0) {
        a.bKVLPruefeObSlaveDa = 0;
        return;
    }
    if (AnnahmeRampen(k, a) || AnnahmeUebertrageParameter(k, a)) return;
    if (a.bKVLNeueAchsparameter.load() != 0) {
        kinoTARS2_LadeAchsParameter(k, a);
        // New axis parameters at rest also raise bKVLNeueRS232Units.
        a.bKVLNeueRS232Units = 1;
        Sichern(k);
        Nach(k, KT_ACHSWERTE);
        a.bKVLNeueAchsparameter = 0;
        return;
    }
    if (kinoTARS2_AnnahmeRS232Units(k, a)) return;
    if (AnnahmeHoleParameter(k) || AnnahmeNamen(k) || AnnahmeStromwert(k, a)) return;
    if (AnnahmeProgramm(k, a, false) || AnnahmePcSdo(k) || AnnahmeGeschwindigkeit(k, a)) return;
    AnnahmeAusgaenge(k, a);
}

// Rows served enabled at rest (state 15).
void AnnahmeEingeschaltet(tMCSD& k, AchsData& a) {
    if (AnnahmeAbschalten(k, a) || AnnahmeReset(k, a) || kinoTARS2_AnnahmeRS232UnitsStandard(k, a)) return;
    if (AnnahmeHoleParameter(k) || AnnahmeStromwert(k, a) || AnnahmeSynchronisation(k, a) ||
        AnnahmeSynchronlage(k, a) || AnnahmeRampen(k, a) || AnnahmeGeschwindigkeit(k, a))
        return;
    if (a.bKVLStarteAchse.load() != 0 || a.bKVLStarteGeladeneAchse.load() != 0) {
        // The requested target is copied into lKVLZielPosition; both start flags and any pending
        // move ramps are cleared before the start state.
        a.lKVLZielPosition = a.lZielPosition.load();
        a.bKVLStarteAchse = 0;
        a.bKVLStarteGeladeneAchse = 0;
        a.bKVLNeueRampenBeimFahren = 0;
        Nach(k, KT_MOVE_STARTE);
        return;
    }
    if (ReferenzfahrtAnnehmen(k, a)) {
        // Homing begins in the CommObj state once its list has been loaded.
        Nach(k, KT_REFERENZ_COMMOBJ);
        return;
    }
    if (AnnahmeAchsparameter(k, a) || AnnahmeProgramm(k, a, true) || AnnahmePcSdo(k)) return;
    if (a.bKVLIpoStart.load() != 0) {
        Nach(k, KT_IPO_START);
        return;
    }
    AnnahmeAusgaenge(k, a);
}

// Rows served during a move (state 23).
void AnnahmeBewegung(tMCSD& k, AchsData& a) {
    // The G123 quick stop is checked before any other stop request.
    if (a.bKVLG123Quickstopp.load() != 0) {
        a.bKVLG123Quickstopp = 0;
        Nach(k, KT_G123_STOPP);
        return;
    }
    if (const int8_t stopp = a.bKVLSollGestopptWerden.load(); stopp != 0) {
        a.bKVLSollGestopptWerden = 0;
        // Stop codes 3, 5 and 7 are quick stops and every other nonzero code is a normal stop: 4
        // goes to KT_STOPPE.
        Nach(k, stopp == 3 || stopp == 5 || stopp == 7 ? KT_QUICKSTOPP : KT_STOPPE);
        return;
    }
    if (AnnahmeHoleParameter(k)) return;
    if (a.bKVLNeueAchsparameter.load() != 0) {
        kinoTARS2_LadeAchsParameter(k, a);
        // During a move the axis values are inserted with Einschieben, so the move state and
        // sub-step come back afterwards, unlike at rest.
        Einschieben(k, KT_ACHSWERTE);
        a.bKVLNeueAchsparameter = 0;
        return;
    }
    if (AnnahmeRampenBeimFahren(k, a) || AnnahmeProgramm(k, a, true) || AnnahmePcSdo(k)) return;
    if (a.bKVLNeueGeschwindigkeit.load() != 0) {
        // A new speed during a move is inserted in KT_MOVE_NEUE_V.
        Einschieben(k, KT_MOVE_NEUE_V);
        a.bKVLNeueGeschwindigkeit = 0;
        return;
    }
    if (AnnahmeStromwert(k, a)) return;
    AnnahmeAusgaenge(k, a);
}

void Annahme(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case KT_GRUNDSTELLUNG:
            AnnahmeGrundstellung(k, a);
            return;
        case KT_ERKANNT:
            if (AnnahmeGrundstellung(k, a)) return;
            if (a.bKVLStarteInitialisierung.load() != 0) {
                a.bKVLStarteInitialisierung = 0;
                Sichern(k);
                // The start repetitions are zeroed with each initialise request.
                k.cStartWiederholungen = 0;
                Nach(k, KT_ENTER_PREOPERATIONAL);
            }
            return;
        case KT_IST_INITIALISIERT:
            AnnahmeInitialisiert(k, a);
            return;
        case KT_FREIGABE: {
            // A disable request during the enable is taken only in these sub-steps; in any other,
            // the flag stays set and no reset is checked in that call.
            constexpr int32_t ABBRECHBAR[] = {3, 6, 8, 9, 10, 11, 13, 14, 15, 16, 25};
            if (a.bKVLMacheZuruecksetzenFreigabe.load() != 0) {
                for (int32_t s : ABBRECHBAR) {
                    if (s != Sub(k)) continue;
                    Sichern(k);
                    a.bKVLMacheFreigabe = 0;
                    Nach(k, KT_ABSCHALTEN);
                    return;
                }
                return;
            }
            AnnahmeReset(k, a);
            return;
        }
        case KT_IST_EINGESCHALTET:
            AnnahmeEingeschaltet(k, a);
            return;
        case KT_MOVE:
            AnnahmeBewegung(k, a);
            return;
        case KT_REFERENZFAHRT:
            // A stop during homing goes to the homing stop state and clears the request.
            if (a.bKVLSollGestopptWerden.load() != 0) {
                a.bKVLSollGestopptWerden = 0;
                Nach(k, KT_REFERENZ_STOPP);
                return;
            }
            // The service requests only while the homing waits for the drive.
            if (Sub(k) == 3 || Sub(k) == 12) {
                // Only in sub-steps 3 and 12 are outputs, parameter fetches and PC SDOs served
                // during homing.
                if (AnnahmeAusgaenge(k, a) || AnnahmeHoleParameter(k)) return;
                AnnahmePcSdo(k);
            }
            return;
        case KT_QUICKSTOPP_WARTE_HALT:
            AnnahmeAusgaenge(k, a);
            return;
        case KT_POSITION_ERREICHT:
            if (AnnahmeAchsparameter(k, a) || AnnahmeHoleParameter(k)) return;
            // After the new ramps the speed is sent again.
            if (AnnahmeRampenBeimFahren(k, a)) a.bKVLNeueGeschwindigkeit = 1;
            return;
        case KT_IPO_LAEUFT:
        case KT_IPO_GESTOPPT:
        case KT_IPO_IST_AUS:
            AnnahmeIpo(k, a);
            return;
        case KT_GANTRY_EIN:
        case KT_MGANTRY_EIN:
            AnnahmeGantry(k, a);
            return;
        case 31:
        case 33:
        case 35:
        case KT_LEISTUNGSTEIL_WARTE:
        case KT_SYNC_TIMEOUT:
        case 45:
        case KT_PARAMETER_FEHLER:
            AnnahmeFehlerwarten(k, a);
            return;
        default:
            return;
    }
}

// Dispatches each node state to its state function; several states share one function.
void Ausfuehren(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case KT_HOLE_DEVICE_TYPE: Identifizieren(k, a); return;
        case KT_PRUEFE_DEVICE_TYPE: Pruefen(k, a); return;
        case KT_ENTER_PREOPERATIONAL: PreOperational(k, a); return;
        case KT_DEAKTIVIERE_PDOS: PdosDeaktivieren(k, a); return;
        case KT_SET_PDO_MAPPING: PdoMappingSenden(k); return;
        case KT_AKTIVIERE_PDOS: PdosAktivieren(k); return;
        case KT_SET_START_NODE: StartNode(k, a); return;
        case KT_IST_KONFIGURIERT: Konfiguriert(k, a); return;
        case KT_PRUEFE_PREOPERATIONAL: PausePreOperational(k); return;
        case KT_PRUEFE_OPERATIONAL: PruefeOperational(k, a); return;
        case KT_FREIGABE: Freigabe(k, a); return;
        case KT_IST_EINGESCHALTET: Eingeschaltet(k, a); return;
        case KT_ABSCHALTEN: Abschalten(k, a); return;
        case KT_MOVE_STARTE: BewegungStarten(k, a); return;
        case KT_MOVE: Bewegung(k, a); return;
        case KT_MOVE_NEUE_V: NeueGeschwindigkeitImLauf(k, a); return;
        case KT_POSITION_ERREICHT: PositionErreicht(k, a); return;
        case KT_STOPPE: Stoppen(k, a); return;
        case KT_ENDSCHALTER_POSITIV: EndschalterFehler(k, a, FEHLER_ENDSCHALTER_POSITIV, 0xFFF9); return;
        case KT_ENDSCHALTER_NEGATIV: EndschalterFehler(k, a, FEHLER_ENDSCHALTER_NEGATIV, 0xFFFA); return;
        case KT_RICHTUNG_POSITIV_GESPERRT: EndschalterFehler(k, a, FEHLER_RICHTUNG_POSITIV, 0xFFF8); return;
        case KT_RICHTUNG_NEGATIV_GESPERRT: EndschalterFehler(k, a, FEHLER_RICHTUNG_NEGATIV, 0xFFF7); return;
        case KT_LIM_ERR_STOPP: LimitHalt(k, a); return;
        case KT_ACHSWERTE: AchswerteSenden(k); return;
        case KT_RS232_UNITS: kinoTARS2_RS232UnitsSenden(k, a); return;
        case KT_MESSPOSITION: Messposition(k, a); return;
        case KT_REFERENZ_COMMOBJ: ReferenzCommObj(k, a); return;
        case KT_REFERENZ_LISTE: ReferenzListe(k); return;
        case KT_REFERENZFAHRT: Referenzfahrt(k, a); return;
        case KT_REFERENZ_ABSOLUT: ReferenzAbsolut(k, a); return;
        case KT_REFERENZ_STOPP: ReferenzStopp(k, a); return;
        case KT_PROGRAMM_SCHREIBEN: ProgrammSchreiben(k, a); return;
        case KT_PROGRAMM_LESEN: ProgrammLesen(k, a); return;
        case KT_QUICKSTOPP:
        case KT_QUICKSTOPP_WARTE_HALT:
        case KT_QUICKSTOPP_WARTE_DISABLED:
        case KT_QUICKSTOPP_FEHLERWACHE: Schnellhalt(k, a); return;
        case KT_G123_STOPP: G123Stopp(k, a); return;
        case KT_NEUE_GESCHWINDIGKEIT: NeueGeschwindigkeit(k, a); return;
        case KT_DIGITALE_AUSGAENGE: DigitaleAusgaenge(k, a); return;
        case KT_SDO_TIMEOUT_ERKANNT:
        case KT_SDO_FEHLER_ERKANNT:
        case KT_KOMM_TIMEOUT_ERKANNT:
        case KT_SYNC_TIMEOUT_ERKANNT:
        case KT_INIT_SDO_FEHLER_ERKANNT:
        case KT_FREIGABE_FEHLT:
        // The state after KT_FREIGABE_FEHLT, and likewise after KT_SPANNUNG_FEHLT and
        // KT_FREIGABELOGIK_FALSCH, is reported by the same Melden.
        case KT_FREIGABE_FEHLT + 1:
        case KT_SPANNUNG_FEHLT:
        case KT_SPANNUNG_FEHLT + 1:
        case KT_COMMISSIONING_FEHLER:
        case KT_FREIGABELOGIK_FALSCH:
        case KT_FREIGABELOGIK_FALSCH + 1:
        case KT_NODEGUARD_FEHLER_ERKANNT:
        case KT_GEBER_SPEICHERN_TIMEOUT: Melden(k, a); return;
        case KT_LEISTUNGSTEIL_FEHLER:
        case KT_LEISTUNGSTEIL_FEHLER_2:
        case KT_FEHLERCODE_HOLEN: Leistungsteilfehler(k, a); return;
        case KT_RESET_LEISTUNGSTEIL: ResetLeistungsteil(k, a); return;
        case KT_PARAMETER_MIT_RESTART: ParameterUebertragen(k, a); return;
        case KT_HOLE_ANTRIEBSPARAMETER: ParameterHolen(k, a); return;
        case KT_LESE_PARAMETERSATZ_NAME:
        case KT_LESE_ANTRIEBS_NAME: NameLesen(k, a); return;
        case KT_NEUER_STROMWERT: StromwertSenden(k, a); return;
        case KT_PC_SDO_SCHREIBEN:
        case KT_PC_SDO_LESEN: PcSdo(k); return;
        case KT_SYNCHRONLAGE: SynchronlageLesen(k, a); return;
        case KT_IPO_START:
        case KT_IPO_LAEUFT:
        case KT_IPO_STOPP:
        case KT_IPO_BEENDEN:
        case KT_IPO_ABBRECHEN:
        case KT_IPO_AUS:
        case KT_IPO_EIN:
        case KT_IPO_IST_EIN: Ipo(k, a); return;
        case KT_SYNCHRONISATION_EIN:
        case KT_SYNCHRONISATION_AUS: Synchronisation(k, a); return;
        case KT_GANTRY_EIN:
        case KT_MGANTRY_EIN: GantryEin(k, a); return;
        case KT_GANTRY_FEHLER: GantryFehler(k, a); return;
        // A gantry drag error only passes on to KT_GANTRY_FEHLER, whose body runs on the next
        // call.
        case KT_GANTRY_SCHLEPPFEHLER: k.lAktionUndKommunikationStatus = KT_GANTRY_FEHLER; return;
        case KT_GANTRY_KORREKTUR: GantryKorrektur(k, a); return;
        default: return;
    }
}

}  // namespace

}  // namespace kinotars2

using namespace kinotars2;

// Intake runs first, then the state body in the same call, so a state set by intake runs at once.
void kinoTARS2_Zustandsmaschine(tMCSD& knoten, AchsData& achse) {
    Annahme(knoten, achse);
    Ausfuehren(knoten, achse);
}
