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

void CanKanaeleInitialisieren() {}
void CanKanalGeraeteProfilAnzeigen() {}

// Records of the PDO senders and the user channels that the receive path
// fills; they move to their own files with that work.
tCanKanal CanKanalData[ANZAHL_CAN_KANAELE];
std::atomic<uint16_t> CanNodeGuardAnstehend{0};
