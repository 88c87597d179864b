// Program and metadata files, the take-over at start-up (also after the
// process was killed while writing), the program list and the dump.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "core/battery_area.h"
#include "core/history.h"

#include "programs_fixture.h"

namespace {

using DateienTest = ProgrammSpeicherTest;

// The file holds lTextBytes bytes: the text and zero bytes up to a length of
// 3 modulo 4.
TEST_F(DateienTest, ProgramFileHoldsTheTextAndItsPadding) {
    ASSERT_EQ(Anmelden("DREI", "ZTX", "AB\r"), 0);
    ASSERT_EQ(Anmelden("VIER", "ZTX", "ABC\r"), 0);
    ASSERT_EQ(SchreibeProgrammDatei(0), 0);
    ASSERT_EQ(SchreibeProgrammDatei(1), 0);
    EXPECT_EQ(Inhalt(ProgrammDatei("DREI.ZTX")), "AB\r");
    EXPECT_EQ(Inhalt(ProgrammDatei("VIER.ZTX")), std::string("ABC\r\0\0\0", 7));
    EXPECT_EQ(SchreibeProgrammDatei(2), -1);
    ASSERT_EQ(LoescheProgrammDatei(0), 0);
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("DREI.ZTX")));
    EXPECT_EQ(LoescheProgrammDatei(0), 0);  // nothing left to delete
}

// File write failures are reported, and the store keeps no half result.
TEST_F(DateienTest, WriteFailuresAreReported) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "END\r"), 0);
    std::filesystem::remove_all(Pfad("FlashDrv/TORVEX/PROGRAMME"));
    Schreiben(Pfad("FlashDrv/TORVEX/PROGRAMME"), "kein Ordner");
    EXPECT_EQ(SchreibeProgrammDatei(0), -1);
    EXPECT_EQ(KopiereProgramm("MAIN", "KOPIE"), PROGRAMMDATEI_FEHLER);
    EXPECT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_EQ(BenenneProgrammUm("MAIN", "NEU"), PROGRAMMDATEI_FEHLER);
    EXPECT_STREQ(TVXProgramme[0].Name, "MAIN");
    std::strcpy(acProgrammName, "MAIN");
    std::strcpy(acMetadatenText, "x");
    std::filesystem::remove_all(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN"));
    EXPECT_EQ(SchreibeMetadatenDatei(), -1);
}

TEST_F(DateienTest, MetadataFiles) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "END\r"), 0);
    std::strcpy(acProgrammName, "MAIN");
    std::strcpy(acMetadatenText, "Notiz zum Programm");
    ASSERT_EQ(SchreibeMetadatenDatei(), 0);
    EXPECT_EQ(Inhalt(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN/MAIN.txt")), "Notiz zum Programm");
    std::memset(acMetadatenText, 'x', sizeof acMetadatenText);
    EXPECT_EQ(LeseMetadatenDatei(), 18);
    EXPECT_EQ(std::string(acMetadatenText, 22), std::string("Notiz zum Programm\0\0\0\0", 22));

    // At most 4096 bytes are read.
    Schreiben(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN/MAIN.txt"), std::string(5000, 'm'));
    EXPECT_EQ(LeseMetadatenDatei(), 4096);
    EXPECT_EQ(acMetadatenText[4095], 'm');
    EXPECT_EQ(acMetadatenText[4096], 0);

    // A rename leaves the metadata under the old name; reading for the new
    // name finds no file and leaves the buffer as it was.
    Schreiben(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN/MAIN.txt"), "alt");
    ASSERT_EQ(BenenneProgrammUm("MAIN", "NEU"), 0);
    std::strcpy(acProgrammName, "NEU");
    std::strcpy(acMetadatenText, "vorher");
    EXPECT_EQ(LeseMetadatenDatei(), -1);
    EXPECT_STREQ(acMetadatenText, "vorher");
    EXPECT_TRUE(std::filesystem::exists(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN/MAIN.txt")));

    // Deleting the program deletes the metadata file of its name.
    Schreiben(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN/NEU.txt"), "neu");
    ASSERT_EQ(LoescheProgramm("NEU"), 0);
    EXPECT_FALSE(std::filesystem::exists(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN/NEU.txt")));
    EXPECT_FALSE(std::filesystem::exists(ProgrammDatei("NEU.ZNC")));

    Schreiben(ProgrammDatei("A.ZNC"), "a");
    Schreiben(ProgrammDatei("B.TXT"), "b");
    EXPECT_EQ(LoescheAlleProgrammDateien(), 0);
    EXPECT_EQ(LoescheAlleMetadatenDateien(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(Pfad("FlashDrv/TORVEX/PROGRAMME")));
    EXPECT_TRUE(std::filesystem::is_empty(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN")));
}

// The take-over registers every "*.Z??" file in the order the folder lists
// them, with upper-cased names and types; a missing final line end is added,
// CR LF becomes CR; a text that fails its check stays in the folder only.
TEST_F(DateienTest, TakeOverRegistersTheProgramFiles) {
    Schreiben(ProgrammDatei("OHNEENDE.ZTX"), "A\rB");
    Schreiben(ProgrammDatei("CRLF.ZNC"), "JMP E\r\n$E\r\nEND\r\n");
    Schreiben(ProgrammDatei("a.zxm"), "1\x1F" "kle\r");
    Schreiben(ProgrammDatei("A.ZXM"), "1\x1F" "gro\r");
    Schreiben(ProgrammDatei("FEHLER.ZNC"), "JMP X\r");
    Schreiben(ProgrammDatei("LIESMICH.TXT"), "nein\r");
    Schreiben(ProgrammDatei("ABCDEFGHIJKLMNOPQRSTU.ZNC"), "END\r");
    Schreiben(ProgrammDatei("GEPOLSTERT.ZTX"), std::string("X\r\0\0\0\0\0\0\0\0\0\0\0", 13));
    std::filesystem::create_directories(ProgrammDatei("ORDNER.ZNC"));

    EXPECT_EQ(LadeProgrammDateien(), 5);
    ASSERT_EQ(lAnzahlProgramme.load(), 5);
    const char* namen[] = {"A", "CRLF", "GEPOLSTERT", "OHNEENDE", "A"};
    const char* typen[] = {"ZXM", "ZNC", "ZTX", "ZTX", "ZXM"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(TVXProgramme[i].Name, namen[i]);
        EXPECT_STREQ(TVXProgramme[i].Typ, typen[i]);
    }
    EXPECT_EQ(Text(0), std::string("1\x1F" "gro\r\0", 7));
    EXPECT_EQ(Text(4), std::string("1\x1F" "kle\r\0", 7));
    EXPECT_EQ(Text(1), std::string("JMP E\r$E\rEND\r\0\0", 15));
    EXPECT_EQ(Code(1), (std::vector<uint16_t>{11, 6, 1, 0, 10, 0, 12, 4, 2, 1, 13, 4, 3, 0, 0}));
    EXPECT_EQ(Text(2), std::string("X\r\0", 3));
    EXPECT_EQ(Text(3), std::string("A\rB\r\0\0\0", 7));
    EXPECT_EQ(SucheProgrammIndex("A"), 0);
    EXPECT_EQ(SucheProgrammIndex("FEHLER"), -1);
    EXPECT_TRUE(std::filesystem::exists(ProgrammDatei("FEHLER.ZNC")));

    // Written back, the CR LF program has CR line ends only.
    ASSERT_EQ(SchreibeProgrammDatei(1), 0);
    EXPECT_EQ(Inhalt(ProgrammDatei("CRLF.ZNC")), std::string("JMP E\r$E\rEND\r\0\0", 15));
}

// A file the take-over refuses stays on disk and leaves a message history
// entry: its file name (cut to 20 characters) and the number of the refusal.
TEST_F(DateienTest, AFileThatFailsItsTakeOverLeavesAMessageHistoryEntry) {
    // The message ring of a battery-backed area of this test's own.
    auto bereich = std::make_unique<tRemanentBereich>();
    int32_t* const alterIndex = pMeldungsHistorieIndex;
    MeldungsHistorieEintrag* const alteHistorie = MeldungsHistorie;
    pMeldungsHistorieIndex = &bereich->lMeldungsHistorieIndex;
    MeldungsHistorie = bereich->MeldungsHistorie;

    struct Fall {
        const char* datei;
        std::string inhalt;
        const char* eintrag;  // program name of the entry; null: taken over, no entry
        int32_t nummer;
        char art = 'f';       // 'f' a file, 'd' a folder, 'p' a named pipe
    };
    const bool ohneRoot = geteuid() != 0;  // root reads every file
    const Fall faelle[] = {
        {"ABCDEFGHIJKLMNOPQRSTU.ZNC", "END\r", "ABCDEFGHIJKLMNOPQRST", 87},  // name part of 21 characters
        {"DIR.ZNC", "", "DIR.ZNC", ANMELDUNG_ZU_LANG, 'd'},                 // a folder cannot be read as a file
        {"FEHLER.ZNC", "JMP X\r", "FEHLER.ZNC", ANMELDUNG_FEHLER},         // the check refuses it
        {"GUT.ZNC", "END\r", nullptr, 0},
        {"KEINZUGRIFF.ZNC", "END\r", ohneRoot ? "KEINZUGRIFF.ZNC" : nullptr, ANMELDUNG_ZU_LANG},
        {"ROHR.ZNC", "", "ROHR.ZNC", ANMELDUNG_ZU_LANG, 'p'},  // never opened: the start would wait for a writer
        {"ZULANG.ZTX", std::string(499999, 'z'), "ZULANG.ZTX", ANMELDUNG_ZU_LANG},  // does not fit the buffer
    };
    for (const Fall& f : faelle) {
        if (f.art == 'd') {
            std::filesystem::create_directories(ProgrammDatei(f.datei));
        } else if (f.art == 'p') {
            ASSERT_EQ(mkfifo(ProgrammDatei(f.datei).c_str(), 0644), 0);
        } else {
            Schreiben(ProgrammDatei(f.datei), f.inhalt);
        }
    }
    std::filesystem::permissions(ProgrammDatei("KEINZUGRIFF.ZNC"), std::filesystem::perms::none);

    const int32_t angemeldet = LadeProgrammDateien();
    std::filesystem::permissions(ProgrammDatei("KEINZUGRIFF.ZNC"), std::filesystem::perms(0644));

    std::vector<const Fall*> erwartet;
    for (const Fall& f : faelle)
        if (f.eintrag != nullptr) erwartet.push_back(&f);
    EXPECT_EQ(angemeldet, static_cast<int32_t>(std::size(faelle) - erwartet.size()));
    EXPECT_EQ(Lade(*pMeldungsHistorieIndex), static_cast<int32_t>(erwartet.size()));
    for (size_t i = 0; i < erwartet.size(); ++i) {
        // The first refusal is the oldest entry.
        const MeldungsHistorieEintrag e = HoleMeldungsEintrag(static_cast<int32_t>(erwartet.size() - i));
        EXPECT_STREQ(e.acProgramm, erwartet[i]->eintrag) << erwartet[i]->datei;
        EXPECT_EQ(e.lMeldungsnummer, erwartet[i]->nummer) << erwartet[i]->datei;
    }
    // The entry reads as its file name and number.
    char text[MELDUNGSTEXT_GROESSE];
    FormatiereMeldung(text, HoleMeldungsEintrag(static_cast<int32_t>(erwartet.size()) - 2));
    EXPECT_EQ(std::string(text).rfind("FEHLER.ZNC.ZXM : 81 - ", 0), 0u) << text;
    // Every file stays on disk.
    for (const Fall& f : faelle) EXPECT_TRUE(std::filesystem::exists(ProgrammDatei(f.datei))) << f.datei;

    pMeldungsHistorieIndex = alterIndex;
    MeldungsHistorie = alteHistorie;
}

// A file whose text does not fit the transfer buffer is not taken over; one
// that just fits is.
TEST_F(DateienTest, TakeOverOfLongFiles) {
    std::string passt(499997, 'p');
    passt += '\r';
    Schreiben(ProgrammDatei("PASST.ZTX"), passt + std::string(3, '\0'));
    Schreiben(ProgrammDatei("ZULANG.ZTX"), std::string(499999, 'z'));
    EXPECT_EQ(LadeProgrammDateien(), 1);
    ASSERT_EQ(lAnzahlProgramme.load(), 1);
    EXPECT_STREQ(TVXProgramme[0].Name, "PASST");
    EXPECT_EQ(TVXProgramme[0].lTextBytes, 499999u);
    // Its own file is taken over again.
    ASSERT_EQ(SchreibeProgrammDatei(0), 0);
    SpeicherZuruecksetzen();
    std::filesystem::remove(ProgrammDatei("ZULANG.ZTX"));
    EXPECT_EQ(LadeProgrammDateien(), 1);
}

// The program list: every row but the DEL rows, ZDR rows included.
TEST_F(DateienTest, ProgramList) {
    char liste[256];
    EXPECT_EQ(SendeProgrammListe(liste, sizeof liste), 0u);
    EXPECT_STREQ(liste, "");
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "JMP E\r$E\rEND\r"), 0);
    ASSERT_EQ(Anmelden("AX01", "ZDR", "X\r"), 0);
    ASSERT_EQ(Anmelden("ALT", "ZNC", "END\r"), 0);
    ASSERT_EQ(LoescheProgrammMitZeitstempel("ALT"), 0);
    const size_t n = SendeProgrammListe(liste, sizeof liste);
    EXPECT_STREQ(liste, "MAIN.ZNC,0,3,15;AX01.ZDR,0,1,3;");
    EXPECT_EQ(n, std::strlen(liste));
    // Only whole entries fit into a short buffer.
    char kurz[24];
    EXPECT_EQ(SendeProgrammListe(kurz, sizeof kurz), 16u);
    EXPECT_STREQ(kurz, "MAIN.ZNC,0,3,15;");
}

TEST_F(DateienTest, DirectoryDump) {
    ASSERT_EQ(Anmelden("MAIN", "ZNC", "JMP E\r$E\rEND\r"), 0);
    ASSERT_EQ(Anmelden("NOTIZ", "ZTX", "AB\r"), 0);
    ASSERT_EQ(LoescheProgrammMitZeitstempel("NOTIZ"), 0);
    std::vector<char> puffer(8192, '#');
    const size_t n = ProgrammVerzeichnisDump(puffer.data(), puffer.size());
    const std::string dump(puffer.data(), n);
    EXPECT_EQ(dump.rfind("\r\nAnzahl Programme           : 2 \r\nAdresse Verzeichnis        : ", 0), 0u) << dump;
    const std::string zeilen =
        "TVXProgramme[000].Name(Status) : MAIN.ZNC  (0)\r\n"
        "TVXProgramme[000].Ascii A - E  : 00000000  -  0000000F\r\n"
        "TVXProgramme[000].Code  A - E  : 00000010  -  0000002C\r\n"
        "\r\n"
        "TVXProgramme[001].Name(Status) : ";
    EXPECT_NE(dump.find(zeilen), std::string::npos) << dump;
    EXPECT_NE(dump.find(".DEL  (0)\r\nTVXProgramme[001].Ascii A - E  : 00000030  -  00000033\r\n\r\n"),
              std::string::npos);
    const std::string hex =
        "00000000 : 4A4D 5020 450D 2445 0D45 4E44 0D00 0000  | JMP E.$E.END....\r\n"
        "00000010 : 0B00 0600 0100 0000 0A00 0000 0C00 0400  | ................\r\n"
        "00000020 : 0200 0100 0D00 0400 0300 0000 0000 0000  | ................\r\n"
        "00000030 : 4142 0D00 0000 0000 0000 0000 0000 0000  | AB..............\r\n"
        "\x03";
    ASSERT_GE(dump.size(), hex.size());
    EXPECT_EQ(dump.substr(dump.size() - hex.size()), hex);
    EXPECT_EQ(puffer[n], 0);

    // A short buffer: whole lines, the ETX, and nothing behind the buffer.
    std::vector<char> kurz(300 + 16, '#');
    const size_t k = ProgrammVerzeichnisDump(kurz.data(), 300);
    EXPECT_LT(k, 300u);
    EXPECT_EQ(kurz[k - 1], '\x03');
    EXPECT_EQ(kurz[k - 2], '\n');
    EXPECT_EQ(kurz[k], 0);
    for (size_t i = 300; i < kurz.size(); ++i) EXPECT_EQ(kurz[i], '#');
}

// Program files written, the process killed while it rewrites a file, then a
// restart: the programs are taken over again, every file whole, and the
// program list reads as before.
TEST_F(DateienTest, ProgramsSurviveAKilledProcess) {
    int rohr[2];
    ASSERT_EQ(pipe(rohr), 0);
    const pid_t kind = fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        close(rohr[0]);
        int ok = Anmelden("MAIN", "ZNC", "JMP E\r$E\rEND\r") == 0 && SchreibeProgrammDatei(0) == 0;
        ok = ok && Anmelden("TEXT", "ZTX", "LINE1\r\nLINE\r\n") == 0 && SchreibeProgrammDatei(1) == 0;
        ok = ok && KopiereProgramm("MAIN", "KOPIE") == 0;
        ok = ok && Anmelden("LOOP", "ZTX", "EINS\r") == 0 && Anmelden("LOOP", "ZTX", "ZWEI ZWEI\r") == 0;
        const char bereit = ok ? 'j' : 'n';
        if (write(rohr[1], &bereit, 1) != 1) _exit(3);
        for (;;) {
            SchreibeProgrammDatei(3);
            SchreibeProgrammDatei(4);
        }
    }
    close(rohr[1]);
    char bereit = 0;
    ASSERT_EQ(read(rohr[0], &bereit, 1), 1);
    close(rohr[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(kind, SIGKILL);
    int status = 0;
    waitpid(kind, &status, 0);
    ASSERT_EQ(bereit, 'j');
    ASSERT_TRUE(WIFSIGNALED(status));

    // The restart: an empty store, the take-over of the folder.
    SpeicherZuruecksetzen();
    std::memset(pProgrammSpeicherAnfang, 0, STANDARD_GROESSE);
    EXPECT_EQ(LadeProgrammDateien(), 4);
    ASSERT_EQ(lAnzahlProgramme.load(), 4);
    char liste[256];
    SendeProgrammListe(liste, sizeof liste);
    const std::string l = liste;
    const bool eins = l == "KOPIE.ZNC,0,3,15;LOOP.ZTX,0,1,7;MAIN.ZNC,0,3,15;TEXT.ZTX,0,2,11;";
    const bool zwei = l == "KOPIE.ZNC,0,3,15;LOOP.ZTX,0,1,11;MAIN.ZNC,0,3,15;TEXT.ZTX,0,2,11;";
    EXPECT_TRUE(eins || zwei) << l;
    EXPECT_EQ(Code(0), (std::vector<uint16_t>{11, 6, 1, 0, 10, 0, 12, 4, 2, 1, 13, 4, 3, 0, 0}));
    EXPECT_EQ(Code(2), Code(0));
    EXPECT_EQ(Text(3), std::string("LINE1\rLINE\r\0", 12).substr(0, 11));
}

}  // namespace
