// Small terms of the axis state machine's tables, shared by the states 0..79
// (state_machine.cpp) and 80..134 (state_machine_ipo.cpp).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "axes/axis_record.h"
#include "core/cycle.h"

namespace achs_zustand {

// Index of a record inside atA, or -1 for a record elsewhere.
inline int IndexInAtA(const AchsData& a) {
    const std::less<const AchsData*> kleiner;
    if (kleiner(&a, &atA[0]) || !kleiner(&a, &atA[0] + ANZAHL_ACHS_RECORDS)) return -1;
    return static_cast<int>(&a - &atA[0]);
}

// The axis index the per-axis services take.
inline int Index(const AchsData& a) {
    const int i = IndexInAtA(a);
    return i >= 0 ? i : a.lAchsIndex;
}

inline uint32_t Zaehler10ms() { return ZyklusZaehler.lZaehler10ms.load(); }

// stamp
inline void Stempel(AchsData& a) { a.lStatusZeitstempel = Zaehler10ms(); }

// "after D": (10-ms counter - stamp) > D, compared signed.
inline bool Nach(const AchsData& a, int32_t d) {
    return static_cast<int32_t>(Zaehler10ms() - a.lStatusZeitstempel.load()) > d;
}

// The entry of bOffDurch / bGestopptDurch that a reason code indexes. A code
// outside 0..7 (a faulty writer) uses the spare entry 0 instead of reading or
// writing beside the arrays.
inline int Grund(int8_t code) { return (code >= 0 && code < 8) ? code : 0; }

inline void Gehe(AchsData& a, int32_t status) { a.lStatus = status; }

// (r): remembers the state being left, while the history is active.
inline void Merke(AchsData& a) {
    if (a.bHistorieAktiv.load() != 0) {
        a.lStatusVorVorher = a.lStatusVorher.load();
        a.lStatusVorher = a.lStatus.load();
    }
}

// (r) followed by the new state.
inline void Wechsle(AchsData& a, int32_t status) {
    Merke(a);
    Gehe(a, status);
}

// Clears a request that was read as `code`; a newer code written meanwhile stays.
inline void Loesche(std::atomic<int8_t>& anforderung, int8_t code) { anforderung.compare_exchange_strong(code, 0); }

inline bool StopGruendeFrei(const AchsData& a) {
    for (int i = 1; i <= 5; ++i)
        if (a.bGestopptDurch[i].load() != 0) return false;
    return true;
}

inline bool OffGruendeFrei(const AchsData& a) {
    return a.bOffDurch[1].load() == 0 && a.bOffDurch[3].load() == 0 && a.bOffDurch[5].load() == 0;
}

}  // namespace achs_zustand
