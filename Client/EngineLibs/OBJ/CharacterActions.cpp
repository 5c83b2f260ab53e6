#include "EngineLibs/OBJ/Character.h"

#include "app/Placeholder.h"
#include "player/PcManager.h"

void CCharacter::SetActionEvent(const CharAction& action) {
    // TODO: the action queue; until then the event is stored.
    PlaceholderCall("CCharacter::SetActionEvent(%d,%d,%d,%d)", m_nTableIndex, action.code, action.cellX,
                    action.cellZ);
    m_EventAction = action;
}

int CCharacter::UpdateMotionFrame() {
    // TODO: the motion step; until then no motion ends.
    return -1;
}

void CCharacter::OnDamageTextDone() {
    // TODO: the hit reaction.
    PlaceholderCall("CCharacter::OnDamageTextDone(%d)", m_nTableIndex);
}

int CCharacter::GetDirToCell(int nX0, int nZ0, int nX1, int nZ1) const {
    // Rows: x1 < x0, =, >; columns: z1 < z0, =, >.
    static constexpr int kDirs[3][3] = {{0, 7, 6}, {1, -1, 5}, {2, 3, 4}};
    const int row = nX1 < nX0 ? 0 : nX1 == nX0 ? 1 : 2;
    const int col = nZ1 < nZ0 ? 0 : nZ1 == nZ0 ? 1 : 2;
    const int dir = kDirs[row][col];
    return dir < 0 ? m_nDir : dir;
}

int CCharacter::GetDirBetweenCells(int nTargetCell, int nStartCell) const {
    const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    return GetDirToCell(nStartCell % w, nStartCell / w, nTargetCell % w, nTargetCell / w);
}
