// The slot records and their resets, the machine control block, the call
// stacks and their depth bound, the programs the slots use, the countdowns as
// the control cycle counts them, and the slots following program memory when
// the store removes a row.
#include <climits>

#include "can/transmit.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "runtime/start_sequence.h"
#include "interpreter_fixture.h"

namespace {

using Ablaeufe = InterpreterTest;

// Fills every field of every slot and context with something that is not its reset value.
void AllesBelegen() {
    // Values differ from every reset value, e.g. lSpeicherZeile 9 against -1 and pZeilenText 40
    // against KEINE_ADRESSE, so a field the reset skips shows up.
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        tAblauf& s = atAblauf[a];
        s.cProgrammTyp = 3;
        s.bBelegt = 1;
        s.bLaeuft = 1;
        s.bGestoppt = 1;
        s.bSchlaeft = 1;
        s.cAufrufTiefe = 5;
        s.LogikAkku = 0x55;
        s.lZaehler10ms = 77;
        s.lWatchdogZeit = -4;
        AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, "HAUPT");
        s.bZeilenAnzeigeErlaubt = 1;
        s.bZeilenAnzeige = 1;
        s.bZeilenTextGefunden = 1;
        s.lAngezeigteZeile = 12;
        s.pZeilenText = 40;
        s.sSerKanal = 2;
        std::memset(s.acZeilenPuffer, 'z', sizeof s.acZeilenPuffer);
        std::memset(s.acString, 's', sizeof s.acString);
        s.bTextZugriffFehler = 1;
        s.bProgrammSpeichern = 1;
        s.lSpeicherZeile = 9;
        tAblaufKontext& k = atAblaufKontext[a];
        AblaufNameSetzen(k.acName, ABLAUF_NAME_GROESSE, "UNTER");
        k.sZeile = 17;
        k.cTypIndex = 2;
        k.pCodeAnfang = 100;
        k.pBefehl = 120;
        k.pWatchdogBefehl = 140;
        k.cWatchdogAktion = 3;
        k.wWatchdogMarke = 8;
        // Only the first stack entry gets a name; the reset test checks that it survives.
        AblaufNameSetzen(atAufrufStapel[a][0].acName, ABLAUF_NAME_GROESSE, "ALT");
    }
}

TEST_F(Ablaeufe, ResetFreesEverySlotAndKeepsTheCallStacks) {
    AllesBelegen();
    // Preset to values the reset treats differently: lAktuellerAblauf goes back to 0, while
    // lAnzahlLaufendeAblaeufe keeps its 9.
    lAnzahlLaufendeAblaeufe = 9;
    lAktuellerAblauf = 33;
    AblaeufeInitialisieren();
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        SCOPED_TRACE(a);
        const tAblauf& s = atAblauf[a];
        EXPECT_EQ(s.cProgrammTyp.load(), 0);
        EXPECT_EQ(s.bBelegt.load(), 0);
        EXPECT_EQ(s.bLaeuft.load(), 0);
        EXPECT_EQ(s.bGestoppt.load(), 0);
        EXPECT_EQ(s.bSchlaeft.load(), 0);
        EXPECT_EQ(s.cAufrufTiefe.load(), 0);
        EXPECT_EQ(s.LogikAkku.load(), 0);
        EXPECT_EQ(s.lZaehler10ms.load(), 0);
        EXPECT_EQ(s.lWatchdogZeit.load(), 0);
        EXPECT_EQ(s.acProgrammName[0], 0);
        EXPECT_EQ(s.bZeilenAnzeigeErlaubt.load(), 0);
        // The line-display fields are checked as well; the slot reset leaves none of them behind.
        EXPECT_EQ(s.bZeilenAnzeige.load(), 0);
        EXPECT_EQ(s.bZeilenTextGefunden.load(), 0);
        EXPECT_EQ(s.lAngezeigteZeile.load(), 0);
        EXPECT_EQ(s.pZeilenText.load(), KEINE_ADRESSE);
        EXPECT_EQ(s.sSerKanal.load(), -1);
        EXPECT_EQ(s.acZeilenPuffer[0], 0);
        EXPECT_EQ(s.acString[0], 0);
        EXPECT_EQ(s.bTextZugriffFehler.load(), 0);
        EXPECT_EQ(s.bProgrammSpeichern.load(), 0);
        EXPECT_EQ(s.lSpeicherZeile.load(), -1);
        const tAblaufKontext& k = atAblaufKontext[a];
        EXPECT_EQ(k.acName[0], 0);
        EXPECT_EQ(k.sZeile, 0);
        EXPECT_EQ(k.cTypIndex, 0);
        EXPECT_EQ(k.pCodeAnfang, KEINE_ADRESSE);
        EXPECT_EQ(k.pBefehl, KEINE_ADRESSE);
        EXPECT_EQ(k.pWatchdogBefehl, KEINE_ADRESSE);
        EXPECT_EQ(k.cWatchdogAktion, 0);
        EXPECT_EQ(k.wWatchdogMarke, 0);
        EXPECT_STREQ(atAufrufStapel[a][0].acName, "ALT");  // unreachable, but kept
    }
    EXPECT_EQ(lAktuellerAblauf.load(), 0);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 9);
    // After the reset all 64 counted slots are free. The name lookup yields an empty string for
    // slot 5 and for the indices -1 and 65 alike.
    EXPECT_EQ(AnzahlFreieAblaeufe(), 64);
    EXPECT_STREQ(HoleAblaufProgrammName(5), "");
    EXPECT_STREQ(HoleAblaufProgrammName(-1), "");
    EXPECT_STREQ(HoleAblaufProgrammName(65), "");
}

TEST_F(Ablaeufe, StringResetClearsAllEightyTwoBytesOfEverySlot) {
    AllesBelegen();
    // Only acString is cleared, every byte of it. acZeilenPuffer keeps its 'z' fill, checked at
    // one index.
    AblaufStringsLoeschen();
    for (const tAblauf& s : atAblauf) {
        for (char c : s.acString) ASSERT_EQ(c, 0);
        EXPECT_EQ(s.acZeilenPuffer[5], 'z');
    }
}

TEST_F(Ablaeufe, FreeSlotsCountTheFirstSixtyFour) {
    EXPECT_EQ(AnzahlFreieAblaeufe(), 64);
    // Slot 64 lies outside the counted range, so occupying it leaves 64 free. Slots 0 and 63 lie
    // inside and bring the count to 62.
    atAblauf[64].bBelegt = 1;
    EXPECT_EQ(AnzahlFreieAblaeufe(), 64);
    atAblauf[0].bBelegt = 1;
    atAblauf[63].bBelegt = 1;
    EXPECT_EQ(AnzahlFreieAblaeufe(), 62);
}

// A program is in use when a slot in use runs it or has it on its call stack.
TEST_F(Ablaeufe, ProgramOnACallStackIsInUse) {
    std::strcpy(atAblaufKontext[7].acName, "UNTER");
    std::strcpy(atAufrufStapel[7][0].acName, "HAUPT");
    std::strcpy(atAufrufStapel[7][1].acName, "MITTE");
    std::strcpy(atAufrufStapel[7][2].acName, "TIEF");
    std::strcpy(atAufrufStapel[7][3].acName, "NICHT");
    // With depth 3, stack entries 0 to 2 count and entry 3 does not. Nothing counts while bBelegt
    // is 0, not even the running name.
    atAblauf[7].cAufrufTiefe = 3;
    EXPECT_EQ(ProgrammNameInBenutzung("TIEF"), 0);  // the slot is not in use
    atAblauf[7].bBelegt = 1;
    EXPECT_EQ(ProgrammNameInBenutzung("UNTER"), 1);
    EXPECT_EQ(ProgrammNameInBenutzung("HAUPT"), 1);
    EXPECT_EQ(ProgrammNameInBenutzung("TIEF"), 1);
    EXPECT_EQ(ProgrammNameInBenutzung("NICHT"), 0);  // above the call depth
    EXPECT_EQ(ProgrammNameInBenutzung("ANDERS"), 0);
}

// ---- control block ---------------------------------------------------------------------------------

TEST_F(Ablaeufe, ErrorStatusResetClearsBlockAndSequenceError) {
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    m.lStopZustand = 4;
    m.lFehlerReaktionZustand = 6;
    m.lStopUrsache = 7;
    m.bAblaufAngehalten = 1;
    m.bQuittGemerkt = 1;
    for (auto& b : m.abStopMerker) b = 1;
    for (auto& b : m.abStopUrsache) b = 1;
    m.bStartAnforderung = 1;
    m.bStoreErgebnis = 1;
    m.lGrundstellungZustand = 6;
    m.bGrundstellungBeendet = 1;
    // Starts at 0 because the reset sets this flag to 1, unlike the other fields.
    m.bGrundstellungStarten = 0;
    lAktuellerAblauf = 4;
    AblaufNameSetzen(atAblaufKontext[4].acName, ABLAUF_NAME_GROESSE, "PROG");
    // The error is set while slot 4 running PROG is current, so the error fields hold values the
    // reset must clear.
    SetzeAblaufFehler(532, 2);
    lAblaufFehlerWert = 9;

    EXPECT_EQ(FehlerStatusLoeschen(), 0);
    EXPECT_EQ(m.lStopZustand.load(), 0);
    EXPECT_EQ(m.lFehlerReaktionZustand.load(), 0);
    EXPECT_EQ(m.lStopUrsache.load(), 0);
    EXPECT_EQ(m.bAblaufAngehalten.load(), 0);
    EXPECT_EQ(m.bQuittGemerkt.load(), 0);
    for (auto& b : m.abStopMerker) EXPECT_EQ(b.load(), 0);
    for (auto& b : m.abStopUrsache) EXPECT_EQ(b.load(), 0);
    EXPECT_EQ(m.bStartAnforderung.load(), 0);
    EXPECT_EQ(m.bStoreErgebnis.load(), 0);
    EXPECT_EQ(m.lGrundstellungZustand.load(), 0u);
    EXPECT_EQ(m.bGrundstellungBeendet.load(), 0);
    EXPECT_EQ(m.bGrundstellungStarten.load(), 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(lFehlerAblauf.load(), 0);
    // The axis of the error resets to -1, not 0.
    EXPECT_EQ(lFehlerAchse.load(), -1);
    EXPECT_EQ(lAblaufFehlerWert.load(), 0);
    EXPECT_STREQ(acFehlerProgramm, "");
    EXPECT_STREQ(acAblaufFehlerText, "");
}

TEST_F(Ablaeufe, ControlBlockInitTakesSettingsAndKeepsTheStartRequest) {
    tMaschinenSteuerblock& m = MaschinenSteuerblock;
    // The changed settings are saved and written back at the end, so later tests see the original
    // configuration.
    const int32_t alt2 = AllgParameter[2], alt3 = AllgParameter[3], alt19 = AllgParameter[19];
    const uint32_t altAchsen = Systemkonfiguration.lAnzahlAchsen;
    Speichere(AllgParameter[2], 12);
    Speichere(AllgParameter[3], 13);
    Speichere(AllgParameter[19], 1919);
    Speichere(Systemkonfiguration.lAnzahlAchsen, 5u);
    m.lStopZustand = 3;
    m.lFehlerReaktionZustand = 2;
    m.lStopUrsache = 7;
    m.bAblaufAngehalten = 1;
    m.bAblauf0Beendet = 1;
    m.bStopBeendet = 1;
    m.bFehlerReaktionBeendet = 1;
    for (auto& b : m.abStopMerker) b = 1;
    for (auto& b : m.abStopUrsache) b = 1;
    m.bStoreErgebnis = 1;
    m.bStartAnforderung = 1;
    m.bStopHilfsflag = 1;
    m.bQuittGemerkt = 1;
    m.bGrundstellungStarten = 0;
    m.lGrundstellungZustand = 6;
    m.lGrundstellungZeile = 4;

    // Init with start mode 10 copies AllgParameter[19], [2] and [3] and the axis count into the
    // block. It clears stop marker 1 while marker 2 keeps its 1.
    EXPECT_EQ(MaschinenSteuerblockInit(10), 0);
    EXPECT_EQ(m.lStartModus.load(), 10u);
    EXPECT_EQ(m.lParameterKopie.load(), 1919u);
    EXPECT_EQ(m.lQuittEingang.load(), 12u);
    EXPECT_EQ(m.lStopEingang.load(), 13u);
    EXPECT_EQ(m.lAnzahlAchsen.load(), 5u);
    EXPECT_EQ(m.lStopZustand.load(), 0);
    EXPECT_EQ(m.lFehlerReaktionZustand.load(), 0);
    EXPECT_EQ(m.lStopUrsache.load(), 0u);
    EXPECT_EQ(m.bAblaufAngehalten.load(), 0);
    EXPECT_EQ(m.bAblauf0Beendet.load(), 0);
    EXPECT_EQ(m.bStopBeendet.load(), 0);
    EXPECT_EQ(m.bFehlerReaktionBeendet.load(), 0);
    for (auto& b : m.abStopUrsache) EXPECT_EQ(b.load(), 0);
    EXPECT_EQ(m.abStopMerker[1].load(), 0);
    EXPECT_EQ(m.abStopMerker[2].load(), 1);
    EXPECT_EQ(m.bStoreErgebnis.load(), 0);
    EXPECT_EQ(m.bGrundstellungStarten.load(), 1);
    // Kept: the START request, the auxiliary flag, the quit latch, the runner.
    EXPECT_EQ(m.bStartAnforderung.load(), 1);
    EXPECT_EQ(m.bStopHilfsflag.load(), 1);
    EXPECT_EQ(m.bQuittGemerkt.load(), 1);
    EXPECT_EQ(m.lGrundstellungZustand.load(), 6u);
    EXPECT_EQ(m.lGrundstellungZeile.load(), 4);

    Speichere(AllgParameter[2], alt2);
    Speichere(AllgParameter[3], alt3);
    Speichere(AllgParameter[19], alt19);
    Speichere(Systemkonfiguration.lAnzahlAchsen, altAchsen);
}

// ---- call stacks ---------------------------------------------------------------------------------------

TEST_F(Ablaeufe, TheCallStackHoldsSixteenContextsAndRefusesTheSeventeenth) {
    lAktuellerAblauf = 9;
    tAblaufKontext& k = atAblaufKontext[9];
    // Each push stores slot 9's context with its own name and pBefehl 100 + 2i, so the pops can
    // show last-in first-out order: the first pop gives P15 at 130.
    for (int i = 0; i < AUFRUF_STAPEL_TIEFE; ++i) {
        const std::string name = "P" + std::to_string(i);
        AblaufNameSetzen(k.acName, ABLAUF_NAME_GROESSE, name.c_str());
        Speichere(k.pBefehl, static_cast<uint32_t>(100 + 2 * i));
        ASSERT_TRUE(KontextSichern(9)) << i;
        EXPECT_EQ(atAblauf[9].cAufrufTiefe.load(), i + 1);
    }
    AblaufNameSetzen(k.acName, ABLAUF_NAME_GROESSE, "TIEF");
    // The seventeenth push fails with 515, records slot 9 and the running name, and leaves the
    // depth at the bound.
    EXPECT_FALSE(KontextSichern(9));
    EXPECT_EQ(lAblaufFehlernummer.load(), 515);
    EXPECT_EQ(lFehlerAblauf.load(), 9);
    EXPECT_STREQ(acFehlerProgramm, "TIEF");
    EXPECT_EQ(atAblauf[9].cAufrufTiefe.load(), AUFRUF_STAPEL_TIEFE);
    for (int i = AUFRUF_STAPEL_TIEFE - 1; i >= 0; --i) {
        ASSERT_TRUE(KontextZurueckholen(9));
        EXPECT_EQ(std::string(k.acName), "P" + std::to_string(i));
        EXPECT_EQ(k.pBefehl, static_cast<uint32_t>(100 + 2 * i));
    }
    EXPECT_EQ(atAblauf[9].cAufrufTiefe.load(), 0);
    // An empty stack refuses both a pop and a subprogram return, and slot 65 is refused outright.
    EXPECT_FALSE(KontextZurueckholen(9));
    EXPECT_FALSE(UnterprogrammRueckkehr(9));
    EXPECT_FALSE(KontextSichern(65));
}

// A call works at depth 15 and is refused at 16; the callee's locals are
// cleared, the caller's kept; a missing program raises 513 with the caller's
// name and leaves depth and context as they were.
TEST_F(Ablaeufe, SubProgramCallsAndTheirFailures) {
    // Each program is a jump and an END, so stepping UNTER reaches its END in two steps.
    ASSERT_EQ(Anmelden("HAUPT", "ZNC", "JMP E\r$E\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("UNTER", "ZNC", "JMP E\r$E\rEND\r"), 0) << acKompilerFehlerText;
    Starten(2, "HAUPT");
    lAktuellerAblauf = 2;
    // Locals are seeded in both rows: the call must zero UNTER's and leave HAUPT's.
    TVXProgramme[0].alLokaleN[3] = 33;
    TVXProgramme[1].alLokaleN[3] = 44;
    TVXProgramme[1].abLokaleMerker[15] = 1;
    TVXProgramme[1].afLokaleR[0] = 2.5f;
    // The name lies in a 20-byte zero-padded buffer, the same shape as the padded literals below.
    const char name[20] = "FEHLT";

    EXPECT_FALSE(RufeUnterprogramm(name));
    EXPECT_EQ(lAblaufFehlernummer.load(), 513);
    EXPECT_STREQ(acFehlerProgramm, "HAUPT");
    EXPECT_EQ(atAblauf[2].cAufrufTiefe.load(), 0);
    EXPECT_STREQ(atAblaufKontext[2].acName, "HAUPT");
    EXPECT_EQ(Ip(2, "HAUPT"), 0);
    FehlerLoeschen();

    // One below the bound, so this call fills the last stack entry.
    atAblauf[2].cAufrufTiefe = AUFRUF_STAPEL_TIEFE - 1;
    // Addresses count bytes while Ip counts 16-bit words, so this return point shows as Ip 6 after
    // the return.
    Speichere(atAblaufKontext[2].pBefehl, CodeAnfang("HAUPT") + 12);
    ASSERT_TRUE(RufeUnterprogramm("UNTER\0\0\0\0\0\0\0\0\0\0\0\0\0\0"));
    EXPECT_EQ(atAblauf[2].cAufrufTiefe.load(), AUFRUF_STAPEL_TIEFE);
    const tAblaufKontext& k = atAblaufKontext[2];
    EXPECT_STREQ(k.acName, "UNTER");
    EXPECT_EQ(k.cTypIndex, PROGRAMMTYP_ZNC);
    EXPECT_EQ(k.sZeile, 1);
    EXPECT_EQ(k.pCodeAnfang, CodeAnfang("UNTER"));
    EXPECT_EQ(k.pBefehl, CodeAnfang("UNTER"));
    EXPECT_EQ(k.cWatchdogAktion, WATCHDOG_KEINE);
    EXPECT_EQ(k.pLokaleMerker, &TVXProgramme[1].abLokaleMerker[0]);
    EXPECT_EQ(k.plLokaleN, &TVXProgramme[1].alLokaleN[0]);
    EXPECT_EQ(k.pfLokaleR, &TVXProgramme[1].afLokaleR[0]);
    EXPECT_EQ(TVXProgramme[1].alLokaleN[3], 0);
    EXPECT_EQ(TVXProgramme[1].abLokaleMerker[15], 0);
    EXPECT_EQ(TVXProgramme[1].afLokaleR[0], 0.0f);
    EXPECT_EQ(TVXProgramme[0].alLokaleN[3], 33);
    // The caller's context, with the return point set before the call, sits in the top entry.
    EXPECT_EQ(atAufrufStapel[2][AUFRUF_STAPEL_TIEFE - 1].pBefehl, CodeAnfang("HAUPT") + 12);

    // A further call at full depth fails with 515, naming UNTER, which is now running, and changes
    // neither depth nor context.
    EXPECT_FALSE(RufeUnterprogramm("HAUPT\0\0\0\0\0\0\0\0\0\0\0\0\0\0"));
    EXPECT_EQ(lAblaufFehlernummer.load(), 515);
    EXPECT_STREQ(acFehlerProgramm, "UNTER");
    EXPECT_EQ(atAblauf[2].cAufrufTiefe.load(), AUFRUF_STAPEL_TIEFE);
    EXPECT_STREQ(atAblaufKontext[2].acName, "UNTER");

    // Its END takes the caller back, at the return point.
    FehlerLoeschen();
    // Two steps run UNTER's jump and END. The return pops to depth 15 and HAUPT resumes at word 6
    // with its locals intact.
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(atAblauf[2].cAufrufTiefe.load(), AUFRUF_STAPEL_TIEFE - 1);
    EXPECT_STREQ(atAblaufKontext[2].acName, "HAUPT");
    EXPECT_EQ(Ip(2, "HAUPT"), 6);
    EXPECT_EQ(TVXProgramme[0].alLokaleN[3], 33);
}

// ---- countdowns ----------------------------------------------------------------------------------------

// The control cycle counts lZaehler10ms and lWatchdogZeit of running slots
// every 10 ms; a time-out action fires in the step after the count has gone
// below 0, not at 0.
TEST_F(Ablaeufe, TheCycleCountsTheSlotCountdownsThatFireTimeOuts) {
    // The cycle is restarted under forced settings: mode, start-sequence step, a live console
    // counter, and sync and CAN process data off. This way its countdown behaviour can be observed
    // alone.
    SimulationBeenden();
    Betriebsart = 1;
    Startsequenzschritt = 1;
    AutomatikAktiv = 0;
    SlaveAktiv = 0;
    InitZyklusZaehler();
    ZyklusZaehler.lSekundenTeiler = 0;
    bHeartbeatFaellig = 0;
    VaduvLebenszeichen = 1000000;  // a console that is alive
    lVaduvLebenszeichenMinimum = 100;
    lBaudrateTelegrammZaehler = 0;
    Speichere(Systemkonfiguration.bCanProzessdaten, 0);
    Speichere(Systemkonfiguration.bSyncFreigabe, 0);
    SimulationStarten(ZyklusDurchlauf);

    // MAIN loops on JMP W; only the time-out jump reaches word 14, past the loop.
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "$W\rJMP W\r$L\rEND\r"), 0) << acKompilerFehlerText;
    Starten(3, "MAIN");
    Starten(4, "MAIN");
    // Slot 4 is not running, so its countdown must hold at 1 through both cycles.
    atAblauf[4].bLaeuft = 0;
    atAblauf[4].lZaehler10ms = 1;
    atAblauf[3].lZaehler10ms = 1;
    atAblauf[3].lWatchdogZeit = 1;
    Speichere(atAblaufKontext[3].cWatchdogAktion, WATCHDOG_SPRUNG);
    Speichere(atAblaufKontext[3].wWatchdogMarke, 2);
    // Two steps bring slot 3 to word 4 before the first cycle.
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    ASSERT_EQ(Ip(3, "MAIN"), 4);

    // After one cycle both countdowns of slot 3 read 0, and the step still does not fire.
    Sleep(10);
    EXPECT_EQ(atAblauf[3].lZaehler10ms.load(), 0);
    EXPECT_EQ(atAblauf[3].lWatchdogZeit.load(), 0);
    EXPECT_EQ(atAblauf[4].lZaehler10ms.load(), 1);
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(3, "MAIN"), 4);

    // At -1 the step fires: slot 3 jumps to word 14 and its watchdog action is cleared.
    Sleep(10);
    EXPECT_EQ(atAblauf[3].lZaehler10ms.load(), -1);
    EXPECT_EQ(atAblauf[3].lWatchdogZeit.load(), -1);
    EXPECT_EQ(atAblauf[4].lZaehler10ms.load(), 1);
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(3, "MAIN"), 14);
    EXPECT_EQ(Lade(atAblaufKontext[3].cWatchdogAktion), WATCHDOG_KEINE);

    // The forced settings are undone so later tests see an idle cycle.
    SimulationBeenden();
    Betriebsart = 0;
    VaduvLebenszeichen = 0;
    InitZyklusZaehler();
    ZyklusZaehler.lSekundenTeiler = 0;
}

// ---- removal of a program row ------------------------------------------------------------------------

// When the store removes a row, the slots running programs behind it follow
// their code and locals; a slot inside the removed program stops on 577.
TEST_F(Ablaeufe, SlotsFollowTheirProgramsWhenAnEarlierRowIsRemoved) {
    ASSERT_EQ(Anmelden("ERSTES", "ZNC", "JMP E\r$E\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("WEG", "ZNC", "JMP E\r$E\rEND\r"), 0) << acKompilerFehlerText;
    // DRITTES jumps B, then A, then C, so its position can be traced after its row moves.
    ASSERT_EQ(Anmelden("DRITTES", "ZNC", "JMP B\r$A\rJMP C\r$B\rJMP A\r$C\rEND\r"), 0) << acKompilerFehlerText;
    Starten(1, "ERSTES");
    Starten(2, "WEG");
    Starten(3, "DRITTES");
    AblaufInterpreterSchritt();  // slot 3 on JMP A (word 20)
    // Slot 5 has DRITTES as a caller on its stack.
    Starten(5, "ERSTES");
    lAktuellerAblauf = 5;
    // Slot 5 holds a copy of slot 3's context on its stack. The line display, start-sequence
    // fields and a local value all refer to row 2, so each must move to row 1.
    KontextKopieren(atAufrufStapel[5][0], atAblaufKontext[3]);
    atAblauf[5].cAufrufTiefe = 1;
    atAblauf[0].bZeilenAnzeige = 1;
    atAblauf[0].pZeilenText = TVXProgramme[2].pAsciiA;
    MaschinenSteuerblock.lGrundstellungZeile = 2;
    MaschinenSteuerblock.lGrundstellungCodeAnfang = TVXProgramme[2].pCodeA;
    TVXProgramme[2].alLokaleN[1] = 21;

    // ERSTES lies before the removed row and must keep its code address.
    const uint32_t erstesCode = TVXProgramme[0].pCodeA;
    EntferneProgrammZeile(1);  // the store moves the slots along

    ASSERT_STREQ(TVXProgramme[1].Name, "DRITTES");
    const tTVXProgramm& z = TVXProgramme[1];
    // The running context and the stacked copy both keep offset 40 bytes, word 20, into the moved
    // code, and their locals pointers follow the row.
    for (const tAblaufKontext* k : {&atAblaufKontext[3], &atAufrufStapel[5][0]}) {
        EXPECT_EQ(k->pCodeAnfang, z.pCodeA);
        EXPECT_EQ(k->pBefehl, z.pCodeA + 40);
        EXPECT_EQ(k->plLokaleN, &TVXProgramme[1].alLokaleN[0]);
        EXPECT_EQ(k->pLokaleMerker, &TVXProgramme[1].abLokaleMerker[0]);
        EXPECT_EQ(k->pfLokaleR, &TVXProgramme[1].afLokaleR[0]);
    }
    EXPECT_EQ(TVXProgramme[1].alLokaleN[1], 21);
    EXPECT_EQ(atAblaufKontext[1].pCodeAnfang, erstesCode);
    EXPECT_EQ(atAblaufKontext[1].plLokaleN, &TVXProgramme[0].alLokaleN[0]);
    // Slot 2 ran the removed program: its instruction address becomes KEINE_ADRESSE and its locals
    // pointer null.
    EXPECT_EQ(atAblaufKontext[2].pBefehl, KEINE_ADRESSE);
    EXPECT_EQ(atAblaufKontext[2].plLokaleN, nullptr);
    EXPECT_EQ(atAblauf[0].pZeilenText.load(), z.pAsciiA);
    // The start-sequence line drops from 2 to 1 with its row.
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZeile.load(), 1);
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungCodeAnfang.load(), z.pCodeA);

    // Slot 2 stops on 577 (ending its own turn); slot 3 goes on in its moved
    // code in the same step: JMP A to behind $A, then JMP C to behind $C.
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHES_SPRUNGZIEL);
    EXPECT_EQ(lFehlerAblauf.load(), 2);
    EXPECT_EQ(Ip(3, "DRITTES"), 10);
    // With slot 2 no longer running and the error cleared, the next step runs slot 3 alone, from
    // word 10 on to word 30.
    atAblauf[2].bLaeuft = 0;
    FehlerLoeschen();
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(3, "DRITTES"), 30);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

}  // namespace
