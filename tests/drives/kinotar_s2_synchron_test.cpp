// kinoTAR S2 synchronisation, interpolation and gantry states against the
// simulated drive on node 1; the gantry partner is axis record 1.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_services.h"
#include "drives/kinotar_s2_fixture.h"

namespace {

class KinoTarS2Synchron : public KinoTarS2Test {
protected:
    void SetUp() override {
        KinoTarS2Test::SetUp();
        // The gantry partner as at power-on: an earlier test may have left
        // requests in its record that its module would take first.
        InitAchsData(1, 1);
        // The partner record is reset before the power-up; its node index, axis index and node id
        // 2 are set after it, and the partner itself is never powered up, so later cases drive its
        // state machine by hand.
        Hochfahren(Stufe::Eingeschaltet);
        partner().lKnotenIndex = 1;
        partner().lAchsIndex = 1;
        atMCSD[1].wKnotenId = 2;
    }
    // Clears the gantry links, the switch-on mode with its window and stored position, and the
    // following-error marks on both records. A pointer left in pGantryMaster or pGantrySlave would
    // couple the next test's axis to the partner.
    void TearDown() override {
        AchsData& a = atA[0];
        a.pGantryMaster = nullptr;
        a.pGantrySlave = nullptr;
        a.bKVLGantryAuftrag = 0;
        a.Einschaltverfahrmode = 0;
        a.fVerschiebungsFenster = 0.0f;
        a.fGespeichertePosition = 0.0f;
        partner().lStatus = 0;
        partner().bKVLGantrySchleppfehler = 0;
        a.bKVLGantrySchleppfehler = 0;
        atMCSD[1].lAktionUndKommunikationStatus = 0;
        KinoTarS2Test::TearDown();
    }
    static AchsData& partner() { return atA[1]; }

    // Writes a gantry request and runs the bus until the module clears bKVLGantryAuftrag, at most
    // 3000. It returns the node states Weg saw on the way.
    std::vector<int32_t> Synchronisieren(int8_t auftrag) {
        atA[0].bKVLGantryAuftrag = auftrag;
        return Weg([] { return atA[0].bKVLGantryAuftrag.load() == 0; }, 3000);
    }
};

TEST_F(KinoTarS2Synchron, EinUndAus) {
    AchsData& a = atA[0];
    struct Fall {
        int8_t auftrag;
        bool gekoppelt;
        std::vector<int32_t> weg;
        uint32_t schalter;
    };
    // The rows run one after another without a reset, so each path starts where the previous row
    // ended. Request 11 leaves 82, and 2 then goes 82, 81, 15; 12 leaves 86, and 1 goes 86, 81 and
    // back to 86. schalter is the expected 0x202F:7, and 0x2023 must read 10 exactly when it is 1.
    const Fall faelle[] = {
        {11, true, {15, 80, 82}, 1},  {2, true, {82, 81, 15}, 0},   {12, true, {15, 80, 86}, 1},
        {1, true, {86, 81, 86}, 0},   {2, true, {86, 81, 15}, 0},   {10, true, {15, 80, 15}, 1},
        {9, true, {15, 81, 15}, 0},   {-1, true, {15, 81, 15}, 0},
        // An uncoupled axis never enters the gantry states.
        {11, false, {15, 80, 15}, 1}, {12, false, {15, 80, 15}, 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.auftrag);
        // Uncoupled rows clear both links; 11 and 12 then still switch 0x202F:7 on but return to
        // 15 instead of 82 or 86.
        a.pGantryMaster = f.gekoppelt ? &partner() : nullptr;
        a.pGantrySlave = f.gekoppelt ? &partner() : nullptr;
        // Zeroed per row so the check below shows whether this row's request wrote 10.
        antrieb->WertSetzen(0x2023, 0, 0);
        EXPECT_EQ(Synchronisieren(f.auftrag), f.weg);
        EXPECT_EQ(antrieb->Wert(0x202F, 7), f.schalter);
        EXPECT_EQ(antrieb->Wert(0x2023, 0), f.schalter != 0 ? 10u : 0u);
    }
}

// Enable as synchronised axis (3): the enable sequence switches the
// synchronisation on, comes back to its sub-step 23, waits 500 calls and
// answers 98 in the gantry state 82.
TEST_F(KinoTarS2Synchron, SynchronisierteFreigabe) {
    AchsData& a = atA[0];
    a.pGantryMaster = &partner();
    a.bKVLMacheZuruecksetzenFreigabe = 1;
    ASSERT_TRUE(WarteAuf([] { return Zustand() == 13; }, 3000));
    // Both start at 0, so the final checks prove the enable sequence itself wrote 1 and 10.
    antrieb->WertSetzen(0x202F, 7, 0);
    antrieb->WertSetzen(0x2023, 0, 0);
    a.lStatus = 10;
    a.bKVLMacheFreigabe = 3;
    std::vector<int32_t> weg{Zustand()};
    int warten = 0;  // calls in state 14 after the synchronisation
    for (int i = 0; i < 10000 && Zustand() != 82; ++i) {
        Sleep(1);
        if (Zustand() != weg.back()) weg.push_back(Zustand());
        // A four-state path is 13, 14, 80, 14; from then on each 1 ms pass in 14 is counted, and
        // 500 to 505 leaves a few passes of slack over the 500-call wait.
        if (weg.size() == 4 && Zustand() == 14) ++warten;
    }
    EXPECT_EQ(weg, (std::vector<int32_t>{13, 14, 80, 14, 82}));
    EXPECT_EQ(a.lStatus.load(), 98);
    EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);
    EXPECT_EQ(antrieb->Wert(0x202F, 7), 1u);
    EXPECT_EQ(antrieb->Wert(0x2023, 0), 10u);
    EXPECT_GE(warten, 500);
    EXPECT_LE(warten, 505);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(KinoTarS2Synchron, SynchronlageLesen) {
    AchsData& a = atA[0];
    // Stored unsigned in the drive; lSynchronlage must read -1234, so the 32-bit value comes back
    // signed.
    antrieb->WertSetzen(0x202D, 0, static_cast<uint32_t>(-1234));
    antrieb->WertSetzen(0x6062, 0, 5678);
    a.bKVLSynchronlageGueltig = 0;
    a.bKVLAktualisiereSynchronlage = 1;
    const auto weg = Weg([&] { return a.bKVLAktualisiereSynchronlage.load() == 0; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{15, 65, 15}));
    EXPECT_EQ(a.lSynchronlage.load(), -1234);
    EXPECT_EQ(a.lPositionDemandValue.load(), 5678);
    EXPECT_EQ(a.bKVLSynchronlageGueltig.load(), 1);
}

TEST_F(KinoTarS2Synchron, IpoStoppFortsetzenEnde) {
    AchsData& a = atA[0];
    // Start goes 15, 66, 67 with lStatus 81 and 0x202F:7 on; stop gives 69 and 83, resume 67 and
    // 81, and end goes 67, 70, 15 with 86 and the switch off.
    a.bKVLIpoStart = 1;
    auto weg = Weg([&] { return a.bKVLIpoStart.load() == 0; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{15, 66, 67}));
    EXPECT_EQ(a.lStatus.load(), 81);
    EXPECT_EQ(antrieb->Wert(0x202F, 7), 1u);

    // Stop and resume send nothing to the drive.
    const uint32_t sdo = antrieb->AnzahlSdoAnfragen();
    // Counted before stop and resume: unchanged counts after them show neither sent an SDO or an
    // RPDO.
    const uint32_t rpdo = antrieb->AnzahlRpdo();
    a.bKVLIpoStop = 1;
    Sleep(1);
    EXPECT_EQ(Zustand(), 69);
    EXPECT_EQ(a.lStatus.load(), 83);
    a.bKVLIpoFortsetzen = 1;
    Sleep(1);
    EXPECT_EQ(Zustand(), 67);
    EXPECT_EQ(a.lStatus.load(), 81);
    EXPECT_EQ(a.bKVLIpoFortsetzen.load(), 0);
    EXPECT_EQ(antrieb->AnzahlSdoAnfragen(), sdo);
    EXPECT_EQ(antrieb->AnzahlRpdo(), rpdo);

    a.bKVLIpoBeenden = 1;
    weg = Weg([&] { return Zustand() == 15; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{67, 70, 15}));
    EXPECT_EQ(a.lStatus.load(), 86);
    EXPECT_EQ(antrieb->Wert(0x202F, 7), 0u);
}

TEST_F(KinoTarS2Synchron, IpoLaeuftAufsicht) {
    AchsData& a = atA[0];
    a.bKVLIpoStart = 1;
    Weg([&] { return Zustand() == 67; }, 3000);
    // The negative limit switch wins over the following-error mark of the same call.
    a.bKVLGantrySchleppfehler = 1;
    // Bit 0 of the inputs is the negative limit switch; set together with the following-error
    // mark, it must take the node from 67 to 27.
    antrieb->KinoEingaengeSetzen(0x01);
    const auto weg = Weg([&] { return Zustand() != 67; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{67, 27}));
}

TEST_F(KinoTarS2Synchron, EinschaltenImIpoNachModus3) {
    AchsData& a = atA[0];
    struct Fall {
        float abweichung;
        int32_t ablaufFehler;
    };
    const float toleranz = 0.5f;
    // A deviation equal to the 0.5 tolerance is accepted with no sequence error, 0.75 is refused
    // with 582, so the boundary counts as within.
    for (const Fall& f : {Fall{toleranz, 0}, Fall{toleranz + 0.25f, 582}}) {
        SCOPED_TRACE(f.abweichung);
        FehlerZustandLoeschen();
        a.bKVLIpoStart = 1;
        Weg([&] { return Zustand() == 67; }, 3000);
        a.bKVLIpoStop = 1;
        Sleep(1);
        ASSERT_EQ(Zustand(), 69);
        a.bKVLMacheZuruecksetzenFreigabe = 1;
        auto weg = Weg([&] { return Zustand() == 73; }, 3000);
        EXPECT_EQ(weg, (std::vector<int32_t>{69, 72, 73}));
        EXPECT_EQ(a.lStatus.load(), 91);
        EXPECT_EQ(antrieb->Wert(0x202F, 7), 0u);

        a.Einschaltverfahrmode = 3;
        a.fVerschiebungsFenster = toleranz;
        // The stored position lies exactly f.abweichung above the actual position, the gap
        // switch-on mode 3 compares with fVerschiebungsFenster.
        a.fGespeichertePosition = AchseHoleIstPosition(0) + f.abweichung;
        a.bKVLMacheFreigabe = 1;
        // Both rows pass 74 and 75 back to the IPO stop state 69 with lStatus 96; only
        // lAblaufFehlernummer and 0x202F:7 tell them apart.
        weg = Weg([&] { return Zustand() == 69; }, 5000);
        EXPECT_EQ(weg, (std::vector<int32_t>{73, 74, 75, 69}));
        EXPECT_EQ(a.lStatus.load(), 96);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.ablaufFehler);
        // Only the switch-on within the tolerance moves back and switches the
        // synchronisation on again.
        EXPECT_EQ(antrieb->Wert(0x202F, 7), f.ablaufFehler == 0 ? 1u : 0u);
        // Abort goes 69, 71, 15 with lStatus 88, leaving 15 for the next row's IPO start.
        a.bKVLIpoAbbrechen = 1;
        weg = Weg([&] { return Zustand() == 15; }, 3000);
        EXPECT_EQ(weg, (std::vector<int32_t>{69, 71, 15}));
        EXPECT_EQ(a.lStatus.load(), 88);
    }
}

TEST_F(KinoTarS2Synchron, GantrySchleppfehlerStopptPartner) {
    AchsData& a = atA[0];
    a.pGantryMaster = &partner();
    Synchronisieren(11);
    ASSERT_EQ(Zustand(), 82);
    // A drive fault while synchronised goes 82, 83, 37: the partner gets the following-error mark
    // and controlword 0x0B, and this axis gets 345, cErrorcode 0xFFFB and lStatus 47.
    antrieb->FehlerAusloesen(0x8611);
    const auto weg = Weg([&] { return Zustand() == 37; }, 3000);
    EXPECT_EQ(weg, (std::vector<int32_t>{82, 83, 37}));
    EXPECT_EQ(partner().bKVLGantrySchleppfehler.load(), 1);
    EXPECT_EQ(partner().lKVLControlwort.load(), 0x0Bu);
    EXPECT_EQ(Fehlernummer.load(), 345);
    EXPECT_EQ(a.cErrorcode.load(), 0xFFFB);
    EXPECT_EQ(a.lStatus.load(), 47);

    // The partner's module sees the mark in its move, IPO or correction state.
    tMCSD& pk = atMCSD[1];
    // The partner's state machine is called directly, once per pass, from each state with sub-step
    // 2. From every one it must pass 84 and 83 to 37 within five calls.
    for (int32_t zustand : {67, 23, 85}) {
        SCOPED_TRACE(zustand);
        pk.lAktionUndKommunikationStatus = zustand;
        pk.lSDOSubStep = 2;
        partner().bKVLGantrySchleppfehler = 1;
        std::vector<int32_t> partnerWeg{zustand};
        for (int i = 0; i < 5 && pk.lAktionUndKommunikationStatus.load() != 37; ++i) {
            kinoTARS2_Zustandsmaschine(pk, partner());
            Sleep(1);  // the frames leave the chip
            partnerWeg.push_back(pk.lAktionUndKommunikationStatus.load());
        }
        EXPECT_EQ(partnerWeg, (std::vector<int32_t>{zustand, 84, 83, 37}));
    }
}

}  // namespace

namespace {

TEST_F(KinoTarS2Synchron, GantryKorrekturfahrt) {
    AchsData& a = atA[0];
    a.pGantryMaster = &partner();
    Synchronisieren(11);
    ASSERT_EQ(Zustand(), 82);
    // With synchronous position 200 and target 1200 sent relative to it, the drive is commanded to
    // 1200 − 200 = 1000, checked within 5.
    antrieb->WertSetzen(0x202D, 0, 200);  // synchronous position
    antrieb->WertSetzen(0x6081, 0, 20000);
    a.lKVLZielPosition = 1200;
    a.lPositionsFenster = 5;
    for (int8_t start : {int8_t{1}, int8_t{3}}) {
        SCOPED_TRACE(start);
        // Cleared each round so the checks below show this start set the relative flag and the
        // partner status.
        a.bKVLZielRelativZurSynchronlage = 0;
        partner().lStatus = 0;
        a.bKVLStarteAchse = start;
        const auto weg = Weg([&] { return a.bKVLStarteAchse.load() == 0; }, 5000);
        // 85 runs in the call that takes the start and reads the synchronous position first.
        EXPECT_EQ(weg, (std::vector<int32_t>{82, 65, 85, 82}));
        EXPECT_EQ(a.lSynchronlage.load(), 200);
        // The target went out relative to the synchronous position.
        EXPECT_EQ(a.bKVLZielRelativZurSynchronlage.load(), 1);
        EXPECT_NEAR(antrieb->Position(), 1000, 5);
        EXPECT_EQ(partner().lStatus.load(), start == 3 ? 130 : 127);
    }
}

}  // namespace
