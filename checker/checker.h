// The syntax checker: the keyword table with its permission per program type,
// the keyword recogniser, the shared source cursor, the line check, the
// whole-program check and the numbered error texts that the checker and the
// compiler share.
//
// The checker and the compiler run one at a time, in the thread that registers
// a program; the cursor state below is therefore plain global data.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/texts.h"

// ---- keyword table ------------------------------------------------------------------

constexpr int32_t ANZAHL_BEFEHLE = 182;          // keyword codes 0..181
constexpr int32_t BEFEHL_LAENGE = 16;            // field size of a keyword (text and NULs)
constexpr int32_t ANZAHL_BEFEHL_ERLAUBT_ZEILEN = 184;  // rows 0..181, 182 (none), 183 (nothing recognised)
constexpr int32_t ANZAHL_GEPRUEFTE_TYPEN = 5;    // permission columns: ZNC, ZTX, ZAB, ZNX, ZAD

// Result codes of ErkenneBefehl besides 0..181.
constexpr int32_t BEFEHL_NICHT_ERKANNT = 183;    // nothing recognised (error 16)
constexpr int32_t BEFEHL_NICHT_ERLAUBT = -1;     // refused for the program type (error 17)

// Program type indexes (the index of the type text in the program store's
// type list; the first five are the columns of BefehlErlaubtTabelle).
constexpr int32_t TYP_ZNC = 0;
constexpr int32_t TYP_ZTX = 1;
constexpr int32_t TYP_ZAB = 2;
constexpr int32_t TYP_ZNX = 3;
constexpr int32_t TYP_ZAD = 4;
constexpr int32_t TYP_ZDR = 5;
constexpr int32_t TYP_ZXM = 6;
constexpr int32_t TYP_DEL = 7;

// Keyword codes that the line check, the compiler and the checks name directly.
enum BefehlsCode : int32_t {
    BEFEHL_LEER = 0,          // ";" and an empty statement
    BEFEHL_A = 1, BEFEHL_FA = 2, BEFEHL_I = 3, BEFEHL_O = 4, BEFEHL_M = 5, BEFEHL_T = 6,
    BEFEHL_N = 7, BEFEHL_R = 8, BEFEHL_S = 9, BEFEHL_JMP = 10, BEFEHL_SUB = 11,
    BEFEHL_SPRUNGMARKE = 12,  // "$"
    BEFEHL_END = 13, BEFEHL_DEC = 14, BEFEHL_INC = 15,
    BEFEHL_CASE_JMP = 16, BEFEHL_CASE_SUB = 17, BEFEHL_CASE_STORE = 18, BEFEHL_CASE_RUN = 19,
    BEFEHL_CASE_SLEEP = 20, BEFEHL_CASE_CANCEL = 21,
    BEFEHL_KLAMMER = 22,      // "(" a case line
    BEFEHL_ELSE = 23, BEFEHL_RUN = 24, BEFEHL_SLEEP = 25, BEFEHL_CANCEL = 26, BEFEHL_STORE = 27,
    BEFEHL_LD = 28, BEFEHL_AND = 29, BEFEHL_OR = 30, BEFEHL_AND_LD = 31, BEFEHL_OR_LD = 32,
    BEFEHL_OUT = 33, BEFEHL_NOT = 34, BEFEHL_SET = 35, BEFEHL_RES = 36, BEFEHL_START = 37,
    BEFEHL_STOP = 38, BEFEHL_BREAK = 39, BEFEHL_CNT = 40, BEFEHL_AD = 41, BEFEHL_FB = 42,
    BEFEHL_RA = 43, BEFEHL_IPOEND = 44, BEFEHL_DA = 45, BEFEHL_PUT = 46, BEFEHL_PUTI = 47,
    BEFEHL_XOR = 48, BEFEHL_PARAMETER_KT = 49, BEFEHL_SSI = 50, BEFEHL_ON = 51, BEFEHL_OFF = 52,
    BEFEHL_SM = 53, BEFEHL_ABORT = 54, BEFEHL_ERRORON = 55, BEFEHL_ERROROFF = 56,
    BEFEHL_PARAMETER_LT = 57, BEFEHL_STORESTART = 58, BEFEHL_STOREEND = 59, BEFEHL_TC = 60,
    BEFEHL_MODBUS = 61, BEFEHL_PARAMETER_S2 = 62, BEFEHL_SCREEN = 63, BEFEHL_MESSAGE = 64,
    BEFEHL_SCREENPW = 65, BEFEHL_RFID = 66, BEFEHL_DATA = 67, BEFEHL_TCPL = 68,
    BEFEHL_FILE_USB = 69, BEFEHL_ENVELOPE = 70,
    BEFEHL_G11 = 74, BEFEHL_G21 = 75, BEFEHL_G22 = 76, BEFEHL_G25_A = 77, BEFEHL_G26_A = 78,
    BEFEHL_G29_A = 79, BEFEHL_G90_A = 80, BEFEHL_G91_A = 81, BEFEHL_G100 = 82, BEFEHL_G101 = 83,
    BEFEHL_G120 = 84, BEFEHL_G123_A = 85, BEFEHL_G140_A = 86, BEFEHL_G141_A = 87,
    BEFEHL_G142_A = 88, BEFEHL_G143_A = 89, BEFEHL_G150_A = 90, BEFEHL_G170 = 91,
    BEFEHL_G171 = 92, BEFEHL_G210_A = 93, BEFEHL_G211_A = 94, BEFEHL_G212_A = 95,
    BEFEHL_G213_A = 96, BEFEHL_G221 = 97, BEFEHL_G222 = 98, BEFEHL_G230 = 99,
    BEFEHL_G401_1 = 100, BEFEHL_G421_1 = 101, BEFEHL_G422_1 = 102, BEFEHL_G423_1 = 103,
    BEFEHL_G500 = 104, BEFEHL_G501 = 105, BEFEHL_G502 = 106, BEFEHL_G503 = 107,
    BEFEHL_G504 = 108, BEFEHL_G510 = 109, BEFEHL_G511 = 110, BEFEHL_G512 = 111,
    BEFEHL_G515 = 112, BEFEHL_G520 = 113, BEFEHL_G521 = 114, BEFEHL_G531 = 115,
    BEFEHL_G532 = 116, BEFEHL_G533 = 117, BEFEHL_G534 = 118, BEFEHL_G540 = 119,
    BEFEHL_G541 = 120, BEFEHL_G542 = 121, BEFEHL_G600 = 122, BEFEHL_G601 = 123,
    BEFEHL_G602 = 124, BEFEHL_G603 = 125, BEFEHL_G604 = 126,
    BEFEHL_G01 = 127, BEFEHL_G180 = 128, BEFEHL_G172 = 129, BEFEHL_G173 = 130,
    BEFEHL_G160 = 131, BEFEHL_G161 = 132, BEFEHL_G162 = 133,
    BEFEHL_G701 = 134, BEFEHL_G702 = 135, BEFEHL_G703 = 136, BEFEHL_G704 = 137,
    BEFEHL_G705 = 138, BEFEHL_G711 = 139, BEFEHL_G721 = 140, BEFEHL_G722 = 141,
    BEFEHL_G730 = 142, BEFEHL_G731 = 143, BEFEHL_G741 = 144, BEFEHL_G742 = 145,
    BEFEHL_G743 = 146, BEFEHL_G744 = 147, BEFEHL_G751 = 148, BEFEHL_G752 = 149,
    BEFEHL_G753 = 150, BEFEHL_G754 = 151, BEFEHL_G231_A = 152, BEFEHL_G123Q_A = 153,
    BEFEHL_G182 = 154, BEFEHL_G183 = 155, BEFEHL_G144 = 156, BEFEHL_G145 = 157,
    BEFEHL_G190 = 158, BEFEHL_G191 = 159, BEFEHL_G192 = 160,
    BEFEHL_G301 = 161, BEFEHL_G302 = 162, BEFEHL_G303 = 163, BEFEHL_G304 = 164,
    BEFEHL_G311 = 165, BEFEHL_G312 = 166, BEFEHL_G313 = 167, BEFEHL_G314 = 168,
    BEFEHL_G321 = 169, BEFEHL_G322 = 170, BEFEHL_G323 = 171, BEFEHL_G324 = 172,
    BEFEHL_G331 = 173, BEFEHL_G332 = 174, BEFEHL_G333 = 175, BEFEHL_G334 = 176,
    BEFEHL_G390 = 177, BEFEHL_G110 = 178, BEFEHL_G111 = 179, BEFEHL_G300_ERROR = 180,
    BEFEHL_G535 = 181,
};

// The keywords, one NUL-padded 16-byte field per code; the permission rows
// (184 rows of 5 bytes, 1 = permitted) follow directly behind them.
struct tBefehlsTabellen {
    char BefehlsTabelle[ANZAHL_BEFEHLE][BEFEHL_LAENGE];
    uint8_t BefehlErlaubtTabelle[ANZAHL_BEFEHL_ERLAUBT_ZEILEN][ANZAHL_GEPRUEFTE_TYPEN];
};
static_assert(sizeof(tBefehlsTabellen) == 182 * 16 + 184 * 5);
extern const tBefehlsTabellen BefehlsTabellen;
extern const char (&BefehlsTabelle)[ANZAHL_BEFEHLE][BEFEHL_LAENGE];
extern const uint8_t (&BefehlErlaubtTabelle)[ANZAHL_BEFEHL_ERLAUBT_ZEILEN][ANZAHL_GEPRUEFTE_TYPEN];

// 1 when the permission row `code` (0..183) permits the keyword in program type
// `typ`. The types without a column (ZDR, ZXM, DEL, or any other index) permit
// nothing: their texts are never checked or compiled.
int32_t BefehlErlaubt(int32_t code, int32_t typ);

// ---- shared source cursor ---------------------------------------------------------
// The same globals serve the line check, the readers of checker/readers.h and the
// compiler. During the check the cursor runs in acZeilenPuffer up to the end of
// the copied line; during compilation it runs in the program text up to its end.
extern const char* pcKompilerQuelle;  // the character cursor
extern const char* pcZeilenEnde;      // end of the scan (first byte behind it)
extern const char* pcBefehlsEnde;     // token end set by the recogniser and the readers
extern int32_t lKompilerFehler;       // error code (index into KompilerFehlerTexte), 0 = none
// Type index of the program being checked or compiled: the column of the
// permission table. Set by the program store when it registers a program.
extern int32_t lAktuellerProgrammTyp;

// The keyword recogniser. Reads from pcKompilerQuelle up to pcZeilenEnde and
// returns the keyword code (0..181), 183 with error 16 when nothing was
// recognised, or -1 with error 17 when the program type refuses the keyword.
// The shortest table entry that equals the start of the statement wins.
//
// On return pcKompilerQuelle stands on the first character of the keyword and
// pcBefehlsEnde just behind its last character. For the single-letter operand
// keywords A, I, O, S, N and R, pcBefehlsEnde points at the character that
// decided the code (the digit, "X", "!" or "L"). Leading blanks and TABs are
// stepped over; for a keyword that begins with "A" or with a character other
// than I, O, S, N, R and G the keyword start moves onto that first character,
// for one that begins with I, O, S, N, R or G it stays where the scan began.
// For code 0 (nothing but blanks before a ";" or the line end) the cursor keeps
// its position and pcBefehlsEnde becomes pcZeilenEnde. Sets lKompilerFehler to
// 16 or 17 and never clears it.
int32_t ErkenneBefehl();

// ---- numbered error texts ------------------------------------------------------------

constexpr int32_t ANZAHL_KOMPILER_FEHLER_TEXTE = 78;  // codes 0..77
extern const TextSatzZweisprachig KompilerFehlerTexte[ANZAHL_KOMPILER_FEHLER_TEXTE];

// Error codes of the checker and the compiler (indexes into KompilerFehlerTexte).
enum KompilerFehlerCode : int32_t {
    KF_SPEICHER_VOLL = 0,
    KF_ZU_VIELE_ZEILEN = 1,           // more than 9990 lines
    KF_ZEIT_TRENNER = 2,              // "(Doppel)-Punkt oder Bindestrich erwartet"
    KF_ZEIT_FELD = 3,                 // "Time Anweisung erwartet"
    KF_S_ERWARTET = 4,
    KF_ZU_WENIG_SPEICHER = 5,
    KF_MISALIGNMENT = 6,
    KF_ALTE_HARDWARE = 7,
    KF_SPRUNGZIEL_FEHLT = 8,
    KF_KOMMA = 9,
    KF_C_ERWARTET = 12,
    KF_UNGLEICHE_ACHSEN = 13,
    KF_BEFEHL_UNBEKANNT = 16,
    KF_BEFEHL_NICHT_MOEGLICH = 17,
    KF_ZAHL = 18,
    KF_GANZE_ZAHL = 19,
    KF_REELLE_ZAHL = 20,
    KF_BEREICH = 21,
    KF_STATUS = 22,
    KF_PUNKT = 23,
    KF_PUNKT_ODER_ZUWEISUNG = 24,
    KF_ZUWEISUNG = 25,
    KF_VERGLEICH = 26,
    KF_RECHENZEICHEN = 27,
    KF_ACHSNAME = 28,
    KF_POSITIVE_ZAHL = 29,
    KF_NAME = 30,
    KF_LEERZEICHEN = 31,
    KF_EINGANG = 32,
    KF_GLEICHE_ACHSEN = 33,
    KF_RIOM = 34,
    KF_R_ERWARTET = 35,
    KF_KEIN_FOLGEBEFEHL = 36,
    KF_SPRUNGMARKE_NICHT_ERSTES = 37,
    KF_SPRUNGMARKE_NICHT_GEFUNDEN = 38,
    KF_SPRUNGMARKE_DOPPELT = 39,
    KF_IN_ZEILE = 40,
    KF_END_FEHLT = 41,
    KF_ZEILE_ZU_LANG = 42,
    KF_N_ERWARTET = 43,
    KF_EINS_ODER_NULL = 44,
    KF_KLAMMER = 45,
    KF_CNT = 46,
    KF_CASE_EROEFFNUNG = 47,
    KF_CASE_ELSE = 48,
    KF_CASE_ZEICHEN = 49,
    KF_POS = 50,
    KF_COPY = 51,
    KF_CHN = 52,
    KF_UNBEKANNTER_BEFEHL = 53,       // a statement without a check or compile handler
    KF_LETZTER_NICHT_END = 54,
    KF_TIME = 56,
    KF_GET = 57,
    KF_M_ERWARTET = 58,
    KF_SPRUNGENTFERNUNG = 59,
    KF_ZU_VIELE_CASE = 60,
    KF_ZU_VIELE_ACHSEN = 61,
    KF_ZU_WENIG_ACHSEN = 62,
    KF_ACHSREIHENFOLGE = 63,
    KF_ACHSANWEISUNG = 64,
    KF_PROGRAMMTYP = 65,
    KF_PARAMETERNAME = 66,
    KF_ACHSTYP = 67,
    KF_R_ODER_N = 68,
    KF_KEIN_SCHREIBEN = 69,
    KF_AB_V500 = 70,
    KF_CAN_MODUL = 71,
    KF_S_ERWARTET_PUNKT = 72,         // "'S' erwartet " after a "."
    KF_RFID_BEREICH = 73,
    KF_ZXM_NUMMER = 74,
    KF_ZXM_TEXT = 75,
    KF_ENVELOPE_ZEILE = 76,
    KF_ENVELOPE_END = 77,
};

// ---- line and program check ------------------------------------------------------------

// 1-based number of the line being checked.
extern int32_t lSyntaxZeile;
// 1 while SyntaxPruefungProgramm runs, else 0. While bSprungzielPruefen is 1 a
// jump target must exist as a label in the text; the END check records END only
// while bProgrammPruefungLaeuft is 1.
extern int32_t bProgrammPruefungLaeuft;
extern int32_t bSprungzielPruefen;
// Set by the END check during the program check.
extern int32_t bEndGefunden;
// Set by the line check before it calls the CASE check: 1 for "CASE.JMP.", 0 for
// the other CASE keywords; the check of the "(" lines reads it.
extern uint8_t bCaseJmpBlock;
// Keyword code of the statement being checked.
extern int32_t lBefehlsNummer;

// Checks the whole program text from pQuelltextAnfang to pQuelltextEnde:
// every line, then END present, at most 9990 lines, no label defined twice,
// CASE blocks closed by ELSE. Returns 1 when it passed, 0 with the message in
// acKompilerFehlerText. Keeps pQuellPosition.
int32_t SyntaxPruefungProgramm();
// Checks the line that holds pQuellPosition (copied with HoleQuellZeile(modus)).
// Returns 1 when it passed, 0 after an error (message written).
int32_t SyntaxPruefungZeile(char modus);
// Writes the message of a line error into acKompilerFehlerText.
void SyntaxFehlerMeldung();
// The checks of the text as a whole that follow the lines (both on the text from
// pQuelltextAnfang to pQuelltextEnde): no label defined twice (message with both
// line numbers; lKompilerFehler unchanged), and every CASE block made of case
// lines "(" closed by an ELSE line, no ELSE outside a block (errors 47, 48,
// 49). Each returns 1 when the text passed, else 0 with the message written.
int32_t SyntaxPruefungSprungmarken();
int32_t SyntaxPruefungCaseStruktur();
// Searches from `ab` on for a second definition of the label whose name starts
// at `name` (just behind its "$"), counting lines from `zeile`. Returns the line
// of the second definition, or 0.
int32_t SucheDoppelteSprungmarke(const char* ab, const char* name, int32_t zeile);
// While SyntaxPruefungProgramm runs, the labels of its text are held in an index
// built in one pass: 1 when `name` is a label a jump may lead to (the answer of
// SucheSprungmarke), else 0; -1 when no index is held for the text from
// pQuelltextAnfang to pQuelltextEnde.
int32_t SprungmarkeImPruefIndex(const char* name);

// Limits of the line check.
constexpr int32_t MAX_ZEILEN_LAENGE = 255;        // characters of a line with its CR
constexpr uint32_t ZEILEN_LAENGE_AB_VERSION = 50000;
constexpr int32_t MAX_PROGRAMM_ZEILEN = 9990;

// ---- holding the basic-position program ------------------------------------------------
// While a text is checked or compiled, the runner of the basic-position program
// is held in its end state and restarts about 200 ms after the last hold. The
// runner belongs to the sequence control, which registers the hold at
// start-up; without a registration GrundstellungHalten does nothing.
using tGrundstellungsHalter = void (*)();
void GrundstellungsHalterRegistrieren(tGrundstellungsHalter halter);
void GrundstellungHalten();

// ---- the source text being checked ----------------------------------------------------
// The source state of the program being registered (the program store's
// registration sets it before the check and the compiler run), its line buffer
// and line copy, and the message text of the last check or compile error.

// First byte of the text and its last byte (the final zero byte of the text area).
extern const char* pQuelltextAnfang;
extern const char* pQuelltextEnde;
// A position in the text; HoleQuellZeile copies the line around it.
extern const char* pQuellPosition;
// Directory row of the program being registered; its name heads every message.
extern uint32_t lAktuellesProgramm;
// 1 for the checked and compiled types (ZNC, ZAB, ZNX, ZAD), else 0.
extern uint32_t bSyntaxPruefen;

constexpr size_t ZEILEN_PUFFER_GROESSE = 500000;
extern char acZeilenPuffer[ZEILEN_PUFFER_GROESSE];
// Copies the line that holds pQuellPosition into acZeilenPuffer and ends it with
// a NUL (mode 0: the whole line with its CR; mode 13: up to pQuellPosition; any
// other mode: the whole line without its CR). Returns the number of characters.
int32_t HoleQuellZeile(char modus);

// The message of the last check or compile error is acKompilerFehlerText of
// the runtime core's error state (core/errors.h); messages are cut to its size.
constexpr size_t KOMPILER_FEHLER_TEXT_GROESSE = sizeof(acKompilerFehlerText);

// Name of directory row `zeile` (the program name that heads the messages); an
// empty text for a row outside the directory. The directory belongs to the
// program store, which registers the source of the names at start-up: it
// copies the row's name (NUL-terminated, at most `groesse` bytes) into `name`
// and leaves it untouched for a row outside the directory. Without a source
// every name is empty.
constexpr size_t PROGRAMM_ZEILEN_NAME_GROESSE = 22;
using tProgrammZeilenNameQuelle = void (*)(uint32_t zeile, char* name, size_t groesse);
void ProgrammZeilenNameQuelleRegistrieren(tProgrammZeilenNameQuelle quelle);
const char* ProgrammZeilenName(uint32_t zeile);
