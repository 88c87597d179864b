// One pass of the axis state machines of all 16 axes while all 16 move, the
// work the 10-ms part of the control cycle (and the sequence step) does, with
// and without the drive step of each axis and the control-input check.
//
// "Prozent_von_1ms" is the share of the 1-ms cycle budget one iteration takes
// (wall time), "je_1ms" how many iterations would fit into one cycle.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_wiring.h"
#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/state_machine.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/process_image.h"
#include "platform/platform.h"
#include "platform/shared.h"

namespace {

constexpr int32_t BENCH_TYP = 15;

// A drive that keeps every move running: the command bytes are taken and the
// axis stays in 18 with a fresh actual position.
void LaufenderAntrieb(tMCSD&, AchsData& a) {
    a.bKVLStarteAchse = 0;
    a.lKVLIstPosition.fetch_add(1);
    a.bKVLNeueIstPosition = 1;
}

// 16 configured axes in state 18 with an armed input stop whose input stays at
// its level, status outputs configured, the control inputs configured and
// the group state slots in use.
void SechzehnFahrendeAchsen(bool historie) {
    for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
    InitAchsData(-1, 1);
    Speichere(Systemkonfiguration.lAnzahlAchsen, ANZAHL_ACHS_RECORDS);
    AntriebsModulRegistrieren(BENCH_TYP, LaufenderAntrieb);
    for (auto& w : Eingaenge) w = 0xFFFF;
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        AchsData& a = atA[i];
        a.lAntriebstyp = BENCH_TYP;
        a.bParameterUebernommen = 1;
        a.FreigabeMode = 1;
        a.fSkalierung = 1.0f;
        a.lStatus = 18;
        a.bHistorieAktiv = historie ? 1 : 0;
        a.pEingangsStopWort = reinterpret_cast<const uint16_t*>(&Eingaenge[i]);
        a.cEingangsStopBit = static_cast<int8_t>(i % 16);
        a.cEingangsStopPegel = 1;
        a.lEingangsStop1Modus = 2;
        a.lEingangsStop2Modus = 2;
        a.lGestopptAusgang = 1 + 3 * i;
        a.lAusAusgang = 2 + 3 * i;
        a.pGruppenStatus = &AchsGruppenStatusTabelle[1 + i % 4][i];
        const uint16_t* wort = reinterpret_cast<const uint16_t*>(&Eingaenge[100 + i]);
        a.bSteuerEingaengeAktiv = 1;
        a.lStopEingang = 1601 + 16 * i;
        a.pStopEingangWort = wort;
        a.wStopEingangMaske = 1;
        a.lStartEingang = 1602 + 16 * i;
        a.pStartEingangWort = wort;
        a.wStartEingangMaske = 2;
        a.lAusEingang = 1603 + 16 * i;
        a.pAusEingangWort = wort;
        a.wAusEingangMaske = 4;
        a.lEinEingang = 1604 + 16 * i;
        a.pEinEingangWort = wort;
        a.wEinEingangMaske = 8;
        a.wStopEingangAlt = 1;
        a.wStartEingangAlt = 2;
        a.wAusEingangAlt = 4;
        a.wEinEingangAlt = 8;
    }
}

void Abbauen(benchmark::State& state) {
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i)
        if (atA[i].lStatus.load() != 18) state.SkipWithError("an axis left the moving state");
    AntriebsModulRegistrieren(BENCH_TYP, nullptr);
    InitAchsData(-1, 1);
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0);
}

void Anteil(benchmark::State& state, int64_t startNs) {
    const double nsJeDurchlauf =
        static_cast<double>(MonotonNs() - startNs) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["Prozent_von_1ms"] = nsJeDurchlauf / 1e6 * 100.0;
    state.counters["je_1ms"] = 1e6 / nsJeDurchlauf;
}

// The state machines of the 16 moving axes, one pass each.
void BM_ZustandsmaschinenSechzehnFahrend(benchmark::State& state) {
    SechzehnFahrendeAchsen(state.range(0) != 0);
    const int64_t start = MonotonNs();
    for (auto _ : state) {
        ZyklusZaehler.lZaehler10ms += 1;
        AchsenBearbeiteZustandsmaschine();
        benchmark::ClobberMemory();
    }
    Anteil(state, start);
    Abbauen(state);
}
BENCHMARK(BM_ZustandsmaschinenSechzehnFahrend)->Arg(0)->Arg(1)->ArgName("historie");

// The 10-ms axis work of a cycle in automatic mode: state machines, drive
// steps and the control-input check of the 16 moving axes.
void BM_AchsArbeitEinesZyklus(benchmark::State& state) {
    SechzehnFahrendeAchsen(false);
    const int64_t start = MonotonNs();
    for (auto _ : state) {
        ZyklusZaehler.lZaehler10ms += 1;
        AchsenBearbeiteZustandsmaschine();
        AchsenBearbeiteAntriebe();
        AchsenPruefeSteuerEingaenge();
        benchmark::ClobberMemory();
    }
    Anteil(state, start);
    Abbauen(state);
}
BENCHMARK(BM_AchsArbeitEinesZyklus);

// One pass of a single axis, for the cost per axis.
void BM_EineAchse(benchmark::State& state) {
    SechzehnFahrendeAchsen(false);
    const int64_t start = MonotonNs();
    for (auto _ : state) {
        AchseZustandsmaschine(atA[7]);
        benchmark::ClobberMemory();
    }
    Anteil(state, start);
    Abbauen(state);
}
BENCHMARK(BM_EineAchse);

}  // namespace

TVX_BENCHMARK_MAIN()
