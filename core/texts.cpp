// Placeholder until this Part is built: keeps the records, does nothing.
#include "core/texts.h"

const char* HoleTabellenText(const TextSatzZweisprachig* tabelle, int32_t nummer, int32_t anzahl, int32_t) {
    if (tabelle == nullptr || nummer < 0 || nummer >= anzahl) return "kein Text definiert";
    return tabelle[nummer].acDeutsch;
}
