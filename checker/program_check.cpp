// The whole-program check: every line, then the checks of the text as a whole
// (END present, line count, labels defined once, CASE blocks closed by ELSE).
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// A "$" of the text that no ";" precedes on its line. Its name runs from behind
// the "$" up to the next blank, ";", TAB or CR, or up to the end of the text; a
// "$" inside a name starts a name of its own.
struct tMarkenStelle {
    std::string_view name;
    int32_t zeile = 0;
    bool hinterTab = false;    // a TAB stands before the "$" on its line
    bool bisTextEnde = false;  // no separator ends the name before the end of the text
};

// The labels of one text, gathered in one pass over it: every "$" in text order
// (for the duplicate check) and the names a jump may lead to. A jump target is
// the name of a "$" that neither a ";" nor a TAB precedes on its line and that a
// separator ends before the end of the text.
struct tMarkenIndex {
    const char* anfang = nullptr;
    const char* ende = nullptr;
    bool gueltig = false;
    std::vector<tMarkenStelle> stellen;
    std::unordered_set<std::string_view> sprungziele;

    void Aufbauen(const char* textAnfang, const char* textEnde) {
        Verwerfen();
        anfang = textAnfang;
        ende = textEnde;
        int32_t zeile = 1;
        bool tab = false;
        size_t offen = 0;  // stellen[offen..] still wait for the end of their names
        auto namenSchliessen = [&](const char* schluss, bool textEnde) {
            for (; offen < stellen.size(); ++offen) {
                tMarkenStelle& s = stellen[offen];
                s.name = std::string_view(s.name.data(), static_cast<size_t>(schluss - s.name.data()));
                s.bisTextEnde = textEnde;
            }
        };
        for (const char* p = textAnfang; p < textEnde; ++p) {
            const char c = *p;
            if (c == '$') {
                tMarkenStelle s;
                s.name = std::string_view(p + 1, 0);
                s.zeile = zeile;
                s.hinterTab = tab;
                stellen.push_back(s);
            } else if (c == ' ' || c == '\t') {
                namenSchliessen(p, false);
                if (c == '\t') tab = true;
            } else if (c == '\r') {
                namenSchliessen(p, false);
                ++zeile;
                tab = false;
            } else if (c == ';') {
                // The rest of the line is a comment: no "$" in it counts.
                namenSchliessen(p, false);
                p = ZeilenEnde(p, textEnde) - 1;
            }
        }
        namenSchliessen(textEnde, true);
        sprungziele.reserve(stellen.size());
        for (const tMarkenStelle& s : stellen) {
            if (!s.hinterTab && !s.bisTextEnde) sprungziele.insert(s.name);
        }
        gueltig = true;
    }

    void Verwerfen() {
        gueltig = false;
        anfang = nullptr;
        ende = nullptr;
        // Given back, not kept for the next text.
        std::vector<tMarkenStelle>().swap(stellen);
        std::unordered_set<std::string_view>().swap(sprungziele);
    }

    bool GiltFuer(const char* textAnfang, const char* textEnde) const {
        return gueltig && anfang == textAnfang && ende == textEnde;
    }
};

// The index of the text under the program check, while it runs.
tMarkenIndex pruefIndex;

// Message of a label defined twice: the program name, the lines of both
// definitions, the name (from behind the "$" up to a blank, ";" or CR), "-+".
void DoppelteMarkeMelden(const char* name, const char* ende, int32_t zeile, int32_t zweite) {
    tMeldungsText meldung(acKompilerFehlerText, KOMPILER_FEHLER_TEXT_GROESSE);
    meldung.Text(ProgrammZeilenName(lAktuellesProgramm));
    meldung.Zeichen('\n');
    meldung.ZahlenPaar(zeile, zweite);
    meldung.Zeichen('\n');
    const char* q = name;
    while (q < ende && *q != ' ' && *q != ';' && *q != '\r') ++q;
    meldung.Zeichen('$');
    size_t laenge = static_cast<size_t>(q - name);
    const size_t schluss = 4 + tMeldungsText::FehlerTextLaenge(KF_SPRUNGMARKE_DOPPELT);
    const size_t raum = meldung.FreiVor(schluss);
    if (laenge > raum) laenge = raum;
    meldung.Text(name, laenge);
    meldung.Zeichen('\n');
    meldung.Text("-+");
    meldung.Zeichen('\n');
    // The label scan keeps lKompilerFehler as it is.
    meldung.FehlerText(KF_SPRUNGMARKE_DOPPELT);
}

// Every label may be defined once. Of several labels defined more than once the
// one whose first definition comes first is reported, with the line of that
// definition and of the next one of the same name.
bool PruefeSprungmarken(const tMarkenIndex& index) {
    const std::vector<tMarkenStelle>& stellen = index.stellen;
    constexpr size_t GEPAART = SIZE_MAX;
    // The first definition of each name, until the next one is seen.
    std::unordered_map<std::string_view, size_t> erste;
    erste.reserve(stellen.size());
    size_t erstePaar = GEPAART;
    size_t zweitePaar = 0;
    for (size_t i = 0; i < stellen.size(); ++i) {
        const auto [eintrag, neu] = erste.try_emplace(stellen[i].name, i);
        if (neu || eintrag->second == GEPAART) continue;
        if (eintrag->second < erstePaar) {
            erstePaar = eintrag->second;
            zweitePaar = i;
        }
        eintrag->second = GEPAART;
    }
    if (erstePaar == GEPAART) return true;
    const tMarkenStelle& e = stellen[erstePaar];
    DoppelteMarkeMelden(e.name.data(), index.ende, e.zeile, stellen[zweitePaar].zeile);
    return false;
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
    const size_t raum = meldung.FreiVor(schluss);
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


int32_t SyntaxPruefungSprungmarken() {
    tMarkenIndex index;
    index.Aufbauen(pQuelltextAnfang, pQuelltextEnde);
    return PruefeSprungmarken(index) ? 1 : 0;
}

int32_t SprungmarkeImPruefIndex(const char* name) {
    if (!pruefIndex.GiltFuer(pQuelltextAnfang, pQuelltextEnde)) return -1;
    return pruefIndex.sprungziele.contains(std::string_view(name)) ? 1 : 0;
}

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
    // The jump targets of the lines and the duplicate check look the labels up here.
    pruefIndex.Aufbauen(anfang, ende);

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
        } else if (!PruefeSprungmarken(pruefIndex)) {
            ergebnis = 0;
        } else if (!PruefeStruktur(anfang, ende)) {
            ergebnis = 0;
        }
    }

    pruefIndex.Verwerfen();
    pQuellPosition = gemerkt;
    bSprungzielPruefen = 0;
    bProgrammPruefungLaeuft = 0;
    return ergebnis;
}
