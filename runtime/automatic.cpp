// Start, run-time work and end of the automatic in the operating-mode thread.
#include "runtime/automatic.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "can/pdo.h"
#include "can/user_channels.h"
#include "channels/channels.h"
#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "runtime/startup.h"
#include "core/texts.h"
#include "devices/devices.h"
#include "devices/process_controller.h"
#include "interpreter/sequence.h"
#include "interpreter/sequence_control.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/program_files.h"
#include "programs/store.h"


namespace {

constexpr int PARAM_STOPEINGANG = 3;
constexpr int PARAM_AUTOMATIK_SEITE = 32;
// Sequence errors whose system error stays standing when the automatic ends.
constexpr int32_t FEHLER_ACHSE_NICHT_BEREIT = 566;
constexpr int32_t FEHLER_ACHSE_LAEUFT_NOCH = 523;

int32_t Parameter(int index) { return Lade(AllgParameter[index]); }
bool Angehalten() { return MaschinenSteuerblock.bAblaufAngehalten.load() != 0; }

// A stop, the acknowledge or the end asked for while the start waits for the
// axes to come on: the wait gives up, and the sequence control takes the
// request in its first step.
bool StartAbgebrochen() {
    const tMaschinenSteuerblock& m = MaschinenSteuerblock;
    return bAutomatikStopAnforderung.load() != 0 || bAblaufQuittierAnforderung.load() != 0 ||
           m.abStopUrsache[STOPURSACHE_KONSOLE].load() != 0 || m.abStopUrsache[STOPURSACHE_PC_QUITT].load() != 0 ||
           m.abStopUrsache[STOPURSACHE_ENDE].load() != 0;
}

int AchsZahl() { return std::min<int>(static_cast<int>(MaschinenSteuerblock.lAnzahlAchsen.load()), 16); }

// Waits `ms` milliseconds of the control cycle's counter while the axes keep
// running from this thread, or until `fertig` says so.
template <typename F>
void AchsenLaufenLassen(uint32_t ms, F fertig) {
    const uint32_t start = ZyklusZaehler.Millisekundenzaehler.load();
    while (ZyklusZaehler.Millisekundenzaehler.load() - start < ms && !fertig()) {
        AchsenPruefeSteuerEingaenge();
        AchsenBearbeiteZustandsmaschine();
        Sleep(5);
    }
}

// A console name field as a program name: at most 20 characters, terminated.
void NameHolen(const char* feld, char* ziel, size_t groesse) {
    size_t i = 0;
    for (; i + 1 < groesse && i < VADUV_NAME_GROESSE; ++i) {
        ziel[i] = Lade(feld[i]);
        if (ziel[i] == 0) break;
    }
    ziel[std::min(i, groesse - 1)] = 0;
}

// The chosen program of a copy, rename or delete: its name through the
// program store's name rule (a blank ends it, it is upper-cased), as for a
// download, so a name typed on the panel finds what a download stored. False
// when no program can carry the name.
bool QuellNameHolen(char* ziel, size_t groesse) {
    NameHolen(VaduvProgrammBefehle.acGewaehltesProgramm, ziel, groesse);
    return PruefeProgrammName(ziel) == 0;
}

void RueckkehrSeite() {
    const uint16_t seite = VaduvProgrammBefehle.wRueckkehrSeite.load();
    if (seite != 0) WechsleVaduvSeiteMitTimeout(seite);
}

void AutomatikBeenden() {
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    const int n = AchsZahl();
    // 1. Axes, outputs and analogue outputs to rest.
    AchsenSetzeStopAnforderung(n, 1);
    AlleAusgaengeAus();
    AchsenSchreibeStatusBits();
    CanIoAusgaengeNullSenden();
    // 2. Start mode, the key and request bytes, the quit latch.
    m.lStartModus = 0;
    m.abStopMerker[STOPMERKER_KONSOLE_START] = 0;
    m.abStopMerker[STOPMERKER_ZWEITE_TASTE] = 0;
    m.abStopUrsache[STOPURSACHE_KONSOLE] = 0;
    m.abStopUrsache[STOPURSACHE_PC_QUITT] = 0;
    m.abStopUrsache[STOPURSACHE_ENDE] = 0;
    m.abStopUrsache[STOPURSACHE_ANWEISUNG] = 0;
    m.bStartAnforderung = 0;
    cAutomatikStartAnforderung = 0;
    bAutomatikStopAnforderung = 0;
    bAblaufQuittierAnforderung = 0;
    bNeuinitialisierungAnforderung = 0;
    m.bQuittGemerkt = 0;
    m.bStopHilfsflag = 0;
    // 3. The sequence error, and with it the system error unless the axis must
    // keep it for basic mode.
    {
        auto sperre = FehlerSperreHolen();
        const int32_t ablaufFehler = lAblaufFehlernummer.load();
        if (ablaufFehler != 0) {
            if (ablaufFehler != FEHLER_ACHSE_NICHT_BEREIT && ablaufFehler != FEHLER_ACHSE_LAEUFT_NOCH) {
                Fehlernummer = 0;
                Fehlermeldungstext[0] = 0;
            }
            lAblaufFehlernummer = 0;
            lFehlerAblauf = 0;
            lAblaufFehlerWert = 0;
            acAblaufFehlerText[0] = 0;
            acFehlerProgramm[0] = 0;
            lFehlerAchse = -1;
        }
    }
    // 4. Axes and slots.
    AchsenMarkiereMessmode(n);
    AchsenLoescheOffset();
    AblaeufeInitialisieren();
    AchsenSchalteAus();
    CanKanalSendeObjektParken();
    // 5. 20 ms for the switch-off requests.
    const uint32_t start = ZyklusZaehler.lZaehler10ms.load();
    while (ZyklusZaehler.lZaehler10ms.load() - start < 2) Sleep(1);
    // 6. Acknowledge.
    QuittiereFehler();
    // 7. The basic-position program starts again at once; the remote
    // console's program list is rebuilt by the next start.
    m.lGrundstellungZustand = GRUNDSTELLUNG_WARTET;
    m.lGrundstellungsStarterVerzoegerung = 0;
    bZNXListeGueltig = 0;
    // 8. The end on the serial report channel.
    if (m.bMeldekanalAktiv.load() != 0) MeldekanalStatusSenden();
    // 9.
    AchsenInitAnforderungen();
    for (tCanKanal& kanal : CanKanalData) CanKanalNodeGuardAbbrechen(kanal);
    AutomatikFileAnforderungenLoeschen();
    // A temperature-controller request that was never taken must not block
    // its kind in the next automatic.
    PmaAuftraegeLoeschen();
    // 10. Basic mode.
    Betriebsart = 1;
    ZeigeBetriebsart();
    ZeigeStatuszeile1(" ");
    ZeigeStatuszeile2(" ");
}

// A sequence error left from basic mode (its system error acknowledged
// there) would stop the new automatic in its first step: the start begins
// without it. A system error still pending keeps the start from being asked
// for at all, so it is left as it stands.
void AlterAblaufFehlerLoeschen() {
    auto sperre = FehlerSperreHolen();
    if (lAblaufFehlernummer.load() == 0) return;
    lAblaufFehlernummer = 0;
    lFehlerAblauf = 0;
    lAblaufFehlerWert = 0;
    acAblaufFehlerText[0] = 0;
    acFehlerProgramm[0] = 0;
    if (Fehlernummer.load() == 0) lFehlerAchse = -1;
}

}  // namespace

// ---- state 10 --------------------------------------------------------------------------------------

void AutomatikStartBearbeiten() {
    // The start has run already; the sequence control's error path moves the
    // state on.
    if (AutomatikAktiv.load() != 0) return;
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    VaduvProgrammBefehle.bKopierAuftrag = 0;
    MaschinenSteuerblockInit(cAutomatikStartAnforderung.load());
    m.bGrundstellungBeendet = 0;
    m.lGrundstellungZustand = GRUNDSTELLUNG_ENDE;
    if (AbfrageSteuerModus() != 0) return;

    CanKanalSendeObjektParken();
    AblaufStringsLoeschen();
    AblaeufeInitialisieren();
    AlterAblaufFehlerLoeschen();

    bStartPruefungFehler = 0;
    if (!Angehalten()) InitZNXProgrammListe();
    if (!Angehalten()) StarteAutomatikProgramm();
    if (!Angehalten()) PruefeAntriebsParameter();
    if (!Angehalten()) WarteBisAchsenInitialisiert();
    if (!Angehalten()) WarteBisCanIoInitialisiert();
    if (!Angehalten()) {
        AchsenUebernehmePosition();
        AchsenSetzeZielAufIst();
    }
    if (!Angehalten()) {
        AutomatikFileDatenLoeschen();
        AchsenLoescheAnforderungen(11);
        AchsenSchalteEin(0);
        AchsenWarteBisEingeschaltet(0, StartAbgebrochen);
        AchsenLoescheSperre();
        InitHuellkurven();
    }

    switch (m.lStartModus.load()) {
        case 5:
            m.abStopMerker[STOPMERKER_KONSOLE_START] = 0;
            break;
        case 7:
            m.abStopMerker[STOPMERKER_ZWEITE_TASTE] = 0;
            if (Angehalten()) {
                char text[4];
                HoleFehlermeldungstext(text, sizeof text);
                if (text[0] == 0) AblaufFehlertextBearbeiten();
                Betriebsart = 19;
            }
            MeldekanalStatusSenden();
            break;
        default:
            break;
    }

    const auto stopEingang = static_cast<uint32_t>(Parameter(PARAM_STOPEINGANG));
    if (stopEingang >= 1 && stopEingang <= 8192 && EingangLesenAscii(stopEingang) != '1')
        SetzeAblaufFehler(FEHLER_EXTERN_STOPEINGANG, -1);

    if (!Angehalten()) {
        Betriebsart = 11;
        // The millisecond counter starts anew with the automatic.
        ZyklusZaehler.Millisekundenzaehler = 0;
        const int32_t seite = Parameter(PARAM_AUTOMATIK_SEITE);
        if (seite != 0) {
            AchsenLaufenLassen(1000, [seite] {
                return BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer.load() == static_cast<uint16_t>(seite);
            });
            AchsenLaufenLassen(10, [] { return false; });
        } else {
            AchsenLaufenLassen(100, [] { return false; });
        }
    }
    AutomatikAktiv = 1;
    ZeigeBetriebsart();
}

// ---- states 11 to 19 ----------------------------------------------------------------------------------

void ProgrammListenAnforderungenBearbeiten() {
    // A change of the directory through another door (a download, a program
    // unit, the take-over) shows on the page by the next pass.
    ZNXListeNachfuehren();
    if (const uint16_t seite = VaduvProgrammBefehle.wKopierSeite.load(); seite != 0) {
        WechsleVaduvSeiteMitTimeout(seite);
        VaduvProgrammBefehle.wKopierSeite = 0;
    }
    if (const uint16_t seite = VaduvProgrammBefehle.wUmbenennSeite.load(); seite != 0) {
        WechsleVaduvSeite(seite);
        VaduvProgrammBefehle.wUmbenennSeite = 0;
    }
    char quelle[PROGRAMMNAME_MAX + 2];
    char neu[VADUV_NAME_GROESSE];
    if (VaduvProgrammBefehle.bKopierAuftrag.exchange(0) != 0) {
        const bool quelleGueltig = QuellNameHolen(quelle, sizeof quelle);
        NameHolen(VaduvProgrammBefehle.acNeuerProgrammName, neu, sizeof neu);
        if (!quelleGueltig || SucheProgrammIndex(quelle) < 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_QUELLE_FEHLT);
        } else if (PruefeProgrammName(neu) != 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_NAME_UNGUELTIG);
        } else if (SucheProgrammIndex(neu) >= 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_NAME_VORHANDEN);
        } else {
            const int32_t ergebnis = KopiereProgramm(quelle, neu);
            if (ergebnis == 0) {
                InitZNXProgrammListe();
                RueckkehrSeite();
            } else {
                SetzeProgrammKopierMeldung(ergebnis);
            }
        }
    }
    if (VaduvProgrammBefehle.bUmbenennAuftrag.exchange(0) != 0) {
        const bool quelleGueltig = QuellNameHolen(quelle, sizeof quelle);
        NameHolen(VaduvProgrammBefehle.acNeuerProgrammName, neu, sizeof neu);
        if (!quelleGueltig || SucheProgrammIndex(quelle) < 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_QUELLE_FEHLT);
        } else if (ProgrammNameInBenutzung(quelle) != 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_IN_BENUTZUNG);
        } else if (PruefeProgrammName(neu) != 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_NAME_UNGUELTIG);
        } else if (SucheProgrammIndex(neu) >= 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_NAME_VORHANDEN);
        } else {
            const int32_t ergebnis = BenenneProgrammUm(quelle, neu);
            if (ergebnis == 0) {
                InitZNXProgrammListe();
                RueckkehrSeite();
            } else {
                SetzeProgrammKopierMeldung(ergebnis);
            }
        }
    }
    if (VaduvProgrammBefehle.bLoeschAuftrag.exchange(0) != 0) {
        if (!QuellNameHolen(quelle, sizeof quelle) || SucheProgrammIndex(quelle) < 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_QUELLE_FEHLT);
        } else if (ProgrammNameInBenutzung(quelle) != 0) {
            SetzeProgrammKopierMeldung(PROGRAMM_OPERATION_IN_BENUTZUNG);
        } else if (LoescheProgrammMitZeitstempel(quelle) == 0) {
            InitZNXProgrammListe();
            RueckkehrSeite();
        }
    }
}

void ProgrammSpeicherAnforderungenBearbeiten() {
    for (tAblauf& s : atAblauf) {
        if (s.bProgrammSpeichern.load() == 0) continue;
        // The row the step named may have moved since (a delete through
        // another door): its program is looked up by name under the change
        // lock, which keeps every row where it is until the file is written.
        // A program gone or renamed meanwhile has no file to write here (a
        // rename wrote its new file from memory). While another thread
        // changes the store, the request waits for the next pass.
        std::unique_lock<PrioMutexRekursiv> aenderung(mtxProgrammAenderung, std::try_to_lock);
        if (!aenderung.owns_lock()) continue;
        char name[sizeof s.acSpeicherName];
        for (size_t i = 0; i < sizeof name; ++i) name[i] = Lade(s.acSpeicherName[i]);
        name[sizeof name - 1] = 0;
        const int32_t zeile = SucheProgrammIndex(name);
        if (zeile >= 0) SchreibeProgrammDatei(zeile);
        s.bProgrammSpeichern = 0;
    }
}

void AutomatikBearbeiten() {
    if (AutomatikAktiv.load() == 0) {
        AutomatikBeenden();
        return;
    }
}
