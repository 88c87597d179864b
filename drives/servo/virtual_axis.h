// The virtual axis (drive type 15, "intern virtuELL"): an axis without any
// drive. VIRTUELL_Zustandsmaschine (drives/servo/modules.h) takes the same
// command bytes as every drive module and answers with the same axis states,
// but sends and receives nothing on the bus. A move steps the actual position
// towards the target once per call (1 ms) at the commanded speed; enable,
// disable, stops, resets and set-home complete in the call that takes them,
// a homing run in two calls. The node states are those of the RQ3/RQ8 module
// (drives/cia402/node_states.h), whose state-name table the dump uses.
//
// Fields of the axis record the module relies on: lKVLAktuellFrequenz (speed
// of the simulated move, increments per second), lZielPosition and
// cFahrtrichtung (target and direction, set by the axis layer with each new
// target), lReferenzpunkt (the home position in increments that homing and
// set-home give the axis), bParameterUebernommen (initialisation completes
// only once the axis's parameter set has been applied), bKVLFehler (read
// only: a set flag in the enabled state starts the fault path), and
// bHistorieAktiv with KvlStatus (state history).
#pragma once
#include <cstdint>

// Increments per call of a simulated move at `frequenz` increments per second:
// frequenz / 1000 truncated toward zero, at least 1.
int32_t VIRTUELL_Schrittweite(int32_t frequenz);
