// The axis record: everything about one axis (16 records, axis index 0..15).
#pragma once
#include <atomic>
#include <cstdint>

struct AchsData {
    std::atomic<int32_t> lAntriebstyp;   // drive type code, 0 = no axis
    std::atomic<int32_t> lStatus;        // axis state 0..135
    int32_t lAchsIndex;                  // own axis index 0..15
    std::atomic<uint8_t> bAnalogEingangZyklisch;
    std::atomic<uint32_t> lDigitalAusgangMaske;
    // Drive settings that survive a restart (kept in the configuration block).
    uint8_t bCommObjListeAngelegt;
    uint32_t lAnzahlCommObj;
    uint32_t lCommObjListeOffset;        // offset of the CommObj list in the axis's AchsDatenblock
    uint32_t lCommObjWert39;             // offsets of the CommObj values 39, 38 and 822
    uint32_t lCommObjWert38;
    uint32_t lCommObjWert822;
    uint32_t lAP_stat_conf2_1;
    uint32_t lAP_stat_conf2_1_V4p0a;
    // Requests set by the error acknowledgement (consumed by the axis state
    // machine and the drive module).
    std::atomic<int8_t> bReset;                      // fault reset request
    std::atomic<uint8_t> bKVLPruefeObSlaveDa;        // drive command: check that the drive is present
    std::atomic<uint8_t> bKVLStarteInitialisierung;  // drive command: initialise the drive
    std::atomic<int32_t> lS2Wert;                    // kinoTAR S2 value read by the PC tool
};
extern AchsData atA[16];
