// Placeholders of the statement checks that later work builds. Each refuses its
// statement with error 53, the error of a statement without a check handler;
// the family that builds a check removes its placeholder here.
#include "checker/checker.h"
#include "checker/statement_checks.h"

namespace {
void OhnePruefung() { lKompilerFehler = KF_UNBEKANNTER_BEFEHL; }
}  // namespace

