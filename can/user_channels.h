// The user CAN channels for CAN-IDs 49 to 52.
#pragma once

void CanKanaeleInitialisieren();
