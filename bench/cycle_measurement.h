// The control cycle measured in real time by the benchmarks: the cycle
// thread's own loop at the cycle's priority with an observer that keeps each
// pass's measurement, and the percentile rows of the results.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "runtime/cycle.h"

namespace bench {

// One measured run of the cycle thread; `messungen` is reserved beforehand
// and is not grown in the cycle.
struct tZyklusLauf {
    std::atomic<bool> weiter{true};
    std::atomic<bool> fertig{false};
    std::vector<tZyklusMessung> messungen;
};

inline void ZyklusBeobachten(const tZyklusMessung& m, void* kontext) {
    auto* lauf = static_cast<tZyklusLauf*>(kontext);
    if (lauf->messungen.size() < lauf->messungen.capacity()) lauf->messungen.push_back(m);
}

inline uint32_t ZyklusThreadFuerMessung(void* argument) {
    auto* lauf = static_cast<tZyklusLauf*>(argument);
    ZyklusThreadSchleife(lauf->weiter, ZyklusBeobachten, lauf);
    lauf->fertig = true;
    return 0;
}

// Room for `plaetze` passes, then the cycle thread at the cycle's priority;
// false when the thread could not be made.
inline bool ZyklusMessungStarten(tZyklusLauf& lauf, size_t plaetze) {
    lauf.messungen.reserve(plaetze);
    tThread* thread = ThreadErzeugenAngehalten(ZyklusThreadFuerMessung, &lauf, "tvx-zyklus");
    if (thread == nullptr) return false;
    ThreadPrioritaetSetzen(thread, 240);
    ThreadFortsetzen(thread);
    return true;
}

// Stops the cycle thread and waits for its last pass.
inline void ZyklusMessungBeenden(tZyklusLauf& lauf) {
    lauf.weiter = false;
    while (!lauf.fertig.load()) Sleep(1);
}

// The value at fraction `p` of sorted values.
template <typename T>
T Perzentil(const std::vector<T>& sortiert, double p) {
    if (sortiert.empty()) return T{};
    size_t i = static_cast<size_t>(p * static_cast<double>(sortiert.size()));
    if (i >= sortiert.size()) i = sortiert.size() - 1;
    return sortiert[i];
}

// Sorts `werte` (they stay sorted) and prints p50, p99, p99.9 and max.
inline void PerzentilZeile(const char* name, std::vector<double>& werte, const char* einheit) {
    std::sort(werte.begin(), werte.end());
    std::printf("%-34s %9.1f %9.1f %9.1f %9.1f  %s  (n=%zu)\n", name, Perzentil(werte, 0.50), Perzentil(werte, 0.99),
                Perzentil(werte, 0.999), werte.empty() ? 0.0 : werte.back(), einheit, werte.size());
}

}  // namespace bench
