// Message-text programs (ZXM) registered into their record tables, and the
// program "SYMBOL" registered into the symbol tables.
#include <cstring>
#include <string>

#include "core/history.h"
#include "core/symbols.h"
#include "programs_fixture.h"

namespace {

// One decoded record, its number and two texts, compared as a whole by the defaulted ==, so a
// vector of them checks count, order and content at once.
struct Satz {
    int32_t nummer;
    std::string text1, text2;
    bool operator==(const Satz&) const = default;
};

class MeldungsTexte : public ProgrammSpeicherTest {
protected:
    // Reads the records back out of the named program's code area: a 4-byte count, then one
    // 168-byte MeldungsTextSatz each. With four records the code must end at pCodeA + 4 + 4 * 168
    // = pCodeA + 676, and the checksum must match. An unknown name gives an empty vector.
    static std::vector<Satz> Saetze(const char* name) {
        const int32_t r = SucheProgrammIndex(name);
        if (r < 0) return {};
        const tTVXProgramm& z = TVXProgramme[r];
        uint32_t anzahl = 0;
        std::memcpy(&anzahl, ProgrammSpeicherAdresse(z.pCodeA), 4);
        std::vector<Satz> saetze;
        for (uint32_t i = 0; i < anzahl; ++i) {
            MeldungsTextSatz s{};
            std::memcpy(&s, ProgrammSpeicherAdresse(z.pCodeA + 4 + i * 168), sizeof s);
            saetze.push_back({s.lNummer, s.acDeutsch, s.acEnglisch});
        }
        EXPECT_EQ(z.pCodeE, z.pCodeA + 4 + anzahl * 168);
        EXPECT_EQ(z.wCodePruefsumme, ProgrammCodePruefsumme(r));
        return saetze;
    }
};

TEST_F(MeldungsTexte, LinesBecomeRecords) {
    // US (0x1F) splits number, German and English text, and CR ends a line. An empty or missing
    // English text takes the German one, '%' is kept as is, and a repeated number 12 gives a
    // second record.
    ASSERT_EQ(Anmelden("MELD", "ZXM", "12\x1F" "erster Text\x1F" "second text\r13\x1F" "nur einer 100%\x1F\r"
                                      "14\x1F" "ohne zweiten US\r12\x1F" "doppelt\r"), 0)
        << acKompilerFehlerText;
    const std::vector<Satz> erwartet = {
        {12, "erster Text", "second text"},
        {13, "nur einer 100%", "nur einer 100%"},
        {14, "ohne zweiten US", "ohne zweiten US"},  // the next line is not swallowed
        {12, "doppelt", "doppelt"},
    };
    EXPECT_EQ(Saetze("MELD"), erwartet);
    char text[MELDUNGSTEXT_GROESSE];
    // With false the look-up yields the English text of the record, not the German one.
    ASSERT_GE(SucheMeldungstext(text, "MELD", 12, false), 0);
    EXPECT_STREQ(text, "second text");  // readers find the first
}

TEST_F(MeldungsTexte, BadLinesFailNamingTheirLine) {
    ASSERT_EQ(Anmelden("ERST", "ZXM", "1\x1F" "a\r"), 0);
    struct Fall {
        std::string text;
        int32_t fehler;
        int32_t zeile;
    };
    for (const Fall& f : {Fall{"1\x1F" "a\r2\x1F" "b\r3 c\r", 74, 3}, Fall{"1\x1F" "a\r\r", 74, 2},
                          Fall{"1\x1F" "a\r2\x1F" "b\r\r", 74, 3},
                          Fall{"\r", 74, 1}, Fall{"1\x1F" "a\r2\x1F\r", 75, 2}}) {
        EXPECT_NE(Anmelden("ZWEIT", "ZXM", f.text), 0) << f.text;
        EXPECT_EQ(lKompilerFehler, f.fehler) << f.text;
        // The number is matched between newlines, so 3 cannot match inside 13.
        EXPECT_NE(std::string(acKompilerFehlerText).find("\n" + std::to_string(f.zeile) + "\n"), std::string::npos)
            << acKompilerFehlerText;
        EXPECT_LT(SucheProgrammIndex("ZWEIT"), 0);
    }
    EXPECT_GE(SucheProgrammIndex("ERST"), 0);  // the rows registered before stay
}

class SymbolProgramm : public ProgrammSpeicherTest {
protected:
    // The tables are cleared before and after each test, so no symbol carries over between tests.
    void SetUp() override {
        ProgrammSpeicherTest::SetUp();
        InitSymboltabellen();
    }
    void TearDown() override {
        InitSymboltabellen();
        ProgrammSpeicherTest::TearDown();
    }
    static std::string Feld(int32_t tabelle, int32_t index, int32_t feld) {
        char text[200];
        SymbolTextKopieren(tabelle, index, feld, text, sizeof text);
        return text;
    }
};

TEST_F(SymbolProgramm, FixedColumnsFillTheTables) {
    const std::string kommentar = "Kommentar von Spalte 35";
    const std::string zeile2 = "O5        Ausgang5                " + kommentar;
    // The symbol starts at offset 10 and the comment at offset 34, the 35th column.
    ASSERT_EQ(zeile2.size(), 34 + kommentar.size());
    ASSERT_EQ(Anmelden("SYMBOL", "ZTX", "I12       SYMBOL12\r" + zeile2 + "\rSM3       Sys3\rN9000     Weg\r"
                                        "SM677     Weg\r; I1      Weg\r I1       Weg\rA16       Achse\r"),
              0);
    // I12 lands in row 11. The symbol field is 24 characters padded with spaces and keeps the CR
    // where the line ends. With no comment, the comment field is 80 spaces and the second comment
    // is empty.
    EXPECT_EQ(Feld(SYMBOL_EINGAENGE, 11, SYMBOL_FELD_SYMBOL), "SYMBOL12\r" + std::string(15, ' '));
    EXPECT_EQ(Feld(SYMBOL_EINGAENGE, 11, SYMBOL_FELD_KOMMENTAR), std::string(80, ' '));
    EXPECT_EQ(Feld(SYMBOL_EINGAENGE, 11, SYMBOL_FELD_KOMMENTAR2), "");
    EXPECT_EQ(Feld(SYMBOL_AUSGAENGE, 4, SYMBOL_FELD_SYMBOL), "Ausgang5" + std::string(16, ' '));
    EXPECT_EQ(Feld(SYMBOL_AUSGAENGE, 4, SYMBOL_FELD_KOMMENTAR), kommentar + "\r" + std::string(80 - kommentar.size() - 1, ' '));
    // The second comment field holds the comment and its CR, without padding.
    EXPECT_EQ(Feld(SYMBOL_AUSGAENGE, 4, SYMBOL_FELD_KOMMENTAR2), kommentar + "\r");
    EXPECT_EQ(Feld(SYMBOL_SYSTEM_MERKER, 2, SYMBOL_FELD_SYMBOL), "Sys3\r" + std::string(19, ' '));
    EXPECT_EQ(Feld(SYMBOL_ACHSEN, 15, SYMBOL_FELD_SYMBOL), "Achse\r" + std::string(18, ' '));
    // The I1 lines that start with ';' or a space put nothing into input row 0.
    EXPECT_EQ(Feld(SYMBOL_EINGAENGE, 0, SYMBOL_FELD_SYMBOL).find("Weg"), std::string::npos);
}

TEST_F(SymbolProgramm, OnlyTheProgramNamedExactlySymbol) {
    const std::string vorher = Feld(SYMBOL_EINGAENGE, 11, SYMBOL_FELD_SYMBOL);
    // Only the name SYMBOL is parsed, so row 11 keeps what it held.
    ASSERT_EQ(Anmelden("SYMBOLX", "ZTX", "I12       ANDERS\r"), 0);
    EXPECT_EQ(Feld(SYMBOL_EINGAENGE, 11, SYMBOL_FELD_SYMBOL), vorher);
}

}  // namespace
