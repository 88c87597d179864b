// Axis commands: moving without the in-position wait and the rest waits
// (G210.A, G213.A), jumps and calls on rest (G211.A, G212.A), on a position
// comparison (G221., G222.) and the waits for a position (G230., G231.A); the
// start conditions (G123.A, G123Q.A).
#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "core/battery_area.h"
#include "core/process_image.h"
#include "interpreter/axis_cmds.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "programs/compile_handlers.h"
#include "programs/opcodes.h"

namespace {

using namespace achsbefehle;

// ---- G210.A, G213.A ------------------------------------------------------------------------------------

int32_t Exec206_G210_Alle(const uint16_t* b) {
    const int n = AnzahlAchsen();
    for (int i = 0; i < n; ++i) atA[i].bG210Modus = 1;
    return Laenge(b);
}

int32_t Exec207_G210_Achse(const uint16_t* b) {
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    atA[achse].bG210Modus = 1;
    return Laenge(b);
}

// 208: every configured, switchable axis at rest, in axis order; the flags of
// the axes already passed stay cleared.
int32_t Exec208_G213_Alle(const uint16_t* b) {
    const int n = AnzahlAchsen();
    for (int i = 0; i < n; ++i) {
        AchsData& a = atA[i];
        if (a.lAntriebstyp.load() == 0 || a.FreigabeMode.load() == 0) continue;
        if (!InRuhe(a)) return 0;
        a.bG210Modus = 0;
    }
    return Laenge(b);
}

int32_t Exec209_G213_Achse(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchsData& a = atA[achse];
    if (!InRuhe(a)) return 0;
    a.bG210Modus = 0;
    return Laenge(b);
}

// ---- jumps and calls on rest ---------------------------------------------------------------------------------

// True when one of the first n axes is not in position.
bool EineNichtInPosition() {
    const int n = AnzahlAchsen();
    for (int i = 0; i < n; ++i)
        if (!InPosition(atA[i])) return true;
    return false;
}

// 210: condition word 6, distance words 4-5.
int32_t Exec210_G211_Alle(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const bool einerNicht = EineNichtInPosition();
    const bool springen = b[6] == 1 ? !einerNicht : einerNicht;
    return springen ? Lang(b, 4) : Laenge(b);
}

// 211: axis word 7.
int32_t Exec211_G211_Achse(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseDirekt(b[7]);
    if (achse < 0) return 0;
    const bool p = InPosition(atA[achse]);
    const bool springen = b[6] == 1 ? p : !p;
    return springen ? Lang(b, 4) : Laenge(b);
}

// 212: condition word 3, name words 4-13; 1 calls when all of the first n
// axes are in position, 0 when none is.
int32_t Exec212_G212_Alle(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int n = AnzahlAchsen();
    int inPosition = 0;
    for (int i = 0; i < n; ++i)
        if (InPosition(atA[i])) ++inPosition;
    const bool aufrufen = b[3] == 1 ? inPosition == n : inPosition == 0;
    return aufrufen ? UnterprogrammAufrufen(b, &b[4]) : Laenge(b);
}

// 213: condition word 3, axis word 4, name words 5-14.
int32_t Exec213_G212_Achse(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    const bool p = InPosition(atA[achse]);
    const bool aufrufen = b[3] == 1 ? p : !p;
    return aufrufen ? UnterprogrammAufrufen(b, &b[5]) : Laenge(b);
}

// ---- position comparisons ---------------------------------------------------------------------------------------

// The comparison of the axis's actual position (with offset) with the value:
// condition 1 greater, 0 less; equality never holds.
bool Vergleich(int achse, uint16_t bedingung, float wert) {
    const float x = AchseHoleIstPosition(achse);
    return bedingung == 1 ? x > wert : x < wert;
}


// 214 (R word 8) and 215 (float words 8-9): axis word 7, condition word 6.
int32_t PositionSprung(const uint16_t* b, bool register_) {
    if (StopMaschineLaeuft()) return 0;
    float wert = 0.0f;
    if (!RealOperand(b, 8, register_, &wert)) return 0;
    const int achse = AchseDirekt(b[7]);
    if (achse < 0) return 0;
    return Vergleich(achse, b[6], wert) ? Lang(b, 4) : Laenge(b);
}
int32_t Exec214_G221_R(const uint16_t* b) { return PositionSprung(b, true); }
int32_t Exec215_G221_Konst(const uint16_t* b) { return PositionSprung(b, false); }

// 216 (R word 5, name words 6-15) and 217 (float words 6-7, name words 8-17):
// axis word 4, condition word 3.
int32_t Exec216_G222_R(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    float wert;
    if (!RWert(b, 5, &wert)) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    return Vergleich(achse, b[3], wert) ? UnterprogrammAufrufen(b, &b[6]) : Laenge(b);
}
int32_t Exec217_G222_Konst(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    return Vergleich(achse, b[3], Real(b, 6)) ? UnterprogrammAufrufen(b, &b[8]) : Laenge(b);
}

// 218 (R word 5) and 219 (float words 6-7): wait until the comparison holds.
int32_t Exec218_G230_R(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    float wert;
    if (!RWert(b, 5, &wert)) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    return Vergleich(achse, b[3], wert) ? Laenge(b) : 0;
}
int32_t Exec219_G230_Konst(const uint16_t* b) {
    if (StopMaschineLaeuft()) return 0;
    const int achse = AchseDirekt(b[4]);
    if (achse < 0) return 0;
    return Vergleich(achse, b[3], Real(b, 6)) ? Laenge(b) : 0;
}

// 344 (R word 4) and 345 (float words 4-5): wait until the distance left in
// the direction of travel is at most the value; a passed target passes.
int32_t Restweg(const uint16_t* b, bool register_) {
    if (StopMaschineLaeuft()) return 0;
    float wert = 0.0f;
    if (!RealOperand(b, 4, register_, &wert)) return 0;
    const int achse = AchseDirekt(b[3]);
    if (achse < 0) return 0;
    AchseHoleIstPosition(achse);
    const AchsData& a = atA[achse];
    const float ziel = a.fZielPosition.load();
    const float ist = a.fIstPosition.load();
    const float rest = a.cFahrtrichtung.load() != 0 ? ziel - ist : ist - ziel;
    return rest <= wert ? Laenge(b) : 0;
}
int32_t Exec344_G231_R(const uint16_t* b) { return Restweg(b, true); }
int32_t Exec345_G231_Konst(const uint16_t* b) { return Restweg(b, false); }

// ---- start conditions ----------------------------------------------------------------------------------------------

// The first word of an image (ABBILD_..., programs/compile_handlers.h); null
// for an unknown image or before the markers exist.
const uint16_t* AbbildAnfang(uint16_t abbild) {
    switch (abbild) {
        case ABBILD_EINGAENGE: return reinterpret_cast<const uint16_t*>(&Eingaenge[0]);
        case ABBILD_AUSGAENGE: return reinterpret_cast<const uint16_t*>(&Ausgaenge[0]);
        case ABBILD_MERKER: return Merker;
        default: return nullptr;
    }
}

// Arms the condition of one axis in the slot of the first (G123.A) or the
// second form (G123Q.A).
void Bewaffnen(AchsData& a, bool zweiteForm, const uint16_t* wort, uint16_t bit, uint16_t wert) {
    a.pEingangsStopWort = wort;
    a.cEingangsStopBit = static_cast<int8_t>(bit);
    a.cEingangsStopPegel = static_cast<int8_t>(wert);
    a.bEingangsStopAusgeloest = 0;
    if (zweiteForm)
        a.lEingangsStop2Modus = 1;
    else
        a.lEingangsStop1Modus = 1;
}

// The word and bit of a condition record: bit operand word 4; image
// reference words 6-7 (word 6 the index of a word within the image, word 7
// the image). False after an error: 519/520 from the indirect form, 520 for a
// word beyond the image, 532 for an unknown image.
bool BedingungsBit(const uint16_t* b, const uint16_t** wort, uint16_t* bit) {
    const uint16_t operand = b[4];
    uint16_t w;
    uint16_t n;
    if (operand <= 8192) {  // indirect forms are 0x2000 + k, k >= 1
        if (operand == 0) {
            Fehler(FEHLER_MERKERNUMMER_ZU_KLEIN, -1);
            return false;
        }
        w = static_cast<uint16_t>((operand - 1) / 16);
        n = static_cast<uint16_t>((operand - 1) % 16);
    } else {
        w = static_cast<uint16_t>(operand - 1);
        n = 0;
        if (LoeseIndirektenMerkerAuf(&w, &n) == 0) return false;
    }
    const uint16_t* anfang = AbbildAnfang(b[7]);
    if (anfang == nullptr) {
        Fehler(FEHLER_WERT_AUSSERHALB_BEREICH, -1);
        return false;
    }
    // A local operand passes the resolver unchanged and names no image word.
    const uint32_t index = uint32_t{b[6]} + w;
    if (index >= static_cast<uint32_t>(ANZAHL_EA_WORTE) || n >= 16) {
        Fehler(FEHLER_MERKERNUMMER_ZU_GROSS, -1);
        return false;
    }
    *wort = anfang + index;
    *bit = n;
    return true;
}

// 172: every one of the first n axis records.
int32_t Exec172_G123_Alle(const uint16_t* b) {
    const uint16_t* wort = nullptr;
    uint16_t bit = 0;
    if (!BedingungsBit(b, &wort, &bit)) return 0;
    const int n = AnzahlAchsen();
    for (int i = 0; i < n; ++i) Bewaffnen(atA[i], false, wort, bit, b[5]);
    return Laenge(b);
}

// 173 (G123.A) and 160 (G123Q.A).
int32_t StartBedingungAchse(const uint16_t* b, bool zweiteForm) {
    const int achse = AchseAufloesen(b[3]);
    if (achse < 0) return 0;
    const uint16_t* wort = nullptr;
    uint16_t bit = 0;
    if (!BedingungsBit(b, &wort, &bit)) return 0;
    Bewaffnen(atA[achse], zweiteForm, wort, bit, b[5]);
    return Laenge(b);
}
int32_t Exec173_G123_Achse(const uint16_t* b) { return StartBedingungAchse(b, false); }
int32_t Exec160_G123Q_Achse(const uint16_t* b) { return StartBedingungAchse(b, true); }

}  // namespace

namespace achsbefehle {

void RegistriereBedingungsBefehle() {
    BefehlRegistrieren(OP_G210_ALLE, Exec206_G210_Alle);
    BefehlRegistrieren(OP_G210_ACHSE, Exec207_G210_Achse);
    BefehlRegistrieren(OP_G213_ALLE, Exec208_G213_Alle);
    BefehlRegistrieren(OP_G213_ACHSE, Exec209_G213_Achse);
    BefehlRegistrieren(OP_G211_ALLE, Exec210_G211_Alle);
    BefehlRegistrieren(OP_G211_ACHSE, Exec211_G211_Achse);
    BefehlRegistrieren(OP_G212_ALLE, Exec212_G212_Alle);
    BefehlRegistrieren(OP_G212_ACHSE, Exec213_G212_Achse);
    BefehlRegistrieren(OP_G221_R, Exec214_G221_R);
    BefehlRegistrieren(OP_G221_KONST, Exec215_G221_Konst);
    BefehlRegistrieren(OP_G222_R, Exec216_G222_R);
    BefehlRegistrieren(OP_G222_KONST, Exec217_G222_Konst);
    BefehlRegistrieren(OP_G230_R, Exec218_G230_R);
    BefehlRegistrieren(OP_G230_KONST, Exec219_G230_Konst);
    BefehlRegistrieren(OP_G231_R, Exec344_G231_R);
    BefehlRegistrieren(OP_G231_KONST, Exec345_G231_Konst);
    BefehlRegistrieren(OP_G123_ALLE, Exec172_G123_Alle);
    BefehlRegistrieren(OP_G123_ACHSE, Exec173_G123_Achse);
    BefehlRegistrieren(OP_G123Q_ACHSE, Exec160_G123Q_Achse);
}

}  // namespace achsbefehle
