// The Modbus TCP servers; later work fills them in.
#include "modbus/modbus_frame.h"
#include "modbus/servers.h"
#include "platform/platform.h"

// Units not built yet answer as an unknown unit (exception 2). Each placeholder
// goes once its unit has its own file.
#define TVX_EINHEIT_FEHLT(aufruf) \
    aufruf { ModbusAusnahme(r, MODBUS_AUSNAHME_ADRESSE); }

