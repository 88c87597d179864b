// Helpers of the simulated-bus tests: the controller set-up as the driver does
// it, the master's transmit sequence, and a recording node on the bus.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/can_chip.h"
#include "platform/platform.h"
#include "sim/can_bus.h"
#include "support/can_frames.h"

namespace cantest {

// The controller set-up the driver performs (bit timing 500 kbit/s by default).
inline void ControllerEinrichten(uint8_t bt0 = 0x00, uint8_t bt1 = 0x1C) {
    W(0x00, 0x41);
    W(0x1F, 0x20);
    W(0x02, 0x61);
    W(0x9F, 0xFF);
    W(0xAF, 0x03);
    W(0x2F, 0x00);
    W(0x3F, bt0);
    W(0x4F, bt1);
    const uint8_t masken[10] = {0xF0, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    for (uint32_t i = 0; i < 10; ++i) W(0x06 + i, masken[i]);
    for (uint32_t n = 1; n <= 15; ++n) {
        uint32_t b = 0x10 * n;
        W(b, 0x55);
        W(b + 1, 0x55);
        for (uint32_t i = 2; i <= 5; ++i) W(b + i, 0);
        W(b + 6, 0x08);
        for (uint32_t i = 7; i <= 14; ++i) W(b + i, 0);
    }
    for (uint32_t n : {8u, 15u}) {
        uint32_t b = 0x10 * n;
        W(b, 0x59);
        W(b + 1, 0x55);
        W(b + 2, n == 8 ? 0xE0 : 0xF0);
        W(b + 3, 0);
        W(b, 0x99);
        W(b + 1, 0x75);
        W(b + 6, 0x00);
    }
    W(0x90, 0x55);
    W(0x91, 0x59);
    W(0x92, 0x10);
    W(0x93, 0x00);
    W(0x96, 0x08);
    W(0x90, 0xBF);
    W(0x91, 0xD7);
    for (uint32_t n = 10; n <= 14; ++n) {
        uint32_t b = 0x10 * n;
        W(b, 0x55);
        W(b + 1, 0x5B);
        W(b + 2, 0xA0);
        W(b + 3, static_cast<uint8_t>((n - 10) * 0x20));
        W(b + 6, 0x08);
        W(b, 0xBF);
    }
    W(0x00, 0x0A);
}

inline void SyncAnfordern() {
    W(0x91, 0xDE);
    W(0x91, 0xEF);
}

// Takes the frames waiting in object 15 the way the interrupt service does.
inline std::vector<CanTelegramm> Objekt15Abholen() {
    std::vector<CanTelegramm> frames;
    while (R(0x5F) == 2) {
        CanTelegramm t;
        t.id = CobId(15);
        t.laenge = static_cast<uint8_t>(R(0xF6) >> 4);
        for (uint32_t i = 0; i < 8; ++i) t.daten[i] = R(0xF7 + i);
        W(0xF0, 0xFD);
        W(0xF1, 0x7D);
        frames.push_back(t);
    }
    return frames;
}

inline CanTelegramm Remote(uint32_t id) {
    CanTelegramm t;
    t.id = id;
    t.remote = true;
    return t;
}

// A node that records what it receives, with the bus time.
class Pruefer : public SimCanKnoten {
public:
    struct Empfang {
        uint64_t ms;
        CanTelegramm t;
    };
    Pruefer() : SimCanKnoten("pruefer") { SimBus().Anhaengen(this); }
    void Empfangen(const CanTelegramm& t) override { empfangen.push_back({SimBus().ZeitMs(), t}); }
    std::vector<Empfang> Mit(uint32_t id) const {
        std::vector<Empfang> r;
        for (const auto& e : empfangen) {
            if (e.t.id == id) r.push_back(e);
        }
        return r;
    }
    // Sends an SDO request to node `knoten` and runs the bus until its answer
    // comes (at most 100 ms); false without answer.
    bool Sdo(uint8_t knoten, std::initializer_list<uint8_t> anfrage, CanTelegramm* antwort) {
        size_t vorher = Mit(0x580u + knoten).size();
        Senden(Telegramm(0x600u + knoten, anfrage));
        for (int i = 0; i < 100; ++i) {
            Sleep(1);
            auto a = Mit(0x580u + knoten);
            if (a.size() > vorher) {
                *antwort = a[vorher].t;
                return true;
            }
        }
        return false;
    }
    std::vector<Empfang> empfangen;
};

}  // namespace cantest
