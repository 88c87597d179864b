// Drive parameter files: programs of type ZDR whose text lists, for one axis,
// values to be written into the object dictionary of the axis's drive.
//
// The text (a file format): lines end with CR (no LF), fields are separated
// by TAB, the text ends at a NUL. A line is recognised by its first three
// characters:
//   "H01" <label> <drive type>      must equal the axis's drive type
//   "H03" <label> <edit date>       "yy:mm:dd-hh:mm:ss", kept as text
//   "P01"/"P02" and 12 more fields  one SDO job each (see tZDRFelder)
// every other line ("H02", "H10", "H99", ...) is skipped.
//
// Registering such a program parses it into SDO job entries (16 bytes each,
// tSDOListenEintrag) that become the program's code in program memory, ended
// by an entry {index 0, subindex 0, value 0, size 4}; the axis record keeps the
// program's name and date. The drive modules that support it look the program
// up by that name and run the list as the node's SDO job list.
#pragma once
#include <cstddef>
#include <cstdint>

struct AchsData;

// Results of the parser.
constexpr int32_t APD_ACHSTYP_UNGLEICH = 880;   // H01 names another drive type (or no axis 1..16 fits)
constexpr int32_t APD_DATUM_FEHLERHAFT = 881;   // H03 line without a date field
constexpr int32_t APD_ZEILE_FEHLERHAFT = 882;   // malformed P01/P02 line

// Name of the empty date, also the date of an axis without a file.
constexpr const char* APD_LEERES_DATUM = "00:00:00-00:00:00";
// Bytes every row is moved up before a standard file is appended.
constexpr uint32_t APD_STANDARD_VERSCHIEBUNG = 212;

// The 13 fields of a P01/P02 line, each a NUL-terminated copy.
constexpr int ZDR_FELDER = 13;
constexpr int ZDR_FELD_PUFFER = 48;   // longest field (46) and the NUL
// Greatest length of each field, in characters without the TAB.
extern const uint8_t ZDRFeldLaengen[ZDR_FELDER];
struct tZDRFelder {
    char acFeld[ZDR_FELDER][ZDR_FELD_PUFFER];
};

// Parses the ZDR text of directory row `zeile` into its SDO job list (see
// above). `achse` 0..15, or -1: the axis is the number 01..16 in the last two
// characters of the program's name (a name that does not end in 01..16 is
// refused with 880 and no axis is touched). The list is written from the
// store's next free address on and becomes the row's code (pCodeA, pCodeE one
// entry past the end entry, a 0 word at pCodeE, bCode, wCodePruefsumme); it
// never runs past program memory: a list that would is cut where the room
// ends (the end entry always fits) and the result is 'Y' (program memory
// short). Results: 0; 880, 881, 882 for a faulty file (the entries before the
// faulty line stay, followed by the end entry); 'Y'; 82 for a row outside the
// directory or not its last row. Any non-zero result clears the axis's
// drive-file fields (name empty, both dates "00:00:00-00:00:00", flag 0).
// On 0 the file becomes the axis's drive file only when it has an H01 line
// naming the axis's drive type; without one the axis's fields stay as they were.
int32_t LeseAntriebsParameterDatei(int32_t achse, int32_t zeile);

// Appends the standard file "STANDARD_Aaa" (aa = axis number 01..16) of a
// drive-type-16 axis to the program store, parses it for the axis and writes
// its program file. Every stored program is moved up by 212 bytes first.
// A parser result other than 0 is raised as the system error with the axis
// number. Returns 0, the parser's result, 85 (directory full), 'Y' (memory
// short) or PROGRAMMDATEI_FEHLER (the file could not be written; the row stays).
int32_t ErzeugeStandardAntriebsDatei(AchsData& achse);

// Writes the built-in template of drive type 16 with its NUL into ziel (at
// most groesse bytes; ziel may be null to measure). Returns the bytes of the
// whole template including the NUL, or 0 for another drive type or when it
// does not fit (nothing is written then).
size_t SchreibeAntriebsParameterDatei(char* ziel, size_t groesse, int32_t typ);

// Re-initialisation: for each configured axis with a drive type, type 16
// creates its standard file, the kinoTAR S2 types build their CommObj list.
void InitAntriebsParameterDateien();

// Drive-file information for the PC tool: axis number 1..16 (else 32); 21 when
// the axis has no drive file; else 0 and the reply SOH "0000" STX
// "<drive type>;<file date>" ETX (the protocol's closing routine adds the
// check characters, EOT and NUL) into antwort (NUL-terminated, at most
// groesse bytes), its length without the NUL in *laenge.
int32_t SendeAntriebsDateiInfo(int32_t achsNummer, char* antwort, size_t groesse, size_t* laenge);

// ---- helpers over a text [p, ende) ---------------------------------------------------------------
// Start of the next line: behind the next CR, or at the NUL (or ende).
const char* NaechsteZDRZeile(const char* p, const char* ende);
// The integer in the third field of the line (0 without one).
int32_t LeseZDRAchstyp(const char* zeile, const char* ende);
// The third field of the line, cut to 21 characters, into datum (22 bytes).
// 1 when the line has fewer than three fields, else 0.
int32_t LeseZDRDatum(const char* zeile, const char* ende, char* datum);
// Splits a P line into its 13 fields: 1 when malformed (a field longer than
// its greatest length, or the line ends before the 13th field), else 0.
int32_t PruefeZDRZeile(const char* zeile, const char* ende, tZDRFelder& felder);
