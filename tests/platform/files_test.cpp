#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform_fixture.h"

namespace {

class DateienTest : public PlattformTest {
protected:
    // The names in a folder (to find left temporary files).
    std::vector<std::string> Namen(const std::string& ord) {
        std::vector<std::string> namen;
        for (const auto& e : std::filesystem::directory_iterator(ord)) namen.push_back(e.path().filename());
        return namen;
    }
};

TEST_F(DateienTest, PanelPathsMapIntoTheDataFolder) {
    struct Fall {
        const char* panel;
        const char* linux;
    };
    const Fall faelle[] = {
        {"FlashDrv\\TORVEX\\PROGRAMME\\x.ZNC", "/FlashDrv/TORVEX/PROGRAMME/x.ZNC"},
        {"\\HardDisk\\a.txt", "/HardDisk/a.txt"},
        {"StorageCard\\TORVEX\\", "/StorageCard/TORVEX/"},
        {"FlashDrv/TORVEX\\mixed/b.cfg", "/FlashDrv/TORVEX/mixed/b.cfg"},
        {"FlashDrv\\\\TORVEX\\.\\c", "/FlashDrv/TORVEX/c"},
        {"registry.ini", "/registry.ini"},
        {"FlashDrv\\..\\..\\..\\etc\\passwd", "/etc/passwd"},  // ".." stops at the root
        {"/etc/passwd", "/etc/passwd"},
        {"", ""},
        {"\\", ""},
        {"Name mit Leer\xFC" "zeichen", "/Name mit Leer\xFC" "zeichen"},
    };
    for (const Fall& f : faelle) EXPECT_EQ(LinuxPfad(f.panel), ordner + f.linux) << f.panel;
}

TEST_F(DateienTest, SetDataFolderDropsTrailingSlashes) {
    DatenordnerSetzen(ordner + "//");
    EXPECT_EQ(Datenordner(), ordner);
    EXPECT_EQ(LinuxPfad("a"), ordner + "/a");
}

TEST_F(DateienTest, PreparingANewDataFolderCreatesTheFlashFoldersAndTheRegistryKey) {
    DatenordnerSetzen(Pfad("neu"));
    DatenordnerVorbereiten();
    EXPECT_TRUE(std::filesystem::is_directory(Pfad("neu/FlashDrv/TORVEX/PROGRAMME")));
    RegistryVergessen();  // from the file, not the cache
    EXPECT_TRUE(RegistrySchluesselVorhanden("SOFTWARE\\Varnholt\\TORVEX"));

    // Again on a prepared folder: what is there stays.
    ASSERT_EQ(RegistrySchreiben("SOFTWARE\\Varnholt\\TORVEX", "Version", "6.25"), REG_OK);
    ASSERT_EQ(RegistrySichern(), REG_OK);
    Schreiben(Pfad("neu/FlashDrv/TORVEX/PROGRAMME/P.ZNC"), "x");
    RegistryVergessen();
    DatenordnerVorbereiten();
    RegistryVergessen();
    std::string wert;
    EXPECT_EQ(RegistryLesen("SOFTWARE\\Varnholt\\TORVEX", "Version", wert), REG_OK);
    EXPECT_EQ(wert, "6.25");
    EXPECT_EQ(Inhalt(Pfad("neu/FlashDrv/TORVEX/PROGRAMME/P.ZNC")), "x");
}

TEST_F(DateienTest, StorageCardAnswer) {
    EXPECT_EQ(SpeicherkarteAbfragen(), 0);
    std::filesystem::create_directories(Pfad("StorageCard"));
    Schreiben(Pfad("StorageCard/TORVEX"), "a file is no card folder");
    EXPECT_EQ(SpeicherkarteAbfragen(), 0);
    std::filesystem::remove(Pfad("StorageCard/TORVEX"));
    std::filesystem::create_directories(Pfad("StorageCard/TORVEX"));
    EXPECT_EQ(SpeicherkarteAbfragen(), 200);
    SpeicherkarteAntwortSetzen(0);
    EXPECT_EQ(SpeicherkarteAbfragen(), 0);
    SpeicherkarteAntwortSetzen(250);
    EXPECT_EQ(SpeicherkarteAbfragen(), 250);
    SpeicherkarteAntwortSetzen(-1);
    EXPECT_EQ(SpeicherkarteAbfragen(), 200);
}

TEST_F(DateienTest, AtomicWriteReplacesTheFile) {
    ASSERT_TRUE(OrdnerAnlegen("FlashDrv"));
    Schreiben(Pfad("FlashDrv/k.cfg"), std::string(5000, 'a'));
    std::filesystem::permissions(Pfad("FlashDrv/k.cfg"), std::filesystem::perms(0640));
    std::string neu(147568, '\0');
    for (size_t i = 0; i < neu.size(); ++i) neu[i] = static_cast<char>(i * 7);
    ASSERT_EQ(DateiAtomarSchreiben("FlashDrv\\k.cfg", neu.data(), neu.size()), 0);
    EXPECT_EQ(Inhalt(Pfad("FlashDrv/k.cfg")), neu);
    EXPECT_EQ(std::filesystem::status(Pfad("FlashDrv/k.cfg")).permissions(), std::filesystem::perms(0640))
        << "the new file keeps the rights of the old one";
    EXPECT_EQ(Namen(Pfad("FlashDrv")), std::vector<std::string>{"k.cfg"});

    // A new file, and an empty one.
    ASSERT_EQ(DateiAtomarSchreiben("FlashDrv\\leer", "", 0), 0);
    EXPECT_TRUE(DateiVorhanden("FlashDrv\\leer"));
    EXPECT_EQ(std::filesystem::file_size(Pfad("FlashDrv/leer")), 0u);
}

TEST_F(DateienTest, FailedAtomicWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(OrdnerAnlegen("FlashDrv"));
    const std::string alt(3000, 'o');
    Schreiben(Pfad("FlashDrv/k.cfg"), alt);

    // A process whose file-size limit stops the write in the middle: the
    // write comes back short, then fails.
    int status = ImKind([] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit grenze{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &grenze) != 0) return 10;
        std::string neu(100000, 'n');
        return DateiAtomarSchreiben("FlashDrv\\k.cfg", neu.data(), neu.size()) == -1 ? 0 : 11;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Inhalt(Pfad("FlashDrv/k.cfg")), alt);
    EXPECT_EQ(Namen(Pfad("FlashDrv")), std::vector<std::string>{"k.cfg"}) << "no temporary file is left";

    // The target is a folder: rename refuses, nothing is left behind.
    std::filesystem::create_directories(Pfad("FlashDrv/ordner/x"));
    EXPECT_EQ(DateiAtomarSchreiben("FlashDrv\\ordner", "abc", 3), -1);
    EXPECT_TRUE(std::filesystem::is_directory(Pfad("FlashDrv/ordner/x")));
    EXPECT_EQ(Namen(Pfad("FlashDrv")).size(), 2u);

    // The folder does not exist.
    EXPECT_EQ(DateiAtomarSchreiben("Fehlt\\k.cfg", "abc", 3), -1);
    EXPECT_FALSE(std::filesystem::exists(Pfad("Fehlt")));

    // A read-only folder (only meaningful without root's override).
    if (geteuid() != 0) {
        std::filesystem::permissions(Pfad("FlashDrv"), std::filesystem::perms(0555));
        EXPECT_EQ(DateiAtomarSchreiben("FlashDrv\\k.cfg", "abc", 3), -1);
        std::filesystem::permissions(Pfad("FlashDrv"), std::filesystem::perms(0755));
        EXPECT_EQ(Inhalt(Pfad("FlashDrv/k.cfg")), alt);
    }
}

// A write killed in the middle (here by the file-size limit's signal) leaves
// its temporary file; the clean-up at start removes it and every other left
// temporary file of the helper's pattern in the folders the helper writes, and
// nothing else.
TEST_F(DateienTest, LeftoversOfInterruptedAtomicWritesAreRemoved) {
    std::filesystem::create_directories(Pfad("FlashDrv/TORVEX/PROGRAMME"));
    std::filesystem::create_directories(Pfad("FlashDrv/TORVEX/PROGRAMMEMETADATEN"));
    std::filesystem::create_directories(Pfad("StorageCard/TORVEX/PROGRAMME"));
    std::filesystem::create_directories(Pfad("StorageCard/TORVEX/PROGRAMMEMETADATEN"));
    std::filesystem::create_directories(Pfad("HardDisk"));
    Schreiben(Pfad("FlashDrv/TORVEX/PROGRAMME/A.ZNC"), "alt");

    const int status = ImKind([] {
        signal(SIGXFSZ, SIG_DFL);
        rlimit keinAbbild{0, 0};  // no core file of the killed child
        setrlimit(RLIMIT_CORE, &keinAbbild);
        rlimit grenze{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &grenze) != 0) return 10;
        std::string neu(100000, 'n');
        DateiAtomarSchreiben("FlashDrv\\TORVEX\\PROGRAMME\\A.ZNC", neu.data(), neu.size());
        return 11;  // not reached: SIGXFSZ ends the process in the write
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_EQ(Namen(Pfad("FlashDrv/TORVEX/PROGRAMME")).size(), 2u) << "the killed write left its temporary file";

    struct Fall {
        const char* datei;  // in the data folder
        bool entfernt;
    };
    const Fall faelle[] = {
        {"registry.ini.tmpAb12Z9", true},
        {"FlashDrv/TORVEX/TvxKonfiguration.cfg.tmp000000", true},
        {"FlashDrv/TORVEX/PROGRAMMEMETADATEN/A.txt.tmpzzzzzz", true},
        {"StorageCard/TORVEX/TvxKonfiguration.cfg.tmpQWERTY", true},
        {"StorageCard/TORVEX/PROGRAMME/B.ZTX.tmpa1b2c3", true},
        {"StorageCard/TORVEX/PROGRAMMEMETADATEN/B.txt.tmpXXXXXX", true},
        // Not of the pattern: kept.
        {"FlashDrv/TORVEX/PROGRAMME/C.ZNC", false},
        {"FlashDrv/TORVEX/PROGRAMME/C.tmp", false},
        {"FlashDrv/TORVEX/PROGRAMME/C.tmpABCDE", false},
        {"FlashDrv/TORVEX/PROGRAMME/C.tmpABCDEFG", false},
        {"FlashDrv/TORVEX/PROGRAMME/C.tmpAB-DEF", false},
        {"FlashDrv/TORVEX/PROGRAMME/.tmpABCDEF", false},
        {"FlashDrv/TORVEX/PROGRAMME/C.TMPABCDEF", false},
        {"torvex.lock", false},
        // A folder the helper does not write: user files stay as they are.
        {"HardDisk/notiz.txt.tmpABCDEF", false},
        {"FlashDrv/notiz.tmpABCDEF", false},
    };
    for (const Fall& f : faelle) Schreiben(Pfad(f.datei), "x");
    // A folder of the pattern's name is no temporary file.
    std::filesystem::create_directories(Pfad("FlashDrv/TORVEX/ordner.tmpABCDEF"));

    EXPECT_EQ(AtomarResteEntfernen(), 7);
    for (const Fall& f : faelle) EXPECT_EQ(std::filesystem::exists(Pfad(f.datei)), !f.entfernt) << f.datei;
    EXPECT_TRUE(std::filesystem::is_directory(Pfad("FlashDrv/TORVEX/ordner.tmpABCDEF")));
    EXPECT_EQ(Inhalt(Pfad("FlashDrv/TORVEX/PROGRAMME/A.ZNC")), "alt");
    for (const std::string& name : Namen(Pfad("FlashDrv/TORVEX/PROGRAMME"))) EXPECT_FALSE(IstAtomarRest(name)) << name;
    EXPECT_EQ(AtomarResteEntfernen(), 0) << "nothing left to remove";

    // Without the card's folders, and in an empty data folder, nothing fails.
    std::filesystem::remove_all(Pfad("StorageCard"));
    DatenordnerSetzen(Pfad("leer"));
    EXPECT_EQ(AtomarResteEntfernen(), 0);
}

// The names of the helper's temporary files are recognised as it makes them.
TEST_F(DateienTest, AtomicWriteTemporaryNamesAreRecognised) {
    // What the helper really makes: a file that an interrupted write would leave.
    ASSERT_TRUE(OrdnerAnlegen("FlashDrv"));
    std::string vorlage = Pfad("FlashDrv/k.cfg") + ".tmpXXXXXX";
    const int fd = mkostemp(vorlage.data(), O_CLOEXEC);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(IstAtomarRest(std::filesystem::path(vorlage).filename()));
    EXPECT_EQ(AtomarResteEntfernen("FlashDrv"), 1);
    EXPECT_FALSE(std::filesystem::exists(vorlage));
}

// The data folder's lock: one process at a time holds it; a second process
// on the same folder is told it is taken, one on another folder gets its own,
// and the lock ends with the process that held it.
TEST_F(DateienTest, TheDataFolderLockIsHeldByOneProcessAtATime) {
    // The holder keeps the lock until the parent closes its pipe.
    int bereit[2];
    int ende[2];
    ASSERT_EQ(pipe(bereit), 0);
    ASSERT_EQ(pipe(ende), 0);
    const pid_t halter = fork();
    ASSERT_GE(halter, 0);
    if (halter == 0) {
        close(bereit[0]);
        close(ende[1]);
        const char ergebnis = static_cast<char>('0' + static_cast<int>(DatenordnerSperren()));
        if (write(bereit[1], &ergebnis, 1) != 1) _exit(3);
        char c;
        while (read(ende[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(bereit[1]);
    close(ende[0]);
    char ergebnis = 0;
    ASSERT_EQ(read(bereit[0], &ergebnis, 1), 1);
    close(bereit[0]);
    EXPECT_EQ(ergebnis, '0' + static_cast<int>(DatenordnerSperre::Gesperrt));
    EXPECT_TRUE(std::filesystem::exists(Pfad(DATENORDNER_SPERRDATEI)));

    auto sperreImKind = [this](const std::string& datenordner) {
        const int status = ImKind([&] {
            DatenordnerSetzen(datenordner);
            return static_cast<int>(DatenordnerSperren());
        });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(sperreImKind(ordner), static_cast<int>(DatenordnerSperre::Belegt));
    EXPECT_EQ(sperreImKind(ordner + "/"), static_cast<int>(DatenordnerSperre::Belegt)) << "the same folder";
    // Another folder, created with its parents when missing.
    EXPECT_EQ(sperreImKind(Pfad("neu/daten")), static_cast<int>(DatenordnerSperre::Gesperrt));
    EXPECT_TRUE(std::filesystem::exists(Pfad("neu/daten/") + DATENORDNER_SPERRDATEI));
    // A folder that cannot be created.
    Schreiben(Pfad("datei"), "x");
    EXPECT_EQ(sperreImKind(Pfad("datei/daten")), static_cast<int>(DatenordnerSperre::Fehler));

    // The holder ends: the folder is free again.
    close(ende[1]);
    int status = 0;
    ASSERT_EQ(waitpid(halter, &status, 0), halter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(sperreImKind(ordner), static_cast<int>(DatenordnerSperre::Gesperrt));
}

TEST_F(DateienTest, ReadingFiles) {
    Schreiben(Pfad("a.txt"), "0123456789");
    char puffer[32];
    std::memset(puffer, 'x', sizeof puffer);
    EXPECT_EQ(DateiLesen("\\a.txt", puffer, 4), 4);
    EXPECT_EQ(std::string(puffer, 5), "0123x");
    EXPECT_EQ(DateiLesen("a.txt", puffer, sizeof puffer), 10);
    EXPECT_EQ(std::string(puffer, 10), "0123456789");
    EXPECT_EQ(DateiLesen("fehlt.txt", puffer, sizeof puffer), -1);
    std::filesystem::create_directories(Pfad("ordner"));
    EXPECT_EQ(DateiLesen("ordner", puffer, sizeof puffer), -1);
}

TEST_F(DateienTest, FoldersAndFileExistence) {
    EXPECT_FALSE(OrdnerAnlegen("a\\b")) << "one level only";
    EXPECT_TRUE(OrdnerAnlegen("a"));
    EXPECT_TRUE(OrdnerAnlegen("a")) << "an existing folder counts";
    EXPECT_TRUE(OrdnerAnlegen("a\\b"));
    Schreiben(Pfad("a/datei"), "x");
    EXPECT_FALSE(OrdnerAnlegen("a\\datei"));

    EXPECT_TRUE(DateiVorhanden("a\\datei"));
    EXPECT_FALSE(DateiVorhanden("a\\b")) << "a folder is no file";
    EXPECT_FALSE(DateiVorhanden("a\\fehlt"));
    EXPECT_TRUE(DateiLoeschen("a\\datei"));
    EXPECT_FALSE(DateiVorhanden("a\\datei"));
    EXPECT_FALSE(DateiLoeschen("a\\datei"));
    EXPECT_FALSE(DateiLoeschen("a\\b"));
}

}  // namespace
