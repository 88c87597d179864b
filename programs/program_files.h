// Program files and metadata files, the take-over of the program files at
// start-up, the program list and the directory dump.
//
// Program file: <program folder>\<Name>.<Typ>, the row's text as registered
// (lines ended by CR) with zero bytes up to a length of 3 modulo 4. Metadata
// file: <metadata folder>\<name>.txt, free text. Both are written atomically
// (a crash leaves the old or the new file).
#pragma once
#include <cstddef>
#include <cstdint>

// Metadata text of the file request being served: 4096 characters and four
// terminating NULs.
constexpr size_t METADATEN_MAX = 4096;
extern char acMetadatenText[METADATEN_MAX + 4];

// Creates or replaces the row's program file with lTextBytes bytes of its text:
// 0, or -1 when the file could not be written.
int32_t SchreibeProgrammDatei(int32_t zeile);
// The same under another name (the row's type), as for a rename.
int32_t SchreibeProgrammDatei(int32_t zeile, const char* name);
// Deletes the row's program file: 0 when no such file is left, else -1.
int32_t LoescheProgrammDatei(int32_t zeile);
// The same for the file of another name (the row's type).
int32_t LoescheProgrammDatei(int32_t zeile, const char* name);
// The metadata file of acProgrammName from acMetadatenText (up to its NUL,
// at most 4096 bytes): 0, or -1 when it could not be written.
int32_t SchreibeMetadatenDatei();
// Reads up to 4096 bytes of the metadata file of acProgrammName into
// acMetadatenText and ends them with four NULs; a missing file leaves the
// buffer as it was. Returns the bytes read, or -1.
int32_t LeseMetadatenDatei();
// Deletes the metadata file of the row's Name: 0 when no such file is left, else -1.
int32_t LoescheMetadatenDatei(int32_t zeile);
// Delete every file of the program folder / the metadata folder: 0, or -1
// when a file is left.
int32_t LoescheAlleProgrammDateien();
int32_t LoescheAlleMetadatenDateien();
// Start-up take-over: registers every file "*.Z??" of the program folder, in
// the order the folder lists them, with a 2-ms pause behind each. Returns the
// number of programs registered. A file that is not taken over stays in the
// folder and gets a message history entry: the file name (cut to 20
// characters) as the program name, and as the number the registration's
// result ('Q' = 81 check or compiler, 'Y' = 89 memory full, 85 directory
// full, or a parser's code), 88 for a file that cannot be read or does not fit
// the transfer buffer, 87 for a name part of more than 20 characters.
int32_t LadeProgrammDateien();

// The program list: "Name.Typ,status,lines,textbytes;" for every row but the
// DEL rows, into ziel (at most groesse - 1 characters and a NUL; entries that
// do not fit whole are left out). Returns the length.
size_t SendeProgrammListe(char* ziel, size_t groesse);
// The directory dump and the hex dump of program memory up to the line of the
// first free address, ended by an ETX, into ziel. The dump stops with whole
// lines where the room ends; the ETX is always written when groesse >= 2.
// Addresses are offsets in program memory. Returns the length.
size_t ProgrammVerzeichnisDump(char* ziel, size_t groesse);
