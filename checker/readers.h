// Lexical primitives and operand readers of the syntax checker, shared with the
// compiler (which re-reads operands that the check has accepted) and with the
// hardware-options file reader (LeseHexzahl, PruefeGanzzahlBereich).
//
// Every reader starts at pcKompilerQuelle. On success it moves the cursor behind
// what it read, but for the plain number readers, which set pcBefehlsEnde
// behind the number and leave the cursor to their caller. A reader that fails
// sets lKompilerFehler and returns 0; the cursor then stands on the column that
// the error message marks. Readers that return 1 on success return it only when
// lKompilerFehler is 0 afterwards, so an error set before the call also yields 0.
//
// Readers stop at pcZeilenEnde; LeseGanzzahl, LeseHexzahl, LeseZahlLiteral,
// PruefeGanzzahlBereich and the real readers never look at it and stop at the
// first character that cannot continue their number (the text behind the cursor
// is always ended by a NUL or a line end).
#pragma once
#include <cstdint>

// Register, marker and bit number limits.
constexpr int32_t MAX_REGISTER_NUMMER = 8192;   // direct and indirect ("!") numbers
constexpr int32_t MAX_LOKAL_NUMMER = 16;        // program-local ("L") numbers

// ---- elementary readers ----------------------------------------------------------------

// What follows an operand: at or behind pcZeilenEnde, or at NUL, LF, CR or ";"
// nothing moves; a blank or TAB is stepped over; anything else is error 31.
int32_t PruefeTrennzeichen();
// Steps over blanks and TABs; 1 when the rest of the line is empty or a comment.
int32_t RestZeileLeer();
// "<>", "<", "=" or ">" is stepped over (result 1); otherwise 0, no error.
int32_t PruefeVergleichsOperator();
// ":=" is stepped over (result 1); otherwise error 25.
int32_t PruefeZuweisung();
// A name of 1 to 20 letters, digits, "_" or "-", the first a letter or digit,
// ending at a blank, CR, NUL, ";", ",", ")", TAB or ":". Copied into `ziel`
// (21 bytes) with a NUL; the cursor and pcBefehlsEnde go behind it. Error 30.
int32_t PruefeName(char* ziel);
// Copies up to `max` characters before the name's stop characters (checking
// nothing) into `ziel` with a NUL; moves the cursor and pcBefehlsEnde behind
// them and returns their number.
int32_t KopiereWort(char* ziel, int32_t max);
// 1 when the text at the cursor begins with `text`; the cursor stays.
int32_t VergleicheText(const char* text);
// Like VergleicheText, and on a match the cursor moves behind the text.
int32_t UeberspringeText(const char* text);

// ---- number readers ----------------------------------------------------------------------

// Up to 9 decimal digits (no sign): their value, 0 when there is none;
// pcBefehlsEnde behind them.
int32_t LeseGanzzahl();
// Up to 9 characters 0-9, A-F read as hexadecimal; pcBefehlsEnde behind them.
// A value of 2^31 or more is error 21 (result 0).
int32_t LeseHexzahl();
// An integer literal: "16#" and 1 to 9 hexadecimal digits (a 32-bit pattern),
// "2#" and 1 to 32 binary digits, or an optional sign and decimal digits (at
// most 20 characters in all; a lone sign reads as 0). Stores the value and sets
// pcBefehlsEnde behind the literal; the cursor stays. No digit: error 19; a
// value beyond 32 bits: error 21.
int32_t LeseZahlLiteral(int32_t* ziel);
// An integer literal inside [minimum, maximum]: the value is stored and the
// cursor moves behind it. No literal: 19; outside (or beyond 32 bits): 21.
int32_t PruefeGanzzahlBereich(int32_t minimum, int32_t maximum, int32_t* ziel);
// Optionally one character stepped over (flag), then LeseGanzzahl inside the
// range (no digit reads as 0): the cursor moves behind it; else error 21.
// `wert` (optional) receives the number.
int32_t PruefeDezimalBereich(int32_t zeichenUeberspringen, int32_t minimum, int32_t maximum,
                             int32_t* wert = nullptr);
int32_t PruefeDezimalNachZeichen(int32_t minimum, int32_t maximum);
// "." and LeseGanzzahl inside the range: no "." 23, outside 21.
int32_t PruefePunktDezimal(int32_t minimum, int32_t maximum);
int32_t PruefePunktDezimalWert(int32_t minimum, int32_t maximum, int32_t* ziel);
// "." and LeseHexzahl inside the range: 23, 21.
int32_t PruefePunktHexzahl(int32_t minimum, int32_t maximum);
// A real literal: an optional sign, digits and at most one "." (not "." alone),
// at most 20 characters; converted to single precision and stored; the cursor
// and pcBefehlsEnde go behind it. A lone sign reads as 0. Error 20.
int32_t LeseReelleZahl(float* ziel);
// LeseReelleZahl inside [minimum, maximum]: 20, 21.
int32_t PruefeReelleZahlBereich(float minimum, float maximum, float* ziel = nullptr);
// A run of up to 20 digits, ".", "+" and "-": without "." an integer inside the
// integer range (result 1), with one "." a real inside the real range (result
// 2). No such character: 0 without an error. Both signs, two "." or "." alone:
// error 20; outside: 21. The cursor and pcBefehlsEnde go behind the run.
int32_t PruefeZahl(int32_t* ganzzahl, float* reell, int32_t ganzMin, int32_t ganzMax, float reellMin,
                   float reellMax);

// ---- operand readers -----------------------------------------------------------------------

// Input or output bit: letter (not examined), 1..8192, "." and 0 or 1, separator.
// 19 no number, 21 too large, 23 no ".", 22 another digit.
int32_t PruefeBitOperand();
// Marker bit: "M" (not examined), "L" 1..16 (17 when locals are refused),
// "!" 1..8192 or 1..8192; "." and 0 or 1; separator. 17, 19, 21, 23, 22.
int32_t PruefeMerkerBit(int32_t lokaleErlaubt);
// System marker bit: "S" (not examined), "M" (58), an integer literal 0..676
// (19, 21), "." (23) and 0 or 1 (22), separator.
int32_t PruefeSystemMerker();
// Register: letter (not examined), then "L" 1..16, "!" 1..8192 or 1..8192.
// 19 for no number or 0, 21 too large.
int32_t PruefeNRegister();
int32_t PruefeRRegister();
// Optionally "." (23), then the letter N (43), R (35) or M (58) and the number
// as above.
int32_t PruefeNOperand(int32_t punkt);
int32_t PruefeROperand(int32_t punkt);
int32_t PruefeMerkerOperand(int32_t punkt);
// An N register when the text starts with N, else an integer literal in range.
int32_t PruefeNOderLiteral(int32_t minimum, int32_t maximum);
int32_t PruefePunktNOderLiteral(int32_t minimum, int32_t maximum);
// Only when a "." stands at the cursor: "." and an N register or an integer
// literal in range (whose value is stored); without "." nothing is read, result 1.
int32_t PruefePunktNOderLiteralWert(int32_t minimum, int32_t maximum, int32_t* ziel);
// An N register when the text starts with N, else LeseGanzzahl inside the range.
int32_t PruefeNOderDezimal(int32_t minimum, int32_t maximum);
// An R register when the text starts with R, else a real literal in range.
int32_t PruefeROderReal(float minimum, float maximum);
// One character (not examined), then an axis number 1..16 of a configured axis
// (drive type not 0). No digit 19; outside or not configured 21. Returns the
// axis number, 0 after an error.
int32_t PruefeAchsnummer();
// "A" (28) and PruefeAchsnummer. Returns the axis number, 0 after an error.
int32_t PruefeAchse();
// "AX" (result -2) or "A" and PruefeAchsnummer; 28 without "A".
int32_t PruefeAchseOderAX();
// "A" (28) and an axis 1..16 (21) whose configured drive type equals `antriebsTyp` (67).
int32_t PruefeAchseVomTyp(uint32_t antriebsTyp);
// "A" (28) and a configured axis 1..16 (21); stores its drive type.
int32_t PruefeAchseMitTyp(uint32_t* antriebsTyp);
// "X" (stepped over) or an axis number without a letter; with `nullVerboten` 0
// the number 0 (or no digit) is accepted. Else 1..16 and configured, or 21.
// `achse` (optional) receives the number (-2 for "X", 0 for 0 or no digit).
int32_t PruefeAchsnummerOderX(int32_t nullVerboten, int32_t* achse = nullptr);
int32_t PruefeAchsnummerOhneBuchstabe(int32_t nullVerboten, int32_t* achse = nullptr);
// "." (23), "M" (58) and an integer literal in range (19, 21), stored.
int32_t PruefePunktMerker(int32_t* ziel);
int32_t PruefePunktMerkerBereich(int32_t minimum, int32_t maximum, int32_t* ziel);
// "S" (or "CS"; else 4) and a decimal number in range (21).
int32_t PruefeSOperand(int32_t minimum, int32_t maximum);
int32_t PruefeCSOperand(int32_t minimum, int32_t maximum);
// "." (23), "S" (or "CS"; else 72) and an integer literal in range (19, 21), stored.
int32_t PruefePunktSOperand(int32_t minimum, int32_t maximum, int32_t* ziel);
int32_t PruefePunktCSOperand(int32_t minimum, int32_t maximum, int32_t* ziel);

// ---- labels, jump targets and field names ---------------------------------------------

// Separator forms before a jump target.
constexpr int32_t SPRUNGZIEL_NACH_LEERZEICHEN = 1;  // a blank must stand before it (31)
constexpr int32_t SPRUNGZIEL_NACH_PUNKT = 2;        // a "." must stand before it (23)
constexpr int32_t SPRUNGZIEL_DIREKT = 0;            // the name begins at the cursor
// Reads a jump target (a name, 30). While the program check runs and `pruefen`
// is not 0 the name must be a label of the text, else error 38 with the cursor
// back on the start of the name. The cursor ends behind the name.
int32_t PruefeSprungziel(int32_t form, int32_t pruefen);
// 1 when the program text holds "$" directly followed by `name` and a blank,
// ";", CR or TAB. A ";" or TAB ends the search within its line. While the
// program check runs, its index of the labels answers instead of a search.
int32_t SucheSprungmarke(const char* name);
// Date and time field names.
enum ZeitFeld : int32_t {
    ZEIT_YEAR = 1, ZEIT_MONTH = 2, ZEIT_DAY = 3, ZEIT_HOUR = 4, ZEIT_MIN = 5, ZEIT_SEC = 6,
    ZEIT_WD = 7, ZEIT_YD = 8, ZEIT_W = 9,
};
// The run of capital letters at the cursor as a whole compared with the field
// names: the code with the cursor behind the run, or 0 with the cursor
// unmoved (and error 3 when `erforderlich` is not 0).
int32_t ErkenneZeitFeld(int32_t erforderlich);
// ".", ":", "-" or "_" stepped over (1); else error 2.
int32_t PruefeZeitTrenner();
// Blank, "," and blank stepped over (1); a missing blank 31, a missing "," 9.
int32_t PruefeKommaTrenner();

// ---- operand groups of the N and R checks -----------------------------------------------

// The cursor on the "O" of COPY: "OPY" (51), ".", an N register or decimal 0..82,
// ".", again such an operand, a blank and a jump target that must exist, the separator.
int32_t PruefeCopyOperanden();
// A function name (SQRT, INT, FRAC, ABS, SIN, COS, TAN, ASIN, ACOS, ATAN; else
// 16) before a ".", the "." (23), an R register or a real -8000000..8000000, the
// separator.
int32_t PruefeRFunktion();
// An R register or a real -8000000..8000000.
int32_t PruefeRegisterOderGrenzwert();
