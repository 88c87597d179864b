// Axis and general parameter sets.
#pragma once

// Default parameter set and names of an axis for its configured drive type.
void AchsParameterSatz(int achse);
// The program directory's row count := 0.
void LoescheProgrammAnzahl();
// Copies the constant limits of drive type 32 into their working copy.
void AntriebsFamilienGrenzenInitialisieren();
