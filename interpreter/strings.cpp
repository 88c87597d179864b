// The executors of the STRING commands.
//
// Common pattern: resolve the STRING and register operands (a failed
// resolution has raised 519..522 or 532 and the executor returns 0 with
// nothing changed), then the value operands (width, decimals, position,
// length), check their ranges (532), compose the result in a work buffer,
// check its length (574) and store it with StringKopieren80.
#include "interpreter/strings.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/battery_area.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/program_memory.h"
#include "core/symbols.h"
#include "interpreter/system_operands.h"
#include "interpreter/executors.h"
#include "interpreter/numeric.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"
#include "programs/store.h"

namespace {

constexpr int32_t MAX_BREITE = 20;
constexpr int32_t MAX_NACHKOMMA = 3;
constexpr int32_t ANZAHL_ACHSEN = 16;

int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }

int32_t Fehler(int32_t nummer) {
    SetzeAblaufFehlerInline(nummer);
    return 0;
}

char* S(const uint16_t* b, int w) { return HoleStringVariable(static_cast<int16_t>(b[w])); }

// The literal text of a record from word w: up to its NUL, never past the
// record's last word nor past the end of program memory.
struct tLiteral {
    const char* text = nullptr;
    size_t laenge = 0;
};
tLiteral Literal(const uint16_t* b, int w) {
    tLiteral l;
    l.text = reinterpret_cast<const char*>(b + w);
    const int32_t worte = Laenge(b) - w;
    size_t bytes = worte > 0 ? static_cast<size_t>(worte) * 2 : 0;
    const auto* ende = reinterpret_cast<const char*>(pProgrammSpeicherEnde);
    if (ende != nullptr && l.text >= reinterpret_cast<const char*>(pProgrammSpeicherAnfang) && l.text <= ende &&
        bytes > static_cast<size_t>(ende - l.text))
        bytes = static_cast<size_t>(ende - l.text);
    while (l.laenge < bytes && l.text[l.laenge] != 0) ++l.laenge;
    return l;
}

// The work buffer of a composed text: room for two full STRINGs and a number
// or a comment; anything beyond it is too long anyway.
class tArbeitsText {
public:
    void Anhaengen(const char* text, size_t laenge) {
        if (laenge > sizeof puffer_ - n_) {
            zuLang_ = true;
            laenge = sizeof puffer_ - n_;
        }
        std::memcpy(puffer_ + n_, text, laenge);
        n_ += laenge;
    }
    void StringAnhaengen(const char* s) { Anhaengen(s, StringLaenge(s)); }
    bool ZuLang() const { return zuLang_ || n_ > STRING_ZEICHEN; }
    // Stores the text into the target: next, or 574 with the target unchanged.
    int32_t Speichern(const uint16_t* b, char* ziel) const {
        if (ZuLang()) return Fehler(FEHLER_STRING_ZU_LANG);
        StringKopieren80(ziel, puffer_, n_);
        return Laenge(b);
    }

private:
    char puffer_[3 * STRING_ZEICHEN] = {};
    size_t n_ = 0;
    bool zuLang_ = false;
};

// A value operand into *wert: false after its resolver raised an error.
bool Wert(const uint16_t* b, int w, int32_t& wert) { return HoleOperandWert(b[w], &wert) != 0; }

bool BreitePruefen(int32_t breite) {
    if (breite >= 0 && breite <= MAX_BREITE) return true;
    SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
    return false;
}

// Width first, then decimals.
bool BreiteUndNachkommaPruefen(int32_t breite, int32_t nachkomma) {
    if (!BreitePruefen(breite)) return false;
    if (nachkomma >= 0 && nachkomma <= MAX_NACHKOMMA) return true;
    SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
    return false;
}

// ---- copies, literals, substrings, length --------------------------------------------------------------

int32_t Exec252_StringKopie(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    const char* quelle = S(b, 4);
    if (quelle == nullptr) return 0;
    // Exactly 80 bytes, also those behind the source's NUL.
    std::memmove(ziel, quelle, STRING_ZEICHEN);
    return Laenge(b);
}

int32_t LiteralSpeichern(const uint16_t* b, char* ziel) {
    const tLiteral l = Literal(b, 4);
    // A literal beyond 80 characters is cut: the target is never overrun.
    StringKopieren80(ziel, l.text, l.laenge);
    return Laenge(b);
}

int32_t Exec391_S0Literal(const uint16_t* b) {
    char* ziel = HoleStringVariable(0);
    if (ziel == nullptr) return 0;
    return LiteralSpeichern(b, ziel);
}

// Word 3 holds the STRING number minus 1 (0..63).
int32_t Exec392_SLiteral(const uint16_t* b) {
    if (b[3] >= ANZAHL_STRINGVARIABLEN) return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH);
    char* ziel = HoleStringVariable(static_cast<int16_t>(b[3] + 1));
    if (ziel == nullptr) return 0;
    return LiteralSpeichern(b, ziel);
}

// St := up to l characters of the slot's own STRING from position p (both
// counted from 1, each 1..80).
int32_t Exec393_Teiltext(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    const char* quelle = HoleStringVariable(0);
    if (quelle == nullptr) return 0;
    int32_t p = 0;
    int32_t l = 0;
    if (HoleIndexOperand(b[4], &p) == 0 || HoleIndexOperand(b[5], &l) == 0) return 0;
    if (p < 0 || p >= static_cast<int32_t>(STRING_ZEICHEN) || l < 0 || l >= static_cast<int32_t>(STRING_ZEICHEN))
        return Fehler(FEHLER_WERT_AUSSERHALB_BEREICH);
    char teil[STRING_ZEICHEN] = {};
    size_t n = 0;
    for (size_t i = static_cast<size_t>(p); n < static_cast<size_t>(l) + 1 && i < STRING_ZEICHEN && quelle[i] != 0; ++i)
        teil[n++] = quelle[i];
    StringKopieren80(ziel, teil, n);
    return Laenge(b);
}

int32_t Exec394_Laenge(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    const char* s = S(b, 4);
    if (s == nullptr) return 0;
    Speichere(*ziel, static_cast<int32_t>(StringLaenge(s)));
    return Laenge(b);
}

// ---- numbers into texts ------------------------------------------------------------------------------

// The number of a text record: its register (N for int32_t, R for float) from
// word w, for the formatted forms followed by the width (N) or the width and
// the decimals (R) from the next words; its text into `zahl`. False after an
// operand's error or a width or decimals out of range.
struct tZahl {
    char text[64] = {};
    size_t laenge = 0;
};

template <typename T>
bool ZahlText(const uint16_t* b, int w, bool formatiert, tZahl& zahl) {
    int32_t breite = 0;
    if constexpr (std::is_same_v<T, float>) {
        const float* r = HoleRRegister(static_cast<int16_t>(b[w]));
        if (r == nullptr) return false;
        int32_t nachkomma = 0;
        if (formatiert && (!Wert(b, w + 1, breite) || !Wert(b, w + 2, nachkomma) ||
                           !BreiteUndNachkommaPruefen(breite, nachkomma)))
            return false;
        zahl.laenge = RealText(zahl.text, sizeof zahl.text, Lade(*r), breite, nachkomma);
    } else {
        const int32_t* n = HoleNRegister(static_cast<int16_t>(b[w]));
        if (n == nullptr) return false;
        if (formatiert && (!Wert(b, w + 1, breite) || !BreitePruefen(breite))) return false;
        zahl.laenge = GanzzahlText(zahl.text, sizeof zahl.text, Lade(*n), breite);
    }
    return true;
}

// 395 (N: t, a, w) and 396 (R: t, a, w, d): the number formatted.
template <typename T>
int32_t ZahlAlsText(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    tZahl zahl;
    if (!ZahlText<T>(b, 4, true, zahl)) return 0;
    tArbeitsText t;
    t.Anhaengen(zahl.text, zahl.laenge);
    return t.Speichern(b, ziel);
}

// 398 (N) and 397 (R), t, a, b: the number as "%d" or FloatZuText, followed by Sb.
template <typename T>
int32_t ZahlPlusS(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    tZahl zahl;
    if (!ZahlText<T>(b, 4, false, zahl)) return 0;
    const char* s = S(b, 5);
    if (s == nullptr) return 0;
    tArbeitsText t;
    t.Anhaengen(zahl.text, zahl.laenge);
    t.StringAnhaengen(s);
    return t.Speichern(b, ziel);
}

// 400 (N: t, b, a, w) and 399 (R: t, b, a, w, d): Sb followed by the number formatted.
template <typename T>
int32_t SPlusZahl(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    const char* s = S(b, 4);
    if (s == nullptr) return 0;
    tZahl zahl;
    if (!ZahlText<T>(b, 5, true, zahl)) return 0;
    tArbeitsText t;
    t.StringAnhaengen(s);
    t.Anhaengen(zahl.text, zahl.laenge);
    return t.Speichern(b, ziel);
}

// 401: t, b, c.
int32_t Exec401_SPlusS(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    const char* s1 = S(b, 4);
    if (s1 == nullptr) return 0;
    const char* s2 = S(b, 5);
    if (s2 == nullptr) return 0;
    tArbeitsText t;
    t.StringAnhaengen(s1);
    t.StringAnhaengen(s2);
    return t.Speichern(b, ziel);
}

// 568: t, b, 0, the literal from word 6.
int32_t Exec568_SPlusLiteral(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    const char* s = S(b, 4);
    if (s == nullptr) return 0;
    const tLiteral l = Literal(b, 6);
    tArbeitsText t;
    t.StringAnhaengen(s);
    t.Anhaengen(l.text, l.laenge);
    return t.Speichern(b, ziel);
}

// ---- comment texts of operands ------------------------------------------------------------------------

// The comment as written of record `index` of a symbol table (at most 80
// characters) into `text`; its length.
size_t Kommentar(int32_t tabelle, int32_t index, char (&text)[STRING_ZEICHEN + 1]) {
    const int32_t n = SymbolTextKopieren(tabelle, index, SYMBOL_FELD_KOMMENTAR2, text, sizeof text);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

enum class Quelle : uint8_t { Achse, RRegister, NRegister, Eingang, Ausgang, Merker };

// The symbol-table record of the operand word: a plain index (axes, inputs,
// outputs; outside the table only from damaged code: 532 and false), or a
// register or marker operand code (direct, indirect, local), whose failed
// resolution (521/522) gives record 0 and still completes.
bool KommentarSatz(Quelle quelle, uint16_t operand, int32_t& tabelle, int32_t& index) {
    switch (quelle) {
        case Quelle::Achse: tabelle = SYMBOL_ACHSEN; index = operand; break;
        case Quelle::Eingang: tabelle = SYMBOL_EINGAENGE; index = operand; break;
        case Quelle::Ausgang: tabelle = SYMBOL_AUSGAENGE; index = operand; break;
        case Quelle::RRegister:
            tabelle = SYMBOL_R_REGISTER;
            index = HoleRRegisterNummer(static_cast<int16_t>(operand));
            return true;
        case Quelle::NRegister:
            tabelle = SYMBOL_N_REGISTER;
            index = HoleNRegisterNummer(static_cast<int16_t>(operand));
            return true;
        case Quelle::Merker:
            tabelle = SYMBOL_MERKER;
            index = HoleNRegisterNummer(static_cast<int16_t>(operand));
            return true;
    }
    if (index < SymbolTabellenGroesse(tabelle)) return true;
    SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
    return false;
}

// St := comment of the operand in word 4.
template <Quelle quelle>
int32_t KommentarText(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    int32_t tabelle = 0;
    int32_t index = 0;
    if (!KommentarSatz(quelle, b[4], tabelle, index)) return 0;
    char text[STRING_ZEICHEN + 1];
    StringKopieren80(ziel, text, Kommentar(tabelle, index, text));
    return Laenge(b);
}

// St := Sb followed by the comment of the operand in word 5.
template <Quelle quelle>
int32_t SPlusKommentar(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    const char* s = S(b, 4);
    if (s == nullptr) return 0;
    int32_t tabelle = 0;
    int32_t index = 0;
    if (!KommentarSatz(quelle, b[5], tabelle, index)) return 0;
    char text[STRING_ZEICHEN + 1];
    tArbeitsText t;
    t.StringAnhaengen(s);
    t.Anhaengen(text, Kommentar(tabelle, index, text));
    return t.Speichern(b, ziel);
}

// The axis selected on the panel as a record index, or -1 for none (0, and
// anything beyond the 16 axes).
int32_t GewaehlteAchse() {
    const uint32_t achse = SysOpAusgewaehlteAchse();
    return achse >= 1 && achse <= ANZAHL_ACHSEN ? static_cast<int32_t>(achse - 1) : -1;
}

int32_t Exec561_GewaehlteAchse(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    const int32_t achse = GewaehlteAchse();
    if (achse < 0) {
        StringKopieren80(ziel, " ", 1);
        return Laenge(b);
    }
    char text[STRING_ZEICHEN + 1];
    StringKopieren80(ziel, text, Kommentar(SYMBOL_ACHSEN, achse, text));
    return Laenge(b);
}

int32_t Exec569_SPlusGewaehlteAchse(const uint16_t* b) {
    char* ziel = S(b, 3);
    if (ziel == nullptr) return 0;
    const char* s = S(b, 4);
    if (s == nullptr) return 0;
    tArbeitsText t;
    t.StringAnhaengen(s);
    const int32_t achse = GewaehlteAchse();
    if (achse >= 0) {
        char text[STRING_ZEICHEN + 1];
        t.Anhaengen(text, Kommentar(SYMBOL_ACHSEN, achse, text));
    }
    return t.Speichern(b, ziel);
}

// ---- comparison into a marker ----------------------------------------------------------------------------

bool TexteGleich(const char* a, size_t la, const char* c, size_t lc) {
    return la == lc && std::memcmp(a, c, la) == 0;
}

// 650: marker (words 3-4), a, b.
int32_t Exec650_SGleichS(const uint16_t* b) {
    uint16_t wort = 0;
    uint16_t bit = 0;
    if (!MerkerZiel(b, 3, wort, bit)) return 0;
    const char* s1 = S(b, 5);
    if (s1 == nullptr) return 0;
    const char* s2 = S(b, 6);
    if (s2 == nullptr) return 0;
    MerkerZielSchreiben(wort, bit, TexteGleich(s1, StringLaenge(s1), s2, StringLaenge(s2)));
    return Laenge(b);
}

// 651: marker (words 3-4), a, the literal from word 6.
int32_t Exec651_SGleichLiteral(const uint16_t* b) {
    uint16_t wort = 0;
    uint16_t bit = 0;
    if (!MerkerZiel(b, 3, wort, bit)) return 0;
    const char* s = S(b, 5);
    if (s == nullptr) return 0;
    const tLiteral l = Literal(b, 6);
    MerkerZielSchreiben(wort, bit, TexteGleich(s, StringLaenge(s), l.text, l.laenge));
    return Laenge(b);
}

// ---- line display of slot 0 ----------------------------------------------------------------------------

int32_t Exec287_G11_Aus(const uint16_t* b) {
    atAblauf[0].bZeilenAnzeige = 0;
    return Laenge(b);
}

// Switches the line display of slot 0 on, whichever slot runs the record, when
// slot 0 runs the automatic program; the display starts afresh at the text of
// the program slot 0 executes now, or shows none when that text is not found.
int32_t Exec288_G11_Ein(const uint16_t* b) {
    tAblauf& s0 = atAblauf[0];
    if (s0.bZeilenAnzeigeErlaubt.load() == 0) return Laenge(b);
    s0.bZeilenAnzeige = 1;
    char name[ABLAUF_NAME_GROESSE] = {};
    std::memcpy(name, atAblaufKontext[0].acName, ABLAUF_NAME_ZEICHEN);
    const char* text = SucheProgrammText(name);
    if (text != nullptr) {
        s0.pZeilenText = ProgrammSpeicherOffset(text);
        s0.bZeilenTextGefunden = 1;
        Speichere(atAblaufKontext[0].sZeile, 0);
        s0.lAngezeigteZeile = 0;
    } else {
        s0.pZeilenText = KEINE_ADRESSE;
        s0.bZeilenTextGefunden = 0;
    }
    return Laenge(b);
}

}  // namespace

void StringKopieren80(char* ziel, const char* text, size_t laenge) {
    if (ziel == nullptr) return;
    if (laenge > STRING_ZEICHEN) laenge = STRING_ZEICHEN;
    // The source may be the target itself (COPY into the own STRING).
    if (laenge > 0) std::memmove(ziel, text, laenge);
    std::memset(ziel + laenge, 0, STRING_ZEICHEN - laenge);
    ziel[STRING_ZEICHEN] = 0;
}

size_t StringLaenge(const char* text) { return text != nullptr ? strnlen(text, STRING_ZEICHEN) : 0; }

size_t GanzzahlText(char* ziel, size_t groesse, int32_t wert, int32_t breite) {
    const int n = std::snprintf(ziel, groesse, "%*d", breite, wert);
    if (n < 0) {
        if (groesse > 0) ziel[0] = 0;
        return 0;
    }
    return static_cast<size_t>(n) < groesse ? static_cast<size_t>(n) : groesse - 1;
}

size_t RealText(char* ziel, size_t groesse, float wert, int32_t breite, int32_t nachkomma) {
    if (breite == 0) {
        char text[FLOAT_TEXT_LAENGE];
        FloatZuText(wert, text);
        const size_t n = strnlen(text, sizeof text);
        const size_t m = n < groesse ? n : groesse - 1;
        std::memcpy(ziel, text, m);
        ziel[m] = 0;
        return m;
    }
    const int n = std::snprintf(ziel, groesse, "%*.*f", breite, nachkomma, static_cast<double>(wert));
    if (n < 0) {
        if (groesse > 0) ziel[0] = 0;
        return 0;
    }
    return static_cast<size_t>(n) < groesse ? static_cast<size_t>(n) : groesse - 1;
}

void RegistriereStringBefehle() {
    BefehlRegistrieren(OP_STRING_KOPIE, Exec252_StringKopie);
    BefehlRegistrieren(OP_ZEILEN_ANZEIGE_AUS, Exec287_G11_Aus);
    BefehlRegistrieren(OP_ZEILEN_ANZEIGE_EIN, Exec288_G11_Ein);
    BefehlRegistrieren(OP_S0_LITERAL, Exec391_S0Literal);
    BefehlRegistrieren(OP_S_LITERAL, Exec392_SLiteral);
    BefehlRegistrieren(OP_TEILTEXT, Exec393_Teiltext);
    BefehlRegistrieren(OP_STRING_LAENGE, Exec394_Laenge);
    BefehlRegistrieren(OP_N_TEXT, ZahlAlsText<int32_t>);
    BefehlRegistrieren(OP_R_TEXT, ZahlAlsText<float>);
    BefehlRegistrieren(OP_R_PLUS_S, ZahlPlusS<float>);
    BefehlRegistrieren(OP_N_PLUS_S, ZahlPlusS<int32_t>);
    BefehlRegistrieren(OP_S_PLUS_R, SPlusZahl<float>);
    BefehlRegistrieren(OP_S_PLUS_N, SPlusZahl<int32_t>);
    BefehlRegistrieren(OP_S_PLUS_S, Exec401_SPlusS);
    BefehlRegistrieren(OP_GEWAEHLTE_ACHSE, Exec561_GewaehlteAchse);
    BefehlRegistrieren(OP_KOMMENTAR_ACHSE, KommentarText<Quelle::Achse>);
    BefehlRegistrieren(OP_KOMMENTAR_R_REGISTER, KommentarText<Quelle::RRegister>);
    BefehlRegistrieren(OP_KOMMENTAR_N_REGISTER, KommentarText<Quelle::NRegister>);
    BefehlRegistrieren(OP_KOMMENTAR_EINGANG, KommentarText<Quelle::Eingang>);
    BefehlRegistrieren(OP_KOMMENTAR_AUSGANG, KommentarText<Quelle::Ausgang>);
    BefehlRegistrieren(OP_KOMMENTAR_MERKER, KommentarText<Quelle::Merker>);
    BefehlRegistrieren(OP_S_PLUS_LITERAL, Exec568_SPlusLiteral);
    BefehlRegistrieren(OP_S_PLUS_GEWAEHLTE_ACHSE, Exec569_SPlusGewaehlteAchse);
    BefehlRegistrieren(OP_S_PLUS_KOMMENTAR_ACHSE, SPlusKommentar<Quelle::Achse>);
    BefehlRegistrieren(OP_S_PLUS_KOMMENTAR_R_REGISTER, SPlusKommentar<Quelle::RRegister>);
    BefehlRegistrieren(OP_S_PLUS_KOMMENTAR_N_REGISTER, SPlusKommentar<Quelle::NRegister>);
    BefehlRegistrieren(OP_S_PLUS_KOMMENTAR_EINGANG, SPlusKommentar<Quelle::Eingang>);
    BefehlRegistrieren(OP_S_PLUS_KOMMENTAR_AUSGANG, SPlusKommentar<Quelle::Ausgang>);
    BefehlRegistrieren(OP_S_PLUS_KOMMENTAR_MERKER, SPlusKommentar<Quelle::Merker>);
    BefehlRegistrieren(OP_S_GLEICH_S, Exec650_SGleichS);
    BefehlRegistrieren(OP_S_GLEICH_LITERAL, Exec651_SGleichLiteral);
    RegistriereByteTextBefehle();
}
