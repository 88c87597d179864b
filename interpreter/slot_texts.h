// The texts of slot 0 for the operator consoles: the name and type of the
// program it runs, and its current source line with the line's text.
#pragma once
#include <cstddef>
#include <cstdint>

// Longest line text shown (counted characters; a TAB counts 6).
constexpr int ZEILEN_TEXT_MAX = 80;

// "%s.%s": slot 0's program name and the type text of its type index
// ("?" for an index outside the type table). At most groesse - 1 characters
// and the NUL; returns the length written.
int32_t ProgrammNameMitTyp(char* ziel, size_t groesse);
// "%04d :   %s": slot 0's current line and that line of its source text,
// TABs expanded to six blanks, cut once 80 characters are counted; "?" when
// there is no text, the line is 0 or the text ends before it. The line last
// formatted is kept, so asking twice for the same line does not walk the
// text again. Returns the length written.
int32_t AktuelleZeileText(char* ziel, size_t groesse);
