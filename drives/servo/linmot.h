// LinMot linear-motor drives: the command interface shared by the E1100
// (drive type 11) and B1100 (drive type 23) modules, their state machines'
// constant tables and list builders.
//
// The drives are switched through a LinMot controlword (RPDO1) and moved by
// motion commands split over RPDO2 and RPDO3; the three frames of a node
// queue through one transmit object. A motion command carries a 4-bit count
// which the drive echoes in TPDO1 byte 2 once it has taken the command.
#pragma once
#include <cstdint>

#include "can/sdo.h"
#include "drives/cia402/drive_file.h"

struct tMCSD;
struct AchsData;

// ---- node states (the same numbers for both modules) -------------------------------------------
enum : int32_t {
    LM_GRUNDSTELLUNG = 0,
    LM_HOLE_DEVICE_TYPE = 1,
    LM_PRUEFE_DEVICE_TYPE = 2,
    LM_ERKANNT = 3,
    LM_PREOPERATIONAL = 4,
    LM_WARTE_PREOPERATIONAL = 5,
    LM_PARAMETERTABELLE = 6,
    LM_ANTRIEBSDATEI = 7,
    LM_ENDSCHALTER_POLARITAET = 8,
    LM_RESET_NODE = 9,
    LM_WARTE_BOOTUP = 10,
    LM_START_NODE = 14,
    LM_WARTE_START_NODE = 15,
    LM_KONFIGURIERT = 16,
    LM_INITIALISIERT = 17,
    LM_FREIGABE = 18,
    LM_EINGESCHALTET = 19,
    LM_FREIGABE_ZURUECK = 20,
    LM_REFERENZ_LADEN = 21,
    LM_REFERENZFAHRT = 22,
    LM_REFERENZ_STOPP = 23,
    LM_MOVE = 24,
    LM_STOPP = 25,
    LM_JOG = 26,
    LM_SDO_TIMEOUT_ERKANNT = 27,
    LM_SDO_TIMEOUT = 28,
    LM_SDO_FEHLER_ERKANNT = 29,
    LM_SDO_FEHLER = 30,
    LM_KOMM_TIMEOUT_ERKANNT = 31,
    LM_KOMM_TIMEOUT = 32,
    LM_ANTRIEBSFEHLER_ERKANNT = 33,
    LM_ANTRIEBSFEHLER = 34,
    LM_CW_TIMEOUT_ERKANNT = 35,
    LM_CW_TIMEOUT = 36,
    LM_RESET_LEISTUNGSTEIL = 37,
    LM_SYNC_TIMEOUT_ERKANNT = 38,
    LM_SYNC_TIMEOUT = 39,
    LM_NEUE_ACHSWERTE = 40,
    LM_SENDE_PARAMETER = 41,
    LM_HOLE_PARAMETER = 42,
    LM_NEUE_ANTRIEBSDATEI = 43,
    LM_ENDSCHALTER_FEHLER = 44,
    LM_INIT_SDO_FEHLER_ERKANNT = 45,
    LM_INIT_SDO_FEHLER = 46,
    LM_NODEGUARD_FEHLER_ERKANNT = 48,
};
constexpr int LINMOT_ANZAHL_ZUSTANDSNAMEN = 49;

// Identity, drive types and error numbers.
constexpr uint32_t LINMOT_HERSTELLER = 342;
constexpr int32_t LINMOT_E1100_ANTRIEBSTYP = 11;
constexpr int32_t LINMOT_B1100_ANTRIEBSTYP = 23;
constexpr int32_t FEHLER_LINMOT_E1100 = 326;
constexpr int32_t FEHLER_LINMOT_B1100 = 349;
constexpr int32_t FEHLER_ENDSCHALTER_POSITIV = 529;
constexpr int32_t FEHLER_ENDSCHALTER_NEGATIV = 530;
constexpr int32_t FEHLER_KEIN_BOOTUP = 374;

// Main states of the drive (TPDO1 byte 3) that the modules test.
enum : uint8_t {
    LM_HZ_BEREIT_RESET = 0,
    LM_HZ_AUS = 1,
    LM_HZ_FEHLER = 4,
    LM_HZ_BETRIEB = 8,
    LM_HZ_REFERENZFAHRT = 9,
    LM_HZ_GESTOPPT = 12,
    LM_HZ_JOG_POSITIV = 16,
    LM_HZ_JOG_NEGATIV = 17,
};

// Controlword values.
enum : uint16_t {
    LM_CW_AUS = 0x0000,
    LM_CW_BETRIEB = 0x003F,
    LM_CW_REFERENZ = 0x083F,
    LM_CW_HALT = 0x002F,
    LM_CW_JOG_POSITIV = 0x013F,
    LM_CW_JOG_NEGATIV = 0x023F,
    LM_CW_FEHLER_RESET = 0x00BF,
};

// Answer of a running jog.
constexpr int32_t ANTW_JOG_LAEUFT = 56;

// ---- senders -------------------------------------------------------------------------------------
// Each returns 0 when the frame is queued, 1 when the node's transmit object
// is still busy (or no object is free, or the index is out of range); the
// caller repeats on its next call.
int LinMot_SendeControlword(int32_t knotenIndex, uint16_t controlwort);
int LinMot_SendeFahrbefehlRPDO2(tMCSD& knoten, AchsData& achse);
int LinMot_SendeFahrbefehlRPDO3(tMCSD& knoten, AchsData& achse);

// Position take-over hooks of the axis layer: nothing is sent. Return 0.
int32_t LinMotE1100_UebernehmePosition(int achse);
int32_t LinMotB1100_UebernehmePosition(int achse);

// ---- constant tables --------------------------------------------------------------------------------
constexpr int LINMOT_E1100_ANZAHL_PARAMETER = 98;
constexpr int LINMOT_B1100_ANZAHL_PARAMETER = 104;
extern const tSDOListenEintrag LinMotE1100_AntriebsParameterListe[LINMOT_E1100_ANZAHL_PARAMETER];
extern const tSDOListenEintrag LinMotB1100_AntriebsParameterListe[LINMOT_B1100_ANZAHL_PARAMETER];
extern const char LinMotE1100_ZustandsNamen[LINMOT_ANZAHL_ZUSTANDSNAMEN][80];
extern const char LinMotB1100_ZustandsNamen[LINMOT_ANZAHL_ZUSTANDSNAMEN][80];
// The name of a node state, or null beyond the table.
const char* LinMotE1100_ZustandsName(int32_t zustand);
const char* LinMotB1100_ZustandsName(int32_t zustand);

// ---- list builders (inline list area; all return 0) ----------------------------------------------------
int32_t LinMotE1100_LadeAntriebsParameterListe(tMCSD& knoten);
int32_t LinMotE1100_LadeReferenzfahrtParameter(tMCSD& knoten, AchsData& achse);
int32_t LinMotE1100_LadeReferenzpunktSetzen(tMCSD& knoten, AchsData& achse);
int32_t LinMotE1100_LadeSoftwareEndlagen(tMCSD& knoten, AchsData& achse);
int32_t LinMotE1100_LadeEndschalterPolaritaet(tMCSD& knoten, AchsData& achse);
int32_t LinMotB1100_LadeAntriebsParameterListe(tMCSD& knoten);
int32_t LinMotB1100_LadeReferenzfahrtParameter(tMCSD& knoten, AchsData& achse);
int32_t LinMotB1100_LadeReferenzpunktSetzen(tMCSD& knoten, AchsData& achse);
int32_t LinMotB1100_LadeSoftwareEndlagen(tMCSD& knoten, AchsData& achse);
int32_t LinMotB1100_LadeEndschalterPolaritaet(tMCSD& knoten, AchsData& achse);

// ---- drive parameter files (drives/cia402/drive_file.h) ----------------------------------------------
// Looks the axis's drive parameter file up for the node's list: 0 found, 1
// missing (nothing changed), 2 the store is busy (nothing changed; look up
// again in a later cycle). The list index and sub-step are not touched.
int32_t LinMotE1100_LadeAntriebsDatei(tMCSD& knoten, AchsData& achse);
