// The bit-logic commands: waits on inputs, outputs and markers, bit
// assignments and copies, the logic chain on the slot's LogikAkku (LD, AND,
// OR, XOR and the block forms), the accumulator outputs OUT, NOT, SET and RES,
// the SET and RES ranges and the search for the first clear or set marker of
// a range.
//
// LogikAkku is a stack of up to eight bits with the top in bit 0: LD pushes
// (the bit leaving bit 7 is lost), AND/OR/XOR combine with bit 0, the block
// forms combine bit 0 with the term below it after an arithmetic shift right.
//
// Operands by word: an input or output word 0..511 and its bit; a marker word
// below 0x2000 with its bit, an indirect marker 0x2000..0x5FFF, a local bit
// from 0x6000. Range and search records hold word indexes, never addresses.
#include <atomic>
#include <cstdint>

#include "core/battery_area.h"
#include "core/process_image.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/system_operands.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

constexpr int W3 = 3, W4 = 4, W5 = 5, W6 = 6;

int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }

uint8_t Eingang(const uint16_t* b) { return EingangTesten(b[W3], b[W4]) != 0 ? 1 : 0; }
uint8_t Ausgang(const uint16_t* b) { return AusgangTesten(b[W3], b[W4]) != 0 ? 1 : 0; }
uint8_t SystemMerker(const uint16_t* b) { return LeseSystemMerkerBefehl(b[W3]) != 0 ? 1 : 0; }

// The marker operand at words i, i + 1 resolved (indirect markers through
// their N-Register): false after 519/520.
bool MerkerAufloesen(const uint16_t* b, int i, uint16_t& wort, uint16_t& bit) {
    wort = b[i];
    bit = b[i + 1];
    return LoeseIndirektenMerkerAuf(&wort, &bit) != 0;
}

bool MerkerLesenOperand(const uint16_t* b, int i, uint8_t& wert) {
    uint16_t wort = 0, bit = 0;
    if (!MerkerAufloesen(b, i, wort, bit)) return false;
    wert = MerkerOderLokalTesten(wort, bit) != 0 ? 1 : 0;
    return true;
}

bool MerkerSchreibenOperand(const uint16_t* b, int i, bool wert) {
    uint16_t wort = 0, bit = 0;
    if (!MerkerAufloesen(b, i, wort, bit)) return false;
    if (wert) {
        MerkerOderLokalSetzen(wort, bit);
    } else {
        MerkerOderLokalLoeschen(wort, bit);
    }
    return true;
}

// Output word and bit: the group's change flag first, then the bit.
void AusgangSchreibenWort(uint16_t wort, uint16_t bit, bool wert) {
    if (wort >= ANZAHL_EA_WORTE || bit > 15) return;
    AusgangGeaendert[wort / 4].store(1);
    if (wert) {
        SetzeBitInWort(&Ausgaenge[wort], bit);
    } else {
        LoescheBitInWort(&Ausgaenge[wort], bit);
    }
}

void AusgangGruppeMarkieren(uint16_t wort) {
    if (wort < ANZAHL_EA_WORTE) AusgangGeaendert[wort / 4].store(1);
}

// ---- accumulator --------------------------------------------------------------------------------

enum class tVerknuepfung : uint8_t { Und, Oder, ExklusivOder };

void Schieben(std::atomic<int8_t>& akku, uint8_t bit) {
    const auto a = static_cast<uint8_t>(akku.load());
    akku.store(static_cast<int8_t>(static_cast<uint8_t>((a << 1) | bit)));
}

uint8_t Verknuepfe(uint8_t a, uint8_t b, tVerknuepfung v) {
    switch (v) {
        case tVerknuepfung::Und: return a & b;
        case tVerknuepfung::Oder: return a | b;
        default: return a ^ b;
    }
}

void Kombinieren(std::atomic<int8_t>& akku, uint8_t bit, tVerknuepfung v) {
    const auto a = static_cast<uint8_t>(akku.load());
    const uint8_t neu = Verknuepfe(a & 1u, bit, v);
    akku.store(static_cast<int8_t>(static_cast<uint8_t>((a & 0xFEu) | neu)));
}

void BlockKombinieren(std::atomic<int8_t>& akku, tVerknuepfung v) {
    const int8_t a = akku.load();
    const auto t = static_cast<uint8_t>(a & 1);
    const auto geschoben = static_cast<uint8_t>(static_cast<int8_t>(a >> 1));
    const uint8_t neu = Verknuepfe(geschoben & 1u, t, v);
    akku.store(static_cast<int8_t>(static_cast<uint8_t>((geschoben & 0xFEu) | neu)));
}

uint8_t Bit0(const std::atomic<int8_t>& akku) { return static_cast<uint8_t>(akku.load() & 1); }

// ---- waits and assignments ----------------------------------------------------------------------

int32_t Exec001_I_Warte0(const uint16_t* b) { return Eingang(b) == 0 ? Laenge(b) : 0; }
int32_t Exec002_I_Warte1(const uint16_t* b) { return Eingang(b) == 1 ? Laenge(b) : 0; }
int32_t Exec003_O_Warte1(const uint16_t* b) { return Ausgang(b) == 1 ? Laenge(b) : 0; }
int32_t Exec004_O_Warte0(const uint16_t* b) { return Ausgang(b) == 0 ? Laenge(b) : 0; }
int32_t Exec005_M_Warte0(const uint16_t* b) {
    uint8_t w = 0;
    if (!MerkerLesenOperand(b, W3, w)) return 0;
    return w == 0 ? Laenge(b) : 0;
}
int32_t Exec006_M_Warte1(const uint16_t* b) {
    uint8_t w = 0;
    if (!MerkerLesenOperand(b, W3, w)) return 0;
    return w == 1 ? Laenge(b) : 0;
}
int32_t Exec007_O_Setzen(const uint16_t* b) {
    AusgangSchreibenWort(b[W3], b[W4], true);
    return Laenge(b);
}
int32_t Exec008_O_Loeschen(const uint16_t* b) {
    AusgangSchreibenWort(b[W3], b[W4], false);
    return Laenge(b);
}
int32_t Exec009_M_Setzen(const uint16_t* b) { return MerkerSchreibenOperand(b, W3, true) ? Laenge(b) : 0; }
int32_t Exec010_M_Loeschen(const uint16_t* b) { return MerkerSchreibenOperand(b, W3, false) ? Laenge(b) : 0; }

int32_t Exec402_M_AusO(const uint16_t* b) {
    const uint8_t quelle = AusgangTesten(b[W5], b[W6]) != 0 ? 1 : 0;
    return MerkerSchreibenOperand(b, W3, quelle != 0) ? Laenge(b) : 0;
}
int32_t Exec403_M_AusM(const uint16_t* b) {
    uint8_t quelle = 0;
    if (!MerkerLesenOperand(b, W5, quelle)) return 0;
    return MerkerSchreibenOperand(b, W3, quelle != 0) ? Laenge(b) : 0;
}
int32_t Exec404_M_AusI(const uint16_t* b) {
    return MerkerSchreibenOperand(b, W3, EingangLesen(b[W5]) != 0) ? Laenge(b) : 0;
}
int32_t Exec405_O_AusO(const uint16_t* b) {
    AusgangSetzen(b[W3], AusgangLesen(b[W4]));
    return Laenge(b);
}
// The source marker is a marker number from 0, a local bit from 0x6000, or an
// indirect marker 0x2000 + k - 1 whose number stands in N-Register k.
int32_t Exec406_O_AusM(const uint16_t* b) {
    uint16_t wort = b[W4];
    uint16_t bit = 0;
    uint8_t wert = 0;
    if (wort >= MERKER_OPERAND_LOKAL) {
        wert = MerkerOderLokalTesten(wort, 0) != 0 ? 1 : 0;
    } else if (wort >= MERKER_OPERAND_INDIREKT) {
        if (!LoeseIndirektenMerkerAuf(&wort, &bit)) return 0;
        wert = MerkerOderLokalTesten(wort, bit) != 0 ? 1 : 0;
    } else {
        wert = MerkerLesen(wort);
    }
    AusgangSetzen(b[W3], wert);
    return Laenge(b);
}
int32_t Exec407_O_AusI(const uint16_t* b) {
    AusgangSetzen(b[W3], EingangLesen(b[W4]));
    return Laenge(b);
}
// The target marker is resolved before the system marker is read: a marker
// that clears when read stays set when the target fails (519/520).
int32_t Exec507_M_AusSM(const uint16_t* b) {
    uint16_t wort = 0, bit = 0;
    if (!MerkerAufloesen(b, W3, wort, bit)) return 0;
    if (LeseSystemMerkerBefehl(b[W5]) != 0) {
        MerkerOderLokalSetzen(wort, bit);
    } else {
        MerkerOderLokalLoeschen(wort, bit);
    }
    return Laenge(b);
}

// ---- logic chain ---------------------------------------------------------------------------------

template <uint8_t Soll>
uint8_t Vergleich(uint8_t wert) {
    return Soll == 1 ? wert : static_cast<uint8_t>(wert ^ 1u);
}

// Operand readers of the chain records; false after a marker's resolution error.
using tLeser = bool (*)(const uint16_t* b, uint8_t& wert);

bool LiesEingang(const uint16_t* b, uint8_t& wert) {
    wert = Eingang(b);
    return true;
}
bool LiesAusgang(const uint16_t* b, uint8_t& wert) {
    wert = Ausgang(b);
    return true;
}
bool LiesSystemMerker(const uint16_t* b, uint8_t& wert) {
    wert = SystemMerker(b);
    return true;
}
bool LiesMerker(const uint16_t* b, uint8_t& wert) { return MerkerLesenOperand(b, W3, wert); }

// LD of an input, output or system marker: the operand is read, then pushed.
template <tLeser lesen, uint8_t Soll>
int32_t LD(const uint16_t* b, std::atomic<int8_t>& a) {
    uint8_t w = 0;
    lesen(b, w);
    Schieben(a, Vergleich<Soll>(w));
    return Laenge(b);
}
// The marker is pushed first and resolved afterwards.
template <uint8_t Soll>
int32_t LD_M(const uint16_t* b, std::atomic<int8_t>& a) {
    Schieben(a, 0);
    uint8_t w = 0;
    if (!LiesMerker(b, w)) return 0;
    Kombinieren(a, Vergleich<Soll>(w), tVerknuepfung::Oder);
    return Laenge(b);
}

template <tLeser lesen, uint8_t Soll, tVerknuepfung V>
int32_t Verkn(const uint16_t* b, std::atomic<int8_t>& a) {
    uint8_t w = 0;
    if (!lesen(b, w)) return 0;
    Kombinieren(a, Vergleich<Soll>(w), V);
    return Laenge(b);
}
template <tVerknuepfung V>
int32_t Block(const uint16_t* b, std::atomic<int8_t>& a) {
    BlockKombinieren(a, V);
    return Laenge(b);
}

// ---- accumulator outputs (the chain word 5 tells whether the chain goes on) ---------------------

enum class tAusgabe : uint8_t { Aus, Nicht, Setzen, Ruecksetzen };

template <tAusgabe A>
int32_t Ausgabe_O(const uint16_t* b, std::atomic<int8_t>& a, uint8_t& kette) {
    const uint8_t bit0 = Bit0(a);
    switch (A) {
        case tAusgabe::Aus: AusgangSchreibenWort(b[W3], b[W4], bit0 != 0); break;
        case tAusgabe::Nicht: AusgangSchreibenWort(b[W3], b[W4], bit0 == 0); break;
        case tAusgabe::Setzen:
            AusgangGruppeMarkieren(b[W3]);
            if (bit0 != 0) AusgangSchreibenWort(b[W3], b[W4], true);
            break;
        case tAusgabe::Ruecksetzen:
            AusgangGruppeMarkieren(b[W3]);
            if (bit0 != 0) AusgangSchreibenWort(b[W3], b[W4], false);
            break;
    }
    kette = b[W5] != 0 ? 1 : 0;
    return Laenge(b);
}

template <tAusgabe A>
int32_t Ausgabe_M(const uint16_t* b, std::atomic<int8_t>& a, uint8_t& kette) {
    const uint8_t bit0 = Bit0(a);
    kette = 0;
    uint16_t wort = 0, bit = 0;
    if (!MerkerAufloesen(b, W3, wort, bit)) return 0;
    switch (A) {
        case tAusgabe::Aus:
        case tAusgabe::Nicht:
            if ((bit0 != 0) == (A == tAusgabe::Aus)) {
                MerkerOderLokalSetzen(wort, bit);
            } else {
                MerkerOderLokalLoeschen(wort, bit);
            }
            break;
        case tAusgabe::Setzen:
            if (bit0 != 0) MerkerOderLokalSetzen(wort, bit);
            break;
        case tAusgabe::Ruecksetzen:
            if (bit0 != 0) MerkerOderLokalLoeschen(wort, bit);
            break;
    }
    kette = b[W5] != 0 ? 1 : 0;
    return Laenge(b);
}

// ---- ranges ---------------------------------------------------------------------------------------

uint32_t Referenz(const uint16_t* b, int i) { return b[i] | (uint32_t{b[i + 1]} << 16); }

// Word `index` of the markers or outputs: first := first OR/AND mask.
void WortVerknuepfen(bool ausgaenge, uint32_t index, uint16_t maske, bool setzen) {
    if (index >= ANZAHL_EA_WORTE) return;
    if (ausgaenge) {
        AusgangGeaendert[index / 4].store(1);
        if (setzen) {
            Ausgaenge[index].fetch_or(maske);
        } else {
            Ausgaenge[index].fetch_and(maske);
        }
        return;
    }
    if (Merker == nullptr || index >= static_cast<uint32_t>(ANZAHL_MERKER_WORTE)) return;
    std::atomic_ref<uint16_t> wort(Merker[index]);
    if (setzen) {
        wort.fetch_or(maske);
    } else {
        wort.fetch_and(maske);
    }
}

template <bool Ausgaenge, bool Setzen>
int32_t Bereich(const uint16_t* b, std::atomic<int8_t>& a) {
    if (Bit0(a) == 0) return Laenge(b);
    const uint32_t erstes = Referenz(b, 4);
    const uint32_t voll = Referenz(b, 8);
    const uint32_t letztes = Referenz(b, 12);
    const auto anzahl = static_cast<int16_t>(b[16]);
    WortVerknuepfen(Ausgaenge, erstes, b[3], Setzen);
    if (anzahl >= 0) {
        for (int32_t i = 0; i < anzahl; ++i) {
            WortVerknuepfen(Ausgaenge, voll + static_cast<uint32_t>(i), Setzen ? 0xFFFF : 0x0000, Setzen);
        }
        WortVerknuepfen(Ausgaenge, letztes, b[17], Setzen);
    }
    return Laenge(b);
}

// The first clear (Gesetzt false) or set marker of a range, counted from 1; 0 for none.
template <bool Gesetzt>
int32_t ErsterMerker(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    auto lies = [](uint32_t index) -> uint16_t {
        if (Merker == nullptr || index >= static_cast<uint32_t>(ANZAHL_MERKER_WORTE)) return Gesetzt ? 0 : 0xFFFF;
        const uint16_t w = std::atomic_ref<uint16_t>(Merker[index]).load();
        return Gesetzt ? w : static_cast<uint16_t>(~w);
    };
    auto treffer = [](uint32_t index, uint16_t wort) {
        return static_cast<int32_t>(index * 16 + static_cast<uint32_t>(__builtin_ctz(wort)) + 1);
    };
    int32_t ergebnis = 0;
    const uint32_t erstes = Referenz(b, 6);
    const uint32_t voll = Referenz(b, 8);
    const uint32_t letztes = Referenz(b, 10);
    const auto anzahl = static_cast<int16_t>(b[12]);
    if (const auto w = static_cast<uint16_t>(lies(erstes) & b[5]); w != 0) {
        ergebnis = treffer(erstes, w);
    } else if (anzahl >= 0) {
        for (int32_t i = 0; i < anzahl && ergebnis == 0; ++i) {
            const uint32_t index = voll + static_cast<uint32_t>(i);
            if (const uint16_t v = lies(index); v != 0) ergebnis = treffer(index, v);
        }
        if (ergebnis == 0) {
            if (const auto l = static_cast<uint16_t>(lies(letztes) & b[13]); l != 0) ergebnis = treffer(letztes, l);
        }
    }
    Speichere(*ziel, ergebnis);
    return Laenge(b);
}

// The chain records of one operand kind: LD .0, LD .1, AND .0, AND .1, OR .0
// and OR .1 stand at six consecutive codes from `ld0`, XOR .1 and XOR .0 at two
// from `xor1`.
template <tLeser lesen>
void KetteRegistrieren(int ld0, tAkkuBefehlsfunktion ladenNull, tAkkuBefehlsfunktion ladenEins, int xor1) {
    using V = tVerknuepfung;
    BefehlRegistrieren(ld0, ladenNull);
    BefehlRegistrieren(ld0 + 1, ladenEins);
    BefehlRegistrieren(ld0 + 2, Verkn<lesen, 0, V::Und>);
    BefehlRegistrieren(ld0 + 3, Verkn<lesen, 1, V::Und>);
    BefehlRegistrieren(ld0 + 4, Verkn<lesen, 0, V::Oder>);
    BefehlRegistrieren(ld0 + 5, Verkn<lesen, 1, V::Oder>);
    BefehlRegistrieren(xor1, Verkn<lesen, 1, V::ExklusivOder>);
    BefehlRegistrieren(xor1 + 1, Verkn<lesen, 0, V::ExklusivOder>);
}

static_assert(OP_OR_I_1 == OP_LD_I_0 + 5 && OP_OR_O_1 == OP_LD_O_0 + 5 && OP_OR_M_1 == OP_LD_M_0 + 5 &&
              OP_OR_SM_1 == OP_LD_SM_0 + 5);
static_assert(OP_XOR_I_0 == OP_XOR_I_1 + 1 && OP_XOR_O_0 == OP_XOR_O_1 + 1 && OP_XOR_M_0 == OP_XOR_M_1 + 1 &&
              OP_XOR_SM_0 == OP_XOR_SM_1 + 1);

}  // namespace

void RegistriereBitLogikBefehle() {
    using V = tVerknuepfung;
    BefehlRegistrieren(OP_I_WARTE_0, Exec001_I_Warte0);
    BefehlRegistrieren(OP_I_WARTE_1, Exec002_I_Warte1);
    BefehlRegistrieren(OP_O_WARTE_1, Exec003_O_Warte1);
    BefehlRegistrieren(OP_O_WARTE_0, Exec004_O_Warte0);
    BefehlRegistrieren(OP_M_WARTE_0, Exec005_M_Warte0);
    BefehlRegistrieren(OP_M_WARTE_1, Exec006_M_Warte1);
    BefehlRegistrieren(OP_O_SETZEN, Exec007_O_Setzen);
    BefehlRegistrieren(OP_O_LOESCHEN, Exec008_O_Loeschen);
    BefehlRegistrieren(OP_M_SETZEN, Exec009_M_Setzen);
    BefehlRegistrieren(OP_M_LOESCHEN, Exec010_M_Loeschen);

    KetteRegistrieren<LiesEingang>(OP_LD_I_0, LD<LiesEingang, 0>, LD<LiesEingang, 1>, OP_XOR_I_1);
    KetteRegistrieren<LiesAusgang>(OP_LD_O_0, LD<LiesAusgang, 0>, LD<LiesAusgang, 1>, OP_XOR_O_1);
    KetteRegistrieren<LiesMerker>(OP_LD_M_0, LD_M<0>, LD_M<1>, OP_XOR_M_1);
    KetteRegistrieren<LiesSystemMerker>(OP_LD_SM_0, LD<LiesSystemMerker, 0>, LD<LiesSystemMerker, 1>,
                                        OP_XOR_SM_1);
    BefehlRegistrieren(OP_AND_LD, Block<V::Und>);
    BefehlRegistrieren(OP_OR_LD, Block<V::Oder>);

    BefehlRegistrieren(OP_OUT_O, Ausgabe_O<tAusgabe::Aus>);
    BefehlRegistrieren(OP_OUT_M, Ausgabe_M<tAusgabe::Aus>);
    BefehlRegistrieren(OP_NOT_O, Ausgabe_O<tAusgabe::Nicht>);
    BefehlRegistrieren(OP_NOT_M, Ausgabe_M<tAusgabe::Nicht>);
    BefehlRegistrieren(OP_SET_O, Ausgabe_O<tAusgabe::Setzen>);
    BefehlRegistrieren(OP_SET_M, Ausgabe_M<tAusgabe::Setzen>);
    BefehlRegistrieren(OP_RES_O, Ausgabe_O<tAusgabe::Ruecksetzen>);
    BefehlRegistrieren(OP_RES_M, Ausgabe_M<tAusgabe::Ruecksetzen>);

    BefehlRegistrieren(OP_SET_M_BEREICH, Bereich<false, true>);
    BefehlRegistrieren(OP_RES_M_BEREICH, Bereich<false, false>);
    BefehlRegistrieren(OP_SET_O_BEREICH, Bereich<true, true>);
    BefehlRegistrieren(OP_RES_O_BEREICH, Bereich<true, false>);
    BefehlRegistrieren(OP_N_GETM_0, ErsterMerker<false>);
    BefehlRegistrieren(OP_N_GETM_1, ErsterMerker<true>);

    BefehlRegistrieren(OP_M_AUS_O, Exec402_M_AusO);
    BefehlRegistrieren(OP_M_AUS_M, Exec403_M_AusM);
    BefehlRegistrieren(OP_M_AUS_I, Exec404_M_AusI);
    BefehlRegistrieren(OP_O_AUS_O, Exec405_O_AusO);
    BefehlRegistrieren(OP_O_AUS_M, Exec406_O_AusM);
    BefehlRegistrieren(OP_O_AUS_I, Exec407_O_AusI);
    BefehlRegistrieren(OP_XOR_LD, Block<V::ExklusivOder>);
    BefehlRegistrieren(OP_M_AUS_SM, Exec507_M_AusSM);
}
