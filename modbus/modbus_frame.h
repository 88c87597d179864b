// The Modbus TCP frame shared by both servers (console server on port 502,
// data server on port 11001) and the contract between a server thread and its
// unit handlers.
//
// The unit identifier of a request does not address a device: it chooses the
// kind of data (system data, N-registers, strings, axes ...), the start
// register the item within it. Function codes 3 and 4 read, 6 and 16 write;
// 0 and 1 are handled by the server thread, every other code by the unit.
//
// A unit handler gets the frame with the request taken apart, serves it by its
// function code and BUILDS its reply in the frame; the server thread sends it
// (exactly one reply, or none for function code 1). The handler never sends.
//
//   void TCPModbusBeispiel(ModbusRahmen& r) {
//       if (r.cFunctionCode != 3) return;                 // empty reply
//       if (!ModbusAnzahlGueltig(r, r.sAnzahl, 125)) return;  // exception 3 set
//       if (r.wStartAdresse + r.sAnzahl > 512) { ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE); return; }
//       ModbusLeseAntwort(r);
//       for (int i = 0; i < r.sAnzahl; ++i) ModbusWort(r, wert(i));
//   }
//
// Reply forms (bytes 0-3 and 6 are always the request's; bytes 4-5 hold the
// number of bytes that follow them, big-endian):
//   read       FC, byte count (data bytes, capped at 255), data       9 + n bytes
//   write      FC, request bytes 8-11                                 12 bytes
//   exception  FC + 0x80, code [, text appended after it]             9 (+ n) bytes
//   empty      FC, one 0 byte (what a handler leaves by default)      9 bytes
//   raw        FC, then the handler's bytes from offset 8 on          8 + n bytes
//
// Values: a 16-bit value fills one register, high byte first; a 32-bit value
// two registers, the LOW word first, each word high byte first (wire bytes:
// bits 15-8, 7-0, 31-24, 23-16); a byte value one register as 00 vv; a text
// two characters per register, the first in the high byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sockets.h"

constexpr int32_t MODBUS_PUFFER_GROESSE = 4096;      // receive and transmit area of a frame
constexpr int32_t MODBUS_DATEN_EMPFANG_MAX = 4086;   // longest request a pooled worker takes
constexpr int32_t MODBUS_KONSOLE_EMPFANG_MAX = 1024; // longest request of the system-console thread
constexpr int32_t MODBUS_KOPF_LAENGE = 8;             // MBAP header (7) + function code
constexpr int32_t MODBUS_LESE_DATEN_ANFANG = 9;       // first data byte of a read reply

enum : uint8_t {
    MODBUS_AUSNAHME_FUNKTION = 1,   // function code 0; a code a program-text unit does not serve
    MODBUS_AUSNAHME_ADRESSE = 2,    // start or end outside the unit's area; unit not served
    MODBUS_AUSNAHME_ANZAHL = 3,     // count too large; axis outside 1..16; program missing; reply too large
    MODBUS_AUSNAHME_SPEICHERN = 100,  // a program text could not be stored (text follows)
};

// Console indexes of a connection (records of BedienkonsoleData).
enum : int32_t {
    KONSOLEN_INDEX_SYSTEM = 0,
    KONSOLEN_INDEX_ERWEITERUNG_1 = 1,
    KONSOLEN_INDEX_ERWEITERUNG_2 = 2,
    KONSOLEN_INDEX_SONSTIGE = 5,  // any client that is not a console
};

enum class ModbusAntwortArt : uint8_t { Leer, Lesen, Schreiben, Roh };

// One request and its reply. A pooled worker owns one for its whole life; the
// system-console thread owns `VaduvModbusRahmen`.
struct ModbusRahmen {
    uint8_t acEmpfang[MODBUS_PUFFER_GROESSE];  // the request; every byte behind it reads 0
    uint8_t acSenden[MODBUS_PUFFER_GROESSE];   // the reply under construction
    int32_t lEmpfangen;       // bytes of the request in acEmpfang
    int8_t cFunctionCode;     // request byte 7 (signed)
    uint8_t cUnitId;          // request byte 6
    uint16_t wStartAdresse;   // request bytes 8-9
    int16_t sAnzahl;          // request bytes 10-11 (signed): count, or the FC6 value
    uint8_t bFehler;          // 1: answer with the exception cFehlerCode
    uint8_t cFehlerCode;
    uint8_t cKonsolenKennung;  // 1 when the connection belongs to an operator console
    int32_t lKonsolenIndex;    // BedienkonsoleData record of the connection (0 on the system-console thread)
    uint8_t bSystemkonsole;    // 1 on the system-console thread (its unit table and register sets)
    // Reply state (kept by the builders below).
    ModbusAntwortArt eAntwort;
    int32_t lDatenAnfang;      // offset of the first appended byte (9, or 8 for a raw reply)
    int32_t lDatenLaenge;      // bytes appended
    uint8_t bUeberlauf;        // an append did not fit: the reply becomes exception 3
};

// ---- the server side -------------------------------------------------------------

// Takes the request fields apart (unit, function code, start, count) and
// resets the reply to the empty form with the request's header copied.
// `laenge` bytes of acEmpfang are the request; the rest of the area is cleared.
void ModbusAnfrageZerlegen(ModbusRahmen& r, int32_t laenge);

// What the server thread does with one request.
enum class ModbusErgebnis : uint8_t {
    Senden,     // send the reply (ModbusAntwortLaenge bytes)
    Schweigen,  // function code 1: nothing is sent, the connection stays
    Beenden,    // function code 0: send the reply (exception 1), then end the connection
};
// Serves one request taken apart by ModbusAnfrageZerlegen: function codes 0
// and 1 here, any other through the unit table of the data server (or of the
// system-console thread when r.bSystemkonsole is set); finishes the reply.
ModbusErgebnis ModbusAnfrageBearbeiten(ModbusRahmen& r);
// Writes the header of the form the handler chose (or the exception) into
// acSenden and returns the number of bytes to send.
int32_t ModbusAntwortAbschliessen(ModbusRahmen& r);

// The length of one whole request at the start of `daten` (n bytes received so
// far): > 0 the request's length (<= n), 0 more bytes are needed, < 0 take what
// arrived as the request (as a single receive). A request whose own fields
// give its length is framed by them where the MBAP length field disagrees:
// the standard layout (FC1 to FC6: 12 bytes; FC15 and FC16: 13 and the byte
// count; FC43: 11 bytes) and the program units' own layout (units 92 and 93:
// name and type, 32 bytes; a text store up to its first ETX or NUL). A
// request of units 92 and 93 whose program name has not ended among the bytes
// that arrived (see ModbusProgrammNameBeendet) waits for more whatever its
// length field says, so that a name split over two segments is never taken
// cut. A request of a function code without a layout (0 and codes no standard
// gives a fixed one) is framed by its length field when that has arrived, else
// by what arrived, without waiting. `grenze` is the receive limit.
int32_t ModbusAnfrageLaenge(const uint8_t* daten, int32_t n, int32_t grenze);

// True when the first `n` bytes of a unit-92/93 request hold the end of its
// program name: a NUL, ETX, '.' or blank in the name field (offset 8, 20
// bytes; the field copier stops at the first three, the program store's name
// rule at a blank), or the whole field. Bytes that follow cannot change the
// name then.
bool ModbusProgrammNameBeendet(const uint8_t* daten, int32_t n);

// ---- receiving requests on a connection ----------------------------------------------
// Requests are taken from the byte stream by ModbusAnfrageLaenge, so a request
// split over several TCP segments is served whole and requests that arrive
// together are served one after the other. A header whose length cannot be
// right is not used, nor, for a request without a layout of its own, one that
// reaches beyond what arrived: the request is then what arrived. When part of
// a request has arrived and the rest stays away for MODBUS_REST_WARTEZEIT_MS,
// the part is served as the request (fields it lacks read 0).
constexpr int32_t MODBUS_REST_WARTEZEIT_MS = 1000;
struct ModbusEmpfangsStrom {
    uint8_t acDaten[2 * MODBUS_PUFFER_GROESSE];
    int32_t lAnzahl;  // bytes received and not yet served
};
// Receives the next request into r.acEmpfang (at most `grenze` bytes) and takes
// it apart. Returns its length (> 0); 0 when the peer has closed; -1 when
// nothing arrived within `timeoutMs` (< 0: wait without end); -2 on an error.
// On 0, -1 and -2 the frame is taken apart as an empty request (function code 0).
int32_t ModbusAnfrageEmpfangen(tSocket s, ModbusEmpfangsStrom& strom, ModbusRahmen& r, int32_t grenze,
                               int32_t timeoutMs);

// True when the request in the frame is one whole request by its own fields or
// its MBAP length (not the part of one served after MODBUS_REST_WARTEZEIT_MS,
// nor what came under an implausible header).
bool ModbusAnfrageGanz(const ModbusRahmen& r, int32_t grenze);

// ---- unit tables -----------------------------------------------------------------
// The data server's table (also the extension consoles' and other clients'
// through the worker pool) and the system-console thread's table. Both are one
// switch over the unit identifier in modbus/modbus_frame.cpp; each unit is one
// declared function below. A unit identifier without a handler gets exception 2.
void ModbusDatenEinheit(ModbusRahmen& r);
void ModbusKonsolenEinheit(ModbusRahmen& r);

// ---- building a reply (for the unit handlers) -------------------------------------

// The reply is the read reply; data bytes are appended from offset 9.
void ModbusLeseAntwort(ModbusRahmen& r);
// The write reply: the request's bytes 8-11 echoed (12 bytes).
void ModbusSchreibAntwort(ModbusRahmen& r);
// A raw reply: the handler's bytes from offset 8 on, length field = bytes + 2.
void ModbusRohAntwort(ModbusRahmen& r);
// The exception reply with `code`; data appended afterwards follow the code
// (exception 100 with the compiler's text). Drops data appended before.
void ModbusAusnahme(ModbusRahmen& r, uint8_t code);
// The empty reply again (function code unchanged, one 0 byte).
void ModbusLeereAntwort(ModbusRahmen& r);

// Appenders. Each writes behind the previous one; one that would run past the
// transmit area writes nothing and marks the overflow (the reply becomes
// exception 3, never a reply built beyond the area). They return false then.
bool ModbusByte(ModbusRahmen& r, uint8_t wert);          // one raw byte
bool ModbusByteWert(ModbusRahmen& r, uint8_t wert);      // one register 00 vv
bool ModbusWort(ModbusRahmen& r, uint16_t wert);         // one register, high byte first
bool ModbusLang(ModbusRahmen& r, uint32_t wert);         // two registers, low word first
bool ModbusFloat(ModbusRahmen& r, float wert);           // IEEE bits as ModbusLang
bool ModbusBytes(ModbusRahmen& r, const void* daten, int32_t anzahl);
bool ModbusNullen(ModbusRahmen& r, int32_t anzahl);      // `anzahl` 0 bytes
// Room left for appending.
int32_t ModbusPlatz(const ModbusRahmen& r);

// ---- reading the request (for the unit handlers) -----------------------------------
// Offsets count from the start of the request; bytes beyond the area read 0.
uint8_t ModbusAnfrageByte(const ModbusRahmen& r, int32_t offset);
uint16_t ModbusAnfrageWort(const ModbusRahmen& r, int32_t offset);   // high byte first
uint32_t ModbusAnfrageLang(const ModbusRahmen& r, int32_t offset);   // low word first
float ModbusAnfrageFloat(const ModbusRahmen& r, int32_t offset);

// Count check of a read: a count above `grenze` sets exception 3 and gives
// false. A count of 0 or below passes: the unit then serves no register.
bool ModbusAnzahlGueltig(ModbusRahmen& r, int32_t anzahl, int32_t grenze);
// The data bytes of an FC16 request: its byte count (request byte 12), but no
// more than arrived behind byte 13, so that no value is taken from bytes that
// never came. The count field plays no part; a unit takes its values from
// these bytes (a trailing byte that does not fill a value is ignored).
int32_t ModbusSchreibDatenBytes(const ModbusRahmen& r);

// The global frame of the system-console thread (its receive and transmit
// areas and request fields; one system console at a time).
extern ModbusRahmen VaduvModbusRahmen;

// ---- the units ---------------------------------------------------------------------
// Data server (worker pool); the frame's lKonsolenIndex names the console record.
void TCPModbusAchse(ModbusRahmen& r, int32_t achse);            // units 1..16, axis = unit - 1
void TCPModbusCanModul(ModbusRahmen& r, int32_t ersterEingang, int32_t ersterAnalogKanal);  // 17..32
void TCPModbusProgrammVerzeichnis(ModbusRahmen& r);              // 91
void TCPModbusProgrammText(ModbusRahmen& r);                     // 92
void TCPModbusProgrammLoeschen(ModbusRahmen& r);                 // 93
void TCPModbusSystemDaten(ModbusRahmen& r);                      // 99
void TCPModbusNRegister(ModbusRahmen& r);                        // 100
void TCPModbusRRegister(ModbusRahmen& r);                        // 101
void TCPModbusStrings(ModbusRahmen& r);                          // 103
void TCPModbusNRegisterBytes(ModbusRahmen& r);                   // 104
void TCPModbusStringsGetauscht(ModbusRahmen& r);                 // 105
void TCPModbusEingaenge(ModbusRahmen& r);                        // 110
void TCPModbusAusgaenge(ModbusRahmen& r);                        // 120
void TCPModbusMerker(ModbusRahmen& r);                           // 130
void TCPModbusMerkerWorte(ModbusRahmen& r);                      // 131
void TCPModbusBedienzustand(ModbusRahmen& r);                    // 149
void TCPModbusSystemMerker(ModbusRahmen& r);                     // 160
void TCPModbusSystemNRegister(ModbusRahmen& r);                  // 161
void TCPModbusSystemRRegister(ModbusRahmen& r);                  // 162
void TCPModbusHuellkurveStatus(ModbusRahmen& r, int32_t kanal);  // 200 (0), 210 (1)
void TCPModbusHuellkurveDaten(ModbusRahmen& r, int32_t kanal);   // 201 (0), 211 (1)

// System-console thread (record 0 always).
void VaduvModbusAchse(ModbusRahmen& r, int32_t achse);           // units 1..16
void VaduvModbusProgrammListe(ModbusRahmen& r);                  // 90
void VaduvModbusSystemDaten(ModbusRahmen& r);                    // 99
void VaduvModbusNRegister(ModbusRahmen& r);                      // 100
void VaduvModbusRRegister(ModbusRahmen& r);                      // 101
void VaduvModbusStrings(ModbusRahmen& r);                        // 103
void VaduvModbusNRegisterBytes(ModbusRahmen& r);                 // 104
void VaduvModbusEingaenge(ModbusRahmen& r);                      // 110
void VaduvModbusAusgaenge(ModbusRahmen& r);                      // 120
void VaduvModbusMerker(ModbusRahmen& r);                         // 130
void VaduvModbusMerkerWorte(ModbusRahmen& r);                    // 131
void VaduvModbusListe(ModbusRahmen& r, int32_t einheit);         // 140..148
void VaduvModbusBedienzustand(ModbusRahmen& r);                  // 149
void VaduvModbusSystemMerker(ModbusRahmen& r);                   // 160
void VaduvModbusSystemNRegister(ModbusRahmen& r);                // 161
void VaduvModbusSystemRRegister(ModbusRahmen& r);                // 162
void VaduvModbusFehlerHistorie(ModbusRahmen& r);                 // 170
void VaduvModbusMeldungsHistorie(ModbusRahmen& r);               // 171
void VaduvModbusHuellkurveRohdaten(ModbusRahmen& r, int32_t kanal, int32_t spur);  // 202..205, 212..215 (spur 0..3)
// Any unit the system-console thread does not serve: exception 2.
void VaduvModbusUnbekannteEinheit(ModbusRahmen& r);
