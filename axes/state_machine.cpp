// The axis state machine: one pass over one axis record.
//
// A pass runs seven steps: the coupling output of a gantry master, the intake
// of at most one request (a switch on the state before the step; the first
// non-zero request of the state's list is the one handled, also when it is
// refused and stays pending), the state history, the work of the state (a
// switch on the state after the intake), the status outputs, the mirror of
// the state into the group's state table, and the history again.
//
// The drive module answers a raised command byte by writing the result state
// into lStatus; the machine never times out such a wait itself.
//
// Request bytes are consumed with a compare-and-clear: when a producer writes
// a new code between our read and our clear, the new code stays pending for
// the next pass instead of being lost.
#include "axes/state_machine.h"
#include "axes/state_machine_terms.h"

#include <cmath>
#include <functional>

#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "platform/shared.h"

namespace {

using namespace achs_zustand;

// Two paths in the state-12 displacement check with switch-on mode 3: with bAntriebsfehlerInAchse
// set the code goes into the axis's own lKVLFehlerNummer, otherwise it is raised as a sequence
// error with the axis index.
constexpr int32_t MELDUNG_VERSCHOBEN = 582;         // axis displaced while off (sequence message)
// Raised with the axis number counted from 1 (Index + 1) when the in-position countdown of state
// 135 runs out.
constexpr int32_t FEHLER_IN_POSITIONS_FENSTER = 376; // axis not in the in-position window
// Loaded into lCountdown at target-reached. Each pass of state 135 takes one off and fails once
// the value before the decrement is below 1: with 1000 loaded, 1000 passes may test the position
// and the 1001st pass raises 376.
constexpr int32_t IN_POSITIONS_DURCHLAEUFE = 1000;   // passes of the in-position window check

// ---- per-axis pass lock ---------------------------------------------------------------------

std::atomic_flag AchsBelegt[ANZAHL_ACHS_RECORDS];

// ---- small terms of the tables ------------------------------------------------------------------

// bGantryReferenziert := wert on the axis and on both coupling partners.
void GantryReferenziertSetzen(AchsData& a, int8_t wert) {
    // A partner that Master or Slave returns as null is skipped, so an uncoupled axis sets only
    // its own flag.
    a.bGantryReferenziert = wert;
    if (AchsData* m = Master(a)) m->bGantryReferenziert = wert;
    if (AchsData* s = Slave(a)) s->bGantryReferenziert = wert;
}

// The two kinoTAR S2 flags cleared at every switch-on and at the end of homing.
void S2FlagsLoeschen(AchsData& a) {
    // Used by the work of the switch-on state (before bKVLMacheFreigabe is raised) and of the
    // homing-ended state.
    a.bSperreCode688 = 0;
    a.bSperreCode689 = 0;
}

// Goes through AchsStatusBitSchreiben, so a safe-output number of 0 writes nothing, and the bit
// lands in a marker or an output as bSteuerEingaengeAusMerkern selects.
void SafeAusgang(const AchsData& a, char zeichen) { AchsStatusBitSchreiben(a, a.lSafeAusgang.load(), zeichen); }

// ---- step 1: coupling output of a gantry master -----------------------------------------------

bool KopplungsEingangGesetzt(const AchsData& a) {
    // Set when any bit of the mask is set in the word read; a mask of 0 never counts as set.
    return (LeseAchsWort(a.pKopplungsEingangWort.load()) & a.wKopplungsEingangMaske.load()) != 0;
}

void KopplungsAusgangSchreiben(const AchsData& a, char zeichen) {
    // Only a positive output number is written; 0 or a negative number means the axis has no
    // coupling output.
    const int32_t n = a.lKopplungsAusgang.load();
    if (n > 0) AusgangSetzenAscii(static_cast<uint32_t>(n), zeichen);
}

// Only a gantry master acts. v is 1 only when its own and its slave's coupling inputs are both
// set. The outputs are written only on a change of v. lGantryPhase picks which output follows v: 1
// (the master homes, set by ReferenzfahrtStarten) drives the master's output, 2 (the slave homes,
// set on the master) drives the slave's, and 0 holds both at '1'.
void KopplungsAusgang(AchsData& a) {
    if (a.bGantryMaster.load() == 0) return;
    AchsData* s = Slave(a);
    const uint16_t v = (KopplungsEingangGesetzt(a) && s != nullptr && KopplungsEingangGesetzt(*s)) ? 1 : 0;
    // Edge-driven: while v keeps its value nothing is rewritten, so a partner output changed
    // elsewhere stays as it is until v changes again.
    if (v == a.wKopplungsAusgangAlt.load()) return;
    // Stored before the phase switch, so in a phase above 2 a change is remembered although
    // nothing is written.
    a.wKopplungsAusgangAlt = v;
    const char wert = v != 0 ? '1' : '0';
    switch (a.lGantryPhase.load()) {
        case 0:
            KopplungsAusgangSchreiben(a, '1');
            if (s != nullptr) KopplungsAusgangSchreiben(*s, '1');
            break;
        case 1:
            KopplungsAusgangSchreiben(a, wert);
            if (s != nullptr) KopplungsAusgangSchreiben(*s, '1');
            break;
        case 2:
            if (s != nullptr) KopplungsAusgangSchreiben(*s, wert);
            KopplungsAusgangSchreiben(a, '1');
            break;
        default:
            break;
    }
}

// ---- step 2: request intake ----------------------------------------------------------------------

// Requests of the at-rest states 13, 20, 34, 104 and 128.
void AnforderungenInRuhe(AchsData& a) {
    // Rows are tried in order and only the first non-zero one is handled: a stop beats a
    // switch-off, which beats the rows of RuheAnforderungenNachAus, which beat an interpolation
    // start.
    int8_t c;
    if ((c = a.bStoppeAchse.load()) != 0) {
        // When a stop after coupling is pending the stop request is only consumed, without
        // InRuheStoppen.
        if (a.bStopNachKopplung.load() == 0) {
            InRuheStoppen(a, c);
        } else {
            Loesche(a.bStoppeAchse, c);
        }
    } else if ((c = a.bSchalteAus.load()) != 0) {
        Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
    } else if (RuheAnforderungenNachAus(a)) {
        // taken, or held back by a refused start
    } else if ((c = a.bIpoStart.load()) != 0) {
        // The interpolation start clears lCountdown and raises bKVLIpoStart for the drive module.
        // The request is cleared only if it still holds the code read.
        Gehe(a, AS_IPO_SOLL_GESTARTET_WERDEN);
        a.lCountdown = 0;
        a.bKVLIpoStart = 1;
        Loesche(a.bIpoStart, c);
    }
}

// With FreigabeMode 3 the axis switches itself on in the disabled and safe
// states while the operating state is below 10.
bool SelbstEinschalten(AchsData& a, int32_t ziel) {
    // Both conditions must hold: FreigabeMode 3 and an operating state below 10. The axis then
    // raises its own bSchalteEin and stamps the time, so the target state's delay is measured from
    // this pass; the caller then skips all its own rows.
    if (Betriebsart.load() >= 10 || a.FreigabeMode.load() != 3) return false;
    // A controller that ends leaves its axes off.
    if (AchsenAmEndeGesperrt()) return false;
    a.bSchalteEin = 1;
    Stempel(a);
    Gehe(a, ziel);
    return true;
}

// State 7, disabled.
void AnforderungenDisabled(AchsData& a) {
    int8_t c;
    // The target passed in is the state the self switch-on enters from the disabled state.
    if (SelbstEinschalten(a, 8)) return;
    // Take-over-and-on is the first row here, before a switch-on request, and Merke runs after the
    // clear.
    if ((c = a.bUebernehmePositionUndEin.load()) != 0) {
        // Only the position is taken over here.
        Uebernahme(a);
        Loesche(a.bUebernehmePositionUndEin, c);
        Merke(a);
    } else if ((c = a.bSchalteEin.load()) != 0) {
        // The stamp starts the wait that the switch-on waiting state measures with
        // lEinschaltVerzoegerung before it picks the switch-on path by coupling kind.
        EinPruefung(a, c, [&] {
            Stempel(a);
            Gehe(a, AS_SOLL_ON_GESCHALTET_WERDEN_WARTEZEIT);
        });
    } else if (a.bReset.load() != 0) {
        // bReset is not cleared here; the work of the reset state clears it, and the work step
        // runs on the state left by this intake.
        Gehe(a, AS_MACHE_RESET_LEISTUNGSTEIL);
    } else if ((c = a.bSchalteAus.load()) != 0) {
        OffMarke(a, c);
    } else if ((c = a.bMessmodeEin.load()) != 0) {
        GeheUndLoesche(a, AS_ACHSE_MESSMODE_AKTIV_DISABLED, a.bMessmodeEin, c);
    } else if ((c = a.bStoppeAchse.load()) != 0) {
        StopMarke(a, c);
    }
}

// State 44, safe.
void AnforderungenSafe(AchsData& a) {
    int8_t c;
    // Target 45 is the self switch-on state from the safe state.
    if (SelbstEinschalten(a, 45)) return;
    if ((c = a.bSchalteEin.load()) != 0) {
        // From the safe state the switch-on first waits lEinschaltVerzoegerung from this stamp,
        // then resets the safe output, waits 10 more and only then enters the normal switch-on
        // state.
        EinPruefung(a, c, [&] {
            Stempel(a);
            Gehe(a, AS_ACHSE_WIRD_UNSAFE_RESET_AUSGANG);
        });
    } else if ((c = a.bMessmodeEin.load()) != 0) {
        GeheUndLoesche(a, AS_ACHSE_MESSMODE_AKTIV_SAFE, a.bMessmodeEin, c);
    } else if ((c = a.bSchalteAus.load()) != 0) {
        OffMarke(a, c);
    } else if (a.bReset.load() != 0) {
        Gehe(a, AS_MACHE_RESET_LEISTUNGSTEIL);
    } else if ((c = a.bStoppeAchse.load()) != 0) {
        StopMarke(a, c);
    }
}

// The first rows of the stopped states (25, 37 and 26): stop, switch-off,
// take-over-and-on, continue. True when one of them was taken.
bool GestopptErsteAnforderungen(AchsData& a) {
    // Shared by the states stopped with and without a move order and by the measuring-stopped
    // path. A stop beats a switch-off, which beats take-over-and-on and continue.
    int8_t c;
    if ((c = a.bStoppeAchse.load()) != 0) {
        StopMarke(a, c);
    } else if ((c = a.bSchalteAus.load()) != 0) {
        Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
    } else if ((c = a.bUebernehmePositionUndEin.load()) != 0) {
        UebernahmeUndEin(a, c);
    } else if ((c = a.bFortsetzen.load()) != 0) {
        Wiederanlauf(a, c);
    } else {
        return false;
    }
    return true;
}

// The rows of the stopped states after the start: load, homing, continue
// homing (into state 29, or 51 when `g26` and the interrupted homing was a
// G26), set the reference point, switch-on, reset. True when one was taken.
bool GestopptReferenzAnforderungen(AchsData& a, bool g26) {
    // Tried after the start or jog rows of the caller.
    int8_t c;
    if ((c = a.bSollGeladenWerden.load()) != 0) {
        Laden(a, c);
    } else if ((c = a.bReferenzfahrt.load()) != 0) {
        ReferenzfahrtAnfordern(a, c);
    } else if ((c = a.bReferenzfahrtFortsetzen.load()) != 0) {
        Freigabe(a, c, [&] {
            // bKVLReferenzfahrtArt is 1 after a normal homing start and 2 after a G26 start, so
            // only an interrupted G26 with `g26` true resumes through the G26 state.
            Wechsle(a, g26 && a.bKVLReferenzfahrtArt.load() == 2 ? AS_ACHSE_G26_WURDE_GESTARTET
                                                                  : AS_REFERENZFAHRT_SOLL_GESTARTET_WERDEN);
            Loesche(a.bReferenzfahrtFortsetzen, c);
            // Marks the resumed run as a restart; the stop evaluation and the homing-stopped work
            // clear it again.
            a.bWiederanlauf = 1;
        });
    } else if (a.bSetzeReferenzpunkt.load() != 0) {
        ReferenzpunktSetzen(a);
    } else if ((c = a.bSchalteEin.load()) != 0) {
        EinQuittieren(a, c);
    } else if (a.bReset.load() != 0) {
        Gehe(a, AS_MACHE_RESET_LEISTUNGSTEIL);
    } else {
        return false;
    }
    return true;
}

// Request intake on the state before the step. In the two configuration states and the present
// state an unset bParameterUebernommen holds the axis where it is.
void Anforderungen(AchsData& a) {
    int8_t c;
    switch (a.lStatus.load()) {
        // After power-on the configuration waits for the parameters to be taken over; then it
        // continues exactly as a plain hardware configuration.
        case AS_HARDWAREKONFIGURATION_NACH_POWER_ON:
            if (a.bParameterUebernommen.load() == 0) break;
            [[fallthrough]];
        case AS_IST_IN_HARDWAREKONFIGURATION:
            // Raises both commands for the drive module, which answers by writing the next state.
            Gehe(a, AS_ACHSE_WARTE_OB_VORHANDEN);
            a.bKVLMacheZuruecksetzenFreigabe = 1;
            a.bKVLPruefeObSlaveDa = 1;
            break;

        case AS_ACHSE_IST_VORHANDEN:
            if (a.bParameterUebernommen.load() == 0) break;
            Gehe(a, AS_ACHSE_WARTE_BIS_INITIALISIERT);
            a.bKVLStarteHoleSlaveDeviceType = 1;
            a.bKVLStarteInitialisierung = 1;
            break;

        case AS_IST_DISABLED:
            AnforderungenDisabled(a);
            break;

        // During any phase of the switch-on a switch-off wins. It clears bSchalteEin so the
        // switch-on is not repeated, and goes straight to the disable state.
        case AS_SOLL_ON_GESCHALTET_WERDEN_WARTEZEIT:
        case AS_ACHSE_SOLL_ON_GESCHALTET_WERDEN:
        case AS_ACHSE_WIRD_ON_GESCHALTET:
            if ((c = a.bSchalteAus.load()) != 0) {
                OffMarke(a, c);
                a.bSchalteEin = 0;
                Stempel(a);
                Wechsle(a, AS_ACHSE_SOLL_DISABLED_WERDEN);
            } else if ((c = a.bSchalteEin.load()) != 0) {
                EinQuittieren(a, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
            }
            break;

        // A coupling kind in none of these lists (for example 5, 6, 7, 9, 13, 14, 18, 23, 25 to
        // 27, or above 32) leaves the axis in this state until the kind changes.
        case AS_ACHSE_WURDE_ON_GESCHALTET: {  // on by coupling kind
            const uint8_t art = a.cKopplungsArt.load();
            if (art == 0)
                Gehe(a, AS_WURDE_ON_GESCHALTET_SW_EIN_MODE);
            else if (art >= 1 && art <= 4)
                Gehe(a, a.bGantryMaster.load() != 0 ? AS_GANTRY_MASTER_WURDE_ON_GESCHALTET
                                                    : AS_SGANTRY_SLAVE_WURDE_ON_GESCHALTET);
            else if (art == 8 || (art >= 20 && art <= 22))
                Gehe(a, AS_SGANTRY_IST_ON);
            else if (art == 10 || art == 11 || art == 12 || art == 15 || art == 16 || art == 17 || art == 19 ||
                     art == 24 || (art >= 28 && art <= 32))
                Gehe(a, AS_ACHSE_IST_ON);
            break;
        }

        case AS_ACHSE_IST_ON:
        case AS_ACHSE_IST_IN_POSITION:
        case AS_ACHSE_REFERENZFAHRT_FERTIG:
        case AS_SGANTRY_REFERENZFAHRT_FERTIG:
        case AS_GANTRY_REFERENZFAHRT_FERTIG:
            AnforderungenInRuhe(a);
            break;

        case AS_ACHSE_IST_GELADEN:
        case AS_ACHSE_IST_GELADEN_UND_GESTOPPT:
            // A start of a loaded axis clears the stop reason of the request and runs Scharf
            // before WennStopGruendeFrei. Inside, bNeuStart marks a fresh start, which the stop
            // evaluation later uses to save the position.
            if ((c = a.bGeladeneAchseSollGestartetWerden.load()) != 0) {
                StopGrundLoeschen(a, a.bGeladeneAchseSollGestartetWerden, c);
                Scharf(a);
                WennStopGruendeFrei(a, [&] {
                    a.bNeuStart = 1;
                    Wechsle(a, AS_ACHSE_WURDE_GESTARTET);
                    a.bKVLStarteGeladeneAchse = 1;
                });
            } else if ((c = a.bFortsetzen.load()) != 0) {
                StopGrundLoeschen(a, a.bFortsetzen, c);
                WennStopGruendeFrei(a, [&] {
                    // Continue clears the remembered stopped state so the axis returns to plain
                    // loaded.
                    a.lStatusGestoppt = 0;
                    Gehe(a, AS_ACHSE_IST_GELADEN);
                });
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
                // Remembering the loaded state lets continue, and a later switch-on check, return
                // here rather than to on.
                a.lStatusGestoppt = AS_ACHSE_IST_GELADEN;
                Gehe(a, AS_ACHSE_IST_GELADEN_UND_GESTOPPT);
            } else if ((c = a.bSchalteAus.load()) != 0) {
                Ausschalten(a, c, AS_ACHSE_SOLL_DISABLED_WERDEN);
            } else if ((c = a.bUebernehmePositionUndEin.load()) != 0) {
                UebernahmeUndEin(a, c);
            }
            break;

        case AS_ACHSE_LAEUFT:
            if ((c = a.bSchalteEin.load()) != 0) {
                EinQuittieren(a, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                Gehe(a, AS_ACHSE_SOLL_GESTOPPT_WERDEN);
                // The stop records its reason Grund(c) in bGestopptDurch and passes the code
                // itself to the drive module in bKVLSollGestopptWerden.
                a.bGestopptDurch[Grund(c)] = 1;
                a.bKVLSollGestopptWerden = c;
                Loesche(a.bStoppeAchse, c);
            }
            break;

        case AS_IST_GESTOPPT_MIT_FAHRAUFTRAG:
        case AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT:
            // Order in both stopped states: the common first rows, then start, then the homing
            // rows. Here `g26` is true, so an interrupted G26 resumes as a G26.
            if (GestopptErsteAnforderungen(a)) {
                // taken
            } else if ((c = a.bStarteAchse.load()) != 0) {
                StopGrundLoeschen(a, a.bStarteAchse, c);
                Scharf(a);
                Freigabe(a, c, [&] {
                    // bNeuStart set, then the start state whose work raises bKVLStarteAchse.
                    a.bNeuStart = 1;
                    Wechsle(a, AS_ACHSE_SOLL_GESTARTET_WERDEN);
                });
            } else if (GestopptReferenzAnforderungen(a, true)) {
                // taken
            } else if (a.bStopNachKopplung.load() != 0) {
                // A stop that came after coupling ends by taking over the position and clearing
                // reason 2, the same reason slot the input stop uses, then returns the axis to on.
                a.bStopNachKopplung = 0;
                Uebernahme(a);
                a.bGestopptDurch[2] = 0;
                Wechsle(a, AS_ACHSE_IST_ON);
            }
            break;

        case AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG:
            if (GestopptErsteAnforderungen(a)) {
                // taken
            } else if ((c = a.bStarteAchse.load()) != 0) {
                StopGrundLoeschen(a, a.bStarteAchse, c);
                // Without a move order a start only returns the axis to on and starts no move.
                Freigabe(a, c, [&] { Wechsle(a, AS_ACHSE_IST_ON); });
            } else if ((c = a.bJogPositiv.load()) != 0) {
                Jog(a, a.bJogPositiv, c, AS_SOLL_JOG_POSITIV_GESTARTET_WERDEN);
            } else if ((c = a.bJogNegativ.load()) != 0) {
                Jog(a, a.bJogNegativ, c, AS_SOLL_JOG_NEGATIV_GESTARTET_WERDEN);
            } else if (GestopptReferenzAnforderungen(a, false)) {
                // taken
            } else if ((c = a.bMessmodeEin.load()) != 0) {
                MessmodeAnfordern(a, c);
            }
            break;

        case AS_ACHSE_REFERENZFAHRT_LAEUFT:
            if ((c = a.bSchalteEin.load()) != 0) {
                EinQuittieren(a, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                // A set home is stopped like a homing run: a drive that
                // leaves it waiting then ends it with 36 (or its error).
                StopMarke(a, c);
                Gehe(a, AS_REFERENZFAHRT_SOLL_GESTOPPT_WERDEN);
                a.bKVLSollGestopptWerden = 1;
            } else if (a.cKopplungsArt.load() == 1) {
                if (a.bGantrySlave.load() != 0)
                    Gehe(a, AS_SGANTRY_REFERENZFAHRT_LAEUFT);
                else if (a.bGantryMaster.load() != 0 && a.bGantryReferenzfahrt.load() != 0)
                    Gehe(a, AS_GANTRY_MAS_REF_LAEUFT);
            }
            break;

        case AS_REFERENZFAHRT_REFERENZPUNKT_ERREICHT:
        case AS_ACHSE_REFERENZFAHRT_BEENDET:
            // For kind 1 the axis leaves these states here. The work step reads the state after
            // the intake, so ReferenzfahrtAbschliessen below does not run for such an axis in this
            // pass.
            if (a.cKopplungsArt.load() == 1) {
                const bool erreicht = a.lStatus.load() == AS_REFERENZFAHRT_REFERENZPUNKT_ERREICHT;
                if (a.bGantrySlave.load() != 0)
                    Gehe(a, erreicht ? AS_SGANTRY_REF_REFERENZPUNKT_ERREICHT : AS_SGANTRY_REFERENZFAHRT_FERTIG);
                else if (a.bGantryMaster.load() != 0 && a.bGantryReferenzfahrt.load() != 0)
                    Gehe(a, erreicht ? AS_GANTRY_MAS_REF_REFERENZPUNKT_ERREICHT : AS_GANTRY_MAS_REF_BEENDET);
            }
            break;

        case AS_ACHSE_IST_SAFE:
            AnforderungenSafe(a);
            break;

        case AS_ACHSE_IST_GESTOERT:
        case AS_ACHSE_IST_AUF_NOT_HALT:
            // A faulted or emergency-halted axis takes a stop only as a mark; it leaves only by
            // switch-off or reset.
            if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
            } else if ((c = a.bSchalteAus.load()) != 0) {
                // The request stays set until state 39 or 43 clears it.
                a.bOffDurch[Grund(c)] = 1;
                Stempel(a);
                Wechsle(a, AS_ACHSE_SOLL_DISABLED_WERDEN);
            } else if (a.bReset.load() != 0) {
                Gehe(a, AS_MACHE_RESET_LEISTUNGSTEIL);
            }
            break;

        case AS_ACHSE_JOG_LAEUFT:
            // A jog stops only on a stop request. The work of the jog state clears the jog
            // requests on every pass.
            if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
                Gehe(a, AS_ACHSE_JOG_SOLL_GESTOPPT_WERDEN);
                a.bKVLSollGestopptWerden = 1;
            }
            break;

        // The first matching row wins. Starting only clears its stop reason, because the measuring
        // mode is already active. A repeated measuring-on request is consumed with nothing else
        // done.
        case AS_ACHSE_MESSMODE_AKTIV:
            if ((c = a.bMessmodeAus.load()) != 0) {
                GeheUndLoesche(a, AS_ACHSE_MESSMODE_SOLL_DEAKTIVIERT_WERDEN, a.bMessmodeAus, c);
            } else if ((c = a.bMessmodeBeenden.load()) != 0) {
                GeheUndLoesche(a, AS_IST_DISABLED, a.bMessmodeBeenden, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
                Gehe(a, AS_ACHSE_MESSMODE_AKTIV_GESTOPPT);
                a.lStatusGestoppt = AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG;
            } else if ((c = a.bStarteAchse.load()) != 0) {
                StopGrundLoeschen(a, a.bStarteAchse, c);
            } else if ((c = a.bSchalteAus.load()) != 0) {
                OffMarke(a, c);
                Stempel(a);
                // With a safe output configured the switch-off goes through the measuring safe
                // sequence, otherwise straight to measuring disabled.
                Wechsle(a, a.lSafeAusgang.load() != 0 ? AS_MESSMODE_WIRD_SAFE_GESCHALTET
                                                      : AS_ACHSE_MESSMODE_AKTIV_DISABLED);
            } else if ((c = a.bSchalteEin.load()) != 0) {
                EinQuittieren(a, c);
            } else if ((c = a.bMessmodeEin.load()) != 0) {
                Loesche(a.bMessmodeEin, c);
            }
            break;

        case AS_ACHSE_MESSMODE_AKTIV_GESTOPPT:
            if ((c = a.bMessmodeBeenden.load()) != 0) {
                GeheUndLoesche(a, AS_IST_DISABLED, a.bMessmodeBeenden, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
            } else if ((c = a.bSchalteAus.load()) != 0) {
                OffMarke(a, c);
                Wechsle(a, a.lSafeAusgang.load() != 0 ? AS_MESSMODE_WIRD_SAFE_GESCHALTET
                                                      : AS_ACHSE_MESSMODE_AKTIV_DISABLED);
            } else if ((c = a.bStarteAchse.load()) != 0) {
                StopGrundLoeschen(a, a.bStarteAchse, c);
                Freigabe(a, c, [&] { Wechsle(a, AS_ACHSE_MESSMODE_AKTIV); });
            } else if ((c = a.bUebernehmePositionUndEin.load()) != 0) {
                // Unlike start and continue, take-over-and-on here needs only StopGruendeFrei and
                // does not go through Freigabe.
                StopGrundLoeschen(a, a.bUebernehmePositionUndEin, c);
                if (StopGruendeFrei(a)) Wechsle(a, AS_ACHSE_MESSMODE_AKTIV);
            } else if ((c = a.bFortsetzen.load()) != 0) {
                StopGrundLoeschen(a, a.bFortsetzen, c);
                Freigabe(a, c, [&] { Wechsle(a, AS_ACHSE_MESSMODE_AKTIV); });
            } else if ((c = a.bMessmodeEin.load()) != 0) {
                Loesche(a.bMessmodeEin, c);
            }
            break;

        case AS_ACHSE_MESSMODE_AKTIV_DISABLED:
            if ((c = a.bMessmodeBeenden.load()) != 0) {
                GeheUndLoesche(a, AS_IST_DISABLED, a.bMessmodeBeenden, c);
            } else if ((c = a.bSchalteEin.load()) != 0) {
                EinPruefung(a, c, [&] {
                    Stempel(a);
                    Gehe(a, AS_MESSMODE_AKTIV_ON_VERZOEGRUNGSZEIT);
                });
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
            } else if ((c = a.bSchalteAus.load()) != 0) {
                OffMarke(a, c);
            } else if ((c = a.bMessmodeEin.load()) != 0) {
                Loesche(a.bMessmodeEin, c);
            }
            break;

        case AS_ACHSE_MESSMODE_AKTIV_SAFE:
            if ((c = a.bMessmodeBeenden.load()) != 0) {
                GeheUndLoesche(a, AS_ACHSE_IST_SAFE, a.bMessmodeBeenden, c);
            } else if ((c = a.bSchalteEin.load()) != 0) {
                // No stamp is set here, so the wait of the unsafe state runs from an earlier
                // stamp.
                EinPruefung(a, c, [&] { Gehe(a, AS_MESSMO_AKTIV_WIRD_UNSAFE_RESET_AUSGANG); });
            } else if ((c = a.bMessmodeEin.load()) != 0) {
                Loesche(a.bMessmodeEin, c);
            } else if ((c = a.bStoppeAchse.load()) != 0) {
                StopMarke(a, c);
            }
            break;

        case AS_ACHSE_WARTE_VOR_IST_ON:
            // Only take-over-and-on and continue are accepted while the axis waits to become on;
            // the work of this state moves it to on in the same pass.
            if ((c = a.bUebernehmePositionUndEin.load()) != 0) {
                UebernahmeUndEin(a, c);
            } else if ((c = a.bFortsetzen.load()) != 0) {
                Wiederanlauf(a, c);
            }
            break;

        default:
            // The interpolation and gantry states 80..134 take their requests
            // with the coupling work; the other states take none.
            if (AchsStatusIpoGantry(a.lStatus.load())) AchseAnforderungenIpoGantry(a);
            break;
    }
}

// ---- steps 3 and 7: state history ------------------------------------------------------------------

void Historie(AchsData& a) {
    // Keeps a 16-entry history, newest at index 0, of the state's low byte with the cycle tick. An
    // entry is added only when the low byte changes: states 44 and 300 (300 & 0xFF = 44) count as
    // the same, and the second is not recorded.
    if (a.bHistorieAktiv.load() == 0) return;
    const int32_t status = a.lStatus.load();
    const uint8_t niedrig = static_cast<uint8_t>(status & 0xFF);
    if (a.cStatus[0].load() == niedrig) return;
    // Shifts from the oldest slot down so that each entry moves once; the oldest (index 15) is
    // dropped.
    for (int i = 15; i > 0; --i) {
        a.cStatus[i] = a.cStatus[i - 1].load();
        a.lStatusZeit[i] = a.lStatusZeit[i - 1].load();
    }
    a.cStatus[0] = niedrig;
    a.lStatusZeit[0] = ZyklusZaehler.lZyklusTick.load();
}

// ---- step 4: work of the state -------------------------------------------------------------------------

// State 12: the displacement check after a completed switch-on.
void EingeschaltetPruefen(AchsData& a) {
    // State 12: the position difference to the stored position is compared with
    // fVerschiebungsFenster. Example: stored 10.0, actual 10.7, window 0.5 gives 0.7 > 0.5,
    // displaced. On the first switch-on the position is stored and the difference is 0, so the
    // first switch-on never counts as displaced.
    a.bEinschaltenAbgelehnt = 0;
    a.bVerschoben = 0;
    float d;
    if (a.bErsteEinschaltung.load() == 0) {
        d = IstMitOffset(a) - a.fGespeichertePosition.load();
    } else {
        a.fGespeichertePosition = IstMitOffset(a);
        d = 0.0f;
        a.bErsteEinschaltung = 0;
    }
    d = std::fabs(d);
    const bool verschoben = d > a.fVerschiebungsFenster.load();
    // Returns to the remembered stopped state when there is one, so a switch-off during a stop
    // comes back stopped, otherwise to on.
    const auto weiter = [&] {
        const int32_t gestoppt = a.lStatusGestoppt.load();
        Gehe(a, gestoppt != 0 ? gestoppt : int32_t{AS_ACHSE_IST_ON});
    };
    // Modes 0 to 2 ignore a displacement. Mode 3 faults the axis. Mode 4 sets the group lock and
    // takes over the position, then continues. Any other mode stays in state 12.
    switch (a.Einschaltverfahrmode.load()) {
        case 0:
        case 1:
        case 2:
            weiter();
            break;
        case 3:
            if (verschoben) {
                if (bAntriebsfehlerInAchse.load() != 0)
                    a.lKVLFehlerNummer = MELDUNG_VERSCHOBEN;
                else
                    SetzeAblaufFehler(MELDUNG_VERSCHOBEN, Index(a));
                a.bVerschoben = 1;
                Gehe(a, AS_ACHSE_STOERUNG_ERKANNT);
            } else {
                weiter();
            }
            break;
        case 4:
            if (verschoben) {
                a.bVerschoben = 1;
                if (std::atomic<uint8_t>* sperre = a.pGruppenSperre.load()) *sperre = 1;
                Uebernahme(a);
            }
            weiter();
            break;
        default:
            break;
    }
    // Cleared on every path, also where the mode leaves the axis in state 12.
    a.bSchalteEin = 0;
}

// State 18: the input stop of a running move.
void EingangsStopPruefen(AchsData& a) {
    // Checked only while stop input 1 or stop input 2 has a mode of 2 or more. The stop fires when
    // the input bit differs from cEingangsStopPegel.
    const int32_t modus2 = a.lEingangsStop2Modus.load();
    const int32_t modus1 = a.lEingangsStop1Modus.load();
    if (modus2 < 2 && modus1 <= 1) return;
    const uint8_t bit = BitImWortTesten(a.pEingangsStopWort.load(), a.cEingangsStopBit.load());
    if (bit == static_cast<uint8_t>(a.cEingangsStopPegel.load())) return;
    Wechsle(a, AS_ACHSE_SOLL_GESTOPPT_WERDEN);
    a.bGestopptDurch[2] = 1;
    // Input 2 takes precedence. Its mode becomes 4, which the stop evaluation reads to end with a
    // position take-over and a return to on instead of a stopped state.
    if (modus2 >= 2) {
        a.bKVLSollGestopptWerden2 = 1;
        a.lEingangsStop2Modus = 4;
    } else {
        a.bKVLSollGestopptWerden = 1;
        a.lEingangsStop1Modus = 4;
    }
    a.bEingangsStopAusgeloest = 1;
}

// State 24: how a completed stop ends.
void GestopptAuswerten(AchsData& a) {
    int8_t c;
    // After a fresh start the position at the stop is saved for the next displacement check.
    if (a.bNeuStart.load() != 0) a.fGespeichertePosition = IstMitOffset(a);
    // A switch-off beats the input stop, which beats the plain stop; the stop after coupling is
    // the last case. All paths clear bWiederanlauf.
    if ((c = a.bSchalteAus.load()) != 0) {
        OffMarke(a, c);
        Stempel(a);
        Merke(a);
        a.lStatusGestoppt = AS_IST_GESTOPPT_MIT_FAHRAUFTRAG;
        Gehe(a, AS_ACHSE_SOLL_DISABLED_WERDEN);
    } else if (a.lEingangsStop1Modus.load() == 4 || a.lEingangsStop2Modus.load() == 4) {
        Uebernahme(a);
        a.lEingangsStop1Modus = 0;
        a.lEingangsStop2Modus = 0;
        a.bGestopptDurch[2] = 0;
        Wechsle(a, AS_ACHSE_IST_ON);
    } else if (a.bStopNachKopplung.load() == 0) {
        Wechsle(a, AS_IST_GESTOPPT_MIT_FAHRAUFTRAG);
        a.lStatusGestoppt = AS_IST_GESTOPPT_MIT_FAHRAUFTRAG;
    } else {
        a.bStopNachKopplung = 0;
        Uebernahme(a);
        a.bGestopptDurch[2] = 0;
        Wechsle(a, AS_ACHSE_IST_ON);
    }
    a.bWiederanlauf = 0;
}

// State 29: start of a homing run.
void ReferenzfahrtStarten(AchsData& a) {
    const int8_t anforderung = a.bReferenzfahrt.load();
    // The gantry-master branch needs coupling kind 1 and a request value below 3. It marks
    // bGantryReferenzfahrt so that the running and end states route this master through the gantry
    // homing states.
    if (a.cKopplungsArt.load() == 1 && a.bGantryMaster.load() != 0 && anforderung < 3) {
        Gehe(a, AS_GANTRY_MAS_REF_SOLL_GESTARTET_WERDEN);
        a.bGantryReferenzfahrt = 1;
        Loesche(a.bReferenzfahrt, anforderung);
        return;
    }
    // The master's homing makes its own coupling output follow the inputs (phase 1); a slave's
    // homing sets phase 2 on its master so the slave's output follows.
    if (a.bGantryMaster.load() != 0) a.lGantryPhase = 1;
    if (a.bGantrySlave.load() != 0) {
        if (AchsData* m = Master(a)) m->lGantryPhase = 2;
    }
    a.bGantryReferenzfahrt = 0;
    Loesche(a.bReferenzfahrt, anforderung);
    Wechsle(a, AS_ACHSE_REFERENZFAHRT_WURDE_GESTARTET);
    a.bStartAbgelehnt = 0;
    a.bReferenziert = 0;
    ReferenzLoeschen(a);
    a.bReferenzfahrtGestartet = 1;
    a.bReferenzfahrtFertig = 0;
    a.lStatusGestoppt = 0;
    a.bKVLReferenzfahrtArt = 1;
    a.bKVLMacheReferenzfahrt = 1;
}

// State 135: the in-position window check after the target-reached answer.
void InPositionsFensterPruefen(AchsData& a) {
    // fetch_sub returns the value before the decrement. After 1000 is loaded, passes seeing 1000
    // down to 1 may test the position, and the pass seeing 0 raises the error.
    const int32_t vorher = a.lCountdown.fetch_sub(1);
    if (vorher < 1) {
        FehlerMitWertNummer(FEHLER_IN_POSITIONS_FENSTER, Index(a) + 1);
        Gehe(a, AS_ACHSE_STOERUNG_ERKANNT);
        return;
    }
    // Only a fresh actual position from the drive is compared; the flag is cleared so each report
    // is tested once.
    if (a.bKVLNeueIstPosition.load() == 0) return;
    a.bKVLNeueIstPosition = 0;
    const int64_t ziel = a.lZielPosition.load();
    const int64_t fenster = a.lInPositionsFenster.load();
    const int64_t ist = a.lKVLIstPosition.load();
    // The window is exclusive: with target 1000 and window 5, positions 996 to 1004 are accepted
    // and 995 and 1005 are not.
    if (ziel - fenster < ist && ist < ziel + fenster) {
        a.bWiederanlauf = 0;
        a.bNeuStart = 0;
        Wechsle(a, AS_ACHSE_IST_IN_POSITION);
    }
}

void Arbeit(AchsData& a) {
    const int32_t status = a.lStatus.load();
    if (!AchsStatusGueltig(status)) {
        // A value no state has (a faulty writer): the axis counts as faulted
        // and goes where a drive fault leads, so that a reset recovers it.
        Gehe(a, AS_ACHSE_STOERUNG_ERKANNT);
        return;
    }
    switch (status) {
        case AS_ACHSE_IST_INITIALISIERT: {
            const bool absolut = a.bAbsolutGeber.load() != 0;
            // Parameter 73 (index 72) mirrors the absolute-encoder flag as 1.0 or 0.0.
            Speichere(HoleAntriebsParameterBlock(Index(a))->fP[72], absolut ? 1.0f : 0.0f);
            if (!absolut) a.bCommObj548Bit7Loeschen = 0;
            // A reference that was both received and stored makes the axis referenced, but clears
            // the gantry reference. An absolute encoder, checked afterwards, sets it again to 1.
            if (a.bReferenzErhalten.load() != 0 && a.bReferenzGespeichert.load() != 0) {
                a.bReferenziert = 1;
                a.bPositionGueltig = 1;
                GantryReferenziertSetzen(a, 0);
            }
            if (absolut) {
                a.bReferenziert = 1;
                a.bPositionGueltig = 1;
                GantryReferenziertSetzen(a, 1);
            }
            // With a safe output the axis starts in the safe state with the output set, otherwise
            // disabled.
            if (a.lSafeAusgang.load() == 0) {
                Gehe(a, AS_IST_DISABLED);
            } else {
                SafeAusgang(a, '1');
                Gehe(a, AS_ACHSE_IST_SAFE);
            }
            break;
        }

        case AS_SOLL_ON_GESCHALTET_WERDEN_WARTEZEIT: {
            // Waits lEinschaltVerzoegerung from the stamp set by the switch-on request. Coupling
            // kinds 5, 11, 16, 21 and above 37 are in no list and stay in this state.
            if (!Nach(a, a.lEinschaltVerzoegerung.load())) break;
            const uint8_t art = a.cKopplungsArt.load();
            if (art == 0)
                Gehe(a, AS_ACHSE_SOLL_ON_GESCHALTET_WERDEN);
            else if ((art >= 1 && art <= 4) || art == 6 || art == 7)
                Gehe(a, a.bGantryMaster.load() != 0 ? AS_GANTRY_SOLL_ON_GESCHALTET_WERDEN
                                                    : AS_SGANTRY_SLAVE_SOLL_ON_GESCHA_WERDEN);
            else if (art == 8 || art == 9 || art == 10 || (art >= 12 && art <= 15) || (art >= 17 && art <= 20) ||
                     (art >= 22 && art <= 37))
                Gehe(a, AS_ACHSE_SOLL_ON_GESCHALTET_WERDEN);
            break;
        }

        case AS_ACHSE_SOLL_ON_GESCHALTET_WERDEN:
            S2FlagsLoeschen(a);
            Gehe(a, AS_ACHSE_WIRD_ON_GESCHALTET);
            a.bKVLMacheFreigabe = 1;
            break;

        case AS_WURDE_ON_GESCHALTET_SW_EIN_MODE:
            EingeschaltetPruefen(a);
            break;

        // Clears a previous refusal and raises bKVLStarteAchse; the drive module's answer moves
        // the state on.
        case AS_ACHSE_SOLL_GESTARTET_WERDEN:
            a.bStartAbgelehnt = 0;
            Gehe(a, AS_ACHSE_WURDE_GESTARTET);
            a.bKVLStarteAchse = 1;
            break;

        case AS_ACHSE_LAEUFT:
            EingangsStopPruefen(a);
            break;

        case AS_ACHSE_HAT_ZIELPOSITION_ERREICHT:
            // Any input stop mode above 1 (armed or fired) ends with the move, so it does not act
            // on the next one.
            if (a.lEingangsStop1Modus.load() > 1) a.lEingangsStop1Modus = 0;
            if (a.lEingangsStop2Modus.load() > 1) a.lEingangsStop2Modus = 0;
            if (a.bInPositionsFensterPruefen.load() == 0) {
                a.bWiederanlauf = 0;
                a.bNeuStart = 0;
                Wechsle(a, AS_ACHSE_IST_IN_POSITION);
            } else {
                a.lCountdown = IN_POSITIONS_DURCHLAEUFE;
                a.bKVLNeueIstPosition = 0;
                Gehe(a, AS_PRUEFE_IN_POSITIONS_FENSTER);
            }
            break;

        // The stop is evaluated one pass after the drive reports it.
        case AS_ACHSE_WURDE_GESTOPPT:
            Gehe(a, AS_ACHSE_WURDE_GESTOPPT2);
            break;

        case AS_ACHSE_WURDE_GESTOPPT2:
            GestopptAuswerten(a);
            break;

        case AS_REFERENZFAHRT_SOLL_GESTARTET_WERDEN:
            ReferenzfahrtStarten(a);
            break;

        case AS_ACHSE_REFERENZFAHRT_BEENDET: {
            ReferenzfahrtAbschliessen(a);
            S2FlagsLoeschen(a);
            const bool gantrySlave = a.cKopplungsArt.load() == 1 && a.bGantrySlave.load() != 0;
            Gehe(a, gantrySlave ? AS_SGANTRY_REFERENZFAHRT_FERTIG : AS_ACHSE_REFERENZFAHRT_FERTIG);
            break;
        }

        case AS_ACHSE_REFERENZFAHRT_WURDE_GESTOPPT:
            // Saves the position so the next switch-on can compare against it.
            a.fGespeichertePosition = IstMitOffset(a);
            if (a.cKopplungsArt.load() == 1 && a.bGantrySlave.load() != 0) {
                a.lStatusGestoppt = 0;
                Gehe(a, AS_SGANTRY_REFERENZFAHRT_GESTOPPT);
            } else {
                a.lStatusGestoppt = AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT;
                Gehe(a, AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT);
            }
            a.bWiederanlauf = 0;
            break;

        case AS_ACHSE_SOLL_DISABLED_WERDEN:
            NachVerzoegerungAbschalten(a, AS_ACHSE_WARTE_WAEHREND_DISABLED_WIRD);
            break;

        // bSchalteAus is cleared only when the axis arrives disabled, or when the safe sequence
        // ends.
        case AS_ACHSE_WURDE_DISABLED:
            if (a.lSafeAusgang.load() == 0) {
                Gehe(a, AS_IST_DISABLED);
                a.bSchalteAus = 0;
            } else {
                Gehe(a, AS_ACHSE_WIRD_SAFE_GESCHALTET);
            }
            break;

        // Safe sequence: stamp, wait lBremsVerzoegerung, set the safe output, stamp again, wait
        // 20, then safe.
        case AS_ACHSE_WIRD_SAFE_GESCHALTET:
            Stempel(a);
            Gehe(a, AS_ACHSE_WIRD_SAFE_WARTEZEIT_BREMSE);
            break;

        case AS_ACHSE_WIRD_SAFE_WARTEZEIT_BREMSE:
            if (Nach(a, a.lBremsVerzoegerung.load())) Gehe(a, AS_ACHSE_WIRD_SAFE_SET_AUSGANG);
            break;

        case AS_ACHSE_WIRD_SAFE_SET_AUSGANG:
            SafeAusgang(a, '1');
            Stempel(a);
            Gehe(a, AS_WIRD_SAFE_WARTEZEIT_ANLAUFSPERRE);
            break;

        case AS_WIRD_SAFE_WARTEZEIT_ANLAUFSPERRE:
            if (Nach(a, 20)) {
                Gehe(a, AS_ACHSE_IST_SAFE);
                a.bSchalteAus = 0;
            }
            break;

        // The stamp set by the switch-on request starts this wait. After it the safe output is
        // reset, 10 more pass, then the normal switch-on.
        case AS_ACHSE_WIRD_UNSAFE_RESET_AUSGANG:
            if (Nach(a, a.lEinschaltVerzoegerung.load())) {
                SafeAusgang(a, '0');
                Stempel(a);
                Gehe(a, AS_WIRD_UNSAFE_WARTEZEIT_ANLAUFSPERRE);
            }
            break;

        case AS_WIRD_UNSAFE_WARTEZEIT_ANLAUFSPERRE:
            if (Nach(a, 10)) Gehe(a, AS_ACHSE_SOLL_ON_GESCHALTET_WERDEN);
            break;

        case AS_ACHSE_STOERUNG_ERKANNT:
            Gehe(a, AS_ACHSE_IST_GESTOERT);
            break;

        case AS_ACHSE_WURDE_AUF_NOT_HALT_GESCHALTET:
            Gehe(a, AS_ACHSE_IST_AUF_NOT_HALT);
            break;

        // Clears the reference and any pending set-reference-point request. Art 2 lets an
        // interrupted G26 resume as a G26.
        case AS_ACHSE_G26_WURDE_GESTARTET:
            a.bReferenziert = 0;
            ReferenzLoeschen(a);
            a.bReferenzfahrtGestartet = 1;
            a.bReferenzfahrtFertig = 0;
            Wechsle(a, AS_ACHSE_REFERENZFAHRT_WURDE_GESTARTET);
            a.bSetzeReferenzpunkt = 0;
            a.bKVLReferenzfahrtArt = 2;
            a.bKVLMacheReferenzfahrt = 2;
            break;

        case AS_UEBERNEHME_MOTORPOS_UND_MACHE_ON: {
            Uebernahme(a);
            const uint8_t art = a.cKopplungsArt.load();
            const bool master = a.bGantryMaster.load() != 0;
            // Kinds 0 and 3 to 5 wait before on; kind 1 splits master and slave; kind 2 acts only
            // for a master. Any other kind, or a kind-2 slave, stays in this state.
            if (art == 0 || art == 3 || art == 4 || art == 5)
                Gehe(a, AS_ACHSE_WARTE_VOR_IST_ON);
            else if (art == 1)
                Gehe(a, master ? AS_GANTRY_ACHSEN_WARTE_VOR_IST_ON : AS_SGANTRY_IST_ON);
            else if (art == 2 && master)
                Gehe(a, AS_GANTRY_ACHSEN_WARTE_VOR_IST_ON);
            break;
        }

        case AS_SOLL_JOG_POSITIV_GESTARTET_WERDEN:
            Gehe(a, AS_ACHSE_JOG_WURDE_GESTARTET);
            a.bKVLJogPositiv = 1;
            break;

        case AS_SOLL_JOG_NEGATIV_GESTARTET_WERDEN:
            Gehe(a, AS_ACHSE_JOG_WURDE_GESTARTET);
            a.bKVLJogNegativ = 1;
            break;

        case AS_ACHSE_JOG_LAEUFT:
            // Clears the jog requests on every pass of the running jog, so one request starts one
            // jog.
            a.bJogPositiv = 0;
            a.bJogNegativ = 0;
            break;

        case AS_ACHSE_MESSMODE_SOLL_AKTIVIERT_WERDEN:
            // Waits lAusschaltVerzoegerung, then asks the drive module to drop the enable with
            // value 2, which marks the measuring mode; the configuration path uses 1.
            if (Nach(a, a.lAusschaltVerzoegerung.load())) {
                Gehe(a, AS_MESSMODE_WARTE_WAEHREND_DISABLED_WIRD);
                a.bKVLMacheZuruecksetzenFreigabe = 2;
            }
            break;

        case AS_ACHSE_MESSMODE_WURDE_AKTIVIERT:
            Gehe(a, AS_ACHSE_MESSMODE_AKTIV);
            break;

        case AS_ACHSE_MESSMODE_SOLL_DEAKTIVIERT_WERDEN:
            Gehe(a, AS_ACHSE_MESSMODE_WIRD_DEAKTIVIERT);
            // Value 2 asks for an enable that leaves the measuring mode; the normal switch-on
            // raises 1.
            a.bKVLMacheFreigabe = 2;
            break;

        case AS_ACHSE_MESSMODE_WURDE_DEAKTIVIERT:
            Uebernahme(a);
            a.bVerschoben = 0;
            Wechsle(a, AS_ACHSE_IST_ON);
            break;

        case AS_MESSMO_AKTIV_WIRD_UNSAFE_RESET_AUSGANG:
            SafeAusgang(a, '0');
            Stempel(a);
            Gehe(a, AS_MMA_WIRD_UNSAFE_WARTEZEIT_ANLAUFSPERRE);
            break;

        case AS_MMA_WIRD_UNSAFE_WARTEZEIT_ANLAUFSPERRE:
            if (Nach(a, 10)) {
                Stempel(a);
                Gehe(a, AS_MESSMODE_AKTIV_ON_VERZOEGRUNGSZEIT);
            }
            break;

        case AS_MESSMODE_AKTIV_ON_VERZOEGRUNGSZEIT:
            if (Nach(a, a.lEinschaltVerzoegerung.load())) Gehe(a, AS_ACHSE_MESSMODE_AKTIV);
            break;

        case AS_MESSMODE_WIRD_SAFE_GESCHALTET:
            Stempel(a);
            Gehe(a, AS_MESSMODE_WIRD_SAFE_WARTEZEIT_BREMSE);
            break;

        case AS_MESSMODE_WIRD_SAFE_WARTEZEIT_BREMSE:
            // The measuring path waits a fixed 100 instead of lBremsVerzoegerung.
            if (Nach(a, 100)) Gehe(a, AS_MESSMODE_WIRD_SAFE_SET_AUSGANG);
            break;

        case AS_MESSMODE_WIRD_SAFE_SET_AUSGANG:
            SafeAusgang(a, '1');
            Stempel(a);
            Gehe(a, AS_MESSMO_WIRD_SAFE_WARTEZEIT_ANLAUFSPERRE);
            break;

        case AS_MESSMO_WIRD_SAFE_WARTEZEIT_ANLAUFSPERRE:
            if (Nach(a, 20)) Gehe(a, AS_ACHSE_MESSMODE_AKTIV_SAFE);
            break;

        case AS_MACHE_RESET_LEISTUNGSTEIL:
            // Cleared again while waiting, so a reset requested during the wait does not start a
            // second reset.
            a.bReset = 0;
            Gehe(a, AS_MACHE_RESET_LEISTUNGSTEIL_WARTE_BIS_OK);
            a.bKVLMacheResetLeistungsteil = 1;
            break;

        case AS_MACHE_RESET_LEISTUNGSTEIL_WARTE_BIS_OK:
            a.bReset = 0;
            break;

        case AS_MACHE_RESET_LEISTUNGSTEIL_IST_OK:
            // Clears the drive's error number. The disabled-arrival work then leads to disabled
            // or, with a safe output, into the safe sequence.
            a.lKVLFehlerNummer = 0;
            Gehe(a, AS_ACHSE_WURDE_DISABLED);
            break;

        case AS_ACHSE_WARTE_VOR_IST_ON:
            Gehe(a, AS_ACHSE_IST_ON);
            break;

        case AS_PRUEFE_IN_POSITIONS_FENSTER:
            InPositionsFensterPruefen(a);
            break;

        default:
            // The waiting states wait for the drive module's answer; the
            // interpolation and gantry states 80..134 do their work with the
            // coupling work.
            if (AchsStatusIpoGantry(status)) AchseArbeitIpoGantry(a);
            break;
    }
}

// ---- step 5: status outputs ----------------------------------------------------------------------------

void StatusAusgang(const AchsData& a, int32_t nummer, bool blinken, uint8_t eigenschaft) {
    // Output number 0 means none. A steady bit goes through AchsStatusBitSchreiben, which may
    // write a marker; a blinking one needs a positive number.
    if (nummer == 0) return;
    if (!blinken) {
        AchsStatusBitSchreiben(a, nummer, eigenschaft != 0 ? '1' : '0');
    } else if (nummer > 0) {
        // Bit 3 of the 10-ms counter: 80 ms on, 80 ms off; always an output.
        AusgangSetzenAscii(static_cast<uint32_t>(nummer), (Zaehler10ms() & 8u) != 0 ? '1' : '0');
    }
}

void StatusAusgaenge(const AchsData& a) {
    const int32_t status = a.lStatus.load();
    // The two bits are set from the state's stopped and off properties, each steady or blinking as
    // configured.
    StatusAusgang(a, a.lGestopptAusgang.load(), a.bStopAnzeigeBlinken.load() != 0,
                  AchsStatusEigenschaft(status, ASE_GESTOPPT));
    StatusAusgang(a, a.lAusAusgang.load(), a.bAusAnzeigeBlinken.load() != 0, AchsStatusEigenschaft(status, ASE_AUS));
}

}  // namespace

bool AchseBelegen(const AchsData& achse) {
    // A record outside atA (index below 0) is never locked and always counts as taken.
    // test_and_set returns the old flag, so the call succeeds only when the flag was clear.
    const int i = IndexInAtA(achse);
    if (i < 0) return true;
    return !AchsBelegt[i].test_and_set(std::memory_order_acquire);
}

void AchseFreigeben(const AchsData& achse) {
    const int i = IndexInAtA(achse);
    // Release order publishes this pass's writes to the next thread that takes the axis.
    if (i >= 0) AchsBelegt[i].clear(std::memory_order_release);
}

// Steps run in a fixed order: history after the intake keeps the state the intake reached before
// the work may move it again, and the second history keeps the result of the work.
void AchseZustandsmaschine(AchsData& a) {
    AchsBelegung belegung(a);
    if (!belegung) return;  // another thread runs this axis now; the next pass takes it
    KopplungsAusgang(a);
    Anforderungen(a);
    Historie(a);
    Arbeit(a);
    StatusAusgaenge(a);
    // The group's slot receives the state after the work step; a null slot pointer means no group.
    if (std::atomic<int32_t>* slot = a.pGruppenStatus.load()) *slot = a.lStatus.load();
    Historie(a);
}

void AchsStatusBitSchreiben(const AchsData& a, int32_t nummer, char zeichen) {
    // Numbers of 0 or below write nothing. bSteuerEingaengeAusMerkern sends the bit to a marker
    // instead of an output.
    if (nummer <= 0) return;
    if (a.bSteuerEingaengeAusMerkern.load() != 0)
        MerkerSetzenAscii(static_cast<uint32_t>(nummer), zeichen);
    else
        AusgangSetzenAscii(static_cast<uint32_t>(nummer), zeichen);
}
