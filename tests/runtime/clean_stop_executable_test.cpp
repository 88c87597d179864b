// The clean stop of the whole controller (the real executable in a child
// process): the exit that shuts its servers down says nothing false, and no
// server answers a request once the exit has begun.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "executable_fixture.h"
#include "modbus/modbus_test_hilfen.h"
#include "service/pc_client.h"
#include "slow_storage.h"

namespace {

using namespace steuerungsprozess;
using Uhr = std::chrono::steady_clock;

// The lines the status display wrote from `ab` on (stdout is a pipe here:
// every changed field gives one line "field: text").
std::vector<std::string> ZeilenAb(const std::string& aus, size_t ab) {
    std::vector<std::string> zeilen;
    size_t anfang = ab;
    while (anfang < aus.size()) {
        const size_t ende = aus.find('\n', anfang);
        zeilen.push_back(aus.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang));
        if (ende == std::string::npos) break;
        anfang = ende + 1;
    }
    return zeilen;
}

// A text of a failure: the servers' message boxes and status texts, an
// error of the controller ("Störung" and its text in the status lines).
bool Fehlertext(const std::string& zeile) {
    for (const char* wort :
         {"in die Hose", "Fehler", "fehler", "error", "Error", "failed", "St\xC3\xB6rung", "TIME OUT"}) {
        if (zeile.find(wort) != std::string::npos) return true;
    }
    return false;
}

// The message box's text the display showed last (empty when none).
std::string LetzteMeldungszeile(const std::string& aus) {
    const size_t anfang = aus.rfind("messages: ");
    if (anfang == std::string::npos) return {};
    const size_t ende = aus.find('\n', anfang);
    return aus.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang);
}

enum class Gast { Keiner, PcWerkzeugKamUndGing, ModbusClientVerbunden };

// SIGTERM and SIGINT, with no client, after a PC tool came and went, and
// with a Modbus client connected: the exit ends with 0, says nothing on
// stderr, and the status display's lines from the signal on carry no failure
// (the message box shows none either).
TEST(SaubererHalt, TheExitReportsNoFailureOfAServerItShutDown) {
    struct tFall {
        const char* name;
        int signal;
        Gast gast;
    };
    const tFall faelle[] = {
        {"SIGTERM, no client", SIGTERM, Gast::Keiner},
        {"SIGINT, no client", SIGINT, Gast::Keiner},
        {"SIGTERM, after a PC tool", SIGTERM, Gast::PcWerkzeugKamUndGing},
        {"SIGINT, after a PC tool", SIGINT, Gast::PcWerkzeugKamUndGing},
        {"SIGTERM, a Modbus client connected", SIGTERM, Gast::ModbusClientVerbunden},
        {"SIGINT, a Modbus client connected", SIGINT, Gast::ModbusClientVerbunden},
    };
    const std::string ordner = KindOrdner("sauberer_halt");
    const uint16_t pcPort = static_cast<uint16_t>(PortBasisWert() + 11000);
    for (const tFall& f : faelle) {
        SCOPED_TRACE(f.name);
        Kind kind;
        StartenBisGrundstellung(kind, ordner);
        if (HasFatalFailure()) return;
        modbus_test::Client modbus(static_cast<uint16_t>(PortBasisWert() + 11001), modbus_test::LOOPBACK, 50);
        if (f.gast == Gast::PcWerkzeugKamUndGing) {
            pcclient::Client werkzeug(pcPort);
            ASSERT_TRUE(werkzeug.Verbunden());
            ASSERT_TRUE(werkzeug.Frage(pcclient::Anfrage(false, 7, 0, pcclient::IndexWert(33, 0)), 5000).Ok());
            werkzeug.Schliessen();
        } else if (f.gast == Gast::ModbusClientVerbunden) {
            ASSERT_TRUE(modbus.Verbunden());
            ASSERT_EQ(NLesen(modbus, 1, 2).size(), 2u);
        }
        // What the display draws until now belongs to the run, not to the exit.
        kind.Abholen(400);
        const size_t ab = kind.ausText.size();
        const size_t errAb = kind.errText.size();
        ASSERT_EQ(kill(kind.pid, f.signal), 0);
        const int status = kind.Warten(30);
        kind.LesenBis([] { return false; }, 2);  // the rest of both pipes
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << kind.errText;
        EXPECT_EQ(kind.errText.substr(errAb), "");
        for (const std::string& zeile : ZeilenAb(kind.ausText, ab)) EXPECT_FALSE(Fehlertext(zeile)) << zeile;
        EXPECT_FALSE(Fehlertext(LetzteMeldungszeile(kind.ausText))) << LetzteMeldungszeile(kind.ausText);
    }
}

// A Modbus connection whose worker is held inside the request gate: it
// sends read requests and never reads a reply, so the worker ends up waiting
// in the send of a reply (its receive buffer is small). Returns the socket
// once the controller takes no further request bytes (-1 when it never
// stops taking them).
int ModbusAnfrageFesthalten(uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int klein = 4096;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &klein, sizeof klein);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &klein, sizeof klein);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(modbus_test::LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    // 120 registers of unit 100 (249 bytes of reply) per request, sent as
    // one stream (a send may take part of a request).
    const modbus_test::Bytes anfrage = modbus_test::Anfrage(UNIT_N_REGISTER, 3, 0, 120);
    modbus_test::Bytes strom;
    for (int k = 0; k < 100; ++k) strom.insert(strom.end(), anfrage.begin(), anfrage.end());
    size_t versatz = 0;  // within the first request of the stream
    const auto ende = Uhr::now() + std::chrono::seconds(20);
    auto ruhig = Uhr::now();
    while (Uhr::now() < ende) {
        const ssize_t n = send(s, strom.data() + versatz, strom.size() - versatz, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            versatz = (versatz + static_cast<size_t>(n)) % anfrage.size();
            ruhig = Uhr::now();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        // No room: the worker has stopped reading; once that has lasted a
        // while, it waits in its send.
        if (Uhr::now() - ruhig > std::chrono::milliseconds(500)) return s;
        usleep(10000);
    }
    close(s);
    return -1;
}

// A PC tool writes a general parameter as fast as it is answered while the
// controller is stopped, and a Modbus request is held inside its server for
// the whole of the exit's wait (1 s): the PC server answers nothing once the
// exit has begun, although the exit still waits for the Modbus request. The
// writes answered after the signal are only those that raced it (the exit
// begins within moments of it); a PC server whose gate stayed open during
// the Modbus wait answers for the whole second.
TEST(SaubererHalt, NoServerAnswersOnceTheExitHasBegunWhileItWaitsForAnotherServer) {
    using namespace pcclient;
    const std::string ordner = KindOrdner("sauberer_halt_tore");
    const uint16_t pcPort = static_cast<uint16_t>(PortBasisWert() + 11000);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Kind kind;
        StartenBisGrundstellung(kind, ordner);
        if (HasFatalFailure()) return;
        const int gehalten = ModbusAnfrageFesthalten(static_cast<uint16_t>(PortBasisWert() + 11001));
        ASSERT_GE(gehalten, 0) << "the Modbus server kept taking requests";
        std::atomic<int> antworten{0};
        std::atomic<Uhr::rep> letzteAntwort{0};
        std::thread schreiber([&] {
            Client werkzeug(pcPort);
            for (uint32_t w = 1;; ++w) {
                if (!werkzeug.Frage(Anfrage(true, 7, 0, IndexWert(33, w)), 3000).Ok()) return;
                letzteAntwort = Uhr::now().time_since_epoch().count();
                ++antworten;
            }
        });
        kind.LesenBis([&] { return antworten.load() >= 50; }, 20);
        ASSERT_GE(antworten.load(), 50);
        const Uhr::time_point signalZeit = Uhr::now();
        ASSERT_EQ(kill(kind.pid, signal), 0);
        const int status = kind.Warten(30);
        const auto endeMs = std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now() - signalZeit).count();
        schreiber.join();
        close(gehalten);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << kind.errText;
        // The held request kept the exit waiting for its whole bound.
        EXPECT_GE(endeMs, 1000);
        const auto letzteMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  Uhr::time_point(Uhr::duration(letzteAntwort.load())) - signalZeit)
                                  .count();
        EXPECT_LT(letzteMs, 500) << "the PC server answered a write " << letzteMs << " ms after the signal";
        EXPECT_EQ(kind.errText, "");
    }
}

// The automatic runs a program when the controller is stopped, and a Modbus
// request held inside its server keeps the exit waiting for its whole bound:
// the panel's console, whose requests the exit refuses from its start, is
// silent for longer than the console watchdog's time, and that is no
// failure of the console (no error 100 "DArez-Oberfläche TIME OUT").
TEST(SaubererHalt, TheConsoleSilencedByTheExitIsNoFailure) {
    using namespace pcclient;
    const uint16_t pcPort = static_cast<uint16_t>(PortBasisWert() + 11000);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string ordner = KindOrdner(signal == SIGTERM ? "sauberer_halt_automatik_term"
                                                                : "sauberer_halt_automatik_int");
        Kind kind;
        StartenBisGrundstellung(kind, ordner);
        if (HasFatalFailure()) return;
        {
            Client werkzeug(pcPort);
            ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("START.ZNC"))).Ok());
            const Antwort geladen = werkzeug.Frage(ProgrammStrom("$L\rN21:=N21+1\rJMP L\rEND\r"));
            ASSERT_TRUE(geladen.Ok()) << geladen.code;
            ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 6, 2, "")).Ok());
        }
        ASSERT_TRUE(kind.LesenBis([&kind] { return LetzterZustand(kind.ausText) == "state: AUTOMATIK"; }, 20))
            << kind.ausText;
        const int gehalten = ModbusAnfrageFesthalten(static_cast<uint16_t>(PortBasisWert() + 11001));
        ASSERT_GE(gehalten, 0) << "the Modbus server kept taking requests";
        kind.Abholen(200);
        const size_t ab = kind.ausText.size();
        const size_t errAb = kind.errText.size();
        ASSERT_EQ(kill(kind.pid, signal), 0);
        const int status = kind.Warten(30);
        kind.LesenBis([] { return false; }, 2);  // the rest of both pipes
        close(gehalten);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << kind.errText;
        EXPECT_EQ(kind.errText.substr(errAb), "");
        for (const std::string& zeile : ZeilenAb(kind.ausText, ab)) EXPECT_FALSE(Fehlertext(zeile)) << zeile;
    }
}

// Whether the program `name` is in the store of the controller on `ordner`
// at its next start: listed to the PC tool, and its file there.
void ProgrammNachNeustart(const std::string& ordner, const std::string& name, bool& gelistet, bool& datei) {
    using namespace pcclient;
    Kind kind;
    StartenBisGrundstellung(kind, ordner);
    if (::testing::Test::HasFatalFailure()) return;
    {
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        const Antwort liste = werkzeug.Frage(Anfrage(false, 1, 3, DateiText("")));
        ASSERT_TRUE(liste.Ok()) << liste.roh;
        gelistet = liste.daten.find(name + ",") != std::string::npos;
    }
    datei = std::filesystem::exists(ordner + "/FlashDrv/TORVEX/PROGRAMME/" + name);
    Beenden(kind);
}

// A download announced before SIGTERM whose text arrives 0.2 s after it,
// while the exit waits for a Modbus request held inside its server: the text
// is not registered and not answered (the connection ends, as for any
// request once the exit has begun), the program is not in the store at the
// next start, and the exit says nothing on stderr.
TEST(SaubererHalt, ADownloadTextThatArrivesOnceTheExitHasBegunIsNeitherStoredNorAnswered) {
    using namespace pcclient;
    const std::string ordner = KindOrdner("sauberer_halt_download_spaet");
    {
        Kind kind;
        StartenBisGrundstellung(kind, ordner);
        if (HasFatalFailure()) return;
        const int gehalten = ModbusAnfrageFesthalten(static_cast<uint16_t>(PortBasisWert() + 11001));
        ASSERT_GE(gehalten, 0) << "the Modbus server kept taking requests";
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("SPAET.ZNC"))).Ok());
        kind.Abholen(100);
        const size_t errAb = kind.errText.size();
        const Uhr::time_point signalZeit = Uhr::now();
        ASSERT_EQ(kill(kind.pid, SIGTERM), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(werkzeug.Senden(ProgrammStrom("N7:=42\rEND\r")));
        const Antwort antwort = werkzeug.Lesen(5000);
        const int status = kind.Warten(30);
        const auto endeMs = std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now() - signalZeit).count();
        kind.LesenBis([] { return false; }, 2);  // the rest of both pipes
        close(gehalten);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << kind.errText;
        // The held request kept the exit waiting while the text came.
        EXPECT_GE(endeMs, 1000);
        EXPECT_FALSE(antwort.empfangen) << "the text was answered: " << antwort.roh;
        EXPECT_TRUE(antwort.geschlossen);
        EXPECT_EQ(kind.errText.substr(errAb), "");
    }
    bool gelistet = true, datei = true;
    ProgrammNachNeustart(ordner, "SPAET.ZNC", gelistet, datei);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(gelistet);
    EXPECT_FALSE(datei);
}

// A download whose registration is under way when SIGTERM comes (the sync of
// its program file held by a stalled disk, released 0.3 s after the signal):
// the exit waits for it, the tool gets its acknowledge, and the program is in
// the store at the next start.
TEST(SaubererHalt, ADownloadBeingRegisteredWhenTheExitBeginsIsAnsweredAndKept) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the held sync is x86-64 only";
#endif
    using namespace pcclient;
    const std::string ordner = KindOrdner("sauberer_halt_download_unterwegs");
    {
        Kind kind;
        LangsamerSpeicher speicher;
        kind.Starten({"TVX_DATA=" + ordner, PortBasis()}, &LangsamerSpeicher::ImKind, &speicher);
        if (!speicher.Uebernehmen()) GTEST_SKIP() << "no seccomp listener for the child's syncs on this system";
        ASSERT_TRUE(
            kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 90))
            << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
        Client werkzeug(static_cast<uint16_t>(PortBasisWert() + 11000));
        ASSERT_TRUE(werkzeug.Frage(Anfrage(true, 1, 0, DateiText("UNTERWEG.ZNC"))).Ok());
        speicher.Halten("PROGRAMME/UNTERWEG.ZNC");
        ASSERT_TRUE(werkzeug.Senden(ProgrammStrom("N7:=42\rEND\r")));
        ASSERT_TRUE(kind.LesenBis([&speicher] { return speicher.Gehalten() >= 1; }, 15))
            << "the program file was never synced";
        const size_t errAb = kind.errText.size();
        ASSERT_EQ(kill(kind.pid, SIGTERM), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        speicher.Freigeben();
        const Antwort antwort = werkzeug.Lesen(5000);
        const int status = kind.Warten(30);
        kind.LesenBis([] { return false; }, 2);  // the rest of both pipes
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << kind.errText;
        EXPECT_TRUE(antwort.Ok()) << "code " << antwort.code << " closed " << antwort.geschlossen << " " << antwort.roh;
        EXPECT_EQ(kind.errText.substr(errAb), "");
    }
    bool gelistet = false, datei = false;
    ProgrammNachNeustart(ordner, "UNTERWEG.ZNC", gelistet, datei);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(gelistet);
    EXPECT_TRUE(datei);
}

}  // namespace
