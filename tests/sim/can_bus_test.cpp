// The simulated bus under the controller model, stepped in simulated time.
#include <gtest/gtest.h>

#include <algorithm>

#include "can_test_hilfen.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "sim/can_bus.h"
#include "sim/canopen_slave.h"
#include "support/sim_can_bus_setup.h"

using namespace cantest;

namespace {

class SimulierterBus : public ::testing::Test {
protected:
    // Each test gets a freshly set-up bus; TearDown resets the bus and the controller model and
    // ends the simulation, so no queued frame or register state carries over.
    void SetUp() override {
        SimCanBusAufsetzen(nullptr);
    }
    void TearDown() override {
        SimBus().Zuruecksetzen();
        Can82527Reset();
        SimulationBeenden();
    }
};

// TxRqst reads 2 while the frame waits and 1 once a node on the bus has acknowledged it; the
// Pruefer is that node.
TEST_F(SimulierterBus, ControllerFrameIsDeliveredAndAcknowledged) {
    ControllerEinrichten();
    Pruefer p;
    ObjektSenden(10, 0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_EQ(TxRqst(10), 2);
    Sleep(1);
    EXPECT_EQ(TxRqst(10), 1);
    auto e = p.Mit(0x605);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].t.laenge, 8);
    EXPECT_EQ(e[0].t.daten[0], 0x40);
    EXPECT_EQ(e[0].t.daten[2], 0x10);
}

// With a three-step delay nothing arrives within 3 ms; object 10's frame lands at the fourth, and
// object 11 is only sent after that, needing three steps more.
TEST_F(SimulierterBus, DeliveryDelayKeepsTheObjectBusy) {
    ControllerEinrichten();
    Pruefer p;
    SimBus().VerzoegerungSetzen(3);
    ObjektSenden(10, 0x000, {0x01, 0x05});
    ObjektSenden(11, 0x77E, {5});
    Sleep(3);
    EXPECT_EQ(TxRqst(10), 2);
    EXPECT_EQ(TxRqst(11), 2);
    EXPECT_TRUE(p.empfangen.empty());
    Sleep(1);
    EXPECT_EQ(TxRqst(10), 1);
    EXPECT_EQ(TxRqst(11), 2);  // the controller sends one frame at a time
    ASSERT_EQ(p.Mit(0x000).size(), 1u);
    Sleep(3);
    EXPECT_EQ(TxRqst(11), 1);
    EXPECT_EQ(p.Mit(0x77E).size(), 1u);
}

// With no node attached, no one acknowledges, so the frame stays pending and the last error code
// reads as an acknowledge error; a Pruefer attached later acknowledges the next attempt.
TEST_F(SimulierterBus, UnacknowledgedFrameStaysPending) {
    ControllerEinrichten();
    ObjektSenden(10, 0x77E, {5});
    Sleep(20);
    EXPECT_EQ(TxRqst(10), 2);
    EXPECT_EQ(R(0x01) & 0x07, CAN_LEC_ACK);
    EXPECT_GT(SimBus().Statistik().ohneQuittung, 0u);
    Pruefer p;
    Sleep(1);
    EXPECT_EQ(TxRqst(10), 1);
    EXPECT_EQ(p.Mit(0x77E).size(), 1u);
}

// Bit 2 of register 0xCF is set as soon as the node sends and cleared once the step puts the frame
// into object 15.
TEST_F(SimulierterBus, NodeFramesReachObject15AndInterrupt) {
    ControllerEinrichten();
    Pruefer p;
    p.Senden(Telegramm(0x1A5, {1, 2, 3}));
    EXPECT_EQ(R(0xCF) & 0x04, 0x04);
    Sleep(1);
    EXPECT_EQ(R(0xCF) & 0x04, 0);
    auto frames = Objekt15Abholen();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x1A5u);
    EXPECT_EQ(frames[0].laenge, 3);
    EXPECT_EQ(frames[0].daten[2], 3);
}

TEST_F(SimulierterBus, BurstWithinOneMillisecond) {
    ControllerEinrichten();
    Pruefer p;
    std::vector<CanTelegramm> buendel;
    for (uint8_t i = 0; i < 25; ++i) buendel.push_back(Telegramm(0x181u + i, {i}));
    SimBus().BuendelEinspeisen(buendel);
    uint64_t t0 = SimBus().ZeitMs();
    Sleep(1);
    ASSERT_EQ(p.empfangen.size(), 25u);
    for (const auto& e : p.empfangen) EXPECT_EQ(e.ms, t0 + 1);
    // The controller holds the first frame and one more; the rest was lost.
    EXPECT_EQ(CobId(15), 0x181);
    // Releasing object 15 as Objekt15Abholen does shows the second frame held, the last of the
    // burst (0x181 + 24).
    W(0xF0, 0xFD);
    W(0xF1, 0x7D);
    uint8_t c1 = R(0xF1);
    EXPECT_EQ(c1 & 0x0C, 0x08);
    EXPECT_EQ(CobId(15), 0x181 + 24);
}

TEST_F(SimulierterBus, DropTheNextFramesOfAnIdentifier) {
    ControllerEinrichten();
    Pruefer p;
    SimBus().MitschnittStarten(100);
    // The next two frames with 0x605 are lost although the controller counts them as sent, so only
    // the third, with data byte 2, reaches the Pruefer.
    SimBus().Verwerfen(0x605, 2);
    for (uint8_t i = 0; i < 3; ++i) {
        ObjektSenden(10, 0x605, {i});
        Sleep(1);
        EXPECT_EQ(TxRqst(10), 1) << int(i);  // the sender counts it as sent
    }
    auto e = p.Mit(0x605);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].t.daten[0], 2);
    auto log = SimBus().Mitschnitt();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const SimBusEintrag& x) { return x.verworfen; }), 2);
    EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](const SimBusEintrag& x) { return x.vomController; }));
    EXPECT_EQ(SimBus().Statistik().verworfen, 2u);
}

TEST_F(SimulierterBus, DuplicateTheNextFrame) {
    ControllerEinrichten();
    Pruefer a;
    Pruefer b;
    // Duplizieren repeats only the next frame with 0x1A5, so the listener sees 7, 7, 8.
    SimBus().Duplizieren(0x1A5, 1);
    b.Senden(Telegramm(0x1A5, {7}));
    b.Senden(Telegramm(0x1A5, {8}));
    Sleep(1);
    auto e = a.Mit(0x1A5);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].t.daten[0], 7);
    EXPECT_EQ(e[1].t.daten[0], 7);
    EXPECT_EQ(e[2].t.daten[0], 8);
}

TEST_F(SimulierterBus, SilencedNodeNeitherSendsNorReceives) {
    ControllerEinrichten();
    Pruefer p;
    // A silenced node neither receives nor acknowledges, and its own frame is counted as
    // discarded; unsilenced, it acknowledges the controller's retried frame within one step.
    p.Stumm(true);
    p.Senden(Telegramm(0x1A5, {1}));
    ObjektSenden(10, 0x605, {0x40});
    Sleep(10);
    EXPECT_TRUE(p.empfangen.empty());
    EXPECT_EQ(TxRqst(10), 2);  // nobody on the bus to acknowledge
    EXPECT_EQ(R(0x5F), 0);
    EXPECT_EQ(p.VerworfeneTelegramme(), 1u);
    p.Stumm(false);
    Sleep(1);
    EXPECT_EQ(TxRqst(10), 1);
    EXPECT_EQ(p.Mit(0x605).size(), 1u);
}

TEST_F(SimulierterBus, BusOffSilencesTheControllerForGood) {
    ControllerEinrichten();
    Pruefer p;
    ObjektSenden(10, 0x77E, {5});
    // After bus-off, register 0x5F reads 1 and bit 7 of register 0x01 is set; the controller then
    // neither sends, receives nor acknowledges.
    SimBus().BusOff();
    EXPECT_EQ(R(0x5F), 1);  // status change (EIE)
    EXPECT_EQ(R(0x01) & 0x80, 0x80);
    p.Senden(Telegramm(0x1A5, {1}));
    SyncAnfordern();
    Sleep(100);
    EXPECT_EQ(TxRqst(10), 2);
    EXPECT_EQ(TxRqst(9), 2);
    EXPECT_TRUE(p.empfangen.empty());
    EXPECT_EQ(R(0x5F), 0);  // nothing received
    EXPECT_EQ(p.Wartend(), 1u);  // the node's frame found no acknowledge either
}

TEST_F(SimulierterBus, LowestIdentifierWinsArbitration) {
    ControllerEinrichten();
    Pruefer a;
    Pruefer b;
    Pruefer zuhoerer;
    // The sync (0x080) goes out first, then 0x185 ahead of 0x300, though 0x300 was queued first:
    // arbitration by lowest identifier.
    SimBus().MitschnittStarten(10);
    a.Senden(Telegramm(0x300, {1}));
    b.Senden(Telegramm(0x185, {2}));
    SyncAnfordern();
    Sleep(1);
    auto log = SimBus().Mitschnitt();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].telegramm.id, 0x080u);
    EXPECT_TRUE(log[0].vomController);
    EXPECT_EQ(log[1].telegramm.id, 0x185u);
    EXPECT_EQ(log[1].sender, &b);
    EXPECT_EQ(log[2].telegramm.id, 0x300u);
}

TEST_F(SimulierterBus, BitRateLimitsFramesPerMillisecond) {
    // At 125 bit per ms, the limit lets at most two frames through in the first step; with
    // BitrateBegrenzen(false), all 20 further frames arrive within one step, making 40.
    ControllerEinrichten(0x03, 0x1C);  // 125 kbit/s
    EXPECT_EQ(SimBus().Bitrate(), 125000u);
    Pruefer sender;
    Pruefer zuhoerer;
    for (uint8_t i = 0; i < 20; ++i) sender.Senden(Telegramm(0x181, {i, 0, 0, 0, 0, 0, 0, 0}));
    Sleep(1);
    EXPECT_LE(zuhoerer.empfangen.size(), 2u);
    Sleep(8);
    EXPECT_LT(zuhoerer.empfangen.size(), 20u);
    Sleep(15);
    EXPECT_EQ(zuhoerer.empfangen.size(), 20u);
    // 20 frames of 111 bits need 2220 bits: 17 ms of bus time at 125 bit/ms,
    // so the first and the last frame lie at least 16 steps apart.
    EXPECT_GE(zuhoerer.empfangen.back().ms - zuhoerer.empfangen.front().ms, 16u);

    SimBus().BitrateBegrenzen(false);
    for (uint8_t i = 0; i < 20; ++i) sender.Senden(Telegramm(0x181, {i}));
    Sleep(1);
    EXPECT_EQ(zuhoerer.empfangen.size(), 40u);
}

// The boot-up frame 0x705 lands in object 8, not 15; the SDO upload of index 0x1000 answers 0x43
// with the identity value 0x00020192 in little-endian order, 92 01 02 00.
TEST_F(SimulierterBus, SdoUploadThroughControllerAndSlave) {
    ControllerEinrichten();
    CanOpenSlave slave(5);
    slave.IdentitaetSetzen(0x00020192, "EPOS2", 251, 0x12345);
    slave.BootVerzoegerungSetzen(0);
    slave.Einschalten();
    Sleep(1);
    ASSERT_EQ(Objekt15Abholen().size(), 0u);  // the boot-up 0x705 went to object 8
    EXPECT_EQ(R(0x5F), 10);
    EXPECT_EQ(CobId(8), 0x705);
    W(0x80, 0xFD);
    W(0x81, 0x7D);
    ObjektSenden(10, 0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
    Sleep(1);
    auto frames = Objekt15Abholen();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x585u);
    const uint8_t erwartet[8] = {0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00};
    EXPECT_TRUE(std::equal(erwartet, erwartet + 8, frames[0].daten));
}

TEST_F(SimulierterBus, TwoDevicesWithOneNodeIdBothAnswer) {
    ControllerEinrichten();
    CanOpenSlave a(5, "a");
    CanOpenSlave b(5, "b");
    a.IdentitaetSetzen(0x00020192, "EPOS", 251, 1);
    b.IdentitaetSetzen(0x000F0191, "BK5120", 2, 2);
    for (auto* s : {&a, &b}) {
        s->BootVerzoegerungSetzen(0);
        s->Einschalten();
    }
    Sleep(1);
    W(0x80, 0xFD);
    W(0x81, 0x7D);
    ObjektSenden(10, 0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
    Sleep(1);
    // Two answers to one request need two steps, so object 15 is collected twice; byte 4 holds the
    // low byte of each identity value, 0x92 and 0x91.
    auto frames = Objekt15Abholen();
    Sleep(1);
    auto mehr = Objekt15Abholen();
    frames.insert(frames.end(), mehr.begin(), mehr.end());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, 0x585u);
    EXPECT_EQ(frames[1].id, 0x585u);
    EXPECT_NE(frames[0].daten[4], frames[1].daten[4]);
}

TEST_F(SimulierterBus, MappedPdoAfterTheControllersSync) {
    ControllerEinrichten();
    CanOpenSlave io(17, "io");
    io.ObjektAnlegen(0x6000, 1, Zugriff::NurLesen, 1, 0x5A, true);
    io.ObjektAnlegen(0x6000, 2, Zugriff::NurLesen, 1, 0xC3, true);
    // Each mapping entry is index << 16 | subindex << 8 | bit length, so 0x60000108 maps 8 bits of
    // 0x6000 subindex 1.
    io.PdoStandard(false, 1, {0x60000108, 0x60000208}, 1);
    io.BootVerzoegerungSetzen(0);
    io.Einschalten();
    Sleep(1);
    W(0x80, 0xFD);
    W(0x81, 0x7D);
    // The NMT start for node 17 makes it operational; after the sync, its PDO goes out as 0x180 +
    // 17 = 0x191 carrying the two mapped bytes.
    ObjektSenden(10, 0x000, {0x01, 17});
    Sleep(1);
    EXPECT_EQ(io.Zustand(), NmtZustand::Operational);
    SyncAnfordern();
    Sleep(1);
    auto frames = Objekt15Abholen();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x191u);
    EXPECT_EQ(frames[0].laenge, 2);
    EXPECT_EQ(frames[0].daten[0], 0x5A);
    EXPECT_EQ(frames[0].daten[1], 0xC3);
}

TEST_F(SimulierterBus, HeartbeatOfASlaveLandsInObject8) {
    ControllerEinrichten();
    CanOpenSlave s(37);
    // A heartbeat time of 400 ms in object 0x1017 makes the first heartbeat, 0x700 + 37 = 0x725,
    // arrive at exactly the 400th step; register 0x87 is object 8's first data byte, where its
    // state 0x7F is read.
    s.ObjektAnlegen(0x1017, 0, Zugriff::LesenSchreiben, 2, 400);
    s.BootVerzoegerungSetzen(0);
    s.Einschalten();
    Sleep(1);
    W(0x80, 0xFD);
    W(0x81, 0x7D);
    Sleep(399);
    EXPECT_EQ(R(0x5F), 0);
    Sleep(1);
    EXPECT_EQ(R(0x5F), 10);
    EXPECT_EQ(CobId(8), 0x725);
    EXPECT_EQ(R(0x87), 0x7F);
}

}  // namespace
