// Helpers of the sequence control shared by sequence_control.cpp (the step
// of the automatic with its stop machine and error reaction) and
// automatic_start.cpp (the start checks and the basic-position runner).
#pragma once
#include "interpreter/slots.h"

namespace ablaufsteuerung {

tMaschinenSteuerblock& M();
// A sequence error or a system error is pending.
bool FehlerAnstehend();
bool NameLeer(const char* name);

}  // namespace ablaufsteuerung
