// The symbol tables and their defaults.
#include "core/symbols.h"

#include <cstring>

#include "core/config.h"
#include "core/texts.h"
#include "platform/shared.h"
#include "platform/mutex.h"

tSymboltabelle Symboltabelle;
// Taken by InitSymboltabellen, SymbolTextKopieren and SymbolTextSchreiben while they read or write
// a record's text fields.
PrioMutex SymbolSperre;

namespace {

// Blanks written into each symbol at initialisation; Leerzeichen terminates after them, so
// acSymbol needs at least 23 bytes.
constexpr size_t SYMBOL_LEERZEICHEN = 22;
// Blanks written into each comment; with the terminator, acKommentar needs at least 53 bytes.
constexpr size_t KOMMENTAR_LEERZEICHEN = 52;

// Which language values give a text to a table.
enum class tSprachWahl {
    DEUTSCH_AUSSER_2,  // 2 English, every other value German
    // Used by the System-N-Register and axis tables: with language 0, for example, their comments
    // stay blank.
    NUR_1_ODER_2,      // 1 German, 2 English, every other value no text
};

struct tTabellenBeschreibung {
    tSymbolSatz* saetze;
    int32_t anzahl;
    const char* deutsch;
    const char* englisch;
    tSprachWahl wahl;
};

// Gives a table number's records, count, default texts and language rule. It checks no range, so
// callers pass only 0 up to ANZAHL_SYMBOLTABELLEN - 1.
const tTabellenBeschreibung& Beschreibung(int32_t tabelle) {
    static const tTabellenBeschreibung tabellen[ANZAHL_SYMBOLTABELLEN] = {
        {Symboltabelle.Eingaenge, ANZAHL_SYMBOL_EINGAENGE, "Eingang %d", "input %d", tSprachWahl::DEUTSCH_AUSSER_2},
        {Symboltabelle.Ausgaenge, ANZAHL_SYMBOL_AUSGAENGE, "Ausgang %d", "output %d", tSprachWahl::DEUTSCH_AUSSER_2},
        {Symboltabelle.Merker, ANZAHL_SYMBOL_MERKER, "Merker %d", "Marker %d", tSprachWahl::DEUTSCH_AUSSER_2},
        {Symboltabelle.NRegister, ANZAHL_SYMBOL_N_REGISTER, "N-Register %d", "N-Register %d",
         tSprachWahl::DEUTSCH_AUSSER_2},
        {Symboltabelle.RRegister, ANZAHL_SYMBOL_R_REGISTER, "R-Register %d", "R-Register %d",
         tSprachWahl::DEUTSCH_AUSSER_2},
        {Symboltabelle.SystemMerker, ANZAHL_SYMBOL_SYSTEM_MERKER, "System-Merker %d", "System-Marker %d",
         tSprachWahl::DEUTSCH_AUSSER_2},
        {Symboltabelle.SystemNRegister, ANZAHL_SYMBOL_SYSTEM_N_REGISTER, "System-N-Register %d",
         "System-N-Register %d", tSprachWahl::NUR_1_ODER_2},
        {Symboltabelle.SystemRRegister, ANZAHL_SYMBOL_SYSTEM_R_REGISTER, "System-R-Register %d",
         "System-R-Register %d", tSprachWahl::DEUTSCH_AUSSER_2},
        {Symboltabelle.StringVariablen, ANZAHL_SYMBOL_STRING_VARIABLEN, "STRING %d", "STRING %d",
         tSprachWahl::DEUTSCH_AUSSER_2},
        {Symboltabelle.Achsen, ANZAHL_SYMBOL_ACHSEN, "Achse %d", "axis %d", tSprachWahl::NUR_1_ODER_2},
    };
    return tabellen[tabelle];
}

// The default text of a table for a language, or nullptr when it keeps blanks.
const char* DefaultText(const tTabellenBeschreibung& b, int32_t sprache) {
    // English wins in every table for language 2; language 0 gives German for the inputs but
    // nullptr for the axes.
    if (sprache == 2) return b.englisch;
    if (b.wahl == tSprachWahl::DEUTSCH_AUSSER_2 || sprache == 1) return b.deutsch;
    return nullptr;
}

// Writes anzahl blanks and a terminator after them, so ziel must hold anzahl + 1 bytes.
void Leerzeichen(char* ziel, size_t anzahl) {
    std::memset(ziel, ' ', anzahl);
    ziel[anzahl] = '\0';
}

// Returns the field chosen by feld and its size through groesse. An unknown field number gives
// nullptr and size 0, which the callers turn into -1.
char* Feld(tSymbolSatz& s, int32_t feld, size_t& groesse) {
    switch (feld) {
        case SYMBOL_FELD_SYMBOL: groesse = sizeof s.acSymbol; return s.acSymbol;
        case SYMBOL_FELD_KOMMENTAR: groesse = sizeof s.acKommentar; return s.acKommentar;
        case SYMBOL_FELD_KOMMENTAR2: groesse = sizeof s.acKommentar2; return s.acKommentar2;
        default: groesse = 0; return nullptr;
    }
}

}  // namespace

// Resets every table to blank symbols and default comments in the language of AllgParameter[0].
// The lock is taken once per table, so a reader can see some tables reset and others not yet.
void InitSymboltabellen() {
    const int32_t sprache = Lade(AllgParameter[0]);
    for (int32_t t = 0; t < ANZAHL_SYMBOLTABELLEN; ++t) {
        const tTabellenBeschreibung& b = Beschreibung(t);
        const char* text = DefaultText(b, sprache);
        std::lock_guard<PrioMutex> sperre(SymbolSperre);
        for (int32_t i = 0; i < b.anzahl; ++i) {
            tSymbolSatz& s = b.saetze[i];
            Leerzeichen(s.acSymbol, SYMBOL_LEERZEICHEN);
            Leerzeichen(s.acKommentar, KOMMENTAR_LEERZEICHEN);
            // Record i gets the number i + 1, so the first input reads "Eingang 1" in German.
            if (text != nullptr) TextFormatieren(s.acKommentar, sizeof s.acKommentar, text, {i + 1});
            // Only input records get a second comment: the first comment's bytes, as many as
            // acKommentar2 holds.
            if (t == SYMBOL_EINGAENGE) std::memcpy(s.acKommentar2, s.acKommentar, sizeof s.acKommentar2);
        }
    }
}

// Gives 0 for a table number outside the tables.
int32_t SymbolTabellenGroesse(int32_t tabelle) {
    if (tabelle < 0 || tabelle >= ANZAHL_SYMBOLTABELLEN) return 0;
    return Beschreibung(tabelle).anzahl;
}

// Gives nullptr for a bad table or index. The pointer comes back without the lock; the copy and
// write functions take SymbolSperre before they touch it.
tSymbolSatz* SymbolSatz(int32_t tabelle, int32_t index) {
    if (tabelle < 0 || tabelle >= ANZAHL_SYMBOLTABELLEN) return nullptr;
    const tTabellenBeschreibung& b = Beschreibung(tabelle);
    if (index < 0 || index >= b.anzahl) return nullptr;
    return &b.saetze[index];
}

int32_t SymbolTextKopieren(int32_t tabelle, int32_t index, int32_t feld, char* ziel, size_t groesse) {
    // Empties the target first, so a failed call still leaves a terminated text whenever a buffer
    // was given.
    if (ziel != nullptr && groesse > 0) ziel[0] = '\0';
    tSymbolSatz* s = SymbolSatz(tabelle, index);
    if (s == nullptr || ziel == nullptr || groesse == 0) return -1;
    std::lock_guard<PrioMutex> sperre(SymbolSperre);
    size_t feldGroesse = 0;
    const char* quelle = Feld(*s, feld, feldGroesse);
    if (quelle == nullptr) return -1;
    size_t n = 0;
    // Stops at the field's end, the target's last byte or the terminator, so an unterminated field
    // is still bounded; with groesse 5, at most 4 characters are copied.
    while (n < feldGroesse && n + 1 < groesse && quelle[n] != '\0') {
        ziel[n] = quelle[n];
        ++n;
    }
    ziel[n] = '\0';
    return static_cast<int32_t>(n);
}

// Truncates text to the field size minus one and always terminates it; a null text empties the
// field. Returns 0, or -1 for a bad table, index or field.
int32_t SymbolTextSchreiben(int32_t tabelle, int32_t index, int32_t feld, const char* text) {
    tSymbolSatz* s = SymbolSatz(tabelle, index);
    if (s == nullptr) return -1;
    std::lock_guard<PrioMutex> sperre(SymbolSperre);
    size_t feldGroesse = 0;
    char* ziel = Feld(*s, feld, feldGroesse);
    if (ziel == nullptr) return -1;
    size_t n = 0;
    if (text != nullptr)
        while (n + 1 < feldGroesse && text[n] != '\0') {
            ziel[n] = text[n];
            ++n;
        }
    ziel[n] = '\0';
    return 0;
}
