// Slave mode: an outside master drives each axis through the command block of
// its axis record (written by the data server's axis units); a per-axis
// automaton turns the command word into axis requests and reports a status
// word, an error code and its state back. The operating-mode thread starts
// (state 30) and ends (state 35) the mode; in between the control cycle runs
// the step below every millisecond.
#include "runtime/slave_mode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/state_machine.h"
#include "can/pdo.h"
#include "can/user_channels.h"
#include "core/config.h"
#include "core/console.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "interpreter/output_flush.h"
#include "interpreter/sequence_control.h"
#include "platform/platform.h"
#include "platform/shared.h"

namespace {

// Status words to the master.
enum : int16_t {
    MELDUNG_LEER = 0,
    MELDUNG_NICHT_MOEGLICH = 20,
    MELDUNG_ANGENOMMEN = 30,
    MELDUNG_LAEUFT = 40,
    MELDUNG_FERTIG = 50,
    MELDUNG_GESTOPPT = 60,
    MELDUNG_EINGANG = 70,
    MELDUNG_ABGELEHNT = 80,
    MELDUNG_STOERUNG = 90,
};

// Reason code of the requests the automaton writes.
constexpr int8_t GRUND_SLAVE = 2;
// Code of an input number that names no input (commands 8 and 9).
constexpr int16_t FEHLER_EINGANG_BEREICH = 41;

// Page 90 is asked for when the mode is entered; the start waits up to 1 s for it.
constexpr uint16_t SEITE_SLAVE = 90;
constexpr uint32_t SEITEN_WARTEZEIT_MS = 1000;
constexpr uint32_t MINDEST_LAUFZEIT_MS = 10;

// Set by a start whose checks failed, and by a stop that an axis did not
// complete: the end keeps the error it raised.
std::atomic<uint8_t> bSlaveStartFehlgeschlagen{0};

// The end's wait for the axes to stop is bounded, and once the axes have had
// the time to stop a renewed stop request of the master ends it too; each
// axis still moving then gets error 306 ("Time Out bei STOP Achse %d") with
// its 1-based number. The error names the axis and its drive's node (CAN-ID
// axis number), whose re-initialisation its acknowledge asks for.
constexpr int32_t FEHLER_STOP_TIMEOUT = 306;
constexpr uint32_t STOP_RUHEZEIT_MS = 10000;
constexpr uint32_t STOP_WARTEZEIT_MS = 20000;
std::atomic<uint32_t> SlaveStopBeginn{0};

void SlaveStopAbbrechen() {
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        const AchsData& a = atA[i];
        if (a.lAntriebstyp.load() != 0 && AchseEigenschaft(a, ASE_FAEHRT) != 0)
            FehlerMitWertNummerAn({i + 1, i}, FEHLER_STOP_TIMEOUT, i + 1);
    }
    bSlaveStartFehlgeschlagen = 1;
}

// ---- the fields of the automaton -------------------------------------------------------------

int16_t Wort(const std::atomic<int16_t>& wort) { return wort.load(std::memory_order_relaxed); }
void Setze(std::atomic<int16_t>& wort, int16_t wert) { wort.store(wert, std::memory_order_relaxed); }

int16_t Zustand(const AchsData& a) { return Wort(a.sSlaveZustand); }
void Zustand(AchsData& a, int16_t z) { Setze(a.sSlaveZustand, z); }
int16_t Meldung(const AchsData& a) { return Wort(a.sSlaveMeldung); }
void Meldung(AchsData& a, int16_t m) { Setze(a.sSlaveMeldung, m); }
void Fehler(AchsData& a, int16_t f) { Setze(a.sSlaveFehler, f); }
bool Freigabe(const AchsData& a) { return Wort(a.sSlaveFreigabe) != 0; }

float ZielWert(const AchsData& a) { return a.fSlaveZielPosition.load(); }
float GeschwindigkeitsWert(const AchsData& a) { return a.fSlaveGeschwindigkeit.load(); }
float RampenWert(const AchsData& a) { return a.fSlaveRampe.load(); }

bool Eigenschaft(const AchsData& a, int byte) { return AchseEigenschaft(a, byte) != 0; }
bool Gestoert(const AchsData& a) { return Eigenschaft(a, ASE_STOERUNG); }

// ---- the history ring of 20 entries ----------------------------------------------------------

void EintragLang(tAchsHistorieEintrag& e, int offset, uint32_t wert) {
    uint8_t b[4];
    std::memcpy(b, &wert, sizeof b);
    for (int i = 0; i < 4; ++i) Speichere(e.cDaten[offset + i], b[i]);
}
void EintragWort(tAchsHistorieEintrag& e, int offset, uint16_t wert) {
    uint8_t b[2];
    std::memcpy(b, &wert, sizeof b);
    for (int i = 0; i < 2; ++i) Speichere(e.cDaten[offset + i], b[i]);
}
uint16_t EintragWortLesen(const tAchsHistorieEintrag& e, int offset) {
    uint8_t b[2] = {Lade(e.cDaten[offset]), Lade(e.cDaten[offset + 1])};
    uint16_t w;
    std::memcpy(&w, b, sizeof w);
    return w;
}

// Short history: a new state of the automaton moves the 16 entries up one
// place and enters command, state and tick as the newest.
void KurzeHistorie(AchsData& a) {
    if (a.bHistorieAktiv.load() == 0) return;
    const auto zustand = static_cast<uint16_t>(Zustand(a));
    if (zustand == a.wSlaveZustandHistorie[0].load(std::memory_order_relaxed)) return;
    for (int i = 15; i > 0; --i) {
        a.wSlaveKommandoHistorie[i].store(a.wSlaveKommandoHistorie[i - 1].load(std::memory_order_relaxed),
                                          std::memory_order_relaxed);
        a.wSlaveZustandHistorie[i].store(a.wSlaveZustandHistorie[i - 1].load(std::memory_order_relaxed),
                                         std::memory_order_relaxed);
        a.lSlaveZustandZeit[i].store(a.lSlaveZustandZeit[i - 1].load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
    }
    a.wSlaveKommandoHistorie[0].store(a.wSlaveKommando.load(), std::memory_order_relaxed);
    a.wSlaveZustandHistorie[0].store(zustand, std::memory_order_relaxed);
    a.lSlaveZustandZeit[0].store(ZyklusZaehler.lZyklusTick.load(), std::memory_order_relaxed);
}

// True when state, command or status word differ from the newest entry.
bool HistorieGeaendert(const AchsData& a) {
    const tAchsHistorieEintrag& e = a.AchsHistorie[a.lAchsHistorieIndex.load() % 20];
    return EintragWortLesen(e, ACHS_HISTORIE_ZUSTAND) != static_cast<uint16_t>(Zustand(a)) ||
           EintragWortLesen(e, ACHS_HISTORIE_KOMMANDO) != a.wSlaveKommando.load() ||
           EintragWortLesen(e, ACHS_HISTORIE_MELDUNG) != static_cast<uint16_t>(Meldung(a));
}

// ---- the shorthands of the automaton --------------------------------------------------------

void Stoppen(AchsData& a) {
    a.bStopNachKopplung = 1;
    a.bStoppeAchse = GRUND_SLAVE;
}

// Accepts a command: the new state, status 30, no error.
void Annehmen(AchsData& a, int16_t zustand) {
    Zustand(a, zustand);
    Meldung(a, MELDUNG_ANGENOMMEN);
    Fehler(a, 0);
}

// Starts a move (absolute when `absolut`) with the master's speed and ramp;
// running state with status 40, or the refusal state with status 80 and the
// service's code.
void Fahren(AchsData& a, bool absolut, float ziel, int16_t laufZustand, int16_t ablehnZustand) {
    const int achse = a.lAchsIndex;
    a.bAbsolutMass = absolut ? 1 : 0;
    int32_t ergebnis = AchseSetzeGeschwindigkeit(achse, GeschwindigkeitsWert(a));
    if (ergebnis == 0) ergebnis = AchseSetzeRampen(achse, RampenWert(a));
    if (ergebnis == 0) ergebnis = AchseSetzeZielPositionProgramm(achse, ziel);
    Fehler(a, static_cast<int16_t>(ergebnis));
    if (ergebnis == 0) {
        Zustand(a, laufZustand);
        Meldung(a, MELDUNG_LAEUFT);
    } else {
        Zustand(a, ablehnZustand);
        Meldung(a, MELDUNG_ABGELEHNT);
    }
}

// A speed changed by the master during the move is passed on; a refusal
// stops the axis. False when it refused.
bool GeschwindigkeitFolgen(AchsData& a, int16_t ablehnZustand) {
    const float soll = GeschwindigkeitsWert(a);
    if (a.fGeschwindigkeit.load() == soll) return true;
    const int32_t ergebnis = AchseSetzeGeschwindigkeit(a.lAchsIndex, soll);
    if (ergebnis == 0) return true;
    Fehler(a, static_cast<int16_t>(ergebnis));
    a.bStoppeAchse = GRUND_SLAVE;
    Meldung(a, MELDUNG_ABGELEHNT);
    Zustand(a, ablehnZustand);
    return false;
}

void ZurueckWennNicht(AchsData& a, uint16_t kommando) {
    if (a.wSlaveKommando.load() != kommando) Zustand(a, 3);
}

// The input of commands 8 and 9 (0-based); false when the number names no
// input of the image.
bool EingangGueltig(const AchsData& a) { return a.wSlaveEingang.load() < ANZAHL_EA_BITS; }
bool Eingang(const AchsData& a) {
    const uint16_t n = a.wSlaveEingang.load();
    return n < ANZAHL_EA_BITS && EingangLesen(n) != 0;
}

// Running state of a move with its in-position, refusal and stop states.
void Fahrt(AchsData& a, int16_t inPosition, int16_t ablehnZustand) {
    if (Gestoert(a)) {
        Zustand(a, 100);
        return;
    }
    if (a.lStatus.load() == AS_ACHSE_IST_IN_POSITION) {
        Zustand(a, inPosition);
        return;
    }
    GeschwindigkeitFolgen(a, ablehnZustand);
}

// Waits for the stop to complete after the command was withdrawn.
void StopAbwarten(AchsData& a, int16_t meldung, int16_t naechster) {
    if (Gestoert(a)) {
        Zustand(a, 100);
        return;
    }
    if (Eigenschaft(a, ASE_GESTOPPT)) {
        Meldung(a, meldung);
        Zustand(a, naechster);
    }
}

// Step 6: the command word evaluated by the state.
void KommandoAuswerten(AchsData& a) {
    const uint16_t k = a.wSlaveKommando.load();
    const bool frei = Freigabe(a);
    switch (Zustand(a)) {
        case 0:
            if (frei && k == 3) {
                Annehmen(a, 1);
            } else if (k == 4) {
                Meldung(a, MELDUNG_FERTIG);
                Fehler(a, 0);
            } else if (k == 0) {
                Meldung(a, MELDUNG_LEER);
                Fehler(a, 0);
            } else if (k == 1) {
                Annehmen(a, 53);
            } else {
                Meldung(a, MELDUNG_NICHT_MOEGLICH);
            }
            break;
        case 2:
            if (!frei)
                Zustand(a, 56);
            else if (k == 1)
                Annehmen(a, 53);
            break;
        case 3:
            if (!frei) {
                Zustand(a, 56);
                break;
            }
            switch (k) {
                case 4: Annehmen(a, 4); break;
                case 5: Annehmen(a, 6); break;
                case 6: Annehmen(a, 11); break;
                case 7: Annehmen(a, 17); break;
                case 8: Annehmen(a, 23); break;
                case 9: Annehmen(a, 32); break;
                case 10: Annehmen(a, 41); break;
                case 11: Annehmen(a, 47); break;
                case 3:
                    Meldung(a, MELDUNG_FERTIG);
                    Fehler(a, 0);
                    break;
                case 0:
                    Meldung(a, MELDUNG_LEER);
                    Fehler(a, 0);
                    break;
                case 1: Annehmen(a, 53); break;
                default: break;
            }
            break;
        case 7:
            if (!frei || k != 5) Zustand(a, 9);
            break;
        case 12:
            if (!frei || k != 6) Zustand(a, 14);
            break;
        case 18:
            if (!frei || k != 7) Zustand(a, 20);
            break;
        case 24:
            if (!frei || k != 8) Zustand(a, 29);
            break;
        case 33:
            if (!frei || k != 9) Zustand(a, 38);
            break;
        case 42:
            if (!frei || k != 10) Zustand(a, 44);
            break;
        case 48:
            if (!frei || k != 11) Zustand(a, 50);
            break;
        case 101:
            if (k == 1) Annehmen(a, 53);
            break;
        default:
            break;
    }
}

// Step 8: the action of the (possibly new) state.
void ZustandsAktion(AchsData& a) {
    switch (Zustand(a)) {
        case 1:
            a.bSchalteEin = GRUND_SLAVE;
            Zustand(a, 2);
            Meldung(a, MELDUNG_LAEUFT);
            break;
        case 2:
            if (Gestoert(a)) {
                Zustand(a, 100);
            } else if (Eigenschaft(a, ASE_EIN)) {
                Zustand(a, 3);
                Meldung(a, MELDUNG_FERTIG);
            }
            break;
        case 4:
            a.bSchalteAus = GRUND_SLAVE;
            Zustand(a, 5);
            Meldung(a, MELDUNG_LAEUFT);
            break;
        case 5:
            if (Gestoert(a)) {
                Zustand(a, 100);
            } else if (Eigenschaft(a, ASE_AUS)) {
                Zustand(a, 0);
                Meldung(a, MELDUNG_FERTIG);
            }
            break;
        case 6:
            a.bReferenzfahrt = GRUND_SLAVE;
            Zustand(a, 7);
            Meldung(a, MELDUNG_LAEUFT);
            break;
        case 7:
            if (Gestoert(a)) {
                Zustand(a, 100);
            } else if (a.lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG) {
                Zustand(a, 8);
                Meldung(a, MELDUNG_FERTIG);
            }
            break;
        case 8: ZurueckWennNicht(a, 5); break;
        case 9: case 14: case 20: case 29: case 38: case 44: case 50:
            Stoppen(a);
            Zustand(a, static_cast<int16_t>(Zustand(a) + 1));
            break;
        case 10: case 15: case 21: case 30: case 39: case 45: case 51:
            StopAbwarten(a, MELDUNG_GESTOPPT, 102);
            break;
        // Command 6: absolute move to the master's target.
        case 11: Fahren(a, true, ZielWert(a), 12, 16); break;
        case 12: Fahrt(a, 13, 16); break;
        case 13:
            Meldung(a, MELDUNG_FERTIG);
            ZurueckWennNicht(a, 6);
            break;
        case 16: ZurueckWennNicht(a, 6); break;
        // Command 7: relative move.
        case 17: Fahren(a, false, ZielWert(a), 18, 22); break;
        case 18: Fahrt(a, 19, 22); break;
        case 19:
            Meldung(a, MELDUNG_FERTIG);
            ZurueckWennNicht(a, 7);
            break;
        case 22: ZurueckWennNicht(a, 7); break;
        // Command 8: absolute move while the input reads 1.
        case 23:
            if (!EingangGueltig(a)) {
                Fehler(a, FEHLER_EINGANG_BEREICH);
                Meldung(a, MELDUNG_ABGELEHNT);
                Zustand(a, 31);
            } else if (!Eingang(a)) {
                Meldung(a, MELDUNG_EINGANG);
                Zustand(a, 28);
            } else {
                Fahren(a, true, ZielWert(a), 24, 31);
            }
            break;
        case 24:
            if (Gestoert(a)) {
                Zustand(a, 100);
            } else if (a.lStatus.load() == AS_ACHSE_IST_IN_POSITION) {
                Zustand(a, 25);
            } else if (!Eingang(a)) {
                Zustand(a, 26);
            } else {
                GeschwindigkeitFolgen(a, 31);
            }
            break;
        case 25:
            Meldung(a, MELDUNG_FERTIG);
            ZurueckWennNicht(a, 8);
            break;
        case 26:
            Stoppen(a);
            Zustand(a, 27);
            break;
        case 27: StopAbwarten(a, MELDUNG_EINGANG, 28); break;
        case 28: case 31: ZurueckWennNicht(a, 8); break;
        // Command 9: absolute move until the input reads 1.
        case 32:
            if (!EingangGueltig(a)) {
                Fehler(a, FEHLER_EINGANG_BEREICH);
                Meldung(a, MELDUNG_ABGELEHNT);
                Zustand(a, 40);
            } else if (!Eingang(a)) {
                Fahren(a, true, ZielWert(a), 33, 40);
            } else {
                Meldung(a, MELDUNG_EINGANG);
                Zustand(a, 37);
            }
            break;
        case 33:
            if (Gestoert(a)) {
                Zustand(a, 100);
            } else if (a.lStatus.load() == AS_ACHSE_IST_IN_POSITION) {
                Zustand(a, 34);
            } else if (!Eingang(a)) {
                GeschwindigkeitFolgen(a, 40);
            } else {
                Zustand(a, 35);
            }
            break;
        case 34:
            Meldung(a, MELDUNG_FERTIG);
            ZurueckWennNicht(a, 9);
            break;
        case 35:
            Stoppen(a);
            Zustand(a, 36);
            break;
        case 36: StopAbwarten(a, MELDUNG_EINGANG, 37); break;
        case 37: case 40: ZurueckWennNicht(a, 9); break;
        // Commands 10 and 11: to the software limits.
        case 41: Fahren(a, true, a.fSoftwareEndlageMin.load(), 42, 46); break;
        case 42: Fahrt(a, 43, 46); break;
        case 43:
            Meldung(a, MELDUNG_FERTIG);
            ZurueckWennNicht(a, 10);
            break;
        case 46: ZurueckWennNicht(a, 10); break;
        case 47: Fahren(a, true, a.fSoftwareEndlageMax.load(), 48, 52); break;
        case 48: Fahrt(a, 49, 52); break;
        case 49:
            Meldung(a, MELDUNG_FERTIG);
            ZurueckWennNicht(a, 11);
            break;
        case 52: ZurueckWennNicht(a, 11); break;
        // Command 1: fault reset and off.
        case 53:
            a.bReset = 1;
            Meldung(a, MELDUNG_LAEUFT);
            Zustand(a, 54);
            break;
        case 54:
            if (a.lStatus.load() == AS_ACHSE_WURDE_DISABLED) {
                Meldung(a, MELDUNG_FERTIG);
                Zustand(a, 55);
            }
            break;
        case 55:
            if (a.wSlaveKommando.load() != 1) Zustand(a, 0);
            break;
        // Loss of enable while on.
        case 56:
            a.bSchalteAus = GRUND_SLAVE;
            Zustand(a, 57);
            Meldung(a, MELDUNG_LAEUFT);
            break;
        case 57:
            if (Eigenschaft(a, ASE_AUS)) {
                Zustand(a, 0);
                Meldung(a, MELDUNG_STOERUNG);
            }
            break;
        case 100:
            Zustand(a, 101);
            Meldung(a, MELDUNG_STOERUNG);
            break;
        case 102: Zustand(a, 3); break;
        default: break;
    }
}

// Enable: the drive's interlock clear and, where the axis has an OFF input
// read from the inputs, that input set.
int16_t FreigabeBerechnen(const AchsData& a) {
    const bool interlockFrei = a.bKVLInterlock.load() == 0;
    if (a.lAusEingang.load() == 0 || a.bSteuerEingaengeAusMerkern.load() != 0) return interlockFrei ? 1 : 0;
    const bool aus = (LeseAchsWort(a.pAusEingangWort.load()) & a.wAusEingangMaske.load()) != 0;
    return (interlockFrei && aus) ? 1 : 0;
}

void AchsAutomat(AchsData& a) {
    KurzeHistorie(a);
    Setze(a.sSlaveFreigabe, FreigabeBerechnen(a));
    // Stops and switch-offs with the slave code do not latch.
    a.lStatusGestoppt = 0;
    a.bGestopptDurch[GRUND_SLAVE] = 0;
    a.bOffDurch[GRUND_SLAVE] = 0;
    Setze(a.sSlaveLetztesKommando, static_cast<int16_t>(a.wSlaveKommando.load()));
    if (HistorieGeaendert(a)) SpeichereAchsHistorie(a);
    KommandoAuswerten(a);
    KurzeHistorie(a);
    ZustandsAktion(a);
}

void Ausgabe() {
    AchsenBearbeiteZustandsmaschine();
    AusgaengeAnModuleSenden();
}

}  // namespace

void SpeichereAchsHistorie(AchsData& a) {
    const uint32_t alt = a.lAchsHistorieIndex.load();
    const uint32_t index = alt < 19 ? alt + 1 : 0;
    a.lAchsHistorieIndex = index;
    tAchsHistorieEintrag& e = a.AchsHistorie[index];
    EintragLang(e, ACHS_HISTORIE_ZEIT, ZyklusZaehler.lZyklusTick.load());
    EintragWort(e, ACHS_HISTORIE_KOMMANDO, a.wSlaveKommando.load());
    EintragWort(e, ACHS_HISTORIE_EINGANG, a.wSlaveEingang.load());
    EintragLang(e, ACHS_HISTORIE_ZIEL, std::bit_cast<uint32_t>(a.fSlaveZielPosition.load()));
    EintragLang(e, ACHS_HISTORIE_GESCHWINDIGKEIT, std::bit_cast<uint32_t>(a.fSlaveGeschwindigkeit.load()));
    EintragLang(e, ACHS_HISTORIE_RAMPE, std::bit_cast<uint32_t>(a.fSlaveRampe.load()));
    EintragWort(e, ACHS_HISTORIE_RESERVE, a.wSlaveReserve.load());
    EintragWort(e, ACHS_HISTORIE_FEHLER, static_cast<uint16_t>(Wort(a.sSlaveFehler)));
    EintragWort(e, ACHS_HISTORIE_LETZTES_KOMMANDO, static_cast<uint16_t>(Wort(a.sSlaveLetztesKommando)));
    EintragWort(e, ACHS_HISTORIE_MELDUNG, static_cast<uint16_t>(Wort(a.sSlaveMeldung)));
    EintragWort(e, ACHS_HISTORIE_FREIGABE, static_cast<uint16_t>(Wort(a.sSlaveFreigabe)));
    EintragWort(e, ACHS_HISTORIE_ZUSTAND, static_cast<uint16_t>(Wort(a.sSlaveZustand)));
    EintragLang(e, ACHS_HISTORIE_IST_POSITION, std::bit_cast<uint32_t>(a.fIstPosition.load()));
}

void LoescheAchsHistorie() {
    for (AchsData& a : atA) {
        a.wSlaveReserve.store(0, std::memory_order_relaxed);
        Setze(a.sSlaveFehler, 0);
        Setze(a.sSlaveLetztesKommando, 0);
        Setze(a.sSlaveZustand, 0);
        for (tAchsHistorieEintrag& e : a.AchsHistorie)
            for (auto& b : e.cDaten) Speichere(b, uint8_t{0});
        a.lAchsHistorieIndex = 0;
        a.wSlaveKommandoHistorie[0] = 0;
        a.wSlaveZustandHistorie[0] = 0;
        a.lSlaveZustandZeit[0] = 0;
    }
}

void SlaveAchsAutomat() {
    for (AchsData& a : atA) {
        if (a.lAntriebstyp.load() != 0) AchsAutomat(a);
    }
}

void SlaveBetriebsartZyklus() {
    switch (Betriebsart.load()) {
        case 31:
            if (bSlaveStopAnforderung.load() != 0) {
                bSlaveStopAnforderung = 0;
                Betriebsart = 32;
                break;
            }
            SlaveAchsAutomat();
            Ausgabe();
            break;
        case 32:
            // The stop and the stand-still check take the first 16 axis
            // records, whatever the configured axis count: an axis record
            // with a drive type is stopped and waited for even above it.
            AchsenSetzeStopAnforderung(ANZAHL_ACHS_RECORDS, 1);
            Ausgabe();
            SlaveStopBeginn = ZyklusZaehler.lZyklusTick.load();
            Betriebsart = 33;
            break;
        case 33:
            Ausgabe();
            if (AchsenAlleStehen(ANZAHL_ACHS_RECORDS) != 0) {
                Betriebsart = 35;
                SlaveAktiv = 0;
            } else if (const uint32_t seit = ZyklusZaehler.lZyklusTick.load() - SlaveStopBeginn.load();
                       seit >= STOP_WARTEZEIT_MS ||
                       (seit >= STOP_RUHEZEIT_MS && bSlaveStopAnforderung.exchange(0) != 0)) {
                SlaveStopAbbrechen();
                Betriebsart = 35;
                SlaveAktiv = 0;
            }
            break;
        default:
            break;
    }
}

void SlaveStartBearbeiten() {
    bAntriebsfehlerInAchse = 1;
    LoescheAchsHistorie();
    bSlaveStartFehlgeschlagen = 0;
    bStartPruefungFehler = 0;
    auto frei = [] { return bStartPruefungFehler.load() == 0; };
    if (frei()) PruefeAntriebsParameter();
    if (frei()) WarteBisAchsenInitialisiert();
    if (frei()) WarteBisCanIoInitialisiert();
    if (frei()) {
        AchsenUebernehmePosition();
        AchsenSetzeZielAufIst();
        AchsenLoescheAnforderungen(11);
        AchsenLoescheSperre();
    }
    if (!frei()) {
        // A failed check ends the mode at once, through the end path, with
        // the error it raised left standing for basic mode.
        bSlaveStartFehlgeschlagen = 1;
        Betriebsart = 35;
        return;
    }
    Betriebsart = 31;
    ZyklusZaehler.Millisekundenzaehler = 0;
    // The deadlines count cycle ticks, which nobody resets.
    const uint32_t start = ZyklusZaehler.lZyklusTick.load();
    auto vergangen = [start] { return ZyklusZaehler.lZyklusTick.load() - start; };
    while (vergangen() < SEITEN_WARTEZEIT_MS &&
           BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer.load() != SEITE_SLAVE) {
        AchsenBearbeiteZustandsmaschine();
        Sleep(5);
    }
    while (vergangen() < MINDEST_LAUFZEIT_MS) {
        AchsenBearbeiteZustandsmaschine();
        Sleep(5);
    }
    SlaveAktiv = 1;
    ZeigeBetriebsart();
}

void SlaveEndeBearbeiten() {
    const bool startFehler = bSlaveStartFehlgeschlagen.exchange(0) != 0;
    SlaveAktiv = 0;
    AlleAusgaengeAus();
    AchsenSchreibeStatusBits();
    CanIoAusgaengeNullSenden();
    AchsenLoescheOffset();
    AchsenSchalteAus();
    // A failed start keeps its error, so basic mode shows it; otherwise the
    // end acknowledges as the automatic's end does. A check that failed with
    // a sequence error (the I/O modules' wait) has raised no system error
    // yet: it is raised here with its text, as a failed automatic start
    // raises it.
    bool hierGemeldet = false;
    if (startFehler) {
        if (Fehlernummer.load() == 0 && lAblaufFehlernummer.load() != 0) {
            AblaufFehlertextBearbeiten();
            hierGemeldet = true;
        }
    } else {
        QuittiereFehler();
    }
    AchsenInitAnforderungen();
    for (tCanKanal& kanal : CanKanalData) CanKanalNodeGuardAbbrechen(kanal);
    {
        // The sequence error ends with the mode. A failed start's error stays
        // as a system error with its own text, which the panel's acknowledge
        // ends by its class like any other. A check that raised its error
        // itself (a drive type without module, a gantry pair out of range)
        // has written that text already; only the error raised just above
        // takes the sequence error's text.
        auto sperre = FehlerSperreHolen();
        const int32_t ablaufFehler = lAblaufFehlernummer.load();
        static_assert(sizeof Fehlermeldungstext == sizeof acAblaufFehlerText);
        if (hierGemeldet && ablaufFehler != 0 && Fehlernummer.load() == ablaufFehler && acAblaufFehlerText[0] != 0)
            std::memcpy(Fehlermeldungstext, acAblaufFehlerText, sizeof Fehlermeldungstext);
        lAblaufFehlernummer = 0;
        acAblaufFehlerText[0] = 0;
    }
    bAntriebsfehlerInAchse = 0;
    Betriebsart = 1;
    ZeigeBetriebsart();
    ZeigeStatuszeile1(" ");
    ZeigeStatuszeile2(" ");
}
