// Start-up wiring of the axis layer into the CAN master: the drive pass of
// the node cycle, the axis side of the bus detection and of the node
// configuration, and the axes' readiness for the start sequence's wait.
#pragma once

// Idempotent; called once at start-up before any thread runs.
void RegistriereAchsen();
