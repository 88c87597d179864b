#include "runtime/operating_mode.h"

#include "axes/axis_requests.h"
#include "service/pc_can_channels.h"
#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "runtime/automatic.h"
#include "core/errors.h"
#include "core/process_image.h"
#include "runtime/slave_mode.h"
#include "runtime/start_sequence.h"
#include "runtime/startup.h"
#include "core/texts.h"
#include "interpreter/sequence.h"
#include "platform/platform.h"
#include "platform/shared.h"


namespace {

// General parameters read here.
constexpr int PARAM_SPRACHE = 0;
constexpr int PARAM_AUTOMATIK_START_EINGANG = 2;
constexpr int PARAM_GRUNDSTELLUNGS_SEITE = 30;
constexpr int PARAM_MANUELL_SEITE = 31;
constexpr int PARAM_AUTOMATIK_SEITE = 32;

// Console pages with a meaning for the states.
constexpr uint16_t SEITE_GRUNDSTELLUNG_ANFORDERN = 3;
constexpr uint16_t SEITE_GRUNDSTELLUNG = 4;

// The page wait of basic mode: 1000 x 10 ms.
constexpr int32_t SEITEN_WARTEZEIT_10MS = 1000;

int32_t Parameter(int index) { return Lade(AllgParameter[index]); }

tBedienkonsole& Systemkonsole() { return BedienkonsoleData[BEDIENKONSOLE_SYSTEM]; }

uint16_t GezeigteSeite() { return Systemkonsole().wAbbildBildNummer; }

bool SeiteIstParameter(uint16_t seite, int index) { return static_cast<int32_t>(seite) == Parameter(index); }

void SeiteNachParameterAnfordern(int index) { VaduvSeiteAnfordern(static_cast<uint16_t>(Parameter(index))); }

// Pages on which the system console is in manual operation.
bool IstManuelleSeite(uint16_t seite) {
    return (seite >= 10 && seite <= 19) || (seite >= 30 && seite <= 49) || seite == 80;
}

void StatuszeilenLeeren() {
    ZeigeStatuszeile1(" ");
    ZeigeStatuszeile2(" ");
}

// Status line 2 := "E%03d : %s" with the error number and the error text.
void FehlerzeileZeigen(int32_t nummer) {
    char text[sizeof Fehlermeldungstext];
    HoleFehlermeldungstext(text, sizeof text);
    char zeile[sizeof text + 16];
    TextFormatieren(zeile, sizeof zeile, "E%03d : %s", {nummer, static_cast<const char*>(text)});
    ZeigeStatuszeile2(zeile);
}

// The on-entry action: when the state differs from the one the previous pass
// saw, note it and perform what the new state asks for on entry.
void Eintritt(uint32_t betriebsart) {
    if (BetriebsartVorher == betriebsart) return;
    BetriebsartVorher = betriebsart;
    switch (betriebsart) {
    case 1:
        SeiteNachParameterAnfordern(PARAM_GRUNDSTELLUNGS_SEITE);
        break;
    case 11: case 12: case 13: case 15: case 16: case 17: case 18: case 19:
    case 31: case 32: case 33: case 35:
        ZeigeBetriebsart();
        break;
    default:
        break;
    }
}

// The end of both manual modes: back to basic mode with blank status lines and
// no start, stop or manual request left over.
void ManuellBeenden() {
    AchsenInitAnforderungen();
    Betriebsart = 1;
    ZeigeBetriebsart();
    StatuszeilenLeeren();
    cAutomatikStartAnforderung = 0;
    bAutomatikStopAnforderung = 0;
    bAblaufQuittierAnforderung = 0;
    bVaduvManuellAnforderung = 0;
}

void ManuelleBedienungBeginnen() {
    Betriebsart = 3;
    if (Parameter(PARAM_MANUELL_SEITE) != 0) SeiteNachParameterAnfordern(PARAM_MANUELL_SEITE);
    ZeigeBetriebsart();
}

// The automatic-start input: a rising edge that must first be armed by seeing
// the input at '0'.
void AutomatikStartEingangPruefen() {
    const int32_t eingang = Parameter(PARAM_AUTOMATIK_START_EINGANG);
    const char wert = EingangLesenAscii(static_cast<uint32_t>(eingang));
    if (MaschinenSteuerblock.bQuittGemerkt == 0) {
        if (wert == '0') MaschinenSteuerblock.bQuittGemerkt = 1;
    } else if (wert == '1') {
        StarteAutomatik(false);
        MaschinenSteuerblock.bQuittGemerkt = 0;
    }
}

// State 1, basic mode.
void Grundstellung() {
    lVaduvLebenszeichenMinimum = lVaduvLebenszeichenStart.load();
    Eintritt(1);

    tBedienkonsole& konsole = Systemkonsole();
    const int32_t sprache = Parameter(PARAM_SPRACHE);
    const uint16_t gezeigteSprache = konsole.wAbbildDerSprachenNummer;
    if (gezeigteSprache != 0 && static_cast<int32_t>(gezeigteSprache) != sprache)
        VaduvSpracheAnfordern(static_cast<uint16_t>(sprache));

    const uint16_t seite = konsole.wAbbildBildNummer;
    if (seite == SEITE_GRUNDSTELLUNG_ANFORDERN) {
        // The console asks for the basic page: request it and give the console
        // up to 10 s to show it. Each round sleeps 1 ms rather than only
        // yielding, so that threads of lower priority are not starved meanwhile.
        SeiteNachParameterAnfordern(PARAM_GRUNDSTELLUNGS_SEITE);
        ZyklusZaehler.WarteZaehler10ms = SEITEN_WARTEZEIT_10MS;
        while (!SeiteIstParameter(GezeigteSeite(), PARAM_GRUNDSTELLUNGS_SEITE) &&
               ZyklusZaehler.WarteZaehler10ms > 0)
            Sleep(1);
        return;
    }
    if (IstManuelleSeite(seite)) {
        Betriebsart = 2;
        ZeigeBetriebsart();
        return;
    }

    StarteProgrammPerName();

    // The first request that applies, one per pass.
    const int32_t fehler = Fehlernummer;
    if (fehler != 0) {
        bQuittierAnforderung = 0;
        lGemeldeterFehler = fehler;
        Betriebsart = 9;
        ZeigeBetriebsart();
        FehlerzeileZeigen(fehler);
    } else if (bGeraeteProfilAnforderung != 0) {
        bGeraeteProfilAnforderung = 0;
        CanKanalGeraeteProfilAnzeigen();
    } else if (bNeuinitialisierungAnforderung != 0) {
        // The start sequence clears the request once the re-initialisation ran.
        Startsequenzschritt = 8;
        Betriebsart = 0;
        ZeigeBetriebsart();
    } else if (cAutomatikStartAnforderung != 0) {
        StarteAutomatik(false);
    } else if (bSlaveStartAnforderung != 0) {
        Betriebsart = 30;
        VaduvSeiteAnfordern(static_cast<uint16_t>(SLAVE_SEITEN_ANFORDERUNG - SEITEN_ANFORDERUNG));
        bSlaveStartAnforderung = 0;
    } else if (bPcManuellAnforderung != 0) {
        bPcManuellAnforderung = 0;
        Betriebsart = 20;
        ZeigeBetriebsart();
    } else if (bVaduvManuellAnforderung != 0) {
        ManuelleBedienungBeginnen();
    } else if (sToolStartAnforderung != 0) {
        StarteBegleitprogramm(BEGLEITPROGRAMM_TOOL);
    } else if (sEditorStartAnforderung != 0) {
        StarteBegleitprogramm(BEGLEITPROGRAMM_EDITOR);
    } else if (Parameter(PARAM_AUTOMATIK_START_EINGANG) != 0) {
        AutomatikStartEingangPruefen();
    }
}

// State 2, the system console shows a manual page.
void Manuell() {
    Eintritt(2);
    if (bVaduvManuellAnforderung != 0) {
        ManuelleBedienungBeginnen();
        return;
    }
    const uint16_t seite = GezeigteSeite();
    if (seite == SEITE_GRUNDSTELLUNG) {
        Betriebsart = 1;
        ZeigeBetriebsart();
    } else if (seite == SEITE_GRUNDSTELLUNG_ANFORDERN) {
        SeiteNachParameterAnfordern(PARAM_GRUNDSTELLUNGS_SEITE);
        Betriebsart = 1;
        ZeigeBetriebsart();
    } else if (bQuittierAnforderung != 0) {
        bQuittierAnforderung = 0;
        lGemeldeterFehler = 0;
        QuittiereFehlerGrundstellung();
    } else if (sToolStartAnforderung != 0) {
        StarteBegleitprogramm(BEGLEITPROGRAMM_TOOL);
    } else if (sEditorStartAnforderung != 0) {
        StarteBegleitprogramm(BEGLEITPROGRAMM_EDITOR);
    }
}

// State 3, the panel's manual mode.
void ManuelleBedienung() {
    Eintritt(3);
    // Wait for the manual page. A panel that withdraws its request meanwhile
    // ends the mode before it began (otherwise a console that never shows the
    // page would hold the thread here for good).
    while (!SeiteIstParameter(GezeigteSeite(), PARAM_MANUELL_SEITE) && bVaduvManuellAnforderung != 0) Sleep(5);
    if (bVaduvManuellAnforderung != 0) ManuelleBedienungFahreAchsen();
    ManuellBeenden();
}

// State 9, basic mode with a system error.
void GrundstellungMitFehler() {
    Eintritt(9);
    if (bQuittierAnforderung != 0) {
        bQuittierAnforderung = 0;
        lGemeldeterFehler = 0;
        QuittiereFehlerGrundstellung();
        Betriebsart = 1;
        ZeigeBetriebsart();
        StatuszeilenLeeren();
    } else if (bNeuinitialisierungAnforderung != 0) {
        Startsequenzschritt = 8;
        Betriebsart = 0;
        ZeigeBetriebsart();
    } else if (bGeraeteProfilAnforderung != 0) {
        bGeraeteProfilAnforderung = 0;
        CanKanalGeraeteProfilAnzeigen();
    }

    // A new error (raised while this one stands) replaces the line.
    const int32_t fehler = Fehlernummer;
    if (lGemeldeterFehler != fehler) {
        lGemeldeterFehler = fehler;
        if (fehler != 0) FehlerzeileZeigen(fehler);
    }
    // The error cleared by anybody else: back to basic mode (unless this pass
    // has already left state 9).
    if (Fehlernummer == 0 && Betriebsart == 9) {
        lGemeldeterFehler = 0;
        Betriebsart = 1;
        ZeigeBetriebsart();
        StatuszeilenLeeren();
    }
}

// State 20, the PC tool moves the axes.
void PcManuell() {
    Eintritt(20);
    WINTVXManuell();
    ManuellBeenden();
}

}  // namespace

void StarteAutomatik(bool begleitAnforderungenLoeschen) {
    cAutomatikStartAnforderung = 0;
    bAutomatikStopAnforderung = 0;
    bAblaufQuittierAnforderung = 0;
    MaschinenSteuerblock.abStopMerker[2] = 0;
    MaschinenSteuerblock.abStopUrsache[0] = 0;
    MaschinenSteuerblock.abStopUrsache[6] = 0;
    if (begleitAnforderungenLoeschen) {
        sToolStartAnforderung = 0;
        sEditorStartAnforderung = 0;
    }
    Betriebsart = 10;
    if (Parameter(PARAM_AUTOMATIK_SEITE) != 0) SeiteNachParameterAnfordern(PARAM_AUTOMATIK_SEITE);
    ZeigeBetriebsart();
}

void BetriebsartDurchlauf() {
    ProgrammSpeicherAnforderungenBearbeiten();
    ProgrammListenAnforderungenBearbeiten();
    const uint32_t betriebsart = Betriebsart;
    switch (betriebsart) {
    case 0:
        Eintritt(0);
        StartsequenzDurchlauf();
        break;
    case 1:
        Grundstellung();
        break;
    case 2:
        Manuell();
        break;
    case 3:
        ManuelleBedienung();
        break;
    case 4:
        Eintritt(4);
        BegleitprogrammBearbeiten();
        break;
    case 9:
        GrundstellungMitFehler();
        break;
    case 10:
        Eintritt(10);
        AutomatikStartBearbeiten();
        break;
    case 11: case 12: case 13: case 15: case 16: case 17: case 18: case 19:
        Eintritt(betriebsart);
        AutomatikBearbeiten();
        break;
    case 20:
        PcManuell();
        break;
    case 30:
        Eintritt(30);
        SlaveStartBearbeiten();
        break;
    case 31: case 32: case 33:
        // The slave-mode step runs in the control cycle.
        Eintritt(betriebsart);
        break;
    case 35:
        Eintritt(35);
        SlaveEndeBearbeiten();
        break;
    default:
        // No work in this state (37 and 39 are never entered).
        break;
    }
}

uint32_t ThreadBetriebsart(void*) {
    for (;;) {
        BetriebsartDurchlauf();
        Sleep(10);
    }
}
