// Axis and general parameter sets.
#pragma once
#include <cstdint>

// Default parameter set and names of an axis for its configured drive type.
void AchsParameterSatz(int achse);
// The program directory's row count := 0.
void LoescheProgrammAnzahl();
// Copies the constant limits of drive type 32 into their working copy.
void AntriebsFamilienGrenzenInitialisieren();

// Word `wort` (0..6) of the limits record of the drive family of `typ`
// (AntriebsFamilienGrenzen: 0 highest and 1 lowest speed, 2 start-stop speed,
// 3 highest start-stop speed, 4 highest and 5 lowest ramp value); for type 32
// the working copy. `hatFamilie` := false (and 0) for a type without family.
int32_t AntriebsFamilienGrenzWort(int32_t typ, int wort, bool* hatFamilie = nullptr);

// Parses the text of a directory row holding a ZDR drive parameter list into
// parameter jobs written into the row's code area (axis -1: the axis is the
// number in the last two characters of the row's name, minus 1). 0, or 880,
// 881 or 882 for a faulty line.
int32_t LeseAntriebsParameterDatei(int32_t achse, int32_t zeile);
