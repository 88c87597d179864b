// The program store's registrations with the layers below it, which read its
// directory only through these hooks.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "axes/parameter_sets.h"
#include "can/sdo.h"
#include "checker/checker.h"
#include "core/program_memory.h"
#include "drives/cia402/drive_file.h"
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

// Entry `eintrag` of the SDO job list of the drive parameter file of that
// name, copied under the memory lock: only a ZDR row's code is a job list,
// and its entries are bounded by the code area. The caller is the control
// cycle, which must not wait while another thread moves program memory.
int32_t AntriebsDatei(const char* name, int32_t eintrag, tSDOListenEintrag* ziel) {
    std::unique_lock<PrioMutexRekursiv> sperre(mtxProgrammSpeicher, std::try_to_lock);
    if (!sperre.owns_lock()) return ANTRIEBSDATEI_BELEGT;
    int32_t typ = -1;
    int32_t zeile = -1;
    const uint8_t* code = SucheProgrammCode(name, &typ, &zeile);
    if (code == nullptr || typ != PROGRAMMTYP_ZDR) return ANTRIEBSDATEI_FEHLT;
    const uint32_t anzahl = ProgrammCodeGroesse(zeile) / SDO_LISTEN_EINTRAG_GROESSE;
    if (eintrag < 0 || static_cast<uint32_t>(eintrag) >= anzahl) return ANTRIEBSDATEI_KEIN_EINTRAG;
    *ziel = SdoListenEintragLesen(code + static_cast<size_t>(eintrag) * SDO_LISTEN_EINTRAG_GROESSE);
    return ANTRIEBSDATEI_EINTRAG;
}

}  // namespace

void RegistriereProgrammeListener() {
    ProgrammZeilenNameQuelleRegistrieren(ZeilenName);
    ProgrammVerzeichnisLoeschungRegistrieren(LoescheProgrammAnzahl);
    AntriebsDateiSucheRegistrieren(AntriebsDatei);
}
