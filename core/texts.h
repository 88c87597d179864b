// Bilingual texts: the text record, the tables of error texts by number range
// and the look-ups in the language of general parameter 0.
#pragma once
#include <cstdint>

struct TextSatzZweisprachig {
    int32_t lNummer;        // code in the drive fault tables; else mostly 0
    char acDeutsch[255];
    char acEnglisch[257];
};

// Text n of a bilingual table in the current language (German for parameter 0
// = 1, English otherwise), at most `max` characters; the not-found text when n
// lies outside the table.
const char* HoleTabellenText(const TextSatzZweisprachig* tabelle, int32_t nummer, int32_t anzahl,
                             int32_t max = 254);
