// Executors of the serial channel statements: select and open a channel, send
// texts, bytes and values, wait until the port has sent, arm a reception and
// take the received text into a STRING, a register, a marker or an output.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channels/serial.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/process_image.h"
#include "interpreter/executors.h"
#include "interpreter/operands.h"
#include "interpreter/slots.h"
#include "platform/shared.h"
#include "programs/opcodes.h"
#include "programs/store.h"

namespace {

// Sequence error codes that the executors below raise through SetzeAblaufFehlerInline; each such
// executor then returns 0.
constexpr int32_t FEHLER_KANAL_NICHT_INITIALISIERT = 526;
constexpr int32_t FEHLER_PROGRAMM_NICHT_VORHANDEN = 513;
constexpr int32_t FEHLER_COM_BELEGT = 551;
constexpr int32_t FEHLER_COM_NUMMER = 601;

// The slot of the sequence currently being stepped, looked up again on each call; its channel
// selection, own STRING and line buffer are what these executors read and write.
tAblauf& Slot() { return atAblauf[lAktuellerAblauf.load()]; }

// The slot's channel as a port index 0..3, or -1 when none is selected.
int Port() {
    // Channel numbers 1..SER_PORTS map to ports 0..SER_PORTS-1, so channel 1 gives port 0; 0 (none
    // selected), negatives and numbers above SER_PORTS give -1.
    const int16_t k = Slot().sSerKanal.load();
    return (k >= 1 && k <= SER_PORTS) ? k - 1 : -1;
}

// A 32-bit jump distance from words 4 (low) and 5 (high), e.g. b[4]=0x0010, b[5]=0 gives 16;
// returned in place of the record length when a statement jumps.
int32_t Sprungweite(const uint16_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 16));
}

// Sends n bytes on the slot's channel: the record's length, or 0 after an
// error or to try again.
int32_t Senden(const uint16_t* b, const void* daten, uint32_t n) {
    const int port = Port();
    if (port < 0) {
        SetzeAblaufFehlerInline(FEHLER_KANAL_NICHT_INITIALISIERT);
        return 0;
    }
    // The bytes go to the port's thread; while another sender hands over
    // the statement tries again in the next step.
    const int32_t r = SerielleSendenUebergeben(port, daten, n);
    // A busy port is not an error: returning 0 repeats the statement, while any other nonzero code
    // becomes the sequence error.
    if (r == SER_SENDEN_BESETZT) return 0;
    if (r != 0) {
        SetzeAblaufFehlerInline(r);
        return 0;
    }
    // Word 1 holds the record's length, so a successful send moves on past the whole record.
    return b[1];
}

int32_t SerielleTextSendenBefehl(const uint16_t* b, const char* text) {
    // Needs a NUL-terminated text; every caller passes a buffer filled by snprintf or a literal.
    return Senden(b, text, static_cast<uint32_t>(std::strlen(text)));
}

// Sends exactly one byte, even when it is 0.
int32_t SerielleZeichenSendenBefehl(const uint16_t* b, uint8_t zeichen) { return Senden(b, &zeichen, 1); }

// The reception statements need a channel just as the senders do.
int EmpfangsPort() {
    const int port = Port();
    if (port < 0) SetzeAblaufFehlerInline(FEHLER_KANAL_NICHT_INITIALISIERT);
    return port;
}

// Word 3 is the channel number and words 4..6 go to SerielleParameterSetzen; the record is a fixed
// 8 words.
int32_t Exec230_G500_KanalOeffnen(const uint16_t* b) {
    Slot().sSerKanal.store(static_cast<int16_t>(b[3]));
    const int port = Port();
    if (port < 0) {
        SetzeAblaufFehlerInline(FEHLER_COM_NUMMER);
        return 0;
    }
    // A port marked as occupied in the COM port configuration (nonzero lComBelegt) cannot be
    // opened by a program.
    if (Lade(Systemkonfiguration.ComPortEinstellungen.lComBelegt[port]) != 0) {
        SetzeAblaufFehlerInline(FEHLER_COM_BELEGT);
        return 0;
    }
    const int32_t r = SerielleParameterSetzen(port, b[4], b[5], b[6]);
    (void)SerielleEmpfangLoeschen(port);
    if (r != 0) {
        SetzeAblaufFehlerInline(r);
        return 0;
    }
    return 8;
}

int32_t Exec231_G500_KanalWaehlen(const uint16_t* b) {
    // Only stores the number without checking it; an invalid channel shows up as error 526 in the
    // next send or receive statement.
    Slot().sSerKanal.store(static_cast<int16_t>(b[3]));
    return 4;
}

int32_t Exec235_G510_TextSenden(const uint16_t* b) {
    // The text lies inline from word 3 on.
    const auto* text = reinterpret_cast<const char*>(b + 3);
    // The bytes available are (b[1] - 4) * 2, e.g. b[1]=10 gives 12; strnlen stops there, so a
    // text without a NUL fills that space and no more.
    const size_t platz = b[1] > 4 ? (b[1] - 4u) * 2u : 0u;
    return Senden(b, text, static_cast<uint32_t>(strnlen(text, platz)));
}

int32_t Exec236_SER_WarteSendepufferLeer(const uint16_t* b) {
    const int port = Port();
    if (port < 0) {
        SetzeAblaufFehlerInline(FEHLER_KANAL_NICHT_INITIALISIERT);
        return 0;
    }
    // 1 means all sent, 0 still sending, above 1 an error code; returning 0 while sending keeps
    // the statement waiting.
    const int32_t fertig = SerielleSendenFertig(port);
    if (fertig > 1) {
        SetzeAblaufFehlerInline(fertig);  // a write failed
        return 0;
    }
    return fertig == 1 ? b[1] : 0;
}

int32_t Exec237_G512_ZeichenSendenN(const uint16_t* b) {
    // Word 3 names the N register; only its low byte is sent, e.g. 0x141 sends 0x41.
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    return SerielleZeichenSendenBefehl(b, static_cast<uint8_t>(*n & 0xFF));
}

int32_t Exec238_G512_ZeichenSendenKonst(const uint16_t* b) {
    return SerielleZeichenSendenBefehl(b, static_cast<uint8_t>(b[3] & 0xFF));
}

// Word 3 nonzero appends CR LF to the sent text.
const char* Zeilenende(const uint16_t* b) { return b[3] != 0 ? "\r\n" : ""; }

int32_t Exec239_SER_NSenden(const uint16_t* b) {
    const int32_t* n = HoleNRegister(static_cast<int16_t>(b[4]));
    if (n == nullptr) return 0;
    int32_t breite = 0;
    if (!HoleOperandWert(b[5], &breite)) return 0;
    // Width 0..20 from operand word 5; 0 means no padding, e.g. width 5 and N=42 send "   42". 48
    // bytes fit 20 digits of padding, a sign, 10 digits and CR LF.
    if (breite < 0 || breite > 20) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%*d%s", static_cast<int>(breite), static_cast<int>(*n), Zeilenende(b));
    return SerielleTextSendenBefehl(b, text);
}

int32_t Exec240_SER_RSenden(const uint16_t* b) {
    const float* r = HoleRRegister(static_cast<int16_t>(b[4]));
    if (r == nullptr) return 0;
    int32_t breite = 0, stellen = 0;
    if (!HoleOperandWert(b[5], &breite)) return 0;
    if (breite < 0 || breite > 20) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    if (!HoleOperandWert(b[6], &stellen)) return 0;
    // Decimals 0..3 from operand word 6; they only take effect when a width is given.
    if (stellen < 0 || stellen > 3) {
        SetzeAblaufFehlerInline(FEHLER_WERT_AUSSERHALB_BEREICH);
        return 0;
    }
    // A value as wide as the float range fits: 39 digits, sign, point, decimals.
    char text[80];
    // Width 8 with 2 decimals sends 3.14159 as "    3.14"; width 0 uses FloatZuText's form and
    // ignores the decimals.
    if (breite > 0) {
        std::snprintf(text, sizeof text, "%*.*f%s", static_cast<int>(breite), static_cast<int>(stellen),
                      static_cast<double>(*r), Zeilenende(b));
    } else {
        char zahl[FLOAT_TEXT_LAENGE];
        FloatZuText(*r, zahl);
        std::snprintf(text, sizeof text, "%s%s", zahl, Zeilenende(b));
    }
    return SerielleTextSendenBefehl(b, text);
}

int32_t BitSenden(const uint16_t* b, bool gesetzt) {
    // The fourth byte stays NUL, so CR LF still leaves a terminated text.
    char text[4] = {gesetzt ? '1' : '0', 0, 0, 0};
    if (b[3] != 0) {
        text[1] = '\r';
        text[2] = '\n';
    }
    return SerielleTextSendenBefehl(b, text);
}

int32_t Exec241_SER_MerkerSenden(const uint16_t* b) {
    uint16_t wort = b[4], bit = b[5];
    // Words 4 and 5 are marker word and bit, first resolved for program-local or indirect markers.
    if (!LoeseIndirektenMerkerAuf(&wort, &bit)) return 0;
    return BitSenden(b, MerkerOderLokalTesten(wort, bit) != 0);
}

int32_t Exec242_SER_AusgangSenden(const uint16_t* b) { return BitSenden(b, AusgangTesten(b[4], b[5]) != 0); }

int32_t StringSenden(const uint16_t* b, const char* s) {
    // Cut to ABLAUF_STRING_GROESSE - 1 characters; the 3 extra bytes hold CR, LF and the NUL.
    char text[ABLAUF_STRING_GROESSE + 3];
    std::snprintf(text, sizeof text, "%.*s%s", ABLAUF_STRING_GROESSE - 1, s, Zeilenende(b));
    return SerielleTextSendenBefehl(b, text);
}

int32_t Exec243_SER_TextSenden(const uint16_t* b) { return StringSenden(b, Slot().acString); }

int32_t Exec244_SER_StringSenden(const uint16_t* b) {
    // Word 4 is taken one below the number HoleStringVariable is given.
    const char* s = HoleStringVariable(static_cast<int16_t>(b[4] + 1));
    if (s == nullptr) return 0;
    return StringSenden(b, s);
}

int32_t Exec245_G515_ProgrammZeileSenden(const uint16_t* b) {
    char name[24];
    // A 20-character program name from word 4 and the line operand in word 3.
    KopiereName20(name, b + 4);
    const char* text = SucheProgrammText(name);
    if (text == nullptr) {
        SetzeAblaufFehlerInline(FEHLER_PROGRAMM_NICHT_VORHANDEN);
        return 0;
    }
    int32_t zeile = 0;
    if (!HoleOperandWert(b[3], &zeile)) return 0;
    // The line search gives the first line for a number below 1 and the last
    // line for one beyond the text.
    const char* p = SucheTextZeile(text, zeile > 0 ? zeile - 1 : 0);
    char* puffer = Slot().acZeilenPuffer;
    int n = 0;
    // Copies at most 80 characters up to a NUL or CR into the slot's line buffer, which must hold
    // 81 bytes; the count, not strlen, gives the length sent.
    while (n < 80 && p[n] != 0 && p[n] != '\r') {
        puffer[n] = p[n];
        ++n;
    }
    puffer[n] = 0;
    return Senden(b, puffer, static_cast<uint32_t>(n));
}

int32_t Exec246_G531_EmpfangEinrichten(const uint16_t* b) {
    const int port = EmpfangsPort();
    if (port < 0) return 0;
    (void)SerielleEmpfangLoeschen(port);
    (void)SerielleEndeKennungSetzen(port, b[3], b[4], static_cast<int8_t>(b[5] & 0xFF));
    return 6;
}

// The received text (at most 80 characters, NUL-padded) into a STRING buffer.
void EmpfangInString(int port, char* ziel) {
    char text[SER_PUFFER + 1];
    SerielleEmpfangLesen(port, text);
    // Copies all SER_PUFFER + 1 bytes, so `ziel` must have that much room.
    std::memcpy(ziel, text, sizeof text);
}

int32_t Exec247_G531_EmpfangLesen(const uint16_t* b) {
    const int port = EmpfangsPort();
    if (port < 0) return 0;
    // Status 0 keeps the statement waiting, 1 takes the text, 2 and 3 leave it by the jump
    // distance.
    switch (SerielleEmpfangStatus(port)) {
        case 0: return 0;
        case 1: {
            if (b[6] > 64) return 0;
            // Word 6 of 0 selects the slot's own STRING, 1..64 a STRING variable.
            char* ziel = b[6] == 0 ? Slot().acString : HoleStringVariable(static_cast<int16_t>(b[6]));
            if (ziel == nullptr) return 0;
            EmpfangInString(port, ziel);
            return 8;
        }
        case 2:
        case 3: return Sprungweite(b);
        default: return 0;
    }
}

// Start and count of 248/249 checked against the own STRING: the characters
// to convert (NUL-terminated) into `teil`, or false to jump.
bool ZahlTeil(const uint16_t* b, bool reell, char* teil) {
    int32_t start = 0, anzahl = 0;
    if (!HoleIndexOperand(b[7], &start) || !HoleOperandWert(b[8], &anzahl)) return false;
    const char* s = Slot().acString;
    const auto laenge = static_cast<int32_t>(strnlen(s, ABLAUF_STRING_GROESSE));
    // Example: STRING "ab 123", start 3, count 5: length 6, s[3]='1' is allowed, and "123" is
    // copied because the copy stops at the STRING's end.
    if (start < 0 || start > 79 || anzahl < 1 || anzahl > 80 || start >= laenge) return false;
    const char c = s[start];
    // Only the first character is checked; strtol or strtod later stop at the first character they
    // cannot use.
    const bool zulaessig = c == ' ' || (c >= '0' && c <= '9') || c == '+' || c == '-' || (reell && c == '.');
    if (!zulaessig) return false;
    int32_t n = 0;
    while (n < anzahl && start + n < laenge) {
        teil[n] = s[start + n];
        ++n;
    }
    teil[n] = 0;
    return true;
}

int32_t Exec248_SER_EmpfangN(const uint16_t* b) {
    char teil[ABLAUF_STRING_GROESSE];
    if (!ZahlTeil(b, false, teil)) return Sprungweite(b);
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[6]));
    if (n == nullptr) return 0;
    const long wert = std::strtol(teil, nullptr, 10);
    *n = wert > INT32_MAX ? INT32_MAX : wert < INT32_MIN ? INT32_MIN : static_cast<int32_t>(wert);
    return 10;
}

int32_t Exec249_SER_EmpfangR(const uint16_t* b) {
    char teil[ABLAUF_STRING_GROESSE];
    if (!ZahlTeil(b, true, teil)) return Sprungweite(b);
    float* r = HoleRRegister(static_cast<int16_t>(b[6]));
    if (r == nullptr) return 0;
    *r = static_cast<float>(std::strtod(teil, nullptr));
    return 10;
}

// '0' or '1' after the leading blanks of the own STRING: 0 / 1; else -1.
int BitAusString() {
    const char* s = Slot().acString;
    int i = 0;
    while (i < ABLAUF_STRING_GROESSE - 1 && s[i] == ' ') ++i;
    return s[i] == '0' ? 0 : s[i] == '1' ? 1 : -1;
}

// A 32-bit word index from words 6 (low) and 7 (high); all ones marks the local or indirect form.
uint32_t WortIndex(const uint16_t* b) { return static_cast<uint32_t>(b[6]) | (static_cast<uint32_t>(b[7]) << 16); }

int32_t Exec322_SER_BitAusString(const uint16_t* b) {
    const int wert = BitAusString();
    if (wert < 0) return Sprungweite(b);
    uint16_t wort = 0, bit = 0;
    if (WortIndex(b) == 0xFFFFFFFFu) {
        // A program-local or indirect marker: its operand code in word 8.
        wort = b[8];
        if (!LoeseIndirektenMerkerAuf(&wort, &bit)) return 0;
    } else {
        // A direct marker needs word below 512 and bit at most 15; otherwise the statement jumps
        // instead of raising an error.
        if (WortIndex(b) >= 512 || b[8] > 15) return Sprungweite(b);
        wort = static_cast<uint16_t>(WortIndex(b));
        bit = b[8];
    }
    if (wert != 0)
        MerkerOderLokalSetzen(wort, bit);
    else
        MerkerOderLokalLoeschen(wort, bit);
    return 10;
}

int32_t Exec323_SER_BitAusString2(const uint16_t* b) {
    const int wert = BitAusString();
    if (wert < 0) return Sprungweite(b);
    const uint32_t index = WortIndex(b);
    // Output word below ANZAHL_EA_WORTE and bit at most 15, else jump.
    if (index >= static_cast<uint32_t>(ANZAHL_EA_WORTE) || b[8] > 15) return Sprungweite(b);
    if (wert != 0)
        SetzeBitInWort(&Ausgaenge[index], b[8]);
    else
        LoescheBitInWort(&Ausgaenge[index], b[8]);
    // One changed flag covers four output words, e.g. word 9 sets flag 2.
    AusgangGeaendert[index / 4].store(1);
    return 10;
}

int32_t Exec250_SER_EmpfangStatus(const uint16_t* b) {
    const int port = EmpfangsPort();
    if (port < 0) return 0;
    int32_t* n = HoleNRegister(static_cast<int16_t>(b[3]));
    if (n == nullptr) return 0;
    *n = SerielleEmpfangStatus(port);
    return 4;
}

int32_t Exec251_SER_EmpfangString(const uint16_t* b) {
    const int port = EmpfangsPort();
    if (port < 0) return 0;
    EmpfangInString(port, Slot().acString);
    return b[1];
}

int32_t Exec349_SER_EmpfangStringN(const uint16_t* b) {
    const int port = EmpfangsPort();
    if (port < 0) return 0;
    char text[SER_PUFFER + 1];
    // The count in word 3 is capped at SER_PUFFER; the whole SER_PUFFER + 1 byte buffer is then
    // copied into the own STRING.
    SerielleEmpfangLesenN(port, text, b[3] > SER_PUFFER ? SER_PUFFER : b[3]);
    std::memcpy(Slot().acString, text, sizeof text);
    return b[1];
}

}  // namespace

// Binds each executor to its opcode through BefehlRegistrieren; opcodes not listed here get no
// executor from this file.
void RegistriereSerielleBefehle() {
    BefehlRegistrieren(OP_G500_KANAL_OEFFNEN, Exec230_G500_KanalOeffnen);
    BefehlRegistrieren(OP_G500_KANAL_WAEHLEN, Exec231_G500_KanalWaehlen);
    BefehlRegistrieren(OP_G510_TEXT_SENDEN, Exec235_G510_TextSenden);
    BefehlRegistrieren(OP_SER_WARTE_SENDEPUFFER_LEER, Exec236_SER_WarteSendepufferLeer);
    BefehlRegistrieren(OP_G512_ZEICHEN_SENDEN_N, Exec237_G512_ZeichenSendenN);
    BefehlRegistrieren(OP_G512_ZEICHEN_SENDEN_KONST, Exec238_G512_ZeichenSendenKonst);
    BefehlRegistrieren(OP_SER_N_SENDEN, Exec239_SER_NSenden);
    BefehlRegistrieren(OP_SER_R_SENDEN, Exec240_SER_RSenden);
    BefehlRegistrieren(OP_SER_MERKER_SENDEN, Exec241_SER_MerkerSenden);
    BefehlRegistrieren(OP_SER_AUSGANG_SENDEN, Exec242_SER_AusgangSenden);
    BefehlRegistrieren(OP_SER_TEXT_SENDEN, Exec243_SER_TextSenden);
    BefehlRegistrieren(OP_SER_STRING_SENDEN, Exec244_SER_StringSenden);
    BefehlRegistrieren(OP_G515_PROGRAMMZEILE_SENDEN, Exec245_G515_ProgrammZeileSenden);
    BefehlRegistrieren(OP_G531_EMPFANG_EINRICHTEN, Exec246_G531_EmpfangEinrichten);
    BefehlRegistrieren(OP_G531_EMPFANG_LESEN, Exec247_G531_EmpfangLesen);
    BefehlRegistrieren(OP_SER_EMPFANG_N, Exec248_SER_EmpfangN);
    BefehlRegistrieren(OP_SER_EMPFANG_R, Exec249_SER_EmpfangR);
    BefehlRegistrieren(OP_SER_BIT_AUS_STRING, Exec322_SER_BitAusString);
    BefehlRegistrieren(OP_SER_BIT_AUS_STRING2, Exec323_SER_BitAusString2);
    BefehlRegistrieren(OP_SER_EMPFANG_STATUS, Exec250_SER_EmpfangStatus);
    BefehlRegistrieren(OP_SER_EMPFANG_STRING, Exec251_SER_EmpfangString);
    BefehlRegistrieren(OP_SER_EMPFANG_STRING_N, Exec349_SER_EmpfangStringN);
}
