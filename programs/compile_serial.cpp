// Compile handlers of the serial-port statements G500. to G535. Every sending
// statement is followed by the record that waits until the port has sent.
#include <cstring>

#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace {

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// Decimal digits at the cursor (no sign); the cursor goes behind them.
int32_t HoleDezimal() {
    // Each digit moves the cursor, but only the first nine count, so the sum stays within int32_t:
    // "1234567890" gives 123456789. With no digit at the cursor the result is 0 and the cursor
    // stays put.
    int32_t zahl = 0;
    for (int stellen = 0; IstZiffer(*pcKompilerQuelle); ++pcKompilerQuelle, ++stellen)
        if (stellen < 9) zahl = zahl * 10 + (*pcKompilerQuelle - '0');
    return zahl;
}

// The register code of the register whose letter is at the cursor.
uint16_t HoleRegisterCode() {
    // The cursor must be on the register letter; it is skipped before the number is read.
    ++pcKompilerQuelle;
    return static_cast<uint16_t>(HoleRegisterNummer() - 1);
}

// Appended after every sending record (G510/G511, G512, G515, G520/G521). Header length 4 is one
// operand word plus the three header words.
void WarteSendepufferLeer() {
    SchreibeKopf(OP_SER_WARTE_SENDEPUFFER_LEER, 4);
    SchreibeWort(0);
}

// Callers pass (2, 1, character) for G531, G532 and G533, (2, 2, character) for G535, and (1,
// count, 0) for G534.
void EmpfangEinrichten(uint16_t art, uint16_t anzahl, uint16_t zeichen) {
    SchreibeKopf(OP_G531_EMPFANG_EINRICHTEN, 6);
    SchreibeWort(art);
    SchreibeWort(anzahl);
    SchreibeWort(zeichen);
}

// The string word is nonzero only for the S form of G531; G532 passes 0.
void EmpfangLesen(int32_t marke, uint16_t string) {
    SchreibeKopf(OP_G531_EMPFANG_LESEN, 8);
    SchreibeWort(0);
    SchreibeLangwort(marke);
    SchreibeWort(string);
    SchreibeWort(0);
}

// Marker or output number with its prefix value (ML and M! give 0x6000 / 0x2000 + k).
uint16_t HoleBitNummer() {
    ++pcKompilerQuelle;  // the letter
    return static_cast<uint16_t>(HoleRegisterNummer());
}

}  // namespace

void Kompiliere_G500() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t kanal = static_cast<uint16_t>(HoleGanzzahl());
    // Without a "." only the channel is selected. Otherwise baud, format and handshake follow,
    // each behind a "." that the ++ steps skip.
    if (*pcKompilerQuelle != '.') {
        SchreibeKopf(OP_G500_KANAL_WAEHLEN, 4);
        SchreibeWort(kanal);
        return;
    }
    ++pcKompilerQuelle;
    const uint16_t baud = static_cast<uint16_t>(HoleDezimal());
    ++pcKompilerQuelle;
    const uint16_t format = static_cast<uint16_t>(HoleDezimal());
    ++pcKompilerQuelle;
    const uint16_t handshake = static_cast<uint16_t>(HoleGanzzahl());
    SchreibeKopf(OP_G500_KANAL_OEFFNEN, 8);
    SchreibeWort(kanal);
    SchreibeWort(baud);
    SchreibeWort(format);
    SchreibeWort(handshake);
    SchreibeWort(0);
}

void Kompiliere_G510_G511(int32_t variante) {
    const char* p = pcBefehlsEnde;
    const char* ende = p;
    while (ende < pcZeilenEnde && *ende != '\r' && *ende != '\n' && *ende != 0) ++ende;
    // The header is written with length 0 and patched at the end through kopf, because the length
    // depends on the text.
    uint16_t* kopf = pwKompilerCode;
    SchreibeKopf(OP_G510_TEXT_SENDEN, 0);
    auto* text = reinterpret_cast<uint8_t*>(pwKompilerCode);
    // The text runs raw from the end of the command to the line end, CR, LF or NUL.
    size_t n = static_cast<size_t>(ende - p);
    std::memcpy(text, p, n);
    if (variante != 0) {
        text[n++] = '\r';
        text[n++] = '\n';
    }
    // A NUL always ends the text, then NULs pad it to a multiple of 4 bytes, so n/2 is a whole,
    // even word count. Example: "ABC" as G511 gives 3 + CR LF + NUL = 6 bytes, padded to 8, which
    // is 4 words and a length of 8.
    text[n++] = 0;
    while (n % 4 != 0) text[n++] = 0;
    pwKompilerCode += n / 2;
    SchreibeWort(0);
    // The length is the text words plus the trailing zero word plus the three header words.
    kopf[BEFEHL_LAENGE_WORT] = static_cast<uint16_t>(n / 2 + 4);
    // The cursor jumps to the line end, so the text is never parsed as operands.
    pcKompilerQuelle = ende;
    WarteSendepufferLeer();
}

void Kompiliere_G512() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (*pcKompilerQuelle == 'N') {
        const uint16_t code = HoleRegisterCode();
        SchreibeKopf(OP_G512_ZEICHEN_SENDEN_N, 4);
        SchreibeWort(code);
    } else {
        const uint16_t wert = static_cast<uint16_t>(HoleDezimal());
        SchreibeKopf(OP_G512_ZEICHEN_SENDEN_KONST, 4);
        SchreibeWort(wert);
    }
    WarteSendepufferLeer();
}

void Kompiliere_G515() {
    pcKompilerQuelle = pcBefehlsEnde;
    uint16_t zeile;
    if (*pcKompilerQuelle == 'N') {
        zeile = KodiereWertOperand();
    } else {
        // A constant line number above the immediate range cannot be encoded:
        // it becomes line 0, which the executor refuses as out of range.
        const int32_t wert = HoleGanzzahl();
        zeile = static_cast<uint16_t>(OPERAND_KONSTANTE + (wert >= 1 && wert <= 8191 ? wert : 0));
    }
    ++pcKompilerQuelle;  // "."
    char name[20];
    KopiereNameGross(name);
    // Length 14 is the line word, 10 words of the 20-byte name and 3 header words.
    SchreibeKopf(OP_G515_PROGRAMMZEILE_SENDEN, 14);
    SchreibeWort(zeile);
    std::memcpy(pwKompilerCode, name, sizeof name);
    pwKompilerCode += sizeof name / 2;
    WarteSendepufferLeer();
}

void Kompiliere_G520_G521(int32_t variante) {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto flag = static_cast<uint16_t>(variante != 0 ? 1 : 0);
    switch (*pcKompilerQuelle) {
        case 'M':
        case 'O': {
            const uint16_t op = *pcKompilerQuelle == 'M' ? OP_SER_MERKER_SENDEN : OP_SER_AUSGANG_SENDEN;
            // The bit number is handed over in wBitNummer, which is set just before
            // SchreibeBitOperand writes the operand.
            wBitNummer = HoleBitNummer();
            SchreibeKopf(op, 6);
            SchreibeWort(flag);
            SchreibeBitOperand();
            break;
        }
        case 'N': {
            const uint16_t code = HoleRegisterCode();
            // Without ".w" the width is the constant 1 (OPERAND_KONSTANTE + 1).
            uint16_t breite = OPERAND_KONSTANTE + 1;
            if (*pcKompilerQuelle == '.') {
                ++pcKompilerQuelle;
                breite = KodiereWertOperand();
            }
            SchreibeKopf(OP_SER_N_SENDEN, 6);
            SchreibeWort(flag);
            SchreibeWort(code);
            SchreibeWort(breite);
            break;
        }
        case 'R': {
            const uint16_t code = HoleRegisterCode();
            uint16_t breite = OPERAND_KONSTANTE, stellen = OPERAND_KONSTANTE;
            // After the first "." the second separator is skipped without a check, so this form
            // expects both width and decimals.
            if (*pcKompilerQuelle == '.') {
                ++pcKompilerQuelle;
                breite = KodiereWertOperand();
                ++pcKompilerQuelle;
                stellen = KodiereWertOperand();
            }
            SchreibeKopf(OP_SER_R_SENDEN, 8);
            SchreibeWort(flag);
            SchreibeWort(code);
            SchreibeWort(breite);
            SchreibeWort(stellen);
            SchreibeWort(0);
            break;
        }
        default: {  // S
            ++pcKompilerQuelle;
            const uint16_t k = static_cast<uint16_t>(HoleDezimal());
            // S0 sends the slot's own text; S{k} from 1 is stored as k-1.
            if (k == 0) {
                SchreibeKopf(OP_SER_TEXT_SENDEN, 4);
                SchreibeWort(flag);
            } else {
                SchreibeKopf(OP_SER_STRING_SENDEN, 6);
                SchreibeWort(flag);
                SchreibeWort(static_cast<uint16_t>(k - 1));
                SchreibeWort(0);
            }
            break;
        }
    }
    WarteSendepufferLeer();
}

void Kompiliere_G531() {
    pcKompilerQuelle = pcBefehlsEnde;
    const char art = *pcKompilerQuelle;
    uint16_t nummer = 0;
    // N and R give a register code, M and O a bit number with its prefix, and anything else (S)
    // skips the letter and reads the string number.
    if (art == 'N' || art == 'R')
        nummer = HoleRegisterCode();
    else if (art == 'M' || art == 'O')
        nummer = HoleBitNummer();
    else {
        ++pcKompilerQuelle;
        nummer = static_cast<uint16_t>(HoleDezimal());
    }
    ++pcKompilerQuelle;  // the blank
    const int32_t marke = HoleSprungmarkenNummer();
    EmpfangEinrichten(2, 1, 13);
    // Only the S form passes its string number; the other forms get 0 there and their own record
    // follows.
    EmpfangLesen(marke, art == 'S' ? nummer : 0);
    switch (art) {
        case 'N':
        case 'R':
            SchreibeKopf(art == 'N' ? OP_SER_EMPFANG_N : OP_SER_EMPFANG_R, 10);
            SchreibeWort(0);
            SchreibeLangwort(marke);
            SchreibeWort(nummer);
            SchreibeWort(OPERAND_KONSTANTE + 1);
            SchreibeWort(OPERAND_KONSTANTE + 10);
            SchreibeWort(0);
            break;
        case 'M':
        case 'O':
            SchreibeKopf(art == 'M' ? OP_SER_BIT_AUS_STRING : OP_SER_BIT_AUS_STRING2, 10);
            SchreibeWort(0);
            SchreibeLangwort(marke);
            // Plain numbers 1..8192 map to a fixed bit, at index nummer - 1. Example: M5 gives 5,
            // so bit 4. M!5 gives 0x2005, which is out of range, so word 8 gets 0x2004.
            if (nummer >= 1 && nummer <= 8192) {
                SchreibeBitAdresse(art == 'M' ? FELD_MERKER : FELD_AUSGAENGE, nummer - 1u);
            } else {
                // ML and M!: no fixed marker word; the executor resolves the
                // marker operand code in word 8 when words 6 and 7 are all ones.
                SchreibeLangwort(-1);
                SchreibeWort(static_cast<uint16_t>(nummer - 1));
                SchreibeWort(0);
            }
            break;
        default: break;
    }
}

void Kompiliere_G532() {
    pcKompilerQuelle = pcBefehlsEnde;
    // The end character is given explicitly here, and the label follows behind one separator.
    const uint16_t zeichen = static_cast<uint16_t>(HoleGanzzahl());
    ++pcKompilerQuelle;
    const int32_t marke = HoleSprungmarkenNummer();
    EmpfangEinrichten(2, 1, zeichen);
    EmpfangLesen(marke, 0);
}

void Kompiliere_G533() {
    pcKompilerQuelle = pcBefehlsEnde;
    EmpfangEinrichten(2, 1, static_cast<uint16_t>(HoleGanzzahl()));
}

void Kompiliere_G535() {
    pcKompilerQuelle = pcBefehlsEnde;
    EmpfangEinrichten(2, 2, static_cast<uint16_t>(HoleGanzzahl()));
}

void Kompiliere_G534() {
    pcKompilerQuelle = pcBefehlsEnde;
    // Unlike G533 and G535, the count goes in the second word and the character word is 0.
    EmpfangEinrichten(1, static_cast<uint16_t>(HoleGanzzahl()), 0);
}
