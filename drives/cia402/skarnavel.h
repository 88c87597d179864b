// Skarnavel drives (drive type 12): CiA 402 profile position and homing with
// a manufacturer extension: every controlword sent under bus control has bit
// 15 set, the drive grants remote control in statusword bit 9 and keeps a
// manufacturer status register 0x1002 (limit switches, standstill in halt,
// referenced) in its TPDO1. Drive faults are read from 0x1003:1 and raised
// as error 327.
#pragma once
#include <cstdint>

#include "can/sdo.h"

struct tMCSD;
struct AchsData;

constexpr int32_t SKARNAVEL_ANTRIEBSTYP = 12;
constexpr int32_t SKARNAVEL_FEHLERNUMMER = 327;
// Codes the module sets itself: a quick stop at a limit switch (the drive's
// 0x9000 refined by the limit flags) and a drive that refuses remote control.
constexpr uint16_t SKARNAVEL_CODE_ENDSCHALTER = 0x9000;
constexpr uint16_t SKARNAVEL_CODE_ENDSCHALTER_POS = 0x9001;
constexpr uint16_t SKARNAVEL_CODE_ENDSCHALTER_NEG = 0x9002;
constexpr uint16_t SKARNAVEL_CODE_KEIN_REMOTE = 0x9003;

// Node states.
enum : int32_t {
    SK_GRUNDSTELLUNG = 0,
    SK_HOLE_DEVICE_TYPE = 1,
    SK_PRUEFE_DEVICE_TYPE = 2,
    SK_ERKANNT = 3,
    SK_PREOPERATIONAL = 4,
    SK_WARTE_PREOPERATIONAL = 5,
    SK_PDO_MAPPING = 6,
    SK_START_NODE = 9,
    SK_WARTE_START_NODE = 10,
    SK_KONFIGURIERT = 11,
    SK_LESE_TRENNZEIT = 12,
    SK_INITIALISIERT = 13,
    SK_FREIGABE = 14,
    SK_EINGESCHALTET = 15,
    SK_ZURUECKSETZEN_FREIGABE = 16,
    SK_LADE_REFERENZFAHRT = 17,
    SK_REFERENZFAHRT = 18,
    SK_STOPPE_REFERENZFAHRT = 19,
    SK_MOVE = 20,
    SK_STOPPE_ACHSE = 21,
    SK_SDO_TIMEOUT_ERKANNT = 23,
    SK_SDO_TIMEOUT = 24,
    SK_SDO_FEHLER_ERKANNT = 25,
    SK_SDO_FEHLER = 26,
    SK_KOMM_TIMEOUT_ERKANNT = 27,
    SK_KOMM_TIMEOUT = 28,
    SK_FEHLER_ERKANNT = 29,
    SK_FEHLER = 30,
    SK_CW_TIMEOUT = 32,
    SK_RESET_LEISTUNGSTEIL = 33,
    SK_SYNC_TIMEOUT = 34,
    SK_SYNC_TIMEOUT_ERKANNT = 35,
    SK_HOLE_ERROR_CODE = 36,
    SK_NEUE_ACHSWERTE = 37,
    SK_FEHLER_NO_REMOTE = 38,
    SK_INIT_SDO_FEHLER_ERKANNT = 39,
    SK_INIT_SDO_FEHLER = 40,
    SK_POSITION_ERREICHT = 41,
    SK_REMOTE_GESPERRT_ERKANNT = 42,
    SK_REMOTE_GESPERRT = 43,
    SK_QUICKSTOPP = 44,
    SK_QUICKSTOPP_WARTE = 45,
};

constexpr int SKARNAVEL_ANZAHL_ZUSTANDSNAMEN = 46;
extern const char Skarnavel_ZustandsNamen[SKARNAVEL_ANZAHL_ZUSTANDSNAMEN][80];
const char* Skarnavel_ZustandsName(int32_t zustand);

constexpr int SKARNAVEL_ANZAHL_GERAETENAMEN = 13;
extern const char* const Skarnavel_Geraetenamen[SKARNAVEL_ANZAHL_GERAETENAMEN];

constexpr int SKARNAVEL_ANZAHL_MAPPING = 22;
extern const tSDOListenEintrag Skarnavel_MappingTabelle[SKARNAVEL_ANZAHL_MAPPING];

// RPDO senders: 0 queued, 1 no transmit object free.
int Skarnavel_SendeControlword(int32_t knotenIndex, uint16_t controlword, uint8_t modus);
int Skarnavel_SendeFahrauftrag(const AchsData& achse);

// List builders: each sets the list, its count, index 0 and sub-step 0.
int32_t Skarnavel_InitSdoTabelle(tMCSD& knoten);
int32_t Skarnavel_LadeReferenzfahrtParameter(tMCSD& knoten, AchsData& achse);
int32_t Skarnavel_LadeReferenzpunktSetzen(tMCSD& knoten, AchsData& achse);
int32_t Skarnavel_LadeAntriebsParameter(tMCSD& knoten, AchsData& achse);
int32_t Skarnavel_LadeBeschleunigungen(tMCSD& knoten, AchsData& achse);
