// Check of the R statements: a real register gets a value (a constant, an
// expression of two operands, a math function or one of the controller's
// sources). The compiler tells the forms apart by single characters at fixed
// positions, so every form is checked here in full.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/operand_checks.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

using namespace pruefcursor;

constexpr float GRENZWERT = 8000000.0f;
constexpr int32_t MAX_ANALOG_KANAL = 64;
constexpr int32_t MAX_ENCODER = 16;
constexpr int32_t MAX_SYSTEM_REGISTER = 650;
constexpr int32_t MAX_ACHS_PARAMETER = 111;
constexpr int32_t RFID_DATEN_ENDE = 513;
constexpr int32_t RFID_REELL_LAENGE = 4;

void Unbekannt() { lKompilerFehler = KF_BEFEHL_UNBEKANNT; }

// Math functions (ABS, ACOS, ASIN, ATAN), AD{c}, AX, A{axis}.
void WertA() {
    switch (ZeichenBei(1)) {
        case 'B':
        case 'C':
        case 'S':
        case 'T': PruefeRFunktion(); return;
        case 'D':
            pcKompilerQuelle += 2;
            if (!PruefeDezimalBereich(0, 1, MAX_ANALOG_KANAL)) return;
            PruefeTrennzeichen();
            return;
        case 'X':
            // The selected axis; the statement ends here without a separator test.
            pcKompilerQuelle += 2;
            return;
        default:
            // An axis position; no separator test either.
            PruefeAchsnummer();
            return;
    }
}

// COS, COPY.{p}.{q} {target}.
void WertC() {
    if (ZeichenBei(2) == 'S') {
        PruefeRFunktion();
        return;
    }
    ++pcKompilerQuelle;
    PruefeCopyOperanden();
}

// ENC{k}, ENVELOPE{e}.CURVE.N{r}.EVENT|VALUE|MAX|MIN.
void WertE() {
    if (UeberspringeText("ENC")) {
        if (!PruefeDezimalBereich(0, 1, MAX_ENCODER)) return;
        PruefeTrennzeichen();
        return;
    }
    if (!UeberspringeText("ENVELOPE")) {
        Unbekannt();
        return;
    }
    if (!PruefeDezimalBereich(0, 1, 2)) return;
    // Only the curve values are reals; the rest of any other form is refused
    // here rather than left to the next statement.
    if (!UeberspringeText(".CURVE.")) {
        Unbekannt();
        return;
    }
    if (!PruefeNOperand(0)) return;
    if (!UeberspringeText(".EVENT") && !UeberspringeText(".VALUE") && !UeberspringeText(".MAX") &&
        !UeberspringeText(".MIN")) {
        Unbekannt();
        return;
    }
    PruefeTrennzeichen();
}

// FA{axis}, FBA{axis}, FB, FRAC.
void WertF() {
    switch (ZeichenBei(1)) {
        case 'R': PruefeRFunktion(); return;
        case 'B':
            pcKompilerQuelle += 2;
            if (Zeichen() == 'A' && !PruefeAchse()) return;
            PruefeTrennzeichen();
            return;
        case 'A':
            ++pcKompilerQuelle;
            if (!PruefeAchse()) return;
            PruefeTrennzeichen();
            return;
        default: Unbekannt(); return;
    }
}

// MATHE.FUNCTION.ACOS1.R{a}.R{b}.R{c}.R{d}.R{e}, MODBUS.{u}.{f}.{x}.
void WertM() {
    if (UeberspringeText("MATHE.FUNCTION.ACOS1")) {
        for (int32_t i = 0; i < 5; ++i) {
            if (!PruefeROperand(1)) return;
        }
        PruefeTrennzeichen();
        return;
    }
    if (UeberspringeText("MODBUS")) {
        if (!PruefePunktNOderLiteral(0, 247)) return;
        if (!PruefePunktNOderLiteral(1, 43)) return;
        if (!PruefePunktNOderLiteral(0, 65535)) return;
        PruefeTrennzeichen();
        return;
    }
    Unbekannt();
}

// PEA{axis}, PARAMETER.LT./S2.
void WertP() {
    if (ZeichenBei(1) == 'E') {
        if (!UeberspringeText("PEA")) {
            Unbekannt();
            return;
        }
        if (!PruefeAchsnummerOhneBuchstabe(1)) return;
        PruefeTrennzeichen();
        return;
    }
    if (!VergleicheText("PARAMETER.")) {
        Unbekannt();
        return;
    }
    PruefeAntriebsParameterLesen(KF_ACHSTYP);
}

// RFID{u}.DATA.{a}, RAX.{p}, RA{axis}.{p}, R{s} alone or R{s}{op}{value}.
void WertR() {
    if (VergleicheText("RFID")) {
        if (!PruefeRfidEinheit()) return;
        int32_t adresse = 0;
        if (!PruefeRfidDatenAdresse(&adresse)) return;
        // A real takes four bytes, all within the 513 bytes of the tag.
        if (adresse + RFID_REELL_LAENGE > RFID_DATEN_ENDE) {
            lKompilerFehler = KF_RFID_BEREICH;
            return;
        }
        PruefeTrennzeichen();
        return;
    }
    if (ZeichenBei(1) == 'A') {
        pcKompilerQuelle += 2;
        if (Zeichen() == 'X') {
            ++pcKompilerQuelle;
        } else if (!PruefeAchsnummerOhneBuchstabe(1)) {
            return;
        }
        if (!PruefePunktDezimal(1, MAX_ACHS_PARAMETER)) return;
        PruefeTrennzeichen();
        return;
    }
    if (!PruefeRRegister()) return;
    PruefeNachRegister("+-*/", [] { return PruefeROderReal(-GRENZWERT, GRENZWERT); });
}

// SR{k}, SQRT, SIN.
void WertS() {
    switch (ZeichenBei(1)) {
        case 'R':
            pcKompilerQuelle += 2;
            if (!PruefeDezimalBereich(0, 1, MAX_SYSTEM_REGISTER)) return;
            PruefeTrennzeichen();
            return;
        case 'Q':
        case 'I': PruefeRFunktion(); return;
        default: Unbekannt(); return;
    }
}

// TCPL{k}.RECEIVE.DATA.{p}, TC{c}.{name}, TAN.
void WertT() {
    if (VergleicheText("TCPL")) {
        if (!PruefeTcplVerbindung()) return;
        if (!PruefeReceiveData()) return;
        if (!PruefeNOderLiteral(1, 4096)) return;
        PruefeTrennzeichen();
        return;
    }
    switch (ZeichenBei(1)) {
        case 'C': PruefeReglerParameterLesen(true); return;
        case 'A': PruefeRFunktion(); return;
        default: Unbekannt(); return;
    }
}

// A real literal, optionally followed directly by -R{s} or /R{s}.
void WertLiteral() {
    if (!PruefeReelleZahlBereich(-GRENZWERT, GRENZWERT)) return;
    PruefeNachLiteral(PruefeROperand);
}

}  // namespace

void Pruefe_R() {
    // The recogniser leaves pcBefehlsEnde on the character behind the "R".
    pcKompilerQuelle = pcBefehlsEnde - 1;
    if (!PruefeRRegister()) return;
    if (!PruefeZuweisung()) return;

    switch (Zeichen()) {
        case 'A': WertA(); break;
        case 'C': WertC(); break;
        case 'D': PruefeDatenZelleNR('R'); break;
        case 'E': WertE(); break;
        case 'F': WertF(); break;
        case 'I': PruefeRFunktion(); break;
        case 'M': WertM(); break;
        case 'N':
            // An N register; the statement ends behind it without a separator test.
            PruefeNRegister();
            break;
        case 'P': WertP(); break;
        case 'R': WertR(); break;
        case 'S': WertS(); break;
        case 'T': WertT(); break;
        default: WertLiteral(); break;
    }
}
