// Placeholder until this Part is built: keeps the records, does nothing.
#include "core/process_image.h"

#include "core/battery_area.h"
#include "platform/shared.h"

std::atomic<uint16_t> Eingaenge[ANZAHL_EA_WORTE];
std::atomic<uint16_t> Ausgaenge[ANZAHL_EA_WORTE];
std::atomic<uint8_t> AusgangGeaendert[128];
void EingaengeLoeschen() {
    for (auto& w : Eingaenge) w = 0;
}
void AusgaengeAnModuleSenden() {}
char EingangLesenAscii(uint32_t n) {
    if (n < 1 || n > ANZAHL_EA_WORTE * 16u) return '0';
    return ((Eingaenge[(n - 1) / 16].load() >> ((n - 1) % 16)) & 1u) ? '1' : '0';
}

void AusgangSetzenAscii(uint32_t n, char zeichen) {
    if (n < 1 || n > ANZAHL_EA_WORTE * 16u) return;
    const uint32_t wort = (n - 1) / 16;
    const uint16_t maske = static_cast<uint16_t>(1u << ((n - 1) % 16));
    if (zeichen == '0')
        Ausgaenge[wort].fetch_and(static_cast<uint16_t>(~maske));
    else
        Ausgaenge[wort].fetch_or(maske);
    AusgangGeaendert[wort / 4] = 1;
}

uint16_t MerkerSetzenAscii(uint32_t n, char zeichen) {
    if (n < 1 || n > ANZAHL_EA_WORTE * 16u || Merker == nullptr) return 0;
    std::atomic_ref<uint16_t> wort(Merker[(n - 1) / 16]);
    const uint16_t maske = static_cast<uint16_t>(1u << ((n - 1) % 16));
    if (zeichen == '0') return static_cast<uint16_t>(wort.fetch_and(static_cast<uint16_t>(~maske)) & ~maske);
    return static_cast<uint16_t>(wort.fetch_or(maske) | maske);
}

uint8_t BitImWortTesten(const uint16_t* wort, int bit) {
    if (wort == nullptr || bit < 0 || bit > 15) return 0;
    return static_cast<uint8_t>((Lade(*wort) >> bit) & 1u);
}
