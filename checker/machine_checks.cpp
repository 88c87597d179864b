// Checks of START and STOP. The machine forms (the keyword alone) start and
// stop the whole machine from an automatic program and are admitted in ZAB
// programs only; the axis forms (START.A.., STOP.A..) belong to the axis
// statements.
#include "checker/checker.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

char ZeichenNachBefehl() { return pcBefehlsEnde < pcZeilenEnde ? *pcBefehlsEnde : '\0'; }

}  // namespace

void Pruefe_START_STOP(int32_t befehl) {
    pcKompilerQuelle = pcBefehlsEnde;
    // Axis forms START.A{n}, START.AX, STOP.A{n}, STOP.AX: the axis statements.
    if (ZeichenNachBefehl() == '.') {
        Pruefe_START_STOP_Achse(befehl);
        return;
    }
    // Machine form: only an automatic program may start or stop the machine.
    if (lAktuellerProgrammTyp != TYP_ZAB) {
        lKompilerFehler = KF_BEFEHL_NICHT_MOEGLICH;
        return;
    }
    PruefeTrennzeichen();
}
