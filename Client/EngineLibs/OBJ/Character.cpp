#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"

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
