// The node cycle: the per-cycle dispatch of the node records to the module of
// their node type, and the object-server contexts after the last record.
#include "can/node_cycle.h"

#include <atomic>

#include "can/identification.h"
#include "can/node_record.h"
#include "core/config.h"

tCanServerKontext CanServerData[ANZAHL_CAN_SERVER_KONTEXTE];

namespace {

constexpr int ANZAHL_ANTRIEBSKNOTEN = 16;  // records 0..15, one per axis record
constexpr int ERSTER_IO_KNOTEN = 16;       // records 16..48
constexpr int32_t TYP_GRENZE = 100;        // drive records with a type from here on are skipped
constexpr int32_t ANZAHL_GERAETE_TYPEN = KNOTEN_TYP_IDENTIFIZIEREN;  // registrable types 1..98

// The modules the device layer built in, and those put in their place.
std::atomic<GeraeteModul> EingebauteGeraeteModule[ANZAHL_GERAETE_TYPEN];
std::atomic<GeraeteModul> RegistrierteGeraeteModule[ANZAHL_GERAETE_TYPEN];
std::atomic<ServerSchritt> EingebauterServerSchritt{nullptr};
std::atomic<ServerSchritt> RegistrierterServerSchritt{nullptr};
std::atomic<AntriebsKnotenSchritt> RegistrierterAntriebsSchritt{nullptr};

bool RegistrierbarerTyp(int32_t typ) { return typ > 0 && typ < ANZAHL_GERAETE_TYPEN; }

void ServerKontextBearbeiten(int kontext) {
    ServerSchritt schritt = RegistrierterServerSchritt.load();
    if (schritt == nullptr) schritt = EingebauterServerSchritt.load();
    if (schritt != nullptr) schritt(kontext);
}

}  // namespace

GeraeteModul GeraeteModulFuerTyp(int32_t typ) {
    if (!RegistrierbarerTyp(typ)) return nullptr;
    if (GeraeteModul modul = RegistrierteGeraeteModule[typ].load()) return modul;
    return EingebauteGeraeteModule[typ].load();
}

void GeraeteModulRegistrieren(int32_t typ, GeraeteModul modul) {
    if (RegistrierbarerTyp(typ)) RegistrierteGeraeteModule[typ] = modul;
}

void GeraeteModulEinbauen(int32_t typ, GeraeteModul modul) {
    if (RegistrierbarerTyp(typ)) EingebauteGeraeteModule[typ] = modul;
}

void ServerSchrittRegistrieren(ServerSchritt schritt) { RegistrierterServerSchritt = schritt; }

void ServerSchrittEinbauen(ServerSchritt schritt) { EingebauterServerSchritt = schritt; }

void AntriebsKnotenSchrittRegistrieren(AntriebsKnotenSchritt schritt) { RegistrierterAntriebsSchritt = schritt; }

int CanZyklusAntriebsknoten() {
    const AntriebsKnotenSchritt schritt = RegistrierterAntriebsSchritt.load();
    for (int i = 0; i < ANZAHL_ANTRIEBSKNOTEN; ++i) {
        tMCSD& knoten = atMCSD[i];
        // The type is an unsigned code: a negative value counts as a large one.
        const int32_t typ = knoten.lType.load();
        if (typ <= 0 || typ >= TYP_GRENZE) continue;
        if (typ == KNOTEN_TYP_IDENTIFIZIEREN) {
            CanSlaveIdentifizieren(knoten);
            continue;
        }
        if (schritt != nullptr) schritt(knoten, i, typ);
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
