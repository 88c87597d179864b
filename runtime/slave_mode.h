// Slave mode: the axes follow a master's command words.
#pragma once

// One step of slave mode, run by the control cycle while SlaveAktiv is set.
void SlaveBetriebsartZyklus();

// State 30, one pass of the operating-mode thread: the start of slave mode.
void SlaveStartBearbeiten();
// State 35, one pass of the operating-mode thread: the end of slave mode, back
// to basic mode.
void SlaveEndeBearbeiten();
