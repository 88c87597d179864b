// 16 BK5120 bus couplers, each with two counter terminals, on CAN-IDs 17..32
// of the simulated bus:
// - BM_SechzehnKopplerAnlauf: the simulated time from power-on until all 16
//   report state 22 ("simulierte_ms").
// - BM_SechzehnKopplerZyklus: ten passes of the control cycle (one SYNC
//   period) in which every coupler's inputs change once (so each sends its
//   TPDO1) and all their outputs change and are flushed as RPDOs; timed is
//   the controller's cycle body only, not the simulated devices: the mean
//   and the longest pass ("us_je_Durchlauf", "us_laengster") and the mean's
//   share of the 1-ms budget ("Prozent_von_1ms").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_wiring.h"
#include "can/classification.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "devices/devices.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/runtime_init.h"
#include "sim/devices.h"

namespace {

constexpr int KOPPLER = 16;
constexpr uint8_t ERSTE_ID = 17;

int64_t gZyklusNs = 0;
int64_t gLaengsterNs = 0;
int64_t gDurchlaeufe = 0;

// The cycle body, timed; the simulated bus steps outside it.
void GemessenerDurchlauf() {
    const int64_t start = MonotonNs();
    ZyklusDurchlauf();
    const int64_t dauer = MonotonNs() - start;
    gZyklusNs += dauer;
    if (dauer > gLaengsterNs) gLaengsterNs = dauer;
    ++gDurchlaeufe;
}

struct tMaschine {
    std::unique_ptr<tRemanentBereich> bereich = std::make_unique<tRemanentBereich>();
    std::vector<std::unique_ptr<SimBk5120>> koppler;

    tMaschine() {
        RemanentBereich = bereich.get();
        pFehlerHistorieIndex = &bereich->lFehlerHistorieIndex;
        FehlerHistorie = bereich->FehlerHistorie;
        NRegister = bereich->NRegister;
        FehlerZustandLoeschen();
        std::memset(&Systemkonfiguration, 0, sizeof Systemkonfiguration);
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        CanZaehlerDatenInitialisieren();
        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        CanMasterStarten();
        SimIoBloecke bloecke;
        bloecke.digitalEin = 4;
        bloecke.digitalAus = 4;
        for (int i = 0; i < KOPPLER; ++i) {
            koppler.push_back(std::make_unique<SimBk5120>(static_cast<uint8_t>(ERSTE_ID + i), bloecke));
            koppler.back()->SonderklemmenSetzen(5101, 5111);
        }
        Betriebsart = 1;
        VaduvLebenszeichen = 1000000;
        InitZyklusZaehler();
        gZyklusNs = 0;
        gDurchlaeufe = 0;
        SimulationStarten(GemessenerDurchlauf);
    }

    ~tMaschine() {
        SimulationBeenden();
        koppler.clear();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        CanZaehlerDatenInitialisieren();
        RemanentBereich = nullptr;
    }

    // Power-on: the couplers boot, the master's requests bring each node up.
    // The simulated milliseconds until all 16 are in state 22, or -1.
    int Hochfahren() {
        Sleep(400);
        for (int i = 0; i < KOPPLER; ++i) {
            const uint8_t id = static_cast<uint8_t>(ERSTE_ID + i);
            tMCSD& k = atMCSD[id - 1];
            k.lType = IO_TYP_BK5120;
            CanSetzeRoutingIoModul(id);
            k.bPruefeObSlaveDa = 1;
            k.bStarteHoleSlaveDeviceType = 1;
            k.bStarteInitialisierung = 1;
        }
        for (int ms = 400; ms < 60000; ++ms) {
            bool alle = true;
            for (int i = 0; i < KOPPLER && alle; ++i) {
                alle = atMCSD[ERSTE_ID - 1 + i].lAktionUndKommunikationStatus.load() == CANIO_IST_INITIALISIERT;
            }
            if (alle) return ms;
            Sleep(1);
        }
        return -1;
    }
};

void BM_SechzehnKopplerAnlauf(benchmark::State& state) {
    int ms = 0;
    for (auto _ : state) {
        tMaschine m;
        ms = m.Hochfahren();
        if (ms < 0) {
            state.SkipWithError("not every coupler reached state 22");
            break;
        }
    }
    state.counters["simulierte_ms"] = ms;
}

void BM_SechzehnKopplerZyklus(benchmark::State& state) {
    tMaschine m;
    if (m.Hochfahren() < 0) {
        state.SkipWithError("not every coupler reached state 22");
        return;
    }
    Speichere(Systemkonfiguration.bCanProzessdaten, 1);
    gZyklusNs = 0;
    gLaengsterNs = 0;
    gDurchlaeufe = 0;
    uint8_t wert = 0;
    for (auto _ : state) {
        ++wert;
        for (auto& k : m.koppler) k->WertSetzen(0x6000, 1, wert);
        for (int i = 0; i < KOPPLER; ++i) {
            const tMCSD& k = atMCSD[ERSTE_ID - 1 + i];
            if (k.pRpdoDaten[0] == nullptr) continue;
            const auto wort = static_cast<uint32_t>(k.pRpdoDaten[0] - Ausgaenge);
            Ausgaenge[wort] = static_cast<uint16_t>(wert * 257);
            AusgangGeaendert[wort / 4] = 1;
        }
        Sleep(10);
    }
    const double us = gDurchlaeufe > 0 ? static_cast<double>(gZyklusNs) / static_cast<double>(gDurchlaeufe) / 1000.0 : 0;
    state.counters["us_je_Durchlauf"] = us;
    state.counters["us_laengster"] = static_cast<double>(gLaengsterNs) / 1000.0;
    state.counters["Prozent_von_1ms"] = us / 10.0;
    if (Fehlernummer.load() != 0) {
        std::fprintf(stderr, "error %d\n", Fehlernummer.load());
        state.SkipWithError("a system error was raised");
    }
}

}  // namespace

BENCHMARK(BM_SechzehnKopplerAnlauf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SechzehnKopplerZyklus)->Unit(benchmark::kMicrosecond);

TVX_BENCHMARK_MAIN();
