// Start-up wiring of the device modules.
#include "devices/registration.h"

#include <cstdint>

#include "can/classification.h"
#include "can/node_cycle.h"
#include "can/receive.h"
#include "can/routing.h"
#include "devices/devices.h"
#include "devices/parsers.h"

namespace {

// A parser that takes the frame alone, under the route-index signature.
template <void (*F)(const tCanEmpfangsTelegramm*)>
void OhneIndex(uint32_t, const tCanEmpfangsTelegramm* telegramm) {
    // The route index that the table passes is dropped; only the frame reaches the wrapped parser.
    F(telegramm);
}

#define TVX_H CAN_EMPFANGS_EINTRAG
// The entry keeps the parser's name as its text and calls it through OhneIndex, so any parser
// named here must take only the frame.
#define TVX_H_OHNE_INDEX(gruppe, art, name) \
    tCanEmpfangsEintrag { gruppe, art, #name, &OhneIndex<&name> }

// Routes by group and kind. The RFID parsers, the I/O EMCY and the server request receive the
// route index. The server EMCY and the relay's two TPDO parsers take the frame alone.
constexpr tCanEmpfangsEintrag HANDLER[] = {
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_IO_EMCY, CANIO_EmergencyEmpfangen),
    TVX_H_OHNE_INDEX(CAN_GRUPPE_EMCY, CAN_ART_SERVER_EMCY, CanServerEmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_RFID_EMCY, DtmEmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_SERVER_ANFRAGE, CanServerAnfrageEmpfangen),
    TVX_H_OHNE_INDEX(CAN_GRUPPE_TPDO1, CAN_ART_PNOZ_TPDO1, CanEmpfangPnozTxPdo1),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_RFID_TPDO1, DtmStatusEmpfangen),
    TVX_H_OHNE_INDEX(CAN_GRUPPE_TPDO2, CAN_ART_PNOZ_TPDO2, CanEmpfangPnozTxPdo2),
    TVX_H(CAN_GRUPPE_TPDO2, CAN_ART_RFID_TPDO2, DtmDatenEmpfangen),
    TVX_H(CAN_GRUPPE_TPDO3, CAN_ART_RFID_TPDO3, DtmDaten2Empfangen),
    TVX_H(CAN_GRUPPE_TPDO4, CAN_ART_RFID_TPDO4, DtmUidEmpfangen),
};

#undef TVX_H_OHNE_INDEX
#undef TVX_H

// The context number that the node cycle passes is used directly as the index into CanServerData.
void ServerKontextSchritt(int kontext) { CanServerBearbeiten(CanServerData[kontext]); }

// The detection or the stored configuration made an RFID unit of node record
// 32 + einheit.
void RfidEintragSetzen(int einheit, int32_t typ) {
    // Indices outside RFIDGeraetData, which has 16 records (RFID units 0..15), are ignored, so a
    // type for any other node record changes nothing.
    if (einheit >= 0 && einheit < static_cast<int>(sizeof RFIDGeraetData / sizeof RFIDGeraetData[0])) {
        RFIDGeraetData[einheit].lType = static_cast<uint32_t>(typ);
    }
}

}  // namespace

void RegistriereGeraeteModule() {
    // Every type from 1 up to, but not including, KNOTEN_TYP_IDENTIFIZIEREN that IstIoModulTyp
    // accepts gets the generic I/O machine.
    for (int32_t typ = 1; typ < KNOTEN_TYP_IDENTIFIZIEREN; ++typ) {
        if (IstIoModulTyp(typ)) GeraeteModulEinbauen(typ, CANIO_Zustandsmaschine);
    }
    // The relay, the process controller and the RFID units each get their own machine after the
    // loop.
    GeraeteModulEinbauen(IO_TYP_KSVARIO, KsVarioKnoten);
    GeraeteModulEinbauen(IO_TYP_PNOZ, PnozMultiKnoten);
    GeraeteModulEinbauen(IO_TYP_DTM425, DtmZustandsmaschine);
    // The server step, the receive table and the RFID type setter are each handed over once here.
    ServerSchrittEinbauen(ServerKontextSchritt);
    CanEmpfangsHandlerRegistrieren(HANDLER);
    RfidTypSetzerRegistrieren(RfidEintragSetzen);
}
