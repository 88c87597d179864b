// The full re-initialisation of the running controller: back to a fresh
// installation with the configuration detected anew from the bus.
#pragma once
#include <cstdint>

// Resets the system configuration, every axis record and all retained data,
// deletes the program and metadata files, opens the serial ports again,
// detects the bus (16 virtual axes when it is empty), configures the nodes and
// saves the new configuration file.
//
// bNachPowerOn: handed to the node configuration (not 0 puts the configured
// axes into state 1, 0 into state 2); when 0 the parameter sets of all axes
// are applied at the end. bStandardDaten: handed to the reset of the retained
// data. Returns the result of the configuration save (0 saved, 1 the file
// could not be written). Runs in the operating-mode thread in start step 8.
int NeuinitialisiereLaufzeit(uint8_t bNachPowerOn, uint8_t bStandardDaten);
