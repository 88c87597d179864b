// The 16 generic TCP links of the sequence programs. A link is a client (it
// connects to an address and port) or a server (it listens on a port and
// accepts one peer). The statements fill the record and set request flags; a
// manager thread gives a link its client and its server thread at its first
// request, and those threads connect, accept, send, receive and close.
//
// Sockets: only the link's threads open and close Sock; a program statement
// that must end a connection at once only shuts it down (the threads close
// it and reset the link, and the statement waits for that). The server
// thread's listening socket is kept in the record, so a close request ends a
// server that no peer ever reached. A send waits for its peer as long as the
// peer's TCP answers; only a peer that has fallen silent ends it.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sockets.h"

constexpr int ANZAHL_TCPL = 16;
constexpr int TCPL_PUFFER = 4096;
constexpr uint32_t TCPL_START_PORT = 11001;

// Link types.
enum : uint32_t {
    TCPL_TYPE_NICHT_DEFINIERT = 0,
    TCPL_TYPE_CLIENT_INAKTIV = 1,
    TCPL_TYPE_CLIENT_AKTIV = 2,
    TCPL_TYPE_SEVER_INAKTIV = 3,
    TCPL_TYPE_SEVER_AKTIV = 4,
};

// States of the client and the server thread.
enum : int32_t {
    TCPL_STAT_INAKTIV = 0,
    TCPL_STAT_THREAD_GESTARTET = 1,
    TCPL_STAT_SOLL_CONNECT = 2,
    TCPL_STAT_CONNECTED = 3,
    TCPL_STAT_CONNECTION_COLSED = 4,
    TCPL_STAT_BEARBEITE_EMPFANGSSTRING = 5,
    TCPL_STAT_ABBRUCH_FEHLER = 6,
    TCPL_STAT_ABBRUCH_FEHLER_BEI_CONNECT = 7,
    TCPL_STAT_SERVER_BIND_SOCKET = 8,
    TCPL_STAT_SERVER_LISTEN = 9,
    TCPL_STAT_SERVER_ACCEPT = 10,
    TCPL_STAT_SERVER_CONNECTED = 11,
    TCPL_STAT_SERVER_RECEIVE = 12,
    TCPL_STAT_SERVER_CLIENT_HAS_CLOSED_CONNECTION = 13,
};

// The link's own codes (texts: HoleSystemFehlertext).
constexpr int32_t TCPL_FEHLER_EMPFANG_TIMEOUT = 100004;
constexpr int32_t TCPL_FEHLER_KEINE_VERBINDUNG = 100005;
constexpr int32_t TCPL_FEHLER_FALSCHER_TYP = 100007;
constexpr int32_t TCPL_FEHLER_FALSCHER_PORT = 100008;

struct tTcpl {
    std::atomic<uint32_t> lTcplNummer;
    std::atomic<uint32_t> lIpAdresse;  // bytes a, b, c, d in memory order
    std::atomic<uint32_t> wIPPort;
    std::atomic<uint32_t> lTcplType;
    std::atomic<uint8_t> bClientThreadGestartet;
    std::atomic<uint8_t> bServerThreadGestartet;
    std::atomic<uint32_t> hClientThread;  // handle (link number + 1), 0 none
    std::atomic<uint32_t> hServerThread;
    std::atomic<uint8_t> bTcplSchliessen;
    // The areas, byte by byte through Lade/Speichere (platform/shared.h).
    uint8_t acEmpfangsDaten[TCPL_PUFFER];
    uint8_t acSendeDaten[TCPL_PUFFER];
    std::atomic<uint32_t> lAnzahlZeichenSenden;
    std::atomic<uint8_t> bFrei;        // cleared at start, not otherwise used
    std::atomic<uint8_t> bTcplFertig;  // an operation of the threads has ended
    std::atomic<uint8_t> bNetzwerkByteFolge;
    std::atomic<int32_t> lFehler;
    std::atomic<int32_t> lFehlerSend;
    std::atomic<int32_t> lFehlerReceive;
    std::atomic<int32_t> lFehlerZeile;
    // The texts of the three codes: static texts of the text tables ("" none).
    std::atomic<const char*> acFehlerText;
    std::atomic<const char*> acFehlerTextSend;
    std::atomic<const char*> acFehlerTextReceive;
    std::atomic<uint32_t> lFrei;       // cleared at start, not otherwise used
    std::atomic<int32_t> lStatusClient;
    std::atomic<int32_t> lStatusSever;
    std::atomic<tSocket> Sock;         // the connection, KEIN_SOCKET for none
    std::atomic<tSocket> Lauscher;     // the listening socket of a server start
    std::atomic<uint8_t> bEmpfangLaeuft;  // the server thread is inside a receive on Sock
    std::atomic<uint8_t> bAbbauLaeuft;    // a statement is shutting Sock down (it stays open)
    std::atomic<uint8_t> bSofortAbbau;    // a DISCONNECT at once waits for the link's reset
    std::atomic<uint8_t> bMacheConnect;
    std::atomic<uint8_t> bMacheConnectInBearbeitun;
    std::atomic<uint8_t> bMacheServStart;
    std::atomic<uint8_t> bMacheServStartInBearbeit;
    std::atomic<uint8_t> bIstConnected;
    std::atomic<uint8_t> bTcplSende;
    std::atomic<uint8_t> bTcplZeichenEmpfangen;
    std::atomic<int32_t> lAnzahlZeichenEmpfangen;
    std::atomic<int32_t> lEmpfangTimeout;
    std::atomic<uint8_t> bOhneEmpfangTimeout;
};
extern tTcpl TCPL[ANZAHL_TCPL];

// The manager thread (started at start-up, priority 250); never returns.
uint32_t ThreadTcplVerwaltung(void* argument);
// The link's threads (argument: the record); never return.
uint32_t ThreadTcplClient(void* argument);
uint32_t ThreadTcplServer(void* argument);
// The records as at start-up (the manager's first step).
void TcplRecordsInitialisieren();
// Wakes the threads of the link (and the manager while the link has none)
// after a request was posted in its record. Every poster calls it after its
// stores; it never waits (a pass of the control cycle may call it).
void TcplWecken(tTcpl& t);
// A DISCONNECT at once: ends the connection from the statement's thread
// (bIstConnected 0, the socket shut down in both directions, which ends a
// send or receive of the link's threads that waits on it) and asks the link's
// threads to close the socket and reset the link. Never waits.
void TcplSofortAbbauen(tTcpl& t);
// The link's threads have closed its socket, ended every close request and
// set the link free (type 0): the next CONNECT or SERVER.START takes it.
bool TcplZurueckgesetzt(const tTcpl& t);
// Sets one of the three code/text pairs (text of HoleSystemFehlertext, "" for 0).
void TcplFehlerSetzen(std::atomic<int32_t>& code, std::atomic<const char*>& text, int32_t wert);
// The names of the link types and the thread states as the diagnostics print
// them (80-character rows); "" outside the tables.
const char* TcplTypName(uint32_t typ);
const char* TcplStatusName(int32_t status);
