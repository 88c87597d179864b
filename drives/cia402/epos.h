// EPOS / EPOS2 positioning controllers (drive type 22): CiA 402 profile
// position and homing through RPDO1 (controlword, mode), RPDO2 (target,
// profile velocity) and RPDO4 (digital outputs 0x2078:1); TPDO1 (statusword,
// digital inputs, mode display) on change, TPDO2 (position) on every SYNC.
// Drive faults are read from 0x1003:1 and raised as error 348.
//
// The state machine, the parsers, the SYNC-answer check and the output
// sender are declared in modules.h / parsers.h; this header adds the senders,
// list builders and tables.
#pragma once
#include <cstdint>

#include "can/sdo.h"
#include "core/texts.h"

struct tMCSD;
struct AchsData;

constexpr int32_t EPOS_ANTRIEBSTYP = 22;
constexpr int32_t EPOS_FEHLERNUMMER = 348;
// The encoder pulse number object (sub-index 1), read in node state 11.
constexpr uint16_t EPOS_GEBER_OBJEKT = 0x2210;
// "A%d : AP-Wert zu klein KONr=0x%04X Wert=0x%X": a drive-parameter value
// refused as too small.
constexpr int32_t FEHLER_AP_WERT_ZU_KLEIN = 347;

// Node states.
enum : int32_t {
    EPOS_GRUNDSTELLUNG = 0,
    EPOS_HOLE_DEVICE_TYPE = 1,
    EPOS_PRUEFE_DEVICE_TYPE = 2,
    EPOS_ERKANNT = 3,
    EPOS_PREOPERATIONAL = 4,
    EPOS_WARTE_PREOPERATIONAL = 5,
    EPOS_PDO_MAPPING = 6,
    EPOS_START_NODE = 9,
    EPOS_WARTE_START_NODE = 10,
    EPOS_LESE_ENCODER = 11,
    EPOS_KONFIGURIERT = 12,
    EPOS_INITIALISIERT = 13,
    EPOS_FREIGABE = 14,
    EPOS_EINGESCHALTET = 15,
    EPOS_ZURUECKSETZEN_FREIGABE = 16,
    EPOS_LADE_REFERENZFAHRT = 17,
    EPOS_REFERENZFAHRT = 18,
    EPOS_STOPPE_REFERENZFAHRT = 19,
    EPOS_MOVE = 20,
    EPOS_STOPPE_ACHSE = 21,
    EPOS_SDO_TIMEOUT_ERKANNT = 23,
    EPOS_SDO_TIMEOUT = 24,
    EPOS_SDO_FEHLER_ERKANNT = 25,
    EPOS_SDO_FEHLER = 26,
    EPOS_KOMM_TIMEOUT_ERKANNT = 27,
    EPOS_KOMM_TIMEOUT = 28,
    EPOS_FEHLER_ERKANNT = 29,
    EPOS_FEHLER = 30,
    EPOS_CW_TIMEOUT = 32,
    EPOS_RESET_LEISTUNGSTEIL = 33,
    EPOS_SYNC_TIMEOUT = 34,
    EPOS_SYNC_TIMEOUT_ERKANNT = 35,
    EPOS_HOLE_ERROR_CODE = 36,
    EPOS_NEUE_ACHSWERTE = 37,
    EPOS_FEHLER_NO_REMOTE = 38,
    EPOS_INIT_SDO_FEHLER_ERKANNT = 39,
    EPOS_INIT_SDO_FEHLER = 40,
    EPOS_POSITION_ERREICHT = 41,
    EPOS_QUICKSTOPP = 44,
    EPOS_QUICKSTOPP_WARTE = 45,
    EPOS_QUICKSTOPP_DISABLE = 46,
    EPOS_COBIDS = 47,
};

constexpr int EPOS_ANZAHL_ZUSTANDSNAMEN = 46;
extern const char EPOS_ZustandsNamen[EPOS_ANZAHL_ZUSTANDSNAMEN][80];
// The name of a node state; null for the working states beyond the table.
const char* EPOS_ZustandsName(int32_t zustand);

constexpr int EPOS_ANZAHL_MAPPING = 36;
extern const tSDOListenEintrag EPOS_MappingTabelle[EPOS_ANZAHL_MAPPING];

constexpr int EPOS_ANZAHL_FEHLERTEXTE = 28;
// The fault texts of the drive (EPOS_FehlerTexte) are kept with the other
// drive fault tables.
static_assert(EPOS_ANZAHL_FEHLERTEXTE == ANZAHL_EPOS_FEHLER_TEXTE);

// Family limits read by the axis layer (seven words).
extern const int32_t EPOS_FamilienGrenzen[7];

// Seconds without position PDO before the SYNC time-out.
constexpr int8_t EPOS_SYNC_GRENZE = 3;

// RPDO senders: 0 queued, 1 no transmit object free.
int EPOS_SendeControlword(uint32_t knotenIndex, uint16_t controlword, uint8_t modus);
int EPOS_SendeFahrauftrag(const AchsData& achse);

// List builders: each sets the list, its count, index 0 and sub-step 0.
void EPOS_InitSdoTabelle(tMCSD& knoten);
void EPOS_LadeCobIds(tMCSD& knoten);
void EPOS_LadeReferenzfahrtParameter(tMCSD& knoten, const AchsData& achse);
void EPOS_LadeReferenzpunktSetzen(tMCSD& knoten, const AchsData& achse);
// These two need the encoder increments; with 0 increments the list is empty
// (nothing is sent, the drive keeps its previous values).
void EPOS_LadeBeschleunigungen(tMCSD& knoten, const AchsData& achse);
void EPOS_LadeProfilBeschleunigung(tMCSD& knoten, const AchsData& achse);
