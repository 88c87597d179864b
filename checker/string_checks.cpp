// Check of the S statements: a string variable (1..64, or 0 for the running
// slot's own string) gets a text: a literal, another string with an appended
// part, a number as text, the date and time, a message text, the comment of an
// operand, data received from a channel, an RFID unit or a file, or a DATA
// cell. The compiler tells the forms apart by single characters at fixed
// positions, so every form is checked here in full.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/operand_checks.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/battery_area.h"

namespace {

using namespace pruefcursor;

constexpr int32_t MAX_STRING_VARIABLE = 64;
constexpr int32_t MAX_LITERAL_LAENGE = 80;
constexpr int32_t MAX_ZEIT_FELDER = 9;
constexpr int32_t MAX_MELDUNG = 9990;
constexpr int32_t RFID_DATEN_ENDE = 513;

bool IstZeilenEnde(char c) { return c == '\r' || c == '\n' || c == '\0'; }
int32_t Punkt() {
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    return 1;
}

// Column of the target number, marked when a form admits only target 0.
const char* pcZielStelle = nullptr;
int32_t lZiel = 0;

// A text in double quotes, at most 80 characters; the cursor on the opening
// quote. The line end or an 81st character before the closing quote: 42.
int32_t PruefeStringLiteral() {
    ++pcKompilerQuelle;
    for (int32_t n = 0;; ++n) {
        const char c = Zeichen();
        if (c == '"') {
            ++pcKompilerQuelle;
            return 1;
        }
        if (IstZeilenEnde(c) || n >= MAX_LITERAL_LAENGE) return Fehler(KF_ZEILE_ZU_LANG);
        ++pcKompilerQuelle;
    }
}

// Forms admitted only with the slot's own string (target 0).
int32_t NurZielNull() {
    if (lZiel == 0) return 1;
    pcKompilerQuelle = pcZielStelle;
    return Fehler(KF_BEREICH);
}

// .{g}.{x}.{name} behind TEXT: language g 0..2, message x minimum..9990 and the
// name of the message-text program (not a label).
int32_t PruefeMeldungsText(int32_t minimum) {
    if (!PruefePunktNOderLiteral(0, 2)) return 0;
    if (!PruefePunktNOderLiteral(minimum, MAX_MELDUNG)) return 0;
    if (!Punkt()) return 0;
    char name[21];
    return PruefeName(name);
}

// The operand behind "T." whose comment text is taken: AX, A{1..16},
// I{1..8192}, O{1..8192}, M, N, R with an optional "!" and 1..8192.
int32_t PruefeSymbolOperand() {
    switch (Zeichen()) {
        case 'A':
            if (ZeichenBei(1) == 'X') {
                pcKompilerQuelle += 2;
                return 1;
            }
            return PruefeDezimalBereich(1, 1, 16);
        case 'I':
        case 'O': return PruefeDezimalBereich(1, 1, MAX_REGISTER_NUMMER);
        case 'M':
        case 'N':
        case 'R':
            ++pcKompilerQuelle;
            if (Zeichen() == '!') ++pcKompilerQuelle;
            return PruefeDezimalBereich(0, 1, MAX_REGISTER_NUMMER);
        default: return Fehler(KF_BEFEHL_UNBEKANNT);
    }
}

// The format of a number as text behind ".": width w 1..20 and, for a real,
// decimals d 0..6.
int32_t PruefeFormat(bool mitNachkomma) {
    ++pcKompilerQuelle;
    if (!PruefeNOderLiteral(1, 20)) return 0;
    if (!mitNachkomma) return 1;
    if (!Punkt()) return 0;
    return PruefeNOderLiteral(0, 6);
}

// AX.
void WertA() {
    if (!UeberspringeText("AX")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    PruefeTrennzeichen();
}

// CHN[.{c}], COPY.{p}.{q}.
void WertC() {
    if (UeberspringeText("CHN")) {
        if (!NurZielNull()) return;
        if (Zeichen() == '.' && !PruefeDezimalBereich(1, 1, 80)) return;
        PruefeTrennzeichen();
        return;
    }
    if (!UeberspringeText("COPY")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    if (!Punkt()) return;
    if (!PruefeNOderDezimal(0, 82)) return;
    if (!Punkt()) return;
    if (!PruefeNOderDezimal(0, 82)) return;
    PruefeTrennzeichen();
}

// DATA{t}.{row}.S{col}, DATA{t}.{row}.CS{col}.
void WertD() {
    int32_t tabelle = 0;
    if (!PruefeDatenTabelle(&tabelle)) return;
    if (!PruefeDatenZeile(tabelle - 1)) return;
    if (!Punkt()) return;
    const tDatenTabelle& daten = DatenTabellen[tabelle - 1];
    if (Zeichen() == 'S') {
        if (!PruefeSOperand(1, static_cast<int32_t>(daten.lSpaltenText82))) return;
    } else if (VergleicheText("CS")) {
        if (!PruefeCSOperand(1, static_cast<int32_t>(daten.lSpaltenText22))) return;
    } else {
        lKompilerFehler = KF_S_ERWARTET;
        return;
    }
    PruefeTrennzeichen();
}

// FILE.ERROR, FILE.USB.READLINE.{l}.{target}.
void WertF() {
    if (UeberspringeText("FILE.ERROR")) {
        PruefeTrennzeichen();
        return;
    }
    if (!UeberspringeText("FILE.USB.READLINE")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    if (!PruefePunktNOderLiteral(1, 32767)) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_PUNKT, 1)) return;
    PruefeTrennzeichen();
}

// MSG.HISTORY.{i}.TIME|CODE|TEXT.
void WertM() {
    if (!PruefeMeldungsEintrag()) return;
    if (!UeberspringeText("TIME") && !UeberspringeText("CODE") && !UeberspringeText("TEXT")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    PruefeTrennzeichen();
}

// N{s}, N{s}+S{m}, N{s}.{w}.
void WertN() {
    if (!PruefeNRegister()) return;
    if (Zeichen() == '+') {
        ++pcKompilerQuelle;
        if (!PruefeSOperand(0, MAX_STRING_VARIABLE)) return;
    } else if (Zeichen() == '.') {
        if (!PruefeFormat(false)) return;
    }
    PruefeTrennzeichen();
}

// RFID{u}.UID, RFID{u}.DATA.{a}.{l}, R{s}, R{s}+S{m}, R{s}.{w}.{d}.
void WertR() {
    if (VergleicheText("RFID")) {
        if (!PruefeRfidEinheit()) return;
        if (!UeberspringeText("UID")) {
            int32_t adresse = 0;
            int32_t laenge = 0;
            if (!PruefeRfidDatenBereich(&adresse, &laenge)) return;
            // At most a string's 80 characters, all within the 513 bytes of the tag.
            if (laenge > MAX_LITERAL_LAENGE || adresse + laenge > RFID_DATEN_ENDE) {
                lKompilerFehler = KF_RFID_BEREICH;
                return;
            }
        }
        PruefeTrennzeichen();
        return;
    }
    if (!PruefeRRegister()) return;
    if (Zeichen() == '+') {
        ++pcKompilerQuelle;
        if (!PruefeSOperand(0, MAX_STRING_VARIABLE)) return;
    } else if (Zeichen() == '.') {
        if (!PruefeFormat(true)) return;
    }
    PruefeTrennzeichen();
}

// S{m} with one optional appended part.
void WertS() {
    ++pcKompilerQuelle;
    if (!PruefeGanzzahlBereich(0, MAX_STRING_VARIABLE, nullptr)) return;
    if (Zeichen() == '+') {
        ++pcKompilerQuelle;
        switch (Zeichen()) {
            case 'R':
                if (!PruefeRRegister()) return;
                if (Zeichen() == '.' && !PruefeFormat(true)) return;
                break;
            case '"':
                if (!PruefeStringLiteral()) return;
                break;
            case 'N':
                if (!PruefeNRegister()) return;
                if (Zeichen() == '.' && !PruefeFormat(false)) return;
                break;
            case 'S':
                if (!PruefeSOperand(0, MAX_STRING_VARIABLE)) return;
                break;
            case 'T':
                if (UeberspringeText("TEXT")) {
                    // Message number 0 (the text of the program itself) is not appended.
                    if (!PruefeMeldungsText(1)) return;
                } else if (UeberspringeText("T.")) {
                    if (!PruefeSymbolOperand()) return;
                } else {
                    lKompilerFehler = KF_BEFEHL_UNBEKANNT;
                    return;
                }
                break;
            default: lKompilerFehler = KF_BEFEHL_UNBEKANNT; return;
        }
    }
    PruefeTrennzeichen();
}

// TEXT.{g}.{x}.{name}, TCPL{k}.{word}, TIME{fields}, T.{operand}.
void WertT() {
    if (UeberspringeText("TEXT")) {
        if (!PruefeMeldungsText(0)) return;
        PruefeTrennzeichen();
        return;
    }
    if (VergleicheText("TCPL")) {
        if (!PruefeTcplVerbindung()) return;
        if (UeberspringeText("RECEIVE.DATA.")) {
            if (!PruefeNOderLiteral(1, 4096)) return;
            if (!PruefePunktNOderLiteral(1, MAX_LITERAL_LAENGE)) return;
        } else if (!UeberspringeText("ERROR.TEXT") && !UeberspringeText("RECEIVE.ERROR.TEXT") &&
                   !UeberspringeText("SEND.ERROR.TEXT")) {
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            return;
        }
        PruefeTrennzeichen();
        return;
    }
    if (UeberspringeText("TIME")) {
        if (!NurZielNull()) return;
        for (int32_t feld = 1;; ++feld) {
            if (!PruefeZeitTrenner()) return;
            if (!ErkenneZeitFeld(1)) return;
            const char c = Zeichen();
            if (c == ' ' || c == '\t' || c == ';' || IstZeilenEnde(c)) break;
            if (feld >= MAX_ZEIT_FELDER) {
                lKompilerFehler = KF_ZEILE_ZU_LANG;
                return;
            }
        }
        PruefeTrennzeichen();
        return;
    }
    if (UeberspringeText("T.")) {
        if (!PruefeSymbolOperand()) return;
        PruefeTrennzeichen();
        return;
    }
    lKompilerFehler = KF_BEFEHL_UNBEKANNT;
}

}  // namespace

void Pruefe_S() {
    // The recogniser leaves pcBefehlsEnde on the digit behind the "S".
    pcKompilerQuelle = pcBefehlsEnde;
    pcZielStelle = pcKompilerQuelle;
    lZiel = 0;
    if (!PruefeGanzzahlBereich(0, MAX_STRING_VARIABLE, &lZiel)) return;
    if (!PruefeZuweisung()) return;

    switch (Zeichen()) {
        case '"':
            if (PruefeStringLiteral()) PruefeTrennzeichen();
            break;
        case 'A': WertA(); break;
        case 'C': WertC(); break;
        case 'D': WertD(); break;
        case 'F': WertF(); break;
        case 'M': WertM(); break;
        case 'N': WertN(); break;
        case 'R': WertR(); break;
        case 'S': WertS(); break;
        case 'T': WertT(); break;
        default: lKompilerFehler = KF_BEFEHL_UNBEKANNT; break;
    }
}
