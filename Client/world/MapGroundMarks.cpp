// The ground marks: pictures projected onto the terrain under characters.
#include "app/ClientApp.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/ClearTexels.h"
#include "world/Map.h"
#include "world/TileTextureSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// A type of -2 marks a free slot. The free slot is sought before the old mark of the same keys is
// removed, so a full table changes nothing at all.
void CMapBase::AddGroundMark(const plat::Matrix4& matWorld, int nType, int nKey1, int nKey2) {
    int nFree = 0;
    while (nFree < kGroundMarks && m_GroundMarks[nFree].nType != -2)
        ++nFree;
    if (nFree == kGroundMarks)
        return;
    // Type -1 matches every type here, so one pair of keys holds at most one mark.
    RemoveGroundMark(nKey1, nKey2, -1);
    m_GroundMarks[nFree] = GroundMark{nType, 0, nKey1, nKey2, 0.0f, matWorld};
    // The end is one past the highest used slot. It is raised after the removal, which may just
    // have trimmed it.
    m_nGroundMarkEnd = std::max(m_nGroundMarkEnd, nFree + 1);
}

int CMapBase::FindGroundMark(int nKey1, int nKey2) const {
    const int nEnd = GroundMarkEnd();
    for (int i = 0; i < nEnd; ++i)
        if (m_GroundMarks[i].nType != -2 && m_GroundMarks[i].nKey1 == nKey1 &&
            m_GroundMarks[i].nKey2 == nKey2)
            return i;
    return -1;
}

// Clears the matching slots in place, so the indexes of the other marks do not change. An nType of
// -1 takes marks of any type.
void CMapBase::RemoveGroundMark(int nKey1, int nKey2, int nType) {
    const int nEnd = GroundMarkEnd();
    for (int i = 0; i < nEnd; ++i) {
        GroundMark& mark = m_GroundMarks[i];
        if (mark.nType != -2 && mark.nKey1 == nKey1 && mark.nKey2 == nKey2 &&
            (nType == -1 || mark.nType == nType))
            mark = GroundMark{};
    }
    TrimGroundMarkEnd();
}

void CMapBase::RemoveDungeonMarks() {
    const int nEnd = GroundMarkEnd();
    for (int i = 0; i < nEnd; ++i)
        if (IsDungeonMarkType(m_GroundMarks[i].nType))
            m_GroundMarks[i] = GroundMark{};
    TrimGroundMarkEnd();
}

void CMapBase::ClearGroundMarks() {
    for (GroundMark& mark : m_GroundMarks)
        mark = GroundMark{};
    m_nGroundMarkEnd = 0;
}

// Cuts only the free slots at the tail; holes further down stay for AddGroundMark to fill. Types
// 5, -2, 7, -2 with an end of 4 give an end of 3.
void CMapBase::TrimGroundMarkEnd() {
    int nEnd = GroundMarkEnd();
    while (nEnd > 0 && m_GroundMarks[nEnd - 1].nType == -2)
        --nEnd;
    m_nGroundMarkEnd = nEnd;
}

namespace {

// About one degree, so a full turn takes about 360 frames.
constexpr float kGroundMarkTurn = 0.01745f; // radians per frame
constexpr int kGroundMarkOwnIndex = CPcManager::kOwnIndex;

bool IsPlayerMarkHidden(const CCharacter& chr) {
    return chr.GetMode() == 1; // drawn transparent
}

} // namespace

float CMapBase::GroundMarkScale(const GroundMark& mark) {
    if (mark.nType == -1)
        return 1.0f;
    return mark.nKey1 != -1 && IsDungeonMarkType(mark.nType) ? 0.6f : 1.5f;
}

int CMapBase::GroundMarkReach(const GroundMark& mark) {
    return mark.nKey1 != -1 && IsDungeonMarkType(mark.nType) ? 3 : 1;
}

// Builds the projection for texture coordinates generated from camera-space positions: back to
// world space, into a view looking down on the mark, turned by its angle, projected, then moved
// into texture range.
plat::Matrix4 CMapBase::GroundMarkTextureMatrix(const plat::Matrix4& matInvView, const GroundMark& mark) {
    const float x = mark.matWorld.m[3][0], y = mark.matWorld.m[3][1], z = mark.matWorld.m[3][2];
    // The eye stands one unit back in z because a view straight down would be parallel to the up
    // vector and leave LookAtLH without a side axis.
    const plat::Matrix4 view = plat::LookAtLH({x, y + 20.0f, z - 1.0f}, {x, y, z}, {0.0f, 1.0f, 0.0f});
    plat::Matrix4 proj = plat::PerspectiveFovLH(3.14159265f / 4.0f, 1.3f, 1.0f, 1000.0f);
    const float fScale = GroundMarkScale(mark);
    // Replacing both scales discards the field of view and aspect given above; only the depth
    // terms and w of that projection remain.
    proj.m[0][0] = fScale;
    proj.m[1][1] = fScale;
    // Maps -1..1 to 0..1 and turns y over, since v runs downwards: (-1, 1) becomes (0, 0). The
    // added halves are multiplied by w, so they hold after the divide.
    constexpr plat::Matrix4 kBias = {{{0.5f, 0.0f, 0.0f, 0.0f},
                                      {0.0f, -0.5f, 0.0f, 0.0f},
                                      {0.0f, 0.0f, 1.0f, 0.0f},
                                      {0.5f, 0.5f, 0.0f, 1.0f}}};
    plat::Matrix4 m = plat::Multiply(matInvView, view);
    // Turning after the view step spins the picture about the line of sight, and so about the
    // mark's centre.
    m = plat::Multiply(m, plat::RotationZ(mark.fAngle));
    m = plat::Multiply(m, proj);
    return plat::Multiply(m, kBias);
}

// Redraws the terrain blocks around the mark with its picture on stage 1. A mark off the map is
// freed here, so callers must not count on it afterwards.
void CMapBase::DrawGroundMark(GroundMark& mark) {
    const float x = mark.matWorld.m[3][0], z = mark.matWorld.m[3][2];
    const int nSide = std::min(2 * g_Map.m_nMapSize, kGridSide);
    const float fEdge = 8.0f * static_cast<float>(nSide);
    // (Also false for NaN.)
    if (!(x >= 0.0f && x < fEdge && z >= 0.0f && z < fEdge)) {
        mark = GroundMark{};
        return;
    }
    if (!g_bTerrainReady || m_pDevice == nullptr || m_nTerrainIndices == 0)
        return;
    const int cx = std::min(plat::WorldCell(x), nSide - 1);
    const int cz = std::min(plat::WorldCell(z), nSide - 1);
    const int bx = cx >> 1, bz = cz >> 1;
    // Decided once, by the cell under the mark: on water the vertices come from m_pShadowVB and
    // blocks that are not water are skipped.
    const bool bWater = m_HeightGrid[cz][cx].kind == 14;

    plat::GfxDevice& d = *m_pDevice;
    plat::Matrix4 matInvView = plat::Matrix4::Identity();
    plat::Inverse(g_Camera.m_matView, matInvView);
    d.SetTransform(plat::kTransformTexture0 + 1, GroundMarkTextureMatrix(matInvView, mark));
    d.SetVertexShader(kTerrainFvf);
    d.SetStreamSource(0, bWater ? m_pShadowVB.get() : m_pTerrainVB.get(), sizeof(TerrainVertex));
    d.SetIndices(m_pTerrainIB.get(), 0);
    const int a = GroundMarkReach(mark);
    // The mark's picture as the pipeline places it: camera-space positions
    // through the stage's transform.
    plat::Matrix4 toTexture;
    {
        // The buffers hold vertices before the world and view transforms, so both go in front of
        // the texture matrix for the test done on the CPU.
        plat::Matrix4 world, view;
        d.GetTransform(plat::kTransformWorld, world);
        d.GetTransform(plat::kTransformView, view);
        toTexture = plat::Multiply(plat::Multiply(world, view), GroundMarkTextureMatrix(matInvView, mark));
    }
    const uint32_t nDroppedBelow = m_bGroundMarkCull ? AlphaThatDrawsNothing(d, 1) : 0;
    // A mark has up to two pictures, and the first one missing ends the loop.
    for (int nLayer = 0; nLayer < 2; ++nLayer) {
        plat::GfxTexture* pPicture = g_Pc.GetCharacterTexture(GroundMarkTexture(mark.nType, nLayer));
        if (pPicture == nullptr)
            break;
        d.SetTexture(1, pPicture);
        const CClearTexels clear(d, 1, pPicture, nDroppedBelow);
        for (int bz2 = bz - a; bz2 <= bz + a; ++bz2)
            for (int bx2 = bx - a; bx2 <= bx + a; ++bx2) {
                // The window test must come first, as bx2 and bz2 index the block table below and
                // can run past its edge.
                if (!IsInsideWindow(bx2, bz2) || (bWater && !IsWaterQuad(2 * bx2, 2 * bz2)))
                    continue;
                const TerrainBlock& block = m_TerrainBlocks[bz2][bx2];
                const uint32_t v = static_cast<uint32_t>(block.firstVertex);
                // The block's two triangles, less those that would read only
                // clear pixels of the picture (they change no pixel).
                bool bDraw[2] = {true, true};
                if (clear.IsValid())
                    ClearTrianglesOfBlock(block, bWater, toTexture, clear, bDraw);
                if (!bDraw[0] && !bDraw[1]) {
                    m_nGroundMarkTrianglesLeftOut += 2;
                    continue;
                }
                d.SetTexture(
                    0, g_TileTextureSet.GetTileTexture(TerrainTileIndex(block.tileCode), block.variant));
                if (bDraw[0] && bDraw[1]) {
                    // Each block owns four vertices and six indices, so firstVertex 40 starts at
                    // index 40 / 4 * 6 = 60.
                    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, v, 4, v / 4 * 6, 2);
                } else {
                    ++m_nGroundMarkTrianglesLeftOut;
                    // The second triangle's indices follow three later, at 63 in the same example.
                    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, v, 4,
                                           v / 4 * 6 + (bDraw[0] ? 0 : 3), 1);
                }
            }
    }
}

// Clears bDraw only for triangles shown to read nothing but clear texels. Each early return leaves
// the remaining entries true, so whatever cannot be checked is drawn.
void CMapBase::ClearTrianglesOfBlock(const TerrainBlock& block, bool bWater, const plat::Matrix4& toTexture,
                                     const CClearTexels& clear, bool (&bDraw)[2]) const {
    const plat::GfxVertexBuffer* pVB = bWater ? m_pShadowVB.get() : m_pTerrainVB.get();
    if (pVB == nullptr || !m_pTerrainIB || block.firstVertex < 0)
        return;
    const size_t firstIndex = static_cast<size_t>(block.firstVertex) / 4 * 6;
    m_pTerrainIB->WithBytes([&](const std::vector<uint8_t>& ib, uint64_t) {
        pVB->WithBytes([&](const std::vector<uint8_t>& vb, uint64_t) {
            if ((firstIndex + 6) * sizeof(uint16_t) > ib.size())
                return;
            uint16_t index[6];
            std::memcpy(index, ib.data() + firstIndex * sizeof(uint16_t), sizeof(index));
            for (int tri = 0; tri < 2; ++tri) {
                float tex[3][4];
                for (int k = 0; k < 3; ++k) {
                    const size_t at = size_t{index[3 * tri + k]} * sizeof(TerrainVertex);
                    if (at + sizeof(TerrainVertex) > vb.size())
                        return;
                    TerrainVertex src;
                    std::memcpy(&src, vb.data() + at, sizeof(src));
                    const float p[4] = {src.x, src.y, src.z, 1.0f};
                    // Row vector times matrix, with w kept undivided because the mark's projection
                    // makes it vary over the triangle.
                    for (int j = 0; j < 4; ++j)
                        tex[k][j] = p[0] * toTexture.m[0][j] + p[1] * toTexture.m[1][j] +
                                    p[2] * toTexture.m[2][j] + p[3] * toTexture.m[3][j];
                }
                bDraw[tri] = !clear.ReadsOnlyClear(tex);
            }
        });
    });
}

// Adds the marks that are due, then moves, turns and draws the table, trims it and goes on to the
// shadows. The early return leaves out the shadows too.
void CMapBase::RenderGroundMarks() {
    m_nGroundMarkTrianglesLeftOut = 0;
    if (g_App.m_nGameMode != CClientApp::kModeWorld || m_pDevice == nullptr)
        return;
    plat::GfxDevice& d = *m_pDevice;
    d.SetTexture(0, nullptr);
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());

    CMyCharacter& me = g_Pc.m_MyCharacter;
    const int nOwnId = g_Pc.m_MyEntry.nUnique;
    const int nOwnType = g_GuildManager.GetDungeonMarkType(kGroundMarkOwnIndex);
    // The player's own dungeon mark goes before the plain mark of type -1. Either is added only if
    // no mark has this key yet, so a running mark keeps its angle.
    if (nOwnType != -1) {
        if (g_Pc.m_bNoOwnDungeonMark == 0 && FindGroundMark(-1, nOwnId) == -1)
            AddGroundMark(me.m_matWorld, nOwnType, -1, nOwnId);
    } else if (g_Pc.m_bNoOwnGroundMark == 0 && FindGroundMark(-1, nOwnId) == -1) {
        AddGroundMark(me.m_matWorld, -1, -1, nOwnId);
    }

    for (int i = 0; i < CPcManager::kMaxPcs; ++i) {
        const PcTableEntry& entry = g_Pc.m_PcTable[i];
        const CCharacter& pc = g_Pc.m_PcCharacter[i];
        // Other players get a mark only while in view and drawn, and only of a dungeon type; the
        // plain mark is for the own player.
        if (entry.nUnique == -1 || pc.m_bInView == 0 || pc.m_bDrawn == 0 || entry.byShowBody != 1)
            continue;
        const int nType = g_GuildManager.GetDungeonMarkType(i);
        if (nType != -1 && FindGroundMark(-1, entry.nUnique) == -1)
            AddGroundMark(pc.m_matWorld, nType, -1, entry.nUnique);
    }

    // Read after the additions, so new marks are drawn in this same frame.
    const int nEnd = GroundMarkEnd();
    for (int i = 0; i < nEnd; ++i) {
        GroundMark& mark = m_GroundMarks[i];
        // Type 150 keeps its slot but is neither turned nor drawn by this loop.
        if (mark.nType == -2 || mark.nType == 150)
            continue;
        if (mark.nType == -1) {
            mark.matWorld = me.m_matWorld;
            DrawGroundMark(mark);
            continue;
        }
        mark.fAngle += kGroundMarkTurn;
        // A mark with a first key follows nobody and stays at the matrix it was added with.
        if (mark.nKey1 != -1) {
            DrawGroundMark(mark);
            continue;
        }
        if (mark.nKey2 == nOwnId) {
            if (me.m_Action.code == CharAction::kDeath) {
                mark = GroundMark{};
                continue;
            }
            mark.matWorld = me.m_matWorld;
            DrawGroundMark(mark);
            continue;
        }
        const int nIndex = g_Pc.FindPcIndex(mark.nKey2);
        // The mark goes when its player is no longer in the table or no longer active.
        if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs || g_Pc.m_PcCharacter[nIndex].m_bActive == 0) {
            mark = GroundMark{};
            continue;
        }
        const CCharacter& pc = g_Pc.m_PcCharacter[nIndex];
        // In view but not drawn: the mark stays at its last place instead of following.
        if (pc.m_bInView != 0 && pc.m_bDrawn == 0) {
            DrawGroundMark(mark);
        } else if (pc.m_Action.code == CharAction::kDeath) {
            mark = GroundMark{};
        } else if (!IsPlayerMarkHidden(pc)) {
            mark.matWorld = pc.m_matWorld;
            DrawGroundMark(mark);
        }
    }

    // The loop frees slots without lowering the end, so it is trimmed once here.
    TrimGroundMarkEnd();
    g_Map.RenderShadows();
}
