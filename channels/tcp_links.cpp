// The TCP links: records, manager thread, client and server threads.
#include "channels/tcp_links.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/texts.h"
#include "platform/platform.h"
#include "platform/shared.h"

tTcpl TCPL[ANZAHL_TCPL];

namespace {

constexpr int32_t VERBINDEN_WARTEZEIT_MS = 5000;
// Accept and receive wait in slices, so a close request is seen.
constexpr int32_t WARTE_SCHEIBE_MS = 20;

const char* const TYP_NAMEN[] = {
    " 0 TCPL_TYPE_NICHT_DEFINIERT",
    " 1 TCPL_TYPE_CLIENT_INAKTIV",
    " 2 TCPL_TYPE_CLIENT_AKTIV",
    " 3 TCPL_TYPE_SEVER_INAKTIV",
    " 4 TCPL_TYPE_SEVER_AKTIV",
};

// The texts of the link's own codes that have no row in the text tables: the
// look-up would give its per-thread fallback buffer, which the next look-up of
// that thread rewrites while the record still points to it.
const char* const TEXT_FALSCHER_TYP = "System-Fehler 100007: Kein Fehlertext definiert";
const char* const TEXT_FALSCHER_PORT = "System-Fehler 100008: Kein Fehlertext definiert";

const char* const STATUS_NAMEN[] = {
    " 0 TCPL_STAT_INAKTIV",
    " 1 TCPL_STAT_THREAD_GESTARTET",
    " 2 TCPL_STAT_SOLL_CONNECT",
    " 3 TCPL_STAT_CONNECTED",
    " 4 TCPL_STAT_CONNECTION_COLSED",
    " 5 TCPL_STAT_BEARBEITE_EMPFANGSSTRING",
    " 6 TCPL_STAT_ABBRUCH_FEHLER",
    " 7 TCPL_STAT_ABBRUCH_FEHLER_BEI_CONNECT",
    " 8 TCPL_STAT_SERVER_BIND_SOCKET",
    " 9 TCPL_STAT_SERVER_LISTEN",
    "10 TCPL_STAT_SERVER_ACCEPT",
    "11 TCPL_STAT_SERVER_CONNECTED",
    "12 TCPL_STAT_SERVER_RECEIVE",
    "13 TCPL_STAT_SERVER_CLIENT_HAS_CLOSED_CONNECTION",
};

tTcpl& Link(void* argument) {
    const uint32_t n = static_cast<tTcpl*>(argument)->lTcplNummer.load();
    return TCPL[n < ANZAHL_TCPL ? n : 0];
}

// The manager and the two threads of each link sleep until a request is
// posted (TcplWecken). A link's threads share its Wecker: each looks at the
// whole record, and a change one of them makes wakes the other.
Wecker verwaltungWecker;
Wecker linkWecker[ANZAHL_TCPL];

Wecker& LinkWecker(const tTcpl& t) {
    const uint32_t n = t.lTcplNummer.load();
    return linkWecker[n < ANZAHL_TCPL ? n : 0];
}

// The fields the link's threads act on, in one word: a thread that changed
// any of them looks again at once and wakes the other thread of the link.
uint64_t Zustand(const tTcpl& t) {
    const int32_t empfang = t.lFehlerReceive.load();
    return uint64_t{t.lTcplType.load()} | uint64_t{t.bMacheConnect.load() != 0} << 32 |
           uint64_t{t.bMacheServStart.load() != 0} << 33 | uint64_t{t.bIstConnected.load() != 0} << 34 |
           uint64_t{t.bTcplSchliessen.load() != 0} << 35 | uint64_t{t.bTcplSende.load() != 0} << 36 |
           uint64_t{empfang == 0 || empfang == TCPL_FEHLER_EMPFANG_TIMEOUT} << 37;
}

// Ends the connection: shut down (a receive in the server thread wakes up),
// wait until neither a receive nor a statement's shutdown uses the socket
// any more, close.
void SockSchliessen(tTcpl& t) {
    const tSocket s = t.Sock.exchange(KEIN_SOCKET);
    if (s == KEIN_SOCKET) return;
    TcpAufwecken(s);
    while (t.bEmpfangLaeuft.load() != 0 || t.bAbbauLaeuft.load() != 0) Sleep(1);
    TcpSchliessen(s);
}

// The link's type goes back to 0 before the close request is cleared: a
// statement that sees the request done finds the link free.
void PruefeSchliessen(tTcpl& t) {
    if (t.bTcplSchliessen.load() == 0) return;
    SockSchliessen(t);
    const uint32_t typ = t.lTcplType.load();
    if (typ == TCPL_TYPE_CLIENT_AKTIV || typ == TCPL_TYPE_SEVER_AKTIV) t.lStatusClient = TCPL_STAT_CONNECTION_COLSED;
    t.lTcplType = TCPL_TYPE_NICHT_DEFINIERT;
    t.bIstConnected = 0;
    t.bTcplSchliessen = 0;
}

void Verbinden(tTcpl& t) {
    TcplFehlerSetzen(t.lFehlerSend, t.acFehlerTextSend, 0);
    TcplFehlerSetzen(t.lFehler, t.acFehlerText, 0);
    t.lStatusClient = TCPL_STAT_SOLL_CONNECT;
    // A close request (a DISCONNECT while the peer does not answer) ends the
    // connect wait: the request is dropped without a code of its own and
    // the close check resets the link, so the next CONNECT finds it free.
    const auto schliessen = [](void* link) { return static_cast<tTcpl*>(link)->bTcplSchliessen.load() != 0; };
    const tSocket s =
        TcpVerbindenAbbrechbar(IpNetzZuHost(t.lIpAdresse.load()), static_cast<uint16_t>(t.wIPPort.load() & 0xFFFF),
                               VERBINDEN_WARTEZEIT_MS, schliessen, &t);
    if (s == KEIN_SOCKET && t.bTcplSchliessen.load() != 0) {
        t.lStatusClient = TCPL_STAT_ABBRUCH_FEHLER_BEI_CONNECT;
        t.bIstConnected = 0;
        t.bTcplFertig = 1;
        t.bMacheConnect = 0;
        t.bMacheConnectInBearbeitun = 0;
        return;
    }
    if (s == KEIN_SOCKET) {
        const int32_t code = TcpLetzterFehler();
        t.lStatusClient = TCPL_STAT_ABBRUCH_FEHLER_BEI_CONNECT;
        TcplFehlerSetzen(t.lFehlerSend, t.acFehlerTextSend, code);
        TcplFehlerSetzen(t.lFehler, t.acFehlerText, code);
        t.bIstConnected = 0;
        t.bTcplFertig = 1;
        t.bMacheConnect = 0;
        t.bMacheConnectInBearbeitun = 0;
        return;
    }
    TcpOhneVerzoegerung(s);
    // A new connection receives again, whatever ended the last one.
    TcplFehlerSetzen(t.lFehlerReceive, t.acFehlerTextReceive, 0);
    t.Sock = s;
    t.lStatusClient = TCPL_STAT_CONNECTED;
    t.bIstConnected = 1;
    t.bMacheConnect = 0;
    t.bMacheConnectInBearbeitun = 0;
}

void Senden(tTcpl& t) {
    TcplFehlerSetzen(t.lFehler, t.acFehlerText, 0);
    uint32_t n = t.lAnzahlZeichenSenden.load();
    if (n > TCPL_PUFFER) n = TCPL_PUFFER;
    uint8_t daten[TCPL_PUFFER];
    for (uint32_t i = 0; i < n; ++i) daten[i] = Lade(t.acSendeDaten[i]);
    const tSocket s = t.Sock.load();
    // The send waits for its peer without a time limit while the peer's TCP
    // answers, however slowly it reads (a DISCONNECT frees it). A peer that
    // leaves the system's probes or retransmissions unanswered for the
    // silence bound (its host gone) ends it with the time-out code.
    if (s == KEIN_SOCKET ||
        !TcpSendenSolangeGegenstelleAntwortet(s, daten, static_cast<int32_t>(n), TCP_STILLE_GRENZE_MS)) {
        const int32_t code = s == KEIN_SOCKET ? TCPL_FEHLER_KEINE_VERBINDUNG : TcpLetzterFehler();
        t.lStatusClient = TCPL_STAT_ABBRUCH_FEHLER;
        TcplFehlerSetzen(t.lFehlerSend, t.acFehlerTextSend, code);
        TcplFehlerSetzen(t.lFehler, t.acFehlerText, code);
        t.bClientThreadGestartet = 0;
        // The statement sees the send ended with its code while the link is
        // still connected, then the connection ends here: no later operation
        // uses the socket, the receive in the server thread stops without a
        // code of its own, and the close request resets the link (type 0),
        // so the next CONNECT or SERVER.START of the link starts afresh.
        t.bTcplSende = 0;
        t.bTcplSchliessen = 1;
        t.bIstConnected = 0;
        SockSchliessen(t);
    }
    t.bTcplSende = 0;
    t.bTcplFertig = 1;
}

// Listens on the link's port and accepts one peer; a close request (or a type
// that is no longer the active server) ends the wait.
void ServerStarten(tTcpl& t) {
    t.lStatusSever = TCPL_STAT_SERVER_BIND_SOCKET;
    LauschSchritt schritt = LauschSchritt::Keiner;
    const tSocket l = TcpLauschenSchritte(static_cast<uint16_t>(t.wIPPort.load() & 0xFFFF), 5, schritt);
    tSocket peer = KEIN_SOCKET;
    bool fehler = l == KEIN_SOCKET;
    int32_t code = fehler ? TcpLetzterFehler() : 0;
    if (!fehler) {
        t.Lauscher = l;
        t.lStatusSever = TCPL_STAT_SERVER_LISTEN;
        t.lStatusSever = TCPL_STAT_SERVER_ACCEPT;
        for (;;) {
            if (t.bTcplSchliessen.load() != 0 || t.lTcplType.load() != TCPL_TYPE_SEVER_AKTIV ||
                t.bMacheServStart.load() == 0) {
                break;
            }
            bool annahmeFehler = false;
            peer = TcpAnnehmenMitFehler(l, WARTE_SCHEIBE_MS, nullptr, nullptr, annahmeFehler);
            if (peer != KEIN_SOCKET) break;
            if (annahmeFehler) {
                fehler = true;
                code = TcpLetzterFehler();
                break;
            }
        }
        t.Lauscher = KEIN_SOCKET;
        TcpSchliessen(l);
    }
    if (peer == KEIN_SOCKET) {
        if (fehler) TcplFehlerSetzen(t.lFehlerReceive, t.acFehlerTextReceive, code);
        t.bTcplFertig = 1;
        t.bMacheServStart = 0;
        t.bMacheServStartInBearbeit = 0;
        return;
    }
    TcpOhneVerzoegerung(peer);
    t.Sock = peer;
    t.bTcplFertig = 1;
    t.bMacheServStart = 0;
    t.bIstConnected = 1;
    t.bMacheServStartInBearbeit = 0;
}

// One receive of up to 4096 bytes (waiting in slices while connected).
void Empfangen(tTcpl& t) {
    t.lStatusSever = TCPL_STAT_SERVER_RECEIVE;
    TcplFehlerSetzen(t.lFehlerReceive, t.acFehlerTextReceive, 0);
    uint8_t daten[TCPL_PUFFER];
    int32_t n = TCP_ZEITABLAUF;
    while (n == TCP_ZEITABLAUF) {
        if (t.bIstConnected.load() == 0) return;
        t.bEmpfangLaeuft = 1;
        const tSocket s = t.Sock.load();
        if (s == KEIN_SOCKET) {
            t.bEmpfangLaeuft = 0;
            return;
        }
        n = TcpEmpfangen(s, daten, TCPL_PUFFER, WARTE_SCHEIBE_MS);
        t.bEmpfangLaeuft = 0;
    }
    if (n > 0) {
        for (int32_t i = 0; i < n; ++i) Speichere(t.acEmpfangsDaten[i], daten[i]);
        // Data came: a reception time-out of the statements that fell in
        // while this receive waited is over.
        TcplFehlerSetzen(t.lFehlerReceive, t.acFehlerTextReceive, 0);
        t.lAnzahlZeichenEmpfangen = n;
        t.bTcplZeichenEmpfangen = 1;
        return;
    }
    // A shutdown of this side (a DISCONNECT at once, a failed send) ends the
    // wait like a peer close: the link is being closed here, not by the peer.
    if (n == 0 && t.bIstConnected.load() == 0) return;
    if (n == 0) {
        t.lStatusSever = TCPL_STAT_SERVER_CLIENT_HAS_CLOSED_CONNECTION;
        TcplFehlerSetzen(t.lFehlerReceive, t.acFehlerTextReceive, TCPL_FEHLER_KEINE_VERBINDUNG);
        TcplFehlerSetzen(t.lFehler, t.acFehlerText, TCPL_FEHLER_KEINE_VERBINDUNG);
        SockSchliessen(t);
        t.bTcplSchliessen = 1;
        t.lTcplType = TCPL_TYPE_NICHT_DEFINIERT;
        t.bTcplFertig = 1;
        t.bMacheServStart = 0;
        t.bMacheServStartInBearbeit = 0;
        t.lAnzahlZeichenEmpfangen = 0;
        t.bTcplZeichenEmpfangen = 1;
        return;
    }
    const int32_t code = TcpLetzterFehler();
    t.lStatusSever = TCPL_STAT_ABBRUCH_FEHLER;
    TcplFehlerSetzen(t.lFehlerReceive, t.acFehlerTextReceive, code);
    TcplFehlerSetzen(t.lFehler, t.acFehlerText, code);
    t.bTcplSchliessen = 1;
    t.bTcplFertig = 1;
    t.lAnzahlZeichenEmpfangen = -1;
    t.bTcplZeichenEmpfangen = 1;
}

}  // namespace

void TcplFehlerSetzen(std::atomic<int32_t>& code, std::atomic<const char*>& text, int32_t wert) {
    code = wert;
    switch (wert) {
        case 0: text = ""; break;
        case TCPL_FEHLER_FALSCHER_TYP: text = TEXT_FALSCHER_TYP; break;
        case TCPL_FEHLER_FALSCHER_PORT: text = TEXT_FALSCHER_PORT; break;
        default: text = HoleSystemFehlertext(wert); break;
    }
}

const char* TcplTypName(uint32_t typ) { return typ < std::size(TYP_NAMEN) ? TYP_NAMEN[typ] : ""; }

const char* TcplStatusName(int32_t status) {
    return status >= 0 && status < static_cast<int32_t>(std::size(STATUS_NAMEN)) ? STATUS_NAMEN[status] : "";
}

void TcplRecordsInitialisieren() {
    for (uint32_t i = 0; i < ANZAHL_TCPL; ++i) {
        tTcpl& t = TCPL[i];
        t.lTcplNummer = i;
        t.lIpAdresse = 0;
        t.wIPPort = TCPL_START_PORT;
        t.hClientThread = 0;
        t.hServerThread = 0;
        t.Sock = KEIN_SOCKET;
        t.Lauscher = KEIN_SOCKET;
        t.bEmpfangLaeuft = 0;
        t.bAbbauLaeuft = 0;
        t.bSofortAbbau = 0;
        t.lTcplType = TCPL_TYPE_NICHT_DEFINIERT;
        t.lFehler = 0;
        t.lFehlerSend = 0;
        t.lFehlerReceive = 0;
        t.lFehlerZeile = 0;
        t.acFehlerText = "";
        t.acFehlerTextSend = "";
        t.acFehlerTextReceive = "";
        t.bFrei = 0;
        t.bTcplSchliessen = 0;
        t.bClientThreadGestartet = 0;
        t.bServerThreadGestartet = 0;
        Speichere(t.acEmpfangsDaten[0], uint8_t{0});
        Speichere(t.acSendeDaten[0], uint8_t{0});
        t.lFrei = 0;
        t.lStatusClient = TCPL_STAT_INAKTIV;
        t.lStatusSever = TCPL_STAT_INAKTIV;
        t.bMacheConnect = 0;
        t.bMacheConnectInBearbeitun = 0;
        t.bMacheServStart = 0;
        t.bMacheServStartInBearbeit = 0;
        t.bIstConnected = 0;
        t.bTcplSende = 0;
        t.bTcplZeichenEmpfangen = 0;
        t.lAnzahlZeichenEmpfangen = 0;
        t.lAnzahlZeichenSenden = 0;
        t.lEmpfangTimeout = 0;
        t.bOhneEmpfangTimeout = 0;
        t.bTcplFertig = 1;
        t.bNetzwerkByteFolge = 1;
    }
}

uint32_t ThreadTcplClient(void* argument) {
    tTcpl& t = Link(argument);
    Wecker& wecker = LinkWecker(t);
    t.bClientThreadGestartet = 1;
    t.lStatusClient = TCPL_STAT_THREAD_GESTARTET;
    for (;;) {
        const uint32_t stand = wecker.Stand();
        const uint64_t vorher = Zustand(t);
        switch (t.lTcplType.load()) {
            case TCPL_TYPE_CLIENT_INAKTIV:
                if (t.bMacheConnect.load() != 0) {
                    t.lTcplType = TCPL_TYPE_CLIENT_AKTIV;
                } else {
                    PruefeSchliessen(t);
                }
                break;
            case TCPL_TYPE_CLIENT_AKTIV:
            case TCPL_TYPE_SEVER_AKTIV:
                if (t.bMacheConnect.load() != 0) {
                    Verbinden(t);
                } else {
                    PruefeSchliessen(t);
                }
                break;
            case TCPL_TYPE_SEVER_INAKTIV:
                if (t.bMacheConnect.load() != 0) {
                    t.lTcplType = TCPL_TYPE_SEVER_AKTIV;
                } else {
                    PruefeSchliessen(t);
                }
                break;
            default:
                // A close request of a connection still open stays for the loop below.
                if (t.bIstConnected.load() == 0) t.bTcplSchliessen = 0;
                break;
        }
        // A change made here (a new connection) is the other thread's work too.
        if (Zustand(t) != vorher) TcplWecken(t);
        while (t.bIstConnected.load() != 0) {
            const uint32_t standVerbunden = wecker.Stand();
            const uint64_t verbunden = Zustand(t);
            t.lStatusClient = TCPL_STAT_CONNECTED;
            if (t.bTcplSende.load() != 0) {
                Senden(t);
            } else if (t.bTcplSchliessen.load() != 0) {
                SockSchliessen(t);
                t.lStatusClient = TCPL_STAT_CONNECTION_COLSED;
                t.lTcplType = TCPL_TYPE_NICHT_DEFINIERT;
                t.bIstConnected = 0;
                t.bTcplSchliessen = 0;
            } else if (t.bMacheConnect.load() != 0) {
                t.bMacheConnect = 0;
                t.bMacheConnectInBearbeitun = 0;
            } else if (t.bMacheServStart.load() != 0) {
                t.bMacheServStart = 0;
                t.bMacheServStartInBearbeit = 0;
            } else {
                // Connected and nothing asked for: asleep until a request.
                wecker.Warten(standVerbunden, -1);
                continue;
            }
            if (Zustand(t) != verbunden) TcplWecken(t);
        }
        // Returns at once when a change was made since `stand` (by this
        // thread too): every change is looked at again.
        if (Zustand(t) != vorher) TcplWecken(t);
        wecker.Warten(stand, -1);
    }
}

uint32_t ThreadTcplServer(void* argument) {
    tTcpl& t = Link(argument);
    Wecker& wecker = LinkWecker(t);
    t.bServerThreadGestartet = 1;
    t.lStatusSever = TCPL_STAT_THREAD_GESTARTET;
    for (;;) {
        const uint32_t stand = wecker.Stand();
        const uint64_t vorher = Zustand(t);
        switch (t.lTcplType.load()) {
            case TCPL_TYPE_CLIENT_AKTIV:
                break;
            case TCPL_TYPE_SEVER_AKTIV:
                if (t.bMacheServStart.load() != 0 && t.bIstConnected.load() == 0) ServerStarten(t);
                break;
            default:
                if (t.bIstConnected.load() == 0) t.bTcplSchliessen = 0;
                if (t.bMacheServStart.load() != 0) t.lTcplType = TCPL_TYPE_SEVER_AKTIV;
                break;
        }
        // A peer accepted: the client thread serves its sends.
        if (Zustand(t) != vorher) TcplWecken(t);
        // Reception stops after a receive error; a reception time-out of the
        // statements is no error of the connection.
        while (t.bIstConnected.load() != 0 && (t.lFehlerReceive.load() == 0 ||
                                               t.lFehlerReceive.load() == TCPL_FEHLER_EMPFANG_TIMEOUT)) {
            Empfangen(t);
        }
        if (Zustand(t) != vorher) TcplWecken(t);
        wecker.Warten(stand, -1);
        t.lStatusSever = TCPL_STAT_SOLL_CONNECT;
    }
}

uint32_t ThreadTcplVerwaltung(void*) {
    TcplRecordsInitialisieren();
    for (;;) {
        const uint32_t stand = verwaltungWecker.Stand();
        for (uint32_t i = 0; i < ANZAHL_TCPL; ++i) {
            tTcpl& t = TCPL[i];
            if (t.bClientThreadGestartet.load() != 0 || t.bServerThreadGestartet.load() != 0) continue;
            const bool connect = t.bMacheConnect.load() != 0;
            if (!connect && t.bMacheServStart.load() == 0) continue;
            t.bIstConnected = 0;
            t.bTcplFertig = 0;
            t.bTcplSchliessen = 0;
            t.lFrei = 0;
            TcplFehlerSetzen(t.lFehler, t.acFehlerText, 0);
            t.bNetzwerkByteFolge = 1;
            t.lTcplType = connect ? TCPL_TYPE_CLIENT_INAKTIV : TCPL_TYPE_SEVER_INAKTIV;
            char name[16];
            std::snprintf(name, sizeof name, "tvx-tcplc%02u", static_cast<unsigned>(i + 1));
            // Their stacks: one connection's transfer (deepest use about 14 KiB).
            tThread* c = ThreadErzeugenAngehalten(ThreadTcplClient, &t, name, 64 * 1024);
            std::snprintf(name, sizeof name, "tvx-tcpls%02u", static_cast<unsigned>(i + 1));
            tThread* s = ThreadErzeugenAngehalten(ThreadTcplServer, &t, name, 64 * 1024);
            t.hClientThread = c != nullptr ? i + 1 : 0;
            t.hServerThread = s != nullptr ? i + 1 : 0;
            t.bClientThreadGestartet = 1;
            t.bServerThreadGestartet = 1;
            if (c != nullptr) ThreadFortsetzen(c);
            if (s != nullptr) ThreadFortsetzen(s);
        }
        verwaltungWecker.Warten(stand, -1);
    }
}

void TcplSofortAbbauen(tTcpl& t) {
    t.bIstConnected = 0;
    t.bTcplSchliessen = 1;
    // While the flag is up, SockSchliessen does not close the socket, so the
    // handle shut down here is still the link's own.
    t.bAbbauLaeuft = 1;
    const tSocket s = t.Sock.load();
    if (s != KEIN_SOCKET) TcpAufwecken(s);
    t.bAbbauLaeuft = 0;
    TcplWecken(t);
}

bool TcplZurueckgesetzt(const tTcpl& t) {
    return t.Sock.load() == KEIN_SOCKET && t.bTcplSchliessen.load() == 0 && t.bEmpfangLaeuft.load() == 0 &&
           t.lTcplType.load() == TCPL_TYPE_NICHT_DEFINIERT;
}

void TcplWecken(tTcpl& t) {
    LinkWecker(t).Wecken();
    // The manager only for a link that has no threads yet.
    if (t.bClientThreadGestartet.load() == 0 && t.bServerThreadGestartet.load() == 0) verwaltungWecker.Wecken();
}
