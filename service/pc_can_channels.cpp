// The PC tool's services of the user CAN channels (class 9 subcommands 56 to
// 69): the displays of a channel's last SDO request and answer, its four PDO
// pairs and its last emergency frame; NMT commands, SDO read and write and
// RPDO send on the channel's node; and the device-profile report, which the
// operating-mode thread runs on the tool's request.
//
// The CAN-ID comes from the request's index (49..52, else code 33). A busy
// transmit object 7 is answered with code 21, a sent request with the status
// reply.
#include "service/pc_can_channels.h"

#include <cstring>

#include "can/user_channels.h"
#include "core/cycle_counters.h"
#include "core/texts.h"
#include "core/operating_state.h"
#include "platform/platform.h"
#include "service/pc_protocol.h"

namespace {

constexpr uint32_t PC_CODE_CAN_ID = 33;
constexpr uint8_t SDO_LESEN = 0x40;
constexpr uint8_t SDO_SCHREIBEN = 0x23;
// The device-profile report waits this many 10-ms ticks for the answer.
constexpr uint32_t PROFIL_WARTEZEIT = 100;

bool Schreiben() { return PcAuftrag.bSchreiben.load() != 0; }

// The channel of the request's CAN-ID; null after the code-33 reply.
tCanKanal* KanalDerAnfrage() {
    tCanKanal* kanal = CanKanalVonCanId(PcAuftrag.lIndex.load());
    if (kanal == nullptr) PcAntwortFehler(0, PC_CODE_CAN_ID);
    return kanal;
}

// The reply of a sender: 0 the status reply, 1 (object 7 busy) code 21.
// Returns 0 when sent, 1 when refused.
int32_t SendeErgebnis(int32_t ergebnis) {
    if (ergebnis != 0) {
        PcAntwortFehler(0, PC_CODE_NICHT_MOEGLICH);
        return 1;
    }
    PcAntwortStatus(0);
    return 0;
}

void Text(const char* format, std::initializer_list<tTextArg> argumente) {
    char zeile[160];
    TextFormatieren(zeile, sizeof zeile, format, argumente);
    PcAntwortText(zeile);
}

// Eight items of a buffer whose recorded length is n: the first n bytes plain,
// the stale rest in parentheses.
void Puffer(const uint8_t* daten, uint8_t n) {
    for (int i = 0; i < 8; ++i) Text(i < n ? " %02X " : "(%02X)", {static_cast<int32_t>(daten[i])});
}

// A display of the request's channel: SOH "0000" STX, the body, ETX, check
// characters, EOT. 0 after the reply, 1 after the code-33 reply.
template <typename Koerper>
int32_t Anzeige(Koerper koerper) {
    const tCanKanal* kanal = KanalDerAnfrage();
    if (kanal == nullptr) return 1;
    PcEmpfangZuruecksetzen();
    PcAntwortBeginn();
    koerper(*kanal);
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
    return 0;
}

// The nibble-pair byte at character pair i of the request text, or -1 when
// the text ends before it.
int32_t TextByte(const char* text, size_t i) {
    for (size_t k = 0; k < 2 * i + 2; ++k) {
        const char c = text[k];
        if (c == 0 || c == PC_ETX) return -1;
    }
    return static_cast<int32_t>(PcNibble2Lesen(text + 2 * i));
}

// Subcommand 69: the report is run by the operating-mode thread, which
// answers; in other states than 1 and 9 code 21.
void GeraeteProfilAnfordern() {
    const uint32_t zustand = Betriebsart.load();
    if (zustand != 1 && zustand != 9) {
        PcAntwortFehler(0, PC_CODE_NICHT_MOEGLICH);
        return;
    }
    wGeraeteProfilCanId = static_cast<uint16_t>(PcAuftrag.lIndex.load() > 0xFFFF ? 0 : PcAuftrag.lIndex.load());
    bGeraeteProfilAnforderung = 1;
}

// ---- device profile ------------------------------------------------------------------------------------

void JaNein(const char* name, bool gesetzt) {
    PcAntwortText(name);
    PcAntwortText(gesetzt ? "yes\n" : "no\n");
}

void ProfilText(uint16_t profil, uint16_t zusatz) {
    static const char* const DREHGEBER[10] = {
        "single-turn absolute rotary encoder\n",
        "multi-turn absolute rotary encoder\n",
        "single-turn absolute rotary encoder with electronic turn-count\n",
        "incremental rotary encoder\n",
        "incremental rotary encoder with electronic counting\n",
        "incremental linear encoder\n",
        "incremental linear encoder with electronic counting\n",
        "absolute linear encoder\n",
        "absolute linear encoder with cycling counting\n",
        "mulit-sensor encoder interface\n",
    };
    PcAntwortText("Device Profile : ");
    switch (profil) {
        case 401:
            PcAntwortText("401 - I/O-Modules\n");
            JaNein("Digital Input  : ", (zusatz & 0x01) != 0);
            JaNein("Digital Output : ", (zusatz & 0x02) != 0);
            JaNein("Analog Input   : ", (zusatz & 0x04) != 0);
            JaNein("Analog Output  : ", (zusatz & 0x08) != 0);
            break;
        case 402:
            PcAntwortText("402 - Drives\n");
            if ((zusatz & 0x01) != 0) PcAntwortText("Freuquency Converter\n");
            if ((zusatz & 0x02) != 0) PcAntwortText("Servo Drive\n");
            if ((zusatz & 0x04) != 0) PcAntwortText("Stepper Motor\n");
            if ((zusatz & 0x80) != 0) PcAntwortText("I/O-Modul\n");
            break;
        case 403:
            PcAntwortText("403 - Human Machnie Interface (Bedienpult)\n");
            if ((zusatz & 0x01) != 0) PcAntwortText("simple HMI\n");
            if ((zusatz & 0x02) != 0) PcAntwortText("intelligent HMI\n");
            if ((zusatz & 0x04) != 0) PcAntwortText("very intelligent HMI\n");
            break;
        case 405:
            PcAntwortText("405 - Progammmable Device\n");
            break;
        case 406:
            PcAntwortText("406 - Encoder\n");
            if (zusatz >= 1 && zusatz <= 10) PcAntwortText(DREHGEBER[zusatz - 1]);
            break;
        default:
            PcAntwortText("unkwon device type");
            break;
    }
}

// RPDO n sent and TPDO n received (n = 1..4).
int32_t PdoAnzeigen(int n) {
    return Anzeige([n](const tCanKanal& k) {
        Puffer(k.acRpdoDaten[n - 1], k.acLaengen[KANAL_LAENGE_RPDO1 + 2 * (n - 1)].load());
        PcAntwortText("\n");
        Puffer(k.acTpdoDaten[n - 1], k.acLaengen[KANAL_LAENGE_TPDO1 + 2 * (n - 1)].load());
    });
}

}  // namespace

// ---- displays ----------------------------------------------------------------------------------

int32_t CanKanalSdoAnzeigen() {
    return Anzeige([](const tCanKanal& k) {
        Puffer(k.acSdoAnfrageGesendet, k.acLaengen[KANAL_LAENGE_SDO_ANFRAGE].load());
        PcAntwortText("\n");
        const uint8_t* a = k.acSdoAntwort;
        Puffer(a, k.acLaengen[KANAL_LAENGE_SDO_ANTWORT].load());
        PcAntwortText("\n");
        if (a[0] > 127) {
            Text("  %02X : %s\n", {static_cast<int32_t>(a[7]), SdoAbortFehlerklasseText(a[7])});
            Text("  %02X : %s\n", {static_cast<int32_t>(a[6]), SdoAbortFehlercodeText(a[6])});
            const uint16_t zusatz = static_cast<uint16_t>(a[4] + 256 * a[5]);
            Text("%04X : %s", {static_cast<int32_t>(zusatz), SdoAbortZusatzcodeText(zusatz)});
        } else {
            PcAntwortText("\n\n");
        }
    });
}

int32_t CanKanalPdo1Anzeigen() { return PdoAnzeigen(1); }
int32_t CanKanalPdo2Anzeigen() { return PdoAnzeigen(2); }
int32_t CanKanalPdo3Anzeigen() { return PdoAnzeigen(3); }
int32_t CanKanalPdo4Anzeigen() { return PdoAnzeigen(4); }

int32_t CanKanalEmergencyAnzeigen() {
    return Anzeige([](const tCanKanal& k) {
        const uint8_t* e = k.acEmergency;
        for (int i = 0; i < 8; ++i) Text(" %02X ", {static_cast<int32_t>(e[i])});
        PcAntwortText("\n");
        Text(" %04X\n", {static_cast<int32_t>(e[0] + 256 * e[1])});
        Text(" %02X", {static_cast<int32_t>(e[2])});
    });
}

// ---- services ------------------------------------------------------------------------------------

int32_t CanKanalNmtService(uint8_t kommando) {
    tCanKanal* kanal = KanalDerAnfrage();
    if (kanal == nullptr) return 1;
    return SendeErgebnis(CanSendeNmtKommando(kanal->wCanId, kommando));
}

// Read: the 32-bit field gives the subindex (bits 0..7), the index's high
// byte (8..15) and its low byte (16..23).
int32_t CanKanalSdoLesenService() {
    tCanKanal* kanal = KanalDerAnfrage();
    if (kanal == nullptr) return 1;
    const uint32_t feld = PcAuftrag.lWert.load();
    const auto sub = static_cast<uint8_t>(feld & 0xFF);
    const auto index = static_cast<uint16_t>(((feld >> 8) & 0xFF) << 8 | ((feld >> 16) & 0xFF));
    return SendeErgebnis(CanKanalSdoAnfordern(*kanal, SDO_LESEN, index, sub, 4, 0));
}

// Write: the 32-bit field gives the data size (bits 0..7), the index's low
// byte (8..15), its high byte (16..23) and the subindex (24..31); the value
// (second 32-bit field) goes into request bytes 4..7 most significant byte first.
int32_t CanKanalSdoSchreibenService() {
    tCanKanal* kanal = KanalDerAnfrage();
    if (kanal == nullptr) return 1;
    const uint32_t feld = PcAuftrag.lWert.load();
    const auto groesse = static_cast<uint8_t>(feld & 0xFF);
    const auto index = static_cast<uint16_t>(((feld >> 8) & 0xFF) | (((feld >> 16) & 0xFF) << 8));
    const auto sub = static_cast<uint8_t>(feld >> 24);
    const uint32_t wert = PcAuftrag.lIndex2.load();
    // Request byte 4 takes the most significant byte: stored little-endian,
    // that is the byte-swapped value.
    const uint32_t bild = (wert >> 24) | ((wert >> 8) & 0xFF00u) | ((wert << 8) & 0xFF0000u) | (wert << 24);
    return SendeErgebnis(
        CanKanalSdoAnfordern(*kanal, SDO_SCHREIBEN, index, sub, static_cast<uint8_t>(groesse + 4), bild));
}

// RPDO send: the text holds as nibble pairs the PDO number 1..4, the length
// 0..8 and that many data bytes; length 0 sends an empty frame (DLC 0). A
// number, a length or a text outside these is refused with code 21: the RPDO
// buffers hold 8 bytes.
int32_t CanKanalPdoSendenService() {
    tCanKanal* kanal = KanalDerAnfrage();
    if (kanal == nullptr) return 1;
    const char* text = PcAuftrag.pDaten;
    if (text == nullptr) {
        PcAntwortFehler(0, PC_CODE_NICHT_MOEGLICH);
        return 1;
    }
    const int32_t nummer = TextByte(text, 0);
    const int32_t laenge = TextByte(text, 1);
    if (nummer < 1 || nummer > 4 || laenge < 0 || laenge > 8) {
        PcAntwortFehler(0, PC_CODE_NICHT_MOEGLICH);
        return 1;
    }
    uint8_t daten[8] = {};
    for (int32_t i = 0; i < laenge; ++i) {
        const int32_t b = TextByte(text, static_cast<size_t>(2 + i));
        if (b < 0) {
            PcAntwortFehler(0, PC_CODE_NICHT_MOEGLICH);
            return 1;
        }
        daten[i] = static_cast<uint8_t>(b);
    }
    return SendeErgebnis(CanKanalRxPdoSenden(*kanal, nummer, daten, static_cast<uint8_t>(laenge)));
}

void PcCanKanalDienst(uint32_t sub) {
    switch (sub) {
        case 56:
        case 57:
        case 58:
        case 59:
        case 60:
        case 61:
            if (Schreiben()) {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
                return;
            }
            switch (sub) {
                case 56: CanKanalSdoAnzeigen(); return;
                case 57: CanKanalPdo1Anzeigen(); return;
                case 58: CanKanalPdo2Anzeigen(); return;
                case 59: CanKanalPdo3Anzeigen(); return;
                case 60: CanKanalPdo4Anzeigen(); return;
                default: CanKanalEmergencyAnzeigen(); return;
            }
        case 62: CanKanalNmtService(0x01); return;
        case 63: CanKanalNmtService(0x02); return;
        case 64: CanKanalNmtService(0x81); return;
        case 67: CanKanalNmtService(0x80); return;
        case 68: CanKanalNmtService(0x82); return;
        case 65:
            if (Schreiben())
                CanKanalSdoSchreibenService();
            else
                CanKanalSdoLesenService();
            return;
        case 66:
            if (!Schreiben()) {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
                return;
            }
            CanKanalPdoSendenService();
            return;
        case 69:
            if (Schreiben()) {
                PcAntwortCode(0, PC_CODE_NICHT_ERLAUBT);
                return;
            }
            return GeraeteProfilAnfordern();
        default: PcAntwortFehler(0, PC_CODE_UNBEKANNT); return;
    }
}

void CanKanalGeraeteProfilAnzeigen() {
    tCanKanal* kanal = CanKanalVonCanId(wGeraeteProfilCanId.load());
    if (kanal == nullptr) {
        PcAntwortFehler(0, PC_CODE_CAN_ID);
        return;
    }
    const int32_t gesendet = CanKanalSdoAnfordern(*kanal, SDO_LESEN, 0x1000, 0, 4, 0);
    PcAntwortBeginn();
    if (gesendet == 0) {
        // The cycle stores the answer; the wait lets it run.
        const uint32_t start = ZyklusZaehler.lZaehler10ms.load();
        while (kanal->bSdoAntwortEmpfangen.load() == 0 && ZyklusZaehler.lZaehler10ms.load() - start < PROFIL_WARTEZEIT)
            Sleep(1);
    }
    const uint8_t* a = kanal->acSdoAntwort;
    if (gesendet != 0) {
        PcAntwortText("SDO request not sent: transmit object busy");
    } else if (kanal->bSdoAntwortEmpfangen.load() == 0) {
        PcAntwortText("no answer of the device within 1 s");
    } else if (a[0] >= 0x80) {
        const uint32_t code = static_cast<uint32_t>(a[4]) | static_cast<uint32_t>(a[5]) << 8 |
                              static_cast<uint32_t>(a[6]) << 16 | static_cast<uint32_t>(a[7]) << 24;
        Text("SDO abort %08X", {static_cast<int32_t>(code)});
    } else {
        ProfilText(static_cast<uint16_t>(a[4] | a[5] << 8), static_cast<uint16_t>(a[6] | a[7] << 8));
    }
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}
