// A slave start through the real executable, as `make run` starts it, on a
// machine whose bus coupler has gone: the first run on a fresh data folder
// takes the drive and the coupler into the configuration; the second run,
// without the coupler on the bus, is asked for slave mode by a master over
// the data server's system unit. The start's I/O check fails, and the
// controller comes back to basic mode with that error shown, number and text,
// as a system error the panel's acknowledge ends: then no error is pending,
// and the next automatic start is taken.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "executable_fixture.h"

namespace {

using namespace steuerungsprozess;
using modbus_test::Bytes;

// Data server, system unit.
constexpr uint8_t UNIT_SYSTEM = 99;
constexpr uint16_t REG_START = 3;            // FC6: the automatic-start request
constexpr uint16_t REG_QUITTIEREN = 6;       // FC6: the acknowledge request
constexpr uint16_t REG_SLAVE_START = 18;     // FC6: the master's slave-start request
constexpr uint16_t REG_FEHLERTEXT = 1000;    // FC4: the system error's text
constexpr uint16_t REG_ABLAUFTEXT = 2000;    // FC4: the sequence error's text

constexpr uint16_t ZUSTAND_GRUNDSTELLUNG = 1;
constexpr uint16_t ZUSTAND_SYSTEMFEHLER = 9;
constexpr uint16_t FEHLER_CANIO = 510;
constexpr const char* TEXT_CANIO = "nicht alle CAN-IO-Module initialisiert";

std::string Text(modbus_test::Client& c, uint16_t reg) {
    const Bytes a = c.Frage(modbus_test::Anfrage(UNIT_SYSTEM, 4, reg, 64));
    std::string text;
    for (size_t k = 9; k < a.size() && a[k] != 0; ++k) text += static_cast<char>(a[k]);
    return text;
}

bool Fc6(modbus_test::Client& c, uint16_t reg, uint16_t wert) {
    return c.Frage(modbus_test::Anfrage(UNIT_SYSTEM, 6, reg, wert)).size() == 12u;
}

// Reads the system unit until `bis` holds for `ruheMs` in a row, for up to
// `sekunden`; returns the last reading, `ok` tells whether it held.
template <typename F>
tSystem SystemBis(Kind& kind, modbus_test::Client& c, F bis, int sekunden, int ruheMs, bool& ok) {
    using Uhr = std::chrono::steady_clock;
    const auto grenze = Uhr::now() + std::chrono::seconds(sekunden);
    auto seit = Uhr::time_point::max();
    tSystem s;
    ok = false;
    while (Uhr::now() < grenze) {
        s = SystemLesen(c);
        if (!s.gelesen || !bis(s)) {
            seit = Uhr::time_point::max();
        } else if (seit == Uhr::time_point::max()) {
            seit = Uhr::now();
        }
        if (seit != Uhr::time_point::max() && Uhr::now() - seit >= std::chrono::milliseconds(ruheMs)) {
            ok = true;
            return s;
        }
        kind.Abholen(10);
    }
    return s;
}

TEST(SlaveStartAusfuehrbar, AMissingIoModuleEndsTheStartInBasicModeWithItsErrorShown) {
    const std::string ordner = KindOrdner("slave_ohne_koppler");

    // First run: drive and bus coupler are found and stored.
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=epos:1 bk5120:17"});
        if (HasFatalFailure()) return;
        modbus_test::Client c = DatenClient();
        ASSERT_TRUE(c.Verbunden());
        bool ok = false;
        const tSystem s = SystemBis(
            kind, c, [](const tSystem& x) { return x.zustand == ZUSTAND_GRUNDSTELLUNG && x.fehler == 0; }, 60, 500, ok);
        ASSERT_TRUE(ok) << "state " << s.zustand << " error " << s.fehler << " " << Text(c, REG_FEHLERTEXT)
                        << "\nstdout: " << kind.ausText;
        Beenden(kind);
        if (HasFatalFailure()) return;
    }

    // Second run without the coupler: its absence is a system error, which
    // the master acknowledges until basic mode stands without one.
    Kind kind;
    StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=epos:1"});
    if (HasFatalFailure()) return;
    modbus_test::Client c = DatenClient();
    ASSERT_TRUE(c.Verbunden());
    bool ok = false;
    tSystem s = SystemBis(
        kind, c,
        [&c](const tSystem& x) {
            if (x.fehler != 0) Fc6(c, REG_QUITTIEREN, 1);
            return x.zustand == ZUSTAND_GRUNDSTELLUNG && x.fehler == 0;
        },
        60, 500, ok);
    ASSERT_TRUE(ok) << "state " << s.zustand << " error " << s.fehler << " " << Text(c, REG_FEHLERTEXT)
                    << "\nstdout: " << kind.ausText;

    // The master asks for slave mode; the start's I/O check gives up after
    // its 35 s wait for the coupler.
    ASSERT_TRUE(Fc6(c, REG_SLAVE_START, 1));
    bool gestartet = false;
    s = SystemBis(
        kind, c,
        [&gestartet](const tSystem& x) {
            if (x.zustand >= 30 && x.zustand <= 39) gestartet = true;
            return gestartet && x.zustand == ZUSTAND_SYSTEMFEHLER;
        },
        60, 300, ok);
    ASSERT_TRUE(ok) << "slave mode entered " << gestartet << ", state " << s.zustand << " error " << s.fehler << " "
                    << Text(c, REG_FEHLERTEXT) << " sequence error " << s.ablaufFehler << " "
                    << Text(c, REG_ABLAUFTEXT) << "\nstdout: " << kind.ausText;
    // A system error with its text; the sequence error ended with the mode.
    EXPECT_EQ(s.fehler, FEHLER_CANIO);
    EXPECT_EQ(s.ablaufFehler, 0);
    EXPECT_EQ(Text(c, REG_FEHLERTEXT), TEXT_CANIO);
    EXPECT_EQ(Text(c, REG_ABLAUFTEXT), "");
    // The console shows the state, and the error's number and text in status line 2.
    kind.Abholen(200);
    EXPECT_NE(LetzterZustand(kind.ausText).find("Grundstellung mit Systemfehler"), std::string::npos)
        << kind.ausText;
    const size_t status2 = kind.ausText.rfind("status2: ");
    ASSERT_NE(status2, std::string::npos) << kind.ausText;
    EXPECT_EQ(kind.ausText.substr(status2, kind.ausText.find('\n', status2) - status2),
              std::string("status2: E510 : ") + TEXT_CANIO)
        << kind.ausText;

    // The panel's acknowledge ends it: basic mode with neither a system nor
    // a sequence error, for five seconds on end.
    ASSERT_TRUE(Fc6(c, REG_QUITTIEREN, 1));
    s = SystemBis(
        kind, c,
        [](const tSystem& x) { return x.zustand == ZUSTAND_GRUNDSTELLUNG && x.fehler == 0 && x.ablaufFehler == 0; },
        20, 5000, ok);
    ASSERT_TRUE(ok) << "state " << s.zustand << " error " << s.fehler << " " << Text(c, REG_FEHLERTEXT)
                    << " sequence error " << s.ablaufFehler << " " << Text(c, REG_ABLAUFTEXT)
                    << "\nstdout: " << kind.ausText;

    // The master's automatic start is taken (on this data folder no program
    // is there to run: the display shows the automatic's states).
    const size_t vorStart = kind.ausText.size();
    ASSERT_TRUE(Fc6(c, REG_START, 1));
    EXPECT_TRUE(kind.LesenBis(
        [&kind, vorStart] { return kind.ausText.find("state: AUTOMATIK", vorStart) != std::string::npos; }, 10))
        << kind.ausText;
    Beenden(kind);
}

}  // namespace
