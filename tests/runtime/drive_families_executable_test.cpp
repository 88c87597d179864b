// Every drive family with a simulated drive through the real executable, as
// `make run` starts it, alone on the simulated bus at CAN-ID 1: the first
// start on a fresh data folder classifies the drive, the second one applies
// the stored configuration and parameters; the PC tool downloads the
// family's automatic program and starts it, and the position the program
// stored in increments and user units and the one the data server shows are
// the target at the type's default scale. The move takes about the time that
// distance and speed give, counted in the controller's own milliseconds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// Data server units and registers the test reads.
constexpr uint8_t UNIT_SYSTEM = 99;             // FC3 0..2: operating state, error, sequence error
constexpr uint8_t UNIT_ACHSE_1 = 1;             // FC3 0..39: axis 1
constexpr uint8_t UNIT_R_REGISTER = 101;
constexpr uint8_t UNIT_SYSTEM_N = 161;          // FC4: system N-registers
constexpr uint16_t SYSTEM_N_MILLISEKUNDEN = 2;  // counted by every pass of the 1-ms cycle
constexpr uint16_t REG_FEHLERTEXT = 1000;
constexpr uint16_t REG_ZEILE = 6000;  // the line the automatic stands on

// Registers of the axis unit (a 32-bit value takes two).
constexpr int ACHSE_TYP = 0;
constexpr int ACHSE_IST_POSITION = 6;
constexpr int ACHSE_PARAMETER_0 = 12;  // traverse speed
constexpr int ACHSE_STABIL = 32;
constexpr int ACHSE_STOERUNG = 39;
constexpr int ACHSE_REGISTER = 40;

uint16_t Wort(const Bytes& a, size_t reg) { return static_cast<uint16_t>(a[9 + 2 * reg] << 8 | a[10 + 2 * reg]); }

// Two registers, low word first.
uint32_t Lang(const std::vector<uint16_t>& r, int reg) {
    const size_t k = static_cast<size_t>(reg);
    return static_cast<uint32_t>(r[k]) | static_cast<uint32_t>(r[k + 1]) << 16;
}
float Float(const std::vector<uint16_t>& r, int reg) {
    const uint32_t bits = Lang(r, reg);
    float x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// `anzahl` registers from `start`; empty when the read fails.
std::vector<uint16_t> Register(modbus_test::Client& c, uint8_t unit, uint8_t fc, uint16_t start, uint16_t anzahl) {
    const Bytes a = c.Frage(modbus_test::Anfrage(unit, fc, start, anzahl));
    if (a.size() != 9u + 2u * anzahl || a[7] != fc) return {};
    std::vector<uint16_t> r;
    for (size_t k = 0; k < anzahl; ++k) r.push_back(Wort(a, k));
    return r;
}

std::string FehlerText(modbus_test::Client& c) {
    const Bytes a = c.Frage(modbus_test::Anfrage(UNIT_SYSTEM, 4, REG_FEHLERTEXT, 64));
    std::string text;
    for (size_t k = 9; k < a.size() && a[k] != 0; ++k) text += static_cast<char>(a[k]);
    return text;
}

std::string Zeile(modbus_test::Client& c) {
    const Bytes a = c.Frage(modbus_test::Anfrage(UNIT_SYSTEM, 4, REG_ZEILE, 20));
    return a.size() > 9u ? std::string(a.begin() + 9, a.end()) : std::string();
}

// The controller's millisecond count; -1 when the read fails.
int64_t Millisekunden(modbus_test::Client& c) {
    const std::vector<uint16_t> r = Register(c, UNIT_SYSTEM_N, 4, 2 * SYSTEM_N_MILLISEKUNDEN, 2);
    return r.size() == 2u ? static_cast<int64_t>(Lang(r, 0)) : -1;
}

// The axis is settled (installed, initialised, not in a transition) without
// a fault, in basic mode without a system error, and stays so for a while:
// an error the drive's parameters or inputs raise after basic mode is seen.
void BisAchseRuhig(Kind& kind, modbus_test::Client& c) {
    using Uhr = std::chrono::steady_clock;
    constexpr auto RUHE = std::chrono::milliseconds(500);
    const auto grenze = Uhr::now() + std::chrono::seconds(60);
    auto ruhigSeit = Uhr::time_point::max();
    tSystem s;
    std::vector<uint16_t> achse;
    while (Uhr::now() < grenze) {
        s = SystemLesen(c);
        achse = Register(c, UNIT_ACHSE_1, 3, 0, ACHSE_REGISTER);
        ASSERT_TRUE(s.gelesen && achse.size() == ACHSE_REGISTER) << "the data server does not answer";
        ASSERT_EQ(s.fehler, 0) << FehlerText(c) << "\nstdout: " << kind.ausText;
        const bool ruhig = s.zustand == 1 && achse[ACHSE_STABIL] != 0 && achse[ACHSE_STOERUNG] == 0;
        if (!ruhig) {
            ruhigSeit = Uhr::time_point::max();
        } else if (ruhigSeit == Uhr::time_point::max()) {
            ruhigSeit = Uhr::now();
        } else if (Uhr::now() - ruhigSeit >= RUHE) {
            return;
        }
        kind.Abholen(5);
    }
    FAIL() << "state " << s.zustand << " axis stable " << (achse.empty() ? -1 : achse[ACHSE_STABIL]) << " fault "
           << (achse.empty() ? -1 : achse[ACHSE_STOERUNG]) << "\nstdout: " << kind.ausText;
}

// One look at the controller during the automatic: its millisecond count
// before and after the axis was read, and the wall clock around that read.
struct tProbe {
    int64_t msVor, msNach;
    std::chrono::steady_clock::time_point uhrVor, uhrNach;
    int32_t position;  // increments
    tSystem system;
};

class AusfuehrbareFamilien : public ::testing::TestWithParam<tFamilie> {};

TEST_P(AusfuehrbareFamilien, HomesMovesAndReportsThePosition) {
    using namespace pcclient;
    const tFamilie& f = GetParam();
    const std::string ordner = KindOrdner((std::string("familie_") + f.bus).c_str());
    const std::string produkt = ordner + "/FlashDrv/TORVEX";
    const std::vector<std::string> bus = {"TVX_SIM_BUS=" + FamilienBus(f)};

    // First start on the fresh folder: the drive is classified, the
    // configuration written; a clean stop.
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, bus);
        if (HasFatalFailure()) return;
        modbus_test::Client c = DatenClient();
        ASSERT_TRUE(c.Verbunden());
        BisAchseRuhig(kind, c);
        if (HasFatalFailure()) return;
        Beenden(kind);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(std::filesystem::exists(produkt + "/TvxKonfiguration.cfg"));

    // Second start: the stored configuration and parameters are applied
    // (a rejected configuration would re-initialise, with a backup first).
    Kind kind;
    StartenBisGrundstellung(kind, ordner, bus);
    if (HasFatalFailure()) return;
    modbus_test::Client c = DatenClient();
    ASSERT_TRUE(c.Verbunden());
    BisAchseRuhig(kind, c);
    if (HasFatalFailure()) return;
    for (const auto& e : std::filesystem::directory_iterator(produkt)) {
        EXPECT_NE(e.path().filename().string().rfind("BACKUP-", 0), 0u) << "the second start re-initialised";
    }
    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());
    const Antwort achsen = werkzeug.Frage(Anfrage(false, 0, 8, Index(0)));
    ASSERT_TRUE(achsen.Ok());
    EXPECT_EQ(achsen.Wert(), 1u);
    const Antwort typ = werkzeug.Frage(Anfrage(false, 0, 9, Index(1)));
    ASSERT_TRUE(typ.Ok());
    EXPECT_EQ(typ.Wert(), f.typ);
    const std::vector<uint16_t> achse = Register(c, UNIT_ACHSE_1, 3, 0, ACHSE_REGISTER);
    ASSERT_EQ(achse.size(), static_cast<size_t>(ACHSE_REGISTER));
    EXPECT_EQ(achse[ACHSE_TYP], f.typ);
    EXPECT_EQ(Float(achse, ACHSE_PARAMETER_0), AchsParameterVorgaben(static_cast<int32_t>(f.typ))[0].fDefault);
    EXPECT_EQ(Float(achse, ACHSE_PARAMETER_0), f.geschwindigkeit);

    // The program downloaded as the automatic program; the registers it
    // writes hold something else before.
    ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("START.ZNC"))).Ok());
    const Antwort geladen = werkzeug.Frage(ProgrammStrom(FamilienProgramm(f)));
    ASSERT_TRUE(geladen.Ok()) << geladen.code;
    const uint16_t registerAdresse = 2 * (FAMILIEN_REGISTER - 1);
    for (uint8_t unit : {UNIT_N_REGISTER, UNIT_R_REGISTER}) {
        const uint32_t minusEins = unit == UNIT_N_REGISTER ? 0xFFFFFFFFu : 0xBF800000u;
        const Bytes a = modbus_test::Fc16(unit, registerAdresse,
                                          {static_cast<uint16_t>(minusEins), static_cast<uint16_t>(minusEins >> 16)});
        ASSERT_EQ(c.Frage(a).size(), 12u);
    }

    // The start over the PC protocol.
    const Antwort gestartet = AutomatikStarten(werkzeug, kind);
    ASSERT_TRUE(gestartet.Ok()) << "code " << gestartet.code << "\nstdout: " << kind.ausText;

    // The automatic and the move as the data server shows them, looked at as
    // often as it answers, until the state is back in basic mode.
    std::vector<tProbe> proben;
    bool automatik = false, zurueck = false;
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!zurueck && std::chrono::steady_clock::now() < grenze) {
        tProbe p{};
        p.msVor = Millisekunden(c);
        p.uhrVor = std::chrono::steady_clock::now();
        const std::vector<uint16_t> r = Register(c, UNIT_ACHSE_1, 3, 0, ACHSE_REGISTER);
        p.uhrNach = std::chrono::steady_clock::now();
        p.msNach = Millisekunden(c);
        p.system = SystemLesen(c);
        ASSERT_TRUE(p.msVor >= 0 && p.msNach >= 0 && r.size() == ACHSE_REGISTER && p.system.gelesen)
            << "the data server does not answer";
        p.position = static_cast<int32_t>(std::lround(Float(r, ACHSE_IST_POSITION) * f.skalierung));
        proben.push_back(p);
        if (p.system.zustand >= 10 && p.system.zustand <= 19) automatik = true;
        if (automatik && p.system.zustand == 1) zurueck = true;
        if (p.system.fehler != 0 || p.system.ablaufFehler != 0) break;
        kind.Abholen(1);
    }
    const tSystem ende = SystemLesen(c);
    ASSERT_TRUE(zurueck) << "state " << ende.zustand << " line \"" << Zeile(c) << "\" error " << ende.fehler << " " << FehlerText(c)
                         << " sequence error " << ende.ablaufFehler << "\nstdout: " << kind.ausText;
    EXPECT_EQ(ende.fehler, 0) << FehlerText(c);
    EXPECT_EQ(ende.ablaufFehler, 0);

    // Position in increments and user units, as the program stored it and
    // the data server shows it, against the target and the default scale.
    const int32_t zielInkremente = FamilienZielInkremente(f);
    const std::vector<int32_t> n = NLesen(c, FAMILIEN_REGISTER - 1, 1);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0], zielInkremente);
    const std::vector<uint16_t> rRegister = Register(c, UNIT_R_REGISTER, 3, registerAdresse, 2);
    ASSERT_EQ(rRegister.size(), 2u);
    EXPECT_FLOAT_EQ(Float(rRegister, 0), f.ziel);
    const std::vector<uint16_t> nachher = Register(c, UNIT_ACHSE_1, 3, ACHSE_IST_POSITION, 2);
    ASSERT_EQ(nachher.size(), 2u);
    EXPECT_FLOAT_EQ(Float(nachher, 0), f.ziel);

    // The move: from the last look at the start position to the first look
    // at the target. The drive's reports fall between the looks, so the
    // duration lies between the inner and the outer span of those looks in
    // the controller's milliseconds; the move is realistic when that span
    // meets the bounds of the test in simulated time. On a loaded machine the
    // cycle may skip ticks, so the wall clock is shown beside it, not judged.
    // The homing takes the reference where the axis stands: every look
    // before the target lies between the start and the target.
    size_t t = 0;
    while (t < proben.size() && proben[t].position != zielInkremente) ++t;
    ASSERT_LT(t, proben.size()) << "the target was never shown";
    const int32_t start = proben.front().position;
    ASSERT_NE(start, zielInkremente);
    size_t s = 0;
    for (size_t k = 0; k < t; ++k) {
        ASSERT_GE(proben[k].position, std::min(start, zielInkremente)) << "look " << k;
        ASSERT_LE(proben[k].position, std::max(start, zielInkremente)) << "look " << k;
        if (proben[k].position == start) s = k;
    }
    const tProbe &vor = proben[s], &nach = proben[s + 1], &davor = proben[t - 1], &am = proben[t];
    const double laengsteMs = static_cast<double>(am.msNach - vor.msVor);
    const double kuerzesteMs = static_cast<double>(davor.msVor - nach.msNach);
    const double sollMs = FamilienSollDauerMs(f, zielInkremente - start);
    using Ms = std::chrono::duration<double, std::milli>;
    const double uhrLaengsteMs = Ms(am.uhrNach - vor.uhrVor).count();
    const double uhrKuerzesteMs = Ms(davor.uhrVor - nach.uhrNach).count();
    std::printf("%s: distance %d increments at %g units/s: %.0f..%.0f ms of the controller, %.0f..%.0f ms wall "
                "clock, distance/speed %.0f ms\n",
                f.name, std::abs(zielInkremente - start), static_cast<double>(f.geschwindigkeit), kuerzesteMs,
                laengsteMs, uhrKuerzesteMs, uhrLaengsteMs, sollMs);
    // The looks must be close enough for the span to judge the move.
    EXPECT_LE(laengsteMs - kuerzesteMs, 100.0) << "the looks were too far apart";
    EXPECT_GE(laengsteMs, FamilienKuerzesteDauerMs(sollMs)) << "distance/speed " << sollMs << " ms";
    EXPECT_LE(kuerzesteMs, FamilienLaengsteDauerMs(sollMs)) << "distance/speed " << sollMs << " ms";

    Beenden(kind);
}

INSTANTIATE_TEST_SUITE_P(Familien, AusfuehrbareFamilien, ::testing::ValuesIn(FAMILIEN),
                         [](const ::testing::TestParamInfo<tFamilie>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
