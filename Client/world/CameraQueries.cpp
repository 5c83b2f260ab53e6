// The camera's views from explicit vectors, its point, rectangle and limit
// tests, the screen-point query and the view-line test over the terrain.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kViewLineRise = 12.0f;   // the look-at point above the character
constexpr float kViewLineTerrain = 4.0f; // the terrain triangles raised by this
constexpr float kViewCellSize = 8.0f;

bool QueryOnSelectMap() {
    return g_Map.m_nLoadedMap == 0 || g_Map.m_nLoadedMap == -1;
}

// The plane equation for a point: positive on the side the frustum tests count as inside, zero on
// the plane itself.
float PlaneValue(const float* p, float x, float y, float z) {
    return p[0] * x + p[1] * y + p[2] * z + p[3];
}

// The first hit of the segment from vStart along vDir (length 1) within
// fLength on the two triangles of a block raised by 4; fLength when none.
float BlockHit(const TerrainBlock& block, const plat::Vec3& vStart, const plat::Vec3& vDir, float fLength) {
    plat::Vec3 c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = {block.corners[k].x, block.corners[k].y + kViewLineTerrain, block.corners[k].z};
    // Starting from fLength makes the comparison below drop hits at or beyond the eye; since vDir
    // has length 1, t is a distance.
    float fBest = fLength;
    // Drawn as (0, 1, 2) and (2, 3, 0).
    const int kTris[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (const auto& tri : kTris) {
        float t = 0.0f;
        if (CMapBase::IntersectRayTriangle(vStart, vDir, c[tri[0]], c[tri[1]], c[tri[2]], &t, nullptr,
                                           nullptr) &&
            t >= 0.0f && t < fBest)
            fBest = t;
    }
    return fBest;
}

} // namespace

// Uses the look-at alone, without m_matViewOffset, so a running glide does not shift this view;
// RebuildViewFromVectors applies it.
void CCamera::SetViewFromVectors(const plat::Vec3& vEye, const plat::Vec3& vLookAt, const plat::Vec3& vUp) {
    m_vEye = vEye;
    m_vLookAt = vLookAt;
    m_vUp = vUp;
    m_matView = plat::LookAtLH(m_vEye, m_vLookAt, m_vUp);
    m_matViewCopy = m_matView;
    // The matrices are stored in any case. Off the owner thread, without a device or with an
    // update already pending, the flag is set and nothing is sent.
    if (m_bTransformsPending || g_pDevice == nullptr || !OnOwnerThread()) {
        m_bTransformsPending = 1;
        return;
    }
    g_pDevice->SetTransform(plat::kTransformWorld, m_matWorld);
    g_pDevice->SetTransform(plat::kTransformView, m_matView);
}

void CCamera::RebuildViewFromVectors() {
    // The offset is the left factor, so its translation moves world points before the look-at
    // turns them.
    m_matView = plat::Multiply(m_matViewOffset, plat::LookAtLH(m_vEye, m_vLookAt, m_vUp));
    SetViewTransform();
}

bool CCamera::IsWithinLimits() const {
    if (QueryOnSelectMap())
        return m_fPitch >= -0.9f && m_fPitch <= 0.2f && m_fDistance >= 42.0f && m_fDistance <= 120.0f;
    return m_fPitch >= -1.1f && m_fPitch <= 1.0f && m_fDistance >= MinDistance() &&
           m_fDistance <= MaxDistance();
}

bool CCamera::IsPointInFrustum(float fX, float fY, float fZ) const {
    // A point exactly on a plane counts as outside.
    for (const float(&plane)[4] : m_Planes)
        if (PlaneValue(plane, fX, fY, fZ) <= 0.0f)
            return false;
    return true;
}

// Rejects the rectangle when its four corners, at the one height fY, all lie outside the same
// plane. One that is outside the frustum but not wholly beyond a single plane still gives true.
bool CCamera::IsRectInFrustum(float fMinX, float fMinZ, float fSizeX, float fSizeZ, float fY) const {
    const float xs[2] = {fMinX, fMinX + fSizeX}, zs[2] = {fMinZ, fMinZ + fSizeZ};
    for (int p = 0; p < 5; ++p) {
        bool bAnyInside = false;
        for (float x : xs)
            for (float z : zs)
                bAnyInside |= PlaneValue(m_Planes[p], x, fY, z) > 0.0f;
        if (!bAnyInside)
            return false;
    }
    return true;
}

// Maps the pixel to -1..1, divides by the projection's scale and multiplies by the depth
// m_fDistance. With width 800, nX 600, scale 1 and distance 100: 1200 / 800 - 1 = 0.5, so x is 50.
// A size or scale of 0 becomes 1 to keep the divisions defined.
plat::Vec3 CCamera::ScreenToViewPoint(int nX, int nY) const {
    const float w = static_cast<float>(g_App.CreationWidth() > 0 ? g_App.CreationWidth() : 1);
    const float h = static_cast<float>(g_App.CreationHeight() > 0 ? g_App.CreationHeight() : 1);
    const float p11 = m_matProj.m[0][0] != 0.0f ? m_matProj.m[0][0] : 1.0f;
    const float p22 = m_matProj.m[1][1] != 0.0f ? m_matProj.m[1][1] : 1.0f;
    const float vx = (2.0f * static_cast<float>(nX) / w - 1.0f) / p11;
    const float vy = -(2.0f * static_cast<float>(nY) / h - 1.0f) / p22;
    return {vx * m_fDistance, vy * m_fDistance, m_fDistance};
}

void CCamera::ClearAutoCameraPath() {
    m_AutoPath = AutoCameraPath{};
    m_nAutoIndex = 0;
    m_byAutoPathId = 255;
}

// Walks the grid cells under the line from the character to the eye, records them in
// m_ViewLineCells and keeps the nearest terrain hit. The early returns leave the cleared results:
// no cells, not blocked, distance -1.
bool CCamera::TestViewLine() {
    for (int(&cell)[2] : m_ViewLineCells)
        cell[0] = cell[1] = -1;
    m_bViewLineBlocked = 0;
    m_fTerrainHitDistance = -1.0f;

    const int nSide = std::min(2 * g_Map.m_nMapSize, static_cast<int>(CMapBase::kGridSide));
    if (nSide <= 0)
        return false;
    const plat::Matrix4& me = g_Pc.m_MyCharacter.m_matWorld;
    const plat::Vec3 vStart = {me.m[3][0], me.m[3][1] + kViewLineRise, me.m[3][2]};
    const plat::Vec3 vLine = plat::Subtract(m_vEye, vStart);
    const float fLength = plat::Length(vLine);
    // Converting an infinite or NaN value to int below would be undefined; a non-finite eye shows
    // up in fLength.
    if (!std::isfinite(fLength) || !std::isfinite(vStart.x) || !std::isfinite(vStart.z))
        return false;
    const plat::Vec3 vDir =
        fLength > 0.0f ? plat::Scale(vLine, 1.0f / fLength) : plat::Vec3{0.0f, 0.0f, 0.0f};

    // The cells the line crosses in x-z, from the character's to the eye's.
    const float sx = vStart.x / kViewCellSize, sz = vStart.z / kViewCellSize;
    const float ex = m_vEye.x / kViewCellSize, ez = m_vEye.z / kViewCellSize;
    int cx = static_cast<int>(std::floor(sx)), cz = static_cast<int>(std::floor(sz));
    const int endX = static_cast<int>(std::floor(ex)), endZ = static_cast<int>(std::floor(ez));
    const float dx = ex - sx, dz = ez - sz;
    const int stepX = dx > 0.0f ? 1 : -1, stepZ = dz > 0.0f ? 1 : -1;
    // The line's parameter at the next cell border, and between borders.
    const float tDeltaX = dx != 0.0f ? std::fabs(1.0f / dx) : INFINITY;
    const float tDeltaZ = dz != 0.0f ? std::fabs(1.0f / dz) : INFINITY;
    // With sx 2.25 and dx 3 the first border, at 3, is reached at 0.75 / 3 = 0.25 and the next
    // ones 1/3 apart. An axis without movement gets INFINITY, so the walk steps along the other
    // one.
    float tMaxX =
        dx != 0.0f ? (stepX > 0 ? std::floor(sx) + 1.0f - sx : sx - std::floor(sx)) * tDeltaX : INFINITY;
    float tMaxZ =
        dz != 0.0f ? (stepZ > 0 ? std::floor(sz) + 1.0f - sz : sz - std::floor(sz)) * tDeltaZ : INFINITY;

    const bool bTerrain = g_bTerrainReady != 0;
    const int nBlocks = std::min(g_Map.m_nTerrainSize, nSide / 2);
    int nLastBlockX = -1, nLastBlockZ = -1;
    float fHit = fLength;
    int nCells = 0;
    // Each pass crosses one border: from cell (2, 3) to (5, 1) takes 3 + 2 = 5 steps and visits 6
    // cells.
    const long nSteps = std::labs(static_cast<long>(endX) - cx) + std::labs(static_cast<long>(endZ) - cz);
    for (long i = 0; i <= nSteps && nCells < kViewLineCells; ++i) {
        if (cx >= 0 && cx < nSide && cz >= 0 && cz < nSide) {
            m_ViewLineCells[nCells][0] = cx;
            m_ViewLineCells[nCells][1] = cz;
            ++nCells;
            const int bx = cx >> 1, bz = cz >> 1;
            // A block covers 2 x 2 cells: cells 6 and 7 both give block 3. Remembering the last
            // block avoids testing it again for the neighbouring cell.
            if (bTerrain && bx < nBlocks && bz < nBlocks && (bx != nLastBlockX || bz != nLastBlockZ)) {
                nLastBlockX = bx;
                nLastBlockZ = bz;
                fHit = std::min(fHit, BlockHit(g_Map.m_TerrainBlocks[bz][bx], vStart, vDir, fLength));
            }
        }
        if (tMaxX < tMaxZ) {
            tMaxX += tDeltaX;
            cx += stepX;
        } else {
            tMaxZ += tDeltaZ;
            cz += stepZ;
        }
    }
    if (fHit < fLength) {
        m_fTerrainHitDistance = fHit;
        m_bViewLineBlocked = 1;
    }
    return m_bViewLineBlocked != 0;
}
