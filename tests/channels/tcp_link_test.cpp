// The TCP link statements end to end: programs through check, compile and the
// interpreter drive the links, whose threads talk to a test peer over
// loopback (a server the links connect to, or a client of a server link).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel_test_hilfen.h"
#include "channels/tcp_links.h"
#include "core/battery_area.h"
#include "core/process_image.h"
#include "core/texts.h"
#include "interpreter/slots.h"
#include "interpreter/system_operands.h"
#include "platform/sockets.h"
#include "tests/support/rate_reader.h"
#include "tests/support/thread_wakeups.h"

namespace {

using kanal_test::EchtWarten;
using kanal_test::KanalProgrammTest;
using Bytes = std::vector<uint8_t>;
using tcpl_test::BloeckeInOrdnung;
using tcpl_test::BloeckeSenden;
using tcpl_test::LeserMitRate;
constexpr uint32_t LOOPBACK = 0x7F000001;

void TcplStarten() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        tThread* t = ThreadErzeugenAngehalten(ThreadTcplVerwaltung, nullptr, "t-tcpl");
        ThreadFortsetzen(t);
        EchtWarten([] { return TCPL[15].lTcplNummer.load() == 15 && TCPL[15].wIPPort.load() == TCPL_START_PORT; });
    });
}

// A free port of the loopback interface (bound once by the system, then released).
uint16_t FreierPort() {
    const tSocket s = TcpLauschen(0, 1);
    const uint16_t port = TcpLokalerPort(s);
    TcpSchliessen(s);
    return port;
}

// The peer of a client link: accepts one connection, collects what arrives,
// sends and closes on request.
class TestServer {
public:
    TestServer() {
        lauscher_ = TcpLauschen(0, 5);
        port_ = TcpLokalerPort(lauscher_);
        thread_ = std::thread([this] { Lauf(); });
    }
    ~TestServer() {
        ende_ = true;
        thread_.join();
        TcpSchliessen(peer_.load());
        TcpSchliessen(lauscher_);
    }
    uint16_t Port() const { return port_; }
    bool Verbunden() const { return peer_.load() != KEIN_SOCKET; }
    Bytes Empfangen() {
        std::lock_guard<std::mutex> l(m_);
        return daten_;
    }
    void Senden(const Bytes& b) { TcpSenden(peer_.load(), b.data(), static_cast<int32_t>(b.size())); }
    void Schliessen() { TcpAufwecken(peer_.load()); }

private:
    void Lauf() {
        tSocket s = KEIN_SOCKET;
        while (!ende_ && s == KEIN_SOCKET) s = TcpAnnehmen(lauscher_, 20, nullptr, nullptr);
        peer_ = s;
        uint8_t puffer[8192];
        while (!ende_ && s != KEIN_SOCKET) {
            const int32_t n = TcpEmpfangen(s, puffer, sizeof puffer, 20);
            if (n == 0 || n == TCP_FEHLER) break;
            if (n > 0) {
                std::lock_guard<std::mutex> l(m_);
                daten_.insert(daten_.end(), puffer, puffer + n);
            }
        }
    }
    tSocket lauscher_ = KEIN_SOCKET;
    uint16_t port_ = 0;
    std::atomic<tSocket> peer_{KEIN_SOCKET};
    std::thread thread_;
    std::atomic<bool> ende_{false};
    std::mutex m_;
    Bytes daten_;
};

// A peer that accepts every connection and never reads the first one (its
// buffers fill and a send to it stands); later connections are read.
class StummerServer {
public:
    StummerServer() {
        lauscher_ = TcpLauschen(0, 5);
        port_ = TcpLokalerPort(lauscher_);
        thread_ = std::thread([this] { Lauf(); });
    }
    ~StummerServer() {
        ende_ = true;
        thread_.join();
        for (const tSocket s : verbindungen_) TcpSchliessen(s);
        TcpSchliessen(lauscher_);
    }
    uint16_t Port() const { return port_; }
    int Verbindungen() const { return anzahl_.load(); }
    Bytes Empfangen() {
        std::lock_guard<std::mutex> l(m_);
        return daten_;
    }

private:
    void Lauf() {
        while (!ende_) {
            const tSocket s = TcpAnnehmen(lauscher_, 20, nullptr, nullptr);
            if (s != KEIN_SOCKET) {
                verbindungen_.push_back(s);
                ++anzahl_;
            }
            uint8_t puffer[4096];
            for (size_t i = 1; i < verbindungen_.size(); ++i) {
                const int32_t n = TcpEmpfangen(verbindungen_[i], puffer, sizeof puffer, 0);
                if (n > 0) {
                    std::lock_guard<std::mutex> l(m_);
                    daten_.insert(daten_.end(), puffer, puffer + n);
                }
            }
        }
    }
    tSocket lauscher_ = KEIN_SOCKET;
    uint16_t port_ = 0;
    std::vector<tSocket> verbindungen_;
    std::atomic<int> anzahl_{0};
    std::thread thread_;
    std::atomic<bool> ende_{false};
    std::mutex m_;
    Bytes daten_;
};

class TcpLinks : public KanalProgrammTest {
protected:
    void SetUp() override {
        KanalProgrammTest::SetUp();
        TcplStarten();
    }
    void TearDown() override {
        for (tTcpl& t : TCPL) {
            if (t.bIstConnected.load() != 0 || t.lTcplType.load() != 0) t.bTcplSchliessen = 1;
        }
        EchtWarten([] {
            for (const tTcpl& t : TCPL) {
                if (t.bIstConnected.load() != 0) return false;
            }
            return true;
        });
        KanalProgrammTest::TearDown();
    }
    bool Fertig() { return SchrittBis([] { return NRegister[98] != 0; }); }
};

TEST_F(TcpLinks, ConnectPutAndSendInBothByteOrders) {
    TestServer peer;
    Laden("MAIN",
          "N5:=" + std::to_string(peer.Port()) + "\rN1:=16#12345678\r"
          "N2:=16#0102\rN3:=16#0304\rN4:=16#0506\r"
          "TCPL1.CONNECT.127.0.0.1.N5.ERR\r"
          "N30:=TCPL1.ERROR.CODE\r"
          "TCPL1.SEND.DATA.CLEAR\rTCPL1.SEND.DATA.1:=N1\rTCPL1.SEND.4.ERR\r"
          "TCPL1.DATA.NETWORK_BYTE_ORDER.LITTLE_ENDIAN\rTCPL1.SEND.DATA.1:=N1\rTCPL1.SEND.4.ERR\r"
          "TCPL1.DATA.NETWORK_BYTE_ORDER.BIG_ENDIAN\r"
          "TCPL1.SEND.DATA.1.MULTI.3:=N2.2\rTCPL1.SEND.6.ERR\r"
          "N99:=1\rEND\r$ERR\rN99:=2\rEND\r",
          30);
    ASSERT_TRUE(Fertig());
    EXPECT_EQ(NRegister[98], 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    const tTcpl& t = TCPL[0];
    EXPECT_EQ(t.lTcplType.load(), TCPL_TYPE_CLIENT_AKTIV);
    EXPECT_EQ(t.lStatusClient.load(), TCPL_STAT_CONNECTED);
    EXPECT_EQ(SysOpTcpLinkVerbunden(0), 1);
    uint8_t merker = 0;
    LeseSystemMerker(0, 661, &merker);
    EXPECT_EQ(merker, 1);
    const Bytes erwartet = {0x12, 0x34, 0x56, 0x78, 0x78, 0x56, 0x34, 0x12, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_TRUE(EchtWarten([&] { return peer.Empfangen().size() >= erwartet.size(); }));
    EXPECT_EQ(peer.Empfangen(), erwartet);
}

// Threads whose request has ended wait for the next one without waking:
// the managers, the client thread of a Modbus record and both threads of a
// link, each after its request failed against a closed port.
TEST_F(TcpLinks, IdleChannelThreadsSleepUntilARequestIsPosted) {
    kanal_test::ModbusClientStarten();
    const std::string zu = std::to_string(FreierPort());
    Laden("MAIN",
          "N5:=" + zu + "\rTCPL12.CONNECT.127.0.0.1.N5.ERR\rN99:=1\rEND\r"
          "$ERR\rG332.127.0.0.1." + zu + ".1.0.2.N11.N50.ERR2\rN99:=2\rEND\r$ERR2\rN99:=3\rEND\r",
          45);
    ASSERT_TRUE(Fertig());
    ASSERT_EQ(NRegister[98], 3);
    ASSERT_NE(TCPL[11].hServerThread.load(), 0u);
    ASSERT_NE(ClientModbusTcpData[45].hBearbeitungsThread.load(), 0u);
    // Threads that looked for work every millisecond woke about 300 times each.
    EXPECT_LT(test_hilfe::WeckungenIn({"t-tcpl", "t-mbclient", "tvx-tcplc12", "tvx-tcpls12", "tvx-mbc45"}, 300), 10);
}

TEST_F(TcpLinks, TwoReceivesAndValuesTakenFromTheArea) {
    TestServer peer;
    Laden("MAIN",
          "N5:=" + std::to_string(peer.Port()) + "\r"
          "TCPL2.CONNECT.127.0.0.1.N5.ERR\r"
          "TCPL2.RECEIVE.0.ERR\rN10:=TCPL2.RECEIVE.DATA.LENGTH\rN98:=1\r"
          "TCPL2.RECEIVE.0.ERR\rN11:=TCPL2.RECEIVE.DATA.LENGTH\r"
          "N12:=TCPL2.RECEIVE.DATA.1.2\rN13:=TCPL2.RECEIVE.DATA.1.2.U\r"
          "S1:=TCPL2.RECEIVE.DATA.5.6\rM7:=TCPL2.RECEIVE.DATA.4\rM8:=TCPL2.RECEIVE.DATA.3\r"
          "N99:=1\rEND\r$ERR\rN99:=2\rEND\r",
          31);
    ASSERT_TRUE(SchrittBis([&] { return peer.Verbunden() && TCPL[1].bIstConnected.load(); }));
    peer.Senden({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'});
    ASSERT_TRUE(SchrittBis([] { return NRegister[97] == 1; }));
    EXPECT_EQ(NRegister[9], 10);
    peer.Senden({0xFF, 0xFE, 0x00, 0x01});
    ASSERT_TRUE(Fertig());
    EXPECT_EQ(NRegister[98], 1);
    EXPECT_EQ(NRegister[10], 4);
    EXPECT_EQ(NRegister[11], -2);
    EXPECT_EQ(NRegister[12], 65534);
    EXPECT_STREQ(StringVariablen[0], "EFGHIJ");
    EXPECT_EQ(MerkerLesen(6), 1);
    EXPECT_EQ(MerkerLesen(7), 0);
    EXPECT_EQ(std::memcmp(TCPL[1].acEmpfangsDaten, "\xFF\xFE\x00\x01" "EFGHIJ", 10), 0);
}

TEST_F(TcpLinks, APeerCloseEndsTheLink) {
    TestServer peer;
    Laden("MAIN",
          "N5:=" + std::to_string(peer.Port()) + "\r"
          "TCPL3.CONNECT.127.0.0.1.N5.ERR\rTCPL3.RECEIVE.0.ERR\rN99:=1\rEND\r"
          "$ERR\rN20:=TCPL3.ERROR.CODE\rN21:=TCPL3.RECEIVE.DATA.LENGTH\rN22:=TCPL3.RECEIVE.ERROR.CODE\r"
          "S2:=TCPL3.RECEIVE.ERROR.TEXT\rN99:=2\rEND\r",
          32);
    ASSERT_TRUE(SchrittBis([&] { return peer.Verbunden() && TCPL[2].bIstConnected.load(); }));
    peer.Schliessen();
    ASSERT_TRUE(Fertig());
    EXPECT_EQ(NRegister[98], 2);
    EXPECT_EQ(NRegister[19], 100005);
    EXPECT_EQ(NRegister[20], 0);
    EXPECT_EQ(NRegister[21], 100005);
    EXPECT_STREQ(StringVariablen[1], "TCPL.Fehler: keine Verbindung vorhanden");
    EXPECT_TRUE(EchtWarten([] { return TCPL[2].bIstConnected.load() == 0; }));
    EXPECT_EQ(TCPL[2].lTcplType.load(), TCPL_TYPE_NICHT_DEFINIERT);
    EXPECT_EQ(TCPL[2].lAnzahlZeichenEmpfangen.load(), 0);
}

TEST_F(TcpLinks, AReceiveTimeOutJumpsOnThe51stCall) {
    TestServer peer;
    Laden("MAIN",
          "N5:=" + std::to_string(peer.Port()) + "\r"
          "TCPL4.CONNECT.127.0.0.1.N5.ERR\rTCPL4.RECEIVE.5.ERR\rN99:=1\rEND\r"
          "$ERR\rN20:=TCPL4.RECEIVE.ERROR.CODE\rN99:=2\rEND\r",
          33);
    ASSERT_TRUE(SchrittBis([] { return TCPL[3].lEmpfangTimeout.load() == 0 && TCPL[3].bOhneEmpfangTimeout.load() == 0 &&
                                       TCPL[3].lFehlerZeile.load() == 3; }));
    EXPECT_EQ(NRegister[98], 0);
    AblaufInterpreterSchritt();
    EXPECT_EQ(TCPL[3].lEmpfangTimeout.load(), -1);
    ASSERT_TRUE(Fertig());
    EXPECT_EQ(NRegister[98], 2);
    EXPECT_EQ(NRegister[19], 100004);
}

TEST_F(TcpLinks, ConnectOnAServerLinkAndServerCloseWithoutPeer) {
    const uint16_t port = FreierPort();
    Laden("A", "TCPL5.SERVER.START.127.0.0.1." + std::to_string(port) + ".ERR\rN90:=1\rEND\r$ERR\rN90:=2\rEND\r", 34);
    ASSERT_TRUE(SchrittBis([] { return TCPL[4].lStatusSever.load() == TCPL_STAT_SERVER_ACCEPT; }));
    EXPECT_EQ(TCPL[4].lTcplType.load(), TCPL_TYPE_SEVER_AKTIV);
    Laden("B",
          "TCPL5.CONNECT.127.0.0.1." + std::to_string(port) + ".E1\rN91:=1\rEND\r"
          "$E1\rN92:=TCPL5.SEND.ERROR.CODE\rTCPL5.SERVER.CLOSE\rN91:=2\rEND\r",
          35);
    ASSERT_TRUE(SchrittBis([] { return NRegister[90] != 0 && NRegister[89] != 0; }));
    EXPECT_EQ(NRegister[91], 100007);
    EXPECT_EQ(NRegister[90], 2);
    EXPECT_EQ(NRegister[89], 2);  // the server start failed: no peer
    EXPECT_TRUE(EchtWarten([] { return TCPL[4].Lauscher.load() == KEIN_SOCKET; }));
    EXPECT_EQ(TcpVerbinden(LOOPBACK, port, 500), KEIN_SOCKET);
    EXPECT_EQ(TCPL[4].lTcplType.load(), TCPL_TYPE_NICHT_DEFINIERT);
}

TEST_F(TcpLinks, AServerLinkAcceptsAClientAndReceives) {
    const uint16_t port = FreierPort();
    Laden("MAIN",
          "N5:=" + std::to_string(port) + "\r"
          "TCPL6.SERVER.START.127.0.0.1.N5.ERR\rTCPL6.RECEIVE.0.ERR\rS3:=TCPL6.RECEIVE.DATA.1.5\r"
          "TCPL6.SEND.DATA.1:=\"OK\"\rTCPL6.SEND.2.ERR\rN99:=1\rEND\r$ERR\rN99:=2\rEND\r",
          36);
    ASSERT_TRUE(SchrittBis([] { return TCPL[5].lStatusSever.load() == TCPL_STAT_SERVER_ACCEPT; }));
    tSocket c = KEIN_SOCKET;
    ASSERT_TRUE(EchtWarten([&] { return (c = TcpVerbinden(LOOPBACK, port, 500)) != KEIN_SOCKET; }));
    ASSERT_TRUE(SchrittBis([] { return TCPL[5].bIstConnected.load() != 0; }));
    TcpSenden(c, "HELLO", 5);
    ASSERT_TRUE(Fertig());
    EXPECT_EQ(NRegister[98], 1);
    EXPECT_STREQ(StringVariablen[2], "HELLO");
    char antwort[2] = {};
    EXPECT_EQ(TcpEmpfangen(c, antwort, 2, 2000), 2);
    EXPECT_EQ(std::string(antwort, 2), "OK");
    TcpSchliessen(c);
}

TEST_F(TcpLinks, ARefusedConnectLeavesTheSystemCodeAndText) {
    const uint16_t port = FreierPort();
    Laden("MAIN",
          "TCPL7.CONNECT.127.0.0.1." + std::to_string(port) + ".ERR\rN99:=1\rEND\r"
          "$ERR\rN20:=TCPL7.ERROR.CODE\rN21:=TCPL7.SEND.ERROR.CODE\rS4:=TCPL7.ERROR.TEXT\rN22:=TCPL7.ERROR.LINE\r"
          "N99:=2\rEND\r",
          37);
    ASSERT_TRUE(Fertig());
    EXPECT_EQ(NRegister[98], 2);
    EXPECT_EQ(NRegister[19], 10061);
    EXPECT_EQ(NRegister[20], 10061);
    EXPECT_EQ(std::string(StringVariablen[3]), std::string(HoleSystemFehlertext(10061)).substr(0, 80));
    EXPECT_EQ(NRegister[21], 1);
    EXPECT_EQ(TCPL[6].lStatusClient.load(), TCPL_STAT_ABBRUCH_FEHLER_BEI_CONNECT);
}

// A program that sends blocks of 4096 bytes to the silent peer until a SEND
// fails; N1 counts the blocks sent.
std::string SendenBisFehler(int link, uint16_t port, const std::string& fehlerTeil) {
    const std::string l = "TCPL" + std::to_string(link);
    return "N5:=" + std::to_string(port) + "\r" + l + ".CONNECT.127.0.0.1.N5.ERR\r"
           "$LOOP\r" + l + ".SEND.4096.ERR\rN1:=N1+1\rJMP LOOP\r"
           "$ERR\rN20:=" + l + ".SEND.ERROR.CODE\rN21:=" + l + ".ERROR.CODE\r" + fehlerTeil;
}

// A DISCONNECT of a link whose client thread stands in a send to a peer that
// stopped reading: once its countdown has run out it shuts the connection
// down, which ends the send (the SEND takes its error label); the link's
// threads close the socket and reset the link before the DISCONNECT ends, so
// the next CONNECT of the link connects and sends.
TEST_F(TcpLinks, ADisconnectFreesALinkWhoseSendStands) {
    StummerServer peer;
    Laden("A", SendenBisFehler(8, peer.Port(), "N99:=2\rEND\r"), 40);
    // Step until the sends stand: no block taken for 300 ms.
    int32_t bloecke = -1;
    auto seit = std::chrono::steady_clock::now();
    ASSERT_TRUE(SchrittBis([&] {
        if (NRegister[0] != bloecke) {
            bloecke = NRegister[0];
            seit = std::chrono::steady_clock::now();
        }
        return bloecke > 0 && TCPL[7].bTcplSende.load() != 0 &&
               std::chrono::steady_clock::now() - seit > std::chrono::milliseconds(300);
    }));
    ASSERT_EQ(NRegister[98], 0);
    Laden("B",
          "TCPL8.DISCONNECT\rN5:=" + std::to_string(peer.Port()) + "\rTCPL8.CONNECT.127.0.0.1.N5.E\r"
          "TCPL8.SEND.DATA.1:=\"OK\"\rTCPL8.SEND.2.E\rN91:=1\rEND\r"
          "$E\rN92:=TCPL8.ERROR.CODE\rN91:=2\rEND\r",
          41);
    // The slot's countdown in 10-ms steps: the DISCONNECT's 10 s have passed
    // at once, the rest counts one per ten interpreter steps.
    int schritte = 0;
    ASSERT_TRUE(SchrittBis([&] {
        std::atomic<int32_t>& zaehler = atAblauf[41].lZaehler10ms;
        if (zaehler.load() > 100) zaehler = 0;
        if (++schritte % 10 == 0) zaehler.fetch_sub(1);
        return NRegister[90] != 0 && NRegister[98] != 0;
    }));
    EXPECT_EQ(NRegister[98], 2);  // the standing SEND took its error label
    EXPECT_NE(NRegister[19], 10060) << "ended by the DISCONNECT, not by the send's time-out";
    EXPECT_EQ(NRegister[90], 1) << NRegister[91];
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(peer.Verbindungen(), 2);
    EXPECT_TRUE(EchtWarten([&] { return peer.Empfangen() == Bytes{'O', 'K'}; }));
    EXPECT_EQ(TCPL[7].lTcplType.load(), TCPL_TYPE_CLIENT_AKTIV);
    EXPECT_EQ(TCPL[7].bIstConnected.load(), 1);
}

// SEND has no time limit while the peer's TCP answers: readers at 1 KB/s and
// 0.5 KB/s are served for 40 s with every byte in order, and a SEND to a peer
// that reads nothing still waits after 60 s with no error. The program of
// that SEND then stops (as at a machine's stop; the link's thread still
// stands in the send), and a DISCONNECT of another program frees the link
// within its 10-s countdown: the link connects and sends to another peer.
// The three links run side by side.
TEST_F(TcpLinks, ASendWaitsForAPeerThatAnswersHoweverSlowlyItReads) {
    LeserMitRate kiloByte(1000), halbesKiloByte(500), stumm(0);
    TestServer anderer;
    for (int i : {70, 71, 72, 73, 74, 75, 90, 91}) NRegister[i] = 0;
    Laden("A", BloeckeSenden(10, kiloByte.Port(), 71, 72), 46);
    Laden("B", BloeckeSenden(16, halbesKiloByte.Port(), 73, 74), 47);
    Laden("C", BloeckeSenden(9, stumm.Port(), 75, 76), 42);
    const auto start = std::chrono::steady_clock::now();
    const auto vergangen = [&start](int sekunden) {
        return [&start, sekunden] {
            return std::chrono::steady_clock::now() - start >= std::chrono::seconds(sekunden);
        };
    };
    SchrittBis(vergangen(40), 45000);
    ASSERT_EQ(lAblaufFehlernummer.load(), 0);
    const struct {
        const char* name;
        LeserMitRate& leser;
        int link;
        int fehler;
    } leser[] = {{"1 KB/s", kiloByte, 10, 72}, {"0.5 KB/s", halbesKiloByte, 16, 74}};
    for (const auto& l : leser) {
        SCOPED_TRACE(l.name);
        const Bytes gelesen = l.leser.Gelesen();
        EXPECT_EQ(NRegister[l.fehler - 1], 0) << "the SEND ended with its error label";
        EXPECT_EQ(TCPL[l.link - 1].lFehlerSend.load(), 0);
        EXPECT_EQ(TCPL[l.link - 1].bIstConnected.load(), 1);
        EXPECT_GT(gelesen.size(), 2u * TCPL_PUFFER);
        EXPECT_TRUE(BloeckeInOrdnung(gelesen));
    }
    SchrittBis(vergangen(62), 25000);
    ASSERT_EQ(lAblaufFehlernummer.load(), 0);
    const tTcpl& t = TCPL[8];
    EXPECT_GT(NRegister[74], 0) << "blocks went out before the peer's window closed";
    EXPECT_EQ(NRegister[75], 0) << "the SEND ended with its error label";
    EXPECT_EQ(t.bTcplSende.load(), 1) << "the SEND still waits";
    EXPECT_EQ(t.lFehlerSend.load(), 0);
    EXPECT_EQ(t.lFehler.load(), 0);
    EXPECT_EQ(t.bIstConnected.load(), 1);

    AblaufFreigeben(42);
    --lAnzahlLaufendeAblaeufe;
    Laden("D",
          "TCPL9.DISCONNECT\rTCPL9.CONNECT.127.0.0.1." + std::to_string(anderer.Port()) + ".E\r"
          "TCPL9.SEND.DATA.1:=\"OK\"\rTCPL9.SEND.2.E\rN91:=1\rEND\r"
          "$E\rN92:=TCPL9.ERROR.CODE\rN91:=2\rEND\r",
          48);
    // The slot's countdown runs in real time: one count every 10 ms.
    std::atomic<int32_t>& zaehler = atAblauf[48].lZaehler10ms;
    auto takt = std::chrono::steady_clock::now();
    const auto abbau = std::chrono::steady_clock::now();
    ASSERT_TRUE(SchrittBis(
        [&] {
            while (std::chrono::steady_clock::now() - takt >= std::chrono::milliseconds(10)) {
                takt += std::chrono::milliseconds(10);
                if (zaehler.load() > 0) zaehler.fetch_sub(1);
            }
            return NRegister[90] != 0;
        },
        20000));
    EXPECT_LE(std::chrono::steady_clock::now() - abbau, std::chrono::seconds(11)) << "freed within the countdown";
    EXPECT_EQ(NRegister[90], 1) << NRegister[91];
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_TRUE(EchtWarten([&] { return anderer.Empfangen() == Bytes{'O', 'K'}; }));
    EXPECT_EQ(t.bIstConnected.load(), 1);
    EXPECT_EQ(t.lFehlerSend.load(), 0);
}

// A peer that reads slowly but steadily: 1 KiB every 100 ms from a small
// receive buffer. The sender's buffer grows to megabytes, and the system
// signals room in it only once a third of it has drained, which at this pace
// takes minutes; the peer still takes bytes all the time.
class LangsamerLeser {
public:
    LangsamerLeser() {
        lauscher_ = TcpLauschen(0, 5);
        const int klein = 4096;
        ::setsockopt(lauscher_, SOL_SOCKET, SO_RCVBUF, &klein, sizeof klein);
        port_ = TcpLokalerPort(lauscher_);
        thread_ = std::thread([this] { Lauf(); });
    }
    ~LangsamerLeser() {
        ende_ = true;
        thread_.join();
        TcpSchliessen(lauscher_);
    }
    uint16_t Port() const { return port_; }
    int64_t Gelesen() const { return gelesen_.load(); }

private:
    void Lauf() {
        tSocket s = KEIN_SOCKET;
        while (!ende_ && s == KEIN_SOCKET) s = TcpAnnehmen(lauscher_, 20, nullptr, nullptr);
        uint8_t puffer[1024];
        while (!ende_ && s != KEIN_SOCKET) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int32_t n = TcpEmpfangen(s, puffer, sizeof puffer, 0);
            if (n == 0 || n == TCP_FEHLER) break;
            if (n > 0) gelesen_ += n;
        }
        TcpSchliessen(s);
    }
    tSocket lauscher_ = KEIN_SOCKET;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> ende_{false};
    std::atomic<int64_t> gelesen_{0};
};

// SENDs of 4 KiB blocks to a peer that reads a few KB/s go on for longer
// than the 5 s in which a slow peer's side of the link may take nothing.
TEST_F(TcpLinks, ASlowButSteadyReaderIsServedBeyondTheSendBound) {
    LangsamerLeser peer;
    Laden("A", SendenBisFehler(11, peer.Port(), "N99:=2\rEND\r"), 43);
    const auto start = std::chrono::steady_clock::now();
    SchrittBis([&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(9); }, 20000);
    EXPECT_EQ(NRegister[98], 0) << "send ended with " << NRegister[19];
    EXPECT_GT(NRegister[0], 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(TCPL[10].lFehlerSend.load(), 0);
    EXPECT_EQ(TCPL[10].bIstConnected.load(), 1);
    // The peer took bytes all along (about 10 KB/s).
    EXPECT_GT(peer.Gelesen(), 20000);
}

// A listener whose queue of connections waiting to be accepted is full: the
// system drops further connection attempts, so a connect to it stays in its
// wait until its time-out.
class VollerLauscher {
public:
    VollerLauscher() {
        lauscher_ = TcpLauschen(0, 1);
        port_ = TcpLokalerPort(lauscher_);
        for (int i = 0; i < 8; ++i) {
            const tSocket s = TcpVerbinden(LOOPBACK, port_, 300);
            if (s == KEIN_SOCKET) {
                voll_ = true;
                break;
            }
            wartend_.push_back(s);
        }
    }
    ~VollerLauscher() {
        for (const tSocket s : wartend_) TcpSchliessen(s);
        TcpSchliessen(lauscher_);
    }
    uint16_t Port() const { return port_; }
    bool Voll() const { return voll_; }

private:
    tSocket lauscher_ = KEIN_SOCKET;
    uint16_t port_ = 0;
    bool voll_ = false;
    std::vector<tSocket> wartend_;
};

// A DISCONNECT of a link that is not connected but still set up (its
// connect failed, or it still waits for a peer that does not answer) resets
// the link, so the CONNECT after it takes the link with its own port and
// connects (never 100008), also when the DISCONNECT's wait for the reset
// runs out before the link's threads have ended it.
TEST_F(TcpLinks, AConnectAfterADisconnectOfALinkNotConnectedTakesTheLink) {
    VollerLauscher stumm;
    ASSERT_TRUE(stumm.Voll());
    const uint16_t zu = FreierPort();
    const struct {
        const char* fall;
        bool refused;              // the first CONNECT fails at once; else it waits on the full listener
        bool abbauWarteLaeuftAb;   // the DISCONNECT's wait for the reset runs out at once
    } faelle[] = {
        {"after a refused connect", true, false},
        {"during a connect wait", false, false},
        {"during a connect wait, the DISCONNECT's wait runs out", false, true},
    };
    int link = 13;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        TestServer peer;
        const int i = link - 1;
        const std::string l = "TCPL" + std::to_string(link++);
        const uint16_t erster = f.refused ? zu : stumm.Port();
        NRegister[98] = 0;
        NRegister[90] = 0;
        NRegister[91] = 0;
        Laden(("A" + l).c_str(), l + ".CONNECT.127.0.0.1." + std::to_string(erster) + ".E\rN99:=1\rEND\r$E\rN99:=2\rEND\r",
              44);
        ASSERT_TRUE(SchrittBis([&] {
            return f.refused ? NRegister[98] != 0 : TCPL[i].lStatusClient.load() == TCPL_STAT_SOLL_CONNECT;
        }));
        Laden(("B" + l).c_str(),
              l + ".DISCONNECT\rN5:=" + std::to_string(peer.Port()) + "\r" + l + ".CONNECT.127.0.0.1.N5.E\r" + l +
                  ".SEND.DATA.1:=\"OK\"\r" + l + ".SEND.2.E\rN91:=1\rEND\r$E\rN92:=" + l +
                  ".SEND.ERROR.CODE\rN91:=2\rEND\r",
              45);
        ASSERT_TRUE(SchrittBis([&] {
            if (f.abbauWarteLaeuftAb) atAblauf[45].lZaehler10ms = 0;
            return NRegister[90] != 0 && NRegister[98] != 0;
        }));
        EXPECT_EQ(NRegister[90], 1) << NRegister[91];
        EXPECT_NE(NRegister[91], 100008);
        EXPECT_EQ(NRegister[98], 2);  // the first CONNECT took its error label
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        EXPECT_TRUE(EchtWarten([&] { return peer.Empfangen() == Bytes{'O', 'K'}; }));
        EXPECT_EQ(TCPL[i].wIPPort.load(), peer.Port());
        AlleAblaeufeLeeren();
    }
}

TEST_F(TcpLinks, PutsOutsideTheAreaRaise700) {
    const struct {
        const char* text;
        int32_t fehler;
    } faelle[] = {
        {"TCPL8.SEND.DATA.4096:=255", 0},
        {"TCPL8.SEND.DATA.4096:=M1", 0},
        {"TCPL8.SEND.DATA.4096:=N1.4", 700},
        {"TCPL8.SEND.DATA.4093:=R1", 700},
        {"TCPL8.SEND.DATA.4092:=R1", 0},
        {"TCPL8.SEND.DATA.4016:=S1", 0},
        {"TCPL8.SEND.DATA.4017:=S1", 700},
        {"TCPL8.SEND.DATA.2100.MULTI.500:=N1.4", 700},
        {"TCPL8.SEND.DATA.2096.MULTI.500:=N1.4", 0},
        {"TCPL8.SEND.DATA.1.MULTI.500:=N8000.2", 522},
        {"N1:=TCPL8.RECEIVE.DATA.4094", 700},
        {"N1:=TCPL8.RECEIVE.DATA.4093", 0},
        {"S1:=TCPL8.RECEIVE.DATA.4090.10", 700},
    };
    int nummer = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        FehlerLoeschen();
        NRegister[98] = 0;
        const std::string name = "P" + std::to_string(++nummer);
        Laden(name.c_str(), std::string(f.text) + "\rN99:=1\rEND\r", 38);
        SchrittBis([] { return NRegister[98] != 0; }, 2000);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler);
        EXPECT_EQ(NRegister[98], f.fehler == 0 ? 1 : 0);
        AlleAblaeufeLeeren();
    }
    FehlerLoeschen();
}

// The marker puts and the marker take stop their slot only on a marker error
// of their own (an indirect marker outside the markers); a sequence error of
// another slot, pending while the error reaction runs, does not hold them, and
// each writes its byte or marker once and goes on.
TEST_F(TcpLinks, MarkerPutsAndTakesStopOnlyOnTheirOwnError) {
    const struct {
        const char* text;
        int32_t fehler;         // 0: the statement goes on
        uint8_t bytes[3];       // send bytes 2..4 afterwards
        uint8_t m7;             // M7 afterwards
    } faelle[] = {
        {"TCPL9.SEND.DATA.2:=M5", 0, {1, 0, 0}, 0},
        {"TCPL9.SEND.DATA.3.MULTI.2:=M5", 0, {0, 1, 0}, 0},
        {"M7:=TCPL9.RECEIVE.DATA.1", 0, {0, 0, 0}, 1},
        {"TCPL9.SEND.DATA.2:=M!4", 519, {0, 0, 0}, 0},
        {"TCPL9.SEND.DATA.3.MULTI.2:=M!4", 519, {0, 0, 0}, 0},
        {"M!4:=TCPL9.RECEIVE.DATA.1", 519, {0, 0, 0}, 0},
    };
    int nummer = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        FehlerLoeschen();
        for (int i = 0; i < 8; ++i) Speichere(TCPL[8].acSendeDaten[i], uint8_t{0});
        Speichere(TCPL[8].acEmpfangsDaten[0], uint8_t{0x41});
        MerkerSetzen(4, 1);
        MerkerSetzen(5, 0);
        MerkerSetzen(6, 0);
        NRegister[3] = 0;
        NRegister[98] = 0;
        const std::string name = "Q" + std::to_string(++nummer);
        Laden(name.c_str(), std::string(f.text) + "\rN99:=1\rEND\r", 39);
        // Another slot's error, waiting for the error reaction.
        lAblaufFehlernummer = 513;
        lFehlerAblauf = 5;
        // An own error ends the slot's turn on the statement (the error
        // reaction stops the slot); without one the program runs on.
        AblaufInterpreterSchritt();
        if (f.fehler == 0) {
            for (int i = 0; i < 4; ++i) AblaufInterpreterSchritt();
        }
        EXPECT_EQ(NRegister[98], f.fehler == 0 ? 1 : 0);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.fehler == 0 ? 513 : f.fehler);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Lade(TCPL[8].acSendeDaten[1 + i]), f.bytes[i]) << i;
        EXPECT_EQ(MerkerLesen(6), f.m7);
        AlleAblaeufeLeeren();
    }
    FehlerLoeschen();
}

// The marker take writes its marker once: with another slot's error pending,
// a marker the program changes after the take keeps its new value.
TEST_F(TcpLinks, TheMarkerTakeDoesNotRewriteItsMarkerWhileAnErrorIsPending) {
    Speichere(TCPL[9].acEmpfangsDaten[0], uint8_t{1});
    MerkerSetzen(7, 0);
    Laden("MAIN", "M8:=TCPL10.RECEIVE.DATA.1\rM8:=0\rN99:=1\rEND\r", 40);
    lAblaufFehlernummer = 513;
    lFehlerAblauf = 5;
    for (int i = 0; i < 5; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(NRegister[98], 1);
    EXPECT_EQ(MerkerLesen(7), 0);
    FehlerLoeschen();
}

}  // namespace

namespace {

// The waits of the Modbus client and the TCP links take the whole 32-bit
// jump distance: a failure target 40000 words away is reached.
class LangeSpruenge : public InterpreterTest {
protected:
    // Link 16 as at start-up; no test starts its threads.
    static void Link16Leeren() {
        tTcpl& t = TCPL[15];
        t.bMacheConnectInBearbeitun = 0;
        t.bMacheServStartInBearbeit = 0;
        TcplFehlerSetzen(t.lFehlerSend, t.acFehlerTextSend, 0);
        TcplFehlerSetzen(t.lFehler, t.acFehlerText, 0);
        TcplFehlerSetzen(t.lFehlerReceive, t.acFehlerTextReceive, 0);
        t.bIstConnected = 0;
        t.bTcplSende = 0;
        t.bOhneEmpfangTimeout = 1;
        t.lEmpfangTimeout = 0;
    }
};

TEST_F(LangeSpruenge, FailureTargetsBeyond32767Words) {
    constexpr uint32_t WEITE = 40000;
    const struct {
        uint16_t opcode;
        void (*vorbereiten)();
    } faelle[] = {
        {538, [] {
             tClientModbusTcp& r = ClientModbusTcpData[5];
             r.bMacheTransfer = 0;
             r.bTransferGemacht = 1;
             r.lFehlerCode = 109902;
             atAblauf[5].lZaehler10ms = 100;
         }},
        {642, [] {
             TCPL[15].bMacheConnectInBearbeitun = 0;
             TCPL[15].lFehlerSend = 100007;
         }},
        {710, [] {
             TCPL[15].bMacheServStartInBearbeit = 0;
             TCPL[15].lFehlerSend = 100007;
         }},
        {644, [] { TCPL[15].bIstConnected = 0; }},
        {645, [] {
             TCPL[15].bOhneEmpfangTimeout = 0;
             TCPL[15].lEmpfangTimeout = 0;
         }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.opcode);
        VerzeichnisLeeren();
        AlleAblaeufeLeeren();
        FehlerLoeschen();
        Link16Leeren();
        std::vector<uint16_t> code = {f.opcode, 6, 1, 15, static_cast<uint16_t>(WEITE & 0xFFFF),
                                      static_cast<uint16_t>(WEITE >> 16)};
        while (code.size() < WEITE) code.insert(code.end(), {13, 4, 2, 0});
        code.insert(code.end(), {13, 4, 3, 0});
        RohProgramm("WEIT", code);
        Starten(5, "WEIT");
        f.vorbereiten();
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        EXPECT_EQ(Ip(5, "WEIT"), static_cast<int64_t>(WEITE));
    }
    Link16Leeren();
    ClientModbusTcpData[5].lFehlerCode = 0;
}

}  // namespace
