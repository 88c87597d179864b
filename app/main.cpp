// The controller's executable: it only starts the system (with the stand-in
// panel unless TVX_PANEL=none).
//
// The threads are not stopped when the main window's loop ends, so the process
// ends with _Exit once the output is flushed: the static records must not be
// destroyed under threads that still use them.
#include <cstdio>
#include <cstdlib>

#include "core/startup.h"
#include "sim/panel.h"

int main() {
    SimPanelStarten();
    const int code = WinMain();
    std::fflush(nullptr);
    std::_Exit(code);
}
