// Per-axis command services: speed, targets, ramps, positions in user units,
// limit-switch, readiness and fault queries, measured positions, position
// take-over and the reset request. All take the axis index 0..15 and run in
// the caller's thread without waiting; the state machine and the drive module
// do the rest.
//
// Result codes: 0 done; 41 value outside the limits; 42 the axis is moving
// (or its type cannot take the value now); 43 not referenced; 55 not on;
// 56 locked after a displacement; 59 gantry slave. An axis index outside
// 0..15 touches nothing: the setters answer 41, the queries 0 (readiness 1:
// nothing to wait for).
#pragma once
#include <cstdint>

constexpr int32_t ACHSE_OK = 0;
constexpr int32_t ACHSE_AUSSERHALB = 41;
constexpr int32_t ACHSE_FAEHRT = 42;
constexpr int32_t ACHSE_NICHT_REFERENZIERT = 43;
constexpr int32_t ACHSE_NICHT_EIN = 55;
constexpr int32_t ACHSE_GESPERRT = 56;
constexpr int32_t ACHSE_GANTRY_SLAVE = 59;

// ---- speed ----------------------------------------------------------------------------------

// Speed in user units per second; the drive value by drive type.
int32_t AchseSetzeGeschwindigkeit(int achse, float geschwindigkeit);

// ---- positions ------------------------------------------------------------------------------

// The drive's actual position in increments (negated for types 11 and 23 when
// the count direction is reversed); 0 for types without a drive module.
int32_t AchseHoleIstPositionInkremente(int achse);
// Updates lIstPosition/fIstPosition and returns the actual position in user
// units including the position offset.
float AchseHoleIstPosition(int achse);
// The drive's demand position in user units including the offset.
float AchseHoleSollPosition(int achse);
float AchseHoleSoftwareEndlageMin(int achse);
float AchseHoleSoftwareEndlageMax(int achse);
// The drive position becomes actual and target position. Returns 0.
int32_t AchseUebernehmeIstPosition(int achse);
// Position take-over by the operating modes: 42 while moving; with a retained
// reference and an absolute encoder the axis also becomes referenced.
int32_t AchseUebernehmePosition(int achse);
// AchseUebernehmePosition for each of the 16 axes with a drive type. Returns 0.
int32_t AchsenUebernehmePosition();
// fGespeichertePosition := fIstPosition on all 16 records. Returns 0.
int32_t AchsenSetzeZielAufIst();
// fPositionsOffset := 0 on all 16 records. Returns 0.
int32_t AchsenLoescheOffset();
// lBetragInkremente := |distance x scale| for types with a drive module (0);
// other types 1.
int32_t AchseSetzeBetragInkremente(int achse, float strecke);

// ---- targets ----------------------------------------------------------------------------------

// Target of the operating and manual modes. modus 1 absolute, else relative;
// pruefStufe 0 accepts any target, 1 needs a valid position or reference,
// 2 a reference (43 otherwise); with a level other than 0 the software limits
// apply. Raises no sequence error.
int32_t AchseSetzeZielPosition(int achse, int modus, int pruefStufe, float wert);
// Target of the program's move statement (absolute or relative by
// bAbsolutMass); refusals also raise the sequence error of the refusal.
int32_t AchseSetzeZielPositionProgramm(int achse, float wert);
// The second form of the move statement: no gantry-slave and no lock test.
int32_t AchseSetzeZielPositionProgramm2(int achse, float wert);
// Raises system error `nummer` with the axis number as its value, naming the
// program and slot of the running statement (HoleAblaufFelder, core/errors.h).
void AchsSystemfehlerDesProgramms(int32_t nummer, int achse);

// ---- ramps ------------------------------------------------------------------------------------

// Acceleration and deceleration together (user units per s^2).
int32_t AchseSetzeRampen(int achse, float rampe);
int32_t AchseSetzeBeschleunigung(int achse, float rampe);
int32_t AchseSetzeVerzoegerung(int achse, float rampe);

// ---- queries and requests -----------------------------------------------------------------------

// 1 nothing to wait for (no drive type or FreigabeMode 0); 0 not settled,
// transitional or faulted; else 2.
int32_t AchseIstBereit(int achse);
// 1 when the configured drive type has a module, the drive reports no fault
// and the state is no fault state; else 0.
int32_t AchseOhneStoerung(int achse);
int32_t AchsePosEndschalterFrei(int achse);
int32_t AchseNegEndschalterFrei(int achse);
int32_t AchseEndschalterInFahrtrichtungFrei(int achse);
// bReset := 1 on the axis, or on every configured axis for -1. Returns 0.
int32_t AchseSetzeResetAnforderung(int achse);
// bMessmodeBeenden := 1 on each of the first n records in a measuring-mode
// state. Returns 0.
int32_t AchsenMarkiereMessmode(int n);
// kinoTAR S2: -1 while a measurement is pending (*wert unchanged), else
// *wert := lMessposition and 0. Other types *wert := 0, 0.
int32_t AchseHoleMessposition(int achse, int32_t* wert);
// lMessposition, then lMessposition := 0.
int32_t AchseHoleUndLoescheMessposition(int achse);
int32_t AchseHoleS2Wert(int achse);
// kinoTAR S2: -1 while a new current value is still being transferred, else 0.
int32_t AchseHoleS2Status(int achse);
