#include "runtime/wiring.h"

#include "axes/error_resets.h"
#include "axes/registration.h"
#include "devices/registration.h"
#include "drives/registration.h"
#include "programs/message_lookup.h"

void ModuleVerdrahten() {
    // The axis, drive and device modules into the CAN master.
    RegistriereAchsen();
    RegistriereAntriebsModule();
    RegistriereGeraeteModule();
    RegistriereAchsQuittierung();
    RegistriereMeldungsTabellenSuche();
}
