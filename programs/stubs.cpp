// Services of the program store that later work fills in.
#include "axes/parameter_sets.h"
#include "programs/store.h"

std::atomic<int32_t> lAnzahlProgramme{0};

void LoescheProgrammAnzahl() { lAnzahlProgramme = 0; }
