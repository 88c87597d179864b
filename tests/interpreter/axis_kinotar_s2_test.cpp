// Axis and drive-parameter statements against a simulated kinoTAR S2 drive on
// node 1 of the simulated bus, from program text through check, compile and
// the interpreter step to the drive module and the drive.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "axes/axis_services.h"
#include "drive_program_fixture.h"
#include "drives/servo/kinotar_s2.h"
#include "sim/can_bus.h"
#include "sim/kinotar_s2.h"

namespace {

constexpr int32_t KINOTAR_S2_ANTRIEBSTYP = 24;

class KinoTarS2Befehle : public AntriebsProgrammTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        AntriebStarten(
            KINOTAR_S2_ANTRIEBSTYP,
            [this] {
                auto a = std::make_unique<SimKinoTarS2Antrieb>(1, 8261, 4711);
                antrieb = a.get();
                return a;
            },
            KT_IST_INITIALISIERT,
            // The product code as the first power-on stored it with the bus node.
            [] { Speichere(Systemkonfiguration.CanKnotenEintrag[0].lProduktCode, 8261u); });
        // The unit list follows the configuration.
        ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLNeueRS232Units.load() == 0 && Zustand() == 13; }, 2000));
    }

    void TearDown() override {
        Speichere(Systemkonfiguration.CanKnotenEintrag[0].lProduktCode, 0u);
        AntriebsProgrammTest::TearDown();
    }

    static int32_t Zustand() { return atMCSD[0].lAktionUndKommunikationStatus.load(); }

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
                zustaende.insert(Zustand());
                return Zeile() == ende;
            },
            10000);
    }

    SimKinoTarS2Antrieb* antrieb = nullptr;
};

// ON.A1, G26.A1 (set home) and A1:=100 with targets absolute (bKVLZielRelativZurSynchronlage clear): RPDO1
// carries the target in bytes 0..3, the controlword in 4..5 and mode 1 in 6.
TEST_F(KinoTarS2Befehle, MoveSendsRpdo1) {
    ASSERT_EQ(AchseSetzeGeschwindigkeit(0, 20000.0f / atA[0].fSkalierung.load()), ACHSE_OK);
    atA[0].bKVLZielRelativZurSynchronlage = 0;
    atA[0].lSynchronlage = 300;
    SimBus().MitschnittStarten(20000);
    std::set<int32_t> zustaende;
    const std::string text = "ON.A1\rG26.A1\rA1:=" + Einheiten(100) + "\rEND\r";
    ASSERT_TRUE(Laufen("P", text, 4, zustaende))
        << "line " << Zeile() << " node state " << Zustand() << " error " << lAblaufFehlernummer.load();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_TRUE(zustaende.count(KT_MOVE_STARTE) == 1);
    Sleep(30);
    EXPECT_EQ(antrieb->Position(), 100);
    // The set-point frames of the move: target 100, new set-point bit, mode 1.
    std::vector<std::vector<uint8_t>> rahmen;
    for (const SimBusEintrag& e : SimBus().Mitschnitt()) {
        if (!e.vomController || e.telegramm.id != 0x201) continue;
        EXPECT_EQ(e.telegramm.laenge, 7);
        rahmen.emplace_back(e.telegramm.daten, e.telegramm.daten + 7);
    }
    bool gefunden = false;
    for (const auto& r : rahmen) {
        if (r[0] == 100 && r[1] == 0 && r[2] == 0 && r[3] == 0 && (r[4] & 0x10) != 0) {
            EXPECT_EQ(r[5], 0);
            EXPECT_EQ(r[6], 1);
            gefunden = true;
        }
    }
    EXPECT_TRUE(gefunden) << rahmen.size() << " RPDO1 frames";
    atA[0].lSynchronlage = 0;
}

// PARAMETER.S2. writes and reads reach the drive through states 56 and 57.
TEST_F(KinoTarS2Befehle, DriveObjectsWrittenAndRead) {
    NRegister[0] = 2500;
    std::set<int32_t> zustaende;
    ASSERT_TRUE(Laufen("W", "PARAMETER.S2.A1.FOLLOWING_ERROR_WINDOW:=N1\rEND\r", 2, zustaende)) << "line " << Zeile();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_TRUE(zustaende.count(KT_PROGRAMM_SCHREIBEN) == 1);
    EXPECT_EQ(antrieb->Wert(0x6065, 0), 2500u);
    EXPECT_EQ(atA[0].bKVLSendeParameter.load(), 0);

    // The torque (0x6077, 2 bytes): the low 16 bits, sign-extended.
    antrieb->DrehmomentSetzen(-300);
    zustaende.clear();
    ASSERT_TRUE(Laufen("R", "N2:=PARAMETER.S2.A1.TORQUE_ACTUAL_VALUE\rEND\r", 2, zustaende)) << "line " << Zeile();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_TRUE(zustaende.count(KT_PROGRAMM_LESEN) == 1);
    EXPECT_EQ(NRegister[1], -300);

    // The motor temperature is CommObj 1148, in sixteenths of a degree.
    antrieb->CommObjSetzen(SimKinoTarS2Antrieb::COMMOBJ_MOTORTEMPERATUR, 16 * 45 + 7);
    zustaende.clear();
    ASSERT_TRUE(Laufen("T", "N3:=PARAMETER.S2.A1.MOTOR_TEMPERATURE\rEND\r", 2, zustaende)) << "line " << Zeile();
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[2], 45);
    EXPECT_EQ(atA[0].lParameterIndex.load(), 0x8000 + 1148);
    EXPECT_EQ(atA[0].bKVLHoleParameter.load(), 0);
}

}  // namespace
