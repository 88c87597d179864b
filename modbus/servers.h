// The Modbus TCP servers: the console server (port 502) and the data server
// (port 11001).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// The panel program-list page's view of the sorted ZNX program list.
struct tVaduvProgrammListe {
    std::atomic<uint16_t> wProgrammAnzahl;  // entries of the list
    std::atomic<int16_t> sErsteProgrammZeile;  // 0-based list position of the first shown row
    std::atomic<uint16_t> wGeleseneZeilen;  // count of leading rows the console has read
    uint8_t abZeileGelesen[10];             // one mark per row the console has read
    char acSuchBuchstaben[44];              // typed search letters, up to 18 characters
};
extern tVaduvProgrammListe VaduvProgrammListe;

// Registers the Modbus servers with the layers below whose changes they follow:
// a rebuilt ZNX list resets the program-list page (programs/store.h). Called
// once at start-up, before any thread runs; calling it again changes nothing.
void RegistriereModbusListener();

uint32_t ThreadVaduvModbusServer(void* argument);
uint32_t ThreadServerDataTCPModbusKommunikation(void* argument);

// The end of the program, in three steps (the end closes the gates of every
// server before it waits for any of them):
// from now on neither server acts on a request; returns at once;
void ModbusServerTorSchliessen();
// waits up to `grenzeMs` (real time) for the requests being served; true
// when none is left;
bool ModbusServerAnfragenAbwarten(int32_t grenzeMs);
// both listeners are shut (a new client is refused) and every connection of
// the pool and of the system console is shut down, so that no reply can go
// out after the end's final saves (closes the gate too, if it is open). The
// servers' threads stay, idle, and report none of this as a failure.
void ModbusServerBeenden();
// True once the gate is closed (ModbusServerTorSchliessen or
// ModbusServerBeenden has run).
bool ModbusServerBeendet();

// ---- worker pool shared by both servers ------------------------------------------------
#include "platform/sockets.h"

// The listeners' set-up (socket, bind, listen on the server's port). A failed
// step shows its message box unless it is `gemeldet`, the step the operator
// was last told of, and becomes the new `gemeldet`; the listener threads try
// again every second. Returns the listener or KEIN_SOCKET.
tSocket DatenServerLauscherEinrichten(LauschSchritt& gemeldet);
tSocket KonsolenServerLauscherEinrichten(LauschSchritt& gemeldet);

constexpr int ANZAHL_MODBUS_WORKER = 16;

// One worker slot. A slot is free until a worker takes it; from then on it
// belongs to that worker for ever and alternates between idle (bIsConnected
// clear) and serving a connection.
struct tTCPModbusThreadServer {
    std::atomic<uint8_t> ThreadAktiviert;   // a worker owns the slot; never cleared once set
    std::atomic<int32_t> newsockfd;         // socket handed to the slot
    std::atomic<uint32_t> lIpAdresse;       // peer, first octet in the lowest byte; 0 after the connection
    std::atomic<int32_t> lPort;             // server port of the connection (11001 or 502); 0 after it
    std::atomic<uint8_t> bNeueVerbindung;   // a connection waits in the slot for its worker
    std::atomic<uint8_t> bTrennen;          // the connection is to end
    std::atomic<uint8_t> bIsConnected;      // the worker serves a connection
    std::atomic<uint8_t> cKonsolenKennung;  // of the connection handed over: 1 operator console
    std::atomic<int32_t> lKonsolenIndex;    // of the connection handed over: BedienkonsoleData record
    // Monotonic time (MonotonNs) of the connection's last complete request,
    // or of its hand-over while none came: a connection that only trickles
    // bytes or stays silent keeps this time.
    std::atomic<int64_t> lLetzteAnfrageNs;
};
extern tTCPModbusThreadServer TCPModbusThreadServerArrayData[ANZAHL_MODBUS_WORKER];

// With all 16 workers busy, a new connection takes the worker of the
// connection that has gone longest without a complete request, when that has
// lasted more than this many milliseconds (real time); otherwise the new one
// is closed. 10 s; tests lower it.
extern std::atomic<int32_t> lModbusLeerlaufGrenzeMs;

// Hand-over of a new connection from a listener to the thread it creates.
struct ModbusUebergabe {
    std::atomic<int32_t> newsockfd;
    std::atomic<uint32_t> lIpAdresse;       // first octet in the lowest byte
    std::atomic<int32_t> lPort;
    std::atomic<uint8_t> cKonsolenKennung;
    std::atomic<int32_t> lKonsolenIndex;
    std::atomic<int32_t> bThreadGestartet;  // set by the created thread once it has taken the connection
};

// First slot with a running, idle worker (and no connection waiting in it), or -1.
int32_t TCPModbusFreierServerVorhanden();
// First slot that no worker owns, or -1.
int32_t TCPModbusFreieServer();
// Hands a new connection to the pool: to an idle worker, else to a new worker
// on a free slot. With all 16 workers busy, the connection idle longest (no
// complete request for more than lModbusLeerlaufGrenzeMs) is ended and its
// worker takes the new one; without such a connection the new one is closed
// at once (false). `ip` has its first octet in the lowest byte. Both listeners call it;
// one lock keeps them from choosing the same slot.
bool ModbusVerbindungAnPool(tSocket s, uint32_t ip, int32_t port, uint8_t konsolenKennung, int32_t konsolenIndex);
// The worker thread of a slot (argument: its tTCPModbusThreadServer); never returns.
uint32_t ThreadTCPModbusServerArray(void* argument);
// The gate every request of both servers passes; ModbusServerTorSchliessen
// closes it.
extern AnfrageTor ModbusAnfragenTor;
// The console server's part of ModbusServerBeenden: its listener and the
// system console's connection shut down.
void ModbusKonsolenServerBeenden();
// Clears the 16 slots (the data server's listener at its start; tests).
void ModbusPoolLoeschen();

// A peer address from the socket layer (host order, 127.0.0.1 = 0x7F000001)
// in the form of the console records and slots (first octet in the lowest byte).
uint32_t ModbusAdresseAusHost(uint32_t hostIp);

// Status texts of the listeners and the console connections (diagnostic dumps).
enum : int {
    MODBUS_STATUS_DATENSERVER = 0,  // strInfoThreadServerDataTCPModbusKommunikation
    MODBUS_STATUS_SYSTEMKONSOLE,    // status field of the system console
    MODBUS_STATUS_ERWEITERUNG,      // status field of the extension consoles
    ANZAHL_MODBUS_STATUS
};
void ModbusStatusSetzen(int feld, const char* text);
void ModbusStatusHolen(int feld, char* ziel, size_t groesse);

// ---- system-console thread ---------------------------------------------------------------
// Serves one connection of the system console (argument: the console
// hand-over block) and returns 0 when it ends. It runs in the console
// server's system-console thread (priority 249), which takes the connections
// one after the other.
uint32_t ThreadVaduvKommunikationSystem(void* argument);
// 1 while a system-console thread serves a connection.
extern std::atomic<uint8_t> bVaduvSystemkonsoleVerbunden;
// A further fixed peer address taken as the system console (first octet in the
// lowest byte; 0 = none), given by the panel's network set-up.
extern std::atomic<uint32_t> lVaduvFesteKonsolenAdresse;
// A second connection of the system console is refused while the first has
// made a request within this time; a longer silent first one is ended.
constexpr int32_t VADUV_STILLE_GRENZE_MS = 5000;
