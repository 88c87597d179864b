// The 49 node records: start values at program start and the fields that a
// re-initialisation resets.
#include "can/node_record.h"

#include <cstring>

#include "can/driver.h"
#include "can/receive.h"
#include "core/process_image.h"

// One record per bus node, indexed 0..48; KnotenIdVonIndex gives each record's CAN node id.
tMCSD atMCSD[ANZAHL_KNOTEN];

namespace {

// The master's counters: lost frames, frames of no known node or kind.
void MasterZaehlerLoeschen() {
    lAnzahlCanLostMessage = 0;
    lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING = 0;
    lAnzahlUnbekannteCAN_IRQ_09 = 0;
    lAnzahlUnbekannteCAN_IRQ_RxPDO1 = 0;
    // Also clears every per-kind counter of unknown frames.
    for (auto& zaehler : CanUnbekannteArtZaehler) zaehler = 0;
}

// Output words of RPDO1 of a record: I/O nodes (records 16..31) own 16 words
// each from word 0, the safety relay words 320..335; the others send no RPDO.
std::atomic<uint16_t>* Rpdo1Bereich(int index) {
    // Record 17, for example, gets &Ausgaenge[16], which is words 16..31. RPDO p then starts 4*p
    // words further on, so its RPDO2 covers words 20..23.
    if (index >= 16 && index <= 31) return &Ausgaenge[16 * (index - 16)];
    if (index == KNOTEN_INDEX_SICHERHEITSRELAIS) return PnozAusgangsabbild;
    return nullptr;
}

// The fields a re-initialisation resets (type, states, requests, identity,
// block counts).
void ResetFelderLoeschen(tMCSD& k) {
    k.lType = 0;
    k.lAktionUndKommunikationStatus = 0;
    k.lAktionUndKommunikationStatusGespeichert = 0;
    k.bStarteHoleSlaveDeviceType = 0;
    k.bPruefeObSlaveDa = 0;
    k.bStarteInitialisierung = 0;
    k.lAnzahlSdoAntwortenOhneRoute = 0;
    k.lAnzahlWiederholenDaSdoPdoTimeout = 0;
    k.wGeraeteProfilNummer = 0;
    k.cGeraeteProfilType = 0;
    k.cGeraeteProfilZusatz = 0;
    // Clearing the whole buffer keeps a shorter text that is read in later 0-terminated.
    std::memset(k.acDeviceName, 0, sizeof k.acDeviceName);
    std::memset(k.acManufacturerSoftwareVersion, 0, sizeof k.acManufacturerSoftwareVersion);
    k.lSoftwareVersion = 0;
    k.lVendorID = 0;
    k.lIdentitaetWort = 0;
    k.lSeriennummer = 0;
    k.lIdentitaetWort3 = 0;
    k.wAnzahlAdWandler = 0;
    k.wAnzahlDaWandler = 0;
    k.wAnzahlSonderklemmen = 0;
    k.wSonderklemme1Typ = 0;
    k.wSonderklemme2Typ = 0;
}

void StartwerteSetzen(tMCSD& k, int index) {
    // The reset fields come first, so a cold start also covers everything a re-initialisation
    // clears.
    ResetFelderLoeschen(k);
    k.lKnotenIndex = static_cast<uint32_t>(index);

    k.lSDOListenPosition = 0;
    k.lSDOSubStep = 0;
    // Both send pointers start at the record's own four request bytes.
    k.pSDOSendeDaten = k.acSDOSendeDaten;
    k.pSDOSendeDaten2 = k.acSDOSendeDaten;
    k.cZaehler1AbfrageAnfordern = 0;
    k.cZaehler2AbfrageAnfordern = 0;

    const uint16_t id = KnotenIdVonIndex(index);
    k.wKnotenId = id;
    // Node id 17 gives bytes 0x02 and 0x20, the pair 0x0220, which is id*32. Adding 0x40 for 0x200
    // makes 0x4220, which is (0x200+17)*32.
    k.acArbitration[0] = static_cast<uint8_t>(id / 8);
    k.acArbitration[1] = static_cast<uint8_t>((id % 8) * 32);
    // For node id 17 this pair encodes 65, the key of the analogue and counter frames.
    const uint16_t id48 = static_cast<uint16_t>(id + 48);
    k.acArbitration48[0] = static_cast<uint8_t>(id48 / 8);
    k.acArbitration48[1] = static_cast<uint8_t>((id48 % 8) * 32);

    k.wSDOIndex = 0;
    k.cSDOSubIndex = 0;
    k.cSDOAntwortLaenge = 0;
    k.cSDOAntwortEmpfangen = 0;
    k.bSDOAnfrageGesendet = 0;

    k.lCommissioningState = 0;
    k.bZaehler1Rohdaten = 0;
    k.bZaehler2Rohdaten = 0;
    k.lZaehler1Kanal = 0;
    k.lZaehler1Vorgabe = 0;
    k.lZaehler2Kanal = 0;
    k.lZaehler2Vorgabe = 0;
    std::memset(k.acEmergencyError, 0, sizeof k.acEmergencyError);

    std::atomic<uint16_t>* rpdo1 = Rpdo1Bereich(index);
    for (int p = 0; p < 4; ++p) {
        // Records outside 16..31 and 48 get null pointers. Together with the length 0, the RPDO
        // senders then queue nothing for them.
        k.pRpdoDaten[p] = rpdo1 != nullptr ? rpdo1 + 4 * p : nullptr;
        k.cRpdoLaenge[p] = 0;
    }

    for (auto& auftrag : k.atBenutzerSdoAuftrag) auftrag.cAnforderung = 0;
    k.lAnzahlWiederholungen = 0;
    k.bUebertrageAntriebsparameter = 0;
    k.bHoleAntriebsparameter = 0;
    k.bLeseParametersatzName = 0;
    k.bLeseAntriebsName = 0;
    for (auto& b : k.abServiceAnforderung) b = 0;
    k.bBusklemmenAnzahlLesen = 0;
    k.bBusklemmenAnzahlGelesen = 0;
    k.bKlemmenRegisterLesen = 0;
    k.bKlemmenRegisterGelesen = 0;
    k.bKlemmenRegisterSchreiben = 0;
    k.bKlemmenRegisterGeschrieben = 0;
    k.lTime_CANIO_IST_INITIALISIERT = 0;
    k.lTime_CAN_ERROR_HEARTBEAT_TIME_OUT = 0;
    k.lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT = 0;
    // Only the cold start sets this; CanMasterDatenInit leaves it as it is.
    k.bErsterStartNachEinschalten = 1;
}

}  // namespace

uint16_t KnotenIdVonIndex(int index) {
    // Index 0 maps to id 1 and index 47 to id 48.
    if (index >= 0 && index < KNOTEN_INDEX_SICHERHEITSRELAIS) return static_cast<uint16_t>(index + 1);
    if (index == KNOTEN_INDEX_SICHERHEITSRELAIS) return KNOTEN_ID_SICHERHEITSRELAIS;
    return 0;
}

int KnotenIndexVonId(int knotenId) {
    // Node ids 49..52, 0 and anything above 53 give -1.
    if (knotenId >= 1 && knotenId <= KNOTEN_INDEX_SICHERHEITSRELAIS) return knotenId - 1;
    if (knotenId == KNOTEN_ID_SICHERHEITSRELAIS) return KNOTEN_INDEX_SICHERHEITSRELAIS;
    return -1;
}

int CanKnotenDatenInitialisieren() {
    MasterZaehlerLoeschen();
    // The master's counters are cleared first, then every record in index order.
    for (int i = 0; i < ANZAHL_KNOTEN; ++i) StartwerteSetzen(atMCSD[i], i);
    return 0;
}

int CanMasterDatenInit() {
    MasterZaehlerLoeschen();
    // Pointers, SDO positions and arbitration bytes set by CanKnotenDatenInitialisieren stay in
    // place, so this must follow it at least once.
    for (auto& k : atMCSD) ResetFelderLoeschen(k);
    return 0;
}
