// The requests of a running automatic through the whole controller: the
// machine of the operating-mode tests (real control cycle, axes on the
// simulated bus, both Modbus servers), the automatic started and stopped with
// the panel's keys over the data server's system unit (register 3 start,
// 4 stop, 5 end), and the operating-mode thread's passes on the simulated
// clock. A start only restarts a stop it was given in, a program's STOP lets
// the next start run on, a temperature-controller request does not outlive
// its automatic, a close of all connections leaves other slots' waits alone,
// and the millisecond counter starts anew with the automatic.
#include <cstring>

#include "core/config.h"
#include "core/history.h"
#include "devices/process_controller.h"
#include "interpreter/sequence_control.h"
#include "modes_fixture.h"

namespace {

constexpr uint16_t REG_START = 3;
constexpr uint16_t REG_STOP = 4;
constexpr uint16_t REG_ENDE = 5;

constexpr uint32_t ZUSTAND_LAEUFT = 11;
constexpr uint32_t ZUSTAND_GESTOPPT = 15;

// The temperature controller at CAN-ID 20 (node record 19).
constexpr uint32_t REGLER_CAN_ID = 20;
constexpr int REGLER_KNOTEN = REGLER_CAN_ID - 1;

class AutomatikAnforderungen : public BetriebsartMaschine {
protected:
    void SetUp() override {
        BetriebsartMaschine::SetUp();
        if (HasFatalFailure()) return;
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        for (int i : {2, 3, 5, 6, 32}) Speichere(AllgParameter[i], 0);
        PmaAuftraegeLoeschen();
    }
    void TearDown() override {
        // An automatic that a failed test left running ends with the test.
        if (AutomatikAktiv.load() != 0) Beenden();
        AutomatikAktiv = 0;
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        Speichere(Systemkonfiguration.lCanIdProzessregler, 0u);
        PmaAuftraegeLoeschen();
        BetriebsartMaschine::TearDown();
    }

    // Registers `text` as the automatic program and starts the automatic with
    // the start key; returns once it runs.
    static void Starten(const char* name, const char* text) {
        ASSERT_EQ(Anmelden(name, "ZNC", text), 0) << acKompilerFehlerText;
        TextFeldSetzen(ProgrammNamen[PN_AUTOMATIK].acName, sizeof ProgrammNamen[PN_AUTOMATIK].acName, name);
        ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
        ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() != 0 && Betriebsart.load() == ZUSTAND_LAEUFT; }, 10000))
            << "state " << Betriebsart.load() << " sequence error " << lAblaufFehlernummer.load();
    }

    // The end key, then the passes until basic mode.
    static void Beenden() {
        ASSERT_NO_FATAL_FAILURE(Taste(REG_ENDE));
        ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() == 0 && Betriebsart.load() == 1; }, 10000))
            << "state " << Betriebsart.load() << " stop state " << MaschinenSteuerblock.lStopZustand.load();
    }
};

// A program that counts in N1 every 10 ms.
constexpr const char* ZAEHLER = "$L\rN1:=N1+1\rT1\rJMP L\rEND\r";

TEST_F(AutomatikAnforderungen, AStartGivenWhileTheAutomaticRunsDoesNotUndoTheNextStop) {
    ASSERT_NO_FATAL_FAILURE(Starten("MAIN", ZAEHLER));
    Warten(200);
    // The start key once more while the automatic runs: state 11 accepts it.
    ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
    Warten(200);
    ASSERT_EQ(Betriebsart.load(), ZUSTAND_LAEUFT);

    // The stop holds: the machine stays stopped and the program halted.
    ASSERT_NO_FATAL_FAILURE(Taste(REG_STOP));
    Warten(2000);
    EXPECT_EQ(Betriebsart.load(), ZUSTAND_GESTOPPT);
    const int32_t gezaehlt = NRegister[0];
    Warten(1000);
    EXPECT_EQ(Betriebsart.load(), ZUSTAND_GESTOPPT);
    EXPECT_EQ(NRegister[0], gezaehlt);

    // A start given in the stop resumes the machine.
    ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
    EXPECT_TRUE(Runden([] { return Betriebsart.load() == ZUSTAND_LAEUFT; }, 3000)) << Betriebsart.load();
    Warten(500);
    EXPECT_EQ(Betriebsart.load(), ZUSTAND_LAEUFT);
    EXPECT_GT(NRegister[0], gezaehlt);
    Beenden();
}

TEST_F(AutomatikAnforderungen, AStartAfterAProgramsStopStatementLetsTheProgramRunOn) {
    TextFeldSetzen(ProgrammNamen[PN_STOP].acName, sizeof ProgrammNamen[PN_STOP].acName, "HALT");
    ASSERT_EQ(Anmelden("HALT", "ZNC", "N3:=N3+1\rEND\r"), 0) << acKompilerFehlerText;
    // The watching program (STOP is a statement of ZAB programs) stops the
    // machine once, 500 ms after the start.
    ASSERT_EQ(Anmelden("WACHE", "ZAB", "T50\rSTOP\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_NO_FATAL_FAILURE(Starten("MAIN", "RUN WACHE\r$L\rN1:=N1+1\rT1\rJMP L\rEND\r"));
    Warten(2000);
    ASSERT_EQ(Betriebsart.load(), ZUSTAND_GESTOPPT);
    ASSERT_EQ(NRegister[2], 1);  // the STOP program ran once

    ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
    EXPECT_TRUE(Runden([] { return Betriebsart.load() == ZUSTAND_LAEUFT; }, 3000)) << Betriebsart.load();
    const int32_t gezaehlt = NRegister[0];
    Warten(2000);
    EXPECT_EQ(Betriebsart.load(), ZUSTAND_LAEUFT);
    EXPECT_EQ(MaschinenSteuerblock.lStopZustand.load(), 0u);
    EXPECT_GT(NRegister[0], gezaehlt + 100);
    EXPECT_EQ(NRegister[2], 1);  // and not again
    Beenden();
}

TEST_F(AutomatikAnforderungen, ATemperatureControllerRequestEndsWithItsAutomatic) {
    // The controller is configured but not on the bus: the read is posted and
    // never taken.
    Speichere(Systemkonfiguration.lCanIdProzessregler, REGLER_CAN_ID);
    const tPmaLeseAuftrag& lesen = atPmaAuftraege[REGLER_KNOTEN].PmaLeseIntegerAuftrag;
    ASSERT_NO_FATAL_FAILURE(Starten("ERSTES", "N5:=TC1.SP\rN9:=1\rEND\r"));
    ASSERT_TRUE(Runden([&lesen] { return lesen.cAnforderung.load() != 0; }, 1000));
    ASSERT_EQ(lesen.plZiel.load(), &NRegister[4]);
    ASSERT_NO_FATAL_FAILURE(Beenden());
    EXPECT_EQ(lesen.cAnforderung.load(), 0);

    // The next automatic's read is posted with its own register.
    ASSERT_NO_FATAL_FAILURE(Starten("ZWEITES", "N6:=TC1.SP\rN9:=2\rEND\r"));
    Warten(200);
    EXPECT_EQ(lesen.cAnforderung.load(), 1);
    EXPECT_EQ(lesen.plZiel.load(), &NRegister[5]);
    Beenden();
}

TEST_F(AutomatikAnforderungen, AWaitBesideACloseOfAllConnectionsKeepsItsTime) {
    ASSERT_EQ(Anmelden("WARTEN", "ZNC", "T3000\rN4:=1\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_NO_FATAL_FAILURE(Starten("MAIN", "RUN WARTEN\rT10\rG390.0\rN3:=1\r$L\rT1\rJMP L\rEND\r"));
    ASSERT_TRUE(Runden([] { return NRegister[2] != 0; }, 2000));  // the close has gone through
    // The wait began 100 ms before the close: 28 s later it still runs, and
    // it ends once its 30 s are over.
    Warten(28000);
    EXPECT_EQ(NRegister[3], 0);
    EXPECT_TRUE(Runden([] { return NRegister[3] != 0; }, 3000));
    Beenden();
}

TEST_F(AutomatikAnforderungen, TheMillisecondCounterStartsAnewWithTheAutomatic) {
    Warten(3000);
    ASSERT_GE(ZyklusZaehler.Millisekundenzaehler.load(), 3000u);
    NRegister[0] = -1;
    // SN3 is system N-register 2, the millisecond counter (the text counts from 1).
    ASSERT_NO_FATAL_FAILURE(Starten("MAIN", "N1:=SN3\rN2:=1\r$L\rT1\rJMP L\rEND\r"));
    ASSERT_TRUE(Runden([] { return NRegister[1] != 0; }, 1000));
    // The start's wait for the console (100 ms) and the first steps.
    EXPECT_GE(NRegister[0], 100);
    EXPECT_LT(NRegister[0], 1000);
    Beenden();
}

// Axis 1 behind a drive without its DC-link voltage: the drive stays ready to
// switch on without a fault, and the axis waits in its switch-on for ever.
// The automatic start gives it 40 s, then names it with error 321 and goes
// the error path, which the end key acknowledges.
TEST_F(AutomatikAnforderungen, AnAxisThatNeverComesOnEndsTheStartWithAnErrorTheEndKeyAcknowledges) {
    Speichere(HoleAntriebsParameterBlock(EPOS)->fP[49], 1.0f);
    antrieb->SpannungSetzen(false);
    ASSERT_EQ(Anmelden("MAIN", "ZNC", ZAEHLER), 0) << acKompilerFehlerText;
    TextFeldSetzen(ProgrammNamen[PN_AUTOMATIK].acName, sizeof ProgrammNamen[PN_AUTOMATIK].acName, "MAIN");
    const uint64_t start = SimulationsZeitMs();
    ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
    ASSERT_TRUE(Runden([] { return AutomatikAktiv.load() != 0 && Betriebsart.load() == 19; }, 60000))
        << "state " << Betriebsart.load() << " axis state " << atA[EPOS].lStatus.load();
    EXPECT_GE(SimulationsZeitMs() - start, 40000u);
    EXPECT_EQ(atA[EPOS].FreigabeMode.load(), 1);
    EXPECT_FALSE(AchsStatusIstEin(atA[EPOS].lStatus.load()));
    EXPECT_EQ(Fehlernummer.load(), 321);
    EXPECT_EQ(HoleLetztenFehlerWert1(), EPOS + 1);
    Beenden();
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// The end key given while the start still waits for that axis ends the wait
// at once, without an error; the automatic then ends as after any end key.
TEST_F(AutomatikAnforderungen, TheEndKeyEndsTheStartsWaitForAnAxisThatNeverComesOn) {
    Speichere(HoleAntriebsParameterBlock(EPOS)->fP[49], 1.0f);
    antrieb->SpannungSetzen(false);
    ASSERT_EQ(Anmelden("MAIN", "ZNC", ZAEHLER), 0) << acKompilerFehlerText;
    TextFeldSetzen(ProgrammNamen[PN_AUTOMATIK].acName, sizeof ProgrammNamen[PN_AUTOMATIK].acName, "MAIN");
    const uint64_t start = SimulationsZeitMs();
    MitGegenueber(
        [] {
            ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
            Gewaehren(3000);
            EXPECT_EQ(Betriebsart.load(), 10u) << "the start waits for the axis";
            ASSERT_NO_FATAL_FAILURE(Taste(REG_ENDE));
            for (int i = 0; i < 5000 && Betriebsart.load() != 1; ++i) Gewaehren(1);
        },
        1000);
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_LT(SimulationsZeitMs() - start, 15000u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// A restart after a stop switches the program axes on and waits until they
// are; an axis that does not come on no longer holds the stopped machine:
// the end key ends the automatic.
TEST_F(AutomatikAnforderungen, TheEndKeyEndsARestartWaitingForAProgramAxisThatNeverComesOn) {
    Speichere(HoleAntriebsParameterBlock(EPOS)->fP[49], 4.0f);
    ASSERT_NO_FATAL_FAILURE(Starten("MAIN", ZAEHLER));
    ASSERT_TRUE(Runden([] { return AchsStatusIstEin(atA[EPOS].lStatus.load()); }, 2000));
    ASSERT_NO_FATAL_FAILURE(Taste(REG_STOP));
    ASSERT_TRUE(Runden([] { return Betriebsart.load() == ZUSTAND_GESTOPPT &&
                                   MaschinenSteuerblock.lStopZustand.load() == 6; }, 5000));
    ASSERT_TRUE(Runden([] { return atA[EPOS].lStatus.load() == AS_IST_DISABLED; }, 2000))
        << atA[EPOS].lStatus.load();

    antrieb->SpannungSetzen(false);
    ASSERT_NO_FATAL_FAILURE(Taste(REG_START));
    ASSERT_TRUE(Runden([] { return MaschinenSteuerblock.lStopZustand.load() == 13; }, 2000))
        << MaschinenSteuerblock.lStopZustand.load();
    Warten(5000);
    EXPECT_EQ(MaschinenSteuerblock.lStopZustand.load(), 13);
    EXPECT_FALSE(AchsStatusIstEin(atA[EPOS].lStatus.load()));
    Beenden();
}

}  // namespace
