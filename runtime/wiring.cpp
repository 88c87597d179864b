#include "runtime/wiring.h"

#include "axes/error_resets.h"
#include "programs/message_lookup.h"

void ModuleVerdrahten() {
    RegistriereAchsQuittierung();
    RegistriereMeldungsTabellenSuche();
}
