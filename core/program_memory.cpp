/*
 * Defines the start and end pointers of the program memory.
 */
#include "core/program_memory.h"

uint8_t* pProgrammSpeicherAnfang;
uint8_t* pProgrammSpeicherEnde;
