// The axis state machine in the interpolation and gantry states 80..134,
// driven by a test drive module that answers the way the kinoTAR S2 module
// does: interpolation answers 81, 83, 86, 88, 91, 96; gantry orders cleared
// when done; the gantry partner enable (3) answered with 98; the slave's
// correction move answered on the master with 127 or 130.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/gantry.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "interpreter/sequence.h"
#include "platform/shared.h"
#include "axis_cycle_fixture.h"

namespace {

constexpr int32_t S2_TYP = 17;

// ---- the test drive module --------------------------------------------------------------------------

struct tS2Antrieb {
    int lSchrittDauer = 1;         // module calls per homing answer and per correction
    int lZaehler = 0;
    int lReferenzSchritt = 0;      // 0 none, else the next homing answer 31, 32, 33
    int lFahrRest = 0;             // steps of a normal move left
    int lKorrekturRest = 0;        // steps of a gantry correction move left
    int8_t lKorrekturArt = 0;      // 1 after homing (answer 127), 3 after switch-on (130)
    bool bFehler = false;          // answer 47 at the next step
    std::vector<int> auftraege;    // gantry orders carried out
};
tS2Antrieb S2[ANZAHL_ACHS_RECORDS];

template <typename T>
T Nimm(std::atomic<T>& befehl) {
    return befehl.exchange(0);
}

void TestS2(tMCSD&, AchsData& a) {
    tS2Antrieb& t = S2[a.lAchsIndex];
    if (t.bFehler) {
        // A fault abandons whatever the drive was doing.
        t.bFehler = false;
        t.lReferenzSchritt = 0;
        t.lKorrekturRest = 0;
        t.lKorrekturArt = 0;
        t.lFahrRest = 0;
        a.bKVLStarteAchse = 0;
        a.lStatus = 47;
        return;
    }
    if (Nimm(a.bKVLPruefeObSlaveDa)) {
        a.bKVLMacheZuruecksetzenFreigabe = 0;
        a.lStatus = 4;
        return;
    }
    if (Nimm(a.bKVLStarteInitialisierung)) {
        a.bKVLStarteHoleSlaveDeviceType = 0;
        a.lStatus = 6;
        return;
    }
    if (const int8_t auftrag = Nimm(a.bKVLGantryAuftrag); auftrag != 0) {
        t.auftraege.push_back(auftrag);
        return;
    }
    if (const uint8_t f = Nimm(a.bKVLMacheFreigabe); f != 0) {
        if (f == 3)
            a.lStatus = 98;
        else if (f == 2)
            a.lStatus = 65;
        else
            a.lStatus = a.lStatus.load() == 95 ? 96 : 11;
        return;
    }
    if (const uint8_t f = Nimm(a.bKVLMacheZuruecksetzenFreigabe); f != 0) {
        a.lStatus = f == 2 ? 61 : (a.lStatus.load() == 90 ? 91 : 39);
        return;
    }
    if (Nimm(a.bKVLMacheResetLeistungsteil)) {
        a.lStatus = 78;
        return;
    }
    if (Nimm(a.bKVLIpoStart) || Nimm(a.bKVLIpoFortsetzen)) {
        a.lStatus = 81;
        return;
    }
    if (Nimm(a.bKVLIpoStop)) {
        a.lStatus = 83;
        return;
    }
    if (Nimm(a.bKVLIpoBeenden)) {
        a.lStatus = 86;
        return;
    }
    if (Nimm(a.bKVLIpoAbbrechen)) {
        a.lStatus = 88;
        return;
    }
    if (Nimm(a.bKVLSollGestopptWerden) | Nimm(a.bKVLSollGestopptWerden2)) {
        a.lStatus = t.lReferenzSchritt != 0 ? 36 : 22;
        t.lReferenzSchritt = 0;
        t.lFahrRest = 0;
        return;
    }
    if (Nimm(a.bKVLMacheReferenzfahrt)) {
        t.lReferenzSchritt = 31;
        t.lZaehler = 0;
        a.lStatus = 31;
        ++t.lReferenzSchritt;
        return;
    }
    // A gantry slave's start is its correction move onto the master's position;
    // the byte stays set until the move is done, and the master gets the answer.
    if (const uint8_t k = a.bKVLStarteAchse.load(); k != 0 && a.bGantrySlave.load() != 0) {
        if (t.lKorrekturRest == 0 && t.lKorrekturArt == 0) {
            t.lKorrekturArt = static_cast<int8_t>(k);
            t.lKorrekturRest = t.lSchrittDauer;
            return;
        }
        if (t.lKorrekturRest > 0 && --t.lKorrekturRest > 0) return;
        a.lKVLIstPosition = a.lKVLZielPosition.load();
        if (AchsData* m = a.pGantryMaster.load()) m->lStatus = t.lKorrekturArt == 3 ? 130 : 127;
        t.lKorrekturArt = 0;
        a.bKVLStarteAchse = 0;
        return;
    }
    if (Nimm(a.bKVLStarteAchse) || Nimm(a.bKVLStarteGeladeneAchse)) {
        t.lFahrRest = 2;
        a.lStatus = 18;
        return;
    }
    if (t.lFahrRest > 0 && --t.lFahrRest == 0) {
        a.lKVLIstPosition = a.lZielPosition.load();
        a.lStatus = 19;
        return;
    }
    if (t.lReferenzSchritt != 0 && ++t.lZaehler >= t.lSchrittDauer) {
        t.lZaehler = 0;
        if (t.lReferenzSchritt == 33) a.lKVLIstPosition = 1000 * (a.lAchsIndex + 1);
        a.lStatus = t.lReferenzSchritt;
        t.lReferenzSchritt = t.lReferenzSchritt == 33 ? 0 : t.lReferenzSchritt + 1;
    }
}

class IpoGantry : public AchsZyklusTest {
protected:
    void SetUp() override {
        for (auto& t : S2) t = tS2Antrieb{};
        for (auto& e : IpoAchsenTabelle) e = -1;
        UmgebungAufbauen(3, S2_TYP, TestS2);
        ZyklusZaehler.lZaehler10ms = 7000;
        ZyklusZaehler.lZyklusTick = 70000;
        for (int i = 0; i < 3; ++i) BereiteAchse(i);
        verlauf.assign(ANZAHL_ACHS_RECORDS, {});
    }
    void TearDown() override {
        UmgebungAbbauen();
        for (AchsData& a : atA) {
            a.pGantryMaster = nullptr;
            a.pGantrySlave = nullptr;
        }
        for (auto& e : IpoAchsenTabelle) e = -1;
    }

    static AchsData& BereiteAchse(int i) {
        AchsData& a = atA[i];
        a.lAntriebstyp = S2_TYP;
        a.bParameterUebernommen = 1;
        a.FreigabeMode = 1;
        a.Einschaltverfahrmode = 0;
        a.lEinschaltVerzoegerung = 2;
        a.lAusschaltVerzoegerung = 1;
        a.fSkalierung = 1.0f;
        a.fVerschiebungsFenster = 1.0f;
        a.lInkrementeProUmdrehung = 4096;
        a.lKopplungsEingang = 100 + i;
        a.lKopplungsAusgang = 200 + i;
        a.lStatus = 1;
        a.pGruppenStatus = &AchsGruppenStatusTabelle[0][i];
        return a;
    }

    // Axes 0 (master, role 11) and 1 (slave, role 12) as a gantry pair.
    static void GantryPaar() {
        atA[0].cGantryRolle = 11;
        atA[1].cGantryRolle = 12;
        ASSERT_EQ(PruefeAchsKopplung(), 0);
    }

    void Merken() {
        for (int i = 0; i < 3; ++i) {
            auto& v = verlauf[i];
            const int32_t s = atA[i].lStatus.load();
            if (v.empty() || v.back() != s) v.push_back(s);
        }
    }

    // One 10-ms cycle: the state machines, then the drive modules; the states
    // are recorded after each half.
    void Zyklus() {
        ZyklusZaehler.lZaehler10ms += 1;
        ZyklusZaehler.lZyklusTick += 10;
        AchsenBearbeiteZustandsmaschine();
        Merken();
        AchsenBearbeiteAntriebe();
        Merken();
    }
    bool ZyklenBis(int i, int32_t status, int grenze = 300) {
        for (int k = 0; k < grenze; ++k) {
            if (atA[i].lStatus.load() == status) return true;
            Zyklus();
        }
        return atA[i].lStatus.load() == status;
    }
    void Zyklen(int n) {
        for (int k = 0; k < n; ++k) Zyklus();
    }
    // The axes from power-on to state 7.
    void BisDisabled() {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(ZyklenBis(i, 7)) << i;
    }
    // Single axis i on (13).
    void Einschalten(int i) {
        atA[i].bSchalteEin = 1;
        ASSERT_TRUE(ZyklenBis(i, 13)) << i;
    }
    // Axes 0 and 1 from power-on to on (13).
    void BeideEin() {
        BisDisabled();
        Einschalten(0);
        Einschalten(1);
    }
    // Axes 0 and 1 into the interpolation (81), then stopped in it (84).
    void BeideIpoGestoppt() {
        for (int i = 0; i < 2; ++i) atA[i].bIpoStart = 1;
        ASSERT_TRUE(ZyklenBis(1, 81));
        for (int i = 0; i < 2; ++i) atA[i].bStoppeAchse = 1;
        ASSERT_TRUE(ZyklenBis(0, 84));
        ASSERT_TRUE(ZyklenBis(1, 84));
    }
    // The gantry pair from power-on to on: the master in 13.
    void GantryPaarEin() {
        GantryPaar();
        BisDisabled();
        atA[0].bSchalteEin = 1;
        atA[1].bSchalteEin = 1;
        ASSERT_TRUE(ZyklenBis(0, 13));
    }

    // `erwartet` appears in the recorded states of axis i in this order.
    ::testing::AssertionResult Durchlaufen(int i, const std::vector<int32_t>& erwartet) {
        const auto& v = verlauf[i];
        size_t k = 0;
        for (int32_t s : v)
            if (k < erwartet.size() && s == erwartet[k]) ++k;
        if (k == erwartet.size()) return ::testing::AssertionSuccess();
        std::string text;
        for (int32_t s : v) text += std::to_string(s) + " ";
        return ::testing::AssertionFailure() << "axis " << i << " missed state " << erwartet[k] << "; states: " << text;
    }
    bool Gesehen(int i, int32_t status) const {
        return std::find(verlauf[i].begin(), verlauf[i].end(), status) != verlauf[i].end();
    }

    std::vector<std::vector<int32_t>> verlauf;
};

// ---- interpolation ----------------------------------------------------------------------------------------

TEST_F(IpoGantry, InterpolationStartStopResumeAndEnd) {
    BeideEin();
    IpoAchsenTabelle[0] = 0;
    IpoAchsenTabelle[1] = 1;
    atA[0].bIpoStart = 3;
    atA[1].bIpoStart = 3;
    ASSERT_TRUE(ZyklenBis(0, 81));
    ASSERT_TRUE(ZyklenBis(1, 81));
    EXPECT_TRUE(Durchlaufen(0, {13, 80, 81}));
    EXPECT_TRUE(AchsStatusIstIpo(atA[0].lStatus.load()));

    // A stop: 82 with the stop command, the module's 83, then 84.
    atA[0].bStoppeAchse = 4;
    atA[0].lCountdown = 55;
    Zyklus();
    EXPECT_EQ(atA[0].bGestopptDurch[4].load(), 1);
    EXPECT_EQ(atA[0].bStoppeAchse.load(), 0);
    EXPECT_EQ(atA[0].lCountdown.load(), 0);
    ASSERT_TRUE(ZyklenBis(0, 84));
    EXPECT_TRUE(Durchlaufen(0, {81, 82, 83, 84}));
    EXPECT_EQ(atA[0].lStatusGestoppt.load(), 84);
    Zyklen(3);
    EXPECT_EQ(atA[0].lStatus.load(), 84);

    // The resume waits lIpoNeustartVerzoegerung passes in 134.
    atA[0].lIpoNeustartVerzoegerung = 2;
    atA[0].bFortsetzen = 3;
    ASSERT_TRUE(ZyklenBis(0, 81));
    EXPECT_TRUE(Durchlaufen(0, {84, 134, 80, 81}));
    EXPECT_EQ(atA[0].bFortsetzen.load(), 0);
    EXPECT_EQ(atA[0].bKVLIpoFortsetzen.load(), 0);  // consumed by the module

    // The end: 85 with the end command, the module's 86, then 20.
    atA[0].bIpoBeenden = 3;
    atA[1].bIpoBeenden = 3;
    ASSERT_TRUE(ZyklenBis(0, 20));
    ASSERT_TRUE(ZyklenBis(1, 20));
    EXPECT_TRUE(Durchlaufen(0, {81, 85, 86, 20}));
    EXPECT_TRUE(Durchlaufen(1, {81, 85, 86, 20}));
    EXPECT_FALSE(AchsStatusIstIpo(atA[0].lStatus.load()));
}

TEST_F(IpoGantry, RestartDelayCountsPassesInState134) {
    struct {
        int32_t verzoegerung;
        int passe;  // passes after the one that took the resume until 80
    } const faelle[] = {{0, 0}, {1, 1}, {4, 4}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.verzoegerung);
        AchsData& a = atA[2];
        a.lStatus = 84;
        a.lIpoNeustartVerzoegerung = f.verzoegerung;
        a.bFortsetzen = 1;
        AchseZustandsmaschine(a);
        for (int p = 0; p < f.passe; ++p) {
            EXPECT_EQ(a.lStatus.load(), 134) << p;
            EXPECT_EQ(a.bKVLIpoFortsetzen.load(), 0);
            AchseZustandsmaschine(a);
        }
        EXPECT_EQ(a.lStatus.load(), 80);
        EXPECT_EQ(a.bKVLIpoFortsetzen.load(), 1);
        a.bKVLIpoFortsetzen = 0;
    }
}

TEST_F(IpoGantry, ResumeWaitsUntilEveryInterpolatingAxisIsOn) {
    BeideEin();
    IpoAchsenTabelle[0] = 1;
    IpoAchsenTabelle[2] = 0;
    IpoAchsenTabelle[3] = 99;  // names no axis
    ASSERT_NO_FATAL_FAILURE(BeideIpoGestoppt());

    // Axis 2 is switched off inside the interpolation: 89, 90 with the
    // disable, the module's 91, then 92.
    atA[1].bSchalteAus = 1;
    ASSERT_TRUE(ZyklenBis(1, 92));
    EXPECT_TRUE(Durchlaufen(1, {84, 89, 90, 91, 92}));
    EXPECT_EQ(atA[1].bSchalteAus.load(), 0);
    EXPECT_EQ(atA[1].bOffDurch[1].load(), 1);
    EXPECT_TRUE(AchsStatusIstAus(atA[1].lStatus.load()));

    // Axis 1's resume stays pending while axis 2 is off.
    atA[0].lIpoNeustartVerzoegerung = 1;
    atA[0].bFortsetzen = 3;
    Zyklen(10);
    EXPECT_EQ(atA[0].lStatus.load(), 84);
    EXPECT_EQ(atA[0].bFortsetzen.load(), 3);

    // Axis 2 on again: 93 (delay), 94, 95 with the enable, the module's 96, 84.
    atA[1].bSchalteEin = 1;
    ASSERT_TRUE(ZyklenBis(1, 84));
    EXPECT_TRUE(Durchlaufen(1, {92, 93, 94, 95, 96, 84}));
    // Now axis 1 resumes.
    ASSERT_TRUE(ZyklenBis(0, 81));
    EXPECT_EQ(atA[0].bFortsetzen.load(), 0);
    EXPECT_TRUE(Durchlaufen(0, {84, 134, 80, 81}));
    EXPECT_EQ(atA[1].lStatus.load(), 84);
}

TEST_F(IpoGantry, AbortFromStoppedAndFromDisabledInterpolation) {
    BeideEin();
    ASSERT_NO_FATAL_FAILURE(BeideIpoGestoppt());
    atA[1].bSchalteAus = 1;
    ASSERT_TRUE(ZyklenBis(1, 92));

    atA[0].bIpoAbbrechen = 1;
    atA[1].bIpoAbbrechen = 1;
    ASSERT_TRUE(ZyklenBis(0, 20));
    ASSERT_TRUE(ZyklenBis(1, 20));
    EXPECT_TRUE(Durchlaufen(0, {84, 87, 88, 20}));
    EXPECT_TRUE(Durchlaufen(1, {92, 87, 88, 20}));
    EXPECT_EQ(atA[0].bIpoAbbrechen.load(), 0);
    EXPECT_EQ(atA[1].bIpoAbbrechen.load(), 0);
}

TEST_F(IpoGantry, RequestsInsideTheInterpolationStates) {
    AchsData& a = atA[2];
    // 81 ignores a switch-off; 84 marks a stop; 89..92 mark stops and offs.
    a.lStatus = 81;
    a.bSchalteAus = 5;
    AchseZustandsmaschine(a);
    EXPECT_EQ(a.lStatus.load(), 81);
    EXPECT_EQ(a.bSchalteAus.load(), 5);
    a.bSchalteAus = 0;

    a.lStatus = 84;
    a.bStoppeAchse = 2;
    AchseZustandsmaschine(a);
    EXPECT_EQ(a.lStatus.load(), 84);
    EXPECT_EQ(a.bGestopptDurch[2].load(), 1);
    EXPECT_EQ(a.bStoppeAchse.load(), 0);

    for (int32_t s : {89, 90, 91, 92}) {
        SCOPED_TRACE(s);
        a.lStatus = s;
        a.lStatusZeitstempel = ZyklusZaehler.lZaehler10ms.load();
        a.bStoppeAchse = 5;
        AchseZustandsmaschine(a);
        EXPECT_EQ(a.bGestopptDurch[5].load(), 1);
        EXPECT_EQ(a.bStoppeAchse.load(), 0);
        a.lStatus = s;
        a.bSchalteAus = 3;
        AchseZustandsmaschine(a);
        EXPECT_EQ(a.bOffDurch[3].load(), 1);
        EXPECT_EQ(a.bSchalteAus.load(), 0);
        // A switch-on refused while reason 3 is set is consumed.
        a.lStatus = 92;
        a.bSchalteEin = 1;
        AchseZustandsmaschine(a);
        EXPECT_EQ(a.lStatus.load(), 92);
        EXPECT_EQ(a.bSchalteEin.load(), 0);
        EXPECT_EQ(a.bEinschaltenAbgelehnt.load(), 1);
        a.bEinschaltenAbgelehnt = 0;
        a.bOffDurch[3] = 0;
        a.bGestopptDurch[5] = 0;
    }
}

// ---- gantry ---------------------------------------------------------------------------------------------

TEST_F(IpoGantry, GantrySwitchOnOfAnUnreferencedPair) {
    ASSERT_NO_FATAL_FAILURE(GantryPaarEin());
    EXPECT_TRUE(Durchlaufen(0, {7, 8, 106, 107, 11, 109, 110, 111, 13}));
    EXPECT_TRUE(Durchlaufen(1, {7, 8, 97, 98, 99}));
    EXPECT_EQ(atA[1].lStatus.load(), 99);
    EXPECT_FALSE(Gesehen(0, 129));  // no correction move without a pair reference
    EXPECT_EQ(atA[1].bKVLMacheFreigabe.load(), 0);
    EXPECT_TRUE(AchsStatusIstEin(atA[1].lStatus.load()));
}

TEST_F(IpoGantry, GantrySwitchOnOfAReferencedPairCorrectsTheSlave) {
    atA[0].bAbsolutGeber = 1;
    atA[1].bAbsolutGeber = 1;
    GantryPaar();
    BisDisabled();
    EXPECT_EQ(atA[0].bGantryReferenziert.load(), 1);
    EXPECT_EQ(atA[1].bGantryReferenziert.load(), 1);
    atA[0].lKVLIstPosition = 4711;
    atA[1].lKVLIstPosition = 4700;
    atA[0].bSchalteEin = 1;
    atA[1].bSchalteEin = 1;
    ASSERT_TRUE(ZyklenBis(0, 13));
    EXPECT_TRUE(Durchlaufen(0, {106, 107, 11, 109, 110, 129, 130, 13}));
    EXPECT_EQ(atA[1].lKVLZielPosition.load(), 4711);
    EXPECT_EQ(atA[1].lKVLIstPosition.load(), 4711);
    EXPECT_EQ(atA[1].lStatus.load(), 99);
    EXPECT_EQ(atA[1].bKVLStarteAchse.load(), 0);
}

TEST_F(IpoGantry, GantryHomingRunsMasterAndSlaveThroughTheirStates) {
    ASSERT_NO_FATAL_FAILURE(GantryPaarEin());
    ASSERT_EQ(atA[1].lStatus.load(), 99);
    for (auto& v : verlauf) v.clear();
    for (auto& t : S2) t.auftraege.clear();

    atA[0].bReferenzfahrt = 1;
    ASSERT_TRUE(ZyklenBis(0, 128));
    EXPECT_TRUE(Durchlaufen(0, {113, 114, 115, 31, 116, 32, 117, 33, 119, 120, 121, 124, 125, 126,
                                127, 128}));
    EXPECT_TRUE(Durchlaufen(1, {99, 30, 31, 102, 32, 103, 33, 104, 99}));
    EXPECT_EQ(atA[1].lStatus.load(), 99);
    // Normal coupling, reversed for the slave's homing, normal again.
    EXPECT_EQ(S2[0].auftraege, (std::vector<int>{2, 12, 2}));
    EXPECT_EQ(S2[1].auftraege, (std::vector<int>{11, 2, 11}));
    EXPECT_EQ(atA[0].bGantryFolger.load(), 0);
    EXPECT_EQ(atA[1].bGantryFolger.load(), 1);
    EXPECT_EQ(atA[0].lGantryPhase.load(), 0);
    EXPECT_EQ(atA[0].bGantryReferenzfahrt.load(), 1);
    EXPECT_EQ(atA[0].bReferenzfahrt.load(), 0);
    EXPECT_EQ(atA[1].bReferenzfahrt.load(), 0);
    // The pair is referenced, the slave stands on the master's position.
    EXPECT_EQ(atA[0].bReferenziert.load(), 1);
    EXPECT_EQ(atA[1].bReferenziert.load(), 1);
    EXPECT_EQ(atA[1].bPositionGueltig.load(), 1);
    EXPECT_EQ(atA[0].bGantryReferenziert.load(), 1);
    EXPECT_EQ(atA[1].bGantryReferenziert.load(), 1);
    EXPECT_EQ(atA[1].lKVLIstPosition.load(), atA[0].lKVLIstPosition.load());
    EXPECT_EQ(atA[0].lKVLIstPosition.load(), 1000);
    // 128 is at rest and takes the requests of the on state.
    atA[0].lZielPosition = 50;
    atA[0].bStarteAchse = 3;
    ASSERT_TRUE(ZyklenBis(0, 20));
}

TEST_F(IpoGantry, GantryHomingPhasesSetTheCouplingOutputs) {
    ASSERT_NO_FATAL_FAILURE(GantryPaarEin());
    atA[0].bReferenzfahrt = 2;
    ASSERT_TRUE(ZyklenBis(0, 31));
    EXPECT_EQ(atA[0].lGantryPhase.load(), 1);
    EXPECT_EQ(atA[1].bGantryFolger.load(), 1);
    EXPECT_EQ(atA[0].bReferenziert.load(), 0);
    EXPECT_EQ(atA[1].bReferenziert.load(), 0);
    EXPECT_EQ(atA[0].bKVLReferenzfahrtArt.load(), 1);
    ASSERT_TRUE(ZyklenBis(0, 121));
    EXPECT_EQ(atA[0].lGantryPhase.load(), 2);
    EXPECT_EQ(atA[0].bGantryFolger.load(), 1);
    EXPECT_EQ(atA[1].bGantryFolger.load(), 0);
    ASSERT_TRUE(ZyklenBis(0, 125));
    EXPECT_EQ(atA[0].lGantryPhase.load(), 0);
}

TEST_F(IpoGantry, MasterWaitsFiftyMillisecondsBeforeReversingTheCoupling) {
    GantryPaar();
    AchsData& m = atA[0];
    m.lStatus = 33;
    m.bGantryReferenzfahrt = 1;
    AchseZustandsmaschine(m);
    ASSERT_EQ(m.lStatus.load(), 119);
    EXPECT_EQ(m.bReferenziert.load(), 1);
    for (int k = 0; k < 5; ++k) {
        ZyklusZaehler.lZaehler10ms += 1;
        AchseZustandsmaschine(m);
        EXPECT_EQ(m.lStatus.load(), 119) << k;
    }
    ZyklusZaehler.lZaehler10ms += 1;
    AchseZustandsmaschine(m);
    EXPECT_EQ(m.lStatus.load(), 120);
    EXPECT_EQ(m.bKVLGantryAuftrag.load(), 12);
    EXPECT_EQ(atA[1].bKVLGantryAuftrag.load(), 2);
    // The coupled waits have no time limit.
    for (int k = 0; k < 50; ++k) {
        ZyklusZaehler.lZaehler10ms += 1;
        AchseZustandsmaschine(m);
    }
    EXPECT_EQ(m.lStatus.load(), 120);
    m.bKVLGantryAuftrag = 0;
    AchseZustandsmaschine(m);
    EXPECT_EQ(m.lStatus.load(), 120);  // the slave's order is still open
    atA[1].bKVLGantryAuftrag = 0;
    AchseZustandsmaschine(m);
    EXPECT_EQ(m.lStatus.load(), 121);
    EXPECT_EQ(atA[1].bReferenzfahrt.load(), 1);
}

TEST_F(IpoGantry, AStopDuringTheSlaveHomingEndsInThirtySevenAndHundred) {
    ASSERT_NO_FATAL_FAILURE(GantryPaarEin());
    S2[1].lSchrittDauer = 20;
    atA[0].bReferenzfahrt = 1;
    ASSERT_TRUE(ZyklenBis(0, 122));
    ASSERT_EQ(atA[1].lStatus.load(), 102);
    for (auto& v : verlauf) v.clear();
    atA[0].bStoppeAchse = 1;
    ASSERT_TRUE(ZyklenBis(0, 37));
    EXPECT_TRUE(Durchlaufen(0, {131, 133, 37}));
    EXPECT_TRUE(Durchlaufen(1, {102, 36, 105, 100}));
    EXPECT_EQ(atA[0].lStatusGestoppt.load(), 37);
    EXPECT_EQ(atA[1].lStatus.load(), 100);
    EXPECT_EQ(atA[1].lStatusGestoppt.load(), 0);
    EXPECT_EQ(atA[0].bGestopptDurch[1].load(), 1);
    // Back to the normal coupling.
    EXPECT_EQ(S2[0].auftraege.back(), 2);
    EXPECT_EQ(S2[1].auftraege.back(), 11);
    // The stopped slave resumes into 99.
    atA[1].bFortsetzen = 1;
    Zyklus();
    EXPECT_EQ(atA[1].lStatus.load(), 99);
}

TEST_F(IpoGantry, MasterFollowsAFaultedSlaveDuringTheCorrectionMove) {
    ASSERT_NO_FATAL_FAILURE(GantryPaarEin());
    S2[1].lSchrittDauer = 50;
    atA[0].bReferenzfahrt = 1;
    // The slave homes (slowly), then its correction move runs in 126.
    ASSERT_TRUE(ZyklenBis(0, 126, 1000));
    S2[1].bFehler = true;
    ASSERT_TRUE(ZyklenBis(0, 48));
    EXPECT_EQ(atA[1].lStatus.load(), 48);
}

TEST_F(IpoGantry, HomingWithCodeThreeOnAMasterRunsItAlone) {
    ASSERT_NO_FATAL_FAILURE(GantryPaarEin());
    for (auto& v : verlauf) v.clear();
    atA[0].bReferenzfahrt = 3;
    Zyklus();
    EXPECT_TRUE(Durchlaufen(0, {30}));
    EXPECT_EQ(atA[0].lGantryPhase.load(), 1);
    EXPECT_EQ(atA[0].bGantryReferenzfahrt.load(), 0);
    Zyklen(10);
    EXPECT_FALSE(Gesehen(0, 113));
    EXPECT_TRUE(S2[0].auftraege.empty());
}

TEST_F(IpoGantry, SlaveRequestsInItsOnAndStoppedStates) {
    GantryPaar();
    AchsData& s = atA[1];
    // 99: a stop goes to 100 and marks the reason.
    s.lStatus = 99;
    s.lCountdown = 9;
    s.bStoppeAchse = 3;
    AchseZustandsmaschine(s);
    EXPECT_EQ(s.lStatus.load(), 100);
    EXPECT_EQ(s.lStatusGestoppt.load(), 100);
    EXPECT_EQ(s.bGestopptDurch[3].load(), 1);
    EXPECT_EQ(s.lCountdown.load(), 0);
    // 100: a homing request is refused while reason 4 is set, and stays.
    s.bGestopptDurch[4] = 1;
    s.bReferenzfahrt = 3;
    AchseZustandsmaschine(s);
    EXPECT_EQ(s.lStatus.load(), 100);
    EXPECT_EQ(s.bStartAbgelehnt.load(), 1);
    EXPECT_EQ(s.bReferenzfahrt.load(), 3);
    EXPECT_EQ(s.bGestopptDurch[3].load(), 0);
    // With the reasons clear it returns to 99 without homing.
    s.bGestopptDurch[4] = 0;
    AchseZustandsmaschine(s);
    EXPECT_EQ(s.lStatus.load(), 99);
    EXPECT_EQ(s.bReferenzfahrt.load(), 0);
    // 99: a switch-off goes to 38.
    s.bSchalteAus = 5;
    AchseZustandsmaschine(s);
    EXPECT_EQ(s.lStatus.load(), 38);
    EXPECT_EQ(s.bOffDurch[5].load(), 1);
    // 97 and 98 switch off as well; 98 stops into 100.
    s.lStatus = 98;
    s.bStoppeAchse = 1;
    AchseZustandsmaschine(s);
    EXPECT_EQ(s.lStatus.load(), 100);
    s.lStatus = 97;
    s.bSchalteAus = 1;
    AchseZustandsmaschine(s);
    EXPECT_EQ(s.lStatus.load(), 38);
    // 99: take over the position and become ready.
    s.lStatus = 99;
    s.lStatusGestoppt = 100;
    s.bUebernehmePositionUndEin = 1;
    AchseZustandsmaschine(s);
    EXPECT_EQ(s.lStatusGestoppt.load(), 0);
    EXPECT_EQ(s.lStatus.load(), 99);  // 52 takes over and goes back to 99 for kind 1
}

TEST_F(IpoGantry, AMasterWithoutLinkedSlaveNeverTouchesOne) {
    AchsData& m = atA[0];
    m.cKopplungsArt = 1;
    m.bGantryMaster = 1;
    for (int32_t s : {108, 109, 110, 113, 114, 119, 120, 121, 124, 125, 127, 132, 133}) {
        SCOPED_TRACE(s);
        m.lStatus = s;
        ZyklusZaehler.lZaehler10ms += 10;
        AchseZustandsmaschine(m);
        AchseZustandsmaschine(m);
        m.bKVLGantryAuftrag = 0;
    }
    SUCCEED();
}

}  // namespace
