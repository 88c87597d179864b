// Port bases of the tests that start servers, each held by one test process
// at a time.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace test_ports {

// A controller listens on its base + 502, + 11000 and + 11001. Every base
// lies below Linux's ephemeral range (32768 and up), from which the kernel
// takes the local port of every client socket: a server port in that range
// can be held by another test's client before the server binds it. The
// lowest base keeps base + 502 above the privileged ports, the highest keeps
// base + 11001 below 32768.
constexpr int32_t BASIS_ANFANG = 600;
constexpr int32_t PLAETZE = 3500;
constexpr int32_t PORTS[] = {502, 11000, 11001};

// What listens on the base: servers in the test process itself, or a
// controller executable the test starts.
enum class Art : int32_t { ImProzess = 0, Ausfuehrbar = 1 };

// Bases are 3 apart (the base + 502 of one never meets the base + 11000 or
// + 11001 of another), and the two kinds of one key take neighbouring
// places: processes that ctest starts side by side, with neighbouring ids,
// start their search on different places, and a test's own servers and the
// executable it starts never share a port.
inline int32_t PlatzBasis(int32_t platz, Art art) {
    return BASIS_ANFANG + 3 * (2 * platz + static_cast<int32_t>(art));
}
inline int32_t Platz(long schluessel) { return static_cast<int32_t>(((schluessel % PLAETZE) + PLAETZE) % PLAETZE); }
inline int32_t Basis(long schluessel, Art art) { return PlatzBasis(Platz(schluessel), art); }

static_assert(BASIS_ANFANG + 502 > 1023, "no privileged port");
static_assert(BASIS_ANFANG + 3 * (2 * PLAETZE - 1) + 11001 < 32768, "below the ephemeral range");

// Shared by every test process on the machine (two build folders may run
// their tests at the same time): one lock file per base.
constexpr const char* SPERR_ORDNER = "/tmp/torvex-test-ports";

// The first of the base's ports that cannot be bound now (another socket
// listens on it, a test's or anyone's), 0 when all can. Bound as the servers
// bind, on every address with SO_REUSEADDR, and let go at once.
inline int32_t BelegterPort(int32_t basis) {
    for (int32_t versatz : PORTS) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return basis + versatz;
        int ein = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &ein, sizeof ein);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_ANY);
        adresse.sin_port = htons(static_cast<uint16_t>(basis + versatz));
        const bool frei = ::bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0;
        ::close(s);
        if (!frei) return basis + versatz;
    }
    return 0;
}

// A port base held for the life of the object: an exclusive lock on the
// base's file in SPERR_ORDNER. The search starts at the key's place
// (Basis) and takes the first base of the kind whose lock no one holds and
// whose ports are free, so two holders never get one base, whatever their
// keys. The lock belongs to the open file, not to the process: two
// reservations of one process exclude each other as well, and the lock ends
// with the process however it ends, so no reservation outlives its holder.
class Reservierung {
public:
    Reservierung(long schluessel, Art art) {
        // Readable and creatable by every user of the machine; a lock needs
        // no write access to its file.
        if (::mkdir(SPERR_ORDNER, 0777) == 0) ::chmod(SPERR_ORDNER, 01777);
        const int32_t erster = Platz(schluessel);
        int offenFehler = 0;
        for (int32_t i = 0; i < PLAETZE; ++i) {
            const int32_t basis = PlatzBasis((erster + i) % PLAETZE, art);
            const std::string datei = std::string(SPERR_ORDNER) + "/" + std::to_string(basis) + ".lock";
            // An existing file is opened without O_CREAT: a sticky folder
            // may refuse O_CREAT on a file of another user.
            int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) fd = ::open(datei.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) {
                offenFehler = errno;
                continue;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            const int32_t belegt = BelegterPort(basis);
            if (belegt != 0) {
                // Held by something that took no reservation: the next base.
                std::fprintf(stderr, "test ports: port %d is held by another socket, base %d is passed over\n",
                             belegt, basis);
                ::close(fd);
                continue;
            }
            fd_ = fd;
            basis_ = basis;
            return;
        }
        // No lock to be had (the folder cannot be used): the key's own base,
        // which another test process may hold as well.
        basis_ = Basis(schluessel, art);
        std::fprintf(stderr, "test ports: no base could be reserved in %s (%s), base %d is used unreserved\n",
                     SPERR_ORDNER, offenFehler != 0 ? std::strerror(offenFehler) : "all taken", basis_);
    }
    ~Reservierung() {
        if (fd_ >= 0) ::close(fd_);
    }
    Reservierung(const Reservierung&) = delete;
    Reservierung& operator=(const Reservierung&) = delete;

    int32_t Wert() const { return basis_; }
    bool Gesperrt() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    int32_t basis_ = 0;
};

// The key of this process's own bases: its id, or the number in
// TVX_TEST_PORTSCHLUESSEL (to force processes onto one key).
inline long ProzessSchluessel() {
    const char* wert = std::getenv("TVX_TEST_PORTSCHLUESSEL");
    if (wert != nullptr && *wert != 0) {
        char* ende = nullptr;
        const long schluessel = std::strtol(wert, &ende, 10);
        if (*ende == 0) return schluessel;
    }
    return static_cast<long>(getpid());
}

// This process's base of the kind, reserved on first use and kept to its
// end: the fixtures rely on it staying the same (a controller started again
// listens where the test expects it).
inline int32_t ProzessBasis(Art art) {
    if (art == Art::ImProzess) {
        static const Reservierung imProzess(ProzessSchluessel(), Art::ImProzess);
        return imProzess.Wert();
    }
    static const Reservierung ausfuehrbar(ProzessSchluessel(), Art::Ausfuehrbar);
    return ausfuehrbar.Wert();
}

}  // namespace test_ports
