// The 1-ms control cycle: the cycle body, the counters that are the time bases
// of the whole system, the cycle-time statistics and the console watchdog.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/cycle_counters.h"

uint32_t ThreadZyklus(void* argument);
void Zyklus1ms();
// One pass of the cycle thread without its wait: the body, then the sequence
// step, the slave step or the output flush, then the statistics. The
// simulation runs it once per simulated millisecond.
void ZyklusDurchlauf();
// Step 5 of a pass: enters one pass duration into the statistics.
void ZyklusStatistikEintragen(uint32_t mikrosekunden);
void InitZyklusZaehler();
// The console watchdog (every 10 ms in the states that have it); it stops
// counting once the end of the program has closed the servers.
void PruefeVaduvLebenszeichen();


// Step 1 of the cycle thread: the statistics start at 0 and the performance
// counter's frequency is read once.
void ZyklusStatistikZuruecksetzen();

// What one pass of the cycle thread's loop measured (given to an observer).
struct tZyklusMessung {
    int64_t lWeckzeitNs;     // monotonic clock at the start of the pass (after the wait)
    int64_t lEndeNs;         // monotonic clock after the statistics, before the wait
    uint32_t lZykluszeitUs;  // Zykluszeit of the pass
    // The cycle thread's own processor time from just before lWeckzeitNs to
    // just after lEndeNs: a pass much longer than this did not have the
    // processor for the rest (another thread, an interrupt or the host).
    int64_t lCpuNs;
};
using ZyklusBeobachter = void (*)(const tZyklusMessung& messung, void* kontext);

// The cycle thread's loop: step 1, then passes (GeraeteTakt, ZyklusDurchlauf,
// the wait for the next tick) for as long as `weiter` holds. ThreadZyklus runs
// it forever; a benchmark runs it for a fixed time and watches every pass.
void ZyklusThreadSchleife(const std::atomic<bool>& weiter, ZyklusBeobachter beobachter = nullptr,
                          void* kontext = nullptr);

// An observer of every pass of the controller's own cycle thread
// (ThreadZyklus), set before the threads are created; a benchmark of the
// whole controller uses it. None by default.
void ZyklusBeobachterRegistrieren(ZyklusBeobachter beobachter, void* kontext);
