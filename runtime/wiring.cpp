#include "runtime/wiring.h"

#include "axes/error_resets.h"
#include "axes/registration.h"
#include "devices/registration.h"
#include "drives/registration.h"
#include "interpreter/sequence.h"
#include "modbus/servers.h"
#include "programs/message_lookup.h"
#include "programs/registration.h"
#include "runtime/drive_parameter_wiring.h"
#include "service/can_object_map.h"

void ModuleVerdrahten() {
    // The axis, drive and device modules into the CAN master.
    RegistriereAchsen();
    RegistriereAntriebsModule();
    RegistriereGeraeteModule();
    RegistriereCanServerObjekte();
    // The error state's resets of axes and nodes, and its slot fields.
    RegistriereAchsQuittierung();
    RegistriereInterpreterListener();
    // The program store's look-ups and listeners.
    RegistriereMeldungsTabellenSuche();
    RegistriereProgrammeListener();
    RegistriereModbusListener();
    // The kinoTAR S2 module's program-store, configuration and PC hooks.
    KinoTarS2ParameterVerdrahten();
}
