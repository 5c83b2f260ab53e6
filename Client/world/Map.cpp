/*
 * Sets up, empties and tears down the world map's state. InitDeviceObjects makes the buffers,
 * light and tables that outlast a single map, FreeMap drops what belongs to the loaded map but
 * keeps those buffers, and DeleteDeviceObjects drops both. The remaining functions are steps for a
 * map load: resetting the light, clearing occupancy, and building the terrain blocks and the wave
 * grid.
 */
#include "world/Map.h"

#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "platform/DiskPath.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"
#include "world/TerrainLod.h"
#include "world/TileTextureSet.h"
#include "world/WaterTextures.h"

#include <algorithm>
#include <cstdio>

CMap::CMap() {
    m_Light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Light.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Light.direction[0] = 0.0f;
    m_Light.direction[1] = -1.0f;
    m_Light.direction[2] = 0.0f;
    ClearSelectSceneFlags();
}

CMap::~CMap() {
    // Named with its class because a virtual call in a destructor would not reach a derived
    // override anyway; the members it releases still exist here.
    CMap::DeleteDeviceObjects();
}

void CMap::ClearSelectSceneFlags() {
    m_bSelectWindowOpened = 0;
    m_bSelectionSent = 0;
}

namespace {

plat::GfxColourValue Grey(float v, float a) {
    return {v, v, v, a};
}

} // namespace

void CMap::ResetLight(int /*nKind*/) {
    // Starts from a fresh light so that no field left unset below keeps a value from the previous
    // map.
    m_Light = plat::GfxLight{};
    m_Light.type = 3;
    m_Light.diffuse = Grey(0.9f, 0.0f);
    m_Light.specular = {1.0f, 0.8f, 0.8f, 1.0f};
    m_Light.ambient = Grey(0.7f, 0.0f);
    m_Light.direction[0] = 0.0f;
    m_Light.direction[1] = 20.0f;
    m_Light.direction[2] = 60.0f;
    m_Light.range = 500.0f;
    m_Light.attenuation[0] = 1.0f;
}

// Returns false at the first buffer that cannot be made, leaving the earlier steps in place and
// the later ones undone. Missing item meshes or tile textures do not make it fail.
bool CMap::InitDeviceObjects(plat::GfxDevice* pDevice) {
    m_pTerrainLod.reset();
    m_nFarTerrainTriangles = 0;
    m_bFarTerrainMade = 0;
    m_matFarTerrain = plat::Matrix4::Identity();
    if (pDevice == nullptr)
        return false;
    g_WaterTextureTable.Load(pDevice);

    m_pDevice = pDevice;
    char szPattern[300];
    std::snprintf(szPattern, sizeof(szPattern), "%s\\map\\*.cdm", g_App.m_szGameDir);
    int nMaps = static_cast<int>(plat::FindDiskFiles(szPattern).size());
    // Only the number of files found counts: three give Map\0.cdm to Map\2.cdm whatever they are
    // called, and none still gives Map\0.cdm.
    if (nMaps < 1)
        nMaps = 1;
    m_MapNames.assign(static_cast<size_t>(nMaps), {});
    for (int i = 0; i < nMaps; ++i)
        std::snprintf(m_MapNames[static_cast<size_t>(i)].data(), 128, "Map\\%d.cdm", i);

    for (DroppedItem& item : m_DroppedItems)
        item = DroppedItem{};
    m_nHoveredDroppedItem = -1;
    m_nLoadedMap = -1;

    // A vertex here is 12 + 4 + 8 = 24 bytes, so the buffer holds 100000 of them.
    if (plat::Failed(pDevice->CreateVertexBuffer(
            2400000, 0, plat::kFvfXyz | plat::kFvfDiffuse | (1u << plat::kFvfTexCountShift),
            plat::GfxPool::Managed, m_pFarTerrainVB)))
        return false;

    for (float& f : m_fLightSteps)
        f = 0.7f;
    for (float& f : m_fDerivedLightSteps)
        f = 1.0f;
    m_Light = plat::GfxLight{};
    m_Light.type = 3;
    m_Light.diffuse = Grey(1.0f, 0.0f);
    m_Light.ambient = Grey(0.8f, 0.0f);
    m_Light.direction[0] = 100.0f;
    m_Light.direction[1] = -100.0f;
    m_Light.direction[2] = 100.0f;
    m_Light.range = 1000.0f;

    // At 16 bytes a vertex and 2 an index, the overlay has room for 1024 vertices and 1600
    // indices.
    if (plat::Failed(pDevice->CreateVertexBuffer(16384, plat::kUsageWriteOnly,
                                                 plat::kFvfXyz | plat::kFvfDiffuse, plat::GfxPool::Managed,
                                                 m_pOverlayVB)) ||
        plat::Failed(pDevice->CreateIndexBuffer(3200, plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                                plat::GfxPool::Managed, m_pOverlayIB)))
        return false;

    m_dwDroppedItemClock = LoadFrameTime();
    LoadDroppedItemMeshes(pDevice); // a missing mesh or texture draws nothing
    if (plat::Succeeded(g_TileTextureSet.SetDevice(pDevice)))
        g_TileTextureSet.Load(); // a failure is logged there and not reported
    InitWaterWaves(pDevice);
    return true;
}

void CMap::FreeMap() {
    // Both flags drop before any data is released, so code that tests them, such as the light-map
    // decal's update, does not start on terrain that is going away.
    g_bTerrainReady = 0;
    m_bLoaded = 0;
    CMapBase::FreeMap();
    m_pFarTerrainTexture.reset();
    m_pMiniMapTexture.reset();
    m_pTerrainLod.reset();
    m_nFarTerrainTriangles = 0;
    // The wave rings are stopped only when the map had a wave grid.
    if (m_bWaveGrid != 0) {
        m_WaveGrid.Release();
        StopWaterWaves();
    }
    m_bFarTerrainMade = 0;
    m_bQuadTreeBuilt = 0;
    m_QuadTree.Free();
    m_DecorationList.Clear();
    ClearGroundMarks();
}

void CMap::DeleteDeviceObjects() {
    // The device, the terrain window's and the ground grid's buffers.
    CMapBase::DeleteDeviceObjects();
    m_pOverlayVB.reset();
    m_pOverlayIB.reset();
    ReleaseDroppedItemMeshes();
    m_MapNames.clear();
    ClearObjects();
    ClearMapEffects();
    // The NPC characters go with their table; nothing of them is held here.
    m_bQuadTreeBuilt = 0;
    m_QuadTree.Free();
    // The list, its length, built flag and map number are reset together; a flag left at 1 would
    // vouch for an emptied list.
    m_PartList.clear();
    m_nPartListLength = 0;
    m_bPartListBuilt = 0;
    m_nPartListMap = -1;
    m_bFarTerrainMade = 0;
    m_pTerrainLod.reset();
    m_nFarTerrainTriangles = 0;
    m_pFarTerrainVB.reset();
    m_pFarTerrainTexture.reset();
    m_pMiniMapTexture.reset();
    m_WaveGrid.Release();
    m_DecorationList.Clear();
}

// A block is 2 x 2 cells, so a map of 64 blocks clears 128 x 128 cells, limited to the array's
// side. Before the first load the size is 0 and nothing is cleared.
void CMap::ClearOccupancy() {
    const int nSide = std::min(2 * m_nMapSize, kGridSide);
    for (int x = 0; x < nSide; ++x)
        for (int z = 0; z < nSide; ++z)
            m_OccupancyGrid[x][z].Clear();
}

// Covers the same cells as ClearOccupancy but leaves those of type 1, the blocked ones, untouched.
void CMap::ClearOccupancyKeepBlocked() {
    const int nSide = std::min(2 * m_nMapSize, kGridSide);
    for (int x = 0; x < nSide; ++x)
        for (int z = 0; z < nSide; ++z)
            if (m_OccupancyGrid[x][z].type != 1)
                m_OccupancyGrid[x][z].Clear();
}

void CMap::ClearSetupValues() {}

// A failure is only logged, not returned, so the caller carries on without knowing. The message
// takes its number from m_nLoadedMap, which has to be set before this runs.
void CMap::BuildTerrainFromFile(const MapFileData& file) {
    if (!BuildTerrainBlocks(file.MapSize(), file.vertexHeights.data(), file.tileCodes.data(),
                            file.vertexColours.data())) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("terrain blocks of map %d not built: no window buffers", m_nLoadedMap);
    }
}

void CMap::BuildWaveGrid(int nSize) {
    // The amplitude is passed as one byte, so only values from 0 to 255 arrive unchanged.
    m_WaveGrid.Build(nSize, g_fWaterLevel, static_cast<uint8_t>(g_nWaveAmplitude));
}
