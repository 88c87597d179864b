// The node cycle: the per-cycle dispatch of the node records to the module of
// their node type, and the object-server contexts after the last record.
#include "can/node_cycle.h"

#include <atomic>

#include "axes/axis_record.h"
#include "axes/axis_requests.h"
#include "axes/state_machine.h"
#include "can/identification.h"
#include "can/node_record.h"
#include "core/config.h"
#include "devices/devices.h"

namespace {

constexpr int ANZAHL_ANTRIEBSKNOTEN = 16;  // records 0..15, one per axis record
constexpr int ERSTER_IO_KNOTEN = 16;       // records 16..48
constexpr int32_t TYP_GRENZE = 100;        // drive records with a type from here on are skipped
constexpr int32_t ANZAHL_GERAETE_TYPEN = KNOTEN_TYP_IDENTIFIZIEREN;  // registrable types 1..98

std::atomic<GeraeteModul> RegistrierteGeraeteModule[ANZAHL_GERAETE_TYPEN];
std::atomic<ServerSchritt> RegistrierterServerSchritt{nullptr};

GeraeteModul EingebautesGeraeteModul(int32_t typ) {
    switch (typ) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 9:
        case 11:
        case 13:
            return CANIO_Zustandsmaschine;
        case 7:
            return KsVarioKnoten;
        case 10:
            return PnozMultiKnoten;
        case 12:
            return DtmZustandsmaschine;
        default:
            return nullptr;
    }
}

void ServerKontextBearbeiten(int kontext) {
    if (ServerSchritt schritt = RegistrierterServerSchritt.load()) {
        schritt(kontext);
        return;
    }
    CanServerBearbeiten(CanServerData[kontext]);
}

}  // namespace

GeraeteModul GeraeteModulFuerTyp(int32_t typ) {
    if (typ > 0 && typ < ANZAHL_GERAETE_TYPEN) {
        if (GeraeteModul modul = RegistrierteGeraeteModule[typ].load()) return modul;
    }
    return EingebautesGeraeteModul(typ);
}

void GeraeteModulRegistrieren(int32_t typ, GeraeteModul modul) {
    if (typ > 0 && typ < ANZAHL_GERAETE_TYPEN) RegistrierteGeraeteModule[typ] = modul;
}

void ServerSchrittRegistrieren(ServerSchritt schritt) { RegistrierterServerSchritt = schritt; }

int CanZyklusAntriebsknoten() {
    for (int i = 0; i < ANZAHL_ANTRIEBSKNOTEN; ++i) {
        tMCSD& knoten = atMCSD[i];
        // The type is an unsigned code: a negative value counts as a large one.
        const int32_t typ = knoten.lType.load();
        if (typ <= 0 || typ >= TYP_GRENZE) continue;
        if (typ == KNOTEN_TYP_IDENTIFIZIEREN) {
            CanSlaveIdentifizieren(knoten);
            continue;
        }
        const AntriebsModul modul = AntriebsModulFuerTyp(typ);
        if (modul == nullptr) continue;
        AchsData& achse = atA[i];
        // A state-machine pass of the operating-mode thread on this axis: the
        // drive steps again in the next cycle.
        AchsBelegung belegung(achse);
        if (belegung) modul(knoten, achse);
    }
    return 0;
}

int CanZyklusIoKnoten() {
    for (int i = ERSTER_IO_KNOTEN; i < ANZAHL_KNOTEN; ++i) {
        tMCSD& knoten = atMCSD[i];
        const int32_t typ = knoten.lType.load();
        if (typ == 0) continue;
        if (typ == KNOTEN_TYP_IDENTIFIZIEREN) {
            CanSlaveIdentifizieren(knoten);
            continue;
        }
        if (GeraeteModul modul = GeraeteModulFuerTyp(typ)) modul(knoten);
    }
    for (int kontext = 0; kontext < ANZAHL_CAN_SERVER_KONTEXTE; ++kontext) {
        if (CanServerData[kontext].lServerStatus.load() != 0) ServerKontextBearbeiten(kontext);
    }
    return 0;
}
