// The end of the program.
//
// One self-pipe wakes the waiting message loop: PostQuitMessage writes to it
// from any thread, and the SIGINT/SIGTERM handler writes to it after setting
// a flag (both async-signal-safe). The loop, not the handler, then runs the
// confirmed exit.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::atomic<int> weckLesen{-1};
std::atomic<int> weckSchreiben{-1};
std::atomic<bool> signalEmpfangen{false};
std::atomic<BeendenRueckruf> rueckruf{nullptr};

std::mutex quitMutex;  // orders "first post wins"
std::atomic<bool> quitGepostet{false};
std::atomic<int> quitCode{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

bool RohrOeffnen() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    weckLesen.store(fds[0]);
    weckSchreiben.store(fds[1]);
    return true;
}

// A forked child gets a pipe of its own, so that it neither drains its
// parent's wake-ups nor wakes the parent.
void NachForkImKind() {
    const int lesen = weckLesen.exchange(-1);
    const int schreiben = weckSchreiben.exchange(-1);
    if (lesen >= 0) close(lesen);
    if (schreiben >= 0) close(schreiben);
    RohrOeffnen();
}

void WeckrohrAnlegen() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        if (!RohrOeffnen()) {
            std::fprintf(stderr, "TORVEX: no wake-up pipe: %s\n", std::strerror(errno));
            return;
        }
        pthread_atfork(nullptr, nullptr, NachForkImKind);
    });
}

// Async-signal-safe: one byte; a full pipe already wakes the reader.
void Wecken() {
    int fd = weckSchreiben.load();
    if (fd < 0) return;
    const char b = 1;
    ssize_t r;
    do {
        r = write(fd, &b, 1);
    } while (r < 0 && errno == EINTR);
}

void Leeren() {
    int fd = weckLesen.load();
    if (fd < 0) return;
    char puffer[64];
    while (read(fd, puffer, sizeof puffer) > 0) {
    }
}

extern "C" void BeendenSignal(int) {
    const int gesichert = errno;
    signalEmpfangen.store(true);
    Wecken();
    errno = gesichert;
}

}  // namespace

void BeendenSignaleInstallieren(BeendenRueckruf bestaetigt) {
    WeckrohrAnlegen();
    rueckruf.store(bestaetigt);
    struct sigaction sa {};
    sa.sa_handler = BeendenSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A closed display pipe or a peer that went away must not end the
    // controller: writes then fail with EPIPE and are handled where they happen.
    signal(SIGPIPE, SIG_IGN);
}

void BeendenSignaleZuruecksetzen() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

int NachrichtenschleifeWarten() {
    WeckrohrAnlegen();
    for (;;) {
        if (quitGepostet.load(std::memory_order_acquire)) return quitCode.load();
        if (signalEmpfangen.exchange(false)) {
            // The confirmed exit runs here, in the waiting thread. It posts
            // the quit message through the window's destroy path; if it does
            // not, the loop keeps waiting.
            if (BeendenRueckruf r = rueckruf.load()) r();
            continue;
        }
        int fd = weckLesen.load();
        if (fd < 0) {
            // Without a pipe (pipe2 failed): look again every 50 ms.
            poll(nullptr, 0, 50);
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) poll(nullptr, 0, 50);
        Leeren();
    }
}

void PostQuitMessage(int code) {
    WeckrohrAnlegen();
    {
        std::lock_guard<std::mutex> lock(quitMutex);
        if (!quitGepostet.load()) {
            quitCode.store(code);
            quitGepostet.store(true, std::memory_order_release);
        }
    }
    Wecken();
}

bool QuitGepostet() { return quitGepostet.load(std::memory_order_acquire); }

void QuitZuruecksetzen() {
    std::lock_guard<std::mutex> lock(quitMutex);
    quitGepostet.store(false);
    quitCode.store(0);
    signalEmpfangen.store(false);
    Leeren();
}
