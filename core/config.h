// The configuration block: one fixed record in working memory, saved 1:1 as the
// configuration file "TvxKonfiguration.cfg" (147,568 bytes, little-endian,
// beginning with the version stamp 62500). Every offset is a file format.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr uint32_t KONFIGURATIONS_VERSION = 62500;
constexpr uint32_t KONFIGURATIONS_GROESSE = 147568;
constexpr int ANZAHL_ACHSEN = 16;
constexpr int ANZAHL_KNOTEN = 49;
constexpr int ANZAHL_ALLG_PARAMETER = 70;
constexpr int ANZAHL_AP_PARAMETER = 110;

// Stored identity of a node record (96 bytes).
struct tCanKnotenEintrag {
    char acGeraeteName[60];
    uint32_t lSeriennummerAntrieb;  // serial number of the drive last configured
    uint16_t wGeraeteProfil;
    uint8_t cGeraeteProfilType;
    uint8_t cFrei;
    uint32_t lProduktCode;
    uint32_t lHerstellerId;
    uint16_t wBlockAnzahl[7];  // digital in, digital out, 16-bit in, 16-bit out, analogue in, analogue out, special
    uint16_t wSonderklemmeTyp1;
    uint16_t wSonderklemmeTyp2;
    uint8_t cFrei2[2];
};
static_assert(sizeof(tCanKnotenEintrag) == 96);

// Counter channel (8 bytes).
struct tZaehlerKanal {
    uint32_t lBenutzt;     // 1 = in use
    uint16_t wKnoten;      // node record
    uint8_t cKlemme;       // terminal 1 or 2
    uint8_t cFrei;
};
static_assert(sizeof(tZaehlerKanal) == 8);

// Serial port settings, ports 0..3.
struct tComPortEinstellungen {
    uint32_t lComTyp[4];          // port type (read-only for the PC tool)
    uint32_t lComStatus[4];      // 4 = open and configured
    uint32_t lComBelegt[4];       // used by the programs' serial open command
    uint32_t lComBaudCode[4];     // 1..7, default 6
    uint32_t lComFormatCode[4];   // 1..12, default 1
    uint32_t lComHandshake[4];    // 0..1, default 0
};
static_assert(sizeof(tComPortEinstellungen) == 96);

struct tSystemkonfiguration {
    uint32_t lKonfigurationsVersion;                   // 0
    uint32_t lAnzahlAchsen;                            // 4
    uint32_t CanIoTypInKonfiguration[ANZAHL_KNOTEN];   // 8
    uint32_t AntriebsTypInKonfiguration[ANZAHL_ACHSEN];  // 204
    uint8_t bAntriebsParameterUebertragen[ANZAHL_ACHSEN];  // 268: 1 drive holds the set, 2 transfer under way
    uint32_t AntriebsTypAktiv[ANZAHL_ACHSEN];          // 284
    tCanKnotenEintrag CanKnotenEintrag[ANZAHL_KNOTEN];  // 348
    uint32_t lAchsWort5052[ANZAHL_ACHSEN];             // 5052: cleared per configured axis
    uint8_t reserviert5116[132];                       // 5116
    uint32_t lWort5248;                                // 5248
    uint32_t RfidTypInKonfiguration[16];               // 5252
    uint32_t lSystemWert7;                             // 5316: value 7
    uint8_t bStartMerker;                              // 5320: system marker 1
    uint8_t cByte5321;                                 // 5321
    uint8_t cByte5322;                                 // 5322
    uint8_t bCanProzessdaten;                          // 5323
    uint8_t bSyncFreigabe;                             // 5324
    uint8_t reserviert5325[3];                         // 5325
    tComPortEinstellungen ComPortEinstellungen;        // 5328
    uint32_t lAnzahlComPorts;                          // 5424
    uint8_t bAnalogEingaengeVorhanden;                 // 5428
    uint8_t reserviert5429[3];
    uint32_t lAnalogEingangArt[64];                    // 5432
    uint8_t bAnalogAusgaengeVorhanden;                 // 5688
    uint8_t reserviert5689[3];
    uint32_t lAnalogAusgangVorhanden[64];              // 5692
    uint32_t lAnzahlZaehlerKanaele;                    // 5948
    tZaehlerKanal ZaehlerKanal[32];                    // 5952
    uint32_t lSystemWert22;                            // 6208: mode 0..4, default 2
    uint32_t lCanIdProzessregler;                      // 6212
    uint32_t lCanIdSicherheitsrelais;                  // 6216
    uint32_t lSystemWert34;                            // 6220
    uint32_t lWort6224;                                // 6224
    uint32_t lWort6228;                                // 6228: upper bound of the N statement
};
static_assert(sizeof(tSystemkonfiguration) == 6232);
static_assert(offsetof(tSystemkonfiguration, AntriebsTypInKonfiguration) == 204);
static_assert(offsetof(tSystemkonfiguration, bAntriebsParameterUebertragen) == 268);
static_assert(offsetof(tSystemkonfiguration, AntriebsTypAktiv) == 284);
static_assert(offsetof(tSystemkonfiguration, CanKnotenEintrag) == 348);
static_assert(offsetof(tSystemkonfiguration, lAchsWort5052) == 5052);
static_assert(offsetof(tSystemkonfiguration, lWort5248) == 5248);
static_assert(offsetof(tSystemkonfiguration, RfidTypInKonfiguration) == 5252);
static_assert(offsetof(tSystemkonfiguration, lSystemWert7) == 5316);
static_assert(offsetof(tSystemkonfiguration, bStartMerker) == 5320);
static_assert(offsetof(tSystemkonfiguration, bCanProzessdaten) == 5323);
static_assert(offsetof(tSystemkonfiguration, bSyncFreigabe) == 5324);
static_assert(offsetof(tSystemkonfiguration, ComPortEinstellungen) == 5328);
static_assert(offsetof(tSystemkonfiguration, lAnzahlComPorts) == 5424);
static_assert(offsetof(tSystemkonfiguration, bAnalogEingaengeVorhanden) == 5428);
static_assert(offsetof(tSystemkonfiguration, lAnalogEingangArt) == 5432);
static_assert(offsetof(tSystemkonfiguration, bAnalogAusgaengeVorhanden) == 5688);
static_assert(offsetof(tSystemkonfiguration, lAnalogAusgangVorhanden) == 5692);
static_assert(offsetof(tSystemkonfiguration, lAnzahlZaehlerKanaele) == 5948);
static_assert(offsetof(tSystemkonfiguration, ZaehlerKanal) == 5952);
static_assert(offsetof(tSystemkonfiguration, lSystemWert22) == 6208);
static_assert(offsetof(tSystemkonfiguration, lWort6228) == 6228);

// Program-name slot (26 bytes).
struct tProgrammNamensSlot {
    char acName[22];
    char acTyp[4];
};
static_assert(sizeof(tProgrammNamensSlot) == 26);
enum ProgrammNamenIndex {
    PN_STOP = 0,
    PN_AUTOMATIK = 1,
    PN_START_NACH_STOP = 2,
    PN_STOERUNG = 3,
    PN_GRUNDSTELLUNG = 4,
    PN_PC_TOOL = 5,
    PN_PARAMETERDATEI = 6,
};

// Axis parameter set of one axis: 110 floats.
struct AntriebsParameterBlock {
    float fP[ANZAHL_AP_PARAMETER];
};
static_assert(sizeof(AntriebsParameterBlock) == 440);

// Drive settings of an axis that must survive a restart (nine words). Word 3
// holds the CommObj list's offset within the axis's AchsDatenblock (not a
// pointer), so that a new process finds the same list.
struct tAntriebsparamterInfoData {
    uint32_t lWort[9];
};
static_assert(sizeof(tAntriebsparamterInfoData) == 36);

struct AchsDatenblock {
    uint8_t cDaten[8192];
};

struct tKonfigurationsBlock {
    tSystemkonfiguration System;                       // 0x0000
    int32_t AllgParameterMin[80];                      // 0x1858
    int32_t AllgParameter[80];                         // 0x1998
    int32_t AllgParameterMax[80];                      // 0x1AD8
    tProgrammNamensSlot ProgrammNamen[7];              // 0x1C18
    // 1 from the start of a re-initialisation until the detected I/O block
    // counts are stored: a file that holds 1 was saved by a first start that
    // did not finish, and the next start finishes it (re-initialises again).
    // Files of earlier versions hold 0 in this reserved byte.
    uint8_t bErststartOffen;                           // 0x1CCE
    uint8_t reserviert1CCF[233];                       // 0x1CCF
    tProgrammNamensSlot PcProgrammNamen[7];            // 0x1DB8
    uint8_t reserviert1E6E[2];                         // 0x1E6E
    AntriebsParameterBlock AntriebsParameter[ANZAHL_ACHSEN];  // 0x1E70
    char ParametersatzNamen[ANZAHL_ACHSEN][34];        // 0x39F0
    char AntriebsNamen[ANZAHL_ACHSEN][34];             // 0x3C10
    tAntriebsparamterInfoData AntriebsparamterInfoData[ANZAHL_ACHSEN];  // 0x3E30
    AchsDatenblock AchsDaten[ANZAHL_ACHSEN];           // 0x4070
};
static_assert(sizeof(tKonfigurationsBlock) == KONFIGURATIONS_GROESSE);
static_assert(offsetof(tKonfigurationsBlock, AllgParameterMin) == 0x1858);
static_assert(offsetof(tKonfigurationsBlock, AllgParameter) == 0x1998);
static_assert(offsetof(tKonfigurationsBlock, AllgParameterMax) == 0x1AD8);
static_assert(offsetof(tKonfigurationsBlock, ProgrammNamen) == 0x1C18);
static_assert(offsetof(tKonfigurationsBlock, bErststartOffen) == 0x1CCE);
static_assert(offsetof(tKonfigurationsBlock, PcProgrammNamen) == 0x1DB8);
static_assert(offsetof(tKonfigurationsBlock, AntriebsParameter) == 0x1E70);
static_assert(offsetof(tKonfigurationsBlock, ParametersatzNamen) == 0x39F0);
static_assert(offsetof(tKonfigurationsBlock, AntriebsNamen) == 0x3C10);
static_assert(offsetof(tKonfigurationsBlock, AntriebsparamterInfoData) == 0x3E30);
static_assert(offsetof(tKonfigurationsBlock, AchsDaten) == 0x4070);

// The block and the views into it (set by the carve, fixed for the program's life).
extern tKonfigurationsBlock Konfiguration;
// Words that other threads change while the control cycle reads them are read
// and written with Lade/Speichere (platform/shared.h).
extern tSystemkonfiguration& Systemkonfiguration;
extern int32_t (&AllgParameter)[80];
extern int32_t (&AllgParameterMin)[80];
extern int32_t (&AllgParameterMax)[80];
extern tProgrammNamensSlot (&ProgrammNamen)[7];
extern tAntriebsparamterInfoData (&AntriebsparamterInfoData)[ANZAHL_ACHSEN];

// ---- working variables ----------------------------------------------------------

extern std::atomic<int32_t> KonfigSpeicherZaehler;  // deferred save countdown, 100-ms steps
// Arms the deferred save for a change already made to the configuration
// block: it is saved at the latest `schritte` 100-ms steps from now. A
// countdown that is running keeps an earlier end, so neither a stream of
// changes nor anything else that arms it can hold a pending save off. Call it
// after the change (a save that lands in between would miss it), and only for
// a change: a read arms nothing.
constexpr int32_t KONFIG_SPEICHERN_1S = 10;
constexpr int32_t KONFIG_SPEICHERN_2S = 20;
void KonfigurationSpeichernAnfordern(int32_t schritte = KONFIG_SPEICHERN_1S);
extern char acSeriennummer[256];
extern std::atomic<uint8_t> Neuinitialisierung;

constexpr const char* REGISTRY_SCHLUESSEL = "SOFTWARE\\Varnholt\\TORVEX";
constexpr const char* SOFTWARE_VERSION = "6.25";
constexpr const char* KONFIGURATIONS_DATEINAME = "TvxKonfiguration.cfg";
// System error of a deferred save that failed (value: the platform's error
// code). Raised once until a save succeeds again; the save is retried at
// every 100-ms step meanwhile.
constexpr int32_t FEHLER_KONFIGURATION_NICHT_GESPEICHERT = 9003;
extern std::atomic<uint8_t> bKonfigSpeicherFehler;       // the failure has been raised
extern std::atomic<int32_t> lKonfigSpeicherFehlerCode;  // error code of the last failed save

// ---- services ---------------------------------------------------------------------

// 0 = written, 1 = the file could not be written (the deferred save then
// tries again at its next step).
int SpeichereKonfiguration();
// 0, 9000 (no file), 9001 (too short), 9002 (other version), or 9001 also for a
// file whose fields are out of range (it is rejected whole).
int LadeKonfiguration();
void PruefeVersionUndLadeKonfiguration();
// The deferred save's thread: a step every 100 ms, and the end's save when
// the end asks for it.
uint32_t ThreadKonfigurationSpeichern(void* argument);
// One 100-ms step of the deferred save: counts KonfigSpeicherZaehler down and
// saves when it runs out.
void KonfigurationSpeichernSchritt();
// Raises 9003 with the error code of the last failed save, unless it has been
// raised since the last save that landed (a failed save made outside the
// deferred save, e.g. by the re-initialisation, reports itself with it).
void KonfigSpeicherFehlerMelden();
// At the program's end: waits for a save under way, then, while a change
// waits for its deferred save or a save is failing (9003 raised and no save
// has landed since), saves at once. The saving thread makes this save (in
// the caller where that thread does not run); the end waits for it at most
// `grenzeMs`. Returns 0 when nothing was waiting or failing or the save
// landed, KONFIGURATION_ENDE_ZEIT_UM when it has not ended within the bound
// (a stalled disk: it is left under way), else the system's error code of
// the failed save.
constexpr int KONFIGURATION_ENDE_GRENZE_MS = 5000;
constexpr int KONFIGURATION_ENDE_ZEIT_UM = -1;
int KonfigurationAmEndeSpeichern(int grenzeMs = KONFIGURATION_ENDE_GRENZE_MS);
void BerechneIpAdressen();
uint32_t BildeIpAdresse(int32_t a, int32_t b, int32_t c, int32_t d);
long RegLeseWert(const char* schluessel, const char* name, char* puffer, unsigned groesse);
long RegSchreibeText(const char* schluessel, const char* name, const char* text);
long RegFlush(const char* schluessel);
long HoleSeriennummerWert();

// ---- options of the installation (from the hardware-options file) ----
// CAN baud-rate code of the controller driver: 2 = 500 kbit/s (default),
// 7 = 250 kbit/s, 1 = 125 kbit/s.
extern std::atomic<uint32_t> CanBaudrateEinstellung;
// Diagnostics dump selector 0..8 of the PC tool's diagnostics request and the
// index that goes with it (-1 = none).
extern std::atomic<uint32_t> lDebugInfoAuswahl;
extern std::atomic<int32_t> lDebugInfoIndex;
