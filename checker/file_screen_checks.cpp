// Checks of the user-file statements (FILE.USB.), the text-program statements
// G170. to G173., the message-history statements and the console requests
// SCREEN., SCREENPW. and MESSAGE.
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

namespace {

using namespace pruefcursor;

// Highest STRING number of every S operand in this file. With 0 as the lowest, S0 to S64 are
// accepted.
constexpr int32_t MAX_STRING = 64;

// A failure target: "." and a label of the program.
int32_t Fehlerziel() { return PruefeSprungziel(SPRUNGZIEL_NACH_PUNKT, 1); }

// Steps over a "." at the cursor and returns 1. Otherwise it returns what Fehler(KF_PUNKT)
// returns, which callers treat as failure because they test for zero.
int32_t Punkt() {
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    Weiter();
    return 1;
}

// "S" and a STRING number 0..64, then the failure target.
int32_t StringMitFehlerziel() {
    if (!PruefeSOperand(0, MAX_STRING)) return 0;
    return Fehlerziel();
}

// The console number: a decimal 0..4.
int32_t Konsole() {
    // The digit test comes first, so that a non-digit is reported as KF_GANZE_ZAHL before the
    // range reader runs.
    if (!IstZiffer(Zeichen())) return Fehler(KF_GANZE_ZAHL);
    return PruefeDezimalBereich(0, 0, 4);
}

// "." and the name of a text program, or "." and "S" with a STRING number.
int32_t NameOderString() {
    if (!Punkt()) return 0;
    if (Zeichen() == 'S') return PruefeSOperand(0, MAX_STRING);
    // The name is only checked and is not kept after this call.
    char name[21];
    return PruefeName(name);
}

// The console form "<console>.<N or literal>[failure target]", shared by SCREEN., SCREENPW. and
// MESSAGE. The first failing step returns and leaves its error. The separator is checked only
// after every step has passed.
void KonsolenAnforderung(int32_t kleinsterWert, int32_t hoechsterWert, bool mitFehlerziel) {
    if (!Konsole()) return;
    if (!Punkt()) return;
    if (!PruefeNOderLiteral(kleinsterWert, hoechsterWert)) return;
    if (mitFehlerziel && !Fehlerziel()) return;
    PruefeTrennzeichen();
}

}  // namespace

void Pruefe_FILE_USB() {
    // The sub-keywords are compared from the end of "FILE.USB.", not from the current cursor.
    pcKompilerQuelle = pcBefehlsEnde;
    // CREATE., OPEN. and OPENREAD. share one form: a STRING operand and a failure target.
    if (UeberspringeText("CREATE.") || UeberspringeText("OPEN.") || UeberspringeText("OPENREAD.")) {
        if (!StringMitFehlerziel()) return;
    } else if (UeberspringeText("CLOSE")) {
    } else if (UeberspringeText("WRITE.")) {
        if (!StringMitFehlerziel()) return;
    } else if (UeberspringeText("WRITELN.")) {
        // WRITELN.ENVELOPE is told apart from the STRING form by its first letter. Any other word
        // starting with "E" is refused.
        if (Zeichen() == 'E') {
            if (!UeberspringeText("ENVELOPE")) {
                Fehler(KF_BEFEHL_UNBEKANNT);
                return;
            }
            // After ENVELOPE comes a decimal 1 or 2, then a failure target.
            if (!PruefeDezimalBereich(0, 1, 2)) return;
            if (!Fehlerziel()) return;
        } else if (!StringMitFehlerziel()) {
            return;
        }
    } else if (UeberspringeText("COPY.")) {
        if (!PruefeSOperand(0, MAX_STRING)) return;
        int32_t ziel = 0;
        // COPY. takes two STRINGs, the second behind a ".", then a failure target.
        if (!PruefePunktSOperand(0, MAX_STRING, &ziel)) return;
        if (!Fehlerziel()) return;
    } else {
        Fehler(KF_BEFEHL_UNBEKANNT);
        return;
    }
    PruefeTrennzeichen();
}

void Pruefe_G170_G171() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeNOperand(0)) return;
    if (!PruefeNOperand(1)) return;
    if (!PruefeNOperand(1)) return;
    // The text program is given either by its name or by a STRING number.
    if (!NameOderString()) return;
    PruefeTrennzeichen();
}

void Pruefe_G172_G173() {
    pcKompilerQuelle = pcBefehlsEnde;
    // G172/G173 take an N operand or a literal 1 to 9990, then "." and a STRING, then the text
    // program.
    if (!PruefeNOderLiteral(1, 9990)) return;
    if (!Punkt()) return;
    if (!PruefeSOperand(0, MAX_STRING)) return;
    if (!NameOderString()) return;
    PruefeTrennzeichen();
}

void Pruefe_MSG_HISTORY() {
    // The cursor is not first moved to pcBefehlsEnde. The whole text "MSG.HISTORY." must stand at
    // the current cursor.
    if (!UeberspringeText("MSG.HISTORY.")) {
        Fehler(KF_BEFEHL_UNBEKANNT);
        return;
    }
    if (UeberspringeText("CLEAR")) {
        PruefeTrennzeichen();
        return;
    }
    if (!UeberspringeText("ADD")) {
        Fehler(KF_BEFEHL_UNBEKANNT);
        return;
    }
    // The ADD form is ".<N or literal 1..9990>.<name>".
    if (!Punkt()) return;
    if (!PruefeNOderLiteral(1, 9990)) return;
    if (!Punkt()) return;
    char name[21];
    if (!PruefeName(name)) return;
    PruefeTrennzeichen();
}

void Pruefe_SCREEN() {
    pcKompilerQuelle = pcBefehlsEnde;
    // SCREEN. accepts values 1 to 10000 and takes no failure target.
    KonsolenAnforderung(1, 10000, false);
}

void Pruefe_SCREENPW() {
    pcKompilerQuelle = pcBefehlsEnde;
    // SCREENPW. has the same form as SCREEN. plus a failure target.
    KonsolenAnforderung(1, 10000, true);
}

void Pruefe_MESSAGE() {
    // Where "MESSAGE." stands at the cursor, it is stepped over. The console request then allows
    // values 0 to 32767 and takes no failure target.
    UeberspringeText("MESSAGE.");
    KonsolenAnforderung(0, 32767, false);
}
