// Node supervision, the SDO trace and the I/O configuration check.
#include "can/supervision.h"

#include <atomic>
#include <cstring>

#include "can/classification.h"
#include "can/configuration.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "platform/shared.h"

// Every template has arbitration bytes 0, 0 and length 6. Each counter terminal that is registered
// while query frames are requested points at this one table.
const CanTelegrammVorlage CanZaehlerAbfrageTelegramme[ANZAHL_ZAEHLER_ABFRAGE_TELEGRAMME] = {
    {{0, 0}, {0x80, 0, 0, 0, 0, 0, 0, 0}, 6},
    // Register 31 := code word 0x1235: unlocks the register writes.
    {{0, 0}, {0xDF, 0x35, 0x12, 0, 0, 0, 0, 0}, 6},
    {{0, 0}, {0xE0, 0, 0, 0, 0, 0, 0, 0}, 6},
    {{0, 0}, {0x00, 0, 0, 0, 0, 0, 0, 0}, 6},
    {{0, 0}, {0x04, 0, 0, 0, 0, 0, 0, 0}, 6},
    {{0, 0}, {0x00, 0, 0, 0, 0, 0, 0, 0}, 6},
};

namespace {

// Records 0..15 are drives. The I/O supervision runs from record 16 up to ANZAHL_KNOTEN - 1.
constexpr int ANZAHL_ANTRIEBS_KNOTEN = 16;
constexpr int ERSTER_IO_KNOTEN = 16;
// Sixteen coupler records with two terminals each give counter channels 0..31. For example, record
// 31's second terminal is channel 2 * 15 + 1 = 31.
constexpr int LETZTER_KOPPLER_KNOTEN = 31;  // counter terminals: records 16..31
constexpr int32_t FEHLER_HEARTBEAT = 378;
constexpr int32_t FEHLER_ANZAHL_COUNTER = 160;
constexpr int32_t FEHLER_ANALOG_AUS = 162;
constexpr int32_t FEHLER_ANALOG_EIN = 163;
constexpr int32_t FEHLER_DIGITAL_AUS = 164;
constexpr int32_t FEHLER_DIGITAL_EIN = 165;
constexpr int32_t FEHLER_FB14_EINGAENGE = 167;
// Node state from which the RFID unit is in operation.
constexpr int32_t RFID_IN_BETRIEB = 18;
// Block counts in the node entry.
enum BlockAnzahl : int {
    BLOCK_DIGITAL_EIN = 0,
    BLOCK_DIGITAL_AUS = 1,
    BLOCK_16BIT_EIN = 2,
    BLOCK_16BIT_AUS = 3,
    BLOCK_ANALOG_EIN = 4,
    BLOCK_ANALOG_AUS = 5,
    BLOCK_SONDERKLEMMEN = 6,
};

// The answer supervisions the drive modules entered, by drive type.
constexpr int32_t ANZAHL_PRUEF_TYPEN = 64;
// The threshold is written before the pointer, and the pointer is published with release. A reader
// that acquires a non-null pointer therefore also sees the threshold entered with it.
struct tPruefEintrag {
    std::atomic<CanAntwortPruefung> pruefung{nullptr};
    std::atomic<int32_t> lAbZustand{0};
};
// Indexed by drive type. Types outside 0..63 are never entered or looked up.
tPruefEintrag AntwortPruefungen[ANZAHL_PRUEF_TYPEN];

// Skips a record whose type is out of range, has no check, or has not reached the entered state.
// The check's return value is not used.
void AntriebUeberwachen(int a) {
    tMCSD& k = atMCSD[a];
    const int32_t typ = k.lType.load();
    const int32_t zustand = k.lAktionUndKommunikationStatus.load();
    if (typ < 0 || typ >= ANZAHL_PRUEF_TYPEN) return;
    const tPruefEintrag& e = AntwortPruefungen[typ];
    const CanAntwortPruefung pruefung = e.pruefung.load(std::memory_order_acquire);
    if (pruefung != nullptr && zustand >= e.lAbZustand.load(std::memory_order_relaxed)) pruefung(k, a);
}

// Counts the node's heartbeat mark down; true when it was already 0 (no
// heartbeat since the last two supervisions). The interrupt thread sets the
// mark to 2 on every heartbeat; a heartbeat arriving between the read and
// the count-down is not lost (the count-down then takes one from the new 2).
bool HeartbeatAusgeblieben(tMCSD& k) {
    uint8_t wert = k.cHeartbeatEmpfangen.load();
    // On failure compare_exchange_weak reloads the current mark into wert, so the loop retries
    // with that value. If the mark has reached 0 in the meantime, the loop ends and reports the
    // heartbeat as missing.
    while (wert != 0) {
        if (k.cHeartbeatEmpfangen.compare_exchange_weak(wert, static_cast<uint8_t>(wert - 1))) return false;
    }
    return true;
}

// The node's CAN-ID is passed both in the error key and as the error value. The SDO trace is then
// frozen so the failed exchange can be inspected.
void HeartbeatFehlerMelden(tMCSD& k, int r) {
    const int32_t id = KnotenIdVonIndex(r);
    FehlerMitWertNummerAn({id, FEHLER_ACHSE_BLEIBT}, FEHLER_HEARTBEAT, id);
    SdoTraceSichern(k);
}

void IoKnotenUeberwachen(int r) {
    tMCSD& k = atMCSD[r];
    const int32_t typ = k.lType.load();
    const int32_t zustand = k.lAktionUndKommunikationStatus.load();
    // The safety relay is checked without the current-error test and without the time stamp below.
    // It therefore reports again on every pass while its mark stays 0.
    if (typ == IO_TYP_PNOZ) {
        // The safety relay raises again every second while its heartbeat
        // stays away.
        if (zustand >= CANIO_IST_INITIALISIERT && HeartbeatAusgeblieben(k)) HeartbeatFehlerMelden(k, r);
        return;
    }
    // I/O modules and KSVARIO count from CANIO_IST_INITIALISIERT on, the RFID unit from state 18.
    // Any other type is not heartbeat-supervised.
    const bool inBetrieb = ((IstIoModulTyp(typ) || typ == IO_TYP_KSVARIO) && zustand >= CANIO_IST_INITIALISIERT) ||
                           (typ == IO_TYP_DTM425 && zustand >= RFID_IN_BETRIEB);
    // Because of the short-circuit, the mark of a node that is not in operation is never counted
    // down.
    if (!inBetrieb || !HeartbeatAusgeblieben(k)) return;
    // Only the first node to time out raises the error while it is current.
    if (Fehlernummer.load() == FEHLER_HEARTBEAT) return;
    // Records the cycle tick and the node state at the moment of the timeout before the error is
    // raised.
    k.lTime_CAN_ERROR_HEARTBEAT_TIME_OUT = ZyklusZaehler.lZyklusTick.load();
    k.lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT = static_cast<uint32_t>(zustand);
    HeartbeatFehlerMelden(k, r);
}

// Registers counter terminal `klemme` (1 = A, 2 = B) of record r as counter
// channel `kanal`.
void ZaehlerKanalEintragen(int r, int klemme, int kanal, bool abfragen) {
    tSystemkonfiguration& s = Systemkonfiguration;
    tMCSD& k = atMCSD[r];
    const uint32_t id = KnotenIdVonIndex(r);
    // The channel index is used without a range check. The only caller passes 0..31.
    tZaehlerKanal& eintrag = s.ZaehlerKanal[kanal];
    Speichere(eintrag.lBenutzt, 1);
    Speichere(eintrag.wKnoten, r);
    Speichere(eintrag.cKlemme, klemme);
    tCanKnotenEintrag& knotenEintrag = s.CanKnotenEintrag[r];
    const uint16_t kanalIndex = static_cast<uint16_t>(kanal);
    if (klemme == 1) {
        Speichere(knotenEintrag.wSonderklemmeTyp1, k.wSonderklemme1Typ);
        // Frames with identifier 0x2B0 plus the node ID (0x3B0 for terminal B) are routed to this
        // counter channel.
        CanRouteSetzen(0x2B0u + id, CAN_ART_ZAEHLER1, kanalIndex);
        k.lZaehler1Kanal = static_cast<uint32_t>(kanal);
        // The preset is cleared so the channel starts without a stale value.
        k.lZaehler1Vorgabe = 0;
        if (abfragen) {
            k.pZaehler1Abfrage = CanZaehlerAbfrageTelegramme;
            k.lZaehler1AbfrageAnzahl = ANZAHL_ZAEHLER_ABFRAGE_TELEGRAMME;
            k.cZaehler1AbfrageAnfordern = 1;  // last: the module reads the fields after it
        }
    } else {
        Speichere(knotenEintrag.wSonderklemmeTyp2, k.wSonderklemme2Typ);
        CanRouteSetzen(0x3B0u + id, CAN_ART_ZAEHLER2, kanalIndex);
        k.lZaehler2Kanal = static_cast<uint32_t>(kanal);
        k.lZaehler2Vorgabe = 0;
        if (abfragen) {
            k.pZaehler2Abfrage = CanZaehlerAbfrageTelegramme;
            k.lZaehler2AbfrageAnzahl = ANZAHL_ZAEHLER_ABFRAGE_TELEGRAMME;
            k.cZaehler2AbfrageAnfordern = 1;
        }
    }
}

bool IstZaehlerKlemme(uint16_t typ) { return typ == ZAEHLER_KLEMME_5101 || typ == ZAEHLER_KLEMME_5111; }

}  // namespace

// exchange(0) consumes the SYNC flag. A second call before the next SYNC request returns at once
// without supervising.
int CanKnotenUeberwachen() {
    // Only while SYNC is being sent.
    if (bSyncAngefordert.exchange(0) == 0) return 0;
    for (int a = 0; a < ANZAHL_ANTRIEBS_KNOTEN; ++a) AntriebUeberwachen(a);
    for (int r = ERSTER_IO_KNOTEN; r < ANZAHL_KNOTEN; ++r) IoKnotenUeberwachen(r);
    return 0;
}

// With an out-of-range type the call does nothing and gives no report.
void CanAntwortPruefungRegistrieren(int32_t typ, int32_t abZustand, CanAntwortPruefung pruefung) {
    if (typ < 0 || typ >= ANZAHL_PRUEF_TYPEN) return;
    tPruefEintrag& e = AntwortPruefungen[typ];
    e.lAbZustand.store(abZustand, std::memory_order_relaxed);
    e.pruefung.store(pruefung, std::memory_order_release);
}

// When null is returned, *abZustand is left unchanged.
CanAntwortPruefung CanAntwortPruefungFuerTyp(int32_t typ, int32_t* abZustand) {
    if (typ < 0 || typ >= ANZAHL_PRUEF_TYPEN) return nullptr;
    const tPruefEintrag& e = AntwortPruefungen[typ];
    const CanAntwortPruefung pruefung = e.pruefung.load(std::memory_order_acquire);
    if (pruefung != nullptr && abZustand != nullptr) *abZustand = e.lAbZustand.load(std::memory_order_relaxed);
    return pruefung;
}

void SdoTraceSichern(tMCSD& k) {
    // Trace layout: command, index low byte, index high byte, subindex, then four request bytes.
    // For example, send data 11 22 33 44 are stored as 44 33 22 11.
    k.acSendDataError[0] = k.cSDOKommando;
    k.acSendDataError[1] = static_cast<uint8_t>(k.wSDOIndex & 0xFF);
    k.acSendDataError[2] = static_cast<uint8_t>(k.wSDOIndex >> 8);
    k.acSendDataError[3] = k.cSDOSubIndex;
    // The request value most significant byte first, unlike the frame.
    for (int i = 0; i < 4; ++i) k.acSendDataError[4 + i] = k.acSDOSendeDaten[3 - i];
    // The answer is copied at the size of the trace buffer.
    std::memcpy(k.acAntwortDataError, k.acSDOAntwort, sizeof k.acAntwortDataError);
}

int CanIoKonfigurationPruefen(uint8_t bSpeichern) {
    tSystemkonfiguration& s = Systemkonfiguration;
    const bool speichern = bSpeichern != 0;
    int ergebnis = 0;
    // The counter data are reset on every call, before any channel is entered again.
    CanZaehlerDatenInitialisieren();
    uint32_t gefunden = 0;

    // The terminal types are compared for every record 16..31, whatever its node type. Every
    // changed record is reported, not only the first.
    if (!speichern) {
        for (int r = ERSTER_IO_KNOTEN; r <= LETZTER_KOPPLER_KNOTEN; ++r) {
            const tMCSD& k = atMCSD[r];
            const tCanKnotenEintrag& e = s.CanKnotenEintrag[r];
            if (k.wSonderklemme1Typ != Lade(e.wSonderklemmeTyp1) || k.wSonderklemme2Typ != Lade(e.wSonderklemmeTyp2)) {
                FehlerMitWertNummer(FEHLER_ANZAHL_COUNTER, KnotenIdVonIndex(r));
                ergebnis = FEHLER_ANZAHL_COUNTER;
            }
        }
    }

    // Channel k belongs to record 16 + k / 2: terminal A even, B odd.
    int kanal = 0;
    // kanal advances by two for each record, even a skipped one, so a channel number depends only
    // on the record's position. For example, record 20's second terminal is channel 2 * 4 + 1 = 9.
    for (int r = ERSTER_IO_KNOTEN; r <= LETZTER_KOPPLER_KNOTEN; ++r, kanal += 2) {
        const tMCSD& k = atMCSD[r];
        // Only BK5120 couplers have their counter terminals numbered.
        if (k.lType.load() != IO_TYP_BK5120) continue;
        if (k.wAnzahlSonderklemmen >= 1 && IstZaehlerKlemme(k.wSonderklemme1Typ)) {
            // Query frames are requested only in compare mode, where abfragen is true.
            ZaehlerKanalEintragen(r, 1, kanal, !speichern);
            ++gefunden;
        }
        if (k.wAnzahlSonderklemmen >= 2 && IstZaehlerKlemme(k.wSonderklemme2Typ)) {
            ZaehlerKanalEintragen(r, 2, kanal + 1, !speichern);
            ++gefunden;
        }
    }

    // The count is stored only in store mode. Compare mode leaves the stored channel count
    // unchanged.
    if (speichern) Speichere(s.lAnzahlZaehlerKanaele, gefunden);
    return ergebnis;
}

int CanIoKonfigurationUebernehmen(uint8_t bSpeichern) {
    tSystemkonfiguration& s = Systemkonfiguration;
    int letzterFehler = 0;
    // All records are handled here, the drive records 0..15 included.
    for (int r = 0; r < ANZAHL_KNOTEN; ++r) {
        const tMCSD& k = atMCSD[r];
        tCanKnotenEintrag& e = s.CanKnotenEintrag[r];
        const int32_t id = KnotenIdVonIndex(r);
        if (bSpeichern != 0) {
            Speichere(e.wBlockAnzahl[BLOCK_DIGITAL_EIN], k.wAnzahlDigitalEinBloecke);
            Speichere(e.wBlockAnzahl[BLOCK_DIGITAL_AUS], k.wAnzahlDigitalAusBloecke);
            Speichere(e.wBlockAnzahl[BLOCK_16BIT_EIN], k.wAnzahl16BitEinBloecke);
            Speichere(e.wBlockAnzahl[BLOCK_16BIT_AUS], k.wAnzahl16BitAusBloecke);
            Speichere(e.wBlockAnzahl[BLOCK_ANALOG_EIN], k.wAnzahlAdWandler);
            Speichere(e.wBlockAnzahl[BLOCK_ANALOG_AUS], k.wAnzahlDaWandler);
            Speichere(e.wBlockAnzahl[BLOCK_SONDERKLEMMEN], k.wAnzahlSonderklemmen);
            // The error is raised for an FB14 that has more than four 16-bit input blocks and also
            // at least one AD converter. The counts are stored all the same.
            if (k.lType.load() == IO_TYP_FESTO_FB14 && k.wAnzahl16BitEinBloecke > 4 && k.wAnzahlAdWandler >= 1) {
                FehlerMitWertNummer(FEHLER_FB14_EINGAENGE, id);
                letzterFehler = FEHLER_FB14_EINGAENGE;
            }
            // Store mode never compares, so it cannot raise 162 to 165.
            continue;
        }
        // The first changed count of the node decides; the 16-bit blocks and
        // the special terminals are not compared.
        int32_t fehler = 0;
        // The checks run in this order: analogue out, analogue in, digital out, digital in. Only
        // the first mismatch of a node is reported.
        if (k.wAnzahlDaWandler != Lade(e.wBlockAnzahl[BLOCK_ANALOG_AUS])) {
            fehler = FEHLER_ANALOG_AUS;
        } else if (k.wAnzahlAdWandler != Lade(e.wBlockAnzahl[BLOCK_ANALOG_EIN])) {
            fehler = FEHLER_ANALOG_EIN;
        } else if (k.wAnzahlDigitalAusBloecke != Lade(e.wBlockAnzahl[BLOCK_DIGITAL_AUS])) {
            fehler = FEHLER_DIGITAL_AUS;
        } else if (k.wAnzahlDigitalEinBloecke != Lade(e.wBlockAnzahl[BLOCK_DIGITAL_EIN])) {
            fehler = FEHLER_DIGITAL_EIN;
        }
        if (fehler != 0) {
            FehlerMitWertNummer(fehler, id);
            // When several nodes differ, the error of the last one in record order is returned.
            letzterFehler = fehler;
        }
    }
    // The save is requested after all records are stored, even if an FB14 error was raised.
    if (bSpeichern != 0) KonfigurationSpeichernAnfordern();
    return letzterFehler;
}
