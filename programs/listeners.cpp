// The program store's registrations with the layers below it, which read its
// directory only through these hooks.
#include <algorithm>
#include <cstring>

#include "axes/parameter_sets.h"
#include "checker/checker.h"
#include "core/program_memory.h"
#include "drives/servo/linmot.h"
#include "programs/registration.h"
#include "programs/store.h"

namespace {

static_assert(PROGRAMM_ZEILEN_NAME_GROESSE == sizeof(tTVXProgramm::Name));

// The name of a directory row; nothing for a row outside the directory.
void ZeilenName(uint32_t zeile, char* name, size_t groesse) {
    if (zeile >= static_cast<uint32_t>(MAX_PROGRAMME) || groesse == 0) return;
    const size_t n = std::min(groesse, sizeof TVXProgramme[zeile].Name);
    std::memcpy(name, TVXProgramme[zeile].Name, n);
    name[n - 1] = 0;
}

// The SDO job list of the drive parameter file of that name: only a ZDR
// row's code is a job list; its entry count is bounded by the code area.
const uint8_t* AntriebsDatei(const char* name, int32_t* anzahl) {
    int32_t typ = -1;
    int32_t zeile = -1;
    const uint8_t* code = SucheProgrammCode(name, &typ, &zeile);
    if (code == nullptr || typ != PROGRAMMTYP_ZDR) return nullptr;
    *anzahl = static_cast<int32_t>(ProgrammCodeGroesse(zeile) / SDO_LISTEN_EINTRAG_GROESSE);
    return code;
}

}  // namespace

void RegistriereProgrammeListener() {
    ProgrammZeilenNameQuelleRegistrieren(ZeilenName);
    ProgrammVerzeichnisLoeschungRegistrieren(LoescheProgrammAnzahl);
    AntriebsDateiSucheRegistrieren(AntriebsDatei);
}
