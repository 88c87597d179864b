// vennaFLUX drives (drive type 32, vendor 453): CiA 402 with the drive's
// default PDOs (RPDO1 controlword and target, TPDO1 statusword and position
// on every SYNC). At initialisation the module reads the drive's speed and
// acceleration limits (0x4E81:2, 0x4E83:2) into the type-32 limits record
// that the ramp services check; a new speed at rest goes to 0x6081 by SDO;
// homing sets the position with controlword bit 13; halt and quick stop end
// with the actual position as the new target, the drive staying enabled.
// Drive faults are read from 0x1003:1 and raised as error 380.
#pragma once
#include <atomic>
#include <cstdint>

#include "axes/parameter_sets.h"
#include "can/sdo.h"

struct tMCSD;
struct AchsData;

constexpr int32_t VENNAFLUX_ANTRIEBSTYP = 32;
constexpr int32_t VENNAFLUX_FEHLERNUMMER = 380;
constexpr uint32_t VENNAFLUX_HERSTELLER = 453;

// Node states; 47, 48 and 49 are working states beyond the name table.
enum : int32_t {
    VF_GRUNDSTELLUNG = 0,
    VF_HOLE_DEVICE_TYPE = 1,
    VF_PRUEFE_DEVICE_TYPE = 2,
    VF_ERKANNT = 3,
    VF_PREOPERATIONAL = 4,
    VF_WARTE_PREOPERATIONAL = 5,
    VF_PDO_MAPPING = 6,
    VF_START_NODE = 9,
    VF_WARTE_START_NODE = 10,
    VF_LESE_TRENNZEIT = 12,
    VF_INITIALISIERT = 13,
    VF_FREIGABE = 14,
    VF_EINGESCHALTET = 15,
    VF_ZURUECKSETZEN_FREIGABE = 16,
    VF_REFERENZFAHRT = 18,
    VF_FAHRT_STARTEN = 19,
    VF_MOVE = 20,
    VF_STOPPE_ACHSE = 21,
    VF_SDO_TIMEOUT_ERKANNT = 23,
    VF_SDO_TIMEOUT = 24,
    VF_SDO_FEHLER_ERKANNT = 25,
    VF_SDO_FEHLER = 26,
    VF_KOMM_TIMEOUT_ERKANNT = 27,
    VF_KOMM_TIMEOUT = 28,
    VF_FEHLER_ERKANNT = 29,
    VF_FEHLER = 30,
    VF_CW_TIMEOUT = 32,
    VF_RESET_LEISTUNGSTEIL = 33,
    VF_SYNC_TIMEOUT = 34,
    VF_SYNC_TIMEOUT_ERKANNT = 35,
    VF_HOLE_ERROR_CODE = 36,
    VF_NEUE_ACHSWERTE = 37,
    VF_FEHLER_ZWEI = 38,
    VF_INIT_SDO_FEHLER_ERKANNT = 39,
    VF_INIT_SDO_FEHLER = 40,
    VF_POSITION_ERREICHT = 41,
    VF_REMOTE_GESPERRT = 43,
    VF_QUICKSTOPP = 44,
    VF_LEERE_LISTE = 47,
    VF_GESCHWINDIGKEIT = 48,
    VF_LESE_GRENZEN = 49,
};

constexpr int VENNAFLUX_ANZAHL_ZUSTANDSNAMEN = 46;
extern const char vennaFLUX_ZustandsNamen[VENNAFLUX_ANZAHL_ZUSTANDSNAMEN][80];
// Null for the working states 47..49, which have no name.
const char* vennaFLUX_ZustandsName(int32_t zustand);

constexpr int VENNAFLUX_ANZAHL_INIT = 7;
extern const tSDOListenEintrag vennaFLUX_InitTabelle[VENNAFLUX_ANZAHL_INIT];

// The limits the drives report: the axis layer's type-32 working copy
// (word 0 highest speed, word 4 highest and word 5 lowest ramp value), one
// record for all vennaFLUX axes; the last initialised node's values hold.
inline std::atomic<int32_t>* const vennaFLUX_AntriebsGrenzen = AntriebsFamilienGrenzenKopie32;

// RPDO1 from lKVLControlwort and lKVLZielPosition: 0 queued, 1 no transmit
// object free.
int vennaFLUX_SendeRPDO1(const AchsData& achse);

int32_t vennaFLUX_InitSdoTabelle(tMCSD& knoten);
int32_t vennaFLUX_LeereSdoListe(tMCSD& knoten);
int32_t vennaFLUX_LadeBeschleunigungen(tMCSD& knoten, AchsData& achse);
int32_t vennaFLUX_LadeFahrparameter(tMCSD& knoten, AchsData& achse);
int32_t vennaFLUX_SetzeReferenzfahrtPosition(tMCSD& knoten, AchsData& achse);
int32_t vennaFLUX_SetzeReferenzpunktPosition(tMCSD& knoten, AchsData& achse);
