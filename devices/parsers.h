// Receive parsers of the CAN I/O devices, the safety relay, the RFID units
// and the object server. The receive dispatcher calls them in the control
// cycle with the route index (node record 16..48, RFID node record 32..47,
// object-server context 0..3) and the received frame, or with the frame only;
// the frame is valid only during the call.
#pragma once
#include <cstdint>

#include "can/receive.h"

void CANIO_EmergencyEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* telegramm);
// Safety relay TPDO1 / TPDO2: the 8 data bytes into PnozEingangsabbild words
// 0..3 / 4..7 (input words 320..323 / 324..327) whatever the DLC.
void CanEmpfangPnozTxPdo1(const tCanEmpfangsTelegramm* telegramm);
void CanEmpfangPnozTxPdo2(const tCanEmpfangsTelegramm* telegramm);
void DtmEmergencyEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* telegramm);
void DtmStatusEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* telegramm);
void DtmDatenEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* telegramm);
void DtmDaten2Empfangen(uint32_t knoten, const tCanEmpfangsTelegramm* telegramm);
void DtmUidEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* telegramm);
void CanServerAnfrageEmpfangen(uint32_t kontext, const tCanEmpfangsTelegramm* telegramm);
void CanServerEmergencyEmpfangen(const tCanEmpfangsTelegramm* telegramm);
