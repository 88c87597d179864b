// The process image: inputs, outputs, markers and their bit accessors.
#include "core/process_image.h"


#include "core/battery_area.h"
#include "core/config.h"
#include "platform/shared.h"

// Bit index i lives in word i / 16 at bit i % 16; for example, index 35 is bit 3 of word 2.
std::atomic<uint16_t> Eingaenge[ANZAHL_EA_WORTE];
std::atomic<uint16_t> Ausgaenge[ANZAHL_EA_WORTE];
// One changed flag covers 64 output bits, which is four words; output index 70 sets
// AusgangGeaendert[1].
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
    // An index past the image reads as 0 rather than touching memory beyond the array.
    if (i >= ANZAHL_EA_BITS) return 0;
    return (bild[i / 16].load(std::memory_order_relaxed) & SETZ_MASKE[i % 16]) != 0 ? 1 : 0;
}

uint16_t WortLesen(const std::atomic<uint16_t>* bild, uint32_t i) {
    if (i >= ANZAHL_EA_BITS) return 0;
    // Returns the whole word that holds bit i, not a single bit.
    return bild[i / 16].load(std::memory_order_relaxed);
}

// There is no range check here, so each caller tests i first. The single fetch_or or fetch_and
// keeps concurrent writes to other bits of the word intact.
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
    // Returns nullptr both for an index out of range and while the battery-backed Merker array is
    // not set up.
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
    // Merker is a plain uint16_t array, so atomic_ref gives the bit update the same atomic
    // read-modify-write as the input and output words.
    std::atomic_ref<uint16_t> w(*wort);
    // fetch_or returns the old word, and OR-ing the mask again yields the word after the write;
    // for example, old 0x0004 with bit 0 set returns 0x0005.
    if (setzen) return static_cast<uint16_t>(w.fetch_or(SETZ_MASKE[i % 16]) | SETZ_MASKE[i % 16]);
    return static_cast<uint16_t>(w.fetch_and(LOESCH_MASKE[i % 16]) & LOESCH_MASKE[i % 16]);
}

}  // namespace

// ---- inputs ----------------------------------------------------------------------------------

void EingaengeLoeschen() {
    for (auto& w : Eingaenge) w.store(0);
}

uint8_t EingangLesen(uint32_t i) { return BitLesen(Eingaenge, i); }

// The Ascii readers take 1-based numbers: n = 1 reads index 0, and n = 0 maps to ANZAHL_EA_BITS,
// which reads as '0'.
char EingangLesenAscii(uint32_t n) { return Zeichen(BitLesen(Eingaenge, IndexVonNummer(n))); }

// Returns the word holding bit number n: numbers 1 to 16 give word 0, and 17 gives word 1.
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
    // The write is skipped without notice when the number is 0 or out of range, or when Merker is
    // not set up.
    if (uint16_t* ziel = MerkerWortZeiger(IndexVonNummer(n))) Speichere(*ziel, wort);
}

uint16_t MerkerSetzen(uint32_t i, uint8_t wert) { return MerkerBitSchreiben(i, wert != 0); }

// Any character other than '0' sets the bit, so '1', 'x' and even a space all set it.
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
    // Writes all 16 bits at once, storing the word before raising the group flag, as
    // AusgangSchreiben does.
    Ausgaenge[i / 16].store(wort);
    AusgangGeaendert[i / 64].store(1);
}

// ---- any word ----------------------------------------------------------------------------------

uint8_t BitImWortTesten(const uint16_t* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    return (Lade(*wort) & SETZ_MASKE[bit]) != 0 ? 1 : 0;
}

