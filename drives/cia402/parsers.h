// Receive parsers of the CiA-402 drive modules (EPOS, orbiDYN, Skarnavel,
// QJRT, vennaFLUX, RQ3/RQ8). The receive dispatcher calls them in the control
// cycle with the route index (the axis index 0..15) and the received frame;
// the frame is valid only during the call.
#pragma once
#include <cstdint>

#include "can/receive.h"

void Skarnavel_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void Skarnavel_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void Skarnavel_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void orbiDyn_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void orbiDyn_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void orbiDyn_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void EPOS_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void EPOS_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void EPOS_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void RQ3_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void RQ3_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void vennaFLUX_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void vennaFLUX_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void QJRT_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
