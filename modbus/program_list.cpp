// The panel's program-list page: its view of the sorted ZNX program list, which
// starts over whenever the program store rebuilds that list.
#include <cstring>

#include "modbus/servers.h"
#include "programs/store.h"

tVaduvProgrammListe VaduvProgrammListe;

namespace {

// The ZNX list was rebuilt with `anzahl` entries (0: no list): the page shows
// it from its first row, nothing marked; a new list also drops the marks and
// the typed search letters.
void ZNXListeNeu(int32_t anzahl) {
    VaduvProgrammListe.wProgrammAnzahl = static_cast<uint16_t>(anzahl);
    VaduvProgrammListe.sErsteProgrammZeile = 0;
    VaduvProgrammListe.wGeleseneZeilen = 0;
    if (anzahl > 0) {
        std::memset(VaduvProgrammListe.abZeileGelesen, 0, sizeof VaduvProgrammListe.abZeileGelesen);
        std::memset(VaduvProgrammListe.acSuchBuchstaben, 0, sizeof VaduvProgrammListe.acSuchBuchstaben);
    }
}

}  // namespace

void RegistriereModbusListener() { ZNXListenListenerRegistrieren(ZNXListeNeu); }
