// The QJRT module's waits for its drive when the drive is lost: the
// simulated QJRT on node 1 of the simulated bus, driven by the control cycle
// in basic mode through the axis layer, faults, never comes to rest or has
// its cable pulled (it neither sends nor takes a frame) while the module
// waits in a job list, a move or a quick stop. Each wait ends with the
// family's error, the answer 47 and the node resting in an error state that
// an acknowledge can leave; none holds the axis without an error.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/state_machine.h"
#include "can/node_record.h"
#include "core/errors.h"
#include "core/history.h"
#include "drives/cia402/frame.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/qjrt.h"
#include "sim/devices.h"
#include "recorded_module_fixture.h"

namespace {

constexpr int32_t FEHLER_SYNC_TIMEOUT_NR = 305;
constexpr int32_t FEHLER_KOMMUNIKATION_NR = 310;

// Where the module waits when the drive is lost.
enum class tWarten {
    ReferenzListe,  // state 17, the homing list
    NeueWerte,      // state 37, the new-values list
    Fahrt,          // state 20, the move's last wait for target reached
    Schnellhalt,    // state 44, the quick stop's last wait for the drive at rest
};
// How the drive is lost.
enum class tVerlust {
    Kabel,      // cable pulled: no frame either way
    Fehler,     // a fault bit rises
    KeineRuhe,  // it never comes to rest
};

struct tFall {
    const char* name;
    tWarten warten;
    tVerlust verlust;
    int32_t fehler;  // the error shown at the end
    int32_t ruhe;    // the node state the node rests in
};

class QjrtAntriebVerloren : public AufgezeichnetesModulTest {
protected:
    void TearDown() override {
        ModulAnhalten();
        geraet.reset();
        Aufraeumen();
    }

    void Starten() {
        ModulStarten(QJRT_ANTRIEBSTYP, QJRT_Zustandsmaschine, [&] { geraet = std::make_unique<SimQjrt>(1); });
    }
    void Eingeschaltet() {
        ASSERT_TRUE(WarteAufAntwort(QJ_INITIALISIERT, ANTW_INITIALISIERT, 20000)) << Spur();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 3000)) << Spur();
        ASSERT_EQ(AchsenSchalteEin(1), 0);
        ASSERT_TRUE(WarteAufAntwort(QJ_EINGESCHALTET, ANTW_EINGESCHALTET)) << Spur();
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_IST_ON; }, 2000)) << Spur();
    }
    static int32_t Sub() { return atMCSD[0].lSDOSubStep.load(); }

    void Verlieren(tVerlust v) {
        switch (v) {
            case tVerlust::Kabel:
                geraet->Stumm(true);
                break;
            case tVerlust::Fehler:
                geraet->FehlerAusloesen(0xFF03);
                break;
            case tVerlust::KeineRuhe:
                break;
        }
    }

    // A long move; the drive is in it (state 20, sub-step 4) on return.
    void LangeFahrt() {
        const int32_t start = geraet->Position();
        Fahrauftrag(atA[0].lMaxGeschwindigkeit.load(), start + 8000);  // 10 s
        ASSERT_TRUE(WarteAuf([] { return Knoten() == QJ_MOVE && Sub() == 4; }, 2000)) << Spur();
    }

    // Brings the module into the wait of the case and loses the drive there.
    void InDieWarteschleife(const tFall& f) {
        switch (f.warten) {
            case tWarten::ReferenzListe:
                Verlieren(f.verlust);
                atA[0].bKVLMacheReferenzfahrt = 1;
                ASSERT_TRUE(WarteAuf([] { return Knoten() == QJ_LADE_REFERENZFAHRT; }, 100)) << Spur();
                break;
            case tWarten::NeueWerte:
                Verlieren(f.verlust);
                atA[0].bKVLNeueAchsparameter = 1;
                ASSERT_TRUE(WarteAuf([] { return Knoten() == QJ_NEUE_ACHSWERTE; }, 100)) << Spur();
                break;
            case tWarten::Fahrt:
                ASSERT_NO_FATAL_FAILURE(LangeFahrt());
                Verlieren(f.verlust);
                break;
            case tWarten::Schnellhalt:
                // The drive runs on after command 0: the quick stop reaches
                // its last wait, for the drive at rest.
                geraet->AuslaufZeitSetzen(SIM_NIE);
                ASSERT_NO_FATAL_FAILURE(LangeFahrt());
                atA[0].bKVLSollGestopptWerden = 5;
                ASSERT_TRUE(WarteAuf([] { return Knoten() == QJ_QUICKSTOPP && Sub() == 2; }, 1000)) << Spur();
                Verlieren(f.verlust);
                break;
        }
    }

    std::unique_ptr<SimBefehlsAntrieb> geraet;
};

bool InHistorie(int32_t nummer) {
    for (int i = 0; i < HISTORIE_LAENGE; ++i)
        if (FehlerHistorie[i].lFehlernummer == nummer) return true;
    return false;
}

TEST_F(QjrtAntriebVerloren, EveryWaitEndsWithTheErrorAndAnswer47) {
    const tFall faelle[] = {
        {"homing list, cable pulled", tWarten::ReferenzListe, tVerlust::Kabel, FEHLER_SYNC_TIMEOUT_NR, QJ_SYNC_TIMEOUT},
        {"new-values list, cable pulled", tWarten::NeueWerte, tVerlust::Kabel, FEHLER_SYNC_TIMEOUT_NR,
         QJ_SYNC_TIMEOUT},
        {"move, cable pulled", tWarten::Fahrt, tVerlust::Kabel, FEHLER_SYNC_TIMEOUT_NR, QJ_SYNC_TIMEOUT},
        {"quick stop, drive never at rest", tWarten::Schnellhalt, tVerlust::KeineRuhe, FEHLER_KOMMUNIKATION_NR,
         QJ_KOMM_TIMEOUT},
        {"quick stop, drive fault", tWarten::Schnellhalt, tVerlust::Fehler, QJRT_FEHLERNUMMER, QJ_FEHLER},
        // The stop's own count runs out first (310); the lost heartbeat then
        // takes the node to the SYNC time-out state.
        {"quick stop, cable pulled", tWarten::Schnellhalt, tVerlust::Kabel, FEHLER_SYNC_TIMEOUT_NR,
         QJ_SYNC_TIMEOUT},
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        Starten();
        ASSERT_NO_FATAL_FAILURE(Eingeschaltet());
        ASSERT_NO_FATAL_FAILURE(InDieWarteschleife(f));
        const size_t ab = gSpur.size();
        ASSERT_TRUE(WarteAuf([&] { return Knoten() == f.ruhe; }, 5000)) << Spur();
        EXPECT_EQ(Fehlernummer.load(), f.fehler) << Spur();
        EXPECT_EQ(atA[0].lStatus.load(), ANTW_STOERUNG) << Spur();
        EXPECT_EQ(lFehlerAchse.load(), 0);
        // Nothing after the loss was answered as done or stopped.
        for (size_t i = ab; i < gSpur.size(); ++i) {
            EXPECT_NE(gSpur[i].status, ANTW_GESTOPPT) << Spur();
            EXPECT_NE(gSpur[i].status, ANTW_REFERENZFAHRT_BEENDET) << Spur();
            EXPECT_NE(gSpur[i].status, ANTW_ZIEL_ERREICHT) << Spur();
        }
        if (f.verlust == tVerlust::Kabel) {
            EXPECT_TRUE(InHistorie(QJRT_FEHLER_HEARTBEAT));
        }
        if (f.verlust == tVerlust::Fehler) {
            EXPECT_EQ(atA[0].cErrorcode.load(), 0xFF03);
        }
        // It stays so: the lost heartbeat is not raised again every second.
        const int32_t fehler = Fehlernummer.load();
        Sleep(3000);
        EXPECT_EQ(Knoten(), f.ruhe) << Spur();
        EXPECT_EQ(Fehlernummer.load(), fehler);
        TearDown();
    }
}

// A lost drive is found in its error wait too: after a drive fault the node
// rests in 30; the cable then pulled takes it to the SYNC time-out state,
// whose acknowledge initialises the node again once the drive is back.
TEST_F(QjrtAntriebVerloren, ALostDriveInTheFaultWaitGoesToTheSyncTimeOutState) {
    Starten();
    ASSERT_NO_FATAL_FAILURE(Eingeschaltet());
    geraet->FehlerAusloesen(0xFF02);
    ASSERT_TRUE(WarteAufAntwort(QJ_FEHLER, ANTW_STOERUNG)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), QJRT_FEHLERNUMMER);
    geraet->Stumm(true);
    ASSERT_TRUE(WarteAuf([] { return Knoten() == QJ_SYNC_TIMEOUT; }, 5000)) << Spur();
    EXPECT_EQ(Fehlernummer.load(), FEHLER_SYNC_TIMEOUT_NR);
    EXPECT_TRUE(InHistorie(QJRT_FEHLER_HEARTBEAT));
}

}  // namespace
