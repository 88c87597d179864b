// The records of the user CAN channels and the node guard they may leave
// pending.
#include "can/user_channels.h"

tCanKanal CanKanalData[ANZAHL_CAN_KANAELE];
std::atomic<uint16_t> CanNodeGuardAnstehend{0};

// The node-guard cancel needs nothing but the record.
int32_t CanKanalNodeGuardAbbrechen(tCanKanal& kanal) {
    uint16_t erwartet = kanal.wCanId;
    if (erwartet == 0 || !CanNodeGuardAnstehend.compare_exchange_strong(erwartet, 0)) return 1;
    return 0;
}
