// Axis and general parameter sets: one set of 110 floats per axis (index
// 0..109 inside, 1..110 in the PC protocol) and 70 general parameters with a
// minimum and a maximum each (index 0..69 inside, 1..70 in the PC protocol),
// both kept in the configuration block. The built-in default and limit tables,
// the drive-family limits, the PC tool's operations and the reset of all
// retained data live here.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "core/config.h"

// Default parameter set and names of an axis for its configured drive type.
void AchsParameterSatz(int achse);
// Copies the constant limits of drive type 32 into their working copy.
void AntriebsFamilienGrenzenInitialisieren();

// Word `wort` (0..6) of the limits record of the drive family of `typ`
// (AntriebsFamilienGrenzen: 0 highest and 1 lowest speed, 2 start-stop speed,
// 3 highest start-stop speed, 4 highest and 5 lowest ramp value), always the
// constant record. `hatFamilie` := false (and 0) for a type without family.
int32_t AntriebsFamilienGrenzWort(int32_t typ, int wort, bool* hatFamilie = nullptr);
// The constant limits record of the drive family of `typ` (7 words), null for
// a type without family (13, 14, 26, anything outside 11..34). Parameter
// application reads these, never the working copy.
const int32_t* AntriebsFamilienGrenzen(int32_t typ);
// The working copy of the type-32 record (the drive's own limits): its drive
// module updates words 0 and 4 from the drive at every initialisation; the
// ramp services (words 4 and 5) and the limits of a type-32 axis's parameters
// (AchsParameterMax, AchsParameterMin) read it.
extern std::atomic<int32_t> AntriebsFamilienGrenzenKopie32[7];
// The LinMot E1100 and B1100 records (the same values).
extern const int32_t LinMotE1100_Grenzen[7];
extern const int32_t LinMotB1100_Grenzen[7];

// ---- tables ----------------------------------------------------------------------------------

// One row of an axis parameter table.
struct tAchsParameterZeile {
    float fMinimum;
    float fDefault;
    float fMaximum;
};
// One row of the general parameter table.
struct tAllgParameterZeile {
    int32_t lMinimum;
    int32_t lDefault;
    int32_t lMaximum;
};

// The twelve axis parameter tables: drive types 11, 12, 15 and 30, 16, the
// kinoTAR S2 types, 22, 23, 31, 32, 34, then the general table that supplies
// the defaults and the general table that supplies the limits of every other
// type.
constexpr int ANZAHL_AP_TABELLEN = 12;
constexpr int AP_TABELLE_ALLGEMEIN = 10;
constexpr int AP_TABELLE_ALLGEMEINE_GRENZEN = 11;
extern const std::array<std::array<tAchsParameterZeile, ANZAHL_AP_PARAMETER>, ANZAHL_AP_TABELLEN>
    AchsParameterDefaultTabelle;
// [parameter][drive type 0..34]: non-zero when the parameter is checked
// against its limits for that type.
extern const std::array<std::array<uint8_t, 35>, ANZAHL_AP_PARAMETER> ParameterGueltigTabelle;
extern const std::array<tAllgParameterZeile, ANZAHL_ALLG_PARAMETER> AllgParameterTabelle;

// The table whose defaults (limits) apply to drive type `typ`.
const tAchsParameterZeile* AchsParameterVorgaben(int32_t typ);
const tAchsParameterZeile* AchsParameterGrenzen(int32_t typ);
// True when parameter `index` is checked against its limits for type `typ`.
bool AchsParameterGeprueft(int32_t typ, int index);
// True for an input or output number that the 8192-bit images hold (0..8192).
bool EaNummerGueltig(float wert);

// ---- defaults and limits ---------------------------------------------------------------------

// For all 70 general parameters minimum, value and maximum := the table row.
void SetzeAllgParameterDefault();
// Resets all retained data to defaults: program directory, general
// parameters, input and output images, every axis's default set, markers,
// R- and N-registers, string variables and the slots' own strings, program
// names ("STANDARD.PAR" as parameter file), free text slots and every DATA
// table cell. The argument is not used.
void SetzeStandardDaten(uint8_t argument);
// The program directory and the slots' own strings belong to the layers above
// (the program store, the sequence interpreter), which register their resets
// at start-up; a reset not registered does nothing.
using tStandardDatenLoeschung = void (*)();
void ProgrammVerzeichnisLoeschungRegistrieren(tStandardDatenLoeschung loeschung);
void AblaufStringLoeschungRegistrieren(tStandardDatenLoeschung loeschung);
// Float limits of parameter `index` (0..109) of axis `achse` (0..15): the
// table's, or computed from the drive family and the axis's scale (P6) and
// encoder increments (P25) for speeds, start-stop speed and ramps, or from
// the drive's reported values for types 32 and 34; a checked input or
// output number 53-55, 57-60 ends at 8192. Not checked: -8000000..8000000.
float AchsParameterMax(int achse, int index);
float AchsParameterMin(int achse, int index);
// The drive type's highest and lowest speed in increments per second.
int32_t AchsMaxGeschwindigkeit(int achse);
int32_t AchsMinGeschwindigkeit(int achse);

// ---- PC tool operations ------------------------------------------------------------------------
// Parameter numbers and axis numbers as the PC protocol counts them (from 1).
// 0 and the reply value, or a code the protocol sends back; a refused write
// changes nothing. An accepted write requests the deferred configuration save
// (KonfigurationSpeichernAnfordern, about a second later).

constexpr int32_t PARAMETER_OK = 0;
constexpr int32_t PARAMETER_NUR_LESEN = 20;          // a write of a read-only value
constexpr int32_t PARAMETER_ACHSE_FALSCH = 32;       // axis outside 1..16
constexpr int32_t PARAMETER_NUMMER_FALSCH = 33;      // axis parameter outside 1..110
constexpr int32_t ALLG_PARAMETER_NUMMER_FALSCH = 34; // general parameter outside 1..70
constexpr int32_t PARAMETER_WERT_FALSCH = 41;        // value outside its limits

// Read, or write a float. A checked parameter is stored only within its
// limits and then sets bKVLParameterGeaendert; an unchecked one is stored as
// it is. Reading parameter 73 refreshes it from bAbsolutGeber first.
int32_t AchsParameterZugriff(bool schreiben, uint32_t achse, uint32_t parameter, float wert, float* antwort);
// Read only (20 for a write).
int32_t AchsParameterMaxZugriff(bool schreiben, uint32_t achse, uint32_t parameter, float* antwort);
int32_t AchsParameterMinZugriff(bool schreiben, uint32_t achse, uint32_t parameter, float* antwort);
// Read, or write an integer within the stored minimum and maximum. Parameters
// 2, 15, 16 and 17 are never written (the request still succeeds); 21 and 22
// only while they are 0.
int32_t AllgParameterZugriff(bool schreiben, uint32_t parameter, int32_t wert, int32_t* antwort);
// Read only (20 for a write).
int32_t AllgParameterMaxZugriff(bool schreiben, uint32_t parameter, int32_t* antwort);
int32_t AllgParameterMinZugriff(bool schreiben, uint32_t parameter, int32_t* antwort);
