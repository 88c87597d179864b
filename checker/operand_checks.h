// Checkers of the compound operands that several statements share: a register
// or column behind a ".", a DATA table and row, an RFID unit and its data range,
// a TCP link, an IPv4 address, a Modbus server, a program-type ending and a
// bus-coupler node. Every statement that contains one of these operands checks
// it here, so that all of them accept the same text and report the same errors.
//
// Each checker starts at pcKompilerQuelle. On success it moves the cursor
// behind what it accepted and returns 1; otherwise it sets lKompilerFehler and
// returns 0, the cursor then standing on the column that the message marks.
#pragma once
#include <cstdint>

// "." then N and an integer literal 1..8192 (no "!" or "L"): 23, 43, 19, 21.
int32_t PruefePunktNRegister(int32_t* nummer);
// "." then N and an integer literal 1..grenze (a DATA column): 23, 43, 19, 21.
int32_t PruefePunktNSpalte(int32_t grenze, int32_t* spalte);
// "." then R and an integer literal 1..grenze (a DATA column): 23, 35, 19, 21.
int32_t PruefePunktRSpalte(int32_t grenze, int32_t* spalte);
// "." then R and an integer literal 1..8192: 23, 35, 19, 21.
int32_t PruefePunktRRegister(int32_t* nummer);
// "." then S and an integer literal untergrenze (0 or 1)..64: 23, 72, 19, 21.
int32_t PruefePunktString(int32_t untergrenze, int32_t* nummer);
// "." then an integer literal minimum..maximum: 23, 19, 21.
int32_t PruefePunktZahl(int32_t minimum, int32_t maximum, int32_t* wert);
// Four times "." and an integer literal or an N register: 1..255, 0..255,
// 0..255, 1..255. 23, 19, 21.
int32_t PruefeIpNummer();
// An IP number as above, then "." and a decimal port 1..65535, then "." and a
// decimal unit identifier 0..255. 23, 19, 21.
int32_t PruefeModbusServer();
// DATA, a decimal table number 1..4 (stored) and ".": 16 without DATA, 21
// outside 1..4 (0 and no digit included), 23 without ".".
int32_t PruefeDatenTabelle(int32_t* tabelle);
// A row of the table with index `tabellenIndex` (table number - 1): a decimal
// 1..rows of that table (21), or an N register when the text starts with N.
int32_t PruefeDatenZeile(int32_t tabellenIndex);
// RFID, a decimal unit 1..16 that the configuration holds, and ".": 16 without
// RFID, 19 without a number, 21 outside 1..16 or not configured, 23.
int32_t PruefeRfidEinheit();
// "DATA." and a decimal address (stored): 16 without "DATA.". An address 0 (or
// none) leaves the cursor on its first character, so that the test of the
// calling statement that follows fails there.
int32_t PruefeRfidDatenAdresse(int32_t* adresse);
// "DATA.", a decimal address, "." and a decimal length (both stored): 16
// without "DATA.", 23 without the ".". An address or length 0 leaves the cursor
// on it, as with PruefeRfidDatenAdresse.
int32_t PruefeRfidDatenBereich(int32_t* adresse, int32_t* laenge);
// TCPL, a decimal link number 1..16 and ".": 16 without TCPL, 21 outside
// 1..16 (0 and no digit included), 23 without ".".
int32_t PruefeTcplVerbindung();
// "MSG.HISTORY.", an entry 1..50 (an integer literal or an N register) and
// ".": 16 without "MSG.HISTORY.", 23 without the ".".
int32_t PruefeMeldungsEintrag();
// The literal "RECEIVE.DATA.": 16 otherwise.
int32_t PruefeReceiveData();
// "." and ZNC, ZAB or ZNX (compared exactly): 23 without ".", 65 for any other
// three characters (the cursor stays on the first of them).
int32_t PruefeProgrammTypEndung();
// A decimal node number 17..32 whose node record has the node type 1 or 4 (an
// I/O bus coupler found on the bus): 19 when no digit stands at the cursor, 21
// outside 17..32, 71 for another node type.
int32_t PruefeCanIoKoppler();

// The RFID bit operand RFID{unit}.0/.1 with its separator is PruefeRfidBit
// (checker/statement_checks.h).

// ---- operand groups of the N and R statements --------------------------------------------
// Checked by number_checks.cpp; each ends with the separator check.

// DATA{t}.{row}.N{col} (spaltenBuchstabe 'N') or .R{col} ('R'), the cursor on
// the "D": t an integer literal 1..4 (19, 21); the row a decimal 1..rows of
// table t, or N and an integer literal 1..8192; the column an integer literal
// 1..integer (or real) columns of table t (43 or 35 without its letter).
int32_t PruefeDatenZelleNR(char spaltenBuchstabe);
// The rest of a value that starts with a literal, the cursor behind it: the
// end of the value, or "-" or "/" and the register operand that
// `pruefeRegister` checks (PruefeNOperand, PruefeROperand); 41 otherwise.
void PruefeNachLiteral(int32_t (*pruefeRegister)(int32_t punkt));
// The rest of a value that starts with a register, the cursor behind it: the
// end of the value, or one of `operatoren` and the operand that `pruefeWert`
// checks; 41 for another character.
void PruefeNachRegister(const char* operatoren, int32_t (*pruefeWert)());
// TC{c}.{name}, the cursor on the "T": c a decimal 1..30 (21), "." (23), a
// name (30) of the process-controller parameter table (66). The row must have
// the integer identifier (reell false; else 35) or the real one (true; else 43).
int32_t PruefeReglerParameterLesen(bool reell);
// PARAMETER.LT.A{n}.{name} and PARAMETER.S2.A{n}.{object} read into a
// register, the cursor on the "P" of PARAMETER. `fehlerFamilie` is the error
// for another word than LT. or S2. behind "PARAMETER.".
int32_t PruefeAntriebsParameterLesen(int32_t fehlerFamilie);
