#include "platform/sockets.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
#include <vector>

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

// A child process in a network of its own, its loopback up, that runs
// `lauf` and reports what it returns (empty: all well) through a pipe.
// Returns at once, so children can run side by side.
struct tNetzKind {
    pid_t pid = -1;
    int rohr = -1;
};
template <typename F>
tNetzKind ImEigenenNetz(F lauf) {
    int rohr[2];
    if (::pipe(rohr) != 0) return {};
    const pid_t kind = ::fork();
    if (kind == 0) {
        ::close(rohr[0]);
        int code = 77;
        std::string bericht;
        if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            bericht = std::string("no network of its own: ") + std::strerror(errno);
        } else if (!LoopbackSchalten(true)) {
            bericht = std::string("loopback not switched: ") + std::strerror(errno);
        } else {
            bericht = lauf();
            code = bericht.empty() ? 0 : 1;
        }
        if (!bericht.empty() && ::write(rohr[1], bericht.data(), bericht.size()) < 0) code = 1;
        ::_exit(code);
    }
    ::close(rohr[1]);
    if (kind < 0) {
        ::close(rohr[0]);
        return {};
    }
    return {kind, rohr[0]};
}

// Waits for the child and judges by its report; a child that found no
// network of its own skips the test.
void NetzKindAuswerten(tNetzKind kind, const char* name) {
    ASSERT_GE(kind.pid, 0) << name << ": no child";
    std::string bericht;
    char puffer[512];
    ssize_t n;
    while ((n = ::read(kind.rohr, puffer, sizeof puffer)) > 0) bericht.append(puffer, static_cast<size_t>(n));
    ::close(kind.rohr);
    int status = 0;
    ASSERT_EQ(::waitpid(kind.pid, &status, 0), kind.pid) << name;
    ASSERT_TRUE(WIFEXITED(status)) << name << ": " << status;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << bericht;
    EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": " << bericht;
}

using Uhr = std::chrono::steady_clock;

int64_t Sekunden(Uhr::duration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

tcp_info TcpZustand(tSocket s) {
    tcp_info info{};
    socklen_t laenge = sizeof info;
    if (::getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &laenge) != 0) return tcp_info{};
    return info;
}

// The byte at `stelle` of the streams sent below: a count that shows a
// byte lost, doubled or out of order.
uint8_t Muster(uint64_t stelle) { return static_cast<uint8_t>(stelle % 251); }

// A stream of that pattern from `sender` to `leser`, each on a thread of its
// own: the sender sends 64-KiB blocks with a send that waits for its peer
// (bound `stilleMs`) until one fails or it is stopped; the reader takes at
// most 8 KiB every 20 ms, so data is always on the way, and checks it.
struct Strom {
    std::atomic<bool> fertig{false}, halt{false}, leserHalt{false}, falsch{false};
    std::atomic<int32_t> fehler{0};
    std::atomic<uint64_t> gelesen{0};
    tSocket sender;
    std::thread senderThread, leserThread;
    Strom(tSocket s, tSocket leser, int32_t stilleMs) : sender(s) {
        senderThread = std::thread([this, stilleMs] {
            std::vector<uint8_t> block(65536);
            for (uint64_t stelle = 0; !halt; stelle += block.size()) {
                for (size_t i = 0; i < block.size(); ++i) block[i] = Muster(stelle + i);
                if (!TcpSendenSolangeGegenstelleAntwortet(sender, block.data(), static_cast<int32_t>(block.size()),
                                                          stilleMs)) {
                    fehler = TcpLetzterFehler();
                    break;
                }
            }
            fertig = true;
        });
        leserThread = std::thread([this, leser] {
            std::vector<uint8_t> puffer(8192);
            while (!leserHalt) {
                const int32_t n = TcpEmpfangen(leser, puffer.data(), static_cast<int32_t>(puffer.size()), 20);
                if (n == 0 || n == TCP_FEHLER) break;
                if (n < 0) continue;
                const uint64_t stelle = gelesen;
                for (int32_t i = 0; i < n; ++i) {
                    if (puffer[static_cast<size_t>(i)] != Muster(stelle + static_cast<uint64_t>(i))) falsch = true;
                }
                gelesen = stelle + static_cast<uint64_t>(n);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // Stops the sender after its block (shut down if it still waits after
    // 10 s), then the reader.
    ~Strom() {
        halt = true;
        const auto ende = Uhr::now() + std::chrono::seconds(10);
        while (!fertig && Uhr::now() < ende) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!fertig) TcpAufwecken(sender);
        senderThread.join();
        leserHalt = true;
        leserThread.join();
    }
};

// The live peer of the test below that loses one window probe, and a
// reader in the same network; empty when both were served.
std::string EinVerlorenerProbe() {
    Verbindung stumm, fliessend;
    if (stumm.server == KEIN_SOCKET || fliessend.server == KEIN_SOCKET) return "no connection";
    constexpr int32_t MENGE = 16 << 20;
    std::vector<uint8_t> daten(MENGE);
    for (size_t i = 0; i < daten.size(); ++i) daten[i] = Muster(i);
    std::atomic<bool> fertig{false}, gesendet{false};
    std::atomic<int32_t> fehler{0};
    const Uhr::time_point start = Uhr::now();
    std::thread sender([&] {
        gesendet = TcpSendenSolangeGegenstelleAntwortet(stumm.client, daten.data(), MENGE, TCP_STILLE_GRENZE_MS);
        fehler = TcpLetzterFehler();
        fertig = true;
    });
    std::string bericht;
    {
        Strom strom(fliessend.client, fliessend.server, TCP_STILLE_GRENZE_MS);
        // The system doubles its wait after each window probe: the back-off
        // count rises by one at each probe, answered or not. Once the next
        // probe is due 40 s or more after the last one, the link goes down
        // some seconds before it (at four fifths of the wait) and comes up
        // as soon as the probe went out unanswered: the peer's last answer
        // is then most of a minute old, and the next probe comes about two
        // minutes later.
        uint8_t rueckzug = TcpZustand(stumm.client).tcpi_backoff;
        Uhr::time_point letzteProbe = start, abschalten = Uhr::time_point::max(), verloren{};
        bool aus = false;
        uint32_t antwortAlter = 0;
        uint64_t gelesenBeiVerlust = 0;
        while (!fertig && verloren == Uhr::time_point{} && Uhr::now() - start < std::chrono::seconds(200)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const tcp_info info = TcpZustand(stumm.client);
            const Uhr::time_point jetzt = Uhr::now();
            if (aus) {
                if (info.tcpi_probes > 0) {
                    if (!LoopbackSchalten(true)) {
                        bericht += std::string("loopback not up: ") + std::strerror(errno) + "; ";
                    }
                    aus = false;
                    verloren = jetzt;
                    antwortAlter = info.tcpi_last_ack_recv;
                    gelesenBeiVerlust = strom.gelesen;
                }
                continue;
            }
            if (info.tcpi_backoff != rueckzug) {
                rueckzug = info.tcpi_backoff;
                const Uhr::duration naechste =
                    std::min<Uhr::duration>(2 * (jetzt - letzteProbe), std::chrono::seconds(120));
                letzteProbe = jetzt;
                if (naechste >= std::chrono::seconds(40)) abschalten = jetzt + naechste * 8 / 10;
            }
            if (jetzt >= abschalten) {
                if (!LoopbackSchalten(false)) {
                    bericht += std::string("loopback not down: ") + std::strerror(errno) + "; ";
                    break;
                }
                aus = true;
            }
        }
        if (aus && verloren == Uhr::time_point{}) LoopbackSchalten(true);
        // The next probe comes up to two minutes later and is answered.
        while (!fertig && verloren != Uhr::time_point{} && TcpZustand(stumm.client).tcpi_probes > 0 &&
               Uhr::now() - verloren < std::chrono::seconds(150)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fertig) {
            bericht += "the send to the peer that reads nothing ended with " + std::to_string(fehler) + " after " +
                       std::to_string(Sekunden(Uhr::now() - start)) + " s";
            if (verloren != Uhr::time_point{}) {
                bericht += ", " + std::to_string(Sekunden(Uhr::now() - verloren)) + " s after the lost probe";
            }
            bericht += "; ";
        } else if (verloren == Uhr::time_point{}) {
            bericht += "no probe lost; ";
        } else {
            const Uhr::time_point beantwortet = Uhr::now();
            if (TcpZustand(stumm.client).tcpi_probes > 0) bericht += "the probe after the lost one not answered; ";
            if (beantwortet - verloren < std::chrono::seconds(60) || antwortAlter < 30000) {
                bericht += "the lost probe came " + std::to_string(antwortAlter / 1000) +
                           " s after the last answer and was followed by one " +
                           std::to_string(Sekunden(beantwortet - verloren)) + " s later: not the case meant; ";
            }
            if (beantwortet - start < std::chrono::seconds(120)) {
                bericht += "the peer read nothing for only " + std::to_string(Sekunden(beantwortet - start)) + " s; ";
            }
        }
        // The link was down for seconds across the lost probe: data on the
        // way to a reader was retransmitted until it came through.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (strom.fertig) bericht += "the send to the reader ended with " + std::to_string(strom.fehler) + "; ";
        if (strom.falsch) bericht += "the reader got bytes it was not sent; ";
        if (strom.gelesen <= gelesenBeiVerlust + (1u << 20)) {
            bericht += "the reader got only " + std::to_string(strom.gelesen - gelesenBeiVerlust) +
                       " bytes after the link came back; ";
        }
    }
    // The peer now reads: every byte comes, in order, and the send succeeds.
    std::vector<uint8_t> gelesen;
    gelesen.reserve(MENGE);
    std::vector<uint8_t> puffer(65536);
    while (gelesen.size() < daten.size()) {
        const int32_t n = TcpEmpfangen(stumm.server, puffer.data(), static_cast<int32_t>(puffer.size()), 10000);
        if (n <= 0) break;
        gelesen.insert(gelesen.end(), puffer.begin(), puffer.begin() + n);
    }
    const auto ende = Uhr::now() + std::chrono::seconds(10);
    while (!fertig && Uhr::now() < ende) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fertig) TcpAufwecken(stumm.client);
    sender.join();
    if (!gesendet) bericht += "the send failed: " + std::to_string(fehler) + "; ";
    if (gelesen != daten) bericht += "the peer read " + std::to_string(gelesen.size()) + " bytes, not those sent; ";
    return bericht;
}

// The gone peers of the test below; empty when both sends ended in time
// with the time-out code.
std::string GegenstelleWeg() {
    Verbindung stumm, fliessend;
    if (stumm.server == KEIN_SOCKET || fliessend.server == KEIN_SOCKET) return "no connection";
    std::string bericht;
    Sendeschleife wartend(stumm.client, TCP_STILLE_GRENZE_MS);
    Strom strom(fliessend.client, fliessend.server, TCP_STILLE_GRENZE_MS);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    if (wartend.fertig) {
        bericht += "the send to the peer that reads nothing ended: " + std::to_string(wartend.fehler) + "; ";
    }
    if (strom.fertig) bericht += "the send to the reader ended: " + std::to_string(strom.fehler) + "; ";
    const Uhr::time_point weg = Uhr::now();
    const Uhr::time_point letzteAntwort[] = {
        weg - std::chrono::milliseconds(TcpZustand(stumm.client).tcpi_last_ack_recv),
        weg - std::chrono::milliseconds(TcpZustand(fliessend.client).tcpi_last_ack_recv)};
    if (!LoopbackSchalten(false)) bericht += std::string("loopback not down: ") + std::strerror(errno) + "; ";
    Uhr::time_point geendet[] = {Uhr::time_point::max(), Uhr::time_point::max()};
    while ((!wartend.fertig || !strom.fertig) && Uhr::now() - weg < std::chrono::seconds(330)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (wartend.fertig && geendet[0] == Uhr::time_point::max()) geendet[0] = Uhr::now();
        if (strom.fertig && geendet[1] == Uhr::time_point::max()) geendet[1] = Uhr::now();
    }
    const struct {
        const char* name;
        int32_t fehler;
    } faelle[] = {{"window closed", wartend.fehler}, {"data on the way", strom.fehler}};
    for (int i = 0; i < 2; ++i) {
        if (geendet[i] == Uhr::time_point::max() || faelle[i].fehler != 10060 ||
            geendet[i] - letzteAntwort[i] > std::chrono::minutes(5)) {
            bericht += std::string("gone peer, ") + faelle[i].name + ": " + std::to_string(faelle[i].fehler) +
                       (geendet[i] == Uhr::time_point::max()
                            ? std::string(", still waiting")
                            : ", " + std::to_string(Sekunden(geendet[i] - letzteAntwort[i])) +
                                  " s after its last answer") +
                       "; ";
        }
    }
    if (!wartend.fertig) TcpAufwecken(stumm.client);
    wartend.thread.join();
    return bericht;
}

// The silence bound the links use. In a network of its own, a peer that
// reads nothing, whose window probes come a minute and more apart, loses one
// probe (its link down for seconds across it): the send still waits for it,
// and once it reads it gets every byte, in order. A reader in the same
// network, with data on the way across the outage, gets everything too. Side by side, in another
// network: peers gone, one with its window closed and one with data on the
// way, end their sends with the time-out code within five minutes of their
// last answer.
TEST(Sockets, TheLinksSilenceBoundOutlastsALostProbeAndEndsWhenThePeerIsGone) {
    const tNetzKind verlust = ImEigenenNetz(EinVerlorenerProbe);
    const tNetzKind weg = ImEigenenNetz(GegenstelleWeg);
    NetzKindAuswerten(verlust, "one probe lost");
    NetzKindAuswerten(weg, "peer gone");
}

}  // namespace
