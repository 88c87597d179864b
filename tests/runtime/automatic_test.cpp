// Start and end of the automatic in the operating-mode thread: the start pass
// of state 10 with its checks, and the way back to basic mode once the
// sequence control has ended the automatic.
#include "../interpreter/interpreter_fixture.h"
#include "runtime/automatic.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "core/console.h"
#include "core/process_image.h"
#include "devices/devices.h"
#include "interpreter/sequence_control.h"
#include "support/serial_peer.h"

namespace {

// Tick callback of the simulated clock: each call adds 1 ms, and since fetch_add returns the old
// divider value, every tenth call (old value 9, 19, …) also adds one 10 ms tick, so ten calls give
// +10 ms and +1 ten-millisecond tick.
void ZaehlerTakt() {
    ZyklusZaehler.Millisekundenzaehler.fetch_add(1);
    if (ZyklusZaehler.lTeiler10ms.fetch_add(1) % 10 == 9) ZyklusZaehler.lZaehler10ms.fetch_add(1);
}

class Automatik : public InterpreterTest {
protected:
    // Puts the operating-mode thread's state where a test can run single passes by hand. The clock
    // is restarted with ZaehlerTakt, the program names and inputs are cleared, and the automatic
    // is neither active nor requested. State 10 is set as both current and previous state.
    void SetUp() override {
        InterpreterTest::SetUp();
        // Any simulation already running is ended before it is restarted with this tick function.
        SimulationBeenden();
        SimulationStarten(ZaehlerTakt);
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        // With zero axes configured, the start checks have no axis to switch on or wait for.
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
        for (int i : {2, 3, 5, 6, 32}) Speichere(AllgParameter[i], 0);
        EingaengeLoeschen();
        AutomatikAktiv = 0;
        cAutomatikStartAnforderung = 0;
        // Both current and previous state are set to 10, so AutomatikStartBearbeiten runs the
        // start pass directly.
        Betriebsart = 10;
        BetriebsartVorher = 10;
    }
    void TearDown() override {
        for (auto& p : ProgrammNamen) std::memset(p.acName, 0, sizeof p.acName);
        AutomatikAktiv = 0;
        Betriebsart = 0;
        BetriebsartVorher = 0;
        InterpreterTest::TearDown();
    }
};

TEST_F(Automatik, StartPassStartsTheAutomaticProgramAndTheEndReturnsToBasicMode) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "$W\rJMP W\rEND\r"), 0) << acKompilerFehlerText;
    TextFeldSetzen(ProgrammNamen[PN_AUTOMATIK].acName, 22, "MAIN");
    // A running basic-position program lets the test see that the start ends it and the end sets
    // it back to waiting.
    MaschinenSteuerblock.lGrundstellungZustand = GRUNDSTELLUNG_LAEUFT;
    // Output 5 is set so the end's reset of it to '0' can be seen.
    AusgangSetzenAscii(5, '1');
    AutomatikStartBearbeiten();
    EXPECT_EQ(Betriebsart.load(), 11u);
    EXPECT_EQ(AutomatikAktiv.load(), 1);
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), GRUNDSTELLUNG_ENDE);
    EXPECT_EQ(atAblauf[0].bLaeuft.load(), 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);

    // The sequence control ends the automatic with a sequence error pending.
    SetzeAblaufFehler(514, -1);
    AblaufFehlertextBearbeiten();
    AutomatikAktiv = 0;
    AutomatikBearbeiten();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(atAblauf[0].bBelegt.load(), 0);
    EXPECT_EQ(AusgangLesenAscii(5), '0');
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), GRUNDSTELLUNG_WARTET);
}

TEST_F(Automatik, FailedStartCheckLeavesState10ForTheErrorPathAndTheEndClearsTheError) {
    // AutomatikAktiv goes to 1 even when the check fails; that flag is what keeps the second pass
    // from starting again.
    AutomatikStartBearbeiten();  // no automatic program named
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_STARTPROGRAMM_NICHT_DEFINIERT);
    EXPECT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), 1);
    EXPECT_EQ(Betriebsart.load(), 10u);
    EXPECT_EQ(AutomatikAktiv.load(), 1);
    AutomatikStartBearbeiten();  // a second pass does not start again
    EXPECT_EQ(AutomatikAktiv.load(), 1);

    // The end clears the failed start's sequence and system error.
    AblaufFehlertextBearbeiten();
    AutomatikAktiv = 0;
    // State 19 stands for the error path; the end pass must still reach basic mode from it.
    Betriebsart = 19;
    AutomatikBearbeiten();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(Automatik, AStartInMode7SendsAStatusReport) {
    SeriellePtys ptys;
    // Mask 0x1 creates only the first pty, so only one port opens.
    ptys.Anlegen(0x1);
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 1);  // only port 1 has a device
    // The report flags are preset to the opposite of what the start leaves, so both changes are
    // seen.
    MeldekanalData.bMeldung.store(0);
    MeldekanalData.bMeldeAntwort.store(1);
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "$W\rJMP W\rEND\r"), 0) << acKompilerFehlerText;
    TextFeldSetzen(ProgrammNamen[PN_AUTOMATIK].acName, 22, "MAIN");
    // The request value is carried into lStartModus and does not hold the sequence.
    cAutomatikStartAnforderung = 7;
    AutomatikStartBearbeiten();
    EXPECT_EQ(Betriebsart.load(), 11u);
    EXPECT_EQ(MaschinenSteuerblock.lStartModus.load(), 7u);
    EXPECT_EQ(MaschinenSteuerblock.bAblaufAngehalten.load(), 0);
    // The report of the start on port 1: number 0, flag 1, operating state 10,
    // no error, kind "0", value 0, then the check value and EOT.
    const std::string daten = "\x01\x02" "0;1;10;0;0;0";
    // The check value is the XOR of every byte before ETX, SOH and STX included, printed as a
    // signed 8-bit decimal. For these bytes it comes to 8.
    int x = 0;
    for (char c : daten) x ^= static_cast<uint8_t>(c);
    const std::string erwartet = daten + "\x03" + std::to_string(static_cast<int8_t>(x)) + "\x04";
    EXPECT_EQ(ptys.Empfangen(0, erwartet.size()), erwartet);
    EXPECT_EQ(MaschinenSteuerblock.abStopMerker[STOPMERKER_ZWEITE_TASTE].load(), 0);
    EXPECT_EQ(MeldekanalData.bMeldung.load(), 1);
    EXPECT_EQ(MeldekanalData.bMeldeAntwort.load(), 0);
    // The reception of the answer is armed: it ends at the first EOT.
    ptys.Senden(0, "\x04");
    EXPECT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
    ptys.Abbauen();
}

// The end of the automatic drops the remote console's program list and, when
// the report channel is on, reports the end on the serial report channel.
TEST_F(Automatik, TheEndClearsTheProgramListFlagAndReportsWhenTheReportChannelIsOn) {
    SeriellePtys ptys;
    ptys.Anlegen(0x1);
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 1);
    // It is the same report as at the start but with state 15, since it goes out before the switch
    // to basic mode.
    const std::string daten = "\x01\x02" "0;1;15;0;0;0";
    int x = 0;
    for (char c : daten) x ^= static_cast<uint8_t>(c);
    const std::string bericht = daten + "\x03" + std::to_string(static_cast<int8_t>(x)) + "\x04";
    // The first round, with the channel off, must send nothing and leave both report flags
    // untouched. The second must send the report and flip the flags.
    for (const bool an : {false, true}) {
        SCOPED_TRACE(an);
        // The flag is set again each round, so the end's clearing is checked in both rounds.
        bZNXListeGueltig = 1;
        MaschinenSteuerblock.bMeldekanalAktiv = an ? 1 : 0;
        MeldekanalData.bMeldung.store(0);
        MeldekanalData.bMeldeAntwort.store(1);
        Betriebsart = 15;
        BetriebsartVorher = 15;
        AutomatikAktiv = 0;
        AutomatikBearbeiten();
        EXPECT_EQ(Betriebsart.load(), 1u);
        EXPECT_EQ(bZNXListeGueltig.load(), 0);
        // The report goes out before basic mode: it carries state 15.
        EXPECT_EQ(ptys.Vorhanden(0), an ? bericht : "");
        EXPECT_EQ(MeldekanalData.bMeldung.load(), an ? 1 : 0);
        EXPECT_EQ(MeldekanalData.bMeldeAntwort.load(), an ? 0 : 1);
    }
    // The report channel is switched off again so it does not carry into later tests.
    MaschinenSteuerblock.bMeldekanalAktiv = 0;
    ptys.Abbauen();
}

TEST_F(Automatik, ExternalStopInputOffAtTheStartRaises502) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "$W\rJMP W\rEND\r"), 0) << acKompilerFehlerText;
    TextFeldSetzen(ProgrammNamen[PN_AUTOMATIK].acName, 22, "MAIN");
    // With parameter 3 at 7 and every input cleared in SetUp, the start check finds the external
    // stop input off.
    Speichere(AllgParameter[3], 7);
    AutomatikStartBearbeiten();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_EXTERN_STOPEINGANG);
    EXPECT_EQ(AutomatikAktiv.load(), 1);
}

TEST_F(Automatik, RenamingAProgramInUseGivesMessage4) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "$W\rJMP W\rEND\r"), 0) << acKompilerFehlerText;
    // MAIN is kept running, so the rename of it must be refused.
    Starten(2, "MAIN");
    AutomatikAktiv = 1;
    TextFeldSetzen(VaduvProgrammBefehle.acGewaehltesProgramm, sizeof VaduvProgrammBefehle.acGewaehltesProgramm, "MAIN");
    TextFeldSetzen(VaduvProgrammBefehle.acNeuerProgrammName, sizeof VaduvProgrammBefehle.acNeuerProgrammName, "NEU");
    VaduvProgrammBefehle.bProgrammBefehlMeldung = 0;
    VaduvProgrammBefehle.bUmbenennAuftrag = 1;
    ProgrammListenAnforderungenBearbeiten();
    // The request is taken and message 4 is raised, but MAIN keeps its name and NEU is never
    // created.
    EXPECT_EQ(VaduvProgrammBefehle.bUmbenennAuftrag.load(), 0);
    EXPECT_EQ(VaduvProgrammBefehle.bProgrammBefehlMeldung.load(), 1);
    EXPECT_GE(SucheProgrammIndex("MAIN"), 0);
    EXPECT_LT(SucheProgrammIndex("NEU"), 0);
}

// The chosen program of a copy, rename or delete is named by the download's
// rule: a blank ends the name and it is upper-cased.
TEST_F(Automatik, ProgramListRequestsTakeTheChosenNameByTheDownloadsRule) {
    ASSERT_EQ(Anmelden("A", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    // "a b" names program A and "kopie x" names KOPIE.
    TextFeldSetzen(VaduvProgrammBefehle.acGewaehltesProgramm, sizeof VaduvProgrammBefehle.acGewaehltesProgramm, "a b");
    TextFeldSetzen(VaduvProgrammBefehle.acNeuerProgrammName, sizeof VaduvProgrammBefehle.acNeuerProgrammName, "kopie x");
    VaduvProgrammBefehle.bKopierAuftrag = 1;
    ProgrammListenAnforderungenBearbeiten();
    EXPECT_GE(SucheProgrammIndex("KOPIE"), 0);
    // The lower-case name must still find KOPIE.
    TextFeldSetzen(VaduvProgrammBefehle.acGewaehltesProgramm, sizeof VaduvProgrammBefehle.acGewaehltesProgramm, "kopie");
    TextFeldSetzen(VaduvProgrammBefehle.acNeuerProgrammName, sizeof VaduvProgrammBefehle.acNeuerProgrammName, "ZWEI");
    VaduvProgrammBefehle.bUmbenennAuftrag = 1;
    ProgrammListenAnforderungenBearbeiten();
    EXPECT_LT(SucheProgrammIndex("KOPIE"), 0);
    EXPECT_GE(SucheProgrammIndex("ZWEI"), 0);
    // "zwei drei" names ZWEI, so only ZWEI is deleted and A remains.
    TextFeldSetzen(VaduvProgrammBefehle.acGewaehltesProgramm, sizeof VaduvProgrammBefehle.acGewaehltesProgramm, "zwei drei");
    VaduvProgrammBefehle.bLoeschAuftrag = 1;
    ProgrammListenAnforderungenBearbeiten();
    EXPECT_LT(SucheProgrammIndex("ZWEI"), 0);
    EXPECT_GE(SucheProgrammIndex("A"), 0);
}

TEST_F(Automatik, ProgramListRequestsAreServedInBasicModeToo) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    // The request is served by the basic-mode pass, not only during the automatic.
    Betriebsart = 1;
    // The parameter is saved here and restored at the end, because value 1 selects the text
    // compared below.
    const int32_t sprache = AllgParameter[0];
    Speichere(AllgParameter[0], 1);
    // The source program FEHLT is not registered, so the copy fails with a text message.
    TextFeldSetzen(VaduvProgrammBefehle.acGewaehltesProgramm, sizeof VaduvProgrammBefehle.acGewaehltesProgramm, "FEHLT");
    TextFeldSetzen(VaduvProgrammBefehle.acNeuerProgrammName, sizeof VaduvProgrammBefehle.acNeuerProgrammName, "NEU");
    VaduvProgrammBefehle.bProgrammBefehlMeldung = 0;
    VaduvProgrammBefehle.bKopierAuftrag = 1;
    BetriebsartDurchlauf();
    EXPECT_EQ(VaduvProgrammBefehle.bKopierAuftrag.load(), 0);
    EXPECT_EQ(VaduvProgrammBefehle.bProgrammBefehlMeldung.load(), 1);
    char text[128];
    HoleProgrammOperationText(text, sizeof text);
    EXPECT_EQ(std::string(text), "Quellprogramm nicht vorhanden");
    Speichere(AllgParameter[0], sprache);
}

}  // namespace
