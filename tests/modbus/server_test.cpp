// Both Modbus servers on real loopback sockets: the worker pool, the routing
// of the console server, the system-console thread and hostile byte streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "modbus/servers.h"
#include "modbus_test_hilfen.h"
#include "support/error_history_stand_in.h"

using namespace modbus_test;

namespace {

class ModbusServer : public ::testing::Test {
protected:
    void SetUp() override {
        ServerStarten();
        // Connections of an earlier test have ended, also those still on
        // their way to a worker (they would count after the reset below).
        ASSERT_TRUE(Warten([] { return bVaduvSystemkonsoleVerbunden.load() == 0; }));
        KonsolenZuruecksetzen();
        ASSERT_TRUE(ServerOhneAltlasten());
        KonsolenZuruecksetzen();
        Fehlernummer = 0;
        Betriebsart = 1;
    }
    // No console address known; every record's fields and counts cleared.
    static void KonsolenZuruecksetzen() {
        for (tBedienkonsole& k : BedienkonsoleData) {
            k.lIpAdresse = 0;
            k.wAbbildBildNummer = 0;
            k.wSeriellerMeldeKanal = 0;
            k.wAbbildDerSprachenNummer = 0;
            k.bKonsoleNeuVerbunden = 0;
            k.lAnzahlZugriff = 0;
        }
    }
    void TearDown() override {
        Fehlernummer = 0;
        Betriebsart = 0;
        cAutomatikStartAnforderung = 0;
        bAutomatikStopAnforderung = 0;
        bAblaufQuittierAnforderung = 0;
        bQuittierAnforderung = 0;
        bSlaveStartAnforderung = 0;
        bSlaveStopAnforderung = 0;
    }
    static uint16_t Wort(const Bytes& a, size_t i) { return static_cast<uint16_t>((a[i] << 8) | a[i + 1]); }
};

// ---- worker pool ---------------------------------------------------------------------------

TEST_F(ModbusServer, SixteenClientsAreServedAtOnceAndASeventeenthIsClosed) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < ANZAHL_MODBUS_WORKER; ++i) {
        clients.push_back(std::make_unique<Client>(DatenPort()));
        ASSERT_TRUE(clients.back()->Verbunden());
        const Bytes a = clients.back()->Frage(Anfrage(99, 3, 0, 1, static_cast<uint16_t>(i)));
        ASSERT_EQ(a.size(), 11u) << i;
        EXPECT_EQ(Wort(a, 0), i);
    }
    EXPECT_EQ(BelegteWorker(), 16);
    Client siebzehn(DatenPort());
    ASSERT_TRUE(siebzehn.Verbunden());  // the kernel's backlog takes it; the listener closes it
    EXPECT_TRUE(siebzehn.Geschlossen());
    // A console-port client finds no worker either.
    Client konsolenPort(KonsolenPort(), LOOPBACK_3);
    EXPECT_TRUE(konsolenPort.Geschlossen());
    for (int runde = 0; runde < 3; ++runde) {
        for (int i = 0; i < ANZAHL_MODBUS_WORKER; ++i) {
            const Bytes a = clients[static_cast<size_t>(i)]->Frage(Anfrage(99, 4, 100, 1, static_cast<uint16_t>(i)));
            ASSERT_EQ(a.size(), 11u) << "client " << i << " round " << runde;
        }
    }
    int aktiviert = 0;
    for (const tTCPModbusThreadServer& s : TCPModbusThreadServerArrayData) aktiviert += s.ThreadAktiviert.load();
    EXPECT_EQ(aktiviert, 16) << "never more than 16 workers";
}

// With all 16 workers busy, a new connection takes the worker of the
// connection that has gone longest without a complete request, once that has
// lasted past the limit (lowered here so the test does not wait): a silent
// client first, then one that only trickles part of a request; clients that
// poll keep their workers, and with none idle past the limit the new
// connection is closed as before.
TEST_F(ModbusServer, TheConnectionIdleLongestGivesWayToANewOne) {
    struct GrenzeZurueck {
        ~GrenzeZurueck() { lModbusLeerlaufGrenzeMs = 10000; }
    } zurueck;
    ASSERT_EQ(lModbusLeerlaufGrenzeMs.load(), 10000) << "10 s unless a test lowers it";
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < ANZAHL_MODBUS_WORKER; ++i) {
        clients.push_back(std::make_unique<Client>(DatenPort()));
        ASSERT_TRUE(clients.back()->Verbunden());
        // Each in its worker before the next: the hand-overs have their order.
        ASSERT_TRUE(Warten([i] { return BelegteWorker() == i + 1; })) << i;
    }
    Client& stumm = *clients[0];
    Client& troepfelt = *clients[1];
    auto allePollen = [&clients](size_t ab, const char* wann) {
        for (size_t i = ab; i < clients.size(); ++i) {
            ASSERT_EQ(clients[i]->Frage(Anfrage(99, 3, 0, 1, static_cast<uint16_t>(i))).size(), 11u)
                << "client " << i << " " << wann;
        }
    };
    allePollen(2, "before");
    // The trickling client, after the others: bytes under a header whose
    // length cannot be right (served as they came: a read of nothing), then
    // part of a request, a byte at a time.
    EXPECT_EQ(Hex(troepfelt.Frage(Bytes{0, 1, 0, 0, 0, 2, 99, 3})), "00 01 00 00 00 03 63 03 00");
    const Bytes anfang = Anfrage(99, 3, 0, 1);
    for (size_t b = 0; b < 9; ++b) ASSERT_TRUE(troepfelt.Senden(Bytes{anfang[b]}));

    lModbusLeerlaufGrenzeMs = 0;
    Client siebzehn(DatenPort());
    ASSERT_TRUE(siebzehn.Verbunden());
    EXPECT_TRUE(stumm.Geschlossen()) << "the silent client gives way";
    EXPECT_EQ(siebzehn.Frage(Anfrage(99, 3, 0, 1)).size(), 11u) << "the new client is served";
    Client achtzehn(DatenPort());
    ASSERT_TRUE(achtzehn.Verbunden());
    EXPECT_TRUE(troepfelt.Geschlossen()) << "bytes without a whole request count as idle";
    EXPECT_EQ(achtzehn.Frage(Anfrage(99, 3, 0, 1)).size(), 11u);
    EXPECT_EQ(BelegteWorker(), ANZAHL_MODBUS_WORKER);

    // No connection idle past the limit: the new one is closed, every other goes on.
    lModbusLeerlaufGrenzeMs = 10000;
    Client neunzehn(DatenPort());
    ASSERT_TRUE(neunzehn.Verbunden());
    EXPECT_TRUE(neunzehn.Geschlossen());
    allePollen(2, "after");
    EXPECT_EQ(siebzehn.Frage(Anfrage(99, 4, 100, 1)).size(), 11u);
    EXPECT_EQ(achtzehn.Frage(Anfrage(99, 4, 100, 1)).size(), 11u);
    int aktiviert = 0;
    for (const tTCPModbusThreadServer& t : TCPModbusThreadServerArrayData) aktiviert += t.ThreadAktiviert.load();
    EXPECT_EQ(aktiviert, ANZAHL_MODBUS_WORKER) << "never more than 16 workers";
}

TEST_F(ModbusServer, AClosedConnectionLeavesItsWorkerIdleForTheNextClient) {
    int slot = -1;
    {
        Client c(DatenPort());
        ASSERT_EQ(c.Frage(Anfrage(99, 3, 0, 1)).size(), 11u);
        for (int i = 0; i < ANZAHL_MODBUS_WORKER; ++i)
            if (TCPModbusThreadServerArrayData[i].bIsConnected.load() != 0) slot = i;
        ASSERT_GE(slot, 0);
    }
    const tTCPModbusThreadServer& s = TCPModbusThreadServerArrayData[slot];
    ASSERT_TRUE(Warten([&] { return s.bIsConnected.load() == 0; }));
    EXPECT_EQ(s.lIpAdresse.load(), 0u);
    EXPECT_EQ(s.lPort.load(), 0);
    EXPECT_EQ(s.ThreadAktiviert.load(), 1);
    int aktiviertVorher = 0;
    for (const tTCPModbusThreadServer& t : TCPModbusThreadServerArrayData) aktiviertVorher += t.ThreadAktiviert.load();
    Client naechster(DatenPort());
    ASSERT_EQ(naechster.Frage(Anfrage(99, 3, 0, 1)).size(), 11u);
    int aktiviert = 0;
    for (const tTCPModbusThreadServer& t : TCPModbusThreadServerArrayData) aktiviert += t.ThreadAktiviert.load();
    EXPECT_EQ(aktiviert, aktiviertVorher) << "an idle worker took it, no new thread";
}

TEST_F(ModbusServer, AClientThatDisconnectsOrStallsMidRequestFreesItsWorker) {
    {
        Client weg(DatenPort());
        ASSERT_TRUE(weg.Senden(Bytes{0, 1, 0, 0, 0}));
    }
    EXPECT_TRUE(Warten(PoolFrei));

    Client stockt(DatenPort());
    ASSERT_TRUE(stockt.Senden(Bytes{0, 1, 0, 0, 0, 6, 99}));
    // The rest stays away: the part is served (its function code reads 0),
    // answered with exception 1 and the connection ends.
    const Bytes a = stockt.Antwort(MODBUS_REST_WARTEZEIT_MS + 3000);
    EXPECT_EQ(Hex(a), "00 01 00 00 00 03 63 80 01");
    EXPECT_TRUE(stockt.Geschlossen());
    EXPECT_TRUE(Warten(PoolFrei));
}

TEST_F(ModbusServer, EachRequestCountsInTheConsoleRecordOfItsConnection) {
    Client c(DatenPort());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(c.Frage(Anfrage(99, 3, 0, 1)).size(), 11u);
    EXPECT_EQ(BedienkonsoleData[5].lAnzahlZugriff.load(), 3u);
    EXPECT_EQ(BedienkonsoleData[5].lIpAdresse.load(), ModbusAdresseAusHost(LOOPBACK_3));
    EXPECT_EQ(BedienkonsoleData[5].bKommunikationAktiv.load(), 1);
}

// ---- hostile and odd streams ------------------------------------------------------------------

TEST_F(ModbusServer, SplitCoalescedAndOddRequestsAreServedRequestByRequest) {
    Client c(DatenPort());
    // Split across segments.
    const Bytes anfrage = Anfrage(99, 4, 4000, 2, 0x0101);
    ASSERT_TRUE(c.Senden(Bytes(anfrage.begin(), anfrage.begin() + 3)));
    Sleep(20);
    ASSERT_TRUE(c.Senden(Bytes(anfrage.begin() + 3, anfrage.begin() + 9)));
    Sleep(20);
    ASSERT_TRUE(c.Senden(Bytes(anfrage.begin() + 9, anfrage.end())));
    EXPECT_EQ(Hex(c.Antwort()), "01 01 00 00 00 07 63 04 04 36 2E 32 35");
    // Three requests in one segment, the middle one function code 1 (no reply).
    Bytes drei = Anfrage(99, 4, 4000, 1, 0x0201);
    const Bytes stumm = Anfrage(99, 1, 0, 1, 0x0202);
    const Bytes dritte = Anfrage(33, 3, 0, 1, 0x0203);
    drei.insert(drei.end(), stumm.begin(), stumm.end());
    drei.insert(drei.end(), dritte.begin(), dritte.end());
    ASSERT_TRUE(c.Senden(drei));
    EXPECT_EQ(Hex(c.Antwort()), "02 01 00 00 00 05 63 04 02 36 2E");
    EXPECT_EQ(Hex(c.Antwort()), "02 03 00 00 00 03 21 83 02");
    // A wrong length field: the request is what arrived.
    Bytes falsch = Anfrage(99, 4, 4000, 1, 0x0301);
    falsch[2] = 0x12;
    falsch[3] = 0x34;
    falsch[5] = 0;
    EXPECT_EQ(Hex(c.Frage(falsch)), "03 01 12 34 00 05 63 04 02 36 2E");
    // An FC16 that announces more data than it carries is served at once
    // with what came (a byte count of 128 or more writes nothing on unit 99).
    Bytes luege = Fc16(99, 3, {1});
    luege[12] = 200;
    EXPECT_EQ(Hex(c.Frage(luege)), "01 02 00 00 00 06 63 10 00 03 00 01");
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
    // Still the same connection.
    EXPECT_EQ(c.Frage(Anfrage(99, 3, 0, 1)).size(), 11u);
}

// A request of the standard layout is framed by its own fields where its
// length field disagrees: an FC16 whose length field ends before its data is
// answered whole (no tail left over as a further request), and a length
// field beyond the bytes sent does not hold the reply back. On both servers.
TEST_F(ModbusServer, LengthFieldsThatDisagreeWithTheRequestNeitherCutNorHoldIt) {
    for (const bool konsole : {false, true}) {
        SCOPED_TRACE(konsole);
        Client c(konsole ? KonsolenPort() : DatenPort(), konsole ? LOOPBACK : LOOPBACK_3);
        ASSERT_TRUE(c.Verbunden());
        Bytes klein = Fc16(99, 3, {0, 0}, 0x0A01);
        klein[5] = 7;  // header, start and count only
        EXPECT_EQ(Hex(c.Frage(klein)), "0A 01 00 00 00 06 63 10 00 03 00 02");
        EXPECT_EQ(Hex(c.Frage(Anfrage(99, 4, 4000, 2, 0x0A02))), "0A 02 00 00 00 07 63 04 04 36 2E 32 35");

        const auto dauer = [&c](const Bytes& anfrage, std::string& antwort) {
            const int64_t start = MonotonNs();
            antwort = Hex(c.Frage(anfrage));
            return (MonotonNs() - start) / 1000000;
        };
        std::string antwort;
        Bytes gross = Anfrage(99, 4, 4000, 2, 0x0A03);
        gross[5] = 60;
        EXPECT_LT(dauer(gross, antwort), MODBUS_REST_WARTEZEIT_MS / 2);
        EXPECT_EQ(antwort, "0A 03 00 00 00 07 63 04 04 36 2E 32 35");
        Bytes grossFc16 = Fc16(99, 3, {0}, 0x0A04);
        grossFc16[4] = 1;
        EXPECT_LT(dauer(grossFc16, antwort), MODBUS_REST_WARTEZEIT_MS / 2);
        EXPECT_EQ(antwort, "0A 04 00 00 00 06 63 10 00 03 00 01");
    }
    EXPECT_EQ(cAutomatikStartAnforderung.load(), 0);
    EXPECT_TRUE(Warten([] { return bVaduvSystemkonsoleVerbunden.load() == 0; }));
}

TEST_F(ModbusServer, FunctionCodeZeroAnswersException1AndClosesFunctionCodeOneStaysSilent) {
    Client c(DatenPort());
    ASSERT_TRUE(c.Senden(Anfrage(99, 1, 0, 1)));
    EXPECT_EQ(c.Frage(Anfrage(99, 3, 0, 1, 0x0909))[0], 0x09) << "the next request is served";
    EXPECT_EQ(Hex(c.Frage(Anfrage(99, 0, 0, 1))), "01 02 00 00 00 03 63 80 01");
    EXPECT_TRUE(c.Geschlossen());
}

TEST_F(ModbusServer, AFloodOfGarbageNeverCrashesTheServer) {
    Client c(DatenPort());
    Bytes muell(20000);
    uint32_t x = 12345;
    for (uint8_t& b : muell) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    c.Senden(muell);  // the server may close on a function code 0 in it
    Client danach(DatenPort());
    EXPECT_EQ(danach.Frage(Anfrage(99, 3, 0, 1)).size(), 11u);
    TcpAufwecken(c.Socket());
    // The flood's worker may only now take its connection: it ends it, the
    // second client's stays.
    EXPECT_TRUE(Warten([] { return BelegteWorker() == 1 && WartendeUebergaben() == 0; }, 10000));
}

// ---- console server ---------------------------------------------------------------------------

TEST_F(ModbusServer, TheLocalPanelIsTheSystemConsoleAndFeedsTheWatchdog) {
    Client panel(KonsolenPort(), LOOPBACK);
    ASSERT_TRUE(panel.Verbunden());
    VaduvLebenszeichen = -500;
    FehlerHistorieErsatz historie;
    EXPECT_EQ(panel.Frage(Anfrage(99, 6, 7, 12)).size(), 12u);
    EXPECT_EQ(BedienkonsoleData[0].wAbbildBildNummer.load(), 12);
    EXPECT_EQ(Fehlernummer.load(), 0) << "no error 210 for the console";
    EXPECT_EQ(VaduvLebenszeichen.load(), lVaduvLebenszeichenStart.load());
    EXPECT_EQ(BedienkonsoleData[0].lAnzahlZugriff.load(), 1u);
    EXPECT_EQ(BedienkonsoleData[0].lIpAdresse.load(), ModbusAdresseAusHost(LOOPBACK));
    EXPECT_EQ(bVaduvSystemkonsoleVerbunden.load(), 1);
    EXPECT_EQ(BelegteWorker(), 0) << "not a pooled worker";
    // The console's unit 99 has no system block; the data server's has.
    EXPECT_EQ(Hex(panel.Frage(Anfrage(99, 4, 10000, 2))), "01 02 00 00 00 07 63 04 04 00 00 00 00");
    Client daten(DatenPort(), LOOPBACK);
    EXPECT_EQ(daten.Frage(Anfrage(99, 4, 10000, 2)).size(), 655u);
    // A second connection of the system console is refused; the first goes on.
    Client zweites(KonsolenPort(), LOOPBACK);
    EXPECT_TRUE(zweites.Geschlossen());
    EXPECT_EQ(panel.Frage(Anfrage(99, 3, 7, 1)).size(), 11u);
}

TEST_F(ModbusServer, TheSystemConsoleClosingEndsItsThreadAndTheNextConnectionGetsANewOne) {
    {
        Client panel(KonsolenPort(), LOOPBACK);
        ASSERT_EQ(panel.Frage(Anfrage(99, 6, 7, 3)).size(), 12u);
    }
    ASSERT_TRUE(Warten([] { return bVaduvSystemkonsoleVerbunden.load() == 0; }));
    // The failed receive reads as function code 0; the status field shows both.
    char status[256];
    ModbusStatusHolen(MODBUS_STATUS_SYSTEMKONSOLE, status, sizeof status);
    EXPECT_STREQ(status, "NC --> nach FunctionCode 0  -- NC - Fehler nach SEND");
    Client wieder(KonsolenPort(), LOOPBACK);
    EXPECT_EQ(wieder.Frage(Anfrage(99, 6, 7, 4)).size(), 12u);
    EXPECT_EQ(BedienkonsoleData[0].wAbbildBildNummer.load(), 4);
    ASSERT_TRUE(wieder.Senden(Anfrage(99, 0, 0, 0)));
    EXPECT_EQ(Hex(wieder.Antwort()), "01 02 00 00 00 03 63 80 01");
    EXPECT_TRUE(wieder.Geschlossen());
}

TEST_F(ModbusServer, AnExtensionConsoleIsPooledWithItsRecordAndGetsTheHandshake) {
    BedienkonsoleData[1].lIpAdresse = ModbusAdresseAusHost(LOOPBACK_2);
    BedienkonsoleData[0].wAbbildDerSprachenNummer = 2;
    Client konsole(KonsolenPort(), LOOPBACK_2);
    EXPECT_EQ(konsole.Frage(Anfrage(99, 6, 7, 20)).size(), 12u);
    EXPECT_EQ(BelegteWorker(), 1);
    EXPECT_EQ(BedienkonsoleData[1].wAbbildBildNummer.load(), 20);
    Bytes a = konsole.Frage(Anfrage(99, 3, 7, 3));
    EXPECT_EQ(Hex(a), "01 02 00 00 00 09 63 03 06 00 14 00 00 7F F9");
    konsole.Frage(Anfrage(99, 6, 9, 0));
    konsole.Frage(Anfrage(99, 6, 7, 21));
    EXPECT_EQ(BedienkonsoleData[1].wSeriellerMeldeKanal.load(), 0x7FDF + 2);
    EXPECT_EQ(BedienkonsoleData[1].wAbbildDerSprachenNummer.load(), 2);
    EXPECT_EQ(BedienkonsoleData[1].lAnzahlZugriff.load(), 4u);
    EXPECT_EQ(Fehlernummer.load(), 0);
    // The same peer on the data server counts as any other client.
    Client daten(DatenPort(), LOOPBACK_2);
    EXPECT_EQ(daten.Frage(Anfrage(99, 3, 0, 1)).size(), 11u);
    EXPECT_EQ(BedienkonsoleData[5].lAnzahlZugriff.load(), 1u);
    EXPECT_EQ(BedienkonsoleData[1].lAnzahlZugriff.load(), 4u);
}

TEST_F(ModbusServer, AClientOfNoConsoleOnThePanelPortReachesTheDataUnitsAndMayNotReportPages) {
    FehlerHistorieErsatz historie;
    Client fremd(KonsolenPort(), LOOPBACK_3);
    EXPECT_EQ(fremd.Frage(Anfrage(99, 4, 10000, 1)).size(), 655u) << "the data server's unit table";
    EXPECT_EQ(fremd.Frage(Anfrage(99, 6, 7, 5)).size(), 12u);
    EXPECT_EQ(Fehlernummer.load(), 210);
    EXPECT_EQ(BedienkonsoleData[0].wAbbildBildNummer.load(), 0);
}

TEST_F(ModbusServer, WithRecord0AndRecord1AtTheSameAddressThePeerIsTheSystemConsole) {
    BedienkonsoleData[0].lIpAdresse = ModbusAdresseAusHost(LOOPBACK_2);
    BedienkonsoleData[1].lIpAdresse = ModbusAdresseAusHost(LOOPBACK_2);
    Client c(KonsolenPort(), LOOPBACK_2);
    EXPECT_EQ(c.Frage(Anfrage(99, 6, 7, 9)).size(), 12u);
    EXPECT_EQ(bVaduvSystemkonsoleVerbunden.load(), 1);
    EXPECT_EQ(BedienkonsoleData[0].wAbbildBildNummer.load(), 9);
    EXPECT_EQ(BelegteWorker(), 0);
}

}  // namespace
