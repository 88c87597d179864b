// The executors of the numeric commands.
//
// Common pattern: resolve the operands in word order (for the comparisons the
// marker first, elsewhere the target register first, then the sources); a
// failed resolution has raised its sequence error and the executor returns 0
// with nothing changed. Then compute, store with one 32-bit write and return
// the record's length (or a jump distance, or 0 for a wait or an error).
#include "interpreter/numeric.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/battery_area.h"
#include "core/errors.h"
#include "interpreter/bit_fields.h"
#include "interpreter/executors.h"
#include "interpreter/flow.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

// Degrees to radians as the controller has always computed it: 3.141592654 / 180,
// slightly above pi / 180 (so TAN. of 90 degrees is a large negative number).
constexpr double GRAD_ZU_RAD = 0.017453292522222223;
// Radians to degrees of the inverse functions: the float nearest 180 / pi,
// multiplied in single precision.
const float RAD_ZU_GRAD_F = std::bit_cast<float>(uint32_t{0x42652EE1});
// Radians to degrees of the chord angle (180 / 3.1415926535897), in double.
constexpr double RAD_ZU_GRAD_SEHNE = 57.29577951308402;

int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }
uint32_t Wort32(const uint16_t* b, int w) { return uint32_t{b[w]} | (uint32_t{b[w + 1]} << 16); }
int32_t Ganz(const uint16_t* b, int w) { return static_cast<int32_t>(Wort32(b, w)); }
float Real(const uint16_t* b, int w) { return std::bit_cast<float>(Wort32(b, w)); }

int32_t Fehler(int32_t nummer) {
    SetzeAblaufFehlerInline(nummer);
    return 0;
}

int32_t* N(const uint16_t* b, int w) { return HoleNRegister(static_cast<int16_t>(b[w])); }
float* R(const uint16_t* b, int w) { return HoleRRegister(static_cast<int16_t>(b[w])); }

// The register (N for int32_t, R for float) and the literal of word w, by value type.
template <typename T>
T* Reg(const uint16_t* b, int w) {
    if constexpr (std::is_same_v<T, float>)
        return R(b, w);
    else
        return N(b, w);
}

template <typename T>
T Literal(const uint16_t* b, int w) {
    if constexpr (std::is_same_v<T, float>)
        return Real(b, w);
    else
        return Ganz(b, w);
}

// ---- integer arithmetic without undefined behaviour -------------------------------------------------

int32_t Plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Mal(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Truncating division; the caller has refused a divisor of 0. The one
// quotient that does not fit, -2147483648 / -1, wraps to -2147483648.
int32_t Durch(int32_t a, int32_t b) {
    if (b == -1) return Minus(0, a);
    return a / b;
}

enum class Op : uint8_t { Plus, Minus, Mal, Durch, Und, Oder, Xor };

// N result of a op b into *ziel; a divisor of 0 raises 532.
int32_t Rechnen(const uint16_t* b, int32_t* ziel, int32_t x, int32_t y, Op op) {
    int32_t e = 0;
    switch (op) {
        case Op::Plus: e = Plus(x, y); break;
        case Op::Minus: e = Minus(x, y); break;
        case Op::Mal: e = Mal(x, y); break;
        case Op::Durch:
            if (y == 0) return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH);
            e = Durch(x, y);
            break;
        case Op::Und: e = x & y; break;
        case Op::Oder: e = x | y; break;
        case Op::Xor: e = x ^ y; break;
    }
    Speichere(*ziel, e);
    return Laenge(b);
}

// R result in single precision; a divisor of 0.0 (either sign) raises 532.
int32_t Rechnen(const uint16_t* b, float* ziel, float x, float y, Op op) {
    float e = 0.0f;
    switch (op) {
        case Op::Plus: e = x + y; break;
        case Op::Minus: e = x - y; break;
        case Op::Mal: e = x * y; break;
        case Op::Durch:
            if (y == 0.0f) return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH);
            e = x / y;
            break;
        default: return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH);
    }
    Speichere(*ziel, e);
    return Laenge(b);
}

// Form 3: w3 target, w4 source, w6-7 literal.
template <typename T, Op op>
int32_t RegOpLiteral(const uint16_t* b) {
    T* ziel = Reg<T>(b, 3);
    if (ziel == nullptr) return 0;
    const T* q = Reg<T>(b, 4);
    if (q == nullptr) return 0;
    return Rechnen(b, ziel, Lade(*q), Literal<T>(b, 6), op);
}

// Form 4: w3 target, w4 first source, w5 second source.
template <typename T, Op op>
int32_t RegOpReg(const uint16_t* b) {
    T* ziel = Reg<T>(b, 3);
    if (ziel == nullptr) return 0;
    const T* q1 = Reg<T>(b, 4);
    if (q1 == nullptr) return 0;
    const T* q2 = Reg<T>(b, 5);
    if (q2 == nullptr) return 0;
    return Rechnen(b, ziel, Lade(*q1), Lade(*q2), op);
}

// Form 5: w3 target, w4-5 literal, w6 source.
template <typename T, Op op>
int32_t LiteralOpReg(const uint16_t* b) {
    T* ziel = Reg<T>(b, 3);
    if (ziel == nullptr) return 0;
    const T* q = Reg<T>(b, 6);
    if (q == nullptr) return 0;
    return Rechnen(b, ziel, Literal<T>(b, 4), Lade(*q), op);
}

// ---- assignment and conversion ---------------------------------------------------------------------

// A value converted to the target's type: an integer to float, a float
// truncated and saturated to an integer.
template <typename Z, typename Q>
Z Umwandeln(Q x) {
    if constexpr (std::is_same_v<Z, Q>)
        return x;
    else if constexpr (std::is_same_v<Z, float>)
        return static_cast<float>(x);
    else
        return FloatZuInt32(x);
}

// w3 target, w4-5 literal of the target's type.
template <typename T>
int32_t ZuweisungLiteral(const uint16_t* b) {
    T* ziel = Reg<T>(b, 3);
    if (ziel == nullptr) return 0;
    Speichere(*ziel, Literal<T>(b, 4));
    return Laenge(b);
}

// w3 target, w4 source, converted to the target's type.
template <typename Z, typename Q>
int32_t ZuweisungReg(const uint16_t* b) {
    Z* ziel = Reg<Z>(b, 3);
    if (ziel == nullptr) return 0;
    const Q* q = Reg<Q>(b, 4);
    if (q == nullptr) return 0;
    Speichere(*ziel, Umwandeln<Z>(Lade(*q)));
    return Laenge(b);
}

// ---- functions ----------------------------------------------------------------------------------------

// R := f(R[w4]) (form 2) or f(literal w4-5) (form 1); f gives false after
// raising its error.
template <bool (*f)(float, float&)>
int32_t RFunktionReg(const uint16_t* b) {
    float* ziel = R(b, 3);
    if (ziel == nullptr) return 0;
    const float* q = R(b, 4);
    if (q == nullptr) return 0;
    float e = 0.0f;
    if (!f(Lade(*q), e)) return 0;
    Speichere(*ziel, e);
    return Laenge(b);
}

template <bool (*f)(float, float&)>
int32_t RFunktionLiteral(const uint16_t* b) {
    float* ziel = R(b, 3);
    if (ziel == nullptr) return 0;
    float e = 0.0f;
    if (!f(Real(b, 4), e)) return 0;
    Speichere(*ziel, e);
    return Laenge(b);
}

bool Ganzteil(float x, float& e) {
    e = static_cast<float>(FloatZuInt32(x));
    return true;
}

bool Bruchteil(float x, float& e) {
    e = x - static_cast<float>(FloatZuInt32(x));
    return true;
}

bool Wurzel(float x, float& e) {
    // -0.0 passes; a negative value or a NaN is refused.
    if (!(x >= 0.0f)) {
        SetzeAblaufFehlerInline(FEHLER_WERT_ZU_KLEIN);
        return false;
    }
    e = static_cast<float>(std::sqrt(static_cast<double>(x)));
    return true;
}

bool Sinus(float grad, float& e) {
    e = static_cast<float>(std::sin(static_cast<double>(grad) * GRAD_ZU_RAD));
    return true;
}

bool Kosinus(float grad, float& e) {
    e = static_cast<float>(std::cos(static_cast<double>(grad) * GRAD_ZU_RAD));
    return true;
}

bool Tangens(float grad, float& e) {
    e = static_cast<float>(std::tan(static_cast<double>(grad) * GRAD_ZU_RAD));
    return true;
}

bool ArkusTangens(float x, float& e) {
    e = static_cast<float>(std::atan(static_cast<double>(x))) * RAD_ZU_GRAD_F;
    return true;
}

bool ImEinheitsbereich(double x) {
    if (x < -1.0 || x > 1.0) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return false;
    }
    return true;
}

bool ArkusSinus(float x, float& e) {
    const double d = static_cast<double>(x);
    if (!ImEinheitsbereich(d)) return false;
    e = static_cast<float>(std::asin(d)) * RAD_ZU_GRAD_F;
    return true;
}

bool ArkusKosinus(float x, float& e) {
    const double d = static_cast<double>(x);
    if (!ImEinheitsbereich(d)) return false;
    e = static_cast<float>(std::acos(d)) * RAD_ZU_GRAD_F;
    return true;
}

bool RBetrag(float x, float& e) {
    e = x < 0.0f ? x * -1.0f : x;
    return true;
}

int32_t Exec073_NBetrag(const uint16_t* b) {
    int32_t* ziel = N(b, 3);
    if (ziel == nullptr) return 0;
    const int32_t* q = N(b, 4);
    if (q == nullptr) return 0;
    const int32_t x = Lade(*q);
    // -2147483648 has no positive counterpart and stays as it is.
    Speichere(*ziel, x < 0 ? Minus(0, x) : x);
    return Laenge(b);
}

// Chord angle: the angle in degrees between (R[b], R[d]) and (R[c], R[e])
// seen from a centre at distance r, with R[f] = 2 r r.
int32_t Exec717_Sehnenwinkel(const uint16_t* b) {
    float* ziel = R(b, 3);
    if (ziel == nullptr) return 0;
    double v[5] = {};
    for (int i = 0; i < 5; ++i) {
        const float* q = R(b, 4 + i);
        if (q == nullptr) return 0;
        v[i] = static_cast<double>(Lade(*q));
    }
    const double db = v[0] - v[1];
    const double dd = v[2] - v[3];
    if (v[4] == 0.0) return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH);
    const double q = 1.0 - (db * db + dd * dd) / v[4];
    if (q < -1.0 || q > 1.0) return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH);
    const float bogen = static_cast<float>(std::acos(q));
    Speichere(*ziel, static_cast<float>(static_cast<double>(bogen) * RAD_ZU_GRAD_SEHNE));
    return Laenge(b);
}

}  // namespace

bool MerkerZiel(const uint16_t* b, int w, uint16_t& wort, uint16_t& bit) {
    wort = b[w];
    bit = b[w + 1];
    if (wort >= MERKER_OPERAND_LOKAL) {
        if (wort - MERKER_OPERAND_LOKAL >= ANZAHL_LOKALE_VARIABLEN) {
            SetzeAblaufFehlerInline(FEHLER_MERKERNUMMER_ZU_GROSS);
            return false;
        }
        return true;
    }
    if (wort >= MERKER_OPERAND_INDIREKT) return LoeseIndirektenMerkerAuf(&wort, &bit) != 0;
    if (wort >= ANZAHL_MERKER_WORTE || bit > 15) {
        SetzeAblaufFehlerInline(FEHLER_MERKERNUMMER_ZU_GROSS);
        return false;
    }
    return true;
}

void MerkerZielSchreiben(uint16_t wort, uint16_t bit, bool wert) {
    if (wert)
        MerkerOderLokalSetzen(wort, bit);
    else
        MerkerOderLokalLoeschen(wort, bit);
}

namespace {

enum class Rel : uint8_t { Gleich, Ungleich, Groesser, Kleiner };

template <typename T>
bool Vergleich(T a, T b, Rel rel) {
    switch (rel) {
        case Rel::Gleich: return a == b;
        case Rel::Ungleich: return !(a == b);  // a NaN is unequal to everything
        case Rel::Groesser: return a > b;
        case Rel::Kleiner: return a < b;
    }
    return false;
}

// Form 6: w3-4 marker, w5 register, w6-7 literal.
template <typename T, Rel rel>
int32_t VergleichLiteral(const uint16_t* b) {
    uint16_t wort = 0, bit = 0;
    if (!MerkerZiel(b, 3, wort, bit)) return 0;
    const T* a = Reg<T>(b, 5);
    if (a == nullptr) return 0;
    MerkerZielSchreiben(wort, bit, Vergleich(Lade(*a), Literal<T>(b, 6), rel));
    return Laenge(b);
}

// Form 7: w3-4 marker, w5 first register, w6 second register.
template <typename T, Rel rel>
int32_t VergleichReg(const uint16_t* b) {
    uint16_t wort = 0, bit = 0;
    if (!MerkerZiel(b, 3, wort, bit)) return 0;
    const T* a = Reg<T>(b, 5);
    if (a == nullptr) return 0;
    const T* c = Reg<T>(b, 6);
    if (c == nullptr) return 0;
    MerkerZielSchreiben(wort, bit, Vergleich(Lade(*a), Lade(*c), rel));
    return Laenge(b);
}

// ---- bit fields (form 8: w3 register, w4 first element from 0, w5 count) ----------------------------

enum class Feld : uint8_t { Ausgaenge, AusgaengeBcd, Merker, Eingaenge, MerkerLesen };

// The field must lie inside the 8192-bit image with 1..32 elements, else 532.
bool FeldPruefen(const uint16_t* b) {
    if (BitfeldImBild(b[4], b[5])) return true;
    SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
    return false;
}

void FeldSchreiben(Feld feld, int32_t wert, const uint16_t* b) {
    switch (feld) {
        case Feld::Ausgaenge: AusgangBitfeldSchreiben(static_cast<uint32_t>(wert), b[4], b[5]); break;
        case Feld::AusgaengeBcd: AusgangBitfeldSchreiben(ZahlZuBcd(wert), b[4], b[5]); break;
        case Feld::Merker: MerkerBitfeldSchreiben(static_cast<uint32_t>(wert), b[4], b[5]); break;
        default: break;
    }
}

// The register's value written into the field (an R value truncated and saturated first).
template <typename T, Feld feld>
int32_t BitfeldSchreiben(const uint16_t* b) {
    const T* q = Reg<T>(b, 3);
    if (q == nullptr || !FeldPruefen(b)) return 0;
    FeldSchreiben(feld, Umwandeln<int32_t>(Lade(*q)), b);
    return Laenge(b);
}

uint32_t FeldLesen(Feld feld, const uint16_t* b) {
    return feld == Feld::Eingaenge ? EingangBitfeldLesen(b[4], b[5]) : MerkerBitfeldLesen(b[4], b[5]);
}

// The field read as a signed 32-bit value into the register (an R register gets it as float).
template <typename T, Feld feld>
int32_t BitfeldLesen(const uint16_t* b) {
    T* ziel = Reg<T>(b, 3);
    if (ziel == nullptr || !FeldPruefen(b)) return 0;
    Speichere(*ziel, Umwandeln<T>(static_cast<int32_t>(FeldLesen(feld, b))));
    return Laenge(b);
}

// ---- loops and waits --------------------------------------------------------------------------------

// DEC. (form 9): w4-5 jump distance, w6 counter.
int32_t Exec198_DEC(const uint16_t* b) {
    int32_t* zaehler = N(b, 6);
    if (zaehler == nullptr) return 0;
    const int32_t n = Lade(*zaehler);
    if (n < 1) return Laenge(b);
    Speichere(*zaehler, n - 1);
    return Ganz(b, 4);
}

int32_t IncSchritt(const uint16_t* b, int32_t* zaehler, int32_t grenze) {
    const int32_t n = Lade(*zaehler);
    if (n >= grenze) return Laenge(b);
    Speichere(*zaehler, n + 1);  // below a 32-bit limit: cannot overflow
    return Ganz(b, 4);
}

// INC. with a literal limit (form 10): w6 counter, w8-9 limit.
int32_t Exec199_INCLiteral(const uint16_t* b) {
    int32_t* zaehler = N(b, 6);
    if (zaehler == nullptr) return 0;
    return IncSchritt(b, zaehler, Ganz(b, 8));
}

// INC. with a limit register (form 11): w6 counter, w7 limit.
int32_t Exec200_INCRegister(const uint16_t* b) {
    int32_t* zaehler = N(b, 6);
    if (zaehler == nullptr) return 0;
    const int32_t* grenze = N(b, 7);
    if (grenze == nullptr) return 0;
    return IncSchritt(b, zaehler, Lade(*grenze));
}

int32_t Exec445_WarteNLiteral(const uint16_t* b) {
    const int32_t* a = N(b, 3);
    if (a == nullptr) return 0;
    return Lade(*a) == Ganz(b, 4) ? Laenge(b) : 0;
}

int32_t Exec446_WarteNRegister(const uint16_t* b) {
    const int32_t* a = N(b, 3);
    if (a == nullptr) return 0;
    const int32_t* c = N(b, 4);
    if (c == nullptr) return 0;
    return Lade(*a) == Lade(*c) ? Laenge(b) : 0;
}

// ---- STRING checksum and line queries -------------------------------------------------------------

int32_t Exec467_XorString(const uint16_t* b) {
    int32_t* ziel = N(b, 3);
    if (ziel == nullptr) return 0;
    const char* text = HoleStringVariable(static_cast<int16_t>(b[4]));
    if (text == nullptr) return 0;
    // A STRING written by a client may lack its NUL: the 82 bytes bound it.
    uint8_t summe = 0;
    for (int i = 0; i < ABLAUF_STRING_GROESSE && text[i] != 0; ++i) summe ^= static_cast<uint8_t>(text[i]);
    Speichere(*ziel, int32_t{summe});
    return Laenge(b);
}

int32_t Exec432_Zeile(const uint16_t* b) {
    int32_t* ziel = N(b, 3);
    if (ziel == nullptr) return 0;
    Speichere(*ziel, int32_t{static_cast<int16_t>(b[BEFEHL_ZEILE])});
    return Laenge(b);
}

// Looks the program up; the register keeps its value when the look-up has
// raised its error. The record is done either way.
int32_t ZeileDesProgramms(const uint16_t* b, int32_t* ziel, const char* name) {
    int32_t zeile = 0;
    if (SucheProgrammInAblaeufen(name, &zeile) == 0) Speichere(*ziel, zeile);
    return Laenge(b);
}

// 433: w4 is the STRING number minus 1; the STRING number 0 (w4 = 0xFFFF)
// takes the slot's own STRING.
int32_t Exec433_ZeileAusString(const uint16_t* b) {
    int32_t* ziel = N(b, 3);
    if (ziel == nullptr) return 0;
    const int16_t index = static_cast<int16_t>(b[4]);
    const char* text = HoleStringVariable(static_cast<int16_t>(index + 1));
    if (text == nullptr) return 0;
    // The first 22 characters, upper-cased, and a NUL.
    constexpr int ZEICHEN = 22;
    char name[ZEICHEN + 1] = {};
    for (int i = 0; i < ZEICHEN && text[i] != 0; ++i) {
        const char c = text[i];
        name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return ZeileDesProgramms(b, ziel, name);
}

int32_t Exec434_ZeileAusName(const uint16_t* b) {
    int32_t* ziel = N(b, 3);
    if (ziel == nullptr) return 0;
    char name[ABLAUF_NAME_GROESSE] = {};
    KopiereName20(name, b + 4);
    return ZeileDesProgramms(b, ziel, name);
}

}  // namespace

int32_t FloatZuInt32(float wert) {
    if (std::isnan(wert)) return 0;
    if (wert >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (wert < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(wert);
}

uint32_t ZahlZuBcd(int32_t wert) {
    char text[16] = {};
    const int laenge = std::snprintf(text, sizeof text, "%d", wert);
    const int anfang = laenge > 8 ? laenge - 8 : 0;
    uint32_t ergebnis = 0;
    for (int i = anfang; i < laenge; ++i) ergebnis = (ergebnis << 4) + (static_cast<uint8_t>(text[i]) & 15u);
    return ergebnis;
}

void RegistriereNumerikBefehle() {
    BefehlRegistrieren(OP_R_LITERAL, ZuweisungLiteral<float>);
    BefehlRegistrieren(OP_N_LITERAL, ZuweisungLiteral<int32_t>);
    BefehlRegistrieren(OP_R_AUS_R, (ZuweisungReg<float, float>));
    BefehlRegistrieren(OP_N_AUS_N, (ZuweisungReg<int32_t, int32_t>));
    BefehlRegistrieren(OP_R_AUS_N, (ZuweisungReg<float, int32_t>));
    BefehlRegistrieren(OP_N_AUS_R, (ZuweisungReg<int32_t, float>));

    BefehlRegistrieren(OP_R_PLUS_LITERAL, (RegOpLiteral<float, Op::Plus>));
    BefehlRegistrieren(OP_R_MINUS_LITERAL, (RegOpLiteral<float, Op::Minus>));
    BefehlRegistrieren(OP_R_MAL_LITERAL, (RegOpLiteral<float, Op::Mal>));
    BefehlRegistrieren(OP_R_DURCH_LITERAL, (RegOpLiteral<float, Op::Durch>));
    BefehlRegistrieren(OP_R_PLUS_R, (RegOpReg<float, Op::Plus>));
    BefehlRegistrieren(OP_R_MINUS_R, (RegOpReg<float, Op::Minus>));
    BefehlRegistrieren(OP_R_MAL_R, (RegOpReg<float, Op::Mal>));
    BefehlRegistrieren(OP_R_DURCH_R, (RegOpReg<float, Op::Durch>));
    BefehlRegistrieren(OP_N_PLUS_LITERAL, (RegOpLiteral<int32_t, Op::Plus>));
    BefehlRegistrieren(OP_N_MINUS_LITERAL, (RegOpLiteral<int32_t, Op::Minus>));
    BefehlRegistrieren(OP_N_MAL_LITERAL, (RegOpLiteral<int32_t, Op::Mal>));
    BefehlRegistrieren(OP_N_DURCH_LITERAL, (RegOpLiteral<int32_t, Op::Durch>));
    BefehlRegistrieren(OP_N_PLUS_N, (RegOpReg<int32_t, Op::Plus>));
    BefehlRegistrieren(OP_N_MINUS_N, (RegOpReg<int32_t, Op::Minus>));
    BefehlRegistrieren(OP_N_MAL_N, (RegOpReg<int32_t, Op::Mal>));
    BefehlRegistrieren(OP_N_DURCH_N, (RegOpReg<int32_t, Op::Durch>));

    BefehlRegistrieren(OP_R_GLEICH_LITERAL, (VergleichLiteral<float, Rel::Gleich>));
    BefehlRegistrieren(OP_R_UNGLEICH_LITERAL, (VergleichLiteral<float, Rel::Ungleich>));
    BefehlRegistrieren(OP_R_GROESSER_LITERAL, (VergleichLiteral<float, Rel::Groesser>));
    BefehlRegistrieren(OP_R_KLEINER_LITERAL, (VergleichLiteral<float, Rel::Kleiner>));
    BefehlRegistrieren(OP_R_GLEICH_R, (VergleichReg<float, Rel::Gleich>));
    BefehlRegistrieren(OP_R_UNGLEICH_R, (VergleichReg<float, Rel::Ungleich>));
    BefehlRegistrieren(OP_R_GROESSER_R, (VergleichReg<float, Rel::Groesser>));
    BefehlRegistrieren(OP_R_KLEINER_R, (VergleichReg<float, Rel::Kleiner>));
    BefehlRegistrieren(OP_N_GLEICH_LITERAL, (VergleichLiteral<int32_t, Rel::Gleich>));
    BefehlRegistrieren(OP_N_UNGLEICH_LITERAL, (VergleichLiteral<int32_t, Rel::Ungleich>));
    BefehlRegistrieren(OP_N_GROESSER_LITERAL, (VergleichLiteral<int32_t, Rel::Groesser>));
    BefehlRegistrieren(OP_N_KLEINER_LITERAL, (VergleichLiteral<int32_t, Rel::Kleiner>));
    BefehlRegistrieren(OP_N_GLEICH_N, (VergleichReg<int32_t, Rel::Gleich>));
    BefehlRegistrieren(OP_N_UNGLEICH_N, (VergleichReg<int32_t, Rel::Ungleich>));
    BefehlRegistrieren(OP_N_GROESSER_N, (VergleichReg<int32_t, Rel::Groesser>));
    BefehlRegistrieren(OP_N_KLEINER_N, (VergleichReg<int32_t, Rel::Kleiner>));

    BefehlRegistrieren(OP_R_GANZTEIL, RFunktionReg<Ganzteil>);
    BefehlRegistrieren(OP_R_BRUCHTEIL, RFunktionReg<Bruchteil>);
    BefehlRegistrieren(OP_R_WURZEL, RFunktionReg<Wurzel>);
    BefehlRegistrieren(OP_R_TANGENS_R, RFunktionReg<Tangens>);
    BefehlRegistrieren(OP_R_TANGENS_LITERAL, RFunktionLiteral<Tangens>);
    BefehlRegistrieren(OP_R_SINUS_R, RFunktionReg<Sinus>);
    BefehlRegistrieren(OP_R_SINUS_LITERAL, RFunktionLiteral<Sinus>);
    BefehlRegistrieren(OP_R_KOSINUS_R, RFunktionReg<Kosinus>);
    BefehlRegistrieren(OP_R_KOSINUS_LITERAL, RFunktionLiteral<Kosinus>);
    BefehlRegistrieren(OP_R_ARKUS_TANGENS_R, RFunktionReg<ArkusTangens>);
    BefehlRegistrieren(OP_R_ARKUS_TANGENS_LITERAL, RFunktionLiteral<ArkusTangens>);
    BefehlRegistrieren(OP_R_ARKUS_SINUS_R, RFunktionReg<ArkusSinus>);
    BefehlRegistrieren(OP_R_ARKUS_SINUS_LITERAL, RFunktionLiteral<ArkusSinus>);
    BefehlRegistrieren(OP_R_ARKUS_KOSINUS_R, RFunktionReg<ArkusKosinus>);
    BefehlRegistrieren(OP_R_ARKUS_KOSINUS_LITERAL, RFunktionLiteral<ArkusKosinus>);
    BefehlRegistrieren(OP_N_BETRAG, Exec073_NBetrag);
    BefehlRegistrieren(OP_R_BETRAG, RFunktionReg<RBetrag>);

    BefehlRegistrieren(OP_AUSGAENGE_AUS_N, (BitfeldSchreiben<int32_t, Feld::Ausgaenge>));
    BefehlRegistrieren(OP_AUSGAENGE_AUS_R, (BitfeldSchreiben<float, Feld::Ausgaenge>));
    BefehlRegistrieren(OP_AUSGAENGE_BCD_AUS_N, (BitfeldSchreiben<int32_t, Feld::AusgaengeBcd>));
    BefehlRegistrieren(OP_AUSGAENGE_BCD_AUS_R, (BitfeldSchreiben<float, Feld::AusgaengeBcd>));
    BefehlRegistrieren(OP_MERKER_AUS_N, (BitfeldSchreiben<int32_t, Feld::Merker>));
    BefehlRegistrieren(OP_MERKER_AUS_R, (BitfeldSchreiben<float, Feld::Merker>));
    BefehlRegistrieren(OP_N_AUS_EINGAENGEN, (BitfeldLesen<int32_t, Feld::Eingaenge>));
    BefehlRegistrieren(OP_R_AUS_EINGAENGEN, (BitfeldLesen<float, Feld::Eingaenge>));
    BefehlRegistrieren(OP_N_AUS_MERKERN, (BitfeldLesen<int32_t, Feld::MerkerLesen>));
    BefehlRegistrieren(OP_R_AUS_MERKERN, (BitfeldLesen<float, Feld::MerkerLesen>));

    BefehlRegistrieren(OP_DEC, Exec198_DEC);
    BefehlRegistrieren(OP_INC_LITERAL, Exec199_INCLiteral);
    BefehlRegistrieren(OP_INC_REGISTER, Exec200_INCRegister);

    BefehlRegistrieren(OP_N_UND_LITERAL, (RegOpLiteral<int32_t, Op::Und>));
    BefehlRegistrieren(OP_N_UND_N, (RegOpReg<int32_t, Op::Und>));
    BefehlRegistrieren(OP_N_ODER_LITERAL, (RegOpLiteral<int32_t, Op::Oder>));
    BefehlRegistrieren(OP_N_ODER_N, (RegOpReg<int32_t, Op::Oder>));
    BefehlRegistrieren(OP_N_XOR_LITERAL, (RegOpLiteral<int32_t, Op::Xor>));
    BefehlRegistrieren(OP_N_XOR_N, (RegOpReg<int32_t, Op::Xor>));

    BefehlRegistrieren(OP_N_ZEILE, Exec432_Zeile);
    BefehlRegistrieren(OP_N_ZEILE_AUS_STRING, Exec433_ZeileAusString);
    BefehlRegistrieren(OP_N_ZEILE_AUS_NAME, Exec434_ZeileAusName);
    BefehlRegistrieren(OP_WARTE_N_LITERAL, Exec445_WarteNLiteral);
    BefehlRegistrieren(OP_WARTE_N_REGISTER, Exec446_WarteNRegister);
    BefehlRegistrieren(OP_XOR_STRING, Exec467_XorString);

    BefehlRegistrieren(OP_N_LITERAL_MINUS_N, (LiteralOpReg<int32_t, Op::Minus>));
    BefehlRegistrieren(OP_N_LITERAL_DURCH_N, (LiteralOpReg<int32_t, Op::Durch>));
    BefehlRegistrieren(OP_R_LITERAL_MINUS_R, (LiteralOpReg<float, Op::Minus>));
    BefehlRegistrieren(OP_R_LITERAL_DURCH_R, (LiteralOpReg<float, Op::Durch>));

    BefehlRegistrieren(OP_SEHNENWINKEL, Exec717_Sehnenwinkel);
}
