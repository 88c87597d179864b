// A stand-in for the panel's visualisation, so that the controller reaches
// basic mode without a real panel. Until the console Modbus server exists it
// plays the system console's record directly, as the server will on the
// console's requests: it reports a page and a language, takes the command
// words the controller writes (page and language requests) and keeps the
// console watchdog fed. Off with TVX_PANEL=none.
#pragma once

// Starts the stand-in's thread unless TVX_PANEL is "none"; returns true when
// it runs.
bool SimPanelStarten();
// One round of the stand-in (tests): take a pending command, report page and
// language, feed the watchdog.
void SimPanelRunde();
