// TCP sockets for the network servers (PC protocol, Modbus) and their clients.
//
// Handles are plain integers; -1 stands for "no socket". Every call that can
// wait takes a time-out in milliseconds (negative: wait without end), so a
// server thread never hangs on a peer that stops talking.
#pragma once
#include <atomic>
#include <cstdint>

using tSocket = int32_t;
constexpr tSocket KEIN_SOCKET = -1;

// The TCP port the controller uses for `port`: port + TVX_PORT_BASE (read at
// each call; 0 when unset or not a number). Lets unprivileged runs and tests
// move the fixed ports 502, 11000 and 11001 out of the way.
int32_t TcpPort(int32_t port);

// A listening socket on all interfaces (SO_REUSEADDR), or -1.
tSocket TcpLauschen(uint16_t port, int32_t warteschlange);
// The step of setting up a listener that failed.
enum class LauschSchritt : int32_t { Keiner = 0, Socket, Bind, Listen };
// As TcpLauschen, and names the step that failed (Keiner on success). A step
// that failed ends the set-up: a socket that is not bound is never listened
// on, since the system would give it a port of its own choosing.
tSocket TcpLauschenSchritte(uint16_t port, int32_t warteschlange, LauschSchritt& fehlschlag);
// The port a socket is bound to (0 on failure).
uint16_t TcpLokalerPort(tSocket s);
// The next connection of `lauscher`, or -1 after the time-out or on an error.
// peerIp (host order: 127.0.0.1 is 0x7F000001) and peerPort may be null.
tSocket TcpAnnehmen(tSocket lauscher, int32_t timeoutMs, uint32_t* peerIp, uint16_t* peerPort);
// As TcpAnnehmen; `fehler` tells a failed wait or accept (or no listener)
// from a time-out.
tSocket TcpAnnehmenMitFehler(tSocket lauscher, int32_t timeoutMs, uint32_t* peerIp, uint16_t* peerPort,
                             bool& fehler);

// Reads what has arrived, up to `laenge` bytes: the count (> 0), 0 when the
// peer has closed, -1 after the time-out, -2 on an error.
constexpr int32_t TCP_ZEITABLAUF = -1;
constexpr int32_t TCP_FEHLER = -2;
int32_t TcpEmpfangen(tSocket s, void* puffer, int32_t laenge, int32_t timeoutMs);
// Sends every byte (a broken peer never raises SIGPIPE); false on an error.
bool TcpSenden(tSocket s, const void* daten, int32_t laenge);
// As TcpSenden, but gives up when the peer has taken no byte for `timeoutMs`
// (a peer that stopped reading; below 0: no bound): false, with the time-out
// as the last error. Progress is what the peer acknowledges; a receiver
// whose window opens in steps of many kilobytes may take nothing for longer
// than the bound although it reads. A shutdown of the socket by another
// thread ends the wait at once.
bool TcpSendenBegrenzt(tSocket s, const void* daten, int32_t laenge, int32_t timeoutMs);
// Sends every byte and waits for room without a time limit as long as the
// peer's TCP answers: a peer that reads slowly, or reads nothing and answers
// the system's window probes with a closed window, is waited for. Only when
// something the system sent (a retransmission or a window probe) has stayed
// unanswered without a break for `stilleMs`, counted from the first look of
// the wait that found it unanswered, and the peer's last acknowledgement is
// as old (its host gone, its link down) the send ends: false, with the
// time-out as the last error. A shutdown of the socket by another thread
// ends the wait at once; an error the system reports ends it with that error.
bool TcpSendenSolangeGegenstelleAntwortet(tSocket s, const void* daten, int32_t laenge, int32_t stilleMs);
// The silence bound of a send that waits for its peer's TCP. The system
// sends the probes of a closed window and the retransmissions of
// unacknowledged data at intervals that double up to two minutes, and the
// next one after a lost probe or answer (or a link down for a few seconds)
// comes and is answered within that time; the bound lies above it, with
// room for late timers and a slow answer. A peer gone is thus told at most
// about two minutes (until the system sends something it leaves unanswered)
// plus this bound after its last answer.
constexpr int32_t TCP_STILLE_GRENZE_MS = 150000;
// A client connection to ip:port (ip in host order), or -1.
tSocket TcpVerbinden(uint32_t ip, uint16_t port, int32_t timeoutMs);
// As TcpVerbinden, and gives up early (-1, the aborted code 10053) when
// `abbrechen(kontext)` returns true; it is asked about every 20 ms of the wait.
tSocket TcpVerbindenAbbrechbar(uint32_t ip, uint16_t port, int32_t timeoutMs, bool (*abbrechen)(void*),
                               void* kontext);

// An IPv4 address as the records keep it (network byte order: the first
// octet in the lowest byte) turned into the host order TcpVerbinden takes.
inline uint32_t IpNetzZuHost(uint32_t netz) {
    return ((netz & 0xFFu) << 24) | ((netz & 0xFF00u) << 8) | ((netz >> 8) & 0xFF00u) | (netz >> 24);
}
// Switches Nagle's delay off (small request/reply telegrams).
void TcpOhneVerzoegerung(tSocket s);
// Shuts the connection down in both directions: a thread that waits on it
// wakes up (reads 0). The handle stays valid until TcpSchliessen.
void TcpAufwecken(tSocket s);
void TcpSchliessen(tSocket s);

// The last socket error of the calling thread as the system's program-visible
// number (the Winsock numbering: 10060 time-out, 10061 refused, 10054 reset ...).
int32_t TcpLetzterFehler();
// The program-visible number of a POSIX errno value.
int32_t TcpFehlerNummer(int errnoWert);

// A client connection to ip:port from the local address `lokaleIp` (host
// order; 127.0.0.2 and the like on the loopback net), or -1. Lets a test play
// clients of different addresses.
tSocket TcpVerbindenVon(uint32_t lokaleIp, uint32_t ip, uint16_t port, int32_t timeoutMs);

// The request gate of a server for the end of the program. A serving thread
// takes a request in (Betreten) before it acts on it and lets it out
// (Verlassen) once its reply has gone; a closed gate takes no request in, and
// the thread then ends the connection without a reply. The end closes the
// gates of every server first and then waits, bounded, for the requests
// inside: what was answered before is done before the end goes on, and
// nothing is answered after.
class AnfrageTor {
public:
    AnfrageTor() = default;
    AnfrageTor(const AnfrageTor&) = delete;
    AnfrageTor& operator=(const AnfrageTor&) = delete;
    // False once the gate is closed (nothing taken in).
    bool Betreten();
    void Verlassen();
    bool Geschlossen() const { return zu_.load(); }
    // Closes the gate; returns at once.
    void Schliessen() { zu_.store(true); }
    // Waits until no request is inside, at most grenzeMs as the monotonic
    // clock counts them (however long the system's sleeps last); true when
    // none is.
    bool LeerWarten(int32_t grenzeMs) const;
    // Tests: open again.
    void Oeffnen() { zu_.store(false); }

private:
    std::atomic<int32_t> drin_{0};
    std::atomic<bool> zu_{false};
};
