// kinoTAR S2 drive parameters: id tables, the axis CommObj list, the
// motor-variant parameter texts, the hooks to the layers above and the node
// states that move parameters between the list and the drive (51, 52, 92, 93).
#include "drives/servo/kinotar_s2_parameter.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "axes/axis_record.h"
#include "axes/axis_services.h"
#include "can/node_record.h"
#include "can/sdo.h"
#include "can/supervision.h"
#include "can/transmit.h"
#include "core/battery_area.h"
#include "core/config.h"
#include "core/cycle_counters.h"
#include "core/errors.h"
#include "core/history.h"
#include "core/main_window.h"
#include "core/operating_state.h"
#include "core/process_image.h"
#include "drives/cia402/frame.h"
#include "drives/servo/kinotar_s2_intern.h"
#include "drives/servo/kinotar_s2_units.h"
#include "drives/servo/modules.h"
#include "platform/shared.h"

// ---- id tables ---------------------------------------------------------------------------

// The parameter set of version 0x3050000, in the order the drive takes it;
// the other versions are built from it below.
const tCommObjZeile kinoTARS2_CommObjTabelle[444] = {
    {20, 3, 0}, {24, 3, 0}, {25, 3, 0}, {26, 3, 0}, {46, 3, 0}, {47, 3, 0}, {44, 3, 0}, {45, 3, 0},
    {38, 3, 0}, {39, 3, 0}, {73, 3, 0}, {16, 3, 0}, {94, 3, 0}, {95, 3, 0}, {146, 3, 0}, {147, 3, 0},
    {152, 3, 0}, {153, 3, 0}, {181, 3, 0}, {182, 3, 0}, {179, 3, 0}, {180, 3, 0}, {154, 3, 0}, {155, 3, 0},
    {156, 3, 0}, {157, 3, 0}, {184, 3, 0}, {185, 3, 0}, {172, 3, 0}, {173, 3, 0}, {174, 3, 0}, {175, 3, 0},
    {176, 3, 0}, {183, 3, 0}, {192, 3, 0}, {188, 3, 0}, {96, 3, 0}, {104, 3, 0}, {105, 3, 0}, {120, 3, 0},
    {121, 3, 0}, {130, 3, 0}, {131, 3, 0}, {132, 3, 0}, {128, 3, 0}, {129, 3, 0}, {133, 3, 0}, {122, 3, 0},
    {78, 3, 0}, {52, 3, 0}, {53, 3, 0}, {1162, 3, 0}, {1163, 3, 0}, {309, 3, 0}, {310, 3, 0}, {311, 3, 0},
    {312, 3, 0}, {313, 3, 0}, {314, 3, 0}, {308, 3, 0}, {317, 3, 0}, {318, 3, 0}, {319, 3, 0}, {320, 3, 0},
    {321, 3, 0}, {322, 3, 0}, {316, 3, 0}, {324, 3, 0}, {326, 3, 0}, {327, 3, 0}, {328, 3, 0}, {332, 3, 0},
    {333, 3, 0}, {334, 3, 0}, {329, 3, 0}, {338, 3, 0}, {339, 3, 0}, {340, 3, 0}, {344, 3, 0}, {345, 3, 0},
    {346, 3, 0}, {350, 3, 0}, {351, 3, 0}, {352, 3, 0}, {353, 3, 0}, {354, 3, 0}, {355, 3, 0}, {356, 3, 0},
    {357, 3, 0}, {358, 3, 0}, {359, 3, 0}, {360, 3, 0}, {361, 3, 0}, {364, 3, 0}, {362, 3, 0}, {304, 3, 0},
    {788, 3, 0}, {824, 3, 0}, {825, 3, 0}, {826, 3, 0}, {827, 3, 0}, {828, 3, 0}, {829, 3, 0}, {830, 3, 0},
    {831, 3, 0}, {832, 3, 0}, {833, 3, 0}, {834, 3, 0}, {835, 3, 0}, {836, 3, 0}, {837, 3, 0}, {838, 3, 0},
    {822, 3, 0}, {841, 3, 0}, {842, 3, 0}, {843, 3, 0}, {819, 3, 0}, {818, 3, 0}, {869, 3, 0}, {874, 3, 0},
    {870, 3, 0}, {871, 3, 0}, {918, 3, 0}, {919, 3, 0}, {917, 3, 0}, {920, 3, 0}, {887, 3, 0}, {885, 3, 0},
    {1572, 3, 0}, {1574, 3, 0}, {1575, 3, 0}, {1110, 3, 0}, {1111, 3, 0}, {1112, 3, 0}, {1113, 3, 0}, {1114, 3, 0},
    {1115, 3, 0}, {1116, 3, 0}, {1117, 3, 0}, {1118, 3, 0}, {1119, 3, 0}, {1124, 3, 0}, {1125, 3, 0}, {1126, 3, 0},
    {1127, 3, 0}, {1128, 3, 0}, {1129, 3, 0}, {1130, 3, 0}, {1131, 3, 0}, {1109, 3, 0}, {1081, 3, 0}, {1092, 3, 0},
    {1093, 3, 0}, {1094, 3, 0}, {1095, 3, 0}, {1096, 3, 0}, {436, 3, 0}, {437, 3, 0}, {438, 3, 0}, {434, 3, 0},
    {435, 3, 0}, {440, 3, 0}, {441, 3, 0}, {444, 3, 0}, {445, 3, 0}, {446, 3, 0}, {448, 3, 0}, {449, 3, 0},
    {458, 3, 0}, {459, 3, 0}, {456, 3, 0}, {457, 3, 0}, {460, 3, 0}, {461, 3, 0}, {492, 3, 0}, {493, 3, 0},
    {389, 3, 0}, {390, 3, 0}, {442, 3, 0}, {85, 3, 0}, {87, 3, 0}, {88, 3, 0}, {89, 3, 0}, {86, 3, 0},
    {91, 3, 0}, {1266, 3, 0}, {1267, 3, 0}, {944, 3, 0}, {1032, 3, 0}, {1033, 3, 0}, {1034, 3, 0}, {1072, 3, 0},
    {1073, 3, 0}, {1070, 3, 0}, {1071, 3, 0}, {1066, 3, 0}, {1067, 3, 0}, {1068, 3, 0}, {1069, 3, 0}, {716, 3, 0},
    {564, 3, 0}, {256, 3, 0}, {257, 3, 0}, {258, 3, 0}, {259, 3, 0}, {268, 3, 0}, {245, 3, 0}, {244, 3, 0},
    {570, 3, 0}, {571, 3, 0}, {572, 3, 0}, {648, 3, 0}, {649, 3, 0}, {650, 3, 0}, {651, 3, 0}, {652, 3, 0},
    {653, 3, 0}, {654, 3, 0}, {655, 3, 0}, {656, 3, 0}, {657, 3, 0}, {658, 3, 0}, {659, 3, 0}, {660, 3, 0},
    {661, 3, 0}, {662, 3, 0}, {663, 3, 0}, {664, 3, 0}, {665, 3, 0}, {666, 3, 0}, {667, 3, 0}, {668, 3, 0},
    {669, 3, 0}, {670, 3, 0}, {671, 3, 0}, {574, 3, 0}, {1132, 3, 0}, {1133, 3, 0}, {1134, 3, 0}, {1135, 3, 0},
    {1136, 3, 0}, {768, 3, 0}, {769, 3, 0}, {770, 3, 0}, {771, 3, 0}, {776, 3, 0}, {548, 3, 0}, {1143, 3, 0},
    {1144, 3, 0}, {1140, 3, 0}, {696, 3, 0}, {697, 3, 0}, {699, 3, 0}, {700, 3, 0}, {678, 3, 0}, {679, 3, 0},
    {680, 3, 0}, {682, 3, 0}, {686, 3, 0}, {685, 3, 0}, {684, 3, 0}, {689, 3, 0}, {688, 3, 0}, {687, 3, 0},
    {692, 3, 0}, {691, 3, 0}, {690, 3, 0}, {695, 3, 0}, {694, 3, 0}, {693, 3, 0}, {840, 3, 0}, {496, 3, 0},
    {500, 3, 0}, {501, 3, 0}, {408, 3, 0}, {413, 3, 0}, {414, 3, 0}, {1328, 3, 0}, {1329, 3, 0}, {1330, 3, 0},
    {1331, 3, 0}, {1332, 3, 0}, {1336, 3, 0}, {1337, 3, 0}, {1334, 3, 0}, {1335, 3, 0}, {1338, 3, 0}, {1340, 3, 0},
    {1320, 3, 0}, {1321, 3, 0}, {1322, 3, 0}, {1323, 3, 0}, {392, 3, 0}, {1315, 3, 0}, {1351, 3, 0}, {1352, 3, 0},
    {1356, 3, 0}, {1357, 3, 0}, {1358, 3, 0}, {1359, 3, 0}, {1354, 3, 0}, {578, 3, 0}, {579, 3, 0}, {113, 3, 0},
    {1376, 3, 0}, {808, 3, 0}, {809, 3, 0}, {810, 3, 0}, {811, 3, 0}, {812, 3, 0}, {813, 3, 0}, {1380, 3, 0},
    {1381, 3, 0}, {1382, 3, 0}, {1383, 3, 0}, {277, 3, 0}, {1056, 3, 0}, {1057, 3, 0}, {406, 3, 0}, {1204, 3, 0},
    {1202, 3, 0}, {1203, 3, 0}, {552, 3, 0}, {1258, 3, 0}, {1281, 3, 0}, {1282, 3, 0}, {1283, 3, 0}, {1284, 3, 0},
    {1285, 3, 0}, {8239, 3, 0}, {8240, 3, 0}, {8242, 3, 0}, {8243, 3, 0}, {8245, 3, 0}, {8246, 3, 0}, {8248, 3, 0},
    {8249, 3, 0}, {8250, 3, 0}, {8251, 3, 0}, {8252, 3, 0}, {8253, 3, 0}, {8254, 3, 0}, {8255, 3, 0}, {8256, 3, 0},
    {8257, 3, 0}, {8258, 3, 0}, {8259, 3, 0}, {8260, 3, 0}, {8261, 3, 0}, {8262, 3, 0}, {8263, 3, 0}, {8264, 3, 0},
    {8265, 3, 0}, {8266, 3, 0}, {8267, 3, 0}, {8268, 3, 0}, {8269, 3, 0}, {8271, 3, 0}, {8272, 3, 0}, {8273, 3, 0},
    {8275, 3, 0}, {8276, 3, 0}, {8277, 3, 0}, {8279, 3, 0}, {8280, 3, 0}, {8281, 3, 0}, {8283, 3, 0}, {8284, 3, 0},
    {8285, 3, 0}, {8286, 3, 0}, {8287, 3, 0}, {8288, 3, 0}, {8289, 3, 0}, {8290, 3, 0}, {8291, 3, 0}, {8292, 3, 0},
    {8293, 3, 0}, {8294, 3, 0}, {8295, 3, 0}, {8296, 3, 0}, {8297, 3, 0}, {8298, 3, 0}, {8299, 3, 0}, {8300, 3, 0},
    {8301, 3, 0}, {8302, 3, 0}, {8303, 3, 0}, {8304, 3, 0}, {8305, 3, 0}, {8507, 3, 0}, {8508, 3, 0}, {8510, 3, 0},
    {8511, 3, 0}, {8513, 3, 0}, {8514, 3, 0}, {8516, 3, 0}, {8517, 3, 0}, {8359, 3, 0}, {8360, 3, 0}, {8361, 3, 0},
    {8362, 3, 0}, {8363, 3, 0}, {8364, 3, 0}, {8366, 3, 0}, {8367, 3, 0}, {8369, 3, 0}, {8370, 3, 0}, {8372, 3, 0},
    {8373, 3, 0}, {8375, 3, 0}, {8376, 3, 0}, {8384, 3, 0}, {8385, 3, 0}, {8387, 3, 0}, {8388, 3, 0}, {8341, 3, 0},
    {8378, 3, 0}, {8379, 3, 0}, {8381, 3, 0}, {8382, 3, 0}, {8390, 3, 0}, {8391, 3, 0}, {8394, 3, 0}, {8395, 3, 0},
    {8396, 3, 0}, {8403, 3, 0}, {8219, 3, 0}, {8220, 3, 0}, {1573, 3, 0}, {729, 1, 0}, {728, 1, 0}, {730, 1, 0},
    {517, 1, 0}, {518, 1, 0}, {734, 1, 0}, {733, 1, 0}, {732, 1, 0}, {526, 1, 0}, {525, 1, 0}, {524, 1, 0},
    {731, 1, 0}, {747, 1, 0}, {759, 1, 0}, {720, 3, 0},
};

namespace {

// Each count is the 444 base rows plus the rows inserted for that version: 4, 0, 1 and 3.
constexpr int32_t ANZAHL_3040000 = 448;
constexpr int32_t ANZAHL_3050000 = 444;
constexpr int32_t ANZAHL_4000000 = 445;
constexpr int32_t ANZAHL_4000001 = 447;

// The base with `neu` inserted before the first row with id `vor`.
template <size_t N, size_t M>
constexpr std::array<tCommObjZeile, N> Einfuegen(const tCommObjZeile (&basis)[444], uint16_t vor,
                                                 const tCommObjZeile (&neu)[M]) {
    // The assertion makes every slot of the result come from the base or from `neu`, provided
    // `vor` occurs in the base. Only its first occurrence gets the insert. 731 and 720 each occur
    // once in the base table.
    static_assert(N == 444 + M);
    std::array<tCommObjZeile, N> t{};
    size_t j = 0;
    bool eingefuegt = false;
    for (size_t i = 0; i < 444; ++i) {
        if (!eingefuegt && basis[i].id == vor) {
            for (const tCommObjZeile& z : neu) t[j++] = z;
            eingefuegt = true;
        }
        t[j++] = basis[i];
    }
    return t;
}

// Rows 20 to 23 with access 1 go before the first 731 row. Row 20 then appears twice, first with
// access 1 and later with access 3.
constexpr tCommObjZeile ZUSATZ_3040000[] = {{20, 1, 0}, {21, 1, 0}, {22, 1, 0}, {23, 1, 0}};
constexpr tCommObjZeile ZUSATZ_4000000[] = {{1843, 3, 0}};
constexpr tCommObjZeile ZUSATZ_4000001[] = {{1843, 3, 0}, {548, 3, 0}, {549, 3, 0}};

// Built once at static initialisation from the base table. For 4000000 and 4000001 the insert goes
// before 720, the last base row, so 720 stays last.
const std::array<tCommObjZeile, ANZAHL_3040000> TABELLE_3040000 =
    Einfuegen<ANZAHL_3040000>(kinoTARS2_CommObjTabelle, 731, ZUSATZ_3040000);
const std::array<tCommObjZeile, ANZAHL_4000000> TABELLE_4000000 =
    Einfuegen<ANZAHL_4000000>(kinoTARS2_CommObjTabelle, 720, ZUSATZ_4000000);
// This table holds 548 twice: the base row and the inserted one just before 549.
// kinoTARS2_SucheCommObj finds the base row first.
const std::array<tCommObjZeile, ANZAHL_4000001> TABELLE_4000001 =
    Einfuegen<ANZAHL_4000001>(kinoTARS2_CommObjTabelle, 720, ZUSATZ_4000001);

constexpr int32_t FEHLER_VERSION = 308;
constexpr int32_t FEHLER_DATEI_FEHLT = 155;
constexpr int32_t FEHLER_ID_FEHLT = 156;
constexpr int32_t FEHLER_ZEILE = 157;
// Every offset into an axis block is checked against this size.
constexpr uint32_t BLOCK_GROESSE = sizeof(AchsDatenblock);

// The hooks are stored atomically, so registering and calling them need no further lock. The PC
// reply set is copied into gPcAntwortKopie, so the caller's struct need not outlive the
// registration.
std::atomic<tKinoTarS2TextSuche> gTextSuche{nullptr};
std::atomic<tKinoTarS2EinstellungSpeichern> gEinstellungSpeichern{nullptr};
std::atomic<const tKinoTarS2PcAntwort*> gPcAntwort{nullptr};
tKinoTarS2PcAntwort gPcAntwortKopie{};

// An axis index out of range falls back to axis 0, so a block lookup always gets a valid number.
int AchsIndex(const AchsData& a) {
    const int32_t i = a.lAchsIndex;
    return i >= 0 && i < ANZAHL_ACHSEN ? i : 0;
}

uint8_t* Block(const AchsData& a) { return HoleAchsDatenblock(AchsIndex(a))->cDaten; }

// Byte offset of a value word within the block.
uint32_t WertOffset(const AchsData& a, const uint32_t* wort) {
    // The result is the form that the lCommObjWert… fields keep, and kinoTARS2_WortImBlock turns
    // it back into a pointer. `wort` must lie in the same axis's block.
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(wort) - Block(a));
}

bool IstHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Assumes a hex digit; callers test IstHex first.
uint32_t HexWert(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    return static_cast<uint32_t>(c - 'a' + 10);
}

// A hex number as "%X" reads it: blanks skipped, an optional 0x, at least one
// digit, up to the first other character. Texts over 79 characters fail.
bool HexLesen(const char* anfang, const char* ende, uint32_t* wert) {
    if (ende - anfang > 79) return false;
    const char* p = anfang;
    while (p < ende && (*p == ' ' || *p == '\t')) ++p;
    // The 0x prefix is skipped only when a hex digit follows it. "0x" alone therefore reads as 0,
    // from the '0', stopping at the 'x'.
    if (ende - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IstHex(p[2])) p += 2;
    if (p >= ende || !IstHex(*p)) return false;
    uint32_t w = 0;
    while (p < ende && IstHex(*p)) w = (w << 4) | HexWert(*p++);
    *wert = w;
    return true;
}

}  // namespace

// Firmware 0x3060000 and above takes set 4000001, and 0x3050000 and above takes 3050000. Only
// exactly 0x3048118 takes 3040000; anything else gives 0, which the list loader reports as an
// unsupported version.
uint32_t kinoTARS2_HoleParameterVersion(uint32_t firmware) {
    if (firmware >= 0x3060000) return KT_PARAMETER_VERSION_4000001;
    if (firmware >= 0x3050000) return KT_PARAMETER_VERSION_3050000;
    if (firmware == 0x3048118) return KT_PARAMETER_VERSION_3040000;
    return 0;
}

// An unknown version has 0 entries.
int32_t kinoTARS2_HoleAnzahlCommObj(uint32_t version) {
    switch (version) {
        case KT_PARAMETER_VERSION_3040000: return ANZAHL_3040000;
        case KT_PARAMETER_VERSION_3050000: return ANZAHL_3050000;
        case KT_PARAMETER_VERSION_4000000: return ANZAHL_4000000;
        case KT_PARAMETER_VERSION_4000001: return ANZAHL_4000001;
        default: return 0;
    }
}

// Every unknown version, 0 included, falls through to the 3040000 table. Callers check the count
// first, as kinoTARS2_LadeCommObjListe does by returning on version 0.
const tCommObjZeile* kinoTARS2_HoleCommObjTabelle(uint32_t version) {
    switch (version) {
        case KT_PARAMETER_VERSION_3050000: return kinoTARS2_CommObjTabelle;
        case KT_PARAMETER_VERSION_4000000: return TABELLE_4000000.data();
        case KT_PARAMETER_VERSION_4000001: return TABELLE_4000001.data();
        default: return TABELLE_3040000.data();
    }
}

// ---- the axis list -----------------------------------------------------------------------

int32_t kinoTARS2_CommObjAnzahl(const AchsData& a) {
    // The count is 0 whenever the list fails its checks, so loops over it never reach an invalid
    // list.
    return kinoTARS2_CommObjListe(a) != nullptr ? static_cast<int32_t>(a.lAnzahlCommObj) : 0;
}

CommObjEintrag* kinoTARS2_CommObjListe(const AchsData& a) {
    if (a.bCommObjListeAngelegt == 0) return nullptr;
    const uint32_t offset = a.lCommObjListeOffset;
    const uint32_t n = a.lAnzahlCommObj;
    // The list is rejected unless its count is 1 to KT_COMMOBJ_MAX, its offset is aligned and all
    // entries fit in the block. The offset is compared with the block size before the subtraction,
    // so BLOCK_GROESSE − offset cannot wrap.
    if (n == 0 || n > static_cast<uint32_t>(KT_COMMOBJ_MAX) || offset % alignof(CommObjEintrag) != 0 ||
        offset > BLOCK_GROESSE || n * sizeof(CommObjEintrag) > BLOCK_GROESSE - offset)
        return nullptr;
    return reinterpret_cast<CommObjEintrag*>(Block(a) + offset);
}

uint32_t* kinoTARS2_SucheCommObj(const AchsData& a, uint32_t id) {
    CommObjEintrag* liste = kinoTARS2_CommObjListe(a);
    // Ids above 0xFFFF are refused. With a duplicated id, the first row wins.
    if (liste == nullptr || id > 0xFFFF) return nullptr;
    const int32_t n = static_cast<int32_t>(a.lAnzahlCommObj);
    for (int32_t i = 0; i < n; ++i)
        if (liste[i].id == id) return &liste[i].wert;
    return nullptr;
}

uint32_t* kinoTARS2_WortImBlock(const AchsData& a, uint32_t offset) {
    // Offset 0 is the "not found" value from kinoTARS2_LadeCommObjListe and yields null. A valid
    // offset must be 4-aligned with the whole word inside the block.
    if (offset == 0 || offset % 4 != 0 || offset > BLOCK_GROESSE - 4) return nullptr;
    return reinterpret_cast<uint32_t*>(Block(a) + offset);
}

// Returns 1 when the id is not in the axis's list, 0 after storing the value.
int kinoTARS2_SetzeCommObjWert(AchsData& a, uint32_t id, uint32_t wert) {
    uint32_t* w = kinoTARS2_SucheCommObj(a, id);
    if (w == nullptr) return 1;
    Speichere(*w, wert);
    return 0;
}

// Picks the node record through lKnotenIndex and derives the parameter version from its firmware.
// Version 0 raises FEHLER_VERSION with the node id and returns 1, leaving the list as it was.
// Otherwise the version's rows are laid out from the start of the axis block with all values 0,
// the value offsets other code needs are cached, and the save hook runs.
int32_t kinoTARS2_LadeCommObjListe(AchsData& a) {
    const int32_t knotenIndex = a.lKnotenIndex;
    tMCSD& k = atMCSD[knotenIndex >= 0 && knotenIndex < ANZAHL_ACHSEN ? knotenIndex : AchsIndex(a)];
    const uint32_t version = kinoTARS2_HoleParameterVersion(k.lSoftwareVersion);
    k.lVersionsKennungAntriebsParamter = version;
    if (version == 0) {
        const int32_t knoten = static_cast<int32_t>(k.wKnotenId);
        FehlerMitWertNummerAn({knoten, FEHLER_ACHSE_BLEIBT}, FEHLER_VERSION, knoten);
        return 1;
    }
    const int32_t n = kinoTARS2_HoleAnzahlCommObj(version);
    const tCommObjZeile* tabelle = kinoTARS2_HoleCommObjTabelle(version);
    a.lAnzahlCommObj = static_cast<uint32_t>(n);
    a.lCommObjListeOffset = 0;
    auto* liste = reinterpret_cast<CommObjEintrag*>(Block(a));
    for (int32_t i = 0; i < n; ++i) {
        Speichere(liste[i].id, tabelle[i].id);
        Speichere(liste[i].zugriff, tabelle[i].zugriff);
        Speichere(liste[i].wert, 0u);
    }
    // The flag has to be set before the offset lookups below, because kinoTARS2_SucheCommObj finds
    // nothing in a list that is not marked as created.
    a.bCommObjListeAngelegt = 1;
    auto offset = [&](uint32_t id) -> uint32_t {
        const uint32_t* w = kinoTARS2_SucheCommObj(a, id);
        return w != nullptr ? WertOffset(a, w) : 0;
    };
    a.lCommObjWert39 = offset(39);
    a.lCommObjWert38 = offset(38);
    a.lCommObjWert822 = offset(822);
    a.lAP_stat_conf2_1 = offset(548);
    // The auxiliary word is the default. Only a table holding 549 (version 4000001) redirects it
    // to the value word of the row just before 549, which is the inserted 548. The first iteration
    // starts at 1, so `i − 1` stays in range.
    a.lAP_stat_conf2_1_V4p0a = KT_COMMOBJ_HILFSWORT;
    for (int32_t i = 1; i < n; ++i) {
        if (liste[i].id == 549) {
            a.lAP_stat_conf2_1_V4p0a = WertOffset(a, &liste[i - 1].wert);
            break;
        }
    }
    kinoTARS2_EinstellungSpeichern(a);
    return 0;
}

// ---- motor-variant texts -----------------------------------------------------------------

int32_t kinoTARS2_LeseDateiZeile(char (&zeile)[KT_ZEILE_GROESSE], const char* pos, const char* ende, bool* zuLang) {
    // Copies at most KT_ZEILE_MAX characters up to a '\r' or the end of the text. The returned
    // length also covers the '\r', so only '\r' separates lines. At the end of the text the
    // position moves one past `ende`, which ends the caller's `pos < ende` loop.
    size_t n = 0;
    size_t kopiert = 0;
    while (pos + n < ende && pos[n] != '\r') {
        if (kopiert < KT_ZEILE_MAX) zeile[kopiert++] = pos[n];
        ++n;
    }
    zeile[kopiert] = 0;
    // A second zero follows the terminator when the buffer has room.
    if (kopiert + 1 < KT_ZEILE_GROESSE) zeile[kopiert + 1] = 0;
    // A line is too long when more than KT_ZEILE_MAX characters came before its '\r'.
    if (zuLang != nullptr) *zuLang = n > KT_ZEILE_MAX;
    return static_cast<int32_t>(n + 1);
}

int kinoTARS2_ParseCommObjZeile(const char* zeile, uint32_t* id, uint32_t* wert) {
    // Returns −1 for an empty line or one that starts with a blank (skipped by the caller), 2 when
    // the line has no 'x', and otherwise the number of fields (0 to 2) that failed to read.
    // Example: "0x14 = 0x1F4" gives id 0x14 from after the first 'x' up to the blank, and value
    // 0x1F4 from five characters after the blank.
    if (zeile[0] == 0 || zeile[0] == ' ') return -1;
    const char* ende = zeile + std::strlen(zeile);
    const char* x = std::strchr(zeile, 'x');
    if (x == nullptr) return 2;
    const char* idAnfang = x + 1;
    const char* blank = std::strchr(idAnfang, ' ');
    const char* idEnde = blank != nullptr ? blank : ende;
    int fehler = 0;
    if (!HexLesen(idAnfang, idEnde, id)) ++fehler;
    // The value begins five characters after the blank (" = 0x").
    if (blank == nullptr || ende - blank <= 5 || !HexLesen(blank + 5, ende, wert)) ++fehler;
    return fehler;
}

// Fetches the text named by the axis's motor variant and its 1-based number through the text hook.
// Lines before "[CommObj]" are skipped, and each following line sets one value in the list until
// "[Comment]", the end of the text or the first error. An error is raised with the axis number and
// returned. Reaching "[Comment]" sets the node's transfer request to 5; a text without it returns
// 0 and requests nothing.
int32_t kinoTARS2_LeseMotypAnparaDatei(int achse) {
    if (achse < 0 || achse >= ANZAHL_ACHSEN) return 0;
    AchsData& a = atA[achse];
    char name[32];
    // For example, variant 2 on axis index 0 gives "MOTYP02_ANPARA_A01".
    std::snprintf(name, sizeof name, "MOTYP0%d_ANPARA_A%02d", static_cast<int>(a.lMotorVariante.load()), achse + 1);
    std::string text;
    const tKinoTarS2TextSuche suche = gTextSuche.load();
    int32_t fehler = 0;
    bool kommentar = false;
    if (suche == nullptr || !suche(name, text)) {
        fehler = FEHLER_DATEI_FEHLT;
    } else {
        const char* pos = text.data();
        const char* ende = text.data() + text.size();
        char zeile[KT_ZEILE_GROESSE];
        bool parameter = false;
        while (pos < ende && fehler == 0) {
            bool zuLang = false;
            pos += kinoTARS2_LeseDateiZeile(zeile, pos, ende, &zuLang);
            if (!parameter) {
                // Lines before the header, the header itself included, set no values.
                parameter = std::strcmp(zeile, "[CommObj]") == 0;
                continue;
            }
            if (std::strcmp(zeile, "[Comment]") == 0) {
                kommentar = true;
                break;
            }
            uint32_t id = 0, wert = 0;
            const int r = kinoTARS2_ParseCommObjZeile(zeile, &id, &wert);
            if (r < 0) continue;
            // A line longer than the reader's buffer is not a parameter line.
            if (r > 0 || zuLang)
                fehler = FEHLER_ZEILE;
            else if (kinoTARS2_SetzeCommObjWert(a, id, wert) != 0)
                fehler = FEHLER_ID_FEHLT;
        }
    }
    // A missing text, a malformed or too long line, or an id outside the list all end here with
    // the error raised and returned, and no transfer is requested. Values set before the error
    // stay in the list.
    if (fehler != 0) {
        FehlerMitWertNummer(fehler, achse + 1);
        return fehler;
    }
    if (kommentar) atMCSD[achse].bUebertrageAntriebsparameter = 5;
    return 0;
}

// ---- hooks -------------------------------------------------------------------------------

void kinoTARS2_TextSucheRegistrieren(tKinoTarS2TextSuche suche) { gTextSuche = suche; }
void kinoTARS2_EinstellungSpeichernRegistrieren(tKinoTarS2EinstellungSpeichern speichern) {
    gEinstellungSpeichern = speichern;
}
void kinoTARS2_EinstellungSpeichern(AchsData& achse) {
    // Without a registered hook nothing is saved.
    if (tKinoTarS2EinstellungSpeichern s = gEinstellungSpeichern.load()) s(&achse);
}

// The copy is written before the pointer is published. A later registration overwrites the same
// copy that the pointer keeps pointing at.
void kinoTARS2_PcAntwortRegistrieren(const tKinoTarS2PcAntwort& antwort) {
    gPcAntwortKopie = antwort;
    gPcAntwort = &gPcAntwortKopie;
}
// Each reply does nothing when no set is registered or its function is null.
void kinoTARS2_PcAntwortWert(uint32_t wert) {
    if (const tKinoTarS2PcAntwort* a = gPcAntwort.load(); a != nullptr && a->wert != nullptr) a->wert(wert);
}
void kinoTARS2_PcAntwortFehler(uint32_t code) {
    if (const tKinoTarS2PcAntwort* a = gPcAntwort.load(); a != nullptr && a->fehler != nullptr) a->fehler(code);
}
void kinoTARS2_PcAntwortText(const char* text) {
    if (const tKinoTarS2PcAntwort* a = gPcAntwort.load(); a != nullptr && a->text != nullptr) a->text(text);
}

// ---- node states: the transfer of the list and the names (51, 52, 92, 93) ----------------

namespace kinotars2 {

namespace {

// Step 5 waits while this status CommObj reports the busy bit.
constexpr uint32_t COMMOBJ_STATUS = 546;
constexpr uint32_t STATUS_BESCHAEFTIGT = 0x20000;
// 720 is the last row of every version's table, so reading it back in state 52 marks the axis's
// set as held by the drive.
constexpr uint32_t COMMOBJ_LETZTER = 720;
constexpr uint32_t COMMOBJ_PARAMETERSATZ_INDEX = 1250;
constexpr uint32_t COMMOBJ_ANTRIEB_INDEX = 1252;
constexpr uint32_t PARAMETER_LADEN = 0x64616F6C;     // "load": restore the defaults
constexpr uint32_t PARAMETER_SICHERN = 0x65766173;   // "save"
constexpr uint8_t PC_ANFORDERUNG = 1;
constexpr int32_t CODE_ABGEWIESEN = 401;
constexpr int32_t CODE_ID_ABGEWIESEN = 402;
constexpr int32_t CODE_ZEITUEBERSCHREITUNG = 411;
constexpr int32_t FEHLER_WERT_ZU_GROSS = 346;
constexpr int32_t FEHLER_WERT_ZU_KLEIN = 347;
// Failed passes (reset and new configuration) of one transfer before it
// gives up in state 61.
constexpr uint8_t MAX_PARAMETER_NEUSTARTS = 3;
// The shared 10-ms countdown at the end of a transfer not asked by the PC tool.
constexpr int32_t NACH_UEBERTRAGUNG_10MS = 1000;

// The entry a request points at, when it lies in the axis's list.
CommObjEintrag* Eintrag(const tMCSD& k, const AchsData& a) {
    // The request's pointer counts only when it lies among the entries of the axis's valid list;
    // anything else yields null.
    CommObjEintrag* liste = kinoTARS2_CommObjListe(a);
    auto* e = static_cast<CommObjEintrag*>(k.pCommObjEintrag);
    if (liste == nullptr || e < liste || e >= liste + kinoTARS2_CommObjAnzahl(a)) return nullptr;
    return e;
}

// Four characters of a 34-byte name record from `offset`, the first one in
// the high byte.
uint32_t NamensWort(const char* name, int32_t offset) {
    // Packs the characters big-endian, so the letters A, B, C, D give 0x41424344. Positions
    // outside 0 to 33 contribute zero bytes.
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t p = offset + i;
        const uint8_t c = p >= 0 && p < 34 ? static_cast<uint8_t>(Lade(name[p])) : 0;
        w = w << 8 | c;
    }
    return w;
}

// Only request value 1 comes from the PC tool; other non-zero values are transfers started by the
// controller.
bool ParameterVomPc(const tMCSD& k) { return k.bUebertrageAntriebsparameter.load() == PC_ANFORDERUNG; }

// Per node record: calls in a row in which the transfer's request found no
// free transmit object (the node state machines run in the cycle thread only).
int32_t gNichtGesendet[ANZAHL_KNOTEN];

// The slot comes from the record's position in atMCSD. A record outside that array shares one
// scratch counter.
int32_t& NichtGesendet(const tMCSD& k) {
    static int32_t ausserhalb = 0;
    const ptrdiff_t i = &k - atMCSD;
    return i >= 0 && i < ANZAHL_KNOTEN ? gNichtGesendet[i] : ausserhalb;
}

// The shared end of a failed transfer: the send counter is reset, the SDO trace is saved, the
// check bytes are cleared, the axis reports a fault, the request is dropped and the node goes to
// the parameter error state.
void ParameterFehlerZustand(tMCSD& k, AchsData& a) {
    NichtGesendet(k) = 0;
    SdoTraceSichern(k);
    PruefBytesLoeschen(a);
    a.lStatus = ANTW_STOERUNG;
    k.bUebertrageAntriebsparameter = 0;
    Nach(k, KT_PARAMETER_FEHLER);
}

// Counts a failed pass of the transfer: true while another is allowed,
// otherwise the time-out error is raised (the caller gives up in 61).
bool NeustartUebrig(tMCSD& k) {
    // Counts first, so with a maximum of 3 passes 1 to 3 return true and the fourth raises the
    // time-out. Step 0 of the transfer resets the counter.
    if (++k.cParameterNeustarts <= MAX_PARAMETER_NEUSTARTS) return true;
    FehlerMitDreiWertenNummerAn({KnotenNr(k), FEHLER_ACHSE_BLEIBT}, FEHLER_KOMMUNIKATION_TIMEOUT, KnotenNr(k),
                                KT_PARAMETER_MIT_RESTART, Sub(k));
    return false;
}

// A pass of the transfer failed: the drive is reset and configured again,
// at most MAX_PARAMETER_NEUSTARTS times; then the node gives up in 61.
void ParameterNeustart(tMCSD& k, AchsData& a) {
    // Sub-step 37 resets the node, and the transfer then runs again from pre-operational.
    if (NeustartUebrig(k)) {
        SubSetzen(k, 37);
    } else {
        ParameterFehlerZustand(k, a);
    }
}

// An abort where the table names the transfer error.
void ParameterAbbruch(tMCSD& k, AchsData& a) {
    // For a PC request, the abort code from the answer is replied, or 402 when the abort came at
    // step 7, the selection of an entry's id; the pass is then restarted. Otherwise the drive's
    // error number is raised, with the entry's id and value for "value too large" or "too small",
    // else with the SDO index and sub, and the node goes straight to the error state without a
    // restart.
    if (ParameterVomPc(k)) {
        int32_t code = SdoAbortAuswerten(k.acSDOAntwort + 4, 0, 1);
        if (Sub(k) == 7) code = CODE_ID_ABGEWIESEN;
        kinoTARS2_PcAntwortFehler(static_cast<uint32_t>(code));
        // Answered: the restart that follows replies nothing more.
        k.bUebertrageAntriebsparameter = 0;
        ParameterNeustart(k, a);
        return;
    }
    const int32_t f = SdoAbortAntriebsFehlernummer(SdoAbortCodeLesen(k.acSDOAntwort + 4), true);
    const tFehlerOrt ort{KnotenNr(k), FEHLER_ACHSE_BLEIBT};
    const CommObjEintrag* e = Eintrag(k, a);
    if ((f == FEHLER_WERT_ZU_GROSS || f == FEHLER_WERT_ZU_KLEIN) && e != nullptr)
        FehlerMitDreiWertenNummerAn(ort, f, KnotenNr(k), Lade(e->id), static_cast<int32_t>(Lade(e->wert)));
    else
        FehlerMitDreiWertenNummerAn(ort, f, KnotenNr(k), k.wSDOIndex, k.cSDOSubIndex);
    ParameterFehlerZustand(k, a);
}

// The reply goes only to a PC request, but every request is dropped before the pass is counted and
// restarted.
void ParameterZeitFehler(tMCSD& k, AchsData& a, int32_t code) {
    if (ParameterVomPc(k)) kinoTARS2_PcAntwortFehler(static_cast<uint32_t>(code));
    k.bUebertrageAntriebsparameter = 0;
    ParameterNeustart(k, a);
}

// Answer wait of the transfer: true on ok; an abort goes to the transfer
// error (or to `beiAbbruch` when it is not 0), a time-out to sub-step 42.
bool ParameterWarten(tMCSD& k, AchsData& a, int32_t beiAbbruch = 0) {
    // Returns true only on success; still waiting also gives false. `beiAbbruch` 0 hands an abort
    // to ParameterAbbruch, 3 counts a restart and polls again from step 3, and any other value is
    // the next sub-step (41 here). A time-out always goes to 42.
    const int r = CanSdoWarten(k);
    if (r == SDO_ERFOLG) return true;
    if (r == SDO_ABBRUCH) {
        if (beiAbbruch == 0) {
            ParameterAbbruch(k, a);
        } else if (beiAbbruch == 3) {
            // The name index was refused: poll the drive and send the names again.
            if (NeustartUebrig(k)) {
                SubSetzen(k, 3);
            } else {
                if (ParameterVomPc(k)) kinoTARS2_PcAntwortFehler(CODE_ABGEWIESEN);
                ParameterFehlerZustand(k, a);
            }
        } else {
            SubSetzen(k, beiAbbruch);
        }
    }
    if (r == SDO_ZEITUEBERSCHREITUNG) SubSetzen(k, 42);
    return false;
}

// Post-decrement: a count of 100 returns true on the 101st call.
bool Pause(tMCSD& k) { return k.lSchrittTimeout-- <= 0; }

// A request of the transfer, the single read or the name read that cannot
// be queued is tried again in the next call, for as long as its answer
// would be waited for (SDO_ZEIT calls); then it counts as a missing answer,
// so a drive whose frames are never acknowledged (its cable pulled) cannot
// hold the node in the state for ever.
enum class Senden { Gesendet, Wartet, ZeitUm };

// The counter is per node and restarts on success and when the time is up. With SDO_ZEIT 1000, the
// 1000th failed call in a row gives ZeitUm.
Senden SendenZaehlen(tMCSD& k, bool gesendet) {
    int32_t& versuche = NichtGesendet(k);
    if (gesendet) {
        versuche = 0;
        return Senden::Gesendet;
    }
    if (++versuche >= SDO_ZEIT) {
        versuche = 0;
        return Senden::ZeitUm;
    }
    return Senden::Wartet;
}

// In the transfer the missing answer fails the pass (sub-step 42: reset and
// again, at most MAX_PARAMETER_NEUSTARTS times, then 310 in state 61). True
// when it was queued.
bool Gesendet(tMCSD& k, bool gesendet) {
    const Senden r = SendenZaehlen(k, gesendet);
    if (r == Senden::ZeitUm) SubSetzen(k, 42);
    return r == Senden::Gesendet;
}

// One entry done: the remaining count falls, the done count rises and the pointer moves on.
// Eintrag checks the pointer before each use.
void NaechsterEintrag(tMCSD& k) {
    --k.lSDOListenAnzahl;
    ++k.lCommObjZaehler;
    k.pCommObjEintrag = static_cast<CommObjEintrag*>(k.pCommObjEintrag) + 1;
}

}  // namespace

int AchsNr(const AchsData& a) {
    const int32_t i = a.lAchsIndex;
    return i >= 0 && i < ANZAHL_ACHSEN ? i : 0;
}

// Unlike Pause, a count of 1500 returns true only on the 1502nd call, and 10 on the 12th.
bool Verzoegerung(tMCSD& k) { return k.lSchrittTimeout-- < 0; }

void ParameterAuftragBeginnen(tMCSD& k) { NichtGesendet(k) = 0; }

// The pass runs in sub-steps. 0 restores the drive defaults; 1 to 5 poll the status until the
// drive is not busy; 6 to 8 write every entry with access bit 2. 9 to 16 store the encoder
// (absolute encoders only); 17 to 25 send the parameter set name and 26 to 34 the drive name, in
// eight words each. 35 and 36 save, 37 to 40 reset the node and wait until it answers again, and
// 43 goes to pre-operational. 41 and 42 are the failure paths.
void ParameterUebertragen(tMCSD& k, AchsData& a) {
    // While a transfer not asked by the PC tool runs, the shared countdown is lifted to 1000
    // whenever it falls below 100, so it does not run out during the transfer.
    if (!ParameterVomPc(k) && ZyklusZaehler.WarteZaehler10ms.load() < 100) ZyklusZaehler.WarteZaehler10ms = 1000;
    const int achse = AchsNr(a);
    const int32_t s = Sub(k);
    switch (s) {
        case 0: {
            CommObjEintrag* liste = kinoTARS2_CommObjListe(a);
            if (liste == nullptr) {
                // No list to send: the request ends as refused.
                if (ParameterVomPc(k)) kinoTARS2_PcAntwortFehler(CODE_ABGEWIESEN);
                k.bUebertrageAntriebsparameter = 0;
                Zurueck(k);
                return;
            }
            // Before sending, the value of the first 548 row is copied into the redirected word:
            // the inserted 548 row in version 4000001, otherwise the auxiliary word. Both words
            // have to resolve.
            uint32_t* zweites = kinoTARS2_WortImBlock(a, a.lAP_stat_conf2_1_V4p0a);
            const uint32_t* erstes = kinoTARS2_WortImBlock(a, a.lAP_stat_conf2_1);
            if (zweites != nullptr && erstes != nullptr) Speichere(*zweites, Lade(*erstes));
            k.pCommObjEintrag = liste;
            k.lCommObjZaehler = 0;
            k.lSDOListenAnzahl = kinoTARS2_CommObjAnzahl(a);
            k.cParameterNeustarts = 0;
            k.bParameterGesichert = 0;
            // Restores the drive's defaults first, so entries without access bit 2 start from the
            // drive's defaults.
            CanSdoAnfrageLaden(k, SDO_SCHREIBEN, 0x1011, 1, PARAMETER_LADEN, 0, 5000);
            if (Gesendet(k, CanSendeSdoAnfrage(k) == 0)) SubSetzen(k, 1);
            return;
        }
        case 1:
            if (!ParameterWarten(k, a)) return;
            // Up to 150 repeated status polls, each after a pause of 101 calls.
            k.lPollZaehler = 150;
            k.lSchrittTimeout = 100;
            SubSetzen(k, 2);
            return;
        case 2:
        case 13:
            // Step 2 leads to the status poll at 3, and step 13 to the encoder status check at 14.
            if (Pause(k)) SubSetzen(k, s + 1);
            return;
        case 3:
            if (Gesendet(k, Auswahl(k, COMMOBJ_STATUS))) SubSetzen(k, 4);
            return;
        case 4:
            if (ParameterWarten(k, a) && Gesendet(k, Lesen(k, COMMOBJ_LESEN, 0))) SubSetzen(k, 5);
            return;
        case 5:
            if (!ParameterWarten(k, a)) return;
            // A clear busy bit moves on to the entries. Otherwise the post-decrement allows 150
            // more polls from 150 before step 42 fails the pass.
            if ((Antwort(k) & STATUS_BESCHAEFTIGT) == 0) {
                SubSetzen(k, 6);
            } else if (k.lPollZaehler-- > 0) {
                k.lSchrittTimeout = 100;
                SubSetzen(k, 2);
            } else {
                SubSetzen(k, 42);
            }
            return;
        case 6: {
            if (k.lSDOListenAnzahl > 0) {
                // An entry outside the list ends the loop by zeroing the count, so the next call
                // goes on to the encoder or name steps.
                const CommObjEintrag* e = Eintrag(k, a);
                if (e == nullptr) {
                    k.lSDOListenAnzahl = 0;
                    return;
                }
                // Entries without access bit 2 are skipped without any bus traffic.
                if ((Lade(e->zugriff) & 2) != 0) {
                    if (Gesendet(k, Auswahl(k, Lade(e->id)))) SubSetzen(k, 7);
                } else {
                    NaechsterEintrag(k);
                }
                return;
            }
            // Only absolute encoders go through the encoder-save steps; the others go straight to
            // the names.
            SubSetzen(k, a.bAbsolutGeber.load() != 0 ? 9 : 17);
            return;
        }
        case 7:
            if (ParameterWarten(k, a)) {
                const CommObjEintrag* e = Eintrag(k, a);
                // Should the entry vanish, 0 is written, so the pass still moves on.
                if (Gesendet(k, CommObjSchreiben(k, e != nullptr ? Lade(e->wert) : 0))) SubSetzen(k, 8);
            }
            return;
        case 8:
            if (!ParameterWarten(k, a)) return;
            NaechsterEintrag(k);
            SubSetzen(k, 6);
            return;
        case 9:
        case 14:
            // Step 9 selects the encoder-save CommObj to write 2 at 10; step 14 selects it again
            // to read its status at 15.
            if (Gesendet(k, Auswahl(k, COMMOBJ_GEBER_SPEICHERN))) SubSetzen(k, s + 1);
            return;
        case 10:
            if (ParameterWarten(k, a) && Gesendet(k, CommObjSchreiben(k, 2))) SubSetzen(k, 11);
            return;
        case 11:
            if (!ParameterWarten(k, a)) return;
            k.lSchrittTimeout = 100;
            SubSetzen(k, 12);
            return;
        case 12:
            // A 100-call wait; the count of entries is then reused (set to 150) before the status
            // is read back.
            if (k.lSchrittTimeout > 0) {
                --k.lSchrittTimeout;
                return;
            }
            k.lSchrittTimeout = 100;
            k.lSDOListenAnzahl = 150;
            SubSetzen(k, 13);
            return;
        case 15:
            if (ParameterWarten(k, a) && Gesendet(k, Lesen(k, COMMOBJ_LESEN, 0))) SubSetzen(k, 16);
            return;
        case 16:
            if (!ParameterWarten(k, a)) return;
            // A status of 0 moves on to the names. Otherwise GeberSpeichernNochmal decides whether
            // to wait again from step 13, and when it gives false the pass fails at 42.
            if (Antwort(k) == 0) {
                SubSetzen(k, 17);
            } else if (!GeberSpeichernNochmal(k, 13)) {
                SubSetzen(k, 42);
            }
            return;
        case 17:
        case 26:
            // Each name starts at word 0, character offset 0.
            k.lNamensOffset = 0;
            k.lSDOListenPosition = 0;
            SubSetzen(k, s + 1);
            return;
        case 18:
        case 27:
            if (Gesendet(k, Auswahl(k, s == 18 ? COMMOBJ_PARAMETERSATZ_INDEX : COMMOBJ_ANTRIEB_INDEX)))
                SubSetzen(k, s + 1);
            return;
        case 19:
        case 23:
            // An abort after the index selection ends the pass as refused at 41, not in
            // ParameterAbbruch.
            if (ParameterWarten(k, a, 41)) SubSetzen(k, s + 1);
            return;
        case 28:
        case 30:
        case 32:
            if (ParameterWarten(k, a)) SubSetzen(k, s + 1);
            return;
        case 20:
        case 29:
            // Selects the name word 0 to 7 by writing its number into the index CommObj.
            if (Gesendet(k, CommObjSchreiben(k, static_cast<uint32_t>(k.lSDOListenPosition)))) SubSetzen(k, s + 1);
            return;
        case 21:
            if (ParameterWarten(k, a, 3)) SubSetzen(k, 22);
            return;
        case 22:
        case 31:
            // The CommObj after the index one takes the four characters of that word.
            if (Gesendet(k, Auswahl(k, (s == 22 ? COMMOBJ_PARAMETERSATZ_INDEX : COMMOBJ_ANTRIEB_INDEX) + 1)))
                SubSetzen(k, s + 1);
            return;
        case 24:
        case 33: {
            const char* name = s == 24 ? Konfiguration.ParametersatzNamen[achse] : Konfiguration.AntriebsNamen[achse];
            if (Gesendet(k, CommObjSchreiben(k, NamensWort(name, k.lNamensOffset)))) SubSetzen(k, s + 1);
            return;
        }
        case 25:
        case 34:
            // An abort on a parameter set word goes to 41, and one on a drive name word to
            // ParameterAbbruch.
            if (!ParameterWarten(k, a, s == 25 ? 41 : 0)) return;
            // Eight words at offsets 0, 4 … 28 send 32 characters. Stepping back 7 sub-steps
            // (25→18, 34→27) selects the index again for the next word.
            if (k.lSDOListenPosition < 7) {
                k.lNamensOffset += 4;
                ++k.lSDOListenPosition;
                SubSetzen(k, s - 7);
            } else {
                SubSetzen(k, s + 1);
            }
            return;
        case 35:
            // Asks the drive to save its parameters, so the values just written survive its reset.
            CanSdoAnfrageLaden(k, SDO_SCHREIBEN, 0x1010, 1, PARAMETER_SICHERN, 0, 5000);
            if (Gesendet(k, CanSendeSdoAnfrage(k) == 0)) SubSetzen(k, 36);
            return;
        case 36:
            if (!ParameterWarten(k, a)) return;
            k.bParameterGesichert = 1;
            // The drive has saved the set: a transfer under way is done, and
            // the axis's drive holds the set (saved about 2 s later; a cut
            // before that only sends the set once more at the next start).
            if (Lade(Systemkonfiguration.bAntriebsParameterUebertragen[achse]) == KT_SATZ_UNTERWEGS) {
                Speichere(Systemkonfiguration.bAntriebsParameterUebertragen[achse], KT_SATZ_IM_ANTRIEB);
                KonfigurationSpeichernAnfordern(KONFIG_SPEICHERN_2S);
            }
            SubSetzen(k, 37);
            return;
        case 37:
            k.cHeartbeatEmpfangen = 0;
            if (!Gesendet(k, CanSetResetNode(static_cast<uint8_t>(k.wKnotenId)) == 0)) return;
            // After the reset request the node gets 1502 calls of delay, then up to 20 re-reads of
            // 0x1000 to see whether the drive answers again.
            k.lSDOListenAnzahl = 20;
            k.lSchrittTimeout = 1500;
            SubSetzen(k, 38);
            return;
        case 38:
        case 43:
            // Step 38 leads to the re-reads, and step 43 to pre-operational once the 12-call delay
            // at the end has passed.
            if (!Verzoegerung(k)) return;
            if (s == 38) {
                SubSetzen(k, 39);
            } else {
                Nach(k, KT_ENTER_PREOPERATIONAL);
            }
            return;
        case 39:
            if (Gesendet(k, Lesen(k, 0x1000, 0))) SubSetzen(k, 40);
            return;
        case 40: {
            // The timer runs on every call: an abort (a drive still starting)
            // is ignored and the read is tried again once the time is up.
            if (k.lSchrittTimeout-- <= 0) {
                // Each expiry sends the read again. The pre-decrement allows 20 re-reads from 20
                // before step 42 fails the pass.
                SubSetzen(k, --k.lSDOListenAnzahl >= 0 ? 39 : 42);
                return;
            }
            if (k.cSDOAntwortEmpfangen.load() == 0) return;
            if (CanSdoAntwortPruefen(k, k.acSDOAntwort) != SdoAntwortPassung::Passt) {
                // A late answer to an earlier request: dropped.
                k.cSDOAntwortEmpfangen = 0;
                k.lAnzahlSdoAntwortenVerworfen.fetch_add(1);
                return;
            }
            // An answer with bit 7 of its first byte set is an SDO abort. It is ignored while the
            // timer keeps running.
            if ((k.acSDOAntwort[0] & 0x80) != 0) return;
            // A start waiting meanwhile also waits for the reset and new
            // configuration that follow: the countdown gets 10 s for them,
            // not only what was left of the last reload (1 to 10 s).
            if (ParameterVomPc(k))
                kinoTARS2_PcAntwortWert(0);
            else if (ZyklusZaehler.WarteZaehler10ms.load() < NACH_UEBERTRAGUNG_10MS)
                ZyklusZaehler.WarteZaehler10ms = NACH_UEBERTRAGUNG_10MS;
            k.bUebertrageAntriebsparameter = 0;
            // Only a drive that saved the set is recorded as holding it.
            if (k.bParameterGesichert != 0) {
                k.lSeriennummerParametersatz = k.lSeriennummer;
                Speichere(Systemkonfiguration.CanKnotenEintrag[k.lKnotenIndex].lSeriennummerAntrieb, k.lSeriennummer);
            }
            // Once the drive answers again after the reset, the transfer is done: the request is
            // cleared and the axis is asked to reset its power section.
            a.bKVLMacheResetLeistungsteil = 1;
            // Gives 12 calls of Verzoegerung before state 43 moves on.
            k.lSchrittTimeout = 10;
            SubSetzen(k, 43);
            return;
        }
        case 41:
            ParameterZeitFehler(k, a, CODE_ABGEWIESEN);
            return;
        case 42:
            ParameterZeitFehler(k, a, CODE_ZEITUEBERSCHREITUNG);
            return;
        default:
            // An unknown sub-step starts the pass again from step 0.
            SubSetzen(k, 0);
            return;
    }
}

// State 52: one value from the drive into the list.
void ParameterHolen(tMCSD& k, AchsData& a) {
    // Only request value 1 is answered to the PC tool.
    const bool pc = k.bHoleAntriebsparameter.load() == PC_ANFORDERUNG;
    CommObjEintrag* e = Eintrag(k, a);
    // Reads the saved sub-step before Nach and sets it after, so the target state resumes where it
    // was left.
    auto ende = [&](int32_t code, int32_t zustand) {
        if (pc) kinoTARS2_PcAntwortFehler(static_cast<uint32_t>(code));
        k.bHoleAntriebsparameter = 0;
        const int32_t alt = k.lSDOSubStepAlt;
        Nach(k, zustand);
        SubSetzen(k, alt);
    };
    auto warten = [&]() {
        const int r = CanSdoWarten(k);
        // An abort goes to step 3 and a time-out to step 4, which end the read in the next call.
        if (r == SDO_ABBRUCH) SubSetzen(k, 3);
        if (r == SDO_ZEITUEBERSCHREITUNG) SubSetzen(k, 4);
        return r == SDO_ERFOLG;
    };
    // A request not queued within SDO_ZEIT calls ends as a time-out.
    auto gesendet = [&](bool ok) {
        const Senden r = SendenZaehlen(k, ok);
        if (r == Senden::ZeitUm) SubSetzen(k, 4);
        return r == Senden::Gesendet;
    };
    switch (Sub(k)) {
        case 0:
            if (e == nullptr) {
                // A request whose entry is not in the list ends as refused and goes back to the
                // saved state.
                ende(CODE_ABGEWIESEN, k.lAktionUndKommunikationStatusGespeichert.load());
                return;
            }
            // Selects the entry's id; step 1 then reads its value through COMMOBJ_LESEN.
            if (gesendet(Auswahl(k, Lade(e->id)))) SubSetzen(k, 1);
            return;
        case 1:
            if (warten() && gesendet(Lesen(k, COMMOBJ_LESEN, 0))) SubSetzen(k, 2);
            return;
        case 2: {
            if (!warten()) return;
            const uint32_t wert = Antwort(k);
            if (e != nullptr) {
                Speichere(e->wert, wert);
                if (Lade(e->id) == COMMOBJ_LETZTER) {
                    // A value read back does not end a transfer under way:
                    // the drive has not saved the set.
                    uint8_t& satz = Systemkonfiguration.bAntriebsParameterUebertragen[AchsNr(a)];
                    // Reading back 720 marks the set as held by the drive and records the drive's
                    // serial number. A transfer still marked under way keeps that mark.
                    if (Lade(satz) != KT_SATZ_UNTERWEGS) Speichere(satz, KT_SATZ_IM_ANTRIEB);
                    Speichere(Systemkonfiguration.CanKnotenEintrag[k.lKnotenIndex].lSeriennummerAntrieb, k.lSeriennummer);
                    k.lSeriennummerParametersatz = k.lSeriennummer;
                }
                // The value read is part of the configuration now.
                KonfigurationSpeichernAnfordern(KONFIG_SPEICHERN_2S);
            }
            // The value is replied even when the entry is gone and was not stored.
            if (pc) kinoTARS2_PcAntwortWert(wert);
            k.bHoleAntriebsparameter = 0;
            Zurueck(k);
            return;
        }
        case 3:
            ende(CODE_ABGEWIESEN, KT_SDO_FEHLER_ERKANNT);
            return;
        case 4:
            ende(CODE_ZEITUEBERSCHREITUNG, KT_SDO_TIMEOUT_ERKANNT);
            return;
        default:
            SubSetzen(k, 0);
            return;
    }
}

// States 92 and 93: a name from the drive into the configuration, replied
// to the PC tool. A refusal ends with 401 in state 32, a time-out with 411
// in state 30, as a single read does.
void NameLesen(tMCSD& k, AchsData& a) {
    // The state picks the request flag, the index CommObj and the name buffer, so one body serves
    // both states.
    const bool satz = Zustand(k) == KT_LESE_PARAMETERSATZ_NAME;
    std::atomic<uint8_t>& anforderung = satz ? k.bLeseParametersatzName : k.bLeseAntriebsName;
    const uint32_t indexId = satz ? COMMOBJ_PARAMETERSATZ_INDEX : COMMOBJ_ANTRIEB_INDEX;
    char* name = satz ? Konfiguration.ParametersatzNamen[AchsNr(a)] : Konfiguration.AntriebsNamen[AchsNr(a)];
    auto ende = [&](uint32_t code, int32_t zustand) {
        kinoTARS2_PcAntwortFehler(code);
        anforderung = 0;
        Nach(k, zustand);
    };
    // ok: true; abort and time-out end the read.
    auto warten = [&](bool abbruchOk) {
        const int r = CanSdoWarten(k);
        // Only the first selection, at step 2, accepts an abort and goes on.
        if (r == SDO_ERFOLG || (abbruchOk && r == SDO_ABBRUCH)) return true;
        if (r == SDO_ABBRUCH) ende(CODE_ABGEWIESEN, KT_SDO_FEHLER_ERKANNT);
        if (r == SDO_ZEITUEBERSCHREITUNG) ende(CODE_ZEITUEBERSCHREITUNG, KT_SDO_TIMEOUT_ERKANNT);
        return false;
    };
    // A request not queued within SDO_ZEIT calls ends as a time-out.
    auto gesendet = [&](bool ok) {
        const Senden r = SendenZaehlen(k, ok);
        if (r == Senden::ZeitUm) ende(CODE_ZEITUEBERSCHREITUNG, KT_SDO_TIMEOUT_ERKANNT);
        return r == Senden::Gesendet;
    };
    switch (Sub(k)) {
        case 0:
            // Reads eight words, from word 0 at character offset 0.
            k.lNamensOffset = 0;
            k.lSDOListenPosition = 0;
            SubSetzen(k, 1);
            return;
        case 1:
            if (gesendet(Auswahl(k, indexId))) SubSetzen(k, 2);
            return;
        case 2:
            if (warten(true)) SubSetzen(k, 3);
            return;
        case 3:
            // Writing the word number into the index CommObj selects which four characters the
            // next read returns.
            if (gesendet(CommObjSchreiben(k, static_cast<uint32_t>(k.lSDOListenPosition)))) SubSetzen(k, 4);
            return;
        case 4:
            if (warten(false)) SubSetzen(k, 5);
            return;
        case 5:
            if (gesendet(Auswahl(k, indexId + 1))) SubSetzen(k, 6);
            return;
        case 6:
            if (warten(false)) SubSetzen(k, 7);
            return;
        case 7:
            if (gesendet(Lesen(k, COMMOBJ_LESEN, 0))) SubSetzen(k, 8);
            return;
        case 8: {
            if (!warten(false)) return;
            const int32_t o = k.lNamensOffset;
            for (int i = 0; i < 4; ++i)
                if (o + i >= 0 && o + i < 32) Speichere(name[o + i], static_cast<char>(k.acSDOAntwort[7 - i]));
            // Eight words fill 32 characters; each further word selects the index again from step
            // 1.
            if (k.lSDOListenPosition < 7) {
                k.lNamensOffset += 4;
                ++k.lSDOListenPosition;
                SubSetzen(k, 1);
                return;
            }
            // The name is terminated at 32, stored with the configuration, and replied as text to
            // the PC tool before the request is cleared.
            Speichere(name[32], '\0');
            KonfigurationSpeichernAnfordern();
            char text[34];
            TextFeldLaden(text, name, sizeof text);
            kinoTARS2_PcAntwortText(text);
            anforderung = 0;
            Zurueck(k);
            return;
        }
        default:
            SubSetzen(k, 0);
            return;
    }
}

}  // namespace kinotars2
