/*
 * Gives the own character its model's scale once, and writes a new name into the NPC entry of a
 * player's linked horse.
 */
#include "player/PcManagerServices.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>

void CPcManagerServices::SetMyModelScaleOnce() {
    if (m_bMyScaleSet != 0)
        return;
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const plat::Vec3 scale = g_Player_Manager.GetModelScale(&me);
    me.m_vScale[0] = scale.x;
    me.m_vScale[1] = scale.y;
    me.m_vScale[2] = scale.z;
    m_bMyScaleSet = 1;
}

void CPcManagerServices::RenameHorseOfPc(int nId, const char* pszName) {
    CPcManager& pc = g_Pc;
    const CCharacter* rider = nullptr;
    if (nId == pc.m_MyEntry.nUnique) {
        rider = &pc.m_MyCharacter;
    } else {
        const int index = pc.FindPcIndex(nId);
        if (index >= 0 && index < CPcManager::kMaxPcs)
            rider = &pc.m_PcCharacter[index];
    }
    if (rider == nullptr || pszName == nullptr)
        return;
    const int horse = rider->m_LinkInfo.lkIdx;
    // The link index alone does not prove a horse; an entry of any other race keeps its name.
    if (horse < 0 || horse >= CMapBase::kNpcSlots || g_Map.m_NpcInfo[horse].race != -3)
        return;
    // The array reference keeps sizeof at 13, so at most 12 bytes are copied and the last stays
    // zero.
    char(&name)[13] = g_Map.m_NpcInfo[horse].name;
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, pszName, strnlen(pszName, sizeof(name) - 1));
}
