// The Modbus TCP client of the sequence programs: one job record per sequence
// slot, a manager thread that gives a record its client thread at its first
// job, and the client threads that connect, send the request, wait for the
// answer, check it and store the values read.
//
// Hand-over without a lock: the program posts a job by filling the job fields
// and lFehlerCode := 0, then bTransferGemacht := 0 and bMacheTransfer := 1 in
// this order, then wakes the record's thread (ModbusClientWecken); the job is finished once bMacheTransfer is 0 and
// bTransferGemacht is 1, and failed when lFehlerCode is then non-zero. The
// client thread writes lFehlerCode (and its text) before bTransferGemacht.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sockets.h"

constexpr int ANZAHL_MODBUS_CLIENTS = 65;
constexpr int MODBUS_CLIENT_PUFFER = 4096;

// Job kinds: the opcode of the posting instruction.
constexpr uint16_t MB_AUFTRAG_ERSTER = 540;
constexpr uint16_t MB_AUFTRAG_LETZTER = 555;
constexpr uint16_t MB_AUFTRAG_LANG_ERSTER = 548;  // 548..555 carry port, unit and register as written

// The fixed port of the short forms (the data server of another controller).
constexpr int32_t MODBUS_DATENSERVER_PORT = 11001;
// How long a client thread waits for the answer to a request.
constexpr int32_t MODBUS_ANTWORT_WARTEZEIT_MS = 2000;

// Error codes of the jobs (texts: HoleSystemFehlertext).
constexpr int32_t MB_FEHLER_TELEGRAMM_VERTAUSCHT = 109900;
constexpr int32_t MB_FEHLER_TIMEOUT_KOMMUNIKATION = 109901;
constexpr int32_t MB_FEHLER_TIMEOUT_EMPFANG = 109902;
constexpr int32_t MB_FEHLER_AUSNAHME_BASIS = 109910;

// lStatus of a record.
enum : int32_t {
    MB_STATUS_KEIN_THREAD = 0,
    MB_STATUS_NICHT_VERBUNDEN = 1,
    MB_STATUS_VERBINDEN = 2,
    MB_STATUS_VERBUNDEN = 3,
    MB_STATUS_BEREIT = 4,
    MB_STATUS_ANFRAGE_BAUEN = 5,
    MB_STATUS_SENDEN = 6,
    MB_STATUS_WARTEN = 7,
    MB_STATUS_EMPFANGEN = 8,
    MB_STATUS_AUSWERTEN = 9,
    MB_STATUS_FERTIG = 10,
    MB_STATUS_AUSTAUSCH_FEHLER = 11,
    MB_STATUS_VERBINDEN_FEHLER = 12,
};

struct tClientModbusTcp {
    std::atomic<uint32_t> lClientNummer;        // the record's own number 0..64
    std::atomic<uint8_t> bMacheTransfer;        // a job is posted and not yet taken up
    std::atomic<uint8_t> bTransferGemacht;      // the job is finished (1 at start)
    std::atomic<uint8_t> cTransaktionsZaehler;  // byte 0 of the next request, from 1
    std::atomic<uint32_t> lSendeLaenge;         // bytes of the request in Sendbuffer
    std::atomic<uint16_t> wAuftragsArt;         // job kind 540..555
    std::atomic<uint16_t> wAdresse1;
    std::atomic<uint16_t> wAnzahl;
    std::atomic<uint16_t> wAdresse2;
    std::atomic<uint32_t> lIpAdresse;           // bytes a, b, c, d in memory order
    std::atomic<int32_t> lPort;
    std::atomic<uint8_t> cUnitId;
    std::atomic<uint8_t> bThreadFuerBearbeitungAktiv;  // the record has its client thread
    std::atomic<uint8_t> bAbbrechen;            // request to close the connection
    std::atomic<uint32_t> hBearbeitungsThread;  // handle of the client thread (number + 1), 0 none
    uint8_t Empfangsbuffer[MODBUS_CLIENT_PUFFER];  // client thread only
    uint8_t Sendbuffer[MODBUS_CLIENT_PUFFER];      // client thread only
    std::atomic<int32_t> lFehlerCode;           // error code of the job, 0 none
    std::atomic<int32_t> lFehlerZeile;          // program line of the last long-form job
    // The text of lFehlerCode: a static text of the text tables ("" for none),
    // so that the program and the client thread hand it over in one store.
    std::atomic<const char*> acFehlerText;
    std::atomic<uint32_t> lZyklusZaehler;       // passes of the connected loop
    std::atomic<int32_t> lStatus;
    // The connection's socket, KEIN_SOCKET for none. Only the client thread
    // opens and closes it; a close command shuts it down (wakes the thread).
    std::atomic<tSocket> lSocket;
    std::atomic<uint8_t> bIstConnected;         // connected to its server
    // Address and port of the open connection (a job for another server
    // closes it and connects anew).
    std::atomic<uint32_t> lVerbundenIp;
    std::atomic<int32_t> lVerbundenPort;
};
extern tClientModbusTcp ClientModbusTcpData[ANZAHL_MODBUS_CLIENTS];

// The manager thread (started at start-up, priority 250); never returns.
uint32_t ThreadClientModbusTcpVerwaltung(void* argument);
// The client thread of one record (argument: the record); never returns.
uint32_t ThreadClientModbusTcp(void* argument);
// The records as at start-up (the manager's first step).
void ModbusClientRecordsInitialisieren();
// 1 when no other record is connected to the same address and port, else 0.
int32_t ModbusTcpServerFrei(int32_t nummer);
// Builds the request of the record's job into Sendbuffer and sets
// lSendeLaenge; false when the job's numbers do not fit (nothing is sent).
bool ModbusTcpAnfrageBauen(int32_t nummer);
// Evaluates a whole answer of `laenge` bytes in Empfangsbuffer: stores the
// values of a read, or sets the exception's error code. 0 when the answer was
// taken (error code 0 or an exception), else the code of a malformed answer.
int32_t ModbusTcpAntwortAuswerten(int32_t nummer, int32_t laenge);
// Sets bAbbrechen of all 65 records (and wakes their threads).
void ClientModbusTcpAlleAbbrechen();
// Wakes the thread that serves record `nummer` (its client thread, and the
// manager while it has none) after a job, a close request or the end of the
// connection was posted in the record. Every poster calls it after its
// stores; it never waits (a pass of the control cycle may call it).
void ModbusClientWecken(int32_t nummer);
// The error code and its text in one go (text of HoleSystemFehlertext).
void ModbusClientFehlerSetzen(tClientModbusTcp& r, int32_t code);

// The slot's own STRING (STRING 0 of the string job kinds) lives in the
// sequence slots; the interpreter registers the access at start-up.
using tSlotStringZugriff = char* (*)(int32_t slot);
void ModbusClientSlotStringRegistrieren(tSlotStringZugriff zugriff);
