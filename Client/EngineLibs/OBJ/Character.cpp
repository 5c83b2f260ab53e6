#include "EngineLibs/OBJ/Character.h"

int CCharacter::SetMotion(int nMotion) {
    // TODO: the motion choice picks the animation and its frame timing.
    m_nMotion = nMotion;
    return 0;
}

void CCharacter::Remove() {
    // TODO: out of the sort list, the removal hook, the model's contents.
    const int index = m_nTableIndex;
    *this = CCharacter{};
    m_nTableIndex = index;
}

plat::Vec3 CCharacter::GetBoundMax() const {
    // TODO: the model's box from the resource tables by its model index.
    return {0.0f, 0.0f, 0.0f};
}

plat::Vec3 CCharacter::GetBoundMin() const {
    // TODO: the model's box from the resource tables by its model index.
    return {0.0f, 0.0f, 0.0f};
}

plat::Matrix4 CCharacter::GetFirstAttachMatrix() const {
    // TODO: the attachment bone of the first item model.
    return m_matWorld;
}

plat::Matrix4 CCharacter::GetSecondAttachMatrix() const {
    // TODO: the attachment bone of the second item model.
    return m_matWorld;
}
