// A motor-variant parameter text registered in the program store is read by
// the kinoTAR S2 module through the store's look-up (the production wiring).
#include <gtest/gtest.h>

#include <cstring>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/errors.h"
#include "drives/servo/kinotar_s2_parameter.h"
#include "drives/servo/modules.h"
#include "programs/programs_fixture.h"

namespace {

// Sets up axis 2 on node 2 with motor variant 2 and a built comm object list. TearDown clears
// those fields, the configured axis data, the drive parameter info and the error state, so later
// tests start empty.
class MotorvariantenText : public ProgrammSpeicherTest {
protected:
    void SetUp() override {
        ProgrammSpeicherTest::SetUp();
        SpeicherAnlegen(1 << 20);
        AchsData& a = atA[2];
        a.lAchsIndex = 2;
        a.lKnotenIndex = 2;
        a.lMotorVariante = 2;
        atMCSD[2].lSoftwareVersion = 0x3050000;
        atMCSD[2].bUebertrageAntriebsparameter = 0;
        // kinoTARS2_SucheCommObj later looks up object 0x27 in the list built here.
        ASSERT_EQ(kinoTARS2_LadeCommObjListe(a), 0);
    }
    void TearDown() override {
        atA[2].bCommObjListeAngelegt = 0;
        atA[2].lAnzahlCommObj = 0;
        atA[2].lMotorVariante = 0;
        atMCSD[2].bUebertrageAntriebsparameter = 0;
        atMCSD[2].lSoftwareVersion = 0;
        std::memset(Konfiguration.AchsDaten, 0, sizeof Konfiguration.AchsDaten);
        std::memset(AntriebsparamterInfoData, 0, sizeof AntriebsparamterInfoData);
        FehlerZustandLoeschen();
        ProgrammSpeicherTest::TearDown();
    }
};

TEST_F(MotorvariantenText, AusDemProgrammspeicher) {
    // The [CommObj] line sets object 0x27 to 0xC8 (200) for axis 2. A successful read leaves no
    // error number and sets the parameter transfer flag to 5.
    ASSERT_EQ(Anmelden("MOTYP02_ANPARA_A03", "ZTX", "Motor 2\r\n[CommObj]\r\n0x0027 = 0x000000C8\r\n[Comment]\r\nx\r\n"), 0);
    EXPECT_EQ(kinoTARS2_LeseMotypAnparaDatei(2), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(*kinoTARS2_SucheCommObj(atA[2], 0x27), 0xC8u);
    EXPECT_EQ(atMCSD[2].bUebertrageAntriebsparameter.load(), 5);

    // Another variant has no text: 155.
    atA[2].lMotorVariante = 3;
    EXPECT_EQ(kinoTARS2_LeseMotypAnparaDatei(2), 155);
}

}  // namespace
