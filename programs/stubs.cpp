// Services of the program store that later work fills in.
#include "checker/checker.h"
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/registration.h"
#include "programs/store.h"

// The message-text and symbol programs.
int32_t UebersetzeMeldungstexte(int32_t, int32_t) { return 0; }
void UebersetzeSymbolProgramm() {}

// Compile handlers of the statement families still to come: their statements
// end the compilation with error 53.
namespace {
void KeinKompilerHandler() { lKompilerFehler = KF_UNBEKANNTER_BEFEHL; }
}  // namespace

void Kompiliere_G170_G171(int32_t) { KeinKompilerHandler(); }
void Kompiliere_G172_G173(int32_t) { KeinKompilerHandler(); }
void Kompiliere_G501() { KeinKompilerHandler(); }
void Kompiliere_G502() { KeinKompilerHandler(); }
void Kompiliere_G503() { KeinKompilerHandler(); }
void Kompiliere_G504() { KeinKompilerHandler(); }
void Kompiliere_G540() { KeinKompilerHandler(); }
void Kompiliere_G541() { KeinKompilerHandler(); }
void Kompiliere_G542() { KeinKompilerHandler(); }
void Kompiliere_SCREEN() { KeinKompilerHandler(); }
void Kompiliere_MESSAGE() { KeinKompilerHandler(); }
void Kompiliere_SCREENPW() { KeinKompilerHandler(); }
void Kompiliere_FILE_USB() { KeinKompilerHandler(); }
void Kompiliere_MSG_HISTORY() { KeinKompilerHandler(); }
void Kompiliere_ENVELOPE() { KeinKompilerHandler(); }
