// The control cycle in real time: the cycle thread's own loop (devices step,
// cycle pass, statistics, wait for the next 1-ms tick) runs for 10 s at the
// cycle's priority on a controller that has been started up (without its other
// threads) and stands in basic mode. Reported: the pass duration as the cycle
// measures it (Zykluszeit), the whole pass including the device step, the
// wake-up lateness against the 1-ms grid, and the share of long passes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_wiring.h"
#include "bench/cycle_measurement.h"
#include "core/battery_area.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

constexpr int LAUFZEIT_MS = 10000;
constexpr int64_t TICK_NS = 1000000;

using bench::PerzentilZeile;

}  // namespace

int main() {
    BenchVerdrahten();
    const auto stempel = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() / ("torvex-cycle-bench-" + std::to_string(stempel));
    std::filesystem::create_directories(ordner);
    DatenordnerSetzen(ordner.string());
    DatenordnerVorbereiten();

    // The start-up without threads, then basic mode: every node record and the
    // axis state machines run in each pass.
    if (HauptfensterStartschritte() != 0) {
        std::fprintf(stderr, "cycle_bench: the start-up failed\n");
        return 1;
    }
    Betriebsart = 1;

    bench::tZyklusLauf lauf;
    if (!bench::ZyklusMessungStarten(lauf, LAUFZEIT_MS + 2000)) return 1;
    Sleep(LAUFZEIT_MS);
    bench::ZyklusMessungBeenden(lauf);

    std::vector<double> zykluszeit;
    std::vector<double> durchlauf;
    std::vector<double> verspaetung;
    size_t lang = 0;
    size_t verpassteTicks = 0;
    const auto& m = lauf.messungen;
    for (size_t i = 0; i < m.size(); ++i) {
        zykluszeit.push_back(m[i].lZykluszeitUs);
        durchlauf.push_back(static_cast<double>(m[i].lEndeNs - m[i].lWeckzeitNs) / 1000.0);
        if (m[i].lZykluszeitUs >= 500) ++lang;
        // The wake-up of a pass whose predecessor waited for the next tick,
        // measured from that tick of the 1-ms grid.
        if (i > 0 && m[i - 1].lZykluszeitUs < 500) {
            verspaetung.push_back(static_cast<double>(m[i].lWeckzeitNs % TICK_NS) / 1000.0);
            const int64_t tickVorher = m[i - 1].lEndeNs / TICK_NS;
            const int64_t tick = m[i].lWeckzeitNs / TICK_NS;
            if (tick - tickVorher > 1) verpassteTicks += static_cast<size_t>(tick - tickVorher - 1);
        }
    }

    std::printf("cycle_bench: %d ms real time, %zu passes, basic mode after the start-up\n", LAUFZEIT_MS, m.size());
    std::printf("%-34s %9s %9s %9s %9s\n", "", "p50", "p99", "p99.9", "max");
    PerzentilZeile("Zykluszeit (cycle's own measure)", zykluszeit, "us");
    PerzentilZeile("whole pass incl. device step", durchlauf, "us");
    PerzentilZeile("wake-up lateness vs 1-ms grid", verspaetung, "us");
    std::printf("passes >= 500 us: %zu of %zu (%.4f %%)\n", lang, m.size(),
                m.empty() ? 0.0 : 100.0 * static_cast<double>(lang) / static_cast<double>(m.size()));
    std::printf("ticks without a pass: %zu\n", verpassteTicks);
    // The longest passes with their number (pass 1000, 2000 ... run the 1-s work).
    std::vector<size_t> reihenfolge(m.size());
    for (size_t i = 0; i < m.size(); ++i) reihenfolge[i] = i;
    const size_t zeigen = std::min<size_t>(5, m.size());
    std::partial_sort(reihenfolge.begin(), reihenfolge.begin() + static_cast<std::ptrdiff_t>(zeigen), reihenfolge.end(),
                      [&m](size_t a, size_t b) { return m[a].lEndeNs - m[a].lWeckzeitNs > m[b].lEndeNs - m[b].lWeckzeitNs; });
    std::printf("longest passes:");
    for (size_t k = 0; k < zeigen; ++k) {
        const size_t i = reihenfolge[k];
        std::printf(" #%zu %.1f us;", i + 1, static_cast<double>(m[i].lEndeNs - m[i].lWeckzeitNs) / 1000.0);
    }
    std::printf("\n");
    std::printf("statistics: ZykluszeitMax %u us, ZykluszeitSumme %u us over ZykluszeitAnzahl %u passes\n",
                ZykluszeitMax.load(), ZykluszeitSumme.load(), ZykluszeitAnzahl.load());

    std::error_code fehler;
    std::filesystem::remove_all(ordner, fehler);
    std::fflush(nullptr);
    // Threads of the start-up (the CAN master's) may still run: no static
    // destructors under them.
    std::_Exit(0);
}
