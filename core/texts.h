// Bilingual texts: the text record, the tables of error texts by number range,
// the look-ups in the language of general parameter 0, and the one formatter
// through which every table text is formatted (no table text is ever a printf
// format).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct TextSatzZweisprachig {
    int32_t lNummer;        // code in the drive fault tables; else mostly 0
    char acDeutsch[255];
    char acEnglisch[257];
};

struct AntriebsFehlerText {
    uint32_t lCode;
    char acText[80];
};

// ---- the formatter ------------------------------------------------------------------
// One argument of a formatted text: an integer or a text.
struct tTextArg {
    enum Art { ZAHL, TEXT } art;
    int64_t zahl;
    const char* text;
    tTextArg(int32_t z) : art(ZAHL), zahl(z), text(nullptr) {}
    tTextArg(uint32_t z) : art(ZAHL), zahl(z), text(nullptr) {}
    tTextArg(int64_t z) : art(ZAHL), zahl(z), text(nullptr) {}
    tTextArg(const char* t) : art(TEXT), zahl(0), text(t) {}
};
// Formats a table text: %d, %i, %u, %x, %X with flags, width and precision
// (%02d, %08X ...), %s, %c and %%. An argument of the wrong kind is converted;
// a missing argument prints "?". Always NUL-terminates; returns the length.
size_t TextFormatieren(char* ziel, size_t groesse, const char* format, std::initializer_list<tTextArg> argumente);

// ---- look-ups --------------------------------------------------------------------------
// Row `index` of a bilingual table in the current language into `ziel` (at most
// `max` characters); the not-found text outside the table. Returns the length.
int32_t HoleTabellenText(char* ziel, const TextSatzZweisprachig* tabelle, int32_t anzahl, int32_t index,
                         int32_t max = 254);
// The text of a system error number by its range table. Returns the length.
int32_t HoleFehlerFormat(char* ziel, int32_t nummer);
