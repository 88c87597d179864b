// Unit 90 of the system console: the page of the stored ZNX programs. The
// console pages through the sorted list ten rows at a time, positions it by
// typed letters, puts a row's name into a STRING variable and hands copy,
// rename and delete of the chosen program to the operating-mode thread, whose
// result it reads back as a text and a flag.
//
// The first row F is a 0-based list position. The rows the console has read
// are marked; the number of leading marked rows R is the page height, and
// M = P - R the last first row (P the programs in the list).
#include <cctype>
#include <cstring>
#include <mutex>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "core/texts.h"
#include "modbus/modbus_frame.h"
#include "modbus/servers.h"
#include "platform/shared.h"
#include "programs/store.h"

namespace {

constexpr int32_t ZEILEN = 10;
constexpr int32_t ZEILE_BREITE = 22;   // a row or the search letters, filled with blanks
constexpr int32_t TEXT_BREITE = 80;    // texts 12000 to 14000
constexpr int32_t SUCH_ZEICHEN = static_cast<int32_t>(sizeof VaduvProgrammListe.acSuchBuchstaben) - 1;
constexpr int32_t SUCH_BUCHSTABEN = 18;  // letters that take part in the search
constexpr int32_t NAME_ZEICHEN = VADUV_NAME_GROESSE;  // text 13000 keeps all 80 characters
static_assert(sizeof VaduvProgrammBefehle.acNeuerProgrammName > NAME_ZEICHEN);

// The rows' text when there is no list: German for languages 0 and 1, English for 2.
constexpr const char* KEINE_LISTE_DE = "Keine ZNX-Programm-Liste";
constexpr const char* KEINE_LISTE_EN = "No list of ZNX-Programs";

int32_t Anzahl() { return VaduvProgrammListe.wProgrammAnzahl.load(); }
int32_t ErsteZeile() { return VaduvProgrammListe.sErsteProgrammZeile.load(); }
void ErsteZeileSetzen(int32_t f) { VaduvProgrammListe.sErsteProgrammZeile = static_cast<int16_t>(f); }

// Copies `text` without its NUL, fills with blanks up to `breite` and writes a
// NUL; a longer text is copied whole. `ziel` holds max(text, breite) + 1 bytes.
void VaduvTextFuellen(char* ziel, const char* text, int32_t breite) {
    int32_t n = static_cast<int32_t>(std::strlen(text));
    std::memcpy(ziel, text, static_cast<size_t>(n));
    while (n < breite) ziel[n++] = ' ';
    ziel[n] = 0;
}

// The name of the program at list position p into `name` (PROGRAMMNAME_MAX + 2
// bytes); false when the position or the row it names lies outside.
bool ListenName(int32_t p, char* name) {
    name[0] = 0;
    if (p < 0 || p >= Anzahl() || p >= MAX_PROGRAMME) return false;
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    // The count read above may still be the one of a list just rebuilt.
    if (p >= lAnzahlIndexListe.load()) return false;
    const uint32_t zeile = ProgrammIndexListe[p];
    if (zeile >= static_cast<uint32_t>(lAnzahlProgramme.load()) || zeile >= MAX_PROGRAMME) return false;
    TextFeldLaden(name, TVXProgramme[zeile].Name, PROGRAMMNAME_MAX + 1);
    return true;
}

// Number of leading marked rows (R), stored in the list state.
int32_t VaduvListenZeilenZaehlen() {
    int32_t r = 0;
    while (r < ZEILEN && Lade(VaduvProgrammListe.abZeileGelesen[r]) != 0) ++r;
    VaduvProgrammListe.wGeleseneZeilen = static_cast<uint16_t>(r);
    return r;
}

// Positions the list at the typed letters: letter i is compared with
// character i of the names from the position of the previous hit on.
void VaduvProgrammSuchen() {
    const int32_t p = Anzahl();
    int32_t j = 0;
    int32_t treffer = -1;
    for (int32_t i = 0; i < SUCH_BUCHSTABEN; ++i) {
        const char c = static_cast<char>(
            std::toupper(static_cast<unsigned char>(Lade(VaduvProgrammListe.acSuchBuchstaben[i]))));
        if (c == ' ' || c == 0) break;
        char name[PROGRAMMNAME_MAX + 2];
        while (j < p && !(ListenName(j, name) && static_cast<int32_t>(std::strlen(name)) > i && name[i] == c)) ++j;
        if (j >= p) break;
        treffer = j;
    }
    if (treffer < 0) return;
    const int32_t r = VaduvListenZeilenZaehlen();
    if (r < p) ErsteZeileSetzen(treffer < p - r ? treffer : p - r);
}

// The text of row k before it is filled.
void ZeilenText(int32_t k, char* text) {
    const int32_t p = Anzahl();
    const int32_t f = ErsteZeile();
    if (p == 0) {
        std::strcpy(text, Lade(AllgParameter[0]) == 2 ? KEINE_LISTE_EN : KEINE_LISTE_DE);
    } else if (f < p) {
        if (!ListenName(f + k, text)) std::strcpy(text, "- ? -");
    } else {
        std::strcpy(text, ". ? .");
    }
}

// A text register: min(2c, breite) bytes of the text filled to `breite`.
void TextAnhaengen(ModbusRahmen& r, const char* text, int32_t breite, int32_t anzahl) {
    char gefuellt[TEXT_BREITE + 8];
    char kurz[TEXT_BREITE + 1];
    std::strncpy(kurz, text, TEXT_BREITE);
    kurz[TEXT_BREITE] = 0;
    VaduvTextFuellen(gefuellt, kurz, breite);
    ModbusBytes(r, gefuellt, 2 * anzahl < breite ? 2 * anzahl : breite);
}

// A name field as text, at most its 80 characters (`ziel` holds 81 bytes).
template <size_t N>
void FeldLesen(const char (&feld)[N], char* ziel) {
    TextFeldLaden(ziel, feld, N < VADUV_NAME_GROESSE + 1 ? N : VADUV_NAME_GROESSE + 1);
}

// `feld` := the request's text from byte 13 on (its byte count, at most
// what arrived and at most `max` characters) and a NUL.
void TextSchreiben(const ModbusRahmen& r, char* feld, int32_t max) {
    int32_t n = ModbusSchreibDatenBytes(r);
    if (n > max) n = max;
    for (int32_t i = 0; i < n; ++i) Speichere(feld[i], static_cast<char>(ModbusAnfrageByte(r, 13 + i)));
    Speichere(feld[n], '\0');
}

template <size_t N>
void NameSchreiben(char (&feld)[N], const char* name) {
    const size_t n = std::strlen(name);
    for (size_t i = 0; i < N; ++i) Speichere(feld[i], i < n ? name[i] : '\0');
}

void Lesen(ModbusRahmen& r) {
    ModbusLeseAntwort(r);
    const int32_t anzahl = r.sAnzahl <= 0 ? 0 : (r.sAnzahl > 125 ? 125 : r.sAnzahl);
    for (int32_t k = 0; k < anzahl; ++k) {
        const int32_t adresse = r.wStartAdresse + k;
        if (adresse == 1) {
            ModbusWort(r, static_cast<uint16_t>(Anzahl()));
        } else if (adresse == 2) {
            ModbusWort(r, static_cast<uint16_t>(ErsteZeile()));
        } else if (adresse == 22) {
            ModbusWort(r, VaduvProgrammBefehle.bProgrammBefehlMeldung.load() != 0 ? 0x0101 : 0);
        } else if (k == 0 && adresse % 1000 == 0 && adresse >= 1000 && adresse <= 14000) {
            // A text answers only a read that starts at it, and ends it.
            const int32_t nummer = adresse / 1000;
            char text[TEXT_BREITE + 8];
            if (nummer <= ZEILEN) {
                ZeilenText(nummer - 1, text);
                Speichere(VaduvProgrammListe.abZeileGelesen[nummer - 1], uint8_t{1});
                TextAnhaengen(r, text, ZEILE_BREITE, anzahl);
            } else if (nummer == 11) {
                TextFeldLaden(text, VaduvProgrammListe.acSuchBuchstaben, sizeof VaduvProgrammListe.acSuchBuchstaben);
                TextAnhaengen(r, text, ZEILE_BREITE, anzahl);
            } else if (nummer == 12 || nummer == 13) {
                if (nummer == 12) {
                    FeldLesen(VaduvProgrammBefehle.acGewaehltesProgramm, text);
                } else {
                    FeldLesen(VaduvProgrammBefehle.acNeuerProgrammName, text);
                }
                TextAnhaengen(r, text, TEXT_BREITE, anzahl);
            } else if (nummer == 14) {
                HoleProgrammOperationText(text, TEXT_BREITE + 1);
                TextAnhaengen(r, text, TEXT_BREITE, anzahl);
            }
            return;
        } else {
            ModbusWort(r, 0);
        }
    }
}

// Registers 17 and 23: a new program operation starts from the page shown.
void OperationBeginnen(std::atomic<uint16_t>& seitenAnforderung, uint16_t v) {
    if (v == 0) return;
    ProgrammOperationTextLoeschen();
    NameSchreiben(VaduvProgrammBefehle.acNeuerProgrammName, "");
    VaduvProgrammBefehle.bProgrammBefehlMeldung = 0;
    VaduvProgrammBefehle.wRueckkehrSeite = BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer.load();
    seitenAnforderung = v;
}

int32_t Begrenzt(int32_t f, int32_t m) { return f > m ? m : (f < 0 ? 0 : f); }

void Schreiben6(const ModbusRahmen& r) {
    const int32_t adresse = r.wStartAdresse;
    const int32_t v = r.sAnzahl;  // signed for the positions
    const uint16_t w = static_cast<uint16_t>(r.sAnzahl);
    if (adresse >= 2 && adresse <= 6) {
        const int32_t rZeilen = VaduvListenZeilenZaehlen();
        const int32_t p = Anzahl();
        const int32_t m = p - rZeilen;
        const int32_t f = ErsteZeile();
        switch (adresse) {
            case 2: ErsteZeileSetzen(rZeilen < p ? Begrenzt(v, m) : 0); break;
            case 3: ErsteZeileSetzen(rZeilen < p ? Begrenzt(f - v, m) : 0); break;
            case 4: ErsteZeileSetzen(rZeilen < p ? Begrenzt(f + v, m) : 0); break;
            case 5: ErsteZeileSetzen(0); break;
            case 6:
                if (rZeilen < p) ErsteZeileSetzen(m);
                break;
            default: break;
        }
        return;
    }
    if (adresse >= 7 && adresse <= 16) {
        // STRING v (index v - 1) gets the name of the row's program: STRING 1
        // to 64, as every other door numbers them; 0 and numbers above 64 do
        // not exist.
        const uint16_t n = static_cast<uint16_t>(w - 1);
        char name[PROGRAMMNAME_MAX + 2];
        if (n < ANZAHL_STRINGVARIABLEN && StringVariablen != nullptr &&
            ListenName(ErsteZeile() + adresse - 7, name)) {
            char* ziel = StringVariablen[n];
            const size_t laenge = std::strlen(name);
            for (size_t i = 0; i < STRINGVARIABLE_LAENGE; ++i) Speichere(ziel[i], i < laenge ? name[i] : '\0');
            NameSchreiben(VaduvProgrammBefehle.acGewaehltesProgramm, name);
        }
        return;
    }
    switch (adresse) {
        case 17: OperationBeginnen(VaduvProgrammBefehle.wKopierSeite, w); break;
        case 23: OperationBeginnen(VaduvProgrammBefehle.wUmbenennSeite, w); break;
        case 18:
            if (const uint16_t seite = VaduvProgrammBefehle.wRueckkehrSeite.load(); seite != 0) VaduvProgrammBefehle.wKopierSeite = seite;
            break;
        case 19: VaduvProgrammBefehle.bKopierAuftrag = 1; break;
        case 20: VaduvProgrammBefehle.bUmbenennAuftrag = 1; break;
        case 21: VaduvProgrammBefehle.bLoeschAuftrag = 1; break;
        default: break;
    }
}

}  // namespace

void VaduvModbusProgrammListe(ModbusRahmen& r) {
    switch (r.cFunctionCode) {
        case 3:
        case 4: Lesen(r); return;
        case 6:
            Schreiben6(r);
            ModbusSchreibAntwort(r);
            return;
        case 16:
            if (r.wStartAdresse == 11000) {
                // The field holds 43 letters and its NUL; only 18 take part in the search.
                TextSchreiben(r, VaduvProgrammListe.acSuchBuchstaben, SUCH_ZEICHEN);
                VaduvProgrammSuchen();
            } else if (r.wStartAdresse == 13000) {
                TextSchreiben(r, VaduvProgrammBefehle.acNeuerProgrammName, NAME_ZEICHEN);
                VaduvProgrammBefehle.bProgrammBefehlMeldung = 0;
            }
            ModbusSchreibAntwort(r);
            return;
        default: return;
    }
}
