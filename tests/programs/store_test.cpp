// The directory and program memory: removing rows with the closing of the gap,
// look-ups, name rules, copy, rename, soft delete and the sorted lists.
#include "devices/devices.h"
#include "modbus/servers.h"
#include "programs_fixture.h"

namespace {

using VerzeichnisTest = ProgrammSpeicherTest;

uint16_t Xor16(const std::vector<uint16_t>& w) {
    uint16_t x = 0;
    for (uint16_t v : w) x ^= v;
    return x;
}

// Removing the middle of three programs leaves the first where it was, moves
// the third down by exactly the middle one's area, and keeps the third's
// checksums and relative jumps valid.
TEST_F(VerzeichnisTest, RemovingTheMiddleRowMovesTheThird) {
    ASSERT_EQ(Anmelden("ERSTES", "ZNC", "JMP E\r$E\rEND\r"), 0);
    ASSERT_EQ(Anmelden("ZWEITES", "ZNC", "; ein laengerer Text\r$A\rJMP A\rEND\r"), 0);
    ASSERT_EQ(Anmelden("DRITTES", "ZNC", "$A\rJMP B\r$B\rJMP A\rEND\r"), 0);
    const tTVXProgramm erstes = TVXProgramme[0];
    const tTVXProgramm drittes = TVXProgramme[2];
    const std::string ersterText = Text(0);
    const std::string dritterText = Text(2);
    const std::vector<uint16_t> ersterCode = Code(0);
    const std::vector<uint16_t> dritterCode = Code(2);
    const uint32_t luecke = TVXProgramme[2].pAsciiA - TVXProgramme[1].pAsciiA;
    const uint32_t frei = NaechsteFreieAdresse();
    Schreiben(ProgrammDatei("ZWEITES.ZNC"), "x");

    ASSERT_EQ(LoescheProgramm("ZWEITES"), 0);
    ASSERT_EQ(lAnzahlProgramme.load(), 2);
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("ZWEITES.ZNC")));
    EXPECT_EQ(std::memcmp(&TVXProgramme[0], &erstes, sizeof erstes), 0);
    EXPECT_EQ(Text(0), ersterText);
    EXPECT_EQ(Code(0), ersterCode);

    const tTVXProgramm& z = TVXProgramme[1];
    EXPECT_STREQ(z.Name, "DRITTES");
    EXPECT_EQ(z.pAsciiA, drittes.pAsciiA - luecke);
    EXPECT_EQ(z.pAsciiE, drittes.pAsciiE - luecke);
    EXPECT_EQ(z.pCodeA, drittes.pCodeA - luecke);
    EXPECT_EQ(z.pCodeE, drittes.pCodeE - luecke);
    EXPECT_EQ(Text(1), dritterText);
    EXPECT_EQ(Code(1), dritterCode);
    EXPECT_EQ(z.cTextPruefsumme, drittes.cTextPruefsumme);
    EXPECT_EQ(z.wCodePruefsumme, drittes.wCodePruefsumme);
    EXPECT_EQ(XorPruefsumme8(ProgrammSpeicherAdresse(z.pAsciiA), ProgrammSpeicherAdresse(z.pAsciiE)),
              z.cTextPruefsumme);
    EXPECT_EQ(ProgrammCodePruefsumme(1), z.wCodePruefsumme);
    EXPECT_EQ(NaechsteFreieAdresse(), frei - luecke);
    EXPECT_EQ(TVXProgramme[2].Name[0], 0);
    EXPECT_EQ(TVXProgramme[2].Typ[0], 0);
    EXPECT_EQ(LoescheProgramm("ZWEITES"), PROGRAMM_NICHT_VORHANDEN);
}

// Removing the last row changes no memory; the next free address is then the
// start of the removed row.
TEST_F(VerzeichnisTest, RemovingTheLastRowChangesNoMemory) {
    ASSERT_EQ(Anmelden("A", "ZNC", "END\r"), 0);
    ASSERT_EQ(Anmelden("B", "ZNC", "$X\rJMP X\rEND\r"), 0);
    const std::vector<uint8_t> vorher(pProgrammSpeicherAnfang, pProgrammSpeicherAnfang + 4096);
    const uint32_t anfang = TVXProgramme[1].pAsciiA;
    EntferneProgrammZeile(1);
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(std::vector<uint8_t>(pProgrammSpeicherAnfang, pProgrammSpeicherAnfang + 4096), vorher);
    EXPECT_EQ(NaechsteFreieAdresse(), anfang);
    EntferneProgrammZeile(-1);
    EntferneProgrammZeile(5);
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EntferneProgrammZeile(0);
    EXPECT_EQ(NaechsteFreieAdresse(), 0u);
    EXPECT_EQ(FreierProgrammSpeicher(), STANDARD_GROESSE);
}

TEST_F(VerzeichnisTest, NameRules) {
    struct Fall {
        const char* name;
        int32_t ergebnis;
        const char* danach;
    };
    const Fall faelle[] = {
        {"main", 0, "MAIN"},
        {"ABCDEFGHIJKLMNOPQRST", 0, "ABCDEFGHIJKLMNOPQRST"},
        {"ABCDEFGHIJKLMNOPQRSTU", 1, "ABCDEFGHIJKLMNOPQRSTU"},  // 21 characters: nothing changed
        {"ab c", 0, "AB"},
        {" ab", 1, ""},
        {"ab.cd", 1, "AB.cd"},
        {"a-b_9", 0, "A-B_9"},
        {"", 1, ""},
        {"\xE4" "b", 1, "\xE4" "b"},
        {"ab.c d", 1, "AB.c"},
    };
    for (const Fall& f : faelle) {
        char name[32];
        std::strcpy(name, f.name);
        EXPECT_EQ(PruefeProgrammName(name), f.ergebnis) << f.name;
        EXPECT_STREQ(name, f.danach) << f.name;
    }
}

// Look-ups find the first row of a name, case-sensitively; not found leaves
// the out arguments alone.
TEST_F(VerzeichnisTest, LookUpsFindTheEarlierRow) {
    ASSERT_EQ(Anmelden("DOPPELT", "ZTX", "eins\r"), 0);
    ASSERT_EQ(Anmelden("DOPPELT", "ZNC", "END\r"), 0);
    ASSERT_EQ(Anmelden("ANDERS", "ZNC", "END\r"), 0);
    EXPECT_EQ(SucheProgrammIndex("DOPPELT"), 0);
    EXPECT_EQ(SucheProgrammIndex("doppelt"), -1);
    EXPECT_EQ(SucheProgrammIndex("DOPPEL"), -1);
    EXPECT_EQ(SucheProgrammText("DOPPELT"), reinterpret_cast<const char*>(pProgrammSpeicherAnfang));
    int32_t typ = 99, zeile = 99;
    // The earlier row has no code.
    EXPECT_EQ(SucheProgrammCode("DOPPELT", &typ, &zeile), nullptr);
    EXPECT_EQ(typ, 1);
    EXPECT_EQ(zeile, 0);
    typ = 99;
    zeile = 99;
    EXPECT_EQ(SucheProgrammCode("FEHLT", &typ, &zeile), nullptr);
    EXPECT_EQ(typ, 99);
    EXPECT_EQ(zeile, 99);
    EXPECT_NE(SucheProgrammCode("ANDERS", &typ, &zeile), nullptr);
    EXPECT_EQ(zeile, 2);
    // A status of 2 or more hides the text.
    TVXProgramme[0].cStatus = 2;
    EXPECT_EQ(SucheProgrammText("DOPPELT"),
              reinterpret_cast<const char*>(ProgrammSpeicherAdresse(TVXProgramme[1].pAsciiA)));
}

// A copy of a program with code ends its code with a 0 word and has the
// source's checksums; its relative jumps stay valid; its file is written.
TEST_F(VerzeichnisTest, CopyKeepsCodeAndChecksums) {
    ASSERT_EQ(Anmelden("QUELLE", "ZNC", "$A\rJMP B\r$B\rJMP A\rEND\r"), 0);
    TVXProgramme[0].alLokaleN[0] = 5;
    ASSERT_EQ(KopiereProgramm("QUELLE", "KOPIE"), 0);
    ASSERT_EQ(lAnzahlProgramme.load(), 2);
    const tTVXProgramm& q = TVXProgramme[0];
    const tTVXProgramm& k = TVXProgramme[1];
    EXPECT_STREQ(k.Name, "KOPIE");
    EXPECT_STREQ(k.Typ, "ZNC");
    EXPECT_EQ(k.lTypIndex, q.lTypIndex);
    EXPECT_EQ(k.lZeilen, q.lZeilen);
    EXPECT_EQ(k.lTextBytes, q.lTextBytes);
    EXPECT_EQ(k.cTextPruefsumme, q.cTextPruefsumme);
    EXPECT_EQ(k.pAsciiA, (q.pCodeE + 2 + 3) & ~3u);
    EXPECT_EQ(k.pCodeA, k.pAsciiE + 1);
    EXPECT_EQ(Text(1), Text(0));
    EXPECT_EQ(Code(1), Code(0));
    EXPECT_EQ(Code(1).back(), 0);
    EXPECT_EQ(k.wCodePruefsumme, q.wCodePruefsumme);
    EXPECT_EQ(k.wCodePruefsumme, Xor16(Code(1)));
    EXPECT_EQ(k.alLokaleN[0], 0);
    EXPECT_EQ(Inhalt(ProgrammDatei("KOPIE.ZNC")), Text(0));
    EXPECT_EQ(KopiereProgramm("NICHTDA", "X"), PROGRAMM_NICHT_VORHANDEN);

    // A program without code is copied without code.
    ASSERT_EQ(Anmelden("NOTIZ", "ZTX", "Hallo\r"), 0);
    ASSERT_EQ(KopiereProgramm("NOTIZ", "NOTIZ2"), 0);
    EXPECT_EQ(TVXProgramme[3].bCode, 0);
    EXPECT_EQ(TVXProgramme[3].pCodeA, 0u);
    EXPECT_EQ(TVXProgramme[3].wCodePruefsumme, 0);
    EXPECT_EQ(Text(3), Text(2));
}

// A copy that does not fit into program memory is refused and writes nothing.
TEST_F(VerzeichnisTest, CopyIntoFullMemoryIsRefused) {
    SpeicherAnlegen(800);
    ASSERT_EQ(Anmelden("GROSS", "ZTX", std::string(400, 'g') + "\r"), 0);
    const uint32_t frei = NaechsteFreieAdresse();
    EXPECT_EQ(KopiereProgramm("GROSS", "KOPIE"), PROGRAMM_SPEICHER_VOLL);
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(NaechsteFreieAdresse(), frei);
    EXPECT_TRUE(WaechterUnberuehrt());
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("KOPIE.ZTX")));
}

TEST_F(VerzeichnisTest, RenameMovesTheFile) {
    ASSERT_EQ(Anmelden("ALT", "ZNC", "END\r"), 0);
    ASSERT_EQ(SchreibeProgrammDatei(0), 0);
    ASSERT_EQ(BenenneProgrammUm("ALT", "NEU"), 0);
    EXPECT_STREQ(TVXProgramme[0].Name, "NEU");
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("ALT.ZNC")));
    EXPECT_EQ(Inhalt(ProgrammDatei("NEU.ZNC")), Text(0));
    EXPECT_EQ(BenenneProgrammUm("ALT", "X"), PROGRAMM_NICHT_VORHANDEN);
}

// Soft delete: the file goes, the row stays with a name of the local time and
// the type DEL; two within one second give two rows of the same name.
TEST_F(VerzeichnisTest, SoftDeleteNamesTheRowAfterTheTime) {
    const SYSTEMTIME zeit{2024, 3, 2, 5, 14, 7, 9, 250};
    LokaleZeitFestlegen(&zeit);
    ASSERT_EQ(Anmelden("EINS", "ZNC", "END\r"), 0);
    ASSERT_EQ(Anmelden("ZWEI", "ZNC", "END\r"), 0);
    ASSERT_EQ(SchreibeProgrammDatei(0), 0);
    const std::vector<uint16_t> code = Code(0);
    EXPECT_EQ(LoescheProgrammMitZeitstempel("EINS"), 0);
    EXPECT_EQ(LoescheProgrammMitZeitstempel("ZWEI"), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(TVXProgramme[i].Name, "20240305_140709");
        EXPECT_STREQ(TVXProgramme[i].Typ, "DEL");
        EXPECT_EQ(TVXProgramme[i].lTypIndex, 7u);
    }
    EXPECT_EQ(Code(0), code);
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("EINS.ZNC")));
    EXPECT_EQ(SucheProgrammIndex("EINS"), -1);
    EXPECT_EQ(SucheProgrammIndex("20240305_140709"), 0);
    EXPECT_EQ(LoescheProgrammMitZeitstempel("EINS"), PROGRAMM_NICHT_VORHANDEN);
}

// Names sort by signed byte value: "-" before the digits, the digits before
// the letters, the letters before "_"; "A" before "AB"; ZDR and DEL rows are
// left out of the list of all types.
TEST_F(VerzeichnisTest, SortedListsByName) {
    EXPECT_EQ(ErzeugeProgrammListe(-1), -1);
    lAnzahlIndexListe = 42;
    EXPECT_EQ(ErzeugeProgrammListe(3), -1);
    EXPECT_EQ(lAnzahlIndexListe.load(), 42);  // empty directory: the count stays

    const char* namen[] = {"_X", "B", "AB", "A", "9", "-1", "ZDR01"};
    const char* typen[] = {"ZNX", "ZNX", "ZNC", "ZNX", "ZNX", "ZNX", "ZDR"};
    for (int i = 0; i < 7; ++i) ASSERT_EQ(Anmelden(namen[i], typen[i], "END\r"), 0) << namen[i];
    ASSERT_EQ(Anmelden("WEG", "ZNC", "END\r"), 0);
    ASSERT_EQ(LoescheProgrammMitZeitstempel("WEG"), 0);

    ASSERT_EQ(ErzeugeProgrammListe(-1), 6);
    const char* alle[] = {"-1", "9", "A", "AB", "B", "_X"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(TVXProgramme[ProgrammIndexListe[i]].Name, alle[i]);
    ASSERT_EQ(ErzeugeProgrammListe(3), 5);
    const char* znx[] = {"-1", "9", "A", "B", "_X"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(TVXProgramme[ProgrammIndexListe[i]].Name, znx[i]);
    EXPECT_EQ(ErzeugeProgrammListe(4), -1);
    EXPECT_EQ(lAnzahlIndexListe.load(), 0);
    EXPECT_EQ(NameSortiertVor("A", "AB"), 1);
    EXPECT_EQ(NameSortiertVor("AB", "A"), 0);
    EXPECT_EQ(NameSortiertVor("A", "A"), 1);
    EXPECT_EQ(NameSortiertVor("\xE4", "A"), 1);  // signed bytes: 0xE4 is negative
}

// The ZNX list for the remote console and the panel page, by general parameter 28.
TEST_F(VerzeichnisTest, ZnxListStates) {
    ASSERT_EQ(Anmelden("ZWEI", "ZNX", "END\r"), 0);
    ASSERT_EQ(Anmelden("EINS", "ZNX", "END\r"), 0);
    ZNXListenZustand.lZNXListeErsteZeile = 5;
    ZNXListenZustand.abZNXListeZeileGelesen[3] = 1;
    std::strcpy(ZNXListenZustand.acZNXListeSuchtext, "EI");
    VaduvProgrammListe.wGeleseneZeilen = 2;
    std::strcpy(VaduvProgrammListe.acSuchBuchstaben, "Z");

    Speichere(AllgParameter[28], 1);
    InitZNXProgrammListe();
    EXPECT_EQ(bZNXListeGueltig.load(), 1);
    EXPECT_EQ(ZNXListenZustand.lZNXListeAnzahl.load(), 2u);
    EXPECT_EQ(ZNXListenZustand.lZNXListeErsteZeile.load(), 0u);
    EXPECT_EQ(ZNXListenZustand.abZNXListeZeileGelesen[3], 0);
    EXPECT_STREQ(ZNXListenZustand.acZNXListeSuchtext, "");
    EXPECT_EQ(VaduvProgrammListe.wProgrammAnzahl.load(), 2);
    EXPECT_EQ(VaduvProgrammListe.wGeleseneZeilen.load(), 0);
    EXPECT_STREQ(VaduvProgrammListe.acSuchBuchstaben, "");
    EXPECT_STREQ(TVXProgramme[ProgrammIndexListe[0]].Name, "EINS");

    Speichere(AllgParameter[28], 0);
    InitZNXProgrammListe();
    EXPECT_EQ(bZNXListeGueltig.load(), 0);
    EXPECT_EQ(ZNXListenZustand.lZNXListeAnzahl.load(), 0u);
    EXPECT_EQ(VaduvProgrammListe.wProgrammAnzahl.load(), 0);
}

// Moving a row towards the end, as the drive parameter layer does before it
// appends a default row; refused where it would leave program memory.
TEST_F(VerzeichnisTest, MovingARowUpKeepsTextAndCode) {
    ASSERT_EQ(Anmelden("P", "ZNC", "JMP E\r$E\rEND\r"), 0);
    const std::string text = Text(0);
    const std::vector<uint16_t> code = Code(0);
    ASSERT_TRUE(ProgrammSpeicherSchiebenHoch(0, 212));
    EXPECT_EQ(TVXProgramme[0].pAsciiA, 212u);
    EXPECT_EQ(TVXProgramme[0].pCodeA, 212u + 16);
    EXPECT_EQ(Text(0), text);
    EXPECT_EQ(Code(0), code);
    EXPECT_EQ(NaechsteFreieAdresse(), 212u + 48);
    EXPECT_FALSE(ProgrammSpeicherSchiebenHoch(0, STANDARD_GROESSE));
    ProgrammSpeicherSchiebenRunter(0, 212);
    EXPECT_EQ(TVXProgramme[0].pAsciiA, 0u);
    EXPECT_EQ(Code(0), code);
}

}  // namespace
