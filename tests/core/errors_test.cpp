// The error state: raising system and sequence errors, the drive fault lines,
// the acknowledgement classes and raises from two threads at once.
#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "interpreter/sequence.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

tRemanentBereich* lokalerBereich = nullptr;

// Releases the platform area, sets the data folder to TVX_TEST_TMP/errors and the area sizes, then
// tries InitSpeicher. It returns at once only on a result of 1 with RemanentBereich set. Any other
// outcome wires RemanentBereich and the four history pointers to the local area.
void BereichAbbilden() {
    Cp3Freigeben();
    DatenordnerSetzen(std::string(TVX_TEST_TMP) + "/errors");
    Cp3AnteileSetzen(262144, 131072);
    if (InitSpeicher() == 1 && RemanentBereich != nullptr) return;
    // The carve cannot run here: a buffer of the same layout stands in.
    if (lokalerBereich == nullptr) lokalerBereich = new tRemanentBereich{};
    RemanentBereich = lokalerBereich;
    pFehlerHistorieIndex = &RemanentBereich->lFehlerHistorieIndex;
    FehlerHistorie = RemanentBereich->FehlerHistorie;
    pMeldungsHistorieIndex = &RemanentBereich->lMeldungsHistorieIndex;
    MeldungsHistorie = RemanentBereich->MeldungsHistorie;
}

// SetUp hands this fixed time to LokaleZeitFestlegen, and the first raising test compares a new
// entry's tZeit with it byte for byte.
constexpr SYSTEMTIME ZEIT{2023, 11, 0, 26, 23, 59, 58, 999};

// Zeroes every byte GesetzteAnforderungen reads, plus each axis lS2Wert, so a case sees only the
// requests its own call set.
void AnforderungenLoeschen() {
    for (auto& k : atMCSD) {
        k.bPruefeObSlaveDa = 0;
        k.bStarteInitialisierung = 0;
    }
    for (auto& a : atA) {
        a.bReset = 0;
        a.bKVLPruefeObSlaveDa = 0;
        a.bKVLStarteInitialisierung = 0;
        a.lS2Wert = 0;
    }
}

// The request bytes that are set, as "K<record>.P/I" and "A<axis>.R/KP/KI".
std::set<std::string> GesetzteAnforderungen() {
    std::set<std::string> s;
    for (int i = 0; i < ANZAHL_KNOTEN; ++i) {
        if (atMCSD[i].bPruefeObSlaveDa) s.insert("K" + std::to_string(i) + ".P");
        if (atMCSD[i].bStarteInitialisierung) s.insert("K" + std::to_string(i) + ".I");
    }
    for (int i = 0; i < ANZAHL_ACHSEN; ++i) {
        if (atA[i].bReset) s.insert("A" + std::to_string(i) + ".R");
        if (atA[i].bKVLPruefeObSlaveDa) s.insert("A" + std::to_string(i) + ".KP");
        if (atA[i].bKVLStarteInitialisierung) s.insert("A" + std::to_string(i) + ".KI");
    }
    return s;
}

// Each test starts with an empty ring at index 0, the fixed time, 86400 operating seconds, three
// configured axes and a cleared error state. AllgParameter[0] selects the language: the tests
// expect German texts for 1 and English for 2.
class Fehler : public ::testing::Test {
protected:
    void SetUp() override {
        BereichAbbilden();
        std::memset(FehlerHistorie, 0, sizeof(FehlerHistorieEintrag) * HISTORIE_LAENGE);
        *pFehlerHistorieIndex = 0;
        LokaleZeitFestlegen(&ZEIT);
        ZyklusZaehler.Betriebssekunden = 86400;
        AllgParameter[0] = 1;
        // The acknowledgement cases expect axis resets only on A0 to A2, and the after-steps test
        // expects atA[3] untouched.
        Systemkonfiguration.lAnzahlAchsen = 3;
        FehlerZustandLoeschen();
        AnforderungenLoeschen();
    }
    // Returns to the platform clock and zero axes, and clears the error state and requests that
    // the tests leave set.
    void TearDown() override {
        LokaleZeitFestlegen(nullptr);
        FehlerZustandLoeschen();
        AnforderungenLoeschen();
        Systemkonfiguration.lAnzahlAchsen = 0;
    }
    // The ring's next slot: it counts appends until it wraps back to 0 after HISTORIE_LAENGE of
    // them.
    static int32_t Index() { return *pFehlerHistorieIndex; }
};

// ---- raising ------------------------------------------------------------------------------

TEST_F(Fehler, Raising318WritesNumberTextAndOneHistoryEntry) {
    // FehlerMelden keeps the number and takes the text from the table. It writes one entry with
    // value 1 at 0, the fixture's operating seconds and ZEIT.
    Fehlernummer = 318;
    FehlerMelden();
    EXPECT_EQ(Fehlernummer, 318);
    EXPECT_STREQ(Fehlermeldungstext, "CAN-Tx-Error-Counter > max.");
    EXPECT_EQ(Index(), 1);
    const FehlerHistorieEintrag& e = FehlerHistorie[0];
    EXPECT_EQ(e.lFehlernummer, 318);
    EXPECT_EQ(e.lWert1, 0);
    EXPECT_EQ(e.lBetriebssekunden, 86400u);
    EXPECT_EQ(std::memcmp(&e.tZeit, &ZEIT, sizeof ZEIT), 0);
}

// FehlerMelden copies the text as it stands, '%d' included. The value forms fill the placeholders
// and store their values in the newest entry.
TEST_F(Fehler, FehlerMeldenKeepsPlaceholdersAndTheValueFormsFormat) {
    Fehlernummer = 114;
    FehlerMelden();
    EXPECT_STREQ(Fehlermeldungstext, "Achse %d : Leistungsteil nicht bereit");
    FehlerMitWert(5);
    EXPECT_STREQ(Fehlermeldungstext, "Achse 5 : Leistungsteil nicht bereit");
    EXPECT_EQ(HoleLetztenFehlerWert1(), 5);
    EXPECT_EQ(HoleFehlerHistorieEintrag(1).lWert2, 0);

    Fehlernummer = 301;
    // Axis 7 prints in decimal, 0x1018 in hex as 1018 and 2 as two hex digits, giving "SDO
    // 1018:02".
    FehlerMitDreiWerten(7, 0x1018, 2);
    EXPECT_STREQ(Fehlermeldungstext, "CAN SDO-Time Out ID/A 7 SDO 1018:02");
    EXPECT_EQ(HoleFehlerHistorieEintrag(1).lWert3, 2);
    // Two raises in a row: two entries, the second text replaces the first.
    EXPECT_EQ(Index(), 3);

    AllgParameter[0] = 2;
    Fehlernummer = 300;
    FehlerMelden();
    EXPECT_STREQ(Fehlermeldungstext, "CANOpen Error Bus Off");
}

// Only the known start of each text is checked, since what replaces the unfilled or mismatched
// placeholders is not fixed by the test. Each raise must still write its entry.
TEST_F(Fehler, TextsWithMorePlaceholdersThanValuesOrWithTextPlaceholdersAreSafe) {
    Fehlernummer = 301;  // three placeholders, one value
    FehlerMitWert(7);
    EXPECT_EQ(std::string(Fehlermeldungstext).rfind("CAN SDO-Time Out ID/A 7 SDO ", 0), 0u) << Fehlermeldungstext;
    Fehlernummer = 152;  // "%s" with an integer
    FehlerMitWert(3);
    EXPECT_EQ(std::string(Fehlermeldungstext).rfind("Ascii-Prog.: ", 0), 0u) << Fehlermeldungstext;
    Fehlernummer = 59;  // outside every table
    FehlerMelden();
    EXPECT_STREQ(Fehlermeldungstext, "kein Text definiert");
    EXPECT_EQ(Index(), 3);
}

// FehlerAntrieb stores the axis and the code as values 1 and 2. The expected lines print the code
// in hex with "hex" for 326 and 382 and in signed decimal for 332, while 325 has a text of its
// own.
TEST_F(Fehler, DriveFaultLinesFromTheFamilyTables) {
    Fehlernummer = 326;
    FehlerAntrieb(3, 1);
    EXPECT_STREQ(Fehlermeldungstext, "A3 : 01hex - Logic supply Voltage too low");
    FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(1);
    EXPECT_EQ(e.lFehlernummer, 326);
    EXPECT_EQ(e.lWert1, 3);
    EXPECT_EQ(e.lWert2, 1);
    // The history reader builds the same line again.
    char text[256];
    // FormatiereFehlerEintrag works from the entry alone, so the stored values must carry
    // everything the line needs.
    FormatiereFehlerEintrag(text, sizeof text, e);
    EXPECT_STREQ(text, Fehlermeldungstext);

    FehlerAntrieb(3, 0xFE);
    EXPECT_STREQ(Fehlermeldungstext, "A3 : FEhex - kein Fehlertext definiert");

    Fehlernummer = 332;  // orbiDYN: signed decimal codes
    // -1000 goes in as its uint32_t bit pattern and comes back as -1000, so 332 reads the code as
    // signed.
    FehlerAntrieb(2, static_cast<uint32_t>(-1000));
    EXPECT_STREQ(Fehlermeldungstext, "A2 : -1000 - Motorspannung zu klein");
    AllgParameter[0] = 2;
    FehlerAntrieb(2, static_cast<uint32_t>(-1000));
    EXPECT_STREQ(Fehlermeldungstext, "A2 : -1000 - Low supply Voltage");
    AllgParameter[0] = 1;

    Fehlernummer = 382;
    // The hex width follows the code: 0x01 gave "01", and 0xFF01 gives "FF01".
    FehlerAntrieb(16, 0xFF01);
    EXPECT_STREQ(Fehlermeldungstext, "A16 : FF01hex - Schleppfehler");

    // Another number: its own text with (axis, code).
    Fehlernummer = 325;
    FehlerAntrieb(4, 9);
    EXPECT_STREQ(Fehlermeldungstext, "CAN-Achse 4 nicht in DRIVE_ENABLED");
    EXPECT_EQ(Index(), 6);
}

// Both history writers add entries without touching Fehlernummer. The last-value getters read the
// newest entry, which is 901 with 4 and 5.
TEST_F(Fehler, HistoryEntryWithoutTextLeavesTheErrorAlone) {
    Fehlernummer = 100;
    FehlerMelden();
    FehlerHistorieEintragen(900, 1, 2, 3);
    FehlerHistorieEintragenWerte(901, 4, 5, 6);
    EXPECT_EQ(Fehlernummer, 100);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 4);
    EXPECT_EQ(HoleLetztenFehlerWert2(), 5);
    EXPECT_EQ(Index(), 3);
}

// ---- sequence errors ----------------------------------------------------------------------

TEST_F(Fehler, SequenceErrorBecomesTextSystemErrorAndEntry) {
    // SetzeAblaufFehler records the number, the running sequence 12 from lAktuellerAblauf and the
    // axis, and returns acFehlerProgramm.
    lAktuellerAblauf = 12;
    EXPECT_EQ(SetzeAblaufFehler(532, 2), acFehlerProgramm);
    EXPECT_EQ(lAblaufFehlernummer, 532);
    EXPECT_EQ(lFehlerAblauf, 12);
    EXPECT_EQ(lFehlerAchse, 2);
    lAktuellerAblauf = -1;

    // The pending sequence error becomes the system error: Fehlernummer 532, its table text in
    // acAblaufFehlerText, a single space as the system text and one entry with value 1 at 0.
    AblaufFehlertextBearbeiten();
    EXPECT_EQ(Fehlernummer, 532);
    EXPECT_STREQ(Fehlermeldungstext, " ");
    EXPECT_STREQ(acAblaufFehlerText, "Wert ausserhalb Bereich");
    EXPECT_EQ(HoleFehlerHistorieEintrag(1).lFehlernummer, 532);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 0);
    EXPECT_EQ(Index(), 1);
}

// Each case starts from a cleared state, so the ring gains one entry per case, seven in all, each
// with the case's value as value 1.
TEST_F(Fehler, SequenceErrorTablesAndTheOneValue) {
    struct Fall {
        int32_t nummer;
        int32_t wert;
        const char* text;
    };
    const Fall faelle[] = {
        {529, 3, "A3 positiver Endschalter angefahren"},
        {700, 0, "Data-Array - Index des Array ausserhalb vom Bereich"},
        {701, 0, "kein Text definiert"},
        {880, 0, "kein Text definiert"},  // the system lookup has a text for 880, the sequence lookup not
        {601, 0, "COM-Schnittstellennummer nicht erlaubt"},
        {620, 0, "Absolutpositionssystem nicht vorhanden"},
        {9000, 0, "kein Text definiert"},
    };
    for (const Fall& f : faelle) {
        FehlerZustandLoeschen();
        lAblaufFehlernummer = f.nummer;
        lAblaufFehlerWert = f.wert;
        AblaufFehlertextBearbeiten();
        EXPECT_STREQ(acAblaufFehlerText, f.text) << f.nummer;
        EXPECT_EQ(Fehlernummer, f.nummer);
        EXPECT_EQ(HoleLetztenFehlerWert1(), f.wert) << f.nummer;
    }
    EXPECT_EQ(Index(), 7);
}

// A system error set without a text gets its text and its entry from the first call only.
TEST_F(Fehler, SystemErrorWithoutTextIsMadeOnceByTheSequenceHandling) {
    Fehlernummer = 319;
    AblaufFehlertextBearbeiten();
    EXPECT_STREQ(Fehlermeldungstext, "CAN-Rx-Error-Counter > max.");
    AblaufFehlertextBearbeiten();  // the text exists: nothing more
    EXPECT_EQ(Index(), 1);
    FehlerZustandLoeschen();
    AblaufFehlertextBearbeiten();  // no error at all: no entry with number 0
    EXPECT_EQ(Index(), 1);
}

// ---- acknowledgement ----------------------------------------------------------------------

struct QuittungsFall {
    // Fields of one case: the number, whether the Grundstellung variant runs, the axis and node
    // set before the call, whether the error must end cleared, the expected return and the exact
    // requests afterwards.
    int32_t nummer;
    bool grundstellung;
    int32_t achse;   // lFehlerAchse
    int32_t knoten;  // lFehlerKnoten
    bool geloescht;
    int32_t ergebnis;
    std::set<std::string> anforderungen;
};

// In these cases the node number reaches the records one below it, 2 giving K1 and A1 and 17
// giving K16. A kept error makes the Grundstellung call return its number, as 308 and -5 do, while
// 204 gives 0.
TEST_F(Fehler, AcknowledgementClassesClearOrKeepAndSetTheirRequests) {
    const QuittungsFall faelle[] = {
        // kept
        {308, false, 1, 0, false, 0, {}},
        {308, true, 1, 0, false, 308, {}},
        {204, true, -1, 0, false, 0, {}},
        {-5, true, -1, 0, false, -5, {}},
        {101, false, -1, 0, false, 0, {}},
        // cleared
        {101, true, -1, 0, true, 0, {}},
        {318, false, -1, 0, true, 0, {}},
        {109900, true, -1, 0, true, 0, {}},
        // all configured axes (3 here)
        {326, false, -1, 0, true, 0, {"A0.R", "A1.R", "A2.R"}},
        // error axis
        {525, false, 0, 0, true, 0, {"A0.R"}},
        {525, true, -1, 0, true, 0, {}},
        {151, true, 16, 0, true, 0, {}},
        // node re-init
        {301, false, -1, 53, true, 0, {"K48.P", "K48.I"}},
        {301, false, -1, 2, true, 0, {"K1.P", "K1.I", "A1.KP", "A1.KI"}},
        {301, true, -1, 2, true, 0, {"K1.P", "A1.KP", "A1.KI"}},
        {301, true, -1, 20, true, 0, {"K19.P", "K19.I"}},
        {379, true, -1, 50, true, 0, {}},
        // axis node: the node record and, as the modules take it, the drive's axis record
        {307, false, 4, 0, true, 0, {"K4.P", "K4.I", "A4.KP", "A4.KI"}},
        {371, true, 2, 3, true, 0, {"K2.P", "K2.I", "A2.KP", "A2.KI"}},
        {350, true, -1, 0, true, 0, {}},
        // node check
        {378, false, -1, 17, true, 0, {"K16.P", "K16.I"}},
        // node init
        {323, true, -1, 33, true, 0, {"K32.I"}},
    };
    for (const QuittungsFall& f : faelle) {
        FehlerZustandLoeschen();
        AnforderungenLoeschen();
        Fehlernummer = f.nummer;
        // Non-empty placeholders make it visible which texts each call empties.
        std::strcpy(Fehlermeldungstext, "Text");
        std::strcpy(acAblaufFehlerText, "Ablauf");
        lFehlerAchse = f.achse;
        lFehlerKnoten = f.knoten;
        int32_t ergebnis = f.grundstellung ? QuittiereFehlerGrundstellung() : QuittiereFehler();
        SCOPED_TRACE(std::to_string(f.nummer) + (f.grundstellung ? " Grundstellung" : ""));
        EXPECT_EQ(ergebnis, f.ergebnis);
        EXPECT_EQ(Fehlernummer, f.geloescht ? 0 : f.nummer);
        EXPECT_STREQ(Fehlermeldungstext, f.geloescht ? "" : "Text");
        EXPECT_EQ(GesetzteAnforderungen(), f.anforderungen);
        // Only the Grundstellung call empties the sequence text and, for a kept error, keeps
        // lFehlerAchse. The plain call ends with lFehlerAchse -1 and the sequence text untouched
        // in every case.
        if (f.grundstellung) {
            EXPECT_STREQ(acAblaufFehlerText, f.geloescht ? "" : "Ablauf");
            EXPECT_EQ(lFehlerAchse, f.geloescht ? -1 : f.achse);
        } else {
            EXPECT_STREQ(acAblaufFehlerText, "Ablauf");
            EXPECT_EQ(lFehlerAchse, -1);
        }
    }
}

TEST_F(Fehler, AcknowledgementAfterwardsStepsAndErrorZero) {
    // The 77 marks show which lS2Wert values the call zeroes. With error 0, QuittiereFehler still
    // resets lFehlerAchse and clears lS2Wert on the three configured axes.
    for (auto& a : atA) a.lS2Wert = 77;
    lAblaufFehlernummer = 532;
    lFehlerAchse = 2;
    std::strcpy(Fehlermeldungstext, "alt");
    EXPECT_EQ(QuittiereFehler(), 0);  // error 0: only the last steps
    EXPECT_EQ(lFehlerAchse, -1);
    EXPECT_EQ(atA[2].lS2Wert, 0);
    EXPECT_EQ(atA[3].lS2Wert, 77);  // not configured
    EXPECT_STREQ(Fehlermeldungstext, "alt");
    EXPECT_EQ(lAblaufFehlernummer, 532);  // the operating modes clear it

    // With error 0 the Grundstellung call empties both texts and resets the axis, still leaving
    // lAblaufFehlernummer.
    lFehlerAchse = 2;
    std::strcpy(acAblaufFehlerText, "Ablauf");
    EXPECT_EQ(QuittiereFehlerGrundstellung(), 0);
    EXPECT_STREQ(Fehlermeldungstext, "");
    EXPECT_STREQ(acAblaufFehlerText, "");
    EXPECT_EQ(lFehlerAchse, -1);
    EXPECT_EQ(lAblaufFehlernummer, 532);
}

// Class borders: 149 depends on the Grundstellung flag, while 262/263 and 372/373 are neighbours
// in different classes.
TEST_F(Fehler, ClassTableCoversTheBoundaries) {
    using K = FehlerQuittierungsKlasse;
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(0, false), K::Bleibt);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(59, false), K::Bleibt);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(60, true), K::Geloescht);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(149, false), K::Bleibt);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(149, true), K::Geloescht);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(154, true), K::Geloescht);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(262, false), K::Geloescht);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(263, false), K::Bleibt);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(372, false), K::AchsKnoten);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(373, false), K::KnotenPruefen);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(468, false), K::AlleAchsen);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(470, false), K::Geloescht);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(500, false), K::AlleAchsen);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(566, true), K::AlleAchsen);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(567, false), K::Geloescht);
    EXPECT_EQ(HoleFehlerQuittierungsKlasse(9002, false), K::Geloescht);
}

// ---- concurrency --------------------------------------------------------------------------

TEST_F(Fehler, RaisesFromTwoThreadsLeaveWholeEntries) {
    constexpr int RUNDEN = 25;  // 2 x 25 = one full ring
    // The latch starts both threads together so their raises overlap in the ring.
    std::latch start(2);
    auto heber = [&](int32_t nummer, int32_t faden) {
        start.arrive_and_wait();
        // Each entry checks itself: value 1 is the thread, value 2 the round and value 3
        // thread*1000+round. Thread 2 in round 7 writes 302 with 2, 7 and 2007, and an entry mixed
        // from two raises breaks these relations.
        for (int32_t i = 1; i <= RUNDEN; ++i) FehlerMitDreiWertenNummer(nummer, faden, i, faden * 1000 + i);
    };
    std::thread a(heber, 301, 1);
    std::thread b(heber, 302, 2);
    a.join();
    b.join();

    EXPECT_EQ(Index(), 0);
    std::set<int32_t> gesehen;
    for (int n = 1; n <= HISTORIE_LAENGE; ++n) {
        FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(n);
        ASSERT_TRUE(e.lFehlernummer == 301 || e.lFehlernummer == 302) << n;
        EXPECT_EQ(e.lFehlernummer, 300 + e.lWert1);
        EXPECT_EQ(e.lWert3, e.lWert1 * 1000 + e.lWert2);
        gesehen.insert(e.lWert3);
    }
    // Fifty distinct third values mean no raise was lost or written twice.
    EXPECT_EQ(gesehen.size(), 50u);
    // The text belongs to the number that stands.
    char erwartet[256];
    FehlerHistorieEintrag neuester = HoleFehlerHistorieEintrag(1);
    FormatiereFehlerEintrag(erwartet, sizeof erwartet, neuester);
    // Number and text must both come from the newest raise, not one from each thread.
    EXPECT_EQ(Fehlernummer, neuester.lFehlernummer);
    EXPECT_STREQ(Fehlermeldungstext, erwartet);
}

}  // namespace
