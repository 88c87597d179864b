// kinoTAR S2 user units: the RS232-unit list (the drive's user-unit settings
// computed from the axis parameters, or the standard set of three entries)
// and node state 96, which sends the list entry by entry through the CommObj
// channel.
#pragma once
#include <cstdint>

struct tMCSD;
struct AchsData;

constexpr int KINOTARS2_ANZAHL_RS232_UNITS = 16;
constexpr int KINOTARS2_ANZAHL_RS232_UNITS_STANDARD = 3;

// The feed ratio r (user units per motor revolution) as a decimal fraction
// n / d: d runs through 1, 10, 100, ... until r x d is a whole number, d has
// reached 1,000,000 or r x d has reached 100,000,000. False (n and d
// untouched) when r is not a finite number or a numerator does not fit in 32
// bits.
bool kinoTARS2_RS232Bruch(float r, int32_t* zaehler, int32_t* nenner);

// Fill the axis's unit list (atRS232UnitsListe, its pointer and count) and
// return 0. The computed list needs fGeberInkremente / fSkalierung as a
// usable ratio; without one it returns 1 and leaves the list as it was.
int kinoTARS2_LadeRS232Units(AchsData& achse);
int kinoTARS2_LadeRS232UnitsStandard(AchsData& achse);

// Intake rows of the unit requests: bKVLNeueRS232Units (state 13) and
// bKVLRS232UnitsStandard (state 15). When the byte is set the list is
// loaded, the node state saved, the node sent to state 96 and the byte
// cleared; true then. A computed list that cannot be formed raises 347 with
// CommObj 827 and the value 0 and leaves the node where it is.
bool kinoTARS2_AnnahmeRS232Units(tMCSD& knoten, AchsData& achse);
bool kinoTARS2_AnnahmeRS232UnitsStandard(tMCSD& knoten, AchsData& achse);

// Body of node state 96: one step of the transfer of the unit list.
void kinoTARS2_RS232UnitsSenden(tMCSD& knoten, AchsData& achse);
