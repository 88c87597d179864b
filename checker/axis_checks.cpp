// Checks of the axis and drive statements: axis moves and speeds (A, FA, FB,
// G01), ramps and positioning (G100., G110., G111., G90.A, G91.A), actual
// position and homing (G29.A, G25.A, G26.A), switching and stopping (START.A,
// STOP.A, ON., OFF., ABORT., G140.A-G143.A), rest and position conditions
// (G210.A-G213.A, G221., G222., G230., G231.A), start conditions (G123.A,
// G123Q.A), axis and drive parameters (RA, G101., PARAMETER.LT.,
// PARAMETER.S2.), SSI and IPOEND, and the keywords that are always refused.
//
// Every check reads from the keyword end on, stops at the first violation
// with the cursor on the offending column and ends with the separator check
// unless noted. An axis named by number must have a drive type in the system
// configuration; the compile handlers rely on these checks and skip fixed
// character counts.
#include "axes/axis_record.h"
#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"
#include "core/config.h"
#include "drives/servo/program_names.h"
#include "platform/shared.h"

namespace {

using namespace pruefcursor;

constexpr int32_t MAX_ACHSE = 16;
constexpr float GRENZE_POSITION = 8000000.0f;
constexpr float MIN_GESCHWINDIGKEIT = 0.0005f;
constexpr float MAX_GESCHWINDIGKEIT = 10000000.0f;
constexpr int32_t MAX_G01_ACHSEN = 4;
constexpr int32_t MAX_OBJEKTNAME = 80;


uint32_t KonfigurierterTyp(int32_t achse) {
    if (achse < 1 || achse > MAX_ACHSE) return 0;
    return Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse - 1]);
}

// A "." at the cursor is stepped over; else error 23.
int32_t Punkt() {
    if (Aktuell() != '.') return Fehler(KF_PUNKT);
    Weiter();
    return Ok();
}

// A blank at the cursor is stepped over; else error 31.
int32_t Leerzeichen() {
    if (Aktuell() != ' ') return Fehler(KF_LEERZEICHEN);
    Weiter();
    return Ok();
}

// "." and the digit 0 or 1 (errors 23, 22).
int32_t BitEndung() {
    if (!Punkt()) return 0;
    const char c = Aktuell();
    if (c != '0' && c != '1') return Fehler(KF_STATUS);
    Weiter();
    return Ok();
}

// An axis number without a letter at the cursor, 1..16 and configured; no
// digit, 0, a larger number and an axis without a drive type are all error 21
// with the cursor on the number. Returns the axis number, 0 after an error.
int32_t AchseOhneNull() {
    int32_t achse = 0;
    if (!PruefeAchsnummerOhneBuchstabe(1, &achse)) return 0;
    return achse;
}

// A bit operand of a start condition: I or O with 1..8192 and the bit
// suffix, or M with an optional "!" and 1..8192 and the bit suffix (program-
// local markers refused with 17); another letter is 16. Ends with the
// separator check.
int32_t StartBedingungsBit() {
    switch (Aktuell()) {
        case 'I':
        case 'O': return PruefeBitOperand();
        case 'M': return PruefeMerkerBit(0);
        default: return Fehler(KF_BEFEHL_UNBEKANNT);
    }
}

}  // namespace

// ---- moves and speeds -------------------------------------------------------------------

// A{axis}:={real value}, AX:={real value}, AX:=A{axis}. The cursor is on the "A".
void Pruefe_A() {
    bool ax = false;
    if (Naechstes() == 'X') {
        ax = true;
        Weiter(2);
    } else if (PruefeAchsnummer() == 0) {
        return;
    }
    if (!PruefeZuweisung()) return;
    if (Aktuell() == 'A') {
        // Only the panel-selected axis may be given an axis (the selection).
        if (!ax) {
            Fehler(KF_ACHSTYP);
            return;
        }
        if (PruefeAchse() == 0) return;
    } else if (!PruefeRegisterOderGrenzwert()) {
        return;
    }
    PruefeTrennzeichen();
}

// FA{axis}:={v}, FAX:={v}; v an R register or a real 0.0005..10000000.
void Pruefe_FA() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeAchsnummerOderX(1)) return;
    if (!PruefeZuweisung()) return;
    if (!PruefeROderReal(MIN_GESCHWINDIGKEIT, MAX_GESCHWINDIGKEIT)) return;
    PruefeTrennzeichen();
}

// FB[.{1..4}]:={v}; v an R register or a real 0.0005..10000000.
void Pruefe_FB() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (Aktuell() != ':') {
        if (!Punkt()) return;
        if (!PruefeDezimalBereich(0, 1, MAX_G01_ACHSEN)) return;
    }
    if (!PruefeZuweisung()) return;
    if (!PruefeROderReal(MIN_GESCHWINDIGKEIT, MAX_GESCHWINDIGKEIT)) return;
    PruefeTrennzeichen();
}

// G01 followed by two to four items " A{n}:={value}", each after exactly one
// blank; the value a real value or FB*R{s}. The statement runs to the end of
// the line (or a ";"). The axes must rise strictly and share one drive type.
void Pruefe_G01() {
    pcKompilerQuelle = pcBefehlsEnde;
    int32_t achsen[MAX_G01_ACHSEN] = {};
    int32_t anzahl = 0;
    int32_t leerzeichen = 0;
    bool tabulator = false;
    for (;;) {
        const char c = Aktuell();
        if (c == 0 || c == '\r' || c == '\n' || c == ';') break;
        if (c == ' ') {
            ++leerzeichen;
            Weiter();
            continue;
        }
        if (c == '\t') {
            tabulator = true;
            Weiter();
            continue;
        }
        if (c != 'A') {
            Fehler(leerzeichen == 0 && !tabulator ? KF_LEERZEICHEN : KF_ACHSANWEISUNG);
            return;
        }
        if (tabulator || leerzeichen > 1) {
            Fehler(KF_ACHSANWEISUNG);
            return;
        }
        if (leerzeichen == 0) {
            Fehler(KF_LEERZEICHEN);
            return;
        }
        if (anzahl == MAX_G01_ACHSEN) {
            Fehler(KF_ZU_VIELE_ACHSEN);
            return;
        }
        Weiter();  // "A"
        const char* zahl = pcKompilerQuelle;
        const int32_t achse = LeseGanzzahl();
        if (pcBefehlsEnde == zahl || achse == 0) {
            Fehler(KF_GANZE_ZAHL);
            return;
        }
        if (achse > MAX_ACHSE) {
            Fehler(KF_BEREICH);
            return;
        }
        pcKompilerQuelle = pcBefehlsEnde;
        if (!PruefeZuweisung()) return;
        if (Aktuell() == 'F') {
            if (!UeberspringeText("FB*R")) {
                Fehler(KF_BEFEHL_UNBEKANNT);
                return;
            }
            --pcKompilerQuelle;  // the register reader steps over the "R" itself
            if (!PruefeRRegister()) return;
        } else if (!PruefeRegisterOderGrenzwert()) {
            return;
        }
        achsen[anzahl++] = achse;
        leerzeichen = 0;
    }
    if (anzahl < 2) {
        Fehler(KF_ZU_WENIG_ACHSEN);
        return;
    }
    const uint32_t typ = KonfigurierterTyp(achsen[0]);
    for (int32_t i = 1; i < anzahl; ++i) {
        if (KonfigurierterTyp(achsen[i]) != typ) {
            Fehler(KF_BEFEHL_NICHT_MOEGLICH);
            return;
        }
    }
    for (int32_t i = 1; i < anzahl; ++i) {
        if (achsen[i] <= achsen[i - 1]) {
            Fehler(KF_ACHSREIHENFOLGE);
            return;
        }
    }
}

// ---- ramps, positioning mode, actual position, homing ---------------------------------------

// G100.A{axis}.{v}, G100.AX.{v}, G100.B.{v}; v an R register or a real 0..8000000.
void Pruefe_G100() {
    pcKompilerQuelle = pcBefehlsEnde;
    const char c = Aktuell();
    if (c == 'B') {
        Weiter();
    } else if (c == 'A') {
        if (Naechstes() == 'X') {
            Weiter(2);
        } else if (PruefeAchsnummer() == 0) {
            return;
        }
    } else {
        Fehler(KF_ACHSNAME);
        return;
    }
    if (!Punkt()) return;
    if (!PruefeROderReal(0.0f, GRENZE_POSITION)) return;
    PruefeTrennzeichen();
}

// G110.A{axis}.{v}, G111.A{axis}.{v}; v an R register or a real 0..8000000.
void Pruefe_G110_G111() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (PruefeAchse() == 0) return;
    if (!Punkt()) return;
    if (!PruefeROderReal(0.0f, GRENZE_POSITION)) return;
    PruefeTrennzeichen();
}

// G90.A / G91.A followed by X or an axis or 0.
void Pruefe_G90_G91(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeAchsnummerOderX(0)) return;
    PruefeTrennzeichen();
}

// G29.A{axis}.{real -8000000..8000000}, G29.AX.{real}, G29.A{axis}.R{k}[.R{m}].
void Pruefe_G29_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    int32_t achse = 0;
    if (!PruefeAchsnummerOderX(1, &achse)) return;
    if (!Punkt()) return;
    if (achse > 0 && Aktuell() == 'R') {
        if (!PruefeRRegister()) return;
        if (Aktuell() == '.') {
            Weiter();
            if (Aktuell() != 'R') {
                Fehler(KF_R_ERWARTET);
                return;
            }
            if (!PruefeRRegister()) return;
        }
    } else if (!PruefeReelleZahlBereich(-GRENZE_POSITION, GRENZE_POSITION)) {
        return;
    }
    PruefeTrennzeichen();
}

// G25.AX, G25.A{axis}.
void Pruefe_G25_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeAchsnummerOderX(1)) return;
    PruefeTrennzeichen();
}

// G26.A{axis}[.{real value}].
void Pruefe_G26_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (AchseOhneNull() == 0) return;
    if (Aktuell() == '.') {
        Weiter();
        if (!PruefeRegisterOderGrenzwert()) return;
    }
    PruefeTrennzeichen();
}

// ---- switching and stopping -------------------------------------------------------------------

// START.AX, START.A{axis or 0}, and STOP alike; the cursor behind the keyword is on the ".".
void Pruefe_START_STOP_Achse(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    Weiter();  // "."
    if (Aktuell() != 'A') {
        Fehler(KF_ACHSNAME);
        return;
    }
    Weiter();
    if (!PruefeAchsnummerOderX(0)) return;
    PruefeTrennzeichen();
}

namespace {
// ON.AX, ON.A{axis or 0}; OFF. and ABORT. alike.
void PruefeSchaltAnweisung() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (Aktuell() != 'A') {
        Fehler(KF_ACHSNAME);
        return;
    }
    Weiter();
    if (!PruefeAchsnummerOderX(0)) return;
    PruefeTrennzeichen();
}
}  // namespace

void Pruefe_ON() { PruefeSchaltAnweisung(); }
void Pruefe_OFF() { PruefeSchaltAnweisung(); }
void Pruefe_ABORT() { PruefeSchaltAnweisung(); }

// G140.A to G143.A followed by an axis (0 refused).
void Pruefe_G140_G143(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (AchseOhneNull() == 0) return;
    PruefeTrennzeichen();
}

// ---- rest and position conditions ---------------------------------------------------------------

// G210.A / G213.A followed by an axis or 0.
void Pruefe_G210_G213(int32_t) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeAchsnummerOhneBuchstabe(0)) return;
    PruefeTrennzeichen();
}

// G211.A{axis or 0}.{0|1} {jump target}, G212.A{axis or 0}.{0|1} {program name}.
void Pruefe_G211_G212(int32_t befehl) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeAchsnummerOhneBuchstabe(0)) return;
    if (!BitEndung()) return;
    if (befehl == BEFEHL_G211_A) {
        if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    } else {
        if (!Leerzeichen()) return;
        char name[21];
        if (!PruefeName(name)) return;
    }
    PruefeTrennzeichen();
}

// G221.{0|1}.A{axis}.{real value} {jump target}; G222. alike with a program
// name; G230.{0|1}.A{axis}.{real value} without a target.
void Pruefe_G221_G222_G230(int32_t befehl) {
    pcKompilerQuelle = pcBefehlsEnde;
    const char c = Aktuell();
    if (c != '0' && c != '1') {
        Fehler(KF_STATUS);
        return;
    }
    Weiter();
    if (!Punkt()) return;
    if (PruefeAchse() == 0) return;
    if (!Punkt()) return;
    if (!PruefeRegisterOderGrenzwert()) return;
    if (befehl == BEFEHL_G221) {
        if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    } else if (befehl == BEFEHL_G222) {
        if (!Leerzeichen()) return;
        char name[21];
        if (!PruefeName(name)) return;
    }
    PruefeTrennzeichen();
}

// G231.A{axis}.{v}; v an R register or a real 0..8000000.
void Pruefe_G231_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (AchseOhneNull() == 0) return;
    if (!Punkt()) return;
    if (!PruefeROderReal(0.0f, GRENZE_POSITION)) return;
    PruefeTrennzeichen();
}

// ---- start conditions ----------------------------------------------------------------------------

// G123.A{axis} {bit}, G123.AX {bit}; G123Q.A{axis} {bit} for the kinoTAR S2
// types only (no X form). Any fault of the axis, 0 included, is error 21.
void Pruefe_G123_A(int32_t befehl) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (befehl == BEFEHL_G123_A && Aktuell() == 'X') {
        Weiter();
    } else {
        const char* zahl = pcKompilerQuelle;
        const int32_t achse = AchseOhneNull();
        if (achse == 0) return;
        if (befehl == BEFEHL_G123Q_A && !IstKinoTarS2Typ(static_cast<int32_t>(KonfigurierterTyp(achse)))) {
            pcKompilerQuelle = zahl;
            Fehler(KF_ACHSTYP);
            return;
        }
    }
    if (!Leerzeichen()) return;
    StartBedingungsBit();
}

// ---- axis and drive parameters -------------------------------------------------------------------

// RA{axis}.{p}:={real value} with p one of the axis parameters a program may write.
void Pruefe_RA() {
    static constexpr int32_t ERLAUBT[] = {1, 2, 3, 4, 6, 7, 8, 9, 23, 24, 28, 62, 66};
    pcKompilerQuelle = pcBefehlsEnde;
    if (AchseOhneNull() == 0) return;
    if (!Punkt()) return;
    const int32_t parameter = LeseGanzzahl();
    bool erlaubt = false;
    for (const int32_t p : ERLAUBT) erlaubt = erlaubt || p == parameter;
    if (pcBefehlsEnde == pcKompilerQuelle || !erlaubt) {
        Fehler(KF_BEREICH);
        return;
    }
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeZuweisung()) return;
    if (!PruefeRegisterOderGrenzwert()) return;
    PruefeTrennzeichen();
}

// G101.A{axis}.{integer value 1..300}.
void Pruefe_G101() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (PruefeAchse() == 0) return;
    if (!Punkt()) return;
    if (!PruefeNOderLiteral(1, 300)) return;
    PruefeTrennzeichen();
}

// PARAMETER.LT.A{axis}.{name}:={v}: the axis of the given drive type, the
// name in the parameter-name table, v an N or R register or a real
// -8000000..8000000.
void Pruefe_PARAMETER_LT(uint32_t antriebsTyp) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (PruefeAchseVomTyp(antriebsTyp) == 0) return;
    if (!Punkt()) return;
    const char* anfang = pcKompilerQuelle;
    char name[21];
    if (!PruefeName(name)) return;
    if (LinMotE1100_SucheParameterName(name) < 0) {
        pcKompilerQuelle = anfang;
        Fehler(KF_PARAMETERNAME);
        return;
    }
    if (!PruefeZuweisung()) return;
    const char c = Aktuell();
    if (c == 'N') {
        if (!PruefeNRegister()) return;
    } else if (c == 'R') {
        if (!PruefeRRegister()) return;
    } else if (!PruefeReelleZahlBereich(-GRENZE_POSITION, GRENZE_POSITION)) {
        return;
    }
    PruefeTrennzeichen();
}

// PARAMETER.S2.A{axis}.{object}:={v}: a kinoTAR S2 axis, a writable object of
// its object table, v an N register or an integer literal -8000000..8000000
// (decimal, "16#" or "2#"), which the compiler stores as a 32-bit integer.
void Pruefe_PARAMETER_S2() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (Aktuell() != 'A') {
        Fehler(KF_ACHSNAME);
        return;
    }
    const char* zahl = pcKompilerQuelle + 1;
    const int32_t achse = PruefeAchsnummer();
    if (achse == 0) return;
    if (!IstKinoTarS2Typ(static_cast<int32_t>(KonfigurierterTyp(achse)))) {
        pcKompilerQuelle = zahl;
        Fehler(KF_ACHSTYP);
        return;
    }
    if (!Punkt()) return;
    const char* anfang = pcKompilerQuelle;
    char name[MAX_OBJEKTNAME + 1];
    const int32_t laenge = KopiereWort(name, MAX_OBJEKTNAME);
    const tKinoTarS2Objekt* objekt = laenge > 0 ? kinoTARS2_SucheObjektName(name) : nullptr;
    if (objekt == nullptr) {
        pcKompilerQuelle = anfang;
        Fehler(KF_PARAMETERNAME);
        return;
    }
    if (objekt->cZugriff != S2_ZUGRIFF_SCHREIBEN && objekt->cZugriff != S2_ZUGRIFF_LESEN_SCHREIBEN) {
        pcKompilerQuelle = anfang;
        Fehler(KF_KEIN_SCHREIBEN);
        return;
    }
    if (!PruefeZuweisung()) return;
    const char c = Aktuell();
    if (c == 'R') {
        Fehler(KF_N_ERWARTET);
        return;
    }
    if (c == 'N') {
        if (!PruefeNRegister()) return;
    } else {
        if (!PruefeGanzzahlBereich(-8000000, 8000000, nullptr)) return;
        // A fraction would leave its digits to the compiler's integer reader.
        if (Aktuell() == '.') {
            Fehler(KF_GANZE_ZAHL);
            return;
        }
    }
    PruefeTrennzeichen();
}

// ---- SSI, IPOEND and the refused keywords -------------------------------------------------------

// SSI{axis}.{0|1}.N{r} or SSI{axis}.{0|1}.R{r}.
void Pruefe_SSI() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (AchseOhneNull() == 0) return;
    if (!Punkt()) return;
    const char c = Aktuell();
    if (c != '0' && c != '1') {
        Fehler(KF_STATUS);
        return;
    }
    Weiter();
    const int32_t ok = Zeichen(pcKompilerQuelle + 1) == 'R' ? PruefeROperand(1) : PruefeNOperand(1);
    if (!ok) return;
    PruefeTrennzeichen();
}

// IPOEND.N{a}.N{b}.
void Pruefe_IPOEND() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (!PruefeNOperand(1)) return;
    if (!PruefeNOperand(1)) return;
    PruefeTrennzeichen();
}

// G160. to G162., G144., G145., G182. and G183. are not available in programs.
void Pruefe_G160_G161_usw() {
    pcKompilerQuelle = pcBefehlsEnde;
    Fehler(KF_BEFEHL_NICHT_MOEGLICH);
}
void Pruefe_G144_G145() {
    pcKompilerQuelle = pcBefehlsEnde;
    Fehler(KF_BEFEHL_NICHT_MOEGLICH);
}
void Pruefe_G182_G183() {
    pcKompilerQuelle = pcBefehlsEnde;
    Fehler(KF_BEFEHL_NICHT_MOEGLICH);
}
