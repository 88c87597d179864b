// The symbol tables' defaults by language and the bounds-checked access.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/config.h"
#include "core/symbols.h"
#include "platform/shared.h"

namespace {

const std::string LEER22(22, ' ');
const std::string LEER52(52, ' ');

class SymbolTest : public ::testing::Test {
protected:
    void SetUp() override { alteSprache = Lade(AllgParameter[0]); }
    void TearDown() override {
        Speichere(AllgParameter[0], alteSprache);
        InitSymboltabellen();
    }
    static void InitMitSprache(int32_t sprache) {
        Speichere(AllgParameter[0], sprache);
        InitSymboltabellen();
    }
    static std::string Kommentar(int32_t tabelle, int32_t index) {
        const tSymbolSatz* s = SymbolSatz(tabelle, index);
        return s ? std::string(s->acKommentar) : "<fehlt>";
    }
    static std::string Kommentar2(int32_t tabelle, int32_t index) {
        const tSymbolSatz* s = SymbolSatz(tabelle, index);
        return s ? std::string(s->acKommentar2) : "<fehlt>";
    }
    int32_t alteSprache = 0;
};

TEST(SymbolLayout, TabellenGroessen) {
    static_assert(sizeof(tSymboltabelle) == 43016u * 288u);
    const int32_t erwartet[ANZAHL_SYMBOLTABELLEN] = {8192, 8192, 8192, 8192, 8192, 676, 650, 650, 64, 16};
    for (int32_t t = 0; t < ANZAHL_SYMBOLTABELLEN; ++t) EXPECT_EQ(SymbolTabellenGroesse(t), erwartet[t]) << t;
    EXPECT_EQ(SymbolTabellenGroesse(-1), 0);
    EXPECT_EQ(SymbolTabellenGroesse(ANZAHL_SYMBOLTABELLEN), 0);
    EXPECT_EQ(SymbolSatz(SYMBOL_EINGAENGE, 0), &Symboltabelle.Eingaenge[0]);
    EXPECT_EQ(SymbolSatz(SYMBOL_ACHSEN, 15), &Symboltabelle.Achsen[15]);
    EXPECT_EQ(SymbolSatz(SYMBOL_SYSTEM_MERKER, 675), &Symboltabelle.SystemMerker[675]);
}

TEST(SymbolLayout, ZugriffAusserhalbGibtNichts) {
    for (int32_t t = 0; t < ANZAHL_SYMBOLTABELLEN; ++t) {
        EXPECT_EQ(SymbolSatz(t, -1), nullptr) << t;
        EXPECT_EQ(SymbolSatz(t, SymbolTabellenGroesse(t)), nullptr) << t;
        EXPECT_NE(SymbolSatz(t, SymbolTabellenGroesse(t) - 1), nullptr) << t;
    }
    EXPECT_EQ(SymbolSatz(-1, 0), nullptr);
    EXPECT_EQ(SymbolSatz(ANZAHL_SYMBOLTABELLEN, 0), nullptr);
    char puffer[8] = "alt";
    EXPECT_EQ(SymbolTextKopieren(SYMBOL_ACHSEN, 16, SYMBOL_FELD_KOMMENTAR, puffer, sizeof puffer), -1);
    EXPECT_STREQ(puffer, "");
    EXPECT_EQ(SymbolTextKopieren(SYMBOL_ACHSEN, 0, 3, puffer, sizeof puffer), -1);
    EXPECT_EQ(SymbolTextSchreiben(SYMBOL_STRING_VARIABLEN, 64, SYMBOL_FELD_SYMBOL, "X"), -1);
    EXPECT_EQ(SymbolTextSchreiben(SYMBOL_STRING_VARIABLEN, 0, -1, "X"), -1);
}

TEST_F(SymbolTest, EnglischEingangInBeidenKommentaren) {
    InitMitSprache(2);
    EXPECT_EQ(Kommentar(SYMBOL_EINGAENGE, 0), "input 1");
    EXPECT_EQ(Kommentar2(SYMBOL_EINGAENGE, 0), "input 1");
    EXPECT_EQ(Kommentar2(SYMBOL_EINGAENGE, 8191), "input 8192");
    EXPECT_EQ(Kommentar(SYMBOL_AUSGAENGE, 1), "output 2");
    EXPECT_EQ(Kommentar(SYMBOL_MERKER, 0), "Marker 1");
    EXPECT_EQ(Kommentar(SYMBOL_N_REGISTER, 8191), "N-Register 8192");
    EXPECT_EQ(Kommentar(SYMBOL_R_REGISTER, 2), "R-Register 3");
    EXPECT_EQ(Kommentar(SYMBOL_SYSTEM_MERKER, 675), "System-Marker 676");
    EXPECT_EQ(Kommentar(SYMBOL_SYSTEM_N_REGISTER, 649), "System-N-Register 650");
    EXPECT_EQ(Kommentar(SYMBOL_SYSTEM_R_REGISTER, 649), "System-R-Register 650");
    EXPECT_EQ(Kommentar(SYMBOL_STRING_VARIABLEN, 63), "STRING 64");
    EXPECT_EQ(Kommentar(SYMBOL_ACHSEN, 15), "axis 16");
}

TEST_F(SymbolTest, DeutschMitSprache1) {
    InitMitSprache(1);
    EXPECT_EQ(Kommentar(SYMBOL_EINGAENGE, 0), "Eingang 1");
    EXPECT_EQ(Kommentar2(SYMBOL_EINGAENGE, 0), "Eingang 1");
    EXPECT_EQ(Kommentar(SYMBOL_AUSGAENGE, 0), "Ausgang 1");
    EXPECT_EQ(Kommentar(SYMBOL_MERKER, 4), "Merker 5");
    EXPECT_EQ(Kommentar(SYMBOL_SYSTEM_MERKER, 675), "System-Merker 676");
    EXPECT_EQ(Kommentar(SYMBOL_SYSTEM_N_REGISTER, 0), "System-N-Register 1");
    EXPECT_EQ(Kommentar(SYMBOL_SYSTEM_R_REGISTER, 649), "System-R-Register 650");
    EXPECT_EQ(Kommentar(SYMBOL_ACHSEN, 0), "Achse 1");
}

// Any language but 1 or 2: the German texts, but blanks for the system
// N-registers and the axes.
TEST_F(SymbolTest, AndereSpracheLaesstAchsenUndSystemNLeer) {
    for (int32_t sprache : {0, 3, -1}) {
        InitMitSprache(sprache);
        for (int32_t i : {0, 15}) EXPECT_EQ(Kommentar(SYMBOL_ACHSEN, i), LEER52) << sprache;
        for (int32_t i : {0, 649}) EXPECT_EQ(Kommentar(SYMBOL_SYSTEM_N_REGISTER, i), LEER52) << sprache;
        EXPECT_EQ(Kommentar(SYMBOL_AUSGAENGE, 0), "Ausgang 1") << sprache;
        EXPECT_EQ(Kommentar(SYMBOL_AUSGAENGE, 1), "Ausgang 2") << sprache;
        EXPECT_EQ(Kommentar(SYMBOL_EINGAENGE, 0), "Eingang 1") << sprache;
        EXPECT_EQ(Kommentar(SYMBOL_SYSTEM_R_REGISTER, 649), "System-R-Register 650") << sprache;
    }
}

TEST_F(SymbolTest, SymboleSindLeerzeichen) {
    InitMitSprache(2);
    for (int32_t t = 0; t < ANZAHL_SYMBOLTABELLEN; ++t)
        for (int32_t i : {0, SymbolTabellenGroesse(t) - 1})
            EXPECT_EQ(std::string(SymbolSatz(t, i)->acSymbol), LEER22) << t << " " << i;
}

// Every re-initialisation writes the defaults again over what the program
// "SYMBOL" wrote; the second comment of the tables other than the inputs is
// not touched.
TEST_F(SymbolTest, NeuinitialisierungUeberschreibt) {
    InitMitSprache(1);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_AUSGAENGE, 4, SYMBOL_FELD_SYMBOL, "FOERDERBAND"), 0);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_AUSGAENGE, 4, SYMBOL_FELD_KOMMENTAR, "Band ein"), 0);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_AUSGAENGE, 4, SYMBOL_FELD_KOMMENTAR2, "Band ein"), 0);
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_EINGAENGE, 4, SYMBOL_FELD_KOMMENTAR2, "Taster"), 0);
    InitMitSprache(2);
    EXPECT_EQ(std::string(Symboltabelle.Ausgaenge[4].acSymbol), LEER22);
    EXPECT_EQ(Kommentar(SYMBOL_AUSGAENGE, 4), "output 5");
    EXPECT_EQ(Kommentar2(SYMBOL_AUSGAENGE, 4), "Band ein");
    EXPECT_EQ(Kommentar2(SYMBOL_EINGAENGE, 4), "input 5");
}

TEST_F(SymbolTest, TexteKopierenUndSchreibenBleibenImFeld) {
    InitMitSprache(2);
    char puffer[200];
    EXPECT_EQ(SymbolTextKopieren(SYMBOL_ACHSEN, 2, SYMBOL_FELD_KOMMENTAR, puffer, sizeof puffer), 6);
    EXPECT_STREQ(puffer, "axis 3");
    char klein[4];
    EXPECT_EQ(SymbolTextKopieren(SYMBOL_ACHSEN, 2, SYMBOL_FELD_KOMMENTAR, klein, sizeof klein), 3);
    EXPECT_STREQ(klein, "axi");

    // A text longer than the field is cut and ends with a NUL in the field.
    const std::string lang(300, 'S');
    ASSERT_EQ(SymbolTextSchreiben(SYMBOL_MERKER, 0, SYMBOL_FELD_SYMBOL, lang.c_str()), 0);
    EXPECT_EQ(std::string(Symboltabelle.Merker[0].acSymbol), std::string(31, 'S'));
    EXPECT_EQ(Kommentar(SYMBOL_MERKER, 0), "Marker 1");

    // A field without NUL (written directly) is copied no further than its end.
    std::memset(Symboltabelle.Merker[1].acSymbol, 'Z', sizeof Symboltabelle.Merker[1].acSymbol);
    EXPECT_EQ(SymbolTextKopieren(SYMBOL_MERKER, 1, SYMBOL_FELD_SYMBOL, puffer, sizeof puffer), 32);
    EXPECT_EQ(std::string(puffer), std::string(32, 'Z'));
}

}  // namespace
