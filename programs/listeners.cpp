// The program store's registrations with the layers below it, which read its
// directory only through these hooks.
#include <algorithm>
#include <cstring>

#include "axes/parameter_sets.h"
#include "checker/checker.h"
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

}  // namespace

void RegistriereProgrammeListener() {
    ProgrammZeilenNameQuelleRegistrieren(ZeilenName);
    ProgrammVerzeichnisLoeschungRegistrieren(LoescheProgrammAnzahl);
}
