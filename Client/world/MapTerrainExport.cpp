// The terrain written out for tools: corner heights, cell records, gates.
#include "world/Map.h"

#include <algorithm>
#include <cstring>

int CMap::ExportCellSide() const {
    return std::clamp(2 * m_nMapSize, 0, kGridSide);
}

bool CMap::ExportCornerHeights(std::span<int32_t> heights) const {
    const int n = m_nTerrainSize;
    if (n < 1 || n > kTerrainMaxSize)
        return false;
    const size_t nRow = static_cast<size_t>(n) + 1;
    if (heights.size() < nRow * nRow)
        return false;
    for (int cz = 0; cz <= n; ++cz)
        for (int cx = 0; cx <= n; ++cx) {
            // The last row and column are the far corners of the edge blocks.
            const int bx = std::min(cx, n - 1), bz = std::min(cz, n - 1);
            const bool bFarX = cx > bx, bFarZ = cz > bz;
            // Corners run (x0, z0), (x0, z1), (x1, z1), (x1, z0).
            const int k = bFarX ? (bFarZ ? 2 : 3) : (bFarZ ? 1 : 0);
            heights[static_cast<size_t>(cz) * nRow + static_cast<size_t>(cx)] =
                static_cast<int32_t>(m_TerrainBlocks[bz][bx].corners[k].y);
        }
    return true;
}

namespace {

// One record a cell of the exported grid from make(x, z); false when the
// grid is empty or out is too short.
template <typename Record, typename Make> bool ExportEachCell(int nSide, std::span<Record> out, Make make) {
    if (nSide < 1 || out.size() < static_cast<size_t>(nSide) * static_cast<size_t>(nSide))
        return false;
    for (int z = 0; z < nSide; ++z)
        for (int x = 0; x < nSide; ++x)
            out[static_cast<size_t>(z * nSide + x)] = make(x, z);
    return true;
}

} // namespace

bool CMap::ExportCellHeights(std::span<CellHeightRecord> cells) const {
    return ExportEachCell(ExportCellSide(), cells, [this](int x, int z) {
        const HeightCell& cell = m_HeightGrid[z][x];
        return CellHeightRecord{cell.kind, 0, static_cast<float>(cell.height)};
    });
}

bool CMap::ExportCellGates(std::span<CellGateRecord> cells) const {
    return ExportEachCell(ExportCellSide(), cells, [this](int x, int z) {
        CellGateRecord record;
        std::memset(&record, 0, sizeof(record));
        const int nKind = m_HeightGrid[z][x].kind;
        record.blocked = nKind == 1 ? 1 : 0;
        const int nGate = GateIndexOfKind(nKind);
        if (nGate >= 0) {
            record.gate = 1;
            record.gateIndex = nGate;
            record.gatePair[0] = m_GateTable[nGate][0];
            record.gatePair[1] = m_GateTable[nGate][1];
        }
        return record;
    });
}

void CMap::ExportGateTable(int32_t (&gates)[kMapGateCount][2]) const {
    std::memcpy(gates, m_GateTable, sizeof(gates));
}
