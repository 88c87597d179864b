// The commands that use the slot's own STRING as a buffer: the date and time
// text of S0:=TIME. (one field per record, all from the snapshot taken by its
// first record), the character search POS., the byte reads GET. and GETI.
// and the byte writes PUT. and PUTI.
//
// The own STRING has 82 bytes. The byte commands address it by positions from
// 1 and may place any byte value, NUL included.
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/formatting.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "interpreter/strings.h"
#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t LETZTER_LESE_INDEX = 79;   // a position from 1 must lie in 1..80
constexpr int32_t LETZTES_FELD_BYTE = 78;    // a read field ending behind it gives 0
constexpr int32_t LETZTER_SUCH_INDEX = 80;
constexpr int32_t MAX_BYTES = 4;
constexpr uint32_t DATUM_ZEICHEN = 80;

int32_t Laenge(const uint16_t* b) { return b[BEFEHL_LAENGE_WORT]; }

char* EigenerString() { return HoleStringVariable(0); }

// ---- date and time --------------------------------------------------------------------------------

int32_t Exec302_ZeitStart(const uint16_t* b) {
    char* s = EigenerString();
    if (s == nullptr) return 0;
    Speichere(s[0], 0);
    atAblauf[lAktuellerAblauf.load()].lDatumZeiger.store(0);
    ZeitSchnappschuss();
    return Laenge(b);
}

// Appends the separator of word 3 (when not 0) and the field at the date
// cursor, then a NUL; the cursor moves to the NUL. The text stays within 80
// characters.
void DatumFeldAnhaengen(const uint16_t* b, int wert, const char* format) {
    char* s = EigenerString();
    if (s == nullptr) return;
    std::atomic<uint32_t>& zeiger = atAblauf[lAktuellerAblauf.load()].lDatumZeiger;
    uint32_t z = zeiger.load();
    if (z > DATUM_ZEICHEN) z = DATUM_ZEICHEN;
    char feld[24];
    std::snprintf(feld, sizeof feld, format, wert);
    if (b[3] != 0 && z < DATUM_ZEICHEN) s[z++] = static_cast<char>(b[3]);
    for (const char* p = feld; *p != 0 && z < DATUM_ZEICHEN; ++p) s[z++] = *p;
    s[z] = 0;
    zeiger.store(z);
}

template <int Feld>
int32_t DatumFeld(const uint16_t* b) {
    const tDatumUhrzeit& d = DatumUhrzeit;
    switch (Feld) {
        case 1: DatumFeldAnhaengen(b, d.wJahr, "%04d"); break;
        case 2: DatumFeldAnhaengen(b, d.wMonat, "%02d"); break;
        case 3: DatumFeldAnhaengen(b, d.wTag, "%02d"); break;
        case 4: DatumFeldAnhaengen(b, d.wStunde, "%02d"); break;
        case 5: DatumFeldAnhaengen(b, d.wMinute, "%02d"); break;
        case 6: DatumFeldAnhaengen(b, d.wSekunde, "%02d"); break;
        case 7: DatumFeldAnhaengen(b, d.wWochentag, "%01d"); break;
        case 8: DatumFeldAnhaengen(b, TagDesJahres(0), "%03d"); break;
        default: DatumFeldAnhaengen(b, Kalenderwoche(0), "%02d"); break;
    }
    return Laenge(b);
}

// ---- search and reads -------------------------------------------------------------------------

int32_t Exec253_Pos(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    int32_t start = 0;
    int32_t zeichen = 0;
    if (!HoleIndexOperand(b[4], &start) || !HoleOperandWert(b[5], &zeichen)) return 0;
    if (start < 0 || start > LETZTER_LESE_INDEX) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    const char* s = EigenerString();
    if (s == nullptr) return 0;
    int32_t ergebnis = 0;
    if (static_cast<size_t>(start) < StringLaenge(s)) {
        for (int32_t i = start; i <= LETZTER_SUCH_INDEX; ++i) {
            if (static_cast<uint8_t>(s[i]) == static_cast<uint8_t>(zeichen)) {
                ergebnis = i + 1;
                break;
            }
        }
    }
    Speichere(*ziel, ergebnis);
    return Laenge(b);
}

template <bool ErstesHoechstwertig>
int32_t Lesen(const uint16_t* b) {
    int32_t* ziel = HoleNRegister(static_cast<int16_t>(b[3]));
    if (ziel == nullptr) return 0;
    int32_t start = 0;
    int32_t anzahl = 0;
    if (!HoleIndexOperand(b[4], &start) || !HoleOperandWert(b[5], &anzahl)) return 0;
    if (start < 0 || start > LETZTER_LESE_INDEX || anzahl < 1 || anzahl > MAX_BYTES) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    const char* s = EigenerString();
    if (s == nullptr) return 0;
    uint32_t wert = 0;
    if (start + anzahl - 1 <= LETZTES_FELD_BYTE) {
        for (int32_t i = 0; i < anzahl; ++i) {
            const uint32_t byte = static_cast<uint8_t>(s[start + i]);
            if (ErstesHoechstwertig) {
                wert = (wert << 8) | byte;
            } else {
                wert |= byte << (8 * i);
            }
        }
    }
    Speichere(*ziel, static_cast<int32_t>(wert));
    return Laenge(b);
}

// ---- writes ---------------------------------------------------------------------------------------

enum class tQuelle : uint8_t { NRegister, RRegister, Konstante };

// The low n bytes of the value at positions p.. of the own STRING. A field
// that does not lie within the 82 bytes raises 532 and writes nothing.
template <tQuelle Q, bool ErstesHoechstwertig>
int32_t Schreiben(const uint16_t* b) {
    int32_t position = 0;
    int32_t anzahl = 0;
    if (!HoleOperandWert(b[3], &position) || !HoleOperandWert(b[4], &anzahl)) return 0;
    uint32_t wert = 0;
    if (Q == tQuelle::NRegister) {
        const int32_t* n = HoleNRegister(static_cast<int16_t>(b[5]));
        if (n == nullptr) return 0;
        wert = static_cast<uint32_t>(Lade(*n));
    } else if (Q == tQuelle::RRegister) {
        const float* r = HoleRRegister(static_cast<int16_t>(b[5]));
        if (r == nullptr) return 0;
        const float f = Lade(*r);
        std::memcpy(&wert, &f, sizeof wert);
    } else {
        wert = b[6] | (uint32_t{b[7]} << 16);
    }
    if (anzahl < 1 || anzahl > MAX_BYTES) return Laenge(b);
    if (position < 1 || position - 1 + anzahl > ABLAUF_STRING_GROESSE) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    char* s = EigenerString();
    if (s == nullptr) return 0;
    for (int32_t i = 0; i < anzahl; ++i) {
        const int32_t byteNummer = ErstesHoechstwertig ? anzahl - 1 - i : i;
        Speichere(s[position - 1 + i], static_cast<char>((wert >> (8 * byteNummer)) & 0xFFu));
    }
    return Laenge(b);
}

}  // namespace

void RegistriereByteTextBefehle() {
    BefehlRegistrieren(OP_ZEIT_START, Exec302_ZeitStart);
    BefehlRegistrieren(OP_ZEIT_START + 1, DatumFeld<1>);
    BefehlRegistrieren(OP_ZEIT_START + 2, DatumFeld<2>);
    BefehlRegistrieren(OP_ZEIT_START + 3, DatumFeld<3>);
    BefehlRegistrieren(OP_ZEIT_START + 4, DatumFeld<4>);
    BefehlRegistrieren(OP_ZEIT_START + 5, DatumFeld<5>);
    BefehlRegistrieren(OP_ZEIT_START + 6, DatumFeld<6>);
    BefehlRegistrieren(OP_ZEIT_START + 7, DatumFeld<7>);
    BefehlRegistrieren(OP_ZEIT_START + 8, DatumFeld<8>);
    BefehlRegistrieren(OP_ZEIT_START + 9, DatumFeld<9>);
    BefehlRegistrieren(OP_N_POS, Exec253_Pos);
    BefehlRegistrieren(OP_N_GET, Lesen<true>);
    BefehlRegistrieren(OP_N_GETI, Lesen<false>);
    BefehlRegistrieren(OP_PUT_N, Schreiben<tQuelle::NRegister, true>);
    BefehlRegistrieren(OP_PUTI_N, Schreiben<tQuelle::NRegister, false>);
    BefehlRegistrieren(OP_PUT_R, Schreiben<tQuelle::RRegister, true>);
    BefehlRegistrieren(OP_PUTI_R, Schreiben<tQuelle::RRegister, false>);
    BefehlRegistrieren(OP_PUT_KONST, Schreiben<tQuelle::Konstante, true>);
    BefehlRegistrieren(OP_PUTI_KONST, Schreiben<tQuelle::Konstante, false>);
}
