// 16 kinoTAR S2 axes on nodes 1..16 of the simulated bus, each with TPDO4 on
// and SYNC every 10 ms: the simulated time from power-on (identification,
// presence check, bus configuration, axis-parameter and unit lists) until
// all 16 report lStatus 6, and the cycle body (receive dispatch and the 16
// node modules) per 1-ms pass while all 16 move.
//
// "Anlauf_simulierte_ms" is the simulated start-up time; "Zyklus_p50_us",
// "Zyklus_p99_us" and "Zyklus_max_us" the cycle body over the moving passes
// against the 1-ms budget ("p99_Prozent_von_1ms").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "axes/axis_record.h"
#include "bench/bench_wiring.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "drives/servo/kinotar_s2.h"
#include "drives/servo/modules.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/kinotar_s2.h"
#include "tests/support/sim_can_bus_setup.h"

namespace {

// Each pass stands for one simulated millisecond, so FAHRT_TAKTE passes are timed while the axes
// move. Start-up is counted in passes as well.
constexpr int ACHSEN = 16;
constexpr int FAHRT_TAKTE = 5000;

// Counts Takt calls since the bus was set up. It sets when SYNC and supervision run, and its
// difference gives the start-up time.
int gTakte = 0;
std::atomic<bool> gMessen{false};
// Reserved before measuring and filled only below capacity, so a pass never allocates. Passes
// beyond FAHRT_TAKTE + 100 are dropped.
std::vector<int64_t> gZeiten;

// Only receive dispatch and the node modules fall inside the timed span; the tick, SYNC request
// and supervision come after it. With gTakte at 10, 20 … a SYNC is requested, and at 1000, 2000 …
// the nodes are supervised.
void Takt() {
    const int64_t start = MonotonNs();
    CanEmpfangBearbeiten();
    CanZyklusAntriebsknoten();
    const int64_t ns = MonotonNs() - start;
    if (gMessen && gZeiten.size() < gZeiten.capacity()) gZeiten.push_back(ns);
    ZyklusZaehler.lZyklusTick.fetch_add(1);
    ++gTakte;
    if (gTakte % 10 == 0) CanSyncAnfordern();
    if (gTakte % 1000 == 0) CanKnotenUeberwachen();
}

// Checks once per 1-ms sleep, ms times at most, then once more. It returns true as soon as the
// condition holds, so a 10000 limit waits up to about 10 s of simulated time.
template <typename F>
bool Warten(F bedingung, int ms) {
    for (int i = 0; i < ms; ++i) {
        if (bedingung()) return true;
        Sleep(1);
    }
    return bedingung();
}

// True only when every one of the 16 axis records shows the same lStatus.
bool Alle(int32_t status) {
    for (int i = 0; i < ACHSEN; ++i)
        if (atA[i].lStatus.load() != status) return false;
    return true;
}

// Same check, but on the node records' action and communication state.
bool AlleIn(int32_t zustand) {
    for (int i = 0; i < ACHSEN; ++i)
        if (atMCSD[i].lAktionUndKommunikationStatus.load() != zustand) return false;
    return true;
}

// Brings up the bus and 16 simulated drives, steps them to moving, times the moving passes, then
// tears everything down so the globals start clean.
void BM_SechzehnKinoTarS2Achsen(benchmark::State& state) {
    int64_t anlauf = 0;
    double p50 = 0;
    double p99 = 0;
    double maximum = 0;
    for (auto _ : state) {
        FehlerZustandLoeschen();
        Betriebsart = 1;
        gTakte = 0;
        gMessen = false;
        gZeiten.clear();
        gZeiten.reserve(FAHRT_TAKTE + 100);
        SimCanBusAufsetzen(Takt);
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        CanMasterStarten();
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        std::vector<std::unique_ptr<SimKinoTarS2Antrieb>> antriebe;
        for (int i = 0; i < ACHSEN; ++i) {
            AchsData& a = atA[i];
            tMCSD& k = atMCSD[i];
            a.lAntriebstyp = 24;
            a.lAchsIndex = i;
            a.lKnotenIndex = i;
            a.lStatus = 0;
            a.fSkalierung = 1.0f;
            a.bAnalogEingangZyklisch = 1;  // TPDO4 on
            k.lType = 24;
            k.lAktionUndKommunikationStatus = 0;
            k.lSDOSubStep = 0;
            k.bErsterStartNachEinschalten = 1;
            CanSetzeRoutingKINOTARS2(i + 1);
            CanSetzeRoutingSdo(i + 1);
            // Drive i answers on node i + 1, matching the routing set just above.
            antriebe.push_back(std::make_unique<SimKinoTarS2Antrieb>(static_cast<uint8_t>(i + 1), 8261, 1000 + i));
        }
        const int start = gTakte;
        // Power-on: the drives boot (boot-up frames) before they answer.
        Sleep(400);
        // Each request flag is cleared when its work is done, so the wait below looks for all 16
        // flags back at 0.
        for (int i = 0; i < ACHSEN; ++i) atA[i].bKVLStarteHoleSlaveDeviceType = 1;
        bool bereit = Warten(
            [] {
                for (int i = 0; i < ACHSEN; ++i)
                    if (atA[i].bKVLStarteHoleSlaveDeviceType.load() != 0) return false;
                return true;
            },
            10000);
        for (int i = 0; i < ACHSEN; ++i) atA[i].bKVLPruefeObSlaveDa = 1;
        bereit = bereit && Warten([] { return Alle(4); }, 10000);
        for (int i = 0; i < ACHSEN; ++i) atA[i].bKVLStarteInitialisierung = 1;
        bereit = bereit && Warten([] { return Alle(6); }, 60000);
        // Passes from set-up until all axes report 6, including the 400-ms boot wait.
        anlauf = gTakte - start;

        // Enable all, then move every axis towards a far target.
        bereit = bereit && Warten(
                               [] {
                                   for (int i = 0; i < ACHSEN; ++i)
                                       if (atA[i].bKVLNeueAchsparameter.load() != 0 ||
                                           atA[i].bKVLNeueRS232Units.load() != 0)
                                           return false;
                                   return AlleIn(KT_IST_INITIALISIERT);
                               },
                               10000);
        for (int i = 0; i < ACHSEN; ++i) atA[i].bKVLMacheFreigabe = 1;
        bereit = bereit && Warten([] { return AlleIn(KT_IST_EINGESCHALTET); }, 20000);
        for (int i = 0; i < ACHSEN; ++i) {
            antriebe[i]->WertSetzen(0x6081, 0, 100000);
            atA[i].lZielPosition = 100000000;
            atA[i].cFahrtrichtung = 1;
            atA[i].bKVLStarteAchse = 1;
        }
        // Timing starts only once all 16 nodes move, so start-up passes never enter gZeiten.
        bereit = bereit && Warten([] { return AlleIn(KT_MOVE); }, 5000);
        gMessen = true;
        Sleep(FAHRT_TAKTE);
        gMessen = false;
        // The run counts only if every axis is still moving after the timed span.
        bereit = bereit && AlleIn(KT_MOVE);
        // The simulation ends before the drives are released and the driver, bus and chip are
        // reset.
        SimulationBeenden();
        antriebe.clear();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        for (int i = 0; i < ACHSEN; ++i) {
            atA[i].lAntriebstyp = 0;
            atA[i].lStatus = 0;
            atA[i].bAnalogEingangZyklisch = 0;
        }
        // A failed bring-up ends the run with an error. The counters then keep their starting
        // zeros.
        if (!bereit || gZeiten.empty()) {
            state.SkipWithError("the 16 axes did not come up and move");
            break;
        }
        // Index percentiles over the sorted times. With n = 5000, p50 is element 2500, p99 is
        // element 4950 and max is element 4999. The min keeps p99 inside the vector when n is
        // small.
        std::sort(gZeiten.begin(), gZeiten.end());
        const size_t n = gZeiten.size();
        p50 = static_cast<double>(gZeiten[n / 2]) / 1000.0;
        p99 = static_cast<double>(gZeiten[std::min(n - 1, n * 99 / 100)]) / 1000.0;
        maximum = static_cast<double>(gZeiten[n - 1]) / 1000.0;
    }
    state.counters["Anlauf_simulierte_ms"] = static_cast<double>(anlauf);
    state.counters["Zyklus_p50_us"] = p50;
    state.counters["Zyklus_p99_us"] = p99;
    state.counters["Zyklus_max_us"] = maximum;
    // p99 in µs against the 1000-µs budget: 250 µs gives 25 %.
    state.counters["p99_Prozent_von_1ms"] = p99 / 10.0;
}

}  // namespace

// One iteration only, since each run performs a whole bring-up and its moving span.
BENCHMARK(BM_SechzehnKinoTarS2Achsen)->Unit(benchmark::kMillisecond)->Iterations(1);

TVX_BENCHMARK_MAIN();
