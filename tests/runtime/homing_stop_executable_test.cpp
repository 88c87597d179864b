// A STOP during a homing run through the real executable, as `make run`
// starts it, with a drive of a CiA-402 family whose homing is a run to the
// home switch alone on the simulated bus at CAN-ID 1: the automatic program
// homes the axis, moves it away from the home switch (at 0) and homes it
// again; the panel's STOP comes 0.6 s into that second run. The drive module
// halts the run and waits for the drive to show the halt and, once the halt
// is released, to end it (the Skarnavel waits for statusword bit 8 to
// clear) before it switches the drive on again: the automatic comes to
// "AUTOMATIK GESTOPPT" within 10 s, and the exit switches every drive off.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "axes/parameter_sets.h"
#include "drive_families.h"
#include "executable_fixture.h"
#include "pc_tool_start.h"
#include "service/pc_client.h"

namespace {

using namespace steuerungsprozess;
using modbus_test::Bytes;
using Uhr = std::chrono::steady_clock;

constexpr uint8_t UNIT_SYSTEM = 99;
constexpr uint16_t REG_STOP = 4;  // FC6: the panel's STOP key
constexpr uint8_t UNIT_ACHSE_1 = 1;

// Registers of the axis unit (a 32-bit value takes two).
constexpr int ACHSE_REFERENZIERT = 4;
constexpr int ACHSE_IST_POSITION = 6;
constexpr int ACHSE_STABIL = 32;
constexpr int ACHSE_STOERUNG = 39;
constexpr int ACHSE_REGISTER = 40;

constexpr uint16_t ZUSTAND_GRUNDSTELLUNG = 1;
constexpr uint16_t ZUSTAND_AUTOMATIK = 11;
constexpr uint16_t ZUSTAND_GESTOPPT = 15;

std::vector<uint16_t> Achse(modbus_test::Client& c) {
    const Bytes a = c.Frage(modbus_test::Anfrage(UNIT_ACHSE_1, 3, 0, ACHSE_REGISTER));
    if (a.size() != 9u + 2u * ACHSE_REGISTER || a[7] != 3) return {};
    std::vector<uint16_t> r;
    for (size_t k = 0; k < ACHSE_REGISTER; ++k) r.push_back(static_cast<uint16_t>(a[9 + 2 * k] << 8 | a[10 + 2 * k]));
    return r;
}

float Position(const std::vector<uint16_t>& r) {
    const uint32_t bits = static_cast<uint32_t>(r[ACHSE_IST_POSITION]) |
                          static_cast<uint32_t>(r[ACHSE_IST_POSITION + 1]) << 16;
    float x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The families whose simulated drive homes by a run to the home switch: the
// CiA-402 drive model's, but the vennaFLUX (its homing sets the position).
std::vector<tFamilie> FamilienMitReferenzfahrt() {
    std::vector<tFamilie> familien;
    for (const tFamilie& f : FAMILIEN) {
        const std::string bus = f.bus;
        if (bus == "epos" || bus == "kinotar" || bus == "skarnavel") familien.push_back(f);
    }
    return familien;
}

class ReferenzfahrtStoppAusfuehrbar : public ::testing::TestWithParam<tFamilie> {};

TEST_P(ReferenzfahrtStoppAusfuehrbar, AStopDuringAHomingRunReachesTheStoppedState) {
    using namespace pcclient;
    const tFamilie& f = GetParam();
    const std::string ordner = KindOrdner((std::string("referenzfahrt_stopp_") + f.bus).c_str());
    Kind kind;
    StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=" + FamilienBus(f)});
    if (HasFatalFailure()) return;
    modbus_test::Client c = DatenClient();
    ASSERT_TRUE(c.Verbunden());

    // Basic mode with the axis settled and without a fault.
    {
        const auto grenze = Uhr::now() + std::chrono::seconds(60);
        bool ruhig = false;
        while (!ruhig && Uhr::now() < grenze) {
            const tSystem s = SystemLesen(c);
            const std::vector<uint16_t> a = Achse(c);
            ruhig = s.gelesen && s.zustand == ZUSTAND_GRUNDSTELLUNG && s.fehler == 0 && a.size() == ACHSE_REGISTER &&
                    a[ACHSE_STABIL] != 0 && a[ACHSE_STOERUNG] == 0;
            kind.Abholen(20);
        }
        ASSERT_TRUE(ruhig) << "stdout: " << kind.ausText;
    }

    // The program: home, move to the target, home again.
    const tAchsParameterZeile* vorgabe = AchsParameterVorgaben(static_cast<int32_t>(f.typ));
    const bool einschalten = vorgabe[49].fDefault != 4.0f;
    const std::string programm = std::string(einschalten ? "ON.A1\r" : "") + "G25.A1\rG90.A1\rA1:=" +
                                 std::to_string(f.ziel) + "\rG25.A1\rEND\r";
    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());
    ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("START.ZNC"))).Ok());
    const Antwort geladen = werkzeug.Frage(ProgrammStrom(programm));
    ASSERT_TRUE(geladen.Ok()) << geladen.code;
    const Antwort gestartet = AutomatikStarten(werkzeug, kind);
    ASSERT_TRUE(gestartet.Ok()) << "code " << gestartet.code << "\nstdout: " << kind.ausText;

    // The second homing run begins when the axis, having stood on the
    // target, is no longer homed.
    Uhr::time_point laufBeginn{};
    {
        bool amZiel = false, laeuft = false;
        const auto grenze = Uhr::now() + std::chrono::seconds(30);
        while (!laeuft && Uhr::now() < grenze) {
            const std::vector<uint16_t> a = Achse(c);
            const tSystem s = SystemLesen(c);
            ASSERT_TRUE(a.size() == ACHSE_REGISTER && s.gelesen) << "the data server does not answer";
            ASSERT_EQ(s.fehler, 0) << "stdout: " << kind.ausText;
            if (!amZiel && a[ACHSE_REFERENZIERT] != 0 && Position(a) == f.ziel) amZiel = true;
            if (amZiel && a[ACHSE_REFERENZIERT] == 0) {
                laufBeginn = Uhr::now();
                laeuft = true;
            }
            kind.Abholen(1);
        }
        ASSERT_TRUE(laeuft) << "the second homing run did not begin\nstdout: " << kind.ausText;
    }
    while (Uhr::now() - laufBeginn < std::chrono::milliseconds(600)) kind.Abholen(5);
    // Still under way: not homed, between the target and the home switch.
    const std::vector<uint16_t> vorStopp = Achse(c);
    ASSERT_EQ(vorStopp.size(), static_cast<size_t>(ACHSE_REGISTER));
    ASSERT_EQ(vorStopp[ACHSE_REFERENZIERT], 0) << "the homing run ended before the STOP";
    ASSERT_GT(Position(vorStopp), 0.0f);
    ASSERT_LT(Position(vorStopp), f.ziel);
    ASSERT_EQ(SystemLesen(c).zustand, ZUSTAND_AUTOMATIK);

    // The panel's STOP; the stopped state within 10 s, without an error.
    ASSERT_EQ(c.Frage(modbus_test::Anfrage(UNIT_SYSTEM, 6, REG_STOP, 1)).size(), 12u);
    const auto stopp = Uhr::now();
    tSystem s;
    while (Uhr::now() - stopp < std::chrono::seconds(10)) {
        s = SystemLesen(c);
        if (s.gelesen && s.zustand == ZUSTAND_GESTOPPT) break;
        kind.Abholen(20);
    }
    ASSERT_EQ(s.zustand, ZUSTAND_GESTOPPT) << "state " << s.zustand << " 10 s after the STOP";
    EXPECT_EQ(s.fehler, 0);
    EXPECT_EQ(s.ablaufFehler, 0);
    // The axis stands where the halt stopped it, not homed.
    const std::vector<uint16_t> gestoppt = Achse(c);
    ASSERT_EQ(gestoppt.size(), static_cast<size_t>(ACHSE_REGISTER));
    EXPECT_EQ(gestoppt[ACHSE_REFERENZIERT], 0);
    EXPECT_GT(Position(gestoppt), 0.0f);
    EXPECT_LT(Position(gestoppt), f.ziel);

    // The exit switches every drive off.
    Beenden(kind);
    EXPECT_EQ(kind.errText.find("not every drive was switched off"), std::string::npos) << kind.errText;
}

INSTANTIATE_TEST_SUITE_P(Familien, ReferenzfahrtStoppAusfuehrbar, ::testing::ValuesIn(FamilienMitReferenzfahrt()),
                         [](const ::testing::TestParamInfo<tFamilie>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
