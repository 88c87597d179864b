// The interpreter's registrations with the layers below it, which reach its
// slots and its sequence control only through these hooks, never by name.
#include "axes/parameter_sets.h"
#include "checker/checker.h"
#include "core/errors.h"
#include "interpreter/sequence.h"
#include "interpreter/sequence_control.h"
#include "programs/store.h"

namespace {

// The executing slot and the program of its current context.
int32_t AblaufFelder(const char** programm) {
    const int32_t ablauf = lAktuellerAblauf.load();
    *programm = HoleAblaufProgrammName(ablauf);
    return ablauf;
}

}  // namespace

void RegistriereInterpreterListener() {
    AblaufFeldLieferantRegistrieren(AblaufFelder);
    GrundstellungsHalterRegistrieren(GrundstellungsStarterAnhalten);
    ProgrammEntfernungsListenerRegistrieren(AblaeufeNachProgrammEntfernung);
    AblaufStringLoeschungRegistrieren(AblaufStringsLoeschen);
}
