// The error history and the message history (rings of 50 entries in the
// battery-backed area).
#pragma once
#include <cstdint>

void FehlerHistorieEintragen(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3);
void FehlerHistorieEintragenWerte(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3);
void LoescheFehlerHistorie();
void LoescheMeldungsHistorie();
int32_t HoleLetztenFehlerWert1();
int32_t HoleLetztenFehlerWert2();

// Checks the stored ring indexes and entries once at start and repairs what is
// out of range (a ring whose index lies outside 0..49 starts empty).
void HistorienPruefen();
