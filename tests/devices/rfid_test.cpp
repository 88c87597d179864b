// The DTM425 RFID unit driver against the simulated unit: start-up to the
// running state, the PDO lists, the heartbeat wait, the receive parsers and
// the write handshake with the busy bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "can/classification.h"
#include "can/configuration.h"
#include "can/readiness.h"
#include "core/history.h"
#include "devices/devices.h"
#include "devices/parsers.h"
#include "devices/rfid.h"
#include "sim/devices.h"
#include "support/rfid_records.h"

namespace {

struct Download {
    uint16_t index;
    uint8_t sub;
    uint32_t wert;
    bool operator==(const Download&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Download& d) {
    char text[48];
    std::snprintf(text, sizeof text, "%04X:%u := 0x%X", d.index, d.sub, d.wert);
    return os << text;
}

class Rfid : public bustest::BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        RfidGeraeteLeeren();
    }

    static tMCSD& K(uint8_t id) { return atMCSD[id - 1]; }
    static tRFIDGeraet& G(uint8_t id) { return RFIDGeraetData[id - 33]; }
    static int32_t Zustand(uint8_t id) { return K(id).lAktionUndKommunikationStatus.load(); }

    void Konfigurieren(std::initializer_list<uint8_t> ids) {
        InitRFIDGeraetData();
        for (uint8_t id : ids) Speichere(Systemkonfiguration.CanIoTypInKonfiguration[id - 1], IO_TYP_DTM425);
        CanKnotenKonfigurieren(1);
    }

    // The units boot, the master configures them and waits as the start
    // sequence does.
    void Hochfahren(std::initializer_list<uint8_t> ids) {
        Sleep(400);
        Konfigurieren(ids);
        WarteBisCanIoModuleBereit();
    }

    std::vector<Download> Downloads(uint8_t id) const {
        std::vector<Download> r;
        for (const auto& e : pruefer->Mit(0x600u + id)) {
            if ((e.t.daten[0] & 0xE3) != 0x23) continue;
            const int groesse = 4 - ((e.t.daten[0] >> 2) & 3);
            uint32_t wert = 0;
            for (int i = 0; i < groesse; ++i) wert |= static_cast<uint32_t>(e.t.daten[4 + i]) << (8 * i);
            r.push_back({static_cast<uint16_t>(e.t.daten[1] | e.t.daten[2] << 8), e.t.daten[3], wert});
        }
        return r;
    }

    // Node 33 taken as running without a unit: the driver's write steps run
    // against the recording node, the test plays the unit's side.
    void LaufendOhneGeraet() {
        InitRFIDGeraetData();
        K(33).lType = IO_TYP_DTM425;
        G(33).lType = IO_TYP_DTM425;
        K(33).lAktionUndKommunikationStatus = DTM_LAEUFT;
        K(33).lSDOSubStep = 0;
    }

    static void Emcy(uint8_t id, uint16_t code, uint8_t hersteller) {
        tCanEmpfangsTelegramm t{};
        t.acDaten[0] = static_cast<uint8_t>(code);
        t.acDaten[1] = static_cast<uint8_t>(code >> 8);
        t.acDaten[2] = 0x80;
        t.acDaten[3] = hersteller;
        t.cLaenge = 8;
        DtmEmergencyEmpfangen(id - 1u, &t);
    }

    // Raises the write request and runs until the driver waits in sub-step 5.
    void SchreibenBisWarten() {
        G(33).bSchreibAuftrag = 1;
        ASSERT_TRUE(Bis([] { return Zustand(33) == DTM_SCHREIBEN && K(33).lSDOSubStep.load() == 5; }, 20));
    }
};

TEST_F(Rfid, TwoUnitsOn33And34ReachTheRunningStateWithinTheStartSequence) {
    SimDtm425 a(33);
    SimDtm425 b(34);
    Hochfahren({33, 34});
    for (uint8_t id : {33, 34}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Zustand(id), DTM_LAEUFT);
        EXPECT_EQ(K(id).bInitialisierungLaeuft.load(), 0);
        EXPECT_EQ(K(id).bPruefeObSlaveDa.load(), 0);
        EXPECT_EQ(K(id).cHeartbeatEmpfangen.load(), 2);
        EXPECT_EQ(G(id).lType.load(), 12u);
    }
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(a.Zustand(), NmtZustand::Operational);
    EXPECT_EQ(a.Wert(0x1017, 0), 450u);
    EXPECT_EQ(a.Wert(0x2161, 0), 2u);
    EXPECT_EQ(a.Wert(0x1800, 1), 0x400001A1u);
    EXPECT_EQ(a.Wert(0x1A00, 1), 0x21500020u);
    EXPECT_EQ(b.Wert(0x1402, 1), 0x40000422u);
    EXPECT_EQ(b.Wert(0x1403, 1) & 0x80000000u, 0x80000000u);  // RPDO4 stays off

    // What reached unit 33: the eight COB-IDs written back invalid, the
    // configuration table, the fourteen COB-ID writes.
    const std::vector<Download> d = Downloads(33);
    ASSERT_EQ(d.size(), 8u + DTM_KONFIGURATION_ANZAHL + 14u);
    EXPECT_EQ(d[0], (Download{0x1800, 1, 0x800001A1}));  // the predefined COB-ID read, bit 31 set
    for (int i = 0; i < DTM_KONFIGURATION_ANZAHL; ++i) {
        const tSDOListenEintrag& e = DtmKonfigurationsTabelle[i];
        EXPECT_EQ(d[8 + i], (Download{e.wIndex, e.cSubIndex, e.lWert})) << i;
    }
    EXPECT_EQ(d.back(), (Download{0x1402, 1, 0x40000421}));

    // The TPDOs fill the record.
    const uint8_t uid[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> daten(512);
    for (size_t i = 0; i < daten.size(); ++i) daten[i] = static_cast<uint8_t>(i + 0x40);
    a.TagSetzen(uid, daten);
    ASSERT_TRUE(Bis([] { return G(33).bStatusTagPresent.load() == 1; }, 50));
    ASSERT_TRUE(Bis([] { return G(33).UID[7].load() == 8 && G(33).ReadWriteData[15].load() == 0x4F; }, 50));
    EXPECT_EQ(G(33).ReadWriteData[0].load(), 0x40);
    EXPECT_EQ(G(33).lStatus.load(), 0x07u);
    EXPECT_EQ(G(33).bStatusPowerEnabled.load(), 1);
    EXPECT_EQ(G(33).bStatusAntennaEnanbled.load(), 1);
    EXPECT_EQ(G(34).bStatusTagPresent.load(), 0);
}

TEST_F(Rfid, ANameOtherThanDtm425GoesBackToTheIdleState) {
    for (const char* name : {"DTM424", "DTM4250", "dtm425", "DTM42"}) {
        SCOPED_TRACE(name);
        SimDtm425 einheit(33, name);
        Sleep(400);
        Konfigurieren({33});
        bool zurueck = false;
        bool vorher2 = false;
        bool erkannt = false;
        for (int i = 0; i < 1500; ++i) {
            Sleep(1);
            const int32_t z = Zustand(33);
            if (z == CANIO_ERKANNT) erkannt = true;
            if (vorher2 && z == CANIO_IST_IN_GRUNDSTELLUNG) zurueck = true;
            vorher2 = z == CANIO_PRUEFE_OB_DEVICE_TYPE_DA;
        }
        EXPECT_TRUE(zurueck);
        EXPECT_FALSE(erkannt);
        EXPECT_EQ(K(33).bPruefeObSlaveDa.load(), 1);
        EXPECT_EQ(einheit.Zustand(), NmtZustand::PreOperational);
        CanKnotenDatenInitialisieren();
    }
}

TEST_F(Rfid, CobIdListOfCanId33) {
    tMCSD& k = K(33);
    DtmLadePdoCobIdListe(k);
    ASSERT_EQ(k.lSDOListenAnzahl, 14);
    EXPECT_EQ(k.pSDOListe, k.atSDOListe);
    EXPECT_EQ(k.lSDOListenPosition, 0);
    const std::vector<Download> erwartet = {
        {0x1800, 1, 0xC00001A1}, {0x1800, 1, 0x400001A1}, {0x1801, 1, 0xC00002A1}, {0x1801, 1, 0x400002A1},
        {0x1802, 1, 0xC00003A1}, {0x1802, 1, 0x400003A1}, {0x1803, 1, 0xC00004A1}, {0x1803, 1, 0x400004A1},
        {0x1400, 1, 0xC0000221}, {0x1400, 1, 0x40000221}, {0x1401, 1, 0xC0000321}, {0x1401, 1, 0x40000321},
        {0x1402, 1, 0xC0000421}, {0x1402, 1, 0x40000421},
    };
    for (int i = 0; i < 14; ++i) {
        const tSDOListenEintrag& e = k.atSDOListe[i];
        EXPECT_EQ((Download{e.wIndex, e.cSubIndex, e.lWert}), erwartet[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(e.cLaenge, 4);
    }
}

// After the start only a heartbeat with state 5 ends the wait; without one
// the 2001st call reports 310.
TEST_F(Rfid, OnlyAnOperationalHeartbeatEndsTheStartWait) {
    tMCSD& k = K(33);
    k.lType = IO_TYP_DTM425;
    // The start command goes out in the cycle; then the test makes every call.
    auto warten = [&] {
        k.lType = IO_TYP_DTM425;
        k.lAktionUndKommunikationStatus = CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE;
        k.bInitialisierungLaeuft = 1;
        ASSERT_TRUE(Bis([] { return Zustand(33) == CANIO_SET_PDO_MAPPING; }, 10));
        k.lType = 0;
        k.lSchrittTimeout = 2000;
    };
    warten();
    k.cHeartbeatAntwortData = 127;
    k.cHeartbeatEmpfangen = 2;
    for (int i = 0; i < 2000; ++i) DtmZustandsmaschine(k);
    EXPECT_EQ(Zustand(33), CANIO_SET_PDO_MAPPING);
    EXPECT_EQ(Fehlernummer.load(), 0);
    DtmZustandsmaschine(k);
    EXPECT_EQ(Zustand(33), DTM_ZEITFEHLER_MELDEN);
    DtmZustandsmaschine(k);
    EXPECT_EQ(Zustand(33), DTM_ENDE_NACH_ZEITFEHLER);
    EXPECT_EQ(Fehlernummer.load(), 310);
    EXPECT_EQ(lFehlerKnoten.load(), 33);
    EXPECT_EQ(k.bInitialisierungLaeuft.load(), 0);

    FehlerZustandLoeschen();
    warten();
    k.cHeartbeatAntwortData = 127;
    k.cHeartbeatEmpfangen = 2;
    for (int i = 0; i < 100; ++i) DtmZustandsmaschine(k);
    k.cHeartbeatAntwortData = 5;
    G(33).bEmergencyEmpfangen = 1;
    DtmZustandsmaschine(k);
    EXPECT_EQ(Zustand(33), DTM_LAEUFT);
    EXPECT_EQ(k.bInitialisierungLaeuft.load(), 0);
    EXPECT_EQ(G(33).bEmergencyEmpfangen.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(Rfid, AnEmcyBeforeTheRunningStateIsIgnored) {
    LaufendOhneGeraet();
    K(33).lAktionUndKommunikationStatus = CANIO_SET_PDO_MAPPING;
    Emcy(33, 0x1234, 7);
    EXPECT_EQ(G(33).bEmergencyEmpfangen.load(), 0);
    EXPECT_EQ(G(33).sEmergencyErrorCode.load(), 0);
    K(33).lAktionUndKommunikationStatus = DTM_LAEUFT;
    Emcy(33, 0x1234, 7);
    EXPECT_EQ(G(33).bEmergencyEmpfangen.load(), 1);
    EXPECT_EQ(G(33).sEmergencyErrorCode.load(), 0x1234);
    EXPECT_EQ(G(33).cManufacturerErrorCode.load(), 7);
    EXPECT_EQ(G(33).cErrorRegister.load(), 0x80);
}

// The outcome of a write by what the unit shows in sub-steps 5 and 6.
struct tSchreibFall {
    const char* name;
    // Called once per cycle from sub-step 5 on with the cycle's number; sets
    // busy, error bytes and EMCY as the unit would. The error bytes are set
    // before busy clears (the unit shows them in the same status frame), so
    // that no cycle can see busy clear without them.
    void (*einheit)(int zyklus, tRFIDGeraet& g);
    bool fehler;
};

void Emcy33() {
    tCanEmpfangsTelegramm t{};
    t.acDaten[0] = 0x10;
    t.acDaten[1] = 0xFF;
    DtmEmergencyEmpfangen(32, &t);
}

TEST_F(Rfid, WriteOutcomeByBusyErrorBytesAndEmcy) {
    const tSchreibFall faelle[] = {
        {"busy seen, then clear without errors", [](int z, tRFIDGeraet& g) { g.bStatusReadOrWriteBusy = z < 3; },
         false},
        {"write error byte when busy clears",
         [](int z, tRFIDGeraet& g) {
             g.ucWriteError = z >= 3;
             g.bStatusReadOrWriteBusy = z < 3;
         },
         true},
        {"tag error byte", [](int z, tRFIDGeraet& g) {
             g.ucTagError = z >= 3;
             g.bStatusReadOrWriteBusy = z < 3;
         }, true},
        {"EMCY while busy", [](int z, tRFIDGeraet& g) {
             g.bStatusReadOrWriteBusy = z < 5;
             if (z == 2) Emcy33();
         }, true},
        {"EMCY in the cycle busy clears without error bytes", [](int z, tRFIDGeraet& g) {
             g.bStatusReadOrWriteBusy = z < 3;
             if (z == 3) Emcy33();
         }, false},
        {"EMCY in the cycle busy clears with an error byte", [](int z, tRFIDGeraet& g) {
             g.ucReadError = z >= 3;
             if (z == 3) Emcy33();
             g.bStatusReadOrWriteBusy = z < 3;
         }, true},
        {"EMCY before busy was seen", [](int z, tRFIDGeraet& g) {
             g.bStatusReadOrWriteBusy = z >= 2;
             if (z == 0) Emcy33();
         }, true},
        {"EMCY together with the first busy", [](int z, tRFIDGeraet& g) {
             g.bStatusReadOrWriteBusy = z < 3;
             if (z == 0) Emcy33();
         }, true},
    };
    for (const tSchreibFall& f : faelle) {
        SCOPED_TRACE(f.name);
        LaufendOhneGeraet();
        SchreibenBisWarten();
        tRFIDGeraet& g = G(33);
        for (int z = 0; z < 20 && g.bSchreibAuftrag.load() != 0; ++z) {
            f.einheit(z, g);
            Sleep(1);
        }
        EXPECT_EQ(g.bSchreibAuftrag.load(), 0);
        EXPECT_EQ(g.bSchreibFehler.load(), f.fehler ? 1 : 0);
        EXPECT_EQ(Zustand(33), DTM_LAEUFT);
        g.bStatusReadOrWriteBusy = 0;
        g.ucWriteError = 0;
        g.ucTagError = 0;
        g.ucReadError = 0;
    }
}

TEST_F(Rfid, AWriteNeverConfirmedEndsAfterFiveSecondsWithFF01) {
    LaufendOhneGeraet();
    SchreibenBisWarten();
    Sleep(4990);
    EXPECT_EQ(G(33).bSchreibAuftrag.load(), 1);
    ASSERT_TRUE(Bis([] { return G(33).bSchreibAuftrag.load() == 0; }, 20));
    EXPECT_EQ(G(33).bSchreibFehler.load(), 1);
    EXPECT_EQ(G(33).sEmergencyErrorCode.load(), 0xFF01);
    EXPECT_EQ(G(33).cManufacturerErrorCode.load(), 1);
    EXPECT_EQ(Fehlernummer.load(), 0);  // no system error
}

TEST_F(Rfid, TwoWritesToTheUnitSendCommands3Then0AndTheDataReachTheTag) {
    SimDtm425 einheit(33);
    Hochfahren({33});
    ASSERT_EQ(Zustand(33), DTM_LAEUFT);
    const uint8_t uid[8] = {};
    einheit.TagSetzen(uid, {});
    for (int i = 0; i < 16; ++i) G(33).ReadWriteData[i] = static_cast<uint8_t>(0xA0 + i);
    G(33).bSchreibAuftrag = 1;
    ASSERT_TRUE(Bis([] { return G(33).bSchreibAuftrag.load() == 0; }, 100));
    EXPECT_EQ(G(33).bSchreibFehler.load(), 0);
    G(33).ReadWriteData[3] = 0x55;
    G(33).bSchreibAuftrag = 1;
    ASSERT_TRUE(Bis([] { return G(33).bSchreibAuftrag.load() == 0; }, 100));
    EXPECT_EQ(G(33).bSchreibFehler.load(), 0);
    EXPECT_EQ(einheit.Befehle(), (std::vector<uint8_t>{3, 0}));
    const std::vector<uint8_t> tag = einheit.TagDaten();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(tag[static_cast<size_t>(i)], i == 3 ? 0x55 : 0xA0 + i) << i;
    // Each RPDO1 is eight bytes with bytes 1..7 zero.
    for (const auto& e : pruefer->Mit(0x221)) {
        EXPECT_EQ(e.t.laenge, 8);
        for (int i = 1; i < 8; ++i) EXPECT_EQ(e.t.daten[i], 0);
    }
    ASSERT_EQ(pruefer->Mit(0x321).size(), 2u);
    EXPECT_EQ(pruefer->Mit(0x421).back().t.daten[0], 0xA8);

    // An EMCY in the millisecond busy clears without error bytes: the write
    // has finished, it succeeds; the EMCY's code is kept for the program.
    einheit.SchreibVerhaltenSetzen(SimDtm425::SchreibVerhalten::EmcyBeimEnde);
    G(33).bSchreibAuftrag = 1;
    ASSERT_TRUE(Bis([] { return G(33).bSchreibAuftrag.load() == 0; }, 100));
    EXPECT_EQ(G(33).bSchreibFehler.load(), 0);
    EXPECT_EQ(G(33).sEmergencyErrorCode.load(), 0xFF10);
    // An EMCY while busy still shows fails it.
    einheit.SchreibVerhaltenSetzen(SimDtm425::SchreibVerhalten::EmcyWaehrendBusy);
    G(33).bSchreibAuftrag = 1;
    ASSERT_TRUE(Bis([] { return G(33).bSchreibAuftrag.load() == 0; }, 100));
    EXPECT_EQ(G(33).bSchreibFehler.load(), 1);
}

// After the reset an abort answer to the device-type read counts as a failed
// try: after ten of them the unit reports 310 instead of waiting for ever.
TEST_F(Rfid, AbortsOfTheDeviceTypeReadAfterTheResetEndIn310) {
    SimDtm425 einheit(33);
    Hochfahren({33});
    ASSERT_EQ(Zustand(33), DTM_LAEUFT);
    einheit.SdoAbortSetzen(0x1000, 0, 0x08000000, true, false);
    K(33).lAktionUndKommunikationStatus = DTM_ENDE_NACH_ZEITFEHLER;
    K(33).bStarteInitialisierung = 1;
    ASSERT_TRUE(Bis([] { return Zustand(33) == CANIO_WARTEZEIT_NACH_SET_RESET_NODE; }, 5));
    ASSERT_TRUE(Bis([] { return Zustand(33) == DTM_ENDE_NACH_ZEITFEHLER; }, 1200));
    EXPECT_EQ(Fehlernummer.load(), 310);
    size_t lesen = 0;
    for (const auto& e : pruefer->Mit(0x621)) lesen += e.t.daten[0] == 0x40 && e.t.daten[1] == 0x00 && e.t.daten[2] == 0x10;
    EXPECT_GE(lesen, 10u);
}

// While the PDOs are switched off a lost answer sends the same read or write
// again, as often as it takes, and each loss is counted; the configuration
// then runs on as if nothing had happened.
TEST_F(Rfid, LostAnswersWhileThePdosAreSwitchedOffRepeatTheRequest) {
    SimDtm425 einheit(33);
    Sleep(400);
    einheit.SdoKeineAntwortSetzen(0x1801, 1, true);
    Konfigurieren({33});
    ASSERT_TRUE(Bis([] { return K(33).lAnzahlWiederholenDaSdoPdoTimeout.load() == 1; }, 3000));
    einheit.SdoKeineAntwortSetzen(0x1801, 1, false);
    // The write of 0x1802:1 is lost on its way once.
    ASSERT_TRUE(Bis(
        [] {
            const tMCSD& k = K(33);
            return Zustand(33) == CANIO_GET_ANZAHL_OUTPUT_MODULE && k.lSDOListenPosition == 2 &&
                   k.lSDOSubStep.load() == 2;
        },
        100));
    SimBus().Verwerfen(0x621, 1);
    ASSERT_TRUE(Bis([] { return Zustand(33) == DTM_LAEUFT; }, 5000));
    EXPECT_EQ(K(33).lAnzahlWiederholenDaSdoPdoTimeout.load(), 2);
    EXPECT_EQ(Fehlernummer.load(), 0);
    size_t lesen1801 = 0;
    size_t schreiben1802 = 0;
    for (const auto& e : pruefer->Mit(0x621)) {
        const uint16_t index = static_cast<uint16_t>(e.t.daten[1] | e.t.daten[2] << 8);
        lesen1801 += e.t.daten[0] == 0x40 && index == 0x1801 && e.t.daten[3] == 1;
        schreiben1802 += (e.t.daten[0] & 0xE3) == 0x23 && index == 0x1802 && e.t.daten[3] == 1;
    }
    // The read that got no answer and its repetition; of 0x1802:1 the
    // repeated write and the two of the COB-ID list (the lost one never
    // reached the bus).
    EXPECT_EQ(lesen1801, 2u);
    EXPECT_EQ(schreiben1802, 3u);
    const std::vector<Download> d = Downloads(33);
    ASSERT_EQ(d.size(), 8u + DTM_KONFIGURATION_ANZAHL + 14u);
    EXPECT_EQ(d[1], (Download{0x1801, 1, 0x800002A1}));
    EXPECT_EQ(d[2], (Download{0x1802, 1, 0x800003A1}));
}

// An abort of a configuration entry raises the abort's error for the unit's
// CAN-ID and the object, clears the start-up requests and ends in state 27.
TEST_F(Rfid, AnAbortedConfigurationEntryEndsIn27) {
    SimDtm425 einheit(33);
    Sleep(400);
    einheit.SdoAbortSetzen(0x2200, 1, 0x06090011, false, true);
    Konfigurieren({33});
    ASSERT_TRUE(Bis([] { return Zustand(33) == DTM_ENDE_NACH_ABBRUCH; }, 3000));
    EXPECT_EQ(Fehlernummer.load(), 313);
    EXPECT_EQ(lFehlerKnoten.load(), 33);
    const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(1);
    EXPECT_EQ(e.lWert1, 33);
    EXPECT_EQ(e.lWert2, 0x2200);
    EXPECT_EQ(e.lWert3, 1);
    EXPECT_EQ(K(33).bInitialisierungLaeuft.load(), 0);
    EXPECT_EQ(K(33).bStarteInitialisierung.load(), 0);
    EXPECT_EQ(K(33).bPruefeObSlaveDa.load(), 0);
    EXPECT_EQ(K(33).lAnzahlWiederholenDaSdoPdoTimeout.load(), 0);
}

// A type 12 on a node record without an RFID record is not served.
TEST_F(Rfid, ANodeOutsideTheRfidRecordsIsNotServed) {
    tMCSD& k = atMCSD[20];
    k.lType = IO_TYP_DTM425;
    k.bStarteHoleSlaveDeviceType = 1;
    DtmZustandsmaschine(k);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), CANIO_IST_IN_GRUNDSTELLUNG);
    tCanEmpfangsTelegramm t{};
    t.acDaten[0] = 0xFF;
    DtmStatusEmpfangen(20, &t);
    DtmStatusEmpfangen(48, &t);
    for (const tRFIDGeraet& g : RFIDGeraetData) EXPECT_EQ(g.lStatus.load(), 0u);
}

}  // namespace
