// An EPOS2 on node 1 of the simulated bus, driven end to end by the control
// cycle in basic mode: the node cycle runs the drive module every
// millisecond, the axis state machine every 10 ms, and the test only uses the
// axis layer's services and request bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/configuration.h"
#include "can/driver.h"
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "core/texts.h"
#include "drives/cia402/epos.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "sim/cia402_drive.h"
#include "support/error_history_stand_in.h"
#include "support/sim_wait.h"
#include "recorded_module_fixture.h"

namespace {

class EposAchse : public AufgezeichnetesModulTest {
protected:
    // One axis, an EPOS on node 1, run by the EPOS module itself.
    void SetUp() override {
        AchseStarten(EPOS_ANTRIEBSTYP,
                     [&] { antrieb = std::make_unique<SimCia402Antriebssim>(1, EposPersoenlichkeit(true)); });
    }

    void TearDown() override {
        SimulationBeenden();
        antrieb.reset();
        Aufraeumen();
    }

    static int32_t Status() { return atA[0].lStatus.load(); }
    // Waits for an axis state; records every state seen on the way.
    bool WarteAufStatus(int32_t status, int ms = 5000) {
        return WarteAuf(
            [&] {
                const int32_t s = Status();
                if (gesehen.empty() || gesehen.back() != s) gesehen.push_back(s);
                return s == status;
            },
            ms);
    }
    bool Gesehen(int32_t status) const {
        for (int32_t s : gesehen)
            if (s == status) return true;
        return false;
    }
    std::string Verlauf() const {
        std::string t;
        for (int32_t s : gesehen) t += std::to_string(s) + " ";
        return t + "(node " + std::to_string(Knoten()) + ")";
    }

    void Bereit() {
        ASSERT_TRUE(WarteAufStatus(AS_IST_DISABLED, 20000)) << Verlauf();
        // The module sends the axis values once more before it settles.
        ASSERT_TRUE(WarteAuf([] { return Knoten() == EPOS_INITIALISIERT; }, 1000)) << Verlauf();
        EXPECT_EQ(AchseIstBereit(0), 2);
    }
    void Einschalten() {
        Bereit();
        ASSERT_EQ(AchsenSchalteEin(1), 0);
        ASSERT_TRUE(WarteAufStatus(AS_ACHSE_IST_ON)) << Verlauf();
        EXPECT_EQ(Knoten(), EPOS_EINGESCHALTET);
        EXPECT_EQ(antrieb->Zustand402(), SimCia402Antriebssim::Geraetezustand::Freigegeben);
    }

    std::unique_ptr<SimCia402Antriebssim> antrieb;
    std::vector<int32_t> gesehen;
};

TEST_F(EposAchse, StartUpReachesReady) {
    Bereit();
    EXPECT_STREQ(atMCSD[0].acDeviceName, "EPOS2");
    EXPECT_EQ(antrieb->Zustand(), NmtZustand::Operational);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(EposAchse, SwitchOnAndMoveToTheTarget) {
    Einschalten();
    gesehen.clear();
    // Setting the target raises the start (14); the same pass of the state
    // machine hands it to the module (17), so 14 never shows between passes.
    Fahrauftrag(20000, 4000);
    ASSERT_TRUE(WarteAufStatus(AS_ACHSE_IST_IN_POSITION, 5000)) << Verlauf();
    const std::vector<int32_t> erwartet = {AS_ACHSE_IST_ON, AS_ACHSE_WURDE_GESTARTET, AS_ACHSE_LAEUFT,
                                           AS_ACHSE_HAT_ZIELPOSITION_ERREICHT, AS_ACHSE_IST_IN_POSITION};
    EXPECT_EQ(gesehen, erwartet) << Verlauf();
    Sleep(30);  // a few SYNC periods for the position PDO
    EXPECT_EQ(antrieb->Position(), 4000);
    EXPECT_EQ(atA[0].lKVLIstPosition.load(), 4000);
    EXPECT_EQ(AchseHoleIstPositionInkremente(0), 4000);
    EXPECT_EQ(Knoten(), EPOS_EINGESCHALTET);
}

TEST_F(EposAchse, StopDuringAMoveAndResume) {
    // Einschaltverfahrmode 2: a resume continues the stopped move.
    Speichere(HoleAntriebsParameterBlock(0)->fP[50], 2.0f);
    ASSERT_EQ(UebernehmeAchsParameter(0), UEBERNAHME_OK);
    Einschalten();
    Fahrauftrag(2000, 3000);  // 1.5 s
    ASSERT_TRUE(WarteAufStatus(AS_ACHSE_LAEUFT)) << Verlauf();
    Sleep(200);
    AchsenSetzeStopAnforderung(1, 1);
    ASSERT_TRUE(WarteAufStatus(AS_IST_GESTOPPT_MIT_FAHRAUFTRAG, 2000)) << Verlauf();
    EXPECT_EQ(Knoten(), EPOS_EINGESCHALTET);
    const int32_t halt = antrieb->Position();
    EXPECT_GT(halt, 0);
    EXPECT_LT(halt, 1000);
    Sleep(100);
    EXPECT_EQ(antrieb->Position(), halt);

    gesehen.clear();
    AchsenFortsetzenNachStop();
    ASSERT_TRUE(WarteAufStatus(AS_ACHSE_LAEUFT, 2000)) << Verlauf();
    EXPECT_EQ(gesehen.front(), AS_IST_GESTOPPT_MIT_FAHRAUFTRAG);
    ASSERT_TRUE(WarteAufStatus(AS_ACHSE_IST_IN_POSITION, 5000)) << Verlauf();
    Sleep(30);
    EXPECT_EQ(antrieb->Position(), 3000);
    EXPECT_EQ(atA[0].lKVLIstPosition.load(), 3000);
}

TEST_F(EposAchse, SetHomeReachesHomingDone) {
    Einschalten();
    antrieb->PositionSetzen(1234);
    Sleep(30);
    atA[0].bSetzeReferenzpunkt = 1;
    ASSERT_TRUE(WarteAufStatus(AS_ACHSE_REFERENZFAHRT_FERTIG)) << Verlauf();
    EXPECT_EQ(antrieb->Wert(0x6098, 0), 35u);  // set home at the current position
    Sleep(30);
    EXPECT_EQ(antrieb->Position(), atA[0].lReferenzpunkt.load());
    EXPECT_EQ(atA[0].lKVLIstPosition.load(), atA[0].lReferenzpunkt.load());
    EXPECT_NE(atA[0].bReferenziert.load(), 0);
    EXPECT_EQ(Knoten(), EPOS_EINGESCHALTET);
}

TEST_F(EposAchse, DriveFaultRaises348AndResetReturnsToReady) {
    Einschalten();
    gesehen.clear();
    antrieb->FehlerAusloesen(0x8611);
    ASSERT_TRUE(WarteAufStatus(AS_ACHSE_IST_GESTOERT)) << Verlauf();
    EXPECT_TRUE(Gesehen(AS_ACHSE_STOERUNG_ERKANNT)) << Verlauf();
    EXPECT_EQ(antrieb->Zustand402(), SimCia402Antriebssim::Geraetezustand::Fehler);
    EXPECT_EQ(Fehlernummer.load(), EPOS_FEHLERNUMMER);
    EXPECT_EQ(lFehlerKnoten.load(), 1);
    char text[256];
    HoleFehlermeldungstext(text, sizeof(text));
    EXPECT_EQ(std::string(text), "A1 : 8611hex - Following Error");
    bool inDerHistorie = false;
    for (int i = 0; i < HISTORIE_LAENGE; ++i) inDerHistorie |= FehlerHistorie[i].lFehlernummer == EPOS_FEHLERNUMMER;
    EXPECT_TRUE(inDerHistorie);
    EXPECT_EQ(Knoten(), EPOS_FEHLER);

    // The acknowledgement in basic mode resets the faulted axis.
    gesehen.clear();
    EXPECT_EQ(QuittiereFehlerGrundstellung(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    ASSERT_TRUE(WarteAufStatus(AS_IST_DISABLED)) << Verlauf();
    EXPECT_TRUE(Gesehen(AS_MACHE_RESET_LEISTUNGSTEIL_IST_OK)) << Verlauf();
    EXPECT_EQ(Knoten(), EPOS_INITIALISIERT);
    EXPECT_EQ(atA[0].bKVLFehler.load(), 0);
    // And it switches on again.
    ASSERT_EQ(AchsenSchalteEin(1), 0);
    ASSERT_TRUE(WarteAufStatus(AS_ACHSE_IST_ON)) << Verlauf();
}

}  // namespace
