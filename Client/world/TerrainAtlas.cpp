// The atlas brush: tile codes read as places in an atlas of 10 tile sets of
// 4 x 10 tiles, painted with automatic transition tiles around the brush.
#include "platform/Random.h"
#include "world/MapBase.h"

#include <array>

namespace {

constexpr int kAtlasSetCodes = 40;
// Ground without a set: these are compared with the whole tile code, not with the place inside a
// set.
constexpr std::array<uint16_t, 4> kAtlasPlainCodes = {26, 27, 30, 31};
constexpr std::array<int, 4> kAtlasFullCodes = {5, 6, 17, 18};
// The two codes of each transition type 0 to 11.
constexpr int kAtlasTransitionCodes[12][2] = {{4, 16},  {1, 2},   {7, 19}, {21, 22}, {0, 24},  {3, 25},
                                              {20, 28}, {23, 29}, {8, 14}, {11, 13}, {10, 12}, {9, 15}};
// The brush's own codes.
constexpr std::array<int, 8> kAtlasBrushCodes = {5, 6, 17, 18, 26, 27, 30, 31};

} // namespace

// Turns the block's code into texture coordinates and has to follow each change of tileCode, or
// the block goes on showing its old tile.
void CMapBase::SetAtlasTexCoords(int nBlockX, int nBlockZ) {
    if (nBlockX < 0 || nBlockZ < 0 || nBlockX >= kTerrainMaxSize || nBlockZ >= kTerrainMaxSize)
        return;
    TerrainBlock& block = m_TerrainBlocks[nBlockZ][nBlockX];
    const int nSet = block.tileCode / kAtlasSetCodes, k = block.tileCode % kAtlasSetCodes;
    const int nRow = k / 4, nColumn = k % 4;
    // A set is 0.1 wide: four columns of 0.02 with 0.01 left free on either side. Code 66 is set
    // 1, place 26, row 6, column 2, so u runs from 0.15 to 0.17 and v from 0.6 to 0.7.
    const float fLeft = 0.01f + 0.1f * static_cast<float>(nSet) + 0.02f * static_cast<float>(nColumn);
    const float fRight = fLeft + 0.02f;
    const float fLower = 0.1f * static_cast<float>(nRow);
    const float fUpper = fLower + 0.1f;
    const float uv[4][2] = {{fLeft, fUpper}, {fLeft, fLower}, {fRight, fLower}, {fRight, fUpper}};
    for (int i = 0; i < 4; ++i) {
        block.corners[i].u = uv[i][0];
        block.corners[i].v = uv[i][1];
    }
}

void CMapBase::RandomizeAtlasTiles() {
    for (int z = 0; z < m_nTerrainSize; ++z)
        for (int x = 0; x < m_nTerrainSize; ++x) {
            m_TerrainBlocks[z][x].tileCode = kAtlasPlainCodes[static_cast<size_t>(plat::CrtRand() % 4)];
            SetAtlasTexCoords(x, z);
        }
}

// Tells how a block looks from the view of one set: full, a transition type 0 to 11, or other.
// Blocks off the terrain count as other, so callers may ask past the edge.
int CMapBase::ClassifyAtlasTile(int nBlockX, int nBlockZ, int nSet) const {
    if (nBlockX < 0 || nBlockZ < 0 || nBlockX >= m_nTerrainSize || nBlockZ >= m_nTerrainSize)
        return kAtlasOther;
    const int nCode = m_TerrainBlocks[nBlockZ][nBlockX].tileCode;
    for (uint16_t wPlain : kAtlasPlainCodes)
        if (nCode == wPlain)
            return kAtlasOther;
    // A code of another set falls outside 0 to 39 here and matches nothing: code 45 is place 5,
    // full, for set 1, but 45 and so other for set 0.
    const int k = nCode - kAtlasSetCodes * nSet;
    for (int nFull : kAtlasFullCodes)
        if (k == nFull)
            return kAtlasFull;
    for (int t = 0; t < 12; ++t)
        if (k == kAtlasTransitionCodes[t][0] || k == kAtlasTransitionCodes[t][1])
            return t;
    return kAtlasOther;
}

// Picks the transition from the eight blocks around; the first match wins. The tests on corners
// and on two full sides come before those on one side, which would often match too: with the left
// other and both right and below full, the answer is 8 and not 0.
int CMapBase::ChooseAtlasTransition(int x, int z, int nSet) const {
    auto cls = [&](int dx, int dz) { return ClassifyAtlasTile(x + dx, z + dz, nSet); };
    auto other = [&](int dx, int dz) { return cls(dx, dz) == kAtlasOther; };
    auto full = [&](int dx, int dz) { return cls(dx, dz) == kAtlasFull; };
    // L (-1, 0), R (1, 0), U (0, 1), D (0, -1) and the corners between.
    if (full(0, 0))
        return kAtlasFull;
    if (other(0, 1) && other(-1, 0) && full(1, -1))
        return 4;
    if (full(0, -1) && full(1, 0))
        return 8;
    if (other(0, 1) && other(1, 0) && full(-1, -1))
        return 5;
    if (full(0, -1) && full(-1, 0))
        return 9;
    if (other(0, -1) && other(-1, 0) && full(1, 1))
        return 6;
    if (full(0, 1) && full(1, 0))
        return 10;
    if (other(0, -1) && other(1, 0) && full(-1, 1))
        return 7;
    if (full(0, 1) && full(-1, 0))
        return 11;
    if (other(-1, 0) && full(1, 0))
        return 0;
    if (other(1, 0) && full(-1, 0))
        return 2;
    if (other(0, 1) && full(0, -1))
        return 1;
    if (other(0, -1) && full(0, 1))
        return 3;
    // No rule fits: the block keeps its tile.
    return kAtlasFull;
}

void CMapBase::ApplyAtlasTransition(int nBlockX, int nBlockZ, int nSet, int nType) {
    if (nBlockX < 0 || nBlockZ < 0 || nBlockX >= kTerrainMaxSize || nBlockZ >= kTerrainMaxSize)
        return;
    // Each type has two codes, and one is drawn at random. A type outside 0 to 11 leaves the code
    // alone, and only the coordinates are written again.
    if (nType >= 0 && nType < 12)
        m_TerrainBlocks[nBlockZ][nBlockX].tileCode =
            static_cast<uint16_t>(kAtlasSetCodes * nSet + kAtlasTransitionCodes[nType][plat::CrtRand() % 2]);
    SetAtlasTexCoords(nBlockX, nBlockZ);
}

void CMapBase::PaintTile(int nBlockX, int nBlockZ) {
    // The margin of 2 keeps the eight neighbours, and the blocks that their own choice looks at,
    // inside the terrain.
    if (nBlockX < 2 || nBlockZ < 2 || nBlockX >= m_nTerrainSize - 2 || nBlockZ >= m_nTerrainSize - 2)
        return;
    const int s = m_nPaintSet;
    m_TerrainBlocks[nBlockZ][nBlockX].tileCode = static_cast<uint16_t>(
        kAtlasSetCodes * s + kAtlasBrushCodes[static_cast<size_t>(plat::CrtRand() % 8)]);
    SetAtlasTexCoords(nBlockX, nBlockZ);
    constexpr int kOffsets[8][2] = {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    // Each choice reads codes that earlier turns may have changed, so the order of the offsets can
    // affect the result. With a full tile at (10, 10) on plain ground, block (9, 11) sees it at
    // (1, -1) and gets type 4, place 0 or 24 of the set.
    for (const auto& d : kOffsets) {
        const int x = nBlockX + d[0], z = nBlockZ + d[1];
        ApplyAtlasTransition(x, z, s, ChooseAtlasTransition(x, z, s));
    }
}

// Puts back one block only, and its neighbours are not chosen again. Undoing a PaintTile takes a
// call for each of the nine blocks it may have changed, with codes saved beforehand.
void CMapBase::RestoreTile(int nBlockX, int nBlockZ, uint16_t wCode) {
    if (nBlockX < 0 || nBlockZ < 0 || nBlockX >= m_nTerrainSize || nBlockZ >= m_nTerrainSize)
        return;
    m_TerrainBlocks[nBlockZ][nBlockX].tileCode = wCode;
    SetAtlasTexCoords(nBlockX, nBlockZ);
}
