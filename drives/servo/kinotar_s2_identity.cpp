// kinoTAR S2 module: the identity checks (product codes per drive type, the
// successor products) and the encoder class from CommObj 731.
#include "drives/servo/kinotar_s2.h"

#include "axes/axis_record.h"
#include "can/node_record.h"

namespace {

// One row per drive type: the product codes accepted for that type, with two slots where 0 marks
// an unused slot.
struct tProduktZuordnung {
    int32_t lTyp;
    uint32_t produkt[2];  // 0 = none
};
// Each drive type appears in one row only. Types 17 to 21 accept an older product code and also
// the code paired with it in NACHFOLGER; the other types accept one code.
constexpr tProduktZuordnung PRODUKTE[] = {
    {17, {8197, 8261}}, {18, {8198, 8262}}, {19, {8201, 8265}}, {20, {8202, 8266}},
    {21, {8203, 8267}}, {24, {8261, 0}},    {25, {8262, 0}},    {26, {8263, 0}},
    {27, {8265, 0}},    {28, {8266, 0}},    {29, {8267, 0}},    {33, {8204, 0}},
};

struct tNachfolger {
    uint32_t alt;
    uint32_t neu;
};
// Each old code has exactly one successor, and every successor here is also listed in
// NACHFOLGE_PRODUKTE.
constexpr tNachfolger NACHFOLGER[] = {{8197, 8261}, {8198, 8262}, {8201, 8265}, {8202, 8266}, {8203, 8267}};

// 8263 is listed here as a successor but is the successor of no old code in NACHFOLGER.
constexpr uint32_t NACHFOLGE_PRODUKTE[] = {8261, 8262, 8263, 8265, 8266, 8267};

}  // namespace

bool kinoTARS2_IstNachfolgeProdukt(uint32_t produkt) {
    for (uint32_t p : NACHFOLGE_PRODUKTE)
        if (p == produkt) return true;
    return false;
}

// Returns 1 only when the node's own product code is an old code in NACHFOLGER and `produkt` is
// its successor. For example, lProductcode 8197 with produkt 8261 gives 1, and with 8262 gives 0.
// A node whose code is not an old code, including a successor itself, gives 0. The axis record is
// not read.
int kinoTARS2_PruefeNachfolgeProduktcode(const tMCSD& k, const AchsData&, uint32_t produkt) {
    for (const tNachfolger& n : NACHFOLGER)
        if (n.alt == k.lProductcode) return n.neu == produkt ? 1 : 0;
    return 0;
}

// Only the first row with the axis's drive type decides. Zero slots are skipped, so product code 0
// never matches, and an unlisted drive type gives 0. For example, type 24 with product 8261 gives
// 1, and with 8197 gives 0.
int kinoTARS2_PruefeAntriebstyp(const tMCSD& k, const AchsData& a) {
    const int32_t typ = a.lAntriebstyp.load();
    for (const tProduktZuordnung& z : PRODUKTE) {
        if (z.lTyp != typ) continue;
        for (uint32_t p : z.produkt)
            if (p != 0 && p == k.lProductcode) return 1;
        return 0;
    }
    return 0;
}

int kinoTARS2_PruefeGeberTyp1(uint32_t x) {
    // Only the low 16 bits count: 2, 34, 50 and 66 give 0, and every other value gives 1.
    const uint32_t typ = x & 0xFFFF;
    return typ == 2 || typ == 34 || typ == 50 || typ == 66 ? 0 : 1;
}

int kinoTARS2_PruefeGeberTyp2(uint32_t x) {
    // Only bits 12 to 15 count: the nibbles 0xD, 0xE and 0x4 give 1.
    const uint32_t art = x & 0xF000;
    return art == 0xD000 || art == 0xE000 || art == 0x4000 ? 1 : 0;
}

// The raw value is always stored. The class and the absolute flag are set only when bit 16 or 17
// is set, and the top byte then picks the class. Example: x = 0x01010022 has bit 16 set and top
// byte 0x01, so it is class 2; its low word is 34, so it is not absolute. Without those bits, or
// with another top byte, both end up 0. lGeberTypMaske is written only when bit 16 or 17 is set.
void kinoTARS2_GeberKlasseSetzen(AchsData& a, uint32_t x) {
    a.lGeberTyp = x;
    uint8_t klasse = 0;
    int8_t absolut = 0;
    if ((x & 0x30000) != 0) {
        const uint32_t maske = x & 0xFF000000u;
        a.lGeberTypMaske = maske;
        if (maske == 0x01000000u) {
            klasse = 2;
            absolut = static_cast<int8_t>(kinoTARS2_PruefeGeberTyp1(x));
        } else if (maske == 0x02000000u) {
            klasse = 1;
            absolut = static_cast<int8_t>(kinoTARS2_PruefeGeberTyp2(x));
        } else if (maske == 0x05000000u) {
            klasse = 3;
            absolut = 1;
        }
    }
    a.cGeberKlasse = klasse;
    a.bAbsolutGeber = absolut;
}
