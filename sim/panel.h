// A stand-in for the panel's visualisation, so that the controller reaches
// basic mode without a real panel. It is a Modbus TCP client of the console
// server (port 502 from 127.0.0.1, so the controller takes it as the system
// console) and does what the visualisation does there: it reads the command
// word of the system unit, takes page and language commands (and clears the
// word), and reports the page it shows. Its requests keep the console watchdog
// fed. Off with TVX_PANEL=none. It leaves out everything else of the panel:
// the pages' contents, keys and entries, and the extension consoles.
#pragma once
#include <cstdint>

// Starts the stand-in's thread unless TVX_PANEL is "none"; returns true when
// it runs.
bool SimPanelStarten();
// One round of the stand-in (tests): connect when not connected, take a pending
// command, report the page. True when the round was served by the controller.
bool SimPanelRunde();
// Ends the stand-in's connection and its visualisation (tests): the next round
// connects again and starts from the basic page.
void SimPanelTrennen();
// The page the stand-in shows (0 before its first round).
uint16_t SimPanelSeite();
