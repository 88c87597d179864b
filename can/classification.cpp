// Node classification: the node type codes and their display names.
#include "can/classification.h"

const char AntriebsTypNamen[ANZAHL_ANTRIEBSTYP_NAMEN][ANTRIEBSTYP_NAME_LAENGE] = {
    "-  -  -  - Hallo--",      // 0: no drive
    // 1..10: positioning units and older drive families; the CAN master never
    // assigns these codes.
    "nicht definiert",          // 1
    "nicht definiert",          // 2
    "nicht definiert",          // 3
    "nicht definiert",          // 4
    "nicht definiert",          // 5
    "nicht definiert",          // 6
    "nicht definiert",          // 7
    "nicht definiert",          // 8
    "nicht definiert",          // 9
    "nicht definiert",          // 10
    "CANopen lumoTAR-E",        // 11
    "CANopen Skarnavel",        // 12
    "CAN ECOSTEP100 Stepper",   // 13
    "CAN ECOSTEP100 Servo",     // 14
    "intern virtuELL",          // 15: virtual axis
    "CANopen orbiDYN",          // 16
    "CAN kinoTAR S2 102",       // 17
    "CAN kinoTAR S2 105",       // 18
    "CAN kinoTAR S2 302",       // 19
    "CAN kinoTAR S2 305",       // 20
    "CAN kinoTAR S2 310",       // 21
    "CAN EPOS",                 // 22
    "CANopen lumoTAR-B",        // 23
    "CAN kinoTAR S2 102 FS",    // 24
    "CAN kinoTAR S2 105 FS",    // 25
    "CAN kinoTAR S2 108 FS",    // 26
    "CAN kinoTAR S2 302 FS",    // 27
    "CAN kinoTAR S2 305 FS",    // 28
    "CAN kinoTAR S2 310 FS",    // 29
    "CAN RQ3-80",               // 30
    "CAN RQ8-80",               // 31
    "CAN vennaFLUX",            // 32
    "CAN kinoTAR S2 320",       // 33
    "CAN QJRT",                 // 34
    "nicht definiert",          // 35
    "nicht definiert",          // 36
};
