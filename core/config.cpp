// Placeholder until this Part is built.
#include "core/config.h"

tKonfigurationsBlock Konfiguration;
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
long RegLeseWert(const char*, const char*, char*, unsigned) { return 2; }
long RegSchreibeText(const char*, const char*, const char*) { return 0; }
long RegFlush(const char*) { return 0; }
long HoleSeriennummerWert() { return 0; }
