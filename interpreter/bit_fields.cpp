// Bit fields over markers, inputs and outputs.
#include "interpreter/bit_fields.h"

#include "core/process_image.h"

namespace {

// The single-bit masks 1 << i of a 32-bit number.
constexpr uint32_t BitMaske32(int i) { return uint32_t{1} << i; }
// Indexed only by i below a count of at most 32, so every lookup stays within 0..31.
constexpr uint32_t kBitMasken32[32] = {
    BitMaske32(0),  BitMaske32(1),  BitMaske32(2),  BitMaske32(3),  BitMaske32(4),  BitMaske32(5),
    BitMaske32(6),  BitMaske32(7),  BitMaske32(8),  BitMaske32(9),  BitMaske32(10), BitMaske32(11),
    BitMaske32(12), BitMaske32(13), BitMaske32(14), BitMaske32(15), BitMaske32(16), BitMaske32(17),
    BitMaske32(18), BitMaske32(19), BitMaske32(20), BitMaske32(21), BitMaske32(22), BitMaske32(23),
    BitMaske32(24), BitMaske32(25), BitMaske32(26), BitMaske32(27), BitMaske32(28), BitMaske32(29),
    BitMaske32(30), BitMaske32(31)};

// A count of 0 or above 32 is rejected: the readers then give 0 and the writers change nothing.
bool AnzahlGueltig(uint32_t anzahl) { return anzahl >= 1 && anzahl <= MAX_BITFELD_ANZAHL; }

// Builds the number from the highest element down: shift left, add the next
// lower element. Elements beyond the image read 0 (the accessors check).
template <typename Lesen>
uint32_t FeldLesen(uint32_t erster, uint32_t anzahl, Lesen lesen) {
    if (!AnzahlGueltig(anzahl)) return 0;
    uint32_t wert = 0;
    // The loop counts i down from anzahl - 1 to 0, testing before the decrement so the unsigned
    // index never wraps. Element first + anzahl - 1 therefore ends in the highest bit. Example:
    // count 3 with elements reading 1, 0, 1 gives 1, then 10, then 101 = 5.
    for (uint32_t i = anzahl; i-- > 0;) {
        // The sum is 64-bit so a first index near the uint32 limit cannot wrap back into the
        // image.
        const uint64_t element = uint64_t{erster} + i;
        const uint32_t bit = element < ANZAHL_EA_BITS ? lesen(static_cast<uint32_t>(element)) : 0u;
        wert = (wert << 1) | (bit != 0 ? 1u : 0u);
    }
    return wert;
}

template <typename Schreiben>
void FeldSchreiben(uint32_t wert, uint32_t erster, uint32_t anzahl, Schreiben schreiben) {
    if (!AnzahlGueltig(anzahl)) return;
    for (uint32_t i = 0; i < anzahl; ++i) {
        const uint64_t element = uint64_t{erster} + i;
        // Every later element lies further out, so returning here skips nothing that could still
        // be written.
        if (element >= ANZAHL_EA_BITS) return;
        // Bits of the value at or above the count are ignored.
        schreiben(static_cast<uint32_t>(element), (wert & kBitMasken32[i]) != 0 ? uint8_t{1} : uint8_t{0});
    }
}

}  // namespace

uint32_t MerkerBitfeldLesen(uint32_t erster, uint32_t anzahl) {
    return FeldLesen(erster, anzahl, [](uint32_t i) { return uint32_t{MerkerLesen(i)}; });
}

uint32_t EingangBitfeldLesen(uint32_t erster, uint32_t anzahl) {
    return FeldLesen(erster, anzahl, [](uint32_t i) { return uint32_t{EingangLesen(i)}; });
}

void MerkerBitfeldSchreiben(uint32_t wert, uint32_t erster, uint32_t anzahl) {
    FeldSchreiben(wert, erster, anzahl, [](uint32_t i, uint8_t b) { MerkerSetzen(i, b); });
}

void AusgangBitfeldSchreiben(uint32_t wert, uint32_t erster, uint32_t anzahl) {
    FeldSchreiben(wert, erster, anzahl, [](uint32_t i, uint8_t b) { AusgangSetzen(i, b); });
}

bool BitfeldImBild(int64_t erster, int64_t anzahl) {
    // The end first + count is exclusive, so it may equal the image size but not exceed it. The
    // 64-bit parameters catch negative or huge values without wrapping.
    return erster >= 0 && anzahl >= 1 && anzahl <= MAX_BITFELD_ANZAHL && erster + anzahl <= ANZAHL_EA_BITS;
}
