#include "platform/sockets.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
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

// Sends 4-KiB blocks with `senden` on a thread of its own until a send
// fails; once the buffers have filled and the sender waits (300 ms), the
// socket is shut down from here. What the sender had done before the
// shutdown, whether it ended within 5 s after it, and its last error.
struct tAufgewecktesSenden {
    bool vorherFertig = false;
    bool fertig = false;
    int32_t fehler = -1;
};
template <typename F>
tAufgewecktesSenden SendenBisAufgeweckt(tSocket s, F senden) {
    static const char block[4096] = {};
    std::atomic<int32_t> fehler{-1};
    std::atomic<bool> fertig{false};
    std::thread sender([&] {
        while (senden(s, block, static_cast<int32_t>(sizeof block))) {
        }
        fehler = TcpLetzterFehler();
        fertig = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tAufgewecktesSenden r;
    r.vorherFertig = fertig.load();
    TcpAufwecken(s);
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fertig && std::chrono::steady_clock::now() < ende) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.fertig = fertig.load();
    sender.join();
    r.fehler = fehler.load();
    return r;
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
        const tAufgewecktesSenden r =
            SendenBisAufgeweckt(v.client, [](tSocket s, const void* d, int32_t n) {
                return TcpSendenBegrenzt(s, d, n, 60000);
            });
        EXPECT_TRUE(r.fertig);
        EXPECT_EQ(r.fehler, 10058);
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

// A send that waits for a peer's TCP without a time limit: a shutdown from
// another thread ends its wait at once with the code of a shut-down
// connection.
TEST(Sockets, AShutdownEndsASendThatWaitsForItsPeer) {
    Verbindung v;
    const tAufgewecktesSenden r = SendenBisAufgeweckt(v.client, [](tSocket s, const void* d, int32_t n) {
        return TcpSendenSolangeGegenstelleAntwortet(s, d, n, 1000);
    });
    EXPECT_FALSE(r.vorherFertig);
    EXPECT_TRUE(r.fertig);
    EXPECT_EQ(r.fehler, 10058);
}

// Brings the loopback interface of the process's network up or down.
bool LoopbackSchalten(bool an) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool gut = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    if (gut) {
        ifr.ifr_flags = static_cast<short>(an ? (ifr.ifr_flags | IFF_UP) : (ifr.ifr_flags & ~IFF_UP));
        gut = ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    }
    if (s >= 0) ::close(s);
    return gut;
}

// One send loop of the child below: sends until a send fails, then keeps the code.
struct Sendeschleife {
    std::atomic<int32_t> fehler{0};
    std::atomic<bool> fertig{false};
    std::thread thread;
    Sendeschleife(tSocket s, int32_t stilleMs) {
        thread = std::thread([this, s, stilleMs] {
            static const char block[65536] = {};
            while (TcpSendenSolangeGegenstelleAntwortet(s, block, sizeof block, stilleMs)) {
            }
            fehler = TcpLetzterFehler();
            fertig = true;
        });
    }
};

// In a network of its own (a child process): a send with a silence bound of
// 1 s to a peer that reads nothing still waits after 15 s (its TCP answers
// the window probes, which come seconds apart); once the loopback interface
// is down (the peer's host gone, for the sender) that send and one that had
// data on the way to a peer that read everything end with the time-out code.
TEST(Sockets, ASendWaitsForAPeerThatAnswersAndEndsWhenItIsGone) {
    int rohr[2];
    ASSERT_EQ(::pipe(rohr), 0);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        ::close(rohr[0]);
        std::string bericht;
        const auto melden = [&](int code) {
            if (!bericht.empty() && ::write(rohr[1], bericht.data(), bericht.size()) < 0) code = 1;
            ::_exit(code);
        };
        if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            bericht = std::string("no network of its own: ") + std::strerror(errno);
            melden(77);
        }
        if (!LoopbackSchalten(true)) {
            bericht = std::string("loopback not switched: ") + std::strerror(errno);
            melden(77);
        }
        Verbindung stumm, schnell;
        if (stumm.server == KEIN_SOCKET || schnell.server == KEIN_SOCKET) {
            bericht = "no connection";
            melden(1);
        }
        std::atomic<bool> lesen{true};
        std::thread leser([&] {
            char puffer[65536];
            while (lesen && TcpEmpfangen(schnell.server, puffer, sizeof puffer, 50) != TCP_FEHLER) {
            }
        });
        Sendeschleife wartend(stumm.client, 1000), unterwegs(schnell.client, 1000);
        std::this_thread::sleep_for(std::chrono::seconds(15));
        if (wartend.fertig) {
            bericht += "the send to the peer that reads nothing ended: " + std::to_string(wartend.fehler) + "; ";
        }
        if (unterwegs.fertig) bericht += "the send to the reader ended: " + std::to_string(unterwegs.fehler) + "; ";
        if (!LoopbackSchalten(false)) bericht += std::string("loopback not down: ") + std::strerror(errno) + "; ";
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while ((!wartend.fertig || !unterwegs.fertig) && std::chrono::steady_clock::now() < ende) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!wartend.fertig || wartend.fehler != 10060) {
            bericht += "gone peer, window closed: " + std::to_string(wartend.fehler) + "; ";
        }
        if (!unterwegs.fertig || unterwegs.fehler != 10060) {
            bericht += "gone peer, data on the way: " + std::to_string(unterwegs.fehler) + "; ";
        }
        lesen = false;
        leser.join();
        // A thread still waiting in its send: the process ends with it.
        for (Sendeschleife* schleife : {&wartend, &unterwegs}) {
            if (schleife->fertig) {
                schleife->thread.join();
            } else {
                schleife->thread.detach();
            }
        }
        melden(bericht.empty() ? 0 : 1);
    }
    ::close(rohr[1]);
    std::string bericht;
    char puffer[512];
    ssize_t n;
    while ((n = ::read(rohr[0], puffer, sizeof puffer)) > 0) bericht.append(puffer, static_cast<size_t>(n));
    ::close(rohr[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << bericht;
    EXPECT_EQ(WEXITSTATUS(status), 0) << bericht;
}

}  // namespace
