// Small shared routines: the date and time snapshot, day of the year, week
// number, the text form of a float and BCD packing.
#include "core/formatting.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

tDatumUhrzeit DatumUhrzeit;

namespace {

bool IstSchaltjahr(int jahr) {
    // Every year divisible by 4 counts as a leap year (no century rule).
    return jahr % 4 == 0;
}

}  // namespace

void ZeitSchnappschuss() {
    SYSTEMTIME zeit{};
    GetLocalTime(&zeit);
    DatumUhrzeit.wSekunde = zeit.wSecond;
    DatumUhrzeit.wMinute = zeit.wMinute;
    DatumUhrzeit.wStunde = zeit.wHour;
    DatumUhrzeit.wTag = zeit.wDay;
    DatumUhrzeit.wMonat = zeit.wMonth;
    DatumUhrzeit.wJahr = zeit.wYear;
    DatumUhrzeit.wWochentag = zeit.wDayOfWeek;
}

int TagDesJahres(int neuerSchnappschuss) {
    static constexpr int MonatsLaenge[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (neuerSchnappschuss != 0) ZeitSchnappschuss();
    int monat = DatumUhrzeit.wMonat;
    if (monat < 1) monat = 1;
    if (monat > 12) monat = 12;
    int tag = 0;
    for (int m = 1; m < monat; ++m) {
        tag += MonatsLaenge[m - 1];
        if (m == 2 && IstSchaltjahr(DatumUhrzeit.wJahr)) tag += 1;
    }
    return tag + DatumUhrzeit.wTag;
}

int Kalenderwoche(int neuerSchnappschuss) {
    if (neuerSchnappschuss != 0) ZeitSchnappschuss();
    const int d = TagDesJahres(0);
    const int w = DatumUhrzeit.wWochentag;  // 0 = Sunday
    const int y = DatumUhrzeit.wJahr;

    int j = w + 1 - (d % 7);
    if (j < 0) j += 7;
    int woche = (j + d - 1) / 7;
    if (j < 5) woche += 1;

    if (woche < 1) {
        // The date belongs to the last week of the previous year.
        int n;
        if ((y + 3) % 4 == 0) {
            n = 365;
            j -= 2;
        } else {
            n = 364;
            j -= 1;
        }
        if (j < 0) j += 7;
        woche = (j + n - 1) / 7;
        if (j < 5) woche += 1;
    } else if (woche > 52) {
        int k = j;
        if (y % 4 == 0) {
            k += 1;
            if (k > 7) k -= 7;
        }
        if (k < 4) woche = 1;
    }
    return woche;
}

int FloatZuText(float wert, char* text) {
    int nachkomma = 0;
    if (std::isnan(wert)) {
        std::snprintf(text, FLOAT_TEXT_LAENGE, "nan ");
        return 0;
    }
    if (std::isinf(wert)) {
        std::snprintf(text, FLOAT_TEXT_LAENGE, wert < 0 ? "-inf " : "inf ");
        return 0;
    }
    // Only values whose integer part fits 32 bits are converted; larger ones
    // have seven or more digits anyway and get no decimals.
    if (wert > -2147483648.0f && wert < 2147483648.0f) {
        const int32_t ganz = static_cast<int32_t>(wert);
        const int32_t betrag = ganz < 0 ? -ganz : ganz;
        if (betrag <= 9) nachkomma = 6;
        else if (betrag <= 99) nachkomma = 5;
        else if (betrag <= 999) nachkomma = 4;
        else if (betrag <= 9999) nachkomma = 3;
        else if (betrag <= 99999) nachkomma = 2;
        else if (betrag <= 999999) nachkomma = 1;
        else nachkomma = 0;
    }
    // Seven significant digits; the longest text (-3.4e38 with its blank) is
    // 41 characters, well inside the buffer.
    int laenge = std::snprintf(text, FLOAT_TEXT_LAENGE, "%0.*f", nachkomma, static_cast<double>(wert));
    if (laenge < 0) {
        text[0] = 0;
        laenge = 0;
    }
    if (nachkomma == 0 && laenge < FLOAT_TEXT_LAENGE - 1) {
        text[laenge] = ' ';
        text[laenge + 1] = 0;
    }
    return nachkomma;
}

void ZahlZuBcdStellen(uint8_t* ziel, int32_t wert, int stellen) {
    ziel[0] = 0;
    char ziffern[16] = {};
    switch (stellen) {
        case 2: std::snprintf(ziffern, sizeof(ziffern), "%02d", wert); break;
        case 3: std::snprintf(ziffern, sizeof(ziffern), "%03d", wert); break;
        case 4: std::snprintf(ziffern, sizeof(ziffern), "%04d", wert); break;
        default: std::snprintf(ziffern, sizeof(ziffern), "%d", wert); break;
    }
    const uint8_t c1 = ziffern[0] & 0x0F, c2 = ziffern[1] & 0x0F, c3 = ziffern[2] & 0x0F, c4 = ziffern[3] & 0x0F;
    if (stellen >= 1) ziel[0] = c1;
    if (stellen >= 2) ziel[0] = static_cast<uint8_t>(c1 * 16 + c2);
    if (stellen >= 3) ziel[1] = c3;
    if (stellen >= 4) ziel[1] = static_cast<uint8_t>(c3 * 16 + c4);
}
