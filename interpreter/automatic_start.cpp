// The automatic start and the basic-position runner: the start checks of the
// special programs and the drives, the start of the automatic program, the
// waits for the axes and the CAN I/O nodes, the outputs switched off at the
// end of the automatic, and the runner of the basic-position program.
#include "interpreter/sequence_control.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/gantry.h"
#include "axes/parameter_apply.h"
#include "can/configuration.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "core/pass_phases.h"
#include "core/process_image.h"
#include "interpreter/output_flush.h"
#include "interpreter/sequence.h"
#include "interpreter/sequence_control_intern.h"
#include "platform/mutex.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/opcodes.h"
#include "programs/store.h"

std::atomic<uint8_t> bStartPruefungFehler{0};

using namespace ablaufsteuerung;

namespace {

// The program walk of PruefeProgrammBefehle over a code area [a, e).
int32_t ErsterVerbotenerBefehl(uint32_t a, uint32_t e, int32_t* zeile) {
    if (pProgrammSpeicherAnfang == nullptr) return 0;
    const uint32_t groesse = ProgrammSpeicherGroesse();
    if (e > groesse) e = groesse;
    uint32_t p = a;
    while (p + 6 <= e) {
        const auto* w = reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(p));
        const uint16_t opcode = w[0];
        const uint16_t laenge = w[1];
        if (opcode == 0 || laenge < 3) break;  // end of code (or damaged code: nothing more to see)
        if (IstVerbotenerSonderBefehl(opcode)) {
            *zeile = static_cast<int16_t>(w[2]);
            return 1;
        }
        p += uint32_t{laenge} * 2;
    }
    return 0;
}

}  // namespace

// ---- start checks ------------------------------------------------------------------------------------

bool IstVerbotenerSonderBefehl(int opcode) {
    // Sub-program calls, program starts and axis moves. OP_G22_EINGANG_0 (the
    // G22 call on an input at 0) belongs with the other G22 calls.
    static constexpr int VERBOTEN[] = {
        // calls and starts
        OP_SUB, OP_RUN, OP_CASE_SUB, OP_CASE_RUN, OP_SUB_NAME_NUMMER, OP_SUB_NAME_STRING, OP_SUB_NAME_TEXT,
        // G22 calls
        OP_G22_EINGANG_0, OP_G22_EINGANG_1, OP_G22_AUSGANG_0, OP_G22_AUSGANG_1, OP_G22_MERKER_0, OP_G22_MERKER_1,
        OP_G22_SYSTEMMERKER_0, OP_G22_SYSTEMMERKER_1,
        // axis moves and the G212 calls
        OP_A_FAHRE_POSITION_KONST, OP_A_FAHRE_POSITION_R, OP_A_GRUPPE_STARTEN, OP_G29_KONST, OP_G29_R,
        OP_G25_ANFORDERN, OP_G26_KONST, OP_G26_R, OP_UNBENANNT_331, OP_G212_ALLE, OP_G212_ACHSE,
        // the interpolation block
        OP_G01_BLOCK_KOPF_1, OP_G01_BLOCK_KOPF_2, OP_G01_ZEILE, OP_G01_BLOCK_ENDE};
    for (int o : VERBOTEN)
        if (o == opcode) return true;
    return false;
}

int32_t PruefeProgrammBefehle(const char* name, int32_t* zeile, int32_t fehlend, int32_t verboten) {
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    const int32_t r = SucheProgrammIndex(name);
    if (r < 0 || r >= MAX_PROGRAMME) return fehlend;
    const tTVXProgramm& p = TVXProgramme[r];
    if (p.bCode == 0 || p.pCodeA == 0) return fehlend;
    int32_t z = 0;
    if (ErsterVerbotenerBefehl(p.pCodeA, p.pCodeE + 2, &z) != 0) {
        *zeile = z;
        return verboten;
    }
    return 0;
}

int32_t PruefeSonderprogramme() {
    struct Pruefung {
        int index;
        int32_t fehlend;
        int32_t verboten;
    };
    static constexpr Pruefung PRUEFUNGEN[] = {
        {PN_STOP, FEHLER_STOPPROGRAMM_FEHLT, FEHLER_STOPPROGRAMM_BEFEHL},
        {PN_START_NACH_STOP, FEHLER_STARTNACHSTOP_FEHLT, FEHLER_STARTNACHSTOP_BEFEHL},
        {PN_STOERUNG, FEHLER_STOERUNGSPROGRAMM_FEHLT, FEHLER_STOERUNGSPROGRAMM_BEFEHL},
    };
    for (const Pruefung& p : PRUEFUNGEN) {
        char name[ABLAUF_NAME_GROESSE];
        SonderprogrammName(p.index, name);
        if (NameLeer(name)) continue;
        int32_t zeile = 0;
        const int32_t fehler = PruefeProgrammBefehle(name, &zeile, p.fehlend, p.verboten);
        if (fehler != 0) {
            SetzeAblaufFehler(fehler, -1);
            lAblaufFehlerWert = zeile;
            return fehler;
        }
    }
    return 0;
}

int32_t StarteAutomatikProgramm() {
    tMaschinenSteuerblock& m = M();
    if (PruefeSonderprogramme() != 0) {
        m.bAblaufAngehalten = 1;
        return 0;
    }
    char name[ABLAUF_NAME_GROESSE];
    SonderprogrammName(PN_AUTOMATIK, name);
    if (NameLeer(name)) {
        SetzeAblaufFehler(FEHLER_STARTPROGRAMM_NICHT_DEFINIERT, -1);
        m.bAblaufAngehalten = 1;
        return 0;
    }
    tAblaufKontext& k = atAblaufKontext[0];
    if (!KontextProgrammSetzen(k, name, true, true)) {
        SetzeAblaufFehler(FEHLER_STARTPROGRAMM_FEHLT, -1);
        m.bAblaufAngehalten = 1;
        return 0;
    }
    tAblauf& s = atAblauf[0];
    AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, name);
    s.cProgrammTyp = Lade(k.cTypIndex);
    s.cAufrufTiefe = 0;
    s.bBelegt = 1;
    s.bLaeuft = 1;
    s.bZeilenAnzeigeErlaubt = 1;
    s.bZeilenAnzeige = 1;
    {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        const char* text = SucheProgrammText(name);
        if (text != nullptr) {
            s.pZeilenText = ProgrammSpeicherOffset(text);
            s.bZeilenTextGefunden = 1;
        } else {
            s.pZeilenText = KEINE_ADRESSE;
            s.bZeilenTextGefunden = 0;
        }
    }
    s.lAngezeigteZeile = 0;
    lAnzahlLaufendeAblaeufe = 1;
    return 0;
}

int32_t AbfrageSteuerModus() { return M().lStartModus.load() == 1 ? 1 : 0; }

int32_t PruefeAntriebsParameter() {
    tMaschinenSteuerblock& m = M();
    const int n = std::min<int>(static_cast<int>(Lade(Systemkonfiguration.lAnzahlAchsen)), ANZAHL_ACHS_RECORDS);
    // Every axis gets its take-over, also after an earlier one failed; each
    // failure is reported with its axis, so a later one names the later axis.
    bool letzteOk = true;
    for (int a = 0; a < n; ++a) {
        if (atA[a].lAntriebstyp.load() == 0) continue;
        PruefeAntriebsDateiDatum(a);
        const int32_t ergebnis = UebernehmeAchsParameter(a);
        letzteOk = ergebnis == 0;
        if (letzteOk) {
            AchseUebernehmeIstPosition(a);
            continue;
        }
        // A drive type without family record sets no message: its result
        // (108, the axis type is not defined) becomes the message, so the
        // interpreter is halted with a reason the operator can read.
        int32_t meldung = lAblaufFehlernummer.load();
        if (ergebnis == UEBERNAHME_TYP_UNBEKANNT || meldung == 0) {
            meldung = ergebnis;
            lAblaufFehlernummer = meldung;
        }
        lFehlerAblauf = -1;
        lFehlerAchse = a;
        FehlerMitWertNummer(meldung, a + 1);
        m.bAblaufAngehalten = 1;
        bStartPruefungFehler = 1;
    }
    // The gantry pairs are checked when the last axis passed.
    if (letzteOk && PruefeAchsKopplung() != 0) {
        const int32_t meldung = lAblaufFehlernummer.load();
        FehlerAntriebNummer(meldung, lFehlerAchse.load() + 1, static_cast<uint32_t>(lAblaufFehlerWert.load() + 1));
        m.bAblaufAngehalten = 1;
        bStartPruefungFehler = 1;
    }
    return 0;
}

namespace {
// Waits `ticks` periods of the 10-ms counter, yielding with Sleep(1).
void Warte10ms(uint32_t ticks) {
    const uint32_t start = ZyklusZaehler.lZaehler10ms.load();
    while (ZyklusZaehler.lZaehler10ms.load() - start < ticks) Sleep(1);
}
// More than `ticks` periods have passed since `start`.
bool Abgelaufen(uint32_t start, uint32_t ticks) { return ZyklusZaehler.lZaehler10ms.load() - start > ticks; }

void StartPruefungErgebnis(bool fehler) {
    M().bAblaufAngehalten = fehler ? 1 : 0;
    bStartPruefungFehler = fehler ? 1 : 0;
}

// After 100 ms, polls every 5 ms until `bereit()` holds, a general error is
// raised, or more than `ticks` 10-ms periods have passed (then `zuSpaet()`
// raises the wait's own error); the outcome is the start check's result. The
// deadline is kept on the running 10-ms counter rather than by reloading the
// shared WarteZaehler10ms, which other waiting threads use.
template <typename Bereit, typename ZuSpaet>
void WarteBisBereit(uint32_t ticks, Bereit bereit, ZuSpaet zuSpaet) {
    Warte10ms(10);
    const uint32_t start = ZyklusZaehler.lZaehler10ms.load();
    bool fehler = false;
    for (;;) {
        if (bereit()) break;
        if (Abgelaufen(start, ticks)) {
            zuSpaet();
            fehler = true;
            break;
        }
        if (Fehlernummer.load() != 0) {
            fehler = true;
            break;
        }
        Sleep(5);
    }
    StartPruefungErgebnis(fehler);
}
}  // namespace

// Waits up to 10 s for every configured axis to be ready; the last axis not
// ready when the time is up is named in the error (a sequence error before
// the automatic runs, a system error from state 20 on).
int32_t WarteBisAchsenInitialisiert() {
    const int n = std::min<int>(static_cast<int>(Lade(Systemkonfiguration.lAnzahlAchsen)), ANZAHL_ACHS_RECORDS);
    int nichtBereit = -1;  // the last configured axis not yet ready
    WarteBisBereit(
        1000,
        [&] {
            nichtBereit = -1;
            for (int a = 0; a < n; ++a) {
                const int32_t bereit = AchseIstBereit(a);
                if (bereit != 1 && bereit != 2) nichtBereit = a;
            }
            return nichtBereit < 0;
        },
        [&] {
            if (Betriebsart.load() < 20) {
                SetzeAblaufFehler(FEHLER_ACHSEN_NICHT_INITIALISIERT, nichtBereit);
                lFehlerAblauf = -1;
            } else {
                lFehlerAchse = nichtBereit;
                FehlerMitWertNummer(FEHLER_ACHSEN_NICHT_INITIALISIERT, nichtBereit + 1);
            }
        });
    return 0;
}

namespace {
bool IstCanIoStartTyp(int32_t typ) { return (typ >= 1 && typ <= 7) || typ == 10 || typ == 13; }
}  // namespace

int32_t WarteBisCanIoInitialisiert() {
    CanIoInitialisierungAnfordern();
    WarteBisBereit(
        3500,
        [] {
            bool alle = true;
            for (int k = 16; k <= 48 && k < ANZAHL_KNOTEN; ++k) {
                if (!IstCanIoStartTyp(atMCSD[k].lType.load())) continue;
                if (atMCSD[k].lAktionUndKommunikationStatus.load() != CANIO_IST_INITIALISIERT) alle = false;
            }
            return alle;
        },
        [] {
            SetzeAblaufFehler(FEHLER_CANIO_NICHT_INITIALISIERT, -1);
            lFehlerAblauf = -1;
        });
    return 0;
}

void AlleAusgaengeAus() {
    for (uint32_t n = 1; n <= 8192; ++n) AusgangSetzenAscii(n, '0');
}

// ---- the basic-position runner ----------------------------------------------------------------------

void GrundstellungsStarterAnhalten() {
    M().lGrundstellungsStarterVerzoegerung = GRUNDSTELLUNG_VERZOEGERUNG_SPEICHER;
    M().lGrundstellungZustand = GRUNDSTELLUNG_ENDE;
}

void StarteProgrammPerName() {
    tMaschinenSteuerblock& m = M();
    char name[ABLAUF_NAME_GROESSE];
    SonderprogrammName(PN_GRUNDSTELLUNG, name);
    switch (m.lGrundstellungZustand.load()) {
        case GRUNDSTELLUNG_WARTET:
            if (!NameLeer(name)) {
                m.lGrundstellungStartZeit = ZyklusZaehler.lZaehler10ms.load();
                m.lGrundstellungZustand = GRUNDSTELLUNG_VERZOEGERUNG;
            }
            break;
        case GRUNDSTELLUNG_VERZOEGERUNG:
            if (Abgelaufen(m.lGrundstellungStartZeit.load(), m.lGrundstellungsStarterVerzoegerung.load()))
                m.lGrundstellungZustand =
                    m.bGrundstellungStarten.load() != 0 ? GRUNDSTELLUNG_SUCHEN : GRUNDSTELLUNG_WARTET;
            break;
        case GRUNDSTELLUNG_SUCHEN: {
            std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
            const int32_t r = SucheProgrammIndex(name);
            if (r < 0 || r >= MAX_PROGRAMME || TVXProgramme[r].bCode == 0 || TVXProgramme[r].pCodeA == 0) {
                m.lGrundstellungZustand = GRUNDSTELLUNG_WARTET;
                break;
            }
            m.lGrundstellungZeile = r;
            m.lGrundstellungCodeAnfang = TVXProgramme[r].pCodeA;
            m.lGrundstellungCodeEnde = TVXProgramme[r].pCodeE;
            m.lGrundstellungTyp = TVXProgramme[r].lTypIndex;
            m.lGrundstellungZustand = GRUNDSTELLUNG_PRUEFEN;
            break;
        }
        case GRUNDSTELLUNG_PRUEFEN: {
            int32_t zeile = 0;
            if (PruefeProgrammBefehle(name, &zeile, 0, FEHLER_GRUNDSTELLUNG_BEFEHL) != 0) {
                SetzeAblaufFehler(FEHLER_GRUNDSTELLUNG_BEFEHL, -1);
                lAblaufFehlerWert = zeile;
                AblaufFehlertextBearbeiten();
                m.lGrundstellungZustand = GRUNDSTELLUNG_FEHLER;
            } else {
                m.lGrundstellungZustand = GRUNDSTELLUNG_INITIALISIEREN;
            }
            break;
        }
        case GRUNDSTELLUNG_INITIALISIEREN:
            MaschinenSteuerblockInit(10);
            AblaufStringsLoeschen();
            AblaeufeInitialisieren();
            m.lGrundstellungsStarterVerzoegerung = 0;
            m.lGrundstellungZustand = GRUNDSTELLUNG_STARTEN;
            break;
        case GRUNDSTELLUNG_STARTEN: {
            tAblaufKontext& k = atAblaufKontext[0];
            // The program may have gone meanwhile: then nothing is started.
            if (!KontextProgrammSetzen(k, name, false, true)) {
                m.lGrundstellungZustand = GRUNDSTELLUNG_ENDE;
                break;
            }
            tAblauf& s = atAblauf[0];
            AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, name);
            s.cProgrammTyp = Lade(k.cTypIndex);
            s.cAufrufTiefe = 0;
            s.bZeilenAnzeigeErlaubt = 0;
            s.bBelegt = 1;
            s.bLaeuft = 1;
            lAnzahlLaufendeAblaeufe = 1;
            m.lGrundstellungZustand = GRUNDSTELLUNG_LAEUFT;
            break;
        }
        case GRUNDSTELLUNG_LAEUFT:
            if (atAblauf[0].bLaeuft.load() == 0) {
                m.bGrundstellungBeendet = 1;
                m.lGrundstellungZustand = GRUNDSTELLUNG_ENDE;
                break;
            }
            AblaufInterpreterSchritt();
            if (FehlerAnstehend()) {
                char text[4];
                HoleFehlermeldungstext(text, sizeof text);
                if (text[0] == 0) AblaufFehlertextBearbeiten();
            }
            // A sequence error of the program ends its run as a failed check
            // does: the runner waits for the acknowledge, clears the sequence
            // error and starts the program again. Running on would raise the
            // same error again after every acknowledge.
            if (lAblaufFehlernummer.load() != 0) m.lGrundstellungZustand = GRUNDSTELLUNG_FEHLER;
            break;
        case GRUNDSTELLUNG_FEHLER:
            if (Fehlernummer.load() == 0) {
                {
                    auto sperre = FehlerSperreHolen();
                    lAblaufFehlernummer = 0;
                    lAblaufFehlerWert = 0;
                    acAblaufFehlerText[0] = 0;
                    lFehlerAchse = -1;
                }
                m.lGrundstellungZustand = GRUNDSTELLUNG_ENDE;
            }
            break;
        case GRUNDSTELLUNG_ENDE:
        default:
            m.lGrundstellungZustand = GRUNDSTELLUNG_WARTET;
            if (Betriebsart.load() < 10) {
                // Not in use and so not running either: a slot that runs is always in use.
                atAblauf[0].bLaeuft = 0;
                atAblauf[0].bBelegt = 0;
            }
            break;
    }
}
