// Pieces the simulated drives share: the position, the logs a test reads
// back, the log of SDO downloads, the switch that makes a drive ignore SYNC
// frames, and the motion step of the drives that move a fixed distance per
// millisecond.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/can_bus.h"

// The position of a drive in increments, fractions carried; the drive
// reports it rounded to whole increments.
class SimAntriebsPosition {
public:
    int32_t Position() const {
        std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
        return GerundetePosition();
    }

protected:
    int32_t GerundetePosition() const { return static_cast<int32_t>(std::lround(position_)); }
    double position_ = 0;
};

// Entries a log keeps (the oldest go first): a simulated device runs for as
// long as `make run` does, its logs must not grow with it.
constexpr size_t SIM_PROTOKOLL_MAX = 4096;

// Appends an entry; beyond `max` entries the oldest goes.
template <typename T>
void SimProtokollieren(std::vector<T>& log, const T& eintrag, size_t max = SIM_PROTOKOLL_MAX) {
    if (log.size() >= max) log.erase(log.begin());
    log.push_back(eintrag);
}

// Every SDO download a drive took, in order (index, sub, value). The drive
// enters each one from its NachSdoSchreiben hook, under the bus's lock.
class SimDownloadProtokoll {
public:
    struct Geschrieben {
        uint16_t index;
        uint8_t sub;
        uint32_t wert;
    };
    std::vector<Geschrieben> Downloads() const {
        std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
        return downloads_;
    }
    void DownloadsLoeschen() {
        std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
        downloads_.clear();
    }

protected:
    explicit SimDownloadProtokoll(size_t max = SIM_PROTOKOLL_MAX) : max_(max) {}
    void DownloadEintragen(uint16_t index, uint8_t sub, uint32_t wert) {
        SimProtokollieren(downloads_, Geschrieben{index, sub, wert}, max_);
    }

private:
    size_t max_;
    std::vector<Geschrieben> downloads_;
};

// SYNC frames (0x080) ignored on demand, so that what a drive sends on SYNC
// stays away. The drive's BeimTelegramm hook answers SyncIgnoriert(frame).
class SimSyncSchalter {
public:
    void SyncIgnorieren(bool ignorieren) {
        std::lock_guard<std::recursive_mutex> lock(SimBus().Mutex());
        syncIgnorieren_ = ignorieren;
    }

protected:
    bool SyncIgnoriert(const CanTelegramm& t) const { return syncIgnorieren_ && t.id == 0x080 && !t.erweitert; }

private:
    bool syncIgnorieren_ = false;
};

// One millisecond of a move: the position goes `schritt` toward the target
// and ends exactly on it. True when it has arrived.
inline bool SimSchrittZumZiel(double& position, double ziel, double schritt) {
    const double rest = ziel - position;
    if (std::fabs(rest) <= schritt) {
        position = ziel;
        return true;
    }
    position += rest > 0 ? schritt : -schritt;
    return false;
}
