// Executors of the statements that reach CAN I/O equipment: the process
// controller's parameters (TC), the bus-terminal registers (G190.-G192.), the
// counter terminals (CNT) and the analogue channels (AD, DA).
//
// None of them sends a frame. They read and write the images that the master
// keeps, or post a request into the node's request fields and wait, one
// record pass at a time, until the device module has carried it out.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "can/node_record.h"
#include "can/pdo.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "devices/process_controller.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t FEHLER_KEIN_REGLER = 587;
constexpr int32_t FEHLER_KEIN_AD_WANDLER = 588;
constexpr int32_t FEHLER_KEIN_ZAEHLER = 589;
constexpr int32_t ANALOG_ART_EINGANG = 2;

int32_t Laenge(const uint16_t* b) { return b[1]; }
uint32_t Langwort(const uint16_t* b, int wort) {
    return static_cast<uint32_t>(b[wort]) | static_cast<uint32_t>(b[wort + 1]) << 16;
}
int16_t Operand(const uint16_t* b, int wort) { return static_cast<int16_t>(b[wort]); }

uint32_t FloatBits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// ---- process controller parameters --------------------------------------------------------------

// The device module has stored a read value into the request's register
// already; here only the slot's done byte of the kind is set.
void TcFertig(uint32_t ablauf, int art) {
    if (ablauf >= static_cast<uint32_t>(ANZAHL_ABLAEUFE) || art < 0 || art > PMA_SCHREIBE_FLOAT) return;
    atAblauf[ablauf].abSdoFertig[art] = 1;
}

// The controller's request blocks, or null after 587: no controller in the
// configuration, or a record compiled without one (node index 0xFFFF).
tPmaAuftraege* Regler(const uint16_t* b) {
    if (Lade(Systemkonfiguration.lCanIdProzessregler) == 0 || b[3] >= ANZAHL_KNOTEN) {
        SetzeAblaufFehler(FEHLER_KEIN_REGLER, -1);
        return nullptr;
    }
    return &atPmaAuftraege[b[3]];
}

uint32_t Ablauf() { return static_cast<uint32_t>(lAktuellerAblauf.load()); }

int32_t TcSchreiben(const uint16_t* b, bool reell, bool konstante) {
    tPmaAuftraege* r = Regler(b);
    if (r == nullptr) return 0;
    tPmaSchreibAuftrag& a = reell ? r->PmaSchreibeFloatAuftrag : r->PmaSchreibeIntegerAuftrag;
    if (a.cAnforderung.load() != 0) return 0;  // another slot's request is pending
    uint32_t wert = 0;
    if (konstante) {
        wert = Langwort(b, 6);
    } else if (reell) {
        const float* q = HoleRRegister(Operand(b, 6));
        if (q == nullptr) return 0;
        wert = FloatBits(*q);
    } else {
        const int32_t* q = HoleNRegister(Operand(b, 6));
        if (q == nullptr) return 0;
        wert = static_cast<uint32_t>(*q);
    }
    const uint32_t ablauf = Ablauf();
    if (!AblaufGueltig(static_cast<int32_t>(ablauf))) return 0;
    a.wIndex = b[4];
    a.cSubIndex = static_cast<uint8_t>(b[5] & 0xFF);
    a.lWert = wert;
    a.lAblauf = ablauf;
    atAblauf[ablauf].abSdoFertig[reell ? PMA_SCHREIBE_FLOAT : PMA_SCHREIBE_INTEGER] = 0;
    a.cAnforderung = 1;
    return Laenge(b);
}

int32_t TcLesen(const uint16_t* b, bool reell) {
    tPmaAuftraege* r = Regler(b);
    if (r == nullptr) return 0;
    tPmaLeseAuftrag& a = reell ? r->PmaLeseFloatAuftrag : r->PmaLeseIntegerAuftrag;
    if (a.cAnforderung.load() != 0) return 0;
    // The register is resolved here, once: the device module stores the
    // value read into it.
    float* rZiel = nullptr;
    int32_t* nZiel = nullptr;
    if (reell)
        rZiel = HoleRRegister(Operand(b, 6));
    else
        nZiel = HoleNRegister(Operand(b, 6));
    if (rZiel == nullptr && nZiel == nullptr) return 0;
    const uint32_t ablauf = Ablauf();
    if (!AblaufGueltig(static_cast<int32_t>(ablauf))) return 0;
    a.wIndex = b[4];
    a.cSubIndex = static_cast<uint8_t>(b[5] & 0xFF);
    a.lAblauf = ablauf;
    a.plZiel = nZiel;
    a.pfZiel = rZiel;
    atAblauf[ablauf].abSdoFertig[reell ? PMA_LESE_FLOAT : PMA_LESE_INTEGER] = 0;
    a.cAnforderung = 1;
    return Laenge(b);
}

bool TcFertigGemeldet(int art) {
    const int32_t ablauf = lAktuellerAblauf.load();
    return AblaufGueltig(ablauf) && atAblauf[ablauf].abSdoFertig[art].load() != 0;
}

int32_t Exec297_TC_SdoSchreibenN(const uint16_t* b) { return TcSchreiben(b, false, false); }
int32_t Exec298_TC_SdoSchreibenR(const uint16_t* b) { return TcSchreiben(b, true, false); }
int32_t Exec477_TC_SdoSchreibenKonstN(const uint16_t* b) { return TcSchreiben(b, false, true); }
int32_t Exec478_TC_SdoSchreibenKonstR(const uint16_t* b) { return TcSchreiben(b, true, true); }
int32_t Exec299_TC_WarteSchreibenN(const uint16_t* b) { return TcFertigGemeldet(PMA_SCHREIBE_INTEGER) ? Laenge(b) : 0; }
int32_t Exec300_TC_WarteSchreibenR(const uint16_t* b) { return TcFertigGemeldet(PMA_SCHREIBE_FLOAT) ? Laenge(b) : 0; }
int32_t Exec473_N_TcSdoLesen(const uint16_t* b) { return TcLesen(b, false); }
int32_t Exec475_R_TcSdoLesen(const uint16_t* b) { return TcLesen(b, true); }

// The waits of the reads: the value is in the register once the done byte is set.
int32_t Exec474_TC_WarteLesenN(const uint16_t* b) { return TcFertigGemeldet(PMA_LESE_INTEGER) ? Laenge(b) : 0; }
int32_t Exec476_TC_WarteLesenR(const uint16_t* b) { return TcFertigGemeldet(PMA_LESE_FLOAT) ? Laenge(b) : 0; }

// ---- bus terminals ---------------------------------------------------------------------------------

tMCSD* Koppler(const uint16_t* b) {
    if (b[3] >= ANZAHL_KNOTEN) {
        SetzeAblaufFehler(FEHLER_UNBEKANNTER_BEFEHL, -1);
        return nullptr;
    }
    return &atMCSD[b[3]];
}

int32_t Exec529_G190_AnzahlBusklemmen(const uint16_t* b) {
    tMCSD* k = Koppler(b);
    if (k == nullptr) return 0;
    k->lBusklemmenAnzahlNRegister = b[7];
    k->bBusklemmenAnzahlGelesen = 0;
    k->bBusklemmenAnzahlLesen = 1;
    return Laenge(b);
}

void RegisterOperanden(tMCSD& k, const uint16_t* b) {
    k.wKlemmenNummer = b[4];
    k.wKlemmenKanal = b[5];
    k.wKlemmenRegisterNummer = b[6];
    k.wKlemmenRegisterNRegister = b[7];
}

int32_t Exec531_G191_RegisterLesen(const uint16_t* b) {
    tMCSD* k = Koppler(b);
    if (k == nullptr) return 0;
    RegisterOperanden(*k, b);
    k->bKlemmenRegisterGelesen = 0;
    k->bKlemmenRegisterLesen = 1;
    return Laenge(b);
}

int32_t RegisterSchreiben(const uint16_t* b, int32_t wert) {
    tMCSD* k = Koppler(b);
    if (k == nullptr) return 0;
    RegisterOperanden(*k, b);
    k->lKlemmenRegisterWert = wert;
    k->bKlemmenRegisterGeschrieben = 0;
    k->bKlemmenRegisterSchreiben = 1;
    return Laenge(b);
}

int32_t Exec533_KLEMME_RegisterSchreibenN(const uint16_t* b) {
    if (NRegister == nullptr || b[7] >= ANZAHL_N_REGISTER) {
        SetzeAblaufFehler(522, -1);
        return 0;
    }
    return RegisterSchreiben(b, Lade(NRegister[b[7]]));
}
int32_t Exec534_KLEMME_RegisterSchreibenKonst(const uint16_t* b) {
    return RegisterSchreiben(b, static_cast<int32_t>(Langwort(b, 8)));
}

int32_t KlemmeWarten(const uint16_t* b, std::atomic<uint8_t> tMCSD::*fertig) {
    if (b[3] >= ANZAHL_KNOTEN) return 0;
    return (atMCSD[b[3]].*fertig).load() != 0 ? Laenge(b) : 0;
}
int32_t Exec530_G190_Warte(const uint16_t* b) { return KlemmeWarten(b, &tMCSD::bBusklemmenAnzahlGelesen); }
int32_t Exec532_G191_Warte(const uint16_t* b) { return KlemmeWarten(b, &tMCSD::bKlemmenRegisterGelesen); }
int32_t Exec535_KLEMME_WarteGeschrieben(const uint16_t* b) {
    return KlemmeWarten(b, &tMCSD::bKlemmenRegisterGeschrieben);
}

// ---- counters --------------------------------------------------------------------------------------

// Frames of the two counting modes, sent one after the answer to the other.
#define TVX_ZF(b0, b1, b2) \
    CanTelegrammVorlage { {0, 0}, {b0, b1, b2, 0, 0, 0, 0, 0}, 6 }
const CanTelegrammVorlage ZAEHLER_MODUS[2][6] = {
    {TVX_ZF(0x80, 0, 0), TVX_ZF(0xDF, 0x35, 0x12), TVX_ZF(0xE0, 0, 0), TVX_ZF(0, 0, 0), TVX_ZF(0x04, 0, 0),
     TVX_ZF(0, 0, 0)},
    {TVX_ZF(0x80, 0, 0), TVX_ZF(0xDF, 0x35, 0x12), TVX_ZF(0xE0, 0, 0x80), TVX_ZF(0, 0, 0), TVX_ZF(0x04, 0, 0),
     TVX_ZF(0, 0, 0)},
};
#undef TVX_ZF

// The configured counter channel (present in the counter channel table), or
// false after 589. The statements that read the channel's counter record take
// any counter number; those that post to the node get the node (a node index
// outside the records raises 589) and the counter number of the entry.
bool ZaehlerKanal(uint16_t kanal, tMCSD** knoten = nullptr, int* zaehler = nullptr) {
    if (kanal < ANZAHL_ZAEHLER_KANAELE) {
        const tZaehlerKanal& z = Systemkonfiguration.ZaehlerKanal[kanal];
        const uint16_t n = Lade(z.wKnoten);
        if (Lade(z.lBenutzt) == 1 && (knoten == nullptr || n < ANZAHL_KNOTEN)) {
            if (knoten != nullptr) *knoten = &atMCSD[n];
            if (zaehler != nullptr) *zaehler = Lade(z.cKlemme);
            return true;
        }
    }
    SetzeAblaufFehler(FEHLER_KEIN_ZAEHLER, -1);
    return false;
}

// The mode alone refuses a counter number other than 1 (A) or 2 (B).
int32_t Exec483_CNT_Modus(const uint16_t* b) {
    tMCSD* k = nullptr;
    int z = 0;
    if (!ZaehlerKanal(b[3], &k, &z)) return 0;
    const CanTelegrammVorlage* folge = ZAEHLER_MODUS[b[4] != 0 ? 1 : 0];
    if (z == 1) {
        k->lZaehler1AbfrageAnzahl = 6;
        k->pZaehler1Abfrage = folge;
        k->cZaehler1AbfrageAnfordern = 1;
    } else if (z == 2) {
        k->lZaehler2AbfrageAnzahl = 6;
        k->pZaehler2Abfrage = folge;
        k->cZaehler2AbfrageAnfordern = 1;
    } else {
        SetzeAblaufFehler(FEHLER_KEIN_ZAEHLER, -1);
        return 0;
    }
    return Laenge(b);
}

int32_t Exec484_N_CntWert(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(Operand(b, 3));
    if (ziel == nullptr || !ZaehlerKanal(b[4])) return 0;
    *ziel = atCntDaten[b[4]].lZaehlerstand.load();
    return Laenge(b);
}

// The preset goes to counter A or B of the node. An entry naming neither
// has no counter to take the value (writing another counter of the node
// would change a channel the statement does not name): 589, as the mode
// raises it, and nothing is posted, so no wait for its done flag follows.
int32_t Vorwahl(const uint16_t* b, uint32_t wert) {
    tMCSD* k = nullptr;
    int z = 0;
    if (!ZaehlerKanal(b[3], &k, &z)) return 0;
    if (z != 1 && z != 2) {
        SetzeAblaufFehler(FEHLER_KEIN_ZAEHLER, -1);
        return 0;
    }
    atCntDaten[b[3]].cAnforderung = 0;
    if (z == 1) {
        k->lZaehler1Kanal = b[3];
        k->lZaehler1Vorgabe = wert;
        k->bZaehler1Rohdaten = 1;
    } else {
        k->lZaehler2Kanal = b[3];
        k->lZaehler2Vorgabe = wert;
        k->bZaehler2Rohdaten = 1;
    }
    return Laenge(b);
}

int32_t Exec485_CNT_VorwahlKonst(const uint16_t* b) { return Vorwahl(b, Langwort(b, 4)); }
int32_t Exec486_CNT_VorwahlN(const uint16_t* b) {
    const int32_t* q = HoleNRegister(Operand(b, 4));
    if (q == nullptr) return 0;
    return Vorwahl(b, static_cast<uint32_t>(*q));
}

int32_t Exec491_CNT_WarteFlag(const uint16_t* b) {
    if (!ZaehlerKanal(b[3])) return 0;
    return atCntDaten[b[3]].cAnforderung.load() != 0 ? Laenge(b) : 0;
}

int32_t ZaehlerVergleich(const uint16_t* b, bool groesser, bool mitN) {
    int32_t wert = 0;
    if (mitN) {
        const int32_t* q = HoleNRegister(Operand(b, 4));
        if (q == nullptr) return 0;
        wert = *q;
    }
    if (!ZaehlerKanal(b[3])) return 0;
    if (!mitN) wert = static_cast<int32_t>(Langwort(b, 4));
    const int32_t stand = atCntDaten[b[3]].lZaehlerstand.load();
    return (groesser ? stand > wert : stand < wert) ? Laenge(b) : 0;
}

int32_t Exec487_CNT_WarteGroesserKonst(const uint16_t* b) { return ZaehlerVergleich(b, true, false); }
int32_t Exec488_CNT_WarteGroesserN(const uint16_t* b) { return ZaehlerVergleich(b, true, true); }
int32_t Exec489_CNT_WarteKleinerKonst(const uint16_t* b) { return ZaehlerVergleich(b, false, false); }
int32_t Exec490_CNT_WarteKleinerN(const uint16_t* b) { return ZaehlerVergleich(b, false, true); }

// ---- analogue channels -----------------------------------------------------------------------------

bool AnalogEingang(uint16_t kanal) {
    if (kanal < ANZAHL_ANALOG_WORTE && Lade(Systemkonfiguration.lAnalogEingangArt[kanal]) == ANALOG_ART_EINGANG)
        return true;
    SetzeAblaufFehler(FEHLER_KEIN_AD_WANDLER, -1);
    return false;
}

int32_t Exec441_N_AnalogEingang(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(Operand(b, 3));
    if (ziel == nullptr || !AnalogEingang(b[4])) return 0;
    *ziel = AnalogEingaenge[b[4]].load();
    return Laenge(b);
}

int32_t Exec442_R_AnalogEingang(const uint16_t* b) {
    float* ziel = HoleRRegister(Operand(b, 3));
    if (ziel == nullptr || !AnalogEingang(b[4])) return 0;
    *ziel = static_cast<float>(AnalogEingaenge[b[4]].load()) * 10.0f / 32767.0f;
    return Laenge(b);
}

int32_t AnalogAusgeben(const uint16_t* b, uint16_t wert) {
    const uint16_t kanal = b[3];
    if (kanal >= ANZAHL_ANALOG_WORTE) {
        SetzeAblaufFehler(FEHLER_UNBEKANNTER_BEFEHL, -1);
        return 0;
    }
    AnalogAusgaenge[kanal] = wert;
    AnalogAusgangGeaendert[kanal / 4] = 1;
    bAnalogAusgangSenden = 1;
    return Laenge(b);
}

int32_t Exec443_DA_AusN(const uint16_t* b) {
    const int32_t* q = HoleNRegister(Operand(b, 4));
    if (q == nullptr) return 0;
    return AnalogAusgeben(b, static_cast<uint16_t>(static_cast<uint32_t>(*q) & 0xFFFF));
}

// 10 V = 32767: the value in volts times 3276.7, truncated and saturated.
int32_t Exec444_DA_AusR(const uint16_t* b) {
    const float* q = HoleRRegister(Operand(b, 4));
    if (q == nullptr) return 0;
    const double v = std::trunc(static_cast<double>(*q) * 3276.7);
    int32_t n = 0;
    if (std::isnan(v))
        n = 0;
    else if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        n = std::numeric_limits<int32_t>::max();
    else if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        n = std::numeric_limits<int32_t>::min();
    else
        n = static_cast<int32_t>(v);
    return AnalogAusgeben(b, static_cast<uint16_t>(static_cast<uint32_t>(n) & 0xFFFF));
}

}  // namespace

void RegistriereCanSdoBefehle() {
    PmaFertigMelderRegistrieren(TcFertig);
    BefehlRegistrieren(OP_TC_SDO_SCHREIBEN_N, Exec297_TC_SdoSchreibenN);
    BefehlRegistrieren(OP_TC_SDO_SCHREIBEN_R, Exec298_TC_SdoSchreibenR);
    BefehlRegistrieren(OP_TC_SDO_SCHREIBEN_KONST_N, Exec477_TC_SdoSchreibenKonstN);
    BefehlRegistrieren(OP_TC_SDO_SCHREIBEN_KONST_R, Exec478_TC_SdoSchreibenKonstR);
    BefehlRegistrieren(OP_TC_WARTE_SCHREIBEN_N, Exec299_TC_WarteSchreibenN);
    BefehlRegistrieren(OP_TC_WARTE_SCHREIBEN_R, Exec300_TC_WarteSchreibenR);
    BefehlRegistrieren(OP_N_TC_SDO_LESEN, Exec473_N_TcSdoLesen);
    BefehlRegistrieren(OP_R_TC_SDO_LESEN, Exec475_R_TcSdoLesen);
    BefehlRegistrieren(OP_TC_WARTE_LESEN_N, Exec474_TC_WarteLesenN);
    BefehlRegistrieren(OP_TC_WARTE_LESEN_R, Exec476_TC_WarteLesenR);
}

void RegistriereAnalogBefehle() {
    BefehlRegistrieren(OP_N_ANALOG_EINGANG, Exec441_N_AnalogEingang);
    BefehlRegistrieren(OP_R_ANALOG_EINGANG, Exec442_R_AnalogEingang);
    BefehlRegistrieren(OP_DA_AUS_N, Exec443_DA_AusN);
    BefehlRegistrieren(OP_DA_AUS_R, Exec444_DA_AusR);
}

void RegistriereZaehlerBefehle() {
    BefehlRegistrieren(OP_CNT_MODUS, Exec483_CNT_Modus);
    BefehlRegistrieren(OP_N_CNT_WERT, Exec484_N_CntWert);
    BefehlRegistrieren(OP_CNT_VORWAHL_KONST, Exec485_CNT_VorwahlKonst);
    BefehlRegistrieren(OP_CNT_VORWAHL_N, Exec486_CNT_VorwahlN);
    BefehlRegistrieren(OP_CNT_WARTE_GROESSER_KONST, Exec487_CNT_WarteGroesserKonst);
    BefehlRegistrieren(OP_CNT_WARTE_GROESSER_N, Exec488_CNT_WarteGroesserN);
    BefehlRegistrieren(OP_CNT_WARTE_KLEINER_KONST, Exec489_CNT_WarteKleinerKonst);
    BefehlRegistrieren(OP_CNT_WARTE_KLEINER_N, Exec490_CNT_WarteKleinerN);
    BefehlRegistrieren(OP_CNT_WARTE_FLAG, Exec491_CNT_WarteFlag);
}

void RegistriereBusklemmenBefehle() {
    BefehlRegistrieren(OP_G190_ANZAHL_BUSKLEMMEN, Exec529_G190_AnzahlBusklemmen);
    BefehlRegistrieren(OP_G190_WARTE, Exec530_G190_Warte);
    BefehlRegistrieren(OP_G191_REGISTER_LESEN, Exec531_G191_RegisterLesen);
    BefehlRegistrieren(OP_G191_WARTE, Exec532_G191_Warte);
    BefehlRegistrieren(OP_KLEMME_REGISTER_SCHREIBEN_N, Exec533_KLEMME_RegisterSchreibenN);
    BefehlRegistrieren(OP_KLEMME_REGISTER_SCHREIBEN_KONST, Exec534_KLEMME_RegisterSchreibenKonst);
    BefehlRegistrieren(OP_KLEMME_WARTE_GESCHRIEBEN, Exec535_KLEMME_WarteGeschrieben);
}
