// Checks of the statements on bits and the process image: the I/O/M waits and
// assignments, the logic chain LD, AND, OR, XOR with their block forms, the
// accumulator outputs OUT, NOT, SET and RES with their ranges, the register
// blocks G600. to G604., PUT. and PUTI., the DATA cell assignments (reached
// through the DA check), G11. and the system-marker wait SM.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/operand_checks.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/battery_area.h"

namespace {

using namespace pruefcursor;

constexpr int32_t MAX_SYSTEM_MERKER_NUMMER = 676;
constexpr int32_t MAX_BEREICH_BITS = 1024;
constexpr int32_t MAX_BLOCK_BITS = 32;
constexpr int32_t MAX_PUT_POSITION = 82;
constexpr int32_t MAX_PUT_BYTES = 4;
constexpr int32_t MAX_VERGLEICHSTEXT = 79;
constexpr int32_t ANZAHL_STRINGS = 64;
constexpr int32_t MAX_ENVELOPE = 2;
constexpr int32_t MAX_RFID_ADRESSE = 512;
constexpr int32_t MAX_TCPL_BYTE = 4096;
constexpr int32_t GANZZAHL_MIN = -2147483647;
constexpr int32_t GANZZAHL_MAX = 2147483647;
constexpr float REELL_GRENZE = 8000000.0f;

// A decimal 1..maximum at the cursor: 19 without a number (or 0), 21 above.
int32_t Dezimal(int32_t maximum, int32_t* wert = nullptr) {
    const int32_t zahl = LeseGanzzahl();
    if (wert) *wert = zahl;
    if (zahl == 0) return Fehler(KF_GANZE_ZAHL);
    if (zahl > maximum) return Fehler(KF_BEREICH);
    pcKompilerQuelle = pcBefehlsEnde;
    return Ok();
}

// "." and the digit 0 or 1: 23, 22.
int32_t BitEndung() {
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    Weiter();
    if (Zeichen() != '0' && Zeichen() != '1') return Fehler(KF_STATUS);
    Weiter();
    return 1;
}

// A marker number behind its "M": an optional "!", an optional "L", then a
// decimal 1..16 with "L", else 1..8192.
int32_t MerkerNummer() {
    if (Zeichen() == '!') Weiter();
    int32_t maximum = MAX_REGISTER_NUMMER;
    if (Zeichen() == 'L') {
        maximum = MAX_LOKAL_NUMMER;
        Weiter();
    }
    return Dezimal(maximum);
}

// The source of O{n}:= and of M{n}:= behind I, O or M: I and O a decimal
// 1..8192, M as ML{1..16}, M!{1..8192} or M{1..8192}; 21 outside.
int32_t BildQuelle() {
    const char letter = Zeichen();
    Weiter();
    int32_t maximum = MAX_REGISTER_NUMMER;
    if (letter == 'M') {
        if (Zeichen() == 'L') {
            maximum = MAX_LOKAL_NUMMER;
            Weiter();
        } else if (Zeichen() == '!') {
            Weiter();
        }
    }
    return PruefeDezimalBereich(0, 1, maximum);
}

// A bit operand of the logic chain, chosen by its letter, with its separator.
int32_t LogikOperand(int32_t befehl) {
    switch (Zeichen()) {
        case 'I':
            pcBefehlsEnde = pcKompilerQuelle + 1;
            Pruefe_I();
            return Ok();
        case 'M': return PruefeMerkerBit(1);
        case 'O': return PruefeBitOperand();
        case 'R':
            // An RFID bit has no exclusive-or record: refused here rather
            // than compiled to nothing.
            if (befehl == BEFEHL_XOR) return Fehler(KF_BEFEHL_UNBEKANNT);
            return PruefeRfidBit();
        case 'S': return PruefeSystemMerker();
        default: return Fehler(KF_BEFEHL_UNBEKANNT);
    }
}

// The operand of OUT, NOT, SET and RES: M{1..8192}, ML{1..16}, M!{1..8192} or
// O{1..8192} as integer literals. `art` receives 'M', 'L', '!' or 'O', `zahl`
// the number.
int32_t AusgabeOperand(char* art, int32_t* zahl) {
    const char letter = Zeichen();
    if (letter != 'M' && letter != 'O') return Fehler(KF_BEFEHL_UNBEKANNT);
    Weiter();
    *art = letter;
    int32_t maximum = MAX_REGISTER_NUMMER;
    if (letter == 'M' && (Zeichen() == 'L' || Zeichen() == '!')) {
        *art = Zeichen();
        if (*art == 'L') maximum = MAX_LOKAL_NUMMER;
        Weiter();
    }
    return PruefeGanzzahlBereich(1, maximum, zahl);
}

// S{k}=S{m} or S{k}="text" of a marker assignment, the cursor on the S.
int32_t StringVergleich() {
    if (!PruefeSOperand(0, ANZAHL_STRINGS)) return 0;
    if (Zeichen() != '=') return Fehler(KF_VERGLEICH);
    Weiter();
    if (Zeichen() == '"') {
        Weiter();
        for (int32_t n = 0;; ++n) {
            const char c = Zeichen();
            if (c == '"') break;
            if (c == '\0' || c == '\r' || c == '\n' || n >= MAX_VERGLEICHSTEXT) return Fehler(KF_ZEILE_ZU_LANG);
            Weiter();
        }
        Weiter();
        return PruefeTrennzeichen();
    }
    if (!PruefeSOperand(0, ANZAHL_STRINGS)) return 0;
    return PruefeTrennzeichen();
}

// The value of M{n}:=, the cursor behind ":=".
void MerkerWert() {
    switch (Zeichen()) {
        case 'D': {
            int32_t tabelle = 0;
            if (!PruefeDatenTabelle(&tabelle)) return;
            if (!PruefeDatenZeile(tabelle - 1)) return;
            if (!PruefePunktMerker(nullptr)) return;
            PruefeTrennzeichen();
            return;
        }
        case 'E': {
            if (!UeberspringeText("ENVELOPE")) return;
            if (!PruefeDezimalBereich(0, 1, MAX_ENVELOPE)) return;
            if (!UeberspringeText(".RESULT.OK")) return;
            PruefeTrennzeichen();
            return;
        }
        case 'I':
        case 'O':
        case 'M':
            if (BildQuelle()) PruefeTrennzeichen();
            return;
        case 'N':
            if (!PruefeNRegister()) return;
            if (!PruefeVergleichsOperator()) {
                lKompilerFehler = KF_VERGLEICH;
                return;
            }
            if (PruefeNOderLiteral(GANZZAHL_MIN, GANZZAHL_MAX)) PruefeTrennzeichen();
            return;
        case 'R':
            if (VergleicheText("RFID")) {
                if (!PruefeRfidEinheit()) return;
                int32_t adresse = 0;
                const char* anfang = pcKompilerQuelle;
                if (!PruefeRfidDatenAdresse(&adresse)) return;
                if (adresse > MAX_RFID_ADRESSE) {
                    pcKompilerQuelle = anfang + 5;  // behind "DATA."
                    lKompilerFehler = KF_RFID_BEREICH;
                    return;
                }
                PruefeTrennzeichen();
                return;
            }
            if (!PruefeRRegister()) return;
            if (!PruefeVergleichsOperator()) {
                lKompilerFehler = KF_VERGLEICH;
                return;
            }
            if (PruefeROderReal(-REELL_GRENZE, REELL_GRENZE)) PruefeTrennzeichen();
            return;
        case 'S':
            if (Naechstes() == 'M') {
                Weiter(2);
                if (PruefeGanzzahlBereich(0, MAX_SYSTEM_MERKER_NUMMER, nullptr)) PruefeTrennzeichen();
                return;
            }
            StringVergleich();
            return;
        case 'T':
            if (!PruefeTcplVerbindung()) return;
            if (!PruefeReceiveData()) return;
            if (PruefeNOderLiteral(1, MAX_TCPL_BYTE)) PruefeTrennzeichen();
            return;
        case '0':
        case '1':
            // The line check reads whatever follows as a further statement.
            Weiter();
            return;
        default: lKompilerFehler = KF_STATUS; return;
    }
}

// The assignment after a DATA cell column of kind `art`.
void DatenWert(char art) {
    if (!PruefeZuweisung()) return;
    switch (art) {
        case 'N':
            if (!PruefeNOderLiteral(GANZZAHL_MIN, GANZZAHL_MAX)) return;
            break;
        case 'R':
            if (!PruefeROderReal(-REELL_GRENZE, REELL_GRENZE)) return;
            break;
        case 'M':
            if (Zeichen() == 'M') {
                if (!PruefeDezimalBereich(1, 1, MAX_REGISTER_NUMMER)) return;
            } else if (Zeichen() == '0' || Zeichen() == '1') {
                Weiter();
            } else {
                lKompilerFehler = KF_STATUS;
                return;
            }
            break;
        default:
            if (Zeichen() != 'S') {
                lKompilerFehler = KF_BEFEHL_UNBEKANNT;
                return;
            }
            if (!PruefeDezimalBereich(1, 0, ANZAHL_STRINGS)) return;
            break;
    }
    PruefeTrennzeichen();
}

// The blank between a statement and its operand, stepped over; else error 31
// and false.
bool LeerzeichenNachBefehl() {
    if (Zeichen() != ' ') {
        lKompilerFehler = KF_LEERZEICHEN;
        return false;
    }
    Weiter();
    return true;
}

}  // namespace

void Pruefe_O() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!Dezimal(MAX_REGISTER_NUMMER)) return;
    if (Zeichen() == '.') {
        if (BitEndung()) PruefeTrennzeichen();
        return;
    }
    if (Zeichen() != ':' || Naechstes() != '=') {
        lKompilerFehler = KF_PUNKT_ODER_ZUWEISUNG;
        return;
    }
    Weiter(2);
    switch (Zeichen()) {
        case 'I':
        case 'M':
        case 'O':
            if (BildQuelle()) PruefeTrennzeichen();
            return;
        case '0':
        case '1': Weiter(); return;
        default: lKompilerFehler = KF_STATUS; return;
    }
}

void Pruefe_M() {
    pcKompilerQuelle = pcBefehlsEnde - 1;  // on the "M"
    const char zweites = ZeichenBei(1);
    if (zweites == 'O') {
        Weiter();
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    if (zweites == 'S') {
        Pruefe_MSG_HISTORY();
        return;
    }
    if (zweites == 'E') {
        if (VergleicheText("MESSAGE.")) {
            Pruefe_MESSAGE();
        } else {
            Weiter();
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        }
        return;
    }
    Weiter();
    if (!MerkerNummer()) return;
    if (Zeichen() == '.') {
        if (BitEndung()) PruefeTrennzeichen();
        return;
    }
    if (Zeichen() != ':' || Naechstes() != '=') {
        lKompilerFehler = KF_ZUWEISUNG;
        return;
    }
    Weiter(2);
    MerkerWert();
}

void Pruefe_Logik(int32_t befehl) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (Zeichen() == '-') {
        if (ZeichenBei(1) != 'L' || ZeichenBei(2) != 'D') {
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            return;
        }
        Weiter(3);
        PruefeTrennzeichen();
        return;
    }
    if (!LeerzeichenNachBefehl()) return;
    if (!LogikOperand(befehl)) return;
    // A further statement on the line needs two separating characters.
    PruefeTrennzeichen();
}

void Pruefe_OUT_NOT(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!LeerzeichenNachBefehl()) return;
    char art = 0;
    int32_t zahl = 0;
    if (!AusgabeOperand(&art, &zahl)) return;
    PruefeTrennzeichen();
}

void Pruefe_SET_RES(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!LeerzeichenNachBefehl()) return;
    char art = 0;
    int32_t erster = 0;
    if (!AusgabeOperand(&art, &erster)) return;
    if ((art == 'M' || art == 'O') && Zeichen() == '.') {
        Weiter();
        if (Zeichen() != art) {
            lKompilerFehler = art == 'M' ? KF_M_ERWARTET : KF_BEFEHL_UNBEKANNT;
            return;
        }
        Weiter();
        const char* anfang = pcKompilerQuelle;
        int32_t letzter = 0;
        if (!PruefeGanzzahlBereich(erster, MAX_REGISTER_NUMMER, &letzter)) return;
        if (letzter - erster >= MAX_BEREICH_BITS) {
            pcKompilerQuelle = anfang;
            lKompilerFehler = KF_BEREICH;
            return;
        }
    }
    PruefeTrennzeichen();
}

void Pruefe_G600_G604(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    const char letter = Zeichen();
    if (letter != 'N' && letter != 'R') {
        lKompilerFehler = KF_R_ERWARTET;
        return;
    }
    if (!PruefeNRegister()) return;
    if (!PruefePunktDezimal(1, MAX_REGISTER_NUMMER)) return;
    if (!PruefePunktDezimal(1, MAX_BLOCK_BITS)) return;
    PruefeTrennzeichen();
}

void Pruefe_PUT_PUTI() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeNOderLiteral(1, MAX_PUT_POSITION)) return;
    if (!PruefePunktNOderLiteral(1, MAX_PUT_BYTES)) return;
    if (Zeichen() != '.') {
        lKompilerFehler = KF_PUNKT;
        return;
    }
    Weiter();
    int32_t ok = 0;
    if (Zeichen() == 'N') {
        ok = PruefeNRegister();
    } else if (Zeichen() == 'R') {
        ok = PruefeRRegister();
    } else {
        ok = PruefeGanzzahlBereich(GANZZAHL_MIN, GANZZAHL_MAX, nullptr);
    }
    if (ok) PruefeTrennzeichen();
}

void Pruefe_DA() {
    // DATA lines arrive with the keyword code of DA.
    if (Zeichen(pcBefehlsEnde) == 'T') {
        pcKompilerQuelle = pcBefehlsEnde - 2;
        Pruefe_DATA();
        return;
    }
    Pruefe_DA_Analog();
}

void Pruefe_DATA() {
    int32_t tabelle = 0;
    if (!PruefeDatenTabelle(&tabelle)) return;
    if (!PruefeDatenZeile(tabelle - 1)) return;
    if (Zeichen() != '.') {
        lKompilerFehler = KF_PUNKT;
        return;
    }
    const tDatenTabelle& t = DatenTabellen[tabelle - 1];
    int32_t spalte = 0;
    switch (Naechstes()) {
        case 'N':
            if (PruefePunktNSpalte(static_cast<int32_t>(t.lSpaltenInt), &spalte)) DatenWert('N');
            return;
        case 'R':
            if (PruefePunktRSpalte(static_cast<int32_t>(t.lSpaltenFloat), &spalte)) DatenWert('R');
            return;
        case 'M':
            if (PruefePunktMerkerBereich(1, static_cast<int32_t>(t.lSpaltenByte), &spalte)) DatenWert('M');
            return;
        case 'S':
            if (PruefePunktSOperand(1, static_cast<int32_t>(t.lSpaltenText82), &spalte)) DatenWert('S');
            return;
        case 'C':
            if (PruefePunktCSOperand(1, static_cast<int32_t>(t.lSpaltenText22), &spalte)) DatenWert('C');
            return;
        default:
            // The line check refuses what follows the row.
            return;
    }
}

void Pruefe_G11() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (Zeichen() != '0' && Zeichen() != '1') {
        lKompilerFehler = KF_STATUS;
        return;
    }
    Weiter();
    PruefeTrennzeichen();
}

void Pruefe_SM() {
    pcKompilerQuelle = pcBefehlsEnde - 2;  // on the "S"
    PruefeSystemMerker();
}
