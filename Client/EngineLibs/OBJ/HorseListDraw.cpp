// The horse under a rider of model index 2: that model is not drawn on its
// horse, so the horse is posed and drawn on its own.
#include "EngineLibs/OBJ/HorseList.h"

bool CHorseList::DrawRiderHorse(const CCharacter& rider) {
    if (rider.GetModelIndex() != 2 || rider.m_LinkInfo.link < 1)
        return false;
    CCharacter* horse = rider.GetHorse();
    if (horse == nullptr || horse == &rider || horse->m_bActive == 0 || !horse->AnimateSkeleton())
        return false;
    horse->Render(0, rider.m_LinkInfo.lkIdx);
    return true;
}
