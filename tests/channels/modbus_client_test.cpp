// The Modbus client statements end to end: programs through check, compile and
// the interpreter post jobs that the client threads run against the
// controller's own data server and against a small libmodbus server.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel_test_hilfen.h"
#include "core/battery_area.h"
#include "core/process_image.h"
#include "core/texts.h"
#include "interpreter/system_operands.h"
#include "platform/sockets.h"

#ifdef TVX_MIT_LIBMODBUS
#include <modbus.h>
#endif

namespace {

using kanal_test::EchtWarten;
using kanal_test::KanalProgrammTest;

std::string Port() { return std::to_string(TcpPort(MODBUS_DATENSERVER_PORT)); }

class ModbusClient : public KanalProgrammTest {};

TEST_F(ModbusClient, LongFormsWriteAndReadBackThroughTheDataServer) {
    NRegister[0] = 11;
    NRegister[1] = -22;
    NRegister[2] = 0x12345678;
    const std::string server = "127.0.0.1." + Port() + ".100.";
    Laden("MAIN",
          "G322." + server + "N1.3.38.N50.ERR\r"
          "G332." + server + "38.6.N11.N50.ERR\r"
          "N99:=1\rG390\rEND\r$ERR\rN99:=2\rEND\r",
          1);
    ASSERT_TRUE(SchrittBis([] { return NRegister[98] != 0; }));
    EXPECT_EQ(NRegister[98], 1);
    EXPECT_EQ(NRegister[49], 0);
    // Register 38 is N-Register 20 of the data server (two registers each).
    EXPECT_EQ(NRegister[19], 11);
    EXPECT_EQ(NRegister[20], -22);
    EXPECT_EQ(NRegister[21], 0x12345678);
    EXPECT_EQ(NRegister[10], 11);
    EXPECT_EQ(NRegister[11], -22);
    EXPECT_EQ(NRegister[12], 0x12345678);
    EXPECT_EQ(NRegister[13], 0);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(ModbusClient, ShortFormsReadRegistersAndAString) {
    NRegister[9] = 100;
    NRegister[10] = 200;
    NRegister[11] = -300;
    std::strcpy(StringVariablen[1], "HELLO");
    std::memset(StringVariablen[4], 'X', 81);
    Laden("MAIN",
          "G312.127.0.0.1.N10.3.N30.N50.ERR\r"
          "G314.127.0.0.1.S2.1.S5.N50.ERR\r"
          "N99:=1\rG390\rEND\r$ERR\rN99:=2\rEND\r",
          2);
    ASSERT_TRUE(SchrittBis([] { return NRegister[98] != 0; }));
    EXPECT_EQ(NRegister[98], 1);
    EXPECT_EQ(NRegister[29], 100);
    EXPECT_EQ(NRegister[30], 200);
    EXPECT_EQ(NRegister[31], -300);
    EXPECT_STREQ(StringVariablen[4], "HELLO");
    for (int i = 5; i <= 80; ++i) EXPECT_EQ(StringVariablen[4][i], 0) << i;
    // The G312 request of the first job: 6 registers from register 18, unit 100.
    const tClientModbusTcp& r = ClientModbusTcpData[2];
    EXPECT_EQ(r.wAuftragsArt.load(), 547);
    EXPECT_EQ(r.lPort.load(), TcpPort(MODBUS_DATENSERVER_PORT));
}

TEST_F(ModbusClient, TheG312RequestAsksForTwiceTheRegisters) {
    Laden("MAIN", "G312.127.0.0.1.N10.3.N30.N50.ERR\rN99:=1\rEND\r$ERR\rN99:=2\rEND\r", 3);
    ASSERT_TRUE(SchrittBis([] { return NRegister[98] != 0; }));
    EXPECT_EQ(NRegister[98], 1);
    const uint8_t* b = ClientModbusTcpData[3].Sendbuffer;
    const uint8_t erwartet[12] = {b[0], 3, 0, 0, 0, 6, 100, 3, 0, 18, 0, 6};
    EXPECT_EQ(std::memcmp(b, erwartet, 12), 0);
    EXPECT_EQ(ClientModbusTcpData[3].lSendeLaenge.load(), 12u);
}

TEST_F(ModbusClient, AJobForAServerInUseEndsWithAnErrorAndTheSlotPostsAgain) {
    // Slot 4 keeps its connection to the data server open (no G390).
    Laden("A", "G312.127.0.0.1.N10.1.N30.N50.E\rN90:=1\rEND\r$E\rN90:=2\rEND\r", 4);
    ASSERT_TRUE(SchrittBis([] { return NRegister[89] != 0; }));
    ASSERT_EQ(NRegister[89], 1);
    ASSERT_EQ(ClientModbusTcpData[4].bIstConnected.load(), 1);
    Laden("B",
          "G312.127.0.0.1.N10.1.N31.N51.E\rN91:=1\rEND\r"
          "$E\rG312.127.0.0.1.N10.1.N31.N52.F\rN91:=2\rEND\r$F\rN91:=3\rEND\r",
          5);
    ASSERT_TRUE(SchrittBis([] { return NRegister[90] != 0; }));
    EXPECT_EQ(NRegister[90], 3);
    EXPECT_EQ(NRegister[50], 109901);
    EXPECT_EQ(NRegister[51], 109901);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);  // no 599 for the second post
    EXPECT_EQ(SysOpModbusClientThread(5), 0u);
}

TEST_F(ModbusClient, G390OnASlotThatNeverConnectedGoesOnAtOnce) {
    Laden("MAIN", "G390\rN99:=1\rEND\r", 6);
    ASSERT_TRUE(SchrittBis([] { return NRegister[98] != 0; }, 1000));
    EXPECT_EQ(NRegister[98], 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(ModbusClient, G390AllEndsEveryConnection) {
    for (int slot = 10; slot <= 12; ++slot) {
        const std::string name = "P" + std::to_string(slot);
        // Each to another address of the loopback net: a record connected to
        // a server keeps the others from it.
        Laden(name.c_str(), "G312.127.0.0." + std::to_string(slot - 9) + ".N10.1.N30.N50.E\rEND\r$E\rEND\r", slot);
    }
    ASSERT_TRUE(SchrittBis([] {
        return ClientModbusTcpData[10].bIstConnected.load() && ClientModbusTcpData[11].bIstConnected.load() &&
               ClientModbusTcpData[12].bIstConnected.load() && ClientModbusTcpData[12].bTransferGemacht.load();
    }));
    // A record that looks connected without a client thread is closed from
    // the program once the close's countdown has run out.
    tClientModbusTcp& fremd = ClientModbusTcpData[40];
    fremd.bIstConnected = 1;
    atAblauf[40].lZaehler10ms = 3000;
    Laden("MAIN", "G390.0\rN99:=1\rEND\r", 13);
    AblaufInterpreterSchritt();
    for (const tClientModbusTcp& r : ClientModbusTcpData) {
        if (r.bThreadFuerBearbeitungAktiv.load() == 0) {
            EXPECT_EQ(r.bAbbrechen.load(), 1) << r.lClientNummer.load();
        }
    }
    // The close counts its 5 s in its own slot; another slot's countdown stays.
    EXPECT_EQ(atAblauf[13].lZaehler10ms.load(), 500);
    EXPECT_EQ(atAblauf[40].lZaehler10ms.load(), 3000);
    ASSERT_TRUE(EchtWarten([] {
        return !ClientModbusTcpData[10].bIstConnected.load() && !ClientModbusTcpData[11].bIstConnected.load() &&
               !ClientModbusTcpData[12].bIstConnected.load();
    }));
    for (int i = 0; i < 5; ++i) AblaufInterpreterSchritt();
    EXPECT_EQ(NRegister[98], 0);  // record 40 still counts as connected
    EXPECT_EQ(fremd.bIstConnected.load(), 1);
    atAblauf[13].lZaehler10ms = 0;
    ASSERT_TRUE(SchrittBis([] { return NRegister[98] != 0; }));
    EXPECT_EQ(fremd.bIstConnected.load(), 0);
    EXPECT_EQ(fremd.bTransferGemacht.load(), 1);
    EXPECT_EQ(fremd.lStatus.load(), MB_STATUS_NICHT_VERBUNDEN);
}

// The forced close of G390 and G390.0, on a record that still counts as
// connected when its slot's countdown has run out, clears the record's error
// code only: the program still reads the text of the last error.
TEST_F(ModbusClient, AForcedCloseClearsTheCodeAndKeepsTheLastErrorText) {
    const struct {
        const char* statement;
        int32_t slot;
    } faelle[] = {{"G390", 41}, {"G390.0", 42}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.statement);
        tClientModbusTcp& r = ClientModbusTcpData[f.slot];
        r.bIstConnected = 1;
        ModbusClientFehlerSetzen(r, MB_FEHLER_TIMEOUT_KOMMUNIKATION);
        NRegister[98] = 0;
        NRegister[19] = -1;
        std::memset(StringVariablen[2], 0, 81);
        const std::string name = std::string("P") + std::to_string(f.slot);
        Laden(name.c_str(),
              std::string(f.statement) + "\rG300.ERROR.CODE.N20\rG300.ERROR.TEXT.S3\rN99:=1\rEND\r", f.slot);
        AblaufInterpreterSchritt();
        EXPECT_EQ(r.bIstConnected.load(), 1);
        atAblauf[f.slot].lZaehler10ms = 0;
        ASSERT_TRUE(SchrittBis([] { return NRegister[98] != 0; }));
        EXPECT_EQ(r.bIstConnected.load(), 0);
        EXPECT_EQ(r.lFehlerCode.load(), 0);
        EXPECT_EQ(NRegister[19], 0);
        EXPECT_STREQ(StringVariablen[2], "G300-Befehl : Time-Out bei der Kommunikation");
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        AlleAblaeufeLeeren();
    }
}

// G390.0 ends the jobs of the other slots too: a job it cuts off while it is
// open, whether still connecting (swept with the records before the first
// connected one) or in its exchange (its record closed from the program once
// the close's countdown has run out), reports the time-out of the
// communication, so the job's slot takes its error branch and never counts
// a job whose answer was not taken as done.
TEST_F(ModbusClient, G390AllReportsAJobItCutsOffWith109901) {
    // A server that never answers a connect: a listener whose queue is full
    // (the system drops further connection requests).
    const tSocket lauscher = TcpLauschen(0, 1);
    const uint16_t port = TcpLokalerPort(lauscher);
    std::vector<tSocket> wartende;
    for (int i = 0; i < 8; ++i) {
        const tSocket s = TcpVerbinden(0x7F000001, port, 300);
        if (s == KEIN_SOCKET) break;
        wartende.push_back(s);
    }
    Laden("JOB",
          "G332.127.0.0.1." + std::to_string(port) + ".1.0.2.N11.N50.ERR\rN99:=1\rEND\r"
          "$ERR\rG300.ERROR.CODE.N52\rN99:=2\rEND\r",
          30);
    ASSERT_TRUE(SchrittBis([] { return ClientModbusTcpData[30].lStatus.load() == MB_STATUS_VERBINDEN; }));
    AblaufInterpreterSchritt();
    Laden("ALLE", "G390.0\rN91:=1\rEND\r", 31);
    ASSERT_TRUE(SchrittBis([] { return NRegister[98] != 0 && NRegister[90] != 0; }));
    EXPECT_EQ(NRegister[98], 2);
    EXPECT_EQ(NRegister[49], 109901);
    EXPECT_EQ(NRegister[51], 109901);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    for (const tSocket s : wartende) TcpSchliessen(s);
    TcpSchliessen(lauscher);

    // A record in its exchange (it counts as connected, its job not done)
    // when the countdown of the close has run out.
    tClientModbusTcp& r = ClientModbusTcpData[43];
    r.bIstConnected = 1;
    r.bTransferGemacht = 0;
    ModbusClientFehlerSetzen(r, 0);
    Laden("ALLE2", "G390.0\rN92:=1\rEND\r", 44);
    AblaufInterpreterSchritt();
    atAblauf[44].lZaehler10ms = 0;
    ASSERT_TRUE(SchrittBis([] { return NRegister[91] != 0; }));
    EXPECT_EQ(r.bIstConnected.load(), 0);
    EXPECT_EQ(r.bTransferGemacht.load(), 1);
    EXPECT_EQ(r.lFehlerCode.load(), 109901);
    EXPECT_STREQ(r.acFehlerText.load(), "G300-Befehl : Time-Out bei der Kommunikation");
}

#ifdef TVX_MIT_LIBMODBUS

// A small Modbus TCP server on a port of the system's choice: it answers as
// set (normally, with an exception, not at all, or naming another record in
// the second byte) and keeps every request it received.
class KleinerServer {
public:
    enum class Art { Normal, Ausnahme, Schweigen, FremderDatensatz, FremderDatensatzEinmal };

    KleinerServer() {
        lauscher_ = TcpLauschen(0, 5);
        port_ = TcpLokalerPort(lauscher_);
        ctx_ = modbus_new_tcp("127.0.0.1", port_);
        modbus_set_indication_timeout(ctx_, 0, 50000);
        abbild_ = modbus_mapping_new(0, 0, 1000, 0);
        thread_ = std::thread([this] { Lauf(); });
    }
    ~KleinerServer() {
        ende_ = true;
        thread_.join();
        modbus_mapping_free(abbild_);
        modbus_free(ctx_);
        TcpSchliessen(lauscher_);
    }
    void Setzen(Art art, int code = 0) {
        art_ = art;
        code_ = code;
    }
    uint16_t Port() const { return port_; }
    std::vector<std::vector<uint8_t>> Anfragen() {
        std::lock_guard<std::mutex> l(m_);
        return anfragen_;
    }
    int Verbindungen() const { return verbindungen_.load(); }
    int Geschlossen() const { return geschlossen_.load(); }
    uint16_t* Register() { return abbild_->tab_registers; }

private:
    void Lauf() {
        while (!ende_) {
            const tSocket s = TcpAnnehmen(lauscher_, 50, nullptr, nullptr);
            if (s == KEIN_SOCKET) continue;
            ++verbindungen_;
            modbus_set_socket(ctx_, s);
            uint8_t anfrage[MODBUS_TCP_MAX_ADU_LENGTH];
            while (!ende_) {
                const int n = modbus_receive(ctx_, anfrage);
                if (n < 0 && errno == ETIMEDOUT) continue;
                if (n <= 0) break;
                {
                    std::lock_guard<std::mutex> l(m_);
                    anfragen_.emplace_back(anfrage, anfrage + n);
                }
                switch (art_.load()) {
                    case Art::Normal: modbus_reply(ctx_, anfrage, n, abbild_); break;
                    case Art::Ausnahme: {
                        // Sent by hand: libmodbus sends only the codes it knows.
                        const uint8_t antwort[9] = {anfrage[0], anfrage[1], 0, 0, 0, 3, anfrage[6],
                                                    static_cast<uint8_t>(anfrage[7] | 0x80),
                                                    static_cast<uint8_t>(code_.load())};
                        TcpSenden(s, antwort, sizeof antwort);
                        break;
                    }
                    case Art::Schweigen: break;
                    case Art::FremderDatensatzEinmal:
                        art_ = Art::Normal;
                        [[fallthrough]];
                    case Art::FremderDatensatz: {
                        const uint8_t antwort[11] = {anfrage[0], static_cast<uint8_t>(anfrage[1] + 1), 0, 0, 0, 5,
                                                     anfrage[6], 3, 2, 0, 1};
                        TcpSenden(s, antwort, sizeof antwort);
                        break;
                    }
                }
            }
            ++geschlossen_;
            TcpSchliessen(s);
        }
    }

    tSocket lauscher_ = KEIN_SOCKET;
    uint16_t port_ = 0;
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* abbild_ = nullptr;
    std::thread thread_;
    std::atomic<bool> ende_{false};
    std::atomic<Art> art_{Art::Normal};
    std::atomic<int> code_{0};
    std::atomic<int> verbindungen_{0};
    std::atomic<int> geschlossen_{0};
    std::mutex m_;
    std::vector<std::vector<uint8_t>> anfragen_;
};

class ModbusClientFremd : public KanalProgrammTest {
protected:
    KleinerServer server;
    std::string Server(int unit = 1) { return "127.0.0.1." + std::to_string(server.Port()) + "." + std::to_string(unit) + "."; }
    // Runs a program whose failure path ends with N99 := 2 and success with 1.
    void Lauf(const std::string& text, int32_t ablauf, int grenzeMs = 8000) {
        Laden("MAIN", text, ablauf);
        ASSERT_TRUE(SchrittBis([] { return NRegister[98] != 0; }, grenzeMs));
    }
};

TEST_F(ModbusClientFremd, ExceptionAnswersGiveTheirCodesAndTexts) {
    struct Fall {
        int ausnahme;
        int32_t code;
        const char* text;
    };
    const Fall faelle[] = {
        {2, 109912, "Modbus.Fehler: illegal data adress"},
        {4, 109914, HoleSystemFehlertext(109914)},
        // The code is a signed byte: 0x84 is -124.
        {0x84, 109910 - 124, HoleSystemFehlertext(109910 - 124)},
    };
    int32_t ablauf = 20;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.ausnahme);
        NRegister[98] = 0;
        server.Setzen(KleinerServer::Art::Ausnahme, f.ausnahme);
        Lauf("G331." + Server() + "0.4.M1.N50.ERR\rN99:=1\rEND\r"
             "$ERR\rG300.ERROR.TEXT.S1\rG300.ERROR.CODE.N52\rG390\rN99:=2\rEND\r",
             ablauf++);
        EXPECT_EQ(NRegister[98], 2);
        EXPECT_EQ(NRegister[49], f.code);
        EXPECT_EQ(NRegister[51], f.code);
        EXPECT_STREQ(StringVariablen[0], f.text);
    }
    EXPECT_STREQ(HoleSystemFehlertext(109914), HoleSystemFehlertext(999999));
}

TEST_F(ModbusClientFremd, ASilentServerTimesOutAfterTwoSeconds) {
    server.Setzen(KleinerServer::Art::Schweigen);
    Lauf("G332." + Server() + "0.2.N11.N50.ERR\rN99:=1\rEND\r$ERR\rN99:=2\rEND\r", 22, 6000);
    EXPECT_EQ(NRegister[98], 2);
    EXPECT_EQ(NRegister[49], 109902);
}

TEST_F(ModbusClientFremd, AnAnswerForAnotherRecordClosesTheConnection) {
    server.Setzen(KleinerServer::Art::FremderDatensatz);
    Lauf("G332." + Server() + "0.2.N11.N50.ERR\rN99:=1\rEND\r$ERR\rN99:=2\rEND\r", 23);
    EXPECT_EQ(NRegister[98], 2);
    EXPECT_EQ(NRegister[49], 109900);
    EXPECT_TRUE(EchtWarten([this] { return server.Geschlossen() == 1; }));
    EXPECT_TRUE(EchtWarten([] { return ClientModbusTcpData[23].bIstConnected.load() == 0; }));
}

// The next job, posted at once after a failed one, runs on a new connection
// and is not taken for done by the close of the old one.
TEST_F(ModbusClientFremd, AJobPostedRightAfterAFailedOneRuns) {
    server.Register()[3] = 77;
    server.Setzen(KleinerServer::Art::FremderDatensatzEinmal);
    NRegister[10] = -1;
    Lauf("G332." + Server() + "3.2.N11.N50.ERR\rN99:=1\rEND\r"
         "$ERR\rG332." + Server() + "3.2.N12.N51.ERR2\rG390\rN99:=2\rEND\r$ERR2\rN99:=3\rEND\r",
         27);
    EXPECT_EQ(NRegister[98], 2);
    EXPECT_EQ(NRegister[49], 109900);
    EXPECT_EQ(NRegister[50], 0);
    EXPECT_EQ(NRegister[11], 77);
    EXPECT_EQ(NRegister[10], -1);
    EXPECT_EQ(server.Verbindungen(), 2);
}

TEST_F(ModbusClientFremd, RequestsCarryTheCounterAndTheRecordNumber) {
    server.Register()[7] = 0x1234;
    server.Register()[8] = 0x0001;
    Lauf("G332." + Server(5) + "7.2.N11.N50.ERR\rG332." + Server(5) +
             "7.2.N12.N50.ERR\rN99:=1\rG390\rEND\r$ERR\rN99:=2\rEND\r",
         24);
    EXPECT_EQ(NRegister[98], 1);
    EXPECT_EQ(NRegister[10], 0x00011234);
    const auto anfragen = server.Anfragen();
    ASSERT_EQ(anfragen.size(), 2u);
    const std::vector<uint8_t> erste = {1, 24, 0, 0, 0, 6, 5, 3, 0, 7, 0, 2};
    EXPECT_EQ(anfragen[0], erste);
    EXPECT_EQ(anfragen[1][0], 2);
    EXPECT_EQ(anfragen[1][1], 24);
}

TEST_F(ModbusClientFremd, AStringWriteSendsTheTextAndZeroBytes) {
    std::memset(StringVariablen[2], 'Q', 81);
    std::memcpy(StringVariablen[2], "ABC", 4);
    Lauf("G324." + Server() + "S3.1.100.N50.ERR\rN99:=1\rG390\rEND\r$ERR\rN99:=2\rEND\r", 25);
    EXPECT_EQ(NRegister[98], 1);
    const auto anfragen = server.Anfragen();
    ASSERT_EQ(anfragen.size(), 1u);
    const std::vector<uint8_t>& a = anfragen[0];
    ASSERT_EQ(a.size(), 13u + 80u);
    EXPECT_EQ(a[7], 16);
    EXPECT_EQ(a[9], 100);
    EXPECT_EQ(a[11], 40);
    EXPECT_EQ(a[12], 80);
    EXPECT_EQ(std::string(a.begin() + 13, a.begin() + 16), "ABC");
    for (size_t i = 16; i < a.size(); ++i) EXPECT_EQ(a[i], 0) << i;
    EXPECT_EQ(server.Register()[100], ('A' << 8) | 'B');
}

TEST_F(ModbusClientFremd, AShortFormJobKeepsTheLineOfTheFailedLongFormJob) {
    server.Setzen(KleinerServer::Art::Ausnahme, 2);
    Lauf("N1:=0\rG332." + Server() + "0.2.N11.N50.ERR\rN99:=1\rEND\r"
         "$ERR\rG312.127.0.0.1.N10.1.N30.N51.ERR2\rG300.ERROR.LINE.N53\rN99:=2\rG390\rEND\r$ERR2\rN99:=3\rEND\r",
         26);
    EXPECT_EQ(NRegister[98], 2);
    EXPECT_EQ(NRegister[50], 0);
    EXPECT_EQ(NRegister[52], 2);
}

#endif

}  // namespace
