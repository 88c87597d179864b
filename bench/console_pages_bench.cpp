// The system console's list-page and history-line reads while the control
// cycle runs: one connection from 127.0.0.1 (the system console's thread)
// reads, as fast as it is answered, (a) a list page's rows as the console
// does (row numbers and values of unit 143, then one comment of 40
// registers), (b) history lines of 40 registers of unit 170 over a full error
// history. Reported per load: requests per second and round-trip p50/p99, and
// the cycle's pass duration p50/p99 over the same seconds.
//
//   bench_console_pages_bench [seconds per load, default 3]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_ports.h"
#include "bench/bench_wiring.h"
#include "core/history.h"
#include "modbus/servers.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"

namespace {

using Uhr = std::chrono::steady_clock;

struct tLauf {
    std::atomic<bool> weiter{true};
    std::atomic<bool> fertig{false};
    std::atomic<bool> messen{false};
    std::vector<tZyklusMessung> messungen;
};

void Beobachten(const tZyklusMessung& m, void* kontext) {
    auto* lauf = static_cast<tLauf*>(kontext);
    if (lauf->messen.load() && lauf->messungen.size() < lauf->messungen.capacity()) lauf->messungen.push_back(m);
}

uint32_t ZyklusThreadFuerMessung(void* argument) {
    auto* lauf = static_cast<tLauf*>(argument);
    ZyklusThreadSchleife(lauf->weiter, Beobachten, lauf);
    lauf->fertig = true;
    return 0;
}

double Perzentil(std::vector<double> werte, double p) {
    if (werte.empty()) return 0.0;
    std::sort(werte.begin(), werte.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(werte.size()));
    return werte[std::min(i, werte.size() - 1)];
}

std::vector<uint8_t> Anfrage(uint8_t unit, uint16_t start, uint16_t anzahl) {
    return {0, 1, 0, 0, 0, 6, unit, 3, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
            static_cast<uint8_t>(anzahl >> 8), static_cast<uint8_t>(anzahl)};
}

// One whole read reply by its MBAP length; false on a time-out, a closed
// connection or any other reply (an exception counts as an error).
bool Antwort(tSocket s) {
    uint8_t puffer[512];
    int32_t soll = 6;
    int32_t da = 0;
    while (da < soll) {
        const int32_t n = TcpEmpfangen(s, puffer + da, soll - da, 2000);
        if (n <= 0) return false;
        da += n;
        if (da >= 6) soll = 6 + (puffer[4] << 8 | puffer[5]);
        if (soll > static_cast<int32_t>(sizeof puffer)) return false;
    }
    return puffer[7] == 3;
}

void Last(const char* name, tSocket s, const std::vector<std::vector<uint8_t>>& anfragen, int sekunden,
          tLauf& lauf) {
    std::vector<double> rtt;
    rtt.reserve(2000000);
    long fehler = 0;
    lauf.messungen.clear();
    lauf.messen = true;
    const auto anfang = Uhr::now();
    const auto schluss = anfang + std::chrono::seconds(sekunden);
    size_t k = 0;
    while (Uhr::now() < schluss) {
        const auto& a = anfragen[k++ % anfragen.size()];
        const auto t0 = Uhr::now();
        if (!TcpSenden(s, a.data(), static_cast<int32_t>(a.size())) || !Antwort(s)) {
            ++fehler;
            continue;
        }
        rtt.push_back(std::chrono::duration<double, std::micro>(Uhr::now() - t0).count());
    }
    const double dauer = std::chrono::duration<double>(Uhr::now() - anfang).count();
    lauf.messen = false;
    Sleep(5);
    std::vector<double> pass;
    for (const tZyklusMessung& m : lauf.messungen) pass.push_back(static_cast<double>(m.lEndeNs - m.lWeckzeitNs) / 1000.0);
    std::printf("%-28s %9.0f req/s  rtt p50 %6.1f us p99 %6.1f us  errors %ld | cycle pass p50 %6.1f us p99 %6.1f us (n=%zu)\n",
                name, static_cast<double>(rtt.size()) / dauer, Perzentil(rtt, 0.5), Perzentil(rtt, 0.99), fehler,
                Perzentil(pass, 0.5), Perzentil(pass, 0.99), pass.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int sekunden = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    BenchVerdrahten();
    const auto stempel = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() / ("torvex-console-pages-bench-" + std::to_string(stempel));
    std::filesystem::create_directories(ordner);
    DatenordnerSetzen(ordner.string());
    DatenordnerVorbereiten();
    bench::PortBasisSetzen();

    if (HauptfensterStartschritte() != 0) {
        std::fprintf(stderr, "console_pages_bench: the start-up failed\n");
        return 1;
    }
    Betriebsart = 1;
    // A full error history of drive faults (the lines with a fault-table look-up).
    for (int i = 0; i < 50; ++i) FehlerHistorieEintragen(i % 2 == 0 ? 327 : 101, 1 + i % 16, 0x2310, 0);

    tLauf lauf;
    lauf.messungen.reserve(static_cast<size_t>(sekunden) * 1000 + 2000);
    tThread* zyklus = ThreadErzeugenAngehalten(ZyklusThreadFuerMessung, &lauf, "tvx-zyklus");
    if (zyklus == nullptr) return 1;
    ThreadPrioritaetSetzen(zyklus, 240);
    ThreadFortsetzen(zyklus);
    tThread* konsole = ThreadErzeugenAngehalten(ThreadVaduvModbusServer, nullptr, "t-vaduv");
    ThreadFortsetzen(konsole);

    tSocket s = KEIN_SOCKET;
    for (int i = 0; i < 500 && s == KEIN_SOCKET; ++i) {
        s = TcpVerbindenVon(0x7F000001, 0x7F000001, static_cast<uint16_t>(TcpPort(502)), 2000);
        if (s == KEIN_SOCKET) Sleep(10);
    }
    if (s == KEIN_SOCKET) bench::ServerFehlt("console_pages_bench", "console server", TcpPort(502));
    TcpOhneVerzoegerung(s);

    std::printf("console_pages_bench: %d s per load, basic mode, one system-console connection\n", sekunden);
    std::vector<std::vector<uint8_t>> liste;
    for (uint16_t z = 1; z <= 10; ++z) liste.push_back(Anfrage(143, static_cast<uint16_t>(z * 1000), 3));
    liste.push_back(Anfrage(143, 1100, 40));
    Last("list page 143 (rows, comment)", s, liste, sekunden, lauf);
    std::vector<std::vector<uint8_t>> historie;
    for (uint16_t z = 1; z <= 10; ++z) historie.push_back(Anfrage(170, static_cast<uint16_t>(z * 1000 + 100), 40));
    Last("history lines 170 (40 regs)", s, historie, sekunden, lauf);

    TcpSchliessen(s);
    lauf.weiter = false;
    while (!lauf.fertig.load()) Sleep(1);
    std::error_code fehler;
    std::filesystem::remove_all(ordner, fehler);
    std::fflush(nullptr);
    std::_Exit(0);
}
