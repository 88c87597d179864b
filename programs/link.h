// Labels and the link pass.
//
// Label number: the ordinal, from 1, of the first "$" of the whole program text
// (comments and mid-line "$" included) that is followed by the label's name.
// Definition and references of a label get the same number. While compiling,
// jumping records hold the label number in their jump field; the link pass
// replaces it by the signed distance in words from the jumping record to the
// record behind the label record.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads the label name at pcKompilerQuelle (up to a blank, ";", CR, LF, TAB or
// ")") and returns its number; the cursor goes behind the name. A name that
// the text does not hold as "$name" gives 0, which the link pass then reports.
int32_t HoleSprungmarkenNummer();
// Forgets the name index of the previous text (the driver calls it at the
// start of every compilation).
void SprungmarkenIndexVerwerfen();
// The number of a name found by scanning the text from its start, "$" by "$",
// without the index (the reference the index must agree with).
int32_t SprungmarkenNummerDurchSuche(const char* name, size_t laenge);

// Links the code of row `zeile` from pCodeA to pCodeE: 0 when every jump field
// was linked; else lKompilerFehler is 8 (label not found), 59 (distance too
// large for the record's 16-bit executor) or 6 (a record without length) and
// the result is the source line of the failing record.
int32_t KompilerEntfernungsberechnung(int32_t zeile);
// Replaces the label number in the 32-bit field by the distance from the
// jumping record to the record behind its label record, searching the code
// from its start. 1 when linked; else 0 with lKompilerFehler 8 or 59.
int32_t SucheSprungziel(uint16_t* feld, const uint16_t* befehl, const uint16_t* codeAnfang);

// The label searches of the link pass and of the label numbers use an index
// (default) or scan from the start each time, as the plain algorithm does;
// both give the same code. For measurements.
void SprungmarkenIndexVerwenden(bool verwenden);
