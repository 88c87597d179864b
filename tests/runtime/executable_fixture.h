// The controller as `make run` starts it, in a child process: start with an
// environment of its own, read its terminal output, wait for its end; the
// per-process port base, a fresh data folder and a client of its data server.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "modbus/modbus_test_hilfen.h"
#include "support/test_ports.h"

extern char** environ;

namespace steuerungsprozess {

// The controller in a child process and what it wrote to its outputs.
struct Kind {
    pid_t pid = -1;
    int aus = -1;  // its stdout
    int err = -1;  // its stderr
    std::string ausText;
    std::string errText;

    ~Kind() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (aus >= 0) close(aus);
        if (err >= 0) close(err);
    }

    // `imKind` runs in the child before its execve (system calls only), with
    // `kontext`. With `terminal` (a terminal's descriptor) the child writes
    // its stdout there and `aus` stays closed: the caller reads the terminal.
    void Starten(const std::vector<std::string>& umgebung, void (*imKind)(void*) = nullptr,
                 void* kontext = nullptr, int terminal = -1) {
        // The environment is built before the fork: the child only execs.
        std::vector<std::string> texte;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string eintrag = *e;
            if (eintrag.rfind("TVX_", 0) == 0) continue;
            texte.push_back(eintrag);
        }
        for (const std::string& u : umgebung) texte.push_back(u);
        std::vector<char*> envp;
        for (std::string& t : texte) envp.push_back(t.data());
        envp.push_back(nullptr);
        std::string programm = TVX_BINARY;
        char* argv[] = {programm.data(), nullptr};

        int ausRohr[2] = {-1, -1};
        int errRohr[2];
        if (terminal < 0) {
            ASSERT_EQ(pipe2(ausRohr, O_CLOEXEC), 0);
        }
        ASSERT_EQ(pipe2(errRohr, O_CLOEXEC), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(terminal >= 0 ? terminal : ausRohr[1], 1);
            dup2(errRohr[1], 2);
            if (imKind != nullptr) imKind(kontext);
            execve(programm.c_str(), argv, envp.data());
            _exit(127);
        }
        if (terminal < 0) close(ausRohr[1]);
        close(errRohr[1]);
        aus = ausRohr[0];
        err = errRohr[0];
    }

    // Waits up to `ms` for output and takes what has come.
    void Abholen(int ms) {
        if (aus < 0 && err < 0) {
            usleep(static_cast<useconds_t>(ms) * 1000);
            return;
        }
        pollfd fds[2] = {{aus, POLLIN, 0}, {err, POLLIN, 0}};
        if (poll(fds, 2, ms) <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char puffer[4096];
            const ssize_t n = read(fds[i].fd, puffer, sizeof puffer);
            if (n > 0) {
                (i == 0 ? ausText : errText).append(puffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                (i == 0 ? aus : err) = -1;
            }
        }
    }

    // Reads both outputs until `bis` returns true, both pipes are closed or the
    // time is up; returns `bis()`.
    template <typename F>
    bool LesenBis(F bis, int sekunden) {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekunden);
        while (!bis()) {
            if (aus < 0 && err < 0) return false;
            if (std::chrono::steady_clock::now() >= ende) return false;
            Abholen(50);
        }
        return true;
    }

    // Waits for the end of the child; -1 on time-out, else the wait status.
    int Warten(int sekunden) {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(sekunden);
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return status;
            }
            if (std::chrono::steady_clock::now() > ende) return -1;
            Abholen(20);
        }
    }
};

inline std::string KindOrdner(const char* name) {
    const std::string ordner = std::string(TVX_TEST_TMP) + "/startup/" + name;
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner);
    return ordner;
}

// The controller's ports lie below the ephemeral range on a base reserved
// for this process: no other running test holds them, and the controller
// started again finds the same ones (support/test_ports.h).
inline int32_t PortBasisWert() { return test_ports::ProzessBasis(test_ports::Art::Ausfuehrbar); }
inline std::string PortBasis() { return "TVX_PORT_BASE=" + std::to_string(PortBasisWert()); }

constexpr uint8_t UNIT_N_REGISTER = 100;

// The system unit's FC3 registers 0..2: operating state, system error and
// sequence error; `gelesen` false when the read failed.
struct tSystem {
    bool gelesen = false;
    uint16_t zustand = 0, fehler = 0, ablaufFehler = 0;
};
inline tSystem SystemLesen(modbus_test::Client& c) {
    constexpr uint8_t UNIT_SYSTEM_ZUSTAND = 99;
    const modbus_test::Bytes a = c.Frage(modbus_test::Anfrage(UNIT_SYSTEM_ZUSTAND, 3, 0, 3));
    if (a.size() != 15u || a[7] != 3) return {};
    const auto wort = [&a](size_t k) { return static_cast<uint16_t>(a[9 + 2 * k] << 8 | a[10 + 2 * k]); };
    return {true, wort(0), wort(1), wort(2)};
}

// The values of `anzahl` N-registers from `n`; empty when the read fails.
inline std::vector<int32_t> NLesen(modbus_test::Client& c, uint16_t n, int anzahl) {
    const modbus_test::Bytes a = c.Frage(modbus_test::Anfrage(UNIT_N_REGISTER, 3, static_cast<uint16_t>(2 * n),
                                                              static_cast<uint16_t>(2 * anzahl)));
    if (a.size() != 9u + 4u * static_cast<size_t>(anzahl) || a[7] != 3) return {};
    std::vector<int32_t> werte;
    for (int k = 0; k < anzahl; ++k) {
        const uint8_t* p = &a[9 + 4 * static_cast<size_t>(k)];
        const uint32_t lo = static_cast<uint32_t>(p[0] << 8 | p[1]), hi = static_cast<uint32_t>(p[2] << 8 | p[3]);
        werte.push_back(static_cast<int32_t>(hi << 16 | lo));
    }
    return werte;
}

inline modbus_test::Client DatenClient() {
    return modbus_test::Client(static_cast<uint16_t>(PortBasisWert() + 11001), modbus_test::LOOPBACK, 50);
}

// Starts the controller on `ordner` (with the further environment entries
// `zusatz`) and waits for basic mode.
inline void StartenBisGrundstellung(Kind& kind, const std::string& ordner,
                                    const std::vector<std::string>& zusatz = {}, void (*imKind)(void*) = nullptr,
                                    void* kontext = nullptr) {
    std::vector<std::string> umgebung = {"TVX_DATA=" + ordner, PortBasis()};
    umgebung.insert(umgebung.end(), zusatz.begin(), zusatz.end());
    kind.Starten(umgebung, imKind, kontext);
    ASSERT_TRUE(kind.LesenBis([&kind] { return kind.ausText.find("state: Grundstellung") != std::string::npos; }, 90))
        << "stdout: " << kind.ausText << "\nstderr: " << kind.errText;
}

// Stops the controller as the operator does (SIGINT, a confirmed exit) and
// expects exit code 0.
inline void Beenden(Kind& kind) {
    ASSERT_EQ(kill(kind.pid, SIGINT), 0);
    const int status = kind.Warten(30);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\nstderr: " << kind.errText;
}

// The line of the operating state shown last ("state: ..."), once it is complete.
inline std::string LetzterZustand(const std::string& aus) {
    const size_t anfang = aus.rfind("state: ");
    if (anfang == std::string::npos) return {};
    const size_t ende = aus.find('\n', anfang);
    return ende == std::string::npos ? std::string() : aus.substr(anfang, ende - anfang);
}

}  // namespace steuerungsprozess
