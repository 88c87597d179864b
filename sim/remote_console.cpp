// The simulated remote console.
#include "sim/remote_console.h"

#include <cstring>
#include <mutex>

#include "sim/drive_helpers.h"

namespace {
using Sperre = std::lock_guard<std::recursive_mutex>;
}

// The node registers itself with the shared bus while it is being constructed, so it receives
// frames from then on.
SimFernkonsole::SimFernkonsole(uint8_t canId) : SimCanKnoten("fernkonsole"), canId_(canId) {
    SimBus().Anhaengen(this);
}

SimFernkonsole::~SimFernkonsole() = default;

void SimFernkonsole::Anfrage(uint8_t byte0, uint16_t index, uint8_t subIndex, const uint8_t daten[4]) {
    CanTelegramm t;
    // Requests go out on 0x180 plus the node's ID as full 8-byte frames, with the index
    // little-endian in bytes 1 and 2.
    t.id = 0x180u + canId_;
    t.laenge = 8;
    t.daten[0] = byte0;
    t.daten[1] = static_cast<uint8_t>(index);
    t.daten[2] = static_cast<uint8_t>(index >> 8);
    t.daten[3] = subIndex;
    std::memcpy(t.daten + 4, daten, 4);
    Senden(t);
}

void SimFernkonsole::Lesen(uint16_t index, uint8_t subIndex, uint8_t laenge) {
    const uint8_t daten[4] = {};
    // Only the low three bits of the length reach byte 0, and the data bytes of a read stay zero.
    Anfrage(static_cast<uint8_t>(0x80 | (laenge & 7)), index, subIndex, daten);
}

void SimFernkonsole::Schreiben(uint16_t index, uint8_t subIndex, uint32_t wert, uint8_t laenge) {
    // The value goes out little-endian, so 0x12345678 is sent as 78 56 34 12.
    const uint8_t daten[4] = {static_cast<uint8_t>(wert), static_cast<uint8_t>(wert >> 8),
                              static_cast<uint8_t>(wert >> 16), static_cast<uint8_t>(wert >> 24)};
    Anfrage(static_cast<uint8_t>(laenge & 7), index, subIndex, daten);
}

std::vector<SimFernkonsole::Antwort> SimFernkonsole::Antworten() const {
    // The copy is taken under the bus's recursive mutex, so the caller can keep it after the lock
    // is released.
    Sperre lock(SimBus().Mutex());
    return antworten_;
}

size_t SimFernkonsole::AnzahlAntworten() const {
    Sperre lock(SimBus().Mutex());
    return antworten_.size();
}

void SimFernkonsole::AntwortenLeeren() {
    Sperre lock(SimBus().Mutex());
    antworten_.clear();
}

void SimFernkonsole::Empfangen(const CanTelegramm& t) {
    // Only data frames on 0x200 plus this node's ID count as answers; all other traffic on the bus
    // is ignored.
    if (t.id != 0x200u + canId_ || t.remote) return;
    Antwort a{};
    a.byte0 = t.daten[0];
    a.index = static_cast<uint16_t>(t.daten[1] | t.daten[2] << 8);
    a.subIndex = t.daten[3];
    std::memcpy(a.daten, t.daten + 4, 4);
    // Each answer is stamped with the bus time at which it arrived.
    a.ms = SimBus().ZeitMs();
    SimProtokollieren(antworten_, a);
}
