// The automatic seen from the operating-mode thread: its start (state 10),
// the file and console work while it runs (states 11 to 13 and 15 to 19) and
// its end, once the sequence control has cleared AutomatikAktiv.
//
// AutomatikStartBearbeiten and AutomatikBearbeiten are declared with the
// operating-mode thread (core/operating_mode.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "core/console.h"

// Results of the program-list operations (program-operation messages).
constexpr int32_t PROGRAMM_OPERATION_QUELLE_FEHLT = 1;
constexpr int32_t PROGRAMM_OPERATION_NAME_UNGUELTIG = 2;
constexpr int32_t PROGRAMM_OPERATION_NAME_VORHANDEN = 3;
constexpr int32_t PROGRAMM_OPERATION_IN_BENUTZUNG = 4;

// The slots' requests to save a program file (a text program that G171.,
// G173. or STORE changed): each one's file is written and the request
// cleared. Served on every pass of the operating-mode thread, whatever the
// state: the basic-position program runs in basic mode and may STORE too;
// served only in the automatic, it would wait for ever and its changed text
// would never reach the file (the next start takes the old one).
void ProgrammSpeicherAnforderungenBearbeiten();

// The page requests and the copy, rename and delete requests of the
// console's program list (one pass each). Served on every pass of the
// operating-mode thread, whatever the state: the console reaches the list in
// every state, and a request left standing outside the automatic would never
// show its dialog page and would run unannounced when the next automatic
// starts. The store serialises these changes with the downloads, and a
// program that a slot runs is refused with message 4.
void ProgrammListenAnforderungenBearbeiten();

