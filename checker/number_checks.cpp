// Check of the N statements: an integer register gets a value, or the program
// waits until a register equals a value. The compiler tells the forms apart by
// single characters at fixed positions, so every form is checked here in full.
// Also the operand groups that the R statements share with the N statements
// (DATA cells, process-controller parameters, named drive parameters) and the
// process controller's parameter table.
#include <cstring>

#include "axes/axis_record.h"
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/operand_checks.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "drives/servo/program_names.h"
#include "platform/shared.h"

// Rows are found by acName through SucheTcParameter. PruefeReglerParameterLesen rejects a row for
// a read when the kennung of the wanted kind (wIntegerKennung or wReellKennung) is 0.
const tTcParameter TcParameterTabelle[ANZAHL_TC_PARAMETER_MAX] = {
    {9407, 13503, 0, "YPID"},   {9536, 0, 0, "DIGOUT1"},     {9566, 0, 0, "DIGOUT2"},
    {9406, 0, 0, "C_STA"},      {9430, 0, 0, "C_STA2"},      {9689, 0, 1, "C_OFF"},
    {9408, 13504, 0, "X_EFF"},  {9282, 13378, 0, "X_PHYS"},  {9334, 13430, 1, "SP"},
    {9321, 13417, 1, "SP_LO"},  {9322, 13418, 1, "SP_HI"},   {9692, 0, 1, "BOOST"},
};
// Only this many rows are searched. SucheTcParameter caps the count at ANZAHL_TC_PARAMETER_MAX, so
// a larger count cannot make the loop read past the array.
const int32_t lTcParameterAnzahl = 12;

// A linear, case-sensitive strcmp search that returns the first exact match. A null or unknown
// name gives nullptr. For example "SP" matches only the row named SP, not SP_LO or SP_HI.
const tTcParameter* SucheTcParameter(const char* name) {
    if (name == nullptr) return nullptr;
    const int32_t anzahl = lTcParameterAnzahl < ANZAHL_TC_PARAMETER_MAX ? lTcParameterAnzahl : ANZAHL_TC_PARAMETER_MAX;
    for (int32_t i = 0; i < anzahl; ++i) {
        if (std::strcmp(TcParameterTabelle[i].acName, name) == 0) return &TcParameterTabelle[i];
    }
    return nullptr;
}

namespace {

using namespace pruefcursor;

// It is used as both -GROESSTE_GANZZAHL and +GROESSTE_GANZZAHL, so integer literals range over
// -2147483647..2147483647, and -2147483648 is outside the range.
constexpr int32_t GROESSTE_GANZZAHL = 2147483647;
constexpr int32_t MAX_ANALOG_KANAL = 64;
constexpr int32_t MAX_ZAEHLER = 32;
// The upper limit for the channel operand of GET and POS.
constexpr int32_t MAX_KOPIER_KANAL = 82;
constexpr int32_t MAX_SYSTEM_REGISTER = 650;
constexpr int32_t MAX_REGLER_KANAL = 30;
constexpr int32_t MAX_PARAMETER_NAME = 80;
// In RFID{u}.DATA the address plus the length may reach this value but not go past it.
constexpr int32_t RFID_DATEN_ENDE = 513;
// The drive type that PruefeAchseVomTyp demands for PARAMETER.LT.
constexpr uint32_t LINMOT_E1100_TYP = 11;

// The characters that end a statement directly behind its last operand.
bool IstEnde(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == ';'; }
// "." at the cursor is stepped over; else error 23.
int32_t Punkt() {
    // On failure the value of Fehler is passed through. On success the result is 1, so callers can
    // chain calls as "if (!Punkt()) return".
    if (Zeichen() != '.') return Fehler(KF_PUNKT);
    ++pcKompilerQuelle;
    return 1;
}

// ABS.N{s}, AD{c}, A{axis}.
void WertA() {
    // The cursor is still on the 'A'. The second character picks the form: 'B' is accepted only as
    // ABS, 'D' takes an analog channel limited by MAX_ANALOG_KANAL, and a digit makes an axis such
    // as A3.
    const char c = ZeichenBei(1);
    if (c == 'B') {
        if (!UeberspringeText("ABS")) {
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            return;
        }
        if (!PruefeNOperand(1)) return;
    } else if (c == 'D') {
        // Steps over "AD" so that the channel number is read directly behind it.
        pcKompilerQuelle += 2;
        if (!PruefeDezimalBereich(0, 1, MAX_ANALOG_KANAL)) return;
    } else if (IstZiffer(c)) {
        if (!PruefeAchsnummer()) return;
    } else {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    PruefeTrennzeichen();
}

// CHN, CNT{k}, COPY.{p}.{q} {target}.
void WertC() {
    // The cursor stays on the 'C' while the second character is tested. CHN takes no further
    // operand, CNT takes a counter number, and for COPY only the 'C' is stepped over, so
    // PruefeCopyOperanden starts at the 'O'.
    switch (ZeichenBei(1)) {
        case 'H':
            if (!UeberspringeText("CHN")) {
                lKompilerFehler = KF_CHN;
                return;
            }
            PruefeTrennzeichen();
            return;
        case 'N':
            if (!UeberspringeText("CNT")) {
                lKompilerFehler = KF_CNT;
                return;
            }
            // Counter reads need counter channels in the configuration.
            if (static_cast<int32_t>(Lade(Systemkonfiguration.lAnzahlZaehlerKanaele)) <= 0) {
                lKompilerFehler = KF_BEFEHL_NICHT_MOEGLICH;
                return;
            }
            if (!PruefeDezimalBereich(0, 1, MAX_ZAEHLER)) return;
            PruefeTrennzeichen();
            return;
        case 'O':
            ++pcKompilerQuelle;
            PruefeCopyOperanden();
            return;
        default: lKompilerFehler = KF_BEFEHL_UNBEKANNT; return;
    }
}

// ENVELOPE{e}.RESULT.MAX, .RESULT.MIN, .CURVE.COUNT.
void WertE() {
    // An encoder position (ENC) is read into R registers only.
    if (VergleicheText("ENC")) {
        lKompilerFehler = KF_BEFEHL_NICHT_MOEGLICH;
        return;
    }
    if (!UeberspringeText("ENVELOPE")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    // The envelope number is limited to 2, and one of the three suffixes must follow it directly.
    if (!PruefeDezimalBereich(0, 1, 2)) return;
    if (!UeberspringeText(".RESULT.MAX") && !UeberspringeText(".RESULT.MIN") && !UeberspringeText(".CURVE.COUNT")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    PruefeTrennzeichen();
}

// FILE.ERROR, FILE.USB.LINES.COUNT.
void WertF() {
    // Both forms are tried in turn. Neither is a prefix of the other, so the order does not
    // matter.
    if (!UeberspringeText("FILE.ERROR") && !UeberspringeText("FILE.USB.LINES.COUNT")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    PruefeTrennzeichen();
}

// GET.{p}.{w}, GETI.{p}.{w}, GETM.{a}.{b}.{v}.
void WertG() {
    // A failure here reports KF_GET rather than the general unknown-statement error.
    if (!UeberspringeText("GET")) {
        lKompilerFehler = KF_GET;
        return;
    }
    const char c = Zeichen();
    if (c == 'M') {
        ++pcKompilerQuelle;
        int32_t anfang = 0;
        // The first marker may be up to MAX_REGISTER_NUMMER. The second must lie between the first
        // and 128 above it, capped at MAX_REGISTER_NUMMER: with anfang 100 the allowed range is
        // 100..228.
        if (!PruefePunktZahl(1, MAX_REGISTER_NUMMER, &anfang)) return;
        // At most 128 markers behind the first one.
        const int32_t ende = anfang + 128 < MAX_REGISTER_NUMMER ? anfang + 128 : MAX_REGISTER_NUMMER;
        if (!PruefePunktZahl(anfang, ende, nullptr)) return;
        // The last operand of GETM must be 0 or 1.
        if (!PruefePunktZahl(0, 1, nullptr)) return;
        PruefeTrennzeichen();
        return;
    }
    if (c == 'I') {
        ++pcKompilerQuelle;
    } else if (c != '.' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    if (!Punkt()) return;
    // The channel and the word index (1..4) may each be an N register or a decimal number.
    if (!PruefeNOderDezimal(1, MAX_KOPIER_KANAL)) return;
    if (!Punkt()) return;
    if (!PruefeNOderDezimal(1, 4)) return;
    PruefeTrennzeichen();
}

// LENGTH.S{k}, LINE, LINE.S{k}, LINE.{name}.
void WertL() {
    const char c = ZeichenBei(1);
    if (c == 'E') {
        if (!UeberspringeText("LENGTH.")) {
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            return;
        }
        if (!PruefeSOperand(0, 64)) return;
        PruefeTrennzeichen();
        return;
    }
    // The test c != 'I' runs first, so UeberspringeText is tried only when the text can start with
    // "LI".
    if (c != 'I' || !UeberspringeText("LINE")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    // A bare LINE ends here. After a dot, 'S' followed by a digit is a string variable, and
    // anything else is checked as a name.
    if (Zeichen() == '.') {
        ++pcKompilerQuelle;
        if (Zeichen() == 'S' && IstZiffer(ZeichenBei(1))) {
            if (!PruefeSOperand(0, 64)) return;
        } else {
            char name[21];
            if (!PruefeName(name)) return;
        }
    }
    PruefeTrennzeichen();
}

// MSG.HISTORY.{i}.CODE.
void WertM() {
    // PruefeMeldungsEintrag consumes MSG.HISTORY.{i} and its trailing dot, so only CODE may
    // follow.
    if (!PruefeMeldungsEintrag()) return;
    if (!UeberspringeText("CODE")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    PruefeTrennzeichen();
}

// N{s} alone or N{s}{op}{value}.
void WertN() {
    if (!PruefeNRegister()) return;
    // The source register may stand alone or be followed directly by one of + - * / & | ^ and a
    // register or a literal. N5+3 passes, while N5%3 fails with KF_RECHENZEICHEN.
    PruefeNachRegister("+-*/&|^", [] { return PruefeNOderLiteral(-GROESSTE_GANZZAHL, GROESSTE_GANZZAHL); });
}

// PROGSTAT.{name}, PROGSTAT.N{k}[.{d}], PROGSTAT.S{k}, POS.{p}.{c},
// PARAMETER.LT./S2., PEA{axis}.
void WertP() {
    // The dispatch uses the second character: 'R' for PROGSTAT, 'O' for POS, 'A' for PARAMETER and
    // 'E' for PEA. Any other character is unknown.
    switch (ZeichenBei(1)) {
        case 'R':
            if (!UeberspringeText("PROGSTAT")) {
                lKompilerFehler = KF_BEFEHL_UNBEKANNT;
                return;
            }
            if (!Punkt()) return;
            // 'N' followed by a digit is a register number with an optional .{d} of 0..20, and 'S'
            // followed by a digit is a string number up to 64. Any other text, including a bare N
            // or S, is checked as a name.
            if (Zeichen() == 'N' && IstZiffer(ZeichenBei(1))) {
                if (!PruefeDezimalBereich(1, 1, MAX_REGISTER_NUMMER)) return;
                if (Zeichen() == '.' && IstZiffer(ZeichenBei(1))) {
                    if (!PruefeDezimalBereich(1, 0, 20)) return;
                }
            } else if (Zeichen() == 'S' && IstZiffer(ZeichenBei(1))) {
                if (!PruefeDezimalBereich(1, 0, 64)) return;
            } else {
                char name[21];
                if (!PruefeName(name)) return;
            }
            PruefeTrennzeichen();
            return;
        case 'O':
            if (!UeberspringeText("POS")) {
                lKompilerFehler = KF_POS;
                return;
            }
            if (!Punkt()) return;
            if (!PruefeNOderDezimal(1, MAX_KOPIER_KANAL)) return;
            if (!Punkt()) return;
            // The second POS operand is limited to 255, either as an N register or as a decimal
            // number.
            if (!PruefeNOderDezimal(1, 255)) return;
            PruefeTrennzeichen();
            return;
        // A PARAMETER. that is followed by neither LT. nor S2. reports the general
        // unknown-statement error.
        case 'A': PruefeAntriebsParameterLesen(KF_BEFEHL_UNBEKANNT); return;
        case 'E':
            if (!UeberspringeText("PEA")) {
                lKompilerFehler = KF_BEFEHL_UNBEKANNT;
                return;
            }
            if (!PruefeAchsnummerOhneBuchstabe(1)) return;
            PruefeTrennzeichen();
            return;
        default: lKompilerFehler = KF_BEFEHL_UNBEKANNT; return;
    }
}

// RFID{u}.DATA.{a}.{l}[.U|.S], RFID{u}.ERROR.EMERGENCY|MANUFACTURER, R{s}.
void WertR() {
    if (!VergleicheText("RFID")) {
        // An R register; the statement ends behind it without a separator test.
        PruefeRRegister();
        return;
    }
    // PruefeRfidEinheit consumes RFID{u}. together with its dot, so DATA. or ERROR. comes next.
    // VergleicheText below only tests the text, and PruefeRfidDatenBereich skips DATA. itself.
    if (!PruefeRfidEinheit()) return;
    if (VergleicheText("DATA.")) {
        int32_t adresse = 0;
        int32_t laenge = 0;
        if (!PruefeRfidDatenBereich(&adresse, &laenge)) return;
        // One to four bytes (a missing length reads as 0), all within the
        // 513 bytes of the tag.
        if (laenge < 1 || laenge > 4 || adresse + laenge > RFID_DATEN_ENDE) {
            lKompilerFehler = KF_RFID_BEREICH;
            return;
        }
        if (Zeichen() == '.') {
            if (ZeichenBei(1) != 'U' && ZeichenBei(1) != 'S') {
                lKompilerFehler = KF_BEFEHL_UNBEKANNT;
                return;
            }
            // Steps over both the dot and the U or S.
            pcKompilerQuelle += 2;
        }
        PruefeTrennzeichen();
        return;
    }
    // If ERROR. is missing, the short-circuit skips the test of the two suffixes and goes straight
    // to the error.
    if (!UeberspringeText("ERROR.") || (!UeberspringeText("EMERGENCY") && !UeberspringeText("MANUFACTURER"))) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    PruefeTrennzeichen();
}

// SN{k}, SSI{k}, SCREEN.{c}.
void WertS() {
    switch (ZeichenBei(1)) {
        case 'N':
            // Steps over "SN" so that the system register number is read directly behind it.
            pcKompilerQuelle += 2;
            if (!PruefeDezimalBereich(0, 1, MAX_SYSTEM_REGISTER)) return;
            PruefeTrennzeichen();
            return;
        case 'S': {
            if (!UeberspringeText("SSI")) {
                // A text that starts with 'S','S' but is not SSI reports KF_N_ERWARTET.
                lKompilerFehler = KF_N_ERWARTET;
                return;
            }
            // The configuration word 6228 holds the number of SSI channels.
            const int32_t kanaele = static_cast<int32_t>(Lade(Systemkonfiguration.lWort6228));
            // The upper limit is read from the configuration at check time, so the same program
            // can pass on one configuration and fail on another.
            if (!PruefeDezimalBereich(0, 1, kanaele)) return;
            PruefeTrennzeichen();
            return;
        }
        case 'C':
            if (!UeberspringeText("SCREEN")) {
                lKompilerFehler = KF_BEFEHL_UNBEKANNT;
                return;
            }
            // The screen number runs from 0 to 4 behind a dot.
            if (!PruefePunktDezimal(0, 4)) return;
            PruefeTrennzeichen();
            return;
        default: lKompilerFehler = KF_BEFEHL_UNBEKANNT; return;
    }
}

// TCPL{k}.{word}, TC{c}.{name}.
void WertT() {
    if (VergleicheText("TCPL")) {
        if (!PruefeTcplVerbindung()) return;
        static constexpr const char* WORTE[] = {
            "ERROR.CODE",          "ERROR.LINE",         "SEND.ERROR.CODE", "SEND.ERROR.LINE",
            "RECEIVE.DATA.LENGTH", "RECEIVE.ERROR.CODE", "RECEIVE.ERROR.LINE",
        };
        // The words are tried in order and the first match ends the check. They must be tried
        // before the bare RECEIVE.DATA. prefix below, or RECEIVE.DATA.LENGTH would be parsed as a
        // data position.
        for (const char* wort : WORTE) {
            if (UeberspringeText(wort)) {
                PruefeTrennzeichen();
                return;
            }
        }
        if (!UeberspringeText("RECEIVE.DATA.")) {
            lKompilerFehler = KF_BEFEHL_UNBEKANNT;
            return;
        }
        // RECEIVE.DATA.{p}[.{w}][.U|.S]
        if (!PruefeNOderLiteral(1, 4096)) return;
        // Consumes a .U or .S ending and reports whether one was there.
        auto vorzeichenEndung = []() {
            if (Zeichen() == '.' && (ZeichenBei(1) == 'U' || ZeichenBei(1) == 'S')) {
                pcKompilerQuelle += 2;
                return true;
            }
            return false;
        };
        // Without a sign ending, a dot starts a width of 1..4, which may take its own sign ending.
        // RECEIVE.DATA.10.U and RECEIVE.DATA.10.2.S both pass.
        if (!vorzeichenEndung() && Zeichen() == '.') {
            ++pcKompilerQuelle;
            if (!PruefeNOderLiteral(1, 4)) return;
            vorzeichenEndung();
        }
        PruefeTrennzeichen();
        return;
    }
    if (ZeichenBei(1) == 'C') {
        // false asks for the integer kind of the controller parameter.
        PruefeReglerParameterLesen(false);
        return;
    }
    // TIME and everything else: no integer source.
    lKompilerFehler = KF_BEFEHL_UNBEKANNT;
}

// XOR.S{k}.
void WertX() {
    if (!UeberspringeText("XOR")) {
        lKompilerFehler = KF_BEFEHL_UNBEKANNT;
        return;
    }
    if (!Punkt()) return;
    // Punkt has already consumed the dot, so PruefeSOperand starts at the 'S'.
    if (!PruefeSOperand(0, 64)) return;
    PruefeTrennzeichen();
}

// An integer literal, optionally followed directly by -N{s} or /N{s}.
void WertLiteral() {
    if (!PruefeGanzzahlBereich(-GROESSTE_GANZZAHL, GROESSTE_GANZZAHL, nullptr)) return;
    // The register callback is called with argument 0 after a '-' or '/'.
    PruefeNachLiteral(PruefeNOperand);
}

}  // namespace

// ---- operand groups shared with the R statements ---------------------------------------------

void PruefeNachLiteral(int32_t (*pruefeRegister)(int32_t punkt)) {
    // Behind a literal only '-' or '/' followed by a register, or a character that ends the
    // statement, may follow. "5-N3" passes, while "5+N3" fails with KF_RECHENZEICHEN.
    const char c = Zeichen();
    if (c == '-' || c == '/') {
        ++pcKompilerQuelle;
        if (!pruefeRegister(0)) return;
    } else if (!IstEnde(c)) {
        lKompilerFehler = KF_RECHENZEICHEN;
        return;
    }
    PruefeTrennzeichen();
}

void PruefeNachRegister(const char* operatoren, int32_t (*pruefeWert)()) {
    const char c = Zeichen();
    if (!IstEnde(c)) {
        if (std::strchr(operatoren, c) == nullptr) {  // c is no NUL here: IstEnde holds for it
            lKompilerFehler = KF_RECHENZEICHEN;
            return;
        }
        ++pcKompilerQuelle;
        if (!pruefeWert()) return;
    }
    PruefeTrennzeichen();
}

// Checks DATA{t}.{row}.{N|R}{col} and its separator.
int32_t PruefeDatenZelleNR(char spaltenBuchstabe) {
    if (!UeberspringeText("DATA")) return Fehler(KF_BEFEHL_UNBEKANNT);
    int32_t tabelle = 0;
    // The table number selects DatenTabellen[tabelle - 1]; the row and column limits below come
    // from that table, so DATA3 is checked against the third table's sizes.
    if (!PruefeGanzzahlBereich(1, ANZAHL_DATENTABELLEN, &tabelle)) return 0;
    const tDatenTabelle& daten = DatenTabellen[tabelle - 1];
    // A row given as .N{k} is limited only by MAX_REGISTER_NUMMER. A literal row must lie within
    // the table's lZeilen.
    if (Zeichen() == '.' && ZeichenBei(1) == 'N') {
        if (!PruefePunktNRegister(nullptr)) return 0;
    } else {
        if (!Punkt()) return 0;
        if (!PruefeDezimalBereich(0, 1, static_cast<int32_t>(daten.lZeilen))) return 0;
    }
    // The column letter picks the limit: R columns use lSpaltenFloat and N columns use
    // lSpaltenInt.
    if (spaltenBuchstabe == 'R') {
        if (!PruefePunktRSpalte(static_cast<int32_t>(daten.lSpaltenFloat), nullptr)) return 0;
    } else {
        if (!PruefePunktNSpalte(static_cast<int32_t>(daten.lSpaltenInt), nullptr)) return 0;
    }
    return PruefeTrennzeichen();
}

int32_t PruefeReglerParameterLesen(bool reell) {
    if (!UeberspringeText("TC")) return Fehler(KF_BEFEHL_UNBEKANNT);
    // The controller number is limited by MAX_REGLER_KANAL (30).
    if (!PruefeDezimalBereich(0, 1, MAX_REGLER_KANAL)) return 0;
    if (!Punkt()) return 0;
    // nameAnfang is kept so that name errors move the cursor back to the start of the name, not
    // behind it.
    const char* nameAnfang = pcKompilerQuelle;
    char name[21];
    if (!PruefeName(name)) return 0;
    const tTcParameter* parameter = SucheTcParameter(name);
    if (parameter == nullptr) {
        pcKompilerQuelle = nameAnfang;
        return Fehler(KF_PARAMETERNAME);
    }
    // The register can take only a value the controller offers in its kind.
    if (reell ? parameter->wReellKennung == 0 : parameter->wIntegerKennung == 0) {
        pcKompilerQuelle = nameAnfang;
        // The error names the other register kind: a real read of a parameter without a real
        // kennung reports KF_N_ERWARTET.
        return Fehler(reell ? KF_N_ERWARTET : KF_R_ERWARTET);
    }
    return PruefeTrennzeichen();
}

// Checks PARAMETER.LT.{axis}.{name} or PARAMETER.S2.{axis}.{name}. Any other text after PARAMETER.
// reports the error the caller passes in.
int32_t PruefeAntriebsParameterLesen(int32_t fehlerFamilie) {
    if (!UeberspringeText("PARAMETER.")) return Fehler(KF_BEFEHL_UNBEKANNT);
    char name[MAX_PARAMETER_NAME + 1];
    if (UeberspringeText("LT.")) {
        if (!PruefeAchseVomTyp(LINMOT_E1100_TYP)) return 0;
        if (!Punkt()) return 0;
        const char* nameAnfang = pcKompilerQuelle;
        // The name is copied with at most MAX_PARAMETER_NAME characters. An empty word, or a name
        // missing from the LinMot table, reports KF_PARAMETERNAME at the start of the name.
        if (KopiereWort(name, MAX_PARAMETER_NAME) == 0 || LinMotE1100_SucheParameterName(name) < 0) {
            pcKompilerQuelle = nameAnfang;
            return Fehler(KF_PARAMETERNAME);
        }
        return PruefeTrennzeichen();
    }
    if (UeberspringeText("S2.")) {
        // Points one character past the current position, where an error about the drive type of
        // the axis is placed.
        const char* achsNummer = pcKompilerQuelle + 1;
        const int32_t achse = PruefeAchse();
        if (achse == 0) return 0;
        if (!Punkt()) return 0;
        const char* nameAnfang = pcKompilerQuelle;
        // An empty name is reported before the drive type is tested, so KF_NAME takes precedence
        // over KF_ACHSTYP.
        if (KopiereWort(name, MAX_PARAMETER_NAME) == 0) {
            pcKompilerQuelle = nameAnfang;
            return Fehler(KF_NAME);
        }
        // The drive type is read from the configuration for axis achse, with index achse - 1, at
        // check time.
        if (!IstKinoTarS2Typ(static_cast<int32_t>(Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse - 1])))) {
            pcKompilerQuelle = achsNummer;
            return Fehler(KF_ACHSTYP);
        }
        if (kinoTARS2_SucheObjektName(name) == nullptr) {
            pcKompilerQuelle = nameAnfang;
            return Fehler(KF_PARAMETERNAME);
        }
        return PruefeTrennzeichen();
    }
    return Fehler(fehlerFamilie);
}

// ---- the N statement ---------------------------------------------------------------------------

void Pruefe_N() {
    // The recogniser leaves pcBefehlsEnde on the character behind the "N".
    pcKompilerQuelle = pcBefehlsEnde - 1;
    // The target is always an N register. After it, a dot selects the wait form, and anything else
    // must be an assignment.
    if (!PruefeNRegister()) return;

    if (Zeichen() == '.') {
        // Wait until the register equals a register or a constant.
        ++pcKompilerQuelle;
        if (Zeichen() == 'N') {
            // In the wait form the value is either an N register or a literal over the full range.
            if (!PruefeNRegister()) return;
        } else if (!PruefeGanzzahlBereich(-GROESSTE_GANZZAHL, GROESSTE_GANZZAHL, nullptr)) {
            return;
        }
        PruefeTrennzeichen();
        return;
    }
    if (!PruefeZuweisung()) return;

    // The first character of the source picks its checker. Any character that is not listed, such
    // as a digit or a sign, is taken as an integer literal.
    switch (Zeichen()) {
        case 'A': WertA(); break;
        case 'C': WertC(); break;
        case 'D': PruefeDatenZelleNR('N'); break;
        case 'E': WertE(); break;
        case 'F': WertF(); break;
        case 'G': WertG(); break;
        case 'L': WertL(); break;
        case 'M': WertM(); break;
        case 'N': WertN(); break;
        case 'P': WertP(); break;
        case 'R': WertR(); break;
        case 'S': WertS(); break;
        case 'T': WertT(); break;
        case 'X': WertX(); break;
        default: WertLiteral(); break;
    }
}
