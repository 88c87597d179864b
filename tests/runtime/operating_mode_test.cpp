// The operating-mode thread, pass by pass on the simulated clock, against a
// simulated system console that reports its page and language and takes the
// controller's commands the way the Modbus server lets a real console do it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "core/process_image.h"
#include "runtime/start_sequence.h"
#include "runtime/startup.h"
#include "interpreter/sequence.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/shared.h"
#include "support/mode_requests_reset.h"

namespace {

// KonsoleSpielen uses this state of the simulated system console once per simulated millisecond.
// SetUp replaces it with a fresh value, so no setting or taken command carries over between tests.
struct tSimKonsole {
    bool folgtSeiten = true;           // shows a requested page
    uint32_t abfrageMs = 20;           // polls the controller every n ms
    uint64_t manuellZuruecknehmenBei = 0;  // the panel ends its manual request then (relative ms)
    // Milliseconds since the last poll; a poll happens when it reaches abfrageMs.
    uint32_t zaehler = 0;
    // Simulation time at the end of SetUp, from which Jetzt and manuellZuruecknehmenBei count.
    uint64_t startMs = 0;
    std::vector<uint16_t> genommen;    // commands taken, in order
};
// A global and not a fixture member, because KonsoleSpielen runs inside Takt, a free function
// handed to SimulationStarten.
tSimKonsole konsole;

uint64_t Jetzt() { return SimulationsZeitMs() - konsole.startMs; }

// Plays the console for one millisecond. It sets VaduvLebenszeichen back to its start value and
// withdraws the panel's manual request once the set time has come. Every abfrageMs ms it takes the
// command waiting in wSeriellerMeldeKanal, empties the channel and acts on the command.
void KonsoleSpielen() {
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    VaduvLebenszeichen = lVaduvLebenszeichenStart.load();
    // Zero means the panel never withdraws; the time compared is relative to SetUp.
    if (konsole.manuellZuruecknehmenBei != 0 && Jetzt() >= konsole.manuellZuruecknehmenBei)
        bVaduvManuellAnforderung = 0;
    // With the default of 20, a command written just after a poll waits up to 20 ms, which is why
    // the page wait on page 3 may last up to 25 ms.
    if (++konsole.zaehler < konsole.abfrageMs) return;
    konsole.zaehler = 0;
    const uint16_t kommando = k.wSeriellerMeldeKanal;
    // An empty channel is not recorded, so genommen lists only real commands.
    if (kommando == 0) return;
    konsole.genommen.push_back(kommando);
    k.wSeriellerMeldeKanal = 0;
    // The page range is tested first. 0x8004 shows page 4 only if folgtSeiten is set; otherwise it
    // is still taken and the page stays, which the 10 s wait test needs. A value above
    // SPRACH_ANFORDERUNG but below the page range sets the language, so 0x7FE0 leaves language 1.
    if (kommando >= SEITEN_ANFORDERUNG) {
        if (konsole.folgtSeiten) k.wAbbildBildNummer = static_cast<uint16_t>(kommando - SEITEN_ANFORDERUNG);
    } else if (kommando > SPRACH_ANFORDERUNG) {
        k.wAbbildDerSprachenNummer = static_cast<uint16_t>(kommando - SPRACH_ANFORDERUNG);
    }
}

// One simulated millisecond for SimulationStarten: the real control cycle, then the console.
void Takt() {
    const uint32_t tick = ZyklusZaehler.lZyklusTick;
    ZyklusDurchlauf();
    // If ZyklusDurchlauf did not move the tick, the counters are advanced here so that they still
    // gain one per simulated millisecond.
    if (ZyklusZaehler.lZyklusTick == tick) {  // a cycle that does not count yet
        ZyklusZaehler.Millisekundenzaehler.fetch_add(1);
        ZyklusZaehler.lZyklusTick.fetch_add(1);
        // fetch_sub returns the old value, so the old value minus one is the new one. When that
        // reaches 0, the divider goes back to 10 and WarteZaehler10ms drops by one, once in every
        // 10 ticks.
        if (ZyklusZaehler.lTeiler10ms.fetch_sub(1) - 1 <= 0) {
            ZyklusZaehler.lTeiler10ms = 10;
            ZyklusZaehler.WarteZaehler10ms.fetch_sub(1);
        }
    }
    KonsoleSpielen();
}

// Copies a display field's text through AnzeigeTextHolen into a 512-byte buffer and returns it as
// a string.
std::string Feld(AnzeigeFeld feld) {
    char text[512];
    AnzeigeTextHolen(feld, text, sizeof text);
    return text;
}

// Parameter numbers that SetUp saves and TearDown restores: 0 the language, 2 the start input, and
// 30 to 32 the basic, manual and automatic pages. Each must stay below 80, the size of gesichert.
constexpr int GESICHERTE_PARAMETER[] = {0, 2, 30, 31, 32};

class BetriebsartTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i : GESICHERTE_PARAMETER) gesichert[i] = Lade(AllgParameter[i]);
        Speichere(AllgParameter[0], 1);   // German
        Speichere(AllgParameter[2], 0);   // no automatic-start input
        Speichere(AllgParameter[30], 4);  // basic page
        Speichere(AllgParameter[31], 12); // manual page
        Speichere(AllgParameter[32], 0);  // no automatic page

        // A fresh console first. Then every console's channel, page and language are cleared, and
        // the system console is made to show page 4 in language 1, as parameters 30 and 0 ask. A
        // pass in basic mode therefore starts with no page or language request of its own.
        konsole = tSimKonsole{};
        for (tBedienkonsole& b : BedienkonsoleData) {
            b.wAbbildBildNummer = 0;
            b.wSeriellerMeldeKanal = 0;
            b.wAbbildDerSprachenNummer = 0;
        }
        k.wAbbildBildNummer = 4;
        k.wAbbildDerSprachenNummer = 1;

        BetriebsartAnforderungenLoeschen();
        FehlerZustandLoeschen();
        Betriebsart = 1;
        BetriebsartVorher = 1;
        lGemeldeterFehler = 0;
        // The re-initialisation tests expect this step to become 8, which a starting value of 15
        // lets them see.
        Startsequenzschritt = 15;
        AutomatikAktiv = 0;
        SlaveAktiv = 0;
        MaschinenSteuerblock.bQuittGemerkt = 0;
        for (auto& b : MaschinenSteuerblock.abStopMerker) b = 0;
        for (auto& b : MaschinenSteuerblock.abStopUrsache) b = 0;
        EingaengeLoeschen();
        InitZyklusZaehler();
        VaduvLebenszeichen = lVaduvLebenszeichenStart.load();
        // Text in both status lines, so the tests can see a return to basic mode blank them to a
        // single space.
        ZeigeStatuszeile1("vorher 1");
        ZeigeStatuszeile2("vorher 2");
        SimulationStarten(Takt);
        // Taken after the simulation starts, so Jetzt counts from here.
        konsole.startMs = SimulationsZeitMs();
    }
    // The simulation stops first, so Takt no longer runs the cycle and the console while the state
    // is reset.
    void TearDown() override {
        SimulationBeenden();
        for (int i : GESICHERTE_PARAMETER) Speichere(AllgParameter[i], gesichert[i]);
        BetriebsartAnforderungenLoeschen();
        FehlerZustandLoeschen();
        Betriebsart = 1;
        BetriebsartVorher = 1;
        lGemeldeterFehler = 0;
        EingaengeLoeschen();
    }
    // One round of the thread: a pass, then its Sleep(10).
    void Runde() {
        BetriebsartDurchlauf();
        Sleep(10);
    }
    void Runden(int n) {
        for (int i = 0; i < n; ++i) Runde();
    }
    void FehlerAuslosen(int32_t nummer, const char* text) {
        Fehlernummer = nummer;
        std::strcpy(Fehlermeldungstext, text);
    }

    // The system console, the only one KonsoleSpielen serves; tests read its channel and set its
    // page and language through this reference.
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    // Indexed by parameter number; only the entries in GESICHERTE_PARAMETER are used.
    int32_t gesichert[80] = {};
};

// ---- basic mode and the manual pages ---------------------------------------------------

TEST_F(BetriebsartTest, ManualPagesLeadFromBasicModeToManual) {
    // The edges of the manual page ranges: 10 to 19, 30 to 49 and 80 give state 2, while 4, 5, 9,
    // 20, 29, 50, 79 and 81 keep 1. Each case resets both state words and runs a single pass
    // without the 10 ms sleep.
    const struct { uint16_t seite; uint32_t erwartet; } faelle[] = {
        {10, 2}, {15, 2}, {19, 2}, {30, 2}, {41, 2}, {49, 2}, {80, 2},
        {4, 1},  {5, 1},  {9, 1},  {20, 1}, {29, 1}, {50, 1}, {79, 1}, {81, 1},
    };
    for (const auto& fall : faelle) {
        Betriebsart = 1;
        BetriebsartVorher = 1;
        k.wAbbildBildNummer = fall.seite;
        BetriebsartDurchlauf();
        EXPECT_EQ(Betriebsart.load(), fall.erwartet) << "page " << fall.seite;
    }
}

// Page 15 and error 318 in the same pass: the page check wins, and once the state is 2 the error
// is not reported.
TEST_F(BetriebsartTest, ManualPageComesBeforeAPendingError) {
    k.wAbbildBildNummer = 15;
    FehlerAuslosen(318, "Testfehler");
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 2u);
    // In manual mode a system error does not change the state.
    Runden(5);
    EXPECT_EQ(Betriebsart.load(), 2u);
    EXPECT_EQ(lGemeldeterFehler.load(), 0);
}

TEST_F(BetriebsartTest, ManualModeReturnsToBasicModeOnPage4) {
    k.wAbbildBildNummer = 15;
    Runde();
    ASSERT_EQ(Betriebsart.load(), 2u);
    k.wAbbildBildNummer = 22;  // any other page keeps manual mode
    Runden(3);
    EXPECT_EQ(Betriebsart.load(), 2u);
    k.wAbbildBildNummer = 4;
    Runde();
    EXPECT_EQ(Betriebsart.load(), 1u);
    // The entry into basic mode asks for the basic page.
    k.wSeriellerMeldeKanal = 0;
    konsole.genommen.clear();
    BetriebsartDurchlauf();
    // 0x8004 is the request for page 4, parameter 30's basic page. Clearing genommen and the
    // channel first makes this value the entry pass's own.
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8004);
    k.wSeriellerMeldeKanal = 0;
    BetriebsartDurchlauf();  // only on entry
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0);
}

TEST_F(BetriebsartTest, ManualModeOnPage3RequestsTheBasicPageAndReturns) {
    // Parameter 30 is set to 5, so the request 0x8005 shows that the page comes from the
    // parameter.
    Speichere(AllgParameter[30], 5);
    k.wAbbildBildNummer = 12;
    Runde();
    ASSERT_EQ(Betriebsart.load(), 2u);
    k.wAbbildBildNummer = 3;
    konsole.genommen.clear();
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8005);
}

// Manual mode takes the acknowledgement too: the request, the reported error and the error number
// are cleared while the state stays 2.
TEST_F(BetriebsartTest, AcknowledgeInManualModeKeepsTheState) {
    k.wAbbildBildNummer = 12;
    Runde();
    ASSERT_EQ(Betriebsart.load(), 2u);
    FehlerAuslosen(318, "Testfehler");
    lGemeldeterFehler = 318;
    bQuittierAnforderung = 1;
    Runde();
    EXPECT_EQ(Betriebsart.load(), 2u);
    EXPECT_EQ(bQuittierAnforderung.load(), 0);
    EXPECT_EQ(lGemeldeterFehler.load(), 0);
    EXPECT_EQ(Fehlernummer.load(), 0);  // 318 is cleared by the acknowledgement
}

// ---- the page wait on page 3 ---------------------------------------------------------------

TEST_F(BetriebsartTest, Page3RequestsTheBasicPageAndWaitsForIt) {
    k.wAbbildBildNummer = 3;
    FehlerAuslosen(318, "Testfehler");  // nothing else happens in this pass
    // The pass itself waits for the console, so the simulated time spent inside this one call is
    // the wait.
    const uint64_t start = Jetzt();
    BetriebsartDurchlauf();
    const uint64_t dauer = Jetzt() - start;
    ASSERT_EQ(konsole.genommen.size(), 1u);
    EXPECT_EQ(konsole.genommen[0], 0x8004);
    EXPECT_EQ(k.wAbbildBildNummer.load(), 4);
    EXPECT_LE(dauer, 25u);  // ended when the console showed the page
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(lGemeldeterFehler.load(), 0);
}

// The page is never shown, so the wait ends after 10 s of simulated time (9990 to 10010 allowed).
// The pass returns in state 1, and the next pass sends the request again, making two commands
// taken.
TEST_F(BetriebsartTest, Page3WaitGivesUpAfter10sAndTheNextPassAsksAgain) {
    konsole.folgtSeiten = false;
    k.wAbbildBildNummer = 3;
    const uint64_t start = Jetzt();
    BetriebsartDurchlauf();
    const uint64_t dauer = Jetzt() - start;
    EXPECT_GE(dauer, 9990u);
    EXPECT_LE(dauer, 10010u);
    EXPECT_EQ(konsole.genommen.size(), 1u);
    BetriebsartDurchlauf();
    EXPECT_EQ(konsole.genommen.size(), 2u);
    EXPECT_EQ(Betriebsart.load(), 1u);
}

// ---- system error in basic mode -------------------------------------------------------------

TEST_F(BetriebsartTest, ErrorInBasicModeShowsStateNineUntilAcknowledged) {
    bQuittierAnforderung = 1;  // an acknowledge from before the error does not count
    FehlerAuslosen(318, "Testfehler");
    Runde();
    EXPECT_EQ(Betriebsart.load(), 9u);
    EXPECT_EQ(lGemeldeterFehler.load(), 318);
    EXPECT_EQ(bQuittierAnforderung.load(), 0);
    // The second status line reads E, the number in three digits, space, colon, space and the
    // text: 318 gives E318 : Testfehler, and 7 below gives E007.
    EXPECT_EQ(Feld(FELD_STATUS2), "E318 : Testfehler");

    Runden(5);  // the error stands
    EXPECT_EQ(Betriebsart.load(), 9u);

    // A new acknowledgement while the error stands returns to state 1. It clears the error number,
    // the reported error and both status lines.
    bQuittierAnforderung = 1;
    Runde();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(lGemeldeterFehler.load(), 0);
    EXPECT_EQ(Feld(FELD_STATUS1), " ");
    EXPECT_EQ(Feld(FELD_STATUS2), " ");
    Runden(3);
    EXPECT_EQ(Betriebsart.load(), 1u);
}

TEST_F(BetriebsartTest, StateNineFollowsANewErrorAndAClearedOne) {
    FehlerAuslosen(318, "erster");
    Runde();
    ASSERT_EQ(Betriebsart.load(), 9u);
    // State 9 follows a changed error number at once and goes back to 1 when the number is
    // cleared, with no acknowledgement.
    FehlerAuslosen(7, "zweiter");
    Runde();
    EXPECT_EQ(Betriebsart.load(), 9u);
    EXPECT_EQ(lGemeldeterFehler.load(), 7);
    EXPECT_EQ(Feld(FELD_STATUS2), "E007 : zweiter");

    Fehlernummer = 0;  // cleared by somebody else
    Runde();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(lGemeldeterFehler.load(), 0);
    EXPECT_EQ(Feld(FELD_STATUS1), " ");
    EXPECT_EQ(Feld(FELD_STATUS2), " ");
}

// Re-initialisation is served from state 9 as well: state 0 and start step 8 in the same pass.
TEST_F(BetriebsartTest, ReinitialisationFromStateNine) {
    FehlerAuslosen(318, "Testfehler");
    Runde();
    ASSERT_EQ(Betriebsart.load(), 9u);
    bNeuinitialisierungAnforderung = 1;
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 0u);
    EXPECT_EQ(Startsequenzschritt.load(), 8u);
    EXPECT_EQ(bNeuinitialisierungAnforderung.load(), 1);  // the start sequence clears it
}

// ---- the requests of basic mode -------------------------------------------------------------

struct tAnforderung {
    const char* name;
    std::function<void()> setzen;
    std::function<bool()> gesetzt;  // the request is still waiting
    std::function<void(tBedienkonsole&)> pruefen;  // effect after one pass
};

// For each i, request i and every one after it are set, one pass runs, i's effect is checked, and
// every later request must still be waiting. So the list order is the order of service, and a pass
// serves only one request. The start input is left out of the waiting check, since setting a
// parameter leaves no flag to see.
TEST_F(BetriebsartTest, RequestsAreServedOnePerPassInTheirOrder) {
    const std::vector<tAnforderung> liste = {
        {"system error", [] { Fehlernummer = 318; }, [] { return Fehlernummer != 0; },
         [](tBedienkonsole&) { EXPECT_EQ(Betriebsart.load(), 9u); }},
        {"device profile", [] { bGeraeteProfilAnforderung = 1; }, [] { return bGeraeteProfilAnforderung != 0; },
         [](tBedienkonsole&) {
             EXPECT_EQ(Betriebsart.load(), 1u);
             EXPECT_EQ(bGeraeteProfilAnforderung.load(), 0);
         }},
        {"re-initialisation", [] { bNeuinitialisierungAnforderung = 1; },
         [] { return bNeuinitialisierungAnforderung != 0; },
         [](tBedienkonsole&) {
             EXPECT_EQ(Betriebsart.load(), 0u);
             EXPECT_EQ(Startsequenzschritt.load(), 8u);
         }},
        {"automatic start", [] { cAutomatikStartAnforderung = 5; }, [] { return cAutomatikStartAnforderung != 0; },
         [](tBedienkonsole&) {
             EXPECT_EQ(Betriebsart.load(), 10u);
             EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
         }},
        {"slave start", [] { bSlaveStartAnforderung = 1; }, [] { return bSlaveStartAnforderung != 0; },
         [](tBedienkonsole& k) {
             EXPECT_EQ(Betriebsart.load(), 30u);
             EXPECT_EQ(bSlaveStartAnforderung.load(), 0);
             // 0x805A asks for page 90, in the same way that 0x8004 asks for page 4.
             EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x805A);
         }},
        {"PC manual", [] { bPcManuellAnforderung = 1; }, [] { return bPcManuellAnforderung != 0; },
         [](tBedienkonsole&) {
             EXPECT_EQ(Betriebsart.load(), 20u);
             EXPECT_EQ(bPcManuellAnforderung.load(), 0);
         }},
        {"panel manual", [] { bVaduvManuellAnforderung = 1; }, [] { return bVaduvManuellAnforderung != 0; },
         [](tBedienkonsole& k) {
             EXPECT_EQ(Betriebsart.load(), 3u);
             // 0x800C asks for page 12, parameter 31's manual page.
             EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x800C);
             EXPECT_EQ(bVaduvManuellAnforderung.load(), 1);  // the panel holds it
         }},
        // A companion program that cannot be started consumes its request.
        {"tool", [] { sToolStartAnforderung = 2; }, [] { return sToolStartAnforderung != 0; },
         [](tBedienkonsole&) { EXPECT_EQ(sToolStartAnforderung.load(), 0); }},
        {"editor", [] { sEditorStartAnforderung = 3; }, [] { return sEditorStartAnforderung != 0; },
         [](tBedienkonsole&) { EXPECT_EQ(sEditorStartAnforderung.load(), 0); }},
        {"start input", [] { Speichere(AllgParameter[2], 5); }, [] { return false; },
         [](tBedienkonsole&) { EXPECT_EQ(MaschinenSteuerblock.bQuittGemerkt.load(), 1); }},
    };
    for (size_t i = 0; i < liste.size(); ++i) {
        SCOPED_TRACE(liste[i].name);
        // Every round starts from basic mode with no request, no error and the start input off, so
        // only the requests this round sets compete.
        BetriebsartAnforderungenLoeschen();
        FehlerZustandLoeschen();
        Speichere(AllgParameter[2], 0);
        MaschinenSteuerblock.bQuittGemerkt = 0;
        Betriebsart = 1;
        BetriebsartVorher = 1;
        Startsequenzschritt = 15;
        k.wSeriellerMeldeKanal = 0;
        for (size_t j = i; j < liste.size(); ++j) liste[j].setzen();
        BetriebsartDurchlauf();
        liste[i].pruefen(k);
        for (size_t j = i + 1; j < liste.size(); ++j) {
            if (liste[j].name != std::string("start input")) {
                EXPECT_TRUE(liste[j].gesetzt()) << liste[j].name;
            }
        }
    }
}

TEST_F(BetriebsartTest, AutomaticStartClearsTheStopAndAcknowledgeRequests) {
    // Parameter 32 is set to 22, so the automatic start asks for page 22, which is 0x8016.
    Speichere(AllgParameter[32], 22);
    cAutomatikStartAnforderung = 5;
    bAutomatikStopAnforderung = 1;
    bAblaufQuittierAnforderung = 1;
    MaschinenSteuerblock.abStopMerker[2] = 1;
    MaschinenSteuerblock.abStopUrsache[0] = 1;
    MaschinenSteuerblock.abStopUrsache[6] = 1;
    sToolStartAnforderung = 2;
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 10u);
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
    EXPECT_EQ(bAutomatikStopAnforderung.load(), 0);
    EXPECT_EQ(bAblaufQuittierAnforderung.load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.abStopMerker[2].load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[0].load(), 0);
    EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[6].load(), 0);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8016);  // the automatic page
    EXPECT_EQ(sToolStartAnforderung.load(), 2);       // kept from basic mode

    // The start at the end of the start sequence also drops the companion requests.
    sToolStartAnforderung = 2;
    sEditorStartAnforderung = 4;
    StarteAutomatik(true);
    EXPECT_EQ(sToolStartAnforderung.load(), 0);
    EXPECT_EQ(sEditorStartAnforderung.load(), 0);
}

// Parameter 2 set to 5 selects input 5, bit 4 of Eingaenge[0]. A high input at the start of basic
// mode does nothing for 50 rounds. Once the input is seen low, bQuittGemerkt is 1, and the next
// high starts the automatic and clears that mark.
TEST_F(BetriebsartTest, StartInputMustBeSeenLowBeforeItStartsTheAutomatic) {
    Speichere(AllgParameter[2], 5);
    Eingaenge[0] = 1u << 4;  // input 5 at '1' when basic mode begins
    Runden(50);
    EXPECT_EQ(Betriebsart.load(), 1u);
    Eingaenge[0] = 0;
    Runden(3);
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(MaschinenSteuerblock.bQuittGemerkt.load(), 1);
    Eingaenge[0] = 1u << 4;
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 10u);
    EXPECT_EQ(MaschinenSteuerblock.bQuittGemerkt.load(), 0);
}

// ---- the language of the system console -----------------------------------------------------

TEST_F(BetriebsartTest, LanguageRequestWhenTheConsoleShowsAnotherLanguage) {
    // Parameter 0 is 1 and the console reports 2, so the pass asks 0x7FE0. A report of 0, or of
    // the right language, asks nothing, and parameter 0 set to 2 asks 0x7FE1.
    k.wAbbildDerSprachenNummer = 2;
    BetriebsartDurchlauf();
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x7FE0);  // 0x7FDF + German

    k.wSeriellerMeldeKanal = 0;
    k.wAbbildDerSprachenNummer = 0;  // not reported: nothing
    BetriebsartDurchlauf();
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0);
    k.wAbbildDerSprachenNummer = 1;  // the right one: nothing
    BetriebsartDurchlauf();
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0);

    Speichere(AllgParameter[0], 2);
    BetriebsartDurchlauf();
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x7FE1);
}

TEST_F(BetriebsartTest, LanguageRequestDoesNotReplaceThePageRequestOfTheEntry) {
    // The entry pass writes the page request 0x8004, not the language one. Once the console has
    // taken it, a later pass asks 0x7FE0, so the console ends in language 1 with both commands
    // taken in that order.
    BetriebsartVorher = 0;  // entering basic mode
    k.wAbbildDerSprachenNummer = 2;
    BetriebsartDurchlauf();
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8004);
    Runden(50);
    ASSERT_EQ(konsole.genommen.size(), 2u);
    EXPECT_EQ(konsole.genommen[0], 0x8004);
    EXPECT_EQ(konsole.genommen[1], 0x7FE0);
    EXPECT_EQ(k.wAbbildDerSprachenNummer.load(), 1);
}

// ---- the manual modes -----------------------------------------------------------------------

TEST_F(BetriebsartTest, PanelManualModeWaitsForItsPageAndEndsInBasicMode) {
    // Starting from manual mode on page 15, the panel's request gives state 3 and asks for page
    // 12.
    k.wAbbildBildNummer = 15;
    Runde();
    ASSERT_EQ(Betriebsart.load(), 2u);
    bVaduvManuellAnforderung = 1;
    BetriebsartDurchlauf();
    ASSERT_EQ(Betriebsart.load(), 3u);
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x800C);

    konsole.manuellZuruecknehmenBei = Jetzt() + 300;  // the panel ends the mode
    cAutomatikStartAnforderung = 5;
    bAutomatikStopAnforderung = 1;
    bAblaufQuittierAnforderung = 1;
    // In this one round the pass waits until the console shows page 12, then returns to basic mode
    // after the panel withdraws. It blanks both status lines and drops the automatic start, stop
    // and acknowledge requests along with the panel's own.
    Runde();
    EXPECT_EQ(k.wAbbildBildNummer.load(), 12);
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(Feld(FELD_STATUS1), " ");
    EXPECT_EQ(Feld(FELD_STATUS2), " ");
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
    EXPECT_EQ(bAutomatikStopAnforderung.load(), 0);
    EXPECT_EQ(bAblaufQuittierAnforderung.load(), 0);
    EXPECT_EQ(bVaduvManuellAnforderung.load(), 0);
}

TEST_F(BetriebsartTest, PanelManualModeEndsWhenThePanelWithdrawsBeforeItsPage) {
    konsole.folgtSeiten = false;  // the console never shows the manual page
    bVaduvManuellAnforderung = 1;
    Runde();
    ASSERT_EQ(Betriebsart.load(), 3u);
    // The panel withdraws 500 ms later. The pass, still waiting for the page, then ends in basic
    // mode within 510 ms.
    konsole.manuellZuruecknehmenBei = Jetzt() + 500;
    const uint64_t start = Jetzt();
    BetriebsartDurchlauf();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_LE(Jetzt() - start, 510u);
    EXPECT_EQ(Feld(FELD_STATUS2), " ");
}

TEST_F(BetriebsartTest, PcManualModeEndsInBasicMode) {
    // From PC manual mode (state 20), the next round ends in basic mode, drops the panel's manual
    // request and the automatic start set meanwhile, and blanks both status lines.
    bPcManuellAnforderung = 1;
    Runde();
    ASSERT_EQ(Betriebsart.load(), 20u);
    bVaduvManuellAnforderung = 1;
    cAutomatikStartAnforderung = 5;
    Runde();
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(bVaduvManuellAnforderung.load(), 0);
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
    EXPECT_EQ(Feld(FELD_STATUS1), " ");
    EXPECT_EQ(Feld(FELD_STATUS2), " ");
}

TEST_F(BetriebsartTest, StatesWithoutWorkLeaveTheThreadIdle) {
    // For states 37, 39, 14 and 1000, a pass leaves the state, the previous state and the channel
    // untouched.
    for (uint32_t zustand : {37u, 39u, 14u, 1000u}) {
        Betriebsart = zustand;
        BetriebsartVorher = 1;
        k.wSeriellerMeldeKanal = 0;
        BetriebsartDurchlauf();
        EXPECT_EQ(Betriebsart.load(), zustand);
        EXPECT_EQ(BetriebsartVorher.load(), 1u);
        EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0);
    }
}

TEST_F(BetriebsartTest, BasicModeResetsTheConsoleWatchdogMinimum) {
    // Any value other than the start value; one basic-mode pass sets the minimum back to
    // lVaduvLebenszeichenStart.
    lVaduvLebenszeichenMinimum = -40;
    BetriebsartDurchlauf();
    EXPECT_EQ(lVaduvLebenszeichenMinimum.load(), lVaduvLebenszeichenStart.load());
}

}  // namespace

// A program waits after G171., G173. or STORE until its file is saved: the
// request is served in basic mode as in the automatic.
TEST_F(BetriebsartTest, ProgramSavesAreServedInBasicMode) {
    // A basic-mode round takes the save request of sequence record 5, clears its flag and stays in
    // state 1.
    tAblauf& s = atAblauf[5];
    s.lSpeicherZeile = -1;  // no row: nothing to write, the request is still taken
    s.bProgrammSpeichern = 1;
    Runde();
    EXPECT_EQ(Betriebsart, 1u);
    EXPECT_EQ(s.bProgrammSpeichern.load(), 0);
}
