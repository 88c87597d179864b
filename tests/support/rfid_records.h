// The RFID unit records as at power-on, for the tests of the RFID units and
// of the RFID statements.
#pragma once
#include "devices/devices.h"

// Clears the status, error and data fields of every RFID unit record, then
// sets the records up as the controller does.
inline void RfidGeraeteLeeren() {
    for (tRFIDGeraet& g : RFIDGeraetData) {
        g.lStatus = 0;
        g.bStatusTagPresent = 0;
        g.bStatusReadOrWriteBusy = 0;
        g.ucReadError = 0;
        g.ucWriteError = 0;
        g.ucTagError = 0;
        g.bSchreibFehler = 0;
        g.ucRPDO1Daten[0] = 0;
        for (auto& b : g.UID) b = 0;
        for (auto& b : g.ReadWriteData) b = 0;
    }
    InitRFIDGeraetData();
}
