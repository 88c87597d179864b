// Skarnavel drive module (drive type 12).
#include "drives/cia402/skarnavel.h"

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

// The Skarnavel states carry the same names as those of the command-code
// drives.
const char Skarnavel_ZustandsNamen[SKARNAVEL_ANZAHL_ZUSTANDSNAMEN][80] = {RQ3_ZUSTANDS_LISTE(RQ3_ZUSTAND_TEXT)};

// Looks up the state's text in the Skarnavel name table through the shared helper, so out-of-range
// handling is whatever that helper does.
const char* Skarnavel_ZustandsName(int32_t zustand) {
    return AntriebZustandsName(Skarnavel_ZustandsNamen, zustand);
}

// The device name read from the node must match one of these entries before the node is switched
// to pre-operational.
const char* const Skarnavel_Geraetenamen[SKARNAVEL_ANZAHL_GERAETENAMEN] = {
    "SK4080C1", "SK4090C1", "SK4080C1/24", "SK4090C1/24", "SK2100C1", "SK2110C1", "SK2500C1",
    "SK2510C1", "SK4110C1", "SK4200C1", "SK4210C1", "SK2200C1", "SK2210C1",
};

// Builds one list entry from object index, sub-index, value and byte size; the remaining fields
// start at zero.
#define SK_E(index, sub, groesse, wert) {index, sub, 0, static_cast<uint32_t>(wert), groesse, 0, {}}
// Each PDO mapping is written in the required order: its count (sub 0) is cleared, the entries are
// written, then the count is set. 0x1A02 stays cleared, the controlword gets 0x8006 and the
// heartbeat time 0x1017 is set to 0.
const tSDOListenEintrag Skarnavel_MappingTabelle[SKARNAVEL_ANZAHL_MAPPING] = {
    SK_E(0x1A00, 0, 1, 0),          SK_E(0x1A00, 1, 4, 0x60410010), SK_E(0x1A00, 2, 4, 0x10020020),
    SK_E(0x1A00, 3, 4, 0x60610008), SK_E(0x1A00, 4, 4, 0x10010008), SK_E(0x1A00, 0, 1, 4),
    SK_E(0x1800, 2, 1, 0xFF),       SK_E(0x1A01, 0, 1, 0),          SK_E(0x1A01, 1, 4, 0x60630020),
    SK_E(0x1A01, 0, 1, 1),          SK_E(0x1801, 2, 1, 1),          SK_E(0x1A02, 0, 1, 0),
    SK_E(0x1600, 0, 1, 0),          SK_E(0x1600, 1, 4, 0x60400010), SK_E(0x1600, 2, 4, 0x60600008),
    SK_E(0x1600, 0, 1, 2),          SK_E(0x1601, 0, 1, 0),          SK_E(0x1601, 1, 4, 0x607A0020),
    SK_E(0x1601, 2, 4, 0x60810020), SK_E(0x1601, 0, 1, 2),          SK_E(0x6040, 0, 2, 0x8006),
    SK_E(0x1017, 0, 2, 0),
};
#undef SK_E

namespace {

using namespace antrieb;

// Mode numbers follow CiA 402: 1 is profile position and 6 is homing. Each controlword frame
// carries one of them.
constexpr uint8_t MODUS_PP = 1;
constexpr uint8_t MODUS_HOMING = 6;
// The limit handed to the shared SYNC-answer check in Skarnavel_PruefeSyncAntwort.
constexpr int8_t SYNC_GRENZE = 3;

// The modes-of-operation display byte, taken from byte 6 of TPDO1.
uint8_t Anzeige(const AchsData& a) { return a.bKVLModesOfOperation.load(); }
// True only when the controlword frame was queued (sender result 0). The mode defaults to profile
// position.
bool Cw(const AchsData& a, uint16_t cw, uint8_t modus = MODUS_PP) {
    return Skarnavel_SendeControlword(a.lKnotenIndex, cw, modus) == 0;
}
// True only when the target/speed RPDO was queued.
bool Fahrauftrag(const AchsData& a) { return Skarnavel_SendeFahrauftrag(a) == 0; }
// Set by the position receive path; Anhalten clears it to wait for the next position frame.
bool FrischePosition(const AchsData& a) { return a.bKVLNeueIstPosition.load() != 0; }
// The answer waits of the module end in the communication time-out.
bool Warten(tMCSD& k) { return AntriebAntwortAbwarten(k, SK_KOMM_TIMEOUT_ERKANNT); }

// 4096 increments per motor revolution.
int32_t Drehzahl(int32_t inkrementeProSekunde) {
    // The product is formed in 64 bits, so large speeds cannot overflow before saturation.
    // Example: 40960 increments/s × 60 / 4096 = 600 rpm.
    return SaettigeInt64ZuInt32(static_cast<int64_t>(inkrementeProSekunde) * 60 / 4096);
}
// The acceleration in use (axis parameter 5 or a program's ramp) in rpm per second.
int32_t Beschleunigung(const AchsData& a) {
    // Example: an acceleration of 10 units/s² with a scale of 409.6 increments per unit gives 4096
    // increments/s², × 60 / 4096 = 60 rpm/s.
    return SaettigeZuInt32(a.fBeschleunigungAktuell.load() * a.fSkalierung.load() * 60.0f / 4096.0f);
}

// ---- intake ----------------------------------------------------------------------------------

constexpr tAntriebAnnahme ANNAHME = {
    SK_ERKANNT,
    SK_HOLE_DEVICE_TYPE,
    SK_PRUEFE_DEVICE_TYPE,
    SK_PREOPERATIONAL,
    SK_FREIGABE,
    SK_ZURUECKSETZEN_FREIGABE,
    SK_RESET_LEISTUNGSTEIL,
    SK_MOVE,
    SK_FEHLER_ERKANNT,
    SK_NEUE_ACHSWERTE,
    Skarnavel_LadeBeschleunigungen,
    Skarnavel_LadeAntriebsParameter,
    true,
    false,
};

// Runs before Ausfuehren on every cycle and hands new requests to the shared intake helpers, which
// choose the next state from the current node state and the ANNAHME table.
void Annahme(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case SK_GRUNDSTELLUNG:
            AntriebNimmIdentifizierenOderPruefen(k, a, ANNAHME);
            break;
        case SK_ERKANNT:
            AntriebAnnahmeErkannt(k, a, ANNAHME);
            break;
        case SK_INITIALISIERT:
            // Once initialised, a request the shared helper does not take may still start a ramp
            // or parameter load.
            if (!AntriebAnnahmeInitialisiert(k, a, ANNAHME)) AntriebNimmRampenOderParameter(k, a, ANNAHME, false);
            break;
        case SK_FREIGABE:
            AntriebAnnahmeFreigabe(k, a, ANNAHME);
            break;
        case SK_EINGESCHALTET:
            // Helpers are tried in order and the first one that returns true takes the request.
            // The empty branches end the chain.
            if (AntriebAnnahmeEingeschaltet(k, a, ANNAHME)) {
            } else if (AntriebNimmReferenzfahrt(k, a, Skarnavel_LadeReferenzfahrtParameter,
                                                Skarnavel_LadeReferenzpunktSetzen, SK_LADE_REFERENZFAHRT)) {
            } else {
                AntriebNimmRampenOderParameter(k, a, ANNAHME, true);
            }
            break;
        case SK_REFERENZFAHRT:
            AntriebNimmReferenzfahrtStopp(k, a, SK_STOPPE_REFERENZFAHRT);
            break;
        case SK_MOVE:
            // A stop request takes priority during a move. Only without one may a new move replace
            // the running one.
            if (!AntriebNimmStopp(k, a, SK_STOPPE_ACHSE, SK_QUICKSTOPP)) AntriebParameterFahrt(k, a, ANNAHME);
            break;
        case SK_POSITION_ERREICHT:
            AntriebParameterFahrt(k, a, ANNAHME);
            break;
        case SK_SDO_TIMEOUT:
        case SK_SDO_FEHLER:
        case SK_KOMM_TIMEOUT:
        case SK_FEHLER:
        case SK_CW_TIMEOUT:
        case SK_SYNC_TIMEOUT:
            // All error states share a single intake path that decides about reset requests.
            AntriebAnnahmeFehler(k, a, ANNAHME);
            break;
        case SK_INIT_SDO_FEHLER:
            AntriebNimmPruefen(k, a, SK_ERKANNT, ANNAHME);
            break;
        case SK_REMOTE_GESPERRT:
            AntriebAnnahmeRemoteGesperrt(k, a, ANNAHME);
            break;
        default:
            break;
    }
}

// ---- working states ----------------------------------------------------------------------------

void FreigabeAbbrechen(tMCSD& k, AchsData& a) { AntriebFreigabeAbbrechen(k, a, SK_FEHLER_ERKANNT); }
// The handshake starts again with the controlword 0x8000.
void FreigabeNeu(tMCSD& k, AchsData& a) { AntriebFreigabeNeu(k, a, SK_FEHLER_ERKANNT, 2); }

// Enable handshake. It reads the position window, clears the stored statusword, waits for remote
// control (bit 9) and resets any fault. It then steps through ready to switch on, switched on and
// operation enabled, each send with bus bit 15 set.
void Freigabe(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
        case 1:
            // Sub-steps 0 and 1 both poll the SDO read of 0x6067:0 until it completes or fails.
            if (AntriebSdoFertig(k, AntriebSdoLesen(k, 0x6067, 0, 0, 1), SK_INIT_SDO_FEHLER_ERKANNT,
                                 SK_SDO_TIMEOUT_ERKANNT)) {
                a.lPositionsFenster = AntriebSdoAntwortWert(k);
                SubSetzen(k, 2);
            }
            break;
        case 2:
            // Clearing the stored statusword means step 3 sees the remote bit only from a TPDO1
            // that arrives after this point.
            a.sKVLStatus = 0;
            // The first frame has mode 0 and only the bus bit. Once it is queued, the step moves
            // to 3 with an answer wait of 100.
            AntriebGesendet(k, Cw(a, 0x8000, 0), 100, 3);
            break;
        case 3:
            // No remote grant within the wait ends in the remote-refused report, error 327 with
            // code 0x9003.
            if (AntriebAntwortZeitAbgelaufen(k)) {
                a.bKVLMacheFreigabe = 0;
                Gehe(k, SK_REMOTE_GESPERRT_ERKANNT);
            } else if ((Sw(a) & 0x0200) != 0) {
                // Remote granted. If the fault bit (0x0008) is set, a fault reset follows at step
                // 4; otherwise the handshake goes straight to shutdown at step 8.
                SubSetzen(k, (Sw(a) & 0x0008) != 0 ? 4 : 8);
            } else {
                AntriebAntwortZeitZaehlen(k);
            }
            break;
        case 4:
            // 0x8086 is the fault-reset bit together with shutdown under bus control.
            AntriebGesendet(k, Cw(a, 0x8086), 100, 5);
            break;
        case 5:
            AntriebFehlerQuittungWarten(k, a, 7, 6);
            break;
        case 6:
            // Bus control is dropped (0x0006 without bit 15) before the enable is abandoned.
            if (Cw(a, 0x0006)) FreigabeAbbrechen(k, a);
            break;
        case 7:
            // Step 8 sends 0x8006 again after this one.
            if (Cw(a, 0x8006)) SubSetzen(k, 8);
            break;
        case 9:
            if (Fehler(a) || (Sw(a) & 0x0008) != 0) {
                FreigabeAbbrechen(k, a);
            } else if ((Sw(a) & 0x006F) == 0x0021) {
                SubSetzen(k, 10);
            } else if (AntriebVerzoegerungAbgelaufen(k)) {
                // Restarts the handshake from the 0x8000 frame when the drive does not reach the
                // state in time.
                FreigabeNeu(k, a);
            }
            break;
        case 10:
            AntriebGesendet(k, Cw(a, 0x8007), 100, 11);
            break;
        case 11:
            // (statusword AND 0x2B) = 0x23 is switched on. The drive's own wait from 0x6510:5 plus
            // 10 is then timed before operation is enabled.
            if ((Sw(a) & 0x002B) == 0x0023) {
                AntriebTimerSetzen(k, static_cast<int32_t>(a.lKVLTrennzeit.load()) + 10);
                SubSetzen(k, 12);
            } else if (Fehler(a)) {
                FreigabeAbbrechen(k, a);
            } else if (AntriebVerzoegerungAbgelaufen(k)) {
                FreigabeNeu(k, a);
            }
            break;
        // Sub-steps 12 and 13 wait without a time-out; a drive that faults
        // meanwhile ends the enable in the fault read-out (327 with its
        // code), as the steps before and after do.
        case 12:
            if (Fehler(a)) {
                FreigabeAbbrechen(k, a);
            } else if (AntriebVerzoegerungAbgelaufen(k)) {
                // The enable-operation frame gets an answer window of 1000.
                AntriebGesendet(k, Cw(a, 0x800F), 1000, 13);
            }
            break;
        case 13:
            // Operation enabled is seen. 0x800F is sent once more with a short wait of 5 before
            // the enable completes.
            if ((Sw(a) & 0x002F) == 0x0027) {
                AntriebGesendet(k, Cw(a, 0x800F), 5, 14);
            } else if (Fehler(a)) {
                FreigabeAbbrechen(k, a);
            }
            break;
        case 14:
            if (Fehler(a)) {
                FreigabeAbbrechen(k, a);
            } else if (AntriebVerzoegerungAbgelaufen(k)) {
                AntriebFreigabeFertig(k, a, SK_EINGESCHALTET);
            }
            break;
        default:  // 8 and any other value
            // Shutdown frame. Step 9 then waits for ready to switch on.
            AntriebGesendet(k, Cw(a, 0x8006), 100, 9);
            break;
    }
}

// Disable sequence, starting at the default case: switched on (0x8007), then shutdown (0x8006),
// then bus control released (0x0006). The node ends up initialised.
void Abschalten(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 2:
            if (AntriebAntwortZeitAbgelaufen(k)) {
                Gehe(k, SK_KOMM_TIMEOUT_ERKANNT);
            } else if ((Sw(a) & 0x006F) == 0x0023 && Cw(a, 0x8006)) {
                AntriebTimerSetzen(k, 1000);
                SubSetzen(k, 3);
            } else {
                AntriebAntwortZeitZaehlen(k);
            }
            break;
        case 3:
            if (AntriebAntwortZeitAbgelaufen(k)) {
                Gehe(k, SK_KOMM_TIMEOUT_ERKANNT);
            } else if ((Sw(a) & 0x006F) == 0x0021) {
                SubSetzen(k, 4);
            } else if (Fehler(a)) {
                Gehe(k, SK_FEHLER_ERKANNT);
            } else {
                AntriebAntwortZeitZaehlen(k);
            }
            break;
        case 4:
            // Sent without bit 15, which hands the drive back from bus control.
            if (Cw(a, 0x0006)) {
                AntriebAbschaltenFertig(k, a, SK_INITIALISIERT);
            }
            break;
        default:
            AntriebGesendet(k, Cw(a, 0x8007), 1000, 2);
            break;
    }
}

// Restores the profile speed in rpm, because a homing offset run may have replaced it with homing
// speed 2. The status answer is set after the state change.
void ReferenzfahrtEnde(tMCSD& k, AchsData& a, int32_t antwort) {
    a.lKVLAktuellFrequenz = Drehzahl(a.lGeschwindigkeit.load());
    Gehe(k, SK_EINGESCHALTET);
    a.lStatus = antwort;
}

// Homing, entered at sub-step 13. It makes sure homing mode is displayed, enables operation,
// starts with 0x803F and waits for homing attained plus target reached. It then returns to profile
// position and may drive to the reference point at homing speed 2.
void Referenzfahrt(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 14:
            // Step 14 leaves only once the drive displays homing mode and the answer wait has
            // passed.
            if (Warten(k) && Anzeige(a) == MODUS_HOMING) SubSetzen(k, 0);
            break;
        case 0:
            if (AntriebGesendet(k, Cw(a, 0x800F, MODUS_HOMING), 1000, 1)) a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
            break;
        case 1:
            // (statusword AND 0x2F) = 0x27 is operation enabled.
            if (Warten(k) && (Sw(a) & 0x002F) == 0x0027) SubSetzen(k, 2);
            break;
        case 2:
            // Bit 4 (0x10) plus bit 5 over the enable pattern starts the homing run.
            if (Cw(a, 0x803F, MODUS_HOMING)) {
                k.lSchrittTimeout = 0;
                SubSetzen(k, 4);
            }
            break;
        case 4:
            // The run ends when the drive shows homing attained, or its
            // homing error, which the module reports as a drive fault (327
            // with the drive's newest error code).
            if ((Sw(a) & 0x1400) == 0x1400) {
                SubSetzen(k, 5);
            } else if (AntriebReferenzfehlerGestiegen(k, Sw(a), Anzeige(a) == MODUS_HOMING)) {
                Gehe(k, SK_FEHLER_ERKANNT);
            }
            break;
        case 5:
            a.bKVLReferenziert = 1;
            // Dropping bit 4 again; step 6 waits until the drive clears statusword bit 12.
            if (Cw(a, 0x800F, MODUS_HOMING)) SubSetzen(k, 6);
            break;
        case 6:
            if ((Sw(a) & 0x1000) == 0) SubSetzen(k, 7);
            break;
        case 7:
            // The mode parameter defaults to profile position, so this frame also switches the
            // mode back to 1.
            AntriebGesendet(k, Cw(a, 0x8007), 1000, 9);
            break;
        case 9:
            if (Warten(k) && (Sw(a) & 0x002B) == 0x0023 && Anzeige(a) == MODUS_PP) {
                // With homing type 2 or a zero offset there is no move to the reference point and
                // the run finishes at step 8.
                if (a.bKVLReferenzfahrtArt.load() == 2 || a.lReferenzOffset.load() == 0) {
                    SubSetzen(k, 8);
                } else {
                    // Target and speed must be stored before the move RPDO is sent, because the
                    // sender reads both from the axis.
                    a.lKVLZielPosition = a.lReferenzpunkt.load();
                    a.lKVLAktuellFrequenz = a.lKVLReferenzGeschwindigkeit2.load();
                    if (Fahrauftrag(a)) SubSetzen(k, 10);
                }
            }
            break;
        case 10:
            if (Cw(a, 0x803F)) SubSetzen(k, 11);
            break;
        case 11:
            // Waits for the set-point acknowledge (bit 12) with operation enabled.
            if ((Sw(a) & 0x1027) == 0x1027) SubSetzen(k, 12);
            break;
        case 12:
            // Waits for target reached (bit 10) with operation enabled.
            if ((Sw(a) & 0x0427) == 0x0427) SubSetzen(k, 8);
            break;
        case 8:
            if (Cw(a, 0x800F)) {
                a.bKVLReferenziert = 1;
                a.bKVLAntriebReferenziert = 1;
                ReferenzfahrtEnde(k, a, ANTW_REFERENZFAHRT_BEENDET);
            }
            break;
        default:  // 13 and any other value
            a.bKVLReferenziert = 0;
            a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
            // When homing mode is already displayed, the mode switch in steps 14 is skipped.
            if (Anzeige(a) == MODUS_HOMING) {
                SubSetzen(k, 0);
            } else {
                AntriebGesendet(k, Cw(a, 0x8007, MODUS_HOMING), 1000, 14);
            }
            break;
    }
}

// Stops a homing run with the halt bit (0x011F). It waits for halt and target reached (0x0500),
// clears halt, waits for bit 8 to drop, then switches back to switched on.
void ReferenzfahrtStoppen(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if ((Sw(a) & 0x0500) == 0x0500) SubSetzen(k, 2);
            break;
        case 2:
            if (Cw(a, 0x800F, MODUS_HOMING)) SubSetzen(k, 3);
            break;
        case 3:
            if ((Sw(a) & 0x0100) == 0) SubSetzen(k, 4);
            break;
        case 4:
            if (Cw(a, 0x8007, MODUS_HOMING)) ReferenzfahrtEnde(k, a, ANTW_REFERENZFAHRT_GESTOPPT);
            break;
        default:
            if (Cw(a, 0x811F, MODUS_HOMING)) SubSetzen(k, 1);
            break;
    }
}

// The controlword under bus control (bit 15) in profile position mode, in
// the form the shared handshakes send it.
bool CwBus(tMCSD&, AchsData& a, uint16_t cw) { return Cw(a, static_cast<uint16_t>(cw | 0x8000)); }

// The move: the mode change to profile position has an answer wait of 1000.
// The drive declares its own wait between switched on and operation enabled
// (0x6510:5), which the enable honours; after a halt the drive is switched
// on, and the move's wait for operation enabled gives it that time before a
// drive held with its voltage there counts as faulted.
void Fahren(tMCSD& k, AchsData& a) {
    // The drive's switched-on-to-enabled wait read from 0x6510:5 is passed as the move's extra
    // allowance.
    AntriebFahrtCia402(k, a, CwBus, Fahrauftrag, 1000, SK_POSITION_ERREICHT, SK_KOMM_TIMEOUT_ERKANNT,
                       SK_FEHLER_ERKANNT, static_cast<int32_t>(a.lKVLTrennzeit.load()));
}

// Target reached. Dropping the new-setpoint bit with 0x800F and waiting until bit 12 clears comes
// before the target is reported.
void PositionErreicht(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if ((Sw(a) & 0x1000) == 0) {
                AntriebZielErreichtMelden(a);
                SubSetzen(k, 2);
            }
            break;
        case 2:
            AntriebNachZielEingeschaltet(k, a, SK_EINGESCHALTET);
            break;
        default:
            if (Cw(a, 0x800F)) SubSetzen(k, 1);
            break;
    }
}

// Halt: every step waits for a fresh position frame; no time-out.
void Anhalten(tMCSD& k, AchsData& a) {
    // The manufacturer flag from TPDO1 byte 3 is read once per call and used by steps 1 and 4.
    const bool bit8 = a.bKVLHerstellerStatusBit8.load() != 0;
    switch (Sub(k)) {
        case 1:
            // Leaves step 1 only when the drive's own standstill flag, a new position frame and
            // statusword bit 8 all agree.
            if (bit8 && FrischePosition(a) && (Sw(a) & 0x0100) != 0) SubSetzen(k, 2);
            break;
        case 2:
            if (Cw(a, 0x8007)) SubSetzen(k, 3);
            break;
        case 3:
            // Switched on. The fresh-position flag is cleared so step 4 waits for a new frame.
            if ((Sw(a) & 0x002F) == 0x0023) {
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 4);
            }
            break;
        case 4:
            if (bit8 && FrischePosition(a)) SubSetzen(k, 5);
            break;
        case 5:
            if (Cw(a, 0x800F)) {
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 6);
            }
            break;
        case 6:
            if ((Sw(a) & 0x1000) == 0 && FrischePosition(a)) {
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 7);
            }
            break;
        case 7:
            if (FrischePosition(a)) {
                Gehe(k, SK_EINGESCHALTET);
                a.lStatus = ANTW_GESTOPPT;
            }
            break;
        default:
            // Halt bit (0x0100) with the new-setpoint enable pattern. The fresh flag is cleared so
            // step 1 needs a position frame sent after the halt.
            if (Cw(a, 0x813F)) {
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 1);
            }
            break;
    }
}

// Quick stop: waits without a time-out until the drive stands, which the
// Skarnavel shows as (statusword AND 0x3F) = 0x0F (its fault bit is part of
// the pattern, so it is no fault here; CiA 402's quick stop active, 0x07, is
// not the end), then releases it with bus control off: the power stage is
// off and the node initialised. The fault bit in any other pattern is a
// fault of the drive during the stop: it ends the wait in the fault read-out.
void SchnellhaltWarten(tMCSD& k, AchsData& a) {
    // Only the exact 0x0F pattern ends the wait; other patterns without the fault bit keep
    // waiting.
    if ((Sw(a) & 0x003F) == 0x000F) {
        if (Cw(a, 0x0006)) {
            Gehe(k, SK_INITIALISIERT);
            a.lStatus = ANTW_GESTOPPT;
        }
    } else if (Fehler(a)) {
        Gehe(k, SK_FEHLER_ERKANNT);
    }
}

// Power-stage reset: bus control is dropped (0x0000), then shutdown is sent. After a delay the
// fault reset 0x8086 is sent, then shutdown again, and finally bus control is released.
void ResetLeistungsteil(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
            if (Cw(a, 0x0000)) SubSetzen(k, 1);
            break;
        case 1:
            AntriebGesendet(k, Cw(a, 0x8006), 50, 2);
            break;
        case 3:
            // Moves on either when the fault bit has cleared or when the answer time is up, so a
            // persisting fault does not block the sequence here.
            if (AntriebAntwortZeitUm(k) || (Sw(a) & 0x0008) == 0) SubSetzen(k, 4);
            break;
        case 4:
            if (Cw(a, 0x8006)) SubSetzen(k, 5);
            break;
        case 5:
            if (Cw(a, 0x0006)) AntriebResetFertig(k, a, SK_INITIALISIERT);
            break;
        default:  // 2 and any other value
            if (AntriebVerzoegerungAbgelaufen(k)) AntriebGesendet(k, Cw(a, 0x8086), 1000, 3);
            break;
    }
}

// Reads the drive's error code and raises it as error 327. It returns early while the read is
// still pending.
void FehlerCodeLesen(tMCSD& k, AchsData& a) {
    uint16_t code = 0;
    if (!AntriebFehlerCodeHolen(k, code)) return;
    // Example: a code of 0x9000 with the positive limit flag set becomes 0x9001. If both flags are
    // set, the negative check runs last and gives 0x9002.
    if (code == SKARNAVEL_CODE_ENDSCHALTER) {
        if (a.bKVLEndschalterPositiv.load() != 0) code = SKARNAVEL_CODE_ENDSCHALTER_POS;
        if (a.bKVLEndschalterNegativ.load() != 0) code = SKARNAVEL_CODE_ENDSCHALTER_NEG;
    }
    AntriebMeldeAntriebsfehlerUndWarte(k, a, SKARNAVEL_FEHLERNUMMER, code, SK_FEHLER, SK_INITIALISIERT);
}

// Reads the drive's wait 0x6510:5. Result 0 means the read is still running and 3 means it failed.
void Konfiguriert(tMCSD& k, AchsData& a) {
    const int r = AntriebSdoLesen(k, 0x6510, 5, 0, 1);
    if (r == 0) return;
    if (r == 3) {
        Gehe(k, SK_INIT_SDO_FEHLER_ERKANNT);
        return;
    }
    // Result 1 takes answer bytes 6 and 7 little-endian (0xF4, 0x01 gives 500). Any other result
    // stores 0.
    a.lKVLTrennzeit = r == 1 ? static_cast<uint32_t>(k.acSDOAntwort[6] | k.acSDOAntwort[7] << 8) : 0u;
    a.cKVLSyncZaehler = 0;
    Gehe(k, SK_LESE_TRENNZEIT);
}

// Each detected state is paired with the state it settles in, for the shared reporting in the
// default branch of Ausfuehren.
constexpr tAntriebMeldungen MELDUNGEN = {
    SK_SDO_TIMEOUT_ERKANNT, SK_SDO_TIMEOUT,
    SK_SDO_FEHLER_ERKANNT, SK_SDO_FEHLER,
    SK_INIT_SDO_FEHLER_ERKANNT, SK_INIT_SDO_FEHLER,
    SK_KOMM_TIMEOUT_ERKANNT, SK_KOMM_TIMEOUT,
    SK_SYNC_TIMEOUT_ERKANNT, SK_SYNC_TIMEOUT,
};

// Runs the work of the current node state once per cycle. Identification leads to the PDO mapping
// list, node start, the 0x6510:5 read and then initialised; enable, moves, homing, halts and fault
// handling follow from there.
void Ausfuehren(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case SK_HOLE_DEVICE_TYPE:
            AntriebIdentifizieren(k, a);
            break;
        case SK_PRUEFE_DEVICE_TYPE:
            AntriebPruefen(k, a, SK_ERKANNT);
            break;
        case SK_PREOPERATIONAL:
            AntriebPreoperationalWennPasst(
                k,
                k.wGeraeteProfilNummer == PROFIL_CIA402 && k.cGeraeteProfilType == PROFIL_TYP_SERVO &&
                    AntriebNamePasst(k, Skarnavel_Geraetenamen, SKARNAVEL_ANZAHL_GERAETENAMEN),
                SK_WARTE_PREOPERATIONAL, 100);
            break;
        case SK_WARTE_PREOPERATIONAL:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                AntriebInitListeBeginnen(k, Skarnavel_InitSdoTabelle, SK_WARTE_PREOPERATIONAL, SK_PDO_MAPPING);
            }
            break;
        case SK_PDO_MAPPING:
            if (AntriebListeSchritt(k, SK_INIT_SDO_FEHLER_ERKANNT)) Gehe(k, SK_START_NODE);
            break;
        case SK_START_NODE:
            AntriebStartNodeSenden(k, SK_WARTE_START_NODE, 50);
            break;
        case SK_WARTE_START_NODE:
            if (AntriebVerzoegerungAbgelaufen(k)) Gehe(k, SK_KONFIGURIERT);
            break;
        case SK_KONFIGURIERT:
            Konfiguriert(k, a);
            break;
        case SK_LESE_TRENNZEIT:
            // Proceeds only while the SYNC counter that Konfiguriert cleared still reads 0, and
            // only after 0x0006 is queued.
            if (a.cKVLSyncZaehler.load() == 0 && Cw(a, 0x0006)) AntriebInitialisiertFertig(k, a, SK_INITIALISIERT);
            break;
        case SK_FREIGABE:
            Freigabe(k, a);
            break;
        case SK_EINGESCHALTET:
            if (Fehler(a)) Gehe(k, SK_FEHLER_ERKANNT);
            break;
        case SK_ZURUECKSETZEN_FREIGABE:
            Abschalten(k, a);
            break;
        case SK_LADE_REFERENZFAHRT:
            if (AntriebReferenzListeSchritt(k, a, SK_SDO_FEHLER_ERKANNT)) {
                Gehe(k, SK_REFERENZFAHRT);
                // Homing always begins at sub-step 13, which clears the referenced flag and checks
                // the mode.
                SubSetzen(k, 13);
            }
            break;
        case SK_REFERENZFAHRT:
            Referenzfahrt(k, a);
            break;
        case SK_STOPPE_REFERENZFAHRT:
            ReferenzfahrtStoppen(k, a);
            break;
        case SK_MOVE:
            Fahren(k, a);
            break;
        case SK_POSITION_ERREICHT:
            PositionErreicht(k, a);
            break;
        case SK_STOPPE_ACHSE:
            Anhalten(k, a);
            break;
        case SK_FEHLER_ERKANNT:
            // Fault path: shutdown is sent with mode 0, then bus control is released, the
            // referenced flag is cleared and the error code is read.
            if (Cw(a, 0x8006, 0)) Gehe(k, SK_FEHLER_NO_REMOTE);
            break;
        case SK_FEHLER_NO_REMOTE:
            if (Cw(a, 0x0006, 0)) {
                a.bKVLReferenziert = 0;
                Gehe(k, SK_HOLE_ERROR_CODE);
            }
            break;
        case SK_HOLE_ERROR_CODE:
            FehlerCodeLesen(k, a);
            break;
        case SK_RESET_LEISTUNGSTEIL:
            ResetLeistungsteil(k, a);
            break;
        case SK_NEUE_ACHSWERTE:
            if (AntriebListeSchritt(k, SK_SDO_FEHLER_ERKANNT)) {
                AntriebZurueckNachListe(k);
            }
            break;
        case SK_REMOTE_GESPERRT_ERKANNT:
            // Bus control is released first. The enable request is then cleared so it does not
            // restart, and the refusal is raised with code 0x9003.
            if (Cw(a, 0x0006)) {
                a.bKVLMacheFreigabe = 0;
                AntriebMeldeAntriebsfehlerUndWarte(k, a, SKARNAVEL_FEHLERNUMMER, SKARNAVEL_CODE_KEIN_REMOTE, SK_FEHLER,
                                                   SK_INITIALISIERT);
            }
            break;
        case SK_QUICKSTOPP:
            // 0x800B clears the quick-stop bit (bit 2) under bus control.
            if (Cw(a, 0x800B)) Gehe(k, SK_QUICKSTOPP_WARTE);
            break;
        case SK_QUICKSTOPP_WARTE:
            SchnellhaltWarten(k, a);
            break;
        default:
            // The remaining states, mostly detected error states, go to the shared reporting with
            // the MELDUNGEN pairs.
            AntriebMelden(k, a, MELDUNGEN);
            break;
    }
}

// Writes into the node's own editable list. The builders then hand that list with its entry count
// to CanSdoListeSetzen.
void Eintrag(tMCSD& k, int i, uint16_t index, uint8_t sub, int32_t wert, uint8_t groesse) {
    k.atSDOListe[i] = SdoListenEintrag(index, sub, static_cast<uint32_t>(wert), groesse);
}

}  // namespace

// Intake runs first, so a request taken in this cycle is executed in the same cycle. The five
// motion states are passed with their count to the shared helper along with the fault state it may
// switch to.
void Skarnavel_Zustandsmaschine(tMCSD& k, AchsData& a) {
    static constexpr int32_t FAHRT[] = {SK_REFERENZFAHRT, SK_STOPPE_REFERENZFAHRT, SK_MOVE, SK_STOPPE_ACHSE,
                                        SK_POSITION_ERREICHT};
    Annahme(k, a);
    AntriebAusfuehrenMitFahrfehler(k, a, Ausfuehren, FAHRT, 5, SK_FEHLER_ERKANNT);
}

// The three listed states are excluded from the shared SYNC-answer check, and the exclusion count
// must match the array.
int32_t Skarnavel_PruefeSyncAntwort(tMCSD& k, int achse) {
    static constexpr int32_t AUSNAHMEN[] = {SK_SYNC_TIMEOUT, SK_INIT_SDO_FEHLER_ERKANNT, SK_INIT_SDO_FEHLER};
    return AntriebPruefeSyncAntwortVonIndex(k, achse, SYNC_GRENZE, AUSNAHMEN, 3, SK_SYNC_TIMEOUT_ERKANNT);
}

// Decodes TPDO1: bytes 0 and 1 are the statusword (little-endian) and byte 6 is the mode display.
// Flags from bytes 1 to 3 keep the masked bit itself, so bKVLFehler holds 0x08 rather than 1 and
// readers test for non-zero.
void Skarnavel_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    a->sKVLStatus = static_cast<uint16_t>(d[0] | d[1] << 8);
    a->bKVLModesOfOperation = d[6];
    a->bKVLInPosition = static_cast<uint8_t>(d[1] & 0x04);
    a->bKVLFehler = static_cast<uint8_t>(d[0] & 0x08);
    a->bKVLEndschalterPositiv = static_cast<uint8_t>(d[2] & 0x10);
    a->bKVLEndschalterNegativ = static_cast<uint8_t>(d[2] & 0x20);
    a->bKVLAntriebReferenziert = static_cast<uint8_t>(d[3] & 0x80);
    a->bKVLHerstellerStatusBit8 = static_cast<uint8_t>(d[3] & 0x01);
}

void Skarnavel_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { AntriebPositionVonIndex(achse, t); }

void Skarnavel_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { AntriebEmcyVonIndex(achse, t); }

int Skarnavel_SendeControlword(int32_t knotenIndex, uint16_t controlword, uint8_t modus) {
    // A negative node index gives the same result 1 as a full transmit queue.
    if (knotenIndex < 0) return 1;
    // Three data bytes: the controlword low byte, then its high byte, then the mode.
    const uint8_t d[3] = {static_cast<uint8_t>(controlword), static_cast<uint8_t>(controlword >> 8), modus};
    return AntriebRpdoSenden(static_cast<uint32_t>(knotenIndex), 0x200, d, 3);
}

int Skarnavel_SendeFahrauftrag(const AchsData& a) {
    // Sends target position and speed in the RPDO at base 0x300. Both must be stored on the axis
    // before the call.
    return AntriebRpdoZweiWorteSenden(a.lKnotenIndex, 0x300, a.lKVLZielPosition.load(), a.lKVLAktuellFrequenz.load());
}

// ---- list builders ------------------------------------------------------------------------------------

int32_t Skarnavel_InitSdoTabelle(tMCSD& k) {
    // Points the node at the constant mapping table and resets only the sub-step; the list index
    // is left untouched.
    k.pSDOListe = Skarnavel_MappingTabelle;
    k.lSDOListenAnzahl = SKARNAVEL_ANZAHL_MAPPING;
    k.lSDOSubStep = 0;
    return 0;
}

int32_t Skarnavel_LadeReferenzfahrtParameter(tMCSD& k, AchsData& a) {
    Eintrag(k, 0, 0x6098, 0, a.lReferenzfahrtMethode.load(), 1);
    // The offset minus the reference point is computed in 64 bits and saturated. Example: offset
    // 100, point 40 gives 60.
    Eintrag(k, 1, 0x607C, 0,
            SaettigeInt64ZuInt32(static_cast<int64_t>(a.lReferenzOffset.load()) - a.lReferenzpunkt.load()), 4);
    Eintrag(k, 2, 0x6099, 1, a.lKVLReferenzGeschwindigkeit1.load(), 4);
    Eintrag(k, 3, 0x6099, 2, a.lKVLReferenzGeschwindigkeit2.load(), 4);
    CanSdoListeSetzen(k, k.atSDOListe, 4);
    return 0;
}

int32_t Skarnavel_LadeReferenzpunktSetzen(tMCSD& k, AchsData& a) {
    // Example: a set position of 2.5 units with a scale of 1000 gives 2500, and 0x607C receives
    // -2500.
    const int32_t home = SaettigeZuInt32(a.fReferenzSetzPosition.load() * a.fSkalierung.load());
    Eintrag(k, 0, 0x6098, 0, 34, 1);
    // Negating INT32_MIN would overflow, so that value is sent as INT32_MAX.
    Eintrag(k, 1, 0x607C, 0, home == INT32_MIN ? INT32_MAX : -home, 4);
    CanSdoListeSetzen(k, k.atSDOListe, 2);
    return 0;
}

int32_t Skarnavel_LadeBeschleunigungen(tMCSD& k, AchsData& a) {
    // Acceleration and deceleration are both written with the same rpm/s value.
    const int32_t b = Beschleunigung(a);
    Eintrag(k, 0, 0x6083, 0, b, 4);
    Eintrag(k, 1, 0x6084, 0, b, 4);
    CanSdoListeSetzen(k, k.atSDOListe, 2);
    return 0;
}

int32_t Skarnavel_LadeAntriebsParameter(tMCSD& k, AchsData& a) {
    const int32_t b = Beschleunigung(a);
    Eintrag(k, 0, 0x6083, 0, b, 4);
    Eintrag(k, 1, 0x6084, 0, b, 4);
    Eintrag(k, 2, 0x6086, 0, a.bProfilTyp.load(), 2);
    Eintrag(k, 3, 0x607F, 0, Drehzahl(a.lMaxGeschwindigkeit.load()), 4);
    // Both software position limits are rewritten on every parameter load.
    Eintrag(k, 4, 0x607D, 1, -8388601, 4);
    Eintrag(k, 5, 0x607D, 2, 8388601, 4);
    CanSdoListeSetzen(k, k.atSDOListe, 6);
    return 0;
}
