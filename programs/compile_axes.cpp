// Compile handlers of the axis moves and of switching, stopping and resting
// axes, and the readers the axis handlers share.
//
// Axis word: the axis number - 1; "X" gives 0xFFFE (the panel-selected axis,
// resolved at run time). A literal is the float's 32 bits at words 4-5; a
// single R operand is followed by a 0 word.
//
//   A{n}:=value                  150, 6, line, axis, value;  152, 4, line, axis
//   A{n}:=R{k}                   151, 6, line, axis, R(k), 0;  152, 4, line, axis
//   AX:=A{m}                     678, 6, line, m-1, 0, 0
//   several A on one line        per element 271 {axis, value} / 270 {axis, R, 0} /
//                                678; then 272 {axis} and then 152 {axis} per move
//   FA{n}:=value / R{k}          163 {axis, value} / 164 {axis, R, 0}
//   G100.A{n}.value / R{k}       167 {axis, value} / 166 {axis, R, 0}
//   G100.B.value / R{k}          284, 6 {value at words 3-4, 0} / 283, 4 {R}
//   G110.A{n}. / G111.A{n}.      338 / 340 {axis, value}; 337 / 339 {axis, R, 0}
//   G90.A{n} / G90.A0            169 {axis} / 168 {0};  G91.A: 171 / 170
//   G29.A{n}.value / R{k} / R{k}.R{m}   154 {axis, value} / 155 {axis, R, 0} / 439 {axis, R, R}
//   G25.A{n}                     157 {axis}, 158 {axis}, 159, 6 {axis, 0xFFF8, 0}
//   G26.A{n}[.value | .R{k}]     327 {axis, value (0.0 without one)} / 328 {axis, R, 0};
//                                329 {axis}; 330 {axis}
//   START.A{n}                   451 {axis}, 459 {axis}
//   STOP.A{n}                    453 {axis}, 461 {axis}
//   STOP.A{n} STOP.A{m} ...      346, 12 {0, one byte per axis index 0..15}; 461 {a} per axis
//   ON.A{n}                      455, 463, 452, 460 {axis}
//   OFF.A{n}                     456 {axis}, 462 {axis}; lists: 348, 12 {mask}, 462 {a} ...
//   ABORT.A{n}                   464 {axis}, 528 {axis}
//   G140.A{n} / G141.A{n}        479, 480 / 481, 482 {axis}
//   G142.A{n} / A0               175 {axis} / 174 {0};  G143.A: 177 / 176
//   G210.A{n} / A0               207 {axis} / 206 {0};  G213.A: 209 / 208
//   SSI{n}.1.R{k} / .0.R{k}      447 / 448 {axis, R, 0};  .1.N{k} / .0.N{k}: 449 / 450
//
// The number 0 of START.A, STOP.A, ON., OFF. and ABORT. stands for every axis
// whose axis record has a drive type when the program is compiled: the
// records are repeated for each of them, in axis order (none when there is
// no axis).
#include "programs/compile_axes.h"

#include <bit>
#include <initializer_list>

#include "axes/axis_record.h"
#include "checker/checker.h"
#include "core/config.h"
#include "platform/shared.h"
#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t MAX_ACHSEN = 16;

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// A record of six words {opcode, 6, line, axis, operand, 0}.
void SchreibeRegister6(uint16_t opcode, uint16_t achse, uint16_t operand) {
    SchreibeKopf(opcode, 6);
    SchreibeWort(achse);
    SchreibeWort(operand);
    SchreibeWort(0);
}

// A record of six words {opcode, 6, line, axis, float value}.
void SchreibeWert6(uint16_t opcode, uint16_t achse, float wert) {
    SchreibeKopf(opcode, 6);
    SchreibeWort(achse);
    SchreibeReal(wert);
}

// The value behind a separator: R{k} gives the register form, else a literal.
void SchreibeWertOderRegister(uint16_t opcodeWert, uint16_t opcodeRegister, uint16_t achse) {
    if (*pcKompilerQuelle == 'R') {
        SchreibeRegister6(opcodeRegister, achse, HoleRegisterOperand());
    } else {
        SchreibeWert6(opcodeWert, achse, HoleRealZahl());
    }
}

}  // namespace

// ---- shared readers and writers ---------------------------------------------------------------

void Schreibe4(uint16_t opcode, uint16_t achse) {
    SchreibeKopf(opcode, 4);
    SchreibeWort(achse);
}

int32_t ErkenneFolgebefehl() {
    const int32_t fehler = lKompilerFehler;
    const int32_t code = ErkenneBefehl();
    lKompilerFehler = fehler;
    return code;
}

int32_t HoleDezimal() {
    int32_t zahl = 0;
    for (int32_t stellen = 0; IstZiffer(*pcKompilerQuelle); ++pcKompilerQuelle, ++stellen) {
        if (stellen < 9) zahl = zahl * 10 + (*pcKompilerQuelle - '0');
    }
    return zahl;
}

uint16_t HoleAchsWort(bool* null) {
    if (*pcKompilerQuelle == 'X') {
        ++pcKompilerQuelle;
        if (null) *null = false;
        return ACHSWORT_X;
    }
    const int32_t zahl = HoleDezimal();
    if (null) *null = zahl == 0;
    return static_cast<uint16_t>(zahl - 1);
}

uint16_t HoleRegisterOperand() {
    ++pcKompilerQuelle;  // the register letter
    return static_cast<uint16_t>(HoleRegisterNummer() - 1);
}

void SchreibeReal(float wert) { SchreibeLangwort(std::bit_cast<int32_t>(wert)); }

void SchreibeRealLiteral() { SchreibeReal(HoleRealZahl()); }

uint32_t KonfigurierterAntriebsTyp(int32_t achse) {
    if (achse < 0 || achse >= ANZAHL_ACHSEN) return 0;
    return Lade(Systemkonfiguration.AntriebsTypInKonfiguration[achse]);
}

int32_t KonfigurierteAchsen(uint16_t (&achsen)[16]) {
    int32_t anzahl = 0;
    for (int32_t i = 0; i < ANZAHL_ACHS_RECORDS && anzahl < MAX_ACHSEN; ++i) {
        if (atA[i].lAntriebstyp.load() != 0) achsen[anzahl++] = static_cast<uint16_t>(atA[i].lAchsIndex);
    }
    return anzahl;
}

// ---- axis moves -----------------------------------------------------------------------------

void Kompiliere_A() {
    struct Element {
        uint16_t opcode;  // OP_A_FAHRE_POSITION_KONST, OP_A_FAHRE_POSITION_R or OP_ACHSE_WAEHLEN
        uint16_t achse;
        uint16_t operand;  // R operand, or m - 1 of the selection
        float wert;
    };
    // Every element has its own axis word: at most the 16 axes and X.
    Element liste[MAX_ACHSEN + 1];
    int32_t anzahl = 0;

    pcKompilerQuelle = pcBefehlsEnde;
    const char* nachLetztem = pcKompilerQuelle;
    for (;;) {
        Element e{};
        e.achse = HoleAchsWort();
        pcKompilerQuelle += 2;  // ":="
        if (*pcKompilerQuelle == 'A') {
            ++pcKompilerQuelle;
            e.opcode = OP_ACHSE_WAEHLEN;
            e.operand = static_cast<uint16_t>(HoleDezimal() - 1);
        } else if (*pcKompilerQuelle == 'R') {
            e.opcode = OP_A_FAHRE_POSITION_R;
            e.operand = HoleRegisterOperand();
        } else {
            e.opcode = OP_A_FAHRE_POSITION_KONST;
            e.wert = HoleRealZahl();
        }
        bool doppelt = false;
        for (int32_t i = 0; i < anzahl; ++i) doppelt = doppelt || liste[i].achse == e.achse;
        if (doppelt) {
            // The repeated axis starts a statement of its own.
            pcKompilerQuelle = nachLetztem;
            break;
        }
        liste[anzahl++] = e;
        nachLetztem = pcKompilerQuelle;
        if (anzahl == MAX_ACHSEN + 1 || ErkenneFolgebefehl() != BEFEHL_A) {
            pcKompilerQuelle = nachLetztem;
            break;
        }
        pcKompilerQuelle = pcBefehlsEnde;
    }

    if (anzahl == 1) {
        const Element& e = liste[0];
        if (e.opcode == OP_ACHSE_WAEHLEN) {
            SchreibeRegister6(OP_ACHSE_WAEHLEN, e.operand, 0);
        } else {
            if (e.opcode == OP_A_FAHRE_POSITION_KONST) {
                SchreibeWert6(OP_A_FAHRE_POSITION_KONST, e.achse, e.wert);
            } else {
                SchreibeRegister6(OP_A_FAHRE_POSITION_R, e.achse, e.operand);
            }
            Schreibe4(OP_A_WARTE_IN_POSITION, e.achse);
        }
        return;
    }
    // A group: all presets first, then the starts (run in one step), then the waits.
    for (int32_t i = 0; i < anzahl; ++i) {
        const Element& e = liste[i];
        if (e.opcode == OP_ACHSE_WAEHLEN) {
            SchreibeRegister6(OP_ACHSE_WAEHLEN, e.operand, 0);
        } else if (e.opcode == OP_A_FAHRE_POSITION_KONST) {
            SchreibeWert6(OP_A_GRUPPE_KONST, e.achse, e.wert);
        } else {
            SchreibeRegister6(OP_A_GRUPPE_R, e.achse, e.operand);
        }
    }
    for (int32_t i = 0; i < anzahl; ++i) {
        if (liste[i].opcode != OP_ACHSE_WAEHLEN) Schreibe4(OP_A_GRUPPE_STARTEN, liste[i].achse);
    }
    for (int32_t i = 0; i < anzahl; ++i) {
        if (liste[i].opcode != OP_ACHSE_WAEHLEN) Schreibe4(OP_A_WARTE_IN_POSITION, liste[i].achse);
    }
}

void Kompiliere_FA() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t achse = HoleAchsWort();
    pcKompilerQuelle += 2;  // ":="
    SchreibeWertOderRegister(OP_FA_KONST, OP_FA_R, achse);
}

void Kompiliere_G100() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (*pcKompilerQuelle != 'A') {
        // The path ramp G100.B.
        pcKompilerQuelle += 2;  // "B."
        if (*pcKompilerQuelle == 'R') {
            SchreibeKopf(OP_G100B_R, 4);
            SchreibeWort(HoleRegisterOperand());
        } else {
            SchreibeKopf(OP_G100B_KONST, 6);
            SchreibeRealLiteral();  // words 3-4
            SchreibeWort(0);
        }
        return;
    }
    ++pcKompilerQuelle;  // "A"
    const uint16_t achse = HoleAchsWort();
    ++pcKompilerQuelle;  // "."
    SchreibeWertOderRegister(OP_G100_KONST, OP_G100_R, achse);
}

namespace {
void KompiliereRampe(uint16_t opcodeWert, uint16_t opcodeRegister) {
    pcKompilerQuelle = pcBefehlsEnde + 1;  // "A"
    const uint16_t achse = HoleAchsWort();
    ++pcKompilerQuelle;  // "."
    SchreibeWertOderRegister(opcodeWert, opcodeRegister, achse);
}

void KompiliereMassart(uint16_t opcodeAlle, uint16_t opcodeAchse) {
    pcKompilerQuelle = pcBefehlsEnde;
    bool null = false;
    const uint16_t achse = HoleAchsWort(&null);
    if (null) {
        Schreibe4(opcodeAlle, 0);
    } else {
        Schreibe4(opcodeAchse, achse);
    }
}
}  // namespace

void Kompiliere_G110() { KompiliereRampe(OP_G110_KONST, OP_G110_R); }
void Kompiliere_G111() { KompiliereRampe(OP_G111_KONST, OP_G111_R); }
void Kompiliere_G90_A() { KompiliereMassart(OP_G90_ALLE, OP_G90_ACHSE); }
void Kompiliere_G91_A() { KompiliereMassart(OP_G91_ALLE, OP_G91_ACHSE); }

void Kompiliere_G29_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t achse = HoleAchsWort();
    ++pcKompilerQuelle;  // "."
    if (*pcKompilerQuelle != 'R') {
        SchreibeWert6(OP_G29_KONST, achse, HoleRealZahl());
        return;
    }
    const uint16_t erstes = HoleRegisterOperand();
    if (*pcKompilerQuelle != '.') {
        SchreibeRegister6(OP_G29_R, achse, erstes);
        return;
    }
    ++pcKompilerQuelle;  // "." (the register reader steps over the "R")
    const uint16_t zweites = HoleRegisterOperand();
    SchreibeKopf(OP_G29_RR, 6);
    SchreibeWort(achse);
    SchreibeWort(erstes);
    SchreibeWort(zweites);
}

void Kompiliere_G25_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t achse = HoleAchsWort();
    Schreibe4(OP_G25_ANFORDERN, achse);
    Schreibe4(OP_G25_WARTE_BEGONNEN, achse);
    SchreibeRegister6(OP_G25_WARTE_FERTIG, achse, 0xFFF8);
}

void Kompiliere_G26_A() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t achse = HoleAchsWort();
    if (*pcKompilerQuelle == '.') {
        ++pcKompilerQuelle;
        SchreibeWertOderRegister(OP_G26_KONST, OP_G26_R, achse);
    } else {
        SchreibeWert6(OP_G26_KONST, achse, 0.0f);
    }
    Schreibe4(OP_G26_WARTE_BEGONNEN, achse);
    Schreibe4(OP_G26_WARTE_FERTIG, achse);
}

// ---- switching, stopping and rest ------------------------------------------------------------

namespace {

// Records of one axis, or of every configured axis for the all-axes form:
// each opcode in turn for all the axes (e.g. OP_ON_ANFORDERN for each, then
// OP_ON_WARTE for each).
void SchreibeFuerAchsen(bool alle, uint16_t achse, std::initializer_list<uint16_t> opcodes) {
    uint16_t achsen[MAX_ACHSEN] = {achse};
    const int32_t anzahl = alle ? KonfigurierteAchsen(achsen) : 1;
    for (const uint16_t opcode : opcodes) {
        for (int32_t i = 0; i < anzahl; ++i) Schreibe4(opcode, achsen[i]);
    }
}

// One axis: the pair {einzel}, {warten}. Several: the mask record and one
// {warten} per listed axis in line order (a repeated axis gets two).
void SchreibeAchsListe(const uint16_t* achsen, int32_t anzahl, uint16_t einzel, uint16_t maske, uint16_t warten) {
    if (anzahl == 0) return;
    if (anzahl == 1) {
        Schreibe4(einzel, achsen[0]);
        Schreibe4(warten, achsen[0]);
        return;
    }
    uint8_t bytes[MAX_ACHSEN] = {};
    for (int32_t i = 0; i < anzahl; ++i) {
        if (achsen[i] < MAX_ACHSEN) bytes[achsen[i]] = 1;
    }
    SchreibeKopf(maske, 12);
    SchreibeWort(0);  // word 3: not used
    for (int32_t i = 0; i < MAX_ACHSEN; i += 2) {
        SchreibeWort(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    for (int32_t i = 0; i < anzahl; ++i) Schreibe4(warten, achsen[i]);
}

// STOP.A and OFF.A: the first statement and every further statement of the
// same keyword on the line form one list. `vorAchse` is the number of
// characters between the keyword end and the axis number (".A" behind STOP,
// "A" behind OFF.); STOP also needs a "." behind a following keyword (STOP
// alone is the machine form, compiled on its own).
void KompiliereAchsListe(int32_t befehl, int32_t vorAchse, uint16_t einzel, uint16_t maske, uint16_t warten) {
    pcKompilerQuelle = pcBefehlsEnde;
    if (pcKompilerQuelle[vorAchse] == 'X') {
        pcKompilerQuelle += vorAchse + 1;
        Schreibe4(einzel, ACHSWORT_X);
        Schreibe4(warten, ACHSWORT_X);
        return;
    }
    pcKompilerQuelle += vorAchse;
    const int32_t erste = HoleDezimal();
    uint16_t achsen[MAX_ACHSEN];
    if (erste == 0) {
        const int32_t anzahl = KonfigurierteAchsen(achsen);
        SchreibeAchsListe(achsen, anzahl, einzel, maske, warten);
        return;
    }
    int32_t anzahl = 0;
    achsen[anzahl++] = static_cast<uint16_t>(erste - 1);
    for (;;) {
        const char* nachLetztem = pcKompilerQuelle;
        if (ErkenneFolgebefehl() != befehl) {
            pcKompilerQuelle = nachLetztem;
            break;
        }
        const char* befehlsEnde = pcBefehlsEnde;
        const bool achsform = vorAchse == 1 || *befehlsEnde == '.';
        if (!achsform || anzahl == MAX_ACHSEN) {
            pcKompilerQuelle = nachLetztem;
            break;
        }
        pcKompilerQuelle = befehlsEnde + vorAchse;
        // Neither 0 nor X can join a list.
        const int32_t zahl = HoleDezimal();
        if (zahl == 0) {
            lKompilerFehler = KF_BEREICH;
            lKompilerFehlerSpalte = static_cast<uint32_t>(pcKompilerQuelle - befehlsEnde) + 3;
            return;
        }
        achsen[anzahl++] = static_cast<uint16_t>(zahl - 1);
    }
    SchreibeAchsListe(achsen, anzahl, einzel, maske, warten);
}

// ON., ABORT.: "A", then X or a number (0: every configured axis).
void KompiliereSchalten(std::initializer_list<uint16_t> opcodes) {
    pcKompilerQuelle = pcBefehlsEnde + 1;  // "A"
    bool null = false;
    const uint16_t achse = HoleAchsWort(&null);
    SchreibeFuerAchsen(null, achse, opcodes);
}

}  // namespace

void Kompiliere_START_Achse() {
    pcKompilerQuelle = pcBefehlsEnde;
    bool null = false;
    uint16_t achse = ACHSWORT_X;
    if (pcKompilerQuelle[2] == 'X') {
        pcKompilerQuelle += 3;
    } else {
        pcKompilerQuelle += 2;  // ".A"
        achse = HoleAchsWort(&null);
    }
    SchreibeFuerAchsen(null, achse, {OP_START_FORTSETZEN, OP_START_WARTE});
}

void Kompiliere_STOP_Achse() { KompiliereAchsListe(BEFEHL_STOP, 2, OP_STOP_ACHSE, OP_STOP_MASKE, OP_STOP_WARTE); }
void Kompiliere_OFF() { KompiliereAchsListe(BEFEHL_OFF, 1, OP_OFF_ACHSE, OP_OFF_MASKE, OP_OFF_WARTE); }
void Kompiliere_ON() { KompiliereSchalten({OP_ON_ANFORDERN, OP_ON_WARTE, OP_ON_FORTSETZEN, OP_ON_WARTE_FORTSETZEN}); }
void Kompiliere_ABORT() { KompiliereSchalten({OP_ABORT_ANFORDERN, OP_ABORT_WARTE}); }

namespace {
void KompilierePaar(uint16_t erster, uint16_t zweiter) {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t achse = HoleAchsWort();
    Schreibe4(erster, achse);
    Schreibe4(zweiter, achse);
}
}  // namespace

void Kompiliere_G140_A() { KompilierePaar(OP_G140_ANFORDERN, OP_G140_WARTE); }
void Kompiliere_G141_A() { KompilierePaar(OP_G141_ANFORDERN, OP_G141_WARTE); }
void Kompiliere_G142_A() { KompiliereMassart(OP_G142_ALLE, OP_G142_ACHSE); }
void Kompiliere_G143_A() { KompiliereMassart(OP_G143_ALLE, OP_G143_ACHSE); }
void Kompiliere_G210_A() { KompiliereMassart(OP_G210_ALLE, OP_G210_ACHSE); }
void Kompiliere_G213_A() { KompiliereMassart(OP_G213_ALLE, OP_G213_ACHSE); }

void Kompiliere_SSI() {
    pcKompilerQuelle = pcBefehlsEnde;
    const uint16_t achse = HoleAchsWort();
    ++pcKompilerQuelle;  // "."
    const bool eins = *pcKompilerQuelle == '1';
    pcKompilerQuelle += 2;  // the digit and "."
    const bool reell = *pcKompilerQuelle == 'R';
    const uint16_t opcode = reell ? (eins ? OP_SSI_1_R : OP_SSI_0_R) : (eins ? OP_SSI_1_N : OP_SSI_0_N);
    SchreibeRegister6(opcode, achse, HoleRegisterOperand());
}
