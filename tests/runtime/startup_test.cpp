// The start-up of the main window, its fields and colours, and the program as
// a whole (the real executable in a child process).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "runtime/start_sequence.h"
#include "runtime/startup.h"
#include "core/texts.h"
#include "platform/cp3api.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "service/pc_client.h"
#include "platform/shared.h"
#include "support/temp_data_folder.h"

extern char** environ;

namespace {

constexpr tFarbe GRAU{211, 211, 211};
constexpr tFarbe DUNKELGRAU{128, 128, 128};
constexpr tFarbe SCHWARZ{0, 0, 0};
constexpr tFarbe WEISS{255, 255, 255};
constexpr tFarbe DUNKELBLAU{0, 0, 139};
constexpr tFarbe MAGENTA{255, 0, 255};
constexpr tFarbe GRUEN{0, 255, 0};
constexpr tFarbe ROT{255, 0, 0};
constexpr tFarbe GELB{255, 255, 0};
constexpr tFarbe HELLBLAU{135, 206, 250};

const char* const TITEL = " TORVEX Vaduv V6.25";

// Colours as "background/text" in r,g,b, for readable comparisons.
std::string Farben(tFeldFarben f) {
    auto rgb = [](tFarbe c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    return rgb(f.hintergrund) + "/" + rgb(f.text);
}

std::string Feld(AnzeigeFeld feld) {
    char text[512];
    AnzeigeTextHolen(feld, text, sizeof text);
    return text;
}

class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        alterOrdner = Datenordner();
        ordner = std::string(TVX_TEST_TMP) + "/startup/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner);
        Cp3Freigeben();
        SichtenVergessen();
        DatenordnerSetzen(ordner);
        RegistryVergessen();
        SpeicherkarteAntwortSetzen(-1);
        QuitZuruecksetzen();
        Layoutvariante = 1;
        Speichermedium = 0;
        wcProduktPfad[0] = 0;
        wcProgrammePfad[0] = 0;
        wcMetadatenPfad[0] = 0;
        HauptfensterHoehe = 600;
        Betriebsart = 0;
        Startsequenzschritt = 1;
        FehlerZustandLoeschen();
        for (int f = 0; f < ANZAHL_FELDER; ++f) AnzeigeTextSetzen(static_cast<AnzeigeFeld>(f), "");
    }

    void TearDown() override {
        Cp3Freigeben();
        SichtenVergessen();
        Cp3AnteileZuruecksetzen();
        RegistryVergessen();
        SpeicherkarteAntwortSetzen(-1);
        QuitZuruecksetzen();
        Layoutvariante = 1;
        HauptfensterHoehe = 600;
        Betriebsart = 0;
        Startsequenzschritt = 1;
        FehlerZustandLoeschen();
        Speichere(Systemkonfiguration.bStartMerker, 0);
        DatenordnerSetzen(alterOrdner);
    }

    std::string ordner;
    std::string alterOrdner;
};

TEST_F(StartTest, LayoutVariantByClientHeight) {
    struct Fall {
        int hoehe;
        uint32_t variante;
    };
    const Fall faelle[] = {{0, 0},   {240, 0}, {241, 1}, {272, 1}, {273, 2},   {480, 2},
                           {481, 3}, {600, 3}, {601, 1}, {768, 1}, {-5, 0}};
    for (const Fall& f : faelle) {
        Layoutvariante = 1;
        BestimmeLayoutvariante(0, 0, 800, f.hoehe);
        EXPECT_EQ(Layoutvariante.load(), f.variante) << f.hoehe;
    }
    // 601 and more keep what the variant holds.
    Layoutvariante = 2;
    BestimmeLayoutvariante(0, 0, 800, 601);
    EXPECT_EQ(Layoutvariante.load(), 2u);
}

TEST_F(StartTest, StorageMediumByAnswerByte) {
    struct Fall {
        int antwort;
        uint16_t medium;
    };
    const Fall faelle[] = {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {255, 2}};
    for (const Fall& f : faelle) {
        SpeicherkarteAntwortSetzen(f.antwort);
        EXPECT_EQ(HoleSpeichermedium(), f.medium) << f.antwort;
    }
    SpeicherkarteAntwortSetzen(-1);
    EXPECT_EQ(HoleSpeichermedium(), 0);  // no card folder in the data folder
    std::filesystem::create_directories(ordner + "/StorageCard/TORVEX");
    EXPECT_EQ(HoleSpeichermedium(), 2);
}

TEST_F(StartTest, StateLineNamesStateAndStartStep) {
    struct Fall {
        uint32_t zustand;
        uint32_t schritt;
        const char* zeile;
    };
    const Fall faelle[] = {
        {0, 4, "mache Initialisierung - TVX_SS_PRUEFE_CANBUS_DOPPELT_ID_SENDE_SDO_LESETELEGRAMME"},
        {0, 15, "mache Initialisierung - TVX_SS_WECHSLE_ZUR_BETERIEBSART_GRUNDSTELLUNG"},
        {0, 0, "mache Initialisierung - "},
        {0, 99, "mache Initialisierung - "},
        {1, 4, "Grundstellung"},
        {3, 1, "TVX_MANUELLE_BEDIENUNG_FAHRE_ACHSEN"},
        {17, 1, "AUTOMATIK St\xF6rung erkannt"},
        {20, 1, "Fahre Achsen \xFC" "ber WINTVX-Manuell"},
        {37, 1, "SLAVE-Betriebsart St\xF6rung erkannt"},
        // No record: the text of the last record.
        {4, 1, "SLAVE-Betriebsart mit ST\xD6RUNG GESTOPPT"},
        {14, 1, "SLAVE-Betriebsart mit ST\xD6RUNG GESTOPPT"},
        {39, 1, "SLAVE-Betriebsart mit ST\xD6RUNG GESTOPPT"},
    };
    for (const Fall& f : faelle) {
        Betriebsart = f.zustand;
        Startsequenzschritt = f.schritt;
        ZeigeBetriebsart();
        EXPECT_EQ(Feld(FELD_ZUSTAND), f.zeile) << f.zustand << "/" << f.schritt;
    }
    Betriebsart = 4;
    EXPECT_STREQ(HoleBetriebsartText(), "SLAVE-Betriebsart mit ST\xD6RUNG GESTOPPT");
    Betriebsart = 0;
    EXPECT_STREQ(HoleBetriebsartText(), "mache Initialisierung - %s");
}

TEST_F(StartTest, StatusLinesShowTextsAndTableTexts) {
    ZeigeStatuszeile1("Achse 3 nicht bereit");
    ZeigeStatuszeile2("E100 : %s %d");  // shown as it stands
    EXPECT_EQ(Feld(FELD_STATUS1), "Achse 3 nicht bereit");
    EXPECT_EQ(Feld(FELD_STATUS2), "E100 : %s %d");

    const std::string lang(300, 'x');
    ZeigeStatuszeile2(lang.c_str());
    EXPECT_EQ(Feld(FELD_STATUS2), std::string(128, 'x'));

    static const TextSatzZweisprachig tabelle[2] = {
        {0, "erster Text", "first text"},
        {0, "zweiter Text %d", "second text %d"},
    };
    const int32_t sprache = Lade(AllgParameter[0]);
    Speichere(AllgParameter[0], 1);  // German
    ZeigeTabellenText(tabelle, 1, 2);
    EXPECT_EQ(Feld(FELD_STATUS1), "zweiter Text %d");
    ZeigeTabellenText(tabelle, 2, 2);
    EXPECT_EQ(Feld(FELD_STATUS1), "kein Text definiert");
    Speichere(AllgParameter[0], 2);  // English
    ZeigeTabellenText(tabelle, 0, 2);
    EXPECT_EQ(Feld(FELD_STATUS1), "first text");
    Speichere(AllgParameter[0], sprache);
}

TEST_F(StartTest, ColoursOfTheFields) {
    // Title, button and the plain fields.
    for (uint32_t v : {0u, 3u}) {
        Layoutvariante = v;
        EXPECT_EQ(Farben(HauptfensterFarbe(FELD_TITEL)), Farben({DUNKELBLAU, WEISS}));
        EXPECT_EQ(Farben(HauptfensterFarbe(FELD_BEENDEN)), Farben({GRAU, SCHWARZ}));
        for (AnzeigeFeld f : {FELD_ECKE, FELD_PCLINK, FELD_MELDUNGEN}) {
            EXPECT_EQ(Farben(HauptfensterFarbe(f)), Farben({GRAU, SCHWARZ})) << f;
        }
    }

    // State line by state.
    struct Fall {
        uint32_t zustand;
        tFarbe hintergrund;
    };
    const Fall faelle[] = {{0, MAGENTA}, {1, GRUEN},  {15, GRUEN}, {9, ROT},    {17, ROT},  {18, ROT},
                           {19, ROT},    {10, GELB},  {11, GELB},  {12, GELB},  {13, GELB}, {16, GELB},
                           {2, GRAU},    {3, GRAU},   {4, GRAU},   {14, GRAU},  {20, GRAU}, {31, GRAU}};
    for (uint32_t v : {1u, 2u, 3u}) {
        Layoutvariante = v;
        for (const Fall& f : faelle) {
            Betriebsart = f.zustand;
            EXPECT_EQ(Farben(HauptfensterFarbe(FELD_ZUSTAND)), Farben({f.hintergrund, SCHWARZ})) << v << "/" << f.zustand;
        }
    }
    // Variant 0: grey in every state, with and without error.
    Layoutvariante = 0;
    for (uint32_t z = 0; z <= 40; ++z) {
        Betriebsart = z;
        Fehlernummer = 0;
        EXPECT_EQ(Farben(HauptfensterFarbe(FELD_ZUSTAND)), Farben({GRAU, SCHWARZ})) << z;
        EXPECT_EQ(Farben(HauptfensterFarbe(FELD_STATUS1)), Farben({GRAU, DUNKELGRAU})) << z;
        Fehlernummer = 100;
        EXPECT_EQ(Farben(HauptfensterFarbe(FELD_ZUSTAND)), Farben({GRAU, SCHWARZ})) << z;
        EXPECT_EQ(Farben(HauptfensterFarbe(FELD_STATUS2)), Farben({GRAU, SCHWARZ})) << z;
    }
    // Status lines by the error number.
    for (uint32_t v : {1u, 3u}) {
        Layoutvariante = v;
        for (AnzeigeFeld f : {FELD_STATUS1, FELD_STATUS2}) {
            Fehlernummer = 0;
            EXPECT_EQ(Farben(HauptfensterFarbe(f)), Farben({GRAU, DUNKELGRAU}));
            Fehlernummer = 509;
            EXPECT_EQ(Farben(HauptfensterFarbe(f)), Farben({HELLBLAU, SCHWARZ}));
        }
    }
    Fehlernummer = 0;
}

TEST_F(StartTest, RefusedCarveStopsTheStartUpBeforeAnyLaterStep) {
    Cp3AnteileSetzen(207679, 131072);
    Speichere(Systemkonfiguration.bStartMerker, 0);
    HauptfensterHoehe = 240;
    EXPECT_EQ(HauptfensterErzeugen(), -1);
    EXPECT_EQ(StartAbbruchGrund(), ENDE_BATTERIE_RAM);
    EXPECT_STREQ(LetzteMeldung(), "zu wenig batteriegepuffertes RAM\nnot enough RAM with battery");
    EXPECT_STREQ(wcProduktPfad, "");
    EXPECT_STREQ(wcMetadatenPfad, "");
    EXPECT_EQ(Layoutvariante.load(), 1u);
    EXPECT_EQ(Lade(Systemkonfiguration.bStartMerker), 0);
    EXPECT_EQ(Feld(FELD_TITEL), "");
    EXPECT_EQ(Feld(FELD_BEENDEN), "");
    EXPECT_FALSE(std::filesystem::exists(ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN"));
    EXPECT_EQ(RemanentBereich, nullptr);
}

TEST_F(StartTest, AcceptedCarveRunsEveryStep) {
    struct Fall {
        bool karte;
        int hoehe;
        const char* produkt;
        const char* programme;
        const char* metadaten;
        const char* ordnerAufPlatte;
        uint32_t variante;
    };
    const Fall faelle[] = {
        {false, 272, "FlashDrv\\TORVEX\\", "FlashDrv\\TORVEX\\PROGRAMME\\",
         "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\", "/FlashDrv/TORVEX/PROGRAMMEMETADATEN", 1},
        {true, 480, "StorageCard\\TORVEX\\", "StorageCard\\TORVEX\\PROGRAMME\\",
         "StorageCard\\TORVEX\\PROGRAMMEMETADATEN\\", "/StorageCard/TORVEX/PROGRAMMEMETADATEN", 2},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.produkt);
        Cp3Freigeben();
        SichtenVergessen();
        DatenordnerVorbereiten();
        if (f.karte) std::filesystem::create_directories(ordner + "/StorageCard/TORVEX/PROGRAMME");
        Cp3AnteileSetzen(207680, 131072);
        Speichere(Systemkonfiguration.bStartMerker, 0);
        for (int feld = 0; feld < ANZAHL_FELDER; ++feld) AnzeigeTextSetzen(static_cast<AnzeigeFeld>(feld), "alt");
        HauptfensterHoehe = f.hoehe;

        ASSERT_EQ(HauptfensterStartschritte(), 0);
        EXPECT_EQ(StartAbbruchGrund(), ENDE_NORMAL);
        EXPECT_NE(RemanentBereich, nullptr);
        EXPECT_EQ(Speichermedium.load(), f.karte ? 2 : 0);
        EXPECT_STREQ(wcProduktPfad, f.produkt);
        EXPECT_STREQ(wcProgrammePfad, f.programme);
        EXPECT_STREQ(wcMetadatenPfad, f.metadaten);
        EXPECT_TRUE(std::filesystem::is_directory(ordner + f.ordnerAufPlatte));
        EXPECT_EQ(Layoutvariante.load(), f.variante);
        EXPECT_EQ(Lade(Systemkonfiguration.bStartMerker), 1);
        EXPECT_EQ(Feld(FELD_TITEL), TITEL);
        EXPECT_EQ(Feld(FELD_BEENDEN), "X");
        EXPECT_EQ(Feld(FELD_ECKE), "");
        EXPECT_EQ(Feld(FELD_PCLINK), "");
        // The version check has run: the registry holds this version.
        std::string version;
        EXPECT_EQ(RegistryLesen(REGISTRY_SCHLUESSEL, "Version", version), REG_OK);
        EXPECT_EQ(version, "6.25");
    }
}

TEST_F(StartTest, ProgrammaticAndConfirmedExitPostTheQuitMessage) {
    bProgrammEndeAngefordert = 1;
    BeendeProgramm();
    EXPECT_EQ(bProgrammEndeAngefordert.load(), 0);
    EXPECT_TRUE(QuitGepostet());
    QuitZuruecksetzen();
    EXPECT_FALSE(QuitGepostet());
    BeendenBestaetigt();
    EXPECT_TRUE(QuitGepostet());
}

// ---- the real executable ----------------------------------------------------------------

struct Kind {
    pid_t pid = -1;
    int aus = -1;  // its stdout
    int err = -1;  // its stderr
    std::string ausText;
    std::string errText;

    ~Kind() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (aus >= 0) close(aus);
        if (err >= 0) close(err);
    }

    void Starten(const std::vector<std::string>& umgebung) {
        // The environment is built before the fork: the child only execs.
        std::vector<std::string> texte;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string eintrag = *e;
            if (eintrag.rfind("TVX_", 0) == 0) continue;
            texte.push_back(eintrag);
        }
        for (const std::string& u : umgebung) texte.push_back(u);
        std::vector<char*> envp;
        for (std::string& t : texte) envp.push_back(t.data());
        envp.push_back(nullptr);
        std::string programm = TVX_BINARY;
        char* argv[] = {programm.data(), nullptr};

        int ausRohr[2];
        int errRohr[2];
        ASSERT_EQ(pipe2(ausRohr, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(errRohr, O_CLOEXEC), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(ausRohr[1], 1);
            dup2(errRohr[1], 2);
            execve(programm.c_str(), argv, envp.data());
            _exit(127);
        }
        close(ausRohr[1]);
        close(errRohr[1]);
        aus = ausRohr[0];
        err = errRohr[0];
    }

    // Waits up to `ms` for output and takes what has come.
    void Abholen(int ms) {
        if (aus < 0 && err < 0) {
            usleep(static_cast<useconds_t>(ms) * 1000);
            return;
        }
        pollfd fds[2] = {{aus, POLLIN, 0}, {err, POLLIN, 0}};
        if (poll(fds, 2, ms) <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char puffer[4096];
            const ssize_t n = read(fds[i].fd, puffer, sizeof puffer);
            if (n > 0) {
                (i == 0 ? ausText : errText).append(puffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                (i == 0 ? aus : err) = -1;
            }
        }
    }

    // Reads both outputs until `bis` returns true, both pipes are closed or the
    // time is up; returns `bis()`.
    template <typename F>
    bool LesenBis(F bis, int sekunden) {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekunden);
        while (!bis()) {
            if (aus < 0 && err < 0) return false;
            if (std::chrono::steady_clock::now() >= ende) return false;
            Abholen(50);
        }
        return true;
    }

    // Waits for the end of the child; -1 on time-out, else the wait status.
    int Warten(int sekunden) {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekunden);
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return status;
            }
            if (std::chrono::steady_clock::now() > ende) return -1;
            Abholen(20);
        }
    }
};

std::string KindOrdner(const char* name) {
    const std::string ordner = std::string(TVX_TEST_TMP) + "/startup/" + name;
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner);
    return ordner;
}

int32_t PortBasisWert() { return 30000 + getpid() % 20000; }
std::string PortBasis() { return "TVX_PORT_BASE=" + std::to_string(PortBasisWert()); }

TEST(TorvexProgramm, TooLittleBatteryRamEndsTheProgramWithItsMessage) {
    const std::string ordner = KindOrdner("programm_zu_wenig_ram");
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, "TVX_RAM_PLC=207679", PortBasis(), "TVX_PANEL=none"});
    const int status = kind.Warten(30);
    ASSERT_NE(status, -1) << "the program did not end";
    kind.LesenBis([] { return false; }, 1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ENDE_BATTERIE_RAM) << "a refused start is no clean stop";
    EXPECT_NE(kind.errText.find("zu wenig batteriegepuffertes RAM"), std::string::npos) << kind.errText;
    EXPECT_EQ(kind.ausText.find(TITEL), std::string::npos);
    // No later step ran: the metadata folder was never created.
    EXPECT_FALSE(std::filesystem::exists(ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN"));
}

TEST(TorvexProgramm, ANamedCanInterfaceThatCannotBeOpenedEndsTheStartUp) {
    const std::string ordner = KindOrdner("programm_ohne_can");
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, "TVX_CAN=tvxnocan0", PortBasis(), "TVX_PANEL=none"});
    const int status = kind.Warten(30);
    ASSERT_NE(status, -1) << "the program did not end";
    kind.LesenBis([] { return false; }, 1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ENDE_CAN);
    EXPECT_NE(kind.errText.find("\"tvxnocan0\""), std::string::npos) << kind.errText;
    EXPECT_EQ(kind.ausText.find(TITEL), std::string::npos);
}

// A battery-backed RAM file that cannot be opened (a folder of its name)
// refuses the start as too little RAM does.
TEST(TorvexProgramm, ABatteryRamThatCannotBeOpenedEndsTheProgramWithCodeOne) {
    const std::string ordner = KindOrdner("programm_ram_ordner");
    std::filesystem::create_directories(ordner + "/battery.ram");
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, PortBasis(), "TVX_PANEL=none"});
    const int status = kind.Warten(30);
    ASSERT_NE(status, -1) << "the program did not end";
    kind.LesenBis([] { return false; }, 1);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), ENDE_BATTERIE_RAM) << kind.errText;
    EXPECT_EQ(kind.ausText.find(TITEL), std::string::npos);
}

// Every regular file of a folder tree with its content and modification
// time, but the battery-backed RAM (which a running controller syncs).
std::map<std::string, std::string> Dateien(const std::string& ordner) {
    std::map<std::string, std::string> dateien;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ordner)) {
        if (!e.is_regular_file() || e.path().filename() == "battery.ram") continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::string inhalt((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        struct stat st {};
        stat(e.path().c_str(), &st);
        inhalt += "|" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        dateien[std::filesystem::relative(e.path(), ordner).string()] = inhalt;
    }
    return dateien;
}

// A second controller on the data folder of a running one ends at once with
// a message naming the folder and its own exit code; the first one's files
// stay as they were, and it goes on until SIGTERM ends it with 0.
TEST(TorvexProgramm, ASecondControllerOnTheSameDataFolderEndsAtOnce) {
    const std::string ordner = KindOrdner("programm_zweimal");
    Kind erster;
    erster.Starten({"TVX_DATA=" + ordner, PortBasis()});
    const bool grundstellung =
        erster.LesenBis([&erster] { return erster.ausText.find("state: Grundstellung") != std::string::npos; }, 60);
    ASSERT_TRUE(grundstellung) << "stdout: " << erster.ausText << "\nstderr: " << erster.errText;
    ASSERT_TRUE(std::filesystem::exists(ordner + "/FlashDrv/TORVEX/TvxKonfiguration.cfg"));
    const auto vorher = Dateien(ordner);

    Kind zweiter;
    zweiter.Starten({"TVX_DATA=" + ordner, PortBasis()});
    const int status = zweiter.Warten(30);
    ASSERT_NE(status, -1) << "the second controller did not end";
    zweiter.LesenBis([] { return false; }, 1);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), ENDE_DATENORDNER_BELEGT);
    EXPECT_NE(zweiter.errText.find("\"" + ordner + "\" is already used by another controller"), std::string::npos)
        << zweiter.errText;
    EXPECT_EQ(zweiter.ausText.find(TITEL), std::string::npos);
    EXPECT_EQ(Dateien(ordner), vorher) << "the second controller wrote into the first one's folder";

    int ersterStatus = 0;
    ASSERT_EQ(waitpid(erster.pid, &ersterStatus, WNOHANG), 0) << "the first controller ended";
    ASSERT_EQ(kill(erster.pid, SIGTERM), 0);
    ersterStatus = erster.Warten(30);
    ASSERT_NE(ersterStatus, -1) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(ersterStatus)) << ersterStatus;
    EXPECT_EQ(WEXITSTATUS(ersterStatus), ENDE_NORMAL);
}

// The lock is taken before anything else is written: a folder whose lock
// another process holds keeps only its lock file; a folder that cannot be
// created ends the program with a code of its own.
TEST(TorvexProgramm, NothingIsWrittenIntoALockedDataFolder) {
    const std::string ordner = KindOrdner("programm_gesperrt");
    const int fd = open((ordner + "/" + DATENORDNER_SPERRDATEI).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    {
        Kind kind;
        kind.Starten({"TVX_DATA=" + ordner, PortBasis()});
        const int status = kind.Warten(30);
        ASSERT_NE(status, -1) << "the program did not end";
        kind.LesenBis([] { return false; }, 1);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), ENDE_DATENORDNER_BELEGT);
        EXPECT_NE(kind.errText.find(ordner), std::string::npos) << kind.errText;
    }
    std::vector<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(ordner)) namen.push_back(e.path().filename());
    EXPECT_EQ(namen, std::vector<std::string>{DATENORDNER_SPERRDATEI});
    close(fd);

    const std::string datei = KindOrdner("programm_kein_ordner") + "/datei";
    std::ofstream(datei) << "x";
    Kind kind;
    kind.Starten({"TVX_DATA=" + datei + "/daten", PortBasis(), "TVX_PANEL=none"});
    const int status = kind.Warten(30);
    ASSERT_NE(status, -1) << "the program did not end";
    kind.LesenBis([] { return false; }, 1);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), ENDE_DATENORDNER_FEHLER);
    EXPECT_NE(kind.errText.find(datei + "/daten"), std::string::npos) << kind.errText;
}

// Temporary files that interrupted atomic writes left are gone after a start
// (a refused one too: the clean-up runs under the lock, before the carve);
// user files and files of other names stay.
TEST(TorvexProgramm, TheStartRemovesLeftoversOfInterruptedWrites) {
    const std::string ordner = KindOrdner("programm_reste");
    std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMME");
    std::filesystem::create_directories(ordner + "/HardDisk");
    const char* const reste[] = {"registry.ini.tmpK3xQ9a", "FlashDrv/TORVEX/TvxKonfiguration.cfg.tmp4fGh7J",
                                 "FlashDrv/TORVEX/PROGRAMME/MAIN.ZNC.tmpzZ09aB"};
    const char* const bleiben[] = {"FlashDrv/TORVEX/PROGRAMME/MAIN.ZNC", "HardDisk/daten.csv.tmpABCDEF",
                                   "FlashDrv/TORVEX/PROGRAMME/NOTIZ.tmp"};
    for (const char* r : reste) std::ofstream(ordner + "/" + r) << "halb";
    for (const char* b : bleiben) std::ofstream(ordner + "/" + b) << "END\r";
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, "TVX_RAM_PLC=207679", PortBasis(), "TVX_PANEL=none"});
    const int status = kind.Warten(30);
    ASSERT_NE(status, -1) << "the program did not end";
    kind.LesenBis([] { return false; }, 1);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), ENDE_BATTERIE_RAM);
    for (const char* r : reste) EXPECT_FALSE(std::filesystem::exists(ordner + "/" + r)) << r;
    for (const char* b : bleiben) EXPECT_TRUE(std::filesystem::exists(ordner + "/" + b)) << b;
}

TEST(TorvexProgramm, StartsUpAndEndsOnSigint) {
    const std::string ordner = KindOrdner("programm_normal");
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, PortBasis()});
    const bool oben = kind.LesenBis([&kind] { return kind.ausText.find(TITEL) != std::string::npos; }, 60);
    ASSERT_TRUE(oben) << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
    // With the stand-in panel the start sequence runs through to basic mode.
    const bool grundstellung =
        kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 60);
    EXPECT_TRUE(grundstellung) << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
    EXPECT_TRUE(std::filesystem::is_directory(ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN"));
    EXPECT_TRUE(std::filesystem::exists(ordner + "/battery.ram"));
    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    const int status = kind.Warten(30);
    ASSERT_NE(status, -1) << "the program did not end on SIGINT";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The whole controller in real time on a simulated EPOS drive: the PC tool
// downloads the automatic program, starts the automatic over its protocol,
// the program switches axis 1 on, sets its reference, moves it to 100 and
// waits for it, and the tool reads the position and a register afterwards.
TEST(TorvexProgramm, RunsADownloadedProgramThatMovesAnAxis) {
    using namespace pcclient;
    const std::string ordner = KindOrdner("programm_achse");
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, PortBasis(), "TVX_SIM_BUS=epos:1"});
    const bool grundstellung =
        kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 60);
    ASSERT_TRUE(grundstellung) << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;

    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());
    ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("START.ZNC"))).Ok());
    const Antwort geladen = werkzeug.Frage(ProgrammStrom("ON.A1\rG26.A1\rA1:=100\rN7:=42\rEND\r"));
    ASSERT_TRUE(geladen.Ok()) << geladen.code;

    ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 6, 2, "")).Ok());
    // The operating state goes to the automatic (10..19) and back to basic mode.
    bool automatik = false, zurueck = false;
    for (int i = 0; i < 300 && !zurueck; ++i) {
        kind.Abholen(100);
        const Antwort zustand = werkzeug.Frage(Anfrage(false, 15, 0, ""));
        ASSERT_TRUE(zustand.Ok());
        const uint32_t z = zustand.Wert();
        // A short run may start and end between two polls: the status
        // display shows it all the same.
        if ((z >= 10 && z <= 19) || kind.ausText.find("state: AUTOMATIK") != std::string::npos) automatik = true;
        if (automatik && z == 1) zurueck = true;
    }
    ASSERT_TRUE(automatik && zurueck) << "stdout: " << kind.ausText;

    const Antwort n7 = werkzeug.Frage(Anfrage(false, 7, 241, Index(7)));
    ASSERT_TRUE(n7.Ok());
    EXPECT_EQ(n7.Wert(), 42u);
    const Antwort position = werkzeug.Frage(Anfrage(false, 9, 12, Index(1)));
    ASSERT_TRUE(position.Ok());
    float x = 0;
    const uint32_t bits = position.Wert();
    std::memcpy(&x, &bits, sizeof x);
    EXPECT_NEAR(x, 100.0f, 0.01f);

    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    const int status = kind.Warten(30);
    ASSERT_NE(status, -1) << "the program did not end on SIGINT";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Registers a program wrote, acknowledged by the PC tool's reading them, are
// there again after the controller is killed at once and started anew (the
// disk copy may not yet hold them: the live copy is taken).
TEST(TorvexProgramm, WritesAcknowledgedBeforeAKillAreThereAfterTheRestart) {
    using namespace pcclient;
    const std::string ordner = KindOrdner("programm_kill");
    const struct {
        uint32_t index;
        uint32_t wert;
    } REGISTER[] = {{7, 42}, {8, 4711}, {100, 123456}};
    {
        Kind kind;
        kind.Starten({"TVX_DATA=" + ordner, PortBasis()});
        ASSERT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 60))
            << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Verbunden());
        ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("START.ZNC"))).Ok());
        ASSERT_TRUE(werkzeug.Frage(ProgrammStrom("N7:=42\rN8:=4711\rN100:=123456\rEND\r")).Ok());
        ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 6, 2, "")).Ok());
        bool geschrieben = false;
        for (int i = 0; i < 300 && !geschrieben; ++i) {
            kind.Abholen(20);
            const Antwort n = werkzeug.Frage(Anfrage(false, 7, 241, Index(100)));
            geschrieben = n.Ok() && n.Wert() == 123456u;
        }
        ASSERT_TRUE(geschrieben) << "stdout: " << kind.ausText;
        for (const auto& r : REGISTER) {
            const Antwort n = werkzeug.Frage(Anfrage(false, 7, 241, Index(r.index)));
            ASSERT_TRUE(n.Ok());
            ASSERT_EQ(n.Wert(), r.wert) << "N" << r.index;
        }
        ASSERT_EQ(kill(kind.pid, SIGKILL), 0);
        const int status = kind.Warten(30);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
    }
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, PortBasis()});
    ASSERT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 60))
        << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());
    for (const auto& r : REGISTER) {
        const Antwort n = werkzeug.Frage(Anfrage(false, 7, 241, Index(r.index)));
        ASSERT_TRUE(n.Ok());
        EXPECT_EQ(n.Wert(), r.wert) << "N" << r.index;
    }
    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    const int status = kind.Warten(30);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
