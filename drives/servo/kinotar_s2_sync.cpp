// kinoTAR S2 module: synchronisation, interpolation and gantry coupling
// (node states 65 to 75 and 80 to 86).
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

// Object 0x202F sub 7 switches the synchronisation: SynchronSchalten writes 1 (on) or 0 (off) as 2
// bytes.
constexpr uint16_t SYNCHRONISATION = 0x202F;
constexpr uint8_t SYNCHRONISATION_SUB = 7;
// The ANTW_ codes are written into lStatus of this axis or of its gantry partner; the ABLAUF_
// codes go to SetzeAblaufFehler.
constexpr int32_t ANTW_IPO_GESTOPPT = 83;
constexpr int32_t ANTW_IPO_BEENDET = 86;
constexpr int32_t ANTW_IPO_ABGEBROCHEN = 88;
constexpr int32_t ANTW_IPO_AUS = 91;
constexpr int32_t ANTW_IPO_EIN = 96;
constexpr int32_t ANTW_KORREKTUR_FERTIG = 127;
constexpr int32_t ANTW_KORREKTUR_FERTIG_3 = 130;
constexpr int32_t ABLAUF_VERSCHOBEN = 582;
constexpr int32_t ABLAUF_NICHT_ENABLED = 583;
constexpr int32_t ABLAUF_MODUS_4 = 591;
constexpr uint16_t CODE_GANTRY_SCHLEPPFEHLER = 0xFFFB;

// Returns whether the SDO write was started; callers advance their sub-step only on true and then
// wait with WarteOk.
bool SynchronSchalten(tMCSD& k, uint32_t ein) { return Schreiben(k, SYNCHRONISATION, SYNCHRONISATION_SUB, ein, 2); }

// Back to the saved state and sub-step.
void ZurueckNach(tMCSD& k, int32_t zustand) {
    // The saved sub-step is read before Nach and set after it, so the target state resumes exactly
    // where it was left.
    const int32_t sub = k.lSDOSubStepAlt;
    Nach(k, zustand);
    SubSetzen(k, sub);
}

// States 80 and 81: the synchronisation on (with 0x2023 := 10) or off. The
// delay of 11 calls runs in sub-step 4 (on) or 2 (off).
void SynchronisationEnde(tMCSD& k, AchsData& a, bool ein) {
    if (!Verzoegerung(k)) return;
    // The gantry order is consumed once, whatever target it leads to. For example, switching on
    // with order 11 and a master goes to KT_GANTRY_EIN, but with no master it goes back to the
    // saved state.
    const int8_t auftrag = a.bKVLGantryAuftrag.load();
    a.bKVLGantryAuftrag = 0;
    int32_t ziel = k.lAktionUndKommunikationStatusGespeichert.load();
    // A gantry state needs its partner; an uncoupled axis stays where it was.
    if (ein && auftrag == 11 && a.pGantryMaster.load() != nullptr) ziel = KT_GANTRY_EIN;
    if (ein && auftrag == 12 && a.pGantrySlave.load() != nullptr) ziel = KT_MGANTRY_EIN;
    if (!ein && auftrag == 2) ziel = KT_IST_EINGESCHALTET;
    ZurueckNach(k, ziel);
}

// State 67: the supervision while the interpolation runs; a later hit
// overrides an earlier one.
void IpoLaeuft(tMCSD& k, AchsData& a) {
    if (a.bKVLInterlock.load() != 0) {
        // fetch_add returns the old value, so starting from 0 the 1001st call with the interlock
        // set reports the missing enable; this function never resets the count.
        if (a.lInterlockZaehler.fetch_add(1) + 1 > 1000) k.lAktionUndKommunikationStatus = KT_FREIGABE_FEHLT;
    } else if ((a.sKVLStatus.load() & 0x4F) == 0x40) {
        k.lAktionUndKommunikationStatus = KT_FREIGABE_FEHLT;
    }
    if (a.bKVLFehler.load() != 0)
        k.lAktionUndKommunikationStatus = KT_LEISTUNGSTEIL_FEHLER;
    else if (a.bKVLGantrySchleppfehler.load() != 0)
        k.lAktionUndKommunikationStatus = KT_GANTRY_SCHLEPPFEHLER;
    // Checked last, so the limit switches override the fault checks, and negative overrides
    // positive when both are set.
    if (a.bKVLEndschalterPositiv.load() != 0) k.lAktionUndKommunikationStatus = KT_ENDSCHALTER_POSITIV;
    if (a.bKVLEndschalterNegativ.load() != 0) k.lAktionUndKommunikationStatus = KT_ENDSCHALTER_NEGATIV;
    // Any hit that left state 67 starts the new state at sub-step 0.
    if (Zustand(k) != KT_IPO_LAEUFT) SubSetzen(k, 0);
}

// State 74: the enable handshake inside the interpolation (mode 1 in every
// RPDO1), then the switch-on behaviour of Einschaltverfahrmode.
void IpoEinschaltenEnde(tMCSD& k, AchsData& a, int32_t ablaufFehler) {
    // 0 records no sequence error, but lStatus becomes ANTW_IPO_EIN in every case.
    if (ablaufFehler != 0) SetzeAblaufFehler(ablaufFehler, AchsNr(a));
    a.lStatus = ANTW_IPO_EIN;
    Nach(k, KT_IPO_IST_EIN);
}

// The count of the sub-steps 3, 5 and 6 ran out.
void IpoEinschaltenZaehlen(tMCSD& k, AchsData& a, uint16_t sw) {
    if (!Verzoegerung(k)) return;
    a.bKVLMacheFreigabe = 0;
    // Interlock goes to the shutdown in sub-step 16. Status bit 4 clear (no voltage) goes to 18. A
    // drive with voltage that still did not follow is treated as a power-stage fault.
    if (a.bKVLInterlock.load() != 0)
        SubSetzen(k, 16);
    else if ((sw & 0x0010) == 0)
        SubSetzen(k, 18);
    else
        Nach(k, KT_LEISTUNGSTEIL_FEHLER);
}

void IpoEinschalten(tMCSD& k, AchsData& a, uint16_t sw) {
    const int32_t s = Sub(k);
    // CiA 402 sequence: 0x86 fault reset, 6 shutdown and a wait for ready (0x21), 7 switch on,
    // then BetriebFreigeben and a wait for operation enabled (0x27). Sub-step 7 then chooses the
    // move that Einschaltverfahrmode asks for.
    switch (s) {
        case 0:
            RpdoWarten(k, a, 0x86, 1, 100);
            return;
        case 1:
            FehlerResetAbwarten(k, a, sw, 2);
            return;
        case 2:
        case 4:
            RpdoWarten(k, a, s == 2 ? 6 : 7, s + 1, 100);
            return;
        case 3:
            // Status bit 3 is the drive's fault bit.
            if ((sw & 0x0008) != 0) {
                FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
                return;
            }
            if ((sw & 0x6F) == 0x21) {
                SubSetzen(k, 4);
                return;
            }
            IpoEinschaltenZaehlen(k, a, sw);
            return;
        case 5:
            if (!BetriebFreigeben(k, a, sw, 6)) IpoEinschaltenZaehlen(k, a, sw);
            return;
        case 6:
            if ((sw & 0x2F) == 0x27) {
                // Reloads the count that sub-step 7 waits out.
                k.lSchrittTimeout = 10;
                SubSetzen(k, 7);
                return;
            }
            if (a.bKVLFehler.load() != 0) {
                FreigabeAbbruch(k, a, KT_LEISTUNGSTEIL_FEHLER);
                return;
            }
            IpoEinschaltenZaehlen(k, a, sw);
            return;
        case 7: {
            if (!Verzoegerung(k)) return;
            k.lSchrittTimeout = 10;
            // The distance between the current position and the stored one decides mode 3.
            const float d = std::fabs(AchseHoleIstPosition(AchsNr(a)) - a.fGespeichertePosition.load());
            switch (a.Einschaltverfahrmode.load()) {
                case 0:
                case 1: SubSetzen(k, 14); return;
                case 2: SubSetzen(k, 8); return;
                // Mode 3 moves back only while the drive lies within fVerschiebungsFenster;
                // otherwise it finishes with ABLAUF_VERSCHOBEN and no move. Any other mode value
                // keeps sub-step 7, so the delay repeats.
                case 3: SubSetzen(k, d > a.fVerschiebungsFenster.load() ? 20 : 8); return;
                case 4: SubSetzen(k, 21); return;
                default: return;
            }
        }
        case 8:
        case 10:
            // With 10 loaded in sub-step 7, eleven calls count down to -1, and the next call sends
            // 0x3F (new set-point).
            if (k.lSchrittTimeout < 0) {
                if (Rpdo(a, 0x3F)) SubSetzen(k, 11);
            } else {
                --k.lSchrittTimeout;
            }
            return;
        case 11:
            // Bit 12 is the set-point acknowledge, after which bit 4 is dropped again with 0x2F.
            if ((sw & 0x1027) == 0x1027) SubSetzen(k, 12);
            return;
        case 12:
            if (Rpdo(a, 0x2F)) SubSetzen(k, 13);
            return;
        case 13:
            // Bit 10 is target reached; the synchronisation is switched on only after the move.
            if ((sw & 0x427) == 0x427) SubSetzen(k, 14);
            return;
        case 14:
            if (SynchronSchalten(k, 1)) SubSetzen(k, 15);
            return;
        case 15:
            if (WarteOk(k)) IpoEinschaltenEnde(k, a, 0);
            return;
        case 16:
        case 18:
            if (Rpdo(a, 6)) SubSetzen(k, s + 1);
            return;
        case 17:
        case 19:
            // The ABLAUF_NICHT_ENABLED end is reached from both the interlock path (16, 17) and
            // the no-voltage path (18, 19).
            if (AbgeschaltetOderBereit(sw)) IpoEinschaltenEnde(k, a, ABLAUF_NICHT_ENABLED);
            return;
        case 20:
            IpoEinschaltenEnde(k, a, ABLAUF_VERSCHOBEN);
            return;
        case 21:
            IpoEinschaltenEnde(k, a, ABLAUF_MODUS_4);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

}  // namespace

// ---- synchronisation, interpolation and gantry (states 65 to 75, 80 to 86) ----

// State 65: synchronous position and position demand value.
void SynchronlageLesen(tMCSD& k, AchsData& a) {
    // Reads 0x202D into lSynchronlage and then 0x6062 into lPositionDemandValue. The fall-through
    // starts the second read in the same call as the first answer.
    switch (Sub(k)) {
        case 0:
            if (Lesen(k, 0x202D, 0)) SubSetzen(k, 1);
            return;
        case 1:
            if (!WarteOk(k)) return;
            a.lSynchronlage = static_cast<int32_t>(Antwort(k));
            SubSetzen(k, 2);
            [[fallthrough]];
        case 2:
            if (Lesen(k, 0x6062, 0)) SubSetzen(k, 3);
            return;
        case 3:
            if (!WarteOk(k)) return;
            a.lPositionDemandValue = static_cast<int32_t>(Antwort(k));
            a.bKVLSynchronlageGueltig = 1;
            a.bKVLAktualisiereSynchronlage = 0;
            Zurueck(k);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

// On: writes 1, then 0x2023 := 10 as 4 bytes, then waits out the delay in sub-step 4. Off: writes
// 0, then waits out the delay in sub-step 2.
void Synchronisation(tMCSD& k, AchsData& a) {
    const bool ein = Zustand(k) == KT_SYNCHRONISATION_EIN;
    switch (Sub(k)) {
        case 0:
            if (SynchronSchalten(k, ein ? 1 : 0)) SubSetzen(k, 1);
            return;
        case 1:
            if (!WarteOk(k)) return;
            // Only the off path loads the count here, because its delay starts in the next
            // sub-step.
            if (!ein) k.lSchrittTimeout = 10;
            SubSetzen(k, 2);
            return;
        case 2:
            if (!ein) {
                SynchronisationEnde(k, a, false);
            } else if (Schreiben(k, 0x2023, 0, 10, 4)) {
                SubSetzen(k, 3);
            }
            return;
        case 3:
            if (!WarteOk(k)) return;
            k.lSchrittTimeout = 10;
            SubSetzen(k, 4);
            return;
        case 4:
            if (ein) {
                SynchronisationEnde(k, a, true);
                return;
            }
            SubSetzen(k, 0);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

void Ipo(tMCSD& k, AchsData& a) {
    // The status word is read once, so all checks in this call see the same value.
    const uint16_t sw = a.sKVLStatus.load();
    switch (Zustand(k)) {
        case KT_IPO_START:
            if (Sub(k) == 0) {
                if (SynchronSchalten(k, 1)) SubSetzen(k, 1);
            } else if (WarteOk(k)) {
                a.bKVLIpoStart = 0;
                a.lStatus = ANTW_IPO_LAEUFT;
                Nach(k, KT_IPO_LAEUFT);
            }
            return;
        case KT_IPO_LAEUFT:
            IpoLaeuft(k, a);
            return;
        case KT_IPO_STOPP:
            // The drive stays in its mode: nothing is sent.
            k.lAktionUndKommunikationStatus = KT_IPO_GESTOPPT;
            a.bKVLIpoStop = 0;
            a.lStatus = ANTW_IPO_GESTOPPT;
            return;
        case KT_IPO_BEENDEN:
        case KT_IPO_ABBRECHEN:
            if (Sub(k) == 0) {
                if (SynchronSchalten(k, 0)) SubSetzen(k, 1);
                return;
            }
            if (!WarteOk(k)) return;
            // Both flags are tested; when both are set, the cancel status is written last and
            // wins.
            if (a.bKVLIpoBeenden.load() != 0) {
                a.lStatus = ANTW_IPO_BEENDET;
                a.bKVLIpoBeenden = 0;
            }
            if (a.bKVLIpoAbbrechen.load() != 0) {
                a.lStatus = ANTW_IPO_ABGEBROCHEN;
                a.bKVLIpoAbbrechen = 0;
            }
            Nach(k, KT_IST_EINGESCHALTET);
            return;
        case KT_IPO_AUS:
            switch (Sub(k)) {
                case 0:
                    if (SynchronSchalten(k, 0)) SubSetzen(k, 1);
                    return;
                case 1:
                    if (!WarteOk(k)) return;
                    // The RPDO1 sent from sub-step 3 carries the current position as its target.
                    a.lKVLZielPosition = a.lIstPosition.load();
                    SubSetzen(k, 3);
                    [[fallthrough]];
                case 3:
                    // Sends shutdown (6) and goes on in sub-step 2; the timer checked there ends
                    // the wait.
                    RpdoWarten(k, a, 6, 2, 1000);
                    return;
                case 2:
                    // 0x21 under mask 0x27 is CiA 402 "ready to switch on".
                    if ((sw & 0x27) == 0x21) {
                        Nach(k, KT_IPO_IST_AUS);
                        a.lStatus = ANTW_IPO_AUS;
                    } else if (TimerAbgelaufen(k)) {
                        // A drive that never gets ready to switch on.
                        KommunikationTimeout(k);
                    }
                    return;
                default:
                    SubSetzen(k, 0);
                    return;
            }
        case KT_IPO_EIN:
            IpoEinschalten(k, a, sw);
            return;
        case KT_IPO_IST_EIN:
            // Reaching the enabled state is turned straight into KT_IPO_GESTOPPT.
            k.lAktionUndKommunikationStatus = KT_IPO_GESTOPPT;
            return;
        default:
            return;
    }
}

// ---- gantry (states 82 to 86) ----

// States 82 and 86: a following error of this axis quick-stops the partner
// and marks it. Without a partner (an uncoupled axis) only this axis stops.
void GantryEin(tMCSD& k, AchsData& a) {
    if (a.bKVLSchleppfehler.load() == 0) return;
    // In KT_GANTRY_EIN the partner is the master; in the other gantry state it is the slave.
    AchsData* partner = Zustand(k) == KT_GANTRY_EIN ? a.pGantryMaster.load() : a.pGantrySlave.load();
    if (partner != nullptr) {
        // 0x0B is the CiA 402 quick stop. A failed send returns and is tried again on the next
        // call; the partner is marked only after a successful send.
        if (kinoTARS2_SendeRPDO1(*partner, 0x0B, 0) != 0) return;
        partner->bKVLGantrySchleppfehler = 1;
    }
    Nach(k, KT_GANTRY_FEHLER);
}

// State 83: this axis is shut down and reports the following error.
void GantryFehler(tMCSD& k, AchsData& a) {
    // Sends shutdown on each call until it succeeds, then waits for the drive's error with the
    // gantry code.
    if (Rpdo(a, 6)) AntriebsfehlerWarten(k, a, CODE_GANTRY_SCHLEPPFEHLER);
}

// State 85: the gantry axis corrects its position (relative to the
// synchronous position) before it runs. Its own following error and the
// partner's mark both stop it.
void GantryKorrektur(tMCSD& k, AchsData& a) {
    AchsData* partner = a.pGantryMaster.load();
    int32_t fehler = 0;
    // Checked on every call before the sub-steps, with this priority: interlock, then power-stage
    // fault, then either following error. On a hit the partner is told ANTW_STOERUNG.
    if (a.bKVLInterlock.load() != 0)
        fehler = KT_FREIGABE_FEHLT;
    else if (a.bKVLFehler.load() != 0)
        fehler = KT_LEISTUNGSTEIL_FEHLER;
    else if (a.bKVLSchleppfehler.load() != 0 || a.bKVLGantrySchleppfehler.load() != 0)
        fehler = KT_GANTRY_SCHLEPPFEHLER;
    if (fehler != 0) {
        if (partner != nullptr) partner->lStatus = ANTW_STOERUNG;
        Nach(k, fehler);
        return;
    }
    const uint16_t sw = a.sKVLStatus.load();
    switch (Sub(k)) {
        case 0:
            // lSDOSubStepAlt = 1 is set before Sichern and Nach, so after the synchronous-position
            // read (state 65) returns, the correction resumes at sub-step 1.
            k.lSDOSubStepAlt = 1;
            Sichern(k);
            Nach(k, KT_SYNCHRONLAGE);
            return;
        case 1:
            // From here on, kinoTARS2_RPDO1Daten sends the target minus lSynchronlage.
            a.bKVLZielRelativZurSynchronlage = 1;
            SubSetzen(k, 2);
            [[fallthrough]];
        case 2:
            RpdoWarten(k, a, 0x0F, 3, 1000);
            return;
        case 3:
            if (TimerAbgelaufen(k)) {
                KommunikationTimeout(k);
            } else if ((sw & 0x2F) == 0x27 && a.bKVLModesOfOperation.load() == MODUS_PP) {
                a.lKVLAktuellFrequenz = a.lKVLReferenzGeschwindigkeit2.load();
                k.lAnzahlWiederholenDaSdoPdoTimeout = 5;
                SubSetzen(k, 4);
            }
            return;
        case 4:
            RpdoWarten(k, a, 0x3F, 5, 1000);
            return;
        case 5:
            if (TimerAbgelaufen(k)) {
                KommunikationTimeout(k);
            } else if ((sw & 0x1027) == 0x1027) {
                // Once the set-point is acknowledged, bit 4 is dropped and the move gets a 20000
                // timer in sub-step 6.
                RpdoWarten(k, a, 0x2F, 6, 20000);
            }
            return;
        case 6: {
            if (TimerAbgelaufen(k)) {
                KommunikationTimeout(k);
                return;
            }
            const int32_t ziel = a.lKVLZielPosition.load();
            const int32_t ist = a.lKVLIstPosition.load();
            const auto fenster = static_cast<int64_t>(a.lPositionsFenster.load());
            // The window is open at both ends and computed in 64 bits. For example, a target of
            // 1000 and a window of 20 accept 981..1019.
            const bool imFenster = ist > static_cast<int64_t>(ziel) - fenster && ist < static_cast<int64_t>(ziel) + fenster;
            if (((sw & 0x427) == 0x427 || imFenster) && Rpdo(a, 0x0F)) {
                Nach(k, KT_GANTRY_EIN);
                if (partner != nullptr)
                    partner->lStatus = a.bKVLStarteAchse.load() == 3 ? ANTW_KORREKTUR_FERTIG_3 : ANTW_KORREKTUR_FERTIG;
                a.bKVLStarteAchse = 0;
            }
            return;
        }
        default:
            // Unknown sub-steps restart at 2, so the synchronous position is not read again.
            SubSetzen(k, 2);
            return;
    }
}

}  // namespace kinotars2
