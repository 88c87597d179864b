// Slave mode; built by later work.
#include "core/slave_mode.h"

void SlaveBetriebsartZyklus() {}
