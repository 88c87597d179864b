// Check of the envelope-curve statements (ENVELOPE1. and ENVELOPE2.). The
// point lines of an INIT list are checked as numeric "(" lines.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

using namespace pruefcursor;

// The source behind "EVENT:=" or "VALUE:=".
int32_t Quelle(bool event) {
    // An AXE. source names an axis followed by an R register, for both EVENT:= and VALUE:=.
    if (UeberspringeText("AXE.")) {
        if (!PruefeAchse()) return 0;
        return PruefeROperand(1);
    }
    // VALUE.SR and VALUE.AD are tried before VALUE., which is a prefix of both. SR channels 1..650
    // are accepted only for VALUE:=.
    if (!event && UeberspringeText("VALUE.SR")) {
        if (!PruefeDezimalBereich(0, 1, 650)) return 0;
        return PruefeROperand(1);
    }
    if (UeberspringeText("VALUE.AD")) {
        if (!PruefeDezimalBereich(0, 1, 64)) return 0;
        // An AD channel 1..64 takes an N register for an event and an R register for a value.
        return event ? PruefeNOperand(1) : PruefeROperand(1);
    }
    if (UeberspringeText("VALUE.")) {
        // Any other VALUE. source must begin with an R register.
        if (Zeichen() != 'R') return Fehler(KF_BEFEHL_UNBEKANNT);
        if (!PruefeROperand(0)) return 0;
        return PruefeROperand(1);
    }
    // TIME. is a source only for EVENT:= and takes one N register.
    if (event && UeberspringeText("TIME.")) {
        if (Zeichen() != 'N') return Fehler(KF_BEFEHL_UNBEKANNT);
        return PruefeNOperand(0);
    }
    return Fehler(KF_BEFEHL_UNBEKANNT);
}

}  // namespace

void Pruefe_ENVELOPE() {
    pcKompilerQuelle = pcBefehlsEnde;
    // The envelope number, 1 or 2, follows the keyword directly.
    if (!PruefeDezimalBereich(0, 1, 2)) return;
    // .INIT.END is tried before its prefix .INIT so that the longer form is consumed whole.
    // Neither takes an operand.
    if (UeberspringeText(".INIT.END") || UeberspringeText(".INIT")) {
    } else if (UeberspringeText(".EVENT.OFFSET:=")) {
        if (!PruefeROperand(0)) return;
    } else if (UeberspringeText(".EVENT:=")) {
        if (!Quelle(true)) return;
    } else if (UeberspringeText(".VALUE.OFFSET:=")) {
        if (!PruefeROperand(0)) return;
    } else if (UeberspringeText(".VALUE:=")) {
        if (!Quelle(false)) return;
    } else if (UeberspringeText(".CURVE.CLEAR") || UeberspringeText(".START") || UeberspringeText(".STOP") ||
               UeberspringeText(".SCALE.VADUV70")) {
    } else {
        Fehler(KF_BEFEHL_UNBEKANNT);
        return;
    }
    PruefeTrennzeichen();
}
