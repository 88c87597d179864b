// The node cycle: which module each node type gets in the drive pass and in
// the I/O pass, the pairing of node and axis records, the skipped types, the
// object-server contexts after record 48, the identification of type 99 in
// every record range, and which passes the control cycle runs per operating
// state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/state_machine.h"
#include "can/identification.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "core/config.h"
#include "runtime/operating_mode.h"
#include "runtime/start_sequence.h"
#include "devices/devices.h"
#include "drives/cia402/modules.h"
#include "drives/servo/modules.h"
#include "node_test_bus.h"
#include "platform/platform.h"
#include "platform/shared.h"

using namespace knotentest;

namespace {

// One module call as the recording modules see it.
struct Aufruf {
    std::string was;  // "A" drive module, "G" device module, "S" object server
    int knoten;       // node record index (server: context)
    int achse;        // axis record index (-1 none)
    int32_t typ;
    bool operator==(const Aufruf&) const = default;
};
std::vector<Aufruf> gAufrufe;

void AntriebAufzeichnen(tMCSD& k, AchsData& a) {
    gAufrufe.push_back({"A", static_cast<int>(&k - atMCSD), static_cast<int>(&a - atA), k.lType.load()});
}
void GeraetAufzeichnen(tMCSD& k) { gAufrufe.push_back({"G", static_cast<int>(&k - atMCSD), -1, k.lType.load()}); }
void ServerAufzeichnen(int kontext) { gAufrufe.push_back({"S", kontext, -1, 0}); }

class Knotenzyklus : public KnotenBus {
protected:
    void SetUp() override {
        KnotenBus::SetUp();
        gAufrufe.clear();
        for (auto& k : atMCSD) k.lType = 0;
    }
    void TearDown() override {
        gAufrufe.clear();
        KnotenBus::TearDown();
    }
    // Records every module call: the recorders take the place of the
    // built-in modules of exactly the types that have one.
    static void AufzeichnerEinsetzen() {
        for (int32_t t = 1; t < 64; ++t) {
            if (AntriebsModulFuerTyp(t) != nullptr) AntriebsModulRegistrieren(t, AntriebAufzeichnen);
        }
        for (int32_t t = 1; t < KNOTEN_TYP_IDENTIFIZIEREN; ++t) {
            if (GeraeteModulFuerTyp(t) != nullptr) GeraeteModulRegistrieren(t, GeraetAufzeichnen);
        }
        ServerSchrittRegistrieren(ServerAufzeichnen);
    }
};

// ---- the built-in choice ------------------------------------------------------------------------

TEST_F(Knotenzyklus, DriveTypesGetTheirFamilyModule) {
    struct Fall {
        int32_t typ;
        AntriebsModul modul;
    };
    const Fall faelle[] = {
        {11, LinMotE1100_Zustandsmaschine}, {12, Skarnavel_Zustandsmaschine}, {15, VIRTUELL_Zustandsmaschine},
        {16, orbiDyn_Zustandsmaschine},     {17, kinoTARS2_Zustandsmaschine}, {18, kinoTARS2_Zustandsmaschine},
        {19, kinoTARS2_Zustandsmaschine},   {20, kinoTARS2_Zustandsmaschine}, {21, kinoTARS2_Zustandsmaschine},
        {22, EPOS_Zustandsmaschine},        {23, LinMotB1100_Zustandsmaschine}, {24, kinoTARS2_Zustandsmaschine},
        {25, kinoTARS2_Zustandsmaschine},   {27, kinoTARS2_Zustandsmaschine}, {28, kinoTARS2_Zustandsmaschine},
        {29, kinoTARS2_Zustandsmaschine},   {30, RQ3_Zustandsmaschine},       {31, RQ3_Zustandsmaschine},
        {32, vennaFLUX_Zustandsmaschine},   {33, kinoTARS2_Zustandsmaschine}, {34, QJRT_Zustandsmaschine},
        {1, nullptr},                       {10, nullptr},                    {13, nullptr},
        {14, nullptr},                      {26, nullptr},                    {35, nullptr},
        {63, nullptr},                      {98, nullptr},
    };
    for (const Fall& f : faelle) EXPECT_EQ(AntriebsModulFuerTyp(f.typ), f.modul) << "type " << f.typ;
}

TEST_F(Knotenzyklus, DeviceTypesGetTheirModule) {
    struct Fall {
        int32_t typ;
        GeraeteModul modul;
    };
    const Fall faelle[] = {
        {1, CANIO_Zustandsmaschine}, {2, CANIO_Zustandsmaschine},  {3, CANIO_Zustandsmaschine},
        {4, CANIO_Zustandsmaschine}, {5, CANIO_Zustandsmaschine},  {6, CANIO_Zustandsmaschine},
        {7, KsVarioKnoten},          {8, nullptr},                 {9, CANIO_Zustandsmaschine},
        {10, PnozMultiKnoten},       {11, CANIO_Zustandsmaschine}, {12, DtmZustandsmaschine},
        {13, CANIO_Zustandsmaschine}, {14, nullptr},               {22, nullptr},
        {0, nullptr},                {98, nullptr},                {99, nullptr},
        {-1, nullptr},               {1000, nullptr},
    };
    for (const Fall& f : faelle) EXPECT_EQ(GeraeteModulFuerTyp(f.typ), f.modul) << "type " << f.typ;
}

TEST_F(Knotenzyklus, ARegisteredDeviceModuleReplacesTheBuiltInOneUntilRemoved) {
    GeraeteModulRegistrieren(8, GeraetAufzeichnen);
    EXPECT_EQ(GeraeteModulFuerTyp(8), GeraetAufzeichnen);
    GeraeteModulRegistrieren(8, nullptr);
    EXPECT_EQ(GeraeteModulFuerTyp(8), nullptr);
    // Outside the registrable range nothing changes.
    GeraeteModulRegistrieren(99, GeraetAufzeichnen);
    GeraeteModulRegistrieren(0, GeraetAufzeichnen);
    EXPECT_EQ(GeraeteModulFuerTyp(99), nullptr);
    EXPECT_EQ(GeraeteModulFuerTyp(0), nullptr);
}

// ---- the drive pass ------------------------------------------------------------------------------

TEST_F(Knotenzyklus, DrivePassRunsEachRecordWithItsAxisInOrderAndSkipsTypesWithoutModule) {
    AufzeichnerEinsetzen();
    const int32_t typen[16] = {22, 13, 0, 11, 14, 26, 100, -1, 150, 16, 17, 33, 30, 31, 1, 34};
    for (int i = 0; i < 16; ++i) atMCSD[i].lType = typen[i];
    // The I/O records do not belong to this pass.
    atMCSD[16].lType = 1;

    EXPECT_EQ(CanZyklusAntriebsknoten(), 0);

    const std::vector<Aufruf> erwartet = {
        {"A", 0, 0, 22},  {"A", 3, 3, 11},   {"A", 9, 9, 16},   {"A", 10, 10, 17},
        {"A", 11, 11, 33}, {"A", 12, 12, 30}, {"A", 13, 13, 31}, {"A", 15, 15, 34},
    };
    EXPECT_EQ(gAufrufe, erwartet);
}

TEST_F(Knotenzyklus, EverySimulatedMillisecondGivesEachNodeOneStep) {
    AufzeichnerEinsetzen();
    atMCSD[4].lType = 12;
    atMCSD[20].lType = 3;
    Sleep(25);
    int antrieb = 0, geraet = 0;
    for (const Aufruf& a : gAufrufe) (a.was == "A" ? antrieb : geraet) += 1;
    EXPECT_EQ(antrieb, 25);
    EXPECT_EQ(geraet, 25);
}

TEST_F(Knotenzyklus, ADriveStepWaitsWhileAnotherThreadHoldsTheAxis) {
    AufzeichnerEinsetzen();
    atMCSD[2].lType = 22;
    atMCSD[3].lType = 22;
    ASSERT_TRUE(AchseBelegen(atA[2]));
    CanZyklusAntriebsknoten();
    EXPECT_EQ(gAufrufe, (std::vector<Aufruf>{{"A", 3, 3, 22}}));
    AchseFreigeben(atA[2]);
    gAufrufe.clear();
    CanZyklusAntriebsknoten();
    EXPECT_EQ(gAufrufe, (std::vector<Aufruf>{{"A", 2, 2, 22}, {"A", 3, 3, 22}}));
    // The pass released the axis again.
    EXPECT_TRUE(AchseBelegen(atA[2]));
    AchseFreigeben(atA[2]);
}

// ---- the I/O pass and the object server ---------------------------------------------------------------

TEST_F(Knotenzyklus, IoPassRunsDeviceModulesThenTheBusyServerContexts) {
    AufzeichnerEinsetzen();
    atMCSD[16].lType = 1;
    atMCSD[17].lType = 8;   // no module
    atMCSD[18].lType = 7;
    atMCSD[20].lType = 14;  // no module
    atMCSD[25].lType = 13;
    atMCSD[33].lType = 12;
    atMCSD[40].lType = 11;
    atMCSD[48].lType = 10;
    atMCSD[3].lType = 22;  // a drive record: not this pass
    CanServerData[0].lServerStatus = 1;
    CanServerData[2].lServerStatus = 2;
    CanServerData[3].lServerStatus = -4;

    EXPECT_EQ(CanZyklusIoKnoten(), 0);

    const std::vector<Aufruf> erwartet = {
        {"G", 16, -1, 1},  {"G", 18, -1, 7}, {"G", 25, -1, 13}, {"G", 33, -1, 12}, {"G", 40, -1, 11},
        {"G", 48, -1, 10}, {"S", 0, -1, 0},  {"S", 2, -1, 0},   {"S", 3, -1, 0},
    };
    EXPECT_EQ(gAufrufe, erwartet);
}

TEST_F(Knotenzyklus, ServerContextsAreServedWithoutAnyNode) {
    ServerSchrittRegistrieren(ServerAufzeichnen);
    CanServerData[1].lServerStatus = 1;
    Sleep(3);
    EXPECT_EQ(gAufrufe, (std::vector<Aufruf>{{"S", 1, -1, 0}, {"S", 1, -1, 0}, {"S", 1, -1, 0}}));
    // An idle context is not served; without a registered step the server's
    // own step runs.
    CanServerData[1].lServerStatus = 0;
    ServerSchrittRegistrieren(nullptr);
    gAufrufe.clear();
    CanServerData[2].lServerStatus = 1;
    Sleep(2);
    EXPECT_TRUE(gAufrufe.empty());
}

// ---- identification in both passes -----------------------------------------------------------------------

TEST_F(Knotenzyklus, Type99IsIdentifiedInEveryRecordRangeWithoutTouchingTheAxis) {
    AufzeichnerEinsetzen();
    const uint8_t ids[] = {1, 16, 17, 32, 33, 48, 53};
    for (uint8_t id : ids) {
        Slave(id, 0x00020192, ("N" + std::to_string(id)).c_str(), 1000u + id, 0);
        tMCSD& k = atMCSD[KnotenIndexVonId(id)];
        k.lType = KNOTEN_TYP_IDENTIFIZIEREN;
        k.bStarteHoleSlaveDeviceType = 1;
    }
    atA[0].lStatus = 6;
    for (int ms = 0; ms < 500; ++ms) {
        bool offen = false;
        for (uint8_t id : ids) offen |= atMCSD[KnotenIndexVonId(id)].bStarteHoleSlaveDeviceType.load() != 0;
        if (!offen) break;
        Sleep(1);
    }
    for (uint8_t id : ids) {
        const tMCSD& k = atMCSD[KnotenIndexVonId(id)];
        EXPECT_EQ(k.bStarteHoleSlaveDeviceType.load(), 0) << int(id);
        EXPECT_EQ(std::string(k.acDeviceName), "N" + std::to_string(id));
        EXPECT_EQ(k.lVendorID, 1000u + id);
        EXPECT_EQ(k.wGeraeteProfilNummer, 402);
        EXPECT_EQ(k.lType.load(), KNOTEN_TYP_IDENTIFIZIEREN);
    }
    // No module ran for these records, and the axis kept its state.
    EXPECT_TRUE(gAufrufe.empty());
    EXPECT_EQ(atA[0].lStatus.load(), 6);
}

// Which passes the control cycle runs: a drive record and an I/O record of
// type 99 with the identification request show whether their pass ran.
TEST_F(Knotenzyklus, ThePassesThatEachOperatingStateRuns) {
    struct Fall {
        uint32_t betriebsart;
        uint32_t schritt;
        bool antriebe;
        bool io;
    };
    const Fall faelle[] = {
        {1, 0, true, true},   {9, 0, true, true},   {2, 0, true, true},   {30, 0, true, true},
        {0, 8, true, true},   {0, 11, true, true},  {0, 13, true, true},  {0, 15, true, true},
        {0, 1, false, false}, {0, 5, false, false}, {0, 7, false, false}, {0, 14, false, false},
        {3, 0, false, true},  {12, 0, false, true}, {20, 0, false, true}, {33, 0, false, true},
    };
    TaktWaehlen(TaktArt::Zyklus1ms);
    for (const Fall& f : faelle) {
        for (int i : {0, 16}) {
            tMCSD& k = atMCSD[i];
            k.lType = KNOTEN_TYP_IDENTIFIZIEREN;
            k.lAktionUndKommunikationStatus = 0;
            k.bStarteHoleSlaveDeviceType = 1;
        }
        Betriebsart = f.betriebsart;
        Startsequenzschritt = f.schritt;
        Sleep(1);
        EXPECT_EQ(atMCSD[0].lAktionUndKommunikationStatus.load() == IDENT_ZUSTAND_IDENTIFIZIERT, f.antriebe)
            << "state " << f.betriebsart << " step " << f.schritt;
        EXPECT_EQ(atMCSD[16].lAktionUndKommunikationStatus.load() == IDENT_ZUSTAND_IDENTIFIZIERT, f.io)
            << "state " << f.betriebsart << " step " << f.schritt;
    }
    Betriebsart = 1;
}

}  // namespace
