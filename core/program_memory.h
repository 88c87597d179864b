// The program memory: one area in which the program store keeps program texts
// and word code. The start-up (runtime) allocates it; the store, the
// interpreter and the servers address into it.
#pragma once
#include <cstdint>

// The program memory in which the program store keeps texts and word code.
extern uint8_t* pProgrammSpeicherAnfang;
extern uint8_t* pProgrammSpeicherEnde;
constexpr uint32_t PROGRAMMSPEICHER_SPEICHERKARTE = 4000000;  // product folder on the storage card
constexpr uint32_t PROGRAMMSPEICHER_FLASH = 2000000;          // product folder on the flash drive
constexpr uint32_t PROGRAMMSPEICHER_NOTBEREICH = 800000;      // static area when the allocation fails

// The program types, in their fixed order (the type index of a program).
constexpr int32_t PROGRAMMTYP_ZNC = 0;
constexpr int32_t PROGRAMMTYP_ZTX = 1;
constexpr int32_t PROGRAMMTYP_ZAB = 2;
constexpr int32_t PROGRAMMTYP_ZNX = 3;
constexpr int32_t PROGRAMMTYP_ZAD = 4;
constexpr int32_t PROGRAMMTYP_ZDR = 5;
// Type index of a message-text table (type "ZXM").
constexpr int32_t PROGRAMMTYP_ZXM = 6;
constexpr int32_t PROGRAMMTYP_DEL = 7;
constexpr int32_t ANZAHL_PROGRAMMTYPEN = 8;
// Type index of a row whose type text is none of the eight (stored as text only).
constexpr int32_t PROGRAMMTYP_UNBEKANNT = 8;
