// Compile handlers of START and STOP.
//
//   START (machine form)     195, 4, line, 0
//   STOP (machine form)      196, 4, line, 0
//
// The machine form is the keyword without a "." behind it. The axis forms
// (START.A.., STOP.A..) belong to the axis switching family.
#include "checker/checker.h"
#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

bool PunktNachBefehl() { return pcBefehlsEnde < pcZeilenEnde && *pcBefehlsEnde == '.'; }

void KompiliereMaschinenform(uint16_t opcode) {
    pcKompilerQuelle = pcBefehlsEnde;
    SchreibeKopf(opcode, 4);
    SchreibeWort(0);
}

}  // namespace

void Kompiliere_START() {
    if (PunktNachBefehl()) {
        Kompiliere_START_Achse();
        return;
    }
    KompiliereMaschinenform(OP_START_MASCHINE);
}

void Kompiliere_STOP() {
    if (PunktNachBefehl()) {
        Kompiliere_STOP_Achse();
        return;
    }
    KompiliereMaschinenform(OP_STOP_MASCHINE);
}
