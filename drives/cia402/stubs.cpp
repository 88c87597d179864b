// Placeholders of the CiA-402 drive modules; the modules fill them in. Until
// then a received frame is taken and nothing is stored.
#include "drives/cia402/modules.h"
#include "drives/cia402/parsers.h"

void QJRT_TPDO1Empfangen(uint32_t, const tCanEmpfangsTelegramm*) {}

// Drive module steps: until a module exists its axis gets no answer.
// orbiDYN: drives/cia402/orbidyn.cpp; RQ3/RQ8: drives/cia402/rq3.cpp;
// Skarnavel: drives/cia402/skarnavel.cpp; vennaFLUX: drives/cia402/vennaflux.cpp.
void QJRT_Zustandsmaschine(tMCSD&, AchsData&) {}

// Answer supervisions: until a module exists nothing is supervised.
int32_t QJRT_PruefePdoTimeout(tMCSD&, int) { return 0; }
