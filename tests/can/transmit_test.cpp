// Frame transmission on the simulated bus: the object choice over the five
// general transmit objects, NMT, SYNC and the master heartbeat from the
// control cycle, templates, the baud-rate frames, and senders on several
// threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/start_sequence.h"
#include "runtime/startup.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "support/sim_can_bus_setup.h"

using namespace cantest;

namespace {

std::function<void()> gTakt;
void TestTakt() {
    if (gTakt) gTakt();
}

uint8_t Register(uint32_t objekt, uint32_t offset) { return Can82527Lesen(0x10 * objekt + offset); }

CanTelegrammVorlage Vorlage(uint16_t cobId, std::initializer_list<uint8_t> daten, uint8_t laenge) {
    CanTelegrammVorlage v{};
    v.acArbitration[0] = static_cast<uint8_t>(cobId >> 3);
    v.acArbitration[1] = static_cast<uint8_t>((cobId & 7) << 5);
    uint8_t i = 0;
    for (uint8_t d : daten) v.acDaten[i++] = d;
    v.cLaenge = laenge;
    return v;
}

class CanSenden : public ::testing::Test {
protected:
    void SetUp() override {
        gTakt = nullptr;
        SimCanBusAufsetzen(TestTakt);
        Speichermedium = 0;
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        bSyncAngefordert = 1;
        EXPECT_EQ(CanMasterStarten(), 0);
        p = std::make_unique<Pruefer>();
    }
    void TearDown() override {
        gTakt = nullptr;
        p.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        Betriebsart = 0;
        Startsequenzschritt = 1;
        lBaudrateTelegrammZaehler = 0;
        bSyncAngefordert = 0;
        bHeartbeatFaellig = 0;
        InitZyklusZaehler();
        CanKnotenDatenInitialisieren();
        SimulationBeenden();
    }

    // The control cycle as the only work of each simulated millisecond, from
    // freshly initialised counters.
    void ZyklusLaufenLassen(uint32_t betriebsart, uint32_t startschritt = 1) {
        Betriebsart = betriebsart;
        Startsequenzschritt = startschritt;
        InitZyklusZaehler();
        ZyklusZaehler.lSekundenTeiler = 0;
        bHeartbeatFaellig = 0;
        gTakt = Zyklus1ms;
    }

    std::unique_ptr<Pruefer> p;
};

TEST_F(CanSenden, MasterStartSetsUpRoutingRecordsAndProcessData) {
    EXPECT_EQ(Lade(Systemkonfiguration.bCanProzessdaten), 1);
    EXPECT_EQ(bSyncAngefordert.load(), 0);
    EXPECT_EQ(atMCSD[48].wKnotenId, 53);
    EXPECT_EQ(atMCSD[0].pSDOSendeDaten, atMCSD[0].acSDOSendeDaten);
    EXPECT_EQ(CanRouteHolen(0x080).cArt, CAN_ART_SYNC);
    for (int i = 0; i < ANZAHL_CAN_SENDEOBJEKTE; ++i) {
        EXPECT_EQ(CanSendeObjektBelegung[i].cArbitration0, 0);
        EXPECT_EQ(CanSendeObjektBelegung[i].cArbitration1, 0);
    }
    // The controller is on the bus: a frame is sent and acknowledged.
    EXPECT_EQ(CanSetStartNode(5), 0);
    Sleep(1);
    EXPECT_EQ(p->Mit(0x000).size(), 1u);
}

TEST_F(CanSenden, NmtFramesCarryTwoBytes) {
    struct Fall {
        int (*sender)(uint8_t);
        uint8_t kommando;
    };
    const Fall faelle[] = {{CanSetResetNode, 0x81}, {CanSetEnterPreoperationalNode, 0x80}, {CanSetStartNode, 0x01}};
    uint8_t knoten = 3;
    for (const Fall& f : faelle) {
        // The object NMT uses holds stale data bytes from an 8-byte frame
        // with the same key; only bytes 0 and 1 are written again.
        CanTelegrammVorlage v = Vorlage(0x000, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 8);
        ASSERT_EQ(CanSendeTelegramm(&v), 0);
        Sleep(1);
        p->empfangen.clear();
        ASSERT_EQ(f.sender(knoten), 0);
        const int eintrag = CanSucheSendeObjekt(0, 0);
        ASSERT_GE(eintrag, 0);
        const uint32_t objekt = 10 + static_cast<uint32_t>(eintrag);
        EXPECT_EQ(Register(objekt, 6), 0x28);
        EXPECT_EQ(Register(objekt, 7), f.kommando);
        EXPECT_EQ(Register(objekt, 8), knoten);
        for (uint32_t d = 9; d <= 14; ++d) EXPECT_EQ(Register(objekt, d), 0xAA);
        Sleep(1);
        auto nmt = p->Mit(0x000);
        ASSERT_EQ(nmt.size(), 1u);
        EXPECT_EQ(nmt[0].t.laenge, 2);
        EXPECT_EQ(nmt[0].t.daten[0], f.kommando);
        EXPECT_EQ(nmt[0].t.daten[1], knoten);
        ++knoten;
    }
}

TEST_F(CanSenden, HeartbeatIsOneByteFiveOn77E) {
    ASSERT_EQ(CanSendeHeartbeat(), 0);
    Sleep(1);
    auto hb = p->Mit(0x77E);
    ASSERT_EQ(hb.size(), 1u);
    EXPECT_EQ(hb[0].t.laenge, 1);
    EXPECT_EQ(hb[0].t.daten[0], 5);
    const int eintrag = CanSucheSendeObjekt(0xEF, 0xC0);
    ASSERT_GE(eintrag, 0);
    EXPECT_EQ(Register(10 + static_cast<uint32_t>(eintrag), 6), 0x18);
    for (uint32_t d = 8; d <= 14; ++d) EXPECT_EQ(Register(10 + static_cast<uint32_t>(eintrag), d), 0);
}

TEST_F(CanSenden, TemplateFrameAsTheTemplateSays) {
    CanTelegrammVorlage v = Vorlage(0x241, {1, 2, 3, 4, 5, 6, 7, 8}, 6);
    ASSERT_EQ(CanSendeTelegramm(&v), 0);
    const int eintrag = CanSucheSendeObjekt(v.acArbitration[0], v.acArbitration[1]);
    ASSERT_GE(eintrag, 0);
    const uint32_t objekt = 10 + static_cast<uint32_t>(eintrag);
    EXPECT_EQ(Register(objekt, 6), 0x68);
    for (uint32_t d = 0; d < 8; ++d) EXPECT_EQ(Register(objekt, 7 + d), d + 1);  // all eight written
    Sleep(1);
    auto t = p->Mit(0x241);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].t.laenge, 6);
    EXPECT_EQ(t[0].t.daten[5], 6);
    EXPECT_EQ(CanSendeTelegramm(nullptr), 1);
}

TEST_F(CanSenden, SameKeyWaitsForItsObjectAndKeepsTheOrder) {
    SimBus().VerzoegerungSetzen(3);  // a frame is in flight for 3 ms
    CanTelegrammVorlage a = Vorlage(0x321, {1}, 1);
    CanTelegrammVorlage b = Vorlage(0x321, {2}, 1);
    ASSERT_EQ(CanSendeTelegramm(&a), 0);
    // Four objects are free, but the key's own object is busy.
    EXPECT_EQ(CanSendeTelegramm(&b), 1);
    int versuche = 1;
    while (CanSendeTelegramm(&b) != 0) {
        ++versuche;
        Sleep(1);
        ASSERT_LT(versuche, 50);
    }
    EXPECT_GT(versuche, 1);
    Sleep(10);
    auto t = p->Mit(0x321);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].t.daten[0], 1);
    EXPECT_EQ(t[1].t.daten[0], 2);
}

TEST_F(CanSenden, SixthKeyWaitsAndTakesTheLowestFreeObject) {
    // Nobody acknowledges while the recording node is silent: the five frames stay pending.
    p->Stumm(true);
    for (uint16_t i = 0; i < 5; ++i) {
        CanTelegrammVorlage v = Vorlage(static_cast<uint16_t>(0x181 + i), {static_cast<uint8_t>(i)}, 1);
        ASSERT_EQ(CanSendeTelegramm(&v), 0) << i;
        EXPECT_EQ(CobId(10 + i), 0x181 + i);
    }
    CanTelegrammVorlage sechs = Vorlage(0x18A, {6}, 1);
    EXPECT_EQ(CanSendeTelegramm(&sechs), 1);
    // A refused frame leaves every object as it was.
    for (uint32_t n = 10; n <= 14; ++n) {
        EXPECT_EQ(TxRqst(n), 2) << n;
        EXPECT_EQ(CobId(n), 0x181 + (n - 10)) << n;
    }
    Sleep(20);
    EXPECT_EQ(CanSendeTelegramm(&sechs), 1);

    // Let exactly one frame leave: a delay keeps the others in the wait.
    SimBus().VerzoegerungSetzen(5);
    p->Stumm(false);
    int schritte = 0;
    while (TxRqst(10) != 1 && TxRqst(11) != 1 && TxRqst(12) != 1 && TxRqst(13) != 1 && TxRqst(14) != 1) {
        Sleep(1);
        ASSERT_LT(++schritte, 50);
    }
    uint32_t frei = 0;
    for (uint32_t n = 14; n >= 10; --n) {
        if (TxRqst(n) == 1) frei = n;
    }
    ASSERT_EQ(CanSendeTelegramm(&sechs), 0);
    EXPECT_EQ(CobId(frei), 0x18A);
    EXPECT_EQ(CanSucheSendeObjekt(sechs.acArbitration[0], sechs.acArbitration[1]), static_cast<int>(frei - 10));
    Sleep(60);
    for (uint16_t id : {0x181, 0x182, 0x183, 0x184, 0x185, 0x18A}) EXPECT_EQ(p->Mit(id).size(), 1u) << id;
}

TEST_F(CanSenden, SyncSetsTheRequestFlagAndRepeatsWhilePending) {
    EXPECT_EQ(CanSyncAnfordern(), 0);
    EXPECT_EQ(bSyncAngefordert.load(), 1);
    Sleep(1);
    auto s = p->Mit(0x080);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].t.laenge, 0);

    // Unacknowledged: the request stays pending, a new one sets it again.
    p->Stumm(true);
    EXPECT_EQ(CanSyncAnfordern(), 0);
    Sleep(3);
    EXPECT_EQ(TxRqst(9), 2);
    EXPECT_EQ(CanSyncAnfordern(), 0);
    EXPECT_EQ(TxRqst(9), 2);
    p->Stumm(false);
    Sleep(2);
    EXPECT_EQ(TxRqst(9), 1);
    EXPECT_EQ(p->Mit(0x080).size(), 2u);
}

TEST_F(CanSenden, CycleSendsSyncEvery10msWithProcessData) {
    Speichere(Systemkonfiguration.bCanProzessdaten, 1);
    ZyklusLaufenLassen(1);
    Sleep(101);
    auto s = p->Mit(0x080);
    ASSERT_EQ(s.size(), 10u);
    for (size_t i = 1; i < s.size(); ++i) EXPECT_EQ(s[i].ms - s[i - 1].ms, 10u) << i;

    // Either configuration byte requests SYNC; with both off nothing is sent.
    Speichere(Systemkonfiguration.bCanProzessdaten, 0);
    Speichere(Systemkonfiguration.bSyncFreigabe, 1);
    Sleep(100);
    EXPECT_EQ(p->Mit(0x080).size(), 20u);
    Speichere(Systemkonfiguration.bSyncFreigabe, 0);
    Sleep(100);
    EXPECT_EQ(p->Mit(0x080).size(), 20u);
}

TEST_F(CanSenden, HeartbeatDueEvery498PassesLeavesAtThe10msStep) {
    ZyklusLaufenLassen(1);
    Sleep(2001);
    auto hb = p->Mit(0x77E);
    // Due on passes 3, 501, 999, 1497, 1995; sent by the 10-ms steps 10, 510,
    // 1000, 1500, 2000.
    const uint64_t gesendet[] = {10, 510, 1000, 1500, 2000};
    ASSERT_EQ(hb.size(), 5u);
    for (size_t i = 1; i < hb.size(); ++i) {
        EXPECT_EQ(hb[i].ms - hb[0].ms, gesendet[i] - gesendet[0]) << i;
    }
    // The first heartbeat and the first SYNC come from the same 10-ms step.
    auto s = p->Mit(0x080);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(hb[0].ms, s[0].ms);
    EXPECT_EQ(bHeartbeatFaellig.load(), 0);
}

TEST_F(CanSenden, HeartbeatStaysDueWhileNoObjectIsFree) {
    ZyklusLaufenLassen(1);
    Sleep(11);  // first heartbeat queued on pass 10 and sent
    ASSERT_EQ(p->Mit(0x77E).size(), 1u);
    const uint64_t erster = p->Mit(0x77E)[0].ms;

    // Every general object busy with unacknowledged frames of other keys.
    p->Stumm(true);
    for (uint16_t i = 0; i < 5; ++i) {
        CanTelegrammVorlage v = Vorlage(static_cast<uint16_t>(0x191 + i), {static_cast<uint8_t>(i)}, 1);
        ASSERT_EQ(CanSendeTelegramm(&v), 0);
    }
    Sleep(700 - 11);  // passes up to 700: due on 501, tried every 10 ms
    EXPECT_EQ(bHeartbeatFaellig.load(), 1);
    EXPECT_EQ(CanSendeHeartbeat(), 1);

    p->Stumm(false);
    Sleep(11);  // the blocked frames leave; pass 710 finds a free object
    auto hb = p->Mit(0x77E);
    ASSERT_EQ(hb.size(), 2u);  // the first one and the one that waited
    EXPECT_EQ(bHeartbeatFaellig.load(), 0);
    EXPECT_EQ(hb[1].ms - erster, 700u);
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(p->Mit(0x191u + i).size(), 1u) << i;
    Sleep(300);
    EXPECT_EQ(p->Mit(0x77E).size(), 3u);  // the next one on pass 1000
}

// Start step 2: four frames per pass with consecutive running numbers.
TEST_F(CanSenden, BaudRateFramesRunThroughTheirIdentifiers) {
    SimBus().BitrateBegrenzen(false);
    Speichere(Systemkonfiguration.bCanProzessdaten, 0);
    ZyklusLaufenLassen(0, 2);
    ZyklusZaehler.lHalbsekundenZaehler = 1000000;  // no heartbeat in between
    lBaudrateTelegrammZaehler = 1;
    std::vector<uint32_t> ms;
    for (int pass = 0; pass < 16; ++pass) {
        Sleep(1);
        ms.push_back(ZyklusZaehler.Millisekundenzaehler.load());
    }
    EXPECT_EQ(lBaudrateTelegrammZaehler.load(), 0u);  // reached 65, restarted
    Startsequenzschritt = 1;
    Sleep(1);  // the last four leave; nothing new
    std::vector<Pruefer::Empfang> b;
    for (const auto& e : p->empfangen) {
        if (e.t.id >= 0x500 && e.t.id <= 0x57F) b.push_back(e);
    }
    ASSERT_EQ(b.size(), 64u);
    for (uint32_t i = 0; i < 64; ++i) {
        const CanTelegramm& t = b[i].t;
        const uint32_t c = i + 1;
        SCOPED_TRACE("c=" + std::to_string(c));
        EXPECT_EQ(t.id, 0x500 + c);
        EXPECT_EQ(t.laenge, 8);
        EXPECT_EQ(t.daten[0], i % 4);  // objects 10..13, each newly taken
        EXPECT_EQ(t.daten[1], i % 4 + 1);
        EXPECT_EQ(t.daten[2], 0);
        EXPECT_EQ(t.daten[3], ms[i / 4] & 0xFF);
        EXPECT_EQ(t.daten[4] | t.daten[5] | t.daten[6], 0);
        EXPECT_EQ(t.daten[7], c);
    }

    // From 0, the seventeenth pass uses 0x540..0x543 before the next restart.
    p->empfangen.clear();
    Startsequenzschritt = 2;
    Sleep(17);
    EXPECT_EQ(lBaudrateTelegrammZaehler.load(), 0u);
    Startsequenzschritt = 1;
    Sleep(1);
    std::vector<uint32_t> ids;
    for (const auto& e : p->empfangen) {
        if (e.t.id >= 0x500 && e.t.id <= 0x57F) ids.push_back(e.t.id);
    }
    ASSERT_EQ(ids.size(), 68u);
    EXPECT_EQ(ids.front(), 0x500u);
    EXPECT_EQ(ids[64], 0x540u);
    EXPECT_EQ(ids.back(), 0x543u);
}

TEST_F(CanSenden, BaudRateFrameNamesItsObject) {
    ASSERT_EQ(CanSendeBaudrateErkennungsPdo(3, 0x1234, 9), 0);
    Sleep(1);
    ASSERT_EQ(CanSendeBaudrateErkennungsPdo(4, 0x1235, 9), 0);  // same key, its object again
    const int eintrag = CanSucheSendeObjekt(0xA1, 0x20);
    ASSERT_EQ(eintrag, 0);
    EXPECT_EQ(Register(10, 6), 0x88);
    Sleep(1);
    auto b = p->Mit(0x509);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].t.daten[0], 0);
    EXPECT_EQ(b[0].t.daten[1], 3);
    EXPECT_EQ(b[0].t.daten[3], 0x34);
    EXPECT_EQ(b[1].t.daten[0], 100);
    EXPECT_EQ(b[1].t.daten[1], 4);
    EXPECT_EQ(b[1].t.daten[3], 0x35);
    EXPECT_EQ(b[1].t.daten[7], 9);
}

TEST_F(CanSenden, BaudRateFramesWithoutObjectAreDropped) {
    SimBus().BitrateBegrenzen(false);
    Speichere(Systemkonfiguration.bCanProzessdaten, 0);
    ZyklusLaufenLassen(0, 2);
    ZyklusZaehler.lHalbsekundenZaehler = 1000000;
    lBaudrateTelegrammZaehler = 1;
    p->Stumm(true);
    Sleep(3);  // 12 frames: 4 fill objects 10..13, 1 object 14, 7 find none
    EXPECT_EQ(lBaudrateTelegrammZaehler.load(), 13u);
    Startsequenzschritt = 1;
    p->Stumm(false);
    Sleep(20);
    std::multiset<uint32_t> ids;
    for (const auto& e : p->empfangen) {
        if (e.t.id >= 0x500 && e.t.id <= 0x57F) ids.insert(e.t.id);
    }
    EXPECT_EQ(ids, (std::multiset<uint32_t>{0x501, 0x502, 0x503, 0x504, 0x505}));
}

// Senders on four threads at once, eight keys for five objects: every
// refused frame is sent again by its thread; no frame may be lost, doubled or
// overtaken by a later one of its key. The bus stands still until every
// thread has had a frame refused, so each run goes through the retry path.
TEST_F(CanSenden, ConcurrentSendersLoseNothingAndKeepTheOrder) {
    SimBus().BitrateBegrenzen(false);
    constexpr int THREADS = 4;
    constexpr int SCHLUESSEL_PRO_THREAD = 2;
    constexpr int TELEGRAMME = 60;
    // A deadline in real time, far beyond what a run takes on a loaded
    // machine under the sanitizers (well under a second).
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<int> fertig{0};
    std::atomic<int> abgewiesen{0};  // threads that have had a frame refused
    const uint32_t belegtVorher = lAnzahlSendeObjektBelegt.load();
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, frist, &fertig, &abgewiesen] {
            bool schonAbgewiesen = false;
            for (int n = 0; n < TELEGRAMME; ++n) {
                for (int s = 0; s < SCHLUESSEL_PRO_THREAD; ++s) {
                    const uint16_t id = static_cast<uint16_t>(0x1A0 + t * SCHLUESSEL_PRO_THREAD + s);
                    CanTelegrammVorlage v = Vorlage(id, {static_cast<uint8_t>(n), static_cast<uint8_t>(t)}, 2);
                    while (CanSendeTelegramm(&v) != 0) {
                        if (!schonAbgewiesen) {
                            schonAbgewiesen = true;
                            abgewiesen.fetch_add(1);
                        }
                        if (std::chrono::steady_clock::now() > frist) return;
                        std::this_thread::yield();
                    }
                }
            }
            fertig.fetch_add(1);
        });
    }
    // No bus step yet, so no frame leaves: each thread's second frame of a key
    // finds the key's object still busy and is refused. Left to the scheduler
    // instead, the bus sometimes freed every object in time and no sender was
    // ever refused.
    while (abgewiesen.load() < THREADS && std::chrono::steady_clock::now() < frist) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    while (fertig.load() < THREADS && std::chrono::steady_clock::now() < frist) Sleep(1);
    for (auto& th : threads) th.join();
    EXPECT_EQ(abgewiesen.load(), THREADS);
    ASSERT_EQ(fertig.load(), THREADS);
    Sleep(5);

    std::map<uint32_t, std::vector<int>> folgen;
    for (const auto& e : p->empfangen) {
        if (e.t.id >= 0x1A0 && e.t.id < 0x1A0 + THREADS * SCHLUESSEL_PRO_THREAD) {
            folgen[e.t.id].push_back(e.t.daten[0]);
        }
    }
    ASSERT_EQ(folgen.size(), static_cast<size_t>(THREADS * SCHLUESSEL_PRO_THREAD));
    std::vector<int> erwartet(TELEGRAMME);
    for (int n = 0; n < TELEGRAMME; ++n) erwartet[n] = n;
    for (const auto& [id, folge] : folgen) EXPECT_EQ(folge, erwartet) << std::hex << id;
    EXPECT_GT(lAnzahlSendeObjektBelegt.load(), belegtVorher);  // senders were refused and retried
}

TEST_F(CanSenden, WithoutRegisterAccessEverySenderRefuses) {
    Speichermedium = 1;  // a panel variant the driver cannot reach: reads give 0
    EXPECT_EQ(CanSetStartNode(1), 1);
    EXPECT_EQ(CanSendeHeartbeat(), 1);
    CanTelegrammVorlage v = Vorlage(0x300, {1}, 1);
    EXPECT_EQ(CanSendeTelegramm(&v), 1);
    EXPECT_EQ(CanSendeBaudrateErkennungsPdo(1, 0, 1), 1);
    Speichermedium = 0;
}

}  // namespace
