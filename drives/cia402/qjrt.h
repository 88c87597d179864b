// QJRT positioning drives (drive type 34, vendor 728): no CiA 402 device
// control. RPDO1 carries a command code (84 moves to the target of the same
// frame, 0 halts, quick-stops and resets) and the target; TPDO1 the drive's
// status word and the actual position on every SYNC. Configuration, homing
// and the travel range use the manufacturer objects 0x2003..0x204F; the
// read-out of the travel range also takes the drive's highest speed in
// reverse (0x2021, rpm) as the rated speed of the axis. A rising
// fault bit of the status word becomes a drive code 0xFF02..0xFF07, raised
// as error 382; the drive's heartbeat is supervised (error 378). The module
// records its state history always.
#pragma once
#include <cstdint>

#include "can/sdo.h"

struct tMCSD;
struct AchsData;

constexpr int32_t QJRT_ANTRIEBSTYP = 34;
constexpr int32_t QJRT_FEHLERNUMMER = 382;
constexpr int32_t QJRT_FEHLER_HEARTBEAT = 378;
constexpr uint32_t QJRT_HERSTELLER = 728;
constexpr uint16_t QJRT_KOMMANDO_FAHREN = 84;
constexpr uint16_t QJRT_KOMMANDO_HALT = 0;
// Polls of 0x204F at the end of a homing run.
constexpr int32_t QJRT_REFERENZ_ABFRAGEN = 1000;

// Node states; 46 is a working state beyond the name table.
enum : int32_t {
    QJ_GRUNDSTELLUNG = 0,
    QJ_HOLE_DEVICE_TYPE = 1,
    QJ_PRUEFE_DEVICE_TYPE = 2,
    QJ_ERKANNT = 3,
    QJ_PREOPERATIONAL = 4,
    QJ_WARTE_PREOPERATIONAL = 5,
    QJ_PDO_MAPPING = 6,
    QJ_START_NODE = 9,
    QJ_WARTE_START_NODE = 10,
    QJ_LESE_TRENNZEIT = 12,
    QJ_INITIALISIERT = 13,
    QJ_FREIGABE = 14,
    QJ_EINGESCHALTET = 15,
    QJ_ZURUECKSETZEN_FREIGABE = 16,
    QJ_LADE_REFERENZFAHRT = 17,
    QJ_REFERENZFAHRT = 18,
    QJ_MOVE = 20,
    QJ_STOPPE_ACHSE = 21,
    QJ_SDO_TIMEOUT_ERKANNT = 23,
    QJ_SDO_TIMEOUT = 24,
    QJ_SDO_FEHLER_ERKANNT = 25,
    QJ_SDO_FEHLER = 26,
    QJ_KOMM_TIMEOUT_ERKANNT = 27,
    QJ_KOMM_TIMEOUT = 28,
    QJ_FEHLER_ERKANNT = 29,
    QJ_FEHLER = 30,
    QJ_CW_TIMEOUT = 32,
    QJ_RESET_LEISTUNGSTEIL = 33,
    QJ_SYNC_TIMEOUT = 34,
    QJ_SYNC_TIMEOUT_ERKANNT = 35,
    QJ_MELDE_FEHLER = 36,
    QJ_NEUE_ACHSWERTE = 37,
    QJ_INIT_SDO_FEHLER_ERKANNT = 39,
    QJ_INIT_SDO_FEHLER = 40,
    QJ_REMOTE_GESPERRT = 43,
    QJ_QUICKSTOPP = 44,
    QJ_LESE_VERFAHRBEREICH = 46,
};

constexpr int QJRT_ANZAHL_ZUSTANDSNAMEN = 46;
extern const char QJRT_ZustandsNamen[QJRT_ANZAHL_ZUSTANDSNAMEN][80];
// Null for the working state 46, which has no name.
const char* QJRT_ZustandsName(int32_t zustand);

constexpr int QJRT_ANZAHL_INIT = 4;
extern const tSDOListenEintrag QJRT_InitTabelle[QJRT_ANZAHL_INIT];

// RPDO1: command code in bytes 0-1, zero in bytes 2-3, the target in bytes
// 4-7. 0 queued, 1 no transmit object free.
int QJRT_SendeFahrbefehl(int32_t knotenIndex, int32_t ziel, uint16_t kommando);

int32_t QJRT_InitSdoTabelle(tMCSD& knoten);
int32_t QJRT_LadeReferenzfahrtParameter(tMCSD& knoten, AchsData& achse);
// Without encoder increments the speed in rpm cannot be computed: the
// previous value of lKVLAktuellFrequenz is sent.
int32_t QJRT_LadeAntriebsParameter(tMCSD& knoten, AchsData& achse);
int32_t QJRT_LeereSdoListe(tMCSD& knoten);
