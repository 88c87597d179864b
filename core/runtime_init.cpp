// Placeholder until this Part is built.
#include "core/runtime_init.h"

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
// Writes only a terminator into the first byte, so the caller's buffer holds an empty text for any
// axis, and returns 0.
int HoleAntriebstypText(char* t, int) { t[0] = 0; return 0; }
// Like HoleAntriebstypText, it leaves an empty text in the buffer and returns 0.
int HoleErsteAchseText(char* t) { t[0] = 0; return 0; }
