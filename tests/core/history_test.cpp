// The error and message histories in the battery-backed area, their message
// texts and the interpreter operations 665..672.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/battery_area.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "interpreter/message_cmds.h"
#include "interpreter/sequence.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "programs/store.h"

namespace {

// Stand-in for the battery-backed area when the carve cannot run here.
tRemanentBereich* lokalerBereich = nullptr;

// Releases the platform area, points the data folder at TVX_TEST_TMP/name and tries InitSpeicher.
// Without a mapped area, RemanentBereich, the registers, the string variables and both rings with
// their index words are wired to the local area. Calling it again maps the same folder anew.
void BereichAbbilden(const char* name) {
    Cp3Freigeben();
    DatenordnerSetzen(std::string(TVX_TEST_TMP) + "/" + name);
    Cp3AnteileSetzen(262144, 131072);
    if (InitSpeicher() == 1 && RemanentBereich != nullptr) return;
    if (lokalerBereich == nullptr) lokalerBereich = new tRemanentBereich{};
    RemanentBereich = lokalerBereich;
    NRegister = RemanentBereich->NRegister;
    StringVariablen = RemanentBereich->StringVariablen;
    pFehlerHistorieIndex = &RemanentBereich->lFehlerHistorieIndex;
    FehlerHistorie = RemanentBereich->FehlerHistorie;
    pMeldungsHistorieIndex = &RemanentBereich->lMeldungsHistorieIndex;
    MeldungsHistorie = RemanentBereich->MeldungsHistorie;
}

constexpr SYSTEMTIME ZEIT{2024, 3, 2, 5, 14, 7, 9, 250};  // Tuesday 2024-03-05 14:07:09.250

// Message table "MELD1": a u32 count and records of 168 bytes.
std::vector<uint8_t> MeldungsTabelle(std::initializer_list<MeldungsTextSatz> saetze, uint32_t anzahl) {
    std::vector<uint8_t> code(4 + saetze.size() * sizeof(MeldungsTextSatz));
    std::memcpy(code.data(), &anzahl, 4);
    size_t i = 0;
    for (const auto& s : saetze) std::memcpy(code.data() + 4 + (i++) * sizeof(MeldungsTextSatz), &s, sizeof(s));
    return code;
}

// At most size-1 bytes are copied, so each text stays terminated by the zeroed record and longer
// ones are cut.
MeldungsTextSatz Satz(int32_t nummer, const char* de, const char* en) {
    MeldungsTextSatz s{};
    s.lNummer = nummer;
    std::memcpy(s.acDeutsch, de, std::min(std::strlen(de), sizeof(s.acDeutsch) - 1));
    std::memcpy(s.acEnglisch, en, std::min(std::strlen(en), sizeof(s.acEnglisch) - 1));
    return s;
}

// Bytes served for MELD1; tests assign a new table to change what the next lookup sees.
std::vector<uint8_t> meld1;
std::vector<uint8_t> programmCode;  // a stored program that is no message table

// Installed through MeldungsTabellenSucheSetzen. MELD1 comes back with type PROGRAMMTYP_ZXM, PROG
// with type 0, and any other name as nullptr, which the tests expect to end in a not-found text,
// -1 or error 513.
const uint8_t* TestProgramme(const char* name, int32_t* typ, uint32_t* groesse) {
    if (std::strcmp(name, "MELD1") == 0) {
        *typ = PROGRAMMTYP_ZXM;
        *groesse = static_cast<uint32_t>(meld1.size());
        return meld1.data();
    }
    if (std::strcmp(name, "PROG") == 0) {
        *typ = 0;
        *groesse = static_cast<uint32_t>(programmCode.size());
        return programmCode.data();
    }
    return nullptr;
}

// Builds an opcode: the words, zero-padded to laenge, with word 1 set to the total length, which
// the handlers return on success. A name goes into a zero-filled 20-byte field laid over 10 words
// from nameWort on. Example: {666, 0, 20, 9} with MELD1 at word 4 and length 16 keeps the name in
// words 4 to 13, and word 1 reads 16.
std::vector<uint16_t> Befehl(std::initializer_list<uint16_t> woerter, const char* name = nullptr, size_t nameWort = 0,
                             size_t laenge = 0) {
    std::vector<uint16_t> b(woerter);
    if (laenge > b.size()) b.resize(laenge, 0);
    b[1] = static_cast<uint16_t>(b.size());
    if (name != nullptr) {
        char feld[20] = {};
        // strlen is capped at 20, so a longer name fills the field without a terminator.
        std::memcpy(feld, name, std::min(std::strlen(name), sizeof(feld)));
        std::memcpy(b.data() + nameWort, feld, 20);
    }
    return b;
}

// Konstante(1) is 0x4001. Operands without the 0x4000 bit name targets: STRING operand n writes
// StringVariablen[n-1], and a numeric operand such as 9 reads NRegister[9].
constexpr uint16_t Konstante(int v) { return static_cast<uint16_t>(0x4000 + v); }

class Historie : public ::testing::Test {
protected:
    // Each test starts with both rings zeroed at index 0, empty string variables, the fixed time,
    // 4711 operating seconds, German texts and running sequence 3. MELD1 holds three records, in
    // which number 5 appears twice.
    void SetUp() override {
        BereichAbbilden("history");
        std::memset(FehlerHistorie, 0, sizeof(FehlerHistorieEintrag) * HISTORIE_LAENGE);
        std::memset(MeldungsHistorie, 0, sizeof(MeldungsHistorieEintrag) * HISTORIE_LAENGE);
        *pFehlerHistorieIndex = 0;
        *pMeldungsHistorieIndex = 0;
        std::memset(StringVariablen, 0, sizeof(char) * ANZAHL_STRINGVARIABLEN * STRINGVARIABLE_LAENGE);
        LokaleZeitFestlegen(&ZEIT);
        ZyklusZaehler.Betriebssekunden = 4711;
        AllgParameter[0] = 1;
        FehlerZustandLoeschen();
        lAktuellerAblauf = 3;
        meld1 = MeldungsTabelle({Satz(5, "Tuer offen", "Door open"), Satz(7, "Druck fehlt", "No pressure"),
                                 Satz(5, "zweiter Text 5", "second text 5")},
                                3);
        programmCode.assign(400, 0x11);
        MeldungsTabellenSucheSetzen(TestProgramme);
    }
    void TearDown() override {
        // The lookup and the fixed time are undone for later tests.
        MeldungsTabellenSucheSetzen(nullptr);
        LokaleZeitFestlegen(nullptr);
        lAktuellerAblauf = -1;
        FehlerZustandLoeschen();
    }
    // Raw bytes of the area, for checks at fixed offsets.
    static const uint8_t* Bytes() { return reinterpret_cast<const uint8_t*>(RemanentBereich); }
};

// ---- error history -----------------------------------------------------------------

TEST_F(Historie, FiftyOneAppendsOverwriteTheOldestAndTheNthNewestFollows) {
    // HoleFehlerHistorieEintrag(n) counts back from the newest. After 51 appends, n gives number
    // 1052-n, so n = 1 is 1051 in slot 0 and n = 50 is 1002. Both 0 and 51 lie outside 1 to 50 and
    // give an entry with number 0.
    LoescheFehlerHistorie();
    for (int i = 1; i <= 50; ++i) FehlerHistorieEintragen(1000 + i, i, -i, 2 * i);
    EXPECT_EQ(*pFehlerHistorieIndex, 0);
    EXPECT_EQ(HoleFehlerHistorieEintrag(1).lFehlernummer, 1050);
    EXPECT_EQ(HoleFehlerHistorieEintrag(50).lFehlernummer, 1001);

    FehlerHistorieEintragen(1051, 51, -51, 102);
    EXPECT_EQ(*pFehlerHistorieIndex, 1);
    EXPECT_EQ(FehlerHistorie[0].lFehlernummer, 1051);  // the oldest (1001) is gone
    for (int n = 1; n <= 50; ++n) {
        FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(n);
        EXPECT_EQ(e.lFehlernummer, 1052 - n) << n;
        EXPECT_EQ(e.lWert2, -(52 - n)) << n;
    }
    EXPECT_EQ(HoleLetztenFehlerWert1(), 51);
    EXPECT_EQ(HoleLetztenFehlerWert2(), -51);
    EXPECT_EQ(HoleFehlerHistorieEintrag(0).lFehlernummer, 0);
    EXPECT_EQ(HoleFehlerHistorieEintrag(51).lFehlernummer, 0);
}

TEST_F(Historie, ClearStampsEveryEntryWithOneTimeAndZeroes) {
    FehlerHistorieEintragen(318, 1, 2, 3);
    FehlerHistorieEintragen(319, 1, 2, 3);
    // The clear resets the index and stamps every slot with the fixture's ZEIT, but zeroes number,
    // values and operating seconds.
    LoescheFehlerHistorie();
    EXPECT_EQ(*pFehlerHistorieIndex, 0);
    for (int i = 0; i < HISTORIE_LAENGE; ++i) {
        EXPECT_EQ(FehlerHistorie[i].lFehlernummer, 0);
        EXPECT_EQ(FehlerHistorie[i].lWert1, 0);
        EXPECT_EQ(FehlerHistorie[i].lBetriebssekunden, 0u);
        EXPECT_EQ(std::memcmp(&FehlerHistorie[i].tZeit, &ZEIT, sizeof(ZEIT)), 0);
    }
}

// Pins the raw layout: one append each moves both index words to 1, and both entries' fields
// appear in order at their offsets.
TEST_F(Historie, EntriesSitAtTheirOffsetsOfTheBatteryArea) {
    FehlerHistorieEintragen(318, 0x01020304, -2, 7);
    TrageMeldungEin(9990, "MELD1");

    // Error ring: index word at 72,396, entry 0 at 72,400.
    const uint8_t index[4] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(Bytes() + 72396, index, 4), 0);
    const uint8_t fehlerEintrag[36] = {
        0xE8, 0x07, 3, 0, 2, 0, 5, 0, 14, 0, 7, 0, 9, 0, 0xFA, 0,  // SYSTEMTIME
        0x67, 0x12, 0, 0,                                          // 4711 s
        0x3E, 0x01, 0, 0,                                          // 318
        0x04, 0x03, 0x02, 0x01,                                    // value 1
        0xFE, 0xFF, 0xFF, 0xFF,                                    // value 2 = -2
        7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(Bytes() + 72400, fehlerEintrag, 36), 0);

    // Message ring: index word at 74,200, entry 0 at 74,204.
    EXPECT_EQ(std::memcmp(Bytes() + 74200, index, 4), 0);
    // All 48 bytes are compared, so the name field after "MELD1" must be zero-filled.
    const uint8_t meldung[48] = {0xE8, 0x07, 3, 0, 2, 0, 5, 0, 14, 0, 7, 0, 9, 0, 0xFA, 0,
                                 0x67, 0x12, 0, 0, 0x06, 0x27, 0, 0, 'M', 'E', 'L', 'D', '1'};
    EXPECT_EQ(std::memcmp(Bytes() + 74204, meldung, 48), 0);
}

TEST_F(Historie, EntriesSurviveARestartOfTheProcessArea) {
    FehlerHistorieEintragen(378, 17, 0, 0);
    TrageMeldungEin(12, "MELD1");
    // The restart check needs a mapped area; with the local one there is nothing to map again.
    if (RemanentBereich == lokalerBereich) GTEST_SKIP() << "no mapped battery area";
    BereichAbbilden("history");  // unmapped and mapped again, as after a power cycle
    EXPECT_EQ(HoleFehlerHistorieEintrag(1).lFehlernummer, 378);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 17);
    EXPECT_EQ(HoleMeldungsEintrag(1).lMeldungsnummer, 12);
    EXPECT_STREQ(HoleMeldungsEintrag(1).acProgramm, "MELD1");
}

// An index outside the ring empties that whole ring, while a valid index keeps its entries. The
// check works per ring, as the later -1 message index shows while the error ring stays.
TEST_F(Historie, StartCheckRepairsCorruptIndexesAndNames) {
    // Error ring with a wild index: it starts empty.
    FehlerHistorieEintragen(318, 1, 0, 0);
    *pFehlerHistorieIndex = 0x41414141;
    // Message ring with a valid index keeps its entries; an unterminated name is cut.
    TrageMeldungEin(3, "MELD1");
    TrageMeldungEin(4, "MELD1");
    std::memset(MeldungsHistorie[1].acProgramm, 'X', sizeof(MeldungsHistorie[1].acProgramm));
    HistorienPruefen();
    EXPECT_EQ(*pFehlerHistorieIndex, 0);
    for (int i = 0; i < HISTORIE_LAENGE; ++i) EXPECT_EQ(FehlerHistorie[i].lFehlernummer, 0);
    EXPECT_EQ(*pMeldungsHistorieIndex, 2);
    EXPECT_EQ(MeldungsHistorie[0].lMeldungsnummer, 3);
    // The field was filled entirely with 'X', and the expected 20 characters show that the check
    // terminates it after 20.
    EXPECT_EQ(std::string(MeldungsHistorie[1].acProgramm), std::string(20, 'X'));

    // An append after the repair stays in the ring.
    FehlerHistorieEintragen(319, 0, 0, 0);
    EXPECT_EQ(FehlerHistorie[0].lFehlernummer, 319);

    *pMeldungsHistorieIndex = -1;
    HistorienPruefen();
    EXPECT_EQ(*pMeldungsHistorieIndex, 0);
    EXPECT_EQ(MeldungsHistorie[0].lMeldungsnummer, 0);
    EXPECT_EQ(FehlerHistorie[0].lFehlernummer, 319);  // a valid ring is left alone
}

// While FehlerHistorie is null, an append writes nothing: the last value reads 0 and the index
// stays 0.
TEST_F(Historie, AppendsWithoutACarvedAreaDoNothing) {
    FehlerHistorieEintrag* ring = FehlerHistorie;
    FehlerHistorie = nullptr;
    FehlerHistorieEintragen(318, 1, 2, 3);
    EXPECT_EQ(HoleLetztenFehlerWert1(), 0);
    FehlerHistorie = ring;
    EXPECT_EQ(*pFehlerHistorieIndex, 0);
}

// An all-zero entry gives the empty string and 0. 114 with value 0 keeps its '%d' and value 4
// fills it. An 8-byte buffer holds seven characters and the terminator, so the line is cut to
// "Achse 4".
TEST_F(Historie, ReadersFormatEntriesWithTheirValuesOnly) {
    char text[256];
    FehlerHistorieEintrag e{};
    EXPECT_EQ(FormatiereFehlerEintrag(text, sizeof text, e), 0u);
    EXPECT_STREQ(text, "");
    // A text with %s (152) and more placeholders than values (301) never reaches printf.
    e.lFehlernummer = 152;
    e.lWert1 = 9;
    FormatiereFehlerEintrag(text, sizeof text, e);
    EXPECT_EQ(std::string(text).rfind("Ascii-Prog.: ", 0), 0u) << text;
    e.lFehlernummer = 114;
    e.lWert1 = 0;
    FormatiereFehlerEintrag(text, sizeof text, e);
    EXPECT_STREQ(text, "Achse %d : Leistungsteil nicht bereit");
    e.lWert1 = 4;
    FormatiereFehlerEintrag(text, sizeof text, e);
    EXPECT_STREQ(text, "Achse 4 : Leistungsteil nicht bereit");
    char klein[8];
    FormatiereFehlerEintrag(klein, sizeof klein, e);
    EXPECT_STREQ(klein, "Achse 4");
}

// ---- message history ----------------------------------------------------------------

TEST_F(Historie, MessageTextsByLanguageAndTheirNotFoundLines) {
    // The entry's program name picks the table, and the first record with the number wins. A
    // missing number or table gives "NAME.ZXM : n - " with the not-found text of the current
    // language. An empty entry returns 5, the length of "- - -".
    char text[MELDUNGSTEXT_GROESSE];
    MeldungsHistorieEintrag e{};
    EXPECT_EQ(FormatiereMeldung(text, e), 5);
    EXPECT_STREQ(text, "- - -");

    e.lMeldungsnummer = 5;
    std::strcpy(e.acProgramm, "MELD1");
    FormatiereMeldung(text, e);
    EXPECT_STREQ(text, "Tuer offen");  // the first record with the number
    AllgParameter[0] = 2;
    FormatiereMeldung(text, e);
    EXPECT_STREQ(text, "Door open");
    AllgParameter[0] = 3;  // anything but 2 is German here
    FormatiereMeldung(text, e);
    EXPECT_STREQ(text, "Tuer offen");

    AllgParameter[0] = 1;
    e.lMeldungsnummer = 8;
    FormatiereMeldung(text, e);
    EXPECT_STREQ(text, "MELD1.ZXM : 8 - kein Text definiert");
    AllgParameter[0] = 2;
    FormatiereMeldung(text, e);
    EXPECT_STREQ(text, "MELD1.ZXM : 8 - no text defined");

    AllgParameter[0] = 1;
    e.lMeldungsnummer = 1;
    std::strcpy(e.acProgramm, "FEHLT");
    FormatiereMeldung(text, e);
    EXPECT_STREQ(text, "FEHLT.ZXM : 1 - kein Text definiert");
}

// PROG is read as no table although its first word claims one record, so 0x11111111 shows as
// 286331153 in the not-found line. A count of 100000 over two records finds 2 but not 3, and a
// full 82-byte text returns 81. An unknown program returns -1, while a missing number still
// returns a positive value.
TEST_F(Historie, MessageTableLookupTrustsOnlyZxmAndItsCodeSize) {
    char text[MELDUNGSTEXT_GROESSE];
    // A program of another type is no message table, whatever its bytes say.
    uint32_t anzahl = 1;
    std::memcpy(programmCode.data(), &anzahl, 4);
    int32_t nummer = 0x11111111;
    EXPECT_GT(SucheMeldungstext(text, "PROG", nummer, true), 0);
    EXPECT_STREQ(text, "PROG.ZXM : 286331153 - kein Text definiert");

    // A record count beyond the code area: only the records inside it count.
    meld1 = MeldungsTabelle({Satz(1, "eins", "one"), Satz(2, "zwei", "two")}, 100000);
    EXPECT_GT(SucheMeldungstext(text, "MELD1", 2, true), 0);
    EXPECT_STREQ(text, "zwei");
    EXPECT_GT(SucheMeldungstext(text, "MELD1", 3, true), 0);
    EXPECT_STREQ(text, "MELD1.ZXM : 3 - kein Text definiert");

    // Texts of 82 bytes without a terminator are cut to 81 characters.
    MeldungsTextSatz voll = Satz(4, "", "");
    std::memset(voll.acDeutsch, 'D', sizeof(voll.acDeutsch));
    meld1 = MeldungsTabelle({voll}, 1);
    EXPECT_EQ(SucheMeldungstext(text, "MELD1", 4, true), 81);
    EXPECT_EQ(std::string(text), std::string(81, 'D'));

    EXPECT_EQ(SucheMeldungstext(text, "NICHTDA", 4, true), -1);
}

// 50 appends from a cleared ring bring the index back to 0. The 51st takes slot 0, so the oldest,
// entry 50, is number 2 in slot 1.
TEST_F(Historie, FiftyMessagesFillTheRingAndTheNextOverwritesSlotZero) {
    LoescheMeldungsHistorie();
    for (int i = 1; i <= 50; ++i) TrageMeldungEin(i, "MELD1");
    EXPECT_EQ(*pMeldungsHistorieIndex, 0);
    TrageMeldungEin(51, "MELD1");
    EXPECT_EQ(MeldungsHistorie[0].lMeldungsnummer, 51);
    EXPECT_EQ(HoleMeldungsEintrag(1).lMeldungsnummer, 51);
    EXPECT_EQ(HoleMeldungsEintrag(50).lMeldungsnummer, 2);  // slot 1
    EXPECT_EQ(HoleMeldungsEintrag(51).lMeldungsnummer, 0);
    // A name longer than 20 characters is cut to 20.
    TrageMeldungEin(52, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(HoleMeldungsEintrag(1).acProgramm, "ABCDEFGHIJKLMNOPQRST");
}

// ---- opcodes 665..672 ------------------------------------------------------------------

class MeldungsBefehle : public Historie {};

// 665 clears the ring and returns its length 4. Entry 1 of the cleared ring formats as "- - -" and
// its number as "0", and bytes 1 to 80 of the target must be zero.
TEST_F(MeldungsBefehle, AfterAClearEntryOneShowsDashesAndNumberZero) {
    TrageMeldungEin(5, "MELD1");
    auto loeschen = Befehl({665, 4, 10, 0});
    EXPECT_EQ(MeldungsHistorieLoeschenBefehl(loeschen.data()), 4);
    EXPECT_EQ(*pMeldungsHistorieIndex, 0);

    auto text = Befehl({668, 0, 11, 1, Konstante(1)});
    EXPECT_EQ(MeldungsTextAlsString(text.data()), 5);
    EXPECT_STREQ(StringVariablen[0], "- - -");
    auto nummer = Befehl({667, 0, 12, 2, Konstante(1)});
    EXPECT_EQ(MeldungsNummerAlsString(nummer.data()), 5);
    EXPECT_STREQ(StringVariablen[1], "0");
    for (int i = 1; i <= 80; ++i) EXPECT_EQ(StringVariablen[1][i], 0) << i;
}

// 666 takes the number from NRegister[9] and the name from words 4 to 13. 668 finds the text for
// 7, 669 prints the time as year.month.day-hh:mm:ss followed by two spaces, and 670 copies the
// number into NRegister[99].
TEST_F(MeldungsBefehle, AddWritesNumberNameAndTimeAndTheReadersGiveThemBack) {
    NRegister[9] = 7;  // N10
    auto eintragen = Befehl({666, 0, 20, 9}, "MELD1", 4, 16);
    EXPECT_EQ(MeldungsHistorieEintragenBefehl(eintragen.data()), 16);
    EXPECT_EQ(HoleMeldungsEintrag(1).lMeldungsnummer, 7);
    EXPECT_STREQ(HoleMeldungsEintrag(1).acProgramm, "MELD1");
    EXPECT_EQ(HoleMeldungsEintrag(1).lBetriebssekunden, 4711u);

    auto text = Befehl({668, 0, 21, 3, Konstante(1)});
    EXPECT_EQ(MeldungsTextAlsString(text.data()), 5);
    EXPECT_STREQ(StringVariablen[2], "Druck fehlt");
    auto zeit = Befehl({669, 0, 22, 4, Konstante(1)});
    EXPECT_EQ(MeldungsZeitAlsString(zeit.data()), 5);
    EXPECT_STREQ(StringVariablen[3], "2024.03.05-14:07:09  ");
    auto n = Befehl({670, 0, 23, 99, Konstante(1)});
    EXPECT_EQ(MeldungsNummerAlsN(n.data()), 5);
    EXPECT_EQ(NRegister[99], 7);

    // Entry 50 is the slot the next append overwrites (empty here).
    auto nummer50 = Befehl({667, 0, 24, 5, Konstante(50)});
    EXPECT_EQ(MeldungsNummerAlsString(nummer50.data()), 5);
    EXPECT_STREQ(StringVariablen[4], "0");
}

// 0 and 51 lie outside 1 to 50: the handler returns 0, raises sequence error 532 for running
// sequence 3 without an axis, and leaves the target as it was.
TEST_F(MeldungsBefehle, EntryOutsideOneToFiftyRaises532AndStays) {
    for (int n : {0, 51}) {
        lAblaufFehlernummer = 0;
        std::strcpy(StringVariablen[0], "alt");
        auto b = Befehl({667, 0, 30, 1, Konstante(n)});
        EXPECT_EQ(MeldungsNummerAlsString(b.data()), 0) << n;
        EXPECT_EQ(lAblaufFehlernummer, 532) << n;
        EXPECT_EQ(lFehlerAblauf, 3);
        EXPECT_EQ(lFehlerAchse, -1);
        EXPECT_STREQ(StringVariablen[0], "alt");
    }
}

TEST_F(MeldungsBefehle, ZxmTextByLanguageOperandAndItsErrors) {
    // Word 3 names the target STRING. Word 4 is the language, 2 for English and 0 for the one in
    // AllgParameter[0]. Word 5 is the number, and the name starts at word 6.
    auto b = Befehl({671, 0, 40, 6, Konstante(2), Konstante(7)}, "MELD1", 6, 18);
    EXPECT_EQ(ZXMTextAlsString(b.data()), 18);
    EXPECT_STREQ(StringVariablen[5], "No pressure");
    b[4] = Konstante(0);  // language of general parameter 0 (German)
    EXPECT_EQ(ZXMTextAlsString(b.data()), 18);
    EXPECT_STREQ(StringVariablen[5], "Druck fehlt");

    // Missing number: the not-found text of the current language, not the chosen one.
    b[4] = Konstante(2);
    b[5] = Konstante(9);
    EXPECT_EQ(ZXMTextAlsString(b.data()), 18);
    EXPECT_STREQ(StringVariablen[5], "MELD1.ZXM : 9 - kein Text definiert");

    // Language 3 is rejected with 532 and return 0; an unknown program gives 513.
    b[4] = Konstante(3);
    EXPECT_EQ(ZXMTextAlsString(b.data()), 0);
    EXPECT_EQ(lAblaufFehlernummer, 532);

    lAblaufFehlernummer = 0;
    auto fehlt = Befehl({671, 0, 41, 6, Konstante(1), Konstante(7)}, "NICHTDA", 6, 18);
    EXPECT_EQ(ZXMTextAlsString(fehlt.data()), 0);
    EXPECT_EQ(lAblaufFehlernummer, 513);
}

TEST_F(MeldungsBefehle, PrefixAndTextAreCutToEightyCharacters) {
    meld1 = MeldungsTabelle({Satz(3, "%s%d zwanzig Zeichen", "x")}, 1);  // a text is never a format
    std::string praefix(70, 'p');
    std::strcpy(StringVariablen[7], praefix.c_str());
    // Target and prefix both name STRING 8, which is StringVariablen[7]. Prefix and text together
    // are limited to 80 characters, so the 70 prefix characters leave room for 10 of the text.
    // Byte 80 holds the terminator, and "%s%d" arrives verbatim.
    auto b = Befehl({672, 0, 50, 8, 8, Konstante(1), Konstante(3)}, "MELD1", 7, 18);
    EXPECT_EQ(ZXMTextMitPraefix(b.data()), 18);  // target and prefix are the same STRING
    EXPECT_EQ(std::string(StringVariablen[7]), praefix + std::string("%s%d zwanzig Zeichen").substr(0, 10));
    EXPECT_EQ(StringVariablen[7][80], 0);
}

}  // namespace
