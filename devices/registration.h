// Start-up wiring of the device modules: enters the I/O module machines, the
// safety relay, the process controller, the RFID units and the object server
// into the CAN master's node cycle and receive routing.
#pragma once

// Idempotent; called once at start-up before any thread runs.
void RegistriereGeraeteModule();
