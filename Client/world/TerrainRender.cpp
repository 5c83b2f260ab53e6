// The world render and the terrain's redraws: near terrain blocks, shadow
// receivers and the occupancy overlay.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ErrorLog.h"
#include "effect/EffectManager.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/ClearTexels.h"
#include "world/Map.h"
#include "world/SceneTint.h"
#include "world/SkyDome.h"
#include "world/TerrainBlockRuns.h"
#include "world/TileTextureSet.h"
#include "world/WaterTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kIndoorFogColour = 0xFF2D281Eu;

struct OverlayVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(OverlayVertex) == 16);
constexpr uint32_t kOverlayFvf = plat::kFvfXyz | plat::kFvfDiffuse;
constexpr int kOverlayMaxVertices = 1000;
constexpr int kOverlayMaxIndices = 1400;

using BlockRuns = TerrainBlockRuns;

} // namespace

// Draws the frame's world in a fixed order: sky, far terrain, near terrain, objects and
// characters, then marks, effects, waves and blended objects. Blending reads what is already in
// the picture, so the blended objects must follow the solid ones. The presets frame the stages; a
// stage that is moved needs its presets moved with it.
void CMap::Render() {
    if (!g_bTerrainReady || m_bQuadTreeBuilt == 0 || m_pDevice == nullptr)
        return;
    plat::GfxDevice& d = *m_pDevice;
    // The loaded map's light, as the select scene sets it for its own.
    d.SetLight(0, m_Light);
    d.LightEnable(0, true);
    d.SetRenderState(plat::rs::kFogEnable, 1);
    d.SetRenderState(plat::rs::kFogColor, m_nMapType == 1 ? kIndoorFogColour : g_SceneTint.GetFogColour());

    SetRenderPreset(0);
    UpdateTerrainTint();
    g_SkyDome.Render(m_nLoadedMap);
    SetRenderPreset(1);
    SetRenderPreset(2);

    // The far terrain has its own world matrix; RenderNearTerrain sets the identity again before
    // its blocks.
    d.SetTransform(plat::kTransformWorld, m_matFarTerrain);
    d.SetStreamSource(0, m_pFarTerrainVB.get(), sizeof(TerrainVertex));
    d.SetTexture(0, m_pFarTerrainTexture.get());
    // With no triangles the draw is left out, but the stream, texture and transform are set all
    // the same.
    if (m_nFarTerrainTriangles > 0) {
        d.SetVertexShader(kTerrainFvf);
        d.DrawPrimitive(plat::GfxPrimitive::TriangleList, 0, static_cast<uint32_t>(m_nFarTerrainTriangles));
    }

    SetRenderPreset(3);
    SetRenderPreset(4);
    RenderNearTerrain();

    SetRenderPreset(5);
    // Comes after the near terrain because its quads lie just above the ground and are to cover
    // it.
    if (g_Pc.m_bDebugDisplay != 0)
        RenderOccupancyOverlay();
    SetRenderPreset(6);
    RenderObjects();
    RenderDroppedItems();
    g_Pc.RenderCharacters();
    g_Player_Manager.RenderFlyingItems();
    SetRenderPreset(7);
    SetRenderPreset(8);
    RenderEnvironment();
    SetRenderPreset(9);
    SetRenderPreset(15);
    RenderGroundMarks();
    SetRenderPreset(16);
    UpdateObjectEffects();
    g_EffectManager.Render();

    if (m_bWaveGrid != 0)
        RenderWaveGrid();

    SetRenderPreset(13);
    RenderObjectsBlended();
    SetRenderPreset(14);
}

namespace {

// The centre of projection of view x projection: the world point that both
// take to x = y = w = 0; false for a projection without one (parallel).
bool CentreOfProjection(const plat::Matrix4& view, const plat::Matrix4& proj, plat::Vec3& out) {
    // With row vectors, a world point p goes to (p, 1) times m, so each clip coordinate is a dot
    // product with one column.
    const plat::Matrix4 m = plat::Multiply(view, proj);
    // Rows: the x, y and w columns; p . column + the column's last entry = 0.
    double a[3][3], b[3];
    // Columns x, y and w. The z column is left out: three equations settle the three unknowns.
    constexpr int kColumns[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        for (int r = 0; r < 3; ++r)
            a[i][r] = m.m[r][kColumns[i]];
        b[i] = -static_cast<double>(m.m[3][kColumns[i]]);
    }
    const auto det3 = [](const double(&q)[3][3]) {
        return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
               q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
               q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    };
    // Solved by Cramer's rule, in doubles because the determinant subtracts products of similar
    // size.
    const double det = det3(a);
    // Written as a negated comparison so that a NaN determinant is refused as well.
    if (!(std::fabs(det) > 1e-12))
        return false;
    double p[3];
    for (int c = 0; c < 3; ++c) {
        double q[3][3];
        // Column c of the system is replaced by the right-hand side; the ratio of the determinants
        // is coordinate c.
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < 3; ++r)
                q[i][r] = r == c ? b[i] : a[i][r];
        p[c] = det3(q) / det;
    }
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return false;
    out = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    return true;
}

// The planes of the clip volume of view x projection in world space, each
// scaled to a unit normal: x and y within -w .. w, z within -w .. w (which
// holds 0 .. w as well).
struct ClipVolume {
    // Entries 0 to 2 are a normal pointing into the volume, entry 3 the offset: the sum p . normal
    // + offset is negative outside.
    float planes[6][4];
    explicit ClipVolume(const plat::GfxDevice& d) {
        plat::Matrix4 view, proj;
        d.GetTransform(plat::kTransformView, view);
        d.GetTransform(plat::kTransformProjection, proj);
        const plat::Matrix4 m = plat::Multiply(view, proj);
        // Planes come in pairs for x, y and z. Even p is w + c >= 0 and odd p is w - c >= 0, so p
        // = 0 and 1 bound x from both sides.
        for (int p = 0; p < 6; ++p) {
            const int c = p / 2;
            const float sign = p % 2 == 0 ? 1.0f : -1.0f;
            float* plane = planes[p];
            for (int r = 0; r < 4; ++r)
                plane[r] = m.m[r][3] + sign * m.m[r][c];
            // Dividing by the normal's length turns the plane's value into a distance in world
            // units, which the limit of -1 in MayShow depends on.
            const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            if (length > 0.0f)
                for (int r = 0; r < 4; ++r)
                    plane[r] /= length;
        }
    }
    // False only for a block wholly outside one plane by more than a unit
    // (nothing of it can reach a pixel).
    bool MayShow(const TerrainBlock& block) const {
        float yLo = block.corners[0].y, yHi = yLo;
        for (const TerrainVertex& v : block.corners) {
            yLo = std::min(yLo, v.y);
            yHi = std::max(yHi, v.y);
        }
        // Corners 0 and 2 are opposite, so they give the block's extent in x and z. The heights
        // need all four corners.
        const float xLo = std::min(block.corners[0].x, block.corners[2].x);
        const float xHi = std::max(block.corners[0].x, block.corners[2].x);
        const float zLo = std::min(block.corners[0].z, block.corners[2].z);
        const float zHi = std::max(block.corners[0].z, block.corners[2].z);
        for (const float(&p)[4] : planes) {
            // Takes the box corner that lies farthest along the normal; if even that one is
            // outside, the whole block is. For the plane x - 100 >= 0, a block from 64 to 80
            // reaches 80 - 100 = -20 and is refused, while one from 96 to 112 reaches 12 and
            // stays.
            const float reach = p[0] * (p[0] > 0.0f ? xHi : xLo) + p[1] * (p[1] > 0.0f ? yHi : yLo) +
                                p[2] * (p[2] > 0.0f ? zHi : zLo) + p[3];
            if (reach < -1.0f)
                return false;
        }
        return true;
    }
};

} // namespace

bool CMap::CanGroupWindowCore(const plat::GfxDevice& d) const {
    // The inner blocks go to the device by texture, before the border's,
    // only where that leaves the picture as the window's order draws it:
    // every inner block is opaque (its corners and its texture), so that
    // among them the nearest wins whatever the order; and the eye stands
    // over the inner blocks, so that no border block (the only ones that
    // blend) lies in front of an inner one: a line of sight to an inner
    // block passes over inner blocks only.
    const TerrainWindow& w = m_VisibleArea;
    // The inner blocks are the window less kTerrainFadeRings on each side. RenderNearTerrain uses
    // the same bounds in its loop and in isCore; if they differed, blocks would be drawn twice or
    // not at all.
    const int x0 = w.firstX + kTerrainFadeRings, x1 = w.endX - kTerrainFadeRings;
    const int z0 = w.firstZ + kTerrainFadeRings, z1 = w.endZ - kTerrainFadeRings;
    if (!m_bWindowCoreOpaque || x0 >= x1 || z0 >= z1)
        return false;
    plat::Matrix4 view, proj;
    d.GetTransform(plat::kTransformView, view);
    d.GetTransform(plat::kTransformProjection, proj);
    plat::Vec3 eye;
    // A parallel projection has no eye point, so the argument above does not hold and the window's
    // order is kept.
    if (!CentreOfProjection(view, proj, eye))
        return false;
    // Keeps the eye a full unit inside the inner blocks' border, so that rounding in the computed
    // point cannot decide the case.
    constexpr float kMargin = 1.0f;
    if (!(eye.x > 16.0f * static_cast<float>(x0) + kMargin &&
          eye.x < 16.0f * static_cast<float>(x1) - kMargin &&
          eye.z > 16.0f * static_cast<float>(z0) + kMargin &&
          eye.z < 16.0f * static_cast<float>(z1) - kMargin))
        return false;
    const int nTiles = g_TileTextureSet.GetTileCount();
    for (int z = z0; z < z1; ++z)
        for (int x = x0; x < x1; ++x) {
            const TerrainBlock& block = m_TerrainBlocks[z][x];
            const int nTile = TerrainTileIndex(block.tileCode);
            // Hidden blocks do not count. One visible block with a translucent texture, or with a
            // tile beyond the set, is enough to keep the window's order for the whole frame.
            if (block.visible != 0 &&
                (nTile >= nTiles || !g_TileTextureSet.IsTileOpaque(nTile, block.variant)))
                return false;
        }
    return true;
}

// Draws in up to two steps: the inner blocks grouped by texture, where CanGroupWindowCore permits
// it, then what remains in the window's order. If the grouping is refused or its draw fails, the
// second step draws every visible block.
void CMap::RenderNearTerrain() {
    plat::GfxDevice& d = *m_pDevice;
    d.SetMaterial(m_TerrainMaterial);
    d.SetVertexShader(kTerrainFvf);
    d.SetStreamSource(0, m_pTerrainVB.get(), sizeof(TerrainVertex));
    d.SetIndices(m_pTerrainIB.get(), 0);
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    const int nTiles = g_TileTextureSet.GetTileCount();
    const TerrainWindow& w = m_VisibleArea;
    const auto isCore = [&w](int x, int z) {
        return x >= w.firstX + kTerrainFadeRings && x < w.endX - kTerrainFadeRings &&
               z >= w.firstZ + kTerrainFadeRings && z < w.endZ - kTerrainFadeRings;
    };
    // Where the inner blocks go by texture, the blocks that lie wholly
    // outside the view are left out too.
    bool bGrouped = CanGroupWindowCore(d);
    const ClipVolume view(d);
    if (bGrouped) {
        m_TileGroups.Clear();
        for (int z = w.firstZ + kTerrainFadeRings; z < w.endZ - kTerrainFadeRings; ++z)
            for (int x = w.firstX + kTerrainFadeRings; x < w.endX - kTerrainFadeRings; ++x) {
                const TerrainBlock& block = m_TerrainBlocks[z][x];
                // The tile index needs no range check here, because CanGroupWindowCore has already
                // refused a window with a visible inner block beyond the tile set.
                if (block.visible != 0 && block.firstVertex >= 0 && view.MayShow(block))
                    m_TileGroups.Add(
                        g_TileTextureSet.GetTileTexture(TerrainTileIndex(block.tileCode), block.variant),
                        static_cast<uint16_t>(block.firstVertex));
            }
        // The result decides what the loop below skips: after a failed draw the inner blocks must
        // still go out there. The terrain's indices are bound again in case the grouped draw bound
        // its own.
        bGrouped = m_TileGroups.Draw(d);
        d.SetIndices(m_pTerrainIB.get(), 0);
    }
    plat::GfxTexture* pLast = nullptr;
    bool bAnyLeftOut = false;
    {
        // The inner scope ends runs, with whatever its destructor still has to do, before stage 0
        // gets its final texture.
        BlockRuns runs(d);
        for (int z = w.firstZ; z < w.endZ; ++z)
            for (int x = w.firstX; x < w.endX; ++x) {
                const TerrainBlock& block = m_TerrainBlocks[z][x];
                if (block.visible == 0)
                    continue;
                const int nTile = TerrainTileIndex(block.tileCode);
                // Logged once until FillTerrainBlocks clears the flag for the next map, as the
                // same block would otherwise write a line each frame. The block is still drawn,
                // without a texture.
                if (nTile >= nTiles && m_bBadTileLogged == 0) {
                    m_bBadTileLogged = 1;
                    ErrorLogLocation(__FILE__, __LINE__);
                    ErrorLogPrintf("map %d: tile code %u of block (%d, %d) names tile %d of %d", m_nLoadedMap,
                                   block.tileCode, x, z, nTile, nTiles);
                }
                // Set before the skip below, so that it names the last visible block's texture
                // even when that block is left out.
                pLast = nTile < nTiles ? g_TileTextureSet.GetTileTexture(nTile, block.variant) : nullptr;
                // When grouped, the inner blocks are already drawn and border blocks outside the
                // view are dropped. Ungrouped, nothing visible is skipped.
                if (bGrouped && (isCore(x, z) || !view.MayShow(block))) {
                    bAnyLeftOut = true;
                    continue;
                }
                // The block's own six indices, wherever a hidden block left a gap.
                runs.Add(pLast, block);
            }
    }
    // Stage 0 keeps the last block's texture, as drawing every block in
    // the window's order leaves it.
    if (bAnyLeftOut)
        d.SetTexture(0, pLast);
}

void CMap::RenderWaveGrid() {
    plat::GfxDevice& d = *m_pDevice;
    d.SetMaterial(m_TerrainMaterial);
    SetRenderPreset(11);
    StepWaterWaves();
    d.SetTextureStageState(0, plat::tss::kColorOp, plat::kTopModulate);
    d.SetTexture(0, g_WaterTextures.GetSharedTexture());
    // An index beyond the table leaves the grid neither updated nor drawn; the waves have been
    // stepped by then.
    if (m_nWaveTexture < g_WaterTextureTable.GetCount()) {
        SetRenderPreset(12);
        d.SetTexture(0, g_WaterTextureTable.Get(m_nWaveTexture));
        m_WaveGrid.Update();
        m_WaveGrid.Render();
    }
}

// Draws the whole window in a single call, without textures. The index count is 0 after
// CreateTerrainBuffers until the window has been filled, which the first test relies on.
void CMapBase::Render() {
    if (!g_bTerrainReady || m_pDevice == nullptr || m_nTerrainIndices == 0)
        return;
    plat::GfxDevice& d = *m_pDevice;
    d.SetMaterial(m_TerrainMaterial);
    d.SetTexture(0, nullptr);
    d.SetVertexShader(kTerrainFvf);
    d.SetStreamSource(0, m_pTerrainVB.get(), sizeof(TerrainVertex));
    d.SetIndices(m_pTerrainIB.get(), 0);
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, static_cast<uint32_t>(m_nTerrainVertices), 0,
                           static_cast<uint32_t>(m_nTerrainIndices / 3));
}

namespace {

// Draws one window block as its two triangles.
void DrawWindowBlock(plat::GfxDevice& d, const TerrainBlock& block) {
    // A block owns four vertices and six indices at matching places: first vertex 40 is block 10
    // of the buffer, so its indices start at 60. The block must be in the window, with a first
    // vertex that is not negative.
    const uint32_t v = static_cast<uint32_t>(block.firstVertex);
    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, v, 4, v / 4 * 6, 2);
}

} // namespace

// Visits the up to nine blocks around a cell, with the texture each is drawn with. Both the single
// draw and the gathered pass go through here, so that they cover the same blocks in the same
// order.
template <typename Visit> void CMapBase::ForBlobShadowBlocks(int nCellX, int nCellZ, Visit visit) {
    // The range test has to come first, as the cell may lie outside the grid. The one cell's kind
    // decides for all nine blocks.
    const bool bWater = nCellX >= 0 && nCellZ >= 0 && nCellX < kGridSide && nCellZ < kGridSide &&
                        m_HeightGrid[nCellZ][nCellX].kind == 14;
    // Cell 21 is in block 10, so blocks 9 to 11 are visited. The shift takes cell -1 to block -1,
    // where a division by 2 would give block 0.
    const int bx = nCellX >> 1, bz = nCellZ >> 1;
    for (int z = bz - 1; z <= bz + 1; ++z)
        for (int x = bx - 1; x <= bx + 1; ++x) {
            // A block outside the window has no vertices in the window's buffers to draw.
            if (!IsInsideWindow(x, z))
                continue;
            const TerrainBlock& block = m_TerrainBlocks[z][x];
            visit(bWater ? g_TileTextureSet.GetBlendTexture()
                         : g_TileTextureSet.GetTileTexture(TerrainTileIndex(block.tileCode), block.variant),
                  block, x, z, bWater);
        }
}

void CMapBase::RenderBlobShadowBlocks(int nCellX, int nCellZ) {
    if (!g_bTerrainReady || m_pDevice == nullptr || m_nTerrainIndices == 0)
        return;
    plat::GfxDevice& d = *m_pDevice;
    // Must match the test in ForBlobShadowBlocks: it picks the vertex buffer here and the texture
    // there, and the two belong together.
    const bool bWater = nCellX >= 0 && nCellZ >= 0 && nCellX < kGridSide && nCellZ < kGridSide &&
                        m_HeightGrid[nCellZ][nCellX].kind == 14;
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    d.SetVertexShader(kTerrainFvf);
    d.SetStreamSource(0, bWater ? m_pShadowVB.get() : m_pTerrainVB.get(), sizeof(TerrainVertex));
    d.SetIndices(m_pTerrainIB.get(), 0);
    BlockRuns runs(d);
    ForBlobShadowBlocks(nCellX, nCellZ,
                        [&](plat::GfxTexture* texture, const TerrainBlock& block, int, int, bool) {
                            runs.Add(texture, block);
                        });
}

namespace {

// A blob shadow vertex: the terrain vertex and its place in the shadow's
// picture, (s, t, r, q) sampled at (s / q, t / q).
struct BlobShadowVertex {
    // The fields up to v repeat those of TerrainVertex, so the block keeps its own position,
    // colour and texture coordinates.
    float x, y, z;
    uint32_t colour;
    float u, v;
    float s, t, r, q;
};
static_assert(sizeof(BlobShadowVertex) == 40);
// Two coordinate sets, the second of four floats.
constexpr uint32_t kBlobShadowFvf =
    plat::kFvfXyz | plat::kFvfDiffuse | (2u << plat::kFvfTexCountShift) | (2u << (16 + 2 * 1));
// Four coordinates, divided by the last one. BeginBlobShadows compares stage 1 with this value.
constexpr uint32_t kShadowProjected4 = 4 | plat::kTtfProjected;

// The row vector (x, y, z, w) through m.
void Through(const plat::Matrix4& m, const float in[4], float out[4]) {
    // in and out must be different arrays, since in is still read after the first result is
    // written.
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
}

} // namespace

// Opens a pass that gathers shadows: AddBlobShadow then notes blocks, and EndBlobShadows draws
// them together. After false the pass is closed and AddBlobShadow takes nothing, which leaves
// RenderBlobShadowBlocks to draw a shadow by itself.
bool CMapBase::BeginBlobShadows() {
    m_BlobShadowBlocks.clear();
    m_BlobShadowTransforms.clear();
    m_bBlobShadowPass = false;
    m_nBlobShadowTriangles = m_nBlobShadowTrianglesLeftOut = 0;
    if (!m_bBlobShadowsTogether || !g_bTerrainReady || m_pDevice == nullptr || m_nTerrainIndices == 0 ||
        !m_pTerrainVB || !m_pShadowVB || !m_pTerrainIB)
        return false;
    const plat::GfxDevice& d = *m_pDevice;
    // EndBlobShadows computes on the processor what stage 1 would generate from exactly these
    // states. With other states the pictures would differ, so the pass is not opened.
    m_bBlobShadowPass =
        d.GetTextureStageState(0, plat::tss::kTexCoordIndex) == 0 &&
        d.GetTextureStageState(1, plat::tss::kTexCoordIndex) == plat::kTciCameraSpacePosition &&
        d.GetTextureStageState(1, plat::tss::kTextureTransformFlags) == kShadowProjected4;
    return m_bBlobShadowPass;
}

bool CMapBase::AddBlobShadow(const plat::Matrix4& matTexture, int nCellX, int nCellZ) {
    if (!m_bBlobShadowPass)
        return false;
    // The blocks hold an index into the transforms, as up to nine of them share one matrix.
    const auto transform = static_cast<uint32_t>(m_BlobShadowTransforms.size());
    m_BlobShadowTransforms.push_back(matTexture);
    // Notes block positions, not vertices. EndBlobShadows looks the vertices up, so the window and
    // its buffers as they are at that time count.
    ForBlobShadowBlocks(
        nCellX, nCellZ, [&](plat::GfxTexture* texture, const TerrainBlock&, int x, int z, bool bWater) {
            m_BlobShadowBlocks.push_back({texture, static_cast<int16_t>(x), static_cast<int16_t>(z),
                                          bWater ? uint8_t{1} : uint8_t{0}, transform});
        });
    return true;
}

void CMapBase::EndBlobShadows() {
    if (!m_bBlobShadowPass)
        return;
    // Closed ahead of the early returns, so a second call does nothing and new shadows need
    // another BeginBlobShadows.
    m_bBlobShadowPass = false;
    if (m_BlobShadowBlocks.empty() || m_pDevice == nullptr)
        return;
    plat::GfxDevice& d = *m_pDevice;
    // Runs of one texture and buffer. A block joins the last run of its kind
    // unless a later run holds the same block: draws of one block keep their
    // order, and the blocks cover other pixels than each other.
    struct Run {
        plat::GfxTexture* texture;
        uint8_t water;
        std::vector<uint32_t> blocks;
    };
    std::vector<Run> runs;
    // Holds for each map block the last run that contains it, -1 for none. The resize fills new
    // entries only, so the loop after the grouping has to put the used ones back to -1.
    m_BlobShadowLastRun.resize(static_cast<size_t>(kTerrainMaxSize) * kTerrainMaxSize, -1);
    for (uint32_t i = 0; i < m_BlobShadowBlocks.size(); ++i) {
        const BlobShadowBlock& b = m_BlobShadowBlocks[i];
        int& last = m_BlobShadowLastRun[static_cast<size_t>(b.blockZ) * kTerrainMaxSize +
                                        static_cast<size_t>(b.blockX)];
        // Looks backwards for the latest run with the same texture and buffer.
        int run = static_cast<int>(runs.size()) - 1;
        while (run >= 0 && !(runs[static_cast<size_t>(run)].texture == b.texture &&
                             runs[static_cast<size_t>(run)].water == b.water))
            --run;
        // Say block A is drawn as land, then as water, then as land again. The land run is 0 but A
        // was last put in run 1, so a new run 2 keeps the order. A block B drawn as land at that
        // point would simply join run 0.
        if (run < 0 || last > run) {
            runs.push_back({b.texture, b.water, {}});
            run = static_cast<int>(runs.size()) - 1;
        }
        runs[static_cast<size_t>(run)].blocks.push_back(i);
        last = run;
    }
    // Clears just the entries that this pass touched, which is cheaper than wiping the whole
    // table.
    for (const BlobShadowBlock& b : m_BlobShadowBlocks)
        m_BlobShadowLastRun[static_cast<size_t>(b.blockZ) * kTerrainMaxSize + static_cast<size_t>(b.blockX)] =
            -1;

    // The stream is a ring of a few frames' vertices: each frame writes past
    // the last one's, so that the device need not copy or wait for the rest.
    const size_t nVertices = m_BlobShadowBlocks.size() * 6;
    const auto bytes = static_cast<uint32_t>(nVertices * sizeof(BlobShadowVertex));
    // Keeps room for at least four passes of the present size. A bigger pass makes a new buffer of
    // at least 4096 blocks, 983040 bytes, and writing starts at its beginning.
    if (!m_pBlobShadowVB || m_pBlobShadowVB->Length() / 4 < bytes) {
        m_pBlobShadowVB.reset();
        m_nBlobShadowRingAt = 0;
        if (plat::Failed(
                d.CreateVertexBuffer(std::max<uint32_t>(4 * bytes, 4096 * 6 * sizeof(BlobShadowVertex)),
                                     plat::kUsageDynamic | plat::kUsageWriteOnly, kBlobShadowFvf,
                                     plat::GfxPool::Default, m_pBlobShadowVB)))
            return;
    }
    // A pass must lie in one piece, so one that does not fit behind the last goes back to the
    // start.
    if (m_nBlobShadowRingAt + bytes > m_pBlobShadowVB->Length())
        m_nBlobShadowRingAt = 0;
    // Comes out whole because the position grows by whole vertices.
    const uint32_t ringVertex = m_nBlobShadowRingAt / static_cast<uint32_t>(sizeof(BlobShadowVertex));
    void* p = nullptr;
    // On failure this pass's shadows are not drawn, and the write position stays where it was.
    if (plat::Failed(m_pBlobShadowVB->Lock(m_nBlobShadowRingAt, bytes, &p)))
        return;
    // Advances by the full reservation, even if triangles are left out below; the gap stays
    // unused.
    m_nBlobShadowRingAt += bytes;
    auto* out = static_cast<BlobShadowVertex*>(p);
    plat::Matrix4 view;
    d.GetTransform(plat::kTransformView, view);
    // A block's triangles that would read only clear pixels of the shadow's
    // picture are left out: they change no pixel, and each shadow covers
    // nine blocks.
    const CClearTexels clear(d, 1, d.GetTexture(1), AlphaThatDrawsNothing(d, 1));
    // The draw of each run that wrote vertices.
    struct RunDraw {
        plat::GfxTexture* texture;
        uint32_t first, count;
    };
    std::vector<RunDraw> draws;
    uint32_t written = 0;
    // The nested calls keep the index, land and water bytes at hand together, because runs of both
    // vertex kinds can alternate.
    m_pTerrainIB->WithBytes([&](const std::vector<uint8_t>& ib, uint64_t) {
        m_pTerrainVB->WithBytes([&](const std::vector<uint8_t>& land, uint64_t) {
            m_pShadowVB->WithBytes([&](const std::vector<uint8_t>& water, uint64_t) {
                const size_t nIndices = ib.size() / sizeof(uint16_t);
                for (const Run& run : runs) {
                    const std::vector<uint8_t>& vb = run.water != 0 ? water : land;
                    const size_t nSource = vb.size() / sizeof(TerrainVertex);
                    const uint32_t first = written;
                    for (const uint32_t i : run.blocks) {
                        const BlobShadowBlock& b = m_BlobShadowBlocks[i];
                        const plat::Matrix4& t = m_BlobShadowTransforms[b.transform];
                        const int v = m_TerrainBlocks[b.blockZ][b.blockX].firstVertex;
                        // A negative first vertex is replaced before the conversion, which would
                        // otherwise make a huge number, and is skipped by the next test. First
                        // vertex 40 gives index 60, as in DrawWindowBlock.
                        const size_t firstIndex = static_cast<size_t>(v < 0 ? 0 : v) / 4 * 6;
                        if (v < 0 || firstIndex + 6 > nIndices)
                            continue;
                        uint16_t index[6];
                        std::memcpy(index, ib.data() + firstIndex * sizeof(uint16_t), sizeof(index));
                        // Compares the highest of the six indices with the vertex count, so the
                        // copies below do not read past the buffer.
                        if (*std::max_element(std::begin(index), std::end(index)) >= nSource)
                            continue;
                        for (int tri = 0; tri < 2; ++tri) {
                            TerrainVertex src[3];
                            float tex[3][4];
                            for (int k = 0; k < 3; ++k) {
                                std::memcpy(&src[k],
                                            vb.data() + size_t{index[3 * tri + k]} * sizeof(TerrainVertex),
                                            sizeof(TerrainVertex));
                                // As the pipeline generates it: the camera-space
                                // position through the shadow's transform.
                                const float position[4] = {src[k].x, src[k].y, src[k].z, 1.0f};
                                float eye[4];
                                // The blocks are drawn with an identity world matrix, so their
                                // positions are world positions and the view matrix alone leads to
                                // camera space.
                                Through(view, position, eye);
                                Through(t, eye, tex[k]);
                            }
                            // A triangle left out takes no place in the stream, as written moves
                            // only when vertices are stored. The draws stay gapless.
                            if (clear.ReadsOnlyClear(tex)) {
                                ++m_nBlobShadowTrianglesLeftOut;
                                continue;
                            }
                            for (int k = 0; k < 3; ++k)
                                out[written++] = {src[k].x, src[k].y,  src[k].z,  src[k].colour, src[k].u,
                                                  src[k].v, tex[k][0], tex[k][1], tex[k][2],     tex[k][3]};
                        }
                    }
                    // A run whose triangles were all left out gets no entry, so no empty draw is
                    // issued.
                    if (written > first)
                        draws.push_back({run.texture, first, written - first});
                }
            });
        });
    });
    // The stream has to be unlocked before the draws below read from it.
    m_pBlobShadowVB->Unlock();
    m_nBlobShadowTriangles = written / 3;

    plat::Matrix4 lastTransform = m_BlobShadowTransforms.back();
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    // The coordinates in the stream have already been through the shadow's transform, so the
    // device must not apply one again. The division by the fourth coordinate is still left to
    // stage 1.
    d.SetTransform(plat::kTransformTexture0 + 1, plat::Matrix4::Identity());
    // Stage 1 now reads the second coordinate set of the vertex in place of a generated position.
    d.SetTextureStageState(1, plat::tss::kTexCoordIndex, 1);
    d.SetVertexShader(kBlobShadowFvf);
    d.SetStreamSource(0, m_pBlobShadowVB.get(), sizeof(BlobShadowVertex));
    for (const RunDraw& draw : draws) {
        d.SetTexture(0, draw.texture);
        // The runs count from the start of this pass, so the pass's place in the ring is added.
        d.DrawPrimitive(plat::GfxPrimitive::TriangleList, ringVertex + draw.first, draw.count / 3);
    }
    // As the last character's own draws left the device.
    const BlobShadowBlock& last = m_BlobShadowBlocks.back();
    // Also needed for the next pass: BeginBlobShadows refuses to open one unless stage 1 generates
    // from the camera-space position.
    d.SetTextureStageState(1, plat::tss::kTexCoordIndex, plat::kTciCameraSpacePosition);
    d.SetTransform(plat::kTransformTexture0 + 1, lastTransform);
    d.SetTexture(0, last.texture);
    d.SetVertexShader(kTerrainFvf);
    d.SetStreamSource(0, last.water != 0 ? m_pShadowVB.get() : m_pTerrainVB.get(), sizeof(TerrainVertex));
}

// Like RenderBlobShadowBlocks, but for the cell's block and the next ones in x and z, at most
// four. Each block is drawn with a call of its own, after its texture is set.
void CMapBase::RenderShadowMapBlocks(int nCellX, int nCellZ) {
    if (!g_bTerrainReady || m_pDevice == nullptr || m_nTerrainIndices == 0)
        return;
    plat::GfxDevice& d = *m_pDevice;
    const bool bWater = nCellX >= 0 && nCellZ >= 0 && nCellX < kGridSide && nCellZ < kGridSide &&
                        m_HeightGrid[nCellZ][nCellX].kind == 14;
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    d.SetVertexShader(kTerrainFvf);
    d.SetStreamSource(0, bWater ? m_pShadowVB.get() : m_pTerrainVB.get(), sizeof(TerrainVertex));
    d.SetIndices(m_pTerrainIB.get(), 0);
    // Cell 21 gives blocks 10 and 11.
    const int bx = nCellX >> 1, bz = nCellZ >> 1;
    for (int z = bz; z <= bz + 1; ++z)
        for (int x = bx; x <= bx + 1; ++x) {
            if (!IsInsideWindow(x, z))
                continue;
            // Takes a cell, so the block position is doubled.
            SetBlockTexture(2 * x, 2 * z);
            DrawWindowBlock(d, m_TerrainBlocks[z][x]);
        }
}

// Redraws the window's land blocks that the box covers in x and z; its height is not used. The
// land vertices serve here even over water cells.
void CMapBase::RenderBlocksUnderBox(const plat::Vec3& vMin, const plat::Vec3& vMax) {
    if (!g_bTerrainReady || m_pDevice == nullptr || m_nTerrainIndices == 0)
        return;
    plat::GfxDevice& d = *m_pDevice;
    const auto toBlock = [](float f) {
        // Clamped while still a float, as converting a value beyond the range of int is undefined.
        // The limits -1 and kTerrainMaxSize are just outside the map: they bound the loops, and
        // IsInsideWindow skips them. 40 gives block 2 and -5 gives block -1.
        return static_cast<int>(
            std::clamp(std::floor(f / 16.0f), -1.0f, static_cast<float>(kTerrainMaxSize)));
    };
    // Sorting each pair lets the two corners come in either order.
    const int x0 = toBlock(std::min(vMin.x, vMax.x)), x1 = toBlock(std::max(vMin.x, vMax.x));
    const int z0 = toBlock(std::min(vMin.z, vMax.z)), z1 = toBlock(std::max(vMin.z, vMax.z));
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    d.SetVertexShader(kTerrainFvf);
    d.SetStreamSource(0, m_pTerrainVB.get(), sizeof(TerrainVertex));
    d.SetIndices(m_pTerrainIB.get(), 0);
    BlockRuns runs(d);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            if (!IsInsideWindow(x, z))
                continue;
            const TerrainBlock& block = m_TerrainBlocks[z][x];
            runs.Add(g_TileTextureSet.GetTileTexture(TerrainTileIndex(block.tileCode), block.variant), block);
        }
}

// Writes the quads that RenderOccupancyOverlay draws later. With the debug display off, or when a
// lock fails, the buffers and counts keep the last overlay.
void CMap::UpdateOccupancyOverlay(int nCellX, int nCellZ) {
    if (g_Pc.m_bDebugDisplay == 0 || !m_pOverlayVB || !m_pOverlayIB || m_nMapSize <= 0)
        return;
    void* pV = nullptr;
    void* pI = nullptr;
    if (plat::Failed(m_pOverlayVB->Lock(0, 0, &pV)))
        return;
    if (plat::Failed(m_pOverlayIB->Lock(0, 0, &pI))) {
        // The vertex buffer is already locked here and must not stay so.
        m_pOverlayVB->Unlock();
        return;
    }
    auto* pVertices = static_cast<OverlayVertex*>(pV);
    auto* pIndices = static_cast<uint16_t*>(pI);
    // The vertices would allow 250 quads but the indices only 233, so 233 it is: 932 vertices and
    // 1398 indices at the most. Both buffers must be at least that large.
    constexpr int kMaxQuads = std::min(kOverlayMaxVertices / 4, kOverlayMaxIndices / 6);
    int nQuads = 0;
    const auto addQuad = [&](int cx, int cz, uint32_t dwColour) {
        if (nQuads >= kMaxQuads)
            return;
        // One unit above the ground, so that the quad does not lie in the terrain's own surface.
        // It is level, at the height of the cell's first corner as GetTerrainHeight gives it.
        const float y = GetTerrainHeight(cx, cz) + 1.0f;
        const float x0 = 8.0f * static_cast<float>(cx), z0 = 8.0f * static_cast<float>(cz);
        OverlayVertex* v = pVertices + 4 * nQuads;
        v[0] = {x0, y, z0, dwColour};
        v[1] = {x0, y, z0 + 8.0f, dwColour};
        v[2] = {x0 + 8.0f, y, z0 + 8.0f, dwColour};
        v[3] = {x0 + 8.0f, y, z0, dwColour};
        // Indices count from the start of the buffer, four vertices a quad: quad 5 uses vertices
        // 20 to 23.
        const uint16_t b = static_cast<uint16_t>(4 * nQuads);
        uint16_t* i = pIndices + 6 * nQuads;
        i[0] = b;
        i[1] = static_cast<uint16_t>(b + 1);
        i[2] = static_cast<uint16_t>(b + 2);
        i[3] = static_cast<uint16_t>(b + 2);
        i[4] = static_cast<uint16_t>(b + 3);
        i[5] = b;
        ++nQuads;
    };
    // Two cells a block, but no more than the grid holds.
    const int nSide = std::min(2 * m_nMapSize, kGridSide);
    // Room for the three marker quads after the cells.
    const int nCellQuads = kMaxQuads - 3;
    for (int z = std::max(0, nCellZ - 10); z <= std::min(nSide - 1, nCellZ + 10); ++z)
        for (int x = std::max(0, nCellX - 10); x <= std::min(nSide - 1, nCellX + 10); ++x) {
            // These types are marked in blue. The three markers below are cyan, magenta and
            // yellow.
            const int t = m_OccupancyGrid[x][z].type;
            if ((t == 1 || t == 12 || t == 13) && nQuads < nCellQuads)
                addQuad(x, z, 0xFF0000FFu);
        }
    // The terrain cell under the mouse, the own cell (the given one), the
    // own step cell.
    addQuad(m_nPickedCellX, m_nPickedCellZ, 0xFF00FFFFu);
    addQuad(nCellX, nCellZ, 0xFFFF00FFu);
    const CharCell& step = g_Pc.m_MyCharacter.m_Pos.cell[3];
    addQuad(step.cellX, step.cellZ, 0xFFFFFF00u);
    // Set from the quads really written, so that the draw does not reach leftovers of an earlier,
    // longer overlay.
    m_nOverlayVertices = 4 * nQuads;
    m_nOverlayIndices = 6 * nQuads;
    m_pOverlayIB->Unlock();
    m_pOverlayVB->Unlock();
}

// Draws nothing until UpdateOccupancyOverlay has filled the buffers once.
void CMap::RenderOccupancyOverlay() {
    if (m_nOverlayIndices == 0 || m_pDevice == nullptr)
        return;
    plat::GfxDevice& d = *m_pDevice;
    // The vertices have no normals, so with lighting on their colours would not come out as
    // written. Lighting is not switched back here; CMap::Render goes on with SetRenderPreset(6).
    d.SetRenderState(plat::rs::kLighting, 0);
    d.SetTexture(0, nullptr);
    d.SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
    d.SetVertexShader(kOverlayFvf);
    d.SetStreamSource(0, m_pOverlayVB.get(), sizeof(OverlayVertex));
    d.SetIndices(m_pOverlayIB.get(), 0);
    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, static_cast<uint32_t>(m_nOverlayVertices), 0,
                           static_cast<uint32_t>(m_nOverlayIndices / 3));
}
