// Axis statements against the simulated drives of the families RQ3/RQ8,
// Skarnavel, vennaFLUX and QJRT on node 1: the control cycle runs the CAN
// master and the drive module, then the interpreter step and the axis state
// machines, as in the automatic.
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "axes/axis_services.h"
#include "drive_program_fixture.h"
#include "sim/cia402_drive.h"
#include "sim/devices.h"

namespace {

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

class FamilienBefehle : public AntriebsProgrammTest, public ::testing::WithParamInterface<Familie> {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        AntriebStarten(
            GetParam().typ,
            [this] {
                auto a = GetParam().antrieb();
                antrieb = a.get();
                return a;
            },
            13);
    }
    void TearDown() override {
        AntriebsProgrammTest::TearDown();
        AntriebsFamilienGrenzenInitialisieren();
    }

    const CanOpenSlave* antrieb = nullptr;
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
