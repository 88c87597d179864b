// The virtual axis (drive type 15): created by ErzeugeVirtuelleAchsen on an
// empty bus, brought up, enabled, moved, stopped and homed by the axis layer's
// state machine and services, with the drive step running once per simulated
// millisecond and the axis state machines every 10 ms, as in the real cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/configuration.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "runtime/runtime_init.h"
#include "drives/cia402/node_states.h"
#include "drives/servo/modules.h"
#include "drives/servo/virtual_axis.h"
#include "platform/platform.h"

namespace {

// ---- a recording wrapper around the module -------------------------------------------------------

// Per axis: number of module calls so far and the axis state written by each.
struct tModulProtokoll {
    uint64_t lAufrufe = 0;
    std::vector<int32_t> antworten;  // lStatus after every call
    // Calls (1-based) that found a start, stop or homing byte set, and the
    // position before the stop call.
    uint64_t lStartAufruf = 0, lStopAufruf = 0, lReferenzAufruf = 0;
    int32_t lPositionVorStop = 0;
};
tModulProtokoll Protokoll[ANZAHL_ACHS_RECORDS];

void ProtokollierteVirtuelleAchse(tMCSD& knoten, AchsData& achse) {
    tModulProtokoll& p = Protokoll[achse.lAchsIndex];
    const uint64_t aufruf = p.lAufrufe + 1;
    if (achse.bKVLStarteAchse.load() != 0) p.lStartAufruf = aufruf;
    if (achse.bKVLMacheReferenzfahrt.load() != 0) p.lReferenzAufruf = aufruf;
    if (achse.bKVLSollGestopptWerden.load() != 0) {
        p.lStopAufruf = aufruf;
        p.lPositionVorStop = achse.lKVLIstPosition.load();
    }
    VIRTUELL_Zustandsmaschine(knoten, achse);
    p.lAufrufe = aufruf;
    p.antworten.push_back(achse.lStatus.load());
}

// One 1-ms cycle: the node cycle runs the drive step of every node; every
// tenth cycle the axis state machines run first.
void Takt() {
    const uint32_t tick = ZyklusZaehler.lZyklusTick.fetch_add(1) + 1;
    if (tick % 10 == 0) {
        ZyklusZaehler.lZaehler10ms.fetch_add(1);
        AchsenBearbeiteZustandsmaschine();
    }
    CanZyklusAntriebsknoten();
}

class VirtuelleAchse : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        // Neither reset touches the drive-state history.
        for (AchsData& a : atA) {
            for (auto& e : a.KvlStatus) {
                e.Zeit = 0;
                e.KvlStatus = 0;
                e.KvlSubStatus = 0;
            }
        }
        ZyklusZaehler.lZyklusTick = 0;
        ZyklusZaehler.lZaehler10ms = 0;
        for (auto& p : Protokoll) p = tModulProtokoll{};
        AntriebsModulRegistrieren(15, ProtokollierteVirtuelleAchse);
        SimulationStarten(Takt);

        // An empty bus: 16 virtual axes, configured as after a power-on.
        ErzeugeVirtuelleAchsen();
        UebernehmeAntriebstypen();
        CanKnotenKonfigurieren(1);
        for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a) ASSERT_EQ(UebernehmeAchsParameter(a), UEBERNAHME_OK) << a;
    }
    void TearDown() override {
        SimulationBeenden();
        AntriebsModulRegistrieren(15, nullptr);
        // The parameter take-over of the set-up leaves requests on every
        // axis; the next test starts from records as at power-on.
        InitAchsData(-1, 1);
    }

    // Runs the cycle until `fertig` holds, at most `grenze` ms; true when it held.
    template <typename F>
    bool LaufeBis(F fertig, int grenze = 5000) {
        for (int ms = 0; ms < grenze; ++ms) {
            if (fertig()) return true;
            Sleep(1);
        }
        return fertig();
    }

    bool AlleBereit() {
        for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a)
            if (atA[a].lStatus.load() != AS_IST_DISABLED) return false;
        return true;
    }

    // Brings all axes up and switches axis `i` on (state 13).
    void Einschalten(int i) {
        ASSERT_TRUE(LaufeBis([&] { return AlleBereit(); }));
        atA[i].bSchalteEin = 1;
        ASSERT_TRUE(LaufeBis([&] { return atA[i].lStatus.load() == AS_ACHSE_IST_ON; }))
            << atA[i].lStatus.load() << " node " << atMCSD[i].lAktionUndKommunikationStatus.load();
        EXPECT_EQ(atMCSD[i].lAktionUndKommunikationStatus.load(), RQ3_IST_EINGESCHALTET);
    }

    // Speed and target through the axis services, in increments.
    void FahrauftragSetzen(int i, int32_t geschwindigkeit, int32_t ziel) {
        AchsData& a = atA[i];
        const float s = a.fSkalierung.load();
        ASSERT_GT(s, 0.0f);
        ASSERT_EQ(AchseSetzeGeschwindigkeit(i, static_cast<float>(geschwindigkeit) / s), ACHSE_OK);
        ASSERT_EQ(a.lKVLAktuellFrequenz.load(), geschwindigkeit);
        ASSERT_EQ(AchseSetzeZielPosition(i, 1, 0, static_cast<float>(ziel) / s), ACHSE_OK);
        ASSERT_EQ(a.lZielPosition.load(), ziel);
    }

    // The module call (1-based, counted over the whole test) in which the axis
    // state `status` was first written after call `ab`; 0 when never.
    static uint64_t AufrufMitAntwort(int i, int32_t status, uint64_t ab) {
        const auto& v = Protokoll[i].antworten;
        for (uint64_t n = ab; n < v.size(); ++n)
            if (v[n] == status) return n + 1;
        return 0;
    }
};

// ---- bring-up --------------------------------------------------------------------------------------

TEST_F(VirtuelleAchse, SixteenVirtualAxesInitialiseToReady) {
    ASSERT_EQ(AnzahlKonfigurierteAchsen(), 16);
    ASSERT_TRUE(LaufeBis([&] { return AlleBereit(); }));
    for (int a = 0; a < ANZAHL_ACHS_RECORDS; ++a) {
        EXPECT_EQ(atMCSD[a].lAktionUndKommunikationStatus.load(), RQ3_IST_INITIALISIERT) << a;
        EXPECT_EQ(atA[a].lKVLIstPosition.load(), 0) << a;
        EXPECT_NE(atA[a].bKVLReferenziert.load(), 0) << a;
        EXPECT_NE(atA[a].bKVLAntriebReferenziert.load(), 0) << a;
        EXPECT_EQ(atA[a].bKVLStarteInitialisierung.load(), 0) << a;
        EXPECT_EQ(atA[a].bKVLPruefeObSlaveDa.load(), 0) << a;
        EXPECT_EQ(atA[a].bKVLStarteHoleSlaveDeviceType.load(), 0) << a;
        EXPECT_EQ(AchseIstBereit(a), 2) << a;
        // The module answered present and initialised on its way.
        EXPECT_NE(AufrufMitAntwort(a, AS_ACHSE_IST_VORHANDEN, 0), 0u) << a;
        EXPECT_NE(AufrufMitAntwort(a, AS_ACHSE_IST_INITIALISIERT, 0), 0u) << a;
    }
}

TEST_F(VirtuelleAchse, InitialisationWaitsForTheParameterSet) {
    AchsData& a = atA[5];
    a.bParameterUebernommen = 0;
    // The axis layer itself waits in state 1; raise its requests by hand.
    a.bKVLPruefeObSlaveDa = 1;
    Sleep(1);
    a.bKVLStarteInitialisierung = 1;
    Sleep(20);
    EXPECT_EQ(atMCSD[5].lAktionUndKommunikationStatus.load(), RQ3_LESE_DRIVE_DATA_TRENNZEIT);
    EXPECT_EQ(a.bKVLStarteInitialisierung.load(), 1);
    a.bParameterUebernommen = 1;
    Sleep(1);
    EXPECT_EQ(atMCSD[5].lAktionUndKommunikationStatus.load(), RQ3_IST_INITIALISIERT);
    EXPECT_EQ(a.bKVLStarteInitialisierung.load(), 0);
}

// ---- moves -----------------------------------------------------------------------------------------

// 10,000 increments at 5,000 increments per second: 5 increments per call.
// The call that takes the start makes the first step, so call 2000 reaches
// 10,000 exactly; the end test is "beyond the target", so call 2001 steps past,
// sets the target and changes to state 41, and call 2002 answers 19.
TEST_F(VirtuelleAchse, MoveOnAxisTwoEndsInCall2002) {
    constexpr int ACHSE = 1;  // axis 2
    Einschalten(ACHSE);
    FahrauftragSetzen(ACHSE, 5000, 10000);
    AchsData& a = atA[ACHSE];
    ASSERT_EQ(a.lKVLIstPosition.load(), 0);
    EXPECT_EQ(a.cFahrtrichtung.load(), 1);

    a.bStarteAchse = 1;
    ASSERT_TRUE(LaufeBis([&] { return a.lStatus.load() == AS_ACHSE_IST_IN_POSITION; }, 3000));

    const uint64_t vorStart = Protokoll[ACHSE].lStartAufruf - 1;  // calls before the taking one
    ASSERT_GT(Protokoll[ACHSE].lStartAufruf, 0u);
    const auto& v = Protokoll[ACHSE].antworten;
    EXPECT_EQ(v[vorStart], AS_ACHSE_LAEUFT);  // the taking call already moves
    EXPECT_EQ(AufrufMitAntwort(ACHSE, AS_ACHSE_HAT_ZIELPOSITION_ERREICHT, vorStart) - vorStart, 2002u);
    EXPECT_EQ(a.lKVLIstPosition.load(), 10000);
    EXPECT_EQ(a.lKVLZielPosition.load(), 10000);
    EXPECT_EQ(atMCSD[ACHSE].lAktionUndKommunikationStatus.load(), RQ3_IST_EINGESCHALTET);
}

// A speed set through the axis services while the axis moves reaches the
// simulated move in increments per second, as one set at rest: 30,000
// increments per second are 30 increments per call from the next call on.
TEST_F(VirtuelleAchse, SpeedSetDuringAMoveKeepsIncrementsPerSecond) {
    constexpr int ACHSE = 2;
    Einschalten(ACHSE);
    FahrauftragSetzen(ACHSE, 5000, 1000000);
    AchsData& a = atA[ACHSE];
    a.bStarteAchse = 1;
    ASSERT_TRUE(LaufeBis([&] { return a.lKVLIstPosition.load() >= 1000; }, 1000));
    ASSERT_EQ(a.lStatus.load(), AS_ACHSE_LAEUFT);

    ASSERT_EQ(AchseSetzeGeschwindigkeit(ACHSE, 30000.0f / a.fSkalierung.load()), ACHSE_OK);
    EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 30000);
    const int32_t vorher = a.lKVLIstPosition.load();
    Sleep(100);
    EXPECT_EQ(a.lKVLIstPosition.load() - vorher, 100 * 30);
    EXPECT_EQ(a.lStatus.load(), AS_ACHSE_LAEUFT);
}

TEST_F(VirtuelleAchse, MoveStepsFollowTheSpeedAndDirection) {
    struct tFall {
        int32_t frequenz, start, ziel;
        uint8_t positiv;
    };
    const tFall faelle[] = {
        {0, 0, 3, 1},                        // speed 0 still moves 1 per call
        {999, 0, 3, 1},                      // below 1000 inc/s: 1 per call
        {5000, 0, 12, 1},                    // 5, 10, 15 beyond 12
        {5000, 0, 15, 1},                    // lands on the target: one more step
        {5000, 100, 88, 0},                  // downwards
        {5000, 7, 7, 0},                     // at the target, downwards: the first step passes it
        {-4000, 0, 2, 1},                    // a negative speed counts as below 1
        {80000, 2147483600, INT32_MAX, 1},   // near the ends of the range: no overflow
        {80000, -2147483600, INT32_MIN, 0},
    };
    for (const tFall& f : faelle) {
        tMCSD& k = atMCSD[3];
        AchsData& a = atA[3];
        k.lAktionUndKommunikationStatus = RQ3_IST_EINGESCHALTET;
        a.lKVLIstPosition = f.start;
        a.lZielPosition = f.ziel;
        a.cFahrtrichtung = static_cast<int8_t>(f.positiv);
        a.lKVLAktuellFrequenz = f.frequenz;
        a.bKVLStarteAchse = 1;
        int aufruf = 0;
        while (aufruf < 100) {
            ++aufruf;
            VIRTUELL_Zustandsmaschine(k, a);
            if (a.lStatus.load() == AS_ACHSE_HAT_ZIELPOSITION_ERREICHT) break;
            EXPECT_EQ(a.lStatus.load(), AS_ACHSE_LAEUFT);
        }
        const int64_t weg = f.ziel > f.start ? int64_t{f.ziel} - f.start : int64_t{f.start} - f.ziel;
        const int64_t schritt = VIRTUELL_Schrittweite(f.frequenz);
        // Steps until strictly beyond the target, plus the answering call.
        const int erwartet = static_cast<int>(weg / schritt) + 2;
        EXPECT_EQ(aufruf, erwartet) << f.frequenz << " " << f.start << " -> " << f.ziel;
        EXPECT_EQ(a.lKVLIstPosition.load(), f.ziel);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), RQ3_IST_EINGESCHALTET);
    }
}

TEST_F(VirtuelleAchse, StepWidth) {
    EXPECT_EQ(VIRTUELL_Schrittweite(0), 1);
    EXPECT_EQ(VIRTUELL_Schrittweite(999), 1);
    EXPECT_EQ(VIRTUELL_Schrittweite(1999), 1);
    EXPECT_EQ(VIRTUELL_Schrittweite(2000), 2);
    EXPECT_EQ(VIRTUELL_Schrittweite(80000), 80);
    EXPECT_EQ(VIRTUELL_Schrittweite(-5000), 1);
}

// ---- stop ---------------------------------------------------------------------------------------------

TEST_F(VirtuelleAchse, StopDuringAMoveEndsAtOnceWith22) {
    constexpr int ACHSE = 1;
    Einschalten(ACHSE);
    FahrauftragSetzen(ACHSE, 5000, 10000);
    AchsData& a = atA[ACHSE];
    a.bStarteAchse = 1;
    ASSERT_TRUE(LaufeBis([&] { return a.lStatus.load() == AS_ACHSE_LAEUFT; }));
    Sleep(100);
    a.bStoppeAchse = 3;  // a sequence-program stop
    ASSERT_TRUE(LaufeBis([&] { return Protokoll[ACHSE].lStopAufruf != 0; }));
    const int32_t positionBeimStop = Protokoll[ACHSE].lPositionVorStop;
    EXPECT_EQ(Protokoll[ACHSE].antworten[Protokoll[ACHSE].lStopAufruf - 1], AS_ACHSE_WURDE_GESTOPPT);
    EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 0);
    // The move ends where it was; no further step.
    EXPECT_EQ(a.lKVLIstPosition.load(), positionBeimStop);
    EXPECT_GT(positionBeimStop, 0);
    EXPECT_LT(positionBeimStop, 10000);
    EXPECT_EQ(atMCSD[ACHSE].lAktionUndKommunikationStatus.load(), RQ3_IST_EINGESCHALTET);
    ASSERT_TRUE(LaufeBis([&] { return a.lStatus.load() == AS_IST_GESTOPPT_MIT_FAHRAUFTRAG; }));
}

TEST_F(VirtuelleAchse, StopCodesChooseStopOrQuickStop) {
    for (int8_t code : {1, 2, 3, 4, 5, 6, 7}) {
        tMCSD& k = atMCSD[0];
        AchsData& a = atA[0];
        k.lAktionUndKommunikationStatus = RQ3_MOVE_ACHSE;
        a.lKVLIstPosition = 0;
        a.lZielPosition = 1000;
        a.cFahrtrichtung = 1;
        a.bKVLSollGestopptWerden = code;
        a.bHistorieAktiv = 1;
        for (auto& e : a.KvlStatus) e.KvlStatus = -1;
        VIRTUELL_Zustandsmaschine(k, a);
        EXPECT_EQ(a.lStatus.load(), AS_ACHSE_WURDE_GESTOPPT) << int{code};
        EXPECT_EQ(a.lKVLIstPosition.load(), 0) << int{code};
        // History: state 20 at the start, 15 at the end.
        EXPECT_EQ(a.KvlStatus[0].KvlStatus.load(), RQ3_IST_EINGESCHALTET);
        EXPECT_EQ(a.KvlStatus[1].KvlStatus.load(), RQ3_MOVE_ACHSE);
        EXPECT_EQ(a.KvlStatus[2].KvlStatus.load(), -1);
    }
}

// ---- enable, disable, reset -----------------------------------------------------------------------------

TEST_F(VirtuelleAchse, EnableAndDisableAnswerInTheTakingCall) {
    struct tFall {
        int32_t zustand;
        bool freigabe;  // else disable
        uint8_t wert;
        int32_t antwort;  // -1: lStatus untouched
        int32_t danach;
    };
    const tFall faelle[] = {
        {RQ3_IST_INITIALISIERT, true, 1, AS_ACHSE_WURDE_ON_GESCHALTET, RQ3_IST_EINGESCHALTET},
        {RQ3_IST_INITIALISIERT, true, 2, AS_ACHSE_MESSMODE_WURDE_DEAKTIVIERT, RQ3_IST_EINGESCHALTET},
        {RQ3_IST_INITIALISIERT, false, 1, AS_ACHSE_WURDE_DISABLED, RQ3_IST_INITIALISIERT},
        {RQ3_IST_INITIALISIERT, false, 2, AS_ACHSE_WURDE_DISABLED, RQ3_IST_INITIALISIERT},
        {RQ3_IST_INITIALISIERT, false, 9, -1, RQ3_IST_INITIALISIERT},
        {RQ3_IST_EINGESCHALTET, false, 1, AS_ACHSE_WURDE_DISABLED, RQ3_IST_INITIALISIERT},
        {RQ3_IST_EINGESCHALTET, false, 2, AS_ACHSE_MESSMODE_WURDE_AKTIVIERT, RQ3_IST_INITIALISIERT},
        {RQ3_IST_EINGESCHALTET, false, 9, -1, RQ3_IST_INITIALISIERT},
        {RQ3_MACHE_FREIGABE_DER_ACHSE, false, 2, AS_ACHSE_MESSMODE_WURDE_AKTIVIERT, RQ3_IST_INITIALISIERT},
    };
    for (const tFall& f : faelle) {
        tMCSD& k = atMCSD[0];
        AchsData& a = atA[0];
        k.lAktionUndKommunikationStatus = f.zustand;
        a.lStatus = 1234;
        (f.freigabe ? a.bKVLMacheFreigabe : a.bKVLMacheZuruecksetzenFreigabe) = f.wert;
        VIRTUELL_Zustandsmaschine(k, a);
        EXPECT_EQ(a.lStatus.load(), f.antwort < 0 ? 1234 : f.antwort) << f.zustand << " " << int{f.wert};
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), f.danach) << f.zustand << " " << int{f.wert};
        EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);
        EXPECT_EQ(a.bKVLMacheZuruecksetzenFreigabe.load(), 0);
    }
}

TEST_F(VirtuelleAchse, SwitchOnAndOffThroughTheAxisLayer) {
    Einschalten(4);
    atA[4].bSchalteAus = 1;
    ASSERT_TRUE(LaufeBis([&] { return atA[4].lStatus.load() == AS_IST_DISABLED; }));
    EXPECT_EQ(atMCSD[4].lAktionUndKommunikationStatus.load(), RQ3_IST_INITIALISIERT);
    EXPECT_NE(AufrufMitAntwort(4, AS_ACHSE_WURDE_DISABLED, 0), 0u);
}

TEST_F(VirtuelleAchse, FaultPathAndPowerStageReset) {
    tMCSD& k = atMCSD[0];
    AchsData& a = atA[0];
    k.lAktionUndKommunikationStatus = RQ3_IST_EINGESCHALTET;
    a.bKVLFehler = 1;
    const int32_t weg[] = {RQ3_FEHLER_LEISTUNGSTEIL_ERKANNT, RQ3_LEISTUNGSTEIL_HOLE_ERROR_CODE,
                           RQ3_FEHLER_LEISTUNGSTEIL};
    for (int32_t z : weg) {
        VIRTUELL_Zustandsmaschine(k, a);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), z);
    }
    EXPECT_EQ(a.lStatus.load(), AS_ACHSE_STOERUNG_ERKANNT);
    EXPECT_EQ(k.lAktionUndKommunikationStatusGespeichert.load(), RQ3_IST_INITIALISIERT);
    EXPECT_EQ(a.bKVLFehler.load(), 1);  // the module never touches it

    // Disable in the fault state answers 39 and stays.
    a.bKVLMacheZuruecksetzenFreigabe = 1;
    VIRTUELL_Zustandsmaschine(k, a);
    EXPECT_EQ(a.lStatus.load(), AS_ACHSE_WURDE_DISABLED);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), RQ3_FEHLER_LEISTUNGSTEIL);

    // Enable reports the fault again.
    a.bKVLMacheFreigabe = 1;
    for (int i = 0; i < 3; ++i) VIRTUELL_Zustandsmaschine(k, a);
    EXPECT_EQ(a.bKVLMacheFreigabe.load(), 0);
    EXPECT_EQ(a.lStatus.load(), AS_ACHSE_STOERUNG_ERKANNT);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), RQ3_FEHLER_LEISTUNGSTEIL);

    // Reset: 78 and back to initialised in one call.
    a.bKVLFehler = 0;
    a.bKVLMacheResetLeistungsteil = 1;
    VIRTUELL_Zustandsmaschine(k, a);
    EXPECT_EQ(a.lStatus.load(), AS_MACHE_RESET_LEISTUNGSTEIL_IST_OK);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), RQ3_IST_INITIALISIERT);
    EXPECT_EQ(a.bKVLMacheResetLeistungsteil.load(), 0);
}

TEST_F(VirtuelleAchse, ParameterAndRampRequestsAreTakenWithoutEffect) {
    tMCSD& k = atMCSD[0];
    AchsData& a = atA[0];
    for (int32_t zustand : {RQ3_IST_INITIALISIERT, RQ3_IST_EINGESCHALTET}) {
        k.lAktionUndKommunikationStatus = zustand;
        a.lStatus = 1234;
        a.lKVLIstPosition = 77;
        a.bKVLNeueRampen = 1;
        a.bKVLNeueAchsparameter = 1;
        a.bG142Anforderung = 1;
        a.bG143Anforderung = 1;
        int aufrufe = 0;
        while ((a.bKVLNeueRampen.load() | a.bKVLNeueAchsparameter.load() | a.bG142Anforderung.load() |
                a.bG143Anforderung.load()) != 0 &&
               aufrufe < 10) {
            VIRTUELL_Zustandsmaschine(k, a);
            ++aufrufe;
        }
        EXPECT_EQ(aufrufe, 4) << zustand;  // one per call
        EXPECT_EQ(a.lStatus.load(), 1234);
        EXPECT_EQ(a.lKVLIstPosition.load(), 77);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), zustand);
    }
    // During a move: parameters and ramps are cleared, the move goes on.
    k.lAktionUndKommunikationStatus = RQ3_MOVE_ACHSE;
    a.lKVLIstPosition = 0;
    a.lZielPosition = 100000;
    a.cFahrtrichtung = 1;
    a.lKVLAktuellFrequenz = 1000;
    a.bKVLNeueAchsparameter = 1;
    a.bKVLNeueRampenBeimFahren = 1;
    VIRTUELL_Zustandsmaschine(k, a);
    EXPECT_EQ(a.bKVLNeueAchsparameter.load(), 0);
    EXPECT_EQ(a.bKVLNeueRampenBeimFahren.load(), 0);
    EXPECT_EQ(a.lKVLIstPosition.load(), 1);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), RQ3_MOVE_ACHSE);
}

// ---- homing ------------------------------------------------------------------------------------------------

TEST_F(VirtuelleAchse, HomingThroughTheAxisLayerTakesTheHomePosition) {
    constexpr int ACHSE = 6;
    Einschalten(ACHSE);
    AchsData& a = atA[ACHSE];
    a.lReferenzpunkt = 4321;
    a.lKVLIstPosition = 99;
    a.bReferenzfahrt = 1;
    ASSERT_TRUE(LaufeBis([&] { return Protokoll[ACHSE].lReferenzAufruf != 0; }));
    Sleep(1);
    const uint64_t vorher = Protokoll[ACHSE].lReferenzAufruf - 1;
    // Call 1 takes it (17 -> 18), call 2 answers 33.
    EXPECT_EQ(Protokoll[ACHSE].antworten[vorher + 1], AS_ACHSE_REFERENZFAHRT_BEENDET);
    EXPECT_NE(Protokoll[ACHSE].antworten[vorher], AS_ACHSE_REFERENZFAHRT_BEENDET);
    EXPECT_EQ(a.lKVLIstPosition.load(), 4321);
    ASSERT_TRUE(LaufeBis([&] { return a.lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG; }));
    EXPECT_NE(a.bReferenziert.load(), 0);
}

TEST_F(VirtuelleAchse, SetHomeAndHomingStop) {
    tMCSD& k = atMCSD[0];
    AchsData& a = atA[0];
    // A homing run (1) goes to the home position, a set-home (2) to the
    // set-home position times the scale, saturated; neither changes the
    // home position.
    const struct {
        int8_t art;
        float setzPosition;
        float skalierung;
        int32_t position;
    } faelle[] = {
        {1, 7.0f, 100.0f, -50},
        {2, 7.0f, 100.0f, 700},
        {2, -2.5f, 10.0f, -25},
        {2, 3.0e9f, 1.0f, INT32_MAX},
    };
    const float skalierungVorher = a.fSkalierung.load();
    for (const auto& f : faelle) {
        SCOPED_TRACE(::testing::Message() << int{f.art} << " " << f.setzPosition);
        k.lAktionUndKommunikationStatus = RQ3_IST_EINGESCHALTET;
        a.lReferenzpunkt = -50;
        a.fReferenzSetzPosition = f.setzPosition;
        a.fSkalierung = f.skalierung;
        a.lKVLIstPosition = 99;
        a.bKVLReferenziert = 0;
        a.bKVLReferenzfahrtArt = f.art;
        a.bKVLMacheReferenzfahrt = f.art;
        VIRTUELL_Zustandsmaschine(k, a);
        EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), RQ3_MACHE_REFERENZFAHRT);
        EXPECT_EQ(a.bKVLMacheReferenzfahrt.load(), 0);
        VIRTUELL_Zustandsmaschine(k, a);
        EXPECT_EQ(a.lKVLIstPosition.load(), f.position);
        EXPECT_EQ(a.lReferenzpunkt.load(), -50);
        EXPECT_EQ(a.bKVLReferenziert.load(), 1);
        EXPECT_EQ(a.lStatus.load(), AS_ACHSE_REFERENZFAHRT_BEENDET);
    }
    a.bKVLReferenzfahrtArt = 0;
    a.fSkalierung = skalierungVorher;

    // A stop between the two calls answers 36 and restores the speed.
    a.lKVLIstPosition = 10;
    a.lGeschwindigkeit = 2500;
    a.lKVLAktuellFrequenz = 7;
    a.bKVLMacheReferenzfahrt = 1;
    VIRTUELL_Zustandsmaschine(k, a);
    a.bKVLSollGestopptWerden = 1;
    VIRTUELL_Zustandsmaschine(k, a);
    EXPECT_EQ(a.lStatus.load(), AS_ACHSE_REFERENZFAHRT_WURDE_GESTOPPT);
    EXPECT_EQ(a.lKVLAktuellFrequenz.load(), 2500);
    EXPECT_EQ(a.lKVLIstPosition.load(), 10);
    EXPECT_EQ(a.bKVLSollGestopptWerden.load(), 0);
    EXPECT_EQ(k.lAktionUndKommunikationStatus.load(), RQ3_IST_EINGESCHALTET);
}

// ---- state history ---------------------------------------------------------------------------------------

TEST_F(VirtuelleAchse, HistoryOnlyWhileSwitchedOn) {
    tMCSD& k = atMCSD[2];
    AchsData& a = atA[2];
    k.lAktionUndKommunikationStatus = RQ3_IST_INITIALISIERT;
    a.bHistorieAktiv = 0;
    a.bKVLMacheFreigabe = 1;
    VIRTUELL_Zustandsmaschine(k, a);
    for (const auto& e : a.KvlStatus) EXPECT_EQ(e.KvlStatus.load(), 0);

    a.bHistorieAktiv = 1;
    ZyklusZaehler.lZyklusTick = 500;
    a.bKVLMacheZuruecksetzenFreigabe = 1;
    VIRTUELL_Zustandsmaschine(k, a);  // start: 15 recorded; end: 13 recorded
    EXPECT_EQ(a.KvlStatus[0].KvlStatus.load(), RQ3_IST_INITIALISIERT);
    EXPECT_EQ(a.KvlStatus[1].KvlStatus.load(), RQ3_IST_EINGESCHALTET);
    EXPECT_EQ(a.KvlStatus[0].Zeit.load(), 500u);
    EXPECT_EQ(a.KvlStatus[0].KvlSubStatus.load(), 0);
    // No change: no entry.
    VIRTUELL_Zustandsmaschine(k, a);
    EXPECT_EQ(a.KvlStatus[2].KvlStatus.load(), 0);
    EXPECT_EQ(a.KvlStatus[2].Zeit.load(), 0u);
}

TEST(KvlStatusHistorie, KeepsTheNewestTwentyEntries) {
    tMCSD k{};
    AchsData& a = atA[9];
    for (auto& e : a.KvlStatus) {
        e.Zeit = 0;
        e.KvlStatus = 0;
        e.KvlSubStatus = 0;
    }
    for (int i = 1; i <= 25; ++i) {
        ZyklusZaehler.lZyklusTick = static_cast<uint32_t>(1000 + i);
        k.lAktionUndKommunikationStatus = i;
        k.lSDOSubStep = i % 3;
        KvlStatusHistorieEintragen(k, a);
    }
    for (int j = 0; j < KVL_HISTORIE_EINTRAEGE; ++j) {
        EXPECT_EQ(a.KvlStatus[j].KvlStatus.load(), 25 - j);
        EXPECT_EQ(a.KvlStatus[j].KvlSubStatus.load(), (25 - j) % 3);
        EXPECT_EQ(a.KvlStatus[j].Zeit.load(), static_cast<uint32_t>(1025 - j));
    }
    // Only the sub-step changes: that is an entry too.
    k.lSDOSubStep = 7;
    KvlStatusHistorieEintragen(k, a);
    EXPECT_EQ(a.KvlStatus[0].KvlSubStatus.load(), 7);
    EXPECT_EQ(a.KvlStatus[1].KvlSubStatus.load(), 25 % 3);
}

// ---- tables ------------------------------------------------------------------------------------------------

TEST(RQ3Zustaende, NameTableAndFamilyLimits) {
    EXPECT_STREQ(RQ3_ZustandsNamen[0], "0 IST_IN_GRUNDSTELLUNG");
    EXPECT_STREQ(RQ3_ZustandsNamen[13], "13 IST_INITIALISIERT");
    EXPECT_STREQ(RQ3_ZustandsNamen[41], "41 MOVE_ACHSE_POSITION_ERREICHT");
    EXPECT_STREQ(RQ3_ZustandsNamen[45], "45 QUICKSTOPP_WARTE_BIS_ACHSE_STEHT");
    for (int z = 0; z < RQ3_ANZAHL_ZUSTAENDE; ++z) {
        const char* name = RQ3_ZustandsName(z);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::atoi(name), z);
        EXPECT_LT(std::strlen(name), static_cast<size_t>(RQ3_ZUSTANDS_NAMEN_LAENGE));
    }
    EXPECT_EQ(RQ3_ZustandsName(46), nullptr);
    EXPECT_EQ(RQ3_ZustandsName(-1), nullptr);

    const int32_t erwartet[7] = {80000, 1, 1, 16000, 8388607, 1, 1};
    const int32_t* g = RQ3_FamilienGrenzen();
    ASSERT_NE(g, nullptr);
    for (int32_t typ : {15, 30, 31}) {
        EXPECT_EQ(AntriebsFamilienGrenzen(typ), g) << typ;
        for (int w = 0; w < 7; ++w) EXPECT_EQ(AntriebsFamilienGrenzWort(typ, w), erwartet[w]) << typ << " " << w;
    }
}

}  // namespace
