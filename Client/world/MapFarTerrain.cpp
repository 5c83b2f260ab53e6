// The far terrain of the loaded map: its level of detail made by each load,
// a pass on each move of the terrain window copied into the far-terrain
// vertex buffer.
#include "app/ErrorLog.h"
#include "platform/GfxBuffer.h"
#include "world/Map.h"
#include "world/TerrainLod.h"

#include <algorithm>
#include <cstring>

namespace {

// The far-terrain vertex buffer's 2,400,000 bytes.
constexpr int kFarTerrainMaxVertices = 100000;

} // namespace

bool CMapBase::IsTerrainPatchVisible(int nCellX, int nCellZ) const {
    return m_pTerrainLod == nullptr || m_pTerrainLod->IsPatchVisible(nCellX, nCellZ);
}

void CMap::CreateFarTerrain() {
    m_pTerrainLod = std::make_unique<CTerrainLod>(*this);
    m_pTerrainLod->Init(0);
    m_nFarTerrainTriangles = 0;
    m_bFarTerrainMade = 1;
}

void CMap::UpdateFarTerrain(int nCellX, int nCellZ) {
    m_nFarTerrainTriangles = 0;
    if (m_pTerrainLod == nullptr || m_pFarTerrainVB == nullptr)
        return;
    CTerrainLod& lod = *m_pTerrainLod;
    lod.Reset(nCellX, nCellZ);
    lod.Tessellate();
    lod.Render();
    int nVertices = lod.GetVertexCount();
    const int nRoom = std::min<int>(kFarTerrainMaxVertices,
                                    static_cast<int>(m_pFarTerrainVB->Length() / sizeof(TerrainVertex)));
    if (nVertices > nRoom) {
        if (m_bFarTerrainOverflowLogged == 0) {
            m_bFarTerrainOverflowLogged = 1;
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("far terrain of map %d: %d vertices, the buffer holds %d", m_nLoadedMap, nVertices,
                           nRoom);
        }
        nVertices = nRoom - nRoom % 3;
    }
    if (nVertices == 0)
        return;
    void* pData = nullptr;
    const uint32_t nBytes = static_cast<uint32_t>(nVertices) * sizeof(TerrainVertex);
    if (plat::Failed(m_pFarTerrainVB->Lock(0, nBytes, &pData)))
        return;
    std::memcpy(pData, g_TriNodePool.m_Vertices, nBytes);
    m_pFarTerrainVB->Unlock();
    m_nFarTerrainTriangles = nVertices / 3;
}
