// The error history and the message history (rings of 50 entries in the
// battery-backed area).
//
// Each ring has an index word: the slot the next append writes, 0..49. The
// entry at index - 1 (modulo 50) is the newest; the n-th newest (n = 1..50) is
// at (index - n) modulo 50, so n = 50 is the slot the next append overwrites.
// The words of the rings are written and read with Lade/Speichere, since the
// servers read them from their own threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/battery_area.h"
#include "platform/mutex.h"

// ---- error history ----------------------------------------------------------------

// Appends an entry: local time, operating seconds, the number and three values.
// `Fehlernummer` is not touched.
void FehlerHistorieEintragen(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3);
// The same (the drive modules use this name).
void FehlerHistorieEintragenWerte(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3);
// The entry at the index (the slot the next append writes) gets the number
// and the current local time; its other fields stay as they are and the index
// is not advanced, so the next append overwrites it.
void FehlerHistorieAktuellenEintragSetzen(int32_t nummer);
// Every entry := the current local time (one reading for all), operating
// seconds 0, number 0, values 0; index := 0.
void LoescheFehlerHistorie();
// Value 1 or 2 of the newest entry.
int32_t HoleLetztenFehlerWert1();
int32_t HoleLetztenFehlerWert2();
// The n-th newest entry (n = 1..50); an all-zero entry for any other n or
// while the battery-backed area is not carved.
FehlerHistorieEintrag HoleFehlerHistorieEintrag(int32_t n);
// The text of an error history entry as the readers show it: the error's text
// in the current language, formatted with values 1 to 3 unless value 1 is 0;
// for the drive-fault errors the drive fault line rebuilt from value 1 (axis)
// and value 2 (code). An unused entry (number 0) gives an empty text. Always
// NUL-terminated; returns the length.
size_t FormatiereFehlerEintrag(char* ziel, size_t groesse, const FehlerHistorieEintrag& eintrag);

// The lock that makes a raise (text and history entry) one step against every
// other raise and against the history's own operations. Held only for the few
// microseconds of a raise; nothing that waits may run under it.
std::unique_lock<PrioMutex> FehlerSperreHolen();
// Appends an error history entry; the caller holds the lock of FehlerSperreHolen.
void FehlerHistorieEintragenGesperrt(int32_t nummer, int32_t wert1, int32_t wert2, int32_t wert3);

// ---- message history --------------------------------------------------------------

// Size of a message text buffer: the longest text (81 characters) and its NUL.
constexpr size_t MELDUNGSTEXT_GROESSE = 82;
// Length of a STRING variable's text as the message commands fill it.
constexpr size_t MELDUNG_STRING_ZEICHEN = 80;

// Record of a message table (the code area of a ZXM program: a u32 record
// count followed by these records).
struct MeldungsTextSatz {
    int32_t lNummer;
    char acDeutsch[82];
    char acEnglisch[82];
};
static_assert(sizeof(MeldungsTextSatz) == 168);

// Every entry := the current local time, operating seconds 0, number 0, empty
// name; index := 0.
void LoescheMeldungsHistorie();
// Appends an entry: local time, number, program name (cut to 20 characters),
// operating seconds.
void TrageMeldungEin(int32_t nummer, const char* programm);
// The n-th newest entry (n = 1..50); an all-zero entry for any other n.
MeldungsHistorieEintrag HoleMeldungsEintrag(int32_t n);
// The entry's message text into `ziel` (at least MELDUNGSTEXT_GROESSE bytes);
// returns its length. Number below 1: "- - -".
int32_t FormatiereMeldung(char* ziel, const MeldungsHistorieEintrag& eintrag);
// The same text cut to 80 characters and followed by NUL bytes up to 80
// characters and one more NUL (81 bytes are written). Returns the text length.
int32_t FormatiereMeldung80(char* ziel, const MeldungsHistorieEintrag& eintrag);

// Text of message `nummer` in the message table `programm`, in language
// `deutsch` (true German, false English) into `ziel` (at least
// MELDUNGSTEXT_GROESSE bytes). A table without the number gives
// "<name>.ZXM : <number> - <not-found text of the current language>".
// Returns the length, or -1 when no program of that name is stored (ziel then
// holds the not-found line all the same). A stored program that is not a
// message table (type ZXM) counts as a table without records; its record count
// is bounded by the size of its code area.
int32_t SucheMeldungstext(char* ziel, const char* programm, int32_t nummer, bool deutsch);

// The program store's look-up used by SucheMeldungstext: code area, type index
// and code size of a program by name (null when not stored). Tests replace it
// with their own tables; null restores the program store's look-up.
using tMeldungsTabellenSuche = const uint8_t* (*)(const char* name, int32_t* typIndex, uint32_t* codeGroesse);
void MeldungsTabellenSucheSetzen(tMeldungsTabellenSuche suche);
// The program store registers its look-up at start-up; without it every
// table counts as not stored.
void MeldungsTabellenSucheRegistrieren(tMeldungsTabellenSuche suche);

// Copies a fixed text field (possibly not terminated) of at most `max` bytes
// and its NUL; returns the length.
size_t FeldKopieren(char* ziel, const char* feld, size_t max);
// Writes `text` cut to 80 characters and NUL bytes up to 80 characters and one
// more NUL: 81 bytes.
void String80Schreiben(char* ziel, const char* text);

// ---- start ---------------------------------------------------------------------------

// Checks the stored ring indexes and entries once at start and repairs what is
// out of range (a ring whose index lies outside 0..49 starts empty; message
// entries whose program name is not terminated within 20 characters are cut).
void HistorienPruefen();
