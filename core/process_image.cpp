// The process image: bit accessors of inputs, outputs and markers, the
// extended bit numbers of the interpreter, and the output flush.
#include "core/process_image.h"

#include <mutex>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "drives/cia402/modules.h"
#include "interpreter/sequence.h"
#include "platform/shared.h"

std::atomic<uint16_t> Eingaenge[ANZAHL_EA_WORTE];
std::atomic<uint16_t> Ausgaenge[ANZAHL_EA_WORTE];
std::atomic<uint16_t> AusgangGeaendert[ANZAHL_AUSGANGS_GRUPPEN];
std::atomic<int16_t> AnalogEingaenge[ANZAHL_ANALOG_WORTE];
std::atomic<uint16_t> AnalogAusgaenge[ANZAHL_ANALOG_WORTE];
std::atomic<uint8_t> AnalogAusgangGeaendert[ANZAHL_ANALOG_MODULE];
std::atomic<uint8_t> bAnalogAusgangSenden{0};

namespace {

// Set masks 1 << b and clear masks, the complement.
constexpr uint16_t SETZ_MASKE[16] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                                     0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr uint16_t LOESCH_MASKE[16] = {0xFFFE, 0xFFFD, 0xFFFB, 0xFFF7, 0xFFEF, 0xFFDF, 0xFFBF, 0xFF7F,
                                       0xFEFF, 0xFDFF, 0xFBFF, 0xF7FF, 0xEFFF, 0xDFFF, 0xBFFF, 0x7FFF};

constexpr char Zeichen(uint8_t bit) { return bit != 0 ? '1' : '0'; }

// 0-based index from a 1-based number; ANZAHL_EA_BITS (out of range) for 0.
constexpr uint32_t IndexVonNummer(uint32_t n) { return n >= 1 ? n - 1 : ANZAHL_EA_BITS; }

// ---- images of atomic words (inputs, outputs) ----

uint8_t BitLesen(const std::atomic<uint16_t>* bild, uint32_t i) {
    if (i >= ANZAHL_EA_BITS) return 0;
    return (bild[i / 16].load(std::memory_order_relaxed) & SETZ_MASKE[i % 16]) != 0 ? 1 : 0;
}

uint16_t WortLesen(const std::atomic<uint16_t>* bild, uint32_t i) {
    if (i >= ANZAHL_EA_BITS) return 0;
    return bild[i / 16].load(std::memory_order_relaxed);
}

void BitSchreiben(std::atomic<uint16_t>* bild, uint32_t i, bool setzen) {
    if (setzen)
        bild[i / 16].fetch_or(SETZ_MASKE[i % 16]);
    else
        bild[i / 16].fetch_and(LOESCH_MASKE[i % 16]);
}

// Every output write flags its group, after the word was written, so a flush
// that takes the flag reads the new word.
void AusgangSchreiben(uint32_t i, bool setzen) {
    if (i >= ANZAHL_EA_BITS) return;
    BitSchreiben(Ausgaenge, i, setzen);
    AusgangGeaendert[i / 64].store(1);
}

// ---- markers (battery-backed area) ----

uint16_t* MerkerWortZeiger(uint32_t i) {
    if (i >= ANZAHL_EA_BITS || Merker == nullptr) return nullptr;
    return &Merker[i / 16];
}

uint8_t MerkerBit(uint32_t i) {
    const uint16_t* wort = MerkerWortZeiger(i);
    if (wort == nullptr) return 0;
    return (Lade(*wort) & SETZ_MASKE[i % 16]) != 0 ? 1 : 0;
}

uint16_t MerkerBitSchreiben(uint32_t i, bool setzen) {
    uint16_t* wort = MerkerWortZeiger(i);
    if (wort == nullptr) return 0;
    std::atomic_ref<uint16_t> w(*wort);
    if (setzen) return static_cast<uint16_t>(w.fetch_or(SETZ_MASKE[i % 16]) | SETZ_MASKE[i % 16]);
    return static_cast<uint16_t>(w.fetch_and(LOESCH_MASKE[i % 16]) & LOESCH_MASKE[i % 16]);
}

// ---- program-local bits ----

uint8_t* LokalesBit(uint32_t x) {
    const uint32_t k = x - ERWEITERTES_BIT_LOKAL;
    const int32_t ablauf = lAktuellerAblauf.load();
    if (k >= ANZAHL_LOKALE_BITS || ablauf < 0 || ablauf >= ANZAHL_ABLAEUFE) return nullptr;
    // The store moves directory rows (and so this pointer) while programs run.
    uint8_t* lokale = Lade(atAblaufKontext[ablauf].pLokaleMerker);
    return lokale != nullptr ? lokale + k : nullptr;
}

}  // namespace

// ---- inputs ----------------------------------------------------------------------------------

void EingaengeLoeschen() {
    for (auto& w : Eingaenge) w.store(0);
}

uint8_t EingangLesen(uint32_t i) { return BitLesen(Eingaenge, i); }

char EingangLesenAscii(uint32_t n) { return Zeichen(BitLesen(Eingaenge, IndexVonNummer(n))); }

uint16_t EingangsWortLesen(uint32_t n) { return WortLesen(Eingaenge, IndexVonNummer(n)); }

void EingangSetzen(uint32_t i, uint8_t wert) {
    if (i >= ANZAHL_EA_BITS) return;
    BitSchreiben(Eingaenge, i, wert != 0);
}

// ---- markers -----------------------------------------------------------------------------------

uint8_t MerkerLesen(uint32_t i) { return MerkerBit(i); }

char MerkerLesenAscii(uint32_t n) { return Zeichen(MerkerBit(IndexVonNummer(n))); }

uint16_t MerkerWortLesen(uint32_t n) {
    const uint16_t* wort = MerkerWortZeiger(IndexVonNummer(n));
    return wort != nullptr ? Lade(*wort) : 0;
}

void MerkerWortSchreiben(uint32_t n, uint16_t wort) {
    if (uint16_t* ziel = MerkerWortZeiger(IndexVonNummer(n))) Speichere(*ziel, wort);
}

uint16_t MerkerSetzen(uint32_t i, uint8_t wert) { return MerkerBitSchreiben(i, wert != 0); }

uint16_t MerkerSetzenAscii(uint32_t n, char zeichen) { return MerkerBitSchreiben(IndexVonNummer(n), zeichen != '0'); }

// ---- outputs -----------------------------------------------------------------------------------

uint8_t AusgangLesen(uint32_t i) { return BitLesen(Ausgaenge, i); }

char AusgangLesenAscii(uint32_t n) { return Zeichen(BitLesen(Ausgaenge, IndexVonNummer(n))); }

uint16_t AusgangsWortLesen(uint32_t n) { return WortLesen(Ausgaenge, IndexVonNummer(n)); }

void AusgangSetzen(uint32_t i, uint8_t wert) { AusgangSchreiben(i, wert != 0); }

void AusgangSetzenAscii(uint32_t n, char zeichen) { AusgangSchreiben(IndexVonNummer(n), zeichen != '0'); }

void AusgangsWortSchreiben(uint32_t n, uint16_t wort) {
    const uint32_t i = IndexVonNummer(n);
    if (i >= ANZAHL_EA_BITS) return;
    Ausgaenge[i / 16].store(wort);
    AusgangGeaendert[i / 64].store(1);
}

// ---- any word ----------------------------------------------------------------------------------

uint8_t BitImWortTesten(const uint16_t* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    return (Lade(*wort) & SETZ_MASKE[bit]) != 0 ? 1 : 0;
}

// ---- extended bit numbers ------------------------------------------------------------------------

uint8_t BitLesenIndirekt(uint32_t x) {
    if (x < ERWEITERTES_BIT_INDIREKT) return MerkerLesen(x);
    if (x < ERWEITERTES_BIT_LOKAL) {
        uint16_t wort = static_cast<uint16_t>(x);
        uint16_t bit = 0;
        if (LoeseIndirektenMerkerAuf(&wort, &bit) == 0) return 0;
        return MerkerOderLokalTesten(wort, bit) != 0 ? 1 : 0;
    }
    const uint8_t* lokal = LokalesBit(x);
    return lokal != nullptr && Lade(*lokal) != 0 ? 1 : 0;
}

void BitSetzenIndirekt(uint32_t x, uint8_t wert) {
    if (x < ERWEITERTES_BIT_INDIREKT) {
        MerkerSetzen(x, wert);
        return;
    }
    if (x < ERWEITERTES_BIT_LOKAL) {
        uint16_t wort = static_cast<uint16_t>(x);
        uint16_t bit = 0;
        if (LoeseIndirektenMerkerAuf(&wort, &bit) == 0) return;
        if (wert != 0)
            MerkerOderLokalSetzen(wort, bit);
        else
            MerkerOderLokalLoeschen(wort, bit);
        return;
    }
    if (uint8_t* lokal = LokalesBit(x)) Speichere(*lokal, wert);
}

// ---- output flush ------------------------------------------------------------------------------

namespace {

// The flush runs in the control cycle and, in the PC-tool manual mode, in the
// operating-mode thread; one pass at a time keeps the RPDOs of a node in order.
std::mutex FlushSperre;

// Takes the flag of group g; a sender that could not queue its frame gives it
// back. A write after the take sets the flag again, so no change is lost even
// when it lands while the frame is being built.
template <typename Sender>
void GruppeSenden(int gruppe, Sender sender) {
    if (AusgangGeaendert[gruppe].load() == 0) return;
    if (AusgangGeaendert[gruppe].exchange(0) == 0) return;
    if (sender() != 0) AusgangGeaendert[gruppe].store(1);
}

// Drive types whose module sends the outputs itself once asked (kinoTAR S2).
bool AntriebSendetSelbst(int32_t typ) {
    switch (typ) {
        case 17: case 18: case 19: case 20: case 21: case 24: case 25: case 27: case 28: case 29: case 33:
            return true;
        default:
            return false;
    }
}

void AntriebsAusgaengeSenden() {
    uint32_t achsen = Lade(Systemkonfiguration.lAnzahlAchsen);
    if (achsen > static_cast<uint32_t>(ANZAHL_ACHS_RECORDS)) achsen = ANZAHL_ACHS_RECORDS;
    for (uint32_t a = 0; a < achsen; ++a) {
        const int gruppe = AUSGANGS_GRUPPE_ACHSE + static_cast<int>(a);
        if (AusgangGeaendert[gruppe].load() == 0) continue;
        const int32_t typ = atA[a].lAntriebstyp.load();
        if (AntriebSendetSelbst(typ)) {
            // The module picks the request up in its next step and reads the
            // words then.
            AusgangGeaendert[gruppe].store(0);
            atA[a].bDigitaleAusgaengeSenden.store(1);
        } else if (typ == 22) {
            GruppeSenden(gruppe, [a] { return EPOS_SendeDigitaleAusgaenge(a); });
        }
        // Any other type has no output transfer: the flag stays.
    }
}

void IoAusgaengeSenden() {
    using RpdoSender = int (*)(uint32_t);
    constexpr RpdoSender RPDO[4] = {CanSendeRxPdo1Knoten, CanSendeRxPdo2Knoten, CanSendeRxPdo3Knoten,
                                    CanSendeRxPdo4Knoten};
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t knoten = 16 + k;
        if (Lade(atMCSD[knoten].wGeraeteProfilNummer) != 401) continue;
        for (uint32_t g = 0; g < 4; ++g) {
            GruppeSenden(static_cast<int>(4 * k + g), [&] { return RPDO[g](knoten); });
        }
    }
    if (atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS].lType.load() == 10) {
        using PnozSender = int (*)();
        constexpr PnozSender PNOZ[4] = {CanSendePnozRxPdo1, CanSendePnozRxPdo2, CanSendePnozRxPdo3,
                                        CanSendePnozRxPdo4};
        for (int g = 0; g < 4; ++g) GruppeSenden(AUSGANGS_GRUPPE_SICHERHEITSRELAIS + g, PNOZ[g]);
    }
}

void AnalogAusgaengeSenden() {
    // Taken like a group flag: a writer that flags a module after this point
    // also sets the request again.
    if (bAnalogAusgangSenden.load() == 0) return;
    if (bAnalogAusgangSenden.exchange(0) == 0) return;
    bool alleGesendet = true;
    for (int i = 0; i < ANZAHL_ANALOG_MODULE; ++i) {
        if (AnalogAusgangGeaendert[i].exchange(0) == 0) continue;
        if (CanSendeAnalogAusgaenge(atMCSD[16 + i]) != 0) {
            AnalogAusgangGeaendert[i].store(1);
            alleGesendet = false;
        }
    }
    if (!alleGesendet) bAnalogAusgangSenden.store(1);
}

}  // namespace

void AusgaengeAnModuleSenden() {
    if (Lade(Systemkonfiguration.bCanProzessdaten) == 0) return;
    std::unique_lock<std::mutex> sperre(FlushSperre, std::try_to_lock);
    if (!sperre.owns_lock()) return;
    AntriebsAusgaengeSenden();
    IoAusgaengeSenden();
    AnalogAusgaengeSenden();
}
