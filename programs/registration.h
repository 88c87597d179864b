// Registration of program texts: the transfer buffer, the name and type of the
// program being registered; the registration sets the source state that the
// syntax checker and the compiler read (checker/checker.h: pQuelltextAnfang,
// pQuelltextEnde, pQuellPosition, lAktuellesProgramm, bSyntaxPruefen).
#pragma once
#include <cstddef>
#include <cstdint>

#include "checker/checker.h"

// Transfer buffer: anything, one STX, the program text, an ETX or a NUL, all
// within its 500,000 bytes.
constexpr size_t UEBERTRAGUNGSPUFFER_GROESSE = 500000;
extern char acUebertragungsPuffer[UEBERTRAGUNGSPUFFER_GROESSE];
// Most bytes a stored text holds (its final CR included): as many as the
// buffer can hand over between the STX and the ETX, so that every program file
// can be taken over again at start-up. A longer text is refused with 'X'.
constexpr size_t MAX_TEXT_BYTES = UEBERTRAGUNGSPUFFER_GROESSE - 2;

// Name (up to 20 characters) and type (3 letters) of the program to register;
// the PC service protocol and the start-up take-over fill them.
extern char acProgrammName[22];
extern char acProgrammTyp[4];

// Results of ProgrammAnmelden besides 0 and the codes of the special parsers.
constexpr int32_t ANMELDUNG_ZU_LANG = 'X';        // 500,000 bytes or more, or no whole text in the buffer
constexpr int32_t ANMELDUNG_SPEICHER_VOLL = 'Y';  // program memory short
constexpr int32_t ANMELDUNG_FEHLER = 'Q';         // syntax check or compilation failed
// The directory is full (10,000 rows): nothing is registered.
constexpr int32_t ANMELDUNG_VERZEICHNIS_VOLL = 85;

// Registers the text of acUebertragungsPuffer under acProgrammName and
// acProgrammTyp. 0 on success (the new row is the last row); 'X', 'Y', 'Q',
// ANMELDUNG_VERZEICHNIS_VOLL, or the code of the drive parameter parser (ZDR)
// or of the message-text compiler (ZXM). A failure leaves the directory and
// the program memory as they were. Registrations from several threads are
// served one after the other.
int32_t ProgrammAnmelden();
// Type index of the row's Typ: sets its lTypIndex, lAktuellerProgrammTyp and
// bSyntaxPruefen when the type is one of the eight; always sets
// lAktuellesProgramm. A row of an unknown type is marked as text only.
void SetzeProgrammTyp(int32_t zeile);

// Registers the program store with the layers below that use its directory:
// the names of the directory rows for the checker's messages, and the reset of
// the directory with the retained data (axes/parameter_sets.h). Called once at
// start-up, before any thread runs; calling it again changes nothing.
void RegistriereProgrammeListener();

// The special compilers of the non-sequence types (their owners fill them in).
// Message-text table: writes the message records into the row's code area;
// 0 or the failure code, message in acKompilerFehlerText.
int32_t UebersetzeMeldungstexte(int32_t zeile, int32_t typ);
// The program "SYMBOL": overwrites entries of the symbol tables.
void UebersetzeSymbolProgramm();
