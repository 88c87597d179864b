// The driver of the ifm DTM425 RFID units (node type 12, node records 32..47
// on CAN-IDs 33..48, RFID record = node record - 32).
//
// DtmZustandsmaschine (devices/devices.h) runs one step per control cycle:
// it checks the unit's name, resets it, turns its PDOs off, writes its
// configuration table and the COB-IDs, starts it, waits for its operational
// heartbeat (state 18) and then carries out the writes the sequence program
// requests through bSchreibAuftrag. The receive parsers (devices/parsers.h)
// take its EMCY and TPDO1..4 into the record.
#pragma once
#include <cstdint>

#include "can/sdo.h"

struct tMCSD;

// States of the RFID machine with a meaning of their own (the numbers are
// those of the shared state-name table).
constexpr int32_t DTM_LAEUFT = 18;             // running, takes requests
constexpr int32_t DTM_SCHREIBEN = 33;          // a write to the tag in progress
constexpr int32_t DTM_ABBRUCH_MELDEN = 26;     // SDO abort during the configuration
constexpr int32_t DTM_ENDE_NACH_ABBRUCH = 27;
constexpr int32_t DTM_ZEITFEHLER_MELDEN = 28;  // no answer after the reset / no heartbeat
constexpr int32_t DTM_ENDE_NACH_ZEITFEHLER = 29;

constexpr int DTM_KONFIGURATION_ANZAHL = 37;
// The unit's configuration: mapping, transmission types, block settings,
// heartbeat 450 ms, mode 2; written in this order.
extern const tSDOListenEintrag DtmKonfigurationsTabelle[DTM_KONFIGURATION_ANZAHL];

// List loaders: each restarts the record's job list (position and sub-step 0).
// The eight PDO COB-ID entries 0x1800..0x1803:1, 0x1400..0x1403:1 with value 0.
int DtmLadePdoCobIdNullListe(tMCSD& knoten);
// The configuration table.
int DtmSdoListeLaden(tMCSD& knoten);
// The 14 COB-ID writes of TPDO1..4 and RPDO1..3: first invalid, then valid.
int DtmLadePdoCobIdListe(tMCSD& knoten);

// RPDO senders of node record `knoten` (32..47): 0 queued, 1 no transmit
// object free. RPDO1 toggles the command byte (0 -> 3, else -> 0) when the
// frame is queued; RPDO2 / RPDO3 send data bytes 0..7 / 8..15.
int DtmSendeRPDO1(uint32_t knoten);
int DtmSendeRPDO2(uint32_t knoten);
int DtmSendeRPDO3(uint32_t knoten);
