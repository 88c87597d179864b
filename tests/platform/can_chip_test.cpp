// The 82527 register model against a transport the test drives by hand, and
// the SocketCAN transport on a virtual CAN interface where one can be made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/can_chip.h"
#include "platform/cp3api.h"
#include "platform/platform.h"
#include "platform/socketcan.h"
#include "support/can_frames.h"

namespace {

using namespace cantest;

// A transport whose frames the test takes and confirms itself.
class HandTransport : public CanTransport {
public:
    // The tests take frames themselves with Can82527SendeTelegrammHolen and confirm them with
    // Can82527Gesendet or Can82527SendenZurueck. The transport only records what the model
    // reports.
    const char* Name() const override { return "hand"; }
    // Counts each time the model reports a frame waiting to be sent.
    void SendenAngefordert() override { angefordert.fetch_add(1); }
    // Keeps the last bit rate given, which the model passes when the controller joins the bus (see
    // BitTimingNeedsCceAndGivesTheBitRate).
    void BitrateSetzen(uint32_t b) override { bitrate = b; }
    std::atomic<int> angefordert{0};
    std::atomic<uint32_t> bitrate{0};
};

// The controller set-up the driver performs, register by register.
void ControllerEinrichten(uint8_t bt0 = 0x00, uint8_t bt1 = 0x1C) {
    // Register 0 starts at 0x41, the value that InitKeepsTheControllerOffTheBus shows holds the
    // controller off the bus. The closing write of 0x0A clears Init only after every object is in
    // place.
    W(0x00, 0x41);
    W(0x1F, 0x20);
    W(0x02, 0x61);
    W(0x9F, 0xFF);
    W(0xAF, 0x03);
    W(0x2F, 0x00);
    // The bit timing is written while register 0 holds 0x41. The BitTiming test shows these writes
    // are dropped without CCE, so this order is what makes them stick.
    W(0x3F, bt0);
    W(0x4F, bt1);
    W(0x06, 0xF0);
    W(0x07, 0x00);
    W(0x08, 0xF0);
    for (uint32_t a = 0x09; a <= 0x0B; ++a) W(a, 0);
    W(0x0C, 0x10);
    for (uint32_t a = 0x0D; a <= 0x0F; ++a) W(a, 0);
    // Each of the 15 message objects occupies 16 registers at 0x10 * n. All get the same control
    // pair, zeroed arbitration and data, and length byte 0x08 before some are set up again below.
    for (uint32_t n = 1; n <= 15; ++n) {
        uint32_t b = 0x10 * n;
        W(b, 0x55);
        W(b + 1, 0x55);
        for (uint32_t i = 2; i <= 5; ++i) W(b + i, 0);
        W(b + 6, 0x08);
        for (uint32_t i = 7; i <= 14; ++i) W(b + i, 0);
    }
    // Objects 8 and 15 are the receive objects of the tests. The Acceptance test routes 0x700 to
    // 0x77F to object 8 and the other accepted identifiers to object 15.
    for (uint32_t n : {8u, 15u}) {
        uint32_t b = 0x10 * n;
        W(b, 0x59);
        W(b + 1, 0x55);
        W(b + 2, n == 8 ? 0xE0 : 0xF0);
        W(b + 3, 0);
        W(b + 4, 0);
        W(b + 5, 0);
        W(b, 0x99);
        W(b + 1, 0x75);
        W(b + 6, 0x00);
    }
    // Object 9 gets the zero-length frame with identifier 0x080 that
    // SyncRequestedAgainWhileOnTheWireGoesTwice requests.
    W(0x90, 0x55);
    W(0x91, 0x59);
    W(0x92, 0x10);
    W(0x93, 0x00);
    W(0x96, 0x08);
    W(0x90, 0xBF);
    for (uint32_t i = 7; i <= 14; ++i) W(0x90 + i, 0);
    W(0x91, 0xD7);
    // Objects 10 to 14 differ only in the low arbitration byte, 0x20 apart. The tests send on them
    // with ObjektSenden.
    for (uint32_t n = 10; n <= 14; ++n) {
        uint32_t b = 0x10 * n;
        W(b, 0x55);
        W(b + 1, 0x5B);
        W(b + 2, 0xA0);
        W(b + 3, static_cast<uint8_t>((n - 10) * 0x20));
        W(b + 6, 0x08);
        W(b, 0xBF);
    }
    // Objects 7 and 6 are set up last. RemoteFrameFromReceiveObjectAndItsAnswer rewrites object 6
    // with its own identifier.
    for (uint32_t n : {7u, 6u}) {
        uint32_t b = 0x10 * n;
        W(b, 0x55);
        W(b + 1, 0x59);
        W(b + 2, n == 7 ? 0xAF : 0x4F);
        W(b + 3, 0xF0);
        W(b + 6, 0x08);
        W(b, 0xBF);
    }
    W(0x00, 0x0A);
}

class Chip82527 : public ::testing::Test {
protected:
    // The transport is set before the reset so the model reports to this test's HandTransport. A
    // reset duration of 0 lets the reset status clear at once. The counters are zeroed after the
    // reset, so each test counts only its own requests.
    void SetUp() override {
        Can82527TransportSetzen(&transport);
        Can82527ResetDauerSetzen(0);
        Can82527Reset();
        transport.angefordert = 0;
        transport.bitrate = 0;
    }
    // Detaches the transport before resetting, so the model no longer refers to the member that is
    // destroyed with the fixture.
    void TearDown() override {
        Can82527TransportSetzen(nullptr);
        Can82527Reset();
    }
    HandTransport transport;
};

TEST_F(Chip82527, PowerOnStateAndResetStatus) {
    // After a reset only Init is set in register 0, and every object reads 0x55 in both control
    // registers, with every pair in its reset state.
    EXPECT_EQ(R(0x00), 0x01);  // Init
    for (uint32_t n = 1; n <= 15; ++n) {
        EXPECT_EQ(R(0x10 * n), 0x55) << n;
        EXPECT_EQ(R(0x10 * n + 1), 0x55) << n;
    }
    EXPECT_EQ(R(0x02) & 0x80, 0);
    // A duration of 3 keeps RstST (bit 7 of register 2) set for exactly three reads; the fourth
    // read sees it cleared.
    Can82527ResetDauerSetzen(3);
    Can82527Reset();
    EXPECT_EQ(R(0x02) & 0x80, 0x80);
    EXPECT_EQ(R(0x02) & 0x80, 0x80);
    EXPECT_EQ(R(0x02) & 0x80, 0x80);
    EXPECT_EQ(R(0x02) & 0x80, 0);
    // Bit 7 is dropped from the write and the other bits are stored, so 0xE1 reads back as 0x61.
    W(0x02, 0xE1);  // RstST cannot be written
    EXPECT_EQ(R(0x02), 0x61);
}

TEST_F(Chip82527, ControlFieldsAreTwoBitPairs) {
    struct Schritt {
        uint8_t schreiben;
        uint8_t erwartet;
    };
    // 01 resets, 10 sets, 11 and 00 leave the flag as it is.
    const Schritt control0[] = {
        {0x99, 0x99}, {0xFF, 0x99}, {0x00, 0x99}, {0x7F, 0x59}, {0xEF, 0x69},
        {0xFB, 0x69}, {0xF7, 0x65}, {0xFE, 0x66}, {0xFD, 0x65}, {0xAA, 0xAA},
    };
    // Each pair is taken from the write on its own. For example, 0x7F (01 11 11 11) resets the top
    // pair of 0x99 (10 01 10 01) and leaves the rest, giving 0x59.
    for (const auto& s : control0) {
        W(0x30, s.schreiben);
        EXPECT_EQ(R(0x30), s.erwartet) << std::hex << int(s.schreiben);
    }
    const Schritt control1[] = {
        {0x66, 0x66}, {0xFF, 0x66}, {0xDF, 0x56}, {0xF7, 0x56}, {0xFB, 0x5A}, {0xBF, 0x9A}, {0x55, 0x55},
    };
    for (const auto& s : control1) {
        W(0x31, s.schreiben);
        EXPECT_EQ(R(0x31), s.erwartet) << std::hex << int(s.schreiben);
    }
}

TEST_F(Chip82527, BitTimingNeedsCceAndGivesTheBitRate) {
    W(0x3F, 0x03);
    EXPECT_EQ(R(0x3F), 0x00);  // CCE not set: ignored
    struct Paar {
        uint8_t bt0, bt1;
        uint32_t bitrate;
    };
    // With bt1 0x1C the rate in this table is 500000 / (bt0 + 1): 0x03 gives 125000 and 0x18 (24)
    // gives 20000. bt1 0x14 doubles bt0 0x00 to 1000000.
    const Paar tabelle[] = {{0x18, 0x1C, 20000},  {0x03, 0x1C, 125000}, {0x00, 0x1C, 500000},
                            {0x00, 0x14, 1000000}, {0x31, 0x1C, 10000}, {0x09, 0x1C, 50000},
                            {0x04, 0x1C, 100000}, {0x01, 0x1C, 250000}};
    for (const auto& p : tabelle) EXPECT_EQ(Can82527BitrateAusTiming(p.bt0, p.bt1), p.bitrate);
    // Both timing registers at zero give no rate.
    EXPECT_EQ(Can82527BitrateAusTiming(0x00, 0x00), 0u);
    // The set-up writes the timing while CCE is set, so the value holds and reaches both the
    // model's rate and the transport.
    ControllerEinrichten(0x03, 0x1C);
    EXPECT_EQ(R(0x3F), 0x03);
    EXPECT_EQ(Can82527Bitrate(), 125000u);
    EXPECT_EQ(transport.bitrate.load(), 125000u);  // told when the controller joined the bus
    EXPECT_EQ(R(0x00), 0x0A);
}

TEST_F(Chip82527, TxRqstStaysSetUntilTheFrameLeftTheBus) {
    ControllerEinrichten();
    // ObjektSenden asks the transport to send. The two-bit TxRqst reads 2 (set) until the frame is
    // confirmed.
    ObjektSenden(10, 0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
    EXPECT_GT(transport.angefordert.load(), 0);
    EXPECT_EQ(TxRqst(10), 2);
    CanTelegramm t;
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    EXPECT_EQ(t.id, 0x605u);
    EXPECT_EQ(t.laenge, 8);
    EXPECT_FALSE(t.remote);
    EXPECT_EQ(t.daten[0], 0x40);
    EXPECT_EQ(t.daten[2], 0x10);
    EXPECT_EQ(TxRqst(10), 2);  // on the wire, not yet acknowledged
    CanTelegramm zweites;
    // While a frame is taken and not yet confirmed, no further frame is given out, not even the
    // same one.
    EXPECT_FALSE(Can82527SendeTelegrammHolen(&zweites));  // one frame at a time
    // A failed transmission keeps TxRqst set, puts the error code into the low three bits of the
    // status register and lets the same frame be taken again.
    Can82527SendenZurueck(CAN_LEC_ACK);                   // nobody acknowledged
    EXPECT_EQ(TxRqst(10), 2);
    EXPECT_EQ(R(0x01) & 0x07, CAN_LEC_ACK);
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    // Only the confirmation resets TxRqst to 1.
    Can82527Gesendet();
    EXPECT_EQ(TxRqst(10), 1);
    EXPECT_EQ(R(0x01) & 0x0F, 0x08);  // TXOK, no error
    EXPECT_FALSE(Can82527SendeTelegrammHolen(&t));
}

TEST_F(Chip82527, LowestObjectGoesFirstAndCpuUpdHoldsBack) {
    ControllerEinrichten();
    // The requests come out of order, object 12 before object 10; the lower object number is sent
    // first anyway.
    ObjektSenden(12, 0x77E, {5});
    ObjektSenden(10, 0x000, {0x01, 0x05});
    W(0xB1, 0xDA);  // object 11 valid with CPUUpd set: not sent even with TxRqst
    W(0xB1, 0xEB);
    CanTelegramm t;
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    EXPECT_EQ(t.id, 0x000u);
    EXPECT_EQ(t.laenge, 2);
    Can82527Gesendet();
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    EXPECT_EQ(t.id, 0x77Eu);
    EXPECT_EQ(t.laenge, 1);
    EXPECT_EQ(t.daten[0], 5);
    Can82527Gesendet();
    EXPECT_FALSE(Can82527SendeTelegrammHolen(&t));
    // Object 11 keeps its request pending as long as CPUUpd holds it back.
    EXPECT_EQ(TxRqst(11), 2);
}

TEST_F(Chip82527, SyncRequestedAgainWhileOnTheWireGoesTwice) {
    ControllerEinrichten();
    // The two writes to object 9's second control register request its frame. The same pair is
    // repeated below while that frame is taken and not confirmed.
    W(0x91, 0xDE);
    W(0x91, 0xEF);
    CanTelegramm t;
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    EXPECT_EQ(t.id, 0x080u);
    EXPECT_EQ(t.laenge, 0);
    W(0x91, 0xDE);
    W(0x91, 0xEF);
    // The request came in after the frame was taken, so confirming the first transmission leaves
    // TxRqst set and a second frame follows.
    Can82527Gesendet();
    EXPECT_EQ(TxRqst(9), 2);
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    Can82527Gesendet();
    EXPECT_EQ(TxRqst(9), 1);
}

TEST_F(Chip82527, BusOffKeepsTxRqstUntilInitIsResetAgain) {
    ControllerEinrichten();
    ObjektSenden(10, 0x77E, {5});
    CanTelegramm t;
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    // Bus-off sets bit 7 of the status register and sets Init, as the next two checks show.
    Can82527BusOff();
    EXPECT_EQ(R(0x01) & 0x80, 0x80);
    EXPECT_EQ(R(0x00) & 0x01, 0x01);  // the controller left the bus
    Can82527Gesendet();               // a late confirmation changes nothing
    EXPECT_EQ(TxRqst(10), 2);
    EXPECT_FALSE(Can82527SendeTelegrammHolen(&t));
    // Off the bus a frame gets no acknowledge: Can82527Empfangen returns false and object 15's
    // NewDat stays reset (01).
    EXPECT_FALSE(Can82527Empfangen(Telegramm(0x185, {1})));  // no acknowledge, nothing stored
    EXPECT_EQ(R(0xF1) & 0x03, 0x01);
    // A new request made while off the bus stays pending as well.
    ObjektSenden(11, 0x605, {0x40});
    EXPECT_FALSE(Can82527SendeTelegrammHolen(&t));
    EXPECT_EQ(TxRqst(11), 2);
    // Clearing Init again ends bus-off. Object 10, the lower number, goes out before object 11.
    W(0x00, 0x0A);  // recovery
    EXPECT_EQ(R(0x01) & 0x80, 0);
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    EXPECT_EQ(t.id, 0x77Eu);
}

TEST_F(Chip82527, AcceptanceMasksRouteFramesToObjects) {
    ControllerEinrichten();
    struct Fall {
        uint32_t id;
        uint8_t interruptCode;  // 0 = stored nowhere
    };
    // Interrupt code 2 is object 15 and 10 is object 8; in these tests object n up to 14 gives
    // code n + 2. Identifiers matching neither object leave the interrupt register at 0 but are
    // still acknowledged.
    const Fall faelle[] = {
        {0x1A5, 2}, {0x585, 2}, {0x0B5, 2}, {0x6FF, 2}, {0x7FF, 2}, {0x080, 2},
        {0x725, 10}, {0x700, 10}, {0x77F, 10},
        {0x205, 0}, {0x605, 0}, {0x000, 0}, {0x17F, 0},
    };
    for (const auto& f : faelle) {
        ASSERT_TRUE(Can82527Empfangen(Telegramm(f.id, {0x11, 0x22})));
        uint8_t code = R(0x5F);
        EXPECT_EQ(code, f.interruptCode) << std::hex << f.id;
        if (code == 2) {
            EXPECT_EQ(CobId(15), f.id);
            // Resets IntPnd in the first control register and NewDat in the second, which frees
            // the object and clears the interrupt register for the next case.
            W(0xF0, 0xFD);
            W(0xF1, 0x7D);
        } else if (code == 10) {
            EXPECT_EQ(CobId(8), f.id);
            EXPECT_EQ(R(0x87), 0x11);
            W(0x80, 0xFD);
            W(0x81, 0x7D);
        }
        EXPECT_EQ(R(0x5F), 0);
    }
}

TEST_F(Chip82527, ReceivedLengthIsClampedToEight) {
    ControllerEinrichten();
    CanTelegramm t = Telegramm(0x185, {1, 2, 3, 4, 5, 6, 7, 8});
    // A length field of 15 is stored as 8 in the upper nibble of the configuration register. All
    // eight data bytes still arrive, so the eighth data register reads 8.
    t.laenge = 15;
    Can82527Empfangen(t);
    EXPECT_EQ(R(0xF6) >> 4, 8);
    EXPECT_EQ(R(0xFE), 8);
}

TEST_F(Chip82527, Object15DoubleBufferAndLostMessage) {
    ControllerEinrichten();
    // Object 15 keeps the first frame in its registers and holds the next one in a second buffer
    // until the CPU releases the object.
    Can82527Empfangen(Telegramm(0x181, {1}));
    Can82527Empfangen(Telegramm(0x182, {2}));
    // The registers still show the first frame; the second waits.
    EXPECT_EQ(CobId(15), 0x181);
    EXPECT_EQ(R(0xF7), 1);
    W(0xF0, 0xFD);
    W(0xF1, 0x7D);
    uint8_t c1 = R(0xF1);
    EXPECT_EQ(c1 & 0x03, 0x02);  // NewDat: the second frame moved in
    EXPECT_EQ(c1 & 0x0C, 0x04);  // no loss
    EXPECT_EQ(CobId(15), 0x182);
    EXPECT_EQ(R(0xF7), 2);
    // Moving the waiting frame in raises IntPnd again, so the interrupt register shows object 15
    // once more.
    EXPECT_EQ(R(0x5F), 2);
    W(0xF0, 0xFD);
    W(0xF1, 0x7D);
    EXPECT_EQ(R(0xF1) & 0x03, 0x01);
    EXPECT_EQ(R(0x5F), 0);

    // Three frames before the service: the third overwrites the waiting one.
    Can82527Empfangen(Telegramm(0x183, {3}));
    // A third frame before the release replaces the waiting one. The registers still show 0x183,
    // and after the release MsgLst reports that 0x184 was lost.
    Can82527Empfangen(Telegramm(0x184, {4}));
    Can82527Empfangen(Telegramm(0x185, {5}));
    EXPECT_EQ(CobId(15), 0x183);
    W(0xF0, 0xFD);
    W(0xF1, 0x7D);
    c1 = R(0xF1);
    EXPECT_EQ(c1 & 0x0C, 0x08);  // MsgLst
    EXPECT_EQ(c1 & 0x03, 0x02);
    EXPECT_EQ(CobId(15), 0x185);
    // 0xF7 has the reset pair 01 in bits 2 and 3, so it clears MsgLst and leaves the other pairs.
    W(0xF1, 0xF7);
    EXPECT_EQ(R(0xF1) & 0x0C, 0x04);
}

TEST_F(Chip82527, SecondFrameInAnObjectSetsMsgLst) {
    ControllerEinrichten();
    // Object 8 has no second buffer: the second frame overwrites the first at once and MsgLst is
    // set.
    Can82527Empfangen(Telegramm(0x705, {0}));
    Can82527Empfangen(Telegramm(0x706, {5}));
    EXPECT_EQ(R(0x81) & 0x0C, 0x08);
    EXPECT_EQ(CobId(8), 0x706);
}

TEST_F(Chip82527, InterruptRegisterGivesTheHighestSource) {
    ControllerEinrichten();
    W(0x00, 0x0A);
    Can82527Empfangen(Telegramm(0x725, {5}));
    Can82527Empfangen(Telegramm(0x1A5, {1}));
    Can82527BusOff();  // status change with EIE
    W(0x00, 0x0B);     // Init stays set; no recovery yet
    // A status change ranks above every object. The codes appear in the order 1, then 2 for object
    // 15, then 10 for object 8, each once the one above it is cleared.
    EXPECT_EQ(R(0x5F), 1);
    EXPECT_EQ(R(0x01) & 0x80, 0x80);  // reading the status clears the status change
    W(0x01, 0x00);
    EXPECT_EQ(R(0x5F), 2);
    W(0xF0, 0xFD);
    EXPECT_EQ(R(0x5F), 10);
    W(0x80, 0xFD);
    EXPECT_EQ(R(0x5F), 0);
    W(0x40, 0xFA);  // the CPU may set IntPnd of any object
    W(0x60, 0xFA);
    // With both pending, the lower code shows: object 4's 6 comes first, and resetting object 4
    // leaves object 6's 8.
    EXPECT_EQ(R(0x5F), 6);
    W(0x40, 0xFD);
    EXPECT_EQ(R(0x5F), 8);
}

TEST_F(Chip82527, IntPndOnlyWithInterruptEnable) {
    ControllerEinrichten();
    W(0x80, 0xF7);  // object 8: RXIE reset
    Can82527Empfangen(Telegramm(0x725, {5}));
    EXPECT_EQ(R(0x81) & 0x03, 0x02);  // NewDat
    EXPECT_EQ(R(0x80) & 0x03, 0x01);  // no IntPnd
    EXPECT_EQ(R(0x5F), 0);
    // Transmit interrupt only with TXIE.
    ObjektSenden(10, 0x605, {0x40});
    // Sets TXIE of object 10 after the request, so the confirmation raises IntPnd and code 12.
    W(0xA0, 0xEF);
    CanTelegramm t;
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    Can82527Gesendet();
    EXPECT_EQ(R(0x5F), 12);
}

TEST_F(Chip82527, Port2Bit2IsTheActiveLowInterruptLine) {
    // Bit 2 of port 2 reads 1 while no interrupt is pending, both after the reset and after the
    // set-up.
    EXPECT_EQ(R(0xCF) & 0x04, 0x04);
    ControllerEinrichten();
    EXPECT_EQ(R(0xCF) & 0x04, 0x04);
    Can82527Empfangen(Telegramm(0x1A5, {1}));
    EXPECT_EQ(R(0xCF) & 0x04, 0);
    EXPECT_TRUE(Can82527InterruptLeitung());
    W(0x00, 0x08);  // IE off: the line is idle although a source is pending
    EXPECT_EQ(R(0xCF) & 0x04, 0x04);
    W(0x00, 0x0A);
    EXPECT_EQ(R(0xCF) & 0x04, 0);
    // Releasing object 15's IntPnd removes the only source, so the line goes back to 1.
    W(0xF0, 0xFD);
    EXPECT_EQ(R(0xCF) & 0x04, 0x04);
    // Output bits of port 2 read back their latch.
    W(0xEF, 0x01);
    EXPECT_EQ(R(0xCF) & 0x03, 0x01);
}

TEST_F(Chip82527, InterruptFiresOnceUntilInterruptDone) {
    ControllerEinrichten();
    // Drains any interrupt still signalled by the set-up before the counting starts.
    while (Can82527InterruptWarten(0)) {
    }
    Can82527InterruptDone();
    EXPECT_FALSE(Can82527InterruptWarten(0));
    Can82527Empfangen(Telegramm(0x1A5, {1}));
    // The first received frame fires. A second source before Can82527InterruptDone does not fire
    // again.
    EXPECT_TRUE(Can82527InterruptWarten(0));
    Can82527Empfangen(Telegramm(0x725, {5}));
    EXPECT_FALSE(Can82527InterruptWarten(0));  // masked until InterruptDone
    InterruptDone(33);                         // line still active: fires again
    EXPECT_TRUE(Can82527InterruptWarten(0));
    W(0xF0, 0xFD);
    W(0xF1, 0x7D);
    W(0x80, 0xFD);
    // Only once both objects are released and the interrupt is re-armed does a wait return false.
    Can82527InterruptDone();
    EXPECT_FALSE(Can82527InterruptWarten(0));
}

TEST_F(Chip82527, InterruptWakesAWaitingThread) {
    ControllerEinrichten();
    while (Can82527InterruptWarten(0)) {
    }
    Can82527InterruptDone();
    std::atomic<bool> geweckt{false};
    // The thread waits with a timeout of 10000. The received frame must wake it, and join blocks
    // until the wait returns.
    std::thread warter([&] { geweckt = Can82527InterruptWarten(10000); });
    Can82527Empfangen(Telegramm(0x1A5, {1}));
    warter.join();
    EXPECT_TRUE(geweckt.load());
}

TEST_F(Chip82527, RemoteFrameFromReceiveObjectAndItsAnswer) {
    ControllerEinrichten();
    // Node guard request of a user channel on object 6 (CAN-ID 49), with RXIE
    // so that the answer interrupts.
    W(0x60, 0x55);
    W(0x61, 0x59);
    W(0x62, static_cast<uint8_t>((0x700 + 49) >> 3));
    W(0x63, static_cast<uint8_t>(((0x700 + 49) & 7) << 5));
    W(0x66, 0x00);
    W(0x61, 0x66);
    W(0x60, 0x9B);
    CanTelegramm t;
    // A receive object with TxRqst set sends a remote frame of length 0, and confirming it resets
    // TxRqst.
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    EXPECT_TRUE(t.remote);
    EXPECT_EQ(t.id, 0x731u);
    EXPECT_EQ(t.laenge, 0);
    Can82527Gesendet();
    EXPECT_EQ(TxRqst(6), 1);
    // The data frame that answers the request lands in object 6 with length 1 and raises code 8.
    Can82527Empfangen(Telegramm(0x731, {0x85}));
    EXPECT_EQ(R(0x5F), 8);
    EXPECT_EQ(CobId(6), 0x731);
    EXPECT_EQ(R(0x67), 0x85);
    EXPECT_EQ(R(0x66) >> 4, 1);
    // Object 6 comes before object 8: while it is valid it takes every
    // 0x700..0x77F frame under the global mask.
    W(0x60, 0xFD);
    W(0x61, 0x7D);
    Can82527Empfangen(Telegramm(0x725, {5}));
    EXPECT_EQ(R(0x5F), 8);
    EXPECT_EQ(CobId(6), 0x725);
}

TEST_F(Chip82527, RemoteFrameAsksATransmitObject) {
    ControllerEinrichten();
    // Object 10 sends 0x185 once. A remote frame with that identifier then sets RmtPnd and gives
    // the same data frame out again.
    ObjektSenden(10, 0x185, {1, 2});
    CanTelegramm t;
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    Can82527Gesendet();
    CanTelegramm anfrage = Telegramm(0x185, {});
    anfrage.remote = true;
    Can82527Empfangen(anfrage);
    EXPECT_EQ(R(0xA1) >> 6, 2);  // RmtPnd
    ASSERT_TRUE(Can82527SendeTelegrammHolen(&t));
    EXPECT_EQ(t.id, 0x185u);
    EXPECT_EQ(t.daten[1], 2);
}

TEST_F(Chip82527, InitKeepsTheControllerOffTheBus) {
    // Init is set and never cleared, so no frame goes out, nothing is received and the model
    // reports being off the bus.
    W(0x00, 0x41);
    ObjektSenden(10, 0x185, {1});
    CanTelegramm t;
    EXPECT_FALSE(Can82527SendeTelegrammHolen(&t));
    EXPECT_FALSE(Can82527Empfangen(Telegramm(0x1A5, {1})));
    EXPECT_FALSE(Can82527AmBus());
}

TEST_F(Chip82527, WindowPointerFormsAddressesOnly) {
    uint32_t wort = 0;
    // The pointer returned with its window size in wort only forms addresses. Base plus offset
    // passed to the Adresse functions reaches the register with that offset.
    volatile uint8_t* basis = CP3BusModulPointer(&wort);
    ASSERT_NE(basis, nullptr);
    EXPECT_EQ(wort, CAN82527_FENSTER_GROESSE);
    Can82527SchreibenAdresse(basis + 0x00, 0x41);
    Can82527SchreibenAdresse(basis + 0x3F, 0x03);
    EXPECT_EQ(Can82527LesenAdresse(basis + 0x3F), 0x03);
    EXPECT_EQ(R(0x3F), 0x03);
    // Offset 0x8000 reads back 0 and leaves register 0 holding the 0x41 written above.
    Can82527SchreibenAdresse(basis + 0x8000, 0x80);  // the panel register: ignored
    EXPECT_EQ(Can82527LesenAdresse(basis + 0x8000), 0);
    EXPECT_EQ(R(0x00), 0x41);
}

TEST_F(Chip82527, SenderAndTransportThreadsShareTheModel) {
    ControllerEinrichten();
    // The bus thread takes and confirms every frame and feeds a received frame into object 15 on
    // each pass. The main thread queues a new frame only when object 10's TxRqst is reset, and
    // releases object 15 whenever code 2 shows.
    constexpr int N = 2000;
    std::atomic<bool> fertig{false};
    std::atomic<int> gesendet{0};
    std::thread bus([&] {
        CanTelegramm t;
        // The thread runs until the main thread has queued all N frames and all N are confirmed,
        // so the final count is exact.
        while (!fertig.load() || gesendet.load() < N) {
            if (Can82527SendeTelegrammHolen(&t)) {
                Can82527Gesendet();
                gesendet.fetch_add(1);
            }
            Can82527Empfangen(Telegramm(0x181, {1}));
            if (fertig.load() && gesendet.load() >= N) break;
        }
    });
    int gestellt = 0;
    while (gestellt < N) {
        if (TxRqst(10) == 1) {
            ObjektSenden(10, 0x201, {static_cast<uint8_t>(gestellt)});
            ++gestellt;
        }
        if (R(0x5F) == 2) {
            W(0xF0, 0xFD);
            W(0xF1, 0x7D);
        }
    }
    fertig = true;
    bus.join();
    EXPECT_EQ(gesendet.load(), N);
}

TEST_F(Chip82527, InterruptLockKeepsTheControllerStill) {
    ControllerEinrichten();
    std::atomic<bool> empfangen{false};
    // While interrupts are disabled, Can82527Empfangen from another thread has to wait. The 20 ms
    // sleep gives the thread time to try.
    CP3DisableInts();
    std::thread bus([&] {
        Can82527Empfangen(Telegramm(0x1A5, {1}));
        empfangen = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The frame cannot arrive in the middle of the sequence.
    EXPECT_FALSE(empfangen.load());
    EXPECT_EQ(R(0x5F), 0);
    ObjektSenden(10, 0x605, {0x40});  // the lock is recursive
    // Enabling releases the waiting receive; after the join the frame is in object 15.
    CP3EnableInts();
    bus.join();
    EXPECT_TRUE(empfangen.load());
    EXPECT_EQ(R(0x5F), 2);
}

// ---- SocketCAN ------------------------------------------------------------------------

TEST(SocketCan, OpeningFailureNamesTheInterface) {
    // Opening an interface that does not exist fails, and the error text quotes the interface's
    // name.
    EXPECT_EQ(SocketCanTransportOeffnen("tvxkeins9"), nullptr);
    EXPECT_NE(SocketCanLetzterFehler().find("\"tvxkeins9\""), std::string::npos) << SocketCanLetzterFehler();
    SocketCanAnschluss a;
    EXPECT_FALSE(a.Oeffnen("tvxkeins9"));
    EXPECT_NE(a.Fehler().find("tvxkeins9"), std::string::npos);
}

class VirtuellerBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Creating the vcan interface needs the vcan module and the right to create interfaces.
        // When the shell command fails, the test is skipped and angelegt_ stays false.
        int r = std::system("ip link add dev tvxvcan0 type vcan >/dev/null 2>&1 && "
                            "ip link set up tvxvcan0 >/dev/null 2>&1");
        if (r != 0) {
            GTEST_SKIP() << "no virtual CAN interface here (ip link add ... type vcan failed: the vcan "
                            "module is missing or the process may not create interfaces)";
        }
        angelegt_ = true;
    }
    void TearDown() override {
        // Detaches the transport from the model before closing it, then resets the model. The
        // interface is deleted only if this fixture created it.
        if (transport_ != nullptr) {
            Can82527TransportSetzen(nullptr);
            SocketCanTransportSchliessen(transport_);
        }
        Can82527Reset();
        if (angelegt_) {
            int r = std::system("ip link del tvxvcan0 >/dev/null 2>&1");
            (void)r;
        }
    }
    bool angelegt_ = false;
    CanTransport* transport_ = nullptr;
};

// Waits in real time (a real interface), bounded.
template <typename F>
bool WartenBis(F bedingung) {
    // Polls for up to about two seconds in 1 ms steps, then checks once more after the last sleep.
    for (int i = 0; i < 2000; ++i) {
        if (bedingung()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bedingung();
}

TEST_F(VirtuellerBus, FramesGoOutAndComeInThroughTheSocket) {
    transport_ = SocketCanTransportOeffnen("tvxvcan0");
    ASSERT_NE(transport_, nullptr) << SocketCanLetzterFehler();
    // A second socket on the same interface acts as the other node and receives the frame within a
    // timeout of 2000.
    SocketCanAnschluss peer;
    ASSERT_TRUE(peer.Oeffnen("tvxvcan0")) << peer.Fehler();
    Can82527Reset();
    Can82527TransportSetzen(transport_);
    ControllerEinrichten();
    ObjektSenden(10, 0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
    CanTelegramm t;
    ASSERT_TRUE(peer.Empfangen(&t, 2000));
    EXPECT_EQ(t.id, 0x605u);
    EXPECT_EQ(t.laenge, 8);
    EXPECT_EQ(t.daten[2], 0x10);
    // Sent once the socket saw its own frame come back.
    EXPECT_TRUE(WartenBis([] { return TxRqst(10) == 1; }));
    // The peer's frame is accepted into object 15. Its fifth data byte, 0x92, lands in register
    // 0xFB.
    ASSERT_TRUE(peer.Senden(Telegramm(0x585, {0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00})));
    EXPECT_TRUE(WartenBis([] { return R(0x5F) == 2; }));
    EXPECT_EQ(CobId(15), 0x585);
    EXPECT_EQ(R(0xFB), 0x92);
}

TEST_F(VirtuellerBus, BusOffErrorFramePutsTheControllerOffTheBus) {
    transport_ = SocketCanTransportOeffnen("tvxvcan0");
    ASSERT_NE(transport_, nullptr) << SocketCanLetzterFehler();
    Can82527Reset();
    Can82527TransportSetzen(transport_);
    ControllerEinrichten();
    SocketCanAnschluss peer;
    ASSERT_TRUE(peer.Oeffnen("tvxvcan0")) << peer.Fehler();
    const uint8_t leer[8] = {};
    // The kernel may refuse the error frame or not deliver it as one. Both cases skip the test
    // rather than fail it.
    if (!peer.SendenRoh(0x20000040u /* CAN_ERR_FLAG | CAN_ERR_BUSOFF */, leer, 8)) GTEST_SKIP() << "this kernel does not pass error frames from user space";
    if (!WartenBis([] { return (R(0x01) & 0x80) != 0; })) {
        GTEST_SKIP() << "error frame sent from user space did not come through as an error frame";
    }
    // A bus-off error frame sets Init and takes the controller off the bus, as Can82527BusOff
    // does.
    EXPECT_EQ(R(0x00) & 0x01, 0x01);
}

}  // namespace
