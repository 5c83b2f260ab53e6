#pragma once

#include "world/MapBase.h"

#include <cstdint>

// The world map.
// TODO: terrain, objects and dropped items; until then only the fields below.
class CMap : public CMapBase {
public:
    void AddDroppedItem(int nA, int nB, uint8_t byC, int nD, int nE);
    void RemoveDroppedItem(int nA, int nB, int nC);
    void TakeDroppedItem(int nA, int nB, int nFlag);

    int m_nRequestedMap = -1; // the map a warp asked for
};

extern CMap g_Map;
