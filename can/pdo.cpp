// PDO senders: RPDOs of the I/O nodes and the safety relay, analogue outputs,
// counter presets; the counter records and the analogue output image.
#include "can/pdo.h"

#include "can/node_record.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/process_image.h"

tCntDaten atCntDaten[ANZAHL_ZAEHLER_KANAELE];
std::atomic<uint32_t> lAnzahlAnalogAusgaengeOhneBereich{0};

namespace {

// Function codes added to the first arbitration byte: 0x200, 0x300, 0x400, 0x500.
constexpr uint8_t FUNKTION_RPDO[4] = {0x40, 0x60, 0x80, 0xA0};
constexpr uint8_t FUNKTION_ANALOG = 0x40;   // 0x200 + node id + 48
constexpr uint8_t FUNKTION_ZAEHLER_A = 0x60;  // 0x300 + node id + 48
constexpr uint8_t FUNKTION_ZAEHLER_B = 0x80;  // 0x400 + node id + 48
constexpr uint8_t KONFIGURATION_ZAEHLER = 0x68;  // DLC 6

constexpr uint8_t KonfigurationMitDlc(uint8_t dlc) { return static_cast<uint8_t>(dlc * 16 + 8); }

tCanSendeRahmen Rahmen(const uint8_t schluessel[2], uint8_t funktion) {
    tCanSendeRahmen r{};
    r.acSchluessel[0] = schluessel[0];
    r.acSchluessel[1] = schluessel[1];
    r.acArbitration[0] = static_cast<uint8_t>(schluessel[0] + funktion);
    r.acArbitration[1] = schluessel[1];
    r.cDatenAnzahl = 8;  // all eight data registers are written
    return r;
}

// Four 16-bit words into the eight data bytes, each low byte first.
void WorteEintragen(tCanSendeRahmen& r, const std::atomic<uint16_t>* worte) {
    for (int k = 0; k < 4; ++k) {
        const uint16_t w = worte[k].load();
        r.acDaten[2 * k] = static_cast<uint8_t>(w & 0xFF);
        r.acDaten[2 * k + 1] = static_cast<uint8_t>(w >> 8);
    }
}

// RPDO p (0..3) of a node record, dlc bytes of its RPDO words.
int RpdoSenden(const tMCSD& knoten, int p, uint8_t dlc) {
    const std::atomic<uint16_t>* worte = knoten.pRpdoDaten[p];
    if (dlc == 0 || worte == nullptr) return 0;
    if (dlc > 8) dlc = 8;
    tCanSendeRahmen r = Rahmen(knoten.acArbitration, FUNKTION_RPDO[p]);
    WorteEintragen(r, worte);
    r.cKonfiguration = KonfigurationMitDlc(dlc);
    return CanRahmenSenden(r, CanSendeFolge::Rpdo);
}

int RxPdoKnoten(uint32_t knotenIndex, int p) {
    if (knotenIndex >= static_cast<uint32_t>(ANZAHL_KNOTEN)) return 0;
    const tMCSD& knoten = atMCSD[knotenIndex];
    return RpdoSenden(knoten, p, knoten.cRpdoLaenge[p].load());
}

int PnozRxPdo(int p) { return RpdoSenden(atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS], p, 8); }

// Preset frame of counter terminal A or B: data 0 = kennung, then the preset's
// low and high byte.
int ZaehlerSenden(const tMCSD& knoten, uint8_t funktion, uint8_t kennung, uint32_t vorgabe) {
    tCanSendeRahmen r = Rahmen(knoten.acArbitration48, funktion);
    r.acDaten[0] = kennung;
    r.acDaten[1] = static_cast<uint8_t>(vorgabe & 0xFF);
    r.acDaten[2] = static_cast<uint8_t>((vorgabe >> 8) & 0xFF);
    r.cKonfiguration = KONFIGURATION_ZAEHLER;
    return CanRahmenSenden(r, CanSendeFolge::Allgemein);
}

// After a preset was queued the channel's count is the preset.
void ZaehlerstandUebernehmen(uint32_t kanal, uint32_t vorgabe) {
    if (kanal >= static_cast<uint32_t>(ANZAHL_ZAEHLER_KANAELE)) return;
    tCntDaten& zaehler = atCntDaten[kanal];
    zaehler.lZaehlerstand.store(static_cast<int32_t>(vorgabe));
    zaehler.bFlankeAuf.store(0);
    zaehler.bFlankeAb.store(0);
}

}  // namespace

void CanZaehlerDatenInitialisieren() {
    for (tCntDaten& z : atCntDaten) {
        z.lZaehlerstand.store(0);
        z.bFlankeAuf.store(0);
        z.bFlankeAb.store(0);
        z.cStatus.store(0);
        z.cAnforderung.store(0);
        for (auto& b : z.acFrei) b = 0;
        for (auto& w : z.alWorte) w = 0;
        z.lWort = 0;
        z.cByte = 0;
    }
}

int CanSendePnozRxPdo1() { return PnozRxPdo(0); }
int CanSendePnozRxPdo2() { return PnozRxPdo(1); }
int CanSendePnozRxPdo3() { return PnozRxPdo(2); }
int CanSendePnozRxPdo4() { return PnozRxPdo(3); }

int CanSendeRxPdo1Knoten(uint32_t knotenIndex) { return RxPdoKnoten(knotenIndex, 0); }
int CanSendeRxPdo2Knoten(uint32_t knotenIndex) { return RxPdoKnoten(knotenIndex, 1); }
int CanSendeRxPdo3Knoten(uint32_t knotenIndex) { return RxPdoKnoten(knotenIndex, 2); }
int CanSendeRxPdo4Knoten(uint32_t knotenIndex) { return RxPdoKnoten(knotenIndex, 3); }

int CanSendeAnalogAusgaenge(tMCSD& knoten) {
    const uint32_t kanaele = knoten.wAnzahlDaWandler;
    if (kanaele == 0) return 0;
    const uint32_t id = knoten.wKnotenId;
    if (id < 17 || id > 32) {
        // Only the I/O modules on node ids 17..32 have analogue output words.
        lAnzahlAnalogAusgaengeOhneBereich.fetch_add(1);
        return 0;
    }
    const uint8_t dlc = static_cast<uint8_t>(kanaele > 4 ? 8 : 2 * kanaele);
    tCanSendeRahmen r = Rahmen(knoten.acArbitration48, FUNKTION_ANALOG);
    WorteEintragen(r, &AnalogAusgaenge[4 * (id - 17)]);
    r.cKonfiguration = KonfigurationMitDlc(dlc);
    return CanRahmenSenden(r, CanSendeFolge::Allgemein);
}

int CanSendeZaehlerA(tMCSD& knoten) { return ZaehlerSenden(knoten, FUNKTION_ZAEHLER_A, 4, knoten.lZaehler1Vorgabe); }
int CanSendeZaehlerB(tMCSD& knoten) { return ZaehlerSenden(knoten, FUNKTION_ZAEHLER_B, 4, knoten.lZaehler2Vorgabe); }

int CanSendeZaehlerADaten(tMCSD& knoten) {
    const uint32_t vorgabe = knoten.lZaehler1Vorgabe;
    if (ZaehlerSenden(knoten, FUNKTION_ZAEHLER_A, 0, vorgabe) != 0) return 1;
    ZaehlerstandUebernehmen(knoten.lZaehler1Kanal, vorgabe);
    return 0;
}

int CanSendeZaehlerBDaten(tMCSD& knoten) {
    const uint32_t vorgabe = knoten.lZaehler2Vorgabe;
    if (ZaehlerSenden(knoten, FUNKTION_ZAEHLER_B, 0, vorgabe) != 0) return 1;
    ZaehlerstandUebernehmen(knoten.lZaehler2Kanal, vorgabe);
    return 0;
}

void CanIoAusgaengeLoeschen() {
    for (auto& w : AnalogAusgaenge) w.store(0);
    for (auto& f : AnalogAusgangGeaendert) f.store(0);
    bAnalogAusgangSenden.store(0);
}

void CanIoAusgaengeNullSenden() {
    for (auto& w : AnalogAusgaenge) w.store(0);
    for (auto& f : AnalogAusgangGeaendert) f.store(1);
    bAnalogAusgangSenden.store(1);
}
