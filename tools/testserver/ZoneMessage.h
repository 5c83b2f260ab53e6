#pragma once

#include "player/CharacterRecord.h"

#include <cstdint>
#include <cstring>
#include <vector>

// The NPC kind whose deaths carry the speech flag (SM_298 +16): the wolves.
constexpr int32_t kSpeakingDeathKind = 0;

// A character sees NPCs and players within kAnnounceCells cells (SM_276 and
// the player arrivals); the client drops them beyond kForgetCells.
constexpr int kAnnounceCells = 30;
constexpr int kForgetCells = 31;

// The client's three inventory pages.
constexpr int kClientInventoryPositions = 144;

// The int at p (a message field).
inline int32_t IntAt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// A zone message of a type and size, zero-filled, and an int put into it.
inline std::vector<uint8_t> ZoneMessage(uint16_t wType, size_t nSize) {
    std::vector<uint8_t> m(nSize, 0);
    m[0] = static_cast<uint8_t>(wType & 0xFF);
    m[1] = static_cast<uint8_t>(wType >> 8);
    return m;
}

inline void PutZoneInt(std::vector<uint8_t>& m, size_t nAt, int32_t v) {
    std::memcpy(m.data() + nAt, &v, sizeof(v));
}

// SM_288 sub-type 1: an item the character receives, at its position.
inline std::vector<uint8_t> ReceivedItemMessage(const PackedItem& placed) {
    std::vector<uint8_t> got = ZoneMessage(288, 28);
    PutZoneInt(got, 8, placed.nItemCode);
    PutZoneInt(got, 12, placed.nSerial);
    got[16] = 1;
    PutZoneInt(got, 20, placed.byPosition);
    got[24] = placed.byAttr0;
    got[25] = placed.byAttr1;
    got[26] = placed.byNibbles;
    return got;
}
