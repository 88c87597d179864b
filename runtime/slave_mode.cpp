// Slave mode; built by later work.
#include "runtime/slave_mode.h"

void SlaveBetriebsartZyklus() {}
