#pragma once

#include "EngineLibs/OBJ/ResMesh.h"
#include "platform/GfxTypes.h"
#include "world/DecorationList.h"
#include "world/DroppedItem.h"
#include "world/MapBase.h"
#include "world/MapQuadtree.h"
#include "world/OccupancyCell.h"
#include "world/TerrainExport.h"
#include "world/WaterWave.h"

namespace plat {
class GfxSprite;
}

#include <atomic>
#include <cstdint>
#include <span>

// The world map: terrain, objects, the select scene.
class CMap : public CMapBase {
public:
    CMap();
    ~CMap() override;

    // Draws the world of game mode 2.
    void Render() override;
    // The scattered plants in world slot 7: alpha-tested, faded with their
    // area's distance from 250 to 450, hidden beyond until the next refresh.
    plat::HResult RenderEnvironment() override;
    // Visible flags and eye distances of the decoration areas.
    void UpdateDecorationVisibility();
    // Scatters area nArea's plants with the generator seeded by dwSeed.
    void ScatterPlants(int nArea, uint32_t dwSeed);
    // Puts the device into render-state preset nPreset (0 to 42, taken
    // modulo 256; other numbers change nothing). MapRenderPreset.cpp.
    void SetRenderPreset(int nPreset);
    // The characters' shadows on the terrain (MapShadows.cpp): only with a
    // loaded map and the shadow setting above 0 (1 blob, 2 shadow maps).
    void RenderShadows();
    // Draws the login and character-select scene (modes 3 and 5): the
    // background, the window of the first frame, the select characters and,
    // once a character was chosen (camera path 1), a one-second fade that
    // sends LCM_CHARACTER_SELECT once, 800 ms after the choice.
    void RenderSelectScene();
    // The login scene's window, once: the login window (its ID box takes the
    // keyboard) or the server select. Called by the update before the input
    // is read, so that keys typed before the first frame is drawn reach the
    // box; the draw calls it too.
    void OpenSelectSceneWindow();
    // The select scene's two flags cleared (construction and logout): the
    // next visit opens its window and may send the selection again.
    void ClearSelectSceneFlags();
    void RenderStartFade(plat::GfxSprite& sprite);
    void SendCharacterSelect();
    uint8_t m_bSelectWindowOpened = 0;
    uint8_t m_bSelectionSent = 0;
    // The terrain light: set by the device stage and each map load (fixed
    // for indoor maps), light 0 of the select scene and the world render.
    plat::GfxLight m_Light;
    // Refreshes the occupancy debug overlay around a cell (while the player
    // manager's debug display flag is on) and draws it.
    void UpdateOccupancyOverlay(int nCellX, int nCellY);
    void RenderOccupancyOverlay();
    int m_nOverlayVertices = 0;
    int m_nOverlayIndices = 0;

    std::atomic<uint8_t> m_bLoaded{0}; // a map is loaded (the map loader sets it)

    // Dropped items (MapDroppedItems.cpp). The handlers of the drop (a
    // live item goes to the NPC table), the removal and the pick-up (vanish
    // state 1: it turns into a live item); cells are linear over the map
    // width and only cells inside the map are used.
    void AddDroppedItem(int nItemCode, int nUnique, uint8_t byLive, int nCell, int nValue);
    void RemoveDroppedItem(int nCell, int nItemCode, int nUnique);
    void TakeDroppedItem(int nItemCode, int nUnique, int nVanishState);
    // The slot of the pair (the cell is not compared), kDroppedItems when absent.
    int FindDroppedItem(int nCell, int nItemCode, int nUnique) const;
    // The box, coin meshes and coin texture; false when one did not load.
    bool LoadDroppedItemMeshes(plat::GfxDevice* pDevice);
    void ReleaseDroppedItemMeshes();
    // The world render's item step; the visible-area refresh's distance rule.
    void RenderDroppedItems();
    void RefreshDroppedItems();
    // The coin mesh (0..4) that shows an amount of money.
    static int CoinMeshForAmount(int nAmount);
    // The pick box of a dropped item in its own frame.
    static constexpr float kItemPickMin[3] = {-2.79154f, -0.0962314f, -2.17805f};
    static constexpr float kItemPickMax[3] = {2.78222f, 3.49028f, 2.13729f};
    // Picks under the mouse (MapPick.cpp): the dropped item (true when one
    // is hovered), the NPC slot (-1 none) and the terrain cell (0 without
    // searching while the interface holds the mouse, else kFail; the
    // picked-cell members tell).
    bool PickDroppedItem();
    int PickNpc();
    // The same along a given ray, without the refusals.
    bool PickDroppedItemAlong(const plat::Vec3& vStart, const plat::Vec3& vDir);
    int PickNpcAlong(const plat::Vec3& vStart, const plat::Vec3& vDir);
    plat::HResult PickTerrainCell();
    CResMesh m_DroppedBoxMesh;
    CResMesh m_CoinMeshes[5];
    std::unique_ptr<plat::GfxTexture> m_pCoinTexture;

    int m_nRequestedMap = -1; // the map a warp asked for
    int m_nLoadedMap = -1;    // the map that is loaded, -1 none

    // Loading (the loader threads call these under the world lock, but
    // LoadMap, which takes it for its second phase).
    // The standard light of a map that is not indoor.
    void ResetLight(int nKind);
    // Device stage: the far-terrain and overlay buffers, the light, the
    // tile textures; false for a null device or a buffer not made.
    bool InitDeviceObjects(plat::GfxDevice* pDevice) override;
    void FreeMap() override;
    void DeleteDeviceObjects() override;
    // Loads "map\\%d.cdm": reads and checks it and decodes its two pictures
    // without the world lock, then under it frees the old map, stores the
    // number and applies what was read. True when the map and both pictures
    // loaded.
    bool LoadMap(int nMapId);
    // The two phases of LoadMap: StageMap without the lock (false: nothing
    // to apply), ApplyStagedMap under it.
    struct Staging;
    bool StageMap(int nMapId, Staging& staging);
    bool ApplyStagedMap(int nMapId, Staging& staging);
    // Every cell of the map becomes empty; or every cell but the blocked ones.
    void ClearOccupancy();
    void ClearOccupancyKeepBlocked();
    void ResetDroppedItems();
    // Moves the terrain window to the block of a cell and refills it; with
    // nRefresh 1 the visibility of what stands on the map follows. False
    // when nothing was done (no terrain, no map, game mode 1, a failed lock).
    bool UpdateVisibleArea(int nCellX, int nCellZ, int nRefresh = 1, int nSkipFill = 0);
    // A far-terrain pass at a cell, copied into the far-terrain buffer
    // (MapFarTerrain.cpp); its triangle count.
    void UpdateFarTerrain(int nCellX, int nCellZ);
    int m_nFarTerrainTriangles = 0;
    uint8_t m_bFarTerrainOverflowLogged = 0;
    // The two set-up values cleared after a map load.
    void ClearSetupValues();
    int m_nMapSize = 0; // map size in blocks, 0 before the first load
    // The map file's first header byte, beside m_nMapType: 1 (an indoor
    // map) hides particle types 0, 1, 5 and 6 and the ambient creatures.
    uint8_t m_byMapFlag = 0;

    // Dropped items.
    static constexpr int kDroppedItems = 128;
    int m_nHoveredDroppedItem = -1;
    DroppedItem m_DroppedItems[kDroppedItems];
    uint32_t m_dwDroppedItemClock = 0;

    // Who stands on each cell, [x][z].
    OccupancyCell m_OccupancyGrid[kGridSide][kGridSide];

    float m_fDerivedLightSteps[8] = {};

    // The frustum test of every instance of every loaded object (game mode 2
    // only; MapFrameMove.cpp): its model box carried by the placement,
    // tested by centre and half extents, into the instance's visible byte.
    void FrameMove() override;

    // Light steps on the terrain light (MapLightSteps.cpp). Brighten and
    // darken move the diffuse and ambient red, green and blue by fStep
    // within 0..1.5, set the range to 1000 and move the direction by
    // (100, -100, 100); fade and glow scale the same channels by 0.99 and
    // 1.01.
    void BrightenLight(float fStep);
    void DarkenLight(float fStep);
    void FadeLight();
    void GlowLight();
    // The light stepper: Space chooses the next light colour (diffuse,
    // specular, ambient) and the next terrain material colour (diffuse,
    // ambient, specular, emissive); Up and Down step the chosen light colour
    // by 0.1 and set the light on the device; Right and Left step the chosen
    // material colour by 0.1. False for any other key.
    bool StepLightKey(int nScanCode);
    int m_nSteppedLightColour = 0;
    int m_nSteppedMaterialColour = 0;

    // Terrain exports (MapTerrainExport.cpp), rows of z then x. False, with
    // nothing written, when the buffer is shorter than the map needs or no
    // terrain is built. The (N + 1)^2 corner heights of the built blocks
    // (truncated); a height record and a gate record a cell of the 2N x 2N
    // grid; the gate table.
    bool ExportCornerHeights(std::span<int32_t> heights) const;
    bool ExportCellHeights(std::span<CellHeightRecord> cells) const;
    bool ExportCellGates(std::span<CellGateRecord> cells) const;
    void ExportGateTable(int32_t (&gates)[kMapGateCount][2]) const;
    // The cells a side of the exported grid (2N, at most the grid's side).
    int ExportCellSide() const;
    uint8_t m_bQuadTreeBuilt = 0;
    std::unique_ptr<plat::GfxVertexBuffer> m_pOverlayVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pOverlayIB;
    CDecorationList m_DecorationList;

    // The placed objects filed for the visibility walk; built by LoadMap
    // beside the main thread and swapped in under the world lock
    // (m_bQuadTreeBuilt then 1).
    MapQuadtree m_QuadTree;
    int m_nQuadTreeBuilds = 0; // trees swapped in (statistics)

    // The terrain height at a cell; 0 outside the map.
    float GetTerrainHeight(int nCellX, int nCellZ);
    // The type byte of a cell.
    int GetCellType(int nCellX, int nCellZ);
    // Marks (type 12 or 13) or clears (type 0) the cells of the actor in
    // table slot nSlot: the player table when nPlayerFlag is 1, else the
    // map's NPC table. False outside the map or for a summon.
    bool MarkActorCells(int nType, int nSlot, int nCell, int nPlayerFlag);
    bool MarkActorCellsAt(int nType, int nSlot, int nCellX, int nCellZ, int nPlayerFlag);
    // The linear index of the first cell of attribute kind 2, rows first; 0
    // when none.
    int FindFirstGateCell() const;
    // Takes two values and does nothing.
    void IgnoreCellPair(int nA, int nB);

    // What the map loader reads before it takes the world lock.
    struct Staging {
        MapFileData file;
        bool bFileRead = false;
        // The placements grouped by object id, in order of first appearance.
        struct ObjectGroup {
            uint16_t nId = 0;
            std::vector<int> placements;
        };
        std::vector<ObjectGroup> groups;
        std::unique_ptr<plat::GfxTexture> pFarTerrainTexture;
        std::unique_ptr<plat::GfxTexture> pMiniMapTexture;
    };

    // The placed effects are not tested here.
    bool RenderEffects() override { return true; }

    // The water-wave rings (MapWater.cpp): device objects of every ring,
    // released, stopped (the map is freed), stepped (the world render);
    // the first free triple started (kFail when all are busy), also at a
    // position.
    static constexpr int kWaterWaveTriples = 128;
    void InitWaterWaves(plat::GfxDevice* pDevice);
    void ReleaseWaterWaves();
    void StopWaterWaves();
    void StepWaterWaves();
    plat::HResult StartWaterWave();
    plat::HResult StartWaterWaveAt(float x, float y, float z);
    // Whether the window's inner blocks may go to the device by tile texture
    // this frame (the device's view and projection).
    bool CanGroupWindowCore(const plat::GfxDevice& d) const;
    CWaterWaveTriple m_WaterWaves[kWaterWaveTriples];

private:
    void PlaceObjects(const Staging& staging);
    // Parts of a load that other subsystems do.
    void CreateFarTerrain();
    void BuildTerrainFromFile(const MapFileData& file);
    // The world render's steps.
    void RenderNearTerrain();
    void RenderWaveGrid();
    void ScatterPlants(int nArea);
    // Files the loaded map's objects into a new tree and swaps it in under
    // the world lock, unless another map was loaded meanwhile.
    void BuildQuadTree(int nMapId);
    void CreateMapEffect(int nSlot, int nKind);
    void BuildWaveGrid(int nSize);
};

extern CMap g_Map;
