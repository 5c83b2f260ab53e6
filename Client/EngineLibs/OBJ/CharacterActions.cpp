#include "EngineLibs/OBJ/Character.h"

#include "app/Placeholder.h"
#include "player/PcManager.h"

// TODO: placeholders until the actions are built; each reports its call.

int CCharacter::IsAttacking(int nFlag) const {
    PlaceholderCall("CCharacter::IsAttacking(%d,%d)", m_nTableIndex, nFlag);
    return -1;
}

bool CCharacter::IsActionLocked(int nFlag, int nFlag2) {
    PlaceholderCall("CCharacter::IsActionLocked(%d,%d,%d)", m_nTableIndex, nFlag, nFlag2);
    return false;
}

void CCharacter::StartSlideAction(CharAction action) {
    PlaceholderCall("CCharacter::StartSlideAction(%d,%d)", m_nTableIndex, action.code);
}

bool CCharacter::StartCastAction(CharAction action) {
    PlaceholderCall("CCharacter::StartCastAction(%d,%d)", m_nTableIndex, action.code);
    return false;
}

bool CCharacter::StartSkillAction(CharAction action) {
    PlaceholderCall("CCharacter::StartSkillAction(%d,%d)", m_nTableIndex, action.code);
    return false;
}

void CCharacter::SetPoseFlag(int nKind, bool bOn) {
    PlaceholderCall("CCharacter::SetPoseFlag(%d,%d,%d)", m_nTableIndex, nKind, bOn ? 1 : 0);
}

void CCharacter::SetStateFlag(int nKind, int nValue) {
    PlaceholderCall("CCharacter::SetStateFlag(%d,%d,%d)", m_nTableIndex, nKind, nValue);
}

bool CCharacter::ActionStep() {
    return false;
}

bool CCharacter::LaunchProjectile(int nItemModel, int /*nUnused*/) {
    PlaceholderCall("CCharacter::LaunchProjectile(%d,%d)", m_nTableIndex, nItemModel);
    return false;
}

bool CCharacter::UpdateIdle() {
    return false;
}

int CCharacter::UpdateDeath() {
    return -1;
}

void CCharacter::PlayMotionEvents() {}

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
