// Small shared routines: the date and time snapshot, day of the year, week
// number, the text form of a float and BCD packing.
#pragma once
#include <cstdint>

struct tDatumUhrzeit {
    uint16_t wSekunde;
    uint16_t wMinute;
    uint16_t wStunde;
    uint16_t wTag;
    uint16_t wMonat;
    uint16_t wJahr;
    uint16_t wWochentag;  // 0 = Sunday
};
extern tDatumUhrzeit DatumUhrzeit;

void ZeitSchnappschuss();
int TagDesJahres(int neuerSchnappschuss);
int Kalenderwoche(int neuerSchnappschuss);
// Writes the value with seven significant digits; returns the number of
// decimals. With 0 decimals one blank follows the digits. NaN and infinities
// give "nan ", "inf " and "-inf "; values beyond the 32-bit range all their
// integer digits. The buffer must hold FLOAT_TEXT_LAENGE bytes.
constexpr int FLOAT_TEXT_LAENGE = 48;
int FloatZuText(float wert, char* text);
void ZahlZuBcdStellen(uint8_t* ziel, int32_t wert, int stellen);
