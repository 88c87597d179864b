// Drive parameters and drive objects that sequence programs address by name:
// the parameter-name table of the lumoTAR E1100 family (PARAMETER.LT.) and
// the named-object table of the kinoTAR S2 family (PARAMETER.S2.). The syntax
// checker and the compiler look names up here; nothing is changed by a search.
#pragma once
#include <cstddef>
#include <cstdint>

// One row of the lumoTAR E1100 parameter-name table (32 bytes).
struct tLinMotParameterName {
    uint32_t lId;      // parameter id; the module addresses SDO object 0x2000 + id
    char acName[28];   // NUL-terminated
};
static_assert(sizeof(tLinMotParameterName) == 32);

constexpr int ANZAHL_LINMOT_E1100_PARAMETERNAMEN = 1;
extern const tLinMotParameterName LinMotE1100_ParameterNamen[ANZAHL_LINMOT_E1100_PARAMETERNAMEN];

// The id of the first row whose name equals `name` exactly (case-sensitive),
// or -1 when none does (also for a null name).
int32_t LinMotE1100_SucheParameterName(const char* name);

// One record of the kinoTAR S2 named-object table (64 bytes).
struct tKinoTarS2Objekt {
    uint16_t wIndex;       // object index; from 0x8000 on it addresses CommObj id (index - 0x8000)
    uint8_t cSubIndex;
    uint8_t cGroesse;      // data size in bytes (5 is treated like 4 by the SDO jobs)
    uint8_t cZugriff;      // 1 read, 2 write, 3 read and write
    uint8_t cUmrechnung;   // conversion of a value read: 0 none, 1 divide by the factor, 2 multiply
    uint8_t cReserve[6];   // 0
    uint32_t lFaktor;
    char acName[48];       // NUL-terminated
};
static_assert(sizeof(tKinoTarS2Objekt) == 64);
static_assert(offsetof(tKinoTarS2Objekt, cZugriff) == 4);
static_assert(offsetof(tKinoTarS2Objekt, lFaktor) == 12);
static_assert(offsetof(tKinoTarS2Objekt, acName) == 16);

constexpr int ANZAHL_KINOTAR_S2_OBJEKTE = 35;
extern const tKinoTarS2Objekt kinoTARS2_ObjektNamen[ANZAHL_KINOTAR_S2_OBJEKTE];

// Access codes of tKinoTarS2Objekt::cZugriff.
constexpr uint8_t S2_ZUGRIFF_LESEN = 1;
constexpr uint8_t S2_ZUGRIFF_SCHREIBEN = 2;
constexpr uint8_t S2_ZUGRIFF_LESEN_SCHREIBEN = 3;

// The first record whose name equals `name` exactly (case and length), or
// nullptr when none does (also for a null name).
const tKinoTarS2Objekt* kinoTARS2_SucheObjektName(const char* name);
