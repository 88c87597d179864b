// Unit 90, the program list of the system console: the rows of the sorted
// ZNX list and its paging, the letter search, a row's name into a STRING, the
// program operations handed to the operating-mode thread with their result,
// and hostile writes.
#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "core/texts.h"
#include "programs/store.h"
#include "runtime/automatic.h"
#include "units_fixture.h"

using namespace modbus_test;

namespace {

class ProgrammListe : public ModbusEinheiten {
protected:
    void SetUp() override {
        ModbusEinheiten::SetUp();
        sprache = AllgParameter[0];
        liste = AllgParameter[28];
        AllgParameter[0] = 1;
        AllgParameter[28] = 1;
        seite = BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer.load();
        AnfragenLoeschen();
    }
    void TearDown() override {
        AnfragenLoeschen();
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer = seite;
        AllgParameter[0] = sprache;
        AllgParameter[28] = liste;
        InitZNXProgrammListe();
        ModbusEinheiten::TearDown();
    }
    static void AnfragenLoeschen() {
        VaduvProgrammBefehle.wKopierSeite = 0;
        VaduvProgrammBefehle.wUmbenennSeite = 0;
        VaduvProgrammBefehle.wRueckkehrSeite = 0;
        VaduvProgrammBefehle.bKopierAuftrag = 0;
        VaduvProgrammBefehle.bUmbenennAuftrag = 0;
        VaduvProgrammBefehle.bLoeschAuftrag = 0;
        VaduvProgrammBefehle.bProgrammBefehlMeldung = 0;
        std::memset(VaduvProgrammBefehle.acGewaehltesProgramm, 0, sizeof VaduvProgrammBefehle.acGewaehltesProgramm);
        std::memset(VaduvProgrammBefehle.acNeuerProgrammName, 0, sizeof VaduvProgrammBefehle.acNeuerProgrammName);
    }
    // Registers ZNX programs of the given names and rebuilds the list.
    static void Programme(std::initializer_list<std::string> namen) {
        for (const std::string& n : namen) ASSERT_EQ(Anmelden(n.c_str(), "ZNX", "END\r"), 0) << n;
        InitZNXProgrammListe();
    }
    static std::string Zeile(const std::string& s, size_t w) {
        std::string t = s;
        if (t.size() < w) t.resize(w, ' ');
        return t;
    }

    struct Sitzung {
        Client c{FreierKonsolenPort(), LOOPBACK};
        void Setze(uint16_t reg, uint16_t v) {
            const Bytes a = Anfrage(90, 6, reg, v);
            EXPECT_TRUE(SchreibAntwort(c.Frage(a), a)) << reg;
        }
        void Text(uint16_t reg, const std::string& text, uint8_t byteAnzahl) {
            Bytes rest = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0,
                          static_cast<uint8_t>((text.size() + 1) / 2), byteAnzahl};
            rest.insert(rest.end(), text.begin(), text.end());
            const Bytes a = RohAnfrage(90, 16, rest);
            const Bytes antwort = c.Frage(a);
            EXPECT_EQ(antwort.size(), 12u);
        }
        void Text(uint16_t reg, const std::string& text) { Text(reg, text, static_cast<uint8_t>(text.size())); }
        std::string Lies(uint16_t reg, uint16_t anzahl) {
            const Bytes d = LeseDaten(c.Frage(Anfrage(90, 3, reg, anzahl)));
            return std::string(d.begin(), d.end());
        }
        uint16_t Wort(uint16_t reg) {
            const Bytes d = LeseDaten(c.Frage(Anfrage(90, 3, reg, 1)));
            return d.size() == 2 ? static_cast<uint16_t>(d[0] << 8 | d[1]) : 0xDEAD;
        }
        // The console reads its ten rows (marks them).
        std::vector<std::string> Zeilen() {
            std::vector<std::string> z;
            for (uint16_t k = 1; k <= 10; ++k) z.push_back(Lies(static_cast<uint16_t>(k * 1000), 11));
            return z;
        }
    };
    int32_t sprache = 0, liste = 0;
    uint16_t seite = 0;
};

TEST_F(ProgrammListe, WithoutAListEveryRowReadsTheNoListText) {
    AllgParameter[28] = 0;
    Programme({"AXIS"});
    Sitzung s;
    EXPECT_EQ(s.Wort(1), 0);
    for (const std::string& z : s.Zeilen()) EXPECT_EQ(z, "Keine ZNX-Programm-Lis");
    AllgParameter[0] = 0;
    EXPECT_EQ(s.Lies(5000, 40), "Keine ZNX-Programm-Lis");
    AllgParameter[0] = 2;
    EXPECT_EQ(s.Lies(5000, 11), "No list of ZNX-Program");
    EXPECT_EQ(s.Lies(5000, 3), "No lis");
}

TEST_F(ProgrammListe, PagingClampsTheFirstRowToTheLastPage) {
    std::vector<std::string> namen;
    for (int i = 1; i <= 25; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "P%02d", i);
        ASSERT_EQ(Anmelden(n, "ZNX", "END\r"), 0);
        namen.push_back(n);
    }
    ASSERT_EQ(Anmelden("TEXT", "ZTX", "x\r"), 0);  // not a ZNX program: not listed
    InitZNXProgrammListe();
    Sitzung s;
    EXPECT_EQ(s.Wort(1), 25);
    const auto erste = s.Zeilen();
    for (int k = 0; k < 10; ++k) EXPECT_EQ(erste[static_cast<size_t>(k)], Zeile(namen[static_cast<size_t>(k)], 22));
    struct Fall {
        uint16_t reg, v, f;
    };
    const Fall faelle[] = {{6, 0, 15}, {4, 5, 15}, {3, 4, 11}, {3, 100, 0}, {4, 7, 7},
                           {5, 9, 0},  {2, 12, 12}, {2, 99, 15}, {2, 0xFFFF, 0}, {4, 0xFFFF, 0}};
    for (const Fall& f : faelle) {
        s.Setze(f.reg, f.v);
        EXPECT_EQ(s.Wort(2), f.f) << f.reg << " " << f.v;
    }
    s.Setze(6, 0);
    EXPECT_EQ(s.Lies(10000, 11), Zeile("P25", 22));
    EXPECT_EQ(s.Lies(10000, 2), "P25 ");
}

TEST_F(ProgrammListe, WithAllProgramsOnThePageScrollingGoesToTheTop) {
    Programme({"A1", "A2", "A3", "A4", "A5"});
    Sitzung s;
    s.Zeilen();
    s.Setze(4, 5);
    EXPECT_EQ(s.Wort(2), 0);
    const auto z = s.Zeilen();
    EXPECT_EQ(z[4], Zeile("A5", 22));
    for (size_t k = 5; k < 10; ++k) EXPECT_EQ(z[k], Zeile("- ? -", 22));
}

TEST_F(ProgrammListe, TypedLettersMoveToTheFirstMatchingName) {
    Programme({"AXIS", "MOTOR", "MOUNT", "ZETA"});
    Sitzung s;
    struct Fall {
        const char* text;
        uint16_t f;
    };
    for (const Fall& f : {Fall{"MO", 1}, Fall{"MX", 1}, Fall{"mou", 2}, Fall{"Z", 3}, Fall{"Q", 3}, Fall{" M", 3},
                          Fall{"A", 0}}) {
        s.Text(11000, f.text);
        EXPECT_EQ(s.Wort(2), f.f) << f.text;
    }
    EXPECT_EQ(s.Lies(11000, 40), Zeile("A", 22));
    // With two rows read (R = 2) the hit is clamped to P - R.
    s.Lies(1000, 1);
    s.Lies(2000, 1);
    s.Text(11000, "ZETA");
    EXPECT_EQ(s.Wort(2), 2);
    // 80 letters: the field keeps 43 and its NUL.
    s.Text(11000, std::string(80, 'M'));
    EXPECT_EQ(VaduvProgrammListe.acSuchBuchstaben[43], 0);
    EXPECT_EQ(std::string(VaduvProgrammListe.acSuchBuchstaben), std::string(43, 'M'));
    EXPECT_EQ(s.Lies(11000, 40), std::string(22, 'M'));
    EXPECT_EQ(s.Wort(2), 1);  // the hit of M, O never came
}

TEST_F(ProgrammListe, ChoosingARowPutsItsNameIntoAStringAndText12000) {
    Programme({"AXIS", "MOTOR", "MOUNT", "ZETA"});
    Sitzung s;
    s.Setze(2, 1);
    std::memset(StringVariablen[4], 'q', STRINGVARIABLE_LAENGE);
    s.Setze(9, 5);  // row 2 -> position 3
    EXPECT_EQ(std::string(StringVariablen[4]), "ZETA");
    for (int i = 4; i < STRINGVARIABLE_LAENGE; ++i) EXPECT_EQ(StringVariablen[4][i], 0) << i;
    EXPECT_EQ(s.Lies(12000, 40), Zeile("ZETA", 80));
    EXPECT_EQ(s.Lies(12000, 3), "ZETA  ");
    // STRING 0, STRING 65 and a row without a program do nothing.
    std::memset(StringVariablen, 0, ANZAHL_STRINGVARIABLEN * STRINGVARIABLE_LAENGE);
    for (const auto& [reg, v] : {std::pair<uint16_t, uint16_t>{7, 65}, {7, 0}, {10, 6}, {16, 6}}) {
        s.Setze(reg, v);
    }
    for (int v = 0; v < ANZAHL_STRINGVARIABLEN; ++v) {
        for (int i = 0; i < STRINGVARIABLE_LAENGE; ++i) ASSERT_EQ(StringVariablen[v][i], 0) << v << " " << i;
    }
    EXPECT_EQ(s.Lies(12000, 40), Zeile("ZETA", 80));
}

// The first and the last STRING take a row's name as every other does.
TEST_F(ProgrammListe, ChoosingARowFillsString1AndString64) {
    Programme({"AXIS", "MOTOR"});
    Sitzung s;
    const struct {
        uint16_t reg, v;
        const char* name;
    } faelle[] = {{7, 1, "AXIS"}, {8, 64, "MOTOR"}, {8, 1, "MOTOR"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.v);
        std::memset(StringVariablen[f.v - 1], 'q', STRINGVARIABLE_LAENGE);
        s.Setze(f.reg, f.v);
        EXPECT_EQ(std::string(StringVariablen[f.v - 1]), f.name);
        EXPECT_EQ(StringVariablen[f.v - 1][STRINGVARIABLE_LAENGE - 1], 0);
        EXPECT_EQ(s.Lies(12000, 40), Zeile(f.name, 80));
    }
}

TEST_F(ProgrammListe, StartingAnOperationClearsTheTextsAndAsksForItsPage) {
    Programme({"AXIS"});
    BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer = 12;
    SetzeProgrammKopierMeldung(3);
    std::strcpy(VaduvProgrammBefehle.acNeuerProgrammName, "ALT");
    Sitzung s;
    EXPECT_EQ(s.Wort(22), 0x0101);
    s.Setze(17, 0);  // v = 0 does nothing
    EXPECT_EQ(s.Wort(22), 0x0101);
    s.Setze(17, 40);
    EXPECT_EQ(s.Lies(13000, 40), Zeile("", 80));
    EXPECT_EQ(s.Lies(14000, 40), Zeile("", 80));
    EXPECT_EQ(s.Wort(22), 0);
    EXPECT_EQ(VaduvProgrammBefehle.wRueckkehrSeite.load(), 12);
    EXPECT_EQ(VaduvProgrammBefehle.wKopierSeite.load(), 40);
    s.Setze(23, 41);
    EXPECT_EQ(VaduvProgrammBefehle.wUmbenennSeite.load(), 41);
    VaduvProgrammBefehle.wKopierSeite = 0;
    s.Setze(18, 0);
    EXPECT_EQ(VaduvProgrammBefehle.wKopierSeite.load(), 12);
    s.Setze(19, 0);
    s.Setze(20, 0);
    s.Setze(21, 0);
    EXPECT_EQ(VaduvProgrammBefehle.bKopierAuftrag.load(), 1);
    EXPECT_EQ(VaduvProgrammBefehle.bUmbenennAuftrag.load(), 1);
    EXPECT_EQ(VaduvProgrammBefehle.bLoeschAuftrag.load(), 1);
    AnfragenLoeschen();
}

TEST_F(ProgrammListe, ACopyToAnExistingNameReportsItsResult) {
    Programme({"AXIS", "MOTOR"});
    Sitzung s;
    s.Setze(2, 0);
    s.Setze(7, 2);  // AXIS chosen
    s.Text(13000, "MOTOR");
    EXPECT_EQ(s.Lies(13000, 40), Zeile("MOTOR", 80));
    s.Setze(19, 1);
    // The operating-mode thread serves the request on its pass, whatever the state.
    ProgrammListenAnforderungenBearbeiten();
    EXPECT_EQ(VaduvProgrammBefehle.bKopierAuftrag.load(), 0);
    EXPECT_EQ(s.Lies(14000, 40), Zeile("Programmname neu (Zielprogramm) ist schon vorhanden", 80));
    EXPECT_EQ(s.Wort(22), 0x0101);
    // A new name clears the flag; a copy to it succeeds and the list grows.
    s.Text(13000, "NEU");
    EXPECT_EQ(s.Wort(22), 0);
    s.Setze(19, 1);
    ProgrammListenAnforderungenBearbeiten();
    EXPECT_EQ(s.Wort(1), 3);
    EXPECT_EQ(s.Lies(3000, 11), Zeile("NEU", 22));
}

TEST_F(ProgrammListe, NameTextsKeepAll80Characters) {
    Programme({"AXIS"});
    Sitzung s;
    std::string neu;
    for (int i = 0; i < 80; ++i) neu += static_cast<char>('A' + i % 26);
    s.Text(13000, neu);
    EXPECT_EQ(s.Lies(13000, 40), neu);
    EXPECT_EQ(std::string(VaduvProgrammBefehle.acNeuerProgrammName), neu);
    std::memcpy(VaduvProgrammBefehle.acGewaehltesProgramm, neu.data(), neu.size());
    EXPECT_EQ(s.Lies(12000, 40), neu);
    // Choosing a row overwrites the whole field with the shorter name.
    s.Setze(2, 0);
    s.Setze(7, 2);
    EXPECT_EQ(s.Lies(12000, 40), Zeile("AXIS", 80));
}

// A rebuild of the list clears the row marks and the typed letters while the
// list is kept (general parameter 28), also when it finds no ZNX program;
// without the list it only empties the page.
TEST_F(ProgrammListe, ARebuildWithoutZnxProgramsStillClearsMarksAndLetters) {
    for (const int32_t parameter : {1, 0}) {
        SCOPED_TRACE(parameter);
        AllgParameter[28] = 1;
        Programme({"AXIS"});
        {
            Sitzung s;
            s.Zeilen();
            s.Text(11000, "AX");
        }
        ASSERT_EQ(Lade(VaduvProgrammListe.abZeileGelesen[9]), 1);
        ASSERT_STREQ(VaduvProgrammListe.acSuchBuchstaben, "AX");
        AllgParameter[28] = parameter;
        ASSERT_EQ(LoescheProgramm("AXIS"), 0);
        InitZNXProgrammListe();
        Sitzung s;
        EXPECT_EQ(s.Wort(1), 0);
        EXPECT_EQ(s.Wort(2), 0);
        if (parameter != 0) {
            for (int k = 0; k < 10; ++k) EXPECT_EQ(Lade(VaduvProgrammListe.abZeileGelesen[k]), 0) << k;
            EXPECT_EQ(s.Lies(11000, 11), Zeile("", 22));
        } else {
            EXPECT_EQ(Lade(VaduvProgrammListe.abZeileGelesen[9]), 1);
            EXPECT_EQ(s.Lies(11000, 11), Zeile("AX", 22));
        }
    }
}

TEST_F(ProgrammListe, HostileTextsAndReadsStayInsideTheFields) {
    Programme({"AXIS"});
    Sitzung s;
    // A new name longer than 80 characters keeps 80 and its NUL.
    s.Text(13000, std::string(90, 'N'));
    EXPECT_EQ(VaduvProgrammBefehle.acNeuerProgrammName[80], 0);
    EXPECT_EQ(s.Lies(13000, 40), std::string(80, 'N'));
    // A byte count above what arrived takes only what arrived.
    s.Text(13000, "AB", 200);
    EXPECT_EQ(std::string(VaduvProgrammBefehle.acNeuerProgrammName), "AB");
    // Counts up to 32,767 read at most 125 registers.
    EXPECT_EQ(s.Lies(0, 32767).size(), 250u);
    EXPECT_EQ(s.Lies(1000, 32767).size(), 22u);
    EXPECT_EQ(s.Lies(14000, 32767).size(), 80u);
    EXPECT_TRUE(s.Lies(0, 0x8000).empty());
    // Reads that run into a text register answer no text.
    EXPECT_EQ(Hex(LeseDaten(s.c.Frage(Anfrage(90, 3, 999, 2)))), "00 00 00 00");
    EXPECT_TRUE(LeereAntwort(s.c.Frage(Anfrage(90, 5, 0, 0)), 5));
}

}  // namespace
