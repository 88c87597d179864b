// The sequence control of the automatic: the per-cycle step with its stop
// machine and its error reaction, the start and quit inputs, the special
// programs in slot 64 and the error shown in the status lines. The start
// checks and the basic-position runner are in automatic_start.cpp.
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
#include "core/operating_state.h"
#include "core/pass_phases.h"
#include "core/process_image.h"
#include "interpreter/output_flush.h"
#include "core/main_window.h"
#include "interpreter/sequence.h"
#include "interpreter/sequence_control_intern.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "programs/opcodes.h"
#include "programs/store.h"
#include "platform/mutex.h"

const TextSatzZweisprachig StoerungsTexte[ANZAHL_STOERUNGS_TEXTE] = {
    {0, "St\xF6rung", "Error"},
};

namespace ablaufsteuerung {

tMaschinenSteuerblock& M() { return MaschinenSteuerblock; }

bool FehlerAnstehend() { return lAblaufFehlernummer.load() != 0 || Fehlernummer.load() != 0; }

bool NameLeer(const char* name) { return name[0] == 0; }

}  // namespace ablaufsteuerung

using namespace ablaufsteuerung;

namespace {

uint32_t AnzahlAchsen() { return std::min<uint32_t>(MaschinenSteuerblock.lAnzahlAchsen.load(), ANZAHL_ACHS_RECORDS); }
int AchsZahl() { return static_cast<int>(AnzahlAchsen()); }

// The waits for the axes to come to rest (stop state 2, error state 2) take
// the quit only once the axes have had this long to stop: a quit given with
// the stop, as the panel's acknowledge is, still lets them come to rest
// first; an axis that does not stop in that time no longer holds the machine.
constexpr uint32_t RUHE_FRIST_10MS = 1000;  // 10 s
std::atomic<uint32_t> StopRuheBeginn{0};
std::atomic<uint32_t> FehlerRuheBeginn{0};

uint32_t Jetzt10ms() { return ZyklusZaehler.lZaehler10ms.load(); }

bool RuheQuittung(const std::atomic<uint32_t>& beginn) {
    return Jetzt10ms() - beginn.load() >= RUHE_FRIST_10MS && QuittungPruefen() != 0;
}

// Reads input n (1-based) as '0'/'1'; n outside 1..8192 reads '0'.
char EingangZeichen(uint32_t n) {
    if (n < 1 || n > 8192) return '0';
    return EingangLesenAscii(n);
}

// The start input edge: armed while the input does not read '1'; with the
// input at '1' and the latch armed the edge is there.
bool StartEingangFlanke() {
    const uint32_t n = M().lQuittEingang.load();
    if (n == 0) return false;
    if (EingangZeichen(n) != '1') {
        M().bQuittGemerkt = 1;
        return false;
    }
    return M().bQuittGemerkt.load() != 0;
}

bool StopUrsacheGesetzt() {
    for (auto& b : M().abStopUrsache)
        if (b.load() != 0) return true;
    return false;
}

// A restart of a stopped automatic is asked for (states 6 and 11).
bool NeustartAngefordert() {
    if (M().abStopMerker[STOPMERKER_KONSOLE_START].load() != 0) return true;
    if (M().bStartAnforderung.load() != 0) return true;
    if (cAutomatikStartAnforderung.load() != 0) return true;
    return StartEingangFlanke() && StopEingangAus() == 0;
}

bool Slot64Laeuft() { return atAblauf[ABLAUF_SONDERPROGRAMME].bLaeuft.load() != 0; }

void SetzeBetriebsart(uint32_t art) { Betriebsart = art; }

// Halts every slot in use whose type is not spared: running := 0 and, when
// `schlafendeAuslassen`, held := 1 unless it sleeps.
void AblaeufeAnhalten(bool zabVerschonen, bool schlafendeAuslassen) {
    for (tAblauf& s : atAblauf) {
        if (s.bBelegt.load() == 0) continue;
        const uint8_t typ = s.cProgrammTyp.load();
        if (typ == PROGRAMMTYP_ZAD) continue;
        if (zabVerschonen && typ == PROGRAMMTYP_ZAB) continue;
        s.bLaeuft = 0;
        if (!schlafendeAuslassen || s.bSchlaeft.load() == 0) s.bGestoppt = 1;
    }
}

}  // namespace

// ---- inputs and the quit -----------------------------------------------------------------------

int32_t StopEingangAus() {
    const uint32_t n = M().lStopEingang.load();
    return (n != 0 && EingangZeichen(n) == '0') ? 1 : 0;
}

int32_t QuittEingangEin() {
    const uint32_t n = M().lQuittEingang.load();
    return (n != 0 && EingangZeichen(n) == '1') ? 1 : 0;
}

int32_t QuittungPruefen() {
    if (M().abStopUrsache[STOPURSACHE_PC_QUITT].load() != 0) return 1;
    if (M().abStopUrsache[STOPURSACHE_ENDE].load() != 0) return 1;
    if (bAblaufQuittierAnforderung.load() != 0) return 1;
    if (StartEingangFlanke() && StopEingangAus() != 0) return 1;
    return 0;
}

// ---- special programs in slot 64 -------------------------------------------------------------------

void SonderprogrammName(int index, char* ziel) {
    if (index < 0 || index >= 7) {
        ziel[0] = 0;
        return;
    }
    for (int i = 0; i < ABLAUF_NAME_GROESSE; ++i) ziel[i] = Lade(ProgrammNamen[index].acName[i]);
    ziel[ABLAUF_NAME_ZEICHEN] = 0;
}

bool SonderprogrammStarten(const char* name, bool lokaleLoeschen) {
    tAblaufKontext& k = atAblaufKontext[ABLAUF_SONDERPROGRAMME];
    if (!KontextProgrammSetzen(k, name, lokaleLoeschen, true)) return false;
    tAblauf& s = atAblauf[ABLAUF_SONDERPROGRAMME];
    // No main program name: RUN, SLEEP and CANCEL never find a special program,
    // and it is not counted among the running sequences.
    Speichere(s.acProgrammName[0], 0);
    s.cProgrammTyp = Lade(k.cTypIndex);
    s.cAufrufTiefe = 0;
    s.LogikAkku = 0;
    s.bGestoppt = 0;
    s.bSchlaeft = 0;
    s.bBelegt = 1;
    s.bLaeuft = 1;
    return true;
}

namespace {
// The stop machine and the error reaction look their special programs up in
// the control cycle: with the store's memory lock only when it is free at
// once (the holder may be moving rows); else the state is tried again in the
// next pass, as the interpreter step waits for its next pass. False when
// the name needs a look-up and the lock is busy; else `sperre` holds the
// lock (when there is a name) for the look-up and the start of the program.
using SpeicherVersuch = std::unique_lock<PrioMutexRekursiv>;
bool SonderprogrammSuchbar(const char* name, SpeicherVersuch& sperre) {
    if (NameLeer(name)) return true;
    sperre = SpeicherVersuch(mtxProgrammSpeicher, std::try_to_lock);
    return sperre.owns_lock();
}

bool SonderprogrammVorhanden(const char* name) {
    if (NameLeer(name)) return false;
    int32_t typ = 0;
    int32_t zeile = 0;
    return SucheProgrammCode(name, &typ, &zeile) != nullptr;
}
}  // namespace

// ---- showing the error ------------------------------------------------------------------------------

void FehlerAnzeigen() {
    char text[256];
    HoleFehlermeldungstext(text, sizeof text);
    if (text[0] == 0) {
        AblaufFehlertextBearbeiten();
        HoleFehlermeldungstext(text, sizeof text);
    }
    ZeigeTabellenText(StoerungsTexte, 0, ANZAHL_STOERUNGS_TEXTE);
    char zeile[400];
    if (text[0] == 0 || (text[0] == ' ' && text[1] == 0)) {
        char ablaufText[256];
        HoleAblaufFehlerText(ablaufText, sizeof ablaufText);
        const int32_t achse = lFehlerAchse.load();
        if (achse >= 0)
            TextFormatieren(zeile, sizeof zeile, "E : %03d - A : %d : %s",
                            {lAblaufFehlernummer.load(), achse + 1, static_cast<const char*>(ablaufText)});
        else
            TextFormatieren(zeile, sizeof zeile, "E : %03d - %s",
                            {lAblaufFehlernummer.load(), static_cast<const char*>(ablaufText)});
    } else {
        TextFormatieren(zeile, sizeof zeile, "E%03d : %s", {Fehlernummer.load(), static_cast<const char*>(text)});
    }
    ZeigeStatuszeile2(zeile);
}

// ---- the stop machine ------------------------------------------------------------------------------

void AblaeufeStoppen() {
    tMaschinenSteuerblock& m = M();
    const int n = AchsZahl();
    char name[ABLAUF_NAME_GROESSE];
    SpeicherVersuch sperre;
    switch (m.lStopZustand.load()) {
        case 1:
            bAutomatikStopAnforderung = 0;
            m.bQuittGemerkt = 0;
            // A start given before the stop began does not restart the stopped
            // machine: only a start given from here on counts.
            cAutomatikStartAnforderung = 0;
            m.abStopMerker[STOPMERKER_KONSOLE_START] = 0;
            m.bStartAnforderung = 0;
            AchsenSetzeStopAnforderung(n, 1);
            SetzeBetriebsart(12);
            // ZAB and ZAD programs go on; a sleeping program is halted but not
            // marked, so the restart leaves it asleep.
            AblaeufeAnhalten(true, true);
            StopRuheBeginn = Jetzt10ms();
            m.lStopZustand = 2;
            break;
        case 2:
            // The waits for the axes take the quit (here after the time to
            // stop): an axis that never comes to rest, off or on must not hold
            // the machine.
            if (RuheQuittung(StopRuheBeginn)) {
                m.lStopZustand = 10;
            } else if (AchsenAlleStehen(n) != 0) {
                AchsenSchalteProgrammAchsenAus();
                m.lStopZustand = 3;
            }
            break;
        case 3:
            SonderprogrammName(PN_STOP, name);
            if (!SonderprogrammSuchbar(name, sperre)) break;
            if (!SonderprogrammVorhanden(name)) {
                m.lStopZustand = 5;
                break;
            }
            SetzeBetriebsart(13);
            m.lStopZustand = SonderprogrammStarten(name, true) ? 4 : 5;
            break;
        case 4:
            if (QuittungPruefen() != 0) {
                m.lStopZustand = 10;
            } else if (!Slot64Laeuft()) {
                SetzeBetriebsart(15);
                m.lStopZustand = 12;
            }
            break;
        case 12:
            if (QuittungPruefen() != 0)
                m.lStopZustand = 10;
            else if (AchsenProgrammAchsenSindAus() != 0)
                m.lStopZustand = 5;
            break;
        case 5:
            SetzeBetriebsart(15);
            m.abStopUrsache[STOPURSACHE_KONSOLE] = 0;
            m.lStopZustand = 6;
            break;
        case 6:
            if (QuittungPruefen() != 0 || NeustartAngefordert()) m.lStopZustand = 11;
            break;
        case 11:
            if (QuittungPruefen() != 0)
                m.lStopZustand = 10;
            else if (NeustartAngefordert())
                m.lStopZustand = 7;
            break;
        case 7:
            SonderprogrammName(PN_START_NACH_STOP, name);
            if (!SonderprogrammSuchbar(name, sperre)) break;
            cAutomatikStartAnforderung = 0;
            bAutomatikStopAnforderung = 0;
            // A program's STOP has done its work: the restart runs on.
            m.abStopUrsache[STOPURSACHE_ANWEISUNG] = 0;
            if (NameLeer(name)) {
                AchsenSchalteProgrammAchsenEin();
                m.lStopZustand = 13;
            } else if (SonderprogrammVorhanden(name)) {
                SetzeBetriebsart(16);
                m.lStopZustand = SonderprogrammStarten(name, false) ? 8 : 9;
            } else {
                m.lStopZustand = 9;
            }
            break;
        case 8:
            if (QuittungPruefen() != 0) {
                m.lStopZustand = 10;
            } else if (!Slot64Laeuft()) {
                AchsenSchalteProgrammAchsenEin();
                m.lStopZustand = 13;
            }
            break;
        case 13:
            if (QuittungPruefen() != 0)
                m.lStopZustand = 10;
            else if (AchsenProgrammAchsenSindEin() != 0)
                m.lStopZustand = 9;
            break;
        case 9:
            AchsenFortsetzenNachStop();
            for (tAblauf& s : atAblauf) {
                if (s.bBelegt.load() != 0 && s.bGestoppt.load() != 0) {
                    s.bLaeuft = 1;
                    s.bGestoppt = 0;
                }
            }
            SetzeBetriebsart(11);
            m.abStopMerker[STOPMERKER_KONSOLE_START] = 0;
            m.bStartAnforderung = 0;
            m.lStopUrsache = 0;
            m.lStopZustand = 0;
            break;
        case 10:
            // The end of interpolation is waited for cycle by cycle: the control
            // cycle must not wait.
            if (AchsenBeendeIpoUndWarte(n) == 0) {
                m.bStopBeendet = 1;
                m.lStopZustand = 0;
            }
            break;
        default:
            m.lStopZustand = 0;
            break;
    }
}

// ---- the error reaction ----------------------------------------------------------------------------

void FehlerReaktion() {
    tMaschinenSteuerblock& m = M();
    const int n = AchsZahl();
    char name[ABLAUF_NAME_GROESSE];
    SpeicherVersuch sperre;
    switch (m.lFehlerReaktionZustand.load()) {
        case 0:
        case 1:
            m.bQuittGemerkt = 0;
            if (m.bAblaufAngehalten.load() != 0) {
                m.lFehlerReaktionZustand = 5;
                break;
            }
            SetzeBetriebsart(17);
            AchsenSetzeStopAnforderung(n, 1);
            AblaeufeAnhalten(false, false);
            FehlerRuheBeginn = Jetzt10ms();
            m.lFehlerReaktionZustand = 2;
            break;
        case 2:
            // As in the stop: after the time to stop, the quit ends the wait
            // for an axis that never comes to rest.
            if (RuheQuittung(FehlerRuheBeginn)) {
                m.lFehlerReaktionZustand = 7;
            } else if (AchsenAlleStehen(n) != 0) {
                FehlerAnzeigen();
                SetzeBetriebsart(18);
                m.lFehlerReaktionZustand = 3;
            }
            break;
        case 3:
            SonderprogrammName(PN_STOERUNG, name);
            if (!SonderprogrammSuchbar(name, sperre)) break;
            if (!SonderprogrammVorhanden(name)) {
                m.lFehlerReaktionZustand = 5;
                break;
            }
            SetzeBetriebsart(18);
            m.lFehlerReaktionZustand = SonderprogrammStarten(name, false) ? 4 : 5;
            break;
        case 4:
            if (QuittungPruefen() != 0)
                m.lFehlerReaktionZustand = 7;
            else if (!Slot64Laeuft())
                m.lFehlerReaktionZustand = 5;
            break;
        case 5:
            SetzeBetriebsart(19);
            FehlerAnzeigen();
            m.lFehlerReaktionZustand = 6;
            break;
        case 6: {
            const auto ausgang = static_cast<uint32_t>(Lade(AllgParameter[6]));
            const auto ausgang2 = static_cast<uint32_t>(Lade(AllgParameter[5]));
            if (ausgang >= 1 && ausgang <= 8192) AusgangSetzenAscii(ausgang, '1');
            if (ausgang2 >= 1 && ausgang2 <= 8192) AusgangSetzenAscii(ausgang2, '0');
            if (QuittungPruefen() != 0) {
                ZeigeStatuszeile1(" ");
                ZeigeStatuszeile2(" ");
                m.abStopUrsache[STOPURSACHE_KONSOLE] = 0;
                m.lFehlerReaktionZustand = 7;
            }
            break;
        }
        case 7:
            if (AchsenBeendeIpoUndWarte(n) == 0) {
                m.bFehlerReaktionBeendet = 1;
                m.lFehlerReaktionZustand = 0;
            }
            break;
        default:
            m.lFehlerReaktionZustand = 0;
            break;
    }
}

// ---- the step of the automatic -----------------------------------------------------------------------

void AblaufZyklus() {
    tMaschinenSteuerblock& m = M();
    if (FehlerAnstehend()) {
        FehlerReaktion();
        DurchlaufPhase phase(PHASE_ACHSEN);
        AchsenBearbeiteZustandsmaschine();
    } else {
        if (m.lStopZustand.load() == 0) {
            if (bAutomatikStopAnforderung.load() != 0) {
                m.lStopZustand = 1;
                m.lStopUrsache = STOPGRUND_ANFORDERUNG;
            }
            const uint32_t stopEingang = m.lStopEingang.load();
            if (stopEingang != 0 && EingangZeichen(stopEingang) != '1') {
                m.lStopZustand = 1;
                m.lStopUrsache = STOPGRUND_STOPEINGANG;
            }
            if (StopUrsacheGesetzt()) m.lStopZustand = 1;
        }
        if (m.lStopZustand.load() != 0) {
            AblaeufeStoppen();
            DurchlaufPhase phase(PHASE_ACHSEN);
            AchsenBearbeiteZustandsmaschine();
        }
    }
    if (m.bAblaufAngehalten.load() == 0) {
        AblaufInterpreterSchritt();
        HuellkurvenZyklus();
        DurchlaufPhase phase(PHASE_ACHSEN);
        AchsenBearbeiteZustandsmaschine();
        AchsenPruefeSteuerEingaenge();
    }
    {
        DurchlaufPhase phase(PHASE_AUSGAENGE);
        AusgaengeAnModuleSenden();
    }
    if (m.bAblauf0Beendet.load() != 0 || m.bStopBeendet.load() != 0 || m.bFehlerReaktionBeendet.load() != 0)
        AutomatikAktiv = 0;
}
