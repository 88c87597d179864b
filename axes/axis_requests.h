// Per-cycle loops over the axes, the all-axes services and the control inputs.
#pragma once

// One pass of the axis state machine of every configured axis.
void AchsenBearbeiteZustandsmaschine();
// One step of the drive module of every configured axis.
void AchsenBearbeiteAntriebe();
// Clears the five tables of 16 per-axis request words.
void AchsAnforderungsTabellenLoeschen();
// Clears the pending requests of every configured axis and the group locks;
// the operating modes call it when they return to basic mode.
void AchsenInitAnforderungen();
