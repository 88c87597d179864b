// Receive parsers of the servo and linear-motor drive modules (LinMot E1100,
// LinMot B1100, kinoTAR S2). The receive dispatcher calls them in the control
// cycle with the route index (the axis index 0..15) and the received frame;
// the frame is valid only during the call.
#pragma once
#include <cstdint>

#include "can/receive.h"

void LinMotE1100_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void LinMotE1100_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void LinMotE1100_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void LinMotB1100_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void LinMotB1100_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void LinMotB1100_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void kinoTARS2_TPDO1Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void kinoTARS2_TPDO2Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void kinoTARS2_TPDO3Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void kinoTARS2_TPDO4Empfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
void kinoTARS2_EmergencyEmpfangen(uint32_t achse, const tCanEmpfangsTelegramm* telegramm);
