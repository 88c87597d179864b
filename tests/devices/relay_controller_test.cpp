// The safety relay and the process controller machines against their
// simulated devices: the CAN master runs in simulation mode, one node cycle
// per simulated millisecond.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "can/classification.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/readiness.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/sdo.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/process_image.h"
#include "devices/devices.h"
#include "devices/parsers.h"
#include "devices/process_controller.h"
#include "interpreter/output_flush.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"
#include "sim/can_test_hilfen.h"
#include "sim/devices.h"
#include "support/sim_wait.h"
#include "bus_fixture.h"

namespace {

using bustest::Download;

class RelaisRegler : public bustest::IoBusTest {
protected:
    void SetUp() override {
        PmaAuftraegeLoeschen();
        PmaFertigMelderRegistrieren(&RelaisRegler::Fertig);
        gFertig.clear();
        IoBusTest::SetUp();
    }

    void TearDown() override {
        PmaFertigMelderRegistrieren(nullptr);
        PmaAuftraegeLoeschen();
        IoBusTest::TearDown();
    }

    struct tFertig {
        uint32_t ablauf;
        int art;
    };
    static inline std::vector<tFertig> gFertig;
    static void Fertig(uint32_t ablauf, int art) { gFertig.push_back({ablauf, art}); }
};

tMCSD& Relais() { return atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS]; }
int32_t ZustandVon(const tMCSD& k) { return k.lAktionUndKommunikationStatus.load(); }

class Sicherheitsrelais : public RelaisRegler {
protected:
    // The master's configuration of record 48: type, routes and the three requests.
    void RelaisEinrichten() {
        tMCSD& k = Relais();
        k.lType = IO_TYP_PNOZ;
        CanSetzeRoutingPnoz();
        k.bPruefeObSlaveDa = 1;
        k.bStarteHoleSlaveDeviceType = 1;
        k.bStarteInitialisierung = 1;
    }
    std::vector<Download> RelaisDownloads() const { return Downloads(KNOTEN_ID_SICHERHEITSRELAIS); }
};

// ---- safety relay ------------------------------------------------------------------------------------

struct tRelaisFall {
    const char* name;
    bool mc6p;
    uint32_t hersteller;
    uint32_t geraeteTyp;
    int32_t endZustand;
};

// Both names with vendor 393 and device type 0 run up within the readiness
// wait (the long name arrives in four segments); any other vendor or device
// type stays in state 0.
TEST_F(Sicherheitsrelais, IdentityDecidesWhetherTheRelayRunsUp) {
    const tRelaisFall faelle[] = {
        {"PNOZ m ES", false, 393, 0, CANIO_IST_INITIALISIERT},
        {"PNOZmulti mc6p, four segments", true, 393, 0, CANIO_IST_INITIALISIERT},
        {"other vendor", false, 394, 0, CANIO_IST_IN_GRUNDSTELLUNG},
        {"profile not 0", false, 393, 0x191, CANIO_IST_IN_GRUNDSTELLUNG},
        {"type byte not 0", false, 393, 0x00010000, CANIO_IST_IN_GRUNDSTELLUNG},
    };
    for (const tRelaisFall& f : faelle) {
        SCOPED_TRACE(f.name);
        TearDown();
        SetUp();
        SimPnoz& relais = Geraet<SimPnoz>(uint8_t{53}, f.mc6p);
        const std::string name = f.mc6p ? "PNOZmulti mc6p CANopen" : "PNOZ m ES CANopen";
        relais.IdentitaetSetzen(f.geraeteTyp, name, f.hersteller, 0x773);
        Sleep(400);
        RelaisEinrichten();
        if (f.endZustand == CANIO_IST_INITIALISIERT) {
            ASSERT_TRUE(Bis([] { return ZustandVon(Relais()) == CANIO_IST_INITIALISIERT; }, 5000));
            EXPECT_STREQ(Relais().acDeviceName, name.c_str());
            EXPECT_EQ(Relais().bInitialisierungLaeuft.load(), 0);
            const std::vector<Download> erwartet = {{0x1016, 1, 0x007E07D0, 4}, {0x1017, 0, 402, 2}};
            EXPECT_EQ(RelaisDownloads(), erwartet);
            EXPECT_EQ(relais.Zustand(), NmtZustand::Operational);
            if (f.mc6p) {
                EXPECT_GE(Anzahl(0x635), 6u);  // type, name initiate, four segments, vendor
            }
        } else {
            ASSERT_TRUE(Bis([] { return Relais().bPruefeObSlaveDa.load() == 0; }, 5000));
            Sleep(50);
            EXPECT_EQ(ZustandVon(Relais()), f.endZustand);
            EXPECT_TRUE(RelaisDownloads().empty());
        }
        EXPECT_EQ(Relais().lVendorID, f.hersteller);
    }
}

// TPDO1 and TPDO2 fill input words 320..327 byte for byte, low byte first.
TEST_F(Sicherheitsrelais, InputPdosFillTheirWords) {
    SimPnoz& relais = Geraet<SimPnoz>();
    relais.SpiegelnSetzen(false);
    Sleep(400);
    RelaisEinrichten();
    ASSERT_TRUE(Bis([] { return ZustandVon(Relais()) == CANIO_IST_INITIALISIERT; }, 5000));
    relais.EingaengeSetzen(1, 0x0807060504030201ull);
    relais.EingaengeSetzen(2, 0x1817161514131211ull);
    ASSERT_TRUE(Bis([] { return Eingaenge[323].load() == 0x0807 && Eingaenge[327].load() == 0x1817; }, 100));
    EXPECT_EQ(Eingaenge[320].load(), 0x0201);
    EXPECT_EQ(Eingaenge[321].load(), 0x0403);
    EXPECT_EQ(Eingaenge[324].load(), 0x1211);
    EXPECT_EQ(Eingaenge[325].load(), 0x1413);
    EXPECT_EQ(Eingaenge[326].load(), 0x1615);
}

// An abort to a list entry raises 302 with the relay's CAN-ID and the object
// and ends in state 31 with the requests cleared.
TEST_F(Sicherheitsrelais, AnAbortedListEntryEndsInState31With302) {
    SimPnoz& relais = Geraet<SimPnoz>();
    relais.SdoAbortSetzen(0x1017, 0, 0x06090030, false, true);
    Sleep(400);
    RelaisEinrichten();
    ASSERT_TRUE(Bis([] { return ZustandVon(Relais()) == CANIO_SDO_KOMMUNIKATIONS_ERROR; }, 5000));
    EXPECT_EQ(Fehlernummer.load(), 302);
    const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(1);
    EXPECT_EQ(e.lFehlernummer, 302);
    EXPECT_EQ(e.lWert1, 53);
    EXPECT_EQ(e.lWert2, 0x1017);
    EXPECT_EQ(e.lWert3, 0);
    EXPECT_EQ(lFehlerKnoten.load(), 53);
    EXPECT_EQ(Relais().bInitialisierungLaeuft.load(), 0);
    EXPECT_EQ(Relais().bStarteInitialisierung.load(), 0);
}


// A relay without heartbeat is taken as running once the 2000 calls after
// start node have passed, with its supervision starting at 2.
TEST_F(Sicherheitsrelais, ARelayWithoutHeartbeatRunsAfterTheStartWait) {
    SimPnoz& relais = Geraet<SimPnoz>();
    relais.HeartbeatAnhalten(true);
    Sleep(400);
    RelaisEinrichten();
    ASSERT_TRUE(Bis([] { return ZustandVon(Relais()) == CANIO_WARTEZEIT_NACH_SET_START_NODE; }, 3000));
    Sleep(1900);
    EXPECT_EQ(ZustandVon(Relais()), CANIO_WARTEZEIT_NACH_SET_START_NODE);
    ASSERT_TRUE(Bis([] { return ZustandVon(Relais()) == CANIO_IST_INITIALISIERT; }, 200));
    EXPECT_EQ(Relais().cHeartbeatEmpfangen.load(), 2);
    EXPECT_EQ(Relais().bInitialisierungLaeuft.load(), 0);
}

// ---- process controller -----------------------------------------------------------------------------

class Prozessregler : public RelaisRegler {
protected:
    static constexpr uint8_t ID = 20;
    void Hoch() {
        Sleep(400);
        tMCSD& k = K(ID);
        k.lType = IO_TYP_KSVARIO;
        CanSetzeRoutingIoModul(ID);
        k.bPruefeObSlaveDa = 1;
        k.bStarteHoleSlaveDeviceType = 1;
        k.bStarteInitialisierung = 1;
        ASSERT_TRUE(BisZustand(ID, CANIO_IST_INITIALISIERT, 10000)) << ZustandVon(K(ID));
    }
    // Powers up and sets the master's requests; waits for the state.
    void Hoch_BisZustand(int32_t zustand) {
        Sleep(400);
        tMCSD& k = K(ID);
        k.lType = IO_TYP_KSVARIO;
        CanSetzeRoutingIoModul(ID);
        k.bPruefeObSlaveDa = 1;
        k.bStarteHoleSlaveDeviceType = 1;
        k.bStarteInitialisierung = 1;
        ASSERT_TRUE(BisZustand(ID, zustand, 10000)) << ZustandVon(K(ID));
    }
    static tPmaAuftraege& A() { return atPmaAuftraege[ID - 1]; }
    static void Schreiben(tPmaSchreibAuftrag& a, uint16_t index, uint8_t sub, uint32_t wert, uint32_t ablauf) {
        a.wIndex = index;
        a.cSubIndex = sub;
        a.lWert = wert;
        a.lAblauf = ablauf;
        a.cAnforderung = 1;
    }
    static void Lesen(tPmaLeseAuftrag& a, uint16_t index, uint8_t sub, uint32_t ablauf, int32_t* n = nullptr,
                      float* r = nullptr) {
        a.wIndex = index;
        a.cSubIndex = sub;
        a.lAblauf = ablauf;
        a.plZiel = n;
        a.pfZiel = r;
        a.cAnforderung = 1;
    }
};

TEST_F(Prozessregler, RunsUpWithItsNodeGuardingList) {
    Geraet<SimKsVario>(ID);
    Hoch();
    const std::vector<Download> erwartet = {{0x100D, 0, 5, 1}, {0x100C, 0, 500, 2}};
    EXPECT_EQ(Downloads(ID), erwartet);
    EXPECT_EQ(K(ID).cRpdoLaenge[0].load(), 8);
    EXPECT_EQ(K(ID).bInitialisierungLaeuft.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// 70000 leaves as a 16-bit download (0x2B, 0x1170), is noted once in the
// history with CAN-ID, object and value, and the write completes.
TEST_F(Prozessregler, AnIntegerWriteOutside16BitsIsSentCutAndNoted) {
    SimKsVario& regler = Geraet<SimKsVario>(ID);
    Hoch();
    Schreiben(A().PmaSchreibeIntegerAuftrag, 0x2476, 1, 70000, 3);
    ASSERT_TRUE(Bis([] { return A().PmaSchreibeIntegerAuftrag.cAnforderung.load() == 0; }, 100));
    const auto anfragen = pruefer->Mit(0x600u + ID);
    ASSERT_FALSE(anfragen.empty());
    const auto& t = anfragen.back().t;
    EXPECT_EQ(t.daten[0], 0x2B);
    EXPECT_EQ(t.daten[1] | t.daten[2] << 8, 0x2476);
    EXPECT_EQ(t.daten[4] | t.daten[5] << 8, 0x1170);
    EXPECT_EQ(regler.Wert(0x2476, 1), 0x1170u);
    ASSERT_EQ(gFertig.size(), 1u);
    EXPECT_EQ(gFertig[0].ablauf, 3u);
    EXPECT_EQ(gFertig[0].art, PMA_SCHREIBE_INTEGER);
    const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(1);
    EXPECT_EQ(e.lFehlernummer, 532);
    EXPECT_EQ(e.lWert1, ID);
    EXPECT_EQ(e.lWert2, 0x2476);
    EXPECT_EQ(e.lWert3, 70000);
    EXPECT_EQ(HoleFehlerHistorieEintrag(2).lFehlernummer, 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(ZustandVon(K(ID)), CANIO_IST_INITIALISIERT);
}

// A read withdrawn while its transfer runs (the end of the automatic clears
// the requests): the late answer writes no register and tells no slot.
TEST_F(Prozessregler, AWithdrawnReadsLateAnswerWritesNothing) {
    Geraet<SimKsVario>(ID);
    Hoch();
    NRegister[7] = -1;
    Lesen(A().PmaLeseIntegerAuftrag, 0x2476, 1, 3, &NRegister[7]);
    ASSERT_TRUE(Bis([] { return ZustandVon(K(ID)) == 37; }, 100));
    PmaAuftraegeLoeschen();
    ASSERT_TRUE(Bis([] { return ZustandVon(K(ID)) == CANIO_IST_INITIALISIERT; }, 200));
    Sleep(50);
    EXPECT_EQ(NRegister[7], -1);
    EXPECT_TRUE(gFertig.empty());
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// Four requests posted together are served integer write, real write,
// integer read, real read, each from the running state; the reads return
// what was written.
TEST_F(Prozessregler, PendingRequestsAreServedInTheirOrder) {
    Geraet<SimKsVario>(ID);
    Hoch();
    float f = 2.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    Schreiben(A().PmaSchreibeIntegerAuftrag, 0x2476, 1, 500, 1);
    Schreiben(A().PmaSchreibeFloatAuftrag, 0x3476, 1, bits, 2);
    NRegister[7] = -1;
    RRegister[3] = -1.0f;
    Lesen(A().PmaLeseIntegerAuftrag, 0x2476, 1, 3, &NRegister[7]);
    Lesen(A().PmaLeseFloatAuftrag, 0x3476, 1, 4, nullptr, &RRegister[3]);
    std::vector<int32_t> zustaende;
    ASSERT_TRUE(Bis(
        [&] {
            const int32_t z = ZustandVon(K(ID));
            if (zustaende.empty() || zustaende.back() != z) zustaende.push_back(z);
            return gFertig.size() == 4;
        },
        200));
    const std::vector<int32_t> erwartet = {22, 39, 22, 40, 22, 37, 22, 38};
    std::vector<int32_t> gesehen(zustaende.begin(), zustaende.begin() + std::min<size_t>(8, zustaende.size()));
    EXPECT_EQ(gesehen, erwartet);
    ASSERT_EQ(gFertig.size(), 4u);
    EXPECT_EQ(gFertig[0].art, PMA_SCHREIBE_INTEGER);
    EXPECT_EQ(gFertig[1].art, PMA_SCHREIBE_FLOAT);
    EXPECT_EQ(gFertig[2].art, PMA_LESE_INTEGER);
    EXPECT_EQ(NRegister[7], 500);
    EXPECT_EQ(gFertig[3].art, PMA_LESE_FLOAT);
    EXPECT_EQ(std::bit_cast<uint32_t>(RRegister[3]), bits);
    const auto anfragen = pruefer->Mit(0x600u + ID);
    EXPECT_EQ(std::count_if(anfragen.begin(), anfragen.end(), [](const auto& e) { return e.t.daten[0] == 0x23; }), 1);
}

// An unanswered access raises 301 and ends in state 29; the request byte is
// cleared and nothing is reported done.
TEST_F(Prozessregler, ATimeOutRaises301AndReportsNothing) {
    SimKsVario& regler = Geraet<SimKsVario>(ID);
    Hoch();
    regler.SdoKeineAntwortSetzen(0x2442, 2, true);
    Lesen(A().PmaLeseIntegerAuftrag, 0x2442, 2, 5);
    ASSERT_TRUE(BisZustand(ID, CANIO_SDO_TIME_OUT_ERROR, 1500));
    EXPECT_EQ(Fehlernummer.load(), 301);
    EXPECT_EQ(A().PmaLeseIntegerAuftrag.cAnforderung.load(), 0);
    EXPECT_TRUE(gFertig.empty());
}


// An aborted access raises the abort's error with the CAN-ID and the object
// and ends in state 31; the request byte is cleared and nothing is reported
// done.
TEST_F(Prozessregler, AnAbortedAccessEndsIn31WithTheAbortsError) {
    SimKsVario& regler = Geraet<SimKsVario>(ID);
    Hoch();
    regler.SdoAbortSetzen(0x2442, 2, 0x06020000);
    Lesen(A().PmaLeseFloatAuftrag, 0x2442, 2, 6);
    ASSERT_TRUE(BisZustand(ID, CANIO_SDO_KOMMUNIKATIONS_ERROR, 20));
    EXPECT_EQ(Fehlernummer.load(), 312);
    const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(1);
    EXPECT_EQ(e.lFehlernummer, 312);
    EXPECT_EQ(e.lWert1, ID);
    EXPECT_EQ(e.lWert2, 0x2442);
    EXPECT_EQ(e.lWert3, 2);
    EXPECT_EQ(A().PmaLeseFloatAuftrag.cAnforderung.load(), 0);
    EXPECT_TRUE(gFertig.empty());
    EXPECT_EQ(K(ID).bInitialisierungLaeuft.load(), 0);
}

// An EMCY with code 0 changes nothing; a fault code while running raises 323
// with the CAN-ID, the code and the register, and ends in state 36.
TEST_F(Prozessregler, AnEmergencyWithAFaultCodeRaises323) {
    SimKsVario& regler = Geraet<SimKsVario>(ID);
    Hoch();
    regler.EmcySenden(0, 0);
    Sleep(20);
    EXPECT_EQ(ZustandVon(K(ID)), CANIO_IST_INITIALISIERT);
    EXPECT_EQ(Fehlernummer.load(), 0);
    regler.EmcySenden(0x4210, 0x09);
    ASSERT_TRUE(BisZustand(ID, CANIO_FEHLER_LEISTUNGSTEIL, 20));
    EXPECT_EQ(Fehlernummer.load(), 323);
    const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(1);
    EXPECT_EQ(e.lWert1, ID);
    EXPECT_EQ(e.lWert2, 0x4210);
    EXPECT_EQ(e.lWert3, 0x09);
}

// An unanswered list entry raises 301 and ends in state 29; a new
// initialisation resets the node and runs it up again.
TEST_F(Prozessregler, AListTimeOutEndsIn29AndANewInitialisationResets) {
    SimKsVario& regler = Geraet<SimKsVario>(ID);
    regler.SdoKeineAntwortSetzen(0x100C, 0, true);
    Hoch_BisZustand(CANIO_SDO_TIME_OUT_ERROR);
    EXPECT_EQ(Fehlernummer.load(), 301);
    regler.SdoKeineAntwortSetzen(0x100C, 0, false);
    K(ID).bStarteInitialisierung = 1;
    ASSERT_TRUE(BisZustand(ID, CANIO_WARTEZEIT_NACH_SET_RESET_NODE, 20));
    ASSERT_TRUE(BisZustand(ID, CANIO_IST_INITIALISIERT, 6000));
}

// Reads take answer bytes 4..7 as they stand, whatever size the controller
// announces (no sign from the size, filled unused bytes included), and store
// them into the register the request names before the slot is told: the
// integer into the N value, the bits unchanged into the R value.
TEST_F(Prozessregler, ReadsStoreAllFourAnswerBytesIntoTheRequestsRegister) {
    SimKsVario& regler = Geraet<SimKsVario>(ID);
    const struct {
        const char* name;
        uint8_t groesse;
        uint32_t wert;
        uint8_t fuellbyte;
        uint32_t erwartet;
    } faelle[] = {
        {"16 bits with the top bit set", 2, 0x8000, 0, 0x00008000u},
        {"8 bits with the top bit set", 1, 0x80, 0, 0x00000080u},
        {"16 bits, unused bytes filled", 2, 0xFFFE, 0xAA, 0xAAAAFFFEu},
        {"32 bits", 4, 0x80000001u, 0, 0x80000001u},
    };
    for (uint8_t i = 0; i < 4; ++i) {
        regler.ObjektAnlegen(0x2442, static_cast<uint8_t>(i + 1), Zugriff::LesenSchreiben, faelle[i].groesse,
                             faelle[i].wert);
    }
    Hoch();
    for (uint8_t i = 0; i < 4; ++i) {
        const auto& f = faelle[i];
        SCOPED_TRACE(f.name);
        regler.FuellbyteSetzen(f.fuellbyte);
        gFertig.clear();
        NRegister[7] = -1;
        RRegister[3] = -1.0f;
        Lesen(A().PmaLeseIntegerAuftrag, 0x2442, static_cast<uint8_t>(i + 1), 1, &NRegister[7]);
        ASSERT_TRUE(Bis([] { return gFertig.size() == 1; }, 200));
        Lesen(A().PmaLeseFloatAuftrag, 0x2442, static_cast<uint8_t>(i + 1), 2, nullptr, &RRegister[3]);
        ASSERT_TRUE(Bis([] { return gFertig.size() == 2; }, 200));
        EXPECT_EQ(gFertig[0].art, PMA_LESE_INTEGER);
        EXPECT_EQ(NRegister[7], static_cast<int32_t>(f.erwartet));
        EXPECT_EQ(gFertig[1].art, PMA_LESE_FLOAT);
        EXPECT_EQ(std::bit_cast<uint32_t>(RRegister[3]), f.erwartet);
        EXPECT_EQ(ZustandVon(K(ID)), CANIO_IST_INITIALISIERT);
    }
}

// The controller's device name: while fewer than 53 characters are stored
// each segment adds all seven bytes of its frame, so a long name keeps 56
// characters and a short last segment brings its unused bytes along.
TEST_F(Prozessregler, NameSegmentsAddAllSevenBytesWhileFewerThan53AreStored) {
    const std::string lang(70, 'x');
    const struct {
        const char* fall;
        std::string name;
        uint8_t fuellbyte;
        std::string erwartet;
    } faelle[] = {
        {"one whole segment", "KSvario", 0, "KSvario"},
        {"a long name", "KSvario" + lang, 0, ("KSvario" + lang).substr(0, 56)},
        {"a short last segment", "KSvario2", 0x5F, "KSvario2______"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        TearDown();
        SetUp();
        SimKsVario& regler = Geraet<SimKsVario>(ID);
        regler.IdentitaetSetzen(SIM_GERAETETYP_IO, f.name, 0x0000029C, 0x00005600);
        regler.FuellbyteSetzen(f.fuellbyte);
        Sleep(400);
        tMCSD& k = K(ID);
        k.lType = IO_TYP_KSVARIO;
        CanSetzeRoutingIoModul(ID);
        k.bStarteHoleSlaveDeviceType = 1;
        ASSERT_TRUE(Bis([&] { return k.bStarteHoleSlaveDeviceType.load() == 0; }, 2000));
        EXPECT_EQ(std::string(k.acDeviceName), f.erwartet);
        EXPECT_EQ(ZustandVon(k), CANIO_IST_IN_GRUNDSTELLUNG);
    }
}

// A node with profile 401 and another device name passes the presence check;
// its initialisation falls back to 0 (through 15, in the same call) and stays
// marked as running; nothing is sent to it.
TEST_F(Prozessregler, AnotherNameWithProfile401FallsBackToZeroAtTheInitialisation) {
    SimKsVario& regler = Geraet<SimKsVario>(ID);
    regler.IdentitaetSetzen(SIM_GERAETETYP_IO, "KSvario2", 0x0000029C, 0x00005600);
    Sleep(400);
    tMCSD& k = K(ID);
    k.lType = IO_TYP_KSVARIO;
    CanSetzeRoutingIoModul(ID);
    k.bPruefeObSlaveDa = 1;
    k.bStarteHoleSlaveDeviceType = 1;
    ASSERT_TRUE(BisZustand(ID, CANIO_ERKANNT, 2000)) << ZustandVon(k);
    EXPECT_EQ(k.bPruefeObSlaveDa.load(), 0);
    EXPECT_STREQ(k.acDeviceName, "KSvario2");
    std::vector<int32_t> zustaende;
    k.bStarteInitialisierung = 1;
    ASSERT_TRUE(Bis(
        [&] {
            const int32_t z = ZustandVon(k);
            if (zustaende.empty() || zustaende.back() != z) zustaende.push_back(z);
            return z == CANIO_IST_IN_GRUNDSTELLUNG;
        },
        200));
    EXPECT_EQ(zustaende.front(), CANIO_ERKANNT);
    EXPECT_EQ(k.bInitialisierungLaeuft.load(), 1);
    Sleep(100);
    EXPECT_EQ(ZustandVon(k), CANIO_IST_IN_GRUNDSTELLUNG);
    EXPECT_TRUE(Downloads(ID).empty());
}

}  // namespace
