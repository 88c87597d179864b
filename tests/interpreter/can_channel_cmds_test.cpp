// The CAN channel statements G701. to G754. end to end: program text checked
// and compiled, run by the interpreter step after each control
// cycle in slot 1, against a simulated CANopen slave on CAN-ID 50 on the simulated bus.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "can/transmit.h"
#include "can/user_channels.h"
#include "core/config.h"
#include "interpreter/step.h"
#include "interpreter_fixture.h"
#include "platform/can_chip.h"
#include "runtime/cycle.h"
#include "runtime/operating_mode.h"
#include "sim/can_bus.h"
#include "sim/can_test_hilfen.h"
#include "sim/canopen_slave.h"
#include "support/sim_wait.h"

namespace {

// A slot started by RUN: END frees it.
constexpr int32_t SLOT = 1;

// The tick handed to SimulationStarten: the control cycle runs first and then the interpreter
// step, so each simulated tick sends and receives on the bus before the program moves on.
void KanalTakt() {
    ZyklusDurchlauf();
    AblaufInterpreterSchritt();
}

class KanalBefehle : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The simulation is stopped first, so SetUp writes the shared globals while no tick is
        // running.
        SimulationBeenden();
        // The mode is saved here and restored in TearDown, because the tests set it to 1.
        alteBetriebsart = Betriebsart.load();
        AutomatikAktiv = 0;
        SlaveAktiv = 0;
        Speichere(Systemkonfiguration.lAnzahlAchsen, 0u);
        Speichere(Systemkonfiguration.bSyncFreigabe, 0);
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);

        SimBus().Zuruecksetzen();
        Can82527TransportSetzen(SimCanBusTransport());
        Can82527Reset();
        Speichermedium = 0;
        ASSERT_EQ(CanMasterStarten(), 0);
        Speichere(Systemkonfiguration.bCanProzessdaten, 0);
        CanKanaeleInitialisieren();
        pruefer = std::make_unique<cantest::Pruefer>();
        // On node 50 the CANopen COB-IDs the tests filter on are 0x632 (SDO request, 0x600+50),
        // 0x732 (node guard), 0x232 and 0x532 (RPDO1 and RPDO4) and 0x2B2 (TPDO2). Object 0x2000.1
        // holds bytes 34 12 FF FF in little-endian order.
        slave = Slave(50);
        slave->ObjektAnlegen(0x6041, 0, Zugriff::NurLesen, 2, 0x0237);
        slave->ObjektAnlegen(0x607A, 0, Zugriff::LesenSchreiben, 4, 0);
        slave->ObjektAnlegen(0x2000, 1, Zugriff::LesenSchreiben, 4, 0xFFFF1234);

        Betriebsart = 1;
        InitZyklusZaehler();
        SimulationStarten(KanalTakt);
        // The short wait lets the slave boot. Clearing the received frames leaves only the frames
        // each test causes itself.
        Sleep(5);
        pruefer->empfangen.clear();
    }

    void TearDown() override {
        // No tick may run while the slaves, channels and driver are reset. Otherwise a cycle could
        // reach a slave that has already been destroyed.
        SimulationBeenden();
        pruefer.reset();
        slaves.clear();
        CanKanaeleInitialisieren();
        CanTreiberZuruecksetzen();
        SimBus().Zuruecksetzen();
        Can82527Reset();
        CanRoutingTabelleInitialisieren();
        CanKnotenDatenInitialisieren();
        InitZyklusZaehler();
        Betriebsart = alteBetriebsart;
        InterpreterTest::TearDown();
    }

    // The boot delay is 0, so the slave is ready after a few ticks. The vector owns it, and the
    // returned pointer stays valid until TearDown clears the vector.
    CanOpenSlave* Slave(uint8_t id) {
        auto s = std::make_unique<CanOpenSlave>(id);
        s->BootVerzoegerungSetzen(0);
        s->Einschalten();
        slaves.push_back(std::move(s));
        return slaves.back().get();
    }

    // Registers the program and starts it in the slot.
    void Laufen(const std::string& text, const char* name = "P") {
        // This fatal assertion only returns from Laufen. The program is not started, and the
        // caller's BisFertig then times out with its own report.
        ASSERT_EQ(Anmelden(name, "ZNC", text), 0) << acKompilerFehlerText;
        Starten(SLOT, name);
    }
    // A slot is free again once END has run.
    static bool Fertig() { return atAblauf[SLOT].bBelegt.load() == 0; }
    // Waits up to `ms` simulated milliseconds. On timeout it records where the slot stood: the
    // line, the ip and both error numbers.
    static bool BisFertig(int ms = 3000) {
        const bool ok = SimuliertBis(Fertig, ms);
        if (!ok)
            ADD_FAILURE() << "line " << Zeile() << " ip " << Ip(SLOT, "P") << " error " << lAblaufFehlernummer.load()
                          << " system " << Fehlernummer.load() << " running " << int(atAblauf[SLOT].bLaeuft.load());
        return ok;
    }
    static int32_t Zeile() { return Lade(atAblaufKontext[SLOT].sZeile); }
    // Only `laenge` bytes are copied, so a 3-byte RPDO compares against a 3-byte vector.
    static std::vector<uint8_t> Daten(const CanTelegramm& t) {
        return std::vector<uint8_t>(t.daten, t.daten + t.laenge);
    }

    std::unique_ptr<cantest::Pruefer> pruefer;
    std::vector<std::unique_ptr<CanOpenSlave>> slaves;
    CanOpenSlave* slave = nullptr;
    uint32_t alteBetriebsart = 0;
};

// ---- SDO -------------------------------------------------------------------------------------------------

TEST_F(KanalBefehle, SdoReadOfTheStatusword) {
    // N2 (NRegister[1]) receives the value, and the text falls through to N3:=1. The label ENDE is
    // taken only on an abort. The request is 0x40 (initiate upload) followed by index 0x6041 as 41
    // 60 and sub 0.
    Laufen("G730.50.6041.0.2.N1.N2 ENDE\rN3:=1\rEND\r$ENDE\rN3:=2\rEND\r");
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[1], 0x0237);
    EXPECT_EQ(NRegister[2], 1);
    const auto anfragen = pruefer->Mit(0x632);
    ASSERT_EQ(anfragen.size(), 1u);
    EXPECT_EQ(Daten(anfragen[0].t), (std::vector<uint8_t>{0x40, 0x41, 0x60, 0, 0, 0, 0, 0}));
}

// Only the first L answer bytes count, zero-extended.
TEST_F(KanalBefehle, SdoReadTakesLengthBytes) {
    // N2 starts at -1 to show that the bytes above the length are cleared. With length 2, bytes 34
    // 12 give 0x1234, while the full answer, including FF at byte 6, is kept in the channel
    // record.
    NRegister[1] = -1;
    Laufen("G730.50.2000.1.2.N1.N2 ENDE\rEND\r$ENDE\rN3:=2\rEND\r");
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(CanKanalData[1].acSdoAntwort[4], 0x34);
    EXPECT_EQ(CanKanalData[1].acSdoAntwort[6], 0xFF);
    EXPECT_EQ(NRegister[1], 0x1234);
    // N3 stays 0 because the success path goes straight to END.
    EXPECT_EQ(NRegister[2], 0);
}

// An abort stores its code and jumps, for the read and for the write.
TEST_F(KanalBefehle, SdoAbortJumpsWithItsCode) {
    for (const char* zeile : {"G730.50.6041.0.2.N1.N2 ENDE", "G731.50.6041.0.2.N1.N2 ENDE"}) {
        SCOPED_TRACE(zeile);
        // Slots and the directory are cleared so that "P" can be registered again on the second
        // pass.
        AlleAblaeufeLeeren();
        VerzeichnisLeeren();
        NRegister[0] = 0;
        NRegister[2] = 0;
        slave->SdoAbortSetzen(0x6041, 0, 0x06090011);
        Laufen(std::string(zeile) + "\rN3:=1\rEND\r$ENDE\rN3:=2\rEND\r");
        ASSERT_TRUE(BisFertig());
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        // The abort code lands in N1 (NRegister[0]), and the jump path sets N3 to 2.
        EXPECT_EQ(static_cast<uint32_t>(NRegister[0]), 0x06090011u);
        EXPECT_EQ(NRegister[2], 2);
    }
}

// A slave that never answers stops the sequence with 573 after 1 s.
TEST_F(KanalBefehle, SdoTimeOutRaises573AfterOneSecond) {
    slave->SdoStummSetzen(true);
    // The window of 990 to 1030 ms is measured in simulated time, from the start request up to the
    // raised error.
    const uint64_t start = SimulationsZeitMs();
    Laufen("G730.50.6041.0.2.N1.N2 ENDE\rEND\r$ENDE\rEND\r");
    ASSERT_TRUE(SimuliertBis([] { return lAblaufFehlernummer.load() != 0; }, 2000));
    const uint64_t dauer = SimulationsZeitMs() - start;
    EXPECT_EQ(lAblaufFehlernummer.load(), 573);
    EXPECT_GE(dauer, 990u);
    EXPECT_LE(dauer, 1030u);
    EXPECT_STREQ(acFehlerProgramm, "P");
}

// The constant of G731. goes out as the 4 request bytes; the slave stores it.
TEST_F(KanalBefehle, SdoWriteOfAConstantAndARegister) {
    CanOpenSlave* s51 = Slave(51);
    s51->ObjektAnlegen(0x607A, 0, Zugriff::LesenSchreiben, 4, 0);
    slave->ObjektAnlegen(0x2001, 1, Zugriff::LesenSchreiben, 1, 0);
    // Gives the new slave 51 time to boot before its first request.
    Sleep(2);
    NRegister[6] = 0x55;
    // N7 is NRegister[6], which holds 0x55.
    Laufen("G731.51.607A.0.4.N1.-1000 ERR\rG731.50.2001.1.1.N1.N7 ERR\rN3:=1\rEND\r$ERR\rN3:=2\rEND\r");
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    // On failure the message shows N1 in hex, which is where an abort code would be.
    EXPECT_EQ(NRegister[2], 1) << std::hex << NRegister[0];
    EXPECT_EQ(s51->WertMitVorzeichen(0x607A, 0), -1000);
    const auto w51 = pruefer->Mit(0x633);
    ASSERT_EQ(w51.size(), 1u);
    // 0x23 is a 4-byte expedited download. -1000 is 0xFFFFFC18, sent low byte first as 18 FC FF
    // FF.
    EXPECT_EQ(Daten(w51[0].t), (std::vector<uint8_t>{0x23, 0x7A, 0x60, 0, 0x18, 0xFC, 0xFF, 0xFF}));
    // A 1-byte download: 0x2F, request bytes 4 and 5 from the image.
    const auto w50 = pruefer->Mit(0x632);
    ASSERT_EQ(w50.size(), 1u);
    EXPECT_EQ(Daten(w50[0].t), (std::vector<uint8_t>{0x2F, 0x01, 0x20, 1, 0x55, 0, 0, 0}));
    EXPECT_EQ(slave->Wert(0x2001, 1), 0x55u);
}

// ---- node guard --------------------------------------------------------------------------------------------

// Two guards in a row wait for their own answers: the toggle bit differs.
TEST_F(KanalBefehle, NodeGuardStoresTheStateOfEachAnswer) {
    // The states go to N3 and N4. 0x7F is pre-operational, and the second answer carries the
    // toggle bit 0x80. N5 = 1 shows that neither guard jumped.
    Laufen("G711.50.N3 WAIT\rG711.50.N4 WAIT\rN5:=1\rEND\r$WAIT\rN5:=2\rEND\r");
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(NRegister[4], 1);
    EXPECT_EQ(NRegister[2], 0x7F);
    EXPECT_EQ(NRegister[3], 0xFF);
    EXPECT_EQ(pruefer->Mit(0x732).size(), 4u);  // two remote frames, two answers
}

// Without an answer the guard jumps after 200 ms, raises nothing, and the next
// guard can be sent.
TEST_F(KanalBefehle, NodeGuardWithoutAnswerJumpsAfter200ms) {
    // With the slave silent, the first guard takes the WAIT path (N5 = 2). Answers are then
    // switched back on so the second guard succeeds and sets N5 to 3.
    slave->NodeGuardingAntwortenSetzen(false);
    const uint64_t start = SimulationsZeitMs();
    Laufen("G711.50.N3 WAIT\rN5:=1\rEND\r$WAIT\rN5:=2\rG711.50.N4 W2\rN5:=3\rEND\r$W2\rN5:=4\rEND\r");
    ASSERT_TRUE(SimuliertBis([] { return NRegister[4] == 2; }, 1000));
    const uint64_t dauer = SimulationsZeitMs() - start;
    EXPECT_GE(dauer, 190u);
    EXPECT_LE(dauer, 230u);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    slave->NodeGuardingAntwortenSetzen(true);
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(NRegister[4], 3);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    // Zero means no guard is left pending after the timeout.
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 0);
}

// A guard on 50 while one on 49 is pending waits on its record.
TEST_F(KanalBefehle, NodeGuardWaitsWhileAnotherIsPending) {
    // Channel record 0 sends a guard to node 49. No slave answers on 49, so that guard stays
    // pending even past the 200 ms the statement itself would wait.
    ASSERT_EQ(CanKanalSendeNodeGuard(CanKanalData[0]), 0);
    Laufen("G711.50.N3 WAIT\rN5:=1\rEND\r$WAIT\rN5:=2\rEND\r");
    Sleep(300);
    EXPECT_FALSE(Fertig());
    // Ip 0 means the G711 has not gone past its first record while node 49's guard is pending.
    EXPECT_EQ(Ip(SLOT, "P"), 0);
    EXPECT_EQ(CanNodeGuardAnstehend.load(), 49);
    EXPECT_EQ(CanKanalNodeGuardAbbrechen(CanKanalData[0]), 0);
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(NRegister[4], 1);
    // The mask drops the toggle bit, whose value depends on how many guards node 50 has answered.
    EXPECT_EQ(NRegister[2] & 0x7F, 0x7F);
}

// ---- emergency ------------------------------------------------------------------------------------------------

TEST_F(KanalBefehle, EmergencyJump) {
    // The first run has no emergency, so G721 does not jump and N1 becomes 1. In the second run
    // G721 JA jumps and clears the flag, so G721 NEIN falls through and sets N1 to 2.
    const char* text = "G721.50 JA\rN1:=1\rEND\r$JA\rG721.50 NEIN\rN1:=2\rEND\r$NEIN\rN1:=3\rEND\r";
    Laufen(text);
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(NRegister[0], 1);

    std::memset(atAblauf[SLOT].acString, 'x', 20);
    const uint8_t hersteller[5] = {1, 2, 3, 4, 5};
    slave->EmcySenden(0x8130, 0x11, hersteller);
    ASSERT_TRUE(SimuliertBis([] { return CanKanalData[1].bEmergencyEmpfangen.load() != 0; }, 20));
    Starten(SLOT, "P");
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(NRegister[0], 2);
    EXPECT_EQ(CanKanalData[1].bEmergencyEmpfangen.load(), 0);
    // The 8 emergency bytes are error code 0x8130 low byte first, register 0x11 and the five
    // manufacturer bytes. Byte 9 keeps 'x', so no terminator is written.
    const uint8_t erwartet[9] = {0x30, 0x81, 0x11, 1, 2, 3, 4, 5, 'x'};
    EXPECT_EQ(std::memcmp(atAblauf[SLOT].acString, erwartet, 9), 0);
}

TEST_F(KanalBefehle, EmergencyCallsTheSubprogram) {
    ASSERT_EQ(Anmelden("UP", "ZNC", "N2:=N2+1\rEND\r"), 0) << acKompilerFehlerText;
    slave->EmcySenden(0x1000, 0x01);
    ASSERT_TRUE(SimuliertBis([] { return CanKanalData[1].bEmergencyEmpfangen.load() != 0; }, 20));
    // The first G722 calls UP and clears the flag, so the second finds nothing and UP runs once.
    // The string starts with error code 0x1000 as 00 10.
    Laufen("G722.50 UP\rG722.50 UP\rN1:=7\rEND\r");
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[1], 1);  // called once
    EXPECT_EQ(NRegister[0], 7);
    EXPECT_EQ(static_cast<uint8_t>(atAblauf[SLOT].acString[0]), 0x00);
    EXPECT_EQ(static_cast<uint8_t>(atAblauf[SLOT].acString[1]), 0x10);
}

// A full call stack raises 515 before the emergency is taken.
TEST_F(KanalBefehle, EmergencyCallOnAFullCallStackRaises515) {
    ASSERT_EQ(Anmelden("UP", "ZNC", "END\r"), 0) << acKompilerFehlerText;
    CanKanalData[1].bEmergencyEmpfangen = 1;
    // The simulation is stopped so that exactly one step runs, by hand, after the call depth has
    // been forced to full.
    SimulationBeenden();
    Laufen("G722.50 UP\rEND\r");
    atAblauf[SLOT].cAufrufTiefe = AUFRUF_STAPEL_TIEFE;
    AblaufInterpreterSchritt();
    EXPECT_EQ(lAblaufFehlernummer.load(), 515);
    EXPECT_EQ(CanKanalData[1].bEmergencyEmpfangen.load(), 1);
    // Neither the flag nor the depth changes, so the emergency is still pending after the error.
    EXPECT_EQ(atAblauf[SLOT].cAufrufTiefe.load(), AUFRUF_STAPEL_TIEFE);
    SimulationStarten(KanalTakt);
}

// ---- process data and NMT -------------------------------------------------------------------------------------

TEST_F(KanalBefehle, RpdoFromTheOwnString) {
    std::strcpy(atAblauf[SLOT].acString, "ABCDEFGH");
    // G751 sends the first 3 string bytes as RPDO1 on 0x232, and G754 sends 8 bytes as RPDO4 on
    // 0x532.
    Laufen("G751.50.3\rG754.50.8\rEND\r");
    ASSERT_TRUE(BisFertig());
    // Lets the frames that the last statements posted go out on the bus.
    Sleep(3);
    const auto r1 = pruefer->Mit(0x232);
    ASSERT_EQ(r1.size(), 1u);
    EXPECT_EQ(Daten(r1[0].t), (std::vector<uint8_t>{'A', 'B', 'C'}));
    const auto r4 = pruefer->Mit(0x532);
    ASSERT_EQ(r4.size(), 1u);
    EXPECT_EQ(Daten(r4[0].t), (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
    // The RPDO1 buffer holds zero past its 3 bytes.
    EXPECT_EQ(CanKanalData[1].acRpdoDaten[0][3], 0);
}

TEST_F(KanalBefehle, TpdoDataIntoTheOwnString) {
    // The TPDO2 frame from node 50 (0x2B2) is sent before the program starts, so the master
    // already holds its data.
    pruefer->Senden(cantest::Telegramm(0x2B2, {'t', 'p', 'd', 'o', '2', '!'}));
    Sleep(3);
    std::memset(atAblauf[SLOT].acString, 'x', 20);
    Laufen("G742.50.4\rEND\r");
    ASSERT_TRUE(BisFertig());
    // 4 bytes are copied and a zero follows them, so the 'x' fill ends at byte 4.
    EXPECT_STREQ(atAblauf[SLOT].acString, "tpdo");
    // A TPDO never received gives zero bytes.
    Laufen("G743.50.2\rEND\r", "Q");
    ASSERT_TRUE(BisFertig());
    EXPECT_EQ(atAblauf[SLOT].acString[0], 0);
    EXPECT_EQ(atAblauf[SLOT].acString[2], 0);
    // Only the 2 data bytes and the zero after them are written, so byte 3 keeps 'o' from the
    // first program.
    EXPECT_EQ(atAblauf[SLOT].acString[3], 'o');
}

TEST_F(KanalBefehle, NmtStartMakesTheSlaveOperational) {
    CanOpenSlave* s49 = Slave(49);
    Sleep(3);
    // A freshly booted slave waits in pre-operational until it receives an NMT command.
    ASSERT_EQ(s49->Zustand(), NmtZustand::PreOperational);
    pruefer->empfangen.clear();
    Laufen("G701.49\rG704.50\rEND\r");
    ASSERT_TRUE(BisFertig());
    Sleep(3);
    const auto nmt = pruefer->Mit(0x000);
    ASSERT_EQ(nmt.size(), 2u);
    // NMT frames go on COB-ID 0: command 0x01 (start) for node 49, then 0x80 (enter
    // pre-operational) for node 50, which therefore stays pre-operational.
    EXPECT_EQ(Daten(nmt[0].t), (std::vector<uint8_t>{0x01, 49}));
    EXPECT_EQ(Daten(nmt[1].t), (std::vector<uint8_t>{0x80, 50}));
    EXPECT_EQ(s49->Zustand(), NmtZustand::Operational);
    EXPECT_EQ(slave->Zustand(), NmtZustand::PreOperational);
}

}  // namespace
