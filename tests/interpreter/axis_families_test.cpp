// Axis statements against the simulated drives of the families RQ3/RQ8,
// Skarnavel, vennaFLUX and QJRT on node 1: the control cycle runs the CAN
// master and the drive module, then the interpreter step and the axis state
// machines, as in the automatic.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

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
#include "interpreter/step.h"
#include "interpreter_fixture.h"
#include "platform/can_chip.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "sim/can_bus.h"
#include "sim/cia402_drive.h"
#include "sim/devices.h"

namespace {

void Takt() {
    ZyklusDurchlauf();
    AblaufInterpreterSchritt();
    AchsenBearbeiteZustandsmaschine();
}

struct Familie {
    const char* name;
    int32_t typ;
    std::function<std::unique_ptr<CanOpenSlave>()> antrieb;
    std::function<int32_t(const CanOpenSlave&)> position;
};

void PrintTo(const Familie& f, std::ostream* os) { *os << f.name; }

int32_t BefehlsPosition(const CanOpenSlave& g) { return static_cast<const SimBefehlsAntrieb&>(g).Position(); }
int32_t Cia402Position(const CanOpenSlave& g) { return static_cast<const SimCia402Antriebssim&>(g).Position(); }

const Familie FAMILIEN[] = {
    {"RQ3", 30, [] { return std::make_unique<SimRq3>(1); }, BefehlsPosition},
    {"RQ8", 31, [] { return std::make_unique<SimRq8>(1); }, BefehlsPosition},
    {"Skarnavel", 12, [] { return std::make_unique<SimCia402Antriebssim>(1, SkarnavelPersoenlichkeit()); },
     Cia402Position},
    {"vennaFLUX", 32, [] { return std::make_unique<SimCia402Antriebssim>(1, VennaFluxPersoenlichkeit()); },
     Cia402Position},
    {"QJRT", 34, [] { return std::make_unique<SimQjrt>(1); }, BefehlsPosition},
};

class FamilienBefehle : public InterpreterTest, public ::testing::WithParamInterface<Familie> {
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
        Speichere(s.AntriebsTypInKonfiguration[0], static_cast<uint32_t>(GetParam().typ));
        Speichere(s.bSyncFreigabe, 1);
        Speichere(s.bCanProzessdaten, 0);

        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        ASSERT_EQ(CanMasterStarten(), 0);
        antrieb = GetParam().antrieb();

        UebernehmeAntriebstypen();
        AchsParameterSatz(0);
        CanKnotenKonfigurieren(1);
        ASSERT_EQ(UebernehmeAchsParameter(0), UEBERNAHME_OK) << lAblaufFehlernummer.load();
        MaschinenSteuerblock.lAnzahlAchsen = 1;
        MaschinenSteuerblock.lStopZustand = 0;

        Betriebsart = 1;
        InitZyklusZaehler();
        SimulationStarten(Takt);
        ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 20000));
        ASSERT_TRUE(WarteAuf([] { return atMCSD[0].lAktionUndKommunikationStatus.load() == 13; }, 1000));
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
        AntriebsFamilienGrenzenInitialisieren();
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
    static std::string Einheiten(int32_t inkremente) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(inkremente) / atA[0].fSkalierung.load());
        return text;
    }

    std::unique_ptr<CanOpenSlave> antrieb;
    uint32_t alteBetriebsart = 0;
};

// ON.A1 switches the drive on, G26.A1 sets the reference point, A1:=x moves
// the drive to x, OFF.A1 switches it off; the program goes on at each step.
TEST_P(FamilienBefehle, SwitchOnReferenceMoveAndOff) {
    const int32_t geschwindigkeit = std::min<int32_t>(5000, atA[0].lMaxGeschwindigkeit.load());
    ASSERT_EQ(AchseSetzeGeschwindigkeit(0, static_cast<float>(geschwindigkeit) / atA[0].fSkalierung.load()),
              ACHSE_OK);
    const std::string text = "ON.A1\rG26.A1\rA1:=" + Einheiten(4000) + "\rOFF.A1\rEND\r";
    ASSERT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
    Starten(0, "P");
    ASSERT_TRUE(WarteAuf([] { return Zeile() == 5; }, 20000))
        << "line " << Zeile() << " state " << atA[0].lStatus.load() << " error " << lAblaufFehlernummer.load();
    EXPECT_NE(atA[0].bReferenziert.load(), 0);
    Sleep(30);
    // The target in increments as the statement's literal gave it.
    const int32_t ziel = atA[0].lZielPosition.load();
    EXPECT_NEAR(ziel, 4000, 1);
    EXPECT_EQ(GetParam().position(*antrieb), ziel);
    EXPECT_EQ(AchseHoleIstPositionInkremente(0), ziel);
    ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_IST_DISABLED; }, 2000)) << atA[0].lStatus.load();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Familien, FamilienBefehle, ::testing::ValuesIn(FAMILIEN),
                         [](const ::testing::TestParamInfo<Familie>& info) { return std::string(info.param.name); });

}  // namespace
