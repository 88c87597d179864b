// The PC tool's diagnostic dumps built while the control cycle runs in real
// time: the cycle thread's loop runs at the cycle's priority on a controller
// that has been started up (without its other threads) and stands in basic
// mode, while this thread builds the dumps one after the other, as the PC
// server's thread would. Reported: the build time of each dump (the CAN I/O
// dump of subcommand 80 is the largest) and the cycle's pass time beside it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_wiring.h"
#include "bench/cycle_measurement.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "service/pc_dumps.h"
#include "service/pc_protocol.h"

namespace {

constexpr int LAUFZEIT_MS = 5000;

double Perzentil(std::vector<double> w, double p) {
    if (w.empty()) return 0.0;
    std::sort(w.begin(), w.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(w.size()));
    if (i >= w.size()) i = w.size() - 1;
    return w[i];
}

void Zeile(const char* name, const std::vector<double>& w, const char* einheit) {
    std::printf("%-34s %9.1f %9.1f %9.1f  %s  (n=%zu)\n", name, Perzentil(w, 0.5), Perzentil(w, 0.99),
                w.empty() ? 0.0 : *std::max_element(w.begin(), w.end()), einheit, w.size());
}

struct tDump {
    const char* name;
    void (*bauen)();
    std::vector<double> us;
    size_t bytes = 0;
};

}  // namespace

int main() {
    BenchVerdrahten();
    const auto stempel = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() / ("torvex-dumps-bench-" + std::to_string(stempel));
    std::filesystem::create_directories(ordner);
    DatenordnerSetzen(ordner.string());
    DatenordnerVorbereiten();
    if (HauptfensterStartschritte() != 0) {
        std::fprintf(stderr, "pc_dumps_bench: the start-up failed\n");
        return 1;
    }
    Betriebsart = 1;
    PcAuftrag.lIndex = 1;

    tDump dumps[] = {
        {"80 CAN I/O nodes", [] { CanIoDiagnoseSenden(); }, {}},
        {"54 CAN drive nodes", [] { CanAchsenDiagnoseSenden(); }, {}},
        {"104 envelope curves", [] { DiagnoseHuellkurve(); }, {}},
        {"76 drive of axis 1", [] { AntriebsDiagnoseDump(); }, {}},
    };

    bench::tZyklusLauf lauf;
    if (!bench::ZyklusMessungStarten(lauf, LAUFZEIT_MS + 2000)) return 1;
    const int64_t ende = MonotonNs() + static_cast<int64_t>(LAUFZEIT_MS) * 1000000;
    while (MonotonNs() < ende) {
        for (tDump& d : dumps) {
            const int64_t t0 = MonotonNs();
            d.bauen();
            d.us.push_back(static_cast<double>(MonotonNs() - t0) / 1000.0);
            d.bytes = PcAntwortLaenge();
        }
        // The PC server sleeps 1 ms per request.
        Sleep(1);
    }
    bench::ZyklusMessungBeenden(lauf);

    std::vector<double> zykluszeit;
    for (const tZyklusMessung& m : lauf.messungen) zykluszeit.push_back(m.lZykluszeitUs);
    std::printf("pc_dumps_bench: %d ms real time, basic mode after the start-up\n", LAUFZEIT_MS);
    std::printf("%-34s %9s %9s %9s\n", "", "p50", "p99", "max");
    for (const tDump& d : dumps) {
        char name[64];
        std::snprintf(name, sizeof name, "%s (%zu B)", d.name, d.bytes);
        Zeile(name, d.us, "us");
    }
    Zeile("cycle pass (Zykluszeit)", zykluszeit, "us");

    std::error_code fehler;
    std::filesystem::remove_all(ordner, fehler);
    std::fflush(nullptr);
    std::_Exit(0);
}
