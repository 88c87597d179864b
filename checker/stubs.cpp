// Placeholders of the statement checks that later work builds. Each refuses its
// statement with error 53, the error of a statement without a check handler;
// the family that builds a check removes its placeholder here.
#include "checker/checker.h"
#include "checker/statement_checks.h"

namespace {
void OhnePruefung() { lKompilerFehler = KF_UNBEKANNTER_BEFEHL; }
}  // namespace

void Pruefe_FILE_USB() { OhnePruefung(); }
void Pruefe_G170_G171() { OhnePruefung(); }
void Pruefe_G172_G173() { OhnePruefung(); }
void Pruefe_MSG_HISTORY() { OhnePruefung(); }
void Pruefe_SCREEN() { OhnePruefung(); }
void Pruefe_SCREENPW() { OhnePruefung(); }
void Pruefe_MESSAGE() { OhnePruefung(); }
void Pruefe_ENVELOPE() { OhnePruefung(); }
