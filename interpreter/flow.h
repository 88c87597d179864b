// The flow commands of the sequence interpreter: the slot timer T, sub-program
// calls (SUB, the bit-conditional G22, the computed-name forms), RUN, SLEEP and
// CANCEL of other programs, the bit-conditional jumps G21, the time-out
// actions G401.1/G421.1./G422.1./G423.1., the machine requests START, STOP and
// BREAK, the CASE selections, STORE and the program status queries by name.
// The executors live in flow.cpp (flow commands), watchdog_case_cmds.cpp
// (watchdog events, machine requests, CASE) and program_name_cmds.cpp
// (program commands by name), with the helpers they share in flow_cmds.h.
//
// Program names handed to the services are 10 words (20 characters, not
// necessarily terminated); the services copy them and append a terminator.
#pragma once
#include <cstdint>

constexpr int32_t FEHLER_PROGRAMM_NICHT_VORHANDEN = 513;
constexpr int32_t FEHLER_SCHACHTELTIEFE_ZU_GROSS = 515;
constexpr int32_t FEHLER_ZU_VIELE_ABLAEUFE = 516;
constexpr int32_t FEHLER_SLEEP_LAEUFT_NICHT = 547;
constexpr int32_t FEHLER_RUN_LAEUFT_SCHON = 561;
constexpr int32_t FEHLER_STORE_ZEILE = 569;
constexpr int32_t FEHLER_FALSCHE_PROGRAMMTYPE = 572;
constexpr int32_t FEHLER_ZEICHEN_IM_NAMEN = 581;
// Any program type (the type word of a statement that names none).
constexpr uint16_t PROGRAMMTYP_BELIEBIG = 0xFFFF;

// RUN: resumes a suspended program of that name, or starts it in the first
// free slot. The sequence error raised by the attempt (0 = started or
// resumed): 561 already running, 516 64 sequences running or no slot free,
// 513 no such program.
int32_t AblaufStarten(const void* name);
// SLEEP: suspends the first slot 0..63 in use with that main program: 0;
// none: raises 547 and gives 1.
int32_t AblaufAnhalten(const void* name);
// CANCEL: frees the first slot 0..63 in use with that main program; none and
// the program unknown: 513. Always 0.
int32_t AblaufAbbrechen(const void* name);
// The call of G22: return point behind the current record, the callee's
// locals kept, the line unchanged. False after 515 or 513 (nothing changed).
bool RufeUnterprogrammBedingt();
// A call by a computed name: with a type other than PROGRAMMTYP_BELIEBIG the
// program must exist (513) with that type index (572). The return point must
// be set. False after an error.
bool RufeUnterprogrammPerName(const char* name, uint16_t typ);

// 2 running in a slot 0..63, 3 in such a slot but not running, 1 only stored,
// 0 unknown.
int32_t ProgrammStatus(const char* name);
// 0 when every character is a letter, digit, "_" or "-", else 1.
int32_t PruefeNamensZeichen(const char* name);
// Builds a program name from a text (at most 20 characters up to a blank or
// NUL, upper-cased; `ziel` holds 22 bytes) and checks it: 581 for other
// characters; with a type other than PROGRAMMTYP_BELIEBIG the program must
// exist with word code (513) and have that type (572). 1 usable, 0 after an
// error.
int32_t PruefeProgrammname(char* ziel, const char* quelle, uint16_t typ);
// The source line at which a program runs in a slot or was called from it
// (0 when it is only stored, with word code): 0; an empty name 532, unknown
// or without word code 513: 1.
int32_t SucheProgrammInAblaeufen(const char* name, int32_t* zeile);

// STORE: rewrites the constants of the row's code between STORESTART and
// STOREEND (the N and R constants, marker set/clear, STRING texts) with the
// current values and renews its checksum: 0; a row without code 513: 1.
int32_t StoreCodeAktualisieren(int32_t zeile);
// Rewrites the value lines of the row's text in place, renews its checksum,
// requests the file to be written and sets bStoreErgebnis: 0; a row without
// text 513, a line that could not be rewritten 569 (lAblaufFehlerWert = the
// line): 1.
int32_t StoreTextAktualisieren(int32_t zeile);

// Reads system marker n (0 = bit 0 of the executing slot's LogikAkku) for
// G21/G22: the system-operand family sets it; without it every marker but 0
// reads 0.
extern int (*pSystemMerkerLesen)(int32_t nummer);
