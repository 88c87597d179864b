// A simulated remote console of the CAN object server (CAN-ID 60..63): sends
// 8-byte requests on 0x180 + CAN-ID and keeps the answers from 0x200 + CAN-ID.
// It copies the request and answer frames of a real remote console; it leaves
// out the console itself (display, keys, its own polling): a test driver that
// shows nothing and asks only what the test asks.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/can_bus.h"

class SimFernkonsole : public SimCanKnoten {
public:
    struct Antwort {
        uint8_t byte0;
        uint16_t index;
        uint8_t subIndex;
        uint8_t daten[4];
        uint64_t ms;  // bus time of its arrival
        uint32_t Wert() const {
            return uint32_t{daten[0]} | uint32_t{daten[1]} << 8 | uint32_t{daten[2]} << 16 | uint32_t{daten[3]} << 24;
        }
        bool Fehler() const { return (byte0 & 0x80) != 0; }
        bool Ok() const { return (byte0 & 0x90) == 0x10; }
    };

    explicit SimFernkonsole(uint8_t canId);
    ~SimFernkonsole() override;

    // A request frame: command byte, index, subindex, four data bytes.
    void Anfrage(uint8_t byte0, uint16_t index, uint8_t subIndex, const uint8_t daten[4]);
    // Read (byte 0 = 0x80 | len) and write (byte 0 = len) with a 32-bit value.
    void Lesen(uint16_t index, uint8_t subIndex, uint8_t laenge = 4);
    void Schreiben(uint16_t index, uint8_t subIndex, uint32_t wert, uint8_t laenge = 4);

    std::vector<Antwort> Antworten() const;
    size_t AnzahlAntworten() const;
    void AntwortenLeeren();

    void Empfangen(const CanTelegramm& telegramm) override;

private:
    uint8_t canId_;
    std::vector<Antwort> antworten_;
};
