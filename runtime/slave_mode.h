// Slave mode: the axes follow a master's command words.
#pragma once

struct AchsData;

// One step of slave mode, run by the control cycle while SlaveAktiv is set:
// the axis automata in state 31, the stop of the axes in 32 and 33.
void SlaveBetriebsartZyklus();
// One pass of the slave automaton of every axis record with a drive type.
void SlaveAchsAutomat();
// Appends one entry to the axis's ring of 20 slave-mode history entries.
void SpeichereAchsHistorie(AchsData& achse);
// Clears the slave-mode answer words and the histories of all 16 axes.
void LoescheAchsHistorie();

// State 30, one pass of the operating-mode thread: the start of slave mode
// with its checks; a failed check goes on to the end (35) with its error kept.
void SlaveStartBearbeiten();
// State 35, one pass of the operating-mode thread: the end of slave mode, back
// to basic mode.
void SlaveEndeBearbeiten();
