// kinoTAR S2 user units: the RS232-unit lists and node state 96.
#include "drives/servo/kinotar_s2_units.h"

#include <cmath>
#include <limits>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "core/errors.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "platform/shared.h"

namespace {

constexpr uint8_t SDO_SCHREIBEN = 0x23;
constexpr int32_t SDO_ZEIT = 1000;
constexpr uint16_t COMMOBJ_AUSWAHL = 0x2200;
constexpr uint16_t COMMOBJ_SCHREIBEN = 0x2214;
constexpr int32_t FEHLER_WERT_ZU_GROSS = 346;
constexpr int32_t FEHLER_WERT_ZU_KLEIN = 347;
// CommObj of the feed numerator: named when no feed ratio can be formed.
constexpr uint32_t COMMOBJ_VORSCHUB_ZAEHLER = 827;

constexpr int32_t NENNER_GRENZE = 1000000;
constexpr double ZAEHLER_GRENZE = 100000000.0;

// What an entry of the computed list sends.
enum class Art : uint8_t { FEST, NENNER, ZAEHLER, NENNER_MAL_60, EINHEIT_822 };

struct UnitZeile {
    uint32_t id;
    Art art;
    int32_t wert[5];  // FEST: the value by unit selection 1, 2, 3, 4, 5
};

// The 16 entries in the order they are sent; the columns by sEinheitenAuswahl
// (1 and any value other than 2..5, then 2, 3, 4, 5).
constexpr UnitZeile UNITS[KINOTARS2_ANZAHL_RS232_UNITS] = {
    {824, Art::FEST, {1, 1, 12, 12, 40}},
    {825, Art::FEST, {-6, -3, 107, 104, -3}},
    {826, Art::NENNER, {}},
    {827, Art::ZAEHLER, {}},
    {828, Art::FEST, {3, 3, 3, 3, 3}},
    {829, Art::FEST, {13, 13, 41, 41, 11}},
    {830, Art::FEST, {-6, -3, 107, 106, 102}},
    {831, Art::NENNER_MAL_60, {}},
    {832, Art::ZAEHLER, {}},
    {833, Art::FEST, {3, 3, 3, 3, 3}},
    {834, Art::FEST, {62, 62, 61, 61, 61}},
    {835, Art::FEST, {-3, 0, 71, 70, 72}},
    {836, Art::NENNER_MAL_60, {}},
    {837, Art::ZAEHLER, {}},
    {838, Art::FEST, {3, 3, 3, 3, 3}},
    {822, Art::EINHEIT_822, {}},
};

constexpr RS232UnitEintrag UNITS_STANDARD[KINOTARS2_ANZAHL_RS232_UNITS_STANDARD] = {
    {316, 545},
    {321, 3},
    {322, 4},
};

int Spalte(uint16_t auswahl) { return auswahl >= 2 && auswahl <= 5 ? auswahl - 1 : 0; }

// Value of CommObj 822 as the axis's CommObj list holds it (0 without a list).
uint32_t CommObj822(const AchsData& a) {
    const uint32_t* w = kinoTARS2_WortImBlock(a, a.lCommObjWert822);
    return w != nullptr ? Lade(*w) : 0;
}

void ListeSetzen(AchsData& a, const RS232UnitEintrag* eintraege, int anzahl) {
    for (int i = 0; i < anzahl; ++i) a.atRS232UnitsListe[i] = eintraege[i];
    a.pRS232UnitsEintrag = a.atRS232UnitsListe;
    a.lAnzahlRS232Units = anzahl;
}

// The entry to send next, or null when the pointer and the count do not
// describe entries of the axis's own list.
const RS232UnitEintrag* Naechster(const AchsData& a) {
    const RS232UnitEintrag* e = a.pRS232UnitsEintrag;
    const RS232UnitEintrag* anfang = a.atRS232UnitsListe;
    const RS232UnitEintrag* ende = anfang + KINOTARS2_ANZAHL_RS232_UNITS;
    if (e < anfang || e >= ende || a.lAnzahlRS232Units > ende - e) return nullptr;
    return e;
}

int32_t KnotenNr(const tMCSD& k) { return static_cast<int32_t>(k.wKnotenId); }

bool Schreiben(tMCSD& k, uint16_t index, uint32_t wert) {
    CanSdoAnfrageLaden(k, SDO_SCHREIBEN, index, 0, wert, 0, SDO_ZEIT);
    return CanSendeSdoSchreiben(k) == 0;
}

void Zurueck(tMCSD& k) { k.lAktionUndKommunikationStatus = k.lAktionUndKommunikationStatusGespeichert.load(); }

// The drive refused an entry: the abort's error, with the entry's id and value
// when the value was out of range, and the node waits in state 61.
void Abgewiesen(tMCSD& k, AchsData& a, const RS232UnitEintrag& e) {
    const int32_t f = SdoAbortAntriebsFehlernummer(SdoAbortCodeLesen(k.acSDOAntwort + 4), true);
    const tFehlerOrt ort{KnotenNr(k), FEHLER_ACHSE_BLEIBT};
    if (f == FEHLER_WERT_ZU_GROSS || f == FEHLER_WERT_ZU_KLEIN)
        FehlerMitDreiWertenNummerAn(ort, f, KnotenNr(k), static_cast<int32_t>(e.lCommObjId),
                                    static_cast<int32_t>(e.lWert));
    else
        FehlerMitDreiWertenNummerAn(ort, f, KnotenNr(k), k.wSDOIndex, k.cSDOSubIndex);
    SdoTraceSichern(k);
    a.bKVLPruefeObSlaveDa = 0;
    a.bKVLStarteInitialisierung = 0;
    a.lStatus = ANTW_STOERUNG;
    AntriebZustand(k, KT_PARAMETER_FEHLER);
}

}  // namespace

bool kinoTARS2_RS232Bruch(float r, int32_t* zaehler, int32_t* nenner) {
    if (!std::isfinite(r)) return false;
    constexpr double MIN = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr double MAX = static_cast<double>(std::numeric_limits<int32_t>::max());
    int32_t d = 1;
    for (;;) {
        const double x = static_cast<double>(r) * d;
        // The integer part must be a 32-bit number (it is sent as one).
        if (!(x > MIN - 1.0 && x < MAX + 1.0)) return false;
        const int32_t n = static_cast<int32_t>(x);
        if (x == static_cast<double>(static_cast<float>(n)) || d >= NENNER_GRENZE || x >= ZAEHLER_GRENZE) {
            *zaehler = n;
            *nenner = d;
            return true;
        }
        d *= 10;
    }
}

int kinoTARS2_LadeRS232Units(AchsData& a) {
    const float skalierung = a.fSkalierung.load();
    if (skalierung == 0.0f) return 1;
    const float r = a.fInkrementeProUmdrehung.load() / skalierung;
    int32_t n = 0;
    int32_t d = 1;
    if (!kinoTARS2_RS232Bruch(r, &n, &d)) return 1;
    const int s = Spalte(a.sEinheitenAuswahl.load());
    const uint32_t einheit822 = s >= 2 ? 0u : (CommObj822(a) & 0x02u) != 0 ? 3u : 1u;
    RS232UnitEintrag liste[KINOTARS2_ANZAHL_RS232_UNITS];
    for (int i = 0; i < KINOTARS2_ANZAHL_RS232_UNITS; ++i) {
        const UnitZeile& z = UNITS[i];
        uint32_t wert = 0;
        switch (z.art) {
            case Art::FEST: wert = static_cast<uint32_t>(z.wert[s]); break;
            case Art::NENNER: wert = static_cast<uint32_t>(d); break;
            case Art::ZAEHLER: wert = static_cast<uint32_t>(n); break;
            case Art::NENNER_MAL_60: wert = static_cast<uint32_t>(d) * 60u; break;
            case Art::EINHEIT_822: wert = einheit822; break;
        }
        liste[i] = {z.id, wert};
    }
    ListeSetzen(a, liste, KINOTARS2_ANZAHL_RS232_UNITS);
    return 0;
}

int kinoTARS2_LadeRS232UnitsStandard(AchsData& a) {
    ListeSetzen(a, UNITS_STANDARD, KINOTARS2_ANZAHL_RS232_UNITS_STANDARD);
    return 0;
}

bool kinoTARS2_AnnahmeRS232Units(tMCSD& k, AchsData& a) {
    if (a.bKVLNeueRS232Units.load() == 0) return false;
    if (kinoTARS2_LadeRS232Units(a) == 0) {
        k.lAktionUndKommunikationStatusGespeichert = k.lAktionUndKommunikationStatus.load();
        AntriebZustand(k, KT_RS232_UNITS);
    } else {
        // No usable feed ratio (scale 0, or a ratio too large to send): the
        // drive keeps the units it has.
        FehlerMitDreiWertenNummerAn({KnotenNr(k), FEHLER_ACHSE_BLEIBT}, FEHLER_WERT_ZU_KLEIN, KnotenNr(k),
                                    static_cast<int32_t>(COMMOBJ_VORSCHUB_ZAEHLER), 0);
    }
    a.bKVLNeueRS232Units = 0;
    return true;
}

bool kinoTARS2_AnnahmeRS232UnitsStandard(tMCSD& k, AchsData& a) {
    if (a.bKVLRS232UnitsStandard.load() == 0) return false;
    kinoTARS2_LadeRS232UnitsStandard(a);
    k.lAktionUndKommunikationStatusGespeichert = k.lAktionUndKommunikationStatus.load();
    AntriebZustand(k, KT_RS232_UNITS);
    a.bKVLRS232UnitsStandard = 0;
    return true;
}

void kinoTARS2_RS232UnitsSenden(tMCSD& k, AchsData& a) {
    const RS232UnitEintrag* e = Naechster(a);
    if (e == nullptr || a.lAnzahlRS232Units <= 0) {
        a.lAnzahlRS232Units = 0;
        Zurueck(k);
        return;
    }
    switch (k.lSDOSubStep.load()) {
        case 0:
            if (Schreiben(k, COMMOBJ_AUSWAHL, e->lCommObjId)) k.lSDOSubStep = 1;
            return;
        case 1:
            switch (CanSdoWarten(k)) {
                case SDO_WARTEN: return;
                case SDO_ERFOLG:
                    // A value write that cannot be queued starts the entry again from its id.
                    k.lSDOSubStep = Schreiben(k, COMMOBJ_SCHREIBEN, e->lWert) ? 2 : 0;
                    return;
                case SDO_ABBRUCH:
                    // The drive does not take the id: reported like a refused
                    // value instead of selecting it again for ever.
                    Abgewiesen(k, a, *e);
                    return;
                default:
                    k.lSDOSubStep = 0;
                    return;
            }
        case 2:
            switch (CanSdoWarten(k)) {
                case SDO_WARTEN: return;
                case SDO_ERFOLG:
                    --a.lAnzahlRS232Units;
                    ++a.pRS232UnitsEintrag;
                    k.lSDOSubStep = 0;
                    return;
                case SDO_ABBRUCH: Abgewiesen(k, a, *e); return;
                default:
                    k.lSDOSubStep = 0;
                    return;
            }
        default:
            k.lSDOSubStep = 0;
            return;
    }
}
