// The basic-position program deleted by the PC tool while it runs, through
// the machine of the operating-mode tests: the runner of the operating-mode
// thread runs the program in slot 0, and a tool asks the PC protocol server
// over a real connection to delete it, while this thread goes on running the
// operating-mode thread's passes on the simulated clock (paced, so that a
// pass comes about every real millisecond).
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "../service/pc_client.h"
#include "../service/pc_server_thread.h"
#include "core/config.h"
#include "interpreter/sequence_control.h"
#include "interpreter/slots.h"
#include "modes_fixture.h"
#include "programs/store.h"
#include "service/pc_protocol.h"

namespace {

class GrundstellungsProgrammLoeschen : public BetriebsartMaschine {
protected:
    void SetUp() override {
        BetriebsartMaschine::SetUp();
        if (HasFatalFailure()) return;
        lPcAntwortWartezeitMs = 20000;
        PcProtokollInitialisieren();
        ASSERT_TRUE(server.Starten(7300)) << "the server found no port";
        // The Modbus servers keep the port base they were started with.
        setenv("TVX_PORT_BASE", std::to_string(modbus_test::PortBasis()).c_str(), 1);
    }
    void TearDown() override {
        server.Stoppen();
        std::memset(ProgrammNamen[PN_GRUNDSTELLUNG].acName, 0, sizeof ProgrammNamen[PN_GRUNDSTELLUNG].acName);
        MaschinenSteuerblock.lGrundstellungZustand = 0;
        MaschinenSteuerblock.bGrundstellungStarten = 0;
        AblaeufeInitialisieren();
        BetriebsartMaschine::TearDown();
    }


    PcServerFaden server;
};

TEST_F(GrundstellungsProgrammLoeschen, ThePcDeleteOfTheRunningProgramAnswers0AndTheProgramIsGone) {
    ASSERT_EQ(Anmelden("GRUND", "ZNC", "$L\rN1:=N1+1\rT1\rJMP L\rEND\r"), 0) << acKompilerFehlerText;
    TextFeldSetzen(ProgrammNamen[PN_GRUNDSTELLUNG].acName, sizeof ProgrammNamen[PN_GRUNDSTELLUNG].acName, "GRUND");
    MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
    MaschinenSteuerblock.lGrundstellungZustand = GRUNDSTELLUNG_WARTET;
    MaschinenSteuerblock.bGrundstellungStarten = 1;
    ASSERT_TRUE(EchtRunden([] { return ProgrammNameInBenutzung("GRUND") != 0 && NRegister[0] > 2; }, 3000))
        << "runner state " << MaschinenSteuerblock.lGrundstellungZustand.load();

    std::atomic<bool> fertig{false};
    std::string antwort;
    std::thread werkzeug([&] {
        pcclient::Client c(server.Port());
        EXPECT_TRUE(c.Verbunden());
        antwort = c.Frage(pcclient::Anfrage(true, 1, 2, pcclient::DateiText("GRUND.ZNC"))).roh;
        fertig = true;
    });
    EchtRunden([&fertig] { return fertig.load(); }, 60000);
    werkzeug.join();
    EXPECT_EQ(antwort, pcclient::Quittung());
    EXPECT_LT(SucheProgrammIndex("GRUND"), 0);

    // Nothing runs it any more: the runner finds no program to start.
    const int32_t gezaehlt = NRegister[0];
    EchtRunden([] { return false; }, 1000);
    EXPECT_EQ(ProgrammNameInBenutzung("GRUND"), 0);
    EXPECT_EQ(NRegister[0], gezaehlt);
}

}  // namespace
