// LinMot drives: the start-up of an E1100 and a B1100 on the simulated bus
// (identification, parameter table, polarity list, node reset, start) in
// simulated and in wall time, and the drive work of one 1-ms cycle with 16
// LinMot axes moving (both parsers and the module step of every axis).
//
// "simulierte_ms" is the simulated time the start-up takes; "Prozent_von_1ms"
// the share of the 1-ms cycle budget one cycle's drive work takes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "bench/bench_wiring.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "drives/servo/linmot.h"
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/runtime_init.h"
#include "sim/devices.h"

namespace {

void Anlauf(benchmark::State& state, bool b1100) {
    const int32_t typ = b1100 ? LINMOT_B1100_ANTRIEBSTYP : LINMOT_E1100_ANTRIEBSTYP;
    int64_t simuliert = 0;
    for (auto _ : state) {
        FehlerZustandLoeschen();
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        Speichere(Systemkonfiguration.lAnzahlAchsen, 1u);
        Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[0], static_cast<uint32_t>(typ));
        Speichere(Systemkonfiguration.bSyncFreigabe, 1);
        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        CanMasterStarten();
        std::unique_ptr<SimLinMot> antrieb;
        if (b1100) {
            antrieb = std::make_unique<SimLinMotB1100>(1);
        } else {
            antrieb = std::make_unique<SimLinMotE1100>(1);
        }
        UebernehmeAntriebstypen();
        AchsParameterSatz(0);
        CanKnotenKonfigurieren(1);
        UebernehmeAchsParameter(0);
        Betriebsart = 1;
        InitZyklusZaehler();
        SimulationStarten(ZyklusDurchlauf);
        int ms = 0;
        while (atMCSD[0].lAktionUndKommunikationStatus.load() != LM_INITIALISIERT && ms < 60000) {
            Sleep(1);
            ++ms;
        }
        simuliert = ms;
        const bool erreicht = atMCSD[0].lAktionUndKommunikationStatus.load() == LM_INITIALISIERT;
        SimulationBeenden();
        antrieb.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        if (!erreicht) {
            state.SkipWithError("the drive did not reach its initialised state");
            break;
        }
    }
    state.counters["simulierte_ms"] = static_cast<double>(simuliert);
}

void BM_E1100Anlauf(benchmark::State& state) { Anlauf(state, false); }
void BM_B1100Anlauf(benchmark::State& state) { Anlauf(state, true); }

// 16 axes in the move's echo wait: each cycle the two TPDOs of every drive
// are parsed and every module step runs (no frame goes out).
void BM_SechzehnLinMotAchsenFahren(benchmark::State& state) {
    CanKnotenDatenInitialisieren();
    InitAchsData(-1, 1);
    for (int i = 0; i < ANZAHL_ACHS_RECORDS; ++i) {
        atA[i].lAntriebstyp = LINMOT_E1100_ANTRIEBSTYP;
        atA[i].cKVLFahrauftragZaehler = 3;
        atMCSD[i].lAktionUndKommunikationStatus = LM_MOVE;
        atMCSD[i].lSDOSubStep = 3;
    }
    tCanEmpfangsTelegramm t1{};
    t1.acDaten[1] = 0x20;
    t1.acDaten[2] = 0x02;
    t1.acDaten[3] = 8;
    tCanEmpfangsTelegramm t2{};
    t2.acDaten[4] = 0x30;
    uint32_t position = 0;
    const int64_t start = MonotonNs();
    for (auto _ : state) {
        ++position;
        std::memcpy(t2.acDaten, &position, 4);
        for (uint32_t i = 0; i < static_cast<uint32_t>(ANZAHL_ACHS_RECORDS); ++i) {
            LinMotE1100_TPDO1Empfangen(i, &t1);
            LinMotE1100_TPDO2Empfangen(i, &t2);
            LinMotE1100_Zustandsmaschine(atMCSD[i], atA[i]);
        }
        benchmark::DoNotOptimize(atA[0].lKVLIstPosition.load());
    }
    const double ns =
        static_cast<double>(MonotonNs() - start) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["Prozent_von_1ms"] = ns / 1e6 * 100.0;
    state.counters["je_1ms"] = 1e6 / ns;
    InitAchsData(-1, 1);
    CanKnotenDatenInitialisieren();
}

}  // namespace

BENCHMARK(BM_E1100Anlauf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B1100Anlauf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SechzehnLinMotAchsenFahren);

TVX_BENCHMARK_MAIN();
