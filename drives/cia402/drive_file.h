// Drive parameter files sent to a drive entry by entry (the LinMot E1100 and
// orbiDYN modules).
//
// A drive parameter file (type ZDR) lies in program memory, which the program
// store rearranges whenever a program is registered, removed, copied or
// replaced. A module sending such a file over many cycles therefore keeps no
// address into it: it keeps the file's name, taken at the look-up, and reads
// each entry anew by that name and its index, through this read made by the
// program store at start-up. The read copies entry `eintrag` (0 = the first)
// of the SDO job list (16-byte entries, ended by an entry of index 0) of the
// drive parameter file of that name into *ziel under the store's lock; it
// does not wait for that lock.
#pragma once
#include <cstdint>

#include "can/sdo.h"

struct tMCSD;
struct AchsData;

enum : int32_t {
    ANTRIEBSDATEI_EINTRAG = 0,      // the entry was copied
    ANTRIEBSDATEI_FEHLT = 1,        // no drive parameter file has that name
    ANTRIEBSDATEI_BELEGT = 2,       // the store is being changed: read again in a later cycle
    ANTRIEBSDATEI_KEIN_EINTRAG = 3  // the file holds no entry of that index
};
using AntriebsDateiSuche = int32_t (*)(const char* name, int32_t eintrag, tSDOListenEintrag* ziel);
void AntriebsDateiSucheRegistrieren(AntriebsDateiSuche suche);
AntriebsDateiSuche AntriebsDateiSucheHolen();
// The registered read (ANTRIEBSDATEI_FEHLT without one).
int32_t AntriebsDateiSuchen(const char* name, int32_t eintrag, tSDOListenEintrag* ziel);

// The file a node sends. Oeffnen looks the axis's file up by name and keeps
// that name for the node: ANTRIEBSDATEI_EINTRAG found (the node's list is
// emptied, nothing in it points into program memory), ANTRIEBSDATEI_FEHLT
// missing or ANTRIEBSDATEI_BELEGT (nothing changed in either case). Eintrag
// reads entry `eintrag` of the kept file; a file that has gone or has no
// such entry gives an end entry (index 0), so the list ends as it would at
// a missing file; ANTRIEBSDATEI_BELEGT when it must be read again later.
int32_t AntriebsDateiOeffnen(tMCSD& knoten, const AchsData& achse);
int32_t AntriebsDateiEintrag(const tMCSD& knoten, int32_t eintrag, tSDOListenEintrag* ziel);

// An entry of the file refused by the drive: the abort reported through the
// drive-parameter table (AntriebMeldeSdoAbbruch), the file request cleared
// and the sent date set to "JJ:MM:TT-HH:MM:SS", which counts as none, so that
// the next date check raises the request again.
void AntriebsDateiAbgelehnt(tMCSD& knoten, AchsData& achse);
