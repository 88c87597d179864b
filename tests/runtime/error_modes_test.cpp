// The error state seen through the operating states: a raise in basic mode,
// its acknowledgement, and the errors of the configuration load, each with its
// history entry in the battery-backed area.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "core/history.h"
#include "runtime/operating_mode.h"
#include "runtime/startup.h"
#include "core/texts.h"
#include "platform/cp3api.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shared.h"
#include "support/temp_data_folder.h"

namespace {

// A fixed local time, so each history entry's time fields can be compared exactly with what the
// test set.
constexpr SYSTEMTIME ZEIT{2026, 12, 6, 12, 8, 30, 15, 250};

// Returns the text a display field currently shows, read into a 512-byte buffer.
std::string Feld(AnzeigeFeld feld) {
    char text[512];
    AnzeigeTextHolen(feld, text, sizeof text);
    return text;
}

// The error's own text; the status line is expected to show "E<number> : " followed by it.
std::string FehlerText(int32_t nummer) {
    char text[300];
    HoleFehlerFormat(text, nummer);
    return text;
}

// Each test gets a fresh data folder, freshly set-up memory, an empty error history, a fixed time
// and fixed operating seconds, and basic mode without an error. The tests then run the
// operating-mode passes by hand through Runde.
class FehlerUndBetriebsart : public ::testing::Test {
protected:
    void SetUp() override {
        Cp3Freigeben();
        ordner = FrischerDatenordner();
        DatenordnerVorbereiten();
        Cp3AnteileSetzen(262144, 131072);
        ASSERT_EQ(InitSpeicher(), 1);
        *pFehlerHistorieIndex = 0;
        std::memset(FehlerHistorie, 0, sizeof(FehlerHistorieEintrag) * HISTORIE_LAENGE);
        std::strcpy(wcProduktPfad, "FlashDrv\\TORVEX\\");
        LokaleZeitFestlegen(&ZEIT);
        // This value is what a new history entry records as its operating seconds (4242 in the
        // first test).
        ZyklusZaehler.Betriebssekunden = 4242;
        Speichere(AllgParameter[0], 1);
        Speichere(AllgParameter[30], 4);
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer = 4;
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildDerSprachenNummer = 1;
        FehlerZustandLoeschen();
        Betriebsart = 1;
        BetriebsartVorher = 1;
        bQuittierAnforderung = 0;
        InitZyklusZaehler();
        // TearDown ends the simulation first, before it undoes the rest of this setup.
        SimulationStarten(ZyklusDurchlauf);
    }
    void TearDown() override {
        SimulationBeenden();
        LokaleZeitFestlegen(nullptr);
        FehlerZustandLoeschen();
        Betriebsart = 1;
        BetriebsartVorher = 1;
        bQuittierAnforderung = 0;
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wSeriellerMeldeKanal = 0;
        Cp3Freigeben();
        SichtenVergessen();
        RegistryVergessen();
    }
    // One round of the operating-mode thread: a pass and its Sleep(10).
    void Runde() {
        BetriebsartDurchlauf();
        Sleep(10);
    }
    // Counts the filled slots rather than using the index, because the index wraps around the
    // ring.
    int32_t Eintraege() const {
        int32_t n = 0;
        for (int i = 0; i < HISTORIE_LAENGE; ++i) n += FehlerHistorie[i].lFehlernummer != 0;
        return n;
    }
    // The index is the next slot to be written, so the newest entry is the one before it. With
    // index 0 that is slot HISTORIE_LAENGE-1.
    const FehlerHistorieEintrag& Neuester() const {
        return FehlerHistorie[(*pFehlerHistorieIndex + HISTORIE_LAENGE - 1) % HISTORIE_LAENGE];
    }
    std::string ordner;
};

TEST_F(FehlerUndBetriebsart, RaiseInBasicModeShowsStateNineAndTheAcknowledgementClearsIt) {
    Fehlernummer = 318;
    // Sets the number and then reports it; only the following pass turns the report into state 9.
    FehlerMelden();
    Runde();
    EXPECT_EQ(Betriebsart.load(), 9u);
    EXPECT_EQ(Feld(FELD_STATUS2), "E318 : " + FehlerText(318));
    ASSERT_EQ(Eintraege(), 1);
    EXPECT_EQ(Neuester().lFehlernummer, 318);
    EXPECT_EQ(Neuester().lBetriebssekunden, 4242u);
    EXPECT_EQ(Neuester().tZeit.wYear, 2026);
    EXPECT_EQ(Neuester().tZeit.wMinute, 30);

    bQuittierAnforderung = 1;
    // The clearing and the return to state 1 are checked only after two passes.
    Runde();
    Runde();
    EXPECT_EQ(Fehlernummer.load(), 0);
    EXPECT_EQ(Betriebsart.load(), 1u);
    EXPECT_EQ(Feld(FELD_STATUS1), " ");
    EXPECT_EQ(Feld(FELD_STATUS2), " ");
}

// The same acknowledge as in the first test. Here error 300 outlives it, and the second pass puts
// the state back to 9 with the error shown again.
TEST_F(FehlerUndBetriebsart, AnErrorTheAcknowledgementKeepsReturnsToStateNine) {
    Fehlernummer = 300;
    FehlerMelden();
    Runde();
    ASSERT_EQ(Betriebsart.load(), 9u);
    bQuittierAnforderung = 1;
    Runde();
    EXPECT_EQ(Fehlernummer.load(), 300);
    Runde();
    EXPECT_EQ(Betriebsart.load(), 9u);
    EXPECT_EQ(Feld(FELD_STATUS2), "E300 : " + FehlerText(300));
}

// The load errors of the configuration file are recorded with their texts,
// nothing stays pending, and the start chooses the full re-initialisation.
TEST_F(FehlerUndBetriebsart, ConfigurationLoadErrorsAreRecorded) {
    struct Fall {
        int32_t nummer;
        std::vector<uint8_t> datei;  // empty: no file
    };
    // One byte short of the full size is case 9001. Full size with other leading bytes is case
    // 9002.
    std::vector<uint8_t> kurz(KONFIGURATIONS_GROESSE - 1, 0);
    std::vector<uint8_t> fremd(KONFIGURATIONS_GROESSE, 0);
    fremd[0] = 0x23;  // 62499
    fremd[1] = 0xF4;
    kurz[0] = 0x24;
    kurz[1] = 0xF4;
    // No file gives 9000, the short file 9001, the foreign one 9002.
    for (const Fall& fall : {Fall{9000, {}}, Fall{9001, kurz}, Fall{9002, fremd}}) {
        SCOPED_TRACE(fall.nummer);
        const std::string pfad = LinuxPfad(std::string("FlashDrv\\TORVEX\\") + KONFIGURATIONS_DATEINAME);
        std::filesystem::remove(pfad);
        if (!fall.datei.empty()) {
            std::ofstream(pfad, std::ios::binary)
                .write(reinterpret_cast<const char*>(fall.datei.data()), static_cast<std::streamsize>(fall.datei.size()));
        }
        // The stored version matches, so the three cases differ only in the configuration file.
        ASSERT_EQ(RegistrySchreiben(REGISTRY_SCHLUESSEL, "Version", SOFTWARE_VERSION), REG_OK);
        Neuinitialisierung = 0;
        FehlerZustandLoeschen();  // each start begins without an error
        const int32_t vorher = Eintraege();
        PruefeVersionUndLadeKonfiguration();
        EXPECT_EQ(Neuinitialisierung.load(), 1);
        EXPECT_EQ(Fehlernummer.load(), 0);
        // The load error, then the entry of the backup that took the files
        // (always when there was a file to load).
        const int32_t neu = Eintraege() - vorher;
        // One new entry when there was no file, two when there was one.
        ASSERT_GE(neu, fall.datei.empty() ? 1 : 2);
        ASSERT_LE(neu, 2);
        // The load error is the older of the new entries. With index 5 and two new entries it sits
        // in slot 3, and slot 4 holds 9004.
        EXPECT_EQ(FehlerHistorie[(*pFehlerHistorieIndex + HISTORIE_LAENGE - neu) % HISTORIE_LAENGE].lFehlernummer,
                  fall.nummer);
        if (neu == 2) {
            EXPECT_EQ(Neuester().lFehlernummer, 9004);
        }
    }
    EXPECT_EQ(FehlerText(9001), "Konfigurationsdatei zu wenig Zeichen --> Neuinitialisieren");
}

}  // namespace
