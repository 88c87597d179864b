// A kinoTAR S2 drive exchanged between two runs of the real executable, as
// `make run` starts it: the first run gives the drive the controller's
// parameter set through the PC tool; the second run, after a restart with a
// new drive out of the box (another serial number) in its place, sends the
// set to the new drive by itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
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
    Kind kind;
    StartenBisGrundstellung(kind, ordner, {"TVX_SIM_BUS=kinotar/8197/4712/fresh:1"});
    if (HasFatalFailure()) return;
    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());
    const Antwort gelesen =
        FragenBisAngenommen(kind, werkzeug, Anfrage(false, KLASSE_ACHSPARAMETER, SUB_LISTENEINTRAG, Eintrag(COMMOBJ_ID, 0)));
    ASSERT_TRUE(gelesen.Ok()) << gelesen.roh << "\nstdout: " << kind.ausText;
    EXPECT_EQ(gelesen.Wert(), WERT);
    Beenden(kind);
}

}  // namespace
