// Axis statements against a simulated EPOS2 drive on node 1 of the simulated
// bus: the control cycle runs the CAN master and the drive module, then the
// interpreter step and the axis state machines, as in the automatic.
#include <memory>
#include <string>

#include "axes/axis_services.h"
#include "drives/cia402/epos.h"
#include "drive_program_fixture.h"
#include "sim/cia402_drive.h"

namespace {

class EposBefehle : public AntriebsProgrammTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        AntriebStarten(
            EPOS_ANTRIEBSTYP,
            [this] {
                auto a = std::make_unique<SimCia402Antriebssim>(1, EposPersoenlichkeit(true));
                antrieb = a.get();
                return a;
            },
            EPOS_INITIALISIERT,
            // A stopped move resumes as it was (Einschaltverfahrmode 2).
            [] { Speichere(HoleAntriebsParameterBlock(0)->fP[50], 2.0f); });
    }

    SimCia402Antriebssim* antrieb = nullptr;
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

// The home position (axis parameter 61) and the set-home position are two
// data: a homing run goes to the first, G26 with a position gives the axis
// the second, and the next homing run goes back to the first.
class EposReferenz : public AntriebsProgrammTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        AntriebStarten(
            EPOS_ANTRIEBSTYP,
            [this] {
                auto a = std::make_unique<SimCia402Antriebssim>(1, EposPersoenlichkeit(true));
                a->ReferenzSchalterSetzen(300);
                antrieb = a.get();
                return a;
            },
            EPOS_INITIALISIERT, [] { Speichere(HoleAntriebsParameterBlock(0)->fP[61], 10.0f); });
    }

    SimCia402Antriebssim* antrieb = nullptr;
};

TEST_F(EposReferenz, HomingRunsGoToParameter61AndSetHomeToItsOwnPosition) {
    const int32_t heim = static_cast<int32_t>(10.0f * atA[0].fSkalierung.load());
    const std::string text = "ON.A1\rG25.A1\rR1:=A1\rG26.A1.5\rR2:=A1\rG25.A1\rEND\r";
    ASSERT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
    for (int r = 0; r < 2; ++r) RRegister[r] = -1.0f;
    Starten(0, "P");
    ASSERT_TRUE(WarteAuf([] { return Zeile() == 7; }, 20000))
        << "line " << Zeile() << " state " << atA[0].lStatus.load() << " error " << lAblaufFehlernummer.load();
    EXPECT_FLOAT_EQ(RRegister[0], 10.0f);
    EXPECT_FLOAT_EQ(RRegister[1], 5.0f);
    // The second G25 runs the drive from the position G26 gave back to the
    // home position.
    EXPECT_TRUE(WarteAuf([&] { return antrieb->Position() == heim; }, 10000)) << antrieb->Position();
    ASSERT_TRUE(WarteAuf([] { return atA[0].lStatus.load() == AS_ACHSE_REFERENZFAHRT_FERTIG; }, 1000));
    Sleep(30);  // the position frames of the last SYNC periods
    EXPECT_FLOAT_EQ(AchseHoleIstPosition(0), 10.0f);
    EXPECT_FLOAT_EQ(atA[0].fReferenzpunkt.load(), 10.0f);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// A homing run may start from a drive that still shows homing attained and
// target reached from an earlier homing (after a move or a set-home); G25
// goes on only when this run has ended, with the drive at the home position.
TEST_F(EposReferenz, HomingAfterAMoveOrASetHomeEndsWithTheDriveHome) {
    const int32_t heim = static_cast<int32_t>(10.0f * atA[0].fSkalierung.load());
    ASSERT_EQ(AchseSetzeGeschwindigkeit(0, 20000.0f / atA[0].fSkalierung.load()), ACHSE_OK);
    const std::string text = "ON.A1\rG25.A1\rA1:=" + Einheiten(4000) + "\rG25.A1\rG26.A1.5\rG25.A1\rEND\r";
    ASSERT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
    Starten(0, "P");
    // The line after each G25, and what went before that G25; the drive's
    // position is read as soon as that line is reached, before a statement
    // there can move the drive.
    const struct {
        int32_t zeile;
        const char* vorher;
    } faelle[] = {{3, "switch-on"}, {5, "move"}, {7, "set-home"}};
    for (const auto& f : faelle) {
        int32_t position = -1;
        ASSERT_TRUE(WarteAuf(
            [&] {
                position = antrieb->Position();
                return Zeile() == f.zeile;
            },
            20000))
            << f.vorher << ": line " << Zeile() << " state " << atA[0].lStatus.load();
        EXPECT_EQ(position, heim) << "G25 after the " << f.vorher;
    }
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// G100 sets the ramp in use: the drive's profile acceleration and
// deceleration take the program's ramp, not axis parameter 5.
TEST_F(EposBefehle, G100SendsTheProgramsRampToTheDrive) {
    const AchsData& a = atA[0];
    // 0x6083 in the drive's unit: ramp x scale x 60 / increments per revolution.
    auto drehzahlRampe = [&](float rampe) {
        return static_cast<uint32_t>(SaettigeZuInt32(rampe * a.fSkalierung.load() * 60.0f /
                                                     static_cast<float>(a.lInkrementeProUmdrehung.load())));
    };
    const float parameter5 = Lade(HoleAntriebsParameterBlock(0)->fP[5]);
    ASSERT_NE(drehzahlRampe(250.0f), drehzahlRampe(parameter5));
    ASSERT_EQ(Anmelden("P", "ZNC", "ON.A1\rG100.A1.250\rEND\r"), 0) << acKompilerFehlerText;
    Starten(0, "P");
    ASSERT_TRUE(WarteAuf([&] { return Zeile() == 3 && a.bKVLNeueRampen.load() == 0; }, 10000))
        << "line " << Zeile() << " error " << lAblaufFehlernummer.load();
    ASSERT_TRUE(WarteAuf([&] { return atMCSD[0].lAktionUndKommunikationStatus.load() == EPOS_EINGESCHALTET; }, 1000));
    EXPECT_EQ(antrieb->Wert(0x6083, 0), drehzahlRampe(250.0f));
    EXPECT_EQ(antrieb->Wert(0x6084, 0), drehzahlRampe(250.0f));
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

}  // namespace
