// orbiDYN drive module (drive type 16).
#include "drives/cia402/orbidyn.h"

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "drives/cia402/drive_file.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/intake.h"
#include "drives/cia402/module_fields.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/parsers.h"

// Written out by hand rather than from a state list, so a new state needs its row added here in
// number order, its text starting with the number.
const char orbiDyn_ZustandsNamen[ORBIDYN_ANZAHL_ZUSTANDSNAMEN][80] = {
    "0 IST_IN_GRUNDSTELLUNG",
    "1 HOLE_VOM_SLAVE_DEVICE_TYPE",
    "2 PRUEFE_OB_DEVICE_TYPE_DA",
    "3 ERKANNT",
    "4 SET_ENTER_PREOPERATIONAL_NODE",
    "5 WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE",
    "6 SET_PDO_MAPPING",
    "7 RESET_NODE",
    "8 WARTEZEIT_NACH_RESET_NODE",
    "9 SET_START_NODE",
    "10 WARTEZEIT_NACH_SET_START_NODE",
    "11 IST_KONFIGURIERT",
    "12 IST_INITIALISIERT",
    "13 MACHE_FREIGABE_DER_ACHSE",
    "14 IST_EINGESCHALTET",
    "15 MACHE_ZURUECKSETZEN_FREIGABE_DER_ACHSE",
    "16 LADE_PARAMETER_FUER_REFERENZFAHRT",
    "17 MACHE_REFERENZFAHRT",
    "18 STOPPE_REFERENZFAHRT",
    "19 MOVE_ACHSE",
    "20 STOPPE_ACHSE",
    "21 JOG_MOVE_ACHSE",
    "22 SDO_TIME_OUT_ERROR_ERKANNT",
    "23 SDO_TIME_OUT_ERROR",
    "24 SDO_KOMMUNIKATIONS_ERROR_ERKANNT",
    "25 SDO_KOMMUNIKATIONS_ERROR",
    "26 KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT",
    "27 KOMMUNIKATIONS_TIME_OUT_ERROR",
    "28 FEHLER_LEISTUNGSTEIL_ERKANNT",
    "29 FEHLER_LEISTUNGSTEIL",
    "30 CONTROLWORT_TIME_OUT_ERROR_ERKANNT",
    "31 CONTROLWORT_TIME_OUT_ERROR",
    "32 MACHE_RESET_LEISTUNGSTEIL",
    "33 TIME_OUT_BEI_SYNC_MESSAGE_ERKANNT",
    "34 TIME_OUT_BEI_SYNC_MESSAGE",
    "35 UEBERTRAGE_NEUE_ACHSWERTE",
};

const char* orbiDyn_ZustandsName(int32_t zustand) {
    return AntriebZustandsName(orbiDyn_ZustandsNamen, zustand);
}

// Negative values such as -305 are cast to uint32_t and keep their two's-complement bits; the
// fields the macro does not name are zero or empty.
#define OD_E(index, sub, groesse, wert) {index, sub, 0, static_cast<uint32_t>(wert), groesse, 0, {}}
// The list runs in this order: each PDO mapping is first cleared with sub 0 = 0, its entries
// follow, and the count in sub 0 is written last, as CANopen requires before a mapping changes.
const tSDOListenEintrag orbiDyn_InitTabelle[ORBIDYN_ANZAHL_INIT] = {
    OD_E(0x1A00, 0, 1, 0),          OD_E(0x1A00, 1, 4, 0x30020020), OD_E(0x1A00, 2, 4, 0x31200008),
    OD_E(0x1A00, 3, 4, 0x30010010), OD_E(0x1A00, 4, 4, 0x37B10008), OD_E(0x1A00, 0, 1, 4),
    OD_E(0x1800, 2, 1, 0xFF),       OD_E(0x1A01, 0, 1, 0),          OD_E(0x1A01, 1, 4, 0x60630020),
    OD_E(0x1A01, 0, 1, 1),          OD_E(0x1801, 2, 1, 1),          OD_E(0x1A02, 0, 1, 0),
    OD_E(0x1600, 0, 1, 0),          OD_E(0x1600, 1, 4, 0x30000008), OD_E(0x1600, 2, 4, 0x30040008),
    OD_E(0x1600, 3, 4, 0x37B20008), OD_E(0x1600, 0, 1, 3),          OD_E(0x1601, 0, 1, 0),
    OD_E(0x1601, 1, 4, 0x33000020), OD_E(0x1601, 2, 4, 0x37900020), OD_E(0x1601, 0, 1, 2),
    OD_E(0x3055, 0, 4, -305),       OD_E(0x3056, 0, 4, -304),       OD_E(0x3550, 0, 4, 2410),
    OD_E(0x3962, 0, 4, 2000),       OD_E(0x3350, 0, 4, 2410),       OD_E(0x3221, 0, 4, 10000),
    OD_E(0x3223, 0, 4, 10000),      OD_E(0x373C, 0, 4, 0),          OD_E(0x3341, 0, 4, 1000),
    OD_E(0x3343, 0, 4, 1000),       OD_E(0x3304, 0, 4, 768),        OD_E(0x3003, 0, 4, 7),
    OD_E(0x3004, 0, 4, 0),          OD_E(0x3080, 0, 4, 3),          OD_E(0x3000, 0, 4, 1),
    OD_E(0x3150, 0, 4, 0),
};
#undef OD_E

namespace {

using namespace antrieb;

// Values of lVendorID that the preoperational check accepts.
constexpr uint32_t HERSTELLER_1 = 313;
constexpr uint32_t HERSTELLER_2 = 599;
// Bits of the statusword from TPDO1 bytes 0 and 1.
constexpr uint16_t ST_EIN = 0x01;
constexpr uint16_t ST_FEHLER = 0x02;
constexpr uint16_t ST_LAEUFT = 0x08;
constexpr uint16_t ST_IN_POSITION = 0x10;
// Bits of bKVLZusatzStatus (TPDO1 byte 7) that end the homing wait.
constexpr uint8_t RF_FEHLER = 0x02;
constexpr uint8_t RF_FERTIG = 0x10;
// The limit passed to the SYNC answer supervision.
constexpr int8_t SYNC_GRENZE = 11;

uint16_t St(const AchsData& a) { return a.sKVLStatus.load(); }
// The drive is at rest: in position, or neither running nor in position.
bool Steht(const AchsData& a) { return (St(a) & ST_IN_POSITION) != 0 || (St(a) & (ST_LAEUFT | ST_IN_POSITION)) == 0; }
// RPDO1 with the command and enable bytes; true when queued.
bool Befehl(const AchsData& a, uint8_t kommando, uint8_t freigabe) {
    // A negative node index gives 1 from orbiDyn_SendeRPDO1, so this is false and the calling
    // sub-step sends again in the next call.
    return orbiDyn_SendeRPDO1(a.lKnotenIndex, kommando, freigabe) == 0;
}
bool Fahrauftrag(AchsData& a) { return orbiDyn_SendeFahrauftrag(a) == 0; }

// Every inline entry is a 4-byte download.
void Eintrag(tMCSD& k, int i, uint16_t index, uint8_t sub, int32_t wert) {
    k.atSDOListe[i] = SdoListenEintrag(index, sub, static_cast<uint32_t>(wert), 4);
}
void InlineListe(tMCSD& k, int anzahl) { CanSdoListeSetzen(k, k.atSDOListe, anzahl); }

// The ramp value R; false when the encoder increments are 0.
bool Rampe(const AchsData& a, int32_t& r) {
    // A zero increment count would divide by zero, so the caller leaves the ramp entries out.
    const int32_t inkremente = a.lInkrementeProUmdrehung.load();
    if (inkremente == 0) return false;
    // The product is taken in 64 bits before dividing, then saturated; e.g. acceleration 1000 and
    // 4000 increments give 1000 * 60000 / 4000 = 15000.
    r = SaettigeInt64ZuInt32(static_cast<int64_t>(a.lKVLBeschleunigung.load()) * 60000 / inkremente);
    return true;
}

// The two ramp entries (0x3340, 0x3342) from entry `n` on; none without
// encoder increments (the ramps cannot be converted and stay). The new count.
int RampenEintragen(tMCSD& k, const AchsData& a, int n) {
    // With 0 increments n comes back unchanged, so orbiDyn_LadeRampen then sets a list of 0
    // entries.
    int32_t r = 0;
    if (Rampe(a, r)) {
        Eintrag(k, n++, 0x3340, 0, r);
        Eintrag(k, n++, 0x3342, 0, r);
    }
    return n;
}

// One step of the current list; 22 on a time-out, 24 on an abort. True when done.
bool ListeSchritt(tMCSD& k) { return AntriebListeSchritt(k, OD_SDO_FEHLER_ERKANNT, OD_SDO_TIMEOUT_ERKANNT); }

// One 4-byte download (0x23) or upload (0x40) over the sub-steps `sende` and
// `sende` + 1; 24 on an abort, `zeitZustand` on a time-out. True with the answer.
bool Einzeln(tMCSD& k, uint8_t kommando, uint16_t index, uint8_t sub, uint32_t wert, int32_t sende,
             int32_t zeitZustand = OD_KOMM_TIMEOUT_ERKANNT) {
    // The request goes out in sub-step `sende` and is awaited in `sende` + 1, which is why the
    // callers list two sub-steps per case (4 and 5, 7 and 8).
    return AntriebSdoFertig(k, AntriebSdoEinzeln(k, kommando, index, sub, wert, 4, sende, sende + 1),
                            OD_SDO_FEHLER_ERKANNT, zeitZustand);
}

// The saved state is set to OD_INITIALISIERT after Gehe, so WartetNachInitFehler stays false for
// this error and the normal error rows (reset, disable, enable, check) apply.
void Melde332(tMCSD& k, AchsData& a, int32_t code) {
    FehlerAntriebNummerAn({KnotenId(k), FEHLER_ACHSE_BLEIBT}, FEHLER_ORBIDYN, KnotenId(k),
                          static_cast<uint32_t>(code));
    a.lStatus = ANTW_STOERUNG;
    Gehe(k, OD_ANTRIEBSFEHLER);
    k.lAktionUndKommunikationStatusGespeichert = OD_INITIALISIERT;
}

// Bytes 4 and 5 of the upload answer, low byte first, sign-extended through int16_t: 0xFE, 0xFF
// gives -2.
int32_t Code16(const tMCSD& k) { return static_cast<int16_t>(k.acSDOAntwort[4] | k.acSDOAntwort[5] << 8); }

// New axis values (1 parameters, 2 ramps, 3 ramps during a move): the list
// runs and the node returns to its state.
void ParameterAnforderung(tMCSD& k, AchsData& a) {
    const uint8_t wert = a.bKVLNeueAchsparameter.load();
    if (wert == 0) return;
    // Any value other than 2 and 3, 1 included, loads the axis parameters.
    if (wert == 2) {
        orbiDyn_LadeRampen(k, a);
    } else if (wert == 3) {
        orbiDyn_LadeRampenBeimFahren(k, a);
    } else {
        orbiDyn_LadeAchsParameter(k, a);
    }
    // The builder has set count, index and sub-step; starting the list saves the current state, to
    // which OD_PARAMETERLISTE returns when the list ends. The byte is cleared only after that.
    AntriebListeBeginnen(k, OD_PARAMETERLISTE);
    a.bKVLNeueAchsparameter = 0;
}

// The intake's states for the shared rows.
constexpr tAntriebAnnahme ANNAHME = {
    OD_ERKANNT,
    OD_HOLE_DEVICE_TYPE,
    OD_PRUEFE_DEVICE_TYPE,
    OD_PREOPERATIONAL,
    OD_FREIGABE,
    OD_FREIGABE_ZURUECK,
    OD_RESET_LEISTUNGSTEIL,
    OD_MOVE,
    OD_ANTRIEBSFEHLER_ERKANNT,
    OD_PARAMETERLISTE,
    nullptr,
    nullptr,
    false,
    false,
};

// The node waits in an error state that the mapping or COB-ID list led to
// (the lists run with the saved state 5): it is still pre-operational and
// not configured, so a power-stage reset must not call it initialised.
bool WartetNachInitFehler(const tMCSD& k) {
    const int32_t z = Zustand(k);
    return (z == OD_SDO_TIMEOUT || z == OD_SDO_FEHLER) &&
           k.lAktionUndKommunikationStatusGespeichert.load() == OD_WARTE_PREOPERATIONAL;
}

// The check request (tested): the current state saved, without a new list position.
bool NimmPruefen(tMCSD& k, AchsData& a) {
    if (a.bKVLPruefeObSlaveDa.load() == 0) return false;
    AntriebZustandMitSicherung(k, OD_PRUEFE_DEVICE_TYPE);
    return true;
}

// Runs before the state step in every call, so a request taken here already changes the state
// whose step runs below in the same call.
void Annahme(tMCSD& k, AchsData& a) {
    const int32_t z = Zustand(k);
    switch (z) {
        case OD_GRUNDSTELLUNG:
        case OD_ERKANNT:
            // Identify comes before check; the initialise request is taken only in OD_ERKANNT, not
            // in the base state.
            if (AntriebNimmIdentifizieren(k, a, ANNAHME) || NimmPruefen(k, a)) {
            } else if (z == OD_ERKANNT && AntriebNimm(a.bKVLStarteInitialisierung)) {
                AntriebZustandMitSicherung(k, OD_PREOPERATIONAL);
            }
            break;
        case OD_INITIALISIERT:
            if (AntriebAnnahmeInitialisiert(k, a, ANNAHME)) {
            } else if (a.bKVLLadeAntriebsDatei.load() != 0) {
                const int32_t r = orbiDyn_LadeAntriebsDatei(k, a);
                // 0: the first entry was found and the file runs from list position 0, returning
                // to OD_INITIALISIERT at its end; 1: the request is dropped; 2 (file busy): the
                // byte stays set and the file is opened again in the next call.
                if (r == 0) {
                    k.lSDOListenPosition = 0;
                    k.lAktionUndKommunikationStatusGespeichert = OD_INITIALISIERT;
                    Gehe(k, OD_ANTRIEBSDATEI);
                } else if (r == 1) {
                    a.bKVLLadeAntriebsDatei = 0;
                }
            } else {
                ParameterAnforderung(k, a);
            }
            break;
        case OD_FREIGABE:
            AntriebAnnahmeFreigabe(k, a, ANNAHME);
            break;
        case OD_EINGESCHALTET:
            // A stop request is not taken here: it stays pending for a state
            // that takes it.
            if (a.bKVLMacheZuruecksetzenFreigabe.load() != 0) {
                AntriebZustandMitSicherung(k, OD_FREIGABE_ZURUECK);
            } else if (AntriebNimmReset(k, a, ANNAHME)) {
            } else if (a.bKVLStarteAchse.load() != 0 || a.bKVLStarteGeladeneAchse.load() != 0) {
                // The target is copied into lKVLZielPosition, which orbiDyn_SendeFahrauftrag
                // sends; both start bytes are cleared so one request starts one move.
                a.lKVLZielPosition = a.lZielPosition.load();
                a.bKVLStarteAchse = 0;
                a.bKVLStarteGeladeneAchse = 0;
                Gehe(k, OD_MOVE);
            } else if (a.bKVLMacheReferenzfahrt.load() != 0) {
                // The homing byte stays set: Referenzfahrt's sub-step 3 reads whether it is 2, and
                // the byte is cleared when the homing ends, stops or fails.
                if (a.bKVLMacheReferenzfahrt.load() == 2) {
                    orbiDyn_LadeReferenzpunktSetzen(k, a);
                } else {
                    orbiDyn_LadeReferenzfahrtParameter(k, a);
                }
                Gehe(k, OD_REFERENZ_LADEN);
            } else {
                ParameterAnforderung(k, a);
            }
            break;
        case OD_REFERENZFAHRT:
            AntriebNimmReferenzfahrtStopp(k, a, OD_REFERENZ_STOPP);
            break;
        case OD_MOVE:
            if (AntriebNimm(a.bKVLSollGestopptWerden)) {
                Gehe(k, OD_STOPP);
            } else if (a.bKVLNeueAchsparameter.load() != 0) {
                // The move's sub-step is kept in lSDOSubStepAlt before the parameter list replaces
                // the state.
                k.lSDOSubStepAlt = Sub(k);
                ParameterAnforderung(k, a);
            }
            break;
        case OD_SDO_TIMEOUT:
        case OD_SDO_FEHLER:
        case OD_KOMM_TIMEOUT:
        case OD_ANTRIEBSFEHLER:
        case OD_CW_TIMEOUT:
        case OD_SYNC_TIMEOUT:
            if (WartetNachInitFehler(k)) {
                // The node never finished its initialisation: only the check
                // leads on, to "ERKANNT", where the initialise request sends
                // the lists again. The other requests stay pending.
                AntriebNimmPruefen(k, a, OD_ERKANNT, ANNAHME);
            } else if (AntriebNimmReset(k, a, ANNAHME) || AntriebNimmAusOhneFreigabe(a)) {
            } else if (AntriebNimm(a.bKVLMacheFreigabe)) {
                Gehe(k, OD_ANTRIEBSFEHLER_ERKANNT);  // the fault is read again, no state saved
            } else {
                NimmPruefen(k, a);
            }
            break;
        default:
            break;
    }
}

void Freigabe(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
            // Without a drive fault the clearing is skipped; with one, command 1 is sent and
            // sub-step 1 waits up to its answer time for the fault bit to drop.
            if (!Fehler(a)) {
                SubSetzen(k, 2);
            } else {
                AntriebGesendet(k, Befehl(a, 1, 0), 100, 1);
            }
            break;
        case 1:
            if (AntriebAntwortZeitAbgelaufen(k)) {
                SubSetzen(k, 7);
            } else if ((St(a) & ST_FEHLER) == 0) {
                SubSetzen(k, 2);
            } else {
                AntriebAntwortZeitZaehlen(k);
            }
            break;
        case 2:
            // The statusword is cleared before the enable command so that an ST_EIN left from an
            // earlier frame cannot end sub-step 3; only a later TPDO1 sets it again.
            a.sKVLStatus = 0;
            AntriebGesendet(k, Befehl(a, 0, 1), 1000, 3);
            break;
        case 3:
            // A time-out reads the drive's error number (sub-step 7); a fault bit leads to reading
            // the fault; otherwise the answer time counts on.
            if (AntriebAntwortZeitAbgelaufen(k)) {
                SubSetzen(k, 7);
            } else if ((St(a) & ST_EIN) != 0) {
                SubSetzen(k, 4);
            } else if ((St(a) & ST_FEHLER) != 0) {
                Gehe(k, OD_ANTRIEBSFEHLER_ERKANNT);
            } else {
                AntriebAntwortZeitZaehlen(k);
            }
            break;
        case 4:
        case 5:
            // Writes 2 to 0x3150, which the disable and the fault step set back to 0; after it a
            // 50-tick pause ends the enable.
            if (Einzeln(k, 0x23, 0x3150, 0, 2, 4)) {
                AntriebTimerSetzen(k, 50);
                SubSetzen(k, 6);
            }
            break;
        case 6:
            if (AntriebVerzoegerungAbgelaufen(k)) AntriebFreigabeFertig(k, a, OD_EINGESCHALTET);
            break;
        case 7:  // the drive's error number, read after a failed enable
        case 8:
            if (Einzeln(k, 0x40, 0x3001, 0, 0, 7)) Melde332(k, a, Code16(k));
            break;
        default:
            // An unknown sub-step starts the enable again.
            SubSetzen(k, 0);
            break;
    }
}

void Abschalten(tMCSD& k, AchsData& a) {
    switch (Sub(k)) {
        case 0:
        case 1:
            // Sub-steps 0 and 1 write 0 to 0x3150; after a 100-tick pause sub-step 3, taken by the
            // default, clears the statusword and sends command 0 with enable 0, and sub-step 4
            // waits for ST_EIN to drop.
            if (Einzeln(k, 0x23, 0x3150, 0, 0, 0)) {
                AntriebTimerSetzen(k, 100);
                SubSetzen(k, 2);
            }
            break;
        case 2:
            if (AntriebVerzoegerungAbgelaufen(k)) SubSetzen(k, 3);
            break;
        case 4:
            if ((St(a) & ST_EIN) == 0) {
                AntriebAbschaltenFertig(k, a, OD_INITIALISIERT);
            } else if ((St(a) & ST_FEHLER) != 0) {
                Gehe(k, OD_ANTRIEBSFEHLER_ERKANNT);
            }
            break;
        default:  // 3 and any unknown sub-step
            a.sKVLStatus = 0;
            if (Befehl(a, 0, 0)) SubSetzen(k, 4);
            break;
    }
}

void Referenzfahrt(tMCSD& k, AchsData& a) {
    // A drive fault ends the homing in any sub-step.
    if (Fehler(a)) {
        Gehe(k, OD_ANTRIEBSFEHLER_ERKANNT);
        return;
    }
    switch (Sub(k)) {
        case 0: {
            const uint8_t rf = a.bKVLZusatzStatus.load();
            if ((rf & RF_FERTIG) != 0) {
                // The position flag is cleared so that sub-step 1 waits until it is set again
                // after the homing finished.
                a.bKVLNeueIstPosition = 0;
                SubSetzen(k, 1);
            } else if ((rf & RF_FEHLER) != 0) {
                Gehe(k, OD_REFERENZ_FEHLER);
            }
            break;
        }
        case 1:
            if (a.bKVLNeueIstPosition.load() != 0) AntriebGesendet(k, Befehl(a, 0, 1), 100, 2);
            break;
        case 2:
            if (AntriebVerzoegerungAbgelaufen(k)) SubSetzen(k, 3);
            break;
        case 3:
            // Only a real homing with a non-zero offset moves on to the home point, at the second
            // homing speed; setting the home position (request 2) ends at once.
            if (a.lReferenzOffset.load() != 0 && a.bKVLMacheReferenzfahrt.load() != 2) {
                a.lKVLZielPosition = a.lReferenzpunkt.load();
                a.lKVLAktuellFrequenz = a.lKVLReferenzGeschwindigkeit2.load();
                AntriebGesendet(k, Fahrauftrag(a), 50, 4);
            } else {
                SubSetzen(k, 6);
            }
            break;
        case 4:
            // The counter is tested before it is decremented, and not decremented at all while
            // running: a value of 3 passes after four calls without ST_LAEUFT (3, 2, 1, then 0).
            if ((St(a) & ST_LAEUFT) != 0 || k.lSchrittTimeout-- < 1) SubSetzen(k, 5);
            break;
        case 5:
            if ((St(a) & ST_IN_POSITION) != 0) SubSetzen(k, 6);
            break;
        default:
            // The homing byte is cleared only here, at the end, and the speed set before the
            // answer.
            a.bKVLMacheReferenzfahrt = 0;
            AntriebDrehzahlSetzen(a);
            Gehe(k, OD_EINGESCHALTET);
            a.lStatus = ANTW_REFERENZFAHRT_BEENDET;
            break;
    }
}

void Fahren(tMCSD& k, AchsData& a) {
    if (Fehler(a)) {
        Gehe(k, OD_ANTRIEBSFEHLER_ERKANNT);
        return;
    }
    const int32_t s = Sub(k);
    // The limit switches are watched only while the move runs: the direction picks the switch,
    // e.g. cFahrtrichtung non-zero with the positive switch active goes to sub-step 4.
    if (s == 1 || s == 2) {
        if (a.cFahrtrichtung.load() != 0 ? a.bKVLEndschalterPositiv.load() != 0 : a.bKVLEndschalterNegativ.load() != 0) {
            SubSetzen(k, a.cFahrtrichtung.load() != 0 ? 4 : 5);
            return;
        }
    }
    switch (s) {
        case 0:
            AntriebGesendet(k, Fahrauftrag(a), 50, 1);
            break;
        case 1:
            if ((St(a) & ST_LAEUFT) != 0 || k.lSchrittTimeout-- < 1) {
                a.lStatus = ANTW_LAEUFT;
                SubSetzen(k, 2);
            }
            break;
        case 2:
            if (Steht(a)) {
                a.lStatus = ANTW_ZIEL_ERREICHT;
                SubSetzen(k, 3);
            }
            break;
        case 3:
            AntriebNachZielEingeschaltet(k, a, OD_EINGESCHALTET);
            break;
        case 4:
        case 5: {
            // Sub-step 4 (positive switch) reports 529, sub-step 5 reports 530; the axis stays
            // switched on and answers ANTW_STOERUNG.
            const int32_t nummer = s == 4 ? 529 : 530;
            // Without bAntriebsfehlerInAchse the number is reported at once with node index + 1;
            // otherwise it is kept in lKVLFehlerNummer, which the fault step reports later.
            if (bAntriebsfehlerInAchse.load() == 0) {
                lAblaufFehlerWert = a.lKnotenIndex + 1;
                FehlerMitWertNummer(nummer, a.lKnotenIndex + 1);
            } else {
                a.lKVLFehlerNummer = nummer;
            }
            Gehe(k, OD_EINGESCHALTET);
            a.lStatus = ANTW_STOERUNG;
            break;
        }
        default:
            SubSetzen(k, 0);
            break;
    }
}

void Stoppen(tMCSD& k, AchsData& a, int32_t antwort, bool referenz) {
    if (Fehler(a)) {
        Gehe(k, OD_ANTRIEBSFEHLER_ERKANNT);
        return;
    }
    if (Sub(k) == 0) {
        // Command 3 with enable 1 is sent until queued; from then on each call waits for the drive
        // to be at rest.
        if (Befehl(a, 3, 1)) SubSetzen(k, 1);
        return;
    }
    if (Steht(a)) {
        // The homing byte is cleared so that a stopped homing does not stay pending.
        if (referenz) a.bKVLMacheReferenzfahrt = 0;
        Gehe(k, OD_EINGESCHALTET);
        a.lStatus = antwort;
    }
}

void Datei(tMCSD& k, AchsData& a) {
    // lSDOListenPosition counts the file's entries; Annahme set it to 0 and saved OD_INITIALISIERT
    // before entering this state.
    const int32_t i = k.lSDOListenPosition;
    if (Sub(k) == 0) {
        // The entry is read by the file's name; while the program store is
        // being changed it is read again in the next call.
        tSDOListenEintrag e{};
        if (AntriebsDateiEintrag(k, i, &e) == ANTRIEBSDATEI_BELEGT) return;
        // An entry with index 0 ends the file: back to the saved state and the request cleared.
        if (e.wIndex == 0) {
            AntriebZurueckNachListe(k);
            a.bKVLLadeAntriebsDatei = 0;
            return;
        }
        CanSdoAnfrageLaden(k, 0x23, e.wIndex, e.cSubIndex, e.lWert, e.cLaenge, ANTRIEB_SDO_ZEITLIMIT);
        // Sub-step 1 is entered only once the download is queued; otherwise it is sent again.
        if (CanSendeSdoSchreiben(k) == 0) SubSetzen(k, 1);
        return;
    }
    switch (CanSdoWarten(k)) {
        case SDO_WARTEN:
            return;
        case SDO_ERFOLG:
            // Each confirmed entry moves to the next one and starts again at sub-step 0.
            ++k.lSDOListenPosition;
            SubSetzen(k, 0);
            return;
        case SDO_ABBRUCH:
            AntriebsDateiAbgelehnt(k, a);
            Gehe(k, OD_SDO_FEHLER);
            return;
        // Any other result, a time-out included, drops the file request and enters the SDO
        // time-out state.
        default:
            a.bKVLLadeAntriebsDatei = 0;
            Gehe(k, OD_SDO_TIMEOUT_ERKANNT);
            return;
    }
}

void ReferenzFehler(tMCSD& k, AchsData& a) {
    // The homing byte is cleared in every call of this state.
    a.bKVLMacheReferenzfahrt = 0;
    if (Sub(k) <= 1) {
        // Writes 2 to 0x37B0 (the homing lists write 1 there); a time-out here goes to the SDO
        // time-out state rather than the communication time-out.
        if (Einzeln(k, 0x23, 0x37B0, 0, 2, 0, OD_SDO_TIMEOUT_ERKANNT)) SubSetzen(k, 2);
    } else if (Einzeln(k, 0x40, 0x37B1, 1, 0, 2)) {
        Melde332(k, a, Code16(k));
    }
}

// The reports of the SDO, communication and SYNC time-outs name the node only.
constexpr tAntriebMeldungen MELDUNGEN = {
    OD_SDO_TIMEOUT_ERKANNT, OD_SDO_TIMEOUT,
    OD_SDO_FEHLER_ERKANNT, OD_SDO_FEHLER,
    -1, -1,
    OD_KOMM_TIMEOUT_ERKANNT, OD_KOMM_TIMEOUT,
    OD_SYNC_TIMEOUT_ERKANNT, OD_SYNC_TIMEOUT,
    true,
};

}  // namespace

void orbiDyn_Zustandsmaschine(tMCSD& k, AchsData& a) {
    // The intake runs first, so a request taken in this call is stepped in its new state right
    // away.
    Annahme(k, a);
    switch (Zustand(k)) {
        case OD_HOLE_DEVICE_TYPE:
            AntriebIdentifizieren(k, a);
            break;
        case OD_PRUEFE_DEVICE_TYPE:
            AntriebPruefen(k, a, OD_ERKANNT);
            break;
        case OD_PREOPERATIONAL:
            // A drive of another type is reported without its axis index.
            AntriebPreoperationalWennPasst(k,
                                           k.wGeraeteProfilNummer == PROFIL_CIA402 &&
                                               k.cGeraeteProfilType == PROFIL_TYP_SERVO &&
                                               (k.lVendorID == HERSTELLER_1 || k.lVendorID == HERSTELLER_2),
                                           OD_WARTE_PREOPERATIONAL, 100, false);
            break;
        case OD_WARTE_PREOPERATIONAL:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                // OD_WARTE_PREOPERATIONAL is the saved state of the init lists, which is what
                // WartetNachInitFehler looks for in an error state.
                AntriebInitListeBeginnen(k, orbiDyn_InitSdoTabelle, OD_WARTE_PREOPERATIONAL, OD_MAPPING);
            }
            break;
        case OD_MAPPING:
            if (ListeSchritt(k)) {
                orbiDyn_LadeCobIds(k);
                // Set directly rather than by Gehe, so the sub-step stays as orbiDyn_LadeCobIds
                // left it.
                k.lAktionUndKommunikationStatus = OD_COBIDS;
            }
            break;
        case OD_COBIDS:
            if (ListeSchritt(k)) Gehe(k, OD_START_NODE);
            break;
        case OD_START_NODE:
            AntriebStartNodeSenden(k, OD_WARTE_START_NODE, 50);
            break;
        case OD_WARTE_START_NODE:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                // The SYNC counter is cleared here; OD_KONFIGURIERT goes on only while it reads 0.
                a.cKVLSyncZaehler = 0;
                Gehe(k, OD_KONFIGURIERT);
            }
            break;
        case OD_KONFIGURIERT:
            if (a.cKVLSyncZaehler.load() == 0) {
                // From here on the saved state is OD_INITIALISIERT, so later error states take the
                // normal rows.
                k.lAktionUndKommunikationStatusGespeichert = OD_INITIALISIERT;
                AntriebInitialisiertFertig(k, a, OD_INITIALISIERT);
            }
            break;
        case OD_FREIGABE:
            Freigabe(k, a);
            break;
        case OD_EINGESCHALTET:
            // A fault bit while switched on and at rest leads to reading the fault.
            if ((St(a) & ST_FEHLER) != 0) Gehe(k, OD_ANTRIEBSFEHLER_ERKANNT);
            break;
        case OD_FREIGABE_ZURUECK:
            Abschalten(k, a);
            break;
        case OD_REFERENZ_LADEN:
            // The homing-running answer is written in every call while its list runs.
            a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
            if (ListeSchritt(k)) Gehe(k, OD_REFERENZFAHRT);
            break;
        case OD_REFERENZFAHRT:
            Referenzfahrt(k, a);
            break;
        case OD_REFERENZ_STOPP:
            Stoppen(k, a, ANTW_REFERENZFAHRT_GESTOPPT, true);
            break;
        case OD_MOVE:
            Fahren(k, a);
            break;
        case OD_STOPP:
            Stoppen(k, a, ANTW_GESTOPPT, false);
            break;
        case OD_ANTRIEBSFEHLER_ERKANNT:
            CanSdoAnfrageLaden(k, 0x23, 0x3150, 0, 0, 4, ANTRIEB_SDO_ZEITLIMIT);
            // Once the request that writes 0 to 0x3150 is queued, the number last stored in
            // lKVLFehlerNummer (from TPDO1 bytes 5 and 6, or from a limit switch in Fahren) is
            // reported.
            if (CanSendeSdoAnfrage(k) == 0) Melde332(k, a, a.lKVLFehlerNummer.load());
            break;
        case OD_RESET_LEISTUNGSTEIL:
            if (Sub(k) == 0) {
                // Cleared so that only a frame after the reset command can show the fault bit
                // gone; a time-out reads the fault instead.
                a.sKVLStatus = 0;
                AntriebGesendet(k, Befehl(a, 1, 0), 1000, 1);
            } else if (AntriebAntwortZeitAbgelaufen(k)) {
                Gehe(k, OD_ANTRIEBSFEHLER_ERKANNT);
            } else if ((St(a) & ST_FEHLER) == 0) {
                AntriebResetFertig(k, a, OD_INITIALISIERT);
            } else {
                AntriebAntwortZeitZaehlen(k);
            }
            break;
        case OD_PARAMETERLISTE:
            if (ListeSchritt(k)) AntriebZurueckNachListe(k);
            break;
        case OD_REFERENZ_FEHLER:
            ReferenzFehler(k, a);
            break;
        case OD_ANTRIEBSDATEI:
            Datei(k, a);
            break;
        default:
            // Every other state, the time-out and error states included, is handled by
            // AntriebMelden with this module's report states.
            AntriebMelden(k, a, MELDUNGEN);
            break;
    }
}

// ---- parsers, supervision, senders --------------------------------------------------------------

void orbiDyn_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    // Bytes 0 and 1 are the statusword, low byte first; the flags keep their masked bit values
    // (0x10, 0x02, 0x80), so readers test them for non-zero.
    a->sKVLStatus = static_cast<uint16_t>(d[0] | d[1] << 8);
    a->bKVLInPosition = static_cast<uint8_t>(d[0] & 0x10);
    a->bKVLFehler = static_cast<uint8_t>(d[0] & 0x02);
    a->bKVLAntriebReferenziert = static_cast<uint8_t>(d[0] & 0x80);
    // Bytes 5 and 6, low byte first, sign-extended.
    a->lKVLFehlerNummer = static_cast<int16_t>(d[5] | d[6] << 8);
    AntriebEingangsbyteSetzen(achse, d[4]);
    a->bKVLZusatzStatus = d[7];
    const bool option = a->cEndschalterOption.load() != 0;
    // cEndschalterOption swaps which of input bits 0 and 1 is the negative switch.
    const bool bitNeg = (d[4] & (option ? 0x02 : 0x01)) != 0;
    const bool bitPos = (d[4] & (option ? 0x01 : 0x02)) != 0;
    const bool hoch = a->bEndschalterPolaritaet.load() != 0;
    // A switch is active when its bit equals the polarity: option 0 and input byte 0x02 give
    // positive 1, negative 0 with polarity set, and positive 0, negative 1 with polarity cleared.
    a->bKVLEndschalterNegativ = bitNeg == hoch ? 1 : 0;
    a->bKVLEndschalterPositiv = bitPos == hoch ? 1 : 0;
}

void orbiDyn_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { AntriebPositionVonIndex(achse, t); }

void orbiDyn_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { AntriebEmcyVonIndex(achse, t); }

int32_t orbiDyn_PruefeSyncAntwort(tMCSD& k, int achse) {
    static constexpr int32_t AUSNAHMEN[] = {OD_SYNC_TIMEOUT};
    // A node that never reached operational sends no position frames.
    if (WartetNachInitFehler(k)) return 0;
    // The one-entry list holds OD_SYNC_TIMEOUT; the limit is SYNC_GRENZE.
    return AntriebPruefeSyncAntwortVonIndex(k, achse, SYNC_GRENZE, AUSNAHMEN, 1, OD_SYNC_TIMEOUT_ERKANNT);
}

int orbiDyn_SendeRPDO1(int32_t knotenIndex, uint8_t kommando, uint8_t freigabe) {
    // A negative index is never sent and counts as not queued.
    if (knotenIndex < 0) return 1;
    const uint8_t d[3] = {kommando, freigabe, 0};
    return AntriebRpdoSenden(static_cast<uint32_t>(knotenIndex), 0x200, d, 3);
}

int orbiDyn_SendeFahrauftrag(AchsData& a) {
    // The speed first, then the target.
    return AntriebRpdoZweiWorteSenden(a.lKnotenIndex, 0x300, a.lKVLAktuellFrequenz.load(), a.lKVLZielPosition.load());
}

// ---- list builders -----------------------------------------------------------------------------------

int32_t orbiDyn_InitSdoTabelle(tMCSD& k) {
    // The whole fixed table is set as the list; the result is always 0.
    CanSdoListeSetzen(k, orbiDyn_InitTabelle, ORBIDYN_ANZAHL_INIT);
    return 0;
}

int32_t orbiDyn_LadeCobIds(tMCSD& k) {
    const uint32_t id = KnotenId(k);
    // Each PDO's sub 1 is written twice, first with its high bits set and then with the node's
    // COB-ID, as CANopen requires a PDO to be made invalid before its COB-ID changes; node id 5
    // gives 0x185, 0x285, 0x40000205 and 0x40000305.
    const uint32_t werte[8] = {0x80000000u, 0x180 + id, 0x80000000u, 0x280 + id,
                               0xC0000000u, 0x40000200u + id, 0xC0000000u, 0x40000300u + id};
    const uint16_t objekte[8] = {0x1800, 0x1800, 0x1801, 0x1801, 0x1400, 0x1400, 0x1401, 0x1401};
    for (int i = 0; i < 8; ++i) k.atSDOListe[i] = SdoListenEintrag(objekte[i], 1, werte[i], 4);
    InlineListe(k, 8);
    return 0;
}

int32_t orbiDyn_LadeAntriebsDatei(tMCSD& k, AchsData& a) {
    // 0 starts the file, 2 keeps the request for the next call, 1 drops it; see Annahme.
    switch (AntriebsDateiOeffnen(k, a)) {
        case ANTRIEBSDATEI_EINTRAG: return 0;
        case ANTRIEBSDATEI_BELEGT: return 2;
        default: return 1;
    }
}

int32_t orbiDyn_LadeAchsParameter(tMCSD& k, AchsData& a) {
    const bool option = a.cEndschalterOption.load() != 0;
    const bool polaritaet = a.bEndschalterPolaritaet.load() != 0;
    // The option swaps 304 and 305 between the two objects and a cleared polarity makes them
    // negative: option 0 with polarity 0 gives 0x3056 = -304 and 0x3055 = -305, the values of the
    // init table.
    const int32_t v3056 = (option ? 305 : 304) * (polaritaet ? 1 : -1);
    const int32_t v3055 = (option ? 304 : 305) * (polaritaet ? 1 : -1);
    int n = 0;
    Eintrag(k, n++, 0x3056, 0, v3056);
    Eintrag(k, n++, 0x3055, 0, v3055);
    Eintrag(k, n++, 0x3911, 0, a.bDrehrichtungUmkehr.load() != 0 ? 11 : 0);
    // The ramps are left out without encoder increments, so the list holds 4 or 6 entries, 0x3000
    // := 5 always last.
    n = RampenEintragen(k, a, n);
    Eintrag(k, n++, 0x3000, 0, 5);
    InlineListe(k, n);
    return 0;
}

int32_t orbiDyn_LadeRampen(tMCSD& k, AchsData& a) {
    // 0 or 2 entries.
    InlineListe(k, RampenEintragen(k, a, 0));
    return 0;
}

int32_t orbiDyn_LadeRampenBeimFahren(tMCSD& k, AchsData& a) {
    // The ramps, then 0x3000 := 5; 1 or 3 entries.
    int n = RampenEintragen(k, a, 0);
    Eintrag(k, n++, 0x3000, 0, 5);
    InlineListe(k, n);
    return 0;
}

int32_t orbiDyn_LadeReferenzfahrtParameter(tMCSD& k, AchsData& a) {
    Eintrag(k, 0, 0x37B2, 0, a.lReferenzfahrtMethode.load());
    Eintrag(k, 1, 0x37B3, 0,
            SaettigeInt64ZuInt32(static_cast<int64_t>(a.lReferenzOffset.load()) - a.lReferenzpunkt.load()));
    Eintrag(k, 2, 0x37B4, 0, a.lKVLReferenzGeschwindigkeit1.load());
    Eintrag(k, 3, 0x37B4, 1, a.lKVLReferenzGeschwindigkeit2.load());
    // 0x37B0 := 1 comes last, after method, offset and both speeds.
    Eintrag(k, 4, 0x37B0, 0, 1);
    InlineListe(k, 5);
    return 0;
}

int32_t orbiDyn_LadeReferenzpunktSetzen(tMCSD& k, AchsData& a) {
    // Position times scale, saturated: 12.5 * 100 gives 1250, written negated as -1250.
    const int32_t home = SaettigeZuInt32(a.fReferenzSetzPosition.load() * a.fSkalierung.load());
    Eintrag(k, 0, 0x37B2, 0, 35);
    // INT32_MIN has no positive counterpart in 32 bits, so it is written as INT32_MAX.
    Eintrag(k, 1, 0x37B3, 0, home == INT32_MIN ? INT32_MAX : -home);
    Eintrag(k, 2, 0x37B0, 0, 1);
    InlineListe(k, 3);
    return 0;
}
