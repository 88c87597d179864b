// Gantry coupling: pairs from the roles, links and role flags, and the
// consistency check of each pair.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "axes/axis_record.h"
#include "axes/gantry.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/shared.h"

namespace {

// Each test runs with every axis record zeroed and the error state cleared, both before and after.
// AllgParameter[0] is forced to 1 for the test and put back afterwards.
class GantryKopplung : public ::testing::Test {
protected:
    void SetUp() override {
        // The memset clears every field, links and atomics included, so roles and pairs left by an
        // earlier test cannot reach PruefeAchsKopplung.
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        FehlerZustandLoeschen();
        // The old value is kept so that TearDown can restore it. The text check in
        // TheRaisedTextNamesMasterAndSlave runs with the value set to 1.
        alteSprache = Lade(AllgParameter[0]);
        Speichere(AllgParameter[0], 1);
    }
    void TearDown() override {
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        FehlerZustandLoeschen();
        Speichere(AllgParameter[0], alteSprache);
    }

    // An axis with a drive type, a role and the settings a consistent pair shares.
    static AchsData& Achse(int i, uint8_t rolle) {
        AchsData& a = atA[i];
        a.lAchsIndex = i;
        // A nonzero drive type is needed to take part: AnAxisWithoutDriveTypeTakesNoRole shows
        // that an axis with type 0 is skipped, even when it has a role.
        a.lAntriebstyp = 17;
        a.cGantryRolle = rolle;
        a.fSkalierung = 10.0f;
        a.lInkrementeProUmdrehung = 4096;
        a.FreigabeMode = 1;
        a.Einschaltverfahrmode = 0;
        a.lStopEingang = 5;
        a.lStartEingang = 6;
        a.lAusEingang = 7;
        a.lEinEingang = 8;
        a.lOffRampe = 100;
        // Coupling inputs and outputs differ per axis (axis 2 gets 22 and 42), yet the pair still
        // passes. The cases below show that a zero on either axis gives 919 or 920.
        a.lKopplungsEingang = 20 + i;
        a.lKopplungsAusgang = 40 + i;
        // The home offset stays 0 because a slave with a nonzero offset gives 921.
        a.lReferenzOffset = 0;
        return a;
    }

    // This is true only when no axis carries a gantry flag, a coupling kind, a pair reference or a
    // link. After a failed check it shows that no axis was marked.
    static bool KeineRollen() {
        for (const AchsData& a : atA) {
            if (a.bGantryMaster.load() || a.bGantrySlave.load() || a.cKopplungsArt.load() ||
                a.bGantryReferenziert.load() || a.bGantryGekoppelt.load() || a.pGantryMaster.load() ||
                a.pGantrySlave.load())
                return false;
        }
        return true;
    }

    int32_t alteSprache = 0;
};

// Role 11 makes axis 0 the master and role 12 makes axis 1 the slave of GantryPaare[0]. Pairs that
// are not used keep -1 as their axis indices, and axis 2 (role 0) stays uncoupled.
TEST_F(GantryKopplung, RolesElevenAndTwelveLinkAConsistentPair) {
    Achse(0, 11);
    Achse(1, 12);
    Achse(2, 0);
    ASSERT_EQ(PruefeAchsKopplung(), 0);
    EXPECT_EQ(atA[0].pGantrySlave.load(), &atA[1]);
    EXPECT_EQ(atA[1].pGantryMaster.load(), &atA[0]);
    EXPECT_EQ(atA[0].pGantryMaster.load(), nullptr);
    EXPECT_EQ(atA[1].pGantrySlave.load(), nullptr);
    EXPECT_EQ(atA[0].bGantryMaster.load(), 1);
    EXPECT_EQ(atA[0].bGantrySlave.load(), 0);
    EXPECT_EQ(atA[1].bGantryMaster.load(), 0);
    EXPECT_EQ(atA[1].bGantrySlave.load(), 1);
    EXPECT_EQ(atA[0].cKopplungsArt.load(), 1);
    EXPECT_EQ(atA[1].cKopplungsArt.load(), 1);
    EXPECT_EQ(atA[0].bGantryGekoppelt.load(), 1);
    EXPECT_EQ(atA[2].cKopplungsArt.load(), 0);
    EXPECT_EQ(atA[2].bGantryGekoppelt.load(), 0);
    EXPECT_EQ(GantryPaare[0].lMaster.load(), 0);
    EXPECT_EQ(GantryPaare[0].lSlave.load(), 1);
    EXPECT_EQ(GantryPaare[0].pMaster.load(), &atA[0]);
    EXPECT_EQ(GantryPaare[1].lMaster.load(), -1);
    EXPECT_EQ(GantryPaare[2].lSlave.load(), -1);
}

// The tens digit picks the pair and the unit digit the side, so 31/32 land in GantryPaare[2] with
// master 9 and slave 4. A slave placed on a lower axis than its master is fine.
TEST_F(GantryKopplung, RolesThirtyOneAndThirtyTwoFormPairThree) {
    Achse(4, 32);
    Achse(9, 31);
    ASSERT_EQ(PruefeAchsKopplung(), 0);
    EXPECT_EQ(GantryPaare[2].lMaster.load(), 9);
    EXPECT_EQ(GantryPaare[2].lSlave.load(), 4);
    EXPECT_EQ(atA[9].pGantrySlave.load(), &atA[4]);
    EXPECT_EQ(atA[4].pGantryMaster.load(), &atA[9]);
    EXPECT_EQ(atA[9].bGantryMaster.load(), 1);
    EXPECT_EQ(atA[4].bGantrySlave.load(), 1);
    EXPECT_EQ(GantryPaare[0].lMaster.load(), -1);
}

TEST_F(GantryKopplung, ARoleOutsideTheSixValuesMakesANormalAxis) {
    // Only 11, 12, 21, 22, 31 and 32 are roles. Values next to them, and 0 or 255, give no error
    // and no role.
    for (uint8_t rolle : {0, 10, 13, 20, 23, 33, 41, 42, 111, 255}) {
        SCOPED_TRACE(static_cast<int>(rolle));
        Achse(0, rolle);
        EXPECT_EQ(PruefeAchsKopplung(), 0);
        EXPECT_TRUE(KeineRollen());
    }
}

TEST_F(GantryKopplung, AnAxisWithoutDriveTypeTakesNoRole) {
    // Axis 0 is skipped, so axis 1's role 11 is no duplicate and pair 0 becomes axes 1 and 2.
    Achse(0, 11).lAntriebstyp = 0;
    Achse(1, 11);
    Achse(2, 12);
    ASSERT_EQ(PruefeAchsKopplung(), 0);
    EXPECT_EQ(GantryPaare[0].lMaster.load(), 1);
    EXPECT_EQ(atA[0].bGantryMaster.load(), 0);
    EXPECT_EQ(atA[0].cKopplungsArt.load(), 0);
}

// Role 21 is held by axes 3 and 5, so the second holder, 5, is reported. lAblaufFehlerWert keeps
// the 77 set beforehand. The consistent pair 0 loses its marks as well.
TEST_F(GantryKopplung, ARoleTakenTwiceNamesTheSecondAxisAndMarksNoAxis) {
    Achse(0, 11);
    Achse(1, 12);
    Achse(3, 21);
    Achse(5, 21);
    Achse(6, 22);
    lAblaufFehlerWert = 77;
    EXPECT_EQ(PruefeAchsKopplung(), GANTRY_KOPPLUNG_FEHLER);
    EXPECT_EQ(lAblaufFehlernummer.load(), MELDUNG_GANTRY_ROLLE);
    EXPECT_EQ(lFehlerAchse.load(), 5);
    EXPECT_EQ(lAblaufFehlerWert.load(), 77);
    EXPECT_TRUE(KeineRollen());
}

// Only the slave of pair 2 exists, and the error reports axis 0.
TEST_F(GantryKopplung, APairWithoutPartnerGivesFiveNinetyTwoWithAxisZero) {
    Achse(7, 32);
    EXPECT_EQ(PruefeAchsKopplung(), GANTRY_KOPPLUNG_FEHLER);
    EXPECT_EQ(lAblaufFehlernummer.load(), MELDUNG_GANTRY_ROLLE);
    EXPECT_EQ(lFehlerAchse.load(), 0);
    EXPECT_TRUE(KeineRollen());
}

// A second check with the roles cleared must remove the links and flags that the first check set.
TEST_F(GantryKopplung, ALaterCheckDropsLinksOfAFormerPair) {
    Achse(0, 11);
    Achse(1, 12);
    ASSERT_EQ(PruefeAchsKopplung(), 0);
    atA[1].cGantryRolle = 0;
    atA[0].cGantryRolle = 0;
    ASSERT_EQ(PruefeAchsKopplung(), 0);
    EXPECT_TRUE(KeineRollen());
}

// One row per compared setting: what the slave gets, and the expected message.
struct tVergleichsFall {
    const char* name;
    // This is applied after both axes have been made consistent, and it alters the one setting
    // under test.
    void (*aendern)(AchsData& master, AchsData& slave);
    // The lAblaufFehlernummer expected from the check.
    int32_t meldung;
    bool slaveGenannt;  // 921 names the slave alone
};

const tVergleichsFall VERGLEICHSFAELLE[] = {
    {"scale", [](AchsData&, AchsData& s) { s.fSkalierung = 10.5f; }, 910, false},
    {"increments", [](AchsData&, AchsData& s) { s.lInkrementeProUmdrehung = 4000; }, 911, false},
    {"enable mode", [](AchsData&, AchsData& s) { s.FreigabeMode = 3; }, 912, false},
    {"switch-on mode", [](AchsData&, AchsData& s) { s.Einschaltverfahrmode = 4; }, 913, false},
    {"stop input", [](AchsData&, AchsData& s) { s.lStopEingang = 0; }, 915, false},
    {"start input", [](AchsData&, AchsData& s) { s.lStartEingang = 16; }, 916, false},
    {"off input", [](AchsData&, AchsData& s) { s.lAusEingang = 1; }, 917, false},
    {"on input", [](AchsData&, AchsData& s) { s.lEinEingang = 2; }, 918, false},
    {"off ramp", [](AchsData&, AchsData& s) { s.lOffRampe = 101; }, 914, false},
    {"coupling input of the master", [](AchsData& m, AchsData&) { m.lKopplungsEingang = 0; }, 919, false},
    {"coupling input of the slave", [](AchsData&, AchsData& s) { s.lKopplungsEingang = 0; }, 919, false},
    {"coupling output of the master", [](AchsData& m, AchsData&) { m.lKopplungsAusgang = 0; }, 920, false},
    {"coupling output of the slave", [](AchsData&, AchsData& s) { s.lKopplungsAusgang = 0; }, 920, false},
    {"home offset of the slave", [](AchsData&, AchsData& s) { s.lReferenzOffset = 250; }, 921, true},
    // Several differences: the first in the order of the check is named.
    {"off ramp and stop input",
     [](AchsData&, AchsData& s) {
         // The off ramp (914) and the stop input (915) both differ, and 915 is expected. So the
         // stop input is compared before the off ramp, even though its message number is higher.
         s.lOffRampe = 1;
         s.lStopEingang = 1;
     },
     915, false},
    {"scale and home offset",
     [](AchsData&, AchsData& s) {
         // Both the scale and the home offset differ. 910 wins, so the scale is compared before
         // the slave's home offset.
         s.fSkalierung = 1.0f;
         s.lReferenzOffset = 3;
     },
     910, false},
};

// Pair 1 (master 2, slave 6) is checked next to the consistent pair 0. The error names master 2
// and puts slave 6 into lAblaufFehlerWert. The exception is 921, which names slave 6 and leaves
// the -5 set beforehand.
TEST_F(GantryKopplung, EachSettingThatDiffersGivesItsMessage) {
    for (const tVergleichsFall& f : VERGLEICHSFAELLE) {
        SCOPED_TRACE(f.name);
        // The records are re-zeroed for every case, because SetUp runs only once per test and a
        // change from the previous row would otherwise remain.
        for (AchsData& a : atA) std::memset(static_cast<void*>(&a), 0, sizeof a);
        AchsData& m = Achse(2, 21);
        AchsData& s = Achse(6, 22);
        Achse(0, 11);
        Achse(1, 12);
        f.aendern(m, s);
        lAblaufFehlerWert = -5;
        EXPECT_EQ(PruefeAchsKopplung(), GANTRY_KOPPLUNG_FEHLER);
        EXPECT_EQ(lAblaufFehlernummer.load(), f.meldung);
        EXPECT_EQ(lFehlerAchse.load(), f.slaveGenannt ? 6 : 2);
        EXPECT_EQ(lAblaufFehlerWert.load(), f.slaveGenannt ? -5 : 6);
        EXPECT_TRUE(KeineRollen());
    }
}

// Only the slave's home offset is compared. A master offset of 500 still passes.
TEST_F(GantryKopplung, TheMasterHomeOffsetDoesNotMatter) {
    Achse(0, 11).lReferenzOffset = 500;
    Achse(1, 12);
    EXPECT_EQ(PruefeAchsKopplung(), 0);
}

TEST_F(GantryKopplung, TheRaisedTextNamesMasterAndSlave) {
    Achse(0, 11);
    Achse(1, 12).fSkalierung = 10.5f;
    ASSERT_EQ(PruefeAchsKopplung(), GANTRY_KOPPLUNG_FEHLER);
    // The callers raise the message with the two axis numbers.
    FehlerAntriebNummer(lAblaufFehlernummer.load(), lFehlerAchse.load() + 1,
                        static_cast<uint32_t>(lAblaufFehlerWert.load() + 1));
    // The callers add 1 to both axis numbers, so axes 0 and 1 appear as A1/2. The text is that of
    // 910, which the scale of 10.5 against 10.0 triggers.
    EXPECT_STREQ(Fehlermeldungstext, "Gantry-A1/2 Parameter ungleich : Getriebfaktor");
}

// The pair reference becomes 1 when both axes are referenced and absolute. It keeps its old value
// when both are referenced but not absolute. It becomes 0 as soon as either axis lacks its
// reference. For example, row four has an unreferenced master with a prior 1, and both sides end
// at 0.
TEST_F(GantryKopplung, PairReferenceFollowsTheAxesReferences) {
    struct {
        uint8_t mRef, mAbs, sRef, sAbs;
        int8_t vorher;
        int8_t mErwartet, sErwartet;
    } const faelle[] = {
        {1, 1, 1, 1, 0, 1, 1},  // both absolute and referenced: the pair is referenced
        {1, 0, 1, 0, 1, 1, 1},  // referenced, not absolute: kept as it was
        {1, 0, 1, 0, 0, 0, 0},
        {0, 1, 1, 1, 1, 0, 0},  // the master lacks its reference: both lose the pair reference
        {1, 1, 0, 0, 1, 0, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << int(f.mRef) << int(f.mAbs) << int(f.sRef) << int(f.sAbs) << int(f.vorher));
        AchsData& m = Achse(0, 11);
        AchsData& s = Achse(1, 12);
        m.bReferenziert = f.mRef;
        m.bAbsolutGeber = static_cast<int8_t>(f.mAbs);
        s.bReferenziert = f.sRef;
        s.bAbsolutGeber = static_cast<int8_t>(f.sAbs);
        m.bGantryReferenziert = f.vorher;
        s.bGantryReferenziert = f.vorher;
        ASSERT_EQ(PruefeAchsKopplung(), 0);
        EXPECT_EQ(m.bGantryReferenziert.load(), f.mErwartet);
        EXPECT_EQ(s.bGantryReferenziert.load(), f.sErwartet);
    }
}

// 21 decodes to pair index 1 as master, and 32 to pair index 2 as slave. The index is the tens
// digit minus one.
TEST_F(GantryKopplung, RoleDecoding) {
    int paar = -1;
    bool master = false;
    EXPECT_TRUE(GantryRolleZerlegen(21, &paar, &master));
    EXPECT_EQ(paar, 1);
    EXPECT_TRUE(master);
    EXPECT_TRUE(GantryRolleZerlegen(32, &paar, &master));
    EXPECT_EQ(paar, 2);
    EXPECT_FALSE(master);
    // Null out-pointers are passed here, so a rejected role must return false before writing
    // anything.
    for (int32_t r : {-11, 0, 1, 2, 13, 40, 41, 112}) EXPECT_FALSE(GantryRolleZerlegen(r, nullptr, nullptr)) << r;
}

}  // namespace
