#include "runtime/wiring.h"

#include "axes/error_resets.h"
#include "axes/registration.h"
#include "core/battery_area.h"
#include "devices/registration.h"
#include "drives/registration.h"
#include "interpreter/sequence.h"
#include "modbus/servers.h"
#include "platform/cp3api.h"
#include "programs/message_lookup.h"
#include "programs/registration.h"
#include "runtime/drive_parameter_wiring.h"
#include "service/can_object_map.h"
#include "service/pc_dumps.h"

namespace {

// What the PC tool's diagnostic dumps read of the Modbus servers' worker slots.
bool ModbusSlotSicht(int slot, tModbusSlotSicht& sicht) {
    if (slot < 0 || slot >= ANZAHL_MODBUS_WORKER) return false;
    const tTCPModbusThreadServer& s = TCPModbusThreadServerArrayData[slot];
    sicht.threadAktiviert = s.ThreadAktiviert.load();
    sicht.ipAdresse = s.lIpAdresse.load();
    sicht.port = s.lPort.load();
    sicht.newsockfd = s.newsockfd.load();
    sicht.isConnected = s.bIsConnected.load();
    return true;
}

void ModbusDatenServerStatus(char* ziel, size_t groesse) { ModbusStatusHolen(MODBUS_STATUS_DATENSERVER, ziel, groesse); }

}  // namespace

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
    ModbusDiagnoseRegistrieren(
        {TCPModbusFreierServerVorhanden, TCPModbusFreieServer, ModbusDatenServerStatus, ModbusSlotSicht});
    // The kinoTAR S2 module's program-store, configuration and PC hooks.
    KinoTarS2ParameterVerdrahten();
    // A failing copy of the battery-backed area to its disk file is a
    // system error.
    Cp3KopierMelderSetzen(BatterieKopieGemeldet);
}
