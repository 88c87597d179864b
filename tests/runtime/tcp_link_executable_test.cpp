// The TCP links of sequence programs in the running controller: the PC tool
// downloads the programs and starts the automatic, whose programs send to
// peers in this test process; the data server shows what they counted and
// the errors they met.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "executable_fixture.h"
#include "pc_tool_start.h"
#include "service/pc_client.h"
#include "support/rate_reader.h"

namespace {

using namespace steuerungsprozess;
using tcpl_test::BloeckeInOrdnung;
using tcpl_test::BloeckeSenden;
using tcpl_test::Bytes;
using tcpl_test::LeserMitRate;

constexpr uint8_t UNIT_MERKER = 130;   // FC3/FC16: marker k at address k - 1
constexpr uint16_t MERKER_ABBAU = 79;  // M80: the test asks for the DISCONNECT

// SEND has no time limit while the peer's TCP answers. Three programs of the
// automatic send numbered 4-KiB blocks side by side: readers at 1 KB/s and
// 0.5 KB/s (default receive buffer, 1460-byte segments: their windows open
// in steps of many kilobytes) are served for 40 s with every byte in order,
// and the SEND to a peer that reads nothing still waits after 60 s with no
// error. The main program then cancels that program (its link's thread still
// stands in the send) and DISCONNECTs the link, which frees it within the
// statement's 10-s countdown: the link connects and sends to another peer.
TEST(TcpLinkProgramm, ASendWaitsForAPeerThatAnswersHoweverSlowlyItReads) {
    using namespace pcclient;
    LeserMitRate kiloByte(1000), halbesKiloByte(500), stumm(0), anderer(10000);
    const std::string ordner = KindOrdner("tcpl_senden");
    Kind kind;
    StartenBisGrundstellung(kind, ordner);
    if (HasFatalFailure()) return;
    modbus_test::Client c = DatenClient();
    ASSERT_TRUE(c.Verbunden());
    Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
    ASSERT_TRUE(werkzeug.Verbunden());

    // N71/N73/N75 count the blocks of links 10, 16 and 9, N72/N74/N76 take
    // a failed SEND's code; N91 is 1 once link 9 sent to the other peer
    // (2 and its code in N92 when that failed). The main program waits for
    // M80 before its DISCONNECT and then on M81, which nobody sets, so the
    // automatic and the other two links run on.
    const std::string start = "RUN LA\rRUN LB\rRUN LC\r$W\rG21 M80.0 W\rCANCEL LC\rTCPL9.DISCONNECT\r"
                              "TCPL9.CONNECT.127.0.0.1." + std::to_string(anderer.Port()) + ".E\r"
                              "TCPL9.SEND.DATA.1:=\"OK\"\rTCPL9.SEND.2.E\rN91:=1\r$H\rG21 M81.0 H\rEND\r"
                              "$E\rN92:=TCPL9.ERROR.CODE\rN91:=2\r$H2\rG21 M81.0 H2\rEND\r";
    const struct {
        const char* datei;
        std::string text;
    } programme[] = {
        {"LA.ZNC", BloeckeSenden(10, kiloByte.Port(), 71, 72)},
        {"LB.ZNC", BloeckeSenden(16, halbesKiloByte.Port(), 73, 74)},
        {"LC.ZNC", BloeckeSenden(9, stumm.Port(), 75, 76)},
        {"START.ZNC", start},
    };
    for (const auto& p : programme) {
        SCOPED_TRACE(p.datei);
        ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText(p.datei))).Ok());
        const Antwort geladen = werkzeug.Frage(ProgrammStrom(p.text));
        ASSERT_TRUE(geladen.Ok()) << geladen.code;
    }
    const Antwort gestartet = AutomatikStarten(werkzeug, kind);
    ASSERT_TRUE(gestartet.Ok()) << "code " << gestartet.code << "\nstdout: " << kind.ausText;
    const auto beginn = std::chrono::steady_clock::now();

    // Looks at the controller until `sekunden` have passed since the start:
    // the automatic runs on with no error; a SEND that takes its error label
    // is noted with its code and the second it was seen.
    std::vector<int32_t> n;  // N71..N76
    struct tEnde {
        int32_t code = 0;
        int64_t sekunde = 0;
    } ende[3];
    const auto beobachten = [&](int sekunden) {
        while (std::chrono::steady_clock::now() - beginn < std::chrono::seconds(sekunden)) {
            kind.Abholen(200);
            const tSystem s = SystemLesen(c);
            ASSERT_TRUE(s.gelesen) << "the data server does not answer";
            ASSERT_TRUE(s.zustand >= 10 && s.zustand <= 19) << "state " << s.zustand << "\nstdout: " << kind.ausText;
            ASSERT_EQ(s.fehler, 0);
            ASSERT_EQ(s.ablaufFehler, 0);
            n = NLesen(c, 70, 6);
            ASSERT_EQ(n.size(), 6u);
            for (size_t k = 0; k < 3; ++k) {
                if (ende[k].code == 0 && n[2 * k + 1] != 0) {
                    ende[k] = {n[2 * k + 1], std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::steady_clock::now() - beginn)
                                                 .count()};
                }
            }
        }
    };
    const auto ohneFehler = [&ende](size_t k) {
        return ::testing::AssertionResult(ende[k].code == 0)
               << "the SEND took its error label with " << ende[k].code << " after " << ende[k].sekunde << " s";
    };
    beobachten(40);
    if (HasFatalFailure()) return;
    const struct {
        const char* name;
        LeserMitRate& leser;
        size_t k;
    } leser[] = {{"1 KB/s", kiloByte, 0}, {"0.5 KB/s", halbesKiloByte, 1}};
    for (const auto& l : leser) {
        SCOPED_TRACE(l.name);
        EXPECT_TRUE(ohneFehler(l.k));
        const Bytes gelesen = l.leser.Gelesen();
        EXPECT_FALSE(l.leser.Beendet());
        EXPECT_GT(gelesen.size(), 2u * TCPL_PUFFER);
        // At most the blocks the program counted and the one under way.
        EXPECT_LE(gelesen.size(), static_cast<size_t>(n[2 * l.k] + 1) * TCPL_PUFFER);
        EXPECT_TRUE(BloeckeInOrdnung(gelesen));
    }
    const int32_t stummBloecke = n[4];
    beobachten(62);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(ohneFehler(2)) << "peer that reads nothing";
    EXPECT_GT(n[4], 0) << "blocks went out before the peer's window closed";
    EXPECT_EQ(n[4], stummBloecke) << "the SEND to the peer that reads nothing still waits";

    // The DISCONNECT, asked for by the marker the main program waits on.
    ASSERT_EQ(c.Frage(modbus_test::Fc16(UNIT_MERKER, MERKER_ABBAU, {1})).size(), 12u);
    const auto abbau = std::chrono::steady_clock::now();
    std::vector<int32_t> ergebnis;
    while (std::chrono::steady_clock::now() - abbau < std::chrono::seconds(20)) {
        kind.Abholen(50);
        ergebnis = NLesen(c, 90, 2);
        ASSERT_EQ(ergebnis.size(), 2u);
        if (ergebnis[0] != 0) break;
    }
    const auto dauer = std::chrono::steady_clock::now() - abbau;
    EXPECT_EQ(ergebnis[0], 1) << "CONNECT or SEND after the DISCONNECT failed: " << ergebnis[1];
    EXPECT_LE(dauer, std::chrono::seconds(12)) << "freed within the countdown";
    EXPECT_TRUE(kind.LesenBis([&anderer] { return anderer.Gelesen() == Bytes{'O', 'K'}; }, 5));
    const tSystem s = SystemLesen(c);
    EXPECT_EQ(s.fehler, 0);
    EXPECT_EQ(s.ablaufFehler, 0);
    n = NLesen(c, 70, 6);
    ASSERT_EQ(n.size(), 6u);
    EXPECT_EQ(n[1], 0) << "1 KB/s";
    EXPECT_EQ(n[3], 0) << "0.5 KB/s";
    Beenden(kind);
}

}  // namespace
