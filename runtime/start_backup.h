// The backup before a re-initialisation that the start decides on (a missing
// or other version, a configuration file that cannot be taken): the files the
// re-initialisation would delete or overwrite are moved into a dated folder
// in the product folder first.
#pragma once
#include <cstdint>

struct tSicherung {
    bool bAngelegt = false;  // files were moved into the folder
    int32_t lDatum = 0;      // YYYYMMDD and HHMMSS of the folder's name
    int32_t lZeit = 0;
    int32_t lNichtVerschoben = 0;  // files that could not be moved
    char acOrdner[128] = {};       // the folder's panel path
};

// Moves the program files, the metadata files, the configuration file and
// the registry file into "<product>BACKUP-YYYYMMDD-HHMMSS\" (programs and
// metadata into their own folders' names below it, so each file goes back
// where it came from). Nothing is moved, and no folder made, when there is no
// program, metadata or configuration file.
tSicherung DateienVorNeuinitialisierungSichern();
// Error-history entry 9004 naming the folder (nothing when none was made).
void SicherungMelden(const tSicherung& sicherung);
