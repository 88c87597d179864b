// Placeholders of the runtime core's later work: the
// automatic, the companion programs, the two manual modes and the start and end
// of slave mode. Each leads back to basic mode so that the controller never
// stays in a state whose work is missing.
#include "core/operating_mode.h"
#include "core/slave_mode.h"
#include "core/start_sequence.h"
#include "core/startup.h"

// A program that cannot be started consumes its request and leaves the state.
void StarteBegleitprogramm(int programm) {
    if (programm == BEGLEITPROGRAMM_TOOL)
        sToolStartAnforderung = 0;
    else
        sEditorStartAnforderung = 0;
}

void BegleitprogrammBearbeiten() {
    sToolStartAnforderung = 0;
    sEditorStartAnforderung = 0;
    Betriebsart = 2;
    ZeigeBetriebsart();
}

void ManuelleBedienungFahreAchsen() {}

void WINTVXManuell() { Betriebsart = 1; }

void SlaveStartBearbeiten() { Betriebsart = 35; }

void SlaveEndeBearbeiten() {
    SlaveAktiv = 0;
    Betriebsart = 1;
    ZeigeBetriebsart();
    ZeigeStatuszeile1(" ");
    ZeigeStatuszeile2(" ");
}

// Acknowledge marks of the PC tool; the runtime core's later work acts on them.
#include "core/errors.h"
std::atomic<uint8_t> bPcQuittierMarke{0};
std::atomic<uint8_t> bFehler204QuittierMarke{0};
