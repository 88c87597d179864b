// The interpreter step: programs compiled by the real store run record by
// record; results, 16- and 32-bit distances, chain rules, opcodes without
// executor, pending time-out actions, and what ends a step.
#include <future>
#include <mutex>
#include <thread>

#include "core/history.h"
#include "interpreter_fixture.h"
#include "platform/mutex.h"

namespace {

using SchrittTest = InterpreterTest;
using W = std::vector<uint16_t>;

// ---- test executors ----------------------------------------------------------------------------------
// Each records its calls per slot; its behaviour comes from word 3 of its record.
int aufrufe[ANZAHL_ABLAEUFE][MAX_OPCODE + 1];

void AufrufeLoeschen() { std::memset(aufrufe, 0, sizeof aufrufe); }
void Zaehlen(const uint16_t* befehl) { ++aufrufe[lAktuellerAblauf.load()][befehl[0]]; }

// Result from words 3 and 4 (32 bits); 0xFFFF in word 3 and 0 in word 4 means "length".
int32_t ErgebnisAusBefehl(const uint16_t* befehl) {
    if (befehl[3] == 0xFFFF && befehl[4] == 0) return befehl[1];
    return static_cast<int32_t>(uint32_t{befehl[3]} | (uint32_t{befehl[4]} << 16));
}

int32_t TestBefehl(const uint16_t* befehl) {
    Zaehlen(befehl);
    return ErgebnisAusBefehl(befehl);
}

int32_t TestKette(const uint16_t* befehl, std::atomic<int8_t>& akku, uint8_t& kette) {
    Zaehlen(befehl);
    akku = static_cast<int8_t>(akku.load() + 1);
    kette = static_cast<uint8_t>(befehl[5]);
    return ErgebnisAusBefehl(befehl);
}

int32_t FehlerBefehl(const uint16_t* befehl) {
    Zaehlen(befehl);
    SetzeAblaufFehlerInline(befehl[3]);
    return 0;
}

int32_t letzteKonstante = -1;
int32_t KonstantenBefehl(const uint16_t* befehl, int32_t konstante) {
    Zaehlen(befehl);
    letzteKonstante = konstante;
    return befehl[1];
}

// A record of 6 words: opcode, 6, line, result (low, high), chain word.
W Satz(uint16_t opcode, uint16_t zeile, int32_t ergebnis = -1, uint16_t kette = 0) {
    const auto u = static_cast<uint32_t>(ergebnis);
    if (ergebnis == -1) return {opcode, 6, zeile, 0xFFFF, 0, kette};
    return {opcode, 6, zeile, static_cast<uint16_t>(u & 0xFFFF), static_cast<uint16_t>(u >> 16), kette};
}
W Ende(uint16_t zeile) { return {13, 4, zeile, 0}; }
W Code(std::initializer_list<W> saetze) {
    W code;
    for (const W& s : saetze) code.insert(code.end(), s.begin(), s.end());
    return code;
}

class Schritt : public SchrittTest {
protected:
    void SetUp() override {
        SchrittTest::SetUp();
        AufrufeLoeschen();
        letzteKonstante = -1;
    }
};

// ---- programs through the store --------------------------------------------------------------------

// "JMP B", "$A", "JMP C", "$B", "JMP A", "$C", "END": one record per step,
// forward and backward 32-bit distances, label records jumped over; END at
// depth 0 frees the slot and uncounts it.
TEST_F(Schritt, CompiledJumpsRunOneRecordPerStepAndEndFreesTheSlot) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "JMP B\r$A\rJMP C\r$B\rJMP A\r$C\rEND\r"), 0) << acKompilerFehlerText;
    // Words: JMP B @0 (6), $A @6 (4), JMP C @10 (6), $B @16 (4), JMP A @20 (6), $C @26 (4), END @30.
    Starten(3, "MAIN");
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 1);
    EXPECT_EQ(Ip(3, "MAIN"), 0);

    const struct {
        int64_t ip;
        int16_t zeile;  // line of the record executed in that step
    } schritte[] = {{20, 1}, {10, 5}, {30, 3}};
    for (const auto& s : schritte) {
        EXPECT_EQ(AblaufInterpreterSchritt(), 0);
        EXPECT_EQ(Ip(3, "MAIN"), s.ip);
        EXPECT_EQ(Lade(atAblaufKontext[3].sZeile), s.zeile);
        EXPECT_EQ(lAktuellerAblauf.load(), 3);
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    }
    AblaufInterpreterSchritt();
    EXPECT_EQ(atAblauf[3].bBelegt.load(), 0);
    EXPECT_EQ(atAblauf[3].bLaeuft.load(), 0);
    EXPECT_EQ(atAblauf[3].acProgrammName[0], 0);
    EXPECT_EQ(atAblaufKontext[3].acName[0], 0);
    EXPECT_EQ(Lade(atAblaufKontext[3].pBefehl), KEINE_ADRESSE);
    EXPECT_EQ(atAblauf[3].sSerKanal.load(), -1);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// Deleting a program in front of a running one moves its memory down; the
// slot follows its program and runs on from the same record.
TEST_F(Schritt, RunningSlotFollowsItsProgramWhenAnEarlierOneIsDeleted) {
    ASSERT_EQ(Anmelden("VORNE", "ZNC", "$X\rJMP X\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "JMP B\r$A\rJMP C\r$B\rJMP A\r$C\rEND\r"), 0) << acKompilerFehlerText;
    Starten(3, "MAIN");
    AblaufInterpreterSchritt();
    ASSERT_EQ(Ip(3, "MAIN"), 20);
    const uint32_t vorher = CodeAnfang("MAIN");
    ASSERT_EQ(LoescheProgramm("VORNE"), 0);
    ASSERT_LT(CodeAnfang("MAIN"), vorher);
    EXPECT_EQ(Ip(3, "MAIN"), 20);
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(3, "MAIN"), 10);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// END at depth 0 in slot 0 keeps the slot on its END and reports the end of
// the automatic program every step; in slot 64 it frees the slot without
// touching the count.
TEST_F(Schritt, EndInSlotZeroReportsAndInSlot64FreesUncounted) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "JMP E\r$E\rEND\r"), 0) << acKompilerFehlerText;
    Starten(0, "MAIN");
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(0, "MAIN"), 10);
    for (int i = 0; i < 3; ++i) {
        MaschinenSteuerblock.bAblauf0Beendet = 0;
        AblaufInterpreterSchritt();
        EXPECT_EQ(MaschinenSteuerblock.bAblauf0Beendet.load(), 1);
        EXPECT_EQ(atAblauf[0].bLaeuft.load(), 1);
        EXPECT_EQ(Ip(0, "MAIN"), 10);
    }

    ASSERT_TRUE(KontextProgrammSetzen(atAblaufKontext[64], "MAIN", false, true));
    atAblauf[64].bBelegt = 1;
    atAblauf[64].bLaeuft = 1;
    const int32_t vorher = lAnzahlLaufendeAblaeufe.load();
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(atAblauf[64].bBelegt.load(), 0);
    EXPECT_EQ(lAnzahlLaufendeAblaeufe.load(), vorher);
}

// A sub-program's END returns to the caller's record behind the call; with
// slot 0's follow flag the source text follows the callee and comes back.
TEST_F(Schritt, EndReturnsToTheCallerAndTheSourceTextFollows) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "JMP E\r$E\rEND\r"), 0) << acKompilerFehlerText;
    ASSERT_EQ(Anmelden("UNTER", "ZNC", "JMP X\r$X\rEND\r"), 0) << acKompilerFehlerText;
    Starten(0, "MAIN");
    atAblauf[0].bZeilenAnzeige = 1;
    atAblauf[0].pZeilenText = TVXProgramme[0].pAsciiA;
    atAblauf[0].lAngezeigteZeile = 2;
    // The return point: the label record of MAIN.
    Speichere(atAblaufKontext[0].pBefehl, CodeAnfang("MAIN") + 12);
    lAktuellerAblauf = 0;
    ASSERT_TRUE(RufeUnterprogramm("UNTER\0\0\0\0\0\0\0\0\0\0\0\0\0\0"));
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 1);
    EXPECT_STREQ(atAblaufKontext[0].acName, "UNTER");
    EXPECT_STREQ(atAufrufStapel[0][0].acName, "MAIN");
    EXPECT_EQ(pAktuellerBefehl.load(), reinterpret_cast<const uint16_t*>(ProgrammSpeicherAdresse(CodeAnfang("UNTER"))));
    EXPECT_EQ(atAblauf[0].pZeilenText.load(), TVXProgramme[1].pAsciiA);
    EXPECT_EQ(atAblauf[0].bZeilenTextGefunden.load(), 1);
    EXPECT_EQ(atAblauf[0].lAngezeigteZeile.load(), 0);

    AblaufInterpreterSchritt();  // JMP X
    AblaufInterpreterSchritt();  // END of UNTER
    EXPECT_EQ(atAblauf[0].cAufrufTiefe.load(), 0);
    EXPECT_STREQ(atAblaufKontext[0].acName, "MAIN");
    EXPECT_EQ(Ip(0, "MAIN"), 6);
    EXPECT_EQ(atAblauf[0].pZeilenText.load(), TVXProgramme[0].pAsciiA);
    EXPECT_EQ(MaschinenSteuerblock.bAblauf0Beendet.load(), 0);
    AblaufInterpreterSchritt();  // the label, then END of MAIN
    AblaufInterpreterSchritt();
    EXPECT_EQ(MaschinenSteuerblock.bAblauf0Beendet.load(), 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

// ---- opcodes without executor -------------------------------------------------------------------------

TEST_F(Schritt, OpcodesWithoutExecutorRaise514AndStay) {
    const uint16_t opcodes[] = {0, 19, 79, 387, 431, 436, 585, 718, 0x8001};
    for (uint16_t opcode : opcodes) {
        SCOPED_TRACE(opcode);
        VerzeichnisLeeren();
        AlleAblaeufeLeeren();
        FehlerLoeschen();
        RohProgramm("OHNE", Code({{opcode, 4, 7, 0}, Ende(8)}));
        Starten(5, "OHNE");
        AblaufInterpreterSchritt();
        EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_UNBEKANNTER_BEFEHL);
        EXPECT_EQ(lFehlerAblauf.load(), 5);
        EXPECT_STREQ(acFehlerProgramm, "OHNE");
        EXPECT_EQ(Ip(5, "OHNE"), 0);
        EXPECT_EQ(Lade(atAblaufKontext[5].sZeile), 7);
        EXPECT_EQ(atAblauf[5].bLaeuft.load(), 1);  // the step never stops a slot
    }
}

TEST_F(Schritt, TheDispatchTableHasTheFamiliesAndRefusesOpcodesWithoutExecutor) {
    const struct {
        tBefehlsFamilie familie;
        int anzahl;
    } familien[] = {
        {tBefehlsFamilie::BitLogik, 66},        {tBefehlsFamilie::AblaufSteuerung, 63},
        {tBefehlsFamilie::Numerik, 85},         {tBefehlsFamilie::Achsen, 97},
        {tBefehlsFamilie::SystemOperanden, 4},  {tBefehlsFamilie::Seriell, 22},
        {tBefehlsFamilie::Strings, 58},         {tBefehlsFamilie::CanSdo, 10},
        {tBefehlsFamilie::Dateien, 19},         {tBefehlsFamilie::CanKanaele, 21},
        {tBefehlsFamilie::Analog, 4},           {tBefehlsFamilie::Zaehler, 9},
        {tBefehlsFamilie::Konsole, 8},          {tBefehlsFamilie::Busklemmen, 7},
        {tBefehlsFamilie::ModbusClient, 25},    {tBefehlsFamilie::Rfid, 24},
        {tBefehlsFamilie::DatenTabellen, 13},   {tBefehlsFamilie::TcpLinks, 40},
        {tBefehlsFamilie::MeldungsHistorie, 8}, {tBefehlsFamilie::Huellkurven, 21},
    };
    int summe = 0;
    for (const auto& f : familien) {
        int n = 0;
        for (int op = 1; op <= MAX_OPCODE; ++op) n += BefehlsFamilie(op) == f.familie ? 1 : 0;
        EXPECT_EQ(n, f.anzahl) << static_cast<int>(f.familie);
        summe += n;
    }
    EXPECT_EQ(summe, 604);
    for (int op : {19, 79, 80, 93, 99, 128, 129, 140, 149, 153, 156, 161, 162, 220, 223, 228, 229, 232, 234, 255,
                   269, 273, 277, 280, 286, 301, 316, 321, 326, 331, 333, 336, 341, 343, 383, 384, 387, 431, 436,
                   438, 457, 458, 468, 492, 502, 512, 514, 556, 557, 576, 585}) {
        EXPECT_EQ(BefehlsFamilie(op), tBefehlsFamilie::Keine) << op;
        EXPECT_FALSE(BefehlRegistrieren(op, TestBefehl)) << op;
        EXPECT_FALSE(BefehlHatAusfuehrer(op)) << op;
    }
    EXPECT_FALSE(BefehlRegistrieren(0, TestBefehl));
    EXPECT_FALSE(BefehlRegistrieren(718, TestBefehl));
    // What stands today: the step's own records and the message history.
    for (int op : {11, 12, 13, 665, 666, 667, 668, 669, 670, 671, 672}) EXPECT_TRUE(BefehlHatAusfuehrer(op)) << op;
    // Constants passed by the dispatch.
    const std::pair<int, int32_t> konstanten[] = {{191, 2}, {192, 2}, {193, 3}, {194, 3}, {346, 2},  {347, 3},
                                                  {451, 2}, {452, 3}, {453, 2}, {454, 3}, {355, 1},  {356, 2},
                                                  {357, 0x81}, {358, 0x80}, {359, 0x82}, {278, 278}, {312, 312},
                                                  {314, 314}, {315, 315}, {503, 503}, {506, 506}, {20, 0}};
    for (const auto& [op, k] : konstanten) EXPECT_EQ(BefehlsKonstante(op), k) << op;
}

// The runtime core's message-history executors are reached through the step,
// with the slot's operands: N-Register 10 (code 9) gives the number, a local
// integer the entry number of 670.
TEST_F(Schritt, MessageHistoryRecordsRunThroughTheStep) {
    W eintragen = {666, 16, 1, 9};
    eintragen.resize(16, 0);
    std::memcpy(&eintragen[4], "MELD1", 5);
    RohProgramm("MELDER", Code({{665, 4, 1, 0}, eintragen, {670, 6, 2, 0x6004, 0x4001, 0}, Ende(3)}));
    NRegister[9] = 4242;
    Starten(8, "MELDER");
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(8, "MELDER"), 4);
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(8, "MELDER"), 20);
    EXPECT_EQ(HoleMeldungsEintrag(1).lMeldungsnummer, 4242);
    EXPECT_STREQ(HoleMeldungsEintrag(1).acProgramm, "MELD1");
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(8, "MELDER"), 26);
    EXPECT_EQ(TVXProgramme[0].alLokaleN[4], 4242);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(Schritt, AConstantExecutorGetsTheDispatchConstant) {
    ASSERT_TRUE(BefehlRegistrieren(357, KonstantenBefehl));
    RohProgramm("NMT", Code({{357, 4, 1, 0}, Ende(2)}));
    Starten(1, "NMT");
    AblaufInterpreterSchritt();
    EXPECT_EQ(letzteKonstante, 0x81);
    EXPECT_EQ(Ip(1, "NMT"), 4);
}

// ---- results -------------------------------------------------------------------------------------------

// 0 stays; the length goes on; other values are distances from the record's
// start; a 16-bit opcode's result is sign-extended from 16 bits, a 32-bit
// opcode's (81) taken whole.
TEST_F(Schritt, ResultsAreDistancesOfSixteenOrThirtyTwoBits) {
    ASSERT_TRUE(BefehlRegistrieren(20, TestBefehl));
    ASSERT_TRUE(BefehlRegistrieren(21, TestBefehl));
    ASSERT_TRUE(BefehlRegistrieren(81, TestBefehl));
    const struct {
        W code;
        int64_t ip;
    } faelle[] = {
        {Code({Satz(20, 1, 0), Ende(2)}), 0},                       // stay
        {Code({Satz(20, 1), Ende(2)}), 6},                          // length
        {Code({Satz(20, 1, 10), Ende(2), Ende(3), Ende(4)}), 10},   // forward
        {Code({Satz(20, 1, 0x10006), Ende(2)}), 6},                 // 16 bits: only the low half counts
        {Code({Satz(21, 1, 6), Satz(20, 2, 0xFFFA)}), 0},           // backwards (-6 as 16 bits)
        {Code({Satz(81, 1, 0x10006), Ende(2)}), 0x10006},           // 32 bits
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.ip);
        VerzeichnisLeeren();
        AlleAblaeufeLeeren();
        RohProgramm("P", f.code);
        Starten(2, "P");
        AblaufInterpreterSchritt();
        if (f.code[0] == 21) AblaufInterpreterSchritt();
        EXPECT_EQ(Ip(2, "P"), f.ip);
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    }
}

// A result leading outside program memory, or a slot whose instruction
// pointer lies outside it, raises 577 and nothing moves.
TEST_F(Schritt, DistancesOutOfProgramMemoryRaise577) {
    ASSERT_TRUE(BefehlRegistrieren(81, TestBefehl));
    RohProgramm("WEIT", Code({Satz(81, 1, -1000000), Ende(2)}));
    RohProgramm("WEIT2", Code({Satz(81, 1, 1000000), Ende(2)}));
    Starten(1, "WEIT");
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHES_SPRUNGZIEL);
    EXPECT_EQ(Ip(1, "WEIT"), 0);
    FehlerLoeschen();
    AlleAblaeufeLeeren();
    Starten(1, "WEIT2");
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHES_SPRUNGZIEL);
    EXPECT_EQ(Ip(1, "WEIT2"), 0);

    FehlerLoeschen();
    Speichere(atAblaufKontext[1].pBefehl, KEINE_ADRESSE);
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHES_SPRUNGZIEL);
    EXPECT_EQ(lFehlerAblauf.load(), 1);
    FehlerLoeschen();
    Speichere(atAblaufKontext[1].pBefehl, SPEICHER_GROESSE - 4);
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHES_SPRUNGZIEL);
}

// ---- chaining -------------------------------------------------------------------------------------------

// LD-like records (100..119) chain on a non-zero result; the accumulator
// outputs (120..127) chain by their flag; a record without chain rule (20) or
// one of the range commands (291, which never chains) ends the turn; the
// next slot is served in the same step.
TEST_F(Schritt, ChainRulesDecideWhatRunsInTheSameStep) {
    for (int op : {100, 101, 112}) ASSERT_TRUE(BefehlRegistrieren(op, TestKette));
    for (int op : {120, 121, 291}) ASSERT_TRUE(BefehlRegistrieren(op, TestKette));
    ASSERT_TRUE(BefehlRegistrieren(20, TestBefehl));
    RohProgramm("KETTE", Code({Satz(100, 1), Satz(112, 2), Satz(120, 3, -1, 1), Satz(121, 4, -1, 0),
                               Satz(101, 5), Satz(20, 6), Satz(291, 7, -1, 1), Satz(100, 8), Satz(20, 9, 0)}));
    RohProgramm("ANDERS", Code({Satz(20, 1, 0)}));
    Starten(1, "KETTE");
    Starten(2, "ANDERS");

    AblaufInterpreterSchritt();
    EXPECT_EQ(aufrufe[1][100], 1);
    EXPECT_EQ(aufrufe[1][112], 1);
    EXPECT_EQ(aufrufe[1][120], 1);
    EXPECT_EQ(aufrufe[1][121], 1);
    EXPECT_EQ(aufrufe[1][101], 0);
    EXPECT_EQ(atAblauf[1].LogikAkku.load(), 4);  // the executors got the slot's accumulator
    EXPECT_EQ(Ip(1, "KETTE"), 24);
    EXPECT_EQ(aufrufe[2][20], 1);  // the next slot ran in the same step

    AblaufInterpreterSchritt();  // 101 chains into 20, which ends the turn
    EXPECT_EQ(aufrufe[1][101], 1);
    EXPECT_EQ(aufrufe[1][20], 1);
    EXPECT_EQ(Ip(1, "KETTE"), 36);

    AblaufInterpreterSchritt();  // 291 never chains, whatever its flag
    EXPECT_EQ(aufrufe[1][291], 1);
    EXPECT_EQ(aufrufe[1][100], 1);
    EXPECT_EQ(Ip(1, "KETTE"), 42);

    AblaufInterpreterSchritt();  // 100 chains into the waiting 20: once each, no more
    EXPECT_EQ(aufrufe[1][100], 2);
    EXPECT_EQ(aufrufe[1][20], 2);
    AblaufInterpreterSchritt();
    EXPECT_EQ(aufrufe[1][100], 2);
    EXPECT_EQ(aufrufe[1][20], 3);
    EXPECT_EQ(Ip(1, "KETTE"), 48);
}

// A chaining record that stays (result 0) runs once per step, not forever.
TEST_F(Schritt, AChainingRecordThatStaysRunsOncePerStep) {
    ASSERT_TRUE(BefehlRegistrieren(120, TestKette));
    RohProgramm("STEHT", Code({Satz(120, 1, 0, 1)}));
    Starten(1, "STEHT");
    AblaufInterpreterSchritt();
    AblaufInterpreterSchritt();
    EXPECT_EQ(aufrufe[1][120], 2);
    EXPECT_EQ(Ip(1, "STEHT"), 0);
}

// Axis group starts chain only into a further group start.
TEST_F(Schritt, GroupStartsChainIntoFurtherGroupStartsOnly) {
    ASSERT_TRUE(BefehlRegistrieren(272, TestBefehl));
    ASSERT_TRUE(BefehlRegistrieren(270, TestBefehl));
    RohProgramm("GRUPPE", Code({Satz(272, 1), Satz(272, 2), Satz(272, 3), Satz(270, 4), Satz(272, 5), Ende(6)}));
    Starten(4, "GRUPPE");
    AblaufInterpreterSchritt();
    EXPECT_EQ(aufrufe[4][272], 3);
    EXPECT_EQ(aufrufe[4][270], 0);
    AblaufInterpreterSchritt();  // 270 chains on any non-zero result, into the last 272, which ends the turn
    EXPECT_EQ(aufrufe[4][270], 1);
    EXPECT_EQ(aufrufe[4][272], 4);
    EXPECT_EQ(Ip(4, "GRUPPE"), 30);
}

// ---- what ends a step -------------------------------------------------------------------------------------

// A waiting slot executes nothing else, the others go on; a sequence error
// ends the chain and the slot's turn, and the later slots still get theirs;
// a slot that does not run is skipped.
TEST_F(Schritt, WaitsAndErrorsEndOnlyTheSlotsTurn) {
    ASSERT_TRUE(BefehlRegistrieren(100, TestKette));
    ASSERT_TRUE(BefehlRegistrieren(101, FehlerBefehl));
    ASSERT_TRUE(BefehlRegistrieren(20, TestBefehl));
    RohProgramm("WARTET", Code({Satz(20, 1, 0), Satz(20, 2)}));
    RohProgramm("FEHLER", Code({Satz(100, 1), {101, 4, 2, 520}, Satz(100, 3)}));
    RohProgramm("DANACH", Code({Satz(20, 1), Satz(20, 2, 0)}));
    Starten(1, "WARTET");
    Starten(2, "FEHLER");
    Starten(3, "DANACH");
    Starten(4, "DANACH");
    atAblauf[4].bLaeuft = 0;

    AblaufInterpreterSchritt();
    EXPECT_EQ(aufrufe[1][20], 1);
    EXPECT_EQ(Ip(1, "WARTET"), 0);
    EXPECT_EQ(aufrufe[2][100], 1);
    EXPECT_EQ(aufrufe[2][101], 1);
    EXPECT_EQ(Ip(2, "FEHLER"), 6);
    EXPECT_EQ(lAblaufFehlernummer.load(), 520);
    EXPECT_EQ(lFehlerAblauf.load(), 2);
    EXPECT_EQ(aufrufe[2][100], 1);  // the chain ended with the error
    EXPECT_EQ(aufrufe[3][20], 1);   // the later slot had its turn
    EXPECT_EQ(Ip(3, "DANACH"), 6);
    EXPECT_EQ(aufrufe[4][20], 0);
    EXPECT_EQ(lAktuellerAblauf.load(), 3);

    // The error is pending: the step serves every slot again.
    AblaufInterpreterSchritt();
    EXPECT_EQ(aufrufe[2][101], 2);
    EXPECT_EQ(aufrufe[3][20], 2);
    EXPECT_EQ(aufrufe[4][20], 0);
}

// While another thread moves program memory (holding the store's memory
// lock), the step leaves every slot where it is.
TEST_F(Schritt, NoStepWhileTheStoreMovesProgramMemory) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "JMP E\r$E\rEND\r"), 0) << acKompilerFehlerText;
    Starten(1, "MAIN");
    std::promise<void> gesperrt;
    std::promise<void> freigeben;
    std::thread speicher([&] {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        gesperrt.set_value();
        freigeben.get_future().wait();
    });
    gesperrt.get_future().wait();
    EXPECT_EQ(AblaufInterpreterSchritt(), 0);
    // (Look-ups wait for the lock too: the raw instruction pointer is read.)
    const uint32_t ip = Lade(atAblaufKontext[1].pBefehl);
    freigeben.set_value();
    speicher.join();
    EXPECT_EQ(ip, CodeAnfang("MAIN"));
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(1, "MAIN"), 10);
}

// ---- pending time-out actions ----------------------------------------------------------------------------

class Zeitueberwachung : public Schritt {
protected:
    void SetUp() override {
        Schritt::SetUp();
        // MAIN waits in "$W JMP W" (a jump onto itself) behind which lie "$L"
        // (label number 2) and END.
        ASSERT_EQ(Anmelden("MAIN", "ZNC", "$W\rJMP W\r$L\rEND\r"), 0) << acKompilerFehlerText;
        ASSERT_EQ(Anmelden("UNTER", "ZNC", "$U\rJMP U\rEND\r"), 0) << acKompilerFehlerText;
        Starten(6, "MAIN");
        AblaufInterpreterSchritt();
        ASSERT_EQ(Ip(6, "MAIN"), 4);  // on the JMP, which stays there
        AblaufInterpreterSchritt();
        ASSERT_EQ(Ip(6, "MAIN"), 4);
    }
    void Scharf(int8_t aktion, int32_t zeit) {
        tAblaufKontext& k = atAblaufKontext[6];
        Speichere(k.cWatchdogAktion, aktion);
        Speichere(k.wWatchdogMarke, 2);
        AblaufNameSetzen(k.acWatchdogProgramm, ABLAUF_NAME_ZEICHEN, "UNTER");
        Speichere(k.pWatchdogBefehl, CodeAnfang("MAIN"));  // the arming record: the first one
        atAblauf[6].lWatchdogZeit = zeit;
    }
};

TEST_F(Zeitueberwachung, AJumpActionFiresOnlyBelowZeroAndOnlyInRunningSlots) {
    Scharf(WATCHDOG_SPRUNG, 0);
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(6, "MAIN"), 4);
    EXPECT_EQ(Lade(atAblaufKontext[6].cWatchdogAktion), WATCHDOG_SPRUNG);

    atAblauf[6].lWatchdogZeit = -1;
    atAblauf[6].bLaeuft = 0;
    AblaufInterpreterSchritt();
    EXPECT_EQ(Ip(6, "MAIN"), 4);
    EXPECT_EQ(Lade(atAblaufKontext[6].cWatchdogAktion), WATCHDOG_SPRUNG);

    atAblauf[6].bLaeuft = 1;
    AblaufInterpreterSchritt();  // the label record runs in the same step
    EXPECT_EQ(Ip(6, "MAIN"), 14);
    EXPECT_EQ(Lade(atAblaufKontext[6].cWatchdogAktion), WATCHDOG_KEINE);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(Zeitueberwachung, AJumpToAMissingLabelRaises577) {
    Scharf(WATCHDOG_SPRUNG, -1);
    Speichere(atAblaufKontext[6].wWatchdogMarke, 9);
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), FEHLER_FALSCHES_SPRUNGZIEL);
    EXPECT_EQ(Lade(atAblaufKontext[6].cWatchdogAktion), WATCHDOG_KEINE);
    EXPECT_EQ(Ip(6, "MAIN"), 4);
}

// Action 2 calls with the current record as return point, action 3 with the
// arming record; the saved context carries no action; the callee's first
// record runs in the same step.
TEST_F(Zeitueberwachung, CallActionsSaveTheirReturnPointWithoutTheAction) {
    for (int8_t aktion : {WATCHDOG_UNTERPROGRAMM, WATCHDOG_NEUSTART}) {
        SCOPED_TRACE(static_cast<int>(aktion));
        atAblauf[6].cAufrufTiefe = 0;
        KontextProgrammSetzen(atAblaufKontext[6], "MAIN", false, true);
        Speichere(atAblaufKontext[6].pBefehl, CodeAnfang("MAIN") + 8);
        Scharf(aktion, -3);
        AblaufInterpreterSchritt();
        EXPECT_EQ(atAblauf[6].cAufrufTiefe.load(), 1);
        EXPECT_STREQ(atAblaufKontext[6].acName, "UNTER");
        EXPECT_EQ(Ip(6, "UNTER"), 4);  // its label ran
        const tAblaufKontext& gesichert = atAufrufStapel[6][0];
        EXPECT_STREQ(gesichert.acName, "MAIN");
        EXPECT_EQ(Lade(gesichert.cWatchdogAktion), WATCHDOG_KEINE);
        EXPECT_EQ(Lade(gesichert.pBefehl), CodeAnfang("MAIN") + (aktion == WATCHDOG_NEUSTART ? 0 : 8));
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    }
}

TEST_F(Zeitueberwachung, ACallActionAtDepth16Raises515AndIsCleared) {
    Scharf(WATCHDOG_UNTERPROGRAMM, -1);
    atAblauf[6].cAufrufTiefe = AUFRUF_STAPEL_TIEFE;
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 515);
    EXPECT_STREQ(acFehlerProgramm, "MAIN");
    EXPECT_EQ(atAblauf[6].cAufrufTiefe.load(), AUFRUF_STAPEL_TIEFE);
    EXPECT_EQ(Lade(atAblaufKontext[6].cWatchdogAktion), WATCHDOG_KEINE);
    EXPECT_STREQ(atAblaufKontext[6].acName, "MAIN");
}

}  // namespace
