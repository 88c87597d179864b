// Compile handlers of the axis and drive parameter statements (RA,
// PARAMETER.LT, PARAMETER.S2, G101).
//
// Axis word: the axis number - 1 ("X" 0xFFFE). Labels are label numbers at
// words 4-5 until the link pass puts the distance there; names are 20-byte
// upper-case fields; literals are float bits unless noted.
//
//   RA{n}.{p}:=value / R{k}      335, 8 {axis, p-1, 0, value} / 334, 6 {axis, p-1, R}
//   PARAMETER.LT.A{n}.{name}:=   N{k}: 417, 6 {axis, id, N}; R{k}: 418, 6 {axis, id, R};
//                                value: 419, 8 {axis, id, 0, value}; then 420, 4 {axis}
//   PARAMETER.S2.A{n}.{object}:= N{k}: 417, 8 {axis, index, sub-index, size, N};
//                                value: 419, 10 {axis, index, sub-index, size, 0, integer};
//                                then 420, 4 {axis}
//   G101.A{n}.{v} / N{k}         224, 6 {axis, v, 0} / 225, 6 {axis, N, 0}; then
//                                354, 4 {axis} for a kinoTAR S2 axis
#include <cstring>

#include "axes/axis_record.h"
#include "checker/checker.h"
#include "drives/servo/program_names.h"
#include "programs/compile_axes.h"
#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

namespace {

constexpr int32_t MAX_PARAMETERNAME = 80;

}  // namespace

// ---- axis and drive parameters ------------------------------------------------------------------

void Kompiliere_RA() {
    pcKompilerQuelle = pcBefehlsEnde;
    const auto achse = static_cast<uint16_t>(HoleDezimal() - 1);
    ++pcKompilerQuelle;  // "."
    const auto parameter = static_cast<uint16_t>(HoleDezimal() - 1);
    pcKompilerQuelle += 2;  // ":="
    if (*pcKompilerQuelle == 'R') {
        SchreibeKopf(OP_RA_R, 6);
        SchreibeWort(achse);
        SchreibeWort(parameter);
        SchreibeWort(HoleRegisterOperand());
    } else {
        SchreibeKopf(OP_RA_KONST, 8);
        SchreibeWort(achse);
        SchreibeWort(parameter);
        SchreibeWort(0);
        SchreibeRealLiteral();
    }
}

namespace {
// "A", the axis number, "." and the name up to ":" (at most 80 characters);
// the cursor then stands on the ":" of ":=".
uint16_t LeseParameterZiel(char (&name)[MAX_PARAMETERNAME + 1]) {
    pcKompilerQuelle = pcBefehlsEnde + 1;  // "A"
    const auto achse = static_cast<uint16_t>(HoleDezimal() - 1);
    ++pcKompilerQuelle;  // "."
    int32_t n = 0;
    while (n < MAX_PARAMETERNAME && *pcKompilerQuelle != ':' && *pcKompilerQuelle != '\r' && *pcKompilerQuelle != 0) {
        name[n++] = *pcKompilerQuelle++;
    }
    name[n] = 0;
    return achse;
}
}  // namespace

void Kompiliere_PARAMETER_LT() {
    char name[MAX_PARAMETERNAME + 1];
    const uint16_t achse = LeseParameterZiel(name);
    const int32_t id = LinMotE1100_SucheParameterName(name);
    if (id < 0) {
        // The check admits only names of the table; nothing to write otherwise.
        lKompilerFehler = KF_PARAMETERNAME;
        return;
    }
    pcKompilerQuelle += 2;  // ":="
    const char c = *pcKompilerQuelle;
    if (c == 'N' || c == 'R') {
        SchreibeKopf(c == 'N' ? OP_PARAMETER_AUS_N : OP_PARAMETER_AUS_R, 6);
        SchreibeWort(achse);
        SchreibeWort(static_cast<uint16_t>(id));
        SchreibeWort(HoleRegisterOperand());
    } else {
        SchreibeKopf(OP_PARAMETER_AUS_KONST, 8);
        SchreibeWort(achse);
        SchreibeWort(static_cast<uint16_t>(id));
        SchreibeWort(0);
        SchreibeRealLiteral();
    }
    Schreibe4(OP_PARAMETER_WARTE, achse);
}

void Kompiliere_PARAMETER_S2() {
    char name[MAX_PARAMETERNAME + 1];
    const uint16_t achse = LeseParameterZiel(name);
    const tKinoTarS2Objekt* objekt = kinoTARS2_SucheObjektName(name);
    if (objekt == nullptr) {
        lKompilerFehler = KF_PARAMETERNAME;
        return;
    }
    pcKompilerQuelle += 2;  // ":="
    if (*pcKompilerQuelle == 'N') {
        SchreibeKopf(OP_PARAMETER_AUS_N, 8);
        SchreibeWort(achse);
        SchreibeWort(objekt->wIndex);
        SchreibeWort(objekt->cSubIndex);
        SchreibeWort(objekt->cGroesse);
        SchreibeWort(HoleRegisterOperand());
    } else {
        SchreibeKopf(OP_PARAMETER_AUS_KONST, 10);
        SchreibeWort(achse);
        SchreibeWort(objekt->wIndex);
        SchreibeWort(objekt->cSubIndex);
        SchreibeWort(objekt->cGroesse);
        SchreibeWort(0);
        SchreibeLangwort(HoleGanzzahl());
    }
    Schreibe4(OP_PARAMETER_WARTE, achse);
}

void Kompiliere_G101() {
    pcKompilerQuelle = pcBefehlsEnde + 1;  // "A"
    const int32_t nummer = HoleDezimal();
    const auto achse = static_cast<uint16_t>(nummer - 1);
    ++pcKompilerQuelle;  // "."
    SchreibeKopf(*pcKompilerQuelle == 'N' ? OP_G101_N : OP_G101_KONST, 6);
    SchreibeWort(achse);
    // The check admits "16#" and "2#" literals too; the integer reader reads
    // decimal digits as the register-number reader would.
    SchreibeWort(*pcKompilerQuelle == 'N' ? HoleRegisterOperand() : static_cast<uint16_t>(HoleGanzzahl()));
    SchreibeWort(0);
    if (IstKinoTarS2Typ(static_cast<int32_t>(KonfigurierterAntriebsTyp(nummer - 1)))) Schreibe4(OP_G101_WARTE, achse);
}
