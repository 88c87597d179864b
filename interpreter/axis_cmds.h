// The axis commands of the interpreter: selection, moves and move groups,
// speeds, ramps, positioning mode, actual position and homing
// (axis_moves.cpp); switching, stopping, resuming, abandoning and disabling
// (axis_switching.cpp); rest waits, position conditions and start conditions
// (axis_conditions.cpp); axis values, axis parameters and drive parameters
// (axis_values.cpp).
//
// Every executor places requests in the axis record (axes/axis_record.h, whose
// header comment maps the statement names of the request bytes to the
// record's) and the axis state machine, which runs after the interpreter step
// in the same cycle, carries them out; the wait executors stay on their record
// until the axis state shows the result.
//
// Rules shared by all of them:
// - Hold: an executor that holds does nothing (result 0) while the stop
//   machine of MaschinenSteuerblock runs (lStopZustand not 0).
// - Axis word: 0..15 the axis index; 0xFFFE stands for `X`, the axis selected
//   on the panel or by AX:=A{m} (wAusgewaehlteAchse - 1), which must have a
//   drive type, else sequence error and system error 108 "Achstype nicht
//   definiert". Any other word is refused with 532: a record never makes an
//   executor index outside the 16 axis records.
// - A sequence error is raised with the axis (SetzeAblaufFehler) and the
//   executor stays on its record (0).
// - Ready for a move: the state is on and not stopped and no resumed start is
//   under way; single moves also need no transition and no pending abandon,
//   group presets and starts no transition.
#pragma once
#include <atomic>
#include <cstdint>

#include "interpreter/system_operands.h"

struct AchsData;

// The selected axis wAusgewaehlteAchse (interpreter/system_operands.h) is set from
// the panel and by AX:=A{m}; it is kept when a program ends.

// Axis word of `X`.
constexpr uint16_t ACHSWORT_X = 0xFFFE;

constexpr int32_t FEHLER_ACHSTYP_NICHT_DEFINIERT = 108;
constexpr int32_t FEHLER_ACHSE_LAEUFT_NOCH = 523;
constexpr int32_t FEHLER_ACHSE_DISABLED = 586;
constexpr int32_t FEHLER_ACHSE_IN_HALT = 584;
constexpr int32_t FEHLER_BEFEHL_NICHT_AUSFUEHRBAR = 590;
constexpr int32_t FEHLER_BEFEHL_MIT_ACHSTYP_NICHT_MOEGLICH = 571;

// Opcode and party code of the program's stop and resume statements.
constexpr int8_t PARTEI_PROGRAMM_START_STOP = 2;
constexpr int8_t PARTEI_PROGRAMM_EIN_AUS = 3;

// A drive parameter written or read: the object 0x202F with the value 0
// switches the synchronisation of a kinoTAR S2 drive off.
constexpr int32_t S2_OBJEKT_SYNCHRONISATION = 0x202F;

namespace achsbefehle {

// Record helpers.
int32_t Laenge(const uint16_t* b);
int32_t Lang(const uint16_t* b, int wort);
float Real(const uint16_t* b, int wort);
// The R operand of word `wort`; false after 521/522.
bool RWert(const uint16_t* b, int wort, float* wert);
// A value of a record: the R operand of word `wort` when `register_`, else the
// float literal of words wort and wort + 1; false after 521/522.
bool RealOperand(const uint16_t* b, int wort, bool register_, float* wert);

// True while the stop machine runs (the holding executors then wait).
bool StopMaschineLaeuft();
// The number of configured axes as the control block holds it, 0..16.
int AnzahlAchsen();

// Axis word with `X` allowed (rule 2): the axis index, or -1 after the error
// (108 for `X` without drive type or without a selection, 532 for any other
// word outside 0..15).
int AchseAufloesen(uint16_t wort);
// The same without the drive-type test of `X` (the in-position wait).
int AchseAufloesenOhneTyp(uint16_t wort);
// Axis word without `X`: the index 0..15, or -1 after 532.
int AchseDirekt(uint16_t wort);

// The error with the axis; always 0 (the executor's result).
int32_t Fehler(int32_t nummer, int achse);

// State properties of the axis's current state.
bool IstEin(const AchsData& a);
bool Faehrt(const AchsData& a);
bool IstGestoppt(const AchsData& a);
bool InPosition(const AchsData& a);
bool IstAus(const AchsData& a);
bool Messmode(const AchsData& a);
bool Uebergang(const AchsData& a);
// On, not stopped, no resumed start under way.
bool BereitGrund(const AchsData& a);
// The single-move form (also no transition and no pending abandon).
bool BereitEinzel(const AchsData& a);
// The group form (also no transition).
bool BereitGruppe(const AchsData& a);
// Not moving and in position.
bool InRuhe(const AchsData& a);
// True when the axis's displacement lock is set.
bool Gesperrt(const AchsData& a);

// Calls the sub-program of the 20-character name field with the record behind
// `befehl` as return point; a failed call (515, 513) leaves the slot on its
// record. Always 0.
int32_t UnterprogrammAufrufen(const uint16_t* befehl, const uint16_t* name);

void RegistriereFahrBefehle();
void RegistriereSchaltBefehle();
void RegistriereBedingungsBefehle();
void RegistriereWertBefehle();

}  // namespace achsbefehle
