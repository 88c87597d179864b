// The program store emptied for the tests that register programs.
#pragma once
#include <cstring>

#include "interpreter/slots.h"
#include "programs/store.h"

// An empty directory and index list, no registration under way, and every
// slot free with no program name in its context or call stack.
inline void ProgrammSpeicherLeeren() {
    lAnzahlProgramme = 0;
    std::memset(static_cast<void*>(TVXProgramme), 0, sizeof TVXProgramme);
    lZeileInAnmeldung = -1;
    lAnzahlIndexListe = 0;
    for (int a = 0; a < ANZAHL_ABLAEUFE; ++a) {
        atAblauf[a].bBelegt = 0;
        atAblauf[a].cAufrufTiefe = 0;
        std::memset(atAblaufKontext[a].acName, 0, sizeof atAblaufKontext[a].acName);
        for (auto& k : atAufrufStapel[a]) std::memset(k.acName, 0, sizeof k.acName);
    }
}
