// Start-up wiring of the axis layer into the CAN master.
#include "axes/registration.h"

#include <cstdint>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/parameter_sets.h"
#include "axes/state_machine.h"
#include "can/classification.h"
#include "can/configuration.h"
#include "can/node_cycle.h"
#include "can/readiness.h"

namespace {

// Drive pass: the module of the drive type with axis record i beside node
// record i. A type without a module is skipped; so is a cycle in which
// another thread holds the axis for a state-machine pass (the drive steps
// again in the next cycle).
void AntriebsKnotenBearbeiten(tMCSD& knoten, int index, int32_t typ) {
    const AntriebsModul modul = AntriebsModulFuerTyp(typ);
    if (modul == nullptr) return;
    AchsData& achse = atA[index];
    AchsBelegung belegung(achse);
    if (belegung) modul(knoten, achse);
}

// The detection gave drive record `achse` its type: the axis takes the type
// and the default parameter set of that type.
void AntriebErkannt(int achse, int32_t typ) {
    atA[achse].lAntriebstyp = typ;
    AchsParameterSatz(achse);
}

// The stored configuration gave drive record `achse` its type: the axis takes
// it and goes into its hardware configuration.
void AntriebKonfiguriert(int achse, int32_t typ, uint8_t nachPowerOn) {
    AchsData& a = atA[achse];
    a.lAntriebstyp = typ;
    a.lStatus = nachPowerOn != 0 ? ACHS_STATUS_HARDWAREKONFIGURATION_NACH_POWER_ON
                                 : ACHS_STATUS_IST_IN_HARDWAREKONFIGURATION;
}

// An axis with a drive type that is not yet in a settled state.
bool AchseNichtBereit(int achse) {
    const AchsData& a = atA[achse];
    return a.lAntriebstyp.load() != 0 && !AchsStatusIstStabil(a.lStatus.load());
}

}  // namespace

void RegistriereAchsen() {
    AntriebsKnotenSchrittRegistrieren(AntriebsKnotenBearbeiten);
    AntriebErkanntRegistrieren(AntriebErkannt);
    AntriebKonfiguriertRegistrieren(AntriebKonfiguriert);
    AchsBereitschaftRegistrieren(AnzahlKonfigurierteAchsen, AchseNichtBereit);
}
