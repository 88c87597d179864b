// Placeholder until this Part is built.
#include "core/battery_area.h"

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
int InitSpeicher() { return 0; }
void ZeigeStrukturgroessen() {}
AntriebsParameterBlock* HoleAntriebsParameterBlock(int) { return nullptr; }
AchsDatenblock* HoleAchsDatenblock(int) { return nullptr; }
