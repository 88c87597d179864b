// Placeholder until this Part is built: keeps the records, does nothing.
#include "core/history.h"

void FehlerHistorieEintragen(int32_t, int32_t, int32_t, int32_t) {}
void FehlerHistorieEintragenWerte(int32_t, int32_t, int32_t, int32_t) {}
void LoescheFehlerHistorie() {}
void LoescheMeldungsHistorie() {}
int32_t HoleLetztenFehlerWert1() { return 0; }
int32_t HoleLetztenFehlerWert2() { return 0; }
void HistorienPruefen() {}
