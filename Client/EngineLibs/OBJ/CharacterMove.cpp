#include "EngineLibs/OBJ/Character.h"

#include "app/Placeholder.h"

// TODO: placeholders until placing and moving are built; each reports its call.

void CCharacter::SyncCellFromTable() {
    PlaceholderCall("CCharacter::SyncCellFromTable(%d)", m_nTableIndex);
}

void CCharacter::GetPosXZ(float& fX, float& fZ) const {
    fX = m_matWorld.m[3][0];
    fZ = m_matWorld.m[3][2];
}

void CCharacter::FaceTo(float fX, float fZ) {
    PlaceholderCall("CCharacter::FaceTo(%d,%.2f,%.2f)", m_nTableIndex, fX, fZ);
}

void CCharacter::SetYaw(float fAngle, int nFlag) {
    PlaceholderCall("CCharacter::SetYaw(%d,%.4f,%d)", m_nTableIndex, fAngle, nFlag);
}

void CCharacter::StartTurnTo(int nCellX, int nCellZ) {
    PlaceholderCall("CCharacter::StartTurnTo(%d,%d,%d)", m_nTableIndex, nCellX, nCellZ);
}

void CCharacter::ComputeMoveStep(int nCellX, int nCellZ) {
    PlaceholderCall("CCharacter::ComputeMoveStep(%d,%d,%d)", m_nTableIndex, nCellX, nCellZ);
}

void CCharacter::ComputeMoveStepBetween(int nX1, int nZ1, int nX0, int nZ0, float& fStepX,
                                        float& fStepZ) const {
    PlaceholderCall("CCharacter::ComputeMoveStepBetween(%d,%d,%d,%d)", nX1, nZ1, nX0, nZ0);
    fStepX = 0.0f;
    fStepZ = 0.0f;
}

void CCharacter::SetHeightStep(int nFlag) {
    PlaceholderCall("CCharacter::SetHeightStep(%d,%d)", m_nTableIndex, nFlag);
}

void CCharacter::MoveStepFrame() {}

void CCharacter::MoveStepFraction() {}
