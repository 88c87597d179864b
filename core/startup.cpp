// Placeholder until this Part is built.
#include "core/startup.h"

std::atomic<uint32_t> Layoutvariante{1};
std::atomic<uint16_t> Speichermedium{0};
char wcProduktPfad[64];
char wcProgrammePfad[80];
char wcMetadatenPfad[96];
std::atomic<uint8_t> bProgrammEndeAngefordert{0};
int HauptfensterHoehe = 600;
int HauptfensterErzeugen() { return -1; }
int WinMain() { return 0; }
void BeendeProgramm() {}
void BeendenBestaetigt() {}
void ZeigeBetriebsart() {}
void ZeigeStatuszeile1(const char*) {}
void ZeigeStatuszeile2(const char*) {}
void ZeigeTabellenText(const TextSatzZweisprachig*, int32_t, int32_t) {}
const char* HoleBetriebsartText() { return ""; }
void BestimmeLayoutvariante(int, int, int, int) {}
uint16_t HoleSpeichermedium() { return 0; }
tFeldFarben HauptfensterFarbe(AnzeigeFeld) { return {}; }
