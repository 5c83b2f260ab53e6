#pragma once

#include "world/MapBase.h"

#include <atomic>
#include <cstdint>

// The world map: terrain, objects, the select scene.
// TODO: the world map; until then nothing is loaded or drawn.
class CMap : public CMapBase {
public:
    // Draws the world of game mode 2.
    void Render();
    // Draws the login and character-select scene (modes 3 and 5).
    void RenderSelectScene();
    // Refreshes the occupancy debug overlay around a cell.
    void UpdateOccupancyOverlay(int nCellX, int nCellY);

    std::atomic<uint8_t> m_bLoaded{0}; // a map is loaded (the map loader sets it)
};

extern CMap g_Map;
