// Register and frame helpers of the CAN controller tests: register access, the
// master's transmit sequence for a general transmit object, and frame making.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "platform/can_chip.h"
#include "platform/platform.h"

namespace cantest {

inline void W(uint32_t adresse, uint8_t wert) { Can82527Schreiben(adresse, wert); }
inline uint8_t R(uint32_t adresse) { return Can82527Lesen(adresse); }

// The master's register sequence for a frame in a general transmit object.
inline void ObjektSenden(uint32_t n, uint16_t cobId, std::initializer_list<uint8_t> daten) {
    uint32_t b = 0x10 * n;
    W(b, 0x55);
    W(b + 1, 0xD9);
    W(b + 2, static_cast<uint8_t>(cobId >> 3));
    W(b + 3, static_cast<uint8_t>((cobId & 7) << 5));
    W(b, 0x95);
    W(b + 1, 0xDA);
    uint32_t i = 0;
    for (uint8_t d : daten) W(b + 7 + i++, d);
    W(b + 6, static_cast<uint8_t>(daten.size() * 16 + 8));
    W(b + 1, 0xE7);
}

inline uint8_t TxRqst(uint32_t n) { return (R(0x10 * n + 1) >> 4) & 3; }

inline uint16_t CobId(uint32_t n) { return static_cast<uint16_t>(R(0x10 * n + 2) * 8 + R(0x10 * n + 3) / 32); }

inline CanTelegramm Telegramm(uint32_t id, std::initializer_list<uint8_t> daten) {
    CanTelegramm t;
    t.id = id;
    t.laenge = static_cast<uint8_t>(daten.size());
    uint8_t i = 0;
    for (uint8_t d : daten) t.daten[i++] = d;
    return t;
}

}  // namespace cantest
