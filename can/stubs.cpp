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

tMCSD atMCSD[ANZAHL_KNOTEN];
std::atomic<uint32_t> lBaudrateTelegrammZaehler{0};

int CanMasterStarten() { return 0; }
int CanSyncAnfordern() { return 0; }
int CanSendeHeartbeat() { return 0; }
int CanSendeBaudrateErkennungsPdo(uint32_t, uint32_t, uint32_t) { return 0; }
void CanEmpfangBearbeiten() {}
int CanStarteHoleDeviceType(int) { return 0; }
void CanZyklusAntriebsknoten() {}
void CanZyklusIoKnoten() {}
void CanKnotenUeberwachen() {}
void CanKanaeleInitialisieren() {}
void CanKanalGeraeteProfilAnzeigen() {}
void CanZaehlerDatenInitialisieren() {}
