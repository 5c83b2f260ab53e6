// The visible block window of the terrain and the terrain tint.
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "platform/GfxBuffer.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>

namespace {

// The alpha ORed into a block's corners by its ring from the window's border.
uint32_t WindowEdgeFade(int nRing) {
    // Ring 0 is the outermost. The alpha rises inward until ring 4 and beyond are fully opaque.
    switch (nRing) {
    case 0:
        return 0x33000000u;
    case 1:
        return 0x55000000u;
    case 2:
        return 0x77000000u;
    case 3:
        return 0xAA000000u;
    default:
        return 0xFF000000u;
    }
}

// The visibility of what stands in the window, after a move of it.
void RefreshWindowVisibility() {
    // The tree is asked only once it is built; row 3 of the world matrix holds the character's
    // position.
    if (g_Map.m_bQuadTreeBuilt != 0)
        g_Map.m_QuadTree.UpdateVisibility(g_Map, g_Camera,
                                          {g_Pc.m_MyCharacter.m_matWorld.m[3][0],
                                           g_Pc.m_MyCharacter.m_matWorld.m[3][1],
                                           g_Pc.m_MyCharacter.m_matWorld.m[3][2]});
    g_Map.UpdateNpcVisibility();
    g_Pc.UpdatePcVisibility();
    g_Map.UpdateDecorationVisibility();
    // The placed map effects: slot 8 of the map, which the world map
    // leaves empty.
    g_Map.RenderEffects();
    g_Map.RefreshDroppedItems();
}

} // namespace

TerrainWindow CMapBase::WindowAround(int nCellX, int nCellZ) const {
    const int n = m_nTerrainSize;
    // A block spans two cells a side, so cell 101 lies in block 50.
    const int bx = nCellX >> 1, bz = nCellZ >> 1;
    TerrainWindow w;
    // At the map's edge the window is cut short, not shifted. A centre far past the edge gives
    // first and end both n, an empty window.
    const int firstX = std::clamp(bx - kTerrainWindowReach, 0, n);
    const int firstZ = std::clamp(bz - kTerrainWindowReach, 0, n);
    w.firstX = static_cast<int16_t>(firstX);
    w.firstZ = static_cast<int16_t>(firstZ);
    // The end is exclusive, and clamping it from firstX keeps it from falling below the start.
    w.endX = static_cast<int16_t>(std::clamp(bx + kTerrainWindowReach, firstX, n));
    w.endZ = static_cast<int16_t>(std::clamp(bz + kTerrainWindowReach, firstZ, n));
    return w;
}

bool CMapBase::IsInsideWindow(int nBlockX, int nBlockZ) const {
    return nBlockX >= m_VisibleArea.firstX && nBlockX < m_VisibleArea.endX &&
           nBlockZ >= m_VisibleArea.firstZ && nBlockZ < m_VisibleArea.endZ;
}

uint32_t CMapBase::TintColour(uint32_t dwColour) const {
    const auto scale = [](uint32_t c, int32_t t) {
        // The product is cut to a whole number: 128 with a tint of 200 gives 100. The mask keeps a
        // result over 255 out of the neighbouring channel.
        return static_cast<uint32_t>(
                   static_cast<int>(static_cast<float>(c) / 255.0f * static_cast<float>(t))) &
               0xFFu;
    };
    const uint32_t r = scale(dwColour >> 16 & 0xFFu, m_TerrainTint.red);
    const uint32_t g = scale(dwColour >> 8 & 0xFFu, m_TerrainTint.green);
    const uint32_t b = scale(dwColour & 0xFFu, m_TerrainTint.blue);
    // Alpha passes through untouched, since the window fade and the opacity test depend on it.
    return (dwColour & 0xFF000000u) | r << 16 | g << 8 | b;
}

bool CMapBase::FillTerrainWindow(bool bShade) {
    if (!m_pTerrainVB || !m_pTerrainIB || !m_pShadowVB)
        return false;
    void* pV = nullptr;
    void* pS = nullptr;
    void* pI = nullptr;
    if (plat::Failed(m_pTerrainVB->Lock(0, 0, &pV)))
        return false;
    // Each failed lock releases the ones taken before it, and the counts of the last fill stay as
    // they were.
    if (plat::Failed(m_pShadowVB->Lock(0, 0, &pS))) {
        m_pTerrainVB->Unlock();
        return false;
    }
    if (plat::Failed(m_pTerrainIB->Lock(0, 0, &pI))) {
        m_pTerrainVB->Unlock();
        m_pShadowVB->Unlock();
        return false;
    }
    auto* pVertices = static_cast<TerrainVertex*>(pV);
    auto* pShadow = static_cast<TerrainVertex*>(pS);
    auto* pIndices = static_cast<uint16_t*>(pI);
    const TerrainWindow& w = m_VisibleArea;
    const bool bTint = bShade && m_TerrainTint.on != 0;
    bool bCoreOpaque = true;
    int v = 0, i = 0;
    for (int z = w.firstZ; z < w.endZ; ++z)
        for (int x = w.firstX; x < w.endX; ++x) {
            TerrainBlock& block = m_TerrainBlocks[z][x];
            // Distance in blocks to the nearest border: in a 10 by 10 window starting at 0, block
            // (2, 5) gives min(2, 7, 5, 4) = 2. A border cut by the map's edge counts like any
            // other.
            const int nRing = std::min({x - w.firstX, w.endX - 1 - x, z - w.firstZ, w.endZ - 1 - z});
            // Ties the block to its place in the window's vertex buffer, which changes with each
            // move of the window.
            block.firstVertex = static_cast<int16_t>(v);
            // The block's own corners stay unchanged, so tint and fade start from the stored
            // colours at each fill and never build up.
            std::memcpy(pVertices + v, block.corners, sizeof(block.corners));
            std::memcpy(pShadow + v, m_FlatBlocks[z][x].corners, sizeof(block.corners));
            if (bShade) {
                const uint32_t dwFade = WindowEdgeFade(nRing);
                for (int k = v; k < v + 4; ++k) {
                    if (bTint) {
                        pVertices[k].colour = TintColour(pVertices[k].colour);
                        pShadow[k].colour = TintColour(pShadow[k].colour);
                    }
                    // The OR can only raise alpha: a corner stored with 0 takes the ring's value,
                    // one stored with 0xFF stays opaque even at the border.
                    pVertices[k].colour |= dwFade;
                    pShadow[k].colour |= dwFade;
                }
            }
            // Only blocks inside the fading rings count, and only their terrain vertices, not the
            // shadow ones. A window too small to have such blocks counts as opaque.
            if (nRing >= kTerrainFadeRings)
                for (int k = v; k < v + 4; ++k)
                    bCoreOpaque = bCoreOpaque && (pVertices[k].colour >> 24) == 0xFFu;
            BlockQuadIndices(static_cast<uint16_t>(v), pIndices + i);
            v += 4;
            i += 6;
        }
    // Both vertex buffers are filled in step, four vertices a block against six indices: 100
    // blocks give 400 and 600.
    m_nTerrainVertices = m_nShadowVertices = v;
    m_nTerrainIndices = i;
    m_bWindowCoreOpaque = bCoreOpaque;
    m_pTerrainIB->Unlock();
    m_pShadowVB->Unlock();
    m_pTerrainVB->Unlock();
    return true;
}

void CMapBase::SetVisibleArea(int nCellX, int nCellZ) {
    if (!g_bTerrainReady || m_nTerrainSize <= 0)
        return;
    m_VisibleArea = WindowAround(nCellX, nCellZ);
    // Fills with the stored colours, without tint or fade, and leaves the blocks' visible flags
    // alone.
    FillTerrainWindow(false);
}

bool CMap::UpdateVisibleArea(int nCellX, int nCellZ, int nRefresh, int nSkipFill) {
    if (!g_bTerrainReady || !m_bLoaded || g_App.m_nGameMode == CClientApp::kModeWorldLoaded ||
        m_nTerrainSize <= 0)
        return false;
    // Blocks of the previous window are no longer visible.
    for (int z = m_VisibleArea.firstZ; z < m_VisibleArea.endZ; ++z)
        for (int x = m_VisibleArea.firstX; x < m_VisibleArea.endX; ++x)
            m_TerrainBlocks[z][x].visible = 0;
    // Must follow the loop above, which needs the old window to find the flags to clear.
    m_VisibleArea = WindowAround(nCellX, nCellZ);
    for (int z = m_VisibleArea.firstZ; z < m_VisibleArea.endZ; ++z)
        for (int x = m_VisibleArea.firstX; x < m_VisibleArea.endX; ++x)
            m_TerrainBlocks[z][x].visible = 1;
    // When the fill is skipped, the flags move but the buffers keep the previous window's blocks.
    // When it fails, the window and flags have already moved, and the far terrain and visibility
    // are left as they were.
    if (nSkipFill == 0 && !FillTerrainWindow(true))
        return false;
    UpdateFarTerrain(nCellX, nCellZ);
    if (nRefresh == 1)
        RefreshWindowVisibility();
    return true;
}

void CMapBase::SetTerrainTintColour(int nRed, int nGreen, int nBlue) {
    // Only all three at -1 switch the tint off; the stored colour is then kept.
    if (nRed == -1 && nGreen == -1 && nBlue == -1) {
        m_TerrainTint.on = 0;
        return;
    }
    m_TerrainTint.red = nRed;
    m_TerrainTint.green = nGreen;
    m_TerrainTint.blue = nBlue;
    // The colour as one opaque value: 255, 128, 0 gives 0xFFFF8000.
    m_TerrainTint.packed = 0xFF000000u | (static_cast<uint32_t>(nRed) & 0xFFu) << 16 |
                           (static_cast<uint32_t>(nGreen) & 0xFFu) << 8 |
                           (static_cast<uint32_t>(nBlue) & 0xFFu);
    m_TerrainTint.on = 1;
}

void CMapBase::SetTerrainTint(int nCellX, int nCellZ, int nRed, int nGreen, int nBlue, float fDuration,
                              float fEndOffset) {
    if (m_nMapType == 1)
        return;
    // A duration of -1 ends the tint at once; the refill below then takes it out of the vertices.
    if (fDuration == -1.0f) {
        m_TerrainTint.on = 0;
    } else {
        const float fNow = static_cast<float>(LoadFrameTime());
        SetTerrainTintColour(nRed, nGreen, nBlue);
        m_TerrainTint.on = 1;
        m_TerrainTint.cellX = static_cast<int16_t>(nCellX);
        m_TerrainTint.cellZ = static_cast<int16_t>(nCellZ);
        m_TerrainTint.startTime = fNow;
        m_TerrainTint.duration = fDuration;
        // An end time of -1 means the tint stays until it is switched off. UpdateTerrainTint goes
        // by this time, not by the duration.
        m_TerrainTint.endTime = fEndOffset == -1.0f ? -1.0f : fNow + fEndOffset;
    }
    // The tint is baked into the vertex colours, so a change shows only after a refill. The window
    // is centred on the player's cell, not on the cell passed in, and visibility is not refreshed.
    g_Map.UpdateVisibleArea(g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0), 0, 0);
}

void CMapBase::UpdateTerrainTint() {
    if (m_TerrainTint.on == 0 || m_TerrainTint.endTime == -1.0f)
        return;
    if (static_cast<float>(LoadFrameTime()) < m_TerrainTint.endTime)
        return;
    // Cleared before the refill, so that the fill copies the colours untinted.
    m_TerrainTint.on = 0;
    g_Map.UpdateVisibleArea(g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0), 0, 0);
}
