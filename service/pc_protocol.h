// The PC service protocol: telegrams, the request mailbox, the receive area,
// the reply buffer and the reply builders every handler answers with.
//
// Request (tool to controller), byte offsets from SOH:
//   0 SOH, 1 direction ('0' = write, anything else = read), 2 class (low
//   nibble), 3-4 subcommand, 5-8 index (4 nibbles) or 5-6 second index and
//   7-8 index, 9 STX, 10-17 value (8 nibbles), ..., ETX, 2 check characters, EOT.
// Reply (controller to tool):
//   SOH, status (nibble), code (3 nibbles, low 12 bits), STX, data, ETX,
//   2 check characters (XOR from SOH to the first ETX), EOT; a NUL ends it in
//   the buffer and is not sent.
// A nibble travels as 0x30 + v; a receiver keeps only c & 15, high nibble first.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- control characters ---------------------------------------------------------------------
constexpr char PC_SOH = 0x01;
constexpr char PC_STX = 0x02;
constexpr char PC_ETX = 0x03;
constexpr char PC_EOT = 0x04;

// ---- buffer sizes ------------------------------------------------------------------------------
// Receive area of one request: a request holds at most 511 bytes and a NUL.
constexpr size_t PC_EMPFANG_GROESSE = 512;
constexpr size_t PC_EMPFANG_MAX = PC_EMPFANG_GROESSE - 1;
// Reply buffer: 500,000 bytes for the text plus room for the framing, so that
// the longest stored program text (499,998 bytes) goes out whole.
constexpr size_t PC_ANTWORT_TEXT_MAX = 500000;
constexpr size_t PC_ANTWORT_GROESSE = PC_ANTWORT_TEXT_MAX + 16;
// Most bytes of a metadata text of class 1 subcommand 9.
constexpr size_t PC_TEXT_MAX = 4096;
// Most bytes a nibble-pair text decodes to.
constexpr size_t PC_NIBBLE_TEXT_MAX = 80;

// ---- reply codes ---------------------------------------------------------------------------------
enum : uint32_t {
    PC_CODE_OK = 0,
    PC_CODE_KEIN_ETX = 17,             // no ETX before the end of the request
    PC_CODE_KEIN_SOH = 18,             // the request does not begin with SOH
    PC_CODE_UNBEKANNT = 19,            // unknown class or subcommand
    PC_CODE_NICHT_ERLAUBT = 20,        // wrong state, wrong direction, precondition not met
    PC_CODE_NICHT_MOEGLICH = 21,       // busy now, or cannot be acknowledged
    PC_CODE_ACHSE = 32,                // axis outside 1..16
    PC_CODE_EINGANG = 35,              // input outside 1..8192
    PC_CODE_AUSGANG = 36,              // output outside 1..8192
    PC_CODE_MERKER = 37,               // marker outside 1..8192
    PC_CODE_N_REGISTER = 38,           // N-register outside 1..8192
    PC_CODE_R_REGISTER = 39,           // R-register outside 1..8192
    PC_CODE_ABLAUF = 40,               // slot outside 1..65, string variable outside 1..64
    PC_CODE_INDEX = 41,                // index outside its range
    PC_CODE_ANALOG = 45,               // analogue input outside 1..64 or not configured
    PC_CODE_PROGRAMM_VORHANDEN = 80,   // a program of that name and type exists
    PC_CODE_ANMELDUNG = 81,            // check or compiler failed
    PC_CODE_KEIN_PROGRAMM = 82,        // no program of that name
    PC_CODE_ANDERER_TYP = 83,          // the name exists with another type
    PC_CODE_KEIN_TYP = 84,             // the extension is no program type
    PC_CODE_VERZEICHNIS_VOLL = 85,     // 10,000 programs
    PC_CODE_KEIN_PUNKT = 86,           // no '.' after the name
    PC_CODE_NAME_UNGUELTIG = 87,       // invalid program name
    PC_CODE_ZU_LANG = 88,              // text too long (500,000 characters), also a reply cut at the buffer's end
    PC_CODE_SPEICHER_VOLL = 89,        // program memory full
    PC_CODE_COM_PORT = 601,            // COM port outside 1..4
    PC_CODE_NIBBLE_TEXT = 606,         // nibble-pair text odd or longer than 80 bytes
};

// ---- request record -------------------------------------------------------------------------------
// The mailbox between the protocol and the handlers. The server thread fills
// it; the manual mode of the operating-mode thread reads class 10 commands
// from it (bNeuesKommando) and the drive modules answer later requests from it.
struct tPcAuftrag {
    std::atomic<uint8_t> bInitialisiert;    // 1 after the start-up
    std::atomic<uint8_t> bNeuesKommando;    // a class 10 command waits for the manual mode
    std::atomic<uint8_t> bSchreiben;        // 1 when request byte 1 is '0'
    std::atomic<uint8_t> cKlasse;           // request byte 2 & 15
    std::atomic<uint32_t> lSubBefehl;
    std::atomic<uint32_t> lIndex2;
    std::atomic<uint32_t> lIndex;
    std::atomic<uint32_t> lWert;            // value of a write, 0 for a read
    std::atomic<uint32_t>* pWert;           // &lWert
    const char* pDaten;                     // request byte 10 (class 9 texts)
    std::atomic<uint32_t> lErgebnis;        // result of a read, sent by the value reply
    std::atomic<uint32_t>* pErgebnis;       // &lErgebnis
    std::atomic<uint8_t> bErledigt;         // cleared by a handler whose reply comes later
    std::atomic<uint32_t> lParameterNummer;
    std::atomic<uint32_t> lObjektIndex;
    std::atomic<uint32_t> lObjektSubIndex;
    std::atomic<uint32_t> lObjektGroesse;
    char acPcDateiName[22];                 // program name of a file request (20 characters, NUL)
    uint8_t cPcAntwortPruefsumme;           // running check byte of a streamed reply
    char acPcText[PC_TEXT_MAX + 1];         // metadata text of class 1 subcommand 9, always terminated
};
extern tPcAuftrag PcAuftrag;
// The 10-ms counter at the tool's last request (set by the dispatcher for
// every request; the PC tool's manual mode ends after 20 s without one).
extern std::atomic<uint32_t> lAntwortZeitPc;

// ---- receive state ---------------------------------------------------------------------------------
struct tPcEmpfangsZustand {
    const char* pEnde;             // end of the received request text
    char* pAnfang;                 // start of the frame (start of acPcEmpfang after a reset)
    char* pLetztes;                // last byte of the receive area
    uint32_t lFrei;                // free count, 507 after a reset
    uint32_t lWort;                // 0 after a reset
    std::atomic<uint8_t> bAuftragNeu;
    std::atomic<uint8_t> bErledigtKopie;
    std::atomic<uint8_t> bPcAntwortFertig;  // the reply in PcAntwortPuffer is complete
    char* pPcAntwortSchreiben;     // write position of a streamed reply
    char acPcDateiTyp[4];          // program type of a file request (3 characters, NUL)
};
extern tPcEmpfangsZustand PcEmpfangsZustand;

// Receive area of one request (NUL-terminated: at most 511 bytes are received).
extern char acPcEmpfang[PC_EMPFANG_GROESSE];
// Every reply is built here from its first byte.
extern char PcAntwortPuffer[PC_ANTWORT_GROESSE];

// 1 while the server collects a program download (class 1 subcommand 0).
extern std::atomic<uint8_t> bPcDownloadAktiv;
// 1 while no tool is connected (offered to the panel by the console server).
extern std::atomic<uint8_t> bPcNichtVerbunden;

// Notes the tool stores and reads back (class 1 subcommands 48-54); memory only.
struct tPcInfoDaten {
    uint8_t bInfoFlag;
    char acInfoText[42];  // the first of the five texts
    uint32_t lInfoZahl;
    char acInfoText2[42];
    char acInfoText3[42];
    char acInfoText4[42];
    char acInfoText5[42];
};
extern tPcInfoDaten PcInfoDaten;

// ---- decoders and encoders -------------------------------------------------------------------------
// Numbers of 2, 4 or 8 nibble characters from p on, high nibble first (c & 15).
uint32_t PcNibble2Lesen(const char* p);
uint32_t PcNibble4Lesen(const char* p);
uint32_t PcNibble8Lesen(const char* p);
// Writes 4 or 8 nibble characters and a NUL.
void PcNibble4Schreiben(char* ziel, uint16_t wert);
void PcNibble8Schreiben(char* ziel, uint32_t wert);
// A text sent as nibble pairs (two characters per byte, high nibble first)
// from quelle up to ETX or NUL, into ziel with a NUL (ziel holds at least
// PC_NIBBLE_TEXT_MAX + 1 bytes). 0, or 606 for an odd count or more than 80
// bytes (ziel is then an empty text).
uint32_t PcNibbleTextLesen(char* ziel, const char* quelle);

// ---- field copiers ----------------------------------------------------------------------------------
// Each copies from a request into ziel, writes a NUL behind the copy and
// returns the position where it stopped (the stop character is not consumed).
// Every copier also stops at a NUL (the end of the received text).
// Stops at ETX, '.', or after 20 characters (ziel holds 21 bytes).
const char* PcNameKopieren(char* ziel, const char* quelle);
// Stops at ETX, '.', or after 3 characters (ziel holds 4 bytes).
const char* PcExtensionKopieren(char* ziel, const char* quelle);
// Stops at ETX or after `maximum` characters (ziel holds maximum + 1 bytes).
const char* PcFeldKopieren(char* ziel, const char* quelle, size_t maximum);
// 1 when the text is one of the eight program type names (exact), else 0.
int32_t PcDateiTypPruefen(const char* extension);

// ---- receive state -----------------------------------------------------------------------------------
// Clears the receive area and points the receive state at it. Every reply
// builder calls it first.
void PcEmpfangZuruecksetzen();

// ---- reply builders ------------------------------------------------------------------------------------
// Fixed replies: each resets the receive state, writes the whole telegram
// into PcAntwortPuffer, sets bPcAntwortFertig and returns the buffer. The
// status goes out as a nibble character (status & 15), a code as its low 12 bits.
char* PcAntwortWert(uint32_t status, uint32_t wert);
char* PcAntwortQuittung(uint32_t status);
char* PcAntwortStatus(uint32_t status);
char* PcAntwortCode(uint32_t status, uint32_t code);
char* PcAntwortFehler(uint32_t status, uint32_t code);
char* PcAntwortCodeWert(uint32_t status, uint32_t code, uint32_t wert);

// Streamed reply: Beginn writes SOH "0000" STX, Zeichen/Text append (the
// caller appends the ETX with PcAntwortZeichen), Abschluss appends the check
// characters, EOT and NUL and sets bPcAntwortFertig. Appends stop at the end
// of the buffer; a reply that did not fit is replaced by code 88 at Abschluss.
void PcAntwortBeginn();
void PcAntwortZeichen(char zeichen);
void PcAntwortText(const char* text);
void PcAntwortAbschluss();
// Bytes a streamed reply can still take before its ETX.
size_t PcAntwortFrei();

// Replies built in place (SOH "0000" STX, text, ETX written by the caller):
// computes the check characters from the first byte to the first ETX, appends
// them, EOT and NUL. BccAbschluss also sets bPcAntwortFertig. The scan stays
// within `groesse` bytes; a buffer without an ETX there gets code 88.
void PcAntwortBccAbschluss(char* puffer, size_t groesse = PC_ANTWORT_GROESSE);
void PcAntwortBcc(char* puffer, size_t groesse = PC_ANTWORT_GROESSE);
// Length of the NUL-terminated reply in PcAntwortPuffer (what the server sends).
size_t PcAntwortLaenge();

// ---- dispatcher and class handlers -----------------------------------------------------------------
// Checks the frame in acPcEmpfang (up to PcEmpfangsZustand.pEnde), parses the
// common head into PcAuftrag (bSchreiben, cKlasse, lSubBefehl), sets bErledigt
// and hands the request to its class.
void PcBefehlAuswerten();
// Called by the server while a reply is not ready and bErledigtKopie is clear.
void PcBefehlFortsetzen();

// Classes of this layer.
void PcSystemBefehl();            // class 0
void PcDateiBefehl();             // class 1
void PcBetriebsartBefehl();       // class 6
void PcKommandoBefehl();          // class 10
void PcBetriebszustandAntwort();  // class 15
// Identity line of class 0 subcommand 0 (streamed reply).
void KennungsText();
// Configuration report of class 9 subcommand 79 (reply built in place).
void KonfigurationsInfoText();

// Parameter classes (admission by operating state is the dispatcher's):
void PcAllgParameterBefehl();     // class 7, states 1, 4, 9
void PcAchsParameterBefehl();     // class 8
void PcParameterLesenBefehl();    // class 11
// Diagnostics, class 9, and its part of the continuation.
void PcDiagnoseBefehl();
void PcDiagnoseFertig();
// Error history text (class 9 and class 0 subcommand 6; reply built in place).
void FehlerHistorieText();

// Process-data accessors of classes 7 and 9: number n = lIndex (1..8192, else
// 37 markers, 38 N-registers, 39 R-registers); a read leaves the value in
// lErgebnis (an R-register as its 32 bits), a write takes lWert (a marker bit
// is cleared by 0 and set by any other value, a marker word takes the low 16
// bits). 0 or the code.
uint32_t PcMerkerBit(tPcAuftrag& auftrag);
uint32_t PcMerkerWort(tPcAuftrag& auftrag);
uint32_t PcNRegister(tPcAuftrag& auftrag);
uint32_t PcRRegister(tPcAuftrag& auftrag);
// String variable lIndex (1..64, else code 40), answered here: a read sends
// its 80 bytes as 160 nibble characters; a write decodes the nibble-pair text
// at pDaten (PcNibbleTextInFeld) and answers value 0 or code 606.
void PcStringVariable(tPcAuftrag& auftrag);
// Decodes the nibble-pair text from quelle up to ETX, NUL or `ende` into the
// field, at most 80 bytes (and at most feldGroesse - 1): an odd character count
// or an 81st byte stops it with 606 and keeps the bytes decoded so far. Then
// NUL bytes from the end of the decoded text through byte 80. 0 or 606.
uint32_t PcNibbleTextInFeld(char* feld, size_t feldGroesse, const char* quelle, const char* ende);
// Streamed reply of `anzahl` bytes of a field as nibble characters, each byte
// high nibble first.
void PcNibbleFeldSenden(const char* feld, size_t anzahl);

// ---- start state -------------------------------------------------------------------------------------
// (Declared in service/pc_server.h as well.) The mailbox, the receive state
// and the flags of the protocol get their start values.
void PcProtokollInitialisieren();
