// The symbol tables: a symbol and comments for every operand that a program or
// a console can address. Until the program "SYMBOL" is translated, and after
// every re-initialisation, each symbol is blank and each comment names its
// operand in the panel's language.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include "platform/mutex.h"

// One operand's record; record i of a table belongs to the operand number i + 1.
struct tSymbolSatz {
    char acSymbol[32];       // symbol, NUL-terminated
    char acKommentar[128];   // comment, NUL-terminated
    char acKommentar2[128];  // second comment, NUL-terminated (default only for inputs)
};
static_assert(sizeof(tSymbolSatz) == 288);
static_assert(offsetof(tSymbolSatz, acKommentar) == 32);
static_assert(offsetof(tSymbolSatz, acKommentar2) == 160);

// The ten tables, in the order in which they are filled.
enum tSymbolTabellenNummer : int32_t {
    SYMBOL_EINGAENGE = 0,
    SYMBOL_AUSGAENGE = 1,
    SYMBOL_MERKER = 2,
    SYMBOL_N_REGISTER = 3,
    SYMBOL_R_REGISTER = 4,
    SYMBOL_SYSTEM_MERKER = 5,
    SYMBOL_SYSTEM_N_REGISTER = 6,
    SYMBOL_SYSTEM_R_REGISTER = 7,
    SYMBOL_STRING_VARIABLEN = 8,
    SYMBOL_ACHSEN = 9,
    ANZAHL_SYMBOLTABELLEN = 10,
};

constexpr int32_t ANZAHL_SYMBOL_EINGAENGE = 8192;
constexpr int32_t ANZAHL_SYMBOL_AUSGAENGE = 8192;
constexpr int32_t ANZAHL_SYMBOL_MERKER = 8192;
constexpr int32_t ANZAHL_SYMBOL_N_REGISTER = 8192;
constexpr int32_t ANZAHL_SYMBOL_R_REGISTER = 8192;
constexpr int32_t ANZAHL_SYMBOL_SYSTEM_MERKER = 676;
constexpr int32_t ANZAHL_SYMBOL_SYSTEM_N_REGISTER = 650;
constexpr int32_t ANZAHL_SYMBOL_SYSTEM_R_REGISTER = 650;
constexpr int32_t ANZAHL_SYMBOL_STRING_VARIABLEN = 64;
constexpr int32_t ANZAHL_SYMBOL_ACHSEN = 16;

struct tSymboltabelle {
    tSymbolSatz Eingaenge[ANZAHL_SYMBOL_EINGAENGE];
    tSymbolSatz Ausgaenge[ANZAHL_SYMBOL_AUSGAENGE];
    tSymbolSatz Merker[ANZAHL_SYMBOL_MERKER];
    tSymbolSatz NRegister[ANZAHL_SYMBOL_N_REGISTER];
    tSymbolSatz RRegister[ANZAHL_SYMBOL_R_REGISTER];
    tSymbolSatz SystemMerker[ANZAHL_SYMBOL_SYSTEM_MERKER];
    tSymbolSatz SystemNRegister[ANZAHL_SYMBOL_SYSTEM_N_REGISTER];
    tSymbolSatz SystemRRegister[ANZAHL_SYMBOL_SYSTEM_R_REGISTER];
    tSymbolSatz StringVariablen[ANZAHL_SYMBOL_STRING_VARIABLEN];
    tSymbolSatz Achsen[ANZAHL_SYMBOL_ACHSEN];
};

extern tSymboltabelle Symboltabelle;

// Serialises writers (the defaults, the translation of "SYMBOL") against
// readers in other threads that copy a text out (SymbolTextKopieren). Held only
// for the copy of one table's defaults or one text, never by the 1-ms cycle.
extern PrioMutex SymbolSperre;

// Writes the defaults into all ten tables: every symbol 22 blanks, every
// comment 52 blanks or, where the language (general parameter 0: 1 German,
// 2 English) selects a text, the operand's name with its number; the input
// table's second comment the same text.
void InitSymboltabellen();

// The record count of a table, 0 for a number outside 0..9.
int32_t SymbolTabellenGroesse(int32_t tabelle);
// Record `index` (0-based) of a table, or nullptr when the table number or the
// index lies outside; callers index with numbers from programs, files and the
// network only through this.
tSymbolSatz* SymbolSatz(int32_t tabelle, int32_t index);

// The fields of a record, for the copy helpers.
enum tSymbolFeld : int32_t { SYMBOL_FELD_SYMBOL = 0, SYMBOL_FELD_KOMMENTAR = 1, SYMBOL_FELD_KOMMENTAR2 = 2 };
// Copies one text of a record into `ziel` (at most groesse - 1 bytes and a NUL,
// stopping at the field's end even when it lacks a NUL) under SymbolSperre.
// Returns the length, or -1 (with `ziel` empty when groesse > 0) when the
// table, index or field lies outside.
int32_t SymbolTextKopieren(int32_t tabelle, int32_t index, int32_t feld, char* ziel, size_t groesse);
// Writes one text of a record (cut to the field, always NUL-terminated) under
// SymbolSperre. Returns 0, or -1 when the table, index or field lies outside.
int32_t SymbolTextSchreiben(int32_t tabelle, int32_t index, int32_t feld, const char* text);
