// The message tables (programs of type ZXM) are found in the program store:
// the history's text look-up is registered here at start-up.
#include "core/history.h"
#include "programs/message_lookup.h"
#include "programs/store.h"

namespace {

// The program store's look-up: code area, type and code size of a program.
const uint8_t* ProgrammSpeicherSuche(const char* name, int32_t* typIndex, uint32_t* codeGroesse) {
    int32_t zeile = -1;
    const uint8_t* code = SucheProgrammCode(name, typIndex, &zeile);
    *codeGroesse = code != nullptr ? ProgrammCodeGroesse(zeile) : 0;
    return code;
}

}  // namespace

void RegistriereMeldungsTabellenSuche() { MeldungsTabellenSucheRegistrieren(ProgrammSpeicherSuche); }
