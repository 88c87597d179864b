// The backup before a re-initialisation that the start decides on (a missing
// or other version, a configuration file that cannot be taken or that a first
// start which did not finish saved): the files the re-initialisation would
// delete or overwrite are moved into a dated folder in the product folder
// first.
#pragma once
#include <cstdint>

struct tSicherung {
    bool bAngelegt = false;  // files were moved into the folder
    int32_t lDatum = 0;      // YYYYMMDD and HHMMSS of the folder's name
    int32_t lZeit = 0;
    int32_t lNichtVerschoben = 0;  // files that could not be moved
    char acOrdner[128] = {};       // the folder's panel path
};

// Moves the program files, the metadata files and the configuration file
// into "<product>BACKUP-YYYYMMDD-HHMMSS\" (programs and metadata into their
// own folders' names below it, so each file goes back where it came from), and
// writes the registry file there as the start found it, byte for byte.
// A configuration the start rejected (bKonfigurationAbgelehnt: it could not be
// read, was too short, of another version or out of range, or it holds the
// mark of a first start that did not finish) is kept as
// "TvxKonfiguration.cfg.rejected", whatever stands under its name (a folder
// too), so that nobody copies it back for a good one and the re-initialisation
// can write the new file in its place. Nothing is moved, and no folder made,
// when there is no program, metadata or configuration file.
tSicherung DateienVorNeuinitialisierungSichern(bool bKonfigurationAbgelehnt);
// True when the program folder or the metadata folder holds a file (what a
// re-initialisation deletes).
bool ProgrammDateienVorhanden();
// The backup's name of a rejected configuration file.
constexpr const char* ABGELEHNTE_KONFIGURATION = "TvxKonfiguration.cfg.rejected";
// Error-history entry 9004 naming the folder (nothing when none was made).
void SicherungMelden(const tSicherung& sicherung);
