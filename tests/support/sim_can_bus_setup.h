// The start of the tests that run the CAN controller on the simulated bus.
#pragma once
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "sim/can_bus.h"

// Starts the simulated clock with `takt` (null: time passes without a cycle),
// empties the simulated bus and puts the CAN controller on it, reset.
inline void SimCanBusAufsetzen(TaktFunktion takt) {
    SimulationStarten(takt);
    SimBus().Zuruecksetzen();
    Can82527TransportSetzen(SimCanBusTransport());
    Can82527Reset();
}
