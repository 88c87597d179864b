// The whole controller under load, its cycle thread beside a bare real-time
// timer thread of the same priority.
//
// The controller starts as `make run` starts it (the stand-in panel plays the
// system console), on an empty simulated bus and a new data folder, so the
// first start creates 16 virtual axes. The PC tool's protocol then downloads
// a START program that runs 63 more: 16 move one axis each back and forth for
// ever, 47 count in arithmetic loops, and START loops too, so 64 slots are
// busy. Meanwhile both Modbus servers (data server: libmodbus clients reading
// and writing N-registers; console server: pooled clients from 127.0.0.3
// reading the system unit) and the PC server (state and register requests)
// are driven as fast as they answer.
// Reported for the cycle thread over the measured seconds: pass time
// p50/p99/p99.9/max beside a fixed piece of work of the bare timer, wake-up
// lateness beside the bare timer's (their ratio is the figure; the absolute
// lateness on a shared machine is the machine's), its page faults (getrusage
// per thread), and the time the host stole from this machine if it is a
// virtual one. Then each pass and each work of the bare timer over 100 us is
// judged by what the same thread saw at that moment: switched out by another
// thread, without the processor for most of it (stolen by the host), at the
// same time as a stall of the other thread, or after a wake-up over 200 us
// late; the longest pass with none of these is the figure to set beside the
// bare timer's longest work. The bare timer's work reads the clock every few
// steps, so that its largest gap shows how long the machine can stop a
// thread whose work cannot take long, also where that time is counted as the
// thread's own processor time.
// TVX_LOAD_BENCH_ROH=file writes every measured pass and round to the file.
//
//   bench_load_bench [seconds, default 60] [clients per Modbus server, default 8]
#include <modbus.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "axes/axis_record.h"
#include "core/pass_phases.h"
#include "bench/bench_ports.h"
#include "bench/bench_wiring.h"
#include "bench/cycle_measurement.h"
#include "interpreter/slots.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"
#include "sim/panel.h"
#include "tests/service/pc_client.h"
#include "tests/support/stack_depths.h"

namespace {

constexpr int64_t TICK_NS = 1000000;
constexpr int ACHSEN = 16;
constexpr int RECHNER = 47;  // arithmetic programs besides START and the axis programs

// Involuntary switches of the calling thread so far: a long pass during which
// this count did not move was not taken off the processor by another thread.
long Verdraengungen() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_nivcsw;
}

// The machine's stolen time (all processors, in clock ticks): time a virtual
// machine's processors waited for the host.
long long GestohleneTicks() {
    FILE* f = std::fopen("/proc/stat", "r");
    if (f == nullptr) return 0;
    long long w[8] = {};
    const int n = std::fscanf(f, "cpu %lld %lld %lld %lld %lld %lld %lld %lld", &w[0], &w[1], &w[2], &w[3], &w[4],
                              &w[5], &w[6], &w[7]);
    std::fclose(f);
    return n == 8 ? w[7] : 0;
}

// A pass over 100 us while the phases were timed.
constexpr int64_t LANGER_DURCHLAUF_NS = 100000;
struct tLangerDurchlauf {
    int64_t ganzNs;  // the whole pass, device step included
    int64_t weckNs;  // its start (after the wait)
    tDurchlaufPhasen phasen;
};

// Which of the periodic works the pass just ended did: the 10-ms work
// reloads its divider, the 1-s work (inside it) clears its own.
constexpr uint8_t ARBEIT_10MS = 1;
constexpr uint8_t ARBEIT_SEKUNDE = 2;
uint8_t PassArt() {
    if (ZyklusZaehler.lTeiler10ms.load(std::memory_order_relaxed) != 10) return 0;
    return ZyklusZaehler.lSekundenTeiler.load(std::memory_order_relaxed) == 0 ? ARBEIT_10MS | ARBEIT_SEKUNDE
                                                                               : ARBEIT_10MS;
}

// Filled by the observer of the controller's own cycle thread.
struct tLauf {
    std::atomic<bool> phasen{false};    // the phases are timed (after the main measurement)
    std::vector<tLangerDurchlauf> lange;
    std::vector<double> phasenDurchlauf;  // whole pass times while the phases were timed
    std::atomic<bool> messen{false};    // set by the benchmark when the load runs
    std::atomic<bool> beenden{false};   // set by the benchmark at the end
    std::atomic<bool> fertig{false};    // set by the cycle thread after its last count
    std::vector<tZyklusMessung> messungen;
    std::vector<long> verdraengt;  // involuntary switches after each measured pass
    std::vector<int> prozessor;    // the processor the pass ended on
    std::vector<uint8_t> art;      // ARBEIT_10MS, ARBEIT_SEKUNDE: the pass did the 10-ms or the 1-s work
    uint64_t minorAnfang = 0, majorAnfang = 0;
    uint64_t minorEnde = 0, majorEnde = 0;
};

void Beobachten(const tZyklusMessung& m, void* kontext) {
    auto* lauf = static_cast<tLauf*>(kontext);
    if (lauf->phasen.load(std::memory_order_relaxed)) {
        const int64_t ganz = m.lEndeNs - m.lWeckzeitNs;
        if (lauf->phasenDurchlauf.size() < lauf->phasenDurchlauf.capacity()) {
            lauf->phasenDurchlauf.push_back(static_cast<double>(ganz) / 1000.0);
        }
        if (ganz > LANGER_DURCHLAUF_NS && lauf->lange.size() < lauf->lange.capacity()) {
            lauf->lange.push_back({ganz, m.lWeckzeitNs, DurchlaufPhasen});
        }
        return;
    }
    if (lauf->fertig.load(std::memory_order_relaxed) || !lauf->messen.load(std::memory_order_relaxed)) return;
    if (lauf->beenden.load(std::memory_order_relaxed)) {
        ThreadSeitenfehler(&lauf->minorEnde, &lauf->majorEnde);
        lauf->fertig = true;
        return;
    }
    if (lauf->messungen.empty()) ThreadSeitenfehler(&lauf->minorAnfang, &lauf->majorAnfang);
    if (lauf->messungen.size() < lauf->messungen.capacity()) {
        lauf->messungen.push_back(m);
        lauf->verdraengt.push_back(Verdraengungen());
        lauf->prozessor.push_back(sched_getcpu());
        lauf->art.push_back(PassArt());
    }
}

// The bare timer: the same wait on the same grid, then a fixed piece of work
// about as long as the cycle's median pass (it writes one word in each of 256
// pages of its own and computes), timed like a pass. What stretches that work
// is the machine's, not the controller's: it is the control for the pass
// time, as the bare wake-up is for the lateness. The work reads the clock
// every few steps and keeps the largest gap between two readings: a gap of
// tens of microseconds in a loop whose steps take nanoseconds is time the
// thread did not run.
constexpr int KONTROLLE_SEITEN = 256;
constexpr uint32_t SCHRITTE_JE_UHR = 64;

// One round of the bare timer.
struct tKontrollRunde {
    int64_t weckNs;    // monotonic clock after the wait
    int64_t arbeitNs;  // the work
    int64_t cpuNs;     // the thread's processor time over the work
    int64_t lueckeNs;  // the largest gap between two clock readings in the work
    int prozessor;
};

struct tTimer {
    std::atomic<bool> messen{false};
    std::atomic<bool> weiter{true};
    std::atomic<bool> fertig{false};
    std::vector<double> verspaetung;
    std::vector<double> arbeit;
    std::vector<tKontrollRunde> runden;
    std::vector<uint8_t> seiten = std::vector<uint8_t>(static_cast<size_t>(KONTROLLE_SEITEN) * 4096, 1);
    uint32_t rechenschritte = 1000;
    uint32_t runde = 0;
};

// The control's work; returns its duration and its largest gap in ns.
int64_t KontrollArbeit(tTimer& t, int64_t* luecke = nullptr) {
    const int64_t anfang = MonotonNs();
    const size_t versatz = (t.runde++ * 8) % 4096;
    for (int s = 0; s < KONTROLLE_SEITEN; ++s) ++t.seiten[static_cast<size_t>(s) * 4096 + versatz];
    volatile uint32_t x = t.runde;
    int64_t vorher = anfang, groesste = 0;
    for (uint32_t i = 0; i < t.rechenschritte; ++i) {
        x = x * 1664525u + 1013904223u;
        if (i % SCHRITTE_JE_UHR == 0) {
            const int64_t jetzt = MonotonNs();
            groesste = std::max(groesste, jetzt - vorher);
            vorher = jetzt;
        }
    }
    const int64_t ende = MonotonNs();
    if (luecke != nullptr) *luecke = std::max(groesste, ende - vorher);
    return ende - anfang;
}

// Sets the control's amount of computing so that its median work takes
// about `ziel` microseconds on this machine.
void KontrolleEichen(tTimer& t, double ziel) {
    std::vector<double> d(301);
    for (double& v : d) v = static_cast<double>(KontrollArbeit(t)) / 1000.0;
    std::sort(d.begin(), d.end());
    const double median = std::max(0.1, d[d.size() / 2]);
    t.rechenschritte = std::max<uint32_t>(1, static_cast<uint32_t>(t.rechenschritte * ziel / median));
}

uint32_t TimerThread(void* argument) {
    auto* t = static_cast<tTimer*>(argument);
    StapelVorbereiten();
    while (t->weiter.load(std::memory_order_relaxed)) {
        SleepTillTick();
        const int64_t jetzt = MonotonNs();
        const int64_t cpu = ThreadCpuNs();
        int64_t luecke = 0;
        const int64_t arbeit = KontrollArbeit(*t, &luecke);
        const int64_t cpuArbeit = ThreadCpuNs() - cpu;
        if (t->messen.load(std::memory_order_relaxed) && t->verspaetung.size() < t->verspaetung.capacity()) {
            t->verspaetung.push_back(static_cast<double>(jetzt % TICK_NS) / 1000.0);
            t->arbeit.push_back(static_cast<double>(arbeit) / 1000.0);
            t->runden.push_back({jetzt, arbeit, cpuArbeit, luecke, sched_getcpu()});
        }
    }
    t->fertig = true;
    return 0;
}

using bench::Perzentil;
using bench::PerzentilZeile;

// One client: reads 100 N-registers and writes 10, alternately, until told to stop.
void ModbusClient(int port, int nummer, const std::atomic<bool>& weiter, std::atomic<long>& anfragen,
                  std::atomic<long>& fehler) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, 100);
    if (modbus_connect(ctx) != 0) {
        fehler.fetch_add(1);
        modbus_free(ctx);
        return;
    }
    uint16_t werte[100];
    uint16_t schreiben[10];
    uint16_t zaehler = 0;
    while (weiter.load(std::memory_order_relaxed)) {
        for (uint16_t& w : schreiben) w = zaehler++;
        const int r = (zaehler & 0x10) ? modbus_read_registers(ctx, 0, 100, werte)
                                       : modbus_write_registers(ctx, 200 + nummer * 20, 10, schreiben);
        if (r < 0) {
            fehler.fetch_add(1);
            modbus_close(ctx);
            if (modbus_connect(ctx) != 0) break;
        } else {
            anfragen.fetch_add(1);
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
}


// One pooled client of the console server (from 127.0.0.3, which is no
// console): reads the first ten registers of the system unit, as fast as
// they come.
void KonsolenClient(int port, const std::atomic<bool>& weiter, std::atomic<long>& anfragen, std::atomic<long>& fehler) {
    constexpr uint32_t VON = 0x7F000003;
    tSocket s = TcpVerbindenVon(VON, 0x7F000001, static_cast<uint16_t>(port), 2000);
    const uint8_t anfrage[12] = {0, 1, 0, 0, 0, 6, 99, 3, 0, 0, 0, 10};
    uint8_t antwort[64];
    while (weiter.load(std::memory_order_relaxed)) {
        if (s == KEIN_SOCKET) {
            fehler.fetch_add(1);
            Sleep(10);
            s = TcpVerbindenVon(VON, 0x7F000001, static_cast<uint16_t>(port), 2000);
            continue;
        }
        bool gut = TcpSenden(s, anfrage, sizeof anfrage);
        int32_t gelesen = 0;
        while (gut && gelesen < 29) {  // MBAP 7 + FC, byte count + 20 data bytes
            const int32_t n = TcpEmpfangen(s, antwort + gelesen, static_cast<int32_t>(sizeof antwort) - gelesen, 2000);
            if (n <= 0) gut = false; else gelesen += n;
        }
        if (gut) {
            anfragen.fetch_add(1);
        } else {
            fehler.fetch_add(1);
            TcpSchliessen(s);
            s = KEIN_SOCKET;
        }
    }
    TcpSchliessen(s);
}

// The PC tool: alternately asks for the operating state and reads an axis
// position, as fast as the server answers.
void PcClient(int port, const std::atomic<bool>& weiter, std::atomic<long>& anfragen, std::atomic<long>& fehler) {
    using namespace pcclient;
    Client werkzeug(static_cast<uint16_t>(port));
    uint32_t i = 0;
    while (weiter.load(std::memory_order_relaxed)) {
        const Antwort a = (++i & 1) ? werkzeug.Frage(Anfrage(false, 15, 0, ""))
                                    : werkzeug.Frage(Anfrage(false, 9, 12, Index(1 + (i >> 1) % 16)));
        if (a.Ok()) {
            anfragen.fetch_add(1);
        } else {
            fehler.fetch_add(1);
            werkzeug.Verbinden(static_cast<uint16_t>(port));
        }
    }
}

// Why a pass or a work of the bare timer took long, by what the same thread
// saw at the same moment; each long one is counted under the first that
// applies.
enum tUrsache : int {
    URSACHE_VERDRAENGT,  // another thread of this machine switched it out
    URSACHE_GESTOHLEN,   // it had the processor for under half the time, without a switch: the host ran something else
    URSACHE_GLEICHZEITIG,  // the other thread stalled at the same time on another processor: more than one stood
    URSACHE_SPAET,       // it woke over 200 us late: its processor was withheld before it began already
    URSACHE_KEINE,       // none of these
    ANZAHL_URSACHEN
};
const char* const URSACHEN_NAMEN[ANZAHL_URSACHEN] = {
    "switched out by another thread of this machine",
    "processor for under half of it, no switch (stolen by the host)",
    "at the same time as a stall of the other thread",
    "after a wake-up over 200 us late",
    "none of these",
};
constexpr int64_t SPAET_NS = 200000;
constexpr int64_t LANG_NS = 100000;

struct tIntervall {
    int64_t von, bis;
    int prozessor;  // where the thread ended the round
};

// The intervals in which the bare timer stalled: a wake-up over 100 us late
// (from the tick to the wake-up) and a work over 100 us; in time order.
std::vector<tIntervall> KontrollStillstaende(const std::vector<tKontrollRunde>& runden) {
    std::vector<tIntervall> v;
    for (const tKontrollRunde& r : runden) {
        const int64_t tick = r.weckNs / TICK_NS * TICK_NS;
        if (r.weckNs - tick > LANG_NS) v.push_back({tick, r.weckNs, r.prozessor});
        if (r.arbeitNs > LANG_NS) v.push_back({r.weckNs, r.weckNs + r.arbeitNs, r.prozessor});
    }
    return v;
}

// The intervals in which the cycle stalled: a wake-up over 100 us late and a pass over 100 us.
std::vector<tIntervall> ZyklusStillstaende(const std::vector<tZyklusMessung>& m, const std::vector<int>& prozessor) {
    std::vector<tIntervall> v;
    for (size_t i = 0; i < m.size(); ++i) {
        const tZyklusMessung& z = m[i];
        const int64_t tick = z.lWeckzeitNs / TICK_NS * TICK_NS;
        if (z.lWeckzeitNs - tick > LANG_NS) v.push_back({tick, z.lWeckzeitNs, prozessor[i]});
        if (z.lEndeNs - z.lWeckzeitNs > LANG_NS) v.push_back({z.lWeckzeitNs, z.lEndeNs, prozessor[i]});
    }
    return v;
}

// True when one of the intervals (in time order of their starts) meets
// [von, bis] on another processor than `prozessor` (on the same one, one
// thread's long round would stall the other).
bool Trifft(const std::vector<tIntervall>& v, int64_t von, int64_t bis, int prozessor) {
    auto it = std::upper_bound(v.begin(), v.end(), bis, [](int64_t t, const tIntervall& i) { return t < i.von; });
    // Stalls are at most a few milliseconds long: a few intervals back suffice.
    for (int n = 0; it != v.begin() && n < 16; ++n) {
        --it;
        if (it->bis >= von && it->prozessor != prozessor) return true;
    }
    return false;
}

tUrsache Ursache(bool verdraengt, int64_t wandNs, int64_t cpuNs, int64_t weckNs, bool gleichzeitig) {
    if (verdraengt) return URSACHE_VERDRAENGT;
    if (cpuNs * 2 < wandNs) return URSACHE_GESTOHLEN;
    if (gleichzeitig) return URSACHE_GLEICHZEITIG;
    if (weckNs % TICK_NS > SPAET_NS) return URSACHE_SPAET;
    return URSACHE_KEINE;
}

struct tUrsachen {
    size_t anzahl[ANZAHL_URSACHEN] = {};
    double laengste[ANZAHL_URSACHEN] = {};  // us
    size_t alle = 0;
    void Zaehlen(tUrsache u, int64_t wandNs) {
        ++anzahl[u];
        ++alle;
        laengste[u] = std::max(laengste[u], static_cast<double>(wandNs) / 1000.0);
    }
};

const char* const PHASEN_NAMEN[ANZAHL_PHASEN] = {
    "other", "device step", "CAN receive", "node steps", "axis work", "10-ms work", "1-s work", "sequence step",
    "output flush",
};

// The passes over 100 us while the phases were timed: how often each phase
// was the largest part, its mean and largest time in them, and the longest.
void PhasenAusgeben(tLauf& lauf, int sekunden) {
    std::printf("\nphases, timed for %d s more under the same load:\n", sekunden);
    PerzentilZeile("whole pass while phases timed", lauf.phasenDurchlauf, "us");
    // Over 100 us of the thread's own processor time does not make a pass
    // the cycle's own: time the host takes can be counted as the thread's
    // (the bare timer's loop shows it). Where in the pass the time went
    // tells more: a stall falls on whatever phase was running.
    std::vector<tLangerDurchlauf> lange;
    for (const tLangerDurchlauf& l : lauf.lange) {
        if (l.phasen.lCpuNs > LANGER_DURCHLAUF_NS) lange.push_back(l);
    }
    std::printf("passes over %lld us: %zu; of them with over %lld us counted as the cycle thread's own processor "
                "time: %zu\n",
                static_cast<long long>(LANGER_DURCHLAUF_NS / 1000), lauf.lange.size(),
                static_cast<long long>(LANGER_DURCHLAUF_NS / 1000), lange.size());
    lange = lauf.lange;
    if (lange.empty()) return;
    std::printf("the passes over %lld us:\n", static_cast<long long>(LANGER_DURCHLAUF_NS / 1000));
    std::printf("%-16s %12s %10s %10s\n", "phase", "largest in", "mean us", "max us");
    for (int p = 0; p < ANZAHL_PHASEN; ++p) {
        size_t groesster = 0;
        double summe = 0, max = 0;
        for (const tLangerDurchlauf& l : lange) {
            const double us = static_cast<double>(l.phasen.ns[p]) / 1000.0;
            summe += us;
            max = std::max(max, us);
            bool ist = true;
            for (int q = 0; q < ANZAHL_PHASEN; ++q) ist = ist && l.phasen.ns[q] <= l.phasen.ns[p];
            if (ist) ++groesster;
        }
        std::printf("%-16s %12zu %10.1f %10.1f\n", PHASEN_NAMEN[p], groesster, summe / static_cast<double>(lange.size()),
                    max);
    }
    std::vector<tLangerDurchlauf> sortiert = lange;
    std::sort(sortiert.begin(), sortiert.end(), [](const auto& a, const auto& b) { return a.ganzNs > b.ganzNs; });
    std::printf("the longest passes (us per phase; the longest slot of the sequence step):\n");
    for (size_t i = 0; i < sortiert.size() && i < 8; ++i) {
        const tLangerDurchlauf& l = sortiert[i];
        std::printf("  %7.1f (cpu %.1f, woke %.1f us late):", static_cast<double>(l.ganzNs) / 1000.0,
                    static_cast<double>(l.phasen.lCpuNs) / 1000.0,
                    static_cast<double>(l.weckNs % TICK_NS) / 1000.0);
        for (int p = 0; p < ANZAHL_PHASEN; ++p) {
            if (l.phasen.ns[p] >= 1000) std::printf(" %s %.1f,", PHASEN_NAMEN[p], static_cast<double>(l.phasen.ns[p]) / 1000.0);
        }
        if (l.phasen.lLaengsterAblauf >= 0) {
            std::printf(" slot %d %.1f", l.phasen.lLaengsterAblauf, static_cast<double>(l.phasen.lLaengsterAblaufNs) / 1000.0);
        }
        std::printf("\n");
    }
}

// Where the passes over 100 us come from, beside the bare timer's works over
// 100 us, judged the same way: what the thread saw at the same moment (a
// switch, stolen time, a late wake-up) and whether the other thread stalled
// at the same time. The host takes one processor of this machine at a time,
// so the two threads, mostly on different processors, seldom stall
// together; what the same thread saw tells more.
void LangeAusgeben(const tLauf& lauf, const tTimer& timer) {
    const auto& m = lauf.messungen;
    const std::vector<tIntervall> kontrolle = KontrollStillstaende(timer.runden);
    const std::vector<tIntervall> zyklus = ZyklusStillstaende(m, lauf.prozessor);
    tUrsachen z, k;
    double eigenLaengste = 0, eigenCpu = 0;
    size_t spaetAlle = 0;
    std::vector<double> cpu;
    for (size_t i = 0; i < m.size(); ++i) {
        cpu.push_back(static_cast<double>(m[i].lCpuNs) / 1000.0);
        if (m[i].lWeckzeitNs % TICK_NS > SPAET_NS) ++spaetAlle;
        const int64_t wand = m[i].lEndeNs - m[i].lWeckzeitNs;
        if (wand <= LANG_NS) continue;
        const bool verdraengt = i > 0 && lauf.verdraengt[i] != lauf.verdraengt[i - 1];
        const tUrsache u = Ursache(verdraengt, wand, m[i].lCpuNs, m[i].lWeckzeitNs,
                                   Trifft(kontrolle, m[i].lWeckzeitNs, m[i].lEndeNs, lauf.prozessor[i]));
        z.Zaehlen(u, wand);
        if (u == URSACHE_KEINE && static_cast<double>(wand) / 1000.0 >= eigenLaengste) {
            eigenLaengste = static_cast<double>(wand) / 1000.0;
            eigenCpu = static_cast<double>(m[i].lCpuNs) / 1000.0;
        }
    }
    std::vector<double> kontrollCpu, luecke;
    double lueckeCpuGleich = 0;  // the longest gap that the system counted as the bare timer's own time
    for (const tKontrollRunde& r : timer.runden) {
        kontrollCpu.push_back(static_cast<double>(r.cpuNs) / 1000.0);
        luecke.push_back(static_cast<double>(r.lueckeNs) / 1000.0);
        if (r.arbeitNs <= LANG_NS) continue;
        k.Zaehlen(Ursache(false, r.arbeitNs, r.cpuNs, r.weckNs,
                          Trifft(zyklus, r.weckNs, r.weckNs + r.arbeitNs, r.prozessor)),
                  r.arbeitNs);
        if (r.cpuNs * 2 >= r.arbeitNs) lueckeCpuGleich = std::max(lueckeCpuGleich, static_cast<double>(r.lueckeNs) / 1000.0);
    }
    PerzentilZeile("cycle thread's processor time/pass", cpu, "us");
    PerzentilZeile("bare timer's processor time/work", kontrollCpu, "us");
    PerzentilZeile("largest gap in the bare timer's work", luecke, "us");
    std::printf("the bare timer's work reads the clock every %u steps of a few ns: a gap of over a few us is time the "
                "thread did not run; the longest gap the system counted as the thread's own processor time: %.1f us\n",
                SCHRITTE_JE_UHR, lueckeCpuGleich);
    std::printf("over %lld us, by what the same thread saw at the same moment (the first that applies):\n",
                static_cast<long long>(LANG_NS / 1000));
    std::printf("  %-66s %14s %14s\n", "", "cycle passes", "bare timer");
    for (int u = 0; u < ANZAHL_URSACHEN; ++u) {
        std::printf("  %-66s %5zu %6.0f us %5zu %6.0f us\n", URSACHEN_NAMEN[u], z.anzahl[u], z.laengste[u], k.anzahl[u],
                    k.laengste[u]);
    }
    std::printf("  %-66s %5zu %16zu\n", "all (count, then the longest of each)", z.alle, k.alle);
    // Stalls that strike a processor at random strike each thread in
    // proportion to the time it runs (its count times its median).
    std::vector<double> wand, arbeit;
    for (const tZyklusMessung& x : m) wand.push_back(static_cast<double>(x.lEndeNs - x.lWeckzeitNs) / 1e9);
    for (const tKontrollRunde& r : timer.runden) arbeit.push_back(static_cast<double>(r.arbeitNs) / 1e9);
    std::sort(wand.begin(), wand.end());
    std::sort(arbeit.begin(), arbeit.end());
    const double zLauf = static_cast<double>(wand.size()) * Perzentil(wand, 0.5);
    const double kLauf = static_cast<double>(arbeit.size()) * Perzentil(arbeit, 0.5);
    std::printf("  %-66s %14.0f %14.0f\n", "over 100 us per second of running (count / (n x median))",
                zLauf > 0 ? static_cast<double>(z.alle) / zLauf : 0.0, kLauf > 0 ? static_cast<double>(k.alle) / kLauf : 0.0);
    std::printf("wake-ups over %lld us late among all passes: %.1f %%\n", static_cast<long long>(SPAET_NS / 1000),
                m.empty() ? 0.0 : 100.0 * static_cast<double>(spaetAlle) / static_cast<double>(m.size()));
    double kontrollMax = 0;
    for (const tKontrollRunde& r : timer.runden) kontrollMax = std::max(kontrollMax, static_cast<double>(r.arbeitNs) / 1000.0);
    std::printf("the longest pass with none of these: %.1f us (processor time %.1f us), %.2f x the bare timer's longest "
                "work (%.1f us)\n",
                eigenLaengste, eigenCpu, kontrollMax > 0 ? eigenLaengste / kontrollMax : 0.0, kontrollMax);
}

// Waits up to `sekunden` for the condition, in steps of 10 ms.
template <typename F>
bool Warten(F bedingung, int sekunden) {
    for (int i = 0; i < sekunden * 100; ++i) {
        if (bedingung()) return true;
        Sleep(10);
    }
    return bedingung();
}

bool Herunterladen(pcclient::Client& werkzeug, const std::string& datei, const std::string& text) {
    using namespace pcclient;
    if (!werkzeug.Frage(Anfrage(true, 1, 0, DateiText(datei))).Ok()) return false;
    const Antwort a = werkzeug.Frage(ProgrammStrom(text));
    if (!a.Ok()) std::fprintf(stderr, "load_bench: %s refused with code %u\n", datei.c_str(), a.code);
    return a.Ok();
}

// The programs: START runs the others and then counts for ever itself.
bool ProgrammeHerunterladen(int pcPort) {
    // The servers retry a failed set-up every second: wait for the port.
    pcclient::Client werkzeug;
    if (!Warten([&] { return werkzeug.Verbinden(static_cast<uint16_t>(pcPort), 100); }, 30)) return false;
    std::string start;
    for (int a = 1; a <= ACHSEN; ++a) {
        const std::string achse = "A" + std::to_string(a);
        const std::string name = "ACHSE" + std::to_string(a);
        if (!Herunterladen(werkzeug, name + ".ZNC",
                           "ON." + achse + "\rG26." + achse + "\r$L\r" + achse + ":=1000\r" + achse + ":=0\rJMP L\rEND\r")) {
            return false;
        }
        start += "RUN " + name + "\r";
    }
    for (int r = 1; r <= RECHNER; ++r) {
        const std::string name = "RECHNE" + std::to_string(r);
        const std::string n = "N" + std::to_string(1000 + r);
        if (!Herunterladen(werkzeug, name + ".ZNC", "$L\r" + n + ":=" + n + "+1\rJMP L\rEND\r")) return false;
        start += "RUN " + name + "\r";
    }
    start += "$L\rN1000:=N1000+1\rJMP L\rEND\r";
    if (!Herunterladen(werkzeug, "START.ZNC", start)) return false;
    return werkzeug.Frage(pcclient::Anfrage(true, 6, 2, "")).Ok();
}

}  // namespace

int main(int argc, char** argv) {
    const int sekunden = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    const int clients = argc > 2 ? std::max(0, std::atoi(argv[2])) : 8;
    bench::PortBasisSetzen();
    const auto stempel = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() / ("torvex-load-bench-" + std::to_string(stempel));
    setenv("TVX_DATA", ordner.string().c_str(), 1);

    // The controller as the executable starts it, on an empty simulated bus.
    BenchVerdrahten();
    SimPanelStarten();
    const size_t passes = static_cast<size_t>(sekunden) * 1000 + 2000;
    tLauf lauf;
    lauf.messungen.reserve(passes);
    lauf.verdraengt.reserve(passes);
    lauf.prozessor.reserve(passes);
    lauf.art.reserve(passes);
    ZyklusBeobachterRegistrieren(Beobachten, &lauf);
    // The depth of every thread's stack under this load, printed at the end.
    StapelMessungEinschalten();
    std::thread([] { std::_Exit(WinMain()); }).detach();

    tTimer timer;
    timer.verspaetung.reserve(passes);
    timer.arbeit.reserve(passes);
    timer.runden.reserve(passes);
    KontrolleEichen(timer, 5.0);
    tThread* bar = ThreadErzeugenAngehalten(TimerThread, &timer, "tvx-timer");
    if (bar == nullptr) return 1;
    ThreadPrioritaetSetzen(bar, 240);
    ThreadFortsetzen(bar);

    if (!Warten([] { return Betriebsart.load() == 1; }, 120)) {
        std::fprintf(stderr, "load_bench: the controller did not reach basic mode (state %u)\n", Betriebsart.load());
        return 1;
    }
    const int pcPort = TcpPort(11000);
    if (!ProgrammeHerunterladen(pcPort)) {
        std::fprintf(stderr, "load_bench: download or automatic start failed\n");
        return 1;
    }
    const int busy = 1 + ACHSEN + RECHNER;
    if (!Warten([] { return lAnzahlLaufendeAblaeufe.load() >= busy; }, 30)) {
        std::fprintf(stderr, "load_bench: %d slots run, not %d (state %u)\n", lAnzahlLaufendeAblaeufe.load(), busy,
                     Betriebsart.load());
        return 1;
    }
    Sleep(1000);  // the axes are under way

    std::atomic<bool> last{true};
    std::atomic<long> datenAnfragen{0}, datenFehler{0}, konsolenAnfragen{0}, konsolenFehler{0}, pcAnfragen{0},
        pcFehler{0};
    std::vector<std::thread> lastThreads;
    const int datenPort = TcpPort(11001);
    const int konsolenPort = TcpPort(502);
    for (int i = 0; i < clients; ++i) {
        lastThreads.emplace_back(ModbusClient, datenPort, i, std::cref(last), std::ref(datenAnfragen),
                                 std::ref(datenFehler));
        lastThreads.emplace_back(KonsolenClient, konsolenPort, std::cref(last), std::ref(konsolenAnfragen),
                                 std::ref(konsolenFehler));
    }
    lastThreads.emplace_back(PcClient, pcPort, std::cref(last), std::ref(pcAnfragen), std::ref(pcFehler));
    Sleep(500);

    int32_t positionAnfang[ACHSEN];
    for (int a = 0; a < ACHSEN; ++a) positionAnfang[a] = atA[a].lIstPosition.load();
    long wege = 0;
    const long d0 = datenAnfragen.load(), k0 = konsolenAnfragen.load(), p0 = pcAnfragen.load();
    const long long gestohlenAnfang = GestohleneTicks();
    timer.messen = true;
    lauf.messen = true;
    for (int s = 0; s < sekunden * 10; ++s) {
        Sleep(100);
        for (int a = 0; a < ACHSEN; ++a) {
            if (atA[a].lIstPosition.load() != positionAnfang[a]) ++wege;
            positionAnfang[a] = atA[a].lIstPosition.load();
        }
    }
    const long d1 = datenAnfragen.load(), k1 = konsolenAnfragen.load(), p1 = pcAnfragen.load();
    const long long gestohlen = GestohleneTicks() - gestohlenAnfang;
    const int laufend = lAnzahlLaufendeAblaeufe.load();
    const uint32_t zustand = Betriebsart.load();
    lauf.beenden = true;
    timer.weiter = false;
    Warten([&] { return lauf.fertig.load() && timer.fertig.load(); }, 10);
    // Then, under the same load, the phases of every pass are timed (the
    // timing itself costs the pass a few microseconds, so it runs apart
    // from the figures above).
    const int phasenSekunden = std::max(5, sekunden / 4);
    lauf.phasenDurchlauf.reserve(static_cast<size_t>(phasenSekunden) * 1000 + 2000);
    lauf.lange.reserve(static_cast<size_t>(phasenSekunden) * 1000 + 2000);
    bDurchlaufPhasenMessen = true;
    lauf.phasen = true;
    Sleep(static_cast<uint32_t>(phasenSekunden) * 1000);
    lauf.phasen = false;
    bDurchlaufPhasenMessen = false;
    Sleep(10);
    last = false;
    for (std::thread& t : lastThreads) t.join();

    std::vector<double> zykluszeit;
    std::vector<double> durchlauf;
    std::vector<double> verspaetung;
    const auto& m = lauf.messungen;
    for (size_t i = 0; i < m.size(); ++i) {
        zykluszeit.push_back(m[i].lZykluszeitUs);
        durchlauf.push_back(static_cast<double>(m[i].lEndeNs - m[i].lWeckzeitNs) / 1000.0);
        if (i > 0 && m[i - 1].lZykluszeitUs < 500) {
            verspaetung.push_back(static_cast<double>(m[i].lWeckzeitNs % TICK_NS) / 1000.0);
        }
    }
    std::printf("load_bench: %d s measured, %zu passes; operating state %u, %d slots running, "
                "axes seen moving in %.0f %% of 100-ms samples\n",
                sekunden, m.size(), zustand, laufend, 100.0 * static_cast<double>(wege) / (ACHSEN * sekunden * 10.0));
    std::printf("requests/s: data server %.0f (%d clients, %ld errors), console server %.0f (%d pooled clients, "
                "%ld errors), PC server %.0f (%ld errors)\n",
                static_cast<double>(d1 - d0) / sekunden, clients, datenFehler.load(),
                static_cast<double>(k1 - k0) / sekunden, clients, konsolenFehler.load(),
                static_cast<double>(p1 - p0) / sekunden, pcFehler.load());
    std::printf("%-34s %9s %9s %9s %9s\n", "", "p50", "p99", "p99.9", "max");
    PerzentilZeile("pass time (Zykluszeit)", zykluszeit, "us");
    PerzentilZeile("whole pass incl. device step", durchlauf, "us");
    PerzentilZeile("fixed work of the bare timer", timer.arbeit, "us");
    PerzentilZeile("wake-up lateness, cycle thread", verspaetung, "us");
    PerzentilZeile("wake-up lateness, bare timer", timer.verspaetung, "us");
    const double p99z = Perzentil(verspaetung, 0.99);
    const double p99t = Perzentil(timer.verspaetung, 0.99);
    std::printf("lateness p99 ratio cycle / bare timer: %.2f\n", p99t > 0 ? p99z / p99t : 0.0);
    std::printf("cycle thread page faults while measured: minor %llu, major %llu\n",
                static_cast<unsigned long long>(lauf.minorEnde - lauf.minorAnfang),
                static_cast<unsigned long long>(lauf.majorEnde - lauf.majorAnfang));

    // The periodic works: the passes that did the 10-ms work (the 1-s work
    // excluded) and those that did the 1-s work, beside the others.
    {
        std::vector<double> nach[3];
        for (size_t i = 0; i < m.size(); ++i) {
            const int k = (lauf.art[i] & ARBEIT_SEKUNDE) != 0 ? 2 : ((lauf.art[i] & ARBEIT_10MS) != 0 ? 1 : 0);
            nach[k].push_back(static_cast<double>(m[i].lEndeNs - m[i].lWeckzeitNs) / 1000.0);
        }
        PerzentilZeile("whole pass, no periodic work", nach[0], "us");
        PerzentilZeile("whole pass with the 10-ms work", nach[1], "us");
        PerzentilZeile("whole pass with the 1-s work", nach[2], "us");
    }
    std::printf("time stolen by the host from this machine's processors while measured: %.2f s\n",
                static_cast<double>(gestohlen) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    LangeAusgeben(lauf, timer);

    PhasenAusgeben(lauf, phasenSekunden);

    std::printf("deepest stack use of the controller's threads under this load:\n");
    StapelTiefenSchreiben(stdout);

    // The raw rounds of both threads, for a closer look (TVX_LOAD_BENCH_ROH=file).
    if (const char* roh = std::getenv("TVX_LOAD_BENCH_ROH")) {
        if (FILE* f = std::fopen(roh, "w")) {
            for (size_t i = 0; i < m.size(); ++i) {
                std::fprintf(f, "Z %lld %lld %u %lld %ld %d %d\n", static_cast<long long>(m[i].lWeckzeitNs),
                             static_cast<long long>(m[i].lEndeNs), m[i].lZykluszeitUs,
                             static_cast<long long>(m[i].lCpuNs), i > 0 ? lauf.verdraengt[i] - lauf.verdraengt[i - 1] : 0L,
                             lauf.prozessor[i], lauf.art[i]);
            }
            for (const tKontrollRunde& r : timer.runden) {
                std::fprintf(f, "T %lld %lld %lld %lld %d\n", static_cast<long long>(r.weckNs),
                             static_cast<long long>(r.arbeitNs), static_cast<long long>(r.cpuNs),
                             static_cast<long long>(r.lueckeNs), r.prozessor);
            }
            std::fclose(f);
        }
    }

    std::error_code f;
    std::filesystem::remove_all(ordner, f);
    std::fflush(nullptr);
    std::_Exit(0);
}
