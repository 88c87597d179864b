// A kinoTAR S2 drive exchanged between two runs of the real executable, as
// `make run` starts it: the first run gives the drive the controller's
// parameter set through the PC tool; the second run, after a restart with a
// new drive out of the box (another serial number) in its place, sends the
// set to the new drive by itself. A transfer from the PC tool cut by a kill
// is sent again by the next run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "executable_fixture.h"
#include "service/pc_client.h"

namespace {

using namespace steuerungsprozess;
using namespace pcclient;

// PC tool class 8: the kinoTAR S2 drive-parameter services of axis 1.
constexpr int KLASSE_ACHSPARAMETER = 8;
constexpr int SUB_LISTENEINTRAG = 16;   // list entry: write into the list, read from the drive
constexpr int SUB_UEBERTRAGUNG = 252;   // whole-list transfer to the drive
constexpr uint32_t CODE_NICHT_MOEGLICH = 21;

// Entry 0 of the list of the simulated drive's firmware is CommObj 20.
constexpr uint32_t LISTEN_INDEX = 0;
constexpr uint32_t COMMOBJ_ID = 20;
constexpr uint32_t WERT = 0x00C0FFEE;

std::string Eintrag(uint32_t id, uint32_t wert) {
    return Nibbles(1, 2) + Nibbles(LISTEN_INDEX, 2) + "\x02" + Nibbles(id, 4) + Nibbles(wert, 8);
}

// Asks until the node takes the request (a node still starting refuses it
// with 21), for up to a minute; returns the reply.
Antwort FragenBisAngenommen(Kind& kind, Client& werkzeug, const std::string& anfrage) {
    Antwort a = werkzeug.Frage(anfrage, 90000);
    for (int i = 0; i < 600 && a.empfangen && a.code == CODE_NICHT_MOEGLICH; ++i) {
        kind.Abholen(100);
        a = werkzeug.Frage(anfrage, 90000);
    }
    return a;
}

// The controller starts on `ordner` with another drive out of the box on the
// bus; the PC tool reads the list entry back from the drive: it holds WERT.
void NeuerAntriebHaeltDenWert(const std::string& ordner) {
    Kind kind;
    StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=kinotar/8197/4712/fresh:1"});
    if (::testing::Test::HasFatalFailure()) return;
    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());
    const Antwort gelesen =
        FragenBisAngenommen(kind, werkzeug, Anfrage(false, KLASSE_ACHSPARAMETER, SUB_LISTENEINTRAG, Eintrag(COMMOBJ_ID, 0)));
    ASSERT_TRUE(gelesen.Ok()) << gelesen.roh << "\nstdout: " << kind.ausText;
    EXPECT_EQ(gelesen.Wert(), WERT);
    Beenden(kind);
}

TEST(AntriebstauschAusfuehrbar, AnExchangedKinoTarS2GetsTheParameterSetAfterTheRestart) {
    const std::string ordner = KindOrdner("antriebstausch_kinotar");

    // First run: the drive is classified, the list gets a value and the PC
    // tool sends the whole list to the drive.
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=kinotar:1"});
        if (HasFatalFailure()) return;
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Verbunden());
        const Antwort geschrieben =
            werkzeug.Frage(Anfrage(true, KLASSE_ACHSPARAMETER, SUB_LISTENEINTRAG, Eintrag(COMMOBJ_ID, WERT)));
        ASSERT_TRUE(geschrieben.Ok()) << geschrieben.roh;
        const Antwort uebertragen =
            FragenBisAngenommen(kind, werkzeug, Anfrage(true, KLASSE_ACHSPARAMETER, SUB_UEBERTRAGUNG, Index(1)));
        ASSERT_TRUE(uebertragen.Ok()) << uebertragen.roh << "\nstdout: " << kind.ausText;
        const Antwort gelesen =
            FragenBisAngenommen(kind, werkzeug, Anfrage(false, KLASSE_ACHSPARAMETER, SUB_LISTENEINTRAG, Eintrag(COMMOBJ_ID, 0)));
        ASSERT_TRUE(gelesen.Ok()) << gelesen.roh;
        EXPECT_EQ(gelesen.Wert(), WERT);
        Beenden(kind);
        if (HasFatalFailure()) return;
    }

    // Second run with another drive out of the box in its place: it gets the
    // set at its first check after the power-on, so it holds the value.
    NeuerAntriebHaeltDenWert(ordner);
}

// The configuration file of the data folder as it is on the disk.
std::string KonfigurationsDatei(const std::string& ordner) {
    std::ifstream f(ordner + "/FlashDrv/TORVEX/TvxKonfiguration.cfg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Waits up to 10 s until the configuration file on the disk holds what
// `gespeichert` tells; true when it does.
template <typename F>
bool GespeichertBinnen10s(Kind& kind, const std::string& ordner, F gespeichert) {
    for (int i = 0; i < 100; ++i) {
        if (gespeichert(KonfigurationsDatei(ordner))) return true;
        kind.Abholen(100);
    }
    return gespeichert(KonfigurationsDatei(ordner));
}

// The power goes off: the controller is killed, nothing more is saved.
void Abschalten(Kind& kind) {
    ASSERT_EQ(kill(kind.pid, SIGKILL), 0);
    const int status = kind.Warten(30);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
}

// Changes of the drive-parameter list from the PC tool are saved without an
// orderly stop: a written entry, and the mark a transfer sets on the axis
// (which arms the transfer after a drive exchange), each reach the disk about
// 2 s later and outlast a switch-off, so an exchanged drive gets the set with
// the new value.
TEST(AntriebstauschAusfuehrbar, ListChangesFromThePcToolOutlastASwitchOff) {
    const std::string ordner = KindOrdner("antriebsliste_abschalten");
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=kinotar:1"});
        if (HasFatalFailure()) return;
        Beenden(kind);
        if (HasFatalFailure()) return;
    }

    // An entry is written into the list; the value reaches the file.
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=kinotar:1"});
        if (HasFatalFailure()) return;
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Verbunden());
        const std::string wert("\xEE\xFF\xC0\x00", 4);  // WERT, low byte first
        ASSERT_EQ(KonfigurationsDatei(ordner).find(wert), std::string::npos);
        const Antwort geschrieben =
            werkzeug.Frage(Anfrage(true, KLASSE_ACHSPARAMETER, SUB_LISTENEINTRAG, Eintrag(COMMOBJ_ID, WERT)));
        ASSERT_TRUE(geschrieben.Ok()) << geschrieben.roh;
        const auto enthaeltWert = [&](const std::string& datei) { return datei.find(wert) != std::string::npos; };
        EXPECT_TRUE(GespeichertBinnen10s(kind, ordner, enthaeltWert));
        Abschalten(kind);
        if (HasFatalFailure()) return;
    }

    // The list goes to the drive from the PC tool; the mark reaches the file.
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=kinotar:1"});
        if (HasFatalFailure()) return;
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Verbunden());
        const std::string vorher = KonfigurationsDatei(ordner);
        const Antwort uebertragen =
            FragenBisAngenommen(kind, werkzeug, Anfrage(true, KLASSE_ACHSPARAMETER, SUB_UEBERTRAGUNG, Index(1)));
        ASSERT_TRUE(uebertragen.Ok()) << uebertragen.roh << "\nstdout: " << kind.ausText;
        EXPECT_TRUE(GespeichertBinnen10s(kind, ordner, [&](const std::string& datei) { return datei != vorher; }));
        Abschalten(kind);
        if (HasFatalFailure()) return;
    }

    // A new drive out of the box in its place gets the set with the value.
    NeuerAntriebHaeltDenWert(ordner);
}

// The controller is killed 0.3 s after it took a transfer from the PC tool
// (the drive has not saved the set yet). The next run, with the same drive
// (no drive out of the box) holding its old set, sends the set again at its
// start: the drive holds the list's new value when basic mode is reached.
// The drive had got an earlier set from the PC tool before.
TEST(AntriebstauschAusfuehrbar, ATransferCutByAKillIsSentAgainByTheNextRun) {
    const std::string ordner = KindOrdner("antriebsliste_abgebrochen");
    constexpr uint32_t NEUER_WERT = 0x00BEEF42;
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=kinotar:1"});
        if (HasFatalFailure()) return;
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Verbunden());
        // A whole transfer first: the drive holds the controller's set.
        ASSERT_TRUE(werkzeug.Frage(Anfrage(true, KLASSE_ACHSPARAMETER, SUB_LISTENEINTRAG, Eintrag(COMMOBJ_ID, WERT))).Ok());
        const Antwort uebertragen =
            FragenBisAngenommen(kind, werkzeug, Anfrage(true, KLASSE_ACHSPARAMETER, SUB_UEBERTRAGUNG, Index(1)));
        ASSERT_TRUE(uebertragen.Ok()) << uebertragen.roh << "\nstdout: " << kind.ausText;

        // A new value into the list; it reaches the disk.
        const Antwort geschrieben =
            werkzeug.Frage(Anfrage(true, KLASSE_ACHSPARAMETER, SUB_LISTENEINTRAG, Eintrag(COMMOBJ_ID, NEUER_WERT)));
        ASSERT_TRUE(geschrieben.Ok()) << geschrieben.roh;
        const std::string neu("\x42\xEF\xBE\x00", 4);  // NEUER_WERT, low byte first
        ASSERT_TRUE(GespeichertBinnen10s(kind, ordner,
                                         [&](const std::string& datei) { return datei.find(neu) != std::string::npos; }));
        // The transfer is sent until the node takes it (a node still
        // configuring after the first transfer refuses it with 21 at once);
        // taken, it answers only at its end: no answer within 0.3 s, and the
        // controller is killed.
        bool angenommen = false;
        for (int i = 0; i < 600 && !angenommen; ++i) {
            ASSERT_TRUE(werkzeug.Senden(Anfrage(true, KLASSE_ACHSPARAMETER, SUB_UEBERTRAGUNG, Index(1))));
            const Antwort a = werkzeug.Lesen(300);
            angenommen = !a.empfangen;
            if (angenommen) break;
            ASSERT_EQ(a.code, CODE_NICHT_MOEGLICH) << a.roh;
            kind.Abholen(100);
        }
        ASSERT_TRUE(angenommen);
        Abschalten(kind);
        if (HasFatalFailure()) return;
    }

    // The next run with the same drive, which kept its old set.
    Kind kind;
    StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=kinotar:1"});
    if (HasFatalFailure()) return;
    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());
    const Antwort gelesen =
        FragenBisAngenommen(kind, werkzeug, Anfrage(false, KLASSE_ACHSPARAMETER, SUB_LISTENEINTRAG, Eintrag(COMMOBJ_ID, 0)));
    ASSERT_TRUE(gelesen.Ok()) << gelesen.roh << "\nstdout: " << kind.ausText;
    EXPECT_EQ(gelesen.Wert(), NEUER_WERT);
    Beenden(kind);
}

}  // namespace
