#pragma once

#include "platform/GfxTypes.h"
#include "world/MapBase.h"

namespace plat {
class GfxSprite;
}

#include <atomic>
#include <cstdint>

// The world map: terrain, objects, the select scene.
// TODO: the world map; until then nothing is loaded or drawn.
class CMap : public CMapBase {
public:
    CMap();

    // Draws the world of game mode 2.
    void Render();
    // Puts the device into render-state preset nPreset (0 to 42, taken
    // modulo 256; other numbers change nothing). MapRenderPreset.cpp.
    void SetRenderPreset(int nPreset);
    // Draws the login and character-select scene (modes 3 and 5): the
    // background, the window of the first frame, the select characters and,
    // once a character was chosen (camera path 1), a one-second fade that
    // sends LCM_CHARACTER_SELECT once, 800 ms after the choice.
    void RenderSelectScene();
    // The select scene's two flags cleared (construction and logout): the
    // next visit opens its window and may send the selection again.
    void ClearSelectSceneFlags();
    void RenderStartFade(plat::GfxSprite& sprite);
    void SendCharacterSelect();
    uint8_t m_bSelectWindowOpened = 0;
    uint8_t m_bSelectionSent = 0;
    // TODO: the terrain light's values arrive with the map loading; until
    // then a white light from above.
    plat::GfxLight m_Light;
    // Refreshes the occupancy debug overlay around a cell.
    void UpdateOccupancyOverlay(int nCellX, int nCellY);

    std::atomic<uint8_t> m_bLoaded{0}; // a map is loaded (the map loader sets it)

    void AddDroppedItem(int nA, int nB, uint8_t byC, int nD, int nE);
    void RemoveDroppedItem(int nA, int nB, int nC);
    void TakeDroppedItem(int nA, int nB, int nFlag);

    int m_nRequestedMap = -1; // the map a warp asked for
    int m_nLoadedMap = -1;    // the map that is loaded, -1 none

    // Loading (the loader threads call these under the world lock).
    void ResetLight(int nKind);
    void InitDeviceObjects();
    void FreeMap();
    // Loads map nMapId; the map size in blocks goes to m_nMapSize.
    void LoadMap(int nMapId);
    // Clears the occupancy grid but keeps the blocked cells (a warp within the map).
    void ClearOccupancyKeepBlocked();
    void ResetDroppedItems();
    void UpdateVisibleArea(int nCellX, int nCellY);
    // The two set-up values cleared after a map load.
    void ClearSetupValues();
    int m_nMapSize = 256; // map size in blocks

    // The terrain height at a cell; 0 outside the map.
    float GetTerrainHeight(int nCellX, int nCellZ);
};

extern CMap g_Map;
