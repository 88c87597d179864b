// Checks of END, the label definition "$" and the jump JMP.
#include "checker/checker.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

// END: the keyword alone. The whole-program check needs to know that the program
// has one.
void Pruefe_END() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (PruefeTrennzeichen() && bProgrammPruefungLaeuft) bEndGefunden = 1;
}

// ${name}: the definition of a label, anywhere in a line.
void Pruefe_Sprungmarke() {
    pcKompilerQuelle = pcBefehlsEnde;
    char name[21];
    if (!PruefeName(name)) return;
    PruefeTrennzeichen();
}

// JMP {jump target}; JMP-LINE.{N register}; JMP-LINE-IPO.{N register}.
void Pruefe_JMP() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (pcKompilerQuelle < pcZeilenEnde && *pcKompilerQuelle == '-') {
        ++pcKompilerQuelle;
        if (!UeberspringeText("LINE")) {
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            return;
        }
        if (pcKompilerQuelle < pcZeilenEnde && *pcKompilerQuelle == '-') {
            ++pcKompilerQuelle;
            if (!UeberspringeText("IPO")) {
                lKompilerFehler = KF_BEFEHL_UNBEKANNT;
                return;
            }
        }
        if (!PruefeNOperand(1)) return;
        PruefeTrennzeichen();
        return;
    }
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}
