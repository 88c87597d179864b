// The 1-ms control cycle.
//
// One pass: the cycle body (received frames, node and drive modules for the
// operating state, the time counters, every 10 ms SYNC, the waits, the slot
// countdowns, the axis state machines and the console watchdog, every second
// the node supervision, the battery state and the operating seconds), then the
// sequence step, the slave-mode step or the flush of the changed outputs, then
// the cycle-time statistics. The body never waits.
#include "runtime/cycle.h"

#include <climits>

#include "axes/axis_requests.h"
#include "can/node_cycle.h"
#include "can/receive.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/pass_phases.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "interpreter/output_flush.h"
#include "runtime/slave_mode.h"
#include "runtime/start_sequence.h"
#include "interpreter/sequence.h"
#include "modbus/servers.h"
#include "platform/cp3api.h"
#include "platform/platform.h"
#include "platform/shared.h"


namespace {

constexpr int32_t HEARTBEAT_NACHLADEN = 497;  // the flag comes every 498 passes
constexpr int32_t TEILER_10MS = 10;
constexpr int32_t SCHRITTE_PRO_SEKUNDE = 100;
constexpr uint32_t BAUDRATE_TELEGRAMME_MAX = 64;
constexpr uint32_t LANGER_DURCHLAUF_US = 500;
constexpr uint32_t STATISTIK_DURCHLAEUFE = 10000;
constexpr uint32_t STARTERZUSTAND_ENDE = 8;

// Frequency of the performance counter, read once by the thread's step 1 (or by
// the first pass that runs without the thread, as in the simulation).
std::atomic<int64_t> lPerfFrequenz{0};

int64_t PerfFrequenz() {
    int64_t f = lPerfFrequenz.load(std::memory_order_relaxed);
    if (f <= 0) {
        f = QueryPerformanceFrequency();
        if (f <= 0) f = 1;
        lPerfFrequenz.store(f, std::memory_order_relaxed);
    }
    return f;
}

// Start sequence steps 3 -> 4 -> 5 are moved on by the cycle. The step is
// moved only when it still is the one this pass saw, so that a step the
// operating-mode thread has written meanwhile (a re-initialisation) is kept.
void StartschrittWeiter(uint32_t von, uint32_t nach) {
    Startsequenzschritt.compare_exchange_strong(von, nach);
}

// Start state 0: the CAN work of the early start steps, the node cycle of the
// later ones.
void StartsequenzKnotenArbeit() {
    const uint32_t schritt = Startsequenzschritt.load();
    switch (schritt) {
        case 2:
            // Four baud-rate detection frames, each with the current running
            // number; the results are not looked at.
            for (uint32_t telegramm = 1; telegramm <= 4; ++telegramm) {
                CanSendeBaudrateErkennungsPdo(telegramm, ZyklusZaehler.Millisekundenzaehler.load(),
                                              lBaudrateTelegrammZaehler.load());
                lBaudrateTelegrammZaehler.fetch_add(1);
            }
            if (lBaudrateTelegrammZaehler.load() > BAUDRATE_TELEGRAMME_MAX) lBaudrateTelegrammZaehler = 0;
            break;
        case 3:
            lIdentifikationsKnoten = 0;
            StartschrittWeiter(3, 4);
            break;
        case 4: {
            // One identification request per pass, node records 0..48.
            int32_t knoten = lIdentifikationsKnoten.load();
            if (knoten < 0) knoten = 0;
            if (knoten < ANZAHL_KNOTEN) {
                CanStarteHoleDeviceType(knoten);
                lIdentifikationsKnoten = knoten + 1;
            } else {
                ZyklusZaehler.WarteZaehler10ms = 100;
                StartschrittWeiter(4, 5);
            }
            break;
        }
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 15:
            CanZyklusAntriebsknoten();
            CanZyklusIoKnoten();
            break;
        default:
            break;
    }
}

// States in which only the drive modules of the configured axes run (the
// others run every node record).
bool NurAchsAntriebe(uint32_t betriebsart) {
    switch (betriebsart) {
        case 3:
        case 11:
        case 12:
        case 13:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 31:
        case 32:
        case 33:
            return true;
        default:
            return false;
    }
}

void KnotenArbeit() {
    const uint32_t betriebsart = Betriebsart.load();
    if (betriebsart == 0) {
        StartsequenzKnotenArbeit();
    } else if (NurAchsAntriebe(betriebsart)) {
        {
            DurchlaufPhase phase(PHASE_ACHSEN);
            AchsenBearbeiteAntriebe();
        }
        CanZyklusIoKnoten();
    } else {
        CanZyklusAntriebsknoten();
        CanZyklusIoKnoten();
    }
}

void StarterBeenden() { MaschinenSteuerblock.lGrundstellungZustand = STARTERZUSTAND_ENDE; }

// The per-state part of the 10-ms work: axis state machines, console watchdog
// and the basic-position program starter.
void ZustandsArbeit10ms() {
    const uint32_t betriebsart = Betriebsart.load();
    switch (betriebsart) {
        case 0: {
            const uint32_t schritt = Startsequenzschritt.load();
            if (schritt >= 8 && schritt <= 13) AchsenBearbeiteZustandsmaschine();
            break;
        }
        case 1:
        case 9:
            AchsenBearbeiteZustandsmaschine();
            break;
        case 2:
        case 3:
        case 10:
        case 20:
        case 30:
        case 31:
        case 32:
        case 33:
        case 35:
        case 37:
        case 39:
            StarterBeenden();
            PruefeVaduvLebenszeichen();
            AchsenBearbeiteZustandsmaschine();
            break;
        case 11:
        case 12:
        case 13:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
            PruefeVaduvLebenszeichen();
            break;
        default:
            StarterBeenden();
            PruefeVaduvLebenszeichen();
            break;
    }
}

// Countdowns keep falling below 0 while nobody reloads them; they stop at the
// lowest 32-bit value rather than wrapping round to a long wait. A reload by
// another thread between the test and the decrement only loses one count.
void AbwaertsZaehlen(std::atomic<int32_t>& zaehler) {
    if (zaehler.load() > INT32_MIN) zaehler.fetch_sub(1);
}

void Sekundenarbeit() {
    DurchlaufPhase phase(PHASE_SEKUNDE);
    CanKnotenUeberwachen();
    bBatterieLeer = CP3BattLow() != 0 ? 1 : 0;
    const uint32_t sekunden = ZyklusZaehler.Betriebssekunden.fetch_add(1) + 1;
    if (pBetriebssekundenGespeichert != nullptr) {
        Speichere(*pBetriebssekundenGespeichert, sekunden);
        Cp3Synchronisieren();
    }
    ZyklusZaehler.lSekundenTeiler = 0;
}

void Arbeit10ms() {
    DurchlaufPhase phase(PHASE_10MS);
    if (Lade(Systemkonfiguration.bCanProzessdaten) != 0 || Lade(Systemkonfiguration.bSyncFreigabe) != 0) {
        CanSyncAnfordern();
    }
    ZyklusZaehler.lTeiler10ms = TEILER_10MS;

    AbwaertsZaehlen(ZyklusZaehler.WarteZaehler10ms);
    ZyklusZaehler.lZaehler10ms.fetch_add(1);
    ZyklusZaehler.lZaehler10ms1.fetch_add(1);
    ZyklusZaehler.lZaehler10ms2.fetch_add(1);
    ZyklusZaehler.lZaehler10ms3.fetch_add(1);
    const int32_t sekundenTeiler = ZyklusZaehler.lSekundenTeiler.fetch_add(1) + 1;

    // A heartbeat that finds no free transmit object stays due.
    if (bHeartbeatFaellig.load() != 0 && CanSendeHeartbeat() == 0) bHeartbeatFaellig = 0;

    if (sekundenTeiler >= SCHRITTE_PRO_SEKUNDE) Sekundenarbeit();

    for (tAblauf& ablauf : atAblauf) {
        if (ablauf.bLaeuft.load() != 0) {
            AbwaertsZaehlen(ablauf.lZaehler10ms);
            AbwaertsZaehlen(ablauf.lWatchdogZeit);
        }
    }

    DurchlaufPhase achsen(PHASE_ACHSEN);
    ZustandsArbeit10ms();
}

}  // namespace

void InitZyklusZaehler() {
    ZyklusZaehler.lTeiler10ms = TEILER_10MS;
    ZyklusZaehler.WarteZaehler10ms = 0;
    ZyklusZaehler.lZyklusTick = 0;
    ZyklusZaehler.Millisekundenzaehler = 0;
    ZyklusZaehler.lZaehler10ms1 = 0;
    ZyklusZaehler.lZaehler10ms2 = 0;
    ZyklusZaehler.lZaehler10ms3 = 0;
    ZyklusZaehler.lZaehler10ms = 0;
    ZyklusZaehler.lHalbsekundenZaehler = 2;
}

void PruefeVaduvLebenszeichen() {
    // Once the end of the program has closed the servers, the console is
    // silent because the end refuses its requests: that is no failure of the
    // console, and the end's remaining steps (the axes' stop, the saves) may
    // take longer than the watchdog's time.
    if (ModbusServerBeendet()) return;
    // The counter keeps falling while the console is silent; it stops at the
    // lowest 32-bit value instead of wrapping round to a "live" console.
    int32_t vorher = VaduvLebenszeichen.load();
    if (vorher > INT32_MIN) vorher = VaduvLebenszeichen.fetch_sub(1);
    if (vorher <= 0 && Fehlernummer.load() != 100) {
        Fehlernummer = 100;
        FehlerMelden();
    }
    const int32_t jetzt = VaduvLebenszeichen.load();
    if (jetzt < lVaduvLebenszeichenMinimum.load()) lVaduvLebenszeichenMinimum = jetzt;
}

void Zyklus1ms() {
    ZyklusZaehler.Millisekundenzaehler.fetch_add(1);
    {
        DurchlaufPhase phase(PHASE_EMPFANG);
        CanEmpfangBearbeiten();
    }
    {
        DurchlaufPhase phase(PHASE_KNOTEN);
        KnotenArbeit();
    }
    ZyklusZaehler.lZyklusTick.fetch_add(1);

    if (ZyklusZaehler.lHalbsekundenZaehler.load() <= 0) {
        bHeartbeatFaellig = 1;
        ZyklusZaehler.lHalbsekundenZaehler = HEARTBEAT_NACHLADEN;
    } else {
        ZyklusZaehler.lHalbsekundenZaehler.fetch_sub(1);
    }

    if (ZyklusZaehler.lTeiler10ms.fetch_sub(1) - 1 > 0) return;
    Arbeit10ms();
}

void ZyklusStatistikEintragen(uint32_t mikrosekunden) {
    if (ZykluszeitAnzahl.load() < STATISTIK_DURCHLAEUFE) {
        ZykluszeitSumme.fetch_add(mikrosekunden);
        ZykluszeitAnzahl.fetch_add(1);
    } else {
        ZykluszeitSumme = mikrosekunden;
        ZykluszeitAnzahl = 1;
        ZykluszeitMax = 0;
    }
    if (mikrosekunden > ZykluszeitMax.load()) ZykluszeitMax = mikrosekunden;
}

void ZyklusStatistikZuruecksetzen() {
    Zykluszeit = 0;
    ZykluszeitMax = 0;
    ZykluszeitSumme = 0;
    ZykluszeitAnzahl = 0;
    lPerfFrequenz.store(0, std::memory_order_relaxed);
    PerfFrequenz();
}

void ZyklusDurchlauf() {
    const int64_t start = QueryPerformanceCounter();
    Zyklus1ms();
    if (AutomatikAktiv.load() != 0) {
        DurchlaufPhase phase(PHASE_ABLAUF);
        AblaufZyklus();
    } else if (SlaveAktiv.load() != 0) {
        DurchlaufPhase phase(PHASE_ABLAUF);
        SlaveBetriebsartZyklus();
    } else {
        DurchlaufPhase phase(PHASE_AUSGAENGE);
        AusgaengeAnModuleSenden();
    }
    const int64_t ende = QueryPerformanceCounter();
    int64_t dauer = (ende - start) * 1000000 / PerfFrequenz();
    if (dauer < 0) dauer = 0;  // a counter that ran backwards gives no duration
    const uint32_t mikrosekunden = static_cast<uint32_t>(dauer);
    Zykluszeit = mikrosekunden;
    ZyklusStatistikEintragen(mikrosekunden);
}

void ZyklusThreadSchleife(const std::atomic<bool>& weiter, ZyklusBeobachter beobachter, void* kontext) {
    // The stack's pages exist before the first pass.
    StapelVorbereiten();
    ZyklusStatistikZuruecksetzen();
    while (weiter.load(std::memory_order_relaxed)) {
        tZyklusMessung messung{};
        if (beobachter != nullptr) {
            messung.lCpuNs = ThreadCpuNs();
            messung.lWeckzeitNs = MonotonNs();
        }
        // A thread that a pass hands work to is woken after the pass.
        WeckenSammelnBeginnen();
        DurchlaufPhasenBeginnen();
        {
            DurchlaufPhase phase(PHASE_GERAETE);
            GeraeteTakt();
        }
        ZyklusDurchlauf();
        DurchlaufPhasenBeenden();
        const uint32_t zykluszeit = Zykluszeit.load();
        if (beobachter != nullptr) {
            messung.lEndeNs = MonotonNs();
            messung.lZykluszeitUs = zykluszeit;
            messung.lCpuNs = ThreadCpuNs() - messung.lCpuNs;
        }
        WeckenSammelnEnde();
        if (beobachter != nullptr) beobachter(messung, kontext);
        // A short pass waits for the next tick of the 1-ms grid; a long one
        // gives the processor away for one tick.
        if (zykluszeit < LANGER_DURCHLAUF_US) {
            SleepTillTick();
        } else {
            Sleep(1);
        }
    }
}

namespace {
ZyklusBeobachter zyklusBeobachter = nullptr;
void* zyklusBeobachterKontext = nullptr;
}  // namespace

void ZyklusBeobachterRegistrieren(ZyklusBeobachter beobachter, void* kontext) {
    zyklusBeobachter = beobachter;
    zyklusBeobachterKontext = kontext;
}

uint32_t ThreadZyklus(void*) {
    static const std::atomic<bool> immer{true};
    ZyklusThreadSchleife(immer, zyklusBeobachter, zyklusBeobachterKontext);
    return 0;
}
