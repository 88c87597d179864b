#include "runtime/start_sequence.h"

#include <cstring>

#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/gantry.h"
#include "axes/parameter_apply.h"
#include "can/classification.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/readiness.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "channels/channels.h"
#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "runtime/reinit.h"
#include "runtime/runtime_init.h"
#include "runtime/startup.h"
#include "platform/shared.h"
#include "programs/program_files.h"



// ---- the start sequence ---------------------------------------------------------------------

namespace {

// General parameters read by the sequence.
constexpr int PARAM_SPRACHE = 0;
constexpr int PARAM_AUTOMATIK_NACH_START = 7;
constexpr int PARAM_GRUNDSTELLUNGS_SEITE = 30;
constexpr int PARAM_KONSOLE_FUEHREN = 33;

constexpr int32_t FEHLER_DOPPELTE_CAN_ID = 166;
constexpr int32_t FEHLER_TOLERIERT = 150;

// Step 2 lasts three 10-ms ticks; step 5 one second after the last request.
constexpr uint32_t BAUDRATE_WARTEZEIT_10MS = 3;
constexpr uint32_t IDENTIFIKATION_WARTEZEIT_10MS = 100;

// The waits of steps 2 and 5 keep their own deadline on the 10-ms counter
// (the shared wait counter is reloaded by other waiters). The deadline
// belongs to the step noted with it; a step entered anew starts a new one.
uint32_t gFristSchritt = 0;
uint32_t gFrist = 0;

uint32_t Jetzt10ms() { return ZyklusZaehler.lZaehler10ms.load(); }

void FristSetzen(uint32_t schritt, uint32_t ticks) {
    gFristSchritt = schritt;
    gFrist = Jetzt10ms() + ticks;
}

// True once the deadline of the step has passed (a missing one is set first).
bool FristAbgelaufen(uint32_t schritt, uint32_t ticks) {
    if (gFristSchritt != schritt) FristSetzen(schritt, ticks);
    return static_cast<int32_t>(Jetzt10ms() - gFrist) >= 0;
}

int32_t Parameter(int index) { return Lade(AllgParameter[index]); }

tBedienkonsole& Systemkonsole() { return BedienkonsoleData[BEDIENKONSOLE_SYSTEM]; }
uint16_t GezeigteSeite() { return Systemkonsole().wAbbildBildNummer.load(); }

void Weiter(uint32_t schritt) {
    Startsequenzschritt = schritt;
    ZeigeBetriebsart();
}

// Step 6: a node id answered by more than one device.
void PruefeDoppelteKnotenIds() {
    for (int i = 0; i < ANZAHL_KNOTEN; ++i) {
        const uint32_t antworten = atMCSD[i].lAnzahlSdoAntwortenOhneRoute.load();
        if (antworten > 1) FehlerAntriebNummer(FEHLER_DOPPELTE_CAN_ID, i + 1, antworten);
    }
}

// Step 8: back to a fresh installation.
void MacheNeuinitialisierung() {
    FehlerZustandLoeschen();
    ZeigeBetriebsart();
    ZeigeStatuszeile1(" ");
    ZeigeStatuszeile2(" ");
    // Every file saved from here until the detected I/O block counts are
    // stored says that this start has not finished, so that a start after a
    // power loss in between re-initialises again instead of comparing the
    // nodes with counts that were never stored.
    Speichere(Konfiguration.bErststartOffen, uint8_t{1});
    // A configuration file that cannot be written (a full disk, a folder or
    // a read-only entry in its place) is reported in this start, not only
    // when the deferred save next tries; the deferred save keeps trying.
    if (NeuinitialisiereLaufzeit(0, 1) != 0) KonfigSpeicherFehlerMelden();

    // A fresh installation starts the program "START" in the automatic.
    tProgrammNamensSlot& slot = ProgrammNamen[PN_AUTOMATIK];
    std::memset(&slot, 0, sizeof slot);
    std::memcpy(slot.acName, "START", 5);
    std::memcpy(slot.acTyp, "ZNC", 3);

    WarteBisAchsenBereit();
    WarteBisCanIoModuleBereit();
    CanIoKonfigurationPruefen(1);
    CanIoKonfigurationUebernehmen(1);
    // The file the re-initialisation wrote holds no block counts yet and is
    // marked as a start not finished. The detected configuration and the
    // automatic-program slot are written now, unmarked, before the start goes
    // on. The countdown is taken back first: a change made before this point
    // is in the block that is written, a later one arms its own save, and a
    // failed write arms the retry (which writes the unmarked block).
    Speichere(Konfiguration.bErststartOffen, uint8_t{0});
    KonfigSpeicherZaehler.store(0);
    SpeichereKonfiguration();
    Weiter(11);
    bNeuinitialisierungAnforderung = 0;
}

// Step 9: the nodes from the stored configuration.
void MacheInitialisierung() {
    UebernehmeAntriebstypen();
    SerielleSchnittstellenPruefen();
    CanIoBuskopplerErkennung();
    CanKnotenKonfigurieren(1);
    Weiter(11);
}

bool FehlerErlaubtAchsInit() {
    const int32_t f = Fehlernummer.load();
    return f == 0 || f == FEHLER_TOLERIERT;
}

// Step 11: the axes' parameter sets, positions and couplings, then the
// readiness of drives and I/O modules and the I/O configuration check.
void InitialisiereAchsenUndIoModule() {
    if (FehlerErlaubtAchsInit()) {
        uint32_t anzahl = Lade(Systemkonfiguration.lAnzahlAchsen);
        if (anzahl > static_cast<uint32_t>(ANZAHL_ACHSEN)) anzahl = ANZAHL_ACHSEN;
        for (uint32_t a = 0; a < anzahl; ++a) {
            if (Lade(Systemkonfiguration.AntriebsTypInKonfiguration[a]) == 0) continue;
            const int achse = static_cast<int>(a);
            if (UebernehmeAchsParameter(achse) == 0) {
                AchseSetzeResetAnforderung(achse);
                AchseUebernehmePosition(achse);
            } else {
                // The application has set the message number of its failure.
                FehlerMitWertNummer(lAblaufFehlernummer.load(), achse + 1);
            }
        }
    }
    // A pair that does not match is no gantry pair: the check has cleared its
    // links, and the operator learns why before the axes are switched on.
    if (PruefeAchsKopplung() != 0) {
        int32_t meldung = lAblaufFehlernummer.load();
        if (meldung == 0) {
            lFehlerAchse = -1;
            meldung = GANTRY_KOPPLUNG_FEHLER;
            lAblaufFehlernummer = meldung;
        }
        FehlerAntriebNummer(meldung, lFehlerAchse.load() + 1, static_cast<uint32_t>(lAblaufFehlerWert.load() + 1));
    }
    if (FehlerErlaubtAchsInit()) {
        WarteBisAchsenBereit();
        WarteBisCanIoModuleBereit();
    }
    if (Fehlernummer.load() == 0) {
        CanIoKonfigurationPruefen(0);
        if (Fehlernummer.load() == 0) CanIoKonfigurationUebernehmen(0);
    }
    Startsequenzschritt = 12;
}

// Step 12: the motor variants into the drives; the language for step 13.
void AktiviereMotorVarianten() {
    ZeigeBetriebsart();
    if (Fehlernummer.load() == 0) {
        AchsenBestimmeMotorVariante();
        if (Fehlernummer.load() == 0) MacheAktiviereAntriebsparameterDerMotorvariante();
    }
    lVaduvSprache = static_cast<uint32_t>(Parameter(PARAM_SPRACHE));
    Weiter(10);
}

// Step 15: basic mode, or the automatic straight away.
void WechsleZurGrundstellung() {
    BetriebsartVorher = 0;
    const uint16_t seite = GezeigteSeite();
    if (seite == 0) return;
    const bool fuehren = Parameter(PARAM_KONSOLE_FUEHREN) != 0;
    if (fuehren && Parameter(PARAM_AUTOMATIK_NACH_START) != 0) {
        StarteAutomatik(true);
    } else if (fuehren || seite == 3 || seite == 4 || seite == 5) {
        Betriebsart = 1;
        ZeigeBetriebsart();
    }
}

}  // namespace

void StartsequenzDurchlauf() {
    const uint32_t schritt = Startsequenzschritt.load();
    switch (schritt) {
        case 1:
            CanInterruptPollen();
            Weiter(2);
            FristSetzen(2, BAUDRATE_WARTEZEIT_10MS);
            lBaudrateTelegrammZaehler = 1;
            break;
        case 2:
            CanInterruptPollen();
            if (FristAbgelaufen(2, BAUDRATE_WARTEZEIT_10MS)) Weiter(3);
            break;
        case 3:
            break;  // the control cycle moves on to step 4
        case 4:
            ZeigeBetriebsart();  // the control cycle moves on to step 5
            break;
        case 5:
            if (FristAbgelaufen(5, IDENTIFIKATION_WARTEZEIT_10MS)) Weiter(6);
            break;
        case 6:
            PruefeDoppelteKnotenIds();
            Weiter(7);
            break;
        case 7:
            if (GezeigteSeite() == 0) break;
            if (Parameter(PARAM_KONSOLE_FUEHREN) != 0)
                VaduvSeiteAnfordern(static_cast<uint16_t>(Parameter(PARAM_GRUNDSTELLUNGS_SEITE)));
            Weiter(Neuinitialisierung.load() != 0 ? 8 : 9);
            break;
        case 8:
            MacheNeuinitialisierung();
            break;
        case 9:
            MacheInitialisierung();
            break;
        case 11:
            InitialisiereAchsenUndIoModule();
            break;
        case 12:
            AktiviereMotorVarianten();
            break;
        case 10:
            LadeProgrammDateien();
            Weiter(13);
            break;
        case 13:
            // The request waits for a free command word so that it never
            // replaces the page request of step 7 before the console took it.
            if (GezeigteSeite() != 0 &&
                VaduvSpracheAnfordern(static_cast<uint16_t>(lVaduvSprache.load())))
                Startsequenzschritt = 14;
            break;
        case 14:
            if (static_cast<int32_t>(Systemkonsole().wAbbildDerSprachenNummer.load()) == Parameter(PARAM_SPRACHE))
                Startsequenzschritt = 15;
            WechsleZurGrundstellung();  // a language never reported does not hold the start
            break;
        case 15:
            WechsleZurGrundstellung();
            break;
        default:
            Startsequenzschritt = 1;
            break;
    }
}
