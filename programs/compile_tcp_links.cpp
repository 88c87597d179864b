// Compile handler of the TCP link statements TCPL{n}.: server start and close,
// connect and disconnect, byte order, the send area with its put records,
// send and receive. Every record keeps the link index n - 1 in word 3; words
// without meaning are written as 0.
#include <cstring>

#include "programs/compile_handlers.h"
#include "checker/readers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace {

using namespace nrs;

// Upper bound on the characters a quoted text literal copies; the 82-byte buffer then keeps its
// last two bytes zero, so the 41st word written is always 0, even for an 80-character text.
constexpr int32_t TEXT_BYTES = 80;

// SERVER.START and CONNECT: the address bytes and the port (each a constant or
// an N-register), then the label. A port constant above 8191 does not fit a
// value operand: word 11 then holds TCPL_PORT_IN_WORT_12 and word 12 the port.
void KompiliereVerbinden(uint16_t opcode, uint16_t warteOpcode, uint16_t link) {
    // Each of the four address values is read and then one separator is skipped, so the fourth
    // skip consumes the separator before the port.
    uint16_t adresse[4];
    for (int i = 0; i < 4; ++i) {
        adresse[i] = HoleWert();
        Ueberspringe(1);
    }
    uint16_t port = 0;
    uint16_t grosserPort = 0;
    // An N-register port is encoded by HoleWert and never uses word 12.
    if (*pcKompilerQuelle == 'N') {
        port = HoleWert();
    } else {
        // A constant port is read as a plain decimal so its size can be tested: 502 gives
        // OPERAND_KONSTANTE + 502 in word 11 and 0 in word 12, while 8192 gives
        // TCPL_PORT_IN_WORT_12 in word 11 and 8192 in word 12.
        const int32_t wert = HoleDezimal();
        if (wert > 0x1FFF) {
            port = TCPL_PORT_IN_WORT_12;
            grosserPort = static_cast<uint16_t>(wert);
        } else {
            port = static_cast<uint16_t>(OPERAND_KONSTANTE + wert);
        }
    }
    Ueberspringe(1);
    const auto marke = static_cast<uint32_t>(HoleSprungmarkenNummer());
    // The 14 words are opcode, length and line, link in word 3, the label long word in words 4 and
    // 5, 0 in word 6, the four address words 7 to 10, port in 11, large port in 12 and 0 in 13.
    SchreibeKopf(opcode, 14);
    SchreibeWort(link);
    SchreibeLangwort(static_cast<int32_t>(marke));
    SchreibeWort(0);
    for (const uint16_t a : adresse) SchreibeWort(a);
    SchreibeWort(port);
    SchreibeWort(grosserPort);
    SchreibeWort(0);
    // The wait record follows directly with the same link and label; its opcode is one that
    // IstLangerSprungOpcode reports as true.
    SchreibeKopf(warteOpcode, 6);
    SchreibeWort(link);
    SchreibeLangwort(static_cast<int32_t>(marke));
}

// Writes the four-word record of header and link for the statements that take no operands.
void Kurz(uint16_t opcode, uint16_t link) {
    SchreibeKopf(opcode, 4);
    SchreibeWort(link);
}

// SEND.DATA.{i}[.MULTI.{m}]:={source}, the cursor on i.
void KompiliereEintragen(uint16_t link) {
    // anzahl stays 0 and the plain opcodes are chosen unless .MULTI.{m} follows the position.
    const uint16_t position = HoleWert();
    uint16_t anzahl = 0;
    bool multi = false;
    if (*pcKompilerQuelle == '.') {
        // The seven characters are skipped without being compared.
        Ueberspringe(7);  // .MULTI.
        anzahl = HoleWert();
        multi = true;
    }
    Ueberspringe(2);  // :=
    // The first character after := picks the record: S a string number, N, R or M a register, a
    // quote a text literal, anything else a decimal byte.
    const char quelle = *pcKompilerQuelle;
    switch (quelle) {
        case 'S': {
            Ueberspringe(1);
            const auto k = static_cast<uint16_t>(HoleDezimal());
            // The string record uses one opcode with or without MULTI; link in word 3, position 4,
            // string number 5, zeros 6 to 8, count 9.
            SchreibeKopf(OP_TCPL_STRING_EINTRAGEN, 10);
            SchreibeWort(link);
            SchreibeWort(position);
            SchreibeWort(k);
            SchreibeLeer(3);
            SchreibeWort(anzahl);
            return;
        }
        case 'N':
        case 'R':
        case 'M': {
            Ueberspringe(1);
            const uint16_t code = HoleRegister();
            // N and R send 4 bytes unless N names its own count, as N12.2 gives 2; M sends 0.
            uint16_t bytes = quelle == 'M' ? 0 : 4;
            if (quelle == 'N' && *pcKompilerQuelle == '.') {
                Ueberspringe(1);
                bytes = static_cast<uint16_t>(HoleDezimal());
            }
            uint16_t opcode = 0;
            if (quelle == 'N') opcode = multi ? OP_TCPL_N_EINTRAGEN2 : OP_TCPL_N_EINTRAGEN;
            if (quelle == 'R') opcode = multi ? OP_TCPL_R_EINTRAGEN2 : OP_TCPL_R_EINTRAGEN;
            if (quelle == 'M') opcode = multi ? OP_TCPL_BITS_EINTRAGEN2 : OP_TCPL_BITS_EINTRAGEN;
            // Same ten-word layout as the string record, with the register code in word 5 and the
            // byte count in word 6.
            SchreibeKopf(opcode, 10);
            SchreibeWort(link);
            SchreibeWort(position);
            SchreibeWort(code);
            SchreibeWort(bytes);
            SchreibeLeer(2);
            SchreibeWort(anzahl);
            return;
        }
        case '"': {
            Ueberspringe(1);
            // The zeroed buffer leaves unused bytes 0; copying stops after 80 characters or at the
            // closing quote, a NUL, CR or LF.
            uint8_t text[2 * 41] = {};
            for (int32_t i = 0; i < TEXT_BYTES && *pcKompilerQuelle != '"' && *pcKompilerQuelle != 0 &&
                                *pcKompilerQuelle != '\r' && *pcKompilerQuelle != '\n';
                 ++i) {
                text[i] = static_cast<uint8_t>(*pcKompilerQuelle++);
            }
            // Skips the character that ended the copy, normally the closing quote.
            Ueberspringe(1);
            // 48 words: link, position, two zeros, then 41 words that each hold two text bytes in
            // the host's byte order, as memcpy copies them.
            SchreibeKopf(OP_TCPL_TEXT_EINTRAGEN, 48);
            SchreibeWort(link);
            SchreibeWort(position);
            SchreibeLeer(2);
            for (int i = 0; i < 41; ++i) {
                uint16_t w = 0;
                std::memcpy(&w, text + 2 * i, 2);
                SchreibeWort(w);
            }
            return;
        }
        default: {
            // The byte record is padded to the same 48 words as the text record: link, position,
            // byte, three zeros, count in word 9, then 38 zeros.
            const auto byte = static_cast<uint16_t>(HoleDezimal());
            SchreibeKopf(OP_TCPL_BYTE_EINTRAGEN, 48);
            SchreibeWort(link);
            SchreibeWort(position);
            SchreibeWort(byte);
            SchreibeLeer(3);
            SchreibeWort(anzahl);
            SchreibeLeer(38);
            return;
        }
    }
}

}  // namespace

// TCPL{n}. is read first, n is stored as n - 1 and the dot after it is skipped; the statement name
// is then tested in the order below.
void Kompiliere_TCPL() {
    Ueberspringe(4);  // TCPL
    const uint16_t link = HoleNummerMinusEins();
    Ueberspringe(1);
    if (UeberspringeText("SERVER.CLOSE")) {
        // SERVER.CLOSE writes two six-word records of header, link and two zeros, then the
        // four-word immediate close: 16 words in all.
        for (const uint16_t opcode : {OP_TCPL_SCHLIESSEN2, OP_TCPL_WARTE_GETRENNT2}) {
            SchreibeKopf(opcode, 6);
            SchreibeWort(link);
            SchreibeLeer(2);
        }
        Kurz(OP_TCPL_SOFORT_SCHLIESSEN, link);
        return;
    }
    if (UeberspringeText("SERVER.START.")) {
        KompiliereVerbinden(OP_TCPL_SERVER_STARTEN, OP_TCPL_WARTE_SERVER_VERBUNDEN, link);
        return;
    }
    if (UeberspringeText("CONNECT.")) {
        KompiliereVerbinden(OP_TCPL_CLIENT_VERBINDEN, OP_TCPL_WARTE_VERBUNDEN, link);
        return;
    }
    if (UeberspringeText("DISC")) {
        // The rest of DISCONNECT is skipped unchecked; close, wait until disconnected and
        // immediate close follow, four words each.
        Ueberspringe(6);  // ONNECT
        Kurz(OP_TCPL_SCHLIESSEN, link);
        Kurz(OP_TCPL_WARTE_GETRENNT, link);
        Kurz(OP_TCPL_SOFORT_SCHLIESSEN, link);
        return;
    }
    if (UeberspringeText("DATA.NETWORK_BYTE_ORDER.")) {
        const bool gross = UeberspringeText("BIG_ENDIAN");
        // Anything but BIG_ENDIAN is taken as LITTLE_ENDIAN and its 13 characters are skipped.
        if (!gross) Ueberspringe(13);  // LITTLE_ENDIAN
        Kurz(gross ? OP_TCPL_BYTEFOLGE_SETZEN : OP_TCPL_BYTEFOLGE_LOESCHEN, link);
        return;
    }
    // SEND.DATA. is tested before SEND., which is its prefix.
    if (UeberspringeText("SEND.DATA.")) {
        if (UeberspringeText("CLEAR")) {
            // Ten words: header, link and six zeros.
            SchreibeKopf(OP_TCPL_SENDEPUFFER_LOESCHEN, 10);
            SchreibeWort(link);
            SchreibeLeer(6);
            return;
        }
        KompiliereEintragen(link);
        return;
    }
    if (UeberspringeText("SEND.")) {
        // SEND.{count}.{label}: the count goes to word 6 after the label long word, seven zeros
        // fill up to word 13, then the six-word wait record carries the same label.
        const uint16_t anzahl = HoleWert();
        Ueberspringe(1);
        const auto marke = static_cast<uint32_t>(HoleSprungmarkenNummer());
        SchreibeKopf(OP_TCPL_SENDEN, 14);
        SchreibeWort(link);
        SchreibeLangwort(static_cast<int32_t>(marke));
        SchreibeWort(anzahl);
        SchreibeLeer(7);
        SchreibeKopf(OP_TCPL_WARTE_GESENDET, 6);
        SchreibeWort(link);
        SchreibeLangwort(static_cast<int32_t>(marke));
        return;
    }
    if (UeberspringeText("RECEIVE.")) {
        if (UeberspringeText("DATA.CLEAR")) {
            // Fourteen words: header, link and ten zeros.
            SchreibeKopf(OP_TCPL_EMPFANGSPUFFER_LOESCHEN, 14);
            SchreibeWort(link);
            SchreibeLeer(10);
            return;
        }
        // The receive time is read only as a decimal constant; it lands in word 12 after six
        // zeros, with 0 in word 13.
        const auto zeit = static_cast<uint16_t>(HoleDezimal());
        Ueberspringe(1);
        const auto marke = static_cast<uint32_t>(HoleSprungmarkenNummer());
        SchreibeKopf(OP_TCPL_EMPFANG_STARTEN, 14);
        SchreibeWort(link);
        SchreibeLangwort(static_cast<int32_t>(marke));
        SchreibeLeer(6);
        SchreibeWort(zeit);
        SchreibeWort(0);
        SchreibeKopf(OP_TCPL_WARTE_EMPFANGEN, 6);
        SchreibeWort(link);
        SchreibeLangwort(static_cast<int32_t>(marke));
        return;
    }
    // The check lets nothing else through; a statement must not vanish.
    lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
}
