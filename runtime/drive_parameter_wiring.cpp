#include "runtime/drive_parameter_wiring.h"

#include <mutex>
#include <string>

#include "drives/servo/kinotar_s2_parameter.h"
#include "programs/store.h"
#include "runtime/runtime_init.h"
#include "service/pc_protocol.h"

namespace {

// The text of the program, copied under the store's look-up lock so that a
// change of the store cannot move it while it is read.
bool TextSuchen(const char* name, std::string& text) {
    std::lock_guard<PrioMutexRekursiv> sperre(mtxProgrammSpeicher);
    const int32_t zeile = SucheProgrammIndex(name);
    if (zeile < 0 || zeile >= MAX_PROGRAMME) return false;
    const tTVXProgramm& p = TVXProgramme[zeile];
    if (p.bText == 0 || p.pAsciiE < p.pAsciiA || p.pAsciiE >= ProgrammSpeicherGroesse()) {
        text.clear();
        return true;
    }
    const auto* anfang = reinterpret_cast<const char*>(ProgrammSpeicherAdresse(p.pAsciiA));
    text.assign(anfang, p.pAsciiE - p.pAsciiA);
    // The text ends at its first NUL (the store pads the area with zeros).
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return true;
}

void AntwortWert(uint32_t wert) { PcAntwortWert(0, wert); }
void AntwortFehler(uint32_t code) { PcAntwortFehler(0, code); }
void AntwortText(const char* text) {
    PcAntwortBeginn();
    PcAntwortText(text);
    PcAntwortZeichen(PC_ETX);
    PcAntwortAbschluss();
}

}  // namespace

void KinoTarS2ParameterVerdrahten() {
    kinoTARS2_TextSucheRegistrieren(TextSuchen);
    kinoTARS2_EinstellungSpeichernRegistrieren(SpeichereAchsCanEinstellungen);
    kinoTARS2_PcAntwortRegistrieren({AntwortWert, AntwortFehler, AntwortText});
}
