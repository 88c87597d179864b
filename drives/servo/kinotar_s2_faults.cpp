// kinoTAR S2 module: fault reports and recovery (node states 30 to 50, 58,
// 78, 79, 94, 95 and 97).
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

// Error number under which AntriebsfehlerMelden either raises each drive fault code or writes it
// to history.
constexpr int32_t FEHLER_KINOTAR = 345;
constexpr int32_t FEHLER_NODEGUARD = 374;
constexpr int32_t FEHLER_GEBER_SPEICHERN = 379;

// Always stores code in cErrorcode. It raises a system error carrying the code unless drive faults
// are kept in the axis (bAntriebsfehlerInAchse nonzero) and immerSystemfehler is false. In that
// case the code goes to lKVLFehlerNummer and only a history entry is written.
void AntriebsfehlerMelden(tMCSD& k, AchsData& a, uint16_t code, bool immerSystemfehler = false) {
    a.cErrorcode = code;
    if (immerSystemfehler || bAntriebsfehlerInAchse.load() == 0) {
        FehlerAntriebNummerAn(KnotenFehlerOrt(k), FEHLER_KINOTAR, KnotenNr(k), code);
    } else {
        a.lKVLFehlerNummer = code;
        FehlerHistorieEintragenWerte(FEHLER_KINOTAR, KnotenNr(k), code, 0);
    }
}

// The end of an SDO or communication fault report (whose raise named this
// node): the check and initialise requests are dropped, the axis answers 47.
void KommunikationsfehlerNach(tMCSD& k, AchsData& a, int32_t zustand) {
    PruefBytesLoeschen(a);
    a.lStatus = ANTW_STOERUNG;
    Nach(k, zustand);
}

}  // namespace

// ---- faults and recovery ----

// A drive fault reported with `code`: the node waits in state 37 and
// returns to state 13.
void AntriebsfehlerWarten(tMCSD& k, AchsData& a, uint16_t code) {
    // The saved state is set to 13 before the switch to the wait state 37, which is the state the
    // node returns to after the wait.
    AntriebsfehlerMelden(k, a, code);
    k.lAktionUndKommunikationStatusGespeichert = KT_IST_INITIALISIERT;
    Nach(k, KT_LEISTUNGSTEIL_WARTE);
    a.lStatus = ANTW_STOERUNG;
}

// Both flags are cleared together, so neither a check nor an initialise request stays pending
// after a communication fault.
void PruefBytesLoeschen(AchsData& a) {
    a.bKVLPruefeObSlaveDa = 0;
    a.bKVLStarteInitialisierung = 0;
}

// Dispatches on the node state and reports each fault in a single call: it raises the matching
// error, mostly sets answer 47 and moves to the follow-up state. No state raises its error twice,
// because each case leaves the state it handled.
void Melden(tMCSD& k, AchsData& a) {
    const int32_t z = Zustand(k);
    switch (z) {
        case KT_SDO_TIMEOUT_ERKANNT:
            // The SDO timeout error carries the node number and the index and subindex of the
            // pending request.
            FehlerMitDreiWertenNummerAn(KnotenFehlerOrt(k), FEHLER_SDO_TIMEOUT, KnotenNr(k), k.wSDOIndex,
                                        k.cSDOSubIndex);
            a.lStatus = ANTW_STOERUNG;
            Nach(k, z + 1);
            return;
        case KT_SDO_FEHLER_ERKANNT:
        case KT_INIT_SDO_FEHLER_ERKANNT:
            // The abort's error names the node and its axis: the acknowledge
            // of the abort numbers checks and initialises the node of the
            // error's axis, and without the axis the node would stay in the
            // wait that follows.
            FehlerMitDreiWertenNummerAn({KnotenNr(k), KnotenNr(k) - 1},
                                        SdoAbortFehlernummer(SdoAbortCodeLesen(k.acSDOAntwort + 4)), KnotenNr(k),
                                        k.wSDOIndex, k.cSDOSubIndex);
            SdoTraceSichern(k);
            // z + 1 gives each of the two abort states its own follow-up state, and
            // KommunikationsfehlerNach also drops the pending check and initialise requests.
            KommunikationsfehlerNach(k, a, z + 1);
            return;
        case KT_KOMM_TIMEOUT_ERKANNT:
        case KT_GEBER_SPEICHERN_TIMEOUT:
            // Communication and encoder-save timeouts differ only in their error values: the
            // status and sub-step recorded at the timeout, or the SDO index and subindex plus a
            // saved trace. Both continue at KT_KOMM_TIMEOUT_ERKANNT + 1.
            if (z == KT_KOMM_TIMEOUT_ERKANNT) {
                FehlerMitDreiWertenNummerAn({KnotenNr(k), FEHLER_ACHSE_BLEIBT}, FEHLER_KOMMUNIKATION_TIMEOUT,
                                            KnotenNr(k), k.lStatusBeiTimeout.load(), k.lSubStepBeiTimeout.load());
            } else {
                FehlerMitDreiWertenNummerAn({KnotenNr(k), FEHLER_ACHSE_BLEIBT}, FEHLER_GEBER_SPEICHERN, KnotenNr(k),
                                            k.wSDOIndex, k.cSDOSubIndex);
                SdoTraceSichern(k);
            }
            KommunikationsfehlerNach(k, a, KT_KOMM_TIMEOUT_ERKANNT + 1);
            return;
        case KT_SYNC_TIMEOUT_ERKANNT:
            // Sync timeout does not go through KommunikationsfehlerNach, so the check and
            // initialise requests are kept.
            FehlerMitWertNummerAn(KnotenFehlerOrt(k), FEHLER_SYNC_TIMEOUT, KnotenNr(k));
            a.lStatus = ANTW_STOERUNG;
            Nach(k, KT_SYNC_TIMEOUT);
            return;
        case KT_NODEGUARD_FEHLER_ERKANNT: {
            // The node index is reported as index + 1 and also stored in lAblaufFehlerWert; index
            // 2 reports 3. Unlike the other cases, lStatus is left unchanged here.
            const int32_t achse = static_cast<int32_t>(k.lKnotenIndex);
            lAblaufFehlerWert = achse + 1;
            FehlerMitWertNummerAn({FEHLER_KNOTEN_BLEIBT, achse}, FEHLER_NODEGUARD, achse + 1);
            Nach(k, KT_KOMM_TIMEOUT_ERKANNT + 1);
            return;
        }
        case KT_FREIGABE_FEHLT:
        case KT_SPANNUNG_FEHLT:
        case KT_FREIGABELOGIK_FALSCH:
            // Missing enable reports 0xFFFE, missing voltage 0xFFFD and wrong enable logic 0xFFFC.
            // With faults kept in the axis, these codes only reach lKVLFehlerNummer and history.
            AntriebsfehlerMelden(k, a, z == KT_FREIGABE_FEHLT ? 0xFFFE : z == KT_SPANNUNG_FEHLT ? 0xFFFD : 0xFFFC);
            a.lStatus = ANTW_STOERUNG;
            Nach(k, z + 1);
            return;
        case KT_COMMISSIONING_FEHLER:
            // 0xFFFF is always raised as a system error, and this state goes straight to 13
            // instead of z + 1.
            AntriebsfehlerMelden(k, a, 0xFFFF, true);
            a.lStatus = ANTW_STOERUNG;
            Nach(k, KT_IST_INITIALISIERT);
            return;
        default:  // 47, 50, 79: pass to 13
            Nach(k, KT_IST_INITIALISIERT);
            return;
    }
}

// The two power-stage states send controlword 6 until Rpdo accepts it. State 42 then reads object
// 0x1003 sub 1 and reports its low 16 bits through AntriebsfehlerWarten.
void Leistungsteilfehler(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case KT_LEISTUNGSTEIL_FEHLER:
            // The first state writes the state field directly rather than calling Nach.
            if (Rpdo(a, 6, 0)) k.lAktionUndKommunikationStatus = KT_LEISTUNGSTEIL_FEHLER_2;
            return;
        case KT_LEISTUNGSTEIL_FEHLER_2:
            if (Rpdo(a, 6, 0)) Nach(k, KT_FEHLERCODE_HOLEN);
            return;
        default:  // 42
            break;
    }
    // Sub 0 issues the read and sub 1 waits for it; any other sub-step resets to 0, so the read
    // restarts.
    if (Sub(k) == 0) {
        if (Lesen(k, 0x1003, 1)) SubSetzen(k, 1);
        return;
    }
    if (Sub(k) != 1) {
        SubSetzen(k, 0);
        return;
    }
    const int r = CanSdoWarten(k);
    if (r == SDO_WARTEN) return;
    // The code is bytes 4 and 5 little-endian: 0x10 and 0x23 give 0x2310. A read that fails or
    // times out reports code 0.
    const uint16_t code = r == SDO_ERFOLG ? static_cast<uint16_t>(k.acSDOAntwort[4] | k.acSDOAntwort[5] << 8) : 0;
    AntriebsfehlerWarten(k, a, code);
}

// Sub 0 sends shutdown (6) and sub 1 pauses, then sends 0x86. Sub 2 waits for the timeout or for
// statusword bit 0x08 to clear. Sub 3 sends 6 again and answers 78.
void ResetLeistungsteil(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
            RpdoWarten(k, a, 6, 1, 50);
            return;
        case 1:
            // Sub 1 lets lSchrittTimeout fall below zero before sending 0x86, which gives a pause
            // after the shutdown.
            if (k.lSchrittTimeout < 0) {
                RpdoWarten(k, a, 0x86, 2, 1000);
                return;
            }
            --k.lSchrittTimeout;
            return;
        case 2:
            // Post-decrement: the step leaves on whichever comes first, the counter reaching zero
            // or the fault bit clearing.
            if (k.lSchrittTimeout-- <= 0 || (a.sKVLStatus.load() & 0x08) == 0) SubSetzen(k, 3);
            return;
        case 3:
            // The answer is 78 even when the fault is still there: the next
            // enable sees the fault bit and reports it again.
            if (Rpdo(a, 6)) {
                a.lStatus = ANTW_RESET_LEISTUNGSTEIL_OK;
                Nach(k, KT_IST_INITIALISIERT);
            }
            return;
        default:
            // An unknown sub-step restarts at the pause in 1, not at the first shutdown.
            SubSetzen(k, 1);
            return;
    }
}

}  // namespace kinotars2
