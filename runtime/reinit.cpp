#include "runtime/reinit.h"

#include "axes/axis_init.h"
#include "axes/axis_services.h"
#include "axes/parameter_apply.h"
#include "axes/parameter_sets.h"
#include "can/classification.h"
#include "can/configuration.h"
#include "can/node_record.h"
#include "can/pdo.h"
#include "channels/channels.h"
#include "core/config.h"
#include "runtime/cycle.h"
#include "core/errors.h"
#include "runtime/runtime_init.h"
#include "core/symbols.h"
#include "interpreter/slots.h"
#include "platform/platform.h"
#include "programs/drive_files.h"
#include "programs/program_files.h"

namespace {

// The wait in which the freshly configured nodes start: 100 x 10 ms.
constexpr int32_t ANLAUF_WARTEZEIT_10MS = 100;

}  // namespace

int NeuinitialisiereLaufzeit(uint8_t bNachPowerOn, uint8_t bStandardDaten) {
    // The basic-position program must not start while everything is reset.
    MaschinenSteuerblock.lGrundstellungZustand = 0;
    MaschinenSteuerblock.lGrundstellungsStarterVerzoegerung = 0;
    MaschinenSteuerblock.bGrundstellungStarten = 0;

    LoescheSystemkonfigurationKurz();
    LoescheSystemkonfiguration();
    InitAchsData(-1, 1);
    CanIoAusgaengeLoeschen();
    LoescheAntriebstypen();
    SetzeStandardDaten(bStandardDaten);

    // A fresh installation has no programs: files and metadata go, and what
    // is not deleted stays (nothing is undone).
    LoescheAlleProgrammDateien();
    LoescheAlleMetadatenDateien();

    SerielleStatusAlleLoeschen();
    SerielleSchnittstellenOeffnen(1);

    // The configuration afterwards describes the nodes actually found.
    CanMasterDatenInit();
    CanBusAutoErkennung();
    // Without any node on the bus the controller simulates 16 axes (the call
    // itself does nothing while a node is in use).
    ErzeugeVirtuelleAchsen();

    InitSymboltabellen();
    UebernehmeAntriebstypen();
    CanKnotenKonfigurieren(bNachPowerOn);
    InitAntriebsParameterDateien();
    // An error of the detection stays pending and keeps the axes as they are.
    if (Fehlernummer.load() == 0) AchseSetzeResetAnforderung(-1);

    // One second in which the control cycle runs the node and axis machines,
    // on the shared countdown: a drive-parameter transfer that runs meanwhile
    // reloads it, so the parameters are applied and saved after it.
    ZyklusZaehler.WarteZaehler10ms = ANLAUF_WARTEZEIT_10MS;
    while (ZyklusZaehler.WarteZaehler10ms.load() > 0) Sleep(1);

    // A failure has set its message and error numbers; the save goes on.
    if (bNachPowerOn == 0) UebernehmeAlleAchsParameter();

    return SpeichereKonfiguration();
}
