// Executors of the CAN channel statements G701. to G754.: NMT commands to the
// free nodes 49 to 52, the node guard, the reaction to an emergency (jump or
// call), SDO read and write of one object, taking received TPDO data into the
// own STRING and sending RPDOs from it.
//
// The executors hand each request to the senders of the user channels
// (can/user_channels.h) and pick the answers out of the channel record, which
// the receive dispatch of the control cycle (and, for the node guard, the
// interrupt service) fills. A sender whose transmit object is busy makes the
// executor stay on its record; the whole record runs again in the next cycle.
// The slot's 10-ms countdown times the answers: 100 (1 s) for an SDO answer,
// 20 (200 ms) for a node-guard answer.
#include <cstring>

#include "can/user_channels.h"
#include "core/errors.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t FEHLER_SDO_ZEITUEBERSCHREITUNG = 573;
constexpr int32_t FEHLER_SCHACHTELTIEFE = 515;
constexpr int32_t SDO_WARTEZEIT = 100;        // 10-ms ticks
constexpr int32_t NODE_GUARD_WARTEZEIT = 20;  // 10-ms ticks
constexpr uint8_t SDO_LESEN = 0x40;
constexpr uint8_t SDO_SCHREIBEN = 0x23;
constexpr uint16_t KONSTANTE = 0xFFFF;

tAblauf& Slot() { return atAblauf[lAktuellerAblauf.load()]; }
int32_t Laenge(const uint16_t* b) { return b[1]; }
int32_t Sprungweite(const uint16_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 16));
}
uint32_t Lang(const uint16_t* b, int wort) {
    return static_cast<uint32_t>(b[wort]) | (static_cast<uint32_t>(b[wort + 1]) << 16);
}

// The channel of a record's channel index (0..3) or CAN-ID (49..52). The
// compiler writes only those; a record with another value raises 532.
tCanKanal* KanalVonIndex(uint16_t index) {
    if (index < ANZAHL_CAN_KANAELE) return &CanKanalData[index];
    SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
    return nullptr;
}
tCanKanal* KanalVonCanId(uint16_t canId) {
    tCanKanal* kanal = CanKanalVonCanId(canId);
    if (kanal == nullptr) SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
    return kanal;
}

// A byte count of a record, within the 8 bytes of a PDO.
uint8_t PdoAnzahl(uint16_t n) { return static_cast<uint8_t>(n > 8 ? 8 : n); }

int32_t Exec355_G701_NmtKommando(const uint16_t* b, int32_t kommando) {
    if (CanSendeNmtKommando(b[3], static_cast<uint8_t>(kommando)) != 0) return 0;
    return Laenge(b);
}

// ---- SDO ---------------------------------------------------------------------------------------------

int32_t SdoStarten(const uint16_t* b, uint8_t kommando, uint8_t laenge, uint32_t wert) {
    tCanKanal* kanal = KanalVonCanId(b[6]);
    if (kanal == nullptr) return 0;
    if (CanKanalSdoAnfordern(*kanal, kommando, b[7], static_cast<uint8_t>(b[8]), laenge, wert) != 0) return 0;
    Slot().lZaehler10ms = SDO_WARTEZEIT;
    return Laenge(b);
}

int32_t Exec360_G730_SdoStarten(const uint16_t* b) { return SdoStarten(b, SDO_LESEN, 4, 0); }

int32_t Exec362_G731_SdoStarten(const uint16_t* b) {
    uint32_t wert = 0;
    if (b[11] == KONSTANTE) {
        wert = Lang(b, 12);
    } else {
        const int32_t* n = HoleNRegister(static_cast<int16_t>(b[11]));
        if (n == nullptr) return 0;
        wert = static_cast<uint32_t>(*n);
    }
    return SdoStarten(b, SDO_SCHREIBEN, static_cast<uint8_t>(b[9] + 4), wert);
}

// The wait of G730. (lesen) and G731.: an abort writes its code into the
// register of word 10 and jumps; the answer of a read gives its first L data
// bytes, little-endian and zero-extended, into the register of word 11.
int32_t SdoWarten(const uint16_t* b, bool lesen) {
    tCanKanal* kanal = KanalVonCanId(b[6]);
    if (kanal == nullptr) return 0;
    if (kanal->bSdoAntwortEmpfangen.load() == 0) {
        if (Slot().lZaehler10ms.load() > 0) return 0;
        SetzeAblaufFehlerInline(FEHLER_SDO_ZEITUEBERSCHREITUNG);
        return 0;
    }
    const uint8_t* antwort = kanal->acSdoAntwort;
    if ((antwort[0] & 0x80) != 0) {
        int32_t* abbruch = HoleNRegister(static_cast<int16_t>(b[10]));
        if (abbruch == nullptr) return 0;
        uint32_t code = 0;
        for (int i = 3; i >= 0; --i) code = (code << 8) | antwort[4 + i];
        *abbruch = static_cast<int32_t>(code);
        return Sprungweite(b);
    }
    if (!lesen) return Laenge(b);
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[11]));
    if (ziel == nullptr) return 0;
    const uint16_t l = b[9];
    uint32_t wert = 0;
    if (l >= 1 && l <= 4) {
        for (int i = static_cast<int>(l) - 1; i >= 0; --i) wert = (wert << 8) | antwort[4 + i];
    }
    *ziel = static_cast<int32_t>(wert);
    return Laenge(b);
}

int32_t Exec361_G730_SdoWarten(const uint16_t* b) { return SdoWarten(b, true); }
int32_t Exec363_G731_SdoWarten(const uint16_t* b) { return SdoWarten(b, false); }

// ---- process data -------------------------------------------------------------------------------------

// G741.-G744.: the first n bytes of TPDO t into the own STRING, then a NUL.
int32_t DatenInString(const uint16_t* b, int t) {
    tCanKanal* kanal = KanalVonIndex(b[3]);
    if (kanal == nullptr) return 0;
    const uint8_t n = PdoAnzahl(b[4]);
    char* string = Slot().acString;
    std::memcpy(string, kanal->acTpdoDaten[t - 1], n);
    string[n] = 0;
    return Laenge(b);
}
int32_t Exec364_G741_DatenInString1(const uint16_t* b) { return DatenInString(b, 1); }
int32_t Exec365_G742_DatenInString2(const uint16_t* b) { return DatenInString(b, 2); }
int32_t Exec366_G743_DatenInString3(const uint16_t* b) { return DatenInString(b, 3); }
int32_t Exec367_G744_DatenInString4(const uint16_t* b) { return DatenInString(b, 4); }

// G751.-G754.: RPDO r with the first n bytes of the own STRING, DLC n.
int32_t RxPdoSenden(const uint16_t* b, int r) {
    tCanKanal* kanal = KanalVonIndex(b[3]);
    if (kanal == nullptr) return 0;
    const uint8_t n = PdoAnzahl(b[4]);
    uint8_t daten[8];
    std::memcpy(daten, Slot().acString, n);
    if (CanKanalRxPdoSenden(*kanal, r, daten, n) != 0) return 0;
    return Laenge(b);
}
int32_t Exec368_G751_RxPdo1Senden(const uint16_t* b) { return RxPdoSenden(b, 1); }
int32_t Exec369_G752_RxPdo2Senden(const uint16_t* b) { return RxPdoSenden(b, 2); }
int32_t Exec370_G753_RxPdo3Senden(const uint16_t* b) { return RxPdoSenden(b, 3); }
int32_t Exec371_G754_RxPdo4Senden(const uint16_t* b) { return RxPdoSenden(b, 4); }

// ---- emergency ----------------------------------------------------------------------------------------------

// Takes a stored emergency: the flag cleared, its 8 bytes into the start of
// the own STRING (the rest of the STRING stays). False without one.
bool EmergencyNehmen(tCanKanal& kanal) {
    if (kanal.bEmergencyEmpfangen.load() == 0) return false;
    kanal.bEmergencyEmpfangen = 0;
    std::memcpy(Slot().acString, kanal.acEmergency, 8);
    return true;
}

int32_t Exec374_G721_SpringeWennEmpfangen(const uint16_t* b) {
    tCanKanal* kanal = KanalVonIndex(b[6]);
    if (kanal == nullptr) return 0;
    return EmergencyNehmen(*kanal) ? Sprungweite(b) : Laenge(b);
}

int32_t Exec375_G722_UnterprogrammWennEmpfangen(const uint16_t* b) {
    tCanKanal* kanal = KanalVonIndex(b[3]);
    if (kanal == nullptr) return 0;
    if (kanal->bEmergencyEmpfangen.load() == 0) return Laenge(b);
    // A full call stack stops the sequence before the emergency is taken.
    const int32_t ablauf = lAktuellerAblauf.load();
    if (atAblauf[ablauf].cAufrufTiefe.load() >= AUFRUF_STAPEL_TIEFE) {
        SetzeAblaufFehlerInline(FEHLER_SCHACHTELTIEFE);
        return 0;
    }
    EmergencyNehmen(*kanal);
    // The record behind this one is the return point of the call.
    tAblaufKontext& k = atAblaufKontext[ablauf];
    const uint32_t alt = Lade(k.pBefehl);
    Speichere(k.pBefehl, OffsetVonBefehl(b) + 2u * static_cast<uint32_t>(Laenge(b)));
    if (!RufeUnterprogramm(b + 4)) Speichere(k.pBefehl, alt);
    return 0;
}

// ---- node guard ------------------------------------------------------------------------------------------------

int32_t Exec385_G711_NodeGuardSenden(const uint16_t* b) {
    tCanKanal* kanal = KanalVonIndex(b[3]);
    if (kanal == nullptr) return 0;
    kanal->bNodeGuardAntwortEmpfangen = 0;
    if (CanKanalSendeNodeGuard(*kanal) != 0) return 0;
    Slot().lZaehler10ms = NODE_GUARD_WARTEZEIT;
    return Laenge(b);
}

int32_t Exec386_G711_NodeGuardWarten(const uint16_t* b) {
    tCanKanal* kanal = KanalVonIndex(b[6]);
    if (kanal == nullptr) return 0;
    if (kanal->bNodeGuardAntwortEmpfangen.load() != 0) {
        int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[7]));
        if (ziel == nullptr) return 0;
        *ziel = kanal->cNodeGuardZustand.load();
        return Laenge(b);
    }
    if (Slot().lZaehler10ms.load() > 0) return 0;
    // No answer within 200 ms: the guard is given up, no error.
    CanKanalNodeGuardAbbrechen(*kanal);
    return Sprungweite(b);
}

}  // namespace

void RegistriereCanKanalBefehle() {
    BefehlRegistrieren(OP_G701_NMT_START, Exec355_G701_NmtKommando);
    BefehlRegistrieren(OP_G702_NMT_STOP, Exec355_G701_NmtKommando);
    BefehlRegistrieren(OP_G703_NMT_RESET_KNOTEN, Exec355_G701_NmtKommando);
    BefehlRegistrieren(OP_G704_NMT_PRE_OPERATIONAL, Exec355_G701_NmtKommando);
    BefehlRegistrieren(OP_G705_NMT_RESET_KOMMUNIKATION, Exec355_G701_NmtKommando);
    BefehlRegistrieren(OP_G730_SDO_STARTEN, Exec360_G730_SdoStarten);
    BefehlRegistrieren(OP_G730_SDO_WARTEN, Exec361_G730_SdoWarten);
    BefehlRegistrieren(OP_G731_SDO_STARTEN, Exec362_G731_SdoStarten);
    BefehlRegistrieren(OP_G731_SDO_WARTEN, Exec363_G731_SdoWarten);
    BefehlRegistrieren(OP_G741_DATEN_IN_STRING1, Exec364_G741_DatenInString1);
    BefehlRegistrieren(OP_G742_DATEN_IN_STRING2, Exec365_G742_DatenInString2);
    BefehlRegistrieren(OP_G743_DATEN_IN_STRING3, Exec366_G743_DatenInString3);
    BefehlRegistrieren(OP_G744_DATEN_IN_STRING4, Exec367_G744_DatenInString4);
    BefehlRegistrieren(OP_G751_RX_PDO1_SENDEN, Exec368_G751_RxPdo1Senden);
    BefehlRegistrieren(OP_G752_RX_PDO2_SENDEN, Exec369_G752_RxPdo2Senden);
    BefehlRegistrieren(OP_G753_RX_PDO3_SENDEN, Exec370_G753_RxPdo3Senden);
    BefehlRegistrieren(OP_G754_RX_PDO4_SENDEN, Exec371_G754_RxPdo4Senden);
    BefehlRegistrieren(OP_G721_SPRINGE_WENN_EMPFANGEN, Exec374_G721_SpringeWennEmpfangen);
    BefehlRegistrieren(OP_G722_UNTERPROGRAMM_WENN_EMPFANGEN, Exec375_G722_UnterprogrammWennEmpfangen);
    BefehlRegistrieren(OP_G711_NODE_GUARD_SENDEN, Exec385_G711_NodeGuardSenden);
    BefehlRegistrieren(OP_G711_NODE_GUARD_WARTEN, Exec386_G711_NodeGuardWarten);
}
