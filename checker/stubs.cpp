// Placeholders of the statement checks that later work builds. Each refuses its
// statement with error 53, the error of a statement without a check handler;
// the family that builds a check removes its placeholder here.
#include "checker/checker.h"
#include "checker/statement_checks.h"

namespace {
void OhnePruefung() { lKompilerFehler = KF_UNBEKANNTER_BEFEHL; }
}  // namespace

void Pruefe_G701_G702_usw() { OhnePruefung(); }
void Pruefe_G711() { OhnePruefung(); }
void Pruefe_G721_G722(int32_t) { OhnePruefung(); }
void Pruefe_G730() { OhnePruefung(); }
void Pruefe_G731() { OhnePruefung(); }
void Pruefe_G741_G742_usw() { OhnePruefung(); }
void Pruefe_G301_G311() { OhnePruefung(); }
void Pruefe_G302_G312() { OhnePruefung(); }
void Pruefe_G303_G313() { OhnePruefung(); }
void Pruefe_G304() { OhnePruefung(); }
void Pruefe_G314() { OhnePruefung(); }
void Pruefe_G321() { OhnePruefung(); }
void Pruefe_G322() { OhnePruefung(); }
void Pruefe_G323() { OhnePruefung(); }
void Pruefe_G324() { OhnePruefung(); }
void Pruefe_G331() { OhnePruefung(); }
void Pruefe_G332() { OhnePruefung(); }
void Pruefe_G333() { OhnePruefung(); }
void Pruefe_G334() { OhnePruefung(); }
void Pruefe_G390() { OhnePruefung(); }
void Pruefe_RFID() { OhnePruefung(); }
void Pruefe_TCPL() { OhnePruefung(); }
void Pruefe_G300_ERROR() { OhnePruefung(); }
