// The shared rows of the CiA-402 drive modules, with the choices the
// families make differently: the parameter requests during a move (whether
// new parameters drop a pending ramp request, whether new ramps mark the new
// speed before or after the list, whether new parameters at rest drop it),
// the disable request in an error state (the node stays or leaves for a
// given state), the time-out of a job-list entry (sent again or a state),
// and a drive fault during a motion; and the rows of the known node and of
// refused remote control. The families' own runs are in drive_families_test.cpp.
#include <gtest/gtest.h>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/intake.h"

namespace {

// States of a made-up family; the list builders note what they see.
enum : int32_t {
    T_INITIALISIERT = 13,
    T_FEHLER = 30,
    T_FEHLER_ERKANNT = 29,
    T_MOVE = 20,
    T_NEUE_ACHSWERTE = 37,
};

int gRampen = 0;
int gParameter = 0;
uint8_t gGeschwindigkeitBeimLaden = 0;

int32_t LadeRampe(tMCSD& k, AchsData& a) {
    ++gRampen;
    gGeschwindigkeitBeimLaden = a.bKVLNeueGeschwindigkeit.load();
    k.lSDOSubStep = 0;
    return 0;
}
int32_t LadeParameter(tMCSD& k, AchsData&) {
    ++gParameter;
    k.lSDOSubStep = 0;
    return 0;
}

tAntriebAnnahme Familie(bool parameterLoeschtRampen, bool geschwindigkeitZuerst) {
    return {3,  1,  2,  4,  14, 16, 33, T_MOVE, T_FEHLER_ERKANNT, T_NEUE_ACHSWERTE, LadeRampe, LadeParameter,
            parameterLoeschtRampen, geschwindigkeitZuerst};
}

class Annahme : public ::testing::Test {
protected:
    void SetUp() override {
        gRampen = 0;
        gParameter = 0;
        gGeschwindigkeitBeimLaden = 0;
        k.lAktionUndKommunikationStatus = T_MOVE;
        k.lAktionUndKommunikationStatusGespeichert = 0;
        k.lSDOSubStep = 7;
        k.lSDOSubStepAlt = 0;
        a.bKVLNeueAchsparameter = 0;
        a.bKVLNeueRampenBeimFahren = 0;
        a.bKVLNeueGeschwindigkeit = 0;
        a.bKVLMacheResetLeistungsteil = 0;
        a.bKVLMacheZuruecksetzenFreigabe = 0;
        a.bKVLMacheFreigabe = 0;
        a.bKVLPruefeObSlaveDa = 0;
        a.lStatus = 0;
    }
    static inline tMCSD k;
    static inline AchsData a;
};

TEST_F(Annahme, NewParametersDuringAMoveDropAPendingRampRequestOnlyWhereTheFamilyDoes) {
    for (const bool loescht : {true, false}) {
        SetUp();
        a.bKVLNeueAchsparameter = 1;
        a.bKVLNeueRampenBeimFahren = 1;
        AntriebParameterFahrt(k, a, Familie(loescht, false));
        EXPECT_EQ(gParameter, 1);
        EXPECT_EQ(gRampen, 0);
        EXPECT_EQ(a.bKVLNeueAchsparameter.load(), 0);
        EXPECT_EQ(a.bKVLNeueRampenBeimFahren.load(), loescht ? 0 : 1) << loescht;
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_NEUE_ACHSWERTE);
        EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), T_MOVE);
    }
}

TEST_F(Annahme, NewRampsDuringAMoveKeepTheSubStepAndMarkTheSpeedBeforeOrAfterTheList) {
    for (const bool zuerst : {true, false}) {
        SetUp();
        a.bKVLNeueRampenBeimFahren = 1;
        AntriebParameterFahrt(k, a, Familie(true, zuerst));
        EXPECT_EQ(gRampen, 1);
        EXPECT_EQ(gGeschwindigkeitBeimLaden, zuerst ? 1 : 0) << zuerst;
        EXPECT_EQ(a.bKVLNeueGeschwindigkeit.load(), 1);
        EXPECT_EQ(a.bKVLNeueRampenBeimFahren.load(), 0);
        EXPECT_EQ(k.lSDOSubStepAlt, 7);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_NEUE_ACHSWERTE);
        // The list is done: back to the move at its sub-step.
        AntriebZurueckNachListe(k);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_MOVE);
        EXPECT_EQ(k.lSDOSubStep.load(), 7);
    }
}

TEST_F(Annahme, ADisableInAnErrorStateIsAnsweredAtOnceAndLeavesOnlyWhereTheFamilyDoes) {
    for (const int32_t aus : {-1, static_cast<int32_t>(T_INITIALISIERT)}) {
        SetUp();
        k.lAktionUndKommunikationStatus = T_FEHLER;
        a.bKVLMacheZuruecksetzenFreigabe = 1;
        a.bKVLMacheFreigabe = 1;  // waits for the next call
        AntriebAnnahmeFehler(k, a, Familie(true, false), aus);
        EXPECT_EQ(a.lStatus.load(), ANTW_DISABLED);
        EXPECT_EQ(a.bKVLMacheZuruecksetzenFreigabe.load(), 0);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), aus < 0 ? T_FEHLER : T_INITIALISIERT) << aus;
        // The enable request of the next call reads the fault again (or is
        // taken by the state the node left for).
        if (aus < 0) {
            AntriebAnnahmeFehler(k, a, Familie(true, false), aus);
            EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_FEHLER_ERKANNT);
            EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), T_FEHLER);
            EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);
        }
    }
}

TEST_F(Annahme, NewParametersAtRestDropAPendingRampRequestOnlyWhenSwitchedOn) {
    for (const bool eingeschaltet : {false, true}) {
        SetUp();
        k.lAktionUndKommunikationStatus = T_INITIALISIERT;
        a.bKVLNeueRampen = 0;
        a.bKVLNeueAchsparameter = 1;
        a.bKVLNeueRampenBeimFahren = 1;
        EXPECT_TRUE(AntriebNimmRampenOderParameter(k, a, Familie(true, false), eingeschaltet));
        EXPECT_EQ(gParameter, 1);
        EXPECT_EQ(a.bKVLNeueRampenBeimFahren.load(), eingeschaltet ? 0 : 1) << eingeschaltet;
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_NEUE_ACHSWERTE);
        EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), T_INITIALISIERT);
    }
}

TEST_F(Annahme, TheInitialiseRequestOfAKnownNodeSavesItsState) {
    k.lAktionUndKommunikationStatus = 3;
    a.bKVLStarteHoleSlaveDeviceType = 0;
    a.bKVLStarteInitialisierung = 1;
    AntriebAnnahmeErkannt(k, a, Familie(true, false));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 4);
    EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), 3);
    EXPECT_EQ(k.lSDOSubStep.load(), 0);
    EXPECT_EQ(a.bKVLStarteInitialisierung.load(), 0);
}

TEST_F(Annahme, RefusedRemoteControlAnswersAResetAtOnceAndTakesEnableAndCheck) {
    constexpr int32_t GESPERRT = 43;
    k.lAktionUndKommunikationStatus = GESPERRT;
    a.bKVLMacheResetLeistungsteil = 1;
    a.bKVLMacheFreigabe = 1;
    AntriebAnnahmeRemoteGesperrt(k, a, Familie(true, false));
    EXPECT_EQ(a.lStatus.load(), ANTW_RESET_LEISTUNGSTEIL_OK);
    EXPECT_EQ(a.bKVLMacheResetLeistungsteil.load(), 0);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), GESPERRT);
    // The enable request waits for the next call: the enable, the state saved.
    AntriebAnnahmeRemoteGesperrt(k, a, Familie(true, false));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 14);
    EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), GESPERRT);
    EXPECT_EQ(a.bKVLMacheFreigabe.load(), 1);  // taken by the enable itself
    // A check request: the check, with the refused state saved.
    SetUp();
    k.lAktionUndKommunikationStatus = GESPERRT;
    a.bKVLPruefeObSlaveDa = 1;
    AntriebAnnahmeRemoteGesperrt(k, a, Familie(true, false));
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 2);
    EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), GESPERRT);
}

TEST_F(Annahme, AnUnansweredListEntryIsSentAgainOrEndsInTheFamilysState) {
    for (const int32_t zeit : {ANTRIEB_LISTE_WIEDERHOLEN, static_cast<int32_t>(23)}) {
        SetUp();
        k.atSDOListe[0] = SdoListenEintrag(0x6083, 0, 1000, 4);
        CanSdoListeSetzen(k, k.atSDOListe, 1);
        k.lAktionUndKommunikationStatus = T_NEUE_ACHSWERTE;
        k.lAnzahlWiederholenDaSdoPdoTimeout = 0;
        k.lSDOSubStep = 1;  // the entry is out, its answer never comes
        k.cSDOAntwortEmpfangen = 0;
        k.lSchrittTimeout = 0;
        EXPECT_FALSE(AntriebListeSchritt(k, 25, zeit));
        if (zeit == ANTRIEB_LISTE_WIEDERHOLEN) {
            EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), T_NEUE_ACHSWERTE);
            EXPECT_EQ(k.lSDOSubStep.load(), 0);
            EXPECT_EQ(k.lSDOListenPosition, 0);
            EXPECT_EQ(k.lAnzahlWiederholenDaSdoPdoTimeout.load(), 1);
        } else {
            EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), 23);
            EXPECT_EQ(k.lAnzahlWiederholenDaSdoPdoTimeout.load(), 0);
        }
    }
}

// The working step of a made-up family: sets a state and/or reports a fault.
int32_t gSchrittSetzt = -1;
bool gSchrittMeldetFehler = false;
void Schritt(tMCSD& k, AchsData& a) {
    if (gSchrittSetzt >= 0) AntriebZustand(k, gSchrittSetzt);
    if (gSchrittMeldetFehler) a.bKVLFehler = 1;
}

TEST_F(Annahme, AFaultDuringAMotionEndsInTheFaultStateUnlessTheStepSetItsOwnState) {
    static constexpr int32_t FAHRT[] = {T_MOVE, 21};
    const struct {
        int32_t zustand;
        bool fehler;
        int32_t setzt;
        bool meldet;
        int32_t danach;
    } faelle[] = {
        {T_MOVE, true, -1, false, T_FEHLER_ERKANNT},         // fault while moving
        {21, true, -1, false, T_FEHLER_ERKANNT},             // fault while stopping
        {T_MOVE, true, 41, false, 41},                       // the step's own state holds
        {T_INITIALISIERT, true, -1, false, T_INITIALISIERT},  // not a motion state
        {T_MOVE, false, -1, false, T_MOVE},                  // no fault
        {T_MOVE, false, -1, true, T_MOVE},                   // a fault seen only after the step
    };
    for (const auto& f : faelle) {
        SetUp();
        k.lAktionUndKommunikationStatus = f.zustand;
        a.bKVLFehler = f.fehler ? 1 : 0;
        gSchrittSetzt = f.setzt;
        gSchrittMeldetFehler = f.meldet;
        AntriebAusfuehrenMitFahrfehler(k, a, Schritt, FAHRT, 2, T_FEHLER_ERKANNT);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), f.danach) << f.zustand << " " << f.fehler << " " << f.setzt;
    }
}

}  // namespace
