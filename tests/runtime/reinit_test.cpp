// The full re-initialisation on a controller that has run before: everything
// goes back to a fresh installation, the bus is detected anew and the
// configuration file is rewritten.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "axes/axis_record.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/main_window.h"
#include "interpreter/slots.h"
#include "runtime/reinit.h"
#include "platform/files.h"
#include "platform/shared.h"
#include "sim_controller_fixture.h"

namespace {

std::string Text(const char* feld, size_t groesse) { return std::string(feld, strnlen(feld, groesse)); }

void DateiSchreiben(const std::string& pfad, const char* inhalt) {
    FILE* f = std::fopen(pfad.c_str(), "wb");
    ASSERT_NE(f, nullptr) << pfad;
    std::fputs(inhalt, f);
    std::fclose(f);
}

class NeuinitialisierungLaufzeit : public SimGanzeSteuerung {
protected:
    void SetUp() override { Aufsetzen(ZyklusDurchlauf); }

    // Power-on of a controller that has run before: the devices of `bus`,
    // the window's start-up, then the state the re-initialisation runs in
    // (state 0, step 8) with a used installation: a program and its
    // metadata, a changed parameter, a register, a running starter.
    void Vorbereiten(const char* bus) {
        ASSERT_NO_FATAL_FAILURE(GeraeteEinschalten(bus));
        ASSERT_NO_FATAL_FAILURE(HauptfensterStarten(8));
        VaduvLebenszeichen = 1000000;

        programme = LinuxPfad(wcProgrammePfad);
        metadaten = LinuxPfad(wcMetadatenPfad);
        konfiguration = LinuxPfad(wcProduktPfad) + "/" + KONFIGURATIONS_DATEINAME;
        std::filesystem::create_directories(programme);
        std::filesystem::create_directories(metadaten);
        DateiSchreiben(programme + "/MAIN.ZNC", "N10\r");
        DateiSchreiben(programme + "/HILFE.ZSU", "N10\r");
        DateiSchreiben(metadaten + "/MAIN.txt", "Beschreibung");
        Speichere(AllgParameter[30], 77);
        NRegister[5] = 4711;
        Speichere(Systemkonfiguration.lAnzahlAchsen, 2u);
        Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[0], 16u);
        Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[1], 16u);
        MaschinenSteuerblock.lGrundstellungZustand = 3;
        MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 50;
        MaschinenSteuerblock.bGrundstellungStarten = 1;
    }

    std::string programme, metadaten, konfiguration;
};

TEST_F(NeuinitialisierungLaufzeit, EmptyBusGivesAFreshInstallationWithSixteenVirtualAxes) {
    Vorbereiten("");
    EXPECT_EQ(NeuinitialisiereLaufzeit(0, 1), 0);

    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), 0u);
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung.load(), 0u);
    EXPECT_EQ(MaschinenSteuerblock.bGrundstellungStarten.load(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(programme));
    EXPECT_TRUE(std::filesystem::is_empty(metadaten));
    EXPECT_NE(Lade(AllgParameter[30]), 77);
    EXPECT_EQ(NRegister[5], 0);

    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 16u);
    for (int a = 0; a < ANZAHL_ACHSEN; ++a) {
        EXPECT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[a]), 15u) << a;
        EXPECT_EQ(Text(Systemkonfiguration.CanKnotenEintrag[a].acGeraeteName, 60), "VirtuELL") << a;
        EXPECT_EQ(atA[a].lAntriebstyp.load(), 15) << a;
        // Power-on flag 0: the parameter sets are applied at the end.
        EXPECT_EQ(atA[a].bParameterUebernommen.load(), 1) << a;
    }

    // The file holds the new configuration: it loads back to the same axes.
    ASSERT_TRUE(std::filesystem::exists(konfiguration));
    EXPECT_EQ(std::filesystem::file_size(konfiguration), static_cast<uintmax_t>(KONFIGURATIONS_GROESSE));
    Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
    EXPECT_EQ(LadeKonfiguration(), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 16u);
    EXPECT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[15]), 15u);
}

// A drive-parameter transfer that runs during the re-initialisation's one
// second: it keeps the shared 10-ms countdown up (reloaded to 1,000 whenever
// it is below 100), as the kinoTAR S2 module does, until the cycle counter
// reaches its end.
uint32_t gUebertragungBis10ms = 0;
void ZyklusMitUebertragung() {
    ZyklusDurchlauf();
    if (static_cast<int32_t>(ZyklusZaehler.lZaehler10ms.load() - gUebertragungBis10ms) < 0 &&
        ZyklusZaehler.WarteZaehler10ms.load() < 100)
        ZyklusZaehler.WarteZaehler10ms = 1000;
}

class NeuinitialisierungMitUebertragung : public NeuinitialisierungLaufzeit {
protected:
    void SetUp() override { Aufsetzen(ZyklusMitUebertragung); }
};

// The parameters are applied and the configuration saved only after the
// transfer: its reloads stretch the one-second wait, which then runs out.
TEST_F(NeuinitialisierungMitUebertragung, ATransferStretchesTheOneSecondWait) {
    Vorbereiten("");
    const uint32_t start = ZyklusZaehler.lZaehler10ms.load();
    gUebertragungBis10ms = start + 1500;
    EXPECT_EQ(NeuinitialisiereLaufzeit(0, 1), 0);
    const uint32_t dauer = ZyklusZaehler.lZaehler10ms.load() - start;
    // 15 s of transfer, then what is left of its last reload: at least 100
    // ticks (it never lets the countdown fall below 100), at most 1,000.
    EXPECT_GE(dauer, 1500u + 100u);
    EXPECT_LT(dauer, 1500u + 1000u + 500u);
    gUebertragungBis10ms = 0;
}

TEST_F(NeuinitialisierungLaufzeit, ANodeOnTheBusIsDetectedAndPreventsVirtualAxes) {
    Vorbereiten("bk5120:17");
    EXPECT_EQ(NeuinitialisiereLaufzeit(0, 1), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 0u);
    for (int a = 0; a < ANZAHL_ACHSEN; ++a)
        EXPECT_EQ(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[a]), 0u) << a;
    EXPECT_NE(Lade(Systemkonfiguration.CanIoTypInKonfiguration[16]), 0u);
    EXPECT_TRUE(std::filesystem::exists(konfiguration));
}

TEST_F(NeuinitialisierungLaufzeit, AFileThatCannotBeWrittenGivesOneAndTheProgramsStayDeleted) {
    Vorbereiten("");
    // A folder in place of the file: the save cannot create it.
    std::filesystem::remove(konfiguration);
    std::filesystem::create_directories(konfiguration + "/besetzt");
    EXPECT_EQ(NeuinitialisiereLaufzeit(0, 1), 1);
    EXPECT_TRUE(std::filesystem::is_empty(programme));
    EXPECT_TRUE(std::filesystem::is_empty(metadaten));
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlAchsen), 16u);
}

}  // namespace
