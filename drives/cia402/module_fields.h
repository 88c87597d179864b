// The fields of the node and axis records that a drive module's steps read
// and write most, by short names. A module's own file takes them into its
// unnamed namespace with `using namespace antrieb;`.
#pragma once
#include <cstdint>

#include "axes/axis_record.h"
#include "can/node_record.h"
#include "drives/cia402/frame.h"

namespace antrieb {

inline uint8_t KnotenId(const tMCSD& k) { return static_cast<uint8_t>(k.wKnotenId); }
// The node state and its sub-step.
inline int32_t Zustand(const tMCSD& k) { return k.lAktionUndKommunikationStatus.load(); }
inline int32_t Sub(const tMCSD& k) { return k.lSDOSubStep.load(); }
inline void SubSetzen(tMCSD& k, int32_t s) { k.lSDOSubStep = s; }
// A new node state, starting at sub-step 0.
inline void Gehe(tMCSD& k, int32_t z) { AntriebZustand(k, z); }
// The statusword of the drive's TPDO1 and the drive-fault flag its parser sets.
inline uint16_t Sw(const AchsData& a) { return a.sKVLStatus.load(); }
inline bool Fehler(const AchsData& a) { return a.bKVLFehler.load() != 0; }

}  // namespace antrieb
