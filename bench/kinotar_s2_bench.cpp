// kinoTAR S2 drives: a whole-list transfer with restart of a 447-entry
// CommObj list against the simulated drive (load, busy poll, every writable
// entry, the two names, save, node reset and new configuration), in simulated
// and in wall time with its SDO count, and the cycle body's time while it runs.
//
// "simulierte_ms" is the simulated time of the transfer up to the node's
// return to "13 IST_INITIALISIERT"; "SDO_Anfragen" the requests the drive
// answered; "Zyklus_Mittel_us" / "Zyklus_Max_us" the cycle body (receive
// dispatch and node modules) per 1-ms pass; "Prozent_von_1ms" the mean share
// of the 1-ms budget.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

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
#include "drives/servo/kinotar_s2_parameter.h"
#include "drives/servo/modules.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/kinotar_s2.h"
#include "tests/support/sim_can_bus_setup.h"

namespace {

int gTakte = 0;
int64_t gZyklusNs = 0;
int64_t gZyklusMaxNs = 0;
int64_t gZyklen = 0;

// The cycle body as the drive tests run it, timed.
void Takt() {
    const int64_t start = MonotonNs();
    CanEmpfangBearbeiten();
    CanZyklusAntriebsknoten();
    ZyklusZaehler.lZyklusTick.fetch_add(1);
    ++gTakte;
    if (gTakte % 10 == 0) CanSyncAnfordern();
    if (gTakte % 1000 == 0) CanKnotenUeberwachen();
    const int64_t ns = MonotonNs() - start;
    gZyklusNs += ns;
    if (ns > gZyklusMaxNs) gZyklusMaxNs = ns;
    ++gZyklen;
}

bool Warten(const std::atomic<int32_t>& status, int32_t wert, int ms) {
    for (int i = 0; i < ms && status.load() != wert; ++i) Sleep(1);
    return status.load() == wert;
}

bool Zustand13(int ms) {
    for (int i = 0; i < ms; ++i) {
        if (atMCSD[0].lAktionUndKommunikationStatus.load() == KT_IST_INITIALISIERT &&
            atA[0].bKVLNeueAchsparameter.load() == 0 && atA[0].bKVLMacheResetLeistungsteil.load() == 0 &&
            atMCSD[0].bUebertrageAntriebsparameter.load() == 0)
            return true;
        Sleep(1);
    }
    return false;
}

void BM_GanzeListeUebertragen(benchmark::State& state) {
    int64_t simuliert = 0;
    uint32_t sdo = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FehlerZustandLoeschen();
        Betriebsart = 1;
        gTakte = 0;
        SimCanBusAufsetzen(Takt);
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        CanMasterStarten();
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        AchsData& a = atA[0];
        tMCSD& k = atMCSD[0];
        a.lAntriebstyp = 24;
        a.lAchsIndex = 0;
        a.lKnotenIndex = 0;
        a.lStatus = 0;
        a.fSkalierung = 1.0f;
        k.lType = 24;
        k.lAktionUndKommunikationStatus = 0;
        k.lSDOSubStep = 0;
        CanSetzeRoutingKINOTARS2(1);
        CanSetzeRoutingSdo(1);
        auto antrieb = std::make_unique<SimKinoTarS2Antrieb>(1, 8261, 4711);
        Sleep(400);
        a.bKVLStarteHoleSlaveDeviceType = 1;
        for (int i = 0; i < 5000 && a.bKVLStarteHoleSlaveDeviceType.load() != 0; ++i) Sleep(1);
        a.bKVLPruefeObSlaveDa = 1;
        bool bereit = Warten(a.lStatus, 4, 5000);
        a.bKVLStarteInitialisierung = 1;
        bereit = bereit && Warten(a.lStatus, 6, 30000) && Zustand13(5000);
        bereit = bereit && kinoTARS2_LadeCommObjListe(a) == 0;
        CommObjEintrag* e = kinoTARS2_CommObjListe(a);
        for (int32_t i = 0; bereit && i < kinoTARS2_CommObjAnzahl(a); ++i) {
            antrieb->CommObjSetzen(e[i].id, 0);
            e[i].wert = e[i].id;
        }
        const uint32_t sdoVorher = antrieb->AnzahlSdoAnfragen();
        gZyklusNs = 0;
        gZyklusMaxNs = 0;
        gZyklen = 0;
        const int start = gTakte;
        state.ResumeTiming();

        k.bUebertrageAntriebsparameter = 5;
        const bool fertig = bereit && Zustand13(120000);

        state.PauseTiming();
        simuliert = gTakte - start;
        sdo = antrieb->AnzahlSdoAnfragen() - sdoVorher;
        SimulationBeenden();
        antrieb.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        a.bCommObjListeAngelegt = 0;
        a.lAntriebstyp = 0;
        std::memset(Konfiguration.AchsDaten, 0, sizeof Konfiguration.AchsDaten);
        state.ResumeTiming();
        if (!fertig) {
            state.SkipWithError("the transfer did not end in state 13");
            break;
        }
    }
    state.counters["simulierte_ms"] = static_cast<double>(simuliert);
    state.counters["SDO_Anfragen"] = sdo;
    const double mittel = gZyklen > 0 ? static_cast<double>(gZyklusNs) / static_cast<double>(gZyklen) : 0.0;
    state.counters["Zyklus_Mittel_us"] = mittel / 1000.0;
    state.counters["Zyklus_Max_us"] = static_cast<double>(gZyklusMaxNs) / 1000.0;
    state.counters["Prozent_von_1ms"] = mittel / 1e6 * 100.0;
}

}  // namespace

BENCHMARK(BM_GanzeListeUebertragen)->Unit(benchmark::kMillisecond)->Iterations(3);

TVX_BENCHMARK_MAIN();
