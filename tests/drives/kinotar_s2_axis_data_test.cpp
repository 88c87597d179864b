// The axis data a kinoTAR S2 drive receives, from the service that writes it
// to the drive object that gets it: the parameter application's values in
// float mode, the current a program set, the target a disable in the
// synchronous-position mode leaves behind and the home position in
// increments; each against the simulated drive on node 1.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "axes/axis_init.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "drives/kinotar_s2_fixture.h"

namespace {

class KinoTarS2AchsDaten : public KinoTarS2Test {
protected:
    void TearDown() override {
        KinoTarS2Test::TearDown();
        Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[0], 0u);
        std::memset(Konfiguration.AntriebsParameter, 0, sizeof Konfiguration.AntriebsParameter);
        // The record as at power-on for the next test: the application and
        // the services below leave values in many of its fields.
        InitAchsData(0, 1);
    }

    // Applies the default parameter set of the type-24 axis 0, changed by
    // `aendern`, as the operating modes do at an automatic start.
    static void ParameterUebernehmen(const std::function<void(float*)>& aendern) {
        Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[0], 24u);
        AchsParameterSatz(0);
        aendern(HoleAntriebsParameterBlock(0)->fP);
        ASSERT_EQ(UebernehmeAchsParameter(0), 0) << lAblaufFehlernummer.load();
    }

    // Runs until the drive module has sent the axis-parameter list and is
    // back in the node state it took the request in.
    static void AchsParameterGesendet() {
        const int32_t zustand = Zustand();
        ASSERT_TRUE(WarteAuf([] { return atA[0].bKVLNeueAchsparameter.load() == 0; }, 5000)) << Zustand();
        ASSERT_TRUE(WarteAuf([&] { return Zustand() == zustand; }, 5000)) << Zustand();
        EXPECT_EQ(Fehlernummer.load(), 0);
    }
};

// Float mode (axis parameter 91; scale from parameter 96): the drive gets the
// acceleration (parameter 5), the OFF ramp as quick-stop deceleration
// (parameter 65) and the homing and creep speeds (parameters 1 and 3) in user
// units, truncated.
TEST_F(KinoTarS2AchsDaten, FloatModeSendsTheParameterValues) {
    Aufbauen();
    AchsData& a = atA[0];
    ParameterUebernehmen([](float* p) {
        p[91] = 1.0f;
        p[96] = 2.0f;  // scale 100
        p[5] = 1234.5f;
        p[65] = 23456.7f;
        p[1] = 77.9f;
        p[3] = 11.2f;
        p[22] = 35.0f;  // homing on the current position
    });
    ASSERT_EQ(a.bSkalierungAusWahl.load(), 1);
    ASSERT_EQ(a.fSkalierung.load(), 100.0f);
    Initialisieren();
    EXPECT_EQ(antrieb->Wert(0x6083, 0), 1234u);
    EXPECT_EQ(antrieb->Wert(0x6084, 0), 1234u);
    EXPECT_EQ(antrieb->Wert(0x6085, 0), 23456u);

    Einschalten();
    a.bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAuf([&] { return a.lStatus.load() == 33 && Zustand() == 15; }, 20000)) << Zustand();
    EXPECT_EQ(antrieb->Wert(0x6099, 1), 77u);
    EXPECT_EQ(antrieb->Wert(0x6099, 2), 11u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// The motor current (0x2415:2): a parameter application leaves the drive's
// own value while no program has set one, and sends the one a program set,
// so a current set stays set after the next automatic start.
TEST_F(KinoTarS2AchsDaten, ParameterApplicationKeepsTheCurrentAProgramSet) {
    Hochfahren(Stufe::Eingeschaltet);
    antrieb->WertSetzen(0x2415, 2, 777);
    ParameterUebernehmen([](float*) {});
    AchsParameterGesendet();
    EXPECT_EQ(antrieb->Wert(0x2415, 2), 777u);
    EXPECT_EQ(antrieb->Wert(0x2415, 1), 4u);

    antrieb->WertSetzen(0x6075, 0, 3000);
    AchseSetzeS2Wert(0, 50);
    ASSERT_TRUE(WarteAuf([] { return AchseHoleS2Status(0) == 0; }, 3000));
    ASSERT_EQ(antrieb->Wert(0x2415, 2), 1500u);
    antrieb->WertSetzen(0x2415, 2, 777);  // the drive back at its own value
    ParameterUebernehmen([](float*) {});
    AchsParameterGesendet();
    EXPECT_EQ(antrieb->Wert(0x2415, 2), 1500u);
}

// A disable while the targets are relative to the synchronous position takes
// the drive's demand position as the target, without the position offset and
// in increments as the float product: the next relative move of 10 units goes
// 10 units from there.
TEST_F(KinoTarS2AchsDaten, DisableInTheSynchronousModeKeepsTheTargetWithoutTheOffset) {
    Hochfahren(Stufe::Eingeschaltet);
    AchsData& a = atA[0];
    a.fSkalierung = 100.0f;
    a.fPositionsOffset = 5.0f;
    a.bKVLZielRelativZurSynchronlage = 1;
    antrieb->WertSetzen(0x202D, 0, 0);
    antrieb->WertSetzen(0x6062, 0, 29);  // 0.29 units
    a.bKVLMacheZuruecksetzenFreigabe = 1;
    ASSERT_TRUE(WarteAuf([&] { return Zustand() == 13 && a.bKVLMacheZuruecksetzenFreigabe.load() == 0; }, 5000));
    EXPECT_EQ(a.lPositionDemandValue.load(), 29);
    EXPECT_EQ(a.fZielPosition.load(), 0.29f);
    EXPECT_EQ(a.lZielPosition.load(), 29);

    // The relative move of a program, once the axis is on again.
    a.lStatus = AS_ACHSE_IST_ON;
    a.bReferenziert = 1;
    a.bAbsolutMass = 0;
    a.fSoftwareEndlageMin = -1000.0f;
    a.fSoftwareEndlageMax = 1000.0f;
    ASSERT_EQ(AchseSetzeZielPositionProgramm(0, 10.0f), ACHSE_OK);
    EXPECT_EQ(a.lZielPosition.load(), 1029);
    a.bStarteAchse = 0;
}

// The homing run's home position in increments is the product of position
// and scale in float, converted: 0.29 at scale 100 is 29.
TEST_F(KinoTarS2AchsDaten, HomePositionInIncrementsIsTheFloatProduct) {
    Hochfahren(Stufe::Eingeschaltet);
    AchsData& a = atA[0];
    a.fSkalierung = 100.0f;
    a.fReferenzpunkt = 0.29f;
    a.lReferenzOffset = 0;
    a.lReferenzfahrtMethode = 35;
    a.bKVLMacheReferenzfahrt = 1;
    ASSERT_TRUE(WarteAuf([&] { return a.lStatus.load() == 33 && Zustand() == 15; }, 20000)) << Zustand();
    EXPECT_EQ(a.lReferenzpunkt.load(), 29);
    EXPECT_EQ(antrieb->Wert(0x607C, 0), static_cast<uint32_t>(-29));
    Sleep(20);
    EXPECT_EQ(antrieb->Position(), 29);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

}  // namespace
