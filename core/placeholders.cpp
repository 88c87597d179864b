// Placeholders of the runtime core's spine; replaced file by file.
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle.h"
#include "core/formatting.h"
#include "core/runtime_init.h"
#include "core/startup.h"

tDatenTabelle DatenTabellen[ANZAHL_DATENTABELLEN + 1];
tRemanentBereich* RemanentBereich;
int32_t* NRegister;
float* RRegister;
uint16_t* Merker;
char (*StringVariablen)[STRINGVARIABLE_LAENGE];
uint32_t* pBetriebssekundenGespeichert;
int32_t* pFehlerHistorieIndex;
FehlerHistorieEintrag* FehlerHistorie;
int32_t* pMeldungsHistorieIndex;
MeldungsHistorieEintrag* MeldungsHistorie;
// The pointers above have static storage and start as nullptr; InitSpeicher returns 0 without
// setting them, so Merker stays null and the process image's marker reads return 0.
int InitSpeicher() { return 0; }
void ZeigeStrukturgroessen() {}
// Both return nullptr for every axis number, so a caller gets no block.
AntriebsParameterBlock* HoleAntriebsParameterBlock(int) { return nullptr; }
AchsDatenblock* HoleAchsDatenblock(int) { return nullptr; }

tKonfigurationsBlock Konfiguration;
// Systemkonfiguration and the array references below are bound to fields of Konfiguration, so a
// write through either name changes the same storage: 80 general parameters with their minima and
// maxima, and 7 program name slots.
tSystemkonfiguration& Systemkonfiguration = Konfiguration.System;
int32_t (&AllgParameter)[80] = Konfiguration.AllgParameter;
int32_t (&AllgParameterMin)[80] = Konfiguration.AllgParameterMin;
int32_t (&AllgParameterMax)[80] = Konfiguration.AllgParameterMax;
tProgrammNamensSlot (&ProgrammNamen)[7] = Konfiguration.ProgrammNamen;
tAntriebsparamterInfoData (&AntriebsparamterInfoData)[ANZAHL_ACHSEN] = Konfiguration.AntriebsparamterInfoData;
std::atomic<int32_t> KonfigSpeicherZaehler{0};
char acSeriennummer[256];
std::atomic<uint8_t> Neuinitialisierung{0};
int SpeichereKonfiguration() { return 1; }
int LadeKonfiguration() { return 9000; }
void PruefeVersionUndLadeKonfiguration() {}
uint32_t ThreadKonfigurationSpeichern(void*) { return 0; }
void BerechneIpAdressen() {}
uint32_t BildeIpAdresse(int32_t, int32_t, int32_t, int32_t) { return 0; }
// Returns 2 and writes nothing into the buffer.
long RegLeseWert(const char*, const char*, char*, unsigned) { return 2; }
long RegSchreibeText(const char*, const char*, const char*) { return 0; }
long RegFlush(const char*) { return 0; }
long HoleSeriennummerWert() { return 0; }

tZyklusZaehler ZyklusZaehler;
std::atomic<uint32_t> Zykluszeit, ZykluszeitMax, ZykluszeitSumme, ZykluszeitAnzahl;
std::atomic<uint8_t> bHeartbeatFaellig, bBatterieLeer;
// The console's life sign starts at 0; its start and minimum values start at 100.
std::atomic<int32_t> VaduvLebenszeichen{0}, lVaduvLebenszeichenStart{100}, lVaduvLebenszeichenMinimum{100};
uint32_t ThreadZyklus(void*) { return 0; }
void Zyklus1ms() {}
void ZyklusDurchlauf() {}
void ZyklusStatistikEintragen(uint32_t) {}
void InitZyklusZaehler() {}
void PruefeVaduvLebenszeichen() {}

tDatumUhrzeit DatumUhrzeit;
void ZeitSchnappschuss() {}
int TagDesJahres(int) { return 0; }
int Kalenderwoche(int) { return 0; }
// Writes only the terminating zero into t, so the text is empty; t needs room for at least one
// byte.
int FloatZuText(float, char* t) { t[0] = 0; return 0; }
void ZahlZuBcdStellen(uint8_t*, int32_t, int) {}

uint8_t* pProgrammSpeicherAnfang;
uint8_t* pProgrammSpeicherEnde;
void InitLaufzeitdaten() {}
void LoescheSystemkonfigurationKurz() {}
void LoescheSystemkonfiguration() {}
int UebernehmeAntriebstypen() { return 0; }
int LoescheAntriebstypen() { return 0; }
void ErzeugeVirtuelleAchsen() {}
void UebernehmeAchsCanEinstellungen() {}
void SpeichereAchsCanEinstellungen(AchsData*) {}
// Same pattern: t[0] is set to 0 and the result is 0.
int HoleAntriebstypText(char* t, int) { t[0] = 0; return 0; }
int HoleErsteAchseText(char* t) { t[0] = 0; return 0; }

std::atomic<uint32_t> Layoutvariante{1};
std::atomic<uint16_t> Speichermedium{0};
char wcProduktPfad[64];
char wcProgrammePfad[80];
char wcMetadatenPfad[96];
std::atomic<uint8_t> bProgrammEndeAngefordert{0};
// Matches the 600 that the header gives as the height when TVX_HOEHE is not set.
int HauptfensterHoehe = 600;
// Returns -1 and creates no window.
int HauptfensterErzeugen() { return -1; }
int WinMain() { return 0; }
void BeendeProgramm() {}
void BeendenBestaetigt() {}
void ZeigeBetriebsart() {}
void ZeigeStatuszeile1(const char*) {}
void ZeigeStatuszeile2(const char*) {}
void ZeigeTabellenText(const TextSatzZweisprachig*, int32_t, int32_t) {}
// Returns a string literal, whose storage lasts for the whole program.
const char* HoleBetriebsartText() { return ""; }
void BestimmeLayoutvariante(int, int, int, int) {}
uint16_t HoleSpeichermedium() { return 0; }
// Returns a value-initialized tFeldFarben.
tFeldFarben HauptfensterFarbe(AnzeigeFeld) { return {}; }
