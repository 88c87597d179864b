#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;

struct Verbindung {
    tSocket lauscher = KEIN_SOCKET, client = KEIN_SOCKET, server = KEIN_SOCKET;
    uint32_t peerIp = 0;
    Verbindung() {
        lauscher = TcpLauschen(0, 4);
        client = TcpVerbinden(LOOPBACK, TcpLokalerPort(lauscher), 2000);
        server = TcpAnnehmen(lauscher, 2000, &peerIp, nullptr);
    }
    ~Verbindung() {
        TcpSchliessen(client);
        TcpSchliessen(server);
        TcpSchliessen(lauscher);
    }
};

TEST(Sockets, LoopbackConnectionCarriesBytesAndNamesThePeer) {
    Verbindung v;
    ASSERT_NE(v.server, KEIN_SOCKET);
    EXPECT_EQ(v.peerIp, LOOPBACK);
    ASSERT_TRUE(TcpSenden(v.client, "\x01" "abc", 4));
    char puffer[16] = {};
    int32_t gelesen = 0;
    while (gelesen < 4) {
        const int32_t n = TcpEmpfangen(v.server, puffer + gelesen, 16 - gelesen, 2000);
        ASSERT_GT(n, 0);
        gelesen += n;
    }
    EXPECT_EQ(std::memcmp(puffer, "\x01" "abc", 4), 0);
}

TEST(Sockets, TimeOutsAndClosedPeersAreTold) {
    Verbindung v;
    char puffer[4];
    EXPECT_EQ(TcpEmpfangen(v.server, puffer, 4, 10), TCP_ZEITABLAUF);
    EXPECT_EQ(TcpLetzterFehler(), 10060);
    EXPECT_EQ(TcpAnnehmen(v.lauscher, 10, nullptr, nullptr), KEIN_SOCKET);

    TcpSchliessen(v.client);
    v.client = KEIN_SOCKET;
    EXPECT_EQ(TcpEmpfangen(v.server, puffer, 4, 2000), 0);
    // Writing to a peer that is gone fails without killing the process.
    bool gesendet = true;
    for (int i = 0; i < 100 && gesendet; ++i) gesendet = TcpSenden(v.server, "x", 1);
    EXPECT_FALSE(gesendet);
}

TEST(Sockets, AWakeUpEndsABlockedRead) {
    Verbindung v;
    int32_t ergebnis = 99;
    std::thread leser([&] {
        char puffer[4];
        ergebnis = TcpEmpfangen(v.server, puffer, 4, -1);
    });
    TcpAufwecken(v.server);
    leser.join();
    EXPECT_EQ(ergebnis, 0);
}

// A peer that never reads: the bounded send gives up after its bound with
// the time-out code, and a shutdown from another thread ends such a wait at
// once with the code of a shut-down connection.
TEST(Sockets, ABoundedSendEndsOnAPeerThatNeverReads) {
    static const char block[4096] = {};
    {
        Verbindung v;
        const auto start = std::chrono::steady_clock::now();
        bool gesendet = true;
        for (int i = 0; i < 100000 && gesendet; ++i) gesendet = TcpSendenBegrenzt(v.client, block, sizeof block, 200);
        EXPECT_FALSE(gesendet);
        EXPECT_EQ(TcpLetzterFehler(), 10060);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
    {
        Verbindung v;
        std::atomic<int32_t> fehler{-1};
        std::atomic<bool> fertig{false};
        std::thread sender([&] {
            while (TcpSendenBegrenzt(v.client, block, sizeof block, 60000)) {
            }
            fehler = TcpLetzterFehler();
            fertig = true;
        });
        // Let the buffers fill and the sender wait, then shut it down.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        TcpAufwecken(v.client);
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fertig && std::chrono::steady_clock::now() < ende) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(fertig.load());
        sender.join();
        EXPECT_EQ(fehler.load(), 10058);
    }
}

TEST(Sockets, RefusedConnectionAndPortBase) {
    // A port that nobody listens on: bind one, note it, close it.
    const tSocket frei = TcpLauschen(0, 1);
    const uint16_t port = TcpLokalerPort(frei);
    TcpSchliessen(frei);
    EXPECT_EQ(TcpVerbinden(LOOPBACK, port, 2000), KEIN_SOCKET);
    EXPECT_EQ(TcpLetzterFehler(), 10061);

    const char* alt = std::getenv("TVX_PORT_BASE");
    const std::string gemerkt = alt != nullptr ? alt : "";
    struct Fall {
        const char* basis;
        int32_t erwartet;
    } faelle[] = {{"20000", 20502}, {"", 502}, {"x1", 502}, {"-5", 502}, {"70000", 502}};
    for (const Fall& f : faelle) {
        setenv("TVX_PORT_BASE", f.basis, 1);
        EXPECT_EQ(TcpPort(502), f.erwartet) << f.basis;
    }
    if (alt != nullptr) setenv("TVX_PORT_BASE", gemerkt.c_str(), 1); else unsetenv("TVX_PORT_BASE");

    EXPECT_EQ(TcpFehlerNummer(ECONNRESET), 10054);
    EXPECT_EQ(TcpFehlerNummer(0), 0);
}

}  // namespace
