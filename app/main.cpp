// The controller's executable: it only starts the system.
//
// The threads are not stopped when the main window's loop ends, so the process
// ends with _Exit once the output is flushed: the static records must not be
// destroyed under threads that still use them.
#include <cstdio>
#include <cstdlib>

#include "core/startup.h"

int main() {
    const int code = WinMain();
    std::fflush(nullptr);
    std::_Exit(code);
}
