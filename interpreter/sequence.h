// The sequence interpreter as the rest of the system uses it: the slots and
// the machine control block (interpreter/slots.h), the operand resolution
// (interpreter/operands.h), the interpreter step (interpreter/step.h), and the
// services of the sequence control that the runtime core calls.
#pragma once
#include <atomic>
#include <cstdint>

#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "interpreter/step.h"

// Registers the interpreter with the layers below that need its state: the
// executing slot and program for the error fields (core/errors.h), the hold
// of the basic-position program during a check or compilation
// (checker/checker.h), the slots following program memory when the store
// removes a row (programs/store.h), and the reset of the slots' own strings
// with the retained data (axes/parameter_sets.h). Called once at start-up,
// before any thread runs; calling it again changes nothing.
void RegistriereInterpreterListener();

// One step of the sequence control, run by the cycle while AutomatikAktiv is set.
void AblaufZyklus();
// One step of the basic-position program starter; the operating-mode thread
// calls it on every pass in basic mode.
void StarteProgrammPerName();
void InitHuellkurven();
uint32_t ThreadCreateAutomatikFileThread(void* argument);
// The file blocks of all 65 slots: cleared at the start of the automatic, their
// requests at its end.
void AutomatikFileDatenLoeschen();
void AutomatikFileAnforderungenLoeschen();
