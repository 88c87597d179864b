// A program started in a slot as RUN does, for tests and benchmarks that
// run programs without the statement.
#pragma once
#include <cstdint>

#include "platform/shared.h"
#include "interpreter/slots.h"

// A fresh context with cleared locals at the program's first record; the slot
// in use and running, and counted. False when the program is not found.
inline bool AblaufStarten(int32_t ablauf, const char* name) {
    if (!KontextProgrammSetzen(atAblaufKontext[ablauf], name, true, true)) return false;
    tAblauf& s = atAblauf[ablauf];
    AblaufNameSetzen(s.acProgrammName, ABLAUF_NAME_GROESSE, name);
    s.cProgrammTyp = Lade(atAblaufKontext[ablauf].cTypIndex);
    s.cAufrufTiefe = 0;
    s.bBelegt = 1;
    s.bLaeuft = 1;
    s.sSerKanal = -1;
    ++lAnzahlLaufendeAblaeufe;
    return true;
}
