// The slave-mode words of an axis record cleared for the tests that use them.
#pragma once
#include "axes/axis_record.h"

// The command block the master writes and the answer words it reads.
inline void SlaveFelderLoeschen(AchsData& a) {
    a.wSlaveKommando = 0;
    a.wSlaveEingang = 0;
    a.fSlaveZielPosition = 0.0f;
    a.fSlaveGeschwindigkeit = 0.0f;
    a.fSlaveRampe = 0.0f;
    a.wSlaveReserve = 0;
    a.sSlaveFehler = 0;
    a.sSlaveLetztesKommando = 0;
    a.sSlaveMeldung = 0;
    a.sSlaveFreigabe = 0;
    a.sSlaveZustand = 0;
}
