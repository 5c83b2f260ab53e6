/*
 * Keeps one patch's two root triangles and supplies their corners to the level of detail.
 * Tessellate and Render must pass the same corners in the same order, or the leaves drawn would
 * not match the splits. Reset comes before linking, since it drops links to other patches.
 */
#include "world/TerrainPatch.h"

#include "world/TerrainLod.h"

CTerrainPatch::CTerrainPatch() {
    Reset();
    m_nPending = 0;
}

void CTerrainPatch::Init(int nSource, int nX, int nZ) {
    m_nSource = nSource;
    m_nX = nX;
    m_nZ = nZ;
    m_nPending = 1;
    m_nVisible = 1;
    Reset();
}

void CTerrainPatch::Reset() {
    m_LeftBase = TriNode{};
    m_RightBase = TriNode{};
    m_LeftBase.baseNeighbour = &m_RightBase;
    m_RightBase.baseNeighbour = &m_LeftBase;
    m_nPending = 1;
}

void CTerrainPatch::Tessellate(CTerrainLod& lod) {
    const int p = lod.GetPatchSize();
    lod.TessellateTriangle(&m_LeftBase, m_nX, m_nZ + p, m_nX + p, m_nZ, m_nX, m_nZ);
    lod.TessellateTriangle(&m_RightBase, m_nX + p, m_nZ, m_nX, m_nZ + p, m_nX + p, m_nZ + p);
}

void CTerrainPatch::Render(CTerrainLod& lod) {
    const int p = lod.GetPatchSize();
    lod.RenderTriangle(&m_LeftBase, m_nX, m_nZ + p, m_nX + p, m_nZ, m_nX, m_nZ);
    lod.RenderTriangle(&m_RightBase, m_nX + p, m_nZ, m_nX, m_nZ + p, m_nX + p, m_nZ + p);
}
