// The name tables of the drive parameters and drive objects that sequence
// programs address by name.
#include "drives/servo/program_names.h"

#include <cstring>

// The table has a single row: RunModeSelection maps to id 0x1450, so by the header's rule the
// module addresses SDO object 0x3450.
const tLinMotParameterName LinMotE1100_ParameterNamen[ANZAHL_LINMOT_E1100_PARAMETERNAMEN] = {
    {0x1450, "RunModeSelection"},
};

// Scans the rows in order with strcmp, so the match is exact and case-sensitive.
// "RunModeSelection" returns 0x1450 (5200), while "runmodeselection" or the prefix "RunMode"
// returns -1. The only id is positive, so -1 cannot be mistaken for a row.
int32_t LinMotE1100_SucheParameterName(const char* name) {
    if (name == nullptr) return -1;
    for (const auto& zeile : LinMotE1100_ParameterNamen) {
        if (std::strcmp(zeile.acName, name) == 0) return static_cast<int32_t>(zeile.lId);
    }
    return -1;
}

// {index, sub-index, size, access, conversion, reserve, factor, name}
const tKinoTarS2Objekt kinoTARS2_ObjektNamen[ANZAHL_KINOTAR_S2_OBJEKTE] = {
    {0x202F, 7, 2, 3, 0, {}, 0, "SYNCHRONISATION_MAIN"},
    {0x2022, 0, 2, 3, 0, {}, 0, "SYNCHRONISATION_ENCODER_SELECTION"},
    {0x6510, 49, 2, 1, 0, {}, 0, "POWER_STAGE_TEMPERATURE"},
    {0x847C, 0, 4, 1, 1, {}, 16, "MOTOR_TEMPERATURE"},
    {0x201A, 1, 4, 3, 0, {}, 0, "ENCODER_EMULATION_RESOLUTION"},
    {0x201A, 2, 4, 3, 0, {}, 0, "ENCODER_EMULATION_OFFSET"},
    {0x6065, 0, 4, 3, 0, {}, 0, "FOLLOWING_ERROR_WINDOW"},
    {0x6066, 0, 2, 3, 0, {}, 0, "FOLLOWING_ERROR_TIME_OUT"},
    {0x6077, 0, 2, 1, 0, {}, 0, "TORQUE_ACTUAL_VALUE"},
    {0x6078, 0, 2, 1, 0, {}, 0, "CURRENT_ACTUAL_VALUE"},
    {0x2025, 1, 4, 3, 0, {}, 0, "ENCODER_X10_RESOLUTION"},
    {0x2025, 2, 2, 3, 0, {}, 0, "ENCODER_X10_NUMERATOR"},
    {0x2025, 3, 2, 3, 0, {}, 0, "ENCODER_X10_DIVISOR"},
    {0x2025, 4, 4, 3, 0, {}, 0, "ENCODER_X10_COUNTER"},
    {0x204A, 1, 2, 3, 0, {}, 0, "SAMPLE_MODE"},
    {0x204A, 2, 1, 1, 0, {}, 0, "SAMPLE_STATUS"},
    {0x204A, 3, 1, 3, 0, {}, 0, "SAMPLE_STATUS_MASK"},
    {0x204A, 4, 1, 2, 0, {}, 0, "SAMPLE_CONTROL"},
    {0x204A, 5, 4, 1, 0, {}, 0, "SAMPLE_POSITION_RISING_EDGE"},
    {0x204A, 6, 4, 1, 0, {}, 0, "SAMPLE_POSITION_FALLING_EDGE"},
    {0x2400, 1, 2, 1, 0, {}, 0, "ANALOG_INPUT_VOLTAGE_CH_0"},
    {0x2400, 2, 2, 1, 0, {}, 0, "ANALOG_INPUT_VOLTAGE_CH_1"},
    {0x2400, 3, 2, 1, 0, {}, 0, "ANALOG_INPUT_VOLTAGE_CH_2"},
    {0x202D, 0, 4, 1, 0, {}, 0, "POSITION_DEMAND_SYNC_VALUE"},
    {0x2024, 2, 2, 3, 0, {}, 0, "ENCODER_X2A_NUMERATOR"},
    {0x2024, 3, 2, 3, 0, {}, 0, "ENCODER_X2A_DIVISOR"},
    {0x2026, 2, 2, 3, 0, {}, 0, "ENCODER_X2B_NUMERATOR"},
    {0x2026, 3, 2, 3, 0, {}, 0, "ENCODER_X2B_DIVISOR"},
    {0x60F9, 1, 2, 3, 0, {}, 0, "VELOCITY_CONTROL_GAIN"},
    {0x60F9, 2, 2, 3, 0, {}, 0, "VELOCITY_CONTROL_TIME"},
    {0x60F9, 4, 2, 3, 0, {}, 0, "VELOCITY_CONTROL_FILTER_TIME"},
    {0x60FB, 1, 2, 3, 0, {}, 0, "POSITION_CONTROL_GAIN"},
    {0x60FB, 2, 2, 3, 0, {}, 0, "POSITION_CONTROL_TIME"},
    {0x60FB, 4, 4, 3, 0, {}, 0, "POSITION_CONTROL_V_MAX"},
    // The same object as POSITION_CONTROL_GAIN with the size 5, which the SDO
    // jobs treat like 4.
    {0x60FB, 1, 5, 3, 0, {}, 0, "POSITION_ERROR_TOLERANCE_WINDOW"},
};

// Returns a pointer into the static table, valid for the whole run, or nullptr. Lookup is by name
// only, so POSITION_CONTROL_GAIN and POSITION_ERROR_TOLERANCE_WINDOW give two records for object
// 0x60FB/1 that differ in size (2 and 5). Example: MOTOR_TEMPERATURE has index 0x847C, which
// addresses CommObj id 0x047C, with conversion 1 and factor 16, so a read value of 640 becomes 40.
const tKinoTarS2Objekt* kinoTARS2_SucheObjektName(const char* name) {
    if (name == nullptr) return nullptr;
    for (const auto& objekt : kinoTARS2_ObjektNamen) {
        if (std::strcmp(objekt.acName, name) == 0) return &objekt;
    }
    return nullptr;
}
