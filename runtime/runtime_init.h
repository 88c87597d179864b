// Start state of every working record, the resets of the system
// configuration, the virtual axes and the drive-type texts.
#pragma once
#include <cstdint>

#include "can/classification.h"
#include "core/program_memory.h"

struct AchsData;

void InitLaufzeitdaten();
void LoescheSystemkonfigurationKurz();
void LoescheSystemkonfiguration();
int UebernehmeAntriebstypen();
int LoescheAntriebstypen();
void ErzeugeVirtuelleAchsen();
void UebernehmeAchsCanEinstellungen();
void SpeichereAchsCanEinstellungen(AchsData* achse);

// Tests: makes the next allocations of the program memory fail (true) or
// succeed again (false).
void ProgrammSpeicherAllokationVerweigern(bool verweigern);
