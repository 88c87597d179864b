// The flow commands run end to end: program texts registered through the real
// store, executed by the interpreter step on the simulated clock (a tick runs
// the 10-ms countdowns of the running slots every tenth millisecond, as the
// control cycle does, then one interpreter step).
#include "interpreter/flow.h"
#include "interpreter_fixture.h"

namespace {

uint64_t ticks = 0;
void FlowTakt() {
    if (++ticks % 10 == 0) {
        for (tAblauf& s : atAblauf) {
            if (s.bLaeuft.load() != 0) {
                --s.lZaehler10ms;
                --s.lWatchdogZeit;
            }
        }
    }
    AblaufInterpreterSchritt();
}

class Flow : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SimulationBeenden();
        ticks = 0;
        SimulationStarten(FlowTakt);
    }

    // Words of a compiled program from its code start.
    static std::vector<uint16_t> Worte(const char* name, size_t anzahl) {
        const auto* w = reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(CodeAnfang(name)));
        return std::vector<uint16_t>(w, w + anzahl);
    }
};

// MAIN starts OTHER, branches on N1 with CASE.JMP., arms a time-out of 50 ms
// and calls A -> B -> C, where C waits 100 ms: the time-out fires in the step
// after the calls have returned, MAIN waits 20 ms on T and ends on its END.
TEST_F(Flow, CallsRunCaseTimeOutAndTimersEndToEnd) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC",
                       "RUN OTHER\r"          // 1
                       "CASE.JMP.N1\r"        // 2
                       "(C1)\r"               // 3
                       "(C2)\r"               // 4
                       "ELSE C0\r"            // 5
                       "$C0\r"                // 6
                       "END\r"                // 7
                       "$C1\r"                // 8
                       "G421.1.5 TO\r"        // 9
                       "SUB A\r"              // 10
                       "$LOOP\r"              // 11
                       "JMP LOOP\r"           // 12
                       "$C2\r"                // 13
                       "END\r"                // 14
                       "$TO\r"                // 15
                       "T2\r"                 // 16
                       "END\r"),              // 17
              0)
        << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("A", "ZNC", "SUB B\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("B", "ZNC", "SUB C\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("C", "ZNC", "T10\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("OTHER", "ZNC", "T1\rEND\r"), 0) << acKompilerFehlerText;
    NRegister[0] = 1;
    Starten(0, "MAIN");

    Sleep(2);  // RUN, then the CASE
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 2);
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 1);
    EXPECT_STREQ(atAblauf[1].acProgrammName, "OTHER");

    Sleep(48);  // 50 ms: three calls deep, C waiting; OTHER has ended
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 3);
    EXPECT_STREQ(atAblaufKontext[0].acName, "C");
    EXPECT_EQ(Lade(atAblaufKontext[0].sZeile), 1);  // the wait of T10
    EXPECT_STREQ(atAufrufStapel[0][0].acName, "MAIN");
    EXPECT_EQ(atAufrufStapel[0][0].sZeile, 10);
    EXPECT_STREQ(atAufrufStapel[0][1].acName, "A");
    EXPECT_STREQ(atAufrufStapel[0][2].acName, "B");
    EXPECT_EQ(atAufrufStapel[0][0].cWatchdogAktion, WATCHDOG_SPRUNG);  // armed, but not in the callee
    EXPECT_EQ(Lade(atAblaufKontext[0].cWatchdogAktion), WATCHDOG_KEINE);
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 0);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 1);

    Sleep(65);  // 115 ms: back in MAIN, the time-out has jumped to $TO, T2 waits
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 0);
    EXPECT_STREQ(atAblaufKontext[0].acName, "MAIN");
    EXPECT_EQ(Lade(atAblaufKontext[0].sZeile), 16);
    EXPECT_EQ(Lade(atAblaufKontext[0].cWatchdogAktion), WATCHDOG_KEINE);
    EXPECT_EQ(MaschinenSteuerblock.bAblauf0Beendet.load(), 0);

    Sleep(85);  // 200 ms: MAIN stands on its END
    EXPECT_EQ(Lade(atAblaufKontext[0].sZeile), 17);
    EXPECT_EQ(MaschinenSteuerblock.bAblauf0Beendet.load(), 1);
    EXPECT_EQ(atAblauf[0].bBelegt.load(), 1);
    EXPECT_EQ(atAblauf[0].bLaeuft.load(), 1);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// CASE.JMP. with 0 or n + 1 takes ELSE; the entry is the selector minus 1 as a
// signed 16-bit number, so 65537 and -65535 select entry 1 and 65538 entry 2.
TEST_F(Flow, CaseJumpSelectorsOutsideTakeTheDefault) {
    ASSERT_EQ(Anmelden("SEL", "ZNC", "CASE.JMP.N1\r(E1)\r(E2)\rELSE D\r$E1\rEND\r$E2\rEND\r$D\rEND\r"), 0)
        << acKompilerFehlerText;
    SimulationBeenden();
    const struct {
        int32_t n1;
        int16_t zeile;
    } faelle[] = {{1, 6},      {2, 8},       {0, 10},     {3, 10},     {-1, 10},
                  {65537, 6},  {65538, 8},   {-65535, 6}, {65536, 10}, {32769, 10}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.n1);
        AlleAblaeufeLeeren();
        NRegister[0] = f.n1;
        Starten(2, "SEL");
        AblaufInterpreterSchritt();
        AblaufInterpreterSchritt();
        EXPECT_EQ(atAblauf[2].bBelegt.load(), 0);  // reached an END and ended
        EXPECT_EQ(Lade(atAblaufKontext[2].sZeile), 0);
    }
    // The line of the END reached: stop one step before it.
    for (const auto& f : faelle) {
        AlleAblaeufeLeeren();
        NRegister[0] = f.n1;
        Starten(2, "SEL");
        AblaufInterpreterSchritt();
        const uint16_t* ziel = BefehlAnOffset(Lade(atAblaufKontext[2].pBefehl));
        ASSERT_NE(ziel, nullptr);
        EXPECT_EQ(ziel[0], 13);
        EXPECT_EQ(static_cast<int16_t>(ziel[2]), f.zeile) << f.n1;
    }
}

// A SUB to a missing program raises 513 with the caller's name and leaves the
// slot on the SUB at depth 0.
TEST_F(Flow, SubToAMissingProgramRaises513AndStays) {
    ASSERT_EQ(Anmelden("RUFER", "ZNC", "SUB FEHLT\rEND\r"), 0) << acKompilerFehlerText;
    SimulationBeenden();
    Starten(4, "RUFER");
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_PROGRAMM_NICHT_VORHANDEN);
    EXPECT_STREQ(acFehlerProgramm, "RUFER");
    EXPECT_EQ(lFehlerAblauf.load(), 4);
    EXPECT_EQ(atAblauf[4].cAufrufTiefe.load(), 0);
    EXPECT_EQ(Ip(4, "RUFER"), 0);
    EXPECT_STREQ(atAblaufKontext[4].acName, "RUFER");
}

// SUB at depth 16 raises 515 and stays.
TEST_F(Flow, SixteenCallsDeepTheNextRaises515) {
    ASSERT_EQ(Anmelden("REK", "ZNC", "SUB REK\rEND\r"), 0) << acKompilerFehlerText;
    SimulationBeenden();
    Starten(3, "REK");
    for (int i = 0; i < 16; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(atAblauf[3].cAufrufTiefe.load(), 16);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_SCHACHTELTIEFE_ZU_GROSS);
    EXPECT_EQ(atAblauf[3].cAufrufTiefe.load(), 16);
    EXPECT_EQ(Ip(3, "REK"), 0);
}

// RUN of a running program raises 561; SLEEP suspends a slot and RUN resumes
// it where it stood; CANCEL frees it and uncounts it; SLEEP of nothing 547.
TEST_F(Flow, RunSleepCancelAcrossSlots) {
    ASSERT_EQ(Anmelden("W", "ZNC", "$L\rJMP L\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("CTL", "ZNC", "RUN W\rSLEEP W\rRUN W\rCANCEL W\rRUN W\rRUN W\rEND\r"), 0)
        << acKompilerFehlerText;
    SimulationBeenden();
    Starten(0, "CTL");
    AblaufInterpreterSchritt();  // RUN W: slot 1
    EXPECT_EQ(atAblauf[1].bLaeuft.load(), 1);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 2);
    AblaufInterpreterSchritt();  // SLEEP W
    EXPECT_EQ(atAblauf[1].bLaeuft.load(), 0);
    EXPECT_EQ(atAblauf[1].bSchlaeft.load(), 1);
    AblaufInterpreterSchritt();  // RUN W resumes
    EXPECT_EQ(atAblauf[1].bLaeuft.load(), 1);
    EXPECT_EQ(atAblauf[1].bSchlaeft.load(), 0);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 2);
    AblaufInterpreterSchritt();  // CANCEL W
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 0);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 1);
    AblaufInterpreterSchritt();  // RUN W again
    EXPECT_EQ(atAblauf[1].bBelegt.load(), 1);
    AblaufInterpreterSchritt();  // RUN W while it runs: 561, stays
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_RUN_LAEUFT_SCHON);
    EXPECT_EQ(Lade(atAblaufKontext[0].sZeile), 6);

    FehlerLoeschen();
    lAktuellerAblauf = 0;
    EXPECT_EQ(AblaufAnhalten("NIEMAND\0\0\0\0\0\0\0\0\0\0\0\0\0"), 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_SLEEP_LAEUFT_NICHT);
    FehlerLoeschen();
    EXPECT_EQ(AblaufAbbrechen("NIEMAND\0\0\0\0\0\0\0\0\0\0\0\0\0"), 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_PROGRAMM_NICHT_VORHANDEN);
}

// G22 calls on the bit and keeps the callee's locals; after END the caller
// goes on behind the G22.
TEST_F(Flow, G22CallsOnTheBitAndReturnsBehindIt) {
    ASSERT_EQ(Anmelden("HAUPT", "ZNC", "G22 M3.1 UP\rG22 M3.0 UP\r$L\rJMP L\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("UP", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    SimulationBeenden();
    const int32_t up = SucheProgrammIndex("UP");
    TVXProgramme[up].alLokaleN[2] = 77;
    Merker[0] = 1u << 2;  // marker 3
    Starten(0, "HAUPT");
    AblaufInterpreterSchritt();
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 1);
    EXPECT_EQ(TVXProgramme[up].alLokaleN[2], 77);
    AblaufInterpreterSchritt();  // END of UP
    EXPECT_EQ(Ip(0, "HAUPT"), 16);
    AblaufInterpreterSchritt();  // G22 M3.0: marker set, no call
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 0);
    EXPECT_EQ(Ip(0, "HAUPT"), 32);
}

// The compiled words of the flow forms.
TEST_F(Flow, CompiledWordsOfEachForm) {
    struct tForm {
        const char* zeile;
        std::vector<uint16_t> worte;
    };
    const tForm formen[] = {
        {"SUB up", {14, 14, 1, 'U' | ('P' << 8), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"SUB.N5", {380, 6, 1, 4, 0, 0xFFFF}},
        {"SUB.N5.7.ZNX", {380, 6, 1, 4, 7, 3}},
        {"SUB.S3.ZAB", {381, 6, 1, 2, 2, 0}},
        {"SUB.S0", {382, 4, 1, 0xFFFF}},
        {"RUN.S3", {518, 6, 1, 2, 0xFFFF, 0}},
        {"CANCEL.S0.ZNC", {517, 4, 1, 0}},
        {"SLEEP X", {16, 14, 1, 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"STORE.S3", {389, 6, 1, 2, 0, 0xFFFF, 524, 4, 1, 0}},
        {"STORE.N2.4.ZAB", {390, 6, 1, 1, 4, 2, 524, 4, 1, 0}},
        {"STORESTART", {289, 4, 1, 0}},
        {"STOREEND", {290, 4, 1, 0}},
        {"BREAK", {197, 4, 1, 0}},
        {"G401.1", {188, 4, 1, 0}},
        {"G21 M8192.1 L", {86, 8, 1, 0, 0, 0, 511, 15}},
        {"G21 M!5.1 L", {86, 8, 1, 0, 0, 0, 0x2004, 0}},
        {"G21 ML3.0 L", {85, 8, 1, 0, 0, 0, 0x6002, 0}},
        {"G21 I17.1 L", {82, 8, 1, 0, 0, 0, 1, 0}},
        {"G21 SM4.0 L", {178, 8, 1, 0, 0, 0, 4, 0}},
        {"G22 O3.1 UP", {90, 16, 1, 0, 2, 'U' | ('P' << 8), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"G421.1.65000 L", {189, 8, 1, 0, 65000, 0, 1, 0}},
        {"G421.1.N3 L", {190, 6, 1, 2, 1, 0}},
        {"G423.1.N3 UP", {194, 14, 1, 2, 'U' | ('P' << 8), 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"G422.1.5 UP", {191, 16, 1, 0, 5, 0, 'U' | ('P' << 8), 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"T100", {77, 6, 1, 0, 100, 0, 76, 4, 1, 0}},
        {"TN7", {78, 4, 1, 6, 76, 4, 1, 0}},
    };
    for (const tForm& f : formen) {
        SCOPED_TRACE(f.zeile);
        VerzeichnisLeeren();
        ASSERT_EQ(Anmelden("F", "ZNC", std::string("$L\r") + f.zeile + "\rEND\r"), 0) << acKompilerFehlerText;
        std::vector<uint16_t> erwartet = f.worte;
        const std::vector<uint16_t> worte = Worte("F", 4 + f.worte.size());
        std::vector<uint16_t> ist(worte.begin() + 4, worte.end());
        // Source lines: every record of the statement stands on line 2.
        for (size_t r = 0; r < erwartet.size(); r += erwartet[r + 1]) erwartet[r + 2] = 2;
        EXPECT_EQ(ist, erwartet);
    }
    // CASE.SUB.: 8 + 10 entries, the default field linked, then the records behind.
    VerzeichnisLeeren();
    ASSERT_EQ(Anmelden("F", "ZNC", "CASE.SUB.N1\r(UP)\r(down)\rELSE D\r$D\rEND\r"), 0) << acKompilerFehlerText;
    const std::vector<uint16_t> c = Worte("F", 32);
    EXPECT_EQ(c[0], 202);
    EXPECT_EQ(c[1], 28);
    EXPECT_EQ(c[2], 1);
    EXPECT_EQ(c[3], 0);
    EXPECT_EQ(c[4], 2);
    EXPECT_EQ(c[6], 32);  // to the record behind the label record
    EXPECT_EQ(c[8], 'U' | ('P' << 8));
    EXPECT_EQ(c[18], 'D' | ('O' << 8));
    EXPECT_EQ(c[28], 12);  // the label, on line 5
    EXPECT_EQ(c[30], 5);
}

}  // namespace
