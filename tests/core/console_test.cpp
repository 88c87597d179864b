// Page requests to the system console, played against a simulated console that
// behaves as the Modbus server lets a real one: it reports the page it shows,
// takes a command from the command word and writes 0 back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "platform/platform.h"
#include "platform/shared.h"

namespace {

struct tSimKonsole {
    bool nimmtKommandos = true;    // takes commands from the command word
    bool folgtSeiten = true;       // shows a requested page
    bool ueberZwischenseite = false;  // shows page 8 first
    bool zurueckZurAltenSeite = false;  // leaves page 8 for the page it came from
    uint32_t abfrageMs = 20;       // polls the controller every n ms
    uint32_t msZuruecksetzenBis = 0;  // restarts Millisekundenzaehler every 100 ms until then (relative)
    uint64_t taubBis = 0;          // takes no command before this time (relative)

    uint32_t zaehler = 0;
    int naechsteSeite = -1;
    uint64_t startMs = 0;
    uint64_t seiteGezeigtMs = 0;  // relative time at which the last page change ended
    std::vector<uint16_t> genommen;
};
tSimKonsole konsole;

uint64_t Jetzt() { return SimulationsZeitMs() - konsole.startMs; }

void KonsoleSpielen() {
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    VaduvLebenszeichen = lVaduvLebenszeichenStart.load();  // the console talks to its server
    if (konsole.msZuruecksetzenBis != 0 && Jetzt() < konsole.msZuruecksetzenBis && Jetzt() % 100 == 0)
        ZyklusZaehler.Millisekundenzaehler = 0;  // a program reads system N-register 2
    if (++konsole.zaehler < konsole.abfrageMs) return;
    konsole.zaehler = 0;
    if (konsole.naechsteSeite >= 0) {
        k.wAbbildBildNummer = static_cast<uint16_t>(konsole.naechsteSeite);
        konsole.naechsteSeite = -1;
        konsole.seiteGezeigtMs = Jetzt();
    }
    const uint16_t kommando = k.wSeriellerMeldeKanal;
    if (kommando == 0 || !konsole.nimmtKommandos || Jetzt() < konsole.taubBis) return;
    konsole.genommen.push_back(kommando);
    k.wSeriellerMeldeKanal = 0;
    if (kommando >= SEITEN_ANFORDERUNG) {
        if (!konsole.folgtSeiten) return;
        const uint16_t seite = static_cast<uint16_t>(kommando - SEITEN_ANFORDERUNG);
        if (konsole.ueberZwischenseite) {
            konsole.naechsteSeite = konsole.zurueckZurAltenSeite ? k.wAbbildBildNummer.load() : seite;
            k.wAbbildBildNummer = VADUV_ZWISCHENSEITE;
        } else {
            k.wAbbildBildNummer = seite;
            konsole.seiteGezeigtMs = Jetzt();
        }
    } else if (kommando > SPRACH_ANFORDERUNG) {
        k.wAbbildDerSprachenNummer = static_cast<uint16_t>(kommando - SPRACH_ANFORDERUNG);
    }
}

// One control-cycle pass, then the console's turn. Should the cycle not count
// yet, the pass counts its time bases as the cycle does.
void Takt() {
    const uint32_t tick = ZyklusZaehler.lZyklusTick;
    ZyklusDurchlauf();
    if (ZyklusZaehler.lZyklusTick == tick) {
        ZyklusZaehler.Millisekundenzaehler.fetch_add(1);
        ZyklusZaehler.lZyklusTick.fetch_add(1);
        if (ZyklusZaehler.lTeiler10ms.fetch_sub(1) - 1 <= 0) {
            ZyklusZaehler.lTeiler10ms = 10;
            ZyklusZaehler.WarteZaehler10ms.fetch_sub(1);
        }
    }
    KonsoleSpielen();
}

class KonsolenTest : public ::testing::Test {
protected:
    void SetUp() override {
        konsole = tSimKonsole{};
        for (tBedienkonsole& k : BedienkonsoleData) {
            k.wAbbildBildNummer = 0;
            k.wSeriellerMeldeKanal = 0;
            k.wAbbildDerSprachenNummer = 0;
        }
        BedienkonsoleData[BEDIENKONSOLE_SYSTEM].wAbbildBildNummer = 22;
        VaduvProgrammBefehle.wRueckkehrSeite = 0;
        FehlerZustandLoeschen();
        sprache = Lade(AllgParameter[0]);
        Speichere(AllgParameter[0], 1);  // German texts
        Betriebsart = 11;  // the page requests serve the running automatic
        BetriebsartVorher = 11;
        AutomatikAktiv = 0;
        SlaveAktiv = 0;
        InitZyklusZaehler();
        // The time bases must not start at 0: a wrap of the tick is harmless.
        ZyklusZaehler.lZyklusTick = 0xFFFFF000u;
        VaduvLebenszeichen = lVaduvLebenszeichenStart.load();
        SimulationStarten(Takt);
        konsole.startMs = SimulationsZeitMs();
    }
    void TearDown() override {
        SimulationBeenden();
        Speichere(AllgParameter[0], sprache);
        Betriebsart = 1;
        BetriebsartVorher = 1;
        FehlerZustandLoeschen();
    }
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    int32_t sprache = 0;
};

TEST_F(KonsolenTest, RequestWaitsForAPendingCommandThenEndsOnThePage) {
    k.wSeriellerMeldeKanal = 0x7FE0;  // a language request the console has not taken yet
    konsole.taubBis = 300;            // the console takes nothing for 300 ms
    EXPECT_EQ(WechsleVaduvSeiteMitTimeout(12), 0);
    const uint64_t ende = Jetzt();
    // The pending command was taken first, not overwritten.
    ASSERT_EQ(konsole.genommen.size(), 2u);
    EXPECT_EQ(konsole.genommen[0], 0x7FE0);
    EXPECT_EQ(konsole.genommen[1], 0x800C);
    EXPECT_EQ(k.wAbbildBildNummer.load(), 12);
    EXPECT_GE(ende, konsole.seiteGezeigtMs);
    EXPECT_GE(ende, 300u);
    EXPECT_LT(ende, 400u);
    EXPECT_EQ(Fehlernummer.load(), 0);
}

TEST_F(KonsolenTest, TimeOutWithoutFreeCommandWordRaises100AndNeverWrites) {
    k.wSeriellerMeldeKanal = 0x8005;
    konsole.nimmtKommandos = false;
    konsole.msZuruecksetzenBis = 30000;  // a program keeps restarting the millisecond counter
    const uint64_t start = Jetzt();
    EXPECT_EQ(WechsleVaduvSeiteMitTimeout(12), 0);
    const uint64_t dauer = Jetzt() - start;
    EXPECT_GE(dauer, 5000u);
    EXPECT_LE(dauer, 5010u);
    EXPECT_EQ(Fehlernummer.load(), 100);
    EXPECT_STREQ(Fehlermeldungstext, "DArez-Oberfl\xE4" "che TIME OUT");
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x8005);  // the request was never written
}

TEST_F(KonsolenTest, TimeOutWhenTheConsoleTakesTheRequestButNeverShowsThePage) {
    konsole.folgtSeiten = false;
    konsole.msZuruecksetzenBis = 30000;
    const uint64_t start = Jetzt();
    EXPECT_EQ(WechsleVaduvSeiteMitTimeout(12), 0);
    const uint64_t dauer = Jetzt() - start;
    EXPECT_GE(dauer, 5000u);
    EXPECT_LE(dauer, 5010u);
    EXPECT_EQ(Fehlernummer.load(), 100);
    ASSERT_EQ(konsole.genommen.size(), 1u);
    EXPECT_EQ(konsole.genommen[0], 0x800C);
}

TEST_F(KonsolenTest, TimeOutWithError100PendingDoesNotReportAgain) {
    Fehlernummer = 100;
    std::strcpy(Fehlermeldungstext, "bereits gemeldet");
    konsole.nimmtKommandos = false;
    k.wSeriellerMeldeKanal = 0x8005;
    EXPECT_EQ(WechsleVaduvSeiteMitTimeout(12), 0);
    EXPECT_EQ(Fehlernummer.load(), 100);
    EXPECT_STREQ(Fehlermeldungstext, "bereits gemeldet");
}

TEST_F(KonsolenTest, TimeOutReplacesAnotherPendingError) {
    Fehlernummer = 318;
    konsole.nimmtKommandos = false;
    k.wSeriellerMeldeKanal = 0x8005;
    EXPECT_EQ(WechsleVaduvSeiteMitTimeout(12), 0);
    EXPECT_EQ(Fehlernummer.load(), 100);
}

TEST_F(KonsolenTest, PageChangeEndsWhenTheConsoleShowsThePageAfterPage8) {
    konsole.ueberZwischenseite = true;
    EXPECT_EQ(WechsleVaduvSeite(12), 0);
    EXPECT_EQ(k.wAbbildBildNummer.load(), 12);
    EXPECT_GE(Jetzt(), konsole.seiteGezeigtMs);
    EXPECT_EQ(VaduvProgrammBefehle.wRueckkehrSeite.load(), 22);  // the page shown before the request
    ASSERT_EQ(konsole.genommen.size(), 1u);
    EXPECT_EQ(konsole.genommen[0], 0x800C);
}

TEST_F(KonsolenTest, PageChangeEndsWhenTheConsoleReturnsFromPage8ToItsOldPage) {
    konsole.ueberZwischenseite = true;
    konsole.zurueckZurAltenSeite = true;
    EXPECT_EQ(WechsleVaduvSeite(12), 0);
    EXPECT_EQ(k.wAbbildBildNummer.load(), 22);
    EXPECT_GT(konsole.seiteGezeigtMs, 0u);  // it did pass page 8 first
}

TEST_F(KonsolenTest, PageChangeWaitsWhileTheConsoleStillShowsItsOldPage) {
    // The console takes the command at once but shows the page only after its
    // next poll, 200 ms later; until then the old page 22 must not end the wait.
    konsole.abfrageMs = 200;
    konsole.ueberZwischenseite = true;
    EXPECT_EQ(WechsleVaduvSeite(40), 0);
    EXPECT_EQ(k.wAbbildBildNummer.load(), 40);
    EXPECT_GE(Jetzt(), 400u);
}

TEST_F(KonsolenTest, PageChangeWaitsForAPendingCommand) {
    k.wSeriellerMeldeKanal = 0x7FE1;
    konsole.abfrageMs = 100;
    EXPECT_EQ(WechsleVaduvSeite(12), 0);
    ASSERT_EQ(konsole.genommen.size(), 2u);
    EXPECT_EQ(konsole.genommen[0], 0x7FE1);
    EXPECT_EQ(konsole.genommen[1], 0x800C);
    EXPECT_EQ(k.wAbbildDerSprachenNummer.load(), 2);
}

TEST_F(KonsolenTest, LanguageRequestIsWrittenOnlyIntoAFreeCommandWord) {
    EXPECT_TRUE(VaduvSpracheAnfordern(2));
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x7FE1);
    EXPECT_FALSE(VaduvSpracheAnfordern(1));
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), 0x7FE1);
    VaduvSeiteAnfordern(90);  // a page request replaces what is pending
    EXPECT_EQ(k.wSeriellerMeldeKanal.load(), SLAVE_SEITEN_ANFORDERUNG);
}

}  // namespace
