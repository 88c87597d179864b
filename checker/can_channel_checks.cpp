// Checks of the statements that talk to the free CAN nodes 49 to 52 (the user
// channels): NMT commands G701. to G705., the node guard G711., the reaction
// to an emergency G721./G722., SDO read and write G730./G731., taking
// received data G741. to G744. and sending receive PDOs G751. to G754.
#include <cstdint>

#include "checker/checker.h"
#include "checker/cursor.h"
#include "checker/readers.h"
#include "checker/statement_checks.h"

using namespace pruefcursor;

namespace {

constexpr int32_t ERSTER_FREIER_KNOTEN = 49;
constexpr int32_t LETZTER_FREIER_KNOTEN = 52;
constexpr int32_t SDO_INDEX_MIN = 0x1000;
constexpr int32_t SDO_INDEX_MAX = 0x7FFF;
constexpr int32_t WERT_MIN = -2147483647;
constexpr int32_t WERT_MAX = 2147483647;

// The free node number written directly behind the keyword.
int32_t PruefeFreienKnoten() {
    pcKompilerQuelle = pcBefehlsEnde;
    return PruefeDezimalBereich(0, ERSTER_FREIER_KNOTEN, LETZTER_FREIER_KNOTEN);
}

// {node}.{index}.{sub}.{size}.N{a}: the operands G730. and G731. share.
int32_t PruefeSdoOperanden() {
    return PruefeFreienKnoten() && PruefePunktHexzahl(SDO_INDEX_MIN, SDO_INDEX_MAX) && PruefePunktDezimal(0, 255) &&
           PruefePunktDezimal(1, 4) && PruefeNOperand(1);
}

}  // namespace

// G701.{node} .. G705.{node}
void Pruefe_G701_G702_usw() {
    if (!PruefeFreienKnoten()) return;
    PruefeTrennzeichen();
}

// G711.{node}.N{r} {label}
void Pruefe_G711() {
    if (!PruefeFreienKnoten()) return;
    if (!PruefeNOperand(1)) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}

// G721.{node} {label} (sprungziel 1) and G722.{node} {subprogram} (0: the
// name is not looked up).
void Pruefe_G721_G722(int32_t sprungziel) {
    if (!PruefeFreienKnoten()) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, sprungziel)) return;
    PruefeTrennzeichen();
}

// G730.{node}.{index}.{sub}.{size}.N{v}.N{s} {label}
void Pruefe_G730() {
    if (!PruefeSdoOperanden()) return;
    if (!PruefeNOperand(1)) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}

// G731.{node}.{index}.{sub}.{size}.N{s}.{value} {label}
void Pruefe_G731() {
    if (!PruefeSdoOperanden()) return;
    if (!PruefePunktNOderLiteral(WERT_MIN, WERT_MAX)) return;
    if (!PruefeSprungziel(SPRUNGZIEL_NACH_LEERZEICHEN, 1)) return;
    PruefeTrennzeichen();
}

// G741.{node}.{k} .. G754.{node}.{k}, k 1..8
void Pruefe_G741_G742_usw() {
    if (!PruefeFreienKnoten()) return;
    if (!PruefePunktDezimal(1, 8)) return;
    PruefeTrennzeichen();
}
