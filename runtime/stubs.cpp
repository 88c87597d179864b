// Placeholders of the runtime core's later work: the
// automatic, the companion programs, the two manual modes and the start and end
// of slave mode. Each leads back to basic mode so that the controller never
// stays in a state whose work is missing.
#include "core/main_window.h"
#include "runtime/operating_mode.h"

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




