// The kinoTAR S2 module's hooks into the program store, the configuration
// save and the PC tool's replies.
#pragma once

void KinoTarS2ParameterVerdrahten();
