// Placeholder until this Part is built: keeps the records, does nothing.
#include "core/console.h"

tBedienkonsole BedienkonsoleData[ANZAHL_BEDIENKONSOLEN];
std::atomic<uint16_t> wVaduvRueckkehrSeite{0};
int WechsleVaduvSeite(uint16_t) { return 0; }
int WechsleVaduvSeiteMitTimeout(uint16_t) { return 0; }
