// Start state of every working record, the resets of the system
// configuration, the virtual axes and the drive-type texts.
#pragma once
#include <cstdint>

struct AchsData;

extern uint8_t* pProgrammSpeicherAnfang;
extern uint8_t* pProgrammSpeicherEnde;

void InitLaufzeitdaten();
void LoescheSystemkonfigurationKurz();
void LoescheSystemkonfiguration();
int UebernehmeAntriebstypen();
int LoescheAntriebstypen();
void ErzeugeVirtuelleAchsen();
void UebernehmeAchsCanEinstellungen();
void SpeichereAchsCanEinstellungen(AchsData* achse);
int HoleAntriebstypText(char* text, int achse);
int HoleErsteAchseText(char* text);
