// The start-up of the main window, its fields and colours, and the program as
// a whole (the real executable in a child process).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "can/pdo.h"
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
#include "modbus/modbus_test_hilfen.h"
#include "platform/shared.h"
#include "support/temp_data_folder.h"
#include "executable_fixture.h"
#include "pc_tool_start.h"
#include "slow_storage.h"

namespace {

using namespace steuerungsprozess;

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

TEST(TorvexProgramm, TooLittleBatteryRamEndsTheProgramWithItsMessage) {
    const std::string ordner = KindOrdner("programm_zu_wenig_ram");
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, "TVX_RAM_PLC=207679", PortBasis(), "TVX_PANEL=none", "TVX_DEBUG=1"});
    const int status = kind.Warten(30);
    ASSERT_NE(status, -1) << "the program did not end";
    kind.LesenBis([] { return false; }, 1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ENDE_BATTERIE_RAM) << "a refused start is no clean stop";
    EXPECT_NE(kind.errText.find("zu wenig batteriegepuffertes RAM"), std::string::npos) << kind.errText;
    // The debug lines before the carve: the sizes of one node, axis and
    // counter-channel record.
    const std::string groessen = "atMCSD = " + std::to_string(sizeof(tMCSD)) + "\natA = " +
                                 std::to_string(sizeof(AchsData)) + "\natCntDaten = " +
                                 std::to_string(sizeof(tCntDaten)) + "\n";
    EXPECT_NE(kind.errText.find(groessen), std::string::npos) << kind.errText;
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

// ---- every acknowledged write survives a kill at a random moment ---------------------------

// What one round of the kill test saw acknowledged, and what was still under
// way when the controller died.
struct tBestaetigt {
    // Over Modbus: the N-registers, markers and string of the client's last
    // answered write, and of the write that was sent but not answered.
    int32_t nWert = -1, nUnterwegs = -1;
    int32_t merkerMuster = -1, merkerUnterwegs = -1;
    std::string text, textUnterwegs;
    // From the program: the count it had reached when the client last read it.
    int32_t zaehler = -1;
};

// Modbus addresses count from 0 where the program counts from 1: the
// program's N21 is register index 20, its M6 marker 5, its S2 string 2.
constexpr uint16_t PROGRAMM_ZAEHLER = 20;  // N21, counted up by the program
constexpr uint16_t PROGRAMM_MERKER = 5;    // M6
constexpr uint16_t PROGRAMM_STRING = 2;    // S2
constexpr uint8_t UNIT_N = 100;
constexpr uint8_t UNIT_STRING = 103;
constexpr uint8_t UNIT_MERKER = 130;
constexpr uint16_t N_ERSTES = 300;  // N300..N303, written over Modbus
constexpr int N_ANZAHL = 4;
constexpr uint16_t MERKER_ERSTER = 400;  // markers 400..407, written over Modbus
constexpr int MERKER_ANZAHL = 8;
constexpr uint16_t STRING_NR = 10;  // S10, written over Modbus

modbus_test::Bytes NSchreiben(int32_t wert) {
    const auto w = static_cast<uint32_t>(wert);
    const uint16_t lo = static_cast<uint16_t>(w), hi = static_cast<uint16_t>(w >> 16);
    return modbus_test::Fc16(UNIT_N, 2 * N_ERSTES, {lo, hi, lo, hi, lo, hi, lo, hi});
}

modbus_test::Bytes MerkerSchreiben(int32_t muster) {
    std::vector<uint16_t> werte;
    for (int k = 0; k < MERKER_ANZAHL; ++k) werte.push_back(static_cast<uint16_t>((muster >> k) & 1));
    return modbus_test::Fc16(UNIT_MERKER, MERKER_ERSTER, werte);
}

modbus_test::Bytes StringSchreiben(const std::string& text) {
    // Whole registers: a text of odd length ends in a padding NUL.
    std::vector<uint16_t> werte;
    for (size_t k = 0; k < text.size(); k += 2) {
        const uint8_t a = static_cast<uint8_t>(text[k]);
        const uint8_t b = k + 1 < text.size() ? static_cast<uint8_t>(text[k + 1]) : 0;
        werte.push_back(static_cast<uint16_t>(a << 8 | b));
    }
    return modbus_test::Fc16(UNIT_STRING, STRING_NR * 1000, werte);
}

// An FC16 reply echoes unit, function code, start and count.
bool SchreibenBestaetigt(const modbus_test::Bytes& anfrage, const modbus_test::Bytes& antwort) {
    return antwort.size() == 12u && std::equal(anfrage.begin() + 6, anfrage.begin() + 12, antwort.begin() + 6);
}

int32_t MerkerLesenUeberModbus(modbus_test::Client& c, uint16_t erster, int anzahl) {
    const modbus_test::Bytes a =
        c.Frage(modbus_test::Anfrage(UNIT_MERKER, 3, erster, static_cast<uint16_t>(anzahl)));
    if (a.size() != 9u + 2u * static_cast<size_t>(anzahl)) return -1;
    int32_t muster = 0;
    for (int k = 0; k < anzahl; ++k) muster |= (a[10 + 2 * static_cast<size_t>(k)] != 0 ? 1 : 0) << k;
    return muster;
}

std::string StringLesenUeberModbus(modbus_test::Client& c, uint16_t nummer) {
    const modbus_test::Bytes a = c.Frage(modbus_test::Anfrage(UNIT_STRING, 3, static_cast<uint16_t>(nummer * 1000), 40));
    if (a.size() < 9u) return "<no answer>";
    std::string text;
    for (size_t k = 9; k < a.size() && a[k] != 0; ++k) text += static_cast<char>(a[k]);
    return text;
}


// After a restart: every write acknowledged before the kill is there; a write
// that was under way is there whole or not at all.
void BestaetigtesPruefen(const tBestaetigt& b) {
    modbus_test::Client c = DatenClient();
    ASSERT_TRUE(c.Verbunden());
    const std::vector<int32_t> n = NLesen(c, N_ERSTES, N_ANZAHL);
    ASSERT_EQ(n.size(), static_cast<size_t>(N_ANZAHL));
    for (int32_t w : n) EXPECT_TRUE(w == b.nWert || w == b.nUnterwegs) << w << " acknowledged " << b.nWert;
    const int32_t merker = MerkerLesenUeberModbus(c, MERKER_ERSTER, MERKER_ANZAHL);
    EXPECT_TRUE(merker == b.merkerMuster || merker == b.merkerUnterwegs) << merker << " acknowledged " << b.merkerMuster;
    const std::string text = StringLesenUeberModbus(c, STRING_NR);
    EXPECT_TRUE(text == b.text || text == b.textUnterwegs) << text << " acknowledged " << b.text;
    const std::vector<int32_t> programm = NLesen(c, PROGRAMM_ZAEHLER, 2);
    ASSERT_EQ(programm.size(), 2u);
    EXPECT_GE(programm[0], b.zaehler);
    EXPECT_EQ(programm[1], 4711);
    EXPECT_EQ(MerkerLesenUeberModbus(c, PROGRAMM_MERKER, 1), 1);
    EXPECT_EQ(StringLesenUeberModbus(c, PROGRAMM_STRING), "KILLTEST");
}

// A general parameter written from the PC tool is answered at once and saved
// about a second later. A clean stop right after the write, in each of its
// three ways, saves it before the controller ends: the next start has the
// new value.
TEST(TorvexProgramm, AChangeWaitingForItsSaveSurvivesACleanStop) {
    using namespace pcclient;
    const std::string ordner = KindOrdner("programm_stop_speichert");
    constexpr uint32_t PARAMETER = 45;  // a general parameter (0..8192) nothing else reads
    struct tFall {
        const char* name;
        int signal;  // 0: the PC tool's exit request
    };
    const tFall faelle[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"exit request", 0}};
    const uint16_t port = static_cast<uint16_t>(PortBasisWert() + 11000);
    uint32_t geschrieben = 0;
    auto gelesen = [port] {
        Client werkzeug(port);
        const Antwort a = werkzeug.Frage(Anfrage(false, 7, 0, IndexWert(PARAMETER, 0)));
        return a.Ok() ? a.Wert() : 0xFFFFFFFFu;
    };
    for (size_t k = 0; k <= std::size(faelle); ++k) {
        Kind kind;
        StartenBisGrundstellung(kind, ordner);
        if (HasFatalFailure()) return;
        if (k > 0) {
            EXPECT_EQ(gelesen(), geschrieben) << "after the stop by " << faelle[k - 1].name;
        }
        if (k == std::size(faelle)) {
            Beenden(kind);
            break;
        }
        const tFall& f = faelle[k];
        SCOPED_TRACE(f.name);
        geschrieben = 1001 + static_cast<uint32_t>(k);
        {
            Client werkzeug(port);
            ASSERT_TRUE(werkzeug.Verbunden());
            ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 7, 0, IndexWert(PARAMETER, geschrieben))).Ok());
            if (f.signal != 0) {
                ASSERT_EQ(kill(kind.pid, f.signal), 0);
            } else {
                // The controller ends once the tool that asked has gone.
                ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 0, 1, "")).Ok());
            }
        }
        const int status = kind.Warten(30);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(kind.errText.find("TvxKonfiguration.cfg"), std::string::npos) << kind.errText;
    }
}

// The first start on an empty data folder detects the bus and stores the I/O
// couplers' block counts; a kill the moment basic mode is shown must not make
// the next start compare the nodes with counts that never reached the file.
TEST(TorvexProgramm, TheDetectedIoConfigurationSurvivesAKillRightAfterTheFirstStart) {
    const std::string ordner = KindOrdner("programm_kill_erststart");
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner);
        if (HasFatalFailure()) return;
        ASSERT_EQ(kill(kind.pid, SIGKILL), 0);
        const int status = kind.Warten(30);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
    }
    Kind kind;
    ASSERT_TRUE(std::filesystem::exists(ordner + "/FlashDrv/TORVEX/TvxKonfiguration.cfg"));
    kind.Starten({"TVX_DATA=" + ordner, PortBasis()});
    ASSERT_TRUE(kind.LesenBis([&kind] { return LetzterZustand(kind.ausText).rfind("state: Grundstellung", 0) == 0; }, 90))
        << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
    EXPECT_EQ(LetzterZustand(kind.ausText), "state: Grundstellung") << kind.ausText;
    EXPECT_EQ(kind.ausText.find("E16"), std::string::npos) << kind.ausText;
    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    const int status = kind.Warten(30);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A program writes a register, a marker and a string and counts in a loop;
// a Modbus client writes N-registers, markers and a string as fast as they
// are answered and reads the program's count. The controller is killed at a
// random moment, started anew, and every write acknowledged before the kill
// is there (the live copy of the battery-backed area is taken); two rounds.
TEST(TorvexProgramm, EveryAcknowledgedWriteSurvivesAKillAtARandomMoment) {
    using namespace pcclient;
    const std::string ordner = KindOrdner("programm_kill_zufall");
    const unsigned saat = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(saat));
    std::mt19937 zufall(saat);
    tBestaetigt bestaetigt;
    int32_t wert = 1000;
    for (int runde = 0; runde < 2; ++runde) {
        SCOPED_TRACE("round " + std::to_string(runde));
        Kind kind;
        StartenBisGrundstellung(kind, ordner);
        if (HasFatalFailure()) return;
        if (runde > 0) {
            BestaetigtesPruefen(bestaetigt);
            if (HasFatalFailure()) return;
        }
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Verbunden());
        if (runde == 0) {
            ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("START.ZNC"))).Ok());
            ASSERT_TRUE(werkzeug.Frage(ProgrammStrom("N22:=4711\rM6:=1\rS2:=\"KILLTEST\"\r$L\rN21:=N21+1\rJMP L\rEND\r"))
                            .Ok());
        }
        const Antwort gestartet = AutomatikStarten(werkzeug, kind);
        ASSERT_TRUE(gestartet.Ok()) << "code " << gestartet.code << " received " << gestartet.empfangen
                                    << "\nstdout: " << kind.ausText << "\nstderr: " << kind.errText;

        modbus_test::Client c = DatenClient();
        ASSERT_TRUE(c.Verbunden());
        // The program's fixed writes are acknowledged once the client has read them.
        bool gelesen = false;
        for (int i = 0; i < 500 && !gelesen; ++i) {
            kind.Abholen(10);
            const std::vector<int32_t> n = NLesen(c, PROGRAMM_ZAEHLER, 2);
            gelesen = n.size() == 2u && n[1] == 4711 && n[0] > bestaetigt.zaehler &&
                      MerkerLesenUeberModbus(c, PROGRAMM_MERKER, 1) == 1 &&
                      StringLesenUeberModbus(c, PROGRAMM_STRING) == "KILLTEST";
        }
        ASSERT_TRUE(gelesen) << "stdout: " << kind.ausText;

        // The random moment counts from the ninth answered step, so a slow
        // machine cannot kill the controller before the writes are under way.
        const int ms = std::uniform_int_distribution<int>(100, 1500)(zufall);
        const pid_t pid = kind.pid;
        std::atomic<int> beantwortet{0};
        std::thread toeter([pid, ms, &beantwortet] {
            const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (beantwortet.load() < 9 && std::chrono::steady_clock::now() < grenze)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            kill(pid, SIGKILL);
        });
        int schritte = 0;
        for (bool lebt = true; lebt; ++schritte, beantwortet.fetch_add(lebt ? 1 : 0)) {
            ++wert;
            switch (schritte % 4) {
                case 0: {
                    bestaetigt.nUnterwegs = wert;
                    const modbus_test::Bytes a = NSchreiben(wert);
                    lebt = SchreibenBestaetigt(a, c.Frage(a, 3000));
                    if (lebt) bestaetigt.nWert = wert;
                    break;
                }
                case 1: {
                    bestaetigt.merkerUnterwegs = wert & 0xFF;
                    const modbus_test::Bytes a = MerkerSchreiben(wert & 0xFF);
                    lebt = SchreibenBestaetigt(a, c.Frage(a, 3000));
                    if (lebt) bestaetigt.merkerMuster = wert & 0xFF;
                    break;
                }
                case 2: {
                    // Texts of changing length, so a shorter one over a longer
                    // one must end at its own NUL.
                    const std::string t = "T" + std::to_string(wert) + std::string(static_cast<size_t>(wert % 7), 'x');
                    bestaetigt.textUnterwegs = t;
                    const modbus_test::Bytes a = StringSchreiben(t);
                    lebt = SchreibenBestaetigt(a, c.Frage(a, 3000));
                    if (lebt) bestaetigt.text = t;
                    break;
                }
                default: {
                    const std::vector<int32_t> n = NLesen(c, PROGRAMM_ZAEHLER, 1);
                    lebt = n.size() == 1u;
                    if (lebt) {
                        EXPECT_GE(n[0], bestaetigt.zaehler);
                        bestaetigt.zaehler = n[0];
                    }
                    break;
                }
            }
        }
        toeter.join();
        const int status = kind.Warten(30);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_GT(schritte, 8) << "the kill came before the writes";
    }
    Kind kind;
    StartenBisGrundstellung(kind, ordner);
    if (HasFatalFailure()) return;
    BestaetigtesPruefen(bestaetigt);
    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    const int status = kind.Warten(30);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// ---- full disk and restore ---------------------------------------------------------------------------

// A tmpfs of a given size over a folder, where the test may mount one
// (root); detached at the end.
struct KleinesDateisystem {
    std::string pfad;
    bool gemountet = false;
    KleinesDateisystem(const std::string& p, size_t bytes) : pfad(p) {
        gemountet = mount("tmpfs", pfad.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~KleinesDateisystem() {
        if (gemountet) umount2(pfad.c_str(), MNT_DETACH);
    }
    // Fills what is left with one file; true when the file system is full.
    bool Fuellen() const {
        const int fd = open((pfad + "/fueller").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::vector<char> block(65536, 'f');
        bool voll = false;
        for (int i = 0; i < 1024 && !voll; ++i) voll = write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
        close(fd);
        return voll;
    }
    void PlatzMachen() const { std::filesystem::remove(pfad + "/fueller"); }
};

// A clean stop (SIGINT) while the disk is full: the copies of the
// battery-backed area fail, 9005 is raised, the live copy stays, and after
// room is made the next start has every register written meanwhile. A
// general parameter written meanwhile cannot be saved (9003): the stop tries
// once more, says on stderr that the configuration changes are lost, and
// still ends with 0. A start while the disk is still full is refused with 1
// and leaves the live copy for the next.
TEST(TorvexProgramm, ACleanStopOnAFullDiskLosesNothingWrittenMeanwhile) {
    const std::string ordner = KindOrdner("programm_voll");
    const std::string shm = KindOrdner("programm_voll_shm");
    KleinesDateisystem fs(ordner, 2u << 20);
    if (!fs.gemountet) GTEST_SKIP() << "no tmpfs can be mounted here (the platform test injects the failure)";
    const std::vector<std::string> umgebung = {"TVX_DATA=" + ordner, "TVX_SHM=" + shm, PortBasis()};
    constexpr uint16_t N_AB = 1000;  // N1001.. as Modbus index 1000..
    constexpr int N_VIELE = 320;
    {
        Kind kind;
        kind.Starten(umgebung);
        ASSERT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 90))
            << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
        ASSERT_TRUE(fs.Fuellen());
        modbus_test::Client c = DatenClient();
        ASSERT_TRUE(c.Verbunden());
        for (int erstes = 0; erstes < N_VIELE; erstes += 40) {
            std::vector<uint16_t> werte;
            for (int k = erstes; k < erstes + 40; ++k) {
                const auto w = static_cast<uint32_t>(100000 + 7 * k);
                werte.push_back(static_cast<uint16_t>(w));
                werte.push_back(static_cast<uint16_t>(w >> 16));
            }
            const modbus_test::Bytes a = modbus_test::Fc16(UNIT_N, static_cast<uint16_t>(2 * (N_AB + erstes)), werte);
            ASSERT_TRUE(SchreibenBestaetigt(a, c.Frage(a, 3000))) << erstes;
        }
        // The copying thread cannot write battery.ram: the operator is told.
        EXPECT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("E9005") != std::string::npos; }, 10))
            << "stdout: " << kind.ausText;
        EXPECT_NE(kind.errText.find("No space left on device"), std::string::npos) << kind.errText;
        // A configuration change cannot be saved either.
        pcclient::Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Verbunden());
        ASSERT_TRUE(werkzeug.Frage(pcclient::Anfrage(true, 7, 0, pcclient::IndexWert(31, 500))).Ok());
        EXPECT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("E9003") != std::string::npos; }, 10))
            << "stdout: " << kind.ausText;
        EXPECT_EQ(kind.errText.find("configuration changes"), std::string::npos) << kind.errText;
        ASSERT_EQ(kill(kind.pid, SIGINT), 0);
        const int status = kind.Warten(30);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        kind.LesenBis([] { return false; }, 5);  // the rest of its output
        EXPECT_NE(kind.errText.find("TvxKonfiguration.cfg cannot be written: No space left on device; the "
                                    "configuration changes since the last save are lost"),
                  std::string::npos)
            << kind.errText;
    }
    EXPECT_FALSE(std::filesystem::is_empty(shm)) << "the live copy was removed although its copy failed";
    {
        Kind voll;
        voll.Starten(umgebung);
        const int status = voll.Warten(60);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_FALSE(std::filesystem::is_empty(shm)) << "a refused start removed the live copy";
    }

    fs.PlatzMachen();
    Kind kind;
    kind.Starten(umgebung);
    ASSERT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 90))
        << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
    modbus_test::Client c = DatenClient();
    ASSERT_TRUE(c.Verbunden());
    int fehlend = 0;
    for (int erstes = 0; erstes < N_VIELE; erstes += 40) {
        const std::vector<int32_t> n = NLesen(c, static_cast<uint16_t>(N_AB + erstes), 40);
        ASSERT_EQ(n.size(), 40u);
        for (int k = 0; k < 40; ++k) fehlend += n[static_cast<size_t>(k)] == 100000 + 7 * (erstes + k) ? 0 : 1;
    }
    EXPECT_EQ(fehlend, 0) << "of " << N_VIELE << " registers written while the disk was full";
    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    const int status = kind.Warten(30);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(std::filesystem::is_empty(shm)) << "a landed copy removes the live copy";
}

// The README's restore steps after a re-initialisation that a damaged
// configuration file caused, followed as written: the programs come back and
// the next start does not re-initialise again.
TEST(TorvexProgramm, TheReadmesRestoreStepsBringTheProgramsBack) {
    using namespace pcclient;
    const std::string ordner = KindOrdner("programm_wiederherstellen");
    const std::string produkt = ordner + "/FlashDrv/TORVEX";
    auto starten = [&](Kind& kind) {
        kind.Starten({"TVX_DATA=" + ordner, PortBasis()});
        return kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 90);
    };
    auto beenden = [](Kind& kind) {
        ASSERT_EQ(kill(kind.pid, SIGINT), 0);
        const int status = kind.Warten(30);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    };
    auto sicherungen = [&] {
        std::vector<std::filesystem::path> s;
        for (const auto& e : std::filesystem::directory_iterator(produkt)) {
            if (e.path().filename().string().rfind("BACKUP-", 0) == 0) s.push_back(e.path());
        }
        return s;
    };
    {
        Kind kind;
        ASSERT_TRUE(starten(kind)) << kind.ausText;
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Verbunden());
        ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("MAIN.ZNC"))).Ok());
        ASSERT_TRUE(werkzeug.Frage(ProgrammStrom("N7:=42\rEND\r")).Ok());
        ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 9, DateiText("MAIN.ZNC Notiz"))).Ok());
        beenden(kind);
    }
    // The configuration file is damaged: the next start rejects it and
    // re-initialises, with a backup first.
    std::filesystem::resize_file(produkt + "/TvxKonfiguration.cfg", 1000);
    {
        Kind kind;
        ASSERT_TRUE(starten(kind)) << kind.ausText;
        beenden(kind);
    }
    const std::vector<std::filesystem::path> backup = sicherungen();
    ASSERT_EQ(backup.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(backup[0] / "TvxKonfiguration.cfg.rejected"));
    EXPECT_FALSE(std::filesystem::exists(backup[0] / "TvxKonfiguration.cfg"));
    EXPECT_FALSE(std::filesystem::exists(produkt + "/PROGRAMME/MAIN.ZNC"));

    // 1. the files of the backup's PROGRAMME/ and PROGRAMMEMETADATEN/ back
    //    into the product folder's folders of those names;
    for (const char* unter : {"PROGRAMME", "PROGRAMMEMETADATEN"}) {
        for (const auto& e : std::filesystem::directory_iterator(backup[0] / unter)) {
            std::filesystem::copy_file(e.path(), std::filesystem::path(produkt) / unter / e.path().filename());
        }
    }
    // 2. the configuration and the registry stay as the re-initialisation
    //    wrote them; 3. start.
    Kind kind;
    ASSERT_TRUE(starten(kind)) << kind.ausText;
    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());
    const Antwort liste = werkzeug.Frage(Anfrage(false, 1, 3, DateiText("")));
    ASSERT_TRUE(liste.Ok());
    EXPECT_EQ(liste.daten.rfind("MAIN.ZNC,", 0), 0u) << liste.daten;
    EXPECT_EQ(werkzeug.Frage(Anfrage(false, 1, 9, DateiText("MAIN.ZNC"))).daten, "Notiz");
    beenden(kind);
    EXPECT_EQ(sicherungen().size(), 1u) << "the start re-initialised again";
    EXPECT_TRUE(std::filesystem::exists(produkt + "/PROGRAMME/MAIN.ZNC"));
}

// ---- an exit that no slow disk and no stopped terminal holds -----------------------------------------

// The controller started with its syncs going through `speicher` (held only
// once the test holds a name), up to basic mode.
void StartenMitLangsamemSpeicher(Kind& kind, LangsamerSpeicher& speicher, const std::vector<std::string>& umgebung) {
    kind.Starten(umgebung, &LangsamerSpeicher::ImKind, &speicher);
    if (!speicher.Uebernehmen()) GTEST_SKIP() << "no seccomp listener for the child's syncs on this system";
    ASSERT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 90))
        << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
}

// Reads the child's output until `anzahl` syncs are held (at most 15 s).
bool WartenBisGehalten(Kind& kind, const LangsamerSpeicher& speicher, int anzahl) {
    return kind.LesenBis([&speicher, anzahl] { return speicher.Gehalten() >= anzahl; }, 15);
}

uint32_t PcWertLesen(uint16_t port, uint32_t klasse7Sub, uint32_t index) {
    pcclient::Client werkzeug(port);
    const pcclient::Antwort a =
        werkzeug.Frage(pcclient::Anfrage(false, 7, static_cast<int>(klasse7Sub), pcclient::IndexWert(index, 0)));
    return a.Ok() ? a.Wert() : 0xFFFFFFFFu;
}

bool PcWertSchreiben(uint16_t port, uint32_t klasse7Sub, uint32_t index, uint32_t wert) {
    pcclient::Client werkzeug(port);
    return werkzeug.Verbunden() &&
           werkzeug.Frage(pcclient::Anfrage(true, 7, static_cast<int>(klasse7Sub), pcclient::IndexWert(index, wert)))
               .Ok();
}

// A stop while the disk stalls inside the copy of the battery-backed area
// (every sync of its temporary file held, as a stalled card holds it): the
// exit does not wait for the disk beyond its bounds (5 s for the
// configuration save, 5 s for the last copy), says so on stderr and ends
// with 0, and a second stop ends it at once. The live copy stays, and the
// next start takes it: a register written after the held copy began is there.
TEST(TorvexProgramm, AStopOnAStalledDiskEndsWithinItsBoundsAndTheNextStartTakesTheLiveCopy) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the syncs are caught for x86-64";
#endif
    const std::string ordner = KindOrdner("programm_ende_haengt");
    const std::string shm = KindOrdner("programm_ende_haengt_shm");
    const std::vector<std::string> umgebung = {"TVX_DATA=" + ordner, "TVX_SHM=" + shm, PortBasis()};
    const uint16_t port = static_cast<uint16_t>(PortBasisWert() + 11000);
    constexpr uint32_t N_INDEX = 30;
    constexpr uint32_t PARAMETER = 45;  // a general parameter nothing else reads
    struct tFall {
        const char* name;
        int signale;        // stops sent
        bool konfiguration;  // a configuration save is held as well
    };
    const tFall faelle[] = {
        {"one stop: the exit ends within its bounds", 1, true},
        {"a second stop ends the exit at once", 2, false},
    };
    uint32_t geschrieben = 0;
    for (size_t k = 0; k <= std::size(faelle); ++k) {
        LangsamerSpeicher speicher;
        Kind kind;
        StartenMitLangsamemSpeicher(kind, speicher, umgebung);
        if (HasFatalFailure() || IsSkipped()) return;
        if (k > 0) {
            EXPECT_EQ(PcWertLesen(port, 241, N_INDEX), geschrieben)
                << "the live copy was not taken after: " << faelle[k - 1].name;
        }
        if (k == std::size(faelle)) {
            Beenden(kind);
            break;
        }
        const tFall& f = faelle[k];
        SCOPED_TRACE(f.name);
        speicher.Halten("battery.ram.tmp");
        if (f.konfiguration) {
            speicher.Halten("TvxKonfiguration.cfg.tmp");
            ASSERT_TRUE(PcWertSchreiben(port, 0, PARAMETER, 2000 + static_cast<uint32_t>(k)));
        }
        // The copy of the next second (the operating seconds change every
        // second) and the deferred save are held inside their writes.
        ASSERT_TRUE(WartenBisGehalten(kind, speicher, f.konfiguration ? 2 : 1))
            << "held: " << speicher.Gehalten() << "\nstderr: " << kind.errText;
        // Written after the held copy took the area: only the live copy has it.
        geschrieben = 4711 + static_cast<uint32_t>(k);
        ASSERT_TRUE(PcWertSchreiben(port, 241, N_INDEX, geschrieben));

        const auto anfang = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(kind.pid, SIGINT), 0);
        if (f.signale == 2) {
            kind.LesenBis([] { return false; }, 1);
            ASSERT_EQ(kill(kind.pid, SIGINT), 0);
        }
        const int status = kind.Warten(40);
        const double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count();
        ASSERT_NE(status, -1) << "the exit waited for the stalled disk\nstderr: " << kind.errText;
        if (f.signale == 1) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_LT(sekunden, 10.0 + 6.0);
            kind.LesenBis([] { return false; }, 2);  // the rest of its output
            EXPECT_NE(kind.errText.find("TORVEX: battery.ram: the last copy has not landed within 5 s; the live "
                                        "copy stays, and the next start takes it"),
                      std::string::npos)
                << kind.errText;
            EXPECT_NE(kind.errText.find("TORVEX: TvxKonfiguration.cfg has not been written within 5 s; the "
                                        "configuration changes since the last save are lost"),
                      std::string::npos)
                << kind.errText;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
            EXPECT_LT(sekunden, 1.0 + 3.0);
        }
        EXPECT_FALSE(std::filesystem::is_empty(shm)) << "the live copy was removed";
    }
}

// A change acknowledged, then a stop while its deferred save is already
// writing: the stop waits for that save and then saves what is still
// pending, so the next start has the last value acknowledged. The save is
// held inside its write until a second after the stop.
TEST(TorvexProgramm, AStopWhileTheDeferredSaveWritesWaitsForItAndSavesWhatIsStillPending) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the syncs are caught for x86-64";
#endif
    const std::string ordner = KindOrdner("programm_stop_waehrend_speichern");
    const std::vector<std::string> umgebung = {"TVX_DATA=" + ordner, PortBasis()};
    const uint16_t port = static_cast<uint16_t>(PortBasisWert() + 11000);
    constexpr uint32_t PARAMETER = 45;  // a general parameter nothing else reads
    struct tFall {
        const char* name;
        int signal;
        uint32_t gehalten;  // the value whose save is held
        uint32_t danach;    // written while it is held (0: none)
    };
    const tFall faelle[] = {
        {"the save under way", SIGTERM, 1001, 0},
        {"a change made while the save writes", SIGINT, 1002, 1003},
    };
    uint32_t erwartet = 0;
    for (size_t k = 0; k <= std::size(faelle); ++k) {
        LangsamerSpeicher speicher;
        Kind kind;
        StartenMitLangsamemSpeicher(kind, speicher, umgebung);
        if (HasFatalFailure() || IsSkipped()) return;
        if (k > 0) {
            EXPECT_EQ(PcWertLesen(port, 0, PARAMETER), erwartet) << "after: " << faelle[k - 1].name;
        }
        if (k == std::size(faelle)) {
            Beenden(kind);
            break;
        }
        const tFall& f = faelle[k];
        SCOPED_TRACE(f.name);
        speicher.Halten("TvxKonfiguration.cfg.tmp");
        ASSERT_TRUE(PcWertSchreiben(port, 0, PARAMETER, f.gehalten));
        ASSERT_TRUE(WartenBisGehalten(kind, speicher, 1)) << "stderr: " << kind.errText;
        erwartet = f.gehalten;
        if (f.danach != 0) {
            ASSERT_TRUE(PcWertSchreiben(port, 0, PARAMETER, f.danach));
            erwartet = f.danach;
        }
        ASSERT_EQ(kill(kind.pid, f.signal), 0);
        kind.LesenBis([] { return false; }, 1);
        speicher.Freigeben();
        const int status = kind.Warten(30);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(kind.errText.find("TvxKonfiguration.cfg"), std::string::npos) << kind.errText;
    }
}

// ---- writes answered while the controller ends ---------------------------------------------

// A Modbus client writes one increasing number into 40 N-registers (one FC16
// of 80 registers) and a PC tool writes general parameter 33, each as fast as
// it is answered, while the controller is stopped: by SIGTERM, by SIGINT, and
// by the PC tool's end request (sent by the tool after its last parameter
// write). Whatever either was answered is in the final saves: after the
// restart every register holds at least the last value whose write was
// answered (or the one under way), and the parameter the last value answered
// (or the one under way).
TEST(TorvexProgramm, WritesAnsweredWhileTheControllerEndsAreThereAfterTheRestart) {
    using namespace pcclient;
    const std::string ordner = KindOrdner("programm_ende_schreiber");
    constexpr uint16_t N_AB = 500;  // N501..N540 as the program counts
    constexpr int N_ZAHL = 40;
    constexpr uint32_t PARAMETER = 33;
    const uint16_t port = static_cast<uint16_t>(PortBasisWert() + 11000);
    struct tFall {
        const char* name;
        int signal;  // 0: the PC tool's end request
    };
    const tFall faelle[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"exit request", 0}};
    // What the writers of the last round saw: answered and under way.
    int32_t nBestaetigt = -1, nUnterwegs = -1;
    int32_t pBestaetigt = -1, pUnterwegs = -1;
    int32_t wert = 1000;
    auto registerSchreiben = [](int32_t w) {
        const uint32_t u = static_cast<uint32_t>(w);
        std::vector<uint16_t> werte;
        for (int k = 0; k < N_ZAHL; ++k) {
            werte.push_back(static_cast<uint16_t>(u));
            werte.push_back(static_cast<uint16_t>(u >> 16));
        }
        return modbus_test::Fc16(UNIT_N, 2 * N_AB, werte);
    };
    for (size_t k = 0; k <= std::size(faelle); ++k) {
        Kind kind;
        StartenBisGrundstellung(kind, ordner);
        if (HasFatalFailure()) return;
        if (k > 0) {
            SCOPED_TRACE(std::string("after the stop by ") + faelle[k - 1].name);
            modbus_test::Client c = DatenClient();
            ASSERT_TRUE(c.Verbunden());
            const std::vector<int32_t> n = NLesen(c, N_AB, N_ZAHL);
            ASSERT_EQ(n.size(), static_cast<size_t>(N_ZAHL));
            int verloren = 0;
            for (int32_t w : n) verloren += (w >= nBestaetigt && w <= nUnterwegs) ? 0 : 1;
            EXPECT_EQ(verloren, 0) << "registers below the last answered write " << nBestaetigt << " (first: " << n[0]
                                   << ")";
            const uint32_t p = PcWertLesen(port, 0, PARAMETER);
            EXPECT_TRUE(p == static_cast<uint32_t>(pBestaetigt) || p == static_cast<uint32_t>(pUnterwegs))
                << p << ", answered " << pBestaetigt;
        }
        if (k == std::size(faelle)) {
            Beenden(kind);
            break;
        }
        const tFall& f = faelle[k];
        SCOPED_TRACE(f.name);
        std::atomic<int32_t> nB{-1}, nU{-1}, pB{-1}, pU{-1};
        std::atomic<bool> pcHalt{false};
        std::atomic<int> modbusZahl{0}, pcZahl{0};
        const int32_t anfang = wert;
        std::thread modbusSchreiber([&] {
            modbus_test::Client c = DatenClient();
            for (int32_t w = anfang;; ++w) {
                const modbus_test::Bytes a = registerSchreiben(w);
                nU = w;
                if (!SchreibenBestaetigt(a, c.Frage(a, 3000))) return;
                nB = w;
                ++modbusZahl;
            }
        });
        std::thread pcSchreiber([&] {
            Client werkzeug(port);
            for (int32_t w = anfang; !pcHalt.load(); ++w) {
                pU = w;
                if (!werkzeug.Frage(Anfrage(true, 7, 0, IndexWert(PARAMETER, static_cast<uint32_t>(w))), 3000).Ok())
                    return;
                pB = w;
                ++pcZahl;
            }
            if (f.signal == 0) {
                // The controller ends once this tool has gone.
                werkzeug.Frage(Anfrage(true, 0, 1, ""), 3000);
            }
        });
        // Both writers are under way before the stop.
        kind.LesenBis([&] { return modbusZahl.load() >= 50 && pcZahl.load() >= 20; }, 20);
        if (f.signal != 0) {
            EXPECT_EQ(kill(kind.pid, f.signal), 0);
        } else {
            pcHalt = true;
        }
        const int status = kind.Warten(30);
        modbusSchreiber.join();
        pcHalt = true;
        pcSchreiber.join();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\nstderr: " << kind.errText;
        ASSERT_GE(modbusZahl.load(), 50);
        ASSERT_GE(pcZahl.load(), 20);
        nBestaetigt = nB;
        nUnterwegs = nU;
        pBestaetigt = pB;
        pUnterwegs = pU;
        wert = nUnterwegs + 1000;
    }
}

// A pseudo-terminal of 24 x 80 for a child's output: returns the child's
// side (-1 when one cannot be had), the controlling side into `haupt`.
int PseudoTerminal(int& haupt) {
    haupt = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (haupt < 0 || grantpt(haupt) != 0 || unlockpt(haupt) != 0) return -1;
    const int terminal = open(ptsname(haupt), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return -1;
    winsize groesse{};
    groesse.ws_row = 24;
    groesse.ws_col = 80;
    if (ioctl(terminal, TIOCSWINSZ, &groesse) != 0) {
        close(terminal);
        return -1;
    }
    return terminal;
}

// The status display on a terminal whose output is stopped (Ctrl-S): its
// drawing is held in its write, and the exit does not wait for it.
TEST(TorvexProgramm, ATerminalWhoseOutputIsStoppedDoesNotHoldTheExit) {
    const std::string ordner = KindOrdner("programm_terminal_angehalten");
    int haupt = -1;
    const int terminal = PseudoTerminal(haupt);
    ASSERT_GE(terminal, 0);
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, PortBasis()}, nullptr, nullptr, terminal);
    kind.aus = haupt;
    const bool grundstellung =
        kind.LesenBis([&kind] { return kind.ausText.find("Grundstellung") != std::string::npos; }, 90);
    EXPECT_TRUE(grundstellung) << "terminal: " << kind.ausText << "\nstderr: " << kind.errText;
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    const int status = kind.Warten(20);
    tcflow(terminal, TCOON);
    close(terminal);
    ASSERT_NE(status, -1) << "the exit waited for the stopped terminal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// In the child, before its execve: the syncs go through the slow storage,
// and stderr goes to the terminal as well.
struct tTerminalUndSpeicher {
    LangsamerSpeicher* speicher;
    int terminal;
};
void ImKindSpeicherUndTerminal(void* kontext) {
    auto* k = static_cast<tTerminalUndSpeicher*>(kontext);
    LangsamerSpeicher::ImKind(k->speicher);
    dup2(k->terminal, 2);
}

// A bound of the exit that runs out (the last copy of the battery-backed
// area held in its sync) while stdout and stderr are a terminal whose output
// is stopped: the line that says what the bound left does not hold the exit.
TEST(TorvexProgramm, ABoundThatRunsOutWhileTheTerminalIsStoppedDoesNotHoldTheExit) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the syncs are caught for x86-64";
#endif
    const std::string ordner = KindOrdner("programm_terminal_angehalten_grenze");
    int haupt = -1;
    const int terminal = PseudoTerminal(haupt);
    ASSERT_GE(terminal, 0);
    LangsamerSpeicher speicher;
    tTerminalUndSpeicher kontext{&speicher, terminal};
    Kind kind;
    kind.Starten({"TVX_DATA=" + ordner, PortBasis()}, &ImKindSpeicherUndTerminal, &kontext, terminal);
    kind.aus = haupt;
    if (!speicher.Uebernehmen()) {
        close(terminal);
        GTEST_SKIP() << "no seccomp listener for the child's syncs on this system";
    }
    const bool grundstellung =
        kind.LesenBis([&kind] { return kind.ausText.find("Grundstellung") != std::string::npos; }, 90);
    ASSERT_TRUE(grundstellung) << "terminal: " << kind.ausText;
    speicher.Halten("battery.ram.tmp");
    ASSERT_TRUE(WartenBisGehalten(kind, speicher, 1)) << "held: " << speicher.Gehalten();
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    // The copy's bound is 5 s; the exit ends soon after it.
    const int status = kind.Warten(20);
    tcflow(terminal, TCOON);
    close(terminal);
    ASSERT_NE(status, -1) << "the exit waited for the stopped terminal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
