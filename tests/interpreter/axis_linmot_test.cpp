// Drive-parameter statements against a simulated LinMot E1100 drive on node
// 1 of the simulated bus, from program text through check, compile and the
// interpreter step to the drive module and the drive.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drive_program_fixture.h"
#include "drives/servo/linmot.h"
#include "sim/devices.h"

namespace {

class LinMotBefehle : public AntriebsProgrammTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        AntriebStarten(
            LINMOT_E1100_ANTRIEBSTYP,
            [this] {
                auto a = std::make_unique<SimLinMotE1100>(1);
                antrieb = a.get();
                return a;
            },
            LM_INITIALISIERT);
    }

    // Runs the program in slot 0 until it stands on its END in line `ende`;
    // records the node states seen meanwhile.
    bool Laufen(const char* name, const std::string& text, int32_t ende, std::set<int32_t>& zustaende) {
        AlleAblaeufeLeeren();
        if (Anmelden(name, "ZNC", text) != 0) {
            ADD_FAILURE() << acKompilerFehlerText;
            return false;
        }
        Starten(0, name);
        return WarteAuf(
            [&] {
                zustaende.insert(atMCSD[0].lAktionUndKommunikationStatus.load());
                return Zeile() == ende;
            },
            5000);
    }

    SimLinMotE1100* antrieb = nullptr;
};

// A write of RunModeSelection goes to the drive through the module's send
// state, the program waits until the module has cleared the request; a read
// then brings the drive's answer into an N-register.
TEST_F(LinMotBefehle, RunModeSelectionIsWrittenAndReadByAProgram) {
    NRegister[4] = 7;
    std::set<int32_t> zustaende;
    ASSERT_TRUE(Laufen("SCHREIBEN", "PARAMETER.LT.A1.RunModeSelection:=N5\rEND\r", 2, zustaende)) << "line " << Zeile();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_TRUE(zustaende.count(LM_SENDE_PARAMETER) == 1);
    EXPECT_EQ(atA[0].bKVLSendeParameter.load(), 0);
    // RunModeSelection (id 0x1450) is object 0x3450 of the drive.
    std::vector<uint32_t> werte;
    for (const SimLinMot::ParameterSchreiben& w : antrieb->Geschrieben()) {
        if (w.id == 0x3450) werte.push_back(w.wert);
    }
    EXPECT_EQ(werte, std::vector<uint32_t>{7u});

    antrieb->ParameterWertSetzen(0x3450, 1);
    zustaende.clear();
    ASSERT_TRUE(Laufen("LESEN", "N6:=PARAMETER.LT.A1.RunModeSelection\rEND\r", 2, zustaende)) << "line " << Zeile();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_TRUE(zustaende.count(LM_HOLE_PARAMETER) == 1);
    EXPECT_EQ(NRegister[5], 1);
}

}  // namespace
