// The cursor primitives of the statement checks: the character under and
// ahead of the cursor pcKompilerQuelle (0 at and behind the end of the line
// being checked), stepping, and the error result. Every check family uses
// them with `using namespace pruefcursor;` in its own file.
#pragma once
#include <cstdint>

#include "checker/checker.h"

namespace pruefcursor {

// The character at p, or 0 at and behind the end of the scan.
inline char Zeichen(const char* p) { return p < pcZeilenEnde ? *p : '\0'; }
inline char Zeichen() { return Zeichen(pcKompilerQuelle); }
inline char Aktuell() { return Zeichen(pcKompilerQuelle); }
inline char ZeichenBei(int32_t abstand) { return Zeichen(pcKompilerQuelle + abstand); }
inline char Naechstes() { return ZeichenBei(1); }
// Steps n characters on, never past the end of the line.
inline void Weiter(int32_t n = 1) {
    for (int32_t i = 0; i < n && pcKompilerQuelle < pcZeilenEnde; ++i) ++pcKompilerQuelle;
}
inline bool IstZiffer(char c) { return c >= '0' && c <= '9'; }
// Sets the check's error; 0 for the caller to return.
inline int32_t Fehler(int32_t code) {
    lKompilerFehler = code;
    return 0;
}
inline int32_t Ok() { return lKompilerFehler == 0 ? 1 : 0; }

}  // namespace pruefcursor
