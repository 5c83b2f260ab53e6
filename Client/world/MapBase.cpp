#include "world/MapBase.h"

#include "platform/GfxBuffer.h"
#include "platform/GfxTexture.h"

CMapBase::CMapBase() {
    for (auto& gate : m_GateTable)
        gate[0] = gate[1] = -1;
    for (auto& row : m_HeightGrid)
        for (HeightCell& cell : row)
            cell = HeightCell{};
}

CMapBase::~CMapBase() {
    CMapBase::DeleteDeviceObjects();
}

bool CMapBase::InitDeviceObjects(plat::GfxDevice* /*pDevice*/) {
    return true;
}

void CMapBase::FreeMap() {
    m_pTerrainVB.reset();
    m_pTerrainIB.reset();
    m_pShadowVB.reset();
    m_nTerrainVertices = m_nTerrainIndices = m_nShadowVertices = 0;
    // TODO: the ground tile grid's tables; until then there are none.
}

void CMapBase::DeleteDeviceObjects() {
    m_pDevice = nullptr;
    m_pTerrainVB.reset();
    m_pTerrainIB.reset();
    m_pShadowVB.reset();
    m_nTerrainVertices = m_nTerrainIndices = m_nShadowVertices = 0;
}

void CMapBase::SetVisibleArea(int /*nCellX*/, int /*nCellZ*/) {
    // TODO: the visible block window of the terrain.
}

void CMapBase::ClearObjects() {
    for (CMapObject& object : m_Objects)
        object.Clear();
    m_nObjectCount = 0;
    m_nPlacementCount = 0;
}

void CMapBase::ClearMapEffects() {
    for (CMapEffectMesh& effect : m_MapEffects)
        effect = CMapEffectMesh{};
    m_nMapEffectCount = 0;
}
