// The panel's program-list page: its view of the sorted ZNX program list, which
// starts over whenever the program store rebuilds that list.
#include <cstring>

#include "core/config.h"
#include "modbus/servers.h"
#include "platform/shared.h"
#include "programs/store.h"

tVaduvProgrammListe VaduvProgrammListe;

namespace {

// The ZNX list was rebuilt with `anzahl` entries: the page shows it from its
// first row. While the list is kept (general parameter 28) a rebuild also
// drops the row marks and the typed search letters, even when it found no ZNX
// program; without the list they stay.
void ZNXListeNeu(int32_t anzahl) {
    VaduvProgrammListe.wProgrammAnzahl = static_cast<uint16_t>(anzahl);
    VaduvProgrammListe.sErsteProgrammZeile = 0;
    if (Lade(AllgParameter[28]) != 0) {
        VaduvProgrammListe.wGeleseneZeilen = 0;
        std::memset(VaduvProgrammListe.abZeileGelesen, 0, sizeof VaduvProgrammListe.abZeileGelesen);
        std::memset(VaduvProgrammListe.acSuchBuchstaben, 0, sizeof VaduvProgrammListe.acSuchBuchstaben);
    }
}

}  // namespace

void RegistriereModbusListener() { ZNXListenListenerRegistrieren(ZNXListeNeu); }
