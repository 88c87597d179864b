// Sequence slots and the sequence control, as far as the runtime core uses them.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int ANZAHL_ABLAEUFE = 65;

struct tAblauf {
    std::atomic<uint8_t> bLaeuft;               // running flag
    std::atomic<int32_t> lWarteZaehler10ms;     // 10-ms countdown of the slot
    std::atomic<int32_t> lWatchdogZaehler10ms;  // watchdog count of the slot
};
extern tAblauf atAblauf[ANZAHL_ABLAEUFE];

struct tMaschinenSteuerblock {
    std::atomic<uint32_t> lGrundstellungsStarterZustand;  // basic-position program starter, 8 = end
    std::atomic<uint32_t> lGrundstellungsStarterVerzoegerung;
};
extern tMaschinenSteuerblock MaschinenSteuerblock;

// One step of the sequence control, run by the cycle while AutomatikAktiv is set.
void AblaufZyklus();
void FehlerStatusLoeschen();
void InitHuellkurven();
uint32_t ThreadCreateAutomatikFileThread(void* argument);
