// The flush of the changed outputs to the drives, the I/O nodes and the safety
// relay.
#pragma once

// Sends the changed output groups to the drives, the I/O nodes and the safety
// relay, and the flagged analogue outputs; only while CAN process data are on
// (Systemkonfiguration.bCanProzessdaten). A group whose sender finds no free
// transmit object keeps its flag and goes out at a later flush with the then
// current words. Run by the control cycle and, in the PC-tool manual mode, by
// the operating-mode thread; a call while the other thread is flushing returns
// at once (the flags wait for the next pass).
void AusgaengeAnModuleSenden();
