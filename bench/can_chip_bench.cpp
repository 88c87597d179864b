// Cost of frames through the 82527 model and the simulated bus on one core.
//
// items_per_second / 1000 = frames the model and the bus move per millisecond
// of wall time; the time per iteration is the cost of one frame (one exchange,
// one simulated millisecond) with all its register accesses (about 20 writes to queue it, one read to see
// it gone; 14 reads and writes to take a received frame out of object 15).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "bench/bench_wiring.h"
#include "platform/can_chip.h"
#include "sim/can_bus.h"
#include "sim/canopen_slave.h"

namespace {

void W(uint32_t a, uint8_t w) { Can82527Schreiben(a, w); }
uint8_t R(uint32_t a) { return Can82527Lesen(a); }

void ControllerEinrichten() {
    Can82527TransportSetzen(SimCanBusTransport());
    Can82527Reset();
    W(0x00, 0x41);
    W(0x02, 0x61);
    W(0xAF, 0x03);
    W(0x3F, 0x00);
    W(0x4F, 0x1C);
    const uint8_t masken[10] = {0xF0, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    for (uint32_t i = 0; i < 10; ++i) W(0x06 + i, masken[i]);
    for (uint32_t n : {8u, 15u}) {
        uint32_t b = 0x10 * n;
        W(b + 2, n == 8 ? 0xE0 : 0xF0);
        W(b, 0x99);
        W(b + 1, 0x75);
        W(b + 6, 0x00);
    }
    for (uint32_t n = 10; n <= 14; ++n) {
        uint32_t b = 0x10 * n;
        W(b, 0x55);
        W(b + 1, 0x5B);
        W(b + 2, 0xA0);
        W(b + 6, 0x08);
        W(b, 0xBF);
    }
    W(0x00, 0x0A);
}

void ObjektSenden(uint32_t n, uint16_t cobId, const uint8_t* daten, uint8_t laenge) {
    uint32_t b = 0x10 * n;
    W(b, 0x55);
    W(b + 1, 0xD9);
    W(b + 2, static_cast<uint8_t>(cobId >> 3));
    W(b + 3, static_cast<uint8_t>((cobId & 7) << 5));
    W(b, 0x95);
    W(b + 1, 0xDA);
    for (uint8_t i = 0; i < laenge; ++i) W(b + 7 + i, daten[i]);
    W(b + 6, static_cast<uint8_t>(laenge * 16 + 8));
    W(b + 1, 0xE7);
}

// The interrupt service's take of one frame from object 15.
bool Objekt15Nehmen(uint8_t* slot) {
    if (R(0x5F) != 2) return false;
    slot[0] = R(0xF2);
    slot[1] = R(0xF3);
    for (uint32_t i = 0; i < 8; ++i) slot[2 + i] = R(0xF7 + i);
    slot[10] = static_cast<uint8_t>(R(0xF6) >> 4);
    W(0xF0, 0xFD);
    W(0xF1, 0x7D);
    return (R(0xF1) & 0x0C) != 0x08;
}

class Senke : public SimCanKnoten {
public:
    Senke() : SimCanKnoten("senke") { SimBus().Anhaengen(this); }
    void Empfangen(const CanTelegramm&) override { ++anzahl; }
    uint64_t anzahl = 0;
};

void Vorbereiten() {
    SimBus().Zuruecksetzen();
    SimBus().BitrateBegrenzen(false);
    ControllerEinrichten();
}

void FramesPerMs(benchmark::State& state, uint64_t n) { state.SetItemsProcessed(static_cast<int64_t>(n)); }

// Master to bus: queue into object 10, one bus step delivers and confirms.
void BM_SendenUeberChipUndBus(benchmark::State& state) {
    Vorbereiten();
    Senke senke;
    const uint8_t daten[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint64_t n = 0;
    for (auto _ : state) {
        ObjektSenden(10, 0x201, daten, 8);
        SimBus().Schritt();
        if (((R(0xA1) >> 4) & 3) != 1) state.SkipWithError("frame not confirmed");
        ++n;
    }
    FramesPerMs(state, n);
    SimBus().Zuruecksetzen();
}
BENCHMARK(BM_SendenUeberChipUndBus);

// Bus to master: a burst of frames per step, each taken out of object 15.
void BM_EmpfangenInObjekt15(benchmark::State& state) {
    Vorbereiten();
    Senke senke;
    const int proSchritt = static_cast<int>(state.range(0));
    std::vector<CanTelegramm> buendel(static_cast<size_t>(proSchritt));
    for (int i = 0; i < proSchritt; ++i) {
        buendel[static_cast<size_t>(i)].id = 0x181u + static_cast<uint32_t>(i % 100);
        buendel[static_cast<size_t>(i)].laenge = 8;
    }
    uint8_t slot[11];
    uint64_t n = 0;
    for (auto _ : state) {
        // Delivered one by one with the service in between, as the interrupt
        // thread drains object 15 while frames arrive.
        for (const CanTelegramm& t : buendel) {
            Can82527Empfangen(t);
            if (Objekt15Nehmen(slot)) ++n;
        }
    }
    FramesPerMs(state, n);
    SimBus().Zuruecksetzen();
}
BENCHMARK(BM_EmpfangenInObjekt15)->Arg(1)->Arg(25);

// One SDO exchange: request through object 10, the slave's answer into object 15.
void BM_SdoAustausch(benchmark::State& state) {
    Vorbereiten();
    CanOpenSlave slave(5);
    slave.IdentitaetSetzen(0x00020192, "EPOS2", 251, 1);
    slave.BootVerzoegerungSetzen(0);
    slave.Einschalten();
    SimBus().Schritt();
    W(0x80, 0xFD);
    W(0x81, 0x7D);
    const uint8_t anfrage[8] = {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
    uint8_t slot[11];
    uint64_t n = 0;
    for (auto _ : state) {
        ObjektSenden(10, 0x605, anfrage, 8);
        SimBus().Schritt();
        if (!Objekt15Nehmen(slot) || slot[2] != 0x43) state.SkipWithError("no SDO answer");
        ++n;
    }
    FramesPerMs(state, 2 * n);
    SimBus().Zuruecksetzen();
}
BENCHMARK(BM_SdoAustausch);

// One simulated millisecond of a bus with 49 operational slaves: heartbeats
// every 100 ms, an event TPDO and a SYNC TPDO each, a SYNC every 10 ms, the
// inputs of every fifth slave changing every step. Wall time per simulated ms;
// the items are the frames moved.
void BM_BusMillisekundeMit49Slaves(benchmark::State& state) {
    Vorbereiten();
    std::vector<std::unique_ptr<CanOpenSlave>> slaves;
    for (uint8_t id = 1; id <= 49; ++id) {
        auto s = std::make_unique<CanOpenSlave>(id);
        s->ObjektAnlegen(0x6000, 1, Zugriff::NurLesen, 4, 0, true);
        s->ObjektAnlegen(0x6000, 2, Zugriff::NurLesen, 4, 0, true);
        s->ObjektAnlegen(0x1017, 0, Zugriff::LesenSchreiben, 2, 100);
        s->PdoStandard(false, 1, {0x60000120}, 255);
        s->PdoStandard(false, 2, {0x60000220}, 1);
        s->BootVerzoegerungSetzen(0);
        s->Einschalten();
        slaves.push_back(std::move(s));
    }
    SimBus().Schritt();
    CanTelegramm start;
    start.laenge = 2;
    start.daten[0] = 0x01;
    SimBus().Einspeisen(start);
    SimBus().Schritt();
    uint8_t slot[11];
    uint64_t schritt = 0;
    const uint64_t vorher = SimBus().Statistik().telegramme;
    for (auto _ : state) {
        ++schritt;
        // Every fifth slave changes its input each ms.
        for (size_t i = 0; i < slaves.size(); i += 5) slaves[i]->WertSetzen(0x6000, 1, schritt);
        if (schritt % 10 == 0) {
            CanTelegramm sync;
            sync.id = 0x080;
            SimBus().Einspeisen(sync);
        }
        SimBus().Schritt();
        while (Objekt15Nehmen(slot)) {
        }
        for (uint8_t code = R(0x5F); code != 0; code = R(0x5F)) {
            if (code == 10) {
                W(0x80, 0xFD);
                W(0x81, 0x7D);
            } else if (code == 1) {
                R(0x01);
            } else {
                break;
            }
        }
    }
    FramesPerMs(state, SimBus().Statistik().telegramme - vorher);
    slaves.clear();
    SimBus().Zuruecksetzen();
}
BENCHMARK(BM_BusMillisekundeMit49Slaves);

}  // namespace

TVX_BENCHMARK_MAIN()
