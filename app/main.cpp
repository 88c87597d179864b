// The controller's executable: it only starts the system (with the stand-in
// panel unless TVX_PANEL=none). It first takes the data folder (its lock),
// so that a second controller on the same folder ends before it starts
// anything; its exit code is the quit code, or the code of a refused start
// (runtime/startup.h).
//
// On the simulated bus (no TVX_CAN) it first populates the bus: the devices
// that TVX_SIM_BUS describes ("epos:1 bk5120:17 ..."; an empty value leaves
// the bus empty), or else the default machine: two EPOS drives on CAN-IDs 1
// and 2 and a BK5120 bus coupler on CAN-ID 17.
//
// The threads are not stopped when the main window's loop ends, so the process
// ends with _Exit once the output is flushed: the static records must not be
// destroyed under threads that still use them.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runtime/startup.h"
#include "platform/platform.h"
#include "sim/can_bus.h"
#include "sim/devices.h"
#include "sim/panel.h"

namespace {

constexpr const char* STANDARD_MASCHINE = "epos:1 epos:2 bk5120:17";

std::vector<std::unique_ptr<CanOpenSlave>> simGeraete;

void SimulierteMaschineBestuecken() {
    const char* bus = std::getenv("TVX_CAN");
    if (bus != nullptr && *bus != '\0') return;  // a real bus: no simulated devices
    const char* beschreibung = std::getenv("TVX_SIM_BUS");
    std::string fehler;
    simGeraete = SimBusBestuecken(beschreibung != nullptr ? beschreibung : STANDARD_MASCHINE, &fehler);
    if (!fehler.empty()) std::fprintf(stderr, "TVX_SIM_BUS: %s\n", fehler.c_str());
}

}  // namespace

int main() {
    // A second controller on the same data folder ends here, before its
    // stand-in panel or anything else starts.
    if (const int code = DatenordnerUebernehmen(); code != ENDE_NORMAL) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    SimBusAlsStandardRegistrieren();
    SimulierteMaschineBestuecken();
    SimPanelStarten();
    const int code = WinMain();
    std::fflush(nullptr);
    std::_Exit(code);
}
