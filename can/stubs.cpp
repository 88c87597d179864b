// Services of the CAN master that later work fills in; until then they do
// nothing and report success.
#include "can/node_cycle.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "can/receive.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "can/user_channels.h"
#include "core/automatic.h"

void CanKanaeleInitialisieren() {}
void CanKanalGeraeteProfilAnzeigen() {}

// Records of the PDO senders and the user channels that the receive path
// fills; they move to their own files with that work.
tCanKanal CanKanalData[ANZAHL_CAN_KANAELE];
std::atomic<uint16_t> CanNodeGuardAnstehend{0};

// Parking message object 7 waits for the user-channel work; the node-guard
// cancel needs nothing but the record.
void CanKanalSendeObjektParken() {}
int32_t CanKanalNodeGuardAbbrechen(tCanKanal& kanal) {
    uint16_t erwartet = kanal.wCanId;
    if (erwartet == 0 || !CanNodeGuardAnstehend.compare_exchange_strong(erwartet, 0)) return 1;
    return 0;
}
