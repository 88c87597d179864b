// Start state of every working record, the resets of the system
// configuration, the virtual axes and the drive-type texts.
#pragma once
#include <cstdint>

struct AchsData;

// The program memory in which the program store keeps texts and word code.
extern uint8_t* pProgrammSpeicherAnfang;
extern uint8_t* pProgrammSpeicherEnde;
constexpr uint32_t PROGRAMMSPEICHER_SPEICHERKARTE = 4000000;  // product folder on the storage card
constexpr uint32_t PROGRAMMSPEICHER_FLASH = 2000000;          // product folder on the flash drive
constexpr uint32_t PROGRAMMSPEICHER_NOTBEREICH = 800000;      // static area when the allocation fails

// Text buffers of HoleAntriebstypText and HoleErsteAchseText must hold these
// many bytes.
constexpr int ANTRIEBSTYP_TEXT_LAENGE = 32;
constexpr int ERSTE_ACHSE_TEXT_LAENGE = 40;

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

// Tests: makes the next allocations of the program memory fail (true) or
// succeed again (false).
void ProgrammSpeicherAllokationVerweigern(bool verweigern);
