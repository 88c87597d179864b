// Bilingual texts: the text record, the tables of error texts by number range,
// the look-ups in the language of general parameter 0, and the one formatter
// through which every table text is formatted (no table text is ever a printf
// format).
//
// Texts are single-byte Windows-1252 strings, kept as they stand (a few German
// texts carry code-page-850 umlauts, as the panel has always shown them).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct TextSatzZweisprachig {
    int32_t lNummer;        // code in the drive fault tables; else mostly 0
    char acDeutsch[255];
    char acEnglisch[257];
};

struct AntriebsFehlerText {
    uint32_t lCode;
    char acText[80];
};

// Text of a platform or own error code (German only), searched by code.
struct SystemFehlerText {
    uint32_t lCode;
    char acText[256];
};

// ---- the formatter ------------------------------------------------------------------
// One argument of a formatted text: an integer or a text.
struct tTextArg {
    enum Art { ZAHL, TEXT } art;
    int64_t zahl;
    const char* text;
    tTextArg(int32_t z) : art(ZAHL), zahl(z), text(nullptr) {}
    tTextArg(uint32_t z) : art(ZAHL), zahl(z), text(nullptr) {}
    tTextArg(int64_t z) : art(ZAHL), zahl(z), text(nullptr) {}
    tTextArg(const char* t) : art(TEXT), zahl(0), text(t) {}
};
// Formats a table text: %d, %i, %u, %x, %X with flags, width and precision
// (%02d, %08X ...), %s, %c and %%. An argument of the wrong kind is converted;
// a missing argument prints "?". Always NUL-terminates; returns the length.
//
// Details: flags - 0 + space #; width and precision as digits; the length
// modifiers h, hh, l, ll are accepted and ignored. A number that fits in 32 bits
// is printed as the 32-bit value the controller's words hold (so %d of the
// unsigned argument 0xFFFFFFFF gives -1 and %X of -1 gives FFFFFFFF); a wider
// number is printed with 64 bits. A text where a number is wanted counts as 0; a
// number where a text is wanted prints its decimal digits; a null text and a
// missing argument print "?" (width and precision do not apply to "?"). %c of
// the value 0 writes no byte (it would end the text). Any other conversion,
// and a lone % at the end, is copied as it stands and takes no argument.
// Writes at most groesse - 1 characters and the NUL; groesse 0 writes nothing.
size_t TextFormatieren(char* ziel, size_t groesse, const char* format, std::initializer_list<tTextArg> argumente);
size_t TextFormatieren(char* ziel, size_t groesse, const char* format, const tTextArg* argumente, size_t anzahl);

// ---- look-ups --------------------------------------------------------------------------
// True when general parameter 0 selects German (value 1); every other value is English.
bool SpracheIstDeutsch();

// Row `index` of a bilingual table in the current language into `ziel` (at most
// `max` characters); the not-found text outside the table. Returns the length.
int32_t HoleTabellenText(char* ziel, const TextSatzZweisprachig* tabelle, int32_t anzahl, int32_t index,
                         int32_t max = 254);
// The text of a system error number by its range table. Returns the length.
// (`ziel` holds at least 255 bytes: at most 254 characters are copied.)
int32_t HoleFehlerFormat(char* ziel, int32_t nummer);
// The text of a sequence error number by the five sequence tables (501..599,
// 600..619, 620..699, 700..909 with the one row of 700, 910 and above); numbers
// below 501 give the not-found text. Returns the length (at most 254).
int32_t HoleAblaufFehlerFormat(char* ziel, int32_t nummer);

// One row of the range table of the system error numbers: numbers from
// lUntergrenze up to the next row's bound use the table, row = number - lBasis.
struct FehlerTextBereich {
    int32_t lUntergrenze;
    const TextSatzZweisprachig* pTabelle;
    int32_t lZeilen;
    int32_t lBasis;
};
constexpr int32_t ANZAHL_FEHLER_TEXT_BEREICHE = 18;
extern const FehlerTextBereich FehlerTextTabellen[ANZAHL_FEHLER_TEXT_BEREICHE];
// The range row that HoleFehlerFormat uses for a number.
const FehlerTextBereich& FehlerTextBereichVon(int32_t nummer);

// Bilingual drive fault table: the first row whose number equals `code`, in the
// current language; "kein Fehlertext definiert" / "no error inforsmtion defiened"
// when none has it. Returns ziel (which holds at least 257 bytes).
char* SucheFehlertextZweisprachig(char* ziel, const TextSatzZweisprachig* tabelle, uint32_t code, int32_t zeilen);
// Single-language drive fault table: the first row with `code`, else "kein
// Fehlertext definiert". Returns ziel (which holds at least 80 bytes).
char* SucheFehlertext(char* ziel, const AntriebsFehlerText* tabelle, uint32_t code, int32_t zeilen);

// Platform and own error texts: the text of the first row with `code`; none:
// "System-Fehler <code>: Kein Fehlertext definiert" in acSystemFehlerText. The
// buffer is the calling thread's own, so two threads never see each other's
// text; it changes with that thread's next not-found call.
extern thread_local char acSystemFehlerText[256];
const char* SucheSystemFehlertext(const SystemFehlerText* tabelle, int32_t zeilen, int32_t code);
// SucheSystemFehlertext on the table chosen by the code: below 500, below 1000,
// below 12000, else the own codes.
const char* HoleSystemFehlertext(int32_t code);

// ---- result of the console's program operations ---------------------------------------
// The text of the last program copy, rename or delete (ProgrammOperationTexte
// in the current language) and the flag that a result is there are
// acProgrammBefehlMeldung and bProgrammBefehlMeldung of VaduvProgrammBefehle
// (core/console.h). The flag is set after the text is complete; readers on
// other threads take the text with HoleProgrammOperationText.
// Writes the text of result code 0..4 (other codes: the not-found text), sets
// bProgrammBefehlMeldung to 1 and returns the code.
int32_t SetzeProgrammKopierMeldung(int32_t code);
// Copies the current result text (at most groesse - 1 characters, NUL-terminated)
// consistently with a concurrent SetzeProgrammKopierMeldung. Returns the length.
size_t HoleProgrammOperationText(char* ziel, size_t groesse);
// Empties the result text (the console starts a new program operation); the
// flag is left to the caller.
void ProgrammOperationTextLoeschen();

// ---- not-found texts ------------------------------------------------------------------
constexpr const char* TEXT_NICHT_DEFINIERT_DE = "kein Text definiert";
constexpr const char* TEXT_NICHT_DEFINIERT_EN = "no text defined";
constexpr const char* FEHLERTEXT_NICHT_DEFINIERT_DE = "kein Fehlertext definiert";
constexpr const char* FEHLERTEXT_NICHT_DEFINIERT_EN = "no error inforsmtion defiened";

// ---- tables of the system error ranges, the sequence errors and program results --------
// system errors 60..70 (operating system)
constexpr int32_t ANZAHL_BETRIEBSSYSTEM_FEHLER_TEXTE = 11;
extern const TextSatzZweisprachig BetriebssystemFehlerTexte[];
// system errors 100..149 (panel, stepper and positioning hardware, axis detection, battery)
constexpr int32_t ANZAHL_HARDWARE_FEHLER_TEXTE = 50;
extern const TextSatzZweisprachig HardwareFehlerTexte[];
// system errors 150..159 (parameter limits, program checksums, drive parameter files, battery)
constexpr int32_t ANZAHL_PARAMETER_FEHLER_TEXTE = 10;
extern const TextSatzZweisprachig ParameterFehlerTexte[];
// system errors 160..167 (changes of the CAN I/O configuration, duplicate node ids)
constexpr int32_t ANZAHL_CAN_IO_KONFIGURATIONS_TEXTE = 8;
extern const TextSatzZweisprachig CanIoKonfigurationsTexte[];
// system errors 200..210 (fieldbus, serial ports, rotary switch, data server)
constexpr int32_t ANZAHL_FELDBUS_FEHLER_TEXTE = 11;
extern const TextSatzZweisprachig FeldbusFehlerTexte[];
// system errors 250..273 (ASi master)
constexpr int32_t ANZAHL_ASI_FEHLER_TEXTE = 24;
extern const TextSatzZweisprachig AsiFehlerTexte[];
// system errors 300..382 (CAN bus, SDO, nodes, drives)
constexpr int32_t ANZAHL_CAN_SYSTEM_FEHLER_TEXTE = 83;
extern const TextSatzZweisprachig CanSystemFehlerTexte[];
// system errors 400..450 (faults reported by the drives of the axes)
constexpr int32_t ANZAHL_ANTRIEBS_STOERUNG_TEXTE = 51;
extern const TextSatzZweisprachig AntriebsStoerungTexte[];
// system errors 460..487 (warnings and states reported by the drives)
constexpr int32_t ANZAHL_ANTRIEBS_WARNUNG_TEXTE = 28;
extern const TextSatzZweisprachig AntriebsWarnungTexte[];
// sequence errors 501..599
constexpr int32_t ANZAHL_ABLAUF_FEHLER_TEXTE = 99;
extern const TextSatzZweisprachig AblaufFehlerTexte[];
// sequence errors 600..607 (serial commands)
constexpr int32_t ANZAHL_SERIELLE_FEHLER_TEXTE = 8;
extern const TextSatzZweisprachig SerielleFehlerTexte[];
// errors 620..626 (absolute position systems)
constexpr int32_t ANZAHL_ABSOLUTWERT_FEHLER_TEXTE = 7;
extern const TextSatzZweisprachig AbsolutwertFehlerTexte[];
// sequence error 700 (DATA array index)
constexpr int32_t ANZAHL_ABLAUF_FEHLER_TEXTE_700 = 1;
extern const TextSatzZweisprachig AblaufFehlerTexte700[];
// errors 880..882 (drive parameter files)
constexpr int32_t ANZAHL_ANTRIEBS_PARAMETER_DATEI_TEXTE = 3;
extern const TextSatzZweisprachig AntriebsParameterDateiTexte[];
// errors 900..903 (parameter comparison with the drive)
constexpr int32_t ANZAHL_ANTRIEBS_PARAMETER_VERGLEICH_TEXTE = 4;
extern const TextSatzZweisprachig AntriebsParameterVergleichTexte[];
// errors 910..922 (gantry coupling check)
constexpr int32_t ANZAHL_GANTRY_FEHLER_TEXTE = 13;
extern const TextSatzZweisprachig GantryFehlerTexte[];
// errors 9000..9002 (configuration file load)
constexpr int32_t ANZAHL_KONFIGURATIONS_DATEI_TEXTE = 6;
extern const TextSatzZweisprachig KonfigurationsDateiTexte[];
// errors 109900..109902 (Modbus TCP client commands)
constexpr int32_t ANZAHL_MODBUS_CLIENT_FEHLER_TEXTE = 3;
extern const TextSatzZweisprachig ModbusClientFehlerTexte[];
// results 0..4 of the console's program copy, rename and delete requests
constexpr int32_t ANZAHL_PROGRAMM_OPERATION_TEXTE = 5;
extern const TextSatzZweisprachig ProgrammOperationTexte[];


// ---- drive fault tables ------------------------------------------------------------------
// LinMot E1100 and B1100 (errors 326 and 349): one English text per code.
constexpr int32_t ANZAHL_LINMOT_FEHLER_TEXTE = 124;
extern const AntriebsFehlerText LinMotE1100_FehlerTexte[];
// The B1100 table has the rows of the E1100 table, code for code.
inline constexpr const AntriebsFehlerText* LinMotB1100_FehlerTexte = LinMotE1100_FehlerTexte;
// Skarnavel (error 327).
constexpr int32_t ANZAHL_SKARNAVEL_FEHLER_TEXTE = 15;
extern const TextSatzZweisprachig Skarnavel_FehlerTexte[];
// orbiDYN (error 332); its codes are negative numbers.
constexpr int32_t ANZAHL_ORBIDYN_FEHLER_TEXTE = 14;
extern const TextSatzZweisprachig orbiDyn_FehlerTexte[];
// kinoTAR S2 (error 345).
constexpr int32_t ANZAHL_KINOTAR_S2_FEHLER_TEXTE = 172;
extern const TextSatzZweisprachig kinoTARS2_FehlerTexte[];
// EPOS (error 348): one German text per code.
constexpr int32_t ANZAHL_EPOS_FEHLER_TEXTE = 28;
extern const AntriebsFehlerText EPOS_FehlerTexte[];
// RQ3/RQ8 (error 377).
constexpr int32_t ANZAHL_RQ3_RQ8_FEHLER_TEXTE = 7;
extern const TextSatzZweisprachig Rq3Rq8FehlerTexte[];
// QJRT (error 382).
constexpr int32_t ANZAHL_QJRT_FEHLER_TEXTE = 8;
extern const TextSatzZweisprachig QJRT_FehlerTexte[];

// The fault table of one drive-fault system error and the fixed format of its
// fault line (arguments: axis number, code, looked-up text).
struct AntriebsFehlerTabelle {
    int32_t lFehlernummer;
    const AntriebsFehlerText* pEinsprachig;     // single-language table, or null
    const TextSatzZweisprachig* pZweisprachig;  // bilingual table, or null
    int32_t lZeilen;
    const char* pcZeilenFormat;
};
constexpr int32_t ANZAHL_ANTRIEBS_FEHLER_TABELLEN = 8;
extern const AntriebsFehlerTabelle AntriebsFehlerTabellen[ANZAHL_ANTRIEBS_FEHLER_TABELLEN];
// The table of a drive-fault system error (326, 327, 332, 345, 348, 349, 377,
// 382), or null for any other number.
const AntriebsFehlerTabelle* HoleAntriebsFehlerTabelle(int32_t fehlernummer);
// The text of `code` in that table (the table's search and not-found text).
// Returns ziel (which holds at least 257 bytes).
char* SucheAntriebsFehlertext(char* ziel, const AntriebsFehlerTabelle& tabelle, uint32_t code);

// ---- platform and own error texts (SystemFehlerTextTabellen) -------------------------------
// Platform system error codes below 500.
constexpr int32_t ANZAHL_SYSTEM_FEHLER_TEXTE_0 = 216;
extern const SystemFehlerText SystemFehlerTexte0[];
// Platform system error codes 500..999.
constexpr int32_t ANZAHL_SYSTEM_FEHLER_TEXTE_500 = 244;
extern const SystemFehlerText SystemFehlerTexte500[];
// Platform socket error codes 10004..11033.
constexpr int32_t ANZAHL_SOCKET_FEHLER_TEXTE = 91;
extern const SystemFehlerText SocketFehlerTexte[];
// The controller's own codes (file, TCP link and Modbus client commands).
constexpr int32_t ANZAHL_EIGENE_FEHLER_TEXTE = 18;
extern const SystemFehlerText EigeneFehlerTexte[];
