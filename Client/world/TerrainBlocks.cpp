// Building the terrain blocks of a map and their window buffers.
#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/Random.h"
#include "world/MapBase.h"

namespace {

// Texture coordinates of the 14 tile patterns, vertex 0 to 3; 12 and 13 are
// replaced by a random rotation.
struct TilePattern {
    // Indexed by the block's corner, in the order of kCornerDx and kCornerDz. The values are
    // exactly 0 or 1, which is what TileInset expects.
    float uv[4][2];
};

// Picked by (tileCode % 10000) % 14 in SetBlockTexCoords. Patterns 4 to 7 come again as 8 to 11;
// entries 12 and 13 are not read.
constexpr TilePattern kTilePatterns[14] = {
    {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    {{{1, 1}, {0, 1}, {0, 0}, {1, 0}}}, {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
    {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}}, {{{1, 1}, {1, 0}, {0, 0}, {0, 1}}},
    {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
    {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}}, {{{1, 1}, {1, 0}, {0, 0}, {0, 1}}},
    {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
    {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}}, {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
};

constexpr TilePattern kTileRotations[4] = {
    {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    {{{1, 1}, {1, 0}, {0, 0}, {0, 1}}},
    {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
    {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
};

// Corner k of block (x, z): its x and z offsets in blocks.
constexpr int kCornerDx[4] = {0, 0, 1, 1};
// The corners run round the block: (0, 0), (0, 1), (1, 1), (1, 0). Corners 0 and 2 are therefore
// opposite each other, which CTerrainLod::RefreshHeights and ClipVolume::MayShow rely on.
constexpr int kCornerDz[4] = {0, 1, 1, 0};

// Turns 1 into 0.99 and a value below 1 into 0.01, so it suits the 0 and 1 of the tables but not
// fractions. The inset keeps samples off the texture's very edge, where filtering can mix in
// texels of the opposite side.
float TileInset(float f) {
    return f >= 1.0f ? 0.99f : 0.01f;
}

} // namespace

// Needs the block's tileCode in place. A position outside the table changes nothing and draws no
// random number.
void CMapBase::SetBlockTexCoords(int nBlockX, int nBlockZ) {
    if (nBlockX < 0 || nBlockZ < 0 || nBlockX >= kTerrainMaxSize || nBlockZ >= kTerrainMaxSize)
        return;
    TerrainBlock& block = m_TerrainBlocks[nBlockZ][nBlockX];
    // Code 10027 gives 27 % 14 = 13, a random rotation; code 15 gives pattern 1.
    const int p = (block.tileCode % 10000) % 14;
    // Drawn for the fixed patterns too, so the count of draws does not depend on the tile. Drawing
    // for 12 and 13 alone would shift the numbers that later blocks get.
    const int r = plat::CrtRand() % 4;
    const TilePattern& pattern = p == 12 || p == 13 ? kTileRotations[r] : kTilePatterns[p];
    for (int i = 0; i < 4; ++i) {
        block.corners[i].u = TileInset(pattern.uv[i][0]);
        block.corners[i].v = TileInset(pattern.uv[i][1]);
    }
}

// Releases the old buffers and zeroes the counts before it creates anything, so after a failure
// the zero index count still stops the window's redraws. The && chain ends at the first failure;
// buffers made before it stay.
bool CMapBase::CreateTerrainBuffers() {
    m_pTerrainVB.reset();
    m_pTerrainIB.reset();
    m_TileGroups.Release();
    m_pShadowVB.reset();
    m_nTerrainVertices = m_nTerrainIndices = m_nShadowVertices = 0;
    if (m_pDevice == nullptr)
        return false;
    constexpr uint32_t kVertexBytes = kTerrainWindowVertices * sizeof(TerrainVertex);
    constexpr uint32_t kIndexBytes = kTerrainWindowIndices * sizeof(uint16_t);
    // Sized for the window, not for the map: 16428 bytes are 8214 indices, six for each of 1369
    // blocks. Four vertices a block make 5476, well within 16-bit indices.
    static_assert(kVertexBytes == 131424 && kIndexBytes == 16428);
    return plat::Succeeded(m_pDevice->CreateIndexBuffer(kIndexBytes, plat::kUsageWriteOnly,
                                                        plat::GfxFormat::Index16, plat::GfxPool::Managed,
                                                        m_pTerrainIB)) &&
           plat::Succeeded(m_pDevice->CreateVertexBuffer(kVertexBytes, plat::kUsageWriteOnly, kTerrainFvf,
                                                         plat::GfxPool::Managed, m_pTerrainVB)) &&
           plat::Succeeded(m_pDevice->CreateVertexBuffer(kVertexBytes, plat::kUsageWriteOnly, kTerrainFvf,
                                                         plat::GfxPool::Managed, m_pShadowVB));
}

namespace {

// Fills the block table from (N + 1)^2 corner heights and colours: each
// block draws its variant bit, then its pattern number, from the game's
// generator; the flat copy stands at the block's first cell height.
template <typename HeightAt, typename ColourAt>
bool FillTerrainBlocks(CMapBase& map, int nSize, HeightAt heightAt, ColourAt colourAt) {
    // The flag goes down before the table changes and comes up again once the buffers exist, so a
    // failed build leaves it at 0 and the renders return early.
    g_bTerrainReady = 0;
    map.m_nTerrainSize = 0;
    const int nRow = nSize + 1;
    for (int z = 0; z < nSize; ++z)
        for (int x = 0; x < nSize; ++x) {
            TerrainBlock& block = map.m_TerrainBlocks[z][x];
            block.visible = 0;
            block.firstVertex = 0;
            block.variant = static_cast<uint8_t>(plat::CrtRand() % 2);
            for (int k = 0; k < 4; ++k) {
                const int cx = x + kCornerDx[k], cz = z + kCornerDz[k];
                // Corner rows are one longer than block rows: with nSize 256, corner 2 of block
                // (3, 5) is (4, 6), entry 6 * 257 + 4 = 1546.
                const int i = cz * nRow + cx;
                TerrainVertex& v = block.corners[k];
                v.x = 16.0f * static_cast<float>(cx);
                v.y = heightAt(i);
                v.z = 16.0f * static_cast<float>(cz);
                v.colour = colourAt(i);
                v.u = 0.0f;
                v.v = 1.0f;
            }
            map.SetBlockTexCoords(x, z);
            // A block is two cells wide, so m_HeightGrid must hold the new map's cells before the
            // build.
            const float fFlat = static_cast<float>(map.m_HeightGrid[2 * z][2 * x].height);
            FlatTerrainBlock& flat = map.m_FlatBlocks[z][x];
            for (int k = 0; k < 4; ++k) {
                // Copied after SetBlockTexCoords, so that the flat block shares the final texture
                // coordinates.
                flat.corners[k] = block.corners[k];
                flat.corners[k].y = fFlat;
            }
        }
    map.m_nTerrainSize = nSize;
    map.m_VisibleArea = TerrainWindow{};
    map.m_bBadTileLogged = 0;
    if (!map.CreateTerrainBuffers())
        return false;
    g_bTerrainReady = 1;
    return true;
}

} // namespace

// Expects nSize squared codes, (nSize + 1) squared heights and three colour bytes for each height.
// A bad size or a null pointer marks the terrain as not built.
bool CMapBase::BuildTerrainBlocks(int nSize, const int16_t* pHeights, const uint16_t* pCodes,
                                  const uint8_t* pColours) {
    if (nSize < 1 || nSize > kTerrainMaxSize || pHeights == nullptr || pCodes == nullptr ||
        pColours == nullptr) {
        g_bTerrainReady = 0;
        m_nTerrainSize = 0;
        return false;
    }
    // The codes go in first, because the fill reads them through SetBlockTexCoords.
    for (int z = 0; z < nSize; ++z)
        for (int x = 0; x < nSize; ++x)
            m_TerrainBlocks[z][x].tileCode = pCodes[z * nSize + x];
    return FillTerrainBlocks(
        *this, nSize, [&](int i) { return static_cast<float>(pHeights[i]); },
        [&](int i) {
            // Bytes 10, 20, 30 pack to 0x000A141E; the alpha byte stays 0.
            return static_cast<uint32_t>(pColours[3 * i]) << 16 |
                   static_cast<uint32_t>(pColours[3 * i + 1]) << 8 | pColours[3 * i + 2];
        });
}

bool CMapBase::BuildTerrainBlocks32(int nSize, const int32_t* pHeights, const uint16_t* pCodes,
                                    const uint8_t* pBrightness) {
    if (nSize < 1 || nSize > kTerrainMaxSize || pHeights == nullptr || pCodes == nullptr ||
        pBrightness == nullptr) {
        g_bTerrainReady = 0;
        m_nTerrainSize = 0;
        return false;
    }
    for (int z = 0; z < nSize; ++z)
        for (int x = 0; x < nSize; ++x)
            m_TerrainBlocks[z][x].tileCode = pCodes[z * nSize + x];
    // The product copies the brightness into three colour bytes without a carry: 0x80 gives
    // 0xFF808080, with full alpha.
    return FillTerrainBlocks(
        *this, nSize, [&](int i) { return static_cast<float>(pHeights[i]); },
        [&](int i) { return 0xFF000000u | pBrightness[i] * 0x010101u; });
}

// Lays black blocks at height 0. Tile codes, variants, m_nTerrainSize and g_bTerrainReady keep
// their values, and no random number is drawn.
bool CMapBase::BuildPlainBlocks(int nSize) {
    if (nSize < 1 || nSize > kTerrainMaxSize || m_pDevice == nullptr)
        return false;
    for (int z = 0; z < nSize; ++z)
        for (int x = 0; x < nSize; ++x) {
            TerrainBlock& block = m_TerrainBlocks[z][x];
            block.visible = 0;
            block.firstVertex = 0;
            for (int k = 0; k < 4; ++k) {
                TerrainVertex& v = block.corners[k];
                v.x = 16.0f * static_cast<float>(x + kCornerDx[k]);
                v.y = 0.0f;
                v.z = 16.0f * static_cast<float>(z + kCornerDz[k]);
                v.colour = 0;
                v.u = 0.0f;
                v.v = 1.0f;
            }
        }
    m_pPlainVB.reset();
    m_pPlainIB.reset();
    return plat::Succeeded(m_pDevice->CreateVertexBuffer(57600, plat::kUsageWriteOnly, kTerrainFvf,
                                                         plat::GfxPool::Managed, m_pPlainVB)) &&
           plat::Succeeded(m_pDevice->CreateIndexBuffer(4800, plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                                        plat::GfxPool::Managed, m_pPlainIB));
}
