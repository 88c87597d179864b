// Start-up wiring of the drive modules.
#include "drives/registration.h"

#include <climits>
#include <cstdint>

#include "axes/axis_requests.h"
#include "can/classification.h"
#include "can/receive.h"
#include "can/routing.h"
#include "can/supervision.h"
#include "drives/cia402/modules.h"
#include "drives/cia402/parsers.h"
#include "drives/servo/modules.h"
#include "drives/servo/parsers.h"

namespace {

// Bound of the loop that tests each type code from 0 to 63 for kinoTAR S2; codes from 64 on never
// get that module.
constexpr int32_t ANZAHL_TYPEN = 64;  // drive type codes the tables hold

// Pairs a drive type code with the step function the axis layer runs for that type.
struct tModul {
    int32_t lTyp;
    AntriebsModul modul;
};
// One row per type; 30 and 31 share the RQ3 step, and no kinoTAR S2 type is listed here because
// the loop adds those.
constexpr tModul MODULE[] = {
    {11, LinMotE1100_Zustandsmaschine}, {12, Skarnavel_Zustandsmaschine}, {15, VIRTUELL_Zustandsmaschine},
    {16, orbiDyn_Zustandsmaschine},     {22, EPOS_Zustandsmaschine},      {23, LinMotB1100_Zustandsmaschine},
    {30, RQ3_Zustandsmaschine},         {31, RQ3_Zustandsmaschine},       {32, vennaFLUX_Zustandsmaschine},
    {34, QJRT_Zustandsmaschine},
};

#define TVX_H CAN_EMPFANGS_EINTRAG
// Each row joins a route group and a route kind to its parser; only kinoTAR S2 has TPDO3 and TPDO4
// parsers, and type 34 has just a TPDO1 parser.
constexpr tCanEmpfangsEintrag HANDLER[] = {
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_TYP11_EMCY, LinMotE1100_EmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_TYP12_EMCY, Skarnavel_EmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_TYP16_EMCY, orbiDyn_EmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_KINOTAR_EMCY, kinoTARS2_EmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_TYP22_EMCY, EPOS_EmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_TYP23_EMCY, LinMotB1100_EmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_TYP30_EMCY, RQ3_EmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_EMCY, CAN_ART_TYP32_EMCY, vennaFLUX_EmergencyEmpfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_TYP11_TPDO1, LinMotE1100_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_TYP12_TPDO1, Skarnavel_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_TYP16_TPDO1, orbiDyn_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_KINOTAR_TPDO1, kinoTARS2_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_TYP22_TPDO1, EPOS_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_TYP23_TPDO1, LinMotB1100_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_TYP30_TPDO1, RQ3_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_TYP32_TPDO1, vennaFLUX_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO1, CAN_ART_TYP34_TPDO1, QJRT_TPDO1Empfangen),
    TVX_H(CAN_GRUPPE_TPDO2, CAN_ART_TYP11_TPDO2, LinMotE1100_TPDO2Empfangen),
    TVX_H(CAN_GRUPPE_TPDO2, CAN_ART_TYP12_TPDO2, Skarnavel_TPDO2Empfangen),
    TVX_H(CAN_GRUPPE_TPDO2, CAN_ART_TYP16_TPDO2, orbiDyn_TPDO2Empfangen),
    TVX_H(CAN_GRUPPE_TPDO2, CAN_ART_KINOTAR_TPDO2, kinoTARS2_TPDO2Empfangen),
    TVX_H(CAN_GRUPPE_TPDO2, CAN_ART_TYP22_TPDO2, EPOS_TPDO2Empfangen),
    TVX_H(CAN_GRUPPE_TPDO2, CAN_ART_TYP23_TPDO2, LinMotB1100_TPDO2Empfangen),
    TVX_H(CAN_GRUPPE_TPDO3, CAN_ART_KINOTAR_TPDO3, kinoTARS2_TPDO3Empfangen),
    TVX_H(CAN_GRUPPE_TPDO4, CAN_ART_KINOTAR_TPDO4, kinoTARS2_TPDO4Empfangen),
};

#undef TVX_H

// The answer supervision of each drive type and the node state from which it
// runs (the QJRT heartbeat check runs in every state).
struct tPruefung {
    int32_t lTyp;
    // INT32_MIN lies below every node state, so the row that uses it applies in all of them.
    int32_t lAbZustand;
    CanAntwortPruefung pruefung;
};
// Supervision starts from state 17 for types 11 and 23, from 12 for type 16, and from 13 for the
// others except 34.
constexpr tPruefung PRUEFUNGEN[] = {
    {11, 17, LinMotE1100_PruefeSyncAntwort}, {12, 13, Skarnavel_PruefeSyncAntwort},
    {16, 12, orbiDyn_PruefeSyncAntwort},     {22, 13, EPOS_PruefeSyncAntwort},
    {23, 17, LinMotB1100_PruefeSyncAntwort}, {30, 13, RQ3_PruefeSyncAntwort},
    {31, 13, RQ3_PruefeSyncAntwort},         {32, 13, vennaFLUX_PruefeSyncAntwort},
    {34, INT32_MIN, QJRT_PruefeHeartbeat},
};
// The starting state of the supervision for every kinoTAR S2 type.
constexpr int32_t KINOTAR_PRUEFUNG_AB_ZUSTAND = 13;

}  // namespace

void RegistriereAntriebsModule() {
    // Fixed modules and supervisions go in first, then the kinoTAR S2 types found by
    // IstKinoTarS2Typ, then all receive parsers in one call.
    for (const tModul& m : MODULE) AntriebsModulEinbauen(m.lTyp, m.modul);
    for (const tPruefung& p : PRUEFUNGEN) CanAntwortPruefungRegistrieren(p.lTyp, p.lAbZustand, p.pruefung);
    for (int32_t typ = 0; typ < ANZAHL_TYPEN; ++typ) {
        if (!IstKinoTarS2Typ(typ)) continue;
        AntriebsModulEinbauen(typ, kinoTARS2_Zustandsmaschine);
        CanAntwortPruefungRegistrieren(typ, KINOTAR_PRUEFUNG_AB_ZUSTAND, kinoTARS2_PruefeSyncAntwort);
    }
    CanEmpfangsHandlerRegistrieren(HANDLER);
    // The motor-variant parameter texts exist for the kinoTAR S2 drives only.
    MotorvariantenLeserRegistrieren(kinoTARS2_LeseMotypAnparaDatei);
}
