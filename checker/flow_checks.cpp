// Checks of the flow statements besides END, labels and JMP: sub-program calls,
// RUN, SLEEP and CANCEL, the bit-conditional jumps and calls G21 and G22, the
// wait T, the counting loops INC. and DEC., the CASE blocks with their "(" and
// ELSE lines, the time-out actions G421.1. to G423.1., the input bit I and
// STORE. The machine forms of START and STOP are in machine_checks.cpp.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

using namespace pruefcursor;

// ".ZNC", ".ZAB" or ".ZNX" behind a program number: "." (23), then three
// characters compared exactly (65; the cursor stays on the first of them).
int32_t PruefeTypEndung() {
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    if (UeberspringeText("ZNC") || UeberspringeText("ZAB") || UeberspringeText("ZNX")) return 1;
    return Fehler(KF_PROGRAMMTYP);
}

// A program name that is not looked up, then the separator.
void ProgrammNameUndTrenner() {
    char name[21];
    if (!PruefeName(name)) return;
    PruefeTrennzeichen();
}

// The forms shared by SUB, RUN, SLEEP, CANCEL: " name", ".name",
// ".S{0..64}[.type]" and, with `mitN`, ".N{1..8192}[.{0..20}][.type]".
void PruefeProgrammAufruf(bool mitN) {
    pcKompilerQuelle = pcBefehlsEnde;
    const char c = Zeichen();
    if (c == '.') {
        ++pcKompilerQuelle;
        if (Zeichen() == 'S' && IstZiffer(ZeichenBei(1))) {
            if (!PruefeDezimalBereich(1, 0, 64)) return;
            if (Zeichen() == '.' && !PruefeTypEndung()) return;
            PruefeTrennzeichen();
            return;
        }
        if (mitN && Zeichen() == 'N' && IstZiffer(ZeichenBei(1))) {
            if (!PruefeDezimalBereich(1, 1, MAX_REGISTER_NUMMER)) return;
            if (Zeichen() == '.' && IstZiffer(ZeichenBei(1))) {
                if (!PruefeDezimalBereich(1, 0, 20)) return;
            }
            if (Zeichen() == '.' && !PruefeTypEndung()) return;
            PruefeTrennzeichen();
            return;
        }
        ProgrammNameUndTrenner();
        return;
    }
    if (c != ' ' && c != '\t') {
        lKompilerFehler = KF_LEERZEICHEN;
        return;
    }
    ++pcKompilerQuelle;
    ProgrammNameUndTrenner();
}

// The bit operand of G21 and G22, chosen by its letter; each ends with its own
// separator check, which steps over the one blank before the target.
int32_t PruefeBedingungsBit() {
    switch (Zeichen()) {
        case 'I':
            pcBefehlsEnde = pcKompilerQuelle + 1;
            Pruefe_I();
            return lKompilerFehler == 0;
        case 'M': return PruefeMerkerBit(1);
        case 'O': return PruefeBitOperand();
        case 'R': return PruefeRfidBit();
        case 'S': return PruefeSystemMerker();
        default: return Fehler(KF_BEFEHL_UNBEKANNT);
    }
}

}  // namespace

void Pruefe_I() {
    pcKompilerQuelle = pcBefehlsEnde;
    const int32_t nummer = LeseGanzzahl();
    if (nummer == 0) {
        lKompilerFehler = KF_GANZE_ZAHL;
        return;
    }
    if (nummer > MAX_REGISTER_NUMMER) {
        lKompilerFehler = KF_BEREICH;
        return;
    }
    pcKompilerQuelle = pcBefehlsEnde;
    if (Zeichen() != '.') {
        lKompilerFehler = KF_PUNKT;
        return;
    }
    ++pcKompilerQuelle;
    if (Zeichen() != '0' && Zeichen() != '1') {
        lKompilerFehler = KF_STATUS;
        return;
    }
    ++pcKompilerQuelle;
    PruefeTrennzeichen();
}

void Pruefe_SUB() { PruefeProgrammAufruf(true); }

void Pruefe_RUN_SLEEP_CANCEL(int32_t) { PruefeProgrammAufruf(false); }

void Pruefe_G21_G22(int32_t befehl) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (Zeichen() != ' ' && Zeichen() != '\t') {
        lKompilerFehler = KF_LEERZEICHEN;
        return;
    }
    ++pcKompilerQuelle;
    if (!PruefeBedingungsBit()) return;
    if (befehl == BEFEHL_G21) {
        if (!PruefeSprungziel(SPRUNGZIEL_DIREKT, 1)) return;
        PruefeTrennzeichen();
    } else {
        ProgrammNameUndTrenner();
    }
}

void Pruefe_T() {
    pcKompilerQuelle = pcBefehlsEnde;
    const char* t = pcBefehlsEnde - 1;  // the "T"
    if (Zeichen() == 'C' && ZeichenBei(1) == 'P' && ZeichenBei(2) == 'L') {
        pcKompilerQuelle = t;
        pcBefehlsEnde = t + 4;
        Pruefe_TCPL();
        return;
    }
    if (Zeichen() == 'C') {
        pcKompilerQuelle = t;
        pcBefehlsEnde = t + 2;
        Pruefe_TC();
        return;
    }
    if (Zeichen() == 'I' && ZeichenBei(1) == 'M' && ZeichenBei(2) == 'E') {
        // TIME: the letters are stepped over; the rest of the line is checked as
        // further statements (the compiler refuses the form).
        pcKompilerQuelle += 3;
        return;
    }
    if (!PruefeNOderDezimal(1, 65535)) return;
    PruefeTrennzeichen();
}

void Pruefe_INC() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeNRegister()) return;
    if (Zeichen() != '.') {
        lKompilerFehler = KF_PUNKT;
        return;
    }
    ++pcKompilerQuelle;
    if (!PruefeNOderLiteral(-2147483647, 2147483647)) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}

void Pruefe_DEC() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeNRegister()) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}

void Pruefe_CASE() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeNRegister()) return;
    PruefeTrennzeichen();
}

void Pruefe_CaseZeile() {
    pcKompilerQuelle = pcBefehlsEnde;
    // The numeric form: a blank, "." or "," before any ")" among the first 20
    // characters behind the "(".
    bool numerisch = false;
    for (int32_t i = 0; i < 20; ++i) {
        const char c = ZeichenBei(i);
        if (c == ')' || c == '\0' || c == '\r' || c == '\n') break;
        if (c == ' ' || c == '.' || c == ',') {
            numerisch = true;
            break;
        }
    }
    if (numerisch) {
        for (int32_t i = 0; i < 3; ++i) {
            if (i > 0 && !PruefeKommaTrenner()) return;
            if (!PruefeReelleZahlBereich(-8000000.0f, 8000000.0f)) return;
        }
        // A ")" is stepped over; whatever is not a comment behind it is
        // checked as further statements of the line.
        if (Zeichen() == ')') ++pcKompilerQuelle;
        RestZeileLeer();
        return;
    }
    if (bCaseJmpBlock) {
        if (!PruefeSprungziel(SPRUNGZIEL_DIREKT, 1)) return;
    } else {
        char name[21];
        if (!PruefeName(name)) return;
    }
    if (Zeichen() != ')') {
        lKompilerFehler = KF_KLAMMER;
        return;
    }
    ++pcKompilerQuelle;
    if (!RestZeileLeer()) lKompilerFehler = KF_KEIN_FOLGEBEFEHL;
}

void Pruefe_ELSE() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}

void Pruefe_G421_G422_G423(int32_t befehl) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeNOderDezimal(1, 65535)) return;
    if (befehl == BEFEHL_G421_1) {
        if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
        PruefeTrennzeichen();
        return;
    }
    if (Zeichen() != ' ') {
        lKompilerFehler = KF_LEERZEICHEN;
        return;
    }
    ++pcKompilerQuelle;
    ProgrammNameUndTrenner();
}

void Pruefe_STORE() {
    pcKompilerQuelle = pcBefehlsEnde;
    const char c = Zeichen();
    if (c == 'S' || c == 'E') {
        // STORESTART and STOREEND arrive here as STORE.
        if (UeberspringeText("START") || UeberspringeText("END")) {
            PruefeTrennzeichen();
            return;
        }
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    PruefeProgrammAufruf(true);
}
