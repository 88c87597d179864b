// Class 9 subcommands 54 and 80, the CAN master's drive and I/O dumps, over a
// real loopback connection with the protocol client, against golden texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "axes/axis_record.h"
#include "can/driver.h"
#include "can/node_record.h"
#include "service/pc_client.h"
#include "service/pc_protocol.h"
#include "service/pc_server_thread.h"
#include "golden_text.h"

namespace {

using namespace pcclient;

using goldtext::F;

// The eight-byte row: its first format, six "%02X " and "%02X" with `ende`.
std::string Reihe(const char* titel, const uint8_t (&b)[8], const char* ende) {
    // The first byte goes through `titel`, so the title and its first "%02X " print as one piece;
    // with `senden` the row reads "SendDataError   : 40 41 60 00 00 00 00 9C" followed by `ende`.
    std::string s = F(titel, b[0]);
    for (int i = 1; i < 7; ++i) s += F("%02X ", b[i]);
    return s + F("%02X", b[7]) + ende;
}

// Zeroes the three global counters, every node record field the two dumps print and the three
// error fields of each axis record. A golden text then differs from the all-zero form only where a
// test sets a value. It runs before and after each test because the records are globals that
// outlive the fixture.
void KnotenLeeren() {
    lAnzahlCanLostMessage = 0;
    lAnzahlUnbekannteCAN_IRQ_RxPDO1 = 0;
    lAnzahlUnbekannteCAN_IRQ_09 = 0;
    for (tMCSD& k : atMCSD) {
        k.lType = 0;
        k.lAktionUndKommunikationStatus = 0;
        k.lAktionUndKommunikationStatusGespeichert = 0;
        k.lAnzahlWiederholenDaSdoPdoTimeout = 0;
        k.lSDOSubStep = 0;
        k.bPruefeObSlaveDa = 0;
        k.bStarteHoleSlaveDeviceType = 0;
        k.bStarteInitialisierung = 0;
        std::memset(k.acSendDataError, 0, 8);
        std::memset(k.acAntwortDataError, 0, 8);
        std::memset(k.acEmergencyError, 0, 8);
        std::memset(k.acDeviceName, 0, sizeof k.acDeviceName);
        std::memset(k.acManufacturerSoftwareVersion, 0, sizeof k.acManufacturerSoftwareVersion);
        k.wGeraeteProfilNummer = 0;
        k.cGeraeteProfilType = 0;
        k.lVendorID = 0;
        k.lProductcode = 0;
        k.lSoftwareVersion = 0;
        k.lFirmwareMainVersion = 0;
        k.CustomVersion = 0;
        k.lKmRelease = 0;
        k.wAnzahlDigitalEinBloecke = 0;
        k.wAnzahlDigitalAusBloecke = 0;
        k.wAnzahl16BitEinBloecke = 0;
        k.wAnzahl16BitAusBloecke = 0;
        k.wAnzahlAdWandler = 0;
        k.wAnzahlDaWandler = 0;
        k.wAnzahlSonderklemmen = 0;
        k.wSonderklemme1Typ = 0;
        k.wSonderklemme2Typ = 0;
        k.lTime_CAN_ERROR_HEARTBEAT_TIME_OUT = 0;
        k.lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT = 0;
        k.lTime_CANIO_IST_INITIALISIERT = 0;
    }
    for (AchsData& a : atA) {
        a.sEmergencyErrorCode = 0;
        a.cErrorRegister = 0;
        a.cKategorieError = 0;
    }
}

// Each test talks over loopback to a live server thread on port 9700, while writing the global
// records it expects the dumps to read directly.
class PcCanDumps : public ::testing::Test {
protected:
    PcServerFaden server;
    std::unique_ptr<Client> client;
    void SetUp() override {
        KnotenLeeren();
        // The ASSERT ends the test before its body when the server does not start or the client
        // cannot connect.
        ASSERT_TRUE(PcServerMitWerkzeugStarten(server, client, 9700)) << "no server or no connection";
    }
    void TearDown() override {
        // The client is closed before the server stops, and the records are cleared last so the
        // next test starts from zeros.
        client.reset();
        server.Stoppen();
        KnotenLeeren();
    }
};

// Only node record 2 and axis record 2 carry values, so of the sixteen blocks only the one headed
// A3 differs from the zero form.
TEST_F(PcCanDumps, TheDriveNodes) {
    lAnzahlCanLostMessage = 4;
    lAnzahlUnbekannteCAN_IRQ_09 = 2;
    tMCSD& k = atMCSD[2];
    k.lAktionUndKommunikationStatus = 13;
    k.lAktionUndKommunikationStatusGespeichert = 6;
    k.lAnzahlWiederholenDaSdoPdoTimeout = 1;
    k.lSDOSubStep = 5;
    k.bPruefeObSlaveDa = 1;
    const uint8_t senden[8] = {0x40, 0x41, 0x60, 0x00, 0x00, 0x00, 0x00, 0x9C};
    const uint8_t antwort[8] = {0x80, 0x41, 0x60, 0x00, 0x11, 0x00, 0x09, 0x06};
    std::memcpy(k.acSendDataError, senden, 8);
    std::memcpy(k.acAntwortDataError, antwort, 8);
    std::strcpy(k.acDeviceName, "kinoTAR S2");
    k.wGeraeteProfilNummer = 402;
    k.cGeraeteProfilType = 2;
    k.lVendorID = 0x1A2;
    k.lProductcode = 0x1234;
    k.lSoftwareVersion = 0x80000001u;
    k.lKmRelease = 7;
    std::strcpy(k.acManufacturerSoftwareVersion, "V4.0a");
    atA[2].sEmergencyErrorCode = 0x8611;
    atA[2].cErrorRegister = 0x81;
    atA[2].cKategorieError = 0x0B;

    // The three global counters head the dump once, before the blocks for each record.
    std::string s = "lAnzahlCanLostMessage             : 4\r\n"
                     "lAnzahlUnbekannteCAN_IRQ_RxPDO1   : 0\r\n"
                     "lAnzahlUnbekannteCAN_IRQ_09       : 2\r\n";
    const uint8_t null[8] = {};
    // One block per drive record, headed A1 to A16; `b` picks the values set above for the third
    // block and zeros for every other block.
    for (int a = 0; a < 16; ++a) {
        const bool b = a == 2;
        s += F("\n\n-- A%d -----------------------------\r\n", a + 1);
        s += F("lAktionUndKommunikationStatus    : %d\r\n", b ? 13 : 0);
        // This label prints lAktionUndKommunikationStatusGespeichert, 6 here.
        s += F("lAktionUndKommunikationStatusAlt : %d\r\n", b ? 6 : 0);
        s += F("lAnzahlWiederholenDaSdoPdoTimeout   : %d\r\n", b ? 1 : 0);
        s += F("lSDOSubStep                      : %d\r\n", b ? 5 : 0);
        s += F("bPruefeObSlaveDa                 : %d\r\n", b ? 1 : 0);
        s += "bStarteHoleSlaveDeviceType       : 0\r\n";
        s += "bStarteInitialisierung           : 0\r\n";
        s += Reihe("SendDataError   : %02X ", b ? senden : null, "\r\n");
        s += Reihe("AntwortDataError: %02X ", b ? antwort : null, "\r\n");
        s += F("sEmergencyErrorCode  : %04X\r\n", b ? 0x8611 : 0);
        s += F("cErrorRegister       : %02X\r\n", b ? 0x81 : 0);
        // The separators, blank line and trailing space included, must match byte for byte because
        // the whole reply is compared.
        s += F("cKategorieError      : %02X\r\n\n ", b ? 0x0B : 0);
        s += F("Device-Name          : %s\r\n", b ? "kinoTAR S2" : "");
        s += F("wGeraeteProfilNummer : %d\r\n", b ? 402 : 0);
        s += F("cGeraeteProfilType   : %d\r\n", b ? 2 : 0);
        // 0x1A2 prints in decimal as 418.
        s += F("lVendorID            : %d\r\n", b ? 0x1A2 : 0);
        s += F("lProductcode         : 0x%04X\r\n", b ? 0x1234 : 0);
        // The same 32-bit value prints signed and in hex: 0x80000001 as %d is -2147483647.
        s += F("lSoftwareVersion     : %d - 0x%08X\r\n", b ? static_cast<int>(0x80000001u) : 0, b ? 0x80000001u : 0u);
        // Firmware and custom versions stay zero after KnotenLeeren, so these lines are fixed.
        s += "lFirmwareMainVersion : 0 - 0x00000000\r\n";
        s += "CustomVersion        : 0 - 0x00000000\r\n";
        s += F("lKmRelease           : %d - 0x%08X\r\n", b ? 7 : 0, b ? 7 : 0);
        s += F("acManufacturerSoftwareVersion : %s\r\n", b ? "V4.0a" : "");
    }
    // A read (direction '1') of class 9, subcommand 54, index 0; the reply must equal the whole
    // text framed as a data reply with code 0.
    const Antwort a = client->Frage(Anfrage(false, 9, 54, Index(0)));
    EXPECT_EQ(a.roh, TextAntwort(s));
    // Also finds the error register in hex inside the unframed data, so a mismatch can be traced
    // to that field.
    EXPECT_NE(a.daten.find("cErrorRegister       : 81\r\n"), std::string::npos);
}

// Record 16 is the first I/O block, headed ID17; record 30 carries a status with no name, and
// record 48 has its own header.
TEST_F(PcCanDumps, TheIoNodesWithThePnozHeaderOnRecord48) {
    lAnzahlCanLostMessage = 9;
    tMCSD& k = atMCSD[16];
    k.lType = 1;
    k.lAktionUndKommunikationStatus = 22;
    k.lSDOSubStep = 2;
    k.bStarteInitialisierung = 1;
    std::strcpy(k.acDeviceName, "BK5120");
    k.wGeraeteProfilNummer = 401;
    k.lVendorID = 2;
    k.wAnzahlDigitalEinBloecke = 2;
    k.wAnzahlDigitalAusBloecke = 1;
    k.wAnzahlAdWandler = 4;
    k.wAnzahlSonderklemmen = 1;
    k.wSonderklemme1Typ = 5101;
    const uint8_t emcy[8] = {0x00, 0x81, 0x11, 0, 0, 0, 0, 0xFF};
    std::memcpy(k.acEmergencyError, emcy, 8);
    k.lTime_CAN_ERROR_HEARTBEAT_TIME_OUT = 12345;
    k.lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT = 22;
    k.lTime_CANIO_IST_INITIALISIERT = 999;
    atMCSD[30].lAktionUndKommunikationStatus = 77;  // outside the name table

    std::string s = "lAnzahlCanLostMessage              : 9\r\n";
    const uint8_t null[8] = {};
    // Records 16 to 48 give 33 blocks; headers number the records from 1, except record 48, which
    // is headed ID53 with the safety relay's name.
    for (int r = 16; r <= 48; ++r) {
        const bool b = r == 16;
        if (r == 48)
            s += "\n\n--IO-ID53-  PNOZmulti2  - - - - - - - - - - - - - - - - - -\r\n";
        else
            s += F("\n\n--IO-ID%d-  -  -  - - - - - - - - - - - - - - - - - - - - -\r\n", r + 1);
        // The status prints as its number twice and then its name: 22 is CANIO_IST_INITIALISIERT
        // and 0 is CANIO_IST_IN_GRUNDSTELLUNG; 77 prints once and has no name, so the line ends in
        // '?'.
        if (b)
            s += "IO->lAktionUndKommunikationStatus : 22 22 CANIO_IST_INITIALISIERT\r\n";
        else if (r == 30)
            s += "IO->lAktionUndKommunikationStatus : 77 ?\r\n";
        else
            s += "IO->lAktionUndKommunikationStatus : 0 0 CANIO_IST_IN_GRUNDSTELLUNG\r\n";
        s += "lAnzahlWiederholenDaSdoPdoTimeout    : 0\r\n";
        s += F("IO->lSDOSubStep                   : %d\r\n", b ? 2 : 0);
        s += "IO->bPruefeObSlaveDa              : 0\r\n";
        s += F("IO->bStarteInitialisierung        : %d\r\n", b ? 1 : 0);
        // The send and answer error rows stay zero for every record, because only the emergency
        // row of record 16 was filled.
        s += Reihe("SendDataError   : %02X ", null, "\r\n");
        s += Reihe("AntwortDataError: %02X ", null, "\r\n");
        s += F("Device-Name          : %s\r\n", b ? "BK5120" : "");
        s += F("wGeraeteProfilNummer : %d\r\n", b ? 401 : 0);
        s += "cGeraeteProfilType   : 0\r\n";
        s += F("lVendorID            : %d\r\n\n", b ? 2 : 0);
        // These counts come from the wAnzahl fields; the analogue input line shows
        // wAnzahlAdWandler, 4 here.
        s += F("dig.Eingangsbl\xF6" "cke : %d\r\n", b ? 2 : 0);
        s += F("dig.Ausgangsbl\xF6" "cke : %d\r\n", b ? 1 : 0);
        s += "dig.16Bit-EinBl\xF6" "cke: 0\r\n";
        s += "dig.16Bit-AusBl\xF6" "cke: 0\r\n";
        s += F("ana.Eingangsbl\xF6" "cke : %d\r\n", b ? 4 : 0);
        s += "ana.Ausgangsbl\xF6" "cke : 0\r\n";
        s += F("6-ByteSonder-KL    : %d\r\n", b ? 1 : 0);
        s += F("6-ByteSonderKl(1.) : %d\r\n", b ? 5101 : 0);
        s += "6-BytesonderKl(2.) : 0\r\n";
        // The emergency row starts with its own newline and ends in "\r\n ", like the three timing
        // lines after it.
        s += Reihe("\nEmergencyError  : %02X ", b ? emcy : null, "\r\n ");
        s += F("lTime_CAN_ERROR_HEARTBEAT_TIME_OUT      = %d\r\n ", b ? 12345 : 0);
        s += F("lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT = %d\r\n ", b ? 22 : 0);
        s += F("lTime_CANIO_IST_INITIALISIERT           = %d\r\n ", b ? 999 : 0);
    }
    // Subcommand 80 dumps the I/O records and is read with index 0.
    const Antwort a = client->Frage(Anfrage(false, 9, 80, Index(0)));
    EXPECT_EQ(a.roh, TextAntwort(s));
    // Record 47 is headed ID48, so the plain numbering holds right up to the special header.
    EXPECT_NE(a.daten.find("--IO-ID48-  -"), std::string::npos);
    // A write request to subcommand 80 is answered with code 20 and no data.
    EXPECT_EQ(client->Frage(Anfrage(true, 9, 80, IndexWert(0, 0))).roh, CodeAntwort(20));
}

}  // namespace
