// Helpers of the Modbus tests: request builders, a raw client on real loopback
// sockets and the servers started once per test process on ports of its own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/system_operands.h"
#include "modbus/modbus_frame.h"
#include "modbus/servers.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "support/test_ports.h"

namespace modbus_test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr uint32_t LOOPBACK_2 = 0x7F000002;
constexpr uint32_t LOOPBACK_3 = 0x7F000003;

// A request of the standard layout: MBAP (transaction, protocol 0, length 6),
// unit, function code, start, count or value.
inline Bytes Anfrage(uint8_t unit, uint8_t fc, uint16_t start, uint16_t wert, uint16_t transaktion = 0x0102) {
    return {static_cast<uint8_t>(transaktion >> 8), static_cast<uint8_t>(transaktion), 0, 0, 0, 6, unit, fc,
            static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), static_cast<uint8_t>(wert >> 8),
            static_cast<uint8_t>(wert)};
}

// An FC16 request with the given 16-bit values (count and byte count match).
inline Bytes Fc16(uint8_t unit, uint16_t start, const std::vector<uint16_t>& werte, uint16_t transaktion = 0x0102) {
    const int n = static_cast<int>(werte.size());
    Bytes b = Anfrage(unit, 16, start, static_cast<uint16_t>(n), transaktion);
    b.push_back(static_cast<uint8_t>(2 * n));
    for (uint16_t w : werte) {
        b.push_back(static_cast<uint8_t>(w >> 8));
        b.push_back(static_cast<uint8_t>(w));
    }
    const int laenge = static_cast<int>(b.size()) - 6;
    b[4] = static_cast<uint8_t>(laenge >> 8);
    b[5] = static_cast<uint8_t>(laenge);
    return b;
}

// Runs one request through the frame handling of a server thread (no socket):
// the reply bytes as they would be sent; empty for function code 1.
inline Bytes Bearbeiten(const Bytes& anfrage, bool systemkonsole = false, int32_t konsolenIndex = 5) {
    static ModbusRahmen r;
    std::memcpy(r.acEmpfang, anfrage.data(), anfrage.size());
    ModbusAnfrageZerlegen(r, static_cast<int32_t>(anfrage.size()));
    r.bSystemkonsole = systemkonsole ? 1 : 0;
    r.lKonsolenIndex = systemkonsole ? 0 : konsolenIndex;
    r.cKonsolenKennung = (systemkonsole || konsolenIndex != 5) ? 1 : 0;
    if (ModbusAnfrageBearbeiten(r) == ModbusErgebnis::Schweigen) return {};
    const int32_t n = ModbusAntwortAbschliessen(r);
    return Bytes(r.acSenden, r.acSenden + n);
}

inline std::string Hex(const Bytes& b) {
    std::string s;
    char t[4];
    for (uint8_t c : b) {
        std::snprintf(t, sizeof t, "%02X ", c);
        s += t;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// ---- the servers, once per process ------------------------------------------------

// Below the ephemeral range, reserved for this process: no other running
// test holds it (support/test_ports.h).
inline int32_t PortBasis() { return test_ports::ProzessBasis(test_ports::Art::ImProzess); }

inline uint16_t DatenPort() { return static_cast<uint16_t>(TcpPort(11001)); }
inline uint16_t KonsolenPort() { return static_cast<uint16_t>(TcpPort(502)); }

// A raw client.
class Client {
public:
    // `nochVersuchen`: further tries, 100 ms apart, while the server is not
    // listening yet (a controller whose listener found its port held by
    // another socket sets it up again every second).
    Client(uint16_t port, uint32_t von = LOOPBACK_3, int nochVersuchen = 0) {
        for (;;) {
            s_ = TcpVerbindenVon(von, LOOPBACK, port, 2000);
            if (s_ != KEIN_SOCKET || nochVersuchen-- <= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (s_ != KEIN_SOCKET) TcpOhneVerzoegerung(s_);
    }
    ~Client() { TcpSchliessen(s_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool Verbunden() const { return s_ != KEIN_SOCKET; }
    bool Senden(const Bytes& b) { return TcpSenden(s_, b.data(), static_cast<int32_t>(b.size())); }
    // One whole reply, read by its MBAP length; empty on a time-out or when the
    // server closed the connection.
    Bytes Antwort(int32_t timeoutMs = 3000) {
        Bytes b;
        uint8_t puffer[8192];
        size_t soll = 6;
        while (b.size() < soll) {
            const int32_t n = TcpEmpfangen(s_, puffer, static_cast<int32_t>(soll - b.size()), timeoutMs);
            if (n <= 0) return {};
            b.insert(b.end(), puffer, puffer + n);
            if (b.size() >= 6) soll = 6 + ((static_cast<size_t>(b[4]) << 8) | b[5]);
        }
        return b;
    }
    Bytes Frage(const Bytes& anfrage, int32_t timeoutMs = 3000) {
        if (!Senden(anfrage)) return {};
        return Antwort(timeoutMs);
    }
    // True once the server has closed the connection (a read gives 0 or an error).
    bool Geschlossen(int32_t timeoutMs = 3000) {
        uint8_t b[64];
        for (;;) {
            const int32_t n = TcpEmpfangen(s_, b, sizeof b, timeoutMs);
            if (n == 0 || n == TCP_FEHLER) return true;
            if (n == TCP_ZEITABLAUF) return false;
        }
    }
    tSocket Socket() const { return s_; }

private:
    tSocket s_ = KEIN_SOCKET;
};

// Waits (polling, bounded) until `bedingung` holds; returns whether it did.
template <typename F>
bool Warten(F bedingung, int32_t grenzeMs = 5000) {
    for (int32_t i = 0; i < grenzeMs / 2; ++i) {
        if (bedingung()) return true;
        Sleep(2);
    }
    return bedingung();
}

// Waits in real time (a test thread on the simulated clock, whose Sleep does
// not let the server threads go on) until `bedingung` holds, up to `grenzeMs`.
template <typename F>
bool EchtWarten(F bedingung, int32_t grenzeMs = 5000) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(grenzeMs);
    while (std::chrono::steady_clock::now() < ende) {
        if (bedingung()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return bedingung();
}

inline int BelegteWorker() {
    int n = 0;
    for (const tTCPModbusThreadServer& s : TCPModbusThreadServerArrayData) n += s.bIsConnected.load() != 0 ? 1 : 0;
    return n;
}

// The selected axis of the panel as it was right after the servers started.
inline uint16_t AusgewaehlteAchseNachStart = 0;

// Connections a listener has handed to a worker that has not taken them yet
// (its thread may not have run since): they count as soon as it does.
inline int WartendeUebergaben() {
    int n = 0;
    for (const tTCPModbusThreadServer& s : TCPModbusThreadServerArrayData) n += s.bNeueVerbindung.load() != 0 ? 1 : 0;
    return n;
}

// No pooled connection is served or waits for its worker.
inline bool PoolFrei() { return BelegteWorker() == 0 && WartendeUebergaben() == 0; }

// Starts both servers once per process. Ready once each listener has served a
// request of a client that is no console (from 127.0.0.3) and the pool is idle
// again, so no probe connection is still waiting in a listener's backlog when
// the first test sets up its consoles.
inline void ServerStarten() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        const std::string basis = std::to_string(PortBasis());
        setenv("TVX_PORT_BASE", basis.c_str(), 1);
        tThread* daten = ThreadErzeugenAngehalten(ThreadServerDataTCPModbusKommunikation, nullptr, "t-mbdaten");
        ThreadFortsetzen(daten);
        tThread* konsole = ThreadErzeugenAngehalten(ThreadVaduvModbusServer, nullptr, "t-vaduv");
        ThreadFortsetzen(konsole);
        for (uint16_t port : {DatenPort(), KonsolenPort()}) {
            bool beantwortet = false;
            for (int i = 0; i < 500 && !beantwortet; ++i) {
                Client probe(port, LOOPBACK_3);
                beantwortet = probe.Verbunden() && probe.Frage(Anfrage(99, 3, 0, 1)).size() == 11u;
                if (!beantwortet) Sleep(10);
            }
            if (!beantwortet) {
                ADD_FAILURE() << "no Modbus server answers on port " << port << " (held by another socket?)";
            }
        }
        Warten(PoolFrei);
        AusgewaehlteAchseNachStart = wAusgewaehlteAchse.load();
    });
}

// Waits until no connection of an earlier test can still reach a worker and
// count: a listener takes its connections in order, so once a probe through
// each has been answered every connection made before it has been handed
// over; then every worker has to end its connection. False when a probe gets
// no answer or the pool does not come free.
inline bool ServerOhneAltlasten() {
    if (!Warten(PoolFrei)) return false;
    for (uint16_t port : {DatenPort(), KonsolenPort()}) {
        Client probe(port, LOOPBACK_3);
        if (probe.Frage(Anfrage(99, 3, 0, 1)).size() != 11u) return false;
    }
    return Warten(PoolFrei);
}

}  // namespace modbus_test

