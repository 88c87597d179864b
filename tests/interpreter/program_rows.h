// Directory rows for the interpreter tests and benchmarks, made without a
// test framework: a text registered through the program store, or a row whose
// code words are written as they are.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/shared.h"
#include "programs/compiler.h"
#include "programs/link.h"
#include "programs/registration.h"
#include "programs/store.h"

// Registers a program text of type `typ` through the program store (check and
// compile): 0, or the store's code.
inline int32_t ProgrammTextAnmelden(const char* name, const char* typ, const std::string& text) {
    std::memset(acUebertragungsPuffer, 0, 16);
    const std::string inhalt = std::string(1, '\x02') + text + '\x03';
    std::memcpy(acUebertragungsPuffer, inhalt.data(), inhalt.size());
    acUebertragungsPuffer[inhalt.size()] = 0;
    TextFeldSetzen(acProgrammName, sizeof acProgrammName, name);
    TextFeldSetzen(acProgrammTyp, sizeof acProgrammTyp, typ);
    return ProgrammAnmelden();
}

// Appends a directory row with the text "X" and the given code words (the
// terminating 0 word is added). Returns the row.
inline int32_t RohProgrammEintragen(const char* name, std::vector<uint16_t> code) {
    const int32_t zeile = lAnzahlProgramme.load();
    tTVXProgramm& z = TVXProgramme[zeile];
    std::memset(static_cast<void*>(&z), 0, sizeof z);
    TextFeldSetzen(z.Name, sizeof z.Name, name);
    std::memcpy(z.Typ, "ZNC", 4);
    z.lTypIndex = PROGRAMMTYP_ZNC;
    const uint32_t a = NaechsteFreieAdresse();
    uint8_t* p = ProgrammSpeicherAdresse(a);
    p[0] = 'X';
    p[1] = '\r';
    p[2] = 0;
    p[3] = 0;
    z.bText = 1;
    z.lZeilen = 1;
    z.pAsciiA = a;
    z.pAsciiE = a + 3;
    z.lTextBytes = 3;
    code.push_back(0);
    z.bCode = 1;
    z.pCodeA = a + 4;
    std::memcpy(ProgrammSpeicherAdresse(z.pCodeA), code.data(), code.size() * 2);
    z.pCodeE = z.pCodeA + static_cast<uint32_t>(code.size() - 1) * 2;
    lAnzahlProgramme = zeile + 1;
    return zeile;
}
