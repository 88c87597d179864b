// Compile handlers of the flow statements: END, labels and jumps.
//
//   END                 13, 4, line, 0
//   $name               12, 4, line, label number of the name
//   JMP label           11, 6, line, 0, label field (32 bits; the link pass
//                       turns it into the distance)
//   JMP-LINE.Nk         435, 4, line, N operand of k
//   JMP-LINE-IPO.Nk     436, 4, line, N operand of k; 437, 4, line, 0;
//                       438, 4, line, 0
#include "programs/compile_handlers.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/opcodes.h"

void Kompiliere_END() {
    pcKompilerQuelle = pcBefehlsEnde;
    SchreibeKopf(OP_ENDE, 4);
    SchreibeWort(0);
}

void Kompiliere_Sprungmarke() {
    pcKompilerQuelle = pcBefehlsEnde;
    const int32_t nummer = HoleSprungmarkenNummer();
    SchreibeKopf(OP_SPRUNGMARKE, 4);
    SchreibeWort(static_cast<uint16_t>(nummer));
}

void Kompiliere_JMP() {
    pcKompilerQuelle = pcBefehlsEnde;
    if (*pcKompilerQuelle == '-') {
        pcKompilerQuelle += 5;  // "-LINE"
        const bool ipo = *pcKompilerQuelle == '-';
        if (ipo) pcKompilerQuelle += 4;  // "-IPO"
        pcKompilerQuelle += 2;           // ".N"
        const auto operand = static_cast<uint16_t>(HoleRegisterNummer() - 1);
        if (ipo) {
            SchreibeKopf(OP_SPRUNG_ZEILE_IPO, 4);
            SchreibeWort(operand);
            SchreibeKopf(OP_SPRUNG_ZEILE_IPO_2, 4);
            SchreibeWort(0);
            SchreibeKopf(OP_SPRUNG_ZEILE_IPO_3, 4);
            SchreibeWort(0);
        } else {
            SchreibeKopf(OP_SPRUNG_ZEILE, 4);
            SchreibeWort(operand);
        }
        return;
    }
    ++pcKompilerQuelle;  // the separator
    const int32_t nummer = HoleSprungmarkenNummer();
    SchreibeKopf(OP_SPRUNG, 6);
    SchreibeWort(0);
    SchreibeLangwort(nummer);
}
