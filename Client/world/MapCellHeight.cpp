#include "world/MapBase.h"

float CMapBase::GetCellHeight(int nCellX, int nCellZ) {
    // TODO: the half-cell height from the block's four corner heights; until
    // then the cell's own height.
    if (nCellX < 0 || nCellZ < 0 || nCellX >= kGridSide || nCellZ >= kGridSide)
        return 0.0f;
    return static_cast<float>(m_HeightGrid[nCellZ][nCellX].height);
}
