// Checks of START and STOP. The machine forms (the keyword alone) start and
// stop the whole machine from an automatic program and are admitted in ZAB
// programs only; the axis forms (START.A.., STOP.A..) belong to the axis
// statements.
#include "checker/checker.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

char ZeichenNachBefehl() { return pcBefehlsEnde < pcZeilenEnde ? *pcBefehlsEnde : '\0'; }

// Axis family: START.A{n}, START.AX, STOP.A{n}, STOP.AX. Their check is not
// built yet; the statement is refused as one without a check handler.
void PruefeAchsform() { lKompilerFehler = KF_UNBEKANNTER_BEFEHL; }

}  // namespace

void Pruefe_START_STOP(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (ZeichenNachBefehl() == '.') {
        PruefeAchsform();
        return;
    }
    // Machine form: only an automatic program may start or stop the machine.
    if (lAktuellerProgrammTyp != TYP_ZAB) {
        lKompilerFehler = KF_BEFEHL_NICHT_MOEGLICH;
        return;
    }
    PruefeTrennzeichen();
}
