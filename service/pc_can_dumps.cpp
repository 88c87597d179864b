// Class 9 subcommands 54 and 80: the CAN master's node records as text, the
// sixteen drive nodes with their axis's emergency bytes, and the I/O, RFID
// and safety-relay nodes with their block counts.
#include "can/driver.h"
#include "can/node_record.h"
#include "axes/axis_record.h"
#include "devices/devices.h"
#include "platform/shared.h"
#include "service/dump_writer.h"
#include "service/pc_dumps.h"

namespace {

// Eight bytes: the row's own first format (with its first byte), six
// "%02X " and a last "%02X" followed by `ende`.
void ByteReihe(tDumpSchreiber& d, const char* titel, const uint8_t (&bytes)[8], const char* ende) {
    // The title is passed as a format with no arguments, so it is written as it stands, and the
    // eight bytes follow on the same line.
    d.Zeile(titel);
    // Bytes 0..6 each become two hex digits and a blank. For bytes 01..08 the row reads "01 02 03
    // 04 05 06 07 08", with no blank after the last byte, which comes from the format below.
    for (int i = 0; i < 7; ++i) d.Hex(Lade(bytes[i]));
    d.Zeile("%02X", {static_cast<uint32_t>(Lade(bytes[7]))});
    d.Zeile(ende);
}

// Widens a byte flag to the signed integer argument that the formats take.
int32_t I(uint8_t b) { return static_cast<int32_t>(b); }

// The destination size comes from the array type, so both parameters must be KNOTEN_TEXT_LAENGE
// long, as their types force.
void TextLaden(char (&ziel)[KNOTEN_TEXT_LAENGE], const char (&feld)[KNOTEN_TEXT_LAENGE]) {
    TextFeldLaden(ziel, feld, sizeof ziel);
}

// The I/O state's name row, "?" outside the table.
const char* IoZustandsName(int32_t zustand) {
    // Guards the table lookup: a status of -1, or of CANIO_ANZAHL_ZUSTAENDE or more, prints "?"
    // instead of reading outside CANIO_ZustandsNamen.
    if (zustand < 0 || zustand >= CANIO_ANZAHL_ZUSTAENDE) return "?";
    return CANIO_ZustandsNamen[zustand];
}

}  // namespace

char* CanAchsenDiagnoseSenden() {
    // Constructing the writer resets the receive state and writes SOH "0000" STX, so it must come
    // before any line. Once the buffer is full, every later line is dropped without notice.
    tDumpSchreiber d;
    d.Zeile("lAnzahlCanLostMessage             : %d\r\n", {lAnzahlCanLostMessage.load()});
    d.Zeile("lAnzahlUnbekannteCAN_IRQ_RxPDO1   : %d\r\n", {lAnzahlUnbekannteCAN_IRQ_RxPDO1.load()});
    d.Zeile("lAnzahlUnbekannteCAN_IRQ_09       : %d\r\n", {lAnzahlUnbekannteCAN_IRQ_09.load()});
    char text[KNOTEN_TEXT_LAENGE];
    // Node record a and axis record a share the same index, so the axis's emergency bytes appear
    // under the node's heading. The heading counts from 1.
    for (int32_t a = 0; a < ANZAHL_ACHS_RECORDS; ++a) {
        const tMCSD& k = atMCSD[a];
        const AchsData& achse = atA[a];
        d.Zeile("\n\n-- A%d -----------------------------\r\n", {a + 1});
        d.Zeile("lAktionUndKommunikationStatus    : %d\r\n", {k.lAktionUndKommunikationStatus.load()});
        d.Zeile("lAktionUndKommunikationStatusAlt : %d\r\n", {k.lAktionUndKommunikationStatusGespeichert.load()});
        d.Zeile("lAnzahlWiederholenDaSdoPdoTimeout   : %d\r\n", {k.lAnzahlWiederholenDaSdoPdoTimeout.load()});
        d.Zeile("lSDOSubStep                      : %d\r\n", {k.lSDOSubStep.load()});
        d.Zeile("bPruefeObSlaveDa                 : %d\r\n", {I(k.bPruefeObSlaveDa.load())});
        d.Zeile("bStarteHoleSlaveDeviceType       : %d\r\n", {I(k.bStarteHoleSlaveDeviceType.load())});
        d.Zeile("bStarteInitialisierung           : %d\r\n", {I(k.bStarteInitialisierung.load())});
        ByteReihe(d, "SendDataError   : ", k.acSendDataError, "\r\n");
        ByteReihe(d, "AntwortDataError: ", k.acAntwortDataError, "\r\n");
        d.Zeile("sEmergencyErrorCode  : %04X\r\n", {static_cast<uint32_t>(achse.sEmergencyErrorCode.load())});
        d.Zeile("cErrorRegister       : %02X\r\n", {static_cast<uint32_t>(achse.cErrorRegister.load())});
        d.Zeile("cKategorieError      : %02X\r\n\n ", {static_cast<uint32_t>(achse.cKategorieError.load())});
        // The device name is first copied into the local buffer, so the %s conversion reads a copy
        // of known size rather than the record field.
        TextLaden(text, k.acDeviceName);
        d.Zeile("Device-Name          : %s\r\n", {text});
        d.Zeile("wGeraeteProfilNummer : %d\r\n", {static_cast<uint32_t>(Lade(k.wGeraeteProfilNummer))});
        d.Zeile("cGeraeteProfilType   : %d\r\n", {static_cast<uint32_t>(Lade(k.cGeraeteProfilType))});
        d.Zeile("lVendorID            : %d\r\n", {Lade(k.lVendorID)});
        d.Zeile("lProductcode         : 0x%04X\r\n", {Lade(k.lProductcode)});
        // Each version is loaded once and printed twice, in decimal and in hex, so both columns
        // show the same value.
        const uint32_t software = Lade(k.lSoftwareVersion);
        const uint32_t firmware = Lade(k.lFirmwareMainVersion);
        const uint32_t custom = Lade(k.CustomVersion);
        const uint32_t release = Lade(k.lKmRelease);
        d.Zeile("lSoftwareVersion     : %d - 0x%08X\r\n", {software, software});
        d.Zeile("lFirmwareMainVersion : %d - 0x%08X\r\n", {firmware, firmware});
        d.Zeile("CustomVersion        : %d - 0x%08X\r\n", {custom, custom});
        d.Zeile("lKmRelease           : %d - 0x%08X\r\n", {release, release});
        TextLaden(text, k.acManufacturerSoftwareVersion);
        d.Zeile("acManufacturerSoftwareVersion : %s\r\n", {text});
    }
    // Appends ETX and the closing bytes, then returns the shared reply buffer PcAntwortPuffer.
    return d.Abschluss();
}

char* CanIoDiagnoseSenden() {
    // Writes the same frame as the axis dump; only the global lost-message count comes before the
    // node sections.
    tDumpSchreiber d;
    d.Zeile("lAnzahlCanLostMessage              : %d\r\n", {lAnzahlCanLostMessage.load()});
    char text[KNOTEN_TEXT_LAENGE];
    // Starts at record 16. The heading shows r + 1, so record 16 is headed IO-ID17.
    for (int32_t r = 16; r < ANZAHL_KNOTEN; ++r) {
        const tMCSD& k = atMCSD[r];
        // The safety-relay record gets its own heading, showing KNOTEN_ID_SICHERHEITSRELAIS in
        // place of r + 1.
        if (r == KNOTEN_INDEX_SICHERHEITSRELAIS)
            d.Zeile("\n\n--IO-ID%d-  PNOZmulti2  - - - - - - - - - - - - - - - - - -\r\n", {KNOTEN_ID_SICHERHEITSRELAIS});
        else
            d.Zeile("\n\n--IO-ID%d-  -  -  - - - - - - - - - - - - - - - - - - - - -\r\n", {r + 1});
        // The status is read once, so the number and its name on the same line always agree.
        const int32_t zustand = k.lAktionUndKommunikationStatus.load();
        d.Zeile("IO->lAktionUndKommunikationStatus : %d %s\r\n", {zustand, IoZustandsName(zustand)});
        d.Zeile("lAnzahlWiederholenDaSdoPdoTimeout    : %d\r\n", {k.lAnzahlWiederholenDaSdoPdoTimeout.load()});
        d.Zeile("IO->lSDOSubStep                   : %d\r\n", {k.lSDOSubStep.load()});
        d.Zeile("IO->bPruefeObSlaveDa              : %d\r\n", {I(k.bPruefeObSlaveDa.load())});
        d.Zeile("IO->bStarteInitialisierung        : %d\r\n", {I(k.bStarteInitialisierung.load())});
        ByteReihe(d, "SendDataError   : ", k.acSendDataError, "\r\n");
        ByteReihe(d, "AntwortDataError: ", k.acAntwortDataError, "\r\n");
        TextLaden(text, k.acDeviceName);
        d.Zeile("Device-Name          : %s\r\n", {text});
        d.Zeile("wGeraeteProfilNummer : %d\r\n", {static_cast<uint32_t>(Lade(k.wGeraeteProfilNummer))});
        d.Zeile("cGeraeteProfilType   : %d\r\n", {static_cast<uint32_t>(Lade(k.cGeraeteProfilType))});
        d.Zeile("lVendorID            : %d\r\n\n", {Lade(k.lVendorID)});
        // Loads a 16-bit count and widens it for the %d argument.
        const auto w = [](const uint16_t& wert) { return static_cast<uint32_t>(Lade(wert)); };
        // The string is split after the hex escape because an escape takes in every following hex
        // digit; joined, the c and e of the next letters would become part of it.
        d.Zeile("dig.Eingangsbl\xF6" "cke : %d\r\n", {w(k.wAnzahlDigitalEinBloecke)});
        d.Zeile("dig.Ausgangsbl\xF6" "cke : %d\r\n", {w(k.wAnzahlDigitalAusBloecke)});
        d.Zeile("dig.16Bit-EinBl\xF6" "cke: %d\r\n", {w(k.wAnzahl16BitEinBloecke)});
        d.Zeile("dig.16Bit-AusBl\xF6" "cke: %d\r\n", {w(k.wAnzahl16BitAusBloecke)});
        d.Zeile("ana.Eingangsbl\xF6" "cke : %d\r\n", {w(k.wAnzahlAdWandler)});
        d.Zeile("ana.Ausgangsbl\xF6" "cke : %d\r\n", {w(k.wAnzahlDaWandler)});
        d.Zeile("6-ByteSonder-KL    : %d\r\n", {w(k.wAnzahlSonderklemmen)});
        d.Zeile("6-ByteSonderKl(1.) : %d\r\n", {w(k.wSonderklemme1Typ)});
        d.Zeile("6-BytesonderKl(2.) : %d\r\n", {w(k.wSonderklemme2Typ)});
        // The leading newline sets the emergency row apart from the block counts. Its trailing
        // blank indents the next line, as do the trailing blanks of the three lines after it.
        ByteReihe(d, "\nEmergencyError  : ", k.acEmergencyError, "\r\n ");
        d.Zeile("lTime_CAN_ERROR_HEARTBEAT_TIME_OUT      = %d\r\n ", {k.lTime_CAN_ERROR_HEARTBEAT_TIME_OUT.load()});
        d.Zeile("lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT = %d\r\n ", {k.lStatusBei_CAN_ERROR_HEARTBEAT_TIME_OUT.load()});
        d.Zeile("lTime_CANIO_IST_INITIALISIERT           = %d\r\n ", {k.lTime_CANIO_IST_INITIALISIERT.load()});
    }
    // Closes the frame. A dump cut short at the buffer end still gets ETX, the check characters
    // and EOT, because the writer keeps that room free.
    return d.Abschluss();
}
