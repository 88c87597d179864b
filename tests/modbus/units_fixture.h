// Common set-up of the unit tests (registers, strings, bits, I/O modules,
// system operands, programs, axes): the battery-backed area and the program
// store of the interpreter tests, the process image and the axis records
// cleared, basic mode, and both servers running on ports of this process.
// Requests go over real loopback connections: a pooled client of the data
// server (11001) and the system console on the panel port (502).
#pragma once
#include <algorithm>
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "axes/axis_record.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "interpreter/interpreter_fixture.h"
#include "modbus_test_hilfen.h"

namespace modbus_test {

// The console server's port once no system-console connection is left (an
// earlier one that the test closed may not have been noticed yet, and a
// second one would be refused).
inline uint16_t FreierKonsolenPort() {
    EchtWarten([] { return bVaduvSystemkonsoleVerbunden.load() == 0; });
    return KonsolenPort();
}

class ModbusEinheiten : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        ServerStarten();
        ASSERT_TRUE(EchtWarten([] { return PoolFrei() && bVaduvSystemkonsoleVerbunden.load() == 0; }));
        Betriebsart = 1;
        ProzessabbildLoeschen();
    }
    void TearDown() override {
        // A system-console connection of the test must be gone before the next
        // test opens one (a second one would be refused).
        EXPECT_TRUE(EchtWarten([] { return PoolFrei() && bVaduvSystemkonsoleVerbunden.load() == 0; }));
        Betriebsart = 0;
        ProzessabbildLoeschen();
        InterpreterTest::TearDown();
    }

    static void ProzessabbildLoeschen() {
        for (int i = 0; i < ANZAHL_EA_WORTE; ++i) {
            Eingaenge[i] = 0;
            Ausgaenge[i] = 0;
        }
        for (auto& g : AusgangGeaendert) g = 0;
        for (auto& a : AnalogEingaenge) a = 0;
        for (auto& a : AnalogAusgaenge) a = 0;
        for (auto& a : AnalogAusgangGeaendert) a = 0;
        bAnalogAusgangSenden = 0;
    }

    // One request on a fresh pooled connection of the data server.
    static Bytes Daten(const Bytes& anfrage) {
        Client c(DatenPort());
        EXPECT_TRUE(c.Verbunden());
        return c.Frage(anfrage);
    }
    // One request on the system console (closed again at once).
    static Bytes Konsole(const Bytes& anfrage) {
        Bytes antwort;
        {
            Client c(KonsolenPort(), LOOPBACK);
            EXPECT_TRUE(c.Verbunden());
            antwort = c.Frage(anfrage);
        }
        EXPECT_TRUE(EchtWarten([] { return bVaduvSystemkonsoleVerbunden.load() == 0; }));
        return antwort;
    }

    // The data bytes of a read reply (from offset 9), empty for any other form.
    static Bytes LeseDaten(const Bytes& antwort) {
        if (antwort.size() < 9 || (antwort[7] & 0x80) != 0) return {};
        return Bytes(antwort.begin() + 9, antwort.end());
    }
    // Exception code of an exception reply, or -1.
    static int Ausnahme(const Bytes& antwort) {
        if (antwort.size() < 9 || (antwort[7] & 0x80) == 0) return -1;
        return antwort[8];
    }
    static bool LeereAntwort(const Bytes& antwort, uint8_t fc) {
        return antwort.size() == 9 && antwort[5] == 3 && antwort[7] == fc && antwort[8] == 0;
    }
    static bool SchreibAntwort(const Bytes& antwort, const Bytes& anfrage) {
        if (antwort.size() != 12 || anfrage.size() < 12) return false;
        for (int i = 6; i < 12; ++i) {
            if (antwort[i] != anfrage[i]) return false;
        }
        return antwort[4] == 0 && antwort[5] == 6;
    }
    // A 32-bit value of a read reply's data at `offset`, low word first.
    static uint32_t Lang(const Bytes& daten, size_t offset) {
        return static_cast<uint32_t>(daten[offset] << 8 | daten[offset + 1]) |
               static_cast<uint32_t>(daten[offset + 2] << 8 | daten[offset + 3]) << 16;
    }
    static float Gleitkomma(const Bytes& daten, size_t offset) { return std::bit_cast<float>(Lang(daten, offset)); }
    // The two registers of a 32-bit value, low word first.
    static uint16_t Tief(uint32_t wert) { return static_cast<uint16_t>(wert); }
    static uint16_t Hoch(uint32_t wert) { return static_cast<uint16_t>(wert >> 16); }
    static uint16_t Tief(float wert) { return Tief(std::bit_cast<uint32_t>(wert)); }
    static uint16_t Hoch(float wert) { return Hoch(std::bit_cast<uint32_t>(wert)); }
};

// A request whose bytes from offset 8 on are `rest` (units 91 to 93), with a
// matching length field.
inline Bytes RohAnfrage(uint8_t unit, uint8_t fc, const Bytes& rest, uint16_t transaktion = 0x0102) {
    Bytes b(8 + rest.size());
    b[0] = static_cast<uint8_t>(transaktion >> 8);
    b[1] = static_cast<uint8_t>(transaktion);
    b[6] = unit;
    b[7] = fc;
    std::copy(rest.begin(), rest.end(), b.begin() + 8);
    const size_t laenge = b.size() - 6;
    b[4] = static_cast<uint8_t>(laenge >> 8);
    b[5] = static_cast<uint8_t>(laenge);
    return b;
}

// Sets the MBAP length field to the bytes behind it.
inline void LaengeSetzen(Bytes& b) {
    const size_t laenge = b.size() - 6;
    b[4] = static_cast<uint8_t>(laenge >> 8);
    b[5] = static_cast<uint8_t>(laenge);
}

// An FC16 request with `n` values of `wert` (count and byte count match).
inline Bytes Fc16Viele(uint8_t unit, uint16_t start, int n, uint16_t wert) {
    Bytes b = Anfrage(unit, 16, start, static_cast<uint16_t>(n));
    b.push_back(static_cast<uint8_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        b.push_back(static_cast<uint8_t>(wert >> 8));
        b.push_back(static_cast<uint8_t>(wert));
    }
    LaengeSetzen(b);
    return b;
}

inline Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace modbus_test
