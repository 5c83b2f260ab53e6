/*
 * Sets the map's tables to start values and drops its terrain buffers at two levels. FreeMap also
 * zeroes the terrain size and visible window but keeps the device pointer and grass.
 * DeleteDeviceObjects lets go of those two as well, and destruction runs it.
 */
#include "world/MapBase.h"

#include "platform/GfxBuffer.h"
#include "platform/GfxTexture.h"
#include "world/TerrainLod.h"

CMapBase::CMapBase() {
    // The gate table has no initializer of its own, unlike most plain members.
    for (auto& gate : m_GateTable)
        gate[0] = gate[1] = -1;
    for (auto& row : m_HeightGrid)
        for (HeightCell& cell : row)
            cell = HeightCell{};
}

CMapBase::~CMapBase() {
    // Virtual dispatch no longer reaches an override here.
    CMapBase::DeleteDeviceObjects();
}

bool CMapBase::InitDeviceObjects(plat::GfxDevice* /*pDevice*/) {
    return true;
}

void CMapBase::FreeMap() {
    m_pTerrainVB.reset();
    m_pTerrainIB.reset();
    m_pShadowVB.reset();
    m_pBlobShadowVB.reset();
    // The write offset belongs to the buffer just dropped.
    m_nBlobShadowRingAt = 0;
    m_TileGroups.Release();
    m_nTerrainVertices = m_nTerrainIndices = m_nShadowVertices = 0;
    m_pPlainVB.reset();
    m_pPlainIB.reset();
    m_nTerrainSize = 0;
    m_VisibleArea = TerrainWindow{};
    m_GroundTileGrid.Release();
}

void CMapBase::DeleteDeviceObjects() {
    // Not owned, so only forgotten.
    m_pDevice = nullptr;
    for (CGrassInstance& grass : m_GrassInstances)
        grass.Release();
    m_GrassInstance.Release();
    m_pTerrainVB.reset();
    m_pTerrainIB.reset();
    m_pShadowVB.reset();
    m_pBlobShadowVB.reset();
    m_nBlobShadowRingAt = 0;
    m_TileGroups.Release();
    m_nTerrainVertices = m_nTerrainIndices = m_nShadowVertices = 0;
    m_pPlainVB.reset();
    m_pPlainIB.reset();
    m_GroundTileGrid.Release();
}
