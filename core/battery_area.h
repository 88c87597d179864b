// The battery-backed area: registers, markers, strings, operating seconds,
// the two histories and the DATA table cells. A persisted format: every offset
// is fixed (checked below), little-endian, IEEE floats.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr uint32_t REMANENT_GROESSE = 207680;
constexpr int ANZAHL_N_REGISTER = 8192;
constexpr int ANZAHL_R_REGISTER = 8192;
constexpr int ANZAHL_MERKER_WORTE = 512;  // 8192 marker bits
constexpr int ANZAHL_STRINGVARIABLEN = 64;
constexpr int STRINGVARIABLE_LAENGE = 82;
constexpr int HISTORIE_LAENGE = 50;

// Entry of the error history (36 bytes).
struct FehlerHistorieEintrag {
    SYSTEMTIME tZeit;
    uint32_t lBetriebssekunden;
    int32_t lFehlernummer;  // 0 = unused entry
    int32_t lWert1;         // 0 = the text has no values
    int32_t lWert2;
    int32_t lWert3;
};
static_assert(sizeof(FehlerHistorieEintrag) == 36);

// Entry of the message history (48 bytes).
struct MeldungsHistorieEintrag {
    SYSTEMTIME tZeit;
    uint32_t lBetriebssekunden;
    int32_t lMeldungsnummer;  // below 1 = unused entry
    char acProgramm[24];      // message table program, NUL-terminated
};
static_assert(sizeof(MeldungsHistorieEintrag) == 48);

struct tRemanentBereich {
    uint8_t reserviert0[400];
    int32_t NRegister[ANZAHL_N_REGISTER];
    uint8_t reserviert1[40];
    float RRegister[ANZAHL_R_REGISTER];
    uint8_t reserviert2[40];
    uint16_t Merker[ANZAHL_MERKER_WORTE];
    uint8_t reserviert3[20];
    char StringVariablen[ANZAHL_STRINGVARIABLEN][STRINGVARIABLE_LAENGE];
    uint8_t reserviert4[84];
    uint32_t lBetriebssekunden;
    int32_t lFehlerHistorieIndex;
    FehlerHistorieEintrag FehlerHistorie[HISTORIE_LAENGE];
    int32_t lMeldungsHistorieIndex;
    MeldungsHistorieEintrag MeldungsHistorie[HISTORIE_LAENGE];
    uint8_t reserviert5[4];
    uint8_t DatenZellen[25294];
    uint8_t reserviert6[105778];
};
static_assert(sizeof(tRemanentBereich) == REMANENT_GROESSE);
static_assert(offsetof(tRemanentBereich, NRegister) == 400);
static_assert(offsetof(tRemanentBereich, RRegister) == 33208);
static_assert(offsetof(tRemanentBereich, Merker) == 66016);
static_assert(offsetof(tRemanentBereich, StringVariablen) == 67060);
static_assert(offsetof(tRemanentBereich, lBetriebssekunden) == 72392);
static_assert(offsetof(tRemanentBereich, lFehlerHistorieIndex) == 72396);
static_assert(offsetof(tRemanentBereich, FehlerHistorie) == 72400);
static_assert(offsetof(tRemanentBereich, lMeldungsHistorieIndex) == 74200);
static_assert(offsetof(tRemanentBereich, MeldungsHistorie) == 74204);
static_assert(offsetof(tRemanentBereich, DatenZellen) == 76608);

// Offsets of the DATA cell areas in the battery-backed area.
constexpr uint32_t DATEN_INT_ANFANG = 76608;
constexpr uint32_t DATEN_FLOAT_ANFANG = 77240;
constexpr uint32_t DATEN_BYTE_ANFANG = 77872;
constexpr uint32_t DATEN_TEXT82_ANFANG = 78012;
constexpr uint32_t DATEN_TEXT22_ANFANG = 88262;
constexpr uint32_t DATEN_ENDE = 101902;

// Descriptor of a DATA table (working memory). Record 4 (the fifth) is the end
// record: counts 0, pointers at the end of each area.
struct tDatenTabelle {
    uint32_t lZeilen;
    uint32_t lSpaltenInt;
    uint32_t lSpaltenFloat;
    uint32_t lSpaltenByte;
    uint32_t lSpaltenText82;
    uint32_t lSpaltenText22;
    int32_t* pInt;
    float* pFloat;
    uint8_t* pByte;
    char (*pText82)[82];
    char (*pText22)[22];
};
constexpr int ANZAHL_DATENTABELLEN = 4;
extern tDatenTabelle DatenTabellen[ANZAHL_DATENTABELLEN + 1];

// Views set by the carve; null until InitSpeicher succeeded.
extern tRemanentBereich* RemanentBereich;
extern int32_t* NRegister;
extern float* RRegister;
extern uint16_t* Merker;
extern char (*StringVariablen)[STRINGVARIABLE_LAENGE];
extern uint32_t* pBetriebssekundenGespeichert;
extern int32_t* pFehlerHistorieIndex;
extern FehlerHistorieEintrag* FehlerHistorie;
extern int32_t* pMeldungsHistorieIndex;
extern MeldungsHistorieEintrag* MeldungsHistorie;

// Carves the area; 1 = carved, 0 = refused (a message box has been shown).
int InitSpeicher();

// System error of a copy of the area to its disk file "battery.ram" that
// failed (value: the platform's error code): from then on a power loss would
// lose what changed since the last copy that landed. Raised once until a copy
// lands again; the copy is tried again every second meanwhile.
constexpr int32_t FEHLER_BATTERIE_RAM_NICHT_GESICHERT = 9005;
extern std::atomic<uint8_t> bBatterieKopieFehler;  // the failure has been raised
// The listener of the platform's copying thread (registered at start-up):
// a failing copy (its error code) or a copy that landed after one (0).
void BatterieKopieGemeldet(int fehler);

struct AntriebsParameterBlock;
struct AchsDatenblock;
// Axis 1..15: its own block; any other index (0 included): the block of axis 0.
AntriebsParameterBlock* HoleAntriebsParameterBlock(int achse);
AchsDatenblock* HoleAchsDatenblock(int achse);
