// Compile handlers of the counter (CNT) and analogue-output (DA) statements.
#include <cstdint>

#include "checker/checker.h"
#include "programs/compile_handlers.h"
#include "programs/compile_nrs.h"
#include "programs/compiler.h"
#include "programs/opcodes.h"

using namespace nrs;

namespace {

// An N register ("N" at the cursor) or an integer constant: the opcode of the
// form and its operand words (register code and 0, or the 32-bit constant).
void WertOperand(uint16_t mitN, uint16_t mitKonstante, uint16_t kanal) {
    if (ZeichenBei(0) == 'N') {
        Ueberspringe(1);
        const uint16_t code = HoleRegister();
        SchreibeKopf(mitN, 6);
        SchreibeWort(kanal);
        SchreibeWort(code);
        SchreibeWort(0);
    } else {
        const int32_t wert = HoleGanzzahl();
        SchreibeKopf(mitKonstante, 6);
        SchreibeWort(kanal);
        SchreibeLangwort(wert);
    }
}

}  // namespace

void Kompiliere_CNT() {
    Ueberspringe(3);  // CNT
    const uint16_t kanal = HoleNummerMinusEins();
    if (ZeichenBei(0) == ':') {
        Ueberspringe(2);
        WertOperand(OP_CNT_VORWAHL_N, OP_CNT_VORWAHL_KONST, kanal);
        SchreibeKopf(OP_CNT_WARTE_FLAG, 4);
        SchreibeWort(kanal);
        return;
    }
    if (ZeichenBei(0) != '.') return;
    Ueberspringe(1);
    if (ZeichenBei(0) == 'I') {
        Ueberspringe(5);  // INIT.
        const auto modus = static_cast<uint16_t>(HoleDezimal());
        SchreibeKopf(OP_CNT_MODUS, 6);
        SchreibeWort(kanal);
        SchreibeWort(modus);
        SchreibeWort(0);
        return;
    }
    const bool oben = HoleDezimal() != 0;
    Ueberspringe(1);
    if (oben)
        WertOperand(OP_CNT_WARTE_GROESSER_N, OP_CNT_WARTE_GROESSER_KONST, kanal);
    else
        WertOperand(OP_CNT_WARTE_KLEINER_N, OP_CNT_WARTE_KLEINER_KONST, kanal);
}

// DA{c}:=N{k} / R{k}; any other value appends nothing.
void Kompiliere_DA_Analog() {
    Ueberspringe(2);  // DA
    const uint16_t kanal = HoleNummerMinusEins();
    Ueberspringe(2);  // :=
    const char art = ZeichenBei(0);
    if (art != 'N' && art != 'R') return;
    Ueberspringe(1);
    const uint16_t code = HoleRegister();
    SchreibeKopf(art == 'N' ? OP_DA_AUS_N : OP_DA_AUS_R, 6);
    SchreibeWort(kanal);
    SchreibeWort(code);
    SchreibeWort(0);
}
