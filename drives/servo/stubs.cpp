// Placeholders of the servo and linear-motor drive modules; the modules fill
// them in. Until then a received frame is taken and nothing is stored.
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"

void LinMotE1100_TPDO1Empfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void LinMotE1100_TPDO2Empfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void LinMotE1100_EmergencyEmpfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void LinMotB1100_TPDO1Empfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void LinMotB1100_TPDO2Empfangen(uint32_t, const tCanEmpfangsTelegramm*) {}
void LinMotB1100_EmergencyEmpfangen(uint32_t, const tCanEmpfangsTelegramm*) {}

// Drive module steps: until a module exists its axis gets no answer.
void LinMotE1100_Zustandsmaschine(tMCSD&, AchsData&) {}
void LinMotB1100_Zustandsmaschine(tMCSD&, AchsData&) {}
// VIRTUELL_Zustandsmaschine: drives/servo/virtual_axis.cpp.
// No motor-variant text can be read yet: nothing is requested.
int32_t kinoTARS2_LeseMotypAnparaDatei(int) { return 0; }
// No CommObj list can be built yet: the axis keeps the list it has.
void kinoTARS2_LadeCommObjListe(AchsData&) {}

// Answer supervisions: until a module exists nothing is supervised.
int32_t LinMotE1100_PruefeSyncAntwort(tMCSD&, int) { return 0; }
int32_t LinMotB1100_PruefeSyncAntwort(tMCSD&, int) { return 0; }
