// The PC protocol server over a real loopback connection: program download,
// the file, state, command and system classes, and hostile clients.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "core/config.h"
#include "core/console.h"
#include "core/errors.h"
#include "runtime/operating_mode.h"
#include "runtime/runtime_init.h"
#include "runtime/startup.h"
#include "interpreter/sequence_control.h"
#include "interpreter/slots.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/shared.h"
#include "programs/program_files.h"
#include "programs/registration.h"
#include "programs/store.h"
#include "service/pc_client.h"
#include "service/pc_protocol.h"
#include "service/pc_server.h"
#include "service/pc_server_thread.h"
#include "platform/mutex.h"
#include "large_program.h"
#include "support/program_store_reset.h"

namespace {

using namespace pcclient;

// Fixture for every test here: each test gets its own data folder named after its suite and test,
// a program memory backed by a vector, reset machine globals, long timeouts, and a server thread
// on a free port. TearDown stops the server before it clears memory and globals, so no request is
// still using them while they are reset.
class PcServer : public ::testing::Test {
protected:
    // Per-test data root; it is deleted at the start of SetUp and again in TearDown, so one test's
    // files never show up in another.
    std::string ordner;
    // Backing bytes for the program memory. The start and end pointers point into it, so it is
    // only assigned in SetUp, where a reallocation cannot strand a pointer the server already
    // holds.
    std::vector<uint8_t> speicher;
    PcServerFaden server;
    // Stays 0 until ServerStarten reads it from the running server; every Client in the tests
    // connects to this port.
    uint16_t port = 0;

    // Order matters: folders and paths first, then memory and globals, then timeouts and protocol
    // init, and the server last. The server thread then starts against a settled state.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // For example, suite PcServer and test X give TVX_TEST_TMP + "/service/PcServer_X".
        ordner = std::string(TVX_TEST_TMP) + "/service/" + info->test_suite_name() + "_" + info->name();
        // Clears leftovers from an earlier run, so DateiAnzahl starts at zero and names like
        // ERST.ZNC are not already taken.
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMME");
        std::filesystem::create_directories(ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN");
        DatenordnerSetzen(ordner);
        // The server gets these as relative backslash paths. The tests expect the files under the
        // folder set by DatenordnerSetzen, which is where Datei and Metadatei look.
        std::strcpy(wcProgrammePfad, "FlashDrv\\TORVEX\\PROGRAMME\\");
        std::strcpy(wcMetadatenPfad, "FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\");
        // 2,000,000 zero bytes; the identity test expects "RAM 2000000 Byte", so this size shows
        // up in a server reply.
        speicher.assign(2000000, 0);
        pProgrammSpeicherAnfang = speicher.data();
        pProgrammSpeicherEnde = speicher.data() + speicher.size();
        // Emptied only after both pointers are installed, since it works on the range they bound.
        ProgrammSpeicherLeeren();
        Speichere(AllgParameter[0], 1);
        Speichere(AllgParameter[28], 0);

        // State 1 is the state the tests treat as basic mode; Bedient expects the class 15 reply
        // to carry whatever value is set here.
        Betriebsart = 1;
        Fehlernummer = 0;
        // One axis, so a manual-mode request is not refused for lacking axes unless a table row
        // sets the count to 0.
        Speichere(Systemkonfiguration.lAnzahlAchsen, 1);
        cAutomatikStartAnforderung = 0;
        bPcManuellAnforderung = 0;
        bNeuinitialisierungAnforderung = 0;
        bSlaveStartAnforderung = 0;
        bSlaveStopAnforderung = 0;
        bProgrammEndeAngefordert = 0;
        // Makes QuitGepostet start out false; the end-request test depends on seeing it change.
        QuitZuruecksetzen();
        KonfigSpeicherZaehler = 0;
        MaschinenSteuerblock.lStopUrsache = 0;
        MaschinenSteuerblock.lGrundstellungZustand = 0;
        MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
        for (auto& b : MaschinenSteuerblock.abStopUrsache) b = 0;
        for (auto& b : MaschinenSteuerblock.abStopMerker) b = 0;
        std::memset(static_cast<void*>(&PcInfoDaten), 0, sizeof PcInfoDaten);

        // Reply wait 20 s, idle 10 s, download silence 60 s and reinit wait 120 s. These are long
        // enough that a normal test never hits them; single tests shorten one of them to provoke a
        // timeout.
        lPcAntwortWartezeitMs = 20000;
        lPcLeerlaufZeitMs = 10000;
        lPcDownloadStilleMs = 60000;
        lPcNeuinitialisierungWartezeitMs = 120000;
        PcProtokollInitialisieren();
        SimulationStarten(nullptr);
        ServerStarten();
    }

    // Stopping the server first closes any open connection, so no request reads the program memory
    // or the globals while they are reset below.
    void TearDown() override {
        server.Stoppen();
        SimulationBeenden();
        Betriebsart = 1;
        Fehlernummer = 0;
        bProgrammEndeAngefordert = 0;
        QuitZuruecksetzen();
        ProgrammSpeicherLeeren();
        // The pointers are cleared because speicher dies with the fixture and would leave them
        // dangling.
        pProgrammSpeicherAnfang = nullptr;
        pProgrammSpeicherEnde = nullptr;
        std::error_code fehler;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(ordner, fehler);
    }

    // A fatal assertion here fails only this helper. Because it runs inside SetUp, gtest records a
    // fatal failure and skips the test body.
    void ServerStarten() {
        ASSERT_TRUE(server.Starten()) << "the server found no port";
        port = server.Port();
    }

    // Host paths that match the backslash paths given to the server in SetUp.
    std::string Datei(const std::string& name) const { return ordner + "/FlashDrv/TORVEX/PROGRAMME/" + name; }
    std::string Metadatei(const std::string& name) const { return ordner + "/FlashDrv/TORVEX/PROGRAMMEMETADATEN/" + name; }

    // Reads the whole file as raw bytes; a missing file gives an empty string, which the
    // comparisons then reject.
    static std::string Inhalt(const std::string& pfad) {
        std::ifstream f(pfad, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Counts every entry in the program folder only; metadata files live in the other folder and
    // are not counted.
    size_t DateiAnzahl() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(ordner + "/FlashDrv/TORVEX/PROGRAMME")) ++n;
        return n;
    }

    // Announces NAME.EXT and sends the program stream in blocks; the two replies.
    std::pair<Antwort, Antwort> Herunterladen(Client& c, const std::string& name, const std::string& text,
                                              size_t block = 7000) {
        // Write direction, class 1, sub 0 announces the file. On a refusal no stream is sent and
        // the second reply stays default, so the caller sees the code instead of waiting for a
        // reply that never comes.
        Antwort anmeldung = c.Frage(Anfrage(true, 1, 0, DateiText(name)));
        if (!anmeldung.Ok()) return {anmeldung, Antwort{}};
        // The framing adds three bytes to the text; the first test checks that the server counted
        // exactly text size plus three.
        const std::string strom = ProgrammStrom(text);
        // Splitting into 7000-byte blocks makes the server take the stream over several reads; 100
        // KiB gives 15 sends (102,400 / 7000 rounded up).
        for (size_t i = 0; i < strom.size(); i += block) c.Senden(strom.substr(i, block));
        // One reply follows the whole stream: an acknowledge, or the refusal code of the check.
        return {anmeldung, c.Lesen()};
    }

    // A request of class 15 proves the connection is served in request mode.
    static void Bedient(Client& c, const char* fall) {
        // The reply carries the operating state as a value. It is compared with Betriebsart as
        // read now, so it also works after a test has changed the state.
        const Antwort a = c.Frage(Anfrage(false, 15, 0, ""));
        EXPECT_EQ(a.roh, WertAntwort(Betriebsart.load())) << fall;
    }
};

// ---- download ------------------------------------------------------------------------------------------

TEST_F(PcServer, A100KBDownloadIsRegisteredCompiledFiledAndListed) {
    // One connection carries the announcement, the stream, the list request and the read-back.
    Client c(port);
    ASSERT_TRUE(c.Verbunden());
    const std::string text = GrossesProgramm(100 * 1024);
    // GrossesProgramm may come out up to 40 bytes short of the requested size; the test only needs
    // about 100 KiB.
    ASSERT_GE(text.size(), 100u * 1024 - 40);
    // The mixed-case name checks that the stored name is upper-cased.
    const auto [anmeldung, ergebnis] = Herunterladen(c, "grosS.ZNC", text);
    // Exact bytes: the ten-byte acknowledge, for the announcement and for the text.
    EXPECT_EQ(anmeldung.roh, Quittung());
    EXPECT_EQ(ergebnis.roh, Quittung());
    // The download flag is cleared by the time the final reply arrives.
    EXPECT_EQ(bPcDownloadAktiv.load(), 0);

    // The name was upper-cased by the check; the row holds text and code.
    ASSERT_EQ(lAnzahlProgramme.load(), 1);
    // Index 0, because the directory was empty and this is its first program.
    const int32_t zeile = SucheProgrammIndex("GROSS");
    ASSERT_EQ(zeile, 0);
    EXPECT_STREQ(TVXProgramme[zeile].Typ, "ZNC");
    EXPECT_EQ(TVXProgramme[zeile].bCode, 1);
    EXPECT_NE(SucheProgrammCode("GROSS", nullptr, nullptr), nullptr);
    // The program file holds the text as sent.
    const std::string datei = Inhalt(Datei("GROSS.ZNC"));
    // The file may hold bytes after the text, so only its prefix is compared.
    ASSERT_GE(datei.size(), text.size());
    EXPECT_EQ(datei.substr(0, text.size()), text);

    // The list and the text read back over the same connection.
    const Antwort liste = c.Frage(Anfrage(false, 1, 3, DateiText("")));
    ASSERT_TRUE(liste.Ok());
    EXPECT_EQ(liste.daten.rfind("GROSS.ZNC,", 0), 0u) << liste.daten;
    // Sub 1 in read direction returns the stored text unchanged.
    const Antwort gelesen = c.Frage(Anfrage(false, 1, 1, DateiText("GROSS.ZNC")));
    ASSERT_TRUE(gelesen.Ok());
    EXPECT_EQ(gelesen.daten, text);
    EXPECT_EQ(PcDownloadZeiten.lBytes.load(), text.size() + 3);
}

TEST_F(PcServer, ASyntaxErrorGets81AndChangesNothing) {
    Client c(port);
    // A valid program first, so there is memory, a row and a file that the refused downloads must
    // leave untouched.
    ASSERT_EQ(Herunterladen(c, "ERST.ZNC", "END\r").second.roh, Quittung());
    // Used as the count of bytes in use; only that range is snapshotted, since bytes beyond it are
    // free.
    const uint32_t belegt = NaechsteFreieAdresse();
    const std::vector<uint8_t> vorher(speicher.begin(), speicher.begin() + belegt);
    // A copy of row 0, compared bytewise below including any padding.
    const tTVXProgramm zeileVorher = TVXProgramme[0];
    const std::string dateiVorher = Inhalt(Datei("ERST.ZNC"));

    // Each text is expected to fail compilation with code 81 after its announcement was accepted.
    struct {
        const char* name;
        std::string text;
    } const faelle[] = {
        {"FEHL.ZNC", "JMP NIRGENDS\rEND\r"},
        {"FEHL2.ZNC", "LD-LD\rEND\r"},
    };
    for (const auto& f : faelle) {
        const auto [anmeldung, ergebnis] = Herunterladen(c, f.name, f.text);
        EXPECT_EQ(anmeldung.roh, Quittung()) << f.name;
        // 81 arrives as the reply to the stream, not to the announcement.
        EXPECT_EQ(ergebnis.roh, CodeAntwort(81)) << f.name;
        EXPECT_EQ(lAnzahlProgramme.load(), 1) << f.name;
        EXPECT_EQ(DateiAnzahl(), 1u) << f.name;
        // The bytes in use and the directory row are as they were (what lies
        // behind the last row is free memory).
        ASSERT_EQ(NaechsteFreieAdresse(), belegt) << f.name;
        // Compares the snapshot byte for byte; the assertion above makes sure the range has the
        // same length.
        EXPECT_TRUE(std::equal(vorher.begin(), vorher.begin() + belegt, speicher.begin())) << f.name;
        EXPECT_EQ(std::memcmp(&TVXProgramme[0], &zeileVorher, sizeof zeileVorher), 0) << f.name;
        // The tool reads the reason with a separate request.
        const Antwort grund = c.Frage(Anfrage(false, 1, 4, DateiText("")));
        ASSERT_TRUE(grund.Ok());
        EXPECT_FALSE(grund.daten.empty()) << f.name;
    }
    EXPECT_EQ(Inhalt(Datei("ERST.ZNC")), dateiVorher);
    Bedient(c, "after the refused texts");
}

TEST_F(PcServer, AnnouncementsAreCheckedInTheirOrder) {
    Client c(port);
    // DA.ZTX exists, so the name checks below have a real collision to hit.
    ASSERT_EQ(Herunterladen(c, "DA.ZTX", "Text\r").second.roh, Quittung());
    struct {
        const char* text;
        uint32_t code;
    } const faelle[] = {
        {"DA.ZTX", 80},                           // same name, same type
        {"da.ZTX", 80},                           // the name is upper-cased first
        {"DA.ZNC", 83},                           // same name, other type
        {"NEU", 86},                              // no '.'
        {"NEU.TXT", 84},                          // no program type
        {"NEU.znc", 84},                          // types are compared exactly
        {"ABCDEFGHIJKLMNOPQRSTUVWXY.ZNC", 86},    // cut at 20: the 21st character stops it
        {"A*B.ZNC", 87},                          // invalid character
        {".ZNC", 87},                             // empty name
    };
    // Each refused announcement leaves no download open and the connection in request mode.
    for (const auto& f : faelle) {
        const Antwort a = c.Frage(Anfrage(true, 1, 0, DateiText(f.text)));
        EXPECT_EQ(a.roh, CodeAntwort(f.code)) << f.text;
        EXPECT_EQ(bPcDownloadAktiv.load(), 0) << f.text;
        // Still in request mode.
        Bedient(c, f.text);
    }
    // A full directory is refused before the name is looked at.
    lAnzahlProgramme = MAX_PROGRAMME;
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 0, DateiText("X.ZNC"))).roh, CodeAntwort(85));
    lAnzahlProgramme = 1;
    // Read direction and the wrong states. A refused request has stopped the
    // basic-position runner all the same.
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 0, DateiText("X.ZNC"))).roh, CodeAntwort(20));
    // States in which an announcement is refused. For each one the runner is set to 3 beforehand,
    // so the test can see it forced to its end value.
    for (uint32_t zustand : {0u, 2u, 3u, 10u, 12u, 20u, 31u}) {
        Betriebsart = zustand;
        MaschinenSteuerblock.lGrundstellungZustand = 3;
        MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
        EXPECT_EQ(c.Frage(Anfrage(true, 1, 0, DateiText("X.ZNC"))).roh, CodeAntwort(20)) << zustand;
        EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), GRUNDSTELLUNG_ENDE) << zustand;
        EXPECT_EQ(MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung.load(), GRUNDSTELLUNG_VERZOEGERUNG_SPEICHER)
            << zustand;
    }
    MaschinenSteuerblock.lGrundstellungZustand = 0;
    MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
    // State 4 accepts an announcement; this is the only accepted one in this test.
    Betriebsart = 4;
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 0, DateiText("X.ZNC"))).roh, Quittung());
    // The announcement stops the basic-position runner and delays its restart.
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungZustand.load(), GRUNDSTELLUNG_ENDE);
    EXPECT_EQ(MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung.load(), GRUNDSTELLUNG_VERZOEGERUNG_SPEICHER);
    // Completes the open download so it is not left pending, and shows the announced name X is
    // then filed.
    c.Senden(ProgrammStrom("END\r"));
    EXPECT_EQ(c.Lesen().roh, Quittung());
    EXPECT_GE(SucheProgrammIndex("X"), 0);
}

// ---- hostile clients -----------------------------------------------------------------------------------

TEST_F(PcServer, MalformedRequestsGetTheirCodeAndTheConnectionGoesOn) {
    // One connection for all rows; each error must leave it serving requests.
    Client c(port);
    // 1 + 4 + 595 + 1 = 601 bytes without an ETX, which is over the 511-byte limit named below.
    const std::string ohneEtx600 = std::string(1, SOH) + "1?00" + std::string(595, 'x') + EOT;
    struct {
        const char* name;
        std::string anfrage;
        std::string antwort;
    } const faelle[] = {
        {"longer than 511 bytes", ohneEtx600, CodeAntwort(17)},
        {"cut short", std::string(1, SOH) + "1?0", CodeAntwort(17)},
        {"only SOH", std::string(1, SOH), CodeAntwort(17)},
        {"no SOH", std::string("x1?00") + ETX + "00" + EOT, CodeAntwort(18)},
        {"NUL inside", std::string(1, SOH) + std::string(1, '\0') + "?00" + ETX + "00" + EOT, CodeAntwort(17)},
        {"no STX (not checked)", std::string(1, SOH) + "1?00" + ETX + "00" + EOT, WertAntwort(1)},
        {"unknown class", Anfrage(false, 5, 0, ""), CodeAntwort(19)},
        {"index 0", Anfrage(false, 0, 9, Index(0)), CodeAntwort(41)},
        {"index 65535", Anfrage(false, 0, 9, Index(0xFFFF)), CodeAntwort(41)},
        {"node index 0", Anfrage(false, 0, 67, Index(0)), CodeAntwort(20)},
        {"node index 50", Anfrage(false, 0, 67, Index(50)), CodeAntwort(20)},
        {"name index 0", Anfrage(false, 0, 64, Index(0)), CodeAntwort(20)},
    };
    // After each malformed request, Bedient shows that the same connection still answers a proper
    // one.
    for (const auto& f : faelle) {
        const Antwort a = c.Frage(f.anfrage);
        EXPECT_EQ(a.roh, f.antwort) << f.name;
        Bedient(c, f.name);
    }
}

TEST_F(PcServer, OversizedOrBrokenDownloadsAreRefusedAndLeaveNothingBehind) {
    // Every row announces the same name, so a leftover row or file from one case would break the
    // next.
    Client c(port);
    struct {
        const char* name;
        std::string strom;
        uint32_t code;
    } const faelle[] = {
        {"beyond 500,000 bytes", ProgrammStrom(std::string(600000, 'A') + "\r"), 88},
        {"exactly the buffer", std::string(1, STX) + std::string(UEBERTRAGUNGSPUFFER_GROESSE, 'B') + EOT, 88},
        {"no STX", std::string("abc\rEND\r") + EOT, 88},
    };
    for (const auto& f : faelle) {
        ASSERT_EQ(c.Frage(Anfrage(true, 1, 0, DateiText("ZUGROSS.ZTX"))).roh, Quittung()) << f.name;
        // Sent in 64 KiB pieces so the large streams arrive over many reads.
        for (size_t i = 0; i < f.strom.size(); i += 65536) c.Senden(f.strom.substr(i, 65536));
        EXPECT_EQ(c.Lesen().roh, CodeAntwort(f.code)) << f.name;
        EXPECT_EQ(lAnzahlProgramme.load(), 0) << f.name;
        EXPECT_EQ(DateiAnzahl(), 0u) << f.name;
        EXPECT_EQ(bPcDownloadAktiv.load(), 0) << f.name;
        Bedient(c, f.name);
    }
    // Held while reading the transfer buffer, so the server thread cannot be writing it at the
    // same time.
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammAenderung);
    // Samples every 4096th byte. After the buffer was filled with 'B', zeros show that the refused
    // streams were wiped.
    for (size_t i = 0; i < sizeof acUebertragungsPuffer; i += 4096) ASSERT_EQ(acUebertragungsPuffer[i], 0) << i;
}

TEST_F(PcServer, AClientThatLeavesMidDownloadIsForgottenAndTheNextIsServed) {
    {
        // Scoped so the destructor closes the socket in the middle of the stream.
        Client c(port);
        ASSERT_EQ(c.Frage(Anfrage(true, 1, 0, DateiText("HALB.ZNC"))).roh, Quittung());
        // STX and 10,000 of the 20,000 generated bytes, with no ETX or EOT.
        c.Senden(std::string(1, STX) + GrossesProgramm(20000).substr(0, 10000));
    }  // closed without EOT
    // The server accepts this client only after it has dropped the first, since it serves one
    // connection at a time.
    Client naechster(port);
    Bedient(naechster, "after a lost download");
    EXPECT_EQ(bPcDownloadAktiv.load(), 0);
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
    EXPECT_EQ(DateiAnzahl(), 0u);
    // Zero again because a client is connected once more.
    EXPECT_EQ(bPcNichtVerbunden.load(), 0);
    // The announcement of the lost client is gone: the same name can be announced again.
    EXPECT_EQ(Herunterladen(naechster, "HALB.ZNC", "END\r").second.roh, Quittung());
}

TEST_F(PcServer, ASilentClientGivesWayToAWaitingOne) {
    // 200 ms of silence lets a waiting client take over.
    lPcLeerlaufZeitMs = 200;
    Client stumm(port);
    ASSERT_TRUE(stumm.Verbunden());
    Bedient(stumm, "first client");
    // A second tool waits in the listen queue; once the first has been silent
    // long enough, the second takes over.
    Client zweiter(port);
    // This blocks until the server has dropped the silent client and accepted this one.
    Bedient(zweiter, "second client");
    EXPECT_TRUE(stumm.VomServerGeschlossen());

    // A download that stalls is abandoned and its connection closed.
    lPcDownloadStilleMs = 300;
    lPcLeerlaufZeitMs = 100000;
    ASSERT_EQ(zweiter.Frage(Anfrage(true, 1, 0, DateiText("STOCKT.ZNC"))).roh, Quittung());
    // An unfinished stream; after 300 ms without bytes the server closes the connection.
    zweiter.Senden(std::string(1, STX) + "END");
    EXPECT_TRUE(zweiter.VomServerGeschlossen());
    Client dritter(port);
    Bedient(dritter, "after a stalled download");
    // The stalled download left no program behind.
    EXPECT_EQ(lAnzahlProgramme.load(), 0);
}

// A download whose text is still arriving is the tool's work: a second tool
// waiting to connect does not cut it off, however long the text takes, and
// is served once the first has gone.
TEST_F(PcServer, ADownloadStillSendingKeepsItsConnectionWhileAnotherToolWaits) {
    // An idle limit of 1.5 s, against a download that runs for about 4 s.
    lPcLeerlaufZeitMs = 1500;
    Client erster(port);
    ASSERT_EQ(erster.Frage(Anfrage(true, 1, 0, DateiText("LANGSAM.ZNC"))).roh, Quittung());
    Client zweiter(port);
    ASSERT_TRUE(zweiter.Verbunden());  // accepted by the system's listen queue
    // The request waits, unread, until the server turns to this connection.
    ASSERT_TRUE(zweiter.Senden(Anfrage(false, 15, 0, "")));
    // About four seconds of text, a line every 50 ms: well past the idle time.
    std::string text;
    ASSERT_TRUE(erster.Senden(std::string(1, STX)));
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    // About 80 lines at 50 ms each; every send must succeed, which proves the connection stayed
    // open.
    for (int i = 0; std::chrono::steady_clock::now() < ende; ++i) {
        const std::string zeile = "N1:=" + std::to_string(i) + "\r";
        text += zeile;
        ASSERT_TRUE(erster.Senden(zeile)) << "the first tool lost its connection after line " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    text += "END\r";
    // The last line followed by ETX and EOT ends the stream.
    erster.Senden(std::string("END\r") + ETX + EOT);
    EXPECT_EQ(erster.Lesen().roh, Quittung());
    const int32_t zeile = SucheProgrammIndex("LANGSAM");
    ASSERT_GE(zeile, 0);
    // Only the prefix is compared, since the file may hold bytes after the text.
    EXPECT_EQ(Inhalt(Datei("LANGSAM.ZNC")).substr(0, text.size()), text);
    // Closing the first connection lets the server take the waiting one, whose queued request is
    // then answered.
    erster.Schliessen();
    EXPECT_EQ(zweiter.Lesen().roh, WertAntwort(Betriebsart.load())) << "the waiting tool is served";
}

// The take-over counts the time since the last complete request: a tool that
// polls keeps the connection while another waits, one that only trickles
// bytes of a request gives way as a silent one does.
TEST_F(PcServer, AClientThatTricklesBytesGivesWayLikeASilentOne) {
    // An idle limit of 1 s; the 20 quick polls below each reset it with a complete request.
    lPcLeerlaufZeitMs = 1000;
    Client erster(port);
    ASSERT_TRUE(erster.Verbunden());
    Bedient(erster, "first client");
    Client zweiter(port);
    ASSERT_TRUE(zweiter.Verbunden());  // accepted by the system's listen queue
    ASSERT_TRUE(zweiter.Senden(Anfrage(false, 15, 0, "")));
    for (int i = 0; i < 20; ++i) Bedient(erster, "polling");
    // Waits only 50 ms; nothing arriving means the second client is still queued.
    EXPECT_FALSE(zweiter.Lesen(50).empfangen) << "a polling tool keeps the connection";

    // Now a byte at a time (each answered as a request without SOH or ETX).
    lPcLeerlaufZeitMs = 200;
    const std::string telegramm = Anfrage(false, 15, 0, "");
    bool gewichen = false;
    // Bounded at 1000 rounds so a server that never gives way ends the loop with a failure rather
    // than a hang.
    for (int i = 0; i < 1000 && !gewichen; ++i) {
        erster.Senden(std::string(1, telegramm[static_cast<size_t>(i) % 3]));
        // Waits up to 2 s for either a reply or a close by the server.
        const Antwort a = erster.Lesen(2000);
        gewichen = a.geschlossen;
        if (!gewichen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gewichen) << "the trickling tool kept the connection";
    EXPECT_EQ(zweiter.Lesen().roh, WertAntwort(Betriebsart.load())) << "the waiting tool is served";
}

TEST_F(PcServer, ASecondClientWaitsUntilTheFirstHasGone) {
    // Held in a unique_ptr so that reset closes the connection at a chosen point.
    auto erster = std::make_unique<Client>(port);
    Bedient(*erster, "first");
    Client zweiter(port);
    ASSERT_TRUE(zweiter.Verbunden());  // accepted by the system's listen queue
    zweiter.Senden(Anfrage(false, 15, 0, ""));
    // 300 ms without a reply shows that the queued client is not served.
    EXPECT_FALSE(zweiter.Lesen(300).empfangen);  // not served while the first is connected
    Bedient(*erster, "first again");
    erster.reset();
    // Served as soon as the first is gone; 1 is the state set in SetUp.
    EXPECT_EQ(zweiter.Lesen().roh, WertAntwort(1));
}

// ---- operating-state requests ----------------------------------------------------------------------

TEST_F(PcServer, StateRequestsActInTheStatesTheyAllowAndAreRefusedElsewhere) {
    // Each row sets the state, error number and axis count, then checks the reply and every flag a
    // state request may set.
    Client c(port);
    struct {
        uint32_t sub, zustand;
        int32_t fehler;
        uint32_t achsen;
        std::string antwort;
        const char* name;
    } const faelle[] = {
        {0, 12, 0, 1, WertAntwort(0), "stop in automatic"},
        {0, 1, 321, 1, WertAntwort(0), "stop with an error"},
        {2, 1, 0, 1, WertAntwort(0), "start in basic mode"},
        {2, 15, 0, 1, WertAntwort(0), "start in the stop path"},
        {2, 9, 0, 1, CodeAntwort(20), "start in basic mode with error"},
        {2, 20, 0, 1, CodeAntwort(20), "start while the tool moves axes"},
        {2, 1, 321, 1, CodeAntwort(20), "start with an error pending"},
        {1, 1, 321, 1, CodeAntwort(20), "manual mode with an error pending"},
        {1, 9, 0, 1, CodeAntwort(20), "manual mode in state 9"},
        {1, 1, 0, 0, CodeAntwort(20), "manual mode without axes"},
        {3, 1, 0, 1, WertAntwort(0), "slave request in basic mode"},
        {3, 33, 0, 1, WertAntwort(0), "slave request in slave mode"},
        {3, 12, 0, 1, CodeAntwort(20), "slave request in automatic"},
        {4, 1, 0, 1, CodeAntwort(19), "unknown request"},
    };
    for (const auto& f : faelle) {
        Betriebsart = f.zustand;
        Fehlernummer = f.fehler;
        Speichere(Systemkonfiguration.lAnzahlAchsen, f.achsen);
        cAutomatikStartAnforderung = 0;
        bPcManuellAnforderung = 0;
        MaschinenSteuerblock.abStopUrsache[STOPURSACHE_KONSOLE] = 0;
        MaschinenSteuerblock.abStopMerker[STOPMERKER_KONSOLE_START] = 0;
        MaschinenSteuerblock.lStopUrsache = 0;
        // The direction is not looked at.
        EXPECT_EQ(c.Frage(Anfrage(f.sub % 2 == 0, 6, static_cast<int>(f.sub), "")).roh, f.antwort) << f.name;
        const bool angenommen = f.antwort == WertAntwort(0);
        // Stop (sub 0) always sets the console stop cause and stop reason 3, even while an error
        // is pending.
        EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[STOPURSACHE_KONSOLE].load(), f.sub == 0 ? 1 : 0) << f.name;
        EXPECT_EQ(MaschinenSteuerblock.lStopUrsache.load(), f.sub == 0 ? 3u : 0u) << f.name;
        // An accepted start sets the start request to 5 and the console start marker; a refused
        // start sets neither.
        EXPECT_EQ(cAutomatikStartAnforderung.load(), f.sub == 2 && angenommen ? 5 : 0) << f.name;
        EXPECT_EQ(MaschinenSteuerblock.abStopMerker[STOPMERKER_KONSOLE_START].load(), f.sub == 2 && angenommen ? 1 : 0)
            << f.name;
        // Stays 0 in every row because all manual-mode rows here are refused.
        EXPECT_EQ(bPcManuellAnforderung.load(), 0) << f.name;
    }
}

TEST_F(PcServer, TheManualModeRequestIsAnsweredByTheManualModeOrWithdrawn) {
    // The tool talks from its own thread; this thread plays the operating-mode
    // thread on the simulated clock, which advances only while it waits.
    std::atomic<int> schritt{0};
    std::string antworten[3];
    std::thread werkzeug([&] {
        Client c(port);
        antworten[0] = c.Frage(Anfrage(true, 6, 1, "")).roh;
        schritt = 1;
        // Sub 7 with index 3 and value 99; the reply built below makes 7*1,000,000 + 3*1,000 + 99
        // = 7,003,099.
        antworten[1] = c.Frage(Anfrage(true, 10, 7, IndexWert(3, 99))).roh;
        schritt = 2;
        while (schritt.load() != 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A reply that never comes is not replaced by the previous one.
        antworten[2] = c.Frage(Anfrage(true, 10, 8, IndexWert(1, 1))).roh;
        schritt = 4;
    });
    const uint64_t start = SimulationsZeitMs();
    // The request for the manual mode: taken, state 20 entered, answered later.
    while (bPcManuellAnforderung.load() == 0) Sleep(1);
    bPcManuellAnforderung = 0;
    Betriebsart = 20;
    // Answers the pending class 6 request with an acknowledge only after the state has changed.
    PcAntwortQuittung(0);
    while (schritt.load() < 1) Sleep(1);
    // In state 20 a class 10 command goes to the manual mode, which builds the reply.
    while (PcAuftrag.bNeuesKommando.load() == 0) Sleep(1);
    PcAuftrag.bNeuesKommando = 0;
    // Encodes sub, index and value in the reply, so the tool can check that all three were passed
    // on.
    PcAntwortWert(0, PcAuftrag.lSubBefehl * 1000000 + PcAuftrag.lIndex * 1000 + PcAuftrag.lWert);
    while (schritt.load() < 2) Sleep(1);
    // The third command is never taken: code 21, and it is withdrawn so that
    // it cannot run later.
    lPcAntwortWartezeitMs = 200;
    schritt = 3;
    while (schritt.load() < 4) Sleep(1);
    werkzeug.join();
    // The simulated clock moved while this thread waited.
    EXPECT_GT(SimulationsZeitMs(), start);
    EXPECT_EQ(antworten[0], Quittung());
    EXPECT_EQ(antworten[1], WertAntwort(7003099));
    EXPECT_EQ(antworten[2], CodeAntwort(21));
    // The timed-out command was withdrawn, so no later pass can run it.
    EXPECT_EQ(PcAuftrag.bNeuesKommando.load(), 0);
    // A fresh connection shows the server still serves after the missing reply.
    Client c(port);
    Bedient(c, "after the missing reply");
}

TEST_F(PcServer, CommandsFollowTheOperatingState) {
    Client c(port);
    struct {
        uint32_t zustand, sub;
        std::string antwort;
        // The expected PC stop cause and slave-stop flag for the row.
        int stopPc, slaveStop;
    } const faelle[] = {
        {12, 65, WertAntwort(0), 1, 0},
        {12, 64, CodeAntwort(19), 0, 0},
        {0x10C, 65, WertAntwort(0), 1, 0},  // the low byte of the state counts
        {33, 65, WertAntwort(0), 0, 1},
        {33, 129, WertAntwort(0), 0, 1},
        {33, 1, CodeAntwort(19), 0, 0},
        {1, 65, CodeAntwort(20), 0, 0},
        {9, 65, CodeAntwort(20), 0, 0},
    };
    for (const auto& f : faelle) {
        Betriebsart = f.zustand;
        MaschinenSteuerblock.abStopUrsache[STOPURSACHE_PC_QUITT] = 0;
        bSlaveStopAnforderung = 0;
        // Set to 1 so the test can see that an accepted slave stop clears it.
        bSlaveStartAnforderung = 1;
        EXPECT_EQ(c.Frage(Anfrage(true, 10, static_cast<int>(f.sub), IndexWert(1, 0))).roh, f.antwort)
            << f.zustand << "/" << f.sub;
        EXPECT_EQ(MaschinenSteuerblock.abStopUrsache[STOPURSACHE_PC_QUITT].load(), f.stopPc) << f.zustand;
        EXPECT_EQ(bSlaveStopAnforderung.load(), f.slaveStop) << f.zustand;
        EXPECT_EQ(bSlaveStartAnforderung.load(), f.slaveStop ? 0 : 1) << f.zustand;
    }
    // Class 15 reports whatever state is set, here 17.
    Betriebsart = 17;
    EXPECT_EQ(c.Frage(Anfrage(false, 15, 0, "")).roh, WertAntwort(17));
}

TEST_F(PcServer, ReinitialisationWaitsForTheOperatingModeThread) {
    Client c(port);
    // Plays the operating-mode thread: it waits for the reinit flag, passes through state 0, then
    // clears the flag and returns to state 1. The server's acknowledge only comes after that.
    std::thread betriebsart([] {
        while (bNeuinitialisierungAnforderung.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Betriebsart = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bNeuinitialisierungAnforderung = 0;
        Betriebsart = 1;
    });
    EXPECT_EQ(c.Frage(Anfrage(true, 0, 5, IndexWert(1, 0))).roh, Quittung());
    betriebsart.join();
    // Nobody takes it: code 21, and the request does not linger.
    lPcNeuinitialisierungWartezeitMs = 100;
    EXPECT_EQ(c.Frage(Anfrage(true, 0, 5, IndexWert(1, 0))).roh, CodeAntwort(21));
    EXPECT_EQ(bNeuinitialisierungAnforderung.load(), 0);
    // Read direction, and any class 0 request outside states 1, 4 and 9.
    EXPECT_EQ(c.Frage(Anfrage(false, 0, 5, Index(1))).roh, CodeAntwort(20));
    // State 10 is outside 1, 4 and 9, so any class 0 request is refused with 20.
    Betriebsart = 10;
    EXPECT_EQ(c.Frage(Anfrage(true, 0, 5, IndexWert(1, 0))).roh, CodeAntwort(20));
    EXPECT_EQ(c.Frage(Anfrage(false, 0, 8, Index(1))).roh, CodeAntwort(20));
    EXPECT_EQ(bNeuinitialisierungAnforderung.load(), 0);
}

TEST_F(PcServer, TheEndRequestEndsTheProgramWhenTheToolHasGone) {
    {
        // Scoped so the connection ends before the next client connects.
        Client c(port);
        EXPECT_EQ(c.Frage(Anfrage(false, 0, 1, Index(1))).roh, CodeAntwort(20));
        // The write is accepted and marks the program end as requested, but nothing quits while
        // the tool is connected.
        EXPECT_EQ(c.Frage(Anfrage(true, 0, 1, IndexWert(1, 0))).roh, Quittung());
        EXPECT_EQ(bProgrammEndeAngefordert.load(), 1);
        Bedient(c, "still connected");
        EXPECT_FALSE(QuitGepostet());
    }
    Client naechster(port);
    // The server serves one connection at a time, so this reply proves the first connection has
    // been wound up.
    Bedient(naechster, "next client");  // the first connection has certainly ended
    EXPECT_TRUE(QuitGepostet());
    EXPECT_EQ(bProgrammEndeAngefordert.load(), 0);
}

// ---- system values -------------------------------------------------------------------------------------

TEST_F(PcServer, SystemValuesAnswerFromTheConfiguration) {
    Client c(port);
    // Each value below is read back through a class 0 sub in the table.
    Speichere(Systemkonfiguration.lSystemWert7, 7);
    Speichere(Systemkonfiguration.lAnzahlAchsen, 3);
    Speichere(Systemkonfiguration.AntriebsTypInKonfiguration[15], 23);
    Speichere(Systemkonfiguration.lAnzahlComPorts, 2);
    Speichere(Systemkonfiguration.lSystemWert22, 2);
    // Sub 11 with index 3 reads element 2; indexes in these requests are one more than the array
    // position.
    atMCSD[2].lVersionsKennungAntriebsParamter = 0x1234;
    // Read through sub 10 with index 1.
    atMCSD[0].lIdentitaetWort = 0xCAFE;
    // Node entry 48 is requested as index 49.
    tCanKnotenEintrag& e = Systemkonfiguration.CanKnotenEintrag[48];
    std::memset(&e, 0, sizeof e);
    std::strcpy(e.acGeraeteName, "PNOZ");
    e.lProduktCode = 77;
    e.wBlockAnzahl[0] = 2;
    // Sub 80 expects 2 + 2*3 = 8 from blocks 0 and 2; block 6 answers sub 84 with 4.
    e.wBlockAnzahl[2] = 3;
    e.wBlockAnzahl[6] = 4;
    e.wSonderklemmeTyp2 = 5101;
    // Entry 0 is cleared, so its name reads as "---" under index 1.
    std::memset(&Systemkonfiguration.CanKnotenEintrag[0], 0, sizeof e);
    struct {
        bool schreiben;
        int sub;
        uint32_t index, wert;
        std::string antwort;
    } const faelle[] = {
        {false, 7, 1, 0, WertAntwort(7)},
        {false, 8, 1, 0, WertAntwort(3)},
        {false, 9, 16, 0, WertAntwort(23)},
        {false, 9, 17, 0, CodeAntwort(41)},
        {false, 10, 1, 0, WertAntwort(0xCAFE)},
        {false, 11, 3, 0, WertAntwort(0x1234)},
        {true, 8, 1, 0, CodeAntwort(20)},
        {false, 16, 1, 0, WertAntwort(0)},
        {true, 36, 1, 0, WertAntwort(0)},
        {false, 2, 1, 0, CodeAntwort(20)},
        {false, 12, 1, 0, CodeAntwort(19)},
        {false, 87, 1, 0, CodeAntwort(19)},
        {true, 22, 1, 5, CodeAntwort(41)},
        {true, 22, 1, 4, WertAntwort(4)},
        {false, 22, 1, 0, WertAntwort(4)},
        {false, 32, 1, 0, WertAntwort(4)},
        {false, 33, 1, 0, WertAntwort(2)},
        {false, 64, 49, 0, TextAntwort("PNOZ")},
        {false, 64, 1, 0, TextAntwort("---")},
        {true, 64, 49, 0, CodeAntwort(20)},
        {false, 67, 49, 0, WertAntwort(77)},
        {false, 80, 49, 0, WertAntwort(2 + 2 * 3)},
        {false, 84, 49, 0, WertAntwort(4)},
        {false, 86, 49, 0, WertAntwort(5101)},
        {true, 67, 49, 0, CodeAntwort(20)},
    };
    // All rows use class 0, with index and value packed by IndexWert.
    for (const auto& f : faelle) {
        EXPECT_EQ(c.Frage(Anfrage(f.schreiben, 0, f.sub, IndexWert(f.index, f.wert))).roh, f.antwort)
            << f.sub << "/" << f.index;
    }
    // The write of 4 under sub 22 reached the configuration; the write of 5 before it was refused
    // with 41.
    EXPECT_EQ(Lade(Systemkonfiguration.lSystemWert22), 4u);

    // Sub 0 returns the identity text, which holds the memory size set in SetUp.
    const Antwort kennung = c.Frage(Anfrage(false, 0, 0, Index(1)));
    ASSERT_TRUE(kennung.Ok());
    EXPECT_EQ(kennung.daten.rfind("TORVEX Vaduv", 0), 0u) << kennung.daten;
    EXPECT_NE(kennung.daten.find(",BOOT ---,EPROM ---,RAM 2000000 Byte,Serien-Nummer   "), std::string::npos)
        << kennung.daten;
    EXPECT_NE(kennung.daten.find(",CPU-Hardware V0.0,TORVEX V6.25,"), std::string::npos) << kennung.daten;
}

// ---- files and names -----------------------------------------------------------------------------------

TEST_F(PcServer, ProgramsAreDeletedUnlessASlotRunsThem) {
    Client c(port);
    ASSERT_EQ(Herunterladen(c, "WEG.ZNC", "END\r").second.roh, Quittung());
    ASSERT_EQ(Herunterladen(c, "LAEUFT.ZNC", "END\r").second.roh, Quittung());
    ASSERT_EQ(DateiAnzahl(), 2u);
    // Marks slot 0 as busy running LAEUFT, so any request to change that program is refused with
    // 21.
    atAblauf[0].bBelegt = 1;
    std::strcpy(atAblaufKontext[0].acName, "LAEUFT");

    EXPECT_EQ(c.Frage(Anfrage(true, 1, 2, DateiText("LAEUFT.ZNC"))).roh, CodeAntwort(21));
    EXPECT_GE(SucheProgrammIndex("LAEUFT"), 0);
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 2, DateiText("WEG.ZNC"))).roh, Quittung());
    EXPECT_LT(SucheProgrammIndex("WEG"), 0);
    EXPECT_FALSE(std::filesystem::exists(Datei("WEG.ZNC")));
    // Deleting it a second time finds nothing: 82.
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 2, DateiText("WEG.ZNC"))).roh, CodeAntwort(82));
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 2, DateiText("LAEUFT.ZNC"))).roh, CodeAntwort(20));
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 1, DateiText("WEG.ZNC"))).roh, CodeAntwort(82));
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 1, DateiText("LAEUFT.ZNC"))).roh, CodeAntwort(21));
    // Freed here because SetUp does not reset the slots.
    atAblauf[0].bBelegt = 0;
}

// Every request that names a program reads the name by the download's rule
// (a blank ends it, it is upper-cased): what a download stored under "a b"
// is read, named as the automatic program and deleted under the same name.
TEST_F(PcServer, EveryRequestTakesAProgramNameByTheDownloadsRule) {
    Client c(port);
    // The blank ends the name and the name is upper-cased, so "a b" is stored as A.
    ASSERT_EQ(Herunterladen(c, "a b.ZNC", "N1:=5\rEND\r").second.roh, Quittung());
    ASSERT_EQ(SucheProgrammIndex("A"), 0);
    ASSERT_TRUE(std::filesystem::exists(Datei("A.ZNC")));

    EXPECT_EQ(c.Frage(Anfrage(false, 1, 1, DateiText("a B.ZNC"))).roh, TextAntwort("N1:=5\rEND\r"));
    // Sub 16 in write direction names the automatic program; name and type are stored apart.
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 16, DateiText("a b.ZNC"))).roh, Quittung());
    EXPECT_STREQ(ProgrammNamen[PN_AUTOMATIK].acName, "A");
    EXPECT_STREQ(ProgrammNamen[PN_AUTOMATIK].acTyp, "ZNC");
    // A name no program can carry: nothing found, and no slot names it.
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 1, DateiText("A*.ZNC"))).roh, CodeAntwort(82));
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 2, DateiText("A*.ZNC"))).roh, CodeAntwort(82));
    // Sub 17 checks the name first and refuses an invalid one with 87.
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 17, DateiText("A*.ZNC"))).roh, CodeAntwort(87));
    // An empty name is accepted and clears the stop slot.
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 17, DateiText(""))).roh, Quittung());  // clears the slot
    EXPECT_STREQ(ProgrammNamen[PN_STOP].acName, "");

    // "A B" reduces to A as well, so this deletes both the row and the file.
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 2, DateiText("A B.ZNC"))).roh, Quittung());
    EXPECT_EQ(SucheProgrammIndex("A"), -1);
    EXPECT_FALSE(std::filesystem::exists(Datei("A.ZNC")));
}

TEST_F(PcServer, NameSlotsTextsAndFiguresReadBackAsWritten) {
    Client c(port);
    // A stored program P, for the metadata requests below.
    ASSERT_EQ(Herunterladen(c, "P.ZNC", "END\r").second.roh, Quittung());
    struct {
        int sub;
        std::string geschrieben, gelesen;
    } const faelle[] = {
        {16, "AUTO.ZNC", "AUTO.ZNC"},
        {17, "HALT.ZNC", "HALT.ZNC"},
        {21, "GRUND", "GRUND."},
        {32, "WEITERER_NAME_MIT_20.ZNCX", "WEITERER_NAME_MIT_20.ZNC"},
        {19, "WEITERER_NAME_MIT_21Z.ZNC", "WEITERER_NAME_MIT_21."},
        {20, "PARAMETERSATZ_MIT_LANGEM_NAMEN.PAR", "PARAMETERSATZ_MIT_LAN"},
        {48, "Notiz eins", "Notiz eins"},
        {52, std::string(60, 'n'), std::string(40, 'n')},
        {53, "1", "1"},
        {54, "-12345", "-12345"},
        {65, "MERK.ZNC", "MERK"},
        {71, "LETZT", "LETZT"},
    };
    for (const auto& f : faelle) {
        // Reset before each write; an accepted write sets it to 10, which arms a save.
        KonfigSpeicherZaehler = 0;
        EXPECT_EQ(c.Frage(Anfrage(true, 1, f.sub, DateiText(f.geschrieben))).roh, Quittung()) << f.sub;
        EXPECT_EQ(KonfigSpeicherZaehler.load(), 10) << f.sub;
        // A read changes nothing and arms no save.
        KonfigSpeicherZaehler = 0;
        const Antwort a = c.Frage(Anfrage(false, 1, f.sub, DateiText("")));
        EXPECT_EQ(a.roh, TextAntwort(f.gelesen)) << f.sub;
        EXPECT_EQ(KonfigSpeicherZaehler.load(), 0) << f.sub;
    }
    EXPECT_STREQ(ProgrammNamen[PN_AUTOMATIK].acName, "AUTO");
    EXPECT_STREQ(ProgrammNamen[PN_AUTOMATIK].acTyp, "ZNC");
    EXPECT_STREQ(ProgrammNamen[PN_STOP].acName, "HALT");
    EXPECT_STREQ(ProgrammNamen[PN_GRUNDSTELLUNG].acName, "GRUND");
    EXPECT_STREQ(Konfiguration.PcProgrammNamen[0].acName, "MERK");

    // Metadata files: written, read back; a missing one reads as empty.
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 9, DateiText("P.ZNC Beschreibung von P"))).roh, Quittung());
    // The metadata file is named after the program with .txt; only its first 17 bytes are
    // compared.
    EXPECT_EQ(Inhalt(Metadatei("P.txt")).substr(0, 17), "Beschreibung von ");
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 9, DateiText("P.ZNC"))).roh, TextAntwort("Beschreibung von P"));
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 9, DateiText("NEU.ZNC"))).roh, TextAntwort(""));
    // A name with backslash and dots is refused as invalid with 87.
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 9, DateiText("..\\x.ZNC boese"))).roh, CodeAntwort(87));
    // A metadata file that cannot be written answers 21, not an acknowledge,
    // and the old text stays.
    DateiSchreibFehlerSetzen("FlashDrv\\TORVEX\\PROGRAMMEMETADATEN\\P.txt", ENOSPC);
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 9, DateiText("P.ZNC Neu"))).roh, CodeAntwort(21));
    DateiSchreibFehlerSetzen("", 0);
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 9, DateiText("P.ZNC"))).roh, TextAntwort("Beschreibung von P"));

    // Memory figures, streamed as eight nibble characters.
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 5, DateiText(""))).roh, TextAntwort(Nibbles(FreierProgrammSpeicher() / 2, 8)));
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 7, DateiText(""))).roh, TextAntwort(Nibbles(SummeProgrammTexte(), 8)));
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 8, DateiText(""))).roh, TextAntwort(Nibbles(SummeProgrammCode(), 8)));
    EXPECT_EQ(c.Frage(Anfrage(true, 1, 7, DateiText(""))).roh, CodeAntwort(20));
    EXPECT_EQ(c.Frage(Anfrage(false, 1, 10, DateiText(""))).roh, CodeAntwort(19));
    // Sub 255 dumps the directory; the program P shows up in it.
    const Antwort dump = c.Frage(Anfrage(false, 1, 255, DateiText("")));
    EXPECT_TRUE(dump.Ok());
    EXPECT_NE(dump.daten.find('P'), std::string::npos);
}

// ---- configuration report ------------------------------------------------------------------------------

TEST_F(PcServer, ConfigurationReportSummarisesOnlyWhenModulesWereFound) {
    // Clears all module and drive types, then gives two drives type 15, so the report counts two
    // axes.
    for (auto& m : atMCSD) m.lType = 0;
    for (auto& a : atA) a.lAntriebstyp = 0;
    atA[0].lAntriebstyp = 15;
    atA[1].lAntriebstyp = 15;
    Speichere(Systemkonfiguration.lAnzahlZaehlerKanaele, 2);

    // Builds the report straight into the reply buffer without a client; Zerlegen parses it like a
    // reply.
    KonfigurationsInfoText();
    std::string bericht(PcAntwortPuffer, PcAntwortLaenge());
    Antwort a = Zerlegen(bericht);
    ASSERT_TRUE(a.Ok()) << bericht;
    EXPECT_NE(a.daten.find("A (ID)  1 : "), std::string::npos);
    EXPECT_NE(a.daten.find("A (ID)  2 : "), std::string::npos);
    EXPECT_NE(a.daten.find("\n\nTORVEX :-\n"), std::string::npos) << a.daten;
    EXPECT_NE(a.daten.find("SCREEN.0     IP-Adresse: "), std::string::npos);
    EXPECT_NE(a.daten.find("Datenserver  IP-Adresse: "), std::string::npos);

    // Module 16 is reported as ID 17; its four A/D converters and three input blocks show up
    // below.
    atMCSD[16].lType = 1;
    atMCSD[16].wAnzahlAdWandler = 4;
    atMCSD[16].wAnzahlDigitalEinBloecke = 3;
    Systemkonfiguration.CanKnotenEintrag[16].wBlockAnzahl[0] = 2;
    KonfigurationsInfoText();
    a = Zerlegen(std::string(PcAntwortPuffer, PcAntwortLaenge()));
    ASSERT_TRUE(a.Ok());
    EXPECT_NE(a.daten.find("ID 17 : "), std::string::npos);
    EXPECT_NE(a.daten.find("  - dig.EIN-Bl\xF6" "cke : 3 / [2]\n"), std::string::npos) << a.daten;
    // Axes 2 from the two drives, A/D 4 from module 16, D/A 0, and counters 2 from the channel
    // count.
    EXPECT_NE(a.daten.find("\nAnzahl Achsen     : 2\nAnzahl AD-Wandler : 4\nAnzahl DA-Wandler : 0\nAnzahl Counter    : 2\n"),
              std::string::npos)
        << a.daten;

    // Every node kind names its device and vendor under its head line.
    std::strcpy(Systemkonfiguration.CanKnotenEintrag[0].acGeraeteName, "ACHSE-A");
    Systemkonfiguration.CanKnotenEintrag[0].lHerstellerId = 11;
    std::strcpy(Systemkonfiguration.CanKnotenEintrag[16].acGeraeteName, "EA-B");
    Systemkonfiguration.CanKnotenEintrag[16].lHerstellerId = 22;
    atMCSD[32].lType = 1;
    std::strcpy(Systemkonfiguration.CanKnotenEintrag[32].acGeraeteName, "RFID-C");
    Systemkonfiguration.CanKnotenEintrag[32].lHerstellerId = 33;
    atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS].lType = 10;
    std::strcpy(Systemkonfiguration.CanKnotenEintrag[KNOTEN_INDEX_SICHERHEITSRELAIS].acGeraeteName, "PNOZ-D");
    Systemkonfiguration.CanKnotenEintrag[KNOTEN_INDEX_SICHERHEITSRELAIS].lHerstellerId = 44;
    KonfigurationsInfoText();
    a = Zerlegen(std::string(PcAntwortPuffer, PcAntwortLaenge()));
    ASSERT_TRUE(a.Ok());
    for (const auto& [kopf, geraet] : {std::pair<std::string, std::string>{"A (ID)  1 : ", "ACHSE-A\n  Vendor-ID  : 11\n"},
                                       {"ID 17 : ", "EA-B\n  Vendor-ID  : 22\n"},
                                       {"ID 33 : ", "RFID-C\n  Vendor-ID  : 33\n"},
                                       {"ID 53 : ", "PNOZ-D\n  Vendor-ID  : 44\n"}}) {
        const size_t k = a.daten.find(kopf);
        ASSERT_NE(k, std::string::npos) << kopf << a.daten;
        // The first device line after the head line.
        const size_t g = a.daten.find("\n  DeviceName : ", k);
        ASSERT_NE(g, std::string::npos) << kopf;
        // The device line must come right after the head line.
        EXPECT_EQ(a.daten.find('\n', k), g) << kopf;  // the device name follows the head line
        // Skipping 16 characters passes "\n  DeviceName : " (1 + 2 + 10 + 3).
        EXPECT_EQ(a.daten.substr(g + 16, geraet.size()), geraet) << kopf;
    }
    // Put back by hand because SetUp does not reset these tables, and later tests would see them.
    atMCSD[KNOTEN_INDEX_SICHERHEITSRELAIS].lType = 0;
    atMCSD[32].lType = 0;
    for (int i : {0, 16, 32, KNOTEN_INDEX_SICHERHEITSRELAIS}) {
        Systemkonfiguration.CanKnotenEintrag[i].acGeraeteName[0] = 0;
        Systemkonfiguration.CanKnotenEintrag[i].lHerstellerId = 0;
    }
    atMCSD[16].lType = 0;
    for (auto& x : atA) x.lAntriebstyp = 0;
}

}  // namespace
