// The terrain cell under the mouse: the blocks round the own character
// first, then the whole map by squares of cells; the cursor over blocked
// cells; the block texture and the water test of the shadow redraws.
#include "app/ClientApp.h"
#include "app/MousePickRay.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Map.h"
#include "world/TileTextureSet.h"
#include "world/WaterTextures.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kTerrainPickFanOut = 64;
constexpr int kNearPickReach = 9;   // blocks each side of the own block
constexpr int kPickDrawnReach = 31; // cells whose block's own visible flag counts
constexpr int kPickWaterKind = 14;
constexpr int kPickBlockedKind = 1;

} // namespace

namespace {

// The height of grid point (x, z), read inside the map only.
float PickGridHeight(const CMapBase& map, int nX, int nZ) {
    const int nSide = std::min(2 * map.m_nTerrainSize, CMapBase::kGridSide);
    if (nSide <= 0)
        return 0.0f;
    nX = std::clamp(nX, 0, nSide - 1);
    nZ = std::clamp(nZ, 0, nSide - 1);
    return static_cast<float>(map.m_HeightGrid[nZ][nX].height);
}

plat::Vec3 GridPoint(const CMapBase& map, int nX, int nZ) {
    return {8.0f * static_cast<float>(nX), PickGridHeight(map, nX, nZ), 8.0f * static_cast<float>(nZ)};
}

// The ray through the square with corners a (x0, z0), b (x0, z1), c (x1, z1),
// d (x1, z0), in front of its start (the ground behind the eye is never
// under the cursor); the hit's distance.
bool HitSquare(const plat::Vec3& vStart, const plat::Vec3& vDir, const plat::Vec3& a, const plat::Vec3& b,
               const plat::Vec3& c, const plat::Vec3& d, float& t) {
    return (CMapBase::IntersectRayTriangle(vStart, vDir, a, b, d, &t, nullptr, nullptr) && t >= 0.0f) ||
           (CMapBase::IntersectRayTriangle(vStart, vDir, b, c, d, &t, nullptr, nullptr) && t >= 0.0f);
}

// The square of grid points from (x0, z0) to (x1, z1).
bool HitGridSquare(const CMapBase& map, int x0, int z0, int x1, int z1, float& t) {
    return HitSquare(map.m_vPickStart, map.m_vPickDir, GridPoint(map, x0, z0), GridPoint(map, x0, z1),
                     GridPoint(map, x1, z1), GridPoint(map, x1, z0), t);
}

// The cursor over the picked cell: the blocked kind shows kind 4.
void ApplyPickedCellCursor(const CMapBase& map) {
    const int x = map.m_nPickedCellX, z = map.m_nPickedCellZ;
    const bool bBlocked = x >= 0 && z >= 0 && x < CMapBase::kGridSide && z < CMapBase::kGridSide &&
                          map.m_HeightGrid[z][x].kind == kPickBlockedKind;
    const bool bSysMouse = g_App.m_Settings.bySysMouse == 1;
    if (bBlocked) {
        if (bSysMouse)
            g_App.SetGameCursor(4);
        else
            g_App.m_nSoftCursorKind = 2;
    } else if (bSysMouse) {
        if (g_App.m_nCursorKind == 4)
            g_App.SetGameCursor(0);
    } else {
        g_App.m_nSoftCursorKind = 0;
    }
}

void StorePickedCell(CMapBase& map, int nX, int nZ) {
    map.m_nPickedCellX = nX;
    map.m_nPickedCellZ = nZ;
    map.m_bPickFound = 1;
    ApplyPickedCellCursor(map);
}

} // namespace

plat::HResult CMapBase::PickTerrain() {
    plat::Vec3 vStart = {}, vDir = {};
    GetMousePickRay(vStart, vDir);
    return PickTerrainAlong(vStart, vDir);
}

plat::HResult CMapBase::PickTerrainAlong(const plat::Vec3& vStart, const plat::Vec3& vDir) {
    m_fPickBest = 0.0f;
    m_bPickFound = 0;
    if (m_nTerrainSize <= 0)
        return plat::kFail;
    m_vPickStart = vStart;
    m_vPickDir = vDir;
    if (plat::Failed(PickNearTerrain()))
        PickTerrainRecursive(0, 0, 2 * m_nTerrainSize);
    return plat::kFail;
}

plat::HResult CMapBase::PickNearTerrain() {
    const int n = m_nTerrainSize;
    const int bx = g_Pc.GetMyCellX(0) / 2, bz = g_Pc.GetMyCellY(0) / 2;
    const int firstX = std::max(bx - kNearPickReach, 1), firstZ = std::max(bz - kNearPickReach, 1);
    const int endX = std::min(bx + kNearPickReach, n - 1), endZ = std::min(bz + kNearPickReach, n - 1);
    float t = 0.0f;
    for (int z = firstZ; z < endZ; ++z)
        for (int x = firstX; x < endX; ++x) {
            if (!HitGridSquare(*this, 2 * x, 2 * z, 2 * x + 2, 2 * z + 2, t))
                continue;
            for (int hz = 0; hz < 2; ++hz)
                for (int hx = 0; hx < 2; ++hx) {
                    const int cx = 2 * x + hx, cz = 2 * z + hz;
                    const float y = PickGridHeight(*this, cx, cz);
                    const float x0 = 8.0f * static_cast<float>(cx), z0 = 8.0f * static_cast<float>(cz);
                    if (HitSquare(m_vPickStart, m_vPickDir, {x0, y, z0}, {x0, y, z0 + 8.0f},
                                  {x0 + 8.0f, y, z0 + 8.0f}, {x0 + 8.0f, y, z0}, t)) {
                        StorePickedCell(*this, cx, cz);
                        return plat::kOk;
                    }
                }
        }
    return plat::kFail;
}

void CMapBase::PickTerrainRecursive(int nX0, int nZ0, int nSize) {
    const int nSide = std::min(2 * m_nTerrainSize, kGridSide);
    const int step = nSize > kTerrainPickFanOut ? nSize / kTerrainPickFanOut : 1;
    float t = 0.0f;
    if (step > 1) {
        for (int z = nZ0; z < nZ0 + nSize && z < nSide; z += step)
            for (int x = nX0; x < nX0 + nSize && x < nSide; x += step)
                if (IsTerrainPatchVisible(x, z) && HitGridSquare(*this, x, z, x + step, z + step, t))
                    PickTerrainRecursive(x, z, step);
        return;
    }
    // The cell level: a margin of k cells round the square (the whole square
    // when it is wider than that).
    const int k = std::max(2 * m_nTerrainSize / kTerrainPickFanOut, 1);
    const int firstX = std::max(nX0 - k, 0), firstZ = std::max(nZ0 - k, 0);
    const int endX = std::min(nX0 + std::max(k, nSize), nSide - 1);
    const int endZ = std::min(nZ0 + std::max(k, nSize), nSide - 1);
    const int ownX = g_Pc.GetMyCellX(0), ownZ = g_Pc.GetMyCellY(0);
    for (int z = firstZ; z <= endZ; ++z)
        for (int x = firstX; x <= endX; ++x) {
            if (!IsTerrainPatchVisible(x, z) || !HitGridSquare(*this, x, z, x + 1, z + 1, t))
                continue;
            // The facing test: the eye above the plane of the first triangle.
            const plat::Vec3 p0 = GridPoint(*this, x, z), p1 = GridPoint(*this, x, z + 1),
                             p2 = GridPoint(*this, x + 1, z);
            const plat::Vec3 normal = plat::Cross(plat::Subtract(p0, p1), plat::Subtract(p1, p2));
            if (plat::Dot(normal, plat::Subtract(m_vPickStart, p0)) < 0.0f)
                continue;
            const bool bNear = std::abs(x - ownX) <= kPickDrawnReach && std::abs(z - ownZ) <= kPickDrawnReach;
            const bool bDrawn =
                bNear ? m_TerrainBlocks[z / 2][x / 2].visible != 0 : IsTerrainPatchVisible(x, z);
            if (!bDrawn)
                continue;
            if (m_bPickFound == 0 || t < m_fPickBest) {
                m_fPickBest = t;
                StorePickedCell(*this, x, z);
            }
        }
}

void CMapBase::PickTerrainQuad(int nX0, int nZ0, int nSize) {
    const int half = nSize / 2;
    if (half < 1)
        return;
    float t = 0.0f;
    for (int qz = 0; qz < 2; ++qz)
        for (int qx = 0; qx < 2; ++qx) {
            const int x = nX0 + qx * half, z = nZ0 + qz * half;
            if (!HitGridSquare(*this, x, z, x + half, z + half, t))
                continue;
            if (half < 2)
                StorePickedCell(*this, x, z);
            else
                PickTerrainQuad(x, z, half);
            return;
        }
}

void CMapBase::SetBlockTexture(int nCellX, int nCellZ) {
    if (m_pDevice == nullptr || nCellX < 0 || nCellZ < 0 || nCellX >= kGridSide || nCellZ >= kGridSide)
        return;
    if (m_HeightGrid[nCellZ][nCellX].kind == kPickWaterKind) {
        m_pDevice->SetTexture(0, g_WaterTextureTable.Get(m_nWaveTexture));
        return;
    }
    const int bx = nCellX / 2, bz = nCellZ / 2;
    if (bx >= m_nTerrainSize || bz >= m_nTerrainSize)
        return;
    const TerrainBlock& block = m_TerrainBlocks[bz][bx];
    m_pDevice->SetTexture(0,
                          g_TileTextureSet.GetTileTexture(TerrainTileIndex(block.tileCode), block.variant));
}

bool CMapBase::IsWaterQuad(int nCellX, int nCellZ) const {
    if (nCellX < 0 || nCellZ < 0 || nCellX + 1 >= kGridSide || nCellZ + 1 >= kGridSide)
        return false;
    for (int dz = 0; dz < 2; ++dz)
        for (int dx = 0; dx < 2; ++dx)
            if (m_HeightGrid[nCellZ + dz][nCellX + dx].kind != kPickWaterKind)
                return false;
    return true;
}
