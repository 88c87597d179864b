// EPOS / EPOS2 drive module (drive type 22).
#include "drives/cia402/epos.h"

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/intake.h"
#include "drives/cia402/module_fields.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/parsers.h"
#include "platform/shared.h"

// ---- constant data ---------------------------------------------------------------------------

const char EPOS_ZustandsNamen[EPOS_ANZAHL_ZUSTANDSNAMEN][80] = {
    "0 IST_IN_GRUNDSTELLUNG",
    "1 HOLE_VOM_SLAVE_DEVICE_TYPE",
    "2 PRUEFE_OB_DEVICE_TYPE_DA",
    "3 ERKANNT",
    "4 SET_ENTER_PREOPERATIONAL_NODE",
    "5 WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE",
    "6 SET_PDO_MAPPING",
    "7 RESET_NODE",
    "8 WARTEZEIT_NACH_RESET_NODE",
    "9 EPOS_SET_START_NODE",
    "10 EPOS_WARTEZEIT_NACH_SET_START_NODE",
    "11 EPOS_LESE_DRIVE_DATA_ENCODER_PULSE_NUMBER",
    "12 EPOS_IST_KONFIGURIERT",
    "13 IST_INITIALISIERT",
    "14 MACHE_FREIGABE_DER_ACHSE",
    "15 IST_EINGESCHALTET",
    "16 MACHE_ZURUECKSETZEN_FREIGABE_DER_ACHSE",
    "17 LADE_PARAMETER_FUER_REFERENZFAHRT",
    "18 MACHE_REFERENZFAHRT",
    "19 STOPPE_REFERENZFAHRT",
    "20 MOVE_ACHSE",
    "21 STOPPE_ACHSE",
    "22 JOG_MOVE_ACHSE",
    "23 SDO_TIME_OUT_ERROR_ERKANNT",
    "24 SDO_TIME_OUT_ERROR",
    "25 SDO_KOMMUNIKATIONS_ERROR_ERKANNT",
    "26 SDO_KOMMUNIKATIONS_ERROR",
    "27 KOMMUNIKATIONS_TIME_OUT_ERROR_ERKANNT",
    "28 KOMMUNIKATIONS_TIME_OUT_ERROR",
    "29 FEHLER_LEISTUNGSTEIL_ERKANNT",
    "30 FEHLER_LEISTUNGSTEIL",
    "31 CONTROLWORT_TIME_OUT_ERROR_ERKANNT",
    "32 CONTROLWORT_TIME_OUT_ERROR",
    "33 MACHE_RESET_LEISTUNGSTEIL",
    "34 TIME_OUT_BEI_SYNC_MESSAGE_ERKANNT",
    "35 TIME_OUT_BEI_SYNC_MESSAGE",
    "36 LEISTUNGSTEIL_HOLE_ERROR_CODE",
    "37 UEBERTRAGE_NEUE_ACHSWERTE",
    "38 F_LEISTUNGSTEIL_ERKANNT_NO_REMOTE",
    "39 INIT_DO_KOMMUNIKATIONS_ERROR_ERKANNT",
    "40 INIT_SDO_KOMMUNIKATIONS_ERROR",
    "41 MOVE_ACHSE_POSITION_ERREICHT",
    "42 FEHLER_REMOTE_GESPERRT_ERKANNT",
    "43 FEHLER_REMOTE_GESPERRT",
    "44 QUICKSTOPP_ACHSE",
    "45 QUICKSTOPP_WARTE_BIS_ACHSE_STEHT",
};

const char* EPOS_ZustandsName(int32_t zustand) {
    return AntriebZustandsName(EPOS_ZustandsNamen, zustand);
}

#define EPOS_E(index, sub, groesse, wert) {index, sub, 0, wert, groesse, 0, {}}
const tSDOListenEintrag EPOS_MappingTabelle[EPOS_ANZAHL_MAPPING] = {
    EPOS_E(0x1800, 2, 1, 0xFF),       EPOS_E(0x1800, 3, 2, 0),          EPOS_E(0x1A00, 0, 1, 0),
    EPOS_E(0x1A00, 1, 4, 0x60410010), EPOS_E(0x1A00, 2, 4, 0x20710110), EPOS_E(0x1A00, 3, 4, 0x60610008),
    EPOS_E(0x1A00, 0, 1, 3),          EPOS_E(0x1801, 2, 1, 1),          EPOS_E(0x1801, 3, 2, 0),
    EPOS_E(0x1A01, 0, 1, 0),          EPOS_E(0x1A01, 1, 4, 0x60640020), EPOS_E(0x1A01, 2, 4, 0),
    EPOS_E(0x1A01, 0, 1, 1),          EPOS_E(0x1A02, 0, 1, 0),          EPOS_E(0x1A03, 0, 1, 0),
    EPOS_E(0x1400, 2, 1, 0xFF),       EPOS_E(0x1600, 0, 1, 0),          EPOS_E(0x1600, 1, 4, 0x60400010),
    EPOS_E(0x1600, 2, 4, 0x60600008), EPOS_E(0x1600, 0, 1, 2),          EPOS_E(0x1401, 2, 1, 0xFF),
    EPOS_E(0x1601, 0, 1, 0),          EPOS_E(0x1601, 1, 4, 0x607A0020), EPOS_E(0x1601, 2, 4, 0x60810020),
    EPOS_E(0x1601, 0, 1, 2),          EPOS_E(0x1403, 2, 1, 0xFF),       EPOS_E(0x1603, 0, 1, 0),
    EPOS_E(0x1603, 1, 4, 0x20780110), EPOS_E(0x1603, 0, 1, 1),          EPOS_E(0x6040, 0, 2, 0x8006),
    EPOS_E(0x1017, 0, 2, 0),          EPOS_E(0x607D, 1, 4, 0x80000000), EPOS_E(0x607D, 2, 4, 0x7FFFFFFF),
    EPOS_E(0x100C, 0, 2, 0),          EPOS_E(0x100D, 0, 1, 0),          EPOS_E(0x1017, 0, 2, 0),
};
#undef EPOS_E

const int32_t EPOS_FamilienGrenzen[7] = {0x7FFFFF, 1, 1, 0x199999, 0x7FFFFF, 1, 1};

namespace {

using namespace antrieb;

constexpr uint8_t MODUS_PP = 1;
constexpr uint8_t MODUS_HOMING = 6;
constexpr uint32_t HERSTELLER_EPOS = 251;

// Statusword bits and patterns.
constexpr uint16_t SW_FEHLER = 0x0008;
constexpr uint16_t SW_SOLLWERT_QUITTUNG = 0x1000;

int Cw(const tMCSD& k, uint16_t cw, uint8_t modus = MODUS_PP) {
    return EPOS_SendeControlword(k.lKnotenIndex, cw, modus);
}

uint8_t Modus(const AchsData& a) { return a.bKVLModesOfOperation.load(); }

// Controlword step with an answer time: once the controlword is queued, the
// timer is set and the sub-step goes on to `naechster`.
void CwMitZeit(tMCSD& k, uint16_t cw, int32_t zeit, int32_t naechster, uint8_t modus = MODUS_PP) {
    AntriebGesendet(k, Cw(k, cw, modus) == 0, zeit, naechster);
}

// Answer wait of a handshake: true once `erreicht`; at the end of the answer
// time the node goes to the communication time-out (27), even when the answer
// came in that call.
bool AntwortAbwarten(tMCSD& k, bool erreicht) {
    return AntriebAntwortAbwarten(k, EPOS_KOMM_TIMEOUT_ERKANNT) && erreicht;
}

// Loads `anzahl` entries built into the inline list area.
void InlineListe(tMCSD& k, int anzahl) { CanSdoListeSetzen(k, k.atSDOListe, anzahl); }

// A := value x fSkalierung x 60 / encoder increments (float), saturated.
bool Umrechnen(const AchsData& a, float wert, int32_t& ergebnis) {
    const int32_t inkremente = a.lInkrementeProUmdrehung.load();
    if (inkremente == 0) return false;
    const float f = wert * a.fSkalierung.load() * 60.0f / static_cast<float>(inkremente);
    ergebnis = SaettigeZuInt32(f);
    return true;
}

// A drive that reported no encoder increments gives no divisor for the
// acceleration values: the list is refused with the drive-parameter error of
// a value too small (the encoder object and its value 0) and loaded empty,
// and the drive keeps its previous values.
void GeberInkrementeNullMelden(tMCSD& k) {
    const int32_t knoten = static_cast<int32_t>(k.wKnotenId);
    FehlerMitDreiWertenNummerAn({knoten, FEHLER_ACHSE_BLEIBT}, FEHLER_AP_WERT_ZU_KLEIN, knoten, EPOS_GEBER_OBJEKT, 0);
    InlineListe(k, 0);
}

// ---- list states ---------------------------------------------------------------------------
// Runs one step of the current list; time-out -> 23, abort -> 25. True when done.
bool ListeSchritt(tMCSD& k) { return AntriebListeSchritt(k, EPOS_SDO_FEHLER_ERKANNT, EPOS_SDO_TIMEOUT_ERKANNT); }

// A parameter list taken by a role: saves state (and sub-step) and enters 37.
void ListeStarten(tMCSD& k, int32_t subStepSichern) {
    k.lSDOSubStepAlt = subStepSichern;
    AntriebListeBeginnen(k, EPOS_NEUE_ACHSWERTE);
}

// New axis parameters; `rampenBeimFahren`: they also drop a pending ramp
// request for a move (the drive is enabled).
void ParameterListeNehmen(tMCSD& k, AchsData& a, int32_t subStep, bool rampenBeimFahren = true) {
    a.bKVLNeueAchsparameter = 0;
    if (rampenBeimFahren) a.bKVLNeueRampenBeimFahren = 0;
    EPOS_LadeBeschleunigungen(k, a);
    ListeStarten(k, subStep);
}

void RampenListeNehmen(tMCSD& k, AchsData& a, int32_t subStep) {
    EPOS_LadeProfilBeschleunigung(k, a);
    ListeStarten(k, subStep);
}

// New ramps or axis parameters of a resting node; `eingeschaltet`: the
// parameters also drop a pending ramp request for a move.
void RampenOderParameterNehmen(tMCSD& k, AchsData& a, bool eingeschaltet) {
    if (a.bKVLNeueRampen.load() != 0) {
        a.bKVLNeueRampen = 0;
        RampenListeNehmen(k, a, 0);
    } else if (a.bKVLNeueAchsparameter.load() != 0) {
        ParameterListeNehmen(k, a, 0, eingeschaltet);
    }
}

// New axis parameters or ramps during a move: the move resumes where it was
// interrupted.
void ParameterWaehrendFahrtNehmen(tMCSD& k, AchsData& a) {
    if (a.bKVLNeueAchsparameter.load() != 0) {
        ParameterListeNehmen(k, a, k.lSDOSubStep.load());
    } else if (a.bKVLNeueRampenBeimFahren.load() != 0) {
        a.bKVLNeueRampenBeimFahren = 0;
        RampenListeNehmen(k, a, k.lSDOSubStep.load());
        a.bKVLNeueGeschwindigkeit = 1;
    }
}

// The homing lists in the form the shared homing intake loads them.
int32_t ReferenzfahrtLaden(tMCSD& k, AchsData& a) {
    EPOS_LadeReferenzfahrtParameter(k, a);
    return 0;
}
int32_t ReferenzpunktLaden(tMCSD& k, AchsData& a) {
    EPOS_LadeReferenzpunktSetzen(k, a);
    return 0;
}

// ---- intake ----------------------------------------------------------------------------------

// The module's own parameter rows stay below; the shared rows need no list builders.
constexpr tAntriebAnnahme ANNAHME = {
    EPOS_ERKANNT,
    EPOS_HOLE_DEVICE_TYPE,
    EPOS_PRUEFE_DEVICE_TYPE,
    EPOS_PREOPERATIONAL,
    EPOS_FREIGABE,
    EPOS_ZURUECKSETZEN_FREIGABE,
    EPOS_RESET_LEISTUNGSTEIL,
    EPOS_MOVE,
    EPOS_FEHLER_ERKANNT,
    EPOS_NEUE_ACHSWERTE,
    nullptr,
    nullptr,
    true,
    false,
};

bool NimmDisable(tMCSD& k, AchsData& a) {
    if (a.bKVLMacheZuruecksetzenFreigabe.load() == 0) return false;
    AntriebZustandMitSicherung(k, EPOS_ZURUECKSETZEN_FREIGABE);
    return true;
}

void Annahme(tMCSD& k, AchsData& a) {
    switch (k.lAktionUndKommunikationStatus.load()) {
        case EPOS_GRUNDSTELLUNG:
            AntriebNimmIdentifizierenOderPruefen(k, a, ANNAHME);
            break;
        case EPOS_ERKANNT:
            AntriebAnnahmeErkannt(k, a, ANNAHME);
            break;
        case EPOS_INITIALISIERT:
            if (!AntriebAnnahmeInitialisiert(k, a, ANNAHME)) RampenOderParameterNehmen(k, a, false);
            break;
        case EPOS_FREIGABE:
            AntriebAnnahmeFreigabe(k, a, ANNAHME);
            break;
        case EPOS_EINGESCHALTET:
            if (NimmDisable(k, a) || AntriebNimmReset(k, a, ANNAHME)) break;
            if (a.bKVLStarteAchse.load() != 0 || a.bKVLStarteGeladeneAchse.load() != 0) {
                a.lKVLZielPosition = a.lZielPosition.load();
                a.bKVLStarteAchse = 0;
                a.bKVLStarteGeladeneAchse = 0;
                AntriebZustand(k, EPOS_MOVE);
            } else if (!AntriebNimmReferenzfahrt(k, a, ReferenzfahrtLaden, ReferenzpunktLaden,
                                                 EPOS_LADE_REFERENZFAHRT)) {
                RampenOderParameterNehmen(k, a, true);
            }
            break;
        case EPOS_REFERENZFAHRT:
            AntriebNimmReferenzfahrtStopp(k, a, EPOS_STOPPE_REFERENZFAHRT);
            break;
        case EPOS_MOVE:
            if (!AntriebNimmStopp(k, a, EPOS_STOPPE_ACHSE, EPOS_QUICKSTOPP)) ParameterWaehrendFahrtNehmen(k, a);
            break;
        case EPOS_POSITION_ERREICHT:
            ParameterWaehrendFahrtNehmen(k, a);
            break;
        case EPOS_SDO_TIMEOUT:
        case EPOS_SDO_FEHLER:
        case EPOS_KOMM_TIMEOUT:
        case EPOS_FEHLER:
        case EPOS_CW_TIMEOUT:
        case EPOS_SYNC_TIMEOUT:
            AntriebAnnahmeFehler(k, a, ANNAHME);
            break;
        case EPOS_INIT_SDO_FEHLER:
            AntriebNimmPruefen(k, a, EPOS_ERKANNT, ANNAHME);
            break;
        default:
            break;
    }
}

// ---- work of the states ----------------------------------------------------------------------

void ZuFehler(tMCSD& k) { AntriebZustand(k, EPOS_FEHLER_ERKANNT); }

// The controlword in profile position mode, in the form the shared
// handshakes send it.
bool CwPp(tMCSD& k, AchsData&, uint16_t cw) { return Cw(k, cw) == 0; }

// The enable: the fault reset (sub-steps 0 and 1; its answer wait tests the
// count first), then the shared CiA 402 handshake.
void Freigabe(tMCSD& k, AchsData& a) {
    const uint16_t sw = Sw(a);
    switch (k.lSDOSubStep.load()) {
        case 0:
            if ((sw & SW_FEHLER) == 0)
                k.lSDOSubStep = 4;
            else
                CwMitZeit(k, 0x86, 100, 1);
            break;
        case 1:
            if (AntriebAntwortZeitAbgelaufen(k))
                k.lSDOSubStep = 2;
            else if ((sw & 0x24F) == 0x240)
                k.lSDOSubStep = 3;
            else
                AntriebAntwortZeitZaehlen(k);
            break;
        default:
            AntriebFreigabeCia402(k, a, CwPp, EPOS_FEHLER_ERKANNT, EPOS_EINGESCHALTET);
            break;
    }
}

void ZuruecksetzenFreigabe(tMCSD& k, AchsData& a) {
    switch (k.lSDOSubStep.load()) {
        case 0:
            CwMitZeit(k, 6, 1000, 1);
            break;
        case 1:
            if (Fehler(a))
                ZuFehler(k);
            else if (AntwortAbwarten(k, (Sw(a) & 0x21) == 0x21))
                k.lSDOSubStep = 2;
            break;
        case 2:
            if (Cw(k, 6) == 0) AntriebAbschaltenFertig(k, a, EPOS_INITIALISIERT);
            break;
        default:
            k.lSDOSubStep = 0;
            break;
    }
}

// The power-stage reset starts with controlword 0.
void ResetLeistungsteil(tMCSD& k, AchsData& a) { AntriebResetCia402(k, a, CwPp, 0x00, EPOS_INITIALISIERT); }

bool Fahrauftrag(const AchsData& a) { return EPOS_SendeFahrauftrag(a) == 0; }

// The move: the mode change to profile position has an answer wait of 100.
void Move(tMCSD& k, AchsData& a) {
    AntriebFahrtCia402(k, a, CwPp, Fahrauftrag, 100, EPOS_POSITION_ERREICHT, EPOS_KOMM_TIMEOUT_ERKANNT,
                       EPOS_FEHLER_ERKANNT);
}

void PositionErreicht(tMCSD& k, AchsData& a) {
    switch (k.lSDOSubStep.load()) {
        case 0:
            if (Cw(k, 0x0F) == 0) k.lSDOSubStep = 1;
            break;
        case 1:
            if ((Sw(a) & SW_SOLLWERT_QUITTUNG) == 0) {
                AntriebZielErreichtMelden(a);
                k.lSDOSubStep = 2;
            }
            break;
        default:
            AntriebNachZielEingeschaltet(k, a, EPOS_EINGESCHALTET);
            break;
    }
}

// Halt of a move: the halt controlword `cwHalt`, the wait until all bits of
// `sw` are set in the statusword, then the controlword 0x0F; true in the
// call that queued it.
bool Anhalten(tMCSD& k, const AchsData& a, uint16_t cwHalt, uint16_t sw, uint8_t modus) {
    switch (k.lSDOSubStep.load()) {
        case 0:
            if (Cw(k, cwHalt, modus) == 0) k.lSDOSubStep = 1;
            return false;
        case 1:
            if ((Sw(a) & sw) == sw) k.lSDOSubStep = 2;
            return false;
        default:
            return Cw(k, 0x0F, modus) == 0;
    }
}

void StoppeAchse(tMCSD& k, AchsData& a) {
    if (Anhalten(k, a, 0x13F, 0x427, MODUS_PP)) {
        a.lStatus = ANTW_GESTOPPT;
        AntriebZustand(k, EPOS_EINGESCHALTET);
    }
}

void Referenzfahrt(tMCSD& k, AchsData& a) {
    switch (k.lSDOSubStep.load()) {
        case 0:
            a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
            if (Modus(a) == MODUS_HOMING)
                k.lSDOSubStep = 2;
            else
                CwMitZeit(k, 0x0F, 1000, 1, MODUS_HOMING);
            break;
        case 1:
            if (AntwortAbwarten(k, Modus(a) == MODUS_HOMING)) k.lSDOSubStep = 2;
            break;
        case 2:
            if (Cw(k, 0x3F, MODUS_HOMING) == 0) {
                k.lSchrittTimeout = 0;
                k.lSDOSubStep = 3;
            }
            break;
        case 3:
            // The run ends when the drive shows homing attained, or its
            // homing error, which the module reports as a drive fault (348
            // with the drive's newest error code).
            if ((Sw(a) & 0x1400) == 0x1400) {
                k.lSDOSubStep = 4;
            } else if (AntriebReferenzfehlerGestiegen(k, Sw(a), Modus(a) == MODUS_HOMING)) {
                ZuFehler(k);
            }
            break;
        case 4:
            CwMitZeit(k, 0x0F, 5, 5, MODUS_HOMING);
            break;
        case 5:
            if (AntriebVerzoegerungAbgelaufen(k)) k.lSDOSubStep = 6;
            break;
        case 6:
            CwMitZeit(k, 0x0F, 100, 7, MODUS_PP);
            break;
        case 7:
            if (AntwortAbwarten(k, Modus(a) == MODUS_PP)) {
                AntriebDrehzahlSetzen(a);
                a.lStatus = ANTW_REFERENZFAHRT_BEENDET;
                AntriebZustand(k, EPOS_EINGESCHALTET);
            }
            break;
        default:
            k.lSDOSubStep = 0;
            break;
    }
}

void StoppeReferenzfahrt(tMCSD& k, AchsData& a) {
    if (Anhalten(k, a, 0x11F, 0x500, MODUS_HOMING)) {
        AntriebDrehzahlSetzen(a);
        a.lStatus = ANTW_REFERENZFAHRT_GESTOPPT;
        AntriebZustand(k, EPOS_EINGESCHALTET);
    }
}

// The identity of the family: profile 402 of the servo type, the device name
// EPOS or EPOS2 and the maker's vendor id.
bool IdentitaetPasst(const tMCSD& k) {
    static constexpr const char* NAMEN[] = {"EPOS", "EPOS2"};
    const bool profil = k.wGeraeteProfilNummer == PROFIL_CIA402 && k.cGeraeteProfilType == PROFIL_TYP_SERVO;
    return profil && AntriebNamePasst(k, NAMEN, 2) && k.lVendorID == HERSTELLER_EPOS;
}

// The encoder pulse number (sub-steps 0 and 1): four increments a pulse.
void EncoderLesen(tMCSD& k, AchsData& a) {
    const int r = AntriebSdoLesen(k, EPOS_GEBER_OBJEKT, 1, 0, 1);
    if (!AntriebSdoFertig(k, r, EPOS_SDO_FEHLER_ERKANNT, EPOS_SDO_TIMEOUT_ERKANNT)) return;
    const uint32_t pulse = AntriebSdoAntwortWert(k);
    AntriebsParameterBlock* block = HoleAntriebsParameterBlock(static_cast<int>(k.lKnotenIndex));
    if (block != nullptr) Speichere(block->fP[25], static_cast<float>(pulse) * 4.0f);
    a.lInkrementeProUmdrehung = static_cast<int32_t>(pulse * 4);
    a.fInkrementeProUmdrehung = static_cast<float>(pulse) * 4.0f;
    AntriebZustand(k, EPOS_KONFIGURIERT);
}

// The list builder of the PDO mapping in the form the frame starts it with.
int32_t MappingLaden(tMCSD& k) {
    EPOS_InitSdoTabelle(k);
    return 0;
}

bool FehlerPruefenVorher(int32_t zustand) {
    return zustand == EPOS_EINGESCHALTET || zustand == EPOS_QUICKSTOPP_WARTE || zustand == EPOS_QUICKSTOPP_DISABLE;
}
// In the motion states a fault leads to state 29 while the sub-step of the
// call still runs; a state the sub-step sets (its end, a time-out) holds.
constexpr int32_t FAHRZUSTAENDE[] = {EPOS_REFERENZFAHRT, EPOS_STOPPE_REFERENZFAHRT, EPOS_MOVE, EPOS_STOPPE_ACHSE,
                                     EPOS_POSITION_ERREICHT};

constexpr tAntriebMeldungen MELDUNGEN = {
    EPOS_SDO_TIMEOUT_ERKANNT, EPOS_SDO_TIMEOUT,
    EPOS_SDO_FEHLER_ERKANNT, EPOS_SDO_FEHLER,
    EPOS_INIT_SDO_FEHLER_ERKANNT, EPOS_INIT_SDO_FEHLER,
    EPOS_KOMM_TIMEOUT_ERKANNT, EPOS_KOMM_TIMEOUT,
    EPOS_SYNC_TIMEOUT_ERKANNT, EPOS_SYNC_TIMEOUT,
};

void Ausfuehren(tMCSD& k, AchsData& a) {
    switch (k.lAktionUndKommunikationStatus.load()) {
        case EPOS_HOLE_DEVICE_TYPE:
            AntriebIdentifizieren(k, a);
            break;
        case EPOS_PRUEFE_DEVICE_TYPE:
            AntriebPruefen(k, a, EPOS_ERKANNT);
            break;
        case EPOS_PREOPERATIONAL:
            AntriebPreoperationalWennPasst(k, IdentitaetPasst(k), EPOS_WARTE_PREOPERATIONAL, 100);
            break;
        case EPOS_WARTE_PREOPERATIONAL:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                EPOS_LadeCobIds(k);
                AntriebZustand(k, EPOS_COBIDS);
            }
            break;
        case EPOS_COBIDS:
            if (ListeSchritt(k)) AntriebInitListeBeginnen(k, MappingLaden, EPOS_COBIDS, EPOS_PDO_MAPPING);
            break;
        case EPOS_PDO_MAPPING:
            // A time-out or an abort of an entry ends the initialisation in 39:
            // the answer bytes are mapped as an abort (after a time-out they are
            // the previous entry's confirmation, which maps to 302), and the node
            // waits in 40, where only a new check leads on. A power-stage reset
            // cannot report a node ready whose mapping never finished.
            if (AntriebListeSchritt(k, EPOS_INIT_SDO_FEHLER_ERKANNT, EPOS_INIT_SDO_FEHLER_ERKANNT)) {
                AntriebZustand(k, EPOS_START_NODE);
            }
            break;
        case EPOS_START_NODE:
            AntriebStartNodeSenden(k, EPOS_WARTE_START_NODE, 50);
            break;
        case EPOS_WARTE_START_NODE:
            if (AntriebVerzoegerungAbgelaufen(k)) {
                a.cKVLSyncZaehler = 0;
                a.lKVLTrennzeit = 0;
                AntriebZustand(k, EPOS_LESE_ENCODER);
            }
            break;
        case EPOS_LESE_ENCODER:
            EncoderLesen(k, a);
            break;
        case EPOS_KONFIGURIERT:
            if (a.cKVLSyncZaehler.load() == 0 && Cw(k, 6) == 0) AntriebInitialisiertFertig(k, a, EPOS_INITIALISIERT);
            break;
        case EPOS_FREIGABE:
            Freigabe(k, a);
            break;
        case EPOS_ZURUECKSETZEN_FREIGABE:
            ZuruecksetzenFreigabe(k, a);
            break;
        case EPOS_LADE_REFERENZFAHRT:
            a.lStatus = ANTW_REFERENZFAHRT_LAEUFT;
            if (ListeSchritt(k)) AntriebZustand(k, EPOS_REFERENZFAHRT);
            break;
        case EPOS_REFERENZFAHRT:
            Referenzfahrt(k, a);
            break;
        case EPOS_STOPPE_REFERENZFAHRT:
            StoppeReferenzfahrt(k, a);
            break;
        case EPOS_MOVE:
            Move(k, a);
            break;
        case EPOS_STOPPE_ACHSE:
            StoppeAchse(k, a);
            break;
        case EPOS_POSITION_ERREICHT:
            PositionErreicht(k, a);
            break;
        case EPOS_FEHLER_ERKANNT:
            if (Cw(k, 6, 0) == 0) AntriebZustand(k, EPOS_FEHLER_NO_REMOTE);
            break;
        case EPOS_FEHLER_NO_REMOTE:
            if (Cw(k, 6, 0) == 0) AntriebZustand(k, EPOS_HOLE_ERROR_CODE);
            break;
        case EPOS_HOLE_ERROR_CODE:
            AntriebFehlerCodeMelden(k, a, EPOS_FEHLERNUMMER, EPOS_FEHLER, EPOS_INITIALISIERT);
            break;
        case EPOS_RESET_LEISTUNGSTEIL:
            ResetLeistungsteil(k, a);
            break;
        case EPOS_NEUE_ACHSWERTE:
            if (ListeSchritt(k)) AntriebZurueckNachListe(k);
            break;
        case EPOS_QUICKSTOPP:
            if (Cw(k, 0x0B) == 0) AntriebZustand(k, EPOS_QUICKSTOPP_WARTE);
            break;
        case EPOS_QUICKSTOPP_WARTE:
            if ((Sw(a) & 0x43F) == 0x417 && Cw(k, 4) == 0) AntriebZustand(k, EPOS_QUICKSTOPP_DISABLE);
            break;
        case EPOS_QUICKSTOPP_DISABLE:
            if ((Sw(a) & 0x24F) == 0x240 && Cw(k, 6) == 0) {
                a.lStatus = ANTW_GESTOPPT;
                AntriebZustand(k, EPOS_INITIALISIERT);
            }
            break;
        default:
            AntriebMelden(k, a, MELDUNGEN);
            break;
    }
}

}  // namespace

// ---- list builders -----------------------------------------------------------------------------

void EPOS_InitSdoTabelle(tMCSD& k) { CanSdoListeSetzen(k, EPOS_MappingTabelle, EPOS_ANZAHL_MAPPING); }

void EPOS_LadeCobIds(tMCSD& k) {
    const uint32_t id = k.wKnotenId;
    const struct {
        uint16_t index;
        uint32_t wert;
    } cobIds[8] = {
        {0x1800, 0x40000180 + id}, {0x1801, 0x40000280 + id}, {0x1802, 0xC0000380 + id},
        {0x1803, 0xC0000480 + id}, {0x1400, 0x40000200 + id}, {0x1401, 0x40000300 + id},
        {0x1402, 0xC0000400 + id}, {0x1403, 0x40000500 + id},
    };
    for (int i = 0; i < 8; ++i) k.atSDOListe[i] = SdoListenEintrag(cobIds[i].index, 1, cobIds[i].wert, 4);
    InlineListe(k, 8);
}

void EPOS_LadeReferenzfahrtParameter(tMCSD& k, const AchsData& a) {
    k.atSDOListe[0] = SdoListenEintrag(0x6098, 0, static_cast<uint32_t>(a.lReferenzfahrtMethode.load()), 1);
    k.atSDOListe[1] = SdoListenEintrag(0x607C, 0, static_cast<uint32_t>(a.lReferenzOffset.load()), 4);
    k.atSDOListe[2] = SdoListenEintrag(0x2081, 0, static_cast<uint32_t>(a.lReferenzpunkt.load()), 4);
    k.atSDOListe[3] = SdoListenEintrag(0x6099, 1, static_cast<uint32_t>(a.lKVLReferenzGeschwindigkeit1.load()), 4);
    k.atSDOListe[4] = SdoListenEintrag(0x6099, 2, static_cast<uint32_t>(a.lKVLReferenzGeschwindigkeit2.load()), 4);
    InlineListe(k, 5);
}

void EPOS_LadeReferenzpunktSetzen(tMCSD& k, const AchsData& a) {
    // The set-home position in increments: the product in float, then
    // converted (0.7 x 10.0 gives 7).
    const float produkt = a.fReferenzSetzPosition.load() * a.fSkalierung.load();
    const int32_t position = SaettigeZuInt32(produkt);
    k.atSDOListe[0] = SdoListenEintrag(0x6098, 0, 35, 1);
    k.atSDOListe[1] = SdoListenEintrag(0x2081, 0, static_cast<uint32_t>(position), 4);
    k.atSDOListe[2] = SdoListenEintrag(0x607C, 0, 0, 4);
    InlineListe(k, 3);
}

void EPOS_LadeBeschleunigungen(tMCSD& k, const AchsData& a) {
    int32_t beschleunigung = 0;
    int32_t quickStop = 0;
    const AntriebsParameterBlock* block = HoleAntriebsParameterBlock(static_cast<int>(k.lKnotenIndex));
    const float p65 = block != nullptr ? Lade(block->fP[65]) : 0.0f;
    if (!Umrechnen(a, a.fBeschleunigungAktuell.load(), beschleunigung) || !Umrechnen(a, p65, quickStop)) {
        GeberInkrementeNullMelden(k);
        return;
    }
    k.atSDOListe[0] = SdoListenEintrag(0x6083, 0, static_cast<uint32_t>(beschleunigung), 4);
    k.atSDOListe[1] = SdoListenEintrag(0x6084, 0, static_cast<uint32_t>(beschleunigung), 4);
    k.atSDOListe[2] = SdoListenEintrag(0x6086, 0, a.bProfilTyp.load(), 2);
    k.atSDOListe[3] = SdoListenEintrag(0x609A, 0, static_cast<uint32_t>(beschleunigung), 4);
    k.atSDOListe[4] = SdoListenEintrag(0x6085, 0, static_cast<uint32_t>(quickStop), 4);
    InlineListe(k, 5);
}

void EPOS_LadeProfilBeschleunigung(tMCSD& k, const AchsData& a) {
    int32_t beschleunigung = 0;
    if (!Umrechnen(a, a.fBeschleunigungAktuell.load(), beschleunigung)) {
        GeberInkrementeNullMelden(k);
        return;
    }
    k.atSDOListe[0] = SdoListenEintrag(0x6083, 0, static_cast<uint32_t>(beschleunigung), 4);
    k.atSDOListe[1] = SdoListenEintrag(0x6084, 0, static_cast<uint32_t>(beschleunigung), 4);
    InlineListe(k, 2);
}

// ---- RPDO senders ------------------------------------------------------------------------------
// They do not remember the node's key for a fresh transmit object: a frame
// that finds the node's earlier frame still pending takes another free one.

int EPOS_SendeControlword(uint32_t knotenIndex, uint16_t controlword, uint8_t modus) {
    const uint8_t d[3] = {static_cast<uint8_t>(controlword & 0xFF), static_cast<uint8_t>(controlword >> 8), modus};
    const int r = AntriebRpdoSenden(knotenIndex, 0x200, d, 3, false);
    if (r == 0 && knotenIndex < static_cast<uint32_t>(ANZAHL_ACHS_RECORDS)) atA[knotenIndex].lKVLControlwort = controlword;
    return r;
}

int EPOS_SendeFahrauftrag(const AchsData& a) {
    return AntriebRpdoZweiWorteSenden(a.lKnotenIndex, 0x300, a.lKVLZielPosition.load(), a.lKVLAktuellFrequenz.load(),
                                      false);
}

int EPOS_SendeDigitaleAusgaenge(uint32_t achse) {
    if (achse >= static_cast<uint32_t>(ANZAHL_ACHS_RECORDS)) return 1;
    const uint16_t wort = Ausgaenge[256 + 4 * achse].load();
    // High byte first: byte 0 carries outputs 9..16 of the axis's group.
    const uint8_t d[2] = {static_cast<uint8_t>(wort >> 8), static_cast<uint8_t>(wort & 0xFF)};
    return AntriebRpdoSenden(achse, 0x500, d, 2, false);
}

// ---- parsers -------------------------------------------------------------------------------------

void EPOS_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) {
    AchsData* a = AntriebAchseVonIndex(achse);
    if (a == nullptr || t == nullptr) return;
    const uint8_t* d = t->acDaten;
    a->sKVLStatus = static_cast<uint16_t>(d[0] | d[1] << 8);
    a->bKVLModesOfOperation = d[4];
    a->bKVLInPosition = d[1] & 0x04;
    a->bKVLFehler = d[0] & 0x08;
    a->bKVLAntriebReferenziert = d[1] & 0x80;
    a->bKVLEndschalterPositiv = d[2] & 0x02;
    a->bKVLEndschalterNegativ = d[2] & 0x01;
    AntriebEingangswortSetzen(achse, static_cast<uint16_t>(d[2] | d[3] << 8));
}

void EPOS_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { AntriebPositionVonIndex(achse, t); }

void EPOS_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* t) { AntriebEmcyVonIndex(achse, t); }

// ---- SYNC-answer check and state machine -----------------------------------------------------------

int32_t EPOS_PruefeSyncAntwort(tMCSD& k, int achse) {
    static constexpr int32_t ausnahmen[] = {EPOS_SYNC_TIMEOUT, EPOS_INIT_SDO_FEHLER_ERKANNT, EPOS_INIT_SDO_FEHLER};
    return AntriebPruefeSyncAntwortVonIndex(k, achse, EPOS_SYNC_GRENZE, ausnahmen, 3, EPOS_SYNC_TIMEOUT_ERKANNT);
}

void EPOS_Zustandsmaschine(tMCSD& k, AchsData& a) {
    Annahme(k, a);
    const int32_t zustand = k.lAktionUndKommunikationStatus.load();
    const bool fehler = Fehler(a);
    if (fehler && FehlerPruefenVorher(zustand)) {
        ZuFehler(k);
    }
    AntriebAusfuehrenMitFahrfehler(k, a, Ausfuehren, FAHRZUSTAENDE, 5, EPOS_FEHLER_ERKANNT);
}
