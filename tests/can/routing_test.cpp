// The COB-ID routing table: its initialisation and what every setter writes
// (and leaves alone).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "can/routing.h"

namespace {

using Schnappschuss = std::array<tCobIdArt, ANZAHL_COB_IDS>;

// Reads each entry with load() into a plain array covering the whole table, so the state after a
// setter can be compared against the state before it.
Schnappschuss Tabelle() {
    Schnappschuss s{};
    for (uint32_t i = 0; i < ANZAHL_COB_IDS; ++i) s[i] = CobIdArtTabelle[i].load();
    return s;
}

// The expected route for one COB-ID; only its art and index are checked, not the middle member of
// tCobIdArt.
struct Route {
    uint32_t cobId;
    uint8_t art;
    uint16_t index;
};

// Every entry equals `vorher` except the listed ones, which hold their route.
void NurDieseGeaendert(const Schnappschuss& vorher, const std::vector<Route>& routen, const std::string& was) {
    // The expectation sets the middle member to 0, but only cArt and wIndex are compared below, so
    // that member is never checked.
    Schnappschuss erwartet = vorher;
    for (const Route& r : routen) erwartet[r.cobId] = tCobIdArt{r.art, 0, r.index};
    const Schnappschuss ist = Tabelle();
    // Walks all ANZAHL_COB_IDS entries, so a write to any unlisted COB-ID fails too, and the
    // failure names the COB-ID in hex.
    for (uint32_t i = 0; i < ANZAHL_COB_IDS; ++i) {
        EXPECT_EQ(ist[i].cArt, erwartet[i].cArt) << was << " COB-ID 0x" << std::hex << i;
        EXPECT_EQ(ist[i].wIndex, erwartet[i].wIndex) << was << " COB-ID 0x" << std::hex << i;
    }
}

// Initialising both before and after each test keeps routes set by one test from leaking into the
// next.
class CanRouting : public ::testing::Test {
protected:
    void SetUp() override { CanRoutingTabelleInitialisieren(); }
    void TearDown() override { CanRoutingTabelleInitialisieren(); }
};

TEST_F(CanRouting, InitialisationRoutesSyncChannelsAndObjectServers) {
    // Leftovers of an earlier configuration are cleared.
    CanSetzeRoutingIoModul(20);
    CanRouteSetzen(0x7FF, 99, 7);
    EXPECT_EQ(CanRoutingTabelleInitialisieren(), 0);

    // Besides 0x080 with art 1, channel nodes 49 to 52 get seven routes each with index k = node -
    // 49; for example, node 50 gives 0x0B2, 0x1B2, …, 0x732 with index 1.
    std::vector<Route> routen = {{0x080, 1, 0}};
    for (uint16_t k = 0; k < 4; ++k) {
        const uint32_t n = 49u + k;
        for (auto [basis, art] : std::vector<std::pair<uint32_t, uint8_t>>{
                 {0x080, 15}, {0x180, 18}, {0x280, 19}, {0x380, 20}, {0x480, 21}, {0x580, 17}, {0x700, 16}}) {
            routen.push_back({basis + n, art, k});
        }
    }
    // Server contexts 0 to 3 sit on nodes 63 down to 60, so context 1 uses node 62 and routes
    // 0x0BE, 0x1BE, 0x2BE, 0x5BE and 0x73E.
    const uint32_t server[4] = {63, 62, 61, 60};
    for (uint16_t kontext = 0; kontext < 4; ++kontext) {
        const uint32_t n = server[kontext];
        routen.push_back({0x080 + n, 22, kontext});
        routen.push_back({0x180 + n, 24, kontext});
        routen.push_back({0x280 + n, 0, kontext});
        routen.push_back({0x580 + n, 0, kontext});
        routen.push_back({0x700 + n, 23, kontext});
    }
    // Comparing against a value-initialised snapshot means every entry not listed must hold art 0
    // and index 0 after initialisation.
    NurDieseGeaendert(Schnappschuss{}, routen, "initialisation");
}

TEST_F(CanRouting, EverySetterWritesItsRoutesAndNothingElse) {
    struct Fall {
        std::string was;
        std::function<int()> setzen;
        std::vector<Route> routen;
    };
    // Most setters store node id minus one as the index (I/O 17 gives 16, RFID 33 gives 32),
    // channels store node - 49, and servers store the given context.
    const std::vector<Fall> faelle = {
        {"Kanal 50", [] { return CanSetzeRoutingKanal(50); },
         {{0x0B2, 15, 1}, {0x1B2, 18, 1}, {0x2B2, 19, 1}, {0x3B2, 20, 1}, {0x4B2, 21, 1}, {0x5B2, 17, 1}, {0x732, 16, 1}}},
        {"Server 61/2", [] { return CanSetzeRoutingServer(61, 2); },
         {{0x0BD, 22, 2}, {0x1BD, 24, 2}, {0x2BD, 0, 2}, {0x5BD, 0, 2}, {0x73D, 23, 2}}},
        {"I/O 17", [] { return CanSetzeRoutingIoModul(17); },
         {{0x091, 3, 16}, {0x191, 5, 16}, {0x291, 6, 16}, {0x391, 7, 16}, {0x491, 8, 16}, {0x1C1, 9, 16},
          {0x2C1, 39, 16}, {0x3C1, 40, 16}, {0x591, 2, 16}, {0x711, 4, 16}}},
        {"RFID 33", [] { return CanSetzeRoutingRfid(33); },
         {{0x0A1, 68, 32}, {0x1A1, 69, 32}, {0x2A1, 70, 32}, {0x3A1, 71, 32}, {0x4A1, 72, 32}, {0x5A1, 2, 32},
          {0x721, 73, 32}}},
        {"kinoTAR S2 3", [] { return CanSetzeRoutingKINOTARS2(3); },
         {{0x083, 46, 2}, {0x183, 43, 2}, {0x283, 44, 2}, {0x383, 45, 2}, {0x483, 64, 2}, {0x583, 2, 2}, {0x703, 47, 2}}},
        {"Typ 11", [] { return CanSetzeRoutingTyp11(1); },
         {{0x081, 27, 0}, {0x181, 25, 0}, {0x281, 26, 0}, {0x581, 2, 0}, {0x701, 51, 0}}},
        {"Typ 23", [] { return CanSetzeRoutingTyp23(2); },
         {{0x082, 54, 1}, {0x182, 52, 1}, {0x282, 53, 1}, {0x582, 2, 1}, {0x702, 55, 1}}},
        // Drive types without a route on 0x700 + n: their heartbeats count as unknown.
        {"Typ 12", [] { return CanSetzeRoutingTyp12(4); }, {{0x084, 30, 3}, {0x184, 28, 3}, {0x284, 29, 3}, {0x584, 2, 3}}},
        {"Typ 22", [] { return CanSetzeRoutingTyp22(5); }, {{0x085, 50, 4}, {0x185, 48, 4}, {0x285, 49, 4}, {0x585, 2, 4}}},
        {"Typ 16", [] { return CanSetzeRoutingTyp16(6); }, {{0x086, 36, 5}, {0x186, 34, 5}, {0x286, 35, 5}, {0x586, 2, 5}}},
        {"Typ 30", [] { return CanSetzeRoutingTyp30(7); }, {{0x087, 63, 6}, {0x187, 61, 6}, {0x587, 2, 6}}},
        {"Typ 31", [] { return CanSetzeRoutingTyp31(8); }, {{0x088, 63, 7}, {0x188, 61, 7}, {0x588, 2, 7}}},
        {"Typ 32", [] { return CanSetzeRoutingTyp32(9); }, {{0x089, 67, 8}, {0x189, 65, 8}, {0x589, 2, 8}}},
        {"Typ 34", [] { return CanSetzeRoutingTyp34(16); },
         {{0x090, 76, 15}, {0x190, 74, 15}, {0x590, 2, 15}, {0x710, 77, 15}}},
        {"PNOZ", [] { return CanSetzeRoutingPnoz(); },
         {{0x1B5, 57, 48}, {0x2B5, 58, 48}, {0x3B5, 59, 48}, {0x4B5, 59, 48}, {0x5B5, 2, 48}, {0x735, 60, 48}}},
        {"SDO 5", [] { return CanSetzeRoutingSdo(5); }, {{0x585, 2, 4}}},
        {"SDO-IO 49", [] { return CanSetzeRoutingSdoIo(49); }, {{0x5B5, 2, 48}}},  // node 53, not 0x5B1
        {"SDO-IO 20", [] { return CanSetzeRoutingSdoIo(20); }, {{0x594, 2, 19}}},
        // Node ids outside 1..127 write nothing.
        {"I/O 0", [] { return CanSetzeRoutingIoModul(0); }, {}},
        {"I/O 128", [] { return CanSetzeRoutingIoModul(128); }, {}},
        {"SDO 200", [] { return CanSetzeRoutingSdo(200); }, {}},
        {"Kanal 48", [] { return CanSetzeRoutingKanal(48); }, {}},
        {"Kanal 53", [] { return CanSetzeRoutingKanal(53); }, {}},
        {"Loeschen 0", [] { return CanLoescheRouting(0); }, {}},
    };
    // Each case starts from a freshly initialised table, so its expectations are not affected by
    // earlier cases.
    for (const Fall& f : faelle) {
        CanRoutingTabelleInitialisieren();
        const Schnappschuss vorher = Tabelle();
        // Every case must return 0, including the out-of-range node ids that write nothing.
        EXPECT_EQ(f.setzen(), 0) << f.was;
        NurDieseGeaendert(vorher, f.routen, f.was);
    }
}

TEST_F(CanRouting, DeletingLeavesEmcyTpdo3Tpdo4AndHeartbeat) {
    // I/O node 20 first gets its full set of routes, so the delete below has something to remove.
    CanSetzeRoutingIoModul(20);
    const Schnappschuss vorher = Tabelle();
    EXPECT_EQ(CanLoescheRouting(20), 0);
    // Only SDO, TPDO1 and TPDO2 of node 20 go back to art 0 with index 0; the checks below confirm
    // that the other routes keep their I/O kinds.
    NurDieseGeaendert(vorher, {{0x194, 0, 0}, {0x294, 0, 0}, {0x594, 0, 0}}, "delete 20");
    EXPECT_EQ(CanRouteHolen(0x094).cArt, 3);
    EXPECT_EQ(CanRouteHolen(0x394).cArt, 7);
    EXPECT_EQ(CanRouteHolen(0x494).cArt, 8);
    EXPECT_EQ(CanRouteHolen(0x714).cArt, 4);
}

TEST_F(CanRouting, CounterTerminalTakesOverTheExtraTpdo) {
    // I/O node 18 places art 39 with index 17 on the extra TPDO at 0x2C2; the two CanRouteSetzen
    // calls then replace both art and index.
    CanSetzeRoutingIoModul(18);
    EXPECT_EQ(CanRouteHolen(0x2C2).cArt, 39);
    EXPECT_EQ(CanRouteHolen(0x2C2).wIndex, 17);
    CanRouteSetzen(0x2C2, CAN_ART_ZAEHLER1, 2);  // first counter terminal = counter channel 2
    CanRouteSetzen(0x3C2, CAN_ART_ZAEHLER2, 3);
    EXPECT_EQ(CanRouteHolen(0x2C2).cArt, 37);
    EXPECT_EQ(CanRouteHolen(0x2C2).wIndex, 2);
    EXPECT_EQ(CanRouteHolen(0x3C2).cArt, 38);
    EXPECT_EQ(CanRouteHolen(0x3C2).wIndex, 3);
}

TEST_F(CanRouting, LookUpUsesTheElevenBitIdentifier) {
    // With bit 0x800 set, the route still lands on 0x185, and looking up 0xF185 finds it, so
    // setting and lookup both use only the low eleven bits.
    CanRouteSetzen(0x185 | 0x800, CAN_ART_IO_TPDO1, 4);
    EXPECT_EQ(CanRouteHolen(0x185).cArt, CAN_ART_IO_TPDO1);
    EXPECT_EQ(CanRouteHolen(0xF185).wIndex, 4);
}

TEST_F(CanRouting, HeartbeatKinds) {
    // All 256 values are tried, so exactly these seven kinds count as heartbeats: the arts that
    // device setters place on 0x700 + n. Kinds 16 and 23 used there by channels and servers are
    // not among them.
    for (uint32_t art = 0; art < 256; ++art) {
        const bool erwartet = art == 4 || art == 47 || art == 51 || art == 55 || art == 60 || art == 73 || art == 77;
        EXPECT_EQ(CanIstHeartbeatArt(static_cast<uint8_t>(art)), erwartet) << art;
    }
}

}  // namespace
