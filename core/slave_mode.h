// Slave mode: the axes follow a master's command words.
#pragma once

// One step of slave mode, run by the control cycle while SlaveAktiv is set.
void SlaveBetriebsartZyklus();
