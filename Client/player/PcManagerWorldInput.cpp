#include "player/PcManager.h"

#include "app/WorldInputPending.h"
#include "world/Map.h"

bool CPcManager::OnWorldClick(int /*nButton*/) {
    // TODO: the picks of players under the cursor and the own character's
    // click handling; until they exist a click on the ground walks to the
    // picked cell.
    g_Map.PickTerrainCell();
    if (g_Map.m_bPickFound == 0)
        return true;
    const int nCellX = g_Map.m_nPickedCellX;
    const int nCellZ = g_Map.m_nPickedCellZ;
    if (m_nMapWidth > 0 && nCellZ * m_nMapWidth + nCellX == m_MyEntry.nCell)
        return true;
    CharAction move = {};
    move.Clear();
    move.code = 257;
    move.cellX = nCellX;
    move.cellZ = nCellZ;
    m_MyCharacter.SetActionEvent(move);
    return true;
}
