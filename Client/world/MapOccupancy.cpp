// The cell-occupancy grid: who stands on each cell, and the cell queries.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <algorithm>

namespace {

// NPC kinds whose marks with unique id 256 are ignored.
bool IsIgnoredOccupant(int nFirstId, int nSecondId) {
    // A player mark carries first id 0, so it is never dropped here.
    return nSecondId == 256 && (nFirstId == 87 || nFirstId == 173 || nFirstId == 175 || nFirstId == 212);
}

// The NPC record with the kind and unique id; null when none.
const NpcInfo* FindNpcRecord(int nKind, int nUnique) {
    for (const NpcInfo& info : g_Map.m_NpcInfo)
        if (info.idx == nKind && info.uniq == nUnique)
            return &info;
    return nullptr;
}

// The square side written for a size class; 0 for none.
int OccupancySide(int nSizeClass) {
    // Class 2 gives a 3 by 3 square; a class outside 0 to 4 gives side 0, so MarkActorCellsAt
    // writes no cell and still returns true.
    return nSizeClass >= 0 && nSizeClass <= 4 ? nSizeClass + 1 : 0;
}

} // namespace

void OccupancyCell::Set(int nType, int nFirstId, int nSecondId) {
    if (IsIgnoredOccupant(nFirstId, nSecondId))
        return;
    // Type 0 empties the cell, but a cell of type 1 keeps its mark, so releasing an actor's square
    // cannot open it.
    if (nType == 0) {
        if (type != 1)
            Clear();
        return;
    }
    // Type 13 takes only an empty cell, or a type 12 cell whose NPC record is gone or has race -3
    // and the same unique id as the new mark. Every other nonzero type overwrites without a check.
    if (nType == 13) {
        if (type == 12) {
            const NpcInfo* pNpc = FindNpcRecord(firstId, secondId);
            if (pNpc != nullptr && !(pNpc->race == -3 && pNpc->uniq == nSecondId))
                return;
        } else if (type != 0) {
            return;
        }
    }
    type = static_cast<int8_t>(nType);
    firstId = nFirstId;
    secondId = nSecondId;
}

bool OccupancyCell::IsPassable() const {
    switch (type) {
    case 1:
    case 12:
    case 13:
        return false;
    case 15: {
        // A nonzero flags[15] of the own character blocks type 15; with no state record the cell
        // is passable.
        const CharPcState* pState = g_Pc.m_MyCharacter.m_pPcState.get();
        return pState == nullptr || pState->flags[15] == 0;
    }
    default:
        return true;
    }
}

float CMap::GetTerrainHeight(int nCellX, int nCellZ) {
    const int nSide = std::min(2 * m_nMapSize, kGridSide);
    if (nCellX < 0 || nCellZ < 0 || nCellX >= nSide || nCellZ >= nSide)
        return 0.0f;
    // The height grid is indexed [z][x], the occupancy grid [x][z]; mixing them up reads the
    // mirrored cell.
    return static_cast<float>(m_HeightGrid[nCellZ][nCellX].height);
}

int CMap::GetCellType(int nCellX, int nCellZ) {
    const int nSide = std::min(2 * m_nMapSize, kGridSide);
    if (nCellX < 0 || nCellZ < 0 || nCellX >= nSide || nCellZ >= nSide)
        return 0;
    return m_OccupancyGrid[nCellX][nCellZ].type;
}

bool CMap::MarkActorCells(int nType, int nSlot, int nCell, int nPlayerFlag) {
    const int w = g_Pc.m_nMapWidth;
    // A width of 0 would divide by zero below. With width 256, cell 515 splits into x 3 and z 2.
    if (nCell < 0 || w <= 0)
        return false;
    return MarkActorCellsAt(nType, nSlot, nCell % w, nCell / w, nPlayerFlag);
}

bool CMap::MarkActorCellsAt(int nType, int nSlot, int nCellX, int nCellZ, int nPlayerFlag) {
    const int nSide = std::min(2 * m_nMapSize, kGridSide);
    if (nCellX < 0 || nCellZ < 0 || nCellX >= nSide || nCellZ >= nSide)
        return false;
    int nFirstId = 0, nSecondId = 0, nSizeClass = 0;
    if (nPlayerFlag == 1) {
        const PcTableEntry* pEntry = g_Pc.GetPcEntry(nSlot);
        if (pEntry == nullptr)
            return false;
        nSecondId = pEntry->nUnique;
    } else {
        if (nSlot < 0 || nSlot >= kNpcSlots)
            return false;
        const NpcInfo& info = m_NpcInfo[nSlot];
        if (info.race == -4 || info.race == -5)
            return false;
        nFirstId = info.idx;
        nSecondId = info.uniq;
        nSizeClass = g_Player_Manager.GetNpcFootprint(nSlot);
    }
    const int n = OccupancySide(nSizeClass);
    // The given cell is the square's low corner, and the grid's edge cuts the rest: side 3 at cell
    // 510 of 512 marks 510 and 511.
    const int nEndX = std::min(nCellX + n, nSide), nEndZ = std::min(nCellZ + n, nSide);
    for (int x = nCellX; x < nEndX; ++x)
        for (int z = nCellZ; z < nEndZ; ++z)
            m_OccupancyGrid[x][z].Set(nType, nFirstId, nSecondId);
    return true;
}

int CMap::FindFirstGateCell() const {
    const int nSide = std::min(2 * m_nMapSize, kGridSide);
    // The lowest z wins, then the lowest x. The index counts nSide cells to a row, and 0 is also
    // the answer when no cell has kind 2.
    for (int z = 0; z < nSide; ++z)
        for (int x = 0; x < nSide; ++x)
            if (m_HeightGrid[z][x].kind == 2)
                return z * nSide + x;
    return 0;
}

void CMap::IgnoreCellPair(int /*nA*/, int /*nB*/) {}
