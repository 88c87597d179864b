// The user CAN channels on the simulated bus: the frames the senders of
// message object 7 put on the wire, the busy object, the node-guard request
// from object 6 answered by a CANopen slave on CAN-ID 50, and the parking of
// object 7.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "can/driver.h"
#include "can/user_channels.h"
#include "node_test_bus.h"
#include "platform/can_chip.h"
#include "sim/canopen_slave.h"
#include "support/sim_wait.h"

namespace {

using knotentest::KnotenBus;

class CanKanaele : public KnotenBus {
protected:
    void SetUp() override {
        KnotenBus::SetUp();
        CanKanaeleInitialisieren();
    }
    void TearDown() override {
        CanKanaeleInitialisieren();
        KnotenBus::TearDown();
    }
    // A plain slave on a channel's CAN-ID: its answers stay routed to the
    // channel (no node-record route is set for it).
    CanOpenSlave& KanalSlave(uint8_t id) {
        auto s = std::make_unique<CanOpenSlave>(id);
        s->BootVerzoegerungSetzen(0);
        s->Einschalten();
        slaves.push_back(std::move(s));
        Sleep(2);
        return *slaves.back();
    }
    std::vector<uint8_t> Daten(const CanTelegramm& t) { return std::vector<uint8_t>(t.daten, t.daten + t.laenge); }
    // The frames on `id` after the bus ran a few milliseconds.
    std::vector<cantest::Pruefer::Empfang> Gesendet(uint32_t id) {
        Sleep(3);
        return pruefer->Mit(id);
    }
};

struct tSdoFall {
    uint8_t kommando;
    uint8_t laenge;
    std::vector<uint8_t> erwartet;
};

// The size bits follow the length; request bytes beyond the data go out as 0.
TEST_F(CanKanaele, SdoRequestBytesByLength) {
    const tSdoFall faelle[] = {
        {0x40, 4, {0x40, 0x00, 0x10, 0x00, 0x11, 0x00, 0x00, 0x00}},
        {0x23, 5, {0x2F, 0x00, 0x10, 0x00, 0x11, 0x22, 0x00, 0x00}},
        {0x23, 6, {0x2B, 0x00, 0x10, 0x00, 0x11, 0x22, 0x33, 0x00}},
        {0x23, 7, {0x27, 0x00, 0x10, 0x00, 0x11, 0x22, 0x33, 0x44}},
        {0x23, 8, {0x23, 0x00, 0x10, 0x00, 0x11, 0x22, 0x33, 0x44}},
    };
    tCanKanal& k = CanKanalData[1];  // CAN-ID 50
    for (const tSdoFall& f : faelle) {
        SCOPED_TRACE(static_cast<int>(f.laenge));
        pruefer->empfangen.clear();
        k.cSdoKommando = f.kommando;
        k.wSdoIndex = 0x1000;
        k.cSdoSubIndex = 0;
        k.cLaenge = f.laenge;
        const uint8_t bild[4] = {0x11, 0x22, 0x33, 0x44};
        std::memcpy(k.pWert, bild, 4);
        ASSERT_EQ(CanKanalSendeSdo(k), 0);
        const auto frames = Gesendet(0x632);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].t.laenge, 8);
        EXPECT_EQ(Daten(frames[0].t), f.erwartet);
        EXPECT_EQ(std::vector<uint8_t>(k.acSdoAnfrageGesendet, k.acSdoAnfrageGesendet + 8), f.erwartet);
        EXPECT_EQ(k.acLaengen[KANAL_LAENGE_SDO_ANFRAGE].load(), f.laenge);
    }
}

// A request while object 7 still transmits is refused; the channel's answer
// flag is cleared all the same. Once the frame has left, the object is free.
TEST_F(CanKanaele, SecondRequestWhileObject7TransmitsIsRefused) {
    ASSERT_EQ(CanKanalSdoAnfordern(CanKanalData[0], 0x40, 0x1000, 0, 4, 0), 0);
    CanKanalData[2].bSdoAntwortEmpfangen = 1;
    EXPECT_EQ(CanKanalSdoAnfordern(CanKanalData[2], 0x40, 0x1018, 1, 4, 0), 1);
    EXPECT_EQ(CanKanalData[2].bSdoAntwortEmpfangen.load(), 0);
    EXPECT_EQ(CanSendeNmtKommando(49, 1), 1);
    EXPECT_EQ(CanKanalSendeRxPdo1(CanKanalData[0]), 1);
    Sleep(2);
    EXPECT_EQ(CanKanalSdoAnfordern(CanKanalData[2], 0x40, 0x1018, 1, 4, 0), 0);
    Sleep(2);
    EXPECT_EQ(pruefer->Mit(0x631).size(), 1u);
    EXPECT_EQ(pruefer->Mit(0x633).size(), 1u);
}

TEST_F(CanKanaele, NmtCommandAndRpdos) {
    ASSERT_EQ(CanSendeNmtKommando(49, 0x01), 0);
    auto nmt = Gesendet(0x000);
    ASSERT_EQ(nmt.size(), 1u);
    EXPECT_EQ(Daten(nmt[0].t), (std::vector<uint8_t>{0x01, 49}));

    // RPDO 1..4 of CAN-ID 51 with their lengths; length 0 goes out with DLC 0.
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    tCanKanal& k = CanKanalData[2];
    ASSERT_EQ(CanKanalRxPdoSenden(k, 1, bytes, 3), 0);
    EXPECT_EQ(Daten(Gesendet(0x233).at(0).t), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(CanKanalRxPdoSenden(k, 2, bytes, 8), 0);
    EXPECT_EQ(Daten(Gesendet(0x333).at(0).t), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(CanKanalRxPdoSenden(k, 3, bytes, 0), 0);
    const auto leer = Gesendet(0x433);
    ASSERT_EQ(leer.size(), 1u);
    EXPECT_EQ(leer[0].t.laenge, 0);
    EXPECT_EQ(k.acLaengen[KANAL_LAENGE_RPDO1 + 4].load(), 0);
    // A record length of 0 through the record's own sender as well.
    k.cLaenge = 0;
    ASSERT_EQ(CanKanalSendeRxPdo4(k), 0);
    const auto leer4 = Gesendet(0x533);
    ASSERT_EQ(leer4.size(), 1u);
    EXPECT_EQ(leer4[0].t.laenge, 0);
    EXPECT_EQ(k.acLaengen[KANAL_LAENGE_RPDO1].load(), 3);
    EXPECT_EQ(k.acLaengen[KANAL_LAENGE_RPDO1 + 2].load(), 8);
}

// The guard goes out as a remote frame from object 6; the slave's answer
// comes back into object 6 and the interrupt service stores its state.
TEST_F(CanKanaele, NodeGuardRequestIsAnsweredByTheSlave) {
    KanalSlave(50);
    tCanKanal& k = CanKanalData[1];
    pruefer->empfangen.clear();  // the boot-up
    ASSERT_EQ(CanKanalSendeNodeGuard(k), 0);
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 50);
    // Valid, receive interrupt on: the answer reaches the service.
    EXPECT_EQ(CanRegisterLesen(0x60) & 0xCC, 0x88);
    ASSERT_TRUE(SimuliertBis([&] { return k.bNodeGuardAntwortEmpfangen.load() != 0; }, 50));
    EXPECT_EQ(k.cNodeGuardZustand.load() & 0x7F, 0x7F);  // pre-operational
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 0);
    const auto remote = pruefer->Mit(0x732);
    ASSERT_EQ(remote.size(), 2u);
    EXPECT_TRUE(remote[0].t.remote);
    EXPECT_FALSE(remote[1].t.remote);
}

// One guard on the whole bus: a second channel waits until the first is
// answered or cancelled; only the channel's own guard can be cancelled.
TEST_F(CanKanaele, OneNodeGuardPendingForAllChannels) {
    ASSERT_EQ(CanKanalSendeNodeGuard(CanKanalData[0]), 0);  // 49: nobody answers
    EXPECT_EQ(CanKanalSendeNodeGuard(CanKanalData[1]), 1);
    EXPECT_EQ(CanKanalNodeGuardAbbrechen(CanKanalData[1]), 1);
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 49);
    Sleep(20);
    EXPECT_EQ(CanKanalData[0].bNodeGuardAntwortEmpfangen.load(), 0);
    EXPECT_EQ(CanKanalNodeGuardAbbrechen(CanKanalData[0]), 0);
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 0);
    EXPECT_EQ(CanKanalSendeNodeGuard(CanKanalData[1]), 0);
}

TEST_F(CanKanaele, ParkingObject7) {
    ASSERT_EQ(CanSendeNmtKommando(50, 0x80), 0);
    CanKanalSendeObjektParken();
    EXPECT_EQ(CanRegisterLesen(0x72), 0xC0);
    for (uint32_t r = 0x73; r <= 0x7E; ++r) EXPECT_EQ(CanRegisterLesen(r), 0) << std::hex << r;
    // MsgVal set, TXIE and RXIE reset; no transmission pending.
    EXPECT_EQ(CanRegisterLesen(0x70) & 0xFC, 0x94);
    EXPECT_EQ((CanRegisterLesen(0x71) >> 4) & 3, 1);
    Sleep(3);
    EXPECT_TRUE(pruefer->Mit(0x000).empty());
    EXPECT_EQ(CanSendeNmtKommando(50, 0x80), 0);
    EXPECT_EQ(Gesendet(0x000).size(), 1u);
}

TEST_F(CanKanaele, InitialisationAndCanIds) {
    CanKanalData[3].bEmergencyEmpfangen = 1;
    CanKanalData[3].acTpdoDaten[2][5] = 7;
    CanNodeGuardAnstehend = 51;
    CanKanaeleInitialisieren();
    for (int i = 0; i < ANZAHL_CAN_KANAELE; ++i) {
        const tCanKanal& k = CanKanalData[i];
        EXPECT_EQ(k.wCanId, 49 + i);
        EXPECT_EQ(k.acArbitration[0] * 8 + k.acArbitration[1] / 32, 49 + i);
        EXPECT_EQ(k.pWert, k.acSdoAnfrage + 4);
    }
    EXPECT_EQ(CanKanalData[3].bEmergencyEmpfangen.load(), 0);
    EXPECT_EQ(CanKanalData[3].acTpdoDaten[2][5], 0);
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 0);
    EXPECT_EQ(CanKanalVonCanId(48), nullptr);
    EXPECT_EQ(CanKanalVonCanId(52), &CanKanalData[3]);
    EXPECT_EQ(CanKanalVonCanId(53), nullptr);
}

struct tAbbruchFall {
    uint8_t klasse, code;
    uint16_t zusatz;
    const char *k, *c, *z;
};

TEST_F(CanKanaele, AbortTexts) {
    const tAbbruchFall faelle[] = {
        {5, 1, 0x10, "Service Error", "Object Access unsuported", "Service parameter with an invalid value"},
        {6, 2, 0x11, "Access Error", "Object non exist", "Sub-Index does not exist"},
        {8, 3, 0x12, "Other Error", "Parameter inconsistent", "Length of serviceparameter too high"},
        {7, 4, 0x13, "Error not defined", "Illegal parameter", "Length of serviceparameter too low"},
        {0, 6, 0x20, "Error not defined", "Hardware fault", "Service cannot currently be executed"},
        {0, 7, 0x21, "Error not defined", "Type conflict", "Service cannot currently be executed"},
        {0, 5, 0x22, "Error not defined", "Error not defined", "Service cannot currently be executed"},
        {0, 0, 0x30, "Error not defined", "Error not defined", "Value range of parameter exceeded"},
        {0, 0, 0x31, "Error not defined", "Error not defined", "Value of parameter too high"},
        {0, 0, 0x32, "Error not defined", "Error not defined", "Value of parameter too low"},
        {0, 0, 0x36, "Error not defined", "Error not defined", "Parameter value maximum is less than minimum"},
        {0, 0, 0x40, "Error not defined", "Error not defined", "Incompatibility with other values"},
        {0, 0, 0x41, "Error not defined", "Error not defined", "Data cannot be mapped to the PDO"},
        {0, 0, 0x42, "Error not defined", "Error not defined", "PDO length exceeded"},
        {0, 0, 0x43, "Error not defined", "Error not defined", "General parameter incompatibility reason"},
        {0, 0, 0x47, "Error not defined", "Error not defined", "General inernal incompatibility in the reason"},
        {0, 0, 0x0000, "Error not defined", "Error not defined", "no precis details"},
        {0, 0, 0x0111, "Error not defined", "Error not defined", "no precis details"},
    };
    for (const auto& f : faelle) {
        EXPECT_STREQ(SdoAbortFehlerklasseText(f.klasse), f.k);
        EXPECT_STREQ(SdoAbortFehlercodeText(f.code), f.c);
        EXPECT_STREQ(SdoAbortZusatzcodeText(f.zusatz), f.z);
    }
}

}  // namespace
