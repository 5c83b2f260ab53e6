/*
 * Gives the terrain height at the middle of a cell, where one block of four corners covers 2 x 2
 * cells and is split along the diagonal from corner 1 to corner 3.
 */
#include "world/MapBase.h"

float CMapBase::GetCellHeight(int nCellX, int nCellZ) {
    const int nSide = 2 * m_nTerrainSize;
    if (nCellX < 0 || nCellZ < 0 || nCellX >= nSide || nCellZ >= nSide)
        return 0.0f;
    // Corners in block order: (x0, z0), (x0, z1), (x1, z1), (x1, z0).
    const TerrainVertex* c = m_TerrainBlocks[nCellZ / 2][nCellX / 2].corners;
    const float y0 = c[0].y, y1 = c[1].y, y2 = c[2].y, y3 = c[3].y;
    const bool bOddX = (nCellX & 1) != 0, bOddZ = (nCellZ & 1) != 0;
    // With y0 = 0, y1 = 4 and y3 = 8 this gives (4 + 2) / 2 = 3.
    if (!bOddX && !bOddZ)
        return ((y0 + y3) / 2.0f + (y0 + y1) / 2.0f) / 2.0f;
    if (!bOddX)
        return ((y1 + y3) / 2.0f + y1) / 2.0f;
    if (bOddZ)
        return ((y2 + y3) / 2.0f + (y1 + y2) / 2.0f) / 2.0f;
    return ((y1 + y3) / 2.0f + y3) / 2.0f;
}
