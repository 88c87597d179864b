// The port bases of the test fixtures: every holder gets a base no other
// running holder has, whatever its key, and a base whose port something else
// holds is passed over. Shown with the Modbus servers of two test processes
// forced onto one key, each asked over its own ports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/process_image.h"
#include "modbus/modbus_test_hilfen.h"
#include "support/test_ports.h"

extern char** environ;

using namespace modbus_test;

namespace {

// Set in the environment of the child processes of the two-process test.
constexpr const char* KIND_ROLLE = "TVX_TEST_PORTKIND";

// A copy of this test program running one test, with its stdin and stdout
// on pipes.
struct Testprozess {
    pid_t pid = -1;
    int ein = -1;  // its stdin: closing it ends the child
    int aus = -1;  // its stdout
    std::string text;

    ~Testprozess() {
        if (ein >= 0) close(ein);
        if (aus >= 0) close(aus);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool Starten(const std::string& test, const std::vector<std::string>& zusatz) {
        char programm[4096];
        const ssize_t n = readlink("/proc/self/exe", programm, sizeof programm - 1);
        if (n <= 0) return false;
        programm[n] = 0;
        std::vector<std::string> texte;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string eintrag = *e;
            if (eintrag.rfind("TVX_TEST_PORT", 0) == 0 || eintrag.rfind("TVX_STAPEL_BERICHT=", 0) == 0) continue;
            texte.push_back(eintrag);
        }
        texte.insert(texte.end(), zusatz.begin(), zusatz.end());
        std::vector<char*> envp;
        for (std::string& t : texte) envp.push_back(t.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=" + test;
        char* argv[] = {programm, filter.data(), nullptr};

        int einRohr[2], ausRohr[2];
        if (pipe2(einRohr, O_CLOEXEC) != 0) return false;
        if (pipe2(ausRohr, O_CLOEXEC) != 0) {
            close(einRohr[0]);
            close(einRohr[1]);
            return false;
        }
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_adddup2(&aktionen, einRohr[0], 0);
        posix_spawn_file_actions_adddup2(&aktionen, ausRohr[1], 1);
        const int fehler = posix_spawn(&pid, programm, &aktionen, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&aktionen);
        close(einRohr[0]);
        close(ausRohr[1]);
        ein = einRohr[1];
        aus = ausRohr[0];
        if (fehler != 0) pid = -1;
        return fehler == 0;
    }

    // Waits up to `ms` for output and takes what has come.
    void Abholen(int ms) {
        pollfd fd{aus, POLLIN, 0};
        if (aus < 0 || poll(&fd, 1, ms) <= 0) return;
        char puffer[4096];
        const ssize_t n = read(aus, puffer, sizeof puffer);
        if (n > 0) {
            text.append(puffer, static_cast<size_t>(n));
        } else {
            close(aus);
            aus = -1;
        }
    }

    // Reads stdout until it holds `marke` and the end of that line, or the
    // time is up; the rest of the line after `marke`, empty when it did not
    // come.
    std::string ZeileNach(const std::string& marke, int sekunden) {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekunden);
        for (;;) {
            const size_t stelle = text.find(marke);
            const size_t zeilenende = stelle == std::string::npos ? stelle : text.find('\n', stelle);
            if (zeilenende != std::string::npos) {
                return text.substr(stelle + marke.size(), zeilenende - stelle - marke.size());
            }
            if (aus < 0 || std::chrono::steady_clock::now() >= ende) return {};
            Abholen(100);
        }
    }

    // Closes stdin and waits for the end, reading the output to its end;
    // the wait status, -1 on time-out.
    int Beenden(int sekunden) {
        close(ein);
        ein = -1;
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekunden);
        for (;;) {
            if (aus >= 0) {
                Abholen(20);
            } else {
                usleep(20000);
            }
            int status = 0;
            if (aus < 0 && waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            if (std::chrono::steady_clock::now() >= ende) return -1;
        }
    }
};

// The 32 inputs from 0 read through a server, as one number (input k is
// bit k); -1 when the read fails.
int64_t EingaengeLesen(uint16_t port) {
    Client c(port, LOOPBACK_3);
    const Bytes a = c.Frage(Anfrage(110, 3, 0, 32));
    if (a.size() < 9u || a[7] != 3) return -1;
    const size_t werte = a[8];
    if (a.size() != 9u + werte || (werte != 32u && werte != 64u)) return -1;
    const size_t schritt = werte / 32u;
    int64_t zahl = 0;
    for (size_t k = 0; k < 32u; ++k) {
        if (a[9 + schritt * k + schritt - 1] != 0) zahl |= int64_t{1} << k;
    }
    return zahl;
}

// The child: its servers started by the fixture on this process's base, its
// id set as inputs 0..31, its ports told; it serves until stdin closes.
void AlsKindDienen() {
    ServerStarten();
    const uint32_t id = static_cast<uint32_t>(getpid());
    for (uint32_t k = 0; k < 32; ++k) EingangSetzen(k, static_cast<uint8_t>((id >> k) & 1u));
    std::printf("ports: %d %d\n", static_cast<int>(DatenPort()), static_cast<int>(KonsolenPort()));
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
}

TEST(Testports, TwoProcessesForcedOntoOneKeyBothServeOnBasesOfTheirOwn) {
    if (std::getenv(KIND_ROLLE) != nullptr) {
        AlsKindDienen();
        return;
    }
    // The key is this process's id: this process holds the first base of it
    // once its own servers run, so the children pass over it as well.
    ServerStarten();
    const std::string schluessel = "TVX_TEST_PORTSCHLUESSEL=" + std::to_string(getpid());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    Testprozess kinder[2];
    for (Testprozess& kind : kinder) ASSERT_TRUE(kind.Starten(test, {schluessel, std::string(KIND_ROLLE) + "=1"}));

    std::set<int> ports = {DatenPort(), KonsolenPort()};
    for (Testprozess& kind : kinder) {
        int daten = 0, konsole = 0;
        const std::string zeile = kind.ZeileNach("ports: ", 60);
        ASSERT_EQ(std::sscanf(zeile.c_str(), "%d %d", &daten, &konsole), 2) << kind.text;
        EXPECT_TRUE(ports.insert(daten).second) << "data port " << daten << " taken twice";
        EXPECT_TRUE(ports.insert(konsole).second) << "console port " << konsole << " taken twice";
        // Both ports are served by this child and no other process.
        const int64_t id = static_cast<int64_t>(static_cast<uint32_t>(kind.pid));
        EXPECT_EQ(EingaengeLesen(static_cast<uint16_t>(daten)), id) << "data server on " << daten;
        EXPECT_EQ(EingaengeLesen(static_cast<uint16_t>(konsole)), id) << "console server on " << konsole;
    }
    for (Testprozess& kind : kinder) {
        const int status = kind.Beenden(30);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << kind.text;
    }
}

// A port held outside any reservation: a listener on the data port of the
// base the next reservation of the key would get.
TEST(Testports, OneKeyTwiceGivesTwoBasesAndABaseWithAHeldPortIsPassedOver) {
    const long schluessel = static_cast<long>(getpid()) + 1700;
    const test_ports::Reservierung erste(schluessel, test_ports::Art::ImProzess);
    const test_ports::Reservierung zweite(schluessel, test_ports::Art::ImProzess);
    ASSERT_TRUE(erste.Gesperrt() && zweite.Gesperrt());
    EXPECT_NE(erste.Wert(), zweite.Wert());

    int32_t naechste = 0;
    {
        const test_ports::Reservierung probe(schluessel, test_ports::Art::ImProzess);
        naechste = probe.Wert();
    }
    EXPECT_NE(naechste, erste.Wert());
    EXPECT_NE(naechste, zweite.Wert());
    const tSocket fremd = TcpLauschen(static_cast<uint16_t>(naechste + 11001), 1);
    ASSERT_NE(fremd, KEIN_SOCKET);
    const test_ports::Reservierung dritte(schluessel, test_ports::Art::ImProzess);
    EXPECT_NE(dritte.Wert(), naechste) << "a base whose data port is held";
    EXPECT_EQ(test_ports::BelegterPort(dritte.Wert()), 0);
    TcpSchliessen(fremd);
}

}  // namespace
