// Services of the program store that later work fills in.
#include "checker/checker.h"
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/registration.h"
#include "programs/store.h"


// Compile handlers of the statement families still to come: their statements
// end the compilation with error 53.
namespace {
void KeinKompilerHandler() { lKompilerFehler = KF_UNBEKANNTER_BEFEHL; }
}  // namespace

void Kompiliere_G501() { KeinKompilerHandler(); }
void Kompiliere_G502() { KeinKompilerHandler(); }
void Kompiliere_G503() { KeinKompilerHandler(); }
void Kompiliere_G504() { KeinKompilerHandler(); }
void Kompiliere_G540() { KeinKompilerHandler(); }
void Kompiliere_G541() { KeinKompilerHandler(); }
void Kompiliere_G542() { KeinKompilerHandler(); }
