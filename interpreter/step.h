// The interpreter step: one pass over the 65 slots, each running slot
// executing its current record through the executor table
// (interpreter/executors.h).
//
// For each running slot, in slot order 0..64:
// 1. lAktuellerAblauf := the slot.
// 2. A pending time-out action fires when the slot's lWatchdogZeit is below 0
//    (1 jump to the armed label, 2 call the armed sub-program, 3 call it with
//    the arming record as return point).
// 3. Loop: pAktuellerBefehl := the record at the context's instruction
//    pointer, the context's line := its word 2; run the executor of its opcode
//    (none, opcode 0 or an opcode outside 1..717: sequence error 514, result
//    0); add the result in words to the instruction pointer as it then stands;
//    repeat while the chain rule of the opcode says so.
//
// A sequence error raised while a slot runs ends the whole step (the other
// slots wait for the next one, where the sequence control reacts to the error).
// A record outside program memory, or a result that leads outside it, raises
// sequence error 577 ("Falsches Sprungziel") and leaves the instruction
// pointer where it was.
#pragma once
#include <cstdint>

#include "interpreter/slots.h"

// One step over all slots; always 0. Skipped (0) while the program store is
// moving program memory in another thread: the slots go on in the next step.
int32_t AblaufInterpreterSchritt();
// The step of one slot (points 1 to 3 above). False when it raised a sequence
// error, which ends the slot's turn (the later slots still get theirs).
bool AblaufSchrittAusfuehren(int32_t ablauf);

// Chain rules of the opcodes.
enum class tKettenRegel : uint8_t {
    Keine,           // the slot's turn ends after the record
    WennNichtNull,   // the next record runs when the result is not 0
    Ausfuehrer,      // the executor sets the chain flag (120-127)
    Gruppenstart,    // not 0 and the next record is again opcode 272
};
tKettenRegel KettenRegel(int opcode);
// Most records one slot runs in a single step: a chain that long can only
// come from damaged code, and must not hold up the control cycle.
constexpr uint32_t MAX_KETTENLAENGE = 100000;

constexpr int32_t FEHLER_FALSCHES_SPRUNGZIEL = 577;

// The pending time-out actions, each on the executing slot's context (also
// used by the watchdog commands).
// 1: searches the code from the code start, record by record, for the label
// record (opcode 12) with the armed number, makes it the current record and
// clears the action. Reaching the end of the code raises 577 and clears it.
void WatchdogSprungZurMarke(tAblaufKontext& kontext);
// 2: clears the action and calls the armed sub-program with the current
// record as return point (515 at depth 16, 513 when it is missing).
void WatchdogUnterprogramm(tAblaufKontext& kontext);
// 3: the arming record becomes the current record, then as 2.
void WatchdogUnterprogrammNeustart(tAblaufKontext& kontext);

// The executors of the step's own records.
// JMP (11): the 32-bit distance at words 4 and 5.
int32_t Exec011_JMP(const uint16_t* befehl);
// Label (12): nothing; its length.
int32_t Exec012_Sprungmarke(const uint16_t* befehl);
// END (13): returns from a sub-program; at depth 0 slot 0 reports the end of
// the automatic program (and stays on its END), any other slot is freed
// (slot 64 is not counted in lAnzahlLaufendeAblaeufe). Always 0.
int32_t Exec013_END(const uint16_t* befehl);
