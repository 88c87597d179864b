// Operand resolution and the shared bit and name helpers.
#include "interpreter/operands.h"

#include <cmath>
#include <cstring>

#include "core/battery_area.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "interpreter/slots.h"
#include "platform/shared.h"

// Entry n is the single-bit mask 1 << n for n = 0..15; for example awBitMaske[5] is 0x0020. Every
// bit helper below indexes it only after checking that the bit is 15 or less.
const uint16_t awBitMaske[16] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                                 0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000};
// Entry n is the complement of awBitMaske[n], so AND with it clears just that bit; for example
// index 5 gives 0xFFDF.
const uint16_t awBitMaskeInvers[16] = {0xFFFE, 0xFFFD, 0xFFFB, 0xFFF7, 0xFFEF, 0xFFDF, 0xFFBF, 0xFF7F,
                                       0xFEFF, 0xFDFF, 0xFBFF, 0xF7FF, 0xEFFF, 0xDFFF, 0xBFFF, 0x7FFF};

namespace {

// Total count of marker bits, 16 per marker word. Indirect marker numbers counted from 1 must lie
// in 1..ANZAHL_MERKER.
constexpr int32_t ANZAHL_MERKER = ANZAHL_MERKER_WORTE * 16;

// Context of the slot in lAktuellerAblauf, or null when that slot number is not valid. Every
// local-variable accessor starts here, so outside a program no local can be reached.
const tAblaufKontext* AktuellerKontext() {
    const int32_t ablauf = lAktuellerAblauf.load();
    return AblaufGueltig(ablauf) ? &atAblaufKontext[ablauf] : nullptr;
}

// Local integer / real / bit k of the executing program, null without one.
int32_t* LokalesN(uint32_t k) {
    const tAblaufKontext* kontext = AktuellerKontext();
    if (kontext == nullptr || k >= ANZAHL_LOKALE_VARIABLEN) return nullptr;
    // The locals area of a context may be absent, so its pointer is loaded and checked before the
    // offset is added.
    int32_t* lokale = Lade(kontext->plLokaleN);
    return lokale != nullptr ? lokale + k : nullptr;
}

float* LokalesR(uint32_t k) {
    const tAblaufKontext* kontext = AktuellerKontext();
    if (kontext == nullptr || k >= ANZAHL_LOKALE_VARIABLEN) return nullptr;
    float* lokale = Lade(kontext->pfLokaleR);
    return lokale != nullptr ? lokale + k : nullptr;
}

uint8_t* LokalerMerker(uint16_t wort) {
    const tAblaufKontext* kontext = AktuellerKontext();
    // The unsigned subtraction maps 0x6003 to 3. A code below 0x6000 wraps to a huge number and
    // fails the range check, so no local byte is reached.
    const uint32_t k = static_cast<uint32_t>(wort) - MERKER_OPERAND_LOKAL;
    if (kontext == nullptr || k >= ANZAHL_LOKALE_VARIABLEN) return nullptr;
    uint8_t* lokale = Lade(kontext->pLokaleMerker);
    return lokale != nullptr ? lokale + k : nullptr;
}

// Error of a local code whose variable is not there: beyond the 16 locals is
// "too high", no program (no locals at all) "too low".
int32_t LokalFehler(uint32_t k) {
    // Callers use this only after a local accessor gave null, so an in-range index here means
    // there was no context or no locals area.
    return k >= ANZAHL_LOKALE_VARIABLEN ? FEHLER_REGISTERNUMMER_ZU_GROSS : FEHLER_REGISTERNUMMER_ZU_KLEIN;
}

// The register number (0-based) that an index value counted from 1 names, or
// the error for a number outside 1..8192.
int32_t RegisterIndex(int64_t wert, int32_t* index) {
    // Worked values: 1 gives index 0 and 0 gives -1, "too small". 8193 gives 8192, which is "too
    // high" when ANZAHL_N_REGISTER is 8192, the bound that the header states.
    const int64_t k = wert - 1;
    if (k < 0) return FEHLER_REGISTERNUMMER_ZU_KLEIN;
    if (k >= ANZAHL_N_REGISTER) return FEHLER_REGISTERNUMMER_ZU_GROSS;
    *index = static_cast<int32_t>(k);
    return 0;
}

// An R value as a register number: truncated toward zero; NaN counts as 0,
// values beyond the 32-bit range saturate.
int64_t RWertAlsZahl(float r) {
    // The casts below are undefined for NaN and for values beyond the int32 range, so those cases
    // are settled first.
    if (std::isnan(r)) return 0;
    if (r >= 2147483647.0f) return INT32_MAX;
    if (r <= -2147483648.0f) return INT32_MIN;
    // For example 3.9 gives 3 and -2.5 gives -2.
    return static_cast<int64_t>(std::trunc(r));
}

// Resolution of a register reference: the kind and the register index (or the
// local index), or an error.
enum class Art { Register, Lokal };
struct Referenz {
    Art art = Art::Register;
    int32_t index = 0;
    int32_t fehler = 0;
};

// The checks run from the highest code range down, so each branch knows that the code lies below
// the ranges already handled.
Referenz LoeseReferenzAuf(int16_t operand, bool rIndirekt) {
    Referenz r;
    // A negative int16 is a raw code of 0x8000 or above, which lies beyond every range.
    if (operand < 0) {
        r.fehler = FEHLER_REGISTERNUMMER_ZU_KLEIN;
        return r;
    }
    const auto c = static_cast<uint16_t>(operand);
    if (c >= OPERAND_KODE_LOKAL) {
        r.art = Art::Lokal;
        // For example 0x6005 gives local 5, while 0x6010 gives 16 and so raises "too high".
        r.index = c - OPERAND_KODE_LOKAL;
        if (r.index >= ANZAHL_LOKALE_VARIABLEN) r.fehler = FEHLER_REGISTERNUMMER_ZU_GROSS;
        return r;
    }
    if (c >= OPERAND_KODE_KONSTANTE) {
        // An immediate code names no register.
        r.fehler = FEHLER_REGISTERNUMMER_ZU_GROSS;
        return r;
    }
    if (c >= OPERAND_KODE_INDIREKT) {
        // i is below 0x2000 and names the register that holds the number. For R operands that
        // register is an R-Register, and its value is truncated first.
        const int32_t i = c - OPERAND_KODE_INDIREKT;
        int64_t wert = 0;
        if (rIndirekt) {
            if (RRegister == nullptr) {
                r.fehler = FEHLER_REGISTERNUMMER_ZU_KLEIN;
                return r;
            }
            wert = RWertAlsZahl(Lade(RRegister[i]));
        } else {
            if (NRegister == nullptr) {
                r.fehler = FEHLER_REGISTERNUMMER_ZU_KLEIN;
                return r;
            }
            wert = Lade(NRegister[i]);
        }
        // The value read is counted from 1 and becomes the 0-based index, or 521/522.
        r.fehler = RegisterIndex(wert, &r.index);
        return r;
    }
    // The code is below 0x2000 here and is used as the 0-based register number as it stands.
    r.index = c;
    return r;
}

// The N (reell false) or R register an operand names: a local register of the
// slot through `lokal`, else entry `index` of `bank`; nullptr after raising
// the resolver's or the local register's error, or 521 without a bank.
template <typename T>
T* HoleRegister(int16_t operand, bool reell, T* (*lokal)(uint32_t), T* const& bank) {
    // reell selects the R-Register bank both for the indirect lookup and for the result, so N
    // operands never read R values.
    const Referenz r = LoeseReferenzAuf(operand, reell);
    T* ziel = nullptr;
    int32_t fehler = r.fehler;
    if (fehler == 0) {
        if (r.art == Art::Lokal) {
            ziel = lokal(static_cast<uint32_t>(r.index));
            // A local index in range can still give null when no program is executing, and
            // LokalFehler then reports "too small".
            if (ziel == nullptr) fehler = LokalFehler(static_cast<uint32_t>(r.index));
        } else if (bank != nullptr) {
            ziel = &bank[r.index];
        } else {
            fehler = FEHLER_REGISTERNUMMER_ZU_KLEIN;
        }
    }
    // Each failing path raises exactly one error, and the caller only sees null.
    if (fehler != 0) SetzeAblaufFehlerInline(fehler);
    return ziel;
}

// The number (0-based) of the N or R register an operand names; 0 after
// raising the resolver's error.
int32_t RegisterNummer(int16_t operand, bool reell) {
    // A local code gives its local index 0..15 rather than a register number, so callers cannot
    // tell the two apart by the result alone.
    const Referenz r = LoeseReferenzAuf(operand, reell);
    if (r.fehler != 0) {
        SetzeAblaufFehlerInline(r.fehler);
        return 0;
    }
    return r.index;
}

}  // namespace

// ---- registers and values ------------------------------------------------------------------------

int32_t* HoleNRegister(int16_t operand) { return HoleRegister(operand, false, LokalesN, NRegister); }

// The same resolution as HoleNRegister over the reals. An indirect R operand takes its number from
// an R-Register (see RWertAlsZahl).
float* HoleRRegister(int16_t operand) { return HoleRegister(operand, true, LokalesR, RRegister); }

int32_t HoleNRegisterNummer(int16_t operand) { return RegisterNummer(operand, false); }

int32_t HoleRRegisterNummer(int16_t operand) { return RegisterNummer(operand, true); }

// A null wert returns 0 without raising an error.
int HoleOperandWert(uint16_t operand, int32_t* wert) {
    if (wert == nullptr) return 0;
    // Locals are read through LokalesN even though the parameter is unsigned. Codes from 0x6010 up
    // fail inside LokalesN and give "too high".
    if (operand >= OPERAND_KODE_LOKAL) {
        const uint32_t k = operand - OPERAND_KODE_LOKAL;
        const int32_t* lokal = LokalesN(k);
        if (lokal == nullptr) {
            SetzeAblaufFehlerInline(LokalFehler(k));
            return 0;
        }
        *wert = Lade(*lokal);
        return 1;
    }
    if (operand >= OPERAND_KODE_KONSTANTE) {
        *wert = operand - OPERAND_KODE_KONSTANTE;
        return 1;
    }
    const Referenz r = LoeseReferenzAuf(static_cast<int16_t>(operand), false);
    // Only direct and indirect codes reach here. A missing register bank is reported as 521, just
    // like a resolver error.
    if (r.fehler == 0 && NRegister != nullptr) {
        *wert = Lade(NRegister[r.index]);
        return 1;
    }
    SetzeAblaufFehlerInline(r.fehler != 0 ? r.fehler : FEHLER_REGISTERNUMMER_ZU_KLEIN);
    return 0;
}

int HoleIndexOperand(uint16_t operand, int32_t* wert) {
    int32_t w = 0;
    if (HoleOperandWert(operand, &w) == 0) return 0;
    // Wraps like the 32-bit subtraction it is.
    *wert = static_cast<int32_t>(static_cast<uint32_t>(w) - 1u);
    return 1;
}

// Operand 0 is the executing slot's own STRING. Without a valid slot, operand 0 falls through to
// error 532.
char* HoleStringVariable(int16_t operand) {
    if (operand == 0) {
        const int32_t ablauf = lAktuellerAblauf.load();
        if (AblaufGueltig(ablauf)) return atAblauf[ablauf].acString;
    } else if (operand >= 1 && operand <= ANZAHL_STRINGVARIABLEN && StringVariablen != nullptr) {
        return StringVariablen[operand - 1];
    }
    SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
    return nullptr;
}

// ---- markers and bits -------------------------------------------------------------------------------

int LoeseIndirektenMerkerAuf(uint16_t* wort, uint16_t* bit) {
    if (wort == nullptr || bit == nullptr) return 0;
    // Direct words and local codes are not indirect, so they are left untouched and count as
    // resolved.
    if (*wort >= MERKER_OPERAND_LOKAL || *wort < MERKER_OPERAND_INDIREKT) return 1;
    // Register index is the code minus 0x2000, and the register holds the marker number counted
    // from 1. Without the N bank, m is -1 and error 519 follows.
    const int64_t m = NRegister != nullptr ? int64_t{Lade(NRegister[*wort - MERKER_OPERAND_INDIREKT])} - 1 : -1;
    if (m < 0 || m >= ANZAHL_MERKER) {
        *wort = 0;
        *bit = 0;
        SetzeAblaufFehlerInline(m < 0 ? FEHLER_MERKERNUMMER_ZU_KLEIN : FEHLER_MERKERNUMMER_ZU_GROSS);
        return 0;
    }
    *wort = static_cast<uint16_t>(m / 16);
    *bit = static_cast<uint16_t>(m % 16);
    return 1;
}

namespace {

// Marker word 0..511, null before the carve or out of range.
uint16_t* MerkerWort(uint16_t wort) {
    // Used for direct words only; a word from 512 up, or no marker area, gives null.
    if (Merker == nullptr || wort >= ANZAHL_MERKER_WORTE) return nullptr;
    return &Merker[wort];
}

}  // namespace

uint16_t MerkerOderLokalTesten(uint16_t wort, uint16_t bit) {
    if (wort >= MERKER_OPERAND_LOKAL) {
        const uint8_t* lokal = LokalerMerker(wort);
        // The local marker is one byte per bit and its stored value is returned as it is. An
        // invalid local gives 0 without raising an error.
        return lokal != nullptr ? Lade(*lokal) : 0;
    }
    const uint16_t* w = MerkerWort(wort);
    if (w == nullptr || bit > 15) return 0;
    return static_cast<uint16_t>(Lade(*w) & awBitMaske[bit]);
}

uint16_t MerkerOderLokalSetzen(uint16_t wort, uint16_t bit) {
    if (wort >= MERKER_OPERAND_LOKAL) {
        if (uint8_t* lokal = LokalerMerker(wort)) Speichere(*lokal, 1);
        return 0;
    }
    uint16_t* w = MerkerWort(wort);
    if (w == nullptr || bit > 15) return 0;
    // fetch_or returns the old word, and OR-ing the mask again yields the word as it is after the
    // set.
    return static_cast<uint16_t>(std::atomic_ref<uint16_t>(*w).fetch_or(awBitMaske[bit]) | awBitMaske[bit]);
}

uint16_t MerkerOderLokalLoeschen(uint16_t wort, uint16_t bit) {
    if (wort >= MERKER_OPERAND_LOKAL) {
        if (uint8_t* lokal = LokalerMerker(wort)) Speichere(*lokal, 0);
        return 0;
    }
    uint16_t* w = MerkerWort(wort);
    if (w == nullptr || bit > 15) return 0;
    // As in the set path, the old word is AND-ed with the complement once more to yield the word
    // after the clear.
    return static_cast<uint16_t>(std::atomic_ref<uint16_t>(*w).fetch_and(awBitMaskeInvers[bit]) &
                                 awBitMaskeInvers[bit]);
}

uint16_t EingangTesten(uint16_t wort, uint16_t bit) {
    if (wort >= ANZAHL_EA_WORTE || bit > 15) return 0;
    // Eingaenge and Ausgaenge are atomic words, so they are read with load rather than Lade.
    return static_cast<uint16_t>(Eingaenge[wort].load() & awBitMaske[bit]);
}

uint16_t AusgangTesten(uint16_t wort, uint16_t bit) {
    if (wort >= ANZAHL_EA_WORTE || bit > 15) return 0;
    return static_cast<uint16_t>(Ausgaenge[wort].load() & awBitMaske[bit]);
}

uint16_t SetzeBitInWort(uint16_t* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    // Unlike MerkerOderLokalSetzen, this returns the word as it was before the change.
    return std::atomic_ref<uint16_t>(*wort).fetch_or(awBitMaske[bit]);
}

uint16_t LoescheBitInWort(uint16_t* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    return std::atomic_ref<uint16_t>(*wort).fetch_and(awBitMaskeInvers[bit]);
}

uint16_t SetzeBitInWort(std::atomic<uint16_t>* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    return wort->fetch_or(awBitMaske[bit]);
}

uint16_t LoescheBitInWort(std::atomic<uint16_t>* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    return wort->fetch_and(awBitMaskeInvers[bit]);
}

int TesteBitInWort(const uint16_t* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    return (Lade(*wort) & awBitMaske[bit]) != 0 ? 1 : 0;
}

int TesteBitInWort(const std::atomic<uint16_t>* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    return (wort->load() & awBitMaske[bit]) != 0 ? 1 : 0;
}

// ---- names and texts ----------------------------------------------------------------------------------

void KopiereName20(char* ziel, const uint16_t* quelle) {
    // A null source clears the whole ABLAUF_NAME_GROESSE bytes, not only the 22 that a copy
    // writes.
    if (ziel == nullptr) return;
    if (quelle == nullptr) {
        std::memset(ziel, 0, ABLAUF_NAME_GROESSE);
        return;
    }
    // The 10 words are copied byte for byte with no stop at a NUL, and the two bytes after them
    // terminate the name.
    std::memcpy(ziel, quelle, ABLAUF_NAME_ZEICHEN);
    ziel[ABLAUF_NAME_ZEICHEN] = 0;
    ziel[ABLAUF_NAME_ZEICHEN + 1] = 0;
}

const char* SucheTextZeile(const char* text, int32_t zeile) {
    if (text == nullptr) return nullptr;
    const char* anfang = text;
    // Each pass moves past one CR. A zeile of 0 or less returns the text itself.
    for (int32_t n = 0; n < zeile; ++n) {
        const char* p = anfang;
        while (*p != 0 && *p != '\r') ++p;
        // No CR, or a CR right before the NUL: this is the last line.
        if (*p == 0 || p[1] == 0) break;
        anfang = p + 1;
    }
    return anfang;
}
