// Placeholder until this Part is built: keeps the records, does nothing.
#include "core/texts.h"

#include <cstring>

int32_t HoleTabellenText(char* ziel, const TextSatzZweisprachig* tabelle, int32_t anzahl, int32_t index, int32_t) {
    const char* t = (tabelle == nullptr || index < 0 || index >= anzahl) ? "kein Text definiert" : tabelle[index].acDeutsch;
    std::strcpy(ziel, t);
    return static_cast<int32_t>(std::strlen(ziel));
}
int32_t HoleFehlerFormat(char* ziel, int32_t) {
    ziel[0] = 0;
    return 0;
}
size_t TextFormatieren(char* ziel, size_t groesse, const char* format, std::initializer_list<tTextArg>) {
    if (groesse == 0) return 0;
    std::strncpy(ziel, format, groesse - 1);
    ziel[groesse - 1] = 0;
    return std::strlen(ziel);
}
