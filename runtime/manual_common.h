// What the panel's and the PC tool's manual modes share.
#pragma once
#include <cstdint>

// The start of a manual mode, for each configured axis with a drive type: the
// drive file's date, the parameter set, the position take-over and the manual
// speed (axis parameter 2). A refusal raises its error with the axis number;
// the other axes are still prepared. `pauseMs` is slept after each axis.
// Returns the result of the last axis prepared (0 when it succeeded).
int32_t ManuellAchsenVorbereiten(uint32_t pauseMs);
