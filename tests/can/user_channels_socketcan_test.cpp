// The user channel exchange over a real SocketCAN interface (a virtual vcan
// one): the SDO request and the node-guard request of message objects 7 and 6
// go out on the socket, a peer socket answers, and the answers land in the
// controller's objects 15 and 6; candump (can-utils) watches the wire where it
// is installed. Skipped where no vcan interface can be created.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "can/driver.h"
#include "can/user_channels.h"
#include "core/main_window.h"
#include "platform/can_chip.h"
#include "platform/socketcan.h"
#include "sim/can_test_hilfen.h"

namespace {

using namespace cantest;

// SetUp creates the vcan interface, opens a transport that carries the emulated controller's
// frames onto it and a peer socket for the other side, prepares objects 7 and 6, and starts
// candump in the background if it is installed. TearDown undoes this in reverse: it stops candump,
// resets the channels, detaches and closes the transport, and deletes the interface only if this
// fixture created it. The test checks one request and its answer at a time, polling the
// controller's registers with WartenBis.
constexpr const char* SCHNITTSTELLE = "tvxvcan22";

// Polls up to 2000 times, 1 ms apart, then checks once more, so a condition that becomes true
// during the last sleep still counts.
template <typename F>
bool WartenBis(F bedingung) {
    for (int i = 0; i < 2000; ++i) {
        if (bedingung()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bedingung();
}

class KanalSocketCan : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string anlegen = std::string("ip link add dev ") + SCHNITTSTELLE +
                                    " type vcan >/dev/null 2>&1 && ip link set up " + SCHNITTSTELLE +
                                    " >/dev/null 2>&1";
        // The && chain fails if either ip command fails; the skip then leaves angelegt_ false, so
        // TearDown deletes no interface of another process.
        if (std::system(anlegen.c_str()) != 0) {
            GTEST_SKIP() << "no virtual CAN interface here (ip link add ... type vcan failed: the vcan module "
                            "is missing or the process may not create interfaces)";
        }
        angelegt_ = true;
        transport_ = SocketCanTransportOeffnen(SCHNITTSTELLE);
        ASSERT_NE(transport_, nullptr) << SocketCanLetzterFehler();
        ASSERT_TRUE(peer_.Oeffnen(SCHNITTSTELLE)) << peer_.Fehler();
        Can82527Reset();
        Can82527TransportSetzen(transport_);
        Speichermedium = 0;
        ControllerEinrichten();
        // Objects 7 and 6 as the controller set-up leaves them.
        for (uint32_t b : {0x70u, 0x60u}) {
            W(b, 0x55);
            W(b + 1, 0x59);
            W(b + 2, b == 0x70 ? 0xAF : 0x4F);
            W(b + 3, 0xF0);
            W(b + 6, 0x08);
            W(b, 0xBF);
        }
        CanKanaeleInitialisieren();
        // The trailing & makes system return at once, with candump's PID written beside the log;
        // the 200 ms pause gives candump time to open its socket before the first frame goes out.
        if (std::system("command -v candump >/dev/null 2>&1") == 0) {
            log_ = std::string(TVX_TEST_TMP) + "/candump_kanal.log";
            const std::string start = std::string("candump -L ") + SCHNITTSTELLE + " > " + log_ +
                                      " 2>&1 & echo $! > " + log_ + ".pid";
            if (std::system(start.c_str()) == 0) {
                std::ifstream pid(log_ + ".pid");
                pid >> candumpPid_;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
    }
    void TearDown() override {
        CandumpBeenden();
        CanKanaeleInitialisieren();
        if (transport_ != nullptr) {
            // The controller loses the transport before it is closed, so no register access
            // reaches a closed socket.
            Can82527TransportSetzen(nullptr);
            SocketCanTransportSchliessen(transport_);
        }
        Can82527Reset();
        if (angelegt_) {
            const std::string loeschen = std::string("ip link del ") + SCHNITTSTELLE + " >/dev/null 2>&1";
            int r = std::system(loeschen.c_str());
            (void)r;
        }
    }
    void CandumpBeenden() {
        // The pause lets candump write out the last frames before the kill; zeroing the PID makes
        // the second call, from TearDown after Mitschnitt, do nothing.
        if (candumpPid_ <= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::string stop = "kill " + std::to_string(candumpPid_) + " >/dev/null 2>&1";
        int r = std::system(stop.c_str());
        (void)r;
        candumpPid_ = 0;
    }
    std::string Mitschnitt() {
        CandumpBeenden();
        std::ifstream datei(log_);
        std::stringstream s;
        s << datei.rdbuf();
        return s.str();
    }

    bool angelegt_ = false;
    CanTransport* transport_ = nullptr;
    SocketCanAnschluss peer_;
    std::string log_;
    long candumpPid_ = 0;
};

TEST_F(KanalSocketCan, SdoAndNodeGuardOverTheSocket) {
    // The peer must see the command byte followed by index 0x6041 low byte first, which gives
    // bytes 0x41 and 0x60.
    ASSERT_EQ(CanKanalSdoAnfordern(CanKanalData[1], 0x40, 0x6041, 0, 4, 0), 0);
    CanTelegramm t;
    ASSERT_TRUE(peer_.Empfangen(&t, 2000));
    EXPECT_EQ(t.id, 0x632u);
    EXPECT_EQ(t.laenge, 8);
    EXPECT_EQ(t.daten[0], 0x40);
    EXPECT_EQ(t.daten[1], 0x41);
    EXPECT_EQ(t.daten[2], 0x60);
    EXPECT_TRUE(WartenBis([] { return TxRqst(7) == 1; }));  // left the bus
    ASSERT_TRUE(peer_.Senden(Telegramm(0x5B2, {0x4B, 0x41, 0x60, 0x00, 0x37, 0x02, 0x00, 0x00})));
    EXPECT_TRUE(WartenBis([] { return R(0x5F) == 2; }));
    EXPECT_EQ(CobId(15), 0x5B2);
    // Object 15 starts at 0xF0 and its data at offset 7, so 0xFB is data byte 4 of the answer, the
    // 0x37 the peer sent.
    EXPECT_EQ(R(0xFB), 0x37);
    W(0xF0, 0xFD);
    W(0xF1, 0x7D);

    ASSERT_EQ(CanKanalSendeNodeGuard(CanKanalData[1]), 0);
    ASSERT_TRUE(peer_.Empfangen(&t, 2000));
    EXPECT_EQ(t.id, 0x732u);
    EXPECT_TRUE(t.remote);
    ASSERT_TRUE(peer_.Senden(Telegramm(0x732, {0x05})));
    // The answer comes into object 6 and raises its interrupt (code 8).
    EXPECT_TRUE(WartenBis([] { return R(0x5F) == 8; }));
    // 0x60 + 7 is the first data byte of object 6, the 0x05 from the peer.
    EXPECT_EQ(R(0x67), 0x05);

    if (log_.empty()) GTEST_SKIP() << "candump (can-utils) is not installed: the wire was not watched";
    const std::string mitschnitt = Mitschnitt();
    // candump -L writes each frame as id#hex bytes, and as id#R for a remote frame.
    EXPECT_NE(mitschnitt.find("632#4041600000000000"), std::string::npos) << mitschnitt;
    EXPECT_NE(mitschnitt.find("5B2#4B41600037020000"), std::string::npos) << mitschnitt;
    EXPECT_NE(mitschnitt.find("732#R"), std::string::npos) << mitschnitt;
    EXPECT_NE(mitschnitt.find("732#05"), std::string::npos) << mitschnitt;
}

}  // namespace
