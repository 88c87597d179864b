// The user CAN channels for CAN-IDs 49 to 52.
#pragma once

void CanKanaeleInitialisieren();
// Reads the device profile of the channel node the PC tool asked for and sends
// the report to the PC tool.
void CanKanalGeraeteProfilAnzeigen();
