// The CAN object server: a simulated remote console on the simulated bus
// for the frames, the contexts and the presence; the object map and the
// program-list objects as tables of requests served in a context.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/history.h"
#include "devices/bus_fixture.h"
#include "devices/devices.h"
#include "devices/object_server.h"
#include "interpreter/slots.h"
#include "interpreter/system_operands.h"
#include "programs/store.h"
#include "service/can_object_map.h"
#include "sim/remote_console.h"

namespace {

int AnzahlEintraege344() {
    int n = 0;
    for (int i = 0; i < HISTORIE_LAENGE; ++i) n += FehlerHistorie[i].lFehlernummer == FEHLER_CAN_SERVER_ZUGRIFF;
    return n;
}

const FehlerHistorieEintrag* Eintrag344() {
    for (int i = 0; i < HISTORIE_LAENGE; ++i) {
        if (FehlerHistorie[i].lFehlernummer == FEHLER_CAN_SERVER_ZUGRIFF) return &FehlerHistorie[i];
    }
    return nullptr;
}

class ObjektServer : public bustest::BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        CanServerInitialisieren();
        konsole = std::make_unique<SimFernkonsole>(63);
    }
    void TearDown() override {
        konsole.reset();
        CanServerInitialisieren();
        BusTest::TearDown();
    }
    bool BisAntworten(size_t n) {
        return Bis([&] { return konsole->AnzahlAntworten() >= n; }, 20);
    }
    std::unique_ptr<SimFernkonsole> konsole;
};

TEST_F(ObjektServer, AReadOf3000IsAnsweredOn23F) {
    konsole->Lesen(0x3000, 0, 4);
    ASSERT_TRUE(BisAntworten(1));
    const auto a = konsole->Antworten()[0];
    EXPECT_EQ(a.byte0, 0x14);
    EXPECT_EQ(a.index, 0x3000);
    EXPECT_EQ(a.subIndex, 0);
    EXPECT_EQ(a.Wert(), 8192u);
    EXPECT_TRUE(a.Ok());
    const auto frames = pruefer->Mit(0x23F);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].t.laenge, 8);
}

TEST_F(ObjektServer, AnUnknownIndexIsAnErrorAnswerWithHistoryEntry344) {
    konsole->Lesen(0x1234, 7, 4);
    ASSERT_TRUE(BisAntworten(1));
    const auto a = konsole->Antworten()[0];
    EXPECT_EQ(a.byte0, 0x84 | 0x90);
    EXPECT_TRUE(a.Fehler());
    EXPECT_EQ(a.index, 0x1234);
    EXPECT_EQ(a.subIndex, 7);
    EXPECT_EQ(a.Wert(), 1u);
    ASSERT_EQ(AnzahlEintraege344(), 1);
    const FehlerHistorieEintrag* e = Eintrag344();
    EXPECT_EQ(e->lWert1, 1);
    EXPECT_EQ(e->lWert2, 0x1234);
    EXPECT_EQ(e->lWert3, 7);
    EXPECT_EQ(Fehlernummer.load(), 0);  // no system error
    // 0x4003 is not served either, and every error answer leaves its entry.
    konsole->Schreiben(0x4003, 0, 1);
    ASSERT_TRUE(BisAntworten(2));
    EXPECT_EQ(konsole->Antworten()[1].byte0, 0x04 | 0x90);
    EXPECT_EQ(AnzahlEintraege344(), 2);
}

TEST_F(ObjektServer, TwoRequestsInOneCycleGetOneAnswerToTheSecond) {
    konsole->Lesen(0x3000, 0, 4);
    konsole->Lesen(0x3100, 0, 4);
    Sleep(10);
    const auto antworten = konsole->Antworten();
    ASSERT_EQ(antworten.size(), 1u);
    EXPECT_EQ(antworten[0].index, 0x3100);
}

TEST_F(ObjektServer, WithAllTransmitObjectsBusyTheAnswerWaits) {
    // The request is taken while the server step is held.
    ServerSchrittRegistrieren([](int) {});
    konsole->Lesen(0x3000, 0, 4);
    ASSERT_TRUE(Bis([] { return CanServerData[0].lServerStatus.load() == 1; }, 5));
    ServerSchrittRegistrieren(nullptr);
    // Five frames of other keys fill the five transmit objects before the bus runs.
    for (uint8_t i = 0; i < 5; ++i) {
        tCanSendeRahmen r{};
        r.acSchluessel[0] = r.acArbitration[0] = static_cast<uint8_t>(0xA0 + i);
        r.cDatenAnzahl = 8;
        r.cKonfiguration = 0x88;
        ASSERT_EQ(CanRahmenSenden(r, CanSendeFolge::Allgemein), 0);
    }
    CanServerBearbeiten(CanServerData[0]);
    EXPECT_EQ(CanServerData[0].lServerStatus.load(), 2);
    CanServerBearbeiten(CanServerData[0]);
    EXPECT_EQ(CanServerData[0].lServerStatus.load(), 2);
    ASSERT_TRUE(BisAntworten(1));
    EXPECT_TRUE(konsole->Antworten()[0].Ok());
    EXPECT_EQ(konsole->Antworten()[0].Wert(), 8192u);
}

TEST_F(ObjektServer, SystemMarker28ReadsTheConsoleOnCanId62) {
    uint8_t wert = 9;
    ASSERT_EQ(LeseSystemMerker(0, 28, &wert), 0);
    EXPECT_EQ(wert, 0);
    SimFernkonsole k62(62);
    k62.Lesen(0x2000, 0, 4);
    ASSERT_TRUE(Bis([&] { return k62.AnzahlAntworten() >= 1; }, 20));
    EXPECT_EQ(pruefer->Mit(0x23E).size(), 1u);
    ASSERT_EQ(LeseSystemMerker(0, 28, &wert), 0);
    EXPECT_EQ(wert, 1);
    Sleep(1000);
    ASSERT_EQ(LeseSystemMerker(0, 28, &wert), 0);
    EXPECT_EQ(wert, 1);
    ASSERT_EQ(LeseSystemMerker(0, 27, &wert), 0);
    EXPECT_EQ(wert, 0);
}

// ---- the object map, served in a context ------------------------------------------------------

class ObjektTabelle : public bustest::BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        CanServerInitialisieren();
        for (auto& w : Ausgaenge) w = 0;
        for (auto& w : AusgangGeaendert) w = 0;
        gemerktParameter_.assign(std::begin(AllgParameter), std::end(AllgParameter));
        Betriebsart = 1;
    }
    void TearDown() override {
        std::copy(gemerktParameter_.begin(), gemerktParameter_.end(), std::begin(AllgParameter));
        bZNXListeGueltig = 0;
        CanServerInitialisieren();
        BusTest::TearDown();
    }

    // One request to context `kontext` as the dispatch serves it.
    tCanServerKontext& Anfrage(uint8_t byte0, uint16_t index, uint8_t sub, uint32_t daten, int kontext = 0) {
        tCanServerKontext& k = CanServerData[kontext];
        k.cAnfrageByte0 = byte0;
        k.wAnfrageIndex = index;
        k.cAnfrageSubIndex = sub;
        std::memcpy(k.acAnfrageDaten, &daten, 4);
        k.lServerStatus = 1;
        CanServerBearbeiten(k);
        k.lServerStatus = 0;
        return k;
    }
    tCanServerKontext& Lesen(uint16_t index, uint8_t sub, uint8_t len = 4, int kontext = 0) {
        return Anfrage(static_cast<uint8_t>(0x80 | len), index, sub, 0, kontext);
    }
    tCanServerKontext& Schreiben(uint16_t index, uint8_t sub, uint32_t daten, uint8_t len = 4, int kontext = 0) {
        return Anfrage(len, index, sub, daten, kontext);
    }
    static uint32_t Wert(const tCanServerKontext& k) {
        uint32_t w;
        std::memcpy(&w, k.acAntwortDaten, 4);
        return w;
    }
    static std::string Zeichen(const tCanServerKontext& k) {
        return std::string(reinterpret_cast<const char*>(k.acAntwortDaten), 4);
    }

private:
    std::vector<int32_t> gemerktParameter_;
};

TEST_F(ObjektTabelle, SelectionsAndRegisters) {
    EXPECT_EQ(Schreiben(0x3000, 1, 100).lErgebnis, 0);
    for (uint32_t falsch : {0u, 8193u}) {
        const auto& k = Schreiben(0x3000, 1, falsch);
        EXPECT_EQ(k.lErgebnis, 3) << falsch;
        EXPECT_EQ(k.cAntwortByte0, 0x04 | 0x90);
        EXPECT_EQ(k.lNRegisterAuswahl, 99);
    }
    EXPECT_EQ(Schreiben(0x3000, 1, 8192).lErgebnis, 0);
    EXPECT_EQ(CanServerData[0].lNRegisterAuswahl, 8191);
    EXPECT_EQ(Wert(Lesen(0x3000, 1)), 8192u);
    Schreiben(0x3000, 2, 0xFFFFFFF6);
    EXPECT_EQ(NRegister[8191], -10);
    // The selections are the context's own.
    EXPECT_EQ(CanServerData[1].lNRegisterAuswahl, 0);
    // Registers by index and subindex, 32 and 16 bits.
    Schreiben(0x3002, 4, 123456);
    EXPECT_EQ(NRegister[260], 123456);
    Schreiben(0x3082, 5, 0xABCD1234);
    EXPECT_EQ(NRegister[261], 0x1234);
    NRegister[262] = 0x56789;
    EXPECT_EQ(Wert(Lesen(0x3082, 5)), 0x67891234u);
    NRegister[8191] = 7;
    EXPECT_EQ(Wert(Lesen(0x30A0, 255)), 7u);  // no register 8192: high half 0
    Schreiben(0x3101, 2, 0x40490FDB);
    EXPECT_EQ(RRegister[2], 3.14159274f);
    EXPECT_EQ(Lesen(0x3000, 3).lErgebnis, 2);
    EXPECT_EQ(Lesen(0x1234, 0).lErgebnis, 1);
}

TEST_F(ObjektTabelle, StringSegments) {
    const auto& k = Schreiben(0x3201, 0, 0x00333231, 3);
    EXPECT_EQ(k.lErgebnis, 0);
    EXPECT_STREQ(StringVariablen[0], "123");
    EXPECT_EQ(Zeichen(Lesen(0x3201, 0, 4)), std::string("123 "));
    EXPECT_EQ(Zeichen(Lesen(0x3201, 4, 2)), std::string("  \0\0", 4));
    EXPECT_EQ(Lesen(0x3201, 80).lErgebnis, 2);
    // A segment at offset 79 ends at the 80th character; the next variable stays.
    std::strcpy(StringVariablen[1], "next");
    Schreiben(0x3201, 79, 0x44434241, 4);
    EXPECT_EQ(StringVariablen[0][79], 'A');
    EXPECT_EQ(StringVariablen[0][80], 0);
    EXPECT_STREQ(StringVariablen[1], "next");
    // The selected variable of 0x3200.
    EXPECT_EQ(Schreiben(0x3200, 254, 65).lErgebnis, 3);
    Schreiben(0x3200, 254, 2);
    EXPECT_EQ(Zeichen(Lesen(0x3200, 0, 4)), std::string("next"));
    EXPECT_EQ(Wert(Lesen(0x3200, 255)), 64u);
}

TEST_F(ObjektTabelle, ProcessImageOperatingStateAndConsoleParameters) {
    Ausgaenge[3] = 0x12F0;
    Schreiben(0x2201, 3, 0x0001FF00);
    EXPECT_EQ(Ausgaenge[3].load(), 0x1201);
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    // Output bit 20 set through its selection.
    Schreiben(0x2200, 1, 20);
    EXPECT_EQ(Wert(Schreiben(0x2200, 3, 0x00010000)), 1u);
    EXPECT_EQ(Ausgaenge[1].load(), 0x0008);
    EXPECT_EQ(AusgangGeaendert[0].load(), 1);
    // Marker words past the end: the missing second word reads 0.
    Merker[511] = 0x4242;
    EXPECT_EQ(Wert(Lesen(0x2802, 255)), 0x4242u);
    EXPECT_EQ(Wert(Schreiben(0x2811, 255, 0x77771111, 4)), 0x1111u);
    // Start request with a pending system error: nothing, the state answered.
    Fehlernummer = 310;
    cAutomatikStartAnforderung = 0;
    EXPECT_EQ(Wert(Schreiben(0x2000, 2, 1)), 1u);
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
    Fehlernummer = 0;
    Schreiben(0x2000, 2, 1);
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 5);
    EXPECT_EQ(MaschinenSteuerblock.abStopMerker[2].load(), 1);
    cAutomatikStartAnforderung = 0;
    MaschinenSteuerblock.abStopMerker[2] = 0;
    EXPECT_EQ(Lesen(0x2000, 6).lErgebnis, 2);
    // System operands.
    EXPECT_EQ(Lesen(0x3401, 0).lErgebnis, 0);
    EXPECT_EQ(Lesen(0x3501, 0).lErgebnis, 2);
    // Console parameters: k1 = 0 answers 0 and ignores the write; k3 at the
    // end of the markers refuses the word beyond them.
    AllgParameter[22] = 0;
    AllgParameter[23] = 5;
    NRegister[4] = 0x10007;
    Merker[0] = 0x1111;
    EXPECT_EQ(Wert(Schreiben(0x2010, 0, 0xAA)), 0x00070000u);
    EXPECT_EQ(Merker[0], 0x1111);
    AllgParameter[24] = 510;
    EXPECT_EQ(Lesen(0x2010, 4).lErgebnis, 0);
    EXPECT_EQ(Lesen(0x2010, 5).lErgebnis, 2);
    // CAN-ID 62 takes parameters 25..27.
    AllgParameter[25] = 1;
    EXPECT_EQ(Wert(Lesen(0x2010, 0, 4, 1)) & 0xFFFF, 0x1111u);
    // Axis objects: the axis count, and no axis beyond the 16 records.
    const uint32_t achsen = Systemkonfiguration.lAnzahlAchsen;
    Systemkonfiguration.lAnzahlAchsen = 16;
    EXPECT_EQ(Wert(Lesen(0x4000, 0)), 16u);
    EXPECT_EQ(Wert(Lesen(0x4002, 16)), 0u);
    EXPECT_EQ(Wert(Lesen(0x4001, 200)), 0u);
    EXPECT_EQ(Lesen(0x4003, 0).lErgebnis, 1);
    Systemkonfiguration.lAnzahlAchsen = achsen;
    // Key bytes from data byte 1 downwards, at most two.
    Schreiben(0x2011, 2, 0x00004241, 7);
    EXPECT_EQ(acCanServerTasten[2], 'B');
    EXPECT_EQ(acCanServerTasten[3], 'A');
    EXPECT_EQ(acCanServerTasten[4], 0);
    EXPECT_EQ(bCanServerTastenNeu.load(), 1);
}

// ---- program list ------------------------------------------------------------------------------

class ProgrammListe : public ObjektTabelle {
protected:
    void SetUp() override {
        ObjektTabelle::SetUp();
        gemerkt_.assign(TVXProgramme, TVXProgramme + 30);
        gemerkteIndexe_.assign(ProgrammIndexListe, ProgrammIndexListe + 30);
    }
    void TearDown() override {
        std::copy(gemerkt_.begin(), gemerkt_.end(), TVXProgramme);
        std::copy(gemerkteIndexe_.begin(), gemerkteIndexe_.end(), ProgrammIndexListe);
        ObjektTabelle::TearDown();
    }
    static void Liste(const std::vector<std::string>& namen) {
        for (size_t i = 0; i < namen.size(); ++i) {
            std::memset(TVXProgramme[i].Name, 0, sizeof TVXProgramme[i].Name);
            std::strcpy(TVXProgramme[i].Name, namen[i].c_str());
            ProgrammIndexListe[i] = static_cast<uint32_t>(i);
        }
        ZNXListenZustand.lZNXListeAnzahl = static_cast<uint32_t>(namen.size());
        ZNXListenZustand.lZNXListeErsteZeile = 0;
        ZNXListenZustand.lZNXListeFensterZeilen = 0;
        std::memset(ZNXListenZustand.abZNXListeZeileGelesen, 0, sizeof ZNXListenZustand.abZNXListeZeileGelesen);
        std::memset(ZNXListenZustand.acZNXListeSuchtext, 0, sizeof ZNXListenZustand.acZNXListeSuchtext);
        bZNXListeGueltig = 1;
    }
    // The console's window: lines 0..n-1 read after clearing the marks.
    void Fenster(int n) {
        Lesen(0x3900, 0);
        for (int i = 0; i < n; ++i) Lesen(static_cast<uint16_t>(0x3901 + i), 0);
    }
    std::string ZeileLesen(int n) {
        std::string s;
        for (uint8_t o = 0; o < 20; o += 4) s += Zeichen(Lesen(static_cast<uint16_t>(0x3901 + n), o, 4));
        return s;
    }
    static int32_t Erste() { return static_cast<int32_t>(ZNXListenZustand.lZNXListeErsteZeile.load()); }

private:
    std::vector<tTVXProgramm> gemerkt_;
    std::vector<uint32_t> gemerkteIndexe_;
};

TEST_F(ProgrammListe, ThreeProgramsInAWindowOfFour) {
    Liste({"ALPHA", "BETA", "GAMMA"});
    Fenster(4);
    EXPECT_EQ(ZNXListenZustand.lZNXListeFensterZeilen.load(), 0u);  // recounted by the next operation
    EXPECT_EQ(ZeileLesen(0), "ALPHA               ");
    EXPECT_EQ(ZeileLesen(2), "GAMMA               ");
    EXPECT_EQ(ZeileLesen(3).substr(0, 8), " . ? .  ");
    Schreiben(0x3900, 4, 1);
    EXPECT_EQ(ZNXListenZustand.lZNXListeFensterZeilen.load(), 4u);
    EXPECT_EQ(Erste(), 0);
    EXPECT_EQ(Wert(Lesen(0x3900, 1)), 3u);
}

TEST_F(ProgrammListe, ScrollingWithinCountMinusWindow) {
    std::vector<std::string> namen;
    for (int i = 0; i < 25; ++i) namen.push_back("P" + std::to_string(100 + i));
    Liste(namen);
    Fenster(10);
    Schreiben(0x3900, 6, 0);
    EXPECT_EQ(Erste(), 15);
    Schreiben(0x3900, 3, 20);
    EXPECT_EQ(Erste(), 0);
    EXPECT_EQ(Wert(Schreiben(0x3900, 2, 0xFFFFFFFB)), 0u);  // -5
    EXPECT_EQ(Wert(Schreiben(0x3900, 2, 1000)), 15u);
    Schreiben(0x3900, 5, 0);
    EXPECT_EQ(Erste(), 0);
    // A negative scroll down never takes the first row below 0.
    Schreiben(0x3900, 4, 0xFFFFFFF0);
    EXPECT_EQ(Erste(), 0);
    Schreiben(0x3900, 4, 3);
    EXPECT_EQ(Erste(), 3);
    EXPECT_EQ(ZeileLesen(0), "P103                ");
    // A name into a STRING: data 1 is refused, data 2 names the second variable.
    EXPECT_EQ(Schreiben(0x3900, 18, 1).lErgebnis, 3);
    EXPECT_EQ(Schreiben(0x3900, 18, 2).lErgebnis, 0);
    EXPECT_STREQ(StringVariablen[1], "P104");
    EXPECT_EQ(Lesen(0x3901, 80).lErgebnis, 2);
}

TEST_F(ProgrammListe, SearchMovesToTheFirstNameWithTheTypedBeginning) {
    Liste({"AB", "BA", "BE", "BF", "DA"});
    Fenster(1);
    // "BE": letters in data byte 1 then byte 0; the segment reaching past 16 searches.
    Schreiben(0x3910, 0, 0x00004245, 2);
    EXPECT_EQ(Erste(), 0);
    Schreiben(0x3910, 16, 0, 1);
    EXPECT_EQ(Erste(), 2);
    EXPECT_EQ(Lesen(0x3910, 22).lErgebnis, 2);
    // In basic mode the search text reads as the no-list text.
    Betriebsart = 1;
    EXPECT_EQ(Zeichen(Lesen(0x3910, 0, 4)), "Kein");
    Betriebsart = 11;
    EXPECT_EQ(Zeichen(Lesen(0x3910, 0, 2)), std::string("BE\0\0", 4));
}

// The list objects are served in the control cycle under the store's memory
// lock, under which the list is rebuilt and its rows move: while another
// thread holds it, a request is neither read from the moving rows nor waited
// for; it stays and is answered in a later pass.
TEST_F(ProgrammListe, ARequestWhileTheStoreIsLockedIsServedInALaterPass) {
    Liste({"ALPHA", "BETA"});
    std::atomic<bool> halten{true};
    std::atomic<bool> gehalten{false};
    std::thread halter([&] {
        std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
        gehalten = true;
        while (halten.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!gehalten.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StringVariablen[4][0] = 0;
    tCanServerKontext& k = CanServerData[0];
    const struct {
        uint16_t index;
        uint8_t byte0;
        uint8_t sub;
        uint32_t daten;
        std::string antwort;
    } faelle[] = {
        {0x3902, 0x84, 0, 0, "BETA"},                  // a line of the window
        {0x3900, 0x04, 17, 5, std::string("\0\0\0\0", 4)},  // its name into STRING 4
        {0x3910, 0x02, 16, 0x414C, std::string("\0\0\0\0", 4)},  // search letters, the search
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.index);
        k.cAnfrageByte0 = f.byte0;
        k.wAnfrageIndex = f.index;
        k.cAnfrageSubIndex = f.sub;
        std::memcpy(k.acAnfrageDaten, &f.daten, 4);
        std::memset(k.acAntwortDaten, 0, 4);
        k.lServerStatus = 1;
        CanServerBearbeiten(k);
        EXPECT_EQ(k.lServerStatus.load(), 1) << "served while the store was locked";
        CanServerBearbeiten(k);
        EXPECT_EQ(k.lServerStatus.load(), 1);
    }
    EXPECT_EQ(ZNXListenZustand.abZNXListeZeileGelesen[1], 0);
    EXPECT_EQ(ZNXListenZustand.acZNXListeSuchtext[16], 0);
    EXPECT_EQ(StringVariablen[4][0], 0);
    halten = false;
    halter.join();
    // The last request, taken again once the lock is free.
    CanServerBearbeiten(k);
    EXPECT_EQ(k.lServerStatus.load(), 2);
    EXPECT_EQ(k.lErgebnis, 0);
    EXPECT_EQ(std::string(ZNXListenZustand.acZNXListeSuchtext + 16, 2), "AL");
    k.lServerStatus = 0;
    // A line read once the lock is free.
    EXPECT_EQ(Zeichen(Lesen(0x3902, 0, 4)), "BETA");
    EXPECT_EQ(ZNXListenZustand.abZNXListeZeileGelesen[1], 1);
}

TEST_F(ProgrammListe, WithoutAListEveryLineShowsTheNoListText) {
    Liste({"A"});
    bZNXListeGueltig = 0;
    AllgParameter[0] = 2;
    EXPECT_EQ(Zeichen(Lesen(0x3905, 0, 4)), "No l");
    EXPECT_EQ(Wert(Lesen(0x3900, 1)), 0u);
    AllgParameter[0] = 1;
    EXPECT_EQ(Zeichen(Lesen(0x3901, 0, 4)), "Kein");
}

}  // namespace
