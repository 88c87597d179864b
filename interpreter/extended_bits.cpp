/*
 * Maps an extended bit number onto one of three targets: a plain marker below 8192, a marker
 * chosen through an N-register up to 24575, and a program-local byte of the executing slot from
 * 24576. Reading and writing share the same range split, and the local range goes through
 * LokalesBit, which reads the slot's pointer afresh on each call.
 */
#include "interpreter/extended_bits.h"

#include "core/process_image.h"
#include "interpreter/operands.h"
#include "interpreter/sequence.h"
#include "platform/shared.h"

namespace {

uint8_t* LokalesBit(uint32_t x) {
    // k is 0..15 for x from 24576 to 24591; anything from 24592 upward fails the range check and
    // gives null.
    const uint32_t k = x - ERWEITERTES_BIT_LOKAL;
    const int32_t ablauf = lAktuellerAblauf.load();
    if (k >= ANZAHL_LOKALE_BITS || ablauf < 0 || ablauf >= ANZAHL_ABLAEUFE) return nullptr;
    // The store moves directory rows (and so this pointer) while programs run.
    uint8_t* lokale = Lade(atAblaufKontext[ablauf].pLokaleMerker);
    return lokale != nullptr ? lokale + k : nullptr;
}

}  // namespace

uint8_t BitLesenIndirekt(uint32_t x) {
    if (x < ERWEITERTES_BIT_INDIREKT) return MerkerLesen(x);
    if (x < ERWEITERTES_BIT_LOKAL) {
        uint16_t wort = static_cast<uint16_t>(x);
        uint16_t bit = 0;
        if (LoeseIndirektenMerkerAuf(&wort, &bit) == 0) return 0;
        return MerkerOderLokalTesten(wort, bit) != 0 ? 1 : 0;
    }
    const uint8_t* lokal = LokalesBit(x);
    return lokal != nullptr && Lade(*lokal) != 0 ? 1 : 0;
}

void BitSetzenIndirekt(uint32_t x, uint8_t wert) {
    if (x < ERWEITERTES_BIT_INDIREKT) {
        MerkerSetzen(x, wert);
        return;
    }
    if (x < ERWEITERTES_BIT_LOKAL) {
        uint16_t wort = static_cast<uint16_t>(x);
        uint16_t bit = 0;
        if (LoeseIndirektenMerkerAuf(&wort, &bit) == 0) return;
        if (wert != 0)
            MerkerOderLokalSetzen(wort, bit);
        else
            MerkerOderLokalLoeschen(wort, bit);
        return;
    }
    if (uint8_t* lokal = LokalesBit(x)) Speichere(*lokal, wert);
}

