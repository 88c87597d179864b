// SDO client: request senders, the answer check and wait, uploads (expedited
// and segmented), the job lists and the abort code tables.
#include "can/sdo.h"

#include <climits>
#include <cstring>
#include <functional>

#include "can/node_record.h"
#include "can/transmit.h"
#include "core/errors.h"

namespace {

// These are command bytes: 0x40 is an initiate upload, 0x60 an upload segment (0x70 with toggle
// bit 4) and 0x80 an abort. 0x23 is an expedited download with the size indicated, and
// CanSendeSdoSchreiben adds the size bits to it.
constexpr uint8_t KOMMANDO_HOCHLADEN = 0x40;
constexpr uint8_t KOMMANDO_SEGMENT = 0x60;
constexpr uint8_t KOMMANDO_ABBRUCH = 0x80;
constexpr uint8_t KOMMANDO_LISTE = 0x23;
constexpr uint32_t ABORT_TOGGLE = 0x05030000;

// Each byte is widened to 32 bits before shifting, so a top byte of 0x80 or more cannot overflow
// an int. The bytes 78 56 34 12 give 0x12345678.
uint32_t LeseLE32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

void SchreibeLE32(uint8_t* b, uint32_t wert) {
    b[0] = static_cast<uint8_t>(wert);
    b[1] = static_cast<uint8_t>(wert >> 8);
    b[2] = static_cast<uint8_t>(wert >> 16);
    b[3] = static_cast<uint8_t>(wert >> 24);
}

// The request frame of the record's fields, on 0x600 + node id.
tCanSendeRahmen SdoRahmen(const tMCSD& knoten, uint8_t kommando) {
    tCanSendeRahmen r{};
    // The request identifier comes from the record's arbitration bytes. 0xC0 is added to the low
    // byte modulo 256 and the high byte is copied unchanged, so no carry reaches it; the key bytes
    // repeat the result.
    r.acArbitration[0] = static_cast<uint8_t>((knoten.acArbitration[0] + 0xC0) & 0xFF);
    r.acArbitration[1] = knoten.acArbitration[1];
    r.acSchluessel[0] = r.acArbitration[0];
    r.acSchluessel[1] = r.acArbitration[1];
    r.acDaten[0] = kommando;
    // The index goes little-endian into bytes 1..2 and the subindex into byte 3. Bytes 4..7 always
    // come from acSDOSendeDaten.
    r.acDaten[1] = static_cast<uint8_t>(knoten.wSDOIndex & 0xFF);
    r.acDaten[2] = static_cast<uint8_t>(knoten.wSDOIndex >> 8);
    r.acDaten[3] = knoten.cSDOSubIndex;
    for (int i = 0; i < 4; ++i) r.acDaten[4 + i] = knoten.acSDOSendeDaten[i];
    r.cDatenAnzahl = 8;
    r.cKonfiguration = 0x88;
    return r;
}

// Once the object is chosen: the answer flag is cleared and the request kept
// as the one in flight, before the frame is written.
void AnfrageEintragen(int, bool, tCanSendeRahmen& rahmen, void* kontext) {
    // CanRahmenSenden runs this with the record passed as kontext. Clearing the answer flag here
    // drops any answer that arrived before this request. The copied 8 bytes are what
    // CanSdoAntwortPruefen compares each later answer with.
    tMCSD& knoten = *static_cast<tMCSD*>(kontext);
    knoten.cSDOAntwortEmpfangen = 0;
    std::memcpy(knoten.acSDOAnfrage, rahmen.acDaten, sizeof knoten.acSDOAnfrage);
    // While this flag is still 0, CanSdoAntwortPruefen accepts every answer unchecked.
    knoten.bSDOAnfrageGesendet = 1;
}

int SendeAnfrage(tMCSD& knoten, uint8_t kommando) {
    tCanSendeRahmen r = SdoRahmen(knoten, kommando);
    return CanRahmenSenden(r, CanSendeFolge::Allgemein, AnfrageEintragen, &knoten);
}

// A segment answer with the wrong toggle ends the transfer: the answer is
// replaced by the abort "toggle bit not alternated" of the object, and the
// server is told (once, if an object is free; it ends the transfer itself
// after its own time-out otherwise).
void ToggleAbbruch(tMCSD& knoten) {
    // The abort is written into acSDOAntwort itself. A caller that reads bytes 4..7 after
    // SDO_ABBRUCH therefore finds 0x05030000, as if the server had sent it. The result of sending
    // the abort frame is ignored.
    uint8_t* a = knoten.acSDOAntwort;
    a[0] = KOMMANDO_ABBRUCH;
    a[1] = static_cast<uint8_t>(knoten.wSDOIndex & 0xFF);
    a[2] = static_cast<uint8_t>(knoten.wSDOIndex >> 8);
    a[3] = knoten.cSDOSubIndex;
    SchreibeLE32(a + 4, ABORT_TOGGLE);
    CanSendeSdoAbbruch(knoten, ABORT_TOGGLE);
}

// Number of usable entries of the record's list: a list in the record's own
// area cannot reach beyond it.
int32_t ListenAnzahl(const tMCSD& knoten) {
    // A null list or a count below 1 gives 0, which CanSdoListeBearbeiten reports as finished.
    if (knoten.pSDOListe == nullptr || knoten.lSDOListenAnzahl < 1) return 0;
    int32_t anzahl = knoten.lSDOListenAnzahl;
    // std::less gives a total order even for pointers into different arrays, where the built-in <
    // is unspecified. A list starting at entry 250 of the own area with a count of 10 is cut to 6
    // entries; a list outside the area keeps its count.
    const std::less<const tSDOListenEintrag*> vor;
    const tSDOListenEintrag* anfang = knoten.atSDOListe;
    const tSDOListenEintrag* ende = knoten.atSDOListe + SDO_LISTE_MAX;
    if (!vor(knoten.pSDOListe, anfang) && vor(knoten.pSDOListe, ende)) {
        const int32_t platz = static_cast<int32_t>(ende - knoten.pSDOListe);
        if (anzahl > platz) anzahl = platz;
    }
    return anzahl;
}

// Entry i of the list, read from its bytes (lists in the program store need
// not be aligned).
tSDOListenEintrag ListenEintrag(const tMCSD& knoten, int32_t i) {
    // Entry i starts i * 16 bytes in. The bytes are read singly, so no aligned load is needed.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(knoten.pSDOListe);
    return SdoListenEintragLesen(bytes + static_cast<size_t>(i) * SDO_LISTEN_EINTRAG_GROESSE);
}

}  // namespace

// ---- job list entries --------------------------------------------------------------

tSDOListenEintrag SdoListenEintragLesen(const uint8_t* bytes) {
    // Fields are assembled byte by byte, so the result does not depend on host byte order or
    // alignment. The bytes 34 12 05 00 give index 0x1234 and subindex 5.
    tSDOListenEintrag e{};
    e.wIndex = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    e.cSubIndex = bytes[2];
    e.cReserviert3 = bytes[3];
    e.lWert = LeseLE32(bytes + 4);
    e.cLaenge = bytes[8];
    e.cFormat = bytes[9];
    std::memcpy(e.acReserviert, bytes + 10, sizeof e.acReserviert);
    return e;
}

void SdoListenEintragSchreiben(const tSDOListenEintrag& e, uint8_t* bytes) {
    // Mirror of SdoListenEintragLesen: writing an entry and reading it back yields the same entry.
    bytes[0] = static_cast<uint8_t>(e.wIndex & 0xFF);
    bytes[1] = static_cast<uint8_t>(e.wIndex >> 8);
    bytes[2] = e.cSubIndex;
    bytes[3] = e.cReserviert3;
    SchreibeLE32(bytes + 4, e.lWert);
    bytes[8] = e.cLaenge;
    bytes[9] = e.cFormat;
    std::memcpy(bytes + 10, e.acReserviert, sizeof e.acReserviert);
}

tSDOListenEintrag SdoListenEintrag(uint16_t index, uint8_t subIndex, uint32_t wert, uint8_t laenge) {
    // The entry is value-initialised, so cReserviert3, cFormat and acReserviert are 0.
    tSDOListenEintrag e{};
    e.wIndex = index;
    e.cSubIndex = subIndex;
    e.lWert = wert;
    e.cLaenge = laenge;
    return e;
}

// ---- senders ---------------------------------------------------------------------------

void CanSdoWertSetzen(tMCSD& knoten, uint32_t wert) {
    // The value goes to pSDOSendeDaten when that is set. SdoRahmen, however, always takes bytes
    // 4..7 from acSDOSendeDaten.
    uint8_t* ziel = knoten.pSDOSendeDaten != nullptr ? knoten.pSDOSendeDaten : knoten.acSDOSendeDaten;
    SchreibeLE32(ziel, wert);
}

void CanSdoAnfrageLaden(tMCSD& knoten, uint8_t kommando, uint16_t index, uint8_t subIndex, uint32_t wert,
                        uint8_t laenge, int32_t zeitLimit) {
    // Only stores the fields; nothing is sent until a sender is called.
    knoten.lSchrittTimeout = zeitLimit;
    knoten.cSDOKommando = kommando;
    knoten.wSDOIndex = index;
    knoten.cSDOSubIndex = subIndex;
    CanSdoWertSetzen(knoten, wert);
    knoten.cSDODatenLaenge = laenge;
}

int CanSendeSdoAnfrage(tMCSD& knoten) { return SendeAnfrage(knoten, knoten.cSDOKommando); }

int CanSendeSdoSchreiben(tMCSD& knoten) {
    uint8_t kommando = knoten.cSDOKommando;
    // The size bits n = 4 - length sit in bits 2..3. With command 0x23, length 1 gives 0x2F, 2
    // gives 0x2B and 3 gives 0x27, while length 4 (or 0) leaves 0x23. The OR keeps any bits
    // already set in cSDOKommando.
    switch (knoten.cSDODatenLaenge) {
        case 1:
            kommando |= 0x0C;
            break;
        case 2:
            kommando |= 0x08;
            break;
        case 3:
            kommando |= 0x04;
            break;
        default:
            break;
    }
    return SendeAnfrage(knoten, kommando);
}

int CanStarteHoleDeviceType(int knoten) {
    // lSchrittTimeout is not set here. A caller that then waits with CanSdoWarten sets it first,
    // or the wait reports a time-out at once when it is below 1.
    if (knoten < 0 || knoten >= ANZAHL_KNOTEN) return 1;
    tMCSD& k = atMCSD[knoten];
    k.cSDOKommando = KOMMANDO_HOCHLADEN;
    k.wSDOIndex = 0x1000;
    k.cSDOSubIndex = 0;
    CanSdoWertSetzen(k, 0);
    return CanSendeSdoAnfrage(k) != 0 ? 1 : 0;
}

int CanSendeSdoSegmentAnfrage(tMCSD& knoten, int32_t zeitLimit) {
    knoten.lSchrittTimeout = zeitLimit;
    knoten.cSDOKommando = knoten.cSDOToggle == 0 ? KOMMANDO_SEGMENT : KOMMANDO_SEGMENT | 0x10;
    CanSdoWertSetzen(knoten, 0);
    if (CanSendeSdoAnfrage(knoten) != 0) return 1;
    // The toggle flips only after the frame is queued, so a retry after a failed send repeats the
    // same toggle. The first request of a transfer, with cSDOToggle 0, is 0x60, and the next is
    // 0x70.
    knoten.cSDOToggle = knoten.cSDOToggle == 0 ? 1 : 0;
    return 0;
}

int CanSendeSdoAbbruch(tMCSD& knoten, uint32_t abortCode) {
    // Not a request: no answer is awaited, so the request in flight and the
    // answer flag stay as they are.
    tCanSendeRahmen r = SdoRahmen(knoten, KOMMANDO_ABBRUCH);
    // Bytes 4..7 carry the code, least significant byte first. It replaces the request value that
    // SdoRahmen put there.
    SchreibeLE32(r.acDaten + 4, abortCode);
    return CanRahmenSenden(r, CanSendeFolge::Allgemein);
}

// ---- answers ---------------------------------------------------------------------------

SdoAntwortPassung CanSdoAntwortPruefen(const tMCSD& knoten, const uint8_t antwort[8]) {
    if (knoten.bSDOAnfrageGesendet == 0) return SdoAntwortPassung::Passt;
    const uint8_t* anfrage = knoten.acSDOAnfrage;
    // The top three bits of byte 0 are the command specifier. A request 0x40 gives client 2 and an
    // answer 0x43 gives server 2, so with matching bytes 1..3 the answer fits; a 0x60 answer to
    // the same request is Fremd.
    const uint8_t client = anfrage[0] >> 5;
    const uint8_t server = antwort[0] >> 5;
    const bool gleichesObjekt = antwort[1] == anfrage[1] && antwort[2] == anfrage[2] && antwort[3] == anfrage[3];
    // An abort with index and subindex 0 is accepted only for segment requests (client 0 and 3).
    // For an initiate request, the abort must name the requested object.
    const bool ohneObjekt = antwort[1] == 0 && antwort[2] == 0 && antwort[3] == 0;
    const bool abbruch = server == 4;
    // Bit 4 is the toggle. A segment request 0x70 fits only answers with bit 4 set, such as 0x10
    // or 0x11 for an upload.
    const bool toggleGleich = ((antwort[0] ^ anfrage[0]) & 0x10) == 0;

    switch (client) {
        case 1:  // initiate download: 0x60 or an abort of the object
            if (server == 3 || abbruch) return gleichesObjekt ? SdoAntwortPassung::Passt : SdoAntwortPassung::Fremd;
            return SdoAntwortPassung::Fremd;
        case 2:  // initiate upload: 0x40..0x4F or an abort of the object
            if (server == 2 || abbruch) return gleichesObjekt ? SdoAntwortPassung::Passt : SdoAntwortPassung::Fremd;
            return SdoAntwortPassung::Fremd;
        case 3:  // upload segment: a segment with the request's toggle
            if (server == 0) return toggleGleich ? SdoAntwortPassung::Passt : SdoAntwortPassung::ToggleFalsch;
            if (abbruch) return gleichesObjekt || ohneObjekt ? SdoAntwortPassung::Passt : SdoAntwortPassung::Fremd;
            return SdoAntwortPassung::Fremd;
        case 0:  // download segment: 0x20/0x30 with the request's toggle
            if (server == 1) return toggleGleich ? SdoAntwortPassung::Passt : SdoAntwortPassung::ToggleFalsch;
            if (abbruch) return gleichesObjekt || ohneObjekt ? SdoAntwortPassung::Passt : SdoAntwortPassung::Fremd;
            return SdoAntwortPassung::Fremd;
        default:  // requests the master does not send: taken as they come
            return SdoAntwortPassung::Passt;
    }
}

int CanSdoWarten(tMCSD& knoten) {
    // The time-out is checked before the answer, so once the count has reached 0, an answer that
    // arrives is no longer looked at.
    if (knoten.lSchrittTimeout < 1) return SDO_ZEITUEBERSCHREITUNG;
    if (knoten.cSDOAntwortEmpfangen.load() != 0) {
        switch (CanSdoAntwortPruefen(knoten, knoten.acSDOAntwort)) {
            case SdoAntwortPassung::Passt:
                // Bit 7 of byte 0, set in an abort 0x80, separates SDO_ABBRUCH from SDO_ERFOLG.
                // The flag stays set, so a further call reports the same result again until the
                // next request clears it.
                return (knoten.acSDOAntwort[0] & 0x80) != 0 ? SDO_ABBRUCH : SDO_ERFOLG;
            case SdoAntwortPassung::ToggleFalsch:
                ToggleAbbruch(knoten);
                // Here too the flag is not cleared; acSDOAntwort now holds the toggle abort.
                return SDO_ABBRUCH;
            case SdoAntwortPassung::Fremd:
                // A late answer to an earlier request (or a duplicate): dropped.
                knoten.cSDOAntwortEmpfangen = 0;
                knoten.lAnzahlSdoAntwortenVerworfen.fetch_add(1);
                break;
        }
    }
    // After a dropped answer the step still counts down and reports SDO_WARTEN.
    knoten.lSchrittTimeout -= 1;
    return SDO_WARTEN;
}

int SdoExpeditedLaenge(const uint8_t antwort[8]) {
    const uint8_t b = antwort[0];
    // (b & 0xE0) == 0x40 marks an initiate upload answer and 0x02 is the e bit. 0x4B has s set and
    // n = 2, giving 2 bytes; 0x43 gives 4, and 0x42, without s, also gives 4.
    if ((b & 0xE0) != 0x40 || (b & 0x02) == 0) return 0;
    if ((b & 0x01) == 0) return 4;  // size not given
    return 4 - ((b >> 2) & 0x03);
}

bool SdoSegmentiertAngekuendigt(const uint8_t antwort[8]) {
    // Both 0x40 and 0x41 count; the s bit does not matter here.
    return (antwort[0] & 0xE0) == 0x40 && (antwort[0] & 0x02) == 0;
}

// n sits in bits 1..3: 0x00 gives 7 bytes and 0x0B gives 7 - 5 = 2. Byte 0 is not checked to be a
// segment answer.
int SdoSegmentLaenge(const uint8_t antwort[8]) { return 7 - ((antwort[0] & 0x0E) >> 1); }

// Bit 0 is the c bit of a segment answer.
bool SdoLetztesSegment(const uint8_t antwort[8]) { return (antwort[0] & 0x01) != 0; }

// A null pointer gives 0, which none of the three tables lists, so they fall back to 302, 302 and
// 401.
uint32_t SdoAbortCodeLesen(const uint8_t* bytes4bis7) { return bytes4bis7 == nullptr ? 0 : LeseLE32(bytes4bis7); }

// ---- job lists -----------------------------------------------------------------------------

void CanSdoListeSetzen(tMCSD& knoten, const tSDOListenEintrag* liste, int32_t anzahl) {
    knoten.pSDOListe = liste;
    // The count is stored as given. Cutting it to the record's own list area is done on every step
    // by ListenAnzahl.
    knoten.lSDOListenAnzahl = liste != nullptr && anzahl > 0 ? anzahl : 0;
    knoten.lSDOListenPosition = 0;
    knoten.lSDOSubStep = 0;
}

int CanSdoListeBearbeiten(tMCSD& knoten) {
    const int32_t anzahl = ListenAnzahl(knoten);
    const int32_t position = knoten.lSDOListenPosition;
    // Covers an empty list as well as the end of a list; both return SDO_LISTE_FERTIG, as does a
    // negative position.
    if (position < 0 || position >= anzahl) return SDO_LISTE_FERTIG;

    if (knoten.lSDOSubStep.load() == 0) {
        const tSDOListenEintrag e = ListenEintrag(knoten, position);
        CanSdoAnfrageLaden(knoten, KOMMANDO_LISTE, e.wIndex, e.cSubIndex, e.lWert, e.cLaenge, SDO_ZEITLIMIT_LISTE);
        // If no transmit object was free, the sub-step stays 0, so the next call reloads the same
        // entry and tries again. Either way the call reports SDO_LISTE_LAEUFT.
        if (CanSendeSdoSchreiben(knoten) == 0) knoten.lSDOSubStep = 1;
        return SDO_LISTE_LAEUFT;
    }

    switch (CanSdoWarten(knoten)) {
        case SDO_ERFOLG:
            // Only success moves the position on and returns to sending the next entry.
            knoten.lSDOListenPosition = position + 1;
            knoten.lSDOSubStep = 0;
            return SDO_LISTE_LAEUFT;
        case SDO_ABBRUCH:
            return SDO_LISTE_ABBRUCH;
        case SDO_ZEITUEBERSCHREITUNG:
            return SDO_LISTE_ZEITUEBERSCHREITUNG;
        default:
            return SDO_LISTE_LAEUFT;
    }
}

// ---- abort codes -----------------------------------------------------------------------------

int32_t SdoAbortFehlernummer(uint32_t code) {
    switch (code) {
        // The codes 0x06090030 and 0x06020010 share 330. Any code not listed gives 302.
        case 0x06020000: return 312;
        case 0x06090011: return 313;
        case 0x06090030:
        case 0x06020010: return 330;
        case 0x06090031: return 314;
        case 0x06090032: return 315;
        case 0x05030002: return 316;
        case 0x06010001: return 317;
        case 0x06010002: return 331;
        case 0x05030000: return 352;
        case 0x05040000: return 353;
        case 0x05040001: return 354;
        case 0x05040002: return 355;
        case 0x05040003: return 356;
        case 0x05040004: return 357;
        case 0x05040005: return 358;
        case 0x06010000: return 359;
        case 0x06040041: return 360;
        case 0x06040042: return 361;
        case 0x06040043: return 362;
        case 0x06060000: return 363;
        case 0x06070010: return 364;
        case 0x06070012: return 365;
        case 0x06070013: return 366;
        case 0x06090036: return 367;
        case 0x08000000: return 368;
        case 0x08000020: return 369;
        case 0x08000021: return 370;
        case 0x08000022: return 371;
        case 0x08000023: return 372;
        default: return 302;
    }
}

// auswerten changes only the codes 0x06090031 and 0x06090032 (346/347 instead of 337/338). Every
// other code gives the same number in both columns.
int32_t SdoAbortAntriebsFehlernummer(uint32_t code, bool auswerten) {
    switch (code) {
        case 0x06020000: return 334;
        case 0x06090011: return 335;
        case 0x06090030: return 336;
        case 0x06090031: return auswerten ? 346 : 337;
        case 0x06090032: return auswerten ? 347 : 338;
        case 0x05030002: return 339;
        case 0x06010001: return 340;
        case 0x06010002: return 341;
        default: return 302;
    }
}

// Any code not listed gives 401.
int32_t SdoAbortErgebnisCode(uint32_t code) {
    switch (code) {
        case 0x06020000: return 402;
        case 0x06090011: return 403;
        case 0x06090030: return 409;
        case 0x06090031: return 406;
        case 0x06090032: return 407;
        case 0x05030002: return 404;
        case 0x06010001: return 405;
        case 0x06010002: return 410;
        default: return 401;
    }
}

void SdoAbortZuFehlernummer(const uint8_t* bytes4bis7) {
    // Fehlernummer is written on every call, with 302 for an unknown code.
    Fehlernummer = SdoAbortFehlernummer(SdoAbortCodeLesen(bytes4bis7));
}

int32_t SdoAbortZuFehlerUndCode(const uint8_t* bytes4bis7) {
    const uint32_t code = SdoAbortCodeLesen(bytes4bis7);
    // Uses the column without evaluation, so 0x06090031 sets 337 here, while SdoAbortAuswerten
    // with setzeFehler sets 346.
    Fehlernummer = SdoAbortAntriebsFehlernummer(code, false);
    return SdoAbortErgebnisCode(code);
}

int32_t SdoAbortAuswerten(const uint8_t* bytes4bis7, uint8_t setzeFehler, uint8_t willCode) {
    const uint32_t code = SdoAbortCodeLesen(bytes4bis7);
    // With setzeFehler 0, Fehlernummer keeps its previous value. With willCode 0 the return is 0,
    // which is none of the result codes.
    if (setzeFehler != 0) Fehlernummer = SdoAbortAntriebsFehlernummer(code, true);
    return willCode != 0 ? SdoAbortErgebnisCode(code) : 0;
}

int32_t SdoAbortZuCode(const uint8_t* bytes4bis7) { return SdoAbortErgebnisCode(SdoAbortCodeLesen(bytes4bis7)); }
