// The CAN part of the 1-ms cycle body under the load of four remote consoles
// polling the object server at full rate and 16 RFID units in operation
// sending their TPDOs. Each console sends its next request as soon as it has
// the answer to its previous one (the server answers a request in the cycle
// after it arrived); with argument 1 four TPDOs of the units arrive every
// simulated millisecond as well (a 1-Mbit/s bus carries about eight 8-byte
// frames per millisecond), with argument 0 none. Timed is the cycle's CAN work
// alone (receive dispatch, I/O node pass with the 16 RFID machines and the
// four server contexts, output flush); the simulated bus is stepped outside
// the measurement.
//
// "Prozent_von_1ms" is the share of the 1-ms cycle budget one cycle takes;
// "Antworten_je_ms" the answers the consoles got per simulated millisecond.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_wiring.h"
#include "can/classification.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "devices/devices.h"
#include "devices/object_server.h"
#include "devices/rfid.h"
#include "interpreter/output_flush.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "runtime/cycle.h"
#include "sim/can_bus.h"
#include "sim/remote_console.h"

namespace {

constexpr int ANZAHL_KONSOLEN = 4;
constexpr int TPDOS_JE_MS = 4;

// The cycle's CAN work, timed; the simulated clock runs it after the bus step.
int64_t gTaktNs = 0;
void GemessenerTakt() {
    const int64_t start = MonotonNs();
    CanEmpfangBearbeiten();
    CanZyklusIoKnoten();
    AusgaengeAnModuleSenden();
    gTaktNs = MonotonNs() - start;
}

CanTelegramm Tpdo(int einheit, int pdo, uint32_t zaehler) {
    CanTelegramm t;
    t.id = static_cast<uint32_t>(0x180 + 0x100 * pdo + 33 + einheit);
    t.laenge = 8;
    for (int i = 0; i < 8; ++i) t.daten[i] = static_cast<uint8_t>(zaehler + i);
    if (pdo == 0) t.daten[0] = static_cast<uint8_t>(0x03 | (zaehler & 0x04));
    return t;
}

void BM_KonsolenUndRfidEinheiten(benchmark::State& state) {
    std::vector<uint8_t> bereich(sizeof(tRemanentBereich));
    auto* b = reinterpret_cast<tRemanentBereich*>(bereich.data());
    RemanentBereich = b;
    NRegister = b->NRegister;
    RRegister = b->RRegister;
    Merker = b->Merker;
    StringVariablen = b->StringVariablen;
    pFehlerHistorieIndex = &b->lFehlerHistorieIndex;
    FehlerHistorie = b->FehlerHistorie;
    FehlerZustandLoeschen();
    Betriebsart = 1;
    SimulationStarten(GemessenerTakt);
    SimBus().Zuruecksetzen();
    SimBus().BitrateBegrenzen(false);
    Can82527TransportSetzen(SimCanBusTransport());
    Can82527Reset();
    const int gestartet = CanMasterStarten();
    CanServerInitialisieren();
    InitRFIDGeraetData();
    for (int r = ERSTER_RFID_KNOTEN; r <= LETZTER_RFID_KNOTEN; ++r) {
        tMCSD& k = atMCSD[r];
        k.lType = IO_TYP_DTM425;
        k.lAktionUndKommunikationStatus = DTM_LAEUFT;
        RFIDGeraetData[r - ERSTER_RFID_KNOTEN].lType = IO_TYP_DTM425;
        CanSetzeRoutingRfid(KnotenIdVonIndex(r));
    }
    std::vector<std::unique_ptr<SimFernkonsole>> konsolen;
    for (int i = 0; i < ANZAHL_KONSOLEN; ++i) konsolen.push_back(std::make_unique<SimFernkonsole>(63 - i));
    constexpr uint16_t OBJEKTE[ANZAHL_KONSOLEN] = {0x3001, 0x3201, 0x2101, 0x2801};

    size_t gestellt[ANZAHL_KONSOLEN] = {};
    uint32_t zaehler = 0;
    int64_t gemessen = 0;
    for (auto _ : state) {
        // Each console asks again as soon as its previous answer is in.
        for (int i = 0; i < ANZAHL_KONSOLEN; ++i) {
            if (konsolen[i]->AnzahlAntworten() < gestellt[i]) continue;
            konsolen[i]->Lesen(OBJEKTE[i], static_cast<uint8_t>(zaehler & 0x3F), 4);
            ++gestellt[i];
        }
        std::vector<CanTelegramm> tpdos;
        for (int j = 0; j < TPDOS_JE_MS; ++j) {
            const uint32_t n = zaehler * TPDOS_JE_MS + static_cast<uint32_t>(j);
            tpdos.push_back(Tpdo(static_cast<int>(n % 16), static_cast<int>((n / 16) % 4), zaehler));
        }
        if (state.range(0) != 0) SimBus().BuendelEinspeisen(tpdos);
        Sleep(1);
        gemessen += gTaktNs;
        state.SetIterationTime(static_cast<double>(gTaktNs) * 1e-9);
        ++zaehler;
    }
    size_t antworten = 0;
    for (const auto& k : konsolen) antworten += k->AnzahlAntworten();
    const double iterationen = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["Prozent_von_1ms"] = static_cast<double>(gemessen) / iterationen / 1e6 * 100.0;
    state.counters["Antworten_je_ms"] = static_cast<double>(antworten) / iterationen;
    if (gestartet != 0) state.SkipWithError("the CAN master did not start");
    konsolen.clear();
    CanTreiberZuruecksetzen();
    SimBus().Zuruecksetzen();
    Can82527Reset();
    CanRoutingTabelleInitialisieren();
    CanKnotenDatenInitialisieren();
    CanServerInitialisieren();
    InitRFIDGeraetData();
    SimulationBeenden();
}

}  // namespace

BENCHMARK(BM_KonsolenUndRfidEinheiten)->UseManualTime()->Iterations(20000)->Arg(0)->Arg(1);

TVX_BENCHMARK_MAIN();
