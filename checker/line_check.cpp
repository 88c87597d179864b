// The line check: every statement of a line is recognised and handed to the
// check of its keyword; the first error ends the line with a message that
// marks the column at which the check stopped.
#include <cstdint>

#include "checker/checker.h"
#include "checker/message.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/config.h"
#include "platform/shared.h"

// The line number printed in each syntax error message.
int32_t lSyntaxZeile = 0;
int32_t bProgrammPruefungLaeuft = 0;
int32_t bSprungzielPruefen = 0;
int32_t bEndGefunden = 0;
// Set to 1 by CASE.JMP. and to 0 by the other CASE. forms. It is kept across lines, so every
// following "(" line reads it to decide between a jump target and a program name.
uint8_t bCaseJmpBlock = 0;
// The code returned by ErkenneBefehl for the statement being checked.
int32_t lBefehlsNummer = 0;

namespace {

// Upper limit on the number of line characters copied into an error message.
constexpr size_t MAX_GEZEIGTE_ZEILE = 1024;

// Statements without operands: the separator behind the keyword.
void NurTrennzeichen() {
    pcKompilerQuelle = pcBefehlsEnde;
    PruefeTrennzeichen();
}

// Hands one recognised statement to its check.
void PruefeBefehl(int32_t code) {
    switch (code) {
        // Moving to the line end is what lets the statement loop stop after a comment or an empty
        // line.
        case BEFEHL_LEER: pcKompilerQuelle = pcZeilenEnde; break;

        case BEFEHL_BREAK:
        case BEFEHL_STORESTART:
        case BEFEHL_STOREEND:
        case BEFEHL_G401_1:
        case BEFEHL_G501:
        case BEFEHL_G502: NurTrennzeichen(); break;

        // Whatever follows these keywords on the line is not examined.
        case BEFEHL_G510:
        case BEFEHL_G511:
            // The rest of the line is skipped, so the separator check runs at the line end.
            pcKompilerQuelle = pcZeilenEnde;
            PruefeTrennzeichen();
            break;

        case BEFEHL_CASE_JMP:
            // The flag is set before the CASE check, so it holds even when that check reports an
            // error.
            bCaseJmpBlock = 1;
            Pruefe_CASE();
            break;
        case BEFEHL_CASE_SUB:
        case BEFEHL_CASE_STORE:
        case BEFEHL_CASE_RUN:
        case BEFEHL_CASE_SLEEP:
        case BEFEHL_CASE_CANCEL:
            bCaseJmpBlock = 0;
            Pruefe_CASE();
            break;

        // flow
        case BEFEHL_END: Pruefe_END(); break;
        case BEFEHL_SPRUNGMARKE: Pruefe_Sprungmarke(); break;
        case BEFEHL_JMP: Pruefe_JMP(); break;
        case BEFEHL_SUB: Pruefe_SUB(); break;
        case BEFEHL_RUN:
        case BEFEHL_SLEEP:
        // RUN, SLEEP and CANCEL receive their code, although they share one check.
        case BEFEHL_CANCEL: Pruefe_RUN_SLEEP_CANCEL(code); break;
        case BEFEHL_G21:
        case BEFEHL_G22: Pruefe_G21_G22(code); break;
        case BEFEHL_T: Pruefe_T(); break;
        case BEFEHL_INC: Pruefe_INC(); break;
        case BEFEHL_DEC: Pruefe_DEC(); break;
        case BEFEHL_KLAMMER: Pruefe_CaseZeile(); break;
        case BEFEHL_ELSE: Pruefe_ELSE(); break;
        case BEFEHL_G421_1:
        case BEFEHL_G422_1:
        case BEFEHL_G423_1: Pruefe_G421_G422_G423(code); break;

        // bit logic and process image
        case BEFEHL_I: Pruefe_I(); break;
        case BEFEHL_O: Pruefe_O(); break;
        case BEFEHL_M: Pruefe_M(); break;
        case BEFEHL_LD:
        case BEFEHL_AND:
        case BEFEHL_OR:
        case BEFEHL_XOR: Pruefe_Logik(code); break;
        case BEFEHL_OUT:
        case BEFEHL_NOT: Pruefe_OUT_NOT(code); break;
        case BEFEHL_SET:
        case BEFEHL_RES: Pruefe_SET_RES(code); break;
        case BEFEHL_G600:
        case BEFEHL_G601:
        case BEFEHL_G602:
        case BEFEHL_G603:
        case BEFEHL_G604: Pruefe_G600_G604(code); break;

        // axes
        case BEFEHL_A: Pruefe_A(); break;
        case BEFEHL_FA: Pruefe_FA(); break;
        case BEFEHL_START:
        case BEFEHL_STOP: Pruefe_START_STOP(code); break;
        case BEFEHL_G25_A: Pruefe_G25_A(); break;
        case BEFEHL_G29_A: Pruefe_G29_A(); break;
        case BEFEHL_G90_A:
        case BEFEHL_G91_A: Pruefe_G90_G91(code); break;
        case BEFEHL_G100: Pruefe_G100(); break;
        case BEFEHL_G101: Pruefe_G101(); break;
        case BEFEHL_G123_A:
        case BEFEHL_G123Q_A: Pruefe_G123_A(code); break;
        case BEFEHL_G140_A:
        case BEFEHL_G141_A:
        case BEFEHL_G142_A:
        case BEFEHL_G143_A: Pruefe_G140_G143(code); break;
        case BEFEHL_G210_A:
        case BEFEHL_G213_A: Pruefe_G210_G213(code); break;
        case BEFEHL_G211_A:
        case BEFEHL_G212_A: Pruefe_G211_G212(code); break;
        case BEFEHL_G221:
        case BEFEHL_G222:
        case BEFEHL_G230: Pruefe_G221_G222_G230(code); break;

        // serial channels
        case BEFEHL_G500: Pruefe_G500(); break;
        case BEFEHL_G512: Pruefe_G512(); break;
        case BEFEHL_G515: Pruefe_G515(); break;
        case BEFEHL_G520:
        case BEFEHL_G521: Pruefe_G520_G521(code); break;
        case BEFEHL_G531: Pruefe_G531(); break;
        case BEFEHL_G532: Pruefe_G532(); break;
        case BEFEHL_G533:
        case BEFEHL_G535: Pruefe_G533_G535(code); break;
        case BEFEHL_G534: Pruefe_G534(); break;

        // registers and strings
        case BEFEHL_N: Pruefe_N(); break;
        case BEFEHL_R: Pruefe_R(); break;
        case BEFEHL_S: Pruefe_S(); break;

        // axis and drive statements
        case BEFEHL_G01: Pruefe_G01(); break;
        case BEFEHL_FB: Pruefe_FB(); break;
        case BEFEHL_RA: Pruefe_RA(); break;
        case BEFEHL_G26_A: Pruefe_G26_A(); break;
        case BEFEHL_IPOEND: Pruefe_IPOEND(); break;
        case BEFEHL_G231_A: Pruefe_G231_A(); break;
        case BEFEHL_G110:
        case BEFEHL_G111: Pruefe_G110_G111(); break;
        case BEFEHL_ON: Pruefe_ON(); break;
        case BEFEHL_OFF: Pruefe_OFF(); break;
        case BEFEHL_ABORT: Pruefe_ABORT(); break;
        case BEFEHL_SSI: Pruefe_SSI(); break;
        case BEFEHL_PARAMETER_LT: Pruefe_PARAMETER_LT(11); break;
        case BEFEHL_PARAMETER_S2: Pruefe_PARAMETER_S2(); break;
        case BEFEHL_G160:
        case BEFEHL_G161:
        case BEFEHL_G162: Pruefe_G160_G161_usw(); break;
        case BEFEHL_G144:
        case BEFEHL_G145: Pruefe_G144_G145(); break;

        // CAN
        case BEFEHL_G701:
        case BEFEHL_G702:
        case BEFEHL_G703:
        case BEFEHL_G704:
        case BEFEHL_G705: Pruefe_G701_G702_usw(); break;
        case BEFEHL_G711: Pruefe_G711(); break;
        case BEFEHL_G721: Pruefe_G721_G722(1); break;
        case BEFEHL_G722: Pruefe_G721_G722(0); break;
        case BEFEHL_G730: Pruefe_G730(); break;
        case BEFEHL_G731: Pruefe_G731(); break;
        case BEFEHL_G741:
        case BEFEHL_G742:
        case BEFEHL_G743:
        case BEFEHL_G744:
        case BEFEHL_G751:
        case BEFEHL_G752:
        case BEFEHL_G753:
        case BEFEHL_G754: Pruefe_G741_G742_usw(); break;
        case BEFEHL_G190: Pruefe_G190(); break;
        case BEFEHL_G191: Pruefe_G191(); break;
        case BEFEHL_G192: Pruefe_G192(); break;

        // PUT and STORE
        case BEFEHL_PUT:
        case BEFEHL_PUTI: Pruefe_PUT_PUTI(); break;
        case BEFEHL_STORE: Pruefe_STORE(); break;

        // Modbus client
        case BEFEHL_G301:
        case BEFEHL_G311: Pruefe_G301_G311(); break;
        case BEFEHL_G302:
        case BEFEHL_G312: Pruefe_G302_G312(); break;
        case BEFEHL_G303:
        case BEFEHL_G313: Pruefe_G303_G313(); break;
        case BEFEHL_G304: Pruefe_G304(); break;
        case BEFEHL_G314: Pruefe_G314(); break;
        case BEFEHL_G321: Pruefe_G321(); break;
        case BEFEHL_G322: Pruefe_G322(); break;
        case BEFEHL_G323: Pruefe_G323(); break;
        case BEFEHL_G324: Pruefe_G324(); break;
        case BEFEHL_G331: Pruefe_G331(); break;
        case BEFEHL_G332: Pruefe_G332(); break;
        case BEFEHL_G333: Pruefe_G333(); break;
        case BEFEHL_G334: Pruefe_G334(); break;
        case BEFEHL_G390: Pruefe_G390(); break;
        case BEFEHL_G300_ERROR: Pruefe_G300_ERROR(); break;

        // RFID
        case BEFEHL_RFID: Pruefe_RFID(); break;

        // files, messages, screens
        case BEFEHL_FILE_USB: Pruefe_FILE_USB(); break;
        case BEFEHL_G170:
        case BEFEHL_G171: Pruefe_G170_G171(); break;
        case BEFEHL_G172:
        case BEFEHL_G173: Pruefe_G172_G173(); break;
        case BEFEHL_SCREEN: Pruefe_SCREEN(); break;
        case BEFEHL_SCREENPW: Pruefe_SCREENPW(); break;

        // envelope, DATA, analog outputs, counters and others
        case BEFEHL_ENVELOPE: Pruefe_ENVELOPE(); break;
        case BEFEHL_DA: Pruefe_DA(); break;
        case BEFEHL_CNT: Pruefe_CNT(); break;
        case BEFEHL_G11: Pruefe_G11(); break;
        case BEFEHL_SM: Pruefe_SM(); break;

        // Keywords that the recogniser never returns (a shorter entry matches
        // first) or that every program type refuses have no check.
        default: break;
    }
}

}  // namespace

// Fetches one line into acZeilenPuffer through HoleQuellZeile(modus) and checks its statements one
// after another. It returns 1 when the line passes or syntax checking is off. It returns 0 after
// writing an error message.
int32_t SyntaxPruefungZeile(char modus) {
    pcKompilerQuelle = acZeilenPuffer;
    int32_t laenge = HoleQuellZeile(modus);
    // A negative length counts as an empty line. The upper limit keeps the last byte of the buffer
    // unused by the line.
    if (laenge < 0) laenge = 0;
    if (laenge > static_cast<int32_t>(ZEILEN_PUFFER_GROESSE) - 1) laenge = static_cast<int32_t>(ZEILEN_PUFFER_GROESSE) - 1;
    pcZeilenEnde = acZeilenPuffer + laenge;

    // The length test applies only from ZEILEN_LAENGE_AB_VERSION of the configuration on. It runs
    // even when bSyntaxPruefen is 0.
    if (laenge > MAX_ZEILEN_LAENGE && Lade(Systemkonfiguration.lKonfigurationsVersion) >= ZEILEN_LAENGE_AB_VERSION) {
        lKompilerFehler = KF_ZEILE_ZU_LANG;
        SyntaxFehlerMeldung();
        return 0;
    }
    // The error is cleared only here, so an error left from an earlier line does not stop this
    // one.
    lKompilerFehler = 0;
    // With syntax checking off, the line is accepted after the length test alone.
    if (bSyntaxPruefen == 0) return 1;

    for (;;) {
        if (pcKompilerQuelle >= pcZeilenEnde) return 1;
        const char* vorher = pcKompilerQuelle;
        lBefehlsNummer = ErkenneBefehl();
        // Only a code below ANZAHL_BEFEHLE with no recogniser error gets a check. A recogniser
        // error, such as an unknown or refused keyword, is reported without running any check.
        if (lKompilerFehler == 0 && lBefehlsNummer < ANZAHL_BEFEHLE) PruefeBefehl(lBefehlsNummer);
        // A check that accepts without moving on would have the same statement
        // recognised again and again; such a statement has no usable check.
        if (lKompilerFehler == 0 && pcKompilerQuelle <= vorher) lKompilerFehler = KF_UNBEKANNTER_BEFEHL;
        if (lKompilerFehler != 0) {
            SyntaxFehlerMeldung();
            return 0;
        }
    }
}

// Writes into acKompilerFehlerText: the program line name, the line number, the line itself, a
// marker row and the error text, each separated by a line break. Example: with the cursor 5
// characters into the line, the marker row is "-----+".
void SyntaxFehlerMeldung() {
    tMeldungsText meldung(acKompilerFehlerText, KOMPILER_FEHLER_TEXT_GROESSE);
    meldung.Text(ProgrammZeilenName(lAktuellesProgramm));
    meldung.Zeichen('\n');
    meldung.Zahl(lSyntaxZeile);
    meldung.Zeichen('\n');

    // The line as copied, with its CR; then one "-" for every character before
    // the cursor and "+" under it.
    const uintptr_t anfang = reinterpret_cast<uintptr_t>(acZeilenPuffer);
    uintptr_t ende = reinterpret_cast<uintptr_t>(pcZeilenEnde);
    // An end outside the buffer is replaced by the start, so the line is shown as empty.
    if (ende < anfang || ende > anfang + ZEILEN_PUFFER_GROESSE - 1) ende = anfang;
    size_t laenge = static_cast<size_t>(ende - anfang);
    const uintptr_t cursor = reinterpret_cast<uintptr_t>(pcKompilerQuelle);
    // A cursor before the buffer gives column 0. A cursor beyond the end is moved back to the line
    // length, so the "+" never stands past the line.
    size_t spalte = cursor >= anfang ? static_cast<size_t>(cursor - anfang) : 0;
    if (spalte > laenge) spalte = laenge;

    // A line longer than the message can hold (error 42, or a message buffer
    // smaller than line and marker) is shown cut, so that the marker and the
    // error text still fit.
    if (laenge > MAX_GEZEIGTE_ZEILE) laenge = MAX_GEZEIGTE_ZEILE;
    // The 3 counts the single characters written after the line ('\n', '+', '\n'). FreiVor gets
    // this reserve together with the length of the error text, and the room it returns is shared
    // by the line and the dashes.
    const size_t schluss = 3 + tMeldungsText::FehlerTextLaenge(lKompilerFehler);
    const size_t raum = meldung.FreiVor(schluss);
    // Example with raum 100: spalte 30 and laenge 90 give laenge 70. Spalte 120 and laenge 90 give
    // laenge 50 and spalte 50, so the "+" stands just behind the shown part.
    if (laenge + spalte > raum) {
        if (spalte < raum) {
            laenge = raum - spalte;
        } else {
            laenge = raum / 2;
            spalte = raum - laenge;
        }
    }
    // The line is always shown from its first character, cut to `laenge`.
    meldung.Text(acZeilenPuffer, laenge);
    meldung.Zeichen('\n');
    meldung.Zeichen('-', spalte);
    meldung.Zeichen('+');
    meldung.Zeichen('\n');
    meldung.FehlerText(lKompilerFehler);
}
