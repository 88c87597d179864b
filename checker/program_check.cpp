// The whole-program check: every line, then the checks of the text as a whole
// (END present, line count, labels defined once, CASE blocks closed by ELSE).
#include <atomic>
#include <cstring>

#include "checker/checker.h"
#include "checker/message.h"
#include "platform/platform.h"

namespace {

constexpr int32_t ZEILEN_JE_PAUSE = 1001;

std::atomic<tGrundstellungsHalter> grundstellungsHalter{nullptr};

bool BeginntMit(const char* p, const char* ende, const char* text) {
    const size_t n = std::strlen(text);
    return static_cast<size_t>(ende - p) >= n && std::memcmp(p, text, n) == 0;
}

// The position of the CR that ends the line of p, or the end of the text.
const char* ZeilenEnde(const char* p, const char* ende) {
    while (p < ende && *p != '\r') ++p;
    return p;
}

int32_t AnzahlZeilen(const char* anfang, const char* ende) {
    int32_t zeilen = 0;
    for (const char* p = anfang; p < ende; ++p) {
        if (*p == '\r') ++zeilen;
    }
    return zeilen;
}

// Message of an error of the text as a whole: the program name, four LF, the text.
void GanzTextFehler(int32_t code) {
    lKompilerFehler = code;
    tMeldungsText meldung(acKompilerFehlerText, KOMPILER_FEHLER_TEXT_GROESSE);
    meldung.Text(ProgrammZeilenName(lAktuellesProgramm));
    meldung.Zeichen('\n', 4);
    meldung.FehlerText(code);
}

bool IstMarkenTrenner(const char* p, const char* ende) {
    if (p >= ende) return true;
    const char c = *p;
    return c == ' ' || c == ';' || c == '\t' || c == '\r';
}

// Two label names in the text are equal when every compared character matched
// and both ended together at a blank, ";", TAB or CR.
bool MarkenGleich(const char* a, const char* b, const char* ende) {
    for (;;) {
        const bool endeA = IstMarkenTrenner(a, ende);
        const bool endeB = IstMarkenTrenner(b, ende);
        if (endeA || endeB) return endeA && endeB;
        if (*a != *b) return false;
        ++a;
        ++b;
    }
}

// Every label may be defined once.
bool PruefeSprungmarken(const char* anfang, const char* ende) {
    int32_t zeile = 1;
    for (const char* p = anfang; p < ende; ++p) {
        const char c = *p;
        if (c == '\r') {
            ++zeile;
        } else if (c == ';') {
            p = ZeilenEnde(p, ende) - 1;
        } else if (c == '$' && p + 1 < ende) {
            const int32_t zweite = SucheDoppelteSprungmarke(p + 1, p + 1, zeile);
            if (zweite != 0) {
                tMeldungsText meldung(acKompilerFehlerText, KOMPILER_FEHLER_TEXT_GROESSE);
                meldung.Text(ProgrammZeilenName(lAktuellesProgramm));
                meldung.Zeichen('\n');
                meldung.ZahlenPaar(zeile, zweite);
                meldung.Zeichen('\n');
                const char* name = p + 1;
                const char* q = name;
                while (q < ende && *q != ' ' && *q != ';' && *q != '\r') ++q;
                meldung.Zeichen('$');
                size_t laenge = static_cast<size_t>(q - name);
                const size_t schluss = 4 + tMeldungsText::FehlerTextLaenge(KF_SPRUNGMARKE_DOPPELT);
                const size_t raum = meldung.Frei() > schluss ? meldung.Frei() - schluss : 0;
                if (laenge > raum) laenge = raum;
                meldung.Text(name, laenge);
                meldung.Zeichen('\n');
                meldung.Text("-+");
                meldung.Zeichen('\n');
                // The label scan keeps lKompilerFehler as it is.
                meldung.FehlerText(KF_SPRUNGMARKE_DOPPELT);
                return false;
            }
        }
    }
    return true;
}

void StrukturFehler(int32_t code, int32_t zeile, const char* p, const char* ende) {
    lKompilerFehler = code;
    tMeldungsText meldung(acKompilerFehlerText, KOMPILER_FEHLER_TEXT_GROESSE);
    meldung.Text(ProgrammZeilenName(lAktuellesProgramm));
    meldung.Zeichen('\n');
    meldung.Zahl(zeile);
    meldung.Zeichen('\n');
    const char* q = p < ende ? p : ende;
    size_t laenge = 0;
    while (q + laenge < ende && q[laenge] != '\r' && q[laenge] != 0) ++laenge;
    const size_t schluss = 3 + tMeldungsText::FehlerTextLaenge(code);
    const size_t raum = meldung.Frei() > schluss ? meldung.Frei() - schluss : 0;
    if (laenge > raum) laenge = raum;
    meldung.Text(q, laenge);
    meldung.Zeichen('\n');
    meldung.Zeichen('+');
    meldung.Zeichen('\n');
    meldung.FehlerText(code);
}

// Every CASE block consists of case lines "(" closed by an ELSE line, and no
// ELSE stands outside a block. Text in double quotes (a string literal) is not
// looked at, so a literal that holds "CASE." or "ELSE " does not count.
bool PruefeStruktur(const char* anfang, const char* ende) {
    int32_t zeile = 1;
    const char* p = anfang;
    // Steps behind the CR of the line of p (or to the end of the text).
    auto naechsteZeile = [&]() {
        p = ZeilenEnde(p, ende);
        if (p < ende) {
            ++p;
            ++zeile;
        }
    };
    while (p < ende) {
        const char c = *p;
        if (c == '\r') {
            ++zeile;
            ++p;
        } else if (c == ';' || c == 'G') {
            naechsteZeile();
        } else if (c == '"') {
            ++p;
            while (p < ende && *p != '"' && *p != '\r') ++p;
            if (p < ende && *p == '"') ++p;
        } else if (BeginntMit(p, ende, "CASE.")) {
            naechsteZeile();
            for (;;) {
                if (p >= ende || *p == 0) {
                    StrukturFehler(KF_CASE_ELSE, zeile, p, ende);
                    return false;
                }
                while (p < ende && *p == ' ') ++p;
                const char d = p < ende ? *p : 0;
                if (d == '(') {
                    naechsteZeile();
                    continue;
                }
                if (d == 'E') {
                    if (BeginntMit(p, ende, "ELSE")) {
                        p += 4;
                        break;
                    }
                    StrukturFehler(KF_CASE_ELSE, zeile, p, ende);
                    return false;
                }
                if (d == 0) {
                    StrukturFehler(KF_CASE_ELSE, zeile, p, ende);
                    return false;
                }
                StrukturFehler(KF_CASE_ZEICHEN, zeile, p, ende);
                return false;
            }
        } else if (BeginntMit(p, ende, "ELSE ")) {
            StrukturFehler(KF_CASE_EROEFFNUNG, zeile, p, ende);
            return false;
        } else {
            ++p;
        }
    }
    return true;
}

}  // namespace

void GrundstellungsHalterRegistrieren(tGrundstellungsHalter halter) { grundstellungsHalter = halter; }

void GrundstellungHalten() {
    const tGrundstellungsHalter halter = grundstellungsHalter.load();
    if (halter != nullptr) halter();
}

int32_t SyntaxPruefungSprungmarken() { return PruefeSprungmarken(pQuelltextAnfang, pQuelltextEnde) ? 1 : 0; }

int32_t SyntaxPruefungCaseStruktur() { return PruefeStruktur(pQuelltextAnfang, pQuelltextEnde) ? 1 : 0; }

int32_t SucheDoppelteSprungmarke(const char* ab, const char* name, int32_t zeile) {
    // Read character by character, a CR counts a line and a ";" skips to the CR
    // of its line. The same search, faster: every "$" from `ab` on that no ";"
    // precedes on its line (from `ab` on), compared with the name; the lines are
    // counted only for the "$" that matches.
    const char* const ende = pQuelltextEnde;
    const char* p = ab;
    while (p < ende) {
        const char* dollar = static_cast<const char*>(std::memchr(p, '$', static_cast<size_t>(ende - p)));
        if (dollar == nullptr) return 0;
        p = dollar + 1;
        bool kommentar = false;
        for (const char* q = dollar; q > ab && q[-1] != '\r';) {
            --q;
            if (*q == ';') {
                kommentar = true;
                break;
            }
        }
        if (kommentar || !MarkenGleich(dollar + 1, name, ende)) continue;
        for (const char* q = ab; q < dollar; ++q) {
            if (*q == '\r') ++zeile;
        }
        return zeile;
    }
    return 0;
}

int32_t SyntaxPruefungProgramm() {
    const char* const gemerkt = pQuellPosition;
    const char* const anfang = pQuelltextAnfang;
    const char* const ende = pQuelltextEnde;
    pQuellPosition = anfang;
    bSprungzielPruefen = 1;
    bProgrammPruefungLaeuft = 1;
    bEndGefunden = 0;
    lSyntaxZeile = 1;

    int32_t ergebnis = 1;
    int32_t zeilenBisPause = ZEILEN_JE_PAUSE;
    while (pQuellPosition < ende) {
        const int32_t zeileOk = SyntaxPruefungZeile(0);
        // The basic-position program stays off while the text is checked.
        GrundstellungHalten();
        if (!zeileOk) {
            ergebnis = 0;
            break;
        }
        pQuellPosition = ZeilenEnde(pQuellPosition, ende) + 1;
        ++lSyntaxZeile;
        if (--zeilenBisPause <= 0) {
            Sleep(1);
            zeilenBisPause = ZEILEN_JE_PAUSE;
        }
    }

    if (ergebnis) {
        if (!bEndGefunden) {
            GanzTextFehler(KF_END_FEHLT);
            ergebnis = 0;
        } else if (AnzahlZeilen(anfang, ende) > MAX_PROGRAMM_ZEILEN) {
            GanzTextFehler(KF_ZU_VIELE_ZEILEN);
            ergebnis = 0;
        } else if (!PruefeSprungmarken(anfang, ende)) {
            ergebnis = 0;
        } else if (!PruefeStruktur(anfang, ende)) {
            ergebnis = 0;
        }
    }

    pQuellPosition = gemerkt;
    bSprungzielPruefen = 0;
    bProgrammPruefungLaeuft = 0;
    return ergebnis;
}
