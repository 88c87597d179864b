// vennaFLUX drive module (drive type 32).
#include "drives/cia402/vennaflux.h"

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

// The vennaFLUX states carry the same names as those of the command-code
// drives.
const char vennaFLUX_ZustandsNamen[VENNAFLUX_ANZAHL_ZUSTANDSNAMEN][80] = {RQ3_ZUSTANDS_LISTE(RQ3_ZUSTAND_TEXT)};

// The text comes from the shared AntriebZustandsName with this module's table, so the state texts
// follow RQ3_ZUSTANDS_LISTE.
const char* vennaFLUX_ZustandsName(int32_t zustand) {
    return AntriebZustandsName(vennaFLUX_ZustandsNamen, zustand);
}

// The macro's arguments are index, sub-index, size in bytes and value; the value is cast to
// uint32_t, so constants such as 0x8006 and 0 go in bit for bit.
#define VF_E(index, sub, groesse, wert) {index, sub, 0, static_cast<uint32_t>(wert), groesse, 0, {}}
// Seven entries are sent in this order. 0x1800:2 gets 1, which in CANopen makes TPDO1 go out on
// every SYNC. 0x1800:3 and 0x6040 are 2-byte writes. Both sub-indices of 0x607B and 0x607D get 0
// with 4 bytes. The array size comes from VENNAFLUX_ANZAHL_INIT, so a new entry also needs that
// count raised.
const tSDOListenEintrag vennaFLUX_InitTabelle[VENNAFLUX_ANZAHL_INIT] = {
    VF_E(0x1800, 2, 1, 1), VF_E(0x1800, 3, 2, 0), VF_E(0x6040, 0, 2, 0x8006), VF_E(0x607B, 1, 4, 0),
    VF_E(0x607B, 2, 4, 0), VF_E(0x607D, 1, 4, 0), VF_E(0x607D, 2, 4, 0),
};
#undef VF_E

namespace {

using namespace antrieb;

// The limit handed to the shared sync-answer check in vennaFLUX_PruefeSyncAntwort.
constexpr int8_t SYNC_GRENZE = 3;

// The controlword is stored first because vennaFLUX_SendeRPDO1 builds its frame from
// lKVLControlwort and the current lKVLZielPosition; true only when that call returns 0. Every
// controlword therefore also resends the target, so a new target must be set before the Cw that is
// to carry it.
bool Cw(AchsData& a, uint16_t cw) {
    a.lKVLControlwort = cw;
    return vennaFLUX_SendeRPDO1(a) == 0;
}
// The answer waits of the module end in the communication time-out.
bool Warten(tMCSD& k) { return AntriebAntwortAbwarten(k, VF_KOMM_TIMEOUT_ERKANNT); }
// A wait for the statusword `muster` under `maske` (true when it shows); a
// drive fault ends it in the fault state.
bool StatusWarten(tMCSD& k, const AchsData& a, uint16_t maske, uint16_t muster) {
    // The fault flag is tested before the pattern, so a faulted drive never counts as reached; the
    // fault path and the wait path both return false.
    if (Fehler(a)) {
        Gehe(k, VF_FEHLER_ERKANNT);
    } else if ((Sw(a) & maske) == muster) {
        return true;
    } else {
        // A drive that never shows the pattern runs into VF_KOMM_TIMEOUT_ERKANNT through
        // AntriebAntwortAbwarten.
        Warten(k);
    }
    return false;
}

// ---- intake ----------------------------------------------------------------------------------

constexpr tAntriebAnnahme ANNAHME = {
    VF_ERKANNT,
    VF_HOLE_DEVICE_TYPE,
    VF_PRUEFE_DEVICE_TYPE,
    VF_PREOPERATIONAL,
    VF_FREIGABE,
    VF_ZURUECKSETZEN_FREIGABE,
    VF_RESET_LEISTUNGSTEIL,
    VF_FAHRT_STARTEN,
    VF_FEHLER_ERKANNT,
    VF_NEUE_ACHSWERTE,
    vennaFLUX_LadeBeschleunigungen,
    vennaFLUX_LadeFahrparameter,
    true,
    false,
};

// The requests at rest: ramps and parameters, else a new speed by SDO.
void NimmRuhe(tMCSD& k, AchsData& a, bool eingeschaltet) {
    // Ramps and parameter requests come first; a new speed is only looked at when none of them was
    // taken.
    if (AntriebNimmRampenOderParameter(k, a, ANNAHME, eingeschaltet)) return;
    // The flag is taken by AntriebNimm; state 48 then downloads the speed, and its success path
    // returns through AntriebZurueckNachListe.
    if (AntriebNimm(a.bKVLNeueGeschwindigkeit)) AntriebZustandMitSicherung(k, VF_GESCHWINDIGKEIT);
}

// Runs first in each step of vennaFLUX_Zustandsmaschine and maps the pending axis requests of the
// current state to a next state through the shared intake helpers and the ANNAHME table; states
// without a row here take no request.
void Annahme(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case VF_GRUNDSTELLUNG:
            AntriebNimmIdentifizierenOderPruefen(k, a, ANNAHME);
            break;
        case VF_ERKANNT:
            AntriebAnnahmeErkannt(k, a, ANNAHME);
            break;
        case VF_INITIALISIERT:
            // At rest and not enabled: when the shared initialised intake takes nothing, ramps,
            // parameters and a new speed are checked with eingeschaltet false.
            if (!AntriebAnnahmeInitialisiert(k, a, ANNAHME)) NimmRuhe(k, a, false);
            break;
        case VF_FREIGABE:
            AntriebAnnahmeFreigabe(k, a, ANNAHME);
            break;
        case VF_EINGESCHALTET:
            // Enabled at rest, the order is the shared enabled intake, then homing with the two
            // position setters and state 18, then the rest requests; the empty branches end the
            // chain once one of them took a request.
            if (AntriebAnnahmeEingeschaltet(k, a, ANNAHME)) {
            } else if (AntriebNimmReferenzfahrt(k, a, vennaFLUX_SetzeReferenzfahrtPosition,
                                                vennaFLUX_SetzeReferenzpunktPosition, VF_REFERENZFAHRT)) {
            } else {
                NimmRuhe(k, a, true);
            }
            break;
        case VF_MOVE:
            // A stop request wins over the shared move intake; AntriebNimmStopp chooses between
            // state 21 and the quick stop state 44.
            if (!AntriebNimmStopp(k, a, VF_STOPPE_ACHSE, VF_QUICKSTOPP)) AntriebParameterFahrt(k, a, ANNAHME);
            break;
        case VF_POSITION_ERREICHT:
            AntriebParameterFahrt(k, a, ANNAHME);
            break;
        case VF_SDO_TIMEOUT:
        case VF_SDO_FEHLER:
        case VF_KOMM_TIMEOUT:
        case VF_FEHLER:
        case VF_CW_TIMEOUT:
        case VF_SYNC_TIMEOUT:
            // A disable request leaves the error state: the drive is not enabled.
            AntriebAnnahmeFehler(k, a, ANNAHME, VF_INITIALISIERT);
            break;
        case VF_INIT_SDO_FEHLER:
            // After an init SDO error only a check request leads on, back to VF_ERKANNT.
            AntriebNimmPruefen(k, a, VF_ERKANNT, ANNAHME);
            break;
        case VF_REMOTE_GESPERRT:
            AntriebAnnahmeRemoteGesperrt(k, a, ANNAHME);
            break;
        default:
            break;
    }
}

// ---- working states ----------------------------------------------------------------------------

// Check: 0x1000 of profile 402, of any type.
bool ProfilPasst(tMCSD& k) {
    // AntriebProfilSpeichern fills wGeraeteProfilNummer, which this check and state
    // VF_PREOPERATIONAL both read.
    AntriebProfilSpeichern(k);
    return k.wGeraeteProfilNummer == PROFIL_CIA402;
}

// The controlword in the form the shared handshakes send it.
bool CwRahmen(tMCSD&, AchsData& a, uint16_t cw) { return Cw(a, cw); }

// The enable: the fault reset (sub-steps 0 and 1), then the shared CiA 402
// handshake; with the fault bit clear it begins with the controlword 6 that
// waits for ready to switch on.
void Freigabe(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
            // Bit 3 (0x0008) is the same bit the TPDO1 parser stores in bKVLFehler; when it is
            // clear, the jump to sub-step 4 lands in the shared handshake and the reset is
            // skipped.
            if ((Sw(a) & 0x0008) == 0) {
                SubSetzen(k, 4);
            } else {
                // 0x86 is 0x06 with 0x80 added; the send result, the wait of 100 and the next
                // sub-step 1 go to AntriebGesendet.
                AntriebGesendet(k, Cw(a, 0x86), 100, 1);
            }
            break;
        case 1:
            AntriebFehlerQuittungWarten(k, a, 3, 2);
            break;
        default:
            AntriebFreigabeCia402(k, a, CwRahmen, VF_FEHLER_ERKANNT, VF_EINGESCHALTET);
            break;
    }
}

// Disabling: sub-step 0 (default) sends 0x06, sub-step 1 waits until bits 0 and 5 (0x0021) both
// show, and sub-step 2 sends 0x06 again and hands the node back to VF_INITIALISIERT. A second 0x06
// that is not queued is tried again on the next call.
void Abschalten(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if (StatusWarten(k, a, 0x0021, 0x0021)) SubSetzen(k, 2);
            break;
        case 2:
            if (Cw(a, 0x06)) {
                AntriebAbschaltenFertig(k, a, VF_INITIALISIERT);
            }
            break;
        default:
            AntriebGesendet(k, Cw(a, 0x06), 1000, 1);
            break;
    }
}

// Homing sends 0x200F, which is 0x0F plus bit 13. Sub-step 1 then waits for mask 0x016F to read
// 0x0127, that is bits 0, 1, 2, 5 and 8 set with bits 3 and 6 clear. Sub-steps 2 and 3 are
// skipped; 4 sends 0x0F and 5 waits for 0x0027 under 0x006F before reporting the homing done.
void Referenzfahrt(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if (StatusWarten(k, a, 0x016F, 0x0127)) SubSetzen(k, 4);
            break;
        case 4:
            AntriebGesendet(k, Cw(a, 0x0F), 1000, 5);
            break;
        case 5:
            if (StatusWarten(k, a, 0x006F, 0x0027)) {
                Gehe(k, VF_EINGESCHALTET);
                a.lStatus = ANTW_REFERENZFAHRT_BEENDET;
            }
            break;
        default:
            AntriebGesendet(k, Cw(a, 0x200F), 1000, 1);
            break;
    }
}

// 0x1F (0x0F plus bit 4) starts the move and the axis is answered as running once the frame is
// queued. Sub-step 1 waits for bits 0, 1, 2, 5 and 12 (0x1027); then 0x0F takes bit 4 back and the
// node goes to VF_MOVE. The target travels in the same frames, taken from lKVLZielPosition.
void FahrtStarten(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 1:
            if (StatusWarten(k, a, 0x1027, 0x1027)) SubSetzen(k, 2);
            break;
        case 2:
            if (Cw(a, 0x0F)) Gehe(k, VF_MOVE);
            break;
        default:
            if (AntriebGesendet(k, Cw(a, 0x1F), 1000, 1)) a.lStatus = ANTW_LAEUFT;
            break;
    }
}

// Halt (0x10F) or quick stop (0x0B); both end by taking the actual position
// as the new target with the drive enabled. A drive that does not follow
// within the count of the second half (sub-steps 3 to 5) ends in the abort
// report of state 25: the bytes of the last SDO answer through the abort
// mapping, with the last SDO object.
bool HaltWarten(tMCSD& k) { return AntriebAntwortAbwarten(k, VF_SDO_FEHLER_ERKANNT); }

void Anhalten(tMCSD& k, AchsData& a, bool schnell) {
    // In sub-step 0 the stop command goes out even with the fault bit set; from sub-step 1 on, a
    // fault ends in the fault state.
    if (Fehler(a) && Sub(k) >= 1) {
        Gehe(k, VF_FEHLER_ERKANNT);
        return;
    }
    switch (Sub(k)) {
        case 1:
            // Quick stop needs mask 0x0427 to read 0x0407, that is bits 0, 1, 2 and 10 set with
            // bit 5 clear. Halt needs mask 0x4027 to read 0x4027, that is bits 0, 1, 2, 5 and 14
            // set. The position flag is cleared so that sub-step 2 waits until it is set again.
            if (schnell ? (Sw(a) & 0x0427) == 0x0407 : (Sw(a) & 0x4027) == 0x4027) {
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 2);
            }
            break;
        case 2:
            if (a.bKVLNeueIstPosition.load() != 0) {
                // The target is taken from the actual position before Cw, so the 0x0F frame
                // already carries it and the drive holds where it stopped.
                a.lKVLZielPosition = a.lKVLIstPosition.load();
                AntriebGesendet(k, Cw(a, 0x0F), 500, 3);
            }
            break;
        case 3:
            // The drive must confirm 0x0F: the quick stop needs bits 0, 1, 2 and 5 back, and the
            // halt also needs bit 14 cleared. Then 0x1F raises bit 4 to hand over the new target.
            if (schnell ? (Sw(a) & 0x0027) == 0x0027 : (Sw(a) & 0x4027) == 0x0027) {
                AntriebGesendet(k, Cw(a, 0x1F), 500, 4);
            } else {
                HaltWarten(k);
            }
            break;
        case 4:
            // Bit 12 together with bits 0, 1, 2 and 5 acknowledges the target, and 0x0F then drops
            // bit 4 again.
            if ((Sw(a) & 0x1027) == 0x1027) {
                if (Cw(a, 0x0F)) SubSetzen(k, 5);
            } else {
                HaltWarten(k);
            }
            break;
        case 5:
            // Bit 10, which the TPDO1 parser also stores as bKVLInPosition, together with bits 0,
            // 1, 2 and 5 ends the stop with the drive still enabled.
            if ((Sw(a) & 0x0427) == 0x0427) {
                if (Cw(a, 0x0F)) {
                    Gehe(k, VF_EINGESCHALTET);
                    a.lStatus = ANTW_GESTOPPT;
                }
            } else {
                HaltWarten(k);
            }
            break;
        default:
            // Sub-step 0 sends 0x0B for the quick stop or 0x10F (0x0F plus bit 8) for the halt,
            // then waits in sub-step 1.
            AntriebGesendet(k, Cw(a, schnell ? 0x0B : 0x10F), 1000, 1);
            break;
    }
}

// The power-stage reset starts with controlword 6.
void ResetLeistungsteil(tMCSD& k, AchsData& a) { AntriebResetCia402(k, a, CwRahmen, 0x06, VF_INITIALISIERT); }

// An upload of sub-index 2 of `index` over the sub-steps `sende` and `sende` + 1.
bool GrenzeGelesen(tMCSD& k, uint16_t index, int32_t sende) {
    // Command 0x40 is the CANopen upload of 4 bytes. `sende` and `sende` + 1 are the sub-steps
    // AntriebSdoEinzeln uses, and states 25 and 23 are handed to AntriebSdoFertig.
    return AntriebSdoFertig(k, AntriebSdoEinzeln(k, 0x40, index, 2, 0, 4, sende, sende + 1), VF_SDO_FEHLER_ERKANNT,
                            VF_SDO_TIMEOUT_ERKANNT);
}

void GrenzenLesen(tMCSD& k) {
    // Sub-steps 0 and 1 read 0x4E81:2 into word 0, and sub-steps 2 and 3 read 0x4E83:2 into word
    // 4, so the two reads never share a sub-step.
    if (Sub(k) <= 1) {
        if (GrenzeGelesen(k, 0x4E81, 0)) {
            vennaFLUX_AntriebsGrenzen[0] = static_cast<int32_t>(AntriebSdoAntwortWert(k));
            SubSetzen(k, 2);
        }
    } else if (GrenzeGelesen(k, 0x4E83, 2)) {
        // The answer is divided by 1000 as an unsigned value before the cast: 250000 stores 250,
        // and any answer below 1000 stores 0.
        vennaFLUX_AntriebsGrenzen[4] = static_cast<int32_t>(AntriebSdoAntwortWert(k) / 1000u);
        Gehe(k, VF_LESE_TRENNZEIT);
    }
}

void GeschwindigkeitSenden(tMCSD& k, AchsData& a) {
    // Command 0x23 is the expedited 4-byte download; lKVLAktuellFrequenz goes to 0x6081:0 with
    // sub-steps 0 and 1.
    const int r = AntriebSdoEinzeln(k, 0x23, 0x6081, 0, static_cast<uint32_t>(a.lKVLAktuellFrequenz.load()), 4, 0, 1);
    // Result 1 returns to the saved state, 2 goes to state 39, and 3 counts a repetition and sends
    // again from sub-step 0; any other result changes nothing here.
    if (r == 1) {
        AntriebZurueckNachListe(k);
    } else if (r == 2) {
        Gehe(k, VF_INIT_SDO_FEHLER_ERKANNT);
    } else if (r == 3) {
        k.lAnzahlWiederholenDaSdoPdoTimeout = k.lAnzahlWiederholenDaSdoPdoTimeout.load() + 1;
        SubSetzen(k, 0);
    }
}

// The abort report of VF_SDO_FEHLER_ERKANNT is the module's own.
constexpr tAntriebMeldungen MELDUNGEN = {
    VF_SDO_TIMEOUT_ERKANNT, VF_SDO_TIMEOUT,
    -1, -1,
    VF_INIT_SDO_FEHLER_ERKANNT, VF_INIT_SDO_FEHLER,
    VF_KOMM_TIMEOUT_ERKANNT, VF_KOMM_TIMEOUT,
    VF_SYNC_TIMEOUT_ERKANNT, VF_SYNC_TIMEOUT,
};

// Runs after Annahme in the same step: each node state does one call's work and sets the next
// state or sub-step; states without their own row go to AntriebMelden with the MELDUNGEN pairs.
void Ausfuehren(tMCSD& k, AchsData& a) {
    switch (Zustand(k)) {
        case VF_HOLE_DEVICE_TYPE:
            AntriebIdentifizieren(k, a);
            break;
        case VF_PRUEFE_DEVICE_TYPE:
            AntriebPruefenMit(k, a, 0x1000, 0, VF_ERKANNT, ProfilPasst);
            break;
        case VF_PREOPERATIONAL:
            // The node is put pre-operational only when the saved profile is 402 and the vendor id
            // is 453; state 5 and the value 100 are handed on.
            AntriebPreoperationalWennPasst(
                k, k.wGeraeteProfilNummer == PROFIL_CIA402 && k.lVendorID == VENNAFLUX_HERSTELLER,
                VF_WARTE_PREOPERATIONAL, 100);
            break;
        case VF_WARTE_PREOPERATIONAL:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                // The node's list is set to no entries before state 47; once its list step ends,
                // AntriebInitListeBeginnen gets the init table builder together with states 47 and
                // 6.
                vennaFLUX_LeereSdoListe(k);
                Gehe(k, VF_LEERE_LISTE);
            }
            break;
        case VF_LEERE_LISTE:
            if (AntriebListeSchritt(k, VF_SDO_FEHLER_ERKANNT, VF_SDO_TIMEOUT_ERKANNT)) {
                AntriebInitListeBeginnen(k, vennaFLUX_InitSdoTabelle, VF_LEERE_LISTE, VF_PDO_MAPPING);
            }
            break;
        case VF_PDO_MAPPING:
            // An abort and a time-out of the init list both lead to state 39.
            if (AntriebListeSchritt(k, VF_INIT_SDO_FEHLER_ERKANNT, VF_INIT_SDO_FEHLER_ERKANNT)) Gehe(k, VF_START_NODE);
            break;
        case VF_START_NODE:
            AntriebStartNodeSenden(k, VF_WARTE_START_NODE, 500);
            break;
        case VF_WARTE_START_NODE:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                // The sync counter and lKVLTrennzeit are zeroed before the limits are read; state
                // 12 later waits until the counter reads 0 and 0x06 was queued.
                a.cKVLSyncZaehler = 0;
                a.lKVLTrennzeit = 0;
                Gehe(k, VF_LESE_GRENZEN);
            }
            break;
        case VF_LESE_GRENZEN:
            GrenzenLesen(k);
            break;
        case VF_LESE_TRENNZEIT:
            if (a.cKVLSyncZaehler.load() == 0 && Cw(a, 0x06)) AntriebInitialisiertFertig(k, a, VF_INITIALISIERT);
            break;
        case VF_INITIALISIERT:
            // The system R-registers 110..125 subtract this reference from the
            // axis position; it stays 0 while the node rests initialised.
            a.fManuellIstPosition = 0.0f;
            break;
        case VF_FREIGABE:
            Freigabe(k, a);
            break;
        case VF_EINGESCHALTET:
            // Enabled at rest, the only supervision is the fault flag from TPDO1.
            if (Fehler(a)) Gehe(k, VF_FEHLER_ERKANNT);
            break;
        case VF_ZURUECKSETZEN_FREIGABE:
            Abschalten(k, a);
            break;
        case VF_REFERENZFAHRT:
            Referenzfahrt(k, a);
            break;
        case VF_FAHRT_STARTEN:
            FahrtStarten(k, a);
            break;
        case VF_MOVE:
            if (Fehler(a)) {
                Gehe(k, VF_FEHLER_ERKANNT);
            } else if ((Sw(a) & 0x1427) == 0x0427) {
                Gehe(k, VF_POSITION_ERREICHT);
            }
            break;
        case VF_POSITION_ERREICHT:
            // Reported for one call only: in the next call Annahme still serves state 41, then the
            // node rests enabled.
            a.lStatus = ANTW_ZIEL_ERREICHT;
            Gehe(k, VF_EINGESCHALTET);
            break;
        case VF_STOPPE_ACHSE:
            Anhalten(k, a, false);
            break;
        case VF_QUICKSTOPP:
            Anhalten(k, a, true);
            break;
        case VF_SDO_FEHLER_ERKANNT:  // the abort report with the axis number
            // The abort is reported with the axis number, then the node rests in state 26, where
            // the error intake applies.
            AntriebMeldeSdoAbbruch(k, a);
            Gehe(k, VF_SDO_FEHLER);
            break;
        case VF_FEHLER_ERKANNT:
            // Two 0x06 frames go out in two calls, in states 29 and 38, before the error code is
            // fetched; each one is tried again until it is queued.
            if (Cw(a, 0x06)) Gehe(k, VF_FEHLER_ZWEI);
            break;
        case VF_FEHLER_ZWEI:
            if (Cw(a, 0x06)) Gehe(k, VF_HOLE_ERROR_CODE);
            break;
        case VF_HOLE_ERROR_CODE:
            // The error number 380 and the states 30 and 13 go to the shared reader.
            AntriebFehlerCodeMelden(k, a, VENNAFLUX_FEHLERNUMMER, VF_FEHLER, VF_INITIALISIERT);
            break;
        case VF_RESET_LEISTUNGSTEIL:
            ResetLeistungsteil(k, a);
            break;
        case VF_NEUE_ACHSWERTE:
            // Sends the list set up by the load functions, then returns the node to where it was.
            if (AntriebListeSchritt(k, VF_SDO_FEHLER_ERKANNT, VF_SDO_TIMEOUT_ERKANNT)) {
                AntriebZurueckNachListe(k);
            }
            break;
        case VF_GESCHWINDIGKEIT:
            GeschwindigkeitSenden(k, a);
            break;
        default:
            AntriebMelden(k, a, MELDUNGEN);
            break;
    }
}

// Overwrites slot i of the node's list; the count later given to CanSdoListeSetzen decides how
// many slots are sent.
void Eintrag(tMCSD& k, int i, uint16_t index, int32_t wert) {
    k.atSDOListe[i] = SdoListenEintrag(index, 0, static_cast<uint32_t>(wert), 4);
}

}  // namespace

// Intake runs before execution on each call, so a request taken here has its new state's body run
// in the same call.
void vennaFLUX_Zustandsmaschine(tMCSD& k, AchsData& a) {
    Annahme(k, a);
    Ausfuehren(k, a);
}

int32_t vennaFLUX_PruefeSyncAntwort(tMCSD& k, int achse) {
    // The three states listed go to the shared check together with the count 3, which must match
    // the array, along with SYNC_GRENZE and state 35.
    static constexpr int32_t AUSNAHMEN[] = {VF_SYNC_TIMEOUT, VF_INIT_SDO_FEHLER_ERKANNT, VF_INIT_SDO_FEHLER};
    return AntriebPruefeSyncAntwortVonIndex(k, achse, SYNC_GRENZE, AUSNAHMEN, 3, VF_SYNC_TIMEOUT_ERKANNT);
}

void vennaFLUX_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    // For an unknown axis index or a null frame, nothing is stored.
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    // Bytes 0 and 1 form the statusword, low byte first: 0x37, 0x06 give 0x0637, bKVLInPosition
    // 0x04 from bit 10, and bKVLFehler 0 from bit 3. The flags keep the raw bit value, not 1.
    a->sKVLStatus = static_cast<uint16_t>(d[0] | d[1] << 8);
    a->bKVLInPosition = static_cast<uint8_t>(d[1] & 0x04);
    a->bKVLFehler = static_cast<uint8_t>(d[0] & 0x08);
    // Referenced and both limit switches are set to fixed values whatever the frame holds.
    a->bKVLAntriebReferenziert = 1;
    a->bKVLEndschalterPositiv = 0;
    a->bKVLEndschalterNegativ = 0;
    // The position is read starting at byte 2.
    AntriebPositionEmpfangen(*a, *t, 2);
    // The axis's first input byte gets the statusword's high byte, the second its low byte.
    AntriebEingangswortSetzen(achse, static_cast<uint16_t>(d[1] | d[0] << 8));
}

void vennaFLUX_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { AntriebEmcyVonIndex(achse, t); }

int vennaFLUX_SendeRPDO1(const AchsData& a) {
    // A node index below 0 sends nothing and returns 1, the same result as no free transmit
    // object.
    if (a.lKnotenIndex < 0) return 1;
    const uint32_t cw = a.lKVLControlwort.load();
    const uint32_t z = static_cast<uint32_t>(a.lKVLZielPosition.load());
    // Controlword in bytes 0 and 1 and target in bytes 2 to 5, low byte first: 0x0F with target -2
    // gives 0F 00 FE FF FF FF.
    const uint8_t d[6] = {static_cast<uint8_t>(cw),      static_cast<uint8_t>(cw >> 8), static_cast<uint8_t>(z),
                          static_cast<uint8_t>(z >> 8), static_cast<uint8_t>(z >> 16), static_cast<uint8_t>(z >> 24)};
    // 0x200 is the CANopen RPDO1 function code; the node index is passed alongside it.
    return AntriebRpdoSenden(static_cast<uint32_t>(a.lKnotenIndex), 0x200, d, 6);
}

// ---- list builders ------------------------------------------------------------------------------------

int32_t vennaFLUX_InitSdoTabelle(tMCSD& k) {
    // Loads the seven constant entries and returns 0 every time.
    CanSdoListeSetzen(k, vennaFLUX_InitTabelle, VENNAFLUX_ANZAHL_INIT);
    return 0;
}

int32_t vennaFLUX_LeereSdoListe(tMCSD& k) {
    // Count 0 with the node's own array: the list has no entries.
    CanSdoListeSetzen(k, k.atSDOListe, 0);
    return 0;
}

int32_t vennaFLUX_LadeBeschleunigungen(tMCSD& k, AchsData& a) {
    // Both ramp objects receive the same value, lKVLBeschleunigung.
    Eintrag(k, 0, 0x6083, a.lKVLBeschleunigung.load());
    Eintrag(k, 1, 0x6084, a.lKVLBeschleunigung.load());
    CanSdoListeSetzen(k, k.atSDOListe, 2);
    return 0;
}

int32_t vennaFLUX_LadeFahrparameter(tMCSD& k, AchsData& a) {
    Eintrag(k, 0, 0x6083, a.lKVLBeschleunigung.load());
    Eintrag(k, 1, 0x6084, a.lKVLBeschleunigung.load());
    // Besides the two ramps, 0x6085 gets lKVLNotVerzoegerung and 0x6081 the current speed; all
    // four are 4-byte values at sub-index 0.
    Eintrag(k, 2, 0x6085, a.lKVLNotVerzoegerung.load());
    Eintrag(k, 3, 0x6081, a.lKVLAktuellFrequenz.load());
    CanSdoListeSetzen(k, k.atSDOListe, 4);
    return 0;
}

namespace {
// The position given in user units becomes the home position in increments
// and the target the drive takes.
void ReferenzPositionUebernehmen(AchsData& a, float position) {
    // User units times fSkalierung: 12.5 at a scaling of 1000 gives 12500 increments, which become
    // both the home position and the target.
    a.lReferenzpunkt = SaettigeZuInt32(position * a.fSkalierung.load());
    a.lKVLZielPosition = a.lReferenzpunkt.load();
}
}  // namespace

int32_t vennaFLUX_SetzeReferenzfahrtPosition(tMCSD&, AchsData& a) {
    // Homing takes fReferenzpunkt; the reference point setter below takes fReferenzSetzPosition
    // instead.
    ReferenzPositionUebernehmen(a, a.fReferenzpunkt.load());
    return 0;
}

int32_t vennaFLUX_SetzeReferenzpunktPosition(tMCSD&, AchsData& a) {
    ReferenzPositionUebernehmen(a, a.fReferenzSetzPosition.load());
    return 0;
}
