// The start sequence as the operating-mode thread walks it after power-on, on
// the simulated clock and bus, with a simulated system console that reports
// its page and language and takes the controller's commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "axes/axis_record.h"
#include "axes/gantry.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "runtime/start_backup.h"
#include "runtime/start_sequence.h"
#include "runtime/startup.h"
#include "platform/can_chip.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shared.h"
#include "sim/can_bus.h"
#include "sim/devices.h"
#include "support/can_master_teardown.h"
#include "support/sim_can_bus_setup.h"
#include "support/temp_data_folder.h"
#include "power_on_fixture.h"

namespace {

std::vector<uint32_t> gSchritte;  // the start steps seen, each once in a row
int32_t gFehlerInSchritt9 = 0;    // raised once the sequence is in step 9

void SchrittNotieren() {
    if (Betriebsart.load() != 0) return;
    const uint32_t s = Startsequenzschritt.load();
    if (s == 9 && gFehlerInSchritt9 != 0) {
        Fehlernummer = gFehlerInSchritt9;
        gFehlerInSchritt9 = 0;
    }
    if (gSchritte.empty() || gSchritte.back() != s) gSchritte.push_back(s);
}

std::string Text(const char* feld, size_t groesse) { return std::string(feld, strnlen(feld, groesse)); }

class Startsequenz : public SimSteuerung {
protected:
    void SetUp() override {
        gSchritte.clear();
        gFehlerInSchritt9 = 0;
        SimSteuerung::SetUp();
        simTaktZusatz = SchrittNotieren;
    }

    void Einschalten(const char* bus = "") {
        SimSteuerung::Einschalten(bus);
        gSchritte.clear();
    }

    // A controller that has run its first start: configuration file written.
    void Eingerichtet() {
        Einschalten();
        BisZumEnde();
        ASSERT_EQ(Betriebsart.load(), 1u);
    }
};



TEST_F(Startsequenz, FirstPowerOnReinitialisesToVirtualAxesAndNextOneLoadsTheFile) {
    Einschalten();
    ASSERT_NE(Neuinitialisierung.load(), 0);  // no configuration file yet
    // A program and its metadata from an earlier installation.
    const std::string programme = Pfad(wcProgrammePfad);
    const std::string metadaten = Pfad(wcMetadatenPfad);
    std::filesystem::create_directories(programme);
    std::filesystem::create_directories(metadaten);
    { FILE* f = std::fopen((programme + "/ALT.ZNC").c_str(), "wb"); std::fputs("N10\r", f); std::fclose(f); }
    { FILE* f = std::fopen((metadaten + "/ALT.txt").c_str(), "wb"); std::fputs("x", f); std::fclose(f); }
    const std::string datei = Pfad(wcProduktPfad) + "/" + KONFIGURATIONS_DATEINAME;
    ASSERT_FALSE(std::filesystem::exists(datei));

    BisZumEnde();
    EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
    // Every step the thread ran in state 0, in order; step 15 then left it.
    const std::vector<uint32_t> erwartet = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 10, 13, 14};
    const std::vector<uint32_t> gesehen = gSchritte;
    EXPECT_EQ(gesehen, erwartet);
    EXPECT_EQ(Startsequenzschritt.load(), 15u);
    EXPECT_NE(std::find(gesehen.begin(), gesehen.end(), 8u), gesehen.end());
    EXPECT_EQ(std::find(gesehen.begin(), gesehen.end(), 9u), gesehen.end());
    EXPECT_EQ(Fehlernummer.load(), 0);

    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 16u);
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        EXPECT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[a]), 15u) << a;
        EXPECT_EQ(Text(Systemkonfiguration.CanKnotenEintrag[a].acGeraeteName, 60), "VirtuELL") << a;
    }
    EXPECT_EQ(Text(ProgrammNamen[PN_AUTOMATIK].acName, 22), "START");
    EXPECT_EQ(Text(ProgrammNamen[PN_AUTOMATIK].acTyp, 4), "ZNC");
    EXPECT_TRUE(std::filesystem::exists(datei));
    EXPECT_EQ(std::filesystem::file_size(datei), static_cast<uintmax_t>(KONFIGURATIONS_GROESSE));
    EXPECT_TRUE(std::filesystem::is_empty(programme));
    EXPECT_TRUE(std::filesystem::is_empty(metadaten));
    EXPECT_EQ(bNeuinitialisierungAnforderung.load(), 0);

    // The next power-on loads the stored file: the normal initialisation.
    Einschalten();
    ASSERT_EQ(Neuinitialisierung.load(), 0);
    BisZumEnde();
    EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
    EXPECT_NE(std::find(gSchritte.begin(), gSchritte.end(), 9u), gSchritte.end());
    EXPECT_EQ(std::find(gSchritte.begin(), gSchritte.end(), 8u), gSchritte.end());
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 16u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

// True when one of the error history's entries holds `nummer` (and `wert`
// as its first value, unless wert is -1).
bool InHistorie(int32_t nummer, int32_t wert = -1) {
    for (int i = 0; i < HISTORIE_LAENGE; ++i) {
        const FehlerHistorieEintrag& e = FehlerHistorie[i];
        if (e.lFehlernummer == nummer && (wert == -1 || e.lWert1 == wert)) return true;
    }
    return false;
}

// A configuration file that the re-initialisation cannot write raises 9003
// in that start (with the system's error number), and so does every later
// start that re-initialises again for want of the file; once the file can be
// written the start lands in basic mode without an error.
TEST_F(Startsequenz, AConfigurationFileThatCannotBeWrittenRaises9003InEveryStartItFails) {
    const std::string datei = std::string("FlashDrv\\TORVEX\\") + KONFIGURATIONS_DATEINAME;
    DateiSchreibFehlerSetzen(datei, ENOSPC);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        bKonfigSpeicherFehler = 0;  // a new process
        Einschalten();
        ASSERT_NE(Neuinitialisierung.load(), 0);
        std::memset(FehlerHistorie, 0, sizeof(FehlerHistorieEintrag) * HISTORIE_LAENGE);
        BisZumEnde();
        EXPECT_NE(std::find(gSchritte.begin(), gSchritte.end(), 8u), gSchritte.end());
        EXPECT_EQ(Fehlernummer.load(), FEHLER_KONFIGURATION_NICHT_GESPEICHERT);
        EXPECT_TRUE(InHistorie(FEHLER_KONFIGURATION_NICHT_GESPEICHERT, ENOSPC));
        Runde();  // basic mode with the error pending
        EXPECT_EQ(Betriebsart.load(), 9u);
        EXPECT_FALSE(std::filesystem::exists(LinuxPfad(datei)));
    }
    DateiSchreibFehlerSetzen("", 0);
    bKonfigSpeicherFehler = 0;
    Einschalten();
    BisZumEnde();
    EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
    EXPECT_TRUE(std::filesystem::exists(LinuxPfad(datei)));
}

// A folder in place of the configuration file goes into the start's backup
// as the rejected configuration; the re-initialisation writes the file, and
// the next start takes it.
TEST_F(Startsequenz, AFolderInPlaceOfTheConfigurationFileIsSetAsideOnce) {
    Eingerichtet();
    const std::string datei = Pfad(wcProduktPfad) + "/" + KONFIGURATIONS_DATEINAME;
    std::filesystem::remove(datei);
    std::filesystem::create_directories(datei + "/darin");
    Einschalten();
    ASSERT_NE(Neuinitialisierung.load(), 0);
    BisZumEnde();
    EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
    ASSERT_TRUE(std::filesystem::is_regular_file(datei));
    int gesichert = 0;
    for (const auto& e : std::filesystem::directory_iterator(Pfad(wcProduktPfad))) {
        if (e.path().filename().string().rfind("BACKUP-", 0) != 0) continue;
        EXPECT_TRUE(std::filesystem::is_directory(e.path() / "TvxKonfiguration.cfg.rejected" / "darin"));
        ++gesichert;
    }
    EXPECT_EQ(gesichert, 1);

    Einschalten();
    EXPECT_EQ(Neuinitialisierung.load(), 0);
    BisZumEnde();
    EXPECT_NE(std::find(gSchritte.begin(), gSchritte.end(), 9u), gSchritte.end());
    EXPECT_EQ(Betriebsart.load(), 1u);
}

TEST_F(Startsequenz, TwoDevicesOnOneNodeIdRaise166AndEndInStateNine) {
    Eingerichtet();
    Einschalten("epos:3 epos:3");
    BisZumEnde();
    ASSERT_EQ(Betriebsart.load(), 1u);
    Runde();  // basic mode sees the error
    EXPECT_EQ(Betriebsart.load(), 9u);
    EXPECT_EQ(Fehlernummer.load(), 166);
    int anzahl = 0;
    for (int i = 0; i < HISTORIE_LAENGE; ++i) {
        const FehlerHistorieEintrag& e = FehlerHistorie[i];
        if (e.lFehlernummer != 166) continue;
        ++anzahl;
        EXPECT_EQ(e.lWert1, 3);  // the CAN-ID
        EXPECT_EQ(e.lWert2, 2);  // the devices that answered
    }
    EXPECT_EQ(anzahl, 1);
}

// The end of the sequence by general parameters 33 and 7 and the console.
TEST_F(Startsequenz, EndOfTheSequenceFollowsTheConsole) {
    struct tFall {
        const char* name;
        int32_t p33, p7;
        bool meldetSprache;
        uint32_t betriebsart;  // state reached with the console on its start page
        uint32_t schritt;      // the step left at the end
    };
    const tFall faelle[] = {
        {"console leads nothing: waits for a basic page", 0, 1, true, 0, 15},
        {"controller leads: basic mode at once", 1, 0, true, 1, 0},
        {"controller leads with automatic", 1, 1, true, 10, 0},
        {"language never reported", 1, 0, false, 1, 14},
    };
    Eingerichtet();
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        Speichere(AllgParameter[0], 1);
        Speichere(AllgParameter[7], f.p7);
        Speichere(AllgParameter[30], 4);
        Speichere(AllgParameter[32], 0);
        Speichere(AllgParameter[33], f.p33);
        ASSERT_EQ(SpeichereKonfiguration(), 0);
        simKonsole.meldetSprache = f.meldetSprache;
        Einschalten();
        ASSERT_EQ(Neuinitialisierung.load(), 0);
        BisZumEnde(600);
        EXPECT_EQ(Betriebsart.load(), f.betriebsart);
        // The language request is taken in step 13; with the controller's lead
        // the start may end in step 14 before the console reports it.
        if (f.schritt != 0) {
            EXPECT_EQ(Startsequenzschritt.load(), f.schritt);
        }
        EXPECT_EQ(Fehlernummer.load(), 0);
        const bool seitenAnforderung = std::find(simKonsole.genommen.begin(), simKonsole.genommen.end(),
                                                 SEITEN_ANFORDERUNG + 4) != simKonsole.genommen.end();
        EXPECT_EQ(seitenAnforderung, f.p33 != 0);  // step 7 asks for the basic page
        const bool sprache = std::find(simKonsole.genommen.begin(), simKonsole.genommen.end(),
                                       SPRACH_ANFORDERUNG + 1) != simKonsole.genommen.end();
        EXPECT_TRUE(sprache);
        if (f.betriebsart != 0) continue;
        // Without the lead of the controller only the pages 3, 4 and 5 end it.
        tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
        for (uint16_t seite : {2, 6, 7, 12}) {
            k.wAbbildBildNummer = seite;
            Runde();
            EXPECT_EQ(Betriebsart.load(), 0u) << seite;
        }
        k.wAbbildBildNummer = 5;
        Runde();
        EXPECT_EQ(Betriebsart.load(), 1u);
    }
}

// An error raised before step 11: 150 is tolerated and the axes are
// initialised, any other error skips their initialisation.
TEST_F(Startsequenz, OnlyError150LetsTheAxesBeInitialised) {
    struct tFall {
        int32_t fehler;
        uint8_t uebernommen;
    };
    Eingerichtet();
    for (const tFall f : {tFall{150, 1}, tFall{318, 0}}) {
        SCOPED_TRACE(f.fehler);
        Einschalten();
        for (AchsData& a : atA) a.bParameterUebernommen = 0;
        gFehlerInSchritt9 = f.fehler;
        BisZumEnde();
        EXPECT_EQ(Betriebsart.load(), 1u);
        EXPECT_EQ(Fehlernummer.load(), f.fehler);
        for (int a = 0; a < ANZAHL_ACHSEN; ++a) EXPECT_EQ(atA[a].bParameterUebernommen.load(), f.uebernommen) << a;
    }
}

// A real bus: the first start detects a drive on CAN-ID 1 and a bus coupler
// on CAN-ID 17, creates no virtual axes, stores what it found and reaches
// basic mode with both nodes running; the next start takes the stored
// configuration without the bus detection.
TEST_F(Startsequenz, FirstPowerOnOnARealBusStoresTheDetectedNodes) {
    Einschalten("epos:1 bk5120:17");
    ASSERT_NE(Neuinitialisierung.load(), 0);
    BisZumEnde();
    EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_NE(std::find(gSchritte.begin(), gSchritte.end(), 8u), gSchritte.end());
    EXPECT_EQ(atA[0].bParameterUebernommen.load(), 1);
    EXPECT_NE(atA[0].lAntriebstyp.load(), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 1u);
    EXPECT_NE(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), 0u);
    EXPECT_NE(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[0]), 15u);  // not virtual
    EXPECT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[1]), 0u);
    EXPECT_NE(Lade(Systemkonfiguration.CanIoTypInKonfiguration[16]), 0u);
    EXPECT_TRUE(std::filesystem::exists(Pfad(wcProduktPfad) + "/" + KONFIGURATIONS_DATEINAME));

    // The saving thread writes the detected block counts about one second
    // after the detection (ten of its 100-ms steps); then the power goes off
    // and on.
    for (int i = 0; i < 10; ++i) {
        KonfigurationSpeichernSchritt();
        Sleep(100);
    }
    Einschalten("epos:1 bk5120:17");
    ASSERT_EQ(Neuinitialisierung.load(), 0);
    BisZumEnde();
    EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_NE(std::find(gSchritte.begin(), gSchritte.end(), 9u), gSchritte.end());
    EXPECT_EQ(std::find(gSchritte.begin(), gSchritte.end(), 8u), gSchritte.end());
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 1u);
    EXPECT_EQ(atA[0].bParameterUebernommen.load(), 1);
}

// The configuration file as the disk holds it now.
std::vector<uint8_t> GespeicherteKonfiguration() {
    std::vector<uint8_t> block(KONFIGURATIONS_GROESSE);
    const long gelesen = DateiLesen(std::string(wcProduktPfad) + KONFIGURATIONS_DATEINAME, block.data(), block.size());
    if (gelesen != static_cast<long>(KONFIGURATIONS_GROESSE)) block.clear();
    return block;
}

bool FehlerDerIoKonfigurationInHistorie() {
    for (int32_t nummer = 160; nummer <= 169; ++nummer)
        if (InHistorie(nummer)) return true;
    return false;
}

// Once the first start's re-initialisation has written the configuration
// file, every later write of it fails: the power goes before the detected
// I/O block counts reach the disk.
const char* gNachErsterSicherungGesperrt = nullptr;
void StromWegNachErsterSicherung() {
    SchrittNotieren();
    if (gNachErsterSicherungGesperrt != nullptr || Betriebsart.load() != 0 || Startsequenzschritt.load() != 8) return;
    static const std::string datei = std::string("FlashDrv\\TORVEX\\") + KONFIGURATIONS_DATEINAME;
    if (!DateiVorhanden(datei)) return;
    DateiSchreibFehlerSetzen(datei, EIO);
    gNachErsterSicherungGesperrt = datei.c_str();
}

// A power loss in the first start between the re-initialisation's save of
// the configuration and the save of the I/O block counts it detected: the
// next start finishes the first one, and neither it nor the start after it
// reports a changed I/O configuration (E160..E169) on a bus where nothing
// changed; both reach basic mode with no error pending.
TEST_F(Startsequenz, APowerLossBetweenTheFirstStartsTwoSavesLeavesNoFalseAlarm) {
    constexpr const char* BUS = "epos:1 bk5120:17";
    gNachErsterSicherungGesperrt = nullptr;
    Einschalten(BUS);
    ASSERT_NE(Neuinitialisierung.load(), 0);
    simTaktZusatz = StromWegNachErsterSicherung;
    BisZumEnde();
    simTaktZusatz = SchrittNotieren;
    DateiSchreibFehlerSetzen("", 0);
    ASSERT_NE(gNachErsterSicherungGesperrt, nullptr) << "the re-initialisation wrote no file";
    const std::vector<uint8_t> datei = GespeicherteKonfiguration();
    ASSERT_EQ(datei.size(), static_cast<size_t>(KONFIGURATIONS_GROESSE));
    tKonfigurationsBlock gespeichert;
    std::memcpy(&gespeichert, datei.data(), sizeof gespeichert);
    ASSERT_NE(gespeichert.System.CanIoTypInKonfiguration[16], 0u);
    uint32_t bloecke = 0;
    for (uint16_t n : gespeichert.System.CanKnotenEintrag[16].wBlockAnzahl) bloecke += n;
    ASSERT_EQ(bloecke, 0u) << "the block counts reached the disk: the window was missed";

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start) + " after the power loss");
        bKonfigSpeicherFehler = 0;  // a new process
        Einschalten(BUS);
        BisZumEnde();
        EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
        EXPECT_EQ(Fehlernummer.load(), 0);
        EXPECT_FALSE(FehlerDerIoKonfigurationInHistorie());
        // The first of them re-initialises again, the second loads the file.
        EXPECT_NE(std::find(gSchritte.begin(), gSchritte.end(), start == 1 ? 8u : 9u), gSchritte.end());
        EXPECT_EQ(GespeicherteKonfiguration().at(offsetof(tKonfigurationsBlock, bErststartOffen)), 0);
    }
}

// The first start on a new data folder waits in step 7 for the panel; a
// change from the PC tool (a program-name slot) arms the deferred save, which
// lands there, before the re-initialisation begins; then the controller is
// killed. The file it wrote says that the first start has not finished: the
// next start re-initialises again and takes the drives on the bus, and so
// does the start after it (it loads the file); neither reports a changed I/O
// configuration.
TEST_F(Startsequenz, ASaveBeforeTheFirstStartsReinitialisationIsNoFinishedConfiguration) {
    constexpr const char* BUS = "epos:1 epos:2 bk5120:17";
    Einschalten(BUS);
    ASSERT_NE(Neuinitialisierung.load(), 0);
    ASSERT_TRUE(Laufen([] { return Startsequenzschritt.load() == 7u; }, 60000));
    KonfigSpeicherZaehler = 10;
    for (int schritt = 0; schritt < 10; ++schritt) KonfigurationSpeichernSchritt();
    ASSERT_EQ(GespeicherteKonfiguration().size(), static_cast<size_t>(KONFIGURATIONS_GROESSE))
        << "the deferred save did not land";
    ASSERT_EQ(Startsequenzschritt.load(), 7u);

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start) + " after the kill");
        bKonfigSpeicherFehler = 0;  // a new process
        Einschalten(BUS);
        BisZumEnde();
        EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load() << " step " << Startsequenzschritt.load();
        EXPECT_EQ(Fehlernummer.load(), 0);
        EXPECT_FALSE(FehlerDerIoKonfigurationInHistorie());
        EXPECT_NE(std::find(gSchritte.begin(), gSchritte.end(), start == 1 ? 8u : 9u), gSchritte.end());
        EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 2u);
        for (int a = 0; a < 2; ++a) {
            EXPECT_NE(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[a]), 0u) << a;
            EXPECT_NE(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[a]), 15u) << a;  // not virtual
            EXPECT_NE(atA[a].lAntriebstyp.load(), 0) << a;
        }
        EXPECT_NE(Lade(Systemkonfiguration.CanIoTypInKonfiguration[16]), 0u);
        EXPECT_EQ(GespeicherteKonfiguration().at(offsetof(tKonfigurationsBlock, bErststartOffen)), 0);
    }
}

// A configuration file that holds the mark of a first start that did not
// finish is taken for nothing: the start re-initialises again without an
// error. When the program folder holds programs, they and the file go into
// a backup first (the file as one the start did not take), else nothing is
// moved.
TEST_F(Startsequenz, AMarkedConfigurationFileBesideProgramsGoesIntoABackup) {
    struct tFall {
        const char* name;
        bool programme;
    };
    // The case that makes a backup last: two backups in one second would
    // share the folder's name.
    const tFall faelle[] = {{"no programs: no backup", false}, {"a program: a backup", true}};
    Eingerichtet();
    const std::string produkt = Pfad(wcProduktPfad);
    const std::string programme = Pfad(wcProgrammePfad);
    const std::string datei = produkt + "/" + KONFIGURATIONS_DATEINAME;
    auto sicherungen = [&produkt] {
        std::vector<std::filesystem::path> s;
        for (const auto& e : std::filesystem::directory_iterator(produkt))
            if (e.path().filename().string().rfind("BACKUP-", 0) == 0) s.push_back(e.path());
        return s;
    };
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(sicherungen().empty());
        std::vector<uint8_t> block = GespeicherteKonfiguration();
        ASSERT_EQ(block.size(), static_cast<size_t>(KONFIGURATIONS_GROESSE));
        block[offsetof(tKonfigurationsBlock, bErststartOffen)] = 1;
        ASSERT_EQ(DateiAtomarSchreiben(std::string(wcProduktPfad) + KONFIGURATIONS_DATEINAME, block.data(), block.size()),
                  0);
        if (f.programme) {
            std::filesystem::create_directories(programme);
            FILE* p = std::fopen((programme + "/ALT.ZNC").c_str(), "wb");
            ASSERT_NE(p, nullptr);
            std::fputs("N10:=1\rEND\r", p);
            std::fclose(p);
        }
        std::memset(FehlerHistorie, 0, sizeof(FehlerHistorieEintrag) * HISTORIE_LAENGE);
        Einschalten();
        EXPECT_NE(Neuinitialisierung.load(), 0);
        BisZumEnde();
        EXPECT_EQ(Betriebsart.load(), 1u) << "error " << Fehlernummer.load();
        EXPECT_EQ(Fehlernummer.load(), 0);
        EXPECT_NE(std::find(gSchritte.begin(), gSchritte.end(), 8u), gSchritte.end());
        EXPECT_FALSE(InHistorie(9000) || InHistorie(9001) || InHistorie(9002));
        EXPECT_TRUE(std::filesystem::is_regular_file(datei));
        EXPECT_EQ(GespeicherteKonfiguration().at(offsetof(tKonfigurationsBlock, bErststartOffen)), 0);
        const std::vector<std::filesystem::path> s = sicherungen();
        EXPECT_EQ(InHistorie(9004), f.programme);
        if (!f.programme) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 1u);
        EXPECT_TRUE(std::filesystem::is_regular_file(s[0] / "PROGRAMME" / "ALT.ZNC"));
        EXPECT_TRUE(std::filesystem::is_regular_file(s[0] / ABGELEHNTE_KONFIGURATION));
        EXPECT_FALSE(std::filesystem::exists(s[0] / KONFIGURATIONS_DATEINAME));
        EXPECT_FALSE(std::filesystem::exists(programme + "/ALT.ZNC"));
    }
}

// A gantry pair that does not match, found at power-on: its message is raised
// with the axes concerned, no axis stays coupled, and the axes are not waited
// for as after any other error.
TEST_F(Startsequenz, AMismatchedGantryPairRaisesItsMessageAtPowerOn) {
    struct tFall {
        const char* name;
        std::vector<std::pair<int, float>> rollen;  // axis index, gantry role (parameter 66)
        int32_t meldung;
        int32_t achse;  // first value: the axis concerned (number)
    };
    const tFall faelle[] = {
        {"master without slave", {{3, 21.0f}}, MELDUNG_GANTRY_ROLLE, 1},
        {"role taken twice", {{0, 11.0f}, {1, 12.0f}, {2, 12.0f}}, MELDUNG_GANTRY_ROLLE, 3},
        {"pair without coupling input", {{4, 31.0f}, {6, 32.0f}}, MELDUNG_GANTRY_KOPPLUNGS_EINGANG, 5},
    };
    Eingerichtet();
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        Einschalten();
        ASSERT_EQ(Neuinitialisierung.load(), 0);
        for (int a = 0; a < ANZAHL_ACHSEN; ++a) Speichere(HoleAntriebsParameterBlock(a)->fP[66], 0.0f);
        for (const auto& [achse, rolle] : f.rollen) Speichere(HoleAntriebsParameterBlock(achse)->fP[66], rolle);
        BisZumEnde();
        EXPECT_EQ(Fehlernummer.load(), f.meldung);
        EXPECT_EQ(HoleLetztenFehlerWert1(), f.achse);
        for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
            EXPECT_EQ(atA[a].bGantryGekoppelt.load(), 0) << a;
            EXPECT_EQ(atA[a].pGantryMaster.load(), nullptr) << a;
            EXPECT_EQ(atA[a].pGantrySlave.load(), nullptr) << a;
        }
    }
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) Speichere(HoleAntriebsParameterBlock(a)->fP[66], 0.0f);
}

}  // namespace
