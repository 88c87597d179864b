// A Skarnavel program axis whose drive faults while the automatic start
// switches it on, through the whole controller in simulated time with the
// panel's start and acknowledge keys over the data server's system unit: the
// start ends with the drive's error instead of waiting in its switch-on for
// ever, the panel acknowledges it, and the next start runs the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/operating_state.h"
#include "drives/cia402/skarnavel.h"
#include "interpreter/slots.h"
#include "modbus/modbus_test_hilfen.h"
#include "programs/store.h"
#include "sim/cia402_drive.h"
#include "drive_families.h"
#include "power_on_fixture.h"

namespace {

constexpr uint16_t DRIVE_CODE = 0x4310;

class AntriebsfehlerBeimStart : public SimSteuerung {
protected:
    void SetUp() override {
        modbus_test::ServerStarten();
        SimSteuerung::SetUp();
    }

    // The panel's key on the data server's system unit (register 3 start,
    // 6 acknowledge).
    static void Taste(modbus_test::Client& panel, int registernummer) {
        const modbus_test::Bytes anfrage = modbus_test::Anfrage(99, 6, registernummer, 1);
        ASSERT_EQ(modbus_test::Hex(panel.Frage(anfrage)), modbus_test::Hex(anfrage));
    }

    SimCia402Antriebssim& Antrieb() { return static_cast<SimCia402Antriebssim&>(*geraete.at(0)); }
};

TEST_F(AntriebsfehlerBeimStart, AFaultInTheSwitchOnEndsTheStartWithAnErrorThePanelAcknowledges) {
    const tFamilie* skarnavel = nullptr;
    for (const tFamilie& f : FAMILIEN)
        if (std::string(f.name) == "Skarnavel") skarnavel = &f;
    ASSERT_NE(skarnavel, nullptr);
    const std::string bus = FamilienBus(*skarnavel);

    // The first start classifies the drive; the program goes into the
    // program folder; the second start applies the configuration.
    Einschalten(bus.c_str());
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
    Laufen([] { return false; }, 2000);
    ASSERT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), static_cast<uint32_t>(SKARNAVEL_ANTRIEBSTYP));
    {
        FILE* datei = std::fopen((Pfad(wcProgrammePfad) + "/START.ZNC").c_str(), "wb");
        ASSERT_NE(datei, nullptr);
        std::fputs(FamilienProgramm(*skarnavel).c_str(), datei);
        std::fclose(datei);
    }
    Einschalten(bus.c_str());
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
    Laufen([] { return false; }, 500);
    ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    ASSERT_GE(SucheProgrammIndex("START"), 0);
    NRegister[FAMILIEN_REGISTER - 1] = -1;

    // The drive faults as the start enables its operation.
    Antrieb().FehlerBeiFreigabeSetzen(DRIVE_CODE);
    modbus_test::Client panel(modbus_test::DatenPort());
    ASSERT_TRUE(panel.Verbunden());
    ASSERT_NO_FATAL_FAILURE(Taste(panel, 3));
    ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() != 0 || Betriebsart.load() == 10; }, 1000));
    const bool beendet = Laufen([] { return Fehlernummer.load() != 0 && Betriebsart.load() != 10; }, 20000);
    ASSERT_TRUE(beendet) << "state " << Betriebsart.load() << " node " << atMCSD[0].lAktionUndKommunikationStatus.load()
                         << "/" << atMCSD[0].lSDOSubStep.load() << " axis " << atA[0].lStatus.load() << " error "
                         << Fehlernummer.load();
    EXPECT_EQ(Fehlernummer.load(), SKARNAVEL_FEHLERNUMMER);
    char text[256];
    HoleFehlermeldungstext(text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("A1 : 4310hex - ", 0), 0u) << text;
    EXPECT_EQ(atA[0].cErrorcode.load(), DRIVE_CODE);
    EXPECT_EQ(NRegister[FAMILIEN_REGISTER - 1], -1) << "the program ran";
    Laufen([] { return false; }, 1000);
    EXPECT_NE(Betriebsart.load(), 10u);

    // The panel's acknowledge clears the error; the next start runs the
    // program to its end.
    ASSERT_NO_FATAL_FAILURE(Taste(panel, 6));
    ASSERT_TRUE(Laufen([] { return Fehlernummer.load() == 0 && Betriebsart.load() == 1; }, 5000))
        << "state " << Betriebsart.load() << " error " << Fehlernummer.load() << " " << Fehlermeldungstext;
    ASSERT_NO_FATAL_FAILURE(Taste(panel, 3));
    ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() != 0; }, 1000)) << "state " << Betriebsart.load();
    const bool zurueck = Laufen([] { return AutomatikAktiv.load() == 0 && Betriebsart.load() == 1; }, 30000);
    ASSERT_TRUE(zurueck) << "state " << Betriebsart.load() << " axis " << atA[0].lStatus.load() << " error "
                         << Fehlernummer.load() << " " << Fehlermeldungstext;
    EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[FAMILIEN_REGISTER - 1], FamilienZielInkremente(*skarnavel));
}

}  // namespace
