// Receive ring and dispatch.
#include "can/receive.h"

#include <array>
#include <cstring>

#include "can/node_record.h"
#include "can/pdo.h"
#include "can/routing.h"
#include "can/user_channels.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/process_image.h"
#include "platform/shared.h"

// Slot storage of the ring; a slot is addressed by index & RING_MASKE. One slot always stays free
// so that full and empty can be told apart, which limits the ring to 1023 frames in flight.
tCanEmpfangsTelegramm CanEmpfangsRing[CAN_EMPFANGSRING_GROESSE];
std::atomic<uint32_t> CanEmpfangSchreibIndex{0};
std::atomic<uint32_t> CanEmpfangLeseIndex{0};
// Indexed by group 0..4 only: Verteilen returns early for CAN_GRUPPE_SONST and counts an unrouted
// SDO answer in its node record, so group 5 never reaches this array.
std::atomic<uint32_t> CanUnbekannteArtZaehler[5];
std::atomic<uint32_t> lAnzahlCanEmpfangsRingVoll{0};
std::atomic<uint32_t> lAnzahlCanAnalogPdoVerworfen{0};

namespace {

// With a power-of-two size, & RING_MASKE is the same as modulo the size: (1023 + 1) & 1023 = 0
// wraps the last slot back to slot 0 without a branch.
constexpr uint32_t RING_MASKE = CAN_EMPFANGSRING_GROESSE - 1;
static_assert((CAN_EMPFANGSRING_GROESSE & RING_MASKE) == 0, "ring size must be a power of two");

constexpr int32_t FEHLER_TELEGRAMM_VERLOREN = 351;
// CanTelegrammVerlorenMelden compares the pending sequence error against this bound to tell a
// sequence error from other errors.
constexpr int32_t ERSTER_ABLAUFFEHLER = 501;  // sequence errors are 501 and above

// Test observer, null when off; it is loaded once per dispatched frame, so setting it takes effect
// from the next frame on.
std::atomic<CanEmpfangsBeobachter> beobachter{nullptr};

// ---- input image by bytes ------------------------------------------------------------
// The input words hold their bytes little-endian: byte 2w is the low byte of
// word w. A byte is merged into its word so that the other byte, which another
// writer may own, is kept.

constexpr uint32_t EINGANGS_BYTES = ANZAHL_EA_WORTE * 2u;

// Merges one byte with a compare-and-swap loop, so a concurrent write to the other byte of the
// same word is not lost. Example: byte 5 is the high byte of word 2, so the shift is 8 and the
// mask 0xFF00; word 0x1234 with value 0xAB becomes 0xAB34. A byte past the image is ignored.
void EingangsByteSchreiben(uint32_t byte, uint8_t wert) {
    if (byte >= EINGANGS_BYTES) return;
    std::atomic<uint16_t>& wort = Eingaenge[byte / 2];
    const uint32_t schiebung = (byte & 1u) * 8u;
    const uint16_t maske = static_cast<uint16_t>(0xFFu << schiebung);
    uint16_t alt = wort.load(std::memory_order_relaxed);
    uint16_t neu;
    do {
        neu = static_cast<uint16_t>((alt & ~maske) | (static_cast<uint32_t>(wert) << schiebung));
    } while (!wort.compare_exchange_weak(alt, neu, std::memory_order_relaxed));
}

// Writes whole words with a plain store where an even byte and its partner both come from the
// frame, and merges the rest. Example: start 3 with 4 bytes merges byte 3 into the high half of
// word 1, stores bytes 4 and 5 as word 2, and merges byte 6 into the low half of word 3. The copy
// stops at the end of the image and drops the remaining bytes.
void EingangsBytesSchreiben(uint32_t start, const uint8_t* daten, uint32_t anzahl) {
    uint32_t i = 0;
    while (i < anzahl) {
        const uint32_t byte = start + i;
        if (byte >= EINGANGS_BYTES) return;
        if ((byte & 1u) == 0 && i + 1 < anzahl) {
            // Both bytes of the word come from the frame.
            Eingaenge[byte / 2].store(static_cast<uint16_t>(daten[i] | daten[i + 1] << 8), std::memory_order_relaxed);
            i += 2;
        } else {
            EingangsByteSchreiben(byte, daten[i]);
            i += 1;
        }
    }
}

// Stores four little-endian words from the 8 data bytes with no range check; the caller must pass
// a pointer with at least four words of room.
void EingangsWorteSchreiben(std::atomic<uint16_t>* worte, const uint8_t daten[8]) {
    for (uint32_t k = 0; k < 4; ++k) {
        worte[k].store(static_cast<uint16_t>(daten[2 * k] | daten[2 * k + 1] << 8), std::memory_order_relaxed);
    }
}

// The node id is cobId - basis, and its input area is then offset by versatz bytes. Example:
// COB-ID 0x285 with basis 0x280 is node 5, whose area starts at byte 2 * (256 + 16) = 544; TPDO2
// adds 8, giving byte 552, which is word 276. A COB-ID below the basis wraps to a huge id that has
// no area, so nothing is written. The result is always 0.
int TxPdoKopieren(uint32_t cobId, uint32_t basis, uint32_t versatz, const tCanEmpfangsTelegramm* t) {
    const uint8_t dlc = t->cLaenge;
    if (dlc < 1 || dlc > 8) return 0;
    const int32_t bereich = CanEingangsBereichByte(cobId - basis);
    if (bereich < 0) return 0;
    EingangsBytesSchreiben(static_cast<uint32_t>(bereich) + versatz, t->acDaten, dlc);
    return 0;
}

// ---- node records and user channels --------------------------------------------------

void SdoAntwortSpeichern(uint32_t index, const tCanEmpfangsTelegramm* t) {
    tMCSD& knoten = atMCSD[index];
    // All 8 bytes are copied and the length is set to 8 whatever the frame's DLC; the received
    // flag is stored last, after the data and the length.
    std::memcpy(knoten.acSDOAntwort, t->acDaten, 8);
    knoten.cSDOAntwortLaenge.store(8);
    knoten.cSDOAntwortEmpfangen.store(1);
}

// The COB-ID is not used; the route index, checked by the dispatcher against the node range,
// selects the record. The flag is set after the copy.
void ZusatzPdo2Speichern(uint32_t index, uint32_t, const tCanEmpfangsTelegramm* t) {
    tMCSD& knoten = atMCSD[index];
    std::memcpy(knoten.acZusatzPdo2Daten, t->acDaten, 8);
    knoten.bZusatzPdo2Empfangen.store(1);
}

void ZusatzPdo3Speichern(uint32_t index, uint32_t, const tCanEmpfangsTelegramm* t) {
    tMCSD& knoten = atMCSD[index];
    std::memcpy(knoten.acZusatzPdo3Daten, t->acDaten, 8);
    knoten.bZusatzPdo3Empfangen.store(1);
}

void KanalEmergency(uint32_t index, uint32_t, const tCanEmpfangsTelegramm* t) {
    tCanKanal& kanal = CanKanalData[index];
    std::memcpy(kanal.acEmergency, t->acDaten, 8);
    kanal.bEmergencyEmpfangen.store(1);
}

// The DLC is kept in two places, the per-kind length slot and cLaenge, but all 8 data bytes are
// copied whatever it is.
void KanalSdoAntwort(uint32_t index, const tCanEmpfangsTelegramm* t) {
    tCanKanal& kanal = CanKanalData[index];
    kanal.acLaengen[KANAL_LAENGE_SDO_ANTWORT].store(t->cLaenge);
    std::memcpy(kanal.acSdoAntwort, t->acDaten, 8);
    kanal.cLaenge.store(t->cLaenge);
    kanal.bSdoAntwortEmpfangen.store(1);
}

// TPDO n (1..4) of a user channel: the length as given; DLC 1..7 copies that
// many bytes, DLC 0, 8 or above all eight.
void KanalTpdo(uint32_t index, int n, const tCanEmpfangsTelegramm* t) {
    tCanKanal& kanal = CanKanalData[index];
    const uint8_t dlc = t->cLaenge;
    // The length slots of the four TPDOs are two entries apart: TPDO1 is at KANAL_LAENGE_TPDO1,
    // TPDO2 at +2, TPDO3 at +4 and TPDO4 at +6.
    kanal.acLaengen[KANAL_LAENGE_TPDO1 + 2 * (n - 1)].store(dlc);
    // Example: DLC 3 copies bytes 0..2 and leaves bytes 3..7 of the previous frame in place; DLC 0
    // or 9 copies all eight. No received flag is set for a TPDO.
    const uint32_t anzahl = dlc >= 1 && dlc <= 7 ? dlc : 8u;
    std::memcpy(kanal.acTpdoDaten[n - 1], t->acDaten, anzahl);
}

// Fixes the TPDO number at compile time, so each group gets its own function matching the
// dispatcher's Funktion signature.
template <int N>
void KanalTpdoN(uint32_t index, uint32_t, const tCanEmpfangsTelegramm* t) {
    KanalTpdo(index, N, t);
}

// ---- counter PDOs ------------------------------------------------------------------------

// terminal 1: first counter fields (acZusatzPdo2Daten), 2: second.
void ZaehlerPdo(uint32_t kanal, int klemme, const tCanEmpfangsTelegramm* t) {
    // The channel index is checked here as well, although the dispatcher already limits it to the
    // counter range.
    if (kanal >= ANZAHL_ZAEHLER_KANAELE) return;
    tCntDaten& zaehler = atCntDaten[kanal];
    const uint8_t status = t->acDaten[0];
    zaehler.cStatus.store(status);

    // The node record comes from the stored configuration: only a valid
    // record number is used.
    const uint32_t knotenNummer = Lade(Systemkonfiguration.ZaehlerKanal[kanal].wKnoten);
    // A configured node number outside the node records gives no record; the count path still
    // runs, but no raw data is stored and no received flag is set.
    tMCSD* knoten = knotenNummer < ANZAHL_KNOTEN ? &atMCSD[knotenNummer] : nullptr;
    const bool rohdaten =
        knoten != nullptr && (klemme == 1 ? knoten->bZaehler1Rohdaten.load() : knoten->bZaehler2Rohdaten.load()) != 0;

    // Status bit 0 or raw mode on the terminal stores the frame unchanged in the node's extra PDO
    // buffer and leaves the count alone.
    if ((status & 0x01) != 0 || rohdaten) {
        if (knoten != nullptr) std::memcpy(klemme == 1 ? knoten->acZusatzPdo2Daten : knoten->acZusatzPdo3Daten, t->acDaten, 8);
    } else {
        // The terminal's 16-bit count becomes the low half of the count; the
        // first frame with an edge bit set moves it by one.
        uint16_t wert = static_cast<uint16_t>(t->acDaten[1] | t->acDaten[2] << 8);
        // The up-edge flag stays set until a frame arrives without bit 0x10, so a run of frames
        // with the bit moves the count only once. Example: count bytes 0x34, 0x12 give 0x1234; the
        // first frame with the bit makes it 0x1235, and 0xFFFF wraps to 0.
        if ((status & 0x10) != 0) {
            if (zaehler.bFlankeAuf.load() == 0) {
                wert = static_cast<uint16_t>(wert + 1);
                zaehler.bFlankeAuf.store(1);
            }
        } else {
            zaehler.bFlankeAuf.store(0);
        }
        if ((status & 0x08) != 0) {
            if (zaehler.bFlankeAb.load() == 0) {
                wert = static_cast<uint16_t>(wert - 1);
                zaehler.bFlankeAb.store(1);
            }
        } else {
            zaehler.bFlankeAb.store(0);
        }
        const uint32_t alt = static_cast<uint32_t>(zaehler.lZaehlerstand.load());
        // Only the low half is replaced and the high half is kept as it was. Example: old count
        // 0x00030010 with wert 0x1235 becomes 0x00031235.
        zaehler.lZaehlerstand.store(static_cast<int32_t>((alt & 0xFFFF0000u) | wert));
    }
    // The received flag is set after either path has stored its data.
    if (knoten != nullptr) (klemme == 1 ? knoten->bZusatzPdo2Empfangen : knoten->bZusatzPdo3Empfangen).store(1);
}

// ---- dispatch table ------------------------------------------------------------------------

// Which records a kind's route index may name; a route outside the range is
// treated as no route.
enum class IndexArt : uint8_t {
    Keiner,   // the handler takes the COB-ID or only the frame
    Achse,    // axis / drive node record 0..15
    Knoten,   // node record 0..48
    Rfid,     // RFID node record 32..47
    Kontext,  // object-server context 0..3
    Kanal,    // user channel 0..3
    Zaehler,  // counter channel 0..31
};

// Keiner accepts any index because such handlers do not use it; the final return false covers
// values outside the enumeration.
bool IndexGueltig(IndexArt art, uint32_t index) {
    switch (art) {
        case IndexArt::Keiner:
            return true;
        case IndexArt::Achse:
            return index < 16;
        case IndexArt::Knoten:
            return index < static_cast<uint32_t>(ANZAHL_KNOTEN);
        case IndexArt::Rfid:
            return index >= 32 && index <= 47;
        case IndexArt::Kontext:
        case IndexArt::Kanal:
            return index < 4;
        case IndexArt::Zaehler:
            return index < ANZAHL_ZAEHLER_KANAELE;
    }
    return false;
}

using Funktion = void (*)(uint32_t index, uint32_t cobId, const tCanEmpfangsTelegramm* telegramm);

// One cell of the dispatch table. A default cell has no function and is not open, so its kind has
// no handler; an open cell carries no function or name of its own, only its index range.
struct Handler {
    const char* name = nullptr;
    Funktion funktion = nullptr;
    IndexArt indexArt = IndexArt::Keiner;
    bool offen = false;  // the handler is entered at start-up (CanEmpfangsHandlerRegistrieren)
};

// The adapters bring parsers with other signatures into the Funktion form; each parser's return
// value is discarded.
template <int (*F)(uint32_t, const tCanEmpfangsTelegramm*)>
void MitIndexWert(uint32_t index, uint32_t, const tCanEmpfangsTelegramm* t) {
    F(index, t);
}
template <int (*F)(const tCanEmpfangsTelegramm*)>
void NurTelegrammWert(uint32_t, uint32_t, const tCanEmpfangsTelegramm* t) {
    F(t);
}
template <int (*F)(uint32_t, const tCanEmpfangsTelegramm*)>
void MitCobId(uint32_t, uint32_t cobId, const tCanEmpfangsTelegramm* t) {
    F(cobId, t);
}
// SYNC gets this empty handler so that SYNC frames are neither counted as unknown kinds nor kept
// from the observer.
void Nichts(uint32_t, uint32_t, const tCanEmpfangsTelegramm*) {}

// The group index 0..5 equals the CanEmpfangsGruppe value; CAN_GRUPPE_SONST (6) has no row and
// ZielHolen rejects it.
constexpr int ANZAHL_GRUPPEN = 6;  // EMCY, TPDO1..4, SDO
constexpr int ANZAHL_ARTEN = 128;

struct Eintrag {
    CanEmpfangsGruppe gruppe;
    uint8_t art;
    Handler handler;
};

// #name makes the handler's name the parser's own name, for example "CanEmpfangTxPdo1", which
// CanEmpfangsHandlerName then returns.
#define TVX_H(name, adapter, indexArt) \
    Handler { #name, &adapter<&name>, IndexArt::indexArt, false }
// A kind whose parser belongs to a drive or device module: the module enters
// it at start-up; until then the kind counts as unknown.
#define TVX_OFFEN(indexArt) \
    Handler { nullptr, nullptr, IndexArt::indexArt, true }

// Each row fills one cell of TABELLE. A kind constant may serve several groups
// (CAN_ART_PNOZ_TPDO34 appears in TPDO3 and TPDO4); if a group and kind pair were listed twice,
// the later row would win.
constexpr Eintrag EINTRAEGE[] = {
    // EMCY 0x080..0x0FF
    {CAN_GRUPPE_EMCY, CAN_ART_SYNC, Handler{"SYNC", &Nichts, IndexArt::Keiner, false}},
    {CAN_GRUPPE_EMCY, CAN_ART_IO_EMCY, TVX_OFFEN(Knoten)},
    {CAN_GRUPPE_EMCY, CAN_ART_KANAL_EMCY, Handler{"Kanal-EMCY", &KanalEmergency, IndexArt::Kanal, false}},
    {CAN_GRUPPE_EMCY, CAN_ART_SERVER_EMCY, TVX_OFFEN(Keiner)},
    {CAN_GRUPPE_EMCY, CAN_ART_TYP11_EMCY, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_EMCY, CAN_ART_TYP12_EMCY, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_EMCY, CAN_ART_TYP16_EMCY, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_EMCY, CAN_ART_KINOTAR_EMCY, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_EMCY, CAN_ART_TYP22_EMCY, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_EMCY, CAN_ART_TYP23_EMCY, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_EMCY, CAN_ART_TYP30_EMCY, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_EMCY, CAN_ART_TYP32_EMCY, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_EMCY, CAN_ART_RFID_EMCY, TVX_OFFEN(Rfid)},
    // TPDO1 0x180..0x1FF
    {CAN_GRUPPE_TPDO1, CAN_ART_IO_TPDO1, TVX_H(CanEmpfangTxPdo1, MitCobId, Keiner)},
    {CAN_GRUPPE_TPDO1, CAN_ART_IO_ANALOG, TVX_H(CanEmpfangAnalogPdo, MitCobId, Keiner)},
    {CAN_GRUPPE_TPDO1, CAN_ART_KANAL_TPDO1, Handler{"Kanal-TPDO1", &KanalTpdoN<1>, IndexArt::Kanal, false}},
    {CAN_GRUPPE_TPDO1, CAN_ART_SERVER_ANFRAGE, TVX_OFFEN(Kontext)},
    {CAN_GRUPPE_TPDO1, CAN_ART_TYP11_TPDO1, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO1, CAN_ART_TYP12_TPDO1, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO1, CAN_ART_TYP16_TPDO1, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO1, CAN_ART_KINOTAR_TPDO1, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO1, CAN_ART_TYP22_TPDO1, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO1, CAN_ART_TYP23_TPDO1, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO1, CAN_ART_PNOZ_TPDO1, TVX_OFFEN(Keiner)},
    {CAN_GRUPPE_TPDO1, CAN_ART_TYP30_TPDO1, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO1, CAN_ART_TYP32_TPDO1, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO1, CAN_ART_RFID_TPDO1, TVX_OFFEN(Rfid)},
    {CAN_GRUPPE_TPDO1, CAN_ART_TYP34_TPDO1, TVX_OFFEN(Achse)},
    // TPDO2 0x280..0x2FF
    {CAN_GRUPPE_TPDO2, CAN_ART_IO_TPDO2, TVX_H(CanEmpfangTxPdo2, MitCobId, Keiner)},
    {CAN_GRUPPE_TPDO2, CAN_ART_KANAL_TPDO2, Handler{"Kanal-TPDO2", &KanalTpdoN<2>, IndexArt::Kanal, false}},
    {CAN_GRUPPE_TPDO2, CAN_ART_TYP11_TPDO2, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO2, CAN_ART_TYP12_TPDO2, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO2, CAN_ART_TYP16_TPDO2, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO2, CAN_ART_ZAEHLER1, TVX_H(CanEmpfangZaehlerPdo, MitIndexWert, Zaehler)},
    {CAN_GRUPPE_TPDO2, CAN_ART_IO_ZUSATZ_PDO2, Handler{"Zusatz-PDO2", &ZusatzPdo2Speichern, IndexArt::Knoten, false}},
    {CAN_GRUPPE_TPDO2, CAN_ART_KINOTAR_TPDO2, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO2, CAN_ART_TYP22_TPDO2, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO2, CAN_ART_TYP23_TPDO2, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO2, CAN_ART_PNOZ_TPDO2, TVX_OFFEN(Keiner)},
    {CAN_GRUPPE_TPDO2, CAN_ART_RFID_TPDO2, TVX_OFFEN(Rfid)},
    // TPDO3 0x380..0x3FF
    {CAN_GRUPPE_TPDO3, CAN_ART_IO_TPDO3, TVX_H(CanEmpfangTxPdo3, MitCobId, Keiner)},
    {CAN_GRUPPE_TPDO3, CAN_ART_KANAL_TPDO3, Handler{"Kanal-TPDO3", &KanalTpdoN<3>, IndexArt::Kanal, false}},
    {CAN_GRUPPE_TPDO3, CAN_ART_ZAEHLER2, TVX_H(CanEmpfangZaehlerPdo2, MitIndexWert, Zaehler)},
    {CAN_GRUPPE_TPDO3, CAN_ART_IO_ZUSATZ_PDO3, Handler{"Zusatz-PDO3", &ZusatzPdo3Speichern, IndexArt::Knoten, false}},
    {CAN_GRUPPE_TPDO3, CAN_ART_KINOTAR_TPDO3, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO3, CAN_ART_PNOZ_TPDO34, TVX_H(CanEmpfangPnozTxPdo3, NurTelegrammWert, Keiner)},
    {CAN_GRUPPE_TPDO3, CAN_ART_RFID_TPDO3, TVX_OFFEN(Rfid)},
    // TPDO4 0x480..0x4FF
    {CAN_GRUPPE_TPDO4, CAN_ART_IO_TPDO4, TVX_H(CanEmpfangTxPdo4, MitCobId, Keiner)},
    {CAN_GRUPPE_TPDO4, CAN_ART_KANAL_TPDO4, Handler{"Kanal-TPDO4", &KanalTpdoN<4>, IndexArt::Kanal, false}},
    {CAN_GRUPPE_TPDO4, CAN_ART_PNOZ_TPDO34, TVX_H(CanEmpfangPnozTxPdo4, NurTelegrammWert, Keiner)},
    {CAN_GRUPPE_TPDO4, CAN_ART_KINOTAR_TPDO4, TVX_OFFEN(Achse)},
    {CAN_GRUPPE_TPDO4, CAN_ART_RFID_TPDO4, TVX_OFFEN(Rfid)},
    // SDO answers 0x580..0x5FF
    {CAN_GRUPPE_SDO, CAN_ART_SDO_ANTWORT,
     Handler{"SDO-Antwort", [](uint32_t i, uint32_t, const tCanEmpfangsTelegramm* t) { SdoAntwortSpeichern(i, t); },
             IndexArt::Knoten, false}},
    {CAN_GRUPPE_SDO, CAN_ART_KANAL_SDO,
     Handler{"Kanal-SDO-Antwort", [](uint32_t i, uint32_t, const tCanEmpfangsTelegramm* t) { KanalSdoAntwort(i, t); },
             IndexArt::Kanal, false}},
};

#undef TVX_OFFEN
#undef TVX_H

using Tabelle = std::array<std::array<Handler, ANZAHL_ARTEN>, ANZAHL_GRUPPEN>;

// Evaluated at compile time; every cell not named in EINTRAEGE keeps the default Handler, so its
// frames are counted as unknown.
constexpr Tabelle TabelleBauen() {
    Tabelle t{};
    for (const Eintrag& e : EINTRAEGE) t[e.gruppe][e.art] = e.handler;
    return t;
}

constexpr Tabelle TABELLE = TabelleBauen();

// The parsers entered for the open kinds. The name is stored before the
// function and read after it, so a reader that sees the function sees its name.
struct Registriert {
    // Written with release after the name, and read with acquire in ZielHolen, so a dispatcher
    // that sees the function also sees its name.
    std::atomic<CanEmpfangsHandler> funktion{nullptr};
    std::atomic<const char*> name{nullptr};
};
// Only cells whose TABELLE entry is open are ever written, because CanEmpfangsHandlerRegistrieren
// refuses all others.
Registriert RegistrierteHandler[ANZAHL_GRUPPEN][ANZAHL_ARTEN];

// What the dispatcher calls for a kind: a built-in handler, or the parser
// entered for an open kind; neither when the kind has no handler.
struct Ziel {
    const char* name = nullptr;
    Funktion funktion = nullptr;
    // At most one of funktion and registriert is set; both null means the kind has no handler and
    // the frame is counted.
    CanEmpfangsHandler registriert = nullptr;
    IndexArt indexArt = IndexArt::Keiner;
};

// A group or kind out of range returns an empty Ziel. For an open cell the registered parser is
// loaded with acquire and its name is read only when a parser is present; for a built-in cell the
// table's function and name are copied.
Ziel ZielHolen(int gruppe, uint32_t art) {
    Ziel ziel;
    if (gruppe < 0 || gruppe >= ANZAHL_GRUPPEN || art >= ANZAHL_ARTEN) return ziel;
    const Handler& h = TABELLE[gruppe][art];
    ziel.indexArt = h.indexArt;
    if (h.offen) {
        const Registriert& r = RegistrierteHandler[gruppe][art];
        ziel.registriert = r.funktion.load(std::memory_order_acquire);
        if (ziel.registriert != nullptr) ziel.name = r.name.load(std::memory_order_relaxed);
    } else if (h.funktion != nullptr) {
        ziel.funktion = h.funktion;
        ziel.name = h.name;
    }
    return ziel;
}

// One frame: route it by group and kind.
void Verteilen(const tCanEmpfangsTelegramm& slot) {
    const CanEmpfangsGruppe gruppe = CanEmpfangsGruppeVon(slot.cArbitration0);
    // Frames outside the six groups are dropped without being counted.
    if (gruppe == CAN_GRUPPE_SONST) return;
    const uint32_t cobId = CanTelegrammCobId(slot);
    const tCobIdArt route = CanRouteHolen(cobId);
    const Ziel ziel = ZielHolen(gruppe, route.cArt);
    const bool vorhanden = ziel.funktion != nullptr || ziel.registriert != nullptr;
    // Both a missing handler and a route index outside the kind's range, such as axis 20 for an
    // axis kind, are treated as no route.
    if (!vorhanden || !IndexGueltig(ziel.indexArt, route.wIndex)) {
        if (gruppe == CAN_GRUPPE_SDO) {
            // An SDO answer without a route is counted for its node id (the
            // start sequence's duplicate node-id check reads the counts).
            if (cobId >= 0x581 && cobId <= 0x5B1) atMCSD[cobId - 0x581].lAnzahlSdoAntwortenOhneRoute.fetch_add(1);
        } else {
            CanUnbekannteArtZaehler[gruppe].fetch_add(1);
        }
        return;
    }
    // The observer runs before the handler, so it sees the slot as received.
    if (CanEmpfangsBeobachter b = beobachter.load(std::memory_order_relaxed)) {
        b(gruppe, route.cArt, route.wIndex, cobId, ziel.name, &slot);
    }
    // A registered parser gets only the route index and the frame; a built-in handler also gets
    // the COB-ID.
    if (ziel.registriert != nullptr) {
        ziel.registriert(route.wIndex, &slot);
    } else {
        ziel.funktion(route.wIndex, cobId, &slot);
    }
}

}  // namespace

// Arbitration byte 0 holds COB-ID bits 10..3, so its high nibble is COB-ID bits 10..7. Example:
// COB-ID 0x185 has byte 0x30, which is TPDO1. Ranges such as 0x200..0x27F give CAN_GRUPPE_SONST.
CanEmpfangsGruppe CanEmpfangsGruppeVon(uint8_t arbitration0) {
    switch (arbitration0 & 0xF0) {
        case 0x10:
            return CAN_GRUPPE_EMCY;
        case 0x30:
            return CAN_GRUPPE_TPDO1;
        case 0x50:
            return CAN_GRUPPE_TPDO2;
        case 0x70:
            return CAN_GRUPPE_TPDO3;
        case 0x90:
            return CAN_GRUPPE_TPDO4;
        case 0xB0:
            return CAN_GRUPPE_SDO;
        default:
            return CAN_GRUPPE_SONST;
    }
}

// ---- ring ---------------------------------------------------------------------------------------

void CanEmpfangsRingLoeschen() {
    // Both indexes become 0, so the ring is empty; this must not run while the producer or the
    // dispatcher is active.
    for (auto& slot : CanEmpfangsRing) slot = tCanEmpfangsTelegramm{};
    CanEmpfangSchreibIndex.store(0, std::memory_order_release);
    CanEmpfangLeseIndex.store(0, std::memory_order_release);
}

// The slot is not yet visible to the dispatcher, which stops at the write index; only
// CanEmpfangsRingWeiter hands it over.
tCanEmpfangsTelegramm* CanEmpfangsRingSchreibPlatz() {
    return &CanEmpfangsRing[CanEmpfangSchreibIndex.load(std::memory_order_relaxed) & RING_MASKE];
}

bool CanEmpfangsRingWeiter() {
    const uint32_t schreiben = CanEmpfangSchreibIndex.load(std::memory_order_relaxed) & RING_MASKE;
    const uint32_t naechster = (schreiben + 1) & RING_MASKE;
    // Full when the next index would meet the read index. Example: read 5 and write 4 give next 5,
    // so the ring is full with 1023 frames waiting.
    if (naechster == CanEmpfangLeseIndex.load(std::memory_order_acquire)) {
        // Full: the newest frame is given up, the unread ones stay.
        CanEmpfangsRing[schreiben] = tCanEmpfangsTelegramm{};
        lAnzahlCanEmpfangsRingVoll.fetch_add(1);
        CanTelegrammVerlorenMelden();
        return false;
    }
    // The release store publishes the slot contents written before it to the dispatcher's acquire
    // load.
    CanEmpfangSchreibIndex.store(naechster, std::memory_order_release);
    return true;
}

void CanTelegrammVerlorenMelden() {
    // The error state is read and written under the error lock, as by every
    // raise: a raise of another thread cannot come between them and pair 351
    // with its text.
    auto sperre = FehlerSperreHolen();
    const int32_t aktuell = Fehlernummer.load();
    // A loss while 351 is already current changes nothing, so a burst of lost frames raises 351
    // only once.
    if (aktuell == FEHLER_TELEGRAMM_VERLOREN) return;
    // A sequence error that is the current error with its text made stays
    // the current error, with its acknowledge class; it is not entered in the
    // history again for every lost frame.
    const int32_t ablaufFehler = lAblaufFehlernummer.load();
    const bool hatText = Lade(Fehlermeldungstext[0]) != 0;
    if (hatText && ablaufFehler >= ERSTER_ABLAUFFEHLER && aktuell == ablaufFehler) return;
    // Another error whose text is made already is overwritten as by any
    // raise: its text must not stand for 351.
    if (hatText) {
        // This is called with the error lock still held, which is why the locked variant is used.
        FehlerMeldenNummerGesperrt(FEHLER_TELEGRAMM_VERLOREN);
        return;
    }
    // Without a text yet, only the number is set, and the sequence-error text routine then works
    // under the same lock.
    Fehlernummer = FEHLER_TELEGRAMM_VERLOREN;
    AblaufFehlertextBearbeitenGesperrt();
}

uint32_t CanEmpfangsRingBelegt() {
    const uint32_t schreiben = CanEmpfangSchreibIndex.load(std::memory_order_acquire);
    const uint32_t lesen = CanEmpfangLeseIndex.load(std::memory_order_acquire);
    // The masked difference also works across the wrap. Example: write 3 and read 1020 give (3 -
    // 1020) & 1023 = 7 frames.
    return (schreiben - lesen) & RING_MASKE;
}

// ---- dispatcher ---------------------------------------------------------------------------------

void CanEmpfangBearbeiten() {
    // A local copy of the read index is kept; only this function writes the read index.
    uint32_t lesen = CanEmpfangLeseIndex.load(std::memory_order_relaxed) & RING_MASKE;
    // The budget bounds the work per call to 20 frames; any frames left over wait for the next
    // call.
    for (uint32_t budget = CAN_EMPFANG_BUDGET; budget > 0; --budget) {
        // The acquire load pairs with the producer's release store, so the slot contents are
        // visible before they are read.
        if (lesen == CanEmpfangSchreibIndex.load(std::memory_order_acquire)) break;
        tCanEmpfangsTelegramm& slot = CanEmpfangsRing[lesen];
        Verteilen(slot);
        // The slot is cleared before the read index moves past it; once the index is published,
        // the producer may refill the slot.
        slot = tCanEmpfangsTelegramm{};
        lesen = (lesen + 1) & RING_MASKE;
        // The read index is published after every frame, so the producer sees the freed room at
        // once and not only at the end of the batch.
        CanEmpfangLeseIndex.store(lesen, std::memory_order_release);
    }
}

// Returns null for a kind without a handler, for an open kind whose parser is not entered and for
// CAN_GRUPPE_SONST.
const char* CanEmpfangsHandlerName(CanEmpfangsGruppe gruppe, uint8_t art) { return ZielHolen(gruppe, art).name; }

bool CanEmpfangsHandlerRegistrieren(CanEmpfangsGruppe gruppe, uint8_t art, const char* name,
                                    CanEmpfangsHandler handler) {
    // Only open cells accept a parser; a built-in, unlisted or out-of-range cell gives false and
    // changes nothing.
    if (gruppe < 0 || gruppe >= ANZAHL_GRUPPEN || art >= ANZAHL_ARTEN || !TABELLE[gruppe][art].offen) return false;
    Registriert& r = RegistrierteHandler[gruppe][art];
    if (handler == nullptr) {
        // On removal the function is cleared first, so a dispatcher that finds a null function
        // never reads the name.
        r.funktion.store(nullptr, std::memory_order_release);
        r.name.store(nullptr, std::memory_order_relaxed);
        return true;
    }
    // The name is stored before the function's release store, which is the order the acquire load
    // in ZielHolen relies on.
    r.name.store(name, std::memory_order_relaxed);
    r.funktion.store(handler, std::memory_order_release);
    return true;
}

void CanEmpfangsBeobachterSetzen(CanEmpfangsBeobachter b) { beobachter.store(b); }

// ---- PDO copies -------------------------------------------------------------------------------

int32_t CanEingangsBereichByte(uint32_t knotenId) {
    // Nodes 1..16 have areas 8 bytes apart starting at word 256 (node 1 at byte 512, node 16 at
    // byte 632). Nodes 17..32 have areas 32 bytes apart starting at byte 0 (node 32 at byte 480).
    // Nodes 33..48 all share byte 992.
    if (knotenId >= 1 && knotenId <= 16) return static_cast<int32_t>(2 * (256 + 4 * (knotenId - 1)));
    if (knotenId >= 17 && knotenId <= 32) return static_cast<int32_t>(2 * (16 * (knotenId - 17)));
    if (knotenId >= 33 && knotenId <= 48) return 2 * 496;
    if (knotenId == 53) return 2 * PNOZ_ABBILD_WORT;
    return -1;
}

int CanEmpfangTxPdo1(uint32_t cobId, const tCanEmpfangsTelegramm* t) { return TxPdoKopieren(cobId, 0x180, 0, t); }
int CanEmpfangTxPdo2(uint32_t cobId, const tCanEmpfangsTelegramm* t) { return TxPdoKopieren(cobId, 0x280, 8, t); }
int CanEmpfangTxPdo3(uint32_t cobId, const tCanEmpfangsTelegramm* t) { return TxPdoKopieren(cobId, 0x380, 16, t); }
int CanEmpfangTxPdo4(uint32_t cobId, const tCanEmpfangsTelegramm* t) { return TxPdoKopieren(cobId, 0x480, 24, t); }

int CanEmpfangAnalogPdo(uint32_t cobId, const tCanEmpfangsTelegramm* t) {
    // COB-ID 0x1C1 is node 17. A COB-ID below 0x1B0 wraps to a huge id and is dropped and counted
    // like any other id out of range.
    const uint32_t knotenId = cobId - 0x1B0;
    // Only the I/O modules on node ids 17..32 have analogue input words.
    if (knotenId < 17 || knotenId > 32) {
        lAnzahlCanAnalogPdoVerworfen.fetch_add(1);
        return 0;
    }
    // Example: COB-ID 0x1C3 is node 19, which fills AnalogEingaenge words 8..11; the DLC is not
    // checked.
    const uint32_t erstes = 4 * (knotenId - 17);
    for (uint32_t k = 0; k < 4; ++k) {
        const uint16_t wert = static_cast<uint16_t>(t->acDaten[2 * k] | t->acDaten[2 * k + 1] << 8);
        AnalogEingaenge[erstes + k].store(static_cast<int16_t>(wert), std::memory_order_relaxed);
    }
    return 0;
}

int CanEmpfangZaehlerPdo(uint32_t kanal, const tCanEmpfangsTelegramm* t) {
    ZaehlerPdo(kanal, 1, t);
    return 0;
}

int CanEmpfangZaehlerPdo2(uint32_t kanal, const tCanEmpfangsTelegramm* t) {
    ZaehlerPdo(kanal, 2, t);
    return 0;
}

int CanEmpfangPnozTxPdo3(const tCanEmpfangsTelegramm* t) {
    // Words 8..11 of the safety relay image come from this frame's 8 bytes whatever its DLC; TPDO4
    // fills words 12..15 in the same way.
    EingangsWorteSchreiben(PnozEingangsabbild + 8, t->acDaten);
    return 0;
}

int CanEmpfangPnozTxPdo4(const tCanEmpfangsTelegramm* t) {
    EingangsWorteSchreiben(PnozEingangsabbild + 12, t->acDaten);
    return 0;
}
