// Every drive family with a simulated drive, alone on the simulated bus at
// CAN-ID 1, through the whole controller in simulated time (the executable
// tells the same story in drive_families_executable_test.cpp): the first
// start on a fresh data folder classifies the drive and re-initialises, the
// second one applies the stored configuration and parameters; a program from
// a text file in the program folder then switches the axis on where its
// enable mode needs it, homes it, moves it absolutely to a target inside the
// default limits and reads the position back in increments and user units,
// and a Modbus client reads it from axis unit 1. The move takes about the
// time that distance and speed give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "axes/parameter_sets.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "interpreter/slots.h"
#include "programs/store.h"
#include "modbus/modbus_test_hilfen.h"
#include "platform/platform.h"
#include "drive_families.h"
#include "power_on_fixture.h"

namespace {

// The move as the master sees it: the position the drive reports, every
// simulated millisecond of the automatic.
struct tVerlauf {
    std::vector<int32_t> ist;
    std::vector<int32_t> sollZiel;
};
tVerlauf gVerlauf;

void VerlaufNotieren() {
    if (AutomatikAktiv.load() == 0) return;
    gVerlauf.ist.push_back(atA[0].lKVLIstPosition.load());
    gVerlauf.sollZiel.push_back(atA[0].lZielPosition.load());
}

class AntriebsFamilien : public SimSteuerung, public ::testing::WithParamInterface<tFamilie> {
protected:
    void SetUp() override {
        modbus_test::ServerStarten();
        gVerlauf = tVerlauf{};
        SimSteuerung::SetUp();
    }
    void TearDown() override {
        SimSteuerung::TearDown();
        gVerlauf = tVerlauf{};
    }
};

TEST_P(AntriebsFamilien, HomesMovesAndReportsThePosition) {
    const tFamilie& f = GetParam();
    const std::string bus = FamilienBus(f);

    // First start on the fresh folder: the drive is classified, the
    // configuration written.
    Einschalten(bus.c_str());
    ASSERT_NE(Neuinitialisierung.load(), 0);
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
    Laufen([] { return false; }, 2000);
    ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    ASSERT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 1u);
    ASSERT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), f.typ);

    // The type's defaults as the parameter set holds them.
    const tAchsParameterZeile* vorgabe = AchsParameterVorgaben(static_cast<int32_t>(f.typ));
    ASSERT_EQ(vorgabe[6].fDefault, f.skalierung);
    ASSERT_EQ(vorgabe[0].fDefault, f.geschwindigkeit);
    ASSERT_GT(f.ziel, vorgabe[7].fDefault);
    ASSERT_LT(f.ziel, vorgabe[8].fDefault);
    const float ziel = f.ziel, skalierung = f.skalierung, geschwindigkeit = f.geschwindigkeit;
    const int32_t zielInkremente = FamilienZielInkremente(f);

    // The automatic program as a file in the program folder, taken over at
    // the next start.
    const std::string programm = FamilienProgramm(f);
    {
        FILE* datei = std::fopen((Pfad(wcProgrammePfad) + "/START.ZNC").c_str(), "wb");
        ASSERT_NE(datei, nullptr);
        std::fputs(programm.c_str(), datei);
        std::fclose(datei);
    }

    // Second start: the stored configuration and parameters are applied.
    Einschalten(bus.c_str());
    ASSERT_EQ(Neuinitialisierung.load(), 0);
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
    Laufen([] { return false; }, 500);
    ASSERT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    ASSERT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), f.typ);
    ASSERT_EQ(atA[0].bParameterUebernommen.load(), 1);
    ASSERT_GE(SucheProgrammIndex("START"), 0);
    NRegister[FAMILIEN_REGISTER - 1] = -1;
    RRegister[FAMILIEN_REGISTER - 1] = -1.0f;

    // The panel's start key, over the data server's system unit.
    simTaktZusatz = VerlaufNotieren;
    modbus_test::Client client(modbus_test::DatenPort());
    ASSERT_TRUE(client.Verbunden());
    const modbus_test::Bytes start = modbus_test::Anfrage(99, 6, 3, 1);
    ASSERT_EQ(modbus_test::Hex(client.Frage(start)), modbus_test::Hex(start));
    ASSERT_TRUE(Laufen([] { return AutomatikAktiv.load() != 0; }, 1000));
    const bool zurueck = Laufen([] { return AutomatikAktiv.load() == 0 && Betriebsart.load() == 1; }, 30000);
    simTaktZusatz = nullptr;
    ASSERT_TRUE(zurueck) << "state " << Betriebsart.load() << " line " << Lade(atAblaufKontext[0].sZeile)
                         << " axis " << atA[0].lStatus.load() << " error " << Fehlernummer.load() << " "
                         << Fehlermeldungstext << " sequence error " << lAblaufFehlernummer.load();
    EXPECT_EQ(Fehlernummer.load(), 0) << Fehlermeldungstext;
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);

    // Position in increments and user units, as the program and the Modbus
    // client read it, against the target and the type's default scale.
    EXPECT_EQ(atA[0].fSkalierung.load(), skalierung);
    EXPECT_EQ(NRegister[FAMILIEN_REGISTER - 1], zielInkremente);
    EXPECT_FLOAT_EQ(RRegister[FAMILIEN_REGISTER - 1], ziel);
    const modbus_test::Bytes antwort = client.Frage(modbus_test::Anfrage(1, 3, 6, 2));
    ASSERT_EQ(antwort.size(), 13u) << modbus_test::Hex(antwort);
    const uint32_t bits = static_cast<uint32_t>(antwort[9] << 8 | antwort[10]) |
                          static_cast<uint32_t>(antwort[11] << 8 | antwort[12]) << 16;
    float modbusPosition = 0;
    std::memcpy(&modbusPosition, &bits, sizeof modbusPosition);
    EXPECT_FLOAT_EQ(modbusPosition, ziel);

    // The move's duration as the master saw it: from the last report of the
    // start position, once the target was set, to the first report of the
    // target.
    const std::vector<int32_t>& ist = gVerlauf.ist;
    size_t gesetzt = 0;
    while (gesetzt < ist.size() && gVerlauf.sollZiel[gesetzt] != zielInkremente) ++gesetzt;
    ASSERT_LT(gesetzt, ist.size()) << "the target was never set";
    size_t ende = gesetzt;
    while (ende < ist.size() && ist[ende] != zielInkremente) ++ende;
    ASSERT_LT(ende, ist.size()) << "the target was never reported";
    size_t beginn = ende;
    while (beginn > gesetzt && ist[beginn - 1] != ist[gesetzt]) --beginn;
    const double dauerMs = static_cast<double>(ende - beginn);
    const double sollMs = FamilienSollDauerMs(f, zielInkremente - ist[gesetzt]);
    std::printf("%s: distance %d increments at %g units/s: %.0f ms simulated, distance/speed %.0f ms\n", f.name,
                std::abs(zielInkremente - ist[gesetzt]), static_cast<double>(geschwindigkeit), dauerMs, sollMs);
    EXPECT_GE(dauerMs, FamilienKuerzesteDauerMs(sollMs)) << "distance/speed " << sollMs << " ms";
    EXPECT_LE(dauerMs, FamilienLaengsteDauerMs(sollMs)) << "distance/speed " << sollMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(Familien, AntriebsFamilien, ::testing::ValuesIn(FAMILIEN),
                         [](const ::testing::TestParamInfo<tFamilie>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
