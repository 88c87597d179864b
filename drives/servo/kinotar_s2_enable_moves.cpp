// kinoTAR S2 module: enable, disable, moves and stops (node states 14 to 16,
// 22 to 28, 59, 60, 62, 76, 77, 87, 90, 91, 98 and 99) and the lists of the
// ramps and axis parameters that node state 54 sends.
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

// Selects the enable-logic object. Freigabe reads it through COMMOBJ_LESEN, and only the value 2
// allows the enable.
constexpr uint32_t COMMOBJ_FREIGABELOGIK = 788;
constexpr int32_t FEHLER_STOPP_HISTORIE = 903;
constexpr int32_t ANTW_SGANTRY_SLAVE_EIN = 98;  // enabled as synchronised axis
constexpr int EINGANG_WORT_ACHSEN = 256;  // first output word of the drives' slices
// Calls a failed enable waits for the drive to show the shutdown.
constexpr int32_t FREIGABE_ENDE_ZEIT = 1000;

// Clears the enable request. With an interlock or voltage present (status bit 4), it saves status,
// interlock and enable-possible for the later report. It then shuts the drive down through
// sub-step 17 (interlock) or 19 (voltage). With neither, it reports a power-stage fault.
void FreigabeTimeout(tMCSD& k, AchsData& a) {
    a.bKVLMacheFreigabe = 0;
    const uint16_t sw = a.sKVLStatus.load();
    if (a.bKVLInterlock.load() != 0 || (sw & 0x10) != 0) {
        a.sKVLStatusKopie = static_cast<int16_t>(sw);
        a.bKVLInterlockKopie = a.bKVLInterlock.load();
        a.bKVLReglerfreigabeMoeglichKopie = a.bKVLReglerfreigabeMoeglich.load();
        SubSetzen(k, a.bKVLInterlock.load() != 0 ? 17 : 19);
        return;
    }
    Nach(k, KT_LEISTUNGSTEIL_FEHLER);
}

// Post-decrement: from 20 the call gives false 20 times and true on the 21st, so the callers
// re-send their controlword every 21 calls until the drive responds.
bool PollAbgelaufen(tMCSD& k) { return k.lPollZaehler-- <= 0; }

int32_t Geschwindigkeit(const AchsData& a) {
    // With float scaling the speed is converted by FloatWert; otherwise the raw frequency is sent.
    return a.bSkalierungAusWahl.load() != 0 ? FloatWert(a.fGeschwindigkeit.load()) : a.lKVLAktuellFrequenz.load();
}

void InterlockZaehlen(tMCSD& k, AchsData& a) {
    // Counts consecutive calls with an interlock; the 1001st ends in KT_FREIGABE_FEHLT.
    // Eingeschaltet resets the count when the interlock is gone.
    if (a.lInterlockZaehler.fetch_add(1) + 1 > 1000) Nach(k, KT_FREIGABE_FEHLT);
}

void StoppFehler(tMCSD& k, AchsData& a) {
    // Logs the axis number, the last controlword and the status word before the communication
    // time-out, so a stop that did not settle can be traced.
    FehlerHistorieEintragen(FEHLER_STOPP_HISTORIE, static_cast<int32_t>(k.lKnotenIndex) + 1,
                            static_cast<int32_t>(a.lKVLControlwort.load()), a.sKVLStatus.load());
    KommunikationTimeout(k);
}

// The waits of the quick stop end at their time-out and at a drive fault.
bool SchnellhaltAbgebrochen(tMCSD& k, AchsData& a) {
    if (TimerAbgelaufen(k)) {
        Nach(k, KT_SDO_TIMEOUT_ERKANNT);
        return true;
    }
    if (a.bKVLFehler.load() != 0) {
        Nach(k, KT_LEISTUNGSTEIL_FEHLER);
        return true;
    }
    return false;
}

}  // namespace

// ---- enable (state 14) ----

void FreigabeAbbruch(tMCSD& k, AchsData& a, int32_t zustand) {
    a.bKVLMacheFreigabe = 0;
    Nach(k, zustand);
}

// CiA 402 "switch on disabled" (0x40 under 0x4F) or "ready to switch on" (0x21 under 0x6F). Either
// one shows that a shutdown took effect.
bool AbgeschaltetOderBereit(uint16_t sw) { return (sw & 0x4F) == 0x40 || (sw & 0x6F) == 0x21; }

// Enable handshake after the fault reset (0x86): the fault bit has to clear
// before the step timer runs out (then on to sub-step `weiter`), else the
// enable fails.
void FehlerResetAbwarten(tMCSD& k, AchsData& a, uint16_t sw, int32_t weiter) {
    if (TimerAbgelaufen(k)) {
        FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
    } else if ((sw & 0x08) == 0) {
        SubSetzen(k, weiter);
    }
}

// Enable handshake, switched on (0x23): enable operation (0x0F) and wait up
// to 1000 calls in sub-step `weiter`; a drive fault fails the enable. False
// while the step still waits (the caller counts its time).
bool BetriebFreigeben(tMCSD& k, AchsData& a, uint16_t sw, int32_t weiter) {
    // Under mask 0x2B, 0x23 is "switched on" without a fault.
    if ((sw & 0x2B) == 0x23) {
        if (RpdoWarten(k, a, 0x0F, weiter, 1000)) return true;
    } else if (a.bKVLFehler.load() != 0) {
        FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
        return true;
    }
    return false;
}

void Freigabe(tMCSD& k, AchsData& a) {
    const uint16_t sw = a.sKVLStatus.load();
    const int32_t s = Sub(k);
    switch (s) {
        case 0:
            if (Schreiben(k, COMMOBJ_AUSWAHL, 0, COMMOBJ_FREIGABELOGIK, 4)) SubSetzen(k, 1);
            return;
        case 1:
            if (WarteOk(k) && Lesen(k, COMMOBJ_LESEN, 0)) SubSetzen(k, 2);
            return;
        case 2:
            // An enable logic of 2 reads the position window and goes on. Any other value jumps to
            // the failed-enable shutdown that ends in KT_FREIGABELOGIK_FALSCH.
            if (WarteOk(k)) SubSetzen(k, Antwort(k) == 2 ? 25 : 21);
            return;
        case 25:
            if (Lesen(k, 0x6067, 0)) SubSetzen(k, 26);
            return;
        case 26:
            if (WarteOk(k)) {
                a.lPositionsFenster = Antwort(k);
                SubSetzen(k, 3);
            }
            return;
        case 3:
            if (Lesen(k, 0x6510, 0xC0)) SubSetzen(k, 4);
            return;
        case 4: {
            const int r = CanSdoWarten(k);
            if (r == SDO_WARTEN) return;
            const uint32_t w = r == SDO_ERFOLG ? Antwort(k) : 0;
            k.lCommissioningState = w;
            // Every bit of 0xBD2F must be set in the commissioning state; a failed read counts as
            // 0 and also blocks the enable.
            if ((w & 0xBD2F) != 0xBD2F) {
                a.bKVLMacheFreigabe = 0;
                Nach(k, KT_COMMISSIONING_FEHLER);
                return;
            }
            // With the fault bit (3) set, a fault reset (0x86) comes first; otherwise the shutdown
            // command follows at once.
            SubSetzen(k, (sw & 0x08) != 0 ? 5 : 7);
            return;
        }
        case 5:
            RpdoWarten(k, a, 0x86, 6, 100);
            return;
        case 6:
            FehlerResetAbwarten(k, a, sw, 7);
            return;
        case 7:
            RpdoWarten(k, a, 6, 8, 5000);
            return;
        case 8:
            if ((sw & 0x08) != 0) {
                FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
                return;
            }
            // Both tests run in the same call, so the step timer still counts while sub-step 9 is
            // being entered.
            if (((sw & 0x6F) == 0x21 || (sw & 0x4F) == 0x23) && a.bKVLReglerfreigabeMoeglich.load() != 0) SubSetzen(k, 9);
            if (k.lSchrittTimeout-- < 0) FreigabeTimeout(k, a);
            return;
        case 9:
            // Controlword 7 is the CiA 402 switch-on command; BetriebFreigeben then sends 0x0F
            // once the drive is switched on.
            RpdoWarten(k, a, 7, 10, 100);
            return;
        case 10:
            if (!BetriebFreigeben(k, a, sw, 11) && k.lSchrittTimeout-- < 0) FreigabeTimeout(k, a);
            return;
        case 11:
            if ((sw & 0x2F) == 0x27) {
                // lSDOListenAnzahl serves here as the budget of drive-status reads (2000) while
                // the enable waits for 0x2000:1 bit 1.
                k.lSDOListenAnzahl = 2000;
                SubSetzen(k, 12);
            } else if (a.bKVLFehler.load() != 0) {
                FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
                return;
            }
            if (k.lSchrittTimeout-- < 0) FreigabeTimeout(k, a);
            return;
        case 12:
            if (Lesen(k, 0x2000, 1)) SubSetzen(k, 13);
            return;
        case 13: {
            if (!WarteOk(k)) return;
            const uint32_t w = Antwort(k);
            AntriebsstatusSetzen(a, w);
            // Bit 1 (power stage enabled) finishes the enable. Otherwise the read is repeated
            // after a 10-call pause in sub-step 14, until the budget is spent.
            if ((w & 2) != 0) {
                SubSetzen(k, 15);
            } else if (k.lSDOListenAnzahl > 0) {
                --k.lSDOListenAnzahl;
                // The drive answered and the wait is within its budget: the
                // operating mode's switch-on bound starts anew.
                a.lEinschaltFortschritt.fetch_add(1);
                k.lSchrittTimeout = 10;
                a.lInterlockZaehler = 0;
                SubSetzen(k, 14);
            } else {
                FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
            }
            return;
        }
        case 14:
            if (TimerAbgelaufen(k)) {
                SubSetzen(k, 12);
            } else if (a.bKVLInterlock.load() != 0) {
                if (a.lInterlockZaehler.fetch_add(1) + 1 > 1000) FreigabeAbbruch(k, a, KT_FREIGABE_FEHLT);
            } else if (a.bKVLFehler.load() != 0) {
                FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
            }
            return;
        case 15: {
            a.lInterlockZaehler = 0;
            const uint8_t art = a.bKVLMacheFreigabe.load();
            const int32_t status = a.lStatus.load();
            // The kind of enable request picks the answer: 1 reports enabled only from status 10
            // or 107, 2 reports measuring mode off, 3 detours through the synchronisation, and any
            // other kind reports enabled from status 10.
            if (art == 1) {
                if (status == 10 || status == 107) a.lStatus = ANTW_EINGESCHALTET;
            } else if (art == 2) {
                a.lStatus = ANTW_MESSMODE_DEAKTIVIERT;
            } else if (art == 3) {
                // Enable as synchronised axis: the synchronisation is switched
                // on first; it returns here to sub-step 23.
                a.bKVLMacheFreigabe = 0;
                k.lAktionUndKommunikationStatusGespeichert = KT_FREIGABE;
                k.lSDOSubStepAlt = 23;
                Nach(k, KT_SYNCHRONISATION_EIN);
                return;
            } else if (status == 10) {
                a.lStatus = ANTW_EINGESCHALTET;
            }
            a.bKVLMacheFreigabe = 0;
            k.lSchrittTimeout = 10;
            SubSetzen(k, 16);
            return;
        }
        case 23:
            // The synchronisation resumes here through lSDOSubStepAlt. After 500 calls the gantry
            // coupling follows.
            k.lSchrittTimeout = 500;
            SubSetzen(k, 24);
            return;
        case 24:
            if (k.lSchrittTimeout-- < 0) {
                Nach(k, KT_GANTRY_EIN);
                a.lStatus = ANTW_SGANTRY_SLAVE_EIN;
            }
            return;
        case 16:
            if (k.lSchrittTimeout-- < 0) {
                a.lInterlockZaehler = 0;
                Nach(k, KT_IST_EINGESCHALTET);
            }
            return;
        // A failed enable: shutdown, then the wait for the drive to show it
        // before the cause is reported. A drive that shows its fault instead
        // goes to the fault read-out, as in sub-steps 8 to 11, and one that
        // shows neither within FREIGABE_ENDE_ZEIT calls is a communication
        // time-out: the wait never holds the node.
        case 17:
        case 19:
        case 21:
            RpdoWarten(k, a, 6, s + 1, FREIGABE_ENDE_ZEIT);
            return;
        case 18:
        case 20:
        case 22:
            if (AbgeschaltetOderBereit(sw)) {
                FreigabeAbbruch(k, a, s == 18 ? KT_FREIGABE_FEHLT : s == 20 ? KT_SPANNUNG_FEHLT : KT_FREIGABELOGIK_FALSCH);
            } else if (a.bKVLFehler.load() != 0) {
                FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
            } else if (TimerAbgelaufen(k)) {
                a.bKVLMacheFreigabe = 0;
                KommunikationTimeout(k);
            }
            return;
        default:
            // Unknown sub-steps restart at the shutdown command, skipping the enable-logic and
            // commissioning checks.
            SubSetzen(k, 7);
            return;
    }
}

// ---- enabled at rest (state 15) ----

void Eingeschaltet(tMCSD& k, AchsData& a) {
    // An interlock is checked first, then a drive fault, then a gantry following error. The
    // interlock count is reset only when all three are clear.
    if (a.bKVLInterlock.load() != 0) {
        if (a.lInterlockZaehler.fetch_add(1) + 1 > 1000) Nach(k, KT_FREIGABE_FEHLT);
    } else if (a.bKVLFehler.load() != 0) {
        Nach(k, KT_LEISTUNGSTEIL_FEHLER);
    } else if (a.bKVLGantrySchleppfehler.load() != 0) {
        Nach(k, KT_GANTRY_SCHLEPPFEHLER);
    } else {
        a.lInterlockZaehler = 0;
    }
}

// ---- disable (state 16) ----

void Abschalten(tMCSD& k, AchsData& a) {
    const uint16_t sw = a.sKVLStatus.load();
    switch (Sub(k)) {
        case 0:
            // Only for targets relative to the synchronous position are 0x202D and the demand
            // position 0x6062 read before switching off.
            if (a.bKVLZielRelativZurSynchronlage.load() != 0) {
                if (Lesen(k, 0x202D, 0)) SubSetzen(k, 1);
            } else {
                SubSetzen(k, 4);
            }
            return;
        case 1:
            if (WarteOk(k)) {
                a.lSynchronlage = static_cast<int32_t>(Antwort(k));
                SubSetzen(k, 2);
            }
            return;
        case 2:
            if (Lesen(k, 0x6062, 0)) SubSetzen(k, 3);
            return;
        case 3:
            if (WarteOk(k)) {
                a.lPositionDemandValue = static_cast<int32_t>(Antwort(k));
                a.bKVLSynchronlageGueltig = 1;
                a.bKVLAktualisiereSynchronlage = 0;
                // The demand position becomes the actual position and the
                // target. The target is kept without the position offset, as
                // every target of the axis layer is, so a following relative
                // move is measured from where the drive stands.
                AchseHoleSollPosition(static_cast<int>(k.lKnotenIndex));
                const float skalierung = a.fSkalierung.load();
                if (skalierung != 0.0f) {
                    // Example: demand 10000 with scale 100.0 gives target 100.0 and lZielPosition
                    // 10000. A scale of 0 leaves both targets unchanged.
                    const float soll = static_cast<float>(a.lPositionDemandValue.load()) / skalierung;
                    a.fZielPosition = soll;
                    a.lZielPosition = SaettigeZuInt32(soll * skalierung);  // the product in float
                }
                SubSetzen(k, 4);
            }
            return;
        case 4:
            // The disable sequence is switch on (7), which leaves operation enabled, then shutdown
            // (6). Each step waits for its state or its timer.
            RpdoWarten(k, a, 7, 5, 2000);
            return;
        case 5:
            if (TimerAbgelaufen(k) || (sw & 0x6F) == 0x23 || (sw & 0x4F) == 0x40) SubSetzen(k, 6);
            return;
        case 6:
            RpdoWarten(k, a, 6, 7, 1000);
            return;
        case 7:
            if (TimerAbgelaufen(k) || (sw & 0x27) == 0x21 || (sw & 0x4F) == 0x40) SubSetzen(k, 8);
            return;
        case 8: {
            const uint8_t art = a.bKVLMacheZuruecksetzenFreigabe.load();
            Nach(k, KT_IST_INITIALISIERT);
            // The kind of reset request picks the answer; kind 0 ends without a status change.
            if (art == 1 || art == 3) a.lStatus = ANTW_DISABLED;
            if (art == 2) a.lStatus = ANTW_MESSMODE_AKTIVIERT;
            a.bKVLMacheZuruecksetzenFreigabe = 0;
            return;
        }
        default:
            SubSetzen(k, 6);
            return;
    }
}

// ---- moves (states 22, 23, 24, 25) ----

void BewegungStarten(tMCSD& k, AchsData& a) {
    // Each move state supervises limit switches and the enable first. The start also supervises
    // the direction locks.
    Ueberwachen(k, a, MIT_ENDSCHALTER | MIT_EINSCHALTSPERRE | MIT_RICHTUNGSSPERRE);
    const uint16_t sw = a.sKVLStatus.load();
    switch (Sub(k)) {
        case 0:
            if (a.bKVLModesOfOperation.load() == MODUS_PP) {
                // 0x3F adds the CiA 402 new-setpoint (bit 4) and change-set-immediately (bit 5)
                // bits to enable operation. Outside PP mode, operation is enabled first and the
                // setpoint waits for the mode.
                if (Rpdo(a, 0x3F)) SubSetzen(k, 2);
            } else {
                RpdoWarten(k, a, 0x0F, 1, 1000);
            }
            return;
        case 1:
            if (TimerAbgelaufen(k)) {
                KommunikationTimeout(k);
            } else if (a.bKVLModesOfOperation.load() == MODUS_PP && (sw & 0x1000) == 0 && Rpdo(a, 0x3F)) {
                k.lPollZaehler = 20;
                SubSetzen(k, 2);
            }
            return;
        case 2:
            // Setpoint acknowledge (bit 12) with operation enabled: bit 4 is cleared (0x2F) and
            // the axis reports running. Until then, 0x3F is re-sent every 21 calls.
            if ((sw & 0x1027) == 0x1027) {
                if (Rpdo(a, 0x2F)) {
                    a.lStatus = ANTW_LAEUFT;
                    k.lPollZaehler = 20;
                    SubSetzen(k, 3);
                }
            } else if (PollAbgelaufen(k)) {
                if (Rpdo(a, 0x3F)) k.lPollZaehler = 20;
            }
            return;
        case 3:
            // When the acknowledge bit drops, the drive has taken the setpoint and the move is
            // supervised.
            if ((sw & 0x1000) == 0) {
                Nach(k, KT_MOVE);
            } else if (PollAbgelaufen(k)) {
                if (Rpdo(a, 0x2F)) k.lPollZaehler = 20;
            }
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

void Bewegung(tMCSD& k, AchsData& a) {
    Ueberwachen(k, a, MIT_ENDSCHALTER | MIT_EINSCHALTSPERRE);
    // 0x427 under 0x427 means target reached (bit 10) with operation enabled.
    if ((a.sKVLStatus.load() & 0x427) == 0x427) Nach(k, KT_POSITION_ERREICHT);
}

void NeueGeschwindigkeitImLauf(tMCSD& k, AchsData& a) {
    const uint16_t sw = a.sKVLStatus.load();
    switch (Sub(k)) {
        case 0:
            if (Schreiben(k, 0x6081, 0, U(Geschwindigkeit(a)), 4)) SubSetzen(k, 1);
            return;
        case 1:
            if (WarteOderWiederhole(k, KT_INIT_SDO_FEHLER_ERKANNT, 0) && Rpdo(a, 0x3F)) SubSetzen(k, 2);
            return;
        case 2:
        case 4:
            if (a.bKVLInterlock.load() != 0) {
                InterlockZaehlen(k, a);
            } else if (Sub(k) == 2 && (sw & 0x1027) == 0x1027) {
                if (Rpdo(a, 0x2F)) SubSetzen(k, 4);
            } else if (Sub(k) == 4 && (sw & 0x1000) == 0) {
                Zurueck(k);
            }
            // A drive fault is checked after the handshake, so it overrides a Zurueck made in the
            // same call.
            if (a.bKVLFehler.load() != 0) Nach(k, KT_LEISTUNGSTEIL_FEHLER);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

void PositionErreicht(tMCSD& k, AchsData& a) {
    Ueberwachen(k, a, MIT_ENDSCHALTER);
    switch (Sub(k)) {
        case 0:
            // The new-setpoint bit is cleared, then the state waits for the acknowledge to drop
            // before reporting.
            if (Rpdo(a, 0x0F)) SubSetzen(k, 1);
            return;
        case 1:
            if ((a.sKVLStatus.load() & 0x1000) == 0) {
                if (a.bKVLSollGestopptWerden.load() != 0) {
                    a.bKVLSollGestopptWerden = 0;
                    a.lStatus = ANTW_GESTOPPT;
                } else {
                    a.lStatus = ANTW_ZIEL_ERREICHT;
                }
                SubSetzen(k, 2);
            }
            return;
        case 2:
            // Catches a stop request that came in between the two sub-steps, so it is still
            // reported as stopped.
            if (a.bKVLSollGestopptWerden.load() != 0) {
                a.bKVLSollGestopptWerden = 0;
                a.lStatus = ANTW_GESTOPPT;
            }
            Nach(k, KT_IST_EINGESCHALTET);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

// ---- stops (states 28, 59, 60, 98, 99, 62) ----

void Stoppen(tMCSD& k, AchsData& a) {
    Ueberwachen(k, a, MIT_ENDSCHALTER);
    const uint16_t sw = a.sKVLStatus.load();
    switch (Sub(k)) {
        case 0:
            // 0x13F adds the halt bit (8) to 0x3F.
            if (Rpdo(a, 0x13F)) {
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 1);
            }
            return;
        case 1:
            // Pending digital outputs are written first; DigitaleAusgaenge then returns here.
            if (a.bDigitaleAusgaengeSenden.load() != 0) {
                a.bDigitaleAusgaengeSenden = 0;
                Einschieben(k, KT_DIGITALE_AUSGAENGE);
            } else if ((sw & 0x1527) == 0x1427) {
                SubSetzen(k, 3);
            }
            return;
        case 3:
            if (!Rpdo(a, 0x10F)) return;
            // With automatic-mode code 4 or 5 the halted axis counts as stopped. Otherwise a new
            // setpoint at the current actual position is started.
            if (a.lBetriebsartCodeAutomatik.load() == 4 || a.lBetriebsartCodeAutomatik.load() == 5) {
                Nach(k, KT_IST_EINGESCHALTET);
                a.lStatus = ANTW_GESTOPPT;
                return;
            }
            // Five repeats of the 50-call acknowledge wait before the stop is logged as failed.
            k.lAnzahlWiederholenDaSdoPdoTimeout = 5;
            a.bKVLNeueIstPosition = 0;
            SubSetzen(k, 4);
            return;
        case 4:
            if (a.bKVLNeueIstPosition.load() != 0 && (sw & 0x427) == 0x427) {
                a.lKVLZielPosition = a.lKVLIstPosition.load();
                RpdoWarten(k, a, 0x3F, 5, 50);
            }
            return;
        case 5:
            if (TimerAbgelaufen(k)) {
                if (WiederholungUebrig(k)) {
                    SubSetzen(k, 4);
                } else {
                    StoppFehler(k, a);
                }
                return;
            }
            if ((sw & 0x1027) == 0x1027) RpdoWarten(k, a, 0x2F, 6, 10000);
            return;
        case 6:
            if (TimerAbgelaufen(k)) {
                StoppFehler(k, a);
                return;
            }
            if ((sw & 0x1427) == 0x427 && Rpdo(a, 0x0F)) {
                Nach(k, KT_IST_EINGESCHALTET);
                a.lStatus = ANTW_GESTOPPT;
            }
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

// The quick-stop states form a chain: 0x0B (quick stop, bit 2 clear), wait for switch on disabled,
// shutdown (6), wait ready or disabled, then 50 calls of fault watch.
void Schnellhalt(tMCSD& k, AchsData& a) {
    const uint16_t sw = a.sKVLStatus.load();
    switch (Zustand(k)) {
        case KT_QUICKSTOPP:
            if (Rpdo(a, 0x0B)) {
                Nach(k, KT_QUICKSTOPP_WARTE_HALT);
                k.lSchrittTimeout = 10000;
            }
            return;
        case KT_QUICKSTOPP_WARTE_HALT:
            if (SchnellhaltAbgebrochen(k, a)) return;
            if ((sw & 0x4F) == 0x40 && Rpdo(a, 6)) Nach(k, KT_QUICKSTOPP_WARTE_DISABLED);
            return;
        case KT_QUICKSTOPP_WARTE_DISABLED:
            if (SchnellhaltAbgebrochen(k, a)) return;
            if ((sw & 0x27) == 0x21 || (sw & 0x4F) == 0x40) {
                a.lStatus = ANTW_GESTOPPT;
                Nach(k, KT_QUICKSTOPP_FEHLERWACHE);
                k.lSchrittTimeout = 50;
            }
            return;
        default:  // KT_QUICKSTOPP_FEHLERWACHE
            if (TimerAbgelaufen(k)) {
                Nach(k, KT_IST_INITIALISIERT);
            } else if (a.bKVLFehler.load() != 0) {
                Nach(k, KT_LEISTUNGSTEIL_FEHLER);
            }
            return;
    }
}

void G123Stopp(tMCSD& k, AchsData& a) {
    Ueberwachen(k, a, 0);
    const uint16_t sw = a.sKVLStatus.load();
    switch (Sub(k)) {
        case 0:
        case 3:
            // The emergency deceleration is set as profile deceleration 0x6084 before a new
            // setpoint is started and halted.
            if (Schreiben(k, 0x6084, 0, U(a.lKVLNotVerzoegerung.load()), 4)) SubSetzen(k, 4);
            return;
        case 4:
            if (WarteOk(k)) SubSetzen(k, Rpdo(a, 0x3F) ? 6 : 5);
            return;
        case 5:
            if (Rpdo(a, 0x3F)) SubSetzen(k, 6);
            return;
        case 6:
            // Once the setpoint is acknowledged, halt (0x10F) is sent; then the state waits for
            // target reached before clearing the halt.
            if ((sw & 0x1027) == 0x1027 && Rpdo(a, 0x10F)) SubSetzen(k, 7);
            return;
        case 7:
            if ((sw & 0x427) == 0x427 && Rpdo(a, 0x0F)) {
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 8);
            }
            return;
        case 8:
            // The normal deceleration is restored only after the acknowledge has dropped.
            if ((sw & 0x1000) == 0 && Schreiben(k, 0x6084, 0, U(a.lKVLVerzoegerung.load()), 4)) SubSetzen(k, 9);
            return;
        case 9:
            if (WarteOk(k)) SubSetzen(k, 10);
            return;
        case 10:
            if (a.bKVLNeueIstPosition.load() != 0) {
                // A new setpoint at the fresh actual position, then bit 4 cleared after one idle
                // call.
                a.lKVLZielPosition = a.lKVLIstPosition.load();
                if (Rpdo(a, 0x3F)) SubSetzen(k, 11);
            }
            return;
        case 11:
            SubSetzen(k, 12);
            return;
        case 12:
            if (Rpdo(a, 0x0F)) {
                Nach(k, KT_IST_EINGESCHALTET);
                a.lStatus = ANTW_GESTOPPT;
            }
            return;
        default:
            SubSetzen(k, 3);
            return;
    }
}

// ---- limit switches and direction locks (states 26, 27, 90, 91, 87) ----

void EndschalterFehler(tMCSD& k, AchsData& a, int32_t fehler, uint16_t code) {
    const int32_t achsNr = static_cast<int32_t>(k.lKnotenIndex) + 1;
    // With bAntriebsfehlerInAchse at 0, a node error is raised with the axis number (node index +
    // 1). Otherwise the code is stored in the axis and the history.
    if (bAntriebsfehlerInAchse.load() == 0) {
        lAblaufFehlerWert = achsNr;
        FehlerMitWertNummerAn({FEHLER_KNOTEN_BLEIBT, static_cast<int32_t>(k.lKnotenIndex)}, fehler, achsNr);
    } else {
        a.lKVLFehlerNummer = code;
        FehlerHistorieEintragenWerte(code, achsNr, 0, 0);
    }
    Nach(k, KT_LIM_ERR_STOPP);
    a.lStatus = ANTW_STOERUNG;
}

void LimitHalt(tMCSD& k, AchsData& a) {
    // Halt with a new setpoint. The state stays until the RPDO is sent.
    if (Rpdo(a, 0x13F)) Nach(k, KT_IST_EINGESCHALTET);
}

// ---- new speed at rest (76), digital outputs (77) ----

void NeueGeschwindigkeit(tMCSD& k, AchsData& a) {
    if (Sub(k) == 0) {
        if (Schreiben(k, 0x6081, 0, U(Geschwindigkeit(a)), 4)) SubSetzen(k, 1);
        return;
    }
    if (WarteOderWiederhole(k, KT_INIT_SDO_FEHLER_ERKANNT, 0)) Zurueck(k);
}

// The step timer of the interrupted state (the quick stop's wait for the
// halt) is kept in lPollZaehler during the write and goes on after it.
void DigitaleAusgaenge(tMCSD& k, AchsData& a) {
    if (Sub(k) == 0) {
        const int32_t rest = k.lSchrittTimeout;
        // Each axis has four words in Ausgaenge starting at EINGANG_WORT_ACHSEN, e.g. node index 2
        // reads word 264.
        const uint16_t wort = Ausgaenge[EINGANG_WORT_ACHSEN + 4 * static_cast<int>(k.lKnotenIndex)].load();
        // Low byte to bits 24 to 31 and high byte to bits 16 to 23 of 0x60FE:1: word 0x1234 gives
        // 0x34120000.
        const uint32_t wert = static_cast<uint32_t>(wort & 0xFF) << 24 | static_cast<uint32_t>(wort >> 8) << 16;
        if (Schreiben(k, 0x60FE, 1, wert, 4)) {
            k.lPollZaehler = rest;
            SubSetzen(k, 1);
        } else {
            // A refused send also puts the interrupted state's timer back to its saved value.
            k.lSchrittTimeout = rest;
        }
        return;
    }
    const int r = CanSdoWarten(k);
    if (r == SDO_ERFOLG) {
        k.lSchrittTimeout = k.lPollZaehler;
        Zurueck(k);
    } else if (r != SDO_WARTEN) {
        Nach(k, KT_INIT_SDO_FEHLER_ERKANNT);
    }
    (void)a;
}

}  // namespace kinotars2

// ---- motion parameter lists (sent by node state 54) ----------------------------------------

namespace {

bool AutomatikBetrieb() {
    const uint32_t b = Betriebsart.load();
    // Betriebsart 10 to 13 and 15 to 19 count as automatic; 14 does not.
    return (b >= 10 && b <= 13) || (b >= 15 && b <= 19);
}

}  // namespace

using kinotars2::Eintrag;
using kinotars2::FloatWert;
using kinotars2::ListeStarten;

int kinoTARS2_LadeBeschleunigungen(tMCSD& k, AchsData& a) {
    int i = 0;
    // With float scaling, acceleration and deceleration share one converted ramp, and the
    // quick-stop deceleration comes from lQuickStopVerzoegerung.
    if (a.bSkalierungAusWahl.load() != 0) {
        const uint32_t rampe = static_cast<uint32_t>(FloatWert(a.fBeschleunigungAktuell.load()));
        Eintrag(k, i, 0x6083, 0, rampe, 4);
        Eintrag(k, i, 0x6084, 0, rampe, 4);
        Eintrag(k, i, 0x6085, 0, static_cast<uint32_t>(a.lQuickStopVerzoegerung.load()), 4);
    } else {
        Eintrag(k, i, 0x6083, 0, static_cast<uint32_t>(a.lKVLBeschleunigung.load()), 4);
        Eintrag(k, i, 0x6084, 0, static_cast<uint32_t>(a.lKVLVerzoegerung.load()), 4);
        Eintrag(k, i, 0x6085, 0, static_cast<uint32_t>(a.lKVLNotVerzoegerung.load()), 4);
    }
    ListeStarten(k, i);
    return 0;
}

int kinoTARS2_LadeAchsParameter(tMCSD& k, AchsData& a) {
    const bool flt = a.bSkalierungAusWahl.load() != 0;
    const uint32_t geber = static_cast<uint32_t>(a.lInkrementeProUmdrehung.load());
    auto f = [](const std::atomic<float>& w) { return static_cast<uint32_t>(FloatWert(w.load())); };
    int i = 0;
    // Without float scaling, the factors 0x6093, 0x6094 and 0x6097 take the increments per
    // revolution as denominator. With 4096 increments, the position factor is 0x10000/4096.
    Eintrag(k, i, 0x6093, 2, flt ? f(a.fPositionsFaktorNenner) : geber, 4);
    Eintrag(k, i, 0x6093, 1, flt ? f(a.fPositionsFaktorZaehler) : 0x10000, 4);
    Eintrag(k, i, 0x6094, 1, flt ? f(a.fGeschwindigkeitsFaktorZaehler) : 0x3C000, 4);
    Eintrag(k, i, 0x6094, 2, flt ? f(a.fGeschwindigkeitsFaktorNenner) : geber, 4);
    Eintrag(k, i, 0x6097, 1, flt ? f(a.fBeschleunigungsFaktorZaehler) : 16000000, 4);
    Eintrag(k, i, 0x6097, 2, flt ? f(a.fBeschleunigungsFaktorNenner) : geber, 4);
    Eintrag(k, i, 0x6083, 0, flt ? f(a.fBeschleunigungParameter) : static_cast<uint32_t>(a.lKVLBeschleunigung.load()), 4);
    Eintrag(k, i, 0x6084, 0, flt ? f(a.fBeschleunigungParameter) : static_cast<uint32_t>(a.lKVLVerzoegerung.load()), 4);
    Eintrag(k, i, 0x6085, 0,
            static_cast<uint32_t>(flt ? a.lQuickStopVerzoegerung.load() : a.lKVLNotVerzoegerung.load()), 4);
    // 0xC0 sets both polarity bits of 0x607E (position and velocity), so the whole axis runs in
    // reverse.
    Eintrag(k, i, 0x607E, 0, a.bDrehrichtungUmkehr.load() != 0 ? 0xC0 : 0, 1);
    Eintrag(k, i, 0x6510, 0x11, a.bEndschalterPolaritaet.load() != 0 ? 1 : 0, 2);
    Eintrag(k, i, 0x6510, 0x12, a.cEndschalterOption.load() != 0 ? 1 : 0, 2);
    Eintrag(k, i, 0x6086, 0, a.bProfilTyp.load() != 0 ? 2 : 0, 2);
    Eintrag(k, i, 0x202F, 7, 0, 2);
    // The synchronous-position reference is cleared, so a following disable skips the 0x202D read.
    a.bKVLZielRelativZurSynchronlage = 0;
    Eintrag(k, i, 0x6081, 0, flt ? f(a.fGeschwindigkeit) : static_cast<uint32_t>(a.lKVLAktuellFrequenz.load()), 4);
    Eintrag(k, i, 0x2415, 1, 4, 1);
    // The motor current only once a program has set one: the drive keeps its
    // own until then, and a current set stays set.
    if (a.bStromwertGesendet.load() != 0) Eintrag(k, i, 0x2415, 2, a.lStromwertAchsparameter.load(), 4);
    // The software limits are kept open as in the PDO lists, and 0x607B takes the axis's position
    // range.
    Eintrag(k, i, 0x607D, 1, 0x80000000u, 4);
    Eintrag(k, i, 0x607D, 2, 0x7FFFFFFFu, 4);
    Eintrag(k, i, 0x607B, 1, static_cast<uint32_t>(a.lPositionsBereichMin.load()), 4);
    Eintrag(k, i, 0x607B, 2, static_cast<uint32_t>(a.lPositionsBereichMax.load()), 4);
    // No setting fills the two operating-mode codes; they stay 0.
    Eintrag(k, i, 0x6510, 0x20, AutomatikBetrieb() ? a.lBetriebsartCodeAutomatik.load() : a.lBetriebsartCodeSonst.load(), 2);
    // The digital-output mask 0x60FE:2, set by the axis parameters alongside the outputs
    // themselves.
    Eintrag(k, i, 0x60FE, 2, a.lDigitalAusgangMaske.load(), 4);
    ListeStarten(k, i);
    return 0;
}
