// Node configuration from the stored system configuration.
#include "can/configuration.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "can/classification.h"
#include "can/node_record.h"
#include "can/routing.h"
#include "core/config.h"
#include "platform/shared.h"

namespace {

constexpr int ANZAHL_ANTRIEBS_KNOTEN = 16;
constexpr int ERSTER_IO_KNOTEN = 16;

std::atomic<AntriebKonfiguriertFunktion> RegistrierteAntriebsKonfiguration{nullptr};

// Identity fields shared by drive and I/O records.
void IdentitaetUebernehmen(tMCSD& k, const tCanKnotenEintrag& e) {
    k.wGeraeteProfilNummer = e.wGeraeteProfil;
    k.cGeraeteProfilType = e.cGeraeteProfilType;
    k.lProductcode = e.lProduktCode;
    k.lVendorID = e.lHerstellerId;
    k.lSeriennummer = e.lSeriennummerAntrieb;
}

// The stored device name as a string: at most 59 characters and a 0, whatever
// the stored field holds.
void NameUebernehmen(tMCSD& k, const tCanKnotenEintrag& e) {
    static_assert(sizeof k.acDeviceName == sizeof e.acGeraeteName);
    size_t n = 0;
    while (n < sizeof k.acDeviceName - 1 && e.acGeraeteName[n] != '\0') ++n;
    std::memcpy(k.acDeviceName, e.acGeraeteName, n);
    std::memset(k.acDeviceName + n, 0, sizeof k.acDeviceName - n);
}

// The receive routes of a drive family; false for a type without routes and
// module (0, 13, 14, 26 and every code outside the families).
bool AntriebsRoutenSetzen(uint32_t typ, uint32_t id) {
    switch (typ) {
        case 11:
            CanSetzeRoutingTyp11(id);
            return true;
        case 12:
            CanSetzeRoutingTyp12(id);
            return true;
        case 15:
            return true;  // virtual axis: no bus traffic
        case 16:
            CanSetzeRoutingTyp16(id);
            return true;
        case 22:
            CanSetzeRoutingTyp22(id);
            return true;
        case 23:
            CanSetzeRoutingTyp23(id);
            return true;
        case 30:
            CanSetzeRoutingTyp30(id);
            return true;
        case 31:
            CanSetzeRoutingTyp31(id);
            return true;
        case 32:
            CanSetzeRoutingTyp32(id);
            return true;
        case 34:
            CanSetzeRoutingTyp34(id);
            return true;
        default:
            if (IstKinoTarS2Typ(static_cast<int32_t>(typ))) {
                CanSetzeRoutingKINOTARS2(id);
                return true;
            }
            return false;
    }
}

// The I/O module routes of record r. The routing setter takes the record as
// CAN-ID - 1; record 48 sits on CAN-ID 53, so its routes are pointed back at
// record 48 (else they would name a record that does not exist and the
// node's frames would be lost).
void IoModulRoutenSetzen(int r) {
    const uint32_t id = KnotenIdVonIndex(r);
    CanSetzeRoutingIoModul(id);
    if (r != KNOTEN_INDEX_SICHERHEITSRELAIS) return;
    for (uint32_t basis : {0x080u, 0x180u, 0x280u, 0x380u, 0x480u, 0x1B0u, 0x2B0u, 0x3B0u, 0x580u, 0x700u}) {
        const tCobIdArt route = CanRouteHolen(basis + id);
        if (route.cArt != CAN_ART_KEINE) {
            CanRouteSetzen(basis + id, route.cArt, static_cast<uint16_t>(KNOTEN_INDEX_SICHERHEITSRELAIS));
        }
    }
}

void AntriebsKnotenKonfigurieren(int a, uint8_t bNachPowerOn) {
    tSystemkonfiguration& s = Systemkonfiguration;
    tMCSD& k = atMCSD[a];
    IdentitaetUebernehmen(k, s.CanKnotenEintrag[a]);
    const uint32_t typ = Lade(s.AntriebsTypAktiv[a]);
    // Routes first, then node type, drive type and axis state.
    if (!AntriebsRoutenSetzen(typ, KnotenIdVonIndex(a))) return;
    k.lType = static_cast<int32_t>(typ);
    if (AntriebKonfiguriertFunktion konfiguriert = RegistrierteAntriebsKonfiguration.load()) {
        konfiguriert(a, static_cast<int32_t>(typ), bNachPowerOn);
    }
}

void IoKnotenKonfigurieren(int r) {
    tSystemkonfiguration& s = Systemkonfiguration;
    tMCSD& k = atMCSD[r];
    const tCanKnotenEintrag& e = s.CanKnotenEintrag[r];
    IdentitaetUebernehmen(k, e);
    NameUebernehmen(k, e);
    const uint32_t typ = Lade(s.CanIoTypInKonfiguration[r]);
    // Node type first, then the routes; the request bytes last.
    if (IstIoModulTyp(static_cast<int32_t>(typ)) || typ == static_cast<uint32_t>(IO_TYP_KSVARIO)) {
        k.lType = static_cast<int32_t>(typ);
        IoModulRoutenSetzen(r);
    } else if (typ == static_cast<uint32_t>(IO_TYP_PNOZ)) {
        k.lType = IO_TYP_PNOZ;
        CanSetzeRoutingPnoz();
    } else if (typ == static_cast<uint32_t>(IO_TYP_DTM425) && r >= ERSTER_RFID_KNOTEN &&
               r <= LETZTER_RFID_KNOTEN) {
        // Only the records 32..47 have an RFID unit entry; a stored DTM425
        // elsewhere is not configured.
        k.lType = IO_TYP_DTM425;
        RfidTypSetzen(r - ERSTER_RFID_KNOTEN, IO_TYP_DTM425);
        CanSetzeRoutingRfid(KnotenIdVonIndex(r));
    } else {
        return;  // 0, 8 and any other code: nothing further
    }
    k.bPruefeObSlaveDa = 1;
    k.bStarteHoleSlaveDeviceType = 1;
    k.bStarteInitialisierung = 1;
}

}  // namespace

void AntriebKonfiguriertRegistrieren(AntriebKonfiguriertFunktion funktion) {
    RegistrierteAntriebsKonfiguration = funktion;
}

void CanKnotenKonfigurieren(uint8_t bNachPowerOn) {
    for (int a = 0; a < ANZAHL_ANTRIEBS_KNOTEN; ++a) AntriebsKnotenKonfigurieren(a, bNachPowerOn);
    for (int r = ERSTER_IO_KNOTEN; r < ANZAHL_KNOTEN; ++r) IoKnotenKonfigurieren(r);
}

int CanIoInitialisierungAnfordern() {
    for (int r = ERSTER_IO_KNOTEN; r < ANZAHL_KNOTEN; ++r) {
        tMCSD& k = atMCSD[r];
        const int32_t typ = k.lType.load();
        const bool gefragt = IstIoModulTyp(typ) || typ == IO_TYP_KSVARIO || typ == IO_TYP_PNOZ;
        if (gefragt && k.lAktionUndKommunikationStatus.load() != CANIO_IST_INITIALISIERT) k.bStarteInitialisierung = 1;
    }
    return 0;
}
