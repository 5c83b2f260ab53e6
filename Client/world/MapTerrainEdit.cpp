// The terrain editing layer: the ground tile grid over the map tied to the
// height grid, the picked cell's tile and the height brush on block corners.
#include "world/MapBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Block corners in block order: (x0, z0), (x0, z1), (x1, z1), (x1, z0).
constexpr int kEditCornerOffset[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// The corner of the corner lattice (0..N each way) at (x, z): its height, or
// the same height written into every block that shares it.
float EditCornerHeight(const CMapBase& map, int nX, int nZ) {
    // Up to four blocks share a corner. Corner (3, 5) is corner 0 of block (3, 5), 1 of (3, 4), 2
    // of (2, 4) and 3 of (2, 5). The first block inside the map answers, which relies on all of
    // them holding the same height.
    for (int k = 0; k < 4; ++k) {
        const int bx = nX - kEditCornerOffset[k][0], bz = nZ - kEditCornerOffset[k][1];
        if (bx >= 0 && bz >= 0 && bx < map.m_nTerrainSize && bz < map.m_nTerrainSize)
            return map.m_TerrainBlocks[bz][bx].corners[k].y;
    }
    return 0.0f;
}

void SetEditCornerHeight(CMapBase& map, int nX, int nZ, float fHeight) {
    // Every sharing block gets the height; leaving one out would open a crack between neighbours.
    // On the map's edge the missing blocks are skipped.
    for (int k = 0; k < 4; ++k) {
        const int bx = nX - kEditCornerOffset[k][0], bz = nZ - kEditCornerOffset[k][1];
        if (bx >= 0 && bz >= 0 && bx < map.m_nTerrainSize && bz < map.m_nTerrainSize)
            map.m_TerrainBlocks[bz][bx].corners[k].y = fHeight;
    }
}

} // namespace

// Fills the tile grid from the records and copies kinds and heights into the height grid. False
// can also mean that Import reported failure although the grid was filled and copied.
bool CMapBase::BuildEditSurface(std::span<const uint8_t> records) {
    const int n = m_nTerrainSize;
    const size_t side = 2 * static_cast<size_t>(std::max(n, 0));
    // A block is two cells wide, so 64 blocks a side need 128 * 128 = 16384 records.
    if (n <= 0 || records.size() / sizeof(GroundTileRecord) < side * side)
        return false;
    const bool bBuffers = m_GroundTileGrid.Import(m_pDevice, static_cast<uint32_t>(n), records);
    if (m_GroundTileGrid.IsEmpty())
        return false;
    const int nSide = std::min(m_GroundTileGrid.Side(), kGridSide);
    for (int z = 0; z < nSide; ++z)
        for (int x = 0; x < nSide; ++x) {
            const GroundTileCell& cell = m_GroundTileGrid.Cell(x, z);
            m_HeightGrid[z][x].kind = static_cast<int8_t>(cell.tile);
            m_HeightGrid[z][x].height = cell.height;
        }
    return bBuffers;
}

void CMapBase::DrawEditSurface(plat::GfxTexture* pTexture) {
    const TerrainWindow& w = m_VisibleArea;
    if (m_GroundTileGrid.BuildVisible(0, w.firstX, w.firstZ, w.endX, w.endZ))
        m_GroundTileGrid.Render(m_pDevice, pTexture, w.firstX, w.firstZ, w.endX, w.endZ);
}

void CMapBase::CopyEditHeights() {
    if (m_GroundTileGrid.IsEmpty())
        return;
    // The cell heights must be brought up to date before they are copied; the kinds in the height
    // grid stay as they are.
    m_GroundTileGrid.UpdateCellHeights();
    const int side = std::min(m_GroundTileGrid.Side(), kGridSide);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            m_HeightGrid[z][x].height = m_GroundTileGrid.Cell(x, z).height;
}

// Writes the type to the tile grid and the height grid together, so the two agree on the picked
// cell. Does nothing without a grid or a picked cell inside it.
void CMapBase::SetEditTile(int nType) {
    const int x = m_nPickedCellX, z = m_nPickedCellZ;
    if (m_GroundTileGrid.IsEmpty() || x < 0 || z < 0 || x >= std::min(m_GroundTileGrid.Side(), kGridSide) ||
        z >= std::min(m_GroundTileGrid.Side(), kGridSide))
        return;
    const uint8_t byType = static_cast<uint8_t>(nType);
    // Saved before the kind is overwritten. There is one saved value, so a second call replaces
    // it.
    m_byEditSavedKind = static_cast<uint8_t>(m_HeightGrid[z][x].kind);
    m_GroundTileGrid.m_nSelectedColumn = x;
    m_GroundTileGrid.m_nSelectedRow = z;
    m_GroundTileGrid.SetSelectedCellTile(byType);
    m_GroundTileGrid.SetSelectedQuadTile(byType);
    m_HeightGrid[z][x].kind = static_cast<int8_t>(byType);
}

void CMapBase::ClearEditTile() {
    SetEditTile(0);
}

// Puts back the kind in the height grid only; the tile grid keeps its tile. The picked cell must
// still be the one SetEditTile changed.
void CMapBase::RestoreEditKind() {
    const int x = m_nPickedCellX, z = m_nPickedCellZ;
    if (x < 0 || z < 0 || x >= std::min(2 * m_nTerrainSize, kGridSide) ||
        z >= std::min(2 * m_nTerrainSize, kGridSide))
        return;
    m_HeightGrid[z][x].kind = static_cast<int8_t>(m_byEditSavedKind);
}

void CMapBase::BrushEditHeights(float fX, float fZ, int nRadius, int nMode) {
    // NaN and infinite positions are refused here because they cannot be rounded to a corner
    // number.
    const int n = std::min(m_nTerrainSize, kTerrainMaxSize);
    if (n <= 0 || !std::isfinite(fX) || !std::isfinite(fZ))
        return;
    // The corner nearest the point.
    const float fSide = static_cast<float>(n);
    // Corners are 16 units apart: 39 gives 2.44 and corner 2, 40 gives 2.5 and corner 3. A point
    // off the map is held to the edge corner.
    const int cx = static_cast<int>(std::lround(std::clamp(fX / 16.0f, 0.0f, fSide)));
    const int cz = static_cast<int>(std::lround(std::clamp(fZ / 16.0f, 0.0f, fSide)));
    const float fStep = m_bEditLower != 0 ? -1.0f : 1.0f;
    const int r = std::clamp(nRadius, 0, n);
    // Radius 0 moves the single corner by one step whatever the mode is.
    if (r == 0) {
        SetEditCornerHeight(*this, cx, cz, EditCornerHeight(*this, cx, cz) + fStep);
        return;
    }
    // Read before the loop, which also writes the centre corner.
    const float fCentre = EditCornerHeight(*this, cx, cz);
    for (int z = std::max(cz - r, 0); z <= std::min(cz + r, n); ++z)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, n); ++x) {
            // The distance counts in square rings, so diagonal neighbours are in ring 1 too.
            const int ring = std::max(std::abs(x - cx), std::abs(z - cz));
            const float h = EditCornerHeight(*this, x, z);
            // Mode 0 levels to the centre height, 1 moves all corners by one step, and 2 forms a
            // cone: with radius 3 the centre moves 3 steps, ring 1 moves 2 and ring 3 none. Other
            // modes change nothing.
            if (nMode == 0)
                SetEditCornerHeight(*this, x, z, fCentre);
            else if (nMode == 1)
                SetEditCornerHeight(*this, x, z, h + fStep);
            else if (nMode == 2)
                SetEditCornerHeight(*this, x, z, h + static_cast<float>(r - ring) * fStep);
        }
}
