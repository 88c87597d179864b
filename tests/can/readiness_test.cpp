// The readiness waits of the start sequence: they end when the test modules
// have brought the drives and nodes to their ready state, raise error 321
// once for every axis or node still busy after 20 s, ignore what they do not
// wait for, and count their 20 s on the shared countdown that a running
// drive-parameter transfer reloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/readiness.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "runtime/start_sequence.h"
#include "node_test_bus.h"
#include "node_test_module.h"
#include "platform/platform.h"
#include "platform/shared.h"

using namespace knotentest;

namespace {

constexpr int32_t TYP_TESTANTRIEB = 22;

class Bereitschaft : public KnotenBus {
protected:
    void SetUp() override {
        KnotenBus::SetUp();
        for (auto& k : atMCSD) k.lType = 0;
        AntriebsModulRegistrieren(TYP_TESTANTRIEB, TestAntriebsModul);
        for (int32_t t = 1; t <= 13; ++t) GeraeteModulRegistrieren(t, TestGeraeteModul);
    }

    // Axis a (0-based) with the test drive on node id a + 1, asked to check
    // and initialise the drive.
    void Achse(int a, bool stumm = false) {
        CanOpenSlave& s = Slave(static_cast<uint8_t>(a + 1));
        if (stumm) s.SdoStummSetzen(true);
        atMCSD[a].lType = TYP_TESTANTRIEB;
        atA[a].lAntriebstyp = TYP_TESTANTRIEB;
        atA[a].lStatus = 0;
        atA[a].bKVLPruefeObSlaveDa = 1;
        atA[a].bKVLStarteInitialisierung = 1;
    }
    // A node with the test device module, asked to check and initialise.
    void Knoten(uint8_t id, int32_t typ, bool stumm = false) {
        CanOpenSlave& s = Slave(id, 0x000F0191);
        if (stumm) s.SdoStummSetzen(true);
        tMCSD& k = atMCSD[KnotenIndexVonId(id)];
        k.lType = typ;
        k.bPruefeObSlaveDa = 1;
        k.bStarteInitialisierung = 1;
    }
    static void Achsenzahl(uint32_t n) { Speichere(Systemkonfiguration.lAnzahlAchsen, n); }

    template <typename F>
    static uint64_t Dauer(F warten) {
        const uint64_t start = SimulationsZeitMs();
        warten();
        return SimulationsZeitMs() - start;
    }
    static std::vector<int32_t> Fehlerwerte321() {
        std::vector<int32_t> werte;
        for (int n = HISTORIE_LAENGE; n >= 1; --n) {
            const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(n);
            if (e.lFehlernummer == 321) werte.push_back(e.lWert1);
        }
        return werte;
    }
};

// ---- axes ----------------------------------------------------------------------------------------------

TEST_F(Bereitschaft, TheAxisWaitEndsWhenTheDrivesAreInitialised) {
    Achsenzahl(3);
    Achse(0);
    Achse(2);
    const uint64_t dauer = Dauer(WarteBisAchsenBereit);
    EXPECT_EQ(atA[0].lStatus.load(), ACHSE_INITIALISIERT);
    EXPECT_EQ(atA[2].lStatus.load(), ACHSE_INITIALISIERT);
    EXPECT_LT(dauer, 1000u);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_TRUE(Fehlerwerte321().empty());
}

TEST_F(Bereitschaft, ADriveThatNeverAnswersGives321WithItsAxisNumberAfter20s) {
    Achsenzahl(3);
    Achse(0);
    Achse(1, true);
    Achse(2);
    const uint64_t dauer = Dauer(WarteBisAchsenBereit);
    EXPECT_GE(dauer, 20000u);
    EXPECT_LE(dauer, 20020u);
    EXPECT_EQ(Fehlernummer.load(), 321);
    EXPECT_EQ(Fehlerwerte321(), (std::vector<int32_t>{2}));
    EXPECT_EQ(atA[0].lStatus.load(), ACHSE_INITIALISIERT);
    EXPECT_EQ(atA[1].lStatus.load(), 0);
}

TEST_F(Bereitschaft, WithoutConfiguredAxesTheWaitMakesOnePass) {
    Achsenzahl(0);
    Achse(0, true);  // beyond the axis count
    EXPECT_EQ(Dauer(WarteBisAchsenBereit), 1u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(Bereitschaft, AnAxisWithoutDriveTypeIsNotWaitedFor) {
    Achsenzahl(2);
    atA[0].lAntriebstyp = 0;
    atA[0].lStatus = 0;
    atA[1].lAntriebstyp = TYP_TESTANTRIEB;
    atA[1].lStatus = 7;  // disabled: settled
    EXPECT_EQ(Dauer(WarteBisAchsenBereit), 1u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// ---- nodes ---------------------------------------------------------------------------------------------------

TEST_F(Bereitschaft, TheNodeWaitEndsWhenTheNodesAreInitialised) {
    Knoten(17, 1);
    Knoten(18, 7);
    Knoten(33, 12);
    Knoten(53, 10);
    const uint64_t dauer = Dauer(WarteBisCanIoModuleBereit);
    EXPECT_LT(dauer, 1000u);
    for (uint8_t id : {17, 18, 33, 53}) {
        const tMCSD& k = atMCSD[KnotenIndexVonId(id)];
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), ZUSTAND_GERAET_INITIALISIERT) << int(id);
        EXPECT_EQ(k.bPruefeObSlaveDa.load() | k.bStarteInitialisierung.load() | k.bInitialisierungLaeuft.load(), 0);
    }
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(Bereitschaft, TwoNodesStillBusyGiveTwoEntriesWithTheirIds) {
    Knoten(17, 1, true);
    Knoten(18, 3);
    Knoten(53, 10, true);
    const uint64_t dauer = Dauer(WarteBisCanIoModuleBereit);
    EXPECT_GE(dauer, 20000u);
    EXPECT_LE(dauer, 20020u);
    EXPECT_EQ(Fehlernummer.load(), 321);
    EXPECT_EQ(Fehlerwerte321(), (std::vector<int32_t>{17, 53}));
    // The text names the last node raised.
    EXPECT_NE(std::string(Fehlermeldungstext).find("ID 53"), std::string::npos) << Fehlermeldungstext;
    EXPECT_EQ(atMCSD[KnotenIndexVonId(18)].lAktionUndKommunikationStatus.load(), ZUSTAND_GERAET_INITIALISIERT);
}

TEST_F(Bereitschaft, ANodeStuckInItsInitialisationIsNotReady) {
    // The presence check is answered, the job list is refused: the module
    // stays in its fault state with the initialisation still running.
    Knoten(20, 2);
    slaves.back()->SdoAbortSetzen(0x1017, 0, SdoAbort::NUR_LESEN);
    Dauer(WarteBisCanIoModuleBereit);
    EXPECT_EQ(Fehlerwerte321(), (std::vector<int32_t>{20}));
    EXPECT_EQ(atMCSD[19].bInitialisierungLaeuft.load(), 1);
    EXPECT_EQ(atMCSD[19].bPruefeObSlaveDa.load(), 0);
}

TEST_F(Bereitschaft, OnlyIoTypesAreWaitedFor) {
    for (int32_t t = -1; t <= 100; ++t) {
        const bool erwartet = (t >= 1 && t <= 7) || (t >= 9 && t <= 13);
        EXPECT_EQ(IstIoWarteTyp(t), erwartet) << t;
    }
    // Busy flags on records without a waited-for type, and on drive records.
    const int32_t typen[] = {0, 8, 14, 22, 99};
    int i = 16;
    for (int32_t t : typen) {
        atMCSD[i].lType = t;
        atMCSD[i].bPruefeObSlaveDa = 1;
        atMCSD[i].bInitialisierungLaeuft = 1;
        ++i;
    }
    GeraeteModulRegistrieren(8, nullptr);
    atMCSD[3].lType = 1;
    atMCSD[3].bStarteInitialisierung = 1;
    EXPECT_EQ(Dauer(WarteBisCanIoModuleBereit), 1u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// The wait runs on the shared 10-ms countdown, which a drive-parameter
// transfer reloads to 1,000 whenever it finds it below 100: the wait lasts
// as long as the transfer runs, then what is left of the last reload (at
// least 100 ticks, at most 1,000), and raises 321 for a node still busy.
TEST_F(Bereitschaft, ATransferReloadingTheCountdownStretchesTheWait) {
    for (bool knoten : {true, false}) {
        SCOPED_TRACE(knoten ? "nodes" : "axes");
        FehlerZustandLoeschen();
        LoescheFehlerHistorie();
        const uint64_t transferEnde = SimulationsZeitMs() + 35000;
        gNachTakt = [transferEnde] {
            if (SimulationsZeitMs() < transferEnde && ZyklusZaehler.WarteZaehler10ms.load() < 100)
                ZyklusZaehler.WarteZaehler10ms = 1000;
        };
        uint64_t dauer = 0;
        if (knoten) {
            Knoten(21, 4, true);
            dauer = Dauer(WarteBisCanIoModuleBereit);
        } else {
            Achsenzahl(1);
            Achse(0, true);
            dauer = Dauer(WarteBisAchsenBereit);
        }
        gNachTakt = nullptr;
        EXPECT_GE(dauer, 35000u + 1000u);
        EXPECT_LE(dauer, 35000u + 10000u + 20u);
        EXPECT_EQ(Fehlernummer.load(), 321);
        EXPECT_EQ(Fehlerwerte321(), (std::vector<int32_t>{knoten ? 21 : 1}));
        slaves.back()->Ausschalten();
        atMCSD[knoten ? 20 : 0].lType = 0;
        atA[0].lAntriebstyp = 0;
    }
}

// ---- with the control cycle of the start sequence ---------------------------------------------------------

TEST_F(Bereitschaft, BothWaitsRunOnTheControlCycleOfTheStartSequence) {
    TaktWaehlen(TaktArt::Zyklus1ms);
    Betriebsart = 0;
    Startsequenzschritt = 11;  // TVX_SS_PRUEF_OB_CANMODULE_INITIALISIERT_SIND
    Knoten(17, 1);
    Knoten(22, 5, true);
    const uint64_t dauer = Dauer(WarteBisCanIoModuleBereit);
    EXPECT_GE(dauer, 20000u);
    EXPECT_LE(dauer, 20020u);
    EXPECT_EQ(Fehlerwerte321(), (std::vector<int32_t>{22}));
    EXPECT_EQ(atMCSD[16].lAktionUndKommunikationStatus.load(), ZUSTAND_GERAET_INITIALISIERT);

    Startsequenzschritt = 12;
    Achsenzahl(0);
    EXPECT_EQ(Dauer(WarteBisAchsenBereit), 1u);
}

// A wait called where Sleep cannot run the cycle (inside a simulated cycle
// pass) still ends.
TEST_F(Bereitschaft, AWaitWhoseCounterStandsStillStillEnds) {
    Knoten(23, 6, true);
    bool fertig = false;
    gNachTakt = [&] {
        if (fertig) return;
        fertig = true;
        WarteBisCanIoModuleBereit();
    };
    Sleep(1);
    gNachTakt = nullptr;
    EXPECT_TRUE(fertig);
    EXPECT_EQ(Fehlerwerte321(), (std::vector<int32_t>{23}));
}

}  // namespace
