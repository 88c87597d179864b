// The 65 sequence slots: the slot records, the program contexts with their
// call stacks, the interpreter's globals, the machine control block of the
// sequence control and the reset operations over them.
//
// Slot 0 runs the automatic program (in basic mode the basic-position
// program), slot 64 the special programs of the sequence control (STOP,
// START-NACH-STOP, malfunction), the others the programs started with RUN.
//
// Places in program memory (code start, instruction pointer, the arming
// instruction of a time-out action, the source text of slot 0) are byte
// offsets from pProgrammSpeicherAnfang, KEINE_ADRESSE for none; so a record
// never holds an address into memory that the program store may move. The
// local-variable pointers point into the program's directory row, a static
// array that never moves.
//
// Threads: the interpreter step runs in the control cycle (automatic mode) or
// in the operating-mode thread (basic-position program), never in both at
// once; servers and dumps read the records from their own threads. Flags and
// counters are atomics; the context fields (a plain record, because a call
// copies it whole onto the call stack) are written and read across threads
// through Lade/Speichere (platform/shared.h) and KontextKopieren.
#pragma once
#include <atomic>
#include <cstdint>

#include "interpreter/file_block.h"

constexpr int ANZAHL_ABLAEUFE = 65;
// Slot of the special programs of the sequence control.
constexpr int ABLAUF_SONDERPROGRAMME = 64;
// Saved contexts per slot.
constexpr int AUFRUF_STAPEL_TIEFE = 16;
// RUN refuses a start when this many sequences run.
constexpr int32_t MAX_LAUFENDE_ABLAEUFE = 64;
// Program names: at most 20 characters and NUL in a 22-byte field.
constexpr int ABLAUF_NAME_GROESSE = 22;
constexpr int ABLAUF_NAME_ZEICHEN = 20;
// A STRING: 80 characters and NUL in 82 bytes.
constexpr int ABLAUF_STRING_GROESSE = 82;
// The number of program-local bits, integers and reals of a program.
constexpr int ANZAHL_LOKALE_VARIABLEN = 16;
// Offset value for "no place in program memory".
constexpr uint32_t KEINE_ADRESSE = 0xFFFFFFFFu;

// Pending time-out actions of a context (cWatchdogAktion).
constexpr int8_t WATCHDOG_KEINE = 0;
constexpr int8_t WATCHDOG_SPRUNG = 1;            // jump to the label wWatchdogMarke
constexpr int8_t WATCHDOG_UNTERPROGRAMM = 2;     // call acWatchdogProgramm
constexpr int8_t WATCHDOG_NEUSTART = 3;          // call it, returning to the arming record

// ---- slot record -------------------------------------------------------------------------------
struct tAblauf {
    std::atomic<uint8_t> cProgrammTyp;    // type index of the program started in the slot
    std::atomic<uint8_t> bBelegt;         // in use: the slot holds a started program
    std::atomic<uint8_t> bLaeuft;         // running: the step executes it, the cycle counts its countdowns
    std::atomic<uint8_t> bGestoppt;       // halted by the stop machine, resumed by its restart
    std::atomic<uint8_t> bSchlaeft;       // halted by SLEEP, resumed by RUN of the same name
    std::atomic<int8_t> cAufrufTiefe;     // contexts on the slot's call stack, 0..16
    std::atomic<int8_t> LogikAkku;        // bit stack of the bit-logic commands, bit 0 the result
    std::atomic<int32_t> lZaehler10ms;    // general countdown, 10-ms units, runs on below 0
    std::atomic<int32_t> lWatchdogZeit;   // countdown of the armed time-out action, 10-ms units
    char acProgrammName[ABLAUF_NAME_GROESSE];  // program started in the slot ("" for none)
    std::atomic<uint8_t> bZeilenAnzeigeErlaubt;  // slot 0: the line display may be switched on
    std::atomic<uint8_t> bZeilenAnzeige;         // slot 0: the source text follows calls and returns
    std::atomic<uint8_t> bZeilenTextGefunden;    // slot 0: pZeilenText is valid
    std::atomic<int32_t> lAngezeigteZeile;       // line last formatted for the consoles
    std::atomic<uint32_t> pZeilenText;           // slot 0: offset of the source text, KEINE_ADRESSE none
    std::atomic<int16_t> sSerKanal;              // serial channel chosen by the slot, -1 none
    char acZeilenPuffer[ABLAUF_STRING_GROESSE];  // line buffer of the serial program-line send
    char acString[ABLAUF_STRING_GROESSE];        // the slot's own STRING (STRING 0)
    std::atomic<uint32_t> lDatumZeiger;          // cursor of the date and time text commands
    std::atomic<uint8_t> bTextZugriffFehler;     // the last text-program access failed
    std::atomic<uint8_t> abSdoFertig[4];         // done bytes: integer read, real read, integer write, real write
    std::atomic<uint8_t> bProgrammSpeichern;     // the program file of acSpeicherName is to be written
    std::atomic<int32_t> lSpeicherZeile;         // its directory row at the request, -1 after reset (the write
                                                 // looks the program up by name: rows move on a delete)
    char acSpeicherName[ABLAUF_NAME_GROESSE];    // name of the program to write, set before bProgrammSpeichern
    tAutomatikFile Datei;                        // the file commands' request block
};
extern tAblauf atAblauf[ANZAHL_ABLAEUFE];

// ---- program context -------------------------------------------------------------------------
// The program a slot executes right now; a call saves it whole on the call stack.
struct tAblaufKontext {
    char acName[ABLAUF_NAME_GROESSE];  // program being executed (the sub-program during a call)
    int16_t sZeile;                    // source line of the current record (its word 2)
    uint8_t cTypIndex;                 // type index of that program
    uint32_t pCodeAnfang;              // offset of the program's first record
    uint32_t pBefehl;                  // offset of the record to execute; on the stack the return point
    uint32_t pWatchdogBefehl;          // offset of the G422.1./G423.1. record that armed the action
    int8_t cWatchdogAktion;            // pending time-out action, WATCHDOG_*
    uint16_t wWatchdogMarke;           // label number of action 1
    char acWatchdogProgramm[ABLAUF_NAME_ZEICHEN];  // sub-program of actions 2 and 3, not terminated
    // The program's 16 local bits (one byte each, 0 or 1), integers and reals
    // in its directory row; null while the context runs no program.
    uint8_t* pLokaleMerker;
    int32_t* plLokaleN;
    float* pfLokaleR;
};
extern tAblaufKontext atAblaufKontext[ANZAHL_ABLAEUFE];
// Per slot the saved contexts of its callers; entry k holds the caller at depth k.
extern tAblaufKontext atAufrufStapel[ANZAHL_ABLAEUFE][AUFRUF_STAPEL_TIEFE];

// ---- interpreter globals ----------------------------------------------------------------------
// The slot being executed (-1 before the first step); executors, resolvers
// and the sequence-error raise take the slot from it.
extern std::atomic<int32_t> lAktuellerAblauf;
// The record being executed (also handed to every executor as its argument).
extern std::atomic<const uint16_t*> pAktuellerBefehl;
// Sequences started by RUN or in slot 0 (the special programs of slot 64 are not counted).
extern std::atomic<int32_t> lAnzahlLaufendeAblaeufe;

// ---- machine control block ---------------------------------------------------------------------
struct tMaschinenSteuerblock {
    std::atomic<uint32_t> lParameterKopie;        // general parameter 19 at initialisation
    std::atomic<int32_t> lStopZustand;            // stop machine, 0 = idle
    std::atomic<int32_t> lFehlerReaktionZustand;  // error reaction, 0 = idle
    std::atomic<uint32_t> lQuittEingang;          // start and quit input (general parameter 2), 0 none
    std::atomic<uint32_t> lStopEingang;           // external stop input (general parameter 3), 0 none
    std::atomic<uint32_t> lAnzahlAchsen;          // configured axes
    std::atomic<uint32_t> lStartModus;            // code of the request that started automatic mode
    std::atomic<uint32_t> lStopUrsache;           // cause of the last stop; 7 = the statement STOP
    std::atomic<uint8_t> bAblaufAngehalten;       // the interpreter step is not run (failed start check)
    std::atomic<uint8_t> bAblauf0Beendet;         // END at depth 0 in slot 0
    std::atomic<uint8_t> bStopBeendet;            // the stop machine ended automatic mode
    std::atomic<uint8_t> bFehlerReaktionBeendet;  // the error reaction has finished
    // Latch of the quit input in the automatic; in basic mode the armed latch of
    // the automatic-start input (set once the input has been seen at '0').
    std::atomic<uint8_t> bQuittGemerkt;
    // Working flags of the stop machine and the error reaction; entry 2 is the
    // start mark that the servers set with their automatic-start request.
    std::atomic<uint8_t> abStopMerker[6];
    std::atomic<uint8_t> bStartAnforderung;       // START during a stop: the stop machine restarts
    std::atomic<uint8_t> bStopHilfsflag;
    // Stop causes; any entry starts the stop machine: 0 stop request of the PC
    // tool and the remote console, 4 the statement STOP, 6 a further stop request
    // of the PC tool, 10 the serial report channel switched off, 11 BREAK.
    std::atomic<uint8_t> abStopUrsache[13];
    std::atomic<uint8_t> bStoreErgebnis;          // the last STORE rewrote its text (System-Merker 4)
    // Set when the serial report channel is to report the end of the
    // automatic; no statement sets it, so it stays 0 unless a caller does.
    std::atomic<uint8_t> bMeldekanalAktiv;
    // The runner of the basic-position program.
    std::atomic<uint32_t> lGrundstellungZustand;  // 0..8, 8 = end state
    std::atomic<int32_t> lGrundstellungZeile;     // directory row of the program
    std::atomic<uint32_t> lGrundstellungCodeAnfang;  // offsets of its code
    std::atomic<uint32_t> lGrundstellungCodeEnde;
    std::atomic<uint32_t> lGrundstellungTyp;      // its type index
    std::atomic<uint32_t> lGrundstellungsStarterVerzoegerung;  // restart delay, 10-ms ticks
    std::atomic<uint32_t> lGrundstellungStartZeit;  // 10-ms counter when the delay began
    std::atomic<uint8_t> bGrundstellungBeendet;   // the program has stopped running (System-Merker 67)
    std::atomic<uint8_t> bGrundstellungStarten;   // the runner may start the program
};
extern tMaschinenSteuerblock MaschinenSteuerblock;

// ---- resets ----------------------------------------------------------------------------------------
// Resets all 65 slot records and contexts (flags, depth, accumulator,
// countdowns, names, line display, serial channel -1, save request cleared
// with row -1; context name, line, type, code start, instruction pointer,
// arming record, action and label) and sets lAktuellerAblauf := 0. The call
// stacks, lAnzahlLaufendeAblaeufe and the file blocks are left alone.
void AblaeufeInitialisieren();
// Clears the own STRING of all 65 slots (all 82 bytes).
void AblaufStringsLoeschen();
// Clears the flags of the control block and the sequence error state; 0.
int32_t FehlerStatusLoeschen();
// Prepares the control block for a run: general parameter 19, the machine
// states and the stop cause, the axis count, the quit and stop inputs, the
// start mode, the run flags and stop causes; the runner may start. The START
// request, the auxiliary flag, the quit latch, the other stop marks and the
// runner's state and data keep their values. 0.
int32_t MaschinenSteuerblockInit(uint32_t modus);

// ---- slot services ----------------------------------------------------------------------------------
// 1 for a slot number 0..64.
inline bool AblaufGueltig(int32_t ablauf) { return ablauf >= 0 && ablauf < ANZAHL_ABLAEUFE; }
// Name of the program in the current context of a slot ("" for no slot).
const char* HoleAblaufProgrammName(int32_t ablauf);
// 1 when a slot in use runs the program or has it on its call stack.
int32_t ProgrammNameInBenutzung(const char* name);
// The number of unused slots among 0..63.
int32_t AnzahlFreieAblaeufe();
// Copies a context field by field (the fields other threads may read at the same time).
void KontextKopieren(tAblaufKontext& ziel, const tAblaufKontext& quelle);
// Empties a context: no name, line 0, type 0, no code, no action, no locals.
void KontextLeeren(tAblaufKontext& kontext);
// Writes a name into a name field of `groesse` bytes: at most groesse - 1
// characters, the rest zero.
void AblaufNameSetzen(char* feld, int groesse, const char* name);
// 1 when the name field (at most `groesse` bytes) holds exactly `name`.
bool AblaufNameGleich(const char* feld, int groesse, const char* name);

// Makes the context run the program of that name from its first record:
// name, type, code start = instruction pointer = the first record, line =
// word 2 of that record when `zeileAusCode` (else the line stays), no pending
// action, label 0, no arming record, the local-variable pointers of its
// directory row, whose 48 locals are cleared when `lokaleLoeschen`. False
// (nothing changed) when the program is not there or has no code.
bool KontextProgrammSetzen(tAblaufKontext& kontext, const char* name, bool lokaleLoeschen, bool zeileAusCode);

// Saves the slot's current context as call-stack entry cAufrufTiefe and
// increases the depth: true. At depth 16 (or more) raises sequence error 515
// and changes nothing: false.
bool KontextSichern(int32_t ablauf);
// Takes the context back from the call stack (depth - 1): true; false at depth 0.
bool KontextZurueckholen(int32_t ablauf);

// The call of a sub-program (`name` 10 words, 20 characters, not necessarily
// terminated), with the return point already in the context's instruction
// pointer: saves the context (515 at depth 16: nothing changed, false), looks
// the program up and makes the context run it from its first record with its
// locals cleared; pAktuellerBefehl := its first record; with the slot's follow
// flag set the source text follows the callee. A missing program raises 513
// with the caller's name and takes the saved context back, so depth and
// context are as before the call (false).
bool RufeUnterprogramm(const void* name);
// The return from a sub-program: takes the caller's context back from the
// call stack (its instruction pointer is the return point), pAktuellerBefehl
// := that record; with the follow flag set the source text follows the
// caller. False at depth 0.
bool UnterprogrammRueckkehr(int32_t ablauf);

// Frees a slot: in use, running, held, sleeping, depth and accumulator 0,
// main program name and context emptied, serial channel -1.
// lAnzahlLaufendeAblaeufe is the caller's.
void AblaufFreigeben(int32_t ablauf);

// The program memory behind the record at `offset` that the step may read:
// the record's words when its three header words lie in program memory and
// the offset is even, else null.
const uint16_t* BefehlAnOffset(uint32_t offset);
// Offset of a record in program memory.
uint32_t OffsetVonBefehl(const uint16_t* befehl);

// The program store removed directory row `zeile`, whose area was
// [anfang, ende), and moved the rows behind it (ende - anfang) bytes and one
// row down: the contexts, call stacks, source texts and runner fields follow
// them; references into the removed area are dropped (a slot still running
// there stops with sequence error 577 at its next record). The interpreter
// registers it as the store's removal listener; the store calls it while it
// holds its locks.
void AblaeufeNachProgrammEntfernung(int32_t zeile, uint32_t anfang, uint32_t ende);
