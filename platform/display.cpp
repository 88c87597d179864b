// Placeholder until this Part is built.
#include "platform/display.h"
#include <cstring>

void AnzeigeTextSetzen(AnzeigeFeld, const char*) {}
void AnzeigeTextHolen(AnzeigeFeld, char* z, unsigned g) { if (g) z[0] = 0; }
void AnzeigeFarbQuelleSetzen(FarbQuelle) {}
void AnzeigeStarten() {}
void AnzeigeBeenden() {}
void MeldungsfensterZeigen(const char*, const char*) {}
const char* LetzteMeldung() { return ""; }
void Cp1252NachUtf8(const char* e, char* a, unsigned g) { std::strncpy(a, e, g); }
