// Node classification: the node type codes and their display names.
#pragma once

// Display names of the drive types, one 32-byte row per type code 0..36.
// Row 0 is the "no drive" text; rows 11..34 are the drive families the CAN
// master knows; the others are not assigned by the master.
constexpr int ANZAHL_ANTRIEBSTYP_NAMEN = 37;
constexpr int ANTRIEBSTYP_NAME_LAENGE = 32;
extern const char AntriebsTypNamen[ANZAHL_ANTRIEBSTYP_NAMEN][ANTRIEBSTYP_NAME_LAENGE];
