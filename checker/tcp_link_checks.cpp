// Check of the TCP link statements TCPL{k}.: the first matching word after
// the link number decides the form.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/operand_checks.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

using namespace pruefcursor;

// Link numbers run 1..16.
constexpr int32_t MAX_TCP_VERBINDUNG = 16;
// This bounds the SEND.DATA position and the SEND byte count, both 1..4096.
constexpr int32_t PUFFER_BYTES = 4096;
constexpr int32_t MAX_MULTI = 500;
constexpr int32_t MAX_TEXT = 80;
// The RECEIVE time runs 0..32767.
constexpr int32_t MAX_EMPFANG_ZEIT = 32767;

// The failure target behind a "." and the separator.
void Sprungziel() {
    // When the target fails, the separator test is skipped and lKompilerFehler keeps the target's
    // error.
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_PUNKT, 1)) return;
    PruefeTrennzeichen();
}

// SERVER.START and CONNECT: the address, the port, the failure target.
void PruefeVerbinden() {
    // The IP address comes first, then ".port" 1..65535.
    if (!PruefeIpNummer()) return;
    if (!PruefePunktNOderLiteral(1, 65535)) return;
    Sprungziel();
}

// SEND.DATA.{p}[.MULTI.{m}]:={value}, the cursor on p.
void PruefeEintragen() {
    if (!PruefeNOderLiteral(1, PUFFER_BYTES)) return;
    if (Zeichen() == '.') {
        // A "." behind the position must begin ".MULTI.". Anything else is reported as
        // KF_ZUWEISUNG, because ":=" was expected there.
        if (!UeberspringeText(".MULTI.")) {
            Fehler(KF_ZUWEISUNG);
            return;
        }
        // The MULTI count runs 1..500.
        if (!PruefeNOderLiteral(1, MAX_MULTI)) return;
    }
    if (!PruefeZuweisung()) return;
    switch (Zeichen()) {
        case 'S':
            if (!PruefeSOperand(0, 64)) return;
            break;
        case 'M':
            if (!PruefeMerkerOperand(0)) return;
            break;
        case 'R':
            if (!PruefeROperand(0)) return;
            break;
        case 'N':
            if (!PruefeNOperand(0)) return;
            if (Zeichen() != '.') return;  // no separator test without the byte count
            if (!PruefePunktDezimal(1, 4)) return;
            break;
        // A quoted text of at most 80 characters. A line end or an 81st character before the
        // closing quote gives KF_ZEILE_ZU_LANG.
        case '"': {
            Weiter();
            int32_t n = 0;
            while (Zeichen() != '"') {
                if (Zeichen() == 0 || Zeichen() == '\r' || Zeichen() == '\n' || n >= MAX_TEXT) {
                    Fehler(KF_ZEILE_ZU_LANG);
                    return;
                }
                Weiter();
                ++n;
            }
            Weiter();
            break;
        }
        default:
            // A byte as plain decimal digits: a sign or a 16# form stops at
            // the separator test.
            if (!PruefeDezimalBereich(0, 0, 255)) return;
            break;
    }
    PruefeTrennzeichen();
}

}  // namespace

void Pruefe_TCPL() {
    // This check does not reposition the cursor itself; it starts on the "T" of TCPL.
    Weiter(4);  // TCPL
    if (!PruefeDezimalBereich(0, 1, MAX_TCP_VERBINDUNG)) return;
    if (Zeichen() != '.') {
        Fehler(KF_PUNKT);
        return;
    }
    Weiter();
    // Longer words are tried before their prefixes. If SEND came first, TCPL1.SEND.DATA.5:=...
    // would match SEND, and the number check would then fail on "DATA".
    if (UeberspringeText("SERVER.CLOSE")) {
        PruefeTrennzeichen();
    } else if (UeberspringeText("SERVER.START")) {
        PruefeVerbinden();
    } else if (UeberspringeText("CONNECT")) {
        PruefeVerbinden();
    } else if (UeberspringeText("DISCONNECT")) {
        PruefeTrennzeichen();
    } else if (UeberspringeText("DATA.NETWORK_BYTE_ORDER.")) {
        if (UeberspringeText("BIG_ENDIAN") || UeberspringeText("LITTLE_ENDIAN")) {
            PruefeTrennzeichen();
        } else {
            Fehler(KF_BEFEHL_UNBEKANNT);
        }
    } else if (UeberspringeText("SEND.DATA.CLEAR")) {
        PruefeTrennzeichen();
    } else if (UeberspringeText("SEND.DATA.")) {
        PruefeEintragen();
    } else if (UeberspringeText("SEND")) {
        if (Zeichen() != '.') {
            Fehler(KF_PUNKT);
            return;
        }
        Weiter();
        // The byte count to send is 1..4096.
        if (!PruefeNOderLiteral(1, PUFFER_BYTES)) return;
        Sprungziel();
    } else if (UeberspringeText("RECEIVE.DATA.CLEAR")) {
        PruefeTrennzeichen();
    } else if (UeberspringeText("RECEIVE")) {
        // PruefePunktDezimal expects the "." and then a receive time 0..32767.
        if (!PruefePunktDezimal(0, MAX_EMPFANG_ZEIT)) return;
        Sprungziel();
    } else {
        // No known word follows the link number.
        Fehler(KF_BEFEHL_UNBEKANNT);
    }
}
