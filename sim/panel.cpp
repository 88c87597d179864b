#include "sim/panel.h"

#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/console.h"
#include "core/cycle.h"
#include "platform/platform.h"
#include "platform/shared.h"

namespace {

// The page a panel shows once its visualisation is up: the basic page.
constexpr uint16_t GRUNDSEITE = 4;
constexpr uint32_t RUNDE_MS = 100;

uint32_t ThreadSimPanel(void*) {
    for (;;) {
        SimPanelRunde();
        Sleep(RUNDE_MS);
    }
}

}  // namespace

void SimPanelRunde() {
    tBedienkonsole& k = BedienkonsoleData[BEDIENKONSOLE_SYSTEM];
    k.bKommunikationAktiv = 1;
    if (k.wAbbildBildNummer.load() == 0) k.wAbbildBildNummer = GRUNDSEITE;
    const uint16_t kommando = k.wSeriellerMeldeKanal.load();
    if (kommando >= SEITEN_ANFORDERUNG) {
        k.wAbbildBildNummer = static_cast<uint16_t>(kommando - SEITEN_ANFORDERUNG);
    } else if (kommando > SPRACH_ANFORDERUNG) {
        const uint16_t sprache = static_cast<uint16_t>(kommando - SPRACH_ANFORDERUNG);
        k.wAbbildDerSprachenNummer = sprache;
        Speichere(AllgParameter[0], sprache);  // the console's language register also sets parameter 0
    }
    if (kommando != 0) k.wSeriellerMeldeKanal = 0;  // command taken
    if (k.wAbbildDerSprachenNummer.load() == 0) {
        const int32_t sprache = Lade(AllgParameter[0]);
        k.wAbbildDerSprachenNummer = static_cast<uint16_t>(sprache == 2 ? 2 : 1);
    }
    k.lAnzahlZugriff.fetch_add(1);
    VaduvLebenszeichen = lVaduvLebenszeichenStart.load();
}

bool SimPanelStarten() {
    const char* panel = std::getenv("TVX_PANEL");
    if (panel != nullptr && std::strcmp(panel, "none") == 0) return false;
    tThread* thread = ThreadErzeugenAngehalten(ThreadSimPanel, nullptr, "tvx-panel");
    if (thread == nullptr) return false;
    ThreadPrioritaetSetzen(thread, 251);
    ThreadFortsetzen(thread);
    return true;
}
