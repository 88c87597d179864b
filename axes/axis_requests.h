// Axis requests, all-axes services and the PLC control inputs: the two
// per-cycle loops over the axes (state machines and drive modules), request
// setters for stop, switch-on, switch-off and resume, waits and queries, the
// clearing of requests and locks, the status outputs, the decoder of the
// STOP/START/OFF/ON inputs and the motor variant.
//
// Configured axes are the first n records, n = the axis count of
// Systemkonfiguration; loops over them skip records without a drive type.
// Services with an argument n work on the first n records (n is clamped to
// 0..16). Reason codes written here: 1 all-axes services, 4 START/STOP
// inputs, 5 ON/OFF inputs.
#pragma once
#include <cstdint>

struct AchsData;
struct tMCSD;

// ---- per cycle ---------------------------------------------------------------------------------

// One pass of the axis state machine of every configured axis with a drive type.
void AchsenBearbeiteZustandsmaschine();
// One step of the drive module of every configured axis with a drive type,
// chosen by lAntriebstyp; types without a module are skipped.
void AchsenBearbeiteAntriebe();
// For each of the 16 records with control inputs: when a masked input word
// differs from its last value, decodes the inputs and runs the axis's state
// machine once.
void AchsenPruefeSteuerEingaenge();

// A drive module step: (node record i, axis record i).
using AntriebsModul = void (*)(tMCSD& knoten, AchsData& achse);
// The module of drive type `typ` (0..63) as the drive layer builds it in at
// start-up: the choice while no other module is registered for the type.
void AntriebsModulEinbauen(int32_t typ, AntriebsModul modul);
// Puts `modul` in place of the module of drive type `typ` (0..63) for
// AchsenBearbeiteAntriebe, or back to the built-in choice with null. For
// simulated and test drives.
void AntriebsModulRegistrieren(int32_t typ, AntriebsModul modul);
// The module AchsenBearbeiteAntriebe runs for a drive type; null for none.
AntriebsModul AntriebsModulFuerTyp(int32_t typ);

// ---- requests -------------------------------------------------------------------------------------

// bStoppeAchse := code when the axis has a drive type. Returns 1.
int32_t AchseSetzeStopAnforderung(int achse, int8_t code);
// The same for the first n records. Returns 0.
int32_t AchsenSetzeStopAnforderung(int n, int8_t code);
// Stop of the first n records by coupling role (kind 0 every axis, 1 and 2
// only a gantry master, 3..5 only a gantry slave): bStopNachKopplung := 1 and
// bStoppeAchse := code. Returns 0.
int32_t AchsenStoppeNachKopplung(int n, int8_t code);
// Switch-on of the configured axes with FreigabeMode not 0 (alle 0: only
// modes 1, 3, 4): bSchalteEin := 1 and bUebernehmePositionUndEin := 1. Returns 0.
int32_t AchsenSchalteEin(int alle);
// Switch-off by FreigabeMode: 1, 2, 4 bSchalteAus := 1; 3 only when faulted
// (47, 48), then also bReset := 1; 0 nothing. Returns 0.
int32_t AchsenSchalteAus();
// bSchalteEin / bSchalteAus := 1 on the configured axes with FreigabeMode 4. Return 0.
int32_t AchsenSchalteProgrammAchsenEin();
int32_t AchsenSchalteProgrammAchsenAus();
// Resume after a sequence stop by Einschaltverfahrmode. Returns 0.
int32_t AchsenFortsetzenNachStop();

// ---- the end of the program ------------------------------------------------------------------------

// The controller ends (a clean stop): from now on no FreigabeMode 3 axis
// switches itself on again. Not undone while the program runs.
void AchsenAmEndeSperren();
bool AchsenAmEndeGesperrt();
// Tests that run the end's steps and go on: the latch released.
void AchsenAmEndeSperreLoesen();
// The end's switch-off: bSchalteAus := 1 on every configured axis with a
// drive type that is not off-like, whatever its FreigabeMode. An axis that
// still moves takes it once its stop has ended.
void AchsenAmEndeAusschalten();
// 1 when every configured axis with a drive type is off-like or faulted, else 0.
int32_t AchsenAlleAus();

// ---- queries and waits -------------------------------------------------------------------------------

// 1 when none of the first n records with a drive type is moving, else 0.
int32_t AchsenAlleStehen(int n);
// 1 when every configured FreigabeMode-4 axis is off-like, else 0.
int32_t AchsenProgrammAchsenSindAus();
// 1 when every configured FreigabeMode-4 axis is on or switched off by reason
// 3, 5 or 7, else 0.
int32_t AchsenProgrammAchsenSindEin();
// Operating-mode thread: waits (Sleep(5) per round) until every configured axis
// with FreigabeMode not 0 (alle 0: modes 1 and 4) is on or off by reason 3, 5
// or 7 (1); a system or sequence error ends the wait with 0. An axis that has
// not come on within 40 s (the longest switch-on a drive module allows its
// drive, see the .cpp; each axis has its own 40 s, which start anew whenever
// that axis's lEinschaltFortschritt moves) ends it too, with system error 321
// for each axis past its own 40 s (value: the 1-based axis number; an axis
// still within its 40 s is not named), and so does `abbrechen` (the caller's
// stop or end request) when it answers true, without an error; both give 0.
// The axes keep their requests.
using AchsenWarteAbbruch = bool (*)();
constexpr int32_t EINSCHALT_WARTEZEIT_10MS = 4000;  // 40 s
int32_t AchsenWarteBisEingeschaltet(int alle, AchsenWarteAbbruch abbrechen = nullptr);
// End of interpolation for the sequence control, which runs in the control
// cycle and so must not wait: the first call sets bIpoAbbrechen on the first n
// axes in an interpolation state; every call runs one pass of the state
// machines and answers 1 while a selected axis still interpolates (call again
// in the next cycle), 0 when the wait has ended. When 1000 s worth of cycles
// (lZyklusTick) have passed since the first call: system error 117, and 0.
int32_t AchsenBeendeIpoUndWarte(int n);
// Forgets a running AchsenBeendeIpoUndWarte (the sequence control abandons it).
void AchsenBeendeIpoZuruecksetzen();

// ---- clearing and status outputs ------------------------------------------------------------------------

// The five tables of 16 per-axis state words (AchsGruppenStatusTabelle) := 0.
void AchsAnforderungsTabellenLoeschen();
// Clears the pending switch-on, start, homing and resume requests, the reasons
// 1..7, refusals, blink flags and displacement locks of every configured axis,
// and the state tables of groups 1..4.
void AchsenInitAnforderungen();
// Clears the requests of all 16 records; lStatusGestoppt := 26 for FreigabeMode 2
// axes when art is 11, else 0. Control-input markers and last values are reset
// so that the next check decodes the inputs anew.
void AchsenLoescheAnforderungen(int art);
// bVerschoben := 0 on the configured axes and the four group locks := 0.
void AchsenLoescheSperre();
// Writes the stopped, safe and off properties of each configured axis to its
// configured status bits (markers or outputs).
void AchsenSchreibeStatusBits();

// ---- PLC control inputs -------------------------------------------------------------------------------------

// Decodes the STOP/START and OFF/ON input pairs of one axis into requests.
void AchseDekodiereSteuerEingaenge(AchsData& achse);

// ---- motor variant --------------------------------------------------------------------------------------------

// 0..7 from the three motor-variant inputs (1, 2, 4); stored in lMotorVariante.
int32_t AchseLeseMotorVariante(int achse);
// AchseLeseMotorVariante for all 16 axes.
void AchsenBestimmeMotorVariante();
// Reads the parameter text of axis `achse`'s motor variant into the drive's
// parameter list; returns 0 or the error raised. The drive layer registers it
// at start-up; without it no text is read.
using MotorvariantenLeser = int32_t (*)(int achse);
void MotorvariantenLeserRegistrieren(MotorvariantenLeser leser);
// Operating-mode thread, start sequence: reads the drive parameters of each
// axis's motor variant (with the registered reader) and waits (up to 30 s) until every such axis's node has
// transferred them; error 158 on time-out. Skipped while a system error is set.
void MacheAktiviereAntriebsparameterDerMotorvariante();
