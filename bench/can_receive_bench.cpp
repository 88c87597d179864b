// Receive path on one core: the 82527 model, the interrupt service, the
// receive ring and the dispatcher.
//
// BM_ChipRingDispatch: a frame reaches the controller, the interrupt service
// takes it into the ring (as the interrupt thread does, once per frame), and
// every 20 frames the dispatcher hands them to their parsers, as one control
// cycle does. items_per_second / 1000 = frames per millisecond the whole path
// sustains; one iteration = one frame.
//
// BM_Dispatch: only the dispatcher: 20 frames are put into the ring as the
// service leaves them and one dispatcher call routes them (TPDO copies into
// the input image, SDO answers into node records, drive parsers, counter
// PDOs). Time per item = cost of one dispatched frame, its slot write
// included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "axes/registration.h"
#include "can/driver.h"
#include "can/receive.h"
#include "can/routing.h"
#include "core/start_sequence.h"
#include "core/startup.h"
#include "devices/registration.h"
#include "drives/registration.h"
#include "platform/can_chip.h"
#include "platform/platform.h"

namespace {

struct Rahmen {
    uint32_t cobId;
    uint8_t dlc;
};

// A mix as a bus with I/O couplers and drives produces it.
const std::vector<Rahmen>& Mischung() {
    static const std::vector<Rahmen> m = {
        {0x191, 8}, {0x291, 8}, {0x192, 4}, {0x193, 2}, {0x181, 8}, {0x281, 8}, {0x182, 8}, {0x282, 8},
        {0x591, 8}, {0x1C1, 8}, {0x094, 8}, {0x2C5, 6}, {0x394, 8}, {0x494, 8}, {0x183, 8}, {0x283, 8},
        {0x1B5, 8}, {0x2B5, 8}, {0x3B5, 8}, {0x4B5, 8},
    };
    return m;
}

void Einrichten() {
    static bool fertig = false;
    if (fertig) return;
    fertig = true;
    // The drive and device parsers, as the start-up enters them.
    RegistriereAchsen();
    RegistriereAntriebsModule();
    RegistriereGeraeteModule();
    Speichermedium = 0;
    Startsequenzschritt = 15;
    // Set up in simulation so that no interrupt thread runs beside the
    // benchmark; the service is then called directly.
    SimulationStarten(nullptr);
    Can82527TransportSetzen(SimCanBusTransport());
    Can82527Reset();
    CanRoutingTabelleInitialisieren();
    for (uint32_t n = 17; n <= 32; ++n) CanSetzeRoutingIoModul(n);
    CanSetzeRoutingTyp22(1);
    CanSetzeRoutingKINOTARS2(2);
    CanSetzeRoutingTyp16(3);
    CanSetzeRoutingPnoz();
    CanRouteSetzen(0x2C5, CAN_ART_ZAEHLER1, 0);
    CanStarteMitBaudrate();
    CanTreiberZuruecksetzen();
    SimulationBeenden();
}

CanTelegramm Telegramm(const Rahmen& r, uint32_t nummer) {
    CanTelegramm t;
    t.id = r.cobId;
    t.laenge = r.dlc;
    for (uint8_t i = 0; i < 8; ++i) t.daten[i] = static_cast<uint8_t>(nummer + i);
    return t;
}

void BM_ChipRingDispatch(benchmark::State& state) {
    Einrichten();
    const auto& mischung = Mischung();
    std::vector<CanTelegramm> telegramme;
    for (uint32_t i = 0; i < mischung.size(); ++i) telegramme.push_back(Telegramm(mischung[i], i));
    size_t i = 0;
    uint32_t imRing = 0;
    for (auto _ : state) {
        Can82527Empfangen(telegramme[i]);
        CanInterruptBearbeiten();
        if (++imRing == CAN_EMPFANG_BUDGET) {
            CanEmpfangBearbeiten();
            imRing = 0;
        }
        if (++i == telegramme.size()) i = 0;
    }
    while (CanEmpfangsRingBelegt() > 0) CanEmpfangBearbeiten();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["lost"] = static_cast<double>(lAnzahlCanLostMessage.load());
}
BENCHMARK(BM_ChipRingDispatch);

void BM_Dispatch(benchmark::State& state) {
    Einrichten();
    const auto& mischung = Mischung();
    for (auto _ : state) {
        for (uint32_t k = 0; k < CAN_EMPFANG_BUDGET; ++k) {
            const Rahmen& r = mischung[k];
            tCanEmpfangsTelegramm* slot = CanEmpfangsRingSchreibPlatz();
            slot->cArbitration0 = static_cast<uint8_t>(r.cobId >> 3);
            slot->cArbitration1 = static_cast<uint8_t>((r.cobId & 7) << 5);
            for (uint8_t b = 0; b < 8; ++b) slot->acDaten[b] = static_cast<uint8_t>(k + b);
            slot->cLaenge = r.dlc;
            CanEmpfangsRingWeiter();
        }
        CanEmpfangBearbeiten();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CAN_EMPFANG_BUDGET);
}
BENCHMARK(BM_Dispatch);

}  // namespace

BENCHMARK_MAIN();
