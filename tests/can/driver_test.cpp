// The CAN controller driver on the 82527 model and the simulated bus: set-up
// by bit-rate code, register access by storage medium, the interrupt service
// (object 15 into the receive ring, heartbeats from object 8, the node-guard
// answer in object 6, bus-off, lost frames, unexpected codes), the device step
// of the simulation, the poll, and the interrupt thread in real time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "can/driver.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/user_channels.h"
#include "core/battery_area.h"
#include "core/errors.h"
#include "runtime/hardware_options.h"
#include "core/history.h"
#include "core/process_image.h"
#include "runtime/start_sequence.h"
#include "runtime/startup.h"
#include "platform/can_chip.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "support/sim_can_bus_setup.h"

using namespace cantest;

namespace {

// ---- what the dispatcher handed to which handler ----------------------------------------

struct Aufruf {
    CanEmpfangsGruppe gruppe;
    uint8_t art;
    uint32_t index;
    uint32_t cobId;
    std::string handler;
    uint8_t daten0;
};
std::vector<Aufruf> aufrufe;

void Beobachten(CanEmpfangsGruppe gruppe, uint8_t art, uint32_t index, uint32_t cobId, const char* handler,
                const tCanEmpfangsTelegramm* t) {
    aufrufe.push_back({gruppe, art, index, cobId, handler, t->acDaten[0]});
}

// The cycle body's first step: dispatch the received frames.
void EmpfangsTakt() { CanEmpfangBearbeiten(); }

// ---- fixture -------------------------------------------------------------------------------

class CanTreiber : public ::testing::Test {
protected:
    FehlerHistorieEintrag historie[HISTORIE_LAENGE]{};
    int32_t historieIndex = 0;
    FehlerHistorieEintrag* alteHistorie = nullptr;
    int32_t* alterIndex = nullptr;

    void SetUp() override {
        alteHistorie = FehlerHistorie;
        alterIndex = pFehlerHistorieIndex;
        FehlerHistorie = historie;
        pFehlerHistorieIndex = &historieIndex;
        FehlerZustandLoeschen();
        aufrufe.clear();
        CanEmpfangsBeobachterSetzen(&Beobachten);
        EingaengeLoeschen();

        Speichermedium = 0;
        Startsequenzschritt = 15;
        CanBaudrateEinstellung = 2;
        SimCanBusAufsetzen(&EmpfangsTakt);
        ZaehlerLoeschen();
        CanRoutingTabelleInitialisieren();
        CanNodeGuardAnstehend = 0;
        for (auto& k : CanKanalData) {
            k.bNodeGuardAntwortEmpfangen = 0;
            k.cNodeGuardZustand = 0;
        }
        for (auto& k : atMCSD) {
            k.cHeartbeatEmpfangen = 0;
            k.cHeartbeatAntwortData = 0;
        }
    }

    void TearDown() override {
        CanEmpfangsBeobachterSetzen(nullptr);
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        Can82527ResetDauerSetzen(0);
        SimulationBeenden();
        Speichermedium = 0;
        Startsequenzschritt = 1;
        CanBaudrateEinstellung = 2;
        FehlerZustandLoeschen();
        FehlerHistorie = alteHistorie;
        pFehlerHistorieIndex = alterIndex;
    }

    static void ZaehlerLoeschen() {
        lAnzahlCanLostMessage = 0;
        lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING = 0;
        lAnzahlUnbekannteCAN_IRQ_09 = 0;
        lAnzahlUnversorgteCanIrq = 0;
        lAnzahlCanEmpfangsRingVoll = 0;
        for (auto& z : CanUnbekannteArtZaehler) z = 0;
    }

    // Raises of one error number recorded in the history.
    int Meldungen(int32_t nummer) const {
        int n = 0;
        for (const auto& e : historie) n += e.lFehlernummer == nummer ? 1 : 0;
        return n;
    }

    // A frame reaches the controller and the interrupt service takes it at
    // once, as the interrupt thread does on the panel.
    static void Ankunft(const CanTelegramm& t) {
        ASSERT_TRUE(Can82527Empfangen(t));
        CanInterruptSimulationsSchritt();
    }

    static std::vector<uint32_t> RingCobIds() {
        std::vector<uint32_t> ids;
        uint32_t i = CanEmpfangLeseIndex.load();
        while (i != CanEmpfangSchreibIndex.load()) {
            ids.push_back(CanTelegrammCobId(CanEmpfangsRing[i]));
            i = (i + 1) % CAN_EMPFANGSRING_GROESSE;
        }
        return ids;
    }
};

uint16_t ObjektId(uint32_t n) { return CobId(n); }

// ---- set-up ----------------------------------------------------------------------------------

TEST_F(CanTreiber, BitRateCodeChoosesTheTimingPair) {
    struct Fall {
        uint32_t code;
        uint8_t bt0;
        uint8_t bt1;
        uint32_t bitrate;
    };
    const Fall faelle[] = {
        {0, 0x00, 0x1C, 500000}, {1, 0x03, 0x1C, 125000}, {2, 0x00, 0x1C, 500000},
        {3, 0x00, 0x1C, 500000}, {4, 0x00, 0x1C, 500000}, {5, 0x00, 0x1C, 500000},
        {6, 0x00, 0x1C, 500000}, {7, 0x01, 0x1C, 250000}, {8, 0x00, 0x1C, 500000},
        {0xFFFFFFFF, 0x00, 0x1C, 500000},
    };
    for (const Fall& f : faelle) {
        Can82527Reset();
        CanBaudrateEinstellung = f.code;
        CanStarteMitBaudrate();
        EXPECT_EQ(R(0x3F), f.bt0) << f.code;
        EXPECT_EQ(R(0x4F), f.bt1) << f.code;
        EXPECT_EQ(Can82527Bitrate(), f.bitrate) << f.code;
    }
}

TEST_F(CanTreiber, SetUpLeavesTheObjectsAsTheMasterUsesThem) {
    for (auto& s : CanSendeObjektBelegung) s = {0x12, 0x34};
    CanEmpfangsRing[7].cArbitration0 = 0x55;
    CanEmpfangSchreibIndex = 9;
    CanEmpfangLeseIndex = 3;
    CanStarteMitBaudrate();

    EXPECT_EQ(R(0x00), 0x0A);  // IE and EIE, on the bus
    EXPECT_TRUE(Can82527AmBus());
    EXPECT_EQ(bCanKonfigurationLaeuft.load(), 0);
    EXPECT_EQ(CanControllerBasis, CP3BusModulPointer(nullptr));
    // Receive objects 8 (0x700..0x77F) and 15 (bit 7 set): valid, RX interrupt.
    EXPECT_EQ(ObjektId(8), 0x700);
    EXPECT_EQ(ObjektId(15), 0x780);
    for (uint32_t n : {8u, 15u}) {
        EXPECT_EQ(R(0x10 * n) & 0xCC, 0x88) << n;  // MsgVal and RXIE set
        EXPECT_EQ(R(0x10 * n + 6) & 0x08, 0x00) << n;
    }
    // SYNC object 9 and the transmit objects.
    EXPECT_EQ(ObjektId(9), 0x080);
    EXPECT_EQ(R(0x96), 0x08);
    EXPECT_EQ(TxRqst(9), 1);
    for (uint32_t n = 10; n <= 14; ++n) {
        EXPECT_EQ(ObjektId(n), 0x500 + (n - 10)) << n;
        EXPECT_EQ(TxRqst(n), 1) << n;
        EXPECT_EQ(R(0x10 * n) & 0xC0, 0x80) << n;
    }
    EXPECT_EQ(ObjektId(7), 0x57F);
    EXPECT_EQ(ObjektId(6), 0x27F);
    for (uint32_t n = 1; n <= 5; ++n) EXPECT_EQ(R(0x10 * n) & 0xC0, 0x40) << n;  // never valid
    for (const auto& s : CanSendeObjektBelegung) {
        EXPECT_EQ(s.cArbitration0, 0);
        EXPECT_EQ(s.cArbitration1, 0);
    }
    EXPECT_EQ(CanEmpfangSchreibIndex.load(), 0u);
    EXPECT_EQ(CanEmpfangLeseIndex.load(), 0u);
    EXPECT_EQ(CanEmpfangsRing[7].cArbitration0, 0);
}

TEST_F(CanTreiber, SetUpGoesOnWhenTheResetNeverEnds) {
    Can82527ResetDauerSetzen(5000);
    Can82527Reset();
    CanStarteMitBaudrate();
    EXPECT_EQ(R(0x00), 0x0A);
    EXPECT_EQ(ObjektId(15), 0x780);
    Pruefer p;
    p.Senden(Telegramm(0x1A5, {7}));
    Sleep(1);
    EXPECT_EQ(aufrufe.size(), 0u);  // no route yet
    EXPECT_EQ(CanUnbekannteArtZaehler[CAN_GRUPPE_TPDO1].load(), 1u);
}

// ---- register access by storage medium ---------------------------------------------------------

TEST_F(CanTreiber, RegisterAccessByStorageMedium) {
    CanStarteMitBaudrate();
    Speichermedium = 2;  // odd offsets through the panel register
    EXPECT_EQ(CanRegisterLesen(0x00), 0x0A);
    EXPECT_EQ(CanRegisterLesen(0xF3) >> 5, 0u);
    EXPECT_EQ(CanRegisterLesen(0xF2), 0xF0);
    EXPECT_EQ(CanRegisterLesen(0x4F), 0x1C);
    CanRegisterSchreiben(0x57, 0xA5);  // object 5 data 0
    EXPECT_EQ(CanRegisterLesen(0x57), 0xA5);

    // Any other medium reads nothing (the platform never reports one).
    Speichermedium = 1;
    EXPECT_EQ(CanRegisterLesen(0x00), 0);
    EXPECT_EQ(CanRegisterLesen(0x57), 0);
    CanRegisterSchreiben(0x57, 0x5A);  // writes still reach the chip
    Speichermedium = 0;
    EXPECT_EQ(CanRegisterLesen(0x57), 0x5A);
}

TEST_F(CanTreiber, CardMediumServesFramesAsTheFlashMediumDoes) {
    Speichermedium = 2;
    CanSetzeRoutingIoModul(17);
    CanStarteMitBaudrate();
    Pruefer p;
    p.Senden(Telegramm(0x191, {1, 2}));
    Sleep(1);
    ASSERT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(aufrufe[0].handler, "CanEmpfangTxPdo1");
    EXPECT_EQ(Eingaenge[0].load(), 0x0201);
}

TEST_F(CanTreiber, CardMediumTakesTheInterruptNumberFromTheRegistry) {
    const std::string alterOrdner = Datenordner();
    const std::string ordner = std::string(TVX_TEST_TMP) + "/can_driver_registry";
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner);
    RegistryVergessen();
    DatenordnerSetzen(ordner);
    Speichermedium = 2;

    CanStarteMitBaudrate();
    EXPECT_EQ(lCanSystemInterrupt.load(), 33u);  // value missing: the standard number

    RegistrySchluesselAnlegen("Software\\Vezovad\\Ruruvez");
    ASSERT_EQ(RegistrySchreiben("SOFTWARE\\Vezovad\\Ruruvez", "sysintr", "0x2D"), REG_OK);
    uint32_t wert = 0;
    EXPECT_EQ(LeseRegistryDword(HKEY_LOCAL_MACHINE, "Software\\Vezovad\\Ruruvez", "sysintr", &wert), REG_OK);
    EXPECT_EQ(wert, 45u);
    EXPECT_EQ(LeseRegistryDword(HKEY_LOCAL_MACHINE, "Software\\Vezovad\\Ruruvez", "fehlt", &wert),
              REG_NICHT_GEFUNDEN);
    EXPECT_EQ(LeseRegistryDword(0x80000001u, "Software\\Vezovad\\Ruruvez", "sysintr", &wert), REG_NICHT_GEFUNDEN);
    ASSERT_EQ(RegistrySchreiben("SOFTWARE\\Vezovad\\Ruruvez", "kaputt", "12x"), REG_OK);
    EXPECT_EQ(LeseRegistryDword(HKEY_LOCAL_MACHINE, "Software\\Vezovad\\Ruruvez", "kaputt", &wert), REG_UNGUELTIG);

    Can82527Reset();
    CanStarteMitBaudrate();
    EXPECT_EQ(lCanSystemInterrupt.load(), 45u);
    // Reception works with that number.
    CanSetzeRoutingIoModul(17);
    Pruefer p;
    p.Senden(Telegramm(0x191, {3}));
    Sleep(1);
    EXPECT_EQ(aufrufe.size(), 1u);

    RegistryVergessen();
    DatenordnerSetzen(alterOrdner);
    std::filesystem::remove_all(ordner);
}

TEST_F(CanTreiber, UnknownMediumRegistersNoInterruptAndThePollDoesNotHang) {
    Speichermedium = 1;
    CanStarteMitBaudrate();
    EXPECT_EQ(lCanSystemInterrupt.load(), 0u);
    CanSetzeRoutingIoModul(17);
    ASSERT_TRUE(Can82527Empfangen(Telegramm(0x191, {1})));
    Sleep(3);
    EXPECT_EQ(CanEmpfangsRingBelegt(), 0u);  // nobody serves the controller
    CanInterruptPollen();                    // every read gives 0: nothing to take
    EXPECT_EQ(CanEmpfangsRingBelegt(), 0u);
    EXPECT_TRUE(Can82527InterruptLeitung());
}

// ---- the service in simulation -------------------------------------------------------------------

TEST_F(CanTreiber, FrameOfTheBusIsDispatchedInTheSameMillisecond) {
    CanSetzeRoutingIoModul(37);
    CanStarteMitBaudrate();
    Pruefer p;
    p.Senden(Telegramm(0x1A5, {0x11, 0x22, 0x33}));
    Sleep(1);  // bus step, then the interrupt's device step, then the cycle
    ASSERT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(aufrufe[0].cobId, 0x1A5u);
    EXPECT_EQ(aufrufe[0].handler, "CanEmpfangTxPdo1");
    EXPECT_EQ(CanEmpfangsRingBelegt(), 0u);
    EXPECT_EQ(Eingaenge[496].load(), 0x2211);  // node ids 33..48 share word 496
    EXPECT_FALSE(Can82527InterruptLeitung());
}

TEST_F(CanTreiber, HeartbeatGoesToObject8AndOnlyIntoTheNodeRecord) {
    CanSetzeRoutingIoModul(37);
    CanStarteMitBaudrate();
    Pruefer p;
    p.Senden(Telegramm(0x725, {0x05}));
    Sleep(1);
    EXPECT_EQ(atMCSD[36].cHeartbeatEmpfangen.load(), 2);
    EXPECT_EQ(atMCSD[36].cHeartbeatAntwortData.load(), 0x05);
    EXPECT_EQ(CanEmpfangSchreibIndex.load(), 0u);  // never in the ring
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_EQ(lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.load(), 0u);
}

TEST_F(CanTreiber, HeartbeatsByRoutingKind) {
    // Each family's NMT error-control route, and the families without one.
    CanSetzeRoutingIoModul(20);
    CanSetzeRoutingKINOTARS2(2);
    CanSetzeRoutingTyp11(3);
    CanSetzeRoutingTyp23(4);
    CanSetzeRoutingPnoz();
    CanSetzeRoutingRfid(40);
    CanSetzeRoutingTyp34(6);
    for (uint32_t n : {7u, 8u, 9u, 10u, 11u, 12u}) {
        CanSetzeRoutingTyp12(n);
    }
    CanSetzeRoutingTyp16(13);
    CanSetzeRoutingTyp22(14);
    CanSetzeRoutingTyp30(15);
    CanSetzeRoutingTyp31(16);
    CanSetzeRoutingTyp32(5);
    CanStarteMitBaudrate();

    struct Fall {
        uint32_t knotenId;
        int record;  // -1: counts as unknown
    };
    const Fall faelle[] = {
        {20, 19}, {2, 1}, {3, 2}, {4, 3}, {53, 48}, {40, 39}, {6, 5},   // routed
        {7, -1},  {13, -1}, {14, -1}, {15, -1}, {16, -1}, {5, -1},      // drive types without one
        {49, -1}, {63, -1}, {30, -1},                                   // channel, object server, nothing
    };
    Pruefer p;
    uint32_t unbekannt = 0;
    for (const Fall& f : faelle) {
        for (auto& k : atMCSD) k.cHeartbeatEmpfangen = 0;
        p.Senden(Telegramm(0x700 + f.knotenId, {0x7F}));
        Sleep(1);
        if (f.record >= 0) {
            EXPECT_EQ(atMCSD[f.record].cHeartbeatEmpfangen.load(), 2) << f.knotenId;
            EXPECT_EQ(atMCSD[f.record].cHeartbeatAntwortData.load(), 0x7F) << f.knotenId;
        } else {
            ++unbekannt;
            for (int i = 0; i < ANZAHL_KNOTEN; ++i) EXPECT_EQ(atMCSD[i].cHeartbeatEmpfangen.load(), 0) << f.knotenId;
        }
        EXPECT_EQ(lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.load(), unbekannt) << f.knotenId;
    }
}

TEST_F(CanTreiber, TwentyFiveFramesWithinOneMillisecondAreDispatchedInTwoCycles) {
    CanSetzeRoutingIoModul(17);
    CanSetzeRoutingTyp22(1);
    CanSetzeRoutingKINOTARS2(2);
    CanSetzeRoutingRfid(33);
    CanSetzeRoutingPnoz();
    CanStarteMitBaudrate();

    struct Fall {
        uint32_t cobId;
        const char* handler;
        uint32_t index;
    };
    const Fall faelle[25] = {
        {0x091, "CANIO_EmergencyEmpfangen", 16},    {0x191, "CanEmpfangTxPdo1", 16},
        {0x291, "CanEmpfangTxPdo2", 16},            {0x391, "CanEmpfangTxPdo3", 16},
        {0x491, "CanEmpfangTxPdo4", 16},            {0x1C1, "CanEmpfangAnalogPdo", 16},
        {0x2C1, "Zusatz-PDO2", 16},                 {0x3C1, "Zusatz-PDO3", 16},
        {0x591, "SDO-Antwort", 16},                 {0x081, "EPOS_EmergencyEmpfangen", 0},
        {0x181, "EPOS_TPDO1Empfangen", 0},          {0x281, "EPOS_TPDO2Empfangen", 0},
        {0x082, "kinoTARS2_EmergencyEmpfangen", 1}, {0x182, "kinoTARS2_TPDO1Empfangen", 1},
        {0x282, "kinoTARS2_TPDO2Empfangen", 1},     {0x382, "kinoTARS2_TPDO3Empfangen", 1},
        {0x482, "kinoTARS2_TPDO4Empfangen", 1},     {0x0A1, "DtmEmergencyEmpfangen", 32},
        {0x1A1, "DtmStatusEmpfangen", 32},          {0x1B5, "CanEmpfangPnozTxPdo1", 48},
        {0x3B5, "CanEmpfangPnozTxPdo3", 48},        {0x4B5, "CanEmpfangPnozTxPdo4", 48},
        {0x1B1, "Kanal-TPDO1", 0},                  {0x1BF, "CanServerAnfrageEmpfangen", 0},
        {0x0BF, "CanServerEmergencyEmpfangen", 0},
    };
    // All 25 arrive before the next cycle; the interrupt service takes each.
    for (uint32_t i = 0; i < 25; ++i) {
        Ankunft(Telegramm(faelle[i].cobId, {static_cast<uint8_t>(i), 0, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(CanEmpfangsRingBelegt(), 25u);
    EXPECT_EQ(lAnzahlCanLostMessage.load(), 0u);

    Sleep(1);
    EXPECT_EQ(aufrufe.size(), 20u);
    EXPECT_EQ(CanEmpfangsRingBelegt(), 5u);
    Sleep(1);
    ASSERT_EQ(aufrufe.size(), 25u);
    EXPECT_EQ(CanEmpfangsRingBelegt(), 0u);
    for (uint32_t i = 0; i < 25; ++i) {
        EXPECT_EQ(aufrufe[i].daten0, i) << "order";
        EXPECT_EQ(aufrufe[i].cobId, faelle[i].cobId) << i;
        EXPECT_EQ(aufrufe[i].handler, faelle[i].handler) << i;
        if (faelle[i].cobId != 0x1B5 && faelle[i].cobId != 0x3B5 && faelle[i].cobId != 0x4B5 &&
            faelle[i].cobId != 0x0BF) {
            EXPECT_EQ(aufrufe[i].index, faelle[i].index) << i;
        }
    }
    for (const auto& z : CanUnbekannteArtZaehler) EXPECT_EQ(z.load(), 0u);
    // Every slot that was read is cleared.
    for (uint32_t i = 0; i < 25; ++i) EXPECT_EQ(CanEmpfangsRing[i].cArbitration0, 0) << i;
}

// ---- errors raised by the service -----------------------------------------------------------------

TEST_F(CanTreiber, BusOffRaises300Once) {
    CanStarteMitBaudrate();
    SimBus().BusOff();
    Sleep(1);
    EXPECT_EQ(Fehlernummer.load(), 300);
    EXPECT_EQ(Meldungen(300), 1);
    EXPECT_FALSE(Can82527AmBus());  // nothing brings the controller back
    Sleep(20);
    EXPECT_EQ(Meldungen(300), 1);

    // A second bus-off (after the controller was brought back by hand) while
    // 300 stands is not raised again.
    W(0x00, 0x0A);
    Sleep(1);
    SimBus().BusOff();
    Sleep(1);
    EXPECT_EQ(Meldungen(300), 1);
    EXPECT_FALSE(Can82527InterruptLeitung());
}

TEST_F(CanTreiber, LostFrameInObject15ByStartStep) {
    struct Fall {
        uint32_t schritt;
        bool gemeldet;
    };
    const Fall faelle[] = {{1, false}, {2, false}, {3, true}, {9, true}, {10, false}, {11, true}, {15, true}};
    CanSetzeRoutingIoModul(17);
    for (const Fall& f : faelle) {
        Can82527Reset();
        CanStarteMitBaudrate();
        FehlerZustandLoeschen();
        ZaehlerLoeschen();
        aufrufe.clear();
        Startsequenzschritt = f.schritt;
        // The interrupt held off for the whole millisecond (no service after
        // each frame): three frames in it, the controller holds two, the
        // third overwrites the second and sets MsgLst.
        Can82527EmpfangsRueckrufSetzen(nullptr);
        SimBus().BuendelEinspeisen({Telegramm(0x191, {1}), Telegramm(0x291, {2}), Telegramm(0x391, {3})});
        Sleep(1);
        EXPECT_EQ(Fehlernummer.load(), f.gemeldet ? 351 : 0) << f.schritt;
        EXPECT_EQ(lAnzahlCanLostMessage.load(), f.gemeldet ? 1u : 0u) << f.schritt;
        // The first frame is given up with the loss; the last one is taken.
        ASSERT_EQ(aufrufe.size(), 1u) << f.schritt;
        EXPECT_EQ(aufrufe[0].cobId, 0x391u);
    }
}

// A transport that delivers frames to the controller while the service is
// working on object 15 (as a bus does between two register accesses).
class MitlaufenderTransport final : public CanTransport {
public:
    const char* Name() const override { return "test"; }
    void SendenAngefordert() override {
        if (!scharf || CanEmpfangSchreibIndex.load() < 1) return;
        scharf = false;
        for (const auto& t : telegramme) Can82527Empfangen(t);
    }
    bool scharf = false;
    std::vector<CanTelegramm> telegramme;
};

TEST_F(CanTreiber, LossOnTheSecondFrameOfOneInterruptIsReportedInAnyStartStep) {
    static MitlaufenderTransport transport;  // outlives the test: the controller keeps a pointer until TearDown
    transport.scharf = false;
    transport.telegramme.clear();
    Can82527TransportSetzen(&transport);
    CanSetzeRoutingIoModul(17);
    CanStarteMitBaudrate();
    Startsequenzschritt = 2;  // baud-rate detection
    // A pending frame in object 10 makes every register write call the
    // transport.
    ObjektSenden(10, 0x601, {0x40, 0, 0x10, 0, 0, 0, 0, 0});

    ASSERT_TRUE(Can82527Empfangen(Telegramm(0x191, {1})));  // registers
    ASSERT_TRUE(Can82527Empfangen(Telegramm(0x291, {2})));  // second buffer
    // Once the first frame is in the ring, two more come while the second is
    // being read: the second buffer is overwritten.
    transport.telegramme = {Telegramm(0x391, {3}), Telegramm(0x491, {4})};
    transport.scharf = true;
    CanInterruptBearbeiten();

    EXPECT_EQ(Fehlernummer.load(), 351);
    EXPECT_EQ(Meldungen(351), 1);
    EXPECT_EQ(lAnzahlCanLostMessage.load(), 1u);
    // The first frame, then the frame that survived (the second frame's slot
    // is given up).
    EXPECT_EQ(RingCobIds(), (std::vector<uint32_t>{0x191, 0x491}));
    Can82527TransportSetzen(SimCanBusTransport());
}

TEST_F(CanTreiber, ServiceAfterEachFrameKeepsABurstWhole) {
    CanSetzeRoutingIoModul(17);
    CanStarteMitBaudrate();
    Startsequenzschritt = 11;
    SimBus().BuendelEinspeisen({Telegramm(0x191, {1}), Telegramm(0x291, {2}), Telegramm(0x391, {3}),
                                Telegramm(0x491, {4}), Telegramm(0x191, {5})});
    Sleep(1);
    EXPECT_EQ(lAnzahlCanLostMessage.load(), 0u);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(aufrufe.size(), 5u);
}

TEST_F(CanTreiber, LostFrameIsReportedOnlyWhile351IsNotCurrent) {
    CanSetzeRoutingIoModul(17);
    CanStarteMitBaudrate();
    Can82527EmpfangsRueckrufSetzen(nullptr);  // the interrupt held off for each millisecond
    for (int i = 0; i < 3; ++i) {
        SimBus().BuendelEinspeisen({Telegramm(0x191, {1}), Telegramm(0x291, {2}), Telegramm(0x391, {3})});
        Sleep(1);
    }
    EXPECT_EQ(lAnzahlCanLostMessage.load(), 3u);
    EXPECT_EQ(Meldungen(351), 1);
}

// The loss goes through the sequence error text routine: a sequence error
// still waiting for its text becomes the current error with its text and
// entry; a sequence error that is current with its text stays so, with no
// further entry; another error that has its text is overwritten by 351 as
// by any raise.
TEST_F(CanTreiber, LostFrameMakesAPendingSequenceErrorCurrent) {
    const struct {
        const char* name;
        void (*vorher)();
        int32_t aktuell;
        int meldungen351, meldungen587;
        const char* text;
    } faelle[] = {
        {"no error", [] {}, 351, 1, 0, nullptr},
        {"sequence error without text", [] { SetzeAblaufFehler(587, -1); }, 587, 0, 1, " "},
        {"sequence error with text",
         [] {
             SetzeAblaufFehler(587, -1);
             AblaufFehlertextBearbeiten();
         },
         587, 0, 1, " "},
        {"system error with text", [] { FehlerMeldenNummer(300); }, 351, 1, 0, nullptr},
    };
    CanSetzeRoutingIoModul(17);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Can82527Reset();
        CanStarteMitBaudrate();
        FehlerZustandLoeschen();
        for (auto& e : historie) e = FehlerHistorieEintrag{};
        historieIndex = 0;
        f.vorher();
        Can82527EmpfangsRueckrufSetzen(nullptr);  // the interrupt held off for the millisecond
        SimBus().BuendelEinspeisen({Telegramm(0x191, {1}), Telegramm(0x291, {2}), Telegramm(0x391, {3})});
        Sleep(1);
        EXPECT_EQ(Fehlernummer.load(), f.aktuell);
        EXPECT_EQ(Meldungen(351), f.meldungen351);
        EXPECT_EQ(Meldungen(587), f.meldungen587);
        if (f.text != nullptr) {
            EXPECT_STREQ(Fehlermeldungstext, f.text);
        }
    }
}

TEST_F(CanTreiber, UnexpectedInterruptCodeIsCountedAndReceptionGoesOn) {
    CanSetzeRoutingIoModul(17);
    CanStarteMitBaudrate();
    // Object 3 set up as a receive object with RX interrupt: its frames give
    // interrupt code 5, which the service has no use for.
    W(0x30, 0x55);
    W(0x32, 0x40);  // COB-ID 0x200 (bit 7 clear, so not object 15)
    W(0x33, 0x00);
    W(0x36, 0x00);
    W(0x30, 0x99);
    Pruefer p;
    p.Senden(Telegramm(0x205, {9}));
    Sleep(1);
    EXPECT_EQ(lAnzahlUnversorgteCanIrq.load(), 1u);
    EXPECT_EQ(lLetzterUnversorgterCanIrq.load(), 5u);
    EXPECT_FALSE(Can82527InterruptLeitung());  // the source was cleared
    // Reception goes on.
    p.Senden(Telegramm(0x191, {4}));
    Sleep(1);
    ASSERT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(aufrufe[0].cobId, 0x191u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// ---- node-guard answer in object 6 ------------------------------------------------------------------

TEST_F(CanTreiber, NodeGuardAnswerInObject6) {
    CanStarteMitBaudrate();
    // The user channel's node-guard object as a receive object for its node.
    auto objekt6Fuer = [](uint32_t knoten) {
        W(0x60, 0x55);
        W(0x62, static_cast<uint8_t>((0x700 + knoten) >> 3));
        W(0x63, static_cast<uint8_t>(((0x700 + knoten) & 7) << 5));
        W(0x66, 0x00);
        W(0x60, 0x99);
    };
    Pruefer p;
    // The pending request's node answers: channel 0 (CAN-ID 49) takes it.
    objekt6Fuer(49);
    CanNodeGuardAnstehend = 49;
    p.Senden(Telegramm(0x731, {0x85}));
    Sleep(1);
    EXPECT_EQ(CanKanalData[0].bNodeGuardAntwortEmpfangen.load(), 1);
    EXPECT_EQ(CanKanalData[0].cNodeGuardZustand.load(), 0x85);
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 0);
    EXPECT_EQ(R(0x60) & 0xC0, 0x40);  // object invalid again

    // Another channel's node answers: nothing stored, the request is dropped.
    CanKanalData[1].bNodeGuardAntwortEmpfangen = 0;
    objekt6Fuer(50);
    CanNodeGuardAnstehend = 51;
    p.Senden(Telegramm(0x732, {0x05}));
    Sleep(1);
    EXPECT_EQ(CanKanalData[1].bNodeGuardAntwortEmpfangen.load(), 0);
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 0);
    EXPECT_EQ(lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.load(), 0u);

    // A node without a user-channel route counts as unknown.
    objekt6Fuer(20);
    CanNodeGuardAnstehend = 20;
    p.Senden(Telegramm(0x714, {0x05}));
    Sleep(1);
    EXPECT_EQ(lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.load(), 1u);
}

// ---- poll and serialisation ------------------------------------------------------------------------

TEST_F(CanTreiber, PollServesTheControllerWithoutTheInterrupt) {
    CanSetzeRoutingIoModul(17);
    CanStarteMitBaudrate();
    CanTreiberZuruecksetzen();  // as if the interrupt could not be registered
    Pruefer p;
    p.Senden(Telegramm(0x191, {1}));
    Sleep(2);
    EXPECT_TRUE(aufrufe.empty());
    EXPECT_TRUE(Can82527InterruptLeitung());
    CanInterruptPollen();
    EXPECT_FALSE(Can82527InterruptLeitung());
    Sleep(1);
    ASSERT_EQ(aufrufe.size(), 1u);
    EXPECT_EQ(aufrufe[0].cobId, 0x191u);
    CanInterruptPollen();  // line idle: nothing happens
    EXPECT_EQ(CanEmpfangsRingBelegt(), 0u);
}

TEST_F(CanTreiber, PollAndServiceOnTwoThreadsTakeEveryFrameOnce) {
    CanStarteMitBaudrate();
    CanTreiberZuruecksetzen();
    constexpr uint32_t ANZAHL = 600;
    std::atomic<bool> fertig{false};
    std::thread poller([&] {
        while (!fertig.load()) CanInterruptPollen();
    });
    for (uint32_t i = 0; i < ANZAHL; ++i) {
        const bool genommen =
            Can82527Empfangen(Telegramm(0x180 + (i % 100) + 1, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}));
        EXPECT_TRUE(genommen) << i;
        CanInterruptBearbeiten();
    }
    fertig = true;
    poller.join();
    ASSERT_EQ(CanEmpfangsRingBelegt(), ANZAHL);
    for (uint32_t i = 0; i < ANZAHL; ++i) {
        const tCanEmpfangsTelegramm& t = CanEmpfangsRing[i];
        EXPECT_EQ(CanTelegrammCobId(t), 0x180 + (i % 100) + 1) << i;
        EXPECT_EQ(t.acDaten[0] | t.acDaten[1] << 8, static_cast<int>(i)) << i;
    }
    EXPECT_EQ(lAnzahlCanLostMessage.load(), 0u);
}

// ---- real time ------------------------------------------------------------------------------------

TEST_F(CanTreiber, InterruptThreadServesTheControllerInRealTime) {
    SimulationBeenden();
    const pid_t kind = fork();
    ASSERT_NE(kind, -1);
    if (kind == 0) {
        // Child: real time, one thread waits on the controller's interrupt.
        CanTreiberZuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanSetzeRoutingIoModul(17);
        CanStarteMitBaudrate();
        // No service after each frame in the receiving thread: only the
        // interrupt thread can take the frames from the chip.
        Can82527EmpfangsRueckrufSetzen(nullptr);
        if (!Can82527Empfangen(Telegramm(0x191, {0x42}))) _exit(2);
        for (int i = 0; i < 2000 && CanEmpfangsRingBelegt() == 0; ++i) usleep(1000);
        if (CanEmpfangsRingBelegt() != 1) _exit(3);
        if (CanEmpfangsRing[0].acDaten[0] != 0x42) _exit(4);
        // Heartbeats land in the node record from the thread too.
        if (!Can82527Empfangen(Telegramm(0x711, {0x05}))) _exit(5);
        for (int i = 0; i < 2000 && atMCSD[16].cHeartbeatEmpfangen.load() != 2; ++i) usleep(1000);
        _exit(atMCSD[16].cHeartbeatEmpfangen.load() == 2 ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
