// The end of the tests that run the CAN master on the simulated bus.
#pragma once
#include "can/driver.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "platform/can_chip.h"
#include "platform/platform.h"
#include "sim/can_bus.h"

// Resets the CAN driver, empties the simulated bus, resets the CAN controller,
// clears the routing table and the node records and leaves the simulated clock.
inline void CanMasterAbbauen() {
    CanTreiberZuruecksetzen();
    SimBus().Zuruecksetzen();
    Can82527Reset();
    CanRoutingTabelleInitialisieren();
    CanKnotenDatenInitialisieren();
    SimulationBeenden();
}
