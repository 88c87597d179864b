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

void Kompiliere_G70x(uint16_t) { KeinKompilerHandler(); }
void Kompiliere_G711() { KeinKompilerHandler(); }
void Kompiliere_G721() { KeinKompilerHandler(); }
void Kompiliere_G722() { KeinKompilerHandler(); }
void Kompiliere_G730() { KeinKompilerHandler(); }
void Kompiliere_G731() { KeinKompilerHandler(); }
void Kompiliere_G74x(uint16_t) { KeinKompilerHandler(); }
void Kompiliere_G75x(uint16_t) { KeinKompilerHandler(); }
void Kompiliere_G501() { KeinKompilerHandler(); }
void Kompiliere_G502() { KeinKompilerHandler(); }
void Kompiliere_G503() { KeinKompilerHandler(); }
void Kompiliere_G504() { KeinKompilerHandler(); }
void Kompiliere_G540() { KeinKompilerHandler(); }
void Kompiliere_G541() { KeinKompilerHandler(); }
void Kompiliere_G542() { KeinKompilerHandler(); }
void Kompiliere_TCPL() { KeinKompilerHandler(); }
void Kompiliere_G301() { KeinKompilerHandler(); }
void Kompiliere_G302() { KeinKompilerHandler(); }
void Kompiliere_G303() { KeinKompilerHandler(); }
void Kompiliere_G304() { KeinKompilerHandler(); }
void Kompiliere_G311() { KeinKompilerHandler(); }
void Kompiliere_G312() { KeinKompilerHandler(); }
void Kompiliere_G313() { KeinKompilerHandler(); }
void Kompiliere_G314() { KeinKompilerHandler(); }
void Kompiliere_G321() { KeinKompilerHandler(); }
void Kompiliere_G322() { KeinKompilerHandler(); }
void Kompiliere_G323() { KeinKompilerHandler(); }
void Kompiliere_G324() { KeinKompilerHandler(); }
void Kompiliere_G331() { KeinKompilerHandler(); }
void Kompiliere_G332() { KeinKompilerHandler(); }
void Kompiliere_G333() { KeinKompilerHandler(); }
void Kompiliere_G334() { KeinKompilerHandler(); }
void Kompiliere_G390() { KeinKompilerHandler(); }
void Kompiliere_G300_ERROR() { KeinKompilerHandler(); }
void Kompiliere_RFID() { KeinKompilerHandler(); }
