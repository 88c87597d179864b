// Checks of the serial-channel statements G500. to G535.: select and open a
// channel, send a byte, a program line or a value, arm and read a reception.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/config.h"
#include "platform/shared.h"

namespace {

using namespace pruefcursor;

// A number literal may begin with a digit or a sign, so G500 refuses anything else before it reads
// the channel number.
bool IstLiteralAnfang(char c) { return IstZiffer(c) || c == '+' || c == '-'; }

// The operand of G520./G521. (mitNull: markers and outputs from 0) and of
// G531. (from 1). The cursor is on its letter.
int32_t PruefeSerielleOperand(bool senden) {
    // Sending (G520./G521.) accepts markers and outputs from 0, while receiving (G531.) accepts
    // them only from 1.
    const int32_t unten = senden ? 0 : 1;
    switch (Zeichen()) {
        case 'M':
            // ML is a local register, 1..MAX_LOKAL_NUMMER in both directions. Weiter moves onto
            // the "L", and the skip of 1 then passes it.
            if (Naechstes() == 'L') {
                Weiter();
                return PruefeDezimalBereich(1, 1, MAX_LOKAL_NUMMER);
            }
            // M! passes the same range as a plain M.
            if (Naechstes() == '!') {
                Weiter();
                return PruefeDezimalBereich(1, unten, MAX_REGISTER_NUMMER);
            }
            return PruefeDezimalBereich(1, unten, MAX_REGISTER_NUMMER);
        case 'O': return PruefeDezimalBereich(1, unten, MAX_REGISTER_NUMMER);
        // String variables 0..64 are accepted in both directions.
        case 'S': return PruefeDezimalBereich(1, 0, 64);
        case 'N':
            if (!PruefeNRegister()) return 0;
            // Only when sending may an N register carry a "." with a width 1..20; when receiving,
            // the operand ends behind the register.
            if (senden && Zeichen() == '.') return PruefePunktNOderLiteral(1, 20);
            return 1;
        case 'R': {
            if (!PruefeRRegister()) return 0;
            if (!senden || Zeichen() != '.') return 1;
            Weiter();
            // The width: a missing number and one outside 1..20 are both error 19.
            if (Zeichen() == 'N') {
                // The width may also be an N register.
                if (!PruefeNRegister()) return 0;
            } else {
                int32_t breite = 0;
                if (!LeseZahlLiteral(&breite) || breite < 1 || breite > 20) {
                    // The value the literal reader left in lKompilerFehler is cleared before the
                    // width error is raised.
                    lKompilerFehler = 0;
                    return Fehler(KF_GANZE_ZAHL);
                }
                pcKompilerQuelle = pcBefehlsEnde;
            }
            if (Zeichen() != '.') return Fehler(KF_PUNKT);
            Weiter();
            // Decimals 0..6 follow the second dot, as in R5.10.3.
            return PruefeNOderLiteral(0, 6);
        }
        // Any other letter refuses the operand.
        default: return Fehler(KF_BEFEHL_UNBEKANNT);
    }
}

}  // namespace

void Pruefe_G500() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!IstLiteralAnfang(Zeichen())) {
        Fehler(KF_ZAHL);
        return;
    }
    // The channel's upper bound comes from the configured number of COM ports, so G500.3 fails
    // with two ports.
    const int32_t ports = static_cast<int32_t>(Lade(Systemkonfiguration.lAnzahlComPorts));
    int32_t kanal = 0;
    if (!PruefeGanzzahlBereich(1, ports, &kanal)) return;
    // The optional tail is three fields: 1..7, then 1..12, then 0 or 1, as in G500.2.3.5.1.
    if (Zeichen() == '.') {
        if (!PruefeDezimalBereich(1, 1, 7)) return;
        if (!PruefePunktDezimal(1, 12)) return;
        if (Zeichen() != '.') {
            Fehler(KF_PUNKT);
            return;
        }
        Weiter();
        int32_t handshake = 0;
        if (!PruefeGanzzahlBereich(0, 1, &handshake)) return;
    }
    PruefeTrennzeichen();
}

void Pruefe_G512() {
    pcKompilerQuelle = pcBefehlsEnde;
    // G512. takes one byte 0..255, as an N register or as a decimal.
    if (!PruefeNOderDezimal(0, 255)) return;
    PruefeTrennzeichen();
}

void Pruefe_G515() {
    pcKompilerQuelle = pcBefehlsEnde;
    // A number 1..2147483647, a ".", then a program name that PruefeName fills into the 21-byte
    // buffer; the name is not used afterwards.
    if (!PruefeNOderLiteral(1, 2147483647)) return;
    if (Zeichen() != '.') {
        Fehler(KF_PUNKT);
        return;
    }
    Weiter();
    char name[21];
    if (!PruefeName(name)) return;
    PruefeTrennzeichen();
}

// G520. and G521. share one form, so the code is not needed.
void Pruefe_G520_G521(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeSerielleOperand(true)) return;
    PruefeTrennzeichen();
}

void Pruefe_G531() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeSerielleOperand(false)) return;
    // After the operand comes the jump target, behind a blank.
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}

void Pruefe_G532() {
    pcKompilerQuelle = pcBefehlsEnde;
    int32_t zeichen = 0;
    if (!PruefeGanzzahlBereich(0, 255, &zeichen)) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}

void Pruefe_G533_G535(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    int32_t zeichen = 0;
    // G533. and G535. share this form: one value 0..255.
    if (!PruefeGanzzahlBereich(0, 255, &zeichen)) return;
    PruefeTrennzeichen();
}

void Pruefe_G534() {
    pcKompilerQuelle = pcBefehlsEnde;
    int32_t anzahl = 0;
    // G534. takes a count 1..80.
    if (!PruefeGanzzahlBereich(1, 80, &anzahl)) return;
    PruefeTrennzeichen();
}
