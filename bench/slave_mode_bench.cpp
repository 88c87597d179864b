// Slave mode and the PC tool's manual mode.
//
// BM_SlaveSchritt: one slave-mode step (state 31) with 16 axes under command
// 6, each in the moving state of its automaton with the history recording,
// against the 1-ms budget ("Prozent_von_1ms").
//
// BM_PcManuellWarten: the CPU time the operating-mode thread spends per second
// of wall time while the PC tool's manual mode waits, in its command loop and
// in the readiness wait of its entry ("cpu_ms_je_s"). The 10-ms counter runs
// from a thread of its own, as the control cycle would drive it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "bench/bench_wiring.h"
#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/state_machine.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/operating_mode.h"
#include "runtime/slave_mode.h"
#include "service/pc_protocol.h"

namespace {

constexpr int32_t BENCH_TYP = 15;

// A drive that keeps every move running.
void LaufenderAntrieb(tMCSD&, AchsData& a) {
    a.bKVLStarteAchse = 0;
    a.lKVLIstPosition.fetch_add(1);
    a.bKVLNeueIstPosition = 1;
}

void SechzehnAchsenUnterKommando() {
    InitAchsData(-1, 1);
    Speichere(Systemkonfiguration.lAnzahlAchsen, ANZAHL_ACHS_RECORDS);
    AntriebsModulRegistrieren(BENCH_TYP, LaufenderAntrieb);
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        AchsData& a = atA[i];
        a.lAntriebstyp = BENCH_TYP;
        a.bParameterUebernommen = 1;
        a.FreigabeMode = 1;
        a.fSkalierung = 1.0f;
        a.lStatus = 18;
        a.bHistorieAktiv = 1;
        a.fGeschwindigkeit = 10.0f;
        a.wSlaveKommando = 6;
        a.fSlaveZielPosition = 1000.0f;
        a.fSlaveGeschwindigkeit = 10.0f;
        a.fSlaveRampe = 100.0f;
        a.sSlaveZustand = 12;
    }
    Betriebsart = 31;
    SlaveAktiv = 1;
}

void BM_SlaveSchritt(benchmark::State& state) {
    SechzehnAchsenUnterKommando();
    const int64_t start = MonotonNs();
    for (auto _ : state) {
        ZyklusZaehler.lZyklusTick += 1;
        SlaveBetriebsartZyklus();
        benchmark::ClobberMemory();
    }
    const double ns = static_cast<double>(MonotonNs() - start) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["Prozent_von_1ms"] = ns / 1e6 * 100.0;
    for (const AchsData& a : atA)
        if (a.sSlaveZustand.load() != 12) state.SkipWithError("an automaton left the moving state");
    SlaveAktiv = 0;
    Betriebsart = 0;
    AntriebsModulRegistrieren(BENCH_TYP, nullptr);
    InitAchsData(-1, 1);
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
}
BENCHMARK(BM_SlaveSchritt);

// Range 0: the command loop (no axis); 1: the readiness wait of the entry
// (one axis that never becomes ready).
void BM_PcManuellWarten(benchmark::State& state) {
    const bool bereitschaft = state.range(0) != 0;
    InitAchsData(-1, 1);
    FehlerZustandLoeschen();
    Speichere(Systemkonfiguration.lAnzahlAchsen, bereitschaft ? 1 : 0);
    if (bereitschaft) {
        atA[0].lAntriebstyp = 99;  // no module: nothing moves it out of its state
        atA[0].FreigabeMode = 1;
        atA[0].lStatus = 1;
    }
    std::atomic<bool> laeuft{true};
    std::thread zaehler([&] {
        while (laeuft.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ZyklusZaehler.lZaehler10ms += 1;
            lAntwortZeitPc = ZyklusZaehler.lZaehler10ms.load();
        }
    });
    PcAuftrag.bNeuesKommando = 0;
    std::atomic<bool> fertig{false};
    std::thread modus([&] {
        WINTVXManuell();
        fertig = true;
    });
    // Past the entry's first 100 ms, then one measured second.
    std::this_thread::sleep_for(std::chrono::milliseconds(bereitschaft ? 200 : 600));
    double cpuMs = 0.0;
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpuMs = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    }
    state.counters["cpu_ms_je_s"] = cpuMs;
    // End the mode with command 1 (after the entry has given up, if it waits).
    while (!fertig.load()) {
        PcAuftrag.lSubBefehl = 1;
        PcAuftrag.lIndex = 0;
        PcAuftrag.bNeuesKommando = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    modus.join();
    laeuft = false;
    zaehler.join();
    InitAchsData(-1, 1);
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
    Betriebsart = 0;
}
BENCHMARK(BM_PcManuellWarten)->Arg(0)->Arg(1)->ArgName("bereitschaft")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

TVX_BENCHMARK_MAIN()
