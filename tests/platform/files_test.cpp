#include <signal.h>
#include <sys/resource.h>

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
