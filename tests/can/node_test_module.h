// A small drive module and a small device module for the node-cycle and
// readiness tests. Both talk to their node over SDO like the real modules:
//
// Device module (I/O pass, node record alone): bPruefeObSlaveDa -> upload of
// 0x1000 until it is answered, then the flag is cleared; bStarteInitialisierung
// -> the flag is taken, bInitialisierungLaeuft := 1 while a two-entry job list
// (0x1017 := 500, 0x2001:1 := node id) is written, repeated after a time-out;
// when done bInitialisierungLaeuft := 0 and the node state is 22. An abort
// leaves the node in state 47 with bInitialisierungLaeuft still set.
//
// Drive module (drive pass, node record with its axis record): the axis
// command bytes bKVLPruefeObSlaveDa (answer lStatus 4) and
// bKVLStarteInitialisierung (job list as above, answer lStatus 6), each by SDO;
// a node that does not answer leaves the axis in its state.
#pragma once
#include <cstdint>

struct tMCSD;
struct AchsData;

namespace knotentest {

constexpr int32_t ZUSTAND_GERAET_INITIALISIERT = 22;
constexpr int32_t ZUSTAND_GERAET_FEHLER = 47;
constexpr int32_t ACHSE_VORHANDEN = 4;
constexpr int32_t ACHSE_INITIALISIERT = 6;

void TestGeraeteModul(tMCSD& knoten);
void TestAntriebsModul(tMCSD& knoten, AchsData& achse);

}  // namespace knotentest
