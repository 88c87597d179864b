// Start values of the axis records.
#pragma once

void SetzeAchsStartwerte();
// Axis index 0..15, or -1 for all; full reset also of the drive-file fields.
void InitAchsData(int achse, int vollstaendig);
