#pragma once

#include <cstdint>

// One cell of the occupancy grid: what stands there and who.
struct OccupancyCell {
    int8_t type = 0;      // 0 empty, 1 blocked, gates, 12 NPC or item, 13 player, 15 conditional
    int32_t firstId = -1; // NPC kind, item code, 0 a player; -1 empty
    int32_t secondId = 0; // unique id; 0 empty

    void Clear() {
        type = 0;
        firstId = -1;
        secondId = 0;
    }
    // The one writer of a cell: a clear keeps a blocked cell, a player takes
    // only an empty cell or one whose NPC mark is stale or its own horse.
    void Set(int nType, int nFirstId, int nSecondId);
    bool IsPassable() const;
    bool IsOccupiedBy(int nFirstId, int nSecondId) const {
        return firstId == nFirstId && secondId == nSecondId;
    }
};
static_assert(sizeof(OccupancyCell) == 12);
