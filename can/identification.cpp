// Node identification: twenty steps of SDO uploads, one step per node-cycle
// call, storing the identity objects of the node in its record.
#include "can/identification.h"

#include <cstring>

#include "can/node_record.h"
#include "can/sdo.h"

namespace {

constexpr uint8_t KOMMANDO_HOCHLADEN = 0x40;
constexpr int32_t TEXT_ENDE_MAX = KNOTEN_TEXT_LAENGE - 1;  // position of the last terminating 0

// Loads an upload request of index:subIndex and sends it; the step moves on
// only when the frame was queued (without a transmit object the request is
// made again in the next call, and its time-out is loaded anew).
void Anfrage(tMCSD& k, uint16_t index, uint8_t subIndex, int32_t zeitLimit, int32_t naechsterSchritt) {
    CanSdoAnfrageLaden(k, KOMMANDO_HOCHLADEN, index, subIndex, 0, 0, zeitLimit);
    if (CanSendeSdoAnfrage(k) == 0) k.lSDOSubStep = naechsterSchritt;
}

// Request of the next segment of the object in flight (0x60 / 0x70 by the
// toggle, which flips once the frame is queued).
void SegmentAnfrage(tMCSD& k, int32_t naechsterSchritt) {
    if (CanSendeSdoSegmentAnfrage(k, IDENT_ZEITLIMIT) == 0) k.lSDOSubStep = naechsterSchritt;
}

void Beenden(tMCSD& k) {
    k.lSDOSubStep = 0;
    k.lAktionUndKommunikationStatus = k.lAktionUndKommunikationStatusGespeichert.load();
    // The flag last: whoever waits for it reads the fields once it is clear.
    k.bStarteHoleSlaveDeviceType = 0;
}

// The data bytes 4..7 of an expedited upload answer; bytes the size bits mark
// as unused are 0. False for an answer that announces a segmented upload
// (a numeric object must come expedited; it is then taken as unanswered).
bool ZahlDaten(const tMCSD& k, uint8_t daten[4]) {
    const int n = SdoExpeditedLaenge(k.acSDOAntwort);
    if (n <= 0) return false;
    for (int i = 0; i < 4; ++i) daten[i] = i < n ? k.acSDOAntwort[4 + i] : 0;
    return true;
}

uint32_t LE32(const uint8_t b[4]) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

void TextLeeren(char* text) { text[0] = 0; }

// An expedited text answer: its 1..4 data bytes and a terminating 0.
void TextExpedited(const tMCSD& k, char* text, int n) {
    for (int i = 0; i < n; ++i) text[i] = static_cast<char>(k.acSDOAntwort[4 + i]);
    text[n] = 0;
}

// Position of the next text byte, kept inside the text.
int32_t TextPosition(const tMCSD& k) {
    const int32_t p = k.lSDOSegmentZaehler;
    if (p < 0) return 0;
    return p > TEXT_ENDE_MAX ? TEXT_ENDE_MAX : p;
}

// Ends a segmented text at the bytes stored so far.
void TextAbschliessen(const tMCSD& k, char* text) { text[TextPosition(k)] = 0; }

// One segment answer into the text: its data bytes are appended while fewer
// than 53 bytes are stored (so at most 59 and the 0 fit), further bytes are
// dropped. True when the segment was the last one.
bool SegmentAnhaengen(tMCSD& k, char* text) {
    if (k.lSDOSegmentZaehler < IDENT_SEGMENT_GRENZE) {
        const int n = SdoSegmentLaenge(k.acSDOAntwort);
        int32_t p = TextPosition(k);
        for (int i = 0; i < n && p < TEXT_ENDE_MAX; ++i) text[p++] = static_cast<char>(k.acSDOAntwort[1 + i]);
        k.lSDOSegmentZaehler = p;
    } else {
        TextAbschliessen(k, text);
    }
    if (SdoLetztesSegment(k.acSDOAntwort)) {
        TextAbschliessen(k, text);
        return true;
    }
    return false;
}

// The answer to the initiate upload of a text object. Returns the next step:
// expedited answers are stored whole, a segmented upload starts.
int32_t TextInitiiert(tMCSD& k, char* text, int32_t schrittExpedited, int32_t schrittSegment) {
    const int n = SdoExpeditedLaenge(k.acSDOAntwort);
    if (n > 0) {
        TextExpedited(k, text, n);
        return schrittExpedited;
    }
    k.cSDOToggle = 0;
    k.lSDOSegmentZaehler = 0;
    TextLeeren(text);
    return schrittSegment;
}

// Wait for a segment of a text object. A time-out empties the text and ends
// the identification; an abort (also a segment with the wrong toggle) ends the
// text at what arrived so far and goes on with the next object.
void SegmentWarten(tMCSD& k, char* text, int32_t schrittWeiter, int32_t schrittNaechstesObjekt) {
    switch (CanSdoWarten(k)) {
        case SDO_ZEITUEBERSCHREITUNG:
            TextLeeren(text);
            Beenden(k);
            break;
        case SDO_ABBRUCH:
            TextAbschliessen(k, text);
            k.lSDOSubStep = schrittNaechstesObjekt;
            break;
        case SDO_ERFOLG:
            k.lSDOSubStep = SegmentAnhaengen(k, text) ? schrittNaechstesObjekt : schrittWeiter;
            break;
        default:
            break;
    }
}

void ProfilLoeschen(tMCSD& k) {
    k.wGeraeteProfilNummer = 0;
    k.cGeraeteProfilType = 0;
    k.cGeraeteProfilZusatz = 0;
}

void SchrittAusfuehren(tMCSD& k) {
    uint8_t d[4] = {};
    switch (k.lSDOSubStep.load()) {
        case IDENT_SCHRITT_1000_ANFRAGE:
            Anfrage(k, 0x1000, 0, IDENT_ZEITLIMIT_GERAETETYP, IDENT_SCHRITT_1000_WARTEN);
            break;
        case IDENT_SCHRITT_1000_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ZEITUEBERSCHREITUNG:
                    if (k.lAnzahlWiederholungen > 0) {
                        k.lAnzahlWiederholungen -= 1;
                        k.lSDOSubStep = IDENT_SCHRITT_1000_ANFRAGE;
                    } else {
                        // Absent.
                        ProfilLoeschen(k);
                        k.wAnzahlSonderklemmen = 0;
                        Beenden(k);
                    }
                    break;
                case SDO_ABBRUCH:
                    ProfilLoeschen(k);
                    Beenden(k);
                    break;
                case SDO_ERFOLG:
                    if (!ZahlDaten(k, d)) {
                        ProfilLoeschen(k);
                        Beenden(k);
                        break;
                    }
                    k.wGeraeteProfilNummer = static_cast<uint16_t>(d[0] | d[1] << 8);
                    k.cGeraeteProfilType = d[2];
                    k.cGeraeteProfilZusatz = d[3];
                    k.lSDOSubStep = IDENT_SCHRITT_1008_ANFRAGE;
                    break;
                default:
                    break;
            }
            break;

        case IDENT_SCHRITT_1008_ANFRAGE:
            Anfrage(k, 0x1008, 0, IDENT_ZEITLIMIT, IDENT_SCHRITT_1008_WARTEN);
            break;
        case IDENT_SCHRITT_1008_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ZEITUEBERSCHREITUNG:
                case SDO_ABBRUCH:
                    TextLeeren(k.acDeviceName);
                    k.lSDOSubStep = IDENT_SCHRITT_100A_ANFRAGE;
                    break;
                case SDO_ERFOLG:
                    k.lSDOSubStep = TextInitiiert(k, k.acDeviceName, IDENT_SCHRITT_100A_ANFRAGE,
                                                  IDENT_SCHRITT_1008_SEGMENT_ANFRAGE);
                    break;
                default:
                    break;
            }
            break;
        case IDENT_SCHRITT_1008_SEGMENT_ANFRAGE:
            SegmentAnfrage(k, IDENT_SCHRITT_1008_SEGMENT_WARTEN);
            break;
        case IDENT_SCHRITT_1008_SEGMENT_WARTEN:
            SegmentWarten(k, k.acDeviceName, IDENT_SCHRITT_1008_SEGMENT_ANFRAGE, IDENT_SCHRITT_100A_ANFRAGE);
            break;

        case IDENT_SCHRITT_100A_ANFRAGE:
            Anfrage(k, 0x100A, 0, IDENT_ZEITLIMIT, IDENT_SCHRITT_100A_WARTEN);
            break;
        case IDENT_SCHRITT_100A_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ZEITUEBERSCHREITUNG:
                case SDO_ABBRUCH:
                    TextLeeren(k.acManufacturerSoftwareVersion);
                    k.lSDOSubStep = IDENT_SCHRITT_6510_A9_ANFRAGE;
                    break;
                case SDO_ERFOLG:
                    // An expedited version text skips the drive software version.
                    k.lSDOSubStep = TextInitiiert(k, k.acManufacturerSoftwareVersion, IDENT_SCHRITT_1018_1_ANFRAGE,
                                                  IDENT_SCHRITT_100A_SEGMENT_ANFRAGE);
                    break;
                default:
                    break;
            }
            break;
        case IDENT_SCHRITT_100A_SEGMENT_ANFRAGE:
            SegmentAnfrage(k, IDENT_SCHRITT_100A_SEGMENT_WARTEN);
            break;
        case IDENT_SCHRITT_100A_SEGMENT_WARTEN:
            SegmentWarten(k, k.acManufacturerSoftwareVersion, IDENT_SCHRITT_100A_SEGMENT_ANFRAGE,
                          IDENT_SCHRITT_6510_A9_ANFRAGE);
            break;

        case IDENT_SCHRITT_6510_A9_ANFRAGE:
            Anfrage(k, 0x6510, 0xA9, IDENT_ZEITLIMIT, IDENT_SCHRITT_6510_A9_WARTEN);
            break;
        case IDENT_SCHRITT_6510_A9_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ZEITUEBERSCHREITUNG:
                case SDO_ABBRUCH:
                    k.lSoftwareVersion = 0;
                    k.lSDOSubStep = IDENT_SCHRITT_1018_1_ANFRAGE;
                    break;
                case SDO_ERFOLG:
                    if (!ZahlDaten(k, d)) {
                        k.lSoftwareVersion = 0;
                        k.lSDOSubStep = IDENT_SCHRITT_1018_1_ANFRAGE;
                        break;
                    }
                    k.lSoftwareVersion = static_cast<uint32_t>(d[2]) << 24 | static_cast<uint32_t>(d[0]) << 16;
                    k.lSDOSubStep = IDENT_SCHRITT_6510_AA_ANFRAGE;
                    break;
                default:
                    break;
            }
            break;
        case IDENT_SCHRITT_6510_AA_ANFRAGE:
            Anfrage(k, 0x6510, 0xAA, IDENT_ZEITLIMIT, IDENT_SCHRITT_6510_AA_WARTEN);
            break;
        case IDENT_SCHRITT_6510_AA_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ZEITUEBERSCHREITUNG:
                    k.lSDOSubStep = IDENT_SCHRITT_1018_1_ANFRAGE;
                    break;
                case SDO_ABBRUCH:
                    k.lSDOSubStep = IDENT_SCHRITT_6510_AD_ANFRAGE;
                    break;
                case SDO_ERFOLG:
                    if (ZahlDaten(k, d) && LE32(d) != 0) k.lSoftwareVersion |= 0x8000;
                    k.lSDOSubStep = IDENT_SCHRITT_6510_AD_ANFRAGE;
                    break;
                default:
                    break;
            }
            break;
        case IDENT_SCHRITT_6510_AD_ANFRAGE:
            Anfrage(k, 0x6510, 0xAD, IDENT_ZEITLIMIT, IDENT_SCHRITT_6510_AD_WARTEN);
            break;
        case IDENT_SCHRITT_6510_AD_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ZEITUEBERSCHREITUNG:
                case SDO_ABBRUCH:
                    k.lSDOSubStep = IDENT_SCHRITT_1018_1_ANFRAGE;
                    break;
                case SDO_ERFOLG:
                    if (ZahlDaten(k, d))
                        k.lSoftwareVersion |= static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[2]) << 8;
                    k.lSDOSubStep = IDENT_SCHRITT_1018_1_ANFRAGE;
                    break;
                default:
                    break;
            }
            break;

        case IDENT_SCHRITT_1018_1_ANFRAGE:
            Anfrage(k, 0x1018, 1, IDENT_ZEITLIMIT, IDENT_SCHRITT_1018_1_WARTEN);
            break;
        case IDENT_SCHRITT_1018_1_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ZEITUEBERSCHREITUNG:
                case SDO_ABBRUCH:
                    k.lVendorID = 0;
                    k.lSDOSubStep = IDENT_SCHRITT_1018_2_ANFRAGE;
                    break;
                case SDO_ERFOLG:
                    k.lVendorID = ZahlDaten(k, d) ? LE32(d) : 0;
                    k.lSDOSubStep = IDENT_SCHRITT_1018_2_ANFRAGE;
                    break;
                default:
                    break;
            }
            break;
        case IDENT_SCHRITT_1018_2_ANFRAGE:
            Anfrage(k, 0x1018, 2, IDENT_ZEITLIMIT, IDENT_SCHRITT_1018_2_WARTEN);
            break;
        case IDENT_SCHRITT_1018_2_WARTEN:
            switch (CanSdoWarten(k)) {
                case SDO_ZEITUEBERSCHREITUNG:
                case SDO_ABBRUCH:
                    k.lProductcode = 0;
                    Beenden(k);
                    break;
                case SDO_ERFOLG:
                    k.lProductcode = ZahlDaten(k, d) ? LE32(d) : 0;
                    Beenden(k);
                    break;
                default:
                    break;
            }
            break;

        default:
            // A step outside the table starts over.
            k.lSDOSubStep = IDENT_SCHRITT_1000_ANFRAGE;
            break;
    }
}

}  // namespace

int CanSlaveIdentifizieren(tMCSD& k) {
    if (k.lAktionUndKommunikationStatus.load() == IDENT_ZUSTAND_BEREIT && k.bStarteHoleSlaveDeviceType.load() != 0) {
        k.lSDOSubStep = IDENT_SCHRITT_1000_ANFRAGE;
        k.lAktionUndKommunikationStatusGespeichert = IDENT_ZUSTAND_BEREIT;
        k.lAktionUndKommunikationStatus = IDENT_ZUSTAND_IDENTIFIZIERT;
        k.lAnzahlWiederholungen = IDENT_WIEDERHOLUNGEN_GERAETETYP;
    }
    switch (k.lAktionUndKommunikationStatus.load()) {
        case IDENT_ZUSTAND_BEREIT:
            return 0;
        case IDENT_ZUSTAND_IDENTIFIZIERT:
            SchrittAusfuehren(k);
            return 0;
        default:
            // The state a module left behind: idle from now on.
            k.lAktionUndKommunikationStatus = IDENT_ZUSTAND_BEREIT;
            return 0;
    }
}
