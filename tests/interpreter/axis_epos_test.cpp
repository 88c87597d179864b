// Axis statements against a simulated EPOS2 drive on node 1 of the simulated
// bus: the control cycle runs the CAN master and the drive module, then the
// interpreter step and the axis state machines, as in the automatic.
#include <cstdio>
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
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/config.h"
#include "runtime/runtime_init.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "drives/cia402/epos.h"
#include "interpreter/step.h"
#include "interpreter_fixture.h"
#include "platform/can_chip.h"
#include "sim/can_bus.h"
#include "sim/cia402_drive.h"

namespace {

void EposTakt() {
    ZyklusDurchlauf();
    AblaufInterpreterSchritt();
    AchsenBearbeiteZustandsmaschine();
}

class EposBefehle : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SimulationBeenden();
        alteBetriebsart = Betriebsart.load();
        bAntriebsfehlerInAchse = 0;
        AutomatikAktiv = 0;
        SlaveAktiv = 0;

        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        Speichere(AllgParameter[0], 1);
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        tSystemkonfiguration& s = Systemkonfiguration;
        Speichere(s.lAnzahlAchsen, 1u);
        Speichere(s.AntriebsTypInKonfiguration[0], static_cast<uint32_t>(EPOS_ANTRIEBSTYP));
        Speichere(s.bSyncFreigabe, 1);
        Speichere(s.bCanProzessdaten, 0);

        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        ASSERT_EQ(CanMasterStarten(), 0);
        antrieb = std::make_unique<SimCia402Antriebssim>(1, EposPersoenlichkeit(true));

        UebernehmeAntriebstypen();
        AchsParameterSatz(0);
        // A stopped move resumes as it was (Einschaltverfahrmode 2).
        Speichere(HoleAntriebsParameterBlock(0)->fP[50], 2.0f);
        CanKnotenKonfigurieren(1);
        ASSERT_EQ(UebernehmeAchsParameter(0), UEBERNAHME_OK) << lAblaufFehlernummer.load();
        MaschinenSteuerblock.lAnzahlAchsen = 1;
        MaschinenSteuerblock.lStopZustand = 0;

        Betriebsart = 1;
        InitZyklusZaehler();
        SimulationStarten(EposTakt);
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 20000));
        ASSERT_TRUE(WarteAuf([] { return atMCSD[0].lAktionUndKommunikationStatus.load() == EPOS_INITIALISIERT; },
                             1000));
    }

    void TearDown() override {
        SimulationBeenden();
        antrieb.reset();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitAchsData(-1, 1);
        std::memset(&Konfiguration, 0, sizeof(Konfiguration));
        MaschinenSteuerblock.lAnzahlAchsen = 0;
        MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
        bAntriebsfehlerInAchse = 0;
        InitZyklusZaehler();
        Betriebsart = alteBetriebsart;
        InterpreterTest::TearDown();
    }

    template <typename F>
    static bool WarteAuf(F bedingung, int ms) {
        for (int i = 0; i < ms; ++i) {
            if (bedingung()) return true;
            Sleep(1);
        }
        return bedingung();
    }
    static int32_t Zeile() { return Lade(atAblaufKontext[0].sZeile); }
    // A position in increments as the literal of a statement, in user units.
    static std::string Einheiten(int32_t inkremente) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(inkremente) / atA[0].fSkalierung.load());
        return text;
    }

    std::unique_ptr<SimCia402Antriebssim> antrieb;
    uint32_t alteBetriebsart = 0;
};

// ON.A1 switches the drive on, G26.A1 sets the reference point, A1:=x moves
// the drive to x and the program goes on once it is in position.
TEST_F(EposBefehle, SwitchOnReferenceAndMove) {
    ASSERT_EQ(AchseSetzeGeschwindigkeit(0, 20000.0f / atA[0].fSkalierung.load()), ACHSE_OK);
    const std::string text = "ON.A1\rG26.A1\rA1:=" + Einheiten(4000) + "\rEND\r";
    ASSERT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
    Starten(0, "P");
    ASSERT_TRUE(WarteAuf([] { return Zeile() == 4; }, 10000))
        << "line " << Zeile() << " state " << atA[0].lStatus.load() << " error " << lAblaufFehlernummer.load();
    EXPECT_EQ(atA[0].lStatus.load(), AS_ACHSE_IST_IN_POSITION);
    EXPECT_NE(atA[0].bReferenziert.load(), 0);
    Sleep(30);  // the position PDO of the last SYNC periods
    EXPECT_EQ(antrieb->Position(), 4000);
    EXPECT_EQ(AchseHoleIstPositionInkremente(0), 4000);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// G210.A1 and A1:=x start the move; G231.A1 waits until half the way is
// left; STOP.A1 stops the drive, START.A1 resumes the move and G213.A1 waits
// until the drive is at x.
TEST_F(EposBefehle, StopAndResumeAMove) {
    ASSERT_EQ(AchseSetzeGeschwindigkeit(0, 2000.0f / atA[0].fSkalierung.load()), ACHSE_OK);
    const std::string text = "ON.A1\rG26.A1\rG210.A1\rA1:=" + Einheiten(3000) + "\rG231.A1." + Einheiten(1500) +
                             "\rSTOP.A1\rSTART.A1\rG213.A1\rEND\r";
    ASSERT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
    Starten(0, "P");
    // Stopped at about half the way: the drive's position while the axis is
    // stopped, until START.A1 resumes it.
    int32_t halt = -1;
    ASSERT_TRUE(WarteAuf(
        [&] {
            if (atA[0].lStatus.load() == AS_IST_GESTOPPT_MIT_FAHRAUFTRAG) halt = antrieb->Position();
            return Zeile() == 7;
        },
        10000))
        << "line " << Zeile();
    EXPECT_GE(halt, 1400);
    EXPECT_LT(halt, 2000);
    ASSERT_TRUE(WarteAuf([] { return Zeile() == 9; }, 10000)) << "line " << Zeile();
    Sleep(30);
    EXPECT_EQ(antrieb->Position(), 3000);
    EXPECT_EQ(atA[0].lStatus.load(), AS_ACHSE_IST_IN_POSITION);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

}  // namespace
