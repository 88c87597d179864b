// RQ3 / RQ8 linear drives (drive types 30 and 31, one module): profile 402
// with type byte 4, moved by command codes. Every command is one RPDO1 with
// target, 24-bit speed and code; the drive answers in its TPDO1 with the
// actual position, the code it executes and a status byte with an
// acknowledge bit and a done bit. Its own settings lie in object 0x2000.
// Drive faults are read from 0x1003:1 and raised as error 377.
//
// The state numbers and names, the state history and the family limits are
// in node_states.h (shared with the virtual axis); the state machine, the
// parsers and the SYNC-answer check are declared in modules.h / parsers.h.
#pragma once
#include <cstdint>

#include "can/sdo.h"

struct tMCSD;
struct AchsData;

constexpr int32_t RQ3_FEHLERNUMMER = 377;

// Command codes (RPDO1 byte 7).
enum : uint8_t {
    RQ3_CODE_LOESCHEN = 0,
    RQ3_CODE_FAHREN = 1,
    RQ3_CODE_STOPP = 4,
    RQ3_CODE_SCHNELLHALT = 5,
    RQ3_CODE_REFERENZFAHRT = 6,
    RQ3_CODE_FREIGABE = 7,
    RQ3_CODE_SPERREN = 8,
    RQ3_CODE_POSITION_SETZEN = 9,
    RQ3_CODE_FEHLER_RESET = 11,
};

// Status byte bits (TPDO1 byte 7).
enum : uint8_t {
    RQ3_ST_QUITTUNG = 0x02,
    RQ3_ST_FERTIG = 0x04,
    RQ3_ST_REFERENZIERT = 0x08,
    RQ3_ST_ENDSCHALTER_NEG = 0x10,
    RQ3_ST_ENDSCHALTER_POS = 0x20,
    RQ3_ST_FEHLER = 0x80,
};

constexpr int RQ3_ANZAHL_KONFIGURATION = 4;
extern const tSDOListenEintrag RQ3_KonfigurationsTabelle[RQ3_ANZAHL_KONFIGURATION];
constexpr int RQ3_ANZAHL_GERAETENAMEN = 3;
extern const char* const RQ3_GeraeteNamen[RQ3_ANZAHL_GERAETENAMEN];
constexpr int RQ3_ANZAHL_ACHSPARAMETER = 19;

// RPDO1 on 0x200 + node id: 0 queued, 1 no transmit object free.
int RQ3_SendeFahrbefehl(int32_t knotenIndex, int32_t ziel, int32_t geschwindigkeit, uint8_t code);

// List builders: each sets the list, its count, index 0 and sub-step 0
// (RQ3_InitSdoTabelle leaves the index as the check set it).
int32_t RQ3_InitSdoTabelle(tMCSD& knoten);
int32_t RQ3_LadeReferenzfahrtParameter(tMCSD& knoten, AchsData& achse);
int32_t RQ3_LadeReferenzpunktSetzen(tMCSD& knoten, AchsData& achse);
int32_t RQ3_LadeAchsParameter(tMCSD& knoten, AchsData& achse);
int32_t RQ3_LadeRampe(tMCSD& knoten, AchsData& achse);
int32_t RQ3_LadeSubindex72(int32_t wert, tMCSD& knoten, AchsData& achse);
