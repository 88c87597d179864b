// Where the time of a pass of the control cycle goes: the pass is cut into
// phases (device step, CAN reception, node steps, axis work, the 10-ms and
// the 1-s work, the sequence step, the output flush), each timed exclusively
// (a phase that runs inside another is not counted twice), and the longest
// slot of the sequence step is noted. Only while a benchmark switches it on:
// otherwise each mark is one relaxed load. Only the cycle thread writes the
// record; an observer of the pass reads it on that thread after the pass.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/platform.h"

enum tDurchlaufPhase : int32_t {
    PHASE_SONST = 0,       // the rest of the pass (statistics, bookkeeping)
    PHASE_GERAETE,         // the devices stepped with the cycle (simulated bus)
    PHASE_EMPFANG,         // received CAN frames
    PHASE_KNOTEN,          // node and drive module steps
    PHASE_ACHSEN,          // axis state machines and the axis drives' work
    PHASE_10MS,            // the rest of the 10-ms work (SYNC, heartbeat, countdowns, watchdog)
    PHASE_SEKUNDE,         // the 1-s work (node supervision, battery, operating seconds)
    PHASE_ABLAUF,          // the sequence step of the slots and the automatic's control
    PHASE_AUSGAENGE,       // the flush of the changed outputs
    ANZAHL_PHASEN
};

struct tDurchlaufPhasen {
    int64_t ns[ANZAHL_PHASEN];
    int64_t lLaengsterAblaufNs;  // the longest single slot of the sequence step
    int32_t lLaengsterAblauf;    // its slot, -1 none
    int32_t aktuell;
    int64_t seit;
    // The cycle thread's own processor time in the pass: a pass much longer
    // than this was kept from running (another thread, the host).
    int64_t lCpuNs;
};

inline std::atomic<bool> bDurchlaufPhasenMessen{false};
inline tDurchlaufPhasen DurchlaufPhasen{};

// Starts the record of a pass.
inline void DurchlaufPhasenBeginnen() {
    if (!bDurchlaufPhasenMessen.load(std::memory_order_relaxed)) return;
    DurchlaufPhasen = tDurchlaufPhasen{};
    DurchlaufPhasen.lLaengsterAblauf = -1;
    DurchlaufPhasen.aktuell = PHASE_SONST;
    DurchlaufPhasen.seit = MonotonNs();
    DurchlaufPhasen.lCpuNs = ThreadCpuNs();
}

// Charges the time since the last mark to the current phase and makes
// `neu` current; returns the phase that was current.
inline int32_t DurchlaufPhaseWechseln(int32_t neu) {
    if (!bDurchlaufPhasenMessen.load(std::memory_order_relaxed)) return neu;
    const int64_t jetzt = MonotonNs();
    tDurchlaufPhasen& p = DurchlaufPhasen;
    if (p.aktuell >= 0 && p.aktuell < ANZAHL_PHASEN) p.ns[p.aktuell] += jetzt - p.seit;
    p.seit = jetzt;
    const int32_t alt = p.aktuell;
    p.aktuell = neu;
    return alt;
}

// Ends the record of a pass (the time since the last mark to the current phase).
inline void DurchlaufPhasenBeenden() {
    if (!bDurchlaufPhasenMessen.load(std::memory_order_relaxed)) return;
    DurchlaufPhaseWechseln(PHASE_SONST);
    DurchlaufPhasen.lCpuNs = ThreadCpuNs() - DurchlaufPhasen.lCpuNs;
}

// The phase of a scope.
class DurchlaufPhase {
public:
    explicit DurchlaufPhase(int32_t phase) : vorher_(DurchlaufPhaseWechseln(phase)) {}
    ~DurchlaufPhase() { DurchlaufPhaseWechseln(vorher_); }
    DurchlaufPhase(const DurchlaufPhase&) = delete;
    DurchlaufPhase& operator=(const DurchlaufPhase&) = delete;

private:
    int32_t vorher_;
};

// Times one slot of the sequence step (the longest is kept).
class AblaufZeit {
public:
    explicit AblaufZeit(int32_t ablauf)
        : ablauf_(ablauf), start_(bDurchlaufPhasenMessen.load(std::memory_order_relaxed) ? MonotonNs() : 0) {}
    ~AblaufZeit() {
        if (start_ == 0) return;
        const int64_t d = MonotonNs() - start_;
        if (d > DurchlaufPhasen.lLaengsterAblaufNs) {
            DurchlaufPhasen.lLaengsterAblaufNs = d;
            DurchlaufPhasen.lLaengsterAblauf = ablauf_;
        }
    }
    AblaufZeit(const AblaufZeit&) = delete;
    AblaufZeit& operator=(const AblaufZeit&) = delete;

private:
    int32_t ablauf_;
    int64_t start_;
};
