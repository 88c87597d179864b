// The CAN node record: one per node of the bus (0..15 drives on CAN-IDs 1..16,
// 16..31 I/O modules on 17..32, 32..47 RFID units on 33..48, 48 the safety
// relay on 53).
#pragma once
#include <atomic>
#include <cstdint>

#include "core/config.h"

struct tMCSD {
    std::atomic<int32_t> lType;                              // node type code, 0 = no node
    std::atomic<int32_t> lAktionUndKommunikationStatus;      // module state
    std::atomic<int32_t> lAktionUndKommunikationStatusGespeichert;  // saved module state
    std::atomic<int32_t> lSDOSubStep;
    std::atomic<uint8_t> bStarteHoleSlaveDeviceType;
    std::atomic<uint8_t> bPruefeObSlaveDa;
    std::atomic<uint8_t> bStarteInitialisierung;
    uint32_t lVersionsKennungAntriebsParamter;
    char acDeviceName[64];
};
extern tMCSD atMCSD[ANZAHL_KNOTEN];
