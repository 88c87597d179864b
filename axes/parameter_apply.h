// Parameter application: turns an axis's parameter set into the working
// fields of its axis record (user units into increments, the drive's values),
// after checking speeds, acceleration and the travel range against the drive
// family. Every value is computed and checked first; the record changes only
// when every check passed.
#pragma once
#include <cstdint>

// Results of UebernehmeAchsParameter (0 = applied). For 96..107, 109, 110 and
// 111 the message number is in lAblaufFehlernummer; the callers raise it
// (Fehlernummer := lAblaufFehlernummer) with the axis number 1..16.
constexpr int32_t UEBERNAHME_OK = 0;
constexpr int32_t UEBERNAHME_VERFAHR_ZU_GROSS = 96;       // message 535
constexpr int32_t UEBERNAHME_VERFAHR_ZU_KLEIN = 97;       // 536
constexpr int32_t UEBERNAHME_REFERENZ_ZU_GROSS = 98;      // 537
constexpr int32_t UEBERNAHME_REFERENZ_ZU_KLEIN = 99;      // 538
constexpr int32_t UEBERNAHME_HAND_ZU_GROSS = 100;         // 539
constexpr int32_t UEBERNAHME_HAND_ZU_KLEIN = 101;         // 540
constexpr int32_t UEBERNAHME_SCHLEICH_ZU_GROSS = 102;     // 541
constexpr int32_t UEBERNAHME_SCHLEICH_ZU_KLEIN = 103;     // 542
constexpr int32_t UEBERNAHME_STARTSTOP_ZU_GROSS = 104;    // 543
constexpr int32_t UEBERNAHME_RAMPE_ZU_GROSS = 106;        // 545
constexpr int32_t UEBERNAHME_RAMPE_ZU_KLEIN = 107;        // 546
constexpr int32_t UEBERNAHME_TYP_UNBEKANNT = 108;         // no family record: nothing changes
constexpr int32_t UEBERNAHME_BEREICH_31BIT = 109;         // 567
constexpr int32_t UEBERNAHME_MOTORUMDREHUNGEN = 110;      // 570
// A parameter that would index outside the process image or divide by zero
// (an input/output number outside 0..8192, a scale, encoder resolution or
// OFF ramp that is not a positive number): message 151 "A%d Parameter %d
// ausserhalb Bereich", lAblaufFehlerWert := the parameter number (1..110).
constexpr int32_t UEBERNAHME_PARAMETER_UNGUELTIG = 111;

// Applies the parameter set of axis `achse` (0..15). 0, or the result above.
// Except for 108, bParameterUebernommen := 1 afterwards (also after a failed
// check; the record then keeps its previous values).
int32_t UebernehmeAchsParameter(int achse);
// UebernehmeAchsParameter for each configured axis with a drive type (1 ms
// apart), stopping at the first failure; when all passed, the gantry check.
// Then the interpolation axis table := -1. The failing result, or the gantry
// check's.
int32_t UebernehmeAlleAchsParameter();
// With a drive file loaded in drive-file mode 3 whose date changed since it
// was last sent: remember the date and ask the drive module to send the file
// again (bKVLLadeAntriebsDatei). Always bHistorieAktiv := 0. Returns 0.
int32_t PruefeAntriebsDateiDatum(int achse);
// kinoTAR S2 types: the value becomes the drive's new current value. Other
// types: nothing. Returns 0.
int32_t AchseSetzeS2Wert(int achse, uint16_t wert);
// kinoTAR S2 axis `achse` (0..15): store the new current value and request
// its transfer (returns 0); -1 while that transfer is pending, else 0.
int32_t kinoTARS2_SetzeNeuenStromwert(int achse, uint16_t wert);
int32_t kinoTARS2_StromwertWirdUebertragen(int achse);
