// Services of the program store that later work fills in.
#include "axes/parameter_sets.h"
#include "programs/store.h"

std::atomic<int32_t> lAnzahlProgramme{0};

void LoescheProgrammAnzahl() { lAnzahlProgramme = 0; }

const uint8_t* SucheProgrammCode(const char*, int32_t*, int32_t*) { return nullptr; }
uint32_t ProgrammCodeGroesse(int32_t) { return 0; }
