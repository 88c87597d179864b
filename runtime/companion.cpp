// Companion programs: the editor and the tool beside the controller in the
// product folder. The operating-mode thread starts the one the system console
// asks for (with the language and a program type on its command line), waits
// in state 4 while it runs and polls it every pass.
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "platform/companion.h"
#include "platform/files.h"
#include "platform/shared.h"
#include "runtime/operating_mode.h"

namespace {

constexpr int PARAM_SPRACHE = 0;
constexpr uint16_t SPEICHERKARTE = 2;

// Only the operating-mode thread starts and polls the process.
tProzessInfo tBegleitprogrammProzess;
uint32_t lBegleitprogrammEndeCode = 0;

const char* Typ(int16_t wert) {
    switch (wert) {
        case 2: return " ZNC";
        case 3: return " ZTX";
        case 4: return " ZAB";
        case 5: return " ZNX";
        default: return " TVX";
    }
}

std::string ProgrammPfad(int programm) {
    std::string pfad = Speichermedium.load() == SPEICHERKARTE ? "\\StorageCard\\TORVEX\\" : "\\FlashDrv\\TORVEX\\";
    pfad += programm == BEGLEITPROGRAMM_TOOL ? "TORVEX_Tool.exe" : "TORVEX_Editor.exe";
    return pfad;
}

}  // namespace

void StarteBegleitprogramm(int programm) {
    std::atomic<int16_t>& anforderung =
        programm == BEGLEITPROGRAMM_TOOL ? sToolStartAnforderung : sEditorStartAnforderung;
    const int16_t wert = anforderung.load();
    char zeile[16];
    std::strcpy(zeile, Lade(AllgParameter[PARAM_SPRACHE]) == 2 ? "EN" : "DE");
    std::strcat(zeile, Typ(wert));
    anforderung = 0;
    // A program that cannot be started consumes its request and leaves the state.
    if (!ProzessStarten(LinuxPfad(ProgrammPfad(programm)), zeile, tBegleitprogrammProzess)) return;
    Betriebsart = 4;
    ZeigeBetriebsart();
}

void BegleitprogrammBearbeiten() {
    lBegleitprogrammEndeCode = ProzessEndeCode(tBegleitprogrammProzess);
    if (lBegleitprogrammEndeCode == PROZESS_LAEUFT_NOCH) return;
    ProzessSchliessen(tBegleitprogrammProzess);
    sToolStartAnforderung = 0;
    sEditorStartAnforderung = 0;
    Betriebsart = 2;
    ZeigeBetriebsart();
}
