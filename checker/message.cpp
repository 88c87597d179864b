/*
 * Appends text, single characters and formatted numbers to a buffer owned by the caller, and
 * always keeps one byte free for the closing NUL. Every append ends in Text(text, anzahl), which
 * copies until the count or the space runs out and then writes the NUL again. Error texts are
 * first fetched by code into a 256-byte scratch buffer.
 */
#include "checker/message.h"

#include "checker/checker.h"
#include "core/texts.h"

tMeldungsText::tMeldungsText(char* ziel, size_t groesse) : ziel_(ziel), groesse_(groesse), laenge_(0) {
    // A buffer of size zero is never written, so Text returns at once when groesse_ is 0.
    if (groesse_ > 0) ziel_[0] = 0;
}

void tMeldungsText::Text(const char* text, size_t anzahl) {
    if (groesse_ == 0 || text == nullptr) return;
    // laenge_ + 1 < groesse_ keeps the last byte for the NUL: with groesse_ 4 at most three
    // characters are copied, and the rest is dropped without an error.
    for (size_t i = 0; i < anzahl && laenge_ + 1 < groesse_; ++i) ziel_[laenge_++] = text[i];
    ziel_[laenge_] = 0;
}

void tMeldungsText::Text(const char* text) {
    if (text == nullptr) return;
    size_t n = 0;
    while (text[n] != 0) ++n;
    Text(text, n);
}

void tMeldungsText::Zeichen(char c) { Text(&c, 1); }

void tMeldungsText::Zeichen(char c, size_t anzahl) {
    for (size_t i = 0; i < anzahl && laenge_ + 1 < groesse_; ++i) Zeichen(c);
}

void tMeldungsText::Zahl(int32_t wert) {
    char puffer[16];
    TextFormatieren(puffer, sizeof puffer, "%d", {wert});
    Text(puffer);
}

void tMeldungsText::ZahlenPaar(int32_t erste, int32_t zweite) {
    char puffer[32];
    TextFormatieren(puffer, sizeof puffer, "%d, %d", {erste, zweite});
    Text(puffer);
}

void tMeldungsText::FehlerText(int32_t code) {
    char puffer[256];
    HoleTabellenText(puffer, KompilerFehlerTexte, ANZAHL_KOMPILER_FEHLER_TEXTE, code);
    Text(puffer);
}

size_t tMeldungsText::FehlerTextLaenge(int32_t code) {
    char puffer[256];
    const int32_t laenge = HoleTabellenText(puffer, KompilerFehlerTexte, ANZAHL_KOMPILER_FEHLER_TEXTE, code);
    return laenge > 0 ? static_cast<size_t>(laenge) : 0;
}
