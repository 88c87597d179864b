// The RFID statements through check, compile and the interpreter step: on
// the unit's record alone, and with a simulated DTM425 on the bus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "can/classification.h"
#include "can/configuration.h"
#include "can/readiness.h"
#include "devices/bus_fixture.h"
#include "devices/devices.h"
#include "devices/rfid.h"
#include "interpreter/step.h"
#include "interpreter_fixture.h"
#include "sim/devices.h"
#include "support/rfid_records.h"

namespace {

// The fixture configures only RFID unit 1, as a DTM425, and clears the device records; TearDown
// restores the saved system configuration, so tests may change it.
class RfidBefehle : public InterpreterTest {
protected:
    tSystemkonfiguration gemerkt_{};

    void SetUp() override {
        InterpreterTest::SetUp();
        gemerkt_ = Systemkonfiguration;
        for (auto& t : Systemkonfiguration.RfidTypInKonfiguration) t = 0;
        Systemkonfiguration.RfidTypInKonfiguration[0] = IO_TYP_DTM425;
        RfidGeraeteLeeren();
    }
    void TearDown() override {
        RfidGeraeteLeeren();
        Systemkonfiguration = gemerkt_;
        InterpreterTest::TearDown();
    }

    // Registers the text as ZNC program P and starts it in slot 0.
    void Text(const std::string& text) {
        ASSERT_EQ(Anmelden("P", "ZNC", text), 0) << acKompilerFehlerText;
        Starten(0, "P");
    }
    static void Schritte(int n) {
        for (int i = 0; i < n; ++i) AblaufInterpreterSchritt();
    }
    // The source line slot 0 stands on.
    static int32_t Zeile() { return Lade(atAblaufKontext[0].sZeile); }
    // STRING n lives in StringVariablen[n - 1]; unit 1 is RFIDGeraetData[0].
    static std::string S(int n) { return std::string(StringVariablen[n - 1]); }
    static tRFIDGeraet& G1() { return RFIDGeraetData[0]; }
};

TEST_F(RfidBefehle, TheWaitHoldsTheProgramUntilATagIsPresent) {
    Text("RFID1.1\rN1:=5\rRFID1.0\rN2:=6\rEND\r");
    Schritte(5);
    EXPECT_EQ(Zeile(), 1);
    EXPECT_EQ(NRegister[0], 0);
    G1().bStatusTagPresent = 1;
    Schritte(3);
    EXPECT_EQ(NRegister[0], 5);
    EXPECT_EQ(Zeile(), 3);
    G1().bStatusTagPresent = 0;
    Schritte(3);
    EXPECT_EQ(NRegister[1], 6);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

TEST_F(RfidBefehle, UidAndDataReadsIntoStringsAndRegisters) {
    const uint8_t uid[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    for (int i = 0; i < 8; ++i) G1().UID[i] = uid[i];
    const uint8_t daten[] = {0xFE, 0xFF, 0x00, 0x00, 0x80, 'a', 'b', 0, 'c', 0x00, 0x00, 0x80, 0x3F};
    for (size_t i = 0; i < sizeof daten; ++i) G1().ReadWriteData[i] = daten[i];
    G1().sEmergencyErrorCode = 0xFF01;
    G1().cManufacturerErrorCode = 0x22;
    Text("S1:=RFID1.UID\r"
         "N1:=RFID1.DATA.1.2.S\r"
         "N2:=RFID1.DATA.1.2.U\r"
         "N3:=RFID1.DATA.3.3.S\r"
         "N4:=RFID1.DATA.1.2\r"
         "N5:=RFID1.DATA.1.4.S\r"
         "S2:=RFID1.DATA.6.4\r"
         "R1:=RFID1.DATA.10\r"
         "M1:=RFID1.DATA.1\r"
         "M2:=RFID1.DATA.3\r"
         "N6:=RFID1.ERROR.EMERGENCY\r"
         "N7:=RFID1.ERROR.MANUFACTURER\r"
         "END\r");
    // Data addresses are 1-based and little-endian: bytes 1 and 2 (FE FF) read as -2 with .S and
    // as 65534 with .U or with no suffix; bytes 3 to 5 (00 00 80) read as -8388608 with .S.
    Schritte(20);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(S(1), "0123456789ABCDEF");
    EXPECT_EQ(NRegister[0], -2);
    EXPECT_EQ(NRegister[1], 65534);
    EXPECT_EQ(NRegister[2], -8388608);
    EXPECT_EQ(NRegister[3], 65534);
    EXPECT_EQ(NRegister[4], static_cast<int32_t>(0x0000FFFE));
    // The four bytes are copied with their embedded NUL.
    EXPECT_EQ(std::memcmp(StringVariablen[1], "ab\0c", 4), 0);
    // Bytes 10 to 13 (00 00 80 3F) read as 1.0f.
    EXPECT_EQ(RRegister[0], 1.0f);
    // A marker takes 1 from a non-zero byte: byte 1 is 0xFE, whose bit 0 is clear, yet M1 is 1,
    // while M2 from byte 3 (0) is 0.
    EXPECT_EQ(Merker[0] & 3, 1);
    EXPECT_EQ(NRegister[5], 0xFF01);
    EXPECT_EQ(NRegister[6], 0x22);
}

TEST_F(RfidBefehle, DataWritesFromRegistersMarkersAndStrings) {
    NRegister[4] = 0x11223344;
    RRegister[0] = 1.0f;
    std::strcpy(StringVariablen[1], "XYZ");
    Merker[0] = 1;
    Text("RFID1.DATA.10:=N5.4\r"
         "RFID1.DATA.20:=N5.2\r"
         "RFID1.DATA.30:=R1\r"
         "RFID1.DATA.40:=S2.3\r"
         "RFID1.DATA.50:=M1\r"
         "RFID1.DATA.51:=M2\r"
         "RFID1.DATA.512:=N5.1\r"
         "END\r");
    // Filled after the start but before any step, so every byte a write skips still shows 0xEE.
    for (int i = 0; i < 512; ++i) G1().ReadWriteData[i] = 0xEE;
    Schritte(20);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    auto d = [](int byte) { return G1().ReadWriteData[byte - 1].load(); };
    EXPECT_EQ(d(9), 0xEE);
    // N5 = 0x11223344 written as 4 bytes from byte 10 gives 0x44 at 10 and 0x11 at 13; as 2 bytes
    // from 20 it gives 0x44, 0x33. Byte 512, the last one, is still writable.
    EXPECT_EQ(d(10), 0x44);
    EXPECT_EQ(d(13), 0x11);
    EXPECT_EQ(d(14), 0xEE);
    EXPECT_EQ(d(20), 0x44);
    EXPECT_EQ(d(21), 0x33);
    EXPECT_EQ(d(22), 0xEE);
    // 1.0f ends with 0x3F, so byte 33 is the last byte of R1.
    EXPECT_EQ(d(33), 0x3F);
    EXPECT_EQ(d(40), 'X');
    EXPECT_EQ(d(42), 'Z');
    EXPECT_EQ(d(43), 0xEE);
    EXPECT_EQ(d(50), 1);
    // Merker[0] = 1 sets only M1, so M2 writes 0.
    EXPECT_EQ(d(51), 0);
    EXPECT_EQ(d(512), 0x44);
}

// The accumulator forms: with a tag present LD RFID1.1 then AND RFID1.0 give
// bit 0 = 0, AND NOT the same; OR RFID1.1 sets it.
TEST_F(RfidBefehle, LogicOnTheTagPresence) {
    struct Fall {
        const char* text;
        int bit;
    };
    const Fall faelle[] = {
        {"LD RFID1.1\rAND RFID1.0\rOUT M1\rEND\r", 0},
        {"LD RFID1.1\rAND RFID1.1\rOUT M1\rEND\r", 1},
        {"LD RFID1.0\rOR RFID1.1\rOUT M1\rEND\r", 1},
        {"LD RFID1.0\rOR RFID1.0\rOUT M1\rEND\r", 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        // Rebuilding the fixture gives each text fresh state before program P is registered again.
        TearDown();
        SetUp();
        G1().bStatusTagPresent = 1;
        // The marker starts opposite to the expected bit, so OUT M1 has to write it.
        Merker[0] = static_cast<uint16_t>(f.bit ^ 1);
        Text(f.text);
        Schritte(5);
        EXPECT_EQ(lAblaufFehlernummer.load(), 0);
        EXPECT_EQ(Merker[0] & 1, f.bit);
    }
}

// A failed write jumps to its label even when the label lies more than
// 32,767 words behind the wait.
TEST_F(RfidBefehle, AFailedWriteJumpsToALabelBeyond32767Words) {
    std::string text = "RFID1.WRITE.FERN\rN2:=1\r";
    const std::string zeile = "S1:=\"" + std::string(80, 'X') + "\"\r";
    // 800 filler lines place label FERN far behind the write.
    for (int i = 0; i < 800; ++i) text += zeile;
    text += "$FERN\rN1:=7\rEND\r";
    Text(text);
    Schritte(3);
    EXPECT_EQ(G1().bSchreibAuftrag.load(), 1);
    EXPECT_EQ(Zeile(), 1);
    // The driver's outcome: failed.
    G1().bSchreibFehler = 1;
    G1().bSchreibAuftrag = 0;
    Schritte(3);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
    EXPECT_EQ(NRegister[0], 7);
    EXPECT_EQ(NRegister[1], 0);
    EXPECT_EQ(std::string(StringVariablen[0]), "");
}

// Records that would reach past the 512 data bytes end with 532 and change
// nothing.
TEST_F(RfidBefehle, AccessesBeyondTheDataAreaAreRefused) {
    const std::vector<std::vector<uint16_t>> saetze = {
        {588, 8, 1, 0, 1, 500, 80, 0},  // S1 := 80 bytes from 501
        {595, 8, 1, 0, 1, 500, 80, 0},  // 80 bytes of S1 to 501
        {592, 8, 1, 0, 0, 510, 4, 0},   // N1 to 511..514
        {589, 8, 1, 0, 0, 0, 5, 0},     // 5 bytes into N1
        {586, 6, 1, 16, 1, 0},          // unit 17
    };
    std::strcpy(StringVariablen[0], "unchanged");
    for (const auto& satz : saetze) {
        SCOPED_TRACE(satz[0]);
        TearDown();
        SetUp();
        std::strcpy(StringVariablen[0], "unchanged");
        std::vector<uint16_t> code = satz;
        // The records run as raw code with no check or compile, so only the interpreter itself can
        // refuse the range.
        code.insert(code.end(), {13, 4, 2, 0});
        RohProgramm("P", code);
        Starten(0, "P");
        Schritte(1);
        EXPECT_EQ(lAblaufFehlernummer.load(), 532);
        EXPECT_EQ(S(1), "unchanged");
        // The last data byte is still 0, so none of the records wrote to the data area.
        EXPECT_EQ(G1().ReadWriteData[511].load(), 0);
    }
}

// ---- with the simulated unit -------------------------------------------------------------------

void TaktMitInterpreter() {
    // Each bus tick also steps the interpreter, so the program runs in step with the simulated
    // unit.
    bustest::Takt();
    AblaufInterpreterSchritt();
}

class RfidMitEinheit : public RfidBefehle {
protected:
    void SetUp() override {
        RfidBefehle::SetUp();
        bustest::BusMasterStarten(TaktMitInterpreter);
        einheit_ = std::make_unique<SimDtm425>(33);
        Sleep(400);
        // The unit made with 33 is configured at index 32 and must be running (DTM_LAEUFT) before
        // any test.
        Speichere(Systemkonfiguration.CanIoTypInKonfiguration[32], IO_TYP_DTM425);
        CanKnotenKonfigurieren(1);
        WarteBisCanIoModuleBereit();
        ASSERT_EQ(atMCSD[32].lAktionUndKommunikationStatus.load(), DTM_LAEUFT);
        const uint8_t uid[8] = {};
        einheit_->TagSetzen(uid, {});
    }
    void TearDown() override {
        // The unit goes first, then the bus master, and only then does the base restore the
        // configuration.
        einheit_.reset();
        bustest::BusMasterBeenden();
        RfidBefehle::TearDown();
    }
    std::unique_ptr<SimDtm425> einheit_;
};

TEST_F(RfidMitEinheit, TwoWritesReachTheTagWithCommands3Then0) {
    NRegister[4] = 0x44332211;
    Text("RFID1.DATA.10:=N5.4\r"
         "RFID1.WRITE.FEHLER\r"
         "N5:=85\r"
         "RFID1.DATA.1:=N5.1\r"
         "RFID1.WRITE.FEHLER\r"
         "N1:=1\r"
         "END\r"
         "$FEHLER\r"
         "N1:=2\r"
         "END\r");
    ASSERT_TRUE(SimuliertBis([] { return NRegister[0] != 0; }, 200)) << lAblaufFehlernummer.load();
    EXPECT_EQ(NRegister[0], 1);
    // The unit saw two commands in order, and the tag holds both writes: data address 10 lands at
    // tag index 9, so 0x44332211 puts 0x11 at 9 and 0x44 at 12, and byte 1 (index 0) holds 85.
    EXPECT_EQ(einheit_->Befehle(), (std::vector<uint8_t>{3, 0}));
    const std::vector<uint8_t> tag = einheit_->TagDaten();
    EXPECT_EQ(tag[0], 85);
    EXPECT_EQ(tag[9], 0x11);
    EXPECT_EQ(tag[12], 0x44);
}

TEST_F(RfidMitEinheit, AWriteNeverConfirmedJumpsToItsLabelAfterFiveSeconds) {
    einheit_->SchreibVerhaltenSetzen(SimDtm425::SchreibVerhalten::NieBestaetigen);
    Text("RFID1.WRITE.FEHLER\r"
         "N1:=1\r"
         "END\r"
         "$FEHLER\r"
         "N1:=2\r"
         "N2:=RFID1.ERROR.EMERGENCY\r"
         "N3:=RFID1.ERROR.MANUFACTURER\r"
         "END\r");
    Sleep(4900);
    // At 4.9 seconds the write still waits, so no jump has happened yet.
    EXPECT_EQ(NRegister[0], 0);
    ASSERT_TRUE(SimuliertBis([] { return NRegister[0] != 0; }, 200));
    // N1 is assigned before N2 and N3, so a short further wait lets the ticks step past those two.
    Sleep(5);
    EXPECT_EQ(NRegister[0], 2);
    EXPECT_EQ(NRegister[1], 0xFF01);
    EXPECT_EQ(NRegister[2], 1);
    EXPECT_EQ(G1().bSchreibFehler.load(), 1);
    EXPECT_EQ(lAblaufFehlernummer.load(), 0);
}

}  // namespace
