// Virtual axes through the whole controller in simulated time: on an empty
// simulated bus the first start re-initialises to sixteen virtual axes and
// writes the configuration, the second one applies it; the automatic program,
// a file in the program folder started with the panel's start key over the
// data server, then homes axis 1, moves it, sets its home with G26 and homes
// it again, reading the position after each step.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "axes/axis_record.h"
#include "axes/parameter_sets.h"
#include "core/config.h"
#include "core/errors.h"
#include "interpreter/slots.h"
#include "modbus/modbus_test_hilfen.h"
#include "platform/shared.h"
#include "programs/store.h"
#include "power_on_fixture.h"

namespace {

class VirtuelleAchsenImGanzen : public SimSteuerung {
protected:
    void SetUp() override {
        modbus_test::ServerStarten();
        SimSteuerung::SetUp();
    }
};

// A homing run goes to the home position (axis parameter 61, which the
// program sets to 10), a set-home
// (G26 with a position) to its own position; neither changes the other, so
// the next homing run goes to parameter 61 again.
TEST_F(VirtuelleAchsenImGanzen, SetHomeTakesItsPositionAndHomingRunsKeepParameter61) {
    Einschalten();
    ASSERT_NE(Neuinitialisierung.load(), 0);
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
    Laufen([] { return false; }, 2000);
    ASSERT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), 15u);

    const tAchsParameterZeile* vorgabe = AchsParameterVorgaben(15);
    const bool einschalten = vorgabe[49].fDefault != 4.0f;
    const std::string programm = std::string(einschalten ? "ON.A1\r" : "") +
                                 "RA1.62:=10\rG90.A1\rG25.A1\rR1:=A1\rA1:=30\rR2:=A1\rG26.A1.5\rR3:=A1\rA1:=50\rR4:=A1\r"
                                 "G25.A1\rR5:=A1\rEND\r";
    {
        FILE* datei = std::fopen((Pfad(wcProgrammePfad) + "/START.ZNC").c_str(), "wb");
        ASSERT_NE(datei, nullptr);
        std::fputs(programm.c_str(), datei);
        std::fclose(datei);
    }

    Einschalten();
    ASSERT_EQ(Neuinitialisierung.load(), 0);
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
    Laufen([] { return false; }, 500);
    ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    ASSERT_GE(SucheProgrammIndex("START"), 0);
    // The program first sets the home position to 10 (RA counts from 1).
    const float heim = 10.0f;
    ASSERT_NE(Lade(HoleAntriebsParameterBlock(0)->fP[61]), 5.0f);
    ASSERT_LT(Lade(HoleAntriebsParameterBlock(0)->fP[7]), 5.0f);
    ASSERT_GT(Lade(HoleAntriebsParameterBlock(0)->fP[8]), 50.0f);
    for (int r = 0; r < 5; ++r) RRegister[r] = -1.0f;

    modbus_test::Client client(modbus_test::DatenPort());
    ASSERT_TRUE(client.Verbunden());
    const modbus_test::Bytes start = modbus_test::Anfrage(99, 6, 3, 1);
    ASSERT_EQ(modbus_test::Hex(client.Frage(start)), modbus_test::Hex(start));
    ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() != 0; }, 1000));
    const bool zurueck = Laufen([] { return AutomatikAktiv.load() == 0 && Betriebsart.load() == 1; }, 30000);
    ASSERT_TRUE(zurueck) << "state " << Betriebsart.load() << " line " << Lade(atAblaufKontext[0].sZeile)
                         << " axis " << atA[0].lStatus.load() << " error " << Fehlernummer.load() << " "
                         << Fehlermeldungstext << " sequence error " << lAblaufFehlernummer.load();
    EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);

    const float erwartet[] = {10.0f, 30.0f, 5.0f, 50.0f, 10.0f};
    for (int r = 0; r < 5; ++r) EXPECT_FLOAT_EQ(RRegister[r], erwartet[r]) << "R" << r + 1;
    EXPECT_FLOAT_EQ(Lade(HoleAntriebsParameterBlock(0)->fP[61]), heim);
    EXPECT_FLOAT_EQ(atA[0].fReferenzpunkt.load(), heim);
    EXPECT_FLOAT_EQ(atA[0].fReferenzSetzPosition.load(), 5.0f);
}

}  // namespace
