#include "core/console.h"

#include "core/cycle_counters.h"
#include "core/errors.h"
#include "platform/platform.h"

tBedienkonsole BedienkonsoleData[ANZAHL_BEDIENKONSOLEN];
tVaduvProgrammBefehle VaduvProgrammBefehle{};

namespace {

tBedienkonsole& Systemkonsole() { return BedienkonsoleData[BEDIENKONSOLE_SYSTEM]; }

uint16_t SeitenKommando(uint16_t seite) { return static_cast<uint16_t>(seite + SEITEN_ANFORDERUNG); }

// Writes the command only while the console has none pending: the command word
// is a one-slot mailbox that the console empties, and another writer (a sequence
// statement in the control cycle, a server) may fill it between test and write.
bool KommandoSchreibenWennFrei(uint16_t kommando) {
    uint16_t frei = 0;
    return Systemkonsole().wSeriellerMeldeKanal.compare_exchange_strong(frei, kommando);
}

// The time-out counts control-cycle ticks: lZyklusTick is never reset while the
// program runs, unlike Millisekundenzaehler, which programs restart.
bool ZeitAbgelaufen(uint32_t start) { return ZyklusZaehler.lZyklusTick.load() - start > VADUV_SEITEN_TIMEOUT_MS; }

void MeldeTimeout() {
    // Raised once: not again while error 100 is pending.
    if (Fehlernummer.load() != 100) FehlerMeldenNummer(100);
}

}  // namespace

void VaduvSeiteAnfordern(uint16_t seite) { Systemkonsole().wSeriellerMeldeKanal = SeitenKommando(seite); }

bool VaduvSpracheAnfordern(uint16_t sprache) {
    return KommandoSchreibenWennFrei(static_cast<uint16_t>(SPRACH_ANFORDERUNG + sprache));
}

int WechsleVaduvSeite(uint16_t seite) {
    tBedienkonsole& konsole = Systemkonsole();
    int phase = 0;
    for (;;) {
        if (phase == 0) {
            uint16_t vorher = konsole.wAbbildBildNummer;
            if (KommandoSchreibenWennFrei(SeitenKommando(seite))) {
                VaduvProgrammBefehle.wRueckkehrSeite = vorher;
                phase = 1;
            }
        } else {
            uint16_t gezeigt = konsole.wAbbildBildNummer;
            if (phase == 1) {
                if (gezeigt == seite || gezeigt == VADUV_ZWISCHENSEITE) phase = 2;
            } else if (gezeigt == seite || gezeigt != VADUV_ZWISCHENSEITE) {
                return 0;
            }
        }
        Sleep(1);
    }
}

int WechsleVaduvSeiteMitTimeout(uint16_t seite) {
    tBedienkonsole& konsole = Systemkonsole();
    const uint32_t start = ZyklusZaehler.lZyklusTick;
    while (!KommandoSchreibenWennFrei(SeitenKommando(seite))) {
        Sleep(1);
        if (ZeitAbgelaufen(start)) {
            MeldeTimeout();
            return 0;
        }
    }
    while (konsole.wAbbildBildNummer != seite) {
        Sleep(1);
        if (ZeitAbgelaufen(start)) {
            MeldeTimeout();
            return 0;
        }
    }
    return 0;
}

