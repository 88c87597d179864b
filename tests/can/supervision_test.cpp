// Node supervision on the simulated bus (heartbeat time-outs of the I/O
// nodes, RFID units and the safety relay, only while SYNC is requested), the
// SDO trace, and the I/O configuration check (counter terminals, block
// counts).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "axes/axis_record.h"
#include "can/classification.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/routing.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "sim/devices.h"
#include "support/can_master_teardown.h"
#include "support/error_history_stand_in.h"
#include "support/sim_can_bus_setup.h"

using namespace cantest;

namespace {

// Test modules that hold their node in the state the test gives it, as a
// device module in operation does.
std::atomic<int32_t> gHalteZustand{22};
// Registered as the device module for each type in TYPEN. It writes the wanted state into its
// record on every call, so the node stays in that state.
void ZustandHalten(tMCSD& knoten) { knoten.lAktionUndKommunikationStatus = gHalteZustand.load(); }

constexpr int32_t TYPEN[] = {1, 7, 10, 12};

class Ueberwachung : public ::testing::Test {
protected:
    void SetUp() override {
        alteBetriebsart = Betriebsart.load();
        // The setting is saved and put back in TearDown. The zeroed configuration is restored the
        // same way.
        Betriebsart = 1;  // basic mode: the whole node cycle, no console watchdog
        historie = std::make_unique<FehlerHistorieErsatz>();
        InitZyklusZaehler();
        ZyklusZaehler.lSekundenTeiler = 0;
        std::memcpy(&gesichert, &Systemkonfiguration, sizeof gesichert);
        std::memset(&Systemkonfiguration, 0, sizeof Systemkonfiguration);
        gHalteZustand = 22;
        // Registered after the configuration is cleared and removed again in TearDown, so other
        // tests get no held states.
        for (int32_t t : TYPEN) GeraeteModulRegistrieren(t, ZustandHalten);

        SimCanBusAufsetzen(Zyklus1ms);
        Speichermedium = 0;
        ASSERT_EQ(CanMasterStarten(), 0);
        // SYNC every 10 ms, so the supervision runs every second.
        Speichere(Systemkonfiguration.bCanProzessdaten, 1);
        FehlerZustandLoeschen();
        pruefer = std::make_unique<Pruefer>();
    }

    void TearDown() override {
        pruefer.reset();
        geraete.clear();
        CanMasterAbbauen();
        for (int32_t t : TYPEN) GeraeteModulRegistrieren(t, nullptr);
        FehlerZustandLoeschen();
        std::memcpy(&Systemkonfiguration, &gesichert, sizeof gesichert);
        KonfigSpeicherZaehler = 0;
        historie.reset();
        InitZyklusZaehler();
        Betriebsart = alteBetriebsart;
        bSyncAngefordert = 0;
    }

    // Counts the entries holding `nummer` in history positions 1 to HISTORIE_LAENGE. This is how a
    // test sees how often an error was raised.
    static int HistorieAnzahl(int32_t nummer) {
        int n = 0;
        for (int i = 1; i <= HISTORIE_LAENGE; ++i) {
            if (HoleFehlerHistorieEintrag(i).lFehlernummer == nummer) ++n;
        }
        return n;
    }

    template <class T, class... Argumente>
    T& Neu(Argumente&&... argumente) {
        // The fixture owns the device until TearDown. The test controls it through the returned
        // reference.
        auto geraet = std::make_unique<T>(std::forward<Argumente>(argumente)...);
        T& referenz = *geraet;
        geraete.push_back(std::move(geraet));
        return referenz;
    }

    // An I/O node in operation: type, routes (its heartbeat reaches the
    // record) and the state the test module holds.
    static void InBetrieb(int knoten, int32_t typ) {
        // The record's heartbeat route depends on the type: the relay and the RFID units have
        // routes of their own, all other types use the I/O module route.
        const uint32_t id = KnotenIdVonIndex(knoten);
        if (typ == IO_TYP_PNOZ)
            CanSetzeRoutingPnoz();
        else if (typ == IO_TYP_DTM425)
            CanSetzeRoutingRfid(id);
        else
            CanSetzeRoutingIoModul(id);
        atMCSD[knoten].lType = typ;
    }

    // Time of the newest heartbeat frame of node `id` on the bus.
    uint64_t LetzterHeartbeat(uint32_t id) const {
        // Heartbeats arrive on 0x700 plus the id. 0 means no heartbeat was seen.
        auto frames = pruefer->Mit(0x700 + id);
        return frames.empty() ? 0 : frames.back().ms;
    }

    // Runs until `nummer` is the current error, at most maxMs; the bus time
    // of the raise, or 0.
    static uint64_t LaufenBisFehler(int32_t nummer, int maxMs) {
        // Checks once per simulated millisecond, right after each cycle, so the returned time is
        // the millisecond of the raise.
        for (int i = 0; i < maxMs; ++i) {
            Sleep(1);
            if (Fehlernummer.load() == nummer) return SimBus().ZeitMs();
        }
        return 0;
    }

    std::vector<std::unique_ptr<CanOpenSlave>> geraete;
    std::unique_ptr<Pruefer> pruefer;
    tSystemkonfiguration gesichert{};
    uint32_t alteBetriebsart = 0;
    std::unique_ptr<FehlerHistorieErsatz> historie;
};

TEST_F(Ueberwachung, SilencedCouplerRaises378TwoToThreeSecondsAfterItsLastHeartbeat) {
    // Device id 17 belongs to record 16.
    SimBk5120& koppler = Neu<SimBk5120>(17);
    InBetrieb(16, IO_TYP_BK5120);
    // A heartbeat every 400 ms keeps the node supervised without error.
    Sleep(5000);
    EXPECT_GE(pruefer->Mit(0x711).size(), 10u);
    EXPECT_EQ(Fehlernummer.load(), 0);

    koppler.HeartbeatAnhalten(true);
    const uint64_t letzter = LetzterHeartbeat(17);
    const uint64_t erhoben = LaufenBisFehler(378, 5000);
    ASSERT_NE(erhoben, 0u);
    // The raise comes after more than 2000 ms and at most 3001 ms, within the count-down of a mark
    // starting at 2 with one check per second.
    EXPECT_GT(erhoben - letzter, 2000u);
    EXPECT_LE(erhoben - letzter, 3001u);

    EXPECT_EQ(lFehlerKnoten.load(), 17);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 17);
    char text[256];
    HoleFehlermeldungstext(text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("ID17 CAN-ERROR, Heartbeat ", 0), 0u) << text;
    const tMCSD& k = atMCSD[16];
    // The state the node had at the raise is stored. The time stamp never lies beyond the current
    // tick.
    EXPECT_EQ(k.lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT.load(), 22u);
    EXPECT_GT(k.lTime_CAN_ERROR_HEARTBEAT_TIME_OUT.load(), 0u);
    EXPECT_LE(k.lTime_CAN_ERROR_HEARTBEAT_TIME_OUT.load(), ZyklusZaehler.lZyklusTick.load());
    // The node's state is not changed; the error is raised once.
    Sleep(3000);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 22);
    // Three more seconds of silence do not raise the error again.
    EXPECT_EQ(HistorieAnzahl(378), 1);
}

TEST_F(Ueberwachung, WithoutSyncThereIsNoSupervision) {
    // With process data off, SYNC not enabled and no SYNC requested, nothing is checked, not even
    // across six seconds of silence.
    Speichere(Systemkonfiguration.bCanProzessdaten, 0);
    Speichere(Systemkonfiguration.bSyncFreigabe, 0);
    bSyncAngefordert = 0;
    SimBk5120& koppler = Neu<SimBk5120>(17);
    InBetrieb(16, IO_TYP_BK5120);
    Sleep(1000);
    koppler.HeartbeatAnhalten(true);
    Sleep(6000);
    EXPECT_EQ(Fehlernummer.load(), 0);
    // Once SYNC is requested the silent node is found: its last heartbeat
    // mark is counted down from 2 first.
    Speichere(Systemkonfiguration.bSyncFreigabe, 1);
    const uint64_t an = SimBus().ZeitMs();
    const uint64_t erhoben = LaufenBisFehler(378, 4000);
    ASSERT_NE(erhoben, 0u);
    EXPECT_GT(erhoben - an, 2000u);
}

TEST_F(Ueberwachung, NodesNotYetInOperationAreNotSupervised) {
    struct Fall {
        int32_t typ;
        int32_t zustand;
        bool ueberwacht;
    };
    // Each case is checked separately, since each ends with the error state cleared. Here a BK5120
    // in state 21, a DTM425 in 17, a relay in 21 and an ANYBUS in 22 are not watched. A KSVARIO in
    // 22 and a DTM425 in 18 are.
    for (const Fall f : {Fall{IO_TYP_BK5120, 21, false}, Fall{IO_TYP_KSVARIO, 22, true},
                         Fall{IO_TYP_DTM425, 17, false}, Fall{IO_TYP_DTM425, 18, true},
                         Fall{IO_TYP_PNOZ, 21, false}, Fall{IO_TYP_ANYBUS, 22, false}}) {
        SCOPED_TRACE(::testing::Message() << "type " << f.typ << " state " << f.zustand);
        FehlerZustandLoeschen();
        gHalteZustand = f.zustand;
        // Nobody sends a heartbeat on CAN-ID 33.
        for (tMCSD& k : atMCSD) k.lType = 0;
        InBetrieb(32, f.typ);
        atMCSD[32].lAktionUndKommunikationStatus = f.zustand;
        // The flag is cleared, so the record starts without a heartbeat.
        atMCSD[32].cHeartbeatEmpfangen = 0;
        const bool erhoben = LaufenBisFehler(378, 1100) != 0;
        EXPECT_EQ(erhoben, f.ueberwacht);
        if (erhoben) {
            EXPECT_EQ(lFehlerKnoten.load(), 33);
        }
    }
}

TEST_F(Ueberwachung, OfTwoSilentCouplersOnlyTheFirstRaises) {
    SimBk5120& a = Neu<SimBk5120>(17);
    SimBk5120& b = Neu<SimBk5120>(20);
    InBetrieb(16, IO_TYP_BK5120);
    InBetrieb(19, IO_TYP_BK5120);
    Sleep(1500);
    a.HeartbeatAnhalten(true);
    b.HeartbeatAnhalten(true);
    ASSERT_NE(LaufenBisFehler(378, 5000), 0u);
    Sleep(4000);
    // Both couplers fall silent, yet after four seconds only node 17 has raised the error, and
    // only once. Record 19 gets no time stamp.
    EXPECT_EQ(HistorieAnzahl(378), 1);
    EXPECT_EQ(lFehlerKnoten.load(), 17);
    EXPECT_EQ(atMCSD[19].lTime_CAN_ERROR_HEARTBEAT_TIME_OUT.load(), 0u);
}

TEST_F(Ueberwachung, SilentSafetyRelayRaisesEverySecond) {
    SimPnoz& relais = Neu<SimPnoz>();
    InBetrieb(48, IO_TYP_PNOZ);
    Sleep(2000);
    EXPECT_EQ(Fehlernummer.load(), 0);
    relais.HeartbeatAnhalten(true);
    ASSERT_NE(LaufenBisFehler(378, 5000), 0u);
    // Record 48 is reported as node 53.
    EXPECT_EQ(lFehlerKnoten.load(), 53);
    const int vorher = HistorieAnzahl(378);
    EXPECT_EQ(vorher, 1);
    Sleep(3000);
    // Unlike a coupler, the silent relay raises 378 again in every one-second check: three more
    // entries in three seconds.
    EXPECT_EQ(HistorieAnzahl(378), vorher + 3);
    // The relay's time-out fields are not written.
    EXPECT_EQ(atMCSD[48].lTime_CAN_ERROR_HEARTBEAT_TIME_OUT.load(), 0u);
}

TEST_F(Ueberwachung, SdoTraceKeepsTheRequestValueMostSignificantByteFirst) {
    tMCSD& k = atMCSD[16];
    // Loads a download of value 1 with length 4 to 0x1017 sub 0. The answer set below is an abort.
    CanSdoAnfrageLaden(k, 0x23, 0x1017, 0x00, 1, 4, 1000);
    const uint8_t antwort[8] = {0x80, 0x17, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06};
    std::memcpy(k.acSDOAntwort, antwort, 8);
    SdoTraceSichern(k);
    const uint8_t anfrage[8] = {0x23, 0x17, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01};
    // The trace stores the value most significant byte first (00 00 00 01), while the answer is
    // copied unchanged.
    EXPECT_EQ(std::memcmp(k.acSendDataError, anfrage, 8), 0);
    EXPECT_EQ(std::memcmp(k.acAntwortDataError, antwort, 8), 0);
    // The frame on the bus carries the value least significant byte first.
    pruefer->empfangen.clear();
    // 0x611 is 0x600 + 17, so record 16's request is sent once the route for id 17 is set.
    CanSetzeRoutingSdo(17);
    ASSERT_EQ(CanSendeSdoAnfrage(k), 0);
    Sleep(2);
    auto frames = pruefer->Mit(0x611);
    ASSERT_EQ(frames.size(), 1u);
    const uint8_t bus[4] = {0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(frames[0].t.daten + 4, bus, 4), 0);
}

// ---- counter terminals -------------------------------------------------------------------------

class ZaehlerKlemmen : public Ueberwachung {
protected:
    void SetUp() override {
        Ueberwachung::SetUp();
        // Every record starts with zero counts and no special terminals, so only records set up by
        // a test take part in a check.
        for (tMCSD& k : atMCSD) {
            k.wAnzahlDigitalEinBloecke = 0;
            k.wAnzahlDigitalAusBloecke = 0;
            k.wAnzahl16BitEinBloecke = 0;
            k.wAnzahl16BitAusBloecke = 0;
            k.wAnzahlAdWandler = 0;
            k.wAnzahlDaWandler = 0;
            k.wAnzahlSonderklemmen = 0;
            k.wSonderklemme1Typ = 0;
            k.wSonderklemme2Typ = 0;
        }
    }
    // Makes a coupler record with `anzahl` special terminals of types typA and typB.
    static void Koppler(int knoten, int32_t typ, uint16_t anzahl, uint16_t typA, uint16_t typB) {
        tMCSD& k = atMCSD[knoten];
        k.lType = typ;
        CanSetzeRoutingIoModul(KnotenIdVonIndex(knoten));
        k.wAnzahlSonderklemmen = anzahl;
        k.wSonderklemme1Typ = typA;
        k.wSonderklemme2Typ = typB;
    }
    static tZaehlerKanal Kanal(int k) { return Systemkonfiguration.ZaehlerKanal[k]; }
};

TEST_F(ZaehlerKlemmen, TwoCounterTerminalsOnCanId18BecomeChannels2And3) {
    // Record 17 is CAN-ID 18. In these tests, channels are 2 × (record − 16) plus the terminal
    // minus one: record 17 gets 2 and 3, and record 19 gets 6.
    Koppler(17, IO_TYP_BK5120, 2, 5101, 5111);
    atCntDaten[5].lZaehlerstand = 1234;
    // With 1 the check stores the bus. Storing clears the counter records, sets channels, routes
    // and types, and counts the channels.
    EXPECT_EQ(CanIoKonfigurationPruefen(1), 0);
    EXPECT_EQ(atCntDaten[5].lZaehlerstand.load(), 0);  // all counter records cleared
    EXPECT_EQ(Kanal(2).lBenutzt, 1u);
    EXPECT_EQ(Kanal(2).wKnoten, 17);
    EXPECT_EQ(Kanal(2).cKlemme, 1);
    EXPECT_EQ(Kanal(3).lBenutzt, 1u);
    EXPECT_EQ(Kanal(3).wKnoten, 17);
    EXPECT_EQ(Kanal(3).cKlemme, 2);
    EXPECT_EQ(CanRouteHolen(0x2C2).cArt, CAN_ART_ZAEHLER1);
    EXPECT_EQ(CanRouteHolen(0x2C2).wIndex, 2);
    EXPECT_EQ(CanRouteHolen(0x3C2).cArt, CAN_ART_ZAEHLER2);
    EXPECT_EQ(CanRouteHolen(0x3C2).wIndex, 3);
    const tMCSD& k = atMCSD[17];
    EXPECT_EQ(k.lZaehler1Kanal, 2u);
    EXPECT_EQ(k.lZaehler2Kanal, 3u);
    EXPECT_EQ(Systemkonfiguration.CanKnotenEintrag[17].wSonderklemmeTyp1, 5101);
    EXPECT_EQ(Systemkonfiguration.CanKnotenEintrag[17].wSonderklemmeTyp2, 5111);
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlZaehlerKanaele), 2u);
    // Storing requests no query frames.
    EXPECT_EQ(k.cZaehler1AbfrageAnfordern.load(), 0);
    EXPECT_EQ(k.cZaehler2AbfrageAnfordern.load(), 0);

    // The compare of the same bus finds no change and requests the frames.
    Speichere(Systemkonfiguration.lAnzahlZaehlerKanaele, 77);
    EXPECT_EQ(CanIoKonfigurationPruefen(0), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlZaehlerKanaele), 77u);
    // Only the compare asks for the query frames: six per counter, from the shared table.
    EXPECT_EQ(k.pZaehler1Abfrage, CanZaehlerAbfrageTelegramme);
    EXPECT_EQ(k.lZaehler1AbfrageAnzahl, 6);
    EXPECT_EQ(k.cZaehler1AbfrageAnfordern.load(), 1);
    EXPECT_EQ(k.pZaehler2Abfrage, CanZaehlerAbfrageTelegramme);
    EXPECT_EQ(k.lZaehler2AbfrageAnzahl, 6);
    EXPECT_EQ(k.cZaehler2AbfrageAnfordern.load(), 1);
}

TEST_F(ZaehlerKlemmen, OnlyCounterTypesOfABk5120AreRegistered) {
    // Channel 1 starts with an entry for node 5. Terminal B of record 16 is not a counter, so this
    // entry and its route stay.
    Systemkonfiguration.ZaehlerKanal[1] = tZaehlerKanal{1, 5, 2, 0};
    Koppler(16, IO_TYP_BK5120, 2, 5111, 4000);  // B is no counter: channel 1 keeps its entry
    // Record 18 is not a BK5120, so channels 4 and 5 stay unused.
    Koppler(18, IO_TYP_BK5150, 2, 5101, 5111);  // another type: no channel
    // With one special terminal, only type A counts: channel 6 is used and 7 is not. Together with
    // channel 0 that makes two.
    Koppler(19, IO_TYP_BK5120, 1, 5101, 5111);  // only one special terminal: A only
    EXPECT_EQ(CanIoKonfigurationPruefen(1), 0);
    EXPECT_EQ(Kanal(0).lBenutzt, 1u);
    EXPECT_EQ(Kanal(0).wKnoten, 16);
    EXPECT_EQ(Kanal(1).wKnoten, 5);
    EXPECT_EQ(CanRouteHolen(0x3C1).cArt, CAN_ART_IO_ZUSATZ_PDO3);
    EXPECT_EQ(Kanal(4).lBenutzt, 0u);
    EXPECT_EQ(Kanal(5).lBenutzt, 0u);
    EXPECT_EQ(CanRouteHolen(0x2C3).cArt, CAN_ART_IO_ZUSATZ_PDO2);
    EXPECT_EQ(Kanal(6).lBenutzt, 1u);
    EXPECT_EQ(Kanal(7).lBenutzt, 0u);
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlZaehlerKanaele), 2u);
}

TEST_F(ZaehlerKlemmen, ChangedTerminalTypesRaise160PerRecordAndAreStoredAllTheSame) {
    // Nothing is stored for record 20, while record 25 has only type 1 stored. The compare raises
    // 160 once for each record and returns it.
    Koppler(20, IO_TYP_BK5120, 1, 5101, 0);
    Koppler(25, IO_TYP_BK5120, 2, 5101, 5111);
    Systemkonfiguration.CanKnotenEintrag[25].wSonderklemmeTyp1 = 5101;
    EXPECT_EQ(CanIoKonfigurationPruefen(0), 160);
    EXPECT_EQ(HistorieAnzahl(160), 2);
    EXPECT_EQ(Systemkonfiguration.CanKnotenEintrag[20].wSonderklemmeTyp1, 5101);
    EXPECT_EQ(Systemkonfiguration.CanKnotenEintrag[25].wSonderklemmeTyp2, 5111);
    // 26 is the CAN-ID of record 25, the last record raised.
    EXPECT_EQ(HoleLetztenFehlerWert1(), 26);
    // Now the stored types fit.
    FehlerZustandLoeschen();
    // The first compare stored the new types, so a second compare finds no change.
    EXPECT_EQ(CanIoKonfigurationPruefen(0), 0);
}

TEST_F(ZaehlerKlemmen, QueryFramesSetTheTerminalUp) {
    // Frames 1 to 6 carry these control bytes in data byte 0. Only frame 1 carries a word, 0x1235,
    // in bytes 1 and 2, least significant first.
    const uint8_t steuer[6] = {0x80, 0xDF, 0xE0, 0x00, 0x04, 0x00};
    for (int i = 0; i < ANZAHL_ZAEHLER_ABFRAGE_TELEGRAMME; ++i) {
        const CanTelegrammVorlage& t = CanZaehlerAbfrageTelegramme[i];
        EXPECT_EQ(t.acArbitration[0], 0);
        EXPECT_EQ(t.acArbitration[1], 0);
        EXPECT_EQ(t.cLaenge, 6);
        EXPECT_EQ(t.acDaten[0], steuer[i]);
        const uint16_t wort = static_cast<uint16_t>(t.acDaten[1] | t.acDaten[2] << 8);
        EXPECT_EQ(wort, i == 1 ? 0x1235 : 0);
    }
}

// ---- block counts -------------------------------------------------------------------------------

TEST_F(ZaehlerKlemmen, StoringCopiesTheBlockCountsAndSchedulesTheSave) {
    // The seven counts are stored in this order: digital in, digital out, 16-bit in, 16-bit out,
    // AD, DA and special terminals.
    tMCSD& k = atMCSD[18];
    k.wAnzahlDigitalEinBloecke = 3;
    k.wAnzahlDigitalAusBloecke = 2;
    k.wAnzahl16BitEinBloecke = 1;
    k.wAnzahl16BitAusBloecke = 4;
    k.wAnzahlAdWandler = 5;
    k.wAnzahlDaWandler = 6;
    k.wAnzahlSonderklemmen = 2;
    atMCSD[48].wAnzahlDigitalEinBloecke = 8;
    EXPECT_EQ(CanIoKonfigurationUebernehmen(1), 0);
    const uint16_t erwartet[7] = {3, 2, 1, 4, 5, 6, 2};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Systemkonfiguration.CanKnotenEintrag[18].wBlockAnzahl[i], erwartet[i]) << i;
    EXPECT_EQ(Systemkonfiguration.CanKnotenEintrag[48].wBlockAnzahl[0], 8);
    // Storing sets the save counter to 10.
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 10);
    // The same counts compare equal.
    EXPECT_EQ(CanIoKonfigurationUebernehmen(0), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(ZaehlerKlemmen, TooManyInputsOnAFestoFb14) {
    // Record 22 is CAN-ID 23. Five 16-bit input blocks and one AD converter raise 167, yet the
    // counts are still stored. Four blocks and one converter pass.
    tMCSD& k = atMCSD[22];
    k.lType = IO_TYP_FESTO_FB14;
    k.wAnzahl16BitEinBloecke = 5;
    k.wAnzahlAdWandler = 1;
    EXPECT_EQ(CanIoKonfigurationUebernehmen(1), 167);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 23);
    EXPECT_EQ(Systemkonfiguration.CanKnotenEintrag[22].wBlockAnzahl[2], 5);
    FehlerZustandLoeschen();
    k.wAnzahl16BitEinBloecke = 4;
    EXPECT_EQ(CanIoKonfigurationUebernehmen(1), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(ZaehlerKlemmen, CompareRaisesTheFirstChangedCountOfEachNode) {
    // Record 20 has two counts that differ from what is stored, yet the compare raises only one
    // error for it.
    tCanKnotenEintrag& e = Systemkonfiguration.CanKnotenEintrag[20];
    e.wBlockAnzahl[0] = 4;  // digital inputs
    e.wBlockAnzahl[5] = 1;  // analogue outputs
    tMCSD& k = atMCSD[20];
    k.wAnzahlDigitalEinBloecke = 3;  // one less
    k.wAnzahlDaWandler = 2;          // one more
    EXPECT_EQ(CanIoKonfigurationUebernehmen(0), 162);
    EXPECT_EQ(HistorieAnzahl(162), 1);
    EXPECT_EQ(HistorieAnzahl(165), 0);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 21);

    // The last error raised is returned; 16-bit blocks and special terminals
    // are not compared.
    FehlerZustandLoeschen();
    k.wAnzahlDaWandler = 1;
    atMCSD[30].wAnzahlAdWandler = 1;
    atMCSD[31].wAnzahl16BitEinBloecke = 9;
    atMCSD[31].wAnzahlSonderklemmen = 2;
    EXPECT_EQ(CanIoKonfigurationUebernehmen(0), 163);
    EXPECT_EQ(HistorieAnzahl(165), 1);
    EXPECT_EQ(HistorieAnzahl(163), 1);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 31);
    atMCSD[20].wAnzahlDigitalEinBloecke = 4;
    atMCSD[20].wAnzahlDigitalAusBloecke = 1;
    atMCSD[30].wAnzahlAdWandler = 0;
    EXPECT_EQ(CanIoKonfigurationUebernehmen(0), 164);
}

// ---- answer supervision of the drive records ---------------------------------------------------

std::vector<std::pair<int, int>> gPruefungen;  // (node record, axis index) per call
// Records the record index, computed from the record's address within atMCSD, and the axis for
// each call, then reports no error.
int32_t PruefungAufzeichnen(tMCSD& knoten, int achse) {
    gPruefungen.emplace_back(static_cast<int>(&knoten - atMCSD), achse);
    return 0;
}

TEST(AntwortPruefung, ADriveRecordIsSupervisedFromTheStateEnteredForItsType) {
    // This test has no fixture. It saves and restores every record's type, record 5's state and
    // the SYNC request itself.
    constexpr int32_t TYP = 40;  // no drive family has this type
    int32_t alteTypen[ANZAHL_KNOTEN];
    for (int i = 0; i < ANZAHL_KNOTEN; ++i) {
        alteTypen[i] = atMCSD[i].lType.load();
        atMCSD[i].lType = 0;
    }
    const int32_t alterZustand = atMCSD[5].lAktionUndKommunikationStatus.load();
    // Registers the check for type 40 from state 13 on. Record 5 is the only record of this type.
    CanAntwortPruefungRegistrieren(TYP, 13, PruefungAufzeichnen);
    atMCSD[5].lType = TYP;

    struct Fall {
        int32_t zustand;
        bool sync;
        bool geprueft;
    };
    // The check runs for states 13 and 40 with SYNC requested, and not below 13 or without SYNC.
    // Record 5 is passed with axis 5.
    const Fall faelle[] = {{0, true, false}, {12, true, false}, {13, true, true}, {40, true, true}, {40, false, false}};
    for (const Fall& f : faelle) {
        atMCSD[5].lAktionUndKommunikationStatus = f.zustand;
        gPruefungen.clear();
        bSyncAngefordert = f.sync ? 1 : 0;
        EXPECT_EQ(CanKnotenUeberwachen(), 0);
        const std::vector<std::pair<int, int>> erwartet =
            f.geprueft ? std::vector<std::pair<int, int>>{{5, 5}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(gPruefungen, erwartet) << "state " << f.zustand << " sync " << f.sync;
    }

    // Taken out, the type is no longer supervised; types outside 0..63 are
    // not entered at all.
    CanAntwortPruefungRegistrieren(TYP, 13, nullptr);
    CanAntwortPruefungRegistrieren(64, 0, PruefungAufzeichnen);
    CanAntwortPruefungRegistrieren(-1, 0, PruefungAufzeichnen);
    EXPECT_EQ(CanAntwortPruefungFuerTyp(64), nullptr);
    EXPECT_EQ(CanAntwortPruefungFuerTyp(-1), nullptr);
    for (int32_t typ : {TYP, 64, -1}) {
        atMCSD[5].lType = typ;
        gPruefungen.clear();
        bSyncAngefordert = 1;
        CanKnotenUeberwachen();
        EXPECT_TRUE(gPruefungen.empty()) << "type " << typ;
    }

    atMCSD[5].lAktionUndKommunikationStatus = alterZustand;
    for (int i = 0; i < ANZAHL_KNOTEN; ++i) atMCSD[i].lType = alteTypen[i];
    bSyncAngefordert = 0;
}

}  // namespace
