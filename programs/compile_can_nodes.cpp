// Compile handlers of the counter (CNT) and analogue-output (DA) statements.
#include <cstdint>
#include <cstring>

#include "checker/checker.h"
#include "checker/readers.h"
#include "core/config.h"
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

// TC{n}.{name}:={value}, the cursor on the "T": the write request and its
// wait, 8 words each, the second a copy of the first with its own opcode.
void Kompiliere_TC() {
    Ueberspringe(2);  // TC
    const auto kanal = static_cast<uint16_t>(HoleDezimal());
    Ueberspringe(1);
    char name[24] = {};
    if (!PruefeName(name)) return;
    Ueberspringe(2);  // :=
    uint16_t opcode = 0;
    uint16_t warte = 0;
    int32_t wert = 0;
    const char art = ZeichenBei(0);
    if (art == 'N' || art == 'R') {
        Ueberspringe(1);
        wert = static_cast<int16_t>(HoleRegister());  // the code sign-extended to 32 bits
        opcode = art == 'N' ? OP_TC_SDO_SCHREIBEN_N : OP_TC_SDO_SCHREIBEN_R;
        warte = art == 'N' ? OP_TC_WARTE_SCHREIBEN_N : OP_TC_WARTE_SCHREIBEN_R;
    } else {
        // The number's run: digits, points and signs.
        int32_t punkte = 0, plus = 0, minus = 0, ziffern = 0;
        for (int32_t i = 0;; ++i) {
            const char c = ZeichenBei(i);
            if (c == '.') ++punkte;
            else if (c == '+') ++plus;
            else if (c == '-') ++minus;
            else if (c >= '0' && c <= '9') ++ziffern;
            else break;
        }
        if ((plus != 0 && minus != 0) || punkte > 1 || (punkte == 1 && ziffern == 0)) {
            lKompilerFehler = 20;
            return;
        }
        if (punkte == 1) {
            const float r = HoleRealZahl();
            if (!(r >= -8000000.0f && r <= 8000000.0f)) {
                lKompilerFehler = 21;
                return;
            }
            std::memcpy(&wert, &r, sizeof wert);
            opcode = OP_TC_SDO_SCHREIBEN_KONST_R;
            warte = OP_TC_WARTE_SCHREIBEN_R;
        } else {
            wert = HoleGanzzahl();
            if (lKompilerFehler != 0) return;
            if (wert < 0 || wert > 65535) {
                lKompilerFehler = 21;
                return;
            }
            opcode = OP_TC_SDO_SCHREIBEN_KONST_N;
            warte = OP_TC_WARTE_SCHREIBEN_N;
        }
    }
    const bool reell = opcode == OP_TC_SDO_SCHREIBEN_R || opcode == OP_TC_SDO_SCHREIBEN_KONST_R;
    const uint16_t kennung = ReglerParameterKennung(name, reell);
    if (kennung == 0) {
        lKompilerFehler = 66;
        return;
    }
    // The node index of the process controller: its CAN node number minus 1
    // (0xFFFF when none is configured).
    const auto knoten = static_cast<uint16_t>(Systemkonfiguration.lCanIdProzessregler - 1);
    for (uint16_t op : {opcode, warte}) {
        SchreibeKopf(op, 8);
        SchreibeWort(knoten);
        SchreibeWort(kennung);
        SchreibeWort(kanal);
        SchreibeLangwort(wert);
    }
}
