// The panel's manual mode (operating state 3): the system console selects an
// axis and holds keys (Modbus unit 149) that move it; every action runs while
// its key is held and ends with a stop of the axes when it is released. The
// mode runs inside one pass of the operating-mode thread for as long as the
// console keeps its manual request and shows a page of 10 or more.
#include <algorithm>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "core/panel_manual.h"
#include "interpreter/system_operands.h"
#include "modbus/servers.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/manual_common.h"
#include "runtime/operating_mode.h"

namespace {

constexpr int8_t GRUND_MANUELL = 2;
constexpr int AP_REFERENZ = 1;
constexpr int AP_MANUELL = 2;
constexpr int AP_SCHLEICH = 3;
constexpr uint16_t LETZTE_NICHT_MANUELLE_SEITE = 9;

float Parameter(int achse, int index) { return Lade(HoleAntriebsParameterBlock(achse)->fP[index]); }

// The selected axis as an index; -1 when the word names no axis 1..16 (no
// axis is then moved).
int GewaehlteAchse() {
    const uint16_t w = wAusgewaehlteAchse.load();
    return (w >= 1 && w <= ANZAHL_ACHS_RECORDS) ? static_cast<int>(w) - 1 : -1;
}

bool Weiter() {
    return bVaduvManuellAnforderung.load() != 0 &&
           BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer.load() > LETZTE_NICHT_MANUELLE_SEITE;
}

bool IstLinearTyp(int32_t typ) { return typ == 11 || typ == 23; }

// Only the system console writes the key words: once its connection has
// ended or its watchdog has run out, a key it held would read as held for
// ever.
bool KonsoleVerloren() { return bVaduvSystemkonsoleVerbunden.load() == 0 || VaduvLebenszeichen.load() <= 0; }

// The action keys a lost console can no longer release.
void AktionsTastenLoslassen() {
    for (int reg : {102, 106, 107, 108, 109, 111, 112, 113}) *VaduvTastenWort(reg) = 0;
}

// While the key stays held: the position refreshed each millisecond. A lost
// console counts as the key's release.
void WartenBisLosgelassen(std::atomic<uint16_t>& taste, int achse) {
    while (taste.load() != 0) {
        if (KonsoleVerloren()) {
            AktionsTastenLoslassen();
            break;
        }
        AchseHoleIstPosition(achse);
        Sleep(1);
    }
}

void AchsenStoppen() { AchsenStoppeNachKopplung(ANZAHL_ACHS_RECORDS, GRUND_MANUELL); }

// The key's release ends its action with a stop of the axes.
void BisLosgelassen(std::atomic<uint16_t>& taste, int achse) {
    WartenBisLosgelassen(taste, achse);
    AchsenStoppen();
}

void GeschwindigkeitSetzen(int achse) {
    AchseSetzeGeschwindigkeit(achse, VaduvHandbetrieb.fVaduvManuellGeschwindigkeit.load());
}

// Move keys 108 and 109.
void Fahren(int achse, bool positiv) {
    AchsData& a = atA[achse];
    const bool grenzen = VaduvHandbetrieb.wVaduvGrenzenWahl.load() != 0;
    const float ziel = positiv ? (grenzen ? a.fMaxWegPositiv.load() : a.fSoftwareEndlageMax.load())
                               : (grenzen ? a.fMaxWegNegativ.load() : a.fSoftwareEndlageMin.load());
    std::atomic<int8_t>& jog = positiv ? a.bJogPositiv : a.bJogNegativ;
    if (IstLinearTyp(a.lAntriebstyp.load())) {
        if (a.bReferenziert.load() == 0) {
            jog = 1;
        } else {
            // Negative moves of these types keep the speed in use.
            if (positiv) GeschwindigkeitSetzen(achse);
            AchseSetzeZielPosition(achse, 1, 0, ziel);
        }
    } else {
        GeschwindigkeitSetzen(achse);
        AchseSetzeZielPosition(achse, 1, 0, ziel);
    }
    // On release the jog request goes before the stop, so that the stop
    // does not meet a jog still asked for.
    WartenBisLosgelassen(positiv ? VaduvHandbetrieb.wVaduvFahrPlusTaste : VaduvHandbetrieb.wVaduvFahrMinusTaste, achse);
    jog = 0;
    AchsenStoppen();
}

void Inkrement(int achse, bool positiv) {
    AchsData& a = atA[achse];
    if (a.bReferenziert.load() != 0) {
        const float s = a.fSkalierung.load();
        const float schritt = s != 0.0f ? 1.0f / s : 0.0f;
        AchseSetzeZielPosition(achse, 0, 0, positiv ? schritt : -schritt);
    }
    BisLosgelassen(positiv ? VaduvHandbetrieb.wVaduvInkrementPlusTaste : VaduvHandbetrieb.wVaduvInkrementMinusTaste, achse);
}

// An absolute move to `ziel` when it lies within the software limits and the
// axis is referenced.
void ZielFahren(int achse, float ziel) {
    const AchsData& a = atA[achse];
    if (ziel >= a.fSoftwareEndlageMin.load() && ziel <= a.fSoftwareEndlageMax.load() && a.bReferenziert.load() != 0) {
        GeschwindigkeitSetzen(achse);
        AchseSetzeZielPosition(achse, 1, 0, ziel);
    }
}

void AchseWaehlen(int achse) {
    if (achse >= 0) VaduvHandbetrieb.fVaduvManuellGeschwindigkeit = Parameter(achse, AP_MANUELL);
    VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl = 2;
}

// One round for the selected axis: speed keys, then the first action key held.
void Runde(int achse) {
    AchseHoleIstPosition(achse);
    // Without its console no key starts an action.
    if (KonsoleVerloren()) {
        AktionsTastenLoslassen();
        return;
    }
    if (VaduvHandbetrieb.wVaduvSchleichgangTaste.load() != 0) {
        VaduvHandbetrieb.fVaduvManuellGeschwindigkeit = Parameter(achse, AP_SCHLEICH);
        VaduvHandbetrieb.wVaduvSchleichgangTaste = 0;
        VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl = 1;
    }
    if (VaduvHandbetrieb.wVaduvManuellGeschwTaste.load() != 0) {
        VaduvHandbetrieb.fVaduvManuellGeschwindigkeit = Parameter(achse, AP_MANUELL);
        VaduvHandbetrieb.wVaduvManuellGeschwTaste = 0;
        VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl = 2;
    }
    if (VaduvHandbetrieb.wVaduvReferenzGeschwTaste.load() != 0) {
        VaduvHandbetrieb.fVaduvManuellGeschwindigkeit = Parameter(achse, AP_REFERENZ);
        VaduvHandbetrieb.wVaduvReferenzGeschwTaste = 0;
        VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl = 3;
    }
    if (VaduvHandbetrieb.wVaduvReferenzfahrtTaste.load() != 0) {
        atA[achse].bReferenzfahrt = 1;
        BisLosgelassen(VaduvHandbetrieb.wVaduvReferenzfahrtTaste, achse);
    } else if (VaduvHandbetrieb.wVaduvFahrMinusTaste.load() != 0) {
        Fahren(achse, false);
    } else if (VaduvHandbetrieb.wVaduvFahrPlusTaste.load() != 0) {
        Fahren(achse, true);
    } else if (VaduvHandbetrieb.wVaduvInkrementMinusTaste.load() != 0) {
        Inkrement(achse, false);
    } else if (VaduvHandbetrieb.wVaduvInkrementPlusTaste.load() != 0) {
        Inkrement(achse, true);
    } else if (VaduvHandbetrieb.wVaduvFahrZielTaste.load() != 0) {
        ZielFahren(achse, VaduvHandbetrieb.fVaduvZielPosition.load());
        BisLosgelassen(VaduvHandbetrieb.wVaduvFahrZielTaste, achse);
    } else if (VaduvHandbetrieb.wVaduvSchrittPlusTaste.load() != 0) {
        ZielFahren(achse, AchseHoleIstPosition(achse) + VaduvHandbetrieb.fVaduvSchrittweite.load());
        BisLosgelassen(VaduvHandbetrieb.wVaduvSchrittPlusTaste, achse);
    } else if (VaduvHandbetrieb.wVaduvSchrittMinusTaste.load() != 0) {
        ZielFahren(achse, AchseHoleIstPosition(achse) - VaduvHandbetrieb.fVaduvSchrittweite.load());
        BisLosgelassen(VaduvHandbetrieb.wVaduvSchrittMinusTaste, achse);
    }
}

}  // namespace

void ManuelleBedienungFahreAchsen() {
    for (int reg = 101; reg <= 109; ++reg) *VaduvTastenWort(reg) = 0;
    VaduvHandbetrieb.wVaduvGeschwindigkeitsWahl = 2;
    if (ManuellAchsenVorbereiten(1) == 0) {
        AchsenUebernehmePosition();
        AchsenSetzeZielAufIst();
        AchsenLoescheAnforderungen(3);
        AchsenSchalteEin(1);
        AchsenWarteBisEingeschaltet(1, [] { return !Weiter(); });
    }
    int achse = GewaehlteAchse();
    AchseWaehlen(achse);
    while (Weiter()) {
        const int neu = GewaehlteAchse();
        if (neu != achse) {
            achse = neu;
            AchseWaehlen(achse);
        }
        if (achse >= 0) Runde(achse);
        Sleep(1);
    }
    AchsenSchalteAus();
    QuittiereFehler();
}
