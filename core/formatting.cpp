// Placeholder until this Part is built.
#include "core/formatting.h"

tDatumUhrzeit DatumUhrzeit;
void ZeitSchnappschuss() {}
int TagDesJahres(int) { return 0; }
int Kalenderwoche(int) { return 0; }
int FloatZuText(float, char* t) { t[0] = 0; return 0; }
void ZahlZuBcdStellen(uint8_t*, int32_t, int) {}
