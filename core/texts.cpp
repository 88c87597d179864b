// The look-ups of the bilingual texts and the one formatter of table texts.
#include "core/texts.h"

#include <climits>
#include <cstring>
#include <mutex>

#include "core/config.h"
#include "core/console.h"
#include "platform/shared.h"
#include "platform/mutex.h"

// ---- the formatter ------------------------------------------------------------------

namespace {

// Writes into a bounded buffer; keeps room for the closing NUL and drops what
// does not fit.
class Schreiber {
public:
    Schreiber(char* ziel, size_t groesse) : ziel_(ziel), groesse_(groesse) {}
    // Full as soon as one byte is left, so the NUL that abschliessen writes always fits: with
    // groesse 4, at most 3 characters are stored and laenge_ stays below groesse_.
    bool voll() const { return laenge_ + 1 >= groesse_; }
    void zeichen(char c) {
        if (!voll()) ziel_[laenge_++] = c;
    }
    void text(const char* t, size_t n) {
        for (size_t i = 0; i < n && !voll(); ++i) ziel_[laenge_++] = t[i];
    }
    void fuellen(char c, size_t n) {
        for (size_t i = 0; i < n && !voll(); ++i) ziel_[laenge_++] = c;
    }
    size_t abschliessen() {
        // Needs groesse_ of at least 1, which TextFormatieren checks before it builds a Schreiber.
        // Because writes stop at groesse_ - 1, the index is always inside the buffer.
        ziel_[laenge_] = 0;
        return laenge_;
    }

private:
    char* ziel_;
    size_t groesse_;
    size_t laenge_ = 0;
};

// Width and precision are read as digits; larger values than this are cut (no
// buffer of the system is that long).
constexpr int MAX_BREITE = 4096;

// One parsed conversion. The flags, width and precision default to "none given", and art is the
// final conversion character.
struct Umwandlung {
    bool links = false;
    bool null = false;
    bool plus = false;
    bool leer = false;
    bool alternativ = false;
    int breite = 0;
    int praezision = -1;  // -1 = none given
    char art = 0;
};

// Reads the conversion that follows a '%' at `p`. Returns the character after
// it, or null when the conversion is not one the formatter knows.
const char* LeseUmwandlung(const char* p, Umwandlung& u) {
    // Flags may come in any order and may repeat, as in "%-0+5d".
    for (;; ++p) {
        if (*p == '-') u.links = true;
        else if (*p == '0') u.null = true;
        else if (*p == '+') u.plus = true;
        else if (*p == ' ') u.leer = true;
        else if (*p == '#') u.alternativ = true;
        else break;
    }
    // The width is capped at every digit, so a long run such as "%99999999999d" cannot overflow
    // int and ends at MAX_BREITE.
    while (*p >= '0' && *p <= '9') {
        u.breite = u.breite * 10 + (*p - '0');
        if (u.breite > MAX_BREITE) u.breite = MAX_BREITE;
        ++p;
    }
    // A '.' with no digits after it means precision 0. For %d of 0 this prints no digits, and for
    // %s it prints no characters.
    if (*p == '.') {
        ++p;
        u.praezision = 0;
        while (*p >= '0' && *p <= '9') {
            u.praezision = u.praezision * 10 + (*p - '0');
            if (u.praezision > MAX_BREITE) u.praezision = MAX_BREITE;
            ++p;
        }
    }
    // Takes one h or l, or a doubled hh or ll. A mixed "hl" leaves p on the 'l', which the switch
    // rejects.
    if (*p == 'h' || *p == 'l') {
        const char m = *p++;
        if (*p == m) ++p;
    }
    // '%' is accepted after flags and width too, so "%5%" prints a single '%'; the width is
    // dropped at the caller.
    switch (*p) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'c': case 's': case '%':
            u.art = *p;
            return p + 1;
        default:
            return nullptr;
    }
}

// The controller's words are 32 bits wide: a value that fits in 32 bits is
// taken as that word (signed for %d, unsigned for %u/%x); a wider one as it is.
bool Passt32(int64_t v) { return v >= INT32_MIN && v <= static_cast<int64_t>(UINT32_MAX); }

// A value that fits in 32 bits is reread as int32: 4294967295 (0xFFFFFFFF) becomes -1. A value of
// 5000000000 is kept.
int64_t AlsVorzeichenbehaftet(int64_t v) {
    return Passt32(v) ? static_cast<int32_t>(static_cast<uint32_t>(v)) : v;
}

// -1 becomes 4294967295. A value below INT32_MIN keeps its 64-bit two's-complement pattern.
uint64_t AlsVorzeichenlos(int64_t v) {
    return Passt32(v) ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
}

// Digits of a magnitude in base 10 or 16 into `puffer` (at least 24 bytes),
// without leading zeros; the value 0 gives "0". Returns the count.
size_t Ziffern(uint64_t wert, int basis, bool gross, char* puffer) {
    // At most 20 decimal or 16 hex digits come out of a uint64_t, so 24 bytes are enough. The
    // do-while makes 0 give "0".
    const char* zeichen = gross ? "0123456789ABCDEF" : "0123456789abcdef";
    char umgekehrt[24];
    size_t n = 0;
    do {
        umgekehrt[n++] = zeichen[wert % static_cast<uint64_t>(basis)];
        wert /= static_cast<uint64_t>(basis);
    } while (wert != 0);
    for (size_t i = 0; i < n; ++i) puffer[i] = umgekehrt[n - 1 - i];
    return n;
}

// The pad goes before the content when vorher is true and the conversion is right-aligned, and
// after it when left-aligned. For width 5 and 2 characters of content, 3 blanks go on one side
// only.
void Auffuellen(Schreiber& s, const Umwandlung& u, size_t inhalt, bool vorher) {
    const size_t breite = static_cast<size_t>(u.breite);
    if (breite > inhalt && u.links != vorher) s.fuellen(' ', breite - inhalt);
}

// The precision caps the characters taken: "%5.3s" of "abcdef" gives "  abc".
void SchreibeText(Schreiber& s, const Umwandlung& u, const char* t) {
    size_t n = 0;
    const size_t grenze = u.praezision >= 0 ? static_cast<size_t>(u.praezision) : SIZE_MAX;
    while (n < grenze && t[n] != 0) ++n;
    Auffuellen(s, u, n, true);
    s.text(t, n);
    Auffuellen(s, u, n, false);
}

void SchreibeZahl(Schreiber& s, const Umwandlung& u, int64_t roh) {
    // Holds one sign character or the two-character "0x"/"0X" prefix.
    char praefix[3];
    size_t praefixLaenge = 0;
    uint64_t betrag;
    int basis = 10;
    if (u.art == 'd' || u.art == 'i') {
        const int64_t v = AlsVorzeichenbehaftet(roh);
        if (v < 0) {
            praefix[praefixLaenge++] = '-';
            // The negation is done in unsigned arithmetic, so INT64_MIN yields the magnitude
            // 9223372036854775808 without signed overflow.
            betrag = 0 - static_cast<uint64_t>(v);
        } else {
            if (u.plus) praefix[praefixLaenge++] = '+';
            else if (u.leer) praefix[praefixLaenge++] = ' ';
            betrag = static_cast<uint64_t>(v);
        }
    } else {
        // %u, %x and %X take the unsigned view; %c never reaches here.
        betrag = AlsVorzeichenlos(roh);
        if (u.art == 'x' || u.art == 'X') {
            basis = 16;
            // '#' adds its prefix only to a nonzero hex value, so %#x of 0 prints "0".
            if (u.alternativ && betrag != 0) {
                praefix[praefixLaenge++] = '0';
                praefix[praefixLaenge++] = u.art;
            }
        }
    }
    char ziffern[24];
    size_t anzahl = 0;
    // A zero value with precision 0 gives no digits at all, as in C's printf.
    if (!(betrag == 0 && u.praezision == 0)) anzahl = Ziffern(betrag, basis, u.art == 'X', ziffern);
    // Precision is the minimum digit count: %.4d of 7 gives "0007", and %6.4d of -7 gives "
    // -0007".
    const size_t mindestens = u.praezision > 0 ? static_cast<size_t>(u.praezision) : 0;
    const size_t nullen = mindestens > anzahl ? mindestens - anzahl : 0;
    const size_t inhalt = praefixLaenge + nullen + anzahl;
    const size_t breite = static_cast<size_t>(u.breite);
    // The '0' flag counts only when the conversion is not left-aligned and has no precision. The
    // zeros go between the prefix and the digits: %05d of -42 gives "-0042", and %#06x of 255
    // gives "0x00ff".
    if (u.null && !u.links && u.praezision < 0 && breite > inhalt) {
        s.text(praefix, praefixLaenge);
        s.fuellen('0', breite - inhalt);
    } else {
        Auffuellen(s, u, inhalt, true);
        s.text(praefix, praefixLaenge);
    }
    s.fuellen('0', nullen);
    s.text(ziffern, anzahl);
    Auffuellen(s, u, inhalt, false);
}

}  // namespace

size_t TextFormatieren(char* ziel, size_t groesse, const char* format, const tTextArg* argumente, size_t anzahl) {
    // A null or zero-sized target writes nothing and returns 0.
    if (ziel == nullptr || groesse == 0) return 0;
    Schreiber s(ziel, groesse);
    // A null format yields the empty text.
    if (format == nullptr) return s.abschliessen();
    // A null argument array counts as no arguments, so every conversion that takes one prints '?'.
    if (argumente == nullptr) anzahl = 0;
    size_t naechstes = 0;
    const char* p = format;
    // Stops as soon as the buffer is full, so a long format is not scanned any further.
    while (*p != 0 && !s.voll()) {
        if (*p != '%') {
            s.zeichen(*p++);
            continue;
        }
        Umwandlung u;
        const char* danach = LeseUmwandlung(p + 1, u);
        if (danach == nullptr) {
            // Not a conversion of the formatter: copied as it stands, up to and
            // including the character that ended it.
            const char* ende = p + 1;
            while (*ende != 0 && std::strchr("-0+ #.0123456789hl", *ende) != nullptr) ++ende;
            // A lone '%' at the end leaves ende at the NUL, and only the '%' is copied. For "%5q",
            // all three characters are copied.
            if (*ende != 0) ++ende;
            s.text(p, static_cast<size_t>(ende - p));
            p = ende;
            continue;
        }
        p = danach;
        if (u.art == '%') {
            s.zeichen('%');
            continue;
        }
        // A missing argument prints a bare '?', with no width padding, and consumes nothing.
        if (naechstes >= anzahl) {
            s.zeichen('?');
            continue;
        }
        // Arguments are taken strictly in order, one per conversion other than %%.
        const tTextArg& a = argumente[naechstes++];
        if (u.art == 's') {
            if (a.art == tTextArg::TEXT) {
                if (a.text == nullptr) s.zeichen('?');
                else SchreibeText(s, u, a.text);
            } else {
                // The decimal digits, then width and precision as for a text.
                Umwandlung zahl;
                zahl.art = 'd';
                char ziffern[32];
                Schreiber z(ziffern, sizeof ziffern);
                SchreibeZahl(z, zahl, a.zahl);
                z.abschliessen();
                SchreibeText(s, u, ziffern);
            }
            continue;
        }
        // A text argument where a number is wanted is formatted as 0.
        const int64_t wert = a.art == tTextArg::ZAHL ? a.zahl : 0;
        if (u.art == 'c') {
            // Only the low byte is used. For 0, no byte is written but the width still pads: %3c
            // of 0 gives three blanks.
            const char c = static_cast<char>(static_cast<uint8_t>(wert));
            const size_t inhalt = c != 0 ? 1 : 0;
            Auffuellen(s, u, inhalt, true);
            if (c != 0) s.zeichen(c);
            Auffuellen(s, u, inhalt, false);
            continue;
        }
        SchreibeZahl(s, u, wert);
    }
    return s.abschliessen();
}

// The list's backing array lives until the end of the full expression that contains the call, so
// the pointer stays valid for the whole formatting.
size_t TextFormatieren(char* ziel, size_t groesse, const char* format, std::initializer_list<tTextArg> argumente) {
    return TextFormatieren(ziel, groesse, format, argumente.begin(), argumente.size());
}

// ---- look-ups --------------------------------------------------------------------------

namespace {

// Copies at most `max` characters of `text`, which is never read beyond `feld` bytes.
int32_t KopiereText(char* ziel, const char* text, size_t feld, int32_t max) {
    // ziel must hold min(max, feld) + 1 bytes. A max of 0 or below leaves ziel as an empty string.
    size_t n = 0;
    const size_t grenze = max > 0 ? static_cast<size_t>(max) : 0;
    // The feld bound stops the copy at the field's end even when the field holds no NUL.
    while (n < grenze && n < feld && text[n] != 0) {
        ziel[n] = text[n];
        ++n;
    }
    ziel[n] = 0;
    return static_cast<int32_t>(n);
}

// The cap used by the searches below. The field bounds of 254, 256 or 79 characters always limit
// the copy first.
constexpr int32_t TEXT_PUFFER = 256;  // every destination of the searches holds this much

}  // namespace

// Any value of general parameter 0 other than 1, including 0 and 2, gives English.
bool SpracheIstDeutsch() { return Lade(AllgParameter[0]) == 1; }

int32_t HoleTabellenText(char* ziel, const TextSatzZweisprachig* tabelle, int32_t anzahl, int32_t index,
                         int32_t max) {
    // A null target is left alone and counts as length 0.
    if (ziel == nullptr) return 0;
    const bool deutsch = SpracheIstDeutsch();
    // A null table or an index outside 0..anzahl-1, including the -1 from ZeileVon, gives the
    // not-found text in the current language.
    if (tabelle == nullptr || index < 0 || index >= anzahl) {
        const char* t = deutsch ? TEXT_NICHT_DEFINIERT_DE : TEXT_NICHT_DEFINIERT_EN;
        return KopiereText(ziel, t, std::strlen(t), max);
    }
    const TextSatzZweisprachig& satz = tabelle[index];
    // The sizeof - 1 bound means a German row that fills all 255 bytes is cut to 254 characters,
    // and an English one to 256.
    if (deutsch) return KopiereText(ziel, satz.acDeutsch, sizeof satz.acDeutsch - 1, max);
    return KopiereText(ziel, satz.acEnglisch, sizeof satz.acEnglisch - 1, max);
}

// The lower bounds must stay in ascending order for FehlerTextBereichVon. The first row's
// INT32_MIN bound catches every number below 100. Gaps, such as 71..99, fall through to a row
// index past its table and so to the not-found text.
const FehlerTextBereich FehlerTextTabellen[ANZAHL_FEHLER_TEXT_BEREICHE] = {
    {INT32_MIN, BetriebssystemFehlerTexte, ANZAHL_BETRIEBSSYSTEM_FEHLER_TEXTE, 60},
    {100, HardwareFehlerTexte, ANZAHL_HARDWARE_FEHLER_TEXTE, 100},
    {150, ParameterFehlerTexte, ANZAHL_PARAMETER_FEHLER_TEXTE, 150},
    {160, CanIoKonfigurationsTexte, ANZAHL_CAN_IO_KONFIGURATIONS_TEXTE, 160},
    {200, FeldbusFehlerTexte, ANZAHL_FELDBUS_FEHLER_TEXTE, 200},
    {250, AsiFehlerTexte, ANZAHL_ASI_FEHLER_TEXTE, 250},
    {300, CanSystemFehlerTexte, ANZAHL_CAN_SYSTEM_FEHLER_TEXTE, 300},
    {400, AntriebsStoerungTexte, ANZAHL_ANTRIEBS_STOERUNG_TEXTE, 400},
    {460, AntriebsWarnungTexte, ANZAHL_ANTRIEBS_WARNUNG_TEXTE, 460},
    {501, AblaufFehlerTexte, ANZAHL_ABLAUF_FEHLER_TEXTE, 501},
    {600, SerielleFehlerTexte, ANZAHL_SERIELLE_FEHLER_TEXTE, 600},
    {620, AbsolutwertFehlerTexte, ANZAHL_ABSOLUTWERT_FEHLER_TEXTE, 620},
    {700, AblaufFehlerTexte700, ANZAHL_ABLAUF_FEHLER_TEXTE_700, 700},
    {880, AntriebsParameterDateiTexte, ANZAHL_ANTRIEBS_PARAMETER_DATEI_TEXTE, 880},
    {900, AntriebsParameterVergleichTexte, ANZAHL_ANTRIEBS_PARAMETER_VERGLEICH_TEXTE, 900},
    {910, GantryFehlerTexte, ANZAHL_GANTRY_FEHLER_TEXTE, 910},
    {9000, KonfigurationsDateiTexte, ANZAHL_KONFIGURATIONS_DATEI_TEXTE, 9000},
    {109900, ModbusClientFehlerTexte, ANZAHL_MODBUS_CLIENT_FEHLER_TEXTE, 109900},
};

// Row 0 needs no test because its bound is INT32_MIN. For 105, the bound 150 stops the scan and
// row 1 is chosen, giving table row 5. For 109950, the last row is chosen and its row 50 lies
// outside the 3-row table.
const FehlerTextBereich& FehlerTextBereichVon(int32_t nummer) {
    // Lower bounds in ascending order: the last one not above the number.
    int32_t gewaehlt = 0;
    for (int32_t i = 1; i < ANZAHL_FEHLER_TEXT_BEREICHE; ++i) {
        if (nummer < FehlerTextTabellen[i].lUntergrenze) break;
        gewaehlt = i;
    }
    return FehlerTextTabellen[gewaehlt];
}

namespace {

// Row of `nummer` in a table with base `basis`, or -1 when it cannot be a row
// (also where the difference would not fit in 32 bits).
int32_t ZeileVon(int32_t nummer, int32_t basis, int32_t zeilen) {
    // The difference is taken in 64 bits because nummer near INT32_MIN minus a positive base would
    // overflow int32.
    const int64_t zeile = static_cast<int64_t>(nummer) - basis;
    return (zeile < 0 || zeile >= zeilen) ? -1 : static_cast<int32_t>(zeile);
}

}  // namespace

int32_t HoleFehlerFormat(char* ziel, int32_t nummer) {
    const FehlerTextBereich& b = FehlerTextBereichVon(nummer);
    // The default max of 254 applies, so ziel needs 255 bytes.
    return HoleTabellenText(ziel, b.pTabelle, b.lZeilen, ZeileVon(nummer, b.lBasis, b.lZeilen));
}

int32_t HoleAblaufFehlerFormat(char* ziel, int32_t nummer) {
    const TextSatzZweisprachig* tabelle = nullptr;
    int32_t zeilen = 0;
    int32_t basis = 0;
    // The ranges are tested from the top down. 705 lands in the one-row 700 table and gets the
    // not-found text. 605 gives row 5 of the serial table.
    if (nummer >= 910) {
        tabelle = GantryFehlerTexte, zeilen = ANZAHL_GANTRY_FEHLER_TEXTE, basis = 910;
    } else if (nummer >= 700) {
        tabelle = AblaufFehlerTexte700, zeilen = ANZAHL_ABLAUF_FEHLER_TEXTE_700, basis = 700;
    } else if (nummer >= 620) {
        tabelle = AbsolutwertFehlerTexte, zeilen = ANZAHL_ABSOLUTWERT_FEHLER_TEXTE, basis = 620;
    } else if (nummer >= 600) {
        tabelle = SerielleFehlerTexte, zeilen = ANZAHL_SERIELLE_FEHLER_TEXTE, basis = 600;
    } else if (nummer >= 501) {
        tabelle = AblaufFehlerTexte, zeilen = ANZAHL_ABLAUF_FEHLER_TEXTE, basis = 501;
    }
    // Numbers below 501 leave the table null and the row count 0, which HoleTabellenText turns
    // into the not-found text.
    const int32_t zeile = tabelle != nullptr ? ZeileVon(nummer, basis, zeilen) : -1;
    return HoleTabellenText(ziel, tabelle, zeilen, zeile);
}

char* SucheFehlertextZweisprachig(char* ziel, const TextSatzZweisprachig* tabelle, uint32_t code, int32_t zeilen) {
    if (ziel == nullptr) return ziel;
    const bool deutsch = SpracheIstDeutsch();
    for (int32_t i = 0; tabelle != nullptr && i < zeilen; ++i) {
        const TextSatzZweisprachig& satz = tabelle[i];
        // Only the first row with the code is taken, and the comparison is made on 32-bit
        // patterns. A negative lNummer such as -1 therefore matches the code 0xFFFFFFFF.
        if (static_cast<uint32_t>(satz.lNummer) != code) continue;
        // An English row can fill 256 characters, so ziel needs 257 bytes.
        if (deutsch) KopiereText(ziel, satz.acDeutsch, sizeof satz.acDeutsch - 1, TEXT_PUFFER);
        else KopiereText(ziel, satz.acEnglisch, sizeof satz.acEnglisch - 1, TEXT_PUFFER);
        return ziel;
    }
    const char* t = deutsch ? FEHLERTEXT_NICHT_DEFINIERT_DE : FEHLERTEXT_NICHT_DEFINIERT_EN;
    KopiereText(ziel, t, std::strlen(t), TEXT_PUFFER);
    return ziel;
}

char* SucheFehlertext(char* ziel, const AntriebsFehlerText* tabelle, uint32_t code, int32_t zeilen) {
    if (ziel == nullptr) return ziel;
    for (int32_t i = 0; tabelle != nullptr && i < zeilen; ++i) {
        if (tabelle[i].lCode != code) continue;
        KopiereText(ziel, tabelle[i].acText, sizeof tabelle[i].acText - 1, TEXT_PUFFER);
        return ziel;
    }
    // The not-found text here is always the German one, whatever the language parameter.
    KopiereText(ziel, FEHLERTEXT_NICHT_DEFINIERT_DE, std::strlen(FEHLERTEXT_NICHT_DEFINIERT_DE), TEXT_PUFFER);
    return ziel;
}

// Each thread has its own 256-byte buffer, so no lock is needed. The pointer returned from it
// stays valid only until that thread's next not-found call.
thread_local char acSystemFehlerText[256];

const char* SucheSystemFehlertext(const SystemFehlerText* tabelle, int32_t zeilen, int32_t code) {
    for (int32_t i = 0; tabelle != nullptr && i < zeilen; ++i) {
        // A match returns a pointer into the constant table itself, with no copy.
        if (tabelle[i].lCode == static_cast<uint32_t>(code)) return tabelle[i].acText;
    }
    // The message includes the code as signed decimal: for code 42, it reads "System-Fehler 42:
    // Kein Fehlertext definiert".
    TextFormatieren(acSystemFehlerText, sizeof acSystemFehlerText, "System-Fehler %d: %s",
                    {code, "Kein Fehlertext definiert"});
    return acSystemFehlerText;
}

const char* HoleSystemFehlertext(int32_t code) {
    // Negative codes are below 500 and so are searched in the first table.
    if (code < 500) return SucheSystemFehlertext(SystemFehlerTexte0, ANZAHL_SYSTEM_FEHLER_TEXTE_0, code);
    if (code < 1000) return SucheSystemFehlertext(SystemFehlerTexte500, ANZAHL_SYSTEM_FEHLER_TEXTE_500, code);
    if (code < 12000) return SucheSystemFehlertext(SocketFehlerTexte, ANZAHL_SOCKET_FEHLER_TEXTE, code);
    return SucheSystemFehlertext(EigeneFehlerTexte, ANZAHL_EIGENE_FEHLER_TEXTE, code);
}

// ---- drive fault tables ------------------------------------------------------------------

const AntriebsFehlerTabelle AntriebsFehlerTabellen[ANZAHL_ANTRIEBS_FEHLER_TABELLEN] = {
    {326, LinMotE1100_FehlerTexte, nullptr, ANZAHL_LINMOT_FEHLER_TEXTE, "A%d : %02Xhex - %s"},
    {349, LinMotB1100_FehlerTexte, nullptr, ANZAHL_LINMOT_FEHLER_TEXTE, "A%d : %02Xhex - %s"},
    {327, nullptr, Skarnavel_FehlerTexte, ANZAHL_SKARNAVEL_FEHLER_TEXTE, "A%d : %04Xhex - %s"},
    {332, nullptr, orbiDyn_FehlerTexte, ANZAHL_ORBIDYN_FEHLER_TEXTE, "A%d : %d - %s"},
    {345, nullptr, kinoTARS2_FehlerTexte, ANZAHL_KINOTAR_S2_FEHLER_TEXTE, "A%d : %04Xhex - %s"},
    {348, EPOS_FehlerTexte, nullptr, ANZAHL_EPOS_FEHLER_TEXTE, "A%d : %04Xhex - %s"},
    {377, nullptr, Rq3Rq8FehlerTexte, ANZAHL_RQ3_RQ8_FEHLER_TEXTE, "A%d : %04Xhex - %s"},
    {382, nullptr, QJRT_FehlerTexte, ANZAHL_QJRT_FEHLER_TEXTE, "A%d : %04Xhex - %s"},
};

const AntriebsFehlerTabelle* HoleAntriebsFehlerTabelle(int32_t fehlernummer) {
    // A linear scan over the eight rows; the first row with the number wins.
    for (const AntriebsFehlerTabelle& t : AntriebsFehlerTabellen) {
        if (t.lFehlernummer == fehlernummer) return &t;
    }
    return nullptr;
}

char* SucheAntriebsFehlertext(char* ziel, const AntriebsFehlerTabelle& tabelle, uint32_t code) {
    // A row whose bilingual table is set uses it; otherwise the single-language table is used. In
    // the table above, exactly one of the two is set in each row.
    if (tabelle.pZweisprachig != nullptr)
        return SucheFehlertextZweisprachig(ziel, tabelle.pZweisprachig, code, tabelle.lZeilen);
    return SucheFehlertext(ziel, tabelle.pEinsprachig, code, tabelle.lZeilen);
}

// ---- result of the console's program operations ---------------------------------------


namespace {
// Guards acProgrammBefehlMeldung between its writer, its clearer and its readers.
PrioMutex mtxProgrammOperation;
}

int32_t SetzeProgrammKopierMeldung(int32_t code) {
    {
        // The lock covers only the text. The flag below is set after the lock is released.
        std::lock_guard<PrioMutex> sperre(mtxProgrammOperation);
        char* text = VaduvProgrammBefehle.acProgrammBefehlMeldung;
        // The cap is the buffer size minus 1 so the NUL fits. A code outside 0..4 gives the
        // not-found text. The code is returned unchanged so callers can pass it on.
        HoleTabellenText(text, ProgrammOperationTexte, ANZAHL_PROGRAMM_OPERATION_TEXTE, code,
                         static_cast<int32_t>(sizeof VaduvProgrammBefehle.acProgrammBefehlMeldung) - 1);
    }
    // The release store follows the completed text, so a thread that reads the flag with acquire
    // and then calls HoleProgrammOperationText finds the whole message.
    VaduvProgrammBefehle.bProgrammBefehlMeldung.store(1, std::memory_order_release);
    return code;
}

void ProgrammOperationTextLoeschen() {
    std::lock_guard<PrioMutex> sperre(mtxProgrammOperation);
    // Only the first byte is cleared, which is enough since every reader stops at the NUL.
    VaduvProgrammBefehle.acProgrammBefehlMeldung[0] = 0;
}

size_t HoleProgrammOperationText(char* ziel, size_t groesse) {
    if (ziel == nullptr || groesse == 0) return 0;
    // Taking the same lock as the writer prevents a copy of a half-written text.
    std::lock_guard<PrioMutex> sperre(mtxProgrammOperation);
    size_t k = 0;
    const char* text = VaduvProgrammBefehle.acProgrammBefehlMeldung;
    // The loop is bounded by both the caller's size and the field size minus one, so a text
    // without a NUL is never read past its field.
    while (k + 1 < groesse && k + 1 < sizeof VaduvProgrammBefehle.acProgrammBefehlMeldung && text[k] != 0) {
        ziel[k] = text[k];
        ++k;
    }
    ziel[k] = 0;
    return k;
}
