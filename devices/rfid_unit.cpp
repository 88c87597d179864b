// The ifm DTM425 RFID unit driver: state machine, receive parsers, RPDO
// senders and the job lists of its configuration.
#include <cstring>

#include "can/classification.h"
#include "can/node_record.h"
#include "can/receive.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/errors.h"
#include "devices/devices.h"
#include "devices/node_steps.h"
#include "devices/parsers.h"
#include "devices/rfid.h"

// Each mapping is set in three steps: its count (sub-index 0) is set to 0, the mapped object is
// entered, and the count is set back. Each TPDO gets transmission type 255 after its mapping.
// ListeSchreiben writes the entries in array order in state CANIO_GET_COUNTER_TYPE.
const tSDOListenEintrag DtmKonfigurationsTabelle[DTM_KONFIGURATION_ANZAHL] = {
    SdoListenEintrag(0x1A00, 0, 0, 1),          SdoListenEintrag(0x1A00, 1, 0x21500020, 4),
    SdoListenEintrag(0x1A00, 2, 0x21810008, 4), SdoListenEintrag(0x1A00, 0, 2, 1),
    SdoListenEintrag(0x1800, 2, 255, 1),        SdoListenEintrag(0x1A01, 0, 0, 1),
    SdoListenEintrag(0x1A01, 1, 0x220A0140, 4), SdoListenEintrag(0x1A01, 0, 1, 1),
    SdoListenEintrag(0x1801, 2, 255, 1),        SdoListenEintrag(0x2200, 1, 0, 2),
    SdoListenEintrag(0x2201, 1, 8, 1),          SdoListenEintrag(0x1A02, 0, 0, 1),
    SdoListenEintrag(0x1A02, 1, 0x220A0240, 4), SdoListenEintrag(0x1A02, 0, 1, 1),
    SdoListenEintrag(0x1802, 2, 255, 1),        SdoListenEintrag(0x2200, 2, 8, 2),
    SdoListenEintrag(0x2201, 2, 8, 1),          SdoListenEintrag(0x1A03, 0, 0, 1),
    SdoListenEintrag(0x1A03, 1, 0x21800040, 4), SdoListenEintrag(0x1A03, 0, 1, 1),
    SdoListenEintrag(0x1803, 2, 255, 1),        SdoListenEintrag(0x1600, 0, 0, 1),
    SdoListenEintrag(0x1600, 1, 0x230F0040, 4), SdoListenEintrag(0x1600, 0, 1, 1),
    SdoListenEintrag(0x1601, 0, 0, 1),          SdoListenEintrag(0x1601, 1, 0x230A0140, 4),
    SdoListenEintrag(0x1601, 0, 1, 1),          SdoListenEintrag(0x2300, 1, 0, 2),
    SdoListenEintrag(0x2301, 1, 8, 1),          SdoListenEintrag(0x1602, 0, 0, 1),
    SdoListenEintrag(0x1602, 1, 0x230A0240, 4), SdoListenEintrag(0x1602, 0, 1, 1),
    SdoListenEintrag(0x2300, 2, 8, 2),          SdoListenEintrag(0x2301, 2, 8, 1),
    SdoListenEintrag(0x1603, 0, 0, 1),          SdoListenEintrag(0x1017, 0, 450, 2),
    SdoListenEintrag(0x2161, 0, 2, 1),
};

using namespace canio;

namespace {

// SDO_ZEIT is the answer time for each SDO entry. The waits after reset, pre-operational and
// start, and the write time, go into lSchrittTimeout, which Herunterzaehlen counts down.
constexpr int32_t SDO_ZEIT = 1000;
constexpr int32_t RESET_WARTEZEIT = 1000;
constexpr int32_t PREOP_WARTEZEIT = 1000;
constexpr int32_t START_WARTEZEIT = 2000;
constexpr int32_t SCHREIB_ZEIT = 5000;
// The heartbeat state byte of an operational CANopen node; StartWarten waits for it.
constexpr uint8_t NMT_OPERATIONAL = 5;
// A tag write that times out leaves this code and manufacturer byte 1 in the record's emergency
// fields.
constexpr uint16_t SCHREIB_ZEIT_CODE = 0xFF01;
constexpr uint8_t SDO_SCHREIBEN = 0x23;
constexpr int32_t FEHLER_KOMMUNIKATION = 310;
constexpr char DTM_NAME[] = "DTM425";

// Function codes of the RPDOs on the first arbitration byte.
constexpr uint8_t FUNKTION_RPDO1 = 0x40;
constexpr uint8_t FUNKTION_RPDO2 = 0x60;
constexpr uint8_t FUNKTION_RPDO3 = 0x80;

// Node records outside ERSTER_RFID_KNOTEN..LETZTER_RFID_KNOTEN are rejected. Every function here
// that touches an RFID record tests this before calling Geraet.
bool IstRfidKnoten(uint32_t index) {
    return index >= static_cast<uint32_t>(ERSTER_RFID_KNOTEN) && index <= static_cast<uint32_t>(LETZTER_RFID_KNOTEN);
}
// Subtracts ERSTER_RFID_KNOTEN without a check, so node record 35 gives RFID record 3. Callers
// test IstRfidKnoten first.
tRFIDGeraet& Geraet(uint32_t knoten) { return RFIDGeraetData[knoten - ERSTER_RFID_KNOTEN]; }

// Gives the node id as one byte for the NMT calls and the error reports.
uint8_t Id(const tMCSD& k) { return static_cast<uint8_t>(k.wKnotenId); }

// ---- request intake ----------------------------------------------------------------------------

bool IstDtmEndZustand(int32_t z) { return z == DTM_ENDE_NACH_ABBRUCH || z == DTM_ENDE_NACH_ZEITFEHLER; }

// Start-up requests as the I/O machine takes them; in the running state
// also the write requests of the sequence program.
void AnforderungenAnnehmen(tMCSD& k, tRFIDGeraet& g) {
    // A write request is only looked at when StartAnforderungenAnnehmen returns true. Beginnen
    // then enters DTM_SCHREIBEN, with DTM_LAEUFT as the state Zurueck goes back to.
    if (StartAnforderungenAnnehmen(k, DTM_LAEUFT, CANIO_STARTE_INITIALISIERUNG, IstDtmEndZustand) &&
        g.bSchreibAuftrag.load() != 0)
        Beginnen(k, DTM_SCHREIBEN, DTM_LAEUFT);
}

// ---- steps ------------------------------------------------------------------------------------------

bool SdoSchreiben(tMCSD& k, const tSDOListenEintrag& e) {
    // Sends the entry's index, sub-index, value and length with an answer time of SDO_ZEIT. It
    // returns false when the request could not be sent, and the caller then tries the same
    // sub-step again on the next call.
    CanSdoAnfrageLaden(k, SDO_SCHREIBEN, e.wIndex, e.cSubIndex, e.lWert, e.cLaenge, SDO_ZEIT);
    return CanSendeSdoSchreiben(k) == 0;
}

// The name is "DTM425" exactly: a longer name differs in its seventh byte.
bool IstDtmName(const tMCSD& k) { return std::strncmp(k.acDeviceName, DTM_NAME, sizeof DTM_NAME) == 0; }

void PreoperationalWarten(tMCSD& k) {
    // After PREOP_WARTEZEIT the eight COB-ID entries are loaded and state 9 begins.
    if (!WartezeitUm(k)) return;
    DtmLadePdoCobIdNullListe(k);
    // Records the state in which this list was loaded; PdosAusschalten replaces it with its own
    // state when it loads the table.
    k.lAktionUndKommunikationStatusGespeichert = Zustand(k);
    ZustandSetzen(k, CANIO_GET_ANZAHL_OUTPUT_MODULE);
}

// The answer to the entry in flight: true on success. An abort ends the
// configuration (state 26); after a time-out the entry goes again from
// sub-step `nochmal`, as often as it takes.
bool EintragQuittiert(tMCSD& k, int32_t nochmal) {
    switch (CanSdoWarten(k)) {
        case SDO_ERFOLG:
            return true;
        case SDO_ABBRUCH:
            Wechseln(k, DTM_ABBRUCH_MELDEN);
            break;
        case SDO_ZEITUEBERSCHREITUNG:
            // Each time-out is counted in lAnzahlWiederholenDaSdoPdoTimeout before the rewind. Any
            // other result returns false and leaves the sub-step as it is.
            k.lAnzahlWiederholenDaSdoPdoTimeout.fetch_add(1);
            SchrittSetzen(k, nochmal);
            break;
        default:
            break;
    }
    return false;
}

// State 9: each COB-ID read, marked invalid (bit 31) and written back.
void PdosAusschalten(tMCSD& k) {
    const int32_t i = k.lSDOListenPosition;
    // The list is done, or the position lies outside it or outside atSDOListe. The configuration
    // table is then loaded and writing starts in CANIO_GET_COUNTER_TYPE.
    if (i >= k.lSDOListenAnzahl || i < 0 || i >= SDO_LISTE_MAX) {
        DtmSdoListeLaden(k);
        k.lAktionUndKommunikationStatusGespeichert = CANIO_GET_ANZAHL_OUTPUT_MODULE;
        ZustandSetzen(k, CANIO_GET_COUNTER_TYPE);
        return;
    }
    // The node's own atSDOListe copy is used, because the value that was read is stored back into
    // the entry before it is written.
    tSDOListenEintrag& e = k.atSDOListe[i];
    switch (Schritt(k)) {
        case 0:
            if (SdoLesen(k, e.wIndex, e.cSubIndex)) SchrittSetzen(k, 1);
            break;
        case 1:
            if (EintragQuittiert(k, 0)) {
                // The answer value in reply bytes 4..7 gets bit 31 set. For example, 0x00000181
                // becomes 0x80000181: the same COB-ID, marked invalid.
                e.lWert = SdoAbortCodeLesen(k.acSDOAntwort + 4) | 0x80000000u;
                SchrittSetzen(k, 2);
            }
            break;
        case 2:
            if (SdoSchreiben(k, e)) SchrittSetzen(k, 3);
            break;
        default:
            // A time-out of the write repeats only the write (sub-step 2), not the read.
            if (EintragQuittiert(k, 2)) {
                k.lSDOListenPosition = i + 1;
                SchrittSetzen(k, 0);
            }
            break;
    }
}

// States 13 and 14: the list entries written one by one; with `pausen` the
// sub-step passes 2 and 4 (one call each) after every answered entry. True
// when the list is done.
bool ListeSchreiben(tMCSD& k, bool pausen) {
    const int32_t i = k.lSDOListenPosition;
    switch (Schritt(k)) {
        case 0:
            // The call returns true at once for a list that is empty or finished, or when no list
            // is set; the position is left as it stands.
            if (i < 0 || i >= k.lSDOListenAnzahl || k.pSDOListe == nullptr) return true;
            if (SdoSchreiben(k, k.pSDOListe[i])) SchrittSetzen(k, 1);
            break;
        case 1:
            if (EintragQuittiert(k, 0)) {
                k.lSDOListenPosition = i + 1;
                // Suppose entry n is answered in call c. Sub-step 2 runs in c+1 and sub-step 4 in
                // c+2, and entry n+1 is sent in c+3.
                SchrittSetzen(k, pausen ? 2 : 0);
            }
            break;
        case 2: SchrittSetzen(k, 4); break;
        default: SchrittSetzen(k, 0); break;
    }
    return false;
}

void StartWarten(tMCSD& k, tRFIDGeraet& g) {
    // Once the counter returns a value below 1, START_WARTEZEIT has run out without an operational
    // heartbeat.
    if (Herunterzaehlen(k) < 1) {
        ZustandSetzen(k, DTM_ZEITFEHLER_MELDEN);
        return;
    }
    // Both conditions are needed: a heartbeat seen since the start command cleared these fields,
    // and a state byte of 5. A heartbeat with any other state keeps the machine waiting.
    if (k.cHeartbeatEmpfangen.load() == 0 || k.cHeartbeatAntwortData.load() != NMT_OPERATIONAL) return;
    ZustandSetzen(k, DTM_LAEUFT);
    k.bInitialisierungLaeuft = 0;
    // The same value 2 is written when the safety relay starts its supervision. The EMCY fields
    // then start clear in the running state.
    k.cHeartbeatEmpfangen = 2;
    g.bEmergencyEmpfangen = 0;
    g.cManufacturerErrorCode = 0;
    g.sEmergencyErrorCode = 0;
}

// The time-out fills the emergency fields without setting bEmergencyEmpfangen, and the write then
// fails through sub-step 8.
void SchreibZeitUm(tMCSD& k, tRFIDGeraet& g) {
    g.sEmergencyErrorCode = SCHREIB_ZEIT_CODE;
    g.cManufacturerErrorCode = 1;
    SchrittSetzen(k, 8);
}

// The write to the tag: data bytes 0..15, then the command; the unit shows
// busy while it writes. An EMCY fails the write unless the same call sees
// busy clear without error bytes: the unit has finished the write then.
void Schreiben(tMCSD& k, tRFIDGeraet& g) {
    const uint32_t index = k.lKnotenIndex;
    switch (Schritt(k)) {
        case 0:
            // Old errors and EMCYs are cleared before the data goes out, so sub-steps 5 and 6
            // react only to this write.
            g.bSchreibFehler = 0;
            g.bEmergencyEmpfangen = 0;
            g.cManufacturerErrorCode = 0;
            g.sEmergencyErrorCode = 0;
            // Sub-steps 0, 1 and 4 are retried on the next call while no transmit object is free.
            // Values 2 and 3 are not used, and these or any other unlisted value fail the write
            // through the default.
            if (DtmSendeRPDO2(index) == 0) SchrittSetzen(k, 1);
            break;
        case 1:
            if (DtmSendeRPDO3(index) == 0) SchrittSetzen(k, 4);
            break;
        case 4:
            if (DtmSendeRPDO1(index) == 0) {
                // The write time starts only after the command frame is queued; its 5000 counts
                // cover sub-steps 5 and 6 together.
                k.lSchrittTimeout = SCHREIB_ZEIT;
                SchrittSetzen(k, 5);
            }
            break;
        case 5:
            if (Herunterzaehlen(k) <= 0) {
                SchreibZeitUm(k, g);
                break;
            }
            // Sub-step 5 waits for busy to rise. An EMCY sets 8, but if busy is seen in the same
            // call, the machine moves to 6 instead.
            if (g.bEmergencyEmpfangen.load() != 0) SchrittSetzen(k, 8);
            if (g.bStatusReadOrWriteBusy.load() != 0) SchrittSetzen(k, 6);
            break;
        case 6:
            if (Herunterzaehlen(k) <= 0) {
                SchreibZeitUm(k, g);
                break;
            }
            if (g.bEmergencyEmpfangen.load() != 0) SchrittSetzen(k, 8);
            // When busy falls, the result replaces any 8 set by an EMCY above. For example, an
            // EMCY together with busy clear and all three error bytes 0 gives 7, a finished write.
            if (g.bStatusReadOrWriteBusy.load() == 0) {
                const bool fehler = g.ucWriteError.load() != 0 || g.ucTagError.load() != 0 || g.ucReadError.load() != 0;
                SchrittSetzen(k, fehler ? 8 : 7);
            }
            break;
        case 7:
            // bSchreibAuftrag is cleared before Zurueck, so AnforderungenAnnehmen does not start
            // the same write again.
            g.bSchreibAuftrag = 0;
            Zurueck(k);
            break;
        case 8:
            // bSchreibFehler stays 1 until the next write clears it in sub-step 0.
            g.bSchreibFehler = 1;
            g.bSchreibAuftrag = 0;
            Zurueck(k);
            break;
        default:
            SchrittSetzen(k, 8);
            break;
    }
}

void AbbruchMelden(tMCSD& k) {
    // The error number comes from the abort code in reply bytes 4..7, and the report also carries
    // the index and sub-index of the entry that failed.
    FehlerMitDreiWertenNummerAn({Id(k), FEHLER_ACHSE_BLEIBT},
                                SdoAbortFehlernummer(SdoAbortCodeLesen(k.acSDOAntwort + 4)), Id(k), k.wSDOIndex,
                                k.cSDOSubIndex);
    SdoTraceSichern(k);
    AnforderungenLoeschen(k);
    // Requests are dropped first. State 27 is one that IstDtmEndZustand accepts, so
    // StartAnforderungenAnnehmen handles any new requests there.
    ZustandSetzen(k, DTM_ENDE_NACH_ABBRUCH);
}

void ZeitFehlerMelden(tMCSD& k, const tRFIDGeraet& g) {
    // Whatever the emergency fields hold at this moment goes into the report.
    FehlerMitDreiWertenNummerAn({Id(k), FEHLER_ACHSE_BLEIBT}, FEHLER_KOMMUNIKATION, Id(k),
                                g.sEmergencyErrorCode.load(), g.cManufacturerErrorCode.load());
    SdoTraceSichern(k);
    AnforderungenLoeschen(k);
    ZustandSetzen(k, DTM_ENDE_NACH_ZEITFEHLER);
}

// One RPDO of the unit: the node's key, the function code on its first
// arbitration byte, eight data bytes.
int RpdoSenden(const tMCSD& k, uint8_t funktion, const uint8_t daten[8]) {
    // The key bytes are the node's arbitration bytes unchanged; only the arbitration sent gets the
    // function code. For example, a first byte of 0x21 with FUNKTION_RPDO2 gives 0x81.
    tCanSendeRahmen r{};
    r.acSchluessel[0] = k.acArbitration[0];
    r.acSchluessel[1] = k.acArbitration[1];
    r.acArbitration[0] = static_cast<uint8_t>(k.acArbitration[0] + funktion);
    r.acArbitration[1] = k.acArbitration[1];
    std::memcpy(r.acDaten, daten, 8);
    r.cDatenAnzahl = 8;
    r.cKonfiguration = 0x88;  // DLC 8
    // Passes on CanRahmenSenden's result: 0 when queued, 1 when no transmit object is free.
    return CanRahmenSenden(r, CanSendeFolge::Rpdo);
}

int DatenSenden(uint32_t knoten, uint8_t funktion, int erstesByte) {
    // A node record outside 32..47 returns 0, the same as queued, and nothing is sent.
    if (!IstRfidKnoten(knoten)) return 0;
    const tRFIDGeraet& g = Geraet(knoten);
    uint8_t daten[8];
    // Reads the same ReadWriteData that the TPDO2 and TPDO3 parsers fill.
    for (int i = 0; i < 8; ++i) daten[i] = g.ReadWriteData[erstesByte + i].load();
    return RpdoSenden(atMCSD[knoten], funktion, daten);
}

// Each of the eight stores is atomic on its own; the eight bytes together are not.
void DatenUebernehmen(std::atomic<uint8_t>* ziel, const tCanEmpfangsTelegramm* t) {
    for (int i = 0; i < 8; ++i) ziel[i] = t->acDaten[i];
}

}  // namespace

// ---- list loaders -------------------------------------------------------------------------------------

int DtmLadePdoCobIdNullListe(tMCSD& k) {
    // The value 0 is replaced in PdosAusschalten, before any write, by the COB-ID that was read
    // with bit 31 set.
    constexpr uint16_t OBJEKTE[8] = {0x1800, 0x1801, 0x1802, 0x1803, 0x1400, 0x1401, 0x1402, 0x1403};
    for (int i = 0; i < 8; ++i) k.atSDOListe[i] = SdoListenEintrag(OBJEKTE[i], 1, 0, 4);
    // The job list is the node's own atSDOListe, which PdosAusschalten changes in place.
    CanSdoListeSetzen(k, k.atSDOListe, 8);
    return 0;
}

int DtmSdoListeLaden(tMCSD& k) {
    CanSdoListeSetzen(k, DtmKonfigurationsTabelle, DTM_KONFIGURATION_ANZAHL);
    return 0;
}

int DtmLadePdoCobIdListe(tMCSD& k) {
    struct tPdo {
        uint16_t objekt;
        uint32_t cobId;
    };
    constexpr tPdo PDOS[7] = {{0x1800, 0x180}, {0x1801, 0x280}, {0x1802, 0x380}, {0x1803, 0x480},
                              {0x1400, 0x200}, {0x1401, 0x300}, {0x1402, 0x400}};
    int n = 0;
    for (const tPdo& p : PDOS) {
        // The COB-ID is the base plus the node id; for example, TPDO1 of node id 33 gets 0x180 +
        // 33 = 0x1A1.
        const uint32_t cobId = p.cobId + k.wKnotenId;
        // Each PDO gets two entries, so TPDO1 of node 33 is written first as 0xC00001A1 and then
        // as 0x400001A1. Seven PDOs give n = 14.
        k.atSDOListe[n++] = SdoListenEintrag(p.objekt, 1, 0xC0000000u + cobId, 4);
        k.atSDOListe[n++] = SdoListenEintrag(p.objekt, 1, 0x40000000u + cobId, 4);
    }
    CanSdoListeSetzen(k, k.atSDOListe, n);
    return 0;
}

// ---- senders ----------------------------------------------------------------------------------------------

int DtmSendeRPDO1(uint32_t knoten) {
    if (!IstRfidKnoten(knoten)) return 0;
    tRFIDGeraet& g = Geraet(knoten);
    uint8_t daten[8] = {};
    // The byte alternates against the value last sent: after 0 it sends 3, and after 3 it sends 0.
    daten[0] = g.ucRPDO1Daten[0] == 0 ? 3 : 0;
    const int ergebnis = RpdoSenden(atMCSD[knoten], FUNKTION_RPDO1, daten);
    // The command byte changes only with a frame that was written.
    if (ergebnis == 0) std::memcpy(g.ucRPDO1Daten, daten, sizeof daten);
    return ergebnis;
}

int DtmSendeRPDO2(uint32_t knoten) { return DatenSenden(knoten, FUNKTION_RPDO2, 0); }
int DtmSendeRPDO3(uint32_t knoten) { return DatenSenden(knoten, FUNKTION_RPDO3, 8); }

// ---- records ------------------------------------------------------------------------------------------------

void InitRFIDGeraetData() {
    // Clears the type, the EMCY fields and the write request of all 16 records. The status, data
    // and UID bytes are left as they are.
    for (tRFIDGeraet& r : RFIDGeraetData) {
        r.lType = 0;
        r.bEmergencyEmpfangen = 0;
        r.sEmergencyErrorCode = 0;
        r.cErrorRegister = 0;
        r.cManufacturerErrorCode = 0;
        r.bSchreibAuftrag = 0;
    }
}

// ---- receive parsers --------------------------------------------------------------------------------------

void DtmEmergencyEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* t) {
    if (!IstRfidKnoten(knoten) || t == nullptr) return;
    // Only states numbered 18 and up record an EMCY. That range includes the write state 33 and
    // the report and end states 26 to 29.
    if (Zustand(atMCSD[knoten]) < DTM_LAEUFT) return;
    tRFIDGeraet& g = Geraet(knoten);
    // The code is read little-endian: bytes 0x10 and 0x81 give 0x8110. Bytes 4..7 are not kept.
    g.sEmergencyErrorCode = static_cast<uint16_t>(t->acDaten[0] | t->acDaten[1] << 8);
    g.cErrorRegister = t->acDaten[2];
    g.cManufacturerErrorCode = t->acDaten[3];
    g.bEmergencyEmpfangen = 1;
}

void DtmStatusEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* t) {
    if (!IstRfidKnoten(knoten) || t == nullptr) return;
    tRFIDGeraet& g = Geraet(knoten);
    // Status 0x0C, for example, gives tag present and busy. Bytes 1..3 are the error bytes that
    // Schreiben checks in sub-step 6; this parser accepts the frame in any state.
    const uint8_t s = t->acDaten[0];
    g.lStatus = s;
    g.bStatusPowerEnabled = (s & 0x01) != 0 ? 1 : 0;
    g.bStatusAntennaEnanbled = (s & 0x02) != 0 ? 1 : 0;
    g.bStatusTagPresent = (s & 0x04) != 0 ? 1 : 0;
    g.bStatusReadOrWriteBusy = (s & 0x08) != 0 ? 1 : 0;
    g.bStatusFrontedErrorDetected = (s & 0x10) != 0 ? 1 : 0;
    g.bStatusBufferOverflowDetected = (s & 0x20) != 0 ? 1 : 0;
    g.ucReadError = t->acDaten[1];
    g.ucWriteError = t->acDaten[2];
    g.ucTagError = t->acDaten[3];
}

void DtmDatenEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* t) {
    if (IstRfidKnoten(knoten) && t != nullptr) DatenUebernehmen(&Geraet(knoten).ReadWriteData[0], t);
}

void DtmDaten2Empfangen(uint32_t knoten, const tCanEmpfangsTelegramm* t) {
    if (IstRfidKnoten(knoten) && t != nullptr) DatenUebernehmen(&Geraet(knoten).ReadWriteData[8], t);
}

void DtmUidEmpfangen(uint32_t knoten, const tCanEmpfangsTelegramm* t) {
    if (IstRfidKnoten(knoten) && t != nullptr) DatenUebernehmen(Geraet(knoten).UID, t);
}

// ---- state machine ----------------------------------------------------------------------------------------

void DtmZustandsmaschine(tMCSD& k) {
    // Only the node records 32..47 have an RFID record; a type 12 elsewhere
    // is not served.
    if (!IstRfidKnoten(k.lKnotenIndex)) return;
    tRFIDGeraet& g = Geraet(k.lKnotenIndex);
    // Requests are taken before the switch, so a state that Beginnen sets is worked on in the same
    // call.
    AnforderungenAnnehmen(k, g);
    switch (Zustand(k)) {
        case CANIO_HOLE_VOM_SLAVE_DEVICE_TYPE:
            Identifizieren(k, false);
            break;
        case CANIO_PRUEFE_OB_DEVICE_TYPE_DA:
            AnwesenheitPruefen(k, IstDtmName);
            break;
        case CANIO_SET_RESET_NODE:
            // Each NMT command is retried on every call until it is queued.
            if (CanSetResetNode(Id(k)) == 0) {
                k.lSchrittTimeout = RESET_WARTEZEIT;
                Wechseln(k, CANIO_WARTEZEIT_NACH_SET_RESET_NODE);
            }
            break;
        case CANIO_WARTEZEIT_NACH_SET_RESET_NODE:
            NachResetPruefen(k, DTM_ZEITFEHLER_MELDEN);
            break;
        case CANIO_STARTE_INITIALISIERUNG:
            Wechseln(k, CANIO_GET_ANZAHL_INPUT_MODULE);
            break;
        // The states take the I/O machine's names, but here they mean enter pre-operational, wait,
        // switch PDOs off, write the table and write the COB-IDs.
        case CANIO_GET_ANZAHL_INPUT_MODULE:
            if (CanSetEnterPreoperationalNode(Id(k)) == 0) {
                ZustandSetzen(k, CANIO_GET_ANZAHL_16BIT_INPUT_MODULE);
                k.lSchrittTimeout = PREOP_WARTEZEIT;
                // The first wait count is taken in the same call that queued the command.
                PreoperationalWarten(k);
            }
            break;
        case CANIO_GET_ANZAHL_16BIT_INPUT_MODULE:
            PreoperationalWarten(k);
            break;
        case CANIO_GET_ANZAHL_OUTPUT_MODULE:
            PdosAusschalten(k);
            break;
        case CANIO_GET_COUNTER_TYPE:
            if (ListeSchreiben(k, false)) {
                // The COB-ID list is loaded and then written, with pauses, in the next state.
                DtmLadePdoCobIdListe(k);
                ZustandSetzen(k, CANIO_GET_ANZAHL_COUNTER);
            }
            break;
        case CANIO_GET_ANZAHL_COUNTER:
            if (ListeSchreiben(k, true)) {
                Wechseln(k, CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE);
            }
            break;
        case CANIO_WARTEZEIT_NACH_SET_ENTER_PREOPERATIONAL_NODE:
            if (CanSetStartNode(Id(k)) == 0) {
                ZustandSetzen(k, CANIO_SET_PDO_MAPPING);
                k.lSchrittTimeout = START_WARTEZEIT;
                // The heartbeat fields are cleared after the start is queued, so StartWarten
                // accepts only a heartbeat that comes after that.
                k.cHeartbeatAntwortData = 0;
                k.cHeartbeatEmpfangen = 0;
            }
            break;
        case CANIO_SET_PDO_MAPPING:
            StartWarten(k, g);
            break;
        case DTM_SCHREIBEN:
            Schreiben(k, g);
            break;
        case DTM_ABBRUCH_MELDEN:
            AbbruchMelden(k);
            break;
        case DTM_ZEITFEHLER_MELDEN:
            ZeitFehlerMelden(k, g);
            break;
        default:
            // Idle, recognised, running and the end states only take requests.
            break;
    }
}
