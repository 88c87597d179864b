// Node configuration from a stored configuration: identities, node types,
// request bytes, axis states and the receive routes of each family; stored
// codes that have no configuration; the request to initialise the I/O nodes
// again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "can/classification.h"
#include "can/configuration.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "core/config.h"
#include "devices/devices.h"
#include "platform/shared.h"

namespace {

// Fixture that gives each test an empty stored configuration and fresh node, axis and RFID
// records, then puts the original stored configuration back afterwards.
class Konfigurieren : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps a copy of the global stored configuration so that TearDown can restore it for
        // later suites.
        std::memcpy(&gesichert, &Systemkonfiguration, sizeof gesichert);
        // Zeroing the stored configuration means every type, identity and name a test sees is one
        // it stored itself.
        std::memset(&Systemkonfiguration, 0, sizeof Systemkonfiguration);
        Zuruecksetzen();
    }
    // Records and routes are cleared before the saved configuration returns, so no test leaves
    // routes or types behind.
    void TearDown() override {
        Zuruecksetzen();
        std::memcpy(&Systemkonfiguration, &gesichert, sizeof gesichert);
    }
    // Routes, node records, axis drive types and states, and RFID unit types all go back to zero.
    // Tests that loop over cases call this at the start of each pass so that one case cannot leak
    // into the next.
    static void Zuruecksetzen() {
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        for (AchsData& a : atA) {
            a.lAntriebstyp = 0;
            a.lStatus = 0;
        }
        for (auto& r : RFIDGeraetData) r.lType = 0;
    }

    // Stores a drive type code for an axis. Axis n is configured into node record n.
    static void Antrieb(int achse, uint32_t typ) { Speichere(Systemkonfiguration.AntriebsTypAktiv[achse], typ); }
    static void Io(int knoten, uint32_t typ) { Speichere(Systemkonfiguration.CanIoTypInKonfiguration[knoten], typ); }
    // Writes the identity of one record into the stored configuration. The name is zero-filled and
    // copied with at most size-1 characters, so it always ends in a terminator.
    static void Identitaet(int knoten, const char* name, uint32_t hersteller, uint32_t produkt, uint16_t profil,
                           uint8_t typByte, uint32_t serie) {
        tCanKnotenEintrag& e = Systemkonfiguration.CanKnotenEintrag[knoten];
        std::memset(e.acGeraeteName, 0, sizeof e.acGeraeteName);
        std::strncpy(e.acGeraeteName, name, sizeof e.acGeraeteName - 1);
        e.lHerstellerId = hersteller;
        e.lProduktCode = produkt;
        e.wGeraeteProfil = profil;
        e.cGeraeteProfilType = typByte;
        e.lSeriennummerAntrieb = serie;
    }
    // True only when all three request bytes are 1. A mix of 0 and 1 fails both this check and
    // KeineAnfragen.
    static bool Anfragen(int knoten) {
        const tMCSD& k = atMCSD[knoten];
        return k.bPruefeObSlaveDa.load() == 1 && k.bStarteHoleSlaveDeviceType.load() == 1 &&
               k.bStarteInitialisierung.load() == 1;
    }
    // True only when all three request bytes are 0.
    static bool KeineAnfragen(int knoten) {
        const tMCSD& k = atMCSD[knoten];
        return k.bPruefeObSlaveDa.load() == 0 && k.bStarteHoleSlaveDeviceType.load() == 0 &&
               k.bStarteInitialisierung.load() == 0;
    }
    // Checks the route of one COB-ID. The COB-ID is printed in hex when the check fails.
    static void RouteErwartet(uint32_t cobId, uint8_t art, uint16_t index) {
        const tCobIdArt r = CanRouteHolen(cobId);
        EXPECT_EQ(r.cArt, art) << std::hex << "COB-ID 0x" << cobId;
        // An unrouted entry's index is left unchecked, so callers pass 0 for it.
        if (art != CAN_ART_KEINE) {
            EXPECT_EQ(r.wIndex, index) << std::hex << "COB-ID 0x" << cobId;
        }
    }

    // Holds the whole stored configuration between SetUp and TearDown.
    tSystemkonfiguration gesichert{};
};

// A stored configuration of two drives, a virtual axis, three I/O nodes, an
// RFID unit and the safety relay.
TEST_F(Konfigurieren, StoredConfigurationConfiguresEveryRecord) {
    // Axes 0 and 1 are drives with identities. Axis 2 gets type 15, which the checks below treat
    // as a virtual axis.
    Antrieb(0, 22);
    Antrieb(1, 12);
    Antrieb(2, 15);
    Identitaet(0, "EPOS", 251, 0x2001, 402, 2, 11);
    Identitaet(1, "SK4080C1", 154, 0x4080, 402, 2, 12);
    Io(16, 1);
    Io(17, 7);
    Io(31, 13);
    Io(32, 12);
    Io(48, 10);
    Identitaet(16, "BK5120", 2, 0x14005120, 401, 0x0F, 4711);
    Identitaet(48, "PNOZ m ES CANopen", 393, 0x773, 0, 0, 5);
    // Argument 1 is the power-on run. The drives' axis states come out as the power-on constant,
    // and the virtual axis state as 1.
    CanKnotenKonfigurieren(1);

    // Drives: identity (without name), type, axis drive type and state 1.
    EXPECT_EQ(atMCSD[0].lType.load(), 22);
    EXPECT_EQ(atMCSD[0].lVendorID, 251u);
    EXPECT_EQ(atMCSD[0].lProductcode, 0x2001u);
    EXPECT_EQ(atMCSD[0].wGeraeteProfilNummer, 402);
    EXPECT_EQ(atMCSD[0].cGeraeteProfilType, 2);
    EXPECT_EQ(atMCSD[0].lSeriennummer, 11u);
    EXPECT_STREQ(atMCSD[0].acDeviceName, "");
    EXPECT_EQ(atA[0].lAntriebstyp.load(), 22);
    EXPECT_EQ(atA[0].lStatus.load(), ACHS_STATUS_HARDWAREKONFIGURATION_NACH_POWER_ON);
    EXPECT_EQ(atMCSD[1].lType.load(), 12);
    EXPECT_EQ(atA[1].lStatus.load(), ACHS_STATUS_HARDWAREKONFIGURATION_NACH_POWER_ON);
    // The virtual axis: type and state, no route.
    EXPECT_EQ(atMCSD[2].lType.load(), 15);
    EXPECT_EQ(atA[2].lAntriebstyp.load(), 15);
    EXPECT_EQ(atA[2].lStatus.load(), 1);
    // Axis 2 would be CAN-ID 3. None of the five COB-ID bases, for example 0x180+3 = 0x183, is
    // routed.
    for (uint32_t basis : {0x080u, 0x180u, 0x280u, 0x580u, 0x700u}) RouteErwartet(basis + 3, CAN_ART_KEINE, 0);
    // Unconfigured axes are not touched; drives get no request bytes.
    EXPECT_EQ(atMCSD[3].lType.load(), 0);
    EXPECT_EQ(atA[3].lStatus.load(), 0);
    // Drive records 0..15 never get request bytes, including configured ones.
    for (int a = 0; a < 16; ++a) EXPECT_TRUE(KeineAnfragen(a)) << a;

    // I/O records: type, identity with name, routes, the three request bytes.
    EXPECT_EQ(atMCSD[16].lType.load(), 1);
    EXPECT_STREQ(atMCSD[16].acDeviceName, "BK5120");
    EXPECT_EQ(atMCSD[16].lSeriennummer, 4711u);
    EXPECT_EQ(atMCSD[16].cGeraeteProfilType, 0x0F);
    EXPECT_TRUE(Anfragen(16));
    RouteErwartet(0x191, CAN_ART_IO_TPDO1, 16);
    RouteErwartet(0x711, CAN_ART_IO_HEARTBEAT, 16);
    RouteErwartet(0x591, CAN_ART_SDO_ANTWORT, 16);
    EXPECT_EQ(atMCSD[17].lType.load(), 7);
    EXPECT_TRUE(Anfragen(17));
    RouteErwartet(0x712, CAN_ART_IO_HEARTBEAT, 17);
    EXPECT_EQ(atMCSD[31].lType.load(), 13);
    EXPECT_TRUE(Anfragen(31));
    // The RFID unit on record 32 (unit 0).
    EXPECT_EQ(atMCSD[32].lType.load(), 12);
    EXPECT_EQ(RFIDGeraetData[0].lType.load(), 12u);
    EXPECT_TRUE(Anfragen(32));
    RouteErwartet(0x1A1, CAN_ART_RFID_TPDO1, 32);
    RouteErwartet(0x721, CAN_ART_RFID_HEARTBEAT, 32);
    // The safety relay: the fixed routes of CAN-ID 53.
    EXPECT_EQ(atMCSD[48].lType.load(), 10);
    EXPECT_STREQ(atMCSD[48].acDeviceName, "PNOZ m ES CANopen");
    EXPECT_TRUE(Anfragen(48));
    RouteErwartet(0x1B5, CAN_ART_PNOZ_TPDO1, 48);
    RouteErwartet(0x2B5, CAN_ART_PNOZ_TPDO2, 48);
    RouteErwartet(0x735, CAN_ART_PNOZ_HEARTBEAT, 48);
    // The configuration identifies no record anew.
    for (int r = 0; r < ANZAHL_KNOTEN; ++r) EXPECT_NE(atMCSD[r].lType.load(), KNOTEN_TYP_IDENTIFIZIEREN) << r;
    // Records without a stored type get nothing.
    for (int r : {18, 20, 33, 47}) {
        EXPECT_EQ(atMCSD[r].lType.load(), 0) << r;
        EXPECT_TRUE(KeineAnfragen(r)) << r;
    }
}

// One drive family per row. Each field holds the route kind expected for one COB-ID base, or
// CAN_ART_KEINE where the family has no route for it.
struct RoutenFall {
    uint32_t typ;
    uint8_t tpdo1;
    uint8_t tpdo2;
    uint8_t emcy;
    uint8_t heartbeat;
};

// Each parameter runs in the fixture, so it starts from an empty configuration.
class AntriebsRouten : public Konfigurieren, public ::testing::WithParamInterface<RoutenFall> {};

TEST_P(AntriebsRouten, EachDriveFamilyGetsItsRoutes) {
    const RoutenFall f = GetParam();
    // Record n has CAN-ID n+1, so the routes below are at 0x180+5 = 0x185 and the other bases plus
    // 5.
    Antrieb(4, f.typ);  // CAN-ID 5
    // Argument 0 is the re-initialisation run. The axis state is "in hardware configuration", not
    // the power-on state.
    CanKnotenKonfigurieren(0);
    EXPECT_EQ(atMCSD[4].lType.load(), static_cast<int32_t>(f.typ));
    EXPECT_EQ(atA[4].lAntriebstyp.load(), static_cast<int32_t>(f.typ));
    EXPECT_EQ(atA[4].lStatus.load(), ACHS_STATUS_IST_IN_HARDWAREKONFIGURATION);
    RouteErwartet(0x185, f.tpdo1, 4);
    RouteErwartet(0x285, f.tpdo2, 4);
    RouteErwartet(0x085, f.emcy, 4);
    RouteErwartet(0x705, f.heartbeat, 4);
    // The SDO answer route is expected for every family in the table.
    RouteErwartet(0x585, CAN_ART_SDO_ANTWORT, 4);
}

// Codes 17, 25 and 33 share the KINOTAR kinds, and codes 30 and 31 share the TYP30 kinds.
INSTANTIATE_TEST_SUITE_P(
    AlleFamilien, AntriebsRouten,
    ::testing::Values(RoutenFall{11, CAN_ART_TYP11_TPDO1, CAN_ART_TYP11_TPDO2, CAN_ART_TYP11_EMCY, CAN_ART_TYP11_HEARTBEAT},
                      RoutenFall{12, CAN_ART_TYP12_TPDO1, CAN_ART_TYP12_TPDO2, CAN_ART_TYP12_EMCY, CAN_ART_KEINE},
                      RoutenFall{16, CAN_ART_TYP16_TPDO1, CAN_ART_TYP16_TPDO2, CAN_ART_TYP16_EMCY, CAN_ART_KEINE},
                      RoutenFall{17, CAN_ART_KINOTAR_TPDO1, CAN_ART_KINOTAR_TPDO2, CAN_ART_KINOTAR_EMCY,
                                 CAN_ART_KINOTAR_HEARTBEAT},
                      RoutenFall{25, CAN_ART_KINOTAR_TPDO1, CAN_ART_KINOTAR_TPDO2, CAN_ART_KINOTAR_EMCY,
                                 CAN_ART_KINOTAR_HEARTBEAT},
                      RoutenFall{33, CAN_ART_KINOTAR_TPDO1, CAN_ART_KINOTAR_TPDO2, CAN_ART_KINOTAR_EMCY,
                                 CAN_ART_KINOTAR_HEARTBEAT},
                      RoutenFall{22, CAN_ART_TYP22_TPDO1, CAN_ART_TYP22_TPDO2, CAN_ART_TYP22_EMCY, CAN_ART_KEINE},
                      RoutenFall{23, CAN_ART_TYP23_TPDO1, CAN_ART_TYP23_TPDO2, CAN_ART_TYP23_EMCY, CAN_ART_TYP23_HEARTBEAT},
                      RoutenFall{30, CAN_ART_TYP30_TPDO1, CAN_ART_KEINE, CAN_ART_TYP30_EMCY, CAN_ART_KEINE},
                      RoutenFall{31, CAN_ART_TYP30_TPDO1, CAN_ART_KEINE, CAN_ART_TYP30_EMCY, CAN_ART_KEINE},
                      RoutenFall{32, CAN_ART_TYP32_TPDO1, CAN_ART_KEINE, CAN_ART_TYP32_EMCY, CAN_ART_KEINE},
                      RoutenFall{34, CAN_ART_TYP34_TPDO1, CAN_ART_KEINE, CAN_ART_TYP34_EMCY, CAN_ART_TYP34_HEARTBEAT}));

TEST_F(Konfigurieren, DriveTypesWithoutAModuleConfigureNothingButTheIdentity) {
    // Covers codes in the gaps between families as well as the largest value.
    for (uint32_t typ : {13u, 14u, 26u, 99u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(typ);
        Zuruecksetzen();
        // A non-zero old type shows that configuration leaves the record's type alone instead of
        // writing 0.
        atMCSD[5].lType = 7;  // whatever the record held
        Antrieb(5, typ);
        Identitaet(5, "X", 1234, 5678, 402, 2, 9);
        CanKnotenKonfigurieren(1);
        // Only the identity is taken. Type, axis state and routes stay as they were.
        EXPECT_EQ(atMCSD[5].lType.load(), 7);
        EXPECT_EQ(atA[5].lAntriebstyp.load(), 0);
        EXPECT_EQ(atA[5].lStatus.load(), 0);
        EXPECT_EQ(atMCSD[5].lVendorID, 1234u);
        EXPECT_EQ(atMCSD[5].lProductcode, 5678u);
        RouteErwartet(0x186, CAN_ART_KEINE, 0);
        RouteErwartet(0x586, CAN_ART_KEINE, 0);
    }
}

TEST_F(Konfigurieren, IoCodesWithoutAModuleConfigureNothingButTheIdentity) {
    // I/O codes with no module, including one with only the top bit set.
    for (uint32_t typ : {8u, 14u, 99u, 0x80000000u}) {
        SCOPED_TRACE(typ);
        Zuruecksetzen();
        atMCSD[20].lType = 3;
        Io(20, typ);
        Identitaet(20, "AnyBus", 77, 1, 401, 1, 2);
        CanKnotenKonfigurieren(1);
        // The old type stays, no request bytes are set, and the name is still copied.
        EXPECT_EQ(atMCSD[20].lType.load(), 3);
        EXPECT_TRUE(KeineAnfragen(20));
        EXPECT_STREQ(atMCSD[20].acDeviceName, "AnyBus");
        RouteErwartet(0x195, CAN_ART_KEINE, 0);
    }
}

// A stored DTM425 on a record without an RFID unit entry (records 16..31 and
// 48) is not configured: no type, no routes, and no entry outside the 16 units
// is written.
TEST_F(Konfigurieren, StoredRfidTypeOutsideTheRfidRecordsIsNotConfigured) {
    // Record 16 is CAN-ID 17, record 31 is CAN-ID 32, and record 48 is CAN-ID 53.
    for (int r : {16, 31, 48}) {
        SCOPED_TRACE(r);
        Zuruecksetzen();
        Io(r, 12);
        CanKnotenKonfigurieren(1);
        EXPECT_EQ(atMCSD[r].lType.load(), 0);
        EXPECT_TRUE(KeineAnfragen(r));
        for (auto& e : RFIDGeraetData) EXPECT_EQ(e.lType.load(), 0u);
        // KnotenIdVonIndex gives the CAN-ID of the record, for example 53 for record 48, so this
        // checks 0x1B5.
        RouteErwartet(0x180u + KnotenIdVonIndex(r), CAN_ART_KEINE, 0);
    }
    // The stored word lSystemWert7 is still 0 after all three runs.
    EXPECT_EQ(Lade(Systemkonfiguration.lSystemWert7), 0u);
    // Records 32..47 are units 0..15.
    Zuruecksetzen();
    // Record 47 is unit 15 with CAN-ID 48, so its TPDO1 route is at 0x180+0x30 = 0x1B0.
    Io(47, 12);
    CanKnotenKonfigurieren(1);
    EXPECT_EQ(RFIDGeraetData[15].lType.load(), 12u);
    RouteErwartet(0x1B0, CAN_ART_RFID_TPDO1, 47);
}

// An I/O module on record 48 (CAN-ID 53) is routed to record 48.
TEST_F(Konfigurieren, IoModuleOnRecord48IsRoutedToRecord48) {
    Io(48, 7);
    CanKnotenKonfigurieren(1);
    EXPECT_EQ(atMCSD[48].lType.load(), 7);
    // Record 48 uses CAN-ID 53 for every I/O route, for example 0x700+0x35 = 0x735.
    RouteErwartet(0x735, CAN_ART_IO_HEARTBEAT, 48);
    RouteErwartet(0x5B5, CAN_ART_SDO_ANTWORT, 48);
    RouteErwartet(0x1B5, CAN_ART_IO_TPDO1, 48);
    RouteErwartet(0x0B5, CAN_ART_IO_EMCY, 48);
}

// Both runs use identical stored data. Only the argument of CanKnotenKonfigurieren differs.
TEST_F(Konfigurieren, PowerOnAndReinitialisationDifferOnlyInTheAxisStates) {
    auto einrichten = [] {
        Antrieb(0, 22);
        Antrieb(7, 32);
        Io(16, 1);
        Io(48, 10);
        Identitaet(16, "BK5120", 2, 1, 401, 0x0F, 3);
    };
    einrichten();
    CanKnotenKonfigurieren(1);
    std::vector<int32_t> typen;
    // Saves every record's type from the power-on run so it can be compared after the second run.
    for (const tMCSD& k : atMCSD) typen.push_back(k.lType.load());
    std::vector<uint32_t> routen;
    for (auto& r : CobIdArtTabelle) {
        const tCobIdArt a = r.load();
        // Packs each route as kind<<16|index. For example, kind 3 with index 16 becomes 0x30010,
        // so a single compare covers both fields.
        routen.push_back(static_cast<uint32_t>(a.cArt) << 16 | a.wIndex);
    }
    // With argument 1 the drive states are 1. With argument 0 below they are 2.
    EXPECT_EQ(atA[0].lStatus.load(), 1);
    EXPECT_EQ(atA[7].lStatus.load(), 1);

    // Records and routes are cleared between the runs. This keeps the second run from inheriting
    // the first run's results.
    Zuruecksetzen();
    einrichten();
    CanKnotenKonfigurieren(0);
    for (int r = 0; r < ANZAHL_KNOTEN; ++r) EXPECT_EQ(atMCSD[r].lType.load(), typen[r]) << r;
    for (uint32_t c = 0; c < ANZAHL_COB_IDS; ++c) {
        const tCobIdArt a = CobIdArtTabelle[c].load();
        EXPECT_EQ(static_cast<uint32_t>(a.cArt) << 16 | a.wIndex, routen[c]) << c;
    }
    EXPECT_EQ(atA[0].lStatus.load(), 2);
    EXPECT_EQ(atA[7].lStatus.load(), 2);
}

TEST_F(Konfigurieren, StoredNameWithoutTerminatorIsCutTo59Characters) {
    tCanKnotenEintrag& e = Systemkonfiguration.CanKnotenEintrag[20];
    // Fills the whole stored name with no terminator. The record's name is pre-filled with 'Q' so
    // that any byte left over would show.
    std::memset(e.acGeraeteName, 'Z', sizeof e.acGeraeteName);
    std::memset(atMCSD[20].acDeviceName, 'Q', sizeof atMCSD[20].acDeviceName);
    CanKnotenKonfigurieren(1);
    // Expects exactly 59 'Z' characters followed by a terminator. Record 20 has no stored type,
    // yet its name is still copied.
    EXPECT_EQ(std::string(atMCSD[20].acDeviceName), std::string(59, 'Z'));
}

// CanIoInitialisierungAnfordern decides from each record's current type and communication state
// alone, without reading the stored configuration.
TEST_F(Konfigurieren, InitialisationIsRequestedOfTheNodesNotInitialised) {
    struct Fall {
        int knoten;
        int32_t typ;
        int32_t zustand;
        bool gefragt;
    };
    // The expected flag shows which records get the request. Types 1, 7, 13 and 10 are asked
    // unless the state is CANIO_IST_INITIALISIERT. Type 8, type 12 on record 33, type 0 and type
    // 99 are not asked, whatever their state.
    const Fall faelle[] = {
        {16, 1, CANIO_IST_INITIALISIERT, false},
        {17, 1, 5, true},
        {18, 7, 0, true},
        {19, 13, 21, true},
        {20, 8, 0, false},
        {33, 12, 5, false},
        {48, 10, 3, true},
        {21, 0, 0, false},
        {22, 99, 0, false},
    };
    for (const Fall& f : faelle) {
        atMCSD[f.knoten].lType = f.typ;
        atMCSD[f.knoten].lAktionUndKommunikationStatus = f.zustand;
    }
    // Returns 0, and sets only the initialisation byte. The presence-check byte stays 0, unlike
    // during configuration, which sets all three request bytes.
    EXPECT_EQ(CanIoInitialisierungAnfordern(), 0);
    for (const Fall& f : faelle) {
        EXPECT_EQ(atMCSD[f.knoten].bStarteInitialisierung.load(), f.gefragt ? 1 : 0) << f.knoten;
        EXPECT_EQ(atMCSD[f.knoten].bPruefeObSlaveDa.load(), 0) << f.knoten;
    }
    // Drive records are never asked.
    atMCSD[3].lType = 1;
    CanIoInitialisierungAnfordern();
    EXPECT_EQ(atMCSD[3].bStarteInitialisierung.load(), 0);
}

}  // namespace
