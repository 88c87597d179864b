// Node identification: reads the identity objects of one node through SDO
// uploads into its node record.
//
// A record whose lType is 99 runs this machine as its node-cycle step. The
// auto-detection and the node configuration set lType := 99 and
// bStarteHoleSlaveDeviceType, wait until the machine has cleared the flag and
// then classify the node from what it stored: device profile (0x1000), device
// name (0x1008), manufacturer software version (0x100A), drive software
// version (0x6510:0xA9/0xAA/0xAD, only after a software-version text that was
// not expedited), vendor id and product code (0x1018:1/2). The node's SDO
// answer COB-ID must be routed to its record for answers to arrive.
//
// Every time-out is counted in node-cycle calls: 500 for 0x1000 (sent three
// times in all before the node counts as absent), 1000 for the others.
// Answers are matched to the request in flight (see can/sdo.h); expedited
// answers carry their data length in the size bits (a three-character name
// comes as 0x47), longer texts come in segments and are kept to 59
// characters. No error is raised here: an absent node has profile 0.
#pragma once
#include <cstdint>

struct tMCSD;

// States of lAktionUndKommunikationStatus while lType is 99.
enum : int32_t {
    IDENT_ZUSTAND_BEREIT = 0,           // idle, waits for bStarteHoleSlaveDeviceType
    IDENT_ZUSTAND_IDENTIFIZIERT = 1,    // identification running
};

// Steps (lSDOSubStep) of the identification.
enum : int32_t {
    IDENT_SCHRITT_1000_ANFRAGE = 0,
    IDENT_SCHRITT_1000_WARTEN = 1,
    IDENT_SCHRITT_1008_ANFRAGE = 2,
    IDENT_SCHRITT_1008_WARTEN = 3,
    IDENT_SCHRITT_1008_SEGMENT_ANFRAGE = 4,
    IDENT_SCHRITT_1008_SEGMENT_WARTEN = 5,
    IDENT_SCHRITT_100A_ANFRAGE = 6,
    IDENT_SCHRITT_100A_WARTEN = 7,
    IDENT_SCHRITT_100A_SEGMENT_ANFRAGE = 8,
    IDENT_SCHRITT_100A_SEGMENT_WARTEN = 9,
    IDENT_SCHRITT_6510_A9_ANFRAGE = 10,
    IDENT_SCHRITT_6510_A9_WARTEN = 11,
    IDENT_SCHRITT_6510_AA_ANFRAGE = 12,
    IDENT_SCHRITT_6510_AA_WARTEN = 13,
    IDENT_SCHRITT_6510_AD_ANFRAGE = 14,
    IDENT_SCHRITT_6510_AD_WARTEN = 15,
    IDENT_SCHRITT_1018_1_ANFRAGE = 16,
    IDENT_SCHRITT_1018_1_WARTEN = 17,
    IDENT_SCHRITT_1018_2_ANFRAGE = 18,
    IDENT_SCHRITT_1018_2_WARTEN = 19,
    IDENT_SCHRITT_ANZAHL = 20,
};

constexpr int32_t IDENT_ZEITLIMIT_GERAETETYP = 500;  // node-cycle calls per 0x1000 upload
constexpr int32_t IDENT_ZEITLIMIT = 1000;            // node-cycle calls per other request
constexpr int32_t IDENT_WIEDERHOLUNGEN_GERAETETYP = 2;
// A segment is appended only while fewer text bytes than this are stored, so a
// text holds at most 59 characters and its terminating 0.
constexpr int32_t IDENT_SEGMENT_GRENZE = 53;

// One step of the identification of the record. Always 0.
int CanSlaveIdentifizieren(tMCSD& knoten);
