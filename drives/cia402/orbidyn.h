// orbiDYN drive module (drive type 16): a CiA-402 drive commanded through its
// manufacturer objects (command and enable bytes in RPDO1, speed and target in
// RPDO2, status, inputs, error number and homing status in TPDO1).
#pragma once
#include <cstdint>

#include "can/sdo.h"

struct tMCSD;
struct AchsData;

enum : int32_t {
    OD_GRUNDSTELLUNG = 0,
    OD_HOLE_DEVICE_TYPE = 1,
    OD_PRUEFE_DEVICE_TYPE = 2,
    OD_ERKANNT = 3,
    OD_PREOPERATIONAL = 4,
    OD_WARTE_PREOPERATIONAL = 5,
    OD_MAPPING = 6,
    OD_COBIDS = 7,
    OD_START_NODE = 9,
    OD_WARTE_START_NODE = 10,
    OD_KONFIGURIERT = 11,
    OD_INITIALISIERT = 12,
    OD_FREIGABE = 13,
    OD_EINGESCHALTET = 14,
    OD_FREIGABE_ZURUECK = 15,
    OD_REFERENZ_LADEN = 16,
    OD_REFERENZFAHRT = 17,
    OD_REFERENZ_STOPP = 18,
    OD_MOVE = 19,
    OD_STOPP = 20,
    OD_SDO_TIMEOUT_ERKANNT = 22,
    OD_SDO_TIMEOUT = 23,
    OD_SDO_FEHLER_ERKANNT = 24,
    OD_SDO_FEHLER = 25,
    OD_KOMM_TIMEOUT_ERKANNT = 26,
    OD_KOMM_TIMEOUT = 27,
    OD_ANTRIEBSFEHLER_ERKANNT = 28,
    OD_ANTRIEBSFEHLER = 29,
    OD_CW_TIMEOUT = 31,
    OD_RESET_LEISTUNGSTEIL = 32,
    OD_SYNC_TIMEOUT = 33,
    OD_SYNC_TIMEOUT_ERKANNT = 34,
    OD_PARAMETERLISTE = 36,
    OD_REFERENZ_FEHLER = 38,
    OD_ANTRIEBSDATEI = 39,
};
constexpr int ORBIDYN_ANZAHL_ZUSTANDSNAMEN = 36;
constexpr int ORBIDYN_ANZAHL_INIT = 37;
constexpr int32_t ORBIDYN_ANTRIEBSTYP = 16;
constexpr int32_t FEHLER_ORBIDYN = 332;

extern const char orbiDyn_ZustandsNamen[ORBIDYN_ANZAHL_ZUSTANDSNAMEN][80];
extern const tSDOListenEintrag orbiDyn_InitTabelle[ORBIDYN_ANZAHL_INIT];
const char* orbiDyn_ZustandsName(int32_t zustand);

// Senders: 0 queued, 1 no transmit object free.
int orbiDyn_SendeRPDO1(int32_t knotenIndex, uint8_t kommando, uint8_t freigabe);
int orbiDyn_SendeFahrauftrag(AchsData& achse);

// List builders (0; orbiDyn_LadeAntriebsDatei 1 when the file is missing, 2
// when the program store is being changed and the look-up must be made again).
int32_t orbiDyn_InitSdoTabelle(tMCSD& knoten);
int32_t orbiDyn_LadeCobIds(tMCSD& knoten);
int32_t orbiDyn_LadeAntriebsDatei(tMCSD& knoten, AchsData& achse);
int32_t orbiDyn_LadeAchsParameter(tMCSD& knoten, AchsData& achse);
int32_t orbiDyn_LadeRampen(tMCSD& knoten, AchsData& achse);
int32_t orbiDyn_LadeRampenBeimFahren(tMCSD& knoten, AchsData& achse);
int32_t orbiDyn_LadeReferenzfahrtParameter(tMCSD& knoten, AchsData& achse);
int32_t orbiDyn_LadeReferenzpunktSetzen(tMCSD& knoten, AchsData& achse);
