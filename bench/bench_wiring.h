// Every benchmark program runs with the controller's wiring and the simulated
// bus as its default bus, as the controller and the tests do.
#pragma once
#include <benchmark/benchmark.h>

#include "runtime/wiring.h"
#include "sim/can_bus.h"

inline void BenchVerdrahten() {
    ModuleVerdrahten();
    SimBusAlsStandardRegistrieren();
}

#define TVX_BENCHMARK_MAIN()                                                 \
    int main(int argc, char** argv) {                                        \
        BenchVerdrahten();                                                   \
        ::benchmark::Initialize(&argc, argv);                                \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;  \
        ::benchmark::RunSpecifiedBenchmarks();                               \
        ::benchmark::Shutdown();                                             \
        return 0;                                                            \
    }
