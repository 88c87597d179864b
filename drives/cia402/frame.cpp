// Common frame of the drive modules.
#include "drives/cia402/frame.h"

#include <cstring>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/operating_state.h"
#include "core/process_image.h"

namespace {

// Command byte of a CiA 301 SDO upload (read) request; AntriebSdoLesenSenden and AntriebSdoLesen
// send it, and AntriebSdoEinzeln sends every other command except 0x23 through the same request
// path.
constexpr uint8_t SDO_HOCHLADEN = 0x40;

// Sub-steps of the identification.
enum : int32_t {
    ID_1000_SENDEN = 0,
    ID_1000_WARTEN = 1,
    ID_NAME_SENDEN = 2,
    ID_NAME_WARTEN = 3,
    ID_SEGMENT_SENDEN = 4,
    ID_SEGMENT_WARTEN = 5,
    // The vendor read uses 16 and 17, apart from the name steps. Any sub-step not listed here
    // falls to the default of AntriebIdentifizieren and starts again at ID_1000_SENDEN.
    ID_1018_SENDEN = 16,
    ID_1018_WARTEN = 17,
};

// Only the low byte of wKnotenId is used, so every error report and NMT command sees an 8-bit node
// id.
uint8_t KnotenId(const tMCSD& k) { return static_cast<uint8_t>(k.wKnotenId); }

// Ends the identification on every path: the sub-step goes to 0, the node returns to the state
// saved before it, and bKVLStarteHoleSlaveDeviceType is cleared.
void IdentifikationBeenden(tMCSD& k, AchsData& a) {
    k.lSDOSubStep = 0;
    k.lAktionUndKommunikationStatus = k.lAktionUndKommunikationStatusGespeichert.load();
    a.bKVLStarteHoleSlaveDeviceType = 0;
}

// Used as the check of AntriebPruefen, so it first copies the device type from the SDO answer into
// the node as a side effect. It then accepts only the CiA 402 profile number together with the
// servo profile type.
bool ServoProfil(tMCSD& k) {
    AntriebProfilSpeichern(k);
    return k.wGeraeteProfilNummer == PROFIL_CIA402 && k.cGeraeteProfilType == PROFIL_TYP_SERVO;
}

// The node of an error report, and with `mitAchse` its axis index; the raise
// writes both with the number under its lock.
tFehlerOrt FehlerOrt(const tMCSD& k, bool mitAchse) {
    // The axis index is the node id minus one, so node 1 reports axis 0. Without `mitAchse` the
    // axis field is FEHLER_ACHSE_BLEIBT.
    return {KnotenId(k), mitAchse ? KnotenId(k) - 1 : FEHLER_ACHSE_BLEIBT};
}

// Zeroing the whole buffer means any later name shorter than the buffer stays NUL-terminated
// without an explicit terminator.
void NameLeeren(tMCSD& k) { std::memset(k.acDeviceName, 0, sizeof(k.acDeviceName)); }

// One segment of the device name: while fewer than 53 characters are
// stored, its 7 - n data bytes are appended; from 53 on only the end is
// marked. The name thus keeps at most 59 characters and its NUL.
void NamensSegmentSpeichern(tMCSD& k) {
    constexpr int32_t GRENZE = 53;
    // The segment counter is the write position in the name. An out-of-range value is forced to
    // the last slot, so the NUL write below stays inside the buffer.
    int32_t p = k.lSDOSegmentZaehler;
    if (p < 0 || p > KNOTEN_TEXT_LAENGE - 1) p = KNOTEN_TEXT_LAENGE - 1;
    if (p < GRENZE) {
        // Data bytes start at index 1 of the segment answer, after the command byte. Example: at p
        // = 0 with n = 7, bytes 1 to 7 go to name[0..6], p becomes 7 and name[7] gets the NUL.
        const int n = SdoSegmentLaenge(k.acSDOAntwort);
        for (int i = 1; i <= n && p < KNOTEN_TEXT_LAENGE - 1; ++i) {
            k.acDeviceName[p++] = static_cast<char>(k.acSDOAntwort[i]);
        }
    }
    k.acDeviceName[p] = 0;
    k.lSDOSegmentZaehler = p;
}

// Zeroes the profile fields when the device type cannot be read, so no earlier profile is left
// behind.
void ProfilLoeschen(tMCSD& k) {
    k.wGeraeteProfilNummer = 0;
    k.cGeraeteProfilType = 0;
    k.cGeraeteProfilZusatz = 0;
}

}  // namespace

// ---- step timer ----------------------------------------------------------------------------

bool AntriebAntwortZeitAbgelaufen(const tMCSD& k) { return k.lSchrittTimeout < 1; }
// One tick of an answer wait. With the timer set to 100, AntriebAntwortZeitAbgelaufen stays false
// for 100 ticks and turns true on the 101st call.
void AntriebAntwortZeitZaehlen(tMCSD& k) { --k.lSchrittTimeout; }
// Tests before counting down. A delay of 10 gives false for 12 calls, with the count passing 10
// down to 0, and true on the 13th call, when it tests -1. It keeps counting down after that.
bool AntriebVerzoegerungAbgelaufen(tMCSD& k) { return k.lSchrittTimeout-- < 0; }
void AntriebTimerSetzen(tMCSD& k, int32_t wert) { k.lSchrittTimeout = wert; }

// True once the count is below 1; otherwise it uses up one tick and returns false. The timer is
// tested before it is counted.
bool AntriebAntwortZeitUm(tMCSD& k) {
    if (AntriebAntwortZeitAbgelaufen(k)) return true;
    AntriebAntwortZeitZaehlen(k);
    return false;
}

// ---- steps of a handshake ------------------------------------------------------------------

bool AntriebGesendet(tMCSD& k, bool gesendet, int32_t zeit, int32_t weiter) {
    if (!gesendet) return false;
    AntriebTimerSetzen(k, zeit);
    k.lSDOSubStep = weiter;
    return true;
}

// Returns true while time remains, not when an answer has come. When the time is up it moves the
// node to `zeitZustand` with sub-step 0 and returns false.
bool AntriebAntwortAbwarten(tMCSD& k, int32_t zeitZustand) {
    if (!AntriebAntwortZeitUm(k)) return true;
    AntriebZustand(k, zeitZustand);
    return false;
}

// Like every answer wait, the timer is tested first: a fault reset that
// shows in the call in which the count has run out comes too late.
void AntriebFehlerQuittungWarten(tMCSD& k, const AchsData& a, int32_t quittiert, int32_t nichtQuittiert) {
    // Under mask 0x024F the pattern 0x0240 is CiA 402 "switch on disabled" with the remote bit and
    // a clear fault bit, which is the state after a successful fault reset.
    if (AntriebAntwortZeitAbgelaufen(k)) {
        k.lSDOSubStep = nichtQuittiert;
    } else if ((a.sKVLStatus.load() & 0x024F) == 0x0240) {
        k.lSDOSubStep = quittiert;
    } else {
        AntriebAntwortZeitZaehlen(k);
    }
}

// ---- node states ---------------------------------------------------------------------------

void AntriebZustand(tMCSD& k, int32_t zustand) {
    // Every state change restarts the new state at sub-step 0. The step timer is not touched.
    k.lAktionUndKommunikationStatus = zustand;
    k.lSDOSubStep = 0;
}

void AntriebZustandMitSicherung(tMCSD& k, int32_t zustand) {
    // The current state is kept so that AntriebZurueckNachListe, IdentifikationBeenden and the
    // failure path of AntriebPruefenMit can return to it.
    k.lAktionUndKommunikationStatusGespeichert = k.lAktionUndKommunikationStatus.load();
    AntriebZustand(k, zustand);
}

int32_t AntriebZustandHolen(const tMCSD& k) { return k.lAktionUndKommunikationStatus.load(); }
int32_t AntriebSubStep(const tMCSD& k) { return k.lSDOSubStep.load(); }
void AntriebSubStepSetzen(tMCSD& k, int32_t schritt) { k.lSDOSubStep = schritt; }

// ---- the work of a call -------------------------------------------------------------------------

void AntriebAusfuehrenMitFahrfehler(tMCSD& k, AchsData& a, void (*ausfuehren)(tMCSD&, AchsData&),
                                    const int32_t* fahrzustaende, int anzahl, int32_t fehlerZustand) {
    // The state and the fault flag are sampled before the work runs. Example: in a moving state
    // with bKVLFehler set, a work call that leaves the state unchanged is followed by a switch to
    // `fehlerZustand`. A work call that already changed the state keeps its own choice.
    const int32_t z = k.lAktionUndKommunikationStatus.load();
    bool fahrt = false;
    for (int i = 0; i < anzahl; ++i) fahrt = fahrt || fahrzustaende[i] == z;
    const bool fehlerWaehrendFahrt = a.bKVLFehler.load() != 0 && fahrt;
    ausfuehren(k, a);
    if (fehlerWaehrendFahrt && k.lAktionUndKommunikationStatus.load() == z) AntriebZustand(k, fehlerZustand);
}

// ---- enable handshake ---------------------------------------------------------------------------

void AntriebFreigabeAbbrechen(tMCSD& k, AchsData& a, int32_t fehlerZustand) {
    // The enable request is dropped before the state change, so the enable is not started again on
    // its own.
    a.bKVLMacheFreigabe = 0;
    AntriebZustand(k, fehlerZustand);
}

void AntriebFreigabeNeu(tMCSD& k, AchsData& a, int32_t fehlerZustand, int32_t neustart) {
    // Statusword bit 4 is CiA 402 "voltage enabled". With the voltage present a failed wait ends
    // the enable; without it the handshake is restarted at `neustart`.
    if ((a.sKVLStatus.load() & 0x0010) != 0) {
        AntriebFreigabeAbbrechen(k, a, fehlerZustand);
    } else {
        k.lSDOSubStep = neustart;
    }
}

// ---- CiA 402 device control -------------------------------------------------------------------

namespace {

// One wait of the enable handshake: a drive fault ends the enable; the
// statusword showing `muster` under `maske` lets it go on (true); a delay
// that runs out first starts it again or, with the voltage present, ends it.
bool FreigabeWarten(tMCSD& k, AchsData& a, uint16_t maske, uint16_t muster, int32_t fehlerZustand) {
    // The fault flag is checked before the statusword, so a drive that faults while it shows the
    // expected pattern is still stopped. The delay only counts down on calls where neither holds.
    if (a.bKVLFehler.load() != 0) {
        AntriebFreigabeAbbrechen(k, a, fehlerZustand);
    } else if ((a.sKVLStatus.load() & maske) == muster) {
        return true;
    } else if (AntriebVerzoegerungAbgelaufen(k)) {
        AntriebFreigabeNeu(k, a, fehlerZustand, 0);
    }
    return false;
}

}  // namespace

void AntriebFreigabeCia402(tMCSD& k, AchsData& a, tAntriebControlword cw, int32_t fehlerZustand,
                           int32_t eingeschaltet) {
    // Sub-step 0, which a restart sets, is not handled here; the default keeps any sub-step
    // outside 2 to 9 at 0. Controlwords follow CiA 402: 0x06 shutdown, 0x07 switch on, 0x0F enable
    // operation.
    switch (k.lSDOSubStep.load()) {
        case 2:
            // As soon as the shutdown word is queued, this step ends the enable in the fault
            // state.
            if (cw(k, a, 0x06)) AntriebFreigabeAbbrechen(k, a, fehlerZustand);
            break;
        case 3:
            if (cw(k, a, 0x06)) k.lSDOSubStep = 4;
            break;
        case 4:
            // The second shutdown arms a 100-tick delay for "ready to switch on".
            AntriebGesendet(k, cw(k, a, 0x06), 100, 5);
            break;
        case 5:
            // Mask 0x006F with pattern 0x0021 is CiA 402 "ready to switch on": bits 0 and 5 set,
            // switched-on, operation-enabled, fault and switch-on-disabled clear.
            if (FreigabeWarten(k, a, 0x006F, 0x0021, fehlerZustand)) k.lSDOSubStep = 6;
            break;
        case 6:
            AntriebGesendet(k, cw(k, a, 0x07), 100, 7);
            break;
        case 7:
            // Mask 0x002B with pattern 0x0023 is "switched on", with bit 2 ignored. If the enable
            // word cannot be queued, the step stays here and tests the statusword again on the
            // next call.
            if (FreigabeWarten(k, a, 0x002B, 0x0023, fehlerZustand)) AntriebGesendet(k, cw(k, a, 0x0F), 500, 8);
            break;
        case 8:
            // Waits for "operation enabled" (0x0027 under 0x006F), then allows a settling delay of
            // 10 (13 calls) before the enable counts as done.
            if (FreigabeWarten(k, a, 0x006F, 0x0027, fehlerZustand)) {
                AntriebTimerSetzen(k, 10);
                k.lSDOSubStep = 9;
            }
            break;
        case 9:
            if (a.bKVLFehler.load() != 0) {
                AntriebFreigabeAbbrechen(k, a, fehlerZustand);
            } else if (AntriebVerzoegerungAbgelaufen(k)) {
                AntriebFreigabeFertig(k, a, eingeschaltet);
            }
            break;
        default:
            k.lSDOSubStep = 0;
            break;
    }
}

void AntriebFahrtCia402(tMCSD& k, AchsData& a, tAntriebControlword cw, bool (*fahrauftrag)(const AchsData&),
                        int32_t modusZeit, int32_t positionErreicht, int32_t zeitZustand, int32_t fehlerZustand,
                        int32_t antriebsWartezeit) {
    // Mode of operation 1 is CiA 402 profile position.
    constexpr uint8_t MODUS_PP = 1;
    constexpr int32_t FREIGABE_ZEIT = 500;  // as the enable waits for operation enabled
    const uint16_t sw = a.sKVLStatus.load();
    // Operation enabled under mask 0x002F, ignoring bit 6, unlike the enable handshake.
    const bool freigegeben = (sw & 0x002F) == 0x0027;
    const bool modusPp = a.bKVLModesOfOperation.load() == MODUS_PP;
    switch (k.lSDOSubStep.load()) {
        case 0:
            if (modusPp) {
                // The drive already reports profile position, so the set-point goes out at once.
                // Step 3 then enables the drive, or skips on to 5 if it is already enabled.
                if (fahrauftrag(a)) k.lSDOSubStep = 3;
            } else {
                // Otherwise switch on is sent, and step 1 waits up to `modusZeit` ticks for the
                // mode display to show profile position.
                AntriebGesendet(k, cw(k, a, 0x07), modusZeit, 1);
            }
            break;
        case 1:
            // While time remains and the mode is not yet shown, the step stays at 1. When the time
            // runs out the node moves to `zeitZustand`.
            if (AntriebAntwortAbwarten(k, zeitZustand) && modusPp) k.lSDOSubStep = 2;
            break;
        case 2:
            if (fahrauftrag(a)) k.lSDOSubStep = freigegeben ? 5 : 3;
            break;
        case 3:
            if (freigegeben) {
                k.lSDOSubStep = 5;
            } else {
                // Example: with antriebsWartezeit 200 the delay is set to 700, so case 4 waits 702
                // calls before it gives up.
                AntriebGesendet(k, cw(k, a, 0x0F), antriebsWartezeit + FREIGABE_ZEIT, 4);
            }
            break;
        case 4:
            // The wait for operation enabled ends as the enable's waits do: a
            // drive fault ends the move in the fault state, and so does a
            // drive that has its voltage but does not follow within the delay
            // (an enable or safe-torque-off input holds it, without a fault);
            // without the voltage the set-point goes out again from 2. The
            // delay begins with the drive's own wait between switched on and
            // operation enabled, so a drive that takes that time is not held.
            if (a.bKVLFehler.load() != 0) {
                AntriebZustand(k, fehlerZustand);
            } else if (freigegeben) {
                k.lSDOSubStep = 5;
            } else if (AntriebVerzoegerungAbgelaufen(k)) {
                if ((sw & 0x0010) != 0) {
                    AntriebZustand(k, fehlerZustand);
                } else {
                    ++k.lAnzahlWiederholungen;
                    k.lSDOSubStep = 2;
                }
            }
            break;
        case 5:
            // Controlword 0x3F raises bit 4 (new set-point) together with bit 5 (change
            // immediately) on an enabled drive. Step 6 gets 100 ticks to see the acknowledge.
            AntriebGesendet(k, cw(k, a, 0x3F), 100, 6);
            break;
        case 6:
            // The timer is tested first, as in every answer wait: an
            // acknowledge in the call in which the count has run out comes
            // too late, and the set-point is sent again.
            if (AntriebAntwortZeitAbgelaufen(k)) {
                if (cw(k, a, 0x0F)) {
                    ++k.lAnzahlWiederholungen;
                    k.lSDOSubStep = 2;
                }
            } else if ((sw & 0x1027) == 0x1027) {
                a.lStatus = ANTW_LAEUFT;
                k.lSDOSubStep = 7;
            } else {
                AntriebAntwortZeitZaehlen(k);
            }
            break;
        case 7:
            // Bit 10, target reached, on an enabled drive ends the move.
            if ((sw & 0x0427) == 0x0427) {
                AntriebZustand(k, positionErreicht);
            } else if (a.bKVLNeueGeschwindigkeit.load() != 0) {
                a.bKVLNeueGeschwindigkeit = 0;
                k.lSDOSubStep = 8;
            }
            break;
        case 8:
            if (fahrauftrag(a)) k.lSDOSubStep = 9;
            break;
        case 9:
            // 0x2F drops bit 4 first, because the drive takes a set-point only on a rising edge of
            // that bit. Step 10 waits for the acknowledge to clear before bit 4 rises again in
            // step 11.
            if (cw(k, a, 0x2F)) k.lSDOSubStep = 10;
            break;
        case 10:
            if ((sw & 0x1000) == 0) k.lSDOSubStep = 11;
            break;
        case 11:
            if (cw(k, a, 0x3F)) k.lSDOSubStep = 12;
            break;
        case 12:
            if ((sw & 0x1027) == 0x1027) k.lSDOSubStep = 7;
            break;
        default:
            k.lSDOSubStep = 0;
            break;
    }
}

void AntriebResetCia402(tMCSD& k, AchsData& a, tAntriebControlword cw, uint16_t erster, int32_t initialisiert) {
    switch (k.lSDOSubStep.load()) {
        case 0:
            // The first word is chosen by the caller, so a drive family can start the reset with
            // its own command.
            if (cw(k, a, erster)) k.lSDOSubStep = 1;
            break;
        case 1:
            // Shutdown is sent, then a delay of 50 (53 calls) before the reset word.
            AntriebGesendet(k, cw(k, a, 0x06), 50, 2);
            break;
        case 2:
            if (AntriebVerzoegerungAbgelaufen(k)) k.lSDOSubStep = 3;
            break;
        case 3:
            // 0x86 sets bit 7, fault reset. The preceding 0x06 has bit 7 clear, so the drive sees
            // the rising edge it needs.
            AntriebGesendet(k, cw(k, a, 0x86), 1000, 4);
            break;
        case 4:  // the step goes on at the end of the count in any case
            // Bit 3 is the CiA 402 fault bit. The step goes on as soon as it clears, or after 1000
            // ticks.
            if ((a.sKVLStatus.load() & 0x0008) == 0 || AntriebAntwortZeitUm(k)) k.lSDOSubStep = 5;
            break;
        case 5:
            if (cw(k, a, 0x06)) k.lSDOSubStep = 6;
            break;
        case 6:
            // The shutdown word is sent twice, each step waiting until its frame is queued, before
            // the reset is reported.
            if (cw(k, a, 0x06)) AntriebResetFertig(k, a, initialisiert);
            break;
        default:
            k.lSDOSubStep = 0;
            break;
    }
}

// ---- endings of working states ----------------------------------------------------------------

void AntriebInitialisiertFertig(tMCSD& k, AchsData& a, int32_t initialisiert) {
    AntriebZustand(k, initialisiert);
    a.lStatus = ANTW_INITIALISIERT;
}

void AntriebResetFertig(tMCSD& k, AchsData& a, int32_t initialisiert) {
    a.lStatus = ANTW_RESET_LEISTUNGSTEIL_OK;
    AntriebZustand(k, initialisiert);
}

void AntriebFreigabeFertig(tMCSD& k, AchsData& a, int32_t eingeschaltet) {
    AntriebZustand(k, eingeschaltet);
    // The request value is read before it is cleared. A value of 2 reports measure mode
    // deactivated; any other value reports switched on.
    a.lStatus = a.bKVLMacheFreigabe.load() == 2 ? ANTW_MESSMODE_DEAKTIVIERT : ANTW_EINGESCHALTET;
    a.bKVLMacheFreigabe = 0;
}

void AntriebAbschaltenFertig(tMCSD& k, AchsData& a, int32_t initialisiert) {
    // Only the request values 1 and 2 set a status; other values leave lStatus unchanged. The
    // request is always cleared and the node returns to `initialisiert`.
    const uint8_t wert = a.bKVLMacheZuruecksetzenFreigabe.load();
    if (wert == 1) a.lStatus = ANTW_DISABLED;
    if (wert == 2) a.lStatus = ANTW_MESSMODE_AKTIVIERT;
    a.bKVLMacheZuruecksetzenFreigabe = 0;
    AntriebZustand(k, initialisiert);
}

void AntriebZurueckNachListe(tMCSD& k) {
    // Unlike AntriebZustand, the sub-step is restored from lSDOSubStepAlt rather than set to 0, so
    // the saved state resumes where it left off.
    k.lSDOSubStep = k.lSDOSubStepAlt;
    k.lAktionUndKommunikationStatus = k.lAktionUndKommunikationStatusGespeichert.load();
}

void AntriebDrehzahlSetzen(AchsData& a) {
    const int32_t inkremente = a.lInkrementeProUmdrehung.load();
    if (inkremente == 0) return;
    // The product is formed in 64 bits and saturated to 32. Example: lGeschwindigkeit 4000 with
    // 2000 increments per revolution gives 4000 * 60 / 2000 = 120. With 0 increments the previous
    // value stays.
    a.lKVLAktuellFrequenz = SaettigeInt64ZuInt32(static_cast<int64_t>(a.lGeschwindigkeit.load()) * 60 / inkremente);
}

void AntriebZielErreichtMelden(AchsData& a) {
    // A pending stop request turns the end of the move into a "stopped" report, and the request is
    // consumed.
    if (a.bKVLSollGestopptWerden.load() != 0) {
        a.bKVLSollGestopptWerden = 0;
        a.lStatus = ANTW_GESTOPPT;
    } else {
        a.lStatus = ANTW_ZIEL_ERREICHT;
    }
}

// Reports "stopped" only if a stop was requested; otherwise the status is left as it is and the
// node just returns to `eingeschaltet`.
void AntriebNachZielEingeschaltet(tMCSD& k, AchsData& a, int32_t eingeschaltet) {
    if (a.bKVLSollGestopptWerden.load() != 0) {
        a.bKVLSollGestopptWerden = 0;
        a.lStatus = ANTW_GESTOPPT;
    }
    AntriebZustand(k, eingeschaltet);
}

// ---- SDO helpers ---------------------------------------------------------------------------

int AntriebSdoLesenSenden(tMCSD& k, uint16_t index, uint8_t sub) {
    // Value and size 0 because an upload carries no data. The result of the send is returned
    // unchanged, and callers treat 0 as queued.
    CanSdoAnfrageLaden(k, SDO_HOCHLADEN, index, sub, 0, 0, ANTRIEB_SDO_ZEITLIMIT);
    return CanSendeSdoAnfrage(k);
}

// The value in bytes 4 to 7 of an answer has the same layout as an abort code, so the same reader
// serves for data.
uint32_t AntriebSdoAntwortWert(const tMCSD& k) { return SdoAbortCodeLesen(k.acSDOAntwort + 4); }

void AntriebProfilSpeichern(tMCSD& k) {
    // Object 0x1000 holds the profile number in its low 16 bits (bytes 4 and 5, little-endian),
    // the type in byte 6 and the additional information in byte 7.
    k.wGeraeteProfilNummer = static_cast<uint16_t>(k.acSDOAntwort[4] | k.acSDOAntwort[5] << 8);
    k.cGeraeteProfilType = k.acSDOAntwort[6];
    k.cGeraeteProfilZusatz = k.acSDOAntwort[7];
}

int AntriebSdoEinzeln(tMCSD& k, uint8_t kommando, uint16_t index, uint8_t sub, uint32_t wert, uint8_t groesse,
                      int32_t sende, int32_t warte) {
    // Only the `sende` sub-step sends; any other sub-step is treated as waiting. If the frame is
    // not queued the sub-step stays, and the send repeats on the next call.
    if (k.lSDOSubStep.load() == sende) {
        CanSdoAnfrageLaden(k, kommando, index, sub, wert, groesse, ANTRIEB_SDO_ZEITLIMIT);
        // 0x23 is the CiA 301 expedited download of four bytes and goes through the write sender;
        // every other command goes through the request sender.
        const int r = kommando == 0x23 ? CanSendeSdoSchreiben(k) : CanSendeSdoAnfrage(k);
        if (r == 0) k.lSDOSubStep = warte;
        return ANTRIEB_SDO_LAEUFT;
    }
    switch (CanSdoWarten(k)) {
        case SDO_WARTEN:
            return ANTRIEB_SDO_LAEUFT;
        case SDO_ERFOLG:
            return ANTRIEB_SDO_ANTWORT;
        case SDO_ABBRUCH:
            return ANTRIEB_SDO_ABBRUCH;
        // Any result other than waiting, success or abort is reported as a time-out.
        default:
            return ANTRIEB_SDO_ZEIT;
    }
}

int AntriebSdoLesen(tMCSD& k, uint16_t index, uint8_t sub, int32_t sende, int32_t warte) {
    return AntriebSdoEinzeln(k, SDO_HOCHLADEN, index, sub, 0, 0, sende, warte);
}

bool AntriebSdoFertig(tMCSD& k, int ergebnis, int32_t abbruchZustand, int32_t zeitZustand) {
    // On an abort or a time-out the node changes state with sub-step 0. While the transfer runs,
    // nothing changes and false is returned.
    if (ergebnis == ANTRIEB_SDO_ABBRUCH) AntriebZustand(k, abbruchZustand);
    if (ergebnis == ANTRIEB_SDO_ZEIT) AntriebZustand(k, zeitZustand);
    return ergebnis == ANTRIEB_SDO_ANTWORT;
}

bool AntriebListeSchritt(tMCSD& k, int32_t abbruchZustand, int32_t zeitZustand, bool pause) {
    // With `pause`, an entry that has moved the list on sets sub-step 2. The next call only resets
    // it to 0 and returns, so the entries are one call apart. The last entry does not pause.
    if (pause && k.lSDOSubStep.load() == 2) {
        k.lSDOSubStep = 0;
        return false;
    }
    const int32_t position = k.lSDOListenPosition;
    switch (CanSdoListeBearbeiten(k)) {
        case SDO_LISTE_FERTIG:
            return true;
        case SDO_LISTE_ABBRUCH:
            AntriebZustand(k, abbruchZustand);
            return false;
        case SDO_LISTE_ZEITUEBERSCHREITUNG:
            // With ANTRIEB_LISTE_WIEDERHOLEN a time-out only counts a repetition and restarts the
            // sub-step. The list position is not reset here.
            if (zeitZustand != ANTRIEB_LISTE_WIEDERHOLEN) {
                AntriebZustand(k, zeitZustand);
            } else {
                k.lAnzahlWiederholenDaSdoPdoTimeout = k.lAnzahlWiederholenDaSdoPdoTimeout.load() + 1;
                k.lSDOSubStep = 0;
            }
            return false;
        default:
            if (pause && k.lSDOListenPosition != position && k.lSDOListenPosition < k.lSDOListenAnzahl) {
                k.lSDOSubStep = 2;
            }
            return false;
    }
}

bool AntriebReferenzListeSchritt(tMCSD& k, AchsData& a, int32_t abbruchZustand) {
    // "Homing running" is reported at the start of each entry while entries remain.
    if (k.lSDOSubStep.load() == 0 && k.lSDOListenPosition < k.lSDOListenAnzahl) a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
    return AntriebListeSchritt(k, abbruchZustand);
}

bool AntriebReferenzfehlerGestiegen(tMCSD& k, uint16_t sw, bool homingModus) {
    constexpr uint16_t SW_REFERENZFEHLER = 0x2000;
    // Bit 13 means homing error only in homing mode. While it is clear, lSchrittTimeout is set to
    // 1, so an error that is already set before the first call is not reported.
    if ((sw & SW_REFERENZFEHLER) == 0 || !homingModus) {
        k.lSchrittTimeout = 1;
        return false;
    }
    // Nothing here clears lSchrittTimeout, so true repeats while the bit stays set. The caller
    // must change it to report once. The step timer shares this field.
    return k.lSchrittTimeout != 0;
}

int AntriebIdentifizieren(tMCSD& k, AchsData& a) {
    switch (k.lSDOSubStep.load()) {
        case ID_1000_SENDEN:
            if (AntriebSdoLesenSenden(k, 0x1000, 0) == 0) k.lSDOSubStep = ID_1000_WARTEN;
            return ANTRIEB_SEQUENZ_LAEUFT;
        case ID_1000_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_WARTEN:
                    return ANTRIEB_SEQUENZ_LAEUFT;
                case SDO_ERFOLG:
                    // Device type read: the profile is stored and the device name (0x1008) is read
                    // next. Any other result ends the identification with a cleared profile and no
                    // name or vendor.
                    AntriebProfilSpeichern(k);
                    k.lSDOSubStep = ID_NAME_SENDEN;
                    return ANTRIEB_SEQUENZ_LAEUFT;
                default:
                    ProfilLoeschen(k);
                    IdentifikationBeenden(k, a);
                    return ANTRIEB_SEQUENZ_FERTIG;
            }
        case ID_NAME_SENDEN:
            if (AntriebSdoLesenSenden(k, 0x1008, 0) == 0) k.lSDOSubStep = ID_NAME_WARTEN;
            return ANTRIEB_SEQUENZ_LAEUFT;
        case ID_NAME_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_WARTEN:
                    return ANTRIEB_SEQUENZ_LAEUFT;
                case SDO_ERFOLG: {
                    NameLeeren(k);
                    // Every expedited answer carries the whole name, a short
                    // name with its size in the command byte (0x4B: two
                    // characters); only an answer without the e bit opens
                    // the segmented transfer.
                    if (const int n = SdoExpeditedLaenge(k.acSDOAntwort); n > 0) {
                        // The name starts at byte 4 of the answer. The buffer was just zeroed, so
                        // a name shorter than it stays terminated.
                        std::memcpy(k.acDeviceName, k.acSDOAntwort + 4, static_cast<size_t>(n));
                        k.lSDOSubStep = ID_1018_SENDEN;
                        return ANTRIEB_SEQUENZ_LAEUFT;
                    }
                    // Segmented upload: the toggle starts at 0 and the segment counter is the
                    // write position used by NamensSegmentSpeichern.
                    k.cSDOToggle = 0;
                    k.lSdoSegmentLaenge = k.acSDOAntwort[4];
                    k.lSDOSegmentZaehler = 0;
                    k.lSDOSubStep = ID_SEGMENT_SENDEN;
                    return ANTRIEB_SEQUENZ_LAEUFT;
                }
                case SDO_ZEITUEBERSCHREITUNG:
                    NameLeeren(k);
                    k.lSDOSubStep = ID_1018_SENDEN;  // no name, but the vendor is still read
                    return ANTRIEB_SEQUENZ_LAEUFT;
                default:
                    NameLeeren(k);
                    IdentifikationBeenden(k, a);
                    return ANTRIEB_SEQUENZ_FERTIG;
            }
        case ID_SEGMENT_SENDEN:
            if (CanSendeSdoSegmentAnfrage(k, ANTRIEB_SDO_ZEITLIMIT) == 0) k.lSDOSubStep = ID_SEGMENT_WARTEN;
            return ANTRIEB_SEQUENZ_LAEUFT;
        case ID_SEGMENT_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_WARTEN:
                    return ANTRIEB_SEQUENZ_LAEUFT;
                case SDO_ERFOLG:
                    NamensSegmentSpeichern(k);
                    // Segments are requested until the answer marks the last one. The vendor read
                    // then follows.
                    k.lSDOSubStep = SdoLetztesSegment(k.acSDOAntwort) ? ID_1018_SENDEN : ID_SEGMENT_SENDEN;
                    return ANTRIEB_SEQUENZ_LAEUFT;
                default:
                    // A time-out, or an abort (whose code is no text): no
                    // name, and the identification ends without the vendor.
                    NameLeeren(k);
                    IdentifikationBeenden(k, a);
                    return ANTRIEB_SEQUENZ_FERTIG;
            }
        case ID_1018_SENDEN:
            if (AntriebSdoLesenSenden(k, 0x1018, 1) == 0) k.lSDOSubStep = ID_1018_WARTEN;
            return ANTRIEB_SEQUENZ_LAEUFT;
        case ID_1018_WARTEN: {
            const int r = CanSdoWarten(k);
            if (r == SDO_WARTEN) return ANTRIEB_SEQUENZ_LAEUFT;
            // The vendor id is 0 when the read of 0x1018:1 fails or times out.
            k.lVendorID = r == SDO_ERFOLG ? AntriebSdoAntwortWert(k) : 0;
            IdentifikationBeenden(k, a);
            return ANTRIEB_SEQUENZ_FERTIG;
        }
        default:
            k.lSDOSubStep = ID_1000_SENDEN;
            return ANTRIEB_SEQUENZ_LAEUFT;
    }
}

int AntriebPruefenMit(tMCSD& k, AchsData& a, uint16_t index, uint8_t sub, int32_t erkannt,
                      tAntriebPruefung passt) {
    // Any sub-step other than 1 sends the read. Step 1 waits for its answer.
    if (k.lSDOSubStep.load() != 1) {
        if (AntriebSdoLesenSenden(k, index, sub) == 0) k.lSDOSubStep = 1;
        return ANTRIEB_SEQUENZ_LAEUFT;
    }
    switch (CanSdoWarten(k)) {
        case SDO_WARTEN:
            return ANTRIEB_SEQUENZ_LAEUFT;
        case SDO_ERFOLG:
            // On a match the node goes to `erkannt`, the axis reports it is present and the
            // presence check is cleared. On a mismatch the node goes back to state 0.
            if (passt(k)) {
                AntriebZustand(k, erkannt);
                a.lStatus = ANTW_ACHSE_VORHANDEN;
                a.bKVLPruefeObSlaveDa = 0;
            } else {
                AntriebZustand(k, 0);
            }
            return ANTRIEB_SEQUENZ_FERTIG;
        default:
            // A failed read returns the node to the state saved before the check.
            AntriebZustand(k, k.lAktionUndKommunikationStatusGespeichert.load());
            return ANTRIEB_SEQUENZ_FERTIG;
    }
}

int AntriebPruefen(tMCSD& k, AchsData& a, int32_t erkannt) {
    return AntriebPruefenMit(k, a, 0x1000, 0, erkannt, ServoProfil);
}

// ---- start of the node ---------------------------------------------------------------------

void AntriebPreoperationalSenden(tMCSD& k, int32_t warteZustand, int32_t zeit) {
    // If the NMT command is not queued nothing changes, and the next call sends it again.
    if (CanSetEnterPreoperationalNode(KnotenId(k)) != 0) return;
    AntriebZustand(k, warteZustand);
    AntriebTimerSetzen(k, zeit);
}

void AntriebStartNodeSenden(tMCSD& k, int32_t warteZustand, int32_t zeit) {
    if (CanSetStartNode(KnotenId(k)) != 0) return;
    AntriebZustand(k, warteZustand);
    AntriebTimerSetzen(k, zeit);
}

void AntriebInitListeBeginnen(tMCSD& k, int32_t (*lade)(tMCSD&), int32_t vonZustand, int32_t listenZustand) {
    // The return of the builder is not used. The list builders set the sub-step themselves, so
    // only the states are set here, and `vonZustand` becomes the state AntriebZurueckNachListe
    // returns to.
    lade(k);
    k.lAktionUndKommunikationStatusGespeichert = vonZustand;
    k.lAktionUndKommunikationStatus = listenZustand;
}

// ---- error reports -------------------------------------------------------------------------

void AntriebMeldeSdoTimeout(tMCSD& k, AchsData& a, bool mitAchse) {
    // The node id, index and sub-index of the last SDO go with the error number.
    FehlerMitDreiWertenNummerAn(FehlerOrt(k, mitAchse), FEHLER_SDO_TIMEOUT, KnotenId(k), k.wSDOIndex,
                                k.cSDOSubIndex);
    a.lStatus = ANTW_STOERUNG;
}

// The abort's error belongs to the node and to its axis: the acknowledge of
// the abort numbers checks and initialises the node of the error's axis, and
// without the axis the node would stay in its SDO-error wait.
void AntriebMeldeSdoAbbruch(tMCSD& k, AchsData& a, bool antriebsTabelle) {
    // The abort code is in bytes 4 to 7 of the abort frame. It maps to an error number either
    // through the drive table or through the general table.
    const uint32_t abbruch = SdoAbortCodeLesen(k.acSDOAntwort + 4);
    const int32_t nummer =
        antriebsTabelle ? SdoAbortAntriebsFehlernummer(abbruch, false) : SdoAbortFehlernummer(abbruch);
    FehlerMitDreiWertenNummerAn(FehlerOrt(k, true), nummer, KnotenId(k), k.wSDOIndex, k.cSDOSubIndex);
    SdoTraceSichern(k);
    // Clearing the presence-check and initialisation requests stops those sequences from
    // restarting while the error is pending.
    a.bKVLPruefeObSlaveDa = 0;
    a.bKVLStarteInitialisierung = 0;
    a.lStatus = ANTW_STOERUNG;
}

void AntriebMeldeKommunikationTimeout(tMCSD& k, AchsData& a, bool mitAchse) {
    FehlerMitDreiWertenNummerAn(FehlerOrt(k, mitAchse), FEHLER_KOMMUNIKATION_TIMEOUT, KnotenId(k), k.wSDOIndex,
                                k.cSDOSubIndex);
    SdoTraceSichern(k);
    a.bKVLPruefeObSlaveDa = 0;
    a.bKVLStarteInitialisierung = 0;
    a.lStatus = ANTW_STOERUNG;
}

void AntriebMeldeSyncTimeout(tMCSD& k, AchsData& a, bool mitAchse) {
    FehlerMitWertNummerAn(FehlerOrt(k, mitAchse), FEHLER_SYNC_TIMEOUT, KnotenId(k));
    a.lStatus = ANTW_STOERUNG;
}

void AntriebMeldeAntriebsfehler(tMCSD& k, AchsData& a, int32_t fehlernummer, uint16_t code) {
    a.cErrorcode = code;
    // With bAntriebsfehlerInAchse set, the code is only stored in the axis and in the error
    // history. Otherwise it is raised as a drive error with node and axis.
    if (bAntriebsfehlerInAchse.load() != 0) {
        a.lKVLFehlerNummer = code;
        FehlerHistorieEintragenWerte(fehlernummer, KnotenId(k), code, 0);
    } else {
        FehlerAntriebNummerAn(FehlerOrt(k, true), fehlernummer, KnotenId(k), code);
    }
    a.lStatus = ANTW_STOERUNG;
}

void AntriebMeldeFalscherTyp(tMCSD& k, bool mitAchse) {
    FehlerMitWertNummerAn(FehlerOrt(k, mitAchse), FEHLER_ACHSTYP_FALSCH, KnotenId(k));
}

void AntriebPreoperationalWennPasst(tMCSD& k, bool passt, int32_t warteZustand, int32_t zeit, bool mitAchse) {
    if (passt) {
        AntriebPreoperationalSenden(k, warteZustand, zeit);
    } else {
        AntriebMeldeFalscherTyp(k, mitAchse);
        // A wrong device type sends the node back to state 0 instead of starting it.
        AntriebZustand(k, 0);
    }
}

bool AntriebNamePasst(const tMCSD& k, const char* const* namen, int anzahl) {
    // The copy is one byte longer than the stored name and zero-filled, so strcmp always finds a
    // terminator even if all of acDeviceName is used. The comparison is exact and case-sensitive.
    char name[sizeof(k.acDeviceName) + 1] = {};
    std::memcpy(name, k.acDeviceName, sizeof(k.acDeviceName));
    for (int i = 0; i < anzahl; ++i) {
        if (std::strcmp(name, namen[i]) == 0) return true;
    }
    return false;
}

bool AntriebFehlerCodeHolen(tMCSD& k, uint16_t& code) {
    if (k.lSDOSubStep.load() != 1) {
        // 0x1003:1 is the newest entry of the CiA 301 pre-defined error field.
        if (AntriebSdoLesenSenden(k, 0x1003, 1) == 0) {
            AntriebTimerSetzen(k, ANTRIEB_SDO_ZEITLIMIT);
            k.lSDOSubStep = 1;
        }
        return false;
    }
    const int r = CanSdoWarten(k);
    if (r == SDO_WARTEN) return false;
    // The error code is the low 16 bits of the entry. A failed read still ends the wait, with code
    // 0.
    code = r == SDO_ERFOLG ? static_cast<uint16_t>(k.acSDOAntwort[4] | k.acSDOAntwort[5] << 8) : uint16_t{0};
    return true;
}

void AntriebMeldeAntriebsfehlerUndWarte(tMCSD& k, AchsData& a, int32_t fehlernummer, uint16_t code,
                                        int32_t fehlerZustand, int32_t gesichert) {
    AntriebMeldeAntriebsfehler(k, a, fehlernummer, code);
    AntriebZustand(k, fehlerZustand);
    // The saved state is written after AntriebZustand so that the state change does not overwrite
    // it.
    k.lAktionUndKommunikationStatusGespeichert = gesichert;
}

void AntriebFehlerCodeMelden(tMCSD& k, AchsData& a, int32_t fehlernummer, int32_t fehlerZustand,
                             int32_t gesichert) {
    uint16_t code = 0;
    // The drive error is reported only in the call in which the read has ended.
    if (AntriebFehlerCodeHolen(k, code)) {
        AntriebMeldeAntriebsfehlerUndWarte(k, a, fehlernummer, code, fehlerZustand, gesichert);
    }
}

bool AntriebMelden(tMCSD& k, AchsData& a, const tAntriebMeldungen& m) {
    const int32_t z = k.lAktionUndKommunikationStatus.load();
    // Negative states are never reported.
    if (z < 0) return false;
    // Each "detected" state is reported once and then moves on to its wait state, so the report is
    // not repeated. Both SDO abort cases use the general abort table.
    if (z == m.sdoTimeoutErkannt) {
        AntriebMeldeSdoTimeout(k, a, !m.ohneAchse);
        AntriebZustand(k, m.sdoTimeout);
    } else if (z == m.sdoFehlerErkannt) {
        AntriebMeldeSdoAbbruch(k, a);
        AntriebZustand(k, m.sdoFehler);
    } else if (z == m.initSdoFehlerErkannt) {
        AntriebMeldeSdoAbbruch(k, a);
        AntriebZustand(k, m.initSdoFehler);
    } else if (z == m.kommTimeoutErkannt) {
        AntriebMeldeKommunikationTimeout(k, a, !m.ohneAchse);
        AntriebZustand(k, m.kommTimeout);
    } else if (z == m.syncTimeoutErkannt) {
        AntriebMeldeSyncTimeout(k, a, !m.ohneAchse);
        AntriebZustand(k, m.syncTimeout);
    } else {
        return false;
    }
    return true;
}

// ---- SYNC-answer supervision -------------------------------------------------------------------

void AntriebPruefeSyncAntwort(tMCSD& k, AchsData& a, int8_t grenze, const int32_t* ausnahmen,
                              int anzahlAusnahmen, int32_t zielZustand) {
    // The counter rises on every call and is reset by each position frame. Example with `grenze`
    // 3: the first two calls without a position return; the third reaches 3, resets the counter
    // and checks the state.
    const int8_t zaehler = static_cast<int8_t>(a.cKVLSyncZaehler.load() + 1);
    a.cKVLSyncZaehler = zaehler;
    if (zaehler < grenze) return;
    const int32_t zustand = k.lAktionUndKommunikationStatus.load();
    bool ausgenommen = false;
    for (int i = 0; i < anzahlAusnahmen; ++i) ausgenommen = ausgenommen || ausnahmen[i] == zustand;
    a.cKVLSyncZaehler = 0;
    // Only axes whose status is past "present" and whose node state is not excepted get the
    // time-out. The current state is saved first.
    if (a.lStatus.load() > ANTW_ACHSE_VORHANDEN && !ausgenommen) {
        a.bKVLSyncTimeout = 1;
        AntriebZustandMitSicherung(k, zielZustand);
    }
}

int32_t AntriebPruefeSyncAntwortVonIndex(tMCSD& k, int achse, int8_t grenze, const int32_t* ausnahmen,
                                         int anzahlAusnahmen, int32_t zielZustand) {
    AchsData* a = AntriebAchseVonIndex(static_cast<uint32_t>(achse));
    if (a != nullptr) AntriebPruefeSyncAntwort(k, *a, grenze, ausnahmen, anzahlAusnahmen, zielZustand);
    // Always returns 0. An axis index outside the records is ignored.
    return 0;
}

// ---- receive parsers -------------------------------------------------------------------------

AchsData* AntriebAchseVonIndex(uint32_t achse) {
    // The index is unsigned, so a negative value converted to it is above the limit and gives
    // null.
    return achse < static_cast<uint32_t>(ANZAHL_ACHS_RECORDS) ? &atA[achse] : nullptr;
}

void AntriebEmcyEmpfangen(AchsData& a, const tCanEmpfangsTelegramm& t) {
    // CiA 301 EMCY layout: error code in bytes 0 and 1 (little-endian), error register in byte 2,
    // and the next byte stored as the category.
    a.sEmergencyErrorCode = static_cast<uint16_t>(t.acDaten[0] | t.acDaten[1] << 8);
    a.cErrorRegister = t.acDaten[2];
    a.cKategorieError = t.acDaten[3];
    a.bEmergencyEmpfangen = 1;
}

void AntriebEmcyVonIndex(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    AntriebEmcyEmpfangen(*a, *t);
}

void AntriebPositionEmpfangen(AchsData& a, const tCanEmpfangsTelegramm& t, int erstesByte) {
    // Reads 32 bits from `erstesByte` on. Resetting the SYNC counter here is what keeps
    // AntriebPruefeSyncAntwort from raising its time-out.
    a.lKVLIstPosition = static_cast<int32_t>(SdoAbortCodeLesen(t.acDaten + erstesByte));
    a.cKVLSyncZaehler = 0;
    a.bKVLNeueIstPosition = 1;
}

void AntriebPositionVonIndex(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    AntriebPositionEmpfangen(*a, *t);
}

void AntriebEingangswortSetzen(uint32_t achse, uint16_t wert) {
    // Each axis has four input words from 256 on, so axis 0 uses word 256 and axis 2 uses word
    // 264. Words past ANZAHL_EA_WORTE are skipped.
    const uint32_t wort = 256 + 4 * achse;
    if (wort < static_cast<uint32_t>(ANZAHL_EA_WORTE)) Eingaenge[wort] = wert;
}

void AntriebEingangsbyteSetzen(uint32_t achse, uint8_t wert) {
    const uint32_t wort = 256 + 4 * achse;
    if (wort < static_cast<uint32_t>(ANZAHL_EA_WORTE)) {
        // Only the low byte is replaced; the high byte keeps its value.
        Eingaenge[wort] = static_cast<uint16_t>((Eingaenge[wort].load() & 0xFF00) | wert);
    }
}

// ---- RPDO sender ---------------------------------------------------------------------------------

int AntriebRpdoSenden(uint32_t knotenIndex, uint16_t basis, const uint8_t* daten, uint8_t laenge,
                      bool schluesselMerken) {
    // The node index is bounded by ANZAHL_ACHS_RECORDS, as in AntriebAchseVonIndex, and an index
    // out of range returns 1.
    if (knotenIndex >= static_cast<uint32_t>(ANZAHL_ACHS_RECORDS)) return 1;
    const tMCSD& k = atMCSD[knotenIndex];
    if (laenge > 8) laenge = 8;
    tCanSendeRahmen r{};
    r.acSchluessel[0] = k.acArbitration[0];
    r.acSchluessel[1] = k.acArbitration[1];
    // The function code sits in the identifier's upper bits: 0x080 per 0x10 of
    // the first arbitration byte.
    r.acArbitration[0] = static_cast<uint8_t>(k.acArbitration[0] + (basis >> 3));
    r.acArbitration[1] = k.acArbitration[1];
    std::memcpy(r.acDaten, daten, laenge);
    r.cDatenAnzahl = laenge;
    // Data length in the upper nibble with 8 in the lower bits; 8 data bytes give 0x88.
    r.cKonfiguration = static_cast<uint8_t>(laenge << 4 | 8);
    r.ohneSchluessel = !schluesselMerken;
    return CanRahmenSenden(r, CanSendeFolge::Allgemein);
}

int AntriebRpdoZweiWorteSenden(int32_t knotenIndex, uint16_t basis, int32_t erstes, int32_t zweites,
                               bool schluesselMerken) {
    // A negative node index gives 1, the same result as an index out of range.
    if (knotenIndex < 0) return 1;
    const uint32_t w[2] = {static_cast<uint32_t>(erstes), static_cast<uint32_t>(zweites)};
    uint8_t d[8];
    // Both words are stored little-endian: erstes 0x12345678 gives bytes 0x78, 0x56, 0x34, 0x12 in
    // d[0..3], and zweites fills d[4..7] the same way.
    for (int i = 0; i < 4; ++i) {
        d[i] = static_cast<uint8_t>(w[0] >> (8 * i));
        d[4 + i] = static_cast<uint8_t>(w[1] >> (8 * i));
    }
    return AntriebRpdoSenden(static_cast<uint32_t>(knotenIndex), basis, d, 8, schluesselMerken);
}
