// The DATA table commands: one cell at a time copied between one of the four
// battery-backed tables and an N-Register, an R-Register, a marker or a
// STRING, or a constant stored into a cell.
//
// Record (14 words for the writes 610..622, 8 for the reads): word 3 the
// table index 0..3, word 4 the row as a value operand (from 1), word 5 the
// column from 0, word 6 the other side (register code, marker code or STRING
// number); the integer literal in words 8-9, the real literal in 10-11.
// Cells lie row by row, each kind with its own column count.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/battery_area.h"
#include "core/errors.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/strings.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t FEHLER_DATA_INDEX = 700;
constexpr size_t TEXT_ZELLE_ZEICHEN = 20;
constexpr size_t STRING_ZELLE_ZEICHEN = 80;

enum class tArt : uint8_t { Int, Float, Bit, String, Text };

int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }

uint32_t Spalten(const tDatenTabelle& t, tArt art) {
    switch (art) {
        case tArt::Int: return t.lSpaltenInt;
        case tArt::Float: return t.lSpaltenFloat;
        case tArt::Bit: return t.lSpaltenByte;
        case tArt::String: return t.lSpaltenText82;
        default: return t.lSpaltenText22;
    }
}

bool TabelleVorhanden(const tDatenTabelle& t, tArt art) {
    switch (art) {
        case tArt::Int: return t.pInt != nullptr;
        case tArt::Float: return t.pFloat != nullptr;
        case tArt::Bit: return t.pByte != nullptr;
        case tArt::String: return t.pText82 != nullptr;
        default: return t.pText22 != nullptr;
    }
}

// The element of the cell addressed by the record, or -1 after an error
// (700 for a row, a column or a table outside the layout; the operand
// errors of the row).
int64_t Zelle(const uint16_t* b, tArt art, const tDatenTabelle*& tabelle) {
    int32_t zeile = 0;
    if (!HoleOperandWert(b[4], &zeile)) return -1;
    const uint16_t index = b[3];
    if (index >= ANZAHL_DATENTABELLEN) {
        SetzeAblaufFehlerInline(FEHLER_DATA_INDEX);
        return -1;
    }
    const tDatenTabelle& t = DatenTabellen[index];
    const int64_t z = int64_t{zeile} - 1;
    const uint32_t spalten = Spalten(t, art);
    if (z < 0 || z >= int64_t{t.lZeilen} || b[5] >= spalten || !TabelleVorhanden(t, art)) {
        SetzeAblaufFehlerInline(FEHLER_DATA_INDEX);
        return -1;
    }
    tabelle = &t;
    return z * spalten + b[5];
}

// The marker of a marker code (direct index, indirect 0x2000 + k - 1, local
// from 0x6000) as word and bit; false after 519/520.
bool MerkerVonKode(uint16_t kode, uint16_t& wort, uint16_t& bit) {
    if (kode < MERKER_OPERAND_INDIREKT) {
        wort = static_cast<uint16_t>(kode / 16);
        bit = static_cast<uint16_t>(kode % 16);
        return true;
    }
    wort = kode;
    bit = 0;
    return LoeseIndirektenMerkerAuf(&wort, &bit) != 0;
}

// Copies a cell's text into a STRING, stopping at its NUL or at the cell's end.
void ZelleInString(char* ziel, const char* zelle, size_t groesse) {
    const void* nul = std::memchr(zelle, 0, groesse);
    const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - zelle) : groesse;
    StringKopieren80(ziel, zelle, n);
}

// The first `zeichen` characters of a STRING into a cell, NUL-filled, and a
// NUL behind them.
void StringInZelle(char* zelle, const char* quelle, size_t zeichen) {
    const size_t n = std::min(StringLaenge(quelle), zeichen);
    for (size_t i = 0; i < zeichen; ++i) Speichere(zelle[i], i < n ? quelle[i] : '\0');
    Speichere(zelle[zeichen], '\0');
}

// The integer (N register) or float (R register) cells of a table.
template <typename T>
T* Zellen(const tDatenTabelle& t) {
    if constexpr (std::is_same_v<T, float>)
        return t.pFloat;
    else
        return t.pInt;
}

template <typename T>
T* Register(const uint16_t* b, int w) {
    if constexpr (std::is_same_v<T, float>)
        return HoleRRegister(static_cast<int16_t>(b[w]));
    else
        return HoleNRegister(static_cast<int16_t>(b[w]));
}

// The register of word 6 into the integer or float cell; the register is
// resolved before the cell.
template <typename T>
int32_t ZelleAusRegister(const uint16_t* b) {
    const T* q = Register<T>(b, 6);
    if (q == nullptr) return 0;
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, std::is_same_v<T, float> ? tArt::Float : tArt::Int, t);
    if (z < 0) return 0;
    Speichere(Zellen<T>(*t)[z], Lade(*q));
    return Laenge(b);
}

// The integer or float cell into the register of word 6.
template <typename T>
int32_t RegisterAusZelle(const uint16_t* b) {
    T* ziel = Register<T>(b, 6);
    if (ziel == nullptr) return 0;
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, std::is_same_v<T, float> ? tArt::Float : tArt::Int, t);
    if (z < 0) return 0;
    Speichere(*ziel, Lade(Zellen<T>(*t)[z]));
    return Laenge(b);
}

int32_t Exec610_DATA_IntZelleAusN(const uint16_t* b) { return ZelleAusRegister<int32_t>(b); }

int32_t Exec611_DATA_IntZelleAusKonst(const uint16_t* b) {
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, tArt::Int, t);
    if (z < 0) return 0;
    Speichere(t->pInt[z], static_cast<int32_t>(b[8] | (uint32_t{b[9]} << 16)));
    return Laenge(b);
}

int32_t Exec612_N_DataIntZelle(const uint16_t* b) { return RegisterAusZelle<int32_t>(b); }

int32_t Exec613_DATA_FloatZelleAusR(const uint16_t* b) { return ZelleAusRegister<float>(b); }

int32_t Exec614_DATA_FloatZelleAusKonst(const uint16_t* b) {
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, tArt::Float, t);
    if (z < 0) return 0;
    const uint32_t bits = b[10] | (uint32_t{b[11]} << 16);
    float wert = 0;
    std::memcpy(&wert, &bits, sizeof wert);
    Speichere(t->pFloat[z], wert);
    return Laenge(b);
}

int32_t Exec615_R_DataFloatZelle(const uint16_t* b) { return RegisterAusZelle<float>(b); }

int32_t Exec616_M_DataBitZelle(const uint16_t* b) {
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, tArt::Bit, t);
    if (z < 0) return 0;
    uint16_t wort = 0, bit = 0;
    if (!MerkerVonKode(b[6], wort, bit)) return 0;
    if (Lade(t->pByte[z]) != 0) {
        MerkerOderLokalSetzen(wort, bit);
    } else {
        MerkerOderLokalLoeschen(wort, bit);
    }
    return Laenge(b);
}

int32_t Exec617_DATA_BitZelleAusMerker(const uint16_t* b) {
    uint16_t wort = 0, bit = 0;
    if (!MerkerVonKode(b[6], wort, bit)) return 0;
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, tArt::Bit, t);
    if (z < 0) return 0;
    Speichere(t->pByte[z], static_cast<uint8_t>(MerkerOderLokalTesten(wort, bit) != 0 ? 1 : 0));
    return Laenge(b);
}

int32_t Exec618_DATA_BitZelleAusKonst(const uint16_t* b) {
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, tArt::Bit, t);
    if (z < 0) return 0;
    Speichere(t->pByte[z], static_cast<uint8_t>((b[8] | b[9]) != 0 ? 1 : 0));
    return Laenge(b);
}

template <tArt Art>
int32_t StringAusZelle(const uint16_t* b) {
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, Art, t);
    if (z < 0) return 0;
    char* ziel = HoleStringVariable(static_cast<int16_t>(b[6]));
    if (ziel == nullptr) return 0;
    if (Art == tArt::String) {
        ZelleInString(ziel, t->pText82[z], sizeof t->pText82[z]);
    } else {
        ZelleInString(ziel, t->pText22[z], sizeof t->pText22[z]);
    }
    return Laenge(b);
}

template <tArt Art>
int32_t ZelleAusString(const uint16_t* b) {
    const char* quelle = HoleStringVariable(static_cast<int16_t>(b[6]));
    if (quelle == nullptr) return 0;
    const tDatenTabelle* t = nullptr;
    const int64_t z = Zelle(b, Art, t);
    if (z < 0) return 0;
    if (Art == tArt::String) {
        StringInZelle(t->pText82[z], quelle, STRING_ZELLE_ZEICHEN);
    } else {
        StringInZelle(t->pText22[z], quelle, TEXT_ZELLE_ZEICHEN);
    }
    return Laenge(b);
}

int32_t Exec619_S_DataStringZelle(const uint16_t* b) { return StringAusZelle<tArt::String>(b); }
int32_t Exec620_DATA_StringZelleAusString(const uint16_t* b) { return ZelleAusString<tArt::String>(b); }
int32_t Exec621_S_DataTextZelle(const uint16_t* b) { return StringAusZelle<tArt::Text>(b); }
int32_t Exec622_DATA_TextZelleAusString(const uint16_t* b) { return ZelleAusString<tArt::Text>(b); }

}  // namespace

void RegistriereDatenTabellenBefehle() {
    BefehlRegistrieren(OP_DATA_INT_ZELLE_AUS_N, Exec610_DATA_IntZelleAusN);
    BefehlRegistrieren(OP_DATA_INT_ZELLE_AUS_KONST, Exec611_DATA_IntZelleAusKonst);
    BefehlRegistrieren(OP_N_DATA_INT_ZELLE, Exec612_N_DataIntZelle);
    BefehlRegistrieren(OP_DATA_FLOAT_ZELLE_AUS_R, Exec613_DATA_FloatZelleAusR);
    BefehlRegistrieren(OP_DATA_FLOAT_ZELLE_AUS_KONST, Exec614_DATA_FloatZelleAusKonst);
    BefehlRegistrieren(OP_R_DATA_FLOAT_ZELLE, Exec615_R_DataFloatZelle);
    BefehlRegistrieren(OP_M_DATA_BIT_ZELLE, Exec616_M_DataBitZelle);
    BefehlRegistrieren(OP_DATA_BIT_ZELLE_AUS_MERKER, Exec617_DATA_BitZelleAusMerker);
    BefehlRegistrieren(OP_DATA_BIT_ZELLE_AUS_KONST, Exec618_DATA_BitZelleAusKonst);
    BefehlRegistrieren(OP_S_DATA_STRING_ZELLE, Exec619_S_DataStringZelle);
    BefehlRegistrieren(OP_DATA_STRING_ZELLE_AUS_STRING, Exec620_DATA_StringZelleAusString);
    BefehlRegistrieren(OP_S_DATA_TEXT_ZELLE, Exec621_S_DataTextZelle);
    BefehlRegistrieren(OP_DATA_TEXT_ZELLE_AUS_STRING, Exec622_DATA_TextZelleAusString);
}
