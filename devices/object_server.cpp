// The CAN object server: contexts, request intake, dispatch, answers.
#include "devices/object_server.h"

#include <atomic>

#include "can/receive.h"
#include "can/transmit.h"
#include "core/history.h"
#include "devices/devices.h"
#include "devices/parsers.h"

namespace {

std::atomic<CanServerObjektFunktion> ObjektFunktion{nullptr};

// Turns a 1-based bit number into a word and a bit within it, 16 bits per word: bit 1 gives word
// 0, bit 0, mask 0x0001; bit 17 gives word 1, bit 0; bit 16 gives word 0, bit 15, mask 0x8000.
void BitAuswahlSetzen(tCanServerBitAuswahl& a, int32_t bit) {
    a.lBitNummer = bit;
    a.lWort = (bit - 1) / 16;
    a.lBit = (bit - 1) % 16;
    a.wMaske = static_cast<uint16_t>(1u << a.lBit);
}

}  // namespace

// Until this runs, ObjektFunktion is null and CanServerBearbeiten answers every request with
// CAN_SERVER_INDEX_UNBEKANNT.
void CanServerObjekteRegistrieren(CanServerObjektFunktion funktion) { ObjektFunktion = funktion; }

// Puts every context into state 0 with no request pending and its selections on their first
// entries.
void CanServerInitialisieren() {
    for (int i = 0; i < ANZAHL_CAN_SERVER_KONTEXTE; ++i) {
        tCanServerKontext& k = CanServerData[i];
        k.lServerStatus = 0;
        k.lPraesenzZaehler = 0;
        k.lKontextIndex = i;
        k.bNaechsterDurchlauf = 0;
        k.cAnfrageByte0 = 0;
        k.cAnfrageSubIndex = 0;
        k.wAnfrageIndex = 0;
        std::memset(k.acAnfrageDaten, 0, sizeof k.acAnfrageDaten);
        std::memset(k.acAntwortDaten, 0, sizeof k.acAntwortDaten);
        k.lNRegisterAuswahl = 0;
        k.lRRegisterAuswahl = 0;
        BitAuswahlSetzen(k.tMerkerBit, 1);
        BitAuswahlSetzen(k.tAusgangsBit, 1);
        BitAuswahlSetzen(k.tEingangsBit, 1);
        k.lMerkerWortBit = 1;
        k.lMerkerWort = 0;
        k.lSystemMerkerAuswahl = 1;
        k.lSystemNRegisterAuswahl = 1;
        k.lSystemRRegisterAuswahl = 1;
        k.lStringAuswahl = 0;
        // Context i serves CAN-ID 63 − i. The arbitration bytes hold the 11-bit ID left-aligned:
        // ID 63 (0x3F) gives 0x07 and 0xE0.
        k.wCanId = static_cast<uint16_t>(63 - i);
        k.acArbitration[0] = static_cast<uint8_t>(k.wCanId >> 3);
        k.acArbitration[1] = static_cast<uint8_t>((k.wCanId & 7) << 5);
        k.acServerText[0] = 0;
    }
    // The program list of the consoles starts empty.
    ZNXListenZustand.lZNXListeAnzahl = 0;
    ZNXListenZustand.lZNXListeErsteZeile = 0;
    ZNXListenZustand.lZNXListeFensterZeilen = 0;
    std::memset(ZNXListenZustand.abZNXListeZeileGelesen, 0, sizeof ZNXListenZustand.abZNXListeZeileGelesen);
    ZNXListenZustand.acZNXListeSuchtext[0] = 0;
}

// Frame layout: byte 0 is the command, bytes 1..2 the index (little-endian), byte 3 the sub-index,
// bytes 4..7 the data. A new frame overwrites whatever the context held, even a request still in
// state 1 or 2.
void CanServerAnfrageEmpfangen(uint32_t kontext, const tCanEmpfangsTelegramm* t) {
    if (kontext >= static_cast<uint32_t>(ANZAHL_CAN_SERVER_KONTEXTE) || t == nullptr) return;
    tCanServerKontext& k = CanServerData[kontext];
    k.cAnfrageByte0 = t->acDaten[0];
    k.wAnfrageIndex = static_cast<uint16_t>(t->acDaten[1] | t->acDaten[2] << 8);
    k.cAnfrageSubIndex = t->acDaten[3];
    std::memcpy(k.acAnfrageDaten, t->acDaten + 4, 4);
    k.lServerStatus = 1;
    // Each request sets the presence counter to 5. Only CanServerInitialisieren clears it in this
    // file, so CanServerIstAktiv stays 1 after the first request.
    k.lPraesenzZaehler = 5;
}

// Emergency frames of the consoles are accepted and ignored.
void CanServerEmergencyEmpfangen(const tCanEmpfangsTelegramm*) {}

int CanServerSendeAntwort(tCanServerKontext& k) {
    tCanSendeRahmen r{};
    // Adding 0x40 to the high arbitration byte adds 0x200 to the ID. For ID 63, 0x07 becomes 0x47,
    // which with 0xE0 gives ID 0x23F.
    r.acSchluessel[0] = static_cast<uint8_t>(k.acArbitration[0] + 0x40);
    r.acSchluessel[1] = k.acArbitration[1];
    r.acArbitration[0] = r.acSchluessel[0];
    r.acArbitration[1] = r.acSchluessel[1];
    r.acDaten[0] = k.cAntwortByte0;
    r.acDaten[1] = static_cast<uint8_t>(k.wAntwortIndex);
    r.acDaten[2] = static_cast<uint8_t>(k.wAntwortIndex >> 8);
    r.acDaten[3] = k.cAntwortSubIndex;
    std::memcpy(r.acDaten + 4, k.acAntwortDaten, 4);
    r.cDatenAnzahl = 8;
    r.cKonfiguration = 0x88;  // DLC 8, transmit
    // The transmit result is passed on unchanged; only 0 lets CanServerBearbeiten leave state 2.
    return CanRahmenSenden(r, CanSendeFolge::Allgemein);
}

int CanServerBearbeiten(tCanServerKontext& k) {
    switch (k.lServerStatus.load()) {
        case 1: {
            k.lErgebnis = CAN_SERVER_OK;
            // A clear bit 7 in command byte 0 marks a write. The object function reads
            // bSchreibZugriff to choose between storing and reading.
            k.bSchreibZugriff = (k.cAnfrageByte0 & 0x80) == 0 ? 1 : 0;
            k.bNaechsterDurchlauf = 0;
            const CanServerObjektFunktion objekt = ObjektFunktion.load();
            if (objekt == nullptr || !objekt(k)) k.lErgebnis = CAN_SERVER_INDEX_UNBEKANNT;
            // The data the object needs are busy (their lock is held by
            // another thread): the request stays and is served in a later
            // pass, since the cycle does not wait.
            if (k.bNaechsterDurchlauf != 0) break;
            // For request byte 0x40, an error answer carries 0xD0 and a success answer carries
            // 0x50.
            if (k.lErgebnis != CAN_SERVER_OK) {
                k.cAntwortByte0 = static_cast<uint8_t>(k.cAnfrageByte0 | 0x90);
                CanServerAntwortWert(k, k.lErgebnis);
                FehlerHistorieEintragenWerte(FEHLER_CAN_SERVER_ZUGRIFF, k.lErgebnis, k.wAnfrageIndex,
                                             k.cAnfrageSubIndex);
            } else {
                k.cAntwortByte0 = static_cast<uint8_t>((k.cAnfrageByte0 & 0x7F) | 0x10);
            }
            k.wAntwortIndex = k.wAnfrageIndex;
            k.cAntwortSubIndex = k.cAnfrageSubIndex;
            // The answer is only prepared here. It goes out in state 2, in this pass's next call
            // or a later one.
            k.lServerStatus = 2;
            break;
        }
        case 2:
            // While no transmit object is free, the context stays in state 2 and the send is
            // retried on every pass.
            if (CanServerSendeAntwort(k) == 0) k.lServerStatus = 0;
            break;
        default:
            // State 0 and any unknown state both land in idle.
            k.lServerStatus = 0;
            break;
    }
    return 0;
}

int CanServerIstAktiv(int32_t kontext) {
    if (kontext < 0 || kontext >= ANZAHL_CAN_SERVER_KONTEXTE) return 0;
    return CanServerData[kontext].lPraesenzZaehler.load() > 0 ? 1 : 0;
}
