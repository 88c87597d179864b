// The diagnostic dumps of class 9 subcommand 104, chosen by the
// hardware-options file's selector, read over a real loopback connection with
// the protocol client and compared with golden texts written line by line.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "can/driver.h"
#include "can/node_record.h"
#include "channels/modbus_client.h"
#include "channels/serial.h"
#include "channels/tcp_links.h"
#include "core/config.h"
#include "core/console.h"
#include "core/texts.h"
#include "core/main_window.h"
#include "devices/devices.h"
#include "interpreter/envelope.h"
#include "interpreter/file_block.h"
#include "interpreter/slots.h"
#include "modbus/servers.h"
#include "platform/files.h"
#include "runtime/hardware_options.h"
#include "service/pc_client.h"
#include "service/pc_protocol.h"
#include "service/pc_server_thread.h"
#include "golden_text.h"

namespace {

using namespace pcclient;

// ---- golden-text helpers --------------------------------------------------------------------------

using goldtext::F;

// A hex row: "%02X " per byte, `umbruch` after every `alle`-th byte.
std::string HexReihe(const uint8_t* b, int n, int alle, const std::string& umbruch) {
    // Each byte becomes two uppercase hex digits and a blank, and `umbruch` follows every
    // `alle`-th byte, including the last one when `n` is a multiple of `alle`. For example, 60
    // bytes with `alle` 20 give three rows, each ending in `umbruch`. With `alle` 0 or below there
    // are no breaks.
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += F("%02X ", b[i]);
        if (alle > 0 && (i + 1) % alle == 0) s += umbruch;
    }
    return s;
}

// Copied into wcProduktPfad on every SetUp. The fresh data folder holds no hardware-options file
// under this folder, and the envelope test relies on that.
const char* const PRODUKT = "FlashDrv\\TORVEX\\";

// Each test gets its own emptied temporary folder and cleared global records before a protocol
// server thread and a connected client are started. TearDown closes the client before stopping the
// server, then clears the records and the selector again so nothing a test set reaches the next
// one.
class PcDumps : public ::testing::Test {
protected:
    // Runs the protocol server; stopped in TearDown after the client is gone.
    PcServerFaden server;
    // Connected client through which every dump is requested; reset first in TearDown.
    std::unique_ptr<Client> client;
    // Per-test temporary folder, made the data folder and removed again in TearDown.
    std::string ordner;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suite and test names make the folder unique per test, for example
        // ".../service/PcDumps_TheConsoles", so tests never share files.
        ordner = std::string(TVX_TEST_TMP) + "/service/" + info->test_suite_name() + "_" + info->name();
        // Leftovers of an earlier run are removed before the folder is created again, so every
        // test starts from an empty folder.
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner);
        DatenordnerSetzen(ordner);
        // The literal fits with its terminator as long as wcProduktPfad holds at least 17
        // characters.
        std::strcpy(wcProduktPfad, PRODUKT);
        // The records are cleared before the server starts, so the first request already sees
        // zeroed data.
        RecordsLeeren();
        // A failed ASSERT here ends SetUp: googletest skips the test body but still runs TearDown,
        // which copes with a missing client.
        ASSERT_TRUE(PcServerMitWerkzeugStarten(server, client, 9100)) << "no server or no connection";
    }
    void TearDown() override {
        // The connection is closed before the server stops, so the server never waits on a client
        // that is still open.
        client.reset();
        server.Stoppen();
        RecordsLeeren();
        // Back to the values Auswahl starts from: selector 0, the envelope dump, and index -1.
        lDebugInfoAuswahl = 0;
        lDebugInfoIndex = -1;
        std::error_code fehler;
        // The error_code overload reports a failed removal instead of throwing, so cleanup cannot
        // abort TearDown.
        std::filesystem::remove_all(ordner, fehler);
    }
    // Resets every global record that some dump prints, so the golden texts can expect 0 or 00
    // wherever a test has set nothing. Counters it leaves alone are read back by the tests instead
    // of being assumed.
    static void RecordsLeeren() {
        InitHuellkurven();
        for (auto& t : TCPL) {
            // Both link buffers are zeroed byte by byte; the TCP dump prints 60 bytes of each, and
            // each one must read 00 unless a test sets it.
            std::memset(t.acSendeDaten, 0, sizeof t.acSendeDaten);
            std::memset(t.acEmpfangsDaten, 0, sizeof t.acEmpfangsDaten);
        }
        TcplRecordsInitialisieren();
        ModbusClientRecordsInitialisieren();
        // The client dump prints 40 bytes of each buffer, so the buffers are zeroed beyond what
        // the record initialisation sets.
        for (auto& r : ClientModbusTcpData) {
            std::memset(r.Sendbuffer, 0, sizeof r.Sendbuffer);
            std::memset(r.Empfangsbuffer, 0, sizeof r.Empfangsbuffer);
        }
        // No worker runs in this program: every slot is cleared.
        for (auto& slot : TCPModbusThreadServerArrayData) slot.ThreadAktiviert = 0;
        ModbusPoolLoeschen();
        // A slot without a read buffer makes the file-block dump print its header line alone, as
        // the file-block test expects for slot 1.
        for (auto& a : atAblauf) a.Datei.pLesePuffer = nullptr;
        InitRFIDGeraetData();
        // Only these serial fields are reset; lAnzahlWaitCommEvent and bEmpfangEndeErreicht are
        // not, so the serial test reads them back from the record.
        for (auto& s : SerielleSchnittStelle) {
            for (auto& c : s.cEmpfangsBuffer) c = 0;
            s.lEmpfangEndeKennungsArt = 0;
            s.cEndeKennungZeichen = 0;
            s.lEmpfangAnzahlZeichen = 0;
        }
        // bKommunikationAktiv, wAbbildBildNummer and wAbbildDerSprachenNummer are not reset here,
        // so the console test takes them from the record.
        for (auto& b : BedienkonsoleData) {
            b.lIpAdresse = 0;
            b.lAnzahlZugriff = 0;
            b.wSeriellerMeldeKanal = 0;
        }
    }
    // The selector as the hardware-options file sets it.
    static void Auswahl(const std::string& zeile) {
        // Resetting first means a line the parser does not accept leaves selector 0 and index -1,
        // not the values of the previous call.
        lDebugInfoAuswahl = 0;
        lDebugInfoIndex = -1;
        // For example, "WINTVX_DEBUG_INFO_TCPL_DATA 5" becomes
        // "[WINTVX_DEBUG_INFO]\r\nWINTVX_DEBUG_INFO_TCPL_DATA 5\r\n", which the TCP test expects
        // to set selector 2 and index 5.
        const std::string text = "[WINTVX_DEBUG_INFO]\r\n" + zeile + "\r\n";
        HardwareOptionenAuswerten(text.c_str());
    }
    // The request is always class 9, subcommand 104, index 0; which dump comes back depends only
    // on the selector and index set beforehand.
    Antwort Dump() { return client->Frage(Anfrage(false, 9, 104, Index(0))); }
    // The reply must be exactly the frame around `text`.
    void ErwarteDump(const std::string& text, const char* fall) {
        // The raw reply is compared with the full frame built from `text`, check characters
        // included, so a single differing byte fails; `fall` labels the failure.
        const Antwort a = Dump();
        EXPECT_EQ(a.roh, TextAntwort(text)) << fall;
        EXPECT_TRUE(a.Ok()) << fall;
    }
};

// ---- envelope curves (selector 0) --------------------------------------------------------------------

std::string HuellkurvenGolden() {
    std::string s = "Huellkurven-Daten\r\n";
    s += F("lStatus               = %10d %30d\r\n", 3, 1);
    s += F("bErfasseUndBearbeite  = %10d %30d\r\n", 1, 0);
    s += F("lEventType            = %10d %30d\r\n", 1, 3);
    s += F("lEventNummer          = %10d %30d\r\n", 2, 0);
    s += F("fEventDelta           = %10.3f %30.3f\r\n", 0.5, 0.0);
    s += F("lMesswertType         = %10d %30d\r\n", 4, 0);
    s += F("lMesswertNummer       = %10d %30d\r\n", 7, 0);
    // Curve 0 has register -1 and constant 2.5 and shows 2.500. Curve 1 keeps what InitHuellkurven
    // gave it and shows 1.000.
    s += F("MW..Skalierungsfaktor = %10.3f %30.3f\r\n", 2.5, 1.0);
    s += F("bPositiveEventRichtung= %10d %30d\r\n", 1, 0);
    // The blocks are numbered 1 and 2 for atHuellkurve[0] and [1]. Only the first has segments:
    // its count is 2, the second's is 0.
    for (int k = 1; k <= 2; ++k) {
        s += F(":::::Huellkurven-Daten[%d]\r\n", k);
        s += "-----H\xFCllkurve:\r\n";
        s += F("lAnzahlHuellkurvenSegmente   = %d\r\n", k == 1 ? 2 : 0);
        // Six rows of five segment columns each; only column 1 of the first curve is non-zero.
        const char* seg[] = {"fXEventPositionAnfang : ", "fXEventPositionEnde   : ", "Max.fSteigung         : ",
                             "Max.fVerschiebung     : ", "Min.fSteigung         : ", "Min.fVerschiebung     : "};
        for (int r = 0; r < 6; ++r) {
            s += seg[r];
            for (int i = 0; i < 5; ++i) {
                // Channel 1, segment 2 (index 1): 10, 20, 0.25, 100, -0.125, -100.
                const double werte[6] = {10, 20, 0.25, 100, -0.125, -100};
                s += F("%10.3f", (k == 1 && i == 1) ? werte[r] : 0.0);
            }
            s += "\r\n";
        }
        // The leading "\r\n" leaves an empty line between the segment rows and the ten
        // measurement-point columns.
        const char* punkt[] = {"\r\nMesswert.X   : ", "Messwert.Ymax: ", "Messwert.Y   : ", "Messwert.Ymin: "};
        for (int r = 0; r < 4; ++r) {
            s += punkt[r];
            for (int i = 0; i < 10; ++i) {
                const double werte[4] = {1.5, 12.25, 11.0, -3.0};
                // Only point 9 of the first curve is set; the order is X, Ymax, Y, Ymin, as
                // assigned to Messwert[9].
                s += F("%10.3f", (k == 1 && i == 9) ? werte[r] : 0.0);
            }
            s += "\r\n";
        }
        s += "OK          : ";
        // The OK flags are printed as integers 10 wide, with a 1 only at point 9 of the first
        // curve.
        for (int i = 0; i < 10; ++i) s += F("%10d", (k == 1 && i == 9) ? 1 : 0);
        s += "\r\n\r\n";
    }
    s += "-----\r\n";
    s += F("lAnzahlMesswertpunkte        = %10d %30d\r\n", 10, 0);
    s += F("fEventXWert                  = %10.3f %30.3f\r\n", 1234.5678, 0.0);
    s += F("fEventXWertNaechsteErfassung = %10.3f %30.3f\r\n", -1.0, 0.0);
    s += F("lAktuelleSegmentNummer       = %10d %30d\r\n", 2, 0);
    s += "-----\r\n";
    s += F("bErgebnisOK                  = %10d %30d\r\n", 0, 1);
    s += F("bErgebnisMaxUeberschritten   = %10d %30d\r\n", 1, 0);
    s += F("bErgebnisMinUnterschritten   = %10d %30d\r\n", 0, 0);
    s += F("fYMaxGroessteAbweichung      = %10.3f %30.3f\r\n", 0.75, 0.0);
    s += F("fYMinGroessteAbweichung      = %10.3f %30.3f\r\n", 0.0, 0.0);
    // The test stores 9 and -1 in these fields, yet 10 and 0 are expected: the dump adds one, so
    // -1 shows as 0.
    s += F("lIndexMaxGroessteAbweichung  = %10d %30d\r\n", 10, 0);
    s += F("lIndexMinGroessteAbweichung  = %10d %30d\r\n", 0, 0);
    return s;
}

TEST_F(PcDumps, WithoutAHardwareOptionsFileTheEnvelopeDump) {
    // Setting 5 first lets the ASSERT prove that LeseHardwareOptionen put the selector back to 0
    // when no file is there.
    lDebugInfoAuswahl = 5;
    LeseHardwareOptionen();  // no file in the product folder: the defaults
    ASSERT_EQ(lDebugInfoAuswahl.load(), 0u);

    tHuellkurve& h = atHuellkurve[0];
    h.lStatus = 3;
    h.bErfasseUndBearbeite = 1;
    h.lEventType = 1;
    h.lEventNummer = 2;
    h.fEventDelta = 0.5f;
    h.lMesswertType = 4;
    h.lMesswertNummer = 7;
    // With register -1 the dump shows the constant 2.5 in the scaling line.
    h.lSkalierungsRegister = -1;
    h.fSkalierungsKonstante = 2.5f;
    h.bPositiveEventRichtung = 1;
    h.lAnzahlHuellkurvenSegmente = 2;
    // The fields are start 10, end 20, maximum {0.25, 100} and minimum {-0.125, -100}, matching
    // the werte table of HuellkurvenGolden.
    h.atSegment[1] = {10.0f, 20.0f, {0.25f, 100.0f}, {-0.125f, -100.0f}};
    h.Messwert[9].X = 1.5f;
    h.Messwert[9].Ymax = 12.25f;
    h.Messwert[9].Y = 11.0f;
    h.Messwert[9].Ymin = -3.0f;
    h.Messwert[9].OK = 1;
    h.lAnzahlMesswertpunkte = 10;
    h.fEventXWert = 1234.5678f;
    h.fEventXWertNaechsteErfassung = -1.0f;
    h.lAktuelleSegmentNummer = 2;
    h.bErgebnisOK = 0;
    h.bErgebnisMaxUeberschritten = 1;
    h.fYMaxGroessteAbweichung = 0.75f;
    // Stored as 9, printed as 10; -1 on the next line prints as 0.
    h.lIndexMaxGroessteAbweichung = 9;
    h.lIndexMinGroessteAbweichung = -1;
    // Curve 1 gets values that differ from curve 0, so a swapped column would fail.
    atHuellkurve[1].lStatus = 1;
    atHuellkurve[1].lEventType = 3;
    atHuellkurve[1].bPositiveEventRichtung = 0;
    atHuellkurve[1].lAktuelleSegmentNummer = 0;
    atHuellkurve[1].bErgebnisOK = 1;
    atHuellkurve[1].lIndexMaxGroessteAbweichung = -1;
    atHuellkurve[1].lIndexMinGroessteAbweichung = -1;
    ErwarteDump(HuellkurvenGolden(), "envelope");
}

// ---- RFID (selector 1) -------------------------------------------------------------------------------------

TEST_F(PcDumps, TheFirstRfidUnit) {
    Auswahl("WINTVX_DEBUG_INFO_RFID");
    ASSERT_EQ(lDebugInfoAuswahl.load(), 1u);
    // Nothing in the test controls this counter, so its current value goes into the expected first
    // line as it stands.
    const uint32_t fremd = lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.load();
    // Record 32 is printed as "[33]" and "ID33": the dump numbers the records from one.
    tMCSD& k = atMCSD[32];
    // The type is saved and restored at the end, because RecordsLeeren does not reset the CAN
    // records.
    const int32_t typ = k.lType.load();
    k.lType = 12;
    k.cHeartbeatAntwortData = 5;
    k.cHeartbeatEmpfangen = 2;
    tRFIDGeraet& g = RFIDGeraetData[0];
    g.lType = 12;
    // lStatus is printed in decimal (13). The status flags come from their own fields, so the
    // antenna flag prints 0.
    g.lStatus = 0x0D;
    g.bStatusPowerEnabled = 1;
    g.bStatusTagPresent = 1;
    g.ucWriteError = 3;
    g.bEmergencyEmpfangen = 1;
    // The error fields are printed as uppercase hex, 4 digits for the code and 2 for the two byte
    // fields: FF01, 81, 0A.
    g.sEmergencyErrorCode = 0xFF01;
    g.cErrorRegister = 0x81;
    g.cManufacturerErrorCode = 0x0A;
    const uint8_t uid[8] = {0xE0, 0x04, 0x01, 0x00, 0x9C, 0x12, 0x34, 0xFF};
    for (int i = 0; i < 8; ++i) g.UID[i] = uid[i];
    uint8_t daten[24];
    // The values run 0, 11, ... 253 (23 × 11), so each fits in a byte and prints as 00 0B 16 ...
    // FD.
    for (int i = 0; i < 24; ++i) daten[i] = static_cast<uint8_t>(i * 11);
    for (int i = 0; i < 24; ++i) g.ReadWriteData[i] = daten[i];

    std::string s = F("lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING = %d\r\n", static_cast<int>(fremd));
    s += "===== RFID - IFM - ID33 \r\n";
    s += "CAN->[33].cHeartbeatAntwortData     = 5\r\n";
    s += "CAN->[33].cHeartbeatEmpfangen       = 2\r\n";
    s += "CAN->[33].lType                     = 12\r\n";
    s += "RFIDGeraetData[RFID_GERAET_1].lType = 12\r\n";
    s += "-----\r\n";
    s += "->lStatus . . . . . . . . . . . . . = 13\r\n";
    s += "->bStatusPowerEnabled . . . . . . . = 1\r\n";
    s += "->bStatusAntennaEnanbled  . . . . . = 0\r\n";
    s += "->bStatusTagPresent . . . . . . . . = 1\r\n";
    s += "->bStatusReadOrWriteBusy  . . . . . = 0\r\n";
    s += "->bStatusFrontedErrorDetected . . . = 0\r\n";
    s += "->bStatusBufferOverflowDetected . . = 0\r\n";
    s += "->ucReadError . . . . . . . . . . . = 0\r\n";
    s += "->ucWriteError  . . . . . . . . . . = 3\r\n";
    s += "->ucTagError  . . . . . . . . . . . = 0\r\n";
    s += "->bEmergencyEmpfangen . . . . . . . = 1\r\n";
    s += "->sEmergencyErrorCode . . . . . . . = FF01\r\n";
    s += "->cErrorRegister . .  . . . . . . . = 81\r\n";
    s += "->cManufacturerErrorCode  . . . . . = 0A\r\n";
    s += "UID[]:\r\n  E0 04 01 00 9C 12 34 FF \r\n\r\n";
    // Rows of 8 bytes, each indented by two blanks. After the 24th byte HexReihe has already added
    // "\r\n  ", so the text ends in "\r\n  \r\n".
    s += "ReadWriteData[]:\r\n  " + HexReihe(daten, 24, 8, "\r\n  ") + "\r\n";
    ErwarteDump(s, "rfid");
    // The CAN record is put back by hand; the heartbeat fields return to 0, the value the other
    // tests assume.
    k.lType = typ;
    k.cHeartbeatAntwortData = 0;
    k.cHeartbeatEmpfangen = 0;
}

// ---- TCP link (selector 2) -----------------------------------------------------------------------------------

std::string TcplGolden(int position, const uint8_t* senden, const uint8_t* empfangen, const char* rest) {
    std::string s = F("TCPL[%d].SEND.DATA[] (hex)\r\n", position);
    s += HexReihe(senden, 60, 20, "\r\n") + "\r\n\r\n";
    s += F("TCPL[%d].RECEIVE.DATA[] (hex)\r\n", position);
    s += HexReihe(empfangen, 60, 20, "\r\n") + "\r\n";
    return s + rest;
}

// Link number 5 selects TCPL[4], and the header reads "TCPL[4]".
TEST_F(PcDumps, TcpLinkFiveShowsPositionFourAndEveryHexByteInTwoDigits) {
    Auswahl("WINTVX_DEBUG_INFO_TCPL_DATA 5");
    ASSERT_EQ(lDebugInfoAuswahl.load(), 2u);
    ASSERT_EQ(lDebugInfoIndex.load(), 5);
    tTcpl& t = TCPL[4];
    uint8_t senden[60] = {};
    uint8_t empfangen[60] = {};
    // The bytes sit at row edges: 0 and 19 start and end row 1, 59 ends row 3, and receive byte 20
    // starts row 2, so a wrong row width shows up.
    senden[0] = 0x9C;
    senden[19] = 0x0A;
    senden[59] = 0xFF;
    empfangen[20] = 0x80;
    std::memcpy(t.acSendeDaten, senden, sizeof senden);
    // 0x77 must not appear in the reply: the dump stops after byte 59.
    t.acSendeDaten[60] = 0x77;  // beyond the 60 bytes shown
    std::memcpy(t.acEmpfangsDaten, empfangen, sizeof empfangen);
    // Read as a little-endian integer, the lowest byte C0 (192) comes first, giving 192.168.0.1.
    t.lIpAdresse = 0x0100A8C0u;  // 192.168.0.1
    t.wIPPort = 12345;
    // The thread handles are printed as 0x plus 8 hex digits: 5 becomes 0x00000005.
    t.hClientThread = 5;
    t.Sock = 17;
    // Type 2 is printed width 2 with its name; type 1 prints as TCPL_TYPE_CLIENT_INAKTIV in the
    // range test.
    t.lTcplType = 2;
    t.lStatusClient = 13;
    t.lStatusSever = 99;  // outside the table: "?"
    t.bIstConnected = 1;
    t.lAnzahlZeichenEmpfangen = 42;
    t.lFehlerZeile = 8;
    // The error is set through the same helper the links use. Its text is fetched at run time, so
    // the expected line does not hard-code a platform message.
    TcplFehlerSetzen(t.lFehler, t.acFehlerText, TCPL_FEHLER_KEINE_VERBINDUNG);
    const std::string fehlerText = HoleSystemFehlertext(TCPL_FEHLER_KEINE_VERBINDUNG);

    const std::string rest =
        "lIpAdresse - wIPPort      = 192.168.0.1 - 12345\r\n"
        "hClientThread             = 0x00000005\r\n"
        "hServerThread             = 0x00000000\r\n"
        "Sock                      = 17\r\n"
        "\r\n"
        "lTcplType                 =  2 TCPL_TYPE_CLIENT_AKTIV\r\n"
        "lStatusClient             = 13 TCPL_STAT_SERVER_CLIENT_HAS_CLOSED_CONNECTION\r\n"
        "lStatusSever              = ?\r\n"
        "bMacheConnect             = 0\r\n"
        "bMacheConnectInBearbeitun = 0\r\n"
        "bMacheServStart           = 0\r\n"
        "bMacheServStartInBearbeit = 0\r\n"
        "bIstConnected             = 1\r\n"
        "bTcplSende                = 0\r\n"
        "bTcplZeichenEmpfangen     = 0\r\n"
        "lAnzahlZeichenEmpfangen   = 42\r\n"
        "\r\n"
        "lFehler.Zeile             = 8\r\n"
        "lFehler                   = 100005\r\n"
        "acFehlerText              = " + fehlerText + "\r\n"
        "lFehlerSend               = 0\r\n"
        "acFehlerTextSend          = \r\n"
        "lFehlerReceive            = 0\r\n"
        "acFehlerTextReceive       = \r\n";
    // The frame holds the whole text, and a.daten is the payload between STX and ETX; the second
    // check looks for the first send byte in two hex digits.
    const Antwort a = Dump();
    EXPECT_EQ(a.roh, TextAntwort(TcplGolden(4, senden, empfangen, rest.c_str())));
    EXPECT_NE(a.daten.find("9C "), std::string::npos);
}

// A link that never had a connection (and one whose connection has ended)
// has no socket: the dump shows 0, the number of none.
TEST_F(PcDumps, ALinkWithoutASocketShowsSockZero) {
    // Link 3 is TCPL[2], which no test sets; after RecordsLeeren its socket field reads 0.
    Auswahl("WINTVX_DEBUG_INFO_TCPL_DATA 3");
    EXPECT_NE(Dump().daten.find("\r\nSock                      = 0\r\n"), std::string::npos);
}

TEST_F(PcDumps, IndexesOutsideTheirRangesSelectTheFirstLinkSlotOrPort) {
    // Type 1 marks link 0, so a dump of any other link would miss the INAKTIV line.
    TCPL[0].lTcplType = 1;
    // A missing number, 0, 17 and a number too large for any integer type must all fall back to
    // TCPL[0].
    for (const char* zeile : {"WINTVX_DEBUG_INFO_TCPL_DATA", "WINTVX_DEBUG_INFO_TCPL_DATA=0",
                              "WINTVX_DEBUG_INFO_TCPL_DATA 17",
                              "WINTVX_DEBUG_INFO_TCPL_DATA 99999999999999999999999"}) {
        Auswahl(zeile);
        const Antwort a = Dump();
        // rfind with position 0 only matches at the start, so this checks that the reply begins
        // with the link-0 header.
        EXPECT_EQ(a.daten.rfind("TCPL[0].SEND.DATA[] (hex)\r\n", 0), 0u) << zeile;
        EXPECT_NE(a.daten.find(" 1 TCPL_TYPE_CLIENT_INAKTIV"), std::string::npos) << zeile;
    }
    // The default index -1 with a selector set directly.
    lDebugInfoAuswahl = 7;
    // Index -1 and INT_MAX, set directly and not parsed, both select serial port 1.
    lDebugInfoIndex = -1;
    EXPECT_EQ(Dump().daten.rfind("SerielleSchnittStelle[1] / COM[1].cEmpfangsBuffer\r\n", 0), 0u);
    lDebugInfoIndex = INT_MAX;
    EXPECT_EQ(Dump().daten.rfind("SerielleSchnittStelle[1] / COM[1].cEmpfangsBuffer\r\n", 0), 0u);
}

// ---- Modbus client and server (selectors 3, 4, 5) ------------------------------------------------------------

TEST_F(PcDumps, ModbusClientJobs) {
    Auswahl("WINTVX_DEBUG_INFO_MODBUS_CLIENT");
    ASSERT_EQ(lDebugInfoAuswahl.load(), 3u);
    // Only record 1 is filled; records 0 and 2 must print zeros, so the loop checks that the dump
    // walks the first three records.
    tClientModbusTcp& r = ClientModbusTcpData[1];
    r.bThreadFuerBearbeitungAktiv = 1;
    r.lIpAdresse = 0x0100A8C0u;
    r.lPort = 502;
    r.bIstConnected = 1;
    // A 12-byte request at the start and byte 39 set to C3, so the second row of 20 must show its
    // last byte.
    uint8_t anfrage[40] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x0A, 0x00, 0x02};
    anfrage[39] = 0xC3;
    std::memcpy(r.Sendbuffer, anfrage, sizeof anfrage);
    // The error is set through the helper and its text fetched at run time, as in the TCP test.
    ModbusClientFehlerSetzen(r, MB_FEHLER_TIMEOUT_EMPFANG);
    r.lFehlerZeile = 12;
    const std::string fehlerText = HoleSystemFehlertext(MB_FEHLER_TIMEOUT_EMPFANG);
    const uint8_t null[40] = {};

    std::string s;
    for (int n = 0; n < 3; ++n) {
        const bool b = n == 1;
        s += F("ClientModbusTcpData[%d].bThreadFuerBearbeitungAktiv = %d\r\n", n, b ? 1 : 0);
        // The client address is printed as the raw value in 8 hex digits followed by the port,
        // unlike the dotted form of the server dumps.
        s += F("ClientModbusTcpData[%d].lIpAdresse    = %08X:%d\r\n", n, b ? 0x0100A8C0u : 0u,
               ClientModbusTcpData[n].lPort.load());
        s += F("ClientModbusTcpData[%d].bIstConnected = %d\r\n", n, b ? 1 : 0);
        s += F("ClientModbusTcpData[%d].Sendbuffer\r\n", n) + HexReihe(b ? anfrage : null, 40, 20, "\r\n") + "\r\n";
        s += F("ClientModbusTcpData[%d].Empfangsbuffer\r\n", n) + HexReihe(null, 40, 20, "\r\n") + "\r\n";
        s += F("lFehler.Code            = %d\r\n", b ? MB_FEHLER_TIMEOUT_EMPFANG : 0);
        s += F("lFehler.Zeile           = %d\r\n", b ? 12 : 0);
        s += "acFehlerText            = " + (b ? fehlerText : std::string()) + "\r\n";
        // Each record ends in "\r\n\n", a mixed terminator the expected text must copy exactly.
        s += "\r\n\n";
    }
    ErwarteDump(s, "modbus client");
}

TEST_F(PcDumps, ModbusServerSlotsAndBothTogether) {
    // The status text appears in the first line of the server dump and is cleared at the end of
    // the test.
    ModbusStatusSetzen(MODBUS_STATUS_DATENSERVER, "listen OK");
    tTCPModbusThreadServer& s1 = TCPModbusThreadServerArrayData[1];
    s1.ThreadAktiviert = 1;
    s1.lIpAdresse = 0x0100007Fu;  // 127.0.0.1
    s1.lPort = 11001;
    s1.newsockfd = 23;
    s1.bIsConnected = 1;
    // Slot 0 is active but has no address or connection, so both active slots print
    // ThreadAktiviert 1.
    TCPModbusThreadServerArrayData[0].ThreadAktiviert = 1;  // idle worker in slot 0
    const auto slot = [](int n) {
        const bool b = n == 1;
        // Only slot 1 prints an address and a connection; the socket values of the other slots
        // come from the records, since RecordsLeeren does not reset them.
        return F("[%d].ThreadAktiviert   = %d\n", n, n <= 1 ? 1 : 0) +
               F("[%d].lIpAdresse        = %s:%d\n", n, b ? "127.0.0.1" : "0.0.0.0", b ? 11001 : 0) +
               F("[%d].newsockfd         = %d\n", n, b ? 23 : TCPModbusThreadServerArrayData[n].newsockfd.load()) +
               F("[%d].bIsConnected      = %d\n\n", n, b ? 1 : 0);
    };
    Auswahl("WINTVX_DEBUG_INFO_MODBUS_SERVER");
    ASSERT_EQ(lDebugInfoAuswahl.load(), 4u);
    std::string s = "strInfoThreadServerDataTCPModbusKommunikation = listen OK\n\n";
    s += "TCPModbusFreierServerVorhanden() = 0\n";
    s += "TCPModbusFreieServer()           = 2\n\n";
    // The server dump lists six slots.
    for (int n = 0; n < 6; ++n) s += slot(n);
    ErwarteDump(s, "modbus server");

    // With index 3 the combined dump lists slots 0 to 3, without the status line, followed by
    // client records 0 to 4.
    Auswahl("WINTVX_DEBUG_INFO_SERVER_CLIENT_MODBUS 3");
    ASSERT_EQ(lDebugInfoAuswahl.load(), 5u);
    // Same byte order as above: 0A first, so 10.1.2.3.
    ClientModbusTcpData[4].lIpAdresse = 0x0302010Au;  // 10.1.2.3
    ClientModbusTcpData[4].lPort = 11001;
    ClientModbusTcpData[4].lStatus = 7;
    s = "TCPModbusFreierServerVorhanden() = 0\n";
    s += "TCPModbusFreieServer()           = 2\n";
    for (int n = 0; n < 4; ++n) s += slot(n);
    for (int n = 0; n < 5; ++n) {
        const tClientModbusTcp& r = ClientModbusTcpData[n];
        // Two values are printed after the name, both expected 0 here.
        s += F("ClientModbusTcpData[%d].bThreadFuerBearbeitungAktiv = %d : %d\r\n", n, 0, 0);
        s += F("ClientModbusTcpData[%d].lIpAdresse                  = %s:%d\r\n", n,
               n == 4 ? "10.1.2.3" : "0.0.0.0", static_cast<int>(r.lPort.load()));
        s += F("ClientModbusTcpData[%d].bIstConnected               = %d\r\n", n, 0);
        s += F("ClientModbusTcpData[%d].bMacheTransfer              = %d\r\n", n, 0);
        s += F("ClientModbusTcpData[%d].bTransferGemacht            = %d\r\n", n,
               static_cast<int>(r.bTransferGemacht.load()));
        s += F("ClientModbusTcpData[%d].lStatus                     = %d\r\n", n, n == 4 ? 7 : 0);
        s += F("ClientModbusTcpData[%d].lFehler.Code                = %d\r\n\n", n, 0);
    }
    ErwarteDump(s, "server and client");
    // Cleared so a later dump does not show this test's status text.
    ModbusStatusSetzen(MODBUS_STATUS_DATENSERVER, "");
}

// ---- file block (selector 6) ---------------------------------------------------------------------------------

TEST_F(PcDumps, FileBlockOfSlotOneUnlessTheNumberLiesIn1To64) {
    // No number, 0 and 65 all fall back to slot 1; only 1 to 64 select their own slot.
    for (const char* zeile : {"WINTVX_DEBUG_INFO_FILE_DATA", "WINTVX_DEBUG_INFO_FILE_DATA 0",
                              "WINTVX_DEBUG_INFO_FILE_DATA 65"}) {
        Auswahl(zeile);
        ASSERT_EQ(lDebugInfoAuswahl.load(), 6u) << zeile;
        // Slot 1 has no read buffer: the header line alone.
        ErwarteDump("TVX-ABLAUF[1].FILE.USB - Daten\r\n", zeile);
    }

    // Static, so the buffer outlives nothing it points into. Its pointer is still cleared at the
    // end of the test, before the record is reused. The dump reads 120 bytes for HEX and 200 for
    // ASCII from it.
    static char lesePuffer[DATEI_LESE_PUFFER_GROESSE];
    std::memset(lesePuffer, 0, sizeof lesePuffer);
    // The text mixes printable bytes, CR, LF, a tab, bytes above 0x7E and control bytes, so both
    // the HEX and the ASCII rules are exercised.
    const std::string inhalt = "Zeile 1\r\nZeile\t2 \x9C\x01~\x7F";
    std::memcpy(lesePuffer, inhalt.data(), inhalt.size());
    // Slot number 64 is atAblauf[63].
    tAutomatikFile& f = atAblauf[63].Datei;
    std::strcpy(f.Dateiname, "\\HardDisk\\WERTE.TXT");
    f.bFileIstGeoeffnet = 1;
    f.lAnzahlZeilen = 2;
    f.lFehler.Nr = 2;
    f.pLesePuffer = lesePuffer;
    // The "=" form of the line is accepted as well as the blank.
    Auswahl("WINTVX_DEBUG_INFO_FILE_DATA=64");
    std::string s = "TVX-ABLAUF[64].FILE.USB - Daten\r\n";
    s += "Dateiname             : \\HardDisk\\WERTE.TXT\r\n";
    s += "bFileIstGeoeffnet     : 1\r\n";
    s += "bAktionInBearbeitung  : 0\r\n";
    s += "lAnzahlZeilen         : 2\r\n";
    s += "lFehler.Nr            : 2\r\n";
    s += std::string("lFehler.Text          : ") + HoleSystemFehlertext(2) + "\r\n";
    // 120 bytes in six rows of 20, each ending in "\r\n".
    s += "\r\nHEX[120]:\r\n" + HexReihe(reinterpret_cast<const uint8_t*>(lesePuffer), 120, 20, "\r\n");
    s += "\r\nASCII[...]:\r\n";
    // Bytes 10..126 as they stand, every other byte a blank, 200 in all.
    // CR and LF lie in 10..126 and stay; tab, 0x9C, 0x01, 0x7F and the NULs
    // become blanks.
    std::string ascii = std::string("Zeile 1\r\nZeile") + ' ' + "2 " + ' ' + ' ' + '~' + ' ';
    // The NULs that fill the rest of the buffer become blanks up to 200 characters.
    ascii.resize(200, ' ');
    s += ascii;
    ErwarteDump(s, "slot 64");
    // Slot 64 is put back so the global record no longer points at the test's buffer.
    f.pLesePuffer = nullptr;
    f.lFehler.Nr = 0;
    f.Dateiname[0] = 0;
    f.bFileIstGeoeffnet = 0;
    f.lAnzahlZeilen = 0;
}

// ---- serial port (selector 7) --------------------------------------------------------------------------------

TEST_F(PcDumps, SerialPortTwo) {
    // Port 2 is SerielleSchnittStelle[1], and the header reads "[2] / COM[2]".
    Auswahl("WINTVX_DEBUG_INFO_RS232_COM 2");
    ASSERT_EQ(lDebugInfoAuswahl.load(), 7u);
    tSerielleSchnittStelle& p = SerielleSchnittStelle[1];
    uint8_t puffer[80] = {};
    const char* text = "OK\r";
    std::memcpy(puffer, text, 3);
    // The last of the 80 bytes is set so the fourth row of 20 must end in AB.
    puffer[79] = 0xAB;
    for (int i = 0; i < 80; ++i) p.cEmpfangsBuffer[i] = static_cast<char>(puffer[i]);
    p.lEmpfangEndeKennungsArt = 2;
    p.lEndeKennungAnzahlZeichen = 0;
    // Stored as a signed byte, it is printed as -3, not 253.
    p.cEndeKennungZeichen = static_cast<int8_t>(-3);
    p.lEmpfangAnzahlZeichen = 3;
    // Neither counter is reset by RecordsLeeren, so both are read before the dump and placed in
    // the expected text.
    const uint32_t warten = p.lAnzahlWaitCommEvent.load();
    const uint8_t ende = p.bEmpfangEndeErreicht.load();
    std::string s = "SerielleSchnittStelle[2] / COM[2].cEmpfangsBuffer\r\n";
    s += HexReihe(puffer, 80, 20, "\r\n");
    s += "\r\n---\r\n";
    s += "lEmpfangEndeKennungsArt     : 2\r\n";
    s += "lEndeKennungAnzahlZeichen   : 0\r\n";
    s += "cEndeKennungZeichen         : -3\r\n";
    s += "lEmpfangAnzahlZeichen       : 3\r\n";
    s += F("lAnzahlWaitCommEvent        : %d\r\n", static_cast<int>(warten));
    s += F("bEmpfangEndeErreicht        : %d\r\n", ende);
    ErwarteDump(s, "serial");
}

// ---- consoles (selector 8) -----------------------------------------------------------------------------------

TEST_F(PcDumps, TheConsoles) {
    Auswahl("WINTVX_DEBUG_INFO_BEDIENKONSOLE_DATA");
    ASSERT_EQ(lDebugInfoAuswahl.load(), 8u);
    tTCPModbusThreadServer& s0 = TCPModbusThreadServerArrayData[0];
    // Slot 0 has a socket and an address. Slot 1 stays inactive, so the first two server slots are
    // printed together with the consoles.
    s0.ThreadAktiviert = 1;
    s0.newsockfd = 9;
    // The low byte C0 comes first; the high byte 0x64 is the last part, 100.
    s0.lIpAdresse = 0x6400A8C0u;  // 192.168.0.100
    tBedienkonsole& k = BedienkonsoleData[1];
    k.lIpAdresse = 0x0A01A8C0u;  // 192.168.1.10
    // The fields RecordsLeeren does not reset are read and expected as they stand; only address,
    // access count and message channel are set.
    const uint8_t aktiv = k.bKommunikationAktiv.load();
    k.lAnzahlZugriff = 77;
    const uint16_t seite = k.wAbbildBildNummer.load();
    // The message channel is printed as 4 uppercase hex digits: 801A.
    k.wSeriellerMeldeKanal = 0x801A;
    const uint16_t sprache = k.wAbbildDerSprachenNummer.load();

    std::string s = "TCPModbusThreadServerArrayData[0].newsockfd .......: 9\r\n"
                    "TCPModbusThreadServerArrayData[0].lIpAdresse ......: 192.168.0.100\r\n"
                    "TCPModbusThreadServerArrayData[0].ThreadAktiviert .: 1\r\n";
    s += F("TCPModbusThreadServerArrayData[1].newsockfd .......: %d\r\n",
           static_cast<int>(TCPModbusThreadServerArrayData[1].newsockfd.load()));
    s += "TCPModbusThreadServerArrayData[1].lIpAdresse ......: 0.0.0.0\r\n"
         "TCPModbusThreadServerArrayData[1].ThreadAktiviert .: 0\r\n"
         "\r\n";
    const char* titel[3] = {"BedienkonsoleData[BEDIENKONSOLE_SYSTEM]\r\n",
                            "BedienkonsoleData[BEDIENKONSOLE_ERWEITERUNG_1]\r\n",
                            "BedienkonsoleData[BEDIENKONSOLE_ERWEITERUNG_2]\r\n"};
    // Three consoles are printed; only number 1, the first extension, carries the values set
    // above.
    for (int n = 0; n < 3; ++n) {
        const tBedienkonsole& b = BedienkonsoleData[n];
        s += titel[n];
        s += std::string("lIpAdresse ............................: ") + (n == 1 ? "192.168.1.10" : "0.0.0.0") + "\r\n";
        s += F("bKommunikationAktiv / lAnzahlZugriff...: %d - %d\r\n", n == 1 ? aktiv : b.bKommunikationAktiv.load(),
               n == 1 ? 77 : 0);
        s += F("wAbbildBildNummer .....................: %d\r\n", n == 1 ? seite : b.wAbbildBildNummer.load());
        s += F("wSeriellerMeldeKanal ..................: %04X\r\n", n == 1 ? 0x801A : 0);
        s += F("wAbbildDerSprachenNummer ..............: %d\r\n",
               n == 1 ? sprache : b.wAbbildDerSprachenNummer.load());
        s += "\r\n";
    }
    ErwarteDump(s, "consoles");
}

TEST_F(PcDumps, TheWriteFormIsRefused) {
    // The write direction of subcommand 104, with index and value fields, answers with code 20 and
    // no data.
    EXPECT_EQ(client->Frage(Anfrage(true, 9, 104, IndexWert(0, 0))).roh, CodeAntwort(20));
}

}  // namespace
