// The control cycle of a started controller under network load, beside a bare
// real-time timer thread of the same priority.
//
// The start-up runs as for the executable (memory locked where permitted, the
// battery-backed area mapped and locked); the controller stands in basic mode.
// The cycle thread's own loop runs at the cycle's priority; a second thread of
// the same priority does nothing but wait for the same 1-ms grid. Meanwhile
// the Modbus data server is driven by client connections that read and write
// N-registers (which lie in the battery-backed area) as fast as it answers.
// Reported for the cycle thread: pass time p50/p99/p99.9/max, wake-up lateness
// beside the bare timer's (their ratio is the figure; the absolute lateness on
// a shared machine is the machine's), and its page faults after the first
// second (getrusage per thread).
//
//   bench_load_bench [seconds, default 60] [Modbus clients, default 8]
#include <modbus.h>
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

#include "bench/bench_wiring.h"
#include "core/battery_area.h"
#include "modbus/servers.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"

namespace {

constexpr int64_t TICK_NS = 1000000;
constexpr uint32_t EINSCHWINGEN = 1000;  // passes before the page faults count

struct tLauf {
    std::atomic<bool> weiter{true};
    std::atomic<bool> fertig{false};
    std::vector<tZyklusMessung> messungen;
    uint64_t minorAnfang = 0, majorAnfang = 0;
    uint64_t minorEnde = 0, majorEnde = 0;
};

void Beobachten(const tZyklusMessung& m, void* kontext) {
    auto* lauf = static_cast<tLauf*>(kontext);
    if (lauf->messungen.size() < lauf->messungen.capacity()) lauf->messungen.push_back(m);
    if (lauf->messungen.size() == EINSCHWINGEN) ThreadSeitenfehler(&lauf->minorAnfang, &lauf->majorAnfang);
}

uint32_t ZyklusThreadFuerMessung(void* argument) {
    auto* lauf = static_cast<tLauf*>(argument);
    ZyklusThreadSchleife(lauf->weiter, Beobachten, lauf);
    ThreadSeitenfehler(&lauf->minorEnde, &lauf->majorEnde);
    lauf->fertig = true;
    return 0;
}

// The bare timer: the same wait on the same grid, and nothing else.
struct tTimer {
    std::atomic<bool> weiter{true};
    std::atomic<bool> fertig{false};
    std::vector<double> verspaetung;
};

uint32_t TimerThread(void* argument) {
    auto* t = static_cast<tTimer*>(argument);
    StapelVorbereiten();
    while (t->weiter.load(std::memory_order_relaxed)) {
        SleepTillTick();
        const int64_t jetzt = MonotonNs();
        if (t->verspaetung.size() < t->verspaetung.capacity()) {
            t->verspaetung.push_back(static_cast<double>(jetzt % TICK_NS) / 1000.0);
        }
    }
    t->fertig = true;
    return 0;
}

template <typename T>
T Perzentil(const std::vector<T>& sortiert, double p) {
    if (sortiert.empty()) return T{};
    size_t i = static_cast<size_t>(p * static_cast<double>(sortiert.size()));
    if (i >= sortiert.size()) i = sortiert.size() - 1;
    return sortiert[i];
}

void Zeile(const char* name, std::vector<double>& werte, const char* einheit) {
    std::sort(werte.begin(), werte.end());
    std::printf("%-34s %9.1f %9.1f %9.1f %9.1f  %s  (n=%zu)\n", name, Perzentil(werte, 0.50), Perzentil(werte, 0.99),
                Perzentil(werte, 0.999), werte.empty() ? 0.0 : werte.back(), einheit, werte.size());
}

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

}  // namespace

int main(int argc, char** argv) {
    BenchVerdrahten();
    const int sekunden = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    const int clients = argc > 2 ? std::max(0, std::atoi(argv[2])) : 8;
    const std::string basis = std::to_string(20000 + (getpid() % 15000) * 3);
    setenv("TVX_PORT_BASE", basis.c_str(), 1);
    const auto stempel = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() / ("torvex-load-bench-" + std::to_string(stempel));
    std::filesystem::create_directories(ordner);
    DatenordnerSetzen(ordner.string());
    DatenordnerVorbereiten();

    const bool gesperrt = SpeicherSperren();
    if (HauptfensterStartschritte() != 0) {
        std::fprintf(stderr, "load_bench: the start-up failed\n");
        return 1;
    }
    Betriebsart = 1;

    tThread* server = ThreadErzeugenAngehalten(ThreadServerDataTCPModbusKommunikation, nullptr, "tvx-mbdaten");
    ThreadPrioritaetSetzen(server, 250);
    ThreadFortsetzen(server);
    const int port = TcpPort(11001);
    for (int i = 0; i < 200; ++i) {
        const tSocket a = TcpVerbinden(0x7F000001, static_cast<uint16_t>(port), 100);
        TcpSchliessen(a);
        if (a != KEIN_SOCKET) break;
        Sleep(10);
    }

    const size_t passes = static_cast<size_t>(sekunden) * 1000 + 2000;
    tLauf lauf;
    lauf.messungen.reserve(passes);
    tTimer timer;
    timer.verspaetung.reserve(passes);
    tThread* zyklus = ThreadErzeugenAngehalten(ZyklusThreadFuerMessung, &lauf, "tvx-zyklus");
    tThread* bar = ThreadErzeugenAngehalten(TimerThread, &timer, "tvx-timer");
    if (zyklus == nullptr || bar == nullptr) return 1;
    ThreadPrioritaetSetzen(zyklus, 240);
    ThreadPrioritaetSetzen(bar, 240);
    ThreadFortsetzen(zyklus);
    ThreadFortsetzen(bar);

    std::atomic<bool> last{true};
    std::atomic<long> anfragen{0};
    std::atomic<long> fehler{0};
    std::vector<std::thread> lastThreads;
    for (int i = 0; i < clients; ++i) {
        lastThreads.emplace_back(ModbusClient, port, i, std::cref(last), std::ref(anfragen), std::ref(fehler));
    }
    Sleep(static_cast<uint32_t>(sekunden) * 1000);
    lauf.weiter = false;
    timer.weiter = false;
    while (!lauf.fertig.load() || !timer.fertig.load()) Sleep(1);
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
    std::printf("load_bench: %d s, %zu passes, basic mode; memory %s; Modbus: %d clients, %.0f requests/s, %ld errors\n",
                sekunden, m.size(), gesperrt ? "locked" : "NOT locked (not permitted)", clients,
                static_cast<double>(anfragen.load()) / sekunden, fehler.load());
    std::printf("%-34s %9s %9s %9s %9s\n", "", "p50", "p99", "p99.9", "max");
    Zeile("pass time (Zykluszeit)", zykluszeit, "us");
    Zeile("whole pass incl. device step", durchlauf, "us");
    Zeile("wake-up lateness, cycle thread", verspaetung, "us");
    Zeile("wake-up lateness, bare timer", timer.verspaetung, "us");
    const double p99z = Perzentil(verspaetung, 0.99);
    const double p99t = Perzentil(timer.verspaetung, 0.99);
    std::printf("lateness p99 ratio cycle / bare timer: %.2f\n", p99t > 0 ? p99z / p99t : 0.0);
    std::printf("cycle thread page faults after pass %u: minor %llu, major %llu\n", EINSCHWINGEN,
                static_cast<unsigned long long>(lauf.minorEnde - lauf.minorAnfang),
                static_cast<unsigned long long>(lauf.majorEnde - lauf.majorAnfang));

    std::error_code f;
    std::filesystem::remove_all(ordner, f);
    std::fflush(nullptr);
    std::_Exit(0);
}
