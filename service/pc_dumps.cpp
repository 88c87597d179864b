// The nine dumps of class 9 subcommand 104. The hardware-options file's
// selector (lDebugInfoAuswahl) chooses one; the TCP-link, file-block and
// serial-port dumps take their number from lDebugInfoIndex and fall back to
// the first link, slot or port for any number outside the range (the reader
// saturates an overlong number, so it is simply out of range here).
#include "service/pc_dumps.h"

#include <cstring>

#include "can/driver.h"
#include "can/node_record.h"
#include "channels/modbus_client.h"
#include "channels/serial.h"
#include "channels/tcp_links.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/console.h"
#include "core/texts.h"
#include "devices/devices.h"
#include "interpreter/envelope.h"
#include "interpreter/file_block.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "service/dump_writer.h"

namespace {

// The callback set given by ModbusDiagnoseRegistrieren. It starts value-initialised, so until
// registration every wrapper below falls back: -1 for the counts, an empty slot view, and an empty
// status text.
tModbusDiagnoseQuelle ModbusQuelle{};

// The number of lDebugInfoIndex when it lies in 1..hoechste, else 1.
int32_t IndexOderErster(int32_t hoechste) {
    // Example with hoechste 64: an index of 7 gives 7, while 0 or 65 gives 1. The result is
    // 1-based, so callers subtract 1 for the array.
    const int32_t n = lDebugInfoIndex.load();
    return (n >= 1 && n <= hoechste) ? n : 1;
}

// A hex row of `anzahl` bytes with `umbruch` after every `alle`-th byte
// (alle 0: none).
template <typename Byte>
void HexZeile(tDumpSchreiber& d, const Byte* bytes, int anzahl, int alle, const char* umbruch) {
    // Example with anzahl 60 and alle 20: a break follows bytes 20, 40 and 60, giving three rows
    // of 20. When anzahl is a multiple of alle, the last byte is also followed by a break.
    for (int i = 0; i < anzahl; ++i) {
        d.Hex(static_cast<uint8_t>(Lade(bytes[i])));
        if (alle > 0 && (i + 1) % alle == 0) d.Zeile(umbruch);
    }
}
// For an array of std::atomic elements this more specialised overload wins, and each byte is read
// with load() instead of Lade.
template <typename Byte>
void HexZeile(tDumpSchreiber& d, const std::atomic<Byte>* bytes, int anzahl, int alle, const char* umbruch) {
    for (int i = 0; i < anzahl; ++i) {
        d.Hex(static_cast<uint8_t>(bytes[i].load()));
        if (alle > 0 && (i + 1) % alle == 0) d.Zeile(umbruch);
    }
}

// A null text pointer becomes the empty string, so a %s row never receives null.
const char* TextOderLeer(const std::atomic<const char*>& t) {
    const char* s = t.load();
    return s != nullptr ? s : "";
}

// A name-table row, "?" for a value outside the table.
const char* NameOderFrage(const char* name) { return (name != nullptr && name[0] != 0) ? name : "?"; }

// -1 stands for "no source registered", because the callback is called only when it is set.
int32_t FreierServerVorhanden() {
    return ModbusQuelle.freierServerVorhanden != nullptr ? ModbusQuelle.freierServerVorhanden() : -1;
}
int32_t FreieServer() { return ModbusQuelle.freieServer != nullptr ? ModbusQuelle.freieServer() : -1; }
// If there is no callback or the callback returns false, the view is reset to a value-initialised
// one. Anything the callback wrote before failing is discarded, and the slot prints with zero
// fields.
tModbusSlotSicht Slot(int slot) {
    tModbusSlotSicht s{};
    if (ModbusQuelle.slot == nullptr || !ModbusQuelle.slot(slot, s)) s = tModbusSlotSicht{};
    return s;
}

// Four lines per slot. These rows end with "\n" alone, unlike the "\r\n" rows of the other dumps.
void SlotZeilen(tDumpSchreiber& d, int slot) {
    const tModbusSlotSicht s = Slot(slot);
    const tAdressText adresse(s.ipAdresse);
    d.Zeile("[%d].ThreadAktiviert   = %d\n", {slot, s.threadAktiviert});
    d.Zeile("[%d].lIpAdresse        = %s:%d\n", {slot, adresse.text, s.port});
    d.Zeile("[%d].newsockfd         = %d\n", {slot, s.newsockfd});
    d.Zeile("[%d].bIsConnected      = %d\n\n", {slot, s.isConnected});
}

// ---- envelope curves ------------------------------------------------------------------------------------

float SkalierungsFaktor(const tHuellkurve& h) {
    // A negative register number selects the curve's constant. Otherwise the factor is read from R
    // register r: r = 5 reads RRegister[5]. A missing register array or r >= ANZAHL_R_REGISTER
    // yields 0.
    const int32_t r = h.lSkalierungsRegister.load();
    if (r < 0) return h.fSkalierungsKonstante.load();
    if (RRegister == nullptr || r >= ANZAHL_R_REGISTER) return 0.0f;
    return Lade(RRegister[r]);
}

// Curve 0 is printed 10 wide and curve 1 30 wide, so the two curves form two columns.
void ZweiSpalten(tDumpSchreiber& d, const char* name, int32_t a, int32_t b) {
    d.Zeile("%s%10d %30d\r\n", {name, a, b});
}
void ZweiSpaltenFloat(tDumpSchreiber& d, const char* name, float a, float b) {
    // Uses the same widths, 10 and 30, as ZweiSpalten, so float rows line up with the integer
    // rows.
    const tFloatText ta(a, 10), tb(b, 30);
    d.Zeile("%s%s %s\r\n", {name, ta.text, tb.text});
}

}  // namespace

// The whole callback set is copied, so a later registration replaces every pointer of the earlier
// one.
void ModbusDiagnoseRegistrieren(const tModbusDiagnoseQuelle& quelle) { ModbusQuelle = quelle; }

// Only curves 0 and 1 appear in the two-column header and result parts. The per-curve block in
// between runs over all ANZAHL_HUELLKURVEN curves.
char* DiagnoseHuellkurve() {
    tDumpSchreiber d;
    const tHuellkurve& h0 = atHuellkurve[0];
    const tHuellkurve& h1 = atHuellkurve[1];
    d.Zeile("Huellkurven-Daten\r\n");
    ZweiSpalten(d, "lStatus               = ", h0.lStatus.load(), h1.lStatus.load());
    ZweiSpalten(d, "bErfasseUndBearbeite  = ", h0.bErfasseUndBearbeite.load(), h1.bErfasseUndBearbeite.load());
    ZweiSpalten(d, "lEventType            = ", h0.lEventType.load(), h1.lEventType.load());
    ZweiSpalten(d, "lEventNummer          = ", h0.lEventNummer.load(), h1.lEventNummer.load());
    ZweiSpaltenFloat(d, "fEventDelta           = ", h0.fEventDelta.load(), h1.fEventDelta.load());
    ZweiSpalten(d, "lMesswertType         = ", h0.lMesswertType.load(), h1.lMesswertType.load());
    ZweiSpalten(d, "lMesswertNummer       = ", h0.lMesswertNummer.load(), h1.lMesswertNummer.load());
    // The factor is resolved through SkalierungsFaktor, so a register-based factor shows the
    // register's current value.
    ZweiSpaltenFloat(d, "MW..Skalierungsfaktor = ", SkalierungsFaktor(h0), SkalierungsFaktor(h1));
    ZweiSpalten(d, "bPositiveEventRichtung= ", h0.bPositiveEventRichtung.load(), h1.bPositiveEventRichtung.load());

    for (int k = 0; k < ANZAHL_HUELLKURVEN; ++k) {
        const tHuellkurve& h = atHuellkurve[k];
        // The heading number is 1-based: curve index 0 is shown as [1].
        d.Zeile(":::::Huellkurven-Daten[%d]\r\n", {k + 1});
        d.Zeile("-----H\xFCllkurve:\r\n");
        d.Zeile("lAnzahlHuellkurvenSegmente   = %d\r\n", {h.lAnzahlHuellkurvenSegmente.load()});
        // Always the first five segments and ten points, whatever the counts:
        // one line of `anzahl` floats, `wert` of each element.
        const auto floatZeile = [&](const char* name, const auto* elemente, int anzahl, auto wert) {
            d.Zeile(name);
            for (int i = 0; i < anzahl; ++i) {
                // Each value is formatted 10 wide with no separator, matching the integer OK row
                // below.
                const tFloatText t(wert(elemente[i]), 10);
                d.Zeile("%s", {t.text});
            }
            d.Zeile("\r\n");
        };
        // Fixes the element array and the count of 5. Each lambda passed in only chooses which
        // segment field is read.
        const auto segmentZeile = [&](const char* name, auto wert) { floatZeile(name, h.atSegment, 5, wert); };
        segmentZeile("fXEventPositionAnfang : ", [](const tHuellkurvenSegment& s) { return Lade(s.fXEventPositionAnfang); });
        segmentZeile("fXEventPositionEnde   : ", [](const tHuellkurvenSegment& s) { return Lade(s.fXEventPositionEnde); });
        segmentZeile("Max.fSteigung         : ", [](const tHuellkurvenSegment& s) { return Lade(s.Max.fSteigung); });
        segmentZeile("Max.fVerschiebung     : ", [](const tHuellkurvenSegment& s) { return Lade(s.Max.fVerschiebung); });
        segmentZeile("Min.fSteigung         : ", [](const tHuellkurvenSegment& s) { return Lade(s.Min.fSteigung); });
        segmentZeile("Min.fVerschiebung     : ", [](const tHuellkurvenSegment& s) { return Lade(s.Min.fVerschiebung); });
        // The same for the measurement points, with a fixed count of 10.
        const auto punktZeile = [&](const char* name, auto wert) { floatZeile(name, h.Messwert, 10, wert); };
        punktZeile("\r\nMesswert.X   : ", [](const tMesswert& m) { return m.X.load(); });
        punktZeile("Messwert.Ymax: ", [](const tMesswert& m) { return m.Ymax.load(); });
        punktZeile("Messwert.Y   : ", [](const tMesswert& m) { return m.Y.load(); });
        punktZeile("Messwert.Ymin: ", [](const tMesswert& m) { return m.Ymin.load(); });
        d.Zeile("OK          : ");
        // The OK flags are widened to int32_t and printed 10 wide, under the point columns above.
        for (int p = 0; p < 10; ++p) d.Zeile("%10d", {static_cast<int32_t>(h.Messwert[p].OK.load())});
        d.Zeile("\r\n");
        d.Zeile("\r\n");
    }

    d.Zeile("-----\r\n");
    ZweiSpalten(d, "lAnzahlMesswertpunkte        = ", h0.lAnzahlMesswertpunkte.load(), h1.lAnzahlMesswertpunkte.load());
    ZweiSpaltenFloat(d, "fEventXWert                  = ", h0.fEventXWert.load(), h1.fEventXWert.load());
    ZweiSpaltenFloat(d, "fEventXWertNaechsteErfassung = ", h0.fEventXWertNaechsteErfassung.load(),
                     h1.fEventXWertNaechsteErfassung.load());
    ZweiSpalten(d, "lAktuelleSegmentNummer       = ", h0.lAktuelleSegmentNummer.load(), h1.lAktuelleSegmentNummer.load());
    d.Zeile("-----\r\n");
    ZweiSpalten(d, "bErgebnisOK                  = ", h0.bErgebnisOK.load(), h1.bErgebnisOK.load());
    ZweiSpalten(d, "bErgebnisMaxUeberschritten   = ", h0.bErgebnisMaxUeberschritten.load(),
                h1.bErgebnisMaxUeberschritten.load());
    ZweiSpalten(d, "bErgebnisMinUnterschritten   = ", h0.bErgebnisMinUnterschritten.load(),
                h1.bErgebnisMinUnterschritten.load());
    ZweiSpaltenFloat(d, "fYMaxGroessteAbweichung      = ", h0.fYMaxGroessteAbweichung.load(),
                     h1.fYMaxGroessteAbweichung.load());
    ZweiSpaltenFloat(d, "fYMinGroessteAbweichung      = ", h0.fYMinGroessteAbweichung.load(),
                     h1.fYMinGroessteAbweichung.load());
    // The indices are stored 0-based and printed 1-based: a stored 0 prints as 1.
    ZweiSpalten(d, "lIndexMaxGroessteAbweichung  = ", h0.lIndexMaxGroessteAbweichung.load() + 1,
                h1.lIndexMaxGroessteAbweichung.load() + 1);
    ZweiSpalten(d, "lIndexMinGroessteAbweichung  = ", h0.lIndexMinGroessteAbweichung.load() + 1,
                h1.lIndexMinGroessteAbweichung.load() + 1);
    return d.Abschluss();
}

char* DiagnoseRfid() {
    tDumpSchreiber d;
    // Node record index 32 is shown as ID 33 in the labels below. The device is entry 0 of
    // RFIDGeraetData.
    const tMCSD& k = atMCSD[32];
    const tRFIDGeraet& g = RFIDGeraetData[0];
    // This counter is printed before the device heading.
    d.Zeile("lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING = %d\r\n", {lAnzahlUnbekannteCAN_IRQ_NODE_GUARDING.load()});
    d.Zeile("===== RFID - IFM - ID33 \r\n");
    d.Zeile("CAN->[33].cHeartbeatAntwortData     = %d\r\n", {static_cast<int32_t>(k.cHeartbeatAntwortData.load())});
    d.Zeile("CAN->[33].cHeartbeatEmpfangen       = %d\r\n", {static_cast<int32_t>(k.cHeartbeatEmpfangen.load())});
    d.Zeile("CAN->[33].lType                     = %d\r\n", {k.lType.load()});
    d.Zeile("RFIDGeraetData[RFID_GERAET_1].lType = %d\r\n", {g.lType.load()});
    d.Zeile("-----\r\n");
    d.Zeile("->lStatus . . . . . . . . . . . . . = %d\r\n", {g.lStatus.load()});
    d.Zeile("->bStatusPowerEnabled . . . . . . . = %d\r\n", {static_cast<int32_t>(g.bStatusPowerEnabled.load())});
    d.Zeile("->bStatusAntennaEnanbled  . . . . . = %d\r\n", {static_cast<int32_t>(g.bStatusAntennaEnanbled.load())});
    d.Zeile("->bStatusTagPresent . . . . . . . . = %d\r\n", {static_cast<int32_t>(g.bStatusTagPresent.load())});
    d.Zeile("->bStatusReadOrWriteBusy  . . . . . = %d\r\n", {static_cast<int32_t>(g.bStatusReadOrWriteBusy.load())});
    d.Zeile("->bStatusFrontedErrorDetected . . . = %d\r\n",
            {static_cast<int32_t>(g.bStatusFrontedErrorDetected.load())});
    d.Zeile("->bStatusBufferOverflowDetected . . = %d\r\n",
            {static_cast<int32_t>(g.bStatusBufferOverflowDetected.load())});
    d.Zeile("->ucReadError . . . . . . . . . . . = %d\r\n", {static_cast<int32_t>(g.ucReadError.load())});
    d.Zeile("->ucWriteError  . . . . . . . . . . = %d\r\n", {static_cast<int32_t>(g.ucWriteError.load())});
    d.Zeile("->ucTagError  . . . . . . . . . . . = %d\r\n", {static_cast<int32_t>(g.ucTagError.load())});
    d.Zeile("->bEmergencyEmpfangen . . . . . . . = %d\r\n", {static_cast<int32_t>(g.bEmergencyEmpfangen.load())});
    // The error code is padded to 4 hex digits; the two register bytes below are padded to 2.
    d.Zeile("->sEmergencyErrorCode . . . . . . . = %04X\r\n", {static_cast<uint32_t>(g.sEmergencyErrorCode.load())});
    d.Zeile("->cErrorRegister . .  . . . . . . . = %02X\r\n", {static_cast<uint32_t>(g.cErrorRegister.load())});
    d.Zeile("->cManufacturerErrorCode  . . . . . = %02X\r\n", {static_cast<uint32_t>(g.cManufacturerErrorCode.load())});
    d.Zeile("UID[]:\r\n  ");
    // alle is 0, so the UID prints as one unbroken run of hex bytes.
    HexZeile(d, g.UID, RFID_UID_LAENGE, 0, "");
    d.Zeile("\r\n");
    d.Zeile("\r\n");
    d.Zeile("ReadWriteData[]:\r\n  ");
    HexZeile(d, g.ReadWriteData, 24, 8, "\r\n  ");
    d.Zeile("\r\n");
    return d.Abschluss();
}

char* DiagnoseTcpl() {
    tDumpSchreiber d;
    // The array index is nummer - 1, and the heading shows it 0-based. An index of 3 dumps TCPL[2]
    // under "TCPL[2]"; an out-of-range index dumps TCPL[0].
    const int32_t nummer = IndexOderErster(ANZAHL_TCPL);
    const tTcpl& t = TCPL[nummer - 1];
    const int32_t position = nummer - 1;
    d.Zeile("TCPL[%d].SEND.DATA[] (hex)\r\n", {position});
    // Always the first 60 bytes of each buffer, in three rows of 20.
    HexZeile(d, t.acSendeDaten, 60, 20, "\r\n");
    d.Zeile("\r\n");
    d.Zeile("\r\n");
    d.Zeile("TCPL[%d].RECEIVE.DATA[] (hex)\r\n", {position});
    HexZeile(d, t.acEmpfangsDaten, 60, 20, "\r\n");
    d.Zeile("\r\n");
    const tAdressText adresse(t.lIpAdresse.load());
    d.Zeile("lIpAdresse - wIPPort      = %s - %d\r\n", {adresse.text, t.wIPPort.load()});
    d.Zeile("hClientThread             = 0x%08X\r\n", {t.hClientThread.load()});
    d.Zeile("hServerThread             = 0x%08X\r\n", {t.hServerThread.load()});
    // No socket is shown as 0, the number of none.
    const tSocket sock = t.Sock.load();
    d.Zeile("Sock                      = %d\r\n", {sock == KEIN_SOCKET ? 0 : static_cast<int32_t>(sock)});
    d.Zeile("\r\n");
    // A type or status with no name, or an empty one, prints as "?".
    d.Zeile("lTcplType                 = %s\r\n", {NameOderFrage(TcplTypName(t.lTcplType.load()))});
    d.Zeile("lStatusClient             = %s\r\n", {NameOderFrage(TcplStatusName(t.lStatusClient.load()))});
    d.Zeile("lStatusSever              = %s\r\n", {NameOderFrage(TcplStatusName(t.lStatusSever.load()))});
    d.Zeile("bMacheConnect             = %d\r\n", {static_cast<int32_t>(t.bMacheConnect.load())});
    d.Zeile("bMacheConnectInBearbeitun = %d\r\n", {static_cast<int32_t>(t.bMacheConnectInBearbeitun.load())});
    d.Zeile("bMacheServStart           = %d\r\n", {static_cast<int32_t>(t.bMacheServStart.load())});
    d.Zeile("bMacheServStartInBearbeit = %d\r\n", {static_cast<int32_t>(t.bMacheServStartInBearbeit.load())});
    d.Zeile("bIstConnected             = %d\r\n", {static_cast<int32_t>(t.bIstConnected.load())});
    d.Zeile("bTcplSende                = %d\r\n", {static_cast<int32_t>(t.bTcplSende.load())});
    d.Zeile("bTcplZeichenEmpfangen     = %d\r\n", {static_cast<int32_t>(t.bTcplZeichenEmpfangen.load())});
    d.Zeile("lAnzahlZeichenEmpfangen   = %d\r\n", {t.lAnzahlZeichenEmpfangen.load()});
    d.Zeile("\r\n");
    d.Zeile("lFehler.Zeile             = %d\r\n", {t.lFehlerZeile.load()});
    d.Zeile("lFehler                   = %d\r\n", {t.lFehler.load()});
    // The error texts go through TextOderLeer, so a text not yet set prints as empty.
    d.Zeile("acFehlerText              = %s\r\n", {TextOderLeer(t.acFehlerText)});
    d.Zeile("lFehlerSend               = %d\r\n", {t.lFehlerSend.load()});
    d.Zeile("acFehlerTextSend          = %s\r\n", {TextOderLeer(t.acFehlerTextSend)});
    d.Zeile("lFehlerReceive            = %d\r\n", {t.lFehlerReceive.load()});
    d.Zeile("acFehlerTextReceive       = %s\r\n", {TextOderLeer(t.acFehlerTextReceive)});
    return d.Abschluss();
}

char* DiagnoseModbusClient() {
    tDumpSchreiber d;
    // Only the first three client records appear here, each with its IP as a raw 8-digit hex word.
    for (int32_t n = 0; n < 3; ++n) {
        const tClientModbusTcp& r = ClientModbusTcpData[n];
        d.Zeile("ClientModbusTcpData[%d].bThreadFuerBearbeitungAktiv = %d\r\n",
                {n, static_cast<int32_t>(r.bThreadFuerBearbeitungAktiv.load())});
        d.Zeile("ClientModbusTcpData[%d].lIpAdresse    = %08X:%d\r\n", {n, r.lIpAdresse.load(), r.lPort.load()});
        d.Zeile("ClientModbusTcpData[%d].bIstConnected = %d\r\n", {n, static_cast<int32_t>(r.bIstConnected.load())});
        d.Zeile("ClientModbusTcpData[%d].Sendbuffer\r\n", {n});
        // 40 bytes of each buffer, in two rows of 20.
        HexZeile(d, r.Sendbuffer, 40, 20, "\r\n");
        d.Zeile("\r\n");
        d.Zeile("ClientModbusTcpData[%d].Empfangsbuffer\r\n", {n});
        HexZeile(d, r.Empfangsbuffer, 40, 20, "\r\n");
        d.Zeile("\r\n");
        d.Zeile("lFehler.Code            = %d\r\n", {r.lFehlerCode.load()});
        d.Zeile("lFehler.Zeile           = %d\r\n", {r.lFehlerZeile.load()});
        d.Zeile("acFehlerText            = %s\r\n", {TextOderLeer(r.acFehlerText)});
        d.Zeile("\r\n\n");
    }
    return d.Abschluss();
}

char* DiagnoseModbusServer() {
    tDumpSchreiber d;
    // The buffer starts zero-filled, so with no registered source, or a source that writes
    // nothing, the status prints as empty.
    char status[256] = {};
    if (ModbusQuelle.statusText != nullptr) ModbusQuelle.statusText(status, sizeof status);
    d.Zeile("strInfoThreadServerDataTCPModbusKommunikation = %s\n\n", {status});
    d.Zeile("TCPModbusFreierServerVorhanden() = %d\n", {FreierServerVorhanden()});
    d.Zeile("TCPModbusFreieServer()           = %d\n\n", {FreieServer()});
    // Six server slots here; DiagnoseServerClientModbus shows four and DiagnoseBedienkonsole two.
    for (int s = 0; s < 6; ++s) SlotZeilen(d, s);
    return d.Abschluss();
}

char* DiagnoseServerClientModbus() {
    tDumpSchreiber d;
    d.Zeile("TCPModbusFreierServerVorhanden() = %d\n", {FreierServerVorhanden()});
    d.Zeile("TCPModbusFreieServer()           = %d\n", {FreieServer()});
    for (int s = 0; s < 4; ++s) SlotZeilen(d, s);
    // Five client records, each with its cycle counter and a dotted address, unlike the hex form
    // in DiagnoseModbusClient.
    for (int32_t n = 0; n < 5; ++n) {
        const tClientModbusTcp& r = ClientModbusTcpData[n];
        const tAdressText adresse(r.lIpAdresse.load());
        d.Zeile("ClientModbusTcpData[%d].bThreadFuerBearbeitungAktiv = %d : %d\r\n",
                {n, static_cast<int32_t>(r.bThreadFuerBearbeitungAktiv.load()), r.lZyklusZaehler.load()});
        d.Zeile("ClientModbusTcpData[%d].lIpAdresse                  = %s:%d\r\n", {n, adresse.text, r.lPort.load()});
        d.Zeile("ClientModbusTcpData[%d].bIstConnected               = %d\r\n",
                {n, static_cast<int32_t>(r.bIstConnected.load())});
        d.Zeile("ClientModbusTcpData[%d].bMacheTransfer              = %d\r\n",
                {n, static_cast<int32_t>(r.bMacheTransfer.load())});
        d.Zeile("ClientModbusTcpData[%d].bTransferGemacht            = %d\r\n",
                {n, static_cast<int32_t>(r.bTransferGemacht.load())});
        d.Zeile("ClientModbusTcpData[%d].lStatus                     = %d\r\n", {n, r.lStatus.load()});
        d.Zeile("ClientModbusTcpData[%d].lFehler.Code                = %d\r\n\n", {n, r.lFehlerCode.load()});
    }
    return d.Abschluss();
}

char* DiagnoseFileData() {
    tDumpSchreiber d;
    // Slot numbers run 1..64. The heading shows the 1-based n, while the array index is n - 1.
    const int32_t n = IndexOderErster(64);
    const tAutomatikFile& f = atAblauf[n - 1].Datei;
    d.Zeile("TVX-ABLAUF[%d].FILE.USB - Daten\r\n", {n});
    // The read-buffer pointer is read once. If it is null, only the heading is written.
    const char* puffer = f.pLesePuffer.load();
    if (puffer != nullptr) {
        char name[DATEI_NAME_GROESSE];
        // Copies the name field into a local buffer of DATEI_NAME_GROESSE before printing.
        TextFeldLaden(name, f.Dateiname, sizeof name);
        d.Zeile("Dateiname             : %s\r\n", {name});
        d.Zeile("bFileIstGeoeffnet     : %d\r\n", {static_cast<int32_t>(f.bFileIstGeoeffnet.load())});
        d.Zeile("bAktionInBearbeitung  : %d\r\n", {static_cast<int32_t>(f.bAktionInBearbeitung.load())});
        d.Zeile("lAnzahlZeilen         : %d\r\n", {f.lAnzahlZeilen.load()});
        const int32_t nr = f.lFehler.Nr.load();
        d.Zeile("lFehler.Nr            : %d\r\n", {nr});
        // A system error text is looked up only for a nonzero number; 0 prints an empty text
        // field.
        if (nr != 0)
            d.Zeile("lFehler.Text          : %s\r\n", {HoleSystemFehlertext(nr)});
        else
            d.Zeile("lFehler.Text          : \r\n");
        d.Zeile("\r\nHEX[120]:\r\n");
        // The first 120 buffer bytes print in hex, 6 rows of 20.
        HexZeile(d, puffer, 120, 20, "\r\n");
        d.Zeile("\r\nASCII[...]:\r\n");
        // 200 bytes are shown as characters. Bytes 10..126 pass through and all others become a
        // space: 0x0A and 0x0D stay line breaks, while 0x09 and 0x7F print as spaces.
        for (int i = 0; i < 200; ++i) {
            const uint8_t c = static_cast<uint8_t>(Lade(puffer[i]));
            d.Zeichen((c >= 10 && c <= 126) ? static_cast<char>(c) : ' ');
        }
    }
    return d.Abschluss();
}

char* DiagnoseRs232Com() {
    tDumpSchreiber d;
    // n is the 1-based port number, shown both as the array index and as the COM number.
    const int32_t n = IndexOderErster(SER_PORTS);
    const tSerielleSchnittStelle& s = SerielleSchnittStelle[n - 1];
    d.Zeile("SerielleSchnittStelle[%d] / COM[%d].cEmpfangsBuffer\r\n", {n, n});
    // The whole receive buffer of SER_PUFFER bytes prints in rows of 20.
    HexZeile(d, s.cEmpfangsBuffer, SER_PUFFER, 20, "\r\n");
    d.Zeile("\r\n---\r\n");
    d.Zeile("lEmpfangEndeKennungsArt     : %d\r\n", {s.lEmpfangEndeKennungsArt.load()});
    d.Zeile("lEndeKennungAnzahlZeichen   : %d\r\n", {s.lEndeKennungAnzahlZeichen.load()});
    d.Zeile("cEndeKennungZeichen         : %d\r\n", {static_cast<int32_t>(s.cEndeKennungZeichen.load())});
    d.Zeile("lEmpfangAnzahlZeichen       : %d\r\n", {s.lEmpfangAnzahlZeichen.load()});
    d.Zeile("lAnzahlWaitCommEvent        : %d\r\n", {s.lAnzahlWaitCommEvent.load()});
    d.Zeile("bEmpfangEndeErreicht        : %d\r\n", {static_cast<int32_t>(s.bEmpfangEndeErreicht.load())});
    return d.Abschluss();
}

char* DiagnoseBedienkonsole() {
    tDumpSchreiber d;
    // Only the first two server slots are shown, with the same fallback to an empty view as
    // SlotZeilen.
    for (int32_t s = 0; s < 2; ++s) {
        const tModbusSlotSicht v = Slot(s);
        const tAdressText adresse(v.ipAdresse);
        d.Zeile("TCPModbusThreadServerArrayData[%d].newsockfd .......: %d\r\n", {s, v.newsockfd});
        d.Zeile("TCPModbusThreadServerArrayData[%d].lIpAdresse ......: %s\r\n", {s, adresse.text});
        d.Zeile("TCPModbusThreadServerArrayData[%d].ThreadAktiviert .: %d\r\n", {s, v.threadAktiviert});
    }
    d.Zeile("\r\n");
    // The titles are indexed by k, so BedienkonsoleData[0..2] each get their heading.
    static constexpr const char* TITEL[3] = {"BedienkonsoleData[BEDIENKONSOLE_SYSTEM]\r\n",
                                             "BedienkonsoleData[BEDIENKONSOLE_ERWEITERUNG_1]\r\n",
                                             "BedienkonsoleData[BEDIENKONSOLE_ERWEITERUNG_2]\r\n"};
    for (int k = 0; k < 3; ++k) {
        const tBedienkonsole& b = BedienkonsoleData[k];
        const tAdressText adresse(b.lIpAdresse.load());
        d.Zeile(TITEL[k]);
        d.Zeile("lIpAdresse ............................: %s\r\n", {adresse.text});
        d.Zeile("bKommunikationAktiv / lAnzahlZugriff...: %d - %d\r\n",
                {static_cast<int32_t>(b.bKommunikationAktiv.load()), b.lAnzahlZugriff.load()});
        d.Zeile("wAbbildBildNummer .....................: %d\r\n", {static_cast<uint32_t>(b.wAbbildBildNummer.load())});
        d.Zeile("wSeriellerMeldeKanal ..................: %04X\r\n",
                {static_cast<uint32_t>(b.wSeriellerMeldeKanal.load())});
        d.Zeile("wAbbildDerSprachenNummer ..............: %d\r\n",
                {static_cast<uint32_t>(b.wAbbildDerSprachenNummer.load())});
        d.Zeile("\r\n");
    }
    return d.Abschluss();
}

char* DiagnoseDumpAuswahl() {
    // Selectors 1..8 pick the dump named in each case. 0, 9 and any other value give the
    // envelope-curve dump. The text returned by the chosen dump's Abschluss is passed on
    // unchanged.
    switch (lDebugInfoAuswahl.load()) {
        case 1: return DiagnoseRfid();
        case 2: return DiagnoseTcpl();
        case 3: return DiagnoseModbusClient();
        case 4: return DiagnoseModbusServer();
        case 5: return DiagnoseServerClientModbus();
        case 6: return DiagnoseFileData();
        case 7: return DiagnoseRs232Com();
        case 8: return DiagnoseBedienkonsole();
        default: return DiagnoseHuellkurve();
    }
}
