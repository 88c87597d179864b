// Start values and resets of the axis records.
#pragma once

// For all 16 records: bAnalogEingangZyklisch := 0 and lDigitalAusgangMaske :=
// 0x0EFF0000 (the two fields the hardware-options file may override later).
void SetzeAchsStartwerte();
// Resets axis record `achse` (0..15), or all 16 for a negative index. A
// non-zero `vollstaendig` selects the full reset, which also clears the drive
// type, the drive-file fields, the absolute-encoder flag, the retained
// reference and the CommObj list locations. Every call first clears the four
// group locks. Returns 1.
int InitAchsData(int achse, int vollstaendig);
