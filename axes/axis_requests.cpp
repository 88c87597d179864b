// Axis requests, all-axes services and the PLC control inputs.
#include "axes/axis_requests.h"

#include <atomic>

#include "axes/axis_record.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "platform/platform.h"

namespace {

constexpr int32_t FEHLER_IPO_ENDE_TIMEOUT = 117;           // "KVL7 TIME-OUT"
constexpr int32_t FEHLER_MOTORVARIANTE_TIMEOUT = 158;      // "A%d - Time Out beim Laden Antriebsparameter"
constexpr int32_t FEHLER_NICHT_EINGESCHALTET = 321;        // "Nicht alle CAN-Teilnehmer initialisiert!  ID %d fehlt!"
constexpr uint32_t IPO_ENDE_GRENZE_ZYKLEN = 1000u * 1000u; // 1000 s of 1-ms cycles
constexpr int32_t MOTORVARIANTE_GRENZE_10MS = 3000;        // 30 s
// The value of 158: one fixed number for the whole wait, whichever axes are
// still loading.
constexpr int32_t MOTORVARIANTE_FEHLERWERT = 17;
constexpr uint16_t EINGANG_NEU_AUSWERTEN = 0xFFFF;         // last value that forces a new decode
constexpr int ANZAHL_MODUL_TYPEN = 64;

// ---- helpers ---------------------------------------------------------------------------------------------

AchsData* Achse(int achse) { return (achse >= 0 && achse < ANZAHL_ACHS_RECORDS) ? &atA[achse] : nullptr; }

int Begrenzt(int n) { return n < 0 ? 0 : (n > ANZAHL_ACHS_RECORDS ? ANZAHL_ACHS_RECORDS : n); }

bool HatTyp(const AchsData& a) { return a.lAntriebstyp.load() != 0; }

// Calls f(index, record) for each configured axis with a drive type.
template <typename F>
void FuerKonfigurierteAchsen(F&& f) {
    const int n = AnzahlKonfigurierteAchsen();
    for (int i = 0; i < n; ++i)
        if (HatTyp(atA[i])) f(i, atA[i]);
}

bool StopGruendeFrei(const AchsData& a) {
    for (int i = 1; i <= 5; ++i)
        if (a.bGestopptDurch[i].load() != 0) return false;
    return true;
}

bool GruppenSperreGesetzt(const AchsData& a) {
    const std::atomic<uint8_t>* sperre = a.pGruppenSperre.load();
    return sperre != nullptr && sperre->load() != 0;
}

// On, or switched off on purpose by the sequence program, the PLC ON/OFF input
// or reason 7: nothing to wait for.
bool EinOderGewolltAus(const AchsData& a) {
    return AchseEigenschaft(a, ASE_EIN) != 0 || a.bOffDurch[3].load() != 0 || a.bOffDurch[5].load() != 0 ||
           a.bOffDurch[7].load() != 0;
}

// ---- drive modules by type --------------------------------------------------------------------------------

// The modules the drive layer built in, and those put in their place.
std::atomic<AntriebsModul> EingebauteModule[ANZAHL_MODUL_TYPEN];
std::atomic<AntriebsModul> RegistrierteModule[ANZAHL_MODUL_TYPEN];
std::atomic<MotorvariantenLeser> RegistrierterMotorvariantenLeser{nullptr};

// ---- control inputs ----------------------------------------------------------------------------------------

// The masked words of the four inputs. An input that is not configured
// (number 0) reads as "not stopping" for STOP and OFF and as low for START
// and ON, so that an axis with only some inputs is not stopped or switched
// off by the ones it lacks.
struct tSteuerEingaenge {
    uint16_t s, g, o, e;
};

uint16_t EingangsWort(int32_t nummer, const uint16_t* wort, uint16_t maske, uint16_t ohneEingang) {
    if (nummer == 0) return ohneEingang;
    return static_cast<uint16_t>(LeseAchsWort(wort) & maske);
}

tSteuerEingaenge SteuerEingaengeLesen(const AchsData& a) {
    return {EingangsWort(a.lStopEingang.load(), a.pStopEingangWort.load(), a.wStopEingangMaske.load(), 0xFFFF),
            EingangsWort(a.lStartEingang.load(), a.pStartEingangWort.load(), a.wStartEingangMaske.load(), 0),
            EingangsWort(a.lAusEingang.load(), a.pAusEingangWort.load(), a.wAusEingangMaske.load(), 0xFFFF),
            EingangsWort(a.lEinEingang.load(), a.pEinEingangWort.load(), a.wEinEingangMaske.load(), 0)};
}

// START in Einschaltverfahrmode 1: a position take-over pending (stopped in
// 26) or a stopped move is resumed once no stop reason is left, a stopped
// homing run (37) is resumed at once.
void StartNachModus1(AchsData& a, int8_t code) {
    const int32_t gestoppt = a.lStatusGestoppt.load();
    if (gestoppt == AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT) {
        a.bReferenzfahrtFortsetzen = code;
        return;
    }
    a.bGestopptDurch[code] = 0;
    if (gestoppt == AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG) {
        if (StopGruendeFrei(a)) a.bUebernehmePositionUndEin = code;
    } else if (StopGruendeFrei(a)) {
        a.bFortsetzen = code;
    } else {
        a.bStartAbgelehnt = 1;
    }
}

// START (or ON) in Einschaltverfahrmode 2 and 3: resume the stopped homing
// run, or clear the input's stop reason and resume the move (or, unreferenced,
// take the position over and become ready).
void StartNachModus23(AchsData& a, int8_t code) {
    if (a.lStatusGestoppt.load() == AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT) {
        a.bReferenzfahrtFortsetzen = code;
        return;
    }
    a.bGestopptDurch[code] = 0;
    if (!StopGruendeFrei(a)) {
        a.bStartAbgelehnt = 1;
    } else if (a.bReferenziert.load() != 0) {
        a.bFortsetzen = code;
    } else {
        a.bUebernehmePositionUndEin = 4;
    }
}

// A start with reason `code` by the axis's Einschaltverfahrmode: 0 only clears
// the reason, 1 resumes by the rule of mode 1, 2 and 3 by `modus23`, 4 by
// `modus23` unless the group lock is set.
template <typename Modus23>
void StartNachEinschaltverfahrmode(AchsData& a, int8_t code, Modus23 modus23) {
    switch (a.Einschaltverfahrmode.load()) {
        case 0:
            a.bGestopptDurch[code] = 0;
            break;
        case 1:
            StartNachModus1(a, code);
            break;
        case 2:
        case 3:
            modus23();
            break;
        case 4:
            if (!GruppenSperreGesetzt(a)) modus23();
            break;
        default:
            break;
    }
}

void StartEingang(AchsData& a) {
    StartNachEinschaltverfahrmode(a, 4, [&] { StartNachModus23(a, 4); });
}

// Every non-zero slot of the axis's group state table is an on state.
bool GruppeIstEin(const AchsData& a) {
    const std::atomic<int32_t>* tabelle = a.pGruppenStatusTabelle.load();
    if (tabelle == nullptr) return true;
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        const int32_t status = tabelle[i].load();
        if (status != 0 && !AchsStatusIstEin(status)) return false;
    }
    return true;
}

void EinEingangEingeschaltet(AchsData& a) {
    int8_t warten = 5;
    a.bSchalteEin.compare_exchange_strong(warten, 0);
    switch (a.Einschaltverfahrmode.load()) {
        case 0:
            a.bGestopptDurch[5] = 0;
            break;
        case 1: {
            const int32_t gestoppt = a.lStatusGestoppt.load();
            if (gestoppt == AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT) {
                a.bReferenzfahrtFortsetzen = 5;
            } else if (gestoppt == AS_IST_GESTOPPT_MIT_FAHRAUFTRAG || gestoppt == AS_IPO_IST_GESTOPPT ||
                       gestoppt == AS_SGANTRY_IST_GESTOPPT) {
                a.bGestopptDurch[5] = 0;
                if (StopGruendeFrei(a))
                    a.bFortsetzen = 5;
                else
                    a.bStartAbgelehnt = 1;
            } else if (gestoppt == AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG) {
                a.bGestopptDurch[5] = 0;
                a.bUebernehmePositionUndEin = 4;
            }
            break;
        }
        case 2:
        case 3:
            StartNachModus23(a, 5);
            break;
        case 4:
            if (!GruppeIstEin(a)) {
                // Decoded again in the next check, once the group is on.
                a.wEinEingangAlt = 0xFF;
            } else if (!GruppenSperreGesetzt(a)) {
                StartNachModus23(a, 5);
            }
            break;
        default:
            break;
    }
}

// ---- end of interpolation ----------------------------------------------------------------------------------

std::atomic<bool> IpoEndeLaeuft{false};
std::atomic<uint32_t> IpoEndeStart{0};
std::atomic<uint32_t> IpoEndeAchsen{0};  // bit i: axis i was asked to end its interpolation

}  // namespace

// ---- per cycle ---------------------------------------------------------------------------------------------

void AchsenBearbeiteZustandsmaschine() {
    FuerKonfigurierteAchsen([](int, AchsData& a) { AchseZustandsmaschine(a); });
}

void AntriebsModulRegistrieren(int32_t typ, AntriebsModul modul) {
    if (typ >= 0 && typ < ANZAHL_MODUL_TYPEN) RegistrierteModule[typ] = modul;
}

void AntriebsModulEinbauen(int32_t typ, AntriebsModul modul) {
    if (typ >= 0 && typ < ANZAHL_MODUL_TYPEN) EingebauteModule[typ] = modul;
}

AntriebsModul AntriebsModulFuerTyp(int32_t typ) {
    if (typ < 0 || typ >= ANZAHL_MODUL_TYPEN) return nullptr;
    if (AntriebsModul modul = RegistrierteModule[typ].load()) return modul;
    return EingebauteModule[typ].load();
}

void AchsenBearbeiteAntriebe() {
    FuerKonfigurierteAchsen([](int i, AchsData& a) {
        AntriebsModul modul = AntriebsModulFuerTyp(a.lAntriebstyp.load());
        if (modul == nullptr) return;
        // A state-machine pass of another thread on this axis: the module
        // steps again in the next cycle.
        AchsBelegung belegung(a);
        if (belegung) modul(atMCSD[i], a);
    });
}

void AchsenPruefeSteuerEingaenge() {
    for (AchsData& a : atA) {
        if (a.bSteuerEingaengeAktiv.load() == 0) continue;
        const tSteuerEingaenge w = SteuerEingaengeLesen(a);
        if (w.s == a.wStopEingangAlt.load() && w.g == a.wStartEingangAlt.load() && w.o == a.wAusEingangAlt.load() &&
            w.e == a.wEinEingangAlt.load())
            continue;
        AchseDekodiereSteuerEingaenge(a);
        AchseZustandsmaschine(a);
    }
}

// ---- requests ----------------------------------------------------------------------------------------------

int32_t AchseSetzeStopAnforderung(int achse, int8_t code) {
    AchsData* a = Achse(achse);
    if (a != nullptr && HatTyp(*a)) a->bStoppeAchse = code;
    return 1;
}

int32_t AchsenSetzeStopAnforderung(int n, int8_t code) {
    for (int i = 0; i < Begrenzt(n); ++i) AchseSetzeStopAnforderung(i, code);
    return 0;
}

int32_t AchsenStoppeNachKopplung(int n, int8_t code) {
    for (int i = 0; i < Begrenzt(n); ++i) {
        AchsData& a = atA[i];
        const uint8_t art = a.cKopplungsArt.load();
        bool gewaehlt = false;
        if (art == 0)
            gewaehlt = true;
        else if (art == 1 || art == 2)
            gewaehlt = a.bGantryMaster.load() != 0;
        else if (art >= 3 && art <= 5)
            gewaehlt = a.bGantrySlave.load() != 0;
        if (!gewaehlt) continue;
        a.bStopNachKopplung = 1;
        a.bStoppeAchse = code;
    }
    return 0;
}

int32_t AchsenSchalteEin(int alle) {
    FuerKonfigurierteAchsen([alle](int, AchsData& a) {
        const uint8_t modus = a.FreigabeMode.load();
        if (modus == 0) return;
        if (alle == 0 && modus != 1 && modus != 3 && modus != 4) return;
        // The disabled state takes the position over first, then switches on.
        a.bUebernehmePositionUndEin = 1;
        a.bSchalteEin = 1;
    });
    return 0;
}

int32_t AchsenSchalteAus() {
    FuerKonfigurierteAchsen([](int, AchsData& a) {
        switch (a.FreigabeMode.load()) {
            case 1:
            case 2:
            case 4:
                a.bSchalteAus = 1;
                break;
            case 3: {
                const int32_t status = a.lStatus.load();
                if (status == AS_ACHSE_STOERUNG_ERKANNT || status == AS_ACHSE_IST_GESTOERT) {
                    a.bSchalteAus = 1;
                    a.bReset = 1;
                }
                break;
            }
            default:
                break;
        }
    });
    return 0;
}

int32_t AchsenSchalteProgrammAchsenEin() {
    FuerKonfigurierteAchsen([](int, AchsData& a) {
        if (a.FreigabeMode.load() == 4) a.bSchalteEin = 1;
    });
    return 0;
}

int32_t AchsenSchalteProgrammAchsenAus() {
    FuerKonfigurierteAchsen([](int, AchsData& a) {
        if (a.FreigabeMode.load() == 4) a.bSchalteAus = 1;
    });
    return 0;
}

int32_t AchsenFortsetzenNachStop() {
    FuerKonfigurierteAchsen([](int, AchsData& a) {
        if (a.FreigabeMode.load() == 0) return;
        const int32_t gestoppt = a.lStatusGestoppt.load();
        const auto nachModus23 = [&] {
            a.bGestopptDurch[1] = 0;
            if (!StopGruendeFrei(a))
                a.bStartAbgelehnt = 1;
            else if (gestoppt == AS_ACHSE_REFERENZFAHRT_IST_GESTOPPT)
                a.bReferenzfahrtFortsetzen = 1;
            else
                a.bFortsetzen = 1;
        };
        StartNachEinschaltverfahrmode(a, 1, nachModus23);
    });
    return 0;
}

// ---- the end of the program ---------------------------------------------------------------------------------

namespace {
std::atomic<bool> AmEndeGesperrt{false};
}  // namespace

void AchsenAmEndeSperren() { AmEndeGesperrt = true; }

bool AchsenAmEndeGesperrt() { return AmEndeGesperrt.load(); }

void AchsenAmEndeSperreLoesen() { AmEndeGesperrt = false; }

void AchsenAmEndeAusschalten() {
    FuerKonfigurierteAchsen([](int, AchsData& a) {
        if (AchseEigenschaft(a, ASE_AUS) == 0) a.bSchalteAus = 1;
    });
}

int32_t AchsenAlleAus() {
    int32_t ergebnis = 1;
    FuerKonfigurierteAchsen([&](int, AchsData& a) {
        if (AchseEigenschaft(a, ASE_AUS) == 0 && AchseEigenschaft(a, ASE_STOERUNG) == 0) ergebnis = 0;
    });
    return ergebnis;
}

// ---- queries and waits -------------------------------------------------------------------------------------

int32_t AchsenAlleStehen(int n) {
    for (int i = 0; i < Begrenzt(n); ++i)
        if (HatTyp(atA[i]) && AchseEigenschaft(atA[i], ASE_FAEHRT) != 0) return 0;
    return 1;
}

int32_t AchsenProgrammAchsenSindAus() {
    int32_t ergebnis = 1;
    FuerKonfigurierteAchsen([&](int, AchsData& a) {
        if (a.FreigabeMode.load() == 4 && AchseEigenschaft(a, ASE_AUS) == 0) ergebnis = 0;
    });
    return ergebnis;
}

int32_t AchsenProgrammAchsenSindEin() {
    int32_t ergebnis = 1;
    FuerKonfigurierteAchsen([&](int, AchsData& a) {
        if (a.FreigabeMode.load() == 4 && !EinOderGewolltAus(a)) ergebnis = 0;
    });
    return ergebnis;
}

int32_t AchsenWarteBisEingeschaltet(int alle, AchsenWarteAbbruch abbrechen) {
    // The bound must not cut a drive that is still within its own module's
    // switch-on budget. The longest is the kinoTAR S2 enable, one call per
    // 1-ms cycle: four SDO exchanges (a few ms when answered at once), the
    // fault reset (100 calls), the wait for ready to switch on (5000 calls,
    // the time-out after the 5002nd), switch on (100) and enable operation
    // (1000), then up to 2001 reads of the drive status 0x2000:1, each a send,
    // an answer a call or two later and a 10-call pause (time-out on the
    // 11th), about 14 calls: 2001 x 14 ms = 28 s. That is 5 + 0.1 + 0.1 + 1
    // + 28 = about 34.2 s; the four set-up exchanges may each take up to
    // their 1000-call SDO time, at most 38.2 s with the axis's own switch-on
    // delay of a few 10 ms: 40 s covers it while the drive answers each status
    // read within about 17 ms. A slower drive may still answer each read
    // within the SDO time: each such answer moves the axis's
    // lEinschaltFortschritt, and that axis's bound then starts anew, so it
    // never cuts an axis whose module still counts its reads; the module's own
    // budget (2001 reads, each bounded by the SDO time) ends that wait with the
    // module's own error.
    // Each axis has a bound of its own, started anew only by its own steps:
    // an axis whose module counts none (an EPOS or vennaFLUX drive waiting
    // for its DC-link voltage) is named 40 s after the start, however long
    // another axis still steps.
    // The count runs on the cycle's 10-ms counter; should that counter not
    // move (the cycle stalled), the passes of 5 ms bound the wait as well.
    constexpr uint32_t MAX_DURCHLAEUFE = EINSCHALT_WARTEZEIT_10MS * 2 * 2;
    const auto wartet = [alle](const AchsData& a) {
        const uint8_t modus = a.FreigabeMode.load();
        if (modus == 0 || (alle == 0 && modus != 1 && modus != 4)) return false;
        return !EinOderGewolltAus(a);
    };
    // Per axis: its last seen step count, and where its bound started (the
    // 10-ms counter and the pass).
    uint32_t fortschritt[ANZAHL_ACHS_RECORDS];
    uint32_t start[ANZAHL_ACHS_RECORDS];
    uint32_t startDurchlauf[ANZAHL_ACHS_RECORDS];
    const uint32_t beginn = ZyklusZaehler.lZaehler10ms.load();
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        fortschritt[i] = atA[i].lEinschaltFortschritt.load();
        start[i] = beginn;
        startDurchlauf[i] = 0;
    }
    for (uint32_t durchlauf = 0;; ++durchlauf) {
        const uint32_t jetzt = ZyklusZaehler.lZaehler10ms.load();
        const auto abgelaufen = [&](int i) {
            return jetzt - start[i] >= static_cast<uint32_t>(EINSCHALT_WARTEZEIT_10MS) ||
                   durchlauf - startDurchlauf[i] >= MAX_DURCHLAEUFE;
        };
        bool alleEin = true;
        bool ueberfaellig = false;
        FuerKonfigurierteAchsen([&](int i, AchsData& a) {
            const uint32_t stand = a.lEinschaltFortschritt.load();
            if (stand != fortschritt[i]) {
                fortschritt[i] = stand;
                start[i] = jetzt;
                startDurchlauf[i] = durchlauf;
            }
            if (wartet(a)) {
                alleEin = false;
                if (abgelaufen(i)) ueberfaellig = true;
            }
        });
        if (alleEin) return 1;
        if (Fehlernummer.load() != 0 || lAblaufFehlernummer.load() != 0) return 0;
        if (abbrechen != nullptr && abbrechen()) return 0;
        if (ueberfaellig) {
            // A drive that neither comes on nor reports a fault must not hold
            // the operating mode: each axis past its own bound is named, and
            // the mode's error path takes over. An axis still within its bound
            // is not named; it keeps its request and goes on switching on.
            // An axis that came on meanwhile is not named either; when that
            // leaves none, the wait goes on.
            bool genannt = false;
            FuerKonfigurierteAchsen([&](int i, AchsData& a) {
                if (!wartet(a) || !abgelaufen(i)) return;
                FehlerMitWertNummer(FEHLER_NICHT_EINGESCHALTET, i + 1);
                genannt = true;
            });
            if (genannt) return 0;
        }
        Sleep(5);
    }
}

int32_t AchsenBeendeIpoUndWarte(int n) {
    if (!IpoEndeLaeuft.load()) {
        uint32_t achsen = 0;
        for (int i = 0; i < Begrenzt(n); ++i) {
            if (AchseEigenschaft(atA[i], ASE_IPO) == 0) continue;
            atA[i].bIpoAbbrechen = 1;
            achsen |= 1u << i;
        }
        IpoEndeAchsen = achsen;
        IpoEndeStart = ZyklusZaehler.lZyklusTick.load();
        IpoEndeLaeuft = true;
    }
    AchsenBearbeiteZustandsmaschine();
    const uint32_t achsen = IpoEndeAchsen.load();
    int erste = -1;
    for (int i = 0; i < ANZAHL_ACHS_RECORDS && erste < 0; ++i)
        if ((achsen & (1u << i)) != 0 && AchseEigenschaft(atA[i], ASE_IPO) != 0) erste = i;
    if (erste < 0) {
        IpoEndeLaeuft = false;
        return 0;
    }
    if (ZyklusZaehler.lZyklusTick.load() - IpoEndeStart.load() > IPO_ENDE_GRENZE_ZYKLEN) {
        FehlerMitWertNummerAn({FEHLER_KNOTEN_BLEIBT, erste}, FEHLER_IPO_ENDE_TIMEOUT, erste + 1);
        IpoEndeLaeuft = false;
        return 0;
    }
    return 1;
}

void AchsenBeendeIpoZuruecksetzen() { IpoEndeLaeuft = false; }

// ---- clearing and status outputs ------------------------------------------------------------------------------

void AchsAnforderungsTabellenLoeschen() {
    for (auto& tabelle : AchsGruppenStatusTabelle)
        for (auto& slot : tabelle) slot = 0;
}

void AchsenInitAnforderungen() {
    FuerKonfigurierteAchsen([](int, AchsData& a) {
        a.bSchalteEin = 0;
        a.bStarteAchse = 0;
        a.bSollGeladenWerden = 0;
        a.bGeladeneAchseSollGestartetWerden = 0;
        a.bReferenzfahrt = 0;
        a.bSetzeReferenzpunkt = 0;
        a.bFortsetzen = 0;
        a.bReferenzfahrtFortsetzen = 0;
        a.bUebernehmePositionUndEin = 0;
        for (int i = 1; i <= 7; ++i) {
            a.bOffDurch[i] = 0;
            a.bGestopptDurch[i] = 0;
        }
        a.bEinschaltenAbgelehnt = 0;
        a.bStartAbgelehnt = 0;
        a.bStopAnzeigeBlinken = 0;
        a.bAusAnzeigeBlinken = 0;
        a.bVerschoben = 0;
        a.pGruppenSperre = &a.bVerschoben;
    });
    for (auto& sperre : AchsGruppenSperre) sperre = 0;
    for (int g = 1; g <= ANZAHL_ACHS_GRUPPEN; ++g)
        for (auto& slot : AchsGruppenStatusTabelle[g]) slot = 0;
}

void AchsenLoescheAnforderungen(int art) {
    for (AchsData& a : atA) {
        a.bStarteAchse = 0;
        a.bSollGeladenWerden = 0;
        a.bGeladeneAchseSollGestartetWerden = 0;
        a.bReferenzfahrt = 0;
        a.bSetzeReferenzpunkt = 0;
        a.bStoppeAchse = 0;
        a.bSchalteAus = 0;
        a.bFortsetzen = 0;
        a.bReferenzfahrtFortsetzen = 0;
        a.bUebernehmePositionUndEin = 0;
        a.bWiederanlauf = 0;
        a.bNeuStart = 0;
        a.lStatusVorher = 0;
        for (int i = 0; i < 8; ++i) {
            a.bOffDurch[i] = 0;
            a.bGestopptDurch[i] = 0;
        }
        a.bEinschaltenAbgelehnt = 0;
        a.bStartAbgelehnt = 0;
        a.bStopAnzeigeBlinken = 0;
        a.bAusAnzeigeBlinken = 0;
        a.lStatusGestoppt = (a.FreigabeMode.load() == 2 && art == 11) ? int32_t{AS_IST_GESTOPPT_OHNE_FAHRAUFTRAG} : 0;
        if (a.bSteuerEingaengeAusMerkern.load() != 0) {
            for (int32_t eingang : {a.lStopEingang.load(), a.lStartEingang.load(), a.lAusEingang.load(),
                                    a.lEinEingang.load()})
                if (eingang > 0) MerkerSetzenAscii(static_cast<uint32_t>(eingang), '0');
            for (int32_t ausgang : {a.lGestopptAusgang.load(), a.lAusAusgang.load(), a.lSafeAusgang.load()})
                if (ausgang > 0) MerkerSetzenAscii(static_cast<uint32_t>(ausgang), '1');
        }
    }
    FuerKonfigurierteAchsen([](int, AchsData& a) {
        a.wStopEingangAlt = EINGANG_NEU_AUSWERTEN;
        a.wStartEingangAlt = EINGANG_NEU_AUSWERTEN;
        a.wAusEingangAlt = EINGANG_NEU_AUSWERTEN;
        a.wEinEingangAlt = EINGANG_NEU_AUSWERTEN;
    });
}

void AchsenLoescheSperre() {
    FuerKonfigurierteAchsen([](int, AchsData& a) { a.bVerschoben = 0; });
    for (auto& sperre : AchsGruppenSperre) sperre = 0;
}

void AchsenSchreibeStatusBits() {
    FuerKonfigurierteAchsen([](int, AchsData& a) {
        const int32_t status = a.lStatus.load();
        const auto zeichen = [status](int byte) { return AchsStatusEigenschaft(status, byte) != 0 ? '1' : '0'; };
        AchsStatusBitSchreiben(a, a.lGestopptAusgang.load(), zeichen(ASE_GESTOPPT));
        AchsStatusBitSchreiben(a, a.lSafeAusgang.load(), zeichen(ASE_SAFE));
        AchsStatusBitSchreiben(a, a.lAusAusgang.load(), zeichen(ASE_AUS));
    });
}

// ---- PLC control inputs ----------------------------------------------------------------------------------------

void AchseDekodiereSteuerEingaenge(AchsData& a) {
    const tSteuerEingaenge w = SteuerEingaengeLesen(a);

    // STOP/START pair.
    if ((w.s != a.wStopEingangAlt.load() || w.g != a.wStartEingangAlt.load()) &&
        AchseEigenschaft(a, ASE_UEBERGANG) == 0 && a.bStoppeAchse.load() == 0) {
        a.wStopEingangAlt = w.s;
        a.wStartEingangAlt = w.g;
        a.bStopAnzeigeBlinken = 0;
        if (w.s == 0) {
            if (a.bGestopptDurch[4].load() == 0) a.bStoppeAchse = 4;
            if (w.g != 0) a.bStopAnzeigeBlinken = 1;
        } else if (w.g != 0) {
            StartEingang(a);
        }
    }

    // OFF/ON pair.
    if ((w.o != a.wAusEingangAlt.load() || w.e != a.wEinEingangAlt.load()) &&
        AchseEigenschaft(a, ASE_UEBERGANG) == 0 && a.bStoppeAchse.load() == 0 && a.bSchalteAus.load() == 0) {
        a.wAusEingangAlt = w.o;
        a.wEinEingangAlt = w.e;
        a.bAusAnzeigeBlinken = 0;
        if (w.o == 0) {
            if (a.bGestopptDurch[5].load() == 0) a.bStoppeAchse = 5;
            a.bSchalteAus = 5;
            if (w.e != 0) a.bAusAnzeigeBlinken = 1;
        } else if (w.e != 0) {
            if (AchseEigenschaft(a, ASE_EINGESCHALTET) == 0) {
                a.bSchalteEin = 5;
                // Decoded again once the axis is on, to resume it.
                a.wEinEingangAlt = 0xFF;
            } else {
                EinEingangEingeschaltet(a);
            }
        }
    }
}

// ---- motor variant -------------------------------------------------------------------------------------------------

int32_t AchseLeseMotorVariante(int achse) {
    AchsData* a = Achse(achse);
    if (a == nullptr) return 0;
    const auto gesetzt = [](int32_t eingang) {
        return eingang > 0 && EingangLesenAscii(static_cast<uint32_t>(eingang)) == '1';
    };
    int32_t variante = 0;
    if (gesetzt(a->lMotorVarianteEingang1.load())) variante += 1;
    if (gesetzt(a->lMotorVarianteEingang2.load())) variante += 2;
    if (gesetzt(a->lMotorVarianteEingang3.load())) variante += 4;
    a->lMotorVariante = variante;
    return variante;
}

void AchsenBestimmeMotorVariante() {
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) AchseLeseMotorVariante(i);
}

void MotorvariantenLeserRegistrieren(MotorvariantenLeser leser) { RegistrierterMotorvariantenLeser = leser; }

void MacheAktiviereAntriebsparameterDerMotorvariante() {
    if (Fehlernummer.load() != 0) return;
    if (MotorvariantenLeser leser = RegistrierterMotorvariantenLeser.load()) {
        for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i)
            if (atA[i].lMotorVariante.load() != 0) leser(i);
    }
    if (Fehlernummer.load() != 0) return;

    // The wait runs on the shared 10-ms countdown, which a running transfer
    // reloads: it ends when the transfers are done, not at a fixed time.
    ZyklusZaehler.WarteZaehler10ms = MOTORVARIANTE_GRENZE_10MS;
    for (;;) {
        bool wartend = false;
        for (int i = 0; i < ANZAHL_ACHS_RECORDS && !wartend; ++i)
            wartend = atA[i].lMotorVariante.load() != 0 && atMCSD[i].bUebertrageAntriebsparameter.load() != 0;
        if (!wartend) return;
        if (ZyklusZaehler.WarteZaehler10ms.load() <= 0) {
            FehlerMitWertNummer(FEHLER_MOTORVARIANTE_TIMEOUT, MOTORVARIANTE_FEHLERWERT);
            return;
        }
        Sleep(10);
    }
}
