// The PC protocol server run in a thread of its own for a test, on a port
// base reserved for it (other test programs run at the same time); it tries
// another base when that port is taken after all.
#pragma once
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/sockets.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"
#include "service/pc_client.h"
#include "support/test_ports.h"

class PcServerFaden {
public:
    PcServerFaden() = default;
    PcServerFaden(const PcServerFaden&) = delete;
    PcServerFaden& operator=(const PcServerFaden&) = delete;
    ~PcServerFaden() { Stoppen(); }

    // True once the server listens, on a base reserved for it while it runs
    // (support/test_ports.h); `versatz` moves where the search for one
    // starts. A port that another socket took after all is told and
    // another base is tried.
    bool Starten(int versatz = 0) {
        for (int versuch = 0; versuch < 5; ++versuch) {
            basis_.emplace(static_cast<long>(getpid()) + versatz + versuch * 977L, test_ports::Art::ImProzess);
            setenv("TVX_PORT_BASE", std::to_string(basis_->Wert()).c_str(), 1);
            port_ = static_cast<uint16_t>(TcpPort(PC_SERVER_PORT));
            ergebnis_ = 1;
            faden_ = std::thread([this] { ergebnis_ = PcSchnittstelleServer(); });
            for (int i = 0; i < 500 && bPcServerLauscht.load() == 0 && ergebnis_.load() == 1; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (bPcServerLauscht.load() != 0) return true;
            std::fprintf(stderr, "PC server: port %d could not be listened on (%s)\n", static_cast<int>(port_),
                         ergebnis_.load() == 1 ? "no listener within a second" : "its listener could not be set up");
            Stoppen();
        }
        return false;
    }
    void Stoppen() {
        PcServerStoppen();
        if (faden_.joinable()) faden_.join();
        basis_.reset();
    }
    uint16_t Port() const { return port_; }

private:
    std::thread faden_;
    // The thread's result: a member, since the thread outlives Starten.
    std::atomic<int32_t> ergebnis_{1};
    uint16_t port_ = 0;
    std::optional<test_ports::Reservierung> basis_;
};

// The set-up of the tests that ask the server over its socket: the protocol's
// waits as a tool sees them, the server started and one tool connected.
inline bool PcServerMitWerkzeugStarten(PcServerFaden& server, std::unique_ptr<pcclient::Client>& client,
                                       int versatz) {
    lPcAntwortWartezeitMs = 20000;
    lPcLeerlaufZeitMs = 10000;
    PcProtokollInitialisieren();
    if (!server.Starten(versatz)) return false;
    client = std::make_unique<pcclient::Client>(server.Port());
    return client->Verbunden();
}
