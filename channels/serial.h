// The four serial ports of the panel: opening and configuring them from the
// configured codes, one reader thread per open port that collects received
// bytes into an 80-byte buffer until the port's end-of-reception rule is met,
// and the send, status and read-out operations. Ports are 0..3 here (1..4 in
// programs, messages and the PC protocol).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/serial.h"

constexpr int SER_PORTS = 4;
constexpr int SER_PUFFER = 80;

// Receive error states.
constexpr uint8_t SER_FEHLER_KEIN = 0, SER_FEHLER_LEITUNG = 2, SER_FEHLER_UEBERLAUF = 3;

struct tSerielleSchnittStelle {
    std::atomic<uint32_t> lLeseThreadBeenden{0};
    std::atomic<uint32_t> lAnzahlWaitCommEvent{0};
    std::atomic<uint8_t> bFlag{0};
    std::atomic<int32_t> lEmpfangGroesse{SER_PUFFER};
    std::atomic<int32_t> lEmpfangAnzahlZeichen{0};
    std::atomic<uint8_t> bOeffnenByte{0};  // reset by a program's channel open
    std::atomic<uint8_t> bEmpfangEndeErreicht{0};
    std::atomic<int32_t> lEmpfangEndeKennungsArt{0};
    std::atomic<int32_t> lEndeKennungAnzahlZeichen{0};
    std::atomic<int8_t> cEndeKennungZeichen{0};
    std::atomic<uint8_t> cEmpfangFehler{0};
    std::atomic<char> cEmpfangsBuffer[SER_PUFFER + 1]{};
};
extern tSerielleSchnittStelle SerielleSchnittStelle[SER_PORTS];
extern std::atomic<int32_t> lComLetzterFehler;

// Code tables.
uint32_t BaudrateAusCode(uint32_t code);
uint8_t DatenbitsAusCode(uint32_t code);
uint8_t ParitaetAusCode(uint32_t code);
uint8_t StoppbitsAusCode(uint32_t code);
uint8_t DtrAusHandshake(uint32_t code);
// The name of port 0..3 by the panel type word `Speichermedium`.
const char* SeriellerPortName(int port);

int32_t SerielleSchnittstellenOeffnenAlle(bool reinit);
int32_t SerielleSchnittstelleParametrieren(int port, uint32_t baud, uint32_t format, uint32_t handshake);
int32_t SerielleParameterUebernehmen(int port);
// Resets the end rule and hands the codes to the port's thread, which applies
// them before it writes the bytes sent after them (a failure raises 209 there).
int32_t SerielleParameterSetzen(int port, uint32_t baud, uint32_t format, uint32_t handshake);
int32_t SerielleEmpfangLoeschen(int port);
int32_t SerielleEndeKennungSetzen(int port, int32_t art, int32_t anzahl, int8_t zeichen);
void SerielleStatusAlleLoeschen();
// Sending. The port's own thread writes; senders hand their bytes over
// through a fixed ring per port and never call the port themselves.
// SerielleSendenUebergeben never waits (the control cycle's way): 0 handed
// over; 207 the port is not open; 208 the ring has no room for the n bytes,
// or an earlier write on this port failed (its 208 was raised when it
// failed; it is reported to one sender, whose bytes are then not sent);
// SER_SENDEN_BESETZT another sender is handing over right now: try again.
constexpr int32_t SER_SENDEN_BESETZT = -1;
int32_t SerielleSendenUebergeben(int port, const void* daten, uint32_t n);
// Hands over and waits until the port thread has written the bytes, with the
// result of that write (0, 207 or 208). For threads that may wait (report
// channel, PC server), never for the control cycle.
int32_t SerielleSchnittstelleSenden(int port, const void* daten, uint32_t n);
int32_t SerielleZeichenSenden(int port, uint8_t zeichen);
int32_t SerielleTextSenden(int port, const char* text);
// 1 when everything handed over has been written and has left the output
// queue, 0 while bytes wait; 208 when a write failed (reported once, as for
// the senders). Reads only what the port thread published; never waits.
int32_t SerielleSendenFertig(int port);
int32_t SerielleEmpfangStatus(int port);
// dest holds 81 bytes; LesenN takes n (bounded to 80) bytes whatever arrived.
void SerielleEmpfangLesen(int port, char* dest);
void SerielleEmpfangLesenN(int port, char* dest, int32_t n);
// The port's handle while it is open, else -1 (diagnostics and tests).
tSeriellHandle SeriellerPortHandle(int port);

// Closes the ports and forgets every handle, so the next open starts afresh
// (tests); the reader threads stay and serve the ports opened again.
void SerielleSchnittstellenSchliessen();

// ---- serial report channel --------------------------------------------------------
struct tMeldekanalData {
    std::atomic<int32_t> lMeldeWert{0};
    std::atomic<const float*> pMeldeRWert{nullptr};
    std::atomic<uint32_t> lMeldekanalPort{0};
    std::atomic<char> cMeldeArt{'0'};
    std::atomic<uint8_t> bMeldeAntwort{0};
    std::atomic<uint8_t> bMeldung{0};
    std::atomic<int16_t> sMeldeNummer{0};
    char acMeldeTelegramm[96]{};
};
extern tMeldekanalData MeldekanalData;
// Builds the frame of the record into acMeldeTelegramm (check part included).
void MeldekanalTelegrammBilden();
void MeldekanalPruefsumme();
