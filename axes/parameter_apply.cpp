// Parameter application and travel range.
//
// All conversions go into a plain record of new values and are checked there;
// only when every check passed are the values stored into the axis record.
// So a failed check never leaves a half-converted record, and fields that the
// control cycle and the drive module write meanwhile (positions, states) are
// never overwritten with stale copies.
#include "axes/parameter_apply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "axes/gantry.h"
#include "axes/parameter_sets.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "platform/platform.h"
#include "platform/shared.h"

namespace {

// Message put into lAblaufFehlernummer when UngueltigerParameter finds a bad parameter.
// lAblaufFehlerWert then holds that parameter's index plus one.
constexpr int32_t MELDUNG_PARAMETER_UNGUELTIG = 151;
// Written into lInPositionsFenster on every successful application, whatever the parameters say.
constexpr int32_t IN_POSITIONS_FENSTER = 100000;
// Inputs and markers are numbered from 1, sixteen to a word. Number n lies in word (n-1)/16 at bit
// (n-1)%16. Any number above this limit, or below 1, gets no pointer into the image.
constexpr int32_t GROESSTE_EA_NUMMER = ANZAHL_EA_WORTE * 16;

// i(x): truncated toward zero, saturated at the 32-bit limits, NaN 0.
int32_t I(double x) { return SaettigeZuInt32(x); }
// u(x) into a field of type T: truncated toward zero, kept in the field's width.
template <typename T>
T U(double x) {
    // Saturates to int32, then reinterprets the result as uint32 and cuts it to T's width, so
    // out-of-range values wrap rather than clamp. For uint8_t, -1.0 becomes 0xFFFFFFFF and then
    // 255, and 300.0 becomes 300 and then 44.
    return static_cast<T>(static_cast<uint32_t>(SaettigeZuInt32(x)));
}
// i(x) into a narrower signed field.
template <typename T>
T IEng(double x) {
    // Only the int32 step is saturated. The narrowing to T is a plain cast, so a value outside T's
    // range is not clamped: for uint8_t, 300.0 becomes 44.
    return static_cast<T>(SaettigeZuInt32(x));
}

// True only for finite values above zero. NaN, infinities, zero and negatives all fail, so a value
// that passes can be used as a divisor.
bool Teiler(double wert) { return std::isfinite(wert) && wert > 0.0; }

// A control, coupling or status input: number, 16-bit word and mask.
struct tEingang {
    // The number exactly as configured, even when it is out of range. A nonzero number here makes
    // bSteuerEingaengeAktiv true.
    int32_t lNummer = 0;
    // Never null once Eingang has filled it in: it points at an input word, a marker word or
    // AchsDummyWort.
    const uint16_t* pWort = nullptr;
    // A single bit for a real input; otherwise the caller's fallback mask.
    uint16_t wMaske = 0;
};

// Word pointer and mask of input (or marker) n. A number outside 1..8192 is
// never turned into a pointer: it reads the dummy word, as for "no input"
// (such a number is refused below, before anything is stored).
tEingang Eingang(int32_t n, bool ausMerkern, uint16_t maskeOhneEingang) {
    tEingang e;
    e.lNummer = n;
    // Zero (no input), negative numbers and numbers past the image all take the else branch.
    if (n >= 1 && n <= GROESSTE_EA_NUMMER) {
        // Worked example: n=17 gives word 1 and mask 0x0001, and n=16 gives word 0 and mask
        // 0x8000.
        const int32_t wort = (n - 1) / 16;
        e.wMaske = static_cast<uint16_t>(1u << ((n - 1) % 16));
        // The flag picks between the input image and the marker area. When no marker area exists,
        // a marker input falls back to the dummy word.
        if (!ausMerkern)
            e.pWort = reinterpret_cast<const uint16_t*>(&Eingaenge[wort]);
        else
            e.pWort = Merker != nullptr ? &Merker[wort] : &AchsDummyWort;
    } else {
        // Callers choose this mask: 0xFFFF for the stop, off and coupling inputs, 0 for the start
        // and on inputs.
        e.pWort = &AchsDummyWort;
        e.wMaske = maskeOhneEingang;
    }
    return e;
}

// Everything parameter application computes for the record.
struct tWerte {
    int32_t lAntriebstyp;
    float fVerfahrGeschwindigkeit, fReferenzGeschwindigkeit, fManuellGeschwindigkeit, fSchleichgangGeschwindigkeit;
    float fBeschleunigung;
    uint8_t bSkalierungAusWahl, cAchsParameter92;
    // P93..P104 in order. Speichern stores them into twelve separate record fields in that same
    // order.
    float fS2[12];  // P93..P104
    float fSkalierung;
    float fSoftwareEndlageMin, fSoftwareEndlageMax;
    float fReferenzOffset;
    int32_t lReferenzfahrtMethode;
    int8_t bDrehrichtungUmkehr, cEndschalterOption, bEndschalterPolaritaet;
    int32_t lInkrementeProUmdrehung;
    float fInkrementeProUmdrehung;
    uint16_t sEinheitenAuswahl;
    float fStartStopGeschwindigkeit;
    uint8_t FreigabeMode;
    int32_t Einschaltverfahrmode;
    float fVerschiebungsFenster;
    int32_t lAchsGruppe;
    // For an axis in a group these point at the group's shared entries; for an ungrouped axis they
    // point at the axis's own lock and row 0 of the status table.
    std::atomic<uint8_t>* pGruppenSperre;
    std::atomic<int32_t>* pGruppenStatusTabelle;
    std::atomic<int32_t>* pGruppenStatus;
    uint8_t bSteuerEingaengeAusMerkern;
    tEingang stop, start, aus, ein;
    uint8_t bSteuerEingaengeAktiv;
    int32_t lGestopptAusgang, lAusAusgang, lSafeAusgang;
    int32_t lEinschaltVerzoegerung, lAusschaltVerzoegerung;
    tEingang kopplung;
    int32_t lKopplungsAusgang;
    float fReferenzpunkt;
    int32_t lReferenzpunkt, lReferenzOffset;
    int32_t lAntriebsDateiModus;
    int32_t lMaxGeschwindigkeitTyp, lMinGeschwindigkeitTyp;
    int32_t lMaxGeschwindigkeit, lReferenzGeschwindigkeit, lHandGeschwindigkeit, lSchleichGeschwindigkeit;
    int32_t lStartStopGeschwindigkeit, lBeschleunigungInkremente;
    float fOffRampe;
    int32_t lOffRampe;
    // Axis parameter 66 truncated to 8 bits. PruefeAchsKopplung later reads it to build the pairs.
    uint8_t cGantryRolle;
    float fAchsParameter70;
    uint8_t cAchsParameter71, bCommObj548Bit7Loeschen;
    bool bS2Werte;  // the three kinoTAR S2 values below are set
    int8_t cCommObj1475Bit8Setzen;
    int32_t lCommObj1476Wert, lCommObj1477Wert;
    int32_t lMotorVarianteEingang1, lMotorVarianteEingang2, lMotorVarianteEingang3;
    int32_t lPositionsBereichMin, lPositionsBereichMax;
    uint16_t wRundachsModus;
    uint8_t bInPositionsFensterPruefen;
    // Filled by the range functions in Pruefen. They only reach the record through Speichern.
    float fMaxWegPositiv, fMaxWegNegativ;
    // Settings for the drive modules that the axis layer itself does not read.
    uint8_t cAchsParameter33, cAchsParameter34, cAchsParameter35, cAchsParameter56, cAchsParameter29;
    uint8_t cAchsParameter24;
    int8_t cAchsParameter30;
    int32_t lAchsParameter14;
    uint8_t cAchsParameter77;
    uint16_t sAchsParameter85;
    float fAchsParameter9, fAchsParameter10;
};

// The conversions, in the order in which the record's fields depend on each
// other. `p` is the parameter set, `a` the axis record (only read; its own
// displacement lock is the one an ungrouped axis uses).
void Umrechnen(const float* p, AchsData& a, int achse, int32_t typ, tWerte& w) {
    w.lAntriebstyp = typ;
    w.fVerfahrGeschwindigkeit = p[0];
    w.fReferenzGeschwindigkeit = p[1];
    w.fManuellGeschwindigkeit = p[2];
    w.fSchleichgangGeschwindigkeit = p[3];
    w.fBeschleunigung = p[5];
    // Any nonzero value counts as set, including negatives and NaN.
    w.bSkalierungAusWahl = p[91] != 0.0f ? 1 : 0;
    w.cAchsParameter92 = p[92] != 0.0f ? 1 : 0;
    for (int i = 0; i < 12; ++i) w.fS2[i] = p[93 + i];

    // By default the scale comes from P6. With scale selection active, the code in P96 picks 10,
    // 100 or 1000 for codes 1, 2 and 3, and 1 for anything else. P96 is also copied unchanged as
    // fS2[3].
    float s = p[6];
    if (w.bSkalierungAusWahl != 0) {
        if (p[96] == 1.0f)
            s = 10.0f;
        else if (p[96] == 2.0f)
            s = 100.0f;
        else if (p[96] == 3.0f)
            s = 1000.0f;
        else
            s = 1.0f;
    }
    // Not yet validated here; UngueltigerParameter later refuses any scale that is not finite and
    // positive. Only P6 can fail that test, because the P96 codes always give a positive value.
    w.fSkalierung = s;

    w.fSoftwareEndlageMin = p[7];
    w.fSoftwareEndlageMax = p[8];
    w.fReferenzOffset = p[32];
    w.lReferenzfahrtMethode = I(p[22]);
    w.bDrehrichtungUmkehr = IEng<int8_t>(p[23]);
    w.cEndschalterOption = IEng<int8_t>(p[27]);
    w.bEndschalterPolaritaet = IEng<int8_t>(p[31]);
    // P25 is kept both truncated (lInkrementeProUmdrehung, used as the Drehzahl divisor) and as a
    // float (used for the creep limit in Grundeinstellungen).
    w.lInkrementeProUmdrehung = I(p[25]);
    w.fInkrementeProUmdrehung = p[25];
    w.sEinheitenAuswahl = IEng<uint16_t>(p[28]);
    w.fStartStopGeschwindigkeit = p[4] * p[25] / s;
    w.FreigabeMode = U<uint8_t>(p[49]);
    w.Einschaltverfahrmode = I(p[50]);
    w.fVerschiebungsFenster = p[51];

    w.lAchsGruppe = I(p[52]);
    const int32_t g = w.lAchsGruppe;
    // Groups are numbered from 1. The lock array is indexed g-1, but the status table uses row g,
    // because row 0 is kept for ungrouped axes.
    if (g >= 1 && g <= ANZAHL_ACHS_GRUPPEN) {
        w.pGruppenSperre = &AchsGruppenSperre[g - 1];
        w.pGruppenStatusTabelle = &AchsGruppenStatusTabelle[g][0];
        w.pGruppenStatus = &AchsGruppenStatusTabelle[g][achse];
    } else {
        // An ungrouped axis locks on its own bVerschoben flag and reports into row 0 at its own
        // column.
        w.pGruppenSperre = &a.bVerschoben;
        w.pGruppenStatusTabelle = &AchsGruppenStatusTabelle[0][0];
        w.pGruppenStatus = &AchsGruppenStatusTabelle[0][achse];
    }

    // One flag moves all four control inputs between the input image and the marker area.
    w.bSteuerEingaengeAusMerkern = U<uint8_t>(p[81]);
    const bool merker = w.bSteuerEingaengeAusMerkern != 0;
    w.stop = Eingang(I(p[57]), merker, 0xFFFF);
    w.start = Eingang(I(p[58]), merker, 0);
    w.aus = Eingang(I(p[59]), merker, 0xFFFF);
    w.ein = Eingang(I(p[60]), merker, 0);
    // Any nonzero number counts, including one that is out of range; such a number is refused
    // later by UngueltigerParameter.
    w.bSteuerEingaengeAktiv =
        (w.stop.lNummer != 0 || w.start.lNummer != 0 || w.aus.lNummer != 0 || w.ein.lNummer != 0) ? 1 : 0;

    w.lGestopptAusgang = I(p[53]);
    w.lAusAusgang = I(p[54]);
    w.lSafeAusgang = I(p[55]);
    // The configured delays are divided by 10 and held at a floor of 2 (on) and 1 (off). For
    // example, P62=15 gives 1 and is raised to 2, while P62=50 gives 5.
    w.lEinschaltVerzoegerung = std::max(I(p[62]) / 10, 2);
    w.lAusschaltVerzoegerung = std::max(I(p[63]) / 10, 1);
    w.kopplung = Eingang(I(p[68]), false, 0xFFFF);  // never markers
    w.lKopplungsAusgang = I(p[69]);

    w.fReferenzpunkt = p[61];
    // Reference point and offset converted to increments: P61=12.5 with s=1000 gives 12500.
    w.lReferenzpunkt = I(p[61] * s);
    w.lReferenzOffset = I(p[32] * s);
    w.lAntriebsDateiModus = I(p[64]);
    // These are the bounds that Pruefen holds every increment speed against.
    w.lMaxGeschwindigkeitTyp = AchsMaxGeschwindigkeit(achse);
    w.lMinGeschwindigkeitTyp = AchsMinGeschwindigkeit(achse);
    w.lMaxGeschwindigkeit = I(p[0] * s);
    w.lReferenzGeschwindigkeit = std::max(I(p[1] * s), 1);
    w.lHandGeschwindigkeit = I(p[2] * s);
    w.lSchleichGeschwindigkeit = std::max(I(p[3] * s), 1);
    w.lStartStopGeschwindigkeit = I(w.fStartStopGeschwindigkeit * s);
    w.lBeschleunigungInkremente = I(p[5] * s / 1000.0f);
    w.fOffRampe = p[65];
    w.lOffRampe = I(p[65] * s / 1000.0f);
    w.cGantryRolle = IEng<uint8_t>(p[66]);
    w.fAchsParameter70 = p[70];
    w.cAchsParameter71 = U<uint8_t>(p[71]);
    w.bCommObj548Bit7Loeschen = IEng<uint8_t>(p[73]);
    // These values are written only for kinoTAR S2 types. Otherwise they stay zero from the w{}
    // initialiser, and Speichern leaves the record's values untouched.
    w.bS2Werte = IstKinoTarS2Typ(typ);
    if (w.bS2Werte) {
        w.cCommObj1475Bit8Setzen = IEng<int8_t>(p[75]);
        w.lCommObj1476Wert = I(static_cast<double>(p[74]) * 92682.0);
        w.lCommObj1477Wert = I(static_cast<double>(p[76]) * 10000.0);
    }
    w.lMotorVarianteEingang1 = I(p[78]);
    w.lMotorVarianteEingang2 = I(p[79]);
    w.lMotorVarianteEingang3 = I(p[80]);
    // Position range in increments, scaled like the other positions.
    w.lPositionsBereichMin = I(p[82] * s);
    w.lPositionsBereichMax = I(p[83] * s);
    w.wRundachsModus = U<uint16_t>(p[84]);
    w.bInPositionsFensterPruefen = U<uint8_t>(p[86]);

    w.cAchsParameter33 = U<uint8_t>(p[33]);
    w.cAchsParameter34 = U<uint8_t>(p[34]);
    w.cAchsParameter35 = U<uint8_t>(p[35]);
    w.cAchsParameter56 = U<uint8_t>(p[56]);
    w.cAchsParameter29 = U<uint8_t>(p[29]);
    w.cAchsParameter24 = p[24] != 0.0f ? 1 : 0;
    w.cAchsParameter30 = IEng<int8_t>(p[30]);
    w.lAchsParameter14 = I(p[14]);
    w.cAchsParameter77 = U<uint8_t>(p[77]);
    w.sAchsParameter85 = U<uint16_t>(p[85]);
    w.fAchsParameter9 = p[9];
    w.fAchsParameter10 = p[10];

    // Travel limits keep their values unless the range check passes.
    w.fMaxWegPositiv = a.fMaxWegPositiv.load();
    w.fMaxWegNegativ = a.fMaxWegNegativ.load();
}

// ---- travel range ----------------------------------------------------------------------------

double Bereich(const tWerte& w) {
    // Span between the software limits, in increments, computed in double so that float values do
    // not overflow. Example: min -100, max 400, s=1000 gives 500000.
    return std::fabs(static_cast<double>(w.fSoftwareEndlageMax) - static_cast<double>(w.fSoftwareEndlageMin)) *
           static_cast<double>(w.fSkalierung);
}

// kinoTAR S2: the range and both limits must fit 31 bits.
bool BerechneVerfahrBereich(tWerte& w) {
    const double s = w.fSkalierung;
    // Besides the span, each limit must fit into a signed 31-bit value on its own. A span of 1e9
    // can pass while max·s = 3e9 fails.
    if (!(Bereich(w) <= 2147483647.0 && static_cast<double>(w.fSoftwareEndlageMax) * s <= 2147483647.0 &&
          static_cast<double>(w.fSoftwareEndlageMin) * s >= -2147483647.0))
        return false;
    // The travel limits do not depend on the software limits: s=1000 gives ±134217.728.
    w.fMaxWegPositiv = static_cast<float>(134217728.0 / s);
    w.fMaxWegNegativ = static_cast<float>(-134217728.0 / s);
    return true;
}

// Types 16, 22, 32, 34: a 31-bit range; type 34 takes the drive's own range.
bool BerechneVerfahrBereichAllgemein(tWerte& w, const AchsData& a) {
    const double s = w.fSkalierung;
    // Written as a negated comparison, so a NaN span fails too.
    if (!(Bereich(w) < 2147483647.0)) return false;
    // Type 34 takes the range the drive module has stored in the record. The other types get the
    // fixed ±8000000 increments, which is ±8000 user units at s=1000.
    if (w.lAntriebstyp == 34) {
        w.fMaxWegPositiv = static_cast<float>(a.lKvlVerfahrBereichMax.load() / s);
        w.fMaxWegNegativ = static_cast<float>(a.lKvlVerfahrBereichMin.load() / s);
    } else {
        w.fMaxWegPositiv = static_cast<float>(8000000.0 / s);
        w.fMaxWegNegativ = static_cast<float>(-8000000.0 / s);
    }
    return true;
}

// A position counter of limited width: the range in increments must stay
// below `grenze`; the travel limits are +-`weg` increments in user units.
bool BerechneVerfahrBereichZaehler(tWerte& w, double grenze, double weg) {
    const double s = w.fSkalierung;
    // Same NaN-rejecting form as above. The counter width limits only the span; the travel limits
    // are the fixed `weg` divided by the scale.
    if (!(Bereich(w) < grenze)) return false;
    w.fMaxWegPositiv = static_cast<float>(weg / s);
    w.fMaxWegNegativ = static_cast<float>(-weg / s);
    return true;
}

// Types 11, 15, 23, 30, 31: a 27-bit position counter.
bool BerechneVerfahrBereich27Bit(tWerte& w) { return BerechneVerfahrBereichZaehler(w, 134217727.0, 134217728.0); }

// Type 12: a 23-bit position counter.
bool BerechneVerfahrBereich23Bit(tWerte& w) { return BerechneVerfahrBereichZaehler(w, 8388607.0, 8388600.0); }

// ---- checks -------------------------------------------------------------------------------------

struct tPruefung {
    // The result code that UebernehmeAchsParameter returns, plus the message number for
    // lAblaufFehlernummer (0 when OK).
    int32_t lErgebnis;
    int32_t lMeldung;
};

// Checks run in a fixed order and the first failure returns. `g` is the drive family's limit
// table: g[2] replaces a start-stop speed that is too low, and g[4] and g[5] are the upper and
// lower ramp bounds. Pruefen also changes w: it may raise the start-stop speed and it fills the
// travel limits.
tPruefung Pruefen(tWerte& w, const int32_t* g, const AchsData& a) {
    const int32_t max = w.lMaxGeschwindigkeitTyp;
    const int32_t min = w.lMinGeschwindigkeitTyp;
    if (max < w.lMaxGeschwindigkeit) return {UEBERNAHME_VERFAHR_ZU_GROSS, 535};
    if (w.lMaxGeschwindigkeit < min) return {UEBERNAHME_VERFAHR_ZU_KLEIN, 536};
    if (max < w.lReferenzGeschwindigkeit) return {UEBERNAHME_REFERENZ_ZU_GROSS, 537};
    if (w.lReferenzGeschwindigkeit < min) return {UEBERNAHME_REFERENZ_ZU_KLEIN, 538};
    if (max < w.lHandGeschwindigkeit) return {UEBERNAHME_HAND_ZU_GROSS, 539};
    if (w.lHandGeschwindigkeit < min) return {UEBERNAHME_HAND_ZU_KLEIN, 540};
    if (max < w.lSchleichGeschwindigkeit) return {UEBERNAHME_SCHLEICH_ZU_GROSS, 541};
    if (w.lSchleichGeschwindigkeit < min) return {UEBERNAHME_SCHLEICH_ZU_KLEIN, 542};
    if (max < w.lStartStopGeschwindigkeit) return {UEBERNAHME_STARTSTOP_ZU_GROSS, 543};
    if (w.lStartStopGeschwindigkeit < min) w.lStartStopGeschwindigkeit = g[2];  // raised, no error
    if (g[4] < w.lBeschleunigungInkremente) return {UEBERNAHME_RAMPE_ZU_GROSS, 545};
    if (w.lBeschleunigungInkremente < g[5]) return {UEBERNAHME_RAMPE_ZU_KLEIN, 546};

    const int32_t typ = w.lAntriebstyp;
    // The range is checked only after all speeds and ramps passed. Every type not named in these
    // branches goes to the 27-bit counter check.
    if (IstKinoTarS2Typ(typ)) {
        if (!BerechneVerfahrBereich(w)) return {UEBERNAHME_BEREICH_31BIT, 567};
    } else if (typ == 16 || typ == 22 || typ == 32 || typ == 34) {
        if (!BerechneVerfahrBereichAllgemein(w, a)) return {UEBERNAHME_BEREICH_31BIT, 567};
    } else if (typ == 12) {
        if (!BerechneVerfahrBereich23Bit(w)) return {UEBERNAHME_MOTORUMDREHUNGEN, 570};
    } else if (!BerechneVerfahrBereich27Bit(w)) {  // 11, 15, 23, 30, 31
        return {UEBERNAHME_MOTORUMDREHUNGEN, 570};
    }
    return {UEBERNAHME_OK, 0};
}

// Parameters that would index outside the process image or divide by zero
// in the drive values and the speed services. The index of the first such
// parameter, or -1.
int UngueltigerParameter(const float* p, const tWerte& w) {
    // Runs only after Pruefen passed, so any Pruefen message comes first. The checks run in
    // parameter order, and the first failure wins.
    const int32_t typ = w.lAntriebstyp;
    if (!Teiler(w.fSkalierung)) return 6;
    const bool drehzahlTyp = typ == 15 || typ == 16 || typ == 22 || typ == 30 || typ == 31 || typ == 34;
    // These types use the increments per revolution as a divisor (Drehzahl for 16 and 22), so a
    // truncated value of 0 or below is refused. P25=0.9 truncates to 0 and fails.
    if (drehzahlTyp && w.lInkrementeProUmdrehung <= 0) return 25;
    for (int i : {53, 54, 55, 57, 58, 59, 60}) {
        if (!EaNummerGueltig(p[i])) return i;
    }
    // rampenRq divides P0 by P65 for exactly these types.
    if ((typ == 15 || typ == 30 || typ == 31) && !Teiler(p[65])) return 65;
    for (int i : {68, 69, 78, 79, 80}) {
        if (!EaNummerGueltig(p[i])) return i;
    }
    return -1;
}

// ---- storing -------------------------------------------------------------------------------------

void EingangSpeichern(const tEingang& e, std::atomic<int32_t>& nummer, std::atomic<const uint16_t*>& wort,
                      std::atomic<uint16_t>& maske) {
    // Three separate atomic stores, not one indivisible update; the order is number, word, mask.
    nummer = e.lNummer;
    wort = e.pWort;
    maske = e.wMaske;
}

// Runs only after every check passed. Each field is stored from w, apart from the record fields
// listed further down, which are reset.
void Speichern(AchsData& a, const tWerte& w) {
    a.lAntriebstyp = w.lAntriebstyp;
    a.fVerfahrGeschwindigkeit = w.fVerfahrGeschwindigkeit;
    a.fGeschwindigkeit = w.fVerfahrGeschwindigkeit;
    a.fReferenzGeschwindigkeit = w.fReferenzGeschwindigkeit;
    a.fManuellGeschwindigkeit = w.fManuellGeschwindigkeit;
    a.fSchleichgangGeschwindigkeit = w.fSchleichgangGeschwindigkeit;
    a.fBeschleunigung = w.fBeschleunigung;
    a.fBeschleunigungAktuell = w.fBeschleunigung;
    a.bSkalierungAusWahl = w.bSkalierungAusWahl;
    a.cAchsParameter92 = w.cAchsParameter92;
    // fS2[0..5] (P93..P98) go to the fS2Parameter fields. fS2[6..11] (P99..P104) go, in pairs, to
    // the numerator and denominator of the position, speed and acceleration factors.
    std::atomic<float>* s2[12] = {&a.fS2Parameter93,
                                  &a.fS2Parameter94,
                                  &a.fS2Parameter95,
                                  &a.fS2Parameter96,
                                  &a.fS2Parameter97,
                                  &a.fS2Parameter98,
                                  &a.fPositionsFaktorZaehler,
                                  &a.fPositionsFaktorNenner,
                                  &a.fGeschwindigkeitsFaktorZaehler,
                                  &a.fGeschwindigkeitsFaktorNenner,
                                  &a.fBeschleunigungsFaktorZaehler,
                                  &a.fBeschleunigungsFaktorNenner};
    for (int i = 0; i < 12; ++i) s2[i]->store(w.fS2[i]);
    a.fSkalierung = w.fSkalierung;
    a.fSoftwareEndlageMin = w.fSoftwareEndlageMin;
    a.fSoftwareEndlageMax = w.fSoftwareEndlageMax;
    a.fReferenzOffset = w.fReferenzOffset;
    a.lReferenzfahrtMethode = w.lReferenzfahrtMethode;
    a.bDrehrichtungUmkehr = w.bDrehrichtungUmkehr;
    a.cEndschalterOption = w.cEndschalterOption;
    a.bEndschalterPolaritaet = w.bEndschalterPolaritaet;
    a.lInkrementeProUmdrehung = w.lInkrementeProUmdrehung;
    a.fInkrementeProUmdrehung = w.fInkrementeProUmdrehung;
    a.sEinheitenAuswahl = w.sEinheitenAuswahl;
    a.fStartStopGeschwindigkeit = w.fStartStopGeschwindigkeit;
    a.FreigabeMode = w.FreigabeMode;
    a.Einschaltverfahrmode = w.Einschaltverfahrmode;
    a.fVerschiebungsFenster = w.fVerschiebungsFenster;
    a.lAchsGruppe = w.lAchsGruppe;
    a.pGruppenSperre = w.pGruppenSperre;
    a.pGruppenStatusTabelle = w.pGruppenStatusTabelle;
    a.pGruppenStatus = w.pGruppenStatus;
    a.bSteuerEingaengeAusMerkern = w.bSteuerEingaengeAusMerkern;
    EingangSpeichern(w.stop, a.lStopEingang, a.pStopEingangWort, a.wStopEingangMaske);
    EingangSpeichern(w.start, a.lStartEingang, a.pStartEingangWort, a.wStartEingangMaske);
    EingangSpeichern(w.aus, a.lAusEingang, a.pAusEingangWort, a.wAusEingangMaske);
    EingangSpeichern(w.ein, a.lEinEingang, a.pEinEingangWort, a.wEinEingangMaske);
    a.bSteuerEingaengeAktiv = w.bSteuerEingaengeAktiv;
    a.lGestopptAusgang = w.lGestopptAusgang;
    a.lAusAusgang = w.lAusAusgang;
    a.lSafeAusgang = w.lSafeAusgang;
    a.lEinschaltVerzoegerung = w.lEinschaltVerzoegerung;
    a.lAusschaltVerzoegerung = w.lAusschaltVerzoegerung;
    EingangSpeichern(w.kopplung, a.lKopplungsEingang, a.pKopplungsEingangWort, a.wKopplungsEingangMaske);
    a.lKopplungsAusgang = w.lKopplungsAusgang;
    a.fReferenzpunkt = w.fReferenzpunkt;
    a.lReferenzpunkt = w.lReferenzpunkt;
    a.lReferenzOffset = w.lReferenzOffset;
    a.lInPositionsFenster = IN_POSITIONS_FENSTER;
    a.lAntriebsDateiModus = w.lAntriebsDateiModus;
    a.lMaxGeschwindigkeitTyp = w.lMaxGeschwindigkeitTyp;
    a.lMinGeschwindigkeitTyp = w.lMinGeschwindigkeitTyp;
    a.lMaxGeschwindigkeit = w.lMaxGeschwindigkeit;
    a.lReferenzGeschwindigkeit = w.lReferenzGeschwindigkeit;
    a.lHandGeschwindigkeit = w.lHandGeschwindigkeit;
    a.lSchleichGeschwindigkeit = w.lSchleichGeschwindigkeit;
    a.lStartStopGeschwindigkeit = w.lStartStopGeschwindigkeit;
    a.lBeschleunigungInkremente = w.lBeschleunigungInkremente;
    a.fOffRampe = w.fOffRampe;
    a.lOffRampe = w.lOffRampe;
    a.cGantryRolle = w.cGantryRolle;
    a.fAchsParameter70 = w.fAchsParameter70;
    a.cAchsParameter71 = w.cAchsParameter71;
    a.bCommObj548Bit7Loeschen = w.bCommObj548Bit7Loeschen;
    // Without kinoTAR S2 values, the record keeps what it had.
    if (w.bS2Werte) {
        a.cCommObj1475Bit8Setzen = w.cCommObj1475Bit8Setzen;
        a.lCommObj1476Wert = w.lCommObj1476Wert;
        a.lCommObj1477Wert = w.lCommObj1477Wert;
    }
    a.lMotorVarianteEingang1 = w.lMotorVarianteEingang1;
    a.lMotorVarianteEingang2 = w.lMotorVarianteEingang2;
    a.lMotorVarianteEingang3 = w.lMotorVarianteEingang3;
    a.lPositionsBereichMin = w.lPositionsBereichMin;
    a.lPositionsBereichMax = w.lPositionsBereichMax;
    a.wRundachsModus = w.wRundachsModus;
    a.bInPositionsFensterPruefen = w.bInPositionsFensterPruefen;
    a.fMaxWegPositiv = w.fMaxWegPositiv;
    a.fMaxWegNegativ = w.fMaxWegNegativ;

    a.cAchsParameter33 = w.cAchsParameter33;
    a.cAchsParameter34 = w.cAchsParameter34;
    a.cAchsParameter35 = w.cAchsParameter35;
    a.cAchsParameter56 = w.cAchsParameter56;
    a.cAchsParameter29 = w.cAchsParameter29;
    a.cAchsParameter24 = w.cAchsParameter24;
    // P24 goes into two record fields.
    a.cAchsParameter24b = w.cAchsParameter24;
    a.cAchsParameter30 = w.cAchsParameter30;
    a.lAchsParameter14 = w.lAchsParameter14;
    a.cAchsParameter77 = w.cAchsParameter77;
    a.sAchsParameter85 = w.sAchsParameter85;
    // Every application resets these words to 0 and to -1.
    for (auto& wort : a.lParameterWorte) wort = 0;
    for (auto& wort : a.lParameterMinusEins) wort = -1;
    a.fAchsParameter9Kopie = w.fAchsParameter9;
    a.fAchsParameter10Kopie = w.fAchsParameter10;
}

// The settings every successful application makes: no pending command, no
// input stop, a fresh switch-on.
void Grundeinstellungen(AchsData& a, int achse) {
    a.lBremsVerzoegerung = 10;
    a.fPositionsOffset = 0.0f;
    AchseSetzeBetragInkremente(achse, 0.0f);
    a.cPcAchsMerker = 1;
    a.bG210Modus = 0;
    a.bAbsolutMass = 1;
    a.bReferenzfahrtGestartet = 0;
    a.bReferenzfahrtFertig = 0;

    a.bIpoStart = 0;
    a.bIpoBeenden = 0;
    a.bIpoAbbrechen = 0;
    a.bKVLLadeZielPosition = 0;
    a.bKVLStarteAchse = 0;
    a.bKVLStarteGeladeneAchse = 0;
    a.bKVLSollGestopptWerden = 0;
    a.bKVLSollGestopptWerden2 = 0;
    a.bKVLMacheReferenzfahrt = 0;
    a.bKVLReferenzfahrtArt = 0;
    a.bKVLIpoStart = 0;
    a.bKVLIpoStop = 0;
    a.bKVLIpoFortsetzen = 0;
    a.bKVLIpoBeenden = 0;
    a.bKVLIpoAbbrechen = 0;

    a.lEingangsStop1Modus = 0;
    a.cEingangsStopBit = 0;
    a.cEingangsStopPegel = 0;
    a.bEingangsStopAusgeloest = 0;
    // The input stop is disarmed and its word pointer put back to the first input word.
    a.pEingangsStopWort = reinterpret_cast<const uint16_t*>(&Eingaenge[0]);

    a.bPositionGueltig = 0;
    a.lKVLFehlerNummer = 0;
    a.bGantryFolger = 0;
    a.bStopNachKopplung = 0;
    a.lGantryPhase = 0;
    a.lIpoNeustartVerzoegerung = 0;
    a.bMesswertSperre = 0;
    a.bKVLHoleMessposition = 0;
    a.bKVLAktualisiereSynchronlage = 0;

    a.wKopplungsAusgangAlt = 0x00FF;
    a.bErsteEinschaltung = 1;
    // The working speed starts at the maximum speed, and AntriebsWerte then sends it as v.
    a.lGeschwindigkeit = a.lMaxGeschwindigkeit.load();
    // Creep speed capped at one revolution in user units: P3=5, P25=4000 and s=1000 give min(5, 4)
    // = 4. The division is by a scale already checked to be positive.
    a.fSchleichgangBegrenzt =
        std::min(a.fSchleichgangGeschwindigkeit.load(), a.fInkrementeProUmdrehung.load() / a.fSkalierung.load());
}

// v x 60 / n in 64 bits, saturated; at least `mindestens`.
int32_t Drehzahl(int32_t v, int32_t n, int32_t mindestens = INT32_MIN) {
    // Integer division truncates toward zero, then the floor applies. v=8192 with n=4096 gives
    // 120; v=50 gives 0, which is raised to 1 when mindestens is 1. Every caller passes a nonzero
    // n (4096, or a value checked to be positive).
    return std::max(SaettigeInt64ZuInt32(static_cast<int64_t>(v) * 60 / n), mindestens);
}

// The product is taken in 64 bits and then saturated: 300000000·10 gives INT32_MAX.
int32_t Mal(int32_t wert, int32_t faktor) { return SaettigeInt64ZuInt32(static_cast<int64_t>(wert) * faktor); }

// The values the drive module sends to the drive, in the drive's units.
void AntriebsWerte(AchsData& a, const float* p) {
    const int32_t typ = a.lAntriebstyp.load();
    const int32_t v = a.lGeschwindigkeit.load();
    const int32_t r1 = a.lReferenzGeschwindigkeit.load();
    const int32_t r2 = a.lSchleichGeschwindigkeit.load();
    const int32_t b = a.lBeschleunigungInkremente.load();
    const int32_t o = a.lOffRampe.load();
    const int32_t n = a.lInkrementeProUmdrehung.load();

    // Acceleration and emergency deceleration are computed as P0/P5·1000 and P0/P65·1000. For
    // example, P0=100 and P5=500 give 200.
    auto rampenRq = [&](int32_t nennwert) {
        a.lKVLAktuellFrequenz = v;
        a.lKVLReferenzGeschwindigkeit1 = r1;
        a.lKVLReferenzGeschwindigkeit2 = r2;
        a.lKVLBeschleunigung = I(p[0] / p[5] * 1000.0f);
        a.lKVLNotVerzoegerung = I(p[0] / p[65] * 1000.0f);
        a.lAntriebsNennwert = nennwert;
        a.bInPositionsFensterPruefen = 0;
    };
    // Servo families differ only in the nominal value they pass in.
    auto servo = [&](int32_t nennwert) {
        a.lKVLAktuellFrequenz = v;
        a.lKVLReferenzGeschwindigkeit1 = r1;
        a.lKVLReferenzGeschwindigkeit2 = r2;
        a.lKVLBeschleunigung = b;
        a.lKVLVerzoegerung = b;
        a.lKVLNotVerzoegerung = o;
        a.lAntriebsNennwert = nennwert;
        // The same ramps and speeds in user units, which the kinoTAR S2
        // module sends in float mode (axis parameter 91): the acceleration,
        // the OFF ramp as quick-stop deceleration, the homing and the creep
        // speed.
        a.fBeschleunigungParameter = p[5];
        a.lQuickStopVerzoegerung = I(p[65]);
        a.fReferenzfahrtGeschwindigkeit1 = p[1];
        a.fReferenzfahrtGeschwindigkeit2 = p[3];
    };

    switch (typ) {
        case 11:
        case 23: {
            // A tenth of the maximum speed, split into two 16-bit words: 1234560 becomes 123456 =
            // 0x1E240, so high is 0x0001 and low is 0xE240.
            const uint32_t frequenz = static_cast<uint32_t>(a.lMaxGeschwindigkeit.load() / 10);
            a.wKVLFrequenzHigh = static_cast<uint16_t>(frequenz >> 16);
            a.wKVLFrequenzLow = static_cast<uint16_t>(frequenz & 0xFFFF);
            a.lKVLBeschleunigung = Mal(b, 10);
            a.bInPositionsFensterPruefen = 0;
            break;
        }
        case 12:
            // Uses a fixed 4096 in place of the configured increments, with a floor of 1.
            a.lKVLAktuellFrequenz = Drehzahl(v, 4096, 1);
            a.lKVLReferenzGeschwindigkeit1 = Drehzahl(r1, 4096, 1);
            a.lKVLReferenzGeschwindigkeit2 = Drehzahl(r2, 4096, 1);
            a.lKVLBeschleunigung = b;
            break;
        case 15:
        case 30:
            rampenRq(2500);
            break;
        case 31:
            rampenRq(8000);
            break;
        case 16:
            a.lKVLAktuellFrequenz = Drehzahl(v, n);
            a.lKVLReferenzGeschwindigkeit1 = Drehzahl(r1, n);
            a.lKVLReferenzGeschwindigkeit2 = Drehzahl(r2, n);
            a.lKVLBeschleunigung = b;
            a.bInPositionsFensterPruefen = 0;
            break;
        case 22:
            a.lKVLAktuellFrequenz = Drehzahl(v, n, 1);
            a.lKVLReferenzGeschwindigkeit1 = Drehzahl(r1, n, 1);
            a.lKVLReferenzGeschwindigkeit2 = Drehzahl(r2, n, 1);
            a.lKVLBeschleunigung = b;
            a.lKVLNotVerzoegerung = o;
            a.bInPositionsFensterPruefen = 0;
            break;
        case 17: case 24: servo(5000); break;
        case 18: case 25: servo(10000); break;
        case 19: case 27: servo(7500); break;
        case 20: case 28: servo(15000); break;
        case 21: case 29: servo(20000); break;
        case 33: servo(50000); break;
        case 32:
            a.lKVLAktuellFrequenz = v;
            a.lKVLReferenzGeschwindigkeit1 = r1;
            a.lKVLReferenzGeschwindigkeit2 = r2;
            // Ramps scaled by 1000 with saturation.
            a.lKVLBeschleunigung = Mal(b, 1000);
            a.lKVLVerzoegerung = Mal(b, 1000);
            a.lKVLNotVerzoegerung = Mal(o, 1000);
            break;
        case 34:
            a.lKVLAktuellFrequenz = v;
            // Only the speed is set; the flag asks the drive module to transfer the parameters.
            a.bKVLParameterUebertragen = 1;
            break;
        // Any other type writes no drive values here.
        default:
            break;
    }
}

}  // namespace

// Converts, checks and, only on success, stores one axis's parameter set. Returns the tPruefung
// result code.
int32_t UebernehmeAchsParameter(int achse) {
    // An out-of-range index or an unknown drive family returns without a message and without
    // touching any record.
    if (achse < 0 || achse >= ANZAHL_ACHS_RECORDS) return UEBERNAHME_TYP_UNBEKANNT;
    const int32_t typ = static_cast<int32_t>(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse]));
    const int32_t* g = AntriebsFamilienGrenzen(typ);
    if (g == nullptr) return UEBERNAHME_TYP_UNBEKANNT;

    AchsData& a = atA[achse];
    const AntriebsParameterBlock* satz = HoleAntriebsParameterBlock(achse);
    float p[ANZAHL_AP_PARAMETER];
    // Each parameter is loaded once into a local array, so every conversion works from the same
    // values.
    for (int i = 0; i < ANZAHL_AP_PARAMETER; ++i) p[i] = Lade(satz->fP[i]);

    // Value-initialised, so fields that Umrechnen skips (the S2 values) are zero.
    tWerte w{};
    Umrechnen(p, a, achse, typ, w);
    tPruefung pruefung = Pruefen(w, g, a);
    if (pruefung.lErgebnis == UEBERNAHME_OK) {
        const int parameter = UngueltigerParameter(p, w);
        if (parameter >= 0) {
            // A bad parameter is reported with its 1-based number: index 65 gives
            // lAblaufFehlerWert 66.
            pruefung = {UEBERNAHME_PARAMETER_UNGUELTIG, MELDUNG_PARAMETER_UNGUELTIG};
            lAblaufFehlerWert = parameter + 1;
        }
    }

    if (pruefung.lErgebnis != UEBERNAHME_OK) {
        // On failure only the message is set; the axis record keeps all its previous values.
        lAblaufFehlernummer = pruefung.lMeldung;
    } else {
        Speichern(a, w);
        Grundeinstellungen(a, achse);
        AntriebsWerte(a, p);
        a.bKVLNeueAchsparameter = 1;  // last: the drive module sends the values above
    }
    // Set after either branch, so it does not mean success. It is not set on the early returns
    // above.
    a.bParameterUebernommen = 1;
    return pruefung.lErgebnis;
}

// Applies the configured axes in index order and skips type 0. It stops at the first failing axis,
// so later axes are not applied. The coupling check runs only when every axis passed. The IPO axis
// table is cleared to -1 whatever the result.
int32_t UebernehmeAlleAchsParameter() {
    int32_t ergebnis = 0;
    const int32_t anzahl = AnzahlKonfigurierteAchsen();
    for (int achse = 0; achse < anzahl; ++achse) {
        if (Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse]) == 0) continue;
        ergebnis = UebernehmeAchsParameter(achse);
        Sleep(1);
        if (ergebnis != 0) break;
    }
    // With no configured axes, the result is the coupling check alone.
    if (ergebnis == 0) ergebnis = PruefeAchsKopplung();
    for (auto& eintrag : IpoAchsenTabelle) eintrag = -1;
    return ergebnis;
}

int32_t PruefeAntriebsDateiDatum(int achse) {
    if (achse < 0 || achse >= ANZAHL_ACHS_RECORDS) return 0;
    AchsData& a = atA[achse];
    // The drive file is reloaded only when one is loaded, the file mode is 3 and the date text
    // differs from the last one seen.
    if (a.bAntriebsDateiGeladen.load() != 0 && a.lAntriebsDateiModus.load() == 3 &&
        std::strncmp(a.acAntriebsDateiDatumAlt, a.acAntriebsDateiDatum, ACHS_DATEI_TEXT_GROESSE) != 0) {
        std::memcpy(a.acAntriebsDateiDatumAlt, a.acAntriebsDateiDatum, ACHS_DATEI_TEXT_GROESSE);
        // Terminated explicitly, so the stored copy is a terminated string even when the source
        // fills the whole buffer.
        a.acAntriebsDateiDatumAlt[ACHS_DATEI_TEXT_GROESSE - 1] = 0;
        a.bKVLLadeAntriebsDatei = 1;
    }
    // Cleared for every axis in range, whether or not a reload was requested. The function always
    // returns 0.
    a.bHistorieAktiv = 0;
    return 0;
}

// The kinoTAR S2 module's current-value request. It lives here, below the
// drive modules, because the axis services call it.
int32_t kinoTARS2_SetzeNeuenStromwert(int achse, uint16_t wert) {
    // The index is not checked here. AchseSetzeS2Wert checks the index and the drive type before
    // calling.
    AchsData& a = atA[achse];
    // The kinoTAR S2 module sends it as the new current value and then clears
    // the request; value first, request last.
    a.lNeuerStromwert = wert;
    a.bKVLNeuerStromwert = 1;
    return 0;
}

int32_t kinoTARS2_StromwertWirdUebertragen(int achse) {
    // -1 while the request is still pending, 0 once the drive module has cleared it.
    return atA[achse].bKVLNeuerStromwert.load() != 0 ? -1 : 0;
}

int32_t AchseSetzeS2Wert(int achse, uint16_t wert) {
    // A bad index or a type other than kinoTAR S2 returns 0 and sets nothing, so a 0 result does
    // not show that a value was requested.
    if (achse < 0 || achse >= ANZAHL_ACHS_RECORDS) return 0;
    if (!IstKinoTarS2Typ(atA[achse].lAntriebstyp.load())) return 0;
    return kinoTARS2_SetzeNeuenStromwert(achse, wert);
}
