// The sequence control: the per-cycle step of the automatic (AblaufZyklus)
// with its stop machine and its error reaction, the automatic start with its
// start checks, and the runner of the basic-position program.
//
// Both special-program machines run their programs (STOP, START-NACH-STOP,
// malfunction) in slot 64. The request flags they read are single bytes set
// by other threads (operating-mode thread, servers, the PC protocol, the
// statements START, STOP and BREAK) and cleared here.
//
// Where the requests of the sequence control live in the machine control block:
//   console start      abStopMerker[2]   (set by the servers with their start request)
//   restart request    bStartAnforderung (START during a stop)
//   console stop       abStopUrsache[0]  (PC tool and remote console)
//   stop statement     abStopUrsache[4]  (STOP)
//   tool quit          abStopUrsache[6]  (the PC tool's second stop request)
//   report channel off abStopUrsache[10]
//   end request        abStopUrsache[11] (BREAK and the remote console's end)
//   start input armed  bQuittGemerkt
#pragma once
#include <atomic>
#include <cstdint>

#include "core/texts.h"
#include "interpreter/slots.h"

// Indexes into the control block's byte arrays (see above).
constexpr int STOPMERKER_KONSOLE_START = 2;
constexpr int STOPMERKER_ZWEITE_TASTE = 3;
constexpr int STOPURSACHE_KONSOLE = 0;
constexpr int STOPURSACHE_ANWEISUNG = 4;
constexpr int STOPURSACHE_PC_QUITT = 6;
constexpr int STOPURSACHE_MELDEKANAL = 10;
constexpr int STOPURSACHE_ENDE = 11;

// Stop causes in lStopUrsache.
constexpr uint32_t STOPGRUND_ANFORDERUNG = 1;
constexpr uint32_t STOPGRUND_STOPEINGANG = 2;
constexpr uint32_t STOPGRUND_ANWEISUNG = 7;

// States of the basic-position runner.
constexpr uint32_t GRUNDSTELLUNG_WARTET = 0;
constexpr uint32_t GRUNDSTELLUNG_SUCHEN = 1;
constexpr uint32_t GRUNDSTELLUNG_PRUEFEN = 2;
constexpr uint32_t GRUNDSTELLUNG_VERZOEGERUNG = 3;
constexpr uint32_t GRUNDSTELLUNG_INITIALISIEREN = 4;
constexpr uint32_t GRUNDSTELLUNG_STARTEN = 5;
constexpr uint32_t GRUNDSTELLUNG_LAEUFT = 6;
constexpr uint32_t GRUNDSTELLUNG_FEHLER = 7;
constexpr uint32_t GRUNDSTELLUNG_ENDE = 8;
// Restart delay after a change of program memory (10-ms ticks).
constexpr uint32_t GRUNDSTELLUNG_VERZOEGERUNG_SPEICHER = 20;

// Sequence errors of the start checks.
constexpr int32_t FEHLER_STOPPROGRAMM_FEHLT = 503;
constexpr int32_t FEHLER_STARTNACHSTOP_FEHLT = 504;
constexpr int32_t FEHLER_STOERUNGSPROGRAMM_FEHLT = 505;
constexpr int32_t FEHLER_STOPPROGRAMM_BEFEHL = 506;
constexpr int32_t FEHLER_STARTNACHSTOP_BEFEHL = 507;
constexpr int32_t FEHLER_STOERUNGSPROGRAMM_BEFEHL = 508;
constexpr int32_t FEHLER_ACHSEN_NICHT_INITIALISIERT = 509;
constexpr int32_t FEHLER_CANIO_NICHT_INITIALISIERT = 510;
constexpr int32_t FEHLER_STARTPROGRAMM_NICHT_DEFINIERT = 511;
constexpr int32_t FEHLER_STARTPROGRAMM_FEHLT = 512;
constexpr int32_t FEHLER_GRUNDSTELLUNG_BEFEHL = 579;
constexpr int32_t FEHLER_EXTERN_STOPEINGANG = 502;

// Outcome of the start checks of the axes, the I/O nodes and the drive
// parameters (1 = failed).
extern std::atomic<uint8_t> bStartPruefungFehler;

// Malfunction text table: entry 0 is status line 1 of the error reaction.
constexpr int32_t ANZAHL_STOERUNGS_TEXTE = 1;
extern const TextSatzZweisprachig StoerungsTexte[ANZAHL_STOERUNGS_TEXTE];

// ---- the step of the automatic ----------------------------------------------------------------
// AblaufZyklus and StarteProgrammPerName: interpreter/sequence.h.
// One step of the stop machine / the error reaction.
void AblaeufeStoppen();
void FehlerReaktion();
// 1 when a quit is present: tool quit, end request, the panel's stop-and-end
// request, or a start-input edge while the stop input reads '0'.
int32_t QuittungPruefen();
// 1 when a stop input is configured and reads '0'.
int32_t StopEingangAus();
// 1 when a start input is configured and reads '1'.
int32_t QuittEingangEin();
// Starts a special program in slot 64: false when it is not there.
bool SonderprogrammStarten(const char* name, bool lokaleLoeschen);
// The error lines of status lines 1 and 2 (formats the sequence error text
// first when the system error text is empty).
void FehlerAnzeigen();

// ---- automatic start ------------------------------------------------------------------------------
// The name of special program slot `index` (ProgrammNamenIndex) into `ziel`
// (at least ABLAUF_NAME_GROESSE bytes); "" for none.
void SonderprogrammName(int index, char* ziel);
// 0 when the program exists, has code and holds no forbidden opcode; else
// `fehlend` (missing or without code) or `verboten` with the source line of
// the first forbidden record in *zeile.
int32_t PruefeProgrammBefehle(const char* name, int32_t* zeile, int32_t fehlend, int32_t verboten);
// True for the opcodes that the special programs and the basic-position
// program must not hold (calls, program starts, axis moves).
bool IstVerbotenerSonderBefehl(int opcode);
// Checks the STOP, START-NACH-STOP and malfunction programs; the error (also
// raised as sequence error) or 0.
int32_t PruefeSonderprogramme();
int32_t StarteAutomatikProgramm();
// 1 when the start mode is 1 (the operating-mode thread then skips the start).
int32_t AbfrageSteuerModus();
int32_t PruefeAntriebsParameter();
int32_t WarteBisAchsenInitialisiert();
int32_t WarteBisCanIoInitialisiert();
// Outputs 1..8192 := '0'.
void AlleAusgaengeAus();

// Forces the basic-position runner to its end state with the restart delay of
// a change of program memory.
void GrundstellungsStarterAnhalten();

// The per-cycle capture of the active envelope monitors (the envelope family).
void HuellkurvenZyklus();
