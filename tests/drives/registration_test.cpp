// The drive modules' start-up wiring: the answer supervision each drive type
// gets from the node supervision, and from which node state. (The module of
// each type and the receive parsers are checked with the node cycle and the
// receive dispatcher.)
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "can/supervision.h"
#include "drives/cia402/modules.h"
#include "drives/registration.h"
#include "drives/servo/modules.h"

namespace {

TEST(AntriebsVerdrahtung, EachDriveTypeIsSupervisedByItsModuleFromItsState) {
    struct Fall {
        int32_t typ;
        CanAntwortPruefung pruefung;
        int32_t abZustand;
    };
    const Fall faelle[] = {
        {11, LinMotE1100_PruefeSyncAntwort, 17}, {12, Skarnavel_PruefeSyncAntwort, 13},
        {16, orbiDyn_PruefeSyncAntwort, 12},     {17, kinoTARS2_PruefeSyncAntwort, 13},
        {18, kinoTARS2_PruefeSyncAntwort, 13},   {19, kinoTARS2_PruefeSyncAntwort, 13},
        {20, kinoTARS2_PruefeSyncAntwort, 13},   {21, kinoTARS2_PruefeSyncAntwort, 13},
        {22, EPOS_PruefeSyncAntwort, 13},        {23, LinMotB1100_PruefeSyncAntwort, 17},
        {24, kinoTARS2_PruefeSyncAntwort, 13},   {25, kinoTARS2_PruefeSyncAntwort, 13},
        {27, kinoTARS2_PruefeSyncAntwort, 13},   {28, kinoTARS2_PruefeSyncAntwort, 13},
        {29, kinoTARS2_PruefeSyncAntwort, 13},   {30, RQ3_PruefeSyncAntwort, 13},
        {31, RQ3_PruefeSyncAntwort, 13},         {32, vennaFLUX_PruefeSyncAntwort, 13},
        {33, kinoTARS2_PruefeSyncAntwort, 13},   {34, QJRT_PruefeHeartbeat, INT32_MIN},
        // Types without a module on the bus: no supervision.
        {0, nullptr, 0},  {1, nullptr, 0},  {13, nullptr, 0}, {14, nullptr, 0}, {15, nullptr, 0},
        {26, nullptr, 0}, {35, nullptr, 0}, {63, nullptr, 0}, {64, nullptr, 0}, {-1, nullptr, 0},
    };
    // Registering again changes nothing.
    RegistriereAntriebsModule();
    for (const Fall& f : faelle) {
        int32_t abZustand = 0;
        EXPECT_EQ(CanAntwortPruefungFuerTyp(f.typ, &abZustand), f.pruefung) << "type " << f.typ;
        EXPECT_EQ(abZustand, f.abZustand) << "type " << f.typ;
    }
}

}  // namespace
