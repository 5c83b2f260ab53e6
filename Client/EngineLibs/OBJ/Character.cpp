#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/Placeholder.h"

#include <cmath>
#include <utility>

int CCharacter::SetMotion(int nMotion) {
    // TODO: the motion choice picks the animation and its frame timing.
    m_nMotion = nMotion;
    return 0;
}

void CCharacter::Remove() {
    // TODO: out of the sort list, the removal hook, the model's contents.
    const int index = m_nTableIndex;
    ShadowRenderTarget shadow = std::move(m_Shadow);
    *this = CCharacter{};
    m_nTableIndex = index;
    m_Shadow = std::move(shadow);
}

plat::Vec3 CCharacter::GetBoundMax() const {
    return g_Player_Manager.GetBoundMax(this);
}

plat::Vec3 CCharacter::GetBoundMin() const {
    return g_Player_Manager.GetBoundMin(this);
}

plat::Matrix4 CCharacter::GetFirstAttachMatrix() const {
    // TODO: the attachment bone of the first item model.
    return m_matWorld;
}

plat::Matrix4 CCharacter::GetSecondAttachMatrix() const {
    // TODO: the attachment bone of the second item model.
    return m_matWorld;
}

void CCharacter::Init() {
    ShadowRenderTarget shadow = std::move(m_Shadow);
    *this = CCharacter{};
    m_Shadow = std::move(shadow);
}

// TODO: placeholders until the character object is built; each reports its
// call with its arguments and draws nothing.

void CCharacter::SetWorldMatrix(const plat::Matrix4& mat, int nFlag) {
    // TODO: with the flag, the cell position from the translation / 8.
    m_matWorld = mat;
    const float angle = std::atan2(-mat.m[0][2], mat.m[0][0]) + 0.0f;
    PlaceholderCall("CCharacter::SetWorldMatrix(%d,%.2f,%.2f,%.2f,%.5f,%d)", m_nTableIndex, mat.m[3][0],
                    mat.m[3][1], mat.m[3][2], angle, nFlag);
}

void CCharacter::SetPartColour(int nIndex, int nPart, int nColour) {
    PlaceholderCall("CCharacter::SetPartColour(%d,%d,%d)", nIndex, nPart, nColour);
}

void CCharacter::SetHairStyle(int nIndex, int nStyle, int nFlag) {
    PlaceholderCall("CCharacter::SetHairStyle(%d,%d,%d)", nIndex, nStyle, nFlag);
}

void CCharacter::SetFaceStyle(int nIndex, int nStyle) {
    PlaceholderCall("CCharacter::SetFaceStyle(%d,%d)", nIndex, nStyle);
}

void CCharacter::AnimateSkeleton() {
    PlaceholderCall("CCharacter::AnimateSkeleton(%d)", m_nTableIndex);
}

void CCharacter::Render(int nMode, int nIndex) {
    PlaceholderCall("CCharacter::Render(%d,%d)", nMode, nIndex);
}

void CCharacter::StartUniteEffect() {
    PlaceholderCall("CCharacter::StartUniteEffect(%d)", m_nTableIndex);
}

void CCharacter::PlaceAtCell(int nCellX, int nCellY) {
    // TODO: the cell position, the height of the ground and the direction's yaw.
    PlaceholderCall("CCharacter::PlaceAtCell(%d,%d,%d)", m_nTableIndex, nCellX, nCellY);
}

void CCharacter::ResetActions() {
    // TODO: the action queue of the character.
    PlaceholderCall("CCharacter::ResetActions(%d)", m_nTableIndex);
}

void CCharacter::DressHorse() {
    // TODO: the horse's saddle and gear models.
    PlaceholderCall("CCharacter::DressHorse(%d)", m_nTableIndex);
}
