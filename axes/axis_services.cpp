// Per-axis command services.
#include "axes/axis_services.h"

#include <cmath>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "core/config.h"
#include "core/errors.h"

namespace {

// Sequence-error numbers passed to SetzeAblaufFehler. SYSTEMFEHLER_NICHT_ENABLED is raised instead
// through AchsSystemfehlerDesProgramms, and only for an axis whose drive type has a drive module.
constexpr int32_t FEHLER_ACHSE_LAEUFT = 523;
constexpr int32_t FEHLER_BEREICH = 524;
constexpr int32_t FEHLER_REFERENZ = 525;
constexpr int32_t FEHLER_WERT = 532;
constexpr int32_t FEHLER_VERSCHOBEN = 582;
constexpr int32_t FEHLER_NICHT_ENABLED = 583;
constexpr int32_t FEHLER_GANTRY_SLAVE = 593;
constexpr int32_t SYSTEMFEHLER_NICHT_ENABLED = 325;

// Returns null for any index outside 0..ANZAHL_ACHS_RECORDS-1. Every service tests this first, so
// a bad index writes no record.
AchsData* Achse(int achse) { return (achse >= 0 && achse < ANZAHL_ACHS_RECORDS) ? &atA[achse] : nullptr; }

// Each test is true when AchseEigenschaft reports a nonzero value for that property of the axis's
// current state.
bool Ein(const AchsData& a) { return AchseEigenschaft(a, ASE_EIN) != 0; }
bool Faehrt(const AchsData& a) { return AchseEigenschaft(a, ASE_FAEHRT) != 0; }
bool Gestoppt(const AchsData& a) { return AchseEigenschaft(a, ASE_GESTOPPT) != 0; }

// The displacement lock that applies to the axis.
bool Gesperrt(const AchsData& a) {
    // The lock pointer is loaded once, so the pointer tested for null is the one read. An axis
    // with no group lock is never locked.
    const std::atomic<uint8_t>* sperre = a.pGruppenSperre.load();
    return sperre != nullptr && sperre->load() != 0;
}

// Increments in user units; false (and nothing written) when the scale is 0
// or the quotient is not finite, so a missing scale never yields inf.
bool InEinheiten(int32_t inkremente, float skalierung, float* einheiten) {
    // Example: 1000 increments at scale 200 give 5.0 units. With scale 0 the caller keeps its
    // previous unit value.
    if (skalierung == 0.0f) return false;
    const float wert = static_cast<float>(inkremente) / skalierung;
    // Catches a NaN scale, or a quotient that overflows float for a tiny scale.
    if (!std::isfinite(wert)) return false;
    *einheiten = wert;
    return true;
}

// User units in increments, truncated and saturated.
int32_t InInkremente(float einheiten, float skalierung) { return SaettigeZuInt32(einheiten * skalierung); }

// Reads the drive position into lIstPosition / fIstPosition.
void IstPositionLesen(AchsData& a, int achse) {
    // lIstPosition is always refreshed. fIstPosition is refreshed only when the conversion
    // succeeds, so with scale 0 the increments are new and the units are stale.
    a.lIstPosition = AchseHoleIstPositionInkremente(achse);
    float f;
    if (InEinheiten(a.lIstPosition.load(), a.fSkalierung.load(), &f)) a.fIstPosition = f;
}

// Writes a new target x (user units without offset) and raises the start.
void ZielSetzen(AchsData& a, float x) {
    // The target in increments uses the current scale. Example: x 12.5 at scale 100 gives 1250.
    a.fZielPosition = x;
    const int32_t ziel = InInkremente(x, a.fSkalierung.load());
    a.lZielPosition = ziel;
    // The direction compares against lIstPosition, so callers must read the actual position first.
    // A target equal to the actual position counts as direction 0, which
    // AchseEndschalterInFahrtrichtungFrei treats as the negative side.
    a.cFahrtrichtung = ziel > a.lIstPosition.load() ? 1 : 0;
    a.bStarteAchse = 1;  // last: the target is valid before the request
}

// The common body of the two program move statements.
int32_t ZielProgramm(int achse, float wert, bool vollePruefung) {
    // The checks run in a fixed order: gantry slave, on, stopped, moving, lock, reference, range.
    // The first refusal wins, and nothing is written before ZielSetzen.
    AchsData* a = Achse(achse);
    if (a == nullptr) return ACHSE_AUSSERHALB;
    // Refreshes lIstPosition and fIstPosition, and in the ASE_IPO state also fZielPosition. The
    // range test and the direction depend on this refresh.
    AchseHoleIstPosition(achse);

    if (vollePruefung && a->bGantrySlave.load() != 0) {
        SetzeAblaufFehler(FEHLER_GANTRY_SLAVE, achse);
        return ACHSE_GANTRY_SLAVE;
    }
    // Types with a drive module report the refusal as a system error naming the running program.
    // Other types report it as a sequence error.
    if (!Ein(*a)) {
        if (HatAntriebsModul(a->lAntriebstyp.load()))
            AchsSystemfehlerDesProgramms(SYSTEMFEHLER_NICHT_ENABLED, achse);
        else
            SetzeAblaufFehler(FEHLER_NICHT_ENABLED, achse);
        return ACHSE_NICHT_EIN;
    }
    // This is the only refusal-free early exit. It writes no target and raises no error.
    if (Gestoppt(*a)) return ACHSE_OK;  // a stopped axis keeps its move order
    if (Faehrt(*a)) {
        // Any axis with a nonzero drive type is also told to stop, so a move statement on a moving
        // axis halts it and still answers 42.
        if (a->lAntriebstyp.load() != 0) a->bStoppeAchse = 1;
        SetzeAblaufFehler(FEHLER_ACHSE_LAEUFT, achse);
        return ACHSE_FAEHRT;
    }
    if (vollePruefung && Gesperrt(*a)) {
        SetzeAblaufFehler(FEHLER_VERSCHOBEN, achse);
        return ACHSE_GESPERRT;
    }
    const bool referenziert = a->bReferenziert.load() != 0;
    // This is false only for a gantry master whose pair is not referenced, so non-master axes
    // always pass. The axis's own reference is checked in both forms of the statement.
    const bool paarReferenziert = !(a->bGantryMaster.load() != 0 && a->bGantryReferenziert.load() == 0);
    if (!referenziert || (vollePruefung && !paarReferenziert)) {
        SetzeAblaufFehler(FEHLER_REFERENZ, achse);
        return ACHSE_NICHT_REFERENZIERT;
    }

    // A relative target builds on the stored target, not on the actual position, so consecutive
    // relative moves add up exactly. Example: a target of 10 plus 2.5 gives 12.5. An absolute
    // value drops the offset: 50 with offset 5 gives 45.
    const bool relativ = a->bAbsolutMass.load() == 0;
    float x;
    if (relativ) {
        // A gantry follower measures from its demand position. Targets are
        // kept without the position offset, so the offset that the demand
        // position service adds comes off again: otherwise the move would
        // overshoot by the offset.
        if (a->bGantryFolger.load() != 0) a->fZielPosition = AchseHoleSollPosition(achse) - a->fPositionsOffset.load();
        x = a->fZielPosition.load() + wert;
    } else {
        x = wert - a->fPositionsOffset.load();
    }

    const float min = a->fSoftwareEndlageMin.load();
    const float max = a->fSoftwareEndlageMax.load();
    const uint16_t rundachse = a->wRundachsModus.load();
    // Relative steps in wRundachsModus 4 must lie in (0, span], and in mode 5 in [-span, 0).
    // Example: min 0, max 360, target 350, step 20 gives x 370, which is above max, so x becomes
    // 10.
    if (relativ && (rundachse == 4 || rundachse == 5)) {
        const float spanne = max - min;
        const bool gueltig = rundachse == 4 ? (wert > 0.0f && wert <= spanne) : (wert < 0.0f && wert >= -spanne);
        if (!gueltig) {
            SetzeAblaufFehler(FEHLER_BEREICH, achse);
            return ACHSE_AUSSERHALB;
        }
        // At most one span is added or removed.
        if (rundachse == 4 && x > max) x -= spanne;
        if (rundachse == 5 && x < min) x += spanne;
    } else {
        // A target outside the limits is refused only when it lies beyond the
        // limit as seen from the actual position; moving back toward the range
        // is allowed.
        const float ist = a->fIstPosition.load();
        // Example with max 100: from an actual position of 105, a target of 102 is accepted, but a
        // target of 110 is refused.
        if ((x > ist && x > max) || (x < ist && x < min)) {
            SetzeAblaufFehler(FEHLER_BEREICH, achse);
            return ACHSE_AUSSERHALB;
        }
    }
    // The target is written only after every check has passed, so a refused order leaves
    // fZielPosition and bStarteAchse untouched.
    ZielSetzen(*a, x);
    return ACHSE_OK;
}

// ---- ramps ----------------------------------------------------------------------------------

enum class RampenArt { Beide, Beschleunigung, Verzoegerung };

// The ramp in increments is rampe × scale / 1000, truncated. Example: 500 at scale 200 gives 100.
// A value of 4 at scale 200 gives 0.8, which truncates to 0 and fails the minimum of 1.
int32_t RampeSetzen(int achse, float rampe, RampenArt art) {
    AchsData* a = Achse(achse);
    if (a == nullptr) return ACHSE_AUSSERHALB;
    const int32_t typ = a->lAntriebstyp.load();
    const float skalierung = a->fSkalierung.load();
    const int32_t v = SaettigeZuInt32(rampe * skalierung / 1000.0f);

    bool hatFamilie = false;
    // The drive family's limit words 4 and 5 give the maximum and minimum. hatFamilie tells
    // whether the type belongs to a family at all.
    int32_t maximum = AntriebsFamilienGrenzWort(typ, 4, &hatFamilie);
    int32_t minimum = AntriebsFamilienGrenzWort(typ, 5);
    if (typ == 32) {  // the limits the vennaFLUX drive reported
        maximum = AntriebsFamilienGrenzenKopie32[4].load();
        minimum = AntriebsFamilienGrenzenKopie32[5].load();
    }
    if (!hatFamilie) {  // types without a drive module: the common limits
        maximum = 8388607;
        minimum = 1;
    }
    // This range test comes before any write, so a refused ramp leaves the record and the drive
    // values unchanged.
    if (v > maximum || v < minimum) {
        SetzeAblaufFehler(FEHLER_WERT, achse);
        return ACHSE_AUSSERHALB;
    }

    // The drive value(s) by type, computed before anything is written.
    const bool faehrt = Faehrt(*a);
    // All per-type values are computed into locals first. The type branches that refuse can return
    // without partial writes.
    int32_t beschleunigung = 0;
    bool setzeBeschleunigung = true;
    bool setzeVerzoegerung = false;
    int32_t verzoegerung = 0;
    std::atomic<uint8_t>* kommando = nullptr;
    uint8_t kommandoWert = 1;

    if (IstLinMotTyp(typ)) {
        // The product is formed in 64 bits, then saturated. At rest no command flag is raised for
        // these types.
        beschleunigung = SaettigeInt64ZuInt32(static_cast<int64_t>(v) * 10);
        kommando = faehrt ? &a->bKVLNeueRampenBeimFahren : nullptr;
    } else if (typ == 12) {
        // Example: ramp 1000 at scale 4096 gives 1000 × 4096 × 60 / 4096 = 60000.
        beschleunigung = SaettigeZuInt32(rampe * skalierung * 60.0f / 4096.0f);
        kommando = faehrt ? &a->bKVLNeueRampenBeimFahren : &a->bKVLNeueRampen;
    } else if (typ == 15 || typ == 30 || typ == 31) {
        // The ramp time in ms. The check above keeps the ramp from being 0.
        if (rampe == 0.0f) {
            SetzeAblaufFehler(FEHLER_WERT, achse);
            return ACHSE_AUSSERHALB;
        }
        // Example: a travel speed of 200 with a ramp of 400 gives 200 / 400 × 1000 = 500.
        beschleunigung = SaettigeZuInt32(a->fVerfahrGeschwindigkeit.load() / rampe * 1000.0f);
        kommando = &a->bKVLNeueRampen;
    } else if (typ == 16) {
        beschleunigung = v;
        kommando = &a->bKVLNeueAchsparameter;
        // This type signals through the axis-parameter flag, with 3 during a move and 2 at rest,
        // instead of 1.
        kommandoWert = faehrt ? 3 : 2;
    } else if (typ == 22) {
        const int32_t inkremente = a->lInkrementeProUmdrehung.load();
        if (inkremente == 0) {  // no encoder resolution: nothing to convert with
            SetzeAblaufFehler(FEHLER_WERT, achse);
            return ACHSE_AUSSERHALB;
        }
        beschleunigung = SaettigeZuInt32(rampe * skalierung * 60.0f / static_cast<float>(inkremente));
        kommando = faehrt ? &a->bKVLNeueRampenBeimFahren : &a->bKVLNeueRampen;
    } else if (IstKinoTarS2Typ(typ)) {
        // Both fields receive v unchanged, and art only decides which of the two are written.
        setzeBeschleunigung = art != RampenArt::Verzoegerung;
        setzeVerzoegerung = art != RampenArt::Beschleunigung;
        beschleunigung = v;
        verzoegerung = v;
        kommando = &a->bKVLNeueRampen;
    } else if (typ == 32 || typ == 34) {
        setzeBeschleunigung = art != RampenArt::Verzoegerung;
        setzeVerzoegerung = art != RampenArt::Beschleunigung;
        // Example with v 50: both ramps write 50000 into each field; the acceleration alone writes
        // 50000; the deceleration alone writes 50 into lKVLVerzoegerung.
        beschleunigung = SaettigeInt64ZuInt32(static_cast<int64_t>(v) * 1000);
        // The deceleration alone is sent without the factor 1000.
        verzoegerung = art == RampenArt::Verzoegerung ? v : beschleunigung;
        kommando = &a->bKVLNeueRampen;
    } else {
        // Types outside every branch get no drive value and no command flag.
        setzeBeschleunigung = false;  // no drive module: only the record's values
    }

    // The record's ramp values are written for every accepted call, including a deceleration-only
    // call.
    a->fBeschleunigungAktuell = rampe;
    a->lBeschleunigungInkremente = v;
    if (setzeBeschleunigung) a->lKVLBeschleunigung = beschleunigung;
    if (setzeVerzoegerung) a->lKVLVerzoegerung = verzoegerung;
    // The flag is stored after the values it announces.
    if (kommando != nullptr) kommando->store(kommandoWert);
    return ACHSE_OK;
}

}  // namespace

void AchsSystemfehlerDesProgramms(int32_t nummer, int achse) {
    const char* programm = nullptr;
    const int32_t ablauf = HoleAblaufFelder(&programm);
    // A program name that fills the buffer is cut, and the explicit terminator keeps the buffer a
    // valid string.
    std::strncpy(acFehlerProgramm, programm, sizeof acFehlerProgramm - 1);
    acFehlerProgramm[sizeof acFehlerProgramm - 1] = 0;
    lFehlerAblauf = ablauf;
    // The value reported is the 1-based axis number, so axis 0 is reported as 1.
    FehlerMitWertNummerAn({FEHLER_KNOTEN_BLEIBT, achse}, nummer, achse + 1);
}

// ---- speed ------------------------------------------------------------------------------------

int32_t AchseSetzeGeschwindigkeit(int achse, float geschwindigkeit) {
    AchsData* a = Achse(achse);
    if (a == nullptr) return ACHSE_AUSSERHALB;
    // Example: speed 10 at scale 200 gives 2000 increments per second. A value above
    // lMaxGeschwindigkeit is refused before anything is written. A value below the type's minimum
    // is raised to that minimum.
    int32_t g = SaettigeZuInt32(geschwindigkeit * a->fSkalierung.load());
    if (g > a->lMaxGeschwindigkeit.load()) return ACHSE_AUSSERHALB;
    if (g < a->lMinGeschwindigkeitTyp.load()) g = a->lMinGeschwindigkeitTyp.load();

    const int32_t typ = a->lAntriebstyp.load();
    const bool faehrt = Faehrt(*a);
    const int32_t inkremente = a->lInkrementeProUmdrehung.load();
    // g x 60 / increments per revolution (revolutions per minute), in 64 bits.
    auto drehzahl = [&](int32_t proUmdrehung) {
        // The 64-bit product keeps g × 60 from overflowing. For example, g = 50,000,000 gives 3e9,
        // which exceeds int32.
        return SaettigeInt64ZuInt32(static_cast<int64_t>(g) * 60 / proUmdrehung);
    };

    int32_t wert = 0;
    bool wertSetzen = true;
    std::atomic<uint8_t>* kommando = nullptr;
    if (IstLinMotTyp(typ)) {
        // Integer division truncates, so 2005 becomes 200.
        wert = g / 10;
        kommando = faehrt ? &a->bKVLNeueGeschwindigkeit : nullptr;
    } else if (typ == 12) {
        wert = drehzahl(4096);
        kommando = faehrt ? &a->bKVLNeueGeschwindigkeit : nullptr;
    } else if (typ == 15) {
        // The virtual axis steps by increments per second, during a move as
        // at rest.
        wert = g;
        kommando = &a->bKVLNeueGeschwindigkeit;
    } else if (typ == 16 || typ == 22 || typ == 30 || typ == 31) {
        // With no encoder resolution the call is refused before any write.
        if (inkremente == 0) return ACHSE_AUSSERHALB;
        wert = drehzahl(inkremente);
        kommando = faehrt ? &a->bKVLNeueGeschwindigkeit : nullptr;
    } else if (typ == 34) {
        if (inkremente == 0) return ACHSE_AUSSERHALB;
        wert = drehzahl(inkremente);
        kommando = faehrt ? &a->bKVLNeueGeschwindigkeit : &a->bKVLNeueAchsparameter;
    } else if (IstKinoTarS2Typ(typ) || typ == 32) {
        wert = g;
        kommando = &a->bKVLNeueGeschwindigkeit;
    } else {
        // At rest, types without a module store only the record's speed. During a move the call is
        // refused with 42.
        if (faehrt) return ACHSE_FAEHRT;  // no module that could take it during a move
        wertSetzen = false;
    }

    // fGeschwindigkeit keeps the requested value, while lGeschwindigkeit keeps the clamped
    // increments. After raising to the minimum, the two can differ.
    a->fGeschwindigkeit = geschwindigkeit;
    a->lGeschwindigkeit = g;
    if (wertSetzen) {
        a->lKVLAktuellFrequenz = wert;
        if (IstLinMotTyp(typ)) {
            // The value is split as its 32-bit pattern. Example: 70000 gives high word 1 and low
            // word 4464.
            const auto geteilt = static_cast<uint32_t>(wert);
            a->wKVLFrequenzHigh = static_cast<uint16_t>(geteilt >> 16);
            a->wKVLFrequenzLow = static_cast<uint16_t>(geteilt & 0xFFFF);
        }
    }
    if (kommando != nullptr) kommando->store(1);
    return ACHSE_OK;
}

// ---- positions ----------------------------------------------------------------------------------

int32_t AchseHoleIstPositionInkremente(int achse) {
    const AchsData* a = Achse(achse);
    if (a == nullptr) return 0;
    const int32_t typ = a->lAntriebstyp.load();
    if (!HatAntriebsModul(typ)) return 0;
    const int32_t position = a->lKVLIstPosition.load();
    // The negation is done in 64 bits, so INT32_MIN saturates instead of overflowing.
    if (IstLinMotTyp(typ) && a->bDrehrichtungUmkehr.load() != 0) return SaettigeInt64ZuInt32(-static_cast<int64_t>(position));
    return position;
}

float AchseHoleIstPosition(int achse) {
    AchsData* a = Achse(achse);
    if (a == nullptr) return 0.0f;
    IstPositionLesen(*a, achse);
    // In the ASE_IPO state the target follows the actual position.
    if (AchseEigenschaft(*a, ASE_IPO) != 0) a->fZielPosition = a->fIstPosition.load();
    const float offset = a->fPositionsOffset.load();
    // Types without a module read 0 as their actual position, so at rest and in position without a
    // measurement lock, the target stands in for it.
    if (!HatAntriebsModul(a->lAntriebstyp.load()) && !Faehrt(*a) && AchseEigenschaft(*a, ASE_IN_POSITION) != 0 &&
        a->bMesswertSperre.load() == 0)
        return a->fZielPosition.load() + offset;
    return a->fIstPosition.load() + offset;
}

float AchseHoleSollPosition(int achse) {
    AchsData* a = Achse(achse);
    if (a == nullptr) return 0.0f;
    // This overwrites the actual position fields with the demand value, so later readers of
    // lIstPosition see the demand until the next actual read.
    a->lIstPosition = a->lPositionDemandValue.load();
    float f;
    if (InEinheiten(a->lIstPosition.load(), a->fSkalierung.load(), &f)) a->fIstPosition = f;
    return a->fIstPosition.load() + a->fPositionsOffset.load();
}

float AchseHoleSoftwareEndlageMin(int achse) {
    const AchsData* a = Achse(achse);
    // The limits are stored without the offset, like the targets, and are reported with the offset
    // added.
    return a == nullptr ? 0.0f : a->fSoftwareEndlageMin.load() + a->fPositionsOffset.load();
}

float AchseHoleSoftwareEndlageMax(int achse) {
    const AchsData* a = Achse(achse);
    return a == nullptr ? 0.0f : a->fSoftwareEndlageMax.load() + a->fPositionsOffset.load();
}

int32_t AchseUebernehmeIstPosition(int achse) {
    AchsData* a = Achse(achse);
    // An out-of-range index also answers 0.
    if (a == nullptr) return 0;
    IstPositionLesen(*a, achse);
    a->lZielPosition = a->lIstPosition.load();
    a->fZielPosition = a->fIstPosition.load();
    return 0;
}

int32_t AchseUebernehmePosition(int achse) {
    AchsData* a = Achse(achse);
    if (a == nullptr) return ACHSE_AUSSERHALB;
    if (Faehrt(*a)) {
        SetzeAblaufFehler(FEHLER_ACHSE_LAEUFT, achse);
        return ACHSE_FAEHRT;
    }
    // There are three cases. With no retained reference the position is taken over. With a
    // retained reference and an absolute encoder it is taken over and the axis becomes referenced
    // with offset 0. With a retained reference but no absolute encoder nothing changes.
    if (a->bReferenzGespeichert.load() == 0) {
        AchseUebernehmeIstPosition(achse);
    } else if (a->bAbsolutGeber.load() != 0) {
        AchseUebernehmeIstPosition(achse);
        a->fPositionsOffset = 0.0f;
        a->bPositionGueltig = 1;
        a->bReferenziert = 1;
        // The linear-motor modules' position hook changes nothing; it is not
        // called.
    }
    return ACHSE_OK;
}

int32_t AchsenUebernehmePosition() {
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        // Results are ignored, so a moving axis is skipped without a report.
        if (atA[i].lAntriebstyp.load() != 0) AchseUebernehmePosition(i);
    }
    return 0;
}

int32_t AchsenSetzeZielAufIst() {
    // Copies the fIstPosition last stored, without reading the drive.
    for (AchsData& a : atA) a.fGespeichertePosition = a.fIstPosition.load();
    return 0;
}

int32_t AchsenLoescheOffset() {
    // Targets and limits are stored without the offset and stay as they are. Reported positions
    // shift by the removed offset.
    for (AchsData& a : atA) a.fPositionsOffset = 0.0f;
    return 0;
}

int32_t AchseSetzeBetragInkremente(int achse, float strecke) {
    AchsData* a = Achse(achse);
    if (a == nullptr || !HatAntriebsModul(a->lAntriebstyp.load())) return 1;
    // The product is formed in double before the absolute value. Example: a distance of -2.5 at
    // scale 200 gives 500.
    a->lBetragInkremente = SaettigeZuInt32(std::fabs(static_cast<double>(strecke) * a->fSkalierung.load()));
    return 0;
}

// ---- targets ------------------------------------------------------------------------------------

int32_t AchseSetzeZielPosition(int achse, int modus, int pruefStufe, float wert) {
    AchsData* a = Achse(achse);
    if (a == nullptr) return ACHSE_AUSSERHALB;
    // The order of checks matches ZielProgramm, but without the gantry-slave test and without
    // raising errors.
    AchseHoleIstPosition(achse);
    if (!Ein(*a)) return ACHSE_NICHT_EIN;
    if (Gestoppt(*a)) return ACHSE_OK;
    if (Faehrt(*a)) return ACHSE_FAEHRT;
    if (Gesperrt(*a)) return ACHSE_GESPERRT;
    const bool referenziert = a->bReferenziert.load() != 0;
    if (pruefStufe == 1 && !(referenziert || a->bPositionGueltig.load() != 0)) return ACHSE_NICHT_REFERENZIERT;
    if (pruefStufe == 2 && !referenziert) return ACHSE_NICHT_REFERENZIERT;
    // Any level other than 0, 1 or 2 answers 43, even after the level tests above have passed.
    if (pruefStufe != 0 && pruefStufe != 1 && pruefStufe != 2) return ACHSE_NICHT_REFERENZIERT;

    // Relative targets build on the stored target. Absolute targets drop the offset, as in the
    // program statement.
    const float x = modus == 1 ? wert - a->fPositionsOffset.load() : a->fZielPosition.load() + wert;
    // This is a plain range test, unlike the program statement. Example with max 100 and an actual
    // position of 105: a target of 102 is refused here but accepted by ZielProgramm.
    if (pruefStufe != 0 && (x < a->fSoftwareEndlageMin.load() || x > a->fSoftwareEndlageMax.load()))
        return ACHSE_AUSSERHALB;
    ZielSetzen(*a, x);
    return ACHSE_OK;
}

int32_t AchseSetzeZielPositionProgramm(int achse, float wert) { return ZielProgramm(achse, wert, true); }

int32_t AchseSetzeZielPositionProgramm2(int achse, float wert) { return ZielProgramm(achse, wert, false); }

// ---- ramps --------------------------------------------------------------------------------------

int32_t AchseSetzeRampen(int achse, float rampe) { return RampeSetzen(achse, rampe, RampenArt::Beide); }

int32_t AchseSetzeBeschleunigung(int achse, float rampe) {
    return RampeSetzen(achse, rampe, RampenArt::Beschleunigung);
}

int32_t AchseSetzeVerzoegerung(int achse, float rampe) { return RampeSetzen(achse, rampe, RampenArt::Verzoegerung); }

// ---- queries and requests ---------------------------------------------------------------------

int32_t AchseIstBereit(int achse) {
    const AchsData* a = Achse(achse);
    if (a == nullptr) return 1;
    // Records with no drive type or with FreigabeMode 0 report 1, so a caller waiting on readiness
    // does not block on them.
    if (a->lAntriebstyp.load() == 0 || a->FreigabeMode.load() == 0) return 1;
    if (AchseEigenschaft(*a, ASE_STABIL) == 0 || AchseEigenschaft(*a, ASE_UEBERGANG) != 0 ||
        AchseEigenschaft(*a, ASE_STOERUNG) != 0)
        return 0;
    return 2;
}

int32_t AchseOhneStoerung(int achse) {
    const AchsData* a = Achse(achse);
    if (a == nullptr) return 0;
    // The module test uses the configured drive type, not the record's lAntriebstyp.
    const auto typ = static_cast<int32_t>(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse]));
    if (!HatAntriebsModul(typ)) return 0;
    if (a->bKVLFehler.load() != 0 || AchseEigenschaft(*a, ASE_STOERUNG) != 0) return 0;
    return 1;
}

int32_t AchsePosEndschalterFrei(int achse) {
    const AchsData* a = Achse(achse);
    // A switch flag of 0 means free. An invalid index answers 0, meaning not free.
    return (a != nullptr && a->bKVLEndschalterPositiv.load() == 0) ? 1 : 0;
}

int32_t AchseNegEndschalterFrei(int achse) {
    const AchsData* a = Achse(achse);
    return (a != nullptr && a->bKVLEndschalterNegativ.load() == 0) ? 1 : 0;
}

int32_t AchseEndschalterInFahrtrichtungFrei(int achse) {
    const AchsData* a = Achse(achse);
    if (a == nullptr) return 0;
    // A direction of 1 tests the positive switch. Any other value tests the negative one.
    return a->cFahrtrichtung.load() == 1 ? AchsePosEndschalterFrei(achse) : AchseNegEndschalterFrei(achse);
}

int32_t AchseSetzeResetAnforderung(int achse) {
    // -1 resets the first AnzahlKonfigurierteAchsen records that have a drive type. Any other
    // out-of-range index changes nothing.
    if (achse == -1) {
        const int32_t n = AnzahlKonfigurierteAchsen();
        for (int32_t i = 0; i < n; ++i) {
            if (atA[i].lAntriebstyp.load() != 0) atA[i].bReset = 1;
        }
    } else if (AchsData* a = Achse(achse)) {
        a->bReset = 1;
    }
    return 0;
}

int32_t AchsenMarkiereMessmode(int n) {
    // n is capped at the record count. Zero or a negative n marks nothing.
    if (n > ANZAHL_ACHS_RECORDS) n = ANZAHL_ACHS_RECORDS;
    for (int i = 0; i < n; ++i) {
        if (AchseEigenschaft(atA[i], ASE_MESSMODE) != 0) atA[i].bMessmodeBeenden = 1;
    }
    return 0;
}

int32_t AchseHoleMessposition(int achse, int32_t* wert) {
    const AchsData* a = Achse(achse);
    // A null pointer or an invalid index answers 0 and writes nothing.
    if (a == nullptr || wert == nullptr) return 0;
    if (!IstKinoTarS2Typ(a->lAntriebstyp.load())) {
        *wert = 0;
        return 0;
    }
    // While a measurement is pending the answer is -1 and *wert keeps its old value.
    if (a->bKVLHoleMessposition.load() != 0) return -1;
    *wert = a->lMessposition.load();
    return 0;
}

int32_t AchseHoleUndLoescheMessposition(int achse) {
    AchsData* a = Achse(achse);
    // exchange reads and clears in one step, so a value stored in between cannot be lost.
    return a == nullptr ? 0 : a->lMessposition.exchange(0);
}

int32_t AchseHoleS2Wert(int achse) {
    const AchsData* a = Achse(achse);
    return a == nullptr ? 0 : a->lS2Wert.load();
}

int32_t AchseHoleS2Status(int achse) {
    const AchsData* a = Achse(achse);
    if (a == nullptr || !IstKinoTarS2Typ(a->lAntriebstyp.load())) return 0;
    // S2 types return the module's transfer status. All other types, and invalid indices, answer
    // 0.
    return kinoTARS2_StromwertWirdUebertragen(achse);
}
