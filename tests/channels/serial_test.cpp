// The serial ports over pseudo-terminals: opening from the codes, the reader
// threads with their end rules and error states, send and read-out, the
// report channel.
#include <gtest/gtest.h>

#include <string>

#include "channels/channels.h"
#include "channels/serial.h"
#include "core/operating_state.h"
#include "support/serial_peer.h"

namespace {

// Fixture for the serial tests. SetUp creates fresh pseudo-terminal peers before each test and
// TearDown removes them, so no port state carries over from one test to the next. The helpers
// reach the global configuration and the per-port records directly.
class SeriellTest : public ::testing::Test {
protected:
    // The peers. Tests write to them and read from them, and through `backend` they read the
    // requested line settings, inject line errors or force write failures.
    SeriellePtys ptys;
    void SetUp() override { ptys.Anlegen(); }
    void TearDown() override { ptys.Abbauen(); }
    // Returns a reference into the global configuration, so values written through it are what the
    // next open of the ports applies.
    tComPortEinstellungen& Com() { return Systemkonfiguration.ComPortEinstellungen; }
    tSerielleSchnittStelle& S(int p) { return SerielleSchnittStelle[p]; }
    // The buffer has one byte beyond `SER_PUFFER` so that a full receive buffer still fits with
    // its terminator. The result is read as a C string, so it ends at the first zero byte.
    std::string Lesen(int p) {
        char puffer[SER_PUFFER + 1];
        SerielleEmpfangLesen(p, puffer);
        return std::string(puffer);
    }
};

// Baud codes 1 to 7 select a rate. Both code 0 and the out-of-range code 8 fall back to 9600. In
// the format table, codes 7 to 12 repeat the bits and parity of codes 1 to 6 with stop value 2,
// and codes 0 and 13 give the same settings as code 1.
TEST(SeriellCodes, TablesGiveTheLineSettings) {
    struct Fall {
        uint32_t code;
        uint32_t baud;
    } baud[] = {{0, 9600}, {1, 110}, {2, 300}, {3, 1200}, {4, 2400}, {5, 4800}, {6, 9600}, {7, 19200}, {8, 9600}};
    for (const Fall& f : baud) EXPECT_EQ(BaudrateAusCode(f.code), f.baud) << f.code;
    struct Format {
        uint32_t code;
        uint8_t bits, paritaet, stopp;
    } formate[] = {{0, 8, 0, 0},  {1, 8, 0, 0}, {2, 7, 0, 0}, {3, 7, 2, 0}, {4, 7, 1, 0},
                   {5, 8, 2, 0},  {6, 8, 1, 0}, {7, 8, 0, 2}, {8, 7, 0, 2}, {9, 7, 2, 2},
                   {10, 7, 1, 2}, {11, 8, 2, 2}, {12, 8, 1, 2}, {13, 8, 0, 0}};
    for (const Format& f : formate) {
        EXPECT_EQ(DatenbitsAusCode(f.code), f.bits) << f.code;
        EXPECT_EQ(ParitaetAusCode(f.code), f.paritaet) << f.code;
        EXPECT_EQ(StoppbitsAusCode(f.code), f.stopp) << f.code;
    }
    EXPECT_EQ(DtrAusHandshake(0), SER_DTR_AUS);
    EXPECT_EQ(DtrAusHandshake(1), SER_DTR_HANDSHAKE);
    EXPECT_EQ(DtrAusHandshake(2), SER_DTR_EIN);
}

// The port names depend on the global `Speichermedium`. With value 0, port 1 is "COM3:" and port 3
// is "COM5:". With value 2, both names shift up by one. The old value is saved and put back
// because the global is shared by every test in the process.
TEST(SeriellCodes, PortNamesFollowThePanelType) {
    const uint16_t vorher = Speichermedium.load();
    Speichermedium.store(0);
    EXPECT_STREQ(SeriellerPortName(0), "COM0:");
    EXPECT_STREQ(SeriellerPortName(1), "COM3:");
    EXPECT_STREQ(SeriellerPortName(3), "COM5:");
    Speichermedium.store(2);
    EXPECT_STREQ(SeriellerPortName(1), "COM4:");
    EXPECT_STREQ(SeriellerPortName(3), "COM6:");
    Speichermedium.store(vorher);
}

// Each case writes the codes for port 0 and reopens all ports. It then checks two things: the rate
// read back from the open handle, and the full settings the backend recorded as requested. For
// example, baud 7 with format 3 gives 19200 baud, 7 bits and parity value 2.
TEST_F(SeriellTest, OpenAppliesTheCodesThroughTermios) {
    struct Fall {
        uint32_t baud, format, handshake;
        uint32_t rate;
        uint8_t bits, paritaet, stopp, dtr;
    } faelle[] = {
        {6, 1, 0, 9600, 8, 0, 0, SER_DTR_AUS},      {0, 0, 2, 9600, 8, 0, 0, SER_DTR_EIN},
        {8, 13, 1, 9600, 8, 0, 0, SER_DTR_HANDSHAKE}, {7, 3, 0, 19200, 7, 2, 0, SER_DTR_AUS},
        {3, 12, 0, 1200, 8, 1, 2, SER_DTR_AUS},
    };
    for (const Fall& f : faelle) {
        Speichere(Com().lComBaudCode[0], f.baud);
        Speichere(Com().lComFormatCode[0], f.format);
        Speichere(Com().lComHandshake[0], f.handshake);
        EXPECT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
        tSeriellEinstellung t;
        ASSERT_TRUE(SeriellEinstellungLesen(SeriellerPortHandle(0), &t));
        EXPECT_EQ(t.lBaud, f.rate) << f.baud;
        const tSeriellEinstellung e = ptys.backend.Verlangt(SeriellerPortHandle(0));
        EXPECT_EQ(e.lBaud, f.rate) << f.baud;
        EXPECT_EQ(e.cDatenbits, f.bits) << f.format;
        EXPECT_EQ(e.cParitaet, f.paritaet) << f.format;
        EXPECT_EQ(e.cStoppbits, f.stopp) << f.format;
        EXPECT_EQ(e.cDtr, f.dtr) << f.handshake;
    }
    // After the last open, all four ports count as open.
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlComPorts), 4u);
}

TEST_F(SeriellTest, AMissingPortLeavesTheOthersOpenAndTheCheckRaises207) {
    ptys.Abbauen();
    ptys.Anlegen(0xE);  // port 1 has no device
    // With type 4 on port index 0, the check reports that port as "COM1" in its message. That
    // port's status stays 0, the other three get status 4, and the open-port count drops to 3.
    Speichere(Com().lComTyp[0], 4);
    SerielleSchnittstellenPruefen();
    EXPECT_EQ(Fehlernummer.load(), 207);
    EXPECT_NE(std::strstr(Fehlermeldungstext, "USB-RS232-Modul (COM1) n"), nullptr) << Fehlermeldungstext;
    EXPECT_EQ(Lade(Com().lComStatus[0]), 0u);
    for (int p = 1; p < 4; ++p) EXPECT_EQ(Lade(Com().lComStatus[p]), 4u) << p;
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlComPorts), 3u);
    // Port 2 has its reader.
    ASSERT_EQ(SerielleEndeKennungSetzen(1, 2, 1, '\r'), 0);
    ptys.Senden(1, "AB\r");
    EXPECT_TRUE(Abwarten([] { return SerielleEmpfangStatus(1) == 1; }));
    EXPECT_EQ(Lesen(1), "AB\r");
}

// Receive status 1 means the end rule was met, and 3 means the buffer overflowed. A rule of kind 2
// counts occurrences of the end character, so "A\rB\r" arriving in one write still meets a count
// of 2.
TEST_F(SeriellTest, EndRulesAndErrorStates) {
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
    // Two CRs in one write complete a rule of two CRs.
    ASSERT_EQ(SerielleEndeKennungSetzen(0, 2, 2, '\r'), 0);
    ptys.Senden(0, "A\rB\r");
    EXPECT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
    EXPECT_EQ(Lesen(0), "A\rB\r");
    EXPECT_EQ(Lesen(0), "A\rB\r");  // reading does not consume
    // A clear keeps the end flag; a new rule clears it.
    ASSERT_EQ(SerielleEmpfangLoeschen(0), 0);
    EXPECT_EQ(SerielleEmpfangStatus(0), 1);
    EXPECT_EQ(Lesen(0), "");
    // Kind 0 ends by byte count, here 120.
    ASSERT_EQ(SerielleEndeKennungSetzen(0, 0, 120, 0), 0);
    EXPECT_EQ(SerielleEmpfangStatus(0), 0);
    // 100 bytes against a count of 120: 80 stored, overflow.
    std::string hundert;
    for (int i = 0; i < 100; ++i) hundert += static_cast<char>('0' + i % 10);
    ptys.Senden(0, hundert);
    EXPECT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 3; }));
    // Only the first 80 of the 100 bytes are kept, and the record's byte counter agrees.
    EXPECT_EQ(Lesen(0), hundert.substr(0, 80));
    EXPECT_EQ(S(0).lEmpfangAnzahlZeichen.load(), 80);
    // Kind 0 with a count of 0 ends at the first bytes.
    ASSERT_EQ(SerielleEmpfangLoeschen(0), 0);
    ASSERT_EQ(SerielleEndeKennungSetzen(0, 0, 0, 0), 0);
    ptys.Senden(0, "x");
    EXPECT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
}

// Framing, overrun and parity errors, alone or combined and whether signalled by `EV_ERR` or
// `EV_RXCHAR`, give status 2. A full send queue or a receive overrun gives 3, the same state as a
// buffer overflow.
TEST_F(SeriellTest, InjectedLineErrorsSetTheErrorState) {
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
    const tSeriellHandle h = SeriellerPortHandle(0);
    struct Fall {
        const char* name;
        uint32_t maske, fehler;
        uint8_t status;
    } faelle[] = {
        {"EV_ERR", SER_EV_ERR, SER_CE_FRAME, 2},
        {"overrun", SER_EV_RXCHAR, SER_CE_OVERRUN, 2},
        {"parity", SER_EV_RXCHAR, SER_CE_RXPARITY, 2},
        {"framing", SER_EV_RXCHAR, SER_CE_FRAME, 2},
        {"several", SER_EV_RXCHAR, SER_CE_FRAME | SER_CE_OVERRUN, 2},
        {"tx full", SER_EV_RXCHAR, SER_CE_TXFULL, 3},
        {"rx over", SER_EV_RXCHAR, SER_CE_RXOVER, 3},
    };
    for (const Fall& f : faelle) {
        // A clear followed by a new rule resets the status left by the previous case, so each wait
        // below sees only its own injected error.
        ASSERT_EQ(SerielleEmpfangLoeschen(0), 0);
        ASSERT_EQ(SerielleEndeKennungSetzen(0, 2, 1, '\r'), 0);
        ptys.backend.FehlerEinspeisen(h, f.maske, f.fehler);
        EXPECT_TRUE(Abwarten([&] { return SerielleEmpfangStatus(0) == f.status; })) << f.name;
    }
}

// The text and the single byte 0xFF reach the peer in order as 8 bytes. After that, the done flag
// returns to 1.
TEST_F(SeriellTest, SendingAndItsErrors) {
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
    EXPECT_EQ(SerielleTextSenden(2, "HELLO\r\n"), 0);
    EXPECT_EQ(SerielleZeichenSenden(2, 0xFF), 0);
    EXPECT_EQ(ptys.Empfangen(2, 8), "HELLO\r\n\xFF");
    EXPECT_TRUE(Abwarten([] { return SerielleSendenFertig(2) == 1; }));
    ptys.backend.SchreibfehlerSetzen(true);
    // A failing write returns 208 and also stores it in the global error number.
    EXPECT_EQ(SerielleTextSenden(2, "X"), 208);
    EXPECT_EQ(Fehlernummer.load(), 208);
    ptys.backend.SchreibfehlerSetzen(false);
    // Status 0 marks port index 3 as not open. A send then gives 207 with "COM4" in the text,
    // which is the index plus one. The clear and rule calls on that port give 603, and taking over
    // the parameters gives 602.
    Speichere(Com().lComStatus[3], 0);
    EXPECT_EQ(SerielleTextSenden(3, "X"), 207);
    EXPECT_NE(std::strstr(Fehlermeldungstext, "USB-RS232-Modul (COM4) n"), nullptr) << Fehlermeldungstext;
    EXPECT_EQ(SerielleEmpfangLoeschen(3), 603);
    EXPECT_EQ(SerielleEndeKennungSetzen(3, 2, 1, 13), 603);
    EXPECT_EQ(SerielleParameterUebernehmen(3), 602);
    // Port indexes outside 0..3 reach no record.
    EXPECT_EQ(SerielleEmpfangLoeschen(-1), 603);
    // An out-of-range index reads as status 0 and returns no error.
    EXPECT_EQ(SerielleEmpfangStatus(-2), 0);
}

// Senders hand over without waiting: while the peer reads nothing the port's
// output queue and then its send ring fill up, and the hand-over that no
// longer fits fails with 208 at once; once the peer reads, sending goes on.
TEST_F(SeriellTest, AFullSendRingFailsTheHandOverWith208) {
    // Hands 80-byte blocks to port 1 while nothing reads the peer. The 100000-round cap ends the
    // loop even if 208 never comes.
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
    const std::string block(80, 'z');
    int32_t r = 0;
    size_t uebergeben = 0;
    for (int i = 0; i < 100000 && r == 0; ++i) {
        r = SerielleSendenUebergeben(1, block.data(), static_cast<uint32_t>(block.size()));
        // A busy answer keeps the loop going, and its block is added to the byte count like an
        // accepted one.
        if (r == SER_SENDEN_BESETZT) r = 0;
        if (r == 0) uebergeben += block.size();
    }
    EXPECT_EQ(r, 208);
    EXPECT_EQ(Fehlernummer.load(), 208);
    EXPECT_NE(std::strstr(Fehlermeldungstext, "COM2"), nullptr) << Fehlermeldungstext;
    // While handed-over bytes are still pending, the done flag reads 0.
    EXPECT_EQ(SerielleSendenFertig(1), 0);
    // Everything handed over arrives, in order.
    const std::string an = ptys.Empfangen(1, uebergeben);
    EXPECT_EQ(an.size(), uebergeben);
    EXPECT_EQ(an.find_first_not_of('z'), std::string::npos);
    EXPECT_TRUE(Abwarten([] { return SerielleSendenFertig(1) == 1; }));
    EXPECT_EQ(SerielleTextSenden(1, "ok"), 0);
    EXPECT_EQ(ptys.Empfangen(1, 2), "ok");
}

// Kind 1 with count 3 ends the receive after three bytes.
TEST_F(SeriellTest, ReadNIsBoundedToTheBuffer) {
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
    ASSERT_EQ(SerielleEndeKennungSetzen(0, 1, 3, 0), 0);
    ptys.Senden(0, "abc");
    ASSERT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
    // Two bytes larger than a full read: the last byte stays 'Z' and shows whether anything was
    // written past the terminator slot.
    char ziel[SER_PUFFER + 2];
    std::memset(ziel, 'Z', sizeof ziel);
    SerielleEmpfangLesenN(0, ziel, 2);
    EXPECT_STREQ(ziel, "ab");
    std::memset(ziel, 'Z', sizeof ziel);
    // Asking for 500 bytes is cut to the buffer, which puts the terminator at `SER_PUFFER`.
    SerielleEmpfangLesenN(0, ziel, 500);
    EXPECT_EQ(ziel[SER_PUFFER], 0);
    EXPECT_EQ(ziel[SER_PUFFER + 1], 'Z');
}

TEST_F(SeriellTest, ReinitKeepsTheBuffersAndOpensAgain) {
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
    ASSERT_EQ(SerielleEndeKennungSetzen(0, 2, 1, '\r'), 0);
    ptys.Senden(0, "KEEP\r");
    ASSERT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
    // Clearing the status alone keeps the received data (see the next test). The reopen after it
    // also empties the buffer.
    SerielleStatusAlleLoeschen();
    EXPECT_EQ(SerielleSchnittstellenOeffnen(1), 0);
    EXPECT_EQ(Lade(Systemkonfiguration.lAnzahlComPorts), 4u);
    EXPECT_EQ(SerielleEmpfangStatus(0), 0);
    // The open clears the receive state of every open port.
    EXPECT_EQ(Lesen(0), "");
    // One reader serves the port after the reopen.
    ASSERT_EQ(SerielleEndeKennungSetzen(0, 2, 1, '\r'), 0);
    ptys.Senden(0, "NEXT\r");
    ASSERT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
    EXPECT_EQ(Lesen(0), "NEXT\r");
}

TEST_F(SeriellTest, StatusClearKeepsTheBuffer) {
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
    ASSERT_EQ(SerielleEndeKennungSetzen(0, 2, 1, '\r'), 0);
    ptys.Senden(0, "KEEP\r");
    ASSERT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
    SerielleStatusAlleLoeschen();
    EXPECT_EQ(SerielleEmpfangStatus(0), 0);
    EXPECT_EQ(Lesen(0), "KEEP\r");
}

// The operating state is set to 15 only for this send and restored straight after, because it is a
// global. The expected frame is SOH, STX and the fields, then ETX. After that come the XOR of
// every byte before the ETX, written as a signed decimal number, and finally EOT.
TEST_F(SeriellTest, ReportFrameAndItsAnswer) {
    ASSERT_EQ(SerielleSchnittstellenOeffnenAlle(false), 0);
    const uint32_t betriebsart = Betriebsart.load();
    Betriebsart.store(15);
    MeldekanalData.lMeldekanalPort.store(0);
    MeldekanalData.cMeldeArt.store('0');
    MeldekanalData.sMeldeNummer.store(0);
    MeldekanalData.lMeldeWert.store(7);
    MeldekanalStatusSenden();
    Betriebsart.store(betriebsart);
    EXPECT_EQ(MeldekanalData.bMeldung.load(), 1);
    EXPECT_EQ(MeldekanalData.bMeldeAntwort.load(), 0);
    std::string daten = "\x01\x02" "0;1;15;0;0;7";
    int x = 0;
    for (char c : daten) x ^= static_cast<uint8_t>(c);
    const std::string erwartet = daten + "\x03" + std::to_string(static_cast<int8_t>(x)) + "\x04";
    EXPECT_EQ(ptys.Empfangen(0, erwartet.size()), erwartet);
    // Sending the report leaves the receive status at 0. An answer closed by 0x04 then completes
    // the receive.
    EXPECT_EQ(SerielleEmpfangStatus(0), 0);
    ptys.Senden(0, "ok\x04");
    EXPECT_TRUE(Abwarten([] { return SerielleEmpfangStatus(0) == 1; }));
}

// Worked checks. With empty data, 0x01 ^ 0x02 = 3. With 0x04 the value is 7. 0xCB gives 0x03 ^
// 0xCB = 0xC8, which is -56 as a signed byte.
TEST(Meldekanal, CheckValueIsASignedByte) {
    struct Fall {
        const char* daten;  // without SOH/STX/ETX
        const char* ende;
    } faelle[] = {
        {"", "3\x04"},  // SOH ^ STX
        {"\x04", "7\x04"},
        {"\xF8", "-5\x04"},  // 0x01 ^ 0x02 ^ 0xF8 = 0xFB
        {"\xCB", "-56\x04"},  // 0xC8
    };
    for (const Fall& f : faelle) {
        std::string t = std::string("\x01\x02") + f.daten + "\x03";
        // The telegram area is zeroed first, so the copied text is terminated and the check value
        // is appended right after the ETX.
        std::memset(MeldekanalData.acMeldeTelegramm, 0, sizeof MeldekanalData.acMeldeTelegramm);
        std::memcpy(MeldekanalData.acMeldeTelegramm, t.data(), t.size());
        MeldekanalPruefsumme();
        EXPECT_EQ(std::string(MeldekanalData.acMeldeTelegramm), t + f.ende) << f.ende;
    }
}

// Kind 0 with no float pointer writes the integer value, giving ";0;3" before the ETX. Kind 'R'
// with a pointer writes the float instead.
TEST(Meldekanal, AKindWithoutAFloatReportsTheInteger) {
    MeldekanalData.cMeldeArt.store(0);
    MeldekanalData.pMeldeRWert.store(nullptr);
    MeldekanalData.lMeldeWert.store(3);
    MeldekanalTelegrammBilden();
    EXPECT_NE(std::string(MeldekanalData.acMeldeTelegramm).find(";0;3\x03"), std::string::npos);
    static const float r = 2.5f;
    MeldekanalData.cMeldeArt.store('R');
    MeldekanalData.pMeldeRWert.store(&r);
    MeldekanalTelegrammBilden();
    EXPECT_NE(std::string(MeldekanalData.acMeldeTelegramm).find(";R;2.5"), std::string::npos);
    // Puts back kind '0', a null pointer and value 0, because `MeldekanalData` is shared with the
    // other tests.
    MeldekanalData.cMeldeArt.store('0');
    MeldekanalData.pMeldeRWert.store(nullptr);
    MeldekanalData.lMeldeWert.store(0);
}

}  // namespace
