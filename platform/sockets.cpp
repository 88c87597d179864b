// TCP sockets (see sockets.h).
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using Uhr = std::chrono::steady_clock;

thread_local int32_t letzterFehler = 0;

// The bounded waits look at their condition (the bytes the peer took, a
// request to give up) at least this often.
constexpr int32_t SCHEIBE_MS = 20;

void FehlerMerken(int errnoWert) { letzterFehler = TcpFehlerNummer(errnoWert); }

// Waits until `s` is ready for `ereignis`: 1 ready, 0 time-out, -1 error.
int Warten(tSocket s, short ereignis, int32_t timeoutMs) {
    pollfd p{};
    p.fd = s;
    p.events = ereignis;
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            FehlerMerken(errno);
            return -1;
        }
        if (r == 0) {
            FehlerMerken(ETIMEDOUT);
            return 0;
        }
        return 1;
    }
}

// The milliseconds left until `frist`, at most `scheibe` (0 when it has passed).
int32_t Rest(Uhr::time_point frist, int32_t scheibe) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(frist - Uhr::now()).count();
    if (rest <= 0) return 0;
    return rest < scheibe ? static_cast<int32_t>(rest) : scheibe;
}

// As Warten for a connect, and gives up (-1, the aborted code) as soon as
// `abbrechen` says so; it is asked before the wait and after every slice.
int WartenAbbrechbar(tSocket s, int32_t timeoutMs, bool (*abbrechen)(void*), void* kontext) {
    if (abbrechen == nullptr) return Warten(s, POLLOUT, timeoutMs);
    const Uhr::time_point frist = Uhr::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (abbrechen(kontext)) {
            FehlerMerken(ECONNABORTED);
            return -1;
        }
        const int w = Warten(s, POLLOUT, timeoutMs < 0 ? SCHEIBE_MS : Rest(frist, SCHEIBE_MS));
        if (w != 0) return w;
        if (timeoutMs >= 0 && Uhr::now() >= frist) return 0;
    }
}

// A send without room looks this often whether its peer still answers.
constexpr int32_t STUMM_PRUEF_MS = 200;

// Whether something the system sent the peer (a retransmission or a window
// probe) waits for its answer, and how long ago the peer's last
// acknowledgement came. False when the system does not tell.
bool AntwortLage(tSocket s, bool& unbeantwortet, uint32_t& letzteAntwortVorMs) {
    tcp_info info{};
    socklen_t laenge = sizeof info;
    if (::getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &laenge) != 0) return false;
    unbeantwortet = info.tcpi_probes > 0 || info.tcpi_retransmits > 0;
    letzteAntwortVorMs = info.tcpi_last_ack_recv;
    return true;
}

// The bytes queued on `s` that the peer has not yet acknowledged (-1 when
// the system does not tell).
int Unbestaetigt(tSocket s) {
    int n = 0;
    return ::ioctl(s, SIOCOUTQ, &n) == 0 ? n : -1;
}

// A client socket, bound to `lokaleIp` unless it is 0 (any address),
// connected to ip:port within the time-out; `abbrechen` (may be null) ends
// the wait early.
tSocket Verbinden(uint32_t lokaleIp, uint32_t ip, uint16_t port, int32_t timeoutMs, bool (*abbrechen)(void*),
                  void* kontext) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        FehlerMerken(errno);
        return KEIN_SOCKET;
    }
    if (lokaleIp != 0) {
        sockaddr_in lokal{};
        lokal.sin_family = AF_INET;
        lokal.sin_addr.s_addr = htonl(lokaleIp);
        lokal.sin_port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&lokal), sizeof lokal) != 0) {
            FehlerMerken(errno);
            ::close(s);
            return KEIN_SOCKET;
        }
    }
    const int flags = ::fcntl(s, F_GETFL, 0);
    ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(ip);
    adresse.sin_port = htons(port);
    int r = ::connect(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    if (r != 0 && errno == EINPROGRESS) {
        if (WartenAbbrechbar(s, timeoutMs, abbrechen, kontext) <= 0) {
            ::close(s);
            return KEIN_SOCKET;
        }
        int fehler = 0;
        socklen_t laenge = sizeof fehler;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, &fehler, &laenge);
        if (fehler != 0) {
            FehlerMerken(fehler);
            ::close(s);
            return KEIN_SOCKET;
        }
        r = 0;
    }
    if (r != 0) {
        FehlerMerken(errno);
        ::close(s);
        return KEIN_SOCKET;
    }
    ::fcntl(s, F_SETFL, flags);
    return s;
}

}  // namespace

int32_t TcpFehlerNummer(int e) {
    struct Zeile {
        int errnoWert;
        int32_t nummer;
    };
    static const Zeile tabelle[] = {
        {EINTR, 10004},        {EBADF, 10009},        {EACCES, 10013},       {EFAULT, 10014},
        {EINVAL, 10022},       {EMFILE, 10024},       {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036},
        {EALREADY, 10037},     {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
        {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
        {EOPNOTSUPP, 10045},   {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050},     {ENETUNREACH, 10051},  {ENETRESET, 10052},    {ECONNABORTED, 10053},
        {ECONNRESET, 10054},   {ENOBUFS, 10055},      {EISCONN, 10056},      {ENOTCONN, 10057},
        {ESHUTDOWN, 10058},    {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065}, {EPIPE, 10058},
    };
    if (e == 0) return 0;
    for (const Zeile& z : tabelle) {
        if (z.errnoWert == e) return z.nummer;
    }
    return 10000 + (e & 0xFF);
}

int32_t TcpLetzterFehler() { return letzterFehler; }

int32_t TcpPort(int32_t port) {
    const char* wert = std::getenv("TVX_PORT_BASE");
    if (wert == nullptr || *wert == 0) return port;
    char* ende = nullptr;
    const long basis = std::strtol(wert, &ende, 10);
    if (ende == wert || *ende != 0 || basis < 0 || basis > 65535) return port;
    return port + static_cast<int32_t>(basis);
}

tSocket TcpLauschen(uint16_t port, int32_t warteschlange) {
    LauschSchritt fehlschlag = LauschSchritt::Keiner;
    return TcpLauschenSchritte(port, warteschlange, fehlschlag);
}

tSocket TcpLauschenSchritte(uint16_t port, int32_t warteschlange, LauschSchritt& fehlschlag) {
    fehlschlag = LauschSchritt::Socket;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        FehlerMerken(errno);
        return KEIN_SOCKET;
    }
    int ein = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &ein, sizeof ein);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_ANY);
    adresse.sin_port = htons(port);
    fehlschlag = LauschSchritt::Bind;
    if (::bind(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
        FehlerMerken(errno);
        ::close(s);
        return KEIN_SOCKET;
    }
    fehlschlag = LauschSchritt::Listen;
    if (::listen(s, warteschlange > 0 ? warteschlange : 1) != 0) {
        FehlerMerken(errno);
        ::close(s);
        return KEIN_SOCKET;
    }
    fehlschlag = LauschSchritt::Keiner;
    return s;
}

uint16_t TcpLokalerPort(tSocket s) {
    sockaddr_in adresse{};
    socklen_t laenge = sizeof adresse;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0) return 0;
    return ntohs(adresse.sin_port);
}

tSocket TcpAnnehmen(tSocket lauscher, int32_t timeoutMs, uint32_t* peerIp, uint16_t* peerPort) {
    bool fehler = false;
    return TcpAnnehmenMitFehler(lauscher, timeoutMs, peerIp, peerPort, fehler);
}

tSocket TcpAnnehmenMitFehler(tSocket lauscher, int32_t timeoutMs, uint32_t* peerIp, uint16_t* peerPort,
                             bool& fehler) {
    fehler = true;
    if (lauscher < 0) return KEIN_SOCKET;
    const int w = Warten(lauscher, POLLIN, timeoutMs);
    if (w <= 0) {
        fehler = w < 0;
        return KEIN_SOCKET;
    }
    sockaddr_in adresse{};
    socklen_t laenge = sizeof adresse;
    const int s = ::accept4(lauscher, reinterpret_cast<sockaddr*>(&adresse), &laenge, SOCK_CLOEXEC);
    if (s < 0) {
        FehlerMerken(errno);
        return KEIN_SOCKET;
    }
    fehler = false;
    if (peerIp != nullptr) *peerIp = ntohl(adresse.sin_addr.s_addr);
    if (peerPort != nullptr) *peerPort = ntohs(adresse.sin_port);
    return s;
}

int32_t TcpEmpfangen(tSocket s, void* puffer, int32_t laenge, int32_t timeoutMs) {
    if (s < 0 || laenge <= 0) return TCP_FEHLER;
    const int w = Warten(s, POLLIN, timeoutMs);
    if (w == 0) return TCP_ZEITABLAUF;
    if (w < 0) return TCP_FEHLER;
    for (;;) {
        const ssize_t n = ::recv(s, puffer, static_cast<size_t>(laenge), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            FehlerMerken(errno);
            return TCP_FEHLER;
        }
        return static_cast<int32_t>(n);
    }
}

bool TcpSendenBegrenzt(tSocket s, const void* daten, int32_t laenge, int32_t timeoutMs) {
    if (s < 0 || laenge < 0) return false;
    const auto* p = static_cast<const uint8_t*>(daten);
    int32_t rest = laenge;
    while (rest > 0) {
        const ssize_t n = ::send(s, p, static_cast<size_t>(rest), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (timeoutMs < 0) {
                if (Warten(s, POLLOUT, -1) < 0) return false;
                continue;
            }
            // No room: wait for it. The system signals room only once a
            // good part of the send buffer (which grows to megabytes) has
            // drained, so a peer that reads slowly but steadily can leave
            // the wait without room for far longer than the bound. Progress
            // is therefore what the peer takes: the count of bytes it has
            // not yet acknowledged falling. Only a wait in which that count
            // did not fall for the whole bound ends the send (Warten keeps
            // the time-out's or the wait's error).
            int offen = Unbestaetigt(s);
            Uhr::time_point frist = Uhr::now() + std::chrono::milliseconds(timeoutMs);
            for (;;) {
                const int w = Warten(s, POLLOUT, Rest(frist, SCHEIBE_MS));
                if (w < 0) return false;
                if (w > 0) break;
                const int jetzt = Unbestaetigt(s);
                if (jetzt >= 0 && jetzt < offen) frist = Uhr::now() + std::chrono::milliseconds(timeoutMs);
                offen = jetzt;
                if (Uhr::now() >= frist) {
                    FehlerMerken(ETIMEDOUT);
                    return false;
                }
            }
            continue;
        }
        if (n <= 0) {
            FehlerMerken(errno);
            return false;
        }
        p += n;
        rest -= static_cast<int32_t>(n);
    }
    return true;
}

bool TcpSenden(tSocket s, const void* daten, int32_t laenge) { return TcpSendenBegrenzt(s, daten, laenge, -1); }

bool TcpSendenSolangeGegenstelleAntwortet(tSocket s, const void* daten, int32_t laenge, int32_t stilleMs) {
    if (s < 0 || laenge < 0) return false;
    const auto* p = static_cast<const uint8_t*>(daten);
    int32_t rest = laenge;
    while (rest > 0) {
        const ssize_t n = ::send(s, p, static_cast<size_t>(rest), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // No room. A closed window is no reason to give up: the system
            // probes it and the peer's acknowledgements show that it is
            // there. The probes of a window that stays closed, like the
            // retransmissions of data the peer does not acknowledge, come
            // at intervals that double up to two minutes; the counts of
            // those still unanswered drop to 0 with the peer's next answer.
            // So one lost probe or answer, or a link down for a few seconds,
            // leaves the peer silent until the next probe or retransmission,
            // at most two minutes later, and `stilleMs` lies above that.
            // The peer counts as gone only when something stayed unanswered
            // at every look for `stilleMs`, counted from the first look that
            // saw it, and its last acknowledgement is as old: an answer that
            // leaves the counts as they are (a duplicate acknowledgement),
            // or that comes between two looks with the next probe after it,
            // keeps it alive.
            bool stumm = false;
            Uhr::time_point stummSeit{};
            for (;;) {
                const int w = Warten(s, POLLOUT, STUMM_PRUEF_MS);
                if (w < 0) return false;
                if (w > 0) break;
                bool unbeantwortet = false;
                uint32_t letzteAntwortVorMs = 0;
                if (!AntwortLage(s, unbeantwortet, letzteAntwortVorMs) || !unbeantwortet) {
                    stumm = false;
                    continue;
                }
                const Uhr::time_point jetzt = Uhr::now();
                if (!stumm) {
                    stumm = true;
                    stummSeit = jetzt;
                }
                if (jetzt - stummSeit >= std::chrono::milliseconds(stilleMs) &&
                    letzteAntwortVorMs >= static_cast<uint32_t>(stilleMs)) {
                    FehlerMerken(ETIMEDOUT);
                    return false;
                }
            }
            continue;
        }
        if (n <= 0) {
            FehlerMerken(errno);
            return false;
        }
        p += n;
        rest -= static_cast<int32_t>(n);
    }
    return true;
}

tSocket TcpVerbinden(uint32_t ip, uint16_t port, int32_t timeoutMs) {
    return Verbinden(0, ip, port, timeoutMs, nullptr, nullptr);
}

tSocket TcpVerbindenAbbrechbar(uint32_t ip, uint16_t port, int32_t timeoutMs, bool (*abbrechen)(void*),
                               void* kontext) {
    return Verbinden(0, ip, port, timeoutMs, abbrechen, kontext);
}

tSocket TcpVerbindenVon(uint32_t lokaleIp, uint32_t ip, uint16_t port, int32_t timeoutMs) {
    return Verbinden(lokaleIp, ip, port, timeoutMs, nullptr, nullptr);
}

void TcpOhneVerzoegerung(tSocket s) {
    int ein = 1;
    if (s >= 0) ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &ein, sizeof ein);
}

void TcpAufwecken(tSocket s) {
    if (s >= 0) ::shutdown(s, SHUT_RDWR);
}

void TcpSchliessen(tSocket s) {
    if (s >= 0) ::close(s);
}

bool AnfrageTor::Betreten() {
    // Counted in before the gate is looked at: the end, which closes the gate
    // before it counts, either sees this request inside or is seen here.
    drin_.fetch_add(1);
    if (!zu_.load()) return true;
    drin_.fetch_sub(1);
    return false;
}

void AnfrageTor::Verlassen() { drin_.fetch_sub(1); }

bool AnfrageTor::LeerWarten(int32_t grenzeMs) const {
    const Uhr::time_point frist = Uhr::now() + std::chrono::milliseconds(grenzeMs < 0 ? 0 : grenzeMs);
    while (drin_.load() > 0) {
        // The bound is read off the clock: a sleep that lasts longer than
        // asked (a loaded machine) does not lengthen it.
        const Uhr::time_point jetzt = Uhr::now();
        if (jetzt >= frist) break;
        const std::chrono::nanoseconds rest =
            std::min<std::chrono::nanoseconds>(frist - jetzt, std::chrono::milliseconds(1));
        const timespec schritt{0, static_cast<long>(rest.count())};
        nanosleep(&schritt, nullptr);
    }
    return drin_.load() <= 0;
}
