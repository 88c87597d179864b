// SDO client and SDO job lists.
#pragma once

// Starts the SDO upload of the device type (0x1000) of a node record.
int CanStarteHoleDeviceType(int knoten);
