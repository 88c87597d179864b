// The PC tool's manual mode (operating state 20): the tool takes over the
// axes and sends class-10 commands one at a time through the request record;
// this loop in the operating-mode thread takes each command, executes it and
// builds its one answer. Moves started here stop by themselves when the tool
// sends nothing for 500 ms, and the whole mode ends after 20 s of silence.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/gantry.h"
#include "axes/parameter_apply.h"
#include "axes/state_machine.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/operating_state.h"
#include "interpreter/output_flush.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/manual_common.h"
#include "runtime/operating_mode.h"
#include "service/pc_protocol.h"

namespace {

// Answer codes of this mode beyond the protocol's own.
enum : uint32_t {
    CODE_STOERUNG = 46,          // axis fault, or a gantry wait that ran out
    CODE_NICHT_BEREIT = 49,      // the axes did not become ready at entry
    CODE_SYSTEMFEHLER = 50,      // a system error at entry
    CODE_SYSTEMFEHLER_CAN = 51,  // the same for errors 900 to 902, with their values
    CODE_VERFAHRWEG = 54,        // target beyond the travel limits
    CODE_REFERENZ_UEBERGABE = 60,
    CODE_ENDSCHALTER = 64,
};

constexpr int8_t GRUND_MANUELL = 2;
constexpr int32_t FEHLER_LEISTUNGSTEIL = 114;

// Times in periods of the 10-ms counter.
constexpr uint32_t UEBERWACHUNG_10MS = 50;     // 500 ms
constexpr uint32_t STILLE_10MS = 2000;         // 20 s
constexpr uint32_t BEREIT_WARTEN_10MS = 500;   // 5 s
constexpr uint32_t GANTRY_WARTEN_10MS = 200;   // 2 s
constexpr uint32_t REFERENZ_WARTEN_10MS = 100; // 1 s

// Axis parameters.
constexpr int AP_VERFAHR = 0;
constexpr int AP_REFERENZ = 1;
constexpr int AP_MANUELL = 2;
constexpr int AP_SCHLEICH = 3;
constexpr int AP_REFERENZPUNKT = 61;
constexpr int AP_GANTRY = 70;

uint32_t Jetzt10ms() { return ZyklusZaehler.lZaehler10ms.load(); }

// A deadline on the free-running 10-ms counter (no shared countdown is
// reloaded, so waits of other threads do not cut this one short).
struct tFrist {
    uint32_t start = 0;
    uint32_t dauer = 0;
    void Setzen(uint32_t d) {
        start = Jetzt10ms();
        dauer = d;
    }
    bool Abgelaufen() const { return Jetzt10ms() - start >= dauer; }
};

float Parameter(int achse, int index) { return Lade(HoleAntriebsParameterBlock(achse)->fP[index]); }

bool IstLinearTyp(int32_t typ) { return typ == 11 || typ == 23; }

// The working state of one run of the mode.
struct tPcManuell {
    uint32_t lErgebnis = 0;      // result of the last command
    bool bUeberwachung = false;  // move supervision on
    tFrist ueberwachung;
    int lReferenzSchritt = 0;    // homing supervision step 0..2
    float fGeschwindigkeit = 0.0f;
    bool bGeschwindigkeitGewaehlt = false;
    bool bEnde = false;
    int lAchse = 0;              // axis of the last command (0-based)
};

tPcManuell M;

// ---- answers -----------------------------------------------------------------------------------

void Quittung() {
    M.lErgebnis = 0;
    PcAntwortQuittung(0);
}
void Code(uint32_t code) {
    M.lErgebnis = code;
    PcAntwortCode(0, code);
}
// The answer of an axis service: acknowledge for 0, else its code.
bool Ergebnis(int32_t ergebnis) {
    if (ergebnis == 0) {
        Quittung();
        return true;
    }
    Code(static_cast<uint32_t>(ergebnis));
    return false;
}

// ---- shorthands ----------------------------------------------------------------------------------

void Ueberwachen() {
    M.bUeberwachung = true;
    M.ueberwachung.Setzen(UEBERWACHUNG_10MS);
}

void AchsenStoppen() { AchsenStoppeNachKopplung(ANZAHL_ACHS_RECORDS, GRUND_MANUELL); }

// A stopped axis drops its stopped move and becomes ready again.
void Fortsetzen(AchsData& a) {
    if (AchseEigenschaft(a, ASE_GESTOPPT) == 0) return;
    a.bGestopptDurch[GRUND_MANUELL] = 0;
    a.bUebernehmePositionUndEin = 1;
}

// The gantry speed for coupling kind 5, else the selected speed (the axis's
// manual speed until the tool has chosen one).
void GeschwindigkeitSetzen(int achse) {
    AchsData& a = atA[achse];
    float v;
    if (a.cKopplungsArt.load() == 5)
        v = Parameter(achse, AP_GANTRY);
    else
        v = M.bGeschwindigkeitGewaehlt ? M.fGeschwindigkeit : Parameter(achse, AP_MANUELL);
    AchseSetzeGeschwindigkeit(achse, v);
}

bool Faehrt(const AchsData& a) { return AchseEigenschaft(a, ASE_FAEHRT) != 0; }

// ---- commands ----------------------------------------------------------------------------------

// Increment step (2, 3).
void Inkrement(int achse, bool positiv) {
    AchsData& a = atA[achse];
    if (AchseOhneStoerung(achse) == 0) return Code(CODE_STOERUNG);
    const int32_t frei = positiv ? AchsePosEndschalterFrei(achse) : AchseNegEndschalterFrei(achse);
    if (frei == 0) return Code(CODE_ENDSCHALTER);
    Fortsetzen(a);
    if (IstLinearTyp(a.lAntriebstyp.load()) && a.bReferenziert.load() == 0) return Code(PC_CODE_NICHT_MOEGLICH);
    const float s = a.fSkalierung.load();
    const float schritt = s != 0.0f ? 1.0f / s : 0.0f;
    Ergebnis(AchseSetzeZielPosition(achse, 0, 0, positiv ? schritt : -schritt));
}

// Continuous move (4, 5).
void Dauerfahrt(int achse, bool positiv) {
    AchsData& a = atA[achse];
    a.cFahrtrichtung = positiv ? 1 : 0;
    if (AchseEndschalterInFahrtrichtungFrei(achse) == 0) return Code(CODE_ENDSCHALTER);
    if (AchseOhneStoerung(achse) == 0) return Code(CODE_STOERUNG);
    Fortsetzen(a);
    GeschwindigkeitSetzen(achse);
    const int32_t typ = a.lAntriebstyp.load();
    const float weg = positiv ? a.fMaxWegPositiv.load() : a.fMaxWegNegativ.load();
    int32_t ergebnis;
    if (IstLinearTyp(typ)) {
        if (a.bReferenziert.load() == 0) {
            (positiv ? a.bJogPositiv : a.bJogNegativ) = 1;
            ergebnis = 0;
        } else {
            ergebnis = AchseSetzeZielPosition(achse, 1, 0, weg);
        }
    } else if (typ == 12 || (!positiv && typ == 34)) {
        ergebnis = AchseSetzeZielPosition(achse, 1, 0, weg);
    } else {
        ergebnis = AchseSetzeZielPosition(achse, 0, 0, weg);
    }
    if (Ergebnis(ergebnis)) Ueberwachen();
}

// Move to a software limit (6, 7).
void ZurEndlage(int achse, bool positiv) {
    AchsData& a = atA[achse];
    if (Faehrt(a)) return Code(PC_CODE_NICHT_ERLAUBT);
    a.cFahrtrichtung = positiv ? 1 : 0;
    if (AchseEndschalterInFahrtrichtungFrei(achse) == 0) return Code(CODE_ENDSCHALTER);
    if (AchseOhneStoerung(achse) == 0) return Code(CODE_STOERUNG);
    Fortsetzen(a);
    GeschwindigkeitSetzen(achse);
    int32_t ergebnis = 0;
    if (IstLinearTyp(a.lAntriebstyp.load()) && a.bReferenziert.load() == 0)
        (positiv ? a.bJogPositiv : a.bJogNegativ) = 1;
    else
        ergebnis = AchseSetzeZielPosition(achse, 1, 0,
                                          positiv ? a.fSoftwareEndlageMax.load() : a.fSoftwareEndlageMin.load());
    if (Ergebnis(ergebnis)) Ueberwachen();
}

void PositionLesen(int achse) {
    if (M.lErgebnis != 0) return Code(M.lErgebnis);
    Ueberwachen();
    const uint32_t bits = std::bit_cast<uint32_t>(AchseHoleIstPosition(achse));
    PcAuftrag.lErgebnis = bits;
    PcAntwortWert(0, bits);
}

void GeschwindigkeitWaehlen(int achse, float v) {
    M.fGeschwindigkeit = v;
    M.bGeschwindigkeitGewaehlt = true;
    AchseSetzeGeschwindigkeit(achse, v);
    Quittung();
}

// Homing (13, 18) and set-home (22): the request byte, then the homing supervision.
void Referenz(int achse, std::atomic<int8_t>& anforderung, int8_t wert) {
    AchsData& a = atA[achse];
    Fortsetzen(a);
    if (Faehrt(a)) return Code(PC_CODE_NICHT_ERLAUBT);
    if (AchseOhneStoerung(achse) == 0) return Code(CODE_STOERUNG);
    anforderung = wert;
    M.lReferenzSchritt = 1;
    Ueberwachen();
    Quittung();
}

// Absolute (14) or relative (15) move to the tool's value.
void ZielFahrt(int achse, float wert, bool absolut) {
    AchsData& a = atA[achse];
    if (Faehrt(a)) return Code(PC_CODE_NICHT_ERLAUBT);
    if (AchseOhneStoerung(achse) == 0) return Code(CODE_STOERUNG);
    a.cFahrtrichtung = 0;
    if (AchseEndschalterInFahrtrichtungFrei(achse) == 0) return Code(CODE_ENDSCHALTER);
    Fortsetzen(a);
    const float weg = absolut ? wert - a.fZielPosition.load() : wert;
    if (!(weg >= a.fMaxWegNegativ.load() && weg <= a.fMaxWegPositiv.load())) return Code(CODE_VERFAHRWEG);
    if (Ergebnis(AchseSetzeZielPosition(achse, absolut ? 1 : 0, 2, wert))) Ueberwachen();
}

void GeschwindigkeitsWert(int achse, float wert) {
    if (!(wert >= Parameter(achse, AP_SCHLEICH) && wert <= Parameter(achse, AP_VERFAHR)))
        return Code(PC_CODE_INDEX);
    GeschwindigkeitWaehlen(achse, wert);
}

// ---- gantry coupling change (17) -------------------------------------------------------------------

// The intermediate coupling kind by the requested kind v (rows 1..7) and the
// current kind c (columns 1..7); 0 keeps the kind.
constexpr uint8_t ZWISCHEN_ART[7][7] = {
    {0, 8, 9, 10, 11, 12, 12},
    {13, 0, 14, 15, 16, 17, 17},
    {18, 19, 0, 20, 21, 22, 22},
    {23, 24, 25, 0, 26, 27, 27},
    {28, 29, 30, 31, 0, 32, 32},
    {33, 34, 35, 36, 37, 0, 0},
    {33, 34, 35, 36, 37, 0, 0},
};

// Busy wait with a 1-ms sleep per round (lower threads are not starved)
// until `fertig` holds; false when the deadline ran out first.
template <typename F>
bool WartenBis(const tFrist& frist, F fertig) {
    while (!fertig()) {
        if (frist.Abgelaufen()) return false;
        Sleep(1);
    }
    return true;
}

bool Ein(const AchsData& a) { return AchseEigenschaft(a, ASE_EIN) != 0; }

// Switches an axis on and waits until it is.
bool Einschalten(AchsData& a, const tFrist& frist) {
    if (Ein(a)) return true;
    a.bSchalteEin = 1;
    return WartenBis(frist, [&a] { return Ein(a); });
}
// Switches an axis off and waits until it is no longer on (off-like for kinds 6 and 7).
bool Ausschalten(AchsData& a, const tFrist& frist, bool ausArtig) {
    if (!Ein(a)) return true;
    a.bSchalteAus = 1;
    return WartenBis(frist, [&a, ausArtig] {
        return ausArtig ? AchseEigenschaft(a, ASE_AUS) != 0 : !Ein(a);
    });
}
bool Auftrag(AchsData& m, AchsData& s, int8_t am, int8_t as, const tFrist& frist) {
    m.bKVLGantryAuftrag = am;
    s.bKVLGantryAuftrag = as;
    return WartenBis(frist, [&] { return m.bKVLGantryAuftrag.load() == 0 || s.bKVLGantryAuftrag.load() == 0; });
}
bool AuftragAllein(AchsData& a, int8_t auftrag, const tFrist& frist) {
    a.bKVLGantryAuftrag = auftrag;
    return WartenBis(frist, [&a] { return a.bKVLGantryAuftrag.load() == 0; });
}

void KopplungWechseln(int achse, uint32_t v) {
    AchsData& m = atA[achse];
    AchsData* s = m.pGantrySlave.load();
    if (m.bGantryMaster.load() == 0 || s == nullptr || s->bGantrySlave.load() == 0)
        return Code(PC_CODE_NICHT_ERLAUBT);
    // 0 and kinds above 7 are no coupling kinds (the tool still gets its answer).
    if (v == 0 || v > 7) return Code(PC_CODE_INDEX);
    tFrist frist;
    frist.Setzen(GANTRY_WARTEN_10MS);
    const uint8_t c = m.cKopplungsArt.load();
    if (c >= 1 && c <= 7) {
        const uint8_t zwischen = ZWISCHEN_ART[v - 1][c - 1];
        if (zwischen != 0) {
            m.cKopplungsArt = zwischen;
            s->cKopplungsArt = zwischen;
        }
    }
    bool ok = true;
    auto folgerAus = [&](bool master, bool slave) {
        if (master) m.bGantryFolger = 0;
        if (slave) s->bGantryFolger = 0;
    };
    switch (v) {
        case 1:
            ok = Einschalten(m, frist) && Einschalten(*s, frist);
            if (ok) {
                folgerAus(true, true);
                ok = Auftrag(m, *s, 2, 11, frist);
            }
            break;
        case 2:
            ok = Einschalten(m, frist) && Ausschalten(*s, frist, false);
            if (ok) {
                folgerAus(true, false);
                ok = AuftragAllein(m, 2, frist);
            }
            break;
        case 3:
            ok = Einschalten(m, frist) && Einschalten(*s, frist);
            if (ok) {
                folgerAus(true, true);
                ok = Auftrag(m, *s, 12, 2, frist);
            }
            break;
        case 4:
            ok = Ausschalten(m, frist, false) && Einschalten(*s, frist);
            if (ok) {
                folgerAus(false, true);
                ok = AuftragAllein(*s, 2, frist);
            }
            break;
        case 5:
            ok = Einschalten(m, frist) && Einschalten(*s, frist);
            if (ok) {
                folgerAus(true, true);
                ok = Auftrag(m, *s, 2, 2, frist);
            }
            break;
        case 6:
        case 7:
            ok = Ausschalten(m, frist, true) && Ausschalten(*s, frist, true);
            if (ok) {
                folgerAus(true, true);
                ok = v == 6 ? Auftrag(m, *s, 1, 10, frist) : Auftrag(m, *s, 10, 1, frist);
            }
            break;
        default:
            break;
    }
    if (!ok) return Code(CODE_STOERUNG);
    m.cKopplungsArt = static_cast<uint8_t>(v);
    s->cKopplungsArt = static_cast<uint8_t>(v);
    switch (v) {
        case 1:
            s->lStatus = AS_SGANTRY_IST_ON;
            m.bUebernehmePositionUndEin = 1;
            break;
        case 2: m.bUebernehmePositionUndEin = 1; break;
        case 3:
            m.lStatus = AS_SGANTRY_IST_ON;
            s->bUebernehmePositionUndEin = 1;
            break;
        case 4: s->bUebernehmePositionUndEin = 1; break;
        case 5:
            m.bUebernehmePositionUndEin = 1;
            s->bUebernehmePositionUndEin = 1;
            break;
        default: break;
    }
    Quittung();
}

// ---- gantry home transfer (19) -------------------------------------------------------------------

void ReferenzUebergabe(int achse) {
    AchsData& m = atA[achse];
    AchsData* s = m.pGantrySlave.load();
    if (m.bGantryMaster.load() == 0 || s == nullptr) return Code(PC_CODE_NICHT_ERLAUBT);
    if (m.bManuellReferenziert.load() == 0 || m.bReferenziert.load() == 0 || s->bManuellReferenziert.load() == 0 ||
        s->bReferenziert.load() == 0)
        return Code(PC_CODE_NICHT_ERLAUBT);
    m.bManuellReferenziert = 0;
    s->bManuellReferenziert = 0;
    const int64_t p = m.lKVLIstPosition.load();
    const int64_t punkt = p - (int64_t{s->lKVLIstPosition.load()} - s->lReferenzpunkt.load());
    s->lReferenzpunkt = static_cast<int32_t>(std::clamp<int64_t>(punkt, INT32_MIN, INT32_MAX));
    const float skalierung = s->fSkalierung.load();
    const float teiler = skalierung != 0.0f ? skalierung : 1.0f;
    const float fPunkt = static_cast<float>(s->lReferenzpunkt.load()) / teiler;
    s->fReferenzpunkt = fPunkt;
    Speichere(HoleAntriebsParameterBlock(s->lAchsIndex)->fP[AP_REFERENZPUNKT], fPunkt);
    // The slave's new home position is an axis parameter: it is saved with
    // the configuration, as the tool's parameter writes are, so that it
    // outlives a power cycle.
    KonfigurationSpeichernAnfordern();
    s->fReferenzSetzPosition = static_cast<float>(p) / teiler;
    s->bSetzeReferenzpunkt = 1;
    tFrist frist;
    frist.Setzen(REFERENZ_WARTEN_10MS);
    const bool bestaetigt = WartenBis(frist, [s] { return s->bSetzeReferenzpunkt.load() == 0; });
    tFrist nach;
    nach.Setzen(10);
    while (!nach.Abgelaufen()) Sleep(1);
    if (bestaetigt)
        Quittung();
    else
        Code(CODE_REFERENZ_UEBERGABE);
}

void Momentaufnahme() {
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        AchsData& a = atA[i];
        if (a.lAntriebstyp.load() == 0) continue;
        a.fManuellIstPosition = AchseHoleIstPosition(i);
        a.lManuellDemandPosition = a.lPositionDemandValue.load();
    }
    Quittung();
}

// ---- dispatch ----------------------------------------------------------------------------------

void KommandoAusfuehren() {
    const uint32_t sub = PcAuftrag.lSubBefehl.load();
    const uint32_t index = PcAuftrag.lIndex.load();
    const uint32_t rohWert = PcAuftrag.lWert.load();
    const float wert = std::bit_cast<float>(rohWert);
    // Index 1..16 made 0-based; anything else is no axis.
    const int achse = index >= 1 && index <= 16 ? static_cast<int>(index) - 1 : -1;
    const bool achseGueltig = achse >= 0;
    if (achseGueltig) M.lAchse = achse;

    if (sub == 1) {
        Quittung();
        M.bEnde = true;
        return;
    }
    const bool speedBefehl = sub == 10 || sub == 11 || sub == 12 || sub == 16;
    if (sub < 1 || sub > 22) return Code(PC_CODE_UNBEKANNT);
    if (Fehlernummer.load() != 0 && !speedBefehl) return Code(PC_CODE_NICHT_MOEGLICH);
    // Commands 1 and 20 name no axis.
    if (sub != 20 && !achseGueltig) return Code(PC_CODE_ACHSE);

    switch (sub) {
        case 2: Inkrement(achse, true); break;
        case 3: Inkrement(achse, false); break;
        case 4: Dauerfahrt(achse, true); break;
        case 5: Dauerfahrt(achse, false); break;
        case 6: ZurEndlage(achse, true); break;
        case 7: ZurEndlage(achse, false); break;
        case 8: PositionLesen(achse); break;
        case 9:
            AchsenStoppen();
            M.bUeberwachung = false;
            Quittung();
            break;
        case 10: GeschwindigkeitWaehlen(achse, Parameter(achse, AP_SCHLEICH)); break;
        case 11: GeschwindigkeitWaehlen(achse, Parameter(achse, AP_MANUELL)); break;
        case 12: GeschwindigkeitWaehlen(achse, Parameter(achse, AP_REFERENZ)); break;
        case 13: Referenz(achse, atA[achse].bReferenzfahrt, 3); break;
        case 14: ZielFahrt(achse, wert, true); break;
        case 15: ZielFahrt(achse, wert, false); break;
        case 16: GeschwindigkeitsWert(achse, wert); break;
        case 17: KopplungWechseln(achse, rohWert); break;
        case 18: Referenz(achse, atA[achse].bReferenzfahrt, 2); break;
        case 19: ReferenzUebergabe(achse); break;
        case 20: Momentaufnahme(); break;
        case 21:
            atA[achse].fReferenzSetzPosition = wert;
            Quittung();
            break;
        case 22: Referenz(achse, atA[achse].bSetzeReferenzpunkt, 1); break;
        default: Code(PC_CODE_UNBEKANNT); break;
    }
}

// ---- supervision ---------------------------------------------------------------------------------

void ReferenzAufsicht() {
    AchsData& a = atA[M.lAchse];
    const int32_t status = a.lStatus.load();
    switch (M.lReferenzSchritt) {
        case 0:
            if (status == AS_ACHSE_IST_GESTOERT) {
                if (Fehlernummer.load() != FEHLER_LEISTUNGSTEIL) FehlerMitWertNummer(FEHLER_LEISTUNGSTEIL, M.lAchse + 1);
                const int32_t ablauf = lAblaufFehlernummer.load();
                if (ablauf == 529 || ablauf == 530)
                    M.lErgebnis = CODE_ENDSCHALTER;
                else if (ablauf == 566)
                    M.lErgebnis = CODE_STOERUNG;
                else
                    M.lErgebnis = PC_CODE_NICHT_MOEGLICH;
            }
            break;
        case 1:
            if (status == AS_ACHSE_REFERENZFAHRT_LAEUFT || status == AS_ACHSE_REFERENZFAHRT_FERTIG ||
                status == AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT)
                M.lReferenzSchritt = 2;
            else if (status == AS_ACHSE_IST_GESTOERT)
                M.lErgebnis = PC_CODE_NICHT_MOEGLICH;
            break;
        case 2:
            if (status == AS_ACHSE_REFERENZFAHRT_FERTIG) {
                M.lReferenzSchritt = 0;
                a.bManuellReferenziert = 1;
            } else if (status == AS_ACHSE_IST_GESTOERT) {
                M.lErgebnis = PC_CODE_NICHT_MOEGLICH;
            }
            break;
        default: break;
    }
}

void Aufsicht() {
    if (!M.bUeberwachung) return;
    if (M.ueberwachung.Abgelaufen() || Fehlernummer.load() != 0) {
        AchsenStoppen();
        M.bUeberwachung = false;
        M.lReferenzSchritt = 0;
    }
    ReferenzAufsicht();
}

// ---- entry ---------------------------------------------------------------------------------------

int AchsZahl() {
    return std::min<int>(static_cast<int>(Lade(Systemkonfiguration.lAnzahlAchsen)), ANZAHL_ACHS_RECORDS);
}

// Readiness wait of the entry: 0 ready, 49 not ready within 5 s, 51 a system
// error came (its one answer is already sent).
uint32_t BereitschaftAbwarten() {
    tFrist kurz;
    kurz.Setzen(10);
    while (!kurz.Abgelaufen()) Sleep(10);
    tFrist frist;
    frist.Setzen(BEREIT_WARTEN_10MS);
    for (;;) {
        if (frist.Abgelaufen()) return CODE_NICHT_BEREIT;
        const int32_t fehler = Fehlernummer.load();
        if (fehler == 0) {
            bool alle = true;
            for (int i = 0; i < AchsZahl(); ++i) {
                const int32_t b = AchseIstBereit(i);
                if (b != 1 && b != 2) alle = false;
            }
            if (alle) return 0;
        } else {
            if (fehler >= 900 && fehler <= 902) {
                const uint32_t w1 = static_cast<uint16_t>(HoleLetztenFehlerWert1());
                const uint32_t w2 = static_cast<uint16_t>(HoleLetztenFehlerWert2());
                PcAntwortCodeWert(0, CODE_SYSTEMFEHLER_CAN, w1 << 16 | w2);
            } else {
                PcAntwortCode(0, CODE_SYSTEMFEHLER);
            }
            tFrist sekunde;
            sekunde.Setzen(100);
            while (!sekunde.Abgelaufen()) Sleep(10);
            return CODE_SYSTEMFEHLER_CAN;
        }
        Sleep(5);
    }
}

void Eintritt() {
    ZyklusZaehler.Millisekundenzaehler = 0;
    int32_t ergebnis = ManuellAchsenVorbereiten(5);
    if (ergebnis == 0) {
        const int32_t r = PruefeAchsKopplung();
        if (r != 0) {
            auto sperre = FehlerSperreHolen();
            if (lAblaufFehlernummer.load() == 0) {
                lFehlerAchse = -1;
                lAblaufFehlernummer = r;
            }
            lFehlerAblauf = 0;
        }
        if (r != 0) {
            const int32_t nummer = lAblaufFehlernummer.load();
            FehlerAntriebNummer(nummer, lFehlerAchse.load() + 1, static_cast<uint32_t>(lAblaufFehlerWert.load() + 1));
            ergebnis = r;
        }
    }
    uint32_t antwort = static_cast<uint32_t>(ergebnis);
    bool beantwortet = false;
    if (ergebnis == 0) {
        antwort = BereitschaftAbwarten();
        beantwortet = antwort == CODE_SYSTEMFEHLER_CAN;
    }
    if (antwort == 0) {
        AchsenUebernehmePosition();
        AchsenSetzeZielAufIst();
        AchsenLoescheAnforderungen(20);
        AchsenSchalteEin(1);
        AchsenWarteBisEingeschaltet(1);
        Quittung();
    } else if (!beantwortet) {
        // A system error of the readiness wait has had its answer: the
        // request gets exactly one.
        Code(antwort);
    }
    // The entry's result is the mode's last result: a position read right
    // after a failed entry answers its code.
    M.lErgebnis = antwort;
}

void Beenden() {
    for (int i = 0; i < AchsZahl(); ++i) {
        AchsData& a = atA[i];
        if (AchseEigenschaft(a, ASE_GESTOPPT) == 0) continue;
        a.bGestopptDurch[GRUND_MANUELL] = 0;
        a.bUebernehmePositionUndEin = 1;
    }
    {
        auto sperre = FehlerSperreHolen();
        if (lAblaufFehlernummer.load() != 0) {
            lAblaufFehlernummer = 0;
            lFehlerAblauf = 0;
            lAblaufFehlerWert = 0;
            acAblaufFehlerText[0] = 0;
            acFehlerProgramm[0] = 0;
            Fehlermeldungstext[0] = 0;
            Fehlernummer = 0;
            lFehlerAchse = -1;
        }
    }
    AchsenSchalteAus();
    QuittiereFehler();
    Betriebsart = 1;
}

}  // namespace

void WINTVXManuell() {
    M = tPcManuell{};
    // The tool's silence counts from the request that entered the mode.
    Eintritt();
    for (;;) {
        if (M.bEnde) {
            Beenden();
            return;
        }
        Sleep(5);
        if (PcAuftrag.bNeuesKommando.load() != 0) {
            PcAuftrag.bNeuesKommando = 0;
            KommandoAusfuehren();
        }
        Aufsicht();
        AusgaengeAnModuleSenden();
        if (Jetzt10ms() - lAntwortZeitPc.load() > STILLE_10MS) {
            AchsenStoppen();
            M.bUeberwachung = false;
            M.lReferenzSchritt = 0;
            M.bEnde = true;
        }
    }
}
