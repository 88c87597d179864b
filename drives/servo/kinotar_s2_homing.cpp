// kinoTAR S2 module: homing (node states 17 to 21) and its SDO lists.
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

// Answer 32 is set once the target is reached, before the final controlword; ReferenzAbsolut sets
// it again.
constexpr int32_t ANTW_REFERENZPUNKT_ERREICHT = 32;
constexpr uint32_t COMMOBJ_REFERENZ_548 = 548;
constexpr uint32_t COMMOBJ_REFERENZ_1366 = 1366;
constexpr uint32_t COMMOBJ_REFERENZ_1475 = 1475;
constexpr uint32_t COMMOBJ_REFERENZ_1476 = 1476;
constexpr uint32_t COMMOBJ_REFERENZ_1477 = 1477;
// lSoftwareVersion below this value stops after CommObj 548 and goes straight to the homing list,
// skipping objects 1366 to 1477.
constexpr uint32_t FIRMWARE_REFERENZ_EINSTELLUNGEN = 0x3050108;

// True only when the coupling flag is exactly 1 and the axis is a slave; homing then ends in
// KT_GANTRY_EIN instead of KT_IST_EINGESCHALTET.
bool GantrySlaveGekoppelt(const AchsData& a) { return a.bGantryGekoppelt.load() == 1 && a.bGantrySlave.load() != 0; }

}  // namespace

// ---- homing (states 17 to 21) ----

void ReferenzCommObj(tMCSD& k, AchsData& a) {
    // Sub-steps 0, 4, 7, 11 and 14 select a CommObj. Every other listed sub-step first waits
    // through WarteOk for the previous SDO and may use its answer. Unknown sub-steps restart at 0.
    const int32_t s = Sub(k);
    switch (s) {
        case 0: if (Auswahl(k, COMMOBJ_REFERENZ_548)) SubSetzen(k, 1); return;
        case 4: if (Auswahl(k, COMMOBJ_REFERENZ_1366)) SubSetzen(k, 5); return;
        case 7: if (Auswahl(k, COMMOBJ_REFERENZ_1475)) SubSetzen(k, 8); return;
        case 11: if (Auswahl(k, COMMOBJ_REFERENZ_1476)) SubSetzen(k, 12); return;
        case 14: if (Auswahl(k, COMMOBJ_REFERENZ_1477)) SubSetzen(k, 15); return;
        case 1: case 2: case 3: case 5: case 6: case 8: case 9: case 10: case 12: case 13: case 15: case 16: break;
        default: SubSetzen(k, 0); return;
    }
    if (!WarteOk(k)) return;
    const uint32_t w = Antwort(k);
    switch (s) {
        // 548 and 1475 are read-modify-write: subs 1 and 8 read, then subs 2 and 9 write the
        // changed value back.
        case 1: case 8: if (Lesen(k, COMMOBJ_LESEN, 0)) SubSetzen(k, s + 1); return;
        case 2: {
            // The flag clears bit 7, otherwise bit 7 is set: with the flag, 0x1A5 becomes 0x125.
            const uint32_t neu = a.bCommObj548Bit7Loeschen.load() != 0 ? (w & ~0x80u) : (w | 0x80u);
            if (CommObjSchreiben(k, neu)) SubSetzen(k, 3);
            return;
        }
        case 3:
            if (k.lSoftwareVersion < FIRMWARE_REFERENZ_EINSTELLUNGEN) {
                Nach(k, KT_REFERENZ_LISTE);
            } else {
                SubSetzen(k, 4);
            }
            return;
        // 1366 is written with the fixed value 0x100 without reading it first.
        case 5: if (CommObjSchreiben(k, 0x100)) SubSetzen(k, 6); return;
        case 9: {
            // The flag sets bit 8, otherwise bit 8 is cleared: with the flag, 0x34 becomes 0x134.
            const uint32_t neu = a.cCommObj1475Bit8Setzen.load() != 0 ? (w | 0x100u) : (w & ~0x100u);
            if (CommObjSchreiben(k, neu)) SubSetzen(k, 10);
            return;
        }
        case 12: if (CommObjSchreiben(k, static_cast<uint32_t>(a.lCommObj1476Wert.load()))) SubSetzen(k, 13); return;
        case 15: if (CommObjSchreiben(k, static_cast<uint32_t>(a.lCommObj1477Wert.load()))) SubSetzen(k, 16); return;
        case 16: Nach(k, KT_REFERENZ_LISTE); return;
        // Subs 6, 10 and 13 only wait for the write answer and then go on to the next select.
        default: SubSetzen(k, s + 1); return;  // 6, 10, 13
    }
}

void ReferenzListe(tMCSD& k) {
    // The list is sent again on each call until EigeneListeSenden returns true.
    if (EigeneListeSenden(k, false)) Nach(k, KT_REFERENZFAHRT);
}

// Ueberwachen runs on every call. The run is: homing mode with 0x0F, start with 0x3F, wait for
// statusword bit 12, then 0x0F. After that it returns to profile position, writes speed 2 to
// 0x6081, moves to lReferenzpunkt with 0x3F then 0x2F, and waits for 0x427.
void Referenzfahrt(tMCSD& k, AchsData& a) {
    Ueberwachen(k, a, 0);
    const uint16_t sw = a.sKVLStatus.load();
    switch (Sub(k)) {
        case 0:
            // Both flags are cleared first, so an aborted run leaves the axis unreferenced.
            a.bKVLAntriebReferenziert = 0;
            a.bAbsolutDatenGespeichert = 0;
            a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
            // If the drive is already in homing mode, the mode switch is skipped.
            if (a.bKVLModesOfOperation.load() == MODUS_HOMING) {
                SubSetzen(k, 1);
            } else {
                RpdoWarten(k, a, 0x0F, 1, 1000, MODUS_HOMING);
            }
            return;
        case 1:
            if (TimerAbgelaufen(k)) {
                KommunikationTimeout(k);
            } else if (a.bKVLModesOfOperation.load() == MODUS_HOMING) {
                SubSetzen(k, 2);
            }
            return;
        case 2: if (Rpdo(a, 0x3F, MODUS_HOMING)) SubSetzen(k, 3); return;
        case 3: if ((sw & 0x1000) != 0) SubSetzen(k, 4); return;
        case 4: if (Rpdo(a, 0x0F, MODUS_HOMING)) SubSetzen(k, 5); return;
        case 5:
            // Gives subs 6 and 7 up to 100 retries of the controlword before
            // WiederholenOderTimeout gives up.
            k.lAnzahlWiederholenDaSdoPdoTimeout = 100;
            SubSetzen(k, 6);
            return;
        case 6:
            RpdoWarten(k, a, 0x0F, 7, 5);
            return;
        case 7:
            if (TimerAbgelaufen(k)) {
                WiederholenOderTimeout(k, 6);
            } else if ((sw & 0x2F) == 0x27 && a.bKVLModesOfOperation.load() == MODUS_PP &&
                       Schreiben(k, 0x6081, 0, static_cast<uint32_t>(kinoTARS2_ReferenzGeschwindigkeit(a, 2)), 4)) {
                SubSetzen(k, 8);
            }
            return;
        case 8: {
            const int r = CanSdoWarten(k);
            if (r == SDO_ERFOLG) {
                // lReferenzpunkt was computed by kinoTARS2_LadeReferenzfahrtParameter. An abort
                // goes to KT_INIT_SDO_FEHLER_ERKANNT, which Melden reports.
                a.lKVLZielPosition = a.lReferenzpunkt.load();
                SubSetzen(k, 9);
            } else if (r == SDO_ABBRUCH) {
                Nach(k, KT_INIT_SDO_FEHLER_ERKANNT);
            } else if (r == SDO_ZEITUEBERSCHREITUNG) {
                KommunikationTimeout(k);
            }
            return;
        }
        case 9: if (Rpdo(a, 0x3F)) SubSetzen(k, 10); return;
        // Sub 10 waits for operation enabled together with bit 12 and then sends 0x2F. Sub 11
        // waits for bit 12 to drop, and sub 12 waits for bit 10 under mask 0x427.
        case 10: if ((sw & 0x1027) == 0x1027 && Rpdo(a, 0x2F)) SubSetzen(k, 11); return;
        case 11: if ((sw & 0x1000) == 0) SubSetzen(k, 12); return;
        case 12:
            if ((sw & 0x427) == 0x427) {
                a.lStatus = ANTW_REFERENZPUNKT_ERREICHT;
                SubSetzen(k, 13);
            }
            return;
        case 13:
            if (!Rpdo(a, 0x0F)) return;
            a.bKVLAntriebReferenziert = 1;
            // A gantry slave keeps its speed unchanged here.
            if (a.bGantrySlave.load() == 0) {
                a.lKVLAktuellFrequenz = a.lGeschwindigkeit.load();
                a.bKVLNeueGeschwindigkeit = 1;
            }
            // With an absolute encoder, the run continues in ReferenzAbsolut at sub 1 with a
            // timeout of 1000. The state field is written directly.
            if (a.bAbsolutGeber.load() != 0) {
                a.lStatus = ANTW_REFERENZPUNKT_ERREICHT;
                k.lSchrittTimeout = 1000;
                k.lAktionUndKommunikationStatus = KT_REFERENZ_ABSOLUT;
                SubSetzen(k, 1);
                return;
            }
            a.lStatus = ANTW_REFERENZFAHRT_BEENDET;
            Nach(k, GantrySlaveGekoppelt(a) ? KT_GANTRY_EIN : KT_IST_EINGESCHALTET);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

// The drive still stores the encoder data (CommObj 490 not yet 0): while
// polls are left (lSDOListenAnzahl) it is polled again from sub-step `sub`
// after 100 calls. False when none is left.
bool GeberSpeichernNochmal(tMCSD& k, int32_t sub) {
    if (k.lSDOListenAnzahl <= 0) return false;
    --k.lSDOListenAnzahl;
    // 100 is the pause that sub-step 17 waits out before polling again.
    k.lSchrittTimeout = 100;
    SubSetzen(k, sub);
    return true;
}

// The sequence is: controlword 7 and wait for switched on, then 6 and wait for ready to switch on.
// Next, bit 4 of the encoder-save CommObj is set by read-modify-write and the object is polled
// until it reads 0. Finally it waits for bKVLReglerfreigabeMoeglich, enables with 0x0F and
// finishes.
void ReferenzAbsolut(tMCSD& k, AchsData& a) {
    Ueberwachen(k, a, 0);
    const uint16_t sw = a.sKVLStatus.load();
    const int32_t s = Sub(k);
    switch (s) {
        case 1:
            k.lAnzahlWiederholenDaSdoPdoTimeout = 100;
            SubSetzen(k, 2);
            return;
        case 2:
            RpdoWarten(k, a, 7, 3, 5);
            return;
        case 3:
            if (k.lSchrittTimeout <= 0) {
                WiederholenOderTimeout(k, 2);
            } else if ((sw & 0x6F) == 0x23) {
                SubSetzen(k, 4);
            } else {
                --k.lSchrittTimeout;
            }
            return;
        case 4:
            RpdoWarten(k, a, 6, 5, 1000);
            return;
        case 5:
            if (k.lSchrittTimeout <= 0) {
                KommunikationTimeout(k);
            } else if ((sw & 0x27) == 0x21) {
                SubSetzen(k, 6);
            } else {
                --k.lSchrittTimeout;
            }
            return;
        case 6:
        case 10:
            if (Auswahl(k, COMMOBJ_GEBER_SPEICHERN)) SubSetzen(k, s + 1);
            return;
        case 7:
            if (WarteOk(k) && Lesen(k, COMMOBJ_LESEN, 0)) SubSetzen(k, 8);
            return;
        case 8:
            // Bit 4 is ORed into the value just read: 0x03 becomes 0x13.
            if (WarteOk(k) && CommObjSchreiben(k, Antwort(k) | 0x10u)) SubSetzen(k, 9);
            return;
        case 9:
            if (WarteOk(k)) {
                k.lSchrittTimeout = 100;
                // Allows up to 150 polls after the first before sub 12 gives up with
                // KT_GEBER_SPEICHERN_TIMEOUT.
                k.lSDOListenAnzahl = 150;
                SubSetzen(k, 17);
            }
            return;
        case 17:
            if (TimerAbgelaufen(k)) SubSetzen(k, 10);
            return;
        case 11:
        case 12: {
            const int r = CanSdoWarten(k);
            if (r == SDO_WARTEN) return;
            if (r != SDO_ERFOLG) {
                KommunikationTimeout(k);
                return;
            }
            if (s == 11) {
                if (Lesen(k, COMMOBJ_LESEN, 0)) SubSetzen(k, 12);
                return;
            }
            // 0 ends the storing; sub 13 then allows up to 10000 calls for
            // bKVLReglerfreigabeMoeglich.
            if (Antwort(k) == 0) {
                k.lSchrittTimeout = 10000;
                SubSetzen(k, 13);
            } else if (!GeberSpeichernNochmal(k, 17)) {
                Nach(k, KT_GEBER_SPEICHERN_TIMEOUT);
            }
            return;
        }
        case 13:
            if (k.lSchrittTimeout <= 0) {
                KommunikationTimeout(k);
            } else if (a.bKVLReglerfreigabeMoeglich.load() != 0) {
                a.bAbsolutDatenGespeichert = 1;
                SubSetzen(k, 14);
            } else {
                --k.lSchrittTimeout;
            }
            return;
        case 14:
            RpdoWarten(k, a, 0x0F, 15, 1000);
            return;
        case 15:
            if (TimerAbgelaufen(k)) {
                KommunikationTimeout(k);
            } else if ((sw & 0x2F) == 0x27 && a.bKVLModesOfOperation.load() == MODUS_PP) {
                a.bKVLAntriebReferenziert = 1;
                a.lKVLAktuellFrequenz = a.lGeschwindigkeit.load();
                a.lStatus = ANTW_REFERENZFAHRT_BEENDET;
                k.lSchrittTimeout = 10;
                SubSetzen(k, 16);
            }
            return;
        case 16:
            // Post-decrement from 10: calls 1 to 11 only count down, and the 12th call leaves.
            if (k.lSchrittTimeout-- < 0) Nach(k, GantrySlaveGekoppelt(a) ? KT_GANTRY_EIN : KT_IST_EINGESCHALTET);
            return;
        default:
            SubSetzen(k, 1);
            return;
    }
}

// Controlword 0x13F in homing mode is sent, and sub 1 waits for both the countdown and 0x627. Then
// 0x0F is repeated with up to 500 retries until profile position mode is active. The stop ends
// once statusword bit 8 clears.
void ReferenzStopp(tMCSD& k, AchsData& a) {
    Ueberwachen(k, a, 0);
    const uint16_t sw = a.sKVLStatus.load();
    switch (Sub(k)) {
        case 0:
            RpdoWarten(k, a, 0x13F, 1, 5, MODUS_HOMING);
            return;
        case 1:
            // Pre-decrement: the counter keeps falling while the statusword has not matched, so
            // this step has no timeout of its own.
            if (--k.lSchrittTimeout < 0 && (sw & 0x627) == 0x627) {
                k.lAnzahlWiederholenDaSdoPdoTimeout = 500;
                SubSetzen(k, 2);
            }
            return;
        case 2:
            RpdoWarten(k, a, 0x0F, 3, 50);
            return;
        case 3:
            if (a.bKVLModesOfOperation.load() == MODUS_PP) {
                SubSetzen(k, 4);
            } else if (k.lSchrittTimeout-- < 0) {
                WiederholenOderTimeout(k, 2);
            }
            return;
        case 4:
            if ((sw & 0x100) == 0) {
                Nach(k, KT_IST_EINGESCHALTET);
                a.lKVLAktuellFrequenz = a.lGeschwindigkeit.load();
                a.lStatus = ANTW_REFERENZFAHRT_GESTOPPT;
            }
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

}  // namespace kinotars2

// ---- homing lists --------------------------------------------------------------------------

using kinotars2::Eintrag;
using kinotars2::FloatWert;
using kinotars2::ListeStarten;

// nummer 1 selects speed 1, and any other value selects speed 2. With bSkalierungAusWahl set, the
// float value goes through FloatWert; otherwise the integer parameter is used.
int32_t kinoTARS2_ReferenzGeschwindigkeit(const AchsData& a, int nummer) {
    if (a.bSkalierungAusWahl.load() != 0)
        return FloatWert(nummer == 1 ? a.fReferenzfahrtGeschwindigkeit1.load() : a.fReferenzfahrtGeschwindigkeit2.load());
    return nummer == 1 ? a.lKVLReferenzGeschwindigkeit1.load() : a.lKVLReferenzGeschwindigkeit2.load();
}

// Fills an SDO list from index 0 and starts it, always returning 0. Each entry's last argument is
// its byte length, so 0x6098 is written with 1 byte and 0x2045 with 2.
int kinoTARS2_LadeReferenzfahrtParameter(tMCSD& k, AchsData& a) {
    // The home position in increments: the product in float, then converted
    // (0.29 x 100.0 gives 29).
    const float produkt = a.fReferenzpunkt.load() * a.fSkalierung.load();
    const int32_t ref = SaettigeZuInt32(produkt);
    // Referenzfahrt sub 8 later uses this stored value as its target position.
    a.lReferenzpunkt = ref;
    int i = 0;
    Eintrag(k, i, 0x6098, 0, static_cast<uint32_t>(a.lReferenzfahrtMethode.load()), 1);
    // Unsigned subtraction wraps like signed: offset 100 with ref 29 gives 71, and offset 0 with
    // ref 29 gives 0xFFFFFFE3.
    Eintrag(k, i, 0x607C, 0, static_cast<uint32_t>(a.lReferenzOffset.load()) - static_cast<uint32_t>(ref), 4);
    Eintrag(k, i, 0x6099, 1, static_cast<uint32_t>(kinoTARS2_ReferenzGeschwindigkeit(a, 1)), 4);
    Eintrag(k, i, 0x6099, 2, static_cast<uint32_t>(kinoTARS2_ReferenzGeschwindigkeit(a, 2)), 4);
    Eintrag(k, i, 0x609A, 0, static_cast<uint32_t>(a.lKVLBeschleunigung.load()), 4);
    Eintrag(k, i, 0x2045, 0, 0, 2);
    ListeStarten(k, i);
    return 0;
}

// Homing method is fixed at 35 and the home offset is the negated position: ref 500 gives
// 0xFFFFFE0C. Always returns 0.
int kinoTARS2_LadeReferenzpunktSetzen(tMCSD& k, AchsData& a) {
    const float produkt = a.fReferenzSetzPosition.load() * a.fSkalierung.load();  // as for the homing run
    const int32_t ref = SaettigeZuInt32(produkt);
    a.lReferenzpunkt = ref;
    int i = 0;
    Eintrag(k, i, 0x6098, 0, 35, 1);
    Eintrag(k, i, 0x607C, 0, 0u - static_cast<uint32_t>(ref), 4);
    ListeStarten(k, i);
    return 0;
}
