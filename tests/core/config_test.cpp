// The configuration file, the deferred save and the version check of the
// start-up, against real files and the registry file in a data folder.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "runtime/startup.h"
#include "platform/cp3api.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shared.h"
#include "support/temp_data_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const PRODUKT = "FlashDrv\\TORVEX\\";
const char* const DATEI = "FlashDrv\\TORVEX\\TvxKonfiguration.cfg";

// A block that passes every check, its contents derived from `saat` so that
// two different seeds differ in every area of the file.
void MusterBlock(tKonfigurationsBlock& k, uint32_t saat) {
    std::memset(&k, 0, sizeof k);
    tSystemkonfiguration& s = k.System;
    s.lKonfigurationsVersion = KONFIGURATIONS_VERSION;
    s.lAnzahlAchsen = 1 + saat % 16;
    for (int r = 16; r < ANZAHL_KNOTEN; ++r) s.CanIoTypInKonfiguration[r] = (saat + r) % 14;
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        s.AntriebsTypInKonfiguration[a] = 11 + (saat + a) % 24;
        s.AntriebsTypAktiv[a] = s.AntriebsTypInKonfiguration[a];
        std::snprintf(k.ParametersatzNamen[a], 34, "SATZ%u_%d", saat, a);
        std::snprintf(k.AntriebsNamen[a], 34, "ANTRIEB%u", saat);
        for (int p = 0; p < ANZAHL_AP_PARAMETER; ++p) k.AntriebsParameter[a].fP[p] = static_cast<float>(saat) + p * 0.25f;
        for (int w = 0; w < 9; ++w) k.AntriebsparamterInfoData[a].lWort[w] = (saat + w) % 4096;
        std::memset(k.AchsDaten[a].cDaten, static_cast<int>((saat * 7 + a) & 0xFF), sizeof(AchsDatenblock));
    }
    for (int r = 0; r < ANZAHL_KNOTEN; ++r) {
        std::snprintf(s.CanKnotenEintrag[r].acGeraeteName, 60, "KNOTEN %u/%d", saat, r);
        s.CanKnotenEintrag[r].lSeriennummerAntrieb = saat * 1000 + r;
        s.CanKnotenEintrag[r].lProduktCode = saat ^ 0x5A5A5A5Au;
    }
    s.lAnzahlComPorts = saat % 5;
    s.lAnzahlZaehlerKanaele = 2;
    s.ZaehlerKanal[0] = {1, 16, 1, 0};
    s.ZaehlerKanal[1] = {1, static_cast<uint16_t>(16 + saat % 33), 2, 0};
    s.lSystemWert22 = saat;
    s.lWort6228 = saat * 3;
    for (int i = 0; i < 80; ++i) {
        k.AllgParameterMin[i] = -static_cast<int32_t>(saat) - i;
        k.AllgParameter[i] = static_cast<int32_t>(saat) + i;
        k.AllgParameterMax[i] = static_cast<int32_t>(saat) * 2 + i;
    }
    for (int i = 0; i < 7; ++i) {
        std::snprintf(k.ProgrammNamen[i].acName, 22, "PROG%u_%d", saat, i);
        std::strcpy(k.ProgrammNamen[i].acTyp, "ZNC");
        std::snprintf(k.PcProgrammNamen[i].acName, 22, "TEXT%u", saat);
    }
}

Bytes AlsBytes(const tKonfigurationsBlock& k) {
    const auto* p = reinterpret_cast<const uint8_t*>(&k);
    return Bytes(p, p + sizeof k);
}

Bytes BlockBytes() { return AlsBytes(Konfiguration); }

class KonfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cp3Freigeben();
        SichtenVergessen();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        ordner = std::string(TVX_TEST_TMP) + "/" + info->test_suite_name() + "_" + info->name();
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner);
        DatenordnerSetzen(ordner);
        RegistryVergessen();
        DatenordnerVorbereiten();
        std::strcpy(wcProduktPfad, PRODUKT);
        std::memset(&Konfiguration, 0, sizeof Konfiguration);
        Konfiguration.System.lKonfigurationsVersion = KONFIGURATIONS_VERSION;
        KonfigSpeicherZaehler.store(0);
        Neuinitialisierung.store(0);
        Fehlernummer.store(0);
        ZyklusZaehler.Betriebssekunden.store(0);
        std::memset(acSeriennummer, 0, sizeof acSeriennummer);
    }
    void TearDown() override {
        Cp3Freigeben();
        SichtenVergessen();
        RegistryVergessen();
        Cp3AnteileZuruecksetzen();
        std::memset(&Konfiguration, 0, sizeof Konfiguration);
        KonfigSpeicherZaehler.store(0);
        bKonfigSpeicherFehler.store(0);
        Neuinitialisierung.store(0);
        Fehlernummer.store(0);
        ZyklusZaehler.Betriebssekunden.store(0);
        for (auto& konsole : BedienkonsoleData) konsole.lIpAdresse.store(0);
    }
    std::string Pfad() const { return LinuxPfad(DATEI); }
    void DateiSchreiben(const Bytes& inhalt) const {
        std::ofstream datei(Pfad(), std::ios::binary | std::ios::trunc);
        datei.write(reinterpret_cast<const char*>(inhalt.data()), static_cast<std::streamsize>(inhalt.size()));
    }
    Bytes DateiInhalt() const {
        std::ifstream datei(Pfad(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>());
    }
    bool DateiDa() const { return std::filesystem::exists(Pfad()); }
    void VersionEintragen(const char* version) const {
        ASSERT_EQ(RegistrySchreiben(REGISTRY_SCHLUESSEL, "Version", version), REG_OK);
        ASSERT_EQ(RegistrySichern(), REG_OK);
        RegistryVergessen();
    }
    std::string ordner;
};

tKonfigurationsBlock muster;
tKonfigurationsBlock muster2;

TEST_F(KonfigurationTest, FileRoundTripsByteExact) {
    MusterBlock(muster, 7);
    const Bytes original = AlsBytes(muster);
    ASSERT_EQ(original.size(), 147568u);
    // The version stamp 62500 = 0xF424, little-endian.
    EXPECT_EQ(Bytes(original.begin(), original.begin() + 4), (Bytes{0x24, 0xF4, 0x00, 0x00}));
    DateiSchreiben(original);

    ASSERT_EQ(LadeKonfiguration(), 0);
    EXPECT_EQ(BlockBytes(), original);

    std::filesystem::remove(Pfad());
    ASSERT_EQ(SpeichereKonfiguration(), 0);
    EXPECT_EQ(DateiInhalt(), original);
}

TEST_F(KonfigurationTest, LengthAndStampOfTheFile) {
    MusterBlock(muster, 3);
    const Bytes gut = AlsBytes(muster);
    Bytes zuKurz(gut.begin(), gut.end() - 1);
    Bytes laenger = gut;
    laenger.resize(gut.size() + 1000, 0xEE);
    Bytes sehrLang = gut;
    sehrLang.resize(600000, 0xEE);  // beyond the 512,000-byte staging buffer
    Bytes andereVersion = gut;
    const uint32_t stempel = 62499;
    std::memcpy(andereVersion.data(), &stempel, 4);

    const Bytes leer;

    const struct {
        const char* name;
        const Bytes* inhalt;  // null: no file
        int ergebnis;
    } faelle[] = {
        {"exact", &gut, 0},          {"one byte short", &zuKurz, 9001}, {"longer", &laenger, 0},
        {"very long", &sehrLang, 0}, {"stamp 62499", &andereVersion, 9002}, {"missing", nullptr, 9000},
        {"empty", &leer, 9001},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        std::filesystem::remove(Pfad());
        if (f.inhalt != nullptr) DateiSchreiben(*f.inhalt);
        MusterBlock(muster2, 99);  // the running block before the load
        std::memcpy(&Konfiguration, &muster2, sizeof muster2);
        EXPECT_EQ(LadeKonfiguration(), f.ergebnis);
        EXPECT_EQ(BlockBytes(), f.ergebnis == 0 ? gut : AlsBytes(muster2));
    }
}

TEST_F(KonfigurationTest, OutOfRangeFieldsRejectTheWholeFile) {
    using Aenderung = void (*)(tKonfigurationsBlock&);
    const struct {
        const char* name;
        Aenderung aendern;
        int ergebnis;
    } faelle[] = {
        {"17 axes", [](tKonfigurationsBlock& k) { k.System.lAnzahlAchsen = 17; }, 9001},
        {"16 axes", [](tKonfigurationsBlock& k) { k.System.lAnzahlAchsen = 16; }, 0},
        {"33 counters", [](tKonfigurationsBlock& k) { k.System.lAnzahlZaehlerKanaele = 33; }, 9001},
        {"32 counters", [](tKonfigurationsBlock& k) { k.System.lAnzahlZaehlerKanaele = 32; }, 0},
        {"counter node 49", [](tKonfigurationsBlock& k) { k.System.ZaehlerKanal[31] = {1, 49, 1, 0}; }, 9001},
        {"counter node 48", [](tKonfigurationsBlock& k) { k.System.ZaehlerKanal[31] = {1, 48, 2, 0}; }, 0},
        {"counter terminal 3", [](tKonfigurationsBlock& k) { k.System.ZaehlerKanal[4] = {1, 20, 3, 0}; }, 9001},
        {"counter terminal 0", [](tKonfigurationsBlock& k) { k.System.ZaehlerKanal[4] = {1, 20, 0, 0}; }, 9001},
        {"unused counter", [](tKonfigurationsBlock& k) { k.System.ZaehlerKanal[4] = {0, 0xFFFF, 9, 0}; }, 0},
        {"5 ports", [](tKonfigurationsBlock& k) { k.System.lAnzahlComPorts = 5; }, 9001},
        {"4 ports", [](tKonfigurationsBlock& k) { k.System.lAnzahlComPorts = 4; }, 0},
        {"drive type 100", [](tKonfigurationsBlock& k) { k.System.AntriebsTypInKonfiguration[15] = 100; }, 9001},
        {"drive type 99", [](tKonfigurationsBlock& k) { k.System.AntriebsTypInKonfiguration[15] = 99; }, 0},
        {"active type", [](tKonfigurationsBlock& k) { k.System.AntriebsTypAktiv[0] = 0x80000000u; }, 9001},
        {"I/O type", [](tKonfigurationsBlock& k) { k.System.CanIoTypInKonfiguration[48] = 0xFFFFFFFFu; }, 9001},
        {"RFID type", [](tKonfigurationsBlock& k) { k.System.RfidTypInKonfiguration[3] = 1000; }, 9001},
        {"controller 50", [](tKonfigurationsBlock& k) { k.System.lCanIdProzessregler = 50; }, 9001},
        {"controller 49", [](tKonfigurationsBlock& k) { k.System.lCanIdProzessregler = 49; }, 9001},
        {"controller 48", [](tKonfigurationsBlock& k) { k.System.lCanIdProzessregler = 48; }, 0},
        {"controller 53", [](tKonfigurationsBlock& k) { k.System.lCanIdProzessregler = 53; }, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        MusterBlock(muster, 5);
        f.aendern(muster);
        DateiSchreiben(AlsBytes(muster));
        MusterBlock(muster2, 42);
        std::memcpy(&Konfiguration, &muster2, sizeof muster2);
        EXPECT_EQ(LadeKonfiguration(), f.ergebnis);
        EXPECT_EQ(BlockBytes(), f.ergebnis == 0 ? AlsBytes(muster) : AlsBytes(muster2));
    }
}

TEST_F(KonfigurationTest, TextSlotsAreTerminatedOnLoad) {
    MusterBlock(muster, 1);
    std::memset(muster.ProgrammNamen[0].acName, 'A', 22);
    std::memset(muster.ProgrammNamen[0].acTyp, 'B', 4);
    std::memset(muster.PcProgrammNamen[6].acName, 'C', 26);
    std::memset(muster.System.CanKnotenEintrag[48].acGeraeteName, 'D', 60);
    std::memset(muster.ParametersatzNamen[15], 'E', 34);
    std::memset(muster.AntriebsNamen[0], 'F', 34);
    muster.AntriebsparamterInfoData[2].lWort[3] = 8192;  // no CommObj list can start there
    muster.AntriebsparamterInfoData[2].lWort[2] = 12;
    muster.AntriebsparamterInfoData[2].lWort[0] = 1;
    muster.AntriebsparamterInfoData[3].lWort[3] = 8188;
    DateiSchreiben(AlsBytes(muster));

    ASSERT_EQ(LadeKonfiguration(), 0);
    EXPECT_EQ(std::string(ProgrammNamen[0].acName), std::string(21, 'A'));
    EXPECT_EQ(std::string(ProgrammNamen[0].acTyp), "BBB");
    EXPECT_EQ(std::string(Konfiguration.PcProgrammNamen[6].acName, 26), std::string(25, 'C') + '\0');
    EXPECT_EQ(std::string(Systemkonfiguration.CanKnotenEintrag[48].acGeraeteName), std::string(59, 'D'));
    EXPECT_EQ(std::string(Konfiguration.ParametersatzNamen[15]), std::string(33, 'E'));
    EXPECT_EQ(std::string(Konfiguration.AntriebsNamen[0]), std::string(33, 'F'));
    // The list is marked as not built; a list inside the block is kept.
    EXPECT_EQ(AntriebsparamterInfoData[2].lWort[0], 0u);
    EXPECT_EQ(AntriebsparamterInfoData[2].lWort[2], 0u);
    EXPECT_EQ(AntriebsparamterInfoData[2].lWort[3], 0u);
    EXPECT_EQ(AntriebsparamterInfoData[3].lWort[3], 8188u);
    // Everything else is taken as it stands.
    EXPECT_EQ(std::memcmp(&Konfiguration.AchsDaten, &muster.AchsDaten, sizeof muster.AchsDaten), 0);
    EXPECT_EQ(std::memcmp(&Konfiguration.AntriebsParameter, &muster.AntriebsParameter, sizeof muster.AntriebsParameter),
              0);
}

TEST_F(KonfigurationTest, SaveThatCannotCreateTheFileReturnsOne) {
    std::strcpy(wcProduktPfad, "FlashDrv\\FEHLT\\");
    EXPECT_EQ(SpeichereKonfiguration(), 1);
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 1) << "the deferred save tries again";
    std::strcpy(wcProduktPfad, PRODUKT);
    EXPECT_EQ(SpeichereKonfiguration(), 0);
    EXPECT_EQ(DateiInhalt(), BlockBytes());
}

// Root writes into read-only folders; the calling thread gives up that
// override while a test needs a folder it cannot write (capabilities are per
// thread). True when the folder's rights now hold for this thread.
bool RechteBeachten(bool an) {
    if (geteuid() != 0) return true;
    __user_cap_header_struct kopf{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct daten[2]{};
    if (syscall(SYS_capget, &kopf, daten) != 0) return false;
    const uint32_t bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    daten[0].effective = an ? (daten[0].effective & ~bits) : (daten[0].effective | bits);
    return syscall(SYS_capset, &kopf, daten) == 0;
}

// A deferred save into a read-only folder raises 9003 once with the reason,
// keeps the changed block and tries at every step; once the folder is
// writable again the next step saves, and a restart loads the new value.
TEST_F(KonfigurationTest, AFailedSaveRaises9003AndIsRetriedUntilItLands) {
    VersionEintragen("6.25");
    ASSERT_EQ(SpeichereKonfiguration(), 0);
    const Bytes alt = DateiInhalt();
    const std::filesystem::path produkt = LinuxPfad(PRODUKT);
    Konfiguration.AllgParameter[12] = 4711;
    KonfigSpeicherZaehler.store(2);
    std::filesystem::permissions(produkt, std::filesystem::perms(0555));
    ASSERT_TRUE(RechteBeachten(true));
    KonfigurationSpeichernSchritt();
    KonfigurationSpeichernSchritt();  // the save fails
    EXPECT_EQ(Fehlernummer.load(), FEHLER_KONFIGURATION_NICHT_GESPEICHERT);
    EXPECT_STREQ(Fehlermeldungstext, "configuration file not saved, error 13");  // EACCES
    Fehlernummer.store(0);
    for (int schritt = 0; schritt < 5; ++schritt) KonfigurationSpeichernSchritt();
    EXPECT_EQ(Fehlernummer.load(), 0);  // raised once, not at every try
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 1);  // the next step tries again
    EXPECT_EQ(Konfiguration.AllgParameter[12], 4711);
    EXPECT_EQ(DateiInhalt(), alt);

    ASSERT_TRUE(RechteBeachten(false));
    std::filesystem::permissions(produkt, std::filesystem::perms(0755));
    KonfigurationSpeichernSchritt();
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 0);
    EXPECT_EQ(bKonfigSpeicherFehler.load(), 0);
    EXPECT_EQ(DateiInhalt(), BlockBytes());

    // Restart: the value comes from the file.
    std::memset(&Konfiguration, 0, sizeof Konfiguration);
    RegistryVergessen();
    PruefeVersionUndLadeKonfiguration();
    EXPECT_EQ(Neuinitialisierung.load(), 0);
    EXPECT_EQ(Konfiguration.AllgParameter[12], 4711);
}

// A change at every 100-ms step for four seconds, each arming the one-second
// countdown: the countdown is never moved later, so the first change is saved
// one second after it, no change waits longer than that, and the stream
// still gives one save per second, not one per change.
TEST_F(KonfigurationTest, AStreamOfChangesIsSavedEverySecond) {
    const size_t stelle = static_cast<size_t>(reinterpret_cast<const uint8_t*>(&Konfiguration.AllgParameter[10]) -
                                              reinterpret_cast<const uint8_t*>(&Konfiguration));
    int32_t gespeichert = -1;
    int saves = 0;
    for (int32_t schritt = 0; schritt < 40; ++schritt) {
        Konfiguration.AllgParameter[10] = schritt;
        KonfigurationSpeichernAnfordern();
        KonfigurationSpeichernSchritt();  // 100 ms
        if (DateiDa()) {
            const Bytes datei = DateiInhalt();
            ASSERT_EQ(datei.size(), BlockBytes().size());
            std::memcpy(&gespeichert, datei.data() + stelle, sizeof gespeichert);
            std::filesystem::remove(Pfad());
            ++saves;
        }
        if (schritt >= 9) {
            ASSERT_GE(gespeichert, schritt - 9) << "the change of step " << schritt - 9 << " is not saved";
        }
    }
    EXPECT_EQ(gespeichert, 39);
    EXPECT_EQ(saves, 4);
    for (int schritt = 0; schritt < 50; ++schritt) KonfigurationSpeichernSchritt();
    EXPECT_FALSE(DateiDa());
    EXPECT_EQ(KonfigSpeicherZaehler.load(), 0);
}

// Arms of one and of two seconds after each other: the save lands at the
// earlier of their ends.
TEST_F(KonfigurationTest, AnArmNeverMovesARunningCountdownLater) {
    struct Fall {
        int32_t erster, schritte, zweiter;  // an arm, steps, a second arm
        int gespeichertNach;                // steps after the first arm
    };
    const Fall faelle[] = {
        {KONFIG_SPEICHERN_1S, 5, KONFIG_SPEICHERN_1S, 10},
        {KONFIG_SPEICHERN_1S, 5, KONFIG_SPEICHERN_2S, 10},
        {KONFIG_SPEICHERN_2S, 5, KONFIG_SPEICHERN_1S, 15},
        {KONFIG_SPEICHERN_2S, 15, KONFIG_SPEICHERN_1S, 20},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.erster << " then " << f.zweiter << " after " << f.schritte);
        KonfigurationSpeichernAnfordern(f.erster);
        int schritt = 0;
        for (; schritt < 40 && !DateiDa(); ++schritt) {
            if (schritt == f.schritte) KonfigurationSpeichernAnfordern(f.zweiter);
            KonfigurationSpeichernSchritt();
        }
        EXPECT_EQ(schritt, f.gespeichertNach);
        std::filesystem::remove(Pfad());
        KonfigSpeicherZaehler.store(0);
    }
}

// A process killed while it saves over and over leaves a whole file of one of
// its saves, never a truncated or mixed one.
TEST_F(KonfigurationTest, KilledWhileSavingLeavesAWholeFile) {
    for (int runde = 0; runde < 6; ++runde) {
        SCOPED_TRACE(runde);
        std::filesystem::remove(Pfad());
        const pid_t kind = fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            for (uint32_t i = 1;; ++i) {
                MusterBlock(Konfiguration, i);
                if (SpeichereKonfiguration() != 0) _exit(2);
            }
        }
        for (int warten = 0; warten < 10000 && !DateiDa(); ++warten) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(runde * 3));
        kill(kind, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(kind, &status, 0), kind);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << status;

        const Bytes datei = DateiInhalt();
        ASSERT_EQ(datei.size(), 147568u);
        tKonfigurationsBlock& gelesen = muster;
        std::memcpy(&gelesen, datei.data(), datei.size());
        const uint32_t saat = static_cast<uint32_t>(gelesen.AllgParameter[0]);
        ASSERT_GE(saat, 1u);
        MusterBlock(muster2, saat);
        EXPECT_TRUE(AlsBytes(muster2) == datei) << "file of save " << saat << " is mixed";
        EXPECT_EQ(LadeKonfiguration(), 0);
    }
}

TEST_F(KonfigurationTest, SameVersionLoadsTheFile) {
    VersionEintragen("6.25");
    ASSERT_EQ(RegistrySchreiben(REGISTRY_SCHLUESSEL, "Seriennummer", "00123456"), REG_OK);
    MusterBlock(muster, 11);
    DateiSchreiben(AlsBytes(muster));
    Neuinitialisierung.store(1);

    PruefeVersionUndLadeKonfiguration();
    EXPECT_EQ(Neuinitialisierung.load(), 0);
    EXPECT_EQ(BlockBytes(), AlsBytes(muster));
    EXPECT_STREQ(acSeriennummer, "00123456");
    EXPECT_EQ(HoleSeriennummerWert(), 123456);
}

TEST_F(KonfigurationTest, SameVersionWithoutFileReinitialises) {
    VersionEintragen("6.25");
    Konfiguration.AllgParameter[5] = 77;
    PruefeVersionUndLadeKonfiguration();
    EXPECT_EQ(Neuinitialisierung.load(), 1);
    EXPECT_EQ(Fehlernummer.load(), 0);  // reported, nothing stays pending
    EXPECT_EQ(Konfiguration.AllgParameter[5], 77);
    EXPECT_STREQ(acSeriennummer, "0000000");
    EXPECT_EQ(HoleSeriennummerWert(), 0);
}

// Fills the histories and the operating seconds as an older version left them.
void AltenStandHerstellen() {
    *pFehlerHistorieIndex = 7;
    *pMeldungsHistorieIndex = 9;
    for (int i = 0; i < HISTORIE_LAENGE; ++i) {
        FehlerHistorie[i].lFehlernummer = 300 + i;
        MeldungsHistorie[i].lMeldungsnummer = 1 + i;
    }
    Speichere(*pBetriebssekundenGespeichert, 5000u);
    ZyklusZaehler.Betriebssekunden.store(5000);
}

std::string RegistryVersion() {
    RegistryVergessen();  // read back from the file: the value must have been flushed
    std::string wert;
    if (RegistryLesen(REGISTRY_SCHLUESSEL, "Version", wert) != REG_OK) return "<missing>";
    return wert;
}

TEST_F(KonfigurationTest, OtherVersionClearsAndDoesNotReadTheFile) {
    VersionEintragen("5.10");
    ASSERT_EQ(InitSpeicher(), 1);
    AltenStandHerstellen();
    MusterBlock(muster, 11);
    DateiSchreiben(AlsBytes(muster));

    PruefeVersionUndLadeKonfiguration();
    EXPECT_EQ(RegistryVersion(), "6.25");
    EXPECT_EQ(Neuinitialisierung.load(), 1);
    EXPECT_EQ(Konfiguration.AllgParameter[5], 0);  // the file was not read
    EXPECT_EQ(*pBetriebssekundenGespeichert, 0u);
    EXPECT_EQ(ZyklusZaehler.Betriebssekunden.load(), 0u);
    // The cleared error history holds only the entry of the backup, which
    // took the old file.
    EXPECT_EQ(*pFehlerHistorieIndex, 1);
    EXPECT_EQ(FehlerHistorie[0].lFehlernummer, 9004);
    EXPECT_EQ(*pMeldungsHistorieIndex, 0);
    for (int i = 1; i < HISTORIE_LAENGE; ++i) EXPECT_EQ(FehlerHistorie[i].lFehlernummer, 0) << i;
    for (int i = 0; i < HISTORIE_LAENGE; ++i) EXPECT_EQ(MeldungsHistorie[i].lMeldungsnummer, 0) << i;
    EXPECT_FALSE(DateiDa());

    // Every save until the re-initialisation has finished says so.
    EXPECT_EQ(Konfiguration.bErststartOffen, 1);

    // The next start finds this version and loads the file the finished
    // re-initialisation saved.
    Konfiguration.AllgParameter[5] = 99;
    Konfiguration.bErststartOffen = 0;
    ASSERT_EQ(SpeichereKonfiguration(), 0);
    const Bytes gespeichert = BlockBytes();
    std::memset(&Konfiguration, 0, sizeof Konfiguration);
    RegistryVergessen();
    PruefeVersionUndLadeKonfiguration();
    EXPECT_EQ(Neuinitialisierung.load(), 0);
    EXPECT_EQ(BlockBytes(), gespeichert);
}

// A first start on a new data folder (no registry, nothing to back up): the
// error history's current entry gets 110 and the time, the index stays where
// the clear left it, so the entries a reader shows hold no error; the next
// error takes the entry's place.
TEST_F(KonfigurationTest, MissingVersionMarksTheCurrentEntryWithoutAdvancing) {
    char programme[sizeof wcProgrammePfad], metadaten[sizeof wcMetadatenPfad];
    std::memcpy(programme, wcProgrammePfad, sizeof programme);
    std::memcpy(metadaten, wcMetadatenPfad, sizeof metadaten);
    std::strcpy(wcProgrammePfad, "FlashDrv\\TORVEX\\PROGRAMME\\");
    std::strcpy(wcMetadatenPfad, "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\");
    std::filesystem::remove(ordner + "/registry.ini");
    RegistryVergessen();
    ASSERT_EQ(InitSpeicher(), 1);
    AltenStandHerstellen();

    PruefeVersionUndLadeKonfiguration();
    std::memcpy(wcProgrammePfad, programme, sizeof programme);
    std::memcpy(wcMetadatenPfad, metadaten, sizeof metadaten);
    EXPECT_EQ(*pFehlerHistorieIndex, 0);
    EXPECT_EQ(FehlerHistorie[0].lFehlernummer, 110);
    EXPECT_NE(FehlerHistorie[0].tZeit.wYear, 0);
    EXPECT_EQ(FehlerHistorie[0].lWert1, 0);
    EXPECT_EQ(FehlerHistorie[0].lBetriebssekunden, 0u);
    for (int n = 1; n < HISTORIE_LAENGE; ++n) EXPECT_EQ(HoleFehlerHistorieEintrag(n).lFehlernummer, 0) << n;
    EXPECT_EQ(HoleFehlerHistorieEintrag(HISTORIE_LAENGE).lFehlernummer, 110);

    FehlerMitWertNummer(301, 5);
    EXPECT_EQ(*pFehlerHistorieIndex, 1);
    EXPECT_EQ(HoleFehlerHistorieEintrag(1).lFehlernummer, 301);
    EXPECT_EQ(HoleFehlerHistorieEintrag(1).lWert1, 5);
    for (int i = 0; i < HISTORIE_LAENGE; ++i) EXPECT_NE(FehlerHistorie[i].lFehlernummer, 110) << i;
}

// No registry at all beside an older configuration file: taken as a new
// version, the file goes into a backup first.
TEST_F(KonfigurationTest, MissingVersionIsTakenAsANewVersion) {
    std::filesystem::remove(ordner + "/registry.ini");
    RegistryVergessen();
    ASSERT_EQ(InitSpeicher(), 1);
    AltenStandHerstellen();
    MusterBlock(muster, 11);
    DateiSchreiben(AlsBytes(muster));

    PruefeVersionUndLadeKonfiguration();
    EXPECT_EQ(RegistryVersion(), "6.25");
    EXPECT_EQ(Neuinitialisierung.load(), 1);
    EXPECT_EQ(Konfiguration.AllgParameter[5], 0);
    EXPECT_EQ(ZyklusZaehler.Betriebssekunden.load(), 0u);
    EXPECT_EQ(*pBetriebssekundenGespeichert, 0u);
    // The cleared error history holds the backup's entry; 110 marks the
    // current entry, which the next error overwrites.
    EXPECT_EQ(*pFehlerHistorieIndex, 1);
    EXPECT_EQ(FehlerHistorie[0].lFehlernummer, 9004);
    EXPECT_EQ(FehlerHistorie[1].lFehlernummer, 110);
    EXPECT_EQ(FehlerHistorie[1].lWert1, 0);
    EXPECT_EQ(FehlerHistorie[1].lBetriebssekunden, 0u);
    for (int i = 2; i < HISTORIE_LAENGE; ++i) EXPECT_EQ(FehlerHistorie[i].lFehlernummer, 0) << i;
    EXPECT_EQ(*pMeldungsHistorieIndex, 0);

    EXPECT_EQ(Konfiguration.bErststartOffen, 1);

    // The finished re-initialisation saves the configuration; the next start
    // loads it.
    Konfiguration.AllgParameter[5] = 1234;
    Konfiguration.bErststartOffen = 0;
    ASSERT_EQ(SpeichereKonfiguration(), 0);
    const Bytes gespeichert = BlockBytes();
    std::memset(&Konfiguration, 0, sizeof Konfiguration);
    RegistryVergessen();
    PruefeVersionUndLadeKonfiguration();
    EXPECT_EQ(Neuinitialisierung.load(), 0);
    EXPECT_EQ(Konfiguration.AllgParameter[5], 1234);
    EXPECT_EQ(BlockBytes(), gespeichert);
}

// A re-initialisation that the start decides on first moves the files it
// would delete or overwrite into a dated backup folder, each below the name
// of the folder it came from, and the error history names the folder. A
// configuration the start rejected is kept under a name that says so (a
// folder in its place too, so the re-initialisation can write the file), and
// the registry file is kept as the start found it, before the data folder's
// set-up gave a damaged one its key back. A fresh data folder has nothing to
// keep and gets no backup.
TEST_F(KonfigurationTest, TheStartsReinitialisationFirstMovesTheFilesIntoABackup) {
    const SYSTEMTIME zeit{2026, 12, 6, 12, 10, 45, 0, 0};
    LokaleZeitFestlegen(&zeit);
    char programme[sizeof wcProgrammePfad], metadaten[sizeof wcMetadatenPfad];
    std::memcpy(programme, wcProgrammePfad, sizeof programme);
    std::memcpy(metadaten, wcMetadatenPfad, sizeof metadaten);
    const std::string sicherung = "FlashDrv/TORVEX/BACKUP-20261212-104500/";
    enum Konfig { Gut, Kurz, Ordner, Keine };
    const struct {
        const char* name;
        std::string registry;  // text of registry.ini
        Konfig konfiguration;
        bool programme;
        const char* gesichertAls;  // the configuration's name in the backup
        bool registryDa = true;    // false: no registry file at all
    } faelle[] = {
        {"other version", "[SOFTWARE\\Varnholt\\TORVEX]\nVersion=5.10\nSeriennummer=42\n", Gut, true,
         "TvxKonfiguration.cfg"},
        {"damaged registry", "[SOFTWARE\\Varn\xE8olt\\TORVEX]\nVer\x01ion=6.25\n", Gut, true, "TvxKonfiguration.cfg"},
        {"empty registry", "", Gut, true, "TvxKonfiguration.cfg"},
        {"no registry file", "", Gut, true, "TvxKonfiguration.cfg", false},
        {"rejected configuration", "[SOFTWARE\\Varnholt\\TORVEX]\nVersion=6.25\nSeriennummer=42\n", Kurz, true,
         "TvxKonfiguration.cfg.rejected"},
        {"folder in place of the configuration", "[SOFTWARE\\Varnholt\\TORVEX]\nVersion=6.25\n", Ordner, false,
         "TvxKonfiguration.cfg.rejected"},
        {"fresh data folder", "[SOFTWARE\\Varnholt\\TORVEX]\n", Keine, false, nullptr},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        std::filesystem::remove_all(LinuxPfad("FlashDrv\\TORVEX"));
        std::filesystem::create_directories(LinuxPfad("FlashDrv\\TORVEX\\PROGRAMME"));
        std::filesystem::create_directories(LinuxPfad("FlashDrv\\TORVEX\\PROGRAMMEMETADATEN"));
        std::strcpy(wcProgrammePfad, "FlashDrv\\TORVEX\\PROGRAMME\\");
        std::strcpy(wcMetadatenPfad, "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\");
        if (f.registryDa) {
            std::ofstream(ordner + "/registry.ini", std::ios::binary) << f.registry;
        } else {
            std::filesystem::remove(ordner + "/registry.ini");
        }
        RegistryVergessen();
        // As at program start: a registry without the product key gets it
        // written before the start reads the version.
        DatenordnerVorbereiten();
        ASSERT_EQ(InitSpeicher(), 1);
        AltenStandHerstellen();
        MusterBlock(muster, 3);
        Bytes konfiguration = AlsBytes(muster);
        if (f.konfiguration == Kurz) konfiguration.resize(1000);
        if (f.konfiguration == Ordner) {
            std::filesystem::create_directories(LinuxPfad(std::string(PRODUKT) + KONFIGURATIONS_DATEINAME));
        } else if (f.konfiguration != Keine) {
            DateiSchreiben(konfiguration);
        }
        if (f.programme) {
            std::ofstream(LinuxPfad("FlashDrv\\TORVEX\\PROGRAMME\\MAIN.ZNC")) << "N1:=1\rEND\r";
            std::ofstream(LinuxPfad("FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\MAIN.ZNC.meta")) << "meta";
        }

        PruefeVersionUndLadeKonfiguration();
        EXPECT_EQ(Neuinitialisierung.load(), 1);
        const bool angelegt = std::filesystem::exists(LinuxPfad(sicherung));
        EXPECT_EQ(angelegt, f.gesichertAls != nullptr);
        // The registry file is written afresh with this version, its values kept.
        EXPECT_EQ(RegistryVersion(), "6.25");
        if (f.gesichertAls == nullptr) continue;
        if (f.programme) {
            std::ifstream programm(LinuxPfad(sicherung + "PROGRAMME/MAIN.ZNC"));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(programm), {}), "N1:=1\rEND\r");
            EXPECT_TRUE(std::filesystem::exists(LinuxPfad(sicherung + "PROGRAMMEMETADATEN/MAIN.ZNC.meta")));
        }
        const std::string gesichert = LinuxPfad(sicherung + f.gesichertAls);
        if (f.konfiguration == Ordner) {
            EXPECT_TRUE(std::filesystem::is_directory(gesichert));
        } else {
            std::ifstream alteKonfiguration(gesichert, std::ios::binary);
            EXPECT_TRUE(Bytes(std::istreambuf_iterator<char>(alteKonfiguration), {}) == konfiguration);
        }
        // Only one name of the configuration in the backup.
        const char* andererName = std::strcmp(f.gesichertAls, KONFIGURATIONS_DATEINAME) == 0
                                      ? "TvxKonfiguration.cfg.rejected"
                                      : KONFIGURATIONS_DATEINAME;
        EXPECT_FALSE(std::filesystem::exists(LinuxPfad(sicherung + andererName)));
        // The registry byte for byte as it was found (none when there was none).
        std::ifstream alteRegistry(LinuxPfad(sicherung + "registry.ini"), std::ios::binary);
        EXPECT_EQ(alteRegistry.is_open(), f.registryDa);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(alteRegistry), {}), f.registry);
        EXPECT_TRUE(std::filesystem::is_empty(LinuxPfad("FlashDrv\\TORVEX\\PROGRAMME")));
        EXPECT_TRUE(std::filesystem::is_empty(LinuxPfad("FlashDrv\\TORVEX\\PROGRAMMEMETADATEN")));
        EXPECT_FALSE(std::filesystem::exists(LinuxPfad(std::string(PRODUKT) + KONFIGURATIONS_DATEINAME)));
        // The last history entry names the folder.
        const FehlerHistorieEintrag e = HoleFehlerHistorieEintrag(1);
        EXPECT_EQ(e.lFehlernummer, 9004);
        char text[256];
        FormatiereFehlerEintrag(text, sizeof text, e);
        EXPECT_NE(std::strstr(text, "BACKUP-20261212-104500"), nullptr) << text;
        std::filesystem::remove_all(LinuxPfad(sicherung));
    }
    LokaleZeitFestlegen(nullptr);
    std::memcpy(wcProgrammePfad, programme, sizeof programme);
    std::memcpy(wcMetadatenPfad, metadaten, sizeof metadaten);
}

TEST_F(KonfigurationTest, ConsoleAddressesFromGeneralParameters) {
    const int32_t oktette[20] = {192, 168, 0, 10, 10, 0, 0, 2, 300, -1, 7, 8, 1, 2, 3, 4, 255, 255, 255, 0};
    for (int i = 0; i < 20; ++i) AllgParameter[49 + i] = oktette[i];
    BedienkonsoleData[5].lIpAdresse.store(0x12345678);

    BerechneIpAdressen();
    EXPECT_EQ(BedienkonsoleData[0].lIpAdresse.load(), 0x0A00A8C0u);  // lowest byte 192
    EXPECT_EQ(BedienkonsoleData[0].lIpAdresse.load() & 0xFF, 192u);
    EXPECT_EQ(BedienkonsoleData[1].lIpAdresse.load(), 0x0200000Au);
    EXPECT_EQ(BedienkonsoleData[2].lIpAdresse.load(), 0x0807FF2Cu);  // 300 and -1 give their low bytes
    EXPECT_EQ(BedienkonsoleData[3].lIpAdresse.load(), 0x04030201u);
    EXPECT_EQ(BedienkonsoleData[4].lIpAdresse.load(), 0x00FFFFFFu);
    EXPECT_EQ(BedienkonsoleData[5].lIpAdresse.load(), 0x12345678u);  // the data server has none

    // Loading and saving compute them as well.
    AllgParameter[49] = 10;
    ASSERT_EQ(SpeichereKonfiguration(), 0);
    EXPECT_EQ(BedienkonsoleData[0].lIpAdresse.load() & 0xFF, 10u);
    BedienkonsoleData[0].lIpAdresse.store(0);
    ASSERT_EQ(LadeKonfiguration(), 0);
    EXPECT_EQ(BedienkonsoleData[0].lIpAdresse.load(), 0x0A00A80Au);
}

TEST_F(KonfigurationTest, RegistryReadsIntoABoundedBuffer) {
    ASSERT_EQ(RegistrySchreiben(REGISTRY_SCHLUESSEL, "Version", "6.25"), REG_OK);
    char puffer[5];
    EXPECT_EQ(RegLeseWert(REGISTRY_SCHLUESSEL, "Version", puffer, sizeof puffer), 0);
    EXPECT_STREQ(puffer, "6.25");
    char klein[4] = {'x', 'x', 'x', 'x'};
    EXPECT_NE(RegLeseWert(REGISTRY_SCHLUESSEL, "Version", klein, sizeof klein), 0);
    EXPECT_EQ(RegLeseWert(REGISTRY_SCHLUESSEL, "Fehlt", puffer, sizeof puffer), REG_NICHT_GEFUNDEN);
    // Writing into a key that does not exist creates nothing and reports nothing.
    EXPECT_EQ(RegSchreibeText("SOFTWARE\\Niemand", "Version", "1"), 0);
    EXPECT_FALSE(RegistrySchluesselVorhanden("SOFTWARE\\Niemand"));
    EXPECT_EQ(RegFlush("SOFTWARE\\Niemand"), 0);
}

}  // namespace
